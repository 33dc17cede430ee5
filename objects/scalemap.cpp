// Linear value-to-pixel conversions over a scale record and a slide's
// tracking step, the defaults of the scale services until the graphs layer
// registers its own (objects/scalemap.h).
#include "objects/scalemap.h"

#include <cmath>
#include <cstring>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/numeric.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/eventq.h"

namespace {

constexpr float64 kTwoPi = 6.283185307179586;

// Declared ahead because scale_defaults must name it as its slideTrack entry, while its body
// stands after the table it calls through.
int32 LinearSlideTrack(ObjHeap heap, int32 slide, PathSeg *seg, ActionRec *rec, void *value, int32 *changed);

// The record's fields that a conversion reads, with zeros for a missing
// record (reported by the callers that require one).
struct ScaleView {
    float64 min = 0, max = 1, startAngle = 0, sweepAngle = 0;
    int16 cv = 0, ch = 0, radius = 0, pixStart = 0, pixEnd = 0;
    bool ok = false;
};

// Copies the fields out of the record, so a caller may keep the view even if the data space moves
// later. A missing record leaves max at 1 and both pixel ends at 0: map then answers pixel 0 for
// finite values, with no division by zero.
ScaleView View(ObjHeap heap, int32 scale) {
    ScaleView v;
    const UPtr rec = scale ? ScaleRecord(heap, scale) : nullptr;
    if (!rec) return v;
    v.min = ScaleF64(rec, kScaleMinAt);
    v.max = ScaleF64(rec, kScaleMaxAt);
    v.startAngle = ScaleF64(rec, kScaleStartAngleAt);
    v.sweepAngle = ScaleF64(rec, kScaleSweepAngleAt);
    v.cv = ScaleI16(rec, kScaleCentreVAt);
    v.ch = ScaleI16(rec, kScaleCentreVAt + 2);
    v.radius = ScaleI16(rec, kScaleRadiusAt);
    v.pixStart = ScaleI16(rec, kScalePixStartAt);
    v.pixEnd = ScaleI16(rec, kScalePixEndAt);
    v.ok = true;
    return v;
}

float64 ToDouble(int32 code, const void *value) {
    // A code with bit 0x10 reads like the same code without it; anything outside numInt8 to
    // numFloatExt counts as 0.
    code &= ~0x10;
    return code >= numInt8 && code <= numFloatExt ? NumToDouble(code, value) : 0;
}

// Stores d into code: integers rounded to nearest and pinned to the code's
// range, floats converted.
void StoreValue(int32 code, float64 d, void *out) {
    code &= ~0x10;
    // The range test comes before the rounding, so the casts below get a value that fits: for
    // numInt8, 300 gives 127 and 127.6 gives 127. nearbyint follows the current rounding mode, by
    // default halves to even, so 2.5 gives 2.
    auto pinned = [&](float64 lo, float64 hi) { return d > hi ? hi : d < lo ? lo : std::nearbyint(d); };
    switch (code) {
        case numInt8: StoreNum<int8>(out, int8(pinned(-128, 127))); break;
        case numInt16: StoreNum<int16>(out, int16(pinned(-32768, 32767))); break;
        case numInt32: StoreNum<int32>(out, int32(pinned(-2147483648.0, 2147483647.0))); break;
        case numUInt8: StoreNum<uint8>(out, uint8(pinned(0, 255))); break;
        case numUInt16: StoreNum<uint16>(out, uint16(pinned(0, 65535))); break;
        case numUInt32: StoreNum<uint32>(out, uint32(pinned(0, 4294967295.0))); break;
        // The 64-bit codes do not use pinned: their upper limits have no exact float64, and 2^63 -
        // 1 as a bound would itself become 2^63, one too many for the type.
        case numInt64: StoreNum<int64_t>(out, RoundToInt<int64_t>(d)); break;
        case numUInt64: StoreNum<uint64_t>(out, RoundToInt<uint64_t>(d)); break;
        default:
            if (std::isnan(d) && NumClass(code) < numClassFloat) d = 0;
            ConvertNum(numFloat64, &d, code, out);
            break;
    }
}

int16 RoundPixel(float64 p) {
    // NaN goes first, since it fails both comparisons below and would reach the integer cast. Its
    // answer lies outside +-15000, so it cannot be mistaken for a pinned pixel.
    if (std::isnan(p)) return kScaleNoPixel;
    if (p > 15000) return 15000;
    if (p < -15000) return -15000;
    // The cast truncates towards zero, so the half is added away from zero: 2.5 becomes 3.0 and
    // gives 3, -2.5 becomes -3.0 and gives -3.
    return int16(p > 0 ? p + 0.5 : p - 0.5);
}

}  // namespace

// Asks for the whole record size, so after one null test a caller may read any field below
// kScaleRecordSize.
UPtr ScaleRecord(ObjHeap heap, int32 scale) {
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, scale, kScaleValueAt),
                           kScaleRecordSize);
}

float64 ScaleF64(const uint8 *rec, int32 at) {
    float64 v;
    // memcpy works at whatever alignment rec + at has.
    std::memcpy(&v, rec + at, sizeof v);
    return v;
}

int16 ScaleI16(const uint8 *rec, int32 at) {
    int16 v;
    std::memcpy(&v, rec + at, sizeof v);
    return v;
}

namespace scale_defaults {

void map(ObjHeap heap, int32 scale, int32 code, const void *values, int32 stride, int32 count, int16 *pixels,
         int32 pixStride) {
    const ScaleView s = View(heap, scale);
    if (count < 1) return;
    const float64 span = s.max - s.min;
    // The factor is negative when pixels run against the values, which needs no case of its own:
    // with 0 to 10 on pixels 100 to 0 it is -10, and 2.5 maps to 75. An empty range gives 0, so
    // finite values land on pixStart.
    const float64 factor = span != 0 ? (s.pixEnd - s.pixStart) / span : 0;
    for (int32 i = 0; i < count; i++) {
        const float64 v = ToDouble(code, static_cast<const uint8 *>(values) + intptr_t(i) * stride);
        const int16 p = RoundPixel((v - s.min) * factor + s.pixStart);
        std::memcpy(reinterpret_cast<uint8 *>(pixels) + intptr_t(i) * pixStride, &p, sizeof p);
    }
}

void invMap(ObjHeap heap, int32 scale, int32 code, const int16 *pixels, int32 pixStride, int32 count, void *values,
            int32 stride) {
    const ScaleView s = View(heap, scale);
    const int32 pixels16 = s.pixEnd - s.pixStart;
    const float64 step = pixels16 != 0 ? (s.max - s.min) / pixels16 : 0;
    for (int32 i = 0; i < count; i++) {
        const int16 p = pixels[intptr_t(i) * pixStride];
        // The two end pixels answer min and max exactly, free of the rounding in step. Between
        // them, with 0 to 10 on pixels 100 to 0, step is -0.1 and pixel 75 gives 2.5. If both ends
        // are the same pixel, the first test wins and gives min.
        const float64 x = p == s.pixStart ? s.min : p == s.pixEnd ? s.max : (p - s.pixStart) * step + s.min;
        StoreValue(code, x, static_cast<uint8 *>(values) + intptr_t(i) * stride);
    }
}

void mapInRange(ObjHeap heap, int32 scale, int32 code, const void *value, int16 *pixel) {
    // Goes through the table, so a registered map is used here too. With a count of 1 the strides
    // of 0 do not matter.
    gScaleServices.map(heap, scale, code, value, 0, 1, pixel, 0);
    const ScaleView s = View(heap, scale);
    const int16 lo = s.pixStart < s.pixEnd ? s.pixStart : s.pixEnd;
    const int16 hi = s.pixStart < s.pixEnd ? s.pixEnd : s.pixStart;
    if (*pixel < lo) *pixel = lo;
    if (*pixel > hi) *pixel = hi;
}

void rMap(ObjHeap heap, int32 scale, int32 code, int32 radius, const void *value, Point *point) {
    const ScaleView s = View(heap, scale);
    *point = Point{s.cv, s.ch};
    // At radius 0 every direction is the same point, the centre already stored.
    if (radius == 0) return;
    float64 v = ToDouble(code, value);
    const float64 lo = s.min < s.max ? s.min : s.max, hi = s.min < s.max ? s.max : s.min;
    // Pinned to the range, whichever way round min and max are, so the point cannot leave the
    // sweep.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    const float64 fraction = s.max != s.min ? (v - s.min) / (s.max - s.min) : 0;
    // Angles grow anticlockwise, so a clockwise sweep is subtracted. With a start of 225 degrees
    // and a sweep of 270, the middle value gives 225 - 135 = 90, straight up; v grows downwards,
    // hence the minus before the sine.
    const float64 angle = s.startAngle - s.sweepAngle * fraction;
    point->h = int16(s.ch + radius * std::cos(angle) + 0.5);
    point->v = int16(s.cv - radius * std::sin(angle) + 0.5);
}

float64 invRMapPoint(ObjHeap heap, int32 scale, const Point *point) {
    const ScaleView s = View(heap, scale);
    if (point->v == s.cv && point->h == s.ch) return 0;
    float64 a = std::atan2(float64(s.cv - point->v), float64(point->h - s.ch));
    // atan2 answers from -pi to pi; a negative angle gets a full turn. A point straight below the
    // centre goes from -pi/2 to 3pi/2.
    if (a < 0) a += kTwoPi;
    return a;
}

void invRMapAngle(ObjHeap heap, int32 scale, int32 code, float64 angle, void *value) {
    const ScaleView s = View(heap, scale);
    // The arc the sweep leaves open. It begins at the start angle and runs anticlockwise, as g
    // does, so g below dead means the angle is off the scale; the half nearer the minimum gives
    // min, the other max. With start 225 and sweep 270 degrees, dead is 90: angle 250 gives min,
    // 300 gives max.
    const float64 dead = kTwoPi - s.sweepAngle;
    float64 g = angle - s.startAngle;
    if (g < 0) g += kTwoPi;
    float64 v;
    if (g < dead * 0.5) {
        v = s.min;
    } else if (g < dead) {
        v = s.max;
    } else {
        // An angle above the start has passed zero on its way clockwise, so a turn is taken off:
        // with start 225 and sweep 270 degrees, 340 becomes -20 and the fraction is 245 / 270.
        const float64 a = angle > s.startAngle ? angle - kTwoPi : angle;
        const float64 fraction = s.sweepAngle != 0 ? (s.startAngle - a) / s.sweepAngle : 0;
        v = fraction * (s.max - s.min) + s.min;
    }
    StoreValue(code, v, value);
}

constexpr auto slideTrack = LinearSlideTrack;

int32 redrawScale(ObjHeap heap, int32 control) {
    if (const int32 scale = FindPart(heap, control, kPartScale, 0)) oInvalidate(heap, scale, 0);
    return 0;
}

void updateRings(ObjHeap, int32, int32) {}

void labelCalc(ObjHeap, int32, int32) {}

void calcBBox(ObjHeap, int32) {}

}  // namespace scale_defaults

// mapInRange and LinearSlideTrack call through this table, so replacing one entry also changes
// what these defaults do.
QB_HOOK_DEFINE(ScaleServices, Scale, QB_SCALE_SERVICES, scale_defaults)

namespace {

// With this flag the grab offset stays 0, and the needle goes straight to the pressed angle.
constexpr uint32 kKnobNeedleJumps = 0x1000000;
constexpr int32 kPartHighlight = 31;

// The knob's grab: the difference between the angle at the press and the
// needle's angle, taken off every later angle of the same tracking.
float64 gKnobGrabOffset = 0;
// The angle of the last knob step; -1 lies outside [0, 2pi), so the first step after a press never
// counts as a repeat. Like the offset, it is shared by all knobs and reset at each press.
float64 gKnobLastAngle = -1;

// The value representation of the slide (of its first element for a
// cluster); 0 when it has none.
int32 SlideCode(ObjHeap heap, int32 slide) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, slide)->typeID);
    if (!td) return 0;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdCluster) {
        uint8 base = 0;
        // A cluster is judged by its element 0; without one there is no code, and the slide is not
        // tracked.
        if (!IndexClustPtr(&td, &base, 0)) return 0;
        td = SkipTypeDefPtr(td);
    }
    // The scales convert every real representation but the 64-bit integers.
    const int32 code = TDTypeCode(td) & ~0x10;
    return code >= numInt8 && code <= numFloatExt && code != numInt64 && code != numUInt64 ? code : 0;
}

// Whether the slide's digital display of the active thumb is a ring whose
// item of index is disabled (never in edit mode).
bool RingItemRefused(ObjHeap heap, int32 slide, int32 thumb, float64 index) {
    // Each test that fails on the way to the item answers false, so a value is refused only when a
    // disabled item was really read.
    if (PanelEditMode(heap)) return false;
    const int32 display = FindPart(heap, slide, kPartDigDisplay, thumb);
    if (!display || ObjDpID(heap, display) != kClassRing) return false;
    const UPtr slot = GetRingData(heap, display);
    // Written as !(index >= 0) so that NaN is caught as well; the upper limit keeps the int32 cast
    // below in range.
    if (!slot || !(index >= 0) || index > 2147483647.0) return false;
    uint32 word;
    std::memcpy(&word, slot, 4);
    UHandle table = HandleSlot::SlotValueToHandle(word);
    if (!table || DSCheckHandle(table) != mgNoErr || !*table || DSGetHandleSize(table) < 4) return false;
    int32 n;
    std::memcpy(&n, *table, 4);
    const int32 i = int32(index);
    // The stored count is not enough: the handle must also hold the item. Item 2 needs 4 + 4 * 3 =
    // 16 bytes.
    if (i >= n || DSGetHandleSize(table) < 4 + 4 * (i + 1)) return false;
    uint32 item;
    std::memcpy(&item, *table + 4 + 4 * i, 4);
    return (item & kRingItemDisabled) != 0;
}

// One tracking step of a slide's thumb or a knob's needle through the
// scale services (see slideTrack in objects/scalemap.h), so that the
// controls track their thumbs before the scales register their own.
int32 LinearSlideTrack(ObjHeap heap, int32 slide, PathSeg *seg, ActionRec *rec, void *value, int32 *changed) {
    *changed = 0;
    const int32 code = SlideCode(heap, slide);
    const int32 scale = FindPart(heap, slide, kPartScale, 0);
    if (!value || !code || !scale) return 0;
    const intptr_t what = rec->event.what;
    const bool stepEvent = what == weMouseDown || what == weMouseMove || what == weMouseIdle;
    const int32 active = ObjField<be32>(heap, slide, kSlideActiveThumbAt);
    const int32 size = NumSize(code);
    alignas(16) uint8 next[16] = {};
    if (ObjDpID(heap, slide) == kClassKnob) {
        if (!stepEvent) return 0;
        if (rec->partID != kPartThumb && rec->partID != kPartHousing && rec->partID != kPartHighlight) return 0;
        const Point pt = ActionEventPoint(*rec);
        float64 angle = gScaleServices.invRMapPoint(heap, scale, &pt);
        if (what == weMouseDown) {
            gKnobGrabOffset = 0;
            gKnobLastAngle = -1;
            if (!(ObjAt(heap, slide)->flags & kKnobNeedleJumps)) {
                // The needle's angle, through its value's point far out on the dial.
                Point at{};
                // At this radius a pixel of rounding turns the angle by only about 0.001 radian;
                // close to the centre it would spoil the offset.
                gScaleServices.rMap(heap, scale, code, 1000, value, &at);
                gKnobGrabOffset = angle - gScaleServices.invRMapPoint(heap, scale, &at);
            }
        }
        // Keeps the needle from jumping to the pointer: pressed at 1.2 with the needle at 1.0, the
        // offset is 0.2, and a move to 1.5 puts the needle at 1.3. The difference may leave [0,
        // 2pi), so it is wrapped before invRMapAngle, which corrects by a single turn only.
        angle -= gKnobGrabOffset;
        while (angle < 0) angle += kTwoPi;
        while (angle >= kTwoPi) angle -= kTwoPi;
        if (angle == gKnobLastAngle) return 0;
        gKnobLastAngle = angle;
        gScaleServices.invRMapAngle(heap, scale, code, angle, next);
    } else {
        if (!stepEvent) return 0;
        if (rec->partID == kPartHousing || rec->partID == kPartHighlight) {
            const int32 thumb = FindPart(heap, slide, kPartThumb, active);
            if (!thumb) return 0;
            // The segment below names the thumb from now on.
            seg->mode = kPathPart;
            seg->index = ObjListSearch(heap, ObjPartsList(heap, slide), thumb);
            if (seg[1].kind) seg[1].object = thumb;
            rec->partID = kPartThumb;
            rec->partOrd = active;
        }
        // A hit on the housing or highlight has become the thumb by now; other parts leave the
        // value alone.
        if (rec->partID != kPartThumb) return 0;
        const Point pt = ActionEventPoint(*rec);
        int16 pixel = (ObjAt(heap, slide)->flags & kSlideHorizontal) ? pt.h : pt.v;
        const UPtr srec = ScaleRecord(heap, scale);
        if (srec) {
            const int16 a = ScaleI16(srec, kScalePixStartAt), b = ScaleI16(srec, kScalePixEndAt);
            const int16 lo = a < b ? a : b, hi = a < b ? b : a;
            // invMap extrapolates past the ends, so the pixel is pinned first: on pixels 100 to 0,
            // a pointer at 130 counts as 100 and gives min.
            pixel = pixel < lo ? lo : pixel > hi ? hi : pixel;
        }
        gScaleServices.invMap(heap, scale, code, &pixel, 1, 1, next, size);
    }
    // Compared as stored bytes, after rounding to the slide's code: on an integer slide a move
    // from 2.1 to 2.3 is no change.
    if (std::memcmp(next, value, size_t(size)) == 0) return 0;
    // Asked before the write, so a refused item leaves both value and *changed as they were.
    if (RingItemRefused(heap, slide, active, ToDouble(code, next))) return 0;
    std::memcpy(value, next, size_t(size));
    // The check is handed the slide but not the value, so it follows the write.
    gCheckReplyHooks.digDispRngCheck(heap, slide);
    *changed = 1;
    return 0;
}

}  // namespace
