#pragma once
// Messages of this edition's Finish when a new recovery function cannot be added to its library file.
// Each takes the function's name, then the library as the operation names it.
#define IDS_APPEND8_NOT_FOUND 2281
#define IDS_APPEND8_NOT_WRITABLE 2282
#define IDS_APPEND8_ENCODING 2283
#define IDS_APPEND8_DECLARED 2284
// Follows each of them: what became of the scenario and what the tester can do.
#define IDS_APPEND8_FINISH_REFUSED 2285
