// Helpers shared by the number formatter and the number scanner: loads and
// stores of numbers at any alignment and the classes of type codes.
#pragma once

#include <cstring>

#include "platform/numeric.h"

namespace numtextimpl {

// The numeric type in the low byte, or -1 when it is no type of the system.
inline int32 BaseType(int32 type) {
    int32 t = type & 0xFF;
    return t < 15 ? t : -1;
}

inline bool IsComplexType(int32 t) { return t >= numComplex64 && t <= numComplexExt; }
inline bool IsUnsignedType(int32 t) { return t >= numUInt8 && t <= numUInt64; }
inline bool IsIntegerType(int32 t) { return t >= numInt8 && t <= numUInt64; }
inline bool IsFloatType(int32 t) { return t >= numFloat32 && t <= numFloatExt; }

}  // namespace numtextimpl
