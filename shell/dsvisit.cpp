// The walk over the handles held in typed data, the data-size measurement the
// VI server's metrics use, and the classification of descriptors into wire
// kinds. The walk reads nothing at or past the end it is given: a value cut
// short by its bound, or an array handle smaller than its dimensions say,
// counts what lies inside.
#include "shell/dsvisit.h"

#include <algorithm>
#include <cstdint>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

// Walks a value by its type descriptor, moving a byte offset in the descriptor and a pointer in
// the data forward together. DSVisitProc recurses through clusters, unions and named types, and
// through VisitElements for arrays, narrowing the end bound as it descends. CompleteDataSize runs
// that walk with CalcDSStats, which adds to a total passed along as the user pointer. WireKindTD
// stands apart: it reads descriptors and no data.
constexpr const char *kDBSource = "dsvisit";

bool IsHandleKind(uint8 code) {
    return code == tdString || code == tdHandle || code == tdPath || code == tdStringKind33 || code == tdStringKind37;
}

// Whether n bytes can be read at p before end.
bool Fits(UPtr p, UPtr end, int32 n) {
    // The first comparison keeps the unsigned subtraction from wrapping. A negative n turns into a
    // huge number and so does not fit.
    return uintptr_t(p) < uintptr_t(end) && uintptr_t(end) - uintptr_t(p) >= uintptr_t(n);
}

// Where the descriptor a named type wraps lies, from the named type's start:
// behind its definition word and its padded name.
int32 NamedTypeInner(ConstTDPtr td) { return 8 + ((int32(td[8]) + 2) & ~1); }

// The elements of the array whose handle is h: each visited with the end of
// its own bytes, bounded by the handle's block. Returns their visits.
int32 VisitElements(DSVisitProcPtr proc, int32 post, void *user, UHandle tdh, int32 off, UHandle h) {
    const int32 dims = TDReadI16(*tdh + off, 4);
    const int32 eltOff = off + 6 + 4 * dims;
    ConstTDPtr elt = *tdh + eltOff;
    if (DataShape(elt) == 0) return 0;
    const int32 blockSize = DSGetHandleSize(h);
    // NArrayElts reads the dimension sizes from the block, so the block must be known to hold them
    // first. A negative block size fails here too.
    if (dims < 0 || blockSize < 4 * dims) return 0;
    const int32 count = NArrayElts(dims, reinterpret_cast<const int32 *>(*h));
    if (count < 0) {
        DBAssert(kDBSource, __LINE__, "DSVisitProc: an array with a negative element count");
        return 0;
    }
    const int32 eltSize = DataSize(elt);
    // These are plain pointers into the block, kept across the visits: proc must not move or
    // resize h while its elements are walked.
    UPtr blockEnd = *h + blockSize;
    UPtr p = *h + AlignDatum(elt, 4 * dims);
    int32 visits = 0;
    // A 20-byte block with one dimension and 4-byte elements starting at 4 yields four visits at
    // most, even when its dimension says 5.
    for (int32 i = 0; i < count && uintptr_t(p) < uintptr_t(blockEnd); i++) {
        const int64 room = int64(uintptr_t(blockEnd) - uintptr_t(p));
        UPtr eltEnd = eltSize < room ? p + eltSize : blockEnd;
        visits += DSVisitProc(proc, post, user, tdh, eltOff, p, eltEnd);
        // An element without size would leave p where it is for the whole count.
        if (eltSize <= 0) break;
        p = eltEnd;
    }
    return visits;
}

}  // namespace

// Recurses with offsets into tdh instead of pointers, so the descriptor is found again through
// *tdh after proc has run. An array counts itself and its elements: one holding three non-null
// strings returns 4.
extern "C" int32 DSVisitProc(DSVisitProcPtr proc, int32 post, void *user, UHandle tdh, int32 off, UPtr start,
                             UPtr end) {
    if (uintptr_t(start) >= uintptr_t(end)) return 0;
    ConstTDPtr td = *tdh + off;
    const uint8 code = TDTypeCode(td);
    if (IsHandleKind(code)) {
        if (!Fits(start, end, 4)) return 0;
        UHandle h = LoadHandleSlot(start);
        if (!h) return 0;
        proc(user, h, tdh, off);
        return 1;
    }
    switch (code) {
        case tdArray: {
            if (!Fits(start, end, 4)) return 0;
            UHandle h = LoadHandleSlot(start);
            if (!h) return 0;
            // A proc that releases handles needs post non-zero, since VisitElements still reads
            // the array's block after this call.
            if (!post) proc(user, h, tdh, off);
            const int32 visits = VisitElements(proc, post, user, tdh, off, h);
            if (post) proc(user, h, tdh, off);
            return 1 + visits;
        }
        case tdCluster: {
            const int32 count = TDReadI16(td, 4);
            int32 eltOff = off + 6;
            int64 at = 0;
            const int64 length = int64(uintptr_t(end) - uintptr_t(start));
            int32 visits = 0;
            // Data offsets count from the cluster's start. A one-byte element takes 0 to 1; a
            // handle slot aligned to 4 then takes 4 to 8. The last element reached is cut at
            // length.
            for (int32 i = 0; i < count && at < length; i++) {
                ConstTDPtr elt = *tdh + eltOff;
                at = AlignDatum(elt, int32(at));
                if (at >= length) break;
                const int64 eltEnd = std::min<int64>(at + DataSize(elt), length);
                visits += DSVisitProc(proc, post, user, tdh, eltOff, start + at, start + eltEnd);
                at = eltEnd;
                eltOff += TDSize(*tdh + eltOff);
            }
            return visits;
        }
        case tdUnion: {
            if (!Fits(start, end, 2)) return 0;
            const int16 selector = LoadNum<int16>(start);
            // A selector outside the union's cases visits nothing. The chosen case is walked from
            // start itself, selector bytes included.
            if (selector < 0 || selector >= TDReadI16(td, 4)) return 0;
            const int32 caseOff = NthTD(tdh, off, selector);
            if (caseOff < 0) return 0;
            const int32 size = DataSize(*tdh + caseOff);
            return DSVisitProc(proc, post, user, tdh, caseOff, start, Fits(start, end, size) ? start + size : end);
        }
        case tdTypeDef: {
            const int32 innerOff = off + NamedTypeInner(td);
            const int32 size = DataSize(*tdh + innerOff);
            return DSVisitProc(proc, post, user, tdh, innerOff, start, Fits(start, end, size) ? start + size : end);
        }
        case tdConnPane:
            DBAssert(kDBSource, __LINE__, "DSVisitProc: a connector pane holds no data");
            return 0;
        default:
            return 0;
    }
}

extern "C" void CalcDSStats(void *total, UHandle handle, UHandle tdh, int32 off) {
    const uint8 code = TDTypeCode(*tdh + off);
    const int32 size = code == tdHandle || code == tdPath ? AZGetHandleSize(handle) : DSGetHandleSize(handle);
    if (size < 0) {
        DBPrintf("CalcDSStats: Error from DSGetHandleSize(0x%lx)", uint32(uintptr_t(handle)));
        return;
    }
    // The sum is formed unsigned, where an overflow wraps instead of being undefined.
    int32 *sum = static_cast<int32 *>(total);
    *sum = int32(uint32(*sum) + uint32(size));
}

extern "C" UPtr CompleteDataSize(UPtr data, int32 size, UHandle tdh, int32 off, int32 *count, int32 *bytes) {
    if (!count && !bytes) return data;
    int32 total = 0;
    // A value holding two strings with blocks of 10 and 20 bytes gives a count of 2 and 30 bytes;
    // a size of 0 or less gives zeros.
    const int32 visits = size > 0 ? DSVisitProc(CalcDSStats, 0, &total, tdh, off, data, data + size) : 0;
    if (count) *count = visits;
    if (bytes) *bytes = total;
    return data;
}

extern "C" int32 WireKindTD(ConstTDPtr td) {
    const uint8 code = TDTypeCode(td);
    // Clearing 0x10 gives codes 0x03 and 0x13 the same kind, 0x103.
    if (code >= 1 && code <= 30) return 0x100 + (code & ~0x10);
    switch (code) {
        case tdVoid:
        case tdBoolean:
        case tdRefnum: return 0x100 + code;
        case tdString:
        case tdPath:
        case tdStringKind33:
        case tdStringKind37:
        case tdStringView: return 0x200 + code;
        case tdVariant: return 0x284;
        case tdHandle:
        case tdUnion: return 0x300 + code;
        case tdArray:
        case tdSubArray: {
            const int32 dims = TDReadI16(td, 4);
            // A two-dimensional array of type code 3 gives 0x103 + 0x200 = 0x303.
            return WireKindTD(ArrayElement(td)) + 0x100 * dims;
        }
        case tdCluster: {
            const int32 count = TDReadI16(td, 4);
            ConstTDPtr elt = td + 6;
            // The first element that is not a number decides for 0x350; an empty cluster passes
            // the loop and gets 0x351.
            for (int32 i = 0; i < count; i++, elt = NextTDPtr(elt)) {
                const uint8 c = TDTypeCode(elt);
                if (c < 1 || c > 30) return 0x350;
            }
            return 0x351;
        }
        case tdTypeDef: return WireKindTD(td + NamedTypeInner(td));
        default: return 0x100;
    }
}
