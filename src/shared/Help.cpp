/*
 * Builds the path of a help topic inside the merged help file and hands it to an HtmlHelpW-style
 * launcher with the display-topic command. The folder is the host's installation folder, or, in
 * edition 8, the folder two levels above the running executable. The launcher is one set by tests
 * when present; otherwise it is HtmlHelpW, loaded once per process from the registered help
 * library or from hhctrl.ocx. ComposeHelpPath is plain string work, so ShowHelpTopic only adds the
 * folder lookup, a debug trace and the launch.
 */
#include "shared/Help.h"

#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"

#include <cwchar>

namespace {

constexpr UINT kDisplayTopic = 0x0000; // HH_DISPLAY_TOPIC
constexpr wchar_t kHelpControlServerKey[] = L"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

// When non-null, this launcher replaces the system one in ShowHelpTopic.
HelpLauncher g_testLauncher = nullptr;

// HtmlHelpW from the library registered for HTML Help (else the system's help control), loaded on first
// use and kept for the process.
HelpLauncher SystemHtmlHelp()
{
    static HelpLauncher launcher = nullptr;
    // tried is set before any load attempt, so a failed lookup is not repeated and launcher stays
    // null for the rest of the process.
    static bool tried = false;
    if (tried)
        return launcher;
    tried = true;
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    // The size is in bytes and one character short of the buffer, so a value filling it still ends
    // in the zeroed last character.
    LONG size = sizeof(path) - sizeof(wchar_t);
    if (::RegQueryValueW(HKEY_CLASSES_ROOT, kHelpControlServerKey, path, &size) == ERROR_SUCCESS && path[0]) {
        wchar_t expanded[MAX_PATH] = {};
        // A result of 0 is a failure and one above MAX_PATH is a truncation; either way the
        // unexpanded path is loaded instead.
        const DWORD n = ::ExpandEnvironmentStringsW(path, expanded, MAX_PATH);
        module = ::LoadLibraryW(n && n <= MAX_PATH ? expanded : path);
    }
    if (!module)
        module = ::LoadLibraryW(L"hhctrl.ocx");
    // The module is never freed, which keeps the function pointer valid for the whole process.
    if (module)
        launcher = reinterpret_cast<HelpLauncher>(reinterpret_cast<void*>(::GetProcAddress(module, "HtmlHelpW")));
    return launcher;
}

#if MENDPANE_EDITION == 8
// The version-8 host keeps its help two folders above its executable.
const CBstrString& HostGrandparentFolder()
{
    static CBstrString folder;
    static bool computed = false;
    if (!computed) {
        computed = true;
        wchar_t path[MAX_PATH] = {};
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (length && length < MAX_PATH) {
            // Two cuts strip the file name and one folder, e.g. C:\A\bin\host.exe gives C:\A.
            for (int cut = 0; cut < 2; ++cut) {
                wchar_t* last = std::wcsrchr(path, L'\\');
                // A path with fewer than two backslashes yields an empty folder, and then no help
                // is shown.
                if (!last) {
                    path[0] = L'\0';
                    break;
                }
                *last = L'\0';
            }
            folder = path;
        }
    }
    return folder;
}
#endif

} // namespace

CBstrString ComposeHelpPath(const wchar_t* installDir, const wchar_t* topic, const wchar_t* helpFile)
{
    CBstrString path;
    if (!installDir || !*installDir)
        return path;
    path = installDir;
    path += L"\\Help";
    path.TrimRight();
    if (path.IsEmpty())
        return path;
    const wchar_t last = path.m_str[path.Length() - 1];
    if (last != L'\\' && last != L'/')
        path += L"\\";
    // E.g. installDir C:\P, topic t.htm, no helpFile, outside edition 8:
    // C:\P\Help\GeneralHelp.chm::\MainUsersGuide.chm::\t.htm; topic x.chm::\t.htm instead gives
    // C:\P\Help\GeneralHelp.chm::\x.chm::\t.htm.
    path += L"GeneralHelp.chm::\\";
    const wchar_t* topicText = topic ? topic : L"";
    if (helpFile && *helpFile)
        path += helpFile;
    else if (edition::kIs8 || !std::wcsstr(topicText, L"::\\")) // a topic holding "::\" names its own file
        path += L"MainUsersGuide.chm";
    path += L"::\\";
    path += topicText;
    return path;
}

void ShowHelpTopic(HWND /*owner*/, const wchar_t* topic, const wchar_t* helpFile)
{
#if MENDPANE_EDITION == 8
    const CBstrString& folder = HostGrandparentFolder();
#else
    CBstrString folder;
    if (!GetInstallationDir(folder))
        return;
#endif
    const CBstrString path = ComposeHelpPath(folder, topic, helpFile);
    if (path.IsEmpty())
        return;
    CBstrString line;
    line.Format(L"CS Help: Help file: \"%s\".", path.m_str);
    ::OutputDebugStringW(line.m_str ? line.m_str : L"");
    // The launcher always gets a null owner.
    const HelpLauncher launch = g_testLauncher ? g_testLauncher : SystemHtmlHelp();
    if (launch)
        launch(nullptr, path.m_str, kDisplayTopic, 0);
}

HelpLauncher SetHelpLauncherForTesting(HelpLauncher launcher)
{
    // Returning the previous launcher lets a test put it back afterwards.
    const HelpLauncher previous = g_testLauncher;
    g_testLauncher = launcher;
    return previous;
}
