// Standardization of what a load reads: the type-descriptor walk that hands
// refnum identities to their managers, the class methods of slot 1 and the
// conversion hooks for older panel-script records. Stored images are already
// in this machine's standard form, so nothing here rewrites a byte. Used by
// link info, the loader, datalog and VI-server code on every descriptor they
// read.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "types/typedesc.h"

constexpr int32 kTDAutomationNotAvailable = 3001;

// What the walk asks of the automation manager above, as one table of hooks
// with working defaults that the manager registers at start-up.
#define QB_STANDARDIZE_HOOKS(X)                                                 \
    /* The visit of an automation refnum descriptor (refnum kind 7): that */    \
    /* manager's answer. Default: the answer of a system without an */          \
    /* automation server, kTDAutomationNotAvailable. */                         \
    X(int32, automationStandardize, (ConstTDPtr td))

QB_HOOK_STRUCT(StandardizeHooks, QB_STANDARDIZE_HOOKS);

// gStandardizeHooks, the hooks in force (read them, never write them
// directly); TDStandardizeSetHooks registers the non-null members over them
// and returns the table in force before, for TDStandardizeRestoreHooks
// (user-interface thread, at start-up); TDStandardizeDefaultHooks, the
// walk's own defaults.
QB_HOOK_DECLARE(StandardizeHooks, TDStandardize);

extern "C" {
// Walks td, which has passed the descriptor check, and every descriptor
// nested in it: array and sub-array elements, cluster and union elements,
// connector-pane terminals, the inner descriptor of a named type and of the
// wrappers; a refnum by its kind (kind 1 its record type, kind 7 the
// automation manager, kind 8 the object-manager id hook of the type layer).
// mode (0 or 1) is passed on unchanged; both modes visit the same
// descriptors. No byte of td changes.
// Returns: mgNoErr; otherwise the last failing visit's result (an automation
// refnum gives kTDAutomationNotAvailable) while the walk goes on with the
// next element; a variant whose kind word is not 1 is a broken invariant
// (reported) and gives mgErrArg.
int32 TDStandardizeMutate(TDPtr td, int32 mode);
// TDStandardizeMutate, as the run-time table and external code call it.
int32 TDStandardize(TDPtr td, int32 mode);

// Slot-1 methods of the object classes this system knows (heap, object,
// mode). The method of DataObject and TypeDescriptor objects walks the
// descriptor that is the object's content; one that is not a well-formed
// descriptor inside the object is left alone (mgErrArg). The List method checks
// that the list object exists (a zero object is reported). Both return
// mgNoErr unless said otherwise.
int32 DataObjOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 ListOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);

// Conversion hooks for the panel-script records of older versions, called by
// the Init methods with the record before they read it (ConvertDLG2 by the
// panel-script player with the script's first word). Records of every
// version this system reads are current: each returns record unchanged.
void *ConvertDDOD(void *record, int32 unused);
void *ConvertCosm(void *record, int32 unused);
void *ConvertMCos(void *record, int32 unused);
void *ConvertBCos(void *record, int32 unused);
void *ConvertSNUM(void *record, int32 unused);
void *ConvertSLBX(void *record, int32 unused);
void *ConvertLabl(void *record, int32 unused);
void *ConvertMLbl(void *record, int32 unused);
void *ConvertDLG2(void *record, int32 unused);
}
