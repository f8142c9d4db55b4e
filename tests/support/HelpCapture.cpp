#include "support/HelpCapture.h"

#include <cwchar>
#include <mutex>

namespace drv {

namespace {

// The exceptions the system raises for a line of debugger output: wide text (newer systems, followed by
// the same line as ANSI text when no debugger took it) and ANSI text.
constexpr DWORD kPrintWide = 0x4001000A;
constexpr DWORD kPrintAnsi = 0x40010006;

constexpr wchar_t kPrefix[] = L"CS Help: Help file: \"";
constexpr wchar_t kSuffix[] = L"\".";
constexpr wchar_t kMarker[] = L"::\\";
constexpr wchar_t kMergedHelp[] = L"GeneralHelp.chm::\\";

std::mutex g_lock;
std::vector<OpenedHelp> g_opened;
bool g_capturing = false;
// Per thread because the wide line and its ANSI repeat are raised on the same thread; lines from
// other threads in between neither clear nor set it.
thread_local bool t_afterWide = false;

void Record(OpenedHelp opened)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_capturing) g_opened.push_back(std::move(opened));
}

void RecordLine(const std::wstring& line)
{
    const size_t prefix = std::wcslen(kPrefix), suffix = std::wcslen(kSuffix);
    // The length check comes first so that the suffix compare starts inside the line; a line
    // shorter than prefix plus suffix can match neither.
    if (line.size() < prefix + suffix || line.compare(0, prefix, kPrefix) != 0 ||
        line.compare(line.size() - suffix, suffix, kSuffix) != 0)
        return;
    // The text between prefix and suffix: for a line made of the prefix, then a::\b, then the
    // suffix, this passes a::\b.
    Record(HelpCapture::Split(line.substr(prefix, line.size() - prefix - suffix)));
}

// Returning null means no help window opens; the product's call gets null as the viewer's window.
HWND WINAPI OnViewer(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data)
{
    try {
        // A null path is recorded as the text "<null>", so the call is still seen and the null is
        // never read.
        OpenedHelp opened = HelpCapture::Split(path ? path : L"<null>");
        opened.owner = owner;
        opened.command = command;
        opened.data = data;
        Record(std::move(opened));
    } catch (...) {
        // The product's call goes on either way.
    }
    return nullptr;
}

void Start()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_opened.clear();
    g_capturing = true;
}

LONG CALLBACK OnDebugPrint(EXCEPTION_POINTERS* info)
{
    try {
        const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
        // Parameter 0 is the length and parameter 1 the text's address; a record without both, or
        // with a null address, is left alone.
        if (!record || record->NumberParameters < 2 || !record->ExceptionInformation[1]) return EXCEPTION_CONTINUE_SEARCH;
        const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
        if (record->ExceptionCode == kPrintWide) {
            const auto* text = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
            // The length may count the terminator; wcsnlen stops at it, or at the length when
            // there is none.
            RecordLine(std::wstring(text, length ? ::wcsnlen(text, length) : 0));
            t_afterWide = true;
        } else if (record->ExceptionCode == kPrintAnsi) {
            if (t_afterWide) {
                t_afterWide = false; // the wide line again, already seen
                return EXCEPTION_CONTINUE_SEARCH;
            }
            const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
            const int bytes = static_cast<int>(length ? ::strnlen(text, length) : 0);
            std::wstring wide(static_cast<size_t>(bytes), L'\0');
            // One ANSI byte never gives more than one UTF-16 unit, so a buffer of `bytes` units is
            // enough; a failed conversion returns 0, and the line becomes empty.
            const int made = bytes ? ::MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), bytes) : 0;
            wide.resize(static_cast<size_t>(made > 0 ? made : 0));
            RecordLine(wide);
        }
    } catch (...) {
        // Seeing the line is the test's concern; the program goes on either way.
    }
    // Always goes on searching, so a debugger or another handler still gets the line.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

HelpCapture::HelpCapture()
{
    Start();
    // A first argument of 1 puts this handler ahead of those already installed.
    handler_ = ::AddVectoredExceptionHandler(1, &OnDebugPrint);
}

HelpCapture::HelpCapture(ViewerSeam seam) : seam_(seam)
{
    Start();
    // The seam hands back the viewer it replaced; the destructor restores it.
    if (seam_) previous_ = seam_(&OnViewer);
}

HelpCapture::~HelpCapture()
{
    if (handler_) ::RemoveVectoredExceptionHandler(handler_);
    if (seam_) seam_(previous_);
    std::lock_guard<std::mutex> hold(g_lock);
    g_capturing = false;
    g_opened.clear();
}

std::vector<OpenedHelp> HelpCapture::Opened() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_opened;
}

std::vector<OpenedHelp> HelpCapture::Take()
{
    std::vector<OpenedHelp> taken;
    std::lock_guard<std::mutex> hold(g_lock);
    // Swapping under the lock leaves the list empty while capturing goes on.
    taken.swap(g_opened);
    return taken;
}

void HelpCapture::Clear()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_opened.clear();
}

OpenedHelp HelpCapture::Split(const std::wstring& path)
{
    OpenedHelp opened;
    opened.path = path;
    const size_t merged = path.find(kMergedHelp);
    // Example: with X\GeneralHelp.chm::\Sub.chm::\Topic.htm, the topic is Topic.htm and the help
    // file is Sub.chm.
    const size_t last = path.rfind(kMarker);
    // Without both markers, only the whole path is filled in.
    if (merged == std::wstring::npos || last == std::wstring::npos) return opened;
    const size_t fileStart = merged + std::wcslen(kMergedHelp);
    opened.topic = path.substr(last + std::wcslen(kMarker));
    // When the only marker is the one inside GeneralHelp.chm::\, last lies 3 characters before
    // fileStart, so the help file stays empty and only the topic is set.
    if (last >= fileStart) opened.helpFile = path.substr(fileStart, last - fileStart);
    return opened;
}

} // namespace drv
