// The data-view registry: one id per (handle, offset) pair, views that follow
// their handle's block as it moves, ids that read as null once their handle
// is gone (also when its master pointer is reused at once), entries reused so
// the registry never fills, and views made and dropped on several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/dataview.h"

namespace {

QB_DATA_TESTS();

TEST(DataView, NullHandleAndNullIdAreTheNullView) {
    EXPECT_EQ(DataViewFor(nullptr, 0), kNullDataView);
    EXPECT_EQ(DataViewAddress(kNullDataView), nullptr);
    UHandle h = reinterpret_cast<UHandle>(1);
    int32 offset = 7;
    EXPECT_FALSE(DataViewGet(kNullDataView, &h, &offset));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(DataViewGet(0x12345678u, nullptr, nullptr));
}

TEST(DataView, SamePairSameIdAndTheViewFollowsItsBlock) {
    UHandle h = DSNewHClr(16);
    ASSERT_NE(h, nullptr);
    DataViewId a = DataViewFor(h, 4), b = DataViewFor(h, 8), again = DataViewFor(h, 4);
    ASSERT_NE(a, kNullDataView);
    ASSERT_NE(b, kNullDataView);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_EQ(DataViewAddress(a), *h + 4);

    UHandle got = nullptr;
    int32 offset = -1;
    ASSERT_TRUE(DataViewGet(b, &got, &offset));
    EXPECT_EQ(got, h);
    EXPECT_EQ(offset, 8);

    // Growing the block a lot moves it; the view names the new place.
    for (int32 size = 1 << 12; size <= 1 << 22; size <<= 2) {
        ASSERT_EQ(DSSetHSzClr(h, size), mgNoErr);
        EXPECT_EQ(DataViewAddress(a), *h + 4) << size;
        EXPECT_EQ(DataViewFor(h, 4), a);
    }
    DSDisposeHandle(h);
    EXPECT_EQ(DataViewAddress(a), nullptr);
    EXPECT_EQ(DataViewAddress(b), nullptr);
}

TEST(DataView, AnIdOfADisposedHandleStaysNullWhenItsMasterPointerComesBack) {
    for (int32 zone : {kMMZoneDS, kMMZoneAZ}) {
        UHandle h = zone == kMMZoneDS ? DSNewHandle(8) : AZNewHandle(8);
        ASSERT_NE(h, nullptr);
        DataViewId old = DataViewFor(h, 2);
        ASSERT_NE(old, kNullDataView);
        if (zone == kMMZoneDS)
            DSDisposeHandle(h);
        else
            AZDisposeHandle(h);
        EXPECT_EQ(DataViewAddress(old), nullptr) << zone;
        EXPECT_FALSE(DataViewGet(old, nullptr, nullptr));

        // A new handle very likely takes the same master pointer; it has no
        // view until one is asked for, and that one is not the stale id.
        UHandle again = zone == kMMZoneDS ? DSNewHandle(8) : AZNewHandle(8);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(DataViewAddress(old), nullptr);
        DataViewId fresh = DataViewFor(again, 2);
        EXPECT_NE(fresh, kNullDataView);
        EXPECT_NE(fresh, old);
        EXPECT_EQ(DataViewAddress(fresh), *again + 2);
        EXPECT_EQ(DataViewAddress(old), nullptr);
        if (zone == kMMZoneDS)
            DSDisposeHandle(again);
        else
            AZDisposeHandle(again);
    }
}

// More views than the registry could ever hold at once: each handle's entry
// goes with it and is reused.
TEST(DataView, EntriesOfDisposedHandlesAreReused) {
    for (int32 i = 0; i < 3 * 65536; i++) {
        UHandle h = DSNewHandle(4);
        ASSERT_NE(h, nullptr);
        DataViewId a = DataViewFor(h, 0), b = DataViewFor(h, 1);
        ASSERT_NE(a, kNullDataView) << i;
        ASSERT_NE(b, kNullDataView) << i;
        DSDisposeHandle(h);
    }
}

TEST(DataView, ThreadsMakeAndDropViewsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int32> failures(4, 0);
    for (int32 t = 0; t < 4; t++) {
        threads.emplace_back([t, &failures] {
            std::vector<UHandle> held;
            for (int32 i = 0; i < 4000; i++) {
                UHandle h = DSNewHandle(32);
                if (!h) {
                    failures[size_t(t)]++;
                    continue;
                }
                DataViewId id = DataViewFor(h, i % 32);
                if (id == kNullDataView || DataViewAddress(id) != *h + i % 32) failures[size_t(t)]++;
                held.push_back(h);
                if (held.size() > 16) {
                    UHandle gone = held.front();
                    DataViewId goneId = DataViewFor(gone, 0);
                    held.erase(held.begin());
                    DSDisposeHandle(gone);
                    if (DataViewAddress(goneId) != nullptr) failures[size_t(t)]++;
                }
            }
            for (UHandle h : held) DSDisposeHandle(h);
        });
    }
    for (std::thread &t : threads) t.join();
    for (int32 t = 0; t < 4; t++) EXPECT_EQ(failures[size_t(t)], 0) << t;
}

TEST(DataView, AHandleThatIsNoHandleGetsNoView) {
    uint8 notABlock[16] = {};
    UPtr fake = notABlock;
    ContinueAfterAssert quiet;
    EXPECT_EQ(DataViewFor(reinterpret_cast<UHandle>(&fake), 0), kNullDataView);
}

}  // namespace
