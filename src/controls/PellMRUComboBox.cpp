/*
 * Keeps a most-recently-used list in a combo box backed by one registry string. LoadFromRegistry
 * opens the key, holds it in m_key and fills the box through the base AddString. Only a full load
 * sets m_loaded, which switches AddString and InsertString to move-to-top behaviour capped at
 * m_maximum. OnSelEndOk asks the parent to validate a picked entry, and OnDestroy writes the list
 * back through JoinEntries; SplitEntries reads that form back.
 */
#include "controls/PellMRUComboBox.h"

#include "frame/Edition.h"

// With ON_CONTROL_REFLECT_EX, OnSelEndOk's return decides whether the parent also receives
// CBN_SELENDOK: TRUE keeps it from the parent.
BEGIN_MESSAGE_MAP(PellMRUComboBox, CComboBox)
    ON_CONTROL_REFLECT_EX(CBN_SELENDOK, OnSelEndOk)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr wchar_t kSeparator = L';';
constexpr wchar_t kQuote = L'"';
} // namespace

PellMRUComboBox::~PellMRUComboBox()
{
    if (m_key) ::RegCloseKey(m_key);
}

// ---- stored form ------------------------------------------------------------------------------------------

CString PellMRUComboBox::JoinEntries(const std::vector<CString>& entries)
{
    CString joined;
    bool first = true;
    for (const CString& entry : entries) {
        if (entry.IsEmpty()) continue;
        if (!first) joined += kSeparator;
        first = false;
        // Plain entries go out as they are; quoting is only for entries holding the separator or
        // starting with a quote, e.g. a;b becomes "a;b" and "x becomes """x".
        if (entry.Find(kSeparator) < 0 && entry[0] != kQuote) {
            joined += entry;
            continue;
        }
        joined += kQuote;
        for (int i = 0; i < entry.GetLength(); ++i) {
            if (entry[i] == kQuote) joined += kQuote;
            joined += entry[i];
        }
        joined += kQuote;
    }
    return joined;
}

std::vector<CString> PellMRUComboBox::SplitEntries(const wchar_t* value)
{
    std::vector<CString> entries;
    if (!value) return entries;
    const std::wstring text(value);
    const size_t length = text.size();
    size_t at = 0;
    while (at < length) {
        if (text[at] == kQuote) {
            // A quoted entry runs to the quote that is not doubled, followed by a separator or the end.
            std::wstring entry;
            size_t scan = at + 1;
            bool closed = false;
            while (scan < length) {
                if (text[scan] == kQuote) {
                    if (scan + 1 < length && text[scan + 1] == kQuote) {
                        entry += kQuote;
                        scan += 2;
                        continue;
                    }
                    closed = true;
                    ++scan;
                    break;
                }
                entry += text[scan++];
            }
            // A closed quote must end the entry. "a"b;c fails here because b follows, and falls
            // through to the plain read, giving "a"b; an unclosed "abc is likewise read as it
            // stands.
            if (closed && (scan == length || text[scan] == kSeparator)) {
                if (!entry.empty()) entries.emplace_back(entry);
                at = scan + 1;
                continue;
            }
            // Not our quoting after all: read the text up to the next separator as it stands.
        }
        size_t end = text.find(kSeparator, at);
        if (end == std::wstring::npos) end = length;
        // Empty pieces are skipped: a;;b gives a and b.
        if (end > at) entries.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

// ---- registry ---------------------------------------------------------------------------------------------

bool PellMRUComboBox::LoadFromRegistry(HKEY root, LPCWSTR subKey, LPCWSTR valueName, UINT maximum)
{
    m_maximum = maximum;
    m_valueName = valueName ? valueName : L"";
    if (!subKey || !*subKey) return false;

    // Write access is needed because SaveToRegistry writes through this same handle.
    const REGSAM access = edition::kIs8 ? KEY_ALL_ACCESS : (KEY_READ | KEY_WRITE);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subKey, 0, access, &key) != ERROR_SUCCESS) return false;
    // A second load replaces the earlier key; if closing that key fails, the new one is closed too
    // and m_key stays null, so nothing is saved.
    if (m_key) {
        HKEY previous = m_key;
        m_key = nullptr;
        if (::RegCloseKey(previous) != ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return false;
        }
    }
    m_key = key;

    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(m_key, m_valueName, nullptr, &type, nullptr, &size);
    // A value that is not text is no list of ours: the box starts empty and saving replaces it.
    if (status == ERROR_FILE_NOT_FOUND || (status == ERROR_SUCCESS && (size == 0 || (type != REG_SZ && type != REG_EXPAND_SZ)))) {
        m_loaded = true;
        return true;
    }
    if (status != ERROR_SUCCESS) return false;

    // Room for the reported bytes and a terminator, whatever the stored value ends with.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD read = size;
    status = ::RegQueryValueExW(m_key, m_valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read);
    if (status != ERROR_SUCCESS) return false;
    // The second query reports the type again; a non-text value there also leaves the box empty.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        m_loaded = true;
        return true;
    }
    buffer[(read < size ? read : size) / sizeof(wchar_t)] = L'\0';

    UINT added = 0;
    // The base AddString keeps the stored order, newest first, and entries past m_maximum are
    // dropped. A failed add returns false with m_loaded still false, so the list is never saved.
    for (const CString& entry : SplitEntries(buffer.data())) {
        if (added >= m_maximum) break;
        if (CComboBox::AddString(entry) < 0) return false;
        ++added;
    }
    m_loaded = true;
    return true;
}

void PellMRUComboBox::SaveToRegistry()
{
    if (!m_key || !m_hWnd) return;
    std::vector<CString> entries;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CString entry;
        GetLBText(i, entry);
        entries.push_back(entry);
    }
    const CString value = JoinEntries(entries);
    ::RegSetValueExW(m_key, m_valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                     static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)));
}

// ---- list -------------------------------------------------------------------------------------------------

int PellMRUComboBox::AddString(LPCWSTR text)
{
    if (!m_loaded) return CComboBox::AddString(text);
    // Only the same entry moves up; a path that merely begins another one is an entry of its own.
    const int found = FindStringExact(-1, text);
    if (found == 0) return 0;
    // Example with maximum 3 and entries a, b, c: adding d drops c and gives d, a, b; adding b
    // instead deletes it at 1 and gives b, a, c.
    if (found > 0 && DeleteString(static_cast<UINT>(found)) < 0) return -1;
    const int count = GetCount();
    if (count > 0 && static_cast<UINT>(count) >= m_maximum && DeleteString(static_cast<UINT>(count - 1)) < 0) return -1;
    if (CComboBox::InsertString(0, text) < 0) return -1;
    if (SetCurSel(0) < 0) return -1;
    return 0;
}

int PellMRUComboBox::InsertString(int index, LPCWSTR text)
{
    if (!m_loaded) return CComboBox::InsertString(index, text);
    if (index < 0 || static_cast<UINT>(index) >= m_maximum) return -1;
    const int found = FindStringExact(-1, text);
    if (found == index) return index;
    // Removing an existing copy first shifts the entries after it up by one before the insert.
    if (found >= 0 && DeleteString(static_cast<UINT>(found)) < 0) return -1;
    const int count = GetCount();
    if (count > 0 && static_cast<UINT>(count) >= m_maximum && DeleteString(static_cast<UINT>(count - 1)) < 0) return -1;
    if (CComboBox::InsertString(index, text) < 0) return -1;
    if (SetCurSel(index) < 0) return -1;
    return index;
}

// ---- messages ---------------------------------------------------------------------------------------------

BOOL PellMRUComboBox::OnSelEndOk()
{
    HWND self = m_hWnd;
    const LRESULT keep = ::SendMessageW(::GetParent(self), WM_COMMAND,
                                        MAKEWPARAM(::GetDlgCtrlID(self), MRUCN_VALIDATE), reinterpret_cast<LPARAM>(self));
    // The parent's handler may have destroyed the box; nothing touches members after that.
    if (!::IsWindow(self)) return TRUE;
    if (keep) return FALSE;
    const int selected = GetCurSel();
    // The parent answered 0, so the picked entry is removed. The remaining count is returned, so
    // the parent also sees CBN_SELENDOK only when the list became empty.
    if (selected >= 0) DeleteString(static_cast<UINT>(selected));
    return GetCount();
}

void PellMRUComboBox::OnDestroy()
{
    // Saving comes before Default so the box still holds its entries; a box that never finished
    // loading is not written.
    if (m_loaded) SaveToRegistry();
    Default();
}
