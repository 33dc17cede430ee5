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
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "tests/controls/operatedpanel.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::DrawScope;
using operated::OperatedPanelTest;

class TableEditTest : public OperatedPanelTest {
protected:
    // A 4 x 4 table of cells "r,c" whose content area shows three rows and
    // three columns of 30 x 16 cells whole, and its cell editor.
    void SetUp() override {
        OperatedPanelTest::SetUp();
        c = t->Add(kClassTable, "[,]string", Rect{98, 8, 160, 112}, kTableObjectBytes);
        table = c.ddo;
        const int32 frame = p.Part(table, kClassCosmetic, kPartFrame);
        p.SetBounds(frame, 98, 8, 160, 112);
        content = p.Part(table, kClassCosmetic, kPartContent);
        p.SetBounds(content, 100, 10, 152, 104);
        ObjAt<CosmeticRec>(p.heap, content)->fore = kDColorNone;
        ObjAt<CosmeticRec>(p.heap, content)->back = 0xFFFFFF;
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({c.dco});
        ObjField<be32>(p.heap, table, kTableValueAt) = t->Private(int32(sizeof(TablePrivate)) + 4, 4);
        Private()->visibleRows = 3;
        Private()->visibleColumns = 3;
        std::vector<std::string> texts;
        for (int32 r = 0; r < 4; r++)
            for (int32 col = 0; col < 4; col++) texts.push_back(std::to_string(r) + "," + std::to_string(col));
        Bytes td = TD("[,]string");
        void *slot = t->Operand(c);
        int32 start[2] = {0, 0}, count[2] = {4, 4};
        ASSERT_EQ(NumericArrayResize(numInt32, 2, slot, 0), mgNoErr);
        ASSERT_EQ(AdjustArray(td.data(), static_cast<HandleSlot *>(slot)->get(), start, count, nullptr), 0);
        for (size_t i = 0; i < texts.size(); i++)
            TypedPanel::SetString(*static_cast<HandleSlot *>(slot)->get() + 8 + 4 * i, texts[i]);
        editor = p.New(kClassLabel);
        ObjAt(p.heap, editor)->owner = table;
        p.SetBounds(editor, 100, 10, 116, 40);
        ObjAt<LabelRec>(p.heap, editor)->text = reinterpret_cast<UHandle>(Make("", 0, Rect{101, 11, 115, 39}));
        ObjField<be32>(p.heap, table, kTableEditorAt) = editor;
    }

    TablePrivate *Private() { return TablePrivateOf(p.heap, table); }
    std::pair<int32, int32> EditCell() {
        return {ObjField<be32>(p.heap, table, kTableEditRowAt), ObjField<be32>(p.heap, table, kTableEditColumnAt)};
    }
    void SetEditCell(int32 row, int32 column) {
        ObjField<be32>(p.heap, table, kTableEditRowAt) = row;
        ObjField<be32>(p.heap, table, kTableEditColumnAt) = column;
    }
    UHandle Array() { return static_cast<HandleSlot *>(static_cast<void *>(t->Operand(c)))->get(); }
    std::pair<int32, int32> Dims() {
        int32 d[2] = {0, 0};
        std::memcpy(d, *Array(), 8);
        return {d[0], d[1]};
    }
    std::string Cell(int32 row, int32 column) {
        const int32 columns = Dims().second;
        return TypedPanel::StringOf(*Array() + 8 + 4 * (row * columns + column));
    }
    std::string ColumnHeader(int32 column) {
        const UHandle h = Private()->columnHeaders.get();
        int32 n = 0;
        if (h) std::memcpy(&n, *h, 4);
        return column < n ? TypedPanel::StringOf(*h + 4 + 4 * column) : "";
    }
    std::string EditorText() { return Text(reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, editor)->text.get())); }
    bool Editing() {
        return p.RootExt()->installedTextObj == table &&
               p.RootExt()->installedText.get() == ObjAt<LabelRec>(p.heap, editor)->text.get();
    }
    void Type(const std::string &s) {
        for (char ch : s) Key(vkAscii, uint8(ch));
    }
    // Tab gives the table the focus; Down with Mk edits its top-left cell.
    void StartEditing() {
        Key(vkAscii, '\t');
        ASSERT_EQ(p.RootExt()->installedTextObj, table);
        ASSERT_FALSE(Editing());
        Key(vkDown, 0, kWModMk);
        ASSERT_TRUE(Editing());
    }
    // Moves the edit to (row, column) as a click would: the cell set up
    // under the focus the table holds.
    void EditAt(int32 row, int32 column) {
        SetEditCell(row, column);
        PathSeg *saved = GetPathSeg();
        PathTo(c);
        ASSERT_EQ(SetupTableCellText(p.heap, table, nullptr, nullptr), mgNoErr);
        gLastPathSeg = saved;
    }

    DrawScope scope;
    TypedPanel::Control c;
    int32 table = 0, content = 0, editor = 0;
};

// Tab arriving gives the table the focus without an edit; Down with Mk
// edits the top-left cell, its whole text selected so typing replaces it.
TEST_F(TableEditTest, TheFocusArrivesAndDownWithMkEditsTheTopLeftCell) {
    StartEditing();
    EXPECT_EQ(EditCell(), std::make_pair(0, 0));
    EXPECT_EQ(EditorText(), "0,0");
    EXPECT_EQ(p.Bounds(editor), (Rect{100, 10, 116, 40}));
    Type("ab");
    EXPECT_EQ(EditorText(), "ab");
    EXPECT_EQ(Cell(0, 0), "0,0");
    Key(vkAscii, '\t');
    EXPECT_EQ(Cell(0, 0), "ab");
    EXPECT_EQ(EditCell(), std::make_pair(0, 1));
    EXPECT_EQ(EditorText(), "0,1");
    EXPECT_TRUE(Editing());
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
        EXPECT_EQ(EditCell(), std::make_pair(k.toRow, k.toColumn));
        EXPECT_EQ(EditorText(), std::to_string(k.toRow) + "," + std::to_string(k.toColumn));
        EXPECT_TRUE(Editing());
        EXPECT_EQ(Private()->topRow, 0);
        EmptyText(p.heap);
    }
}

// Plain arrows stay in the editor's text.
TEST_F(TableEditTest, PlainArrowsMoveInTheText) {
    StartEditing();
    Key(vkRight);
    Key(vkAscii, 'x');
    EXPECT_EQ(EditCell(), std::make_pair(0, 0));
    EXPECT_EQ(EditorText(), "0,0x");
}

// With headers shown, Up from row 0 edits the column header and Left from
// column 0 the row header; Down and Right come back into the data.
TEST_F(TableEditTest, UpAndLeftFromTheFirstCellsEditTheHeaders) {
    ObjAt(p.heap, table)->flags = ObjAt(p.heap, table)->flags | kTableShowColumnHeaders | kTableShowRowHeaders;
    Private()->visibleRows = 2;
    Private()->visibleColumns = 2;
    StartEditing();
    EditAt(0, 1);
    Key(vkUp, 0, kWModShift);
    EXPECT_EQ(EditCell(), std::make_pair(-1, 1));
    Type("Name");
    Key(vkDown, 0, kWModShift);
    EXPECT_EQ(EditCell(), std::make_pair(0, 1));
    EXPECT_EQ(ColumnHeader(1), "Name");
    EditAt(1, 0);
    Key(vkLeft, 0, kWModShift);
    EXPECT_EQ(EditCell(), std::make_pair(1, -1));
    Key(vkRight, 0, kWModShift);
    EXPECT_EQ(EditCell(), std::make_pair(1, 0));
    EXPECT_EQ(Cell(0, 1), "0,1");
}

// Return inside a selected block of 2 x 3 cells goes down each column and
// on to the next, back to the block's first cell.
TEST_F(TableEditTest, ReturnVisitsASelectedBlockColumnByColumn) {
    Private()->selection = TableSelection{0, 0, 2, 3};
    StartEditing();
    std::vector<std::pair<int32, int32>> visited{EditCell()};
    for (int32 i = 0; i < 6; i++) {
        Key(vkAscii, '\n');
        visited.push_back(EditCell());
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
    EXPECT_EQ(Cell(0, 0), "new");
    EXPECT_EQ(RefreshCell(p.heap, table, 0), 0);  // the edit is taken
    SetEditCell(-1, 2);
    SetStdTableLabel(p.heap, table, -1, 2, nullptr, 0);
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(RefreshCell(p.heap, table, 1), 0);  // an empty header stays as it is
    Type("Head");
    EXPECT_EQ(RefreshCell(p.heap, table, 0), kReplyRedrawObject);
    EXPECT_EQ(ColumnHeader(2), "Head");
    EditAt(1, 1);
    Type("end");
    Key(vkEnter);
    EXPECT_EQ(Cell(1, 1), "end");
    EXPECT_FALSE(Editing());
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
}

// Typing into a cell below the data grows the value to include it, the new
// cells empty, and shows the whole table; the edit cell scrolled into view.
TEST_F(TableEditTest, TypingPastTheDataGrowsTheValue) {
    StartEditing();
    EditAt(3, 1);
    Key(vkDown, 0, kWModShift);
    EXPECT_EQ(EditCell(), std::make_pair(4, 1));
    EXPECT_EQ(Private()->topRow, 2);
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(Dims(), std::make_pair(4, 4));
    RecordDrawClear();
    Type("grown");
    Key(vkAscii, '\t');
    EXPECT_EQ(Dims(), std::make_pair(5, 4));
    EXPECT_EQ(Cell(4, 1), "grown");
    EXPECT_EQ(Cell(4, 0), "");
    EXPECT_EQ(Cell(3, 3), "3,3");
    EXPECT_EQ(ObjAt(p.heap, table)->flags & kTableGrew, 0u);
    bool drewOldCell = false;
    for (const DrawCall &call : RecordedDrawCalls())
        if (call.op == kQBDDrawTextBox && call.text == "3,0") drewOldCell = true;
    EXPECT_TRUE(drewOldCell) << "the whole table is shown again";
    // An empty text for a cell outside the data stores nothing.
    EditAt(6, 0);
    EXPECT_EQ(RefreshCell(p.heap, table, 1), 0);
    EXPECT_EQ(Dims(), std::make_pair(5, 4));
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
    Private()->topRow = 1;
    Key(vkAscii, '\t');
    Key(vkDown, 0, kWModMk);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t');
    EXPECT_TRUE(Editing());
    EXPECT_EQ(EditCell(), std::make_pair(1, 0));
    EditAt(3, 2);
    Type("last");
    Key(vkAscii, '\t');
    EXPECT_EQ(Cell(3, 2), "last");
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    EXPECT_FALSE(Editing());
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t');
    EXPECT_TRUE(Editing());
    EXPECT_EQ(EditCell(), std::make_pair(1, 0));
    EXPECT_EQ(EditorText(), "1,0");
    Key(vkAscii, '\t', kWModShift);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    Key(vkAscii, '\t', kWModShift);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    Key(vkAscii, '\t', kWModShift);
    EXPECT_TRUE(Editing());
    EXPECT_EQ(EditCell(), std::make_pair(3, 2));
    EXPECT_EQ(Private()->topRow, 1);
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
    EXPECT_EQ(Cell(0, 0), "z");
    EXPECT_EQ(EditCell(), std::make_pair(2, 1));
    EXPECT_TRUE(Editing());
    EXPECT_EQ(EditorText(), "2,1");
    write(kEditPosition, "{i32, i32}", Pair(3, 3));
    EXPECT_EQ(Private()->topRow, 1);
    EXPECT_EQ(Private()->leftColumn, 1);
    EXPECT_EQ(EditorText(), "3,3");
    Type("y");
    write(kColumnHeadersShown, "bool", {1});
    EXPECT_EQ(Cell(3, 3), "y");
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
    EXPECT_EQ(Cell(0, 0), "kept");
}

}  // namespace
