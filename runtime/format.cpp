// The format node (DoPrintfNode) and the single-value format step
// (FormatConcat): they size their output by the measuring pass, write the
// text through the formatting engine and fit the handle to what was
// written. Called by compiled code through the run-time routine table.
#include "runtime/format.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "runtime/fmtengine.h"
#include "runtime/fmtheld.h"
#include "runtime/fmtlang.h"
#include "runtime/fmtvalue.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

// The length of the string in h; 0 for a null or empty handle.
int32 LengthOf(LStrHandle h) { return h && *h && (**h).cnt > 0 ? (**h).cnt : 0; }

UHandle AsHandle(LStrHandle h) { return reinterpret_cast<UHandle>(h); }

// Empties the string in h.
void SetEmpty(LStrHandle h) {
    DSSetHandleSize(AsHandle(h), int32(sizeof(int32)));
    (**h).cnt = 0;
}

// True when the value of type td at data is a string held in the handle h.
bool IsStringIn(const uint8 *td, const void *data, LStrHandle h) {
    return data && FmtKindOfTD(td) == fmtKindString && LoadHandleSlot(data) == AsHandle(h);
}

// True when one of the string values of the run is held in the handle h.
bool ValuesUse(const FmtValues &values, LStrHandle h) {
    if (values.count <= 0) return IsStringIn(values.td, values.value, h);
    for (int32 k = 0; k < values.count; ++k) {
        FormatArg *arg = FormatArgAt(values.args, k);
        if (IsStringIn(arg->td, arg->data, h)) return true;
    }
    return false;
}

// Formats into h after its first prefixLength bytes (already in place):
// sizes h for the measured text, writes it, and fits h to it.
// Returns: mgNoErr; mgErrMemFull, h then empty.
MgErr FormatAfterPrefix(LStrHandle h, int32 prefixLength, const uint8 *format, int32 length,
                        const FmtValues &values) {
    FormatOut out{&h, prefixLength};
    MgErr err = FormatText(format, length, values, &out);
    if (err == mgNoErr) err = DSSetHandleSize(AsHandle(h), out.used + int32(sizeof(int32)));
    if (err != mgNoErr) {
        SetEmpty(h);
        return mgErrMemFull;
    }
    (**h).cnt = out.used;
    return mgNoErr;
}

// Sizes h for prefixLength bytes and the measured text (-1: too long for
// any string); the prefix bytes stay in place.
MgErr SizeFor(LStrHandle h, int32 prefixLength, int32 measured) {
    if (measured < 0) return mgErrMemFull;
    int64 size = int64(prefixLength) + measured + int64(sizeof(int32));
    if (size > kArrayByteLimit) return mgErrMemFull;
    if (DSSetHandleSize(AsHandle(h), int32(size)) != mgNoErr) return mgErrMemFull;
    return mgNoErr;
}

// Sets out to the prefix (prefixLength bytes at prefix, which may lie in
// out's own block) and the format's text. A string value held in out itself
// is read from out while the text is written into a handle of its own,
// which then goes into out.
// Returns: mgNoErr; mgErrMemFull (out then empty).
MgErr FormatWithPrefix(LStrHandle out, int32 prefixLength, const uint8 *prefix, const uint8 *format,
                       int32 length, const FmtValues &values) {
    int32 measured = FormatMeasure(format, length, values);
    LStrHandle target = out;
    if (ValuesUse(values, out)) {
        target = reinterpret_cast<LStrHandle>(DSNewHandle(int32(sizeof(int32))));
        if (!target) {
            SetEmpty(out);
            return mgErrMemFull;
        }
    }
    int64 prefixAt = OffsetInHandle(target, prefix);
    MgErr err = SizeFor(target, prefixLength, measured);
    if (err == mgNoErr) {
        const uint8 *from = prefixAt >= 0 ? reinterpret_cast<const uint8 *>(*target) + prefixAt : prefix;
        if (prefixLength > 0 && from != (**target).str) memmove((**target).str, from, size_t(prefixLength));
        err = FormatAfterPrefix(target, prefixLength, format, length, values);
    } else {
        SetEmpty(target);
    }
    if (target != out) {
        int32 n = LengthOf(target);
        if (err == mgNoErr && DSSetHandleSize(AsHandle(out), n + int32(sizeof(int32))) != mgNoErr)
            err = mgErrMemFull;
        if (err == mgNoErr) {
            memcpy((**out).str, (**target).str, size_t(n));
            (**out).cnt = n;
        } else {
            SetEmpty(out);
        }
        DSDisposeHandle(AsHandle(target));
    }
    return err;
}

// The shortcut of a format that is one integer conversion (d, u, x, o or b,
// with flags, width and precision but no unit) of one integer: the
// conversion is parsed once and its text laid straight into the result, as
// the check and the engine's two walks would make it.
// Returns: false when the format or the value is not of that kind (nothing
// changed); else true with *err the node's result.
bool FormatOneInteger(const uint8 *format, int32 length, LStrHandle initial, LStrHandle result,
                      FormatArgList *args, int32 *err) {
    if (length < 2 || format[0] != '%' || format[1] == '%') return false;
    int32 at = 1;
    char decPt = 0;
    if (FmtDecPointOverride(format, length, &at, &decPt)) return false;
    FmtConversion conv;
    FmtParseConversion(format, length, 1, &conv);
    int32 code;
    switch (conv.letter) {
    case 'd': case 'D': code = numFmtDecimal; break;
    case 'u': case 'U': code = numFmtUDecimal; break;
    case 'x': case 'X': code = numFmtHex; break;
    case 'o': case 'O': code = numFmtOctal; break;
    case 'b': case 'B': code = numFmtBinary; break;
    default: return false;
    }
    if (conv.end != length || conv.hasUnit || conv.size == 'h' || conv.width > 64) return false;
    FormatArg *arg = FormatArgAt(args, 0);
    bool unit = false;
    if (FmtKindOfTD(arg->td, &unit) != fmtKindNumber || unit) return false;
    const int32 numType = arg->td[3] & 0xF;
    if (numType < numInt8 || numType > numUInt64) return false;
    args->errIndex = 0;
    static const uint8 kZero[16] = {};
    char digits[80];
    const int32 n = NumToTextExt(arg->data ? arg->data : kZero, numType, code, digits,
                                 int32(sizeof digits), gDecimalPt);
    uint8 text[160];
    const int32 written = FmtPlaceNumber(conv, digits, n, text);
    const int32 prefixLength = LengthOf(initial);
    const uint8 *prefix = prefixLength > 0 ? (**initial).str : nullptr;
    const int64 prefixAt = OffsetInHandle(result, prefix);
    if (SizeFor(result, prefixLength, written) != mgNoErr) {
        SetEmpty(result);
        *err = mgErrMemFull;
        return true;
    }
    const uint8 *from = prefixAt >= 0 ? reinterpret_cast<const uint8 *>(*result) + prefixAt : prefix;
    if (prefixLength > 0 && from != (**result).str) memmove((**result).str, from, size_t(prefixLength));
    memcpy((**result).str + prefixLength, text, size_t(written));
    (**result).cnt = prefixLength + written;
    *err = mgNoErr;
    return true;
}

}  // namespace

int32 DoPrintfNode(void *, LStrHandle format, LStrHandle initial, LStrHandle result, int32 count,
                   FormatArgList *args) {
    if (!result) return mgErrArg;
    if (count < 0 || !args) count = 0;
    uint8 defaultFormat[256];
    HeldBytes text(nullptr);
    int32 length = LengthOf(format);
    int32 fastErr = 0;
    if (count == 1 && length > 0 && FmtFastPaths() &&
        FormatOneInteger((**format).str, length, initial, result, args, &fastErr))
        return fastErr;
    if (length > 0) {
        int32 err = CheckFormatString(nullptr, format, count, args, 0);
        if (err) {
            SetEmpty(result);
            return -err;
        }
        // The result's resizing would move a format held in it: work from a copy.
        text.bytes = (**format).str;
        if (!text.CopyIfHeld(OffsetInHandle(result, text.bytes) >= 0, length)) {
            SetEmpty(result);
            return mgErrMemFull;
        }
    } else {
        length = MakeDefaultFormat(args, count, defaultFormat);
        if (length < 0) {
            SetEmpty(result);
            return -kFmtErrType;
        }
        text.bytes = defaultFormat;
    }
    FmtValues values;
    values.args = args;
    values.count = count;
    int32 prefixLength = LengthOf(initial);
    return FormatWithPrefix(result, prefixLength, prefixLength > 0 ? (**initial).str : nullptr, text.bytes,
                            length, values);
}

MgErr FormatConcat(int32 prefixLength, const uint8 *prefix, const uint8 *td, void *value, int32 formatLength,
                   const uint8 *format, LStrHandle out) {
    if (!out) return mgErrArg;
    if (prefixLength < 0 || !prefix) prefixLength = 0;
    if (!format || formatLength <= 0) {
        bool string = FmtKindOfTD(td) == fmtKindString;
        format = reinterpret_cast<const uint8 *>(string ? "%s" : "%g");
        formatLength = 2;
    }
    // The format may lie in out's own block, which moves when it is resized
    // (the prefix is found there again after the resize).
    HeldBytes text(format);
    if (!text.CopyIfHeld(OffsetInHandle(out, format) >= 0, formatLength)) {
        SetEmpty(out);
        return mgErrMemFull;
    }
    FmtValues values;
    values.td = td;
    values.value = value;
    return FormatWithPrefix(out, prefixLength, prefix, text.bytes, formatLength, values);
}
