// Turning controls into indicators and back (the SetDir methods, slot 43),
// a control's default value, a slide fill's style and the representation
// table of a numeric's Representation menu. Used by object initialisation,
// the control pop-up menus, the VI-strings import and, through the class
// registry, by whoever sends oSetDir.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/menu.h"

extern "C" {
// The numeric type code each item of the Representation menu selects;
// items 0..3 select none (0).
extern const int16 gTCTable[16];

// Makes the control's current value its default (flag 1; the VI's panel is
// marked modified) or resets the value to the default (flag 0; the control
// is invalidated).
// Returns: 0; 1 after the alert of error 1010 when the control has no
// current or no default data (nothing copied); the copy's error (mgErrMemFull)
// when it ran out of memory, the destination then as the copy left it.
int32 SetDDODefault(ObjHeap heap, int32 control, int32 flag);

// Gives the slide's fill part of index thumb the fill style 1..5 (5: no
// fill), re-applies the housing's and the fill's colours, re-sizes the
// fills and invalidates what they gave up and took; unless noMark, the VI's
// panel is marked modified.
// Returns: 0x10000; 0 when the fill part has that style already or the
// slide has no such fill part.
int32 DoFillPopUp(ObjHeap heap, int32 slide, int32 thumb, int32 style, int32 noMark);

// Shows the control's description in the Description dialog, titled with its
// label's text, editable when the VI lets descriptions be edited (execution
// flag 0x80000) and is not locked; a type definition's description is its
// inner control's. noFocus: the text does not take the key focus.
// Returns: heap.
// Side effects: a changed description replaces the old one (freed; an
// emptied one leaves none) and marks the VI modified; a type definition
// whose inner control's description changed gets flag 0x80000; the Help
// window describes the control again when it shows it.
ObjHeap DoDDODescription(ObjHeap heap, int32 control, int32 noFocus);

// Runs the Description dialog ('DLG2' 1300) over *description (a long-string
// handle, or null for none) titled "<title> Description". OK keeps the
// edited text, Cancel and Escape keep the old one; readOnly hides Cancel
// and keeps the text from being edited.
// Returns: 1 when *description was replaced by a new handle (null when the
// text was emptied), the old one left to the caller; else 0, *description
// untouched. 0 too when the dialog cannot be had.
int32 DoDescription(UHandle *description, ConstPStr title, int32 readOnly, int32 noFocus);

// Appends the item "Representation" (command 16) to an object's pop-up menu
// for the object level context, with the representation menu (fixed menu
// 40) as its sub-menu: item 1 enabled by flags bit 0x40000 and checked by
// 0x10000; items 4..15 enabled and the one of typeWord's type code (its unit
// bit 0x10 aside) checked; the complex items 13..15 disabled without flags
// bit 0x20000; the integer items 7..12 disabled for a type with a unit
// (codes 25..30), items 4..9 for an enumeration (codes 21..23). With flags
// bit 0x80000 the item is disabled and has no sub-menu. Nothing while an
// action is routed into a part of a control (gInPartsList), and no
// sub-menu while the program has no representation menu.
void InsertRepPopUp(int32 context, MenuHandle menu, int32 flags, int32 typeWord);
}

// The SetDir methods. Each sets flag 0x1 (indicator) of the object when
// indicator is non-zero and clears it otherwise, after passing the request on
// to the objects inside it (parts, elements, the controlled display), and
// re-lays out or invalidates what changed shape.
// Returns: 1 when the object or anything inside it changed, else 0.
CtlMethodTable SetDirMethods(void);
