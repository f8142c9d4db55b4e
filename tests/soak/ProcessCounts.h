#pragma once
// What the process holds, counted by means that also work where the system's own resource counters answer 0:
// the windows of a thread (enumerated), GDI objects by kind (every handle value the process could hold asked
// for its object type), menus and icons (every user handle value asked), and what the library itself reports
// of its window objects and locks.
#include <windows.h>

#include <string>
#include <vector>

namespace soak {

struct Count {
    std::string name;
    long value;
    bool readable = true;
};
using Counts = std::vector<Count>;

// Everything at once; `library` is the loaded library whose own counts are read (null: none).
Counts TakeCounts(HMODULE library, DWORD uiThread);

// One line per count that is higher in `after` than in `before`: "name grew from a to b". Empty when none grew.
std::vector<std::string> Growth(const Counts& before, const Counts& after);

// One line per count that grew over both halves of a soak (start to middle, and middle to end): a leak of
// every cycle does, an object made once late (a lazily made system resource) does not.
std::vector<std::string> GrowthInBothHalves(const Counts& before, const Counts& middle, const Counts& after);

// Handles every message posted to this thread so far, so windows being destroyed are gone.
void PumpMessages();

} // namespace soak
