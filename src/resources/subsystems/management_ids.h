#pragma once
// Resources of the scenario management dialogs: the Recovery Scenario Manager (template 101) and the Add
// Recovery Scenario dialog (template 127), their icons, menu commands and strings.

#define IDD_RECOVERY_MANAGER 101
#define IDD_ADD_SCENARIO 127

// Manager controls.
#define IDC_MGR_DESCRIPTION 1001
#define IDC_MGR_DELETE 1007
#define IDC_MGR_PROPERTIES 1006
#define IDC_MGR_COPY 1008
#define IDC_MGR_PASTE 1009
#define IDC_MGR_EDIT 1015
#define IDC_MGR_FILE 1089
#define IDC_MGR_LIST 1093
#define IDC_MGR_TOOLBAR_STRIP 1161
#define IDC_MGR_DESCRIPTION_LABEL 1162
#define IDC_MGR_SAVE 1166
#define IDC_MGR_OPEN 1167
#define IDC_MGR_NEW_FILE 1168
#define IDC_MGR_NEW_SCENARIO 1169
#define IDC_MGR_CLOSE 1171
#define IDC_MGR_SEPARATOR 1174
#define IDC_MGR_HELP 1175
#define IDC_MGR_VERSION_CONTROL 1185

// Add dialog controls.
#define IDC_ADD_LIST 1002
#define IDC_ADD_BROWSE 1010
#define IDC_ADD_RECENT 1095
#define IDC_ADD_HELP 9

// Menu commands of the Open, Save and Version Control buttons.
#define ID_MGR_SAVE 70
#define ID_MGR_SAVE_AS 71
#define ID_MGR_RECENT_FIRST 162
#define ID_MGR_RECENT_LAST 165
#define ID_MGR_CHECK_IN 1187
#define ID_MGR_CHECK_OUT 1188
#define ID_MGR_UNDO_CHECK_OUT 1189
#define ID_MGR_VERSION_HISTORY 1190
#define ID_MGR_BASELINE_HISTORY 1191

// Icons. 104 (delete) is the operation list's delete icon, shared.
#define IDI_MGR_DELETE 104
#define IDI_MGR_PROPERTIES 106
#define IDI_SCEN_CRASH 168
#define IDI_MGR_EDIT 169
#define IDI_MGR_NEW_SCENARIO 170
#define IDI_SCEN_OBJECT_STATE 171
#define IDI_SCEN_POPUP 172
#define IDI_SCEN_ERROR 173
#define IDI_MGR_NEW_FILE 175
#define IDI_MGR_COPY 179
#define IDI_MGR_PASTE 180
#define IDI_MGR_DIALOG 1176

// Strings. 68 (message caption) and 77 to 80 (trigger kinds) are the wizard's, shared.
#define IDS_SCENARIO_FILE_FILTER 3
#define IDS_LOCK_FAILED 18
#define IDS_REPLACE_SCENARIO 22
#define IDS_MGR_PROPERTIES 49
#define IDS_MGR_NEW_SCENARIO 52
#define IDS_MGR_EDIT 53
#define IDS_MGR_DELETE 56
#define IDS_UNTITLED 58
#define IDS_SAVE_CHANGES 60
#define IDS_MGR_NEW_FILE 61
#define IDS_MGR_COPY 64
#define IDS_MGR_PASTE 65
#define IDS_FILE_NOT_FOUND 66
#define IDS_MGR_CAPTION 68
#define IDS_BROWSE 69
#define IDS_MGR_SAVE 70
#define IDS_MGR_SAVE_AS 71
#define IDS_MGR_OPEN 72
#define IDS_TIP_POPUP 77
#define IDS_TIP_OBJECT_STATE 78
#define IDS_TIP_TEST_RUN_ERROR 79
#define IDS_TIP_CRASH 80
#define IDS_READ_ONLY_FILE 100
#define IDS_SAVE_RECOVERY_FILE 107
#define IDS_OPEN_RECOVERY_FILE 108
#define IDS_SAVE_FAILED 111
#define IDS_LOCATE_TITLE 1183
#define IDS_LOCATE_OK 1184
#define IDS_ALREADY_ASSOCIATED 1198
#define IDS_VERSION_CONTROL 1192
#define IDS_ASSOCIATION_WRITE_FAILED 2211
#define IDS_ASSOCIATION_REFUSED 2212
