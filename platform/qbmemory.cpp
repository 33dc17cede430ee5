// The memory manager: handles and pointers in the application zone (AZ) and
// the data space zone (DS), master-pointer blocks carved out of one region
// below 4 GiB, the memory-full record and the block operations.
// Every other manager allocates through these routines.
#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "memory";

int32 gMemoryInited = 0;
int32 gRemoteExecEngine = 0;
std::atomic<int32> gMemoryDebugger{0};
std::atomic<int32> gMemCompactNow{0};

namespace {

// The header in front of every handle's data. The data behind it is 16-aligned
// because malloc blocks are.
struct BlockHeader {
    uint32 reserved;  // never written
    int32 size;
    int32 state;      // kHandleLocked
    uint32 master;    // address of the master pointer (below 4 GiB)
};
static_assert(sizeof(BlockHeader) == 16);
constexpr int32 kHeaderSize = sizeof(BlockHeader);
// The largest handle size whose block size (size + header) is still an int32.
constexpr int32 kMaxHandleSize = INT32_MAX - kHeaderSize;

// The master-pointer region: one reservation below 4 GiB so that every handle
// fits in 32 bits. Pages are committed as blocks are carved out of it.
constexpr uintptr_t kRegionSize = uintptr_t(256) << 20;
constexpr uintptr_t kRegionFirstBase = 0x10000000u;
constexpr uintptr_t kRegionLimit = uintptr_t(1) << 32;

constexpr int32 kAZInitialBlocks = 5;
constexpr int32 kDSInitialBlocks = 2;

MemZone gAZ;
MemZone gDS;

int32 ZoneBit(const MemZone *zone) { return zone == &gDS ? kMMZoneDS : kMMZoneAZ; }

// One mutex guards the free chains, the counts and the region of both zones.
ThMutex gZoneMutex = nullptr;
uint8 *gRegion = nullptr;
uintptr_t gRegionUsed = 0;
#if defined(__SANITIZE_ADDRESS__)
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
// fails, then disarms the injector.
std::atomic<int32> gInjectMask{0};
std::atomic<int32> gInjectCountdown{0};
std::atomic<bool> gInjectHappened{false};

bool TakeInjectedFailure(int32 zoneBit) {
    if (!(gInjectMask.load(std::memory_order_acquire) & zoneBit)) return false;
    if (gInjectCountdown.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    gInjectMask.store(0, std::memory_order_relaxed);
    gInjectHappened.store(true, std::memory_order_release);
    return true;
}

// True when this allocation of the zone is the one armed to fail.
inline bool InjectedFailure(int32 zoneBit) {
    if (__builtin_expect(gInjectMask.load(std::memory_order_relaxed) == 0, 1)) return false;
    return TakeInjectedFailure(zoneBit);
}

// Master pointers are read without a lock by validation, so every access to
// one goes through a relaxed atomic view (a plain move on this machine).
UPtr LoadMaster(UPtr *mp) {
    return std::atomic_ref<UPtr>(*mp).load(std::memory_order_relaxed);
}

void StoreMaster(UPtr *mp, UPtr value) {
    std::atomic_ref<UPtr>(*mp).store(value, std::memory_order_relaxed);
}

UPtr FreeLink(UPtr *next) {
    return reinterpret_cast<UPtr>(reinterpret_cast<uintptr_t>(next) | 1u);
}

UPtr *FreeLinkTarget(UPtr link) {
    return reinterpret_cast<UPtr *>(reinterpret_cast<uintptr_t>(link) & ~uintptr_t(1));
}

BlockHeader *HeaderOf(UHandle h) {
    return reinterpret_cast<BlockHeader *>(LoadMaster(h) - kHeaderSize);
}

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
        return true;
    }
    return false;
}

// Carves one master-pointer block out of the region (zone mutex held); null
// when the region is missing or exhausted.
MasterPointerBlock *CarveBlock() {
    constexpr uintptr_t size = sizeof(MasterPointerBlock);
    if (!gRegion || kRegionSize - gRegionUsed < size) return nullptr;
    uint8 *p = gRegion + gRegionUsed;
    gRegionUsed += size;
#if defined(__SANITIZE_ADDRESS__)
    while (gRegionRooted < gRegionUsed) {
        uintptr_t chunk = std::min(kRootChunk, kRegionSize - gRegionRooted);
        __lsan_register_root_region(gRegion + gRegionRooted, chunk);
        gRegionRooted += chunk;
    }
#endif
    return ::new (p) MasterPointerBlock;
}

// Adds a block of 2000 free master pointers to the zone (zone mutex held) and
// publishes it at the front of the block list. On failure records a memory-full
// failure of the block's size and returns mgErrMemFull.
MgErr AddBlockLocked(MemZone *zone) {
    MasterPointerBlock *b = CarveBlock();
    if (!b) {
        MMSetMemFullInfo(int32(sizeof(MasterPointerBlock)), 0);
        return mgErrMemFull;
    }
    for (int32 i = 0; i + 1 < kMastersPerBlock; i++) StoreMaster(&b->masters[i], FreeLink(&b->masters[i + 1]));
    StoreMaster(&b->masters[kMastersPerBlock - 1], FreeLink(zone->freeHead));
    b->next = zone->blocks.load(std::memory_order_relaxed);
    zone->blocks.store(b, std::memory_order_release);
    zone->freeHead = &b->masters[0];
    zone->nFree += kMastersPerBlock;
    zone->nBlocks++;
    return mgNoErr;
}

MgErr AddBlock(MemZone *zone) {
    ThMutexGuard guard(gZoneMutex);
    return AddBlockLocked(zone);
}

bool InMasterArea(const MasterPointerBlock *b, uintptr_t v) {
    uintptr_t offset = v - reinterpret_cast<uintptr_t>(b->masters);
    return offset < sizeof b->masters && offset % sizeof(UPtr) == 0;
}

// The zone's block whose master-pointer area holds the 8-aligned address v, or
// null. Tries the zone's two cached blocks first; a block found by walking the
// list replaces one of them.
MasterPointerBlock *FindBlock(MemZone *zone, uintptr_t v) {
    for (auto &slot : zone->cache) {
        MasterPointerBlock *b = slot.load(std::memory_order_relaxed);
        if (b && InMasterArea(b, v)) return b;
    }
    for (MasterPointerBlock *b = zone->blocks.load(std::memory_order_acquire); b; b = b->next) {
        if (!InMasterArea(b, v)) continue;
        uint32 slot = zone->cacheCounter.fetch_add(1, std::memory_order_relaxed) & 1u;
        zone->cache[slot].store(b, std::memory_order_relaxed);
        return b;
    }
    return nullptr;
}

// True if value is a handle in use of this zone: the address of one of the
// zone's master pointers, holding a data address (non-zero, bit 0 clear).
bool IsValidHandle(MemZone *zone, const void *value) {
    uintptr_t v = reinterpret_cast<uintptr_t>(value);
    if (!v || !FindBlock(zone, v)) return false;
    uintptr_t m = reinterpret_cast<uintptr_t>(LoadMaster(reinterpret_cast<UPtr *>(v)));
    return m != 0 && (m & 1u) == 0;
}

// Validates h in the zone; an invalid handle is reported as the fatal manager
// error mgErrZone on behalf of the routine op.
bool ValidOrReport(MemZone *zone, const void *h, const char *op, int32 line) {
    if (IsValidHandle(zone, h)) return true;
    DBMgErr(kDBSource, line, mgErrZone, op);
    return false;
}

// Follows exactly nFree links from the free head (zone mutex held); each must
// be a free master pointer of the zone and the last must end the chain.
bool FreeChainIntact(MemZone *zone) {
    if (zone->nFree < 0) return false;
    UPtr *link = zone->freeHead;
    for (int32 i = 0; i < zone->nFree; i++) {
        if (!link || !FindBlock(zone, reinterpret_cast<uintptr_t>(link))) return false;
        UPtr value = LoadMaster(link);
        if (!(reinterpret_cast<uintptr_t>(value) & 1u)) return false;
        link = FreeLinkTarget(value);
    }
    return link == nullptr;
}

bool CheckFreeChain(MemZone *zone) {
    bool freeChainIntact = FreeChainIntact(zone);
    QB_ASSERT(freeChainIntact);
    return freeChainIntact;
}

// Takes a master pointer off the zone's free chain, adding a block when the
// chain is empty. The master pointer is left taken (0); null when no block
// could be added.
UPtr *TakeMaster(MemZone *zone) {
    ThMutexGuard guard(gZoneMutex);
    bool checking = gMemoryDebugger.load(std::memory_order_relaxed) != 0;
    if (checking) CheckFreeChain(zone);
    if (!zone->freeHead && AddBlockLocked(zone) != mgNoErr) return nullptr;
    UPtr *mp = zone->freeHead;
    zone->freeHead = FreeLinkTarget(LoadMaster(mp));
    zone->nFree--;
    if (checking) CheckFreeChain(zone);
    StoreMaster(mp, nullptr);
    return mp;
}

void ReturnMaster(MemZone *zone, UPtr *mp) {
    ThMutexGuard guard(gZoneMutex);
    StoreMaster(mp, FreeLink(zone->freeHead));
    zone->freeHead = mp;
    zone->nFree++;
}

// Records a size that no block can have (size plus header beyond int32).
MgErr RecordTooLarge(int64 size) {
    MMSetMemFullInfo(ClampToInt32(size), 0);
    return mgErrMemFull;
}

// A new handle of the size in the zone, cleared on request. Null for a negative
// size (nothing recorded) and when memory is full (the failure recorded). A
// master pointer whose data block cannot be had goes back to the free chain.
UHandle NewHandle(MemZone *zone, int32 size, bool clear) {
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
    auto *hdr = static_cast<BlockHeader *>(malloc(size_t(size) + kHeaderSize));
    if (!hdr) {
        ReturnMaster(zone, mp);
        MMSetMemFullInfo(size, 0);
        return nullptr;
    }
    hdr->size = size;
    hdr->state = 0;
    hdr->master = static_cast<uint32>(reinterpret_cast<uintptr_t>(mp));
    UPtr data = reinterpret_cast<UPtr>(hdr + 1);
    if (clear) memset(data, 0, size_t(size));
    StoreMaster(mp, data);
    return mp;
}

MgErr DisposeHandle(MemZone *zone, UHandle h, const char *op) {
    if (!ValidOrReport(zone, h, op, __LINE__)) return mgErrZone;
    free(HeaderOf(h));
    ReturnMaster(zone, h);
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
    if (size > kMaxHandleSize) return RecordTooLarge(size + kHeaderSize);
    if (size > oldSize && InjectedFailure(ZoneBit(zone))) {
        MMSetMemFullInfo(int32(size) + kHeaderSize, 0);
        return mgErrMemFull;
    }
    auto *moved = static_cast<BlockHeader *>(realloc(hdr, size_t(size) + kHeaderSize));
    if (!moved) {
        MMSetMemFullInfo(int32(size) + kHeaderSize, 0);
        return mgErrMemFull;
    }
    UPtr data = reinterpret_cast<UPtr>(moved + 1);
    if (clear && size > oldSize) memset(data + oldSize, 0, size_t(size - oldSize));
    moved->size = int32(size);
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
    {
        ThMutexGuard guard(gZoneMutex);
        bool intact = true;
        if (gMemoryDebugger.load(std::memory_order_relaxed)) intact = CheckFreeChain(zone);
        int32 n = 0;
        for (MasterPointerBlock *b = zone->blocks.load(std::memory_order_acquire); b && n <= zone->nBlocks;
             b = b->next)
            n++;
        bool blockCountMatches = n == zone->nBlocks;
        QB_ASSERT(blockCountMatches);
        if (!intact || !blockCountMatches) return mgErrMemCorrupt;
    }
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

UHandle AZNewHandleChecked(int32 size, bool clear) {
    UHandle h = NewHandle(&gAZ, size, clear);
    if (h && gMemoryDebugger.load(std::memory_order_relaxed)) {
        QB_ASSERT((reinterpret_cast<uintptr_t>(h) & 3u) == 0 && (reinterpret_cast<uintptr_t>(*h) & 3u) == 0);
        AZHeapCheck(0);
    }
    return h;
}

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
    if (!ReserveRegion()) err = mgErrMemFull;
    for (int32 i = 0; i < kAZInitialBlocks; i++)
        if (AddBlock(&gAZ) != mgNoErr) err = mgErrMemFull;
    for (int32 i = 0; i < kDSInitialBlocks; i++)
        if (AddBlock(&gDS) != mgNoErr) err = mgErrMemFull;
    gMemoryInited = 1;
    MgrAZPermAlloc();
    MgErr mutexErr = ThMutexCreate(&gZoneMutex, nullptr);
    if (!mutexErr) mutexErr = ThMutexCreate(&gMemFullMutex, nullptr);
    return err ? err : mutexErr;
}

// Zones, blocks and the memory-full mutex stay: other managers may still
// allocate while they shut down.
extern "C" void MFinish(void) {
    ThMutexDestroy(gZoneMutex);
    gZoneMutex = nullptr;
}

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
// prints it through DBPrintf, bit 0 puts it in an alert. Then the failure is
// cleared.
extern "C" void MMShowMemFullInfo(int32 index, int32 flags) {
    ThMutexGuard guard(gMemFullMutex);
    if (gMemFullSize == 0) return;
    bool argumentsValid = flags >= 0 && flags <= 7 && index >= 0;
    // The failure report shows (and clears) the pending message itself.
    QB_ASSERT(argumentsValid);
    if (!argumentsValid) return;
    ConstPStr message = MemFullMessage(index);
    uint8 alertText[256];
    memcpy(alertText, message, size_t(message[0]) + 1);
    char text[256];
    PToCStr(alertText, text);
    if (flags & 2) DBPrintf("%s", text);
    if (flags & 1) gPlatformHooks.alert(alertText, 1);
    MMClearMemFullInfo();
}

int32 MemZoneLiveHandles(MemZone *zone) {
    ThMutexGuard guard(gZoneMutex);
    return zone->nBlocks * kMastersPerBlock - zone->nFree;
}

// A handle slot holds 32 bits; only handles, whose master pointers all lie
// below 4 GiB, belong there. Called in builds with assertions.
extern "C" void ReportHandleSlotOverflow(uintptr_t value) {
    bool handleBelow4GiB = value <= UINT32_MAX;
    QB_ASSERT(handleBelow4GiB);
}

// ---------------------------------------------------------------------------
// Allocation-failure injection (a test seam).

extern "C" void MMInjectAllocFailure(int32 zoneMask, int32 nth) {
    gInjectMask.store(0, std::memory_order_release);
    gInjectHappened.store(false, std::memory_order_relaxed);
    zoneMask &= kMMZoneAZ | kMMZoneDS;
    if (nth <= 0 || !zoneMask) return;
    gInjectCountdown.store(nth, std::memory_order_relaxed);
    gInjectMask.store(zoneMask, std::memory_order_release);
}

extern "C" bool MMInjectedAllocFailureHappened(void) { return gInjectHappened.load(std::memory_order_acquire); }
