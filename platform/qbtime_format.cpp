// The strftime-driven date/time formatter and the date and time preferences.
// The formatter serves the run-time's format-date/time routine; the settings
// serve the time-stamp and relative-time notations of the number formatter.
#include <cstring>
#include <ctime>

#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "platform/qbtime_internal.h"

TimeSettings ReadTimeSettings() {
    TimeSettings s{':', '/', false, false};
    int32 value = 0;
    if (CfgGetDefault(cfgTypeInt, "timeSeparator"_ps, &value) == 0) s.timeSep = char(value & 0xFF);
    if (CfgGetDefault(cfgTypeInt, "dateSeparator"_ps, &value) == 0) s.dateSep = char(value & 0xFF);
    if (CfgGetDefault(cfgTypeBool, "dateDayFirst"_ps, &value) == 0) s.dayFirst = value != 0;
    if (CfgGetDefault(cfgTypeBool, "yearFirst"_ps, &value) == 0) s.yearFirst = value != 0;
    return s;
}

namespace {

// Byte buffer on the stack up to 4096 bytes, else a DS pointer; it can
// grow, keeping its contents.
class WorkBuffer {
public:
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer &) = delete;
    WorkBuffer &operator=(const WorkBuffer &) = delete;
    ~WorkBuffer() {
        if (data_ != stack_) DSDisposePtr(reinterpret_cast<UPtr>(data_));
    }
    // Makes room for size bytes; false when it cannot be allocated.
    bool Reserve(int64 size) {
        if (size <= size_) return true;
        if (size > INT32_MAX) return false;
        char *p = reinterpret_cast<char *>(DSNewPtr(static_cast<int32>(size)));
        if (!p) return false;
        memcpy(p, data_, size_t(size_));
        if (data_ != stack_) DSDisposePtr(reinterpret_cast<UPtr>(data_));
        data_ = p;
        size_ = static_cast<int32>(size);
        return true;
    }
    char *data() { return data_; }
    int32 size() const { return size_; }

private:
    char stack_[4096];
    char *data_ = stack_;
    int32 size_ = sizeof(stack_);
};

// The output width the formatter reserves for a conversion letter; 0 for a
// letter it does not know.
int32 ConversionEstimate(char c) {
    switch (c) {
    case 'A': case 'B': case 'Z': return 16;
    case 'H': case 'I': case 'M': case 'S': case 'U': case 'W':
    case 'd': case 'm': case 'p': case 'y': return 2;
    case 'X': case 'c': case 'x': return 40;
    case 'Y': return 4;
    case 'a': case 'b': return 8;
    case 'j': return 3;
    case 'w': return 1;
    default: return 0;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes the leading zeros of every number in text[0, len) that does not
// follow a digit, ':' or '.', keeping one digit; returns the new length.
size_t StripLeadingZeros(char *text, size_t len) {
    size_t out = 0;
    for (size_t i = 0; i < len;) {
        bool starts = IsDigit(text[i]) &&
                      (out == 0 || !(IsDigit(text[out - 1]) || text[out - 1] == ':' ||
                                     text[out - 1] == '.'));
        if (starts) {
            while (i + 1 < len && text[i] == '0' && IsDigit(text[i + 1])) i++;
            while (i < len && IsDigit(text[i])) text[out++] = text[i++];
        } else {
            text[out++] = text[i++];
        }
    }
    return out;
}

// Copies the format into work (len + 1 bytes, NUL-terminated), keeping
// "%%" and the known conversions with their optional '#', and dropping the
// '%' (and '#') before an unknown character and at the end. Returns the
// estimated output length.
int64 RewriteFormat(const char *format, int32 len, char *work) {
    int64 estimate = 0;
    int32 out = 0;
    for (int32 i = 0; i < len;) {
        char c = format[i++];
        if (c != '%') {
            work[out++] = c;
            estimate++;
            continue;
        }
        if (i < len && format[i] == '%') {
            work[out++] = '%';
            work[out++] = '%';
            i++;
            estimate++;
            continue;
        }
        bool sharp = i < len && format[i] == '#';
        if (sharp) i++;
        if (i >= len) break;
        char letter = format[i++];
        if (int32 width = ConversionEstimate(letter)) {
            work[out++] = '%';
            if (sharp) work[out++] = '#';
            work[out++] = letter;
            estimate += width;
        } else if (letter == '%') {
            // "%#%": a lone '%' would join the next character into a
            // conversion of the C library's, so it stays a literal '%'.
            work[out++] = '%';
            work[out++] = '%';
            estimate++;
        } else {
            work[out++] = letter;
            estimate++;
        }
    }
    work[out] = 0;
    return estimate;
}

}  // namespace

/*
 * FormatDateTimeString: formats the local time of secs with the strftime
 * format in the LStr handle `format` (null or empty block: "%c"). The format
 * is split before every "%#"; each piece goes to strftime on its own, and a
 * piece that began with "%#" loses the leading zeros of its numbers. The
 * output buffer starts at the sum of the conversions' estimated widths and
 * grows when a locale's names are longer than those estimates. Returns
 * mgNoErr, mgErrMemFull, mgErrArg for a null out, or the error of resizing
 * out (out then unchanged).
 */
extern "C" MgErr FormatDateTimeString(LStrHandle format, uint32 secs, LStrHandle out) {
    if (!out) return mgErrArg;
    const char *fmt = "%c";
    int32 fmtLen = 2;
    if (format && *format) {
        fmt = reinterpret_cast<const char *>((*format)->str);
        fmtLen = (*format)->cnt > 0 ? (*format)->cnt : 0;
    }

    // The format is rewritten into the first half of the work buffer; each
    // piece is copied into the second half for strftime.
    WorkBuffer work;
    if (!work.Reserve(2 * (int64(fmtLen) + 1))) return mgErrMemFull;
    char *rewritten = work.data();
    char *piece = work.data() + fmtLen + 1;
    int64 estimate = RewriteFormat(fmt, fmtLen, rewritten);

    tm local;
    if (!LocalTimeOfStamp(secs, &local)) memset(&local, 0, sizeof(local));

    WorkBuffer output;
    if (!output.Reserve(estimate + 1)) return mgErrMemFull;
    int64 total = 0;
    size_t rewrittenLen = strlen(rewritten);
    for (size_t start = 0; start < rewrittenLen;) {
        bool sharp = rewritten[start] == '%' && rewritten[start + 1] == '#';
        size_t end = start + (sharp ? 2 : 0);
        while (end < rewrittenLen && !(rewritten[end] == '%' && rewritten[end + 1] == '#')) {
            // Skip "%%" whole so that its second '%' never starts a split.
            end += rewritten[end] == '%' ? 2 : 1;
        }
        if (end > rewrittenLen) end = rewrittenLen;
        // The piece without the '#' of its leading "%#".
        size_t skip = sharp ? 2 : 1;
        size_t pieceLen = 1 + (end - start - skip);
        piece[0] = rewritten[start];
        memcpy(piece + 1, rewritten + start + skip, end - start - skip);
        piece[pieceLen] = 0;

        // strftime answers 0 both for an empty result and for one that
        // does not fit: a piece that writes nothing is tried once more with
        // room for any conversion (a locale's names may pass the estimate)
        // before its output counts as empty.
        int64 need = 256 + 64 * int64(pieceLen);
        size_t written;
        while (true) {
            int64 room = output.size() - total;
            written = strftime(output.data() + total, size_t(room), piece, &local);
            if (written || room >= need) break;
            if (!output.Reserve(total + need)) return mgErrMemFull;
        }
        if (sharp) written = StripLeadingZeros(output.data() + total, written);
        total += int64(written);
        start = end;
    }

    MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(out), static_cast<int32>(total + 4));
    if (err) return err;
    (*out)->cnt = static_cast<int32>(total);
    memcpy((*out)->str, output.data(), size_t(total));
    return 0;
}

void BuildTimeStampFormat(int32 flags, const TimeSettings &settings, char *out) {
    size_t n = 0;
    auto put = [&](const char *s) {
        while (*s) out[n++] = *s++;
    };
    // A '%' separator is doubled so that strftime writes it as it is.
    auto sep = [&](char c) {
        out[n++] = c;
        if (c == '%') out[n++] = '%';
    };
    bool showTime = flags & tsShowTime;
    if (showTime) {
        put(flags & ts24Hour ? "%H" : "%I");
        sep(settings.timeSep);
        put("%M");
        if (flags & tsShowSeconds) {
            sep(settings.timeSep);
            put("%S");
        }
        if (!(flags & ts24Hour)) put(" %p");
    }
    if (flags & tsShowDate) {
        if (showTime) put("\n");
        const char *year = flags & tsFourDigitYear ? "%Y" : "%y";
        bool showYear = flags & tsShowYear;
        bool yearFirst = flags & tsYearFirst;
        if (showYear && yearFirst) {
            put(year);
            sep(settings.dateSep);
        }
        put(flags & tsDayFirst ? "%d" : "%m");
        sep(settings.dateSep);
        put(flags & tsDayFirst ? "%m" : "%d");
        if (showYear && !yearFirst) {
            sep(settings.dateSep);
            put(year);
        }
    }
    out[n] = 0;
}
