// Writing resource files: the complete new image (header, data items, map) of
// a changed file goes into a new file that replaces the old one in one step,
// so the old file stays whole until the new one is; writing one changed item
// early; reserving disk space; closing a file after its last update.
#include <cstring>
#include <memory>
#include <new>

#include "platform/qbfile_internal.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbrsrc_internal.h"
#include "platform/qbrsrc_write.h"

static const char kDBSource[] = "resource";

namespace {

constexpr int32 kItemBufferSize = 4096;
constexpr int32 kPreAllocBufferSize = 10240;
// Every offset of a resource file is a file position of the file manager.
constexpr int64 kMaxFileSize = INT32_MAX;

RsrcUpdateStepHook gUpdateStepHook = nullptr;

// The size an item of n data bytes takes in the data area: the length word
// and the bytes, padded to a multiple of 4.
int64 ItemSize(int64 n) { return (n + 7) & ~int64(3); }

// Writes into the new image of a file, counting the steps for the test seam.
struct ImageWriter {
    File file;
    int32 step = 0;

    MgErr Step() {
        if (!gUpdateStepHook) return mgNoErr;
        return gUpdateStepHook(step++);
    }
    MgErr Write(const void *bytes, int32 n) {
        if (MgErr err = Step()) return err;
        return FMWrite(file, n, nullptr, bytes);
    }
};

/*
 * WriteItem --
 *     Writes one item {length n, n bytes, zero padding to a multiple of 4} at
 *     the file's position: the length word and the first bytes through one
 *     cleared 4096-byte buffer, so a small item costs one write, then the rest
 *     of a larger item.
 */
template <typename Writer>
MgErr WriteItem(Writer &w, const uint8 *data, int32 n) {
    uint8 buf[kItemBufferSize] = {};
    ube32 length = uint32(n);
    memcpy(buf, &length, sizeof length);
    int32 first = n < kItemBufferSize - 4 ? n : kItemBufferSize - 4;
    if (first > 0) memcpy(buf + 4, data, size_t(first));
    if (MgErr err = w.Write(buf, int32(ItemSize(first)))) return err;
    if (n <= first) return mgNoErr;
    int32 rest = n - first;
    int32 whole = rest & ~3;
    if (whole > 0) {
        if (MgErr err = w.Write(data + first, whole)) return err;
    }
    if (rest > whole) {
        uint8 tail[4] = {};
        memcpy(tail, data + first + whole, size_t(rest - whole));
        if (MgErr err = w.Write(tail, 4)) return err;
    }
    return mgNoErr;
}

// The data of an entry: its loaded handle, or a temporary copy read from the
// file, freed by the holder.
struct ItemData {
    UHandle temp = nullptr;
    const uint8 *bytes = nullptr;
    int32 length = 0;

    ~ItemData() {
        if (temp) AZDisposeHandle(temp);
    }
    MgErr Get(RsrcFileRec *rec, const RsrcRefEntry *e) {
        UHandle h = e->handle;
        if (!h) {
            if (MgErr err = RsrcReadItem(rec, e->dataOffset, &temp)) return err;
            h = temp;
        }
        length = AZGetHandleSize(h);
        if (length < 0) return mgErrZone;
        bytes = *h;
        return mgNoErr;
    }
};

// Orders entry pointers by the data offset of their items.
int32 CompareDataOffsets(const void *a, const void *b) {
    uint32 x = (*static_cast<RsrcRefEntry *const *>(a))->dataOffset;
    uint32 y = (*static_cast<RsrcRefEntry *const *>(b))->dataOffset;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Only a resource file that begins at the start of its file is written: the
// writer lays out the whole file, and an appended resource file (behind an
// executable) must never be cut off from what precedes it.
MgErr CheckStartsFile(File f) {
    RsrcFileHeader h;
    int32 actual = 0;
    MgErr err = FMSeek(f, 0, fStart);
    if (!err) err = FMRead(f, kRsrcHeaderSize, &actual, &h);
    if (err == mgErrEOF) return mgErrFilePerm;
    if (err) return err;
    return RsrcHeaderValid(h) ? mgNoErr : mgErrFilePerm;
}

// What a written image changes in the map once it has replaced the old file.
struct ImagePlan {
    int32 nEntries = 0;
    fileimpl::ZoneUnique<RsrcRefEntry *[]> entries;
    fileimpl::ZoneUnique<uint32[]> offsets;   // new data offset of each entry
    uint32 dataLength = 0;
    uint32 mapOffset = 0;
    uint32 mapLength = 0;
};

/*
 * CollectEntries --
 *     The reference entries in the order their items go into the new image:
 *     unchanged items first in the order of their old data offsets, so items
 *     that already lie at the start of the data area keep their offsets,
 *     then the changed ones.
 * Returns mgNoErr; mgErrMemFull when the array cannot be had.
 */
MgErr CollectEntries(RsrcMap *map, ImagePlan *plan) {
    int32 nTypes = RsrcTypeCount(map);
    int64 total = 0;
    for (int32 t = 0; t < nTypes; t++) total += RsrcRefCount(RsrcTypeEntries(map) + t);
    if (total > INT32_MAX / int64(sizeof(RsrcRefEntry *))) return mgErrMemFull;
    plan->entries.reset(reinterpret_cast<RsrcRefEntry **>(AZNewPtr(int32(total * int64(sizeof(RsrcRefEntry *))))));
    plan->offsets.reset(reinterpret_cast<uint32 *>(AZNewPtr(int32(total * int64(sizeof(uint32))))));
    if (!plan->entries || !plan->offsets) return mgErrMemFull;
    RsrcRefEntry **list = plan->entries.get();
    int32 n = 0;
    for (int32 t = 0; t < nTypes; t++) {
        RsrcTypeEntry *te = RsrcTypeEntries(map) + t;
        RsrcRefEntry *refs = RsrcRefList(map, te);
        for (int32 i = 0, count = RsrcRefCount(te); i < count; i++) list[n++] = &refs[i];
    }
    QB_ASSERT(n == total);
    plan->nEntries = n;

    // Unchanged entries to the front, changed ones to the back.
    int32 left = 0;
    int32 right = n - 1;
    for (;;) {
        while (left < n && !(uint32(list[left]->attrs) & kRsrcAttrChanged)) left++;
        while (right >= 0 && (uint32(list[right]->attrs) & kRsrcAttrChanged)) right--;
        if (left >= right) break;
        RsrcRefEntry *swap = list[left];
        list[left++] = list[right];
        list[right--] = swap;
    }
    int32 unchanged = 0;
    for (int32 i = 0; i < n; i++)
        if (!(uint32(list[i]->attrs) & kRsrcAttrChanged)) unchanged++;
    QSort(list, unchanged, int32(sizeof(RsrcRefEntry *)), CompareDataOffsets);
    return mgNoErr;
}

/*
 * WriteImage --
 *     Writes the complete resource file into w's new file: a header, every
 *     item (from its handle, or read from the old file), and a copy of the
 *     map that holds the new offsets and no changed bits; the header last.
 *     The map itself is not touched: the plan says what to change in it once
 *     the image is in place.
 * Returns mgNoErr; mgErrFileIO when the file would outgrow the offsets of the format; mgErrMemFull
 * for memory; mgErrEOF for an item that runs past the old data area; file errors.
 */
MgErr WriteImage(RsrcFileRec *rec, ImageWriter &w, ImagePlan *plan) {
    RsrcMap *map = RsrcMapOf(rec);
    if (!RsrcMapHasResources(map)) {
        RsrcFileHeader h;
        memcpy(&h, &map->header, sizeof h);
        h.mapOffset = uint32(kRsrcHeaderSize);
        h.mapLength = 0;
        h.dataOffset = uint32(kRsrcHeaderSize);
        h.dataLength = 0;
        plan->mapOffset = uint32(kRsrcHeaderSize);
        return w.Write(&h, kRsrcHeaderSize);
    }

    if (MgErr err = CollectEntries(map, plan)) return err;
    RsrcFileHeader placeholder = {};
    if (MgErr err = w.Write(&placeholder, kRsrcHeaderSize)) return err;
    int64 position = 0;
    for (int32 i = 0; i < plan->nEntries; i++) {
        ItemData data;
        if (MgErr err = data.Get(rec, plan->entries[i])) return err;
        int64 size = ItemSize(data.length);
        if (kRsrcHeaderSize + position + size > kMaxFileSize) return mgErrFileIO;
        if (MgErr err = WriteItem(w, data.bytes, data.length)) return err;
        plan->offsets[i] = uint32(position);
        position += size;
    }

    int32 mapLength = AZGetHandleSize(rec->mapH);
    if (kRsrcHeaderSize + position + mapLength > kMaxFileSize) return mgErrFileIO;
    fileimpl::ZoneUnique<uint8[]> image(AZNewPtr(mapLength));
    if (!image) return mgErrMemFull;
    memcpy(image.get(), map, size_t(mapLength));
    auto *copy = reinterpret_cast<RsrcMap *>(image.get());
    plan->dataLength = uint32(position);
    plan->mapOffset = uint32(kRsrcHeaderSize + position);
    plan->mapLength = uint32(mapLength);
    copy->header.dataOffset = uint32(kRsrcHeaderSize);
    copy->header.dataLength = plan->dataLength;
    copy->header.mapOffset = plan->mapOffset;
    copy->header.mapLength = plan->mapLength;
    for (int32 i = 0; i < plan->nEntries; i++) {
        size_t at = size_t(reinterpret_cast<uint8 *>(plan->entries[i]) - reinterpret_cast<uint8 *>(map));
        auto *e = reinterpret_cast<RsrcRefEntry *>(image.get() + at);
        e->dataOffset = plan->offsets[i];
        e->attrs &= ~kRsrcAttrChanged;
    }
    if (MgErr err = w.Write(image.get(), mapLength)) return err;
    if (MgErr err = FMSeek(w.file, 0, fStart)) return err;
    return w.Write(image.get(), kRsrcHeaderSize);
}

/*
 * UpdateLocked --
 *     Writes all changes of a file: its new image replaces the old file, and
 *     only then does the map take the new offsets, lose its changed bits and
 *     the refnum go on with the new file. The caller holds the mutex.
 * Returns mgNoErr (also when nothing changed); on any error the old file, the map
 * and every attached handle are as they were, so the update can be repeated.
 */
MgErr UpdateLocked(RsrcFileRec *rec) {
    RsrcMap *map = RsrcMapOf(rec);
    if (!(uint32(map->flags) & kRsrcMapChanged)) return mgNoErr;
    if (!rec->file || rec->region || !rec->mapH) {
        QB_ASSERT(rec->file && !rec->region && rec->mapH);
        return mgErrFilePerm;
    }
    if (MgErr err = CheckStartsFile(rec->file)) return err;

    FReplacement r = nullptr;
    if (MgErr err = FReplaceBeginOpen(rec->file, &r)) return err;
    ImageWriter w{FReplaceFile(r)};
    ImagePlan plan;
    MgErr err = WriteImage(rec, w, &plan);
    if (!err) err = w.Step();
    if (err) {
        FReplaceAbandon(r);
        return err;
    }
    File replaced = nullptr;
    if (MgErr commitErr = FReplaceCommit(r, &replaced)) return commitErr;

    map = RsrcMapOf(rec);
    for (int32 i = 0; i < plan.nEntries; i++) {
        plan.entries[i]->dataOffset = plan.offsets[i];
        plan.entries[i]->attrs &= ~kRsrcAttrChanged;
    }
    map->header.dataOffset = uint32(kRsrcHeaderSize);
    map->header.dataLength = plan.dataLength;
    map->header.mapOffset = plan.mapOffset;
    map->header.mapLength = plan.mapLength;
    map->flags &= ~kRsrcMapChanged;
    // The old file's descriptor now names a file without a name; its data is
    // all in the new one.
    File old = rec->file;
    rec->file = replaced;
    FMClose(old);
    return mgNoErr;
}

// Writes into the open old file at its position (RWrite).
struct FileWriter {
    File file;
    MgErr Write(const void *bytes, int32 n) { return FMWrite(file, n, nullptr, bytes); }
};

}  // namespace

void RsrcSetUpdateStepHook(RsrcUpdateStepHook hook) { gUpdateStepHook = hook; }

/*
 * RWrite --
 *     Writes a changed resource's data now, behind everything the file holds,
 *     and makes the data area reach it; the old header and map stay where
 *     they are and valid, and the map stays marked changed, so the next update
 *     writes it. An unchanged resource is left alone.
 * Returns mgNoErr; mgErrRsrcNotFound when h is no resource; mgErrFilePerm for a file that cannot be
 * written; mgErrFileIO when the file would outgrow the offsets of the format; file errors (the
 * resource then stays marked changed).
 */
extern "C" MgErr RWrite(UHandle h) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    RsrcRefEntry *e = nullptr;
    if (MgErr err = RsrcFindHandle(h, nullptr, &rec, nullptr, &e)) return err;
    if (!(uint32(e->attrs) & kRsrcAttrChanged)) return mgNoErr;
    RsrcMap *map = RsrcMapOf(rec);
    if ((uint32(map->flags) & kRsrcMapReadOnly) || !rec->file) return mgErrFilePerm;
    if (MgErr err = CheckStartsFile(rec->file)) return err;

    int32 eof = 0;
    if (MgErr err = FGetEOF(rec->file, &eof)) return err;
    int64 dataOffset = uint32(map->header.dataOffset);
    int64 position = int64(eof) - dataOffset;
    if (position < int64(uint32(map->header.dataLength))) return mgErrEOF;
    ItemData data;
    if (MgErr err = data.Get(rec, e)) return err;
    int64 size = ItemSize(data.length);
    if (int64(eof) + size > kMaxFileSize) return mgErrFileIO;
    if (MgErr err = FMSeek(rec->file, eof, fStart)) return err;
    FileWriter w{rec->file};
    if (MgErr err = WriteItem(w, data.bytes, data.length)) {
        // The bytes behind the old end belong to nothing; drop them.
        (void)FSetEOF(rec->file, eof);
        return err;
    }
    e->dataOffset = uint32(position);
    e->attrs &= ~kRsrcAttrChanged;
    map->header.dataLength = uint32(position + size);
    return mgNoErr;
}

/*
 * RPreAllocFile --
 *     Extends the file at its end by count bytes, so that a full disk shows
 *     before a large change is made rather than half way through it.
 * Returns mgNoErr; mgErrFilePerm for a file opened read-only; mgErrArg for a negative count;
 * mgErrFileIO when the file would outgrow the offsets of the format; mgErrMemFull when the buffer
 * cannot be had; on a write or flush error the file is cut back to its former length and the error
 * returned.
 */
extern "C" MgErr RPreAllocFile(RsrcFileRefnum ref, int32 count) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RPreAllocFile", &rec)) return err;
    if ((uint32(RsrcMapOf(rec)->flags) & kRsrcMapReadOnly) || !rec->file) {
        DBPrintf("Tried to call RPreAllocFile on a readonly file");
        return mgErrFilePerm;
    }
    if (count < 0) return mgErrArg;
    if (MgErr err = CheckStartsFile(rec->file)) return err;
    int32 former = 0;
    if (MgErr err = FGetEOF(rec->file, &former)) return err;
    if (int64(former) + count > kMaxFileSize) return mgErrFileIO;

    int32 bufferSize = count > kPreAllocBufferSize ? count : kPreAllocBufferSize;
    // Cleared, so no stale memory of this process reaches the file.
    UPtr buffer = AZNewPClr(bufferSize);
    if (!buffer) return mgErrMemFull;
    MgErr err = FMSeek(rec->file, 0, fEnd);
    for (int32 remaining = count; !err && remaining > 0;) {
        int32 piece = remaining < bufferSize ? remaining : bufferSize;
        err = FMWrite(rec->file, piece, nullptr, buffer);
        remaining -= piece;
    }
    if (!err) err = FFlush(rec->file);
    AZDisposePtr(buffer);
    if (err) (void)FSetEOF(rec->file, former);
    return err;
}

// Writes all changes of the file; nothing happens when its map is unchanged.
extern "C" MgErr RUpdateFile(RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RUpdateFile", &rec)) return err;
    return UpdateLocked(rec);
}

/*
 * RCloseFile --
 *     Writes all changes, then frees every resource handle still attached and
 *     everything else the open file holds, and closes it.
 * Returns mgNoErr or the error of closing the file; when writing fails, its error,
 * and the file stays open with its refnum valid and its changes kept.
 */
extern "C" MgErr RCloseFile(RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    if (MgErr err = RsrcCheckRefnum(ref, "RCloseFile", &rec)) return err;
    if (MgErr err = UpdateLocked(rec)) return err;
    return RsrcReleaseFile(ref, rec);
}
