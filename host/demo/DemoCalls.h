#pragma once
// How the demo host reaches Mendpane's classes: late-bound, through their type information, as a host that
// knows no edition's own declarations does; and how it says what came back.
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace demo {

// Calls a method of the object's dual interface through its method-table slot, found in the library's
// type information, with no argument or (a property put) one object. Calling through IDispatch::Invoke would
// lose S_FALSE, which tells a cancel.
HRESULT CallBySlot(IUnknown* object, const wchar_t* name, INVOKEKIND kind, IUnknown* argument);

// A method or property put by name through IDispatch, the arguments in their declared order; a method's
// own result code when it returns one.
HRESULT InvokeByName(IUnknown* object, const wchar_t* name, WORD flags, std::vector<CComVariant> arguments);

// A text or object property read through IDispatch (empty or null when there is none).
std::wstring PropertyText(IUnknown* object, const wchar_t* name);
CComPtr<IUnknown> PropertyObject(IUnknown* object, const wchar_t* name);

// The well-known name of a result code, or "".
const wchar_t* HresultName(HRESULT hr);

// The host calls in from its main window, which the user has just used: that window is the active one, so
// a dialog opened without a parent of its own is owned by it and stays above it.
void ActivateHost(HWND mainWindow);

// One line (or more) on the demo's output, at once.
void Report(const wchar_t* format, ...);

} // namespace demo
