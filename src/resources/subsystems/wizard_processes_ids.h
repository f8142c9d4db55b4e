#pragma once
// Resource ids of the wizard's two process pages: the application crash trigger (155) and the
// close-processes operation (123). The templates are wizard_ids.h's; the remove button shares the operation
// list's delete icon (104).

#define IDI_WIZ_NEW_PROCESS 107

#define IDC_WIZ_ADD_SELECTED_PROCESSES 1003
#define IDC_WIZ_REMOVE_PROCESS 1007
#define IDC_WIZ_NEW_PROCESS 1011
#define IDC_WIZ_PROCESS_NAMES 1104
#define IDC_WIZ_RUNNING_PROCESSES 1105

#define IDS_WIZ_PROCESS_EXISTS 46      // "This process already exists in the list."
#define IDS_WIZ_ADD_NEW_PROCESS 94     // "Add New Process"
#define IDS_WIZ_REMOVE_PROCESS 95      // "Remove Process"
#define IDS_WIZ_PROCESS_BAD_CHARS 104  // the characters a process name cannot contain
#define IDS_WIZ_PROCESS_NAME_EMPTY 106 // "You must type a process name"
