// The index of an open resource map: (type, id) to the resource's loaded
// handle and the place of its reference entry, built when a file is opened
// and kept in step by the routines that add, remove, load and release
// resources. Lookups are inline in qbrsrc_internal.h.
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc_internal.h"

static const char kDBSource[] = "resource";

namespace {

constexpr uint32 kMinCapacity = 8;
// The largest table whose size in bytes an application-zone block can hold.
constexpr uint64 kMaxCapacity = uint64(1) << 26;
static_assert(sizeof(RsrcIndexTableHeader) + kMaxCapacity * (sizeof(RsrcIndexSlot) + sizeof(uint32)) <=
              uint64(INT32_MAX));

// Differs between tables, so no file's ids collide the same way twice.
uint64 gSeedCounter = 0;

uint64 MixSeed(uint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Whether a table of the given capacity holds n entries at most half full,
// so that probe runs stay short (measured no slower than fuller tables that
// spread over fewer cache lines).
bool Holds(uint64 capacity, int64 n) { return uint64(n) * 2 <= capacity; }

// The capacity that holds n entries; 0 when too large.
uint32 CapacityFor(int64 n) {
    uint64 capacity = kMinCapacity;
    while (!Holds(capacity, n)) {
        capacity *= 2;
        if (capacity > kMaxCapacity) return 0;
    }
    return uint32(capacity);
}

// Places a slot known to be absent, with the generation of its offset,
// into a table with a free slot.
void Place(RsrcIndex *ix, const RsrcIndexSlot &s, uint32 gen) {
    uint32 i = RsrcIndexHome(*ix, s.type, s.id);
    while (ix->slots[i].entryAt != 0) i = (i + 1) & ix->mask;
    RsrcStoreSlot(&ix->slots[i], s);
    ix->gens[i] = gen;
}

// Tables replaced while the manager runs, for reuse (see the index's notes
// in qbrsrc_internal.h).
RsrcIndexTableHeader *gParked = nullptr;

size_t TableBytes(uint32 capacity) {
    return sizeof(RsrcIndexTableHeader) + size_t(capacity) * (sizeof(RsrcIndexSlot) + sizeof(uint32));
}

// A cleared table of the given capacity: a parked one of that size, else a
// new block. Null when memory is short.
RsrcIndexSlot *TakeTable(uint32 capacity) {
    RsrcIndexTableHeader *h = nullptr;
    for (RsrcIndexTableHeader **link = &gParked; *link; link = &(*link)->next)
        if ((*link)->mask == capacity - 1) {
            h = *link;
            *link = h->next;
            auto *slots = reinterpret_cast<RsrcIndexSlot *>(h + 1);
            RsrcClearSlots(slots, capacity);
            memset(slots + capacity, 0, size_t(capacity) * sizeof(uint32));
            break;
        }
    if (!h) {
        h = reinterpret_cast<RsrcIndexTableHeader *>(AZNewPClr(int32(TableBytes(capacity))));
        if (!h) return nullptr;
        h->mask = capacity - 1;
        h->shift = 64 - uint32(__builtin_ctz(capacity));
    }
    h->next = nullptr;
    return reinterpret_cast<RsrcIndexSlot *>(h + 1);
}

// Parks a table that its index no longer uses, first taking it out of the
// unlocked path's view.
void ParkTable(RsrcIndexSlot *slots) {
    if (gRsrcView.slots.load(std::memory_order_relaxed) == slots) RsrcClearView();
    auto *h = const_cast<RsrcIndexTableHeader *>(RsrcIndexHeaderOf(slots));
    h->next = gParked;
    gParked = h;
}

// Moves the entries into a new table of the given capacity (slots and
// generations in one block).
MgErr Rehash(RsrcIndex *ix, uint32 capacity) {
    RsrcIndexSlot *slots = TakeTable(capacity);
    if (!slots) return mgErrMemFull;
    RsrcIndexSlot *old = ix->slots;
    uint32 *oldGens = ix->gens;
    uint32 oldCapacity = old ? ix->mask + 1 : 0;
    ix->slots = slots;
    ix->gens = reinterpret_cast<uint32 *>(slots + capacity);
    ix->mask = capacity - 1;
    ix->shift = RsrcIndexHeaderOf(slots)->shift;
    for (uint32 i = 0; i < oldCapacity; i++)
        if (old[i].entryAt != 0) Place(ix, old[i], oldGens[i]);
    if (old) ParkTable(old);
    return mgNoErr;
}

// Starts a new layout generation: every kept offset is to be checked again.
void NewGeneration(RsrcIndex *ix) {
    if (++ix->gen == 0) {
        // After four billion changes the numbers come round: forget every
        // kept generation rather than trust one by accident.
        if (ix->gens) memset(ix->gens, 0, size_t(ix->mask + 1) * sizeof(uint32));
        ix->gen = 1;
    }
}

}  // namespace

MgErr RsrcIndexBuild(RsrcIndex *ix, RsrcMap *map, bool hasResources) {
    *ix = RsrcIndex{};
    ix->seed = MixSeed(uint64(reinterpret_cast<uintptr_t>(map)) ^ MixSeed(++gSeedCounter));
    if (!hasResources) {
        ix->built = true;
        return mgNoErr;
    }
    // The type count is read from the type list itself, since the header
    // copy of a map just read from a file says nothing yet.
    int32 nTypes = int32(*RsrcTypeCountWord(map)) + 1;
    RsrcTypeEntry *types = RsrcTypeEntries(map);
    int64 total = 0;
    for (int32 t = 0; t < nTypes; t++) total += RsrcRefCount(&types[t]);
    uint32 capacity = CapacityFor(total);
    if (capacity == 0) return mgErrMemFull;
    if (MgErr err = Rehash(ix, capacity)) return err;
    const uint8 *base = reinterpret_cast<const uint8 *>(map);
    for (int32 t = 0; t < nTypes; t++) {
        uint32 type = types[t].type;
        RsrcRefEntry *refs = RsrcRefList(map, &types[t]);
        for (int32 i = 0, n = RsrcRefCount(&types[t]); i < n; i++) {
            // Handle words read from a file are stale: the opener clears them.
            RsrcIndexSlot s = {type, refs[i].id, uint32(reinterpret_cast<const uint8 *>(&refs[i]) - base), nullptr};
            Place(ix, s, ix->gen);
        }
    }
    ix->count = int32(total);
    ix->built = true;
    return mgNoErr;
}

void RsrcIndexDispose(RsrcIndex *ix) {
    if (ix->slots) ParkTable(ix->slots);
    *ix = RsrcIndex{};
}

void RsrcIndexFreeParked() {
    RsrcClearView();
    while (RsrcIndexTableHeader *h = gParked) {
        gParked = h->next;
        AZDisposePtr(reinterpret_cast<UPtr>(h));
    }
}

MgErr RsrcIndexReserveOne(RsrcIndex *ix) {
    if (!ix->built) return mgNoErr;
    uint32 capacity = ix->slots ? ix->mask + 1 : 0;
    if (Holds(capacity, int64(ix->count) + 1)) return mgNoErr;
    uint32 wanted = CapacityFor(int64(ix->count) + 1);
    if (wanted == 0) return mgErrMemFull;
    return Rehash(ix, wanted);
}

void RsrcIndexInsert(RsrcIndex *ix, uint32 type, int32 id, uint32 entryAt, UHandle h) {
    if (!ix->built) return;
    QB_ASSERT(ix->slots && Holds(uint64(ix->mask) + 1, int64(ix->count) + 1));
    NewGeneration(ix);
    Place(ix, RsrcIndexSlot{type, id, entryAt, h}, ix->gen);
    ix->count++;
}

/*
 * RsrcIndexRemove --
 *     Takes (type, id) out of the table and moves later members of its probe
 *     run back, so that every entry stays reachable from its home slot
 *     without markers of removed ones.
 */
void RsrcIndexRemove(RsrcIndex *ix, uint32 type, int32 id) {
    if (!ix->built || ix->count == 0) return;
    NewGeneration(ix);
    uint32 hole = RsrcIndexHome(*ix, type, id);
    for (;; hole = (hole + 1) & ix->mask) {
        const RsrcIndexSlot &s = ix->slots[hole];
        if (s.entryAt == 0) {
            DBAssert(kDBSource, __LINE__, "resource missing from its index");
            return;
        }
        if (s.id == id && s.type == type) break;
    }
    for (uint32 next = (hole + 1) & ix->mask; ix->slots[next].entryAt != 0; next = (next + 1) & ix->mask) {
        uint32 home = RsrcIndexHome(*ix, ix->slots[next].type, ix->slots[next].id);
        // The slot may fill the hole unless its home lies cyclically in
        // (hole, next].
        bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (stays) continue;
        RsrcStoreSlot(&ix->slots[hole], ix->slots[next]);
        ix->gens[hole] = ix->gens[next];
        hole = next;
    }
    RsrcStoreSlot(&ix->slots[hole], RsrcIndexSlot{});
    ix->gens[hole] = 0;
    ix->count--;
}

void RsrcIndexClear(RsrcIndex *ix) {
    if (!ix->built) return;
    if (ix->slots) {
        RsrcClearSlots(ix->slots, ix->mask + 1);
        memset(ix->gens, 0, size_t(ix->mask + 1) * sizeof(uint32));
    }
    ix->count = 0;
}

RsrcRefEntry *RsrcIndexEntry(RsrcFileRec *rec, RsrcIndexSlot *s, uint32 type, int32 id) {
    RsrcIndex &ix = rec->index;
    uint32 i = uint32(s - ix.slots);
    if (ix.gens[i] == ix.gen) return reinterpret_cast<RsrcRefEntry *>(rec->map + s->entryAt);
    RsrcMap *map = RsrcMapOf(rec);
    RsrcTypeEntry *t = RsrcMapHasResources(map) ? RsrcFindType(map, type) : nullptr;
    int32 at = t ? RsrcFindId(map, t, id) : -1;
    if (at < 0) {
        DBAssert(kDBSource, __LINE__, "indexed resource missing from its map");
        return nullptr;
    }
    RsrcRefEntry *e = RsrcRefList(map, t) + at;
    RsrcStoreWord(&s->entryAt, uint32(reinterpret_cast<uint8 *>(e) - rec->map));
    ix.gens[i] = ix.gen;
    return e;
}
