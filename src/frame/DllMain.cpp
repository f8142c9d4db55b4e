// The library's entry: records the module and runs the application object's InitInstance/ExitInstance.
// Nothing here calls COM or loads a type library (the loader lock is held).
#include <windows.h>
#include "core/WinApp.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return AfxWinDllMain(instance, reason, reserved);
}
