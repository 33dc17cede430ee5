// Helpers shared by the number formatter and the number scanner: loads and
// stores of numbers at any alignment and the classes of type codes; and the
// general paths behind the public routines' fast ones, which the tests
// compare them with.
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

// NumToTextExt without its fast paths: every number and notation through
// the formatter's general steps. Same contract as NumToTextExt.
int32 NumToTextGeneral(const void *num, int32 type, int32 format, CStr buf, int32 bufSize,
                       char decPt);

// TextToNumExt without its fast paths. Same contract as TextToNumExt.
bool TextToNumGeneral(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
                      int32 baseType, const void *basePtr, char decPt);

}  // namespace numtextimpl
