// Reading and writing files of file refnums: the check of the bytes left in
// a file that comes before a long string or array is read from it, and the
// positioning pieces the read and write routines share.
#include "runtime/fileio.h"

#include <immintrin.h>

#include <cstring>

#include "platform/qberrors.h"
#include "runtime/fileio_internal.h"
#include "types/typedesc.h"

// The size and position come from the file manager, so nothing is read to find out; the mark moves
// only when too few bytes are left.
extern "C" MgErr CheckEnoughBytesLeft(File file, int32 n) {
    int32 pos = 0, size = 0;
    if (MgErr err = FMTell(file, &pos)) return err;
    if (MgErr err = FGetEOF(file, &size)) return err;
    // Widening to 64 bits keeps the difference from overflowing. With size 100 and position 90, n
    // = 10 passes and n = 11 fails. A position beyond the end gives a negative difference, so even
    // n = 0 is then mgErrEOF.
    if (int64(size) - pos >= n) return mgNoErr;
    FMSeek(file, 0, fEnd);
    return mgErrEOF;
}

MgErr FileStreamRead(void *buf, int32 count, File file) {
    if (!buf) return FMSeek(file, count, fCurrent);
    int32 got = 0;
    MgErr err = FMRead(file, count, &got, buf);
    // An error of the read comes before a short count; a short count without an error becomes
    // mgErrEOF, with the bytes that did arrive left in buf.
    return err ? err : got == count ? mgNoErr : mgErrEOF;
}

MgErr FileSeekByMode(File file, int32 mode, int32 offset) {
    // This case makes no call to the file manager, so a file that has no position can still be
    // read or written at its current mark.
    if (mode == 2 && offset == 0) return mgNoErr;
    // Any mode other than 0 and 1 is taken as relative to the current mark.
    return FMSeek(file, offset, mode == 0 ? fStart : mode == 1 ? fEnd : fCurrent);
}

MgErr FileMark(File file, int32 *mark) {
    MgErr err = FMTell(file, mark);
    // Only a file that is not regular has its error turned into mark 0; a regular file's error
    // goes back to the caller.
    if (err && !FMIsRegularFile(file)) {
        *mark = 0;
        return mgNoErr;
    }
    return err;
}

MgErr FileRefMark(FileRefHandle rec, int32 *mark) {
    const FileReadAhead &ahead = (*rec)->ahead;
    // While bytes are read ahead, the file's own position is not the refnum's. The mark is then
    // worked out without touching the file: base 4096 with 10 bytes used gives 4106.
    if (ahead.length > 0) {
        *mark = ahead.base + ahead.used;
        return mgNoErr;
    }
    return FileMark((*rec)->file, mark);
}

MgErr FileRefForUse(FRefNum refnum, FileRefHandle *rec) {
    if (MgErr err = FRefNumRecord(refnum, rec)) return err;
    return FRefNumDropReadAhead(*rec);
}

namespace {

// Each unit is loaded whole into v before it is stored, so dst may equal src, and memcpy lets both
// be unaligned.
template <typename U, U (*Swap)(U)>
void SwapRun(uint8 *dst, const uint8 *src, int64 count) {
    for (int64 i = 0; i < count; i++) {
        U v;
        memcpy(&v, src + i * int64(sizeof v), sizeof v);
        v = Swap(v);
        memcpy(dst + i * int64(sizeof v), &v, sizeof v);
    }
}
uint16 Swap16(uint16 v) { return __builtin_bswap16(v); }
uint32 Swap32(uint32 v) { return __builtin_bswap32(v); }
uint64 Swap64(uint64 v) { return __builtin_bswap64(v); }

// 32 bytes at a time where the processor can shuffle bytes in 256-bit
// registers: the swap of a large array then keeps up with the memory.
__attribute__((target("avx2"))) int64 SwapWide(uint8 *dst, const uint8 *src, int64 bytes, int32 unit) {
    // The shuffle works within each 16-byte half of the register, so the pattern is given twice;
    // units of 2, 4 or 8 bytes never cross the halves.
    const __m256i mask = unit == 8   ? _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
                                                        5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8)
                         : unit == 4 ? _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2,
                                                        1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                                     : _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    int64 i = 0;
    // Only whole 32-byte blocks are done. For 25 units of 4 bytes, 96 of the 100 bytes are swapped
    // and returned as done, leaving one unit to the caller.
    for (; i + 32 <= bytes; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), _mm256_shuffle_epi8(v, mask));
    }
    return i;
}

}  // namespace

void SwapUnitsCopy(void *dst, const void *src, int64 count, int32 unit) {
    auto *d = static_cast<uint8 *>(dst);
    auto *s = static_cast<const uint8 *>(src);
    // Units of 1 byte have nothing to reverse and are copied as they are.
    if (unit != 2 && unit != 4 && unit != 8) {
        if (d != s) memmove(d, s, size_t(count * unit));
        return;
    }
    // The processor is asked once, at the first call that gets here; without AVX2 the loops below
    // do the whole run.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        const int64 done = SwapWide(d, s, count * unit, unit);
        // done is a multiple of 32 and so of unit: the division is exact and the rest starts on a
        // unit boundary.
        d += done, s += done, count -= done / unit;
    }
    switch (unit) {
        case 2: SwapRun<uint16, Swap16>(d, s, count); break;
        case 4: SwapRun<uint32, Swap32>(d, s, count); break;
        default: SwapRun<uint64, Swap64>(d, s, count); break;
    }
}

// Type definitions are looked through first. A result other than 0 can be passed as the unit of
// SwapUnitsCopy.
int32 SwappedNumberSize(ConstTDPtr td) {
    switch (TDTypeCode(SkipTypeDefPtr(td))) {
        case tdInt8: case tdUInt8: return 1;
        case tdInt16: case tdUInt16: return 2;
        case tdInt32: case tdUInt32: case tdFloat32: case tdUnitFloat32: return 4;
        case tdInt64: case tdUInt64: case tdFloat64: case tdUnitFloat64: return 8;
        default: return 0;
    }
}
