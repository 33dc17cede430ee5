// What the type layer takes through replaceable routines: the list objects
// of object heaps (the type heap's VI-record, type and sorted descriptor
// lists), which default to the layer's own routines (types/objlist.h) and
// stay replaceable so that a caller can stand in for them (tests fail an
// insertion this way), the object-manager ids inside refnum descriptors and
// the check of the bytes left in a file that the reader of flattened data
// makes, which the run-time library above registers at start-up, and the
// redraw of Tag controls when the tag list changes, which the panel layers
// register, and the unit manager's start-up, which the run-time library
// registers, and the copy records and value carrying of copied controls,
// which the panel layers' data manager registers.
// The defaults work on their own, so the type layer and its
// tests run without them.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbfile.h"

// A list object of an object heap is {be32 count, count be32 entries}; its
// byte size is kept at a multiple of 16 with room for the entries. An
// object-manager id is the content of a refnum descriptor (descriptor + 4):
// be16 refnum kind, then by kind a Pascal string (kinds 6, 7, 10), be16
// sub-kind and for sub-kind 2 a connector-pane descriptor (kind 8), or a
// descriptor (kind 1).
//
// Every member is always set: the defaults stand in until a layer registers.
// The list members behave as ObjListInsert and the rest (types/objlist.h).
#define QB_TYPES_HOOKS(X)                                                                \
    /* Inserts entry at index (clamped to 0..count) into the list object */              \
    /* whose offset is *list, growing it in 16-byte steps; the object may */             \
    /* move, and its new offset is stored back through list. */                          \
    /* Returns: mgNoErr; the heap's error when it cannot grow (list as it was); */       \
    /* mgErrBadHeap when the count does not fit the object. */                           \
    X(MgErr, objListInsert, (ObjHeap heap, int32 *list, int32 entry, int32 index))       \
    /* Removes and returns the entry at index (clamped to 0..count-1); 0 for */          \
    /* an empty list. The object may shrink in place, never move. */                     \
    X(int32, objListDelete, (ObjHeap heap, int32 list, int32 index))                     \
    /* The index of the last entry equal to value; -1 when none. */                      \
    X(int32, objListSearch, (ObjHeap heap, int32 list, int32 value))                     \
    /* Removes the last entry equal to value (non-zero); 1 when there was */             \
    /* one, else 0. */                                                                   \
    X(int32, objListSearchDelete, (ObjHeap heap, int32 list, int32 value))               \
    /* Replaces the last entry equal to oldValue by newValue; its index, or -1 */        \
    /* when none. */                                                                     \
    X(int32, objListReplace, (ObjHeap heap, int32 list, int32 oldValue, int32 newValue)) \
    /* Removes every 0 entry, keeping the order of the others. */                        \
    X(void, compactObjList, (ObjHeap heap, int32 list))                                  \
    /* Compares two object-manager ids of refnum descriptors: 0 equal, 0x4000 */         \
    /* when the kinds differ, 64 (or another non-zero value) when they differ */         \
    /* otherwise. Default: equal when the ids are equal byte for byte. */                \
    X(int32, omIdCmp, (const uint8 *left, const uint8 *right))                           \
    /* Brings an object-manager id into its standard form (mode 0 for memory, */         \
    /* 1 for storing); returns 0 or the error of a nested id. Default: ids are */        \
    /* kept in their standard form already; returns 0. */                                \
    X(MgErr, omIdStandardize, (uint8 *id, int32 mode))                                   \
    /* Checks that at least n more bytes can be read from file, before the */            \
    /* reader of flattened data allocates for a long string or array. */                 \
    /* Returns: mgNoErr; mgErrEOF when fewer are left. Default: mgNoErr (the */          \
    /* type layer cannot tell; the stream's own end-of-file error then ends */           \
    /* the reading). */                                                                  \
    X(MgErr, checkEnoughBytesLeft, (File file, int32 n))                                 \
    /* Redraws every Tag control of every front panel that has a window, */              \
    /* after a tag list was installed (called without the tag-list mutex, on */          \
    /* the installing thread, which may be an execution thread). Default: */             \
    /* nothing (no panel is shown without the panel layers). */                          \
    X(void, redrawTagControls, (void))                                                   \
    /* Starts the unit manager, which InitTypes runs before the type heap: */            \
    /* it sets gTotalUnitBases and the data-space builder's alignment limit. */          \
    /* Returns mgNoErr or its error. Default: the settings of the built-in */            \
    /* unit table (9 base units, limit 8) without the units themselves. */               \
    X(MgErr, initUnitManager, (void))                                                    \
    /* Releases what initUnitManager made (FinishTypes then puts both */                 \
    /* settings back to 0). Default: nothing. */                                         \
    X(void, disposeUnitManager, (void))                                                  \
    /* Records that object of heap is a copy of srcObject of srcHeap (kind 4, */        \
    /* or 20 when the copy takes the source's default as its operate value), */          \
    /* for the data manager run that gives copied controls their values. */              \
    /* Returns: 0; 2 when the record cannot grow. Default: records nothing, 0. */        \
    X(MgErr, transactInfo, (ObjHeap heap, int32 object, ObjHeap srcHeap, int32 srcObject, int32 kind)) \
    /* After objects were copied into the panel of vi: gives the copied */               \
    /* controls the values of the objects they were copied from, then */                 \
    /* forgets the copy records. Returns: 0 or the memory error. Default: */             \
    /* nothing recorded, nothing to do, 0. */                                            \
    X(MgErr, preserveData, (UHandle vi))

QB_HOOK_STRUCT(TypesHooks, QB_TYPES_HOOKS);

// gTypesHooks, the hooks in force (read them, never write them directly);
// TypesSetHooks registers the non-null members over them and returns the
// table in force before, for TypesRestoreHooks (called at start-up, before
// other threads run); TypesDefaultHooks, the type layer's own defaults.
QB_HOOK_DECLARE(TypesHooks, Types);
