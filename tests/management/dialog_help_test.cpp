// Help of the scenario-management windows, as a tester reaches it: the Help button of the manager, of the
// add dialog, of the scenario properties sheet and of the Test Settings sheet on the Recovery tab, and F1
// (WM_HELP) on the manager and the add dialog. One table over the windows; each row says what each edition
// opens (the topic and the help file inside the merged help), or that it opens nothing.
#include <windows.h>

#include "dialog_support.h"

#include "TestSettingsSheet.h"
#include "support/HelpCapture.h"

namespace {

using namespace mgrtest;

enum class Surface { Manager, AddDialog, PropertiesSheet, RecoveryPage };
enum class Press { HelpButton, F1 };

const wchar_t kDefaultFile[] = L"MainUsersGuide.chm";
const wchar_t kManagerTopic[] = L"Und_Recovery_Scenario_Manager_Dialog_Box.htm";
const wchar_t kAddTopic[] = L"Und_Add_Recovery_Scenario_Dialog_Box.htm";
const wchar_t kPropertiesTopic[] = L"Und_Recovery_Scenario_Properties_Dialog_Box.htm";
const wchar_t kTabTopic[] = L"Test_Settings_-_Recovery_tab.htm";
const wchar_t kTemplateTopic[] = L"AA_Recovery.htm";

// What one edition opens: a topic in a help file, or nothing (null topic).
struct Opens {
    const wchar_t* topic;
    const wchar_t* file;
};
constexpr Opens kNothing{nullptr, nullptr};

struct HelpCase {
    const char* what;
    Surface surface;
    Press press;
    long hostMode;   // what the host answers for its mode
    long isTemplate; // what the host framework library answers for the current test
    Opens edition11, edition10, edition8;
};

const Opens& ForThisEdition(const HelpCase& c)
{
#if MENDPANE_EDITION == 11
    return c.edition11;
#elif MENDPANE_EDITION == 10
    return c.edition10;
#else
    return c.edition8;
#endif
}

const HelpCase kCases[] = {
    {"manager, Help button", Surface::Manager, Press::HelpButton, 0, 0,
     {kManagerTopic, kDefaultFile}, {kManagerTopic, kDefaultFile}, {kManagerTopic, kDefaultFile}},
    {"manager, F1", Surface::Manager, Press::F1, 0, 0, {kManagerTopic, kDefaultFile}, kNothing, kNothing},
    {"add dialog, Help button", Surface::AddDialog, Press::HelpButton, 0, 0,
     {kAddTopic, kDefaultFile}, {kAddTopic, kDefaultFile}, {kAddTopic, kDefaultFile}},
    {"add dialog, F1", Surface::AddDialog, Press::F1, 0, 0, {kAddTopic, kDefaultFile}, kNothing, kNothing},
    {"properties sheet, Help button", Surface::PropertiesSheet, Press::HelpButton, 0, 0,
     {kPropertiesTopic, kDefaultFile}, {kPropertiesTopic, kDefaultFile}, {kPropertiesTopic, kDefaultFile}},
    {"recovery tab, plain host", Surface::RecoveryPage, Press::HelpButton, 0, 0,
     {kTabTopic, kDefaultFile}, {kTabTopic, kDefaultFile}, {kTabTopic, kDefaultFile}},
    {"recovery tab, host mode 1", Surface::RecoveryPage, Press::HelpButton, 1, 0,
     {kTemplateTopic, L"VWB4ZBK.chm"}, {kTabTopic, L"VWB4ZBK.chm"}, {kTabTopic, L"Whats_New_8_2.chm"}},
    {"recovery tab, host mode 2", Surface::RecoveryPage, Press::HelpButton, 2, 0,
     {kTemplateTopic, L"VWB4ZBK.chm"}, {kTabTopic, kDefaultFile}, {kTabTopic, kDefaultFile}},
    {"recovery tab, template test", Surface::RecoveryPage, Press::HelpButton, 0, 1,
     {kTabTopic, kDefaultFile}, {kTemplateTopic, kDefaultFile}, {kTabTopic, kDefaultFile}},
    {"recovery tab, template test in host mode 1", Surface::RecoveryPage, Press::HelpButton, 1, 1,
     {kTemplateTopic, L"VWB4ZBK.chm"}, {kTemplateTopic, L"VWB4ZBK.chm"}, {kTabTopic, L"Whats_New_8_2.chm"}},
};

class HelpTopics : public ManagementTest {
protected:
    // Opens the window of the case, asks for help the way the case says, closes the window again.
    void AskForHelp(const HelpCase& c)
    {
        switch (c.surface) {
        case Surface::Manager: {
            CComPtr<IRecoveryDlg> manager = NewManager();
            ASSERT_TRUE(manager);
            EXPECT_EQ(S_OK, Run(manager, [&](drv::Ui& ui) {
                HWND d = WaitManager(ui);
                Ask(ui, d, IDC_MGR_HELP, c.press);
                ui.Click(d, IDC_MGR_CLOSE);
            }));
            break;
        }
        case Surface::AddDialog: {
            CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(S_FALSE, Run(dialog, [&](drv::Ui& ui) {
                HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
                Ask(ui, d, IDC_ADD_HELP, c.press);
                ui.Click(d, IDCANCEL);
            }));
            break;
        }
        case Surface::PropertiesSheet: {
            CComPtr<IScenarioProperties> viewer;
            ASSERT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties", nullptr, CLSCTX_INPROC_SERVER));
            CComQIPtr<IObjectRackClient> client(viewer.p);
            ASSERT_TRUE(client && client->SetRack(rack_) == S_OK);
            CComPtr<IRecoveryScenario> scenario = MakeScenario(kPopup, L"Closes the error.");
            ASSERT_TRUE(scenario);
            EXPECT_EQ(S_OK, drv::Drive([&] { return viewer->DoModal(scenario, CComBSTR(L"C:\\rec\\app.wkz"), CComBSTR(L"Error")); },
                                       [&](drv::Ui& ui) {
                                           HWND sheet = ui.WaitWindow(L"Recovery Scenario Properties");
                                           Ask(ui, sheet, IDHELP, c.press);
                                           ui.Click(sheet, IDCANCEL);
                                       }));
            break;
        }
        case Surface::RecoveryPage: {
            standin::TestSettingsSheet sheet(rack_);
            ASSERT_EQ(S_OK, sheet.AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"));
            EXPECT_EQ(IDCANCEL, drv::Drive([&] { return sheet.DoModal(); },
                                           [&](drv::Ui& ui) {
                                               HWND window = ui.WaitWindow(L"Test Settings");
                                               ui.WaitUntil([&] { return sheet.PageWindow(0) != nullptr; }, "the Recovery page");
                                               Ask(ui, window, IDHELP, c.press);
                                               ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                                           }));
            break;
        }
        }
    }

    // The Help button as a click, F1 as the help request the system sends the window for it.
    static void Ask(drv::Ui& ui, HWND window, int helpButton, Press press)
    {
        if (press == Press::HelpButton) {
            ui.Click(window, helpButton);
            return;
        }
        HELPINFO info{};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = ::GetDlgCtrlID(window);
        info.hItemHandle = window;
        ::GetCursorPos(&info.MousePos);
        ui.Send(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        ui.Settle();
    }
};

TEST_F(HelpTopics, EachWindowOpensItsTopicInEachEdition)
{
    for (const HelpCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Answer(L"Host.Mode", CComVariant(c.hostMode));
        Answer(L"CurrentTest.IsTemplate", CComVariant(c.isTemplate));
        drv::HelpCapture help;
        AskForHelp(c);
        const std::vector<drv::OpenedHelp> opened = help.Opened();
        const Opens& expected = ForThisEdition(c);
        if (!expected.topic) {
            EXPECT_EQ(0u, opened.size()) << "no help opens";
            continue;
        }
        ASSERT_EQ(1u, opened.size()) << "help opens once";
        EXPECT_EQ(expected.topic, opened[0].topic) << Narrow(opened[0].path);
        EXPECT_EQ(expected.file, opened[0].helpFile) << Narrow(opened[0].path);
        // Below the host's installation folder.
        EXPECT_NE(std::wstring::npos, opened[0].path.find(L"\\Help\\GeneralHelp.chm::\\")) << Narrow(opened[0].path);
    }
}

} // namespace
