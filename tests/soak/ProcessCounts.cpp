/*
 * Takes snapshots of what the process holds and compares them. TakeCounts first reads the
 * library's four live counts through its MendpaneLiveCount export, when a library is given. It
 * then adds window counts of one thread and of the process, menu and icon counts from probing user
 * handle values, and GDI counts from probing each GDI slot. Growth and GrowthInBothHalves match
 * counts across snapshots by name. PumpMessages runs before a snapshot so destroyed windows no
 * longer count.
 */
#include "ProcessCounts.h"

namespace soak {

namespace {

// Filled by CountTopLevel and CountChild through the LPARAM they share.
struct WindowTally {
    long topLevel = 0;
    long children = 0;
};

BOOL CALLBACK CountChild(HWND, LPARAM param)
{
    ++reinterpret_cast<WindowTally*>(param)->children;
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM param)
{
    auto* tally = reinterpret_cast<WindowTally*>(param);
    ++tally->topLevel;
    ::EnumChildWindows(hwnd, CountChild, param);
    return TRUE;
}

BOOL CALLBACK CountProcessWindow(HWND hwnd, LPARAM param)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    // Counts top-level windows of any thread of this process.
    if (process == ::GetCurrentProcessId()) ++*reinterpret_cast<long*>(param);
    return TRUE;
}

// GDI objects by kind. A handle's low word is its slot in the process's table; asked without the upper
// word, the slot answers whatever object sits in it now.
void AddGdiCounts(Counts& counts)
{
    struct Kind {
        DWORD type;
        const char* name;
    };
    static const Kind kinds[] = {
        {OBJ_PEN, "pens"},           {OBJ_BRUSH, "brushes"},       {OBJ_DC, "device contexts"},
        {OBJ_METADC, "metafile DCs"}, {OBJ_PAL, "palettes"},        {OBJ_FONT, "fonts"},
        {OBJ_BITMAP, "bitmaps"},     {OBJ_REGION, "regions"},      {OBJ_METAFILE, "metafiles"},
        {OBJ_MEMDC, "memory DCs"},   {OBJ_EXTPEN, "extended pens"}, {OBJ_ENHMETADC, "enhanced metafile DCs"},
        {OBJ_ENHMETAFILE, "enhanced metafiles"},
    };
    // Indexed by object type; a type of 16 or more counts only in total.
    long byType[16] = {};
    long total = 0, windowDCs = 0;
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot) {
        const DWORD type = ::GetObjectType(reinterpret_cast<HGDIOBJ>(slot));
        if (type == 0) continue;
        ++total;
        if (type < 16) ++byType[type];
        // Only DCs bound to a window count as held.
        if (type == OBJ_DC && ::WindowFromDC(reinterpret_cast<HDC>(slot))) ++windowDCs;
    }
    for (const Kind& kind : kinds) {
        // The system keeps the display DCs it hands out in a cache that grows to the most ever held at once,
        // each with a region of its own: what is held counts, not the cache's size.
        if (kind.type == OBJ_DC) {
            counts.push_back({"GDI device contexts held for a window", windowDCs});
        } else if (kind.type == OBJ_REGION) {
            // Each DC is expected to carry one region: 5 DCs with 7 regions give 2.
            counts.push_back({"GDI regions beyond one per device context", byType[OBJ_REGION] - byType[OBJ_DC]});
        } else {
            counts.push_back({std::string("GDI ") + kind.name, byType[kind.type]});
        }
    }
    // Where the table cannot be walked so, the system's own count stands in for all kinds.
    const long system = static_cast<long>(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    counts.push_back({"GDI objects besides device contexts and their regions",
                      total > 0 ? total - 2 * byType[OBJ_DC] : system});
}

// Menus and icons live in the user handle table: every slot asked by its handle value without the upper word.
void AddUserObjectCounts(Counts& counts)
{
    long menus = 0, icons = 0;
    for (UINT_PTR value = 0x20; value <= 0xFFEE; value += 2) {
        // Window handles are skipped first so they are not taken for menus or icons.
        if (::IsWindow(reinterpret_cast<HWND>(value))) continue;
        if (::IsMenu(reinterpret_cast<HMENU>(value))) {
            ++menus;
            continue;
        }
        ICONINFO info{};
        if (::GetIconInfo(reinterpret_cast<HICON>(value), &info)) {
            ++icons;
            // GetIconInfo hands back bitmaps the caller owns, so each probe deletes them to leave
            // the GDI counts unchanged.
            if (info.hbmColor) ::DeleteObject(info.hbmColor);
            if (info.hbmMask) ::DeleteObject(info.hbmMask);
        }
    }
    counts.push_back({"menus", menus});
    counts.push_back({"icons and cursors", icons});
}

} // namespace

void PumpMessages()
{
    MSG msg;
    // Three rounds, each emptying the queue and then yielding. Messages posted while handling one
    // round are handled in the next.
    for (int round = 0; round < 3; ++round) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(0);
    }
}

Counts TakeCounts(HMODULE library, DWORD uiThread)
{
    Counts counts;
    if (library) {
        using LiveCount = LONG(WINAPI*)(LONG);
        auto live = reinterpret_cast<LiveCount>(::GetProcAddress(library, "MendpaneLiveCount"));
        const char* names[] = {"framework window objects of the library", "windows bound to a library object",
                               "module locks of the library (live COM objects)", "application locks of the library"};
        for (LONG i = 0; i < 4; ++i) {
            // Without the export, each of the four counts reads -1.
            const long value = live ? live(i) : -1;
            // Any negative value marks the count unreadable.
            counts.push_back({names[i], value, value >= 0});
        }
    }
    WindowTally tally;
    ::EnumThreadWindows(uiThread, CountTopLevel, reinterpret_cast<LPARAM>(&tally));
    counts.push_back({"top-level windows of the thread", tally.topLevel});
    counts.push_back({"child windows of the thread", tally.children});
    long processWindows = 0;
    ::EnumWindows(CountProcessWindow, reinterpret_cast<LPARAM>(&processWindows));
    counts.push_back({"top-level windows of the process", processWindows});
    AddUserObjectCounts(counts);
    AddGdiCounts(counts);
    return counts;
}

std::vector<std::string> Growth(const Counts& before, const Counts& after)
{
    std::vector<std::string> grown;
    for (const Count& now : after) {
        for (const Count& then : before) {
            // Counts that fell or stayed add nothing, names only in after are skipped, and a name
            // repeated in before yields one line per match.
            if (then.name != now.name || now.value <= then.value) continue;
            grown.push_back(now.name + " grew from " + std::to_string(then.value) + " to " + std::to_string(now.value));
        }
    }
    return grown;
}

std::vector<std::string> GrowthInBothHalves(const Counts& before, const Counts& middle, const Counts& after)
{
    std::vector<std::string> grown;
    for (const Count& end : after) {
        const Count* start = nullptr;
        const Count* half = nullptr;
        for (const Count& c : before) if (c.name == end.name) start = &c;
        for (const Count& c : middle) if (c.name == end.name) half = &c;
        // Both steps must rise strictly: 3, 5, 7 is reported, but 3, 5, 5 is not. A name missing
        // from either earlier snapshot is skipped.
        if (!start || !half || !(start->value < half->value && half->value < end.value)) continue;
        grown.push_back(end.name + " grew from " + std::to_string(start->value) + " to " + std::to_string(half->value) +
                        " over the first half and to " + std::to_string(end.value) + " over the second");
    }
    return grown;
}

} // namespace soak
