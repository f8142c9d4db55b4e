#pragma once
// The test run error trigger: any error, or one of six replay errors of the host, chosen from a sorted
// drop-down list with the chosen error's description. Next makes the error trigger the sheet's trigger.
#include <map>

#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class SelectErrorPP : public WizardPPBase {
public:
    SelectErrorPP();

    // Adds an entry and ties it to its error code; the entry's index, or the list's negative error result.
    int AddError(const wchar_t* text, long code);
    void FillErrorList();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnErrorSelChange();
    void OnHelp();

    CComboBox m_errorList;
    int m_selected = -1;
    CString m_description;
    std::map<long, UINT> m_descriptionIds;

    DECLARE_MESSAGE_MAP()
};
