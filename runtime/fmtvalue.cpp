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
    value->kind = FmtKindOfCode(code, &value->unit);
    switch (value->kind) {
    case fmtKindNumber:
    case fmtKindEnum:
        // A unit or an enumeration sits on the numeric type in the low bits.
        value->numType = code & 0xF;
        value->num = num;
        break;
    case fmtKindBool:
        value->boolValue = data && *static_cast<const uint8 *>(data) ? 1 : 0;
        value->numType = numUInt8;
        value->num = &value->boolValue;
        break;
    case fmtKindString: value->string = reinterpret_cast<LStrHandle>(SlotHandle(data)); break;
    case fmtKindPath: value->path = reinterpret_cast<FPath>(SlotHandle(data)); break;
    default: break;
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
    EnumItems items(value.td);
    if (items.count <= 0) return 0;
    uint32 number = 0;
    const void *num = value.num;
    switch (value.code) {
    case tdEnumU8: number = LoadNum<uint8>(num); break;
    case tdEnumU16: number = LoadNum<uint16>(num); break;
    default: number = LoadNum<uint32>(num); break;
    }
    if (number >= uint32(items.count)) number = uint32(items.count - 1);
    int32 length = 0;
    items.ForEach([&](int32 k, const uint8 *text, int32 n) {
        if (uint32(k) == number) {
            *name = text;
            length = n;
        }
    });
    return length;
}

const char *FmtDefaultConversion(const uint8 *td) {
    switch (FmtKindOfTD(td)) {
    case fmtKindNone: return nullptr;
    case fmtKindNumber: return td[3] <= tdUInt64 ? "%d " : "%f ";
    default: return "%s ";
    }
}
