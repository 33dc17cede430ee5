// Shared state and helpers of the resource manager's source files (qbrsrc*.cpp):
// the mutex, the jar, the last-found resource, refnum checking, walking a
// map in memory and the index of a map. Only the resource manager (and its
// tests and fuzz target) include this.
#pragma once

#include <atomic>

#include "platform/qbdebug.h"
#include "platform/qbrsrc.h"
#include "platform/qbthread.h"

// ---- The index of an open map ----
//
// Every file opened by ROpenFileRefnum keeps an index of its map, so that a
// resource is found by type and id without scanning the type list and
// searching big-endian entries: an open-addressing table (linear probing,
// at most half full) from (type, id) to a copy of the entry's handle word,
// so that finding a loaded resource reads one slot, and to the byte offset
// of the entry from the first byte of the map. Adding and removing a
// resource enter or take out its slot and move other entries in the map:
// rather than shifting every slot's offset (the whole table on every
// change), they start a new layout generation, and an offset is trusted
// only when it was found in the current one; otherwise the entry is found
// in the map once and the offset kept again. Every change of a handle word
// goes through RsrcSetEntryHandle; attribute and data-offset words live only
// in the map. The table is one block of the application zone, behind a
// header that keeps its size.
//
// RGet finds a loaded resource without the lock (see gRsrcSeq below), so a
// reader may still be probing a table that a writer has just replaced or
// whose file has just closed. Tables are therefore never freed while the
// manager runs: a replaced table is parked and reused for the next table of
// its size, and the parked ones are freed when the manager ends. A table's
// mask and shift never change while its block exists, so a reader that
// loaded a stale table pointer still probes inside it.

struct RsrcIndexSlot {
    uint32 type;
    int32 id;
    uint32 entryAt;      // of the reference entry, from the first byte of the map (valid in
                         // generation gens[slot]); 0: the slot is free
    HandleSlot handle;   // the entry's handle word
};
static_assert(sizeof(RsrcIndexSlot) == 16);

struct RsrcIndex {
    RsrcIndexSlot *slots = nullptr;   // capacity slots, then the gens; null while capacity is 0
    uint32 *gens = nullptr;           // per slot: the layout generation its offset was found in
    uint32 gen = 1;                   // the map's layout generation, never 0
    uint32 mask = 0;                  // capacity - 1
    uint32 shift = 63;                // 64 - log2(capacity); unused without a table
    int32 count = 0;                  // slots in use
    uint64 seed = 0;                  // mixed into every hash
    bool built = false;               // false: the map has no index and is searched
};

// Writers change index slots only through these: RGet's unlocked path may
// read a slot at the same time (and drops what it read when gRsrcSeq moved),
// so every word of a slot is stored as a relaxed atomic.
inline void RsrcStoreWord(uint32 *w, uint32 v) { __atomic_store_n(w, v, __ATOMIC_RELAXED); }
inline void RsrcStoreSlot(RsrcIndexSlot *d, const RsrcIndexSlot &s) {
    RsrcStoreWord(&d->type, s.type);
    RsrcStoreWord(reinterpret_cast<uint32 *>(&d->id), uint32(s.id));
    RsrcStoreWord(&d->entryAt, s.entryAt);
    RsrcStoreWord(&d->handle.value, s.handle.value);
}
inline void RsrcClearSlots(RsrcIndexSlot *slots, uint32 n) {
    for (uint32 i = 0; i < n; i++) RsrcStoreSlot(&slots[i], RsrcIndexSlot{});
}

// What precedes the slots of a table.
struct RsrcIndexTableHeader {
    uint32 mask;                    // capacity - 1, fixed for the block's life
    uint32 shift;                   // 64 - log2(capacity), fixed likewise
    RsrcIndexTableHeader *next;     // in the list of parked tables
};
static_assert(sizeof(RsrcIndexTableHeader) == 16);

inline const RsrcIndexTableHeader *RsrcIndexHeaderOf(const RsrcIndexSlot *slots) {
    return reinterpret_cast<const RsrcIndexTableHeader *>(slots) - 1;
}

// The home slot of (type, id): the top bits of the key times the golden
// ratio (every key bit reaches them), the key first mixed with the index's
// own seed so that no file's ids collide the same way in every process.
inline uint32 RsrcIndexHomeAt(uint64 seed, uint32 shift, uint32 type, int32 id) {
    uint64 k = ((uint64(type) << 32) | uint32(id)) ^ seed;
    return uint32((k * 0x9E3779B97F4A7C15ull) >> shift);
}
inline uint32 RsrcIndexHome(const RsrcIndex &ix, uint32 type, int32 id) {
    return RsrcIndexHomeAt(ix.seed, ix.shift, type, id);
}

// The payload of a refnum. It lives inside the jar and stays put while the
// refnum is open.
struct RsrcFileRec {
    int32 kind;          // kRsrcSingleFile
    File file;           // the open file, or null for a memory image
    UHandle mapH;        // the AZ handle holding the map, or null when the
                         // map lies inside the memory image
    UPtr map;            // first byte of the map; refreshed whenever mapH is
                         // resized
    void *region;        // the read-only mapping of the data area, or the
                         // memory image's UHandle (file null), or null
    UPtr dataBase;       // first byte of the data area in memory (in the
                         // mapping, the image or dataCopy), or null when items
                         // are read from the file
    size_t regionLen;    // length of the mapping or of the memory image
    RsrcIndex index;     // of the map; not built for a refnum made by
                         // RMakeRsrcFileRefnum alone
    UPtr dataCopy;       // the whole of a small read-only file, read at open
                         // (an AZ pointer the record owns; dataBase lies in
                         // it), or null
    int32 dataCopySize = 0;  // the bytes of the dataCopy block
    uint32 copyDate = 0;     // the file's modification date and write
    int32 copyReadOnly = 0;  // protection when dataCopy was read
};

// ---- Manager state, guarded by gRsrcMutex ----

extern MagicCookieJar gRsrcJar;   // payloads are RsrcFileRec
extern ThMutex gRsrcMutex;        // recursive; held by every resource call
extern UHandle gRsrcCookieList;   // kept for listing every refnum of the jar

// The resource most recently found, loaded or added: only a hint for
// finding the entry of a handle, which checks that the entry it names still
// holds the handle. RGet's unlocked path sets it too, so its words are
// atomic; a mix of two settings names an entry that holds the handle or not,
// and either answer is then right.
struct RsrcLastFound {
    std::atomic<RsrcFileRefnum> refnum;
    std::atomic<uint32> type;
    std::atomic<UHandle> handle;
    std::atomic<int32> id;

    void Set(RsrcFileRefnum r, uint32 t, UHandle h, int32 i) {
        refnum.store(r, std::memory_order_relaxed);
        type.store(t, std::memory_order_relaxed);
        handle.store(h, std::memory_order_relaxed);
        id.store(i, std::memory_order_relaxed);
    }
    void Clear() { Set(kNoRsrcFile, 0, nullptr, 0); }
    // Forgets h when it is the last-found handle.
    void Forget(UHandle h) {
        if (handle.load(std::memory_order_relaxed) == h) handle.store(nullptr, std::memory_order_relaxed);
    }
};
extern RsrcLastFound gRsrcLastFound;

// ---- Finding a loaded resource without the lock ----
//
// gRsrcSeq is odd while a thread holds the resource mutex (the outermost
// RsrcLock makes it odd before anything changes and even again after the
// last change), so a reader that saw the same even value before and after
// reading saw no change at all. gRsrcView names the file whose index RGet
// may probe that way: set by RGet's locked path, cleared when that file's
// table is parked or the file closes.
extern std::atomic<uint32> gRsrcSeq;
struct RsrcReadView {
    std::atomic<RsrcFileRefnum> ref;   // kNoRsrcFile: none
    std::atomic<RsrcIndexSlot *> slots;
    std::atomic<uint64> seed;
};
extern RsrcReadView gRsrcView;

// Names ref, whose index ix is built and has a table, as the file of the
// unlocked path. The caller holds the mutex.
inline void RsrcPublishView(RsrcFileRefnum ref, const RsrcIndex &ix) {
    gRsrcView.ref.store(kNoRsrcFile, std::memory_order_relaxed);
    gRsrcView.slots.store(ix.slots, std::memory_order_relaxed);
    gRsrcView.seed.store(ix.seed, std::memory_order_relaxed);
    gRsrcView.ref.store(ref, std::memory_order_relaxed);
}
inline void RsrcClearView() { gRsrcView.ref.store(kNoRsrcFile, std::memory_order_relaxed); }

// Holds the resource mutex for a scope; the outermost one on a thread keeps
// gRsrcSeq odd meanwhile.
struct RsrcLock : ThMutexGuard {
    RsrcLock() : ThMutexGuard(gRsrcMutex) {
        uint32 s = gRsrcSeq.load(std::memory_order_relaxed);
        if (gRsrcMutex && !(s & 1)) {
            gRsrcSeq.store(s + 1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_release);
            fOuter = true;
        }
    }
    ~RsrcLock() {
        if (fOuter) gRsrcSeq.store(gRsrcSeq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    RsrcLock(const RsrcLock &) = delete;
    RsrcLock &operator=(const RsrcLock &) = delete;

private:
    bool fOuter = false;
};

// ---- Walking a map ----
//
// A map in memory has been validated when it was opened (RsrcValidateMap)
// and every change keeps it valid: the type list at kRsrcMapHeaderSize with at
// least one type, each type with at least one resource, the reference lists
// back to back right behind the type list in type-list order, ids strictly
// ascending within a type, every name inside the name list, names never
// sharing bytes, and the name list (when nameListOffset is not 0) starting
// right behind the last reference list. A map whose header copy has a map
// length of 32 or less holds no resources and is kRsrcMapHeaderSize bytes.

inline RsrcMap *RsrcMapOf(const RsrcFileRec *rec) { return reinterpret_cast<RsrcMap *>(rec->map); }

// True when the map holds resources (a type list follows the map header).
inline bool RsrcMapHasResources(const RsrcMap *map) { return map->header.mapLength > uint32(32); }

// The type count word, the first type entry and the reference list of a type.
inline be32 *RsrcTypeCountWord(RsrcMap *map) {
    return reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(map) + int32(map->typeListOffset));
}
inline int32 RsrcTypeCount(RsrcMap *map) {
    return RsrcMapHasResources(map) ? int32(*RsrcTypeCountWord(map)) + 1 : 0;
}
inline RsrcTypeEntry *RsrcTypeEntries(RsrcMap *map) {
    return reinterpret_cast<RsrcTypeEntry *>(RsrcTypeCountWord(map) + 1);
}
inline int32 RsrcRefCount(const RsrcTypeEntry *t) { return int32(t->countMinus1) + 1; }
inline RsrcRefEntry *RsrcRefList(RsrcMap *map, const RsrcTypeEntry *t) {
    return reinterpret_cast<RsrcRefEntry *>(reinterpret_cast<uint8 *>(RsrcTypeCountWord(map)) +
                                            int32(t->refListOffset));
}
// The name of an entry, or null when it has none.
inline const uint8 *RsrcEntryName(RsrcMap *map, const RsrcRefEntry *e) {
    int32 off = e->nameOffset;
    if (off == kRsrcNoName) return nullptr;
    return reinterpret_cast<const uint8 *>(map) + int32(map->nameListOffset) + off;
}

// The type entry of a type (linear scan), or null.
RsrcTypeEntry *RsrcFindType(RsrcMap *map, uint32 type);
// Binary search of id in a type's reference list: the index of the entry, or
// -1 - the index at which it would be inserted.
int32 RsrcFindId(RsrcMap *map, const RsrcTypeEntry *t, int32 id);

// ---- The index (the caller holds gRsrcMutex) ----

// Builds the index of a map that RsrcValidateMap has accepted (hasResources
// false: a map without resources, whose header copy is not looked at).
// Returns: mgNoErr; mgErrMemFull when the table cannot be had (ix is then
// left without a table).
MgErr RsrcIndexBuild(RsrcIndex *ix, RsrcMap *map, bool hasResources);
// Frees the table; the index is then not built.
void RsrcIndexDispose(RsrcIndex *ix);
// Makes room for one more entry, so that the insertion after a change of the
// map cannot fail. Does nothing for an index that is not built.
// Returns: mgNoErr; mgErrMemFull (the index is then unchanged).
MgErr RsrcIndexReserveOne(RsrcIndex *ix);
// Enters (type, id) at entryAt with its handle once the map holds it there;
// room must have been reserved. Starts a new layout generation.
void RsrcIndexInsert(RsrcIndex *ix, uint32 type, int32 id, uint32 entryAt, UHandle h);
// Takes (type, id) out of the index as its entry leaves the map. Starts a
// new layout generation.
void RsrcIndexRemove(RsrcIndex *ix, uint32 type, int32 id);
// The entry of the slot s of (type, id) in rec's built index: at its kept
// offset when that is of the current generation, else found in the map and
// kept.
RsrcRefEntry *RsrcIndexEntry(RsrcFileRec *rec, RsrcIndexSlot *s, uint32 type, int32 id);
// Empties the index, keeping its table (the map lost its last resource).
void RsrcIndexClear(RsrcIndex *ix);
// Frees the parked tables (the manager ends; no call may be running).
void RsrcIndexFreeParked();

// The slot of type and id in a built index, or null.
inline RsrcIndexSlot *RsrcIndexFind(const RsrcIndex &ix, uint32 type, int32 id) {
    if (ix.count == 0) return nullptr;
    for (uint32 i = RsrcIndexHome(ix, type, id);; i = (i + 1) & ix.mask) {
        RsrcIndexSlot &s = ix.slots[i];
        if (s.entryAt == 0) return nullptr;
        if (s.id == id && s.type == type) return &s;
    }
}

// The reference entry of type and id, or null: through the index when it is
// built, else by searching the map.
inline RsrcRefEntry *RsrcFindEntry(RsrcFileRec *rec, uint32 type, int32 id) {
    if (rec->index.built) {
        RsrcIndexSlot *s = RsrcIndexFind(rec->index, type, id);
        if (!s) return nullptr;
        if (rec->index.gens[s - rec->index.slots] == rec->index.gen)
            return reinterpret_cast<RsrcRefEntry *>(rec->map + s->entryAt);
        return RsrcIndexEntry(rec, s, type, id);
    }
    RsrcMap *map = RsrcMapOf(rec);
    if (!RsrcMapHasResources(map)) return nullptr;
    RsrcTypeEntry *t = RsrcFindType(map, type);
    if (!t) return nullptr;
    int32 i = RsrcFindId(map, t, id);
    return i < 0 ? nullptr : RsrcRefList(map, t) + i;
}

// Whether the file has a resource of type and id (a lookup that needs no
// place in the map).
inline bool RsrcHasEntry(RsrcFileRec *rec, uint32 type, int32 id) {
    if (rec->index.built) return RsrcIndexFind(rec->index, type, id) != nullptr;
    return RsrcFindEntry(rec, type, id) != nullptr;
}

// Sets the handle word of entry e, of the given type, in the map and in the
// index.
inline void RsrcSetEntryHandle(RsrcFileRec *rec, uint32 type, RsrcRefEntry *e, UHandle h) {
    e->handle = h;
    if (rec->index.built) {
        if (RsrcIndexSlot *s = RsrcIndexFind(rec->index, type, e->id))
            RsrcStoreWord(&s->handle.value, HandleSlot::HandleToSlotValue(h));
        else
            DBAssert("resource", __LINE__, "resource missing from its index");
    }
}

// ---- Refnums and entries (the caller holds gRsrcMutex) ----

// The refnum that RsrcCheckRefnum last found to be an open single file, and
// its payload (which stays put while the file is open), so that a run of
// calls on one file asks the jar once. Cleared when that file is released
// and when the manager ends.
struct RsrcCheckedRefnum {
    RsrcFileRefnum ref;
    RsrcFileRec *rec;
};
extern RsrcCheckedRefnum gRsrcChecked;

// RsrcCheckRefnum asking the jar.
MgErr RsrcCheckRefnumInJar(RsrcFileRefnum ref, const char *op, RsrcFileRec **rec);

// The payload of a single-file refnum. mgErrRsrcFileNotFound when ref is not an open resource
// file; mgErrArg for a chain (after printing "Tried to call <op> on a resource
// chain").
inline MgErr RsrcCheckRefnum(RsrcFileRefnum ref, const char *op, RsrcFileRec **rec) {
    if (ref == gRsrcChecked.ref && ref != kNoRsrcFile) {
        *rec = gRsrcChecked.rec;
        return mgNoErr;
    }
    return RsrcCheckRefnumInJar(ref, op, rec);
}

// Finds the reference entry holding h among all open files: mgErrRsrcNotFound for a null
// handle or one attached to no open file. Any output may be null.
MgErr RsrcFindHandle(UHandle h, RsrcFileRefnum *ref, RsrcFileRec **rec, RsrcTypeEntry **type,
                     RsrcRefEntry **entry);

// Reads the item at itemOffset (from the start of the data area) into a new
// AZ handle: mgErrEOF when the offset, or its length word, runs past the map's data
// length; mgErrMemFull for memory; file errors as returned. *out is null on failure.
MgErr RsrcReadItem(RsrcFileRec *rec, uint32 itemOffset, UHandle *out);

// Loads the data of the entry of type into its handle word when it has none.
MgErr RsrcLoadEntry(RsrcFileRec *rec, uint32 type, RsrcRefEntry *entry);

inline void RsrcSetLastFound(RsrcFileRefnum ref, uint32 type, UHandle h, int32 id) {
    gRsrcLastFound.Set(ref, type, h, id);
}

// Frees everything an open resource file holds once its changes are written
// or abandoned: every attached resource handle, the mapping of the data area
// (or the memory image, or the copy of the data area), the map handle, the file (its close error is the
// result) and the refnum. The caller holds the mutex.
MgErr RsrcReleaseFile(RsrcFileRefnum ref, RsrcFileRec *rec);

// ---- Validation of untrusted maps ----

// Checks that the map image of mapLength bytes at map is well formed as
// described above (its header copy is not looked at: the opener replaces it
// with the header it has checked).
// mgNoErr, or mgErrRsrcFileNotFound for anything malformed. Reads only
// mapLength bytes.
MgErr RsrcValidateMap(const uint8 *map, int64 mapLength);

// ReadAppMagic on the file at text (operating-system path text): 0 when its
// last 20 bytes are a trailer whose resource offset leaves room for a
// resource header before the trailer, else 1.
int32 RsrcReadTrailer(const char *text, AppTrailer *trailer);
// The same, telling a file that holds no trailer (mgNoErr, *valid false)
// from one that cannot be read (the error, *valid false).
MgErr RsrcReadTrailerFile(const char *text, AppTrailer *trailer, bool *valid);

// RGetFileType of the entry name of the open folder dirFd (a link is
// followed), without making its path: the listing's way to the kinds of a
// folder's files. size is the file's size as the caller's look at it found
// it (a regular file): a file shorter than a header is not opened, and one
// of up to kTypeReadSize bytes is read once, its trailer included.
// Returns: as RGetFileType; mgErrFileIO for what is not a regular file.
constexpr int32 kTypeReadSize = 4096;
MgErr RGetFileTypeAt(int dirFd, const char *name, int64 size, uint32 *type, uint32 *creator);
// RGetFileTypeAt of the regular file open as fd, size bytes long as the
// caller's look at it found it, or -1 when the caller has not looked: the
// file's first kTypeReadSize bytes are read then, and its size asked only
// when it is longer. The descriptor is closed whatever the answer.
MgErr RGetFileTypeOfDescriptor(int fd, int64 size, uint32 *type, uint32 *creator);
