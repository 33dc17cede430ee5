// The ColorChg methods (slot 19): decorations and labels store their new
// colours; each control class passes a change of one of its parts on to the
// parts that share those colours. And TankFills, the fills a tank slide
// draws as liquid.
#include "objects/colorchg.h"

#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "graphics/image.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "windows/textrec.h"

// Applies a colour change to an object and carries it to the parts of a control that share the
// colour. Decorations and labels go through ColourPair, which compares, stores and handles
// transparency; the control methods store little themselves and mostly pick sibling parts, which
// ColorChgPart then colours through their own methods. The low flag bits say which of fg and bg
// count, so a method limits what it passes on by masking flags. The panel root's flags are the
// shared state: they carry transparency news from one object's change to later ones.
static constexpr uint32 kFG = 0x100, kBG = 0x200;
constexpr uint32 kImmDraw = 0x10000, kNoteTransparent = 0x40000;
// Has the same value as kFG but is a reply bit, so replies and flags must not be mixed.
constexpr int32 kReplyColour = 0x100;
constexpr int32 kPartRingItemText = 81;
constexpr int32 kPartRampStrip = 69;
constexpr int32 kPartGraphXScale = 18;

// Colours are stored big-endian; this gives the host-order unsigned value that the comparisons
// with fg, bg and kDColorNone need.
static uint32 U(const be32 &w) { return uint32(int32(w)); }

static void MarkRoot(ObjHeap heap, uint32 flag) {
    if (const int32 root = PanelRoot(heap)) SetObjFlag(heap, root, flag);
}
static bool RootHas(ObjHeap heap, uint32 flag) {
    const int32 root = PanelRoot(heap);
    return root && (ObjAt(heap, root)->flags & flag) != 0;
}

// The decoration rule on one colour pair (fore, back) of object; immDraw
// says how the owner decides whether the object can be redrawn in place.
// Returns 0x100 when a colour changed.
template <typename Recalc>
static int32 ColourPair(ObjHeap heap, be32 *fore, be32 *back, uint32 fg, uint32 bg, int32 flags, Recalc recalc) {
    const bool panel = IsPanelHeap(heap);
    // Looks at the old colours, so it has to run before the stores below: an object that was
    // transparent and turns opaque marks the root too.
    if ((uint32(flags) & kNoteTransparent) && panel && (U(*fore) == kDColorNone || U(*back) == kDColorNone))
        MarkRoot(heap, kFPRootTransparentNew);
    int32 reply = 0;
    if ((uint32(flags) & kFG) && fg != U(*fore)) {
        *fore = int32(fg);
        reply = kReplyColour;
    }
    if ((uint32(flags) & kBG) && bg != U(*back)) {
        *back = int32(bg);
        reply = kReplyColour;
    }
    if ((uint32(flags) & kImmDraw) && panel) {
        // The same test on the new colours, for an object that has just become transparent.
        if (U(*fore) == kDColorNone || U(*back) == kDColorNone) MarkRoot(heap, kFPRootTransparentNew);
        // The flag may come from an earlier object's change, since nothing here clears it; this
        // object is then recalculated even if its own colours are opaque.
        if (RootHas(heap, kFPRootTransparentNew)) {
            recalc();
            MarkRoot(heap, kFPObjRedoOverlap);
        }
    }
    return reply;
}

static int32 Decoration(ObjHeap heap, int32 object, uint32 fg, uint32 bg, int32 flags) {
    // The colour words are read afresh after each call that may move the
    // heap; the pair is copied and stored back.
    be32 fore = ObjAt<CosmeticRec>(heap, object)->fore, back = ObjAt<CosmeticRec>(heap, object)->back;
    const int32 reply = ColourPair(heap, &fore, &back, fg, bg, flags,
                                   [&] { CalcImmDrawMaybe(heap, ObjAt(heap, object)->owner, object); });
    ObjAt<CosmeticRec>(heap, object)->fore = fore;
    ObjAt<CosmeticRec>(heap, object)->back = back;
    // Setting the colours an object already has gives reply 0 and so causes no redraw.
    if (reply) oInvalidate(heap, object, 0);
    return reply;
}

int32 CosmOColorChgMethod(ObjHeap heap, int32 object, int32, int32, uint32 fg, uint32 bg, int32 flags) {
    return Decoration(heap, object, fg, bg, flags);
}

int32 LabelOColorChgMethod(ObjHeap heap, int32 label, int32, int32, uint32 fg, uint32 bg, int32 flags) {
    // Ring item text refuses the change: neither its stored colours nor its text record are
    // touched.
    if (int16(ObjAt(heap, label)->partID) == kPartRingItemText) return 0;
    // The comparison must come before Decoration, which stores bg in the label; afterwards the two
    // would be equal and the text record would keep its old background. Only the background goes
    // to the text record.
    if ((uint32(flags) & kBG) && bg != U(ObjAt<CosmeticRec>(heap, label)->back))
        if (TH t = LabelText(heap, label)) {
            const DColor b = DColor(bg);
            TSetColors(t, nullptr, &b, 0);
        }
    return Decoration(heap, label, fg, bg, flags);
}

static int32 FrameCount(ObjHeap heap, int32 object) {
    return ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
}
// Objects are byte offsets into the heap, so entry i starts i * kBigFrameSize bytes after the
// first. The index is not checked here; callers compare it with FrameCount. Fetch the pointer
// again after a call that may move the heap.
static BigMultiFrame *FrameAt(ObjHeap heap, int32 object, int32 i) {
    return ObjAt<BigMultiFrame>(heap, object + kMultiCosmFramesAt + i * kBigFrameSize);
}

// The decoration rule on entry index of a BigMultiCosmetic; a change of the
// current entry changes the head's colours too. No invalidation.
static int32 BigMultiCosmColorEntry(ObjHeap heap, int32 object, uint32 fg, uint32 bg, int32 flags, int32 index) {
    // An entry out of range is ignored with reply 0. StdBoolOColorChgMethod relies on this, as it
    // asks for an entry beyond the current one.
    if (index < 0 || index >= FrameCount(heap, object)) return 0;
    be32 fore = FrameAt(heap, object, index)->fore, back = FrameAt(heap, object, index)->back;
    const int32 reply =
        ColourPair(heap, &fore, &back, fg, bg, flags, [&] { CalcImmDraw(heap, object); });
    FrameAt(heap, object, index)->fore = fore;
    FrameAt(heap, object, index)->back = back;
    // The head mirrors the current entry only, so a change of another entry leaves the head as it
    // was.
    if (reply && index == int16(ObjAt<MultiCosmRec>(heap, object)->current)) {
        ObjAt<CosmeticRec>(heap, object)->fore = fore;
        ObjAt<CosmeticRec>(heap, object)->back = back;
    }
    return reply;
}

int32 BigMultiCosmOColorChgMethod(ObjHeap heap, int32 object, int32, int32, uint32 fg, uint32 bg, int32 flags) {
    const int32 reply =
        BigMultiCosmColorEntry(heap, object, fg, bg, flags, int16(ObjAt<MultiCosmRec>(heap, object)->current));
    if (reply == kReplyColour) oInvalidate(heap, object, 0);
    return reply;
}

// The first part of owner with the id and index (-1 any) takes the colours.
static int32 ColorChgPart(ObjHeap heap, int32 owner, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags) {
    // Callers mask flags, and nothing may be left: 0x200 without kBG is 0. Higher bits such as
    // kImmDraw survive the masking and still let the call through.
    if (!flags) return 0;
    const int32 parts = ObjAt(heap, owner)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        if (int16(ObjAt(heap, part)->partID) != partID) continue;
        if (index != -1 && int16(ObjAt(heap, part)->partOrd) != index) continue;
        // The part is coloured by its own method, with part id 0. The decoration methods do not
        // report back to the owner, so pairs that pass colours to each other do not loop.
        return oColorChg(heap, part, 0, 0, fg, bg, flags);
    }
    return 0;
}

int32 DDOOColorChgMethod(ObjHeap, int32, int32, int32, uint32, uint32, int32) { return 0; }

int32 StdNumOColorChgMethod(ObjHeap heap, int32 numeric, int32 partID, int32 index, uint32 fg, uint32 bg,
                            int32 flags) {
    switch (partID) {
        case 2: return ColorChgPart(heap, numeric, 3, index, fg, bg, flags);
        case 3: return ColorChgPart(heap, numeric, 2, index, fg, bg, flags);
        // Passes kBG alone, so the radix keeps its foreground and the kImmDraw and
        // kNoteTransparent bits are dropped.
        case kPartFrame: return ColorChgPart(heap, numeric, kPartRadix, 0, fg, bg, int32(kBG));
        case kPartRadix:
            // The radix's background becomes both colours of the frame: with bg 0xFF0000, fore and
            // back are both set to 0xFF0000.
            return (uint32(flags) & kBG) ? ColorChgPart(heap, numeric, kPartFrame, 0, bg, bg, int32(kFG | kBG)) : 0;
        default: return 0;
    }
}

int32 IndArrOColorChgMethod(ObjHeap heap, int32 array, int32 partID, int32, uint32 fg, uint32 bg, int32 flags) {
    if (partID == kPartIndexFrame) return ColorChgPart(heap, array, kPartFrame, 0, fg, bg, flags);
    if (partID == kPartFrame) return ColorChgPart(heap, array, kPartIndexFrame, 0, fg, bg, flags);
    return 0;
}

int32 StdBoolOColorChgMethod(ObjHeap heap, int32 boolean, int32 partID, int32 index, uint32 fg, uint32 bg,
                             int32 flags) {
    if (partID != kPartBoolImage) return 0;
    const int32 button = FindPart(heap, boolean, kPartBoolImage, index);
    // Another class does not have the MultiCosmRec layout read below, so it must be turned away
    // here.
    if (!button || ObjDpID(heap, button) != kClassBigMultiCosmetic) return 0;
    DColor light, darkFore, darkBack;
    DCalcHiliteColor(DColor(fg), &light, &darkFore);
    DCalcHiliteColor(DColor(bg), &light, &darkBack);
    // The derived colours go to the entry two after the current one. With 4 entries and current 0
    // that is entry 2; with current 3 it would be 5, which is out of range and ignored.
    const int32 entry = int16(ObjAt<MultiCosmRec>(heap, button)->current) + 2;
    return BigMultiCosmColorEntry(heap, button, uint32(darkFore), uint32(darkBack), flags, entry);
}

int32 StdPictOColorChgMethod(ObjHeap heap, int32 pict, int32 partID, int32, uint32, uint32, int32) {
    if (partID != kPartContent) return 0;
    const int32 image = ObjField<be32>(heap, pict, kPictImageAt);
    if (image) IRelease(image);
    // Zero means no image, so a second colour change does not release the same one again.
    ObjField<be32>(heap, pict, kPictImageAt) = 0;
    return 0;
}

int32 StdListboxOColorChgMethod(ObjHeap heap, int32 listbox, int32 partID, int32, uint32 fg, uint32 bg,
                                int32 flags) {
    if (partID != kPartListboxList) return 0;
    const int32 label = ObjField<be32>(heap, listbox, kListboxTextPartAt);
    return label ? oColorChg(heap, label, kPartListboxList, 0, fg, bg, flags) : 0;
}

// The main part (id 9) of the control's part of the id takes the colours.
static int32 MainOf(ObjHeap heap, int32 control, int32 partID, uint32 fg, int32 flags) {
    const int32 part = FindPart(heap, control, partID, 0);
    return part ? ColorChgPart(heap, part, kPartFrame, -1, fg, fg, flags) : 0;
}

// A colour scale's foreground spread over its group: the ramp strip, the
// colour area (withArea) and the main parts of its two ends, but the part
// that changed.
static int32 SpreadScaleForeground(ObjHeap heap, int32 control, int32 partID, uint32 fg, int32 flags, bool withArea) {
    if (!(uint32(flags) & kFG)) return 0;
    // Only the foreground travels; the background and the drawing bits of flags are left behind.
    const int32 f = int32(kFG);
    int32 reply = 0;
    switch (partID) {
        case kPartColour:
            if (withArea) reply |= ColorChgPart(heap, control, kPartRampStrip, -1, fg, fg, f);
            break;
        case kPartRampStrip:
            // With the area, a strip change goes to the area but not to the ends; without it, the
            // ends take the colour instead.
            if (withArea) reply |= ColorChgPart(heap, control, kPartColour, -1, fg, fg, f);
            else {
                reply |= MainOf(heap, control, kPartRampHigh, fg, f);
                reply |= MainOf(heap, control, kPartRampLow, fg, f);
            }
            break;
        case kPartRampLow:
        case kPartRampHigh:
            // The end that changed is skipped and the opposite one coloured: a change of
            // kPartRampLow reaches kPartRampHigh.
            reply |= MainOf(heap, control, partID == kPartRampLow ? kPartRampHigh : kPartRampLow, fg, f);
            if (withArea) reply |= ColorChgPart(heap, control, kPartColour, -1, fg, fg, f);
            reply |= ColorChgPart(heap, control, kPartRampStrip, -1, fg, fg, f);
            break;
        default: break;
    }
    return reply;
}

int32 RampOColorChgMethod(ObjHeap heap, int32 control, int32 partID, int32, uint32 fg, uint32, int32 flags) {
    return SpreadScaleForeground(heap, control, partID, fg, flags, true);
}

int32 StdGraphOColorChgMethod(ObjHeap heap, int32 graph, int32 partID, int32, uint32 fg, uint32 bg, int32 flags) {
    const int32 kind = int16(ObjField<be16>(heap, graph, kGraphKindAt));
    // Both limits are included: kinds 101 and 199 pass the background on, 100 and 200 do not.
    if (partID == kPartFrame && (uint32(flags) & kBG) && kind >= 101 && kind <= 199)
        return ColorChgPart(heap, graph, kPartGraphXScale, 0, fg, bg, int32(kBG));
    if (partID == kPartContent && (uint32(flags) & kBG)) {
        gColorChgServices.gcpSetStyleBGColor(heap, graph, bg);
        return 0;
    }
    return SpreadScaleForeground(heap, graph, partID, fg, flags, false);
}

// The kind of fill a fill part's flags choose: 1..4, 5 none.
static int32 FillKind(uint32 flags) {
    if (flags & kFPObjHidden) return kFillStyleNone;
    switch (flags & kFillStyleMask) {
        case kFillStyle2: return 2;
        case kFillStyle3: return 3;
        case kFillStyle4: return 4;
        default: return 1;
    }
}

int32 StdSlideOColorChgMethod(ObjHeap heap, int32 slide, int32 partID, int32 index, uint32 fg, uint32 bg,
                              int32 flags) {
    const bool tank = (ObjAt(heap, slide)->flags & kSlideTankFills) != 0;
    int32 t2 = -1, t1 = -1;
    if (tank) TankFills(heap, slide, &t2, &t1);
    // Each mask removes one colour bit and keeps the rest, so 0x10300 becomes 0x10100 in fgOnly
    // and 0x10200 in bgOnly.
    const int32 fgOnly = flags & ~int32(kBG), bgOnly = flags & ~int32(kFG);
    const bool hasBG = (uint32(flags) & kBG) != 0;
    int32 reply = 0;
    switch (partID) {
        case kPartSlideArrowLo:
        case kPartSlideArrowHi: {
            const bool lo = partID == kPartSlideArrowLo;
            const int32 other = lo ? kPartSlideArrowHi : kPartSlideArrowLo;
            if (!tank) return ColorChgPart(heap, slide, other, index, fg, bg, flags);
            // t2 belongs to the low arrow and t1 to the high one; -1 means that end has no fill.
            const int32 mine = lo ? t2 : t1, theirs = lo ? t1 : t2;
            int32 f = flags;
            if (mine >= 0) {
                // An arrow with a fill shares its background with that fill, as both of the fill's
                // colours. Example: the low arrow changes with flags 0x300, t2 0 and t1 -1. Fill 0
                // takes bg twice, f drops to 0x100, and the housing and the high arrow get the
                // foreground only.
                if (hasBG) reply |= ColorChgPart(heap, slide, kPartFill, mine, bg, bg, int32(kFG | kBG));
                f = fgOnly;
            }
            reply |= ColorChgPart(heap, slide, kPartHousing, -1, fg, bg, f);
            // The other arrow keeps its background when it has a fill of its own. With t2 -1 and
            // t1 0, a low arrow change sends 0x300 to the housing but 0x100 to the high arrow.
            reply |= ColorChgPart(heap, slide, other, index, fg, bg, theirs >= 0 ? (f & ~int32(kBG)) : f);
            return reply;
        }
        case kPartHousing:
            if (!tank) return 0;
            // An arrow paired with a fill takes only the housing's foreground, since its
            // background follows the fill.
            reply |= ColorChgPart(heap, slide, kPartSlideArrowLo, -1, fg, bg, t2 >= 0 ? fgOnly : flags);
            reply |= ColorChgPart(heap, slide, kPartSlideArrowHi, -1, fg, bg, t1 >= 0 ? fgOnly : flags);
            return reply;
        case kPartFrame: return ColorChgPart(heap, slide, kPartSlideExtra, index, fg, bg, flags);
        case kPartSlideExtra: return ColorChgPart(heap, slide, kPartFrame, index, fg, bg, flags);
        case kPartThumb: {
            const int32 thumb = FindPart(heap, slide, kPartThumb, index);
            if (!thumb || ObjDpID(heap, thumb) != kClassBigMultiCosmetic) return 0;
            const int32 n = FrameCount(heap, thumb);
            if (!n || !(uint32(flags) & (kFG | kBG))) return 0;
            // Colours every entry, not just the current one, so the thumb keeps the colours when
            // its current entry changes. The values are stored without comparing, so the reply is
            // 0x100 even if they were the same.
            for (int32 i = 0; i < n; i++) {
                if (uint32(flags) & kFG) FrameAt(heap, thumb, i)->fore = int32(fg);
                if (uint32(flags) & kBG) FrameAt(heap, thumb, i)->back = int32(bg);
            }
            return kReplyColour;
        }
        case kPartFill:
            if (!tank) return 0;
            // The test for t1 >= 0 keeps an index of -1 from matching a missing fill. bgOnly drops
            // kFG, so only the arrow's background changes although bg is passed twice.
            if (index == t1 && t1 >= 0) return ColorChgPart(heap, slide, kPartSlideArrowHi, -1, bg, bg, bgOnly);
            if (index == t2 && t2 >= 0) return ColorChgPart(heap, slide, kPartSlideArrowLo, -1, bg, bg, bgOnly);
            return 0;
        default: return 0;
    }
}

extern "C" void TankFills(ObjHeap heap, int32 slide, int32 *first, int32 *second) {
    int32 t2 = -1, t1 = -1;
    if (ObjAt(heap, slide)->flags & kSlideTankFills) {
        const int32 parts = ObjAt(heap, slide)->parts;
        // The first fill of each kind wins, and the walk stops once both are found.
        for (int32 i = 0; i < ListCount(heap, parts) && (t2 < 0 || t1 < 0); i++) {
            const int32 fill = ListEntry(heap, parts, i);
            if (int16(ObjAt(heap, fill)->partID) != kPartFill) continue;
            const int32 ord = int16(ObjAt(heap, fill)->partOrd);
            // A fill and its thumb are paired by partOrd. The kind is read from the thumb's flags,
            // and a fill without a thumb is skipped.
            const int32 thumb = FindPart(heap, slide, kPartThumb, ord);
            if (!thumb) continue;
            const int32 kind = FillKind(ObjAt(heap, thumb)->flags);
            if (kind == 2 && t2 < 0) t2 = ord;
            if (kind == 1 && t1 < 0) t1 = ord;
        }
        // The two can be equal only when both are -1, as one thumb has one kind; the scale is then
        // not asked. A swap also moves a lone fill: t2 0 and t1 -1 give *first -1 and *second 0.
        if (t1 != t2 && gBoundsServices.getLScaleLimits(heap, slide, nullptr, nullptr, nullptr, nullptr) == 1) {
            const int32 swap = t1;
            t1 = t2;
            t2 = swap;
        }
    }
    if (first) *first = t2;
    if (second) *second = t1;
}

namespace colorchg_defaults {

// Lets StdGraphOColorChgMethod call the service without testing whether one was registered.
void gcpSetStyleBGColor(ObjHeap, int32, uint32) {}

}  // namespace colorchg_defaults

QB_HOOK_DEFINE(ColorChgServices, ColorChg, QB_COLOR_CHG_SERVICES, colorchg_defaults)
