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
    int32 value;
    switch (format) {
        case strToNumFloat:
            SciStrToNum(&cursor, available, typeCode, result, gDecimalPt);
            break;
        case strToNumDecimal: {
            const int32 low = typeCode & 0xFF;
            const bool unsignedType = low >= 1 && low <= 30 && NumClass(typeCode) == numClassUnsigned;
            value = unsignedType ? UDecStrToNum(&cursor, available, typeCode)
                                 : DecStrToNum(&cursor, available, typeCode);
            ConvertNum(numInt32, &value, typeCode, result);
            break;
        }
        case strToNumHex:
            value = HexStrToNum(&cursor, available, typeCode);
            ConvertNum(numInt32, &value, typeCode, result);
            break;
        case strToNumOctal:
            value = OctStrToNum(&cursor, available, typeCode);
            ConvertNum(numInt32, &value, typeCode, result);
            break;
        default:
            return offset;
    }
    return offset + int32(cursor - start);
}
