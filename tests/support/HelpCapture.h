#pragma once
// Sees which help the product opens, as a debugger attached to the process would: before it asks the help
// viewer, the product writes the line
//     CS Help: Help file: "<merged-help path>".
// to the debugger output. The system raises a debug-print exception for every such line; a vectored handler
// of this process reads it there and lets it go on. Works for the product's DLL loaded through COM as well as
// for code linked into the test, with no seam in the product.
//
//   drv::HelpCapture help;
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
};

class HelpCapture {
public:
    // One capture at a time; the lines of every thread of the process are seen.
    HelpCapture();
    ~HelpCapture();
    HelpCapture(const HelpCapture&) = delete;
    HelpCapture& operator=(const HelpCapture&) = delete;

    // The help opened since the capture started (or since Clear), oldest first.
    std::vector<OpenedHelp> Opened() const;
    void Clear();

    // Splits a merged-help path into its help file and topic.
    static OpenedHelp Split(const std::wstring& path);

private:
    void* handler_ = nullptr;
};

} // namespace drv
