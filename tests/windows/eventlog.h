// An event procedure for test windows that records what reaches it, shared
// by the fixtures of the main loop, key and mouse input and window geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "windows/eventq.h"
#include "windows/wind.h"

// What reached an event procedure: the event and the window it was for.
struct SeenEvent {
    WEvent event;
    WindHandle window;
};

// Everything RecordEvent was given, oldest first; each test clears it.
inline std::vector<SeenEvent> &SeenEvents() {
    static std::vector<SeenEvent> seen;
    return seen;
}

// The event procedure: appends the event to SeenEvents(). Returns 1.
inline int32 RecordEvent(WEvent *event, intptr_t) {
    SeenEvents().push_back(SeenEvent{*event, reinterpret_cast<WindHandle>(event->window)});
    return 1;
}
