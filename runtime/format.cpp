// The format node (DoPrintfNode) and the single-value format step
// (FormatConcat): they size their output by the measuring pass, write the
// text through the formatting engine and fit the handle to what was
// written. Called by compiled code through the run-time routine table.
#include "runtime/format.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/fmtengine.h"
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

// Where p lies in the block of h: its offset, or -1 outside it.
int64 OffsetInHandle(LStrHandle h, const uint8 *p) {
    if (!p || !*h) return -1;
    const uint8 *base = reinterpret_cast<const uint8 *>(*h);
    int32 size = DSGetHandleSize(AsHandle(h));
    return p >= base && p < base + size ? p - base : -1;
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

// Sizes h for prefixLength bytes and the measured text; the prefix bytes
// stay in place.
MgErr SizeFor(LStrHandle h, int32 prefixLength, int32 measured) {
    int64 size = int64(prefixLength) + measured + int64(sizeof(int32));
    if (size > 0x7FFFFFF0) return mgErrMemFull;
    if (DSSetHandleSize(AsHandle(h), int32(size)) != mgNoErr) return mgErrMemFull;
    return mgNoErr;
}

}  // namespace

int32 DoPrintfNode(void *, LStrHandle format, LStrHandle initial, LStrHandle result, int32 count,
                   FormatArgList *args) {
    if (!result) return mgErrArg;
    if (count < 0 || !args) count = 0;
    uint8 defaultFormat[256];
    const uint8 *text;
    int32 length = LengthOf(format);
    UPtr copy = nullptr;
    if (length > 0) {
        int32 err = CheckFormatString(nullptr, format, count, args, 0);
        if (err) {
            SetEmpty(result);
            return -err;
        }
        text = (**format).str;
        if (format == result) {
            // The result's resizing would move the format: work from a copy.
            copy = DSNewPtr(length);
            if (!copy) {
                SetEmpty(result);
                return mgErrMemFull;
            }
            memcpy(copy, text, size_t(length));
            text = copy;
        }
    } else {
        length = MakeDefaultFormat(args, count, defaultFormat);
        if (length < 0) {
            SetEmpty(result);
            return -kFmtErrType;
        }
        text = defaultFormat;
    }
    FmtValues values;
    values.args = args;
    values.count = count;
    int32 prefixLength = LengthOf(initial);
    MgErr err = SizeFor(result, prefixLength, FormatMeasure(text, length, values));
    if (err == mgNoErr) {
        if (initial != result && prefixLength > 0) memmove((**result).str, (**initial).str, size_t(prefixLength));
        err = FormatAfterPrefix(result, prefixLength, text, length, values);
    } else {
        SetEmpty(result);
    }
    if (copy) DSDisposePtr(copy);
    return err;
}

MgErr FormatConcat(int32 prefixLength, const uint8 *prefix, const uint8 *td, void *value, int32 formatLength,
                   const uint8 *format, LStrHandle out) {
    if (!out) return mgErrArg;
    if (prefixLength < 0 || !prefix) prefixLength = 0;
    if (!format || formatLength <= 0) {
        int32 code = td ? td[3] : 0;
        bool string = code == tdString || code == tdStringKind37;
        format = reinterpret_cast<const uint8 *>(string ? "%s" : "%g");
        formatLength = 2;
    }
    // The prefix and the format may lie in out's own block, which moves
    // when it is resized.
    int64 prefixAt = OffsetInHandle(out, prefix);
    UPtr copy = nullptr;
    if (OffsetInHandle(out, format) >= 0) {
        copy = DSNewPtr(formatLength);
        if (!copy) {
            SetEmpty(out);
            return mgErrMemFull;
        }
        memcpy(copy, format, size_t(formatLength));
        format = copy;
    }
    FmtValues values;
    values.td = td;
    values.value = value;
    MgErr err = SizeFor(out, prefixLength, FormatMeasure(format, formatLength, values));
    if (err == mgNoErr) {
        const uint8 *from = prefixAt >= 0 ? reinterpret_cast<const uint8 *>(*out) + prefixAt : prefix;
        if (prefixLength > 0 && from != (**out).str) memmove((**out).str, from, size_t(prefixLength));
        err = FormatAfterPrefix(out, prefixLength, format, formatLength, values);
    } else {
        SetEmpty(out);
    }
    if (copy) DSDisposePtr(copy);
    return err;
}
