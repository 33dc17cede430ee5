// Shared by the tests that operate the road panel without a display
// (tests/controls/loadedpanel.h): the VI file QB_ROAD_VI, made by qbvi from
// tests/controls/vi/road.qbvi.
#pragma once

#include <string>

#include "objects/fpobject.h"
#include "objects/parts.h"
#include "windows/textedit.h"
#include "tests/controls/loadedpanel.h"
#include "tests/controls/roadvi.h"

// The road VI's panel operated.
class RoadOperated : public PanelOperated, protected RoadVI {
protected:
    void SetUp() override {
        PanelOperated::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(OpenPanel(QB_ROAD_VI, "road.vi"));
        ASSERT_NO_FATAL_FAILURE(Take(vi_));
    }

    // The text of control i's digits (or string text).
    std::string Shown(int32 i, int32 partID) {
        const int32 part = FindPart(heap, ctl[i], partID, 0);
        EXPECT_NE(part, 0);
        return part ? Text(reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get())) : "";
    }
};
