// Internal to the panel keyboard (objects/textentry.cpp, objects/textpart.cpp)
// and the label unload (objects/objload.cpp): the end of an installed edit.
#pragma once

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/textentry.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

// Clears the installed text object and record from the root record, turns
// the text-editing flag off and redraws the default button's highlight
// when the ended object was a Boolean.
void ClearInstalledText(ObjHeap heap);
// Redraws the focus ring of a dialog's default button (the Boolean owning
// hot-key slot 0) when object (or the previous holder) is a Boolean.
void RedrawDefaultButtonFor(ObjHeap heap, int32 object);
