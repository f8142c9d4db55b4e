#pragma once
// AddScenDlg: the Add Recovery Scenario dialog (template 127). The tester picks a scenario file from the
// recent files or by browsing, selects scenarios of it and confirms; the dialog hands over the file and the
// names of the selected and of all listed scenarios. In locate mode it picks exactly one scenario.
#include <windows.h>

#include <vector>

#include "ObjectRack.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "controls/PellMFCToolTipControl.h"
#include "controls/PellMRUComboBox.h"
#include "management/RecoveryScenListCtrl.h"
#include "ui/Framework.h"

class AddScenDlg : public CDialog {
public:
    AddScenDlg();
    ~AddScenDlg() override;

    void SetRack(IObjectRack* rack) { m_rack = rack; }
    void SetLocateMode(long mode) { m_locateMode = mode; }

    // Filled by OK; the caller takes them over.
    std::vector<CComBSTR> m_selectedNames;
    std::vector<CComBSTR> m_allNames;
    CComBSTR m_filePath;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    void OnBrowse();
    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnListDblClk(NMHDR* header, LRESULT* result);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    LRESULT OnRecentFileChosen();
    DECLARE_MESSAGE_MAP()

private:
    // Shows the file's scenarios. A file that cannot be opened empties the list, disables OK, clears the
    // chosen file and shows message 66 naming shownPath; false then.
    bool ShowFile(const wchar_t* openPath, const wchar_t* shownPath);

    CButton m_ok;
    RecoveryScenListCtrl m_list;
    PellMRUComboBox m_recent;
    int m_recentIndex = -1;
    CComPtr<IObjectRack> m_rack;
    CPellMFCToolTipControl<CButton> m_browse;
    long m_locateMode = 0;
};
