// For the graphs layer's tests in windows of the test server: which graph
// each window shows, and the event procedure that draws it, by its Draw
// method with its control's value, in the window's update.
#pragma once

#include <map>

#include "objects/dispatch.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "tests/controls/typedpanel.h"

struct ShownGraph {
    ObjHeap heap = nullptr;
    TypedPanel *panel = nullptr;
    TypedPanel::Control control;
};
inline std::map<WindHandle, ShownGraph> gShownGraphs;

inline int32 DrawShownGraph(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    const auto it = gShownGraphs.find(reinterpret_cast<WindHandle>(event->window));
    if (it != gShownGraphs.end()) {
        const ShownGraph &s = it->second;
        oDraw(s.heap, s.control.ddo, s.panel->Operand(s.control), 0, 4);
    }
    return 1;
}
