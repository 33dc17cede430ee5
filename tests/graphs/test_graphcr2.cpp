// The cursor properties of a graph: items of the active cursor read and
// written (hair and point styles with their limits, colours, lock styles,
// names, position), no active cursor, the cursor list grown and read, the
// active list, and an index outside the cluster.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "graphs/graph.h"
#include "graphs/graphcr2.h"
#include "graphs/graphcrs.h"
#include "graphs/linmap.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "tests/graphs/graphsregistered.h"
#include "tests/graphs/linearscale.h"
#include "tests/controls/propvalue.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

// Drives HandleCursorsClassAttr against a graph built in memory and checks both what a property
// read returns and what lands in the cursor records. The fixture lays the graph's private data and
// two scale records in a panel data space, then sizes the cursor array there. Each access wraps a
// PropValue in a parameter block, sets the item index and returns the handler's reply bits. Tests
// then look at the records directly, through offsets taken from the type descriptor, so a write is
// confirmed independently of the matching read.
QB_PLATFORM_TESTS(complete);

namespace {

// The member order matters: tests address the members by leaf position, and the nested pair of
// doubles counts as two leaves, 9 and 10.
constexpr const char *kInfo = "{string, u32, u8, u8, bool, bool, u32, u32, i32, {dbl, dbl}}";

// A graph of three cursors (0 and 2 active) over a plot area with X and Y
// scales 0..100; the active cursor 1.
class CursorAttrTest : public texttest::TextTest {
protected:
    // The registration and the window are optionals because they must be built after the base
    // class's SetUp, which plain members would precede.
    void SetUp() override {
        texttest::TextTest::SetUp();
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        registered_.emplace();
        // A Pascal string: the first byte, 4, is the length of the title behind it.
        static const uint8 kTitle[] = {4, 'c', 'r', 's', '2'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 200, 300);
        priv_ = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv_);
        const int32 area = p.Part(graph, kClassCosmetic, kPartContent);
        // One pixel wider on each side than the scales' ranges, 20..220 across and 10..110 down,
        // so both ends of a scale lie inside the area.
        p.SetBounds(area, 9, 19, 111, 221);
        Scale(kPartXScale, LinearScale(0, 100, 20, 220));
        // Start and end are reversed because pixels count downwards: value 0 sits at 110 and value
        // 100 at 10.
        Scale(kPartYScale, LinearScale(0, 100, 110, 10));
        SetCount(3);
        Put<uint8>(0, kCrsActive, 1);
        Put<uint8>(2, kCrsActive, 1);
        Put<uint32>(1, kCrsFlags, kCrsVHairShort);
        Put<uint32>(1, kCrsColour, 0xFF0000);
        // The active index is a single number in the private data, separate from the kCrsActive
        // byte in each record. Cursor 1 is therefore the target of item access although its own
        // byte is not set.
        Active(1);
    }
    // Takes things down in the reverse order of SetUp. The private data is deflated first, from
    // its start to its end, while the data space holding it still exists.
    void TearDown() override {
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv_, *ds.ds + priv_ + DataSize(gTDTable[kGraphPrivateTD]));
        window_.reset();
        registered_.reset();
        gDisplay = savedDisplay_;
        texttest::TextTest::TearDown();
    }
    // The part holds only an offset to its scale record. The ASSERT macros need a void function
    // and leave just this helper, not the test that called it.
    void Scale(int32 id, const ScaleData &s) {
        const int32 scale = p.Part(graph, kClassScale, id, 0);
        const int32 ref = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(scale, kScaleValueAt, ref);
        ASSERT_TRUE(PutScaleData(p.heap, ref, s));
    }
    // Resizes the array first and then writes its count word as a separate step. The slot is
    // looked up again after the resize, so the count goes into the handle stored there now.
    void SetCount(int32 n) {
        ConstTDPtr td = nullptr;
        UPtr slot = GetCursorArrayPtr(p.heap, &td, priv_);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, n), mgNoErr);
        std::memcpy(*LoadHandleSlot(GetCursorArrayPtr(p.heap, nullptr, priv_)), &n, 4);
    }
    int32 Count() {
        int32 n = 0;
        GetFirstCursorPtr(p.heap, priv_, &n);
        return n;
    }
    void Active(int32 i) { std::memcpy(GraphPrivateElement(p.heap, graph, kGraphPrivActiveCursor), &i, 4); }
    // Finds the record anew at each call, since a pointer kept across a resize could go stale. An
    // index at or above the count gives null, which Put and Get do not check.
    UPtr Rec(int32 i) {
        int32 n = 0;
        UPtr first = GetFirstCursorPtr(p.heap, priv_, &n);
        return first && i < n ? first + i * CursorRecordSize() : nullptr;
    }
    template <typename T>
    void Put(int32 i, int32 field, T v) {
        std::memcpy(Rec(i) + CursorFieldOffset(field), &v, sizeof v);
    }
    template <typename T>
    T Get(int32 i, int32 field) {
        T v;
        std::memcpy(&v, Rec(i) + CursorFieldOffset(field), sizeof v);
        return v;
    }
    std::string Name(int32 i) {
        UHandle h = LoadHandleSlot(Rec(i) + CursorFieldOffset(kCrsName));
        if (!h) return "";
        int32 n;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }
    // A read of 0 writes the item and 1 reads it. The block's error must stay 0 even for an index
    // the handler does not know.
    int32 Access(int32 index, PropValue &v, int32 read) {
        AttrParams b = v.Block(read);
        b.index = index;
        const int32 reply = HandleCursorsClassAttr(p.heap, graph, &b);
        EXPECT_EQ(b.err, 0) << index;
        return reply;
    }

    PanelBuild p;
    // Must follow p, which its initialiser uses.
    PanelDataSpace ds{p, 64};
    int32 graph = 0;

private:
    // A byte offset into the data space, not a pointer, so it stays valid when Scale grows the
    // space afterwards.
    int32 priv_ = 0;
    Display *savedDisplay_ = nullptr;
    std::optional<GraphsRegistered> registered_;
    std::optional<RecordingWindow> window_;
};

// One table: (index, value written, value read back, field stored).
TEST_F(CursorAttrTest, ItemsOfTheActiveCursor) {
    // The rows build on each other and must keep their order: a refused value is shown by the
    // previous row's value surviving. Hair 9 reads back as 8 only because the row before it stored
    // 8.
    struct Case {
        const char *what;
        int32 index;
        uint32 write;
        uint32 read;
        int32 field;
        uint32 stored;
    } cases[] = {
        {"hair 8", kCursAttrHairStyle, 8, 8, kCrsFlags, kCrsVHairFull | kCrsHHairFull},
        {"hair 9 kept", kCursAttrHairStyle, 9, 8, kCrsFlags, kCrsVHairFull | kCrsHHairFull},
        {"hair 3", kCursAttrHairStyle, 3, 3, kCrsFlags, kCrsHHairShort},
        {"point 16", kCursAttrPointStyle, 16, 16, kCrsPointStyle, 19},
        {"point 17 kept", kCursAttrPointStyle, 17, 16, kCrsPointStyle, 19},
        {"point 0", kCursAttrPointStyle, 0, 0, kCrsPointStyle, 0},
        {"colour none", kCursAttrColour, 0x1000000, 0x1000000, kCrsColour, 0x1000000},
        {"colour above none kept", kCursAttrColour, 0x1000001, 0x1000000, kCrsColour, 0x1000000},
        {"colour", kCursAttrColour, 0x00FF00, 0x00FF00, kCrsColour, 0x00FF00},
        {"lock 2", kCursAttrLockStyle, 2, 2, kCrsLockButton, 1},
        {"lock 3 nothing", kCursAttrLockStyle, 3, 2, kCrsLockButton, 1},
        {"lock 0", kCursAttrLockStyle, 0, 0, kCrsLockButton, 0},
        {"plot", kCursAttrPlot, 4, 4, kCrsPlot, 4},
    };
    for (const Case &c : cases) {
        // Hair and point styles are written as u8, but every read below asks for u32, so those two
        // items are also read into a wider type than they were written from.
        PropValue w(c.index == kCursAttrHairStyle || c.index == kCursAttrPointStyle ? "u8" : "u32");
        if (c.index == kCursAttrHairStyle || c.index == kCursAttrPointStyle) w.Put<uint8>(0, uint8(c.write));
        else w.Put<uint32>(0, c.write);
        EXPECT_EQ(Access(c.index, w, 0) & kReplyMemFull, 0) << c.what;
        PropValue r("u32");
        EXPECT_EQ(Access(c.index, r, 1), 0) << c.what;
        EXPECT_EQ(r.At<uint32>(0), c.read) << c.what;
        // The lock button is a single byte, and the flags word is masked to its low four bits so
        // that flags other than the hair bits cannot disturb the comparison.
        if (c.field == kCrsLockButton) EXPECT_EQ(Get<uint8>(1, c.field), c.stored) << c.what;
        else if (c.field == kCrsFlags) EXPECT_EQ(Get<uint32>(1, c.field) & 0xF, c.stored) << c.what;
        else EXPECT_EQ(Get<uint32>(1, c.field), c.stored) << c.what;
    }
}

// Without an active cursor an item read leaves the value and a write
// changes nothing; the active index itself is taken as given.
TEST_F(CursorAttrTest, NoActiveCursor) {
    Active(-1);
    PropValue r("u32");
    // A marker value: finding 77 afterwards shows that the read stored nothing.
    r.Put<uint32>(0, 77);
    EXPECT_EQ(Access(kCursAttrColour, r, 1), 0);
    EXPECT_EQ(r.At<uint32>(0), 77u);
    PropValue w("u32");
    w.Put<uint32>(0, 0x123456);
    EXPECT_EQ(Access(kCursAttrColour, w, 0), 0);
    for (int32 i = 0; i < 3; i++) EXPECT_NE(Get<uint32>(i, kCrsColour), 0x123456u);
    PropValue index("i32");
    EXPECT_EQ(Access(kCursAttrActive, index, 1), 0);
    EXPECT_EQ(index.At<int32>(0), -1);
    index.Put<int32>(0, 2);
    EXPECT_EQ(Access(kCursAttrActive, index, 0), 0);
    // A fresh value, so the 2 must come from the graph and not from what was just written.
    PropValue again("i32");
    Access(kCursAttrActive, again, 1);
    EXPECT_EQ(again.At<int32>(0), 2);
}

// The whole cursor cluster: a new name and allow drag off applied
// together; the position of a free cursor taken and read back.
TEST_F(CursorAttrTest, WholeCursorAndPosition) {
    PropValue w(kInfo);
    std::vector<int32> at;
    const Bytes td = TD(kInfo);
    LeafOffsets(td.data(), 0, &at);
    ASSERT_EQ(at.size(), 11u);
    // A string is a 4-byte length followed by its characters without a terminator, here 4 + 3
    // bytes.
    UHandle name = DSNewHandle(4 + 3);
    const int32 n = 3;
    std::memcpy(*name, &n, 4);
    std::memcpy(*name + 4, "Top", 3);
    StoreHandleSlot(w.Data() + at[0], name);
    w.Put<uint32>(at[1], 0x0000FF);
    w.Put<uint8>(at[4], 1);   // show name
    w.Put<uint8>(at[5], 0);   // allow drag off
    w.Put<int32>(at[8], -1);
    w.Put<float64>(at[9], 25);
    w.Put<float64>(at[10], 75);
    EXPECT_EQ(Access(kCursAttrInfo, w, 0) & kReplyMemFull, 0);
    EXPECT_EQ(Name(1), "Top");
    // The record stores the opposite of the property: allow drag 0 sets kCrsFixed.
    EXPECT_NE(Get<uint32>(1, kCrsFlags) & kCrsFixed, 0u);
    EXPECT_NE(Get<uint32>(1, kCrsFlags) & kCrsShowName, 0u);
    EXPECT_EQ(Get<uint32>(1, kCrsColour), 0x0000FFu);
    EXPECT_EQ(Get<float64>(1, kCrsX), 25);
    EXPECT_EQ(Get<float64>(1, kCrsY), 75);
    EXPECT_EQ(Get<int16>(1, kCrsH), 70);   // 20 + 25 * 2
    EXPECT_EQ(Get<int16>(1, kCrsV), 35);   // 110 - 75
    PropValue r(kInfo);
    EXPECT_EQ(Access(kCursAttrInfo, r, 1), 0);
    UHandle back = LoadHandleSlot(r.Data() + at[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*back + 4), 3), "Top");
    EXPECT_EQ(r.At<uint8>(at[5]), 0);
    EXPECT_EQ(r.At<float64>(at[9]), 25);
    EXPECT_EQ(r.At<float64>(at[10]), 75);
}

// The cursor list: one record more than before makes a new cursor flagged
// to be initialised; reading gives every cursor.
TEST_F(CursorAttrTest, CursorListGrows) {
    const std::string kList = std::string("[]") + kInfo;
    PropValue r(kList.c_str());
    EXPECT_EQ(Access(kCursAttrList, r, 1), 0);
    UHandle list = r.Array();
    ASSERT_NE(list, nullptr);
    int32 n;
    std::memcpy(&n, *list, 4);
    EXPECT_EQ(n, 3);
    // Written back with one more element (a default record).
    const int32 four = 4;
    const Bytes td = TD(kList);
    // The value just read is reused, so its first three elements still describe the existing
    // cursors and only the fourth is new. The resize and the count are again two steps.
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td.data()), 1, r.Data(), four), mgNoErr);
    std::memcpy(*r.Array(), &four, 4);
    EXPECT_EQ(Access(kCursAttrList, r, 0) & kReplyMemFull, 0);
    EXPECT_EQ(Count(), 4);
    EXPECT_NE(Get<uint32>(3, kCrsFlags) & kCrsNew, 0u);
}

// The active list: {5, 1, 1} on three cursors activates cursor 1 only;
// the list reads back in ascending order.
TEST_F(CursorAttrTest, ActiveList) {
    PropValue r("[]u32");
    EXPECT_EQ(Access(kCursAttrActiveList, r, 1), 0);
    int32 n;
    std::memcpy(&n, *r.Array(), 4);
    ASSERT_EQ(n, 2);
    uint32 first, second;
    // The u32 elements start directly behind the 4-byte count, at 4 and 8.
    std::memcpy(&first, *r.Array() + 4, 4);
    std::memcpy(&second, *r.Array() + 8, 4);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 2u);
    PropValue w("[]u32");
    UHandle h = DSNewHClr(4 + 4 * 4);
    const int32 four = 4;
    // 5 is past the last cursor, 1 appears twice, and 0x80000000 would be negative as an int32, so
    // a signed check against the count alone would let it through.
    const uint32 values[4] = {5, 1, 1, 0x80000000u};
    std::memcpy(*h, &four, 4);
    std::memcpy(*h + 4, values, sizeof values);
    StoreHandleSlot(w.Data(), h);
    Access(kCursAttrActiveList, w, 0);
    // The list replaces the active set: cursors 0 and 2 are switched off because it does not name
    // them.
    EXPECT_EQ(Get<uint8>(0, kCrsActive), 0);
    EXPECT_EQ(Get<uint8>(1, kCrsActive), 1);
    EXPECT_EQ(Get<uint8>(2, kCrsActive), 0);
}

// An index outside the cluster: a debug line, nothing read, reply 0.
TEST_F(CursorAttrTest, BadIndexDoesNothing) {
    for (int32 index : {-1, 16, 1000}) {
        PropValue v("u32");
        // Marks the value, so that any store by the handler would show.
        v.Put<uint32>(0, 9);
        EXPECT_EQ(Access(index, v, 1), 0);
        EXPECT_EQ(v.At<uint32>(0), 9u);
    }
}

}  // namespace
