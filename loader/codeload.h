// Code resources and shared-library functions that VIs refer to, loaded when
// link information names them: the code-resource class 'QBSB' (nodes and
// external subroutines kept in code-resource files or in the VI file itself)
// and the library-function class 'XFun'. Their load methods,
// SubrLoadMethod and ExtFuncLoadMethod, are the linker's class methods
// (exec/linker_internal.h). User-interface thread only, nested in a VI load.
#pragma once

#include "exec/codeblock.h"
#include "loader/loadprogress.h"
#include "platform/qbextcode.h"
#include "platform/qbrsrc.h"

// The routine table of a code-interface node of version 4 and later (the
// entry word of its prepared record) has at least kCINRoutineCount entries;
// a null entry is a routine the node does not have.
enum : int32 {
    kCINLoadRoutine = 4,       // CINLoadProc: the node is loaded from a file
    kCINUnloadRoutine = 6,     // the node is unloaded
    kCINReentrantRoutine = 7,  // CINReentrantProc: whether the node is reentrant
    kCINRoutineCount = 8,
};
// The load routine gets the open code-resource file (a RsrcFileRefnum).
typedef int32 (*CINLoadProc)(intptr_t file);
// The reentrancy query: (0, out non-zero when reentrant) -> MgErr.
typedef int32 (*CINReentrantProc)(intptr_t reserved, int32 *reentrant);

extern "C" {
// Prepares the code resource named name of the open file *rsrcFile (found at
// path): its 'PLAT' must hold this port's kCodePlatformTag, its 'QBSB' is
// prepared (PrepExternalCode) and published as a 'QBSB' public of that name,
// through its 'LIsb' link information when the file has one (renamed to
// name). With dataSpaceOwner, code that is not a node is refused.
// Returns: mgNoErr, *record the prepared code, *rsrcId the code resource's
// id and *linkResult 2, or AddLinkInfo's result with 'LIsb';
// mgErrRsrcNotFound for a missing 'PLAT' or one of another platform, and for
// a subroutine refused as a node; the resource manager's error for a missing
// 'QBSB'; mgErrArg when link information is malformed or names an owner of
// another class than 'QBSB', or the public cannot be made; PrepExternalCode's
// errors. On failure *record is null, *rsrcId and *linkResult 0.
// Side effects: on success the public keeps path (the caller gives it up); on
// failure path stays the caller's. Code that is not a node has its file
// closed and *rsrcFile cleared, unless the file is the VI file being loaded
// (gCurrentVIRf). A missing resource, code built for a newer system and a
// refused subroutine are shown in one-button alerts.
MgErr LoadQBSB(RsrcFileRefnum *rsrcFile, FPath path, ConstPStr name, ExtCodeRec **record, int32 *rsrcId,
               int32 *linkResult, int32 dataSpaceOwner);
// Whether a prepared node says it is reentrant; *err (may be null) gets the
// query's error. Nodes older than version 4, nodes without the query and a
// failed query answer false.
bool IsCINReentrant(ExtCodeRec *record, MgErr *err);
// The one-button alert that a resource named name is missing from the file
// at path (or from a file without a name when path has none).
void AlertMissingNamedResource(FPath path, ConstPStr name);
// Looks for a file named library in folder and, with recursive, in every
// folder below it, reporting each folder searched (SearchProgress).
// Returns: 1 found (folder then names the library); 0 not found, also for a
// folder that is not a directory or cannot be listed (folder unchanged);
// kLoadIgnore .. kLoadOpenWithout when the progress procedure answers so.
int32 FindLibraryInTree(FPath folder, ConstPStr library, int32 recursive);
}
