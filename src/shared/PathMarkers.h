#pragma once
// Test-repository path markers: a repository path is a marker, the separator ";;" and the rest. Paths shown
// to the user may carry a display root in front, which StripRepositoryRootMarker removes. The version-8
// edition has an older marker family of its own instead.
#include <windows.h>
#include <oleauto.h>

#if MENDPANE_EDITION != 8

// Marker kinds, in the order the markers are tested.
enum PathMarkerKind : long {
    kMarkerPX = 0,       // "[PX]"
    kMarkerTest = 1,     // "[LH-TEST]"
    kMarkerAttach = 2,   // "[LH-ATTACH]"
    kMarkerFolder = 3,   // "[LH-FOLDER]"
    kMarkerResource = 4, // "[LH-RESOURCE]"
};

// 0 when the path is marked (its kind written to `kind` when given), 1 for a null, empty or unmarked path.
int GetPathMarkerKind(const wchar_t* path, long* kind);
// The display root for a kind: "[Lumbra\Resources] " for resources, "[Lumbra] " otherwise.
void GetRepositoryRootMarker(BSTR* out, const long* kind);
// A new copy of path without a leading "[Lumbra] " root (any letter case) and trimmed; null for null.
BSTR StripRepositoryRootMarker(const wchar_t* path);

#endif
