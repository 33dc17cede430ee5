// Reading resources: loading items from the data area in memory (read at
// open or mapped), a memory image or the file; finding resources by id, name and index; the items of string,
// long-string and path lists; and the operations on loaded handles.
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc_internal.h"

static const char kDBSource[] = "resource";

/*
 * RsrcReadItem --
 *     Reads the item at itemOffset of the data area into a new AZ handle:
 *     from memory when the data area was read at open, is mapped or is an
 *     image, else from the file. The item's length word and its bytes must lie within the map's
 *     data length.
 * Returns mgNoErr; mgErrEOF for an item past the data length; mgErrMemFull for memory; file errors.
 */
MgErr RsrcReadItem(RsrcFileRec *rec, uint32 itemOffset, UHandle *out) {
    *out = nullptr;
    RsrcMap *map = RsrcMapOf(rec);
    int64 dataOffset = uint32(map->header.dataOffset);
    int64 dataLength = uint32(map->header.dataLength);
    if (int64(itemOffset) + 4 > dataLength) return mgErrEOF;
    ube32 lengthWord;
    const int64 at = dataOffset + itemOffset;
    if (rec->dataBase) {
        memcpy(&lengthWord, rec->dataBase + itemOffset, sizeof lengthWord);
    } else {
        if (!rec->file) return mgErrEOF;
        if (at + 4 > INT32_MAX) return mgErrEOF;
        int32 actual = 0;
        if (MgErr err = FMReadAt(rec->file, int32(at), int32(sizeof lengthWord), &actual, &lengthWord)) return err;
    }
    int64 length = uint32(lengthWord);
    if (int64(itemOffset) + 4 + length > dataLength) return mgErrEOF;
    UHandle h = AZNewHandle(int32(length));
    if (!h) return mgErrMemFull;
    if (rec->dataBase) {
        memcpy(*h, rec->dataBase + itemOffset + 4, size_t(length));
    } else {
        int32 actual = 0;
        if (MgErr err = FMReadAt(rec->file, int32(at + 4), int32(length), &actual, *h)) {
            AZDisposeHandle(h);
            return err;
        }
    }
    *out = h;
    return mgNoErr;
}

MgErr RsrcLoadEntry(RsrcFileRec *rec, uint32 type, RsrcRefEntry *entry) {
    if (entry->handle.get()) {
        QB_ASSERT(!entry->handle.get());
        return mgNoErr;
    }
    UHandle h = nullptr;
    if (MgErr err = RsrcReadItem(rec, entry->dataOffset, &h)) return err;
    RsrcSetEntryHandle(rec, type, entry, h);
    return mgNoErr;
}

namespace {

// The name of an unnamed resource.
const uint8 kNoName[1] = {0};

// The entry of type and id in one file, loaded; mgErrRsrcNotFound when there is none.
// *loadedHere tells whether this call loaded it.
MgErr GetEntry(RsrcFileRefnum ref, RsrcFileRec *rec, uint32 type, int32 id, RsrcRefEntry **out,
               bool *loadedHere = nullptr) {
    RsrcRefEntry *e = RsrcFindEntry(rec, type, id);
    if (!e) return mgErrRsrcNotFound;
    bool load = !e->handle.get();
    if (load) {
        if (MgErr err = RsrcLoadEntry(rec, type, e)) return err;
    }
    if (loadedHere) *loadedHere = load;
    RsrcSetLastFound(ref, type, e->handle, id);
    *out = e;
    return mgNoErr;
}

// Loads the index-th entry (from 1, id order) of a type, or the first whose
// name equals name when name is given.
MgErr GetEntryBy(RsrcFileRefnum ref, const char *op, uint32 type, int32 index, ConstPStr name, UHandle *h) {
    if (!h) return mgErrArg;
    *h = nullptr;
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, op, &rec)) return err;
    RsrcMap *map = RsrcMapOf(rec);
    RsrcTypeEntry *t = RsrcMapHasResources(map) ? RsrcFindType(map, type) : nullptr;
    if (!t) return mgErrRsrcNotFound;
    RsrcRefEntry *refs = RsrcRefList(map, t);
    int32 n = RsrcRefCount(t);
    RsrcRefEntry *e = nullptr;
    if (name) {
        for (int32 i = 0; i < n && !e; i++) {
            const uint8 *entryName = RsrcEntryName(map, &refs[i]);
            if (PStrEqual(entryName ? entryName : kNoName, name)) e = &refs[i];
        }
    } else if (index >= 1 && index <= n) {
        e = &refs[index - 1];
    }
    if (!e) return mgErrRsrcNotFound;
    if (!e->handle.get()) {
        if (MgErr err = RsrcLoadEntry(rec, type, e)) return err;
    }
    RsrcSetLastFound(ref, type, e->handle, e->id);
    *h = e->handle;
    return mgNoErr;
}

// Frees the copy of an entry of type that the caller's own call loaded,
// unless it is marked changed (its data would be lost).
void ReleaseIfLoadedHere(RsrcFileRec *rec, uint32 type, RsrcRefEntry *e, bool loadedHere) {
    if (!loadedHere || (uint32(e->attrs) & kRsrcAttrChanged)) return;
    UHandle h = e->handle;
    gRsrcLastFound.Forget(h);
    RsrcSetEntryHandle(rec, type, e, nullptr);
    AZDisposeHandle(h);
}

int64 RoundUp4(int64 n) { return (n + 3) & ~int64(3); }

// The bytes of a loaded resource.
const uint8 *BodyOf(const RsrcRefEntry *e, int32 *size) {
    UHandle h = e->handle;
    *size = AZGetHandleSize(h);
    return *h;
}

// A resource found, and loaded when it was not, for a reader that takes
// items out of its body; the caller holds the resource lock.
struct FoundBody {
    RsrcFileRec *rec = nullptr;
    RsrcRefEntry *e = nullptr;
    uint32 type = 0;
    bool loadedHere = false;  // this lookup loaded it
    const uint8 *bytes = nullptr;
    int32 size = 0;

    // Checks ref for the routine op and finds (type, id). Returns mgNoErr or
    // the refnum check's or GetEntry's error.
    MgErr Find(RsrcFileRefnum ref, const char *op, uint32 t, int32 id) {
        type = t;
        if (MgErr err = RsrcCheckRefnum(ref, op, &rec)) return err;
        if (MgErr err = GetEntry(ref, rec, type, id, &e, &loadedHere)) return err;
        bytes = BodyOf(e, &size);
        return mgNoErr;
    }
    // Frees the copy again when this lookup loaded it, so that the file is
    // left as it was found.
    void ReleaseIfLoadedHere() const { ::ReleaseIfLoadedHere(rec, type, e, loadedHere); }
};

// Item index (from 1) of a stored 'STR#' body; mgErrRsrcNotFound outside the count, mgErrEOF when
// the strings run past the body.
MgErr StrListItem(const uint8 *body, int32 size, int32 index, const uint8 **item) {
    if (size < 2) return mgErrEOF;
    int32 count = *reinterpret_cast<const be16 *>(body);
    if (index < 1 || index > count) return mgErrRsrcNotFound;
    int64 off = 2;
    for (int32 i = 1; i < index; i++) {
        if (off >= size) return mgErrEOF;
        off += 1 + int64(body[off]);
    }
    if (off >= size || off + 1 + body[off] > size) return mgErrEOF;
    *item = body + off;
    return mgNoErr;
}

// Item index (from 1) of a stored 'LST#' body: its offset and length; mgErrRsrcNotFound
// outside the count, mgErrEOF when the items run past the body.
MgErr LStrListItem(const uint8 *body, int32 size, int32 index, int64 *itemOff, int32 *itemLen) {
    if (size < 4) return mgErrEOF;
    int32 count = *reinterpret_cast<const be32 *>(body);
    if (index < 1 || index > count) return mgErrRsrcNotFound;
    int64 off = 4;
    for (int32 i = 1;; i++) {
        if (off + 4 > size) return mgErrEOF;
        int32 n = *reinterpret_cast<const be32 *>(body + off);
        if (n < 0 || off + 4 + n > size) return mgErrEOF;
        if (i == index) {
            *itemOff = off + 4;
            *itemLen = n;
            return mgNoErr;
        }
        off += 4 + RoundUp4(n);
    }
}

// Item index (from 1) of a stored 'PTH#' body: its offset. mgErrRsrcNotFound outside the
// count; mgErrMemCorrupt when an item up to the chosen one is not a 'PTH0' record inside
// the body.
MgErr PathListItem(const uint8 *body, int32 size, int32 index, int64 *itemOff) {
    if (size < 4) return mgErrMemCorrupt;
    int32 count = *reinterpret_cast<const be32 *>(body);
    if (index < 1 || index > count) return mgErrRsrcNotFound;
    int64 off = 4;
    for (int32 i = 1;; i++) {
        if (off + 8 > size) return mgErrMemCorrupt;
        if (uint32(*reinterpret_cast<const ube32 *>(body + off)) != kPathFlatTag) return mgErrMemCorrupt;
        int32 n = *reinterpret_cast<const be32 *>(body + off + 4);
        if (n < 0 || off + 8 + n > size) return mgErrMemCorrupt;
        if (i == index) {
            *itemOff = off;
            return mgNoErr;
        }
        off += 8 + RoundUp4(n);
    }
}

// Unflattens a path resource's bytes into a new path.
// Returns mgNoErr; mgErrMemFull when memory fails; mgErrMemCorrupt when the
// bytes do not hold a whole path.
MgErr UnflattenPath(const uint8 *bytes, int64 avail, FPath *path) {
    FPath p = nullptr;
    int32 used = 0;
    if (MgErr err = FUnFlattenPathChecked(bytes, &p, avail < INT32_MAX ? int32(avail) : INT32_MAX - 1, &used))
        return err;
    *path = p;
    return mgNoErr;
}

// Takes the handle h of the entry e (of the given type in rec) out of the
// file's keeping, when it may leave it: a changed entry is an assertion
// failure (mgErrArg when it returns) and stays attached. The lock is held.
MgErr DetachEntryLocked(RsrcFileRec *rec, uint32 type, RsrcRefEntry *e, UHandle h) {
    if (uint32(e->attrs) & kRsrcAttrChanged) {
        QB_ASSERT(!(uint32(e->attrs) & kRsrcAttrChanged));
        return mgErrArg;
    }
    RsrcSetEntryHandle(rec, type, e, nullptr);
    gRsrcLastFound.Forget(h);
    return mgNoErr;
}

// A relaxed load of a word that a writer may change meanwhile: the reader
// checks gRsrcSeq afterwards and drops what it read on any change.
inline uint32 LoadWord(const uint32 *w) { return __atomic_load_n(w, __ATOMIC_RELAXED); }

// What a look-up without the lock found out.
enum UnlockedAnswer { kAskLocked, kLoaded, kAbsent };

/*
 * FindUnlocked --
 *     Looks (type, id) up in the file of gRsrcView without the lock: probes
 *     the file's index between two reads of gRsrcSeq and trusts what it saw
 *     only when both saw the same even value. The table probed may have been
 *     replaced meanwhile (it is then parked, never freed, and keeps its
 *     size), so every probe stays inside it.
 * Returns kLoaded with *handleValue the loaded resource's handle word;
 *     kAbsent when the file has no such resource (the locked path would
 *     answer mgErrRsrcNotFound); kAskLocked when the locked path is to
 *     answer: another file, a resource not loaded, or any change seen.
 */
UnlockedAnswer FindUnlocked(RsrcFileRefnum ref, uint32 type, int32 id, uint32 *handleValue) {
    uint32 seq = gRsrcSeq.load(std::memory_order_acquire);
    if ((seq & 1) || ref == kNoRsrcFile || gRsrcView.ref.load(std::memory_order_relaxed) != ref)
        return kAskLocked;
    const RsrcIndexSlot *slots = gRsrcView.slots.load(std::memory_order_relaxed);
    uint64 seed = gRsrcView.seed.load(std::memory_order_relaxed);
    const RsrcIndexTableHeader *header = RsrcIndexHeaderOf(slots);
    uint32 mask = header->mask;
    uint32 i = RsrcIndexHomeAt(seed, header->shift, type, id) & mask;
    UnlockedAnswer answer = kAbsent;
    *handleValue = 0;
    for (uint32 probes = 0;; probes++, i = (i + 1) & mask) {
        const RsrcIndexSlot &s = slots[i];
        if (probes > mask) return kAskLocked;
        if (LoadWord(&s.entryAt) == 0) break;
        if (int32(LoadWord(reinterpret_cast<const uint32 *>(&s.id))) == id && LoadWord(&s.type) == type) {
            *handleValue = LoadWord(&s.handle.value);
            answer = *handleValue ? kLoaded : kAskLocked;
            break;
        }
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (gRsrcSeq.load(std::memory_order_relaxed) != seq) return kAskLocked;
    return answer;
}

/*
 * GetLoadedUnlocked --
 *     RGet without the lock (FindUnlocked) of a resource that is loaded or
 *     missing.
 * Returns true with RGet's answer in *err: mgNoErr with *h and the
 *     last-found resource set as RGet sets them, or mgErrRsrcNotFound;
 *     false (nothing changed) when the locked path is to answer.
 */
bool GetLoadedUnlocked(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h, MgErr *err) {
    uint32 handleValue = 0;
    switch (FindUnlocked(ref, type, id, &handleValue)) {
    case kAskLocked:
        return false;
    case kAbsent:
        *err = mgErrRsrcNotFound;
        return true;
    case kLoaded:
        break;
    }
    UHandle loaded = HandleSlot::SlotValueToHandle(handleValue);
    RsrcSetLastFound(ref, type, loaded, id);
    *h = loaded;
    *err = mgNoErr;
    return true;
}

}  // namespace

namespace {

// RGet's work once the lock is held; *entry gets the resource's reference
// entry when wanted (a loaded resource's is then looked up in the map).
MgErr GetLocked(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h, RsrcFileRec **recOut,
                RsrcRefEntry **entry) {
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RGet", &rec)) return err;
    // GetEntry's work written out, so that finding a loaded resource reads
    // one index slot and nothing of the map.
    RsrcRefEntry *e = nullptr;
    UHandle loaded = nullptr;
    if (rec->index.built) {
        RsrcIndexSlot *s = RsrcIndexFind(rec->index, type, id);
        if (!s) return mgErrRsrcNotFound;
        loaded = s->handle;
        if (!loaded || entry) e = RsrcIndexEntry(rec, s, type, id);
    } else {
        e = RsrcFindEntry(rec, type, id);
        if (!e) return mgErrRsrcNotFound;
        loaded = e->handle;
    }
    if (!loaded) {
        if (!e) return mgErrRsrcNotFound;
        if (MgErr err = RsrcLoadEntry(rec, type, e)) return err;
        loaded = e->handle;
    }
    if (rec->index.built && rec->index.slots) RsrcPublishView(ref, rec->index);
    RsrcSetLastFound(ref, type, loaded, id);
    *h = loaded;
    if (recOut) *recOut = rec;
    if (entry) *entry = e;
    return mgNoErr;
}

}  // namespace

extern "C" MgErr RGet(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h) {
    if (!h) return mgErrArg;
    *h = nullptr;
    MgErr err = mgNoErr;
    if (GetLoadedUnlocked(ref, type, id, h, &err)) return err;
    RsrcLock lock;
    return GetLocked(ref, type, id, h, nullptr, nullptr);
}

extern "C" MgErr RGetDetached(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h) {
    if (!h) return mgErrArg;
    *h = nullptr;
    // A missing resource is answered without the lock; detaching one takes it.
    uint32 handleValue = 0;
    if (FindUnlocked(ref, type, id, &handleValue) == kAbsent) return mgErrRsrcNotFound;
    RsrcLock lock;
    UHandle got = nullptr;
    RsrcFileRec *rec = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = GetLocked(ref, type, id, &got, &rec, &e)) return err;
    // RDetach's work on the entry just found.
    if (!e || e->handle.get() != got) return mgErrRsrcNotFound;
    if (MgErr err = DetachEntryLocked(rec, type, e, got)) return err;
    *h = got;
    return mgNoErr;
}

extern "C" MgErr RGetNamed(RsrcFileRefnum ref, uint32 type, ConstPStr name, UHandle *h) {
    if (!name) {
        if (h) *h = nullptr;
        return mgErrArg;
    }
    return GetEntryBy(ref, "RGetNamed", type, 0, name, h);
}

extern "C" MgErr RGetInd(RsrcFileRefnum ref, uint32 type, int32 index, UHandle *h) {
    return GetEntryBy(ref, "RGetInd", type, index, nullptr, h);
}

extern "C" MgErr RCount(RsrcFileRefnum ref, uint32 type, int32 *count) {
    if (!count) return mgErrArg;
    *count = 0;
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RCount", &rec)) return err;
    RsrcMap *map = RsrcMapOf(rec);
    RsrcTypeEntry *t = RsrcMapHasResources(map) ? RsrcFindType(map, type) : nullptr;
    if (t) *count = RsrcRefCount(t);
    return mgNoErr;
}

extern "C" MgErr RCountTypes(RsrcFileRefnum ref, int32 *count) {
    if (!count) return mgErrArg;
    *count = 0;
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RCountTypes", &rec)) return err;
    *count = RsrcTypeCount(RsrcMapOf(rec));
    return mgNoErr;
}

extern "C" MgErr RGetIndType(RsrcFileRefnum ref, uint32 *type, int32 index) {
    if (!type) return mgErrArg;
    *type = 0;
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RGetIndType", &rec)) return err;
    RsrcMap *map = RsrcMapOf(rec);
    if (index < 1 || index > RsrcTypeCount(map)) return mgErrRsrcNotFound;
    *type = RsrcTypeEntries(map)[index - 1].type;
    return mgNoErr;
}

extern "C" MgErr RGetString(RsrcFileRefnum ref, int32 id, UHandle *h) { return RGet(ref, kRsrcTypeString, id, h); }

/*
 * RGetIndString --
 *     Copies item index (from 1) of 'STR#' id into buf (256 bytes), which is
 *     emptied first. The resource stays loaded.
 * Returns mgNoErr; mgErrRsrcNotFound when the resource is missing or index is outside its count;
 * mgErrEOF when its strings run past its body; RGet's errors.
 */
extern "C" MgErr RGetIndString(RsrcFileRefnum ref, PStr buf, int32 id, int32 index) {
    if (!buf) return mgErrArg;
    buf[0] = 0;
    RsrcLock lock;
    FoundBody found;
    if (MgErr err = found.Find(ref, "RGetIndString", kRsrcTypeStringList, id)) return err;
    const uint8 *item = nullptr;
    if (MgErr err = StrListItem(found.bytes, found.size, index, &item)) return err;
    memcpy(buf, item, size_t(1 + item[0]));
    return mgNoErr;
}

/*
 * RGetIndLString --
 *     Item index (from 1) of 'LST#' id as a new AZ handle {length, bytes}
 *     owned by the caller; *h is cleared first.
 * Returns mgNoErr; mgErrRsrcNotFound when missing or outside the count; mgErrEOF when the items run
 * past the body; mgErrMemFull for memory; RGet's errors. The list stays loaded
 * on success; a failed call frees the copy it loaded itself.
 */
extern "C" MgErr RGetIndLString(RsrcFileRefnum ref, LStrHandle *h, int32 id, int32 index) {
    if (!h) return mgErrArg;
    *h = nullptr;
    RsrcLock lock;
    FoundBody found;
    if (MgErr err = found.Find(ref, "RGetIndLString", kRsrcTypeLStrList, id)) return err;
    int64 off = 0;
    int32 n = 0;
    MgErr err = LStrListItem(found.bytes, found.size, index, &off, &n);
    UHandle out = nullptr;
    if (!err && n > INT32_MAX - int32(sizeof(int32))) err = mgErrMemFull;
    if (!err) {
        out = AZNewHandle(int32(sizeof(int32)) + n);
        if (!out) err = mgErrMemFull;
    }
    if (err) {
        // A failed call leaves the file as it found it.
        found.ReleaseIfLoadedHere();
        return err;
    }
    auto *l = reinterpret_cast<LStrPtr>(*out);
    l->cnt = n;
    memcpy(l->str, found.bytes + off, size_t(n));
    *h = reinterpret_cast<LStrHandle>(out);
    return mgNoErr;
}

/*
 * RGetPath --
 *     A flattened path stored as a resource of any type, as a new path in
 *     *path (cleared first; a stored null path gives null). The resource's
 *     copy is freed again when this call loaded it.
 * Returns mgNoErr; mgErrMemCorrupt when the bytes do not hold a whole path;
 * mgErrMemFull when memory for the path fails; RGet's errors.
 */
extern "C" MgErr RGetPath(RsrcFileRefnum ref, uint32 type, int32 id, FPath *path) {
    if (!path) return mgErrArg;
    *path = nullptr;
    RsrcLock lock;
    FoundBody found;
    if (MgErr err = found.Find(ref, "RGetPath", type, id)) return err;
    MgErr err = UnflattenPath(found.bytes, found.size, path);
    found.ReleaseIfLoadedHere();
    return err;
}

/*
 * RGetIndPath --
 *     Item index (from 1) of 'PTH#' id as a new path in *path (cleared
 *     first). The resource's copy is freed again when this call loaded it.
 * Returns mgNoErr; mgErrRsrcNotFound when missing or outside the count; mgErrMemCorrupt when an
 * item up to the chosen one is not a whole 'PTH0' record; RGet's errors.
 */
extern "C" MgErr RGetIndPath(RsrcFileRefnum ref, FPath *path, int32 id, int32 index) {
    if (!path) return mgErrArg;
    *path = nullptr;
    RsrcLock lock;
    FoundBody found;
    if (MgErr err = found.Find(ref, "RGetIndPath", kRsrcTypePathList, id)) return err;
    int64 off = 0;
    MgErr err = PathListItem(found.bytes, found.size, index, &off);
    if (!err) err = UnflattenPath(found.bytes + off, found.size - off, path);
    found.ReleaseIfLoadedHere();
    return err;
}

// ---- Loaded resources ----

extern "C" MgErr RGetInfo(UHandle h, int32 *id, uint32 *type, PStr name) {
    if (id) *id = 0;
    if (type) *type = 0;
    if (name) name[0] = 0;
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcTypeEntry *t = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, &t, &e)) return err;
    if (id) *id = e->id;
    if (type) *type = t->type;
    const uint8 *entryName = RsrcEntryName(RsrcMapOf(rec), e);
    if (name && entryName) memcpy(name, entryName, size_t(1 + entryName[0]));
    return mgNoErr;
}

extern "C" MgErr RGetAttrs(UHandle h, uint32 *attrs) {
    if (attrs) *attrs = 0;
    RsrcLock lock;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, nullptr, nullptr, &e)) return err;
    if (attrs) *attrs = e->attrs;
    return mgNoErr;
}

extern "C" MgErr RSize(UHandle h, int32 *size) {
    if (size) *size = -1;
    RsrcLock lock;
    if (MgErr err = RsrcFindHandle(h, nullptr, nullptr, nullptr, nullptr)) return err;
    if (size) *size = AZGetHandleSize(h);
    return mgNoErr;
}

extern "C" MgErr RLoad(UHandle h) {
    RsrcLock lock;
    return RsrcFindHandle(h, nullptr, nullptr, nullptr, nullptr);
}

/*
 * RRelease --
 *     Frees the file's copy of a resource; the next RGet loads a new one.
 * Returns mgNoErr; mgErrRsrcNotFound when h is not an attached resource; a resource marked changed
 * is an assertion failure (mgErrArg when it returns) and stays attached.
 */
extern "C" MgErr RRelease(UHandle h) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcTypeEntry *t = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, &t, &e)) return err;
    if (MgErr err = DetachEntryLocked(rec, t->type, e, h)) return err;
    AZDisposeHandle(h);
    return mgNoErr;
}

/*
 * RDetach --
 *     Hands a resource's handle to the caller; the next RGet loads a new copy.
 * Returns as RRelease.
 */
extern "C" MgErr RDetach(UHandle h) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcTypeEntry *t = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, &t, &e)) return err;
    if (MgErr err = DetachEntryLocked(rec, t->type, e, h)) return err;
    return mgNoErr;
}
