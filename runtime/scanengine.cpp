// The scanning engine: walks a format string and an input text together and
// stores each value it reads through the value's type descriptor. The scan
// node, the single-value scan step and the spreadsheet cell reader run it.
#include <climits>
#include <cstring>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "runtime/fmtengine.h"
#include "runtime/fmtlang.h"
#include "runtime/fmtvalue.h"
#include "runtime/units.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

// What a format's blank, tab or form feed skips in the input.
bool IsWhite(uint8 c) { return FmtIsWhite(c); }
bool IsBlank(uint8 c) { return c == ' ' || c == '\t'; }
bool IsFormatSpace(uint8 c) { return c == ' ' || c == '\t' || c == '\f'; }


// The number format code of an integer conversion letter (folded to lower
// case), or 0 for every other letter, which reads a floating-point number.
int32 IntegerFormatOf(uint8 letter) {
    switch (letter) {
    case 'd': return numFmtDecimal;
    case 'u': return numFmtUDecimal;
    case 'x': return numFmtHex;
    case 'o': return numFmtOctal;
    case 'b': return numFmtBinary;
    default: return 0;
    }
}

// The value one conversion scans into.
struct ScanValue {
    const uint8 *td;
    void *data;
    const void *def;  // null: no default
};

// The value receives its default (a deep copy) or, without one, its type's
// empty value: an empty string or path, zero, false.
// Returns: mgNoErr, or the error of the copy or the reset.
MgErr SetFromDefault(const ScanValue &v) {
    if (!v.td || !v.data) return mgNoErr;
    if (v.def) return v.def != v.data ? CopyData(v.td, v.def, v.data) : mgNoErr;
    return ResetToDefaultData(v.td, v.data);
}

// Sets the string in the handle slot to n bytes; a handle that cannot be had
// or resized (or a string longer than any) is left as it was, and false
// returned.
bool StoreString(void *slot, const uint8 *bytes, int32 n) {
    if (n < 0 || n >= kArrayByteLimit) return false;
    UHandle h = LoadHandleSlot(slot);
    if (!h) {
        h = DSNewHandle(int32(sizeof(int32)) + n);
        if (!h) return false;
        StoreHandleSlot(slot, h);
    } else if (DSSetHandleSize(h, int32(sizeof(int32)) + n) != mgNoErr) {
        return false;
    }
    LStrPtr s = *reinterpret_cast<LStrHandle>(h);
    s->cnt = n;
    if (n > 0) memcpy(s->str, bytes, size_t(n));
    return true;
}

// Makes the path in the handle slot from n bytes of path text.
// Returns: mgNoErr; the path maker's error (mgErrMemFull among them).
MgErr StorePath(void *slot, const uint8 *bytes, int32 n) {
    FPath p = reinterpret_cast<FPath>(LoadHandleSlot(slot));
    MgErr err = FTextToPath(reinterpret_cast<const char *>(bytes), n, &p);
    if (p) StoreHandleSlot(slot, reinterpret_cast<UHandle>(p));
    return err;
}

void StoreEnum(const uint8 *td, void *data, int64 n) {
    int32 count = EnumItems(td).count;
    if (n < 0 || count < 1) n = 0;
    else if (n > count - 1) n = count - 1;
    switch (td[3]) {
    case tdEnumU8: StoreNum(data, uint8(n)); break;
    case tdEnumU16: StoreNum(data, uint16(n)); break;
    default: StoreNum(data, uint32(n)); break;
    }
}

// Reads an integer in notation fmtCode (numFmtDecimal .. numFmtBinary) from
// the n bytes at p into dest as numeric type t, saturated to that type.
// Returns the bytes read; 0 when no integer starts there (dest untouched).
int32 ReadInteger(const uint8 *p, int32 n, int32 fmtCode, int32 t, void *dest) {
    // The commonest case in one pass.
    if (fmtCode == numFmtDecimal && (t == numInt32 || t == numUInt32) && FmtFastPaths())
        return FmtReadDecimal32(p, n, t == numInt32, dest);
    const uint8 *end = p;
    switch (fmtCode) {
    case numFmtUDecimal: UDecStrToNum(&end, n, t); break;
    case numFmtHex: HexStrToNum(&end, n, t); break;
    case numFmtOctal: OctStrToNum(&end, n, t); break;
    case numFmtBinary: BinStrToNum(&end, n, t); break;
    default: DecStrToNum(&end, n, t); break;
    }
    if (end == p) return 0;
    // The cursor readers give 32-bit results; the counted reader stores the
    // same digits in the full width of every type.
    IntStrToNum(p, int32(end - p), t, dest, fmtCode);
    return int32(end - p);
}

// Reads a floating-point number from the n bytes at p into dest as numeric
// type t (a complex type gets a zero imaginary part). Returns the bytes
// read; 0 when none starts there.
int32 ReadFloat(const uint8 *p, int32 n, int32 t, void *dest, char decPt) {
    const uint8 *end = p;
    if (!SciStrToNum(&end, n, t, dest, decPt)) return 0;
    return int32(end - p);
}

// The length of the complex number text at p (n bytes): a real number, then
// either an 'i' (an imaginary number alone) or, after optional blanks, a
// sign, the imaginary number and an 'i'. A real number without an imaginary
// part counts alone. 0 when no number starts there.
int32 ComplexTextLength(const uint8 *p, int32 n, char decPt) {
    const uint8 *end = p + n;
    const uint8 *re = ScanNumExt(p, n, decPt);
    if (re == p) return 0;
    if (re < end && *re == 'i') return int32(re + 1 - p);
    const uint8 *q = re;
    while (q < end && IsBlank(*q)) q++;
    if (q < end && (*q == '+' || *q == '-')) {
        const uint8 *im = ScanNumExt(q, int32(end - q), decPt);
        if (im != q && im < end && *im == 'i') return int32(im + 1 - p);
    }
    return int32(re - p);
}

// Brings a number read in the unit written in braces to the value's own
// unit: the inverse of what formatting with that unit does. False when the
// unit text does not resolve against the value's unit.
bool ConvertFromUnit(const uint8 *format, const FmtConversion &conv, const uint8 *td, int32 t,
                     uint8 *num) {
    char unit[256];
    int32 n = conv.unitLength < 255 ? conv.unitLength : 255;
    memcpy(unit, format + conv.unitStart, size_t(n));
    unit[n] = 0;
    float64 offset = 0, factor = 0;
    if (!UnitCvtFactor(unit, &offset, &factor, td)) return false;
    bool complex = NumClass(t) == numClassComplex;
    int32 part = complex ? t - 3 : t;
    float64 re = (NumToDouble(part, num) + offset) * factor;
    ConvertNum(numFloat64, &re, part, num);
    if (complex) {
        uint8 *imAt = num + NumSize(part);
        float64 im = NumToDouble(part, imAt) * factor;
        ConvertNum(numFloat64, &im, part, imAt);
    }
    return true;
}

// True or false by a word: 1, 0, or -1 for any other word.
int32 BooleanWord(const uint8 *w, int32 n) {
    if (n == 1) {
        switch (w[0]) {
        case 'y': case 'Y': case 't': case 'T': return 1;
        case 'n': case 'N': case 'f': case 'F': return 0;
        default: return -1;
        }
    }
    const char *word = reinterpret_cast<const char *>(w);
    static const char *const kTrue[] = {"TRUE", "ON", "YES"};
    static const char *const kFalse[] = {"FALSE", "OFF", "NO"};
    for (const char *t : kTrue)
        if (int32(strlen(t)) == n && StrNCaseEqual(word, t, n)) return 1;
    for (const char *f : kFalse)
        if (int32(strlen(f)) == n && StrNCaseEqual(word, f, n)) return 0;
    return -1;
}

enum class Outcome {
    stored,       // the value was read and stored
    nothingRead,  // a number conversion found no number
    failed,       // the scan does not match
    unread,       // the input ran out before a number: the scan fails there
};

// One run of the engine over a format and an input.
class ScanRun {
public:
    ScanRun(const uint8 *format, int32 length, const uint8 *input, int32 inputLength,
            const FmtValues &values, void *const *defaults)
        : fmt_(format), fmtLen_(format ? length : 0), in_(input), inLen_(input ? inputLength : 0),
          values_(values), defaults_(defaults), decPt_(gDecimalPt) {
        if (fmtLen_ < 0) fmtLen_ = 0;
        if (inLen_ < 0) inLen_ = 0;
        single_ = values.count <= 0 || !values.args;
        nValues_ = single_ ? 1 : values.count;
    }

    int32 Run();

private:
    ScanValue ValueAt(int32 k) const;
    int32 Fail();
    // Notes a store that ran out of memory; passes ok on.
    bool Stored(bool ok) {
        if (!ok && values_.memFull) *values_.memFull = true;
        return ok;
    }
    void Default(const ScanValue &v) { Stored(SetFromDefault(v) != mgErrMemFull); }
    bool MakePath(void *slot, const uint8 *bytes, int32 n) {
        MgErr err = StorePath(slot, bytes, n);
        Stored(err != mgErrMemFull);
        return err == mgNoErr;
    }
    int32 Limit(int32 width) const {
        int32 left = inLen_ - i_;
        return width <= 0 || width > left ? left : width;
    }
    bool Match(uint8 c) {
        if (in_[i_] != c) return false;
        i_++;
        return true;
    }

    Outcome Convert(const FmtConversion &conv, const ScanValue &v);
    Outcome ScanNumber(const FmtConversion &conv, const ScanValue &v);
    Outcome ScanEnumOrBoolean(const FmtConversion &conv, const ScanValue &v, bool boolean);
    Outcome ScanStringOrPath(const FmtConversion &conv, const ScanValue &v, bool path);
    Outcome ScanSet(const FmtConversion &conv, const ScanValue &v);
    int32 SetRun(const FmtConversion &conv) const;

    const uint8 *fmt_;
    int32 fmtLen_;
    const uint8 *in_;
    int32 inLen_;
    const FmtValues &values_;
    void *const *defaults_;
    char decPt_;
    bool single_;
    int32 nValues_;
    int32 f_ = 0;      // format position
    int32 i_ = 0;      // input position
    int32 mark_ = 0;   // where the last recorded field leaves the input
    int32 taken_ = 0;  // conversions started
};

ScanValue ScanRun::ValueAt(int32 k) const {
    if (single_) {
        return {values_.td, values_.value,
                defaults_ ? static_cast<const void *>(defaults_[0]) : nullptr};
    }
    FormatArg *a = FormatArgAt(values_.args, k);
    return {a->td, a->data, defaults_ ? static_cast<const void *>(defaults_[k]) : nullptr};
}

// On failure a single value takes its default and nothing counts as
// scanned; in list mode the values not reached take theirs, the error index
// names the failing value, and the input from the last recorded field on is
// left.
int32 ScanRun::Fail() {
    if (single_) {
        Default(ValueAt(0));
        return inLen_;
    }
    for (int32 k = taken_; k < nValues_; k++) Default(ValueAt(k));
    int32 index = taken_ + (i_ >= inLen_ ? 1 : 0);
    if (index < 1) index = 1;
    if (index > nValues_) index = nValues_;
    values_.args->errIndex = index;
    return inLen_ - mark_;
}

int32 ScanRun::Run() {
    while (f_ < fmtLen_ && i_ < inLen_) {
        uint8 c = fmt_[f_];
        if (IsFormatSpace(c)) {
            f_++;
            while (i_ < inLen_ && IsWhite(in_[i_])) i_++;
            continue;
        }
        if (c == '\\') {
            if (!Match(FmtBackslash(fmt_, fmtLen_, &f_))) return Fail();
            continue;
        }
        if (c != '%' || f_ + 1 >= fmtLen_ || fmt_[f_ + 1] == '%') {
            // An ordinary byte, "%%", or a '%' that ends the format.
            if (!Match(c)) return Fail();
            f_ += c == '%' && f_ + 1 < fmtLen_ ? 2 : 1;
            continue;
        }
        int32 p = f_ + 1;
        if (FmtDecPointOverride(fmt_, fmtLen_, &p, &decPt_)) {
            f_ = p;
            continue;
        }
        if (taken_ >= nValues_) {
            // Every value is used: the '%' and what follows are plain text.
            if (!Match('%')) return Fail();
            f_++;
            continue;
        }
        FmtConversion conv;
        FmtParseConversion(fmt_, fmtLen_, f_ + 1, &conv);
        if (conv.letter == 0) break;  // the format ends inside the conversion
        ScanValue v = ValueAt(taken_++);
        f_ = conv.end;
        switch (Convert(conv, v)) {
        case Outcome::stored: break;
        case Outcome::unread:
            // The input ran out before the number: the value was not reached.
            taken_--;
            return Fail();
        case Outcome::nothingRead:
            Default(v);
            if (single_) break;
            return Fail();
        case Outcome::failed:
            // A string or path keeps what was stored (the empty text).
            if (FmtKindOfTD(v.td) != fmtKindString && FmtKindOfTD(v.td) != fmtKindPath) Default(v);
            return Fail();
        }
    }
    while (f_ < fmtLen_ && IsFormatSpace(fmt_[f_])) f_++;
    if (f_ < fmtLen_) return Fail();
    if (single_ && taken_ == 0) Default(ValueAt(0));
    return inLen_ - i_;
}

Outcome ScanRun::Convert(const FmtConversion &conv, const ScanValue &v) {
    if (!v.td || !v.data || TDSize(v.td) < 4) return Outcome::failed;
    FmtValueKind kind = FmtKindOfTD(v.td);
    if (kind == fmtKindString || kind == fmtKindPath) {
        if (conv.letter == '[') return ScanSet(conv, v);
        return ScanStringOrPath(conv, v, kind == fmtKindPath);
    }
    if (conv.letter == '[') return ScanSet(conv, v);
    if (kind == fmtKindEnum || kind == fmtKindBool) return ScanEnumOrBoolean(conv, v, kind == fmtKindBool);
    if (kind == fmtKindNumber) return ScanNumber(conv, v);
    return Outcome::failed;
}

Outcome ScanRun::ScanNumber(const FmtConversion &conv, const ScanValue &v) {
    while (i_ < inLen_ && IsWhite(in_[i_])) i_++;
    if (i_ >= inLen_) return Outcome::unread;
    uint8 code = v.td[3];
    int32 t = code & 0x0F;
    int32 intFmt = IntegerFormatOf(FmtLower(conv.letter));
    int32 lim = Limit(conv.width);
    alignas(16) uint8 num[32];
    int32 n;
    if (intFmt) {
        n = ReadInteger(in_ + i_, lim, intFmt, t, num);
    } else if (!single_ && NumClass(t) == numClassComplex) {
        n = ComplexTextLength(in_ + i_, lim, decPt_);
        if (n > 0) TextToNumExt(in_ + i_, n, t, num, 0, 0, nullptr, decPt_);
    } else {
        n = ReadFloat(in_ + i_, lim, t, num, decPt_);
    }
    if (n == 0) return Outcome::nothingRead;
    bool unit = false;
    FmtKindOfCode(code, &unit);
    if (conv.hasUnit && unit && !ConvertFromUnit(fmt_, conv, v.td, t, num))
        return Outcome::failed;
    memcpy(v.data, num, size_t(NumSize(t)));
    i_ += n;
    mark_ = i_;
    return Outcome::stored;
}

Outcome ScanRun::ScanEnumOrBoolean(const FmtConversion &conv, const ScanValue &v, bool boolean) {
    uint8 letter = FmtLower(conv.letter);
    if (letter == 's' && boolean) {
        while (i_ < inLen_ && IsBlank(in_[i_])) i_++;
        int32 lim = Limit(conv.width), n = 0;
        while (n < lim && !IsWhite(in_[i_ + n])) n++;
        if (!v.def) StoreNum<uint8>(v.data, 0);
        mark_ = i_;
        int32 b = BooleanWord(in_ + i_, n);
        if (b < 0) return Outcome::failed;
        StoreNum<uint8>(v.data, uint8(b));
        i_ += n;
        return Outcome::stored;
    }
    if (letter == 's') {
        // The longest item name the input begins with; the first of equal
        // lengths; an empty name never matches.
        int32 lim = Limit(conv.width), best = -1, bestLength = 0;
        EnumItems(v.td).ForEach([&](int32 k, const uint8 *name, int32 length) {
            if (length > bestLength && length <= lim && memcmp(in_ + i_, name, size_t(length)) == 0) {
                best = k;
                bestLength = length;
            }
        });
        if (best < 0) return Outcome::failed;
        StoreEnum(v.td, v.data, best);
        i_ += bestLength;
        mark_ = i_;
        return Outcome::stored;
    }
    // A number: a Boolean is read as an unsigned byte, an enumeration as an
    // integer or a floating-point number clamped to its items.
    int32 lim = Limit(conv.width);
    int32 intFmt = IntegerFormatOf(letter);
    int32 n;
    if (boolean) {
        uint8 byte = 0;
        n = intFmt ? ReadInteger(in_ + i_, lim, intFmt, numUInt8, &byte)
                   : ReadFloat(in_ + i_, lim, numUInt8, &byte, decPt_);
        if (n == 0) return Outcome::nothingRead;
        StoreNum<uint8>(v.data, byte != 0);
    } else if (intFmt) {
        int64 item = 0;
        n = ReadInteger(in_ + i_, lim, intFmt, numInt64, &item);
        if (n == 0) return Outcome::nothingRead;
        StoreEnum(v.td, v.data, item);
    } else {
        float64 x = 0;
        n = ReadFloat(in_ + i_, lim, numFloat64, &x, decPt_);
        if (n == 0) return Outcome::nothingRead;
        StoreEnum(v.td, v.data, x != x ? 0 : RoundToInt<int64>(x));
    }
    i_ += n;
    mark_ = i_;
    return Outcome::stored;
}

Outcome ScanRun::ScanStringOrPath(const FmtConversion &conv, const ScanValue &v, bool path) {
    int32 n;
    if (single_) {
        n = Limit(conv.width);
    } else {
        while (i_ < inLen_ && IsBlank(in_[i_])) i_++;
        int32 lim = Limit(conv.width);
        n = 0;
        while (n < lim && !IsWhite(in_[i_ + n])) n++;
    }
    mark_ = i_;
    if (path) {
        if (n == 0) {
            if (!v.def) MakePath(v.data, in_ + i_, 0);
            return Outcome::failed;
        }
        if (!MakePath(v.data, in_ + i_, n)) return Outcome::failed;
    } else {
        Stored(StoreString(v.data, in_ + i_, n));
        if (n == 0) return Outcome::failed;
    }
    i_ += n;
    return Outcome::stored;
}

// The length of the run of scan-set members at the input position, within
// the conversion's width.
int32 ScanRun::SetRun(const FmtConversion &conv) const {
    FmtScanSet set;
    FmtBuildScanSet(fmt_, conv, &set);
    int32 lim = Limit(conv.width), n = 0;
    while (n < lim && set.Has(in_[i_ + n])) n++;
    return n;
}

Outcome ScanRun::ScanSet(const FmtConversion &conv, const ScanValue &v) {
    int32 n = SetRun(conv);
    const uint8 *run = in_ + i_;
    FmtValueKind kind = FmtKindOfTD(v.td);
    if (kind == fmtKindString) {
        mark_ = i_;
        Stored(StoreString(v.data, run, n));
        if (n == 0) return Outcome::failed;
    } else if (kind == fmtKindPath) {
        mark_ = i_;
        if (!MakePath(v.data, run, n)) return Outcome::failed;
    } else if (kind == fmtKindEnum) {
        int32 match = -1;
        EnumItems(v.td).ForEach([&](int32 k, const uint8 *name, int32 length) {
            if (match < 0 && length == n && n > 0 && memcmp(run, name, size_t(n)) == 0) match = k;
        });
        if (match < 0) return Outcome::failed;
        StoreEnum(v.td, v.data, match);
        i_ += n;
        mark_ = i_;
        return Outcome::stored;
    } else if (kind == fmtKindBool) {
        mark_ = i_;
        if (!v.def) StoreNum<uint8>(v.data, 0);
        int32 b = BooleanWord(run, n);
        if (b < 0) return Outcome::failed;
        StoreNum<uint8>(v.data, uint8(b));
    } else if (kind != fmtKindNumber) {
        return Outcome::failed;
    }
    // A number under a scan set: the run is consumed, the value left alone.
    i_ += n;
    return Outcome::stored;
}

}  // namespace

int32 ScanText(const uint8 *format, int32 length, const uint8 *input, int32 inputLength,
               const FmtValues &values, void *const *defaults) {
    return ScanRun(format, length, input, inputLength, values, defaults).Run();
}
