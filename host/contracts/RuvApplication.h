#pragma once
// The host framework library RuvApplicationU.
#include <windows.h>
#include <unknwn.h>

extern "C" {
// The current test object (answering ICurrentTest), or null when there is none.
HRESULT WINAPI RuvGetCurrentTest(IUnknown** test);
// 1 when the current test is a template (the version-10 host's library has this export).
long WINAPI RuvGetCurrentTestIsTemplate();
}
