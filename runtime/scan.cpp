// The scan node (DoScanfNode) and the single-value scan-and-strip step
// (FormatStrip) that compiled code calls: they pick the format, run the
// scanning engine and hand back the unscanned tail of the input.
#include "runtime/scan.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "runtime/fmtengine.h"
#include "runtime/fmtheld.h"
#include "runtime/fmtlang.h"
#include "runtime/fmtvalue.h"
#include "runtime/format.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

// Sets the string in the handle slot to the n bytes at tail, making the
// handle when the slot is empty (only when make). The bytes may lie inside
// that very handle.
// Returns: mgNoErr; mgErrMemFull when the handle cannot be made or sized
// (it is then unchanged).
MgErr StoreTail(void *slot, const uint8 *tail, int32 n, bool make) {
    if (!slot || (!make && !LoadHandleSlot(slot))) return mgNoErr;
    return SetLStrSlot(slot, PieceOf(tail, n));
}

// True when the bytes at p lie in the block of the string handle that the
// value of type td at data holds: storing that value would move them.
bool InsideStringValue(const uint8 *td, const void *data, const uint8 *p) {
    if (!data || !p || FmtKindOfTD(td) != fmtKindString) return false;
    return OffsetInHandle(LoadHandleSlot(data), p) >= 0;
}

// True when the bytes at p lie in the block of one of the string values.
bool InsideAnyValue(FormatArgList *args, int32 count, const uint8 *p) {
    for (int32 k = 0; k < count && p; k++) {
        FormatArg *a = FormatArgAt(args, k);
        if (InsideStringValue(a->td, a->data, p)) return true;
    }
    return false;
}

// The shortcut of the format "%d" alone into one int32 or uint32 that the
// input holds a number for: the value read in one pass, as the check and the
// engine would read it. The rest and the offset past the scan are set as the
// engine's run sets them.
// Returns: false when the case is another (nothing changed; a failing scan
// is always the general path's); true when the value was scanned.
bool ScanOneDecimal(const uint8 *format, int32 formatLength, const uint8 *input, int32 inputLength, void *rest,
                    int32 offset, int32 *offsetPastScan, FormatArgList *args) {
    if (formatLength != 2 || format[0] != '%' || format[1] != 'd' || !input) return false;
    FormatArg *a = FormatArgAt(args, 0);
    if (!a->td || !a->data || TDSize(a->td) < 4) return false;
    const int32 code = a->td[3];
    if (code != numInt32 && code != numUInt32) return false;
    int32 i = offset;
    while (i < inputLength && FmtIsWhite(input[i])) i++;
    int32 value = 0;
    const int32 n = FmtReadDecimal32(input + i, inputLength - i, code == numInt32, &value);
    if (n == 0) return false;
    memcpy(a->data, &value, sizeof value);
    args->errIndex = 0;
    i += n;
    StoreTail(rest, input + i, inputLength - i, false);
    if (offsetPastScan) *offsetPastScan = i;
    return true;
}

}  // namespace

extern "C" int32 DoScanfNode(void *, LStrHandle format, LStrHandle input, void *rest, int32 offset,
                             int32 *offsetPastScan, int32 count, void **defaults,
                             FormatArgList *args) {
    int32 inputLength = input && *input ? (*input)->cnt : 0;
    if (inputLength < 0) inputLength = 0;
    if (offset < 0 || offset > inputLength || count < 1 || !args) return -1;

    int32 formatLength = format && *format ? (*format)->cnt : 0;
    if (count == 1 && FmtFastPaths() &&
        ScanOneDecimal(formatLength > 0 ? (*format)->str : nullptr, formatLength,
                       inputLength > 0 ? (*input)->str : nullptr, inputLength, rest, offset, offsetPastScan, args))
        return 0;
    HeldBytes formatBytes(nullptr);
    uint8 defaultFormat[256];
    if (formatLength > 0) {
        if (int32 err = CheckFormatString(nullptr, format, count, args, 0)) return -err;
        formatBytes.bytes = (*format)->str;
    } else {
        formatLength = MakeDefaultFormat(args, count, defaultFormat);
        // A value type without a default format (named in the error index).
        if (formatLength < 0) return -kFmtErrType;
        formatBytes.bytes = defaultFormat;
    }

    // The input and the format, copied when a value's storage holds them:
    // storing that value would move or rewrite them.
    HeldBytes in(inputLength > 0 ? (*input)->str : nullptr);
    if (!in.CopyIfHeld(InsideAnyValue(args, count, in.bytes), inputLength)) return mgErrMemFull;
    if (!formatBytes.CopyIfHeld(InsideAnyValue(args, count, formatBytes.bytes), formatLength))
        return mgErrMemFull;

    args->errIndex = 0;
    bool memFull = false;
    FmtValues values;
    values.args = args;
    values.count = count;
    values.memFull = &memFull;
    int32 left = ScanText(formatBytes.bytes, formatLength, in.bytes ? in.bytes + offset : nullptr,
                          inputLength - offset, values, defaults);

    // The rest may be the input's own handle.
    const uint8 *tail = in.bytes ? in.bytes + (inputLength - left) : nullptr;
    StoreTail(rest, tail, left, false);
    if (offsetPastScan) *offsetPastScan = inputLength - left;
    if (memFull) return mgErrMemFull;
    return args->errIndex ? -kFmtErrNoMatch : 0;
}

extern "C" MgErr FormatStrip(int32 length, const uint8 *text, const uint8 *td, void *def,
                             void *value, int32 formatLength, const uint8 *format, void *rest) {
    if (!text || length < 0) length = 0;
    if (!format || formatLength <= 0) {
        static const uint8 kString[] = {'%', 's'}, kNumber[] = {'%', 'g'};
        format = FmtKindOfTD(td) == fmtKindString ? kString : kNumber;
        formatLength = 2;
    }
    HeldBytes in(text), formatBytes(format);
    if (!in.CopyIfHeld(InsideStringValue(td, value, text), length)) return mgErrMemFull;
    if (!formatBytes.CopyIfHeld(InsideStringValue(td, value, format), formatLength)) return mgErrMemFull;
    bool memFull = false;
    FmtValues values;
    values.td = td;
    values.value = value;
    values.memFull = &memFull;
    void *defaults[1] = {def};
    int32 left = ScanText(formatBytes.bytes, formatLength, in.bytes, length, values, defaults);
    // The rest is often the handle the text came from.
    MgErr err = StoreTail(rest, in.bytes ? in.bytes + (length - left) : nullptr, left, true);
    return memFull ? mgErrMemFull : err;
}
