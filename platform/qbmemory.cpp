// The memory manager: handles and pointers in the application zone (AZ) and
// the data space zone (DS), master-pointer blocks carved out of one region
// below 4 GiB, the memory-full record and the block operations.
// Every other manager allocates through these routines.
#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>


#include "platform/qbasan.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"

#if defined(QB_ASAN)
#include <sanitizer/asan_interface.h>
#endif

static const char kDBSource[] = "memory";

int32 gMemoryInited = 0;
int32 gRemoteExecEngine = 0;
std::atomic<int32> gMemoryDebugger{0};
std::atomic<int32> gMemCompactNow{0};

namespace {

// The header in front of every handle's data. The data behind it is 16-aligned
// because malloc blocks are.
struct BlockHeader {
    uint32 pins;      // the pin count and the pin bits below, touched atomically
    int32 size;
    int32 state;      // kHandleLocked
    uint32 master;    // address of the master pointer (below 4 GiB)
};
static_assert(sizeof(BlockHeader) == 16);
constexpr int32 kHeaderSize = sizeof(BlockHeader);
// The largest handle size whose block size (size + header) is still an int32.
constexpr int32 kMaxHandleSize = INT32_MAX - kHeaderSize;
// The bytes of a data block for size bytes of data. An empty handle's block
// keeps one spare byte, so that its master pointer (the address just past
// the header) still points into the block: otherwise the leak checker finds
// no pointer to the block and reports a live empty handle as leaked.
constexpr size_t BlockBytes(int64 size) { return size_t(size) + kHeaderSize + (size == 0 ? 1 : 0); }
// The bytes a shrinking block may keep unused rather than be given back.
constexpr size_t kResizeSlack = 256;
// Data blocks are asked of malloc in sizes of 16n - 8 bytes (the size a malloc
// chunk of 16n bytes holds), the least such size that takes BlockBytes: the
// class n then says what any block of the class can hold, so that a disposed
// block can serve a later handle of its class (see the block bins below).
constexpr size_t BlockClass(int64 size) { return (BlockBytes(size) + 23) >> 4; }
constexpr size_t ClassBytes(size_t blockClass) { return (blockClass << 4) - 8; }
inline size_t BlockCapacity(int64 size) { return ClassBytes(BlockClass(size)); }

// The master-pointer region: one reservation below 4 GiB so that every handle
// fits in 32 bits. Pages are committed as blocks are carved out of it.
constexpr uintptr_t kRegionSize = uintptr_t(512) << 20;
constexpr uintptr_t kRegionFirstBase = 0x10000000u;
constexpr uintptr_t kRegionLimit = uintptr_t(1) << 32;

constexpr int32 kAZInitialBlocks = 5;
constexpr int32 kDSInitialBlocks = 2;

constinit MemZone gAZ(0);
constinit MemZone gDS(1);
constexpr int32 kZoneCount = 2;
MemZone *const gZones[kZoneCount] = {&gAZ, &gDS};

int32 ZoneBit(const MemZone *zone) { return zone == &gDS ? kMMZoneDS : kMMZoneAZ; }
// The zone's index (MemZone::index), known to the compiler where the zone is.
inline int32 ZoneIndexOf(const MemZone *zone) { return zone == &gDS ? 1 : 0; }

// The master-pointer region. Blocks are carved from it at kMasterBlockStride
// under gRegionLock; gBlockZone says, for each stride, which zone's block lies
// there (the zone's index + 1; 0 while nothing is carved there). It is written
// once per block, before the block is published, and read without a lock.
constexpr size_t kRegionStrides = kRegionSize / kMasterBlockStride;
std::mutex gRegionLock;
uint8 *gRegion = nullptr;
uintptr_t gRegionBase = 0;
uintptr_t gRegionUsed = 0;
std::atomic<uint8> gBlockZone[kRegionStrides];
#if defined(QB_ASAN)
// LeakSanitizer must scan the master pointers, or it reports every handle's
// data as leaked. Only the chunks already carved from are registered.
constexpr uintptr_t kRootChunk = uintptr_t(1) << 20;
uintptr_t gRegionRooted = 0;
#endif

intptr_t gInitialBreak = 0;

// The memory-full record, guarded by its own mutex. A size of 0 means that
// nothing is pending.
ThMutex gMemFullMutex = nullptr;
int32 gMemFullSize = 0;
int32 gMemFullOperation = 0;
UHandle gMemFullStrings = nullptr;

// The allocation-failure injector. gInjectMask is 0 while disarmed, so an
// allocation pays one relaxed load; armed, every counted allocation of a zone
// in the mask takes one from gInjectCountdown and the one that takes it to 0
// fails, as do the next gInjectRun - 1; the last of them disarms the
// injector.
// With kMMInjectThisThread in the mask, only the arming thread's allocations
// count (gInjectThread names it by the address of its tInjectTag).
std::atomic<int32> gInjectMask{0};
std::atomic<int32> gInjectCountdown{0};
std::atomic<int32> gInjectRun{1};
std::atomic<bool> gInjectHappened{false};
std::atomic<const char *> gInjectThread{nullptr};
thread_local char tInjectTag;

bool TakeInjectedFailure(int32 zoneBit) {
    const int32 mask = gInjectMask.load(std::memory_order_acquire);
    if (!(mask & zoneBit)) return false;
    if ((mask & kMMInjectThisThread) && gInjectThread.load(std::memory_order_relaxed) != &tInjectTag) return false;
    const int32 left = gInjectCountdown.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left > 0) return false;
    // Threads that raced past the end of the run before it was disarmed
    // allocate normally: exactly the run fails.
    const int32 run = gInjectRun.load(std::memory_order_relaxed);
    if (-left >= run) return false;
    if (-left == run - 1) gInjectMask.store(0, std::memory_order_relaxed);
    gInjectHappened.store(true, std::memory_order_release);
    return true;
}

// True when this allocation of the zone is the one armed to fail.
inline bool InjectedFailure(int32 zoneBit) {
    if (__builtin_expect(gInjectMask.load(std::memory_order_relaxed) == 0, 1)) return false;
    return TakeInjectedFailure(zoneBit);
}

inline bool Checking() { return gMemoryDebugger.load(std::memory_order_relaxed) != 0; }

// Master pointers are read without a lock by validation, so every access to
// one goes through a relaxed atomic view (a plain move on this machine).
inline UPtr LoadMaster(UPtr *mp) {
    return std::atomic_ref<UPtr>(*mp).load(std::memory_order_relaxed);
}

inline void StoreMaster(UPtr *mp, UPtr value) {
    std::atomic_ref<UPtr>(*mp).store(value, std::memory_order_relaxed);
}

// A free master pointer's word: the next free master pointer (null at the end
// of a chain) with bit 0 set, and for the first of a zone's batch the next
// batch's first in the high 32 bits.
inline UPtr FreeLink(UPtr *next) {
    return reinterpret_cast<UPtr>(reinterpret_cast<uintptr_t>(next) | 1u);
}

inline UPtr BatchLink(UPtr *next, UPtr *nextBatch) {
    return reinterpret_cast<UPtr>(reinterpret_cast<uintptr_t>(next) | 1u | reinterpret_cast<uintptr_t>(nextBatch) << 32);
}

inline UPtr *FreeLinkTarget(UPtr link) {
    return reinterpret_cast<UPtr *>(reinterpret_cast<uintptr_t>(link) & uintptr_t(0xFFFFFFFEu));
}

inline UPtr *NextBatch(UPtr link) { return reinterpret_cast<UPtr *>(reinterpret_cast<uintptr_t>(link) >> 32); }

// The disposal byte of a master pointer in use: its data block's class (as
// BlockClass, kLargeClass for that class and all larger ones) and whether the
// dispose must look at the block's header (the handle is watched, or was
// pinned: see the pin word below). Disposing of any other handle needs no
// more, so it never waits for the block's header to be read.
constexpr uint8 kDisposeWatched = 0x80;
constexpr uint8 kLargeClass = 0x7F;

inline uint8 &DisposalByte(UPtr *mp) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(mp);
    auto *block = reinterpret_cast<MasterPointerBlock *>(v & ~(kMasterBlockStride - 1));
    return block->disposal[(v - reinterpret_cast<uintptr_t>(block->masters)) / sizeof(UPtr)];
}

inline uint8 DisposalClass(int64 size) { return uint8(std::min<size_t>(BlockClass(size), kLargeClass)); }

// The header's pin word: how many pins hold the handle, whether it was
// disposed of while pinned (it goes at the last unpin), and whether the
// dispose watcher hears of its end. The disposal byte's kDisposeWatched bit
// is set once any of these was, so that a dispose looks at the header only
// for such handles.
constexpr uint32 kPinCountMask = 0x3FFFFFFF;
constexpr uint32 kPinWatched = 0x40000000;
constexpr uint32 kPinDisposePending = 0x80000000;

// Records a new size of the handle's block, keeping its mark.
inline void NoteBlockSize(UPtr *mp, int64 size) {
    uint8 &d = DisposalByte(mp);
    d = uint8((d & kDisposeWatched) | DisposalClass(size));
}

inline BlockHeader *HeaderOf(UHandle h) {
    return reinterpret_cast<BlockHeader *>(LoadMaster(h) - kHeaderSize);
}

inline std::atomic_ref<uint32> PinWord(BlockHeader *hdr) { return std::atomic_ref<uint32>(hdr->pins); }
inline bool Pinned(BlockHeader *hdr) { return (PinWord(hdr).load(std::memory_order_acquire) & kPinCountMask) != 0; }

int32 ClampToInt32(int64 v) {
    return static_cast<int32>(std::clamp<int64>(v, INT32_MIN, INT32_MAX));
}

bool ReserveRegion() {
    for (uintptr_t base = kRegionFirstBase; base + kRegionSize <= kRegionLimit; base += kRegionSize) {
        void *want = reinterpret_cast<void *>(base);
        void *got = mmap(want, kRegionSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
        if (got == MAP_FAILED) continue;
        if (got != want) {  // a kernel that takes the address as a mere hint
            munmap(got, kRegionSize);
            continue;
        }
        gRegion = static_cast<uint8 *>(got);
        gRegionBase = base;
        return true;
    }
    return false;
}

// Carves one master-pointer block for the zone out of the region; null when
// the region is missing or exhausted. The block is not yet marked as the
// zone's: its master pointers must be written first.
MasterPointerBlock *CarveBlock() {
    std::lock_guard<std::mutex> guard(gRegionLock);
    if (!gRegion || kRegionSize - gRegionUsed < kMasterBlockStride) return nullptr;
    uint8 *p = gRegion + gRegionUsed;
    gRegionUsed += kMasterBlockStride;
#if defined(QB_ASAN)
    while (gRegionRooted < gRegionUsed) {
        uintptr_t chunk = std::min(kRootChunk, kRegionSize - gRegionRooted);
        __lsan_register_root_region(gRegion + gRegionRooted, chunk);
        gRegionRooted += chunk;
    }
#endif
    return ::new (p) MasterPointerBlock;
}

// Puts the null-ended chain of kMasterBatch free master pointers at head on
// top of the zone's batches (zone lock held).
void PushBatchLocked(MemZone *zone, UPtr *head) {
    StoreMaster(head, BatchLink(FreeLinkTarget(LoadMaster(head)), zone->batches));
    zone->batches = head;
    zone->nFree.chain += kMasterBatch;
}

// Takes the zone's top batch (zone lock held; there is one): a null-ended
// chain of kMasterBatch free master pointers.
UPtr *PopBatchLocked(MemZone *zone) {
    UPtr *head = zone->batches;
    const UPtr link = LoadMaster(head);
    zone->batches = NextBatch(link);
    StoreMaster(head, FreeLink(FreeLinkTarget(link)));
    zone->nFree.chain -= kMasterBatch;
    return head;
}

// Adds a block of 2000 free master pointers to the zone (zone lock held) and
// publishes it at the front of the block list. Its master pointers become
// whole batches, the first on top, and the rest goes on the loose chain. On
// failure records a memory-full failure of the block's size and returns
// mgErrMemFull.
MgErr AddBlockLocked(MemZone *zone) {
    MasterPointerBlock *b = CarveBlock();
    if (!b) {
        // The size recorded is that of the link and the master pointers.
        MMSetMemFullInfo(int32(offsetof(MasterPointerBlock, disposal)), 0);
        return mgErrMemFull;
    }
    constexpr int32 kBatches = kMastersPerBlock / kMasterBatch;
    constexpr int32 kFirstLoose = kBatches * kMasterBatch;
    UPtr *m = b->masters;
    for (int32 i = 0; i < kMastersPerBlock; i++) {
        UPtr *next = i < kFirstLoose && (i + 1) % kMasterBatch == 0 ? nullptr
                     : i + 1 == kMastersPerBlock                     ? zone->freeHead
                                                                     : &m[i + 1];
        StoreMaster(&m[i], FreeLink(next));
    }
    gBlockZone[(reinterpret_cast<uintptr_t>(b) - gRegionBase) / kMasterBlockStride].store(
        uint8(zone->index + 1), std::memory_order_release);
    b->next = zone->blocks.load(std::memory_order_relaxed);
    zone->blocks.store(b, std::memory_order_release);
    for (int32 k = kBatches - 1; k >= 0; k--) PushBatchLocked(zone, &m[k * kMasterBatch]);
    if (kFirstLoose < kMastersPerBlock) {
        zone->freeHead = &m[kFirstLoose];
        zone->nFree.chain += kMastersPerBlock - kFirstLoose;
    }
    zone->nBlocks++;
    return mgNoErr;
}

MgErr AddBlock(MemZone *zone) {
    std::lock_guard<std::mutex> guard(zone->lock);
    return AddBlockLocked(zone);
}

// True if v is the address of a master pointer in one of the zone's blocks:
// inside the region, in a stride carved for this zone, within the block's
// master pointers and on a master pointer's boundary.
inline bool IsMasterOfZone(const MemZone *zone, uintptr_t v) {
    uintptr_t offset = v - gRegionBase;
    if (offset >= kRegionSize) return false;
    if (gBlockZone[offset / kMasterBlockStride].load(std::memory_order_acquire) != ZoneIndexOf(zone) + 1) return false;
    uintptr_t inMasters = offset % kMasterBlockStride - offsetof(MasterPointerBlock, masters);
    return inMasters < sizeof(MasterPointerBlock::masters) && inMasters % sizeof(UPtr) == 0;
}

// True if value is a handle in use of this zone: the address of one of the
// zone's master pointers, holding a data address (non-zero, bit 0 clear).
inline bool IsValidHandle(const MemZone *zone, const void *value) {
    uintptr_t v = reinterpret_cast<uintptr_t>(value);
    if (!IsMasterOfZone(zone, v)) return false;
    uintptr_t m = reinterpret_cast<uintptr_t>(LoadMaster(reinterpret_cast<UPtr *>(v)));
    return m != 0 && (m & 1u) == 0;
}

// Validates h in the zone; an invalid handle is reported as the fatal manager
// error mgErrZone on behalf of the routine op.
inline bool ValidOrReport(MemZone *zone, const void *h, const char *op, int32 line) {
    if (__builtin_expect(IsValidHandle(zone, h), 1)) return true;
    DBMgErr(kDBSource, line, mgErrZone, op);
    return false;
}

// Follows exactly count links from head; each must be a free master pointer of
// the zone whose high half is clear (but for a batch's head, which holds the
// next batch there), and the last must end the chain.
bool ChainIntact(const MemZone *zone, UPtr *head, int32 count, bool batch) {
    if (count < 0) return false;
    UPtr *link = head;
    for (int32 i = 0; i < count; i++) {
        if (!link || !IsMasterOfZone(zone, reinterpret_cast<uintptr_t>(link))) return false;
        uintptr_t value = reinterpret_cast<uintptr_t>(LoadMaster(link));
        if (!(value & 1u) || (value >> 32 && !(batch && i == 0))) return false;
        link = FreeLinkTarget(reinterpret_cast<UPtr>(value));
    }
    return link == nullptr;
}

// The zone's batches, each exactly kMasterBatch long, and then its loose
// chain against the zone's count (zone lock held).
bool FreeChainIntact(const MemZone *zone) {
    int32 left = zone->nFree.chain;
    for (UPtr *batch = zone->batches; batch;) {
        if (left < kMasterBatch || !ChainIntact(zone, batch, kMasterBatch, true)) return false;
        left -= kMasterBatch;
        batch = NextBatch(LoadMaster(batch));
    }
    return ChainIntact(zone, zone->freeHead, left, false);
}

// ---------------------------------------------------------------------------
// Per-thread caches of free master pointers.
//
// Taking and returning a master pointer is the common path of every new and
// disposed handle, so each thread keeps free master pointers of its own for
// each zone: a chain it takes from and returns to, and a spare whole batch.
// It touches the zone's lock only to take a whole batch when both are empty or
// to hand the spare over when the chain is full; either moves a batch by its
// first master pointer, however long it is. The cached master pointers are
// linked and marked free (bit 0) as on the zone's chains, so a disposed handle
// is invalid at once. A thread's caches are listed in gCacheRegistry while it
// runs, so that the zone's free count includes them, and go back to the zones
// when the thread ends. With memory checking on, a thread hands its cache back
// and works on the zone's loose chain, which the checks then see whole.

struct MasterCache {
    UPtr *head;  // the chain taken from and returned to, null-ended
    // Master pointers on the chain at head, at most limit; written by the
    // owning thread only, read by the free count.
    std::atomic<int32> count;
    UPtr *spare;  // a whole batch, null-ended, or null
    std::atomic<int32> spareCount;  // kMasterBatch with a spare, else 0
    // How long the chain may grow: 0 until the thread is registered, and again
    // once its caches have been handed back at its end; else kMasterBatch.
    int32 limit;
};

// Disposed data blocks of one class, waiting for a new handle of the class.
// Classes 2 to kBinClasses - 1 are kept: blocks of 24 to 504 bytes, handles of
// up to 488 bytes of data. At most kBinLimit blocks of a class wait in a
// thread's bin; more go back to malloc.
constexpr int32 kBinClasses = 32;
constexpr int32 kBinLimit = 16;
struct BlockBin {
    int32 count;
    void *blocks[kBinLimit];
};

// Small blocks on their way back to malloc wait in a short ring first (see
// FreeBlock).
constexpr uint32 kFreeQueue = 8;

// Disposed data blocks too large for the bins, up to handles of 64 KiB, wait
// in a short ring for a new handle that fits them: one of a class at most an
// eighth below the block's (see TakeLargeBlock). The oldest goes back to
// malloc when another comes. A thread keeps at most kLargeKept such blocks.
constexpr uint32 kLargeKept = 4;
constexpr size_t kLargeKeptClassMax = BlockClass(65536);
struct LargeBlock {
    size_t blockClass;  // 0: no block
    void *block;
};

struct ThreadCaches {
    MasterCache zone[kZoneCount];
    BlockBin bins[kBinClasses];
    int32 binLimit;  // kBinLimit while registered, else 0
    uint32 freeNext;
    void *freeQueue[kFreeQueue];
    uint32 largeNext;
    LargeBlock large[kLargeKept];
    ThreadCaches *prev;
    ThreadCaches *next;
    bool registered;
    bool retired;  // the thread is ending: master pointers go to the zones directly
};

constinit thread_local ThreadCaches tCaches __attribute__((tls_model("initial-exec"))) = {};

// The running threads' caches, guarded by gCacheRegistryLock. Lock order:
// gCacheRegistryLock, then a zone's lock.
std::mutex gCacheRegistryLock;
ThreadCaches *gCacheRegistry = nullptr;

// Hands the thread's cached master pointers of the zone back to it: the spare
// and a whole chain as batches, a shorter chain onto the loose chain.
void HandBack(MemZone *zone, MasterCache &c) {
    const int32 n = c.count.load(std::memory_order_relaxed);
    if (n == 0 && !c.spare) return;
    std::lock_guard<std::mutex> guard(zone->lock);
    if (c.spare) {
        PushBatchLocked(zone, c.spare);
        c.spare = nullptr;
        c.spareCount.store(0, std::memory_order_relaxed);
    }
    if (n == kMasterBatch) {
        PushBatchLocked(zone, c.head);
    } else if (n > 0) {
        UPtr *last = c.head;
        for (int32 i = 1; i < n; i++) last = FreeLinkTarget(LoadMaster(last));
        StoreMaster(last, FreeLink(zone->freeHead));
        zone->freeHead = c.head;
        zone->nFree.chain += n;
    }
    c.head = nullptr;
    c.count.store(0, std::memory_order_relaxed);
}

void ReleaseBlocks();

// Hands the thread's caches back to the zones, its blocks back to malloc, and
// takes the caches off the registry.
void RetireThreadCaches() {
    tCaches.binLimit = 0;
    ReleaseBlocks();
    std::lock_guard<std::mutex> registry(gCacheRegistryLock);
    for (int32 i = 0; i < kZoneCount; i++) {
        tCaches.zone[i].limit = 0;
        HandBack(gZones[i], tCaches.zone[i]);
    }
    tCaches.retired = true;
    if (!tCaches.registered) return;
    tCaches.registered = false;
    if (tCaches.prev) {
        tCaches.prev->next = tCaches.next;
    } else {
        gCacheRegistry = tCaches.next;
    }
    if (tCaches.next) tCaches.next->prev = tCaches.prev;
}

// Its destructor runs as the thread ends; it is made (and so armed) only when
// the thread first registers its caches.
struct CacheReturner {
    bool armed = false;
    ~CacheReturner() {
        if (armed) RetireThreadCaches();
    }
};
thread_local CacheReturner tCacheReturner;

// Registers the thread's caches unless the thread is ending. Returns whether
// the thread may cache.
bool EnsureRegistered() {
    if (tCaches.registered) return true;
    if (tCaches.retired) return false;
    tCacheReturner.armed = true;
    std::lock_guard<std::mutex> registry(gCacheRegistryLock);
    tCaches.prev = nullptr;
    tCaches.next = gCacheRegistry;
    if (gCacheRegistry) gCacheRegistry->prev = &tCaches;
    gCacheRegistry = &tCaches;
    for (MasterCache &c : tCaches.zone) c.limit = kMasterBatch;
    tCaches.binLimit = kBinLimit;
    tCaches.registered = true;
    return true;
}

// Whether the zone has a batch or a loose chain of master pointers, after
// adding a block when it has neither (zone lock held). False when no block
// could be added.
bool HasFreeMastersLocked(MemZone *zone) {
    return zone->freeHead || zone->batches || AddBlockLocked(zone) == mgNoErr;
}

// Pops a master pointer off the zone's loose chain, else off its top batch
// (whose rest becomes the loose chain), adding a block when both are empty
// (zone lock held). Null when no block could be added.
UPtr *PopChainLocked(MemZone *zone) {
    if (!HasFreeMastersLocked(zone)) return nullptr;
    if (!zone->freeHead) {
        zone->freeHead = PopBatchLocked(zone);
        zone->nFree.chain += kMasterBatch;
    }
    UPtr *mp = zone->freeHead;
    zone->freeHead = FreeLinkTarget(LoadMaster(mp));
    zone->nFree.chain--;
    return mp;
}

// Gives the thread's empty chain up to kMasterBatch master pointers of the
// zone: a whole batch when the zone has one, else the first of its loose
// chain; adds a block when it has neither (zone lock held). False when no
// block could be added. Batches go first because taking one costs the same
// however long it is; the loose chain (master pointers disposed of while
// checking was on, partial chains of ended threads) is used up after them.
bool RefillLocked(MemZone *zone, MasterCache &c) {
    if (!HasFreeMastersLocked(zone)) return false;
    if (zone->batches) {
        c.head = PopBatchLocked(zone);
        c.count.store(kMasterBatch, std::memory_order_relaxed);
        return true;
    }
    UPtr *first = zone->freeHead;
    UPtr *last = first;
    int32 n = 1;
    for (UPtr *next; n < kMasterBatch && (next = FreeLinkTarget(LoadMaster(last))); n++) last = next;
    zone->freeHead = FreeLinkTarget(LoadMaster(last));
    zone->nFree.chain -= n;
    StoreMaster(last, FreeLink(nullptr));
    c.head = first;
    c.count.store(n, std::memory_order_relaxed);
    return true;
}

// Takes the first master pointer of the cache's chain (there is one) and
// starts fetching the next, which the next new handle takes.
inline UPtr *PopCached(MasterCache &c, int32 n) {
    UPtr *mp = c.head;
    c.head = FreeLinkTarget(LoadMaster(mp));
    __builtin_prefetch(c.head, 1);
    c.count.store(n - 1, std::memory_order_relaxed);
    return mp;
}

// Takes a master pointer when the thread's chain is empty or bypassed.
__attribute__((noinline)) UPtr *TakeMasterSlow(MemZone *zone) {
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    UPtr *mp;
    if (Checking()) {
        // Checked both before and after, on the whole chain.
        HandBack(zone, c);
        bool freeChainIntact;
        {
            std::lock_guard<std::mutex> guard(zone->lock);
            bool before = FreeChainIntact(zone);
            mp = PopChainLocked(zone);
            freeChainIntact = before && FreeChainIntact(zone);
        }
        QB_ASSERT(freeChainIntact);
    } else if (EnsureRegistered()) {
        if (c.count.load(std::memory_order_relaxed) == 0) {
            if (c.spare) {
                c.head = c.spare;
                c.spare = nullptr;
                c.spareCount.store(0, std::memory_order_relaxed);
                c.count.store(kMasterBatch, std::memory_order_relaxed);
            } else {
                std::lock_guard<std::mutex> guard(zone->lock);
                if (!RefillLocked(zone, c)) return nullptr;
            }
        }
        mp = PopCached(c, c.count.load(std::memory_order_relaxed));
    } else {
        std::lock_guard<std::mutex> guard(zone->lock);
        mp = PopChainLocked(zone);
    }
    if (mp) StoreMaster(mp, nullptr);
    return mp;
}

// Takes a master pointer of the zone, from the thread's cache when it holds
// one. The master pointer is left taken (0); null when no block could be added.
inline UPtr *TakeMaster(MemZone *zone) {
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    int32 n = c.count.load(std::memory_order_relaxed);
    if (__builtin_expect(n > 0 && !Checking(), 1)) {
        UPtr *mp = PopCached(c, n);
        StoreMaster(mp, nullptr);
        return mp;
    }
    return TakeMasterSlow(zone);
}

// Returns a master pointer when the thread's chain is full or bypassed. A full
// chain becomes the spare, and the spare it replaces goes to the zone.
__attribute__((noinline)) void ReturnMasterSlow(MemZone *zone, UPtr *mp) {
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    if (Checking() || !EnsureRegistered()) {
        HandBack(zone, c);
        std::lock_guard<std::mutex> guard(zone->lock);
        StoreMaster(mp, FreeLink(zone->freeHead));
        zone->freeHead = mp;
        zone->nFree.chain++;
        return;
    }
    int32 n = c.count.load(std::memory_order_relaxed);
    if (n >= c.limit) {
        if (c.spare) {
            std::lock_guard<std::mutex> guard(zone->lock);
            PushBatchLocked(zone, c.spare);
        }
        c.spare = c.head;
        c.spareCount.store(n, std::memory_order_relaxed);
        c.head = nullptr;
        n = 0;
    }
    StoreMaster(mp, FreeLink(c.head));
    c.head = mp;
    c.count.store(n + 1, std::memory_order_relaxed);
}

// Marks the master pointer free again, in the thread's cache when it has room.
inline void ReturnMaster(MemZone *zone, UPtr *mp) {
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    int32 n = c.count.load(std::memory_order_relaxed);
    if (__builtin_expect(n < c.limit && !Checking(), 1)) {
        StoreMaster(mp, FreeLink(c.head));
        c.head = mp;
        c.count.store(n + 1, std::memory_order_relaxed);
        return;
    }
    ReturnMasterSlow(zone, mp);
}

// ---------------------------------------------------------------------------
// Per-thread bins of disposed data blocks.
//
// A handle disposed of and a new one made soon after on the same thread is the
// common pattern of the engine's data; the bins let the new handle take the
// disposed block of its class without a round trip through malloc. A block in
// a bin is no handle's: its master pointer is free already. The bins hold the
// blocks' addresses, so that neither disposing nor reusing a block reads it.
// With memory checking on, blocks go straight back to malloc. In builds with
// AddressSanitizer a waiting block is poisoned, so that reading a disposed
// handle's data is still caught.

inline void PoisonWaiting(void *block, size_t bytes) {
#if defined(QB_ASAN)
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

inline void UnpoisonWaiting(void *block, size_t bytes) {
#if defined(QB_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// Unpoisons a waiting block of a size its class does not tell, before it goes
// back to malloc.
inline void UnpoisonWholeBlock(void *block) {
#if defined(QB_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, malloc_usable_size(block));
#else
    (void)block;
#endif
}

// Takes a waiting large block for a data block of blockClass (at least
// kBinClasses): the newest in the thread's ring whose class is blockClass or
// at most an eighth above it, so that a handle made again with a slightly
// different size still finds its old block. Null when none fits.
inline BlockHeader *TakeLargeBlock(size_t blockClass) {
    for (uint32 i = 0; i < kLargeKept; i++) {
        LargeBlock &e = tCaches.large[(tCaches.largeNext - 1 - i) % kLargeKept];
        if (e.blockClass - blockClass <= blockClass / 8) {
            void *block = e.block;
            UnpoisonWaiting(block, ClassBytes(e.blockClass));
            e.blockClass = 0;
            e.block = nullptr;
            return static_cast<BlockHeader *>(block);
        }
    }
    return nullptr;
}

// A data block for size bytes of data (0 <= size <= kMaxHandleSize): a waiting
// block of its class, else a new one from malloc. Null when malloc fails.
inline BlockHeader *AllocBlock(int32 size) {
    size_t blockClass = BlockClass(size);
    if (__builtin_expect(blockClass < size_t(kBinClasses), 1)) {
        BlockBin &bin = tCaches.bins[blockClass];
        if (__builtin_expect(bin.count > 0, 1)) {
            void *block = bin.blocks[--bin.count];
            UnpoisonWaiting(block, ClassBytes(blockClass));
            return static_cast<BlockHeader *>(block);
        }
    } else if (blockClass <= kLargeKeptClassMax) {
        if (BlockHeader *hdr = TakeLargeBlock(blockClass)) return hdr;
    }
    return static_cast<BlockHeader *>(malloc(ClassBytes(blockClass)));
}

// Lets go of the block hdr of a disposed handle, of blockClass (at most
// kLargeKeptClassMax), that no bin takes, while the thread caches and memory
// checking is off: a small block goes back to malloc through a ring of the
// last kFreeQueue such blocks, a larger one waits in the ring of large blocks
// for a new handle, whose oldest then goes back to malloc. malloc reads the
// words in front of a block and writes its first ones, and the block was
// found through its master pointer, so freeing it at once would wait for two
// reads from memory one after the other; in the ring its first bytes are
// fetched meanwhile, and it is freed as the ring comes round to it.
// Returns mgNoErr, so that a dispose ends with it.
__attribute__((noinline)) MgErr LetGo(BlockHeader *hdr, size_t blockClass) {
    __builtin_prefetch(reinterpret_cast<uint8 *>(hdr) - sizeof(void *), 1);
    __builtin_prefetch(hdr, 1);
    PoisonWaiting(hdr, ClassBytes(blockClass));
    void *old;
    if (blockClass < size_t(kBinClasses)) {
        void *&slot = tCaches.freeQueue[tCaches.freeNext++ % kFreeQueue];
        old = slot;
        slot = hdr;
    } else {
        LargeBlock &e = tCaches.large[tCaches.largeNext++ % kLargeKept];
        old = e.block;
        e.blockClass = blockClass;
        e.block = hdr;
    }
    if (old) {
        UnpoisonWholeBlock(old);
        free(old);
    }
    return mgNoErr;
}

// Gives up the data block hdr of a disposed handle, of the disposal class
// disposal (its mark cleared): into the thread's bin of its class when there
// is room and memory checking is off, else as LetGo lets go of it; straight
// back to malloc when the thread does not cache, memory checking is on or the
// block holds more than 64 KiB of data. The class of a block of kLargeClass is
// read from its header. A waiting block holds at least the bytes of its class
// (a block that was shrunk in place holds more).
inline void FreeBlock(BlockHeader *hdr, uint32 disposal) {
    if (__builtin_expect(disposal < uint32(kBinClasses), 1)) {
        BlockBin &bin = tCaches.bins[disposal];
        if (__builtin_expect(bin.count < tCaches.binLimit && !Checking(), 1)) {
            // Fetched for the new handle that takes it and writes its header.
            __builtin_prefetch(hdr, 1);
            PoisonWaiting(hdr, ClassBytes(disposal));
            bin.blocks[bin.count++] = hdr;
            return;
        }
    }
    const size_t blockClass = disposal == kLargeClass ? BlockClass(hdr->size) : disposal;
    if (tCaches.binLimit == 0 || Checking() || blockClass > kLargeKeptClassMax) {
        free(hdr);
        return;
    }
    LetGo(hdr, blockClass);
}

// Returns the thread's waiting blocks to malloc.
void ReleaseBlocks() {
    for (int32 i = 0; i < kBinClasses; i++) {
        BlockBin &bin = tCaches.bins[i];
        while (bin.count > 0) {
            void *block = bin.blocks[--bin.count];
            UnpoisonWaiting(block, ClassBytes(size_t(i)));
            free(block);
        }
    }
    for (void *&slot : tCaches.freeQueue) {
        if (!slot) continue;
        UnpoisonWholeBlock(slot);
        free(slot);
        slot = nullptr;
    }
    for (LargeBlock &e : tCaches.large) {
        if (!e.block) continue;
        UnpoisonWholeBlock(e.block);
        free(e.block);
        e.block = nullptr;
        e.blockClass = 0;
    }
}

// Records a size that no block can have (size plus header beyond int32).
MgErr RecordTooLarge(int64 size) {
    MMSetMemFullInfo(ClampToInt32(size), 0);
    return mgErrMemFull;
}

// Writes the header of the new block hdr, gives its data to the taken master
// pointer mp and clears the data on request.
inline UHandle FinishHandle(UPtr *mp, BlockHeader *hdr, int32 size, bool clear) {
    *hdr = BlockHeader{0, size, 0, static_cast<uint32>(reinterpret_cast<uintptr_t>(mp))};
    UPtr data = reinterpret_cast<UPtr>(hdr + 1);
    if (clear) memset(data, 0, size_t(size));
    DisposalByte(mp) = DisposalClass(size);
    StoreMaster(mp, data);
    return mp;
}

// NewHandle when the thread's cache is empty, the injector is armed, memory
// checking is on or the size is out of range.
__attribute__((noinline)) UHandle NewHandleSlow(MemZone *zone, int32 size, bool clear) {
    if (size < 0) return nullptr;
    if (size > kMaxHandleSize) {
        RecordTooLarge(size);
        return nullptr;
    }
    if (InjectedFailure(ZoneBit(zone))) {
        MMSetMemFullInfo(size, 0);
        return nullptr;
    }
    UPtr *mp = TakeMaster(zone);
    if (!mp) return nullptr;
    BlockHeader *hdr = AllocBlock(size);
    if (!hdr) {
        ReturnMaster(zone, mp);
        MMSetMemFullInfo(size, 0);
        return nullptr;
    }
    return FinishHandle(mp, hdr, size, clear);
}

// The largest size whose data block a bin holds.
constexpr int32 kBinnedSizeMax = int32(ClassBytes(kBinClasses - 1)) - kHeaderSize;
static_assert(BlockClass(kBinnedSizeMax) == kBinClasses - 1 && BlockClass(kBinnedSizeMax + 1) == kBinClasses);

// NewHandleThrough's case of a small block that waits in no bin: one from
// malloc, with a master pointer of the thread's cache c, which holds n
// (NewHandleSlow asks again, and records the failure, when malloc has none).
__attribute__((noinline)) UHandle NewSmallHandle(MemZone *zone, MasterCache &c, int32 n, int32 size, bool clear) {
    void *block = malloc(ClassBytes(BlockClass(size)));
    if (!block) return NewHandleSlow(zone, size, clear);
    return FinishHandle(PopCached(c, n), static_cast<BlockHeader *>(block), size, clear);
}

// A new handle of the size in the zone, cleared on request. Null for a negative
// size (nothing recorded) and when memory is full (the failure recorded). A
// master pointer whose data block cannot be had goes back to the free chain.
// The common case, a master pointer in the thread's cache and a small block
// in its bin, touches nothing else and calls nothing, so that it needs no
// frame; a small block from malloc is NewSmallHandle's, every other case
// Slow's (NewHandleSlow, or the application zone's checked one).
template <UHandle (*Slow)(MemZone *, int32, bool)>
__attribute__((always_inline)) inline UHandle NewHandleThrough(MemZone *zone, int32 size, bool clear) {
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    const int32 n = c.count.load(std::memory_order_relaxed);
    if (__builtin_expect(uint32(size) <= uint32(kBinnedSizeMax) && n > 0 &&
                             (gInjectMask.load(std::memory_order_relaxed) | gMemoryDebugger.load(std::memory_order_relaxed)) == 0,
                         1)) {
        const size_t blockClass = BlockClass(size);
        BlockBin &bin = tCaches.bins[blockClass];
        const int32 waiting = bin.count;
        if (__builtin_expect(waiting > 0, 1)) {
            bin.count = waiting - 1;
            void *block = bin.blocks[waiting - 1];
            UnpoisonWaiting(block, ClassBytes(blockClass));
            return FinishHandle(PopCached(c, n), static_cast<BlockHeader *>(block), size, clear);
        }
        return NewSmallHandle(zone, c, n, size, clear);
    }
    return Slow(zone, size, clear);
}

__attribute__((always_inline)) inline UHandle NewHandle(MemZone *zone, int32 size, bool clear) {
    return NewHandleThrough<NewHandleSlow>(zone, size, clear);
}

// The one watcher of handle disposal (MMSetDisposeWatcher); read only for
// handles marked with MMWatchDispose, so unmarked handles never load it.
std::atomic<MMDisposeWatchProc> gDisposeWatcher{nullptr};

// Frees the handle's block and master pointer, telling the watcher first
// when the handle is watched.
void FreeHandle(MemZone *zone, UHandle h, BlockHeader *hdr, uint8 disposal, bool watched) {
    if (watched) {
        if (MMDisposeWatchProc watcher = gDisposeWatcher.load(std::memory_order_acquire)) watcher(h);
    }
    FreeBlock(hdr, disposal & kLargeClass);
    ReturnMaster(zone, h);
}

// The dispose of a handle whose disposal byte says to look at its header: a
// pinned handle is only marked, and goes at its last unpin.
__attribute__((noinline)) void DisposeMarkedHandle(MemZone *zone, UHandle h, BlockHeader *hdr, uint8 disposal) {
    std::atomic_ref<uint32> pins = PinWord(hdr);
    uint32 v = pins.load(std::memory_order_acquire);
    while (v & kPinCountMask)
        if (pins.compare_exchange_weak(v, v | kPinDisposePending, std::memory_order_acq_rel)) return;
    FreeHandle(zone, h, hdr, disposal, (v & kPinWatched) != 0);
}

// The dispose of a valid handle that DisposeHandle does not finish itself.
__attribute__((noinline)) void DisposeHandleSlow(MemZone *zone, UHandle h, uint8 disposal) {
    BlockHeader *hdr = HeaderOf(h);
    if (__builtin_expect((disposal & kDisposeWatched) != 0, 0)) {
        DisposeMarkedHandle(zone, h, hdr, disposal);
        return;
    }
    FreeBlock(hdr, disposal & kLargeClass);
    ReturnMaster(zone, h);
}

// Inlined into each zone's routine, so that the zone is a constant there. The
// common case, an unmarked small handle whose master pointer goes into the
// thread's chain and whose block into the thread's bin, calls nothing; its
// block goes to LetGo when the bin is full.
__attribute__((always_inline)) inline MgErr DisposeHandle(MemZone *zone, UHandle h, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return mgErrZone;
    // Unmarked and small: the mark is the byte's top bit.
    const uint8 disposal = DisposalByte(h);
    MasterCache &c = tCaches.zone[ZoneIndexOf(zone)];
    const int32 n = c.count.load(std::memory_order_relaxed);
    if (__builtin_expect(disposal < uint8(kBinClasses) && n < c.limit && !Checking(), 1)) {
        BlockHeader *hdr = HeaderOf(h);
        StoreMaster(h, FreeLink(c.head));
        c.head = h;
        c.count.store(n + 1, std::memory_order_relaxed);
        BlockBin &bin = tCaches.bins[disposal];
        const int32 waiting = bin.count;
        if (__builtin_expect(waiting < tCaches.binLimit, 1)) {
            // Fetched for the new handle that takes it and writes its header.
            __builtin_prefetch(hdr, 1);
            PoisonWaiting(hdr, ClassBytes(disposal));
            bin.blocks[waiting] = hdr;
            bin.count = waiting + 1;
            return mgNoErr;
        }
        return LetGo(hdr, disposal);
    }
    DisposeHandleSlow(zone, h, disposal);
    return mgNoErr;
}

int32 GetHandleSize(MemZone *zone, UHandle h, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return -1;
    return HeaderOf(h)->size;
}

// Resizes the valid handle h to size >= 0 (the data may move, the handle
// stays); with clear, the bytes added at the end are set to 0. A size beyond
// what a block can hold is a memory-full failure. On failure h is unchanged.
MgErr ResizeBlock(MemZone *zone, UHandle h, int64 size, bool clear) {
    BlockHeader *hdr = HeaderOf(h);
    int32 oldSize = hdr->size;
    if (size == oldSize) return mgNoErr;
    if (__builtin_expect(Pinned(hdr), 0)) return mgErrArg;
    if (size > kMaxHandleSize) return RecordTooLarge(size + kHeaderSize);
    if (size > oldSize && InjectedFailure(ZoneBit(zone))) {
        MMSetMemFullInfo(int32(size) + kHeaderSize, 0);
        return mgErrMemFull;
    }
    // A handle resized again and again (a string read line after line)
    // stays in its block while the block holds it and would give back
    // little: a realloc per resize costs more than the bytes are worth.
    const size_t have = malloc_usable_size(hdr), need = BlockBytes(size);
    if (need <= have && have - need <= kResizeSlack) {
        if (clear && size > oldSize) memset(reinterpret_cast<UPtr>(hdr + 1) + oldSize, 0, size_t(size - oldSize));
        hdr->size = int32(size);
        NoteBlockSize(h, size);
        return mgNoErr;
    }
    auto *moved = static_cast<BlockHeader *>(realloc(hdr, BlockCapacity(size)));
    if (!moved) {
        MMSetMemFullInfo(int32(size) + kHeaderSize, 0);
        return mgErrMemFull;
    }
    UPtr data = reinterpret_cast<UPtr>(moved + 1);
    if (clear && size > oldSize) memset(data + oldSize, 0, size_t(size - oldSize));
    moved->size = int32(size);
    NoteBlockSize(h, size);
    StoreMaster(h, data);
    return mgNoErr;
}

MgErr SetHandleSize(MemZone *zone, UHandle h, int32 size, bool clear, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return mgErrZone;
    if (size < 0) return mgErrArg;
    return ResizeBlock(zone, h, size, clear);
}

// Replaces *hp by a copy in the same zone. For an invalid handle the reference
// is set to null only when nullOnInvalid.
MgErr HandToHand(MemZone *zone, UHandle *hp, bool nullOnInvalid, const char *op) {
    UHandle src = *hp;
    if (!ValidOrReport(zone, src, op, __LINE__)) {
        if (nullOnInvalid) *hp = nullptr;
        return mgErrZone;
    }
    int32 size = HeaderOf(src)->size;
    UHandle copy = NewHandle(zone, size, false);
    if (!copy) {
        *hp = nullptr;
        return mgErrMemFull;
    }
    memcpy(LoadMaster(copy), LoadMaster(src), size_t(size));
    *hp = copy;
    return mgNoErr;
}

// Appends the source's contents to the destination; they may be one handle.
MgErr HandAndHand(MemZone *zone, UHandle src, UHandle dst, const char *op) {
    if (!ValidOrReport(zone, src, op, __LINE__)) return mgErrZone;
    if (!ValidOrReport(zone, dst, op, __LINE__)) return mgErrZone;
    int32 srcSize = HeaderOf(src)->size;
    int32 dstSize = HeaderOf(dst)->size;
    MgErr err = ResizeBlock(zone, dst, int64(dstSize) + srcSize, false);
    if (err) return err;
    if (srcSize > 0) memcpy(LoadMaster(dst) + dstSize, LoadMaster(src), size_t(srcSize));
    return mgNoErr;
}

// The offset of p in the valid handle h's data, or -1 when p lies outside it.
// A source inside the handle must be found again after a resize moves it.
int64 OffsetInHandle(UHandle h, const void *p) {
    uintptr_t base = reinterpret_cast<uintptr_t>(LoadMaster(h));
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return v >= base && v - base < uintptr_t(HeaderOf(h)->size) ? int64(v - base) : -1;
}

// Appends count bytes at p, which may lie in h's own data, to h.
MgErr PtrAndHand(MemZone *zone, const void *p, UHandle h, int32 count, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return mgErrZone;
    if (count < 0) return mgErrArg;
    if (count == 0) return mgNoErr;
    int32 oldSize = HeaderOf(h)->size;
    int64 inside = OffsetInHandle(h, p);
    MgErr err = ResizeBlock(zone, h, int64(oldSize) + count, false);
    if (err) return err;
    const void *from = inside >= 0 ? LoadMaster(h) + inside : p;
    memcpy(LoadMaster(h) + oldSize, from, size_t(count));
    return mgNoErr;
}

MgErr PtrToHand(MemZone *zone, const void *p, UHandle *hp, int32 count) {
    if (count < 0) {
        *hp = nullptr;
        return mgErrArg;
    }
    UHandle h = NewHandle(zone, count, false);
    *hp = h;
    if (!h) return mgErrMemFull;
    if (count > 0) memcpy(LoadMaster(h), p, size_t(count));
    return mgNoErr;
}

// Sets h to count bytes copied from p, which may be a range of h's own data.
MgErr PtrToXHand(MemZone *zone, const void *p, UHandle h, int32 count, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return mgErrZone;
    if (count < 0) return mgErrArg;
    int64 inside = OffsetInHandle(h, p);
    if (inside >= 0 && inside + count <= HeaderOf(h)->size) {
        // A range of h itself: moved to the front first, so that the
        // shrinking resize keeps it.
        memmove(LoadMaster(h), LoadMaster(h) + inside, size_t(count));
        return ResizeBlock(zone, h, count, false);
    }
    MgErr err = ResizeBlock(zone, h, count, false);
    if (err) return err;
    if (count > 0) memcpy(LoadMaster(h), p, size_t(count));
    return mgNoErr;
}

// The handle whose data starts at data, found through the header's
// back-pointer; the back-pointer must be a handle of the zone that points at
// data, else an assertion failure and null.
UHandle RecoverHandle(MemZone *zone, const void *data, const char *op) {
    if (!data) {
        DBMgErr(kDBSource, __LINE__, mgErrZone, op);
        return nullptr;
    }
    BlockHeader hdr;
    memcpy(&hdr, static_cast<const uint8 *>(data) - kHeaderSize, sizeof hdr);
    auto h = reinterpret_cast<UHandle>(uintptr_t(hdr.master));
    bool pointsBack = IsValidHandle(zone, h) && LoadMaster(h) == data;
    QB_ASSERT(pointsBack);
    return pointsBack ? h : nullptr;
}

void FillStats(MemZone *zone, MemStatRec *rec) {
    *rec = MemStatRec{};
    intptr_t now = reinterpret_cast<intptr_t>(sbrk(0));
    rec->totAllocSize = ClampToInt32(int64(now) - int64(gInitialBreak));
    rec->reserved = -1;
    rec->zone = reinterpret_cast<uintptr_t>(zone);
}

void PrintStats(const MemStatRec &r) {
    // The formats are the system's own: "%ld" is a 32-bit word there, and
    // DBPrintf reads it as one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    DBPrintf("Free: totSize %ld, maxSize %ld, nBlocks %ld", r.totFreeSize, r.maxFreeSize, r.nFreeBlocks);
    DBPrintf("Allocated: totSize %ld, maxSize %ld", r.totAllocSize, r.maxAllocSize);
    DBPrintf("    nPointers %ld, nUnlockedHdls %ld, nLockedHdls %ld", r.nPointers, r.nUnlockedHdls,
             r.nLockedHdls);
#pragma GCC diagnostic pop
}

// Checks the zone (the free chain too with memory checking on); 0 or
// mgErrMemCorrupt. When the zone is sound, fills *stats if given and prints the
// statistics if asked.
MgErr CheckZone(MemZone *zone, MemStatRec *stats, bool print) {
    bool checking = Checking();
    if (checking) HandBack(zone, tCaches.zone[ZoneIndexOf(zone)]);
    bool freeChainIntact = true;
    bool blockCountMatches;
    {
        std::lock_guard<std::mutex> guard(zone->lock);
        if (checking) freeChainIntact = FreeChainIntact(zone);
        int32 n = 0;
        for (MasterPointerBlock *b = zone->blocks.load(std::memory_order_acquire); b && n <= zone->nBlocks;
             b = b->next)
            n++;
        blockCountMatches = n == zone->nBlocks;
    }
    // Reported outside the lock: a report may allocate.
    if (checking) QB_ASSERT(freeChainIntact);
    QB_ASSERT(blockCountMatches);
    if (!freeChainIntact || !blockCountMatches) return mgErrMemCorrupt;
    MemStatRec rec;
    FillStats(zone, &rec);
    if (stats) *stats = rec;
    if (print) PrintStats(rec);
    return mgNoErr;
}

UPtr NewPtr(int32 size, bool clear, int32 zoneBit) {
    size_t n = size > 0 ? size_t(size) : 1;
    if (InjectedFailure(zoneBit)) {
        MMSetMemFullInfo(int32(n), 0);
        return nullptr;
    }
    void *p = clear ? calloc(1, n) : malloc(n);
    if (!p) {
        MMSetMemFullInfo(int32(n), 0);
        return nullptr;
    }
    if (gMemoryDebugger.load(std::memory_order_relaxed)) {
        QB_ASSERT((reinterpret_cast<uintptr_t>(p) & 3u) == 0);
        AZHeapCheck(0);
    }
    return static_cast<UPtr>(p);
}

// The application zone's new handle beyond NewHandle's common case, checked
// when memory checking is on (which the common case never is).
__attribute__((noinline)) UHandle AZNewHandleSlow(MemZone *zone, int32 size, bool clear) {
    UHandle h = NewHandleSlow(zone, size, clear);
    if (h && gMemoryDebugger.load(std::memory_order_relaxed)) {
        QB_ASSERT((reinterpret_cast<uintptr_t>(h) & 3u) == 0 && (reinterpret_cast<uintptr_t>(*h) & 3u) == 0);
        AZHeapCheck(0);
    }
    return h;
}

inline UHandle AZNewHandleChecked(int32 size, bool clear) { return NewHandleThrough<AZNewHandleSlow>(&gAZ, size, clear); }

// Entry index of the installed message list (the last entry for an index past
// the end), or the built-in text when no list is installed or the list does
// not hold that entry within its size.
ConstPStr MemFullMessage(int32 index) {
    ConstPStr builtIn = "Not enough memory to complete this operation."_ps;
    UHandle list = gMemFullStrings;
    if (!list || !(IsValidHandle(&gAZ, list) || IsValidHandle(&gDS, list))) return builtIn;
    int32 size = HeaderOf(list)->size;
    const uint8 *p = LoadMaster(list);
    if (size < int32(sizeof(int32))) return builtIn;
    int32 count;
    memcpy(&count, p, sizeof count);
    if (count <= 0) return builtIn;
    int32 target = std::min(index, count - 1);
    int32 offset = sizeof(int32);
    for (int32 i = 0;; i++) {
        if (offset >= size || int64(offset) + 1 + p[offset] > size) return builtIn;
        if (i == target) return p + offset;
        offset += 1 + p[offset];
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and end.

extern "C" MgErr SetUpMemory(void) {
    gInitialBreak = reinterpret_cast<intptr_t>(sbrk(0));
    gAZ.magic = FourCC("BRUC");
    gDS.magic = FourCC("BRUC");
    gMemoryDebugger.store(0, std::memory_order_relaxed);
    MgErr err = mgNoErr;
    // The region and its blocks outlive a shut-down; a later start-up keeps them.
    if (!gRegion && !ReserveRegion()) err = mgErrMemFull;
    for (int32 i = 0; i < kAZInitialBlocks; i++)
        if (AddBlock(&gAZ) != mgNoErr) err = mgErrMemFull;
    for (int32 i = 0; i < kDSInitialBlocks; i++)
        if (AddBlock(&gDS) != mgNoErr) err = mgErrMemFull;
    gMemoryInited = 1;
    MgrAZPermAlloc();
    gPlatformHooks.appAZPermAlloc();
    // The mutex outlives a shut-down (see MFinish): a later start-up keeps it.
    MgErr mutexErr = gMemFullMutex ? mgNoErr : ThMutexCreate(&gMemFullMutex, nullptr);
    return err ? err : mutexErr;
}

// Zones, their locks, blocks and the memory-full mutex stay: other managers
// may still allocate while they shut down.
extern "C" void MFinish(void) {}

extern "C" void MgrAZPermAlloc(void) {}

extern "C" void ToggleMemoryDebugging(void) {
    int32 wasOn = gMemoryDebugger.load(std::memory_order_relaxed);
    DBPrintf("turning memory checking %s", wasOn ? "off" : "on");
    gMemoryDebugger.store(!wasOn, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Application zone.

extern "C" UHandle AZNewHandle(int32 size) { return AZNewHandleChecked(size, false); }
extern "C" UHandle AZNewHClr(int32 size) { return AZNewHandleChecked(size, true); }
extern "C" UPtr AZNewPtr(int32 size) { return NewPtr(size, false, kMMZoneAZ); }
extern "C" UPtr AZNewPClr(int32 size) { return NewPtr(size, true, kMMZoneAZ); }

extern "C" MgErr AZDisposeHandle(UHandle h) { return DisposeHandle(&gAZ, h, "AZDisposeHandle"); }

extern "C" MgErr AZDisposePtr(UPtr p) {
    if (!p) return mgErrArg;
    free(p);
    return mgNoErr;
}

extern "C" MgErr AZMoreMasters(void) { return AddBlock(&gAZ); }

// Moves the contents of the AZ handle *hp into a new DS handle, disposes of the
// AZ handle and stores the DS handle in *hp. The AZ handle stays when the DS
// handle cannot be made.
extern "C" MgErr AZToDSHandle(UHandle *hp) {
    int32 size = AZGetHandleSize(*hp);
    if (size < 0) return mgErrArg;
    UHandle ds = NewHandle(&gDS, size, false);
    if (!ds) return mgErrMemFull;
    memcpy(LoadMaster(ds), LoadMaster(*hp), size_t(size));
    AZDisposeHandle(*hp);
    *hp = ds;
    return mgNoErr;
}

extern "C" int32 AZGetHandleSize(UHandle h) { return GetHandleSize(&gAZ, h, "AZGetHandleSize"); }

extern "C" MgErr AZSetHandleSize(UHandle h, int32 size) {
    return SetHandleSize(&gAZ, h, size, false, "AZSetHandleSize");
}

extern "C" MgErr AZMoveHandle(UHandle h) {
    if (!ValidOrReport(&gAZ, h, "AZMoveHandle", __LINE__)) return mgErrZone;
    BlockHeader *hdr = HeaderOf(h);
    if (Pinned(hdr)) return mgErrArg;
    auto *moved = static_cast<BlockHeader *>(malloc(BlockCapacity(hdr->size)));
    if (!moved) return mgErrMemFull;
    memcpy(moved, hdr, size_t(hdr->size) + kHeaderSize);
    free(hdr);
    StoreMaster(h, reinterpret_cast<UPtr>(moved + 1));
    return mgNoErr;
}

extern "C" MgErr AZSetHSzClr(UHandle h, int32 size) { return SetHandleSize(&gAZ, h, size, true, "AZSetHSzClr"); }

extern "C" MgErr AZHandToHand(UHandle *hp) { return HandToHand(&gAZ, hp, true, "AZHandToHand"); }

extern "C" MgErr AZHandAndHand(UHandle src, UHandle dst) {
    return HandAndHand(&gAZ, src, dst, "AZHandAndHand");
}

extern "C" MgErr AZPtrAndHand(const void *p, UHandle h, int32 count) {
    return PtrAndHand(&gAZ, p, h, count, "AZPtrAndHand");
}

extern "C" MgErr AZPtrToHand(const void *p, UHandle *hp, int32 count) { return PtrToHand(&gAZ, p, hp, count); }

extern "C" MgErr AZPtrToXHand(const void *p, UHandle h, int32 count) {
    return PtrToXHand(&gAZ, p, h, count, "AZPtrToXHand");
}

extern "C" UHandle AZRecoverHandle(const void *data) { return RecoverHandle(&gAZ, data, "AZRecoverHandle"); }

extern "C" MgErr AZHLock(UHandle h) {
    if (!IsValidHandle(&gAZ, h)) return mgErrZone;
    HeaderOf(h)->state |= kHandleLocked;
    return mgNoErr;
}

extern "C" MgErr AZHUnlock(UHandle h) {
    if (!IsValidHandle(&gAZ, h)) return mgErrZone;
    HeaderOf(h)->state &= ~kHandleLocked;
    return mgNoErr;
}

extern "C" int32 AZHGetState(UHandle h) {
    if (!ValidOrReport(&gAZ, h, "AZHGetState", __LINE__)) return 0;
    return HeaderOf(h)->state;
}

extern "C" void AZHSetState(UHandle h, int32 state) {
    if (!ValidOrReport(&gAZ, h, "AZHSetState", __LINE__)) return;
    HeaderOf(h)->state = state;
}

// Blocks are never purged; these only validate.
extern "C" void AZHPurge(UHandle h) { ValidOrReport(&gAZ, h, "AZHPurge", __LINE__); }
extern "C" void AZHNoPurge(UHandle h) { ValidOrReport(&gAZ, h, "AZHNoPurge", __LINE__); }

extern "C" bool IsAZHandle(const void *value) { return IsValidHandle(&gAZ, value); }

extern "C" MMDisposeWatchProc MMSetDisposeWatcher(MMDisposeWatchProc proc) {
    return gDisposeWatcher.exchange(proc, std::memory_order_acq_rel);
}

namespace {

// The zone whose handle h is, or null.
MemZone *ZoneOfHandle(UHandle h) {
    if (IsValidHandle(&gDS, h)) return &gDS;
    if (IsValidHandle(&gAZ, h)) return &gAZ;
    return nullptr;
}

}  // namespace

extern "C" MgErr MMWatchDispose(UHandle h) {
    if (!ZoneOfHandle(h)) return mgErrZone;
    PinWord(HeaderOf(h)).fetch_or(kPinWatched, std::memory_order_acq_rel);
    DisposalByte(h) |= kDisposeWatched;
    return mgNoErr;
}

extern "C" MgErr MMPinHandle(UHandle h) {
    if (!ZoneOfHandle(h)) return mgErrZone;
    // The disposal byte sends every later dispose to the header before the
    // pin counts. It stays set after the last unpin: clearing it could race
    // with a pin taken meanwhile on another thread.
    DisposalByte(h) |= kDisposeWatched;
    std::atomic_ref<uint32> pins = PinWord(HeaderOf(h));
    uint32 v = pins.load(std::memory_order_acquire);
    do {
        if ((v & kPinCountMask) == kPinCountMask || (v & kPinDisposePending)) return mgErrArg;
    } while (!pins.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel));
    return mgNoErr;
}

extern "C" MgErr MMUnpinHandle(UHandle h, int32 *freed) {
    if (freed) *freed = 0;
    MemZone *zone = ZoneOfHandle(h);
    if (!zone) return mgErrZone;
    BlockHeader *hdr = HeaderOf(h);
    std::atomic_ref<uint32> pins = PinWord(hdr);
    uint32 v = pins.load(std::memory_order_acquire);
    do {
        if (!(v & kPinCountMask)) return mgErrArg;
    } while (!pins.compare_exchange_weak(v, v - 1, std::memory_order_acq_rel));
    if ((v & kPinCountMask) == 1 && (v & kPinDisposePending)) {
        FreeHandle(zone, h, hdr, DisposalByte(h), (v & kPinWatched) != 0);
        if (freed) *freed = 1;
    }
    return mgNoErr;
}

extern "C" MgErr AZCheckHandle(const void *value) { return IsValidHandle(&gAZ, value) ? mgNoErr : mgErrZone; }

extern "C" MgErr AZCheckPtr(const void *value) { return value ? mgNoErr : mgErrZone; }

extern "C" MgErr AZHeapCheck(int32 print) { return CheckZone(&gAZ, nullptr, print != 0); }

extern "C" MgErr AZMemStats(MemStatRec *stats) {
    if (gRemoteExecEngine) return mgNoErr;
    return CheckZone(&gAZ, stats, false);
}

extern "C" int32 AZMaxMem(void) { return 0; }

extern "C" UHandle AZGetCurrHandle(void) { return nullptr; }

// Blocks never move, so there is nothing to compact; with memory checking on
// the zone is checked and its statistics printed.
extern "C" int32 AZCompact(void) {
    if (gMemoryDebugger.load(std::memory_order_relaxed)) AZHeapCheck(1);
    return 0;
}

extern "C" void AZCompactSoon(void) { gMemCompactNow.store(1, std::memory_order_relaxed); }

extern "C" MemFullProc AZSetMemFullProc(MemFullProc proc) {
    gAZ.memFullProc.store(proc, std::memory_order_relaxed);
    return proc;
}

// ---------------------------------------------------------------------------
// Data space zone.

extern "C" UHandle DSNewHandle(int32 size) { return NewHandle(&gDS, size, false); }
extern "C" UHandle DSNewHClr(int32 size) { return NewHandle(&gDS, size, true); }
// The blocks are application-zone pointers; they count as the data space
// zone's allocations for the failure injector.
extern "C" UPtr DSNewPtr(int32 size) { return NewPtr(size, false, kMMZoneDS); }
extern "C" UPtr DSNewPClr(int32 size) { return NewPtr(size, true, kMMZoneDS); }

extern "C" MgErr DSDisposeHandle(UHandle h) { return DisposeHandle(&gDS, h, "DSDisposeHandle"); }

extern "C" MgErr DSDisposePtr(UPtr p) { return AZDisposePtr(p); }

extern "C" MgErr DSMoreMasters(void) { return AddBlock(&gDS); }

extern "C" int32 DSGetHandleSize(UHandle h) { return GetHandleSize(&gDS, h, "DSGetHandleSize"); }

extern "C" MgErr DSSetHandleSize(UHandle h, int32 size) {
    return SetHandleSize(&gDS, h, size, false, "DSSetHandleSize");
}

extern "C" MgErr DSSetHSzClr(UHandle h, int32 size) { return SetHandleSize(&gDS, h, size, true, "DSSetHSzClr"); }

extern "C" MgErr DSHandToHand(UHandle *hp) { return HandToHand(&gDS, hp, false, "DSHandToHand"); }

extern "C" MgErr DSHandAndHand(UHandle src, UHandle dst) {
    return HandAndHand(&gDS, src, dst, "DSHandAndHand");
}

extern "C" MgErr DSPtrAndHand(const void *p, UHandle h, int32 count) {
    return PtrAndHand(&gDS, p, h, count, "DSPtrAndHand");
}

extern "C" MgErr DSPtrToHand(const void *p, UHandle *hp, int32 count) { return PtrToHand(&gDS, p, hp, count); }

extern "C" MgErr DSPtrToXHand(const void *p, UHandle h, int32 count) {
    return PtrToXHand(&gDS, p, h, count, "DSPtrToXHand");
}

extern "C" UHandle DSRecoverHandle(const void *data) { return RecoverHandle(&gDS, data, "DSRecoverHandle"); }

extern "C" MgErr DSCheckHandle(const void *value) { return IsValidHandle(&gDS, value) ? mgNoErr : mgErrZone; }

extern "C" MgErr DSCheckPtr(const void *value) { return AZCheckPtr(value); }

// Checks the zone, then makes and releases a small pointer so that a broken
// allocator shows up here rather than later. That pointer is not counted by
// the failure injector: a check must not use up an armed failure.
extern "C" MgErr DSHeapCheck(int32 print) {
    MgErr err = CheckZone(&gDS, nullptr, print != 0);
    UPtr p = NewPtr(2, false, 0);
    if (p) DSDisposePtr(p);
    return err;
}

extern "C" MgErr DSMemStats(MemStatRec *stats) { return CheckZone(&gDS, stats, false); }

extern "C" int32 DSMaxMem(void) { return 0; }

extern "C" MemFullProc DSSetMemFullProc(MemFullProc proc) {
    gDS.memFullProc.store(proc, std::memory_order_relaxed);
    return proc;
}

// ---------------------------------------------------------------------------
// Block operations.

extern "C" void ClearMem(void *p, int32 count) {
    if (count > 0) memset(p, 0, size_t(count));
    if (gMemoryDebugger.load(std::memory_order_relaxed)) AZHeapCheck(0);
}

// Copies count bytes from src to dst; the ranges may overlap.
extern "C" void MoveBlock(const void *src, void *dst, int32 count) {
    QB_ASSERT(count >= 0);
    if (count <= 0) return;
    memmove(dst, src, size_t(count));
}

// Exchanges two ranges of count bytes, a word at a time when both addresses
// and the count are multiples of 4.
extern "C" void SwapBlock(void *a, void *b, int32 count) {
    if (count <= 0) return;
    auto *x = static_cast<uint8 *>(a);
    auto *y = static_cast<uint8 *>(b);
    if (((reinterpret_cast<uintptr_t>(x) | reinterpret_cast<uintptr_t>(y) | uint32(count)) & 3u) == 0) {
        for (int32 i = 0; i < count; i += 4) {
            uint32 t, u;
            memcpy(&t, x + i, 4);
            memcpy(&u, y + i, 4);
            memcpy(x + i, &u, 4);
            memcpy(y + i, &t, 4);
        }
        return;
    }
    for (int32 i = 0; i < count; i++) std::swap(x[i], y[i]);
}

// ---------------------------------------------------------------------------
// Memory-full recording.

// Records an allocation failure unless one is already pending. Returns true if
// one was pending (this one is dropped).
extern "C" bool MMSetMemFullInfo(int32 size, int32 operation) {
    ThMutexGuard guard(gMemFullMutex);
    if (gMemFullSize != 0) return true;
    gMemFullSize = size;
    gMemFullOperation = operation;
    return false;
}

extern "C" bool MMGetMemFullInfo(MemFullInfo *info) {
    ThMutexGuard guard(gMemFullMutex);
    bool pending = gMemFullSize != 0;
    if (info) {
        info->operation = pending ? gMemFullOperation : 0;
        info->size = pending ? gMemFullSize : 0;
        info->reserved[0] = 0;
        info->reserved[1] = 0;
    }
    return pending;
}

extern "C" void MMClearMemFullInfo(void) {
    ThMutexGuard guard(gMemFullMutex);
    gMemFullSize = 0;
    gMemFullOperation = 0;
}

// Installs the memory-full messages: a handle holding an int32 count and that
// many Pascal strings. The caller keeps ownership.
extern "C" void MMSetMemFullStrings(UHandle messages) {
    ThMutexGuard guard(gMemFullMutex);
    gMemFullStrings = messages;
}

// Shows a pending failure as message index of the installed list: flags bit 1
// prints it through DBPrintf, bit 0 puts it in an alert. The failure is
// cleared first.
extern "C" void MMShowMemFullInfo(int32 index, int32 flags) {
    uint8 alertText[256];
    {
        ThMutexGuard guard(gMemFullMutex);
        if (gMemFullSize == 0) return;
        bool argumentsValid = flags >= 0 && flags <= 7 && index >= 0;
        // The failure report shows (and clears) the pending message itself.
        QB_ASSERT(argumentsValid);
        if (!argumentsValid) return;
        ConstPStr message = MemFullMessage(index);
        memcpy(alertText, message, size_t(message[0]) + 1);
        gMemFullSize = 0;
        gMemFullOperation = 0;
    }
    // Shown with the lock let go: the alert runs a modal loop, and a thread
    // whose allocation fails meanwhile records its failure without waiting.
    char text[256];
    PToCStr(alertText, text);
    if (flags & 2) DBPrintf("%s", text);
    if (flags & 1) gPlatformHooks.alert(alertText, 1);
}

FreeMasterCount::operator int32() const {
    MemZone *zone = gZones[fZoneIndex];
    std::lock_guard<std::mutex> registry(gCacheRegistryLock);
    std::lock_guard<std::mutex> guard(zone->lock);
    int32 n = chain;
    for (ThreadCaches *t = gCacheRegistry; t; t = t->next) {
        const MasterCache &c = t->zone[fZoneIndex];
        n += c.count.load(std::memory_order_relaxed) + c.spareCount.load(std::memory_order_relaxed);
    }
    return n;
}

int32 MemZoneLiveHandles(MemZone *zone) {
    int32 free = zone->nFree;
    std::lock_guard<std::mutex> guard(zone->lock);
    return zone->nBlocks * kMastersPerBlock - free;
}

int32 MemLiveHandlesOfBothZones(void) {
    MemStatRec az{}, ds{};
    AZMemStats(&az);
    DSMemStats(&ds);
    return MemZoneLiveHandles(reinterpret_cast<MemZone *>(az.zone)) +
           MemZoneLiveHandles(reinterpret_cast<MemZone *>(ds.zone));
}

// A handle slot holds 32 bits; only handles, whose master pointers all lie
// below 4 GiB, belong there. Called in builds with assertions.
extern "C" void ReportHandleSlotOverflow(uintptr_t value) {
    bool handleBelow4GiB = value <= UINT32_MAX;
    QB_ASSERT(handleBelow4GiB);
}

// ---------------------------------------------------------------------------
// Allocation-failure injection (a test seam).

extern "C" void MMInjectAllocFailure(int32 zoneMask, int32 nth) { MMInjectAllocFailures(zoneMask, nth, 1); }

extern "C" void MMInjectAllocFailures(int32 zoneMask, int32 nth, int32 count) {
    gInjectMask.store(0, std::memory_order_release);
    gInjectHappened.store(false, std::memory_order_relaxed);
    const int32 thisThread = zoneMask & kMMInjectThisThread;
    zoneMask &= kMMZoneAZ | kMMZoneDS;
    if (nth <= 0 || count <= 0 || !zoneMask) return;
    zoneMask |= thisThread;
    gInjectCountdown.store(nth, std::memory_order_relaxed);
    gInjectRun.store(count, std::memory_order_relaxed);
    gInjectThread.store(&tInjectTag, std::memory_order_relaxed);
    gInjectMask.store(zoneMask, std::memory_order_release);
}

extern "C" bool MMInjectedAllocFailureHappened(void) { return gInjectHappened.load(std::memory_order_acquire); }
