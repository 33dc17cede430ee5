// Stored panels reading their own elements of a VI-strings file: the
// import message (53) sent to the root of a loaded VI's panel with a
// reader's state, over the road VI (numerics, a Boolean with its text, a
// string), the table VI and the cursor VI (a graph with two plots and a
// cursor), each loaded with its panel through the program's own loader and
// class registrations, its texts on the fake font server's harness fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/plotfields.h"
#include "loader/heapload.h"
#include "loader/loadprogress.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/tabledata.h"
#include "objects/vistrings.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/visimport.h"
#include "types/datamgr.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "tests/loader/enginetest.h"
#include "tests/objects/vistext.h"
#include "tests/platform/platformtest.h"
#include "tests/shell/panelsenvironment.h"

namespace {

// The panels' layers with the graphs' registrations.
class GraphPanelsEnvironment : public PanelsEnvironment {
public:
    GraphPanelsEnvironment() : PanelsEnvironment(QB_APP_RESOURCE_FILE) {}
    void SetUp() override {
        PanelsEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        GraphInstallServices();
    }
};
[[maybe_unused]] ::testing::Environment *const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new GraphPanelsEnvironment);

std::string SlotText(const void *slot) {
    auto h = reinterpret_cast<LStrHandle>(LoadHandleSlot(slot));
    return h ? std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)) : std::string();
}
void PutSlotText(void *slot, const std::string &s) {
    ASSERT_EQ(LStrResize(slot, int32(s.size())), mgNoErr);
    std::memcpy((*reinterpret_cast<LStrHandle>(LoadHandleSlot(slot)))->str, s.data(), s.size());
}

// The reference count of every slot of the font table (-1 for a free one).
std::vector<int32> FontReferences() {
    std::vector<int32> out;
    for (FontId i = 0; i < gFcnt; i++) out.push_back(TFontEntry(i) ? TFontEntry(i)->refCount : -1);
    return out;
}

class StoredPanel : public ::testing::Test {
protected:
    void TearDown() override {
        vi = nullptr;
        PurgeTestSet(0);
    }
    void Load(const char *file, const char *name) {
        ASSERT_EQ(LoadVIFile(file, name, &vi), kLoadFoundAsRecorded);
        ASSERT_EQ(LoadFPHeap(vi), mgNoErr) << "load error " << gQBLoadErrorCode;
        heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        ASSERT_NE(heap, nullptr);
    }
    // The control of the panel's element i, and its controller.
    int32 Control(int32 i) { return ObjAt<FPDCORec>(heap, DCOObject(heap, i))->ddo; }
    int32 Controller(int32 i) { return DCOObject(heap, i); }
    std::string LabelOf(int32 label) {
        auto h = TGetText(LabelText(heap, label));
        return h ? std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)) : std::string();
    }
    int32 Import(VISText &text, int32 message = kEditReadStrings) { return text.Send(heap, PanelRoot(heap), message); }

    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
};

// ---- The road VI ----

// Its objects, last of the panel's list first: the string Note (its text
// part, then its default), the Boolean On (its texts OFF and ON in white),
// the numerics Reading and Level.
std::string RoadText(const std::string &noteText, const std::string &noteDefault, const std::string &onPart,
                     const std::string &level, const std::string &onTexts = "<STRING>OFF</STRING><STRING>ON</STRING>") {
    return "<CONTENT>\n"
           "<CONTROL ID=81 type=\"String\" name=\"Note\"><DESC></DESC>\n<PARTS>\n<PART ID=11 order=0><LABEL><STEXT>" +
           noteText + "</STEXT></LABEL></PART>\n</PARTS>\n<DEFAULT>" + noteDefault +
           "</DEFAULT>\n</CONTROL>\n"
           "<CONTROL ID=79 name=\"On\"><DESC></DESC>\n<PARTS>\n" +
           onPart +
           "<MLABEL><FONT color=FFFFFF>\n<STRINGS>" +
           onTexts + "</STRINGS></MLABEL></PART>\n</PARTS>\n</CONTROL>\n"
           "<CONTROL ID=80 name=\"Reading\"><DESC>The last reading</DESC><PARTS></PARTS></CONTROL>\n"
           "<CONTROL ID=80 name=\"" +
           level + "\"><DESC></DESC><PARTS></PARTS></CONTROL>\n</CONTENT>\n</VI>";
}

TEST_F(StoredPanel, TheRoadPanelReadsItsElementsInOrder) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_ROAD_VI, "road.vi"));
    const int32 note = Control(3), on = Control(2), reading = Control(1), level = Control(0);
    const std::string part = "<PART ID=22 order=0>";
    const std::string same = RoadText("", "<STRING>hello</STRING>", part, "Level");
    struct Case {
        const char *what;
        std::string text;
        int32 message;
        int32 reply;      // under kError | kVISReplyResized
        int32 error;
        int32 object;
    } cases[] = {
        {"writing strings reads nothing", same, kEditWriteStrings, 0, kVISErrNone, 0},
        {"a label that is not the control's", RoadText("", "<STRING>hello</STRING>", part, "Pressure"),
         kEditReadStrings, kReplyWalkError, kVISErrLabelName, level},
        {"the Boolean text's order", RoadText("", "<STRING>hello</STRING>", "<PART ID=22 order=3>", "Level"),
         kEditReadStrings, kReplyWalkError, kVISErrPartOrder, FindPart(heap, on, kPartBoolText, 0)},
        {"one text for the Boolean's two", RoadText("", "<STRING>hello</STRING>", part, "Level", "<STRING>AUS</STRING>"),
         kEditReadStrings, kReplyWalkError, kVISErrItemCount, FindPart(heap, on, kPartBoolText, 0)},
        {"all as they are, but a description", same, kEditReadStrings, 0, kVISErrNone, 0},
        {"the shown text as the default", RoadText("shown", "<SAME_AS_LABEL>", part, "Level"), kEditReadStrings,
         kVISReplyResized, kVISErrNone, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VISText text(c.text);
        // The first read also gives Note's shown text the application
        // font, which an error case may or may not reach.
        const int32 mask = c.error == kVISErrNone ? kReplyWalkError | kVISReplyResized : kReplyWalkError;
        EXPECT_EQ(Import(text, c.message) & mask, c.reply);
        EXPECT_EQ(text.status.errType, c.error);
        if (c.error != kVISErrNone && c.object) EXPECT_EQ(text.status.errObject, c.object);
        if (c.error == kVISErrNone && c.message == kEditReadStrings) EXPECT_EQ(text.Rest(), "\n</VI>");
        if (c.message == kEditWriteStrings) EXPECT_EQ(text.state.position, 0);
    }
    // What the reads applied: the description of Reading, the shown text
    // of Note and its default and value, the label of Level untouched.
    auto description = ObjAt<DDORec>(heap, reading)->description.get();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*description + 4), size_t(*reinterpret_cast<int32 *>(*description))),
              "The last reading");
    EXPECT_EQ(LabelOf(FindPart(heap, note, kPartText, 0)), "shown");
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), note, 1, nullptr)), "shown");
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), note, 0, nullptr)), "shown");
    EXPECT_EQ(LabelOf(FindPart(heap, level, kPartLabel, 0)), "Level");
}

// The same panel through the import of a strings file: a clean file
// imports (0), a label that is not the control's stops it (42) with the
// elements before it applied.
TEST_F(StoredPanel, TheImportReachesEachObjectOnce) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_ROAD_VI, "road.vi"));
    char dir[] = "/tmp/qbvishandlersXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/road.txt";
    auto import = [&](const std::string &content) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "<VI syntaxVersion=1 name=\"road.vi\">\n<TITLE>Road</TITLE>\n<DESC></DESC>\n" << content;
        FPath path = nullptr;
        EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
        const int32 result = ImportVIStrings(vi, path, 0, nullptr);
        FDisposePath(path);
        return result;
    };
    EXPECT_EQ(import(RoadText("", "<STRING>first</STRING>", "<PART ID=22 order=0>", "Pressure")), 42);
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), Control(3), 1, nullptr)), "first");
    EXPECT_EQ(import(RoadText("", "<STRING>second</STRING>", "<PART ID=22 order=0>", "Level")), 0);
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), Control(3), 1, nullptr)), "second");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// ---- The table VI ----

// Its table (after Level in reading order) holds 3 x 4 cells under column
// headers A to D; the default's empty cell reads nothing.
TEST_F(StoredPanel, TheTableReadsHeadersAndNonEmptyCells) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_TABLE_VI, "Table.vi"));
    const int32 table = Control(1);
    void *def = oDataPtr(heap, Controller(1), table, 1, nullptr);
    ASSERT_NE(def, nullptr);
    PutSlotText(*LoadHandleSlot(def) + 8 + 4 * 5, "");  // cell (1, 1)
    std::string cells;
    for (int32 i = 0; i < 12; i++)
        if (i != 5) cells += "<STRING>" + std::string(i == 6 ? "changed" : SlotText(*LoadHandleSlot(def) + 8 + 4 * i)) + "</STRING>";
    VISText text("<CONTENT>\n<CONTROL ID=92><DESC></DESC><PARTS></PARTS>\n<PRIV><COL_HEADER><STRING>A</STRING>"
                 "<STRING>Beta</STRING><STRING>C</STRING><STRING>D</STRING></COL_HEADER></PRIV>\n<DEFAULT><STRINGS>" +
                 cells +
                 "</STRINGS></DEFAULT>\n</CONTROL>\n"
                 "<CONTROL ID=80><DESC></DESC><PARTS></PARTS></CONTROL>\n</CONTENT>");
    EXPECT_EQ(Import(text) & kReplyWalkError, 0);
    EXPECT_EQ(text.status.errType, kVISErrNone) << text.Rest();
    EXPECT_EQ(text.Rest(), "");
    EXPECT_EQ(SlotText(*LoadHandleSlot(def) + 8 + 4 * 5), "");
    EXPECT_EQ(SlotText(*LoadHandleSlot(def) + 8 + 4 * 6), "changed");
    const TablePrivate *pd = TablePrivateOf(heap, table);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(SlotText(*pd->columnHeaders.get() + 4 + 4 * 1), "Beta");
}

// ---- The cursor VI ----

TEST_F(StoredPanel, TheGraphReadsItsPlotAndCursorNames) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_CURSOR_SINE_VI, "CursorSine.vi"));
    const int32 graph = Control(0);
    VISText text("<CONTENT>\n<CONTROL ID=94><DESC></DESC><PARTS></PARTS>\n<PRIV><PLOTS><STRING>Sinus</STRING>"
                 "<STRING>Fill</STRING></PLOTS><CURSORS><STRING>Peak</STRING></CURSORS></PRIV>\n</CONTROL>\n</CONTENT>");
    // The cursor shows its name, so that the new one is measured in the
    // graph's cursor font; the measuring keeps no reference of it.
    UPtr cursor = GraphCursorsOf(heap, graph).At(0);
    ASSERT_NE(cursor, nullptr);
    uint32 flags = 0;
    std::memcpy(&flags, cursor + CursorFieldOffset(kCrsFlags), 4);
    flags |= kCrsShowName;
    std::memcpy(cursor + CursorFieldOffset(kCrsFlags), &flags, 4);
    const std::vector<int32> references = FontReferences();
    EXPECT_EQ(Import(text) & kReplyWalkError, 0);
    EXPECT_EQ(FontReferences(), references);
    EXPECT_EQ(text.status.errType, kVISErrNone) << text.Rest();
    EXPECT_EQ(text.Rest(), "");
    EXPECT_EQ(SlotText(PlotArrayRecord(GraphPlotArray(heap, graph), 0) + PlotFieldOffset(kPlotName)), "Sinus");
    EXPECT_EQ(SlotText(PlotArrayRecord(GraphPlotArray(heap, graph), 1) + PlotFieldOffset(kPlotName)), "Fill");
    EXPECT_EQ(SlotText(GraphCursorsOf(heap, graph).At(0) + CursorFieldOffset(kCrsName)), "Peak");
}

}  // namespace
