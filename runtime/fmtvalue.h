// One value of a format or scan run as the engines see it: its kind by the
// type code of its descriptor, the number to format (after a unit in the
// format has converted it), the string or path handle, the enumeration's
// item names. Internal to the run-time library.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "types/typedesc.h"

enum FmtValueKind : int32 {
    fmtKindNone = 0,  // a type that has no text
    fmtKindNumber,    // codes 1..14 and the same with a unit
    fmtKindEnum,      // 0x15..0x17
    fmtKindBool,      // 0x21
    fmtKindString,    // 0x30 and 0x37
    fmtKindPath,      // 0x32
};

// The kind of the values of type code `code` as the format check, the
// engines and the spreadsheet routines all see it; *unit (when given) tells
// a number with a unit (codes 0x19..0x1E). Every other code has no text.
inline FmtValueKind FmtKindOfCode(int32 code, bool *unit = nullptr) {
    bool withUnit = code >= tdUnitFloat32 && code <= tdUnitComplexExt;
    if (unit) *unit = withUnit;
    if ((code >= tdInt8 && code <= tdComplexExt) || withUnit) return fmtKindNumber;
    if (code >= tdEnumU8 && code <= tdEnumU32) return fmtKindEnum;
    if (code == tdBoolean) return fmtKindBool;
    if (code == tdPath) return fmtKindPath;
    if (code >= 0 && code <= 0xFF && IsStringCode(uint8(code))) return fmtKindString;
    return fmtKindNone;
}

// The item names of an enumeration descriptor: an int16 count, then Pascal
// strings. Only names lying wholly inside the descriptor's size count, so a
// truncated descriptor has fewer items than it declares.
struct EnumItems {
    const uint8 *td;
    int32 size;
    int32 count = 0;

    explicit EnumItems(const uint8 *enumTD) : td(enumTD), size(TDSize(enumTD)) {
        if (size < 6) return;
        int32 declared = TDReadI16(td, 4);
        for (int32 pos = 6; count < declared && pos < size && pos + 1 + td[pos] <= size;
             pos += 1 + td[pos])
            count++;
    }
    // Calls f(index, name, length) for each item in order.
    template <typename F>
    void ForEach(F f) const {
        int32 pos = 6;
        for (int32 k = 0; k < count; k++, pos += 1 + td[pos]) f(k, td + pos + 1, int32(td[pos]));
    }
};

// The kind of the values of descriptor td (null: none).
inline FmtValueKind FmtKindOfTD(const uint8 *td, bool *unit = nullptr) {
    return FmtKindOfCode(td ? td[3] : 0, unit);
}

struct FmtValue {
    const uint8 *td = nullptr;
    void *data = nullptr;
    int32 code = 0;
    FmtValueKind kind = fmtKindNone;
    bool unit = false;       // a number with a unit (codes 0x19..0x1E)
    int32 numType = 0;       // numeric type code of num (unit flag dropped)
    const void *num = nullptr;  // the number to format (never null for numbers)
    uint8 boolValue = 0;     // a Boolean as 0 or 1
    LStrHandle string = nullptr;
    FPath path = nullptr;
    // The unit text a conversion gave ("?" in front when it did not fit the
    // value's unit); null when none.
    const uint8 *unitText = nullptr;
    int32 unitTextLength = 0;
    // Work room, filled only when a unit converts the number (left
    // uninitialised: a value is made for every conversion).
    alignas(16) uint8 scratch[32];
    uint8 unitBuf[258];

    FmtValue() = default;
    FmtValue(const FmtValue &) = delete;  // num may point into the value itself
    FmtValue &operator=(const FmtValue &) = delete;
};

// Classifies the value of descriptor td at data (a string or path value is
// the address of its 4-byte handle slot). A null td has no text.
void FmtValueInit(const uint8 *td, void *data, FmtValue *value);

// Resolves the unit text of a conversion (at most its first 255 bytes count)
// against a number with a unit: when it fits, value->num becomes the value
// in that unit as a double (complex double), and the text is kept for the
// suffix; otherwise the number stays as it is and the suffix text gets a
// '?' in front.
void FmtValueApplyUnit(const uint8 *text, int32 length, FmtValue *value);

// The name of the item of an enumeration whose number is the value, the
// number clamped to the items there are (as EnumItems counts them); stores
// its first byte in *name. Returns its length (0 and no name for a
// descriptor without items).
int32 FmtEnumName(const FmtValue &value, const uint8 **name);

// The three-byte piece of the default format for the type of td ("%d ",
// "%f " or "%s "); null for a type that has none.
const char *FmtDefaultConversion(const uint8 *td);
