// What the controls ask of the dialog manager, which sits in the shell above
// them: loading a dialog of the application resource file, running it and
// reaching its items. The shell registers its own at start-up
// (ShellInstallDialogs); the defaults load no dialog.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/eventq.h"

// A dialog's item callback: (event, dialog, refcon); non-zero when it used
// the event. The event's what is kDlgEventDoit when an item was operated
// (its where names the item, its global holds the reply bits:
// kDlgValueChanged for a changed value or a pressed button) and
// kDlgEventCancel for the close box or Escape.
constexpr int32 kDlgEventDoit = 30;
constexpr int32 kDlgEventCancel = 36;
constexpr intptr_t kDlgValueChanged = 0x8;
typedef int32 (*CtlDlgItemProc)(WEvent *event, ObjHeap dlg, intptr_t refcon);

// load(id, proc, refcon): a hidden dialog from 'DLG2' id of the application
//   resource file, with proc as its item callback. Default: null (no
//   dialog can be had).
// centre(dlg): centres the dialog's window on the desktop.
// run(dlg): runs the dialog modally; answers the quit code. Default: 0.
// quit(dlg, code): ends run with code.
// unload(dlg): frees the dialog.
// itemDisplay(dlg, item): the display object of item (1-based), 0 when
//   none; itemController(dlg, item): its data controller.
// setKbdFocus(dlg, item, start, end): gives item the key focus with
//   start..end of its text selected.
#define QB_CTL_DIALOG_SERVICES(X)                                      \
    X(ObjHeap, load, (int32 id, CtlDlgItemProc proc, intptr_t refcon)) \
    X(void, centre, (ObjHeap dlg))                                     \
    X(int32, run, (ObjHeap dlg))                                       \
    X(void, quit, (ObjHeap dlg, int32 code))                           \
    X(void, unload, (ObjHeap dlg))                                     \
    X(int32, itemDisplay, (ObjHeap dlg, int32 item))                   \
    X(int32, itemController, (ObjHeap dlg, int32 item))                \
    X(void, setKbdFocus, (ObjHeap dlg, int32 item, int32 start, int32 end))

QB_HOOK_STRUCT(CtlDialogServices, QB_CTL_DIALOG_SERVICES);
QB_HOOK_DECLARE(CtlDialogServices, CtlDialog);

// Shown values of a loaded dialog's items, written and read through the
// items' data: no item or no data leaves everything as it was (reads give 0).
// CtlSetStringItem: the bytes become the string control's value.
// CtlSetNumItem, CtlNumItem: a numeric control's value, converted to and
// from its representation (values out of its range are pinned).
void CtlSetStringItem(ObjHeap dlg, int32 item, const uint8 *bytes, int32 length);
void CtlSetNumItem(ObjHeap dlg, int32 item, uint32 value);
uint32 CtlNumItem(ObjHeap dlg, int32 item);
