#pragma once
// Strings of the version-8 edition's own features.
// The add-in's menu command: its caption with mnemonic, ";", its status-bar prompt.
#define IDS_ADDIN_MANAGER_COMMAND 21
