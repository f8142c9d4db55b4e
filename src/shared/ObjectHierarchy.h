#pragma once
// The hierarchy of a test object: the object and its ancestors found through the "parent" property, kept as
// one column of VT_DISPATCH test objects, the outermost ancestor in row 0. Every walk up the parents ends on
// an empty parent, on a value that is no object, on an object met before (same COM identity) and at
// kMaxHierarchyDepth levels, so a damaged chain never hangs or grows without bound.
#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "HostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"

constexpr size_t kMaxHierarchyDepth = 64;

enum class RackHandOver {
    kBestEffort, // objects without IObjectRackClient, or whose SetRack fails, are kept
    kRequired,   // such an object ends the walk with a failure
};

// Walks up from start (innermost first in chain). A failing "parent" read fails the walk.
HRESULT WalkParents(IUnknown* start, IObjectRack* rack, RackHandOver rule, std::vector<CComPtr<IDispatch>>& chain);
// A one-column VARIANT array of the objects, the last of chain in row 0 (outermost first).
void MakeHierarchyArray(const std::vector<CComPtr<IDispatch>>& innermostFirst, CPellSafeArray& array);
// True when both answer the same IUnknown.
bool SameComObject(IUnknown* first, IUnknown* second);
