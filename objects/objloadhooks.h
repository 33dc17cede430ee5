// What the panel classes' load methods (objects/objload.cpp) ask of the
// layers above them (controls, graphs), which register their own at
// start-up; the defaults hold until they do.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Members:
//   mLabelReplaceText(heap, label, item): a multi-label's text becomes item
//     of its string list (clamped to the list). Returns: mgNoErr;
//     mgErrMemFull. Default: the text is left as loaded, mgNoErr.
//   isGraphCursorTextLabel(heap, label, graph): whether the label is the
//     name text of a cursor in a graph's cursor palette. Returns: 1 with
//     *graph (may be null) the graph; 0 with *graph 0. Default: 0 (without
//     the graphs layer no panel has a cursor palette).
#define QB_OBJ_LOAD_HOOKS(X)                                             \
    X(MgErr, mLabelReplaceText, (ObjHeap heap, int32 label, int32 item)) \
    X(int32, isGraphCursorTextLabel, (ObjHeap heap, int32 label, int32 *graph))

QB_HOOK_STRUCT(ObjLoadHooks, QB_OBJ_LOAD_HOOKS);
QB_HOOK_DECLARE(ObjLoadHooks, ObjLoad);
