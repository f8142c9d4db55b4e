#include "HostTestSupport.h"
#include <shlwapi.h>
#include "../support/StandinChecks.h"

namespace hosttest {

void StandinTest::SetUp()
{
    // The outcome is kept so that TearDown calls CoUninitialize only to balance an initialisation
    // that succeeded.
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_TRUE(comReady_);
    ASSERT_EQ(S_OK, script_.CoCreateInstance(L"HostStandins.Script"));
    ASSERT_EQ(S_OK, script_->Reset());
}

void StandinTest::TearDown()
{
    // Unanswered message boxes are checked before the script object is reset and released.
    standincheck::ExpectNoUnexpectedMessageBoxes(script_);
    if (script_) script_->Reset();
    script_.Release();
    if (comReady_) CoUninitialize();
}

std::vector<std::wstring> StandinTest::Log() const
{
    SAFEARRAY* lines = nullptr;
    EXPECT_EQ(S_OK, script_->GetCallLog(&lines));
    // TakeTexts owns the array from here and destroys it.
    return TakeTexts(lines);
}

std::vector<std::wstring> StandinTest::Calls(const wchar_t* method) const
{
    std::wstring prefix = std::wstring(method) + L"(";
    std::vector<std::wstring> found;
    for (const std::wstring& line : Log())
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

void StandinTest::Answer(const wchar_t* key, const VARIANT& value)
{
    ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(key), value)) << Narrow(key);
}

void StandinTest::Fail(const wchar_t* method, HRESULT failure, long count)
{
    ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(method), failure, count));
}

std::vector<std::wstring> TakeTexts(SAFEARRAY* array)
{
    std::vector<std::wstring> texts;
    if (!array) return texts;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        BSTR text = nullptr;
        // SafeArrayGetElement hands back a copy of the BSTR, which is freed once it has been
        // copied into the vector; a null element becomes an empty string.
        SafeArrayGetElement(array, &i, &text);
        texts.emplace_back(text ? text : L"");
        SysFreeString(text);
    }
    SafeArrayDestroy(array);
    return texts;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Every character outside ASCII, including each half of a surrogate pair, becomes "?".
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t name[64];
    static int counter = 0;
    // The process id and a static counter keep folder names apart across processes and across
    // folders in one run.
    _snwprintf(name, 64, L"standin-%lu-%d", GetCurrentProcessId(), ++counter);
    // _snwprintf leaves the buffer unterminated when it truncates, so the last character is set to
    // zero.
    name[63] = 0;
    path_ = std::wstring(base) + name;
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // Everything below the folder, files first, then the folders from the deepest up.
    std::vector<std::wstring> folders{path_};
    // The loop uses an index because folders grows while it is walked, adding sub-folders
    // breadth-first.
    for (size_t i = 0; i < folders.size(); ++i) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folders[i] + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = folders[i] + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(full);
            } else {
                // Clearing the read-only attribute lets DeleteFileW remove such files.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Sub-folders were added after their parents, so walking backwards empties the deepest ones
    // first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
}

} // namespace hosttest
