#pragma once
// Resource ids of the wizard's function-call operation page (template IDD_WIZ_OPERATION_FUNC of
// wizard_ids.h): its controls and its messages.

// ---- controls ----------------------------------------------------------------------------------------------
#define IDC_WIZ_FUNC_BROWSE 1010
#define IDC_WIZ_FUNC_LIST 1055
#define IDC_WIZ_FUNC_NAME 1070
#define IDC_WIZ_FUNC_TEXT 1072
#define IDC_WIZ_FUNC_LIBRARY 1119
#define IDC_WIZ_FUNC_SELECT 1122
#define IDC_WIZ_FUNC_DEFINE 1123
#define IDC_WIZ_FUNC_NAME_LABEL 1124
#define IDC_WIZ_FUNC_PROTOTYPE 1125

// ---- strings -----------------------------------------------------------------------------------------------
#define IDS_WIZ_FUNC_NOT_LOCKED 14          // "The function library "%s" could not be locked for writing."
#define IDS_WIZ_FUNC_LOCKED_BY 15           // "... because it is currently locked by user %s on machine %s."
#define IDS_WIZ_FUNC_UNSAVED 16             // the library has unsaved changes: save and continue?
#define IDS_WIZ_FUNC_VERSION_BLOCKED 17     // checked in or checked out to another user
#define IDS_WIZ_FUNC_INVALID_NAME 25        // "Function name is invalid or already exists."
#define IDS_WIZ_FUNC_PATH_NOT_FOUND 66      // "%s\nFilename or path not found."
#define IDS_WIZ_FUNC_FILTER 74              // the library file dialog's filter
#define IDS_WIZ_FUNC_NOT_A_LIBRARY 96       // "The file you specified is not a valid library file."
#define IDS_WIZ_FUNC_SELECT_ONLY 191        // "Therefore, you can select an existing function ..."
#define IDS_WIZ_FUNC_PROTOTYPE 1186         // "Function prototype"
// A new function's text the library could not be read with once it is added.
#define IDS_WIZ_FUNC_TEXT_NOT_PARSED 2261   // the parser refuses the text
#define IDS_WIZ_FUNC_TEXT_OTHER_PROCEDURES 2262 // the text declares more than the one function (its name)
