// What the panel classes' load methods (objects/objload.cpp) ask of the
// control layer above them, which registers its own at start-up; the
// defaults hold until it does.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Members:
//   mLabelReplaceText(heap, label, item): a multi-label's text becomes item
//     of its string list (clamped to the list). Returns: mgNoErr;
//     mgErrMemFull. Default: the text is left as loaded, mgNoErr.
#define QB_OBJ_LOAD_HOOKS(X) X(MgErr, mLabelReplaceText, (ObjHeap heap, int32 label, int32 item))

QB_HOOK_STRUCT(ObjLoadHooks, QB_OBJ_LOAD_HOOKS);
QB_HOOK_DECLARE(ObjLoadHooks, ObjLoad);
