// Changing resource files in memory: creating an empty file, setting its type
// and creator, adding and removing resources in the map, marking them
// changed, setting their attributes and handing out unused ids. The file on
// disk changes only when it is written (qbrsrc_write_file.cpp).
#include <cerrno>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc_internal.h"
#include "platform/qbrsrc_write.h"

static const char kDBSource[] = "resource";

namespace {

constexpr int32 kTypeEntrySize = int32(sizeof(RsrcTypeEntry));
constexpr int32 kRefEntrySize = int32(sizeof(RsrcRefEntry));
constexpr int32 kTypeCountSize = int32(sizeof(be32));
// The map of a file whose first resource has just been added: the map
// header, the type count, one type entry and one reference entry.
constexpr int32 kFirstEntryOffset = kRsrcMapHeaderSize + kTypeCountSize + kTypeEntrySize;
constexpr int32 kFirstMapSize = kFirstEntryOffset + kRefEntrySize;

// The counter of RUniqueID; guarded by the resource mutex.
int32 gUniqueIDCounter = kRsrcFirstUniqueID;

// The header of an empty resource file.
RsrcFileHeader EmptyHeader(uint32 type, uint32 creator) {
    RsrcFileHeader h;
    h.magic = kRsrcMagic;
    h.lineEnd = kRsrcLineEnd;
    h.version = kRsrcVersion;
    h.type = type;
    h.creator = creator;
    h.mapOffset = uint32(kRsrcHeaderSize);
    h.mapLength = 0;
    h.dataOffset = uint32(kRsrcHeaderSize);
    h.dataLength = 0;
    return h;
}

uint8 *MapBytes(RsrcFileRec *rec) { return rec->map; }

// Resizes the map handle and refreshes the refnum's map pointer.
MgErr ResizeMap(RsrcFileRec *rec, int64 size) {
    if (size > INT32_MAX) return mgErrMemFull;
    if (MgErr err = AZSetHandleSize(rec->mapH, int32(size))) return err;
    rec->map = *rec->mapH;
    return mgNoErr;
}

// The number of reference entries of all types.
int32 TotalRefs(RsrcMap *map) {
    int32 total = 0;
    int32 nTypes = RsrcTypeCount(map);
    for (int32 t = 0; t < nTypes; t++) total += RsrcRefCount(RsrcTypeEntries(map) + t);
    return total;
}

// Removes n bytes at offset at from a map image of *size bytes.
void CutBytes(uint8 *bytes, int32 *size, int32 at, int32 n) {
    memmove(bytes + at, bytes + at + n, size_t(*size - at - n));
    *size -= n;
}

/*
 * AddToMap --
 *     Inserts a reference entry {id, name, changed, data offset 0, h} into the
 *     map: as the first resource of the file, as the only resource of a new
 *     type (whose reference list goes behind all others), or at its place in
 *     the id order of an existing type. The name goes to the end of the name
 *     list. Every offset that the insertion moves is adjusted.
 * Returns mgNoErr; mgErrRsrcAdd when the type already has the id (the map is unchanged);
 * mgErrMemFull when the map cannot grow.
 */
MgErr AddToMap(RsrcFileRec *rec, UHandle h, uint32 type, int32 id, ConstPStr name) {
    int32 nameBytes = (name && name[0] > 0) ? 1 + name[0] : 0;
    RsrcRefEntry entry;
    entry.id = id;
    entry.nameOffset = kRsrcNoName;
    entry.attrs = kRsrcAttrChanged;
    entry.dataOffset = 0;
    entry.handle = h;

    RsrcMap *map = RsrcMapOf(rec);
    if (!RsrcMapHasResources(map)) {
        int32 newSize = kFirstMapSize + nameBytes;
        if (MgErr err = RsrcIndexReserveOne(&rec->index)) return err;
        if (MgErr err = ResizeMap(rec, newSize)) return err;
        uint8 *b = MapBytes(rec);
        map = RsrcMapOf(rec);
        *RsrcTypeCountWord(map) = 0;
        RsrcTypeEntry te;
        te.type = type;
        te.countMinus1 = 0;
        te.refListOffset = kTypeCountSize + kTypeEntrySize;
        memcpy(RsrcTypeEntries(map), &te, sizeof te);
        if (nameBytes) {
            entry.nameOffset = 0;
            memcpy(b + kFirstMapSize, name, size_t(nameBytes));
            map->nameListOffset = kFirstMapSize;
        } else {
            map->nameListOffset = 0;
        }
        memcpy(b + kFirstEntryOffset, &entry, sizeof entry);
        RsrcIndexInsert(&rec->index, type, id, uint32(kFirstEntryOffset), h);
        map->header.mapLength = uint32(newSize);
        map->flags |= kRsrcMapChanged;
        return mgNoErr;
    }

    int32 oldSize = AZGetHandleSize(rec->mapH);
    int32 nTypes = RsrcTypeCount(map);
    int32 refStart = kRsrcMapHeaderSize + kTypeCountSize + nTypes * kTypeEntrySize;
    int32 refEnd = refStart + TotalRefs(map) * kRefEntrySize;
    int32 nameStart = int32(map->nameListOffset) != 0 ? int32(map->nameListOffset) : oldSize;
    int32 nameListLength = oldSize - nameStart;
    QB_ASSERT(nameStart == refEnd);

    // An existing type takes the entry at its place in id order; a new type
    // gets a type entry behind the others and its one-entry reference list
    // behind all other lists.
    RsrcTypeEntry *t = RsrcFindType(map, type);
    int32 index = 0;
    if (t) {
        int32 found = RsrcFindId(map, t, id);
        if (found >= 0) return mgErrRsrcAdd;
        index = -1 - found;
    }
    int32 typeGrow = t ? 0 : kTypeEntrySize;
    int32 grow = typeGrow + kRefEntrySize;
    int32 typeIndex = t ? int32(t - RsrcTypeEntries(map)) : nTypes;
    int32 myListOffset = t ? int32(t->refListOffset) : refEnd - kRsrcMapHeaderSize;
    // Where the entry goes, counted before the type list grows.
    int32 insertAt = kRsrcMapHeaderSize + myListOffset + index * kRefEntrySize;
    if (MgErr err = RsrcIndexReserveOne(&rec->index)) return err;
    if (MgErr err = ResizeMap(rec, int64(oldSize) + grow + nameBytes)) return err;
    uint8 *b = MapBytes(rec);
    map = RsrcMapOf(rec);
    memmove(b + nameStart + grow, b + nameStart, size_t(nameListLength));
    memmove(b + insertAt + grow, b + insertAt, size_t(refEnd - insertAt));
    if (typeGrow) memmove(b + refStart + typeGrow, b + refStart, size_t(insertAt - refStart));
    RsrcTypeEntry *types = RsrcTypeEntries(map);
    for (int32 i = 0; i < nTypes; i++) {
        if (int32(types[i].refListOffset) > myListOffset) types[i].refListOffset += kRefEntrySize;
        types[i].refListOffset += typeGrow;
    }
    if (t) {
        types[typeIndex].countMinus1 += 1;
    } else {
        RsrcTypeEntry te;
        te.type = type;
        te.countMinus1 = 0;
        te.refListOffset = myListOffset + typeGrow;
        memcpy(b + refStart, &te, sizeof te);
        *RsrcTypeCountWord(map) += 1;
    }
    if (nameBytes) {
        entry.nameOffset = nameListLength;
        memcpy(b + oldSize + grow, name, size_t(nameBytes));
    }
    memcpy(b + insertAt + typeGrow, &entry, sizeof entry);
    RsrcIndexInsert(&rec->index, type, id, uint32(insertAt + typeGrow), h);
    if (int32(map->nameListOffset) != 0)
        map->nameListOffset += grow;
    else if (nameBytes)
        map->nameListOffset = oldSize + grow;
    map->header.mapLength = uint32(AZGetHandleSize(rec->mapH));
    map->flags |= kRsrcMapChanged;
    return mgNoErr;
}

/*
 * RemoveFromMap --
 *     Cuts the reference entry e of type t out of the map, with its name and,
 *     when it was the type's only resource, the type entry. Removing the last
 *     resource of the file leaves the bare map header of an empty file.
 *     Every offset that the removal moves is adjusted.
 */
void RemoveFromMap(RsrcFileRec *rec, RsrcTypeEntry *t, RsrcRefEntry *e) {
    RsrcMap *map = RsrcMapOf(rec);
    uint8 *b = MapBytes(rec);
    int32 nTypes = RsrcTypeCount(map);
    if (nTypes == 1 && int32(t->countMinus1) == 0) {
        RsrcIndexClear(&rec->index);
        // Shrinking a block never fails, and the map stays valid either way.
        (void)ResizeMap(rec, kRsrcMapHeaderSize);
        map = RsrcMapOf(rec);
        map->header.mapOffset = uint32(kRsrcHeaderSize);
        map->header.mapLength = 0;
        map->header.dataOffset = uint32(kRsrcHeaderSize);
        map->header.dataLength = 0;
        map->nameListOffset = 0;
        map->flags |= kRsrcMapChanged;
        return;
    }

    int32 size = AZGetHandleSize(rec->mapH);
    int32 typeGone = int32(t->countMinus1) == 0 ? kTypeEntrySize : 0;
    int32 entryAt = int32(reinterpret_cast<uint8 *>(e) - b);
    int32 typeAt = int32(reinterpret_cast<uint8 *>(t) - b);
    int32 removedList = t->refListOffset;
    int32 nameOffset = e->nameOffset;
    int32 nameAt = 0;
    int32 nameBytes = 0;
    if (nameOffset != kRsrcNoName) {
        nameAt = int32(map->nameListOffset) + nameOffset;
        nameBytes = 1 + b[nameAt];
    }

    RsrcIndexRemove(&rec->index, t->type, e->id);

    // Adjust the offsets while everything is still in its old place, the
    // names first: finding the entries needs the old list offsets.
    RsrcTypeEntry *types = RsrcTypeEntries(map);
    if (nameBytes) {
        for (int32 i = 0; i < nTypes; i++) {
            RsrcRefEntry *refs = RsrcRefList(map, &types[i]);
            for (int32 j = 0, n = RsrcRefCount(&types[i]); j < n; j++) {
                int32 off = refs[j].nameOffset;
                if (&refs[j] != e && off != kRsrcNoName && off > nameOffset) refs[j].nameOffset = off - nameBytes;
            }
        }
    }
    for (int32 i = 0; i < nTypes; i++) {
        if (&types[i] == t) continue;
        int32 off = types[i].refListOffset;
        types[i].refListOffset = off - (off > removedList ? typeGone + kRefEntrySize : typeGone);
    }
    if (typeGone)
        *RsrcTypeCountWord(map) -= 1;
    else
        t->countMinus1 -= 1;
    // The name-list offset is 0 while no resource has had a name; it moves
    // only when it names a place.
    if (int32(map->nameListOffset) != 0) map->nameListOffset -= typeGone + kRefEntrySize;

    // Cut from the highest place down so the lower places stay put.
    if (nameBytes) CutBytes(b, &size, nameAt, nameBytes);
    CutBytes(b, &size, entryAt, kRefEntrySize);
    if (typeGone) CutBytes(b, &size, typeAt, kTypeEntrySize);
    (void)ResizeMap(rec, size);
    map = RsrcMapOf(rec);
    map->header.mapLength = uint32(size);
    map->flags |= kRsrcMapChanged;
}

bool IsReadOnly(RsrcFileRec *rec) { return (uint32(RsrcMapOf(rec)->flags) & kRsrcMapReadOnly) != 0; }

}  // namespace

int32 RsrcGetUniqueIDCounter(void) { return gUniqueIDCounter; }
void RsrcSetUniqueIDCounter(int32 value) { gUniqueIDCounter = value; }

/*
 * RCreateFile --
 *     Creates an empty resource file (the bare 32-byte header) with the given
 *     permission bits; an existing file is replaced only when replace is set.
 *     The file is not opened as a resource file. A file that could not get
 *     its whole header (a full disk) is no resource file: once made, it is
 *     removed again when writing or closing fails, so that nothing is left
 *     at path (a replaced file's contents were gone with its replacement).
 * Returns the first error of creating or writing, else that of closing;
 * mgErrDupPath when the file exists and replace is 0.
 */
extern "C" MgErr RCreateFile(FPath path, int32 replace, uint32 creator, uint32 type, int32 permissions) {
    RsrcLock lock;
    File f = nullptr;
    if (MgErr err = FGenericCreate(&f, path, permissions, openReadWrite, denyNeither, nullptr, replace ? 1 : 0))
        return err;
    RsrcFileHeader h = EmptyHeader(type, creator);
    MgErr err = FMWrite(f, kRsrcHeaderSize, nullptr, &h);
    MgErr closeErr = FMClose(f);
    if (!err) err = closeErr;
    // Unlinked as it stands, whatever its permission bits: this call made it.
    char text[kFMaxPathText];
    if (err && FPathToUnixCStr(path, text) == mgNoErr && fsys::Unlink(text) != 0)
        DBPrintf("RCreateFile: the unfinished file %s stays, errno %ld", text, int32(errno));
    return err;
}

/*
 * RSetFileType --
 *     Replaces type and creator in the header at the start of a resource
 *     file.
 * Returns mgNoErr; mgErrRsrcFileNotFound when the file does not begin with a valid header; the read
 * error (mgErrEOF) for a file shorter than a header; other file errors as returned,
 * the first one winning over that of closing.
 */
extern "C" MgErr RSetFileType(FPath path, uint32 type, uint32 creator) {
    RsrcLock lock;
    File f = nullptr;
    if (MgErr err = FMOpen(&f, path, openReadWrite, denyNeither)) return err;
    RsrcFileHeader h;
    MgErr err = FMRead(f, kRsrcHeaderSize, nullptr, &h);
    if (!err && !RsrcHeaderValid(h)) err = mgErrRsrcFileNotFound;
    if (!err) {
        h.type = type;
        h.creator = creator;
        err = FMSeek(f, 0, fStart);
    }
    if (!err) err = FMWrite(f, kRsrcHeaderSize, nullptr, &h);
    MgErr closeErr = FMClose(f);
    return err ? err : closeErr;
}

/*
 * RAdd --
 *     Adds h as a new resource (type, id, optional name) of the file. The
 *     handle then belongs to the file and the resource is marked changed, so
 *     that the next update writes it; it becomes the last-found resource.
 * Returns mgNoErr; mgErrRsrcFileNotFound or mgErrArg for a bad refnum; mgErrRsrcAdd for a null
 * handle, a handle that is already a resource of an open file, or an id the type already has;
 * mgErrFilePerm for a file opened read-only; mgErrMemFull when the map cannot grow.
 */
extern "C" MgErr RAdd(UHandle h, RsrcFileRefnum ref, uint32 type, int32 id, ConstPStr name) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RAdd", &rec)) return err;
    if (!h) return mgErrRsrcAdd;
    if (IsReadOnly(rec) || !rec->mapH) return mgErrFilePerm;
    MgErr found = RsrcFindHandle(h, nullptr, nullptr, nullptr, nullptr);
    if (found == mgNoErr) return mgErrRsrcAdd;
    if (found != mgErrRsrcNotFound) return found;
    if (MgErr err = AddToMap(rec, h, type, id, name)) return err;
    RsrcSetLastFound(ref, type, h, id);
    return mgNoErr;
}

/*
 * RRemove --
 *     Removes the resource that holds h from whichever open file holds it (ref
 *     is only checked). The handle passes to the caller; the item's bytes
 *     leave the file at its next update.
 * Returns mgNoErr; mgErrRsrcFileNotFound or mgErrArg for a bad refnum; mgErrRsrcAdd for a null
 * handle; mgErrRsrcNotFound when h is no resource or the resource is protected; mgErrFilePerm for a
 * file opened read-only.
 */
extern "C" MgErr RRemove(UHandle h, RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RRemove", &rec)) return err;
    if (!h) return mgErrRsrcAdd;
    RsrcFileRec *owner = nullptr;
    RsrcTypeEntry *t = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &owner, &t, &e)) return err;
    if (IsReadOnly(owner) || !owner->mapH) return mgErrFilePerm;
    if (uint32(e->attrs) & kRsrcAttrProtected) return mgErrRsrcNotFound;
    RemoveFromMap(owner, t, e);
    return mgNoErr;
}

// Marks an attached resource changed, so the next update writes its data.
// mgErrRsrcNotFound when h is no resource; mgErrFilePerm for a file opened read-only.
extern "C" MgErr RChanged(UHandle h) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, nullptr, &e)) return err;
    if (IsReadOnly(rec)) return mgErrFilePerm;
    e->attrs |= kRsrcAttrChanged;
    RsrcMapOf(rec)->flags |= kRsrcMapChanged;
    return mgNoErr;
}

// Replaces the attribute word of an attached resource. mgErrRsrcNotFound when h is no
// resource; mgErrFilePerm for a file opened read-only.
extern "C" MgErr RSetAttrs(UHandle h, uint32 attrs) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, nullptr, &e)) return err;
    if (IsReadOnly(rec)) return mgErrFilePerm;
    e->attrs = attrs;
    RsrcMapOf(rec)->flags |= kRsrcMapChanged;
    return mgNoErr;
}

/*
 * RUniqueID --
 *     An id that the type does not use yet in the file: 128 in a file without
 *     resources; otherwise the counter's value, or the first id above it that
 *     the type does not use. The counter (shared by all files and types)
 *     advances by one per id given and never stays below 128.
 * Returns the id, at least 128; kRsrcNoUniqueID (0) when ref is not one open
 * resource file or every id from the counter up to 0x7FFFFFF is taken.
 */
extern "C" int32 RUniqueID(RsrcFileRefnum ref, uint32 type) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (RsrcCheckRefnum(ref, "RUniqueID", &rec) != mgNoErr) return kRsrcNoUniqueID;
    RsrcMap *map = RsrcMapOf(rec);
    if (!RsrcMapHasResources(map)) return kRsrcFirstUniqueID;
    if (gUniqueIDCounter < kRsrcFirstUniqueID) gUniqueIDCounter = kRsrcFirstUniqueID;
    int32 id = gUniqueIDCounter;
    if (RsrcFindType(map, type)) {
        while (RsrcHasEntry(rec, type, id)) {
            if (id >= kRsrcLastUniqueID) return kRsrcNoUniqueID;
            id++;
        }
        if (id > kRsrcLastUniqueID) return kRsrcNoUniqueID;
    }
    // The counter stops at INT32_MAX rather than wrapping below 128.
    if (gUniqueIDCounter < INT32_MAX) gUniqueIDCounter++;
    return id;
}
