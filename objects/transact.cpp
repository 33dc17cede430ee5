// Transactions, the calls without backup, the current-track record, the
// busy cursor and the undo-state reset of a loaded panel. The mouse entry
// DoMouse is in mouse.cpp, new objects and labels in newobj.cpp.
#include "objects/transact.h"

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/actionrec.h"
#include "objects/objsupport.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "windows/mainloop.h"
#include "windows/widle.h"
#include "windows/wstartup.h"

namespace transact_defaults {

int32 dlgPostMouseFilter(ObjHeap, PathSeg *, int32, const WEvent *, ActionRec *) { return 0; }
MenuHandle objMenu(int32) { return nullptr; }
void clearObjMenuList(void) {}
void cleanUpMenu(MenuHandle) {}
void mapObjMenuIds(ActionRec *) {}
int32 popupColor(ObjHeap, PathSeg *, ActionRec *) {
    WBeep();
    return 0;
}
void toolColors(uint32 *fg, uint32 *bg) {
    if (fg) *fg = 0x000000;
    if (bg) *bg = 0xFFFFFF;
}
int32 newFPBDObject(ObjHeap, Point, uint32, ConstPStr, int32, int32) { return 0; }
void clearDDOSrcHeap(void) {}
// The non-zero default makes VIAction answer kReplyMemFull, so an import with no service
// registered is reported to the caller as failed instead of passing for an empty success.
int32 importVIStrings(UHandle, intptr_t, intptr_t, intptr_t) { return 1; }
int32 viGetInfoBox(UHandle, intptr_t) { return 0; }

}  // namespace transact_defaults

QB_HOOK_DEFINE(TransactServices, Transact, QB_TRANSACT_SERVICES, transact_defaults)

namespace {

constexpr const char kDBSource[] = "transact";

// The track mutex: made only in a threaded application.
ThMutex gTrackMutex = nullptr;

// The Boolean track packs the heap handle (32 bits by the memory manager's
// placement) and the object offset into one word.
uint64_t PackTrack(ObjHeap heap, int32 object) {
    // The heap goes in the high half and the object in the low half: heap 0x00012340 with object
    // 0x58 packs to 0x0001234000000058. Casting object to uint32 first keeps a negative value from
    // sign-extending over the heap half. The pair (null, 0) packs to 0, the word that also means
    // no track.
    return (uint64_t(uint32(uintptr_t(heap))) << 32) | uint32(object);
}

// The transaction word (the VI's load flags).
bool NestingAllowed(UHandle vi) { return (VIGetLoadFlags(vi) & kVILoadNestingAllowed) != 0; }

// The VI-form actions.
int32 VIAction(UHandle vi, int32 action, VIActionBlock *block) {
    switch (action) {
        case kActImportStrings: {
            const int32 result =
                gTransactServices.importVIStrings(vi, block->args[0], block->args[1], block->args[2]);
            // The block keeps the service's own answer, while the reply carries only success or
            // kReplyMemFull; a caller that needs the exact value must read it from the block.
            block->result = result;
            return result ? kReplyMemFull : 0;
        }
        case kActVINothing: return 0;
        case kActGetInfo: block->args[0] = gTransactServices.viGetInfoBox(vi, block->args[1]); return 0;
        default:
            DBPrintf("VI transaction action=%ld?\n", long(action));
            DBAssert(kDBSource, __LINE__, "unknown VI transaction action");
            return 0;
    }
}

// The core shared by the four transaction doors: heap and rec for the panel
// form, block for the VI form.
int32 TransactionCore(UHandle vi, ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec,
                      VIActionBlock *block) {
    // The panel form passes no VI and has it looked up in the heap's root record; the VI form
    // passes its own VI and a null heap.
    if (!vi) vi = HeapVI(heap);
    // The link is checked in both directions: the VI named by the heap must name this same heap as
    // its panel heap, since the transaction mark is kept on the VI while the action works on the
    // heap.
    if (!vi || (heap && VIGetPanelHeap(vi) != reinterpret_cast<UHandle>(heap))) {
        DBAssert(kDBSource, __LINE__, "transaction without a VI owning the heap");
        return 0;
    }
    // A missing path is replaced by one segment naming the panel root. The recursive call stays
    // inside this block because the segment belongs to the PathScope and has to last until the
    // action returns. Nothing is marked yet, so the early return leaves no state to undo.
    if (heap && !seg) {
        PathScope path;
        if (!path.ok()) return 0;
        PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
        return TransactionCore(vi, heap, path.seg(), action, rec, block);
    }
    // A permitted call counts as nested even when no mark is set. It then neither sets the mark
    // nor does the end-of-transaction work below.
    const bool nested = VIInTransaction(vi) || NestingAllowed(vi);
    if (nested) {
        if (!NestingAllowed(vi)) DBAssert(kDBSource, __LINE__, "nested transaction without permission");
    } else {
        VISetFlags(vi, VIGetFlags(vi) | kVIFlagInTransaction);
    }
    int32 reply = 0;
    if (heap) {
        // kActNoOp skips only the dispatch: an outermost call with it still sets and clears the
        // mark and ends the transaction in the usual way.
        if (action != kActNoOp) reply = oDoit(heap, PanelRoot(heap), seg, action, rec);
    } else {
        reply = VIAction(vi, action, block);
    }
    // Only the call that set the mark removes it, so an inner transaction cannot end the outer
    // one. Both flag words are read again here, after the action, so that other bits changed by
    // the action survive.
    if (!nested) {
        VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagInTransaction);
        const uint32 exec = VIGetExecFlags(vi);
        if (exec & kVIExecClearedByTransaction) VISetExecFlags(vi, exec & ~kVIExecClearedByTransaction);
    }
    return reply;
}

}  // namespace

// ---- Transactions ----

int32 DoTransaction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!heap) {
        DBAssert(kDBSource, __LINE__, "transaction without a heap");
        return 0;
    }
    return TransactionCore(nullptr, heap, seg, action, rec, nullptr);
}

int32 ContinueTransaction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec) {
    return DoTransaction(heap, seg, action, rec);
}

int32 DoVITransaction(UHandle vi, int32 action, VIActionBlock *block) {
    if (!vi || !block) {
        DBAssert(kDBSource, __LINE__, "VI transaction without a VI or a block");
        return 0;
    }
    return TransactionCore(vi, nullptr, nullptr, action, nullptr, block);
}

int32 ContinueVITransaction(UHandle vi, int32 action, VIActionBlock *block) {
    return DoVITransaction(vi, action, block);
}

int32 SuppressXaction(UHandle vi) {
    // The answer 0 tells a caller that the permission was there before it. Calling
    // DontSuppressXaction only after an answer of 1 keeps an inner caller from withdrawing the
    // permission an outer one still relies on.
    if (NestingAllowed(vi)) return 0;
    VISetLoadFlags(vi, VIGetLoadFlags(vi) | kVILoadNestingAllowed);
    if (!VIInTransaction(vi) && !(VIGetLoadFlags(vi) & kVILoadNestingPossible))
        DBAssert(kDBSource, __LINE__, "nesting allowed outside a transaction");
    return 1;
}

int32 DontSuppressXaction(UHandle vi) {
    if (!NestingAllowed(vi)) return 0;
    VISetLoadFlags(vi, VIGetLoadFlags(vi) & ~kVILoadNestingAllowed);
    return 1;
}

int32 VIInTransaction(UHandle vi) { return vi && (VIGetFlags(vi) & kVIFlagInTransaction) ? 1 : 0; }

int32 SendPanelAction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec, int32 throughXact) {
    // The direct branch passes seg on as it is: a null path is not replaced by one to the panel
    // root, and the VI's transaction mark is neither tested nor changed.
    return throughXact ? DoTransaction(heap, seg, action, rec) : oDoit(heap, PanelRoot(heap), seg, action, rec);
}

// ---- Calls without backup ----

int32 MoveWithoutBackup(ObjHeap heap, int32 object, const Point *delta) {
    // oMove is given a local copy, so the distance stays fixed even if the caller's point changes
    // during the move.
    const Point copy = *delta;
    return oMove(heap, object, &copy);
}

int32 SizeWithoutBackup(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    return oSize(heap, object, r, partID);
}

int32 DrawWithoutBackup(ObjHeap heap, int32, const void *value, int32 passThrough, int32 mode) {
    return oDraw(heap, PanelRoot(heap), value, passThrough, mode);
}

int32 DrawObjWithoutBackup(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode) {
    return oDraw(heap, object, value, passThrough, mode);
}

int32 DisplayValWithoutBackup(ObjHeap heap, int32 object, const void *oldValue, const void *newValue) {
    return oDisplayVal(heap, object, oldValue, newValue);
}

// ---- The current track ----

void GetSetCurrentTrack(ObjHeap heap, int32 object, ObjHeap *oldHeap, int32 *oldObject, int32 set) {
    UIContext &c = gUIContext;
    if (oldHeap) *oldHeap = c.trackHeap;
    if (oldObject) *oldObject = c.trackObject;
    if (!set) return;
    c.trackHeap = heap;
    c.trackObject = object;
    const bool none = !heap && !object;
    // The class is looked up only when both halves are present. A half-empty pair such as (heap,
    // 0) is stored as the current track but leaves the Boolean word as it was.
    if (none || (heap && object && ObjDpID(heap, object) == kClassBoolean)) {
        ThMutexGuard lock(gTrackMutex);
        c.boolTrack.store(none ? 0 : PackTrack(heap, object), std::memory_order_relaxed);
    }
}

void GetSetCurrentTrackState(int32 state, int32 *oldState, int32 set) {
    if (oldState) *oldState = gUIContext.trackState;
    if (set) gUIContext.trackState = state;
}

int32 IsBoolTracking(ObjHeap heap, int32 object) {
    ThMutexGuard lock(gTrackMutex);
    const uint64_t track = gUIContext.boolTrack.load(std::memory_order_relaxed);
    // The test against 0 is needed because asking about (null, 0) packs to 0 and would otherwise
    // match when nothing is tracked.
    return track != 0 && track == PackTrack(heap, object) ? 1 : 0;
}

MgErr InitDisposeCurrentTrack(int32 threaded, int32 initialise) {
    if (initialise) {
        // An existing mutex is kept, so initialising again succeeds without making a second one.
        if (threaded && !gTrackMutex) return ThMutexCreate(&gTrackMutex, "currentTrack");
        return mgNoErr;
    }
    if (gTrackMutex) ThMutexDestroy(gTrackMutex);
    // Clearing the handle lets a later initialise make a new mutex and a repeated dispose do
    // nothing.
    gTrackMutex = nullptr;
    return mgNoErr;
}

// ---- The busy cursor ----

int32 PleaseWait(int32 busy, int32 *cursor) {
    UIContext &c = gUIContext;
    if (cursor) *cursor = 0;
    if (!busy) {
        // Only a period that reached the animating state changed the cursor. One that ends while
        // still in kBusyStarted answers 0, and StillBusy then leaves the cursor alone.
        const int32 shown = c.busyState == kBusyAnimating ? 1 : 0;
        c.busyState = kBusyIdle;
        return shown;
    }
    const uint32 now = MilliSecs();
    switch (c.busyState) {
        case kBusyIdle:
            c.busyState = kBusyStarted;
            c.busyDeadline = now + kBusyShowDelay;
            return 0;
        case kBusyStarted:
            // A period started at 1000 has its deadline at 1100: a call at 1100 still shows
            // nothing, and one at 1101 gives cursor 34 and sets the next deadline to 1351.
            if (MillisecCmp(now, c.busyDeadline) <= 0) return 1;
            c.busyState = kBusyAnimating;
            c.busyCursor = kBusyCursorFirst;
            c.busyDeadline = now + kBusyTurnPeriod;
            if (cursor) *cursor = c.busyCursor;
            return 1;
        case kBusyAnimating:
            if (MillisecCmp(now, c.busyDeadline) > 0) {
                // The cursors run from 34 to 41 and then start again at 34.
                c.busyCursor = c.busyCursor >= kBusyCursorLast ? kBusyCursorFirst : c.busyCursor + 1;
                // The next turn is counted from now, not from the old deadline, so after a long
                // gap between calls the cursor moves on by one step and does not race to catch up.
                c.busyDeadline = now + kBusyTurnPeriod;
                if (cursor) *cursor = c.busyCursor;
            }
            return 1;
        default:
            DBAssert(kDBSource, __LINE__, "busy cursor in an unknown state");
            return 0;
    }
}

int32 StillBusy(int32 busy) {
    int32 cursor = 0;
    const int32 answer = PleaseWait(busy, &cursor);
    if (!busy && answer) {
        WSetRootCursor(0);
    } else if (busy && cursor) {
        // When the cursor cannot be loaded or its table entry is empty, the one on show stays; the
        // busy state has already advanced, so the next turn tries the following cursor.
        if (PreloadQBCursor(cursor) == mgNoErr && gCursorTable[cursor]) WSetRootCursor(gCursorTable[cursor]);
    }
    // Reached on every call, whether or not the cursor changed, so a long operation that keeps
    // calling StillBusy also keeps giving the window system time.
    WBackgroundGiveTime(0);
    return answer;
}

// ---- Loading ----

void InitBkUpState(ObjHeap heap) {
    ObjHeapHdrExtension *ext = heap ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
    if (!ext) return;
    // The backup words come from the file as it was stored: a panel saved
    // with stale values in them is loaded all the same, the words cleared.
    ext->undoState = 0;
    ext->backupHeap = 0;
    ext->backupTable = 0;
}

void TransactInstallHooks(void) {
    ObjectServices objects{};
    objects.initBkUpState = InitBkUpState;
    ObjSetHooks(objects);
    EngineHooks engine{};
    engine.stillBusy = StillBusy;
    EngineSetHooks(engine);
}
