// Shared state and helpers of the resource manager's source files
// (qbrsrc.cpp, qbrsrc_map.cpp, qbrsrc_read.cpp, qbrsrc_write.cpp): the mutex, the jar,
// the last-found resource, refnum checking and walking a map in memory. Only
// the resource manager (and its tests and fuzz target) include this.
#pragma once

#include "platform/qbrsrc.h"
#include "platform/qbthread.h"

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
    UPtr dataBase;       // first byte of the data area in memory, or null when
                         // items are read from the file
    size_t regionLen;    // length of the mapping or of the memory image
};

// ---- Manager state, guarded by gRsrcMutex ----

extern MagicCookieJar gRsrcJar;   // payloads are RsrcFileRec
extern ThMutex gRsrcMutex;        // recursive; held by every resource call
extern UHandle gRsrcCookieList;   // kept for listing every refnum of the jar

// The resource most recently found, loaded or added.
struct RsrcLastFound {
    RsrcFileRefnum refnum;
    uint32 type;
    UHandle handle;
    int32 id;
};
extern RsrcLastFound gRsrcLastFound;

// Holds the resource mutex for a scope.
struct RsrcLock : ThMutexGuard {
    RsrcLock() : ThMutexGuard(gRsrcMutex) {}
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

// ---- Refnums and entries (the caller holds gRsrcMutex) ----

// The payload of a single-file refnum. mgErrRsrcFileNotFound when ref is not an open resource
// file; mgErrArg for a chain (after printing "Tried to call <op> on a resource
// chain").
MgErr RsrcCheckRefnum(RsrcFileRefnum ref, const char *op, RsrcFileRec **rec);

// Finds the reference entry holding h among all open files: mgErrRsrcNotFound for a null
// handle or one attached to no open file. Any output may be null.
MgErr RsrcFindHandle(UHandle h, RsrcFileRefnum *ref, RsrcFileRec **rec, RsrcTypeEntry **type,
                     RsrcRefEntry **entry);

// Reads the item at itemOffset (from the start of the data area) into a new
// AZ handle: mgErrEOF when the offset, or its length word, runs past the map's data
// length; mgErrMemFull for memory; file errors as returned. *out is null on failure.
MgErr RsrcReadItem(RsrcFileRec *rec, uint32 itemOffset, UHandle *out);

// Loads the entry's data into its handle word when it has none.
MgErr RsrcLoadEntry(RsrcFileRec *rec, RsrcRefEntry *entry);

void RsrcSetLastFound(RsrcFileRefnum ref, uint32 type, UHandle h, int32 id);

// Frees everything an open resource file holds once its changes are written
// or abandoned: every attached resource handle, the mapping of the data area
// (or the memory image), the map handle, the file (its close error is the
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
