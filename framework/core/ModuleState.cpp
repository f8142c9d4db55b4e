#include "core/ModuleState.h"

namespace fw {
namespace {
// All calls arrive on the host's user-interface thread; thread-local keeps a stray worker from
// switching another thread's resources.
thread_local HINSTANCE t_resource = nullptr;
HINSTANCE g_library = nullptr;
} // namespace

HINSTANCE ResourceHandle() { return t_resource ? t_resource : (g_library ? g_library : GetModuleHandleW(nullptr)); }
void SetResourceHandle(HINSTANCE module) { t_resource = module; }
HINSTANCE LibraryModule() { return g_library ? g_library : GetModuleHandleW(nullptr); }
void SetLibraryModule(HINSTANCE module) { g_library = module; }

CModuleStateScope::CModuleStateScope(HINSTANCE module) : previous_(t_resource) { t_resource = module; }
CModuleStateScope::~CModuleStateScope() { t_resource = previous_; }

} // namespace fw
