// The values of a format or scan run: kinds by type code, conversion into a
// unit given in the format, enumeration item names and the default
// conversion of each type. Used by the formatting and scanning engines.
#include "runtime/fmtvalue.h"

#include <cstring>

#include "platform/numeric.h"
#include "runtime/units.h"
#include "types/typedesc.h"

namespace {

const uint8 kZero[32] = {};

int32 Be16(const uint8 *p) { return int32(uint32(p[0]) << 8 | p[1]); }

UHandle SlotHandle(const void *data) {
    return data ? static_cast<const HandleSlot *>(data)->get() : nullptr;
}

}  // namespace

void FmtValueInit(const uint8 *td, void *data, FmtValue *value) {
    value->td = td;
    value->data = data;
    value->code = td ? td[3] : 0;
    int32 code = value->code;
    const void *num = data ? data : kZero;
    if (code >= tdInt8 && code <= tdComplexExt) {
        value->kind = fmtKindNumber;
        value->numType = code;
        value->num = num;
    } else if (code >= tdUnitFloat32 && code <= tdUnitComplexExt) {
        value->kind = fmtKindNumber;
        value->unit = true;
        value->numType = code & 0xF;
        value->num = num;
    } else if (code >= tdEnumU8 && code <= tdEnumU32) {
        value->kind = fmtKindEnum;
        value->numType = code & 0xF;
        value->num = num;
    } else if (code == tdBoolean) {
        value->kind = fmtKindBool;
        value->boolValue = data && *static_cast<const uint8 *>(data) ? 1 : 0;
        value->numType = numUInt8;
        value->num = &value->boolValue;
    } else if (code == tdString || code == tdStringKind37) {
        value->kind = fmtKindString;
        value->string = reinterpret_cast<LStrHandle>(SlotHandle(data));
    } else if (code == tdPath) {
        value->kind = fmtKindPath;
        value->path = reinterpret_cast<FPath>(SlotHandle(data));
    } else {
        value->kind = fmtKindNone;
    }
}

void FmtValueApplyUnit(const uint8 *text, int32 length, FmtValue *value) {
    int32 n = length < 0 ? 0 : (length > 255 ? 255 : length);
    // unitBuf: '?', the text, a NUL for the unit parser.
    value->unitBuf[0] = '?';
    memcpy(value->unitBuf + 1, text, size_t(n));
    value->unitBuf[n + 1] = 0;
    float64 offset = 0, factor = 0;
    if (UnitCvtFactor(reinterpret_cast<const char *>(value->unitBuf + 1), &offset, &factor, value->td)) {
        bool complex = value->numType >= numComplex64 && value->numType <= numComplexExt;
        float64 parts[2] = {0, 0};
        ConvertNum(value->numType, value->num, complex ? numComplex128 : numFloat64, parts);
        parts[0] = parts[0] / factor - offset;
        parts[1] = parts[1] / factor;
        memcpy(value->scratch, parts, sizeof parts);
        value->numType = complex ? numComplex128 : numFloat64;
        value->num = value->scratch;
        value->unitText = value->unitBuf + 1;
        value->unitTextLength = n;
    } else {
        value->unitText = value->unitBuf;
        value->unitTextLength = n + 1;
    }
}

int32 FmtEnumName(const FmtValue &value, const uint8 **name) {
    const uint8 *td = value.td;
    int32 size = Be16(td);
    if (size < 6) return 0;
    int32 count = Be16(td + 4);
    if (count <= 0 || count > 0x7FFF) return 0;
    uint32 number = 0;
    const void *num = value.num;
    switch (value.code) {
    case tdEnumU8: number = LoadNum<uint8>(num); break;
    case tdEnumU16: number = LoadNum<uint16>(num); break;
    default: number = LoadNum<uint32>(num); break;
    }
    if (number >= uint32(count)) number = uint32(count - 1);
    int32 pos = 6;
    for (uint32 k = 0; k < number; ++k) {
        if (pos >= size) return 0;
        pos += 1 + td[pos];
    }
    if (pos >= size) return 0;
    int32 n = td[pos];
    if (pos + 1 + n > size) n = size - pos - 1;
    *name = td + pos + 1;
    return n;
}

const char *FmtDefaultConversion(const uint8 *td) {
    int32 code = td ? td[3] : 0;
    if ((code >= tdEnumU8 && code <= tdEnumU32) || code == tdBoolean || code == tdString ||
        code == tdPath || code == tdStringKind37)
        return "%s ";
    if (code >= tdInt8 && code <= tdUInt64) return "%d ";
    if ((code >= tdFloat32 && code <= tdComplexExt) || (code >= tdUnitFloat32 && code <= tdUnitComplexExt))
        return "%f ";
    return nullptr;
}
