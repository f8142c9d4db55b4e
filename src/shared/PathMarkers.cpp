#include "shared/PathMarkers.h"

#if MENDPANE_EDITION != 8

#include "shared/BstrString.h"
#include "com/ComError.h"

#include <cwchar>
#include <iterator>

namespace {

struct Marker {
    const wchar_t* text;
    long kind;
};

constexpr Marker kMarkers[] = {
    {L"[PX]", kMarkerPX},
    {L"[LH-TEST]", kMarkerTest},
    {L"[LH-ATTACH]", kMarkerAttach},
    {L"[LH-FOLDER]", kMarkerFolder},
    {L"[LH-RESOURCE]", kMarkerResource},
};

constexpr wchar_t kRoot[] = L"[Lumbra] ";
constexpr wchar_t kResourceRoot[] = L"[Lumbra\\Resources] ";

} // namespace

int GetPathMarkerKind(const wchar_t* path, long* kind)
{
    if (!path || !*path)
        return 1;
    const wchar_t* separator = std::wcsstr(path, L";;");
    if (!separator)
        return 1;
    const size_t separatorAt = static_cast<size_t>(separator - path);
    // The marker only has to occur somewhere; what decides is where the first separator stands.
    for (const Marker& m : kMarkers) {
        if (std::wcsstr(path, m.text) && separatorAt == std::wcslen(m.text)) {
            if (kind)
                *kind = m.kind;
            return 0;
        }
    }
    return 1;
}

void GetRepositoryRootMarker(BSTR* out, const long* kind)
{
    if (!out)
        return;
    *out = ::SysAllocString(kind && *kind == kMarkerResource ? kResourceRoot : kRoot);
    if (!*out)
        fw::ThrowHr(E_OUTOFMEMORY);
}

BSTR StripRepositoryRootMarker(const wchar_t* path)
{
    if (!path)
        return nullptr;
    constexpr size_t rootLength = std::size(kRoot) - 1;
    // Only the tests' root is cut: the resources root stays, so a resource path and a test path with the
    // same rest never read as the same file when duplicates are looked for.
    if (_wcsnicmp(path, kRoot, rootLength) != 0)
        return CBstrString(path).Detach();
    CBstrString rest(path + rootLength);
    rest.TrimLeft();
    rest.TrimRight();
    return rest.Detach();
}

#endif
