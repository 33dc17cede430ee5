// Appending records to a datalog: flat records at their fixed places (one
// at a time through a window onto the file, else written), other records in
// batches that each fill part of one leaf of the radix index, the index
// blocks the batches need, and the header rewritten after each batch. Used
// by FPWrite and by the conversion of old datalogs.
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/datalog_internal.h"
#include "runtime/datalogfile.h"
#include "runtime/fileio.h"
#include "types/flatten.h"
#include "types/tdcompare.h"

using namespace datalog;

namespace {

// 128 to the power a, for the levels an int32 record index can reach.
int64 Pow128(int32 a) { return int64(1) << (7 * a); }

// Whether the block of level a that covers record b is made by the batch
// that starts at b (a new root, or the first block of its parent's slot).
bool NewBlock(int64 b, int32 a) { return b == 0 || (a > 0 && b == Pow128(a)) || b % Pow128(a + 1) == 0; }

// The bytes of new index blocks a batch starting at b appends.
int64 NewBlockBytes(int64 b) {
    int64 n = 0;
    for (int32 a = Level(b); a >= 0; a--)
        if (NewBlock(b, a)) n += kDatalogBlockSize;
    return n;
}

// The batches of records from first on: up to the next multiple of 128,
// then whole leaves.
int32 BatchSize(int64 first, int64 left) {
    int64 room = kDatalogSlots - (first & (kDatalogSlots - 1));
    return int32(left < room ? left : room);
}

// Appends a cleared index block at the end of the file.
MgErr AppendBlock(File fd, Facts *f, int32 *offset) {
    static const uint8 kZeros[kDatalogBlockSize] = {};
    if (MgErr err = WriteAt(fd, f->eof, kDatalogBlockSize, kZeros)) return err;
    *offset = f->eof;
    f->eof += kDatalogBlockSize;
    return mgNoErr;
}

MgErr WriteSlot(File fd, int32 block, int32 slot, int32 value) {
    be32 v = value;
    return WriteAt(fd, block + 4 * slot, 4, &v);
}

// Inserts the batch of k records starting at record b: the blocks it needs,
// its bytes at the end of the file and their offsets in the leaf; f's root
// and end of file follow.
// Returns: mgNoErr; mgErrFileIO for an index block that does not lie within
// the file; the file manager's error.
MgErr InsertBatch(File fd, Facts *f, int32 b, int32 k, const uint8 *bytes, const int32 *sizes) {
    const int32 top = Level(b);
    int32 blocks[5] = {};
    for (int32 a = top; a >= 0; a--) {
        const bool made = NewBlock(b, a);
        int32 at = 0;
        if (made) {
            if (MgErr err = AppendBlock(fd, f, &at)) return err;
        } else if (a == top) {
            at = f->root;
        } else {
            be32 slot;
            if (ReadAt(fd, blocks[a + 1] + 4 * ((b >> (7 * (a + 1))) & 0x7F), 4, &slot)) return mgErrFileIO;
            at = slot;
        }
        if (!BlockFits(*f, at)) return mgErrFileIO;
        if (made && a < top)
            if (MgErr err = WriteSlot(fd, blocks[a + 1], (b >> (7 * (a + 1))) & 0x7F, at)) return err;
        blocks[a] = at;
    }
    int64 total = 0;
    for (int32 i = 0; i < k; i++) total += sizes[i];
    const int32 first = f->eof;
    if (MgErr err = WriteAt(fd, first, int32(total), bytes)) return err;
    f->eof = int32(first + total);
    std::vector<be32> slots(static_cast<size_t>(k));
    int64 at = first;
    for (int32 i = 0; i < k; i++) {
        slots[size_t(i)] = int32(at);
        at += sizes[i];
    }
    if (MgErr err = WriteAt(fd, blocks[0] + 4 * (b & 0x7F), 4 * k, slots.data())) return err;
    if (NewBlock(b, top)) {
        if (b > 0)
            if (MgErr err = WriteSlot(fd, blocks[top], 0, f->root)) return err;
        f->root = blocks[top];
    }
    return mgNoErr;
}

// Writes the header's first 16 bytes (the descriptor's size word stays).
MgErr RewriteHeader(File fd, const Facts &f) {
    HeaderImage h;
    h.magic = f.magic;
    h.version = f.version;
    h.count = f.count;
    h.root = f.root;
    return WriteAt(fd, 0, kDatalogHeaderSize, &h);
}

// The same with a positioned write: the file's mark stays.
MgErr RewriteHeaderAt(File fd, const Facts &f) {
    HeaderImage h;
    h.magic = f.magic;
    h.version = f.version;
    h.count = f.count;
    h.root = f.root;
    return FMWriteAt(fd, 0, kDatalogHeaderSize, nullptr, &h);
}

// The records of dataTD: 1 when it is the record type, the product of the
// sizes when it is an array of records (read from the flattened sizes at
// the start of flat), -1 for anything else or a product past an int32.
int64 RecordsOf(ConstTDPtr recordTD, ConstTDPtr dataTD, const uint8 *flat, int32 flatSize, int32 *skip) {
    *skip = 0;
    if (CompareTD(dataTD, recordTD) == 0) return 1;
    if (TDTypeCode(dataTD) != tdArray || CompareTD(ArrayElement(dataTD), recordTD) != 0) return -1;
    const int32 dims = ArrayDims(dataTD);
    if (flatSize < 4 * dims) return -1;
    int64 n = 1;
    for (int32 d = 0; d < dims; d++) {
        int32 size = *reinterpret_cast<const be32 *>(flat + 4 * d);
        if (size < 0) return -1;
        n *= size;
        if (n > INT32_MAX) return -1;
    }
    *skip = 4 * dims;
    return n;
}

// Owns the AZ handle of flattened data.
struct FlatBytes {
    UHandle h = nullptr;
    ~FlatBytes() {
        if (h) AZDisposeHandle(h);
    }
};

}  // namespace

namespace {

// Whether the appender measured a record of recordTD's bytes: a flat type.
bool AppenderKnows(const FlatAppender &a, ConstTDPtr recordTD) {
    return a.tdSize > 0 && TDSize(recordTD) == a.tdSize && memcmp(a.td, recordTD, size_t(a.tdSize)) == 0;
}

// The flattened size of a record of recordTD (a flat type) in a version 3
// datalog, measured once for the descriptor's bytes.
int32 AppenderRecordSize(FlatAppender &a, ConstTDPtr recordTD) {
    if (AppenderKnows(a, recordTD)) return a.recordSize;
    const int32 n = TDSize(recordTD);
    const int32 size = RecordFlatSize(recordTD, kDatalogVersion);
    a.tdSize = 0;
    if (n > 0 && n <= int32(sizeof a.td)) {
        memcpy(a.td, recordTD, size_t(n));
        a.tdSize = n;
        a.recordSize = size;
    }
    return size;
}

// The records' end that the header stored in the window gives: behind the
// last record it counts; -1 when the header is not a sound version 3
// header of flat records with the descriptor the appender knows, or does
// not lie within the file.
int64 WindowRecordsEnd(const FlatAppender &a, int32 recordSize) {
    FileWindow w = a.window;
    if (w->room.load(std::memory_order_relaxed) < a.dataStart || recordSize <= 0) return -1;
    HeaderImage h;
    memcpy(&h, w->base, sizeof h);
    const int32 count = h.count;
    if (h.magic != kDatalogMagic || h.version != kDatalogVersion || h.root != 0 || count < 0 ||
        kDatalogHeaderSize + int32(h.tdSize) != a.dataStart)
        return -1;
    return a.dataStart + int64(count) * recordSize;
}

// The appends of flat records a refnum writes before it opens a window.
constexpr int32 kWritesBeforeWindow = 4;

// Opens the refnum's window when its datalog is a version 3 datalog of flat
// records that fit the file. Returns false when there is none to be had.
bool OpenWindow(FileRefHandle rec, ConstTDPtr recordTD) {
    FlatAppender &a = (*rec)->appender;
    if (a.refused) return false;
    File fd = (*rec)->file;
    Facts f;
    if (LoadFacts(fd, &f) || f.version != kDatalogVersion || f.root != 0 || CheckCount(f, recordTD)) return false;
    FileWindow w = nullptr;
    if (FWindowOpen(fd, INT32_MAX, &w) != mgNoErr) {
        // Not asked again for this refnum: where none can be had (a file
        // system that cannot map or lock files, a File not open for
        // writing), every append would pay for the asking.
        a.refused = true;
        return false;
    }
    a.window = w;
    a.dataStart = f.dataStart;
    return true;
}

// Appends one record of a flat record type through the refnum's window: its
// flattened bytes at their place, then the header's count, each stored in
// the file at once; nothing else is written (the room reserved ahead of the
// records aside). A program that ends between two appends, however it ends,
// leaves a datalog of every record whose append returned.
// Returns: true and *err when the record went through the window; false,
// having done nothing, when there is no window or the header is not one the
// window appends to (the writes then append it, or report the fault).
bool AppendThroughWindow(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data,
                         int32 *posOut, MgErr *err) {
    FlatAppender &a = (*rec)->appender;
    if (!a.window) {
        // A refnum opened to append a record or two and closed again pays
        // for no window (nor for the room reserved and given back): its
        // first appends are written.
        if (a.written < kWritesBeforeWindow) {
            a.written++;
            return false;
        }
        if (!OpenWindow(rec, recordTD)) return false;
    }
    // The file's size as it is now: another program may have cut the file
    // short, and nothing is to be read or stored past its end.
    int64 fileSize = 0;
    if (FWindowFit(a.window, &fileSize) != mgNoErr) {
        DatalogReleaseWindow(rec);
        return false;
    }
    const int32 size = AppenderRecordSize(a, recordTD);
    const int64 at = WindowRecordsEnd(a, size);
    // Records past the window's room (another window appended them) must
    // be in the file; a header cut off or a count beyond the file is the
    // writes' to report.
    if (at < 0 || at > fileSize) {
        DatalogReleaseWindow(rec);
        return false;
    }
    if (at + size > INT32_MAX) return false;
    UPtr base = FWindowReach(a.window, at + size);
    if (!base) {
        // No room to be had (a full disk, a file system that cannot
        // reserve): the writes report what is wrong.
        a.refused = true;
        DatalogReleaseWindow(rec);
        return false;
    }
    FlattenData2(base + at, dataTD, data, 0);
    // The count only after the record: whoever reads the file sees no
    // count that takes in a record not yet there.
    std::atomic_thread_fence(std::memory_order_release);
    const int32 count = int32((at - a.dataStart) / size) + 1;
    const be32 stored = count;
    memcpy(base + offsetof(HeaderImage, count), &stored, sizeof stored);
    (*rec)->recordIndex = count;
    if (posOut) *posOut = count;
    *err = mgNoErr;
    return true;
}

// Appends flat records at their fixed places: the records, then the header
// with the new count, each with one positioned write (the file's mark stays),
// and no sync. A crash between the two leaves the old count, so a reader
// finds every record whose write returned.
MgErr WriteFlat(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int32 *posOut) {
    Facts f;
    if (MgErr err = LoadFacts((*rec)->file, &f)) return err;
    if (MgErr err = CheckCount(f, recordTD)) return err;
    // Small values are flattened on the stack.
    uint8 local[256];
    FlatBytes flat;
    const uint8 *bytes = nullptr;
    int32 flatSize = FlatSize2(dataTD, data, 0);
    if (flatSize > 0 && flatSize <= int32(sizeof local)) {
        FlattenData2(local, dataTD, data, 0);
        bytes = local;
    } else {
        flat.h = Flatten(nullptr, dataTD, data, 0);
        if (!flat.h) return mgErrMemFull;
        flatSize = AZGetHandleSize(flat.h);
        bytes = *flat.h;
    }
    int32 skip = 0;
    const int64 n = RecordsOf(recordTD, dataTD, bytes, flatSize, &skip);
    if (n < 0) return mgErrArg;
    const int32 before = f.count;
    if (before + n > INT32_MAX) return mgErrFileIO;
    const int32 recordSize = RecordFlatSize(recordTD, f.version);
    MgErr err = mgNoErr;
    if (n > 0) {
        const int64 at = f.dataStart + int64(before) * recordSize;
        const int64 size = n * recordSize;
        if (size != flatSize - skip || at + size > INT32_MAX) return size != flatSize - skip ? mgErrArg : mgErrFileIO;
        err = FMWriteAt((*rec)->file, int32(at), int32(size), nullptr, bytes + skip);
        if (!err) {
            f.count = int32(before + n);
            err = RewriteHeaderAt((*rec)->file, f);
            if (err) f.count = before;
        }
    }
    (*rec)->recordIndex = f.count;
    if (posOut) *posOut = f.count;
    return err;
}

}  // namespace

void DatalogReleaseWindow(FileRefHandle rec) {
    FlatAppender &a = (*rec)->appender;
    if (!a.window) return;
    // Cut back to the records the header counts, unless the header is not
    // one to trust with that.
    const int64 keep = a.tdSize > 0 ? WindowRecordsEnd(a, a.recordSize) : -1;
    FWindowClose(a.window, keep);
    a.window = nullptr;
}

MgErr DatalogWrite(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int32 *posOut) {
    if (posOut) *posOut = (*rec)->recordIndex;
    if (AppenderKnows((*rec)->appender, recordTD) || DataShape(recordTD) == 0) {
        MgErr err = mgNoErr;
        if ((dataTD == recordTD || CompareTD(dataTD, recordTD) == 0) &&
            AppendThroughWindow(rec, recordTD, dataTD, data, posOut, &err))
            return err;
        return WriteFlat(rec, recordTD, dataTD, data, posOut);
    }
    File fd = (*rec)->file;
    Facts f;
    if (MgErr err = LoadFacts(fd, &f)) return err;
    if (MgErr err = CheckCount(f, recordTD)) return err;
    FlatBytes flat;
    flat.h = Flatten(nullptr, dataTD, data, 0);
    if (!flat.h) return mgErrMemFull;
    const int32 flatSize = AZGetHandleSize(flat.h);
    int32 skip = 0;
    const int64 n = RecordsOf(recordTD, dataTD, *flat.h, flatSize, &skip);
    if (n < 0) return mgErrArg;
    const int32 before = f.count;
    if (before + n > INT32_MAX) return mgErrFileIO;

    MgErr err = mgNoErr;
    if (n == 0) {
        // Nothing to add.
    } else {
        // Each record's size, and the end of the file the whole write would
        // reach: nothing is written when an offset would pass an int32.
        std::vector<int32> sizes(static_cast<size_t>(n));
        if (n == 1) {
            sizes[0] = flatSize - skip;
        } else {
            int32 pos = skip;
            for (int64 i = 0; i < n; i++) {
                int32 taken = UnFlattenData(flat.h, pos, recordTD, nullptr, flatSize - pos, 0);
                if (taken < 0 || taken > flatSize - pos) return mgErrArg;
                sizes[size_t(i)] = taken;
                pos += taken;
            }
        }
        int64 end = int64(f.eof) + (flatSize - skip);
        for (int64 b = before; b < before + n; b += BatchSize(b, before + n - b)) end += NewBlockBytes(b);
        if (end > INT32_MAX) return mgErrFileIO;
        int64 done = 0;
        int32 offset = skip;
        while (!err && done < n) {
            const int32 b = int32(before + done);
            const int32 k = BatchSize(b, n - done);
            err = InsertBatch(fd, &f, b, k, *flat.h + offset, sizes.data() + done);
            if (!err) {
                f.count = b + k;
                err = RewriteHeader(fd, f);
                if (err) f.count = b;
            }
            for (int32 i = 0; !err && i < k; i++) offset += sizes[size_t(done + i)];
            if (!err) done += k;
        }
    }
    // A new leaf (or the first record) makes the file durable; the records
    // that fill a leaf after it are not flushed one by one.
    const int32 after = f.count;
    if (!err && after != before && (before == 0 || (before - 1) / kDatalogSlots != (after - 1) / kDatalogSlots))
        err = FFlush(fd);
    (*rec)->recordIndex = after;
    if (posOut) *posOut = after;
    return err;
}
