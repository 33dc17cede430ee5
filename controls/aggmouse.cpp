// Mouse and Doit of clusters, arrays and refnums, the aggregates' focus
// walk and the selection marks of array cells (controls/aggmouse.h).
#include "controls/aggmouse.h"

#include <cstring>
#include <vector>

#include "controls/arraycells.h"
#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/ownership.h"
#include "controls/paneldraw.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "windows/keys.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "aggmouse";
constexpr uint32 kFrameNoPopUp = kFPObjNoPopUp;
// Length of the save arrays that the mouse methods hand to SaveInnerPath and RestoreInnerPath;
// both copy exactly this many segments, so seg needs that much room as well.
constexpr int32 kSavedSegs = 3;
constexpr int32 kPartRefNumIcon = 83;

bool Disabled(ObjHeap heap, int32 o) { return (ObjAt(heap, o)->flags & kFPObjDisabledAny) != 0; }
bool Selected(ObjHeap heap, int32 o) { return (ObjAt(heap, o)->flags & kFPObjSelected) != 0; }
// An internal drag counts as local when its source heap is this panel's heap; the same kind of
// drag from another panel does not.
bool DragFromHere(ObjHeap heap, const ActionRec *rec) {
    return (rec->drag.kinds & kDragKindsInternal) && rec->drag.heap == heap;
}

// The cell word of a path segment: row in the high half, column in the low.
int32 CellWord(int32 row, int32 column) { return int32((uint32(uint16(row)) << 16) | uint16(column)); }
// The int16 casts bring the sign back, so a packed -1 reads as -1 and not 65535. CellWord(2, 3) is
// 0x00020003 and unpacks to row 2, column 3.
int32 CellRow(int32 word) { return int16(uint32(word) >> 16); }
int32 CellColumn(int32 word) { return int16(uint32(word) & 0xFFFF); }

// A framed cell is one pixel larger than the element on each side: an element 20 high and 50 wide
// gives a cell of 22 by 52. Moves between cells and the count of shown cells use this size, so it
// must match the spacing of the cells.
Rect CellRect(ObjHeap heap, int32 array, int32 element) {
    Rect r = ObjBounds(heap, element);
    if (ObjAt(heap, array)->flags & kArrayCellsFramed) DInsetRect(&r, -1, -1);
    return r;
}

// The frame part (content area) of an aggregate.
int32 Frame(ObjHeap heap, int32 aggregate) { return FindPart(heap, aggregate, kPartContent, 0); }

// Claims the move limit for an aggregate whose element answered 12.
void ClaimLimit(ObjHeap, int32 aggregate, const Rect &limit, ActionRec *rec) {
    // The first claim stands. An inner aggregate's oMouse returns before the outer one looks at
    // the answer, so an outer one finds the owner set and leaves the limit alone.
    if (rec->moveLimit.owner) return;
    rec->moveLimit.owner = aggregate;
    if (rec->moveLimit.flags & kLimitAtAggregate) {
        rec->moveLimit.flags |= kLimitClaimed;
        rec->moveLimit.limit = limit;
    }
}

// The address of an element of the array's shown value for the cell the
// element display stands on; the default element beyond the data.
const void *CellValue(ObjHeap heap, int32 array, bool *beyond) {
    *beyond = false;
    // An array without data and an index past its end come out the same way: both give the default
    // element with *beyond set.
    const void *slot = oDataPtr(heap, array, 0, 2, nullptr);
    const void *element = slot ? EltDataPtr(heap, array, slot, 0) : nullptr;
    if (element) return element;
    *beyond = true;
    return ArrayDefaultElement(heap, array);
}

// Shows the cell's element in the element display (no text edit may stay
// stashed afterwards).
void ShowCell(ObjHeap heap, int32 array, bool inArray, bool greyBeyond) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    bool beyond = false;
    const void *value = CellValue(heap, array, &beyond);
    // With not even a default element the display keeps what it showed.
    if (!value) return;
    if (inArray) {
        InArrayGuard guard(1);
        DisplayValWithoutBackup(heap, element, nullptr, value);
    } else {
        DisplayValWithoutBackup(heap, element, nullptr, value);
    }
    // Greying goes over the value just drawn, so it has to come last. Without a cell background
    // colour a fixed grey is used.
    if (beyond && greyBeyond) {
        const DColor bg = ArrayCellBackground(heap, array);
        const Rect r = ObjBounds(heap, element);
        DGrayOutRect(&r, bg == kDColorNone ? DColor(0xB3B3B3) : bg);
    }
}

}  // namespace

// ---- Shared routines ----

int32 SaveInnerPath(ObjHeap heap, int32 frame, PathSeg *seg, PathSeg *save, ActionRec *rec, int32 code) {
    // When the frame has a pop-up menu of its own, its entries are dropped before the elements are
    // asked, so an element that takes the click starts with an empty list. RestoreInnerPath builds
    // the frame's menu again if none does, and so needs the same frame and code.
    if (code == kTrackPopUp && frame && !(ObjAt(heap, frame)->flags & kFrameNoPopUp)) {
        gTransactServices.clearObjMenuList();
        rec->popUp.level = 0;
    }
    for (int32 i = 0; i < kSavedSegs; i++) save[i] = seg[i];
    return code;
}

int32 RestoreInnerPath(ObjHeap heap, int32 frame, PathSeg *seg, const PathSeg *save, ActionRec *rec, int32 code) {
    // Asking an element can overwrite the part in rec as well as the path. The part is set back to
    // the content part itself, not to a saved value.
    rec->partID = kPartContent;
    rec->partOrd = 0;
    for (int32 i = 0; i < kSavedSegs; i++) seg[i] = save[i];
    if (code == kTrackPopUp && frame && !(ObjAt(heap, frame)->flags & kFrameNoPopUp)) {
        rec->popUp.kind = kDPGroupCosmetic;
        rec->popUp.level = 0;
        oPopUp(heap, frame, rec);
    }
    return code;
}

int32 LeaveAggWithTab(ObjHeap heap, int32 aggregate, PathSeg *seg, int32 reply) {
    // The aggregate itself becomes the focus: the path is cut to end at it and it is installed as
    // the text object. Both focus bits are then taken out of the reply, or an aggregate further
    // out would move the focus once more. If the installation fails the key does not count as
    // handled.
    PutPathSeg(seg, aggregate, kDPGroupDDO, kPathSelf, 0);
    const bool installed = InstallTextObj(heap, aggregate, 0, nullptr) == mgNoErr;
    InvalHiliteForDDO(heap, aggregate);
    SetObjFlag(heap, aggregate, kFPObjFocusShown);
    reply &= ~(kReplyMoveFocus | kReplyLeaveAggregate);
    if (!installed) reply &= ~kReplyHandled;
    return reply;
}

int32 DoitOnPart(ObjHeap heap, int32 object, int32 partID, int32 partOrd, PathSeg *seg, ActionRec *rec) {
    const int32 part = FindPart(heap, object, partID, partOrd);
    if (!part) return 0;
    // A path names a part by its index in the parts list, not by its ID and ordinal, so the index
    // is looked up here. The path then gets two segments, object to part and the part itself;
    // without room for them the answer is 0.
    const int32 index = ObjListSearch(heap, ObjPartsList(heap, object), part);
    PathSeg *next = PutPathSeg(seg, object, kDPGroupDDO, kPathPart, index);
    if (!next || !PutPathSeg(next, part, kDPGroupDDO, kPathSelf, 0)) return 0;
    return oDoit(heap, part, next, kActText, rec);
}

int32 AggShouldDoit(ObjHeap heap, int32 aggregate, int32 action) {
    // Only text actions can be held back. A hidden aggregate refuses them in any mode, a disabled
    // one just outside edit mode.
    if (action != kActText) return 1;
    if (ObjHidden(heap, aggregate)) return 0;
    return Disabled(heap, aggregate) && !PanelEditMode(heap) ? 0 : 1;
}

int32 PartOfArray(ObjHeap heap, int32 object) {
    // The walk starts at the owner, so an array counts as part of an array only when it lies in
    // another one. It ends at the first owner outside the DDO group, even if an array lies further
    // out.
    for (int32 o = ObjAt(heap, object)->owner; o; o = ObjAt(heap, o)->owner) {
        if (DPDescriptor(ObjDpID(heap, o))->group != kDPGroupDDO) return 0;
        if (ObjDpID(heap, o) == kClassArray) return 1;
    }
    return 0;
}

int32 InArrSelection(ObjHeap heap, int32 array, UHandle ds) {
    // The private data starts with three handles: the first shown indexes, then the two ends of
    // the selection. Each record is an int32 count followed by one int32 per dimension. A missing
    // or bad record means no mark.
    const int32 priv = ObjAt<ArrayRec>(heap, array)->privateData;
    if (!priv || !ds) return 0;
    const UPtr at = PrivateDataSpan(reinterpret_cast<UHandle>(heap), priv, 12);
    if (!at) return 0;
    UHandle h[3];
    for (int32 i = 0; i < 3; i++) {
        uint32 word;
        std::memcpy(&word, at + 4 * i, 4);
        h[i] = HandleSlot::SlotValueToHandle(word);
        // The handle is checked before it is dereferenced, and the size before the count is read
        // from it.
        if (!h[i] || DSCheckHandle(h[i]) != mgNoErr || !*h[i] || DSGetHandleSize(h[i]) < 4) return 0;
    }
    int32 n;
    std::memcpy(&n, *h[1], 4);
    // A count of zero leaves no dimension to rule the cell out, so the whole cell is marked; a
    // negative count marks nothing.
    if (n <= 0) return n == 0 ? kSelWholeCell : 0;
    // Records shorter than their dimensions mark nothing.
    for (int32 i = 0; i < 3; i++)
        if (DSGetHandleSize(h[i]) < 4 + 4 * n) return 0;
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    const int32 row = a->row, column = a->column;
    // The mask starts with all four corners and each dimension can only take corners away. Once it
    // is 0 the cell lies outside and the loop ends.
    int32 mask = kSelWholeCell;
    for (int32 d = 0; d < n && mask; d++) {
        int32 first, s, t;
        std::memcpy(&first, *h[0] + 4 + 4 * d, 4);
        std::memcpy(&s, *h[1] + 4 + 4 * d, 4);
        std::memcpy(&t, *h[2] + 4 + 4 * d, 4);
        // e is the index of the element under the cell in dimension d, in 64 bits so that a large
        // first index plus the row or column cannot overflow. With first indexes {5, 10}, row 1
        // and column 2, e is 6 and then 12.
        int64_t e = first;
        const bool last = d == n - 1, secondLast = d == n - 2;
        // The cells of a one-dimensional array may run down or across, so whichever of row and
        // column is not 0 gives the offset: row 3, column 0 is three past the first index.
        if (last) e += n == 1 ? (row != 0 ? row : column) : column;
        if (secondLast) e += row;
        // The selection includes its lower end and excludes its upper one: 2 to 5 covers elements
        // 2, 3 and 4. The next branch takes the same range when the ends are reversed.
        if (s < t) {
            if (e < s || e > int64_t(t) - 1) mask = 0;
        } else if (t < s) {
            if (e < t || e > int64_t(s) - 1) mask = 0;
        } else if (e == s) {
            // Equal ends mean a point between two elements, marked by the cells on both sides.
            // With s and t both 3, in the last dimension element 3 keeps its left corners and
            // element 2, in the next branch, its right ones. The second last dimension does the
            // same with top and bottom. If both dimensions are points, one corner is left.
            if (last) mask &= ~(kSelCornerTopRight | kSelCornerBottomRight);
            else if (secondLast) mask &= ~(kSelCornerBottomLeft | kSelCornerBottomRight);
        } else if (e + 1 == s) {
            if (last) mask &= ~(kSelCornerTopLeft | kSelCornerBottomLeft);
            else if (secondLast) mask &= ~(kSelCornerTopLeft | kSelCornerTopRight);
        } else {
            mask = 0;
        }
    }
    return mask;
}

void DrawArraySel(int32 mask, const Rect *r) {
    // A rectangle's right and bottom lie one past its last pixel, so the marks step back by one to
    // stay inside the cell. One corner draws a pixel, two neighbouring corners an edge, all four a
    // frame, and a mask of 0 nothing.
    const int32 right = r->right - 1, bottom = r->bottom - 1;
    switch (mask) {
        case kSelCornerTopLeft: DSetPixel(r->left, r->top); break;
        case kSelCornerTopRight: DSetPixel(right, r->top); break;
        case kSelCornerBottomLeft: DSetPixel(r->left, bottom); break;
        case kSelCornerBottomRight: DSetPixel(right, bottom); break;
        case kSelCornerTopLeft | kSelCornerTopRight:
            DMoveTo(r->left, r->top);
            DLineTo(right, r->top);
            break;
        case kSelCornerTopLeft | kSelCornerBottomLeft:
            DMoveTo(r->left, r->top);
            DLineTo(r->left, bottom);
            break;
        case kSelCornerTopRight | kSelCornerBottomRight:
            DMoveTo(right, r->top);
            DLineTo(right, bottom);
            break;
        case kSelCornerBottomLeft | kSelCornerBottomRight:
            DMoveTo(r->left, bottom);
            DLineTo(right, bottom);
            break;
        case kSelWholeCell: DFrameRect(r); break;
        default: break;
    }
}

// ---- Cluster ----

int32 StdClustOMouseMethod(ObjHeap heap, int32 cluster, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    int32 code = DDOOMouseMethod(heap, cluster, event, seg, rec);
    if (code == kTrackMiss) return 0;
    // Outside edit mode a disabled cluster takes the hit itself, so its elements are not asked.
    if (Disabled(heap, cluster) && !PanelEditMode(heap)) return kTrackHit;
    // Only a hit on the frame looks further: any other part's answer (a
    // pop-up click on the label gives the cluster's own menu) is the
    // cluster's. The elements are asked also when the path already ends at
    // the cluster, the frame having passed the click on (a frame without a
    // pop-up menu of its own); with no element hit the path ends there again.
    if (rec->partID != kPartContent) return code;
    const int32 frame = Frame(heap, cluster);
    const int32 objects = ObjAt<ClusterRec>(heap, cluster)->objects;
    if (!objects) {
        DBPrintf("a cluster without its object list");
        return code;
    }
    if (ListCount(heap, objects) > 0) {
        PathSeg save[kSavedSegs];
        SaveInnerPath(heap, frame, seg, save, rec, code);
        int32 answer = 0;
        // The elements are asked in list order and the first answer other than 0 wins. The list is
        // read from the cluster again on each pass, not held across oMouse.
        for (int32 i = 0; i < ListCount(heap, ObjAt<ClusterRec>(heap, cluster)->objects) && !answer; i++) {
            PathSeg *next = PutPathSeg(seg, cluster, kDPGroupDDO, kPathObjList, i);
            if (!next) break;
            answer = oMouse(heap, ListEntry(heap, ObjAt<ClusterRec>(heap, cluster)->objects, i), event, next, rec);
        }
        if (answer == kTrackMoveLimit) {
            // A selected cluster moves as a whole, so the path is cut to end at it. Otherwise the
            // element moves within the cluster's frame.
            if (Selected(heap, cluster)) {
                PutPathSeg(seg, cluster, kDPGroupDDO, kPathSelf, 0);
            } else {
                ClaimLimit(heap, cluster, frame ? ObjBounds(heap, frame) : ObjBounds(heap, cluster), rec);
            }
        }
        // A drag from this panel over a selected cluster must not enter it. The element's cursor
        // answer is lowered to a plain hit, which the next test throws away during a drag, so the
        // path ends up at the cluster again.
        if (event->kind == kPanelDrag && answer == kTrackCursor && Selected(heap, cluster) &&
            DragFromHere(heap, rec))
            answer = kTrackHit;
        if (answer && !(answer == kTrackHit && event->kind == kPanelDrag)) return answer;
        code = RestoreInnerPath(heap, frame, seg, save, rec, code);
    }
    // Reached when no element took the click and the path still ends at the cluster. The cluster's
    // own menu is built with part 0, and the content part is put back for the caller.
    if (seg->mode == kPathSelf && code == kTrackPopUp) {
        if (!gInPartsList) return kTrackNoMenu;
        rec->partID = 0;
        oPopUp(heap, cluster, rec);
        rec->partID = kPartContent;
        return kTrackPopUp;
    }
    return code;
}

int32 StdClustODoitMethod(ObjHeap heap, int32 cluster, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = DDOODoitMethod(heap, cluster, seg, action, rec);
    // A path through a part was fully served by DDOODoitMethod, so its reply is final.
    if ((reply & kReplyMemFull) || seg->mode == kPathPart) return reply;
    int32 list = 0;
    // The two modes index different lists: StdClustOMouseMethod writes object list paths, entering
    // by key writes element paths. The same index can therefore name different elements.
    if (seg->mode == kPathObjList) list = ObjAt<ClusterRec>(heap, cluster)->objects;
    else if (seg->mode == kPathElement) list = ObjAt<ClusterRec>(heap, cluster)->elements;
    else if (seg->mode != kPathSelf) {
        DBAssert(kDBSource, __LINE__, "a path mode a cluster does not route");
        return 0;
    }
    if (seg->mode != kPathSelf && AggShouldDoit(heap, cluster, action)) {
        const int32 frame = Frame(heap, cluster);
        if ((action == kActTrack || action == kActText || action == kActWriteProperty) && !frame) {
            DBAssert(kDBSource, __LINE__, "a cluster without its frame");
            return 0;
        }
        if (seg->index < 0 || seg->index >= ListCount(heap, list)) {
            DBAssert(kDBSource, __LINE__, "a path names an element outside the cluster");
            return 0;
        }
        const int32 root = PanelRoot(heap);
        // The flag is remembered because clusters nest: an inner cluster must not clear it while
        // the outer one is still working with a narrowed clip.
        const bool wasNarrowed = root && (ObjAt(heap, root)->flags & kFPRootClipNarrowed);
        WClipSave clip{};
        const Rect fr = frame ? ObjBounds(heap, frame) : ObjBounds(heap, cluster);
        // A panel without a port (closed, no window) has no clip to narrow.
        const bool clipped = gCurWind != nullptr;
        if (clipped) WLimitClip(&fr, &clip);
        if (root) SetObjFlag(heap, root, kFPRootClipNarrowed);
        // The element gets the rest of the path, one segment further on, while drawing is clipped
        // to the cluster's frame.
        reply = oDoit(heap, ListEntry(heap, list, seg->index), seg + 1, action, rec);
        if (reply & kReplyMoveFocus) {
            if (reply & kReplyLeaveAggregate) {
                reply = LeaveAggWithTab(heap, cluster, seg, reply);
            } else {
                gTextEntryServices.dlgPostDoitFilter(heap, seg, reply, rec, action);
                int32 focus = ChooseNewKbdFocus(heap, cluster, seg, rec);
                // If the first object chosen passes the focus on as well, one more is tried. A
                // request still open after that stays in the reply for the caller, so there is no
                // endless search here.
                if (focus & kReplyMoveFocus) focus = ChooseNewKbdFocus(heap, cluster, seg, rec);
                reply = (reply & ~kReplyMoveFocus) | focus;
            }
        }
        // The clip and the root's flag are put back before the memory test, so the early return
        // below cannot leave them narrowed.
        if (clipped) WRestoreClip(&clip);
        if (root && !wasNarrowed) ObjAt(heap, root)->flags = ObjAt(heap, root)->flags & ~kFPRootClipNarrowed;
        if (reply & kReplyMemFull) return reply;
        reply = StdClustCheckReply(heap, cluster, 0, reply);
        if (reply & kReplyBoundsChanged) {
            // When ShrinkWrapCluster answers 0, the change of bounds is not passed on; the cluster
            // asks for a redraw and the root for a new look at overlaps instead.
            if (!ShrinkWrapCluster(heap, cluster, 0)) {
                if (root) SetObjFlag(heap, root, kFPObjRedoOverlap);
                reply = (reply & ~kReplyBoundsChanged) | kReplyRedrawObject;
            }
        }
        return reply;
    }
    // The key that enters the cluster is turned into a plain Tab with all text selected, so the
    // first element sees an ordinary arrival by Tab. An empty cluster answers 0.
    if (action == kActText && ActionIsKey(*rec) && ActionVKey(*rec) == kVKeyEnterAggregate) {
        rec->event.vkey = WEventVKeyWord(kVKeyTab);
        rec->selStart = 0;
        rec->selEnd = kSelAll;
        const int32 elements = ObjAt<ClusterRec>(heap, cluster)->elements;
        if (ListCount(heap, elements) == 0) return 0;
        PathSeg *next = PutPathSeg(seg, cluster, kDPGroupDDO, kPathElement, 0);
        const int32 first = ListEntry(heap, elements, 0);
        if (!next || !PutPathSeg(next, first, kDPGroupDDO, kPathSelf, 0)) return 0;
        reply = oDoit(heap, first, next, action, rec);
        // The first element did not keep the focus, so another is looked for. The highlight is
        // invalidated before the search, and again if that fails too.
        if (reply & kReplyMoveFocus) {
            InvalHiliteForDDO(heap, cluster);
            reply = ChooseNewKbdFocus(heap, cluster, seg, rec);
            if (reply & kReplyMoveFocus) InvalHiliteForDDO(heap, cluster);
        }
    }
    return reply;
}

// ---- Array ----

int32 IndArrOMouseMethod(ObjHeap heap, int32 array, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    int32 code = DDOOMouseMethod(heap, array, event, seg, rec);
    if (code == kTrackMiss) return 0;
    if (Disabled(heap, array) && !PanelEditMode(heap)) return kTrackHit;
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    // A hit on the frame asks the element display, also when the path
    // already ends at the array, the frame having passed the click on.
    if (rec->partID == kPartContent && element) {
        const int32 frame = Frame(heap, array);
        // An array has one element display, which is moved to the cell under the mouse. The old
        // row and column are kept here because some answers below have to undo that move.
        const int16 row = ObjAt<ArrayRec>(heap, array)->row, column = ObjAt<ArrayRec>(heap, array)->column;
        Point moved{0, 0};
        {
            WPortSave port{};
            // A drag works in the port of the window that the bounds services name as closed,
            // other events in the panel's own window.
            WindHandle closed = event->kind == kPanelDrag ? gBoundsServices.closedWindow() : nullptr;
            if (closed) WSetup(closed, &port);
            moved = MoveArrDDOToPt(heap, array, event, rec);
            if (closed) WRestore(&port);
        }
        const bool didMove = moved.v || moved.h;
        // A cursor query moves the display just to ask it and moves it back below, so the cell's
        // value is not drawn for it.
        if (didMove && !PanelIsCursorQuery(event->kind)) {
            WindHandle w = PanelWindowOf(heap);
            if (w && event->kind != kPanelDrag) WUpdate(w);
            WPortSave port{};
            WindHandle into = event->kind == kPanelDrag ? gBoundsServices.closedWindow() : w;
            if (into) WSetup(into, &port);
            ShowCell(heap, array, true, event->kind != kPanelDrag);
            if (into) WRestore(&port);
        }
        PathSeg save[kSavedSegs];
        SaveInnerPath(heap, frame, seg, save, rec, code);
        const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
        // Taken after the move, so the segment names the cell under the mouse and not the one
        // where the display stood before.
        PathSeg *next = PutPathSeg(seg, array, kDPGroupDDO, kPathElement, CellWord(a->row, a->column));
        int32 answer = 0;
        if (next) {
            InArrayGuard guard(1);
            answer = oMouse(heap, element, event, next, rec);
        }
        bool undo = PanelIsCursorQuery(event->kind) && didMove;
        if (answer == kTrackMoveLimit) {
            if (Selected(heap, array)) {
                PutPathSeg(seg, array, kDPGroupDDO, kPathSelf, 0);
            } else {
                // The limit is the bounds of the element in the cell under the mouse, so it must
                // be read before the display goes back.
                ClaimLimit(heap, array, ObjBounds(heap, element), rec);
                undo = didMove;
            }
        }
        if (event->kind == kPanelDrag && answer == kTrackCursor && Selected(heap, array) && DragFromHere(heap, rec))
            answer = kTrackHit;
        if (undo) {
            ArrayRec *ar = ObjAt<ArrayRec>(heap, array);
            ar->row = row;
            ar->column = column;
            // Row, column and position must go back together, since later moves are worked out
            // from the stored cell. A move of 44 down is undone by one of -44.
            const Point back{int16(-moved.v), int16(-moved.h)};
            MoveWithoutBackup(heap, element, &back);
        }
        // Unlike a cluster, an array never keeps an element's plain hit, whatever the event: the
        // path goes back to the array's own.
        if (answer != kTrackMiss && answer != kTrackHit) return answer;
        code = RestoreInnerPath(heap, frame, seg, save, rec, code);
    }
    if (seg->mode == kPathSelf && code == kTrackPopUp) {
        if (!element) return kTrackNoMenu;
        // The menu is asked for under the array's own part ID and ordinal, in place of those the
        // hit left behind.
        rec->partID = ObjAt(heap, array)->partID;
        rec->partOrd = ObjAt(heap, array)->partOrd;
        oPopUp(heap, array, rec);
        return kTrackPopUp;
    }
    return code;
}

int32 IndArrMoveAndDoit(ObjHeap heap, int32 array, PathSeg *seg, int32 action, ActionRec *rec) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) {
        DBAssert(kDBSource, __LINE__, "an array without its element display");
        return 0;
    }
    const int32 row = CellRow(seg->index), column = CellColumn(seg->index);
    ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    const bool differs = row != a->row || column != a->column;
    const DpID cls = ObjDpID(heap, element);
    const bool plain = cls != kClassArray && cls != kClassCluster && cls != kClassRefNum;
    // The value is loaded again when the display changes cell. A simple element is also reloaded
    // in the same cell when a key comes and no text is installed, so that editing starts from the
    // cell's value. Arrays, clusters and refnums are left out of that second case.
    if (differs || (action == kActText && !InstalledTextObj(heap) && plain)) {
        if (differs) {
            const Rect cell = CellRect(heap, array, element);
            // The distance is the number of cells times the cell size: from row 1 to row 3 with
            // cells 22 high is 44 down. The stored cell changes in the same step so that it
            // matches the position.
            const Point delta{int16((row - a->row) * (cell.bottom - cell.top)),
                              int16((column - a->column) * (cell.right - cell.left))};
            a->row = int16(row);
            a->column = int16(column);
            MoveWithoutBackup(heap, element, &delta);
        }
        ShowCell(heap, array, false, false);
    }
    InArrayGuard guard(1);
    // The guard covers the element's action but not the ShowCell above, which runs without it
    // here.
    return oDoit(heap, element, seg + 1, action, rec);
}

int32 TabInstallArray(ObjHeap heap, int32 array, PathSeg *seg, int32 reply, ActionRec *rec, int32 action) {
    if (action != kActText) {
        DBAssert(kDBSource, __LINE__, "TabInstallArray of an action but a key");
        return reply;
    }
    // For a cell this method just rewrites the path, and the caller must send the key there. An
    // index display is different: DoitOnPart gives it the key at once.
    rec->selStart = 0;
    rec->selEnd = kSelAll;
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    const int32 lastRow = a->lastRow, lastColumn = a->lastColumn;
    const bool back = ActionVKey(*rec) == kVKeyShiftTab;
    const int32 indexFrame = FindPart(heap, array, kPartIndexFrame, 0);
    const bool indexesShown = indexFrame && !ObjHidden(heap, indexFrame);
    int32 targetRow = -1, targetColumn = -1;
    int32 display = -1;  // the index display to try, -1 none
    if (seg->mode == kPathSelf) {
        // The entering key becomes a plain Tab. Shown index displays come before the cells,
        // otherwise the first cell is the target.
        rec->event.vkey = WEventVKeyWord(kVKeyTab);
        if (indexesShown) display = 0;
        else targetRow = targetColumn = 0;
    } else if (seg->mode == kPathPart) {
        const int32 list = ObjPartsList(heap, array);
        const int32 part = seg->index >= 0 && seg->index < ListCount(heap, list) ? ListEntry(heap, list, seg->index) : 0;
        // Index displays follow each other by ordinal. Past the last one comes cell (0, 0); back
        // from the first comes the last shown cell.
        const int32 ord = part ? int32(ObjAt(heap, part)->partOrd) + (back ? -1 : 1) : 0;
        if (ord >= 0 && FindPart(heap, array, kPartIndexDisplay, ord)) display = ord;
        else if (ord < 0) targetRow = lastRow, targetColumn = lastColumn;
        else targetRow = targetColumn = 0;
    } else if (seg->mode == kPathElement) {
        // Cells go row by row. With lastColumn 2, Tab at (1, 2) gives column 3, which wraps to (2,
        // 0), and Shift-Tab at (1, 0) gives (0, 2). Leaving the shown rows leads to the index
        // displays, or round to the cell at the other end if those are not shown.
        int32 r = CellRow(seg->index), c = CellColumn(seg->index) + (back ? -1 : 1);
        if (c < 0) {
            r--;
            c = lastColumn;
        } else if (c > lastColumn) {
            r++;
            c = 0;
        }
        if (r < 0 || r > lastRow) {
            if (indexesShown) display = r < 0 ? kPartOrdHighest : 0;
            else if (r < 0) targetRow = lastRow, targetColumn = lastColumn;
            else targetRow = targetColumn = 0;
        } else {
            targetRow = r;
            targetColumn = c;
        }
    }
    if (display >= 0) {
        if (display == kPartOrdHighest) {
            // The highest ordinal is found by counting up until a display is missing, so the
            // ordinals must run without gaps.
            display = 0;
            while (FindPart(heap, array, kPartIndexDisplay, display + 1)) display++;
        }
        if (FindPart(heap, array, kPartIndexDisplay, display))
            return DoitOnPart(heap, array, kPartIndexDisplay, display, seg, rec) | kReplyHandled;
        if (seg->mode == kPathSelf) return kReplyHandled;
        reply = 0;
        targetRow = targetColumn = 0;
    }
    // With no target the path stays as it was, and the key still counts as handled.
    if (targetRow < 0) return (reply & ~kReplyMoveFocus) | kReplyHandled;
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    PathSeg *next = PutPathSeg(seg, array, kDPGroupDDO, kPathElement, CellWord(targetRow, targetColumn));
    if (next && element) PutPathSeg(next, element, kDPGroupDDO, kPathSelf, 0);
    return (reply & ~kReplyMoveFocus) | kReplyHandled;
}

int32 IndArrIndexChanged(ObjHeap heap, int32 array, ActionRec *rec, int32 reply, const int32 *now, const int32 *before,
                         int32 dims) {
    if (!(reply & kReplyValueChanged)) return reply;
    // The part's ordinal is the dimension its index display stands for. The array is shown again
    // only if that index really differs, so typing the same number costs no redraw.
    const int32 d = rec->partOrd;
    if (d < 0 || d >= dims || now[d] == before[d]) return reply;
    DisplayValWithoutBackup(heap, array, nullptr, oDataPtr(heap, array, 0, 2, nullptr));
    return reply | kReplyRedrawObject;
}

namespace {

// The array's first shown indexes (one int32 per dimension) into out;
// false when it has none.
bool ReadIndexes(ObjHeap heap, int32 array, std::vector<int32> *out) {
    const int32 priv = ObjAt<ArrayRec>(heap, array)->privateData;
    const UPtr at = priv ? PrivateDataSpan(reinterpret_cast<UHandle>(heap), priv, 4) : nullptr;
    if (!at || !HeapToDS(reinterpret_cast<UHandle>(heap))) return false;
    uint32 word;
    std::memcpy(&word, at, 4);
    UHandle h = HandleSlot::SlotValueToHandle(word);
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4) {
        DBPrintf("an array without its index record");
        return false;
    }
    int32 n;
    std::memcpy(&n, *h, 4);
    // The count is cut to what the handle can hold: 12 bytes leave room for two indexes, so a
    // stored 5 is read as 2. A negative count gives an empty list.
    const int32 room = (DSGetHandleSize(h) - 4) / 4;
    n = n < 0 ? 0 : n < room ? n : room;
    out->assign(size_t(n), 0);
    if (n) std::memcpy(out->data(), *h + 4, size_t(4 * n));
    return true;
}

}  // namespace

int32 IndArrODoitMethod(ObjHeap heap, int32 array, PathSeg *seg, int32 action, ActionRec *rec) {
    std::vector<int32> before;
    // Read before the part acts, since an index display may change the record; a copy is needed to
    // compare with afterwards.
    const bool hasIndexes = ReadIndexes(heap, array, &before);
    int32 reply = DDOODoitMethod(heap, array, seg, action, rec);
    // Kept apart because moving the focus rewrites reply, while the tests for a changed index need
    // the part's own answer.
    const int32 ddoReply = reply;
    const bool enter = action == kActText && seg->mode == kPathSelf && ActionIsKey(*rec) &&
                       ActionVKey(*rec) == kVKeyEnterAggregate;
    if (enter) {
        reply = TabInstallArray(heap, array, seg, reply, rec, kActText);
    } else if ((reply & kReplyMoveFocus) && seg->mode == kPathPart) {
        if (reply & kReplyLeaveAggregate) {
            reply = LeaveAggWithTab(heap, array, seg, reply);
        } else {
            const int32 partID = rec->partID;
            // Moving the focus changes the selection in the record and may send the key to another
            // part. A copy takes this, so rec still names the index display that was edited when
            // the indexes are compared.
            ActionRec copy = *rec;
            reply = TabInstallArray(heap, array, seg, reply, &copy, kActText);
            if (partID == kPartIndexDisplay && (ddoReply & kReplyValueChanged) && hasIndexes) {
                std::vector<int32> now;
                if (ReadIndexes(heap, array, &now) && now.size() == before.size())
                    reply = IndArrIndexChanged(heap, array, rec, reply | kReplyValueChanged, now.data(),
                                               before.data(), int32(now.size()));
            }
        }
    }
    if (reply & kReplyMemFull) return reply;
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (seg->mode == kPathPart) {
        if (rec->partID == kPartFrame && (reply & kReplyBoundsChanged) && element) {
            const int32 frame = Frame(heap, array);
            const Rect cell = CellRect(heap, array, element);
            const int32 ch = cell.bottom - cell.top, cw = cell.right - cell.left;
            // Both sizes are divisors below, so an empty cell skips the new layout.
            if (frame && ch > 0 && cw > 0) {
                const Rect fr = ObjBounds(heap, frame);
                ArrayRec *a = ObjAt<ArrayRec>(heap, array);
                // These are last indexes, not counts: a frame 210 wide with cells 52 wide shows
                // four columns, so lastColumn is 3.
                a->lastColumn = int16((fr.right - fr.left) / cw - 1);
                a->lastRow = int16((fr.bottom - fr.top) / ch - 1);
                int32 column = (cell.left - fr.left) / cw, row = (cell.top - fr.top) / ch;
                Point delta{0, 0};
                if (column < 0 || column > a->lastColumn) {
                    // The display is brought back into the shown cells. At column 5 with
                    // lastColumn 3 and cells 52 wide it moves by -104. A frame smaller than one
                    // cell gives a last index of -1, and column 0 is used then.
                    const int32 lastC = a->lastColumn, pinned = column < 0 || lastC < 0 ? 0 : lastC;
                    delta.h = int16((pinned - column) * cw);
                    column = pinned;
                }
                if (row < 0 || row > a->lastRow) {
                    const int32 lastR = a->lastRow, pinned = row < 0 || lastR < 0 ? 0 : lastR;
                    delta.v = int16((pinned - row) * ch);
                    row = pinned;
                }
                a->column = int16(column);
                a->row = int16(row);
                if (delta.v || delta.h) oMove(heap, element, &delta);
            }
        } else if (rec->partID == kPartIndexDisplay && (ddoReply & kReplyValueChanged) && hasIndexes && !enter) {
            std::vector<int32> now;
            if (ReadIndexes(heap, array, &now) && now.size() == before.size())
                reply = IndArrIndexChanged(heap, array, rec, reply, now.data(), before.data(), int32(now.size()));
        }
        return reply;
    }
    if (seg->mode != kPathElement) return reply;
    if (!AggShouldDoit(heap, array, action)) return reply;
    // The path may have named this cell from the start, or TabInstallArray may just have put it
    // there; in both cases the key reaches the cell through this call.
    reply = IndArrMoveAndDoit(heap, array, seg, action, rec);
    if (reply & kReplyMemFull) {
        if (element) oInvalidate(heap, element, 1);
        return reply;
    }
    if ((reply & kReplyMoveFocus) && seg->mode == kPathElement) {
        if (reply & kReplyLeaveAggregate) {
            reply = LeaveAggWithTab(heap, array, seg, reply);
        } else {
            reply = TabInstallArray(heap, array, seg, reply, rec, kActText);
            if (seg->mode == kPathElement) {
                // The next cell can be the same one, as in an array showing a single cell. With
                // the installed text object cleared, IndArrMoveAndDoit loads the value again even
                // though the cell does not differ.
                if (ObjHeapHdrExtension *ext = PanelExt(heap)) ext->installedTextObj = 0;
                reply |= IndArrMoveAndDoit(heap, array, seg, action, rec);
            }
        }
    }
    reply = IndArrCheckReply(heap, array, 0, reply);
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    // An array showing a single cell skips this redraw. Otherwise the whole frame is invalidated
    // when SizeArrayToDDO answers 0 after a change of bounds, or when the reply holds one of the
    // tested bits.
    if (element && (a->lastRow || a->lastColumn) &&
        (((reply & kReplyBoundsChanged) && SizeArrayToDDO(heap, array) == 0) || (reply & 0x50140)))
        if (const int32 frame = Frame(heap, array)) oInvalidate(heap, frame, 0);
    return reply;
}

// ---- RefNum ----

int32 StdRefNumOMouseMethod(ObjHeap heap, int32 refnum, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    int32 code = DDOOMouseMethod(heap, refnum, event, seg, rec);
    if (code == kTrackMiss) return 0;
    const int32 id = rec->partID;
    const bool look = id == kPartContent || ((id == kPartFrame || id == kPartRefNumIcon) && code != kTrackPopUp);
    const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner;
    // A selected refnum keeps the hit for itself. The inner object is asked for hits on the
    // content, and for those on the frame or icon unless they already gave a menu.
    if (look && seg->mode == kPathPart && inner && !Selected(heap, refnum)) {
        const int32 frame = Frame(heap, refnum);
        PathSeg save[kSavedSegs];
        SaveInnerPath(heap, frame, seg, save, rec, code);
        PathSeg *next = PutPathSeg(seg, refnum, kDPGroupDDO, kPathObjList, 0);
        int32 answer = 0;
        if (next) {
            UISwitchGuard<int32> guard(gInRefNum, 1);
            answer = oMouse(heap, inner, event, next, rec);
        }
        if (answer == kTrackMoveLimit) ClaimLimit(heap, refnum, frame ? ObjBounds(heap, frame) : ObjBounds(heap, refnum), rec);
        if (answer == kTrackCursor && event->kind == kPanelCursor) {
            // Wherever the inner object would set a cursor, the tool cursor is shown instead, with
            // no region and an empty rectangle.
            rec->cursor.cursorID = kCursorTool;
            rec->cursor.region = nullptr;
            rec->cursor.rect = Rect{0, 0, 0, 0};
        }
        // The inner object cannot start tracking or text entry: such answers become a plain hit,
        // which the next test drops in favour of the refnum's own path.
        if (answer == kTrackMouse || answer == kTrackText) answer = kTrackHit;
        if (answer != kTrackMiss && answer != kTrackHit) return answer;
        code = RestoreInnerPath(heap, frame, seg, save, rec, code);
    }
    if (seg->mode == kPathSelf && code == kTrackPopUp) {
        if (!inner) return kTrackNoMenu;
        rec->partID = ObjAt(heap, refnum)->partID;
        rec->partOrd = ObjAt(heap, refnum)->partOrd;
        oPopUp(heap, refnum, rec);
        return kTrackPopUp;
    }
    return code;
}

int32 StdRefNumODoitMethod(ObjHeap heap, int32 refnum, PathSeg *seg, int32 action, ActionRec *rec) {
    return DDOODoitMethod(heap, refnum, seg, action, rec);
}

// ---- Registration ----

namespace {

// The drawing hooks pass the mask as an intptr_t, so these two adapters convert it on the way out
// and back.
intptr_t SelectionOfCell(ObjHeap heap, int32 array, UHandle ds) { return InArrSelection(heap, array, ds); }
void DrawSelectionOfCell(intptr_t mask, const Rect *cell) { DrawArraySel(int32(mask), cell); }

}  // namespace

CtlMethodTable AggMouseMethods(void) {
    // The table is static because the caller gets a pointer to it that must outlive this call.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotMouse>(kClassCluster, StdClustOMouseMethod),
        DPEntry<kSlotDoit>(kClassCluster, StdClustODoitMethod),
        DPEntry<kSlotMouse>(kClassArray, IndArrOMouseMethod),
        DPEntry<kSlotDoit>(kClassArray, IndArrODoitMethod),
        DPEntry<kSlotMouse>(kClassRefNum, StdRefNumOMouseMethod),
        DPEntry<kSlotDoit>(kClassRefNum, StdRefNumODoitMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}

// Hooks up the cell selection: InArrSelection works out the mask and DrawArraySel draws it. Until
// this has run, the panel drawing does not get these two from here.
void CtlInstallAggServices(void) {
    PanelDrawServices draw{};
    draw.inArrSelection = SelectionOfCell;
    draw.drawArraySel = DrawSelectionOfCell;
    PanelDrawSetHooks(draw);
}
