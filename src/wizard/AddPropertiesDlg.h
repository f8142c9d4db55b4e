#pragma once
// The Edit Properties dialog of the object properties page: every property of the selected test object
// with a check box telling whether it belongs to the object's identifying description. OK writes the
// changed check boxes into the test object; the page then reads the description again.
#include "HostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"
#include "shared/PropertyGrid.h"
#include "ui/Dialog.h"

class AddPropertiesDlg : public CDialog {
public:
    // pageTable is the page's PropertyTable (never freed here). With any of the three missing the dialog
    // shows an empty grid.
    AddPropertiesDlg(SAFEARRAY* pageTable, IDispatch* testObject, IObjectRack* rack, CWnd* parent);
    ~AddPropertiesDlg() override;

    bool BuildColumns(CPellSafeArray& columns);
    bool MergeAllProperties(CPellSafeArray& table);
    bool BuildRows(CPellSafeArray& rows);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void WriteRow(short row, ITestObject* object);

    CPellSafeArray m_pageTable;
    CPellSafeArray m_workingTable;
    PropertyGridDispatch m_grid;
    CComPtr<IObjectRack> m_rack;
    CComPtr<IDispatch> m_testObject;
};
