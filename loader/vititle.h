// The window title of a VI, the alert that reports why a VI could not be
// loaded, and the scratch store of resources in the temporary resource file
// (compiled VIs and external code reach the transfers through the run-time
// routine table). Used by the loader and the panel windows.
#pragma once

#include "exec/execrecords.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"

// The load-error texts of the application resource file: the heading
// ("_LoadError") and the list whose item 1 formats the second line and whose
// item n explains load error n ("_loadErrors").
constexpr int32 kLoadErrorStrID = 81;
constexpr int32 kLoadErrorsListID = 14547;

extern "C" {
// Fills title (a Pascal string) with the VI's custom title, or its name when
// it has none, unless title is already non-empty (then it is kept). With
// plain 0 two underscores go in front. The title never passes 255
// characters (the end is cut). mode is not used.
void BuildVIWindowTitle(UHandle vi, int32 mode, PStr title, int32 plain);
// Sets the window title and icon name of the VI's panel window to its plain
// title (gLoaderShellServices.setWindowTitle); nothing when the panel has
// no window.
void SetTitles(UHandle vi);

// Shows the load-error alert: STR strId of the application resource file
// filled with viName, a line feed, and item 1 of STR# listId filled with code
// and item code of the same list. With err non-zero the message goes to
// ErrDialog (err's description first), else to a one-button alert. flag is
// not used.
void SaveLoadErrorAlert(ConstPStr viName, int32 strId, int32 listId, MgErr err, int32 code,
                        int32 flag);

// The temporary resource file is the shell's (gLoaderShellServices.
// tmpRsrcFile); without one every transfer fails.
// Moves resource (type, id) of file ref into the temporary resource file
// under a fresh id; *h receives its handle there (null on failure).
// Returns: the new id; 0 on any failure. The source file keeps its stored
// copy but no longer holds one in memory.
int32 XferRsrcToTmpQBRsrcFile(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h);
// Copies resource (type, tmpId) of the temporary resource file into file ref
// under dstId, unnamed; the temporary file keeps its resource.
// Returns: mgNoErr; the resource manager's error of the lookup or the add
// (mgErrRsrcNotFound, a duplicate id, an invalid refnum); mgErrMemFull.
MgErr XferRsrcFromTmpQBRsrcFile(RsrcFileRefnum ref, uint32 type, int32 tmpId, int32 dstId);
// The resource (type, id) of the temporary resource file in *h.
// Returns: the resource manager's error of the lookup.
MgErr GetTmpRsrc(uint32 type, int32 id, UHandle *h);
// Removes resource (type, id) from the temporary resource file and frees it.
// Returns: mgNoErr; the error of the lookup or of the removal.
MgErr RemRsrcFromTmpQBRsrcFile(uint32 type, int32 id);
}
