// The road VI (tests/controls/vi/road.qbvi, made for the shell's tests as
// QB_ROAD_VI) opened with its panel by the fixture of tests/shell/panelapp.h.
// Shared by the tests of panel windows and of the VI window's event
// procedure.
#pragma once

#include <string>

#include "objects/parts.h"
#include "windows/textrec.h"
#include "tests/controls/roadvi.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/panelapp.h"

// The panel's colours, as road.qbvi gives them, and how the 24-bit screen
// shows them.
constexpr uint32_t kRoadPanelColour = 0xCCCCCC, kRoadHousingFill = 0xFFFFFF, kRoadText = 0x000000;
constexpr uint32_t kRoadButtonFalse = 0x990000, kRoadButtonTrue = 0x00FF00;

class RoadApp : public PanelApp, protected RoadVI {
protected:
    // Runs the program and opens the road VI's panel (PanelApp::WithPanel),
    // takes the panel once its window shows it, runs test, and closes the
    // VI.
    void WithRoadPanel(const std::function<void()> &test) {
        WithPanel(QB_ROAD_VI, [&] {
            ASSERT_NO_FATAL_FAILURE(Take(vi_));
            ASSERT_EQ(At(Point{5, 190}), kRoadPanelColour) << "the panel was not drawn";
            test();
        });
    }

    // The text a part of control i shows (its text record).
    std::string Shown(int32 i, int32 partID) {
        const int32 part = FindPart(heap, ctl[i], partID, 0);
        EXPECT_NE(part, 0);
        if (!part) return "";
        TH t = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get());
        if (!t) return "";
        LStrHandle s = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
};
