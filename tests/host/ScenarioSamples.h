#pragma once
// Scenarios of every trigger kind, built through the shared declarations as the wizard builds them, and the
// check that a scenario read back holds the same values. Used in-process and by a second process.
#include <windows.h>
#include <string>
#include <vector>
#include "HostContracts.h"
#include "com/ComPtr.h"

namespace hosttest {

struct ScenarioSample {
    const wchar_t* name;
    // Builds the scenario (S_OK), creating every component by ProgID.
    HRESULT (*build)(IRecoveryScenario** scenario);
    // Empty when the scenario holds the sample's values, else what differs.
    std::wstring (*check)(IRecoveryScenario* scenario);
};

const std::vector<ScenarioSample>& ScenarioSamples();

// Every sample of a file: its names in order, each scenario checked.
std::wstring CheckScenarioFile(IRecoveryRepository* repository);

// The text of the pop-up sample as the dialog shows it, and as the trigger receives it (CR LF made LF).
extern const wchar_t kPopUpTextShown[];
std::wstring WithoutCarriageReturns(const std::wstring& text);

} // namespace hosttest
