#pragma once
// The post-recovery page: what the test run does once the recovery operations are done. It also owns the
// scenario's post-recovery option codes, which the operation list, the summary and the viewers read.
#include "ui/Types.h"
#include "wizard/WizardPPBase.h"

namespace PostRecoveryOption {
inline constexpr long kRepeatStep = 1;               // repeat the current step and continue
inline constexpr long kNextStep = 2;                 // proceed to the next step
inline constexpr long kNextActionIteration = 3;      // proceed to the next action or component iteration
inline constexpr long kNextTestIteration = 4;        // proceed to the next test iteration
inline constexpr long kRestartRun = 5;               // restart the current test run
inline constexpr long kStopRun = 6;                  // stop the test run
inline constexpr long kRestartWindowsRestartRun = 7; // restart Microsoft Windows last, then kRestartRun
inline constexpr long kRestartWindowsStopRun = 8;    // restart Microsoft Windows last, then kStopRun

// True for the codes whose last recovery operation is a restart of Microsoft Windows.
constexpr bool CarriesRestart(long option) { return option == kRestartWindowsRestartRun || option == kRestartWindowsStopRun; }
// The string id of the option's text (a restart-carrying code shows the text of its run option); 0 for a
// code outside 1 to 8.
unsigned TextId(long option);

// The radio choice of the page (radios in template order: 0 repeat, 1 next step, 2 next action iteration,
// 3 next test iteration, 4 restart run, 5 stop run) that shows the option; -1 for none.
int ChoiceFromOption(long option);
// The option that a choice stores. With the restart, only choices 4 and 5 exist and they store the
// restart-carrying codes; any other choice stores nothing (0).
long OptionFromChoice(int choice, bool restart);
// The choice to show when the operations end with the restart: a choice the page hides is replaced by
// "Restart current test run", so no option without the restart can be stored.
int ChoiceForLayout(int choice, bool restart);
} // namespace PostRecoveryOption

class TestFlowPP : public WizardPPBase {
public:
    TestFlowPP();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnHelp();

    // With the restart only the two run options stand, in the places of the first two radios.
    void LayOutOptions(bool restart);

    int m_choice = -1;
    // Where the stop and restart radios stand in the template, in the page's client coordinates.
    CRect m_stopRunPlace;
    CRect m_restartRunPlace;

    DECLARE_MESSAGE_MAP()
};
