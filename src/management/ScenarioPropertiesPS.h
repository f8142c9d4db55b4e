#pragma once
// The read-only Recovery Scenario Properties sheet: a General page, the page of the scenario's trigger kind,
// its recovery operations and its post-recovery option. Nothing can be changed; the sheet closes with its
// Close button. Built by the ScenarioProperties object and by the Recovery Scenario Manager.
#include <vector>

#include "HostContracts.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "controls/RecoveryActionListCtrl.h"
#include "shared/PellSafeArray.h"
#include "shared/PropertyGrid.h"
#include "ui/AxHost.h"
#include "ui/Controls.h"
#include "ui/PropertySheet.h"

class GeneralProperties : public CPropertyPage {
public:
    GeneralProperties();
    CString m_file;
    CString m_name;
    CString m_description;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class PopupTriggerProperties : public CPropertyPage {
public:
    PopupTriggerProperties();
    CComPtr<IPopUpRecoveryTrigger> m_trigger;
    int m_titleUsed = 0;
    int m_titleRegex = 0;
    int m_textUsed = 0;
    int m_textRegex = 0;
    CString m_title;
    CString m_text;

protected:
    BOOL OnInitDialog() override;
};

class ErrorTriggerProperties : public CPropertyPage {
public:
    ErrorTriggerProperties();
    CComPtr<IErrorRecoveryTrigger> m_trigger;
    CString m_errorText;
    CString m_description;

    // The two texts the page shows for an error code.
    static void TextsFor(HRESULT code, CString& errorText, CString& description);

protected:
    BOOL OnInitDialog() override;
};

class CrashTriggerProperties : public CPropertyPage {
public:
    CrashTriggerProperties();
    CComPtr<ICrashRecoveryTrigger> m_trigger;

protected:
    BOOL OnInitDialog() override;
    CListCtrl m_processes;
};

class ObjectStateTriggerProperties : public CPropertyPage {
public:
    ObjectStateTriggerProperties();
    ~ObjectStateTriggerProperties() override;
    CComPtr<IObjectStateRecoveryTrigger> m_trigger;

protected:
    BOOL OnInitDialog() override;
    void OnTreeSelChange();
    // The selected level's shown properties in the grid; a failing grid call raises.
    void ShowSelectedObject();
    void InitTree();

    CComPtr<IObjectHierarchyTree> m_tree;
    PropertyGridDispatch m_grid;
    CPellSafeArray m_columns;

    DECLARE_EVENTSINK_MAP()
};

class ActionsProperties : public CPropertyPage {
public:
    ActionsProperties();
    std::vector<CComPtr<IRecoveryAction>> m_operations;
    bool m_restart = false;

protected:
    BOOL OnInitDialog() override;
    RecoveryActionListCtrl m_list;
};

class PostRecoveryProperties : public CPropertyPage {
public:
    PostRecoveryProperties();
    long m_option = 0;
    CString m_text;

    // The option's text; empty for a code outside 1 to 8.
    static CString TextFor(long option);

protected:
    BOOL OnInitDialog() override;
};

class ScenarioPropertiesPS : public CPropertySheet {
public:
    // With a scenario and a rack the pages are filled and added (see the .cpp); without either the sheet
    // has no page and DoModal shows nothing.
    ScenarioPropertiesPS(IRecoveryScenario* scenario, const wchar_t* fileName, const wchar_t* scenarioName,
                         IObjectRack* rack, CWnd* parent);
    ~ScenarioPropertiesPS() override;

    BOOL OnInitDialog() override;

    IObjectRack* Rack() const { return m_rack; }

    CComPtr<IObjectRack> m_rack;
    GeneralProperties m_general;
    PopupTriggerProperties m_popup;
    ErrorTriggerProperties m_error;
    CrashTriggerProperties m_crash;
    ObjectStateTriggerProperties m_objectState;
    ActionsProperties m_actions;
    PostRecoveryProperties m_postRecovery;

protected:
    void OnHelp();
    DECLARE_MESSAGE_MAP()
};
