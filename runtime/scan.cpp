// The scan node (DoScanfNode) and the single-value scan-and-strip step
// (FormatStrip) that compiled code calls: they pick the format, run the
// scanning engine and hand back the unscanned tail of the input.
#include "runtime/scan.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/fmtengine.h"
#include "runtime/format.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

bool IsStringCode(uint8 code) { return code == tdString || code == tdStringKind37; }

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
    if (!td || !data || !p || !IsStringCode(td[3])) return false;
    UHandle h = LoadHandleSlot(data);
    if (!h || !*h) return false;
    return p >= *h && p < *h + DSGetHandleSize(h);
}

// The input of a scan, copied when a value's storage holds it.
struct ScanInput {
    const uint8 *bytes;
    std::unique_ptr<uint8[]> copy;

    bool CopyIfHeld(bool held, int32 n) {
        if (!held || n == 0) return true;
        copy.reset(new (std::nothrow) uint8[size_t(n)]);
        if (!copy) return false;
        memcpy(copy.get(), bytes, size_t(n));
        bytes = copy.get();
        return true;
    }
};

}  // namespace

extern "C" int32 DoScanfNode(void *, LStrHandle format, LStrHandle input, void *rest, int32 offset,
                             int32 *offsetPastScan, int32 count, void **defaults,
                             FormatArgList *args) {
    int32 inputLength = input && *input ? (*input)->cnt : 0;
    if (inputLength < 0) inputLength = 0;
    if (offset < 0 || offset > inputLength || count < 1 || !args) return -1;

    int32 formatLength = format && *format ? (*format)->cnt : 0;
    const uint8 *formatBytes;
    uint8 defaultFormat[256];
    if (formatLength > 0) {
        if (int32 err = CheckFormatString(nullptr, format, count, args, 0)) return -err;
        formatBytes = (*format)->str;
    } else {
        formatLength = MakeDefaultFormat(args, count, defaultFormat);
        // A value type without a default format (named in the error index).
        if (formatLength < 0) return -kFmtErrType;
        formatBytes = defaultFormat;
    }

    ScanInput in{inputLength > 0 ? (*input)->str : nullptr, nullptr};
    bool held = false;
    for (int32 k = 0; k < count && in.bytes; k++) {
        FormatArg *a = FormatArgAt(args, k);
        held = held || InsideStringValue(a->td, a->data, in.bytes);
    }
    if (!in.CopyIfHeld(held, inputLength)) return mgErrMemFull;

    args->errIndex = 0;
    FmtValues values;
    values.args = args;
    values.count = count;
    int32 left = ScanText(formatBytes, formatLength, in.bytes ? in.bytes + offset : nullptr,
                          inputLength - offset, values, defaults);

    // The rest may be the input's own handle.
    const uint8 *tail = in.bytes ? in.bytes + (inputLength - left) : nullptr;
    StoreTail(rest, tail, left, false);
    if (offsetPastScan) *offsetPastScan = inputLength - left;
    return args->errIndex ? -kFmtErrNoMatch : 0;
}

extern "C" MgErr FormatStrip(int32 length, const uint8 *text, const uint8 *td, void *def,
                             void *value, int32 formatLength, const uint8 *format, void *rest) {
    if (!text || length < 0) length = 0;
    if (!format || formatLength <= 0) {
        static const uint8 kString[] = {'%', 's'}, kNumber[] = {'%', 'g'};
        format = td && td[3] == tdString ? kString : kNumber;
        formatLength = 2;
    }
    ScanInput in{text, nullptr};
    if (!in.CopyIfHeld(InsideStringValue(td, value, text), length)) return mgErrMemFull;
    FmtValues values;
    values.td = td;
    values.value = value;
    void *defaults[1] = {def};
    int32 left = ScanText(format, formatLength, in.bytes, length, values, defaults);
    // The rest is often the handle the text came from.
    return StoreTail(rest, in.bytes ? in.bytes + (length - left) : nullptr, left, true);
}
