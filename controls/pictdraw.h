// Drawing of pictures and special displays: the Draw methods of picture
// controls (their recorded picture played, or shown from an off-screen copy
// for smooth updates), refnums (their inner display and the icon of an
// object reference), variant displays, user items (drawn by their dialog,
// else a placeholder with their size) and type definitions (their inner
// control and range indicator, veiled when asked). Registered by
// CtlInstallServices; the picture routines also serve the value display.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Modes of StdPictDrawData (bits).
constexpr int32 kPictRebuildCopy = 0x1;  // render into the off-screen copy
constexpr int32 kPictDrawOnPort = 0x2;   // render on the current port

// The dialog event of a user item's drawing (sent to the dialog's window).
constexpr int32 kDlgEventUserDraw = 35;

extern "C" {
int32 StdPictODrawMethod(ObjHeap heap, int32 picture, const void *value, int32 word, int32 mode);
int32 StdRefNumODrawMethod(ObjHeap heap, int32 refnum, const void *value, int32 word, int32 mode);
int32 OleVariantODrawMethod(ObjHeap heap, int32 variant, const void *value, int32 word, int32 mode);
int32 UserItemODrawMethod(ObjHeap heap, int32 item, const void *value, int32 word, int32 mode);
int32 TypeDefODrawMethod(ObjHeap heap, int32 typeDef, const void *value, int32 word, int32 mode);

// Renders the picture whose handle slot lies at pictSlot (null: none) in
// the display part (0: part 28): into the off-screen copy (mode bit 1,
// making the copy when there is none) and/or on the current port (bit 2),
// the display part drawn behind it first when Erase First is on or the part
// is not solid. An empty picture (4 bytes or less, or a damaged handle)
// only draws the display part (bit 2) and releases the copy on a port that
// is not of pixels. Damaged picture data draws what its checked player
// accepts.
// Returns: 0; 16 when memory for the rendering ran out (what was made is
// released).
int32 StdPictDrawData(ObjHeap heap, int32 picture, const void *pictSlot, int32 part, int32 mode);
// Copies the picture's off-screen copy onto the port over the display part
// (0: part 28); without a copy draws the display part. Returns: 0.
int32 StdPictDrawImage(ObjHeap heap, int32 picture, int32 part);
// Draws a user item's contents: by its dialog (event 35 to the panel's
// window with the item number and rectangle), else a white placeholder
// framed in black with its size ("%ldx%ld") centred.
void UserItemImmDraw(ObjHeap heap, int32 item);
}

// The Draw methods above for the class registry.
CtlMethodTable PictDrawMethods(void);
// Registers the picture routines with the value display.
void CtlInstallPictServices(void);
