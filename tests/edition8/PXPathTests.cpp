/*
 * Exercises the repository path functions: markers and roots, display and simple marked forms,
 * tagged field paths, test-id paths, and the host-backed relative and resolve checks. Every
 * function that hands out a BSTR is checked through Take, which copies the result and frees it, so
 * each returned string is taken exactly once. CheckConversions drives a string-to-string converter
 * over a table of inputs, expected HRESULTs and outputs. Tagged builds tagged paths from
 * positional fields, so expectations do not spell out the tags by hand.
 */
#include "edition8/PXPathMarkers.h"

#include "shared/HostServices.h"

#include "StandinSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text that stands for "no string returned", so null and real outputs can be compared as wide
// strings in one EXPECT_EQ.
constexpr wchar_t kNull[] = L"<null>";

// Takes ownership of s: the copy uses the BSTR's stored length, not a terminator, and s must not
// be used afterwards.
std::wstring Take(BSTR s)
{
    std::wstring text = s ? std::wstring(s, ::SysStringLen(s)) : kNull;
    ::SysFreeString(s);
    return text;
}

// SCOPED_TRACE needs printable text, so a null input path is shown as the sentinel.
const wchar_t* Shown(const wchar_t* path)
{
    return path ? path : kNull;
}

// A path-to-path function's answer for one input.
struct Conversion {
    const wchar_t* path;
    // The HRESULT the converter must return for this input.
    HRESULT hr;
    const wchar_t* expected; // kNull: no string handed out
};

// For each case, out starts as a non-null dummy, so the converter must write out on every path: a
// string on success, or null, which Take turns into kNull.
void CheckConversions(HRESULT (*convert)(const wchar_t*, BSTR*), const std::vector<Conversion>& cases)
{
    for (const Conversion& c : cases) {
        SCOPED_TRACE(Shown(c.path));
        BSTR out = reinterpret_cast<BSTR>(1); // whatever the caller left there is neither read nor freed
        EXPECT_EQ(convert(c.path, &out), c.hr);
        EXPECT_EQ(Take(out), c.expected);
    }
}

// A tagged path from its ten fields (null: the field is left out).
std::wstring Tagged(const std::vector<const wchar_t*>& fields)
{
    // Field i is written as tag number i + 1, so tags are 1-based; a null field is skipped but
    // later fields keep their numbers. For example, {L"[PX]", L"f2"} gives "#1#[PX]#1##2#f2#2#".
    std::wstring path;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i])
            continue;
        const std::wstring tag = L"#" + std::to_wstring(i + 1) + L"#";
        path += tag + fields[i] + tag;
    }
    return path;
}

} // namespace

TEST(PXPaths, MarkersAndRoots)
{
    BSTR root = nullptr;
    // The same BSTR variable is reused; Take has already freed the previous value before the next
    // call writes into it.
    GetRepositoryRootMarker(&root);
    EXPECT_EQ(Take(root), L"[Lumbra] ");
    GetRepositoryDisplayMarker(&root);
    EXPECT_EQ(Take(root), L"[Lumbra Hub]");
    // A null out-pointer must be accepted without a crash; the return value is not checked here.
    GetRepositoryRootMarker(nullptr);
    GetRepositoryDisplayMarker(nullptr);

    struct KindCase {
        const wchar_t* path;
        int kind;
    };
    // GetPXPathKind returns 0 only when the exact upper-case marker starts the path and is
    // followed at once by the separator; the shortest such path is "[PX];;".
    const std::vector<KindCase> kinds = {
        {L"[PX];;Subject;;Test1", 0},
        {L"[PX];;", 0},
        {L"x[PX];;", 1},         // the marker must be at the start
        {L"[PX]a;;b", 1},        // its first separator right after it
        {L"[px];;Subject;;T", 1}, // and in its own letter case
        {L"[PX]", 1},
        {L"", 1},
        {nullptr, 1},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(Shown(c.path));
        EXPECT_EQ(GetPXPathKind(c.path), c.kind);
    }

    // IsRootMarkedPath returns 0 for an accepted root. The GetRepositoryDisplayMarker text and the
    // simple marked form are both refused.
    const std::vector<KindCase> rooted = {
        {L"[Lumbra] Subject", 0},
        {L"[LUMBRA]Subject", 0},      // the display root in any letter case, its blank not needed
        {L"  \t[lumbra] Subject", 0}, // after leading white space
        {L"[Praxdeck] Subject", 0},
        {L"[PRAXDECK] Subject", 0},
        {L"[Praxdeck]Subject", 1}, // the older root only with its blank
        {L"[Lumbra Hub]Subject", 1},
        {L"x[Lumbra] Subject", 1},
        {L"[PX];;Subject;;T", 1},
        {L"", 1},
        {nullptr, 1},
    };
    for (const KindCase& c : rooted) {
        SCOPED_TRACE(Shown(c.path));
        EXPECT_EQ(IsRootMarkedPath(c.path), c.kind);
    }
}

TEST(PXPaths, DisplayForms)
{
    // Every path IsRootMarkedPath accepts has a display form.
    CheckConversions(MakeRepositoryDisplayPath, {
                                                    {L"[Lumbra] Subject\\T1", S_OK, L"[Lumbra] Subject\\T1"},
                                                    {L"[Praxdeck] Subject\\T1", S_OK, L"[Lumbra] Subject\\T1"},
                                                    {L"[lumbra] Subject", S_OK, L"[Lumbra] Subject"},
                                                    {L"[LUMBRA]Subject", S_OK, L"[Lumbra] Subject"},
                                                    {L"  [praxdeck] Subject", S_OK, L"[Lumbra] Subject"},
                                                    {L"[Praxdeck]Subject", E_FAIL, kNull},
                                                    {L"[Lumbra Hub]Subject", E_FAIL, kNull},
                                                    {L"C:\\Tests", E_FAIL, kNull},
                                                    {L"  \t", E_INVALIDARG, kNull},
                                                    {L"", E_INVALIDARG, kNull},
                                                    {nullptr, E_INVALIDARG, kNull},
                                                });
    // This function reports a null out-pointer as E_INVALIDARG, while the other converters below
    // report E_POINTER.
    EXPECT_EQ(MakeRepositoryDisplayPath(L"[Lumbra] x", nullptr), E_INVALIDARG);
    // Four spellings of the roots, with differing case, blanks and leading space, all normalise to
    // the same display text.
    for (const wchar_t* path : {L"[Lumbra] a", L"[lumbra]a", L" [Praxdeck] a", L"[PRAXDECK] a"}) {
        SCOPED_TRACE(path);
        BSTR out = nullptr;
        EXPECT_EQ(IsRootMarkedPath(path), 0);
        EXPECT_EQ(MakeRepositoryDisplayPath(path, &out), S_OK);
        EXPECT_EQ(Take(out), L"[Lumbra] a");
    }

    // A marked path's two fields are joined with a backslash under the root marker. Drive-letter
    // and UNC paths pass through unchanged. Root-relative paths, already rooted paths and the
    // empty string are refused.
    CheckConversions(ResolvePXPath, {
                                        {L"[PX];;Subject\\Folder;;Test1", S_OK, L"[Lumbra] Subject\\Folder\\Test1"},
                                        {L"[PX];;Subject;;ab", S_OK, L"[Lumbra] Subject\\ab"},
                                        // One character after the separator is not a second field.
                                        {L"[PX];;Subject;;T", S_OK, L"[Lumbra] Subject"},
                                        {L"[PX];;Subject;;", S_OK, L"[Lumbra] Subject"},
                                        {L"[PX];;", E_FAIL, kNull},
                                        {L"[PX];;Subject", E_FAIL, kNull},
                                        {L"[PX]a;;b;;c", E_FAIL, kNull},
                                        {L"C:\\Tests", S_OK, L"C:\\Tests"},
                                        {L"c:", S_OK, L"c:"},
                                        {L"\\\\server\\share\\T1", S_OK, L"\\\\server\\share\\T1"},
                                        {L"\\Tests", E_FAIL, kNull},
                                        {L"[Lumbra] Subject", E_FAIL, kNull},
                                        {L"", E_FAIL, kNull},
                                        {nullptr, E_FAIL, kNull},
                                    });
    EXPECT_EQ(ResolvePXPath(L"C:\\Tests", nullptr), E_POINTER);

    // Strips leading white space, the root in any case, and the blanks after it. The
    // GetRepositoryDisplayMarker text is not a root here.
    CheckConversions(StripRootMarker, {
                                          {L"  [LUMBRA]   Subject\\T1", S_OK, L"Subject\\T1"},
                                          {L"[Praxdeck] Subject", S_OK, L"Subject"},
                                          {L"[praxdeck]Subject", S_OK, L"Subject"},
                                          {L"[Lumbra Hub] Subject", E_FAIL, kNull},
                                          {L"C:\\Tests", E_FAIL, kNull},
                                          {nullptr, E_FAIL, kNull},
                                      });
    // The counterpart for the GetRepositoryDisplayMarker text, matched in any case; a path with
    // nothing after it yields an empty string, not a failure.
    CheckConversions(StripDisplayRootMarker, {
                                                 {L" [lumbra hub]  Subject", S_OK, L"Subject"},
                                                 {L"[Lumbra Hub]", S_OK, L""},
                                                 {L"[Lumbra] Subject", E_FAIL, kNull},
                                             });
    EXPECT_EQ(StripRootMarker(L"[Lumbra] x", nullptr), E_POINTER);
    EXPECT_EQ(StripDisplayRootMarker(L"[Lumbra Hub] x", nullptr), E_POINTER);

    // Only the exact-case root followed by its blank is accepted. The rest of the path becomes the
    // first field and the second field is left empty: "[Lumbra] Subject\\T1" becomes
    // "[PX];;Subject\\T1;;".
    CheckConversions(ConvertMarkedPathToPX, {
                                                {L"[Lumbra] Subject\\T1", S_OK, L"[PX];;Subject\\T1;;"},
                                                {L"[Praxdeck] Subject", S_OK, L"[PX];;Subject;;"},
                                                {L"[lumbra] Subject", E_FAIL, kNull},
                                                {L"C:\\Tests", E_FAIL, kNull},
                                                {nullptr, E_FAIL, kNull},
                                            });
    EXPECT_EQ(ConvertMarkedPathToPX(L"[Lumbra] x", nullptr), E_POINTER);

    BSTR out = nullptr;
    // The two parts are joined with a backslash under the root marker.
    EXPECT_EQ(FormatLumbraPath(L"Subject", L"T1", &out), S_OK);
    EXPECT_EQ(Take(out), L"[Lumbra] Subject\\T1");
    EXPECT_EQ(FormatLumbraPath(L"Subject", L"T1", nullptr), E_POINTER);
}

TEST(PXPaths, SimpleMarkedPaths)
{
    struct RoundTrip {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* path;
    };
    // SplitMarkedPath splits at the first separator after the marker, so a separator inside the
    // second field survives the round trip.
    const std::vector<RoundTrip> trips = {
        {L"Subject\\Folder", L"Test1", L"[PX];;Subject\\Folder;;Test1"},
        {L"", L"", L"[PX];;;;"},
        {L"Subject", L"a;;b", L"[PX];;Subject;;a;;b"}, // the second field may hold the separator
    };
    for (const RoundTrip& t : trips) {
        SCOPED_TRACE(t.path);
        BSTR path = nullptr, first = nullptr, second = nullptr;
        // ASSERT, because the rest of the iteration dereferences path.
        ASSERT_EQ(FormatPXPath(t.first, t.second, &path), S_OK);
        EXPECT_EQ(std::wstring(path), t.path);
        EXPECT_EQ(SplitMarkedPath(path, &first, &second), S_OK);
        EXPECT_EQ(Take(first), t.first);
        EXPECT_EQ(Take(second), t.second);
        // Either field alone.
        EXPECT_EQ(SplitMarkedPath(path, nullptr, &second), S_OK);
        EXPECT_EQ(Take(second), t.second);
        EXPECT_EQ(SplitMarkedPath(path, &first, nullptr), S_OK);
        EXPECT_EQ(Take(first), t.first);
        ::SysFreeString(path);
    }
    EXPECT_EQ(FormatPXPath(L"a", L"b", nullptr), E_POINTER);

    struct SplitCase {
        const wchar_t* path;
        HRESULT hr;
    };
    // Inputs lacking the marker or the second separator.
    const std::vector<SplitCase> refused = {
        {L"[PX];;Subject", E_FAIL}, {L"[PX];", E_FAIL}, {L";;", E_FAIL}, {L"", E_FAIL}, {nullptr, E_FAIL},
    };
    for (const SplitCase& c : refused) {
        SCOPED_TRACE(Shown(c.path));
        // Both outputs start as non-null dummies, so the check below shows each is set to null on
        // failure.
        BSTR first = reinterpret_cast<BSTR>(1), second = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(SplitMarkedPath(c.path, &first, &second), c.hr);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
    }
    // Asking for neither field is refused with E_POINTER.
    EXPECT_EQ(SplitMarkedPath(L"[PX];;a;;b", nullptr, nullptr), E_POINTER);
}

TEST(PXPaths, TaggedPaths)
{
    BSTR made = nullptr;
    // Argument order is not field order: the second argument lands in field 4 and the third in
    // field 3. The integer is written as text in field 8, field 1 holds "[PX]", and the kind word
    // in field 10 is re-cased, here to "ApplicationArea".
    ASSERT_EQ(FormatBusinessComponentPath(L"f2", L"f4", L"f3", L"f5", L"f6", L"f7", -42, L"f9", &made,
                                          L"applicationarea"),
              S_OK);
    const std::wstring path = Take(made);
    EXPECT_EQ(path, Tagged({L"[PX]", L"f2", L"f3", L"f4", L"f5", L"f6", L"f7", L"-42", L"f9", L"ApplicationArea"}));

    struct KindWord {
        const wchar_t* kind;
        const wchar_t* field;
    };
    // Recognised kind words are written in their canonical case; an unknown or null kind becomes
    // "Test".
    for (const KindWord& k : std::vector<KindWord>{{L"BUSINESSCOMPONENT", L"BusinessComponent"},
                                                   {L"Test", L"Test"},
                                                   {L"Other", L"Test"},
                                                   {nullptr, L"Test"}}) {
        SCOPED_TRACE(Shown(k.kind));
        BSTR field = nullptr;
        ASSERT_EQ(FormatBusinessComponentPath(L"a", L"", L"", L"", L"", L"b", 1, L"", &made, k.kind), S_OK);
        EXPECT_TRUE(ExtractMarkerField(made, &field, 10));
        EXPECT_EQ(Take(field), k.field);
        ::SysFreeString(made);
    }
    // A null out-pointer gives E_POINTER even when the kind is also null.
    EXPECT_EQ(FormatBusinessComponentPath(L"a", L"", L"", L"", L"", L"b", 1, L"", nullptr, nullptr), E_POINTER);

    // Fields are read between the first tag and its next occurrence.
    struct FieldCase {
        std::wstring path;
        int n;
        bool found;
        const wchar_t* field;
    };
    // A tag with no closing tag is not found. With repeated tags, the field ends at the tag's
    // second occurrence, so "#3#a#3#b#3#" yields "a". A tag number absent from the path is not
    // found.
    const std::vector<FieldCase> fields = {
        {path, 2, true, L"f2"},
        {path, 8, true, L"-42"},
        {L"#3#abc", 3, false, nullptr},
        {L"#3#a#3#b#3#", 3, true, L"a"},
        {L"#3##3#", 3, true, L""},
        {L"#1#x#1#", 11, false, nullptr},
        {L"", 1, false, nullptr},
    };
    for (const FieldCase& c : fields) {
        SCOPED_TRACE(c.path + L" field " + std::to_wstring(c.n));
        // In/out strings: raw BSTRs, as the host passes them.
        BSTR field = ::SysAllocString(L"untouched");
        EXPECT_EQ(ExtractMarkerField(c.path.c_str(), &field, c.n), c.found);
        EXPECT_EQ(Take(field), c.found ? c.field : L"untouched");

        BSTR replaced = ::SysAllocString(c.path.c_str());
        // Returns whether the field was found; when it is not, the string keeps its original text.
        EXPECT_EQ(ReplaceTaggedField(&replaced, L"new", c.n), c.found);
        if (c.found) {
            field = nullptr;
            EXPECT_TRUE(ExtractMarkerField(replaced, &field, c.n));
            EXPECT_EQ(Take(field), L"new");
            // Take is used here only to free the rewritten string.
            Take(replaced);
        } else {
            EXPECT_EQ(Take(replaced), c.path);
        }
    }
    // Only the text between the tags changes; anything after the closing tag is kept.
    BSTR tail = ::SysAllocString(L"#2#old#2#rest");
    EXPECT_TRUE(ReplaceTaggedField(&tail, L"x", 2));
    EXPECT_EQ(Take(tail), L"#2#x#2#rest");

    struct PXCase {
        std::wstring path;
        int marked;
        HRESULT folderHr;
        const wchar_t* folder;
        const wchar_t* simple;
    };
    // IsPXMarkedPath returns 0 only when field 1 is exactly "[PX]". The folder is field 2, and the
    // simple form is "[PX];;<field 2>;;<field 7>". Without field 2 both conversions fail, and an
    // already simple path is not treated as tagged.
    const std::vector<PXCase> pxCases = {
        {path, 0, S_OK, L"f2", L"[PX];;f2;;f7"},
        // Without field 7 the second field stays empty.
        {Tagged({L"[PX]", L"Subject"}), 0, S_OK, L"Subject", L"[PX];;Subject;;"},
        {Tagged({L"[PX]"}), 0, E_FAIL, kNull, kNull},
        {Tagged({L"[px]", L"Subject"}), 1, E_FAIL, kNull, kNull},
        {Tagged({L"[PX] ", L"Subject"}), 1, E_FAIL, kNull, kNull},
        {L"[PX];;Subject;;T1", 1, E_FAIL, kNull, kNull},
        {L"", 1, E_FAIL, kNull, kNull},
    };
    for (const PXCase& c : pxCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPXMarkedPath(c.path.c_str()), c.marked);
        // Seeded with a dummy again, so each failing call is shown to write null.
        BSTR out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(GetPXPathFolder(c.path.c_str(), &out), c.folderHr);
        EXPECT_EQ(Take(out), c.folder);
        out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(MakePXPathFromTagged(c.path.c_str(), &out), c.folderHr);
        EXPECT_EQ(Take(out), c.simple);
    }
    EXPECT_EQ(GetPXPathFolder(path.c_str(), nullptr), E_POINTER);
    EXPECT_EQ(MakePXPathFromTagged(path.c_str(), nullptr), E_POINTER);
}

TEST(PXPaths, TestIdPaths)
{
    BSTR made = nullptr;
    // The id follows the older root, two blanks and the key.
    ASSERT_EQ(FormatTestIdPath(42, &made), S_OK);
    EXPECT_EQ(std::wstring(made), L"[Praxdeck]  TEST_ID=42");
    long id = 0;
    // ParseTestIdPath returns 0 on success and 1 on failure.
    EXPECT_EQ(ParseTestIdPath(made, &id), 0);
    EXPECT_EQ(id, 42);
    ::SysFreeString(made);
    EXPECT_EQ(FormatTestIdPath(1, nullptr), E_POINTER);

    struct IdCase {
        const wchar_t* path;
        HRESULT result;
        long id;
    };
    // The blanks between root and key are optional, but the key is case-sensitive and the root
    // must come first. Ids run from 1 to 2147483647; zero, negatives, non-digits and larger values
    // are refused.
    const std::vector<IdCase> cases = {
        {L"[Praxdeck]  TEST_ID=7", 0, 7},
        {L"[Praxdeck]TEST_ID=7", 0, 7},
        {L"[Praxdeck]  TEST_ID=2147483647", 0, 2147483647},
        {L"[Praxdeck]  TEST_ID=0", 1, -1},  // an id must be greater than 0
        {L"[Praxdeck]  TEST_ID=-3", 1, -1},
        {L"[Praxdeck]  TEST_ID=", 1, -1},
        {L"[Praxdeck]  TEST_ID=abc", 1, -1},
        {L"[Praxdeck]  TEST_ID=2147483648", 1, -1}, // beyond the range of an id: refused, not wrapped
        {L"[Praxdeck]  TEST_ID=99999999999999999999", 1, -1},
        {L"[Praxdeck]  TEST_ID 7", 1, -1},
        {L"[Praxdeck]  test_id=7", 1, -1},
        {L" [Praxdeck]  TEST_ID=7", 1, -1}, // the root must stand at the start
        {L"[Lumbra]  TEST_ID=7", 1, -1},
        {L"", 1, -1},
        {nullptr, 1, -1},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(Shown(c.path));
        // Seeded with 99, so each case shows the id is always written: the parsed value, or -1 on
        // failure.
        long parsed = 99;
        EXPECT_EQ(ParseTestIdPath(c.path, &parsed), c.result);
        EXPECT_EQ(parsed, c.id);
        // IsTestIdPath agrees with ParseTestIdPath on every case.
        EXPECT_EQ(IsTestIdPath(c.path), c.result == 0 ? 0 : 1);
    }
    // A null id pointer is E_INVALIDARG.
    EXPECT_EQ(ParseTestIdPath(L"[Praxdeck]  TEST_ID=7", nullptr), E_INVALIDARG);
}

// The host services read the older repository forms before they ask the host.
TEST(PXPaths, HostServicesReadTheOlderForms)
{
    // Standin host that answers named calls and logs each call it receives.
    StandinSession host;
    // Even where the host would let every path be relative, repository paths are not.
    host.SetAnswer(L"PluginManager.CanUseRelativePath", CComVariant(1L));
    host.SetAnswer(L"PluginManager.IsRelativeToTest", CComVariant(1L));
    struct RelativeCase {
        const wchar_t* path;
        bool relative;
    };
    // Only the plain relative path counts as relative. Any root form, even lower-case after a
    // blank, and any absolute path do not.
    const std::vector<RelativeCase> relative = {
        {L"Scenarios\\a.wkz", true},
        {L"[Lumbra] Subject\\a.wkz", false},
        {L" [lumbra]Subject\\a.wkz", false},
        {L"[Praxdeck] Subject\\a.wkz", false},
        {L"[PX];;Subject;;a.wkz", false},
        {L"C:\\Scenarios\\a.wkz", false},
    };
    for (const RelativeCase& c : relative) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsTestPathRelative(c.path), c.relative);
    }

    // The host is asked for the display form of a repository path.
    struct ResolveCase {
        const wchar_t* path;
        const wchar_t* asked;
    };
    // Every form with a display form is normalised to it before the host is asked. A path that has
    // none is passed to the host unchanged.
    const std::vector<ResolveCase> resolved = {
        {L"[Praxdeck] Subject\\a.wkz", L"[Lumbra] Subject\\a.wkz"},
        {L"[lumbra]Subject\\a.wkz", L"[Lumbra] Subject\\a.wkz"},
        {L"[PX];;Subject;;a.wkz", L"[Lumbra] Subject\\a.wkz"},
        {L"[PX];;Subject", L"[PX];;Subject"}, // no display form: asked as it stands
    };
    for (const ResolveCase& c : resolved) {
        SCOPED_TRACE(c.path);
        // The log is cleared so that Calls sees only this iteration's requests, and exactly one
        // ResolvePath call is expected.
        host.ClearLog();
        BSTR out = nullptr;
        EXPECT_EQ(ResolveScenarioPath(c.path, &out), S_OK);
        ::SysFreeString(out);
        const std::vector<std::wstring> calls = host.Calls(L"PluginManager.ResolvePath");
        ASSERT_EQ(calls.size(), 1u);
        // The log records each call as its name with the argument quoted in parentheses.
        EXPECT_EQ(calls[0], L"PluginManager.ResolvePath(\"" + std::wstring(c.asked) + L"\")");
    }
    BSTR out = nullptr;
    EXPECT_EQ(ResolveScenarioPath(L"[PX];;Subject;;a.wkz", &out), S_OK);
    EXPECT_EQ(Take(out), L"[Lumbra] Subject\\a.wkz");

    // An empty answer of the host, or no host, is a failure.
    host.Inject(L"HostObjectTable.GetObject", E_FAIL);
    out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(ResolveScenarioPath(L"[PX];;Subject;;a.wkz", &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}
