#pragma once
// String ids of the manager's version-control commands (the menu's command ids and its caption are in
// management_ids.h).

#define IDS_VC_SAVE_BEFORE_CHECK_IN 129 // "In order to check in the recovery file it should be saved.\n..."
#define IDS_VC_CHECK_IN_QUESTION 130    // "Check in %s?"
#define IDS_VC_CHECK_IN_FAILED_FILE 131 // "Failed to check in %s"
#define IDS_VC_CHECK_IN_FAILED 1193
#define IDS_VC_CHECK_OUT_FAILED 1194
#define IDS_VC_UNDO_CHECK_OUT_FAILED 1195
#define IDS_VC_VERSION_HISTORY_FAILED 1196
#define IDS_VC_BASELINE_HISTORY_FAILED 1197
#define IDS_VC_CHECKED_OUT_BY_OTHER 1199 // the file's path, then the user
#define IDS_VC_UNDO_CHECK_OUT_QUESTION 1200
