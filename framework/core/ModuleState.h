#pragma once
// Which module's resources (dialog templates, strings, images) the framework loads from.
// A COM method or export of the library switches to the library's own module for its duration with
// CModuleStateScope; code that runs without a switch uses the module that was set last (the process's
// exe when nothing was set).
#include <windows.h>

namespace fw {

HINSTANCE ResourceHandle();
void SetResourceHandle(HINSTANCE module);

// The module the library was loaded as; set once by the DLL entry.
HINSTANCE LibraryModule();
void SetLibraryModule(HINSTANCE module);

class CModuleStateScope {
public:
    explicit CModuleStateScope(HINSTANCE module = LibraryModule());
    ~CModuleStateScope();
    CModuleStateScope(const CModuleStateScope&) = delete;
    CModuleStateScope& operator=(const CModuleStateScope&) = delete;

private:
    HINSTANCE previous_;
};

} // namespace fw

inline HINSTANCE AfxGetResourceHandle() { return fw::ResourceHandle(); }

// Switches to the library's own resources until the end of the enclosing scope.
#define MENDPANE_MANAGE_STATE() ::fw::CModuleStateScope mendpaneModuleState_
