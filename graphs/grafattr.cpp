// The properties of scales, axes and colour scales (graphs/grafattr.h): the
// items of a property cluster are gathered into slots first (a whole
// cluster fills all of its members, a member item only itself), then read
// or applied in the cluster's order.
#include "graphs/grafattr.h"

#include <cstring>
#include <vector>

#include "graphs/grafattr_internal.h"

#include "controls/operate.h"
#include "controls/slidemouse.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "graphs/scalesup.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/typedesc.h"
#include "windows/windupdate.h"

namespace {

// Reads and writes a scale's properties between a caller's typed value and three stores: the
// scale's record, the flags of the scale and its graph, and the graph's colour table. Each
// exported call finds the scale part, turns the item number into slots that point into the
// caller's value, and hands them to a reader or a writer; if either step fails, nothing is read or
// changed. Writers skip values that match the current state, store the rest, measure the scale
// again and answer reply bits that decide how much is redrawn. A record is handled as a copy, so
// each writer loads it afresh and puts it back before anything measures or draws.
constexpr const char *kDBSource = "grafattr";

// Colour-scale flags of the scale object.
constexpr uint32 kColorNoInterpolation = 0x80000;
// The colour boxes and ramp of a colour scale.
constexpr int32 kPartHighBox = 8013, kPartLowBox = 8012;
// The palette buttons of the X and Y axes: autoscale once, autoscale lock.
constexpr int32 kPartAutoX = 34, kPartAutoY = 35, kPartLockX = 36, kPartLockY = 37;
// Replies of these writes.
constexpr int32 kReplyLayout = kReplyInvalidated | kReplyBoundsChanged;
// The redisplay bit marks a change in how values map to pixels. Callers test it to remap cursors,
// refit colour markers and redraw the whole graph, so a writer that touches limits, scaling,
// inversion or mapping must return this set and not kReplyLayout.
constexpr int32 kReplyLimits = kReplyInvalidated | kReplyBoundsChanged | kReplyRedisplay;
constexpr uint32 kDColorMask = 0xFFFFFF;

// One slot per leaf item of the three clusters, in cluster order.
enum Slot : int32 {
    // The order is load-bearing: whole clusters are stored by counting up from a first slot, and
    // the writers test ranges such as kSlotMinimum to kSlotIncrement with Slots::Any. A slot moved
    // out of its group would be filled from the wrong member or missed by a range test.
    kSlotInterpolate,
    kSlotLowColor,
    kSlotHighColor,
    kSlotMarkers,
    kSlotAutoscale,
    kSlotOffset,
    kSlotMultiplier,
    kSlotStyle,
    kSlotFormat,
    kSlotPrecision,
    kSlotMinimum,
    kSlotMaximum,
    kSlotIncrement,
    kSlotInverted,
    kSlotMapping,
    kSlotInteractive,
    kSlotCount
};

// The slots of one request. An entry of v means something just where has is true; it refers to the
// caller's data, which readers store into and writers take numbers from.
struct Slots {
    AttrValue v[kSlotCount];
    bool has[kSlotCount] = {};
    void Set(int32 slot, const AttrValue &value) {
        v[slot] = value;
        has[slot] = true;
    }
    // Both ends are included, so Any(kSlotFormat, kSlotPrecision) tests two slots.
    bool Any(int32 first, int32 last) const {
        for (int32 i = first; i <= last; i++)
            if (has[i]) return true;
        return false;
    }
};

// Fills consecutive slots from the members of a cluster value.
bool SetMembers(AttrParams *p, const AttrValue &v, int32 first, int32 count, Slots *s) {
    // Room for four members, so count must not exceed 4; the callers pass 2 or 3.
    AttrValue m[4];
    if (!AttrElements(p, v, count, m)) return false;
    for (int32 i = 0; i < count; i++) s->Set(first + i, m[i]);
    return true;
}

// The six members of a scale cluster (style, label format, range,
// inverted, mapping, interactive) starting at m.
bool ScaleMembers(AttrParams *p, const AttrValue *m, Slots *s) {
    // Members 1 and 2 are clusters themselves and are opened here: label format into kind and
    // precision, range into minimum, maximum and increment. Six members thus fill nine slots.
    s->Set(kSlotStyle, m[0]);
    if (!SetMembers(p, m[1], kSlotFormat, 2, s) || !SetMembers(p, m[2], kSlotMinimum, 3, s)) return false;
    s->Set(kSlotInverted, m[3]);
    s->Set(kSlotMapping, m[4]);
    s->Set(kSlotInteractive, m[5]);
    return true;
}

// Maps a scale item number to its slots. False means an unknown item or a value that could not be
// split into members; slots may be partly filled by then, so callers must drop the whole request.
bool CollectScale(AttrParams *p, int32 item, const AttrValue &v, Slots *s) {
    switch (item) {
        case kScaleInfoWhole: {
            AttrValue m[6];
            return AttrElements(p, v, 6, m) && ScaleMembers(p, m, s);
        }
        case kScaleInfoStyle: s->Set(kSlotStyle, v); return true;
        case kScaleInfoLabelFormat: return SetMembers(p, v, kSlotFormat, 2, s);
        case kScaleInfoFormat: s->Set(kSlotFormat, v); return true;
        case kScaleInfoPrecision: s->Set(kSlotPrecision, v); return true;
        case kScaleInfoRange: return SetMembers(p, v, kSlotMinimum, 3, s);
        case kScaleInfoMinimum: s->Set(kSlotMinimum, v); return true;
        case kScaleInfoMaximum: s->Set(kSlotMaximum, v); return true;
        case kScaleInfoIncrement: s->Set(kSlotIncrement, v); return true;
        case kScaleInfoInverted: s->Set(kSlotInverted, v); return true;
        case kScaleInfoMapping: s->Set(kSlotMapping, v); return true;
        case kScaleInfoInteractive: s->Set(kSlotInteractive, v); return true;
        default: return false;
    }
}

// Axis members: autoscale, scaling {offset, multiplier}, then the scale's.
bool AxisMembers(AttrParams *p, const AttrValue *m, Slots *s) {
    // Two members come before the scale's six, hence m + 2 and the eight elements that CollectAxis
    // asks for.
    s->Set(kSlotAutoscale, m[0]);
    return SetMembers(p, m[1], kSlotOffset, 2, s) && ScaleMembers(p, m + 2, s);
}

bool CollectAxis(AttrParams *p, int32 item, const AttrValue &v, Slots *s) {
    switch (item) {
        case kAxisInfoWhole: {
            AttrValue m[8];
            return AttrElements(p, v, 8, m) && AxisMembers(p, m, s);
        }
        case kAxisInfoAutoscale: s->Set(kSlotAutoscale, v); return true;
        case kAxisInfoScaling: return SetMembers(p, v, kSlotOffset, 2, s);
        case kAxisInfoOffset: s->Set(kSlotOffset, v); return true;
        case kAxisInfoMultiplier: s->Set(kSlotMultiplier, v); return true;
        // The axis has four items of its own ahead of the scale items, so the number is shifted:
        // axis item 7 is handled as scale item 3. The upper bound stops larger numbers from being
        // taken for scale items.
        default: return item < kAxisInfoCount && CollectScale(p, item - 4, v, s);
    }
}

// A graph's colour scale carries the axis items, a ramp's the scale items.
bool CollectColor(AttrParams *p, int32 item, const AttrValue &v, bool axis, Slots *s) {
    switch (item) {
        case kColorScaleInfoWhole: {
            AttrValue m[12];
            // Four colour members come first, followed by the eight axis members (12 in all) or
            // the six scale members (10).
            if (!AttrElements(p, v, axis ? 12 : 10, m)) return false;
            for (int32 i = 0; i < 4; i++) s->Set(kSlotInterpolate + i, m[i]);
            return axis ? AxisMembers(p, m + 4, s) : ScaleMembers(p, m + 4, s);
        }
        case kColorScaleInfoInterpolate:
        case kColorScaleInfoLowColor:
        case kColorScaleInfoHighColor:
        // Relies on these items being numbered 1 to 4 in slot order: item 3 goes to slot 0 + 3 - 1
        // = 2, the high colour.
        case kColorScaleInfoMarkers: s->Set(kSlotInterpolate + item - 1, v); return true;
        default:
            if (item < 0) return false;
            // The shift by 4 happens here and again in CollectAxis, so item 11 of a graph's colour
            // scale becomes axis item 7 and then scale item 3. On a ramp the same item is shifted
            // once and is scale item 7, which is why axis must match the owner.
            return axis ? item < 20 && CollectAxis(p, item - 4, v, s) : item < 16 && CollectScale(p, item - 4, v, s);
    }
}

// ---- Values ----

bool PutI16(AttrParams *p, const AttrValue &v, int16 n) { return AttrPutNum(p, v, tdInt16, &n); }

// False for infinities and NaN. The range and scaling writers leave the current value in place
// when a written one fails this test.
bool Finite(float64 x) { return ClassifyFloatNumber(&x, numFloat64) == floatFinite; }

// ---- The scale ----

uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
void SetFlags(ObjHeap heap, int32 object, uint32 flags) { ObjAt(heap, object)->flags = flags; }

// The scale part and a copy of its record; 0 without the part. A part
// without its record is a broken invariant (also 0).
int32 FindScale(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, ScaleData *s) {
    const int32 scale = FindPart(heap, owner, partID, partOrd);
    if (!scale) return 0;
    if (!GetScaleData(heap, ScaleDataRef(heap, scale), s)) {
        DBAssert(kDBSource, __LINE__, "a scale part without its record");
        return 0;
    }
    return scale;
}

// The record as it stands now. Take it again after any call that may rewrite it, since putting
// back an older copy would undo that change.
ScaleData Record(ObjHeap heap, int32 scale) {
    ScaleData s{};
    GetScaleData(heap, ScaleDataRef(heap, scale), &s);
    return s;
}

// With mapping 0 the increment is a distance, so the multiplier applies but the offset does not: a
// stored 2 with multiplier 10 shows as 20. With mapping 1 it is the factor between labels, which
// scaling leaves alone.
float64 DisplayedIncrement(const ScaleData &s) { return s.mapping == 0 ? s.inc * s.mult : s.inc; }

int16 FormatCode(ObjHeap heap, int32 scale) { return int16(ObjField<be16>(heap, scale, kScaleFormatAt)); }

// Measures the scale again and invalidates it before and after.
void Relayout(ObjHeap heap, int32 scale) {
    ScaleCalcBBox(heap, scale);
    oInvalidate(heap, scale, 0);
}

// Recomputes the spacing and lays the scale out again.
void Respace(ObjHeap heap, int32 scale) {
    // Invalidated while the old bounds still hold; Relayout invalidates again once the new labels
    // have been measured, so both areas are redrawn.
    oInvalidate(heap, scale, 0);
    ScaleCalcBBox(heap, scale);
    LabelCalc(heap, scale, -2, 0, nullptr);
    Relayout(heap, scale);
}

void ReadScaleSlots(ObjHeap heap, int32 scale, const ScaleData &s, const Slots &in, AttrParams *p) {
    const uint32 flags = Flags(heap, scale);
    if (in.has[kSlotStyle]) {
        // The style routine counts from 1 and the property from 0, hence item - 1 here and the
        // opposite step in WriteStyle.
        int32 item = 1;
        ScaleStyleItem(heap, scale, &item, nullptr, nullptr);
        AttrPutI32(p, in.v[kSlotStyle], item - 1);
    }
    int16 kind = 0, digits = 0;
    ToFormatAndDigits(FormatCode(heap, scale), &kind, &digits);
    if (in.has[kSlotFormat]) PutI16(p, in.v[kSlotFormat], kind);
    if (in.has[kSlotPrecision]) PutI16(p, in.v[kSlotPrecision], digits);
    float64 lower, upper;
    // The displayed limits come out in ascending order, so an inverted scale still reads its
    // smaller limit as the minimum; the direction is reported by the inverted slot alone.
    ScaleDisplayLimits(&s, &lower, &upper);
    if (in.has[kSlotMinimum]) AttrPutF64(p, in.v[kSlotMinimum], lower);
    if (in.has[kSlotMaximum]) AttrPutF64(p, in.v[kSlotMaximum], upper);
    if (in.has[kSlotIncrement]) AttrPutF64(p, in.v[kSlotIncrement], DisplayedIncrement(s));
    if (in.has[kSlotInverted]) AttrPutBool(p, in.v[kSlotInverted], ScaleIsInverted(&s, flags) != 0);
    if (in.has[kSlotMapping]) PutI16(p, in.v[kSlotMapping], s.mapping);
    if (in.has[kSlotInteractive]) AttrPutBool(p, in.v[kSlotInteractive], !(flags & kScaleNotInteractive));
}

int32 WriteStyle(ObjHeap heap, int32 scale, AttrParams *p, const AttrValue &v) {
    int32 want = 0, now = 0;
    // INT32_MAX is refused because the step to a 1-based item would overflow.
    if (!AttrGetI32(p, v, &want) || want == INT32_MAX) return 0;
    want += 1;
    ScaleStyleItem(heap, scale, &now, nullptr, nullptr);
    if (want == now) return 0;
    const uint32 before = Flags(heap, scale);
    int32 ok = 0;
    ScaleStyleItem(heap, scale, nullptr, &want, &ok);
    // A style shows in the scale's flags, so unchanged flags mean there is nothing to lay out,
    // even if the call reported success.
    if (!ok || Flags(heap, scale) == before) return 0;
    if (WindHandle w = ListedPanelWindow(heap)) {
        // These bounds are read before Relayout measures the new style, so the area covered by the
        // old look is redrawn as well.
        const Rect r = ObjBounds(heap, scale);
        WInvalRect(w, &r);
    }
    Relayout(heap, scale);
    return kReplyLayout;
}

int32 WriteFormat(ObjHeap heap, int32 scale, AttrParams *p, const Slots &in) {
    const int16 code = FormatCode(heap, scale);
    int16 kind = 0, digits = 0;
    ToFormatAndDigits(code, &kind, &digits);
    // The half of the format that was not written keeps its current value: a precision of 3
    // written alone changes the digits and leaves the kind.
    int32 newKind = kind, newDigits = digits;
    if (in.has[kSlotFormat] && !AttrGetI32(p, in.v[kSlotFormat], &newKind)) return 0;
    if (in.has[kSlotPrecision] && !AttrGetI32(p, in.v[kSlotPrecision], &newDigits)) return 0;
    if (newKind == kind && newDigits == digits) return 0;
    int16 next = code;
    const int32 valueType = int16(ObjField<be16>(heap, scale, kScaleValueTypeAt));
    // The new code must differ from the old and be accepted by FilterFmt for the scale's value
    // type. All the tests come before the store, so a refused format leaves the scale as it was.
    if (!FromFormatAndDigits(&next, newKind, newDigits) || next == code || !FilterFmt(valueType, next)) return 0;
    ObjField<be16>(heap, scale, kScaleFormatAt) = next;
    Respace(heap, scale);
    return kReplyLayout;
}

// A limit written alone that passes the other pushes the other a tenth of
// its size beyond it (or to 1 or -1 from 0).
void PushOtherLimit(bool minOnly, bool maxOnly, float64 *lower, float64 *upper) {
    // Equal limits count as passing too. Minimum 50 written over a maximum of 20 makes the maximum
    // 50 + 5 = 55; minimum -50 over -80 makes it -45, because the tenth is taken from the size
    // without its sign.
    if (minOnly && *lower >= *upper) *upper = *lower == 0 ? 1.0 : *lower + (*lower < 0 ? -*lower : *lower) * 0.1;
    if (maxOnly && *upper <= *lower) *lower = *upper == 0 ? -1.0 : *upper - (*upper < 0 ? -*upper : *upper) * 0.1;
}

// Works in displayed units and converts back to stored ones. Limits are applied before the
// increment, because the increment is laid off from the lower limit.
int32 WriteRange(ObjHeap heap, int32 scale, AttrParams *p, const Slots &in) {
    ScaleData s = Record(heap, scale);
    float64 lower, upper;
    ScaleDisplayLimits(&s, &lower, &upper);
    int32 reply = 0;
    const bool hasMin = in.has[kSlotMinimum], hasMax = in.has[kSlotMaximum];
    if (hasMin || hasMax) {
        float64 x = 0;
        if (hasMin) {
            if (!AttrGetF64(p, in.v[kSlotMinimum], &x)) return 0;
            if (Finite(x)) lower = x;
        }
        if (hasMax) {
            if (!AttrGetF64(p, in.v[kSlotMaximum], &x)) return 0;
            if (Finite(x)) upper = x;
        }
        // When both limits are written neither is pushed; they go on to SetScaleLimits as given.
        PushOtherLimit(hasMin && !hasMax, hasMax && !hasMin, &lower, &upper);
        int32 changed = 0;
        // The inverse of the display formula: with offset 10 and multiplier 2, a written minimum
        // of 30 is stored as (30 - 10) / 2 = 10. The division depends on WriteScaling keeping a
        // zero multiplier out.
        SetScaleLimits(heap, scale, (lower - s.off) / s.mult, (upper - s.off) / s.mult, 1, 0, &changed);
        if (changed) reply |= kReplyLimits;
    }
    if (in.has[kSlotIncrement]) {
        float64 inc = 0;
        // The limits may already be applied here, so their reply is returned rather than 0.
        if (!AttrGetF64(p, in.v[kSlotIncrement], &inc)) return reply;
        // SetScaleLimits may have changed the record, so the increment is compared with a fresh
        // copy and measured from the new lower limit.
        s = Record(heap, scale);
        if (inc != DisplayedIncrement(s) && (Flags(heap, scale) & kScaleAnyLabels)) {
            ScaleDisplayLimits(&s, &lower, &upper);
            // LabelCalc takes the position of a label, not a spacing: lower limit 10 with
            // increment 5 gives 15 under mapping 0 and 50 under mapping 1.
            const float64 at = s.mapping == 0 ? lower + inc : lower * inc;
            if (LabelCalc(heap, scale, -1, at, nullptr)) {
                oInvalidate(heap, scale, 0);
                Relayout(heap, scale);
                reply |= kReplyLimits;
            }
        }
    }
    return reply;
}

// Turns the scale round by exchanging its stored ends while the pixel ends stay put.
// ScaleIsInverted compares the two directions, so exchanging unequal ends flips its answer.
int32 WriteInverted(ObjHeap heap, int32 scale, AttrParams *p, const AttrValue &v) {
    bool want = false;
    if (!AttrGetBool(p, v, &want)) return 0;
    ScaleData s = Record(heap, scale);
    if (want == (ScaleIsInverted(&s, Flags(heap, scale)) != 0)) return 0;
    Relayout(heap, scale);
    std::swap(s.min, s.max);
    PutScaleData(heap, ScaleDataRef(heap, scale), s);
    Relayout(heap, scale);
    return kReplyLimits;
}

int32 WriteMapping(ObjHeap heap, int32 scale, AttrParams *p, const AttrValue &v) {
    int32 want = 0;
    if (!AttrGetI32(p, v, &want)) return 0;
    ScaleData s = Record(heap, scale);
    if ((want != 0 && want != 1) || want == s.mapping) return 0;
    // The log test runs against the limits now in the record. WriteScaleSlots writes the range
    // first, so a cluster can bring in suitable limits and the log mapping together.
    if (want == 1 && !LogMappingIsValid(heap, scale)) return 0;
    s.mapping = int16(want);
    PutScaleData(heap, ScaleDataRef(heap, scale), s);
    // An increment is a distance under one mapping and a factor under the other, so the old
    // spacing cannot be carried over and is worked out again.
    LabelCalc(heap, scale, -2, 0, nullptr);
    Relayout(heap, scale);
    return kReplyLimits;
}

// Applies the slots in a fixed order, each step building on the record left by the one before. A
// step that refuses its value adds no reply bits and does not stop the later ones.
int32 WriteScaleSlots(ObjHeap heap, int32 scale, const Slots &in, AttrParams *p) {
    int32 reply = 0;
    if (in.has[kSlotStyle]) reply |= WriteStyle(heap, scale, p, in.v[kSlotStyle]);
    if (in.Any(kSlotFormat, kSlotPrecision)) reply |= WriteFormat(heap, scale, p, in);
    if (in.Any(kSlotMinimum, kSlotIncrement)) reply |= WriteRange(heap, scale, p, in);
    if (in.has[kSlotInverted]) reply |= WriteInverted(heap, scale, p, in.v[kSlotInverted]);
    if (in.has[kSlotMapping]) reply |= WriteMapping(heap, scale, p, in.v[kSlotMapping]);
    bool interactive = false;
    if (in.has[kSlotInteractive] && AttrGetBool(p, in.v[kSlotInteractive], &interactive)) {
        // The flag holds the opposite of the property. Changing it moves and redraws nothing, so
        // it adds nothing to the reply.
        const uint32 flags = Flags(heap, scale);
        SetFlags(heap, scale, interactive ? flags & ~kScaleNotInteractive : flags | kScaleNotInteractive);
    }
    return reply;
}

// ---- Graph axes ----

uint32 AutoscaleFlag(int32 partID) {
    return partID == kPartXScale ? kGraphAutoscaleX : partID == kPartYScale ? kGraphAutoscaleY : kGraphAutoscaleZ;
}

void ReadAxisSlots(ObjHeap heap, int32 graph, int32 partID, int32 scale, const ScaleData &s, const Slots &in,
                   AttrParams *p) {
    // Reads as 2 (locked) or 0 (off). The value 1 can be written but is not read back, since
    // autoscaling once leaves no lasting flag.
    if (in.has[kSlotAutoscale])
        AttrPutI32(p, in.v[kSlotAutoscale], (Flags(heap, graph) & AutoscaleFlag(partID)) ? 2 : 0);
    if (in.has[kSlotOffset]) AttrPutF64(p, in.v[kSlotOffset], s.off);
    if (in.has[kSlotMultiplier]) AttrPutF64(p, in.v[kSlotMultiplier], s.mult);
    ReadScaleSlots(heap, scale, s, in, p);
}

void InvalPart(ObjHeap heap, int32 owner, int32 partID) {
    if (const int32 part = FindPart(heap, owner, partID, 0)) oInvalidate(heap, part, 0);
}

// Takes 0 for off, 1 for once and 2 for locked; other values change nothing. Turning autoscale off
// keeps the present limits, so it needs no update of the graph.
int32 WriteAutoscale(ObjHeap heap, int32 graph, int32 partID, AttrParams *p, const AttrValue &v, int32 drawNow) {
    int32 want = 0;
    if (!AttrGetI32(p, v, &want) || want < 0 || want > 2) return 0;
    const uint32 f = AutoscaleFlag(partID);
    const uint32 flags = Flags(heap, graph);
    // The palette buttons need drawing just when the lasting lock state flips. Writing 1 leaves
    // that state alone, and the colour scale has no buttons in this palette pair.
    if (partID != kPartColourScale && (want == 2) != ((flags & f) != 0) && want != 1) {
        InvalPart(heap, graph, partID == kPartXScale ? kPartAutoX : kPartAutoY);
        InvalPart(heap, graph, partID == kPartXScale ? kPartLockX : kPartLockY);
    }
    if (want == 0) {
        SetFlags(heap, graph, flags & ~f);
        return 0;
    }
    if (want == 2) {
        SetFlags(heap, graph, flags | f);
        return UpdateGraphAfterAttr(heap, graph, drawNow, p->hidden, p->greyed, 0);
    }
    // Once: only this axis autoscales in one drawing made now; the flags
    // are then put back exactly as they were.
    SetFlags(heap, graph, (flags & ~(kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ)) | f |
                              kGraphInteractiveChange);
    // Passes 1 instead of drawNow, since the temporary flags hold just for this call; a drawing
    // put off until later would find the old flags again.
    const int32 reply = UpdateGraphAfterAttr(heap, graph, 1, p->hidden, p->greyed, 0);
    SetFlags(heap, graph, flags);
    return reply;
}

int32 WriteScaling(ObjHeap heap, int32 scale, AttrParams *p, const Slots &in) {
    ScaleData s = Record(heap, scale);
    float64 off = s.off, mult = s.mult, x = 0;
    if (in.has[kSlotOffset]) {
        if (!AttrGetF64(p, in.v[kSlotOffset], &x)) return 0;
        if (Finite(x)) off = x;
    }
    if (in.has[kSlotMultiplier]) {
        if (!AttrGetF64(p, in.v[kSlotMultiplier], &x)) return 0;
        // Zero is ignored like a value that is not finite: every point would display as the
        // offset, and WriteRange divides by the multiplier.
        if (Finite(x) && x != 0) mult = x;
    }
    if (off == s.off && mult == s.mult) return 0;
    s.off = off;
    s.mult = mult;
    PutScaleData(heap, ScaleDataRef(heap, scale), s);
    Respace(heap, scale);
    return kReplyLimits;
}

// Scaling is stored before the range because WriteRange converts displayed limits with the
// record's offset and multiplier. A cluster with offset 0, multiplier 2 and minimum 10 therefore
// stores a minimum of 5, whatever the scaling was before.
int32 WriteAxisSlots(ObjHeap heap, int32 graph, int32 partID, int32 scale, const Slots &in, AttrParams *p,
                     int32 drawNow) {
    int32 reply = 0;
    if (in.has[kSlotAutoscale]) reply |= WriteAutoscale(heap, graph, partID, p, in.v[kSlotAutoscale], drawNow);
    if (in.Any(kSlotOffset, kSlotMultiplier)) reply |= WriteScaling(heap, scale, p, in);
    if (!in.Any(kSlotStyle, kSlotInteractive)) return reply;
    reply |= WriteScaleSlots(heap, scale, in, p);
    if (partID != kPartColourScale) {
        // A graph's axis never changes the graph's bounds.
        reply &= ~kReplyBoundsChanged;
        // Cursors are placed through the axes, so they are remapped once all the scale's slots are
        // in.
        if (reply & kReplyRedisplay) RemapGraphCursors(heap, graph);
    }
    // With drawing put off, the graph is marked for a full redraw, as a changed mapping moves the
    // plots along with the axis.
    if ((reply & kReplyRedisplay) && !drawNow) {
        SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
        oInvalidate(heap, graph, 0);
        reply |= kReplyInvalidated;
    }
    return reply;
}

// ---- Colour scales ----

// The graph's colour table entry (0 low, 255 high) of a colour scale, or
// null for a ramp's scale or a graph without a table.
uint32 *TableEntry(ObjHeap heap, int32 scale, int32 partID, int32 entry) {
    // A non-null result points into the graph's own table, so storing through it changes the
    // colours in use. Fetch it again after anything that may rebuild the table.
    if (partID != kPartColourScale) return nullptr;
    const uint32 *table = ScaleOwnerColorTable(heap, scale);
    return table ? const_cast<uint32 *>(table) + entry : nullptr;
}

uint32 OutOfRangeColor(ObjHeap heap, int32 scale, int32 partID, const ScaleData &s, bool high) {
    // Where a table exists it takes precedence over the colours in the record.
    if (const uint32 *e = TableEntry(heap, scale, partID, high ? 255 : 0)) {
        uint32 c;
        std::memcpy(&c, e, 4);
        return c;
    }
    return high ? s.highColor : s.lowColor;
}

UHandle MarkerList(const ScaleData &s) { return LoadHandleSlot(&s.markers); }

int32 ReadMarkers(AttrParams *p, const ScaleData &s, const AttrValue &v) {
    AttrArray a;
    if (!AttrArrayOf(p, v, tdCluster, 2, &a)) return 0;
    // The array is sized to the list before any element is addressed, so the loop fills existing
    // elements; a failed resize is answered as full memory.
    const int32 n = MarkerListCount(reinterpret_cast<UPtr>(const_cast<ScaleData *>(&s)));
    if (AttrArrayResize(v, &a, n)) return kReplyMemFull;
    for (int32 i = 0; i < n; i++) {
        // An entry is an 8-byte value followed by a 4-byte colour. Values are passed on in stored
        // units, without the multiplier and offset that the limits get.
        const UPtr e = *MarkerList(s) + kScaleMarkersFirstAt + int64(i) * kScaleMarkerSize;
        float64 value;
        uint32 colour;
        std::memcpy(&value, e, 8);
        std::memcpy(&colour, e + 8, 4);
        AttrValue m[2];
        if (!AttrElements(p, AttrArrayValue(v, a, i), 2, m)) return 0;
        AttrPutF64(p, m[0], value);
        AttrPutU32(p, m[1], colour);
    }
    return 0;
}

int32 ReadColorSlots(ObjHeap heap, int32 owner, int32 partID, int32 scale, const ScaleData &s, const Slots &in,
                     AttrParams *p) {
    if (in.has[kSlotInterpolate])
        AttrPutBool(p, in.v[kSlotInterpolate], !(Flags(heap, scale) & kColorNoInterpolation));
    if (in.has[kSlotLowColor]) AttrPutU32(p, in.v[kSlotLowColor], OutOfRangeColor(heap, scale, partID, s, false));
    if (in.has[kSlotHighColor]) AttrPutU32(p, in.v[kSlotHighColor], OutOfRangeColor(heap, scale, partID, s, true));
    if (in.has[kSlotMarkers])
        if (const int32 r = ReadMarkers(p, s, in.v[kSlotMarkers])) return r;
    if (partID == kPartColourScale) ReadAxisSlots(heap, owner, partID, scale, Record(heap, scale), in, p);
    else ReadScaleSlots(heap, scale, Record(heap, scale), in, p);
    return 0;
}

// Writes one out-of-range colour. Returns: true when it changed.
bool WriteOutOfRange(ObjHeap heap, int32 scale, int32 partID, AttrParams *p, const AttrValue &v, bool high) {
    uint32 want = 0;
    if (!AttrGetU32(p, v, &want)) return false;
    // Cut to 24 bits before the comparison, so a value that differs just in its top byte counts as
    // no change.
    want &= kDColorMask;
    ScaleData s = Record(heap, scale);
    if (want == OutOfRangeColor(heap, scale, partID, s, high)) return false;
    (high ? s.highColor : s.lowColor) = want;
    PutScaleData(heap, ScaleDataRef(heap, scale), s);
    // Record and table are written together, because OutOfRangeColor reads the table first and
    // falls back on the record.
    if (uint32 *e = TableEntry(heap, scale, partID, high ? 255 : 0)) std::memcpy(e, &want, 4);
    return true;
}

struct Marker {
    float64 value;
    uint32 colour;
};

// The written markers, colours cut to 24 bits. Returns false (err set) for
// a value of another type.
bool WrittenMarkers(AttrParams *p, const AttrValue &v, std::vector<Marker> *out) {
    // Everything is read before WriteMarkers touches the list, so a bad element leaves the old
    // markers whole.
    AttrArray a;
    if (!AttrArrayOf(p, v, tdCluster, 2, &a)) return false;
    for (int32 i = 0; i < a.count; i++) {
        AttrValue m[2];
        Marker k{};
        if (!AttrElements(p, AttrArrayValue(v, a, i), 2, m) || !AttrGetF64(p, m[0], &k.value) ||
            !AttrGetU32(p, m[1], &k.colour))
            return false;
        k.colour &= kDColorMask;
        out->push_back(k);
    }
    return true;
}

// Replaces the marker list. Fewer than two written markers are completed
// with the scale's limits (and the colours beyond them), so that no entry
// is left undefined. Returns: 0; kReplyMemFull. *changed: the list differs.
int32 WriteMarkers(ObjHeap heap, int32 owner, int32 partID, int32 scale, AttrParams *p, const AttrValue &v,
                   bool *changed) {
    std::vector<Marker> want;
    if (!WrittenMarkers(p, v, &want)) return 0;
    ScaleData s = Record(heap, scale);
    // The limits in stored units, as the markers hold their values.
    const float64 lo = s.min < s.max ? s.min : s.max, hi = s.min < s.max ? s.max : s.min;
    // An empty list first gets a marker at the lower limit and then falls into the next step for
    // its second. With limits 0 and 100, no markers give 0 and 100, both in the low colour; one
    // marker at 30 gains a partner at 100 in its own colour, and one at 100 gains a partner at 0.
    if (want.empty()) want.push_back({lo, s.lowColor & kDColorMask});
    if (want.size() == 1) want.push_back({want[0].value < hi ? hi : lo, want[0].colour});
    const int32 m = int32(want.size());
    const UHandle old = MarkerList(s);
    std::vector<uint8> copy;
    // The old bytes are kept for comparison just when the counts agree. Otherwise the copy stays
    // empty, which counts as changed further down; m is at least 2 here, so a real copy is not
    // mistaken for that case.
    if (MarkerListCount(reinterpret_cast<UPtr>(&s)) == m && old)
        copy.assign(*old, *old + kScaleMarkersFirstAt + int64(m) * kScaleMarkerSize);
    if (ResizeMarkerList(ScaleRecord(heap, scale), m) != mgNoErr) return kReplyMemFull;
    // Resizing may replace the list's handle in the record, so both are fetched again before
    // entries are written.
    s = Record(heap, scale);
    const UHandle list = MarkerList(s);
    for (int32 i = 0; i < m; i++) {
        UPtr e = *list + kScaleMarkersFirstAt + int64(i) * kScaleMarkerSize;
        std::memcpy(e, &want[size_t(i)].value, 8);
        std::memcpy(e + 8, &want[size_t(i)].colour, 4);
    }
    // Sorting comes before the comparison below, so the same markers written in another order are
    // compared in their sorted places.
    SortMarkerList(heap, scale);
    // The graph's table is built again from the sorted state, except on a scale flagged
    // kScaleColorTable, whose table is left as it is.
    if (partID == kPartColourScale && !(Flags(heap, scale) & kScaleColorTable) && BuildColorTable(heap, owner))
        return kReplyMemFull;
    s = Record(heap, scale);
    const UHandle now = MarkerList(s);
    *changed = copy.empty() || !now ||
               std::memcmp(copy.data(), *now, copy.size()) != 0;
    if (*changed) oInvalidate(heap, scale, 0);
    return 0;
}

// Answers 0 or kReplyMemFull. Other changes are shown by invalidating the parts and the owner at
// the end, not by reply bits.
int32 WriteColorSlots(ObjHeap heap, int32 owner, int32 partID, int32 scale, const Slots &in, AttrParams *p) {
    bool boxes = false, changed = false;
    if (in.has[kSlotInterpolate]) {
        bool want = false;
        if (AttrGetBool(p, in.v[kSlotInterpolate], &want) && want != !(Flags(heap, scale) & kColorNoInterpolation)) {
            // The flag means no interpolation, the opposite of the property; the test above has
            // established a difference, so toggling the bit is enough.
            SetFlags(heap, scale, Flags(heap, scale) ^ kColorNoInterpolation);
            changed = true;
        }
    }
    // The colours go in before the markers, so an empty marker list in the same cluster is
    // completed with the new low colour.
    for (int32 slot : {kSlotLowColor, kSlotHighColor})
        if (in.has[slot] && WriteOutOfRange(heap, scale, partID, p, in.v[slot], slot == kSlotHighColor))
            boxes = changed = true;
    int32 reply = 0;
    if (in.has[kSlotMarkers]) {
        bool markers = false;
        reply = WriteMarkers(heap, owner, partID, scale, p, in.v[kSlotMarkers], &markers);
        changed = changed || markers;
    }
    // Skipped when the markers ran out of memory. The drawNow argument of 1 makes WriteAxisSlots
    // leave out its own redraw request, as the graph is marked below.
    if (!reply && in.Any(kSlotAutoscale, kSlotInteractive)) {
        const int32 r = partID == kPartColourScale ? WriteAxisSlots(heap, owner, partID, scale, in, p, 1)
                                                   : WriteScaleSlots(heap, scale, in, p);
        if (r & kReplyRedisplay) {
            // New limits or scaling can leave the markers off the scale's range, so the list is
            // fitted again and the boxes at its ends are redrawn.
            FitMarkerListToScale(heap, scale);
            boxes = changed = true;
        }
    }
    if (boxes) {
        InvalPart(heap, scale, kPartHighBox);
        InvalPart(heap, scale, kPartLowBox);
    }
    if (changed) {
        InvalPart(heap, scale, kPartScaleRamp);
        if (partID == kPartColourScale) SetFlags(heap, owner, Flags(heap, owner) | kGraphRedrawAll);
        oInvalidate(heap, owner, 1);
    }
    return reply;
}

}  // namespace

namespace {

// These two types take their own path in the float64 accessors below.
bool Is64Bit(const AttrValue &v) {
    const int32 code = TDTypeCode(v.TD());
    return code == tdInt64 || code == tdUInt64;
}

}  // namespace

bool AttrGetF64(AttrParams *p, const AttrValue &v, float64 *out) {
    // A float64 holds integers exactly up to 2^53, so larger 64-bit values may lose their low bits
    // here.
    if (Is64Bit(v)) return *out = NumToDouble(TDTypeCode(v.TD()), v.data), true;
    return AttrGetNum(p, v, tdFloat64, out);
}

bool AttrPutF64(AttrParams *p, const AttrValue &v, float64 x) {
    if (!Is64Bit(v)) return AttrPutNum(p, v, tdFloat64, &x);
    // Rounded in the signedness of the target, since the upper half of the unsigned range does not
    // fit int64_t.
    if (TDTypeCode(v.TD()) == tdInt64) StoreNum(v.data, RoundToInt<int64_t>(x));
    else StoreNum(v.data, RoundToInt<uint64_t>(x));
    return true;
}

// Answers whether displayed values run against the scale's natural direction. Round scales are
// judged by the order of their stored ends alone, without the pixel ends.
extern "C" int32 ScaleIsInverted(const ScaleData *s, uint32 flags) {
    int32 r;
    if (flags & kScaleRound) {
        r = s->min > s->max ? 1 : 0;
    } else {
        // Pixel rows grow downwards, so an upright scale is normal when pixels and values run
        // opposite ways: pixels 100 to 0 with values 0 to 10 give 0. A horizontal one is normal
        // when they agree: pixels 0 to 100 with the same values give 1, turned to 0 by the next
        // line.
        r = (s->pixStart < s->pixEnd) == (s->min < s->max) ? 1 : 0;
        if (flags & kScaleHorizontal) r = 1 - r;
    }
    // A negative multiplier reverses the displayed values and so the answer.
    return s->mult < 0 ? 1 - r : r;
}

extern "C" void ScaleDisplayLimits(const ScaleData *s, float64 *lower, float64 *upper) {
    // The ends are ordered after scaling, which covers both exchanged ends and a negative
    // multiplier: 0 to 10 with multiplier -2 and offset 5 gives 5 and -15, so lower is -15 and
    // upper 5.
    const float64 a = s->min * s->mult + s->off, b = s->max * s->mult + s->off;
    *lower = a > b ? b : a;
    *upper = a > b ? a : b;
}

extern "C" int32 ReadScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p) {
    ScaleData s;
    const int32 scale = FindScale(heap, owner, partID, partOrd, &s);
    Slots in;
    // s is filled just when a scale was found, so scale must be tested first. The reply is 0
    // whether or not anything was read.
    if (scale && CollectScale(p, item, AttrValueOf(p), &in)) ReadScaleSlots(heap, scale, s, in, p);
    return 0;
}

extern "C" int32 WriteScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p) {
    ScaleData s;
    const int32 scale = FindScale(heap, owner, partID, partOrd, &s);
    Slots in;
    if (!scale || !CollectScale(p, item, AttrValueOf(p), &in)) return 0;
    return WriteScaleSlots(heap, scale, in, p);
}

extern "C" int32 ReadGraphScaleInfo(ObjHeap heap, int32 graph, int32 item, AttrParams *p, int32 partID,
                                    int32 partOrd) {
    ScaleData s;
    const int32 scale = FindScale(heap, graph, partID, partOrd, &s);
    Slots in;
    if (scale && CollectAxis(p, item, AttrValueOf(p), &in)) ReadAxisSlots(heap, graph, partID, scale, s, in, p);
    return 0;
}

extern "C" int32 WriteGraphScaleInfo(ObjHeap heap, int32 graph, int32 item, AttrParams *p, int32 partID,
                                     int32 partOrd) {
    ScaleData s;
    const int32 scale = FindScale(heap, graph, partID, partOrd, &s);
    Slots in;
    if (!scale || !CollectAxis(p, item, AttrValueOf(p), &in)) return 0;
    // p->last serves as drawNow, so the graph is drawn at once on a call that has it set and
    // otherwise marked for a later redraw.
    return WriteAxisSlots(heap, graph, partID, scale, in, p, p->last);
}

extern "C" int32 ReadColorScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item,
                                    AttrParams *p) {
    // Two parts are accepted: a graph's colour scale, which has the axis items, and a ramp's
    // scale, which does not. The same test picks the item numbering in CollectColor.
    if (partID != kPartColourScale && partID != kPartScale) return 0;
    ScaleData s;
    const int32 scale = FindScale(heap, owner, partID, partOrd, &s);
    Slots in;
    if (!scale || !CollectColor(p, item, AttrValueOf(p), partID == kPartColourScale, &in)) return 0;
    return ReadColorSlots(heap, owner, partID, scale, s, in, p);
}

extern "C" int32 WriteColorScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item,
                                     AttrParams *p) {
    if (partID != kPartColourScale && partID != kPartScale) return 0;
    ScaleData s;
    const int32 scale = FindScale(heap, owner, partID, partOrd, &s);
    Slots in;
    if (!scale || !CollectColor(p, item, AttrValueOf(p), partID == kPartColourScale, &in)) return 0;
    return WriteColorSlots(heap, owner, partID, scale, in, p);
}

void GrafAttrInstallServices(void) {
    // Starts from the services already installed and replaces four entries, so hooks set by others
    // stay in place.
    AttrServices services = gAttrServices;
    services.readScaleInfo = ReadScaleInfo;
    services.writeScaleInfo = WriteScaleInfo;
    services.readColorScaleInfo = ReadColorScaleInfo;
    services.writeColorScaleInfo = WriteColorScaleInfo;
    AttrSetHooks(services);
}
