// The listbox's data and layout on listboxes made from panel scripts:
// scrolling to an item in every mode, the first visible item kept in range,
// the selection marks set from a scalar and an array value and written back,
// rows from the font and the text part laid over the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/listbox.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace scripttest;

class ListboxTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        v = std::make_unique<ScriptVI>();
    }
    void TearDown() override {
        v.reset();
        texttest::TextTest::TearDown();
    }
    ObjHeap heap() { return v->p.heap; }
    // A listbox of the options with a list part of the rectangle, made by
    // a script; its items are n empty ones.
    int32 Make(uint32 flags, Rect list, int32 n) {
        LabelSpec text;
        text.partID = 0;
        text.r = list;
        const Bytes s = Script(0, 0, "", {Object("Listbox", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(26, list),
                                                               SLBX(-1, flags), Labl(text)})},
                               {0});
        EXPECT_EQ(v->Play(s), mgNoErr);
        const int32 listbox = v->Display(0);
        EXPECT_EQ(ListboxSetNumItems(heap(), listbox, n), mgNoErr);
        return listbox;
    }
    LBD *Data(int32 listbox) { return ListboxLBD(heap(), listbox); }
    int32 RowHeight(int32 listbox) { return ObjField<be16>(heap(), listbox, kListboxRowHeightAt); }
    void SetRows(int32 listbox, int32 rows) { ObjField<be16>(heap(), listbox, kListboxNumRowsAt) = int16(rows); }
    std::vector<int32> Selected(int32 listbox) {
        std::vector<int32> out;
        LBD *lbd = Data(listbox);
        for (int32 i = 0; i < ListboxItemCount(lbd); i++)
            if (ListboxItems(lbd)[i].flags & kLBItemSelected) out.push_back(i);
        return out;
    }
    std::unique_ptr<ScriptVI> v;
};

TEST_F(ListboxTest, ScrollingToAnItemInEachMode) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 10);
    SetRows(listbox, 4);
    struct Case {
        int32 item, mode, want;
    } cases[] = {
        {2, 0, 0},    // already visible
        {7, 0, 4},    // at the bottom
        {7, 1, 5},    // in the middle
        {9, 2, 6},    // at the top, pinned to the last full page
        {1, 5, 1},    // at the top, even when visible
        {-5, 6, 0},   // pinned to the first item
        {8, 3, 5},    // at the bottom
        {8, 9, 0},    // an unknown mode: the first page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " mode " << c.mode);
        EXPECT_EQ(ListboxScrollToItemOffset(heap(), listbox, c.item, c.mode, Data(listbox)), c.want);
    }
    Data(listbox)->topItem = 6;
    EXPECT_EQ(ListboxScrollToItemOffset(heap(), listbox, 2, 0, Data(listbox)), -4) << "above: at the top";
}

TEST_F(ListboxTest, TheFirstVisibleItemStaysInRange) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 10);
    SetRows(listbox, 4);
    Data(listbox)->topItem = 8;
    EXPECT_EQ(ListboxValidateTopItem(heap(), listbox), -2);
    EXPECT_EQ(Data(listbox)->topItem, 6);
    ASSERT_EQ(ListboxSetNumItems(heap(), listbox, 3), mgNoErr);
    EXPECT_EQ(Data(listbox)->topItem, 0) << "fewer items than rows";
}

TEST_F(ListboxTest, MarksFollowAScalarValue) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 4);
    ListboxItems(Data(listbox))[2].flags = kLBItemDisabled;
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, nullptr, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{0}) << "no value: the first item";
    const int32 three = 3, two = 2;
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &three, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{3});
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &three, 0), 0) << "nothing changes";
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &two, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{}) << "a disabled item is never selected";

    ListboxItems(Data(listbox))[1].flags |= kLBItemSelected;
    ListboxItems(Data(listbox))[3].flags |= kLBItemSelected;
    int32 value = 0;
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &value, Data(listbox)), 8);
    EXPECT_EQ(value, 3) << "the highest selected index";
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &value, Data(listbox)), 0);
    int32 first = 0;
    EXPECT_EQ(ListboxNumSelectItems(heap(), listbox, &first), 2);
    EXPECT_EQ(first, 1);
}

TEST_F(ListboxTest, MarksFollowAnArrayValue) {
    const int32 listbox = Make(kListboxArray | 2, Rect{0, 0, 60, 100}, 5);
    ListboxItems(Data(listbox))[1].flags = kLBItemDisabled;
    ListboxItems(Data(listbox))[4].flags = kLBItemDisabled | kLBItemSelected;
    UHandle indices = DSNewHClr(4 + 4 * 4);
    const int32 raw[] = {4, 1, 3, 9, 0};
    std::memcpy(*indices, raw, sizeof raw);
    HandleSlot slot(indices);
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &slot, 0), 1);
    EXPECT_EQ(Selected(listbox), (std::vector<int32>{0, 3})) << "disabled items stay out; 9 is no item";
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, nullptr, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{}) << "no value: nothing selected";

    ListboxItems(Data(listbox))[2].flags |= kLBItemSelected;
    ListboxItems(Data(listbox))[4].flags |= kLBItemSelected;
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &slot, Data(listbox)), 8);
    indices = slot.get();
    int32 out[3] = {};
    std::memcpy(out, *indices, sizeof out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &slot, Data(listbox)), 0) << "the same indices";
    DSDisposeHandle(slot.get());
}

TEST_F(ListboxTest, RowsFollowTheFontAndTheTextPartLiesOverTheList) {
    // The application font is 11 pixels high.
    struct Case {
        uint32 flags;
        int32 rowHeight;
        int32 textLeft;
    } cases[] = {
        {0, 11, 4 - 1},
        {kListboxSymbols, 14, 15 - 1},
        {kListboxSymbols | kListboxTallSymbols, 18, 15 - 1},
        {kListboxSymbols | kListboxWideSymbols, 14, 21 - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        v = std::make_unique<ScriptVI>();
        const int32 listbox = Make(c.flags, Rect{10, 0, 110, 100}, 0);
        EXPECT_EQ(RowHeight(listbox), c.rowHeight);
        const int32 rows = int32(ObjField<be16>(heap(), listbox, kListboxNumRowsAt));
        EXPECT_EQ(rows, (100 + c.rowHeight / 2) / c.rowHeight);
        const Rect list = ObjBounds(heap(), FindPart(heap(), listbox, kPartListboxList, 0));
        EXPECT_EQ(list.bottom - list.top, rows * c.rowHeight) << "the list holds whole rows";
        ListboxSizeLabelToList(heap(), listbox);
        const Rect text = ObjBounds(heap(), ObjField<be32>(heap(), listbox, kListboxTextPartAt));
        EXPECT_EQ(text.left, c.textLeft);
        EXPECT_EQ(text.top, list.top - 1);
        EXPECT_EQ(text.bottom, list.bottom + 1);
    }
}

}  // namespace
