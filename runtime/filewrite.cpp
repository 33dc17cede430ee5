// Writing, positioning, the end of file and byte-range locks of file refnums
// (FPWrite, FPSeek, FPEOF, FPLockRange): byte streams directly, datalogs
// through the datalog format's routines. Called by compiled code through the
// run-time table, by the application shell and by the datalog conversion.
#include <algorithm>
#include <cstring>

#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio_internal.h"
#include "types/datamgr.h"
#include "types/flatten.h"

namespace {

// Flat arrays of plain numbers are written through a buffer of this many
// bytes at a time rather than flattened whole: small enough to stay in the
// processor's cache while it is swapped and written.
constexpr int32 kWriteChunk = 256 << 10;

int32 StringLength(UHandle h) { return h ? LoadI32(*h) : 0; }

// Writes the elements of a flat array of plain numbers (header words left to
// the caller) in big-endian order, a buffer at a time.
MgErr WriteNumberArray(File file, UHandle h, int32 offset, int64 count, int32 size) {
    const int64 total = count * size;
    if (total == 0) return mgNoErr;
    const int32 chunk = int32(std::min<int64>(total, kWriteChunk));
    UPtr buf = AZNewPtr(chunk);
    if (!buf) return mgErrMemFull;
    MgErr err = mgNoErr;
    for (int64 done = 0; done < total && !err; done += chunk) {
        const int32 n = int32(std::min<int64>(chunk, total - done));
        SwapUnitsCopy(buf, *h + offset + done, n / size, size);
        err = FMWrite(file, n, nullptr, buf);
    }
    AZDisposePtr(buf);
    return err;
}

// A string's bytes with CR, CR LF and LF CR made LF, and its length word
// (headed) in front.
MgErr WriteConvertedString(File file, UHandle str, bool headed) {
    const int32 length = StringLength(str);
    UHandle copy = AZNewHandle(4 + length);
    if (!copy) return mgErrMemFull;
    if (length) memcpy(*copy + 4, *str + 4, size_t(length));
    MgErr err = StrHConvertToNative(copy, 4, 1);
    if (!err) {
        const int32 converted = AZGetHandleSize(copy) - 4;
        *reinterpret_cast<be32 *>(*copy) = converted;
        err = headed ? FMWrite(file, 4 + converted, nullptr, *copy) : FMWrite(file, converted, nullptr, *copy + 4);
    }
    AZDisposeHandle(copy);
    return err;
}

// One value to a byte stream at its mark.
MgErr WriteValue(File file, ConstTDPtr dataTD, const void *data, int32 flags) {
    ConstTDPtr td = SkipTypeDefPtr(dataTD);
    const uint8 code = TDTypeCode(td);
    const bool headed = flags & kFPWriteHeader;
    if (code == tdString) {
        UHandle str = LoadHandleSlot(data);
        if (flags & kFPWriteConvertEOL) return WriteConvertedString(file, str, headed);
        if (!headed) return str ? FMWrite(file, StringLength(str), nullptr, *str + 4) : mgNoErr;
    }
    const int32 options = (flags & kFPWriteOldBooleans) ? kFlatOldForm : 0;
    if (code == tdArray && SwappedNumberSize(ArrayElement(td))) {
        UHandle h = LoadHandleSlot(data);
        const int32 n = ArrayDims(td);
        const int64 count = h ? std::max(NArrayElts(n, reinterpret_cast<const int32 *>(*h)), 0) : 0;
        if (headed) {
            uint8 words[4 * 128];
            if (n > 128) return mgErrArg;
            for (int32 i = 0; i < n; i++) reinterpret_cast<be32 *>(words)[i] = h ? LoadI32(*h + 4 * i) : 0;
            if (MgErr err = FMWrite(file, 4 * n, nullptr, words)) return err;
        }
        if (!h) return mgNoErr;
        const ConstTDPtr elt = ArrayElement(td);
        return WriteNumberArray(file, h, AlignDatum(elt, 4 * n), count, SwappedNumberSize(elt));
    }
    UHandle flat = Flatten(nullptr, dataTD, data, options);
    if (!flat) return mgErrMemFull;
    // Without the header flag a top-level string's length word and an
    // array's dimension words are left out; a string view is written whole.
    int32 skip = 0;
    if (!headed && IsStringLayoutCode(code)) skip = 4;
    if (!headed && code == tdArray) skip = 4 * ArrayDims(td);
    const int32 size = AZGetHandleSize(flat);
    skip = std::min(skip, size);
    MgErr err = FMWrite(file, size - skip, nullptr, *flat + skip);
    AZDisposeHandle(flat);
    return err;
}

// Positions a byte stream or datalog (recordTD given) and gives out the
// byte mark or record index.
MgErr SeekRecord(FileRefHandle rec, ConstTDPtr recordTD, int32 mode, int32 offset, int32 *posOut) {
    if (MgErr err = FRefNumDropReadAhead(rec)) return err;
    if (recordTD) return DatalogSeek(rec, recordTD, mode, offset, posOut);
    MgErr err = FileSeekByMode((*rec)->file, mode, offset);
    int32 mark = 0;
    MgErr tellErr = FileMark((*rec)->file, &mark);
    if (posOut && !tellErr) *posOut = mark;
    return err ? err : tellErr;
}

}  // namespace

extern "C" MgErr FPWrite(FRefNum refnum, ConstTDPtr refTD, int32 posMode, int32 posOffset, ConstTDPtr dataTD,
                         const void *data, int32 *posOut, int32 flags) {
    if (posOut) *posOut = 0;
    FileRefHandle rec = nullptr;
    if (MgErr err = FRefNumRecord(refnum, &rec)) return err;
    if (posMode < 0 || posMode > 2 || !dataTD || !data) return mgErrArg;
    ConstTDPtr recordTD = nullptr;
    const bool datalog = DatalogRecordTD(refTD, &recordTD);
    MgErr err = FRefNumDropReadAhead(rec);
    if (!err && datalog) {
        err = DatalogWrite(rec, recordTD, dataTD, data, posOut);
    } else if (!err) {
        err = FileSeekByMode((*rec)->file, posMode, posOffset);
        if (!err) err = WriteValue((*rec)->file, dataTD, data, flags);
        int32 mark = 0;
        if (!err && !(err = FileMark((*rec)->file, &mark)) && posOut) *posOut = mark;
    }
    // The position after a failure, and a datalog's mark back at its record.
    if (err) SeekRecord(rec, datalog ? recordTD : nullptr, 2, 0, posOut);
    return err;
}

extern "C" MgErr FPSeek(FRefNum refnum, UHandle tdBase, int32 tdOffset, int32 posMode, int32 offset,
                        int32 *posOut) {
    if (posOut) *posOut = 0;
    if (posMode < 0 || posMode > 2) return mgErrArg;
    FileRefHandle rec = nullptr;
    if (MgErr err = FRefNumRecord(refnum, &rec)) return err;
    return SeekRecord(rec, DatalogRecordTDAt(tdBase, tdOffset), posMode, offset, posOut);
}

extern "C" MgErr FPEOF(FRefNum refnum, UHandle tdBase, int32 tdOffset, int32 posMode, int32 offset,
                       int32 *eofOut) {
    int32 ignored = 0;
    if (!eofOut) eofOut = &ignored;
    *eofOut = 0;
    if (posMode < 0 || posMode > 2) return mgErrArg;
    FileRefHandle rec = nullptr;
    if (MgErr err = FileRefForUse(refnum, &rec)) return err;
    File file = (*rec)->file;
    int32 size = 0;
    if (DatalogRecordTDAt(tdBase, tdOffset)) {
        if (MgErr err = DatalogCount(file, &size)) return err;
        *eofOut = size;
        return mgNoErr;
    }
    if (MgErr err = FGetEOF(file, &size)) return err;
    if (posMode == 1 && offset == 0) {
        *eofOut = size;
        return mgNoErr;
    }
    int32 base = 0;
    if (posMode == 1) base = size;
    if (posMode == 2)
        if (MgErr err = FMTell(file, &base)) return err;
    const int64 target = int64(base) + offset;
    if (target < 0 || target > INT32_MAX) return mgErrArg;
    if (MgErr err = FSetEOF(file, int32(target))) return err;
    *eofOut = int32(target);
    return mgNoErr;
}

extern "C" MgErr FPLockRange(FRefNum refnum, int32 posMode, int32 offset, int32 length, int32 lock) {
    if (posMode < 0 || posMode > 2 || length < 0) return mgErrArg;
    FileRefHandle rec = nullptr;
    if (MgErr err = FileRefForUse(refnum, &rec)) return err;
    return FLockOrUnlockRange((*rec)->file, posMode + 1, offset, length, lock != 0);
}
