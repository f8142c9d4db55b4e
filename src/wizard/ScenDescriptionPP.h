#pragma once
// "Name and Description": shows the scenario file, takes the scenario's name and description, refuses a
// name the file already holds or one the stored scenario lists cannot carry, and keeps both in the sheet.
#include "ui/CString.h"
#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class ScenDescriptionPP : public WizardPPBase {
public:
    ScenDescriptionPP();

    // A name the scenario lists can store: not blank, and without their separators "|", "*" and ";".
    static bool IsStorableScenarioName(const wchar_t* name);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnNameChange();
    void OnHelp();

    // Tells the tester why the name cannot be taken and selects it for retyping.
    void RefuseName(UINT messageId);

    CEdit m_nameEdit;
    CString m_description;
    CString m_name;
    CString m_file;
    // The name an edit started with: keeping it (in any letter case) needs no question to the file.
    CString m_nameAtStart;

    DECLARE_MESSAGE_MAP()
};
