#pragma once
// Sees which help the product opens, in one of two ways.
//  - As a debugger attached to the process would: before it asks the help viewer, the product writes the line
//        CS Help: Help file: "<merged-help path>".
//    to the debugger output. The system raises a debug-print exception for every such line; a vectored
//    handler of this process reads it there and lets it go on. Works for the product's DLL loaded through COM
//    as well as for code linked into the test, with no seam in the product.
//  - Through the product's help viewer seam, for product code linked into the test: the capture stands in
//    for the help viewer while it lives, so no help window opens, and sees what the viewer was asked.
//
//   drv::HelpCapture help;                                 // or help(&SetHelpLauncherForTesting)
//   ... press Help ...
//   EXPECT_EQ(1u, help.Opened().size());
//   EXPECT_EQ(L"Topic.htm", help.Opened()[0].topic);
#include <windows.h>

#include <string>
#include <vector>

namespace drv {

struct OpenedHelp {
    std::wstring path;     // the whole merged-help path
    std::wstring helpFile; // the part between "GeneralHelp.chm::\" and the last "::\"
    std::wstring topic;    // the part after the last "::\"
    // What the viewer was asked, seen through the seam only (the debugger line is written for a topic shown).
    HWND owner = nullptr;
    UINT command = 0; // 0: show the topic
    DWORD_PTR data = 0;
};

class HelpCapture {
public:
    // The product's help viewer and its seam, which puts a viewer in its place and gives the previous one back.
    using Viewer = HWND(WINAPI*)(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data);
    using ViewerSeam = Viewer (*)(Viewer);

    // One capture at a time. Through the debugger output, where the lines of every thread are seen.
    HelpCapture();
    // Through the viewer seam.
    explicit HelpCapture(ViewerSeam seam);
    ~HelpCapture();
    HelpCapture(const HelpCapture&) = delete;
    HelpCapture& operator=(const HelpCapture&) = delete;

    // The help opened since the capture started (or since Clear), oldest first.
    std::vector<OpenedHelp> Opened() const;
    // The same, and forgets it.
    std::vector<OpenedHelp> Take();
    void Clear();

    // Splits a merged-help path into its help file and topic.
    static OpenedHelp Split(const std::wstring& path);

private:
    void* handler_ = nullptr;
    ViewerSeam seam_ = nullptr;
    Viewer previous_ = nullptr;
};

} // namespace drv
