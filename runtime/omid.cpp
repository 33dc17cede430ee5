// Object-manager ids of refnum descriptors: finding, comparing and
// standardising them.
#include "runtime/omid.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "loader/standardize.h"
#include "platform/qbmemory.h"
#include "runtime/automation.h"
#include "types/tdcompare.h"

namespace {

int16 ReadI16(const uint8 *p) { return *reinterpret_cast<const be16 *>(p); }

}  // namespace

extern "C" const uint8 *OMGetOMIdFromTDPtr(ConstTDPtr td) { return td + 4; }

extern "C" int32 OMIdCmp(const uint8 *left, const uint8 *right) {
    int16 kind = ReadI16(left);
    if (kind != ReadI16(right)) return kOMIdKindsDiffer;
    switch (kind) {
    case refKindClassName6:
    case refKindClassName10:
        // The kind word, the length byte and the name.
        return left[2] == right[2] && memcmp(left + 3, right + 3, left[2]) == 0 ? 0 : kOMIdDiffer;
    case refKindClassName7:
        return AMCmpOMId(left, right);
    case refKindObject: {
        int16 sub = ReadI16(left + 2);
        if (sub != ReadI16(right + 2)) return kOMIdDiffer;
        if (sub == 1) return 0;
        if (sub == 2) {
            ConstTDPtr l = left + 4, r = right + 4;
            if (TDTypeCode(l) != TDTypeCode(r)) return kOMIdDiffer;
            return CompareTDVIRefFunction(l, r) == 0 ? 0 : kOMIdDiffer;
        }
        DBPrintf("OMIdCmp: unrecognized OMIdQBClass 0x%lx", int32(sub));
        return kOMIdDiffer;
    }
    default:
        DBPrintf("OMIdCmp: unrecognized OMIdType 0x%lx", int32(kind));
        return kOMIdDiffer;
    }
}

extern "C" MgErr OMIdStandardize(uint8 *id, int32 mode) {
    if (ReadI16(id) == refKindObject && ReadI16(id + 2) == 2) return TDStandardize(id + 4, mode);
    return mgNoErr;
}

extern "C" uint8 *OMIdDup(const uint8 *id) {
    // The id lies at byte 4 of its descriptor: what the size word leaves
    // after the size and code words is all that may be read.
    int32 room = TDSize(id - 4) - 4;
    if (room < 2) return nullptr;
    int32 size = room;
    switch (ReadI16(id)) {
    case refKindObject:
        size = 6;
        if (room >= 6 && ReadI16(id + 2) == 2) size = 4 + TDSize(id + 4);
        break;
    case refKindClassName6:
    case refKindClassName7:
    case refKindClassName10:
        size = room >= 3 ? 3 + id[2] : room;
        break;
    default:
        break;
    }
    if (size > room) size = room;
    uint8 *copy = AZNewPClr(size);
    if (copy) memcpy(copy, id, size_t(size));
    return copy;
}
