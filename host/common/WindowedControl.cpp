#include "WindowedControl.h"

#include <cstring>

namespace hostcontrol {
namespace {

// More stored state than any stand-in's template holds is not a control's state.
constexpr size_t kMaxStoredState = 64 * 1024;

// If this DLL already registered the class name, the existing class is kept, and the procedure and
// cursor given now are ignored. Activate calls this on every activation, so after the first call
// it does nothing.
bool RegisterWindowClass(WNDPROC procedure, const WindowedControlLook& look)
{
    WNDCLASSEXW existing{sizeof(existing)};
    if (::GetClassInfoExW(ThisModule(), look.className, &existing)) return true;
    WNDCLASSEXW cls{sizeof(cls)};
    cls.lpfnWndProc = procedure;
    cls.hInstance = ThisModule();
    cls.hCursor = ::LoadCursorW(nullptr, look.cursor);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = look.className;
    return ::RegisterClassExW(&cls) != 0;
}

} // namespace

// Asks for the module that holds this function's own code, so the result is the DLL and not the
// host executable. The reference count is left unchanged.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

void UnregisterWindowClass(HINSTANCE module, const wchar_t* className) noexcept
{
    ::UnregisterClassW(className, module);
}

// The windows go first, while the sinks and sites are still held.
void WindowedControl::ReleaseControl()
{
    DestroyWindows();
    sinks_.clear();
    inPlaceSite_.Release();
    site_.Release();
}

STDMETHODIMP WindowedControl::SetClientSite(IOleClientSite* site)
{
    site_ = site;
    // Dropping the site also drops the in-place site found through it, so the next activation
    // queries the new site again.
    if (!site) inPlaceSite_.Release();
    return S_OK;
}

STDMETHODIMP WindowedControl::GetClientSite(IOleClientSite** site)
{
    if (!site) return E_POINTER;
    return site_.CopyTo(site);
}

STDMETHODIMP WindowedControl::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP WindowedControl::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::GetClipboardData(DWORD, IDataObject** data)
{
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect)
{
    switch (verb) {
    // Every activating verb takes the same path. A site passed here is adopted only when
    // SetClientSite gave none. A null rect becomes an empty rect, which an in-place site's
    // position can still replace.
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
        if (site && !site_) site_ = site;
        RECT place{0, 0, 0, 0};
        if (rect) place = *rect;
        return Activate(parent, place);
    }
    // Hiding keeps the window, and a later activating verb shows it again.
    case OLEIVERB_HIDE:
        if (window_) ::ShowWindow(window_, SW_HIDE);
        return S_OK;
    default:
        // OLEOBJ_S_INVALIDVERB is a success code.
        return OLEOBJ_S_INVALIDVERB;
    }
}

STDMETHODIMP WindowedControl::EnumVerbs(IEnumOLEVERB** verbs)
{
    if (verbs) *verbs = nullptr;
    return OLEOBJ_E_NOVERBS;
}

STDMETHODIMP WindowedControl::GetUserClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

STDMETHODIMP WindowedControl::GetUserType(DWORD, LPOLESTR* type)
{
    if (type) *type = nullptr;
    return OLE_S_USEREG;
}

STDMETHODIMP WindowedControl::SetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP WindowedControl::GetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

STDMETHODIMP WindowedControl::Advise(IAdviseSink*, DWORD* connection)
{
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP WindowedControl::EnumAdvise(IEnumSTATDATA** advise)
{
    if (advise) *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP WindowedControl::GetMiscStatus(DWORD, DWORD* status)
{
    // The same flags are returned for every aspect. OLEMISC_SETCLIENTSITEFIRST asks the container
    // to call SetClientSite before InitNew or Load.
    if (!status) return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
              OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

STDMETHODIMP WindowedControl::InitNew()
{
    // The count includes refused calls, so the probe can show a second start.
    ++starts_;
    if (start_ != startprobe::kNotStarted) return E_UNEXPECTED;
    start_ = startprobe::kFresh;
    return S_OK;
}

STDMETHODIMP WindowedControl::Load(LPSTREAM stream)
{
    ++starts_;
    if (start_ != startprobe::kNotStarted) return E_UNEXPECTED;
    if (!stream) return E_POINTER;
    // Reads in 512-byte chunks until a read returns no bytes. The limit is checked before each
    // append: a state of exactly 65,536 bytes is kept, but one more byte gives E_INVALIDARG. A
    // failed read, a refused OnLoad or an oversized state leaves stored_ and start_ unchanged, so
    // the control stays unstarted and a later start is still accepted.
    return fw::ComGuard([&] {
        std::vector<BYTE> state;
        BYTE buffer[512];
        for (;;) {
            ULONG read = 0;
            HRESULT hr = stream->Read(buffer, sizeof(buffer), &read);
            if (FAILED(hr)) return hr;
            if (read == 0) break;
            if (state.size() + read > kMaxStoredState) return E_INVALIDARG;
            state.insert(state.end(), buffer, buffer + read);
        }
        HRESULT hr = OnLoad(state);
        if (FAILED(hr)) return hr;
        stored_ = std::move(state);
        start_ = startprobe::kLoaded;
        return S_OK;
    });
}

HRESULT WindowedControl::Activate(HWND parent, const RECT& rect)
{
    // The attempt is recorded for the start probe.
    if (start_ == startprobe::kNotStarted) {
        // A container must start a control (InitNew or Load) before it shows it.
        activatedUnstarted_ = true;
        return E_UNEXPECTED;
    }
    // An existing window is only shown again, and it keeps its position.
    if (window_) {
        ::ShowWindow(window_, SW_SHOW);
        return S_OK;
    }
    RECT place = rect;
    // The in-place site is queried only once per client site.
    if (site_ && !inPlaceSite_) site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_));
    if (inPlaceSite_) {
        // Only S_OK lets the control activate; S_FALSE refuses, just as an error does.
        if (inPlaceSite_->CanInPlaceActivate() != S_OK) return E_FAIL;
        inPlaceSite_->OnInPlaceActivate();
        HWND siteWindow = nullptr;
        // The site's window and the position from its window context replace the parent and rect
        // given to DoVerb.
        if (SUCCEEDED(inPlaceSite_->GetWindow(&siteWindow)) && siteWindow) parent = siteWindow;
        CComPtr<IOleInPlaceFrame> frame;
        CComPtr<IOleInPlaceUIWindow> document;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO info{sizeof(info)};
        if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &document, &position, &clip, &info))) place = position;
    }
    if (!parent) return E_FAIL;
    if (!RegisterWindowClass(&WindowedControl::WindowProc, look_)) return HRESULT_FROM_WIN32(::GetLastError());
    // this goes in as the create parameter, and WindowProc stores it at WM_NCCREATE.
    window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, look_.className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                                nullptr, ThisModule(), this);
    if (!window_) return HRESULT_FROM_WIN32(::GetLastError());
    // window_ is set before this call, so ApplyDialogFont can walk up from it to the dialog.
    child_ = CreateChild(window_);
    if (!child_) return E_FAIL;
    ApplyDialogFont(child_);
    return S_OK;
}

// When no window above answers WM_GETFONT, a null font is sent, so the child keeps the system
// font.
void WindowedControl::ApplyDialogFont(HWND child) const
{
    WPARAM font = 0;
    for (HWND above = window_ ? ::GetParent(window_) : nullptr; above && !font; above = ::GetParent(above))
        font = static_cast<WPARAM>(::SendMessageW(above, WM_GETFONT, 0, 0));
    ::SendMessageW(child, WM_SETFONT, font, FALSE);
}

void WindowedControl::DestroyWindows()
{
    // The fields are cleared and the user data is zeroed before DestroyWindow. The messages sent
    // during destruction then find no control in WindowProc and go to DefWindowProc, not to
    // Derived.
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        child_ = nullptr;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

STDMETHODIMP WindowedControl::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = window_;
    // When the control is not active, the caller receives a null window along with E_FAIL.
    return window_ ? S_OK : E_FAIL;
}

STDMETHODIMP WindowedControl::InPlaceDeactivate()
{
    // The site is told only when a window really went away, so a repeated Close or
    // InPlaceDeactivate tells it once.
    bool wasActive = window_ != nullptr;
    DestroyWindows();
    if (wasActive && inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP WindowedControl::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position) return E_POINTER;
    // The clip rect is ignored. With no window the call does nothing, and the position is not kept
    // for a later activation.
    if (window_)
        ::MoveWindow(window_, position->left, position->top, position->right - position->left,
                     position->bottom - position->top, TRUE);
    return S_OK;
}

STDMETHODIMP WindowedControl::GetSizeMax(ULARGE_INTEGER* size)
{
    if (size) size->QuadPart = 0;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point) return E_POINTER;
    *point = nullptr;
    // events_ is a member, and its AddRef goes to Identity, so a handed-out connection point keeps
    // the whole control alive.
    if (!IsEqualIID(iid, eventsIid_)) return CONNECT_E_NOCONNECTION;
    *point = &events_;
    events_.AddRef();
    return S_OK;
}

STDMETHODIMP WindowedControl::Events::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP WindowedControl::Events::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = owner_.eventsIid_;
    return S_OK;
}

STDMETHODIMP WindowedControl::Events::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container) return E_POINTER;
    *container = static_cast<IConnectionPointContainer*>(&owner_);
    (*container)->AddRef();
    return S_OK;
}

STDMETHODIMP WindowedControl::Events::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    CComPtr<IDispatch> dispatch;
    // The control's own event interface is asked for first, and plain IDispatch is the fallback;
    // the sink is always called through IDispatch::Invoke.
    if (FAILED(sink->QueryInterface(owner_.eventsIid_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    return fw::ComGuard([&] {
        // Cookies start at 1 and only increase, so they are never reused and 0 stays free for a
        // failed Advise. The push comes before the increment, so when it fails the cookie stays 0
        // and the counter is unchanged.
        owner_.sinks_.push_back({owner_.nextCookie_, dispatch});
        *cookie = owner_.nextCookie_++;
        return S_OK;
    });
}

STDMETHODIMP WindowedControl::Events::Unadvise(DWORD cookie)
{
    // Only the first sink with the cookie is removed.
    for (auto it = owner_.sinks_.begin(); it != owner_.sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            owner_.sinks_.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP WindowedControl::Events::EnumConnections(IEnumConnections** connections)
{
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::GetClassInfo(ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP WindowedControl::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid) return E_POINTER;
    // Only the default source interface is known.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = eventsIid_;
    return S_OK;
}

void WindowedControl::Fire(DISPID dispid, std::vector<CComVariant> arguments)
{
    if (sinks_.empty()) return;
    // Arguments go last first; the sinks may disconnect while they are told, so a copy keeps the loop safe.
    std::vector<VARIANTARG> args(arguments.rbegin(), arguments.rend());
    std::vector<Sink> sinks = sinks_;
    // The extra reference keeps the control alive if a sink releases its last reference during
    // Invoke.
    Identity()->AddRef();
    for (const Sink& sink : sinks) {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        // Results and errors from each sink are ignored, so one failing sink does not stop the
        // others.
        sink.dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                              nullptr);
    }
    Identity()->Release();
}

LRESULT CALLBACK WindowedControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages before WM_NCCREATE find no control and go to DefWindowProc.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowedControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    try {
        // RegisterWindowMessageW returns 0 on failure, and the message != 0 check stops a message
        // of 0 from being taken as the probe.
        if (message != 0 && message == startprobe::StartMessage()) {
            auto* record = reinterpret_cast<startprobe::Record*>(lParam);
            if (!record) return 0;
            record->kind = self->start_;
            record->starts = self->starts_;
            record->activatedUnstarted = self->activatedUnstarted_;
            // At most the record's 4096 bytes are copied: a 5000-byte state gives size 4096 with
            // truncated set.
            size_t kept = self->stored_.size() < sizeof(record->bytes) ? self->stored_.size() : sizeof(record->bytes);
            record->size = static_cast<unsigned>(kept);
            record->truncated = kept < self->stored_.size();
            if (kept) memcpy(record->bytes, self->stored_.data(), kept);
            // Returning 1 is what controlprobe::Send takes as an answer.
            return 1;
        }
        LRESULT custom = 0;
        if (self->OnCustomMessage(message, wParam, lParam, custom)) return custom;
        if (message == WM_SIZE && self->child_) {
            ::MoveWindow(self->child_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        }
        // self was read before the user data is cleared, so Derived still sees WM_NCDESTROY, and
        // later messages go to the default.
        if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        LRESULT result = 0;
        if (self->OnControlMessage(message, wParam, lParam, result)) return result;
    } catch (...) {
        // An exception from Derived answers 0 and skips DefWindowProc.
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace hostcontrol
