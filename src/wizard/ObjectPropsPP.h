#pragma once
// The second page of the object-state trigger: the hierarchy of the chosen object in the host's tree
// control; for the object selected there, its identifying properties in the host's property grid, each
// value editable below the grid (in the host's regular-expression editor in edition 11, a plain edit box in
// editions 10 and 8) with its regular-expression mode. Every change is written into the test object
// itself; a cancelled wizard puts the objects back. Next makes the object-state trigger for the chosen
// object the sheet's trigger.
#include "HostContracts.h"
#include "ObjectHostContracts.h"
#include "WizardHostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"
#include "shared/PropertyGrid.h"
#include "ui/AxHost.h"
#include "ui/Controls.h"
#include "wizard/TestObjectUndo.h"
#include "wizard/WizardPPBase.h"

class ObjectPropsPP : public WizardPPBase {
public:
    ObjectPropsPP();
    ~ObjectPropsPP() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnReset() override;

    void InitTree();
    void InitGrid();
    void OnTreeSelChange();
    // Shows the object's description in the grid and makes it the object written to; the page stays as it
    // was when the description cannot be read or shown. A failing grid call raises.
    void ShowLevel(ITestObject* object);
    // No level: no object written to, an empty table and grid, the editor empty and disabled.
    void ForgetLevel();
    // The editor empty and disabled, no current row.
    void ResetValue();
    bool LoadPropertyTable(ITestObject* object, CPellSafeArray& table);
    bool BuildRows(const CPellSafeArray& table, CPellSafeArray& rows);
    void FillGrid(const CPellSafeArray& rows);
    void OnGridSelChange(short row, short column);
    void OnEditorChange(IDispatch* editor, BSTR text);
    void OnEditChange();
    void OnRegularExpression();
    void CommitValue();
    void OnEditProperties();
    void OnHelp();
    // The editor's text (edition 11) or the edit box's; false when it cannot be read.
    bool ReadValueText(CString& text);
    // Shows a text in the value editor without it counting as the tester's edit.
    void ShowValueText(const wchar_t* text);
    void EnableValue(bool enable);
    // Fields to controls; the value shown so is no edit of the tester's.
    void PushToControls();
    bool ControlsReady() const;

    CStatic m_valueLabel;
    CComPtr<ISmartRegexpEditor> m_editor;
    CEdit m_valueEdit;
    CButton m_regexCheck;
    int m_regexState = 0;
    CComPtr<IObjectHierarchyTree> m_tree;
    PropertyGridDispatch m_grid;
    CPellSafeArray m_columns;
    CPellSafeArray m_table;
    CComPtr<ITestObject> m_selected;
    short m_currentRow = 0;
    // Something changed since the value was last written; the text itself changed.
    BYTE m_valueModified = 0;
    bool m_textModified = false;
    bool m_showingValue = false;
    CString m_valueText;
    TestObjectUndo m_undo;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
