// The memory manager's own records: the zone record and the master-pointer
// block. Only the memory manager, its tests and its benchmarks include this;
// every other manager sees a zone only as MemStatRec.zone, an address.
#pragma once

#include <atomic>

#include "platform/qbmemory.h"

// A master-pointer block: a link to the next older block of the same zone and
// 2000 master pointers. A master pointer is free (the address of the next free
// master pointer with bit 0 set; the last one holds 1), in use (the address of
// the handle's data, always even) or taken (0, between being taken from the
// free chain and receiving its data). Blocks lie below 4 GiB, never move and
// are never freed.
constexpr int32 kMastersPerBlock = 2000;
struct MasterPointerBlock {
    MasterPointerBlock *next;
    UPtr masters[kMastersPerBlock];
};

// A zone record, the one MemStatRec.zone points at. The block list and the
// validation cache are read without a lock; the free chain and the counts
// change only under the zone mutex.
struct MemZone {
    uint32 magic;                                  // 'BRUC', never checked
    std::atomic<MasterPointerBlock *> blocks;      // newest first
    UPtr *freeHead;                                // null when the chain is empty
    std::atomic<MemFullProc> memFullProc;          // stored, never called here
    int32 nBlocks;
    int32 nFree;
    std::atomic<MasterPointerBlock *> cache[2];    // blocks most recently found
    std::atomic<uint32> cacheCounter;
};

// Handles of the zone in use (or taken and about to receive their data):
// every master pointer of its blocks that is not on the free chain. Counted
// under the zone mutex; tests compare it before and after an operation to
// find handles that were not given back.
int32 MemZoneLiveHandles(MemZone *zone);
