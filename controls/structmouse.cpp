// Mouse and Doit of the panel root, front-panel data controllers, groupers
// and data display objects; the part tables of text entry and tracking.
#include "controls/structmouse.h"

#include "controls/rangecheck.h"
#include "exec/dataspace.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/checkreply.h"
#include "objects/ddopath.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/overlap_internal.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qberrors.h"
#include "types/typeheap.h"
#include "windows/keys.h"
#include "windows/windgeom.h"

namespace {

constexpr const char kDBSource[] = "structmouse";

// The part id of a control's caption.
constexpr int32 kPartCaption = 82;
// Head flags read here that only these methods name.
constexpr uint32 kFPObjMouseBlocked = kFPObjDisabledAny | kFPObjHidden;  // no focus by Tab or click
// Tested after kFPObjNoPopUp in GrouperOMouseMethod: with this flag a pop-up click on the grouper
// answers kTrackNoMenu instead of filling in a menu.
constexpr uint32 kGrouperNoPopUp = 0x10000;
// The panel's VI states in which Tab at the root gives no control the focus.
constexpr uint32 kVIExecNoRootTab = kVIExecRetrieveMode | kVIExecNotReservableMode;
// The modified marks of the VI: a change by the user, new defaults.
constexpr int32 kDocModChanged = int32(0x80000200);
constexpr int32 kDocModDefaults = 0x24000000;
// Memory-full message shown for a reply with kReplyMemFull.
constexpr int32 kMemFullMessage = 0;
constexpr int32 kMemFullFlags = 7;

// This file's names for the root-record readers (exec/panelrecords.h).
constexpr auto &Ext = PanelExt;
constexpr auto &IsPanel = IsPanelHeap;
constexpr auto &EditMode = PanelEditMode;
constexpr auto &IsDialog = IsDialogPanel;
uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
// Both part readers go through int16, so a stored 0xFFFF reads as -1 and compares equal to a
// negative int32 constant.
int32 PartIDOf(ObjHeap heap, int32 object) { return int16(ObjAt(heap, object)->partID); }
int32 PartOrdOf(ObjHeap heap, int32 object) { return int16(ObjAt(heap, object)->partOrd); }
bool Trackable(ObjHeap heap, int32 object) { return gTextEntryServices.trackable(heap, object) != 0; }
bool DragFromHere(const ActionRec *rec) { return (rec->drag.kinds & kDragKindsInternal) != 0; }
// The top and left edges belong to the rectangle, the bottom and right edges do not: with top 10
// and bottom 20, v from 10 to 19 is inside. A rectangle whose opposite edges are equal contains no
// point.
bool PointIn(const PanelEvent *ev, const Rect &r) {
    return ev->where.v >= r.top && ev->where.v < r.bottom && ev->where.h >= r.left && ev->where.h < r.right;
}
// Whether a data display object leaves the point alone: hidden, or the
// point outside its bounds. Every control's Mouse method starts from
// DDOOMouseMethod, which then answers 0 and writes nothing.
bool DDOMisses(ObjHeap heap, int32 ddo, const PanelEvent *ev) {
    const FPObject *o = ObjAt(heap, ddo);
    return (o->flags & kFPObjHidden) || !PointIn(ev, FromStoredRect(o->bounds));
}
bool IsLabelOrCaption(int32 partID) { return partID == kPartLabel || partID == kPartCaption; }
// A control of a probe-like VI (kind 1) owned by a controller: its label and
// caption take text in operate mode.
bool LabelTakesText(ObjHeap heap, int32 object) {
    // A heap without a VI or a control without an owner answers false before the owner's class is
    // asked for, so object 0 is not looked up.
    const UHandle vi = HeapVI(heap);
    const int32 owner = ObjAt(heap, object)->owner;
    return vi && VIGetKind(vi) == kVIKindProbe && owner && ObjDpID(heap, owner) == kClassFPDCO;
}

void StoreToolCursor(ActionRec *rec) { rec->cursor.cursorID = kCursorTool; }
// Callers run this after the nested call has returned. The outer object's part therefore replaces
// what an inner object stored, and the record ends up naming the part as the outermost writer sees
// it.
void StorePartOf(ObjHeap heap, int32 part, ActionRec *rec) {
    rec->partID = PartIDOf(heap, part);
    rec->partOrd = PartOrdOf(heap, part);
}

// The pop-up items of object: the record names it as a control's menu.
int32 DDOPopUp(ObjHeap heap, int32 object, ActionRec *rec) {
    // The kind is set before oPopUp runs and stays in the record. FPDCOOMouseMethod and
    // FPDCOODoitMethod look for it to decide whether the controller's own oPopUp has to run as
    // well.
    rec->popUp.kind = kDPGroupDDO;
    oPopUp(heap, object, rec);
    return kTrackPopUp;
}

// Asks one part of a data display object, with the routing switch of that
// part set for the call.
template <typename Call>
int32 AskPart(ObjHeap heap, int32 object, int32 part, Call call) {
    // The inner control of a type definition gets the strict switch, every other part gets the
    // parts-list switch; one call does not set both.
    if (PartIDOf(heap, part) == kPartTypeDefInner) {
        if (ObjDpID(heap, object) != kClassTypeDef) {
            DBAssert(kDBSource, __LINE__, "an inner control outside a type definition");
            return 0;
        }
        const bool strict = ObjAt<TypeDefRec>(heap, object)->strict != 0;
        // The outermost strict type definition wins. If strict A holds strict B, the switch is A
        // while B asks its own inner control, because a value already set is kept. A type
        // definition that is not strict passes the current value on unchanged.
        UISwitchGuard<int32> inStrict(gInStrictTypeDef, strict && !gInStrictTypeDef ? object : gInStrictTypeDef);
        return call();
    }
    UISwitchGuard<int32> inParts(gInPartsList, 1);
    return call();
}

// The part at index of the object's parts list; 0 (asserted) outside it.
int32 PartAt(ObjHeap heap, int32 object, int32 index) {
    const int32 list = ObjPartsList(heap, object);
    if (index < 0 || index >= ListCount(heap, list)) {
        DBAssert(kDBSource, __LINE__, "a path names a part outside the parts list");
        return 0;
    }
    return ListEntry(heap, list, index);
}

// Tab, Shift-Tab and a focus click at the panel root: the element at the
// record's tab index takes the focus.
int32 RootTab(ObjHeap heap, int32 root, PathSeg *seg, ActionRec *rec) {
    const UHandle vi = HeapVI(heap);
    // A heap without a VI has no execution flags to forbid the move, so Tab goes on as in a
    // permitted state.
    if (vi && (VIGetExecFlags(vi) & kVIExecNoRootTab)) return 0;
    const int32 elements = ObjAt<SupCRec>(heap, root)->elements;
    const int32 n = ListCount(heap, elements);
    if (!n) return 0;
    // The index is clamped into the list: with 5 elements, 7 becomes 4. RootAction has already
    // turned negative indexes away, and the empty list has returned above, so n - 1 is at least 0.
    const int32 index = rec->tabIndex >= n ? n - 1 : rec->tabIndex < 0 ? 0 : rec->tabIndex;
    seg->object = root;
    PathSeg *next = PathToElement(heap, root, seg, index);
    if (!next) return 0;
    int32 reply = oDoit(heap, ListEntry(heap, elements, index), next, kActText, rec);
    // An element that declines the focus answers kReplyMoveFocus, and the search goes on from the
    // path just built. The bit is then removed because the request has been dealt with here and
    // must not reach the caller as a new one.
    if (reply & kReplyMoveFocus) reply = ChooseNewKbdFocus(heap, 0, seg, rec) & ~kReplyMoveFocus;
    return reply;
}

// Resets the panel's values to their defaults (makeDefaults 0) or makes the
// values the defaults (1).
int32 RootDefaults(ObjHeap heap, int32 root, int32 makeDefaults) {
    const UHandle ds = ObjAt<SupCRec>(heap, root)->dataSpace.get();
    // A result of 2 is the one reported as memory full; the other results, and a panel without a
    // data space, give 0. SupCODoitMethod turns the bit into the message for the user.
    const int32 reply = ds && CodeSetAllDfltMsg(ds, makeDefaults) == 2 ? kReplyMemFull : 0;
    if (makeDefaults) {
        // Making defaults leaves the current values as they are, so the method marks the VI and
        // returns without redrawing the elements.
        if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kDocModDefaults);
        return reply;
    }
    // After a reset the elements are redrawn and the ranges rechecked even when the reply is
    // kReplyMemFull, since some values may have changed before memory ran out.
    const int32 elements = ObjAt<SupCRec>(heap, root)->elements;
    for (int32 i = 0; i < ListCount(heap, elements); i++)
        oInvalidate(heap, ListEntry(heap, ObjAt<SupCRec>(heap, root)->elements, i), 1);
    (void)SupCRngRecheck(heap, root);
    return reply;
}

// The panel root's own actions (a path that ends at the root).
int32 RootAction(ObjHeap heap, int32 root, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = 0;
    switch (action) {
        case kActNewObject: reply = NewObjPopup(heap, root, seg, rec, 1); break;
        // A drop counts here when the drag carries one of the internal kinds; a drag with none of
        // them is answered with 0 and changes nothing.
        case kActDrop: reply = DragFromHere(rec) ? gStructMouseServices.dropObjects(heap, root, rec) : 0; break;
        case kActText: {
            // A negative tab index names no element, so the key is left unanswered before RootTab
            // could clamp it to the first one.
            if (rec->tabIndex < 0) break;
            const int16 key = ActionVKey(*rec);
            if (key == kVKeyTab || key == kVKeyShiftTab || key == kVKeyClickFocus) reply = RootTab(heap, root, seg, rec);
            break;
        }
        case kActEditResize:
        case kActEdit24:
        case kActEdit25:
        case kActEdit26:
        case kActEdit32:
        case kActEdit55:
        case kActEdit60:
            // A panel whose class has no edit walk leaves the selection as
            // it is and says so.
            if (DPSlotHolds(ObjDpID(heap, root), kSlotEditSelection) != kDPRoleMethod) return kReplyNotDone;
            reply = oEditSelection(heap, root, action, rec);
            break;
        case kActResetDefaults: reply = RootDefaults(heap, root, 0); break;
        case kActMakeDefaults: reply = RootDefaults(heap, root, 1); break;
        // Event code 6 selects the paste service. Any other code is handed to the copy service as
        // its argument, so that service decides what the code asks for.
        case kActClipboard:
            reply = rec->event.what == 6 ? gStructMouseServices.pasteSelection(heap)
                                         : gStructMouseServices.copySelection(heap, int32(rec->event.what));
            break;
        default:
            DBPrintf("supcodoit action=%lx?", long(action));
            DBAssert(kDBSource, __LINE__, "an action the panel root does not know");
            return 0;
    }
    // Moved or copied objects can cover each other differently. The root is flagged for this here,
    // and the overlap itself is not worked out in this method.
    if (reply & (kReplyBoundsChanged | kReplyObjectsCopied)) SetObjFlag(heap, root, kFPObjRedoOverlap);
    return reply;
}

// A key to a data display object itself (action 15 with a key event).
int32 DDOKey(ObjHeap heap, int32 object, ActionRec *rec) {
    // The key is meant for the control as a whole, so part 0 replaces whatever an earlier step
    // left. DDOODoitMethod passes this value on to DDOCheckReply.
    rec->partID = 0;
    rec->partOrd = 0;
    const int16 key = ActionVKey(*rec);
    const bool holds = InstalledTextObj(heap) == object;
    // Takes away the focus mark and asks for a redraw, but leaves the installed text object alone.
    // After it InstalledTextObj can still name this control.
    auto dropHilite = [&] {
        ObjAt(heap, object)->flags = Flags(heap, object) & ~kFPObjFocusShown;
        oInvalidate(heap, object, 2);
    };
    switch (key) {
        case kVKeyTab:
        case kVKeyShiftTab:
        case kVKeyHotKeyFocus:
        case kVKeyClickFocus: {
            // A hot key or a click asks for this very control, whereas Tab merely passes by. That
            // is why kFPObjNoTab stops Tab but not the other two, and why a refusal is answered
            // differently below.
            const bool byHand = key == kVKeyHotKeyFocus || key == kVKeyClickFocus;
            const uint32 flags = Flags(heap, object);
            const bool canTake = Trackable(heap, object) && !(flags & kFPObjMouseBlocked) &&
                                 (byHand || !(flags & kFPObjNoTab)) && !holds;
            // In a dialog outside edit mode, classes that IsTextFocusClass rejects need the full
            // keyboard setting. With fullKbdCtl at 0 a Boolean declines: Tab gets kReplyMoveFocus
            // and goes on to the next control, while a click gets 0.
            if (canTake && (!IsDialog(heap) || EditMode(heap) || gStructMouseServices.fullKbdCtl() ||
                            IsTextFocusClass(heap, object))) {
                // The reply stays 0 if the installation fails. The highlight is invalidated in
                // either case, so the screen follows whatever state the attempt left.
                int32 reply = 0;
                if (InstallTextObj(heap, object, 0, nullptr) == mgNoErr) {
                    SetObjFlag(heap, object, kFPObjFocusShown);
                    reply = kReplyHandled;
                }
                InvalHiliteForDDO(heap, object);
                return reply;
            }
            // A request for this control must not wander to another one, so kReplyMoveFocus is not
            // used here. A control that already has the focus reports the key as handled.
            if (byHand) return holds ? kReplyHandled : 0;
            if (holds && !gIgnoreTab) dropHilite();
            // The root picks this bit up after its reply check and calls ChooseNewKbdFocus; a
            // control does not choose its successor itself.
            return kReplyMoveFocus;
        }
        case kVKeyFinish:
            if (holds) dropHilite();
            return 0;
        case vkEnter:
            // In a running dialog, Enter is consumed and the focus mark stays. Elsewhere the mark
            // is dropped and 0 lets the owners see the key as unanswered.
            if (IsDialog(heap) && !EditMode(heap)) return kReplyHandled;
            if (holds) dropHilite();
            return 0;
        // kReplyLeaveAggregate goes along with the move request because SupCODoitMethod skips its
        // own focus search when both bits are set.
        case kVKeyLeaveAggregate: return kReplyLeaveAggregate | kReplyMoveFocus | kReplyHandled;
        default: return kReplyHandled;
    }
}

// A property write (action 27) to the control itself.
int32 DDOWriteProperty(ObjHeap heap, int32 object, ActionRec *rec) {
    // Cleared before the test for a missing attribute record, so that an early return still names
    // the control itself and not a part from an earlier step.
    rec->partID = 0;
    rec->partOrd = 0;
    if (!rec->attr) return 0;
    const int32 reply = oAttribute(heap, object, rec->attr, 1);
    // The part a write changed goes to the reply's check and the owners'
    // re-layout.
    rec->partID = rec->attr->partID;
    rec->partOrd = rec->attr->partOrd;
    const long index = long(rec->attr->index);
    // This check and the one on the part id only report. The reply and the part go back unchanged,
    // so callers see exactly what oAttribute answered.
    if (reply & kReplyBadForProperty) {
        DBPrintf("bad return val for %lx^+%lx with args %lx(idx%ld)--returned %lx", long(intptr_t(heap)),
                 long(object), long(intptr_t(rec->attr)), index, long(reply));
        DBAssert(kDBSource, __LINE__, "a property write answered bits it may not");
    }
    if (!PartIDValid(rec->partID))
        DBPrintf("bad partID for %lx^+%lx with idx %ld -- partID %ld partOrd %ld", long(intptr_t(heap)), long(object),
                 index, long(rec->partID), long(rec->partOrd));
    return reply;
}

}  // namespace

namespace structmouse_defaults {

int32 dropObjects(ObjHeap, int32, ActionRec *) { return 0; }
int32 copySelection(ObjHeap, int32) { return 0; }
int32 pasteSelection(ObjHeap) { return 0; }
void newIdleHelpObj(ObjHeap, int32, Point) {}
// With 0, a dialog outside edit mode gives the keyboard focus just to the classes that
// IsTextFocusClass accepts.
int32 fullKbdCtl(void) { return 0; }

}  // namespace structmouse_defaults

QB_HOOK_DEFINE(StructMouseServices, StructMouse, QB_STRUCT_MOUSE_SERVICES, structmouse_defaults)

LastPictMouse gLastPictMouse = {};
// While this is nonzero, a Tab that leaves the focus holder does not clear its focus mark; the
// request to move the focus is still answered.
int32 gIgnoreTab = 0;

// ---- Panel root ----

int32 SupCOMouseMethod(ObjHeap heap, int32 root, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    // A root stored without its object list is a panel with no objects: the
    // click or query lands on the panel itself.
    const int32 objects = ObjAt<SupCRec>(heap, root)->objects;
    // The root writes its own segment first and hands the following one to the object it asks. The
    // index is a placeholder until the loop below sets it.
    PathSeg *next = PutPathSeg(seg, root, kDPGroupPanel, kPathObjList, 0);
    if (!next) return 0;
    // Cleared before the walk so that a valid mark afterwards can come just from this event. If it
    // is still clear at the end, the heap and object are zeroed too and no reference from an
    // earlier event is kept.
    gLastPictMouse.valid = 0;
    // A controller whose control misses the point answers 0 and leaves the
    // path alone (FPDCOOMouseMethod), so it is passed over without the call;
    // most points of a panel miss most of its controls.
    const bool plainControllers = DPDescriptor(kClassFPDCO)->slots.mouse == FPDCOOMouseMethod;
    // The walk stops at the first object that does not miss, so where controls overlap the one
    // earlier in the list gets the event.
    int32 code = kTrackMiss;
    for (int32 i = 0, list = objects; list && i < ListCount(heap, list) && code == kTrackMiss; i++) {
        const int32 object = ListEntry(heap, list, i);
        // The shortcut repeats the opening test of FPDCOOMouseMethod. The two must stay in step:
        // if that method began to answer for points outside its control, the root would pass it
        // over wrongly. The check on the descriptor turns the shortcut off when another method is
        // installed.
        if (plainControllers && ObjDpID(heap, object) == kClassFPDCO) {
            const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo;
            if (!ddo || DDOMisses(heap, ddo, ev)) continue;
        }
        // Stored before the call, so the path already names this object when oMouse fills in the
        // segments after it.
        seg->index = i;
        code = oMouse(heap, object, ev, next, rec);
        // Read again from the root after each call, so the next pass works on the list the root
        // holds then, even if the call exchanged it.
        list = ObjAt<SupCRec>(heap, root)->objects;
    }
    // A point that no object takes belongs to the panel. Rewriting the segment to kPathSelf drops
    // the index of the last object tried, and SupCODoitMethod will then run RootAction.
    if (code == kTrackMiss) {
        PutPathSeg(seg, root, kDPGroupPanel, kPathSelf, 0);
        code = kTrackHit;
    }
    // An owner already in the record has claimed the limit further in, and the root leaves it
    // alone. Otherwise the root claims it with the window's rectangle, or with an empty one if the
    // panel has no window.
    if (code == kTrackMoveLimit && rec->moveLimit.owner == 0) {
        rec->moveLimit.owner = root;
        if (rec->moveLimit.flags & kLimitAtRoot) rec->moveLimit.flags |= kLimitClaimed;
        rec->moveLimit.limit = Rect{};
        if (const WindHandle window = reinterpret_cast<WindHandle>(Ext(heap)->window.get()))
            WGetRect(window, &rec->moveLimit.limit);
    }
    // Reached for the bare panel and also for a child that answered a cursor query with a plain
    // hit, as DDOOMouseMethod does for a disabled control. The idle region goes with the tool
    // cursor.
    if (code == kTrackHit && PanelIsCursorQuery(ev->kind)) {
        StoreToolCursor(rec);
        rec->cursor.region = GetSupCIdleRgn(heap, root);
        code = kTrackCursor;
    }
    if (!gLastPictMouse.valid) {
        gLastPictMouse.heap = nullptr;
        gLastPictMouse.object = 0;
    }
    return code;
}

int32 SupCODoitMethod(ObjHeap heap, int32 root, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesObject(seg, root, kDPGroupPanel)) return 0;
    int32 hot = 0;
    if (action == kActText && (hot = gTextEntryServices.filterHotKeys(heap, rec)) != 0) {
        // The control's path replaces the key's own from this segment on,
        // where the routing below reads it.
        // The hot-key table comes from the VI file: a control that its
        // owners do not list has no path, and its key does nothing.
        if (!MakePathToDDO(heap, hot, seg, nullptr, nullptr)) {
            DBPrintf("a hot key names %lx, which has no path", long(hot));
            return 0;
        }
        // The key is replaced by a focus request, which DDOKey treats like a click: kFPObjNoTab
        // does not stop it. The selection from 0 to kSelAll covers the whole text of the control.
        rec->event.vkey = WEventVKeyWord(kVKeyHotKeyFocus);
        rec->selStart = 0;
        rec->selEnd = kSelAll;
    }
    int32 reply = 0;
    int32 child = 0;
    // A drop that no object accepted is the panel's own, even if the path leads on to a child.
    const bool own = seg->mode == kPathSelf || (action == kActDrop && rec->drop.acceptor == 0);
    if (!own) {
        int32 list = 0;
        if (seg->mode == kPathObjList)
            list = ObjAt<SupCRec>(heap, root)->objects;
        else if (seg->mode == kPathElement)
            list = ObjAt<SupCRec>(heap, root)->elements;
        else {
            DBAssert(kDBSource, __LINE__, "a path mode the panel root does not route");
            return 0;
        }
        // The path may not match the list as it is now, so the index is checked before ListEntry
        // uses it.
        if (seg->index < 0 || seg->index >= ListCount(heap, list)) {
            DBAssert(kDBSource, __LINE__, "a path names an object outside the panel's lists");
            return 0;
        }
        child = ListEntry(heap, list, seg->index);
        // Each level checks its own segment and passes the next one down, so the child must find
        // itself at seg + 1.
        reply = oDoit(heap, child, seg + 1, action, rec);
        // On a full memory neither the reply check nor the focus search runs; control goes
        // straight to the message below.
        if (!(reply & kReplyMemFull)) {
            // The hot key's control gave no answer although some text object is installed. The
            // path is replaced by that object's path, and the key counts as handled, so the checks
            // below do not treat it as unused.
            if (hot && reply == 0 && InstalledTextObj(heap)) {
                (void)CopyInstalledTextPath(heap, seg);
                reply = kReplyHandled;
            }
            reply = SupCCheckReply(heap, root, child, reply);
            if ((reply & kReplyMoveFocus) && !(reply & kReplyLeaveAggregate)) {
                if (action != kActText) DBAssert(kDBSource, __LINE__, "a focus move out of an action but a key");
                // The filter sees the reply and the path of the control that gave up the focus. It
                // has to run first, because ChooseNewKbdFocus works on the same path.
                gTextEntryServices.dlgPostDoitFilter(heap, seg, reply, rec, action);
                int32 focus = ChooseNewKbdFocus(heap, 0, seg, rec);
                // One repeat is allowed when the first choice passes the focus on as well. The
                // limit keeps a panel whose controls all decline from being searched forever.
                if (focus & kReplyMoveFocus) focus = ChooseNewKbdFocus(heap, 0, seg, rec);
                reply = (reply & ~kReplyValueChanged) | focus;
            }
        }
    } else {
        reply = RootAction(heap, root, seg, action, rec);
    }
    // The levels below return kReplyMemFull at once and unchecked, so the message is raised here
    // at the root, once for the action.
    if (reply & kReplyMemFull) MMShowMemFullInfo(kMemFullMessage, kMemFullFlags);
    // A property write is left out, so a change made that way does not mark the VI as changed by
    // the user.
    if ((reply & kReplyVIModified) && action != kActWriteProperty)
        if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kDocModChanged);
    return reply;
}

// ---- Front-panel data controller ----

int32 FPDCOOMouseMethod(ObjHeap heap, int32 dco, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
    // Both tests come before PutPathSeg, so a miss leaves the path untouched. The shortcut in
    // SupCOMouseMethod depends on this.
    if (!ddo || DDOMisses(heap, ddo, ev)) return kTrackMiss;
    PathSeg *next = PutPathSeg(seg, dco, kDPGroupDCO, kPathPart, 0);
    if (!next) return kTrackMiss;
    const int32 code = oMouse(heap, ddo, ev, next, rec);
    // The control has put its menu into the record first; the controller's oPopUp then works on
    // the same record.
    if (code == kTrackPopUp && rec->popUp.kind == kDPGroupDDO) oPopUp(heap, dco, rec);
    return code;
}

int32 FPDCOODoitMethod(ObjHeap heap, int32 dco, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesObject(seg, dco, kDPGroupDCO)) return 0;
    const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
    // A controller stored without its control has nothing to carry the
    // action out (its hit test passes it over as well).
    if (!ddo) return 0;
    int32 reply = oDoit(heap, ddo, seg + 1, action, rec);
    if (reply & kReplyMemFull) return reply;
    // A pop-up choice goes to the control first. A reply of 0 means it did not know the item, and
    // the controller gets its turn.
    if (reply == 0 && action == kActPopUp && rec->popUp.kind == kDPGroupDDO)
        reply = oPopUp(heap, dco, rec);
    // A zero reply has nothing to check and goes back as it is.
    return reply ? FPDCOCheckReply(heap, dco, ddo, reply) : 0;
}

// ---- GrouperObject ----

int32 GrouperOMouseMethod(ObjHeap heap, int32 object, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    if (ObjHidden(heap, object) || !PointIn(ev, ObjBounds(heap, object))) return kTrackMiss;
    PathSeg *next = PutPathSeg(seg, object, kDPGroupDDO, kPathPart, 0);
    if (!next) return kTrackMiss;
    // An internal drag over a selected grouper hits the grouper as a whole; its parts are not
    // asked and the record names part 0.
    if (ev->kind == kPanelDrag && DragFromHere(rec) && IsSelected(heap, object)) {
        rec->partID = 0;
        return kTrackHit;
    }
    int32 code = kTrackMiss;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)) && code == kTrackMiss; i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        seg->index = i;
        code = oMouse(heap, part, ev, next, rec);
        // A part with id 0 leaves the record alone, so the ids stored by the nested call survive.
        // DDOOMouseMethod differs: it stores the part whatever its id.
        if (code != kTrackMiss && PartIDOf(heap, part) != 0) StorePartOf(heap, part, rec);
    }
    switch (code) {
        case kTrackHit:
        case kTrackPopUp:
        case kTrackPassUp:
        case kTrackMoveLimit:
            // For these four codes the event belongs to the grouper, so the path is cut back to
            // it. Text, tracking and cursor answers keep the path that leads through the part.
            PutPathSeg(seg, object, kDPGroupDDO, kPathSelf, 0);
            if (code == kTrackHit && ev->kind == kPanelPopUp && !(Flags(heap, object) & kFPObjNoPopUp)) {
                if (Flags(heap, object) & kGrouperNoPopUp) return kTrackNoMenu;
                return DDOPopUp(heap, object, rec);
            }
            return code;
        default: return code;
    }
}

int32 GrouperODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesObject(seg, object, kDPGroupDDO)) return 0;
    // A path that ends at the grouper can carry out a pop-up choice and nothing else; other
    // actions have to name a part.
    if (seg->mode == kPathSelf) {
        if (action != kActPopUp) return 0;
        return DDOCheckReply(heap, object, 0, rec->partID, oPopUp(heap, object, rec));
    }
    if (seg->mode != kPathPart) return 0;
    const int32 part = PartAt(heap, object, seg->index);
    if (!part) return 0;
    const int32 reply = oDoit(heap, part, seg + 1, action, rec);
    // The same rule as in the hit test: a part without an id must not wipe out what the inner
    // object stored. It runs before the reply check, which takes the part id from the record.
    if (PartIDOf(heap, part) != 0) StorePartOf(heap, part, rec);
    if (reply & kReplyMemFull) return reply;
    return DDOCheckReply(heap, object, part, rec->partID, reply);
}

// ---- DataDisplayObject ----

int32 DDOOMouseMethod(ObjHeap heap, int32 object, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    if (DDOMisses(heap, object, ev)) return kTrackMiss;
    const bool edit = EditMode(heap);
    const bool disabled = (Flags(heap, object) & kFPObjDisabledAny) != 0;
    // Cursor queries are let through although the control is disabled. The parts are still walked,
    // so a point between them can miss, and the answer is turned into a plain hit afterwards.
    if (!edit && disabled && !PanelIsCursorQuery(ev->kind)) {
        // The click is taken and nothing happens; the path ends here so
        // that whoever reads it names this control.
        PutPathSeg(seg, object, kDPGroupDDO, kPathSelf, 0);
        rec->partID = 0;
        return kTrackHit;
    }
    PathSeg *next = PutPathSeg(seg, object, kDPGroupDDO, kPathPart, 0);
    if (!next) return kTrackMiss;
    const bool typeDef = ObjDpID(heap, object) == kClassTypeDef;
    int32 code = kTrackMiss;
    if (ListCount(heap, ObjPartsList(heap, object)) == 0) {
        if (PanelIsCursorQuery(ev->kind)) return kTrackCursor;
        code = kTrackHit;
    } else {
        if (ev->kind == kPanelDrag && DragFromHere(rec) && IsSelected(heap, object)) {
            rec->partID = 0;
            return kTrackHit;
        }
        // A type definition reports itself before its inner control is asked, so the inner
        // control's report comes later. Other objects report after their parts, which puts the
        // outer object last.
        if (typeDef) gStructMouseServices.newIdleHelpObj(heap, object, ev->where);
        for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)) && code == kTrackMiss; i++) {
            const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
            seg->index = i;
            code = AskPart(heap, object, part, [&] { return oMouse(heap, part, ev, next, rec); });
            if (code != kTrackMiss) StorePartOf(heap, part, rec);
        }
        if (!typeDef) gStructMouseServices.newIdleHelpObj(heap, object, ev->where);
        // A point inside the bounds but on none of the parts is a miss, so the owner goes on to
        // the objects behind this one.
        if (code == kTrackMiss) return kTrackMiss;
    }
    // As a plain hit the query ends at the control itself, and the root answers it with the tool
    // cursor instead of the cursor a part asked for.
    if (!edit && disabled && PanelIsCursorQuery(ev->kind)) code = kTrackHit;

    switch (code) {
        case kTrackHit:
            PutPathSeg(seg, object, kDPGroupDDO, kPathSelf, 0);
            if (ev->kind == kPanelPopUp && !(Flags(heap, object) & kFPObjNoPopUp)) return DDOPopUp(heap, object, rec);
            return kTrackHit;
        case kTrackMouse:
            // An object that cannot be tracked still lets the parts in IndTrackPart be tracked.
            // Part 35 lies in the range 34 to 40 and tracks; the caption, 82, is in no range and
            // becomes a plain hit.
            if (!Trackable(heap, object) && !IndTrackPart(rec->partID)) return kTrackHit;
            // For the inner control of a type definition the record keeps the tracking object that
            // the inner call stored, and the type definition does not put itself in its place.
            if (rec->partID != kPartTypeDefInner) rec->trackObj = object;
            return kTrackMouse;
        case kTrackText:
            if (!Trackable(heap, object) && !IndEditTextPart(rec->partID)) return kTrackHit;
            // In a panel a simple click on a label or caption does not start text entry, except
            // where LabelTakesText allows it. Other event kinds pass this test.
            if (ev->kind == kPanelClick && IsLabelOrCaption(rec->partID) && IsPanel(heap) &&
                !LabelTakesText(heap, object))
                return kTrackHit;
            // In a running dialog the focus goes to the control as a whole, so the path ends at it
            // and the later key reaches DDOKey instead of a part.
            if (IsDialog(heap) && !edit && Trackable(heap, object) && IsTextFocusClass(heap, object)) {
                PutPathSeg(seg, object, kDPGroupDDO, kPathSelf, 0);
                rec->textObj = object;
            }
            return kTrackText;
        case kTrackCursor:
            if (!PanelIsCursorQuery(ev->kind)) return code;
            // These cursor rules follow the text rules above: where a click would give a plain
            // hit, the pointer shows the tool cursor and does not promise text entry.
            if (!Trackable(heap, object) && !IndEditTextPart(rec->partID)) {
                StoreToolCursor(rec);
                return kTrackCursor;
            }
            if (IsLabelOrCaption(rec->partID) && IsPanel(heap) && !LabelTakesText(heap, object)) StoreToolCursor(rec);
            return kTrackCursor;
        default: return code;
    }
}

int32 DDOODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesObject(seg, object, kDPGroupDDO)) return 0;
    if (seg->mode == kPathPart) {
        const int32 part = PartAt(heap, object, seg->index);
        if (!part) return 0;
        const int32 partID = PartIDOf(heap, part);
        // Keys for a part that takes none are swallowed as handled, except the four that must
        // still reach it. Part 10 shows why there is a separate key table: IndEditTextPart accepts
        // it, but IndEditTextKeyPart does not.
        if (action == kActText && ActionIsKey(*rec) && !Trackable(heap, object) && !IndEditTextKeyPart(partID)) {
            const int16 key = ActionVKey(*rec);
            if (key != vkEnter && key != vkCopy && key != kVKeyRestore && key != kVKeyFinish) return kReplyHandled;
        }
        // Taken before the call because the action may move or resize the part. The old rectangle
        // is published before DDOCheckReply runs, and just when the bounds did change.
        const Rect before = ObjBounds(heap, part);
        const int32 reply = AskPart(heap, object, part, [&] { return oDoit(heap, part, seg + 1, action, rec); });
        if (reply & kReplyBoundsChanged) gOldPartRect = before;
        // Stored after the call, so this object's own part replaces the ids an inner object left,
        // and the check below receives the right one.
        StorePartOf(heap, part, rec);
        if (reply & kReplyMemFull) return reply;
        const int32 checked = DDOCheckReply(heap, object, part, rec->partID, reply);
        // Only a colour change fills the record's colour view; after other
        // actions it would paint the control with whatever it holds.
        if (action == kActColor && (checked & kReplyVIModified))
            oColorChg(heap, object, rec->partID, rec->partOrd, uint32(rec->color.fore), uint32(rec->color.back),
                      int32(rec->color.flags));
        return checked;
    }
    if (seg->mode != kPathSelf) return 0;
    int32 reply = 0;
    if (action == kActPopUp)
        reply = oPopUp(heap, object, rec);
    else if (action == kActText && ActionIsKey(*rec))
        reply = DDOKey(heap, object, rec);
    else if (action == kActWriteProperty)
        reply = DDOWriteProperty(heap, object, rec);
    // Actions that no branch above takes arrive here with reply 0 and still go through the check,
    // with part 0 as the acting part.
    return DDOCheckReply(heap, object, 0, rec->partID, reply);
}

// ---- Tables ----

int32 IsTextFocusClass(ObjHeap heap, int32 object) {
    // The class ids are compared exactly, without looking at inheritance. A class not listed here,
    // including one derived from these three, counts as a text class.
    switch (ObjDpID(heap, object)) {
        case kClassBoolean:
        case kClassColorBox:
        case kClassRing: return 0;
        default: return 1;
    }
}

namespace {

// Both ends of a range belong to it: {34, 40} accepts 34 and 40 as well as the ids between them.
bool InList(int32 partID, std::initializer_list<int32> ids, std::initializer_list<std::pair<int32, int32>> ranges) {
    for (const int32 id : ids)
        if (id == partID) return true;
    for (const auto &r : ranges)
        if (partID >= r.first && partID <= r.second) return true;
    return false;
}

}  // namespace

// Parts that may take text although their object is not trackable. Against the key table, 10, 11,
// 27 and 8001 are found just here, and 8009 is missing.
int32 IndEditTextPart(int32 partID) {
    return InList(partID, {10, 11, 16, 17, 18, 19, 27, 65, 68, 71, 72, 73, 77, 78, 8001, 8002, 8010, 8011, 8014}, {});
}

int32 IndTrackPart(int32 partID) {
    return InList(partID, {15, 17, 18, 19, 26, 68, 8002, 8009, 8010, 8011, 8014}, {{34, 40}, {74, 78}});
}

// Consulted by DDOODoitMethod for key events. A part added to IndEditTextPart but not here can be
// clicked for text, yet most keys sent to it are swallowed.
int32 IndEditTextKeyPart(int32 partID) {
    return InList(partID, {65, 68, 71, 72, 73, 77, 78, 8002, 8009, 8010, 8011, 8014}, {{16, 19}});
}

void InvalHiliteForDDO(ObjHeap heap, int32 object) {
    oInvalidate(heap, object, 2);
    const ObjHeapHdrExtension *ext = Ext(heap);
    const WindHandle window = ext ? reinterpret_cast<WindHandle>(ext->window.get()) : nullptr;
    // Without a window there is nothing more to mark, and the redraw request above is all that
    // happens.
    if (!window) return;
    const Rect b = ObjBounds(heap, object);
    // A rectangle one pixel wide and high at the control's top left corner: for top 10 and left 20
    // it is 10, 20, 11, 21.
    const Rect corner{b.top, b.left, int16(b.top + 1), int16(b.left + 1)};
    gOverlapHooks.invalRect(window, &corner);
}

namespace {

// Boolean is listed with Mouse alone and Picture with Doit alone. Derived classes missing here get
// their methods from StructMouseInstallServices if their slots are still open.
const DPMethodEntry kStructMouseEntries[] = {
    DPEntry<kSlotMouse>(kClassFrontPanel, SupCOMouseMethod),
    DPEntry<kSlotDoit>(kClassFrontPanel, SupCODoitMethod),
    DPEntry<kSlotMouse>(kClassFPDCO, FPDCOOMouseMethod),
    DPEntry<kSlotDoit>(kClassFPDCO, FPDCOODoitMethod),
    DPEntry<kSlotMouse>(kClassGrouper, GrouperOMouseMethod),
    DPEntry<kSlotDoit>(kClassGrouper, GrouperODoitMethod),
    DPEntry<kSlotMouse>(kClassDDO, DDOOMouseMethod),
    DPEntry<kSlotDoit>(kClassDDO, DDOODoitMethod),
    DPEntry<kSlotMouse>(kClassBoolean, DDOOMouseMethod),
    DPEntry<kSlotMouse>(kClassOleVariant, DDOOMouseMethod),
    DPEntry<kSlotDoit>(kClassPicture, DDOODoitMethod),
    DPEntry<kSlotDoit>(kClassOleVariant, DDOODoitMethod),
};

// The path is built in the shared gLastPathSeg, so each call overwrites the path kept there
// before.
int32 MakePathHook(ObjHeap heap, int32 object) { return MakePathToDDO(heap, object, gLastPathSeg, nullptr, nullptr); }

}  // namespace

CtlMethodTable StructMouseMethods(void) {
    // The count follows from the array's size, so a new entry needs no second change.
    return CtlMethodTable{kStructMouseEntries, int32(sizeof kStructMouseEntries / sizeof kStructMouseEntries[0])};
}

void StructMouseInstallServices(void) {
    // Ids start at 1, which leaves 0 free to mean that no base was found.
    for (DpID id = 1; id < kNumDPClasses; id++) {
        DpID base = 0;
        // The data display object is tested first, so a class that inherits from both bases gets
        // its methods.
        if (ClassInheritsFrom(id, kClassDDO))
            base = kClassDDO;
        else if (ClassInheritsFrom(id, kClassGrouper))
            base = kClassGrouper;
        // The two base classes are skipped because the table above names them directly.
        if (!base || id == base) continue;
        // A slot is filled when it still holds the error entry and its role calls for a method. A
        // class that registered its own method earlier keeps it, so such registrations have to
        // come before this call.
        if (DPSlotHolds(id, kSlotMouse) == kDPRoleError && DPSlotRoleOf(id, kSlotMouse) == kDPRoleMethod) {
            const DPMethodEntry e = DPEntry<kSlotMouse>(id, base == kClassDDO ? DDOOMouseMethod : GrouperOMouseMethod);
            DPRegisterMethods(&e, 1);
        }
        if (DPSlotHolds(id, kSlotDoit) == kDPRoleError && DPSlotRoleOf(id, kSlotDoit) == kDPRoleMethod) {
            const DPMethodEntry e = DPEntry<kSlotDoit>(id, base == kClassDDO ? DDOODoitMethod : GrouperODoitMethod);
            DPRegisterMethods(&e, 1);
        }
    }
    // Text entry reaches the highlight and path functions of these methods through the two hooks
    // set here.
    TextEntryServices hooks{};
    hooks.invalHiliteForDDO = InvalHiliteForDDO;
    hooks.makePathToDDO = MakePathHook;
    TextEntrySetHooks(hooks);
}
