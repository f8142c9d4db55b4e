/*
 * Appends a function's text to an existing script library and reads libraries as text, keeping
 * each file's own encoding. Both entry points open the file, refuse sizes over kLargestLibrary,
 * read it whole with ReadAll and pick a decoding with DetectEncoding. AppendFunction then refuses
 * a name DeclaresProcedure already finds, encodes the normalised text in the same encoding, writes
 * it at the old end and truncates back if the write or flush fails. FileHandle closes the handle
 * on every return.
 */
#include "edition8/LibraryAppend.h"

#include <windows.h>

#include <algorithm>

#include "wizard/FunctionLibraryText.h"

namespace libappend {
namespace {

// Libraries are script files; anything this large is no library the append should read whole.
constexpr LONGLONG kLargestLibrary = 64LL * 1024 * 1024;

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// These are the characters AppendedText strips from both ends.
bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

// The library text as characters, by its encoding (the byte-order mark left out).
bool Decode(const std::string& bytes, FileEncoding encoding, std::wstring& text)
{
    text.clear();
    size_t start = 0;
    UINT codePage = CP_ACP;
    if (encoding == FileEncoding::Utf16LeBom) {
        // Two bytes are skipped for the mark, which DetectEncoding guarantees are there, and the
        // rest are paired little-endian. An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2
        // characters.
        const size_t units = (bytes.size() - 2) / 2;
        text.resize(units);
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        return true;
    }
    if (encoding == FileEncoding::Utf8Bom) {
        start = 3;
        codePage = CP_UTF8;
    } else if (encoding != FileEncoding::Ansi) {
        // Unsupported, or any other encoding, cannot be decoded.
        return false;
    }
    const int length = static_cast<int>(bytes.size() - start);
    // An empty body, with no bytes after any mark, decodes to empty text before
    // MultiByteToWideChar is called with a zero length, which it rejects.
    if (length == 0) return true;
    const int needed = ::MultiByteToWideChar(codePage, 0, bytes.data() + start, length, nullptr, 0);
    if (needed <= 0) return false;
    text.resize(static_cast<size_t>(needed));
    return ::MultiByteToWideChar(codePage, 0, bytes.data() + start, length, text.data(), needed) == needed;
}

// The text in the file's encoding; false when the encoding cannot hold every character of it.
bool Encode(const std::wstring& text, FileEncoding encoding, std::string& bytes)
{
    bytes.clear();
    if (text.empty()) return true;
    // No byte-order mark is written in any encoding, since the text goes after the file's existing
    // content.
    if (encoding == FileEncoding::Utf16LeBom) {
        bytes.reserve(text.size() * 2);
        for (wchar_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
        }
        return true;
    }
    const int length = static_cast<int>(text.size());
    if (encoding == FileEncoding::Utf8Bom) {
        // A lone surrogate has no UTF-8 form: refused rather than replaced.
        const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) return false;
        bytes.resize(static_cast<size_t>(needed));
        return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, bytes.data(), needed, nullptr,
                                     nullptr) == needed;
    }
    if (encoding != FileEncoding::Ansi) return false;
    // No best fit either: a look-alike character would change what the script says.
    BOOL usedDefault = FALSE;
    const int needed = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &usedDefault);
    // usedDefault reports a character with no form in the code page; such text is refused.
    if (needed <= 0 || usedDefault) return false;
    bytes.resize(static_cast<size_t>(needed));
    usedDefault = FALSE;
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, bytes.data(), needed, nullptr, &usedDefault) != needed)
        return false;
    if (usedDefault) return false;
    // A character that went out and would not come back the same is not in the code page either.
    std::wstring back;
    return Decode(bytes, FileEncoding::Ansi, back) && back == text;
}

// Closes the handle on every way out.
struct FileHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

bool ReadAll(HANDLE file, LONGLONG size, std::string& bytes)
{
    // Reads in chunks of at most 1 MiB so each count fits a DWORD; a zero-byte read ends early and
    // bytes keeps only what arrived.
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!::ReadFile(file, bytes.data() + done, chunk, &got, nullptr)) return false;
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        // A write that makes no progress fails rather than looping forever.
        if (!::WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

} // namespace

FileEncoding DetectEncoding(const std::string& bytes)
{
    // Files shorter than the mark never match; an empty file is Ansi.
    if (bytes.compare(0, 3, kUtf8Bom) == 0) return FileEncoding::Utf8Bom;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return FileEncoding::Utf16LeBom;
    // The two bytes in the opposite order from the Utf16LeBom case give Unsupported, which Decode
    // refuses.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return FileEncoding::Unsupported;
    return FileEncoding::Ansi;
}

std::wstring AppendedText(const wchar_t* text)
{
    std::wstring source = text ? text : L"";
    size_t first = 0, last = source.size();
    while (first < last && IsTrimmed(source[first])) ++first;
    while (last > first && IsTrimmed(source[last - 1])) --last;
    // The result always starts with a line break so the function begins on a line of its own.
    // Inside, every \r is dropped and each \n becomes \r\n, e.g. "  f\nb \n" gives "\r\nf\r\nb".
    std::wstring result = L"\r\n";
    // The worst case is every character a line feed, which doubles the length.
    result.reserve(2 + (last - first) * 2);
    for (size_t i = first; i < last; ++i) {
        const wchar_t c = source[i];
        if (c == L'\r') continue;
        if (c == L'\n') result += L'\r';
        result += c;
    }
    return result;
}

bool DeclaresProcedure(const std::wstring& libraryText, const wchar_t* name)
{
    return funclib::DeclaresProcedure(libraryText, name);
}

bool ReadLibraryText(const wchar_t* fullPath, std::wstring& text)
{
    text.clear();
    if (!fullPath || !*fullPath) return false;
    // Shared for writing and deleting too: a library another program holds open can still be listed.
    FileHandle file;
    file.handle = ::CreateFileW(fullPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // A size beyond kLargestLibrary, or one that cannot be read, fails before any memory is
    // allocated.
    if (!::GetFileSizeEx(file.handle, &size) || size.QuadPart > kLargestLibrary) return false;
    std::string bytes;
    if (!ReadAll(file.handle, size.QuadPart, bytes)) return false;
    // Unsupported files fail in Decode and leave text empty.
    return Decode(bytes, DetectEncoding(bytes), text);
}

AppendResult AppendFunction(const wchar_t* fullPath, const wchar_t* name, const wchar_t* text)
{
    if (!fullPath || !*fullPath) return AppendResult::Missing;
    // Never created: a library that is gone stays gone. No sharing for writing while the text goes in.
    FileHandle file;
    file.handle = ::CreateFileW(fullPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Only a missing file or folder maps to Missing; sharing or access errors are NotWritable.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return AppendResult::Missing;
        return AppendResult::NotWritable;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.handle, &size) || size.QuadPart > kLargestLibrary) return AppendResult::NotWritable;
    std::string bytes;
    if (!ReadAll(file.handle, size.QuadPart, bytes)) return AppendResult::NotWritable;

    const FileEncoding encoding = DetectEncoding(bytes);
    std::wstring content;
    // Text that cannot be decoded is refused before anything is written.
    if (!Decode(bytes, encoding, content)) return AppendResult::EncodingRefused;
    // A name already declared leaves the file untouched.
    if (DeclaresProcedure(content, name)) return AppendResult::AlreadyDeclared;
    std::string added;
    if (!Encode(AppendedText(text), encoding, added)) return AppendResult::EncodingRefused;

    LARGE_INTEGER end{};
    // The end is where reading stopped, bytes.size(), which ReadAll may leave below the reported
    // size.
    end.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (!::SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN)) return AppendResult::NotWritable;
    if (!WriteAll(file.handle, added) || !::FlushFileBuffers(file.handle)) {
        // Half a function would break the library: back to what it held.
        ::SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN);
        ::SetEndOfFile(file.handle);
        return AppendResult::NotWritable;
    }
    // Written is reported only after the flush succeeded.
    return AppendResult::Written;
}

} // namespace libappend
