#pragma once
// How every wizard test meets the stand-ins: reset scripting, a new rack and an untitled scenario file on it.
#include <windows.h>

#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComPtr.h"

namespace flowtest {

void OpenStandinSession(CComPtr<IHostScript>& script, CComPtr<IObjectRack>& rack,
                        CComPtr<IRecoveryRepository>& repository);
void CloseStandinSession(CComPtr<IHostScript>& script, CComPtr<IObjectRack>& rack,
                         CComPtr<IRecoveryRepository>& repository);

} // namespace flowtest
