#pragma once
// The library's application object and COM module.
#include "com/ComModule.h"
#include "core/WinApp.h"

// The COM module: object map, lock count, class factories, the library's own type library.
extern CComModule g_module;

class CMendpaneApp : public CWinApp {
public:
    // Enables control hosting for the dialogs (the host's controls sit in them), then initialises the COM
    // module with the object map, the library's instance and the type library's identifier.
    BOOL InitInstance() override;
    // Terminates the COM module (its cached class factories go).
    int ExitInstance() override;
};
