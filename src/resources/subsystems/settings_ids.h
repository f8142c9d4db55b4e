#pragma once
// The Recovery tab of the host's Test Settings sheet: its page, icons and strings. The trigger icons, the
// Properties icon and the texts it shares with the manager are the manager's (management_ids.h).
#include "management_ids.h"

#define IDD_RECOVERY_PP 115

#define IDC_PP_SCENARIO_LIST 1002
#define IDC_PP_ADD 1003
#define IDC_PP_PROPERTIES 1006
#define IDC_PP_REMOVE 1007
#define IDC_PP_DESCRIPTION 1008
#define IDC_PP_TITLE 1013
#define IDC_PP_MOVE_UP 1046
#define IDC_PP_MOVE_DOWN 1047
#define IDC_PP_SET_AS_DEFAULT 1160
#define IDC_PP_ACTIVATION 1181

// Button icons: Add is the process pages' plus (107, drawn once), move up, remove and move down are the
// wizard's (103, 104, 105), Properties the manager's.
#define IDI_PP_ADD 107
// Row icon of a scenario whose file is gone (the trigger icons are the manager's: 168, 171, 172, 173).
#define IDI_SCEN_NOT_FOUND 190

#define IDS_PP_TITLE 1
#define IDS_PP_HELP_FILE 2
#define IDS_PP_COLUMN_NAME 12
#define IDS_PP_COLUMN_FILE 13
#define IDS_PP_SET_DEFAULT_FAILED 45
#define IDS_PP_TIP_ADD 47
#define IDS_PP_TIP_REMOVE 48
#define IDS_PP_TIP_MOVE_UP 50
#define IDS_PP_TIP_MOVE_DOWN 51
#define IDS_PP_ALREADY_ASSOCIATED 92
#define IDS_PP_DIFFERENT_FILE 93
#define IDS_ACTIVATION_EVERY_STEP 97
#define IDS_ACTIVATION_ON_ERROR 98
#define IDS_ACTIVATION_NEVER 99
#define IDS_PP_SCENARIO_NOT_FOUND 101
