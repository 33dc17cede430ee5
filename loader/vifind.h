// Finding the files of VIs, custom controls and code resources: the fixed
// search order of FindVIFile (the application's own VI library, the recorded
// folder, its VI-library twin, the VI search path, the user), opening a name
// inside a folder or a VI library, walking folder trees, repairing the
// letter case of a path, checking a file the user chose, and finding the
// code file of an external panel-object class. Results are the load result
// codes of loader/loadprogress.h. User-interface thread only.
#pragma once

#include "loader/loadprogress.h"
#include "platform/qbrsrc.h"

// File kinds; kVIAnyKind accepts 'QBIN' and 'QBCC'.
constexpr uint32 kVIAnyKind = 0x56492A20u;  // 'VI* '

extern "C" {
// The folders in which VIs were found during the current top-level load,
// most recent first (an HObjList of paths); the position of "<foundvi>" in
// the search path (-1 none) and whether it ends in "*"; the folder of the VI
// last opened at top level ("<topvi>"; made on first use).
extern UHandle gFoundVIPathList;
extern int32 gFoundVIPathIndex;
extern bool gFoundVIStar;
extern FPath gTopLevelVIPath;

// Whether a file type passes the kind rule.
bool VIKindAccepts(uint32 kind, uint32 fileType);
// Finds and opens name of kind; path (in: where the caller expects the file)
// becomes the found file's path. *rsrcFile gets the open file (null when
// none); *fromLibrary (may be null) whether it is a VI-library member.
// Returns: kLoadNotFound, kLoadFoundElsewhere, kLoadFoundAsRecorded,
// kLoadStop or kLoadOpenWithout.
int32 FindVIFile(FPath path, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                 bool *fromLibrary);
// Opens name inside a folder or a VI library file; on success folder has
// become the file's path. Returns: 0, 2, or a progress answer 3..6.
int32 OpenVIFileIn(FPath folder, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                   bool withProgress, bool *fromLibrary);
// OpenVIFileIn on the folder, then on every subfolder and VI library below.
int32 FindVIFileInTree(FPath folder, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                       bool withProgress, bool *fromLibrary);
// Repairs the letter case of the path's components; true (and path
// replaced) when the whole repaired path exists.
bool CaseInsensitiveCheckPath(FPath path);
// Whether path names an acceptable file of kind (in a folder, a VI library
// or the application's own library).
bool CheckPath(FPath path, uint32 kind);
// CheckPath with the reason of a refusal.
// Returns: mgNoErr when path names an acceptable file of kind; mgErrArg for
// a value that is no path or a path without components; mgErrFileNotFound
// when its folder or VI library is not there; the error of reading the
// file's type (mgErrFileNotFound, mgErrFileIO for a folder or anything else
// that is no regular file, mgErrRsrcFileNotFound for a file that is no
// resource file) or of finding it in its VI library; mgErrRsrcNotFound for a
// resource file of another kind; mgErrMemFull.
MgErr CheckVIPath(FPath path, uint32 kind);
// Asks the user for a file of kind. Returns: 1 (path holds the choice) or 3
// (the user gave up).
int32 GetVerifiedVIFile(FPath path, uint32 kind, ConstPStr name);
// Finds an external panel-object class's code file: in path's folder, then
// anywhere below "control.lib". Returns: 0, 1 or 2; path and *rsrcFile as
// FindVIFile.
int32 FindDPFile(FPath path, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile);
// Disposes of every path of gFoundVIPathList; nothing when
// gFoundVIPathIndex is negative.
void EmptyFoundVIPathList(void);
}
