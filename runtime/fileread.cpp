// Reading through file refnums (FPRead, FPReadConvert): text of a byte
// count, lines, one value or an array of values in flattened form from byte
// streams, and records of datalogs. Called by compiled code through the
// run-time table, by the application shell and by the datalog conversion.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio_internal.h"
#include "runtime/rtrecords.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"

namespace {

constexpr int32 kStringTDIndex = 15;
// Element counts at or above this many mean "as many as the file holds".
constexpr int64 kUnlimited = int64(1) << 30;
// Arrays of plain numbers are read in pieces of this many bytes, each
// swapped while it is still in the processor's cache.
constexpr int32 kReadChunk = 256 << 10;
// Records of an indexed datalog lie contiguously within one leaf at most.
constexpr int32 kRecordsPerLeaf = kDatalogSlots;

int32 StringLength(UHandle h) { return h ? LoadI32(*h) : 0; }

// Cuts the string handle in slot to its first n bytes.
void CutString(void *slot, int32 n) {
    UHandle h = LoadHandleSlot(slot);
    if (!h || StringLength(h) <= n) return;
    StoreI32(*h, n);
    DSSetHandleSize(h, 4 + n);  // a failing shrink leaves spare room only
}

// Makes CR, CR LF and LF CR of the string in slot line feeds.
MgErr ConvertLineEnds(void *slot) {
    UHandle h = LoadHandleSlot(slot);
    if (!h) return mgNoErr;
    DSSetHandleSize(h, 4 + StringLength(h));
    if (MgErr err = StrHConvertFromNative(h, 4, 0)) return err;
    StoreI32(*h, DSGetHandleSize(h) - 4);
    return mgNoErr;
}

// count bytes into the string in slot; a count above kFileBigRead is first
// cut to the bytes the file holds.
MgErr ReadText(File file, int32 count, void *slot) {
    MgErr result = mgNoErr;
    if (count > kFileBigRead) {
        int32 pos = 0, size = 0;
        if (MgErr err = FMTell(file, &pos)) return err;
        if (MgErr err = FGetEOF(file, &size)) return err;
        const int32 left = std::max(size - pos, 0);
        if (left < count) count = left, result = mgErrEOF;
    }
    if (LStrResize(slot, count)) return mgErrMemFull;
    if (count == 0) return result;
    UHandle h = LoadHandleSlot(slot);
    int32 got = 0;
    MgErr err = FMRead(file, count, &got, *h + 4);
    if (got < count) CutString(slot, got);
    return err ? err : result;
}

// Appends n bytes to the string in slot, which holds *length of them.
MgErr AppendText(void *slot, int32 *length, const uint8 *bytes, int32 n) {
    if (n == 0) return mgNoErr;
    if (LStrResize(slot, *length + n)) return mgErrMemFull;
    memcpy(*LoadHandleSlot(slot) + 4 + *length, bytes, size_t(n));
    *length += n;
    return mgNoErr;
}

// Refills the empty read-ahead from the file's mark with one read: what a
// regular file holds up to the read-ahead's size, one byte of a stream (which
// has no mark: base 0).
// Returns: mgNoErr with at least one byte held; mgErrEOF when none came; the
// file manager's error.
MgErr FillReadAhead(FileRefHandle rec) {
    FileReadAhead &ahead = (*rec)->ahead;
    const bool stream = ahead.kind == kAheadStream;
    int32 base = ahead.base + ahead.length;
    if (stream) {
        base = 0;
    } else if (ahead.length == 0) {
        if (MgErr err = FMTell((*rec)->file, &base)) return err;
    }
    ahead.length = ahead.used = 0;
    int32 got = 0;
    MgErr err = FMReadSome((*rec)->file, stream ? 1 : kFileReadAheadSize, &got, (*rec)->ahead.bytes);
    FileReadAhead &filled = (*rec)->ahead;
    filled.base = base;
    filled.length = got;
    if (err && err != mgErrEOF) return err;
    return got > 0 ? mgNoErr : mgErrEOF;
}

// ReadLine with the file's kind known.
MgErr ReadLineFrom(FileRefHandle rec, int32 limit, void *slot) {
    int32 length = 0;
    MgErr err = mgNoErr;
    while (length < limit) {
        if ((*rec)->ahead.used == (*rec)->ahead.length)
            if ((err = FillReadAhead(rec))) break;
        FileReadAhead &ahead = (*rec)->ahead;
        if (ahead.pendingLF) {
            // The LF of the CR that ended the stream's last line.
            ahead.pendingLF = false;
            if (ahead.bytes[ahead.used] == '\n') {
                ahead.used++;
                continue;
            }
        }
        const uint8 *from = ahead.bytes + ahead.used;
        const int32 avail = std::min(ahead.length - ahead.used, limit - length);
        const uint8 *lf = static_cast<const uint8 *>(memchr(from, '\n', size_t(avail)));
        const int32 scan = lf ? int32(lf - from) : avail;
        const uint8 *cr = static_cast<const uint8 *>(memchr(from, '\r', size_t(scan)));
        const uint8 *eol = cr ? cr : lf;
        int32 take = eol ? int32(eol - from) + 1 : avail;
        // A CR ends the line; an LF right after it belongs to the line.
        const bool crLast = eol == cr && cr && take == avail && length + take < limit;
        if (eol == cr && cr && take < avail && from[take] == '\n') take++;
        ahead.used += take;
        if ((err = AppendText(slot, &length, from, take))) return err;
        if (!eol) continue;
        if (crLast && ahead.kind == kAheadStream) {
            // Its LF may not have come yet: the next line read drops it.
            ahead.pendingLF = true;
        } else if (crLast) {
            // The CR was the last byte read: the next one may be its LF.
            err = FillReadAhead(rec);
            if (err == mgErrEOF) return mgNoErr;
            if (err) return err;
            FileReadAhead &next = (*rec)->ahead;
            if (next.bytes[next.used] == '\n') {
                next.used++;
                return AppendText(slot, &length, reinterpret_cast<const uint8 *>("\n"), 1);
            }
        }
        return mgNoErr;
    }
    // Nothing read leaves an empty string.
    if (length == 0 && LStrResize(slot, 0)) return mgErrMemFull;
    return err;
}

// A line into the string in slot: the bytes up to and including the first
// LF, CR or CR LF, at most limit bytes in all. The bytes read beyond the line
// stay in the refnum's read-ahead, so the refnum's mark is just after it.
// A stream's line ends at its CR (see FileReadAhead).
// Returns: mgNoErr; mgErrEOF when the file ended before an end of line; the
// file manager's error; mgErrMemFull.
MgErr ReadLine(FileRefHandle rec, int32 limit, void *slot) {
    FileReadAhead &ahead = (*rec)->ahead;
    if (ahead.kind == kAheadUnknown) ahead.kind = FMIsRegularFile((*rec)->file) ? kAheadRegular : kAheadStream;
    if (ahead.kind == kAheadRegular) return ReadLineFrom(rec, limit, slot);
    MgErr err = ReadLineFrom(rec, limit, slot);
    // Nothing is held beyond a stream's line: its mark is the file's own.
    (*rec)->ahead.length = (*rec)->ahead.used = 0;
    return err;
}

bool IsBooleanCode(ConstTDPtr td) {
    uint8 code = TDTypeCode(SkipTypeDefPtr(td));
    return code == tdBoolean || code == tdBooleanOld;
}

// One array read: its type, the wanted sizes, and where the elements come
// from.
struct ArrayRead {
    FileRefHandle rec;
    ConstTDPtr arrayTD;
    ConstTDPtr elt;
    int32 n;
    std::vector<int32> counts;
    int64 wanted;        // elements; kUnlimited: as many as the file holds
    ConstTDPtr recordTD; // the datalog's record type, else null
    int32 records;       // datalogs: the records left from the record index
    int32 options;
    void *slot;

    File file() const { return (*rec)->file; }
};

// The sizes of an array of k elements read where more were wanted: from the
// last dimension backwards, those whose product stays below k are kept, the
// dimension reached holds the rest rounded up and every one before it is 1.
// A count of 0 or less is never kept (the wanted counts have none of 0).
std::vector<int32> ShortSizes(const std::vector<int32> &counts, int64 k) {
    std::vector<int32> sizes(counts.size(), 1);
    size_t d = counts.size() - 1;
    int64 c = 1;
    while (d > 0 && counts[d] > 0 && c * counts[d] < k) {
        sizes[d] = counts[d];
        c *= counts[d];
        d--;
    }
    sizes[d] = int32((k + c - 1) / c);
    return sizes;
}

int64 Product(const std::vector<int32> &sizes) {
    int64 p = 1;
    for (int32 s : sizes) p *= s;
    return p;
}

// Sets the dimension words of the array in slot: n - 1 ones and count.
void SetRunSizes(void *slot, int32 n, int32 count) {
    UHandle h = LoadHandleSlot(slot);
    if (!h) return;
    for (int32 i = 0; i < n - 1; i++) StoreI32(*h + 4 * i, 1);
    StoreI32(*h + 4 * (n - 1), count);
}

// Reads into a variable array of plain numbers: the file's bytes go straight
// into the array, a cache-sized piece at a time, and are swapped in place.
MgErr ReadNumberArray(ArrayRead &a, int64 wanted, MgErr result, int64 *read) {
    const int32 unit = SwappedNumberSize(a.elt), offset = AlignDatum(a.elt, 4 * a.n);
    if (wanted * unit >= kArrayByteLimit) return mgErrMemFull;
    if (MgErr err = SetArraySizeFromTDPtr(a.elt, a.n, a.slot, int32(wanted))) return err;
    SetRunSizes(a.slot, a.n, int32(wanted));
    const int64 bytes = wanted * unit;
    int64 done = 0;
    while (done < bytes) {
        const int32 want = int32(std::min<int64>(kReadChunk, bytes - done));
        int32 got = 0;
        UPtr at = *LoadHandleSlot(a.slot) + offset + done;
        MgErr err = FMRead(a.file(), want, &got, at);
        SwapUnitsCopy(at, at, got / unit, unit);
        done += got;
        if (err == mgErrEOF || got < want) break;
        if (err) return err;
    }
    const int64 k = done / unit;
    std::vector<int32> sizes = a.counts;
    if (k < a.wanted) {
        sizes = ShortSizes(a.counts, k);
        result = mgErrEOF;
    }
    const int64 total = Product(sizes);
    if (MgErr err = SetArraySizeFromTDPtr(a.elt, a.n, a.slot, int32(total))) return err;
    UHandle h = LoadHandleSlot(a.slot);
    if (total > k) ClearMem(*h + offset + k * unit, int32((total - k) * unit));
    MoveBlock(sizes.data(), *h, 4 * a.n);
    *read = k;
    return result;
}

// Flat elements: one read of all their bytes into a buffer that starts with
// the dimension words, which is then unflattened into the array.
MgErr ReadFlatArray(ArrayRead &a, int64 *read) {
    const bool packed = (a.options & kFlatOldForm) && IsBooleanCode(a.elt);
    const int32 header = 4 * a.n;
    int64 wanted = a.wanted;
    // Packed booleans: 16 to a 16-bit word, each row starting a new word.
    const int32 rowLength = a.counts[size_t(a.n - 1)];
    const int64 rowWords = packed && rowLength > 0 ? (int64(rowLength) + 15) / 16 : 1;
    const int32 unit = packed ? 2 : FlatSize2(a.elt, nullptr, a.options);
    auto bytesFor = [&](int64 elements) -> int64 {
        if (!packed) return elements * unit;
        if (rowLength <= 0) return 2 * ((elements + 15) / 16);
        return 2 * (elements / rowLength * rowWords + (elements % rowLength + 15) / 16);
    };
    auto elementsIn = [&](int64 bytes) -> int64 {
        if (!packed) return unit > 0 ? bytes / unit : wanted;
        const int64 words = bytes / 2;
        if (rowLength <= 0) return 16 * words;
        return words / rowWords * rowLength + std::min<int64>(rowLength, 16 * (words % rowWords));
    };
    MgErr result = mgNoErr;
    int64 bytes = wanted == kUnlimited ? kUnlimited * 2 : bytesFor(wanted);
    if (bytes > kFileBigRead && unit > 0) {
        int32 pos = 0, size = 0;
        if (MgErr err = FMTell(a.file(), &pos)) return err;
        if (MgErr err = FGetEOF(a.file(), &size)) return err;
        const int64 left = std::max(size - pos, 0);
        if (left < bytes) {
            wanted = elementsIn(left);
            bytes = bytesFor(wanted);
            result = mgErrEOF;
        }
    }
    if (a.recordTD && wanted > a.records) {
        wanted = a.records;
        bytes = bytesFor(wanted);
        result = mgErrEOF;
    }
    if (!packed && SwappedNumberSize(a.elt) && BoundedOrFixedArrayType(a.arrayTD) == kTDSizeVariable)
        return ReadNumberArray(a, wanted, result, read);
    if (header + bytes > INT32_MAX - 64) return mgErrMemFull;
    UHandle buf = AZNewHandle(int32(header + bytes));
    if (!buf) return mgErrMemFull;
    int32 got = 0;
    MgErr err = bytes > 0 ? FMRead(a.file(), int32(bytes), &got, *buf + header) : mgNoErr;
    if (err && err != mgErrEOF) {
        AZDisposeHandle(buf);
        return err;
    }
    const int64 k = unit > 0 ? std::min(elementsIn(got), wanted) : wanted;
    std::vector<int32> sizes = a.counts;
    if (k < a.wanted) {
        sizes = ShortSizes(a.counts, k);
        result = mgErrEOF;
    }
    // The whole rows of the new sizes, the missing elements zero.
    const int64 total = packed ? 2 * int64(std::max(NArrayBinwds(a.n, sizes.data()), 0)) : Product(sizes) * unit;
    const int64 kept = std::min<int64>(bytesFor(k), total);
    if (header + total > INT32_MAX - 64 || AZSetHandleSize(buf, int32(header + total))) {
        AZDisposeHandle(buf);
        return mgErrMemFull;
    }
    ClearMem(*buf + header + kept, int32(total - kept));
    for (int32 i = 0; i < a.n; i++) reinterpret_cast<be32 *>(*buf)[i] = sizes[size_t(i)];
    const int32 size = int32(header + total);
    const int32 taken = UnFlatten(buf, 0, a.arrayTD, static_cast<UPtr>(a.slot), size, a.options);
    AZDisposeHandle(buf);
    if (taken > size) return mgErrMemFull;
    *read = k;
    return result;
}

// Other elements: unflattened one after the other into the array, whose
// capacity starts at min(wanted, 1024) and doubles. The array's sizes always
// cover every element it holds (read, old or cleared), so that it can be
// emptied at any point.
MgErr ReadElementwise(ArrayRead &a, int64 *read) {
    if (BoundedOrFixedArrayType(a.arrayTD) != kTDSizeVariable) return mgErrArg;
    const int32 offset = AlignDatum(a.elt, 4 * a.n), size = DataSize(a.elt);
    int64 limit = a.wanted;
    MgErr result = mgNoErr;
    if (a.recordTD && limit > a.records) limit = a.records, result = mgErrEOF;
    int64 capacity = std::min<int64>(limit, 1024);
    if (MgErr err = SetArraySizeFromTDPtr(a.elt, a.n, a.slot, int32(capacity))) return err;
    SetRunSizes(a.slot, a.n, int32(capacity));
    int64 i = 0;
    for (; i < limit; i++) {
        if (a.recordTD && (*a.rec)->recordIndex % kRecordsPerLeaf == 0)
            if (MgErr err = DatalogSeek(a.rec, a.recordTD, 0, (*a.rec)->recordIndex, nullptr)) return err;
        if (i == capacity) {
            capacity = std::min(2 * capacity, limit);
            if (capacity * std::max(size, 1) >= kArrayByteLimit) return mgErrMemFull;
            if (MgErr err = SetArraySizeFromTDPtr(a.elt, a.n, a.slot, int32(capacity))) return err;
            SetRunSizes(a.slot, a.n, int32(capacity));
        }
        UPtr at = *LoadHandleSlot(a.slot) + offset + i * size;
        MgErr err = UnFlattenRead(a.elt, at, FileStreamRead, a.file(), a.options);
        if (err == mgErrEOF) break;
        if (err) return err;
        if (a.recordTD) (*a.rec)->recordIndex++;
    }
    std::vector<int32> sizes = a.counts;
    if (i < a.wanted) {
        sizes = ShortSizes(a.counts, i);
        result = mgErrEOF;
    }
    const int64 total = Product(sizes);
    // Elements past those read keep nothing of what the array held before.
    const int64 stale = std::min(total, capacity);
    for (int64 j = i; j < stale; j++) {
        UPtr at = *LoadHandleSlot(a.slot) + offset + j * size;
        DeflateData(a.elt, at, at + size);
        ClearMem(at, size);
    }
    if (MgErr err = SetArraySizeFromTDPtr(a.elt, a.n, a.slot, int32(total))) return err;
    UHandle h = LoadHandleSlot(a.slot);
    if (h) MoveBlock(sizes.data(), *h, 4 * a.n);
    *read = i;
    return result;
}

// An array read: the sizes from count (one int32, or one per dimension when
// countTD is a cluster), the elements flat in one read or one by one.
MgErr ReadArray(ArrayRead &a, const int32 *count, ConstTDPtr countTD) {
    a.n = ArrayDims(a.arrayTD);
    const int32 given = countTD && TDTypeCode(SkipTypeDefPtr(countTD)) == tdCluster
                            ? TDReadI16(SkipTypeDefPtr(countTD), 4)
                            : 1;
    if (a.n < 1 || given != a.n) return mgErrArg;
    a.counts.assign(count, count + a.n);
    a.wanted = 1;
    if (std::find(a.counts.begin(), a.counts.end(), 0) != a.counts.end()) {
        // Any zero count wants nothing, whatever stands beside it. The empty
        // array keeps the counts as its sizes where they make a sound array:
        // a negative one becomes 0, and sizes too large to count all become 0.
        a.wanted = 0;
        for (int32 &c : a.counts) c = std::max(c, 0);
        if (NArrayElts(a.n, a.counts.data()) < 0) std::fill(a.counts.begin(), a.counts.end(), 0);
    }
    for (int32 c : a.counts) {
        if (a.wanted == 0) break;
        if (c < 0 || a.wanted * c >= kUnlimited) {
            a.wanted = kUnlimited;
            break;
        }
        a.wanted *= c;
    }
    int64 read = 0;
    MgErr err = DataShape(a.elt) == 0 ? ReadFlatArray(a, &read) : ReadElementwise(a, &read);
    if (a.recordTD && DataShape(a.elt) == 0 && (!err || err == mgErrEOF)) (*a.rec)->recordIndex += int32(read);
    if (!err && a.wanted == kUnlimited) err = mgErrEOF;
    return err;
}

// The descriptor of the storage FPRead fills.
ConstTDPtr StorageTD(ConstTDPtr dataTD, ConstTDPtr recordTD, const int32 *count, ConstTDPtr arrayTD) {
    if (!dataTD && !recordTD) return gTDTable[kStringTDIndex];
    if (count) return arrayTD;
    return recordTD ? recordTD : dataTD;
}

// One record of a type without handles, whose flattened bytes all have a
// fixed size: read in one piece and unflattened from memory, instead of a
// read per field. The file is left behind the record, as a read through
// the stream leaves it. Returns mgErrEOF for a record cut short.
MgErr ReadFlatRecord(FileRefHandle rec, ConstTDPtr recordTD, void *data, int32 options) {
    const int32 size = FlatSize2(recordTD, nullptr, options);
    if (size <= 0) return UnFlattenRead(recordTD, static_cast<UPtr>(data), FileStreamRead, (*rec)->file, options);
    UHandle bytes = AZNewHandle(size);
    if (!bytes) return mgErrMemFull;
    int32 got = 0;
    MgErr err = FMRead((*rec)->file, size, &got, *bytes);
    if (!err && UnFlatten(bytes, 0, recordTD, static_cast<UPtr>(data), size, options) != size) err = mgErrArg;
    AZDisposeHandle(bytes);
    return err;
}

// A datalog read: positioned at a record, then one record or an array of
// them.
MgErr ReadRecords(FileRefHandle rec, ConstTDPtr recordTD, int32 mode, int32 offset, const int32 *count,
                  void *data, ConstTDPtr arrayTD, ConstTDPtr countTD, int32 options) {
    int32 records = 0;
    if (MgErr err = DatalogSeek(rec, recordTD, mode, offset, nullptr, &records)) return err;
    const int32 left = records - (*rec)->recordIndex;
    if (!count) {
        if (left <= 0) return mgErrEOF;
        MgErr err = DataShape(recordTD) == 0 ? ReadFlatRecord(rec, recordTD, data, options)
                                             : UnFlattenRead(recordTD, static_cast<UPtr>(data), FileStreamRead,
                                                             (*rec)->file, options);
        if (!err) (*rec)->recordIndex++;
        return err;
    }
    if (!arrayTD || TDTypeCode(arrayTD) != tdArray) return mgErrArg;
    ArrayRead a{rec, arrayTD, ArrayElement(arrayTD), 0, {}, 0, recordTD, std::max(left, 0), options, data};
    // The elements must be laid out as records are.
    if ((CompareTD(a.elt, recordTD) & ~tdCmpRepresentation) != 0 || DataSize(a.elt) != DataSize(recordTD))
        return mgErrArg;
    return ReadArray(a, count, countTD);
}

MgErr ReadBytes(FileRefHandle rec, int32 mode, int32 offset, ConstTDPtr dataTD, int32 convertEOL,
                const int32 *count, int32 lineMode, void *data, ConstTDPtr arrayTD, ConstTDPtr countTD,
                int32 options) {
    // Only a line read from the refnum's mark goes on with the read-ahead.
    const bool lineRead = lineMode && !dataTD;
    if (!(lineRead && mode == 2 && offset == 0))
        if (MgErr err = FRefNumDropReadAhead(rec)) return err;
    if (MgErr err = FileSeekByMode((*rec)->file, mode, offset)) return err;
    if (dataTD && count) {
        if (!arrayTD || TDTypeCode(arrayTD) != tdArray) return mgErrArg;
        ArrayRead a{rec, arrayTD, ArrayElement(arrayTD), 0, {}, 0, nullptr, 0, options, data};
        return ReadArray(a, count, countTD);
    }
    if (dataTD) return UnFlattenRead(dataTD, static_cast<UPtr>(data), FileStreamRead, (*rec)->file, options);
    MgErr err = lineMode ? ReadLine(rec, count && *count > 0 ? *count : INT32_MAX, data)
                         : ReadText((*rec)->file, count ? *count : 0, data);
    if (convertEOL && (!err || err == mgErrEOF))
        if (MgErr convErr = ConvertLineEnds(data)) return convErr;
    return err;
}

}  // namespace

extern "C" MgErr FPRead(FRefNum refnum, ConstTDPtr refTD, int32 posMode, int32 posOffset, ConstTDPtr dataTD,
                        int32 convertEOL, const int32 *count, int32 lineMode, int32 *posOut, void *data,
                        ConstTDPtr arrayTD, ConstTDPtr countTD, int32 oldFormat) {
    if (posOut) *posOut = 0;
    ConstTDPtr recordTD = nullptr;
    const bool datalog = DatalogRecordTD(refTD, &recordTD);
    const ConstTDPtr storageTD = StorageTD(dataTD, recordTD, count, arrayTD);
    FileRefHandle rec = nullptr;
    MgErr err = FRefNumRecord(refnum, &rec);
    if (!err && (posMode < 0 || posMode > 2 || !data || (count && *count < 0))) err = mgErrArg;
    const int32 options = (oldFormat & kFPReadOldBooleans) ? kFlatOldForm : 0;
    if (!err) {
        if (datalog) {
            if (!(err = FRefNumDropReadAhead(rec)))
                err = ReadRecords(rec, recordTD, posMode, posOffset, count, data, arrayTD, countTD, options);
            if (posOut) *posOut = (*rec)->recordIndex;
        } else {
            err = ReadBytes(rec, posMode, posOffset, dataTD, convertEOL, count, lineMode, data, arrayTD, countTD,
                            options);
            int32 mark = 0;
            MgErr tellErr = FileRefMark(rec, &mark);
            if (posOut && !tellErr) *posOut = mark;
            if (!err) err = tellErr;
        }
    }
    if (err && err != mgErrEOF && data && storageTD)
        DeflateSubData(storageTD, static_cast<UPtr>(data), static_cast<UPtr>(data) + DataSize(storageTD));
    return err;
}

extern "C" MgErr FPReadConvert(const FPReadConvertRec *rec, const int32 *count, int32 lineMode, int32 *posOut,
                               void *data, ConstTDPtr arrayTD, ConstTDPtr countTD, int32 options) {
    if (!rec) {
        if (posOut) *posOut = 0;
        return mgErrArg;
    }
    ConstTDPtr refTD = rec->refTDBase ? *rec->refTDBase + rec->refTDOffset : nullptr;
    ConstTDPtr dataTD = rec->dataTDBase ? *rec->dataTDBase + rec->dataTDOffset : nullptr;
    return FPRead(rec->refnum, refTD, rec->posMode, rec->posOffset, dataTD, rec->convertEOL, count, lineMode, posOut,
                  data, arrayTD, countTD, (options & kFPReadConvertOldForm) ? kFPReadOldBooleans : 0);
}
