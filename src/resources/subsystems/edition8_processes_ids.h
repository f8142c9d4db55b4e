#pragma once
// Strings of the version-8 edition's process pages.
// Shown in place of the running processes when the system's process list cannot be read.
#define IDS_WIZ_PROCESS_LIST_UNREADABLE 4107
