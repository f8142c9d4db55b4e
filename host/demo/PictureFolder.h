#pragma once
// Where the demo's pictures go: one folder, one format (PNG) and one file per picture. Every walk and the
// camera save through the same folder object, so a name asked for twice in a run gets a number instead of
// overwriting the first picture, and the count is that of the files really written.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

class PictureFolder {
public:
    // An empty folder takes no pictures (a person is at the screen).
    explicit PictureFolder(std::wstring folder);
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    bool Enabled() const noexcept { return !folder_.empty(); }
    const std::wstring& Folder() const noexcept { return folder_; }

    // Saves a picture of the window's screen area as "<name>.png", the name made file-safe; a name this
    // folder gave out before becomes "<name>-2" and so on. A window that is not on show, or that another
    // window of the process covers in part, is not pictured (its screen area would show something else).
    // Answers the path written, empty when nothing was.
    std::wstring Save(HWND window, const std::wstring& name);

    // The paths written, in order; the names whose picture could not be taken or written.
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    const std::vector<std::wstring>& Failed() const noexcept { return failed_; }

    // A PNG picture of the window's screen area written to path (no numbering); false when the window is not
    // on show, is covered, or the picture cannot be taken or written.
    static bool Write(HWND window, const std::wstring& path);

    // A picture name from free text: lower-case letters and digits, every other run of characters one "-".
    static std::wstring NamePart(const std::wstring& text);

private:
    std::wstring folder_;
    std::set<std::wstring> given_; // file names handed out, lower case
    std::vector<std::wstring> saved_;
    std::vector<std::wstring> failed_;
};
