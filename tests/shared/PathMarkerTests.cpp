/*
 * Checks the free functions that classify marker-prefixed paths and add or remove the display
 * root, each from a table of cases whose input SCOPED_TRACE names on failure; returned BSTRs pass
 * through Take, which frees them and maps null to "<null>".
 */
#include "shared/PathMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if MENDPANE_EDITION != 8

namespace {

std::wstring Take(BSTR s)
{
    std::wstring text = s ? std::wstring(s, ::SysStringLen(s)) : L"<null>";
    ::SysFreeString(s);
    return text;
}

} // namespace

// In each accepted case the first ";;" starts at the offset equal to a marker's length: "[PX]" has
// 4 characters, so "[PX]x;;y" fails, while "[LH-FOLDER]" and "[LH-ATTACH]" both have 11 and
// ATTACH, the earlier of the two, gives kind 2. A refusal returns 1 and kind stays -1.
TEST(PathMarkers, KindIsDecidedByMarkerAndFirstSeparator)
{
    struct MarkerCase {
        const wchar_t* path;
        int result;
        long kind;
    };
    const std::vector<MarkerCase> cases = {
        {L"[PX];;Subject\\Tests", 0, 0},
        {L"[LH-TEST];;Tests\\T1", 0, 1},
        {L"[LH-ATTACH];;a.txt", 0, 2},
        {L"[LH-FOLDER];;Folder", 0, 3},
        {L"[LH-RESOURCE];;x", 0, 4},
        {L"[PX]x;;y", 1, -1},
        {L"abcdefghi;;x[LH-TEST]", 0, 1}, // the marker may stand anywhere; the separator's place decides
        {L"[LH-FOLDER];;[LH-ATTACH]", 0, 2}, // markers are tested in order
        {L"[lh-test];;x", 1, -1},
        {L"[PX]", 1, -1},
        {L"C:\\Tests\\T1", 1, -1},
        {L"", 1, -1},
        {nullptr, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"<null>");
        long kind = -1;
        EXPECT_EQ(GetPathMarkerKind(c.path, &kind), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(GetPathMarkerKind(c.path, nullptr), c.result);
    }
}

// Only kind 4 picks the resources root; null and every other kind listed, even 5, give the default
// root.
TEST(PathMarkers, DisplayRootsByKind)
{
    struct RootCase {
        const long* kind;
        const wchar_t* root;
    };
    const long kinds[] = {0, 1, 2, 3, 4, 5};
    const std::vector<RootCase> cases = {
        {nullptr, L"[Lumbra] "},       {&kinds[0], L"[Lumbra] "}, {&kinds[1], L"[Lumbra] "},
        {&kinds[3], L"[Lumbra] "},     {&kinds[4], L"[Lumbra\\Resources] "}, {&kinds[5], L"[Lumbra] "},
    };
    for (const auto& c : cases) {
        BSTR root = nullptr;
        GetRepositoryRootMarker(&root, c.kind);
        EXPECT_EQ(Take(root), c.root);
    }
    GetRepositoryRootMarker(nullptr, nullptr); // nothing to write to: nothing happens
}

// The root matches in any letter case but only when whitespace follows it; that whitespace is
// trimmed along with trailing spaces, and a null path gives a null BSTR.
TEST(PathMarkers, StripsTheDisplayRoot)
{
    struct StripCase {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const std::vector<StripCase> cases = {
        {L"[lUMBRA]   Subject\\Tests  ", L"Subject\\Tests"},
        {L"[Lumbra] Subject", L"Subject"},
        {L"[Lumbra]Subject", L"[Lumbra]Subject"},
        {L"C:\\Tests", L"C:\\Tests"},
        {L"[Lumbra\\Resources] x", L"[Lumbra\\Resources] x"},
        {L"", L""},
        {L"[Lumbra]    ", L""},
        {nullptr, L"<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"<null>");
        EXPECT_EQ(Take(StripRepositoryRootMarker(c.path)), c.expected);
    }
}

#endif
