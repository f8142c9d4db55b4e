#include "RegexpEditor.h"

#include <string>

namespace wizstandin {
namespace {

const wchar_t kWindowClass[] = L"StandinRegexpEditor";
constexpr int kEditId = 100;
// The background that tells a regular expression from a plain text.
constexpr COLORREF kPatternColour = RGB(255, 250, 205);

UINT StateMessage()
{
    static const UINT message = ::RegisterWindowMessageW(kEditorStateMessage);
    return message;
}

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

bool RegisterWindowClass(WNDPROC procedure)
{
    WNDCLASSEXW existing{sizeof(existing)};
    if (::GetClassInfoExW(ThisModule(), kWindowClass, &existing)) return true;
    WNDCLASSEXW cls{sizeof(cls)};
    cls.lpfnWndProc = procedure;
    cls.hInstance = ThisModule();
    cls.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&cls) != 0;
}

} // namespace

void UnregisterEditorClass(HINSTANCE module) noexcept { ::UnregisterClassW(kWindowClass, module); }

HRESULT CRegexpEditor::FinalConstruct()
{
    // A test may ask for an editor that cannot be made: its host window then stays empty.
    return TakeEditorFailure() ? E_FAIL : S_OK;
}

void CRegexpEditor::FinalRelease()
{
    DestroyWindows();
    m_sinks.clear();
    m_inPlaceSite.Release();
    m_site.Release();
    if (m_patternBrush) ::DeleteObject(m_patternBrush);
    m_patternBrush = nullptr;
}

// ---- IDispatch --------------------------------------------------------------------------------------------

STDMETHODIMP CRegexpEditor::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// ---- ISmartRegexpEditor -----------------------------------------------------------------------------------

std::wstring CRegexpEditor::EditText() const
{
    if (!m_edit) return L"";
    int length = ::GetWindowTextLengthW(m_edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(m_edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}

STDMETHODIMP CRegexpEditor::GetText(BSTR* text)
{
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!m_edit) return E_UNEXPECTED; // not in place yet
    return fw::ComGuard([&] {
        std::wstring value = EditText();
        *text = ::SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CRegexpEditor::SetText(BSTR text)
{
    if (!m_edit) return E_UNEXPECTED;
    ::SetWindowTextW(m_edit, text ? text : L"");
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetShowEvaluator(VARIANT_BOOL show)
{
    m_showEvaluator = show != VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetEnabled(VARIANT_BOOL enabled)
{
    m_enabled = enabled != VARIANT_FALSE;
    if (m_edit) ::EnableWindow(m_edit, m_enabled);
    if (m_window) ::InvalidateRect(m_window, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetRegularExpression(VARIANT_BOOL regularExpression)
{
    m_regularExpression = regularExpression != VARIANT_FALSE;
    if (m_edit) ::InvalidateRect(m_edit, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetMultiline(int multiline)
{
    bool wanted = multiline != 0;
    if (wanted == m_multiline) return S_OK;
    m_multiline = wanted;
    // An edit box cannot change between one line and several: it is made again with the same text.
    if (m_edit) {
        std::wstring text = EditText();
        ::DestroyWindow(m_edit);
        m_edit = nullptr;
        CreateEdit(text.c_str());
    }
    return S_OK;
}

STDMETHODIMP CRegexpEditor::HandleReturnKey()
{
    // A text of several lines takes the line break itself; one line leaves Return to the dialog.
    if (!m_edit || !m_multiline || !m_enabled) return E_FAIL;
    ::SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
    return S_OK;
}

STDMETHODIMP CRegexpEditor::BeginRegularExpression(BSTR text)
{
    // The pattern starts from the text as the tester typed it.
    return SetText(text);
}

// ---- IOleObject -------------------------------------------------------------------------------------------

STDMETHODIMP CRegexpEditor::SetClientSite(IOleClientSite* site)
{
    m_site = site;
    if (!site) m_inPlaceSite.Release();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetClientSite(IOleClientSite** site)
{
    if (!site) return E_POINTER;
    return m_site.CopyTo(site);
}

STDMETHODIMP CRegexpEditor::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRegexpEditor::GetClipboardData(DWORD, IDataObject** data)
{
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRegexpEditor::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect)
{
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
        if (site && !m_site) m_site = site;
        RECT place{0, 0, 0, 0};
        if (rect) place = *rect;
        return Activate(parent, place);
    }
    case OLEIVERB_HIDE:
        if (m_window) ::ShowWindow(m_window, SW_HIDE);
        return S_OK;
    default:
        return OLEOBJ_S_INVALIDVERB;
    }
}

STDMETHODIMP CRegexpEditor::EnumVerbs(IEnumOLEVERB** verbs)
{
    if (verbs) *verbs = nullptr;
    return OLEOBJ_E_NOVERBS;
}

STDMETHODIMP CRegexpEditor::GetUserClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = CLSID_SmartRegexpEditor;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetUserType(DWORD, LPOLESTR* type)
{
    if (type) *type = nullptr;
    return OLE_S_USEREG;
}

STDMETHODIMP CRegexpEditor::SetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    m_extent = *size;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::Advise(IAdviseSink*, DWORD* connection)
{
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP CRegexpEditor::EnumAdvise(IEnumSTATDATA** advise)
{
    if (advise) *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP CRegexpEditor::GetMiscStatus(DWORD, DWORD* status)
{
    if (!status) return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

// ---- in-place activation ----------------------------------------------------------------------------------

HRESULT CRegexpEditor::Activate(HWND parent, const RECT& rect)
{
    if (m_window) {
        ::ShowWindow(m_window, SW_SHOW);
        return S_OK;
    }
    RECT place = rect;
    if (m_site && !m_inPlaceSite)
        m_site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&m_inPlaceSite));
    if (m_inPlaceSite) {
        if (m_inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
        m_inPlaceSite->OnInPlaceActivate();
        HWND siteWindow = nullptr;
        if (SUCCEEDED(m_inPlaceSite->GetWindow(&siteWindow)) && siteWindow) parent = siteWindow;
        CComPtr<IOleInPlaceFrame> frame;
        CComPtr<IOleInPlaceUIWindow> document;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO info{sizeof(info)};
        if (SUCCEEDED(m_inPlaceSite->GetWindowContext(&frame, &document, &position, &clip, &info)))
            place = position;
    }
    if (!parent) return E_FAIL;
    if (!RegisterWindowClass(&CRegexpEditor::WindowProc)) return HRESULT_FROM_WIN32(::GetLastError());
    m_window = ::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                 place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                                 nullptr, ThisModule(), this);
    if (!m_window) return HRESULT_FROM_WIN32(::GetLastError());
    CreateEdit(L"");
    return m_edit ? S_OK : E_FAIL;
}

void CRegexpEditor::CreateEdit(const wchar_t* text)
{
    if (!m_window) return;
    RECT client{};
    ::GetClientRect(m_window, &client);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    if (m_multiline) style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    m_settingText = true;
    m_edit = ::CreateWindowExW(0, L"EDIT", text, style, 0, 0, client.right, client.bottom, m_window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), ThisModule(), nullptr);
    m_settingText = false;
    if (!m_edit) return;
    // The dialog's font: the nearest window above that has one (the control's host window has none).
    WPARAM font = 0;
    for (HWND above = ::GetParent(m_window); above && !font; above = ::GetParent(above))
        font = static_cast<WPARAM>(::SendMessageW(above, WM_GETFONT, 0, 0));
    ::SendMessageW(m_edit, WM_SETFONT, font, FALSE);
    ::EnableWindow(m_edit, m_enabled);
}

void CRegexpEditor::DestroyWindows()
{
    if (m_window) {
        HWND window = m_window;
        m_window = nullptr;
        m_edit = nullptr;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

STDMETHODIMP CRegexpEditor::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
}

STDMETHODIMP CRegexpEditor::InPlaceDeactivate()
{
    bool wasActive = m_window != nullptr;
    DestroyWindows();
    if (wasActive && m_inPlaceSite) m_inPlaceSite->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position) return E_POINTER;
    if (m_window)
        ::MoveWindow(m_window, position->left, position->top, position->right - position->left,
                     position->bottom - position->top, TRUE);
    return S_OK;
}

STDMETHODIMP CRegexpEditor::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
}

// ---- events -----------------------------------------------------------------------------------------------

STDMETHODIMP CRegexpEditor::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRegexpEditor::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(iid, DIID__ISmartRegexpEditorEvents)) return CONNECT_E_NOCONNECTION;
    *point = &m_events;
    m_events.AddRef();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::Events::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::Events::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = DIID__ISmartRegexpEditorEvents;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::Events::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container) return E_POINTER;
    *container = static_cast<IConnectionPointContainer*>(&owner_);
    (*container)->AddRef();
    return S_OK;
}

STDMETHODIMP CRegexpEditor::Events::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    CComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(DIID__ISmartRegexpEditorEvents, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    return fw::ComGuard([&] {
        owner_.m_sinks.push_back({owner_.m_nextCookie, dispatch});
        *cookie = owner_.m_nextCookie++;
        return S_OK;
    });
}

STDMETHODIMP CRegexpEditor::Events::Unadvise(DWORD cookie)
{
    for (auto it = owner_.m_sinks.begin(); it != owner_.m_sinks.end(); ++it) {
        if (it->cookie == cookie) {
            owner_.m_sinks.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CRegexpEditor::Events::EnumConnections(IEnumConnections** connections)
{
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRegexpEditor::GetClassInfo(ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CRegexpEditor::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = DIID__ISmartRegexpEditorEvents;
    return S_OK;
}

void CRegexpEditor::FireTextChanged()
{
    if (m_sinks.empty()) return;
    CComBSTR text(EditText().c_str());
    // The sinks may disconnect while they are told; a copy keeps the loop safe and the editor alive.
    std::vector<Sink> sinks = m_sinks;
    GetUnknown()->AddRef();
    for (const Sink& sink : sinks) {
        VARIANTARG args[2];
        ::VariantInit(&args[0]);
        ::VariantInit(&args[1]);
        args[0].vt = VT_BSTR; // arguments go last first
        args[0].bstrVal = text;
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = static_cast<ISmartRegexpEditor*>(this);
        DISPPARAMS params{args, nullptr, 2, 0};
        sink.dispatch->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    GetUnknown()->Release();
}

// ---- the window -------------------------------------------------------------------------------------------

LRESULT CALLBACK CRegexpEditor::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CRegexpEditor*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->OnMessage(window, message, wParam, lParam);
    } catch (...) {
        result = 0;
    }
    return result;
}

LRESULT CRegexpEditor::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == StateMessage() && message != 0)
        return (m_enabled ? 1 : 0) | (m_regularExpression ? 2 : 0) | (m_multiline ? 4 : 0) | (m_showEvaluator ? 8 : 0);
    switch (message) {
    case WM_SIZE:
        if (m_edit) ::MoveWindow(m_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (m_edit) ::SetFocus(m_edit);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && !m_settingText) FireTextChanged();
        return 0;
    case WM_CTLCOLOREDIT:
        if (m_regularExpression) {
            if (!m_patternBrush) m_patternBrush = ::CreateSolidBrush(kPatternColour);
            ::SetBkColor(reinterpret_cast<HDC>(wParam), kPatternColour);
            return reinterpret_cast<LRESULT>(m_patternBrush);
        }
        break;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace wizstandin
