// The flattened forms of paths that VI data and stored records hold: the
// tagged 'PTH0' record (written and read) and the older untagged record (read
// only). Both are untrusted input when read: every count and length is
// checked against the bytes given before anything is copied.
#include <cstring>

#include "platform/qbpath_internal.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsupport.h"

static const char kDBSource[] = "path_flat";

using namespace pathimpl;

namespace {

// Bytes of a 'PTH0' record before the path block: the tag and the length.
constexpr int32 kFlatHeaderSize = 8;
// The size of a flattened null path: the header and a zero int32.
constexpr int32 kFlatNullSize = 12;
// Bytes of an old record before its components: the length and the count.
constexpr int32 kOldHeaderSize = 8;

// The result that tells a reader's caller that the bytes were not a path:
// more than were available. An availability of INT32_MAX is read as one less
// so that the result stays an int32.
int32 Avail(int32 avail) { return avail == INT32_MAX ? INT32_MAX - 1 : avail; }

// True when the n bytes at block hold exactly one path block in its stored
// form: type kPathAbs, kPathRel or kPathNotAPath, a count of 0 or more, and
// that many components, all within the n bytes and ending at the last one.
bool IsWellFormedBlock(const uint8 *block, int32 n) {
    if (n < kPathHeaderSize) return false;
    int32 type = GetAWord(block);
    int32 count = GetAWord(block + 2);
    if (type != kPathAbs && type != kPathRel && type != kPathNotAPath) return false;
    if (count < 0) return false;
    int32 off = kPathHeaderSize;
    for (int32 i = 0; i < count; i++) {
        if (off >= n || n - off < 1 + block[off]) return false;
        off += 1 + block[off];
    }
    return off == n;
}

}  // namespace

/*
 * FFlattenPath --
 *     Writes p as a 'PTH0' record into buf when buf is not null: the tag, the
 *     block's length and the path block with big-endian type and count; a
 *     null path is written with length 0 and a zero int32 as its block.
 * Returns the bytes the record takes.
 */
extern "C" int32 FFlattenPath(FPath p, void *buf) {
    uint8 *b = static_cast<uint8 *>(buf);
    int32 n = p ? AZGetHandleSize(reinterpret_cast<UHandle>(p)) : 0;
    QB_ASSERT(!p || n >= kPathHeaderSize);
    if (!p || n < kPathHeaderSize) {
        if (b) {
            SetALong(b, int32(kPathFlatTag));
            SetALong(b + 4, 0);
            SetALong(b + 8, 0);
        }
        return kFlatNullSize;
    }
    if (b) {
        SetALong(b, int32(kPathFlatTag));
        SetALong(b + 4, n);
        SetAWord(b + 8, int16(TypeOf(p)));
        SetAWord(b + 10, int16(CountOf(p)));
        memcpy(b + 12, CompsOf(p), size_t(n - kPathHeaderSize));
    }
    return kFlatHeaderSize + n;
}

namespace {

/*
 * UnflattenOld --
 *     Reads the older untagged form: int32 length of what follows, int32
 *     component count, then the components, each padded to an even size. A
 *     relative path carries an empty first component as its marker. A length
 *     below 4 stands for a null path, which needs *p null.
 * Returns mgNoErr and *used (8 plus the padded components); mgErrMemCorrupt
 * when the record is cut short, its count is negative or too large, or a
 * null path meets a handle; mgErrMemFull when memory fails. *p is as it was
 * on failure.
 */
MgErr UnflattenOld(const uint8 *b, FPath *p, int32 a, int32 *used) {
    DBPrintf("unflattening oldstyle flattened path");
    if (a < 4) return mgErrMemCorrupt;
    int32 len = GetALong(b);
    if (len < 4) {
        if (*p || a < kOldHeaderSize) return mgErrMemCorrupt;
        *used = kOldHeaderSize;
        return mgNoErr;
    }
    int64 end = int64(len) + 4 < a ? int64(len) + 4 : a;
    if (end < kOldHeaderSize) return mgErrMemCorrupt;
    int32 stored = GetALong(b + 4);
    if (stored < 0) return mgErrMemCorrupt;

    int64 off = kOldHeaderSize;
    int32 bytes = 0;
    for (int32 i = 0; i < stored; i++) {
        if (off >= end) return mgErrMemCorrupt;
        int32 compLen = b[off];
        int32 padded = (compLen + 2) & ~1;
        if (end - off < padded) return mgErrMemCorrupt;
        bytes += 1 + compLen;
        off += padded;
    }
    bool relative = stored > 0 && b[kOldHeaderSize] == 0;
    int32 count = relative ? stored - 1 : stored;
    if (count > kMaxPathComponents) return mgErrMemCorrupt;
    int32 skip = relative ? 1 : 0;
    if (SizePathHandle(p, kPathHeaderSize + bytes - skip) != mgNoErr) return mgErrMemFull;
    (**p)->type = int16(relative ? kPathRel : kPathAbs);
    (**p)->count = int16(count);
    uint8 *out = CompsOf(*p);
    const uint8 *in = b + kOldHeaderSize + skip * 2;
    for (int32 i = 0; i < count; i++) {
        memcpy(out, in, size_t(in[0]) + 1);
        out += 1 + in[0];
        in += (in[0] + 2) & ~1;
    }
    *used = int32(off);
    return mgNoErr;
}

}  // namespace

/*
 * FUnFlattenPathChecked --
 *     Reads a flattened path, 'PTH0' or the older untagged form, from the
 *     avail bytes at buf into *p (resized) or a new handle stored there. A
 *     flattened null path needs *p null and leaves it so.
 * Returns mgNoErr and the bytes taken in *used; mgErrMemCorrupt when the
 * bytes are not a whole, well-formed record or *p holds a handle where a
 * null path is read; mgErrMemFull when memory fails. *p is as it was on
 * failure.
 */
extern "C" MgErr FUnFlattenPathChecked(const void *buf, FPath *p, int32 avail, int32 *used) {
    const uint8 *b = static_cast<const uint8 *>(buf);
    int32 a = Avail(avail);
    if (a < 4) return mgErrMemCorrupt;
    if (uint32(GetALong(b)) != kPathFlatTag) return UnflattenOld(b, p, a, used);
    if (a < kFlatHeaderSize) return mgErrMemCorrupt;
    int32 n = GetALong(b + 4);
    if (n < 0 || int64(n) + kFlatHeaderSize > a) return mgErrMemCorrupt;
    if (n < kPathHeaderSize) {
        // A null path: its record must be whole, and *p must hold no handle.
        int32 size = n == 0 ? kFlatNullSize : kFlatHeaderSize + n;
        if (*p || size > a) return mgErrMemCorrupt;
        *used = size;
        return mgNoErr;
    }
    const uint8 *block = b + kFlatHeaderSize;
    if (!IsWellFormedBlock(block, n)) return mgErrMemCorrupt;
    if (SizePathHandle(p, n) != mgNoErr) return mgErrMemFull;
    (**p)->type = GetAWord(block);
    (**p)->count = GetAWord(block + 2);
    memcpy(CompsOf(*p), block + kPathHeaderSize, size_t(n - kPathHeaderSize));
    *used = kFlatHeaderSize + n;
    return mgNoErr;
}

// The readers below answer every failure alike: with more bytes than were
// available.

extern "C" int32 FUnFlattenPath2(const void *buf, FPath *p, int32 avail) {
    int32 used = 0;
    return FUnFlattenPathChecked(buf, p, avail, &used) ? Avail(avail) + 1 : used;
}

extern "C" int32 FUnFlattenPath(const void *buf, FPath *p) { return FUnFlattenPath2(buf, p, INT32_MAX - 1); }

extern "C" int32 FUnFlattenOldPath(const void *buf, FPath *p, int32 avail) {
    int32 used = 0;
    int32 a = Avail(avail);
    return UnflattenOld(static_cast<const uint8 *>(buf), p, a, &used) ? a + 1 : used;
}
