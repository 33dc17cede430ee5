// Tests of the memory manager: handles in both zones, validation and handles of
// the wrong zone, the copying routines, memory-full recording and its message,
// pointers, block operations, zone checks and allocation from several threads.
#include "tests/platform/platformtest.h"
#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QB_PLATFORM_TESTS(memory);

// Every test starts with nothing pending, no message list and reports that
// abort, and leaves it so.
class Memory : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        MMClearMemFullInfo();
        MMSetMemFullStrings(nullptr);
        gDBContinue = 0;
        gDebugging = 0;
        gMemoryDebugger = 0;
        MMInjectAllocFailure(0, 0);
    }
};

// Fatal reports return, so that the results after them can be checked.
class MemoryReports : public Memory {
protected:
    void SetUp() override {
        Memory::SetUp();
        gDBContinue = 1;
    }
};

using MemoryDeathTest = Memory;

struct ZoneOps {
    const char *name;
    UHandle (*newHandle)(int32);
    UHandle (*newHClr)(int32);
    MgErr (*dispose)(UHandle);
    int32 (*getSize)(UHandle);
    MgErr (*setSize)(UHandle, int32);
    MgErr (*setSizeClr)(UHandle, int32);
    MgErr (*check)(const void *);
    MgErr (*handToHand)(UHandle *);
    MgErr (*handAndHand)(UHandle, UHandle);
    MgErr (*ptrAndHand)(const void *, UHandle, int32);
    MgErr (*ptrToHand)(const void *, UHandle *, int32);
    MgErr (*ptrToXHand)(const void *, UHandle, int32);
    UHandle (*recover)(const void *);
    MgErr (*memStats)(MemStatRec *);
    MgErr (*heapCheck)(int32);
    MgErr (*moreMasters)(void);
};

const ZoneOps kAZOps{"AZ",           AZNewHandle,     AZNewHClr,    AZDisposeHandle, AZGetHandleSize,
                     AZSetHandleSize, AZSetHSzClr,    AZCheckHandle, AZHandToHand,   AZHandAndHand,
                     AZPtrAndHand,   AZPtrToHand,     AZPtrToXHand, AZRecoverHandle, AZMemStats,
                     AZHeapCheck,    AZMoreMasters};
const ZoneOps kDSOps{"DS",           DSNewHandle,     DSNewHClr,    DSDisposeHandle, DSGetHandleSize,
                     DSSetHandleSize, DSSetHSzClr,    DSCheckHandle, DSHandToHand,   DSHandAndHand,
                     DSPtrAndHand,   DSPtrToHand,     DSPtrToXHand, DSRecoverHandle, DSMemStats,
                     DSHeapCheck,    DSMoreMasters};

MemZone *ZoneOf(const ZoneOps &ops) {
    MemStatRec stats{};
    EXPECT_EQ(ops.memStats(&stats), mgNoErr);
    return reinterpret_cast<MemZone *>(stats.zone);
}

std::string Contents(UHandle h, int32 size) { return std::string(reinterpret_cast<const char *>(*h), size_t(size)); }

UHandle NewFilled(const ZoneOps &ops, const std::string &s) {
    UHandle h = ops.newHandle(int32(s.size()));
    if (h && !s.empty()) memcpy(*h, s.data(), s.size());
    return h;
}

// A message list as the application installs it: int32 count, Pascal strings.
UHandle NewMessageList(const std::vector<std::string> &messages, int32 count) {
    std::string bytes(sizeof(int32), '\0');
    memcpy(bytes.data(), &count, sizeof count);
    for (const auto &m : messages) {
        bytes += char(m.size());
        bytes += m;
    }
    return NewFilled(kAZOps, bytes);
}

const std::vector<std::string> kMemFullMessages = {
    "Not enough memory to complete this operation.",  "Not enough memory to open control editor.",
    "Not enough memory to change to customize mode.", "Not enough memory to update probe.",
    "Not enough memory to create this object.",
};
const char kBuiltInMessage[] = "Not enough memory to complete this operation.";

class ZoneTest : public Memory, public ::testing::WithParamInterface<const ZoneOps *> {
protected:
    const ZoneOps &ops() const { return *GetParam(); }
};

class ZoneReportTest : public MemoryReports, public ::testing::WithParamInterface<const ZoneOps *> {
protected:
    const ZoneOps &ops() const { return *GetParam(); }
};

std::string ZoneName(const ::testing::TestParamInfo<const ZoneOps *> &info) { return info.param->name; }

// ---------------------------------------------------------------------------
// Handle life cycle.

TEST_P(ZoneTest, NewResizeAndDisposeKeepContents) {
    UHandle h = ops().newHClr(100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(*h) % 16, 0u);
    EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 32);
    EXPECT_EQ(ops().getSize(h), 100);
    EXPECT_EQ(Contents(h, 100), std::string(100, '\0'));
    EXPECT_EQ(ops().check(h), mgNoErr);

    for (int32 i = 0; i < 100; i++) (*h)[i] = uint8(i);
    std::string pattern = Contents(h, 100);
    ASSERT_EQ(ops().setSize(h, 5000), mgNoErr);
    EXPECT_EQ(ops().getSize(h), 5000);
    EXPECT_EQ(Contents(h, 100), pattern);
    ASSERT_EQ(ops().setSize(h, 40), mgNoErr);
    EXPECT_EQ(Contents(h, 40), pattern.substr(0, 40));

    // The same size leaves the data where it is.
    UPtr before = *h;
    EXPECT_EQ(ops().setSize(h, 40), mgNoErr);
    EXPECT_EQ(ops().setSizeClr(h, 40), mgNoErr);
    EXPECT_EQ(*h, before);

    // Size 0 is a valid handle that can grow again.
    ASSERT_EQ(ops().setSize(h, 0), mgNoErr);
    EXPECT_EQ(ops().getSize(h), 0);
    EXPECT_EQ(ops().check(h), mgNoErr);
    ASSERT_EQ(ops().setSize(h, 8), mgNoErr);
    EXPECT_EQ(ops().getSize(h), 8);

    // A negative size is a bad argument, not a memory-full failure.
    EXPECT_EQ(ops().setSize(h, -1), mgErrArg);
    EXPECT_EQ(ops().getSize(h), 8);
    EXPECT_EQ(ops().newHandle(-1), nullptr);
    EXPECT_FALSE(MMGetMemFullInfo(nullptr));

    EXPECT_EQ(ops().dispose(h), mgNoErr);
    EXPECT_EQ(ops().check(h), mgErrZone);
}

TEST_P(ZoneTest, SetHSzClrClearsExactlyTheAddedBytes) {
    UHandle h = ops().newHandle(64);
    ASSERT_NE(h, nullptr);
    memset(*h, 0xAB, 64);
    ASSERT_EQ(ops().setSize(h, 16), mgNoErr);
    ASSERT_EQ(ops().setSizeClr(h, 64), mgNoErr);
    EXPECT_EQ(Contents(h, 16), std::string(16, '\xAB'));
    EXPECT_EQ(Contents(h, 64).substr(16), std::string(48, '\0'));
    // Shrinking clears nothing.
    memset(*h, 0xCD, 64);
    ASSERT_EQ(ops().setSizeClr(h, 10), mgNoErr);
    EXPECT_EQ(Contents(h, 10), std::string(10, '\xCD'));
    EXPECT_EQ(ops().dispose(h), mgNoErr);
}

TEST_P(ZoneTest, DisposedMasterPointerIsReusedFirst) {
    UHandle a = ops().newHandle(10);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(ops().dispose(a), mgNoErr);
    UHandle b = ops().newHandle(20);
    EXPECT_EQ(b, a);
    EXPECT_EQ(ops().getSize(b), 20);
    EXPECT_EQ(ops().dispose(b), mgNoErr);
}

TEST_P(ZoneTest, NewMasterPointerBlockWhenTheFreeChainRunsOut) {
    MemZone *zone = ZoneOf(ops());
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->magic, FourCC("BRUC"));
    const int32 blocks = zone->nBlocks;
    const int32 free = zone->nFree;
    ASSERT_GT(free, 0);

    std::vector<UHandle> handles;
    for (int32 i = 0; i < free; i++) handles.push_back(ops().newHandle(0));
    EXPECT_EQ(zone->nBlocks, blocks);
    EXPECT_EQ(zone->nFree, 0);

    UHandle extra = ops().newHandle(4);
    ASSERT_NE(extra, nullptr);
    handles.push_back(extra);
    EXPECT_EQ(zone->nBlocks, blocks + 1);
    EXPECT_EQ(zone->nFree, kMastersPerBlock - 1);
    MasterPointerBlock *newest = zone->blocks.load();
    EXPECT_EQ(extra, &newest->masters[0]);

    for (UHandle h : handles) {
        ASSERT_NE(h, nullptr);
        ASSERT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 32);
        HandleSlot slot = h;
        ASSERT_EQ(slot.get(), h);
        ASSERT_EQ(ops().check(slot), mgNoErr);
    }
    for (UHandle h : handles) ASSERT_EQ(ops().dispose(h), mgNoErr);
    EXPECT_EQ(zone->nFree, free + kMastersPerBlock);

    // An explicit block comes on top.
    ASSERT_EQ(ops().moreMasters(), mgNoErr);
    EXPECT_EQ(zone->nBlocks, blocks + 2);
    EXPECT_EQ(zone->nFree, free + 2 * kMastersPerBlock);

    gMemoryDebugger = 1;
    EXPECT_EQ(ops().heapCheck(0), mgNoErr);
}

// Master pointers come back last-disposed-first on one thread, however many
// are disposed of at once (past what a thread keeps for itself, so that some
// go back to the zone and are fetched again).
TEST_P(ZoneTest, DisposedMasterPointersComeBackInReverseOrder) {
    MemZone *zone = ZoneOf(ops());
    const int32 live = MemZoneLiveHandles(zone);
    std::vector<UHandle> handles;
    for (int32 i = 0; i < 700; i++) handles.push_back(ops().newHandle(i % 3));
    for (UHandle h : handles) ASSERT_EQ(ops().dispose(h), mgNoErr);
    EXPECT_EQ(MemZoneLiveHandles(zone), live);
    for (size_t i = handles.size(); i-- > 0;) {
        UHandle h = ops().newHandle(1);
        ASSERT_EQ(h, handles[i]) << i;
    }
    EXPECT_EQ(MemZoneLiveHandles(zone), live + 700);
    for (UHandle h : handles) ASSERT_EQ(ops().dispose(h), mgNoErr);
    EXPECT_EQ(MemZoneLiveHandles(zone), live);
    gMemoryDebugger = 1;
    EXPECT_EQ(ops().heapCheck(0), mgNoErr);
}

// A handle is found by its address alone: anything near a master pointer
// that is not one of the zone's master pointers in use is no handle.
TEST_F(Memory, ValidationByAddress) {
    MemZone *az = ZoneOf(kAZOps);
    MemZone *ds = ZoneOf(kDSOps);
    UHandle h = AZNewHandle(4);
    UHandle other = DSNewHandle(4);
    UHandle freed = AZNewHandle(4);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(AZDisposeHandle(freed), mgNoErr);
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    const uintptr_t block = v - v % kMasterBlockStride;
    uintptr_t newest = std::max(reinterpret_cast<uintptr_t>(az->blocks.load()),
                                reinterpret_cast<uintptr_t>(ds->blocks.load()));
    const uintptr_t masters = offsetof(MasterPointerBlock, masters);
    struct Case {
        const char *what;
        uintptr_t value;
        bool valid;
    };
    const Case cases[] = {
        {"a handle in use", v, true},
        {"inside its master pointer", v + 4, false},
        {"the block's link word", block, false},
        {"behind the last master pointer", block + masters + sizeof(UPtr) * kMastersPerBlock, false},
        {"the block's last byte", block + kMasterBlockStride - 1, false},
        {"a disposed handle", reinterpret_cast<uintptr_t>(freed), false},
        {"a handle of the other zone", reinterpret_cast<uintptr_t>(other), false},
        {"where no block is yet", newest + kMasterBlockStride + masters, false},
        {"below the region", block - uintptr_t(1 << 30), false},
        {"null", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const void *value = reinterpret_cast<const void *>(c.value);
        EXPECT_EQ(IsAZHandle(value), c.valid);
        EXPECT_EQ(AZCheckHandle(value), c.valid ? mgNoErr : mgErrZone);
    }
    EXPECT_EQ(DSCheckHandle(other), mgNoErr);
    EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
    EXPECT_EQ(DSDisposeHandle(other), mgNoErr);
}

// Master pointers that a thread keeps for itself still count as free, go back
// to the zone when the thread ends, and are checked once memory checking is on.
TEST_F(Memory, MasterPointersKeptByAThread) {
    MemZone *az = ZoneOf(kAZOps);
    MemZone *ds = ZoneOf(kDSOps);
    const int32 azLive = MemZoneLiveHandles(az);
    const int32 dsLive = MemZoneLiveHandles(ds);
    const int32 azFree = az->nFree;
    // What threads keep for themselves: this one's own, as it stands.
    const int32 azKept = azFree - az->nFree.chain;
    const int32 dsKept = int32(ds->nFree) - ds->nFree.chain;

    std::mutex m;
    std::condition_variable cv;
    int32 step = 0;
    std::vector<UHandle> made;
    auto waitFor = [&](int32 s) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return step >= s; });
    };
    auto advance = [&](int32 s) {
        std::lock_guard<std::mutex> lock(m);
        step = s;
        cv.notify_all();
    };
    std::thread worker([&] {
        // Makes handles, keeps some, disposes of the rest, then holds still.
        std::vector<UHandle> mine;
        for (int32 i = 0; i < 300; i++) mine.push_back(i % 2 ? DSNewHandle(8) : AZNewHandle(8));
        for (int32 i = 0; i < 300; i++) {
            if (i % 3 == 0) {
                made.push_back(mine[i]);
            } else {
                (i % 2 ? DSDisposeHandle : AZDisposeHandle)(mine[i]);
            }
        }
        advance(1);
        waitFor(2);
    });
    waitFor(1);
    EXPECT_EQ(MemZoneLiveHandles(az), azLive + 50);
    EXPECT_EQ(MemZoneLiveHandles(ds), dsLive + 50);
    // The zone's chain alone is short of the count by what the thread keeps.
    EXPECT_EQ(az->nFree, az->nBlocks * kMastersPerBlock - azLive - 50);
    EXPECT_LE(az->nFree.chain, int32(az->nFree));
    advance(2);
    worker.join();
    EXPECT_EQ(int32(az->nFree) - az->nFree.chain, azKept) << "the ended thread kept master pointers";
    EXPECT_EQ(int32(ds->nFree) - ds->nFree.chain, dsKept) << "the ended thread kept master pointers";

    // Handles made on one thread are disposed of on another.
    for (UHandle h : made) EXPECT_EQ(IsAZHandle(h) ? AZDisposeHandle(h) : DSDisposeHandle(h), mgNoErr);
    EXPECT_EQ(MemZoneLiveHandles(az), azLive);
    EXPECT_EQ(MemZoneLiveHandles(ds), dsLive);
    EXPECT_GE(int32(az->nFree), azFree);

    // Checking on: this thread's own cache goes back, and the whole chain checks.
    UHandle h = AZNewHandle(1);
    ASSERT_EQ(AZDisposeHandle(h), mgNoErr);
    gMemoryDebugger = 1;
    EXPECT_EQ(AZHeapCheck(0), mgNoErr);
    EXPECT_EQ(az->nFree.chain, int32(az->nFree));
    UHandle checked = AZNewHandle(1);
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(AZDisposeHandle(checked), mgNoErr);
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);
}

// The dispose watcher hears of exactly the marked handles, whatever size their
// blocks had when they were marked and have when they go, however they were
// resized or moved in between; the mark goes with the handle, not with its
// master pointer's next handle. Blocks given up along the way serve new
// handles of every nearby size, filled to the last byte.
std::vector<UHandle> gHeardDisposed;

TEST_F(Memory, DisposeWatcherHearsTheMarkedHandlesAfterResizesAndMoves) {
    struct Case {
        int32 size;
        int32 resized;
        bool move;
    };
    const Case cases[] = {
        {0, 0, false},        {8, 8, true},           {8, 480, false},  {480, 8, false},  {200, 8, false},  {400, 8, false},  {488, 489, true},
        {489, 488, false},    {1980, 2000, false},    {2000, 1990, true}, {2100, 600, false}, {600, 100000, false},
        {100000, 99900, false}, {100000, 16, true},
    };
    MMSetDisposeWatcher([](UHandle h) { gHeardDisposed.push_back(h); });
    for (const Case &c : cases) {
        for (bool watched : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.size << " to " << c.resized << (c.move ? ", moved" : "")
                                            << (watched ? ", watched" : ""));
            gHeardDisposed.clear();
            UHandle h = AZNewHandle(c.size);
            ASSERT_NE(h, nullptr);
            if (watched) {
                ASSERT_EQ(MMWatchDispose(h), mgNoErr);
            }
            ASSERT_EQ(AZSetHandleSize(h, c.resized), mgNoErr);
            if (c.move) {
                ASSERT_EQ(AZMoveHandle(h), mgNoErr);
            }
            memset(*h, 0x5A, size_t(c.resized));
            ASSERT_EQ(AZDisposeHandle(h), mgNoErr);
            EXPECT_EQ(gHeardDisposed, watched ? std::vector<UHandle>{h} : std::vector<UHandle>{});

            // The master pointer's next handle is unmarked.
            gHeardDisposed.clear();
            UHandle next = AZNewHandle(c.size);
            ASSERT_EQ(next, h);
            ASSERT_EQ(AZDisposeHandle(next), mgNoErr);
            EXPECT_TRUE(gHeardDisposed.empty());

            std::vector<UHandle> fresh;
            for (int32 size : {c.size, c.size + 8, c.resized, c.resized + 8}) {
                UHandle f = AZNewHandle(size);
                ASSERT_NE(f, nullptr);
                memset(*f, uint8(size), size_t(size));
                fresh.push_back(f);
            }
            for (UHandle f : fresh) {
                const int32 size = AZGetHandleSize(f);
                EXPECT_EQ(Contents(f, size), std::string(size_t(size), char(uint8(size))));
                EXPECT_EQ(AZDisposeHandle(f), mgNoErr);
            }
        }
    }
    MMSetDisposeWatcher(nullptr);
    EXPECT_TRUE(gHeardDisposed.empty());
}

// ---------------------------------------------------------------------------
// Pins.

// A pinned handle keeps its size and its data's address through every
// routine that would change them, each refused with mgErrArg, while a resize
// to its own size still succeeds; pins nest, and once the last is off the
// handle resizes and moves again.
TEST_P(ZoneTest, APinnedHandleNeitherResizesNorMoves) {
    UHandle h = NewFilled(ops(), "abcdef");
    UHandle other = NewFilled(ops(), "xyz");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(MMPinHandle(h), mgNoErr);
    ASSERT_EQ(MMPinHandle(h), mgNoErr);
    const UPtr data = *h;
    const struct {
        const char *what;
        std::function<MgErr()> call;
    } refused[] = {
        {"grow", [&] { return ops().setSize(h, 4000); }},
        {"shrink", [&] { return ops().setSize(h, 2); }},
        {"grow cleared", [&] { return ops().setSizeClr(h, 7); }},
        {"append a handle", [&] { return ops().handAndHand(other, h); }},
        {"append bytes", [&] { return ops().ptrAndHand("q", h, 1); }},
        {"replace", [&] { return ops().ptrToXHand("qq", h, 2); }},
        {"replace by its own front", [&] { return ops().ptrToXHand(*h, h, 3); }},
        {"move", [&] { return &ops() == &kAZOps ? AZMoveHandle(h) : mgErrArg; }},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), mgErrArg);
        EXPECT_EQ(ops().getSize(h), 6);
        EXPECT_EQ(*h, data);
        EXPECT_EQ(Contents(h, 6), "abcdef");
    }
    EXPECT_EQ(ops().setSize(h, 6), mgNoErr);

    int32 freed = -1;
    ASSERT_EQ(MMUnpinHandle(h, &freed), mgNoErr);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(ops().setSize(h, 4000), mgErrArg) << "one pin is left";
    ASSERT_EQ(MMUnpinHandle(h, nullptr), mgNoErr);
    EXPECT_EQ(MMUnpinHandle(h, nullptr), mgErrArg) << "no pin left to take off";
    ASSERT_EQ(ops().setSize(h, 4000), mgNoErr);
    EXPECT_EQ(Contents(h, 6), "abcdef");
    ASSERT_EQ(ops().ptrToXHand("ok", h, 2), mgNoErr);
    EXPECT_EQ(Contents(h, 2), "ok");
    EXPECT_EQ(ops().dispose(h), mgNoErr);
    EXPECT_EQ(ops().dispose(other), mgNoErr);
    EXPECT_EQ(MMPinHandle(nullptr), mgErrZone);
    EXPECT_EQ(MMUnpinHandle(nullptr, nullptr), mgErrZone);
    EXPECT_EQ(ops().heapCheck(0), mgNoErr);
}

// A handle disposed of while pinned stays, data and all, until its last pin
// comes off, which frees it once: the dispose watcher hears of it then, and
// only if it was watched; it cannot be pinned again meanwhile. A handle that
// was pinned and unpinned before its dispose goes at once.
std::vector<UHandle> gHeardFreed;
void HearFreed(UHandle h) { gHeardFreed.push_back(h); }

TEST_P(ZoneTest, ADisposeWhilePinnedFreesTheHandleAtTheLastUnpin) {
    const MMDisposeWatchProc saved = MMSetDisposeWatcher(HearFreed);
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        gHeardFreed.clear();
        UHandle h = NewFilled(ops(), std::string(300, 'p'));
        ASSERT_NE(h, nullptr);
        if (watched) ASSERT_EQ(MMWatchDispose(h), mgNoErr);
        ASSERT_EQ(MMPinHandle(h), mgNoErr);
        ASSERT_EQ(MMPinHandle(h), mgNoErr);
        EXPECT_EQ(ops().dispose(h), mgNoErr);
        EXPECT_EQ(ops().check(h), mgNoErr) << "still there";
        EXPECT_EQ(Contents(h, 300), std::string(300, 'p'));
        EXPECT_TRUE(gHeardFreed.empty());
        EXPECT_EQ(MMPinHandle(h), mgErrArg) << "already disposed of";
        int32 freed = -1;
        ASSERT_EQ(MMUnpinHandle(h, &freed), mgNoErr);
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(ops().check(h), mgNoErr);
        ASSERT_EQ(MMUnpinHandle(h, &freed), mgNoErr);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(ops().check(h), mgErrZone) << "freed at the last unpin";
        EXPECT_EQ(gHeardFreed, watched ? std::vector<UHandle>{h} : std::vector<UHandle>{});

        gHeardFreed.clear();
        UHandle g = NewFilled(ops(), "g");
        ASSERT_NE(g, nullptr);
        if (watched) ASSERT_EQ(MMWatchDispose(g), mgNoErr);
        ASSERT_EQ(MMPinHandle(g), mgNoErr);
        ASSERT_EQ(MMUnpinHandle(g, &freed), mgNoErr);
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(ops().dispose(g), mgNoErr);
        EXPECT_EQ(ops().check(g), mgErrZone);
        EXPECT_EQ(gHeardFreed, watched ? std::vector<UHandle>{g} : std::vector<UHandle>{});
    }
    EXPECT_EQ(MMSetDisposeWatcher(saved), HearFreed);
    EXPECT_EQ(ops().heapCheck(0), mgNoErr);
}

// A pin taken and dropped on one thread while another disposes of the
// handle: whichever comes last frees it, exactly once.
TEST_P(ZoneTest, PinsAndADisposeOnTwoThreadsFreeTheHandleOnce) {
    const MMDisposeWatchProc saved = MMSetDisposeWatcher(HearFreed);
    for (int32 round = 0; round < 500; round++) {
        gHeardFreed.clear();
        UHandle h = NewFilled(ops(), "race");
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(MMWatchDispose(h), mgNoErr);
        ASSERT_EQ(MMPinHandle(h), mgNoErr);
        int32 freed = 0;
        std::thread unpinner([&] { MMUnpinHandle(h, &freed); });
        EXPECT_EQ(ops().dispose(h), mgNoErr);
        unpinner.join();
        ASSERT_EQ(gHeardFreed.size(), 1u) << round;
        EXPECT_EQ(ops().check(h), mgErrZone);
    }
    EXPECT_EQ(MMSetDisposeWatcher(saved), HearFreed);
}

// ---------------------------------------------------------------------------
// Copying.

TEST_P(ZoneTest, CopyingRoutines) {
    UHandle h = NewFilled(ops(), "abc");
    ASSERT_NE(h, nullptr);

    UHandle copy = h;
    ASSERT_EQ(ops().handToHand(&copy), mgNoErr);
    ASSERT_NE(copy, h);
    EXPECT_EQ(ops().check(h), mgNoErr);
    EXPECT_EQ(Contents(copy, ops().getSize(copy)), "abc");
    (*copy)[0] = 'x';
    EXPECT_EQ(Contents(h, 3), "abc");

    // Appending a handle to itself doubles it.
    ASSERT_EQ(ops().handAndHand(h, h), mgNoErr);
    EXPECT_EQ(Contents(h, ops().getSize(h)), "abcabc");
    ASSERT_EQ(ops().handAndHand(copy, h), mgNoErr);
    EXPECT_EQ(Contents(h, ops().getSize(h)), "abcabcxbc");

    ASSERT_EQ(ops().ptrAndHand("12", h, 2), mgNoErr);
    EXPECT_EQ(Contents(h, ops().getSize(h)), "abcabcxbc12");
    EXPECT_EQ(ops().ptrAndHand(nullptr, h, 0), mgNoErr);
    EXPECT_EQ(ops().getSize(h), 11);

    ASSERT_EQ(ops().ptrToXHand("hello", h, 5), mgNoErr);
    EXPECT_EQ(Contents(h, ops().getSize(h)), "hello");

    UHandle fresh = nullptr;
    ASSERT_EQ(ops().ptrToHand("xyz", &fresh, 3), mgNoErr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ops().check(fresh), mgNoErr);
    EXPECT_EQ(Contents(fresh, ops().getSize(fresh)), "xyz");
    UHandle empty = nullptr;
    ASSERT_EQ(ops().ptrToHand(nullptr, &empty, 0), mgNoErr);
    EXPECT_EQ(ops().getSize(empty), 0);

    EXPECT_EQ(ops().recover(*fresh), fresh);

    for (UHandle x : {h, copy, fresh, empty}) EXPECT_EQ(ops().dispose(x), mgNoErr);
}

// A source that lies in the handle's own data is read from where the data is
// after the resize, which may have moved it.
TEST_P(ZoneTest, CopyingFromTheHandleItself) {
    const std::string text = std::string(200, 'x') + "abcdef";
    struct Case {
        const char *what;
        MgErr (*op)(const ZoneOps &ops, UHandle h);
        std::string want;
    };
    const Case cases[] = {
        {"append a range of itself",
         [](const ZoneOps &o, UHandle h) { return o.ptrAndHand(*h + 202, h, 3); }, text + "cde"},
        {"append all of itself", [](const ZoneOps &o, UHandle h) { return o.ptrAndHand(*h, h, o.getSize(h)); },
         text + text},
        {"shrink to a range of itself",
         [](const ZoneOps &o, UHandle h) { return o.ptrToXHand(*h + 202, h, 3); }, "cde"},
        {"grow from itself", [](const ZoneOps &o, UHandle h) { return o.ptrToXHand(*h, h, o.getSize(h)); },
         text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UHandle h = NewFilled(ops(), text);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(c.op(ops(), h), mgNoErr);
        EXPECT_EQ(Contents(h, ops().getSize(h)), c.want);
        EXPECT_EQ(ops().dispose(h), mgNoErr);
    }
}

TEST_F(Memory, AZToDSHandleMovesTheContents) {
    UHandle az = NewFilled(kAZOps, "payload");
    ASSERT_NE(az, nullptr);
    UHandle h = az;
    ASSERT_EQ(AZToDSHandle(&h), mgNoErr);
    EXPECT_EQ(DSCheckHandle(h), mgNoErr);
    EXPECT_EQ(AZCheckHandle(h), mgErrZone);
    EXPECT_EQ(Contents(h, DSGetHandleSize(h)), "payload");
    EXPECT_EQ(AZCheckHandle(az), mgErrZone);  // disposed
    EXPECT_EQ(DSDisposeHandle(h), mgNoErr);
}

TEST_F(Memory, AZStateWordAndLocking) {
    UHandle h = AZNewHandle(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZHGetState(h), 0);
    EXPECT_EQ(AZHLock(h), mgNoErr);
    EXPECT_EQ(AZHGetState(h), kHandleLocked);
    // Locking is bookkeeping: a locked handle still resizes.
    EXPECT_EQ(AZSetHandleSize(h, 100000), mgNoErr);
    EXPECT_EQ(AZHGetState(h), kHandleLocked);
    AZHSetState(h, 6);
    EXPECT_EQ(AZHGetState(h), 6);
    EXPECT_EQ(AZHLock(h), mgNoErr);
    EXPECT_EQ(AZHGetState(h), 7);
    EXPECT_EQ(AZHUnlock(h), mgNoErr);
    EXPECT_EQ(AZHGetState(h), 6);
    AZHPurge(h);
    AZHNoPurge(h);
    EXPECT_EQ(AZCheckHandle(h), mgNoErr);
    EXPECT_EQ(AZDisposeHandle(h), mgNoErr);

    // The lock operations answer an invalid handle without a report.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AZHLock(h), mgErrZone);
    EXPECT_EQ(AZHUnlock(h), mgErrZone);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------------------
// Validation.

TEST_P(ZoneReportTest, InvalidValuesAreReportedAndRefused) {
    UHandle live = ops().newHandle(16);
    UHandle freed = ops().newHandle(16);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(freed, nullptr);
    ASSERT_EQ(ops().dispose(freed), mgNoErr);
    int32 onStack = 0;
    MasterPointerBlock *block = ZoneOf(ops())->blocks.load();

    struct Case {
        const char *what;
        const void *value;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"stack address", &onStack},
        {"misaligned", reinterpret_cast<const uint8 *>(live) + 4},
        {"disposed handle", freed},
        {"link word of a block", block},
        {"data address", *live},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto h = reinterpret_cast<UHandle>(const_cast<void *>(c.value));
        EXPECT_EQ(ops().check(h), mgErrZone);
        EXPECT_FALSE(IsAZHandle(h));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ops().getSize(h), -1);
        EXPECT_EQ(ops().setSize(h, 4), mgErrZone);
        EXPECT_EQ(ops().dispose(h), mgErrZone);
        std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(report, HasSubstr(std::string("Error #3: ") + ops().name + "GetHandleSize \"memory\""));
        EXPECT_THAT(report, HasSubstr(std::string("Error #3: ") + ops().name + "DisposeHandle \"memory\""));
    }
    EXPECT_EQ(ops().getSize(live), 16);
    EXPECT_EQ(ops().dispose(live), mgNoErr);
}

// A handle of one zone is invalid in the other, even right after the other
// zone has found it (no shared cache lets it through).
TEST_F(MemoryReports, HandleOfTheOtherZoneIsInvalid) {
    UHandle az = NewFilled(kAZOps, "az");
    UHandle ds = NewFilled(kDSOps, "ds");
    ASSERT_NE(az, nullptr);
    ASSERT_NE(ds, nullptr);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AZGetHandleSize(az), 2);
    EXPECT_EQ(DSGetHandleSize(az), -1);
    EXPECT_EQ(DSCheckHandle(az), mgErrZone);
    EXPECT_EQ(DSSetHandleSize(az, 100), mgErrZone);
    EXPECT_EQ(DSDisposeHandle(az), mgErrZone);
    EXPECT_EQ(DSRecoverHandle(*az), nullptr);

    EXPECT_EQ(DSGetHandleSize(ds), 2);
    EXPECT_EQ(AZGetHandleSize(ds), -1);
    EXPECT_EQ(AZCheckHandle(ds), mgErrZone);
    EXPECT_FALSE(IsAZHandle(ds));
    EXPECT_EQ(AZSetHSzClr(ds, 100), mgErrZone);
    EXPECT_EQ(AZHGetState(ds), 0);
    EXPECT_EQ(AZHLock(ds), mgErrZone);
    EXPECT_EQ(AZDisposeHandle(ds), mgErrZone);
    EXPECT_EQ(AZRecoverHandle(*ds), nullptr);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(report, HasSubstr("Error #3: DSGetHandleSize \"memory\""));
    EXPECT_THAT(report, HasSubstr("Error #3: AZGetHandleSize \"memory\""));
    EXPECT_THAT(report, HasSubstr("Error #3: AZDisposeHandle \"memory\""));

    // Both survive untouched in their own zones.
    EXPECT_EQ(Contents(az, AZGetHandleSize(az)), "az");
    EXPECT_EQ(Contents(ds, DSGetHandleSize(ds)), "ds");
    EXPECT_EQ(AZDisposeHandle(az), mgNoErr);
    EXPECT_EQ(DSDisposeHandle(ds), mgNoErr);
}

// Only values below 4 GiB fit in a 4-byte handle slot: a raw pointer (here a
// local's address, which lies far above) is reported instead of losing its
// upper bits silently. Handles of both zones are stored without a report.
TEST_F(MemoryReports, HandleSlotsTakeOnlyValuesBelow4GiB) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled only with assertions";
#endif
    UHandle az = AZNewHandle(4);
    UHandle ds = DSNewHandle(4);
    ASSERT_NE(az, nullptr);
    ASSERT_NE(ds, nullptr);
    UPtr local = nullptr;
    const UHandle above = &local;
    ASSERT_GE(reinterpret_cast<uintptr_t>(above), uintptr_t(1) << 32);
    struct Case {
        const char *what;
        UHandle value;
        bool reported;
    };
    const Case cases[] = {
        {"AZ handle", az, false},
        {"DS handle", ds, false},
        {"null", nullptr, false},
        {"address of a local", above, true},
        {"just at 4 GiB", reinterpret_cast<UHandle>(uintptr_t(1) << 32), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        HandleSlot native = c.value;
        HandleSlot assigned;
        assigned = c.value;
        beHandleSlot stored = c.value;
        std::string report = ::testing::internal::GetCapturedStderr();
        if (c.reported) {
            // One report for each of the three stores.
            EXPECT_THAT(report, HasSubstr("Failure handleBelow4GiB: \"memory\""));
            size_t n = 0;
            for (size_t at = report.find("handleBelow4GiB"); at != std::string::npos;
                 at = report.find("handleBelow4GiB", at + 1))
                n++;
            EXPECT_EQ(n, 3u);
        } else {
            EXPECT_EQ(report, "");
            EXPECT_EQ(native.get(), c.value);
            EXPECT_EQ(assigned.get(), c.value);
            EXPECT_EQ(stored.get(), c.value);
        }
    }
    EXPECT_EQ(AZDisposeHandle(az), mgNoErr);
    EXPECT_EQ(DSDisposeHandle(ds), mgNoErr);
}

TEST_F(MemoryDeathTest, RawPointerInAHandleSlotIsFatal) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled only with assertions";
#endif
    UPtr local = nullptr;
    EXPECT_DEATH(
        {
            HandleSlot slot = &local;
            (void)slot;
        },
        "Failure handleBelow4GiB");
}

TEST_F(MemoryReports, HandToHandOfAnInvalidHandle) {
    UHandle dst = AZNewHandle(4);
    UHandle h = AZNewHandle(4);
    ASSERT_EQ(AZDisposeHandle(h), mgNoErr);
    ::testing::internal::CaptureStderr();
    UHandle ref = h;
    EXPECT_EQ(AZHandToHand(&ref), mgErrZone);
    EXPECT_EQ(ref, nullptr);
    ref = h;
    EXPECT_EQ(DSHandToHand(&ref), mgErrZone);
    EXPECT_EQ(ref, h);
    EXPECT_EQ(AZHandAndHand(h, dst), mgErrZone);
    EXPECT_EQ(AZPtrAndHand("x", h, 1), mgErrZone);
    EXPECT_EQ(AZPtrToXHand("x", h, 1), mgErrZone);
    UHandle az = h;
    EXPECT_EQ(AZToDSHandle(&az), mgErrArg);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(report, HasSubstr("Error #3: AZHandToHand"));
    EXPECT_THAT(report, HasSubstr("Error #3: AZHandAndHand"));
    EXPECT_EQ(AZGetHandleSize(dst), 4);
    EXPECT_EQ(AZDisposeHandle(dst), mgNoErr);
}

TEST_F(MemoryReports, RecoverHandle) {
    UHandle h = AZNewHClr(32);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZRecoverHandle(*h), h);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AZRecoverHandle(nullptr), nullptr);
    // A block that no handle owns: its back-pointer is not a master pointer.
    alignas(16) uint8 fake[48] = {};
    EXPECT_EQ(AZRecoverHandle(fake + 16), nullptr);
    // A handle's data but not its start.
    EXPECT_EQ(AZRecoverHandle(*h + 16), nullptr);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(report, HasSubstr("Error #3: AZRecoverHandle \"memory\""));
    EXPECT_THAT(report, HasSubstr("Failure pointsBack: \"memory\""));
    EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
}

TEST_F(MemoryDeathTest, DisposingTwiceIsFatal) {
    UHandle h = AZNewHandle(4);
    ASSERT_EQ(AZDisposeHandle(h), mgNoErr);
    EXPECT_DEATH(AZDisposeHandle(h), "Error #3: AZDisposeHandle \"memory\" line");
}

TEST_F(MemoryDeathTest, HandleOfTheOtherZoneIsFatal) {
    UHandle h = AZNewHandle(4);
    ASSERT_EQ(AZGetHandleSize(h), 4);
    EXPECT_DEATH(DSGetHandleSize(h), "Error #3: DSGetHandleSize \"memory\" line");
    EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
}

// ---------------------------------------------------------------------------
// Memory-full recording.

// No block can have this size: size plus header is beyond int32.
constexpr int32 kImpossibleSize = INT32_MAX - 15;

TEST_F(Memory, FirstFailureIsKeptUntilShown) {
    MemFullInfo info{1, 1, {1, 1}};
    EXPECT_FALSE(MMGetMemFullInfo(&info));
    EXPECT_EQ(info.operation, 0);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.reserved[0], 0);
    EXPECT_EQ(info.reserved[1], 0);

    EXPECT_EQ(AZNewHandle(kImpossibleSize), nullptr);
    ASSERT_TRUE(MMGetMemFullInfo(&info));
    EXPECT_EQ(info.size, kImpossibleSize);
    EXPECT_EQ(info.operation, 0);

    // A second failure is dropped while the first is pending.
    EXPECT_EQ(DSNewHClr(INT32_MAX), nullptr);
    UHandle h = NewFilled(kDSOps, "keep");
    EXPECT_EQ(DSSetHandleSize(h, INT32_MAX), mgErrMemFull);
    EXPECT_EQ(Contents(h, DSGetHandleSize(h)), "keep");
    EXPECT_TRUE(MMSetMemFullInfo(5, 3));
    ASSERT_TRUE(MMGetMemFullInfo(&info));
    EXPECT_EQ(info.size, kImpossibleSize);

    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    MMShowMemFullInfo(0, 2);
    MMShowMemFullInfo(0, 2);  // nothing pending any more: prints nothing
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string(kBuiltInMessage) + "\n");
    EXPECT_FALSE(MMGetMemFullInfo(nullptr));

    // The next failure is recorded again; sums beyond int32 are failures too.
    EXPECT_EQ(DSPtrAndHand("x", h, INT32_MAX - 10), mgErrMemFull);
    ASSERT_TRUE(MMGetMemFullInfo(&info));
    EXPECT_EQ(info.size, INT32_MAX);
    EXPECT_EQ(Contents(h, DSGetHandleSize(h)), "keep");
    MMClearMemFullInfo();
    EXPECT_EQ(DSNewHandle(kImpossibleSize + 1), nullptr);
    ASSERT_TRUE(MMGetMemFullInfo(&info));
    EXPECT_EQ(info.size, kImpossibleSize + 1);
    EXPECT_EQ(DSDisposeHandle(h), mgNoErr);

    // A size of 0 is nothing pending.
    MMClearMemFullInfo();
    EXPECT_FALSE(MMSetMemFullInfo(0, 4));
    EXPECT_FALSE(MMGetMemFullInfo(nullptr));
}

TEST_F(Memory, MessageByIndex) {
    struct Case {
        const char *what;
        bool installList;
        int32 index;
        std::string expected;
    };
    const Case cases[] = {
        {"no list", false, 4, kBuiltInMessage},
        {"first entry", true, 0, kMemFullMessages[0]},
        {"object entry", true, 4, kMemFullMessages[4]},
        {"past the end gives the last", true, 9, kMemFullMessages[4]},
    };
    UHandle list = NewMessageList(kMemFullMessages, 5);
    ASSERT_NE(list, nullptr);
    gDebugging = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MMSetMemFullStrings(c.installList ? list : nullptr);
        ASSERT_FALSE(MMSetMemFullInfo(100, 0));
        ::testing::internal::CaptureStderr();
        MMShowMemFullInfo(c.index, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected + "\n");
        EXPECT_FALSE(MMGetMemFullInfo(nullptr));
    }
    MMSetMemFullStrings(nullptr);
    EXPECT_EQ(AZDisposeHandle(list), mgNoErr);
}

TEST_F(Memory, MessageFlagsChooseTheOutputs) {
    gDebugging = 1;
    struct Case {
        int32 flags;
        int32 copies;  // lines written: DBPrintf and the alert both go to stderr here
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 0}}) {
        SCOPED_TRACE(c.flags);
        ASSERT_FALSE(MMSetMemFullInfo(10, 0));
        ::testing::internal::CaptureStderr();
        MMShowMemFullInfo(0, c.flags);
        std::string out = ::testing::internal::GetCapturedStderr();
        std::string expected;
        for (int32 i = 0; i < c.copies; i++) expected += std::string(kBuiltInMessage) + "\n";
        EXPECT_EQ(out, expected);
        EXPECT_FALSE(MMGetMemFullInfo(nullptr));
    }
}

// Malformed lists are read only within their handle; anything missing gives
// the built-in text.
TEST_F(Memory, MalformedMessageListIsReadWithinItsSize) {
    struct Case {
        const char *what;
        UHandle list;
        int32 index;
        std::string expected;
    };
    UHandle shortCount = NewMessageList({"one", "two"}, 3);
    UHandle empty = NewMessageList({}, 0);
    UHandle tiny = NewFilled(kAZOps, "ab");
    UHandle cut = NewMessageList({"one"}, 2);
    ASSERT_EQ(AZPtrAndHand("\x50xy", cut, 3), mgNoErr);  // claims 80 bytes, holds 2
    UHandle ds = DSNewHandle(0);
    ASSERT_EQ(DSPtrToXHand("\x01\0\0\0\x02hi", ds, 7), mgNoErr);
    const Case cases[] = {
        {"count beyond the strings", shortCount, 2, kBuiltInMessage},
        {"entry within a short list", shortCount, 1, "two"},
        {"empty list", empty, 0, kBuiltInMessage},
        {"shorter than a count", tiny, 0, kBuiltInMessage},
        {"string cut off", cut, 1, kBuiltInMessage},
        {"entry before the cut", cut, 0, "one"},
        {"list in a DS handle", ds, 3, "hi"},
    };
    gDebugging = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MMSetMemFullStrings(c.list);
        ASSERT_FALSE(MMSetMemFullInfo(10, 0));
        ::testing::internal::CaptureStderr();
        MMShowMemFullInfo(c.index, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected + "\n");
    }
    MMSetMemFullStrings(nullptr);
    for (UHandle h : {shortCount, empty, tiny, cut}) EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
    EXPECT_EQ(DSDisposeHandle(ds), mgNoErr);
}

// The failure report shows the pending message itself, once.
TEST_F(MemoryReports, BadMessageArgumentsAreAnAssertionFailure) {
    for (int32 flags : {8, -1}) {
        SCOPED_TRACE(flags);
        ASSERT_FALSE(MMSetMemFullInfo(10, 0));
        ::testing::internal::CaptureStderr();
        MMShowMemFullInfo(0, flags);
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(out, HasSubstr("Failure argumentsValid: \"memory\""));
        EXPECT_FALSE(MMGetMemFullInfo(nullptr));
    }
    ASSERT_FALSE(MMSetMemFullInfo(10, 0));
    ::testing::internal::CaptureStderr();
    MMShowMemFullInfo(-1, 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure argumentsValid"));
    EXPECT_FALSE(MMGetMemFullInfo(nullptr));
}

// ---------------------------------------------------------------------------
// Pointers and block operations.

TEST_F(Memory, Pointers) {
    for (int32 size : {0, -5}) {
        SCOPED_TRACE(size);
        UPtr p = AZNewPClr(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        p[0] = 1;  // one byte is there
        EXPECT_EQ(AZCheckPtr(p), mgNoErr);
        EXPECT_EQ(AZDisposePtr(p), mgNoErr);
    }
    UPtr p = DSNewPClr(64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p), 64), std::string(64, '\0'));
    EXPECT_EQ(DSCheckPtr(p), mgNoErr);
    EXPECT_EQ(DSDisposePtr(p), mgNoErr);
    UPtr q = DSNewPtr(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(AZDisposePtr(q), mgNoErr);

    EXPECT_EQ(AZDisposePtr(nullptr), mgErrArg);
    EXPECT_EQ(DSDisposePtr(nullptr), mgErrArg);
    EXPECT_EQ(AZCheckPtr(nullptr), mgErrZone);
    EXPECT_EQ(DSCheckPtr(nullptr), mgErrZone);
}

TEST_F(MemoryReports, MoveBlock) {
    char buf[] = "0123456789";
    MoveBlock(buf, buf + 2, 5);  // forward overlap
    EXPECT_STREQ(buf, "0101234789");
    strcpy(buf, "0123456789");
    MoveBlock(buf + 3, buf + 1, 6);  // backward overlap
    EXPECT_STREQ(buf, "0345678789");
    MoveBlock(buf, buf + 5, 0);
    MoveBlock(nullptr, nullptr, 0);
    EXPECT_STREQ(buf, "0345678789");

    ::testing::internal::CaptureStderr();
    MoveBlock(buf, buf + 5, -1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure count >= 0: \"memory\""));
    EXPECT_STREQ(buf, "0345678789");
}

TEST_F(Memory, SwapAndClearBlocks) {
    alignas(4) uint8 a[12], b[12];
    for (int32 i = 0; i < 12; i++) {
        a[i] = uint8(i);
        b[i] = uint8(100 + i);
    }
    SwapBlock(a, b, 8);  // word by word
    for (int32 i = 0; i < 12; i++) {
        EXPECT_EQ(a[i], i < 8 ? 100 + i : i) << i;
        EXPECT_EQ(b[i], i < 8 ? i : 100 + i) << i;
    }
    SwapBlock(a + 1, b + 1, 7);  // byte by byte
    for (int32 i = 0; i < 12; i++) {
        EXPECT_EQ(a[i], (i == 0 || i >= 8) ? (i < 8 ? 100 + i : i) : i) << i;
        EXPECT_EQ(b[i], (i == 0 || i >= 8) ? (i < 8 ? i : 100 + i) : 100 + i) << i;
    }
    SwapBlock(a, b, 0);
    EXPECT_EQ(a[0], 100);

    ClearMem(a + 2, 5);
    for (int32 i = 0; i < 12; i++) EXPECT_EQ(a[i] == 0, i >= 2 && i < 7) << i;
    ClearMem(a, 0);
    EXPECT_EQ(a[0], 100);
}

// ---------------------------------------------------------------------------
// Zone checks and statistics.

TEST_F(MemoryReports, ZoneChecksAndStatistics) {
    MemStatRec stats;
    memset(&stats, 0x55, sizeof stats);
    ASSERT_EQ(AZMemStats(&stats), mgNoErr);
    EXPECT_EQ(stats.reserved, -1);
    EXPECT_EQ(stats.totFreeSize, 0);
    EXPECT_EQ(stats.nPointers, 0);
    EXPECT_EQ(stats.nLockedHdls, 0);
    EXPECT_GE(stats.totAllocSize, 0);
    MemZone *az = reinterpret_cast<MemZone *>(stats.zone);
    ASSERT_EQ(DSMemStats(&stats), mgNoErr);
    MemZone *ds = reinterpret_cast<MemZone *>(stats.zone);
    EXPECT_NE(az, ds);

    // As a remote execution engine the AZ statistics are left alone.
    gRemoteExecEngine = 1;
    memset(&stats, 0x55, sizeof stats);
    EXPECT_EQ(AZMemStats(&stats), mgNoErr);
    EXPECT_EQ(stats.reserved, 0x55555555);
    gRemoteExecEngine = 0;

    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AZHeapCheck(1), mgNoErr);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, HasSubstr("Free: totSize 0, maxSize 0, nBlocks 0\nAllocated: totSize "));
    EXPECT_THAT(out, HasSubstr(", maxSize 0\n    nPointers 0, nUnlockedHdls 0, nLockedHdls 0\n"));

    // A block count that does not match the list.
    gMemoryDebugger = 1;
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);
    ds->nBlocks++;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DSHeapCheck(0), mgErrMemCorrupt);
    EXPECT_EQ(DSMemStats(&stats), mgErrMemCorrupt);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure blockCountMatches"));
    ds->nBlocks--;

    // A free count that does not match the chain, in either direction.
    for (int32 delta : {1, -1}) {
        SCOPED_TRACE(delta);
        az->nFree += delta;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(AZHeapCheck(0), mgErrMemCorrupt);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure freeChainIntact"));
        az->nFree -= delta;
    }
    // Free master pointers overwritten: on the loose chain as if in use or
    // with a stray high half; inside a batch as if in use; a batch's link to
    // the next batch pointing outside the zone.
    ASSERT_NE(az->freeHead, nullptr);
    ASSERT_NE(az->batches, nullptr);
    UPtr *fifth = az->batches;
    for (int i = 0; i < 4; i++) fifth = reinterpret_cast<UPtr *>(uintptr_t(*fifth) & 0xFFFFFFFEu);
    const struct {
        const char *what;
        UPtr *at;
        uintptr_t value;
    } damage[] = {
        {"loose, in use", az->freeHead, 0x1000},
        {"loose, high half", az->freeHead, uintptr_t(*az->freeHead) | (uintptr_t(1) << 40)},
        {"in a batch, in use", fifth, 0x1000},
        {"batch link", az->batches, (uintptr_t(*az->batches) & 0xFFFFFFFFu) | (uintptr_t(0x1000) << 32)},
    };
    for (const auto &d : damage) {
        SCOPED_TRACE(d.what);
        UPtr saved = *d.at;
        *d.at = reinterpret_cast<UPtr>(d.value);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(AZHeapCheck(0), mgErrMemCorrupt);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure freeChainIntact"));
        *d.at = saved;
        EXPECT_EQ(AZHeapCheck(0), mgNoErr);
    }
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);

    // With checking on, every AZ allocation checks the zone.
    UHandle h = AZNewHClr(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
}

TEST_F(Memory, ToggleMemoryDebuggingSaysWhatItEnters) {
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    ToggleMemoryDebugging();
    EXPECT_EQ(gMemoryDebugger.load(), 1);
    ToggleMemoryDebugging();
    EXPECT_EQ(gMemoryDebugger.load(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "turning memory checking on\nturning memory checking off\n");
}

// ---------------------------------------------------------------------------
// Allocation-failure injection.

// One allocating operation of a zone: makes its inputs, arms the injector
// with gArmMask (Arm), runs the operation, checks that a failure left the
// inputs as they were, cleans up and says whether the operation succeeded.
int32 gArmMask = 0;
void Arm() { MMInjectAllocFailure(gArmMask, 1); }

struct AllocOp {
    const char *name;
    bool (*run)(const ZoneOps &ops);
};

bool RunNew(const ZoneOps &ops) {
    Arm();
    UHandle h = ops.newHandle(16);
    return h && ops.dispose(h) == mgNoErr;
}

bool RunNewClr(const ZoneOps &ops) {
    Arm();
    UHandle h = ops.newHClr(16);
    return h && ops.dispose(h) == mgNoErr;
}

bool RunNewPtr(const ZoneOps &ops) {
    Arm();
    UPtr p = (&ops == &kAZOps) ? AZNewPtr(16) : DSNewPtr(16);
    return p && AZDisposePtr(p) == mgNoErr;
}

bool RunNewPClr(const ZoneOps &ops) {
    Arm();
    UPtr p = (&ops == &kAZOps) ? AZNewPClr(16) : DSNewPClr(16);
    return p && AZDisposePtr(p) == mgNoErr;
}

// Runs a routine that changes h in place; on failure h must be unchanged.
bool RunInPlace(const ZoneOps &ops, MgErr (*change)(const ZoneOps &, UHandle)) {
    UHandle h = NewFilled(ops, "keep");
    EXPECT_NE(h, nullptr);
    Arm();
    MgErr err = change(ops, h);
    if (err) {
        EXPECT_EQ(err, mgErrMemFull);
        EXPECT_EQ(Contents(h, ops.getSize(h)), "keep");
    }
    EXPECT_EQ(ops.dispose(h), mgNoErr);
    return err == mgNoErr;
}

bool RunGrow(const ZoneOps &ops) {
    return RunInPlace(ops, [](const ZoneOps &o, UHandle h) { return o.setSize(h, 4000); });
}

bool RunGrowClr(const ZoneOps &ops) {
    return RunInPlace(ops, [](const ZoneOps &o, UHandle h) { return o.setSizeClr(h, 4000); });
}

bool RunHandAndHand(const ZoneOps &ops) {
    return RunInPlace(ops, [](const ZoneOps &o, UHandle h) { return o.handAndHand(h, h); });
}

bool RunPtrAndHand(const ZoneOps &ops) {
    return RunInPlace(ops, [](const ZoneOps &o, UHandle h) { return o.ptrAndHand("more", h, 4); });
}

bool RunPtrToXHand(const ZoneOps &ops) {
    return RunInPlace(ops, [](const ZoneOps &o, UHandle h) { return o.ptrToXHand("longer text", h, 11); });
}

bool RunHandToHand(const ZoneOps &ops) {
    UHandle h = NewFilled(ops, "keep");
    UHandle copy = h;
    Arm();
    MgErr err = ops.handToHand(&copy);
    if (err) {
        EXPECT_EQ(err, mgErrMemFull);
        EXPECT_EQ(copy, nullptr);
    } else {
        EXPECT_EQ(ops.dispose(copy), mgNoErr);
    }
    EXPECT_EQ(Contents(h, ops.getSize(h)), "keep");
    EXPECT_EQ(ops.dispose(h), mgNoErr);
    return err == mgNoErr;
}

bool RunPtrToHand(const ZoneOps &ops) {
    UHandle h = nullptr;
    Arm();
    MgErr err = ops.ptrToHand("abc", &h, 3);
    if (err) {
        EXPECT_EQ(err, mgErrMemFull);
        EXPECT_EQ(h, nullptr);
        return false;
    }
    EXPECT_EQ(ops.dispose(h), mgNoErr);
    return true;
}

const AllocOp kAllocOps[] = {
    {"new handle", RunNew},         {"new cleared handle", RunNewClr},   {"new pointer", RunNewPtr},
    {"new cleared pointer", RunNewPClr}, {"growing resize", RunGrow},    {"growing cleared resize", RunGrowClr},
    {"hand and hand", RunHandAndHand},   {"pointer and hand", RunPtrAndHand}, {"pointer to existing hand", RunPtrToXHand},
    {"hand to hand", RunHandToHand},     {"pointer to hand", RunPtrToHand},
};

TEST_P(ZoneTest, InjectedFailureHitsTheArmedZonesOnly) {
    const int32 own = (&ops() == &kAZOps) ? kMMZoneAZ : kMMZoneDS;
    const int32 other = own ^ (kMMZoneAZ | kMMZoneDS);
    for (const AllocOp &op : kAllocOps) {
        for (int32 mask : {own, other, own | other}) {
            SCOPED_TRACE(std::string(op.name) + ", mask " + std::to_string(mask));
            MMClearMemFullInfo();
            gArmMask = mask;
            const bool shouldFail = (mask & own) != 0;
            EXPECT_EQ(op.run(ops()), !shouldFail);
            EXPECT_EQ(MMInjectedAllocFailureHappened(), shouldFail);
            EXPECT_EQ(MMGetMemFullInfo(nullptr), shouldFail);  // recorded like a real failure
            // Unarmed, the same operation succeeds.
            gArmMask = 0;
            EXPECT_TRUE(op.run(ops()));
        }
    }
}

// A run of failures: the nth allocation and the count - 1 after it.
TEST_F(Memory, InjectedFailuresRunFromTheNth) {
    UHandle a = AZNewHandle(4);
    ASSERT_NE(a, nullptr);
    MMInjectAllocFailures(kMMZoneAZ, 2, 3);
    const MgErr expected[] = {mgNoErr, mgErrMemFull, mgErrMemFull, mgErrMemFull, mgNoErr};
    for (int32 i = 0; i < 5; i++) EXPECT_EQ(AZSetHandleSize(a, 8 + 4 * i), expected[i]) << i;
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    EXPECT_EQ(AZDisposeHandle(a), mgNoErr);
}

// Armed for this thread only, other threads' allocations neither fail nor
// count toward the nth.
TEST_F(Memory, AnInjectedFailureForThisThreadLeavesOtherThreadsAlone) {
    MMInjectAllocFailure(kMMZoneAZ | kMMInjectThisThread, 2);
    UHandle others[3] = {};
    std::thread([&] {
        for (UHandle &h : others) h = AZNewHandle(8);
    }).join();
    for (UHandle h : others) EXPECT_NE(h, nullptr);
    EXPECT_FALSE(MMInjectedAllocFailureHappened());
    UHandle a = AZNewHandle(4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AZNewHandle(4), nullptr);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    EXPECT_EQ(AZDisposeHandle(a), mgNoErr);
    for (UHandle h : others) EXPECT_EQ(AZDisposeHandle(h), mgNoErr);
}

TEST_F(Memory, InjectedFailureIsTheNthAllocation) {
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 3);
    EXPECT_FALSE(MMInjectedAllocFailureHappened());
    UHandle a = AZNewHandle(4);
    UHandle b = DSNewHandle(4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(MMInjectedAllocFailureHappened());
    EXPECT_EQ(AZSetHandleSize(a, 100), mgErrMemFull);
    EXPECT_EQ(AZGetHandleSize(a), 4);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    // The later ones succeed; the flag stays until the injector is armed again.
    EXPECT_EQ(AZSetHandleSize(a, 100), mgNoErr);
    EXPECT_EQ(DSSetHandleSize(b, 100), mgNoErr);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_FALSE(MMInjectedAllocFailureHappened());

    // Shrinking, resizing to the same size and disposing are not counted.
    EXPECT_EQ(AZSetHandleSize(a, 10), mgNoErr);
    EXPECT_EQ(AZSetHSzClr(a, 10), mgNoErr);
    EXPECT_EQ(AZPtrAndHand(nullptr, a, 0), mgNoErr);
    EXPECT_EQ(AZDisposeHandle(a), mgNoErr);
    EXPECT_FALSE(MMInjectedAllocFailureHappened());
    EXPECT_EQ(AZNewHandle(1), nullptr);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());

    // nth <= 0 disarms and clears the flag.
    for (int32 nth : {0, -1}) {
        MMInjectAllocFailure(kMMZoneDS, 1);
        MMInjectAllocFailure(kMMZoneDS, nth);
        EXPECT_EQ(DSSetHandleSize(b, 1000), mgNoErr);
        EXPECT_FALSE(MMInjectedAllocFailureHappened());
    }
    EXPECT_EQ(DSDisposeHandle(b), mgNoErr);
}

TEST_F(Memory, InjectedFailureFiresOnceAcrossThreads) {
    constexpr int32 kThreads = 6;
    constexpr int32 kRounds = 400;
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1000);
    std::vector<int32> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32 t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &failures] {
            const ZoneOps &ops = (t & 1) ? kDSOps : kAZOps;
            for (int32 i = 0; i < kRounds; i++) {
                UHandle h = ops.newHandle(8);
                if (!h) {
                    failures[t]++;
                    continue;
                }
                ops.dispose(h);
            }
        });
    }
    for (auto &th : threads) th.join();
    int32 total = 0;
    for (int32 f : failures) total += f;
    EXPECT_EQ(total, 1);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
}

// ---------------------------------------------------------------------------
// Several threads at once.

TEST_F(Memory, HandlesFromSeveralThreads) {
    constexpr int32 kThreads = 8;
    constexpr int32 kRounds = 3000;
    MemZone *az = ZoneOf(kAZOps);
    MemZone *ds = ZoneOf(kDSOps);
    const int32 azSpare = az->nFree - az->nBlocks * kMastersPerBlock;
    const int32 dsSpare = ds->nFree - ds->nBlocks * kMastersPerBlock;

    std::vector<std::vector<uint32>> kept(kThreads);
    std::vector<int32> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32 t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &kept, &failures] {
            const ZoneOps &ops = (t & 1) ? kDSOps : kAZOps;
            std::vector<UHandle> live;
            for (int32 i = 0; i < kRounds; i++) {
                int32 size = 1 + (i * 7 + t) % 200;
                UHandle h = ops.newHandle(size);
                if (!h) {
                    failures[t]++;
                    continue;
                }
                memset(*h, t, size_t(size));
                if (ops.setSize(h, size * 3) != mgNoErr || (*h)[size - 1] != t) failures[t]++;
                if (i % 3 == 0) {
                    live.push_back(h);
                } else if (ops.dispose(h) != mgNoErr) {
                    failures[t]++;
                }
            }
            for (UHandle h : live) {
                HandleSlot slot = h;
                kept[t].push_back(slot.value);
                if (ops.check(slot.get()) != mgNoErr || (*h)[0] != t) failures[t]++;
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int32 t = 0; t < kThreads; t++) EXPECT_EQ(failures[t], 0) << "thread " << t;

    for (int32 t = 0; t < kThreads; t++) {
        const ZoneOps &ops = (t & 1) ? kDSOps : kAZOps;
        for (uint32 v : kept[t]) {
            UHandle h = HandleSlot::SlotValueToHandle(v);
            ASSERT_EQ(ops.dispose(h), mgNoErr);
        }
    }
    // Every master pointer went back: free counts match the blocks again.
    EXPECT_EQ(az->nFree - az->nBlocks * kMastersPerBlock, azSpare);
    EXPECT_EQ(ds->nFree - ds->nBlocks * kMastersPerBlock, dsSpare);
    gMemoryDebugger = 1;
    EXPECT_EQ(AZHeapCheck(0), mgNoErr);
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);
}

// A long random run of new, resize, copy, check and dispose on several threads,
// each thread against a model of its handles (size and contents). Every
// handle's contents are its own pattern, so that a data block given to two
// handles, or kept by a disposed one, shows as changed contents. Some handles
// pass to the next thread, which disposes of them. The run is made with
// memory checking off (master pointers and data blocks kept by each thread)
// and again with it on (every master pointer and block through the zones and
// malloc); what each thread observed must be the same, byte for byte.
struct ModelHandle {
    UHandle h;
    const ZoneOps *ops;
    std::string contents;
};

// Sizes around every 16 bytes up to a few hundred, an empty handle now and
// then, a few large ones, and now and then one on either side of the 64 KiB
// up to which a thread keeps disposed blocks for new handles.
int32 RandomSize(uint32 r) {
    switch (r % 32) {
    case 0:
    case 16:
        return 0;
    case 1:
    case 17:
        return 1000 + int32((r >> 5) % 5000);
    case 2:
        return 60000 + int32((r >> 5) % 10000);
    default:
        return int32((r >> 5) % 600);
    }
}

struct XorShift32 {
    uint32 s;
    uint32 Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// A handoff between threads: handles one thread made, for the next to dispose of.
struct Handoff {
    std::mutex m;
    std::vector<ModelHandle> handles;
};

// Runs the thread's operations; returns what it observed (sizes, results,
// contents), or stops at the first disagreement with the model. Now and then
// the thread makes a run of handles in a row and passes them all on, or has a
// short-lived thread dispose of them, which then ends holding what it cached:
// whole batches of master pointers then go between threads. At round
// checkFrom, the thread turns memory checking on for every thread.
std::string RunModelThread(int32 thread, int32 rounds, int32 checkFrom, Handoff &in, Handoff &out,
                           std::string &fault) {
    XorShift32 rng{0x9E3779B9u ^ uint32(thread * 7919 + 1)};
    std::vector<ModelHandle> live;
    std::string seen;
    uint32 serial = 0;
    auto note = [&](int64 v) { seen += std::to_string(v) + ","; };
    auto pattern = [&](size_t n) {
        std::string bytes(n, '\0');
        uint32 seed = uint32(thread) << 24 | (++serial & 0xFFFFFF);
        for (size_t i = 0; i < n; i++) bytes[i] = char((seed >> (8 * (i % 4))) + i);
        return bytes;
    };
    auto fail = [&](const std::string &what) {
        if (fault.empty()) fault = "thread " + std::to_string(thread) + ": " + what;
    };
    // The model's handle must be valid with the model's size and contents.
    auto agrees = [&](const ModelHandle &m) {
        int32 size = m.ops->getSize(m.h);
        if (m.ops->check(m.h) != mgNoErr || size != int32(m.contents.size()) ||
            (size > 0 && memcmp(*m.h, m.contents.data(), size_t(size)) != 0) || m.ops->recover(*m.h) != m.h) {
            fail("handle differs from the model");
            return false;
        }
        note(size);
        return true;
    };
    // A handle made elsewhere must still be the model's; it is disposed of here.
    auto disposePassed = [&](const ModelHandle &p) {
        if (p.ops->check(p.h) != mgNoErr || int32(p.contents.size()) != p.ops->getSize(p.h) ||
            (!p.contents.empty() && memcmp(*p.h, p.contents.data(), p.contents.size()) != 0))
            fail("a passed handle differs from the model");
        if (p.ops->dispose(p.h) != mgNoErr) fail("a passed handle is not disposed of");
    };
    auto makeRun = [&](int32 n) {
        std::vector<ModelHandle> run;
        for (int32 i = 0; i < n; i++) {
            uint32 r = rng.Next();
            const ZoneOps &ops = r & 1 ? kDSOps : kAZOps;
            int32 size = RandomSize(r >> 1);
            UHandle h = ops.newHandle(size);
            if (!h) {
                fail("no new handle in a run");
                break;
            }
            std::string bytes = pattern(size_t(size));
            if (size > 0) memcpy(*h, bytes.data(), size_t(size));
            run.push_back({h, &ops, bytes});
            note(size);
        }
        return run;
    };
    constexpr int32 kRunLength = 150;  // more than a thread keeps for itself
    for (int32 round = 0; round < rounds && fault.empty(); round++) {
        if (round == checkFrom) gMemoryDebugger = 1;
        if (round % 1000 == 999) {
            std::vector<ModelHandle> run = makeRun(kRunLength);
            std::lock_guard<std::mutex> lock(out.m);
            out.handles.insert(out.handles.end(), run.begin(), run.end());
        }
        if (round % 1500 == 1499) {
            std::vector<ModelHandle> run = makeRun(kRunLength);
            std::thread visitor([&] {
                for (const ModelHandle &p : run) disposePassed(p);
            });
            visitor.join();
        }
        uint32 r = rng.Next();
        uint32 op = r % 100;
        if (live.empty() || op < 30) {
            const ZoneOps &ops = (r >> 8) & 1 ? kDSOps : kAZOps;
            int32 size = RandomSize(rng.Next());
            bool clear = (r >> 9) & 1;
            UHandle h = clear ? ops.newHClr(size) : ops.newHandle(size);
            if (!h) {
                fail("no new handle");
                break;
            }
            if (clear && std::any_of(*h, *h + size, [](uint8 b) { return b != 0; })) fail("a cleared handle is not");
            std::string bytes = pattern(size_t(size));
            if (size > 0) memcpy(*h, bytes.data(), size_t(size));
            live.push_back({h, &ops, bytes});
            note(size);
            continue;
        }
        size_t pick = rng.Next() % live.size();
        ModelHandle &m = live[pick];
        if (!agrees(m)) break;
        if (op < 55) {
            // Disposed of here, or passed to the next thread.
            if ((r >> 8) % 8 == 0) {
                std::lock_guard<std::mutex> lock(out.m);
                out.handles.push_back(m);
            } else {
                note(m.ops->dispose(m.h));
            }
            live[pick] = live.back();
            live.pop_back();
        } else if (op < 80) {
            int32 size = RandomSize(rng.Next());
            bool clear = (r >> 8) & 1;
            MgErr err = clear ? m.ops->setSizeClr(m.h, size) : m.ops->setSize(m.h, size);
            note(err);
            size_t kept = std::min(m.contents.size(), size_t(size));
            if (clear && size > int32(kept) && std::any_of(*m.h + kept, *m.h + size, [](uint8 b) { return b != 0; }))
                fail("the added bytes are not cleared");
            std::string bytes = m.contents.substr(0, kept) + pattern(size_t(size) - kept);
            if (size > int32(kept)) memcpy(*m.h + kept, bytes.data() + kept, size_t(size) - kept);
            m.contents = bytes;
        } else if (op < 90) {
            // A copy, checked and then changed so that it has contents of its own.
            UHandle copy = m.h;
            note(m.ops->handToHand(&copy));
            ModelHandle c{copy, m.ops, m.contents};
            if (!agrees(c)) break;
            c.contents = pattern(c.contents.size());
            if (!c.contents.empty()) memcpy(*copy, c.contents.data(), c.contents.size());
            live.push_back(c);
        } else {
            const char tail[] = "appended";
            note(m.ops->ptrAndHand(tail, m.h, 8));
            m.contents.append(tail, 8);
            if (!agrees(m)) break;
        }
        // Handles passed from the previous thread are checked and disposed of.
        std::vector<ModelHandle> passed;
        {
            std::lock_guard<std::mutex> lock(in.m);
            passed.swap(in.handles);
        }
        for (const ModelHandle &p : passed) disposePassed(p);
    }
    for (const ModelHandle &m : live) {
        agrees(m);
        note(m.ops->dispose(m.h));
    }
    return seen;
}

// Runs the model on the threads; the first turns memory checking on at round
// checkFrom (never when negative).
std::vector<std::string> RunModel(int32 threads, int32 rounds, int32 checkFrom = -1) {
    const size_t n = static_cast<size_t>(threads);
    std::vector<Handoff> handoffs(n);
    std::vector<std::string> seen(n), faults(n);
    std::vector<std::thread> running;
    for (int32 t = 0; t < threads; t++) {
        running.emplace_back([&, t] {
            seen[size_t(t)] = RunModelThread(t, rounds, t == 0 ? checkFrom : -1, handoffs[size_t(t)],
                                             handoffs[size_t((t + 1) % threads)], faults[size_t(t)]);
        });
    }
    for (auto &th : running) th.join();
    for (const std::string &f : faults) EXPECT_EQ(f, "");
    // What a thread passed on after its successor ended.
    for (Handoff &h : handoffs)
        for (const ModelHandle &p : h.handles) EXPECT_EQ(p.ops->dispose(p.h), mgNoErr);
    return seen;
}

TEST_F(Memory, RandomRunsAgreeWithTheModelWithAndWithoutChecking) {
    constexpr int32 kThreads = 4;
    MemZone *az = ZoneOf(kAZOps);
    MemZone *ds = ZoneOf(kDSOps);
    const int32 azLive = MemZoneLiveHandles(az);
    const int32 dsLive = MemZoneLiveHandles(ds);

    const std::vector<std::string> kept = RunModel(kThreads, 20000);
    EXPECT_EQ(MemZoneLiveHandles(az), azLive);
    EXPECT_EQ(MemZoneLiveHandles(ds), dsLive);

    // The same runs through the zones' chains, checked at every step; shorter,
    // since every new handle then checks the whole zone.
    const std::vector<std::string> fast = RunModel(kThreads, 3000);
    gMemoryDebugger = 1;
    const std::vector<std::string> checked = RunModel(kThreads, 3000);
    EXPECT_EQ(AZHeapCheck(0), mgNoErr);
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);
    gMemoryDebugger = 0;
    // Checking turned on halfway, while the threads hold master pointers and
    // blocks of their own.
    const std::vector<std::string> switched = RunModel(kThreads, 3000, 1500);
    EXPECT_EQ(AZHeapCheck(0), mgNoErr);
    EXPECT_EQ(DSHeapCheck(0), mgNoErr);
    gMemoryDebugger = 0;
    for (int32 t = 0; t < kThreads; t++) {
        EXPECT_GT(fast[size_t(t)].size(), 3000u);
        EXPECT_TRUE(fast[size_t(t)] == checked[size_t(t)]) << "thread " << t;
        EXPECT_TRUE(fast[size_t(t)] == switched[size_t(t)]) << "thread " << t;
    }
    EXPECT_EQ(MemZoneLiveHandles(az), azLive);
    EXPECT_EQ(MemZoneLiveHandles(ds), dsLive);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, ::testing::Values(&kAZOps, &kDSOps), ZoneName);
INSTANTIATE_TEST_SUITE_P(Zones, ZoneReportTest, ::testing::Values(&kAZOps, &kDSOps), ZoneName);

}  // namespace
