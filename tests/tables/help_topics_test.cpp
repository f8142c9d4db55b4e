// The help topic every page and dialog opens with its Help button, in this edition: each wizard page (whose
// title is also bold), each page of the properties viewer, and the Edit Properties dialog, which offers
// none. The wizard and the viewer run as this exe's classes so that the help they open is caught.
#include "tables_support.h"

#include <map>

#include "management/ScenarioPropertiesPS.h"
#include "shared/Help.h"
#include "shared/PropertyGrid.h"
#include "ui/Wnd.h"
#include "wizard/AddPropertiesDlg.h"

#include "support/HelpCapture.h"

namespace {

using namespace tables;
using flowtest::WaitSheet;
using ostest::NextPage;

class HelpTopics : public TablesTest {};

// Gets the title control's font through WM_GETFONT. If the control is missing, GetDlgItem returns
// null, the send returns 0, and the title counts as not bold, as it does when the control reports
// no font. The check passes only if GetObjectW fills the whole LOGFONTW and the weight is exactly
// FW_BOLD, so a weight of 600 fails.
bool TitleIsBold(HWND page)
{
    auto font = reinterpret_cast<HFONT>(::SendMessageW(::GetDlgItem(page, IDC_WIZ_TITLE), WM_GETFONT, 0, 0));
    LOGFONTW title{};
    return font && ::GetObjectW(font, sizeof(title), &title) == sizeof(title) && title.lfWeight == FW_BOLD;
}

// The path of each help the viewer was asked for, anything but showing the topic written after it.
std::vector<std::wstring> Lines(const std::vector<drv::OpenedHelp>& opened)
{
    std::vector<std::wstring> lines;
    for (const drv::OpenedHelp& help : opened) {
        std::wstring line = help.path;
        // Any nonzero command or data is appended, so a path becomes, for example, "…\guide
        // <command 2>". That path no longer ends with the topic, and the suffix check at the end
        // rejects it.
        if (help.command != 0 || help.data != 0) line += L" <command " + std::to_wstring(help.command) + L">";
        lines.push_back(line);
    }
    return lines;
}

// Returns the page handle taken from the wait. The trigger and operation loops reassign their
// handle from this result before clicking the next radio button.
HWND BackTo(drv::Ui& ui, HWND sheet, int expected)
{
    ui.PressWizardButton(sheet, ID_WIZBACK);
    return ui.WaitPage(sheet, expected);
}

} // namespace

TEST_F(HelpTopics, EveryPageAndDialogOpensItsOwnTopic)
{
    enum class Where { kWizard, kViewer, kDialog };
    struct Topic {
        Where where;
        int id;
        const wchar_t* topic; // null: no help at all
    };
    // The same in every edition, each a topic of the main user's guide.
    const Topic kTopics[] = {
        {Where::kWizard, IDD_WIZ_WELCOME, L"Recovery_Scenario_Wizard_Welcome.htm"},
        {Where::kWizard, IDD_WIZ_SELECT_TRIGGER, L"Recovery_Scenario_Wizard_Select_Trigger.htm"},
        {Where::kWizard, IDD_WIZ_POPUP, L"Recovery_Scenario_Wizard_Popup.htm"},
        {Where::kWizard, IDD_WIZ_SELECT_OBJECT, L"Recovery_Scenario_Wizard_Object_State.htm"},
        {Where::kWizard, IDD_WIZ_OBJECT_PROPS, L"Recovery_Scenario_Wizard_Properties_Values.htm"},
        {Where::kWizard, IDD_WIZ_ERROR, L"Recovery_Scenario_Wizard_Test_Run.htm"},
        {Where::kWizard, IDD_WIZ_CRASH, L"Recovery_Scenario_Wizard_Application_Crash.htm"},
        {Where::kWizard, IDD_WIZ_OPERATION_LIST, L"Recovery_Scenario_Wizard_Recovery_Ops.htm"},
        {Where::kWizard, IDD_WIZ_SELECT_OPERATION, L"Recovery_Scenario_Wizard_Recovery_Op.htm"},
        {Where::kWizard, IDD_WIZ_OPERATION_CLICK, L"Recovery_Scenario_Wizard_Click_Button.htm"},
        {Where::kWizard, IDD_WIZ_OPERATION_FUNC, L"Recovery_Scenario_Wizard_Function.htm"},
        {Where::kWizard, IDD_WIZ_PROCESS_CTRL, L"Recovery_Scenario_Wizard_Close_Processes.htm"},
        {Where::kWizard, IDD_WIZ_TEST_FLOW, L"Recovery_Scenario_Wizard_Post_Recovery.htm"},
        {Where::kWizard, IDD_WIZ_DESCRIPTION, L"Recovery_Scenario_Wizard_Name_Description.htm"},
        {Where::kWizard, IDD_WIZ_SUMMARY, L"Recovery_Scenario_Wizard_Finish.htm"},
        {Where::kViewer, IDD_PROP_GENERAL, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_POPUP, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_ERROR, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_CRASH, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_OBJECT_STATE, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_ACTIONS, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kViewer, IDD_PROP_POST_RECOVERY, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm"},
        {Where::kDialog, IDD_WIZ_EDIT_PROPERTIES, nullptr},
    };

    MakeApplication();
    ASSERT_NO_FATAL_FAILURE(PickButton(3, 4));
    // Every help the product opens from here on is caught. Each Take hands over the helps caught
    // so far, and collect pairs them by position with pressed, so the two must stay in step.
    drv::HelpCapture capture(&SetHelpLauncherForTesting);
    // Keyed by dialog id. A page pressed more than once gathers one path per press, and each of
    // them is checked. For example, IDD_PROP_GENERAL gets four paths, one for each viewed
    // scenario.
    std::map<int, std::vector<std::wstring>> opened;
    std::vector<int> pressed; // the page or dialog of each press, in order (the script's thread)
    // A failed ASSERT here returns only from the lambda. That batch is then left unrecorded and
    // pressed keeps its ids.
    auto collect = [&](const char* where) {
        std::vector<std::wstring> paths = Lines(capture.Take());
        ASSERT_EQ(pressed.size(), paths.size()) << where << ": one topic opened per press";
        for (size_t i = 0; i < paths.size(); ++i) opened[pressed[i]].push_back(paths[i]);
        pressed.clear();
    };

    // The wizard: every page on one road of a new scenario, trying each trigger and operation page on the way.
    std::vector<int> notBold;
    // The wizard runs as this exe's own class, so the helps it opens reach the capture. The second
    // callable leaves the sheet untouched.
    HRESULT hr = RunLocal(
        [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            // Records the page id before pressing Help, so pressed holds the ids in the same order
            // as the helps that open.
            auto help = [&](HWND page) {
                const int id = drv::Ui::DialogId(page);
                if (!TitleIsBold(page)) notBold.push_back(id);
                pressed.push_back(id);
                ui.PressWizardButton(sheet, IDHELP);
            };
            help(ui.WaitPage(sheet, IDD_WIZ_WELCOME));
            HWND choice = NextPage(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
            help(choice);
            struct Trigger {
                int radio;
                int page;
            };
            // Each trigger page is reached by choosing its radio button and going Back. Going Back
            // yields a new trigger-choice handle for the next click.
            for (Trigger t : {Trigger{IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP}, Trigger{IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR},
                              Trigger{IDC_WIZ_TRIGGER_CRASH, IDD_WIZ_CRASH}}) {
                ui.Click(choice, t.radio);
                help(NextPage(ui, sheet, t.page));
                choice = BackTo(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
            }
            ui.Click(choice, IDC_WIZ_TRIGGER_OBJECT);
            HWND objectPage = NextPage(ui, sheet, IDD_WIZ_SELECT_OBJECT);
            help(objectPage);
            ui.Click(objectPage, IDC_WIZ_POINTING_HAND);
            help(NextPage(ui, sheet, IDD_WIZ_OBJECT_PROPS));
            // The operation list's Help is pressed here, while the list is still empty. Later
            // visits to this page press nothing.
            help(NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST));
            HWND operation = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
            help(operation);
            struct Operation {
                int radio;
                int page;
            };
            for (Operation o : {Operation{IDC_WIZ_OPERATION_KEYBOARD_MOUSE, IDD_WIZ_OPERATION_CLICK},
                                Operation{IDC_WIZ_OPERATION_CLOSE_PROCESS, IDD_WIZ_PROCESS_CTRL},
                                Operation{IDC_WIZ_OPERATION_FUNCTION_CALL, IDD_WIZ_OPERATION_FUNC}}) {
                ui.Click(operation, o.radio);
                help(NextPage(ui, sheet, o.page));
                operation = BackTo(ui, sheet, IDD_WIZ_SELECT_OPERATION);
            }
            ui.Click(operation, IDC_WIZ_OPERATION_RESTART);
            HWND list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
            // Clears the check box only when it is checked. Then Next leads to the post-recovery
            // page, not back to the operation choice.
            if (ui.Checked(list, IDC_WIZ_ADD_ANOTHER)) ui.Click(list, IDC_WIZ_ADD_ANOTHER);
            help(NextPage(ui, sheet, IDD_WIZ_TEST_FLOW));
            HWND name = NextPage(ui, sheet, IDD_WIZ_DESCRIPTION);
            help(name);
            // A name is typed before Next, which is expected to lead to the summary page.
            ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Lost login");
            help(NextPage(ui, sheet, IDD_WIZ_SUMMARY));
            // Cancelling instead of pressing Finish is why the result checked below is S_FALSE
            // rather than S_OK.
            ui.PressWizardButton(sheet, IDCANCEL);
        },
        [](WizardPS&) {});
    EXPECT_EQ(S_FALSE, hr);
    collect("wizard");
    // The ternary keeps front() off an empty vector. An empty vector is what a passing run leaves.
    EXPECT_TRUE(notBold.empty()) << "a page without its bold title: " << (notBold.empty() ? 0 : notBold.front());

    // The viewer: every page of a scenario of each trigger kind.
    CComPtr<IRecoveryTrigger> triggers[] = {NewObjectStateTrigger(button_), NewPopupTrigger(L"Error", 0, L"Failed", 0),
                                            NewErrorTrigger(static_cast<HRESULT>(0x80040208)), NewCrashTrigger(L"app.exe")};
    // One scenario per trigger kind, each with its own set of viewer pages. collect runs after
    // each viewer, so every batch is paired separately.
    for (IRecoveryTrigger* trigger : triggers) {
        EXPECT_EQ(S_OK, ShowViewer(ScenarioOf(trigger), [&](drv::Ui& ui, HWND sheet) {
            std::vector<int> ids = ViewerPageIds(ui, sheet);
            for (size_t i = 0; i < ids.size(); ++i) {
                // Selects each page by its position in the sheet, then records its id before the
                // Help click.
                ShowViewerPage(ui, sheet, static_cast<int>(i), ids[i]);
                pressed.push_back(ids[i]);
                ui.Click(sheet, IDHELP);
            }
        }));
        collect("viewer");
    }

    // The Edit Properties dialog has no Help button; neither the help command nor F1's request opens a topic.
    CComQIPtr<ITestObject> object(button_.p);
    CPellSafeArray table;
    // AddPropertiesDlg is built from the description table read from the button, so the test stops
    // if the button has no ITestObject or the table cannot be read.
    ASSERT_TRUE(object && proptable::ReadDescription(object, table));
    // Starts as true, so if the dialog never shows, the EXPECT_FALSE below fails.
    bool helpButton = true;
    {
        CComQIPtr<IDispatch> dispatch(button_.p);
        AddPropertiesDlg dialog(table.m_psa, dispatch, rack_, nullptr);
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND window = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
                       helpButton = ::GetDlgItem(window, IDHELP) != nullptr;
                       // Sends the help command directly, since the dialog offers no Help button
                       // to press.
                       ui.Send(window, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
                       HELPINFO info{};
                       info.cbSize = sizeof(info);
                       info.iContextType = HELPINFO_WINDOW;
                       info.hItemHandle = window;
                       // Sends F1's request the way Windows does, with a HELPINFO for the dialog
                       // window itself.
                       ui.Send(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                       ui.Click(window, IDCANCEL);
                   });
    }
    EXPECT_FALSE(helpButton);
    // Assigns rather than collects, because no press was recorded. Any help caught here lands
    // under the dialog's id and fails the empty check below.
    opened[IDD_WIZ_EDIT_PROPERTIES] = Lines(capture.Take());

    for (const Topic& t : kTopics) {
        SCOPED_TRACE(testing::Message() << "dialog " << t.id);
        const std::vector<std::wstring>& paths = opened[t.id];
        if (!t.topic) {
            EXPECT_TRUE(paths.empty()) << drv::Narrow(paths.empty() ? L"" : paths.front());
            continue;
        }
        // Fatal for the whole test, so later entries go unchecked once one page was never reached.
        ASSERT_FALSE(paths.empty()) << "never reached";
        // Each path must end with the topic's main-guide ending and be strictly longer than it, so
        // a bare ending with no directory in front fails.
        const std::wstring ending = MainGuideEnding(t.topic);
        for (const std::wstring& path : paths)
            EXPECT_TRUE(path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
                << drv::Narrow(path);
    }
}
