#pragma once
// The application object of the library: one static instance of a class derived from CWinApp. The
// library's DLL entry hands its load and unload to AfxWinDllMain, which runs InitInstance and ExitInstance.
#include <windows.h>

class CWinApp {
public:
    CWinApp() noexcept;
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs once when the library is loaded (inside the loader lock: nothing heavy). FALSE refuses the load.
    virtual BOOL InitInstance();
    // Runs once when the library is unloaded; the result is the exit code (0).
    virtual int ExitInstance();

    HINSTANCE m_hInstance = nullptr;
};

// The application object, or none.
CWinApp* AfxGetApp() noexcept;

// What the library's DllMain does: records the module, runs InitInstance on load and ExitInstance on an
// unload by FreeLibrary. At process exit nothing is torn down: other libraries may be gone already.
BOOL AfxWinDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) noexcept;

// S_OK when nothing of the framework still needs the library (no AfxOleLockApp outstanding), else S_FALSE.
HRESULT AfxDllCanUnloadNow() noexcept;
void AfxOleLockApp() noexcept;
void AfxOleUnlockApp() noexcept;

// Asks for ActiveX control hosting in dialogs. Only records the wish: the platform's control host is
// loaded on first use (AfxInitControlContainer), never inside the DLL entry.
void AfxEnableControlContainer() noexcept;
bool AfxControlContainerEnabled() noexcept;
// Loads the platform's control host (atl.dll) and registers its host window class ("AtlAxWin") and the
// framework's own (fw::kAxHostClass), once; true when hosting is available. Call it before creating
// a dialog that embeds controls.
bool AfxInitControlContainer() noexcept;

namespace fw {
// The framework's host window class for ActiveX controls named in templates (ui/AxHost.h).
inline constexpr wchar_t kAxHostClass[] = L"FwAxHost";
} // namespace fw
