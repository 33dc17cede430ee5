// One value of a format or scan run as the engines see it: its kind by the
// type code of its descriptor, the number to format (after a unit in the
// format has converted it), the string or path handle, the enumeration's
// item names. Internal to the run-time library.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

enum FmtValueKind : int32 {
    fmtKindNone = 0,  // a type that has no text
    fmtKindNumber,    // codes 1..14 and the same with a unit
    fmtKindEnum,      // 0x15..0x17
    fmtKindBool,      // 0x21
    fmtKindString,    // 0x30 and 0x37
    fmtKindPath,      // 0x32
};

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
// number clamped to the items there are; stores its first byte in *name.
// Returns its length (0 and no name for a descriptor without items). Reads
// only within the descriptor's size.
int32 FmtEnumName(const FmtValue &value, const uint8 **name);

// The three-byte piece of the default format for the type of td ("%d ",
// "%f " or "%s "); null for a type that has none.
const char *FmtDefaultConversion(const uint8 *td);
