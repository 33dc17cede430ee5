// The resource manager's state, start-up and shut-down, the trailer of a
// built executable, opening resource files (from a file, behind an
// executable, or from a memory image) and releasing what an open file holds.
// The data area of a read-only file is read into memory whole when it is
// small, else mapped (through the file manager), here.
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc_internal.h"

static const char kDBSource[] = "resource";

MagicCookieJar gRsrcJar = nullptr;
ThMutex gRsrcMutex = nullptr;
UHandle gRsrcCookieList = nullptr;
RsrcLastFound gRsrcLastFound = {};
RsrcCheckedRefnum gRsrcChecked = {};
std::atomic<uint32> gRsrcSeq{0};
RsrcReadView gRsrcView = {};

namespace {

// The block of the last file read whole at open and since closed, kept for
// the next one: every VI file opened takes a block of a few kilobytes, and
// asking the allocator afresh for a block that size makes it sweep all its
// small free blocks each time. Guarded by gRsrcMutex.
constexpr int32 kSpareCopyLimit = 64 * 1024;
UPtr gSpareCopy = nullptr;
int32 gSpareCopySize = 0;

// A block of at least length bytes for a file's copy: the spare when it is
// large enough. *size gets the block's bytes. Returns null when memory fails.
UPtr TakeCopyBlock(int32 length, int32 *size) {
    if (gSpareCopy && gSpareCopySize >= length) {
        UPtr block = gSpareCopy;
        *size = gSpareCopySize;
        gSpareCopy = nullptr;
        gSpareCopySize = 0;
        return block;
    }
    *size = length;
    return AZNewPtr(length);
}

// Gives back a copy's block: it becomes the spare when no larger one is
// kept and it is small enough to keep, else it is freed.
void GiveCopyBlock(UPtr block, int32 size) {
    if (!block) return;
    if (size > kSpareCopyLimit || (gSpareCopy && gSpareCopySize >= size)) {
        AZDisposePtr(block);
        return;
    }
    if (gSpareCopy) AZDisposePtr(gSpareCopy);
    gSpareCopy = block;
    gSpareCopySize = size;
}

}  // namespace

extern "C" MgErr InitResourceMgr(void) {
    if (MgErr err = ThMutexCreate(&gRsrcMutex, "resource")) return err;
    gRsrcJar = MCNewBigJar(int32(sizeof(RsrcFileRec)));
    return gRsrcJar ? mgNoErr : mgErrMemFull;
}

extern "C" MgErr UninitResourceMgr(void) {
    MCDisposeJar(gRsrcJar);
    gRsrcJar = nullptr;
    if (gRsrcCookieList) AZDisposeHandle(gRsrcCookieList);
    gRsrcCookieList = nullptr;
    gRsrcLastFound.Clear();
    gRsrcChecked = {};
    RsrcIndexFreeParked();
    if (gSpareCopy) AZDisposePtr(gSpareCopy);
    gSpareCopy = nullptr;
    gSpareCopySize = 0;
    ThMutex m = gRsrcMutex;
    gRsrcMutex = nullptr;
    return m ? ThMutexDestroy(m) : mgNoErr;
}

/*
 * RsrcCheckRefnumInJar --
 *     The payload of an open single-file refnum, from the jar; it becomes
 *     the checked refnum. The caller holds the mutex.
 * Returns mgNoErr; mgErrRsrcFileNotFound for anything but an open resource file; mgErrArg for a
 * chain.
 */
MgErr RsrcCheckRefnumInJar(RsrcFileRefnum ref, const char *op, RsrcFileRec **rec) {
    UPtr payload = nullptr;
    *rec = nullptr;
    if (MCGetCookieInfoPtr(gRsrcJar, ref, &payload) != 0 || !payload) return mgErrRsrcFileNotFound;
    auto *r = reinterpret_cast<RsrcFileRec *>(payload);
    if (r->kind != kRsrcSingleFile) {
        DBPrintf("Tried to call %s on a resource chain", op);
        return mgErrArg;
    }
    *rec = r;
    gRsrcChecked = {ref, r};
    return mgNoErr;
}

// ---- The trailer of a built executable ----

/*
 * RsrcReadTrailerFile --
 *     Reads the last 20 bytes of the file at text (operating-system path
 *     text) into trailer (cleared first) and tells in *valid whether they
 *     are a trailer: the magic 'APPB', the version 3 and a resource offset
 *     that leaves room for a resource header before the trailer. A file
 *     shorter than a trailer has none.
 * Returns mgNoErr when the file could be read so far (valid or not); else
 * the error that kept it from being read (*valid false).
 */
MgErr RsrcReadTrailerFile(const char *text, AppTrailer *trailer, bool *valid) {
    memset(trailer, 0, sizeof *trailer);
    *valid = false;
    FPath path = nullptr;
    if (MgErr err = FTextToPath(text, int32(strlen(text)), &path)) {
        if (path) FDisposePath(path);
        return err;
    }
    File f = nullptr;
    MgErr err = FMOpen(&f, path, openReadOnly, denyNeither);
    FDisposePath(path);
    if (err) return err;
    int32 size = 0;
    int32 actual = 0;
    err = FGetEOF(f, &size);
    if (err || size < kAppTrailerSize) {
        FMClose(f);
        return err;
    }
    err = FMSeek(f, -kAppTrailerSize, fEnd);
    if (!err) err = FMRead(f, kAppTrailerSize, &actual, trailer);
    FMClose(f);
    if (err) return err;
    *valid = actual == kAppTrailerSize && uint32(trailer->magic) == kAppTrailerMagic &&
             int32(trailer->version) == kAppTrailerVersion &&
             int64(uint32(trailer->rsrcOffset)) + kRsrcHeaderSize <= int64(size) - kAppTrailerSize;
    return mgNoErr;
}

int32 RsrcReadTrailer(const char *text, AppTrailer *trailer) {
    bool valid = false;
    return RsrcReadTrailerFile(text, trailer, &valid) == mgNoErr && valid ? 0 : 1;
}

namespace {

// The executable's trailer: mgNoErr and *valid as RsrcReadTrailerFile
// gives them, or the error that kept the executable from being found or
// read.
MgErr ReadOwnTrailer(AppTrailer *trailer, bool *valid) {
    char text[kFMaxPathText];
    *valid = false;
    if (MgErr err = FAppCStr(text)) {
        memset(trailer, 0, sizeof *trailer);
        return err;
    }
    DBPrintf("%s is my appfiles name", text);
    return RsrcReadTrailerFile(text, trailer, valid);
}

// 0 not yet known, 1 no, 2 yes. Computing it twice gives the same answer, so
// no lock is needed.
std::atomic<int32> gBoundApp{0};

}  // namespace

extern "C" int32 ReadAppMagic(AppTrailer *trailer) {
    if (!trailer) return 1;
    bool valid = false;
    return ReadOwnTrailer(trailer, &valid) == mgNoErr && valid ? 0 : 1;
}

/*
 * IsBoundApp --
 *     Whether the executable is a built application: its trailer is valid
 *     and bit 0 of its flags is set. The answer is kept once the executable
 *     could be read; a read that fails is reported (a debug line with the
 *     error) and answers no for this call only, so that the next call reads
 *     again.
 */
extern "C" bool IsBoundApp(void) {
    int32 state = gBoundApp.load(std::memory_order_relaxed);
    if (state == 0) {
        AppTrailer trailer;
        bool valid = false;
        if (MgErr err = ReadOwnTrailer(&trailer, &valid)) {
            DBPrintf("IsBoundApp: the program's trailer cannot be read, error %ld", int32(err));
            return false;
        }
        bool bound = valid && (int32(trailer.flags) & kAppTrailerBoundFlag) != 0;
        state = bound ? 2 : 1;
        gBoundApp.store(state, std::memory_order_relaxed);
    }
    return state == 2;
}

// ---- Opening ----

namespace {

// Reads the 32-byte header at offset at: 0 and *valid, or a read error
// other than the end of the file.
MgErr ReadHeader(File f, int64 at, RsrcFileHeader *h, bool *valid) {
    int32 actual = 0;
    MgErr err = FMReadAt(f, int32(at), kRsrcHeaderSize, &actual, h);
    if (err && err != mgErrEOF) return err;
    *valid = actual == kRsrcHeaderSize && RsrcHeaderValid(*h);
    return mgNoErr;
}

// The offset held in the last four bytes of f, size bytes long (the
// trailer's resource offset of a built executable). mgErrRsrcFileNotFound
// when no header fits there.
MgErr TrailerOffset(File f, int64 size, int64 *base) {
    if (size < int64(sizeof(ube32))) return mgErrRsrcFileNotFound;
    ube32 word;
    int32 actual = 0;
    if (MgErr err = FMReadAt(f, int32(size - int64(sizeof word)), int32(sizeof word), &actual, &word)) return err;
    *base = uint32(word);
    if (*base + kRsrcHeaderSize > size) return mgErrRsrcFileNotFound;
    return mgNoErr;
}

// What an opening has made so far, undone when it fails.
struct Opening {
    File file = nullptr;
    UHandle image = nullptr;
    int64 size = 0;           // of the file or the image
    UHandle mapH = nullptr;
    void *mapping = nullptr;
    size_t mappingLength = 0;
    UPtr copy = nullptr;      // the whole file, read at open
    int32 copySize = 0;       // the bytes of its block
    uint32 date = 0;          // the file's modification date and write
    int32 readOnly = 0;       // protection from the status call that sized it
    RsrcIndex index;

    void Undo() {
        RsrcIndexDispose(&index);
        if (mapping) FUnmapReadOnly(mapping, mappingLength);
        GiveCopyBlock(copy, copySize);
        if (mapH) AZDisposeHandle(mapH);
        if (file) FMClose(file);
        mapping = nullptr;
        copy = nullptr;
        mapH = nullptr;
        file = nullptr;
    }
};

// The largest read-only file that is read whole at open; the data area of
// a larger one is mapped. The files of VIs and most libraries lie far below
// it, and for them one read costs less than a mapping: no page fault on the
// first touch of each page, and no unmap at close, which with the engine's
// threads running must flush the mapping out of every other thread's TLB.
// Above it, reading everything would copy bytes of which a caller may use
// few and keep them twice (here and in the page cache), so the mapping
// brings in only the pages touched. 256 KB is a few dozen pages, a read
// that the page cache serves in well under a millisecond.
constexpr int64 kReadWholeLimit = 256 * 1024;

// Whether an opened file is read whole: read-only and small. It is kept
// whole only when it starts with its header.
bool ReadsWhole(const Opening &op, int32 mode) {
    return op.file && mode == kRsrcOpenReadOnly && op.size > kRsrcHeaderSize && op.size <= kReadWholeLimit;
}

// Drops the copy of the whole file.
void DropCopy(Opening *op) {
    GiveCopyBlock(op->copy, op->copySize);
    op->copy = nullptr;
}

/*
 * ReadWhole --
 *     Reads the whole of a file that ReadsWhole accepts, with one positioned
 *     read, into a block that the open file will own, so that the header and
 *     the map are copied from it and loading a resource is a memory copy. A
 *     read that fails or comes short only means that the header, the map and
 *     the items are read from the file, as a failed mapping does.
 * Returns: mgNoErr, op->copy the block or null when the read failed;
 * mgErrMemFull when there is no memory for the block.
 */
MgErr ReadWhole(Opening *op) {
    const int32 length = int32(op->size);
    op->copy = TakeCopyBlock(length, &op->copySize);
    if (!op->copy) return mgErrMemFull;
    int32 actual = 0;
    MgErr err = FMReadAt(op->file, 0, length, &actual, op->copy);
    if (err || actual != length) {
        DBPrintf("****err %ld reading the resource file whole", long(err));
        DropCopy(op);
    }
    return mgNoErr;
}

/*
 * MapDataArea --
 *     Maps the data area of a read-only resource file, so loading a resource
 *     is a memory copy and the appended resource file of a built application
 *     is never read as a whole. A failure only means that items are read from
 *     the file.
 */
void MapDataArea(Opening *op, int64 offset, int64 length, UPtr *dataBase) {
    if (FMapReadOnly(op->file, offset, length, &op->mapping, &op->mappingLength, dataBase) != mgNoErr) {
        DBPrintf("****err from mmap is %lx", int32(errno));
        op->mapping = nullptr;
        op->mappingLength = 0;
        *dataBase = nullptr;
    }
}

// Finds and checks the header, bounding every area it names by the size of
// the file or image. *base is the offset of the resource file. A copy of the
// whole file is dropped when the file does not start with its header: the
// resource file behind a built application's code is mapped however small
// it is.
MgErr FindHeader(Opening *op, RsrcFileHeader *hdr, int64 *base) {
    *base = 0;
    for (int32 attempt = 0;; attempt++) {
        bool valid = false;
        if (op->image || op->copy) {
            valid = op->size >= kRsrcHeaderSize;
            if (valid) {
                memcpy(hdr, op->image ? *op->image : op->copy, sizeof *hdr);
                valid = RsrcHeaderValid(*hdr);
            }
            if (!valid && op->copy) DropCopy(op);
        } else if (MgErr err = ReadHeader(op->file, *base, hdr, &valid)) {
            return err;
        }
        if (valid) break;
        if (attempt > 0 || op->image) return mgErrRsrcFileNotFound;
        if (MgErr err = TrailerOffset(op->file, op->size, base)) return err;
    }

    // The data area and the map lie behind the header, inside what exists,
    // and apart from each other.
    int64 dataOffset = *base + uint32(hdr->dataOffset);
    int64 dataLength = uint32(hdr->dataLength);
    int64 mapOffset = *base + uint32(hdr->mapOffset);
    int64 mapLength = uint32(hdr->mapLength);
    if (dataOffset < *base + kRsrcHeaderSize || dataOffset + dataLength > op->size) return mgErrRsrcFileNotFound;
    if (mapLength > kRsrcHeaderSize) {
        if (mapOffset < *base + kRsrcHeaderSize || mapOffset + mapLength > op->size) return mgErrRsrcFileNotFound;
        if (dataLength > 0 && mapOffset < dataOffset + dataLength && dataOffset < mapOffset + mapLength)
            return mgErrRsrcFileNotFound;
    }
    return mgNoErr;
}

// Makes the map in memory and checks it. *map receives its first byte.
MgErr MakeMap(Opening *op, const RsrcFileHeader &hdr, int64 base, RsrcMap **map) {
    int64 mapOffset = base + uint32(hdr.mapOffset);
    int64 mapLength = uint32(hdr.mapLength);
    if (mapLength <= kRsrcHeaderSize) {
        // No resources: a bare map header, also for a memory image (whose map
        // offset then names nothing inside it).
        op->mapH = AZNewHClr(kRsrcMapHeaderSize);
        if (!op->mapH) return mgErrMemFull;
        *map = reinterpret_cast<RsrcMap *>(*op->mapH);
        (*map)->typeListOffset = kRsrcMapHeaderSize;
        (*map)->nameListOffset = 0;
    } else if (op->image) {
        *map = reinterpret_cast<RsrcMap *>(*op->image + mapOffset);
    } else {
        op->mapH = AZNewHandle(int32(mapLength));
        if (!op->mapH) return mgErrMemFull;
        if (op->copy) {
            memcpy(*op->mapH, op->copy + mapOffset, size_t(mapLength));
        } else {
            int32 actual = 0;
            if (MgErr err = FMReadAt(op->file, int32(mapOffset), int32(mapLength), &actual, *op->mapH))
                return err;
        }
        *map = reinterpret_cast<RsrcMap *>(*op->mapH);
    }
    if (mapLength > kRsrcHeaderSize) {
        if (MgErr err = RsrcValidateMap(reinterpret_cast<const uint8 *>(*map), mapLength)) return err;
    }
    return mgNoErr;
}

MgErr OpenLocked(Opening *op, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator) {
    if (op->file) {
        int32 eof = 0;
        if (MgErr err = FMFileStatus(op->file, &eof, &op->date, &op->readOnly)) return err;
        op->size = eof;
        if (ReadsWhole(*op, mode)) {
            if (MgErr err = ReadWhole(op)) return err;
        }
    }
    RsrcFileHeader hdr;
    int64 base = 0;
    if (MgErr err = FindHeader(op, &hdr, &base)) return err;
    const bool readWhole = base == 0 && ReadsWhole(*op, mode);
    RsrcMap *map = nullptr;
    if (MgErr err = MakeMap(op, hdr, base, &map)) return err;
    if (MgErr err = RsrcIndexBuild(&op->index, map, uint32(hdr.mapLength) > uint32(kRsrcHeaderSize))) return err;

    UPtr dataBase = nullptr;
    void *region = nullptr;
    size_t regionLength = 0;
    int64 dataOffset = base + uint32(hdr.dataOffset);
    int64 dataLength = uint32(hdr.dataLength);
    if (op->image) {
        dataBase = *op->image + dataOffset;
        region = op->image;
        regionLength = size_t(op->size);
    } else if (readWhole) {
        // Never the resource file behind a built application's code, which
        // is mapped however small it is. A failed read is not followed by a
        // mapping: the items are read from the file, whose errors are returned.
        if (op->copy && dataLength > 0) dataBase = op->copy + dataOffset;
    } else if (mode == kRsrcOpenReadOnly && dataLength > 0) {
        MapDataArea(op, dataOffset, dataLength, &dataBase);
        region = op->mapping;
        regionLength = op->mappingLength;
    }

    RsrcFileRefnum r = kNoRsrcFile;
    if (MgErr err = RMakeRsrcFileRefnum(&r, 0, op->file, op->mapH, reinterpret_cast<UPtr>(map), region,
                                        dataBase, regionLength))
        return err;
    UPtr payload = nullptr;
    MCGetCookieInfoPtr(gRsrcJar, r, &payload);
    reinterpret_cast<RsrcFileRec *>(payload)->index = op->index;
    // Look-ups in the file just opened, most often of resources it lacks
    // before any it has is loaded, are answered without the lock.
    if (op->index.built && op->index.slots) RsrcPublishView(r, op->index);
    reinterpret_cast<RsrcFileRec *>(payload)->dataCopy = op->copy;
    reinterpret_cast<RsrcFileRec *>(payload)->dataCopySize = op->copySize;
    reinterpret_cast<RsrcFileRec *>(payload)->copyDate = op->date;
    reinterpret_cast<RsrcFileRec *>(payload)->copyReadOnly = op->readOnly;
    op->index = RsrcIndex{};
    op->copy = nullptr;

    // Only now is the map written to (for a memory image, the caller's
    // bytes): a failed opening leaves an image as it was. The map's header
    // copy becomes the header just checked, its offsets absolute, so that
    // what the map says agrees with what was bounded.
    memcpy(&map->header, &hdr, sizeof hdr);
    map->header.mapOffset = uint32(base + uint32(hdr.mapOffset));
    map->header.dataOffset = uint32(dataOffset);
    map->refnum = r;
    map->flags = mode == kRsrcOpenReadOnly ? kRsrcMapReadOnly : 0;
    if (type) *type = hdr.type;
    if (creator) *creator = hdr.creator;
    int32 nTypes = RsrcTypeCount(map);
    for (int32 t = 0; t < nTypes; t++) {
        RsrcTypeEntry *te = RsrcTypeEntries(map) + t;
        RsrcRefEntry *refs = RsrcRefList(map, te);
        // Handle words and changed bits describe a past session in memory.
        for (int32 i = 0, n = RsrcRefCount(te); i < n; i++) {
            refs[i].handle = nullptr;
            refs[i].attrs &= ~kRsrcAttrChanged;
        }
    }
    if (int16(hdr.version) < kRsrcVersion) {
        map->header.lineEnd = kRsrcLineEnd;
        map->header.version = kRsrcVersion;
    }
    *ref = r;
    return mgNoErr;
}

// ROpenFileRefnum; atStart tells that file was just opened here, so it
// stands at its start and its position need not be asked.
MgErr OpenRefnum(File file, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator, UHandle image,
                 bool atStart) {
    if (ref) *ref = kNoRsrcFile;
    bool bad = !ref || (mode != kRsrcOpenReadWrite && mode != kRsrcOpenReadOnly) || (!file && !image) ||
               (image && (file || mode != kRsrcOpenReadOnly));
    int32 imageSize = 0;
    if (!bad && image) {
        imageSize = AZGetHandleSize(image);
        bad = imageSize < 0;
    }
    if (bad) {
        if (file) FMClose(file);
        return mgErrArg;
    }
    if (file && !atStart) {
        // A file just opened stands at its start already; asking costs one
        // call where seeking costs three.
        int32 pos = -1;
        MgErr err = FMTell(file, &pos);
        if (err || pos != 0) err = FMSeek(file, 0, fStart);
        if (err) {
            FMClose(file);
            return err;
        }
    }
    RsrcLock lock;
    Opening op;
    op.file = file;
    op.image = image;
    op.size = imageSize;
    MgErr err = OpenLocked(&op, mode, ref, type, creator);
    if (err) op.Undo();
    return err;
}

}  // namespace

/*
 * ROpenFileRefnum --
 *     Opens a resource file from an open file (its header at offset 0, else at
 *     the offset in the file's last four bytes, as behind a built executable)
 *     or from a memory image. The header's areas are bounded by the size of
 *     the file or image and the map is checked whole before anything uses it.
 *     A small read-only file that starts with its header is read whole at
 *     open; the data area of any other read-only file is mapped.
 * Returns mgNoErr and the refnum; mgErrArg for bad arguments; mgErrRsrcFileNotFound when there is
 * no valid resource file; mgErrMemFull for memory; file errors as returned. On failure the file is
 * closed and nothing stays registered; an image stays the caller's.
 */
extern "C" MgErr ROpenFileRefnum(File file, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator,
                                 UHandle image) {
    return OpenRefnum(file, mode, ref, type, creator, image, false);
}

extern "C" MgErr ROpenFile(FPath path, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator) {
    if (ref) *ref = kNoRsrcFile;
    if (!ref || (mode != kRsrcOpenReadWrite && mode != kRsrcOpenReadOnly)) return mgErrArg;
    File f = nullptr;
    if (MgErr err = FMOpen(&f, path, mode, denyNeither)) return err;
    return OpenRefnum(f, mode, ref, type, creator, nullptr, true);
}

extern "C" MgErr ROpenAppResFile(FPath path, int32 mode, RsrcFileRefnum *ref) {
    return ROpenFile(path, mode, ref, nullptr, nullptr);
}

extern "C" MgErr RMakeRsrcFileRefnum(RsrcFileRefnum *ref, int32 /*unused*/, File file, UHandle mapH, UPtr map,
                                     void *region, UPtr dataBase, size_t regionLen) {
    RsrcFileRec rec = {kRsrcSingleFile, file, mapH, map, region, dataBase, regionLen, RsrcIndex{}, nullptr};
    *ref = MCNewCookie(gRsrcJar, &rec);
    return *ref == kNoRsrcFile ? mgErrMemFull : mgNoErr;
}

/*
 * RGetFileType --
 *     Type and creator (either may be null; both cleared first) from the
 *     header at offset 0, else from the header at the offset in the file's
 *     last four bytes.
 * Returns mgNoErr; mgErrRsrcFileNotFound when neither is a valid header or the file is too short;
 * file errors as returned.
 */
namespace {

// The header of the open file f, size bytes long (-1: not known yet), as
// RGetFileType finds it.
MgErr TypeHeader(File f, int64 size, RsrcFileHeader *hdr) {
    bool valid = false;
    MgErr err = ReadHeader(f, 0, hdr, &valid);
    if (!err && !valid) {
        int64 base = 0;
        if (size < 0) {
            int32 eof = 0;
            err = FGetEOF(f, &eof);
            size = eof;
        }
        if (!err) err = TrailerOffset(f, size, &base);
        if (!err) err = ReadHeader(f, base, hdr, &valid);
        if (!err && !valid) err = mgErrRsrcFileNotFound;
    }
    return err;
}

}  // namespace

extern "C" MgErr RGetFileType(FPath path, uint32 *type, uint32 *creator) {
    if (type) *type = 0;
    if (creator) *creator = 0;
    // Only a regular file is opened, and never so that it could block.
    File f = nullptr;
    if (MgErr err = fileimpl::OpenRegularForReading(path, &f)) return err;
    RsrcFileHeader hdr;
    const MgErr err = TypeHeader(f, -1, &hdr);
    FMClose(f);
    if (err) return err;
    if (type) *type = hdr.type;
    if (creator) *creator = hdr.creator;
    return mgNoErr;
}

MgErr RGetFileTypeAt(int dirFd, const char *name, int64 size, uint32 *type, uint32 *creator) {
    if (type) *type = 0;
    if (creator) *creator = 0;
    if (size < kRsrcHeaderSize) return mgErrRsrcFileNotFound;
    // Never opened so that it could block. What is not a regular file (put
    // there since the caller's look) fails its read.
    errno = 0;
    const int fd = fsys::Openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fileimpl::ErrnoErr();
    return RGetFileTypeOfDescriptor(fd, size, type, creator);
}

MgErr RGetFileTypeOfDescriptor(int fd, int64 size, uint32 *type, uint32 *creator) {
    if (type) *type = 0;
    if (creator) *creator = 0;
    if (size >= 0 && size < kRsrcHeaderSize) {
        fsys::Close(fd);
        return mgErrRsrcFileNotFound;
    }
    File f = nullptr;
    if (MgErr err = fileimpl::WrapDescriptor(fd, &f)) return err;
    // One read takes the header and, in a file this small, also its trailer
    // and the header the trailer points at.
    uint8 head[kTypeReadSize];
    int32 got = 0;
    MgErr err = FMReadAt(f, 0, size < 0 ? kTypeReadSize : int32(std::min<int64>(size, kTypeReadSize)), &got, head);
    if (err == mgErrEOF) {
        // Shorter than asked for (or now than when it was looked at): what
        // was read is all.
        err = mgNoErr;
        size = got;
    } else if (!err && size < 0) {
        // A longer file of a size not yet known: its trailer lies at its end.
        int32 eof = 0;
        err = FGetEOF(f, &eof);
        size = eof;
    }
    RsrcFileHeader hdr;
    if (!err) {
        const auto headerAt = [&](int64 at) {
            if (at < 0 || at + kRsrcHeaderSize > got) return false;
            memcpy(&hdr, head + at, sizeof hdr);
            return RsrcHeaderValid(hdr);
        };
        if (!headerAt(0)) {
            if (size > got) {
                int64 base = 0;
                bool valid = false;
                err = TrailerOffset(f, size, &base);
                if (!err && base > 0) err = ReadHeader(f, base, &hdr, &valid);
                if (!err && !valid) err = mgErrRsrcFileNotFound;
            } else if (got < int32(sizeof(ube32))) {
                err = mgErrRsrcFileNotFound;
            } else {
                ube32 word;
                memcpy(&word, head + got - int32(sizeof word), sizeof word);
                const int64 base = uint32(word);
                if (base == 0 || !headerAt(base)) err = mgErrRsrcFileNotFound;
            }
        }
    }
    FMClose(f);
    if (err) return err;
    if (type) *type = hdr.type;
    if (creator) *creator = hdr.creator;
    return mgNoErr;
}

extern "C" MgErr RGetModDate(FPath path, RsrcFileRefnum ref, uint32 *date, int32 *locked) {
    if (!date) {
        QB_ASSERT(date != nullptr);
        return mgErrArg;
    }
    RsrcLock lock;
    File f = nullptr;
    if (ref != kNoRsrcFile) {
        RsrcFileRec *rec = nullptr;
        if (MgErr err = RsrcCheckRefnum(ref, "RGetModDate", &rec)) return err;
        f = rec->file;
    }
    return FMGetModDate(path, f, date, locked);
}

extern "C" MgErr RGetHeldModDate(FPath path, RsrcFileRefnum ref, uint32 *date, int32 *locked) {
    if (date && ref != kNoRsrcFile) {
        RsrcLock lock;
        RsrcFileRec *rec = nullptr;
        if (RsrcCheckRefnum(ref, "RGetHeldModDate", &rec) == mgNoErr && rec->dataCopy) {
            *date = rec->copyDate;
            if (locked) *locked = rec->copyReadOnly;
            return mgNoErr;
        }
    }
    return RGetModDate(path, ref, date, locked);
}

// ---- Releasing ----

MgErr RsrcReleaseFile(RsrcFileRefnum ref, RsrcFileRec *rec) {
    RsrcMap *map = RsrcMapOf(rec);
    int32 nTypes = RsrcTypeCount(map);
    for (int32 t = 0; t < nTypes; t++) {
        RsrcTypeEntry *te = RsrcTypeEntries(map) + t;
        RsrcRefEntry *refs = RsrcRefList(map, te);
        for (int32 i = 0, n = RsrcRefCount(te); i < n; i++) {
            if (UHandle h = refs[i].handle) AZDisposeHandle(h);
            refs[i].handle = nullptr;
        }
    }
    if (gRsrcLastFound.refnum.load(std::memory_order_relaxed) == ref) gRsrcLastFound.Clear();
    if (gRsrcView.ref.load(std::memory_order_relaxed) == ref) RsrcClearView();
    if (gRsrcChecked.ref == ref) gRsrcChecked = {};
    if (!rec->file) {
        if (rec->region) AZDisposeHandle(static_cast<UHandle>(rec->region));
    } else if (rec->region) {
        FUnmapReadOnly(rec->region, rec->regionLen);
    }
    GiveCopyBlock(rec->dataCopy, rec->dataCopySize);
    if (rec->mapH) AZDisposeHandle(rec->mapH);
    RsrcIndexDispose(&rec->index);
    File f = rec->file;
    MCDisposeCookie(gRsrcJar, ref, nullptr);
    return f ? FMClose(f) : mgNoErr;
}
