// Stand-ins of the Draw and DisplayVal methods of the classes whose own
// drawing comes later (tables; the graphs layer
// gives them to scales and graphs): such an object draws its parts, so
// that its housing and labels show, and a value sent to it is left to the
// next update.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Draws the object's visible parts back to front in the normal mode, then,
// for a data display object, its key-focus frame and greyed veil
// (DDOODrawMethod). Nothing when its bounds need no drawing or it is
// hidden. Returns 0.
int32 StandInODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode);
// Invalidates the object's data-showing parts for the next update.
// Returns 0x20000 (invalidated); 0 for a hidden object.
int32 StandInODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
}

// The stand-ins for the controls layer's classes above.
CtlMethodTable DrawStandInMethods(void);
