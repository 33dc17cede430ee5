// A count of every X door call by entry, for tests that check which
// requests a routine makes (or that it makes none). Include it after the
// project's headers; it brings in Xlib.
#pragma once

#include <array>

#include "graphics/xdoor.h"

// Every entry of the X door, by name.
enum XDoorEntry : int {
#define QB_XDOOR_ENTRY(name) kXDoor_##name,
    QB_XDOOR_CALLS(QB_XDOOR_ENTRY)
#undef QB_XDOOR_ENTRY
        kXDoorEntries
};

inline std::array<int, kXDoorEntries> gXDoorCounts;
inline XDoorTable gXDoorUncounted;

template <int Entry, auto Member, typename F>
struct XDoorCounted;
template <int Entry, auto Member, typename R, typename... A>
struct XDoorCounted<Entry, Member, R (*)(A...)> {
    static R Call(A... a) {
        gXDoorCounts[Entry]++;
        return (gXDoorUncounted.*Member)(a...);
    }
};

// From now on every door call is counted, then passed to the entry in force
// now. XDoorReset (the X fixture's tear-down) ends the counting.
inline void CountXDoorCalls() {
    gXDoorUncounted = gXDoor;
    gXDoorCounts.fill(0);
#define QB_XDOOR_COUNT(name) \
    gXDoor.name = XDoorCounted<kXDoor_##name, &XDoorTable::name, decltype(XDoorTable::name)>::Call;
    QB_XDOOR_CALLS(QB_XDOOR_COUNT)
#undef QB_XDOOR_COUNT
}
inline void ClearXDoorCounts() { gXDoorCounts.fill(0); }
inline int XDoorCalls(XDoorEntry entry) { return gXDoorCounts[entry]; }
inline int XDoorCallsInAll() {
    int n = 0;
    for (int c : gXDoorCounts) n += c;
    return n;
}
