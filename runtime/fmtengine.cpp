// The formatting engine: the walk that writes values into text by a format,
// its measuring pass, and the default format of a list of values. Used by
// the format node, the single-value format step and the spreadsheet
// conversions.
#include "runtime/fmtengine.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsupport.h"
#include "runtime/fmtlang.h"
#include "runtime/fmtvalue.h"
#include "runtime/units.h"

namespace {

// Room for the text of any one number: the fixed notation of the largest
// extended value (4933 integer digits) with a sign, a point and 63 fraction
// digits, for each part of a complex value, with its separators. The number
// formatter falls back to scientific notation only when fixed notation does
// not fit, which here it always does.
constexpr int32 kNumTextMax = 2 * 5100;

constexpr int64 kMaxText = kFmtMaxText;

// Where the engine writes: the text bytes of the handle *out->h from
// out->used on, grown when a piece needs more room than it has.
class Writer {
public:
    explicit Writer(FormatOut *out) : out_(out) {
        if (*out_->h) {
            int32 size = DSGetHandleSize(reinterpret_cast<UHandle>(*out_->h));
            cap_ = size > 4 ? size - 4 : 0;
        }
    }
    // Makes room for n more bytes; false when the handle cannot grow.
    bool Room(int64 n) {
        int64 need = int64(out_->used) + n;
        if (need <= cap_ && *out_->h) return true;
        if (need > kMaxText) return false;
        int64 grown = cap_ + cap_ / 2;
        int64 want = grown > need && grown <= kMaxText ? grown : need;
        if (Resize(want)) return true;
        return want != need && Resize(need);
    }
    uint8 *At() { return (**(*out_->h)).str + out_->used; }
    void Advance(int32 n) { out_->used += n; }
    bool Put(const void *p, int32 n) {
        if (!Room(n)) return false;
        memcpy(At(), p, size_t(n));
        out_->used += n;
        return true;
    }

private:
    bool Resize(int64 capacity) {
        UHandle h = reinterpret_cast<UHandle>(*out_->h);
        int32 size = int32(capacity + 4);
        if (!h) {
            h = DSNewHandle(size);
            if (!h) return false;
            *out_->h = reinterpret_cast<LStrHandle>(h);
        } else if (DSSetHandleSize(h, size) != mgNoErr) {
            return false;
        }
        cap_ = capacity;
        return true;
    }
    FormatOut *out_;
    int64 cap_ = 0;
};

// The decimal-exponent test of the 'g' conversion: 1 for zero, 3 for an
// infinity or NaN (7 for an extended one), else the integer part of log10
// of the magnitude, less 1 when that part is 0 or negative.
int32 GExponent(int32 type, const void *num) {
    if ((type & 0xF) == numFloatExt) {
        floatExt x = LoadNum<floatExt>(num);
        if (x != x || x - x != 0) return 7;
        if (x == 0) return 1;
        int32 part = int32(truncf128(log10f128(fabsf128(x))));
        return part <= 0 ? part - 1 : part;
    }
    double d = NumToDouble(type & 0xF, num);
    if (!std::isfinite(d)) return 3;
    if (d == 0) return 1;
    int32 part = int32(std::trunc(std::log10(std::fabs(d))));
    return part <= 0 ? part - 1 : part;
}

// An upper bound of the integer digits of the real number at num, rounding
// included: two more than log10 of 2 to its binary exponent.
int64 IntegerDigitsBound(int32 type, const void *num) {
    int exponent = 0;
    if ((type & 0xF) == numFloatExt) {
        floatExt x = LoadNum<floatExt>(num);
        if (x != x || x - x != 0) return 1;
        frexpf128(x, &exponent);
    } else {
        double d = NumToDouble(type & 0xF, num);
        if (!std::isfinite(d)) return 1;
        std::frexp(d, &exponent);
    }
    if (exponent < 0) exponent = 0;
    return int64(exponent) * 30103 / 100000 + 2;
}

// An upper bound of the text of the number at num in any floating-point
// notation with at most `fraction` fraction digits: fixed notation takes a
// sign, the integer digits, a point and the fraction; scientific and
// engineering notation at most 11 bytes besides the fraction
// ("-123.E-4937"). A complex value is both parts, " +" and "i".
int64 FloatTextBound(int32 type, const void *num, int32 fraction) {
    int32 t = type & 0xF;
    if (t >= numComplex64 && t <= numComplexExt) {
        int32 part = t - 3;
        const uint8 *re = static_cast<const uint8 *>(num);
        return FloatTextBound(part, re, fraction) + FloatTextBound(part, re + NumSize(part), fraction) + 3;
    }
    int64 digits = IntegerDigitsBound(t, num);
    return fraction + (digits + 4 > 12 ? digits + 4 : 12);
}

// The run of one format over its values, writing (with a writer) or
// measuring (without one).
class Engine {
public:
    Engine(const uint8 *format, int32 length, const FmtValues &values, Writer *writer)
        : format_(format), length_(format ? length : 0), values_(values), writer_(writer) {}

    // Returns false when the writer could not grow or a path's text could
    // not be had.
    bool Run();
    int64 Measured() const { return total_; }

private:
    // A measuring run stops once its total passes the longest text.
    bool Literal(const void *p, int32 n) {
        if (!writer_) {
            total_ += n;
            return total_ <= kMaxText;
        }
        return writer_->Put(p, n);
    }
    bool Conversion(const FmtConversion &conv, FmtValue &value);
    bool Number(const FmtConversion &conv, uint8 letter, FmtValue &value);
    bool Text(const FmtConversion &conv, int32 n, const uint8 *text, bool path, LStrHandle source = nullptr);
    bool Place(const FmtConversion &conv, const char *text, int32 n);
    bool UnitSuffix(const FmtValue &value);

    const uint8 *format_;
    int32 length_;
    const FmtValues &values_;
    Writer *writer_;
    char decPt_ = gDecimalPt;
    int32 used_ = 0;  // values consumed
    int64 total_ = 0;
};

bool Engine::Run() {
    int32 i = 0;
    while (i < length_) {
        // A run of ordinary bytes goes out at once.
        int32 start = i;
        while (i < length_ && format_[i] != '\\' && format_[i] != '%') ++i;
        if (i > start && !Literal(format_ + start, i - start)) return false;
        if (i >= length_) break;
        if (format_[i] == '\\') {
            uint8 c = FmtBackslash(format_, length_, &i);
            if (!Literal(&c, 1)) return false;
            continue;
        }
        // A '%': the last byte, "%%", a decimal-point override or a
        // conversion.
        ++i;
        if (i >= length_ || format_[i] == '%') {
            if (i < length_) ++i;
            if (!Literal("%", 1)) return false;
            continue;
        }
        if (FmtDecPointOverride(format_, length_, &i, &decPt_)) continue;
        bool single = values_.count <= 0;
        if (single ? used_ > 0 : used_ >= values_.count) {
            // No value left: the conversion is ordinary text.
            if (!Literal("%", 1)) return false;
            continue;
        }
        FmtConversion conv;
        FmtParseConversion(format_, length_, i, &conv);
        i = conv.end;
        FmtValue value;
        if (single) {
            FmtValueInit(values_.td, values_.value, &value);
        } else {
            FormatArg *arg = FormatArgAt(values_.args, used_);
            FmtValueInit(arg->td, arg->data, &value);
        }
        ++used_;
        if (!Conversion(conv, value)) return false;
        if (!writer_ && total_ > kMaxText) return false;
    }
    return true;
}

bool Engine::Conversion(const FmtConversion &conv, FmtValue &value) {
    if (conv.hasUnit && value.kind == fmtKindNumber && value.unit) {
        FmtValueApplyUnit(format_ + conv.unitStart, conv.unitLength, &value);
    }
    uint8 letter = FmtLower(conv.letter);
    switch (value.kind) {
    case fmtKindString:
    case fmtKindPath: {
        // Strings and paths are written as strings whatever the letter.
        if (value.kind == fmtKindString) {
            LStrHandle h = value.string;
            int32 n = h && *h && (**h).cnt > 0 ? (**h).cnt : 0;
            if (conv.precision > 0 && n > conv.precision) n = conv.precision;
            return Text(conv, n, nullptr, false, n ? h : nullptr);
        }
        FPath path = value.path;
        LStr probe{-1, {0}};
        if (!path || FPathToText(path, &probe) != mgNoErr || probe.cnt <= 0) {
            return Text(conv, 0, nullptr, true);
        }
        if (!writer_) {
            int32 n = conv.precision > 0 && probe.cnt > conv.precision ? conv.precision : probe.cnt;
            return Text(conv, n, nullptr, true);
        }
        LStrPtr text = reinterpret_cast<LStrPtr>(DSNewPtr(probe.cnt + 4));
        if (!text) return false;
        text->cnt = probe.cnt;
        bool ok = FPathToText(path, text) == mgNoErr;
        int32 n = ok ? text->cnt : 0;
        if (conv.precision > 0 && n > conv.precision) n = conv.precision;
        ok = Text(conv, n, text->str, true);
        DSDisposePtr(reinterpret_cast<UPtr>(text));
        return ok;
    }
    case fmtKindEnum:
        if (letter == 's' || letter == '[') {
            const uint8 *name = nullptr;
            int32 n = FmtEnumName(value, &name);
            return Text(conv, n, name, false);
        }
        return Number(conv, letter, value);
    case fmtKindBool:
        if (letter == 's' || letter == '[') {
            bool on = value.boolValue != 0;
            return Text(conv, on ? 4 : 5, reinterpret_cast<const uint8 *>(on ? "TRUE" : "FALSE"), false);
        }
        return Number(conv, letter, value);
    case fmtKindNumber:
        return Number(conv, letter == 's' || letter == '[' ? uint8('e') : letter, value);
    default:
        return true;  // a value of a type that has no text
    }
}

bool Engine::Number(const FmtConversion &conv, uint8 letter, FmtValue &value) {
    bool integer = letter == 'd' || letter == 'u' || letter == 'x' || letter == 'o' || letter == 'b';
    int32 precision = conv.precision;
    if (!writer_) {
        int64 n = integer ? (letter == 'b' ? 66 : 24)
                          : FloatTextBound(value.numType, value.num, precision < 0 ? 6 : (precision > 63 ? 63 : precision));
        if (conv.plus) ++n;
        total_ += n > conv.width ? n : conv.width;
        return integer ? true : UnitSuffix(value);
    }
    int32 code;
    switch (letter) {
    case 'd': code = numFmtDecimal; break;
    case 'u': code = numFmtUDecimal; break;
    case 'x': code = numFmtHex; break;
    case 'o': code = numFmtOctal; break;
    case 'b': code = numFmtBinary; break;
    case 'e': {
        int32 p = precision < 0 ? 6 : (precision > 62 ? 62 : precision);
        code = conv.eng ? numFmtEngMin + p : p + 1;
        break;
    }
    case 'g': {
        int32 p = precision < 0 ? 6 : (precision > 63 ? 63 : precision);
        bool sci;
        int32 t = value.numType & 0xF;
        if (t >= numComplex64 && t <= numComplexExt) {
            const uint8 *re = static_cast<const uint8 *>(value.num);
            int32 im = GExponent(t - 3, re + NumSize(t - 3));
            int32 rx = GExponent(t - 3, re);
            sci = im < -4 || im > p || rx < -4 || rx > p;
        } else {
            int32 e = GExponent(t, value.num);
            sci = e < -4 || e > p;
        }
        if (sci) {
            int32 f = p > 62 ? 62 : p;
            code = conv.eng ? numFmtEngMin + f : f + 1;
        } else {
            code = -p;
        }
        break;
    }
    default: code = -(precision < 0 ? 6 : (precision > 63 ? 63 : precision)); break;
    }
    char text[kNumTextMax];
    int32 n = NumToTextExt(value.num, value.numType, code, text, kNumTextMax, decPt_);
    if (!Place(conv, text, n)) return false;
    return integer ? true : UnitSuffix(value);
}

// A number's text in its field: the sign, zeros or spaces, as the flags ask.
bool Engine::Place(const FmtConversion &conv, const char *text, int32 n) {
    const int32 pad = conv.width > n ? conv.width - n : 0;
    if (!writer_->Room(int64(n) + pad + 1)) return false;
    writer_->Advance(FmtPlaceNumber(conv, text, n, writer_->At()));
    return true;
}

// A string, path or item name in its field: padded with spaces, a path on
// the left with zeros when the '0' flag asks; '+' does not apply. The bytes
// are text, or the string of the handle source when there is one.
bool Engine::Text(const FmtConversion &conv, int32 n, const uint8 *text, bool path, LStrHandle source) {
    int32 pad = conv.width > n ? conv.width - n : 0;
    if (!writer_) {
        total_ += int64(n) + pad;
        return true;
    }
    // The source may be the output's own handle, which making room resizes:
    // its bytes are found after that, and may overlap where they go, so
    // they move before the padding is laid down.
    if (!writer_->Room(int64(n) + pad)) return false;
    if (source) text = (**source).str;
    uint8 *p = writer_->At();
    if (conv.left) {
        if (n) memmove(p, text, size_t(n));
        memset(p + n, ' ', size_t(pad));
    } else {
        if (n) memmove(p + pad, text, size_t(n));
        memset(p, path && conv.zero ? '0' : ' ', size_t(pad));
    }
    writer_->Advance(n + pad);
    return true;
}

// A blank and the unit after a floating-point field of a value with a unit:
// the unit text of the conversion (with its '?' when it did not resolve),
// else the best name of the value's own unit.
bool Engine::UnitSuffix(const FmtValue &value) {
    if (!value.unit) return true;
    if (value.unitText) {
        int32 n = value.unitTextLength;
        if (!writer_) {
            total_ += 1 + n;
            return true;
        }
        if (!writer_->Room(int64(n) + 1)) return false;
        uint8 *p = writer_->At();
        p[0] = ' ';
        memcpy(p + 1, value.unitText, size_t(n));
        writer_->Advance(n + 1);
        return true;
    }
    const uint8 *content = value.td + sizeof(TDHeader);
    int32 n = TDToBetterUnitString(content, nullptr);
    if (!writer_) {
        total_ += 1 + n;
        return true;
    }
    std::string name(size_t(n) + 1, '\0');
    TDToBetterUnitString(content, name.data());
    if (!Literal(" ", 1)) return false;
    return Literal(name.data(), n);
}

}  // namespace

int32 FormatMeasure(const uint8 *format, int32 length, const FmtValues &values) {
    Engine engine(format, length, values, nullptr);
    engine.Run();
    int64 n = engine.Measured();
    return n > kMaxText ? -1 : int32(n);
}

MgErr FormatText(const uint8 *format, int32 length, const FmtValues &values, FormatOut *out) {
    Writer writer(out);
    Engine engine(format, length, values, &writer);
    return engine.Run() ? mgNoErr : mgErrMemFull;
}

int32 MakeDefaultFormat(FormatArgList *args, int32 count, uint8 format[256]) {
    int32 n = 0;
    for (int32 i = 0; i < count; ++i) {
        const char *piece = FmtDefaultConversion(FormatArgAt(args, i)->td);
        if (!piece) {
            args->errIndex = i + 1;
            return -1;
        }
        // Each piece is three bytes: 85 of them fill the 255 bytes.
        if (n + 3 <= 255) {
            memcpy(format + n, piece, 3);
            n += 3;
        }
    }
    if (n > 0 && count * 3 <= 255) --n;  // the last blank
    return n;
}
