// The properties every control answers (visibility, state, key focus,
// blinking, position, size, caption) and the routines the class handlers
// share: part sizes, text and part colours, showing parts of an id.
#include <cstring>
#include <string>

#include "controls/attr_internal.h"
#include "exec/transfer.h"
#include "objects/objsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "controls/displayval.h"
#include "exec/transfer.h"
#include "objects/blink.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/move.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/resize.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "windows/eventq.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

// Turns one property access into a read of an object's record or a checked change to it.
// HandleDDOClassAttr picks a routine by the block's index; the routine finds its object or part
// and then either puts the present value into the block or gets the wanted one. A write that would
// leave things as they are returns 0 without redrawing. A real change is usually bracketed by
// invalidations, and the non-zero bits returned report it. Refused values show up in the block's
// err, not in the return value, so a result of 0 alone does not mean success.
constexpr const char *kDBSource = "attribut";
constexpr int32 kPartCaption = 82;
// Part widths and heights are clamped to this range before they are compared with the present
// size, so a request for 2 on a part already 5 wide counts as no change.
constexpr int32 kSizeMin = 5, kSizeMax = 16000;
constexpr int32 kPositionLimit = 16000;

// Takes 64 bits so that an out-of-range number is limited before it is narrowed to int32.
int32 Clamp(int64_t v, int32 lo, int32 hi) { return v < lo ? lo : v > hi ? hi : int32(v); }

// The object the visibility, state and caption properties act on: the
// type definition whose inner control this is, else the control.
int32 AttrTarget(ObjHeap heap, int32 control) {
    // An owner of 0 means there is none, so it is tested before its class is asked for.
    const int32 owner = ObjAt(heap, control)->owner;
    return owner && ObjDpID(heap, owner) == kClassTypeDef ? owner : control;
}

// Ends the panel's text edit when the path of this access leads into it.
void EndTextEditIfAffected(ObjHeap heap) {
    if (AffectsTextObj(heap, gLastPathSeg)) EmptyText(heap);
}

Rect BoundsOf(ObjHeap heap, int32 object) {
    Rect r{};
    oGetRect(heap, object, &r, kObjRectBounds);
    return r;
}

// With the block's hidden flag set the reply loses bit 0x20000. This matches the callers, which
// skip AttrInval in the same case.
int32 ReplyChanged(const AttrParams *p) { return p->hidden ? 0x10080 : 0x30080; }

// The property is the inverse of the kFPObjHidden bit on the target. A write flips that bit, which
// is correct only because an equal state has already returned.
int32 Visible(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 target = AttrTarget(heap, control);
    const bool hidden = (ObjAt(heap, target)->flags & kFPObjHidden) != 0;
    const AttrValue v = AttrValueOf(p);
    // The comma drops the put's own result: a read replies 0 and leaves any refusal in the block's
    // err.
    if (p->read) return AttrPutBool(p, v, !hidden), 0;
    bool visible = false;
    if (!AttrGetBool(p, v, &visible) || visible == !hidden) return 0;
    EndTextEditIfAffected(heap);
    // Invalidated once before the flip and once after it, so the request is made in both the shown
    // and the hidden state.
    AttrInval(heap, target);
    ObjAt(heap, target)->flags = ObjAt(heap, target)->flags ^ kFPObjHidden;
    const int32 owner = ObjAt(heap, target)->owner;
    // An owner of class kClassFPDCO has its display flags adjusted after the flip, when the new
    // state can be seen. Its value is updated only when the control becomes visible.
    if (owner && ObjDpID(heap, owner) == kClassFPDCO) {
        AdjustDSDisplayFlags(heap, owner);
        if (visible) FPDCOOpValueUpdate(heap, owner, nullptr);
    }
    AttrInval(heap, target);
    return 0x30080;
}

// The property has three values: 0 enabled, 1 disabled, 2 disabled and greyed. Greyed is tested
// first, so it wins when both bits are set.
int32 Disabled(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 target = AttrTarget(heap, control);
    const uint32 flags = ObjAt(heap, target)->flags;
    const int32 now = (flags & kFPObjGreyed) ? 2 : (flags & kFPObjDisabled) ? 1 : 0;
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutI32(p, v, now), 0;
    int32 want = 0;
    if (!AttrGetI32(p, v, &want)) return 0;
    // A number outside 0 to 2 is replaced by the present state and so ends as no change, without
    // an error.
    if (want < 0 || want > 2) want = now;
    if (want == now) return 0;
    EndTextEditIfAffected(heap);
    // Both kinds of disabling are cleared first, so going from 2 to 1 does not leave the greyed
    // look behind.
    uint32 f = flags & ~kFPObjDisabledAny;
    if (want == 2) f |= kFPObjDisabledAny;
    if (want == 1) f |= kFPObjDisabled;
    ObjAt(heap, target)->flags = f;
    // Only the greyed state calls for a redraw here. Going from 0 to 1 returns 0x10000 with
    // nothing invalidated, while 1 to 2 or 2 to 0 invalidates the bounds and returns 0x30000.
    if (now != 2 && want != 2) return 0x10000;
    const Rect r = BoundsOf(heap, target);
    HeapInvalRect(heap, &r);
    return 0x30000;
}

// Whether the panel's installed text object is the control or, for a
// slide or knob, one of its parts.
bool HoldsKeyFocus(ObjHeap heap, int32 control) {
    const int32 installed = InstalledTextObj(heap);
    if (!installed) return false;
    if (installed == control) return true;
    const DpID id = ObjDpID(heap, control);
    // The parts list is searched only for these two classes; for other controls the installed text
    // object must be the control itself.
    if (id != kClassSlide && id != kClassKnob) return false;
    const int32 parts = ObjAt(heap, control)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++)
        if (ListEntry(heap, parts, i) == installed) return true;
    return false;
}

// Reading works at any time, but a write takes effect only while the panel has a window and that
// window holds the focus; otherwise it is ignored with a reply of 0.
int32 KeyFocus(ObjHeap heap, int32 control, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutBool(p, v, HoldsKeyFocus(heap, control)), 0;
    bool take = false;
    if (!AttrGetBool(p, v, &take)) return 0;
    WindHandle window = ListedPanelWindow(heap);
    if (!window || WGetFocus() != window) return 0;
    const bool installed = InstalledTextObj(heap) == control;
    if (take && !installed) {
        // The window is brought up to date first. Then a made-up key event is sent from the panel
        // root along the path of this access, with a selection from 0 to kSelAll.
        WUpdate(window);
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(kVKeyClickFocus);
        rec.selStart = 0;
        rec.selEnd = kSelAll;
        oDoit(heap, PanelRoot(heap), gLastPathSeg, kActText, &rec);
    } else if (!take && installed) {
        EmptyText(heap);
    }
    return 0;
}

// A timer ID above 0 reads as blinking. The write hands over a single byte, 1 or 0, whatever
// number type the node supplied.
int32 Blinking(ObjHeap heap, int32 control, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutBool(p, v, ReadBlinkTimerID(heap, control) > 0), 0;
    bool on = false;
    if (!AttrGetBool(p, v, &on)) return 0;
    const uint8 byte = on ? 1 : 0;
    WriteBlinkAttribute(heap, control, &byte);
    return 0;
}

// A write is turned into a move relative to the present top left corner. With left at 10, a
// request for 20000 is clamped to 16000 and gives dh 15990.
int32 Position(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    const Rect b = BoundsOf(heap, control);
    if (p->read) {
        // Sign-extended into the unsigned internal type.
        const int64_t at[2] = {b.left, b.top};
        AttrPutPair(p, selector, tdUInt32, at);
        return 0;
    }
    int64_t at[2] = {b.left, b.top};
    bool has[2];
    if (!AttrGetPair(p, selector, tdInt32, at, has)) return 0;
    // A coordinate that was not given contributes a delta of 0, so setting only the left edge
    // keeps the top where it is.
    const int32 dh = has[0] ? Clamp(at[0], -kPositionLimit, kPositionLimit) - b.left : 0;
    const int32 dv = has[1] ? Clamp(at[1], -kPositionLimit, kPositionLimit) - b.top : 0;
    if (!dh && !dv) return 0;
    if (!p->hidden) AttrInval(heap, control);
    // Point takes the vertical delta first, then the horizontal one.
    const Point delta{Pin16(dv), Pin16(dh)};
    oMove(heap, control, &delta);
    if (!p->hidden) AttrInval(heap, control);
    return 0x30080;
}

// Read only at this level: a write returns 0 without looking at the value.
int32 Size(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    if (!p->read) return 0;
    const Rect b = BoundsOf(heap, control);
    const int64_t size[2] = {b.right - b.left, b.bottom - b.top};
    AttrPutPair(p, selector, tdUInt32, size);
    return 0;
}

// Returns an empty string when the label has no text record or no text, and treats a negative
// count as 0.
std::string LabelString(ObjHeap heap, int32 label) {
    TH t = LabelText(heap, label);
    LStrHandle text = t ? TGetText(t) : nullptr;
    if (!text || !*text) return std::string();
    const int32 n = (*text)->cnt;
    return std::string(reinterpret_cast<const char *>((*text)->str), size_t(n > 0 ? n : 0));
}

// A control without a caption part reads as an empty string. A failed put on the read path passes
// its code 16 on to the caller.
int32 Caption(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 target = AttrTarget(heap, control);
    const int32 caption = FindPart(heap, target, kPartCaption, 0);
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        const std::string s = caption ? LabelString(heap, caption) : std::string();
        return AttrPutString(p, v, reinterpret_cast<const uint8 *>(s.data()), int32(s.size()));
    }
    std::string want;
    // The value is fetched before the caption is checked, so a value of the wrong type is refused
    // even when there is no caption to change.
    if (!AttrGetString(p, v, &want) || !caption) return 0;
    TH t = LabelText(heap, caption);
    if (!t || LabelString(heap, caption) == want) return 0;
    // The first invalidation covers the area of the old text; the one after oSize covers the area
    // of the new text. Doing only one would miss pixels when the caption grows or shrinks.
    if (!p->hidden) AttrInval(heap, caption);
    if (TReplaceText(t, want.data(), int32(want.size())) != mgNoErr) return kReplyMemFull;
    oSize(heap, caption, nullptr, 0);
    // Tells the caller which part was changed.
    p->partID = kPartCaption;
    if (!p->hidden) AttrInval(heap, caption);
    return ReplyChanged(p);
}

int32 CaptionVisible(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 target = AttrTarget(heap, control);
    const int32 caption = FindPart(heap, target, kPartCaption, 0);
    // A missing caption counts as not shown; a write in that case is ignored.
    const bool shown = caption && !(ObjAt(heap, caption)->flags & kFPObjHidden);
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutBool(p, v, shown), 0;
    bool want = false;
    if (!AttrGetBool(p, v, &want) || !caption || want == shown) return 0;
    EndTextEditIfAffected(heap);
    if (!p->hidden) AttrInval(heap, caption);
    ObjAt(heap, caption)->flags = ObjAt(heap, caption)->flags ^ kFPObjHidden;
    if (!p->hidden) AttrInval(heap, caption);
    return ReplyChanged(p);
}

}  // namespace

// The pair properties take three consecutive indices, and subtracting the first gives the
// selector: index 5 becomes selector 1 of Position, index 9 becomes selector 2 of Size.
extern "C" int32 HandleDDOClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    switch (p->index) {
        case 0: return Visible(heap, control, p);
        case 1: return Disabled(heap, control, p);
        case 2: return KeyFocus(heap, control, p);
        case 3: return Blinking(heap, control, p);
        case 4:
        case 5:
        case 6: return Position(heap, control, p, p->index - 4);
        case 7:
        case 8:
        case 9: return Size(heap, control, p, p->index - 7);
        case 10: return Caption(heap, control, p);
        case 11: return CaptionVisible(heap, control, p);
        default:
            DBPrintf("bad index in ddoattr %ld", long(p->index));
            DBAssert(kDBSource, __LINE__, "HandleDDOClassAttr: an index outside the common cluster");
            return 0;
    }
}

// ---- Sizes ----

extern "C" int32 ReadPartSize(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector,
                              AttrParams *p) {
    // A part that is not found leaves the node's value as it was and still returns 0. The other
    // routines here that take a part ID follow the same rule.
    const int32 part = FindPart(heap, object, partID, partIndex);
    if (!part) return 0;
    const Rect b = BoundsOf(heap, part);
    const int64_t size[2] = {b.right - b.left, b.bottom - b.top};
    AttrPutPair(p, selector, tdUInt32, size);
    return 0;
}

namespace {

// The new rectangle of a part of bounds b for the block's width and/or
// height (clamped); false when the block is refused.
bool NewSize(AttrParams *p, int32 selector, const Rect &b, Rect *out) {
    // Starts from the present size; the has flags then decide which edges move. Left and top stay
    // fixed, so with left at 100 a width of 3 is raised to 5 and puts right at 105.
    int64_t size[2] = {b.right - b.left, b.bottom - b.top};
    bool has[2];
    if (!AttrGetPair(p, selector, tdInt32, size, has)) return false;
    *out = b;
    if (has[0]) out->right = int16(b.left + Clamp(size[0], kSizeMin, kSizeMax));
    if (has[1]) out->bottom = int16(b.top + Clamp(size[1], kSizeMin, kSizeMax));
    return true;
}

}  // namespace

// The block is read before the missing part is acted on, so a malformed value is still refused.
// The whole object is invalidated around the resize, not just the part.
extern "C" int32 WritePartSize(ObjHeap heap, int32 object, int32 partID, int32 selector, AttrParams *p) {
    const int32 part = FindPart(heap, object, partID, 0);
    Rect b{}, r{};
    if (part) b = BoundsOf(heap, part);
    if (!NewSize(p, selector, b, &r) || !part) return 0;
    if (r.right - r.left == b.right - b.left && r.bottom - r.top == b.bottom - b.top) return 0;
    AttrInval(heap, object);
    oSize(heap, part, &r, 0);
    p->partID = int16(ObjAt(heap, part)->partID);
    AttrInval(heap, object);
    return 0x30080;
}

// Resizes the frame so that the plot area reaches the wanted size. The difference is carried over:
// an area 200 wide asked to be 260 moves the frame's right edge by 60. A negative plot means plot
// 0.
extern "C" int32 WriteGraphPlotSize(ObjHeap heap, int32 graph, int32 plot, int32 selector, AttrParams *p) {
    const int32 area = FindPart(heap, graph, kPartContent, plot < 0 ? 0 : plot);
    const int32 frame = FindPart(heap, graph, kPartFrame, 0);
    Rect b{}, r{};
    if (area) b = BoundsOf(heap, area);
    if (!NewSize(p, selector, b, &r) || !area || !frame) {
        gGrowProg = -1;
        return 0;
    }
    const int32 dw = (r.right - r.left) - (b.right - b.left);
    const int32 dh = (r.bottom - r.top) - (b.bottom - b.top);
    if (!dw && !dh) {
        gGrowProg = -1;
        return 0;
    }
    Rect f = BoundsOf(heap, frame);
    f.right = Pin16(f.right + dw);
    f.bottom = Pin16(f.bottom + dh);
    AttrInval(heap, graph);
    // Names the plot being grown while oSize runs. It must be back at -1 on each way out, which is
    // why the early returns reset it too.
    gGrowProg = plot < 0 ? 0 : plot;
    oSize(heap, frame, &f, 0);
    gGrowProg = -1;
    p->partID = int16(ObjAt(heap, frame)->partID);
    AttrInval(heap, graph);
    return 0x30080;
}

// ---- Colours ----

extern "C" int32 ReadTextColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector,
                                AttrParams *p) {
    const int32 part = FindPart(heap, object, partID, partIndex);
    TH t = part ? LabelText(heap, part) : nullptr;
    if (!t) return 0;
    DColor text = 0, back = 0;
    TGetColors(t, &text, &back);
    const int64_t colors[2] = {int64_t(uint32(text)), int64_t(uint32(back))};
    AttrPutPair(p, selector, tdUInt32, colors);
    return 0;
}

// Each half is checked by itself: one that is not given or is out of range keeps its present
// colour, without an error. The background accepts one value more than the text colour, 0x1000000.
extern "C" int32 WriteTextColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector,
                                 AttrParams *p) {
    const int32 part = FindPart(heap, object, partID, partIndex);
    TH t = part ? LabelText(heap, part) : nullptr;
    DColor text = 0, back = 0;
    if (t) TGetColors(t, &text, &back);
    int64_t want[2] = {int64_t(uint32(text)), int64_t(uint32(back))};
    bool has[2];
    if (!AttrGetPair(p, selector, tdUInt32, want, has) || !t) return 0;
    DColor newText = text, newBack = back;
    if (has[0] && uint64_t(want[0]) <= 0xFFFFFF) newText = DColor(uint32(want[0]));
    if (has[1] && uint64_t(want[1]) <= 0x1000000) newBack = DColor(uint32(want[1]));
    if (newText == text && newBack == back) return 0;
    // The colours are set with the whole text selected, so the user's selection is saved first and
    // put back afterwards.
    int32 start = 0, end = 0;
    TGetSelection(t, &start, &end);
    TSelectText(t, 0, kSelAll);
    TSetColors(t, &newText, &newBack, 0);
    TSelectText(t, start, end);
    // The background is also kept in the part's cosmetic record, so the two must be changed
    // together.
    ObjAt<CosmeticRec>(heap, part)->back = int32(uint32(newBack));
    AttrInval(heap, part);
    return 0x20100;
}

extern "C" int32 ReadPartColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector,
                                AttrParams *p) {
    const int32 part = FindPart(heap, object, partID, partIndex);
    if (!part) return 0;
    const int64_t colors[2] = {int32(ObjAt<CosmeticRec>(heap, part)->fore), int32(ObjAt<CosmeticRec>(heap, part)->back)};
    AttrPutPair(p, selector, tdInt32, colors);
    return 0;
}

// Only a half that is given, in range and different gets its flag bit; the other is passed on at
// its present value. If neither qualifies, nothing is called.
extern "C" int32 WritePartColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector,
                                 AttrParams *p) {
    const int32 part = FindPart(heap, object, partID, partIndex);
    uint32 fore = 0, back = 0;
    if (part) {
        fore = uint32(int32(ObjAt<CosmeticRec>(heap, part)->fore));
        back = uint32(int32(ObjAt<CosmeticRec>(heap, part)->back));
    }
    int64_t want[2] = {int64_t(fore), int64_t(back)};
    bool has[2];
    if (!AttrGetPair(p, selector, tdUInt32, want, has) || !part) return 0;
    int32 flags = 0;
    uint32 newFore = fore, newBack = back;
    if (has[0] && uint64_t(want[0]) <= kTransparentColor && uint32(want[0]) != fore) {
        newFore = uint32(want[0]);
        flags |= int32(kColorForeground);
    }
    if (has[1] && uint64_t(want[1]) <= kTransparentColor && uint32(want[1]) != back) {
        newBack = uint32(want[1]);
        flags |= int32(kColorBackground);
    }
    if (!flags) return 0;
    flags |= int32(kColorApply);
    // The change goes to the part itself with ID and index 0, then to the owning object with the
    // part's ID and index.
    oColorChg(heap, part, 0, 0, newFore, newBack, flags);
    oColorChg(heap, object, partID, partIndex, newFore, newBack, flags);
    p->partID = partID;
    p->partOrd = partIndex;
    return 0x20100;
}

extern "C" int32 ShowHideIf(ObjHeap heap, int32 object, int32 partID, int32 show) {
    // True when the part is already as asked: a hidden part with show 0 compares true with true
    // and returns 0.
    if ((IsHidden(heap, object, partID) != 0) == (show == 0)) return 0;
    ShowHidePart(heap, object, partID, show ? 1 : 0);
    return 0x30080;
}
