// Adoption: the panel root takes in a new decoration as it is, a new control
// with a front-panel controller that carries it in the panel's element list,
// and a new grouper with a controller for every control inside it. The other
// classes refuse adoption. Used by panel scripts and the new-object action
// (through oAdopt) and by the tests.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Makes a front-panel controller for the control, owned by the panel root
// and owning the control, and inserts it into the element list at position
// (0x7FFFFFFF appends); *fpdco gets it.
// Returns: 1; 2 when memory ran out (nothing of the controller is left, the
// control keeps its owner).
int32 NewFPDCOForDDO(ObjHeap heap, int32 root, int32 control, int32 position, int32 *fpdco);
// Gives every control inside the grouper, nested groupers included, a
// front-panel controller that takes the control's place in its grouper's
// parts list; the grouper then belongs to the panel root and is re-laid out.
// Returns: 1; 2 when memory ran out (every controller made is gone again
// and the groupers' parts lists are as they were).
int32 AdoptGrouperParts(ObjHeap heap, int32 root, int32 grouper, int32 position);
}

// The Adopt methods (slot 16). The panel root's answers 1 when it adopted
// the object (in front of the panel's objects), 2 when memory ran out (the
// object then as it was, nothing made for it left), 0 for an object that is
// neither a decoration nor a control.
CtlMethodTable AdoptMethods(void);
