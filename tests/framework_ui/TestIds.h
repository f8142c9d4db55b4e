/*
 * Groups the ids by range: the dialogs at 1001 to 1008, the wizard and sheet pages at 2001 to 2007
 * and 3001, the controls in blocks of ten or so from 100, and the strings from 300. Dialog and
 * page ids share one numbering with no overlap, and control ids only need to differ within their
 * own dialog.
 */
#pragma once
// Resource ids of the test-only dialogs, pages and strings.

#define IDD_DDX 1001
#define IDD_REFLECT 1002
#define IDD_AX 1003
#define IDD_OUTER 1004
#define IDD_INNER 1005
#define IDD_FIREWALL 1006
#define IDD_PLAIN 1007
#define IDD_LIST 1008

// The four wizard ids must stay consecutive: the wizard tests find a page's index as its id minus
// IDD_WIZ1, so IDD_WIZ3 is index 2.
#define IDD_WIZ1 2001
#define IDD_WIZ2 2002
#define IDD_WIZ3 2003
#define IDD_WIZ4 2004
#define IDD_AXPAGE 2005
#define IDD_PLAINPAGE 2006
#define IDD_NUMBERPAGE 2007

#define IDC_NAME 100
#define IDC_NUMBER 101
#define IDC_UNSIGNED 102
#define IDC_FLAG 103
#define IDC_RADIO1 104
#define IDC_RADIO2 105
#define IDC_RADIO3 106
#define IDC_KIND 107
#define IDC_AFTER_GROUP 108

#define IDC_DRAWN_SELF 110
#define IDC_DRAWN_PARENT 111
#define IDC_REDRAW 112
#define IDC_COMBO 113

#define IDC_AX 120
#define IDC_FIRE 121

#define IDC_OPEN 130
#define IDC_ASK 131
#define IDC_ANSWER 132

#define IDC_THROW 140
#define IDC_TIMER_THROW 141

#define IDC_PAGE_EDIT 150
#define IDC_PAGE_LABEL 151

#define IDC_LISTVIEW 170
#define IDC_LISTBOX 171
#define IDC_SELECTED 172
#define IDC_COLOURED 173

#define IDD_PELLPAGE 3001
#define IDC_PP_STATIC 160
#define IDC_PP_EDIT 161
#define IDC_PP_EDIT_OFF 162
#define IDC_PP_BUTTON 163
#define IDC_PP_BUTTON_OFF 164
#define IDC_PP_CHECK 165
#define IDC_PP_LIST 166
#define IDC_PP_COMBO 167
#define IDC_PP_LISTVIEW 168
#define IDC_PP_GROUP 169

#define IDS_GREETING 300
#define IDS_PATTERN 301
#define IDS_LONG 302
#define IDS_WIZARD_TITLE 303
