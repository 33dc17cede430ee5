// A table's cell editing through the panel's key entry: the key focus
// arriving by Tab, the edit cell moved by Tab, Shift-Tab, Shift with the
// arrows, Return and Down with Mk (into the headers, wrapping at the last
// fully visible cell, down a selected block), texts committed into the value
// or its headers with their replies, typing past the data growing the value,
// the scroll to an edit cell below the visible rows, and an indicator giving
// the focus away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "controls/table.h"
#include "objects/tabledata.h"
#include "tests/controls/tablepanel.h"

QB_PLATFORM_TESTS(complete);

namespace {

using namespace tabletest;

class TableEditTest : public TableTest {
protected:
    // A 4 x 4 table of cells "r,c" whose content area shows three rows and
    // three columns of 30 x 16 cells whole, and its cell editor.
    void SetUp() override {
        TableTest::SetUp();
        tb = Make(4, 4, 0, Rect{100, 10, 152, 104});
        c = tb.c;
        table = c.ddo;
        editor = AddEditor(tb);
    }

    std::string ColumnHeader(int32 column) {
        const UHandle h = Private(tb)->columnHeaders.get();
        int32 n = 0;
        if (h) std::memcpy(&n, *h, 4);
        return column < n ? StringAt(*h + 4 + 4 * column) : "";
    }
    // Tab gives the table the focus; Down with Mk edits its top-left cell.
    void StartEditing() {
        Key(vkAscii, '\t');
        ASSERT_EQ(p.RootExt()->installedTextObj, table);
        ASSERT_FALSE(Editing(tb));
        Key(vkDown, 0, kWModMk);
        ASSERT_TRUE(Editing(tb));
    }
    // Moves the edit to (row, column) as a click would: the cell set up
    // under the focus the table holds.
    void EditAt(int32 row, int32 column) {
        SetEditCell(tb, row, column);
        PathSeg *saved = GetPathSeg();
        PathTo(c);
        ASSERT_EQ(SetupTableCellText(p.heap, table, nullptr, nullptr), mgNoErr);
        gLastPathSeg = saved;
    }

    DrawScope scope;
    Table tb;
    TypedPanel::Control c;
    int32 table = 0, editor = 0;
};

// Tab arriving gives the table the focus without an edit; Down with Mk
// edits the top-left cell, its whole text selected so typing replaces it.
TEST_F(TableEditTest, TheFocusArrivesAndDownWithMkEditsTheTopLeftCell) {
    StartEditing();
    EXPECT_EQ(EditCell(tb), std::make_pair(0, 0));
    EXPECT_EQ(EditorText(tb), "0,0");
    EXPECT_EQ(p.Bounds(editor), (Rect{100, 10, 116, 40}));
    Type("ab");
    EXPECT_EQ(EditorText(tb), "ab");
    EXPECT_EQ(Cell(tb, 0, 0), "0,0");
    Key(vkAscii, '\t');
    EXPECT_EQ(Cell(tb, 0, 0), "ab");
    EXPECT_EQ(EditCell(tb), std::make_pair(0, 1));
    EXPECT_EQ(EditorText(tb), "0,1");
    EXPECT_TRUE(Editing(tb));
    EXPECT_NE(ObjAt(p.heap, table)->flags & kFPObjFocusShown, 0u);
}

// Each key moves the edit cell from where it is; the last fully visible
// cell is (2, 2).
TEST_F(TableEditTest, KeysMoveTheEditCellWithinTheVisibleCells) {
    struct Case {
        int32 row, column, vkey, ch;
        uint32 mods;
        int32 toRow, toColumn;
    } cases[] = {
        {0, 0, vkAscii, '\t', 0, 0, 1},            // Tab: right
        {0, 2, vkAscii, '\t', 0, 1, 0},            // past the last visible column: the next row
        {2, 2, vkAscii, '\t', 0, 0, 0},            // past the last visible cell: the first
        {1, 0, vkAscii, '\t', kWModShift, 0, 2},   // Shift-Tab before the first column
        {0, 0, vkAscii, '\t', kWModShift, 2, 2},   // and above the top row
        {1, 1, vkUp, 0, kWModShift, 0, 1},         // Shift with the arrows
        {1, 1, vkDown, 0, kWModShift, 2, 1},
        {1, 1, vkLeft, 0, kWModShift, 1, 0},
        {1, 1, vkRight, 0, kWModShift, 1, 2},
        {0, 1, vkUp, 0, kWModShift, 0, 1},         // no header row shown: stays
        {1, 0, vkLeft, 0, kWModShift, 1, 0},
        {1, 1, vkAscii, '\n', 0, 2, 1},            // Return: down
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.row << "," << k.column << " key " << k.vkey << " mods " << k.mods);
        StartEditing();
        EditAt(k.row, k.column);
        Key(k.vkey, k.ch, k.mods);
        EXPECT_EQ(EditCell(tb), std::make_pair(k.toRow, k.toColumn));
        EXPECT_EQ(EditorText(tb), std::to_string(k.toRow) + "," + std::to_string(k.toColumn));
        EXPECT_TRUE(Editing(tb));
        EXPECT_EQ(Private(tb)->topRow, 0);
        EmptyText(p.heap);
    }
}

// Plain arrows stay in the editor's text.
TEST_F(TableEditTest, PlainArrowsMoveInTheText) {
    StartEditing();
    Key(vkRight);
    Key(vkAscii, 'x');
    EXPECT_EQ(EditCell(tb), std::make_pair(0, 0));
    EXPECT_EQ(EditorText(tb), "0,0x");
}

// With headers shown, Up from row 0 edits the column header and Left from
// column 0 the row header; Down and Right come back into the data.
TEST_F(TableEditTest, UpAndLeftFromTheFirstCellsEditTheHeaders) {
    ObjAt(p.heap, table)->flags = ObjAt(p.heap, table)->flags | kTableShowColumnHeaders | kTableShowRowHeaders;
    Private(tb)->visibleRows = 2;
    Private(tb)->visibleColumns = 2;
    StartEditing();
    EditAt(0, 1);
    Key(vkUp, 0, kWModShift);
    EXPECT_EQ(EditCell(tb), std::make_pair(-1, 1));
    Type("Name");
    Key(vkDown, 0, kWModShift);
    EXPECT_EQ(EditCell(tb), std::make_pair(0, 1));
    EXPECT_EQ(ColumnHeader(1), "Name");
    EditAt(1, 0);
    Key(vkLeft, 0, kWModShift);
    EXPECT_EQ(EditCell(tb), std::make_pair(1, -1));
    Key(vkRight, 0, kWModShift);
    EXPECT_EQ(EditCell(tb), std::make_pair(1, 0));
    EXPECT_EQ(Cell(tb, 0, 1), "0,1");
}

// Return inside a selected block of 2 x 3 cells goes down each column and
// on to the next, back to the block's first cell.
TEST_F(TableEditTest, ReturnVisitsASelectedBlockColumnByColumn) {
    Private(tb)->selection = TableSelection{0, 0, 2, 3};
    StartEditing();
    std::vector<std::pair<int32, int32>> visited{EditCell(tb)};
    for (int32 i = 0; i < 6; i++) {
        Key(vkAscii, '\n');
        visited.push_back(EditCell(tb));
    }
    const std::vector<std::pair<int32, int32>> expected{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 0}};
    EXPECT_EQ(visited, expected);
}

// Committing answers what it stored: nothing for an unchanged text, 8 for
// a data cell, 0x10000 for a header; Enter commits and ends the edit.
TEST_F(TableEditTest, CommitsAnswerWhatTheyStored) {
    StartEditing();
    EXPECT_EQ(RefreshCell(p.heap, table, 1), 0);
    EXPECT_EQ(RefreshCell(p.heap, table, 0), 0);
    Type("new");
    EXPECT_EQ(RefreshCell(p.heap, table, 0), kReplyValueChanged);
    EXPECT_EQ(Cell(tb, 0, 0), "new");
    EXPECT_EQ(RefreshCell(p.heap, table, 0), 0);  // the edit is taken
    SetEditCell(tb, -1, 2);
    SetStdTableLabel(p.heap, table, -1, 2, nullptr, 0);
    EXPECT_EQ(EditorText(tb), "");
    EXPECT_EQ(RefreshCell(p.heap, table, 1), 0);  // an empty header stays as it is
    Type("Head");
    EXPECT_EQ(RefreshCell(p.heap, table, 0), kReplyRedrawObject);
    EXPECT_EQ(ColumnHeader(2), "Head");
    EditAt(1, 1);
    Type("end");
    Key(vkEnter);
    EXPECT_EQ(Cell(tb, 1, 1), "end");
    EXPECT_FALSE(Editing(tb));
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
}

// Typing into a cell below the data grows the value to include it, the new
// cells empty, and shows the whole table; the edit cell scrolled into view.
TEST_F(TableEditTest, TypingPastTheDataGrowsTheValue) {
    StartEditing();
    EditAt(3, 1);
    Key(vkDown, 0, kWModShift);
    EXPECT_EQ(EditCell(tb), std::make_pair(4, 1));
    EXPECT_EQ(Private(tb)->topRow, 2);
    EXPECT_EQ(EditorText(tb), "");
    EXPECT_EQ(Dims(tb), std::make_pair(4, 4));
    RecordDrawClear();
    Type("grown");
    Key(vkAscii, '\t');
    EXPECT_EQ(Dims(tb), std::make_pair(5, 4));
    EXPECT_EQ(Cell(tb, 4, 1), "grown");
    EXPECT_EQ(Cell(tb, 4, 0), "");
    EXPECT_EQ(Cell(tb, 3, 3), "3,3");
    EXPECT_EQ(ObjAt(p.heap, table)->flags & kTableGrew, 0u);
    bool drewOldCell = false;
    for (const DrawCall &call : RecordedDrawCalls())
        if (call.op == kQBDDrawTextBox && call.text == "3,0") drewOldCell = true;
    EXPECT_TRUE(drewOldCell) << "the whole table is shown again";
    // An empty text for a cell outside the data stores nothing.
    EditAt(6, 0);
    EXPECT_EQ(RefreshCell(p.heap, table, 1), 0);
    EXPECT_EQ(Dims(tb), std::make_pair(5, 4));
}

// With the index displays shown, Tab from the last fully visible cell goes
// to the row display, then the column display, then back into the cells at
// the top-left visible cell, and Shift-Tab the other way round. Down with
// Mk from a table without an edit goes to the row display.
TEST_F(TableEditTest, TheFocusPassesThroughTheIndexDisplays) {
    int32 displays[2] = {0, 0};
    for (int32 ord = 0; ord < 2; ord++) {
        displays[ord] = p.Part(table, kClassNumeric, kPartTableIndex, ord);
        ObjAt<DDORec>(p.heap, displays[ord])->typeID = t->Type("i32");
        const Rect r{int16(162), int16(10 + 40 * ord), int16(178), int16(40 + 40 * ord)};
        p.SetBounds(displays[ord], r.top, r.left, r.bottom, r.right);
        t->TextPart(displays[ord], kPartNumText, r);
    }
    Private(tb)->topRow = 1;
    Key(vkAscii, '\t');
    Key(vkDown, 0, kWModMk);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t');
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(1, 0));
    EditAt(3, 2);
    Type("last");
    Key(vkAscii, '\t');
    EXPECT_EQ(Cell(tb, 3, 2), "last");
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    EXPECT_FALSE(Editing(tb));
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t');
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(1, 0));
    EXPECT_EQ(EditorText(tb), "1,0");
    Key(vkAscii, '\t', kWModShift);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t', kWModShift);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    Key(vkAscii, '\t', kWModShift);
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(3, 2));
    EXPECT_EQ(Private(tb)->topRow, 1);
}

// The edit position written while a cell is edited commits that cell, sets
// the editor up on the new one and scrolls to it; a change of view (the
// header property) ends the edit as Enter would.
TEST_F(TableEditTest, TheEditPositionPropertyMovesTheEdit) {
    constexpr int32 kEditPosition = 12 + 8, kColumnHeadersShown = 12 + 6;
    auto write = [&](int32 index, const char *type, std::vector<uint8> bytes) {
        Bytes td = TD(type);
        UHandle map = DSNewHandle(int32(td.size()));
        std::memcpy(*map, td.data(), td.size());
        MgErr err = mgNoErr;
        const int32 reply = DoDDOAttrCall(p.heap, table, map, 0, 0, 1, index, bytes.data(), &err);
        EXPECT_EQ(err, mgNoErr);
        DSDisposeHandle(map);
        return reply;
    };
    auto Pair = [](int32 a, int32 b) {
        std::vector<uint8> out(8);
        std::memcpy(out.data(), &a, 4);
        std::memcpy(out.data() + 4, &b, 4);
        return out;
    };
    StartEditing();
    Type("z");
    write(kEditPosition, "{i32, i32}", Pair(2, 1));
    EXPECT_EQ(Cell(tb, 0, 0), "z");
    EXPECT_EQ(EditCell(tb), std::make_pair(2, 1));
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditorText(tb), "2,1");
    write(kEditPosition, "{i32, i32}", Pair(3, 3));
    EXPECT_EQ(Private(tb)->topRow, 1);
    EXPECT_EQ(Private(tb)->leftColumn, 1);
    EXPECT_EQ(EditorText(tb), "3,3");
    Type("y");
    write(kColumnHeadersShown, "bool", {1});
    EXPECT_EQ(Cell(tb, 3, 3), "y");
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
}

// An indicator's table gives the focus away at Tab, its edit committed.
TEST_F(TableEditTest, AnIndicatorCommitsAndLetsTheFocusGo) {
    StartEditing();
    Type("kept");
    ObjAt(p.heap, table)->flags = ObjAt(p.heap, table)->flags | kFPObjIndicator;
    ActionRec rec{};
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(kVKeyTab);
    const int32 reply = Act(c, kActText, &rec);
    EXPECT_NE(reply & kReplyMoveFocus, 0);
    EXPECT_EQ(Cell(tb, 0, 0), "kept");
}

}  // namespace
