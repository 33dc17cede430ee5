// The spacing of a scale's ticks and labels: how many labels fit, the major
// increment, the first major tick and the minor increment, recomputed after
// every change of limits, size, format or mapping and after a label was
// typed. Used by the scale's methods, its sizing and the graphs.
#include <cmath>
#include <cstring>

#include "graphics/imagehit.h"
#include "graphs/fmtcode.h"
#include "graphs/linmap.h"
#include "graphs/linmap_internal.h"
#include "graphs/markers.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/textrec.h"

namespace {

constexpr const char *kDBSource = "linmaplabel";
constexpr int32 kPartTicks = 40;


int32 ScaleFormat(ObjHeap heap, int32 scale) { return int16(ObjField<be16>(heap, scale, kScaleFormatAt)); }

// The digits that bound an increment's decimal places: none for scientific
// and engineering formats, whose labels move the point.
int32 IncrementDigits(int32 format) {
    const int32 digits = ScaleFormatDigits(format);
    if (digits >= 0 && ((format >= 1 && format <= 63) || (format >= 100 && format <= 162))) return -1;
    return digits;
}

// The size of the label of value in the label part's font, as a copy of
// its text record sized to the text.
bool LabelTextRect(TH copy, float64 value, int32 format, Rect *r) {
    char buf[256];
    const int32 n = NumToText(&value, numFloat64, ScaleLabelFormatKnown(format) ? format : 0, buf, int32(sizeof buf));
    if (TReplaceText(copy, buf, n) != mgNoErr) return false;
    TGetRect(copy, r, nullptr);
    return true;
}

// The rect one label needs: the larger width and height of the two limits'
// texts when the label part follows its text, else the part's bounds.
// Returns: false when the text record cannot be copied.
bool LabelSize(ObjHeap heap, int32 scale, const ScaleData &s, Rect *size) {
    *size = Rect{};
    const int32 label = FindPart(heap, scale, kPartScaleMarkers, 0);
    if (!label) return true;
    if (!(ObjAt(heap, label)->flags & kLabelWidthFollowsText)) {
        *size = ObjBounds(heap, label);
        return true;
    }
    const TH t = LabelText(heap, label);
    if (!t) {
        *size = ObjBounds(heap, label);
        return true;
    }
    const TH copy = TDuplicate(t, nullptr);
    if (!copy) return false;
    TSetMode(copy, (TGetMode(copy) & ~kTextKindMask) | kTextKindSized, 0);
    const float64 mult = s.mult == 0 ? 1 : s.mult;
    const int32 format = ScaleFormat(heap, scale);
    Rect a{}, b{};
    const bool ok = LabelTextRect(copy, s.min * mult + s.off, format, &a) &&
                    LabelTextRect(copy, s.max * mult + s.off, format, &b);
    TDispose(copy);
    if (!ok) return false;
    const int32 w = std::max(RectWidth(&a), RectWidth(&b)), h = std::max(RectHeight(&a), RectHeight(&b));
    *size = Rect{0, 0, int16(h), int16(w)};
    DInsetRect(size, -1, -1);
    return true;
}

int32 StraightMaxMarkers(ObjHeap heap, int32 scale, const ScaleData &s, Rect size) {
    DInsetRect(&size, -2, -2);
    int32 step = (ObjAt(heap, scale)->flags & kScaleHorizontal) ? RectWidth(&size) : RectHeight(&size);
    if (step < 1) step = 1;
    return std::abs(int32(s.pixEnd) - int32(s.pixStart)) / step + 1;
}

int32 RoundMaxMarkers(ObjHeap heap, int32 scale, const ScaleData &s, const Rect &size) {
    float64 t = 0;
    if (const int32 ticks = FindPart(heap, scale, kPartTicks, 0)) {
        const ImageID image = ObjField<be32>(heap, ticks, kCosmImageAt);
        if (image && IIsImage(image) && IGetShape(image, nullptr, nullptr) == kPiccShapeLine) {
            t = 5;
        } else {
            const Rect r = ObjBounds(heap, ticks);
            t = std::trunc(std::hypot(float64(RectWidth(&r)), float64(RectHeight(&r))));
        }
    }
    const bool inside = (ObjAt(heap, scale)->flags & kScaleHorizontal) != 0;
    const float64 r = inside ? s.radius - t : s.radius + t;
    const int32 w = RectWidth(&size), h = RectHeight(&size);
    const float64 sign = inside ? -1 : 1;
    float64 aw = 2 * std::atan2(float64(w / 2), r + sign * (h / 2));
    float64 ah = 2 * std::atan2(float64(h / 2), r + sign * (w / 2));
    if (aw < 0) aw += 6.283185307179586;
    if (ah < 0) ah += 6.283185307179586;
    return TruncToInt<int32>(s.sweepAngle / ((aw + ah) * 0.5));
}

int32 MaxMarkers(ObjHeap heap, int32 scale, const ScaleData &s, int32 round) {
    Rect size;
    if (!LabelSize(heap, scale, s, &size)) return 2;
    const int32 n = round ? RoundMaxMarkers(heap, scale, s, size) : StraightMaxMarkers(heap, scale, s, size);
    return n < 2 ? 2 : n;
}

// A count of labels or ticks as the searches take it.
int32 CountOf(float64 n) { return TruncToInt<int32>(n); }

float64 CalcMinorInc(ObjHeap heap, int32 scale, const ScaleData &s, int32 round) {
    if (round) return s.inc / 4;
    const float64 lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    const bool log = s.mapping != 0;
    const float64 intervals = log ? std::fabs(float64(RndToNearest(std::log10(hi / lo) / std::log10(s.inc))))
                                  : float64(RndToNearest((hi - lo) / s.inc));
    const float64 k = 5 * intervals;
    float64 n = float64(RndToNearest(std::abs(int32(s.pixEnd) - int32(s.pixStart)) / k)) + 2;
    if (n < 0) n = 0;
    if (log && n > 15) n = 15;
    const float64 a = s.start, b = log ? s.start * s.inc : s.start + s.inc;
    return std::fabs(NiceIncrement(a * s.mult + s.off, b * s.mult + s.off, CountOf(n), -1, ScaleFormat(heap, scale)) /
                     s.mult);
}

// The new limits (first, second) stored keeping the scale's direction.
// Returns: true when they changed.
bool StoreLimits(ScaleData &s, float64 first, float64 second) {
    const float64 oldMin = s.min, oldMax = s.max;
    if (s.max > s.min) {
        s.min = first;
        s.max = second;
    } else {
        s.min = second;
        s.max = first;
    }
    return s.min != oldMin || s.max != oldMax;
}

int32 LinearLabelCalc(ObjHeap heap, int32 scale, ScaleData &s, int32 which, float64 value, int32 n) {
    const int32 round = (ObjAt(heap, scale)->flags & kScaleRound) != 0;
    const bool asked = n < 2;
    if (asked) n = MaxMarkers(heap, scale, s, round);
    float64 lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    const int32 format = ScaleFormat(heap, scale);
    const int32 digits = IncrementDigits(format);
    auto increment = [&](int32 count) {
        return std::fabs(NiceIncrement(lo * s.mult + s.off, hi * s.mult + s.off, count, int16(digits), format) /
                         s.mult);
    };
    int32 result = 0;
    if (which == -2) {
        const float64 i = increment(n);
        if (i != s.inc) {
            s.inc = i;
            result = kLabelsChanged;
        }
    } else if (which == 0 || which == 1) {
        const float64 first = which == 0 ? (SloppyIsEQ(value, lo) ? hi : lo) : value;
        const float64 second = which == 0 ? value : (SloppyIsEQ(value, hi) ? lo : hi);
        if (StoreLimits(s, first, second)) {
            result = kLabelsChanged | kLimitsChanged;
            lo = std::min(s.min, s.max);
            hi = std::max(s.min, s.max);
            float64 i = increment(n);
            if (asked) {
                const int32 again = MaxMarkers(heap, scale, s, round);
                if (again != n) i = increment(again);
            }
            if (i != s.inc) s.inc = i;
        }
    } else {
        const float64 d = value - lo;
        if (value <= hi && d > 0 && (hi - lo) / d < n) {
            s.inc = d;
            result = kLabelsChanged;
        } else {
            DBPrintf("Invalid Increment %{fD}f &&&&&&&&&&&&&", &d);
        }
    }
    if (result != 0 || which == -2) {
        const float64 step = s.inc * s.mult;
        const float64 w = std::floor((lo * s.mult + s.off) / step);
        s.start = (w * step - s.off) / s.mult;
        int32 added = 0;
        while (s.start < lo) {
            if (added == 11) {
                DBPrintf("really bad start");
                s.start = lo;
                break;
            }
            s.start += s.inc;
            added++;
        }
        s.minorInc = CalcMinorInc(heap, scale, s, round);
    }
    return result;
}

int32 LogLabelCalc(ObjHeap heap, int32 scale, ScaleData &s, int32 which, float64 value, int32 n) {
    if (value <= 0 && which != -2) return 0;
    const bool normal = s.max > s.min;
    float64 lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    if (lo <= 0) {
        if (hi <= 0) hi = 10;
        lo = hi / 1000;
        s.min = normal ? lo : hi;
        s.max = normal ? hi : lo;
    }
    if (s.start <= 0) s.start = s.min;
    const int32 round = (ObjAt(heap, scale)->flags & kScaleRound) != 0;
    if (n < 2) n = MaxMarkers(heap, scale, s, round);
    const int32 format = ScaleFormat(heap, scale);
    int32 result = 0;
    if (which == -2) {
        const float64 i = LogNiceIncrement(lo, hi, n, format);
        if (i != s.inc) {
            s.inc = i;
            result = kLabelsChanged;
        }
    } else if (which == 0 || which == 1) {
        const float64 first = which == 0 ? (value == lo ? hi : lo) : value;
        const float64 second = which == 0 ? value : (value == hi ? lo : hi);
        if (StoreLimits(s, first, second)) {
            result = kLabelsChanged | kLimitsChanged;
            lo = std::min(s.min, s.max);
            hi = std::max(s.min, s.max);
            const float64 i = LogNiceIncrement(lo, hi, n, format);
            if (i != s.inc) s.inc = i;
        }
    } else {
        const float64 r = value / lo;
        if (lo < value && value <= hi && std::log10(hi / lo) / std::log10(r) < n) {
            s.inc = r;
            result = kLabelsChanged;
        } else {
            DBPrintf("Invalid Log Increment %{fD}f &&&&&&&&&&&&&", &r);
        }
    }
    if (result != 0 || which == -2) {
        s.start = lo;
        s.minorInc = CalcMinorInc(heap, scale, s, round);
    }
    return result;
}

// A typed value for an arbitrary marker (label index which >= 2): the
// marker takes it and moves to its place in the sorted list, whose new
// label index goes to *markerIndex.
int32 MarkerLabelCalc(ObjHeap heap, int32 scale, int32 which, float64 value, int32 *markerIndex) {
    const UPtr entry = GetScaleMarkerData(heap, scale, which);
    if (!entry) return 0;
    StoreNum(entry, value);
    const int32 index = AdjustMarkerListOrder(ScaleRecord(heap, scale), which);
    if (markerIndex) *markerIndex = index;
    return (ObjAt(heap, scale)->flags & kScaleColourScale) ? kLabelsChanged | kLimitsChanged : kLabelsChanged;
}

}  // namespace

bool ScaleLabelFormatKnown(int32 f) {
    // -64 names a format code but no formatter layout: fixed formats stop
    // at 63 decimal places.
    return (f >= -63 && f <= 63) || (f >= 66 && f <= 68) || (f >= 100 && f <= 162) || (f >= 200 && f <= 299) ||
           (f >= 512 && f <= 1536);
}

int32 ScaleFormatDigits(int32 f) {
    const bool known = (f >= -64 && f <= 68) || (f >= 100 && f <= 162) || (f >= 200 && f <= 299) ||
                       (f >= 512 && f <= 1536);
    return known ? FmtToDigits(f) : -1;
}

extern "C" int32 ScaleMaxMarkers(ObjHeap heap, int32 scale, int32 round) {
    ScaleData s;
    if (!GetScaleData(heap, ScaleDataRef(heap, scale), &s)) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 2;
    }
    return MaxMarkers(heap, scale, s, round);
}

extern "C" int32 LabelCalc(ObjHeap heap, int32 scale, int32 which, float64 value, int32 *markerIndex) {
    if (markerIndex) *markerIndex = which;
    const int32 ref = ScaleDataRef(heap, scale);
    ScaleData s;
    if (!GetScaleData(heap, ref, &s)) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 0;
    }
    // A scale whose labels are its owner's ring texts would be fixed at one
    // label per integer here; the owners' data pointer of a scale part is the
    // scale's own record, which tells no such scale apart, so every scale is
    // spaced by its numbers.
    if (ClassifyFloatNumber(&value, numFloat64) != floatFinite) {
        oInvalidate(heap, scale, 1);
        return 0;
    }
    // A zero multiplier would make every typed value infinite.
    if (s.mult == 0) {
        DBPrintf("multiplier is messed up, fixing it");
        s.mult = 1;
    }
    value = (value - s.off) / s.mult;
    int32 result = 0;
    if ((ObjAt(heap, scale)->flags & kScaleArbitraryMarkers) && which > 1) {
        result = MarkerLabelCalc(heap, scale, which, value, markerIndex);
    } else if (s.mapping == 0) {
        result = LinearLabelCalc(heap, scale, s, which, value, 0);
    } else if (s.mapping == 1) {
        result = LogLabelCalc(heap, scale, s, which, value, 0);
    } else {
        DBPrintf("scale mapping %ld is neither linear nor logarithmic", int32(s.mapping));
        return 0;
    }
    // The record may have moved with the data space while the labels were
    // measured.
    PutScaleData(heap, ref, s);
    return result;
}
