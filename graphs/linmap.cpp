// Value/pixel and value/angle conversions of a scale record: the arrays of
// plot drawing and the single values of thumbs and tracking. Also the
// record's lookup in the data space.
#include "graphs/linmap.h"

#include <cmath>
#include <cstring>

#include "objects/fpobject.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "types/dataspace.h"

namespace {

// Converts between the values of a scale and their pixels or angles, using the scale's record in
// the data space. The entry points that take a heap and an offset first copy the record and, where
// they convert a value, check its type code, so a failed lookup ends the call before any
// conversion. Straight scales then go through ScaleDataMap or ScaleDataInvMap, which callers
// already holding a record can use directly. Round scales do their own trigonometry: InvRMapPoint
// turns a point into an angle in the form InvRMapAngle takes. No state is kept between calls.
constexpr const char *kDBSource = "linmap";
constexpr float64 kTwoPi = 6.283185307179586;
constexpr float64 kLn10 = 2.302585092994046;

// The type code a conversion reads or writes: bit 0x10 (enums and numbers
// with units) ignored; 0 for codes the scales do not convert.
int32 ScaleCode(int32 code) {
    // Clearing the bit folds a variant onto its plain code: 0x13 becomes 3, while 0x23 stays out
    // of range and gives 0.
    code &= ~0x10;
    return code >= numInt8 && code <= numFloatExt ? code : 0;
}

// A pixel of p: NaN has none, beyond +-15000 pinned, else rounded half away
// from zero.
// (Pinned first, the value is in range for the truncating conversion.)
inline int16 PixelOf(float64 p) {
    // This test has to come first: a NaN fails both comparisons below and would reach the integer
    // cast, which is undefined for it.
    if (p != p) return kScaleNoPixel;
    p = p > kScalePixelLimit ? kScalePixelLimit : p < -kScalePixelLimit ? -kScalePixelLimit : p;
    // Adding half away from zero before the truncating cast takes 2.5 to 3 and -2.5 to -3.
    return static_cast<int16>(p + (p > 0 ? 0.5 : -0.5));
}

// Every representation is computed as float64, so 64-bit integers beyond 2^53 may lose their
// lowest digits.
template <typename T>
inline float64 Read(const uint8 *p) {
    return float64(LoadNum<T>(p));
}
template <>
inline float64 Read<floatExt>(const uint8 *p) {
    return NumToDouble(numFloatExt, p);
}

// The mapping loop of one representation, the scale's kind settled outside.
template <typename T, bool kLog>
void MapLoop(const uint8 *values, int32 stride, int32 count, uint8 *pixels, int32 pixStride, float64 base,
             float64 factor, float64 pixStart) {
    if (stride == int32(sizeof(T)) && pixStride == int32(sizeof(int16))) {
        // Plain arrays, the common case of plots: strides the compiler knows.
        for (int32 i = 0; i < count; i++) {
            float64 x = Read<T>(values + intptr_t(i) * int32(sizeof(T)));
            // Minus infinity stands for the logarithm of zero and below, and PixelOf pins it to
            // the limit that the sign of factor selects. A NaN fails the test, passes through
            // log10 and ends as kScaleNoPixel.
            if (kLog) x = x <= 0 ? -HUGE_VAL : std::log10(x);
            const int16 p = PixelOf((x - base) * factor + pixStart);
            std::memcpy(pixels + intptr_t(i) * int32(sizeof(int16)), &p, sizeof p);
        }
        return;
    }
    for (int32 i = 0; i < count; i++) {
        // The index is widened before the multiplication so that a long array with a large stride
        // does not overflow int32.
        float64 x = Read<T>(values + intptr_t(i) * stride);
        if (kLog) x = x <= 0 ? -HUGE_VAL : std::log10(x);
        const int16 p = PixelOf((x - base) * factor + pixStart);
        std::memcpy(pixels + intptr_t(i) * pixStride, &p, sizeof p);
    }
}

// Picks the loop's representation once per array, so no element pays for the switch. The code must
// already have been through ScaleCode, since one with bit 0x10 still set matches no case and
// writes nothing.
template <bool kLog>
void MapAll(int32 code, const uint8 *v, int32 stride, int32 count, uint8 *px, int32 ps, float64 base,
            float64 factor, float64 pixStart) {
    switch (code) {
        case numInt8: MapLoop<int8, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numInt16: MapLoop<int16, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numInt32: MapLoop<int32, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numInt64: MapLoop<int64, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numUInt8: MapLoop<uint8, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numUInt16: MapLoop<uint16, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numUInt32: MapLoop<uint32, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numUInt64: MapLoop<uint64, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numFloat32: MapLoop<float32, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numFloat64: MapLoop<float64, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        case numFloatExt: MapLoop<floatExt, kLog>(v, stride, count, px, ps, base, factor, pixStart); break;
        default: break;
    }
}

// Stores d in code: integers rounded to nearest (ties to even) and pinned
// to their range (a NaN as the saturating conversions give it), float32
// narrowed, extended widened.
void StoreValue(int32 code, float64 d, void *out) {
    switch (code) {
        case numInt8: StoreNum(out, RoundToInt<int8>(d)); break;
        case numInt16: StoreNum(out, RoundToInt<int16>(d)); break;
        case numInt32: StoreNum(out, RoundToInt<int32>(d)); break;
        case numInt64: StoreNum(out, RoundToInt<int64>(d)); break;
        case numUInt8: StoreNum(out, RoundToInt<uint8>(d)); break;
        case numUInt16: StoreNum(out, RoundToInt<uint16>(d)); break;
        case numUInt32: StoreNum(out, RoundToInt<uint32>(d)); break;
        case numUInt64: StoreNum(out, RoundToInt<uint64>(d)); break;
        case numFloat64: StoreNum(out, d); break;
        case numFloat32:
        case numFloatExt: ConvertNum(numFloat64, &d, code, out); break;
        default: break;
    }
}

// The record of ref, reporting a missing one.
bool Lookup(ObjHeap heap, int32 ref, ScaleData *s) {
    if (GetScaleData(heap, ref, s)) return true;
    DBAssert(kDBSource, __LINE__, "a scale without its record");
    return false;
}

// Callers use the result only as a test and pass the raw code on, because the conversions strip
// bit 0x10 themselves.
int32 CheckedCode(int32 code) {
    const int32 c = ScaleCode(code);
    if (!c) DBAssert(kDBSource, __LINE__, "a type code the scales do not convert");
    return c;
}

}  // namespace

// The caller gets a copy, so changes to it reach the data space only through PutScaleData. On
// failure *out is left untouched.
bool GetScaleData(ObjHeap heap, int32 ref, ScaleData *out) {
    const UPtr p = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ref, int32(sizeof(ScaleData)));
    if (!p) return false;
    std::memcpy(out, p, sizeof *out);
    return true;
}

// Replaces the whole record, including the markers slot, so a copy taken before some other change
// to the record would undo that change.
bool PutScaleData(ObjHeap heap, int32 ref, const ScaleData &s) {
    const UPtr p = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ref, int32(sizeof(ScaleData)));
    if (!p) return false;
    std::memcpy(p, &s, sizeof s);
    return true;
}

int32 ScaleDataRef(ObjHeap heap, int32 scale) { return int32(ObjField<be32>(heap, scale, kScaleValueAt)); }

void ScaleDataMap(const ScaleData &s, int32 code, const void *values, int32 stride, int32 count, int16 *pixels,
                  int32 pixStride) {
    code = ScaleCode(code);
    if (count < 1 || !code) return;
    // The difference is signed, which lets a scale run towards smaller pixels. With min 0, max 10,
    // pixStart 200 and pixEnd 0 the factor is -20, and the value 2.5 maps to 2.5 * -20 + 200 =
    // 150.
    const float64 pixels16 = float64(s.pixEnd) - float64(s.pixStart);
    const auto *v = static_cast<const uint8 *>(values);
    auto *px = reinterpret_cast<uint8 *>(pixels);
    if (s.mapping == 0) {
        MapAll<false>(code, v, stride, count, px, pixStride, s.min, pixels16 / (s.max - s.min), s.pixStart);
    } else {
        // Limits and values are both compared as logarithms: with 1 to 1000 over pixels 0 to 300,
        // base is 0 and factor 100, so 10 lands on pixel 100.
        const float64 base = std::log10(s.min);
        MapAll<true>(code, v, stride, count, px, pixStride, base, pixels16 / (std::log10(s.max) - base),
                     s.pixStart);
    }
}

void ScaleDataInvMap(const ScaleData &s, int32 code, const int16 *pixels, int32 pixStride, int32 count,
                     void *values, int32 stride) {
    code = ScaleCode(code);
    if (!code) return;
    const bool log = s.mapping != 0;
    const float64 lo = log ? std::log10(s.min) : s.min;
    const float64 hi = log ? std::log10(s.max) : s.max;
    const float64 step = (hi - lo) / (float64(s.pixEnd) - float64(s.pixStart));
    for (int32 i = 0; i < count; i++) {
        const int16 p = pixels[intptr_t(i) * pixStride];
        // Testing the end pixels first returns the limits without the rounding error of step. It
        // also covers pixStart equal to pixEnd, where step is not finite: a pixel pinned by
        // InvMapInRange then matches the first test and gives min.
        float64 x = p == s.pixStart ? lo : p == s.pixEnd ? hi : (p - s.pixStart) * step + lo;
        // This is 10 to the power x: an x of 2 gives 100, within rounding.
        if (log) x = std::exp(x * kLn10);
        StoreValue(code, x, static_cast<uint8 *>(values) + intptr_t(i) * stride);
    }
}

extern "C" void Map(ObjHeap heap, int32 ref, int32 code, const void *values, int32 stride, int32 count,
                    int16 *pixels, int32 pixStride) {
    ScaleData s;
    if (!Lookup(heap, ref, &s) || !CheckedCode(code)) return;
    ScaleDataMap(s, code, values, stride, count, pixels, pixStride);
}

extern "C" void InvMap(ObjHeap heap, int32 ref, int32 code, const int16 *pixels, int32 pixStride, int32 count,
                       void *values, int32 stride) {
    ScaleData s;
    if (!Lookup(heap, ref, &s) || !CheckedCode(code)) return;
    ScaleDataInvMap(s, code, pixels, pixStride, count, values, stride);
}

namespace {

void PinToPixels(const ScaleData &s, int16 *pixel) {
    // pixStart may be the larger end, so the two are ordered before pinning.
    const int16 lo = s.pixStart < s.pixEnd ? s.pixStart : s.pixEnd;
    const int16 hi = s.pixStart < s.pixEnd ? s.pixEnd : s.pixStart;
    if (*pixel < lo) *pixel = lo;
    if (*pixel > hi) *pixel = hi;
}

}  // namespace

extern "C" void MapInRange(ObjHeap heap, int32 ref, int32 code, const void *value, int16 *pixel) {
    ScaleData s;
    if (!Lookup(heap, ref, &s) || !CheckedCode(code)) return;
    // With a count of 1 the strides are never applied to a second element, so 0 will do.
    ScaleDataMap(s, code, value, 0, 1, pixel, 0);
    // A NaN arrives as kScaleNoPixel and is pinned like any other pixel, to the larger end when
    // the range lies below it.
    PinToPixels(s, pixel);
}

extern "C" void InvMapInRange(ObjHeap heap, int32 ref, int32 code, int16 *pixel, void *value) {
    ScaleData s;
    if (!Lookup(heap, ref, &s) || !CheckedCode(code)) return;
    // Pinning comes first so that the pixel handed back and the value describe the same position.
    PinToPixels(s, pixel);
    ScaleDataInvMap(s, code, pixel, 1, 1, value, 0);
}

extern "C" void RMap(ObjHeap heap, int32 ref, int32 code, int32 radius, const void *value, Point *point) {
    ScaleData s;
    if (!Lookup(heap, ref, &s)) return;
    *point = s.center;
    // Radius 0 is answered before the code is checked, so it reports no bad code.
    if (radius == 0 || !CheckedCode(code)) return;
    float64 v = NumToDouble(ScaleCode(code), value);
    // A value that is not a number has no direction: the point stays at the
    // centre.
    if (v != v) return;
    const float64 lo = s.min < s.max ? s.min : s.max, hi = s.min < s.max ? s.max : s.min;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // The fraction is 0 at min and 1 at max for inverted scales too, as the signs cancel: min 10,
    // max 0 and v 2.5 give -7.5 / -10 = 0.75. On a logarithmic scale from 1 to 100, 10 gives 0.5.
    const float64 fraction =
        s.mapping == 0 ? (v - s.min) / (s.max - s.min) : std::log10(v / s.min) / std::log10(s.max / s.min);
    const float64 angle = s.startAngle - s.sweepAngle * fraction;
    // Vertical coordinates grow downwards, hence plus for the cosine and minus for the sine.
    // Adding 0.5 before truncation rounds non-negative coordinates to the nearest pixel.
    point->h = TruncToInt<int16>(s.center.h + radius * std::cos(angle) + 0.5);
    point->v = TruncToInt<int16>(s.center.v - radius * std::sin(angle) + 0.5);
}

extern "C" void InvRMapPoint(ObjHeap heap, int32 ref, const Point *point, float64 *angle) {
    ScaleData s;
    *angle = 0;
    if (!Lookup(heap, ref, &s)) return;
    if (point->v == s.center.v && point->h == s.center.h) return;
    float64 a = std::atan2(float64(s.center.v - point->v), float64(point->h - s.center.h));
    // atan2 answers negative angles for points below the centre: straight below, -pi/2 becomes
    // 3pi/2.
    if (a < 0) a += kTwoPi;
    *angle = a;
}

extern "C" void InvRMapAngle(ObjHeap heap, int32 ref, int32 code, float64 angle, void *value) {
    ScaleData s;
    if (!Lookup(heap, ref, &s) || !CheckedCode(code)) return;
    const float64 dead = kTwoPi - s.sweepAngle;
    // g is the counter-clockwise distance from the start. The sweep runs clockwise, so this
    // direction crosses the dead zone first, its min half before its max half. With a start of 225
    // degrees and a sweep of 270, dead is 90: an angle of 250 gives g 25 and min, 300 gives g 75
    // and max. The single wrap below relies on angle and startAngle lying less than a turn apart.
    float64 g = angle - s.startAngle;
    if (g < 0) g += kTwoPi;
    float64 v;
    if (g < dead * 0.5) {
        v = s.min;
    } else if (g < dead) {
        v = s.max;
    } else {
        // An angle past the start is taken one turn back so that the clockwise distance comes out
        // positive. In the same example 330 becomes -30 and the fraction 255 / 270, while 90 stays
        // and gives 135 / 270 = 0.5.
        const float64 a = angle > s.startAngle ? angle - kTwoPi : angle;
        const float64 fraction = (s.startAngle - a) / s.sweepAngle;
        v = s.mapping == 0 ? fraction * (s.max - s.min) + s.min
                           : std::pow(10.0, fraction * std::log10(s.max / s.min) + std::log10(s.min));
    }
    StoreValue(ScaleCode(code), v, value);
}
