#pragma once
// How the stand-ins place repository paths on the local disk. A repository path is a marker ("[PX]",
// "[LH-TEST]", "[LH-ATTACH]", "[LH-FOLDER]", "[LH-RESOURCE]"), ";;" and the rest, or its display form
// "[Lumbra] rest" ("[Lumbra\Resources] rest" for resources). Files of the repository live under the folder of
// the answer "Repository.Root" (resources in its "Resources" sub-folder); plain relative paths are taken
// relative to "Test.Folder".
#include <string>

namespace standin {

enum class PathForm { Plain, Marked, Display };

struct ParsedPath {
    PathForm form = PathForm::Plain;
    int kind = -1;     // marker kind 0-4 of a marked path; 0 or 4 for a display path
    std::wstring rest; // the part after the marker or display root
};

ParsedPath ParsePath(const wchar_t* path);
std::wstring RepositoryRoot();
std::wstring TestFolder();

// The file on disk behind any form of path.
std::wstring LocalPath(const wchar_t* path);
// The display form of a repository path; a plain path made absolute.
std::wstring DisplayPath(const wchar_t* path);
// The marked form of a repository path; a plain path made absolute.
std::wstring MarkedPath(const wchar_t* path);
// A path below the test folder relative to it; anything else unchanged.
std::wstring RelativeToTest(const wchar_t* path);

bool FileExists(const std::wstring& path);

} // namespace standin
