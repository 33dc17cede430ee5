// Stored panels reading their own elements of a VI-strings file: the
// import message (53) sent to the root of a loaded VI's panel with a
// reader's state, over the road VI (numerics, a Boolean with its text, a
// string whose shown text takes runs in several fonts), the table VI, the
// cursor VI (a graph with two plots and a cursor) and the aggregates VI (a
// ring, a path, arrays, a cluster and a listbox), each loaded with its
// panel through the program's own loader and class registrations, its texts
// on the fake font server's harness fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/listbox.h"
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
#include "windows/textruns.h"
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
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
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
    // Imports a strings file of the VI's section (syntax version 1, the
    // title, an empty description, then the content) into the VI, alerts
    // off and no report: the import's result.
    int32 ImportFile(const std::string &name, const std::string &content) {
        if (dir_.empty()) {
            char dir[] = "/tmp/qbvishandlersXXXXXX";
            EXPECT_NE(mkdtemp(dir), nullptr);
            dir_ = dir;
        }
        const std::string file = dir_ + "/strings.txt";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "<VI syntaxVersion=1 name=\"" << name << "\">\n<TITLE>T</TITLE>\n<DESC></DESC>\n" << content;
        FPath path = nullptr;
        EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
        const int32 result = ImportVIStrings(vi, path, 0, nullptr);
        FDisposePath(path);
        return result;
    }

    UHandle vi = nullptr;
    ObjHeap heap = nullptr;

private:
    std::string dir_;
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
    EXPECT_EQ(ImportFile("road.vi", RoadText("", "<STRING>first</STRING>", "<PART ID=22 order=0>", "Pressure")), 42);
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), Control(3), 1, nullptr)), "first");
    EXPECT_EQ(ImportFile("road.vi", RoadText("", "<STRING>second</STRING>", "<PART ID=22 order=0>", "Level")), 0);
    EXPECT_EQ(SlotText(oDataPtr(heap, Controller(3), Control(3), 1, nullptr)), "second");
}

// ---- A label in several fonts ----

// One font run of a text record: its range, the font's name as asked for
// ("0", "1", "2" for the application, system and dialog fonts, else a
// family of the server), the family the server gave, size, style, weight
// and colour.
struct RunFacts {
    int32 start, end;
    std::string name, family;
    int32 size, style, weight;
    DColor colour;
    bool operator==(const RunFacts &) const = default;
};
void PrintTo(const RunFacts &r, std::ostream *os) {
    *os << "[" << r.start << "," << r.end << ") " << r.name << "/" << r.family << " " << r.size << " style " << r.style
        << " weight " << r.weight << " colour " << std::hex << r.colour << std::dec;
}

std::string PText(const uint8 *p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

std::vector<RunFacts> RunsOf(TH t) {
    std::vector<RunFacts> out;
    const int32 n = std::max<int32>(1, TGetNumFonts(t));
    for (int32 i = 0; i < n; i++) {
        FontId font = -1;
        DColor colour = 0;
        int32 start = 0, end = 0;
        TGetIthFontRun(t, i, &font, &colour, &start, &end);
        uint8 name[256] = {0}, family[256] = {0};
        int16 size = 0, style = 0, weight = 0;
        TGetFontInfo(font, name, &size, &style, &weight);
        TGetRealFontName(font, family);
        out.push_back(RunFacts{start, end, PText(name), PText(family), size, style, weight, colour});
    }
    return out;
}

// The road panel with the runs as the shown text of Note (its part 11, the
// first object read).
std::string RoadRuns(const std::string &runs) {
    return RoadText(runs, "<STRING>hello</STRING>", "<PART ID=22 order=0>", "Level");
}

// The road VI with Note's shown text in the runs of a first import, which
// also gives the other objects' texts their fonts.
class RoadLabel : public StoredPanel {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(QB_ROAD_VI, "road.vi"));
        shown = FindPart(heap, Control(3), kPartText, 0);
        t = LabelText(heap, shown);
        ASSERT_NE(t, nullptr);
        VISText first(RoadRuns(R"(Temp<FONT name="adobe-courier" size=14>C)"));
        Import(first);
        ASSERT_EQ(first.status.errType, kVISErrNone);
    }
    int32 shown = 0;
    TH t = nullptr;
};

// Each file's runs are taken by Note's shown text with their fonts resolved
// on the harness fonts (Helvetica 10 the application font); each tag changes
// only what it names. A second import of the same file changes nothing and
// takes no font reference, and a file whose runs differ from the shown ones
// in one run's colour or size alone changes it. Runs that a text record
// cannot hold apart are taken as one: neighbours in one font and colour,
// and a tag with no text after it (it would set the font of the text around
// it), unless the whole text is empty.
TEST_F(RoadLabel, TakesRunsInSeveralFonts) {
    const std::string sysRun = "<FONT predef=SYSFONT color=0000FF>sys";
    const std::string threeRuns = "<FONT size=18>Big<FONT style='U' color=00FF00>under";
    struct Case {
        const char *what;
        std::string runs;
        std::string text;
        std::vector<RunFacts> expected;
    } cases[] = {
        {"a second run in Courier 14 bold italic, red",
         R"(Temp<FONT name="adobe-courier" size=14 style='bi' color=FF0000> in C)",
         "Temp in C",
         {{0, 4, "0", "Helvetica", 10, 0, 0, 0x000000}, {4, 9, "adobe-courier", "Courier", 14, 2, 1000, 0xFF0000}}},
        {"three runs, the first opened by a tag; the system font keeps the colour it is given",
         threeRuns + sysRun,
         "Bigundersys",
         {{0, 3, "0", "Helvetica", 18, 0, 0, 0x000000},
          {3, 8, "0", "Helvetica", 18, 4, 0, 0x00FF00},
          {8, 11, "1", "Helvetica", 10, 0, 1, 0x0000FF}}},
        {"only the second run's colour differs",
         "<FONT size=18>Big<FONT style='U' color=00FF01>under" + sysRun,
         "Bigundersys",
         {{0, 3, "0", "Helvetica", 18, 0, 0, 0x000000},
          {3, 8, "0", "Helvetica", 18, 4, 0, 0x00FF01},
          {8, 11, "1", "Helvetica", 10, 0, 1, 0x0000FF}}},
        {"only the last run's size differs",
         "<FONT size=18>Big<FONT style='U' color=00FF01>under<FONT predef=SYSFONT color=0000FF size=12>sys",
         "Bigundersys",
         {{0, 3, "0", "Helvetica", 18, 0, 0, 0x000000},
          {3, 8, "0", "Helvetica", 18, 4, 0, 0x00FF01},
          {8, 11, "1", "Helvetica", 12, 0, 1, 0x0000FF}}},
        {"a family the server lacks is the application font's; the dialog font; a scalable family",
         R"(<FONT name="nosuch" size=12>x<FONT predef=DLGFONT>y<FONT name="bitstream-charter" size=13 style='O'>z)",
         "xyz",
         {{0, 1, "0", "Helvetica", 12, 0, 0, 0x000000},
          {1, 2, "2", "Helvetica", 10, 0, 0, 0x000000},
          {2, 3, "bitstream-charter", "Charter", 13, 8, 0, 0x000000}}},
        {"the application font after another, its colour kept",
         R"(<FONT name="adobe-courier" size=8 style='S' color=0x0000FF>a<FONT predef=APPFONT>b)",
         "ab",
         {{0, 1, "adobe-courier", "Courier", 8, 1, 0, 0x0000FF}, {1, 2, "0", "Helvetica", 10, 0, 0, 0x0000FF}}},
        {"a line-end tag inside a run", "a<CR>b<FONT size=14>c<LF>", "a\rbc\n",
         {{0, 3, "0", "Helvetica", 10, 0, 0, 0x000000}, {3, 5, "0", "Helvetica", 14, 0, 0, 0x000000}}},
        {"one text", "plain", "plain", {{0, 5, "0", "Helvetica", 10, 0, 0, 0x000000}}},
        {"a tag naming the font already in use", "a<FONT color=0 size=10>b", "ab",
         {{0, 2, "0", "Helvetica", 10, 0, 0, 0x000000}}},
        {"a tag at the end", "<FONT size=12>x<FONT size=14>", "x", {{0, 1, "0", "Helvetica", 12, 0, 0, 0x000000}}},
        {"two tags before the text", "<FONT size=12><FONT size=14 color=FF>x", "x",
         {{0, 1, "0", "Helvetica", 14, 0, 0, 0x0000FF}}},
        {"an empty text in a font of its own", "<FONT size=24>", "", {{0, 0, "0", "Helvetica", 24, 0, 0, 0x000000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VISText text(RoadRuns(c.runs));
        EXPECT_EQ(Import(text), kVISReplyResized);
        EXPECT_EQ(text.status.errType, kVISErrNone) << text.Rest();
        EXPECT_EQ(text.state.partID, kPartText);
        EXPECT_EQ(LabelOf(shown), c.text);
        EXPECT_EQ(RunsOf(t), c.expected);

        const std::vector<int32> references = FontReferences();
        VISText again(RoadRuns(c.runs));
        EXPECT_EQ(Import(again), 0);
        EXPECT_EQ(again.status.errType, kVISErrNone);
        EXPECT_EQ(RunsOf(t), c.expected);
        EXPECT_EQ(FontReferences(), references);
    }
}

// A "FONT" tag whose size, style, standard font or colour is not of its form
// stops the import at the tag, on its line, with the shown text and every
// font reference as they were; an attribute the tag does not have is a
// warning, and another tag between the runs is one that is not due.
TEST_F(RoadLabel, ABadFontTagStopsAtItsLine) {
    const std::vector<RunFacts> before = RunsOf(t);
    struct Case {
        const char *what;
        std::string tag;   // after "Temp", a line break and "x"
        int32 error;       // kVISErrNone: read, with warning
        int32 warning;
    } cases[] = {
        {"a quoted size", R"(<FONT size="12">)", kVISErrBadValue, -1},
        {"a size with a sign", "<FONT size=-3>", kVISErrBadValue, -1},
        {"a size with a unit", "<FONT size=12pt>", kVISErrBadValue, -1},
        {"a size past 32 bits", "<FONT size=99999999999>", kVISErrBadValue, -1},
        {"a style letter that names nothing", "<FONT style='BX'>", kVISErrBadValue, -1},
        {"a style without its quotes", "<FONT style=B>", kVISErrBadValue, -1},
        {"a standard font that is none", "<FONT predef=BIGFONT>", kVISErrBadValue, -1},
        {"a colour of seven digits", "<FONT color=1234567>", kVISErrBadValue, -1},
        {"a colour that is not hexadecimal", "<FONT color=GG>", kVISErrBadValue, -1},
        {"a family without quotes", "<FONT name=Courier>", kVISErrBadValue, -1},
        {"an attribute without a value", "<FONT size>", kVISErrBadValue, -1},
        {"a tag that is no font", "<STRING>", kVISErrUnexpectedTag, -1},
        {"a font's end tag", "</FONT>", kVISErrUnexpectedTag, -1},
        {"an attribute the tag does not have", "<FONT weight=3 size=12>", kVISErrNone, kVISWarnUnknownAttr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = RoadRuns("Temp\nx" + c.tag + "y");
        const std::vector<int32> references = FontReferences();
        VISText text(file);
        const int32 reply = Import(text);
        const int32 at = int32(file.find(c.tag));
        const int32 line = 1 + int32(std::count(file.begin(), file.begin() + at, '\n'));
        if (c.error == kVISErrNone) {
            EXPECT_EQ(text.status.errType, kVISErrNone);
            ASSERT_EQ(text.status.lastWarning, 0);
            EXPECT_EQ(text.status.warnings[0].type, c.warning);
            EXPECT_EQ(text.status.warnings[0].object, shown);
            EXPECT_EQ(text.status.warnings[0].line, line);
            EXPECT_EQ(LabelOf(shown), "Tempxy");
            continue;
        }
        EXPECT_EQ(reply & kReplyWalkError, kReplyWalkError);
        EXPECT_EQ(text.status.errType, c.error);
        EXPECT_EQ(text.status.errObject, shown);
        EXPECT_EQ(text.status.errPosition, at);
        EXPECT_EQ(text.status.errLine, line);
        EXPECT_EQ(LabelOf(shown), "TempC");
        EXPECT_EQ(RunsOf(t), before);
        EXPECT_EQ(FontReferences(), references);
    }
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

// ---- The aggregates VI ----

// Its objects, last of the panel's list first: the array of strings Names
// (its default by elements, then its element string with its text part and
// default, the array's default element), the listbox Choice (its text
// object, then its items), the cluster Pair (its elements last first:
// the string Unit with its text part and default, the number Gain), the
// array Samples (its default by elements, then its element numeric), the
// path Where (its text part, then its default) and the ring Mode (its
// items).
std::string AggregatesText(const std::string &names, const std::string &items, const std::string &unit,
                           const std::string &samples, const std::string &where, const std::string &modes) {
    return "<CONTENT>\n"
           "<CONTROL ID=82 name=\"Names\"><DESC></DESC><PARTS></PARTS>\n<DEFAULT>" +
           names +
           "</DEFAULT>\n<CONTENT><CONTROL ID=81><DESC></DESC><PARTS><PART ID=11 order=0><LABEL><STEXT></STEXT>"
           "</LABEL></PART></PARTS><DEFAULT><STRING>nobody</STRING></DEFAULT></CONTROL></CONTENT>\n</CONTROL>\n"
           "<CONTROL ID=105 name=\"Choice\"><DESC></DESC><PARTS></PARTS>\n"
           "<LBLABEL><LABEL><STEXT></STEXT></LABEL></LBLABEL>\n<PRIV><ITEMS>" +
           items +
           "</ITEMS></PRIV>\n</CONTROL>\n"
           "<CONTROL ID=83 name=\"Pair\"><DESC></DESC><PARTS></PARTS>\n<CONTENT>\n"
           "<CONTROL ID=81 name=\"Unit\"><DESC>The unit</DESC><PARTS><PART ID=11 order=0><LABEL><STEXT></STEXT>"
           "</LABEL></PART></PARTS>\n<DEFAULT><STRING>" +
           unit +
           "</STRING></DEFAULT></CONTROL>\n"
           "<CONTROL ID=80 name=\"Gain\"><DESC></DESC><PARTS></PARTS></CONTROL>\n</CONTENT>\n</CONTROL>\n"
           "<CONTROL ID=82 name=\"Samples\"><DESC></DESC><PARTS></PARTS>\n<DEFAULT>" +
           samples +
           "</DEFAULT>\n<CONTENT><CONTROL ID=80><DESC></DESC><PARTS></PARTS></CONTROL></CONTENT>\n</CONTROL>\n"
           "<CONTROL ID=91 name=\"Where\"><DESC></DESC><PARTS><PART ID=11 order=0><LABEL><STEXT></STEXT></LABEL>"
           "</PART></PARTS>\n<DEFAULT>" +
           where +
           "</DEFAULT></CONTROL>\n"
           "<CONTROL ID=87 name=\"Mode\"><DESC></DESC><PARTS><PART ID=12 order=0><MLABEL><STRINGS>" +
           modes + "</STRINGS></MLABEL></PART></PARTS></CONTROL>\n</CONTENT>\n</VI>\n";
}

std::string Strings(const std::vector<std::string> &texts) {
    std::string out;
    for (const std::string &s : texts) out += "<STRING>" + s + "</STRING>";
    return out;
}

// The import changes the array of strings' default and its default
// element, the listbox's items, the cluster's string element (its
// description and default), the path's default and the ring's items; the
// array of numbers reads a place for each element. An element count
// that is not the array's stops the import there, with the objects read
// before it changed and those after it as they were.
TEST_F(StoredPanel, TheAggregatesReadTheirItemsDefaultsAndElements) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_AGGREGATES_VI, "Aggregates.vi"));
    const int32 mode = Control(0), where = Control(1), samples = Control(2), pair = Control(3), choice = Control(4),
                names = Control(5);
    ASSERT_EQ(ObjDpID(heap, mode), kClassRing);
    ASSERT_EQ(ObjDpID(heap, where), kClassPath);
    ASSERT_EQ(ObjDpID(heap, samples), kClassArray);
    ASSERT_EQ(ObjDpID(heap, pair), kClassCluster);
    ASSERT_EQ(ObjDpID(heap, choice), kClassListbox);
    ASSERT_EQ(ObjDpID(heap, names), kClassArray);
    const int32 name = ObjAt<ArrayRec>(heap, names)->element;
    // Unit is the second of the cluster's objects (after the list's count).
    const int32 unit = ObjField<be32>(heap, ObjAt<ClusterRec>(heap, pair)->objects, 8);
    ASSERT_EQ(ObjDpID(heap, unit), kClassString);
    const int32 modeTexts = FindPart(heap, mode, kPartRingTexts, 0);
    auto items = [&] {
        std::vector<std::string> out;
        LBD *lbd = ListboxLBD(heap, choice);
        for (int32 i = 0; i < ListboxItemCount(lbd); i++) out.push_back(SlotText(&ListboxItems(lbd)[i].text));
        return out;
    };
    auto modes = [&] {
        auto list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, modeTexts, kMultiLabelListAt).get());
        std::vector<std::string> out;
        for (int32 i = 0; list && i < (*list)->cnt; i++) {
            ConstPStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    };
    // The strings of Names' default, and its default element (the value
    // of its element string beyond the data).
    auto namesDefault = [&] {
        std::vector<std::string> out;
        UHandle h = LoadHandleSlot(oDataPtr(heap, Controller(5), names, 1, nullptr));
        const int32 n = h ? *reinterpret_cast<int32 *>(*h) : 0;
        for (int32 i = 0; i < n; i++) out.push_back(SlotText(*h + 4 + 4 * i));
        return out;
    };
    auto nameDefault = [&] { return SlotText(oDataPtr(heap, names, name, 1, nullptr)); };
    auto unitDefault = [&] { return SlotText(static_cast<UPtr>(oDataPtr(heap, Controller(3), pair, 1, nullptr)) + 8); };
    auto wherePath = [&](int32 which) {
        return reinterpret_cast<FPath>(LoadHandleSlot(oDataPtr(heap, Controller(1), where, which, nullptr)));
    };
    ASSERT_EQ(items(), (std::vector<std::string>{"red", "green", "blue"}));
    ASSERT_EQ(modes(), (std::vector<std::string>{"slow", "fast", "off"}));
    ASSERT_EQ(unitDefault(), "old");
    ASSERT_EQ(namesDefault(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(nameDefault(), "none");
    const std::string newNames = "<ARRAY nElems=2><STRING>x</STRING><STRING>b</STRING></ARRAY>";
    const std::string numbers = "<ARRAY nElems=3><NON_STRING><NON_STRING><NON_STRING></ARRAY>";
    const std::string newPath = "<PATH type=\"absolute\">tmp<SEP>new</PATH>";
    const std::string newModes = Strings({"langsam", "schnell", "aus"});

    // Two places for the three numbers: the array of strings, the listbox
    // and the cluster are read and changed, the path and the ring not
    // reached.
    const std::string twoForThree = AggregatesText(
        newNames, Strings({"rot", "green", "blue"}), "volt", "<ARRAY nElems=2><NON_STRING><NON_STRING></ARRAY>", newPath, newModes);
    EXPECT_EQ(ImportFile("Aggregates.vi", twoForThree), 42);
    EXPECT_EQ(namesDefault(), (std::vector<std::string>{"x", "b"}));
    EXPECT_EQ(nameDefault(), "nobody");
    EXPECT_EQ(items(), (std::vector<std::string>{"rot", "green", "blue"}));
    EXPECT_EQ(unitDefault(), "volt");
    FPath old = FMakePath(nullptr, kPathAbs, "\3tmp", "\3old", nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(FPathCmp(wherePath(1), old), 0);
    FDisposePath(old);
    EXPECT_EQ(modes(), (std::vector<std::string>{"slow", "fast", "off"}));
    {
        SCOPED_TRACE("the error is the array's, at its default");
        VISText text(twoForThree);
        EXPECT_EQ(Import(text) & kReplyWalkError, kReplyWalkError);
        EXPECT_EQ(text.status.errType, kVISErrDefData);
        EXPECT_EQ(text.status.errObject, samples);
    }

    EXPECT_EQ(ImportFile("Aggregates.vi", AggregatesText(newNames, Strings({"rot", "gruen", "blau"}), "ampere", numbers,
                                                         newPath, newModes)),
              0);
    EXPECT_EQ(items(), (std::vector<std::string>{"rot", "gruen", "blau"}));
    EXPECT_EQ(unitDefault(), "ampere");
    auto description = ObjAt<DDORec>(heap, unit)->description.get();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*description + 4), size_t(*reinterpret_cast<int32 *>(*description))),
              "The unit");
    FPath expected = FMakePath(nullptr, kPathAbs, "\3tmp", "\3new", nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(FPathCmp(wherePath(1), expected), 0);
    EXPECT_EQ(FPathCmp(wherePath(0), expected), 0) << "the value follows the new default";
    FDisposePath(expected);
    EXPECT_EQ(modes(), (std::vector<std::string>{"langsam", "schnell", "aus"}));
    EXPECT_EQ(LabelOf(modeTexts), "schnell") << "the ring shows its item 1";
}

}  // namespace
