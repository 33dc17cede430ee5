// A scale as a whole: its limits, its style items, the ring texts that label
// a slide's scale, its marker list kept in order, the tracking of thumbs,
// needles and markers, and the services it gives the lower layers
// (graphs/scalelimits.h).
#include "graphs/scalelimits.h"

#include <cmath>
#include <cstring>

#include "controls/ctldrawhooks.h"
#include "controls/numeric.h"
#include "controls/slidemouse.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphs/graphservices.h"
#include "graphs/markers.h"
#include "graphs/plotsup3.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/scalemap.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/eventq.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "scalelimits";
constexpr float64 kTwoPi = 6.283185307179586;

// Linear spacing that would walk more ticks than this, or logarithmic
// spacing of more decades, is broken.
constexpr float64 kMaxLinearSteps = 1000;
constexpr float64 kMaxLogSteps = 100;

// Infinities and NaN both fail this test, so callers need no separate check for either.
bool Finite(float64 v) { return ClassifyFloatNumber(&v, numFloat64) == floatFinite; }

uint32 FlagsOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
int32 OwnerOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->owner; }
int32 PartIDOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->partID; }

// Equal limits v made a span around v: 0 to -1..1, else 10% on each side,
// with fallbacks where 1.1v overflows or equals 0.9v.
void Widen(float64 v, float64 *lo, float64 *hi) {
    // Scaling 0 by any factor leaves 0, so the percentages below would give an empty span here.
    if (v == 0) {
        *lo = -1;
        *hi = 1;
        return;
    }
    // 50 becomes 45..55. For -50 the far end is -55 and the near end -45.
    const float64 out = 1.1 * v, in = 0.9 * v;
    float64 far = out;
    // Where 1.1v overflows, 1.01v is tried and then v itself, with 0.9v still giving the span its
    // width. The smallest denormal rounds to itself under both factors, so its far end is taken
    // ten times as large.
    if (!Finite(out)) far = Finite(1.01 * v) ? 1.01 * v : v;
    else if (out == in) far = 10 * out;
    // For a negative v the far end is the lower one, so the ends change places to keep lo below
    // hi.
    if (v < 0) {
        *lo = far;
        *hi = in;
    } else {
        *lo = in;
        *hi = far;
    }
}

// Whether the spacing of the record walks too many ticks (or cannot walk at
// all: an increment that is not positive and finite).
bool SpacingBroken(const ScaleData &s, bool ringTexts) {
    // Tested first because both step counts below depend on inc as a divisor.
    if (!Finite(s.inc) || !(s.inc > 0)) return true;
    if (s.mapping == 0) {
        if (ringTexts) return false;
        // The absolute value covers inverted limits, where max lies below min. 0..2000 with inc 1
        // makes 2000 steps and is broken; with inc 2 it makes exactly 1000 and passes.
        return std::fabs(std::trunc((s.max - s.min) / s.inc)) > kMaxLinearSteps;
    }
    // A logarithmic step multiplies by inc, so 1 to 1000000 with inc 10 is about 6 steps. An
    // increment of 1 has logarithm 0, which makes the quotient infinite for differing positive
    // limits and so broken.
    return std::fabs(std::trunc(std::log(s.max / s.min) / std::log(s.inc))) > kMaxLogSteps;
}

// The ring texts of the scale's owner, when the owner labels its scale with
// them.
bool ShowsRingTexts(ObjHeap heap, int32 scale) {
    // Scales with another part ID, such as a graph's x and y scales, fail here. The owner's class
    // is tested before its flags, so the text-label bit is read only on slides and colour ramps.
    const int32 owner = OwnerOf(heap, scale);
    if (!owner || PartIDOf(heap, scale) != kPartScale) return false;
    const DpID c = ObjDpID(heap, owner);
    if (!ClassInheritsFrom(c, kClassSlide) && !ClassInheritsFrom(c, kClassColorRamp)) return false;
    return (FlagsOf(heap, owner) & kSlideTextLabels) != 0;
}

// The ring-text part of a control's first digital display; 0 when it has
// none.
int32 RingTextPart(ObjHeap heap, int32 control) {
    const int32 display = FindPart(heap, control, kPartDigDisplay, 0);
    return display ? FindPart(heap, display, kPartRingTexts, 0) : 0;
}

UHandle TextListOf(ObjHeap heap, int32 texts) { return ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get(); }

}  // namespace

// ---- Limits ----

extern "C" int32 LooseFit(const ScaleData &s, float64 *a, float64 *b) {
    // Moves the limits outward to multiples of inc, or to powers of it on a logarithmic scale, and
    // returns 1 when either moved. It expects *a to be the lower limit; callers with an inverted
    // scale swap before and after. Unusable input returns 0 and leaves both limits as they were.
    float64 c, d;
    if (s.mapping == 0) {
        if (!(s.inc > 0) || !Finite(s.inc)) return 0;
        // With inc 10, limits 3 and 47 give c = 0 and d = 40, and d then steps up to 50. A limit
        // of 50 stays at 50, since the tolerant comparison sees nothing beyond it.
        c = std::floor(*a / s.inc) * s.inc;
        // Rounding in the quotient can put the multiple above the limit, so it is taken one
        // increment further down.
        if (SloppyIsGT(c, *a)) c -= s.inc;
        d = std::floor(*b / s.inc) * s.inc;
        if (SloppyIsGT(*b, d)) d += s.inc;
    } else {
        // An increment of 1 would make the divisor l zero, and limits of zero or below have no
        // logarithm.
        if (!(s.inc > 1) || !Finite(s.inc) || !(*a > 0) || !(*b > 0)) return 0;
        const float64 l = std::log10(s.inc);
        // With inc 10, limits 3 and 250 give c = 1 and d = 100, and d is then multiplied up to
        // 1000.
        c = std::pow(10.0, std::floor(std::log10(*a) / l) * l);
        if (SloppyIsGT(c, *a)) c /= s.inc;
        d = std::pow(10.0, std::floor(std::log10(*b) / l) * l);
        if (SloppyIsGT(*b, d)) d *= s.inc;
    }
    // A candidate replaces its limit only if it lies strictly outside and is finite, so the range
    // never shrinks and an overflowing end keeps its old value.
    int32 moved = 0;
    if (c < *a && Finite(c)) {
        *a = c;
        moved = 1;
    }
    if (d > *b && Finite(d)) {
        *b = d;
        moved = 1;
    }
    return moved;
}

// Puts the wanted limits in order, compares them with the record, stores and lays out on a change,
// then widens a loose scale and repairs a broken increment. The return value is 0 on every path,
// so callers learn of a change through changed.
extern "C" int32 SetScaleLimits(ObjHeap heap, int32 scale, float64 newMin, float64 newMax, int32 noLooseFit,
                                int32 force, int32 *changed) {
    if (changed) *changed = 0;
    const int32 ref = ScaleDataRef(heap, scale);
    ScaleData s;
    if (!GetScaleData(heap, ref, &s)) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 0;
    }
    // A limit that is not finite means that the record's own limit at that end is kept.
    if (!Finite(newMin)) newMin = s.min;
    if (!Finite(newMax)) newMax = s.max;
    float64 lo = newMin, hi = newMax;
    if (lo == hi) Widen(lo, &lo, &hi);
    else if (lo > hi) std::swap(lo, hi);

    const uint32 flags = FlagsOf(heap, scale);
    // A round scale is not widened to whole increments, and a caller can forbid it with noLooseFit
    // when the ends must stay exact.
    const bool loose = (flags & kScaleLooseFit) && !(flags & kScaleRound) && !noLooseFit;
    float64 cmpLo = lo, cmpHi = hi;
    // The record of a loose scale holds widened limits, so the request is widened before
    // comparing. With 0..50 and inc 10 on record, a request for 3..47 counts as no change.
    if (loose) LooseFit(s, &cmpLo, &cmpHi);
    bool moved;
    if (!(s.min > s.max)) {
        moved = !(SloppyIsEQ(s.min, cmpLo) && SloppyIsEQ(s.max, cmpHi));
        if (moved) {
            // The limits are stored unwidened; the fit is made after LabelCalc, with the increment
            // then on record.
            s.min = lo;
            s.max = hi;
        }
    } else {
        // An inverted scale keeps its direction whatever order the caller used: a record of 10..0
        // asked for 0..20 becomes min 20, max 0.
        moved = !(SloppyIsEQ(s.min, cmpHi) && SloppyIsEQ(s.max, cmpLo));
        if (moved) {
            s.min = hi;
            s.max = lo;
        }
    }

    if (moved || force) {
        // LabelCalc gets no record and works from the heap, so the new limits must be stored
        // before it runs. Invalidating before the layout covers the area the scale occupied until
        // now.
        PutScaleData(heap, ref, s);
        oInvalidate(heap, scale, 0);
        LabelCalc(heap, scale, -2, 0, nullptr);
        // The local copy is stale after LabelCalc. Without this reload the final PutScaleData
        // would write the old spacing back.
        if (!GetScaleData(heap, ref, &s)) return 0;
        if (loose) {
            const bool inverted = s.min > s.max;
            // LooseFit needs ascending limits, so an inverted pair is swapped for the call and
            // swapped back. The tick start takes the low end in both directions.
            float64 a = inverted ? s.max : s.min, b = inverted ? s.min : s.max;
            if (LooseFit(s, &a, &b)) {
                s.min = inverted ? b : a;
                s.max = inverted ? a : b;
                s.start = a;
            }
        }
    }

    // This runs even when the limits did not move, so a bad increment already on record is
    // replaced by any call that gets this far.
    if (SpacingBroken(s, ShowsRingTexts(heap, scale))) {
        DBPrintf("min %{fD}f, max %{fD}f, incr %{fD}f", &s.min, &s.max, &s.inc);
        // An empty 0..0 range offers no span to divide, so it is opened to 0..10 before an
        // increment is chosen.
        if (s.min == 0 && s.max == 0) s.max = 10;
        // A round step of the span: the truncated span would be 0 for a
        // span below 1 and leave the tick walk standing still.
        const int32 count = ScaleMaxMarkers(heap, scale, (flags & kScaleRound) != 0);
        s.inc = s.mapping == 0 ? NiceIncrement(s.min, s.max, count, -1, 0) : LogNiceIncrement(s.min, s.max, count, 0);
        s.start = s.min;
    }
    PutScaleData(heap, ref, s);
    // The box is recomputed from the stored record, and the invalidation after it covers the area
    // the scale now takes.
    ScaleCalcBBox(heap, scale);
    oInvalidate(heap, scale, 0);
    // Tells whether the requested limits differed from the record. A forced layout or a repaired
    // increment alone still reports 0.
    if (changed) *changed = moved ? 1 : 0;
    return 0;
}

extern "C" int32 GetLScaleLimits(ObjHeap heap, int32 control, float64 *min, float64 *max, int32 *pixStart,
                                 int32 *pixEnd) {
    // Returns 1 when the scale runs against the usual direction: values growing leftwards on a
    // horizontal scale or downwards on a vertical one. Without a scale or its record it returns 0
    // and leaves the outputs untouched, so callers should preset them.
    const int32 scale = FindPart(heap, control, kPartScale, 0);
    if (!scale) return 0;
    ScaleData s;
    if (!GetScaleData(heap, ScaleDataRef(heap, scale), &s)) return 0;
    if (min) *min = s.min;
    if (max) *max = s.max;
    if (pixStart) *pixStart = s.pixStart;
    if (pixEnd) *pixEnd = s.pixEnd;
    // A vertical scale 0..10 from pixel 120 to pixel 20 ascends in value but not in pixels and
    // gives 0. A horizontal one needs both ascending, or both descending, for 0.
    const bool ascending = s.min < s.max, pixAscending = s.pixStart < s.pixEnd;
    if (FlagsOf(heap, scale) & kScaleHorizontal) return ascending != pixAscending;
    return ascending == pixAscending;
}

extern "C" int32 LogMappingIsValid(ObjHeap heap, int32 scale) {
    const int32 owner = OwnerOf(heap, scale);
    // The class is compared exactly, so a scale owned by anything but this very class may be
    // logarithmic.
    if (!owner || ObjDpID(heap, owner) != kClassGraph) return 1;
    const int32 kind = int16(ObjField<be16>(heap, owner, kGraphKindAt));
    const bool intensityGraph = kind == 3 || kind == 4;
    const int32 part = PartIDOf(heap, scale);
    // The x scale is refused for a wider range of kinds than the y scale: kind 102 bars a
    // logarithmic x scale only, kind 105 bars both.
    if (part == kPartXScale && ((kind >= 101 && kind <= 199) || intensityGraph)) return 0;
    if (part == kPartYScale && (intensityGraph || (kind >= 104 && kind <= 106))) return 0;
    return 1;
}

// ---- Style ----

extern "C" int32 ScaleStyleItem(ObjHeap heap, int32 scale, int32 *itemOut, const int32 *itemIn, int32 *ok) {
    // One function reads and sets: a null itemIn reports the current item through itemOut,
    // otherwise *itemIn is applied and ok tells whether it was in 1..9. Applying an item changes
    // flag bits and nothing else; there is no layout or invalidation here.
    const uint32 flags = FlagsOf(heap, scale);
    if (!itemIn) {
        int32 item;
        if (flags & kFPObjHidden) {
            item = 6;
        } else {
            // Labels give the base 1 (all), 2 (limits) or 3 (none), and the ticks add to it. Limit
            // labels with limit and minor ticks make 2 + 6 = 8.
            item = (flags & kScaleInnerLabels) ? 1 : (flags & kScaleLimitLabels) ? 2 : 3;
            if (!(flags & kScaleLimitTicks)) item += 3;
            if (flags & kScaleMinorTicks) item += 6;
        }
        if (itemOut) *itemOut = item;
        return 0;
    }
    const int32 item = *itemIn;
    if (item < 1 || item > 9) {
        if (ok) *ok = 0;
        return 0;
    }
    uint32 next;
    if (item == 6) {
        // Hiding leaves the tick and label bits in place; any other item clears the hidden bit and
        // rebuilds those bits from scratch.
        next = flags | kFPObjHidden;
    } else {
        next = flags & ~(kScaleStyleBits | kFPObjHidden);
        if (item == 1 || item == 4 || item == 7) next |= kScaleLimitLabels | kScaleInnerLabels;
        if (item == 2 || item == 5 || item == 8) next |= kScaleLimitLabels;
        // Items 4 and 5 show labels without ticks. Item 2 has ticks at the limits alone, so it
        // gets no inner ticks.
        if (item <= 3 || item >= 7) {
            next |= kScaleLimitTicks;
            if (item != 2) next |= kScaleInnerTicks;
        }
        if (item >= 7) next |= kScaleMinorTicks;
    }
    if (next != flags) ObjAt(heap, scale)->flags = next;
    if (ok) *ok = 1;
    return 0;
}

// ---- Ring texts ----

extern "C" UHandle GetScalePtr(ObjHeap heap, int32 scale) {
    // Null tells the caller that the scale is labelled with numbers, or that its owner has no
    // display with ring texts.
    if (!ShowsRingTexts(heap, scale)) return nullptr;
    const int32 texts = RingTextPart(heap, OwnerOf(heap, scale));
    return texts ? TextListOf(heap, texts) : nullptr;
}

// Copies the items of the display with ordinal source to the control's other ring displays, then
// marks the ring texts of all its displays for redrawing, those of the source included. Without
// that display nothing happens.
extern "C" void UpdateRings(ObjHeap heap, int32 control, int32 source) {
    const int32 from = FindPart(heap, control, kPartDigDisplay, source);
    if (!from) return;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, control)); i++) {
        // The parts list is fetched anew on each pass, so nothing taken from it is held across the
        // item copy.
        const int32 display = ListEntry(heap, ObjPartsList(heap, control), i);
        if (PartIDOf(heap, display) != kPartDigDisplay) continue;
        if (display != from && ObjDpID(heap, from) == kClassRing && ObjDpID(heap, display) == kClassRing)
            StdRingCopyAllItems(heap, from, heap, display);
        if (const int32 texts = FindPart(heap, display, kPartRingTexts, 0)) {
            SetObjFlag(heap, texts, kFPObjRedoOverlap);
            oInvalidate(heap, texts, 0);
        }
    }
}

// Fits a text-labelled slide's scale to its number of ring texts, then recomputes and redraws the
// scale. The reply is the same whether or not there is a scale.
extern "C" int32 RedrawScale(ObjHeap heap, int32 control) {
    const int32 scale = FindPart(heap, control, kPartScale, 0);
    if (!scale) return kReplyBoundsChanged;
    if (ClassInheritsFrom(ObjDpID(heap, control), kClassSlide) && (FlagsOf(heap, control) & kSlideTextLabels)) {
        const UHandle list = GetScalePtr(heap, scale);
        const int32 n = list ? RingTextCount(reinterpret_cast<CPStrHandle>(list)) : 0;
        // Each text sits at its index: 5 texts give 0..4, while one text or none gives 0..1 to
        // keep a span. Loose fit is off so that the ends stay on items, and the call is forced
        // because the texts can change while their number does not.
        SetScaleLimits(heap, scale, 0, n - 1 > 1 ? n - 1 : 1, 1, 1, nullptr);
    }
    // Invalidated on both sides of the recalculation, so the old area is erased as well as the new
    // one drawn.
    oInvalidate(heap, scale, 0);
    ScaleCalcBBox(heap, scale);
    oInvalidate(heap, scale, 0);
    oSize(heap, control, nullptr, 0);
    return kReplyBoundsChanged;
}

// Copies nothing: it asserts that a scale labelled by ring texts has a display holding them, and
// returns 0 in every case.
extern "C" int32 ScaleRingTextBackup(ObjHeap heap, int32 scale) {
    if (!ShowsRingTexts(heap, scale)) return 0;
    const int32 owner = OwnerOf(heap, scale);
    if (!FindPart(heap, owner, kPartDigDisplay, 0)) DBAssert(kDBSource, __LINE__, "a ring-text scale without display");
    else if (!RingTextPart(heap, owner)) DBAssert(kDBSource, __LINE__, "a ring-text scale without ring texts");
    return 0;
}

// ---- Marker order ----

extern "C" int32 CompareMarkerValues(const void *a, const void *b) {
    // A marker element begins with its 8-byte value, copied out because elements packed in a list
    // need not be aligned for a float64.
    float64 x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const float64 d = x - y;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Sorts the markers in place by value and stretches the limits to the outermost ones. Returns 1
// when the limits changed; an empty list leaves them alone.
extern "C" int32 SortMarkerList(ObjHeap heap, int32 scale) {
    const UPtr rec = ScaleRecord(heap, scale);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 0;
    }
    const int32 n = MarkerListCount(rec);
    if (n < 1) return 0;
    UHandle list = LoadHandleSlot(rec + kScaleMarkersAt);
    QSort(*list + kScaleMarkersFirstAt, n, kScaleMarkerSize, CompareMarkerValues);
    // With a colour table the markers are put in order, but the limits are not taken from them.
    if (FlagsOf(heap, scale) & kScaleColorTable) return 0;
    float64 first, last;
    // After the sort the extremes are the end elements: markers 7, 2, 5 give limits 2..7. They are
    // copied to locals so that no pointer into the list is needed during SetScaleLimits.
    std::memcpy(&first, *list + kScaleMarkersFirstAt, 8);
    std::memcpy(&last, *list + kScaleMarkersFirstAt + (n - 1) * kScaleMarkerSize, 8);
    int32 changed = 0;
    // Loose fit is off to keep the limits exactly on the outer markers. A single marker at 50
    // gives equal limits, which are widened to 45..55.
    SetScaleLimits(heap, scale, first, last, 1, 0, &changed);
    return changed;
}

// ---- Slide and knob tracking ----

namespace {

constexpr uint32 kKnobAbsoluteTracking = 0x1000000;

// The knob's drag: the angle last turned to and the offset between the
// grabbing point's angle and the needle's.
float64 gKnobLastAngle = 0;
// Both values are set at the mouse-down and read by the later steps, so a drag has to begin with
// that event, and just one knob can be dragged at a time.
float64 gKnobGrabOffset = 0;

// The numeric type code of a slide's values (of its elements for a
// cluster); 0 when it has none the scales convert.
int32 SlideCode(ObjHeap heap, int32 slide) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, slide)->typeID);
    if (!td) return 0;
    td = SkipTypeDefPtr(td);
    // A cluster is judged by its first element, whose type stands for the values of all the
    // thumbs.
    if (TDTypeCode(td) == tdCluster) {
        uint8 base = 0;
        if (!IndexClustPtr(&td, &base, 0)) return 0;
        td = SkipTypeDefPtr(td);
    }
    const int32 code = TDTypeCode(td) & ~0x10;
    return code >= numInt8 && code <= numFloatExt ? code : 0;
}

// Whether the slide's digital display of the active thumb is a ring whose
// item of index is disabled (never in edit mode).
bool RingItemRefused(ObjHeap heap, int32 slide, int32 thumb, float64 index) {
    // Each check that finds no usable ring table returns false, so a value is refused only when
    // its item is positively marked as disabled.
    if (PanelEditMode(heap)) return false;
    const int32 display = FindPart(heap, slide, kPartDigDisplay, thumb);
    if (!display || ObjDpID(heap, display) != kClassRing) return false;
    const UPtr slot = GetRingData(heap, display);
    if (!slot) return false;
    // The value is rounded to an item index, so 2.4 asks about item 2.
    const int32 i = RoundToInt<int32>(index);
    UHandle table = LoadHandleSlot(slot);
    if (i < 0 || !table || DSCheckHandle(table) != mgNoErr || !*table) return false;
    const int32 size = DSGetHandleSize(table);
    // The table is a 4-byte count followed by one 4-byte word per item. Item 2 is read at offset
    // 12 and needs a size of at least 16, so the handle's real size is checked as well as the
    // count.
    if (size < 4 || i >= LoadI32(*table) || (size - 4) / 4 <= i) return false;
    return (uint32(LoadI32(*table + 4 + 4 * i)) & kRingItemDisabled) != 0;
}

bool TrackingStep(intptr_t what) { return what == weMouseDown || what == weMouseMove || what == weMouseIdle; }

// The knob's step: the new value in next; false when the needle stays.
bool KnobStep(ObjHeap heap, int32 knob, int32 ref, int32 code, ActionRec *rec, const void *value, uint8 *next) {
    if (rec->partID != kPartThumb && rec->partID != kPartHousing && rec->partID != kPartFill) return false;
    const Point pt = ActionEventPoint(*rec);
    float64 angle = 0;
    InvRMapPoint(heap, ref, &pt, &angle);
    if (rec->event.what == weMouseDown) {
        // The needle's angle: the direction of its value, far out on the
        // dial, where rounding to a pixel moves it least.
        Point at{};
        // The point is computed from value, which at the press still holds the knob's current
        // value.
        RMap(heap, ref, code, 10000, value, &at);
        InvRMapPoint(heap, ref, &at, &gKnobLastAngle);
        gKnobGrabOffset = angle - gKnobLastAngle;
    }
    // Relative tracking keeps the needle from jumping to the pointer: grabbed at 1.25 with the
    // needle at 1.0, a move to 1.5 turns it to 1.25. With the flag set, the needle takes the
    // pointer's own angle.
    if (!(FlagsOf(heap, knob) & kKnobAbsoluteTracking)) {
        angle -= gKnobGrabOffset;
        // Subtracting the offset can leave the circle at either end, so the angle is brought back
        // by one turn.
        if (angle < 0) angle += kTwoPi;
        else if (angle > kTwoPi) angle -= kTwoPi;
    }
    if (angle == gKnobLastAngle) return false;
    InvRMapAngle(heap, ref, code, angle, next);
    gKnobLastAngle = angle;
    return true;
}

// The slide's step: a hit on the housing or a fill is moved to the active
// thumb; the thumb's position along the slide maps to next.
bool SlideStep(ObjHeap heap, int32 slide, int32 ref, int32 code, int32 active, PathSeg *seg, ActionRec *rec,
               uint8 *next) {
    if (rec->partID == kPartHousing || rec->partID == kPartFill) {
        const int32 thumb = FindPart(heap, slide, kPartThumb, active);
        if (!thumb) {
            DBAssert(kDBSource, __LINE__, "a slide without the thumb of its active value");
            return false;
        }
        // The segment below names the thumb from now on.
        seg->mode = kPathPart;
        // The segment stores the thumb's place in the parts list, not its ordinal, and the record
        // is changed to match so that both name the same thumb.
        seg->index = ObjListSearch(heap, ObjPartsList(heap, slide), thumb);
        if (seg[1].kind) seg[1].object = thumb;
        rec->partID = kPartThumb;
        rec->partOrd = active;
    }
    if (rec->partID != kPartThumb) return false;
    const Point pt = ActionEventPoint(*rec);
    // Only the coordinate along the slide counts; movement across it leaves the value alone.
    int16 pixel = (FlagsOf(heap, slide) & kSlideHorizontal) ? pt.h : pt.v;
    InvMapInRange(heap, ref, code, &pixel, next);
    return true;
}

}  // namespace

// value holds the current value on entry and is overwritten only by an accepted step, with
// *changed then 1. A step passes three tests in turn: the thumb or needle moved, the converted
// bytes differ, and the ring item is not disabled.
extern "C" int32 SlideTrack(ObjHeap heap, int32 slide, PathSeg *seg, ActionRec *rec, void *value, int32 *changed) {
    *changed = 0;
    if (!TrackingStep(rec->event.what) || !value) return 0;
    const int32 code = SlideCode(heap, slide);
    const int32 scale = FindPart(heap, slide, kPartScale, 0);
    if (!scale) {
        DBAssert(kDBSource, __LINE__, "a slide without its scale");
        return 0;
    }
    if (!code) return 0;
    const int32 ref = ScaleDataRef(heap, scale);
    const int32 active = ObjField<be32>(heap, slide, kSlideActiveThumbAt);
    // The new value is built aside, so a refused step leaves the caller's value untouched. The
    // buffer is in the slide's own numeric type, hence its size and alignment.
    alignas(16) uint8 next[16] = {};
    const bool moved = ObjDpID(heap, slide) == kClassKnob ? KnobStep(heap, slide, ref, code, rec, value, next)
                                                          : SlideStep(heap, slide, ref, code, active, seg, rec, next);
    if (!moved) return 0;
    const int32 size = NumSize(code);
    // With an integer type several neighbouring pixels map to the same value, and those moves end
    // here.
    if (std::memcmp(next, value, size_t(size)) == 0) return 0;
    if (RingItemRefused(heap, slide, active, NumToDouble(code, next))) return 0;
    std::memcpy(value, next, size_t(size));
    // The check hook runs after the new value is stored, and not at all for refused steps.
    gCheckReplyHooks.digDispRngCheck(heap, slide);
    *changed = 1;
    return 0;
}

// ---- Marker and label drags ----

namespace {

// The drag of a marker, a limit label or the increment: the last point, the
// value at the press, the last scaled value and the first tick at the press.
Point gMarkerLastPoint{};
// For a marker this is the marker's value, for a spacing drag the increment. These variables carry
// the drag from the press to later calls, so phase 1 has to come first.
float64 gMarkerDownValue = 0;
float64 gMarkerLastScaled = 0;
float64 gMarkerDownStart = 0;

void InvalidateLabels(ObjHeap heap, int32 scale) {
    const Rect r = FromStoredRect(ObjField<StoredRect>(heap, scale, kScaleLabelBoundsAt));
    if (WindHandle w = ListedPanelWindow(heap)) WInvalRect(w, &r);
}

}  // namespace

// Phase 1 is the press and phase 2 the end; other phases are moves. drag->labelIndex goes in as
// the label being dragged and comes back as its index after the step, so the caller must pass the
// same structure, or that index, to the next one.
extern "C" int32 ScaleTrackMarker(ObjHeap heap, int32 scale, ScaleMarkerDrag *drag) {
    GetSetCurrentTrack(heap, scale, nullptr, nullptr, 1);
    if (drag->mode == 2) {
        const int32 labels = int16(ObjField<be16>(heap, scale, kScaleLabelCountAt));
        // Ring-text labels only report an item and change nothing. With 5 labels, label 1 gives
        // item 0 and label 3 item 2, while label 0 stands for the last and gives item 4.
        drag->resultIndex = (drag->labelIndex != 0 ? drag->labelIndex : labels) - 1;
        return drag->phase == 2 ? 8 : 9;
    }
    const uint32 flags = FlagsOf(heap, scale);
    const bool round = (flags & kScaleRound) != 0;
    if (round && drag->mode == 0) return 1;
    const int32 ref = ScaleDataRef(heap, scale);
    ScaleData s;
    if (!GetScaleData(heap, ref, &s)) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 1;
    }
    Point pt = drag->where;
    if (!round) {
        // The coordinate across the scale is cleared so that movement in that direction does not
        // count as a move further down.
        if (flags & kScaleHorizontal) pt.v = 0;
        else pt.h = 0;
    }
    const bool markers = (flags & kScaleArbitraryMarkers) != 0;
    int32 result = 1;
    int32 index = drag->labelIndex;
    if (drag->phase == 1) {
        if (markers) {
            // The larger limit is taken whichever way the scale runs, and the smaller one for the
            // other end.
            if (index == kLabelAtMax) gMarkerDownValue = s.min > s.max ? s.min : s.max;
            else if (index == kLabelAtMin) gMarkerDownValue = s.min < s.max ? s.min : s.max;
            else if (const UPtr e = GetScaleMarkerData(heap, scale, index)) std::memcpy(&gMarkerDownValue, e, 8);
            // A limit label has no marker of its own to move, so a copy is made and dragged; the
            // modifier asks for the same on an ordinary marker. The drag then follows the copy's
            // index.
            if ((drag->modifiers & kMarkerDragCopies) || index == kLabelAtMax || index == kLabelAtMin) {
                const int32 copy = DuplicateMarkerListElement(heap, scale, index);
                if (copy < 0) return kReplyMemFull;
                index = copy;
            }
        } else {
            // Without markers the drag sets the spacing, and it is followed through the first
            // inner label. The increment and tick start are kept in case a later step is refused.
            index = kFirstInnerLabel;
            gMarkerDownValue = s.inc;
            gMarkerDownStart = s.start;
        }
        gMarkerLastScaled = gMarkerDownValue;
    } else if (pt.h != gMarkerLastPoint.h || pt.v != gMarkerLastPoint.v) {
        float64 v = 0;
        if (round) {
            float64 angle = 0;
            InvRMapPoint(heap, ref, &pt, &angle);
            InvRMapAngle(heap, ref, numFloat64, angle, &v);
        } else {
            const int16 pixel = (flags & kScaleHorizontal) ? pt.h : pt.v;
            InvMap(heap, ref, numFloat64, &pixel, 1, 1, &v, 8);
        }
        const float64 lo = s.min < s.max ? s.min : s.max, hi = s.min < s.max ? s.max : s.min;
        // Outside the limits the marker returns to its value at the press: with 0..10 and a press
        // at 4, dragging to 12 gives 4.
        if (markers && !(v >= lo && v <= hi)) v = gMarkerDownValue;
        const float64 mult = s.mult == 0 ? 1 : s.mult;
        // LabelCalc is given the value as the labels show it: position 4 with multiplier 2 and
        // offset 1 is 9. A multiplier of 0 counts as 1.
        const float64 scaled = v * mult + s.off;
        if (scaled != gMarkerLastScaled) {
            int32 newIndex = index;
            // Zero from LabelCalc means refused. The record is read again before the old spacing
            // is put into it, so its other fields keep their current values.
            if (!LabelCalc(heap, scale, index, scaled, &newIndex) && GetScaleData(heap, ref, &s)) {
                // A refused increment: the spacing of the press comes back.
                if (!markers) {
                    s.inc = gMarkerDownValue;
                    s.start = gMarkerDownStart;
                    PutScaleData(heap, ref, s);
                }
            } else {
                index = newIndex;
            }
            InvalidateLabels(heap, scale);
            gMarkerLastScaled = scaled;
            result = 0x20281;
        }
    }
    // A final move has been applied above by now. The end of the drag lays out the whole scale,
    // where the moves redraw just the label area, and gives back -1 as no label is being dragged
    // any more.
    if (drag->phase == 2) {
        index = -1;
        oInvalidate(heap, scale, 0);
        ScaleCalcBBox(heap, scale);
        oInvalidate(heap, scale, 0);
        result = 0x20280;
    }
    drag->labelIndex = index;
    gMarkerLastPoint = pt;
    return result;
}

// ---- A numeric's text for its format ----

extern "C" int32 SetNumCtrlK(ObjHeap heap, int32 numeric, int16 format) {
    // An unchanged format skips the resize and its redrawing.
    if (int16(ObjField<be16>(heap, numeric, kNumFmtCodeAt)) == format) return 0;
    ObjField<be16>(heap, numeric, kNumFmtCodeAt) = format;
    return ResizeNumCtrlForK(heap, numeric);
}

extern "C" int32 ResizeNumCtrlForK(ObjHeap heap, int32 numeric) {
    const int32 part = FindPart(heap, numeric, kPartNumText, 0);
    TH t = part ? LabelText(heap, part) : nullptr;
    if (!t) return 0;
    const int32 format = int16(ObjField<be16>(heap, numeric, kNumFmtCodeAt));
    // The range is tested along with the bits because formats below 512 make bits negative, with
    // bit patterns that mean nothing here.
    const bool absoluteTime = format >= 512 && format <= 1536;
    const int32 bits = format - 512;
    // Format 548 leaves bits 36, which has both 0x4 and 0x20 set and takes two lines; 516 leaves 4
    // and takes one.
    const int32 lines = absoluteTime && (bits & 0x4) && (bits & 0x20) ? 2 : 1;
    Rect r = ObjBounds(heap, part);
    const Rect view = (*t)->view;
    // The height around the text view is kept: a part 20 high with a view of 16 has a margin of 4,
    // so two lines of 16 make it 36.
    const int32 margin = (r.bottom - r.top) - (view.bottom - view.top);
    oInvalidate(heap, numeric, 0);
    r.bottom = int16(r.top + lines * LineHeight(heap, numeric, kPartNumText) + margin);
    // The text part is sized first, then the numeric that holds it.
    oSize(heap, part, &r, 0);
    oSize(heap, numeric, nullptr, kPartNumText);
    // The text is looked up again after the resizes instead of reusing the earlier handle, and may
    // be absent by then.
    if ((t = LabelText(heap, part)) != nullptr)
        (*t)->mode = ((*t)->mode & ~kTextKindMask) | (absoluteTime ? kTextKindLineEnds : kTextKindOneLine);
    oInvalidate(heap, numeric, 0);
    return 0;
}

// ---- Services ----

namespace {

MgErr FitRowScale(ObjHeap heap, int32 graph) {
    const int32 scale = FindPart(heap, graph, kPartXScale, 0);
    if (!scale) return mgNoErr;
    ScaleData s;
    if (!GetScaleData(heap, ScaleDataRef(heap, scale), &s)) {
        DBAssert(kDBSource, __LINE__, "a chart's x scale without its record");
        return mgNoErr;
    }
    ScaleCalcBBox(heap, scale);
    int32 changed = 0;
    // Slides the range to begin at 0 and keeps its length, so 20..120 becomes 0..100. An inverted
    // scale passes its absolute span and keeps its direction in SetScaleLimits.
    SetScaleLimits(heap, scale, 0, std::fabs(s.max - s.min), 0, 0, &changed);
    if (changed)
        if (const int32 area = FindPart(heap, graph, kPartScrollBar, 0)) oInvalidate(heap, area, 1);
    return mgNoErr;
}

}  // namespace

// Hands this file's functions to the lower layers through their hook tables. Each table is
// value-initialised, so entries not named here are null when it is passed on.
void ScaleLimitsInstallServices(void) {
    BoundsServices bounds{};
    bounds.getLScaleLimits = GetLScaleLimits;
    BoundsSetHooks(bounds);
    ScaleServices scales{};
    scales.slideTrack = SlideTrack;
    scales.redrawScale = RedrawScale;
    scales.updateRings = UpdateRings;
    ScaleSetHooks(scales);
    EditSelHooks edit{};
    // The lambdas adapt signatures: this one drops the reply bits, and the one for setNumCtrlK
    // narrows the format to 16 bits.
    edit.redrawScale = [](ObjHeap heap, int32 control) { (void)RedrawScale(heap, control); };
    edit.resizeNumToText = ResizeNumCtrlForK;
    EditSelSetHooks(edit);
    CtlDrawHooks draw{};
    draw.scalePtr = [](ObjHeap heap, int32 scale) -> const void * { return GetScalePtr(heap, scale); };
    draw.ownerColorTable = ScaleOwnerColorTable;
    CtlDrawSetHooks(draw);
    ChartAccumServices accum{};
    accum.fitRowScale = FitRowScale;
    ChartAccumSetHooks(accum);
    NumericServices numeric{};
    numeric.setNumCtrlK = [](ObjHeap heap, int32 control, int32 format) {
        return MgErr(SetNumCtrlK(heap, control, int16(format)));
    };
    NumericSetHooks(numeric);
}
