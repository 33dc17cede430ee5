// Appending records to a datalog: flat records at their fixed places, other
// records in batches that each fill part of one leaf of the radix index, the
// index blocks the batches need, and the header rewritten after each batch.
// Used by FPWrite and by the conversion of old datalogs.
#include <climits>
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

// Appends records of a type that is not flat: in batches that each fill
// part of one leaf of the index, the header rewritten after each, and the
// file flushed when a leaf is begun.
MgErr WriteIndexed(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int32 *posOut) {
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

}  // namespace

MgErr DatalogWrite(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int32 *posOut) {
    if (posOut) *posOut = (*rec)->recordIndex;
    // Every append reads the count, writes its records behind the last one
    // and then the new count: another append to the file meanwhile, through
    // another refnum or by another program, would write over those records
    // or count them away. Appends take turns under the file's append lock.
    File fd = (*rec)->file;
    if (MgErr err = FMLockAppends(fd, true, kDatalogAppendWaitMs)) return err;
    const MgErr err = DataShape(recordTD) == 0 ? WriteFlat(rec, recordTD, dataTD, data, posOut)
                                               : WriteIndexed(rec, recordTD, dataTD, data, posOut);
    FMLockAppends(fd, false, 0);
    return err;
}
