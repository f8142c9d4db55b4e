#pragma once
// Raises the library's COM error carrying an HRESULT (allocation failures raise E_OUTOFMEMORY).
#include <windows.h>

[[noreturn]] void RaiseComError(HRESULT hr);
