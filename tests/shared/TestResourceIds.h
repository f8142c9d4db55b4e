#pragma once
// String resources compiled into the test executable.
#define IDS_TEST_TEXT_510 1510
#define IDS_TEST_TEXT_511 1511
#define IDS_TEST_TEXT_600 1600
#define IDS_TEST_PATTERN 1700
#define IDS_TEST_SHORT 1701
#define IDS_TEST_MISSING 1999
