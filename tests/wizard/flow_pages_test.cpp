// The wizard's road as a tester walks it, through COM against the stand-ins: the wizard buttons on the
// first, middle and last pages, the trigger choice and where it leads, the pop-up and test run error pages,
// and a whole error-trigger scenario that ends with the Windows restart.
#include "flow_support.h"

#include <algorithm>

#include "ui/Wnd.h"

namespace {

using namespace flowtest;

// Groups the page tests. Everything they use comes from WizardTest.
class WizardPagesTest : public WizardTest {};

// Clicks only when the state differs, so the box ends up in the wanted state whatever state it
// started in. A plain Click would toggle it.
void SetChecked(drv::Ui& ui, HWND page, int id, bool checked)
{
    if (ui.Checked(page, id) != checked) ui.Click(page, id);
}

// The trigger choice leads to the pop-up page and to the error page, and Back returns to the
// choice each time. The walk then goes back to the welcome page and cancels.
TEST_F(WizardPagesTest, TriggerChoiceLeadsToEachBuiltTriggerPageAndBack)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND choice = ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
        // A new scenario starts from a pop-up window.
        ui.Expect(ui.Checked(choice, IDC_WIZ_TRIGGER_POPUP), "pop-up window chosen for a new scenario");
        Buttons b = ReadButtons(ui, sheet);
        // On middle pages Finish is shown too, but stays disabled.
        ui.Expect(b.back && b.next && b.finishVisible && !b.finish, "a complete middle page offers Back and Next");

        struct Road {
            int radio;
            int page;
        };
        // Each road clicks its radio, goes forward, checks the page and comes back. So the choice
        // page must still work after a return from the previous road.
        for (Road road : {Road{IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP}, Road{IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR}}) {
            ui.Click(choice, road.radio);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.WaitPage(sheet, road.page);
            ui.PressWizardButton(sheet, ID_WIZBACK);
            ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
        }
        ui.PressWizardButton(sheet, ID_WIZBACK);
        ui.WaitPage(sheet, IDD_WIZ_WELCOME);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

// In an edit, the radio that matches the scenario's trigger is the only one of the four that is
// checked.
TEST_F(WizardPagesTest, EditShowsTheTriggerTypeOfTheScenario)
{
    struct Case {
        const char* what;
        CComPtr<IRecoveryTrigger> trigger;
        int radio;
    };
    const Case cases[] = {
        {"pop-up window", NewPopupTrigger(L"Error", 0, nullptr, 0), IDC_WIZ_TRIGGER_POPUP},
        {"test run error", NewErrorTrigger(0), IDC_WIZ_TRIGGER_ERROR},
        {"application crash", NewCrashTrigger(L"app.exe"), IDC_WIZ_TRIGGER_CRASH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        // The pointer NewScenario returns is released at the end of this statement. After that,
        // only the wizard's own reference keeps the scenario alive for the run.
        ASSERT_EQ(S_OK, wizard->put_Scenario(NewScenario(c.trigger, {}, 2, L"d")));
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            HWND choice = ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
            // The object radio is included though no case selects it, so it is checked to be off
            // in every case.
            for (int radio : {IDC_WIZ_TRIGGER_POPUP, IDC_WIZ_TRIGGER_OBJECT, IDC_WIZ_TRIGGER_ERROR, IDC_WIZ_TRIGGER_CRASH})
                ui.Expect(ui.Checked(choice, radio) == (radio == c.radio), "radio " + std::to_string(radio));
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
    }
}

TEST_F(WizardPagesTest, NewPopupPageStartsFromAnEmptyTitle)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TITLE_CHECK), "window title condition on");
        ui.Expect(!ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK), "window text condition off");
        ui.ExpectEq(PopupValueText(ui, page, PopupValue::kTitle), L"", "title");
        ui.Expect(PopupValueEnabled(ui, page, PopupValue::kTitle), "title value can be typed");
        ui.Expect(!PopupValueEnabled(ui, page, PopupValue::kText), "text value disabled");
        ui.Expect(!ui.Enabled(page, IDC_WIZ_POPUP_TEXT_REGEX), "text's regular-expression box disabled");
        Buttons b = ReadButtons(ui, sheet);
        // An empty title with its condition on leaves the page incomplete: only Back is enabled.
        ui.Expect(b.back && !b.next && b.finishVisible && !b.finish, "an incomplete middle page offers only Back");

        // Typing a title alone is enough to complete the page.
        TypePopupValue(ui, page, PopupValue::kTitle, L"Login failed");
        b = ReadButtons(ui, sheet);
        ui.Expect(b.back && b.next && !b.finish, "a title makes the page complete");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

// Next is enabled only when at least one condition is on and every condition that is on has a
// non-empty value.
TEST_F(WizardPagesTest, PopupPageIsCompleteWhenEveryConditionOnHasAText)
{
    struct Case {
        bool titleOn;
        const wchar_t* title;
        bool textOn;
        const wchar_t* text;
        bool complete;
    };
    // For example, {true, L"Login", true, L"", false} has the text condition on but empty, so the
    // page is incomplete despite the title. {false, L"Login", false, L"Failed", false} has no
    // condition on at all.
    const Case cases[] = {
        {true, L"", false, L"", false},         {true, L"Login", false, L"", true},
        {false, L"Login", false, L"", false},   {true, L"Login", true, L"", false},
        {true, L"", true, L"Failed", false},    {false, L"", true, L"Failed", true},
        {true, L"Login", true, L"Failed", true}, {false, L"Login", false, L"Failed", false},
    };
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        for (const Case& c : cases) {
            // Both values can be typed only while their condition is on.
            SetChecked(ui, page, IDC_WIZ_POPUP_TITLE_CHECK, true);
            SetChecked(ui, page, IDC_WIZ_POPUP_TEXT_CHECK, true);
            // Values are typed while both boxes are enabled, and the conditions are set
            // afterwards. An off condition therefore keeps its text, and stored text alone must
            // not complete the page.
            TypePopupValue(ui, page, PopupValue::kTitle, c.title);
            TypePopupValue(ui, page, PopupValue::kText, c.text);
            SetChecked(ui, page, IDC_WIZ_POPUP_TITLE_CHECK, c.titleOn);
            SetChecked(ui, page, IDC_WIZ_POPUP_TEXT_CHECK, c.textOn);
            ui.Expect(PopupValueEnabled(ui, page, PopupValue::kTitle) == c.titleOn, "title value follows its condition");
            ui.Expect(PopupValueEnabled(ui, page, PopupValue::kText) == c.textOn, "text value follows its condition");
            ui.Expect(ReadButtons(ui, sheet).next == c.complete,
                      std::string("Next ") + (c.complete ? "enabled" : "disabled") + " for title " +
                          (c.titleOn ? "on \"" : "off \"") + Narrow(c.title) + "\", text " + (c.textOn ? "on \"" : "off \"") +
                          Narrow(c.text) + "\"");
        }
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

TEST_F(WizardPagesTest, ErrorPageListsTheErrorsSortedAndDescribesTheChoice)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR);
        // -1 is the combo box's value for no selection.
        ui.ExpectEq(ui.ComboSelection(page, IDC_WIZ_ERROR_LIST), -1, "nothing chosen");
        ui.ExpectEq(ui.Text(page, IDC_WIZ_ERROR_DESCRIPTION), L"", "no description yet");
        ui.Expect(!ReadButtons(ui, sheet).next, "Next waits for a choice");

        std::vector<std::wstring> items = ui.ComboItems(page, IDC_WIZ_ERROR_LIST);
        ui.ExpectEq(static_cast<long long>(items.size()), 7, "entries");
        // Leaves the lambda early so front() is never called on an empty list. The wrong count has
        // already been recorded.
        if (items.empty()) return;
        ui.ExpectEq(items.front(), L"Any error", "first entry");
        // Order is checked with the same case-insensitive comparison, lstrcmpiW, for each
        // neighbouring pair.
        ui.Expect(std::is_sorted(items.begin(), items.end(),
                                 [](const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) < 0; }),
                  "entries in alphabetical order");

        ui.SelectCombo(page, IDC_WIZ_ERROR_LIST, std::wstring(L"Object not found"));
        ui.ExpectEq(ui.Text(page, IDC_WIZ_ERROR_DESCRIPTION),
                    L"No object within the specified parent object matches the test object description for the object.",
                    "description of the chosen error");
        ui.Expect(ReadButtons(ui, sheet).next, "a chosen error completes the page");
        ui.SelectCombo(page, IDC_WIZ_ERROR_LIST, std::wstring(L"Any error"));
        // rfind with position 0 returning 0 is a starts-with test on the description.
        ui.Expect(ui.Text(page, IDC_WIZ_ERROR_DESCRIPTION).rfind(L"Any error code that is returned by a", 0) == 0,
                  "description of any error");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

// The stored code is found by item data, wherever it sorts. A code the list does not carry selects
// nothing and leaves Next disabled.
TEST_F(WizardPagesTest, ErrorPageOfAnEditSelectsTheStoredCodeWhereverItSorts)
{
    struct Case {
        HRESULT code;
        bool known;
    };
    for (Case c : {Case{static_cast<HRESULT>(0x80040209), true}, Case{0, true}, Case{static_cast<HRESULT>(0x80040201), false}}) {
        // The trace shows the code as an unsigned decimal number.
        SCOPED_TRACE(std::to_string(static_cast<unsigned long>(c.code)));
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        ASSERT_EQ(S_OK, wizard->put_Scenario(NewScenario(NewErrorTrigger(c.code), {}, 2, L"d")));
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            HWND page = ui.WaitPage(sheet, IDD_WIZ_ERROR);
            int selected = ui.ComboSelection(page, IDC_WIZ_ERROR_LIST);
            if (c.known) {
                ui.Expect(selected >= 0, "the stored error is chosen");
                if (selected >= 0)
                    ui.ExpectEq(static_cast<long long>(static_cast<ULONG>(
                                    ui.Send(ui.Item(page, IDC_WIZ_ERROR_LIST), CB_GETITEMDATA, static_cast<WPARAM>(selected)))),
                                static_cast<long long>(static_cast<ULONG>(c.code)), "code of the chosen entry");
                ui.Expect(!ui.Text(page, IDC_WIZ_ERROR_DESCRIPTION).empty(), "its description shown");
            } else {
                ui.ExpectEq(selected, -1, "a code the list does not carry chooses nothing");
            }
            ui.Expect(ReadButtons(ui, sheet).next == c.known, "Next only with a chosen error");
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
    }
}

// Welcome to Finish with a test run error and the Windows restart as the only operation.
TEST_F(WizardPagesTest, ErrorTriggerWithTheWindowsRestartToFinish)
{
    // Pairs each option radio with the post-recovery option the finished scenario must report: 7
    // for the restart radio, 8 for the stop radio.
    struct Case {
        int optionRadio;
        long option;
    };
    for (Case c : {Case{IDC_WIZ_OPTION_RESTART_RUN, 7}, Case{IDC_WIZ_OPTION_STOP_RUN, 8}}) {
        SCOPED_TRACE(c.option);
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            // Drives the sheet from the welcome page to the last page with the given option radio,
            // name and description.
            WalkErrorRoadWithTheRestart(ui, sheet, c.optionRadio, L"Lost object", L"Restarts the machine");
            Buttons b = ReadButtons(ui, sheet);
            ui.Expect(b.back && !b.next && b.finish, "the last page offers Back and Finish");
            ui.PressWizardButton(sheet, ID_WIZFINISH);
        });
        // ASSERT so that the scenario checks below run only after a successful Finish.
        ASSERT_EQ(S_OK, hr);

        CComPtr<IRecoveryScenario> scenario = HeldScenario(wizard);
        ASSERT_TRUE(scenario);
        CComPtr<IUnknown> trigger = TriggerOf(scenario);
        EXPECT_EQ(2, TriggerType(trigger));
        // ErrorCodeOf reads back the code the walk left in the error trigger.
        EXPECT_EQ(static_cast<HRESULT>(0x80040202), ErrorCodeOf(trigger));
        long option = 0;
        ASSERT_EQ(S_OK, scenario->get_PostRecoveryOption(&option));
        EXPECT_EQ(c.option, option);
        SAFEARRAY* operations = nullptr;
        ASSERT_EQ(S_OK, scenario->get_Operations(&operations));
        LONG upper = -1;
        // With no operations the vector's upper bound is -1. If no array was returned, upper also
        // stays at its preset -1.
        if (operations) ::SafeArrayGetUBound(operations, 1, &upper);
        EXPECT_EQ(-1, upper) << "the restart is no operation object";
        // The caller owns the returned SAFEARRAY and must destroy it.
        if (operations) ::SafeArrayDestroy(operations);
        CComBSTR description;
        ASSERT_EQ(S_OK, scenario->get_Description(&description));
        // The description typed during the walk is stored in the scenario, while the name is read
        // back from the wizard.
        EXPECT_TRUE(description == L"Restarts the machine");
        CComBSTR name;
        ASSERT_EQ(S_OK, wizard->get_ScenarioName(&name));
        EXPECT_TRUE(name == L"Lost object");
    }
}

} // namespace
