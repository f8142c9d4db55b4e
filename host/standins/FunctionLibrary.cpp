/*
 * Implements a lock service that opens function-library files, and the document object it hands
 * back. OpenLibrary maps the path to a local file and refuses a write open when a lock owner is
 * already recorded or the file is read-only. It then creates a CFunctionLibrary, reads the text
 * with Open and, for a write open, records the current user as lock owner. The document holds the
 * decoded text, appends functions to it, saves it as UTF-8 to its own path while locked, and
 * clears the lock owner on Unlock.
 */
#include "FunctionLibrary.h"

#include "Paths.h"

namespace standin {
namespace {

// Lock states the service reports.
constexpr long kLockedForCaller = 0;
constexpr long kNotWritable = 1;
constexpr long kLockedByOtherUser = 2;
constexpr long kLockedByThisUser = 3;
// The one position and kind a document adds functions with: at the end, as a function.
constexpr long kAtEnd = -1;
constexpr long kFunction = 3;

bool SameText(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// Reads the whole file in 4096-byte pieces until ReadFile reports zero bytes; a failed read
// returns false and leaves the bytes read so far in place.
bool ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    ::CloseHandle(file);
    return ok;
}

std::wstring Decode(const std::string& bytes)
{
    if (bytes.empty()) return L"";
    // A UTF-16 LE file, known by its byte-order mark: read as it is (the mark left out).
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // An odd trailing byte is dropped by the halving: seven bytes in all, five after the mark,
        // give two characters.
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        return text;
    }
    const int size = static_cast<int>(bytes.size());
    UINT codePage = CP_UTF8;
    // Strict UTF-8 is tried first; if any sequence is invalid, the length comes back 0 and the
    // whole text is read in the ANSI code page instead.
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        codePage = CP_ACP;
        length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    }
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    return text;
}

std::string Encode(const std::wstring& text)
{
    // Empty text returns at once, because a zero length makes the conversion call fail.
    if (text.empty()) return "";
    const int size = static_cast<int>(text.size());
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// A text with every lone LF made CR LF, as a Windows library file holds it.
std::wstring WithCrLf(const wchar_t* text)
{
    std::wstring out;
    for (const wchar_t* c = text; c && *c; ++c) {
        // A CR goes in only before an LF that lacks one, so text already in CR LF is left alone: a
        // LF b CR LF c becomes a CR LF b CR LF c.
        if (*c == L'\n' && (c == text || c[-1] != L'\r')) out += L'\r';
        out += *c;
    }
    return out;
}

void SetHolder(LibraryLockHolder* holder, const std::wstring& user, const std::wstring& machine)
{
    holder->User = ::SysAllocString(user.c_str());
    holder->Machine = ::SysAllocString(machine.c_str());
}

} // namespace

// ---- Lock service ------------------------------------------------------------------------------------------

STDMETHODIMP CLibraryLockService::OpenLibrary(BSTR fullPath, long readOnly, long reserved, IUnknown** library,
                                              long* lockState, LibraryLockHolder* holder)
{
    STANDIN_LOG("LibraryLockService.OpenLibrary", Text(fullPath), Num(readOnly), Num(reserved));
    // The out values are cleared before an injected failure is answered, so the caller sees a null
    // library and kLockedForCaller even then.
    if (!library || !lockState || !holder) return E_POINTER;
    *library = nullptr;
    *lockState = kLockedForCaller;
    holder->User = holder->Machine = nullptr;
    STANDIN_INJECTED();
    if (!fullPath || !*fullPath) return E_INVALIDARG;
    return fw::ComGuard([&]() -> HRESULT {
        const std::wstring local = LocalPath(fullPath);
        if (!FileExists(local)) return STG_E_FILENOTFOUND;
        const std::wstring user = CurrentUser();
        // A read-only open skips both lock checks and records no lock.
        if (!readOnly) {
            const std::wstring owner = LockOwner(local.c_str());
            if (!owner.empty()) {
                *lockState = SameText(owner, user) ? kLockedByThisUser : kLockedByOtherUser;
                SetHolder(holder, owner, CurrentMachine());
                return STG_E_LOCKVIOLATION;
            }
            const DWORD attributes = ::GetFileAttributesW(local.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
                *lockState = kNotWritable;
                return STG_E_LOCKVIOLATION;
            }
        }
        // The file named by the Library.Unsaved answer opens dirty, as if it held unsaved changes;
        // the names are compared without case.
        const bool unsaved = SameText(AnswerText(L"Library.Unsaved", L""), local);
        CComObject<CFunctionLibrary>* document = nullptr;
        CComPtr<IUnknown> held;
        HRESULT hr = NewObject<CFunctionLibrary>(&held.p, &document);
        if (FAILED(hr)) return hr;
        if (!document->Open(local, !readOnly, unsaved)) return STG_E_READFAULT;
        // The lock is recorded only after the document has opened, so a file that fails to read
        // leaves no owner behind.
        if (!readOnly) SetLockOwner(local.c_str(), user.c_str());
        *library = held.Detach();
        return S_OK;
    });
}

// ---- Function library document ------------------------------------------------------------------------------

bool CFunctionLibrary::Open(const std::wstring& path, bool locked, bool unsaved)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    // The UTF-8 byte-order mark is remembered so Save writes it back, and the text is decoded
    // without it.
    bom_ = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    text_ = Decode(bom_ ? bytes.substr(3) : bytes);
    path_ = path;
    locked_ = locked;
    dirty_ = unsaved;
    return true;
}

STDMETHODIMP CFunctionLibrary::Unlock()
{
    STANDIN_LOG("FunctionLibrary.Unlock", Text(path_.c_str()));
    STANDIN_INJECTED();
    // A second Unlock gives S_FALSE; the recorded owner is cleared only when it is the current
    // user.
    if (!locked_) return S_FALSE;
    return fw::ComGuard([&] {
        locked_ = false;
        if (SameText(LockOwner(path_.c_str()), CurrentUser())) SetLockOwner(path_.c_str(), nullptr);
        return S_OK;
    });
}

STDMETHODIMP CFunctionLibrary::AddFunctionText(BSTR text, long position, long kind)
{
    STANDIN_LOG("FunctionLibrary.AddFunctionText", Text(text), Num(position), Num(kind));
    STANDIN_INJECTED();
    if (position != kAtEnd || kind != kFunction || !text) return E_INVALIDARG;
    // A document opened for reading takes no change.
    if (!locked_) return STG_E_ACCESSDENIED;
    return fw::ComGuard([&] {
        // A line break is added first when the text so far does not end in LF, so the new function
        // starts on its own line.
        if (!text_.empty() && text_.back() != L'\n') text_ += L"\r\n";
        text_ += WithCrLf(text);
        dirty_ = true;
        return S_OK;
    });
}

STDMETHODIMP CFunctionLibrary::GetText(BSTR* text)
{
    STANDIN_LOG("FunctionLibrary.GetText");
    if (!text) return E_POINTER;
    *text = nullptr;
    STANDIN_INJECTED();
    *text = ::SysAllocStringLen(text_.c_str(), static_cast<UINT>(text_.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CFunctionLibrary::GetClassID(CLSID* id)
{
    if (id) *id = CLSID_NULL;
    return E_NOTIMPL;
}

STDMETHODIMP CFunctionLibrary::IsDirty()
{
    STANDIN_LOG("FunctionLibrary.IsDirty");
    STANDIN_INJECTED();
    return dirty_ ? S_OK : S_FALSE;
}

STDMETHODIMP CFunctionLibrary::Load(LPCOLESTR, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CFunctionLibrary::Save(LPCOLESTR file, BOOL remember)
{
    STANDIN_LOG("FunctionLibrary.Save", Text(file), Num(remember));
    STANDIN_INJECTED();
    // The document saves only to its own file, and only while it holds the lock.
    if (file) return E_INVALIDARG;
    if (!locked_) return STG_E_ACCESSDENIED;
    return fw::ComGuard([&]() -> HRESULT {
        HANDLE out = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return STG_E_ACCESSDENIED;
        // Save writes UTF-8 whatever encoding Open decoded, and puts the three-byte mark in front
        // only when the file began with one.
        std::string bytes = (bom_ ? std::string("\xEF\xBB\xBF") : std::string()) + Encode(text_);
        DWORD written = 0;
        const BOOL ok = ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(out);
        // A short write counts as a failure and leaves the document dirty.
        if (!ok || written != bytes.size()) return STG_E_WRITEFAULT;
        dirty_ = false;
        return S_OK;
    });
}

STDMETHODIMP CFunctionLibrary::SaveCompleted(LPCOLESTR) { return S_OK; }

STDMETHODIMP CFunctionLibrary::GetCurFile(LPOLESTR* file)
{
    if (!file) return E_POINTER;
    // The path is copied with its terminating null into task memory, which the caller frees with
    // CoTaskMemFree.
    const size_t bytes = (path_.size() + 1) * sizeof(wchar_t);
    *file = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
    if (!*file) return E_OUTOFMEMORY;
    memcpy(*file, path_.c_str(), bytes);
    return S_OK;
}

} // namespace standin
