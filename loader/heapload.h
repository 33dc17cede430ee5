// Loading a VI's object heaps from its file: the heap image, its link
// information, and the walk that has every object fetch its pieces and fix
// its data offsets through its class load method (gObjectServices), with the
// resource counter and the error method the walk and the load methods share.
// Used by the loader, by the panel's first use and by the object layer's
// load methods.
#pragma once

#include "exec/execrecords.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "types/typedesc.h"

// The error hook of the error method: answers the failed method call.
typedef int32 (*ObjErrorHook)(ObjHeap heap, int32 object);

extern "C" {
// Reads heap (kind, id) of rsrcFile with its link information ('LIfp' for
// 'FPHP', else the heap's own type), links it, and loads every object.
// errorBase is the load error for missing or malformed link information,
// errorBase + 1 that for a missing or malformed heap. linkResult (may be
// null) receives AddLinkInfo's result, 0 when the heap was not linked.
// Returns: mgNoErr; the resource manager's error for a missing resource;
// mgErrBadHeap for a malformed heap; mgErrArg for malformed link
// information or a data offset outside the VI's data space; mgErrFileIO when
// the VI's file changed since the VI was loaded; the font check's error
// (gLoaderUIHooks.panelFontCheck); mgErrMemFull; the failing load method's
// error; 74 for an object of a class this program lacks.
// Side effects: on failure gQBLoadErrorCode holds the load error
// (errorBase, errorBase + 1, 26 for an unknown class, 28 for a changed
// file) and nothing of the heap stays in memory; on success it is as it was
// on entry, and for 'FPHP' the VI's panel-heap word holds the heap.
MgErr LoadVIHeap(UHandle vi, uint32 kind, int32 id, RsrcFileRefnum rsrcFile, int32 errorBase,
                 int32 *linkResult);
// Loads the panel of a VI in memory: mgNoErr when it is loaded already, else
// LoadQBHeap(vi, 'FPHP', 2). The engine's gLoaderServices.loadPanelHeap
// (registered by LoaderRegisterWithEngine).
MgErr LoadFPHeap(UHandle vi);
// Loads heap kind of a VI in memory from its open file, or from its file
// found again (and closed after). Returns: LoadVIHeap's result; errorBase
// when no file can be found (the VI is untouched).
MgErr LoadQBHeap(UHandle vi, uint32 kind, int32 errorBase);
// Re-lays out the panel's texts when the machine's fonts differ from those
// it was saved with (heap flag 0x40000000), the panel marked as resizing
// (0x2000000) meanwhile. Returns: 0, the mark cleared, or left set when the
// panel root has no re-layout to carry out; 2 when the panel asks for its
// texts to stay marked for re-layout.
int32 UpdateTextIfNeeded(UHandle panel);
// The running resource-id counter of panel pieces: the object walk sets it
// to each object's base (SetRsrcCounter), and each GetRsrcCounter returns
// the next id, which the object's load method fetches its pieces under.
void SetRsrcCounter(int32 base);
int32 GetRsrcCounter(void);
// Gets the resource of type with the next resource-counter id from rsrcFile
// and detaches it; *h is null when there is none.
// Returns: mgNoErr; mgErrRsrcNotFound; the resource manager's error.
MgErr LoadHandle(RsrcFileRefnum rsrcFile, uint32 type, UHandle *h);
// The data-space offset of the element of the cluster type map typeMap (a
// VI's data-space type: a checked descriptor in a DS handle) that starts at
// typeOffset (byte offset in the map); -1 for a null map or an offset that
// names no element start.
int32 TDToDSOffset(UHandle typeMap, int32 typeOffset);
// The data offset an object of vi's panel shows: storedOffset when the VI
// has compiled code, else recomputed from the VI's data-space type map.
int32 DCODataOffset(UHandle vi, int32 typeOffset, int32 storedOffset);
// DCODataOffset checked against the file it came from: typeOffset must name
// an element of vi's data-space type map, and the value must lie inside
// vi's data space, past its header.
// Returns: mgNoErr and *offset; mgErrArg when it does not (*offset then 0).
MgErr DCOCheckedDataOffset(UHandle vi, int32 typeOffset, int32 storedOffset, int32 *offset);
// DCOCheckedDataOffset that also gives the entry's descriptor in vi's
// data-space type map (*entryTD, valid while the map stays put; null on
// failure).
// Returns: mgNoErr; mgErrArg as DCOCheckedDataOffset.
MgErr DCOCheckedEntry(UHandle vi, int32 typeOffset, int32 storedOffset, int32 *offset, ConstTDPtr *entryTD);
// Whether values of the two types lie alike in memory: equal once both have
// lost their labels and their enumerations and units became plain numbers.
// False for a null side (or when memory for the bare forms is lacking).
bool SameValueLayout(ConstTDPtr a, ConstTDPtr b);
// Whether the data-space entry of type entryTD at entryOffset is a cluster
// with an element of valueTD's layout (SameValueLayout) lying at
// valueOffset, the elements laid out from the entry's start.
bool EntryHoldsValueAt(ConstTDPtr entryTD, int32 entryOffset, int32 valueOffset, ConstTDPtr valueTD);

// The error filler of the object classes' method tables, which answers for a
// class without the method asked for, and the one hook that gives its
// answer: a heap load installs it to fail the load of a panel that holds a
// class this program lacks.
// Installs the single error hook (a second one is a broken invariant) and
// removes it (none installed is a broken invariant); whether one is
// installed.
void ReserveErrorMethod(ObjErrorHook hook);
void ReleaseErrorMethod(void);
bool ErrorMethodReserved(void);
// Prints the object's class (gObjectServices.objClassName), VI and heap,
// then answers with the hook's value; without a hook it is a broken
// invariant (0).
int32 ErrorMethod(ObjHeap heap, int32 object);
}
