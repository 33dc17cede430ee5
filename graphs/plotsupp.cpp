// Graph data codes and the autoscaling range of a run of values.
#include "graphs/plotsupp.h"

#include <cmath>
#include <cstring>

#include "objects/fpobject.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbstring.h"

namespace {

// Two jobs share this code: classifying the type descriptor of wired data, and finding the range
// of a run of numbers. GraphDataCode reads the object's kind word and passes it to
// GraphKindDataCode, which picks the chart, XY, waveform or intensity matcher for that kind. The
// matchers are built from small shape predicates, and they report through the caller's td pointer
// as well as the returned code. FindMinMax picks a typed scan by element code and merges its
// result into a range the caller holds. Nothing is kept here between calls, so the caller carries
// the running range and its found flag.
constexpr const char *kDBSource = "plotsupp";

// Accepts two separate code ranges, the plain reals and the unit-bearing reals. Unit-bearing
// complex types pass IsUnitBearing but not this test.
bool IsNumericScalar(ConstTDPtr td) {
    const uint8 code = TDTypeCode(SkipTypeDefPtr(td));
    return (code >= tdInt8 && code <= tdFloatExt) || (code >= tdUnitFloat32 && code <= tdUnitFloatExt);
}
bool IsUnitBearing(ConstTDPtr td) {
    const uint8 code = TDTypeCode(SkipTypeDefPtr(td));
    return code >= tdUnitFloat32 && code <= tdUnitComplexExt;
}
// Does not look through a type definition, so callers pass a descriptor that SkipTypeDefPtr has
// already resolved.
bool IsArray(ConstTDPtr td) {
    const uint8 code = TDTypeCode(td);
    return code == tdArray || code == tdSubArray;
}
// td looked through: an array of dims dimensions (any element).
bool IsArrayOf(ConstTDPtr td, int32 dims) {
    td = SkipTypeDefPtr(td);
    return IsArray(td) && ArrayDims(td) == dims;
}
bool IsNumericArray(ConstTDPtr td, int32 dims) {
    return IsArrayOf(td, dims) && IsNumericScalar(ArrayElement(SkipTypeDefPtr(td)));
}
bool IsCluster(ConstTDPtr td) { return TDTypeCode(SkipTypeDefPtr(td)) == tdCluster; }
// Meaningful only for a cluster, so the predicates test IsCluster before they call it.
int32 ClusterCount(ConstTDPtr td) { return TDReadI16(SkipTypeDefPtr(td), 4); }
ConstTDPtr Member(ConstTDPtr td, int32 n) { return NthTDPtr(SkipTypeDefPtr(td), n); }
// A cluster with at least one element, every one a numeric scalar.
bool IsNumericCluster(ConstTDPtr td) {
    if (!IsCluster(td)) return false;
    const int32 n = ClusterCount(td);
    // Without this test an empty cluster would pass, because the loop would find no member to
    // reject.
    if (n <= 0) return false;
    for (int32 i = 0; i < n; i++)
        if (!IsNumericScalar(Member(td, i))) return false;
    return true;
}
// A cluster of one member that is a 1-D numeric array.
bool IsOneArrayCluster(ConstTDPtr td) {
    return IsCluster(td) && ClusterCount(td) == 1 && IsNumericArray(Member(td, 0), 1);
}
// A cluster of exactly two 1-D numeric arrays.
bool IsTwoArrayCluster(ConstTDPtr td) {
    return IsCluster(td) && ClusterCount(td) == 2 && IsNumericArray(Member(td, 0), 1) &&
           IsNumericArray(Member(td, 1), 1);
}
// x0 and dx agree about units: neither has one, or both the same terms.
bool UnitsAgree(ConstTDPtr x0, ConstTDPtr dx) {
    x0 = SkipTypeDefPtr(x0);
    dx = SkipTypeDefPtr(dx);
    const bool u0 = IsUnitBearing(x0), u1 = IsUnitBearing(dx);
    if (u0 != u1) return false;
    if (!u0) return true;
    const int32 terms = TDReadI16(x0, 4);
    if (terms != TDReadI16(dx, 4)) return false;
    // Compares the unit terms as raw bytes, 4 per term, so the same terms stored in another order
    // count as different units.
    return BlockCmp(x0 + 6, dx + 6, terms * 4) == 0;
}
// The code of a waveform cluster {x0, dx, third}; *td at x0.
int32 WaveformClusterCode(ConstTDPtr *td, bool inArray) {
    const ConstTDPtr c = *td;
    if (!IsCluster(c) || ClusterCount(c) != 3) return kGDNone;
    const ConstTDPtr x0 = Member(c, 0), dx = Member(c, 1), third = Member(c, 2);
    if (!IsNumericScalar(x0) || !IsNumericScalar(dx)) return kGDNone;
    // A third member that is a 1-D numeric array is the one shape accepted both alone and as an
    // array element. The ragged and 2-D forms are refused inside an array.
    int32 code = kGDNone;
    if (IsNumericArray(third, 1))
        code = inArray ? kGDWaveformClusters : kGDWaveformCluster;
    else if (inArray)
        return kGDNone;
    else if (IsArrayOf(third, 1) && IsOneArrayCluster(ArrayElement(SkipTypeDefPtr(third))))
        code = kGDWaveformClusterRagged;
    else if (IsNumericArray(third, 2))
        code = kGDWaveformCluster2D;
    if (code == kGDNone || !UnitsAgree(x0, dx)) return kGDNone;
    // Inside an array the pointer stays on the cluster, since WaveformCode reports the array's
    // element itself.
    if (!inArray) *td = x0;
    return code;
}

// Matches one new point, or a 1-D array of them. For a 1-D array *td moves to the element before
// the element is judged, so it has moved even when the answer is kGDNone.
int32 ChartCode(ConstTDPtr *td) {
    const ConstTDPtr wired = SkipTypeDefPtr(*td);
    const bool array = IsArray(wired) && ArrayDims(wired) == 1;
    const ConstTDPtr t = array ? ArrayElement(wired) : *td;
    if (array) *td = t;
    // A scalar gives code 1 and a 1-D array of scalars code 15, so the same element test serves
    // both.
    if (IsNumericScalar(t)) return array ? kGDChartRun : kGDChartPoint;
    if (IsCluster(t)) return IsNumericCluster(t) ? (array ? kGDChartRuns : kGDChartPoints) : kGDNone;
    // Rows of new points come only as a 2-D array wired itself: an array of
    // 2-D arrays would be read as one.
    if (!array && IsNumericArray(wired, 2)) {
        *td = ArrayElement(wired);
        return kGDChartRows;
    }
    return kGDNone;
}

// Matches the four XY shapes and moves *td only on success.
int32 XYCode(ConstTDPtr *td) {
    const ConstTDPtr wired = SkipTypeDefPtr(*td);
    if (IsArray(wired)) {
        if (ArrayDims(wired) != 1) return kGDNone;
        const ConstTDPtr elt = ArrayElement(wired);
        if (!IsCluster(elt)) return kGDNone;
        const int32 n = ClusterCount(elt);
        if (IsNumericCluster(elt)) {
            // An all-numeric cluster is a point only with two members: an array of {x, y} gives
            // code 6, while {x, y, z} is refused.
            if (n != 2) return kGDNone;
            *td = elt;
            return kGDXYPoints;
        }
        // The one-member cluster wraps each plot's own point array, so plots may differ in length.
        if (n == 1 && IsArrayOf(Member(elt, 0), 1)) {
            const ConstTDPtr inner = ArrayElement(SkipTypeDefPtr(Member(elt, 0)));
            if (IsNumericCluster(inner) && ClusterCount(inner) == 2) {
                *td = inner;
                return kGDXYPlots;
            }
            return kGDNone;
        }
        if (IsTwoArrayCluster(elt)) {
            *td = Member(elt, 0);
            return kGDXYArrayPlots;
        }
        return kGDNone;
    }
    if (IsTwoArrayCluster(wired)) {
        *td = Member(wired, 0);
        return kGDXYArrays;
    }
    return kGDNone;
}

// Matches waveform shapes: a 1-D array by its element, then a 2-D numeric array, then a lone
// waveform cluster.
int32 WaveformCode(ConstTDPtr *td) {
    const ConstTDPtr wired = SkipTypeDefPtr(*td);
    if (IsArray(wired) && ArrayDims(wired) == 1) {
        const ConstTDPtr elt = ArrayElement(wired);
        int32 code = kGDNone;
        if (IsNumericScalar(elt))
            code = kGDWaveform;
        else if (IsNumericCluster(elt))
            return kGDNone;
        else if (IsOneArrayCluster(elt))
            code = kGDWaveformRagged;
        else {
            // Works on a copy, so a refused shape leaves the caller's *td where it was.
            ConstTDPtr c = elt;
            code = WaveformClusterCode(&c, true);
        }
        if (code != kGDNone) *td = elt;
        return code;
    }
    if (IsArray(wired) && ArrayDims(wired) == 2) {
        if (!IsNumericScalar(ArrayElement(wired))) return kGDNone;
        *td = ArrayElement(wired);
        return kGDWaveform2D;
    }
    ConstTDPtr c = wired;
    const int32 code = WaveformClusterCode(&c, false);
    if (code != kGDNone) *td = c;
    return code;
}

// ---- FindMinMax ----

template <class T>
T Load(const uint8 *p) {
    // Copying the bytes allows any alignment, which matters for values that sit inside clusters at
    // an arbitrary stride.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The run's extremes of values of type T, compared in T; qualifies says
// which count. Returns false when none does.
template <class T, class Q>
bool Scan(const uint8 *p, int32 stride, int32 count, Q qualifies, T *lo, T *hi) {
    int32 i = 0;
    // The first qualifying value seeds both extremes, so no artificial starting limits can leak
    // into the result.
    for (; i < count; i++, p += stride)
        if (qualifies(Load<T>(p))) break;
    if (i == count) return false;
    *lo = *hi = Load<T>(p);
    for (i++, p += stride; i < count; i++, p += stride) {
        const T v = Load<T>(p);
        if (!qualifies(v)) continue;
        // One value cannot be both above hi and below lo, since lo never exceeds hi. Values 5, 9,
        // 2 start at 5..5, become 5..9, then 2..9.
        if (v > *hi)
            *hi = v;
        else if (v < *lo)
            *lo = v;
    }
    return true;
}

// Comparing in T keeps large 64-bit integers distinct: 2^53 and 2^53 + 1 are ordered correctly
// here, though both become the same float64 afterwards.
template <class T>
bool ScanInt(const uint8 *p, int32 stride, int32 count, bool positiveOnly, float64 *lo, float64 *hi) {
    T a{}, b{};
    const bool any = Scan<T>(p, stride, count, [positiveOnly](T v) { return !positiveOnly || v > T(0); }, &a, &b);
    if (any) {
        *lo = float64(a);
        *hi = float64(b);
    }
    return any;
}

bool ScanReal(const uint8 *p, int32 stride, int32 count, int32 code, bool positiveOnly, float64 *lo,
              float64 *hi) {
    // Rejecting NaN here matters for the seed too: every comparison with a NaN extreme is false,
    // so the range would never move again.
    auto ok = [positiveOnly](float64 v) { return std::isfinite(v) && (!positiveOnly || v > 0); };
    if (code == tdFloat32) {
        float32 a = 0, b = 0;
        const bool any = Scan<float32>(p, stride, count, [&](float32 v) { return ok(v); }, &a, &b);
        if (any) *lo = a, *hi = b;
        return any;
    }
    // The caller's lo and hi can be passed straight through because Scan writes them only when a
    // value qualifies.
    if (code == tdFloat64) return Scan<float64>(p, stride, count, ok, lo, hi);
    // Extended values are judged and compared as float64.
    int32 i = 0;
    float64 v = 0;
    // The assignment inside the test keeps the converted value in v, which then seeds the range
    // after the break.
    for (; i < count; i++, p += stride)
        if (ok(v = NumToDouble(tdFloatExt, p))) break;
    if (i == count) return false;
    *lo = *hi = v;
    for (i++, p += stride; i < count; i++, p += stride) {
        v = NumToDouble(tdFloatExt, p);
        if (!ok(v)) continue;
        if (v > *hi)
            *hi = v;
        else if (v < *lo)
            *lo = v;
    }
    return true;
}

}  // namespace

extern "C" {

int32 GraphKindDataCode(int32 kind, ConstTDPtr *td) {
    if (!td || !*td) {
        DBAssert(kDBSource, __LINE__, "GraphDataCode: no type");
        return kGDNone;
    }
    // Kinds 104 to 106 also lie in the 101..199 range tested next. In the other order a 2-D array
    // would come back as kGDChartRows instead of kGDIntensityChart.
    if (kind >= 104 && kind <= 106) {
        if (!IsNumericArray(*td, 2)) return kGDNone;
        *td = ArrayElement(SkipTypeDefPtr(*td));
        return kGDIntensityChart;
    }
    if (kind >= 101 && kind <= 199) return ChartCode(td);
    if (kind == 3 || kind == 4) {
        if (!IsNumericArray(*td, 2)) return kGDNone;
        *td = ArrayElement(SkipTypeDefPtr(*td));
        return kGDIntensity;
    }
    if (kind == 0 || kind == 201) return XYCode(td);
    // Every kind not taken above is treated as a waveform graph, including values with no test of
    // their own.
    return WaveformCode(td);
}

int32 GraphDataCode(ObjHeap heap, int32 graph, ConstTDPtr *td) {
    // The kind word is stored big-endian and read as a signed 16-bit number.
    return GraphKindDataCode(int16(ObjField<be16>(heap, graph, kGraphKindAt)), td);
}

int32 FindMinMax(const void *values, int32 stride, int32 count, int16 code, float64 *min, float64 *max,
                 int16 *found, int32 positiveOnly) {
    if (count <= 0) return 0;
    // Unit-bearing real codes lie 0x10 above their plain ones, so after this step the switch needs
    // only the plain cases.
    if (code >= tdUnitFloat32 && code <= tdUnitFloatExt) code = int16(code - 0x10);
    const auto *p = static_cast<const uint8 *>(values);
    const bool pos = positiveOnly != 0;
    float64 lo = 0, hi = 0;
    bool any = false;
    switch (code) {
        case tdInt8: any = ScanInt<int8>(p, stride, count, pos, &lo, &hi); break;
        case tdInt16: any = ScanInt<int16>(p, stride, count, pos, &lo, &hi); break;
        case tdInt32: any = ScanInt<int32>(p, stride, count, pos, &lo, &hi); break;
        case tdInt64: any = ScanInt<int64>(p, stride, count, pos, &lo, &hi); break;
        case tdUInt8: any = ScanInt<uint8>(p, stride, count, pos, &lo, &hi); break;
        case tdUInt16: any = ScanInt<uint16>(p, stride, count, pos, &lo, &hi); break;
        case tdUInt32: any = ScanInt<uint32>(p, stride, count, pos, &lo, &hi); break;
        case tdUInt64: any = ScanInt<uint64>(p, stride, count, pos, &lo, &hi); break;
        case tdFloat32:
        case tdFloat64:
        case tdFloatExt: any = ScanReal(p, stride, count, code, pos, &lo, &hi); break;
        default: DBAssert(kDBSource, __LINE__, "FindMinMax: not a real number type"); return 0;
    }
    // Returning before the merge leaves *min, *max and *found untouched, so a run of only NaN
    // values cannot disturb an earlier range.
    if (!any) return 0;
    // With *found set, a range of 2..5 and a run spanning 1..4 gives 1..5. With *found 0 the old
    // limits are ignored, so they need no initial value.
    if (*found) {
        if (hi > *max) *max = hi;
        if (lo < *min) *min = lo;
    } else {
        *min = lo;
        *max = hi;
    }
    *found = 1;
    return 1;
}

}  // extern "C"
