// The panel keyboard at the level of the panel: the key entry, the one
// installed text edit (install, commit, end, give back after a redraw), the
// choice of the next keyboard focus, new editable labels and the small text
// services. The per-part text handling is in objects/textpart.cpp.
#include "objects/textentry.h"

#include <cstring>

#include "exec/runstate.h"
#include "objects/checkreply.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry_internal.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "windows/keys.h"
#include "windows/textkeys.h"
#include "windows/textruns.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

namespace {

constexpr const char kDBSource[] = "textentry";

// The clipboard sub-codes of action 45, from the Cut key on.
constexpr int32 kClipboardCut = 4;

}  // namespace

// ---- Defaults of the services above ----

namespace text_entry_defaults {

// Changes the one bit and keeps the heap's other flags; any nonzero value of on sets it.
void setTextObjMode(ObjHeap heap, int32 on) {
    if (!heap) return;
    const uint32 flags = (*heap)->flags;
    (*heap)->flags = on ? flags | kHeapFlagTextEditing : flags & ~kHeapFlagTextEditing;
}
// An answer of 0 lets the key go on. A nonzero one makes KeyToInstalledText and KeyToPanelRoot
// return 0 before any action is sent.
int32 dlgPreKeyFilter(ObjHeap, PathSeg *, ActionRec *) { return 0; }
void dlgPostDoitFilter(ObjHeap, PathSeg *, int32, ActionRec *, int32) {}
int32 dlgGetHotKey(ObjHeap, int32) { return 0; }
int32 filterHotKeys(ObjHeap, ActionRec *) { return 0; }
int32 trackable(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjIndicator) ? 0 : 1; }

// Length and text choose among three jobs: a negative length types the key into the label, a
// length of 0 or more with text replaces the label's text, and the same with null text only
// recalculates it. Only the replacement can report a lack of memory.
int32 labelUpdate(ObjHeap heap, int32 label, const char *text, int32 length, int32 key, int32 character,
                  uint32 modifiers) {
    TH t = LabelText(heap, label);
    if (!t) return 0;
    if (length < 0)
        TKey(t, key, character, modifiers, 0);
    else if (text)
        return TReplaceText(t, text, length) == mgNoErr ? 0 : kReplyMemFull;
    else
        TRecalc(t);
    return 0;
}

void invalHiliteForDDO(ObjHeap heap, int32 object) { oInvalidate(heap, object, 2); }
// With this answer of 0, SelectLabelText sends no action and only scrolls the label's text.
int32 makePathToDDO(ObjHeap, int32) { return 0; }
int32 inArray(ObjHeap, int32) { return 0; }
int32 selLabelOwnerFlags(ObjHeap, int32) { return 0; }

}  // namespace text_entry_defaults

QB_HOOK_DEFINE(TextEntryServices, TextEntry, QB_TEXT_ENTRY_SERVICES, text_entry_defaults)

int32 gKeyWasForContainer = 0;

// ---- Shared with the part handling ----

void RedrawDefaultButtonFor(ObjHeap heap, int32 object) {
    if (!object || !IsPanelHeap(heap) || ObjDpID(heap, object) != kClassBoolean) return;
    // Hot key 0 names the default button. Both installing and clearing an edit come here, so the
    // button's highlight is redrawn when a Boolean control gains the focus and when it loses it.
    const int32 button = gTextEntryServices.dlgGetHotKey(heap, 0);
    if (button && ObjDpID(heap, button) == kClassBoolean) gTextEntryServices.invalHiliteForDDO(heap, button);
}

// The heap must have a panel extension, which is not tested here. The object is remembered before
// its field is zeroed, because the redraw at the end needs it. The stored path handle is kept for
// InstallTextObj to reuse.
void ClearInstalledText(ObjHeap heap) {
    ObjHeapHdrExtension *ext = PanelExt(heap);
    const int32 object = ext->installedTextObj;
    ext->installedTextObj = 0;
    ext->installedText = nullptr;
    gTextEntryServices.setTextObjMode(heap, 0);
    RedrawDefaultButtonFor(heap, object);
}

// Answers 1 only when the end mark (kind 0) was copied too. With two segments and a mark stored, a
// destination with room for three gets them all and the answer is 1; with room for two the answer
// is 0 and the copy has no end mark, so it must not be used. A path whose first segment is already
// the mark counts as none.
int32 CopyInstalledTextPath(ObjHeap heap, PathSeg *to) {
    UHandle h = heap && PanelExt(heap) ? PanelExt(heap)->installedTextPath.get() : nullptr;
    if (!h || !to || AZGetHandleSize(h) < int32(sizeof(PathSeg)) || reinterpret_cast<const PathSeg *>(*h)->kind == 0)
        return 0;
    const int32 stored = AZGetHandleSize(h) / int32(sizeof(PathSeg));
    const int32 room = PathSegRoom(to);
    const PathSeg *from = reinterpret_cast<const PathSeg *>(*h);
    for (int32 i = 0; i < stored && i < room; i++) {
        to[i] = from[i];
        if (from[i].kind == 0) return 1;
    }
    return 0;
}

namespace {

// A key record for the installed text edit: the program's own key.
ActionRec InstalledKeyRecord(ObjHeap heap, int16 vkey, uint32 modifiers) {
    ActionRec rec{};
    rec.textObj = PanelExt(heap)->installedTextObj;
    rec.event.what = weKey;
    rec.event.modifiers = intptr_t(modifiers);
    rec.event.vkey = WEventVKeyWord(vkey);
    return rec;
}

// Sends the program key vkey to the installed text edit along its path, as
// a transaction unless one is under way, with the panel's visible rectangle
// as the clip of its window (or of the closed window). finish: the object
// must let go, and the edit ends whatever it answers.
void SendKeyToInstalled(ObjHeap heap, int16 vkey, uint32 modifiers, bool finish) {
    WindHandle window = ListedPanelWindow(heap);
    if (!window) window = gBoundsServices.closedWindow();
    WPortSave port{};
    WClipSave clip{};
    if (window) {
        WSetup(window, &port);
        // The clip is set from the stored visible rectangle after the window's port is made
        // current. When there is no window at all, neither is set, and the same test guards the
        // restoring below.
        const Rect visible = FromStoredRect(PanelExt(heap)->visRect);
        WSetClipRect(&visible, &clip);
    }
    ActionRec rec = InstalledKeyRecord(heap, vkey, modifiers);
    {
        PathScope path;
        // The action runs on a copy of the path. An edit installed while it runs overwrites the
        // stored handle, yet the filter call afterwards still needs the path that was sent.
        if (path.ok() && CopyInstalledTextPath(heap, path.seg())) {
            const int32 reply = SendPanelAction(heap, path.seg(), kActText, &rec, !VIInTransaction(HeapVI(heap)));
            if (finish && (reply & kReplyHandled))
                DBAssert(kDBSource, __LINE__, "the text object kept the edit after Finish");
            // Without finish the object keeps the edit by answering kReplyHandled. With finish the
            // edit is cleared whatever the answer, which is what lets EmptyText's callers go on to
            // install another.
            if (finish || !(reply & kReplyHandled)) ClearInstalledText(heap);
            gTextEntryServices.dlgPostDoitFilter(heap, path.seg(), reply, &rec, kActText);
        } else {
            DBAssert(kDBSource, __LINE__, "no path to the installed text object");
            // An edit that cannot be reached by a path could not be ended by a key either, so it
            // is dropped at once.
            ClearInstalledText(heap);
        }
    }
    if (window) {
        // Undone in the reverse order of the setup: the clip goes back while the window's port is
        // still current, then the port.
        WRestoreClip(&clip);
        WRestore(&port);
    }
}

// Tab, Shift-Tab and the navigation arrows as the panel's own keys.
void TranslateNavigationKey(WEvent *event) {
    const int16 vkey = WEventVKey(*event);
    const uint32 modifiers = uint32(event->modifiers);
    int16 to = vkey;
    if (vkey == vkAscii && event->ch == '\t')
        to = (modifiers & kWModShift) ? kVKeyShiftTab : kVKeyTab;
    else if (vkey == vkDown && (modifiers & kWModMk))
        to = kVKeyEnterAggregate;
    else if (vkey == vkUp && (modifiers & kWModMk))
        to = kVKeyLeaveAggregate;
    // Only the key word is rewritten. The character and the modifiers stay, so Shift can still be
    // seen later, where KeyToPanelRoot and ChooseNewKbdFocus use it to go backwards.
    if (to != vkey) event->vkey = WEventVKeyWord(to);
}

// The keys that would change selected objects rather than a text.
bool EditsSelection(const ActionRec &rec) {
    const int16 vkey = ActionVKey(rec);
    switch (vkey) {
        case vkCut: case vkPaste: case vkClear: case vkDelete:
        case vkUp: case vkDown: case vkLeft: case vkRight: return true;
        // 127 and 8 are the ASCII delete and backspace characters, which arrive as plain
        // characters and not as keys of their own.
        case vkAscii: return rec.event.ch == 127 || rec.event.ch == 8;
        default: return false;
    }
}

// The key to the installed text edit along its path. *staleBounds becomes
// false when a dialog keeps its edit after a hot key.
int32 KeyToInstalledText(ObjHeap heap, ActionRec *rec, int32 hotKey, bool *staleBounds) {
    PathScope path;
    if (!path.ok() || !CopyInstalledTextPath(heap, path.seg())) {
        DBAssert(kDBSource, __LINE__, "no path to the installed text object");
        return 0;
    }
    if (gTextEntryServices.dlgPreKeyFilter(heap, path.seg(), rec)) return 0;
    // Both values are taken before the action, since ClearInstalledText zeroes the fields and the
    // hot-key case below puts them back.
    const int32 object = PanelExt(heap)->installedTextObj;
    UHandle text = PanelExt(heap)->installedText.get();
    int32 reply = DoTransaction(heap, path.seg(), kActText, rec);
    // A reply without kReplyHandled means that the object has let the edit go. This includes a
    // reply of 0, but the hot-key case below asks for a nonzero reply and so does not bring the
    // edit back then.
    const bool ended = !(reply & kReplyHandled);
    if (ended) ClearInstalledText(heap);
    gTextEntryServices.dlgPostDoitFilter(heap, path.seg(), reply, rec, kActText);
    // A dialog's hot key that reached a control which did not take the
    // focus leaves the edit where it was.
    if (ended && reply && hotKey && ActionVKey(*rec) == kVKeyHotKeyFocus && IsDialogPanel(heap) &&
        !PanelEditMode(heap)) {
        PanelExt(heap)->installedTextObj = object;
        PanelExt(heap)->installedText = text;
        // The other reply bits are dropped: DoKey sees a key that was used, and no request to
        // recompute the bounds.
        reply = kReplyHandled;
        *staleBounds = false;
    }
    return reply;
}

// The key to the panel root, which gives it to the focus.
int32 KeyToPanelRoot(ObjHeap heap, ActionRec *rec, bool selected) {
    PathScope path;
    if (!path.ok()) return 0;
    // The path is a single segment naming the root itself; the root extends it as it passes the
    // key down to the focus.
    PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
    // The tab index says where the focus starts: at the selected object when there is one, else at
    // the last element with Shift held, else at 0. The selection range that follows covers the
    // whole text of the control that takes the key.
    rec->tabIndex = selected ? kTabSelection : ((rec->event.modifiers & kWModShift) ? kTabLast : 0);
    rec->selStart = 0;
    rec->selEnd = kSelAll;
    if (gTextEntryServices.dlgPreKeyFilter(heap, path.seg(), rec)) return 0;
    const int32 reply = DoTransaction(heap, path.seg(), kActText, rec);
    gTextEntryServices.dlgPostDoitFilter(heap, path.seg(), reply, rec, kActText);
    return reply;
}

}  // namespace

// ---- The key entry ----

int32 DoKey(WEvent *event, ObjHeap heap) {
    // Reset before anything is sent, so that a nonzero value at the end can only come from this
    // key. While it stays 0, the paths that handle the key finish by calling WEatEventForChild.
    gKeyWasForContainer = 0;
    ObjHeapHdrExtension *ext = heap ? PanelExt(heap) : nullptr;
    if (!event || !ext || !PanelRoot(heap)) return 0;
    const bool key = event->what == weKey || event->what == weKeyRepeat;
    // The caller's event is changed, not a copy, and this comes before the event goes into rec, so
    // the hot-key filter and the edit both see the translated key.
    if (key) TranslateNavigationKey(event);
    ActionRec rec{};
    rec.event = *event;
    const int32 hotKey = gTextEntryServices.filterHotKeys(heap, &rec);
    int32 reply = 0;
    bool staleBounds = true;
    // Read after the hot-key filter, which is given rec and may put another key into it.
    const int16 vkey = ActionVKey(rec);
    if (ext->installedTextObj && key && (vkey == vkCut || vkey == vkCopy || vkey == vkPaste)) {
        // The clipboard keys of a text edit are the panel's clipboard command.
        rec.event.what = kClipboardCut + (vkey - vkCut);
        // The sub-code counts on from vkCut, so Cut gives 4 and the other two keys follow by their
        // distance from it. This relies on the key codes keeping the order of the sub-codes. The
        // command concerns the panel, hence no path.
        reply = DoTransaction(heap, nullptr, kActClipboard, &rec);
        const bool failed = (reply & kReplyMemFull) != 0;
        if (failed) MMShowMemFullInfo(0, 7);
        if (!gKeyWasForContainer) WEatEventForChild(0);
        return failed ? 0 : 1;
    }
    if (ext->installedTextObj) {
        reply = KeyToInstalledText(heap, &rec, hotKey, &staleBounds);
    } else {
        const bool selected = ListCount(heap, ext->selection) > 0;
        // With objects selected and no edit open, a key that would delete or move them is refused
        // with a beep. It returns 0 before the event is eaten. A hot key is let through even if
        // its key is one of these.
        if (selected && key && EditsSelection(rec) && !hotKey) {
            WBeep();
            return 0;
        }
        reply = KeyToPanelRoot(heap, &rec, selected);
    }
    if (staleBounds && (reply & (kReplyBoundsChanged | kReplyObjectsCopied))) gCheckReplyHooks.invalVIBounds(heap);
    int32 used = reply != 0;
    // Lack of memory overrides the other reply bits: the user is told and the key counts as not
    // used, although the reply is nonzero.
    if (reply & kReplyMemFull) {
        MMShowMemFullInfo(0, 7);
        used = 0;
    }
    if (!gKeyWasForContainer) WEatEventForChild(0);
    return used;
}

// ---- The installed text edit ----

int32 EnterText(ObjHeap heap) {
    // Enter is sent without the finish request, so the object may keep its edit by answering
    // kReplyHandled.
    if (!heap || !PanelExt(heap) || !PanelExt(heap)->installedTextObj) return 0;
    SendKeyToInstalled(heap, vkEnter, kWModMadeEnter, false);
    return 0;
}

// Harmless to repeat: with no edit installed it does nothing, which ChooseNewKbdFocus relies on
// when it calls this at each step.
int32 EmptyText(ObjHeap heap) {
    ObjHeapHdrExtension *ext = heap ? PanelExt(heap) : nullptr;
    if (!ext) return 0;
    // The edit is ended whatever state the VI is in: a VI loaded in a
    // state that allows no edit may still hold one its stored panel named.
    if (ext->installedTextObj) SendKeyToInstalled(heap, kVKeyFinish, 0, true);
    return 0;
}

// gLastPathSeg must already hold the path to the object, closed by its end mark. The path is
// copied into a handle kept by the panel extension, from where later keys find the object.
MgErr InstallTextObj(ObjHeap heap, int32 object, int32 mode, TH text) {
    if (!heap || !PanelExt(heap) || !object) {
        DBAssert(kDBSource, __LINE__, "no text object to install");
        return mgErrArg;
    }
    const int32 previous = PanelExt(heap)->installedTextObj;
    // Another object's edit is finished first, while installing the same object again leaves its
    // edit running. An error further down does not bring the previous edit back.
    if (previous && previous != object) EmptyText(heap);
    // The path from gLastPathSeg through its end mark.
    const int32 room = PathSegRoom(gLastPathSeg);
    int32 n = 0;
    while (n < room && gLastPathSeg[n].kind != 0) n++;
    // n counts the segments before the end mark; reaching room means that there is no mark and the
    // path cannot be used.
    if (n == room) {
        DBAssert(kDBSource, __LINE__, "no object path for the text object");
        return mgErrArg;
    }
    // Fetched only now, because finishing the previous edit runs object methods that can move the
    // heap.
    ObjHeapHdrExtension *ext = PanelExt(heap);
    ext->installedTextObj = object;
    ext->installedText = reinterpret_cast<UHandle>(text);
    gTextEntryServices.setTextObjMode(heap, mode);
    // The end mark is stored as well: three segments need room for four. Without it
    // CopyInstalledTextPath would answer 0 and the edit could not be reached.
    const int32 size = (n + 1) * int32(sizeof(PathSeg));
    UHandle h = PanelExt(heap)->installedTextPath.get();
    MgErr err = mgNoErr;
    if (h) {
        err = AZSetHandleSize(h, size);
    } else if ((h = AZNewHandle(size)) != nullptr) {
        PanelExt(heap)->installedTextPath = h;
    } else {
        err = mgErrMemFull;
    }
    if (err) {
        // The allocation may have moved the heap, so the extension is read again before the fields
        // set above are undone. Leaving them would name an edit that has no path.
        ext = PanelExt(heap);
        ext->installedTextObj = 0;
        ext->installedText = nullptr;
        if (mode) gTextEntryServices.setTextObjMode(heap, 0);
        return err;
    }
    memcpy(*h, gLastPathSeg, size_t(size));
    RedrawDefaultButtonFor(heap, object);
    return mgNoErr;
}

// Does nothing unless there are both an installed edit and a stashed text. The restore key goes
// straight to the object's action method, not through SendPanelAction, so no transaction is
// started. With an object given, the action starts at the segment that names it; with 0 it starts
// at the panel root.
void RestoreHeapText(ObjHeap heap, int32 object) {
    ObjHeapHdrExtension *ext = heap ? PanelExt(heap) : nullptr;
    if (!ext || !ext->installedTextObj || !ext->stashedText.get()) return;
    ActionRec rec = InstalledKeyRecord(heap, kVKeyRestore, 0);
    {
        PathScope path;
        if (path.ok() && CopyInstalledTextPath(heap, path.seg())) {
            PathSeg *seg = path.seg();
            if (object) {
                // The segment naming the object, else the last one.
                while (seg->kind != 0 && seg->object != object && seg[1].kind != 0) seg++;
                (void)oDoit(heap, seg->object ? seg->object : object, seg, kActText, &rec);
            } else {
                (void)oDoit(heap, PanelRoot(heap), seg, kActText, &rec);
            }
        }
    }
    // The action may have moved the heap, so the extension is read again. A stash still there was
    // not taken back, and the field is emptied so that the next redraw does not find it.
    ext = PanelExt(heap);
    if (ext->stashedText.get()) {
        DBPrintf("Heap Stash Text isn't null");
        DBAssert(kDBSource, __LINE__, "stashed text left after Restore");
        ext->stashedText = nullptr;
    }
}

// ---- Keyboard focus ----

namespace {

// The index in the aggregate's element list of the element that seg (mode
// 1) names through the aggregate's object list, descending through
// GrouperObjects; -1 when it is not there.
int32 ElementIndexFromObjectList(ObjHeap heap, int32 aggregate, PathSeg *seg) {
    const int32 objects = ObjAt<ClusterRec>(heap, aggregate)->objects;
    if (seg->index < 0 || seg->index >= ListCount(heap, objects)) return -1;
    int32 object = ListEntry(heap, objects, seg->index);
    const PathSeg *next = seg + 1;
    // Each grouper on the way down uses up one segment of the path, which must select by part. The
    // loop stops at the first object that is no grouper, since that is what the element list is
    // searched for.
    while (ObjDpID(heap, object) == kClassGrouper) {
        if (next->kind == 0 || next->mode != kPathPart) {
            DBAssert(kDBSource, __LINE__, "a focus path through a grouper not by part");
            return -1;
        }
        const int32 parts = ObjPartsList(heap, object);
        if (next->index < 0 || next->index >= ListCount(heap, parts)) return -1;
        object = ListEntry(heap, parts, next->index);
        next++;
    }
    const int32 elements = ObjAt<ClusterRec>(heap, aggregate)->elements;
    for (int32 i = 0; i < ListCount(heap, elements); i++) {
        if (ListEntry(heap, elements, i) != object) continue;
        // The segment is rewritten in place into element form. If entry 2 of the object list is a
        // grouper whose part 1 is element 4, a segment with index 2 becomes one with mode
        // kPathElement and index 4.
        seg->mode = kPathElement;
        seg->index = i;
        if (DPDescriptor(ObjDpID(heap, object))->group == kDPGroupDCO) seg[1].kind = kDPGroupDCO;
        return i;
    }
    return -1;
}

// Writes the path below seg to element i and sends it action 15.
int32 OfferFocus(ObjHeap heap, int32 aggregate, PathSeg *seg, int32 i, ActionRec *rec) {
    // A path that does not fit counts as a refusal: the answer is 0, which also ends the search in
    // ChooseNewKbdFocus.
    PathSeg *first = PathToElement(heap, aggregate, seg, i);
    if (!first) return 0;
    return oDoit(heap, ListEntry(heap, ObjAt<ClusterRec>(heap, aggregate)->elements, i), first, kActText, rec);
}

}  // namespace

// Rewrites seg itself to select element i, then writes the path below it. The result is the
// segment after seg, where the element's own action starts, or null when the segments do not fit.
PathSeg *PathToElement(ObjHeap heap, int32 aggregate, PathSeg *seg, int32 i) {
    const int32 element = ListEntry(heap, ObjAt<ClusterRec>(heap, aggregate)->elements, i);
    seg->mode = kPathElement;
    seg->index = i;
    PathSeg *next = seg + 1;
    // The root's elements are data connection objects, so two segments are needed, the element and
    // then its control. In any other aggregate the element is the control, and one is enough.
    if (aggregate == PanelRoot(heap)) {
        next = PutPathSeg(next, element, kDPGroupDCO, kPathPart, 0);
        next = next ? PutPathSeg(next, ObjAt<FPDCORec>(heap, element)->ddo, kDPGroupDDO, kPathSelf, 0) : nullptr;
    } else {
        next = PutPathSeg(next, element, kDPGroupDDO, kPathSelf, 0);
    }
    return next ? seg + 1 : nullptr;
}

// Steps through the element list from the segment's element, forwards or, with Shift, backwards,
// and offers the focus to each until one replies without kReplyMoveFocus. An aggregate of 0 means
// the panel root. Keys that focus by hot key or click name their own target, so they get 0 at
// once.
int32 ChooseNewKbdFocus(ObjHeap heap, int32 aggregate, PathSeg *seg, ActionRec *rec) {
    const int16 vkey = ActionVKey(*rec);
    if (vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus) return 0;
    const int32 agg = aggregate ? aggregate : PanelRoot(heap);
    if (!agg || !seg) return 0;
    int32 index;
    if (seg->mode == kPathElement) {
        index = seg->index;
    } else if (seg->mode == kPathObjList) {
        index = ElementIndexFromObjectList(heap, agg, seg);
        if (index < 0) {
            DBAssert(kDBSource, __LINE__, "the focus element is not in the element list");
            return 0;
        }
    } else {
        DBAssert(kDBSource, __LINE__, "a focus path of the wrong form");
        return 0;
    }
    const int32 n = ListCount(heap, ObjAt<ClusterRec>(heap, agg)->elements);
    if (n <= 0) return 0;
    // The loop ends when the index comes round to its start, so the start must be a reachable
    // index: with 5 elements and a start of 7 it would never come round.
    if (index < 0 || index >= n) index = 0;
    const int32 start = index;
    const bool backwards = (rec->event.modifiers & kWModShift) != 0;
    int32 reply = 0;
    for (;;) {
        // Any edit still open, including one left by the element just offered, is finished before
        // the next element is tried.
        EmptyText(heap);
        // Adding n before subtracting keeps the remainder from going negative: with 4 elements,
        // going back from 0 gives (0 + 4 - 1) % 4 = 3, and going on from 3 gives 0.
        index = backwards ? (index + n - 1) % n : (index + 1) % n;
        rec->selStart = 0;
        rec->selEnd = kSelAll;
        // Back at the start, a lone element is offered the focus again, since there is no other.
        // With more elements the last one's reply is returned, still asking to move on.
        if (index == start) return n == 1 ? OfferFocus(heap, agg, seg, index, rec) : reply;
        reply = OfferFocus(heap, agg, seg, index, rec);
        if (!(reply & kReplyMoveFocus)) return reply;
    }
}

// ---- New labels and selection ----

int32 NewTextObj(ObjHeap heap, int32 owner, int32 object, PathSeg *path, ActionRec *rec) {
    // Prepares a new label for editing but sends nothing: it fills path and rec, and the reply
    // tells the caller that they are ready. The owner must be the root or a cluster, because its
    // record is read as one below.
    if (DPDescriptor(ObjDpID(heap, object))->group != kDPGroupCosmetic) return 0;
    if (owner != PanelRoot(heap) && !InheritsFrom(heap, owner, kClassCluster)) {
        DBAssert(kDBSource, __LINE__, "a new text object's owner is no cluster");
        return 0;
    }
    (void)oSize(heap, object, nullptr, 0);
    (void)oInvalidate(heap, object, 0);
    // A label that a click does not edit is only sized and invalidated; path and rec stay as they
    // were.
    if (!(ObjAt(heap, object)->flags & kTextPartClickEdits)) return 0;
    const int32 objects = ObjAt<ClusterRec>(heap, owner)->objects;
    int32 position = -1;
    for (int32 i = 0; i < ListCount(heap, objects) && position < 0; i++)
        if (ListEntry(heap, objects, i) == object) position = i;
    if (position < 0) {
        DBAssert(kDBSource, __LINE__, "a new text object not in its owner's list");
        return 0;
    }
    // The record is made to look like a mouse press that selects the whole text. For a label at
    // position 3 the path is the owner with object-list index 3, then the label itself.
    rec->event.what = weMouseDown;
    rec->selStart = 0;
    rec->selEnd = kSelAll;
    const uint32 ownerKind = owner == PanelRoot(heap) ? kDPGroupPanel : kDPGroupDDO;
    PathSeg *next = PutPathSeg(path, owner, ownerKind, kPathObjList, position);
    if (!next || !PutPathSeg(next, object, kDPGroupCosmetic, kPathSelf, 0)) return 0;
    return kReplyBoundsChanged | kReplyHandled;
}

TH SelectLabelText(ObjHeap heap, int32 label, int32 start, int32 end) {
    {
        PathScope path;
        if (path.ok() && gTextEntryServices.makePathToDDO(heap, label)) {
            ActionRec rec{};
            rec.event.what = weMouseDown;
            rec.selStart = start;
            rec.selEnd = end;
            const bool clickEdits = (ObjAt(heap, label)->flags & kTextPartClickEdits) != 0;
            // The label must accept editing by click for this action, so the flag is set for its
            // duration and cleared afterwards only if it was clear before.
            SetObjFlag(heap, label, kTextPartClickEdits);
            (void)oDoit(heap, PanelRoot(heap), path.seg(), kActText, &rec);
            // The object is looked up again here, as the action may have moved the heap.
            if (!clickEdits) ObjAt(heap, label)->flags = ObjAt(heap, label)->flags & ~kTextPartClickEdits;
        }
    }
    TH t = LabelText(heap, label);
    if (t) {
        TextWindowPort port(heap);
        // The end is scrolled to first and the start last, so when the range is too long to show
        // whole, it is the start that stays in view.
        TScrollToOffset(t, end, port.open());
        TScrollToOffset(t, start, port.open());
    }
    return t;
}

// The text handle is given up by the caller: it is disposed of here when no path or no panel root
// is available, and otherwise handed to DoNewLabel.
int32 PasteTextFromClipboard(ObjHeap heap, LStrHandle text, Point pt) {
    PathScope path;
    if (!path.ok() || !PanelRoot(heap)) {
        if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
        return 0;
    }
    PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
    ActionRec rec{};
    rec.where = pt;
    return DoNewLabel(heap, &rec, text, 1, 0);
}

// ---- Text services ----

int32 LineHeight(ObjHeap heap, int32 object, int32 partID) {
    // A null heap or a 0 object is treated like a missing part and answers 0.
    const int32 part = heap && object ? FindPart(heap, object, partID, 0) : 0;
    TH t = part ? LabelText(heap, part) : nullptr;
    if (!t) {
        DBAssert(kDBSource, __LINE__, "no text part to measure");
        return 0;
    }
    const FontId font = TGetFont(t);
    int16 size[2] = {0, 0};
    TTextSize("Wg", 2, font, size);
    // The font got from the text is released once the sample has been measured, before the height
    // in size[0] is returned.
    TDisposeFont(font);
    return size[0];
}

// Each of the three pointers may be null; size and style are reported as 0, and the last argument
// is ignored.
FontId GetDefaultFont(FontId *font, int32 *size, int32 *style, int32) {
    const FontId f = gMGConfigSettings.appFont;
    if (font) *font = f;
    if (size) *size = 0;
    if (style) *style = 0;
    return f;
}
