// Turning controls into indicators and back (the SetDir methods, slot 43)
// and the representation table of a numeric's Representation menu. Used by
// object initialisation, the Description dialog and, through the class
// registry, by whoever sends oSetDir.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// The numeric type code each item of the Representation menu selects;
// items 0..3 select none (0).
extern const int16 gTCTable[16];
}

// The SetDir methods. Each sets flag 0x1 (indicator) of the object when
// indicator is non-zero and clears it otherwise, after passing the request on
// to the objects inside it (parts, elements, the controlled display), and
// re-lays out or invalidates what changed shape.
// Returns: 1 when the object or anything inside it changed, else 0.
CtlMethodTable SetDirMethods(void);
