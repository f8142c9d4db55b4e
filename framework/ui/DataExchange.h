#pragma once
// Data exchange between a dialog's members and its controls: UpdateData(FALSE) writes the members into
// the controls, UpdateData(TRUE) reads and validates them. A value that does not parse tells the user,
// puts the focus on the control and makes UpdateData answer FALSE.
#include "ui/CString.h"
#include "ui/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;

    // The control with this id; a missing control fails the exchange.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange: the focus goes to the last prepared control and UpdateData answers FALSE.
    [[noreturn]] void Fail();

private:
    HWND m_lastControl = nullptr;
    bool m_lastIsEdit = false;
};

namespace fw {
// Thrown by CDataExchange::Fail and caught by UpdateData.
struct DataExchangeFailure {};
} // namespace fw

// Binds a member control object to the template control (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, DWORD& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// `id` is the first radio button of a group; the value is the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// The combo box's selected index, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
