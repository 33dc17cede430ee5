// The format check: validates a format string against the types of the
// values of a format or scan node before anything is formatted. Called by
// compiled code and by the format node.
#include "runtime/fmtengine.h"
#include "runtime/fmtlang.h"
#include "runtime/fmtvalue.h"
#include "runtime/format.h"

namespace {

// The kinds the numeric letters write: numbers, enumerations by their
// number, Booleans as 0 or 1.
bool IsNumeric(FmtValueKind kind) { return kind == fmtKindNumber || kind == fmtKindEnum || kind == fmtKindBool; }

// The kinds "%s" and scan sets write as text.
bool IsTextual(FmtValueKind kind) {
    return kind == fmtKindEnum || kind == fmtKindBool || kind == fmtKindString || kind == fmtKindPath;
}

}  // namespace

int32 CheckFormatString(void *, LStrHandle format, int32 count, FormatArgList *args, int32 keepGoing) {
    if (args) args->errIndex = 0;
    if (count < 0 || !args) count = 0;
    const uint8 *text = format && *format ? (**format).str : nullptr;
    int32 length = text && (**format).cnt > 0 ? (**format).cnt : 0;
    int32 found = 0;
    int32 recorded = 0;
    // The last byte never starts an element.
    int32 i = 0;
    while (i < length - 1) {
        uint8 c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c != '%') {
            ++i;
            continue;
        }
        ++i;
        if (text[i] == '%') {
            ++i;
            continue;
        }
        char decPt;
        if (FmtDecPointOverride(text, length, &i, &decPt)) continue;
        ++found;
        if (found > count) return kFmtErrTooManyConvs;
        bool unit = false;
        FmtValueKind kind = FmtKindOfTD(FormatArgAt(args, found - 1)->td, &unit);
        FmtConversion conv;
        FmtParseConversion(text, length, i, &conv);
        i = conv.end;
        if (conv.hasUnit && !unit) {
            args->errIndex = found;
            return kFmtErrType;
        }
        uint8 letter = FmtLower(conv.letter);
        bool known = conv.size != 'h';
        bool suits = false;
        if (known && letter == '[') {
            suits = IsTextual(kind);
        } else if (known && letter == 's') {
            suits = IsTextual(kind);
        } else if (known && (letter == 'd' || letter == 'u' || letter == 'x' || letter == 'o' ||
                             letter == 'b' || letter == 'e' || letter == 'f' || letter == 'g')) {
            suits = IsNumeric(kind);
        } else {
            known = false;
        }
        if (!known) {
            if (!recorded) {
                recorded = kFmtErrConversion;
                args->errIndex = found;
            }
            if (!keepGoing) return recorded;
            continue;
        }
        if (!suits) {
            args->errIndex = found;
            return kFmtErrType;
        }
    }
    if (recorded) return recorded;
    if (found < count) return kFmtErrTooFewConvs;
    return 0;
}
