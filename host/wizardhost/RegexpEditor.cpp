/*
 * Implements the regular-expression editor as a windowed control around one child EDIT box.
 * Settings made through ISmartRegexpEditor are kept in members and applied to the edit box
 * whenever it exists. Loading stored state parses a little-endian property set and applies it only
 * if every known property reads. Edit-box changes are fired as event 1 unless the control is
 * creating the box, and a registered message reports the current settings as a bit mask.
 */
#include "RegexpEditor.h"

#include <cwchar>

namespace wizstandin {
namespace {

// Control ID of the edit box; WM_COMMAND matches EN_CHANGE against it.
constexpr int kEditId = 100;
// The background that tells a regular expression from a plain text.
constexpr COLORREF kPatternColour = RGB(255, 250, 205);
const hostcontrol::WindowedControlLook kEditorLook{L"StandinRegexpEditor", IDC_IBEAM, {2540, 635}};

// Caps on the stored set: at most 64 properties and 1024 UTF-16 units per text, so a damaged
// stream cannot grow the reader without bound.
constexpr DWORD kMaxStoredProperties = 64;
constexpr size_t kMaxStoredText = 1024;

using PropertySet = std::vector<std::pair<std::wstring, std::wstring>>;

// One NUL-ended UTF-16 text of the stored property set, from at; false when it is cut short or too long.
bool ReadText(const std::vector<BYTE>& state, size_t& at, std::wstring& text)
{
    text.clear();
    for (;;) {
        // at never passes the end, because the check comes before each advance.
        if (state.size() - at < sizeof(wchar_t)) return false;
        // Units are little-endian: the bytes 0x41 0x00 read as L'A'.
        wchar_t unit = static_cast<wchar_t>(state[at] | (state[at + 1] << 8));
        at += sizeof(wchar_t);
        if (unit == L'\0') return true;
        // The cap is checked before appending, so 1024 units plus the NUL read, but a 1025th unit
        // fails.
        if (text.size() >= kMaxStoredText) return false;
        text.push_back(unit);
    }
}

bool ReadPropertySet(const std::vector<BYTE>& state, PropertySet& properties)
{
    if (state.size() < sizeof(DWORD)) return false;
    // The first four bytes hold the pair count, little-endian: 02 00 00 00 means two name/value
    // pairs follow. Bytes after the last pair are ignored.
    DWORD count = static_cast<DWORD>(state[0]) | (static_cast<DWORD>(state[1]) << 8) |
                  (static_cast<DWORD>(state[2]) << 16) | (static_cast<DWORD>(state[3]) << 24);
    if (count > kMaxStoredProperties) return false;
    size_t at = sizeof(DWORD);
    for (DWORD i = 0; i < count; ++i) {
        std::wstring name, value;
        // Any cut-short text fails the whole set. properties may be half filled by then, but
        // OnLoad discards it on false.
        if (!ReadText(state, at, name) || !ReadText(state, at, value)) return false;
        properties.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool ReadBool(const std::wstring& text, bool& value)
{
    // Matching ignores case, so "TRUE" and "true" both read; anything else, "1" included, fails.
    if (_wcsicmp(text.c_str(), L"True") == 0) value = true;
    else if (_wcsicmp(text.c_str(), L"False") == 0) value = false;
    else return false;
    return true;
}

// "width, height", two whole numbers of pixels.
bool ReadSize(const std::wstring& text, SIZEL& pixels)
{
    const wchar_t* at = text.c_str();
    wchar_t* end = nullptr;
    // "300, 40" reads as width 300 and height 40. "300,40 " fails because of the trailing space,
    // and negative sizes fail.
    long width = std::wcstol(at, &end, 10);
    if (end == at || *end != L',') return false;
    at = end + 1;
    while (*at == L' ') ++at;
    long height = std::wcstol(at, &end, 10);
    if (end == at || *end != L'\0' || width < 0 || height < 0) return false;
    pixels = SIZEL{width, height};
    return true;
}

UINT StateMessage()
{
    // Registered once per process on first use. A failed registration yields 0, which
    // OnCustomMessage screens out.
    static const UINT message = ::RegisterWindowMessageW(kEditorStateMessage);
    return message;
}

} // namespace

void UnregisterEditorClass(HINSTANCE module) noexcept
{
    // Called from DllMain when the process detaches.
    hostcontrol::UnregisterWindowClass(module, kEditorLook.className);
}

CRegexpEditor::CRegexpEditor() : WindowedControl(CLSID_SmartRegexpEditor, DIID__ISmartRegexpEditorEvents, kEditorLook)
{
}

HRESULT CRegexpEditor::FinalConstruct()
{
    // A test may ask for an editor that cannot be made: its host window then stays empty.
    return TakeEditorFailure() ? E_FAIL : S_OK;
}

void CRegexpEditor::FinalRelease()
{
    // The brush exists only after a regular-expression WM_CTLCOLOREDIT, so it may still be null
    // here.
    ReleaseControl();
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
    // Before the edit box exists the text is empty.
    if (!child_) return L"";
    int length = ::GetWindowTextLengthW(child_);
    // The buffer has room for the NUL, and resizing to the copied count trims it when the reported
    // length was larger.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(child_, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}

STDMETHODIMP CRegexpEditor::GetText(BSTR* text)
{
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!child_) return E_UNEXPECTED; // not in place yet
    return fw::ComGuard([&] {
        std::wstring value = EditText();
        *text = ::SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
        // A failed allocation is reported as E_OUTOFMEMORY.
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CRegexpEditor::SetText(BSTR text)
{
    if (!child_) return E_UNEXPECTED;
    ::SetWindowTextW(child_, text ? text : L"");
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetShowEvaluator(VARIANT_BOOL show)
{
    // Only stored; the state message reports it as bit 8.
    m_showEvaluator = show != VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetEnabled(VARIANT_BOOL enabled)
{
    m_enabled = enabled != VARIANT_FALSE;
    if (child_) ::EnableWindow(child_, m_enabled);
    // Repaints the host window to show the new enabled state.
    if (window_) ::InvalidateRect(window_, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetRegularExpression(VARIANT_BOOL regularExpression)
{
    m_regularExpression = regularExpression != VARIANT_FALSE;
    // Repaints the edit box so WM_CTLCOLOREDIT picks the new background.
    if (child_) ::InvalidateRect(child_, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CRegexpEditor::SetMultiline(int multiline)
{
    bool wanted = multiline != 0;
    // An unchanged setting leaves the edit box alone.
    if (wanted == m_multiline) return S_OK;
    m_multiline = wanted;
    // An edit box cannot change between one line and several: it is made again with the same text.
    if (child_ && window_) {
        std::wstring text = EditText();
        ::DestroyWindow(child_);
        // CreateEdit reads m_multiline, so the member must already hold the new value. If creation
        // fails, child_ becomes null and the text calls then return E_UNEXPECTED.
        child_ = CreateEdit(window_, text.c_str());
    }
    return S_OK;
}

STDMETHODIMP CRegexpEditor::HandleReturnKey()
{
    // A text of several lines takes the line break itself; one line leaves Return to the dialog.
    if (!child_ || !m_multiline || !m_enabled) return E_FAIL;
    ::SendMessageW(child_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
    // The inserted line break is a user-visible edit, so EN_CHANGE fires the text event.
    return S_OK;
}

STDMETHODIMP CRegexpEditor::BeginRegularExpression(BSTR text)
{
    // The pattern starts from the text as the tester typed it.
    return SetText(text);
}

// ---- the stored state -------------------------------------------------------------------------------------

HRESULT CRegexpEditor::OnLoad(const std::vector<BYTE>& state)
{
    PropertySet properties;
    // A malformed stream fails with E_FAIL before any member changes.
    if (!ReadPropertySet(state, properties)) return E_FAIL;
    // Copies are loaded first, so a bad value returns E_INVALIDARG and leaves the control
    // unchanged.
    bool multiline = m_multiline, enabled = m_enabled, showEvaluator = m_showEvaluator, showNewline = m_showNewline;
    std::wstring text = m_startText;
    SIZEL pixels{-1, -1};
    for (const auto& [name, value] : properties) {
        // An unknown name leaves read true; it is kept in m_storedProperties.
        bool read = true;
        if (name == L"Multiline") read = ReadBool(value, multiline);
        else if (name == L"Enabled") read = ReadBool(value, enabled);
        else if (name == L"ShowEvaluator") read = ReadBool(value, showEvaluator);
        else if (name == L"ShowNewline") read = ReadBool(value, showNewline);
        else if (name == L"RegularExpression") text = value;
        else if (name == L"Size") read = ReadSize(value, pixels);
        if (!read) return E_INVALIDARG;
    }
    m_multiline = multiline;
    m_enabled = enabled;
    m_showEvaluator = showEvaluator;
    m_showNewline = showNewline;
    // CreateChild uses this when the edit box is made; an edit box that already exists keeps its
    // text.
    m_startText = text;
    // Size is in pixels, converted to HIMETRIC at 96 DPI: "300, 40" becomes 7938 by 1058 after
    // MulDiv rounding. It applies only when a Size property was read.
    if (pixels.cx >= 0) SetNaturalExtent(SIZEL{::MulDiv(pixels.cx, 2540, 96), ::MulDiv(pixels.cy, 2540, 96)});
    m_storedProperties = std::move(properties);
    return S_OK;
}

// ---- the window -------------------------------------------------------------------------------------------

HWND CRegexpEditor::CreateChild(HWND parent) { return CreateEdit(parent, m_startText.c_str()); }

HWND CRegexpEditor::CreateEdit(HWND parent, const wchar_t* text)
{
    RECT client{};
    ::GetClientRect(parent, &client);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    if (m_multiline) style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    // While the flag is set, any EN_CHANGE raised by creating the box with its text is not fired
    // as an event.
    m_settingText = true;
    // The edit box fills the parent's client area.
    HWND edit = ::CreateWindowExW(0, L"EDIT", text, style, 0, 0, client.right, client.bottom, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), hostcontrol::ThisModule(),
                                  nullptr);
    m_settingText = false;
    if (!edit) return nullptr;
    ApplyDialogFont(edit);
    ::EnableWindow(edit, m_enabled);
    return edit;
}

void CRegexpEditor::FireTextChanged()
{
    // Event 1 carries the control's dispatch interface and the current text.
    Fire(1, {CComVariant(static_cast<IDispatch*>(static_cast<ISmartRegexpEditor*>(this))),
             CComVariant(EditText().c_str())});
}

bool CRegexpEditor::OnCustomMessage(UINT message, WPARAM, LPARAM, LRESULT& result)
{
    // StateMessage is 0 when registration failed; without this check, message 0 would match.
    if (message == 0 || message != StateMessage()) return false;
    // Bit mask: enabled 1, regular expression 2, multiline 4, evaluator 8, newline 16. An enabled
    // multiline editor answers 5.
    result = (m_enabled ? 1 : 0) | (m_regularExpression ? 2 : 0) | (m_multiline ? 4 : 0) | (m_showEvaluator ? 8 : 0) |
             (m_showNewline ? 16 : 0);
    return true;
}

bool CRegexpEditor::OnControlMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    switch (message) {
    case WM_SETFOCUS:
        // Focus passes on to the edit box.
        if (child_) ::SetFocus(child_);
        result = 0;
        return true;
    case WM_COMMAND:
        // Every WM_COMMAND is answered with 0, but only EN_CHANGE from the edit box fires the
        // event.
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && !m_settingText) FireTextChanged();
        result = 0;
        return true;
    case WM_CTLCOLOREDIT:
        // Plain text falls back to the default colours.
        if (!m_regularExpression) return false;
        // The brush is made once and kept until FinalRelease.
        if (!m_patternBrush) m_patternBrush = ::CreateSolidBrush(kPatternColour);
        ::SetBkColor(reinterpret_cast<HDC>(wParam), kPatternColour);
        result = reinterpret_cast<LRESULT>(m_patternBrush);
        return true;
    default:
        return false;
    }
}

} // namespace wizstandin
