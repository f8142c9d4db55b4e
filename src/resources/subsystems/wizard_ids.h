#pragma once
// Resource ids of the Recovery Scenario Wizard: page templates, side art, icons, controls and strings.
// Several pages share a control id (title, side art) or a string (caption, message caption); a string table
// entry may be declared by more than one .rc file as long as the text is the same.

// ---- page templates, in the order the wizard adds the pages ------------------------------------------------
#define IDD_WIZ_WELCOME 113
#define IDD_WIZ_SELECT_TRIGGER 111
#define IDD_WIZ_POPUP 112
#define IDD_WIZ_SELECT_OBJECT 114
#define IDD_WIZ_OBJECT_PROPS 117
#define IDD_WIZ_ERROR 118
#define IDD_WIZ_CRASH 155
#define IDD_WIZ_OPERATION_LIST 119
#define IDD_WIZ_SELECT_OPERATION 120
#define IDD_WIZ_OPERATION_CLICK 121
#define IDD_WIZ_OPERATION_FUNC 122
#define IDD_WIZ_PROCESS_CTRL 123
#define IDD_WIZ_TEST_FLOW 125
#define IDD_WIZ_DESCRIPTION 126
#define IDD_WIZ_SUMMARY 128

// ---- side art (bitmaps) and icons ------------------------------------------------------------------------
#define IDB_WIZ_WELCOME 162
#define IDB_WIZ_TRIGGER 163
#define IDB_WIZ_OPERATION 164
#define IDB_WIZ_TEST_FLOW 165
#define IDB_WIZ_DESCRIPTION 166
#define IDB_WIZ_SUMMARY 167
// The pointing hand of the pages that pick from the screen (declared once, in wizard_triggers.rc).
#define IDI_WIZ_POINTING_HAND 156

// ---- controls every page has ---------------------------------------------------------------------------
#define IDC_WIZ_TITLE 1013
#define IDC_WIZ_SIDE_ART 1016

// ---- trigger choice (111) ----------------------------------------------------------------------------
#define IDC_WIZ_TRIGGER_POPUP 1021
#define IDC_WIZ_TRIGGER_OBJECT 1022
#define IDC_WIZ_TRIGGER_ERROR 1023
#define IDC_WIZ_TRIGGER_CRASH 1024

// ---- pop-up window trigger (112) ---------------------------------------------------------------------
#define IDC_WIZ_POINTING_HAND 1029
#define IDC_WIZ_POPUP_TITLE_EDIT 1091
#define IDC_WIZ_POPUP_TEXT_EDIT 1092
#define IDC_WIZ_POPUP_TITLE_CHECK 1132
#define IDC_WIZ_POPUP_TITLE_REGEX 1133
#define IDC_WIZ_POPUP_TEXT_CHECK 1134
#define IDC_WIZ_POPUP_TEXT_REGEX 1135
#define IDC_WIZ_POPUP_TITLE_EDITOR 1211
#define IDC_WIZ_POPUP_TEXT_EDITOR 1212

// ---- test run error trigger (118) --------------------------------------------------------------------
#define IDC_WIZ_ERROR_LIST 1043
#define IDC_WIZ_ERROR_DESCRIPTION 1044

// ---- strings -------------------------------------------------------------------------------------------
#define IDS_WIZ_CAPTION 4            // "Recovery Scenario Wizard"
#define IDS_WIZ_OBJECT_NOT_FOUND 26  // "Object not found"
#define IDS_WIZ_MESSAGE_CAPTION 68   // "Vestrel Workbench"
#define IDS_WIZ_NO_TEXT_INTERFACE 75 // "The object you selected does not support this operation."
#define IDS_WIZ_ERR_DESC_ITEM_NOT_UNIQUE 85
#define IDS_WIZ_ERR_DESC_ITEM_NOT_FOUND 86
#define IDS_WIZ_ERR_DESC_NOT_UNIQUE 87
#define IDS_WIZ_ERR_DESC_DISABLED 88
#define IDS_WIZ_ERR_DESC_NOT_FOUND 89
#define IDS_WIZ_ERR_DESC_NOT_VISIBLE 90
#define IDS_WIZ_ANY_ERROR 109        // "Any error"
#define IDS_WIZ_ERR_DESC_ANY 110

// ---- the operation, post-recovery, name and summary pages: ids below this line --------------------------
#define IDI_WIZ_MOVE_UP 103
#define IDI_WIZ_DELETE_OPERATION 104
#define IDI_WIZ_MOVE_DOWN 105

// operation list (119)
#define IDC_WIZ_OPERATION_LIST 1002
#define IDC_WIZ_MOVE_UP 1046
#define IDC_WIZ_MOVE_DOWN 1047
#define IDC_WIZ_DELETE_OPERATION 1048
#define IDC_WIZ_NO_OPERATION_MESSAGE 1052
#define IDC_WIZ_ADD_ANOTHER 1153

// operation choice (120)
#define IDC_WIZ_OPERATION_KEYBOARD_MOUSE 1053
#define IDC_WIZ_OPERATION_CLOSE_PROCESS 1054
#define IDC_WIZ_OPERATION_FUNCTION_CALL 1055
#define IDC_WIZ_OPERATION_RESTART 1056
#define IDC_WIZ_RESTART_NOTE 1182

// keyboard and button operation (121); the pointing hand is IDC_WIZ_POINTING_HAND
#define IDC_WIZ_CLICK_ENTER 1057
#define IDC_WIZ_CLICK_ESCAPE 1058
#define IDC_WIZ_CLICK_LABEL 1060
#define IDC_WIZ_PRESS_KEYS 1061
#define IDC_WIZ_BUTTON_LABELS 1062
#define IDC_WIZ_HOTKEY 1065
#define IDC_WIZ_HOTKEY_HINT 1066

// post-recovery options (125), in template order: restart run stands before stop run
#define IDC_WIZ_OPTION_REPEAT_STEP 1079
#define IDC_WIZ_OPTION_NEXT_STEP 1080
#define IDC_WIZ_OPTION_NEXT_ACTION_ITERATION 1081
#define IDC_WIZ_OPTION_NEXT_TEST_ITERATION 1082
#define IDC_WIZ_OPTION_STOP_RUN 1083
#define IDC_WIZ_OPTION_RESTART_RUN 1084

// name and description (126)
#define IDC_WIZ_DESCRIPTION 1008
#define IDC_WIZ_SCENARIO_NAME 1085
#define IDC_WIZ_RECOVERY_FILE 1089

// summary (128)
#define IDC_WIZ_SUMMARY 1090
#define IDC_WIZ_ADD_TO_CURRENT 1126
#define IDC_WIZ_ADD_TO_DEFAULT 1127

// strings (the operation kinds 7, 8 and 9 are the operation list's, in controls_ids.h)
#define IDS_WIZ_DUPLICATE_SCENARIO_NAME 19
#define IDS_WIZ_EMPTY_KEY_COMBINATION 33
#define IDS_WIZ_OPTION_REPEAT_STEP 34
#define IDS_WIZ_OPTION_NEXT_STEP 35
#define IDS_WIZ_OPTION_NEXT_ACTION_ITERATION 36
#define IDS_WIZ_OPTION_NEXT_TEST_ITERATION 37
#define IDS_WIZ_OPTION_RESTART_RUN 38
#define IDS_WIZ_OPTION_STOP_RUN 39
#define IDS_WIZ_SUMMARY_TRIGGER 76
#define IDS_WIZ_SUMMARY_POPUP 77
#define IDS_WIZ_SUMMARY_OBJECT_STATE 78
#define IDS_WIZ_SUMMARY_TEST_RUN_ERROR 79
#define IDS_WIZ_SUMMARY_CRASH 80
#define IDS_WIZ_SUMMARY_OPERATIONS 81
#define IDS_WIZ_SUMMARY_KEYBOARD_MOUSE 83
#define IDS_WIZ_SUMMARY_OPTIONS 84
#define IDS_WIZ_NO_BUTTONS 103
#define IDS_WIZ_INVALID_SCENARIO_NAME 2201
#define IDS_WIZ_FUNCTION_NOT_WRITTEN 2202
// The trigger now calls its functions with other arguments: the function calls made for the old one went.
#define IDS_WIZ_FUNCTION_CALLS_DROPPED 2263
