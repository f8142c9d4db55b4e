#pragma once
// String ids the framework loads from the module's resources (AfxGetResourceHandle()): the module that
// uses the framework's data exchange carries these texts in its string table. Plain defines, so resource
// scripts can include this file.
#define FW_IDS_PARSE_INT 0xF110  // a text that is not a whole number
#define FW_IDS_PARSE_UINT 0xF111 // a text that is not a whole number of 0 or more
#define FW_IDS_PARSE_REAL 0xF113 // a text that is not a number
