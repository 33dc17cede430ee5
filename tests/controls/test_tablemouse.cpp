// Tables under the mouse, operated through the panel's mouse entry with the
// tracking events played from a script: clicks, drags and Shift-clicks on
// cells, header double lines, the corner and the frame's margins select;
// a click on a cell edits its text, a drag selecting in it and a click on
// another cell committing it; dragging out of the cells scrolls with
// selection scrolling on; the scroll bar steps by arrows and pages; cursors
// over cells, headers and margins; a new fill colour of the content reaches
// the cells that showed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/paneldraw.h"
#include "controls/table.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "windows/scrollbar_internal.h"
#include "windows/wtrack.h"
#include "tests/controls/tablepanel.h"

QB_PLATFORM_TESTS(complete);

namespace {

using namespace tabletest;

// The tracking events a drag plays after its mouse down.
std::vector<WEvent> gScript;
size_t gScriptNext = 0;

int32 PlayScript(WEvent *event) {
    if (gScriptNext >= gScript.size()) return 0;
    const intptr_t window = event->window;
    *event = gScript[gScriptNext++];
    event->window = window;
    gClock += 1000;  // past the tracking interval
    return 1;
}

WEvent MouseEvent(intptr_t what, int16 v, int16 h, uint32 modifiers) {
    WEvent e{};
    e.what = what;
    e.where = WEventPointWord(v, h);
    e.modifiers = intptr_t(modifiers);
    return e;
}

// The centre of cell (row, column) of the fixture's table: boxes 30 x 16
// one pixel apart from the content's top left {100, 10}, the header row and
// column (when shown) followed by a double line.
Point CellAt(int32 row, int32 column, bool headers = false) {
    const int32 top = headers ? 119 : 100, left = headers ? 43 : 10;
    return Point{int16(top + 17 * row + 8), int16(left + 31 * column + 15)};
}

class TableMouse : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        savedSource_ = WSetTrackEventSource(PlayScript);
    }
    void TearDown() override {
        WSetTrackEventSource(savedSource_);
        gScript.clear();
        gScriptNext = 0;
        TableTest::TearDown();
    }
    // The fixture's table with its content in front of its frame, as a
    // stored table has them, and margins of 10 pixels above and left of the
    // content, past the content's hit slop: the frame takes only those.
    Table MakeFront(int32 rows, int32 columns, uint32 flags) {
        const Table tb = Make(rows, columns, flags);
        const int32 parts = p.List({tb.content, tb.frame});  // may move the heap
        ObjAt(p.heap, tb.c.ddo)->parts = parts;
        for (int32 o : {tb.frame, tb.c.ddo}) p.SetBounds(o, 90, 0, 202, 320);
        return tb;
    }
    // A mouse down at `at` through the panel's mouse entry, then the moves
    // (and the mouse up at the last one) played while it tracks.
    void Drag(Point at, std::vector<Point> moves = {}, uint32 modifiers = 0) {
        gScript.clear();
        gScriptNext = 0;
        for (const Point &m : moves) gScript.push_back(MouseEvent(weMouseMove, m.v, m.h, modifiers));
        const Point up = moves.empty() ? at : moves.back();
        gScript.push_back(MouseEvent(weMouseUp, up.v, up.h, modifiers));
        Click(at.v, at.h, modifiers);
        if (!moves.empty()) EXPECT_EQ(gScriptNext, gScript.size()) << "the track took every event";
    }
    static std::vector<int32> Sel(const TablePrivate *pd) {
        const TableSelection &s = pd->selection;
        return {s.firstRow, s.firstColumn, s.endRow, s.endColumn};
    }
    // The cursor the table shows over pt (a move without the button).
    int32 CursorAt(Point pt) {
        PathScope path;
        EXPECT_TRUE(path.ok());
        PanelEvent ev{kPanelCursor, pt, 0};
        ActionRec rec;
        rec.cursor.cursorID = -99;
        EXPECT_EQ(oMouse(p.heap, p.root, &ev, path.seg(), &rec), kTrackCursor);
        return rec.cursor.cursorID;
    }

    CurrentTrackGuard track_;
    // The window the clicks draw in, kept for the test: an edited cell's
    // text stays active in it.
    DrawScope window_;

private:
    WTrackEventSource savedSource_ = nullptr;
};

// Clicks, drags and Shift-clicks: a click leaves an empty range at its
// cell, a drag spans the cells passed, Shift extends the stored selection
// from its far corner, a header double line or a margin selects whole
// columns or rows and the drag extends them, the corner selects all.
TEST_F(TableMouse, ClicksDragsAndShiftClicksSelect) {
    constexpr uint32 kShift = kWModShift;
    constexpr uint32 kSel = kTableShowSelection;
    constexpr uint32 kHeaders = kTableShowColumnHeaders | kTableShowRowHeaders;
    struct Case {
        const char *what;
        uint32 flags;
        std::vector<int32> before;
        Point down;
        std::vector<Point> moves;
        uint32 modifiers;
        std::vector<int32> after;
    } cases[] = {
        {"a click without moving", kSel, {0, 0, 6, 6}, CellAt(1, 2), {}, 0, {1, 2, 1, 2}},
        {"a drag down and right", kSel, {0, 0, 0, 0}, CellAt(1, 1), {CellAt(2, 2), CellAt(3, 2)}, 0, {1, 1, 4, 3}},
        {"a drag up and left", 0, {0, 0, 0, 0}, CellAt(3, 3), {CellAt(1, 2)}, 0, {1, 2, 4, 4}},
        {"Shift below and right", kSel, {1, 1, 2, 2}, CellAt(3, 3), {}, kShift, {1, 1, 4, 4}},
        {"Shift above and left", kSel, {2, 2, 3, 3}, CellAt(0, 0), {}, kShift, {0, 0, 3, 3}},
        {"Shift above, then a drag from the far corner", kSel, {2, 2, 3, 3}, CellAt(0, 0), {CellAt(4, 4)}, kShift,
         {2, 2, 5, 5}},
        {"the header row's double line, dragged right", kSel | kTableShowColumnHeaders, {0, 0, 0, 0},
         Point{117, 56}, {Point{160, 120}}, 0, {0, 1, 6, 4}},
        {"the header column's double line, dragged down", kSel | kHeaders, {0, 0, 0, 0}, Point{CellAt(1, 0, true).v, 41},
         {CellAt(2, 0, true)}, 0, {1, 0, 3, 6}},
        {"the corner selects all", kSel | kHeaders, {1, 1, 2, 2}, Point{105, 15}, {}, 0, {0, 0, 6, 6}},
        {"the corner without the selection shown", kHeaders, {1, 1, 2, 2}, Point{105, 15}, {}, 0, {1, 1, 2, 2}},
        {"the column margin", kSel, {0, 0, 0, 0}, Point{95, CellAt(0, 2).h}, {}, 0, {0, 2, 6, 2}},
        {"the column margin, dragged right", kSel, {0, 0, 0, 0}, Point{95, CellAt(0, 1).h}, {CellAt(3, 2)}, 0,
         {0, 1, 6, 3}},
        {"the row margin", kSel, {0, 0, 0, 0}, Point{CellAt(1, 0).v, 4}, {}, 0, {1, 0, 1, 6}},
        {"the margin's corner", kSel, {1, 1, 2, 2}, Point{95, 4}, {}, 0, {0, 0, 6, 6}},
        {"a margin past the visible columns", kSel, {1, 1, 2, 2}, Point{95, CellAt(0, 4).h}, {}, 0, {1, 1, 2, 2}},
        {"a disabled table takes the click", kSel | kFPObjDisabled, {1, 1, 2, 2}, CellAt(3, 3), {}, 0, {1, 1, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = MakeFront(6, 6, c.flags);
        Private(tb)->selection = TableSelection{c.before[0], c.before[1], c.before[2], c.before[3]};
        Drag(c.down, c.moves, c.modifiers);
        EXPECT_EQ(Sel(Private(tb)), c.after);
        ObjHeap heap = nullptr;
        int32 object = -1;
        GetSetCurrentTrack(nullptr, 0, &heap, &object, 0);
        EXPECT_EQ(object, 0) << "the track is over";
    }
}

// A click on a cell edits it: the editor is set up over the cell, the
// caret where the click was. A drag inside selects text, typing replaces it
// and Enter commits; a click on another cell commits the first and edits
// the second; a click in the cell being edited keeps its text; a header
// cell is edited without touching the selection.
TEST_F(TableMouse, AClickOnACellEditsIt) {
    const Table tb = MakeFront(6, 6, kTableShowSelection | kTableShowColumnHeaders);
    const int32 editor = AddEditor(tb);
    auto selection = [&] {
        int32 start = -1, end = -1;
        TGetSelection(EditorRecord(tb), &start, &end);
        return std::make_pair(start, end);
    };
    // Cell (1, 2) with the header row shown: its text rect.
    const Rect cell{136, 72, 152, 102};
    auto at = [&](int32 h) { return Point{int16(cell.top + 8), int16(h)}; };

    Drag(at(cell.left + 2));
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(1, 2));
    EXPECT_EQ(EditorText(tb), "1,2");
    EXPECT_EQ(p.Bounds(editor), cell);
    EXPECT_EQ(selection(), std::make_pair(0, 0)) << "the caret at the click";
    EXPECT_EQ(Sel(Private(tb)), (std::vector<int32>{1, 2, 1, 2}));

    Drag(at(cell.left + 2), {at(cell.right - 2)});
    EXPECT_EQ(selection(), std::make_pair(0, 3)) << "the drag selected the text";
    Type("new");
    EXPECT_EQ(Cell(tb, 1, 2), "1,2") << "nothing stored before the commit";
    Key(vkEnter);
    EXPECT_EQ(Cell(tb, 1, 2), "new");
    EXPECT_FALSE(Editing(tb));

    Drag(at(cell.right - 2));
    EXPECT_EQ(EditorText(tb), "new");
    EXPECT_EQ(selection(), std::make_pair(3, 3));
    Type("er");
    t->Transfer(tb.c)->flags = 0;
    Drag(at(cell.left + 2));
    EXPECT_EQ(EditorText(tb), "newer") << "a click in the edited cell keeps its text";
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    Drag(Point{127, 25});
    EXPECT_EQ(Cell(tb, 1, 2), "newer") << "the click on another cell committed the first";
    EXPECT_NE(t->Transfer(tb.c)->flags & kDCOTransferOperandUnread, 0u) << "as a new value";
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(0, 0));
    EXPECT_EQ(EditorText(tb), "0,0");

    Drag(Point{105, CellAt(0, 1).h});
    EXPECT_TRUE(Editing(tb));
    EXPECT_EQ(EditCell(tb), std::make_pair(-1, 1)) << "the header cell";
    EXPECT_EQ(Sel(Private(tb)), (std::vector<int32>{0, 0, 0, 0})) << "the header click selects nothing";
    Type("Name");
    Key(vkEnter);
    const UHandle headers = Private(tb)->columnHeaders.get();
    ASSERT_NE(headers, nullptr);
    EXPECT_EQ(StringAt(*headers + 4 + 4 * 1), "Name");
}

// The caret a click sets up activates the editor's text even without the
// panel's window; every way the edit ends deactivates it again, so that no
// caret keeps blinking in a cell no longer edited.
TEST_F(TableMouse, AnEndedEditLeavesTheEditorInactive) {
    const Table tb = MakeFront(6, 6, kTableShowSelection | kTableShowColumnHeaders);
    AddEditor(tb);
    const Point cell{144, 74};
    auto active = [&] { return ((*EditorRecord(tb))->state & kTextStateActive) != 0; };
    Drag(cell);
    ASSERT_TRUE(Editing(tb));
    EXPECT_TRUE(active());
    Key(vkEnter);
    EXPECT_FALSE(Editing(tb));
    EXPECT_FALSE(active()) << "Enter";
    Drag(cell);
    ASSERT_TRUE(Editing(tb));
    EmptyText(p.heap);
    EXPECT_FALSE(Editing(tb));
    EXPECT_FALSE(active()) << "the edit ended from outside";
}

// With selection scrolling a drag below or right of the cells scrolls one
// row or column per tracking event (the mouse up's too), with no upper
// bound; above the first row nothing scrolls. Without it the table stays.
TEST_F(TableMouse, DraggingOutOfTheCellsScrollsWithSelectionScrolling) {
    const Point below{250, 60}, right{150, 400}, above{50, 60};
    struct Case {
        const char *what;
        uint32 flags;
        std::vector<Point> moves;
        int32 top, left;
    } cases[] = {
        {"below, three moves and the mouse up", kTableSelectionScrolling, {below, below, below}, 4, 0},
        {"past the data", kTableSelectionScrolling, std::vector<Point>(9, below), 10, 0},
        {"right", kTableSelectionScrolling, {right, right}, 0, 3},
        {"above the first row", kTableSelectionScrolling, {above, above}, 0, 0},
        {"without selection scrolling", 0, {below, below, right}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = MakeFront(6, 6, kTableShowSelection | c.flags);
        Drag(CellAt(1, 1), c.moves);
        EXPECT_EQ(Private(tb)->topRow, c.top);
        EXPECT_EQ(Private(tb)->leftColumn, c.left);
    }
    // The cells scrolled into view are drawn.
    const Table tb = MakeFront(6, 6, kTableShowSelection | kTableSelectionScrolling);
    RecordDrawClear();
    Drag(CellAt(1, 1), {below, below});
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "4,1"), texts.end());
    EXPECT_EQ(Sel(Private(tb))[0], 1) << "the selection starts at the anchor";
}

// The vertical scroll bar: the arrows step by one row, page up by the
// visible rows + 1 and page down by the visible rows - 1, never above the
// first row; the rows scrolled into view are drawn.
TEST_F(TableMouse, TheScrollBarStepsByArrowsAndPages) {
    const Table tb = MakeFront(40, 3, 0);
    const Rect bar{100, 302, 200, 318};
    const int32 vbar = p.Part(tb.c.ddo, kClassCosmetic, kPartTableVScroll);
    p.SetBounds(vbar, bar.top, bar.left, bar.bottom, bar.right);
    const int32 parts = p.List({vbar, tb.content, tb.frame});
    ObjAt(p.heap, tb.c.ddo)->parts = parts;
    {
        DrawScope scope;
        StdTableImmDraw(p.heap, tb.c.ddo, nullptr, t->Operand(tb.c), kTableDrawAll, 0);
    }
    ASSERT_EQ(Private(tb)->visibleRows, 6) << "rows starting at 100, 117, ... 185";
    auto pressAt = [&](int32 top, auto where) {
        Private(tb)->topRow = top;
        SBarLayout l{};
        SBLayout(&bar, top, 6, 41, 1, &l);
        Drag(Point{int16(where(l)), 310});
        return Private(tb)->topRow;
    };
    auto upArrow = [](const SBarLayout &l) { return l.first.top + 2; };
    auto downArrow = [](const SBarLayout &l) { return l.second.bottom - 2; };
    auto pageUp = [](const SBarLayout &l) { return l.thumb.top - 2; };
    auto pageDown = [](const SBarLayout &l) { return l.thumb.bottom + 1; };
    EXPECT_EQ(pressAt(20, upArrow), 19);
    EXPECT_EQ(pressAt(20, downArrow), 21);
    EXPECT_EQ(pressAt(20, pageUp), 13) << "six visible rows + 1";
    EXPECT_EQ(pressAt(20, pageDown), 25) << "six visible rows - 1";
    EXPECT_EQ(pressAt(4, pageUp), 0);
    EXPECT_EQ(pressAt(0, upArrow), 0);
    RecordDrawClear();
    pressAt(10, downArrow);
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "11,0"), texts.end()) << "the new top row is drawn";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "10,0"), texts.end());
}

// A view at the last index there is (2,147,483,647), drawn with its scroll
// bar, stays there under the mouse: a selection dragged below and right of
// the cells scrolls no further and ends on the last cell (a range cannot end
// past it), the scroll bar's down arrow stops there, and a click on the
// frame's margin above the content selects the last column, its marks
// drawn. The sums past the last index overflowed.
TEST_F(TableMouse, AViewAtTheLastIndexStaysThereUnderTheMouse) {
    constexpr int32 kLast = INT32_MAX;
    const Table tb = MakeFront(6, 6, kTableShowSelection | kTableSelectionScrolling);
    const Rect bar{100, 302, 200, 318};
    const int32 vbar = p.Part(tb.c.ddo, kClassCosmetic, kPartTableVScroll);
    p.SetBounds(vbar, bar.top, bar.left, bar.bottom, bar.right);
    const int32 parts = p.List({vbar, tb.content, tb.frame});
    ObjAt(p.heap, tb.c.ddo)->parts = parts;
    Private(tb)->topRow = kLast;
    Private(tb)->leftColumn = kLast;
    oDraw(p.heap, tb.c.ddo, t->Operand(tb.c), 0, kDrawNormal);
    ASSERT_EQ(Private(tb)->visibleRows, 1);
    ASSERT_EQ(Private(tb)->visibleColumns, 1);

    Drag(CellAt(0, 0), {Point{250, 25}, Point{108, 400}, Point{250, 400}});
    EXPECT_EQ(Private(tb)->topRow, kLast);
    EXPECT_EQ(Private(tb)->leftColumn, kLast);
    EXPECT_EQ(Sel(Private(tb)), (std::vector<int32>{kLast, kLast, kLast, kLast}));

    SBarLayout l{};
    SBLayout(&bar, kLast, 1, kLast, 1, &l);
    Drag(Point{int16(l.second.bottom - 2), 310});
    EXPECT_EQ(Private(tb)->topRow, kLast);

    Drag(Point{95, CellAt(0, 0).h});
    EXPECT_EQ(Sel(Private(tb)), (std::vector<int32>{0, kLast, 6, kLast}));
}

// The cursors over the content and the frame's margins: the text beam on
// cells, row and column selectors on the header double lines and margins,
// select-all on the corner with the selection shown.
TEST_F(TableMouse, CursorsShowWhatAClickWouldDo) {
    constexpr uint32 kSel = kTableShowSelection;
    constexpr uint32 kHeaders = kTableShowColumnHeaders | kTableShowRowHeaders;
    struct Case {
        const char *what;
        uint32 flags;
        Point pt;
        int32 cursor;
    } cases[] = {
        {"a cell", kSel, CellAt(1, 1), 11},
        {"a header cell", kHeaders, Point{105, 60}, 11},
        {"the header row's double line", kSel | kHeaders, Point{117, 60}, 48},
        {"the header column's double line", kSel | kHeaders, Point{130, 41}, 49},
        {"the corner", kSel | kHeaders, Point{105, 15}, 50},
        {"the corner without the selection shown", kHeaders, Point{105, 15}, kCursorTool},
        {"the column margin", kSel, Point{95, 60}, 48},
        {"the row margin", kSel, Point{130, 4}, 49},
        {"the margins' corner", kSel, Point{95, 4}, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeFront(6, 6, c.flags);
        EXPECT_EQ(CursorAt(c.pt), c.cursor);
    }
}

// A new fill colour for the content: the all-cells background that showed
// the old fill follows it, one of its own stays; the cosmetic that follows
// the fill takes the new colour as both of its colours.
TEST_F(TableMouse, AColourChangeOfTheContentCarriesTheFillToTheCells) {
    struct Case {
        const char *what;
        uint32 allCellsBack, after;
    } cases[] = {
        {"the cells showed the fill", 0xFFFFFF, 0x00FFFF},
        {"the cells had a colour of their own", 0xFF0000, 0xFF0000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Table tb = MakeFront(3, 3, 0);
        SetList(tb, {TableCellData{-2, -2, 0, 0, 0, c.allCellsBack, 0, 0, 0, kCellBackColor}});
        const int32 follower = p.Part(tb.c.ddo, kClassCosmetic, 44);
        const int32 parts = p.List({tb.content, tb.frame, follower});
        ObjAt(p.heap, tb.c.ddo)->parts = parts;
        ActionRec rec;
        rec.color.flags = kColorApply | kColorBackground;
        rec.color.fore = kDColorNone;
        rec.color.back = 0x00FFFF;
        PathScope scope;
        ASSERT_TRUE(scope.ok());
        PathSeg *next = PutPathSeg(scope.seg(), tb.c.ddo, kDPGroupDDO, kPathPart, 0);
        PutPathSeg(next, tb.content, kDPGroupCosmetic, kPathSelf, 0);
        DrawScope draw;
        const int32 reply = oDoit(p.heap, tb.c.ddo, scope.seg(), kActColor, &rec);
        EXPECT_EQ(reply & kReplyInvalidated, kReplyInvalidated);
        EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, tb.content)->back), 0x00FFFFu) << "the content's fill";
        EXPECT_EQ(Lookup(tb, -2, -2).backColor, c.after);
        EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, follower)->fore), 0x00FFFFu);
        EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, follower)->back), 0x00FFFFu);
    }
}

}  // namespace
