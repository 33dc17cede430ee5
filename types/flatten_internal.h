// Pieces shared by the flattened-data writer (flatten.cpp) and its readers
// (unflatten.cpp): how each scalar kind is laid out and swapped, the fixed and
// least flattened sizes of a type, and the byte-order loops of whole runs.
#pragma once

#include <cstring>

#include "platform/manager.h"
#include "platform/numeric.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/typedesc.h"

namespace flatten_detail {

// The size code of dimension i of an array or sub-array descriptor (its
// dimension count is ArrayDims of types/typedesc.h).
inline int32 DimSizeCode(ConstTDPtr td, int32 i) { return TDReadI32(td, 6 + 4 * i); }

inline bool OldForm(int32 options) { return (options & kFlatOldForm) != 0; }

// How a value without handles lies in flattened form: size bytes made of
// units of unit bytes, each swapped (unit 1: copied as is). Kind tells the
// values that the walkers treat apart.
enum class ScalarKind : uint8 {
    plain,      // swapped units (numbers, refnums, old booleans, raw blocks)
    boolean,    // tdBoolean: one byte, or an old-form word
    pointer,    // tdCString, tdPascalString: 4 bytes, always zero
    enumeration,  // an unsigned number clamped to the item count on reading
    none,       // not a scalar
};
struct Scalar {
    ScalarKind kind;
    int32 size;  // in memory (and flattened, but for old-form booleans)
    int32 unit;
};

// The scalar layout of td (type definitions already looked through).
Scalar ScalarOf(ConstTDPtr td);

// The flattened size of every value of type td, or -1 when values differ.
int64 FixedFlatSize(ConstTDPtr td, int32 options);
// The fewest bytes any value of type td that the reader accepts takes, so
// that count times it bounds what an array of count elements needs.
int64 LeastFlatSize(ConstTDPtr td, int32 options);

// Copies count units of unit bytes from src to dst reversing each unit's
// bytes (unit 1: a plain copy). src and dst may be the same, not overlap
// otherwise.
void SwapUnits(void *dst, const void *src, int64 count, int32 unit);

// The numbers of a string, handle or length word in flattened form.
inline int32 LoadBE32(const void *p) {
    uint32 v;
    memcpy(&v, p, 4);
    return int32(__builtin_bswap32(v));
}
inline void StoreBE32(void *p, int32 v) {
    uint32 u = __builtin_bswap32(uint32(v));
    memcpy(p, &u, 4);
}
inline int16 LoadBE16(const void *p) {
    uint16 v;
    memcpy(&v, p, 2);
    return int16(__builtin_bswap16(v));
}

// An unsigned number of size bytes (1, 2 or 4) in memory's byte order.
inline uint32 LoadUnsigned(const uint8 *p, int32 size) {
    switch (size) {
    case 1: return *p;
    case 2: return LoadNum<uint16>(p);
    default: return LoadNum<uint32>(p);
    }
}
inline void StoreUnsigned(uint8 *p, int32 size, uint32 v) {
    switch (size) {
    case 1: *p = uint8(v); break;
    case 2: StoreNum<uint16>(p, uint16(v)); break;
    default: StoreNum<uint32>(p, v); break;
    }
}

// An enumeration of size bytes in memory at or above its item count becomes
// its last item.
inline void ClampEnumValue(uint8 *p, int32 size, uint32 items) {
    if (LoadUnsigned(p, size) >= items) StoreUnsigned(p, size, items ? items - 1 : 0);
}

// The old-form boolean word.
constexpr uint16 kOldTrue = 0x8000;

}  // namespace flatten_detail
