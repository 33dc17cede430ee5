// Reading and writing files of file refnums: the check of the bytes left in
// a file that comes before a long string or array is read from it, and the
// positioning pieces the read and write routines share.
#include "runtime/fileio.h"

#include <cstring>

#include "platform/qberrors.h"
#include "runtime/fileio_internal.h"

extern "C" MgErr CheckEnoughBytesLeft(File file, int32 n) {
    int32 pos = 0, size = 0;
    if (MgErr err = FMTell(file, &pos)) return err;
    if (MgErr err = FGetEOF(file, &size)) return err;
    if (int64(size) - pos >= n) return mgNoErr;
    FMSeek(file, 0, fEnd);
    return mgErrEOF;
}

MgErr FileStreamRead(void *buf, int32 count, File file) {
    if (!buf) return FMSeek(file, count, fCurrent);
    int32 got = 0;
    MgErr err = FMRead(file, count, &got, buf);
    return err ? err : got == count ? mgNoErr : mgErrEOF;
}

MgErr FileSeekByMode(File file, int32 mode, int32 offset) {
    if (mode == 2 && offset == 0) return mgNoErr;
    return FMSeek(file, offset, mode == 0 ? fStart : mode == 1 ? fEnd : fCurrent);
}

MgErr FileRefMark(FileRefHandle rec, int32 *mark) {
    const FileReadAhead &ahead = (*rec)->ahead;
    if (ahead.length > 0) {
        *mark = ahead.base + ahead.used;
        return mgNoErr;
    }
    return FMTell((*rec)->file, mark);
}

MgErr FileRefForUse(FRefNum refnum, FileRefHandle *rec) {
    if (MgErr err = FRefNumRecord(refnum, rec)) return err;
    return FRefNumDropReadAhead(*rec);
}

namespace {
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
}  // namespace

void SwapUnitsCopy(void *dst, const void *src, int64 count, int32 unit) {
    auto *d = static_cast<uint8 *>(dst);
    auto *s = static_cast<const uint8 *>(src);
    switch (unit) {
        case 2: SwapRun<uint16, Swap16>(d, s, count); break;
        case 4: SwapRun<uint32, Swap32>(d, s, count); break;
        case 8: SwapRun<uint64, Swap64>(d, s, count); break;
        default: if (d != s) memmove(d, s, size_t(count * unit));
    }
}
