// The re-size protocol: the anchoring of parts to their master parts, the
// layout of a data display object around a changed part (the rule nearly
// every control's Size method ends in), the grouper's proportional re-size,
// and the Size methods (slot 25) of the control classes. Sizes change
// coordinates and cached layout only; callers invalidate.
#include "objects/resize.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "graphics/image.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/objmethods.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"

int32 gGrowProg = -1;

namespace {

constexpr const char *kDBSource = "resize";


// The rectangle starts out empty and the answer of oGetRect is dropped, so whatever the call
// leaves unwritten reads as zero.
Rect RectOf(ObjHeap heap, int32 object, int32 kind) {
    Rect r{0, 0, 0, 0};
    (void)oGetRect(heap, object, &r, kind);
    return r;
}

int32 PartIDOf(ObjHeap heap, int32 part) { return ObjAt(heap, part)->partID; }

// The part of the id that a re-layout around the id means: the one of
// index 0, else the first of the id in list order.
int32 PartWithID(ObjHeap heap, int32 object, int32 partID) {
    if (const int32 part = FindPart(heap, object, partID, 0)) return part;
    const int32 list = ObjPartsList(heap, object);
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 part = ListEntry(heap, list, i);
        if (PartIDOf(heap, part) == partID) return part;
    }
    return 0;
}

// Whether some part of the object other than a and b follows master partID.
bool OtherAttachedTo(ObjHeap heap, int32 object, int32 partID, int32 a, int32 b) {
    // DDOOSizeMethod asks this to see whether a nested layout around partID has further parts to
    // carry; a and b are the two parts it has already dealt with.
    const int32 list = ObjPartsList(heap, object);
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 part = ListEntry(heap, list, i);
        if (part != a && part != b && ObjAt(heap, part)->masterPart == partID) return true;
    }
    return false;
}

// The union of the visible parts' bounds but those of the ids skipA and
// skipB (0: none skipped).
Rect VisiblePartsUnion(ObjHeap heap, int32 object, int32 skipA, int32 skipB) {
    Rect u{0, 0, 0, 0};
    const int32 list = ObjPartsList(heap, object);
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 part = ListEntry(heap, list, i);
        const int32 id = PartIDOf(heap, part);
        if (ObjHidden(heap, part) || (skipA && id == skipA) || (skipB && id == skipB)) continue;
        const Rect r = RectOf(heap, part, kObjRectBounds);
        DUnionRect(&r, &u);
    }
    return u;
}

// The sum is made in 64 bits and then pinned, so a coordinate pushed past the 16-bit range stops
// at the limit instead of wrapping to the other side.
int16 Add16(int32 a, int32 b) { return Pin16(int64(a) + b); }

// How deep the nested re-layouts of one object go. Attachments form a tree
// under the main part, so a chain is never longer than the object's parts;
// a stored panel whose attachments loop is stopped there.
int32 gRelayoutDepth;
// The count goes down in the destructor, so the early error returns inside the layout loop of
// DDOOSizeMethod leave it balanced.
struct RelayoutDepth {
    RelayoutDepth() { gRelayoutDepth++; }
    ~RelayoutDepth() { gRelayoutDepth--; }
};

}  // namespace

// ---- The services of the layers above ----

namespace geom_defaults {

void listboxSizeLabelToList(ObjHeap, int32) {}
void listboxValidateTopItem(ObjHeap, int32) {}
int32 fitRoundScaleToRect(ObjHeap, int32, const Rect *, const Rect *) { return 0; }
int32 remapGraphCursors(ObjHeap, int32) { return 0; }

}  // namespace geom_defaults

QB_HOOK_DEFINE(GeomServices, Geom, QB_GEOM_SERVICES, geom_defaults)

// ---- Anchoring ----

int16 ScaleCoordinate(int32 oldLength, int32 newLength, int32 offset) {
    // An anchor of no length gives nothing to scale by.
    if (offset == 0) return 0;
    if (offset == oldLength) return Pin16(newLength);
    if (oldLength == newLength || oldLength == 0) return Pin16(offset);
    // The fixed points are compared as integers so that repeated sizing keeps them in place. With
    // 81 to 100, offset 40 is the half and gives 50, where plain scaling would give 49.
    if (offset == oldLength / 2) return Pin16(newLength / 2);
    // With 80 to 100, offset 30 gives 12 + 25 = 37, and its mirror, offset 50, gives 100 - 25 - 12
    // = 63. The two still add up to the new length; rounding them separately would give 38 and 62.
    if (offset == (3 * oldLength) >> 3) return Pin16((newLength >> 3) + (newLength >> 2));
    if (offset == oldLength - ((3 * oldLength) >> 3)) return Pin16(newLength - (newLength >> 2) - (newLength >> 3));
    // Multiplying in floating point keeps the product from overflowing. Offsets outside the anchor
    // scale too: -10 with 80 to 160 becomes -20.
    return Pin16(RndToNearest(float64(offset) * newLength / oldLength));
}

int32 ResolveAnchorFlags(int32 flags, const Rect *part, const Rect *anchor) {
    if (!(flags & kAnchorAuto)) return flags;
    // Edge and proportional bits count as explicit here; position bits do not, and the chosen bit
    // is added to those already set.
    if (!(flags & (kAnchorEdgeTop | kAnchorEdgeBottom | kAnchorPropTop | kAnchorPropBottom))) {
        const int32 c = (anchor->top + anchor->bottom) >> 1;
        // A part wholly on one side of the centre follows that side; one that straddles it follows
        // the nearer edge, and a tie goes to the top. For an anchor from 0 to 100, a part from 30
        // to 90 is 10 from the bottom and 30 from the top, so it follows the bottom.
        if (part->bottom <= c)
            flags |= kAnchorTop;
        else if (part->top >= c)
            flags |= kAnchorBottom;
        else
            flags |= std::abs(part->bottom - anchor->bottom) < std::abs(part->top - anchor->top) ? kAnchorBottom
                                                                                                  : kAnchorTop;
    }
    if (!(flags & (kAnchorEdgeLeft | kAnchorEdgeRight | kAnchorPropLeft | kAnchorPropRight))) {
        const int32 c = (anchor->left + anchor->right) >> 1;
        // The same choice across the width; here a tie goes to the left.
        if (part->right <= c)
            flags |= kAnchorLeft;
        else if (part->left >= c)
            flags |= kAnchorRight;
        else
            flags |= std::abs(part->right - anchor->right) >= std::abs(part->left - anchor->left) ? kAnchorLeft
                                                                                                   : kAnchorRight;
    }
    return flags;
}

namespace {

// One axis of ReanchorPartRect's position step: lo and hi are the part's
// edges on the axis (from P, written into R), oLo/oHi and nLo/nHi the
// anchor's old and new edges, dLo and dHi their moves.
void PositionOnAxis(bool followLo, bool followHi, int32 pLo, int32 pHi, int32 oLo, int32 oHi, int32 nLo, int32 nHi,
                    int16 *rLo, int16 *rHi) {
    const int32 dLo = nLo - oLo, dHi = nHi - oHi;
    if (followLo && followHi) {
        // The anchor grew or shrank evenly about its centre, so the part stays where it is, even
        // when it lies off that centre.
        if (dHi == -dLo) return;
        // The centre is scaled and the length kept. Anchor 0 to 100 becoming 0 to 200, part 20 to
        // 40: h is 10, the centre offset 30 becomes 60, and the part lands on 50 to 70.
        const int32 h = (pHi - pLo) / 2;
        *rLo = Add16(ScaleCoordinate(oHi - oLo, nHi - nLo, pLo + h - oLo) + nLo, -h);
        *rHi = Add16(*rLo, pHi - pLo);
    } else if (followLo) {
        *rLo = Add16(*rLo, dLo);
        *rHi = Add16(*rHi, dLo);
    } else if (followHi) {
        *rLo = Add16(*rLo, dHi);
        *rHi = Add16(*rHi, dHi);
    }
}

}  // namespace

int32 ReanchorPartRect(const Rect *oldAnchor, const Rect *newAnchor, const Rect *part, Rect *result, int32 flags) {
    // All three inputs are copied before the result is written, so result may be the same
    // rectangle as one of them.
    const Rect O = *oldAnchor, N = *newAnchor, P = *part;
    Rect R = P;
    *result = R;
    // Flags of 0 mean the part is not tied to its anchor and stays put, even when the anchor
    // merely moved.
    if (flags == 0 || DEqualRect(&O, &N)) return 0;
    const int32 dt = N.top - O.top, dl = N.left - O.left, db = N.bottom - O.bottom, dr = N.right - O.right;
    // Equal changes on opposite edges mean a pure move. It is handled before the flags are
    // resolved, so that no scaling or rounding can alter the part's size.
    if (dr == dl && db == dt) {
        DOffsetRect(&R, dl, dt);
        *result = R;
        return 1;
    }
    // The automatic choice is made against the old anchor, because the part's rectangle still
    // belongs to that position.
    flags = ResolveAnchorFlags(flags, &P, &O);
    // Edge bits act separately, so a part with just the right bit stretches: an anchor whose right
    // edge moves by 20 moves the part's right edge by 20 and leaves the left one.
    if (flags & kAnchorEdgeTop) R.top = Add16(R.top, dt);
    if (flags & kAnchorEdgeLeft) R.left = Add16(R.left, dl);
    if (flags & kAnchorEdgeBottom) R.bottom = Add16(R.bottom, db);
    if (flags & kAnchorEdgeRight) R.right = Add16(R.right, dr);
    // This runs after the edge step. Following one side shifts what that step left in R; following
    // both sides replaces it with a place computed from P.
    PositionOnAxis(flags & kAnchorTop, flags & kAnchorBottom, P.top, P.bottom, O.top, O.bottom, N.top, N.bottom,
                   &R.top, &R.bottom);
    PositionOnAxis(flags & kAnchorLeft, flags & kAnchorRight, P.left, P.right, O.left, O.right, N.left, N.right,
                   &R.left, &R.right);
    const int32 oh = O.bottom - O.top, nh = N.bottom - N.top, ow = O.right - O.left, nw = N.right - N.left;
    // Proportional edges are written last and replace what the earlier steps gave for the same
    // edge. Both offsets count from the anchor's top: with an anchor from 10 to 110 becoming 10 to
    // 210, a bottom edge at 60 has offset 50, which scales to 100 and lands on 110.
    if (flags & kAnchorPropTop) R.top = Add16(ScaleCoordinate(oh, nh, P.top - O.top), N.top);
    if (flags & kAnchorPropBottom) R.bottom = Add16(ScaleCoordinate(oh, nh, P.bottom - O.top), N.top);
    if (flags & kAnchorPropLeft) R.left = Add16(ScaleCoordinate(ow, nw, P.left - O.left), N.left);
    if (flags & kAnchorPropRight) R.right = Add16(ScaleCoordinate(ow, nw, P.right - O.left), N.left);
    *result = R;
    return DEqualRect(&R, &P) ? 0 : 1;
}

int32 MoveOrSizeToRect(ObjHeap heap, int32 part, const Rect *now, const Rect *to, int32 partID) {
    if (RectWidth(now) == RectWidth(to) && RectHeight(now) == RectHeight(to)) {
        // A Point holds the vertical part first. On this path partID is not used.
        const Point delta{Pin16(to->top - now->top), Pin16(to->left - now->left)};
        return oMove(heap, part, &delta);
    }
    return oSize(heap, part, to, partID);
}

int32 PartsBoundsRect(ObjHeap heap, int32 object, Rect *out) {
    // The range indicator is left out of the union because it is sized from the result plus 2;
    // counting it would make the bounds grow at each layout.
    Rect u = VisiblePartsUnion(heap, object, kPartRangeIndicator, 0);
    *out = u;
    const int32 indicator = FindPart(heap, object, kPartRangeIndicator, kPartOrdHighest);
    // With nothing visible to enclose, the indicator keeps its rectangle and *out stays empty.
    if (!indicator || DEmptyRect(&u)) return 0;
    DInsetRect(&u, -2, -2);
    *out = u;
    return oSize(heap, indicator, &u, kPartNone);
}

int32 ResizeMainForPart(ObjHeap heap, int32 object, int32 partID) {
    if (partID == kPartNone) return partID;
    const int32 main = FindPart(heap, object, kPartNone, 0);
    // A change of the main part itself needs no transfer, which also lets a layout around the main
    // part pass through here unchanged.
    if (!main || PartIDOf(heap, main) == partID) return partID;
    const int32 changed = PartWithID(heap, object, partID);
    if (!changed || ObjAt(heap, changed)->masterPart != PartIDOf(heap, main)) return partID;
    const int32 flags = ObjAt(heap, changed)->attachment;
    // At least one edge bit and no position bit is required; a part that merely keeps its position
    // beside the main part may change size by itself.
    if (!(flags & kAnchorEdges) || (flags & kAnchorCentred)) return partID;
    const Rect O = gOldPartRect;
    const Rect N = RectOf(heap, changed, kObjRectBounds);
    const Rect mainRect = RectOf(heap, main, kObjRectLayout);
    Rect R;
    // The roles are turned round: the changed part acts as the anchor and the main part follows
    // it. With the right edge bit, a changed part 10 wider on the right makes the main part 10
    // wider there.
    if (!ReanchorPartRect(&O, &N, &mainRect, &R, flags)) return partID;
    oInvalidate(heap, object, 0);
    // The changed part goes back first, since the coming layout around the main part stretches it
    // again from its old rectangle. The main part is sized last because that layout reads
    // gOldPartRect as the main part's old rectangle.
    if (oSize(heap, changed, &O, kPartNone) || oSize(heap, main, &R, kPartNone))
        DBAssert(kDBSource, __LINE__, "ResizeMainForPart: a part refused its size");
    oInvalidate(heap, object, 0);
    return PartIDOf(heap, main);
}

int32 ReattachPart(ObjHeap heap, int32 owner, int32 part) {
    const FPObject *p = ObjAt(heap, part);
    const int32 flags = p->attachment, master = p->masterPart;
    if (!(flags & kAnchorAuto) || !master) return 0;
    const int32 anchor = FindPart(heap, owner, master, 0);
    if (!anchor) return 0;
    const Rect O = gOldPartRect;
    const Rect N = RectOf(heap, part, kObjRectLayout);
    const Rect P = RectOf(heap, anchor, kObjRectLayout);
    Rect R;
    int32 moved = 0;
    // The master stands in as the follower: R is where it would go if it followed the part, and
    // the part takes the opposite shift. Part 0 to 40 growing to 0 to 50 beside a master at 45 to
    // 100: R starts at 55, the shift is -10, and the part ends at -10 to 40, its right edge back
    // in place.
    if (ReanchorPartRect(&O, &N, &P, &R, flags)) {
        const Point delta{Pin16(P.top - R.top), Pin16(P.left - R.left)};
        if (oMove(heap, part, &delta)) DBAssert(kDBSource, __LINE__, "ReattachPart: the part refused to move");
        moved = 1;
    }
    // Put back after the move, so that a layout of the owner around this part can still start from
    // the part's old rectangle.
    gOldPartRect = O;
    return moved;
}

// ---- Data display objects and groupers ----

int32 DDOOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const Rect B = ObjBounds(heap, object);
    if (r) {
        const int32 main = FindPart(heap, object, kPartNone, 0);
        if (!main) {
            DBAssert(kDBSource, __LINE__, "a data display object without main part");
            return 0;
        }
        const Rect M = RectOf(heap, main, kObjRectLayout);
        Rect R;
        // The main part's edges move by as much as the bounds' edges: bounds 0 to 100 becoming 0
        // to 120 turn a main part of 10 to 90 into 10 to 110. When nothing changes, no layout is
        // made.
        if (!ReanchorPartRect(&B, r, &M, &R, kAnchorEdges)) return 0;
        if (int32 err = MoveOrSizeToRect(heap, main, &M, &R, kPartNone)) return err;
        // Going through oSize rather than straight on runs the class's own Size method for the
        // layout, with its extra steps such as dropping a cached image.
        return oSize(heap, object, nullptr, PartIDOf(heap, main));
    }
    const int32 changed = partID ? PartWithID(heap, object, partID) : 0;
    if (changed) {
        // Taken before the loop, because moving or sizing a follower can replace gOldPartRect
        // while later followers still need this value.
        const Rect O = gOldPartRect;
        const Rect N = RectOf(heap, changed, kObjRectLayout);
        RelayoutDepth depth;
        // Past this depth the direct followers are still placed, but no further level is opened.
        // In an object of three parts, a fourth nested layout is the first to stop descending.
        const bool nest = gRelayoutDepth <= ListCount(heap, ObjPartsList(heap, object));
        for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
            const int32 f = ListEntry(heap, ObjPartsList(heap, object), i);
            if (f == changed || ObjAt(heap, f)->masterPart != partID) continue;
            const Rect P = RectOf(heap, f, kObjRectLayout);
            Rect R;
            // A follower whose rectangle stays the same is skipped together with the parts
            // attached to it, as they have nothing to follow.
            if (!ReanchorPartRect(&O, &N, &P, &R, ObjAt(heap, f)->attachment)) continue;
            if (int32 err = MoveOrSizeToRect(heap, f, &P, &R, partID)) return err;
            const int32 fID = PartIDOf(heap, f);
            // The nested layout finds its part by id, which means the one of index 0, so followers
            // with another index start none. It must come right after the follower's move or size,
            // whose old rectangle it reads from gOldPartRect.
            if (nest && ObjAt(heap, f)->partOrd == 0 && OtherAttachedTo(heap, object, fID, f, changed))
                if (int32 err = oSize(heap, object, nullptr, fID)) return err;
        }
    }
    Rect bounds;
    if (int32 err = PartsBoundsRect(heap, object, &bounds)) return err;
    SetObjBounds(heap, object, bounds);
    // Set last, since the steps above use the same global. It now holds the object's own old
    // bounds, for a caller that lays out something around this object.
    gOldPartRect = B;
    return 0;
}

// Members are mapped from the old bounds to the new rectangle; without a rectangle just the bounds
// are taken again from the parts.
int32 GrouperOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32) {
    const Rect B = ObjBounds(heap, object);
    if (r) {
        const Rect N = *r;
        HeapInvalRect(heap, &N);
        const float64 bw = RectWidth(&B), bh = RectHeight(&B);
        for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
            int32 member = ListEntry(heap, ObjPartsList(heap, object), i);
            // A member of this class stands for another object, and that object is sized in its
            // place.
            if (ObjDpID(heap, member) == kClassFPDCO) member = ObjAt<FPDCORec>(heap, member)->ddo;
            if (!member || member == object) continue;
            Rect m = RectOf(heap, member, kObjRectMainPart);
            // Empty old bounds would mean dividing by zero, so the members are then sized to the
            // rectangles they already have.
            if (!DEmptyRect(&B)) {
                // With B from 0 to 100 and N from 10 to 60, x = 33 gives 16.5 + 10, cut to 26.
                // Equal coordinates map to equal results, so members that share an edge still
                // share it.
                auto mapH = [&](int32 x) { return Pin16(int64(std::trunc(float64(x - B.left) * RectWidth(&N) / bw + N.left))); };
                auto mapV = [&](int32 y) { return Pin16(int64(std::trunc(float64(y - B.top) * RectHeight(&N) / bh + N.top))); };
                m = Rect{mapV(m.top), mapH(m.left), mapV(m.bottom), mapH(m.right)};
            }
            if (int32 err = oSize(heap, member, &m, kPartNone)) return err;
        }
    }
    Rect bounds;
    if (int32 err = PartsBoundsRect(heap, object, &bounds)) return err;
    SetObjBounds(heap, object, bounds);
    gOldPartRect = B;
    return 0;
}

// ---- Control classes ----

int32 StdNumOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    // A change of one of these parts may be handed to the main part; other ids are laid out around
    // as they are.
    if (partID == kPartNumText || partID == kPartRingTexts || partID == kPartColour)
        partID = ResizeMainForPart(heap, object, partID);
    return DDOOSizeMethod(heap, object, r, partID);
}

int32 StdRefNumOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (partID == kPartText) partID = ResizeMainForPart(heap, object, partID);
    return DDOOSizeMethod(heap, object, r, partID);
}

// String, Tag and Path: a part glued to the main part always moves the
// change onto it.
int32 StdStringOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    return DDOOSizeMethod(heap, object, r, ResizeMainForPart(heap, object, partID));
}

int32 StdPathOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    return DDOOSizeMethod(heap, object, r, ResizeMainForPart(heap, object, partID));
}

int32 StdContOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (partID == kPartContent) partID = ResizeMainForPart(heap, object, partID);
    return DDOOSizeMethod(heap, object, r, partID);
}

int32 StdPictOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (partID == kPartContent) partID = ResizeMainForPart(heap, object, partID);
    // The cached image is released after the layout has succeeded; on an error it is kept.
    const int32 err = DDOOSizeMethod(heap, object, r, partID);
    if (err) return err;
    (void)ReleaseObjImage(heap, object, kPictImageAt);
    return 0;
}

int32 IndArrOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const Rect B = ObjBounds(heap, object);
    const int32 element = ObjAt<ArrayRec>(heap, object)->element;
    // The element is moved by the change of the array's top-left corner and keeps its size. An
    // element equal to the array itself is passed over, so the array is not moved a second time.
    if (r && element && element != object) {
        const Point delta{Pin16(r->top - B.top), Pin16(r->left - B.left)};
        if (int32 err = oMove(heap, element, &delta)) return err;
    }
    const int32 err = DDOOSizeMethod(heap, object, r, partID);
    if (!r) gOldPartRect = B;
    return err;
}

int32 StdListboxOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const Rect B = ObjBounds(heap, object);
    if (int32 err = DDOOSizeMethod(heap, object, r, ResizeMainForPart(heap, object, partID))) return err;
    const int32 rowHeight = ObjField<be16>(heap, object, kListboxRowHeightAt);
    const int32 list = FindPart(heap, object, kPartListboxList, 0);
    // A row height of 0 would divide by zero, and without a list part there is no height to count
    // rows in; the row count then stays as it was.
    if (rowHeight != 0 && list) {
        const Rect l = RectOf(heap, list, kObjRectLayout);
        // Whole rows count: a list 100 high with rows of 15 shows 6. The count is stored before
        // the services run, because the top item is checked against it.
        ObjField<be16>(heap, object, kListboxNumRowsAt) = Pin16(RectHeight(&l) / rowHeight);
        gGeomServices.listboxSizeLabelToList(heap, object);
        gGeomServices.listboxValidateTopItem(heap, object);
    }
    // Written again after the label and top item services, which may have sized parts in between.
    if (!r) gOldPartRect = B;
    return 0;
}

int32 StdRingOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (int32 err = StdNumOSizeMethod(heap, object, r, partID)) return err;
    // With such a part present, the bounds set by the layout are replaced by a union that leaves
    // these parts out.
    if (FindPart(heap, object, kPartRingPicts, kPartOrdHighest))
        SetObjBounds(heap, object, VisiblePartsUnion(heap, object, kPartRingPicts, 0));
    return 0;
}

int32 StdSlideOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (int32 err = StdNumOSizeMethod(heap, object, r, partID)) return err;
    Rect bounds = ObjBounds(heap, object), sweep;
    // The layout sets the bounds from the parts alone, so the slide's dynamic rectangle has to be
    // added afterwards, and again after each later layout.
    SlideDynamicRect(heap, object, &sweep);
    DUnionRect(&sweep, &bounds);
    SetObjBounds(heap, object, bounds);
    (void)ReleaseObjImage(heap, object, kSlideImageAt);
    SetObjFlag(heap, object, kSlideBackgroundStale);
    return 0;
}

int32 StdKnobOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const int32 changed = partID ? PartWithID(heap, object, partID) : 0;
    if (changed) {
        // Needle and scale are fitted before the general layout. The old rectangle is saved
        // because the scale service may replace the global, and it is put back for DDOOSizeMethod,
        // which starts from it.
        const Rect O = gOldPartRect;
        const Rect N = RectOf(heap, changed, kObjRectLayout);
        const int32 needle = FindPart(heap, object, kPartThumb, 0);
        // The needle must follow the changed part, the old height must be usable as a divisor, and
        // the record must be long enough to hold the four-byte length.
        if (needle && ObjAt(heap, needle)->masterPart == partID && RectHeight(&O) > 0 &&
            GetObjSize(heap, object) >= kKnobNeedleAt + 4) {
            const float64 length = int32(ObjField<be32>(heap, object, kKnobNeedleAt));
            // The length follows the height ratio and a positive half rounds up: 45 with a height
            // going from 100 to 150 gives 67.5, stored as 68.
            const float64 scaled = std::trunc(length * (float64(RectHeight(&N)) / RectHeight(&O)) + 0.5);
            // Clamped before the cast, because converting a floating value outside the int32 range
            // is undefined in C++.
            ObjField<be32>(heap, object, kKnobNeedleAt) = int32(std::fmax(-2147483648.0, std::fmin(scaled, 2147483647.0)));
        }
        const int32 scale = FindPart(heap, object, kPartScale, 0);
        if (scale && ObjAt(heap, scale)->masterPart == partID) (void)gGeomServices.fitRoundScaleToRect(heap, scale, &O, &N);
        gOldPartRect = O;
    }
    if (int32 err = DDOOSizeMethod(heap, object, r, partID)) return err;
    int32 housing = 0;
    // When the hook answers nonzero, the bounds are taken again without the thumb and the scale.
    if (gOverlapHooks.clipToHousing(heap, object, &housing))
        SetObjBounds(heap, object, VisiblePartsUnion(heap, object, kPartThumb, kPartScale));
    (void)ReleaseObjImage(heap, object, kSlideImageAt);
    SetObjFlag(heap, object, kSlideBackgroundStale);
    return 0;
}

namespace {

// The Boolean's selected centred text grew: the button grows to leave at
// least 8 pixels of width and 4 of height around it. Returns the Size
// result of the button; *partID becomes the button's when it grew.
int32 GrowButtonAroundText(ObjHeap heap, int32 object, int32 *partID) {
    const int32 text = FindPart(heap, object, kPartBoolText, 0);
    const int32 button = FindPart(heap, object, kPartBoolImage, 0);
    if (!text || !button) return 0;
    const FPObject *t = ObjAt(heap, text);
    // The attachment must equal the centred value exactly; with further bits set, or with the text
    // not selected, the button keeps its size.
    if (t->masterPart != kPartBoolImage || t->attachment != kAnchorCentred || !(t->flags & kFPObjSelected)) return 0;
    const Rect tr = RectOf(heap, text, kObjRectLayout);
    Rect br = RectOf(heap, button, kObjRectLayout);
    // A text 60 wide in a button 50 wide gives 60 - 50 + 8 = 18, so the button grows by 9 on both
    // sides to 68. An axis with room to spare is left alone.
    const int32 dw = RectWidth(&tr) - RectWidth(&br) + 8, dh = RectHeight(&tr) - RectHeight(&br) + 4;
    if (dw <= 0 && dh <= 0) return 0;
    if (dw > 0) DInsetRect(&br, -(dw >> 1), 0);
    if (dh > 0) DInsetRect(&br, 0, -(dh >> 1));
    if (int32 err = oSize(heap, button, &br, kPartNone)) return err;
    oInvalidate(heap, button, 0);
    *partID = kPartBoolImage;
    return 0;
}

// Moves the part so that its left edge is at left and its vertical centre
// at v.
int32 PlaceBeside(ObjHeap heap, int32 part, int32 left, int32 v) {
    const Rect p = RectOf(heap, part, kObjRectLayout);
    // For a part 12 high and v = 30 the top goes to 24.
    const Point delta{Pin16(v - RectHeight(&p) / 2 - p.top), Pin16(left - p.left)};
    return oMove(heap, part, &delta);
}

// A part of 0 answers false, so a result of FindPart can be passed in unchecked.
bool IsCentredPart(ObjHeap heap, int32 part) { return part && ObjAt(heap, part)->attachment == kAnchorCentred; }

}  // namespace

int32 StdBoolOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    // For the text the button may grow first; partID then names the button, and the layout places
    // the text and the other followers around its new rectangle.
    if (partID == kPartBoolText) {
        if (int32 err = GrowButtonAroundText(heap, object, &partID)) return err;
        return DDOOSizeMethod(heap, object, r, partID);
    }
    const int32 mark1 = FindPart(heap, object, kPartBoolMark1, 0), mark2 = FindPart(heap, object, kPartBoolMark2, 0);
    const int32 button = FindPart(heap, object, kPartBoolImage, 0);
    // The special placing applies when both marks are centred on their master; otherwise the
    // general layout has the last word.
    if (!button || !IsCentredPart(heap, mark1) || !IsCentredPart(heap, mark2))
        return DDOOSizeMethod(heap, object, r, partID);
    const Rect B = ObjBounds(heap, object);
    if (int32 err = DDOOSizeMethod(heap, object, r, partID)) return err;
    // Read after the layout, which may have changed the button, and which has already moved the
    // marks by the general rule that the lines below override.
    const Rect b = RectOf(heap, button, kObjRectLayout);
    // A button with its top at 100 and a height of 40 gives a quarter of 10, so the marks are
    // centred at 110 and 130, 3 pixels right of the button.
    const int32 quarter = RectHeight(&b) / 4;
    if (int32 err = PlaceBeside(heap, mark1, b.right + 3, b.top + quarter)) return err;
    // The result is held back so that the bounds are brought up to date even when this move
    // reports an error.
    const int32 result = PlaceBeside(heap, mark2, b.right + 3, b.top + 3 * quarter);
    // The marks moved after the bounds were taken from the parts: the
    // bounds take them in, so that they still enclose every visible part.
    Rect bounds;
    if (int32 err = PartsBoundsRect(heap, object, &bounds)) return err;
    SetObjBounds(heap, object, bounds);
    // DDOOSizeMethod had set this, but the moves of the marks and the sizing of a range indicator
    // may have replaced it.
    gOldPartRect = B;
    return result;
}
