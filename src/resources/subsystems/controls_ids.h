#pragma once
// Resources of the shared controls: the recovery-operation list's texts, its key names, and the control id
// of the in-place edit.

// Column headers of the operation list ("Type" also heads other grids' image column).
#define IDS_TYPE 5
#define IDS_DETAILS 6

// Operation kinds and details.
#define IDS_OPERATION_FUNCTION_CALL 7
#define IDS_OPERATION_CLOSE_PROCESS 8
#define IDS_OPERATION_RESTART_WINDOWS 9
#define IDS_OPERATION_CLICK_BUTTON_DETAILS 10
#define IDS_OPERATION_KEYBOARD_CLICK 27

// Key names of keyboard operations.
#define IDS_KEY_CONTROL 28
#define IDS_KEY_ALT 29
#define IDS_KEY_SHIFT 30
#define IDS_KEY_ENTER 31
#define IDS_KEY_ESC 32
#define IDS_KEY_FUNCTION 1185

// The edit that CEditableListCtrl places over a cell.
#define IDC_INPLACE_EDIT 1179
