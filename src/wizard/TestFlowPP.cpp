/*
 * Runs the post-recovery page and converts between the scenario's post-recovery option codes, the
 * page's radio choices and the option texts. On init the page labels its radios and records where
 * the two run radios stand. It then selects a choice from the sheet's stored option when a
 * scenario is being edited, or else from the sheet's restart flag. Each activation lays the radios
 * out for the restart flag and moves a hidden choice onto a shown one. Next turns the choice back
 * into a code on the sheet, and a choice without a code keeps the page.
 */
#include "wizard/TestFlowPP.h"

#include "subsystems/wizard_ids.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

namespace PostRecoveryOption {

namespace {
// Radio indices 4 and 5 are the restart-run and stop-run radios, the only two the page shows when
// the operations end with the restart.
constexpr int kChoiceRestartRun = 4;
constexpr int kChoiceStopRun = 5;
} // namespace

unsigned TextId(long option)
{
    switch (option) {
    case kRepeatStep: return IDS_WIZ_OPTION_REPEAT_STEP;
    case kNextStep: return IDS_WIZ_OPTION_NEXT_STEP;
    case kNextActionIteration: return IDS_WIZ_OPTION_NEXT_ACTION_ITERATION;
    case kNextTestIteration: return IDS_WIZ_OPTION_NEXT_TEST_ITERATION;
    // Codes 7 and 8 show the same text as codes 5 and 6; for example, 7 gives the restart-run
    // string.
    case kRestartRun:
    case kRestartWindowsRestartRun: return IDS_WIZ_OPTION_RESTART_RUN;
    case kStopRun:
    case kRestartWindowsStopRun: return IDS_WIZ_OPTION_STOP_RUN;
    default: return 0;
    }
}

int ChoiceFromOption(long option)
{
    switch (option) {
    case kRepeatStep: return 0;
    case kNextStep: return 1;
    case kNextActionIteration: return 2;
    case kNextTestIteration: return 3;
    case kRestartRun:
    case kRestartWindowsRestartRun: return kChoiceRestartRun;
    case kStopRun:
    case kRestartWindowsStopRun: return kChoiceStopRun;
    default: return -1;
    }
}

long OptionFromChoice(int choice, bool restart)
{
    if (restart) {
        if (choice == kChoiceRestartRun) return kRestartWindowsRestartRun;
        if (choice == kChoiceStopRun) return kRestartWindowsStopRun;
        return 0;
    }
    // Without the restart, choice n stores code n+1, so choice 0 stores 1 (repeat step) and choice
    // 5 stores 6 (stop run); with the restart, choice 4 stores 7 and 5 stores 8. Choice -1,
    // meaning no radio is selected, stores 0.
    if (choice >= 0 && choice <= kChoiceStopRun) return choice + 1;
    return 0;
}

int ChoiceForLayout(int choice, bool restart)
{
    // For example, choice 2 with the restart becomes 4, while choices 4, 5 and -1 come back
    // unchanged.
    if (restart && choice >= 0 && choice < kChoiceRestartRun) return kChoiceRestartRun;
    return choice;
}

} // namespace PostRecoveryOption

// ---- TestFlowPP -------------------------------------------------------------------------------------------

namespace {
// The radios in template order, with the text each shows.
struct OptionRadio {
    int id;
    UINT text;
};
// The order matters: DDX_Radio numbers the group from the first radio in template order, and
// LayOutOptions takes the first four entries as the ones the restart hides.
constexpr OptionRadio kOptionRadios[] = {
    {IDC_WIZ_OPTION_REPEAT_STEP, IDS_WIZ_OPTION_REPEAT_STEP},
    {IDC_WIZ_OPTION_NEXT_STEP, IDS_WIZ_OPTION_NEXT_STEP},
    {IDC_WIZ_OPTION_NEXT_ACTION_ITERATION, IDS_WIZ_OPTION_NEXT_ACTION_ITERATION},
    {IDC_WIZ_OPTION_NEXT_TEST_ITERATION, IDS_WIZ_OPTION_NEXT_TEST_ITERATION},
    {IDC_WIZ_OPTION_RESTART_RUN, IDS_WIZ_OPTION_RESTART_RUN},
    {IDC_WIZ_OPTION_STOP_RUN, IDS_WIZ_OPTION_STOP_RUN},
};
} // namespace

BEGIN_MESSAGE_MAP(TestFlowPP, WizardPPBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

TestFlowPP::TestFlowPP() : WizardPPBase(IDD_WIZ_TEST_FLOW, kMiddlePage)
{
    m_backPage = IDD_WIZ_OPERATION_LIST;
    m_nextPage = IDD_WIZ_DESCRIPTION;
    // The page counts as complete from the start, so Next is enabled without any input.
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

void TestFlowPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Radio(dx, IDC_WIZ_OPTION_REPEAT_STEP, m_choice);
}

BOOL TestFlowPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    for (const OptionRadio& radio : kOptionRadios) {
        HWND control = GetDlgItemHandle(radio.id);
        if (!control) break;
        CString text;
        text.LoadString(radio.text);
        ::SetWindowTextW(control, text);
    }
    // The places are read here, before any layout has moved the radios, so that LayOutOptions can
    // put them back once the restart is cleared.
    auto placeOf = [this](int id, CRect& place) {
        if (CWnd* control = GetDlgItem(id)) {
            control->GetWindowRect(&place);
            ScreenToClient(&place);
        }
    };
    placeOf(IDC_WIZ_OPTION_RESTART_RUN, m_restartRunPlace);
    placeOf(IDC_WIZ_OPTION_STOP_RUN, m_stopRunPlace);

    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    if (sheet->m_scenario) {
        // UpdateData(TRUE) reads the radios into m_choice; if the stored code has no choice, the
        // method returns before UpdateData(FALSE), so the radios keep the state that was just
        // read.
        UpdateData(TRUE);
        const int choice = PostRecoveryOption::ChoiceFromOption(sheet->m_postRecoveryOption);
        if (choice < 0) return TRUE;
        m_choice = choice;
    } else {
        // For a new scenario, the restart preselects choice 4 (restart run); otherwise choice 0
        // (repeat step) is preselected.
        m_choice = sheet->m_restart ? PostRecoveryOption::ChoiceFromOption(PostRecoveryOption::kRestartRun) : 0;
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL TestFlowPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    const bool restart = sheet->m_restart != 0;
    LayOutOptions(restart);
    // A choice whose radio the restart hides cannot be stored: the restart-carrying run option takes its
    // place.
    const int shown = PostRecoveryOption::ChoiceForLayout(m_choice, restart);
    if (shown != m_choice) {
        m_choice = shown;
        UpdateData(FALSE);
    }
    return TRUE;
}

void TestFlowPP::LayOutOptions(bool restart)
{
    CWnd* restartRun = GetDlgItem(IDC_WIZ_OPTION_RESTART_RUN);
    CWnd* stopRun = GetDlgItem(IDC_WIZ_OPTION_STOP_RUN);
    // If any of the first four radios is missing, the method returns before the run radios are
    // moved. That check also guarantees the two GetDlgItem calls below are not null.
    for (int i = 0; i < 4; ++i) {
        CWnd* hidden = GetDlgItem(kOptionRadios[i].id);
        if (!hidden) return;
        hidden->ShowWindow(restart ? SW_HIDE : SW_SHOW);
    }
    if (!restartRun || !stopRun) return;
    if (restart) {
        CRect first, second;
        // With the restart, the run radios take the rectangles of the hidden first two radios, so
        // no gap is left above them.
        GetDlgItem(IDC_WIZ_OPTION_REPEAT_STEP)->GetWindowRect(&first);
        GetDlgItem(IDC_WIZ_OPTION_NEXT_STEP)->GetWindowRect(&second);
        ScreenToClient(&first);
        ScreenToClient(&second);
        restartRun->MoveWindow(&first, TRUE);
        stopRun->MoveWindow(&second, TRUE);
    } else {
        restartRun->MoveWindow(&m_restartRunPlace, TRUE);
        stopRun->MoveWindow(&m_stopRunPlace, TRUE);
    }
}

LRESULT TestFlowPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    // Returning -1 keeps the tester on the page, for example when no radio is selected and the
    // code comes back as 0.
    if (!sheet || !UpdateData(TRUE)) return -1;
    const long option = PostRecoveryOption::OptionFromChoice(m_choice, sheet->m_restart != 0);
    if (option == 0) return -1;
    sheet->m_postRecoveryOption = option;
    // The base class returns m_nextPage, which leads to the description page.
    return WizardPPBase::OnWizardNext();
}

void TestFlowPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Post_Recovery.htm"); }
