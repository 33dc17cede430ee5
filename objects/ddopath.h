// The object path of a panel object, built from its owner chain: how the
// keyboard, property access, paste, dialogs and the loader name an object
// before they send it an action. Used by the panel root's hot keys, the text
// entry, the property nodes and the layers above.
#pragma once

#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// A path segment mode only a listbox's owner segment uses.
constexpr int32 kPathListbox = 4;
// The kind of the segment of a graph's legend (its part kPartLegend), in
// place of its group: the graph names the target of an action by it.
constexpr uint32 kPathKindLegend = 0xffffffffu;

// What the path asks of the layers above:
//   scaleMarker(heap, scale): the scale's marker selector, the index of the
//     segment of its marker part. Default: -1 (no marker selected).
#define QB_DDO_PATH_SERVICES(X) X(int32, scaleMarker, (ObjHeap heap, int32 scale))

QB_HOOK_STRUCT(DDOPathServices, QB_DDO_PATH_SERVICES);
QB_HOOK_DECLARE(DDOPathServices, DDOPath);

extern "C" {
// Writes the path of object (a cosmetic, a data display object or the
// panel root), from the panel root down, at to (a segment of the path
// buffer: the caller's own path, usually gLastPathSeg). The object's own
// segment has its group as its kind, kPathKindLegend for the legend part of
// a graph; the marker-list part of a scale has the scale's marker selector
// as its index.
// Returns: 1 when the path was built; 0 when the object is of another group,
// an owner does not list it, to is null, or the path does not fit in the
// path buffer (the buffer then holds an unfinished path, which the caller
// drops).
// Side effects: *hidden and *greyed (each may be null) become 1 when the
// object or one of its owners is hidden, greyed.
int32 MakePathToDDO(ObjHeap heap, int32 object, PathSeg *to, int32 *hidden, int32 *greyed);

// The data controller of a control of the panel's top level: the owner of
// object when that owner is a data controller that the panel root (root,
// the panel's root object) lists among its objects, so that the object's
// path (as MakePathToDDO builds it in a buffer with room for it) is the
// root's object list, the controller and the object itself. 0 for any
// other object. Looks no further than the two owners and the root's list.
int32 TopLevelController(ObjHeap heap, int32 root, int32 object);
}
