#pragma once
// String resources of the shared services.
#define IDS_COMPLEX_VALUE 43
