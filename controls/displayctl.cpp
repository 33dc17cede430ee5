// The DisplayVal methods of the control classes: numerics, rings, colour
// boxes, slides, colour ramps, strings, tags, paths, Booleans, pictures,
// type definitions, user items, clusters and arrays, and the method table
// that CtlInstallServices registers. Reached through oDisplayVal from
// UpdateDCODisplay (displayval.cpp) and from the owners of these controls.
#include <cstring>
#include <vector>

#include "controls/arraycells.h"
#include "controls/ctldraw.h"
#include "controls/ctldrawhooks.h"
#include "controls/ctlvalues.h"
#include "controls/displayval.h"
#include "controls/displayval_internal.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/rangecheck.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "objects/dataptr.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"
#include "windows/windupdate.h"

namespace {

// Turns a control's new value into what the panel shows, by drawing at once or by invalidating
// when the control is greyed or overlapped. The usual path checks for a missing value or hidden
// control, shows the range state, compares with the old value and then hands the value to the
// control's parts; a null old value skips that comparison. The returned reply bits tell the owner
// whether something was invalidated or changed bounds. Type definitions, clusters and arrays
// display their children through the same dispatch, passing greyness and array state in scoped
// globals and the range state in a status bit that they clear afterwards.
constexpr const char *kDBSource = "panldisp";

constexpr DColor kGreyVeil = 0xB3B3B3;

// Wraps the global function of the same name, which takes status bits, so that callers here can
// pass the object.
bool RangeCheckOn(ObjHeap heap, int32 ctl) { return ::RangeCheckOn(DVStatus(heap, ctl)); }

// The first steps every control display shares. Returns true when the
// display ends there, with *reply its answer.
bool Skeleton(ObjHeap heap, int32 ctl, const void *oldValue, const void *newValue, bool greyedBranch,
              int32 *reply) {
    *reply = 0;
    // A hidden control ends here with reply 0, before its range state is looked at.
    if (ObjHidden(heap, ctl)) return true;
    const bool greyed = DVGreyed(heap, ctl);
    // An owner sets kStatusRangeShown on a child around its display; the child then leaves its own
    // range display out.
    if (RangeCheckOn(heap, ctl) && !(DVStatus(heap, ctl) & kStatusRangeShown)) {
        DisplayToGrayedDDOGuard grey(greyed ? 1 : gDisplayToGrayedDDO);
        *reply = DDORngDisplay(heap, ctl, newValue);
    }
    // Equal bytes end the display, but *reply keeps what the range display answered. This step
    // comes after the range check, so an unchanged value still has its range state shown.
    if (oldValue) {
        ConstTDPtr td = DVType(heap, ctl);
        if (td && std::memcmp(oldValue, newValue, size_t(DataSize(td))) == 0) return true;
    }
    // Only callers that cannot draw greyed by themselves ask for this branch. The global covers a
    // control that is not greyed but sits inside a greyed owner.
    if (greyedBranch && (greyed || gDisplayToGrayedDDO)) {
        oInvalidate(heap, ctl, kInvalData);
        *reply |= kReplyInvalidated;
        return true;
    }
    return false;
}

// Shows the numeric value in the control's digital display part (10).
// Returns the part's reply; 0 without the part.
int32 ShowNumText(ObjHeap heap, int32 ctl, int32 textPart, const void *value, bool units) {
    // The text lives in this stack frame, so the pointer given to the part is good only during the
    // call.
    CtlText text;
    CtlFormatValue(heap, ctl, value, CtlNumCode(heap, ctl), CtlFmtCode(heap, ctl), units, &text);
    return oDisplayVal(heap, textPart, nullptr, text.AsLStr());
}

// Re-lays out the control around a text part that sizes itself to its text.
int32 RefitAroundText(ObjHeap heap, int32 ctl, int32 textPart, int32 partID) {
    // Invalidated before and after the sizing, so that both the old area and the new one are
    // repainted.
    oInvalidate(heap, ctl, kInvalWhole);
    Rect r = ObjBounds(heap, textPart);
    // The part is sized before the control, so that the control is laid out around the part's new
    // bounds.
    oSize(heap, textPart, &r, 0);
    r = ObjBounds(heap, ctl);
    oSize(heap, ctl, &r, partID);
    oInvalidate(heap, ctl, kInvalWhole);
    return kReplyInvalidated | kReplyBoundsChanged;
}

DColor CosmBack(ObjHeap heap, int32 part) { return DColor(uint32(ObjAt<CosmeticRec>(heap, part)->back)); }

// The text of a string value (its 4-byte handle slot), as CtlStringOf reads
// it (no live handle: the empty text), kept as an LStr the label display can
// read and compared byte for byte.
class StringValue {
public:
    // The characters are copied because CtlStringOf may point into a handle or into scratch, which
    // ends with this constructor. The text "abc" becomes 7 bytes: a 4-byte count of 3, then the
    // letters.
    explicit StringValue(const void *slot) {
        CtlText scratch;
        const LStr *s = CtlStringOf(slot, &scratch);
        const int32 cnt = s ? s->cnt : 0;
        buf_.resize(size_t(cnt) + 4);
        std::memcpy(buf_.data(), &cnt, 4);
        if (cnt) std::memcpy(buf_.data() + 4, s->str, size_t(cnt));
    }
    // Valid only while this object lives.
    const LStr *Get() const { return reinterpret_cast<const LStr *>(buf_.data()); }
    // The count is part of the buffer, so strings of different lengths never compare equal.
    bool operator==(const StringValue &o) const { return buf_ == o.buf_; }

private:
    std::vector<uint8> buf_;
};

}  // namespace

// ---- Numerics, rings, colour boxes, slides, colour ramps ----

int32 StdNumODisplayValMethod(ObjHeap heap, int32 ctl, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    int32 reply;
    // Greyed numerics are not stopped here, as the text part below is told of the greyness through
    // the guard.
    if (Skeleton(heap, ctl, oldValue, newValue, false, &reply)) return reply;
    if (const int32 text = FindPart(heap, ctl, kPartNumText, 0)) {
        // The guard is 1 for a greyed control and otherwise keeps the value in force, so an
        // owner's greyness is not lost on the way down.
        DisplayToGrayedDDOGuard grey(DVGreyed(heap, ctl) ? 1 : gDisplayToGrayedDDO);
        reply |= ShowNumText(heap, ctl, text, newValue, true);
    }
    return reply;
}

int32 StdRingODisplayValMethod(ObjHeap heap, int32 ring, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    int32 reply;
    if (Skeleton(heap, ring, oldValue, newValue, false, &reply)) return reply;
    // A greyed ring draws nothing now; the later repaint shows the item together with its greying.
    if (DVGreyed(heap, ring) || gDisplayToGrayedDDO) {
        oInvalidate(heap, ring, kInvalData);
        return kReplyInvalidated;
    }
    // The parts below are given the item's index, not the ring's value, which may differ from it.
    // The digital part is the exception and gets the value.
    const int16 index = int16(RingItemIndex(heap, ring, newValue));
    if (const int32 pict = FindPart(heap, ring, kPartRingPicts, 0)) {
        const int32 display = FindPart(heap, ring, kPartContent, 0);
        if (!display) {
            // Without a display part there is no frame to clip to, so the picture is left to the
            // repaint.
            oInvalidate(heap, pict, kInvalWhole);
        } else if (!DVOverlapped(heap, pict)) {
            // One pixel is taken off each side to keep the picture off the display's border: edges
            // 10 and 50 become 11 and 49. Every WLimitClip here is paired with a WRestoreClip.
            Rect inset = ObjBounds(heap, display);
            DInsetRect(&inset, 1, 1);
            WClipSave clip{};
            WLimitClip(&inset, &clip);
            if (!gInArray) {
                // The current item is read before the part is given the new one. If just one of
                // the two is disabled, the greying over the picture changes too, and the part is
                // flagged for it. Inside an array the part serves many cells, so its current item
                // says nothing about this cell.
                const int32 current = ObjAt<MultiCosmRec>(heap, pict)->current;
                if (RingItemDisabled(heap, ring, current) != RingItemDisabled(heap, ring, uint16(index)))
                    ObjAt(heap, pict)->flags = ObjAt(heap, pict)->flags | kFPObjRedoOverlap;
            }
            const int32 r = oDisplayVal(heap, pict, nullptr, &index);
            reply |= r;
            // Greying goes on top of a picture just drawn; an invalidated one has not been painted
            // yet.
            if (!(r & kReplyInvalidated)) RingGrayOutItem(heap, ring, pict, index);
            WRestoreClip(&clip);
        } else if (DVOverlapped(heap, display)) {
            // Both parts are overlapped, so nothing is drawn directly. If the picture lies wholly
            // within the display, their intersection equals the picture and only that rectangle is
            // invalidated; otherwise the whole display is.
            Rect pr = ObjBounds(heap, pict), dr = ObjBounds(heap, display), both;
            if (DSectRect(&pr, &dr, &both) && DEqualRect(&both, &pr))
                DVInvalRect(heap, &pr);
            else
                oInvalidate(heap, display, kInvalWhole);
            reply |= kReplyInvalidated;
        } else {
            // Only the picture counts as overlapped: the display is painted first and the picture
            // over it, clipped inside the border.
            oDraw(heap, display, nullptr, 0, kDrawNormal);
            Rect inset = ObjBounds(heap, display);
            DInsetRect(&inset, 1, 1);
            WClipSave clip{};
            WLimitClip(&inset, &clip);
            oDraw(heap, pict, &index, 0, kDrawNormal);
            RingGrayOutItem(heap, ring, pict, index);
            WRestoreClip(&clip);
        }
    }
    if (const int32 text = FindPart(heap, ring, kPartRingTexts, 0)) {
        int32 r = oDisplayVal(heap, text, nullptr, &index);
        // A text that sets its own width may have outgrown the ring, which is then laid out again;
        // that also sets the invalidated bit tested below.
        if (ObjAt(heap, text)->flags & kLabelWidthFollowsText) r |= RefitAroundText(heap, ring, text, kPartRingTexts);
        reply |= r;
        // Tests the reply gathered so far, so the text is not greyed now if an earlier part was
        // already left to a repaint.
        if (!(reply & kReplyInvalidated)) RingGrayOutItem(heap, ring, text, index);
    }
    if (const int32 digits = FindPart(heap, ring, kPartNumText, 0)) {
        // The digital part shows the ring's plain number, without conversion to units.
        reply |= ShowNumText(heap, ring, digits, newValue, false);
        if (ObjAt(heap, digits)->flags & kLabelWidthFollowsText) reply |= RefitAroundText(heap, ring, digits, kPartNumText);
    }
    return reply;
}

int32 StdColorNumODisplayValMethod(ObjHeap heap, int32 box, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    ConstTDPtr td = DVType(heap, box);
    if (!td) return 0;
    const int32 code = TDTypeCode(td) & ~0x10;
    const bool transparentOK = (ObjAt(heap, box)->flags & kColorBoxTransparentOK) != 0;
    auto colourOf = [&](const void *v) {
        uint32 c = 0;
        ConvertNum(code, v, numUInt32, &c);
        // The top byte is dropped, so 0x12FF8040 becomes 0xFF8040. The transparent colour survives
        // whole only in a box that allows it; elsewhere it is masked like any other.
        if (!(transparentOK && c == kTransparentColor)) c &= 0xFFFFFF;
        return c;
    };
    const uint32 colour = colourOf(newValue);
    if (ObjHidden(heap, box)) return 0;
    // Compares the colours after masking, so values that differ only in the dropped byte cause no
    // redraw.
    if (oldValue && colourOf(oldValue) == colour) return 0;
    const int32 part = FindPart(heap, box, kPartColour, 0);
    if (!part) return 0;
    CosmeticRec *c = ObjAt<CosmeticRec>(heap, part);
    // Stored before the choice between drawing and invalidating, because a later repaint takes the
    // colour from the part.
    c->fore = colour;
    c->back = colour;
    if (DVOverlapped(heap, part) || DVGreyed(heap, box) || gDisplayToGrayedDDO) {
        oInvalidate(heap, part, kInvalWhole);
        return kReplyInvalidated;
    }
    if (colour == kTransparentColor) {
        Rect r = ObjBounds(heap, part);
        // Transparent has no colour to paint with: the area is made white and drawClear marks it.
        DSelectNormPen(0xFFFFFF, 0xFFFFFF);
        DPaintRect(&r);
        gCtlDrawHooks.drawClear(&r, 1);
    } else if (!ObjHidden(heap, part)) {
        oDraw(heap, part, nullptr, 0, kDrawNormal);
    }
    return 0;
}

int32 StdSlideODisplayValMethod(ObjHeap heap, int32 slide, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    int32 reply;
    if (ObjHidden(heap, slide)) return 0;
    // A greyed slide ends in Skeleton with the whole control invalidated, so the thumbs move only
    // on a slide that can be drawn now.
    if (Skeleton(heap, slide, oldValue, newValue, true, &reply)) return reply;
    return reply | gDisplayServices.slideMoveThumbs(heap, slide, oldValue, newValue, 7);
}

int32 StdRampODisplayValMethod(ObjHeap heap, int32 ramp, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    int32 reply;
    if (Skeleton(heap, ramp, oldValue, newValue, false, &reply)) return reply;
    ConstTDPtr td = DVType(heap, ramp);
    double value = 0;
    // Without a type the value stays 0 and the ramp shows the colour for 0.
    if (td) ConvertNum(TDTypeCode(td) & 0x0F, newValue, numFloat64, &value);
    if (const int32 part = FindPart(heap, ramp, kPartColour, 0)) {
        const DColor colour = gCtlDrawHooks.colorForRamp(heap, ramp, part, value);
        // One ramp object serves all the cells of an array, so its stored colour may belong to
        // another cell; there the part is redrawn even when the colours match.
        if (gInArray || colour != CosmBack(heap, part)) {
            ObjAt<CosmeticRec>(heap, part)->back = colour;
            if (DVOverlapped(heap, part) || DVGreyed(heap, ramp) || gDisplayToGrayedDDO) {
                oInvalidate(heap, part, kInvalWhole);
                reply |= kReplyInvalidated;
            } else {
                oDraw(heap, part, nullptr, 0, kDrawNormal);
            }
        }
    }
    if (const int32 digits = FindPart(heap, ramp, kPartNumText, 0)) {
        DisplayToGrayedDDOGuard grey(DVGreyed(heap, ramp) ? 1 : gDisplayToGrayedDDO);
        reply |= ShowNumText(heap, ramp, digits, newValue, true);
    }
    return reply;
}

// ---- Strings, tags, paths ----

int32 StdStringODisplayValMethod(ObjHeap heap, int32 str, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, str)) return 0;
    // The slot holds a handle, not characters, so the texts themselves are compared here instead
    // of the slot bytes that Skeleton would compare.
    StringValue now(newValue);
    if (oldValue && StringValue(oldValue) == now) return 0;
    const int32 text = FindPart(heap, str, kPartText, 0);
    if (!text) return 0;
    DisplayToGrayedDDOGuard grey(DVGreyed(heap, str) ? 1 : gDisplayToGrayedDDO);
    return oDisplayVal(heap, text, nullptr, now.Get());
}

int32 StdTagODisplayValMethod(ObjHeap heap, int32 tag, const void *oldValue, const void *newValue) {
    // The string display runs first because the veil for an invalid tag has to lie over the drawn
    // text.
    const int32 reply = StdStringODisplayValMethod(heap, tag, oldValue, newValue);
    if (!newValue || ObjHidden(heap, tag)) return reply;
    StringValue now(newValue);
    // Unchanged text was not drawn again, so veiling it here would grey it a second time.
    if (oldValue && StringValue(oldValue) == now) return reply;
    const int32 text = FindPart(heap, tag, kPartText, 0);
    if (text && !gCtlDrawHooks.isValidTag(now.Get())) {
        Rect r = ObjBounds(heap, text);
        DInsetRect(&r, 1, 1);
        const DColor back = CosmBack(heap, text);
        // A text part without a background colour is veiled in grey, any other in its own
        // background.
        DGrayOutRect(&r, back == kDColorNone ? kGreyVeil : back);
    }
    return reply;
}

int32 StdPathODisplayValMethod(ObjHeap heap, int32 path, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, path)) return 0;
    // Paths travel as 4-byte handle slots.
    auto pathOf = [](const void *v) { return reinterpret_cast<FPath>(static_cast<const HandleSlot *>(v)->get()); };
    const FPath now = pathOf(newValue);
    const FPath before = oldValue ? pathOf(oldValue) : nullptr;
    const int32 text = FindPart(heap, path, kPartText, 0);
    int32 reply = 0;
    const bool nowValid = now && FIsAPath(now);
    // The text can be edited only while the path is a valid one. The flag is touched on a first
    // display or when validity changes; two valid but different paths leave it alone.
    if (!oldValue || nowValid != (before && FIsAPath(before))) {
        if (text) {
            FPObject *t = ObjAt(heap, text);
            t->flags = nowValid ? (t->flags & ~kTextNotEditable) : (t->flags | kTextNotEditable);
        }
        if (nowValid)
            if (const int32 browse = FindPart(heap, path, kPartBrowse, 0)) {
                // The browse button is refreshed only when the path becomes valid or is first
                // shown valid.
                oInvalidate(heap, browse, kInvalData);
                reply |= kReplyInvalidated;
            }
    }
    // Comes before the comparison, so a greyed path is invalidated even when it has not changed.
    if (DVGreyed(heap, path) || gDisplayToGrayedDDO) {
        oInvalidate(heap, path, kInvalData);
        return reply | kReplyInvalidated;
    }
    // FPathCmp runs only with two paths in hand; when either is null the text is drawn.
    if (oldValue && now && before && FPathCmp(before, now) == 0) return reply;
    if (text) StdPathTxtImmDraw(heap, path, text, newValue, 0, kDrawNormal, 0);
    return reply;
}

// ---- Booleans ----

int32 StdBoolODisplayValMethod(ObjHeap heap, int32 boolean, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, boolean)) return 0;
    int32 reply = 0;
    // The range step of Skeleton is repeated here because a Boolean compares frames, not bytes.
    if (RangeCheckOn(heap, boolean) && !(DVStatus(heap, boolean) & kStatusRangeShown)) {
        DisplayToGrayedDDOGuard grey(DVGreyed(heap, boolean) ? 1 : gDisplayToGrayedDDO);
        reply = DDORngDisplay(heap, boolean, newValue);
    }
    // Picks one of four pictures: 0 off, 1 on, 2 on while pressed, 3 off while pressed. Any
    // nonzero byte is on, so the value 5 gives 1, or 2 under the mouse.
    auto frameOf = [&](const void *v) -> int16 {
        const bool on = *static_cast<const uint8 *>(v) != 0;
        if ((ObjAt(heap, boolean)->flags & kBoolPressedLook) &&
            gPanelDrawServices.getSetCurrentTrack(heap, -1) == boolean &&
            gPanelDrawServices.getSetCurrentTrackState(heap, -1) != 0)
            return on ? 2 : 3;
        return on ? 1 : 0;
    };
    const int16 frame = frameOf(newValue);
    // Both values are judged with the present press state, so a press alone is no change here;
    // showing it takes a null old value.
    if (oldValue && frameOf(oldValue) == frame) return reply;
    if (DVGreyed(heap, boolean) || gDisplayToGrayedDDO) {
        oInvalidate(heap, boolean, kInvalData);
        return kReplyInvalidated;
    }
    const int32 button = FindPart(heap, boolean, kPartBoolImage, 0);
    // The image is drawn before the text, which may lie on top of it.
    if (button) reply |= oDisplayVal(heap, button, nullptr, &frame);
    const int32 text = FindPart(heap, boolean, kPartBoolText, 0);
    if (text && !ObjHidden(heap, text)) reply |= DrawBoolText(heap, text, button, &frame, 0, kDrawNormal);
    return reply;
}

// ---- Pictures ----

int32 StdPictODisplayValMethod(ObjHeap heap, int32 pict, const void *, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, pict)) return 0;
    const uint32 flags = ObjAt(heap, pict)->flags;
    const bool greyed = DVGreyed(heap, pict) || gDisplayToGrayedDDO;
    const int32 part = FindPart(heap, pict, kPartContent, 0);
    if (!greyed) {
        // The old value is ignored, so a picture is shown again even when its data is equal.
        if (!part) return 0;
        const uint32 pf = ObjAt(heap, part)->flags;
        const bool solid = (pf & kFPObjSolid) != 0;
        // Direct drawing needs a solid content part. This case takes pictures that do not erase
        // first, and those with smooth updates whether they erase or not.
        if (solid && (!(flags & kPictEraseFirst) || (flags & kPictSmoothUpdates))) {
            // An overlapped part still has its data drawn through the service, but the screen is
            // left to the repaint.
            if (pf & kFPObjOverlapped) {
                gDisplayServices.pictDrawData(heap, pict, 1);
                oInvalidate(heap, part, kInvalData);
                return kReplyInvalidated;
            }
            if (!(flags & kPictSmoothUpdates)) return gDisplayServices.pictDrawData(heap, pict, 3);
            return gDisplayServices.pictDrawData(heap, pict, 1) | gDisplayServices.pictDrawImage(heap, pict);
        }
        if (solid && !(pf & kFPObjOverlapped) && (flags & kPictEraseFirst) && !(flags & kPictSmoothUpdates))
            return gDisplayServices.pictDrawData(heap, pict, 2);
    }
    // What is left: greyed pictures, content that is not solid, and overlapped pictures that erase
    // first without smooth updates. A greyed picture is invalidated as a whole, the others by
    // their content part.
    oInvalidate(heap, greyed || !part ? pict : part, kInvalData);
    return kReplyInvalidated;
}

// ---- Type definitions and user items ----

int32 TypeDefODisplayValMethod(ObjHeap heap, int32 def, const void *oldValue, const void *newValue) {
    // The type definition shows nothing itself; checks for a missing value or a hidden control are
    // left to the inner control's method.
    const int32 inner = FindPart(heap, def, kPartTypeDefInner, 0);
    if (!inner) {
        DBAssert(kDBSource, __LINE__, "a type definition without its control");
        return 0;
    }
    int32 reply;
    {
        DisplayToGrayedDDOGuard grey(DVGreyed(heap, def) ? 1 : gDisplayToGrayedDDO);
        if (RangeCheckOn(heap, def)) {
            // The inner control learns whether an owner further out already shows the range state.
            DVSetStatusBits(heap, inner, kStatusRangeShown, (DVStatus(heap, def) & kStatusRangeShown) != 0);
            reply = oDisplayVal(heap, inner, oldValue, newValue);
            // Cleared at once: left set, it would make a later display of the inner control skip
            // its own range check.
            DVSetStatusBits(heap, inner, kStatusRangeShown, false);
            if (!(DVStatus(heap, def) & kStatusRangeShown)) reply |= TypeDefRngDisplay(heap, def, inner);
        } else {
            reply = oDisplayVal(heap, inner, oldValue, newValue);
        }
    }
    // The veil follows the inner display because it has to cover it; an overlapped definition
    // cannot be painted directly and is invalidated.
    if (ObjAt(heap, def)->flags & (0x2 | 0x10000)) {
        Rect r = ObjBounds(heap, def);
        if (DVOverlapped(heap, def)) {
            DVInvalRect(heap, &r);
            reply |= kReplyInvalidated;
        } else {
            DGrayOutRect(&r, kGreyVeil);
        }
    }
    return reply;
}

int32 UserItemODisplayValMethod(ObjHeap, int32, const void *, const void *) {
    DBAssert(kDBSource, __LINE__, "a value sent to a user item");
    return 0;
}

// ---- Aggregates ----

int32 StdClustODisplayValMethod(ObjHeap heap, int32 cluster, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, cluster)) return 0;
    ConstTDPtr td = DVType(heap, cluster);
    if (!td) return 0;
    const int32 size = DataSize(td);
    // Compares the cluster's flat bytes, so a string or path inside counts by its handle slot, not
    // by its contents.
    if (oldValue && std::memcmp(oldValue, newValue, size_t(size)) == 0) return 0;
    const int32 content = FindPart(heap, cluster, kPartContent, 0);
    if (!content) return 0;
    Rect clipRect = ObjBounds(heap, content);
    WClipSave clip{};
    // Elements may reach past the content area, so their drawing is clipped to it until
    // WRestoreClip below.
    WLimitClip(&clipRect, &clip);
    int32 reply = 0;
    {
        DisplayToGrayedDDOGuard grey(DVGreyed(heap, cluster) ? 1 : gDisplayToGrayedDDO);
        const int32 elements = ObjAt<ClusterRec>(heap, cluster)->elements;
        const int32 n = ListCount(heap, elements);
        const uint32 shown = DVStatus(heap, cluster) & kStatusRangeShown;
        int32 offset = 0;
        for (int32 i = 0; i < n; i++) {
            td = DVType(heap, cluster);  // the type heap may have moved
            ConstTDPtr elt = NthTDPtr(td, i);
            // The panel's list and the type may disagree; the walk ends at the shorter one.
            if (!elt || i >= TDReadI16(td, 4)) break;
            // Offsets follow the alignment of each type: where a 4-byte number aligns to 4, one
            // placed after a single byte at 0 moves from offset 1 to 4 and ends at 8.
            offset = AlignDatum(elt, offset);
            const int32 eltSize = DataSize(elt);
            // An element that would reach past the cluster's data ends the walk, so neither value
            // is read beyond its size.
            if (offset + eltSize > size) break;
            const int32 element = ListEntry(heap, elements, i);
            DVSetStatusBits(heap, element, kStatusRangeShown, shown != 0);
            const uint8 *nv = static_cast<const uint8 *>(newValue) + offset;
            const uint8 *ov = oldValue ? static_cast<const uint8 *>(oldValue) + offset : nullptr;
            reply |= oDisplayVal(heap, element, ov, nv);
            // The bit is meant for this one call; if it stayed, the element would leave out its
            // range display when shown alone.
            DVSetStatusBits(heap, element, kStatusRangeShown, false);
            offset += eltSize;
        }
    }
    WRestoreClip(&clip);
    // Done once after all elements, and with the clip restored, as the cluster's own bounds may
    // change.
    if (reply & kReplyBoundsChanged) ShrinkWrapCluster(heap, cluster, 0);
    // Takes the reply gathered so far and returns the one to pass on.
    if (RangeCheckOn(heap, cluster)) reply = AggieRngDisplay(heap, cluster, newValue, reply);
    return reply;
}

int32 IndArrODisplayValMethod(ObjHeap heap, int32 array, const void *oldValue, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, array)) return 0;
    DisplayToGrayedDDOGuard grey(DVGreyed(heap, array) ? 1 : gDisplayToGrayedDDO);
    const int32 content = FindPart(heap, array, kPartContent, 0);
    if (!content) return 0;
    // One overlapped content area sends all cells to the repaint, and the walk is skipped.
    if (DVOverlapped(heap, content)) {
        oInvalidate(heap, content, kInvalData);
        return kReplyInvalidated;
    }
    // A single element object displays every cell in turn; without it there is nothing to show.
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) return 0;
    UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
    if (!ds || !ObjAt<ArrayRec>(heap, array)->privateData) {
        DBAssert(kDBSource, __LINE__, "an array without its data space or private data");
        return 0;
    }
    // Tells the methods below that their object is shared between cells, so that state stored in
    // it is not taken for this cell's.
    InArrayGuard inArray(1);
    const uint32 shown = DVStatus(heap, array) & kStatusRangeShown;
    const bool framed = (ObjAt(heap, array)->flags & kArrayCellsFramed) != 0;
    const bool selectionShown = (ObjAt(heap, array)->flags & kArrayShowsSelection) != 0;
    const DColor bg = ArrayCellBackground(heap, array);
    const void *defaultElement = ArrayDefaultElement(heap, array);
    int32 reply = 0;
    ArrayWalkCells(heap, array, true, [&](const Rect &cell) {
        DVSetStatusBits(heap, element, kStatusRangeShown, shown != 0);
        // Null when the cell has no element in the value, as for cells past the array's end.
        const void *now = EltDataPtr(heap, array, newValue, 0);
        const void *before = oldValue ? EltDataPtr(heap, array, oldValue, 0) : nullptr;
        // With a null old value every filled cell counts as having gained its element. If 5
        // elements shrink to 3, cells 3 and 4 have lost theirs and are drawn with the default
        // element under a veil.
        if ((now != nullptr) != (before != nullptr)) {
            // The cell gained or lost its element.
            if (bg == kDColorNone || gDisplayToGrayedDDO) {
                oInvalidate(heap, element, kInvalWhole);
                reply |= kReplyInvalidated;
            } else {
                DSelectNormPen(bg, gWhiteHint);
                // The background is painted first to remove what the cell showed before.
                DPaintRect(&cell);
                if (!ObjHidden(heap, element)) oDraw(heap, element, now ? now : defaultElement, 0, kDrawNormal);
                if (!now) DGrayOutRect(&cell, bg);
            }
        } else if (gDisplayToGrayedDDO) {
            oInvalidate(heap, element, kInvalData);
            reply |= kReplyInvalidated;
        } else if (!oldValue || now) {
            // The cell is filled in both values, or this is a first display. A cell that was empty
            // and stays so needs nothing and skips this branch.
            const void *value = now ? now : defaultElement;
            // With no selection here, a frame left from an earlier one has to go: unframed cells
            // are redrawn, framed ones get their edge repainted in the background colour.
            if (selectionShown && !gPanelDrawServices.inArrSelection(heap, array, ds)) {
                if (!framed) {
                    if (!ObjHidden(heap, element)) oDraw(heap, element, value, 0, kDrawNormal);
                } else if (bg == kDColorNone) {
                    DVInvalRect(heap, &cell);
                } else {
                    DSelectNormPen(bg, gWhiteHint);
                    DFrameRect(&cell);
                }
            }
            // The old element goes along, so the element's method can leave out an unchanged cell.
            // Value is null when the array has no default element either.
            if (value) reply |= oDisplayVal(heap, element, before, value);
            if (!now) DGrayOutRect(&cell, bg == kDColorNone ? kGreyVeil : bg);
        }
        // Cleared for every cell, whichever branch ran, because the same object serves the next
        // one.
        DVSetStatusBits(heap, element, kStatusRangeShown, false);
        if (selectionShown)
            if (intptr_t sel = gPanelDrawServices.inArrSelection(heap, array, ds)) {
                // The selection is drawn last so that it lies over the cell's contents.
                DSelectNormPen(0xFF, gBlackHint);
                gPanelDrawServices.drawArraySel(sel, &cell);
            }
    });
    if (RangeCheckOn(heap, array)) reply = AggieRngDisplay(heap, array, newValue, reply);
    return reply;
}

// ---- The table ----

CtlMethodTable CtlDisplayValMethods(void) {
    // Static because the returned table only points at these entries. Slides and knobs share one
    // method, as do the two label classes and the two multi-label classes.
    static const DPMethodEntry kEntries[] = {
        DPEntry<kSlotDisplayVal>(kClassFrontPanel, SupCODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassFPDCO, FPDCOODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassMultiCosmetic, MultiCosmODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassBigMultiCosmetic, BigMultiCosmODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassLabel, LabelODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassSelLabel, LabelODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassMultiLabel, MultiLabelODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassBigMultiLabel, MultiLabelODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassCluster, StdClustODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassArray, IndArrODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassNumeric, StdNumODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassRing, StdRingODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassColorBox, StdColorNumODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassSlide, StdSlideODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassKnob, StdSlideODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassString, StdStringODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassTag, StdTagODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassPath, StdPathODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassTypeDef, TypeDefODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassUserItem, UserItemODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassColorRamp, StdRampODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassPicture, StdPictODisplayValMethod),
        DPEntry<kSlotDisplayVal>(kClassBoolean, StdBoolODisplayValMethod),
    };
    return CtlMethodTable{kEntries, int32(sizeof kEntries / sizeof kEntries[0])};
}
