// Mouse and Doit of slides, knobs and colour ramps, the thumb routines and
// the colours of colour scales (controls/slidemouse.h).
#include "controls/slidemouse.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "controls/aggmouse.h"
#include "controls/ctldraw.h"
#include "controls/ctldrawhooks.h"
#include "controls/displayval.h"
#include "controls/numeric.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "exec/runstate.h"
#include "graphics/color.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/incdec.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/scalemap.h"
#include "objects/textentry.h"
#include "objects/thumbs.h"
#include "objects/transact.h"
#include "objects/unitlabel.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/windupdate.h"

namespace {

// Turns mouse and key actions on slides, knobs and colour ramps into new values, and works out and
// paints the colours of a colour scale. A Doit first readies the action record, lets
// StdNumODoitMethod carry the action out, then does the follow-up work that the returned reply
// bits call for. The active thumb's number, kept in the slide object, picks the cluster element
// that steps, tracking and scale labels write, so it has to be set before a value is stored. The
// painting code runs the other way, from pixel row through the scale's inverse map to a value and
// its colour.
constexpr const char *kDBSource = "slidemouse";
constexpr int32 kPartFillHighlight = 31;
constexpr int32 kPartRampMarkerArea = 69;
constexpr int32 kDocModScale = int32(0x80000800);
constexpr uint32 kColourFlagsFill = 0x8b00;

ConstTDPtr ValueTD(ObjHeap heap, int32 slide) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, slide)->typeID);
    return td ? SkipTypeDefPtr(td) : nullptr;
}

// The representation of the slide's values (its first element's for a
// cluster), bit 0x10 cleared; 0 without a numeric type.
int32 ReprOf(ObjHeap heap, int32 slide) {
    // One code stands for the whole slide because a cluster's elements are judged by element 0;
    // the base byte is a dummy, as just the moved type pointer is wanted.
    ConstTDPtr td = ValueTD(heap, slide);
    if (!td) return 0;
    if (TDTypeCode(td) == tdCluster) {
        uint8 base = 0;
        if (!IndexClustPtr(&td, &base, 0)) return 0;
        td = SkipTypeDefPtr(td);
    }
    // Clearing the unit bit lets values with a unit be stored like plain ones: code 26 becomes 10.
    return TDTypeCode(td) & ~0x10;
}
bool NumericRepr(int32 r) { return r >= 1 && r <= 30; }

int32 ActiveThumb(ObjHeap heap, int32 slide) { return ObjField<be32>(heap, slide, kSlideActiveThumbAt); }

// The active thumb's value inside the value at v (the value itself for one
// thumb); null when the cluster has no such element.
UPtr ActiveValue(ObjHeap heap, int32 slide, void *v) {
    // The result points into v itself, so writing through it changes the control's value in place.
    // Null has to be checked for by whoever is about to write.
    if (!v) return nullptr;
    ConstTDPtr td = ValueTD(heap, slide);
    if (!td || TDTypeCode(td) != tdCluster) return static_cast<UPtr>(v);
    return IndexClustPtr(&td, static_cast<UPtr>(v), ActiveThumb(heap, slide));
}

// A copy of a value of the slide's type kept for a later redisplay.
class OldValue {
public:
    // Has to be built before the action runs, since values are later overwritten in place. Without
    // take, or when there is no data, no type or a size outside 1..4096, it stays empty and data()
    // answers null, which Redisplay then passes on as "no old value".
    OldValue(ObjHeap heap, int32 slide, bool take) {
        if (!take) return;
        const void *v = oDataPtr(heap, slide, 0, 2, nullptr);
        ConstTDPtr td = ValueTD(heap, slide);
        if (!v || !td) return;
        const int32 size = DataSize(td);
        if (size <= 0 || size > 4096) return;
        bytes_.assign(static_cast<const uint8 *>(v), static_cast<const uint8 *>(v) + size);
    }
    const void *data() const { return bytes_.empty() ? nullptr : bytes_.data(); }

private:
    std::vector<uint8> bytes_;
};

// Shows the slide's value again from the old copy.
int32 Redisplay(ObjHeap heap, int32 slide, const OldValue &old) {
    // The data pointer is fetched anew instead of being handed in, and the answer is a set of
    // reply bits that callers merge into their own reply.
    const void *now = oDataPtr(heap, slide, 0, 2, nullptr);
    if (!now) return kReplyMemFull;
    return DisplayValWithoutBackup(heap, slide, old.data(), now);
}

// The slide's digital display of thumb is a ring whose item index is
// disabled.
bool RingItemOff(ObjHeap heap, int32 slide, int32 thumb, int32 index) {
    const int32 display = FindPart(heap, slide, kPartDigDisplay, thumb);
    if (!display || ObjDpID(heap, display) != kClassRing) return false;
    // The ring's slot holds a 32-bit handle word. The table behind it starts with an int32 item
    // count followed by one 4-byte word per item, so index 2 needs a handle of at least 4 + 4 * 3
    // = 16 bytes. Whatever cannot be read counts as not disabled, and the item can then be chosen.
    const UPtr slot = GetRingData(heap, display);
    if (!slot || index < 0) return false;
    uint32 word;
    std::memcpy(&word, slot, 4);
    UHandle table = HandleSlot::SlotValueToHandle(word);
    if (!table || DSCheckHandle(table) != mgNoErr || !*table || DSGetHandleSize(table) < 4 + 4 * (index + 1))
        return false;
    int32 n;
    std::memcpy(&n, *table, 4);
    if (index >= n) return false;
    uint32 item;
    std::memcpy(&item, *table + 4 + 4 * index, 4);
    return (item & kRingItemDisabled) != 0;
}

// r is taken by value because it is cut down to the housing. When the hook asks for no clipping
// the full rectangle is invalidated; when r lies wholly outside the housing nothing is.
void InvalInHousing(ObjHeap heap, int32 slide, Rect r) {
    WindHandle w = PanelWindowOf(heap);
    if (!w || DEmptyRect(&r)) return;
    int32 housing = 0;
    if (gOverlapHooks.clipToHousing(heap, slide, &housing) && housing) {
        const Rect h = ObjBounds(heap, housing);
        Rect s{};
        if (!DSectRect(&r, &h, &s)) return;
        r = s;
    }
    WInvalRect(w, &r);
}

// The scale whose colours a ramp shows.
int32 RampScale(ObjHeap heap, int32 ramp) {
    const int32 s = FindPart(heap, ramp, kPartScale, 0);
    return s ? s : FindPart(heap, ramp, kPartColourScale, 0);
}

}  // namespace

// ---- Thumb routines ----

int32 HowManyThumbs(ObjHeap heap, int32 slide) {
    // The element count is the 16-bit word at offset 4 of the cluster's descriptor. A slide
    // without a type counts as having one thumb.
    ConstTDPtr td = ValueTD(heap, slide);
    return td && TDTypeCode(td) == tdCluster ? TDReadI16(td, 4) : 1;
}

void KnobNeedleSize(ObjHeap heap, int32 knob, int32 thumb) {
    const int32 needle = FindPart(heap, knob, kPartThumb, thumb);
    if (!needle) return;
    const Rect b = ObjBounds(heap, needle);
    const int32 w = b.right - b.left, h = b.bottom - b.top;
    // A needle standing upright or lying flat has its length in one side; a slanted one is the
    // diagonal of its bounds, so 30 by 40 gives 50 and 10 by 10 gives 14.
    const int32 length = w <= 1 ? h : h <= 1 ? w : int32(std::sqrt(float64(w) * w + float64(h) * h));
    ObjField<be32>(heap, knob, kKnobNeedleAt) = length;
    if (FindPart(heap, knob, kPartHousing, thumb)) CalcImmDrawMaybe(heap, knob, FindPart(heap, knob, kPartHousing, thumb));
}

void MakeThumbActive(ObjHeap heap, int32 slide, int32 thumb) {
    const int32 n = HowManyThumbs(heap, slide);
    // Numbers out of range are pinned, not refused: with three thumbs, 7 becomes 2 and -1 becomes
    // 0.
    thumb = thumb < 0 ? 0 : thumb >= n ? n - 1 : thumb;
    // The old number is read before the field is overwritten, because the thumb losing the active
    // state has to be redrawn as well.
    const int32 old = ActiveThumb(heap, slide);
    ObjField<be32>(heap, slide, kSlideActiveThumbAt) = thumb;
    if (gDisplayServices.objectBlinking(heap, slide)) {
        const int32 display = FindPart(heap, slide, kPartDigDisplay, old);
        if (display && !ObjHidden(heap, display)) oInvalidate(heap, display, 0);
        const int32 fill = FindPart(heap, slide, kPartFill, old);
        if (fill && !ObjHidden(heap, fill)) InvalInHousing(heap, slide, ObjBounds(heap, fill));
    }
    for (int32 t : {old, thumb})
        if (const int32 part = FindPart(heap, slide, kPartThumb, t)) InvalInHousing(heap, slide, ObjBounds(heap, part));
}

// Moves the keyboard focus in two tries: the action is first routed to the display, and if the
// display does not handle it the text is installed directly. The thumb becomes active whichever
// way this ends, so later value writes go to its element.
int32 InstallSlideDigDisp(ObjHeap heap, int32 slide, int32 thumb, int32 reply, PathSeg *seg, ActionRec *rec,
                          int32 highlight) {
    rec->selStart = 0;
    rec->selEnd = kSelAll;
    // Shift-Tab enters from the far end, so the "highest" ordinal is turned into a real thumb
    // number before it is used to find parts.
    if (thumb == kPartOrdHighest) thumb = HowManyThumbs(heap, slide) - 1;
    const int32 answer = DoitOnPart(heap, slide, kPartDigDisplay, thumb, seg, rec);
    if (!(answer & kReplyHandled)) {
        const int32 display = FindPart(heap, slide, kPartDigDisplay, thumb);
        const int32 text = display ? FindPart(heap, display, kPartNumText, 0) : 0;
        // When there is no display or the text cannot be installed, the move-focus bit is left as
        // it came in, so the caller can still see that the focus has to go elsewhere.
        if (!display || InstallTextObj(heap, display, 1, text ? LabelText(heap, text) : nullptr) != mgNoErr) {
            reply |= kReplyHandled;
        } else {
            reply = (reply & ~kReplyMoveFocus) | kReplyHandled;
            if (highlight) InvalHiliteForDDO(heap, slide);
        }
    } else {
        // The display took the action itself, so its own reply bits are kept and the pending focus
        // move is cancelled.
        reply = (reply | answer | kReplyHandled) & ~kReplyMoveFocus;
    }
    MakeThumbActive(heap, slide, thumb);
    return reply;
}

// ---- Mouse ----

int32 StdSlideOMouseMethod(ObjHeap heap, int32 slide, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = StdNumOMouseMethod(heap, slide, event, seg, rec);
    const int32 id = rec->partID;
    if (code == kTrackCursor && (id == kPartHousing || id == kPartThumb || id == kPartFill)) {
        // Narrows the cursor's rectangle to the single pixel under the mouse, so the answer covers
        // no neighbouring point: a mouse at v 40, h 25 gives top 40, left 25, bottom 41, right 26.
        rec->cursor.rect = Rect{event->where.v, event->where.h, int16(event->where.v + 1), int16(event->where.h + 1)};
    } else if (code == kTrackColor && id == kPartFill) {
        rec->color.flags = kColourFlagsFill;
    }
    return code;
}

int32 StdKnobOMouseMethod(ObjHeap heap, int32 knob, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    return StdSlideOMouseMethod(heap, knob, event, seg, rec);
}

int32 StdRampOMouseMethod(ObjHeap heap, int32 ramp, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    return StdNumOMouseMethod(heap, ramp, event, seg, rec);
}

// ---- Doit ----

int32 StdSlideODoitMethod(ObjHeap heap, int32 slide, PathSeg *seg, int32 action, ActionRec *rec) {
    const bool self = seg->mode == kPathSelf;
    // Taken before anything below can touch the value. For actions other than tracking and text
    // the copy is empty, and a later Redisplay runs without an old value.
    const OldValue before(heap, slide, action == kActTrack || action == kActText);
    const int16 vkey = ActionIsKey(*rec) ? ActionVKey(*rec) : 0;

    // The step's preparation.
    const bool arrowStep = action == kActTrack && seg->mode == kPathPart &&
                           ((rec->partID == kPartSlideArrowLo && rec->inc.state == 1) ||
                            (rec->partID == kPartSlideArrowHi && rec->inc.state == 2));
    // Up and Down step the slide when the key is meant for the slide itself; a key routed to one
    // of its parts is left to that part.
    const bool keyStep = action == kActText && self && (vkey == vkUp || vkey == vkDown);
    if (action == kActTrack && seg->mode == kPathPart && rec->partID == kPartDigDisplay &&
        (rec->inc.state == 1 || rec->inc.state == 2))
        gNumericServices.minMaxIncArgs(heap, slide, rec);
    // The step itself is done by StdNumODoitMethod below, so the record must be complete before
    // that call: the target value for a cluster, and the kind that marks it as a slide step.
    if (arrowStep || keyStep) {
        void *value = oDataPtr(heap, slide, 0, 0, nullptr);
        if (!value) return kReplyMemFull;
        ConstTDPtr td = ValueTD(heap, slide);
        // Aims the step at the active thumb's element. A slide with a single value leaves
        // slideValue as it was.
        if (td && TDTypeCode(td) == tdCluster) rec->inc.slideValue = ActiveValue(heap, slide, value);
        if (!NumericRepr(ReprOf(heap, slide))) {
            DBAssert(kDBSource, __LINE__, "a slide step of a type that is no number");
            return 0;
        }
        rec->inc.kind = kIncSlide;
    }

    int32 reply = StdNumODoitMethod(heap, slide, seg, action, rec);

    const bool dialog = IsDialogPanel(heap), edit = PanelEditMode(heap);
    // Finishing the text of a hidden digital display redraws the slide. Enter counts as finishing
    // except in a running dialog panel. This stands before the early return so that it happens
    // even when the reply is 0.
    if (rec->partID == kPartDigDisplay) {
        const int32 display = FindPart(heap, slide, kPartDigDisplay, rec->partOrd);
        if (display && ObjHidden(heap, display) && (vkey == kVKeyFinish || (vkey == vkEnter && (!dialog || edit))))
            oInvalidate(heap, slide, 2);
    }
    // With nothing done, memory exhausted or the done bit set, the reply goes back unchanged and
    // none of the follow-up work runs.
    if (reply == 0 || (reply & (kReplyMemFull | kReplyBoolDone))) return reply;

    if (rec->partID == kPartScale) {
        if (action == kActTrack && (reply & kReplyValueChanged)) {
            const int32 display = FindPart(heap, slide, kPartDigDisplay, ActiveThumb(heap, slide));
            // While the panel runs, clicking the label of a disabled ring item stores nothing. In
            // edit mode, or when the display is no ring, the label is accepted.
            if (!display || edit || ObjDpID(heap, display) != kClassRing ||
                !RingItemOff(heap, slide, ActiveThumb(heap, slide), rec->scaleLabel)) {
                UPtr at = ActiveValue(heap, slide, oDataPtr(heap, slide, 0, 0, nullptr));
                if (!at) return kReplyMemFull;
                const float64 label = rec->scaleLabel;
                const int32 repr = ReprOf(heap, slide);
                // The label's index is the new value. The 64-bit integer types are stored
                // directly; the others are converted from float64, which holds every 32-bit index
                // exactly.
                if (repr == numInt64) StoreNum<int64_t>(at, rec->scaleLabel);
                else if (repr == numUInt64) StoreNum<uint64_t>(at, uint64_t(uint32(rec->scaleLabel)));
                else ConvertNum(numFloat64, &label, repr, at);
                // The range check comes after the store and before the redisplay, so the value
                // shown is the one the check has left.
                gCheckReplyHooks.digDispRngCheck(heap, slide);
                reply |= Redisplay(heap, slide, before);
            }
        } else if (reply & (kReplyBoundsChanged | kReplyRedisplay)) {
            // The scale moved under an unchanged value, so the thumbs are placed again with no old
            // value given. The redisplay bit is then cleared, since that request has been met
            // here.
            gDisplayServices.slideMoveThumbs(heap, slide, nullptr, oDataPtr(heap, slide, 0, 2, nullptr),
                                             kThumbsRedraw | kThumbsSetPort);
            reply &= ~kReplyRedisplay;
        }
        // An edited scale label is also an item text of the displays' rings, so the rings are
        // updated before the scale is redrawn and the VI is marked modified.
        if (action == kActText && (reply & kReplyTextChanged) && (ObjAt(heap, slide)->flags & kSlideTextLabels)) {
            gScaleServices.updateRings(heap, slide, rec->partOrd);
            reply |= gScaleServices.redrawScale(heap, slide);
            if (UHandle vi = PanelExt(heap) ? PanelExt(heap)->vi.get() : nullptr) VIDocMod(vi, 0, kDocModScale);
        }
    } else {
        if (action == kActText && rec->partID == kPartUnitLabel && (reply & kReplyRedrawObject))
            reply |= gScaleServices.redrawScale(heap, slide);
        // The slide itself holds the focus, and a focus key leads into its digital displays: the
        // last one for Shift-Tab, the first for the other keys. The slide's own highlight is
        // redrawn because the focus leaves it.
        if (action == kActText && self && ActionIsKey(*rec) && !(reply & kReplyMoveFocus) &&
            (vkey == kVKeyTab || vkey == kVKeyShiftTab || vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus) &&
            InstalledTextObj(heap) == slide) {
            reply = InstallSlideDigDisp(heap, slide, vkey == kVKeyShiftTab ? kPartOrdHighest : 0, reply, seg, rec, 1);
        } else if (action == kActText && seg->mode == kPathPart && (reply & kReplyMoveFocus) &&
                   rec->partID == kPartDigDisplay) {
            // Tab walks from one thumb's display to the next. With three thumbs, Tab from thumb 0
            // goes to 1; from thumb 2 it gives 3, which is out of range, so the move-focus bit
            // stays set and the focus leaves the slide.
            const int32 next = ActiveThumb(heap, slide) + (vkey == kVKeyShiftTab ? -1 : 1);
            if (next >= 0 && next < HowManyThumbs(heap, slide)) {
                reply = InstallSlideDigDisp(heap, slide, next, reply, seg, rec, 0);
            } else {
                const int32 first = FindPart(heap, slide, kPartDigDisplay, 0);
                if (first && ObjHidden(heap, first)) oInvalidate(heap, slide, 2);
            }
        }
    }

    // Thumb tracking.
    if ((action == kActTrack && (reply & kReplyHandled)) || (reply & kReplyValueChanged)) {
        // Must come before the tracking below, because ActiveValue picks the cluster element by
        // the active thumb; otherwise dragging one thumb would change the value of another.
        if ((rec->partID == kPartThumb || rec->partID == kPartDigDisplay) && rec->partOrd != ActiveThumb(heap, slide))
            MakeThumbActive(heap, slide, rec->partOrd);
        if (reply & kReplyValueChanged) {
            // A value set through the scale was redisplayed in the scale branch above, so it is
            // left out here.
            if (rec->partID != kPartScale) reply |= Redisplay(heap, slide, before);
        } else if (rec->partID == kPartThumb || rec->partID == kPartHousing || rec->partID == kPartFillHighlight) {
            void *shown = oDataPtr(heap, slide, 0, 0, nullptr);
            if (!shown) return kReplyMemFull;
            int32 changed = 0;
            // The numeric method handled the click without changing the value, so the mouse
            // position is tracked along the scale into the active thumb's element. The slide is
            // redisplayed and reported as changed just when changed comes back non-zero.
            gScaleServices.slideTrack(heap, slide, seg, rec, ActiveValue(heap, slide, shown), &changed);
            if (changed) reply |= Redisplay(heap, slide, before) | kReplyValueChanged;
        }
    }

    // With text labels the ring's item texts and the scale's labels are the same words, so editing
    // them in the display, or writing them through a property, has to reach the scale too.
    if ((ObjAt(heap, slide)->flags & kSlideTextLabels) && rec->partID == kPartDigDisplay &&
        ((reply & kReplyTextChanged) || (action == kActWriteProperty && (reply & kReplyRedrawObject)))) {
        gScaleServices.updateRings(heap, slide, rec->partOrd);
        reply |= gScaleServices.redrawScale(heap, slide);
        oInvalidate(heap, slide, 1);
    }
    if ((reply & kReplyBoundsChanged) && (rec->partID == kPartThumb || rec->partID == kPartHousing)) {
        // The needle is measured from the bounds the resize gave it, before slideMoveThumbs moves
        // it again.
        if (ObjDpID(heap, slide) == kClassKnob && rec->partID == kPartThumb) KnobNeedleSize(heap, slide, rec->partOrd);
        gDisplayServices.slideMoveThumbs(heap, slide, nullptr, oDataPtr(heap, slide, 0, 2, nullptr),
                                         kThumbsRedraw | kThumbsSetPort);
    }
    // Bounds or scale changes leave the saved background out of date.
    if (ObjField<be32>(heap, slide, kSlideImageAt) && (reply & 0x10380) &&
        (rec->partID == kPartScale || rec->partID == kPartHousing || rec->partID == kPartSlideExtra))
        SetObjFlag(heap, slide, kSlideBackgroundStale);
    return reply;
}

int32 StdRampODoitMethod(ObjHeap heap, int32 ramp, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = StdNumODoitMethod(heap, ramp, seg, action, rec);
    if (reply == kReplyMemFull) return reply;
    if (action == kActText && rec->partID == kPartUnitLabel && (reply & (kReplyRedrawObject | 0x80000))) {
        // The array unit follows just when the object is to be redrawn; the scale itself is
        // redrawn for either bit.
        if (reply & kReplyRedrawObject) RampArrayUnitChange(heap, ramp);
        reply |= gScaleServices.redrawScale(heap, ramp);
    }
    if ((reply & kReplyRedisplay) && rec->partID == kPartScale) {
        // The colours may stand for other values now, so the value is shown again without an old
        // one to compare with.
        DisplayValWithoutBackup(heap, ramp, nullptr, oDataPtr(heap, ramp, 0, 2, nullptr));
        reply |= kReplyRedrawObject;
    }
    if (action == kActTrack && (reply & kReplyHandled) &&
        (rec->partID == kPartColour || rec->partID == kPartRampMarkerArea)) {
        const intptr_t what = rec->event.what;
        // Releasing the mouse picks no value: the last press or move has stored it already. Other
        // events that are neither press nor move return unchanged.
        if (what == weMouseUp) return reply & ~kReplyHandled;
        if (what != weMouseDown && what != weMouseMove) return reply;
        const int32 scale = RampScale(heap, ramp);
        const UPtr srec = scale ? ScaleRecord(heap, scale) : nullptr;
        if (!srec) {
            DBPrintf("a colour ramp whose scale has no data");
            return reply;
        }
        // Either end of the scale may have the larger pixel, so the ends are sorted before the
        // mouse is pinned between them. With start 200 and end 50, a mouse at 230 counts as 200,
        // and a drag beyond the band picks the value at its end.
        const int16 a = ScaleI16(srec, kScalePixStartAt), b = ScaleI16(srec, kScalePixEndAt);
        const int16 lo = a < b ? a : b, hi = a < b ? b : a;
        int16 v = ActionEventPoint(*rec).v;
        v = v < lo ? lo : v > hi ? hi : v;
        void *value = oDataPtr(heap, ramp, 0, 0, nullptr);
        if (!value) return kReplyMemFull;
        const int32 repr = ReprOf(heap, ramp);
        // invMap overwrites the value in place, so the old one is saved first for the redisplay.
        // Types larger than 16 bytes are not copied and the buffer stays zero.
        alignas(16) uint8 previous[16] = {};
        const int32 n = NumSize(repr);
        if (n > 0 && n <= 16) std::memcpy(previous, value, size_t(n));
        gScaleServices.invMap(heap, scale, repr, &v, 1, 1, value, n);
        gCheckReplyHooks.digDispRngCheck(heap, ramp);
        reply |= DisplayValWithoutBackup(heap, ramp, previous, value) | kReplyValueChanged;
    }
    return reply;
}

// ---- Colour scales ----

DColor InterpolateRampColor(DColor a, DColor b, float64 va, float64 vb, float64 value) {
    // Equal end values would divide by zero; a share of 0 gives colour a instead.
    const float64 t = va == vb ? 0 : (value - va) / (vb - va);
    auto ch = [](DColor c, int32 shift) { return int32((uint32(c) >> shift) & 0xFF); };
    const int32 red = ch(a, 16) + int32(std::trunc((ch(b, 16) - ch(a, 16)) * t));
    const int32 green = ch(a, 8) + int32(std::trunc((ch(b, 8) - ch(a, 8)) * t));
    // Blue is truncated after adding a's channel, red and green before, which can differ by one
    // when the channel falls. Going from 200 to 101 at t = 0.5, red gives 200 + trunc(-49.5) =
    // 151, while blue gives trunc(150.5) = 150.
    const int32 blue = int32(std::trunc((ch(b, 0) - ch(a, 0)) * t + ch(a, 0)));
    return DColor(uint32((red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF)));
}

namespace {

// The marker list of a colour scale's record: its entries that lie whole in
// the handle.
struct RampMarkers {
    UHandle list = nullptr;
    int32 count = 0;
    // A missing, invalid or too short handle leaves the count at 0. Value and Colour do not check
    // their index, so callers must stay below count.
    explicit RampMarkers(const uint8 *srec) {
        uint32 word;
        std::memcpy(&word, srec + kScaleMarkersAt, 4);
        list = HandleSlot::SlotValueToHandle(word);
        if (list && DSCheckHandle(list) == mgNoErr && *list && DSGetHandleSize(list) >= 4) {
            std::memcpy(&count, *list, 4);
            // The stored count is not relied on alone: it is cut to the number of whole entries
            // the handle has room for, and a negative count becomes 0.
            const int32 room = (DSGetHandleSize(list) - kScaleMarkersFirstAt) / kScaleMarkerSize;
            count = count < 0 ? 0 : count < room ? count : room;
        }
    }
    float64 Value(int32 i) const {
        float64 v;
        // The handle is dereferenced anew at each call; no pointer into the list is kept between
        // calls.
        std::memcpy(&v, *list + kScaleMarkersFirstAt + i * kScaleMarkerSize, 8);
        return v;
    }
    DColor Colour(int32 i) const {
        uint32 c;
        std::memcpy(&c, *list + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, 4);
        return DColor(c);
    }
};

// Frames the band in its colour and answers the rectangle inside the frame.
Rect FrameRampBand(ObjHeap heap, int32 band) {
    // The frame takes one pixel on each side, so a band with rows 10 to 109 leaves 11 to 108 to
    // fill. A band at most two pixels high or wide leaves an empty rectangle, which callers test
    // for.
    Rect r = ObjBounds(heap, band);
    DSelectNormPen(DColor(uint32(ObjAt<CosmeticRec>(heap, band)->fore)), gBlackHint);
    DFrameRect(&r);
    DInsetRect(&r, 1, 1);
    return r;
}

// Paints rows [top, bottom) of r in colour; with noneWhite a colour of
// 0x1000000 or above (none) in white.
void PaintRampRows(const Rect &r, int32 top, int32 bottom, uint32 colour, bool noneWhite) {
    // Rows outside the band are cut off, so callers may pass runs computed from the scale without
    // checking them against r.
    top = top < r.top ? r.top : top;
    bottom = bottom > r.bottom ? r.bottom : bottom;
    if (top >= bottom) return;
    const Rect run{int16(top), r.left, int16(bottom), r.right};
    if (noneWhite && colour >= kDColorNone)
        DSelectNormPen(DColor(0xFFFFFF), gWhiteHint);
    else
        DSelectNormPen(DColor(colour), DColor(colour));
    DPaintRect(&run);
}

// Paints the rows of r from the bottom up, one rectangle per run of rows of
// one colour (colourOf(row)).
template <typename ColourOf>
void PaintRowRuns(const Rect &r, bool noneWhite, ColourOf colourOf) {
    // Rows are half-open, so the walk starts at bottom - 1. With top 10 and bottom 15, rows 14 and
    // 13 in one colour and 12 to 10 in another, row 12 paints [13, 15) in the first colour and row
    // 10 paints [10, 13) in the second.
    int32 runStart = r.bottom - 1;
    uint32 runColour = 0;
    for (int32 row = r.bottom - 1; row >= r.top; row--) {
        const uint32 c = colourOf(row);
        if (row == r.bottom - 1) {
            runColour = c;
        } else if (c != runColour) {
            PaintRampRows(r, row + 1, runStart + 1, runColour, noneWhite);
            runStart = row;
            runColour = c;
        }
        // The topmost row closes the last run. This comes after the colour change is handled, so a
        // top row with a colour of its own is painted as a run of one.
        if (row == r.top) PaintRampRows(r, row, runStart + 1, runColour, noneWhite);
    }
}

// The value of the scale at a pixel row.
float64 RowValue(ObjHeap heap, int32 scale, int32 row) {
    const int16 pixel = int16(row);
    float64 v = 0;
    gScaleServices.invMap(heap, scale, numFloat64, &pixel, 1, 1, &v, 8);
    return v;
}

}  // namespace

DColor GetColorForRamp(ObjHeap heap, int32 scale, float64 value) {
    const UPtr srec = ScaleRecord(heap, scale);
    if (!srec) {
        DBPrintf("a colour scale without data");
        return 0;
    }
    uint32 low, high;
    std::memcpy(&low, srec + kScaleLowColorAt, 4);
    std::memcpy(&high, srec + kScaleHighColorAt, 4);
    const RampMarkers m(srec);
    const int32 n = m.count;
    if (n == 0) return DColor(low & 0xFFFFFF);
    if (value < m.Value(0)) return DColor(low & 0xFFFFFF);
    // Finds the first marker above value. Since value is not below marker 0, i ends at 1 or more
    // and i - 1 is a valid index. With markers 0, 10 and 20, the value 10 stops at i = 2 and
    // blends with share 0, giving marker 1's own colour.
    int32 i = 0;
    while (i < n && !(m.Value(i) > value)) i++;
    // No marker lies above value. A NaN also ends here, since its comparisons are false, and gets
    // the high colour.
    if (i == n) return value == m.Value(n - 1) ? m.Colour(n - 1) : DColor(high & 0xFFFFFF);
    const uint32 flags = ObjAt(heap, scale)->flags;
    if (flags & kScaleStepColors) return DColor(uint32(m.Colour(i - 1)) & 0xFFFFFF);
    return InterpolateRampColor(m.Colour(i - 1), m.Colour(i), m.Value(i - 1), m.Value(i), value);
}

int32 DrawRamp(ObjHeap heap, int32 scale, int32 band) {
    if (!band || ObjHidden(heap, band)) return 0;
    // The flag alone is not enough: when the owner has no table, painting goes on with the colours
    // computed from the markers.
    if (ObjAt(heap, scale)->flags & kScaleColorTable)
        if (const uint32 *table = gCtlDrawHooks.ownerColorTable(heap, scale))
            return DrawRampTable(heap, scale, band, table);
    const Rect r = FrameRampBand(heap, band);
    if (DEmptyRect(&r)) return 1;
    // Each row is mapped back to its value and that value to a colour, so reversed scales need no
    // special case.
    PaintRowRuns(r, false, [&](int32 row) { return uint32(GetColorForRamp(heap, scale, RowValue(heap, scale, row))); });
    return 1;
}

int32 DrawRampTable(ObjHeap heap, int32 scale, int32 band, const uint32 *table) {
    const Rect r = FrameRampBand(heap, band);
    const UPtr srec = ScaleRecord(heap, scale);
    if (DEmptyRect(&r) || !srec) return 1;
    if (ObjAt(heap, scale)->flags & kScaleStepColors) {
        // The table holds the markers' colours from entry 1: a row above k
        // of them shows entry k, above none the colour below the range and
        // above all the colour beyond it.
        std::vector<float64> values;
        {
            // The markers' values are copied out once, so the list is not checked and read again
            // for every row.
            const RampMarkers m(srec);
            for (int32 i = 0; i < m.count; i++) values.push_back(m.Value(i));
        }
        PaintRowRuns(r, true, [&](int32 row) {
            const float64 v = RowValue(heap, scale, row);
            int32 below = 0;
            for (float64 m : values)
                if (m < v) below++;
            // Entry 255 is kept for rows above all markers, and counts are capped at 254 to keep
            // off it. With three markers, a row above two of them takes entry 2 and a row above
            // all three takes entry 255.
            const int32 index = below == 0 ? 0 : below >= int32(values.size()) ? 255 : below > 254 ? 254 : below;
            return table[index];
        });
        return 1;
    }
    const float64 min = ScaleF64(srec, kScaleMinAt), max = ScaleF64(srec, kScaleMaxAt);
    // The limits may be stored in either order; sorting them makes step non-negative, so table
    // entries run from the lower value to the higher.
    const float64 lo = min < max ? min : max, hi = min < max ? max : min;
    // A range of 0 to 127 gives steps of 0.5. The 254 steps use entries 1 to 254; entries 0 and
    // 255 are not painted in this branch.
    const float64 step = (hi - lo) / 254;
    auto pixelOf = [&](float64 v) {
        int16 pixel = 0;
        gScaleServices.map(heap, scale, numFloat64, &v, 8, 1, &pixel, 2);
        return int32(pixel);
    };
    float64 v = lo;
    int32 previous = pixelOf(v);
    for (int32 k = 0; k < 254; k++) {
        v += step;
        const int32 next = pixelOf(v);
        // Steps that end on the same pixel row as they began paint nothing. The others paint the
        // rows between the two pixels, ordered here because rows may fall or rise with the value.
        // Each step starts where the last one ended, so no gap is left.
        if (next != previous)
            PaintRampRows(r, next < previous ? next : previous, next < previous ? previous : next, table[k + 1],
                          true);
        previous = next;
    }
    return 1;
}

// ---- Registration ----

namespace {

void PlaceThumbsForDrawing(ObjHeap heap, int32 slide, const void *oldValue, const void *value, int32 flags) {
    SlideMoveThumbs(heap, slide, oldValue, value, flags);
}
// The hook is looked up at each call, not when the services are installed, so replacing
// findHowToDraw later takes effect here.
int32 DrawPhaseOf(ObjHeap heap, int32 slide, int32 mode) { return gCtlDrawHooks.findHowToDraw(heap, slide, mode); }
DColor RampColour(ObjHeap heap, int32 ramp, int32 colourPart, double value) {
    const int32 scale = RampScale(heap, ramp);
    // Without a scale or its data the part's own background colour is used, instead of the 0 that
    // GetColorForRamp would answer.
    if (!scale || !ScaleRecord(heap, scale)) return DColor(uint32(ObjAt<CosmeticRec>(heap, colourPart)->back));
    return GetColorForRamp(heap, scale, value);
}

}  // namespace

CtlMethodTable SlideMouseMethods(void) {
    // The table is static because the result carries a pointer to it. Knobs share the slide's
    // Doit, which tests for the knob class where a needle has to be measured.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotMouse>(kClassSlide, StdSlideOMouseMethod),
        DPEntry<kSlotDoit>(kClassSlide, StdSlideODoitMethod),
        DPEntry<kSlotMouse>(kClassKnob, StdKnobOMouseMethod),
        DPEntry<kSlotDoit>(kClassKnob, StdSlideODoitMethod),
        DPEntry<kSlotMouse>(kClassColorRamp, StdRampOMouseMethod),
        DPEntry<kSlotDoit>(kClassColorRamp, StdRampODoitMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}

void CtlInstallSlideServices(void) {
    // The hook structures start zeroed, so entries not assigned here are passed on as null.
    CtlDrawHooks draw{};
    draw.slideMoveThumbs = PlaceThumbsForDrawing;
    draw.slideThumbIndex = SlideThumbIndex;
    draw.colorForRamp = RampColour;
    CtlDrawSetHooks(draw);
    DisplayServices display{};
    display.slideMoveThumbs = SlideMoveThumbs;
    DisplaySetHooks(display);
    ThumbServices thumbs{};
    thumbs.slideImmDraw = SlideImmDraw;
    thumbs.findHowToDraw = DrawPhaseOf;
    ThumbSetHooks(thumbs);
}
