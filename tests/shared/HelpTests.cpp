/*
 * Checks how a help topic becomes a path inside the compiled help files under the installation
 * folder, and how ShowHelpTopic hands that path to the help launcher. Expected strings depend on
 * the edition, chosen through edition::kIs8 or the MENDPANE_EDITION macro. In editions other than
 * 8 the folder comes from the session's HostApp.InstallationDir answer, which can be null at
 * first. A HelpCapture is installed through SetHelpLauncherForTesting before any topic is shown,
 * so it records each open request.
 */
#include "shared/Help.h"

#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"

#include "StandinSession.h"
#include "support/HelpCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a BSTR wrapper as a wide string of its stored length, so embedded nulls are kept; a null
// BSTR reads as an empty string.
std::wstring Text(const CBstrString& s)
{
    return s.m_str ? std::wstring(s.m_str, s.Length()) : L"";
}

} // namespace

TEST(HelpPath, ComposedPerEdition)
{
    // Holds one input triple and the path expected in editions other than 8 (expected) and in
    // edition 8 (expected8).
    struct PathCase {
        const wchar_t* folder;
        const wchar_t* topic;
        const wchar_t* file;
        std::wstring expected;
        std::wstring expected8;
    };
    // Each composed path begins with the folder plus \Help\GeneralHelp.chm::\, so "C:\Product"
    // gives "C:\Product\Help\GeneralHelp.chm::\".
    const std::wstring prefix = L"C:\\Product\\Help\\GeneralHelp.chm::\\";
    const std::vector<PathCase> cases = {
        {L"C:\\Product", L"Recovery_Scenario_Wizard_Welcome.htm", nullptr,
         prefix + L"MainUsersGuide.chm::\\Recovery_Scenario_Wizard_Welcome.htm",
         prefix + L"MainUsersGuide.chm::\\Recovery_Scenario_Wizard_Welcome.htm"},
        {L"C:\\Product", L"Topic.htm", L"Business.chm", prefix + L"Business.chm::\\Topic.htm",
         prefix + L"Business.chm::\\Topic.htm"},
        {L"C:\\Product", L"Topic.htm", L"", prefix + L"MainUsersGuide.chm::\\Topic.htm",
         prefix + L"MainUsersGuide.chm::\\Topic.htm"},
        // A topic that names its own file.
        {L"C:\\Product", L"Other.chm::\\Page.htm", nullptr, prefix + L"::\\Other.chm::\\Page.htm",
         prefix + L"MainUsersGuide.chm::\\Other.chm::\\Page.htm"},
        {L"", L"Topic.htm", nullptr, L"", L""},
        {nullptr, L"Topic.htm", nullptr, L"", L""},
    };
    // A null file and an empty file both fall back to MainUsersGuide.chm. A topic that already
    // names a .chm keeps the default file only in edition 8. An empty or null folder gives an
    // empty path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(Text(ComposeHelpPath(c.folder, c.topic, c.file)), edition::kIs8 ? c.expected8 : c.expected);
    }
}

TEST(HelpPath, ShowHelpTopicOpensThePathBelowTheInstallationFolder)
{
    // In the help viewer's place, so no help window opens.
    drv::HelpCapture help(&SetHelpLauncherForTesting);
#if MENDPANE_EDITION == 8
    // This edition's host keeps its help two folders above its executable.
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The file name is cut off first, then one folder more: "C:\A\B\host.exe" gives "C:\A\B" and
    // then "C:\A".
    std::wstring folder = exe;
    folder = folder.substr(0, folder.rfind(L'\\'));
    folder = folder.substr(0, folder.rfind(L'\\'));
#else
    StandinSession host;
    // Until the host tells its folder there is no help, and it is asked again next time.
    host.SetAnswer(L"HostApp.InstallationDir", NullVariant());
    // A null folder answer makes ShowHelpTopic return without reaching the launcher.
    ShowHelpTopic(nullptr, L"Topic.htm", nullptr);
    EXPECT_TRUE(help.Opened().empty());
    // GetInstallationDir reports false while the host has no folder, so the null answer is not
    // cached.
    CBstrString none;
    EXPECT_FALSE(GetInstallationDir(none));
    const std::wstring folder = L"C:\\Installed Product";
    host.SetAnswer(L"HostApp.InstallationDir", CComVariant(folder.c_str()));
#endif
    ShowHelpTopic(nullptr, L"Recovery_Scenario_Wizard_Welcome.htm", nullptr);
    const std::vector<drv::OpenedHelp> opened = help.Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path,
              folder + L"\\Help\\GeneralHelp.chm::\\MainUsersGuide.chm::\\Recovery_Scenario_Wizard_Welcome.htm");
    EXPECT_EQ(opened[0].owner, nullptr);
    EXPECT_EQ(opened[0].command, 0u) << "the topic is displayed";
    EXPECT_EQ(opened[0].data, 0u);
#if MENDPANE_EDITION != 8
    // Once known, the folder is kept for the process.
    host.SetAnswer(L"HostApp.InstallationDir", CComVariant(L"D:\\Elsewhere"));
    // The host now answers D:\Elsewhere, yet the folder read is still the first one.
    CBstrString kept;
    EXPECT_TRUE(GetInstallationDir(kept));
    EXPECT_EQ(Text(kept), folder);
#endif
}
