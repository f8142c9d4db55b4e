#pragma once
// Resource ids of the wizard's object-state trigger: the object selection page (114), the object properties
// page (117), the Edit Properties dialog (154), the row images of the property grids and their strings. The
// page ids, the pointing hand and the side art are the wizard's (wizard_ids.h).

#define IDD_WIZ_EDIT_PROPERTIES 154

// Row images of the property grids (also the properties viewer's).
#define IDB_VALUE_PATTERN 160
#define IDB_VALUE_PLAIN 161

// object selection (114); the pointing hand is IDC_WIZ_POINTING_HAND (1029)
#define IDC_WIZ_OBJECT_TREE 1027
// object properties (117)
#define IDC_WIZ_OBJECT_EDIT_PROPERTIES 1015
#define IDC_WIZ_OBJECT_GRID 1114
#define IDC_WIZ_OBJECT_VALUE_EDIT 1130
#define IDC_WIZ_OBJECT_REGEX 1131
#define IDC_WIZ_OBJECT_VALUE_LABEL 1158
#define IDC_WIZ_OBJECT_VALUE_EDITOR 1211
// Edit Properties (154)
#define IDC_EDIT_PROPERTIES_GRID 1114

#define IDS_WIZ_OBJECT_SELECTION_TITLE 102 // "Object Selection - Object State Trigger"
