// Tests of arrays, clusters and refnums operated: the array's element
// display moved to the cell under the mouse (and back after a cursor
// query), cells past the data shown as the default element and grown into
// when a value is typed there, Tab walking the cells and wrapping round,
// the enter-aggregate key, the selection marks of cells and their drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/aggmouse.h"
#include "objects/dataptr.h"
#include "objects/parts.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

class AggregateTest : public OperatedPanelTest {
protected:
    // A one-dimensional array of i32 showing 1 x 4 cells of 20 x 40 from
    // (10, 10), holding values, its default element dflt.
    TypedPanel::ArrayControl MakeArray(const std::vector<int32> &values, int32 dflt = 0, int32 rows = 1,
                                       int32 columns = 4) {
        auto a = t->Array("[]i32", "i32", Rect{10, 10, int16(10 + 20 * rows), int16(10 + 40 * columns)}, rows,
                          columns, 20, 40, 0xFFFFFF);
        SetValues(a, values);
        std::memcpy(const_cast<void *>(ArrayPrivateDefault(p.heap, a.ddo)), &dflt, 4);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({a.dco});
        return a;
    }
    void SetValues(const TypedPanel::Control &a, const std::vector<int32> &values) {
        void *slot = t->Operand(a);
        ASSERT_EQ(NumericArrayResize(numInt32, 1, slot, int32(values.size())), mgNoErr);
        UHandle h = static_cast<HandleSlot *>(slot)->get();
        const int32 n = int32(values.size());
        std::memcpy(*h, &n, 4);
        if (n) std::memcpy(*h + 4, values.data(), 4 * values.size());
    }
    std::vector<int32> Values(const TypedPanel::Control &a) {
        UHandle h = reinterpret_cast<HandleSlot *>(t->Operand(a))->get();
        int32 n;
        std::memcpy(&n, *h, 4);
        std::vector<int32> v(static_cast<size_t>(n));
        if (n) std::memcpy(v.data(), *h + 4, 4 * size_t(n));
        return v;
    }
    // The array's index record, selection start and end (one dimension).
    void SetSelection(const TypedPanel::ArrayControl &a, int32 first, int32 start, int32 end) {
        const int32 priv = ObjAt<ArrayRec>(p.heap, a.ddo)->privateData;
        const int32 words[3] = {first, start, end};
        for (int32 i = 0; i < 3; i++) {
            UHandle h = nullptr;
            uint32 slot;
            std::memcpy(&slot, t->At(priv + 4 * i), 4);
            h = HandleSlot::SlotValueToHandle(slot);
            if (!h) {
                h = t->Keep(DSNewHClr(8));
                const HandleSlot s(h);
                std::memcpy(t->At(priv + 4 * i), &s, 4);
            }
            const int32 one = 1;
            std::memcpy(*h, &one, 4);
            std::memcpy(*h + 4, &words[i], 4);
        }
    }
    void PutCell(const TypedPanel::ArrayControl &a, int32 row, int32 column) {
        ArrayRec *r = ObjAt<ArrayRec>(p.heap, a.ddo);
        const Point delta{int16((row - r->row) * 20), int16((column - r->column) * 40)};
        r->row = int16(row);
        r->column = int16(column);
        oMove(p.heap, a.element, &delta);
    }
};

TEST_F(AggregateTest, CellsPastTheDataShowTheDefaultAndGrowWhenWritten) {
    auto a = MakeArray({1, 2}, 7);
    PutCell(a, 0, 3);
    // Read: the default element; the array does not grow.
    const void *shown = oDataPtr(p.heap, a.element, 0, 2, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*static_cast<const int32 *>(shown), 7);
    EXPECT_EQ(Values(a), (std::vector<int32>{1, 2}));
    // Written: the array grows to the cell, the new elements the default.
    int32 *cell = static_cast<int32 *>(oDataPtr(p.heap, a.element, 0, 0, nullptr));
    ASSERT_NE(cell, nullptr);
    *cell = 9;
    EXPECT_EQ(Values(a), (std::vector<int32>{1, 2, 7, 9}));
    EXPECT_NE(ObjAt(p.heap, a.ddo)->flags & 0x10000u, 0u) << "the grown array redraws";
    // A cell inside the data is the element itself.
    PutCell(a, 0, 1);
    EXPECT_EQ(*static_cast<const int32 *>(oDataPtr(p.heap, a.element, 0, 0, nullptr)), 2);
    // An index record shorter than the dimensions names no element.
    const int32 priv = ObjAt<ArrayRec>(p.heap, a.ddo)->privateData;
    uint32 word;
    std::memcpy(&word, t->At(priv), 4);
    ASSERT_EQ(DSSetHandleSize(HandleSlot::SlotValueToHandle(word), 4), mgNoErr);
    EXPECT_EQ(EltDataPtr(p.heap, a.ddo, t->Operand(a), 1), nullptr);
    EXPECT_EQ(Values(a).size(), 4u);
}

TEST_F(AggregateTest, ANumberTypedPastTheDataGrowsTheArrayThroughTheMouse) {
    auto a = MakeArray({1, 2}, 0);
    // A click on the fourth cell moves the element display there, shows the
    // default element greyed and enters its text.
    RecordDrawClear();
    Click(20, 10 + 3 * 40 + 20);
    EXPECT_NE(drawing.Text().find("GrayOutRect 10 130 30 170"), std::string::npos) << drawing.Text();
    EXPECT_EQ(ObjAt<ArrayRec>(p.heap, a.ddo)->column, 3);
    EXPECT_EQ(ObjBounds(p.heap, a.element).left, 10 + 3 * 40);
    ASSERT_NE(p.RootExt()->installedTextObj, 0);
    TSelectText(t->Record(a.elementText), 0, kSelAll);
    Key(vkAscii, '5');
    Key(vkEnter);
    EXPECT_EQ(Values(a), (std::vector<int32>{1, 2, 0, 5}));
}

TEST_F(AggregateTest, ACursorQueryMovesNothing) {
    auto a = MakeArray({1, 2, 3, 4});
    const Rect before = ObjBounds(p.heap, a.element);
    PathScope scope;
    ASSERT_TRUE(scope.ok());
    PanelEvent e{kPanelCursor, Point{20, 10 + 2 * 40 + 5}, 0};
    ActionRec rec;
    oMouse(p.heap, p.root, &e, scope.seg(), &rec);
    const Rect after = ObjBounds(p.heap, a.element);
    EXPECT_TRUE(DEqualRect(&before, &after));
    EXPECT_EQ(ObjAt<ArrayRec>(p.heap, a.ddo)->column, 0);
}

TEST_F(AggregateTest, TabWalksTheCellsAndWrapsRound) {
    auto a = MakeArray({1, 2, 3, 4, 5, 6}, 0, 2, 3);
    struct Case {
        int32 row, column;
        bool back;
        int32 toRow, toColumn;
    } cases[] = {
        {0, 0, false, 0, 1}, {0, 2, false, 1, 0}, {1, 2, false, 0, 0},  // the last cell wraps to the first
        {0, 0, true, 1, 2},                                              // and back
        {1, 0, true, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << (c.back ? " back" : ""));
        PathScope scope;
        ASSERT_TRUE(scope.ok());
        PathSeg *path = scope.seg();
        PutPathSeg(path, a.ddo, kDPGroupDDO, kPathElement, int32((uint32(c.row) << 16) | uint32(c.column)));
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(c.back ? kVKeyShiftTab : kVKeyTab);
        const int32 reply = TabInstallArray(p.heap, a.ddo, path, kReplyMoveFocus, &rec, kActText);
        EXPECT_EQ(reply & (kReplyMoveFocus | kReplyHandled), kReplyHandled);
        EXPECT_EQ(path[0].mode, kPathElement);
        EXPECT_EQ(path[0].index >> 16, c.toRow);
        EXPECT_EQ(path[0].index & 0xFFFF, c.toColumn);
        EXPECT_EQ(path[1].object, a.element);
        EXPECT_EQ(path[1].mode, kPathSelf);
    }
    // The enter-aggregate key on the array itself goes to the first cell.
    PathScope scope;
    ASSERT_TRUE(scope.ok());
    PathSeg *path = scope.seg();
    PutPathSeg(path, a.ddo, kDPGroupDDO, kPathSelf, 0);
    ActionRec rec;
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(kVKeyEnterAggregate);
    TabInstallArray(p.heap, a.ddo, path, 0, &rec, kActText);
    EXPECT_EQ(path[0].mode, kPathElement);
    EXPECT_EQ(path[0].index, 0);
}

TEST_F(AggregateTest, TheEnterKeyFocusesAClustersFirstElement) {
    auto c = t->Cluster({"i32", "dbl"}, Rect{10, 10, 50, 110}, 20);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({c.dco});
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({c.dco});
    ActionRec rec;
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(kVKeyEnterAggregate);
    Act(c, kActText, &rec);
    EXPECT_EQ(p.RootExt()->installedTextObj, c.elements[0]);
    EmptyText(p.heap);
    // An empty cluster answers nothing.
    ObjAt<ClusterRec>(p.heap, c.ddo)->elements = p.List({});
    ActionRec again;
    again.event.what = weKey;
    again.event.vkey = WEventVKeyWord(kVKeyEnterAggregate);
    EXPECT_EQ(Act(c, kActText, &again), 0);
}

// A pop-up click on a cluster's or an array's element reaches the element
// through the frame (the content area), whether the frame has a pop-up menu
// of its own or passes the click on (flag 0x800), the elements' texts
// passing it on to their numerics. Away from the elements a frame with a
// menu of its own pops that (empty) menu up; one that passes the click on
// leaves a cluster of the panel without a menu.
TEST_F(AggregateTest, APopUpClickReachesTheElementsThroughTheFrame) {
    auto c = t->Cluster({"i32", "dbl"}, Rect{10, 10, 70, 110}, 20);
    auto a = t->Array("[]i32", "i32", Rect{100, 10, 120, 170}, 1, 4, 20, 40, 0xFFFFFF);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({c.dco, a.dco});
    for (const int32 text : {c.texts[0], c.texts[1], a.elementText}) p.SetFlags(text, kFPObjNoPopUp);
    const int32 clusterFrame = FindPart(p.heap, c.ddo, kPartContent, 0);
    ASSERT_NE(clusterFrame, 0);
    struct Hit {
        int32 code = 0;
        int32 object = 0;  // where the path ends
        uint32 kind = 0;   // the group of the object whose menu was built
    };
    auto popUp = [&](int16 v, int16 h) {
        PathScope scope;
        EXPECT_TRUE(scope.ok());
        PanelEvent e{kPanelPopUp, Point{v, h}, 0};
        ActionRec rec;
        Hit hit;
        hit.code = oMouse(p.heap, p.root, &e, scope.seg(), &rec);
        for (const PathSeg *s = scope.seg(); s->kind; s++) hit.object = s->object;
        hit.kind = rec.popUp.kind;
        return hit;
    };
    const struct {
        const char *what;
        uint32 frameFlags;
        Point at;
        int32 code, object;
        uint32 kind;
    } cases[] = {
        {"the second element", 0, {40, 60}, kTrackPopUp, c.elements[1], kDPGroupDDO},
        {"the second element", kFPObjNoPopUp, {40, 60}, kTrackPopUp, c.elements[1], kDPGroupDDO},
        {"below the elements", 0, {65, 60}, kTrackPopUp, clusterFrame, kDPGroupCosmetic},
        {"below the elements", kFPObjNoPopUp, {65, 60}, kTrackNoMenu, c.ddo, kDPGroupDDO},
        {"the array's third cell", kFPObjNoPopUp, {110, 10 + 2 * 40 + 5}, kTrackPopUp, a.element, kDPGroupDDO},
    };
    for (const auto &k : cases) {
        p.SetFlags(clusterFrame, k.frameFlags);
        p.SetFlags(a.content, k.frameFlags);
        const Hit hit = popUp(k.at.v, k.at.h);
        EXPECT_EQ(hit.code, k.code) << k.what << ", frame flags " << k.frameFlags;
        EXPECT_EQ(hit.object, k.object) << k.what << ", frame flags " << k.frameFlags;
        EXPECT_EQ(hit.kind, k.kind) << k.what << ", frame flags " << k.frameFlags;
    }
    EXPECT_EQ(ObjAt<ArrayRec>(p.heap, a.ddo)->column, 2) << "the element display moved to the cell";
}

TEST_F(AggregateTest, SelectionMarksOfCells) {
    auto a = MakeArray({1, 2, 3, 4, 5, 6}, 0, 1, 6);
    struct Case {
        int32 start, end, cell, mask;
    } cases[] = {
        {3, 3, 3, kSelCornerTopLeft | kSelCornerBottomLeft},    // an insertion line: left edge of 3
        {3, 3, 2, kSelCornerTopRight | kSelCornerBottomRight},  // and right edge of 2
        {3, 3, 4, 0},
        {1, 3, 1, kSelWholeCell},
        {1, 3, 2, kSelWholeCell},
        {1, 3, 3, 0},
        {3, 1, 2, kSelWholeCell},  // either order
        {3, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " cell " << c.cell);
        SetSelection(a, 0, c.start, c.end);
        PutCell(a, 0, c.cell);
        EXPECT_EQ(InArrSelection(p.heap, a.ddo, t->Space()), c.mask);
    }
    // The first shown index counts.
    SetSelection(a, 2, 3, 3);
    PutCell(a, 0, 1);
    EXPECT_EQ(InArrSelection(p.heap, a.ddo, t->Space()), kSelCornerTopLeft | kSelCornerBottomLeft);
    // Records shorter than the dimensions mark nothing.
    const int32 priv = ObjAt<ArrayRec>(p.heap, a.ddo)->privateData;
    uint32 word;
    std::memcpy(&word, t->At(priv + 4), 4);
    ASSERT_EQ(DSSetHandleSize(HandleSlot::SlotValueToHandle(word), 4), mgNoErr);
    const int32 none = 1;
    std::memcpy(*HandleSlot::SlotValueToHandle(word), &none, 4);
    EXPECT_EQ(InArrSelection(p.heap, a.ddo, t->Space()), 0);
}

TEST_F(AggregateTest, SelectionMarksDrawCornersEdgesOrFrames) {
    const Rect cell{10, 10, 30, 50};
    struct Case {
        int32 mask;
        const char *first;  // the first drawing call, empty for none
    } cases[] = {
        {kSelWholeCell, "FrameRect"},
        {kSelCornerTopLeft | kSelCornerTopRight, "MoveTo"},
        {kSelCornerTopLeft, "SetPixel"},
        {6, ""},
        {9, ""},
        {0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        RecordDrawClear();
        DrawArraySel(c.mask, &cell);
        const std::string text = drawing.Text();
        if (*c.first) {
            EXPECT_NE(text.find(c.first), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "");
        }
    }
}

TEST(ArrayEdit, SlicesInsertedAndDeleted) {
    // 3 x 2 of i32 {1,2; 3,4; 5,6}.
    Bytes td = TD("[,]i32");
    auto make = [] {
        UHandle h = DSNewHClr(8 + 6 * 4);
        const int32 head[2] = {3, 2}, v[6] = {1, 2, 3, 4, 5, 6};
        std::memcpy(*h, head, 8);
        std::memcpy(*h + 8, v, sizeof v);
        return h;
    };
    auto contents = [](UHandle h) {
        int32 head[2];
        std::memcpy(head, *h, 8);
        std::vector<int32> v(size_t(head[0] * head[1]) + 2);
        v[0] = head[0];
        v[1] = head[1];
        if (head[0] * head[1]) std::memcpy(v.data() + 2, *h + 8, size_t(4 * head[0] * head[1]));
        return v;
    };
    struct Case {
        int32 start[2], count[2];
        std::vector<int32> expected;  // sizes, then elements
        int32 countAfter[2];
    } cases[] = {
        {{1, 0}, {2, 0}, {5, 2, 1, 2, 0, 0, 0, 0, 3, 4, 5, 6}, {2, 0}},
        {{0, 0}, {-1, 0}, {2, 2, 3, 4, 5, 6}, {-1, 0}},
        {{0, 0}, {-5, 0}, {0, 2}, {-3, 0}},
        {{9, 0}, {1, 0}, {4, 2, 1, 2, 3, 4, 5, 6, 0, 0}, {1, 0}},  // a start beyond the end appends
        {{0, 1}, {0, 1}, {3, 3, 1, 0, 2, 3, 0, 4, 5, 0, 6}, {0, 1}},
        {{0, 0}, {2, -1}, {5, 2, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, {2, 0}},
    };
    for (const Case &c : cases) {
        UHandle h = make();
        int32 start[2] = {c.start[0], c.start[1]}, count[2] = {c.count[0], c.count[1]};
        EXPECT_EQ(AdjustArray(td.data(), h, start, count, nullptr), 0);
        EXPECT_EQ(contents(h), c.expected);
        EXPECT_EQ(count[0], c.countAfter[0]);
        EXPECT_EQ(count[1], c.countAfter[1]);
        DSDisposeHandle(h);
    }
    // Strings: new elements are copies of the fill, or empty.
    Bytes strings = TD("[]string");
    UHandle h = DSNewHClr(4);
    int32 start = 0, count = 2;
    UHandle fill = DSNewHClr(4 + 2);
    const int32 two = 2;
    std::memcpy(*fill, &two, 4);
    std::memcpy(*fill + 4, "ab", 2);
    const HandleSlot fillSlot(fill);
    EXPECT_EQ(AdjustArray(strings.data(), h, &start, &count, &fillSlot), 0);
    int32 n;
    std::memcpy(&n, *h, 4);
    EXPECT_EQ(n, 2);
    for (int32 i = 0; i < 2; i++) {
        uint32 word;
        std::memcpy(&word, *h + 4 + 4 * i, 4);
        UHandle s = HandleSlot::SlotValueToHandle(word);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s, fill) << "a copy, not the fill itself";
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(*s + 4), 2), "ab");
    }
    start = 0;
    count = -2;
    EXPECT_EQ(AdjustArray(strings.data(), h, &start, &count, nullptr), 0) << "the strings are freed with them";
    DSDisposeHandle(h);
    DSDisposeHandle(fill);
}

}  // namespace
