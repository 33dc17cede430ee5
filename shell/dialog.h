// The dialog manager: dialogs are small VIs whose panels come from 'DLG2'
// resources (or are built by their owners); it creates them, places them,
// runs them modally in a nested main loop or step by step, hands their
// events to the owner's item callback, keeps the key focus and the hot keys,
// numbers their items and frees them. Used by the alerts, the reset wait, the
// panel layers (through their dialog hooks), the VI window and compiled VIs.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"
#include "windows/eventq.h"
#include "windows/wind.h"

// A dialog is named by its panel heap.
typedef ObjHeap Dlg;

// The item callback: (event, dialog, refcon); non-zero when it handled the
// event.
typedef int32 (*DlgItemProc)(WEvent *event, Dlg dlg, intptr_t refcon);

// The events the dialog manager sends to a dialog's window (the what word).
// Words after the window word:
//   30 doit: item (-1 without a path), reply bits, the action record, the
//      action code, the object path;
//   31 mouse: item, tracking code, the tracking record's point word, the
//      object path, the caller's data, the tracking record;
//   32 key: item, the key event's code, the object path, the key event;
//   36 cancel: the close request or Escape, its code replaced;
//   37 quit: the unload flag;
//   41 help: item, the point word.
enum : int32 {
    kDlgEvDoit = 30,
    kDlgEvMouse = 31,
    kDlgEvKey = 32,
    kDlgEvCancel = 36,
    kDlgEvQuit = 37,
    kDlgEvHelp = 41,
};
// Reply bit of event 30 that says the item's value changed (or a button was
// pressed).
constexpr int32 kDlgReplyValueChanged = 0x8;
// Reply bit of a listbox action that may have been a double click.
constexpr int32 kDlgReplyDoubleClick = 0x10000;
// A position word that centres the window in that coordinate.
constexpr int32 kDlgCentre = -32768;
// The number of hot-key slots; slot 0 names the default button.
constexpr int32 kDlgHotKeySlots = 55;
// The resource type of item descriptions, beside each 'DLG2' of the same id.
constexpr uint32 kDlgHelpType = FourCC("DHLP");
// The window style every dialog resource is written with.
constexpr int32 kDlgWindowStyle = 13;

extern "C" {
// Makes a hidden dialog: a dialog VI, and a window of the style with the VI
// window's event procedure (or, given window, that window takes the
// procedure). parent is passed to the window layer as it is.
// Returns: the dialog; null when the VI or the window cannot be made
// (nothing is left).
Dlg DlgCreateFromWind(const Rect *rect, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon,
                      WindHandle window);
Dlg DlgCreate(const Rect *rect, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon);
// Makes a hidden dialog and builds its panel from the 'DLG2' resource id of
// the resource file (the title, objects, items, hot keys and position), then
// gives its items the descriptions of a 'DHLP' of the same id, when there is
// one, and takes the colours off their labels.
// Returns: the dialog; null when the resource is missing or malformed (an
// item or hot-key map that names no object or item, a hot-key count other
// than 0 or 55 or one that runs past the resource, a 'DHLP' count or string
// that runs past its end) or memory runs out; nothing is left behind.
Dlg DlgLoad(RsrcFileRefnum rsrcFile, int32 id, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon);
// Frees the dialog: its window, its VI and its records. Inside the dialog's
// own DlgBoxLoop the dialog is freed when that loop has returned.
void DlgUnload(Dlg dlg);

// Replaces the refcon the callback receives. Returns dlg.
Dlg DlgSetData(Dlg dlg, intptr_t refcon);
// The window takes the global rectangle r, or (null) the panel's document
// rectangle at the remembered position; its top-left is remembered and the
// visible panel follows the new size. Returns dlg.
Dlg DlgSize(Dlg dlg, const Rect *r);
// Moves the window's top-left to (h, v); kDlgCentre in either centres that
// coordinate (DlgCalcCenter). Returns dlg.
Dlg DlgMove(Dlg dlg, int32 h, int32 v);
// Replaces each of *h, *v that is kDlgCentre by the position that centres
// a window of the content rectangle r on the desktop horizontally, and
// puts one third of the free height above it.
void DlgCalcCenter(Dlg dlg, const Rect *r, int32 *h, int32 *v);
// Shows the window (drawn at once when draw is set); hides it.
void DlgShow(Dlg dlg, int32 draw);
void DlgHide(Dlg dlg);

// Runs the dialog modally: shows it, runs a nested main loop until the
// dialog's quit event is served, hides it and gives an outer dialog its
// current state and its focus back (the focus item's whole text selected).
// Returns: the quit code of the last DlgQuitEx.
int32 DlgBoxLoop(Dlg dlg);
// One pass of the main loop, with dlg (when not null) as the current modal
// dialog during it. Returns the pass's result.
int32 DlgBoxStep(Dlg dlg);
// Ends the dialog's loop with code: the quit event (unique, deliverable at
// any loop depth) is queued for its window; unload non-zero frees the
// dialog after it was hidden. Returns dlg.
Dlg DlgQuitEx(Dlg dlg, int32 code, int32 unload);
Dlg DlgQuit(Dlg dlg, int32 code);

// The dialog's part of the VI window's event procedure.
// Returns: 1 when the event was used up, else 0.
int32 DlgFilterVIEvents(WEvent *event, Dlg dlg);
// The empty item callback. Returns 0.
int32 DlgDefaultProc(void);

// Tell the item callback about the panel's own work (nothing without a
// callback or a window): after an action on an object (event 30), after a
// click was tracked (31), before a key reaches an object (32), and help
// asked over an object (41, which needs only a window).
// Returns: the callback's verdict, 0 when nothing was sent.
void DlgPostDoitFilter(Dlg dlg, PathSeg *path, int32 reply, ActionRec *params, int32 action);
int32 DlgPostMouseFilter(Dlg dlg, PathSeg *path, int32 code, ActionRec *rec, intptr_t data);
int32 DlgPreKeyFilter(Dlg dlg, PathSeg *path, WEvent *key);
int32 DlgPostHelp(Dlg dlg, int32 ddo, Point where);

// The item that holds the key focus; 0 when none.
int32 DlgGetKbdFocus(Dlg dlg);
// Gives the key focus to item with start..end of its text selected.
// Returns: the reply bits of the focus move; 0 when the item has it already.
int32 DlgSetKbdFocus(Dlg dlg, int32 item, int32 start, int32 end);
// The display object bound to hot-key slot 0..54 (in *ddo when not null).
// Returns: its item; 0 when the slot is empty, names no item or the panel
// has no hot-key table.
int32 DlgGetHotKey(Dlg dlg, int32 slot, int32 *ddo);
// The display object bound to hot-key slot (0: the default button); 0 when
// none. DlgGetHotKey's answer for callers that want only the object.
int32 DlgHotKeyControl(Dlg dlg, int32 slot);
// Binds the slot to item's display object; a new default button (slot 0)
// redraws the old one's frame and the new one's. Returns dlg.
Dlg DlgSetHotKey(Dlg dlg, int32 item, int32 slot);
// Redraws the default-button frame of the display object. Returns dlg.
Dlg DlgInvalHotCtl(Dlg dlg, int32 ddo);

// Item numbering: item n (1-based) is entry n of the panel's element list.
// An item out of range and a controller that is no item are broken
// invariants (0).
int32 DItemToDCOId(Dlg dlg, int32 item);
int32 DCOIdToDItem(Dlg dlg, int32 dco);
// The item whose controller is entry z of the object list; 0 when none.
int32 ZPlaneIndexToDItem(Dlg dlg, int32 z);
// The item a path segment below the panel root names; 0 when none.
int32 DlgPathToDItem(Dlg dlg, const PathSeg *seg);

// The dialog whose DlgBoxLoop is innermost; null when none.
Dlg DlgCurrentModal(void);
// The item callback and the window of a dialog; null when none.
DlgItemProc DlgGetItemProc(Dlg dlg);
WindHandle DlgWindow(Dlg dlg);
}

// Registers the dialog manager as the VI window's, the panel keyboard's and
// the mouse code's dialog services, and its test of default buttons' images. ShellInstallEngineHooks calls it.
void ShellInstallDialogs();
