// A scale's marker list in a scale record of a panel's data space: entries
// by label index, reordering one entry, stretching onto the limits (lists
// of equal values and single entries spread over the scale), duplicating,
// growing with memory short, and count words that say more than the list
// holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphs/markers.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

using Values = std::vector<float64>;
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();

class MarkerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        scale = p.New(kClassScale);
        p.SetWord(scale, kScaleValueAt, ScaleDataSpace::kScaleDataAt);
        p.SetFlags(scale, kScaleColourScale);
    }
    void TearDown() override {
        if (UHandle list = LoadHandleSlot(Rec() + kScaleMarkersAt)) DSDisposeHandle(list);
    }
    UPtr Rec() { return *ds.ds + ScaleDataSpace::kScaleDataAt; }
    void Limits(float64 min, float64 max) {
        std::memcpy(Rec() + kScaleMinAt, &min, 8);
        std::memcpy(Rec() + kScaleMaxAt, &max, 8);
    }
    // A list of these values, entry i coloured 0x100 + i; count is the
    // count word (by default the number of values).
    static constexpr int32 kCountOfValues = std::numeric_limits<int32>::min();
    void Markers(const Values &values, int32 count = kCountOfValues) {
        if (UHandle old = LoadHandleSlot(Rec() + kScaleMarkersAt)) DSDisposeHandle(old);
        const int32 n = int32(values.size());
        UHandle list = DSNewHClr(kScaleMarkersFirstAt + n * kScaleMarkerSize);
        ASSERT_NE(list, nullptr);
        StoreI32(*list, count == kCountOfValues ? n : count);
        for (int32 i = 0; i < n; i++) {
            const uint32 colour = 0x100 + i;
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize, &values[i], 8);
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, &colour, 4);
        }
        StoreHandleSlot(Rec() + kScaleMarkersAt, list);
    }
    UHandle List() { return LoadHandleSlot(Rec() + kScaleMarkersAt); }
    int32 CountWord() { return List() ? LoadI32(*List()) : -1; }
    Values Read() {
        Values v(size_t(CountWord() < 0 ? 0 : CountWord()));
        for (size_t i = 0; i < v.size(); i++)
            std::memcpy(&v[i], *List() + kScaleMarkersFirstAt + i * kScaleMarkerSize, 8);
        return v;
    }
    std::vector<uint32> Colours() {
        std::vector<uint32> c(size_t(CountWord() < 0 ? 0 : CountWord()));
        for (size_t i = 0; i < c.size(); i++)
            std::memcpy(&c[i], *List() + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, 4);
        return c;
    }
    // The value at a label index; NaN for none.
    float64 At(int32 labelIndex) {
        const UPtr e = GetScaleMarkerData(p.heap, scale, labelIndex);
        float64 v = kNaN;
        if (e) std::memcpy(&v, e, 8);
        return v;
    }

    PanelBuild p;
    ScaleDataSpace ds{p};
    int32 scale = 0;
};

TEST_F(MarkerListTest, LabelIndexesNameTheEntries) {
    Markers({0, 5, 10});
    struct Case {
        int32 index;
        float64 value;
    } cases[] = {{0, 10}, {1, 0}, {2, 0}, {3, 5}, {4, 10}, {5, kNaN}, {-1, kNaN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        if (std::isnan(c.value)) EXPECT_EQ(GetScaleMarkerData(p.heap, scale, c.index), nullptr);
        else EXPECT_EQ(At(c.index), c.value);
    }
    // The colour follows the value.
    uint32 colour;
    std::memcpy(&colour, GetScaleMarkerData(p.heap, scale, 3) + 8, 4);
    EXPECT_EQ(colour, 0x101u);
    // On a scale with arbitrary markers the list holds only the inner
    // positions: the limits' indexes name no entry.
    p.SetFlags(scale, 0x20000);
    const std::string lines = DebugLinesOf([&] {
        EXPECT_EQ(GetScaleMarkerData(p.heap, scale, 0), nullptr);
        EXPECT_EQ(GetScaleMarkerData(p.heap, scale, 1), nullptr);
    });
    EXPECT_NE(lines.find("asking for data for min or max(0)"), std::string::npos) << lines;
    EXPECT_EQ(At(2), 0);
}

TEST_F(MarkerListTest, AnEntryMovesIntoOrder) {
    struct Case {
        Values before;
        int32 index, answer;
        Values after;
    } cases[] = {
        {{1, 5, 3}, 3, 4, {1, 3, 5}},
        {{5, 1, 3}, 2, 4, {1, 3, 5}},
        {{1, 5, 0}, 4, 2, {0, 1, 5}},
        {{1, 3, 5}, 3, 3, {1, 3, 5}},
        {{7}, 2, 2, {7}},
        // Indexes that name no inner entry move nothing.
        {{5, 1, 3}, 1, 1, {5, 1, 3}},
        {{5, 1, 3}, 9, 9, {5, 1, 3}},
        // A value that is not a number stops the walk.
        {{kNaN, 1, 0}, 2, 2, {kNaN, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Markers(c.before);
        EXPECT_EQ(AdjustMarkerListOrder(Rec(), c.index), c.answer);
        const Values got = Read();
        ASSERT_EQ(got.size(), c.after.size());
        for (size_t i = 0; i < got.size(); i++)
            if (!std::isnan(c.after[i])) EXPECT_EQ(got[i], c.after[i]) << i;
    }
    // The colours travel with their values.
    Markers({1, 5, 3});
    AdjustMarkerListOrder(Rec(), 3);
    EXPECT_EQ(Colours(), (std::vector<uint32>{0x100, 0x102, 0x101}));
}

TEST_F(MarkerListTest, FittingStretchesTheListOntoTheLimits) {
    struct Case {
        float64 min, max;
        Values before, after;
    } cases[] = {
        {10, 20, {0, 50, 100}, {10, 15, 20}},
        {20, 10, {0, 50, 100}, {10, 15, 20}},
        {0, 100, {0, 50, 100}, {0, 50, 100}},
        {0, 100, {100, 75, 0}, {0, 25, 100}},
        // Nothing to stretch: equal values and single entries are spread
        // over the scale from its smaller limit.
        {0, 10, {3, 3, 3}, {0, 5, 10}},
        {10, 0, {3, 3, 3, 3, 3}, {0, 2.5, 5, 7.5, 10}},
        {0.1, 0.3, {1, 1}, {0.1, 0.3}},
        {-4, 6, {7}, {-4}},
        {0, 10, {0, kNaN}, {0, 10}},
        // Wide limits and a wide list stretch without overflowing.
        {-1e300, 1e300, {0, 1e300, 2e300}, {-1e300, 0, 1e300}},
        {0, 10, {}, {}},
        // Limits that are not numbers leave the list alone.
        {kNaN, 10, {1, 2}, {1, 2}},
        {0, INFINITY, {1, 2}, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.before.size());
        Limits(c.min, c.max);
        Markers(c.before);
        EXPECT_EQ(FitMarkerListToScale(p.heap, scale), 0);
        EXPECT_EQ(Read(), c.after);
    }
    Limits(10, 20);
    Markers({0, 50, 100});
    FitMarkerListToScale(p.heap, scale);
    EXPECT_EQ(Colours(), (std::vector<uint32>{0x100, 0x101, 0x102}));
}

TEST_F(MarkerListTest, DuplicatingDoublesTheEntryOfAnIndex) {
    struct Case {
        Values before;
        int32 index, answer;
        Values after;
        std::vector<uint32> colours;
    } cases[] = {
        {{1, 2, 3}, 0, 5, {1, 2, 3, 3}, {0x100, 0x101, 0x102, 0x102}},
        {{1, 2, 3}, 1, 2, {1, 1, 2, 3}, {0x100, 0x100, 0x101, 0x102}},
        {{1, 2, 3}, 3, 3, {1, 2, 2, 3}, {0x100, 0x101, 0x101, 0x102}},
        {{1, 2, 3}, 4, 4, {1, 2, 3, 3}, {0x100, 0x101, 0x102, 0x102}},
        {{1, 2, 3}, 5, kMarkerNotDuplicated, {1, 2, 3}, {0x100, 0x101, 0x102}},
        {{}, 0, kMarkerNotDuplicated, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Markers(c.before);
        EXPECT_EQ(DuplicateMarkerListElement(p.heap, scale, c.index), c.answer);
        EXPECT_EQ(Read(), c.after);
        EXPECT_EQ(Colours(), c.colours);
    }
    // With memory short the list stays as it was.
    Markers({1, 2, 3});
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(DuplicateMarkerListElement(p.heap, scale, 2), kMarkerNotDuplicated);
    const bool failed = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(0, 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Read(), (Values{1, 2, 3}));
}

TEST_F(MarkerListTest, ResizingSetsTheCount) {
    EXPECT_EQ(ResizeMarkerList(Rec(), 2), mgNoErr);  // made from no list
    EXPECT_EQ(Read(), (Values{0, 0}));
    Markers({1, 2, 3});
    EXPECT_EQ(ResizeMarkerList(Rec(), 1), mgNoErr);
    EXPECT_EQ(Read(), (Values{1}));
    EXPECT_EQ(ResizeMarkerList(Rec(), -1), mgErrArg);
    EXPECT_EQ(Read(), (Values{1}));
    EXPECT_EQ(ResizeMarkerList(Rec(), 0), mgNoErr);
    EXPECT_EQ(CountWord(), 0);
}

// A count word beyond the list (or below 0) is cut to what the list holds
// before anything reads past it; every operation then keeps to the list.
TEST_F(MarkerListTest, ACountBeyondTheListIsCut) {
    struct Case {
        int32 count, cut;
    } cases[] = {{5, 2}, {0x7FFFFFFF, 2}, {-3, 0}, {2, 2}, {1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        Markers({4, 8}, c.count);
        EXPECT_EQ(MarkerListCount(Rec()), c.cut);
        EXPECT_EQ(CountWord(), c.cut);
    }
    Limits(0, 1);
    Markers({4, 8}, 9);
    EXPECT_EQ(GetScaleMarkerData(p.heap, scale, 6), nullptr);
    EXPECT_EQ(At(0), 8);
    EXPECT_EQ(AdjustMarkerListOrder(Rec(), 5), 5);
    EXPECT_EQ(FitMarkerListToScale(p.heap, scale), 0);
    EXPECT_EQ(Read(), (Values{0, 1}));
    Markers({4, 8}, 9);
    EXPECT_EQ(DuplicateMarkerListElement(p.heap, scale, 0), 4);
    EXPECT_EQ(Read(), (Values{4, 8, 8}));
}

}  // namespace
