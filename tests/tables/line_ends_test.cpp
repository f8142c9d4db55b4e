// Line ends of the multi-line texts: the scenario and the trigger keep what they were given (a trigger's
// window text with LF alone), the multi-line fields show CR LF. The viewer's description and window text,
// and the wizard's window text, which also goes back into a new trigger with LF alone.
#include "tables_support.h"

#include "wizard/WizardPS.h"

namespace {

using namespace tables;
using flowtest::PopupValue;

class LineEnds : public TablesTest {};

} // namespace

TEST_F(LineEnds, MultiLineFieldsShowCrLfAndTheTriggerGetsLfBack)
{
    struct LineEnd {
        const wchar_t* stored;
        const wchar_t* shown;
        const wchar_t* storedAgain; // the window text of the trigger the wizard makes from what it shows
    };
    const LineEnd kLineEnds[] = {
        {L"one line", L"one line", L"one line"},
        {L"First line\nsecond line", L"First line\r\nsecond line", L"First line\nsecond line"},
        {L"a\n\nb\n", L"a\r\n\r\nb\r\n", L"a\n\nb\n"},
        {L"\nafter a break", L"\r\nafter a break", L"\nafter a break"},
        // A text that already breaks with CR LF (a description typed in the wizard) keeps its breaks.
        {L"typed\r\nlines", L"typed\r\nlines", L"typed\nlines"},
    };
    for (const LineEnd& l : kLineEnds) {
        SCOPED_TRACE(drv::Narrow(l.stored));
        std::wstring description, windowText;
        EXPECT_EQ(S_OK, ShowViewer(ScenarioOf(NewPopupTrigger(L"Error", 0, l.stored, 0), 2, l.stored),
                                   [&](drv::Ui& ui, HWND sheet) {
                                       description = ui.Text(ShowViewerPage(ui, sheet, 0, IDD_PROP_GENERAL), IDC_PROP_DESCRIPTION);
                                       windowText = ui.Text(ShowViewerPage(ui, sheet, 1, IDD_PROP_POPUP), IDC_PROP_TEXT);
                                   }));
        EXPECT_EQ(l.shown, description) << "the viewer's description";
        EXPECT_EQ(l.shown, windowText) << "the viewer's window text";

        std::wstring shownByWizard;
        flowtest::PopupValues made;
        HRESULT hr = RunLocal(
            [&](drv::Ui& ui) {
                HWND sheet = flowtest::WaitSheet(ui);
                ui.PressWizardButton(sheet, ID_WIZNEXT);
                ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
                HWND page = ostest::NextPage(ui, sheet, IDD_WIZ_POPUP);
                shownByWizard = flowtest::PopupValueText(ui, page, PopupValue::kText);
                ostest::NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
                ui.PressWizardButton(sheet, IDCANCEL);
            },
            [&](WizardPS& sheet) { flowtest::ReadPopup(sheet.m_trigger, made); },
            ScenarioOf(NewPopupTrigger(L"Error", 0, l.stored, 0)), L"Pop-up");
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(l.shown, shownByWizard) << "the wizard's window text";
        EXPECT_EQ(l.storedAgain, made.text) << "the window text of the trigger the wizard makes";
    }
}
