// The walk over a scale's tick positions (ScaleLoop) and what is measured
// and drawn with it: the scale's bounds and label count, its tick
// rectangle and a graph's grid lines.
#include "graphs/scalesup.h"

#include <algorithm>
#include <cmath>

#include "controls/ctldraw.h"
#include "controls/ctldrawhooks.h"
#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "graphics/pens.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/linmap_internal.h"
#include "graphs/markers.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/textrec.h"

namespace {

// A walk stops at this many positions (and a minor-tick run at this many
// ticks): only limits that are not numbers or an increment that does not
// advance get there.
constexpr int32 kMaxPositions = 1000;
// The positions of the largest spacing the limits accept (1000 increments
// over the span: 1001 inner positions and the two limits), which a walk
// must never report.
constexpr int32 kMaxWalkPositions = kMaxPositions + 3;

// Coordinates are summed in 64 bits (a position from bad data saturates to
// the int32 range) and pinned to the int16 range where they are stored.
int64 Trunc32(float64 x) { return TruncToInt<int32>(x); }
// Clamps rather than wraps: 40000 becomes 32767, so an off-range part stays on the side it belongs
// to.
int16 Pin(int64 x) { return int16(std::clamp<int64>(x, -32768, 32767)); }

// Point holds v before h, so the vertical middle comes first.
Point Centre(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }

// Moves a part by (dh, dv), telling its image.
void OffsetPart(ObjHeap heap, int32 part, int64 dh, int64 dv) {
    // An unmoved part is left alone, which spares its image and its stored bounds a needless
    // update.
    if (!dh && !dv) return;
    Rect r = ObjBounds(heap, part);
    const Point delta{Pin(dv), Pin(dh)};
    OffsetCosm(&r, ObjField<be32>(heap, part, kCosmImageAt), &delta);
    SetObjBounds(heap, part, r);
}

// The marker list's value of label index (2 and up): entry index - 2.
// Returns: false when the list has no such entry.
bool MarkerValue(ObjHeap heap, int32 scale, int32 index, float64 *v) {
    // Used by the walk to step through arbitrary markers; a false result is how it learns that the
    // list is exhausted and the larger limit comes next.
    const UPtr rec = ScaleRecord(heap, scale);
    if (!rec || index < kFirstInnerLabel) return false;
    const int32 n = MarkerListCount(rec);
    if (index - kFirstInnerLabel >= n) return false;
    UHandle list = LoadHandleSlot(rec + kScaleMarkersAt);
    *v = LoadNum<float64>(*list + kScaleMarkersFirstAt + (index - kFirstInnerLabel) * kScaleMarkerSize);
    return true;
}

// The label part's text record held aside for an edit: the label under
// edit keeps its text, and the walk writes into a copy.
class HeldLabel {
public:
    // Saves the label's bounds and, if possible, parks its text in the heap header's stashedText
    // while a duplicate takes its place. Without a text, a panel heap or a duplicate, only the
    // bounds are held and parked_ stays null. The destructor undoes this at the end of the walk.
    HeldLabel(ObjHeap heap, int32 label, bool hold, int32 mode) : heap_(heap), label_(label), mode_(mode) {
        if (!hold) return;
        held_ = true;
        saved_ = ObjBounds(heap, label);
        const TH t = LabelText(heap, label);
        if (!t || !IsPanelHeap(heap)) return;
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        // A text already stashed means that a copy is in place; stashing again would overwrite the
        // only reference to the original.
        if (!ext || ext->stashedText.get()) return;
        const TH copy = TDuplicate(t, nullptr);
        if (!copy) return;
        ext->stashedText = reinterpret_cast<UHandle>(t);
        ObjAt<LabelRec>(heap, label)->text = reinterpret_cast<UHandle>(copy);
        parked_ = t;
    }
    // Ends in one of three ways: with no copy made, the text just gets its rectangle back; while
    // the label is the installed text object and the walk draws, the copy stays; otherwise the
    // copy is disposed of and the parked original returns.
    ~HeldLabel() {
        if (!held_) return;
        const TH t = LabelText(heap_, label_);
        SetObjBounds(heap_, label_, saved_);
        Rect inner = saved_;
        // The label part is one pixel larger than its text on each side, the same margin that
        // SizeLabel adds.
        DInsetRect(&inner, 1, 1);
        if (!parked_) {
            if (t) TSetRect(t, &inner);
            return;
        }
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap_));
        if (ext && int32(ext->installedTextObj) == label_ && (mode_ & kScaleLoopDrawing)) {
            // The edit goes on in the copy, which now shows the edited text.
            if (t) TSetRect(t, &inner);
            return;
        }
        if (t) TDispose(t);
        // The walk left the edited label blank, so the parked text is drawn here to show it again,
        // provided the panel has a window.
        if ((mode_ & kScaleLoopDrawing) && PanelWindow(reinterpret_cast<UHandle>(heap_))) TDraw(parked_);
        ObjAt<LabelRec>(heap_, label_)->text = reinterpret_cast<UHandle>(parked_);
        // Clearing the stash lets the next walk park a text again.
        if (ext) ext->stashedText = nullptr;
    }
    // The destructor puts back or disposes of a text, so a second owner of the same state would do
    // it twice.
    HeldLabel(const HeldLabel &) = delete;
    HeldLabel &operator=(const HeldLabel &) = delete;
    // Whether the walk writes into a copy (the label under edit then gets
    // an empty text while drawing).
    bool copied() const { return parked_ != nullptr; }

private:
    ObjHeap heap_;
    int32 label_;
    int32 mode_;
    bool held_ = false;
    Rect saved_{};
    TH parked_ = nullptr;
};

// The walk's fixed facts.
struct Walk {
    ObjHeap heap;
    int32 scale;
    ScaleData s;
    // The style the walk obeys, which can differ from the object's flags: tick bits in mode
    // replace it, and a hidden scale has none.
    uint32 style;
    // On a round scale horizontal has another meaning: ticks and labels lie inside the arc instead
    // of outside.
    bool round, horizontal, log, markers;
    // lo and hi are the limits in order, while s.min and s.max keep the scale's direction. span
    // follows that direction and is negative when max is below min; on a logarithmic scale it is
    // the logarithm of the ratio.
    float64 lo, hi, span;
    int32 mode;
    CPStrHandle rings;
    int32 ringCount;
    // Set only with ring texts; asked whether a ring item is disabled.
    int32 digDisplay;
};

// Position of value v into the record: an angle on a round scale, a pixel
// on a straight one.
void Position(const Walk &w, float64 v, ScaleLoopRec *rec) {
    if (w.round) {
        // f is the share of the way from min to max, and the angle falls as it grows, so values
        // run clockwise. For limits 0 and 10, start angle 4 and sweep 2, the value 2.5 gives f =
        // 0.25 and the angle 3.5.
        const float64 f = w.log ? std::log(v / w.s.min) / w.span : (v - w.s.min) / w.span;
        const float64 angle = w.s.startAngle - w.s.sweepAngle * f;
        rec->sin = std::sin(angle);
        rec->cos = std::cos(angle);
    } else {
        ScaleDataMap(w.s, numFloat64, &v, 8, 1, &rec->pixel, 2);
    }
}

// The text of the label at index i and value v into buf.
// Returns: its length.
int32 LabelString(const Walk &w, int32 i, float64 v, char *buf, int32 size, int32 *disabled) {
    *disabled = 0;
    if (w.rings) {
        // The walk visits the larger limit as index 0 and the smaller as index 1, so index 0 takes
        // the last text and the others follow from the first. With 4 texts, indexes 0, 1, 2, 3
        // take items 3, 0, 1, 2.
        const int32 item = i == 0 ? w.ringCount - 1 : i - 1;
        if (item < 0 || item >= w.ringCount) return 0;
        const PStr p = CPStrIndex(w.rings, item);
        const int32 n = std::min<int32>(p ? p[0] : 0, size);
        std::copy(p + 1, p + 1 + n, buf);
        if (w.digDisplay) *disabled = RingItemDisabled(w.heap, w.digDisplay, item);
        return n;
    }
    // Labels show the scaled value, not the raw one: with mult 2 and off 10, the position 3 is
    // labelled 16. A format that is not known falls back to 0.
    const float64 label = v * w.s.mult + w.s.off;
    const int32 format = int16(ObjField<be16>(w.heap, w.scale, kScaleFormatAt));
    return NumToText(&label, numFloat64, ScaleLabelFormatKnown(format) ? format : 0, buf, size);
}

// Sizes the label part to text (when it follows its text) and puts the
// text into it. Returns: the label part's rect.
Rect SizeLabel(ObjHeap heap, int32 label, const char *text, int32 n) {
    const TH t = LabelText(heap, label);
    if (t && (ObjAt(heap, label)->flags & kLabelWidthFollowsText)) {
        // The text is switched to the self-sizing kind just for the replacement, so that its
        // rectangle can be read back; the former mode is restored before returning.
        const int32 mode = TGetMode(t);
        TSetMode(t, (mode & ~kTextKindMask) | kTextKindSized, 0);
        (void)TReplaceText(t, text, n);
        Rect r{};
        TGetRect(t, &r, nullptr);
        TSetMode(t, mode, 0);
        // Widened by one pixel on each side, the margin that other code takes off again before it
        // compares or restores the text's rectangle.
        DInsetRect(&r, -1, -1);
        SetObjBounds(heap, label, r);
        return r;
    }
    if (t) (void)TReplaceText(t, text, n);
    return ObjBounds(heap, label);
}

// Moves the label part (and its text) to the position in rec.
void PlaceLabel(const Walk &w, int32 label, const ScaleLoopRec *rec, float64 tickExtent) {
    Rect r = ObjBounds(w.heap, label);
    const Point c = Centre(r);
    int64 dh = 0, dv = 0;
    if (w.round) {
        // Half the label's extent along the radius, so that its near edge rather than its centre
        // meets the circle. A label 10 high and 30 wide at angle 0 gives 15; at a quarter turn, 5.
        // Inside the arc it is negative.
        float64 q = (RectHeight(&r) * std::fabs(rec->sin) + RectWidth(&r) * std::fabs(rec->cos)) * 0.5;
        if (w.horizontal) q = -q;
        float64 radius = w.s.radius + q;
        // tickExtent carries the same sign as q, negative inside, so adding it pushes the label
        // past the tick in either case.
        if (w.style & kScaleAnyTicks) radius += tickExtent;
        dh = int64(w.s.center.h) + Trunc32(radius * rec->cos + 0.5) - c.h;
        // Pixels grow downward while the sine grows upward, hence the subtraction.
        dv = int64(w.s.center.v) - Trunc32(radius * rec->sin + 0.5) - c.v;
    } else if (w.horizontal) {
        // On a straight scale only the coordinate along the axis changes; the distance from the
        // axis stays as the part has it.
        dh = rec->pixel - c.h;
    } else {
        dv = rec->pixel - c.v;
    }
    if (!dh && !dv) return;
    DOffsetRect(&r, Pin(dh), Pin(dv));
    SetObjBounds(w.heap, label, r);
    // The text record has its own rectangle and must move by the same amount, or it would be drawn
    // at the former position.
    if (const TH t = LabelText(w.heap, label)) TOffsetRect(t, Point{Pin(dv), Pin(dh)});
}

// The first inner label index: past the markers at or below the smaller
// limit on a scale with arbitrary markers.
int32 FirstInner(const Walk &w) {
    // With markers 0, 5, 10 and a smaller limit of 0, entry 0 is passed over and the result is 3,
    // the label index of the marker 5. The limit itself is already visited as index 1.
    int32 i = kFirstInnerLabel;
    if (!w.markers) return i;
    float64 v;
    while (i - kFirstInnerLabel < kMaxPositions && MarkerValue(w.heap, w.scale, i, &v) && v <= w.lo) i++;
    return i;
}

// Counts each position that is not a minor tick, whether or not its label is shown. Returning 0
// keeps the walk going.
int32 CountLabels(ObjHeap heap, int32 scale, ScaleLoopRec *rec) {
    if (!(rec->what & kScaleWhatMinor)) {
        be16 &n = ObjField<be16>(heap, scale, kScaleLabelCountAt);
        n = int16(int16(n) + 1);
    }
    return 0;
}

int32 TickRectCallback(ObjHeap heap, int32, ScaleLoopRec *rec) {
    // The walk passes rect through untouched; ScaleTickRect hands in its result there, so this
    // callback may write to it.
    Rect *out = const_cast<Rect *>(rec->rect);
    auto add = [&](int32 part) {
        if (!part) return;
        const Rect r = ObjBounds(heap, part);
        DUnionRect(&r, out);
    };
    // Bit 2 of arg asks for ticks and bit 1 for labels. Labels the walk dropped for overlapping no
    // longer have their label bit and add nothing.
    if (rec->arg & 2) {
        if (rec->what & kScaleWhatMinor) add(rec->minorPart);
        else if (rec->what & kScaleWhatTick) add(rec->tickPart);
    }
    if ((rec->arg & 1) && (rec->what & kScaleWhatLabel)) add(rec->labelPart);
    return 0;
}

// The box of a round scale's arc (its limit-tick circle).
Rect ArcBox(const ScaleData &s) {
    const int64 ch = s.center.h, cv = s.center.v, r = s.radius;
    Rect box{Pin(cv - r), Pin(ch - r), Pin(cv + r), Pin(ch + r)};
    constexpr float64 kTwoPi = 6.283185307179586;
    // Written as a negation so that a sweep that is not a number also yields the full circle.
    if (!(s.sweepAngle < kTwoPi)) return box;
    auto at = [&](float64 a) {
        return Point{Pin(cv - Trunc32(r * std::sin(a) + 0.5)), Pin(ch + Trunc32(r * std::cos(a) + 0.5))};
    };
    float64 endAngle = s.startAngle - s.sweepAngle;
    if (endAngle < 0) endAngle += kTwoPi;
    const Point p0 = at(s.startAngle), p1 = at(endAngle);
    const Point c{Pin(cv), Pin(ch)};
    const int16 q0 = Quadrant(&p0, &c), q1 = Quadrant(&p1, &c);
    Rect out;
    DPt2Rect(&p0, &p1, &out);
    // Both ends in one quadrant leave two cases: a sweep of at most half a turn stays inside it
    // and the end points bound the arc; a longer one goes round through all the others and needs
    // the full box.
    if (q0 == q1 && s.sweepAngle <= kTwoPi / 2) return out;
    if (q0 == q1) return box;
    // Clockwise from the start's quadrant to the end's, the arc passes the
    // extreme point at the start of each quadrant it enters: 1 -> 4 the
    // right, 4 -> 3 the bottom, 3 -> 2 the left, 2 -> 1 the top.
    for (int16 q = q0; q != q1;) {
        // From quadrant 3 clockwise to 4, the loop adds the left, the top and the right extreme
        // and stops. The bottom is never added, so the box ends at the lower of the two end
        // points.
        const int16 nextQ = q == 1 ? 4 : int16(q - 1);
        Point extreme = c;
        if (nextQ == 4) extreme.h = box.right;
        else if (nextQ == 3) extreme.v = box.bottom;
        else if (nextQ == 2) extreme.h = box.left;
        else extreme.v = box.top;
        const Rect e{extreme.v, extreme.h, extreme.v, extreme.h};
        out.top = std::min(out.top, e.top);
        out.left = std::min(out.left, e.left);
        out.bottom = std::max(out.bottom, e.bottom);
        out.right = std::max(out.right, e.right);
        q = nextQ;
    }
    return out;
}

}  // namespace

// Asked through the drawing hooks' table; a null result makes the walk label with numbers.
CPStrHandle ScaleRingTexts(ObjHeap heap, int32 scale) {
    return static_cast<CPStrHandle>(const_cast<void *>(gCtlDrawHooks.scalePtr(heap, scale)));
}

// Counted counterclockwise from the upper right, with v growing downward. Points on an axis are
// settled by the comparisons: straight above is 1, straight left is 2, straight right, straight
// below and the centre itself are 4.
extern "C" int16 Quadrant(const Point *p, const Point *c) {
    if (p->h < c->h) return p->v <= c->v ? 2 : 3;
    return p->v < c->v ? 1 : 4;
}

// Moves a tick part to the position in rec and returns how far it reaches from the scale. On a
// round scale this is signed, negative for ticks inside the arc, and PlaceLabel adds it to the
// radius.
extern "C" float64 PlaceScalePart(ObjHeap heap, int32 part, ScaleLoopRec *rec, const ScaleData *s, uint32 style) {
    const Rect r = ObjBounds(heap, part);
    const Point c = Centre(r);
    if (style & kScaleRound) {
        const bool inside = (style & kScaleHorizontal) != 0;
        const ImageID image = ObjField<be32>(heap, part, kCosmImageAt);
        if (image && IIsImage(image) && IGetShape(image, nullptr, nullptr) == kPiccShapeLine) {
            // A line image is re-aimed by its end points: 3 pixels long for a minor tick, 5
            // otherwise. With radius 50 at angle 0 it runs from 50 to 55 pixels right of the
            // centre, or to 45 when inside.
            int32 len = part == rec->minorPart ? 3 : 5;
            if (inside) len = -len;
            const float64 outer = float64(s->radius) + len;
            // This Rect carries two end points, not an ordered box: top and left are the point on
            // the arc, bottom and right the outer or inner end.
            const Rect points{Pin(int64(s->center.v) - RndToNearest(s->radius * rec->sin)),
                              Pin(int64(s->center.h) + RndToNearest(s->radius * rec->cos)),
                              Pin(int64(s->center.v) - RndToNearest(outer * rec->sin)),
                              Pin(int64(s->center.h) + RndToNearest(outer * rec->cos))};
            Rect bounds = r;
            ISetPoints(image, &points, &bounds);
            SetObjBounds(heap, part, bounds);
            return len;
        }
        // Other images cannot be turned, so their extent along the radius is worked out and the
        // centre put half of it beyond the arc, where the near edge touches.
        float64 b = RectHeight(&r) * std::fabs(rec->sin) + RectWidth(&r) * std::fabs(rec->cos);
        if (inside) b = -b;
        const float64 radius = s->radius + b / 2;
        OffsetPart(heap, part, int64(s->center.h) + Trunc32(radius * rec->cos + 0.5) - c.h,
                   int64(s->center.v) - Trunc32(radius * rec->sin + 0.5) - c.v);
        return b;
    }
    if (style & kScaleHorizontal) {
        OffsetPart(heap, part, int64(rec->pixel) - c.h, 0);
        return RectHeight(&r);
    }
    OffsetPart(heap, part, 0, int64(rec->pixel) - c.v);
    return RectWidth(&r);
}

// Visits the larger limit (index 0), the smaller (1), then the inner positions upward, placing the
// parts and calling proc at each. For limits 0 and 10, start 0 and increment 4 the values are 10,
// 0, 4, 8. A nonzero result from proc ends the walk and is returned.
extern "C" int32 ScaleLoop(ObjHeap heap, int32 scale, ScaleLoopProc proc, const Point *origin, const Rect *rect,
                           int32 mode, int32 arg, CPStrHandle rings) {
    Walk w{};
    w.heap = heap;
    w.scale = scale;
    if (!GetScaleData(heap, ScaleDataRef(heap, scale), &w.s)) {
        DBPrintf("a scale without its record");
        return 0;
    }
    const uint32 flags = ObjAt(heap, scale)->flags;
    // Tick bits in mode replace the scale's own style for this walk, which lets ScaleCalcBBox
    // count positions the scale does not show.
    if (mode & (kScaleLoopLimitTicks | kScaleLoopInnerTicks | kScaleLoopMinorTicks)) {
        w.style = flags & ~kScaleStyleBits;
        if (mode & kScaleLoopLimitTicks) w.style |= kScaleLimitTicks;
        if (mode & kScaleLoopInnerTicks) w.style |= kScaleInnerTicks;
        if (mode & kScaleLoopMinorTicks) w.style |= kScaleMinorTicks;
    } else {
        w.style = flags;
        if (flags & kFPObjHidden) w.style &= ~kScaleStyleBits;
    }
    w.round = (flags & kScaleRound) != 0;
    w.horizontal = (flags & kScaleHorizontal) != 0;
    w.log = w.s.mapping != 0;
    w.markers = (flags & kScaleArbitraryMarkers) != 0;
    w.lo = std::min(w.s.min, w.s.max);
    w.hi = std::max(w.s.min, w.s.max);
    w.span = w.log ? std::log(w.s.max / w.s.min) : w.s.max - w.s.min;
    w.mode = mode;
    // An empty handle is treated like none, so the code below needs only one test before reading
    // the list.
    w.rings = rings && *rings ? rings : nullptr;
    w.ringCount = w.rings ? std::max<int32>((*w.rings)->cnt, 0) : 0;
    if (w.rings) w.digDisplay = FindPart(heap, ObjAt(heap, scale)->owner, kPartDigDisplay, 0);
    const bool place = !(mode & kScaleLoopNoPlace);

    ScaleLoopRec rec{};
    rec.arg = arg;
    rec.tickPart = FindPart(heap, scale, kPartScaleTicks, 0);
    rec.minorPart = FindPart(heap, scale, kPartScaleMinorTicks, 0);
    rec.labelPart = FindPart(heap, scale, kPartScaleMarkers, 0);
    rec.origin = origin ? *origin : Point{0, 0};
    rec.rect = rect;

    const int32 editLabel = int16(ObjField<be16>(heap, scale, kScaleEditLabelAt));
    // The label under edit needs protection only when this walk will write label texts into the
    // part.
    const bool hold = editLabel != -1 && (w.style & kScaleAnyLabels) && place && rec.labelPart;
    // Has to exist before the first SizeLabel, and its destructor runs on return, after the last
    // label has been placed.
    HeldLabel held(heap, rec.labelPart, hold, mode);

    const int32 firstInner = FirstInner(w);
    float64 minorStep = w.s.minorInc == 0 ? 0.5 : w.s.minorInc;
    int32 i = firstInner;
    float64 v = w.s.start;
    // Without limit labels or ticks the two limits are skipped and the walk begins at start.
    if (w.style & (kScaleLimitLabels | kScaleLimitTicks)) {
        i = 0;
        v = w.hi;
    }
    // A ring may hold more texts than the usual bound, so the bound grows with it: 2000 texts
    // allow 2002 positions.
    const int32 limit = std::max(kMaxWalkPositions, w.ringCount + kFirstInnerLabel);
    bool haveFirst = false, haveLast = false;
    Rect firstLabel{}, lastLabel{};
    char text[256];
    int32 result = 0;
    for (int32 visited = 0;; visited++) {
        bool last = false;
        if (visited >= limit) {
            const float64 linear = w.log ? 0 : 1;
            DBPrintf("min %{fD}f, max %{fD}f, inc %{fD}f, start %{fD}f", &w.lo, &w.hi, &w.s.inc, &w.s.start);
            DBPrintf("d %{fD}f, mult %{fD}f, off %{fD}f lin %ld", &v, &w.s.mult, &w.s.off, int32(linear));
            // Past the bound the walk reports its figures and ends with one final position at the
            // larger limit instead of stopping short.
            v = w.hi;
            last = true;
        }
        rec.index = i;
        rec.disabled = 0;
        Position(w, v, &rec);
        const bool limitPos = i < kFirstInnerLabel;
        rec.what = 0;
        // Limits and inner positions have separate style bits, so a scale can label its ends
        // alone.
        if (w.style & (limitPos ? kScaleLimitLabels : kScaleInnerLabels)) rec.what |= kScaleWhatLabel;
        if (w.style & (limitPos ? kScaleLimitTicks : kScaleInnerTicks)) rec.what |= kScaleWhatTick;
        float64 extent = 0;
        if (place) {
            // The tick goes first because its extent decides how far out the label of a round
            // scale sits.
            if (rec.tickPart) extent = PlaceScalePart(heap, rec.tickPart, &rec, &w.s, w.style);
            if (rec.labelPart) {
                int32 n = LabelString(w, i, v, text, int32(sizeof text), &rec.disabled);
                // Left blank while drawing, because the edited text is shown from its own record
                // and not from this copy.
                if (held.copied() && (mode & kScaleLoopDrawing) && i == editLabel) n = 0;
                SizeLabel(heap, rec.labelPart, text, n);
                PlaceLabel(w, rec.labelPart, &rec, extent);
            }
        }
        // A number label that would cover the larger limit's label or the last one shown is
        // dropped, while its tick stays. Ring texts are exempt. On a scale from 0 to 10 the label
        // 8 may give way to 10, which was placed first.
        if (!w.rings && (rec.what & kScaleWhatLabel) && rec.labelPart) {
            Rect r = ObjBounds(heap, rec.labelPart);
            DInsetRect(&r, 1, 1);
            if ((haveFirst && DSectRect(&r, &firstLabel, nullptr)) || (haveLast && DSectRect(&r, &lastLabel, nullptr))) {
                rec.what = int16(rec.what & ~kScaleWhatLabel);
            } else {
                // Only a label that is kept becomes the one to compare with, so after a dropped
                // label the next is measured against the last visible one.
                lastLabel = r;
                haveLast = true;
                if (i == 0) {
                    firstLabel = r;
                    haveFirst = true;
                }
            }
        }
        result = proc(heap, scale, &rec);

        // The next position's value.
        float64 next = w.hi;
        if (i == 0) {
            next = w.lo;
        } else if (i == 1) {
            if (!(w.style & kScaleInnerPositions)) last = true;
            else if (w.markers) next = MarkerValue(heap, scale, firstInner, &next) ? next : w.hi;
            else if (w.s.start == w.lo) next = w.log ? w.lo * w.s.inc : w.lo + w.s.inc;
            else next = w.s.start;
        } else if (w.markers) {
            if (!MarkerValue(heap, scale, i + 1, &next)) next = w.hi;
        } else {
            // A logarithmic scale multiplies: an increment of 10 leads from 1 to 10 to 100.
            next = w.log ? v * w.s.inc : v + w.s.inc;
        }
        // The negated test also catches a value that is not a number, which then counts as the
        // larger limit.
        if (!(next < w.hi)) next = w.hi;
        // Compared with tolerance, since summing 0.1 ten times gives slightly less than 1 and
        // would otherwise yield one more position on top of the limit.
        if (SloppyIsGE(next, w.hi)) last = true;

        // The minor ticks up to the next position (below start: from start
        // down).
        if ((w.style & kScaleMinorTicks) && i > 0 && result == 0 && minorStep > 0 && std::isfinite(minorStep)) {
            float64 upper, m;
            if (v < w.s.start) {
                upper = w.s.start;
                if (w.log) {
                    m = minorStep;
                } else {
                    // Ticks below start are laid out backward from it so that they line up with
                    // the rest. For v = 1, start 5 and a step of 1.5, k is 2 and the first tick is
                    // 2, followed by 3.5.
                    const float64 k = std::ceil((w.s.start - v) / minorStep) - 1;
                    m = w.s.start - k * minorStep;
                    // Rounding can put the first tick on v itself, where a position has already
                    // been drawn.
                    if (!(m > v)) m += minorStep;
                }
            } else {
                upper = next;
                m = w.log ? minorStep : v + minorStep;
            }
            int32 ticks = 0;
            if (w.log)
                while (m < w.s.start && ticks++ < kMaxPositions) m += minorStep;
            rec.what = kScaleWhatMinor;
            rec.disabled = 0;
            for (ticks = 0; m < upper && result == 0 && ticks < kMaxPositions; ticks++) {
                Position(w, m, &rec);
                if (place && rec.minorPart) PlaceScalePart(heap, rec.minorPart, &rec, &w.s, w.style);
                result = proc(heap, scale, &rec);
                const float64 after = m + minorStep;
                // A step too small to change m at its magnitude would repeat the same tick, so the
                // run ends.
                if (!(after > m)) break;
                m = after;
            }
            // The step grows with the decade. With start and smaller limit 1, increment 10 and
            // step 1, the first run goes 1, 2 to 9 and the next 10, 20 to 90.
            if (w.log) minorStep *= w.s.inc;
        }
        // Tested after the minor ticks, so the stretch from the last inner position to the larger
        // limit gets its ticks too.
        if (result != 0 || last) break;
        // Jumping to firstInner keeps label indexes matched to marker entries when markers at or
        // below the smaller limit were skipped.
        i = i == 1 ? firstInner : i + 1;
        v = next;
    }
    return result;
}

extern "C" void ScaleTickRect(ObjHeap heap, int32 scale, Rect *out, int32 withLabels, int32 withTicks) {
    *out = Rect{};
    const uint32 flags = ObjAt(heap, scale)->flags;
    // With nothing to show, the result stays the empty rectangle that ScaleCalcBBox tests for.
    if (!(flags & kScaleAnyTicks) && !(withLabels && (flags & kScaleAnyLabels))) return;
    ScaleData s;
    if ((flags & kScaleRound) && (flags & kScaleLimitTicks) && GetScaleData(heap, ScaleDataRef(heap, scale), &s)) {
        const int32 ticks = FindPart(heap, scale, kPartScaleTicks, 0);
        // Line ticks on a round scale go with an arc, which bulges beyond the separate ticks, so
        // its box is the starting value for the union.
        const ImageID image = ticks ? ImageID(ObjField<be32>(heap, ticks, kCosmImageAt)) : 0;
        if (image && IIsImage(image) && IGetShape(image, nullptr, nullptr) == kPiccShapeLine) *out = ArcBox(s);
    }
    const Point origin{0, 0};
    // Mode 0 uses the scale's own style and does place the parts, so their stored bounds are those
    // of the last position visited afterwards.
    ScaleLoop(heap, scale, TickRectCallback, &origin, out, 0, (withLabels ? 1 : 0) | (withTicks ? 2 : 0),
              ScaleRingTexts(heap, scale));
}

// Runs two walks: one only counts positions into the label count, the other measures the visible
// ticks and labels. The remaining parts are then joined in to give the scale's bounds.
extern "C" void ScaleCalcBBox(ObjHeap heap, int32 scale) {
    // CountLabels adds to the stored value, so it has to be zero before the walk.
    ObjField<be16>(heap, scale, kScaleLabelCountAt) = 0;
    const Point origin{0, 0};
    ScaleLoop(heap, scale, CountLabels, &origin, nullptr, kScaleLoopNoPlace | kScaleLoopLimitTicks | kScaleLoopInnerTicks,
              0, ScaleRingTexts(heap, scale));
    Rect r;
    ScaleTickRect(heap, scale, &r, 1, 1);
    // Stored before the other parts are added, so this field covers ticks and labels alone.
    ObjField<StoredRect>(heap, scale, kScaleLabelBoundsAt) = ToStoredRect(r);
    const int32 parts = ObjAt(heap, scale)->parts;
    for (int32 k = 0; k < ListCount(heap, parts); k++) {
        const int32 part = ListEntry(heap, parts, k);
        const int32 id = int16(ObjAt(heap, part)->partID);
        // These three parts are moved along the scale by the walk, which has already accounted for
        // them at each position; their resting place means nothing.
        if (id == kPartScaleMarkers || id == kPartScaleTicks || id == kPartScaleMinorTicks) continue;
        Rect b{};
        oGetRect(heap, part, &b, 1);
        DUnionRect(&b, &r);
    }
    // A scale that shows nothing and has no other part keeps its place: an
    // empty rect would move it to the panel's origin.
    if (!DEmptyRect(&r)) SetObjBounds(heap, scale, r);
}

extern "C" int32 ScaleDrawGridLines(ObjHeap heap, int32 scale, ScaleLoopRec *rec) {
    ScaleData s;
    if (!rec->rect || !GetScaleData(heap, ScaleDataRef(heap, scale), &s)) return 0;
    // Lines at the two ends would fall on the edges of the plot and are left out.
    if (rec->pixel == s.pixStart || rec->pixel == s.pixEnd) return 0;
    const int32 pen = (rec->what & kScaleWhatMinor) ? gGraphPens.minorGridPen() : gGraphPens.majorGridPen();
    DSelectPen(pen, gBlackHint, gWhiteHint);
    const Rect &r = *rec->rect;
    // A horizontal scale gives vertical lines and the reverse. A position outside the rectangle
    // draws nothing, its right and bottom edges counting as outside.
    if (ObjAt(heap, scale)->flags & kScaleHorizontal) {
        if (r.left <= rec->pixel && rec->pixel < r.right) {
            DMoveTo(rec->pixel + rec->origin.h, r.top);
            // The line ends on the last pixel inside: from top 10 to bottom 110 it reaches 109.
            DLine(0, RectHeight(&r) - 1);
        }
    } else if (r.top <= rec->pixel && rec->pixel < r.bottom) {
        DMoveTo(r.left + rec->origin.h, rec->pixel);
        DLine(RectWidth(&r) - 1, 0);
    }
    return 0;
}
