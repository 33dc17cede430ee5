// Resource maps in memory: checking an untrusted map once when its file is
// opened, finding types and ids in it, finding the entry that holds a loaded
// handle among all open files, and the last-found resource.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/qbfile_internal.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbrsrc_internal.h"

static const char kDBSource[] = "resource";

namespace {

// The smallest map that holds resources: the map header, the type count,
// one type entry and one reference entry.
constexpr int64 kMinMapWithResources =
    kRsrcMapHeaderSize + int64(sizeof(be32)) + int64(sizeof(RsrcTypeEntry)) + int64(sizeof(RsrcRefEntry));

int32 CompareUInt32(const void *a, const void *b) {
    uint32 x = *static_cast<const uint32 *>(a);
    uint32 y = *static_cast<const uint32 *>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The id compare of BinSearch: key is an int32, element a reference entry.
int32 CompareIdToEntry(const void *key, const void *element) {
    int32 id = *static_cast<const int32 *>(key);
    int32 other = static_cast<const RsrcRefEntry *>(element)->id;
    return id < other ? -1 : id > other ? 1 : 0;
}

// True when some type occurs twice among n type entries (sorted copy).
MgErr CheckTypesDistinct(const RsrcTypeEntry *types, int64 n) {
    if (n < 2) return mgNoErr;
    if (n > INT32_MAX / int64(sizeof(uint32))) return mgErrRsrcFileNotFound;
    fileimpl::ZoneUnique<uint32[]> codes(reinterpret_cast<uint32 *>(AZNewPtr(int32(n * int64(sizeof(uint32))))));
    if (!codes) return mgErrMemFull;
    for (int64 i = 0; i < n; i++) codes[i] = types[i].type;
    QSort(codes.get(), int32(n), int32(sizeof(uint32)), CompareUInt32);
    for (int64 i = 1; i < n; i++)
        if (codes[i] == codes[i - 1]) return mgErrRsrcFileNotFound;
    return mgNoErr;
}

}  // namespace

/*
 * RsrcValidateMap -- Checks an untrusted map image before anything trusts it: the type list at its
 * fixed place, every type count, the
 *     reference lists back to back in type-list order with strictly ascending
 *     ids, the name list right behind them, and every name inside the name
 *     list without sharing bytes with another name. Every offset and count is
 *     bounded by mapLength in 64-bit arithmetic.
 * Returns mgNoErr; mgErrRsrcFileNotFound for a malformed map; mgErrMemFull when working memory
 * cannot be had.
 */
MgErr RsrcValidateMap(const uint8 *bytes, int64 mapLength) {
    if (!bytes || mapLength < kMinMapWithResources || mapLength > INT32_MAX) return mgErrRsrcFileNotFound;
    const RsrcMap *map = reinterpret_cast<const RsrcMap *>(bytes);
    if (int32(map->typeListOffset) != kRsrcMapHeaderSize) return mgErrRsrcFileNotFound;

    const uint8 *typeList = bytes + kRsrcMapHeaderSize;
    int32 typesMinus1 = *reinterpret_cast<const be32 *>(typeList);
    if (typesMinus1 < 0) return mgErrRsrcFileNotFound;
    int64 nTypes = int64(typesMinus1) + 1;
    int64 refListStart = int64(sizeof(be32)) + nTypes * int64(sizeof(RsrcTypeEntry));
    if (kRsrcMapHeaderSize + refListStart > mapLength) return mgErrRsrcFileNotFound;
    const RsrcTypeEntry *types = reinterpret_cast<const RsrcTypeEntry *>(typeList + sizeof(be32));

    // Reference lists: each type's list starts where the previous one ended.
    int64 expected = refListStart;
    int64 nNamed = 0;
    for (int64 i = 0; i < nTypes; i++) {
        int32 countMinus1 = types[i].countMinus1;
        if (countMinus1 < 0) return mgErrRsrcFileNotFound;
        if (int64(int32(types[i].refListOffset)) != expected) return mgErrRsrcFileNotFound;
        int64 count = int64(countMinus1) + 1;
        int64 end = expected + count * int64(sizeof(RsrcRefEntry));
        if (kRsrcMapHeaderSize + end > mapLength) return mgErrRsrcFileNotFound;
        const RsrcRefEntry *refs = reinterpret_cast<const RsrcRefEntry *>(typeList + expected);
        for (int64 j = 0; j < count; j++) {
            if (j > 0 && int32(refs[j].id) <= int32(refs[j - 1].id)) return mgErrRsrcFileNotFound;
            if (int32(refs[j].nameOffset) != kRsrcNoName) nNamed++;
        }
        expected = end;
    }
    int64 refsEnd = kRsrcMapHeaderSize + expected;

    // The name list runs from its offset to the end of the map.
    int32 nameListOffset = map->nameListOffset;
    if (nameListOffset == 0) {
        if (refsEnd != mapLength || nNamed > 0) return mgErrRsrcFileNotFound;
    } else if (int64(nameListOffset) != refsEnd) {
        return mgErrRsrcFileNotFound;
    }
    if (nNamed > 0) {
        int64 nameListLength = mapLength - nameListOffset;
        const uint8 *names = bytes + nameListOffset;
        // One bit per name-list byte: set once a name covers it.
        fileimpl::ZoneUnique<uint8[]> used(AZNewPClr(int32(nameListLength / 8 + 1)));
        if (!used) return mgErrMemFull;
        const RsrcRefEntry *refs = reinterpret_cast<const RsrcRefEntry *>(typeList + refListStart);
        int64 nRefs = (refsEnd - kRsrcMapHeaderSize - refListStart) / int64(sizeof(RsrcRefEntry));
        for (int64 j = 0; j < nRefs; j++) {
            int32 off = refs[j].nameOffset;
            if (off == kRsrcNoName) continue;
            if (off < 0 || off >= nameListLength) return mgErrRsrcFileNotFound;
            int64 end = int64(off) + 1 + names[off];
            if (end > nameListLength) return mgErrRsrcFileNotFound;
            for (int64 k = off; k < end; k++) {
                uint8 bit = uint8(1u << (k & 7));
                if (used[size_t(k >> 3)] & bit) return mgErrRsrcFileNotFound;
                used[size_t(k >> 3)] |= bit;
            }
        }
    }
    return CheckTypesDistinct(types, nTypes);
}

RsrcTypeEntry *RsrcFindType(RsrcMap *map, uint32 type) {
    int32 n = RsrcTypeCount(map);
    RsrcTypeEntry *types = n > 0 ? RsrcTypeEntries(map) : nullptr;
    for (int32 i = 0; i < n; i++)
        if (uint32(types[i].type) == type) return &types[i];
    return nullptr;
}

int32 RsrcFindId(RsrcMap *map, const RsrcTypeEntry *t, int32 id) {
    return BinSearch(RsrcRefList(map, t), RsrcRefCount(t), int32(sizeof(RsrcRefEntry)), &id, CompareIdToEntry);
}

namespace {

// The payload of ref when it is an open single file, without any message.
RsrcFileRec *SingleFile(RsrcFileRefnum ref) {
    UPtr payload = nullptr;
    if (MCGetCookieInfoPtr(gRsrcJar, ref, &payload) != 0 || !payload) return nullptr;
    auto *rec = reinterpret_cast<RsrcFileRec *>(payload);
    return rec->kind == kRsrcSingleFile ? rec : nullptr;
}

// The entry of the last-found resource when it still holds h.
bool FindLastFound(UHandle h, RsrcFileRefnum *ref, RsrcFileRec **recOut, RsrcTypeEntry **typeOut,
                   RsrcRefEntry **entryOut) {
    if (h != gRsrcLastFound.handle.load(std::memory_order_relaxed)) return false;
    RsrcFileRefnum lastRef = gRsrcLastFound.refnum.load(std::memory_order_relaxed);
    uint32 lastType = gRsrcLastFound.type.load(std::memory_order_relaxed);
    int32 lastId = gRsrcLastFound.id.load(std::memory_order_relaxed);
    RsrcFileRec *rec = SingleFile(lastRef);
    if (!rec) return false;
    RsrcRefEntry *e = RsrcFindEntry(rec, lastType, lastId);
    if (!e || e->handle.get() != h) return false;
    RsrcTypeEntry *t = RsrcFindType(RsrcMapOf(rec), lastType);
    if (!t) return false;
    *ref = lastRef;
    *recOut = rec;
    *typeOut = t;
    *entryOut = e;
    return true;
}

}  // namespace

/*
 * RsrcFindHandle --
 *     Finds the reference entry that holds h: first the last-found resource,
 *     then every open single file in the jar's order, each type and entry in
 *     map order.
 * Returns mgNoErr with the outputs (any may be null) set; mgErrRsrcNotFound for a null handle or
 * one attached to no open file; mgErrMemFull when the refnum list cannot be made.
 */
MgErr RsrcFindHandle(UHandle h, RsrcFileRefnum *refOut, RsrcFileRec **recOut, RsrcTypeEntry **typeOut,
                     RsrcRefEntry **entryOut) {
    if (!h) return mgErrRsrcNotFound;
    RsrcFileRefnum ref = kNoRsrcFile;
    RsrcFileRec *rec = nullptr;
    RsrcTypeEntry *type = nullptr;
    RsrcRefEntry *entry = nullptr;
    bool found = FindLastFound(h, &ref, &rec, &type, &entry);
    if (!found) {
        if (MgErr err = MCGetCookieList(gRsrcJar, &gRsrcCookieList)) return err;
        const auto *words = reinterpret_cast<const uint32 *>(*gRsrcCookieList);
        int32 nRefnums = int32(words[0]);
        for (int32 r = 0; r < nRefnums && !found; r++) {
            RsrcFileRec *candidate = SingleFile(words[1 + r]);
            if (!candidate) continue;
            RsrcMap *map = RsrcMapOf(candidate);
            int32 nTypes = RsrcTypeCount(map);
            for (int32 t = 0; t < nTypes && !found; t++) {
                RsrcTypeEntry *te = RsrcTypeEntries(map) + t;
                RsrcRefEntry *refs = RsrcRefList(map, te);
                int32 n = RsrcRefCount(te);
                for (int32 i = 0; i < n; i++) {
                    if (refs[i].handle.get() == h) {
                        ref = words[1 + r];
                        rec = candidate;
                        type = te;
                        entry = &refs[i];
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    if (!found) return mgErrRsrcNotFound;
    QB_ASSERT(rec->kind == kRsrcSingleFile);
    if (refOut) *refOut = ref;
    if (recOut) *recOut = rec;
    if (typeOut) *typeOut = type;
    if (entryOut) *entryOut = entry;
    return mgNoErr;
}
