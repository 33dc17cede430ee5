// RTStrToNum: the number written at a byte offset of a long string, as
// compiled code's scanning reads it, by one of the integer or
// floating-point notations, stored in any numeric type.
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"

namespace {

// The notations RTStrToNum reads.
enum : int32 {
    strToNumFloat = 1,
    strToNumDecimal = numFmtDecimal,
    strToNumHex = numFmtHex,
    strToNumOctal = numFmtOctal,
};

}  // namespace

// The parsers read only the bytes from offset to the end of the text. An
// offset outside the text (below 0 or past its length) leaves nothing to
// read: it is parsed as an empty rest of text, so the numeric formats store
// 0, and it is returned as it was given.
extern "C" int32 RTStrToNum(LStrHandle text, int32 offset, int32 format, int32 typeCode,
                            void *result) {
    const int32 length = text && *text && (*text)->cnt > 0 ? (*text)->cnt : 0;
    const bool inside = offset >= 0 && offset <= length;
    static const uint8 kNothing = 0;
    const uint8 *start = inside && length > 0 ? (*text)->str + offset : &kNothing;
    const int32 available = inside ? length - offset : 0;
    const uint8 *cursor = start;
    // The integer parsers answer an int32 that holds the bits of a uint32
    // when the destination is unsigned, so that value is converted from
    // numUInt32 then (a 64-bit destination must not see it sign-extended).
    // The decimal parser is chosen by the same test; NumClass reads only the
    // low four bits, so low bytes past 30 take the signed parser.
    const int32 low = typeCode & 0xFF;
    const bool unsignedType = low >= 1 && low <= 30 && NumClass(typeCode) == numClassUnsigned;
    int32 value;
    switch (format) {
        case strToNumFloat:
            SciStrToNum(&cursor, available, typeCode, result, gDecimalPt);
            return offset + int32(cursor - start);
        case strToNumDecimal:
            value = unsignedType ? UDecStrToNum(&cursor, available, typeCode)
                                 : DecStrToNum(&cursor, available, typeCode);
            break;
        case strToNumHex:
            value = HexStrToNum(&cursor, available, typeCode);
            break;
        case strToNumOctal:
            value = OctStrToNum(&cursor, available, typeCode);
            break;
        default:
            return offset;
    }
    ConvertNum(unsignedType ? numUInt32 : numInt32, &value, typeCode, result);
    return offset + int32(cursor - start);
}
