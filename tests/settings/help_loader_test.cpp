// Where the Recovery page's help finds the host framework library (which tells whether the current test is a
// template, edition 10): the copy the host holds, else the one in the host's own folder, never one that the
// DLL search path would find elsewhere. A host program in a folder of its own (without the library) asks the
// page for help while a copy of the library lies in its current folder and on its PATH.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "frame/Edition.h"

namespace {

const wchar_t kTabTopic[] = L"Test_Settings_-_Recovery_tab.htm";
const wchar_t kTemplateTopic[] = L"AA_Recovery.htm";

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\'));
}

std::wstring ReadWide(const std::wstring& path)
{
    std::wstring text;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    const DWORD size = ::GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE) {
        text.resize(size / sizeof(wchar_t));
        DWORD read = 0;
        if (!::ReadFile(file, text.data(), size, &read, nullptr)) read = 0;
        text.resize(read / sizeof(wchar_t));
    }
    ::CloseHandle(file);
    return text;
}

// Runs the probe with the library beside it, the planted folder as its current folder and first on its PATH;
// the help paths it opened, or a failure.
::testing::AssertionResult RunProbe(const std::wstring& probe, const std::wstring& library, const std::wstring& planted,
                                    const std::wstring& hold, const std::wstring& output, std::vector<std::wstring>& opened)
{
    // The environment of this process with PATH led by the planted folder.
    std::wstring environment;
    wchar_t* block = ::GetEnvironmentStringsW();
    bool pathSeen = false;
    for (const wchar_t* entry = block; entry && *entry; entry += std::wcslen(entry) + 1) {
        std::wstring line = entry;
        if (::_wcsnicmp(line.c_str(), L"PATH=", 5) == 0) {
            line = L"PATH=" + planted + L";" + line.substr(5);
            pathSeen = true;
        }
        environment += line + L'\0';
    }
    ::FreeEnvironmentStringsW(block);
    if (!pathSeen) environment += L"PATH=" + planted + L'\0';
    environment += L'\0';

    std::wstring command = L"\"" + probe + L"\" \"" + library + L"\" \"" + output + L"\"";
    if (!hold.empty()) command += L" \"" + hold + L"\"";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          environment.data(), planted.c_str(), &startup, &process))
        return ::testing::AssertionFailure() << "the probe did not start: " << ::GetLastError();
    // A probe that hangs fails the test instead of holding it.
    const DWORD waited = ::WaitForSingleObject(process.hProcess, 120000);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 99);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0) return ::testing::AssertionFailure() << "the probe did not end";
    if (exitCode != 0) return ::testing::AssertionFailure() << "the probe failed with " << exitCode;
    opened.clear();
    const std::wstring text = ReadWide(output);
    for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        opened.push_back(text.substr(start, end - start));
    return ::testing::AssertionSuccess();
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(RecoveryPageHelp, FindsTheHostFrameworkLibraryOnlyWhereTheHostKeepsIt)
{
    TestFolder host(L"help_host");
    const std::wstring planted = host / L"planted";
    ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
    const std::wstring bin = ExeFolder();
    const std::wstring probe = host / L"settings_help_probe.exe";
    const std::wstring library = host / MENDPANE_DLL;
    const std::wstring plantedLibrary = planted + L"\\RuvApplicationU.dll";
    ASSERT_TRUE(::CopyFileW((bin + L"\\settings_help_probe.exe").c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((bin + L"\\" + MENDPANE_DLL).c_str(), library.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((bin + L"\\RuvApplicationU.dll").c_str(), plantedLibrary.c_str(), FALSE));
    ASSERT_FALSE(TestFolder::Exists(host / L"RuvApplicationU.dll")) << "the host's folder has no framework library";

    // The host framework library answers "a template" for the current test; the version-10 page opens the
    // template topic only when it asked the library it may use.
    const struct {
        const char* what;
        bool hostHoldsIt;
        const wchar_t* topic10; // the other editions never ask
    } cases[] = {
        {"the host holds a copy", true, kTemplateTopic},
        {"only the search path has one", false, kTabTopic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> opened;
        ASSERT_TRUE(RunProbe(probe, library, planted, c.hostHoldsIt ? plantedLibrary : L"", host / L"opened.txt", opened));
        ASSERT_EQ(1u, opened.size());
        const std::wstring topic = edition::kIs10 ? c.topic10 : kTabTopic;
        EXPECT_TRUE(EndsWith(opened[0], L"::\\" + topic)) << ::testing::PrintToString(std::string(opened[0].begin(), opened[0].end()));
    }
}

} // namespace
