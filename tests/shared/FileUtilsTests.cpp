/*
 * Exercises the path, search, folder and disk helpers that work on CBstrString and plain wide
 * strings, mostly as tables of inputs and expected results. Folder tests build real trees under
 * TestFolder instances and check the file system afterwards. The delete tests also cover paths
 * naming a drive or share root, folders marked in use and a link leading outside the tree, using a
 * scratch drive and a prepared link tree named by environment variables and skipping when those
 * are absent. CopyFolderTree runs inside a ComScope that keeps COM initialised on the thread for
 * the test's duration.
 */
#include "shared/BstrString.h"
#include "shared/FileUtils.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Shows the held text or <null>, so tables can expect a null result by that marker.
std::wstring Text(const CBstrString& s)
{
    return s.m_str ? std::wstring(s.m_str, s.Length()) : L"<null>";
}

// Keeps COM initialised as a single-threaded apartment while the object lives.
struct ComScope {
    ComScope() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { ::CoUninitialize(); }
};

} // namespace

TEST(PathHelpers, IsAbsolutePathTable)
{
    struct AbsoluteCase {
        const wchar_t* path;
        bool absolute;
    };
    // A letter and a colon count as absolute even without a backslash ("C:", "c:relative"), but a
    // digit before the colon does not; a leading backslash or UNC prefix also counts. Each path is
    // checked both as a raw pointer and wrapped in CBstrString.
    const std::vector<AbsoluteCase> cases = {
        {L"\\Tests", true},  {L"C:\\Tests", true}, {L"C:", true},   {L"c:relative", true},
        {L"1:\\x", false},   {L"Tests", false},    {L"\\\\server\\share", true},
        {L"T", false},       {L"", false},         {nullptr, false}, {L"ab\\c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"<null>");
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(IsAbsolutePath(CBstrString(c.path)), c.absolute);
    }
    // IsDots accepts exactly "." and "..".
    EXPECT_TRUE(IsDots(L"."));
    EXPECT_TRUE(IsDots(L".."));
    EXPECT_FALSE(IsDots(L"..."));
    EXPECT_FALSE(IsDots(L".a"));
}

TEST(PathHelpers, RemovePathSegmentTable)
{
    struct SegmentCase {
        const wchar_t* path;
        const wchar_t* name;
        bool withBackslash;
        int result;
        const wchar_t* after;
    };
    // With the flag the search is for a backslash followed by the name; a match is removed and 0
    // returned, while no match or a match at index 0 returns 1 and leaves the path. Without the
    // flag only the name goes, leaving "C:\\\\Sub" with two backslashes.
    const std::vector<SegmentCase> cases = {
        {L"C:\\Tests\\Sub\\File", L"Sub", true, 0, L"C:\\Tests\\File"},
        {L"C:\\Tests\\Sub", L"Tests", false, 0, L"C:\\\\Sub"},
        {L"Sub\\x", L"Sub", false, 1, L"Sub\\x"}, // at index 0: left alone
        {L"C:\\Tests", L"Other", true, 1, L"C:\\Tests"},
        {L"\\Sub\\Sub", L"Sub", true, 1, L"\\Sub\\Sub"}, // the first occurrence is at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CBstrString path(c.path);
        EXPECT_EQ(RemovePathSegment(path, c.name, c.withBackslash), c.result);
        EXPECT_EQ(Text(path), c.after);
    }
}

TEST(PathHelpers, SearchHelpersTable)
{
    struct SearchCase {
        const char* name;
        int found;
        int expected;
    };
    const wchar_t* text = L"abcABCabc";
    // A length longer than the text never reaches what lies behind its end.
    const wchar_t cut[] = L"abc\0xyz";
    // ReverseFindChar returns -1 below its stop index and treats a start past the end as the last
    // character (100 gives 8). For the case-blind searches the second argument bounds the length
    // searched (5 keeps "bca" at 1 but cuts "cabc"), and the cut rows show a length of 7 never
    // carries a search past the embedded terminator into "xyz".
    const std::vector<SearchCase> cases = {
        {"reverse char from end", ReverseFindChar(L'b', text, 8, 0), 7},
        {"reverse char from middle", ReverseFindChar(L'b', text, 6, 0), 1},
        {"reverse char below stop", ReverseFindChar(L'b', text, 6, 2), -1},
        {"reverse char past the text", ReverseFindChar(L'c', text, 100, 0), 8},
        {"reverse char in null", ReverseFindChar(L'a', nullptr, 3, 0), -1},
        {"find no case", FindNoCase(text, 0, 1, L"ABC"), 3},
        {"find no case from start", FindNoCase(text, -1, 0, L"abc"), 0},
        {"find no case within length", FindNoCase(text, 5, 1, L"bca"), 1},
        {"find no case cut by length", FindNoCase(text, 5, 2, L"cabc"), -1},
        {"find empty pattern", FindNoCase(text, 0, 0, L""), -1},
        {"find null pattern", FindNoCase(text, 0, 0, nullptr), -1},
        {"find in null", FindNoCase(nullptr, 0, 0, L"a"), -1},
        {"reverse no case", ReverseFindNoCase(text, 0, 100, L"ABC"), 6},
        {"reverse no case from", ReverseFindNoCase(text, 0, 5, L"abc"), 3},
        {"reverse no case absent", ReverseFindNoCase(text, 0, 100, L"x"), -1},
        {"find stops at the text's end", FindNoCase(cut, 7, 0, L"xyz"), -1},
        {"find within a length past the end", FindNoCase(cut, 7, 0, L"BC"), 1},
        {"reverse stops at the text's end", ReverseFindNoCase(cut, 7, 100, L"xyz"), -1},
        {"reverse within a length past the end", ReverseFindNoCase(cut, 7, 100, L"AB"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST(PathHelpers, LineRangesTable)
{
    struct LineCase {
        const wchar_t* text;
        int line;
        bool ok;
        int start;
        int end;
    };
    // GetLineRange gives a line's start and the index just past its newline, or the text's end for
    // the last line; past the last line, or on empty text, it returns false and sets both outputs
    // to -1, which the starting value 99 makes visible.
    const std::vector<LineCase> cases = {
        {L"one\ntwo\nthree", 0, true, 0, 4},  {L"one\ntwo\nthree", 1, true, 4, 8},
        {L"one\ntwo\nthree", 2, true, 8, 13}, {L"one\ntwo\nthree", 3, false, -1, -1},
        {L"one\n", 1, true, 4, 4},            {L"", 0, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int start = 99, end = 99;
        EXPECT_EQ(GetLineRange(CBstrString(c.text), c.line, &start, &end), c.ok);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(FolderHelpers, RelativeAndAbsolutePaths)
{
    struct JoinCase {
        const wchar_t* base;
        const wchar_t* relative;
        HRESULT hr;
        const wchar_t* path;
    };
    // A 300-character folder name makes MakeAbsolutePath fail with E_FAIL and leave the output
    // null.
    const std::wstring longBase = L"C:\\" + std::wstring(300, L'a');
    // The rows show the base's trailing blank and separator dropped, forward slashes taken as
    // separators, and "." and ".." resolved, so "C:\\Tests" with ".\\A\\..\\B" gives
    // "C:\\Tests\\B".
    const std::vector<JoinCase> cases = {
        {L"C:\\Tests\\ ", L"\\Sub\\File.txt", S_OK, L"C:\\Tests\\Sub\\File.txt"},
        {L"C:\\Tests/", L"/..\\Other", S_OK, L"C:\\Other"},
        {L"C:\\Tests", L".\\A\\..\\B", S_OK, L"C:\\Tests\\B"},
        {longBase.c_str(), L"x", E_FAIL, L"<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        CBstrString out;
        EXPECT_EQ(MakeAbsolutePath(c.base, c.relative, out), c.hr);
        EXPECT_EQ(Text(out), c.path);
    }
    CBstrString relative;
    EXPECT_EQ(GetRelativePath(L"C:\\Tests\\A", L"C:\\Tests\\B\\C", relative), S_OK);
    EXPECT_EQ(Text(relative), L"..\\B\\C");
    // Paths on different drives have no relative form, so GetRelativePath returns E_FAIL.
    EXPECT_EQ(GetRelativePath(L"C:\\Tests", L"D:\\Other", relative), E_FAIL);
}

TEST(FolderHelpers, CreateFullPathCodes)
{
    TestFolder root(L"fullpath");
    struct CreateCase {
        std::wstring path;
        int code;
        std::wstring created;
    };
    // CreateFullPath returns its own codes: a trailing blank on the last component is dropped, a
    // blank ending an inner component is refused, ':' after the drive or '*' counts as a bad
    // character, and an existing folder still counts as created.
    const std::vector<CreateCase> cases = {
        {root / L"a\\b ", kPathCreated, root / L"a\\b"},
        {root / L"c/d/e", kPathCreated, root / L"c\\d\\e"},
        {root / L"a\\b", kPathCreated, root / L"a\\b"}, // already there
        {root / L"f \\g", kPathTrailingBlank, L""},
        {root / L"h\\i:j", kPathBadCharacter, L""},
        {root / L"k*", kPathBadCharacter, L""},
        {L"   ", kPathEmpty, L""},
        {L"relative\\path", kPathNotAbsolute, L""},
        {L"\\\\server", kPathNoShare, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateFullPath(c.path.c_str()), c.code);
        if (!c.created.empty()) {
            EXPECT_TRUE(TestFolder::Exists(c.created));
        }
    }
    // The refused "f \\g" must not leave its first component behind, so the check comes before
    // anything is created.
    EXPECT_FALSE(TestFolder::Exists(root / L"f "));
    TestFolder::WriteFile(root / L"file");
    // A file standing where a folder is needed makes creation fail with kPathCreateFailed.
    EXPECT_EQ(CreateFullPath((root / L"file\\sub").c_str()), kPathCreateFailed);
}

TEST(FolderHelpers, ReadOnlyAndWritableFolders)
{
    TestFolder root(L"writable");
    EXPECT_FALSE(ContainsReadOnlyFile(nullptr));
    EXPECT_FALSE(ContainsReadOnlyFile(root.Path().c_str()));
    // The next checks show the probe uses the name touch1.00 first and removes it afterwards.
    EXPECT_TRUE(IsFolderWritable(root.Path().c_str(), false, true));
    // The probe leaves nothing behind.
    EXPECT_FALSE(TestFolder::Exists(root / L"touch1.00"));

    TestFolder::WriteFile(root / L"touch1.00"); // an existing probe name is skipped
    EXPECT_TRUE(IsFolderWritable(root.Path().c_str(), false, false));
    EXPECT_TRUE(TestFolder::Exists(root / L"touch1.00"));

    const std::wstring missing = root / L"missing";
    // With the creation flag a missing folder is created for the probe and removed again.
    EXPECT_TRUE(IsFolderWritable(missing.c_str(), true, false));
    EXPECT_FALSE(TestFolder::Exists(missing)) << "the created probe folder is removed again";
    // With two missing levels the check fails even with the creation flag set.
    EXPECT_FALSE(IsFolderWritable((root / L"no\\such").c_str(), true, false));

    ::CreateDirectoryW((root / L"sub").c_str(), nullptr);
    ::SetFileAttributesW((root / L"sub").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(ContainsReadOnlyFile(root.Path().c_str())) << "folders are not files";
    const std::wstring locked = root / L"locked.txt";
    TestFolder::WriteFile(locked);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(ContainsReadOnlyFile(root.Path().c_str()));
    // A read-only file inside makes the folder count as not writable.
    EXPECT_FALSE(IsFolderWritable(root.Path().c_str(), false, false));
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW((root / L"sub").c_str(), FILE_ATTRIBUTE_NORMAL);

    CBstrString driveRoot;
    ULONGLONG bytes = 0;
    EXPECT_TRUE(GetFreeDiskSpace(root.Path().c_str(), &bytes, driveRoot));
    EXPECT_GT(bytes, 0u);
    // The drive root comes back as three characters, such as "C:\\".
    EXPECT_EQ(Text(driveRoot).size(), 3u) << Text(driveRoot);
}

TEST(FolderHelpers, DeleteFolderTreeHonoursRootsAndInUseMarkers)
{
    bool gone = true;
    // The drive root is refused: gone comes back false and the system folder is still there.
    DeleteFolderTree(L"C:\\", &gone, false);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(TestFolder::Exists(L"C:\\windows"));

    TestFolder root(L"delete");
    const std::wstring tree = root / L"tree";
    ::CreateDirectoryW(tree.c_str(), nullptr);
    ::CreateDirectoryW((tree + L"\\a").c_str(), nullptr);
    ::CreateDirectoryW((tree + L"\\a\\deep").c_str(), nullptr);
    TestFolder::WriteFile(tree + L"\\a\\deep\\f.txt");
    TestFolder::WriteFile(tree + L"\\top.txt");
    // The third argument makes DeleteFolderTree honour InUseDir markers; with none present the
    // whole tree goes.
    DeleteFolderTree(tree.c_str(), &gone, true);
    EXPECT_TRUE(gone);

    // A folder in use stays, and so do the folders above it.
    ::CreateDirectoryW(tree.c_str(), nullptr);
    ::CreateDirectoryW((tree + L"\\busy").c_str(), nullptr);
    TestFolder::WriteFile(tree + L"\\busy\\InUseDir");
    TestFolder::WriteFile(tree + L"\\busy\\work.txt");
    TestFolder::WriteFile(tree + L"\\other.txt");
    // A folder holding an InUseDir file is kept with its contents and the folders above it, while
    // files elsewhere are deleted and gone reports false.
    DeleteFolderTree(tree.c_str(), &gone, true);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(TestFolder::Exists(tree + L"\\busy\\work.txt"));
    EXPECT_FALSE(TestFolder::Exists(tree + L"\\other.txt"));
    // Without honouring the marker everything goes.
    DeleteFolderTree(tree.c_str(), &gone, false);
    EXPECT_TRUE(gone);
}

TEST(FolderHelpers, DeleteFolderTreeRefusesEveryRootSpelling)
{
    // The test run maps a drive letter of the prefix to a scratch folder (see CMakeLists.txt).
    const char* letter = std::getenv("MENDPANE_SCRATCH_DRIVE");
    if (!letter || !*letter)
        GTEST_SKIP() << "no scratch drive";
    // Builds "X:" from the first character of the variable.
    const std::wstring drive = std::wstring(1, static_cast<wchar_t>(letter[0])) + L":";
    const std::wstring keep = drive + L"\\keep.txt";
    const std::wstring inner = drive + L"\\sub\\inner.txt";
    auto fill = [&] {
        ::CreateDirectoryW((drive + L"\\sub").c_str(), nullptr);
        TestFolder::WriteFile(keep);
        TestFolder::WriteFile(inner);
    };
    fill();
    ASSERT_TRUE(TestFolder::Exists(inner)) << "the scratch drive must be writable";

    // A lower-case drive letter checks that root detection ignores case.
    wchar_t lower[2] = {static_cast<wchar_t>(std::towlower(drive[0])), 0};
    const std::vector<std::wstring> roots = {
        drive + L"\\",
        drive + L"/",
        drive + L"\\sub\\..",
        drive + L"\\sub\\..\\",
        drive + L"\\.",
        drive + L"\\\\",
        std::wstring(lower) + L":\\",
        L"\\\\?\\" + drive + L"\\",
        L"\\\\?\\" + drive,
        L"\\\\.\\" + drive + L"\\",
        L"//?/" + drive + L"/",
        drive, // drive-relative: the drive's current folder, its root while none was set
        L"\\\\server\\share",
        L"\\\\server\\share\\",
        L"\\\\server\\share\\folder\\..",
        L"\\\\server",
        L"\\\\",
        L"\\\\?\\UNC\\server\\share\\",
        L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\",
        L"",
    };
    for (const std::wstring& root : roots) {
        SCOPED_TRACE(root);
        // Refilling before each attempt keeps a wrongly deleted file from affecting later rows.
        fill();
        bool gone = true;
        DeleteFolderTree(root.c_str(), &gone, false);
        EXPECT_FALSE(gone);
        EXPECT_TRUE(TestFolder::Exists(keep));
        EXPECT_TRUE(TestFolder::Exists(inner));
    }

    // Folders below the root go, however they are written.
    for (const std::wstring& folder : {drive + L"/sub", L"\\\\?\\" + drive + L"\\sub", drive + L"\\sub\\..\\sub\\"}) {
        SCOPED_TRACE(folder);
        fill();
        bool gone = false;
        // Below the root the tree goes whatever prefix or separator form is used, while keep.txt
        // at the root stays.
        DeleteFolderTree(folder.c_str(), &gone, false);
        EXPECT_TRUE(gone);
        EXPECT_FALSE(TestFolder::Exists(inner));
        EXPECT_TRUE(TestFolder::Exists(keep));
    }

    // With a current folder on the drive, the drive-relative path is that folder, not the root.
    fill();
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // With the current folder at \\sub the bare "X:" means that folder, so the delete removes
    // sub's file but not the root file.
    ASSERT_TRUE(::SetCurrentDirectoryW((drive + L"\\sub").c_str()));
    bool gone = true;
    DeleteFolderTree(drive.c_str(), &gone, false);
    ::SetCurrentDirectoryW(previous);
    EXPECT_FALSE(TestFolder::Exists(inner));
    EXPECT_TRUE(TestFolder::Exists(keep));
}

TEST(FolderHelpers, DeleteFolderTreeNeverFollowsALinkOutOfTheTree)
{
    // The test run prepares a tree holding a link to a folder beside it (see CMakeLists.txt).
    const char* prepared = std::getenv("MENDPANE_LINK_TREE");
    if (!prepared)
        GTEST_SKIP() << "no prepared link tree";
    // Copies the narrow path into a wide string character by character.
    const std::wstring base(prepared, prepared + strlen(prepared));
    const std::wstring tree = base + L"\\tree";
    ASSERT_TRUE(TestFolder::Exists(tree + L"\\sub\\link\\keep.txt")) << "the link must lead to the outside folder";
    const DWORD attributes = ::GetFileAttributesW((tree + L"\\sub\\link").c_str());
    // The link must be a reparse point, so the case really tests a link rather than a plain
    // folder.
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    bool gone = true;
    // The delete must not enter the link: the outside file stays while the tree's own files go.
    DeleteFolderTree(tree.c_str(), &gone, false);
    EXPECT_TRUE(TestFolder::Exists(base + L"\\outside\\keep.txt")) << "a file outside the tree was deleted";
    EXPECT_FALSE(TestFolder::Exists(tree + L"\\sub\\file.txt"));
}

TEST(FolderHelpers, CopyFolderTreeCopiesAndReportsFailures)
{
    ComScope com;
    TestFolder root(L"copy");
    const std::wstring source = root / L"source";
    ::CreateDirectoryW(source.c_str(), nullptr);
    ::CreateDirectoryW((source + L"\\nested").c_str(), nullptr);
    TestFolder::WriteFile(source + L"\\nested\\inner.txt", "inner");
    TestFolder::WriteFile(source + L"\\one.txt", "one");
    TestFolder::WriteFile(source + L"\\two.txt", "two");

    // A target without a final separator: its folders are created and names joined with one separator.
    const std::wstring target = root / L"out\\deeper";
    EXPECT_EQ(CopyFolderTree(source.c_str(), target.c_str(), true), S_OK);
    for (const wchar_t* name : {L"\\one.txt", L"\\two.txt", L"\\nested\\inner.txt"})
        EXPECT_TRUE(TestFolder::Exists(target + name)) << name;
    // deeperone.txt is the name a join without a separator would produce.
    EXPECT_FALSE(TestFolder::Exists(root / L"out\\deeperone.txt"));

    // A file that cannot be read is reported, and the others are still copied.
    const std::wstring second = root / L"second\\";
    // Share mode 0 keeps other opens from reading one.txt, so its copy fails while the rest of the
    // tree is still copied.
    HANDLE held = ::CreateFileW((source + L"\\one.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FAILED(CopyFolderTree(source.c_str(), second.c_str(), true)));
    ::CloseHandle(held);
    EXPECT_FALSE(TestFolder::Exists(second + L"one.txt"));
    EXPECT_TRUE(TestFolder::Exists(second + L"two.txt"));
    EXPECT_TRUE(TestFolder::Exists(second + L"nested\\inner.txt"));

    // An empty source is no folder: nothing is listed, created or copied.
    const std::wstring third = root / L"third\\";
    for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)}) {
        // Both an empty string and null return E_INVALIDARG before the target is created.
        EXPECT_EQ(CopyFolderTree(empty, third.c_str(), true), E_INVALIDARG);
        EXPECT_FALSE(TestFolder::Exists(third));
    }
}
