#pragma once
// "Completing the Recovery Scenario Wizard": a plain-text summary of the scenario, the two add-to check
// boxes, and Finish, which builds the new scenario component from the sheet's state and writes the new
// recovery functions into their libraries.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/CString.h"
#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class SummaryPP : public WizardPPBase {
public:
    SummaryPP();

    // What the summary tells: the trigger's type (hasTrigger false: none), the operations' types in
    // order, the restart and the post-recovery option.
    struct Content {
        bool hasTrigger = false;
        long triggerType = -1;
        std::vector<long> operationTypes;
        bool restart = false;
        long option = 0;
    };
    // The summary text in the library's own strings; false for a trigger or operation type outside 0 to 3
    // or an option outside 1 to 8.
    static bool ComposeSummaryText(const Content& content, CString& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnHelp();

    // Shows what Finish would save now.
    void ComposeSummary();
    // The operations as a VT_UNKNOWN vector that records the operations' interface identifier.
    bool BuildOperationArray(SAFEARRAY** out);
    // Adds every pending new function to its open library and saves the library. Nothing is added unless
    // every library is open for writing. Each function written is no longer pending; false (after telling
    // the tester) at the first one that could not be written.
    bool WriteNewFunctions();
    // Message 2202: the function that could not be written and its library.
    void TellFunctionNotWritten(const std::wstring& function, const std::wstring& library);
#if MENDPANE_EDITION == 8
    // This edition's Finish: appends every pending new function to its library file. Each function written
    // is no longer pending, so a later Finish never appends it twice; a library that cannot take its
    // function is told to the tester and the others are still written. False when any was not written.
    bool AppendNewFunctionsToLibraries();
    // The message of messageId for the function and the library, and that Finish was refused.
    void TellFunctionNotAppended(UINT messageId, const std::wstring& function, const std::wstring& library);
#endif

    int m_addToCurrent = 0;
    int m_addToDefault = 0;
    CEdit m_summary;
    // New functions added to their library document whose library could not be saved yet.
    std::set<std::pair<std::wstring, std::wstring>> m_addedFunctions;

    DECLARE_MESSAGE_MAP()
};
