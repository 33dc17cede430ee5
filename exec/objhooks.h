// What the engine and the loader ask of the panel-object layer above them:
// the class registry (names, which classes a loaded panel may hold), the
// objects' messages (init, load, unload, reserve, doit), their parts and
// bounds, and the per-heap work of a panel load (undo state, custom images,
// blinking). The object layer registers its own at start-up. The defaults
// know only the classes of the engine's own records (the Front Panel
// object, the List and the heap-header extension), whose objects have no
// pieces to load.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Members (heap: an object heap; object: an object's offset in it):
//   dpFindID(className): the class id of a class name; 0 when unknown.
//   newVIObject(heap, className, objType): a new cleared object of the class
//     in heap, of the class's instance size. Returns its offset; 0 for an
//     unknown class or when memory is full.
//   oInit(heap, object, initData, flags): builds the object's default parts;
//     returns the object.
//   oUnload(heap, object): gives back the object's pieces; a broadcast
//     procedure, returns 0.
//   oReserve(heap, object, reserved): 1 when the VI becomes reserved or
//     active, 0 when it becomes idle. broadcastReserve(heap, reserved): the
//     same to every object of the heap (default: oReserve to each).
//   setReferencedVI(heap, object, vi): the VI a panel object stands for.
//   objRefersToVI(heap, object): whether object is a live panel object that
//     stands for a VI (a type definition), whose VI the linker resolves and
//     whose kRefObj... flags (exec/virecbits.h) it keeps. Default: false (the
//     engine's own classes stand for none).
//   findPart(heap, object, partID, partIndex): the object's part with that
//     id (index 0 the topmost); 0 when none. objPartBounds: its bounds (an
//     empty rectangle when none).
//   objClassName(id): the registry's name of a class; null for none.
//   objClassLoadable(id): whether objects of the class may live in a loaded
//     panel heap. objClassMinSize(id): the smallest object its load and
//     unload methods may be given (0 when they read no word).
//   oLoad(heap, object): the object fetches its pieces from the panel's
//     resource file (the root's resource-file word) and fixes its data
//     offsets. Returns mgNoErr or the failing piece's error. Asked only for
//     a class objClassLoadable accepts.
//   objForgetPieces(heap, object): clears the words of a stored object that
//     name pieces, for an object whose load method is not called.
//   checkPanelHeap(heap): checks a panel heap read from a file after the
//     loader's own checks, before any of its methods runs. Returns mgNoErr or
//     the error that fails the load (default: mgNoErr).
//   oDoit(heap, object, action, params): sends action to the object along
//     its object path (pushed for the call) with params as the action
//     record, a cleared one when params is null; returns its reply bits
//     (0x10: the action could not complete; kDoitNotDone: no method of the
//     object carries the action out, nothing was done). Default
//     kDoitNotDone.
//   initBkUpState(heap): resets the heap's undo state (default: the root's
//     undo words cleared). clearCustomImageIDs(heap), updateBlinkTimeRec(heap):
//     forget the custom images' resource ids; register the panel's blinking
//     objects with the blink timer.
// The oDoit answer of an object that has no method for the action.
constexpr int32 kDoitNotDone = 0x20000000;

#define QB_OBJECT_SERVICES(X)                                                       \
    X(int32, dpFindID, (const char *className))                                     \
    X(int32, newVIObject, (ObjHeap heap, const char *className, uint32 objType))    \
    X(int32, oInit, (ObjHeap heap, int32 object, const void *initData, int32 flags)) \
    X(int32, oUnload, (ObjHeap heap, int32 object))                                 \
    X(void, oReserve, (ObjHeap heap, int32 object, int32 reserved))                 \
    X(void, broadcastReserve, (ObjHeap heap, int32 reserved))                       \
    X(void, setReferencedVI, (ObjHeap heap, int32 object, UHandle vi))              \
    X(bool, objRefersToVI, (ObjHeap heap, int32 object))                            \
    X(int32, findPart, (ObjHeap heap, int32 object, int32 partID, int32 partIndex)) \
    X(void, objPartBounds, (ObjHeap heap, int32 object, Rect * bounds))             \
    X(const char *, objClassName, (DpID id))                                        \
    X(bool, objClassLoadable, (DpID id))                                            \
    X(int32, objClassMinSize, (DpID id))                                            \
    X(MgErr, oLoad, (ObjHeap heap, int32 object))                                   \
    X(void, objForgetPieces, (ObjHeap heap, int32 object))                          \
    X(MgErr, checkPanelHeap, (ObjHeap heap))                                        \
    X(int32, oDoit, (ObjHeap heap, int32 object, int32 action, void *params))       \
    X(void, initBkUpState, (ObjHeap heap))                                          \
    X(void, clearCustomImageIDs, (ObjHeap heap))                                    \
    X(void, updateBlinkTimeRec, (ObjHeap heap))

QB_HOOK_STRUCT(ObjectServices, QB_OBJECT_SERVICES);
QB_HOOK_DECLARE(ObjectServices, Obj);
