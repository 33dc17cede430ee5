// Turning controls into indicators and back (the SetDir methods, slot 43),
// a control's default value, a slide fill's style and the representation
// table of a numeric's Representation menu. Used by object initialisation,
// the control pop-up menus, the VI-strings import and, through the class
// registry, by whoever sends oSetDir.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"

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
}

// The SetDir methods. Each sets flag 0x1 (indicator) of the object when
// indicator is non-zero and clears it otherwise, after passing the request on
// to the objects inside it (parts, elements, the controlled display), and
// re-lays out or invalidates what changed shape.
// Returns: 1 when the object or anything inside it changed, else 0.
CtlMethodTable SetDirMethods(void);
