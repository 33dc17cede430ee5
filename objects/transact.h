// The two doors through which every change on a panel passes: transactions
// (an action sent down an object path to oDoit while the VI is marked as
// inside one) and the calls without backup (one method called directly);
// DoMouse, the mouse entry of a panel window; new objects and new labels;
// the current-track record that execution threads consult; the busy cursor
// of long operations; the reset of a loaded panel's undo state. Called by
// the VI window's event procedure, the keyboard and tracking code, the
// Doit methods and the loader.
#pragma once

#include <cstdint>

#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"

// ---- Names ----

// The parameter block of the VI-form actions: three arguments and a result.
// kActImportStrings: ImportVIStrings (vi, args[0..2]) stores its answer in
// result. kActGetInfo: VIGetInfoBox (vi, args[1]) stores its answer in
// args[0] (objects/actionrec.h names the actions).
struct VIActionBlock {
    intptr_t args[3];
    intptr_t result;
};

// The busy cursors of PleaseWait: kBusyCursorFirst..kBusyCursorLast in turn.
constexpr int32 kBusyCursorFirst = 34;
constexpr int32 kBusyCursorLast = 41;
// The busy cursor appears kBusyShowDelay ms into a busy period and turns
// every kBusyTurnPeriod ms.
constexpr uint32 kBusyShowDelay = 100;
constexpr uint32 kBusyTurnPeriod = 250;

// ---- What this code asks of the layers above ----

// Members, with the defaults that hold until those layers register theirs:
//   dlgPostMouseFilter(heap, path, code, event, rec): non-zero when a
//     dialog item took the click. Default: 0.
//   objMenu(id): the object pop-up menu of that id (64 edit mode, 72
//     operate mode, 82 the third); default null, which counts as empty (a
//     pop-up click then beeps).
//   clearObjMenuList(): forgets the items of the last object pop-up and
//     empties its menus. Default: nothing.
//   cleanUpMenu(menu): removes redundant separators. Default: nothing.
//   mapObjMenuIds(rec): maps the chosen menu id and item back through the
//     object-menu list. Default: nothing.
//   popupColor(heap, path, rec): lets the user choose colours into rec's
//     colour words; returns reply bits. Default: beeps, colours unchanged, 0.
//   toolColors(fg, bg): the colouring tool's colours. Default: black on
//     white.
//   newFPBDObject(heap, where, kind, className, unused, scriptID): a new
//     object of the class placed at where, initialised from the script.
//     Returns its offset; 0 when none was made. Default: 0 (no object).
//   clearDDOSrcHeap(): forgets the source heap of a drag. Default: nothing.
//   importVIStrings(vi, a, b, c): imports a VI-strings file; non-zero on
//     failure. Default: 1 (nothing imported).
//   viGetInfoBox(vi, word): shows the VI's Get Info dialog and answers it.
//     Default: 0.
#define QB_TRANSACT_SERVICES(X)                                                                   \
    X(int32, dlgPostMouseFilter, (ObjHeap heap, PathSeg * path, int32 code, const WEvent *event, ActionRec *rec)) \
    X(MenuHandle, objMenu, (int32 id))                                                            \
    X(void, clearObjMenuList, (void))                                                             \
    X(void, cleanUpMenu, (MenuHandle menu))                                                       \
    X(void, mapObjMenuIds, (ActionRec * rec))                                                     \
    X(int32, popupColor, (ObjHeap heap, PathSeg * path, ActionRec * rec))                         \
    X(void, toolColors, (uint32 * fg, uint32 * bg))                                               \
    X(int32, newFPBDObject,                                                                       \
      (ObjHeap heap, Point where, uint32 kind, ConstPStr className, int32 unused, int32 scriptID)) \
    X(void, clearDDOSrcHeap, (void))                                                              \
    X(int32, importVIStrings, (UHandle vi, intptr_t a, intptr_t b, intptr_t c))                   \
    X(int32, viGetInfoBox, (UHandle vi, intptr_t word))

QB_HOOK_STRUCT(TransactServices, QB_TRANSACT_SERVICES);
QB_HOOK_DECLARE(TransactServices, Transact);

extern "C" {

// ---- The mouse ----

// The mouse entry of a panel window, for mouse down, move and idle events
// and pop-up clicks: hit-tests the event through the panel root's oMouse
// and does what the answer asks (commit the text entry, apply the cursor,
// pop up the object menu, change colours, track, enter text, take a value
// menu's choice), each change through transactions.
// Returns: event.
// Side effects: gEvent is set for the call and restored; the path buffer is
// used and given back.
WEvent *DoMouse(WEvent *event, ObjHeap heap);

// ---- Transactions ----

// Sends action with rec to the panel root's oDoit along seg (null: a path
// naming the panel root itself), with the heap's VI marked as inside a
// transaction. A transaction started inside another is allowed only while
// nesting is permitted (SuppressXaction); leaving a nested one keeps the
// outer mark. Action kActNoOp reaches no method.
// Returns: the DoitReply bits of the action (0 for kActNoOp).
// Side effects: ending the outermost transaction clears the VI's
// end-of-transaction execution flag.
int32 DoTransaction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec);
// The same as DoTransaction (there is no undo to continue).
int32 ContinueTransaction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec);
// The VI-form actions (kActImportStrings, kActVINothing, kActGetInfo) as a
// transaction of vi.
// Returns: 0x10 when the import failed, else 0.
int32 DoVITransaction(UHandle vi, int32 action, VIActionBlock *block);
int32 ContinueVITransaction(UHandle vi, int32 action, VIActionBlock *block);
// Allows nested transactions of vi. Returns: 1 when it allowed them now, 0
// when they were allowed already.
int32 SuppressXaction(UHandle vi);
// Withdraws the permission. Returns: 1 when there was one, else 0.
int32 DontSuppressXaction(UHandle vi);
// Whether vi is inside a transaction: 1 or 0 (0 for null).
int32 VIInTransaction(UHandle vi);
// Sends action with rec along seg to the panel root's oDoit: as a
// transaction (DoTransaction) when throughXact, else directly, as a caller
// already inside one does.
// Returns: the DoitReply bits of the action.
int32 SendPanelAction(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec, int32 throughXact);

// ---- Calls without backup: the method called directly, its result
// returned ----

int32 MoveWithoutBackup(ObjHeap heap, int32 object, const Point *delta);
int32 SizeWithoutBackup(ObjHeap heap, int32 object, const Rect *r, int32 partID);
// oDraw of the heap's panel root; any is not read.
int32 DrawWithoutBackup(ObjHeap heap, int32 any, const void *value, int32 passThrough, int32 mode);
int32 DrawObjWithoutBackup(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
// oDisplayVal: the usual way to show a value in a control.
int32 DisplayValWithoutBackup(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);

// ---- New objects ----

// Makes a free label (the path of the panel root or of the owner pushed
// in gLastPathSeg) and starts text entry in it when the panel is open; with
// text (taken and freed), pastes it in. throughXact: 1 sends the actions as
// transactions, 0 calls oDoit directly.
// Returns: the reply of the last step; 0 when no label was made.
int32 DoNewLabel(ObjHeap heap, ActionRec *block, LStrHandle text, int32 throughXact, int32 unused);
// Action 3 at the panel root: makes the object that block describes,
// appends it to owner and, with enterText, starts its text entry (path at
// textPath).
// Returns: reply bits with 0x80 when an object was added; 0x10 when none
// could be made; 0 when the owner refused it (memory-full message or beep).
int32 NewObjPopup(ObjHeap heap, int32 owner, PathSeg *textPath, ActionRec *block, int32 enterText);

// ---- The current track ----

// Gives the previous tracked (heap, object) through the out pointers (each
// may be null); with set, stores the new pair. A Boolean control becomes
// the Boolean track too; (null, 0) clears it; any other object leaves it.
void GetSetCurrentTrack(ObjHeap heap, int32 object, ObjHeap *oldHeap, int32 *oldObject, int32 set);
void GetSetCurrentTrackState(int32 state, int32 *oldState, int32 set);
// A run-time routine: 1 while (heap, object) is the Boolean being pressed,
// else 0. Any thread.
int32 IsBoolTracking(ObjHeap heap, int32 object);
// initialise 1: makes the track mutex when threaded; 0: destroys it.
// Returns: mgNoErr; mgErrMemFull when the mutex cannot be made.
MgErr InitDisposeCurrentTrack(int32 threaded, int32 initialise);

// ---- The busy cursor ----

// One step of the busy state machine (one busy period at a time).
// busy 1: answers 0 when a period starts, 1 while it goes on; the cursor
// number (34..41) goes to *cursor (may be null; 0 when it does not change)
// once the period is kBusyShowDelay ms old and then every kBusyTurnPeriod
// ms. busy 0: ends the period; answers 1 when the cursor had been shown.
int32 PleaseWait(int32 busy, int32 *cursor);
// PleaseWait's answer, applied: the busy cursor set while it turns, the
// normal cursor back after a period in which it was shown; then the window
// system gets time.
int32 StillBusy(int32 busy);

// ---- Loading ----

// Clears the panel heap's undo state (there is no undo in this system).
void InitBkUpState(ObjHeap heap);

// Registers this file's routines with the engine and loader hooks
// (stillBusy, initBkUpState). Called once at start-up by the object layer.
void TransactInstallHooks(void);
}
