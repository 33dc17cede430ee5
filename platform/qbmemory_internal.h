// The memory manager's own records: the zone record and the master-pointer
// block. Only the memory manager, its tests and its benchmarks include this;
// every other manager sees a zone only as MemStatRec.zone, an address.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/qbmemory.h"

// A master-pointer block: a link to the next older block of the same zone,
// 2000 master pointers and, for each master pointer in use, its disposal byte
// (what disposing of the handle needs to know without reading the data
// block's header). A master pointer is free (its low 32 bits hold the address
// of the next free master pointer with bit 0 set, the last one 1; the high 32
// bits of the first of a batch hold the next batch's first), in use (the
// address of the handle's data, always even) or taken (0, between being taken
// from the free chain and receiving its data). Blocks lie below 4 GiB, never
// move and are never freed.
constexpr int32 kMastersPerBlock = 2000;
struct MasterPointerBlock {
    MasterPointerBlock *next;
    UPtr masters[kMastersPerBlock];
    uint8 disposal[kMastersPerBlock];
};
// Blocks are carved out of the master-pointer region at this stride, so that
// the block of an address is found by arithmetic rather than by a search.
constexpr uintptr_t kMasterBlockStride = 32768;
static_assert(sizeof(MasterPointerBlock) <= kMasterBlockStride);

// The number of a zone's free master pointers. They lie in the zone's batches
// and on its loose chain (counted here, under the zone lock) or in the caches
// of the threads that handle the zone's handles (each thread counts its own).
// Reading the count sums both, so it is exact whenever no other thread is
// taking or returning master pointers of the zone; adding to it changes the
// zone's part.
class FreeMasterCount {
public:
    explicit constexpr FreeMasterCount(int32 zoneIndex) : fZoneIndex(zoneIndex) {}
    operator int32() const;
    FreeMasterCount &operator+=(int32 n) {
        chain += n;
        return *this;
    }
    FreeMasterCount &operator-=(int32 n) {
        chain -= n;
        return *this;
    }
    int32 chain = 0;  // free master pointers in the zone's batches and loose chain

private:
    int32 fZoneIndex;
};

// A zone record, the one MemStatRec.zone points at. The block list is read
// without a lock; the free chain, its count and the block count change only
// under the zone's lock. The free master pointers lie in whole batches of
// kMasterBatch (each chain ending in 1, the batches linked through the high
// words of their first master pointers), handed to and taken from threads
// whole, and on one loose chain for the rest.
constexpr int32 kMasterBatch = 64;
struct MemZone {
    explicit constexpr MemZone(int32 zoneIndex) : nFree(zoneIndex), index(zoneIndex) {}
    uint32 magic = 0;                                   // 'BRUC', never checked
    std::atomic<MasterPointerBlock *> blocks{nullptr};  // newest first
    UPtr *batches = nullptr;                            // the newest whole batch; null when none
    UPtr *freeHead = nullptr;                           // the loose chain; null when empty
    std::atomic<MemFullProc> memFullProc{nullptr};      // stored, never called here
    int32 nBlocks = 0;
    FreeMasterCount nFree;                              // batches and loose chain together
    int32 index;                                        // 0 for AZ, 1 for DS
    std::mutex lock;
};

// Handles of the zone in use (or taken and about to receive their data):
// every master pointer of its blocks that is not free. Exact while no other
// thread allocates in the zone; tests compare it before and after an
// operation to find handles that were not given back.
int32 MemZoneLiveHandles(MemZone *zone);
// The live handles of both zones, AZ and DS, counted as MemZoneLiveHandles
// does: a test or fuzz target that takes this before and after its work sees
// what the work left allocated.
int32 MemLiveHandlesOfBothZones(void);
