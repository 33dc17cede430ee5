// Panel objects in a VI's panel heap: creating an object by class name,
// copying one into another heap within a scratch reservation, disposing of
// one, each keeping the class-use registration in step; the object-heap
// manager's start-up; and the check walk that a panel heap read from a VI
// file passes before any of its methods runs. Used by the panel-object
// routines, the layers above, and the heap loader through the object
// services (exec/objhooks.h).
#pragma once

#include "objects/dispatch.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// A new zero-filled object of the class named by the Pascal string
// className (looked up among the built-in classes; objType, the link-class
// kind of external classes, finds nothing more here), of the class's
// instance size, registered as a user of its class. No head field is set.
// Returns: its offset; 0 for an unknown name or when memory is full (the
// failure is recorded for the memory-full message). The heap may move.
// A null heap is a broken invariant (reported, 0).
int32 NewVIObject(ObjHeap heap, ConstPStr className, uint32 objType);
// NewVIObject of a C string.
int32 NewVIObjectC(ObjHeap heap, const char *className, uint32 objType);
// The copy of one object (not its parts) in dst. Inside one scratch
// reservation of both heaps an object is copied once: the source's scratch
// word names its copy, the copy's its source, and a second call returns
// the same copy. Returns: the copy's offset; 0 when memory is short (dst
// then as it was). A null object is a broken invariant (reported, 0). dst
// may move.
int32 CopyVIObject(ObjHeap src, int32 object, ObjHeap dst);
// Ends the object's use of its class (its class index becomes 0) and frees
// its block; not its parts. Returns 0. A null object is a broken invariant.
int32 DisposeVIObject(ObjHeap heap, int32 object);
// The object-heap manager's start-up: nothing to do; returns 0.
int32 OHInit(void);

// The check of a panel heap read from a file, after ValidateObjHeap: every
// object's class is a built-in one that a loaded panel may hold and its
// block is at least the class's instance size; the root record is an
// ObjHeapHdrExtension whose top object is a panel root and whose selection
// and blink lists are Lists; every owner, parts list, element and object
// list, hot-key list and every object word a class keeps names a live
// object of the right group (0 where none is allowed); every List's count
// fits its block; each object's owners form a chain up to the panel root no
// longer than kObjMaxOwnerDepth, and each part names its owner back; every
// part id is a valid one (PartIDValid) and the panel root's is 0; and
// each part that a control hands a text, an index, colours or its value when
// it draws or shows it is of a class that takes that (a string's text a
// cosmetic, a ring's texts a multi-label, a type definition's inner
// control a data display object, and so on).
// Returns: mgNoErr; mgErrBadHeap for a malformed heap; mgErrMemFull; for a
// class a loaded panel cannot hold, ErrorMethod's answer (the load's hook
// makes it error 74 with load error 26).
MgErr CheckPanelHeap(ObjHeap heap);
// Whether a part of class part may take the role partID in an object of
// class owner: whatever the owner hands a part of that role when it draws
// or shows its value (a text, an index, a ring's items or frames, colours,
// its value) is something the part's class takes. The check of a stored
// panel asks it of every part; panel scripts of every part they make.
bool ObjPartTakesRole(DpID owner, int32 partID, DpID part);
// Whether objects of the class may live in a loaded panel heap: a built-in
// class whose load and unload slots hold a method or the no-op filler.
bool ObjClassLoadable(DpID id);
// The smallest block an object of the class may have: its instance size.
int32 ObjClassMinSize(DpID id);
}

