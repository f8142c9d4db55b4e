#pragma once
// String resources of the shared services.
#define IDS_COMPLEX_VALUE 43
// The warning that a drive lacks the space a new folder needs (%s: the drive root). Asked for as 88891,
// which the loader reads as its low word.
#define IDS_FREE_SPACE_WARNING 23355
