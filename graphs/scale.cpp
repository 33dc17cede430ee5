// The scale class's drawing, actions and data pointer, and the hit test of
// its ticks and labels, all made with the layout walk of graphs/scalesup.
#include "graphs/scale.h"

#include <algorithm>
#include <cstring>

#include "controls/operate.h"
#include "controls/pathmouse.h"
#include "controls/slidemouse.h"
#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/linmap_internal.h"
#include "graphs/markers.h"
#include "graphs/plotsup3.h"
#include "graphs/scalelimits.h"
#include "graphs/scalesup.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/textentry.h"
#include "objects/uicontext.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "windows/textrec.h"
#include "windows/eventq.h"
#include "windows/windupdate.h"

namespace {

constexpr float64 kDegreesPerRadian = 57.2957795;
// The angle step of a round scale's tick drag started with Shift down: a
// quarter of a right angle.
constexpr float64 kRoundTickAngleStep = 1.5707963267948966 * 0.25;

bool NeedsDraw(ObjHeap heap, int32 part) {
    const Rect r = ObjBounds(heap, part);
    return WNeedsDraw(&r) != 0;
}

DColor PanelBackground(ObjHeap heap) {
    const FrontPanelObj *root = IsPanelHeap(heap) ? FPRootObj(reinterpret_cast<UHandle>(heap)) : nullptr;
    const DColor c = root ? DColor(uint32(root->panelColor)) : kDColorNone;
    return c == kDColorNone ? DColor(0xFFFFFF) : c;
}

// Draws the position's parts; rec->arg is the scale's draw mode.
int32 DrawCallback(ObjHeap heap, int32, ScaleLoopRec *rec) {
    if ((rec->what & kScaleWhatLabel) && rec->labelPart && NeedsDraw(heap, rec->labelPart)) {
        oDraw(heap, rec->labelPart, nullptr, 0, rec->arg);
        if (rec->disabled) {
            const Rect r = ObjBounds(heap, rec->labelPart);
            DGrayOutRect(&r, PanelBackground(heap));
        }
    }
    if (rec->what & kScaleWhatMinor) {
        if (rec->minorPart && NeedsDraw(heap, rec->minorPart)) oDraw(heap, rec->minorPart, nullptr, 0, rec->arg);
    } else if ((rec->what & kScaleWhatTick) && rec->tickPart && NeedsDraw(heap, rec->tickPart)) {
        oDraw(heap, rec->tickPart, nullptr, 0, rec->arg);
    }
    return 0;
}

// Whether pt lies in the part, a thin tick of a straight scale grown by a
// pixel on both sides across the axis.
bool HitPart(ObjHeap heap, int32 scale, int32 part, const Point &pt) {
    if (!part) return false;
    Rect r = ObjBounds(heap, part);
    const uint32 flags = ObjAt(heap, scale)->flags;
    if (!(flags & kScaleRound)) {
        if ((flags & kScaleHorizontal) && RectWidth(&r) < 3) DInsetRect(&r, -1, 0);
        if (!(flags & kScaleHorizontal) && RectHeight(&r) < 3) DInsetRect(&r, 0, -1);
    }
    return DPtInRect(&pt, &r);
}

int32 HitCallback(ObjHeap heap, int32 scale, ScaleLoopRec *rec) {
    const int32 index = rec->index & 0xFFFF;
    if ((rec->what & kScaleWhatLabel) && rec->labelPart) {
        const Rect r = ObjBounds(heap, rec->labelPart);
        if (DPtInRect(&rec->origin, &r)) return index | kPartScaleMarkers << 16;
    }
    if ((rec->what & kScaleWhatTick) && HitPart(heap, scale, rec->tickPart, rec->origin))
        return index | kPartScaleTicks << 16;
    if ((rec->what & kScaleWhatMinor) && HitPart(heap, scale, rec->minorPart, rec->origin))
        return index | kPartScaleMinorTicks << 16;
    return 0;
}

void SetEditLabel(ObjHeap heap, int32 scale, int32 label) { ObjField<be16>(heap, scale, kScaleEditLabelAt) = int16(label); }

// The part the path's part segment names; 0 when its index names none.
int32 SegPart(ObjHeap heap, int32 scale, const PathSeg *seg) {
    const int32 list = ObjAt(heap, scale)->parts;
    if (seg->index < 0 || seg->index >= ListCount(heap, list)) return 0;
    return ListEntry(heap, list, seg->index);
}

// The typed text of label index i: a ring text replaced, or the number
// given to the label calculation.
int32 TakeLabelText(ObjHeap heap, int32 scale, int32 label, int32 i, CPStrHandle rings) {
    const TH t = LabelText(heap, label);
    const LStrHandle text = t ? TGetText(t) : nullptr;
    const int32 len = text && *text ? std::clamp<int32>((*text)->cnt, 0, 255) : 0;
    uint8 buf[256];
    if (len) std::memcpy(buf + 1, (*text)->str, size_t(len));
    buf[0] = uint8(len);
    if (rings) {
        if (ScaleRingTextBackup(heap, scale) != 0) return kReplyMemFull;
        if (i == 0) i = int16(ObjField<be16>(heap, scale, kScaleLabelCountAt));
        return CPStrReplace(rings, buf, i - 1) == mgNoErr ? 0 : kReplyMemFull;
    }
    float64 value = 0;
    int32 format = int16(ObjField<be16>(heap, scale, kScaleFormatAt));
    if (!ScaleLabelFormatKnown(format)) format = 0;
    if (!TextToNum(buf + 1, len, numFloat64, &value, format, 0, nullptr)) return 0;
    int32 reply = 0;
    {
        // The label calculation re-labels the scale; the label under edit
        // must take its new text like the others.
        ObjHeapHdrExtension *ext = IsPanelHeap(heap) ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
        const int32 installed = ext ? int32(ext->installedTextObj) : 0;
        if (ext) ext->installedTextObj = 0;
        reply = LabelCalc(heap, scale, i, value, nullptr);
        ext = IsPanelHeap(heap) ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
        if (ext) ext->installedTextObj = installed;
    }
    oInvalidate(heap, scale, 0);
    if ((ObjAt(heap, scale)->flags & kScaleColourScale) && (reply & kReplyRedisplay)) FitMarkerListToScale(heap, scale);
    return reply;
}

int32 EditLabel(ObjHeap heap, int32 scale) { return int16(ObjField<be16>(heap, scale, kScaleEditLabelAt)); }

// Whether the scale's labels and ticks are closed to the operator: inside a
// strict type definition, or a scale that is not interactive.
bool Closed(ObjHeap heap, int32 scale) {
    return gInStrictTypeDef || (ObjAt(heap, scale)->flags & kScaleNotInteractive);
}

// The mouse on the label part at label index i (the walk of the hit test
// left the part there).
int32 LabelMouse(ObjHeap heap, int32 scale, int32 label, int32 i, PanelEvent *ev, PathSeg *next, ActionRec *rec,
                 CPStrHandle rings) {
    const bool click = ev->kind == kPanelClick;
    const bool query = PanelIsCursorQuery(ev->kind);
    const int32 edited = EditLabel(heap, scale);
    if (click && InstalledTextObj(heap) == label && edited != i) {
        // A click on another label ends the edit of the one being typed.
        SetEditLabel(heap, scale, -1);
        EmptyText(heap);
        return kTrackHit;
    }
    SetEditLabel(heap, scale, i);
    int32 b = oMouse(heap, label, ev, next, rec);
    next->index = i;
    if (query) {
        // Hovering leaves the label under edit as it was.
        SetEditLabel(heap, scale, edited);
        // No text cursor where no text is typed.
        if (b == kTrackCursor && (rings || Closed(heap, scale))) rec->cursor.cursorID = kCursorTool;
        return b;
    }
    if (click && b != kTrackText) SetEditLabel(heap, scale, -1);
    if (!click) return b;
    // A ring text is chosen by dragging along the scale, not typed.
    if (rings && b == kTrackText) return kTrackMouse;
    if (Closed(heap, scale)) {
        // No edit follows to clear the label.
        SetEditLabel(heap, scale, -1);
        return kTrackHit;
    }
    return b;
}

// The mouse on the (minor) tick part at label index i.
int32 TickMouse(ObjHeap heap, int32 scale, int32 tick, int32 i, bool minor, PanelEvent *ev, PathSeg *next,
                ActionRec *rec, CPStrHandle rings) {
    const int32 a = oMouse(heap, tick, ev, next, rec);
    next->index = i;
    const bool click = ev->kind == kPanelClick;
    if (click) SetEditLabel(heap, scale, -1);
    if (minor) return a;
    const uint32 flags = ObjAt(heap, scale)->flags;
    if (a == kTrackCursor && PanelIsCursorQuery(ev->kind) && !rings && !Closed(heap, scale))
        rec->cursor.cursorID = (flags & kScaleRound)        ? kCursorScaleRound
                               : (flags & kScaleHorizontal) ? kCursorScaleHorizontal
                                                            : kCursorScaleVertical;
    if (a == kTrackMouse && (Closed(heap, scale) || (click && rings))) return kTrackHit;
    // A drag on a round scale's tick keeps the angle step it was started
    // with: an eighth of a half turn with Shift down, else none.
    if (a == kTrackMouse && (flags & kScaleRound))
        rec->scaleAngleStep = (ev->modifiers & kWModShift) ? kRoundTickAngleStep : 0;
    return a;
}

// One drag step of the label or tick the segment names: the mouse record
// made from the track event.
int32 TrackLabelOrTick(ObjHeap heap, int32 scale, bool label, PathSeg *next, ActionRec *rec) {
    ScaleMarkerDrag drag;
    drag.phase = int32(rec->event.what);
    drag.where = ActionEventPoint(*rec);
    drag.modifiers = int32(rec->event.modifiers);
    // A ring-text label names a ring text; a tick drags a marker or the
    // increment, on round scales too.
    drag.mode = label ? 2 : 1;
    drag.labelIndex = next->index;
    const int32 reply = ScaleTrackMarker(heap, scale, &drag);
    if (label)
        rec->scaleLabel = drag.resultIndex;
    else
        next->index = drag.labelIndex;
    return reply;
}

}  // namespace

extern "C" int32 ScaleOMouseMethod(ObjHeap heap, int32 scale, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    const Rect bounds = ObjBounds(heap, scale);
    if (!DPtInRect(&ev->where, &bounds)) return kTrackMiss;
    PathSeg *next = PutPathSeg(seg, scale, kDPGroupScale, kPathPart, 0);
    if (!next) return kTrackMiss;
    const CPStrHandle rings = ScaleRingTexts(heap, scale);
    int32 labelIndex = -1;
    const int32 hit = ScaleHitTest(heap, scale, &ev->where, rings, &labelIndex);
    const int32 list = ObjAt(heap, scale)->parts;
    int32 code = kTrackMiss, answered = 0;
    for (int32 i = 0; i < ListCount(heap, list) && code == kTrackMiss; i++) {
        const int32 part = ListEntry(heap, list, i);
        const int32 id = int16(ObjAt(heap, part)->partID);
        seg->index = i;
        UISwitchGuard<int32> inParts(gInPartsList, 1);
        if (id == kPartScaleMarkers) {
            if (hit == id) code = LabelMouse(heap, scale, part, labelIndex, ev, next, rec, rings);
        } else if (id == kPartScaleTicks || id == kPartScaleMinorTicks) {
            if (hit == id)
                code = TickMouse(heap, scale, part, labelIndex, id == kPartScaleMinorTicks, ev, next, rec, rings);
        } else {
            code = oMouse(heap, part, ev, next, rec);
            if (code == kTrackPopUp) rec->scaleLabel = -2;
        }
        if (code != kTrackMiss) {
            answered = id;
            rec->partID = id;
            rec->partOrd = int16(ObjAt(heap, part)->partOrd);
        }
    }
    if (code == kTrackHit) {
        PutPathSeg(seg, scale, kDPGroupScale, kPathSelf, 0);
        if (ev->kind == kPanelPopUp && !(ObjAt(heap, scale)->flags & (kFPObjNoPopUp | kScaleNotInteractive))) {
            rec->popUp.kind = kDPGroupScale;
            rec->scaleLabel = labelIndex;
            oPopUp(heap, scale, rec);
            return kTrackPopUp;
        }
    } else if (code == kTrackColor &&
               (answered == kPartScaleRamp || answered == kPartRampLow || answered == kPartRampHigh) &&
               !(rec->color.flags & 0x8000)) {
        rec->color.flags = kColorForeground;
    }
    return code;
}

extern "C" void *ScaleODataPtrMethod(ObjHeap heap, int32 scale, int32 part, int32, UHandle *out) {
    if (out) *out = nullptr;
    if (!part || out) return nullptr;
    const int32 id = int16(ObjAt(heap, part)->partID);
    if (id != kPartRampLow && id != kPartRampHigh) return nullptr;
    const UPtr rec = ScaleRecord(heap, scale);
    if (!rec) return nullptr;
    const float64 min = ScaleF64(rec, kScaleMinAt), max = ScaleF64(rec, kScaleMaxAt);
    const int16 pixStart = ScaleI16(rec, kScalePixStartAt), pixEnd = ScaleI16(rec, kScalePixEndAt);
    const bool reversed = (pixEnd > pixStart && max < min) || (pixEnd < pixStart && max > min);
    const bool low = id == kPartRampLow ? !reversed : reversed;
    // A scale whose owner's colour table was set directly shows that
    // table's colours beyond the range, not its own record's.
    if (ObjAt(heap, scale)->flags & kScaleColorTable)
        if (const uint32 *table = ScaleOwnerColorTable(heap, scale))
            return const_cast<uint32 *>(table + (low ? 0 : kIntensityColors - 1));
    return rec + (low ? kScaleLowColorAt : kScaleHighColorAt);
}

extern "C" int32 ScaleODrawMethod(ObjHeap heap, int32 scale, const void *value, int32, int32 mode) {
    if (ObjHidden(heap, scale) || !NeedsDraw(heap, scale)) return 0;
    const int32 list = ObjAt(heap, scale)->parts;
    int32 ticks = 0;
    for (int32 k = ListCount(heap, list); k-- > 0;) {
        const int32 part = ListEntry(heap, list, k);
        if (ObjHidden(heap, part)) continue;
        const int32 id = int16(ObjAt(heap, part)->partID);
        if (id == kPartScaleMarkers || id == kPartScaleMinorTicks) continue;
        if (id == kPartScaleTicks) {
            ticks = part;
        } else if (id == kPartScaleRamp) {
            if (NeedsDraw(heap, part)) DrawRamp(heap, scale, part);
        } else if (id == kPartRampLow || id == kPartRampHigh) {
            oDraw(heap, part, ScaleODataPtrMethod(heap, scale, part, 0, nullptr), 0, mode);
        } else {
            oDraw(heap, part, nullptr, 0, mode);
        }
    }
    const uint32 flags = ObjAt(heap, scale)->flags;
    ScaleData s;
    if ((flags & kScaleRound) && (flags & kScaleLimitTicks) && ticks &&
        GetScaleData(heap, ScaleDataRef(heap, scale), &s)) {
        const ImageID image = ObjField<be32>(heap, ticks, kCosmImageAt);
        if (image && IIsImage(image) && IGetShape(image, nullptr, nullptr) == kPiccShapeLine) {
            const int32 start = TruncToInt<int32>(s.startAngle * kDegreesPerRadian + 0.5);
            const int32 sweep = TruncToInt<int32>(s.sweepAngle * kDegreesPerRadian + 0.5);
            const Rect r{int16(s.center.v - s.radius), int16(s.center.h - s.radius), int16(s.center.v + s.radius),
                         int16(s.center.h + s.radius)};
            const DColor colour =
                InheritsFrom(heap, ticks, kClassCosmetic) ? DColor(uint32(ObjAt<CosmeticRec>(heap, ticks)->fore)) : 0;
            DSelectNormPen(colour, gBlackHint);
            DFrameArc(&r, 90 - start, sweep);
        }
    }
    const Point origin{0, 0};
    const Rect bounds = ObjBounds(heap, scale);
    ScaleLoop(heap, scale, DrawCallback, &origin, &bounds, kScaleLoopDrawing, mode,
              static_cast<CPStrHandle>(const_cast<void *>(value)));
    return 0;
}

extern "C" int32 ScaleHitTest(ObjHeap heap, int32 scale, const Point *pt, CPStrHandle rings, int32 *labelIndex) {
    const Rect unused{};
    const int32 r = ScaleLoop(heap, scale, HitCallback, pt, &unused, 0, 0, rings);
    if (!r) {
        if (labelIndex) *labelIndex = -1;
        return 0;
    }
    if (labelIndex) *labelIndex = r & 0xFFFF;
    return r >> 16;
}

extern "C" int32 ScaleODoitMethod(ObjHeap heap, int32 scale, PathSeg *seg, int32 action, ActionRec *rec) {
    const int32 label = FindPart(heap, scale, kPartScaleMarkers, 0);
    const int32 ticks = FindPart(heap, scale, kPartScaleTicks, 0);
    const int32 minor = FindPart(heap, scale, kPartScaleMinorTicks, 0);
    int32 reply = 0;
    if (seg->mode != kPathPart) {
        if (seg->mode == kPathSelf && action == kActPopUp) {
            reply = oPopUp(heap, scale, rec);
            if ((reply & kReplyHandled) && DDOInstallText(heap, scale, seg, rec) != mgNoErr) reply &= ~kReplyHandled;
        }
        reply = ScaleCheckReply(heap, scale, 0, rec->partID, reply);
    } else {
        const int32 g = SegPart(heap, scale, seg);
        if (!g) return 0;
        PathSeg *next = seg + 1;
        const int32 id = int16(ObjAt(heap, g)->partID);
        if (action == kActTrack && (g == label || g == ticks || g == minor)) {
            reply = TrackLabelOrTick(heap, scale, g == label, next, rec);
        } else if (g == label) {
            const CPStrHandle rings = ScaleRingTexts(heap, scale);
            int32 format = int16(ObjField<be16>(heap, scale, kScaleFormatAt));
            if (!ScaleLabelFormatKnown(format)) format = 0;
            // A key a number cannot take is swallowed.
            if (action == kActText && !rings && ActionIsKey(*rec) && !FilterNumEditText(rec, numFloat64, format))
                return kReplyHandled;
            reply = oDoit(heap, g, next, action, rec);
            if (reply & kReplyTextChanged) {
                const int32 taken = TakeLabelText(heap, scale, label, next->index, rings);
                if (taken == kReplyMemFull) return kReplyMemFull;
                reply |= taken;
            } else {
                reply &= ~kReplyBoundsChanged;
            }
        } else {
            reply = oDoit(heap, g, next, action, rec);
            if (g != ticks && g != minor && action == kActColor && (rec->color.flags & 0x10000) &&
                (id == kPartRampLow || id == kPartRampHigh))
                reply |= kReplyRedisplay;
        }
        rec->partID = id;
        rec->partOrd = int16(ObjAt(heap, g)->partOrd);
        reply = ScaleCheckReply(heap, scale, g, rec->partID, reply);
        if (reply & kReplyVIModified) {
            oColorChg(heap, scale, rec->partID, rec->partOrd, uint32(rec->color.fore), uint32(rec->color.back),
                      int32(rec->color.flags));
            if (g == ticks || g == minor || g == label) oInvalidate(heap, scale, 0);
        }
    }
    if (!(reply & kReplyHandled)) {
        SetEditLabel(heap, scale, -1);
        // The label's text edit ends with the action.
        ObjHeapHdrExtension *ext = IsPanelHeap(heap) ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
        if (ext && label && int32(ext->installedTextObj) == label) {
            ext->installedTextObj = 0;
            ext->installedText = nullptr;
        }
    }
    if (reply & kReplyBoundsChanged) {
        oInvalidate(heap, scale, 0);
        ScaleCalcBBox(heap, scale);
        oInvalidate(heap, scale, 0);
    }
    return reply;
}
