// The datalog file format: the header check of opening files, the record
// descriptor of a datalog refnum, positioning through the radix index and the
// filter of datalog dialogs and listings. Appending is datalogindex.cpp.
// Everything read from a datalog is checked against the file before use.
#include "runtime/datalog_internal.h"

#include "loader/standardize.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/datalogfile.h"
#include "runtime/fileio.h"
#include "types/oldform.h"
#include "types/tdcheck.h"
#include "types/flatten.h"
#include "types/tdcompare.h"

namespace datalog {

// Reads exactly n bytes or fails: end of file and a short read both become mgErrFileIO, so callers
// see a truncated datalog as a damaged one. Other errors pass through.
MgErr ReadAt(File fd, int32 offset, int32 n, void *buf) {
    if (offset < 0) return mgErrFileIO;
    int32 actual = 0;
    MgErr err = FMReadAt(fd, offset, n, &actual, buf);
    if (err == mgErrEOF || (!err && actual != n)) return mgErrFileIO;
    return err;
}

MgErr WriteAt(File fd, int32 offset, int32 n, const void *buf) {
    if (MgErr err = FMSeek(fd, offset, fStart)) return err == mgErrEOF ? mgErrFileIO : err;
    return FMWrite(fd, n, nullptr, buf);
}

// The number of index levels above the lowest one needed to reach index x. With 128 slots to a
// block, 127 gives 0, 128 gives 1 and 16384 gives 2.
int32 Level(int64 x) {
    int32 level = 0;
    for (; x >= kDatalogSlots; x >>= 7) level++;
    return level;
}

bool BlockFits(const Facts &f, int64 offset) {
    return offset >= f.dataStart && offset + kDatalogBlockSize <= f.eof;
}

// The fields are stored before they are checked, so after an error *f must not be used. A root of
// 0 is let through here; CheckCount decides whether the records need an index.
MgErr LoadFacts(File fd, Facts *f) {
    HeaderImage h;
    if (ReadAt(fd, 0, int32(sizeof h), &h)) return mgErrFileIO;
    f->magic = h.magic;
    f->version = h.version;
    f->count = h.count;
    f->root = h.root;
    f->tdSize = h.tdSize;
    f->dataStart = kDatalogHeaderSize + f->tdSize;
    if (FGetEOF(fd, &f->eof)) return mgErrFileIO;
    if (f->magic != kDatalogMagic || (f->version != 2 && f->version != kDatalogVersion) || f->count < 0 ||
        f->tdSize < 4 || f->dataStart > f->eof)
        return mgErrFileIO;
    if (f->root != 0 && !BlockFits(*f, f->root)) return mgErrFileIO;
    return mgNoErr;
}

// A result of -1 means that the records have no common size and must be found through the index;
// CheckCount and RecordOffset branch on that sign.
int32 RecordFlatSize(ConstTDPtr recordTD, int32 version) {
    if (DataShape(recordTD) != 0) return -1;
    return FlatSize2(recordTD, nullptr, version == 2 ? kFlatOldForm : 0);
}

MgErr CheckCount(const Facts &f, ConstTDPtr recordTD) {
    int32 flat = RecordFlatSize(recordTD, f.version);
    // The product is taken in 64 bits: 100000 records of 50000 bytes would overflow 32.
    if (flat >= 0) return f.dataStart + int64(f.count) * flat <= f.eof ? mgNoErr : mgErrFileIO;
    // Every record has an index slot and some bytes of its own.
    if (f.count > 0 && f.root == 0) return mgErrFileIO;
    return int64(f.count) <= f.eof ? mgNoErr : mgErrFileIO;
}

namespace {

// The file offset of record target (below the count).
// Returns: mgNoErr; mgErrFileIO when an index block or the record does not
// lie within the file.
MgErr RecordOffset(File fd, const Facts &f, ConstTDPtr recordTD, int32 target, int32 *offset) {
    int32 flat = RecordFlatSize(recordTD, f.version);
    if (flat >= 0) {
        int64 at = f.dataStart + int64(target) * flat;
        if (at + flat > f.eof) return mgErrFileIO;
        *offset = int32(at);
        return mgNoErr;
    }
    int64 block = f.root;
    // Each level takes seven bits of target, highest first; the depth follows from the last
    // record, not from target. Among 1000 records, target 300 goes through root slot 2 (300 >> 7)
    // and then slot 44 (300 & 0x7F), whose value is the record's own offset.
    for (int32 a = Level(f.count - 1); a >= 0; a--) {
        if (!BlockFits(f, block)) return mgErrFileIO;
        be32 slot;
        if (ReadAt(fd, int32(block) + 4 * ((target >> (7 * a)) & 0x7F), 4, &slot)) return mgErrFileIO;
        block = int32(slot);
    }
    if (block < f.dataStart || block >= f.eof) return mgErrFileIO;
    *offset = int32(block);
    return mgNoErr;
}

}  // namespace

// An unreadable descriptor gives mgNoErr with *out null; one that fails the check gives mgNoErr
// with *out set and *defined false. The caller disposes of *out whenever it is not null.
MgErr StoredRecordTD(File fd, const Facts &f, UHandle *out, bool *defined) {
    *out = nullptr;
    *defined = false;
    UHandle h = AZNewHandle(f.tdSize);
    if (!h) return mgErrMemFull;
    if (ReadAt(fd, kDatalogHeaderSize, f.tdSize, *h)) {
        AZDisposeHandle(h);
        return mgNoErr;
    }
    *out = h;
    // The old string layout is first given its size words: the descriptor
    // check knows only the current one. Both walks check their own bounds.
    if (HasOldStrings(*h) == 1) {
        MgErr err = MutateStringTDsInTM(h);
        if (err == mgErrArg) return mgNoErr;
        if (err) {
            AZDisposeHandle(h);
            *out = nullptr;
            return err;
        }
    }
    // The size is taken from the handle because the string rewrite above may have changed it from
    // f.tdSize.
    if (TDCheck(*h, AZGetHandleSize(h)) != mgNoErr) return mgNoErr;
    TDStandardizeMutate(*h, 0);
    MutateBooleanTD(*h, tdBoolean);
    *defined = DefinedType(*h) != 0;
    return mgNoErr;
}

}  // namespace datalog

using namespace datalog;

// The record type begins 6 bytes into the refnum descriptor, hence the minimum of 10: that head
// plus at least 4 bytes. The result points into refTD and lives no longer than it.
bool DatalogRecordTD(ConstTDPtr refTD, ConstTDPtr *recordTD) {
    if (recordTD) *recordTD = nullptr;
    if (!refTD || TDTypeCode(refTD) != tdRefnum || TDSize(refTD) < 10 ||
        TDReadI16(refTD, 4) != kRefKindDatalog || !DefinedType(refTD + 6))
        return false;
    if (recordTD) *recordTD = refTD + 6;
    return true;
}

ConstTDPtr DatalogRecordTDAt(UHandle tdBase, int32 tdOffset) {
    if (!tdBase || !*tdBase) return nullptr;
    ConstTDPtr record = nullptr;
    return DatalogRecordTD(*tdBase + tdOffset, &record) ? record : nullptr;
}

MgErr DatalogCount(File fd, int32 *count) {
    *count = 0;
    Facts f;
    MgErr err = LoadFacts(fd, &f);
    if (!err) *count = f.count;
    return err;
}

MgErr DatalogSeek(FileRefHandle rec, ConstTDPtr recordTD, int32 mode, int32 offset, int32 *posOut,
                  int32 *countOut) {
    const int32 index = (*rec)->recordIndex;
    if (posOut) *posOut = index;
    if (countOut) *countOut = 0;
    if (mode < 0 || mode > 2) return mgErrArg;
    File fd = (*rec)->file;
    Facts f;
    if (MgErr err = LoadFacts(fd, &f)) return err;
    if (countOut) *countOut = f.count;
    // Mode 0 counts from the start, 1 from the end and 2 from the current record. With 10 records,
    // mode 1 and offset -3 give 7; offset 5 gives 15, clamped to 10, and the move is still made
    // although mgErrEOF is returned.
    const int64 base = mode == 0 ? 0 : mode == 1 ? f.count : index;
    int64 target = base + offset;
    MgErr clamped = mgNoErr;
    if (target < 0 || target > f.count) {
        target = target < 0 ? 0 : f.count;
        clamped = mgErrEOF;
    }
    // One past the last record is the append position; there is no record to look up, so the mark
    // goes to the end of the file.
    if (target == f.count) {
        if (MgErr err = FMSeek(fd, 0, fEnd)) return err;
    } else {
        int32 at = 0;
        if (MgErr err = RecordOffset(fd, f, recordTD, int32(target), &at)) return err;
        if (MgErr err = FMSeek(fd, at, fStart)) return err == mgErrEOF ? mgErrFileIO : err;
    }
    (*rec)->recordIndex = int32(target);
    // Reached only after the seek has succeeded; an earlier failure leaves recordIndex and the
    // reported position as they were.
    if (posOut) *posOut = int32(target);
    return clamped;
}

bool FileIsDatalogOfType(FPath path, UHandle tdBase, int32 tdOffset) {
    if (!DatalogRecordTDAt(tdBase, tdOffset)) return false;
    File fd = nullptr;
    if (FMOpenRegular(&fd, path, denyWriteOnly)) return false;
    int32 notADatalog = 1, version = 0;
    MgErr err = FPReadDatalogHeader(fd, &notADatalog, tdBase, tdOffset, &version);
    FMClose(fd);
    return !err && !notADatalog;
}

extern "C" MgErr FPReadDatalogHeader(File fd, int32 *notADatalog, UHandle tdBase, int32 tdOffset, int32 *version) {
    // Positioned reads only: the file's mark stays where it was.
    int32 flag = 1, stored = 0;
    MgErr err = mgNoErr;
    UHandle td = nullptr;
    Facts f;
    if (LoadFacts(fd, &f) == mgNoErr) {
        bool defined = false;
        err = StoredRecordTD(fd, f, &td, &defined);
        if (!err && defined && CheckCount(f, *td) == mgNoErr) {
            flag = 0;
            stored = f.version;
        }
    }
    if (!err) {
        ConstTDPtr expected = DatalogRecordTDAt(tdBase, tdOffset);
        // The flag speaks of the file alone, while err also weighs the expected type: a datalog of
        // another type gives flag 0 with kNotADatalogErr. With no expected type, being a datalog
        // is itself the error. A flag of 0 implies that td is set, so it can be dereferenced.
        if (expected)
            err = flag == 0 && CompareTD(*td, expected) == 0 ? mgNoErr : kNotADatalogErr;
        else
            err = flag == 0 ? kNotADatalogErr : mgNoErr;
    }
    if (td) AZDisposeHandle(td);
    if (notADatalog) *notADatalog = flag;
    if (version) *version = stored;
    return err;
}
