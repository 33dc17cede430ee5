// Numeric type sizes and classes, float classification, rounding and
// ConvertNum. Values are read and written through memcpy, so any alignment
// is accepted.
#include "platform/numeric.h"

#include <cstring>

#include "platform/qbchar.h"
#include "platform/qbdebug.h"

static const char kDBSource[] = "numeric";

namespace {

constexpr int32 kNumSizes[16] = {0, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 16, 8, 16, 32, 0};
constexpr int32 kNumClasses[16] = {
    numClassNone,   numClassSigned,   numClassSigned,   numClassSigned,
    numClassSigned, numClassUnsigned, numClassUnsigned, numClassUnsigned,
    numClassUnsigned, numClassFloat,  numClassFloat,    numClassFloat,
    numClassComplex, numClassComplex, numClassComplex,  numClassNone};

bool IsNone(int32 code) { return code == numNone || code == 15; }
bool IsIntOrNone(int32 code) { return IsNone(code) || code <= numUInt64; }
bool IsComplex(int32 code) { return code >= numComplex64 && code <= numComplexExt; }

// The real types a float conversion can read from and write to: every type
// but the 64-bit integers, the complex types and none.
bool IsRealOperand(int32 code) {
    return !IsNone(code) && code != numInt64 && code != numUInt64 && !IsComplex(code);
}

// Integer (or none) source read as 64 bits: signed types sign-extended,
// unsigned ones zero-extended, none as 0.
int64 LoadInteger(int32 code, const void *p) {
    switch (code) {
    case numInt8: return LoadNum<int8>(p);
    case numInt16: return LoadNum<int16>(p);
    case numInt32: return LoadNum<int32>(p);
    case numInt64: return LoadNum<int64>(p);
    case numUInt8: return LoadNum<uint8>(p);
    case numUInt16: return LoadNum<uint16>(p);
    case numUInt32: return LoadNum<uint32>(p);
    case numUInt64: return static_cast<int64>(LoadNum<uint64>(p));
    default: return 0;
    }
}

// Stores the low bits of v that fit the integer destination (none: nothing).
void StoreIntegerLowBits(int32 code, void *p, int64 v) {
    uint64 u = static_cast<uint64>(v);
    switch (code) {
    case numInt8:
    case numUInt8: StoreNum(p, static_cast<uint8>(u)); break;
    case numInt16:
    case numUInt16: StoreNum(p, static_cast<uint16>(u)); break;
    case numInt32:
    case numUInt32: StoreNum(p, static_cast<uint32>(u)); break;
    case numInt64:
    case numUInt64: StoreNum(p, u); break;
    default: break;
    }
}

// Stores x, whose value is exactly that of the source, into a real
// destination: one rounding, from the source's own precision.
template <typename F>
void StoreReal(int32 code, void *p, F x) {
    switch (code) {
    case numInt8: StoreNum(p, RoundToInt<int8>(x)); break;
    case numInt16: StoreNum(p, RoundToInt<int16>(x)); break;
    case numInt32: StoreNum(p, RoundToInt<int32>(x)); break;
    case numUInt8: StoreNum(p, RoundToInt<uint8>(x)); break;
    case numUInt16: StoreNum(p, RoundToInt<uint16>(x)); break;
    case numUInt32: StoreNum(p, RoundToInt<uint32>(x)); break;
    case numFloat32: StoreNum(p, static_cast<float32>(x)); break;
    case numFloat64: StoreNum(p, static_cast<float64>(x)); break;
    case numFloatExt: StoreNum(p, static_cast<floatExt>(x)); break;
    default: break;
    }
}

// Converts between two real operand types. Integer and float32 sources are
// exact in a double; an extended source is rounded straight from extended,
// never through a double, so that it is rounded only once.
void ConvertReal(int32 srcCode, const void *src, int32 dstCode, void *dst) {
    if (srcCode == dstCode) {
        memcpy(dst, src, kNumSizes[srcCode]);
        return;
    }
    switch (srcCode) {
    case numFloatExt: StoreReal(dstCode, dst, LoadNum<floatExt>(src)); break;
    case numFloat64: StoreReal(dstCode, dst, LoadNum<float64>(src)); break;
    case numFloat32: StoreReal(dstCode, dst, static_cast<float64>(LoadNum<float32>(src))); break;
    default: StoreReal(dstCode, dst, static_cast<float64>(LoadInteger(srcCode, src))); break;
    }
}

}  // namespace

extern "C" {

int32 NumSize(int32 code) { return kNumSizes[code & 15]; }
int32 NumClass(int32 code) { return kNumClasses[code & 15]; }

int32 ClassifyFloatNumber(const void *p, int32 code) {
    uint64 exponent, allOnes, fraction;
    bool negative;
    switch (code) {
    case numFloat32: {
        uint32 bits = LoadNum<uint32>(p);
        negative = bits >> 31, exponent = (bits >> 23) & 0xFF, allOnes = 0xFF;
        fraction = bits & 0x7FFFFF;
        break;
    }
    case numFloat64: {
        uint64 bits = LoadNum<uint64>(p);
        negative = bits >> 63, exponent = (bits >> 52) & 0x7FF, allOnes = 0x7FF;
        fraction = bits & ((uint64(1) << 52) - 1);
        break;
    }
    case numFloatExt: {
        floatExt x = LoadExt(p);
        uint64 hi = ExtHighBits(x);
        negative = hi >> 63, exponent = (hi >> 48) & 0x7FFF, allOnes = 0x7FFF;
        fraction = (hi & ((uint64(1) << 48) - 1)) | ExtLowBits(x);
        break;
    }
    default: return floatFinite;
    }
    if (exponent != allOnes) return floatFinite;
    if (fraction) return floatNaN;
    return negative ? floatNegInfinity : floatPosInfinity;
}

int32 RndToNearest(float64 x) { return RoundToInt<int32>(x); }

uint32 RndToNearestU32(float64 x) { return RoundToInt<uint32>(x); }

int32 RndToInc(int32 x, int32 increment) {
    if (increment == 0) return x;
    int64 inc = increment;
    int64 half = (inc < 0 ? -inc : inc) / 2;
    int64 r = (int64(x) + (x < 0 ? -half : half)) / inc * inc;
    if (r > std::numeric_limits<int32>::max()) return std::numeric_limits<int32>::max();
    if (r < std::numeric_limits<int32>::min()) return std::numeric_limits<int32>::min();
    return static_cast<int32>(r);
}

void ConvertNum(int32 srcCode, const void *src, int32 dstCode, void *dst) {
    if ((srcCode & 0xFF) >= 16 || (dstCode & 0xFF) >= 16) {
        DBAssert(kDBSource, __LINE__, "ConvertNum: bad numeric type code");
        return;
    }
    int32 s = srcCode & 15, d = dstCode & 15;
    if (IsIntOrNone(s) && IsIntOrNone(d)) {
        StoreIntegerLowBits(d, dst, LoadInteger(s, src));
        return;
    }
    int32 sPart = IsComplex(s) ? s - 3 : s;
    int32 dPart = IsComplex(d) ? d - 3 : d;
    if (!IsRealOperand(sPart) || !IsRealOperand(dPart)) {
        DBAssert(kDBSource, __LINE__, "ConvertNum: no conversion between these types");
        return;
    }
    // Working from a copy of the source makes conversion in place safe
    // whatever the sizes of source and destination.
    uint8 value[32];
    memcpy(value, src, kNumSizes[s]);
    ConvertReal(sPart, value, dPart, dst);
    if (!IsComplex(d)) return;
    uint8 *dstIm = static_cast<uint8 *>(dst) + kNumSizes[dPart];
    if (IsComplex(s))
        ConvertReal(sPart, value + kNumSizes[sPart], dPart, dstIm);
    else if (dPart == numFloatExt)
        StoreExt(dstIm, EZero);
    else
        StoreReal(dPart, dstIm, 0.0);
}

}  // extern "C"

double NumToDouble(int32 code, const void *num) {
    if (!num) return 0;
    if (code == numInt64) {
        int64 v;
        memcpy(&v, num, sizeof v);
        return double(v);
    }
    if (code == numUInt64) {
        uint64 v;
        memcpy(&v, num, sizeof v);
        return double(v);
    }
    double d = 0;
    ConvertNum(code, num, numFloat64, &d);
    return d;
}
