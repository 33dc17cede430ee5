// Link information: the 'LIvi', 'LIfp', 'LIds' and 'LIsb' resources that
// say which public a VI's part is and which named things it refers to.
// AddLinkInfo makes the owner public, adds each reference as an extern and
// has the reference's class load what is missing. The loader's file globals
// live here too. User-interface thread only.
#pragma once

#include "exec/linker.h"
#include "platform/qbrsrc.h"

extern "C" {
// The VI file being loaded (kNoRsrcFile outside a load) and its path (not
// owned); set when one code resource or library cannot be had.
extern RsrcFileRefnum gCurrentVIRf;
extern FPath gCurrentVIPath;
extern bool gQBSBMissing;

// Reads one link-information resource (an AZ handle, not changed) for
// ownerObject, the owner's object: a VI record for 'QBIN' and 'QBCC', the
// data space (a DS handle) for 'VIDS', the panel heap for 'FPHP', the
// prepared code for 'QBSB'. callerPath is the path of the file that holds
// it (kept by the owner public, not copied). The whole resource is checked
// (CheckLinkInfo) before anything is published; then the owner becomes
// public, each reference an extern, what is missing is loaded by its class
// and the externs waiting for the owner are bound last.
// Returns: 0 when the owner was already public; 1 when the resource is
// refused (nothing published), memory fails for the owner, or no reference
// was loaded; else the result of the last load method called (kLoadStop, 5,
// ends the resource at once; after 6 no further load method is called).
int32 AddLinkInfo(uintptr_t ownerObject, UHandle linkInfo, FPath callerPath);
// Whether a link-information resource may be published for ownerObject:
// version 1; an owner of class 'QBIN', 'QBCC', 'VIDS', 'FPHP' or 'QBSB';
// a class of the link table for each reference, one its owner can hold;
// owner type data only for 'QBIN' and 'QBCC'; records marked 2 and ended by
// the marker 3, as many as the count says; nothing past the end; expected
// types that are well-formed descriptors; readable paths; call sites inside
// the owner's object ('VIDS': past the data-space header and inside the data
// space, or the header's delegate word for a data-space reference; 'QBSB':
// 0, or a word of the code's link area, platform/qbextcode.h; 'FPHP': the
// whole heap, 0xFFFFFFFF, or past the heap header inside the heap, and for
// a reference to a VI the start of a panel object that stands for one,
// gObjectServices.objRefersToVI).
// Returns: mgNoErr; mgErrArg when it is refused (or a path cannot be read
// for want of memory).
MgErr CheckLinkInfo(UHandle linkInfo, uintptr_t ownerObject);
// CheckLinkInfo for an owner of class ownerClass: the owner block's class
// says what ownerObject is taken for, so a resource naming another class is
// refused before anything else of it is read.
// Returns: mgNoErr; mgErrArg when it is refused.
MgErr CheckLinkInfoOfClass(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass);
// Replaces the owner name, keeping the even padding (the rest of the
// resource moves and the handle is resized).
// Returns: mgNoErr; mgErrArg for a null name or a resource whose version or
// owner block is not whole; mgErrMemFull (the resource unchanged).
MgErr ChangeLInfoName(UHandle linkInfo, ConstPStr name);
}
