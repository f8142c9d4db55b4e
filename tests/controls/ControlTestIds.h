#pragma once
// Templates, controls and images of the control tests' own dialogs.
#define IDD_BUTTONS 200
#define IDD_RECENT_FILES 201
#define IDD_LIST 202
#define IDD_LIST_PAGE 203

#define IDC_TIP_BUTTON 1001
#define IDC_DROPDOWN 1002
#define IDC_DROPDOWN_EMPTY 1003
#define IDC_RECENT 1004
#define IDC_EDIT_LIST 1005
#define IDC_OTHER 1006

#define IDB_GLYPH 300
