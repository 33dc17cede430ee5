// A graph reading its plot and cursor names from a VI-strings file: the
// import message (53) sent to the graph through its registered
// edit-selection method with a reader's state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/plotfields.h"
#include "graphs/plotsupp.h"
#include "objects/editsel.h"
#include "types/datamgr.h"
#include "tests/graphs/cursorrecs.h"
#include "tests/graphs/graphpanel.h"
#include "tests/objects/vistext.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// A string here is a 4-byte count followed by that many characters. A null handle reads as "", so
// an unset name and an empty one compare equal.
std::string TextOf(UHandle h) {
    if (!h) return "";
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
}

class GraphStringsTest : public GraphPanelTest {
protected:
    // Two plots named Old 0 and Old 1 and one cursor named C1 that shows
    // its name.
    void SetUp() override {
        GraphPanelTest::SetUp();
        // The records must exist before they can be named: PlotName and CursorName point into the
        // arrays that these two count calls size.
        ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
        for (int32 k = 0; k < 2; k++) SetName(PlotName(k), "Old " + std::to_string(k));
        ASSERT_EQ(SetCursorCount(p.heap, priv, 1), mgNoErr);
        PutCursorField<uint32>(CursorRec(p.heap, priv, 0), kCrsFlags, kCrsShowName);
        SetName(CursorName(), "C1");
    }
    // Gives the address of the slot that holds the name's handle, not the handle itself. It is
    // looked up anew on each call, so no pointer is kept across an import.
    UPtr PlotName(int32 k) {
        return PlotArrayRecord(GraphPlotArray(p.heap, graph), k) + PlotFieldOffset(kPlotName);
    }
    UPtr CursorName() { return CursorRec(p.heap, priv, 0) + CursorFieldOffset(kCrsName); }
    // The resize comes first because it sets the count and may change the handle in the slot; the
    // copy then loads that handle and fills only the characters after the 4-byte count.
    static void SetName(UPtr slot, const std::string &s) {
        ASSERT_EQ(LStrResize(slot, int32(s.size())), mgNoErr);
        std::memcpy(*LoadHandleSlot(slot) + 4, s.data(), s.size());
    }
    static std::string Text(const std::string &plots, const std::string &cursors) {
        return "<CONTROL ID=94><DESC></DESC><PARTS></PARTS>\n<PRIV>\n<PLOTS>" + plots + "</PLOTS>\n<CURSORS>" + cursors +
               "</CURSORS>\n</PRIV>\n</CONTROL>";
    }
};

TEST_F(GraphStringsTest, PlotAndCursorNamesAreReplacedInOrder) {
    // The cases share one graph and run in order, so each starts from the names the last one left.
    // The first stops in the plots section and never reaches Peak, leaving C1; the third finds no
    // cursor name and keeps the second's Peak.
    struct Case {
        const char *what;
        std::string text;
        int32 error;
        const char *plot1, *cursor;
    } cases[] = {
        {"one plot name short", Text("<STRING>Volts</STRING>", "<STRING>Peak</STRING>"), kVISErrUnexpectedTag,
         "Old 1", "C1"},
        {"new names", Text("<STRING>Volts</STRING><STRING>Amps</STRING>", "<STRING>Peak</STRING>"), kVISErrNone,
         "Amps", "Peak"},
        {"the cursor missing", Text("<STRING>Volts</STRING><STRING>Amps</STRING>", ""),
         kVISErrUnexpectedTag, "Amps", "Peak"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VISText text(c.text);
        const int32 reply = text.Send(p.heap, graph);
        EXPECT_EQ(text.status.errType, c.error);
        EXPECT_EQ(reply & kReplyWalkError, c.error == kVISErrNone ? 0 : kReplyWalkError);
        // Only a successful import has to consume the whole text.
        if (c.error == kVISErrNone) EXPECT_EQ(text.Rest(), "");
        EXPECT_EQ(TextOf(LoadHandleSlot(PlotName(1))), c.plot1);
        EXPECT_EQ(TextOf(LoadHandleSlot(CursorName())), c.cursor);
    }
    EXPECT_EQ(TextOf(LoadHandleSlot(PlotName(0))), "Volts");
}

}  // namespace
