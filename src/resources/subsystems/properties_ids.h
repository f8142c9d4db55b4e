#pragma once
// Resource ids of the read-only Recovery Scenario Properties viewer: its seven page templates, their
// controls and strings. The post-recovery option texts (34 to 39), the error texts (26, 85 to 90) and the
// grid's "Type" header (5) are the wizard's and the operation list's strings.

#define IDD_PROP_GENERAL 147
#define IDD_PROP_POPUP 148
#define IDD_PROP_ERROR 149
#define IDD_PROP_CRASH 150
#define IDD_PROP_ACTIONS 151
#define IDD_PROP_POST_RECOVERY 152
#define IDD_PROP_OBJECT_STATE 153

// General (147)
#define IDC_PROP_FILE 1148
#define IDC_PROP_NAME 1149
#define IDC_PROP_DESCRIPTION 1008
// Pop-up window (148)
#define IDC_PROP_TITLE_USED 1132
#define IDC_PROP_TITLE_REGEX 1133
#define IDC_PROP_TEXT_REGEX 1135
#define IDC_PROP_TEXT_USED 1136
#define IDC_PROP_TITLE 1137
#define IDC_PROP_TEXT 1147
// Test run error (149)
#define IDC_PROP_ERROR_TEXT 1150
#define IDC_PROP_ERROR_DESCRIPTION 1138
// Application crash (150)
#define IDC_PROP_PROCESSES 1002
// Recovery operations (151)
#define IDC_PROP_OPERATIONS 1151
// Post-recovery operation (152)
#define IDC_PROP_OPTION 1152
// Object state (153)
#define IDC_PROP_OBJECT_TREE 1027
#define IDC_PROP_OBJECT_GRID 1114

#define IDS_PROP_CAPTION 40     // "Recovery Scenario Properties"
#define IDS_PROP_PROPERTY 41    // "Property"
#define IDS_PROP_VALUE 42       // "Value"
#define IDS_PROP_CLOSE 73       // "Close"
#define IDS_PROP_ANY_ERROR_TEXT 109        // the wizard's "Any error"
#define IDS_PROP_ANY_ERROR_DESCRIPTION 110 // the wizard's description of any error
