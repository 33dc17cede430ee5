// Loading a VI's object heaps from its file: the heap image, its link
// information, and the walk that has every object fetch its pieces and fix
// its data offsets through its class load method. Used by the loader and by
// the panel's first use.
#pragma once

#include "exec/execrecords.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"

// The text layer's check of a panel's saved font table against the live
// standard fonts (TLoadFontTable): its result and, in *textStatus, the text
// status it left (non-zero when the fonts differ). The layers above register
// it; the default finds no table (mgErrRsrcNotFound, status 0).
typedef MgErr (*PanelFontCheckProc)(RsrcFileRefnum file, int32 *textStatus);

extern "C" {
// Registers proc (null restores the default); returns the one in force.
PanelFontCheckProc SetPanelFontCheckProc(PanelFontCheckProc proc);
// Reads heap (kind, id) of rsrcFile with its link information ('LIfp' for
// 'FPHP', else the heap's own type), links it, and loads every object.
// errorBase is the load error for missing or malformed link information,
// errorBase + 1 that for a missing or malformed heap. linkResult (may be
// null) receives AddLinkInfo's result, 0 when the heap was not linked.
// Returns: mgNoErr; the resource manager's error for a missing resource;
// mgErrBadHeap for a malformed heap; mgErrArg for malformed link
// information or a data offset outside the VI's data space; mgErrFileIO when
// the VI's file changed since the VI was loaded; the font check's error;
// mgErrMemFull; the failing load method's error; 74 for an object of a class
// this program lacks.
// Side effects: on failure gQBLoadErrorCode holds the load error
// (errorBase, errorBase + 1, 26 for an unknown class, 28 for a changed
// file) and nothing of the heap stays in memory; on success it is as it was
// on entry, and for 'FPHP' the VI's panel-heap word holds the heap.
MgErr LoadVIHeap(UHandle vi, uint32 kind, int32 id, RsrcFileRefnum rsrcFile, int32 errorBase,
                 int32 *linkResult);
// Loads the panel of a VI in memory: mgNoErr when it is loaded already, else
// LoadQBHeap(vi, 'FPHP', 2).
MgErr LoadFPHeap(UHandle vi);
// Loads heap kind of a VI in memory from its open file, or from its file
// found again (and closed after). Returns: LoadVIHeap's result; errorBase
// when no file can be found (the VI is untouched).
MgErr LoadQBHeap(UHandle vi, uint32 kind, int32 errorBase);
// Re-lays out the panel's texts when the machine's fonts differ from those
// it was saved with (heap flag 0x40000000). Returns: 0; 2 when the panel
// asks for its texts to stay marked for re-layout.
int32 UpdateTextIfNeeded(UHandle panel);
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
}
