// Internal to the drawing of controls (ctldraw.cpp, ctldrawslide.cpp): the
// class words it reads beside the shared records and the small readings of
// values and parts that both files make.
#pragma once

#include "controls/displayval.h"
#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// A string's or path's direction bit, handed to its part 43.
constexpr uint32 kStringDirBit = 0x1;


// The pressed look of an increment button or arrow of heap: 1 while the
// mouse tracks it, else 0.
int16 CtlPressedLook(ObjHeap heap, int32 part);
// The range state the control's range indicator shows for value.
int16 CtlRangeState(ObjHeap heap, int32 control, const void *value);
// The alarm rule for one part with the blink membership decided by the
// caller (the slide's thumbs blink only for the active one). Returns 1 when
// the part was drawn.
int32 DrawPartByRule(ObjHeap heap, int32 part, const void *data, bool inList, int32 mode, int32 fullDraw);
