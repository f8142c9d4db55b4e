// What the trigger pages build: the pop-up trigger's title and text with their regular-expression flags and
// LF line breaks, the error trigger's code, and the pre-fill of an edit that leads back to the same values.
// The wizard class of this exe runs the real sheet, and the test reads the trigger the sheet holds once it
// closed.
#include "flow_support.h"

#include "ui/Wnd.h"
#include "wizard/SelectPopupPP.h"
#include "wizard/WizardPS.h"

namespace {

using namespace flowtest;

// Adds nothing to WizardTest, so each case here gets the library module and the host objects that
// WizardTest's SetUp creates and TearDown puts back.
class TriggerPageTest : public WizardTest {};

// Clicks only when the state differs, because a click toggles the box. Clicking every time would
// flip a box that is already right. This is why a case can turn a condition on first and then set
// it to its wanted state.
void SetChecked(drv::Ui& ui, HWND page, int id, bool checked)
{
    if (ui.Checked(page, id) != checked) ui.Click(page, id);
}

// ToTriggerText turns the page's CR LF breaks into the trigger's LF, and ToDialogText does the
// reverse. Each case is checked in both directions, so the pair must round-trip every break, empty
// lines and a trailing break included: "a\r\n\r\nb\r\n" becomes "a\n\nb\n" and back.
TEST(PopupLineBreaks, TriggerKeepsLfAndThePageShowsCrLf)
{
    struct Case {
        const wchar_t* dialog;
        const wchar_t* trigger;
    };
    const Case cases[] = {
        {L"", L""},
        {L"one line", L"one line"},
        {L"Line one\r\nLine two", L"Line one\nLine two"},
        {L"a\r\n\r\nb\r\n", L"a\n\nb\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.trigger, SelectPopupPP::ToTriggerText(c.dialog).str()) << Narrow(c.dialog);
        EXPECT_EQ(c.dialog, SelectPopupPP::ToDialogText(c.trigger).str()) << Narrow(c.trigger);
    }
    // A window's own text may already carry CR LF: its breaks are not doubled.
    EXPECT_EQ(L"Line one\r\nLine two\r\nLast", SelectPopupPP::ToDialogText(L"Line one\r\nLine two\nLast").str());
    // A lone LF at the very start still gets its CR, so the conversion does not need any text
    // before a break.
    EXPECT_EQ(L"\r\nx", SelectPopupPP::ToDialogText(L"\nx").str());
}

// On the pop-up page, an off condition must add an empty value and flag 0 to the trigger. A
// regular-expression flag that is on must store 1.
TEST_F(TriggerPageTest, PopupNextBuildsTheTriggerFromTheConditionsOn)
{
    struct Case {
        const char* what;
        bool titleOn;
        const wchar_t* title;
        bool titleRegex;
        bool textOn;
        const wchar_t* typedText; // "\r" is the Return key
        bool textRegex;
        PopupValues expected;
    };
    // The second case types Return between the lines. The control then holds CR LF, and the
    // trigger must store a single LF.
    const Case cases[] = {
        {"title only, as a regular expression", true, L"Login fail.*", true, false, L"", false, {L"Login fail.*", 1, L"", 0}},
        {"text only, two lines", false, L"", false, true, L"Line one\rLine two", false, {L"", 0, L"Line one\nLine two", 0}},
        {"both, text as a regular expression", true, L"Login failed", false, true, L"Wrong password.*", true,
         {L"Login failed", 0, L"Wrong password.*", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IUnknown> built;
        // RunLocal runs the real sheet of this exe. The inspector runs after the sheet closed and
        // copies m_trigger, which is the trigger that Next built on the pop-up page.
        HRESULT hr = RunLocal(
            [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
                SetChecked(ui, page, IDC_WIZ_POPUP_TITLE_CHECK, true);
                SetChecked(ui, page, IDC_WIZ_POPUP_TEXT_CHECK, true);
                // Both values are typed while both conditions are on, because an off condition may
                // disable its value window.
                TypePopupValue(ui, page, PopupValue::kTitle, c.title);
                TypePopupValue(ui, page, PopupValue::kText, c.typedText);
                SetChecked(ui, page, IDC_WIZ_POPUP_TITLE_REGEX, c.titleRegex);
                SetChecked(ui, page, IDC_WIZ_POPUP_TEXT_REGEX, c.textRegex);
                // Only edition 11 shows an editor with a pattern mode. The regular-expression box
                // must switch that mode, so the mode is read right after the flags are set.
                if (edition::kIs11) {
                    ui.Expect(EditorInPatternMode(ui, page, PopupValue::kTitle) == c.titleRegex, "title editor's mode");
                    ui.Expect(EditorInPatternMode(ui, page, PopupValue::kText) == c.textRegex, "text editor's mode");
                }
                // The conditions get the case's state only now, after the values and flags were
                // entered. What the trigger holds then depends only on which conditions stay on.
                SetChecked(ui, page, IDC_WIZ_POPUP_TITLE_CHECK, c.titleOn);
                SetChecked(ui, page, IDC_WIZ_POPUP_TEXT_CHECK, c.textOn);
                // Next builds the trigger, and reaching the operation list shows that the page
                // accepted it. Cancel then ends the run, which RunLocal reports as S_FALSE.
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
                ui.PressWizardButton(sheet, IDCANCEL);
            },
            [&](WizardPS& sheet) { built = sheet.m_trigger; });
        EXPECT_EQ(S_FALSE, hr);
        ASSERT_TRUE(built);
        // The trigger built from the pop-up page reports type 1.
        EXPECT_EQ(1, TriggerType(built));
        PopupValues values;
        ASSERT_TRUE(ReadPopup(built, values));
        EXPECT_EQ(c.expected.title, values.title);
        EXPECT_EQ(c.expected.titleRegex, values.titleRegex);
        EXPECT_EQ(c.expected.text, values.text);
        EXPECT_EQ(c.expected.textRegex, values.textRegex);
    }
}

// An edit pre-fills the pop-up page from the stored trigger, and Next must rebuild the same
// values. The flags are compared as zero or nonzero on the page, but exactly against the stored
// numbers in the rebuilt trigger.
TEST_F(TriggerPageTest, EditShowsThePopupTriggerAndLeadsBackToTheSameValues)
{
    struct Case {
        const char* what;
        PopupValues stored; // an empty text stands for a condition that is off
    };
    const Case cases[] = {
        {"title only", {L"Login failed", 1, L"", 0}},
        {"text only", {L"", 0, L"Line one\nLine two", 1}},
        {"both", {L"Error", 0, L"Disk full", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PopupValues& s = c.stored;
        // An empty value is passed as null, so the stored trigger has no such condition. The page
        // must show that condition with its box unchecked.
        CComPtr<IRecoveryTrigger> stored = NewPopupTrigger(s.title.empty() ? nullptr : s.title.c_str(), s.titleRegex,
                                                          s.text.empty() ? nullptr : s.text.c_str(), s.textRegex);
        // The scenario has no operations, because only its trigger matters here. Passing it to
        // RunLocal with a name opens the wizard as an edit of that scenario.
        CComPtr<IRecoveryScenario> scenario = NewScenario(stored, {}, 2, L"d");
        CComPtr<IUnknown> built;
        HRESULT hr = RunLocal(
            [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                // No trigger radio is clicked. The edit already selects the stored trigger's kind,
                // so Next alone must lead on to the pop-up page.
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                HWND page = ui.WaitPage(sheet, IDD_WIZ_POPUP);
                bool titleOn = !s.title.empty(), textOn = !s.text.empty();
                ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TITLE_CHECK) == titleOn, "title condition");
                ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK) == textOn, "text condition");
                if (titleOn) {
                    ui.ExpectEq(PopupValueText(ui, page, PopupValue::kTitle), s.title, "title shown");
                    ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TITLE_REGEX) == (s.titleRegex != 0), "title's regular expression");
                }
                if (textOn) {
                    // The stored text is compared through ToDialogText, so an LF in the stored
                    // text must show as CR LF in the control.
                    ui.ExpectEq(PopupValueText(ui, page, PopupValue::kText), SelectPopupPP::ToDialogText(s.text.c_str()).str(),
                                "text shown with CR LF");
                    ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TEXT_REGEX) == (s.textRegex != 0), "text's regular expression");
                }
                // The title value only has to be enabled when its condition is on. The text
                // value's enabled state must equal its condition both ways, so an off text
                // condition disables its value.
                if (titleOn) ui.Expect(PopupValueEnabled(ui, page, PopupValue::kTitle), "title value can be changed");
                ui.Expect(PopupValueEnabled(ui, page, PopupValue::kText) == textOn, "text value follows its condition");
                // Next must be enabled before any typing, because the pre-filled values alone must
                // complete the page.
                ui.Expect(ReadButtons(ui, sheet).next, "the stored trigger completes the page");
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
                ui.PressWizardButton(sheet, IDCANCEL);
            },
            [&](WizardPS& sheet) { built = sheet.m_trigger; }, scenario, L"Edited");
        EXPECT_EQ(S_FALSE, hr);
        ASSERT_TRUE(built);
        // Next always builds a new trigger; the edited scenario keeps its own.
        EXPECT_FALSE(stored.IsEqualObject(built));
        PopupValues values;
        ASSERT_TRUE(ReadPopup(built, values));
        // Equality with the stored values shows that the pre-fill and the build undo each other,
        // LF breaks included.
        EXPECT_EQ(s.title, values.title);
        EXPECT_EQ(s.titleRegex, values.titleRegex);
        EXPECT_EQ(s.text, values.text);
        EXPECT_EQ(s.textRegex, values.textRegex);
    }
}

// Each combo entry must store its own code. "Any error" stores 0, and "Object not found" stores
// the code that the case gives with it.
TEST_F(TriggerPageTest, ErrorNextBuildsTheTriggerOfTheChosenCode)
{
    struct Case {
        const wchar_t* entry;
        HRESULT code;
    };
    for (Case c : {Case{L"Any error", 0}, Case{L"Object not found", static_cast<HRESULT>(0x80040202)}}) {
        SCOPED_TRACE(Narrow(c.entry));
        CComPtr<IUnknown> built;
        HRESULT hr = RunLocal(
            [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR);
                ui.SelectCombo(page, IDC_WIZ_ERROR_LIST, std::wstring(c.entry));
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
                ui.PressWizardButton(sheet, IDCANCEL);
            },
            [&](WizardPS& sheet) { built = sheet.m_trigger; });
        EXPECT_EQ(S_FALSE, hr);
        // The error page's trigger reports type 2, and ErrorCodeOf reads the code that the chosen
        // entry set.
        EXPECT_EQ(2, TriggerType(built));
        EXPECT_EQ(c.code, ErrorCodeOf(built));
    }
}

// With put_MatchOptions made to fail, the pop-up trigger cannot be completed. Next must leave the
// page where it is, and after Cancel the sheet must hold no trigger.
TEST_F(TriggerPageTest, ATriggerThatCannotBeMadeKeepsThePage)
{
    CComPtr<IUnknown> built;
    bool stayed = false;
    Fail(L"PopUpTrigger.put_MatchOptions", E_FAIL);
    HRESULT hr = RunLocal(
        [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            TypePopupValue(ui, page, PopupValue::kTitle, L"Login failed");
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            // Read right after the press: the current page must still be the pop-up page, not the
            // operation list.
            stayed = ui.CurrentPageId(sheet) == IDD_WIZ_POPUP;
            ui.PressWizardButton(sheet, IDCANCEL);
        },
        [&](WizardPS& sheet) { built = sheet.m_trigger; });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(built);
}

} // namespace
