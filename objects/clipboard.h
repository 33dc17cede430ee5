// The clipboard VI: what the Edit menu's Cut, Copy, Paste and Clear and the
// pop-up's data items put into it and take from it (a text, panel objects or
// one control's data), when a paste applies, the clipboard window, and its
// exchange with other X clients through the PRIMARY selection (the text, or
// a picture of copied objects). Called by the panel root's clipboard action,
// the pop-up menus, the keyboard code, the engine's clipboard services and
// the Edit menu.
#pragma once

#include "objects/actionrec.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// ---- Names ----

// What the clipboard VI holds (gClipboardKind).
enum ClipboardKind : int16 {
    kClipEmpty = 0,
    kClipObjects = 1,        // panel objects, at least one of them a control
    kClipConPane = 2,        // objects whose selection began with a VI's connector pane
    kClipText = 4,           // one label holding the text
    kClipDecorations = 5,    // only cosmetics and labels
    kClipData = 6,           // the data of one control
};

// The commands of CopySelection: the Edit menu's and the pop-up's.
enum ClipboardCommand : int32 {
    kClipCut = 4,
    kClipCopy = 5,
    kClipPaste = 6,
    kClipClear = 7,
    kClipCutData = 124,
    kClipCopyData = 125,
};

// ---- What the clipboard asks of the layers above ----
//
// Members, with the defaults that hold until those layers register theirs:
//   clipPicture(clip, window, bounds): draws the clipboard panel's root
//     into a picture of the bounds' size (window as the port) and offers it
//     to other X clients. Returns: 0 or the picture's error. Default: no
//     picture, 0.
//   docRect(heap, out): the panel's document rectangle. Default: the root
//     record's stored one.
//   showClipWindow(vi, open): brings the clipboard VI's window to the front,
//     or (open 1) opens and shows it. Default: nothing.
//   resetClipWindow(heap): the clipboard window's origin to (0, 0), its
//     visible rectangle from its window and the window invalidated.
//     Default: nothing.
//   showValue(heap, control): shows the control's current value after a
//     paste. Returns: 0; 0x10 when it had none. Default: invalidates its
//     data parts, 0.
#define QB_CLIPBOARD_SERVICES(X)                                                        \
    X(MgErr, clipPicture, (ObjHeap clip, WindHandle window, const Rect *bounds))       \
    X(void, docRect, (ObjHeap heap, Rect * out))                                       \
    X(void, showClipWindow, (UHandle vi, int32 open))                                  \
    X(void, resetClipWindow, (ObjHeap heap))                                           \
    X(int32, showValue, (ObjHeap heap, int32 control))

QB_HOOK_STRUCT(ClipboardServices, QB_CLIPBOARD_SERVICES);
QB_HOOK_DECLARE(ClipboardServices, Clipboard);

extern "C" {
// The kind of content (ClipboardKind) and the pop-up's paste-as-text flag
// (set by IsDataPasteOK when the clipboard text can go into the control).
extern int16 gClipboardKind;
extern int32 gPasteAsText;

// Cuts, copies or clears (command: ClipboardCommand) the panel's installed
// text, or without one copies its selected objects (Cut and Copy leave them
// in the panel; Cut Data also removes the selected range of an array or
// table) into the clipboard VI and offers the text or a picture of the
// objects to other X clients.
// Returns: the reply bits; 0x10 when memory ran out (the clipboard may hold
// part of the copy); 0 with a beep without a clipboard VI.
int32 CopySelection(ObjHeap heap, int32 command);
// Pastes the clipboard's text into the panel's installed text edit.
// Returns: the edit's reply; 0 when there is nothing to paste or no edit.
int32 PasteSelection(ObjHeap heap);
// 1 when the Edit menu's Paste applies to the panel, else 0.
int32 IsPasteOK(ObjHeap heap);
// 1 when the pop-up's Paste Data applies to the control: clipboard text
// into a string or into a numeric that reads it as a number of its type, or
// a control's data whose type fits the control's. Sets gPasteAsText.
int32 IsDataPasteOK(ObjHeap heap, int32 control);
// The pop-up's Paste Data. Returns: the reply bits.
int32 PasteData(ObjHeap heap, int32 control);
// Pastes the value of srcObject of srcHeap (its oDataPtr value which, 1 or
// 2) into control, which is selected for the paste; the panel's selection
// is the same afterwards. Returns: the paste's reply bits, 0x10 when a value
// is missing or memory ran out.
int32 PasteDataFromDDO(ObjHeap heap, int32 control, ObjHeap srcHeap, int32 srcObject, int32 which);
// Empties the clipboard VI unless it is empty already; the kind becomes 0.
void EmptyClipVI(void);
// Rebuilds the panel of an internal VI (kind 3) empty, with a fresh default
// data space. Returns: mgNoErr or the failing step's error.
MgErr EmptyClipboardTypeVI(UHandle vi);
// Moves the clipboard panel's objects to start at (0, 0) and, with
// makePicture, offers their picture (drawn with window as the port).
void RefreshClipVI(ObjHeap clip, WindHandle window, int32 makePicture);
// Shows the clipboard VI's window.
void DoShowClip(void);
// With what 1, takes the X selection's text into the clipboard VI.
// Returns: what.
int32 SetClipVIFromExt(int32 what);
// Puts the text (an LStr in an AZ handle, which is taken) into the
// clipboard VI as a label; without a clipboard VI it is freed.
void SetClipText(UHandle text);

// 1 when the control's part shows only the platform's own built-in images
// (a Boolean's buttons, a string's, numeric's or listbox's frame).
int32 PlatformSpecificBool(ObjHeap heap, int32 boolean);
int32 PlatformSpecificNumeric(ObjHeap heap, int32 numeric);
int32 PlatformSpecificString(ObjHeap heap, int32 string);
int32 PlatformSpecificList(ObjHeap heap, int32 list);

// Kept for external code: nothing to do; 0; an empty item record.
void ShowHideFloaters(ObjHeap heap);
int32 GetRsrcIDFromName(void);
int32 EPMGetItemData(int32 a, int32 b, void *item);

// Registers the clipboard as the engine's panel services (emptyClipVI,
// setClipVIFromExt) and as the overlap hooks' platform-image test.
void ClipboardInstallServices(void);
}
