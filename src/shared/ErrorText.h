#pragma once
// Message texts of HRESULTs and of the host's replay errors. The replay texts and the two generic
// interface-error texts come from the host's resource library "PellBaseLibResU.dll", loaded on first use
// from the host executable's folder; without it (and always in the version-8 edition) from the texts built
// into this library.
#include <windows.h>
#include <oleauto.h>

// The host's replay errors: kReplayErrorFirst + k for k = 0 to 22.
constexpr HRESULT kReplayErrorFirst = static_cast<HRESULT>(0x80040200);
constexpr HRESULT kReplayErrorLast = static_cast<HRESULT>(0x80040216);

// Stores a new BSTR with the text of hr in *out (what *out held is not freed); null out makes and drops
// the text. A code without a text gives an empty string.
void GetErrorText(HRESULT hr, BSTR* out);
// Replaces *text by the text of a replay error (with the object's name where the text has one), or by
// GetErrorText for any other HRESULT. A null text does nothing.
void GetReplayErrorText(HRESULT hr, const wchar_t* objectName, BSTR* text);

#if MENDPANE_EDITION != 8
// The resource library, loaded without running or resolving its code; 0 when it cannot be loaded (tried
// again on the next call).
HMODULE LoadBaseLibResources();
#endif
// Frees the resource library and the texts taken from it.
void FreeBaseLibResources();
// Tests point the library's lookup at another folder (null: the host executable's folder again).
void SetBaseLibFolderForTesting(const wchar_t* folder);
