// The table control through the methods and services the controls layer
// registers: cell attributes and their precedence, cell geometry with and
// without headers, the drawing of cells, headers and selection marks on the
// recording drawable, value updates, cell addressing with growth, the
// data-pointer method and the table's own properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "types/datamgr.h"
#include "controls/paneldraw.h"
#include "controls/table.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/tabledata.h"
#include "types/arrayedit.h"
#include "tests/controls/tablepanel.h"
#include "tests/graphics/drawcalls.h"
#include "tests/controls/propvalue.h"

QB_PLATFORM_TESTS(complete);

namespace {

using namespace tabletest;

// Without entries every cell is 30 x 16, black on grey, font index 0; the
// all-cells entry, a row's, a column's and a cell's own apply in that order
// whatever fields they set.
TEST_F(TableTest, CellAttributesComeFromDefaultsRowsColumnsAndCells) {
    const Table tb = Make(4, 4);
    const TableCellData none = Lookup(tb, 2, 3);
    EXPECT_EQ(none.width, 30);
    EXPECT_EQ(none.height, 16);
    EXPECT_EQ(none.backColor, 0xB3B3B3u);
    EXPECT_EQ(none.textColor, 0u);
    EXPECT_EQ(none.font, 0);
    EXPECT_EQ(none.setMask, 0x3F);

    SetList(tb, {TableCellData{-2, -2, 0, 0, 0, 0xEEEEEE, 40, 20, 0, 0x3F}, Entry(1, -2, kCellBackColor, kRed),
                 Entry(-2, 2, kCellBackColor | kCellTextColor, kGreen, kBlue), Entry(1, 2, kCellBackColor, kBlue),
                 Entry(3, 3, kCellTextColor, 0, kRed)});
    struct Case {
        int32 row, column;
        uint32 back, text;
        int32 mask;
    } cases[] = {
        {0, 0, 0xEEEEEE, 0, 0x3F},                          // all cells only
        {1, 0, kRed, 0, 0x3F},                              // its row
        {0, 2, kGreen, kBlue, 0x3F},                        // its column
        {2, 2, kGreen, kBlue, 0x3F},
        {1, 2, kBlue, kBlue, 0x3F},                         // its own over the column over the row
        {3, 3, 0xEEEEEE, kRed, 0x3F},
        {-1, 2, kGreen, kBlue, 0x3F},                       // a header cell of the column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const TableCellData cd = Lookup(tb, c.row, c.column);
        EXPECT_EQ(cd.backColor, c.back);
        EXPECT_EQ(cd.textColor, c.text);
        EXPECT_EQ(cd.setMask, c.mask);
        EXPECT_EQ(cd.width, 40);
    }
}

// Changing attributes keeps the list minimal and ordered: a row's colour
// is carried to the cell where a column of its own colour crosses it, an
// all-cells text colour clears the others' text colours, and a value the
// cell would inherit anyway leaves no entry.
TEST_F(TableTest, ChangesCarryThroughCrossingLinesAndLeaveNoRedundantEntries) {
    const Table tb = Make(6, 6);
    auto modify = [&](int32 row, int32 column, int32 mask, uint32 back, uint32 text) {
        const TableCellData cd = Entry(row, column, mask, back, text);
        return ModifyTableCellData(p.heap, tb.c.ddo, &cd, mask, 0);
    };
    EXPECT_EQ(modify(-2, 5, kCellBackColor, kGreen, 0), 0x100);
    EXPECT_EQ(modify(3, -2, kCellBackColor, kRed, 0), 0x100);
    EXPECT_EQ(Lookup(tb, 3, 5).backColor, kRed) << "the whole row shows the new colour";
    EXPECT_EQ(Lookup(tb, 2, 5).backColor, kGreen);
    EXPECT_EQ(Lookup(tb, 3, 0).backColor, kRed);
    std::vector<std::pair<int32, int32>> keys;
    for (const TableCellData &e : List(tb)) keys.emplace_back(e.row, e.column);
    EXPECT_EQ(keys, (std::vector<std::pair<int32, int32>>{{3, -2}, {-2, 5}, {3, 5}}));

    modify(2, 2, kCellTextColor, 0, kBlue);
    modify(-2, 1, kCellTextColor, 0, kGreen);
    modify(-2, -2, kCellTextColor, 0, kRed);
    for (const TableCellData &e : List(tb)) {
        if (e.row == -2 && e.column == -2) continue;
        EXPECT_EQ(e.setMask & kCellTextColor, 0) << e.row << "," << e.column << " keeps a text colour";
    }
    EXPECT_EQ(Lookup(tb, 2, 2).textColor, kRed);
    EXPECT_EQ(List(tb).front().row, -2) << "the all-cells entry first";

    const size_t before = List(tb).size();
    modify(4, 4, kCellBackColor, Lookup(tb, 4, 4).backColor, 0);
    EXPECT_EQ(List(tb).size(), before) << "an inherited value leaves no entry";
}

// A cell's text rect: boxes of the looked-up sizes one pixel apart, the
// header row and column followed by a double line, clipped to the content
// area, hidden outside the visible rows and columns.
TEST_F(TableTest, CellRectsFollowSizesHeadersAndTheVisibleRange) {
    struct Case {
        const char *what;
        uint32 flags;
        int32 top, left;
        int32 row, column;
        Rect rect;
        int32 result;
    } cases[] = {
        {"first cell", 0, 0, 0, 0, 0, Rect{101, 11, 115, 39}, 0},
        {"second row and column", 0, 0, 0, 1, 1, Rect{118, 42, 132, 70}, 0},
        {"scrolled", 0, 5, 7, 6, 8, Rect{118, 42, 132, 70}, 0},
        {"column header", kTableShowColumnHeaders, 0, 0, -1, 0, Rect{101, 11, 115, 39}, 0},
        {"below the header row", kTableShowColumnHeaders, 0, 0, 0, 0, Rect{120, 11, 134, 39}, 0},
        {"right of the header column", kTableShowRowHeaders, 0, 0, 0, 0, Rect{101, 44, 115, 72}, 0},
        {"row header", kTableShowRowHeaders, 4, 0, 4, -1, Rect{101, 11, 115, 39}, 0},
        {"header without headers shown", 0, 0, 0, -1, 0, Rect{0, 0, 0, 0}, kCellHidden},
        {"above the top row", 0, 2, 0, 1, 0, Rect{0, 0, 0, 0}, kCellHidden},
        {"past the visible columns", 0, 0, 0, 0, 3, Rect{0, 0, 0, 0}, kCellHidden},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = Make(10, 10, c.flags);
        Private(tb)->topRow = c.top;
        Private(tb)->leftColumn = c.left;
        Rect r{};
        EXPECT_EQ(TableCellRect(p.heap, tb.c.ddo, c.row, c.column, &r), c.result);
        EXPECT_EQ(r, c.rect);
    }
    const Table tall = Make(10, 10);
    SetList(tall, {TableCellData{-2, -2, 0, 0, 0, 0, 300, 200, 0, 0x3F}});
    Rect r{};
    EXPECT_EQ(TableCellRect(p.heap, tall.c.ddo, 0, 0, &r), kCellClippedBottom | kCellClippedRight);
    EXPECT_EQ(r, (Rect{101, 11, 200, 300}));
}

// A full draw shows every visible cell's text (headers and data from their
// arrays), in whatever order, and counts the rows and columns that start
// inside the area; the top row counts even when the area is shorter than it.
TEST_F(TableTest, ADrawShowsHeadersAndCellsAndCountsTheVisibleLines) {
    struct Case {
        const char *what;
        uint32 flags;
        Rect content;
        std::vector<std::string> texts;
        int32 rows, columns;
    } cases[] = {
        {"two by two", 0, Rect{100, 10, 134, 72}, {"0,0", "0,1", "1,0", "1,1"}, 2, 2},
        {"column headers", kTableShowColumnHeaders, Rect{100, 10, 136, 41}, {"A", "0,0"}, 1, 1},
        {"both headers", kTableShowColumnHeaders | kTableShowRowHeaders, Rect{100, 10, 136, 74},
         {"A", "r0", "0,0"}, 1, 1},
        {"shorter than the top row", 0, Rect{100, 10, 108, 41}, {"0,0"}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = Make(5, 5, c.flags);
        p.SetBounds(tb.content, c.content.top, c.content.left, c.content.bottom, c.content.right);
        ObjField<be32>(p.heap, tb.c.ddo, kTableCurRowAt) = -1;
        for (auto [row, column, text] : {std::tuple{-1, 0, "A"}, std::tuple{0, -1, "r0"}}) {
            ObjField<be32>(p.heap, tb.c.ddo, kTableCurRowAt) = row;
            ObjField<be32>(p.heap, tb.c.ddo, kTableCurColumnAt) = column;
            TypedPanel::SetString(TblEltDataPtr(p.heap, tb.c.ddo, nullptr, 1), text);
        }
        DrawScope scope;
        RecordDrawClear();
        oDraw(p.heap, tb.c.ddo, t->Operand(tb.c), 0, kDrawNormal);
        EXPECT_THAT(Texts(), ::testing::UnorderedElementsAreArray(c.texts));
        EXPECT_EQ(Private(tb)->visibleRows, c.rows);
        EXPECT_EQ(Private(tb)->visibleColumns, c.columns);
    }
}

// A view that starts at the last row and column a property or a stored
// panel can name (2,147,483,647) is drawn with that cell alone: the draw
// does not count lines past the last index, where it wrapped round to
// negative cell indexes.
TEST_F(TableTest, AViewAtTheLastIndexDrawsThatCellAlone) {
    for (const uint32 flags : {0u, kTableShowColumnHeaders | kTableShowRowHeaders}) {
        SCOPED_TRACE(flags);
        const Table tb = Make(5, 5, flags);
        p.SetBounds(tb.content, 100, 10, 200, 200);
        Private(tb)->topRow = INT32_MAX;
        Private(tb)->leftColumn = INT32_MAX;
        DrawScope scope;
        RecordDrawClear();
        oDraw(p.heap, tb.c.ddo, t->Operand(tb.c), 0, kDrawNormal);
        EXPECT_EQ(Private(tb)->visibleRows, 1);
        EXPECT_EQ(Private(tb)->visibleColumns, 1);
    }
}

// Selection marks on the cells' boxes in the selection colour: a corner for
// an empty selection, lines above an empty row range, a frame around
// selected cells; none when the selection is not shown.
TEST_F(TableTest, SelectionMarksShowOnTheCellBoxes) {
    struct Case {
        const char *what;
        TableSelection selection;
        uint32 flags;
        std::vector<std::vector<int64>> lines;   // MoveTo/LineTo points (h, v) in the selection colour
        std::vector<std::vector<int64>> frames;
    } cases[] = {
        {"insertion corner", {2, 1, 2, 1}, kTableShowSelection, {{43, 134}, {41, 134}, {41, 136}}, {}},
        {"empty row range", {2, 1, 2, 3}, kTableShowSelection, {{41, 134}, {70, 134}, {72, 134}, {101, 134}}, {}},
        {"empty column range", {0, 2, 2, 2}, kTableShowSelection, {{72, 100}, {72, 115}, {72, 117}, {72, 132}}, {}},
        {"cells", {0, 0, 1, 2}, kTableShowSelection, {}, {{100, 10, 116, 40}, {100, 41, 116, 71}}},
        {"not shown", {0, 0, 1, 2}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = Make(4, 4, c.flags);
        Private(tb)->selection = c.selection;
        Private(tb)->selectionColor = kRed;
        DrawScope scope;
        RecordDrawClear();
        StdTableImmDraw(p.heap, tb.c.ddo, nullptr, t->Operand(tb.c), kTableDrawGrid, 4);
        // The calls after each red pen, until the next pen.
        std::vector<std::vector<int64>> lines, frames;
        bool red = false;
        for (const DrawCall &call : RecordedDrawCalls()) {
            if (call.op == kQBDSelectNormPen) red = call.args[0] == kRed;
            else if (red && (call.op == kQBDMoveTo || call.op == kQBDLineTo)) lines.push_back(call.args);
            else if (red && call.op == kQBDFrameRect) frames.push_back(call.args);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(frames, c.frames);
    }
}

// A value update redraws only the texts that changed; a new selection
// redraws only the marks that changed, erasing the old ones in the fill
// colour.
TEST_F(TableTest, UpdatesRedrawOnlyWhatChanged) {
    const Table tb = Make(2, 2);
    HandleSlot old{};
    SetCells(&old, 2, 2, {"0,0", "x", "1,0", "1,1"});
    DrawScope scope;
    RecordDrawClear();
    EXPECT_EQ(oDisplayVal(p.heap, tb.c.ddo, &old, t->Operand(tb.c)), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"0,1"}));
    RecordDrawClear();
    EXPECT_EQ(oDisplayVal(p.heap, tb.c.ddo, t->Operand(tb.c), t->Operand(tb.c)), 0);
    EXPECT_TRUE(Texts().empty()) << "unchanged strings draw no text";
    Bytes td = TD("[,]string");
    DeflateData(td.data(), reinterpret_cast<UPtr>(&old), reinterpret_cast<UPtr>(&old) + 4);

    p.SetFlags(tb.c.ddo, kTableShowSelection);
    Private(tb)->selectionColor = kRed;
    Private(tb)->selection = TableSelection{0, 0, 0, 0};
    RecordDrawClear();
    const TableSelection next{0, 0, 1, 1};
    EXPECT_EQ(SetTableSelection(p.heap, tb.c.ddo, &next, 0, 0), 0x10000);
    EXPECT_EQ(Calls("FrameRect"), (std::vector<std::vector<int64>>{{100, 10, 116, 40}}));
    EXPECT_EQ(SetTableSelection(p.heap, tb.c.ddo, &next, 0, 0), 0) << "the same selection";
    const TableSelection negative{-4, -1, 1, 1};
    SetTableSelection(p.heap, tb.c.ddo, &negative, 1, 0);
    EXPECT_EQ(Private(tb)->selection.firstRow, 0);
    EXPECT_EQ(Private(tb)->selection.firstColumn, 0);
}

// The current cell's string: null for the corner and beyond the data
// without growth; with growth the array (or a header array) is extended to
// it, the data's growth marked on the table; the data-pointer method grows
// the value and points index displays at the top row and left column.
TEST_F(TableTest, CellsAreAddressedAndGrownInto) {
    const Table tb = Make(2, 3);
    auto at = [&](int32 row, int32 column, int32 grow) {
        ObjField<be32>(p.heap, tb.c.ddo, kTableCurRowAt) = row;
        ObjField<be32>(p.heap, tb.c.ddo, kTableCurColumnAt) = column;
        return TblEltDataPtr(p.heap, tb.c.ddo, t->Operand(tb.c), grow);
    };
    EXPECT_EQ(at(-1, -1, 1), nullptr);
    EXPECT_EQ(at(4, 0, 0), nullptr);
    EXPECT_EQ(StringAt(at(1, 2, 0)), "1,2");
    EXPECT_EQ(ObjAt(p.heap, tb.c.ddo)->flags & kTableGrew, 0u);
    ASSERT_NE(at(3, 4, 1), nullptr);
    const UHandle array = static_cast<HandleSlot *>(static_cast<void *>(t->Operand(tb.c)))->get();
    EXPECT_EQ(TableDimsOf(array), (std::pair<int32, int32>{4, 5}));
    EXPECT_EQ(StringAt(at(1, 2, 0)), "1,2") << "old cells keep their place";
    EXPECT_EQ(ObjAt(p.heap, tb.c.ddo)->flags & kTableGrew, kTableGrew);
    ASSERT_NE(at(-1, 2, 1), nullptr);
    int32 headers = 0;
    std::memcpy(&headers, *Private(tb)->columnHeaders.get(), 4);
    EXPECT_EQ(headers, 3);

    ObjField<be32>(p.heap, tb.c.ddo, kTableCurRowAt) = 5;
    ObjField<be32>(p.heap, tb.c.ddo, kTableCurColumnAt) = 0;
    ASSERT_NE(oDataPtr(p.heap, tb.c.ddo, 0, 0, nullptr), nullptr);
    EXPECT_EQ(TableDimsOf(static_cast<HandleSlot *>(static_cast<void *>(t->Operand(tb.c)))->get()),
              (std::pair<int32, int32>{6, 5}));
    const int32 rowDisplay = p.Part(tb.c.ddo, kClassNumeric, 8001, 1);
    Private(tb)->topRow = 7;
    int32 top = 0;
    std::memcpy(&top, oDataPtr(p.heap, tb.c.ddo, rowDisplay, 0, nullptr), 4);
    EXPECT_EQ(top, 7);
}

// The content area's hit zones: cells, the grid lines and the header double
// lines as the hit mode has them, the corner while tracking or clicking.
TEST_F(TableTest, HitZonesFollowTheModeTheGridAndTheHeaders) {
    struct Case {
        const char *what;
        uint32 flags;
        int32 mode;
        Point pt;
        int32 kind, row, column;
        Rect rect;
    } cases[] = {
        {"a cell", 0, 2, Point{105, 15}, 0, 0, 0, Rect{101, 11, 115, 39}},
        {"the grid line is its cell's while tracking", 0, 2, Point{105, 40}, 0, 0, 0, Rect{101, 11, 115, 39}},
        {"the next cell", 0, 2, Point{105, 41}, 0, 0, 1, Rect{101, 42, 115, 70}},
        {"past the visible columns", 0, 2, Point{105, 250}, 0, 0, 7, Rect{101, 228, 115, 256}},
        {"a column line", 0, 0, Point{105, 39}, 1, 0, 0, Rect{100, 39, 200, 42}},
        {"a row line", 0, 0, Point{116, 20}, 2, 0, 0, Rect{115, 10, 118, 300}},
        {"grid lines are cells on a click", 0, 1, Point{105, 39}, 0, 0, 0, Rect{101, 11, 115, 39}},
        {"the header row's double line", kTableShowColumnHeaders | kTableShowSelection, 1, Point{117, 20}, 4, -1, 0,
         Rect{116, 10, 119, 300}},
        {"no double line without the selection shown", kTableShowColumnHeaders, 1, Point{117, 20}, 0, -1, 0,
         Rect{101, 11, 115, 39}},
        {"the header column's double line under the header row",
         kTableShowColumnHeaders | kTableShowRowHeaders | kTableShowSelection, 1, Point{150, 41}, 3, 1, -1,
         Rect{119, 40, 200, 43}},
        {"the corner", kTableShowColumnHeaders | kTableShowRowHeaders, 2, Point{105, 15}, 0, -1, -1,
         Rect{100, 10, 119, 43}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = Make(3, 3, c.flags);
        Rect r{};
        int32 row = 99, column = 99;
        EXPECT_EQ(GetTableContentHit(p.heap, tb.c.ddo, c.pt, &r, &row, &column, c.mode), c.kind);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(r, c.rect);
    }
}

// A blink tick draws every cell again; a blinking cell takes other colours
// than its neighbour in the blink phase and the same in the normal one.
TEST_F(TableTest, BlinkingCellsTakeTheBlinkColoursInTheirPhase) {
    const Table tb = Make(1, 2);
    SetList(tb, {TableCellData{-2, -2, 0, 0, 0, 0xB3B3B3, 30, 16, 0, 0x3F},
                 TableCellData{0, 1, 0, 0, 0, 0, 0, 0, kTableBlinkOn, kCellBlink}});
    struct Case {
        int32 mode;
        bool differ;
    } cases[] = {{kBlinkModeBlink, true}, {kBlinkModeNormal, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        DrawScope scope;
        RecordDrawClear();
        oBlink(p.heap, tb.c.ddo, t->Operand(tb.c), c.mode);
        std::vector<std::vector<int64>> boxes;
        for (const DrawCall &call : RecordedDrawCalls())
            if (call.op == kQBDDrawTextBox) boxes.emplace_back(call.args.begin() + 4, call.args.end());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0] != boxes[1], c.differ);
    }
}

// One property value: its descriptor in a handle of its own and its data.
class Prop : public PropValue {
public:
    using PropValue::PropValue;
    int32 Word(int32 i) const { return At<int32>(4 * i); }
    void Set(std::initializer_list<int32> words) {
        int32 i = 0;
        for (int32 w : words) Put(4 * i++, w);
    }
};

// The table's own properties, 12 and up after the common ones: what a read
// gives and what a write stores, clamps or refuses.
TEST_F(TableTest, PropertiesReadClampAndRefuse) {
    constexpr int32 kOwn = 12;
    struct Case {
        const char *what;
        uint32 flags;
        int32 index;
        const char *type;
        std::vector<int32> value;   // written, or empty for a read
        std::vector<int32> read;    // read back after the write
        int32 reply;
    } cases[] = {
        {"columns shown with the header column", kTableShowRowHeaders, 0, "u32", {}, {4}, 0},
        {"rows shown", 0, 1, "u32", {}, {3}, 0},
        {"columns shown 0 gives 1", 0, 0, "u32", {0}, {1}, 0x30080},
        {"columns shown 20000 stops at 16000 pixels", 0, 0, "i32", {20000}, {516}, 0x30080},
        {"selection colour above 0xFFFFFF refused", 0, 7, "u32", {0x1000000}, {0}, 0},
        {"selection colour", 0, 7, "u32", {0x00FF00}, {0x00FF00}, 0x10000},
        {"edit position row -1 with column headers", kTableShowColumnHeaders, 8, "{i32, i32}", {-1, -1}, {-1, 0}, 0},
        {"edit position without headers", 0, 8, "{i32, i32}", {-1, -1}, {0, 0}, 0},
        {"edit position column -1 with row headers", kTableShowRowHeaders, 8, "{i32, i32}", {2, -1}, {2, -1}, 0},
        {"top-left below 0", 0, 11, "{i32, i32}", {-5, 2}, {0, 2}, 0x10000},
        {"selection start keeps the extents", 0, 14, "{i32, i32}", {3, -1}, {3, 0}, 0},
        {"selection size -3 is empty", 0, 17, "{i32, i32}", {-3, 1}, {0, 1}, 0},
        {"active cell below -2", 0, 22, "{i32, i32}", {-7, 4}, {-2, 4}, 0},
        {"inherited background", 0, 26, "u32", {}, {0xB3B3B3}, 0},
        {"inherited size", 0, 27, "{u32, u32}", {}, {30, 16}, 0},
        {"width clamped to 2", 0, 28, "i32", {0}, {2}, 0x30080},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = Make(4, 4, c.flags);
        Private(tb)->selection = TableSelection{1, 1, 3, 3};
        Private(tb)->activeRow = 1;
        Private(tb)->activeColumn = 1;
        Prop v(c.type);
        MgErr err = mgNoErr;
        DrawScope scope;
        if (!c.value.empty()) {
            std::vector<int32> words = c.value;
            for (size_t i = 0; i < words.size(); i++) std::memcpy(v.Data() + 4 * i, &words[i], 4);
            EXPECT_EQ(DoDDOAttrCall(p.heap, tb.c.ddo, v.Map(), 0, 0, 1, kOwn + c.index, v.Data(), &err) & 0x30080,
                      c.reply);
            EXPECT_EQ(err, mgNoErr);
        }
        Prop r(c.type);
        EXPECT_EQ(DoDDOAttrCall(p.heap, tb.c.ddo, r.Map(), 0, 1, 1, kOwn + c.index, r.Data(), &err), 0);
        for (size_t i = 0; i < c.read.size(); i++) EXPECT_EQ(r.Word(int32(i)), c.read[i]) << "member " << i;
    }
}

// The members of the pair properties (edit position, top-left cell,
// selection start and size, active cell) are not addressable by themselves:
// a read or a write of one, as a VI's property node may ask, is refused
// with an error and leaves the table as it was.
TEST_F(TableTest, APairsMemberAloneIsRefused) {
    constexpr int32 kOwn = 12;
    for (const int32 index : {9, 10, 12, 13, 15, 16, 18, 19, 23, 24}) {
        SCOPED_TRACE(index);
        const Table tb = Make(4, 4);
        const TablePrivate before = *Private(tb);
        for (const int32 read : {1, 0}) {
            Prop v("i32");
            const int32 one = 1;
            std::memcpy(v.Data(), &one, 4);
            MgErr err = mgNoErr;
            DrawScope scope;
            DoDDOAttrCall(p.heap, tb.c.ddo, v.Map(), 0, read, 1, kOwn + index, v.Data(), &err);
            EXPECT_EQ(err, mgErrArg) << (read ? "read" : "write");
        }
        EXPECT_EQ(std::memcmp(&before, Private(tb), sizeof before), 0);
    }
}

// Colours written on the active cell: a row's background, a cell's text,
// every cell's text; 0x1000000 is the fill colour for a background but
// refused as a text colour.
TEST_F(TableTest, ColourPropertiesSetRowsCellsAndAllCells) {
    constexpr int32 kText = 12 + 25, kBack = 12 + 26, kActive = 12 + 22;
    const Table tb = Make(5, 5);
    auto write = [&](int32 index, std::initializer_list<int32> words, const char *type) {
        Prop v(type);
        v.Set(words);
        MgErr err = mgNoErr;
        DrawScope scope;
        return DoDDOAttrCall(p.heap, tb.c.ddo, v.Map(), 0, 0, 1, index, v.Data(), &err);
    };
    struct Case {
        const char *what;
        int32 row, column, index;
        int32 colour;
        bool taken;
    } steps[] = {
        {"row 3 background", 3, -2, kBack, int32(kRed), true},
        {"cell (1, 1) text", 1, 1, kText, int32(kGreen), true},
        {"all cells' text", -2, -2, kText, int32(kBlue), true},
        {"cell (2, 2) background: the fill colour", 2, 2, kBack, int32(kDColorNone), true},
        {"cell (2, 2) text 0x1000000", 2, 2, kText, int32(kDColorNone), false},
    };
    for (const Case &c : steps) {
        SCOPED_TRACE(c.what);
        write(kActive, {c.row, c.column}, "{i32, i32}");
        const int32 reply = write(c.index, {c.colour}, "u32");
        EXPECT_EQ(reply != 0, c.taken);
    }
    EXPECT_EQ(Lookup(tb, 3, 0).backColor, kRed);
    EXPECT_EQ(Lookup(tb, 3, 4).backColor, kRed);
    EXPECT_EQ(Lookup(tb, 2, 0).backColor, 0xB3B3B3u);
    EXPECT_EQ(Lookup(tb, 1, 1).textColor, kBlue) << "the all-cells text colour replaced the cell's";
    EXPECT_EQ(Lookup(tb, 4, 4).textColor, kBlue);
    EXPECT_EQ(Lookup(tb, 2, 2).backColor, kDColorNone);
    DColorBlock colours{};
    const TableCellData cell = Lookup(tb, 2, 2);
    GetTableCellColors(p.heap, tb.c.ddo, &cell, 0, &colours);
    EXPECT_EQ(colours.back, 0xFFFFFFu) << "the content's fill colour";
}

// Properties written on a table whose view a top-left write has just moved
// to the last index there is, its visible counts still the three rows and
// columns of the view before (it is redrawn later): a text colour on the
// active cell's whole row redraws the visible cells up to the last index,
// and a new selection start redraws its marks there. The sums past the last
// index overflowed.
TEST_F(TableTest, PropertiesRedrawAViewMovedToTheLastIndex) {
    constexpr int32 kOwn = 12, kTopLeft = 11, kSelectionStart = 14, kActive = 22, kText = 25;
    const Table tb = Make(5, 5, kTableShowSelection);
    auto write = [&](int32 index, std::initializer_list<int32> words, const char *type) {
        Prop v(type);
        v.Set(words);
        MgErr err = mgNoErr;
        DrawScope scope;
        // Not drawn now: the table is only invalidated.
        DoDDOAttrCall(p.heap, tb.c.ddo, v.Map(), 0, 0, 0, kOwn + index, v.Data(), &err);
        EXPECT_EQ(err, mgNoErr);
    };
    write(kTopLeft, {INT32_MAX, INT32_MAX}, "{i32, i32}");
    ASSERT_EQ(Private(tb)->topRow, INT32_MAX);
    ASSERT_EQ(Private(tb)->visibleRows, 3);
    write(kActive, {-2, INT32_MAX}, "{i32, i32}");
    write(kText, {int32(kGreen)}, "u32");
    EXPECT_EQ(Lookup(tb, INT32_MAX, INT32_MAX).textColor, kGreen);
    write(kSelectionStart, {INT32_MAX, INT32_MAX}, "{i32, i32}");
    EXPECT_EQ(Private(tb)->selection.firstRow, INT32_MAX);
    EXPECT_EQ(Private(tb)->selection.firstColumn, INT32_MAX);
}

}  // namespace
