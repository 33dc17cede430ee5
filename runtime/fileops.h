// Files and folders by path for compiled VIs: folders, access rights, file
// and volume information, moving, copying, deleting and listing, building
// and taking apart paths, the special folders, and dates and times as text.
// Compiled code calls them through the run-time table; external code by name.
//
// Conventions: a path argument must be a valid path (FIsAPath), else
// mgErrArg. Output paths are existing handles that receive a copy. Strings
// are DS string handles; an input string of negative length is mgErrArg;
// names and patterns are cut to 255 bytes. String arrays are 1-D arrays of
// DS string handle slots whose handles are reused. On failure every output
// is left empty: strings of length 0, numbers and dates 0, paths not-a-path,
// arrays of 0 elements.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "types/typedesc.h"

extern "C" {

// ---- Folders, rights and information ----

// Creates the folder with the nine permission bits (null: 0777 less the
// creation mask), then gives it the group (a name or number) when one is
// given.
// Returns: mgNoErr; mgErrArg; the file manager's error (the folder stays
// when only the group could not be set).
MgErr FPNewFolder(FPath path, LStrHandle group, const int16 *permissions);
// Sets the owner, group and permission bits that are given (each may be
// null), then reads them back into the outputs (each may be null).
// Returns: mgNoErr; mgErrArg; the file manager's error.
MgErr FPAccessRights(FPath path, LStrHandle owner, LStrHandle group, const int16 *permissions,
                     LStrHandle ownerOut, LStrHandle groupOut, int16 *permissionsOut);
// The file's 4-character type and creator into the outputs (each may be
// null). Setting them is not supported.
// Returns: mgNoErr; mgErrArg for a given type or creator not of exactly 4
// characters; mgErrNotEnabled when either is given; the file manager's error.
MgErr FPTypeAndCreator(FPath path, LStrHandle type, LStrHandle creator, LStrHandle typeOut,
                       LStrHandle creatorOut);
// Whether the path names a folder, its size in bytes (a folder: its number
// of entries) and its modification date (seconds since 1904); each output
// may be null.
// Returns: mgNoErr; mgErrArg; the file manager's error.
MgErr FPFileOrFolderInfo(FPath path, uint8 *isFolder, int32 *size, uint32 *modDate);
// Total, used and free bytes of the file system that holds path (each
// output may be null); path becomes that file system's mount point.
// Returns: mgNoErr; mgErrArg; the file manager's error.
MgErr FPVolumeInfo(FPath path, float64 *total, float64 *used, float64 *freeBytes);

// ---- Moving, copying, deleting, listing ----

// Moves or renames source to target; a target that is a folder receives the
// source under its own name. A folder is copied as a tree and the source
// tree then deleted. Symbolic links inside a tree, and a source that is a
// link to a folder, are moved as links. *finalPath (may be null) receives
// the path actually used.
// Returns: mgNoErr; mgErrArg for a bad path, a folder moved into itself or
// one of its subfolders, or a target whose folder is no folder;
// mgErrDupPath when the target exists or equals the source; the file
// manager's error (a tree copied in part stays).
MgErr FPMove(FPath source, FPath target, FPath finalPath);
// Copies source to target as FPMove moves it, leaving the source; links are
// copied as links with the same text.
MgErr FPCopy(FPath source, FPath target, FPath finalPath);
// Deletes a file, a symbolic link (never what it points to) or an empty
// folder.
// Returns: mgNoErr; mgErrArg; mgErrFileIO for a folder with entries; the
// file manager's error.
MgErr FPDelete(FPath path);
// Lists a folder, or the members of the VI library that path names, into
// the names of files and of folders (either array may be null, which drops
// those entries), in name order. Only names that fit the pattern (null:
// all) are kept; with a datalog descriptor (tdBase non-null; the refnum
// descriptor at tdOffset), only regular files that are datalogs of its
// record type.
// Returns: mgNoErr; mgErrArg; mgErrMemFull; the file manager's or library's
// error (both arrays then empty).
MgErr FPListFolder(FPath folder, LStrHandle pattern, UHandle tdBase, int32 tdOffset, UHandle fileNames,
                   UHandle folderNames);

// ---- Paths ----

// out = base (null: the empty absolute path) + name, where name is a string
// handle (nameTD code 0x30, parsed as path text) or a path (code 0x32).
// Returns: mgNoErr; mgErrArg for another code or a bad name or base (out
// then not-a-path); mgErrMemFull.
MgErr FPBuildPath(FPath base, UHandle name, ConstTDPtr nameTD, FPath out);
// The last component into name, the path less it into folder.
// Returns: mgNoErr; mgErrArg for a missing output or a path without
// components (folder not-a-path, name empty); mgErrMemFull.
MgErr FPStripPath(FPath path, FPath folder, LStrHandle name);
// *type = 0 absolute, 1 relative, 2 not a path.
// Returns: mgNoErr; mgErrArg for anything but a path or not-a-path.
MgErr FPPathType(FPath path, int16 *type);
// Builds out from the components of the string array list: an empty string
// goes up one level (removing the last name, else adding a parent
// component); relative non-zero makes a relative path.
// Returns: mgNoErr; mgErrArg for a negative length or an absolute path
// whose first component is empty (out not-a-path); mgErrMemFull.
MgErr FPArrToPath(UHandle list, uint8 relative, FPath out);
MgErr FArrToPath(UHandle list, int32 relative, FPath out);
// The path's components into the string array list (may be null), first
// component first; *relative (may be null) 1 for a relative path.
// Returns: mgNoErr; mgErrArg for an invalid path; mgErrMemFull (the array
// then of 0 elements, *relative 0).
MgErr FPPathToArr(FPath path, uint8 *relative, UHandle list);
MgErr FPathToArr(FPath path, int32 *relative, UHandle list);

// ---- Special folders ----

// Copy the "vi.lib", temporary and default folders into out.
// Returns: mgNoErr; the error of the folder's service or of the copy (out
// then not-a-path).
MgErr FPVILib(FPath out);
MgErr FPTmpDir(FPath out);
MgErr FPDefaultFolder(FPath out);
// Copies the calling VI's path into out.
// Returns: mgNoErr; mgErrArg when there is none (out then not-a-path);
// mgErrMemFull.
MgErr FPVIPath(FPath viPath, FPath out);

// ---- Dates and times ----

// The local date (style clamped into 0..2) or time of day (style 0 hours
// and minutes, any other with seconds) of secs (seconds since 1904) as the
// text of h, made when null. Returns the handle (null when it could not be
// made).
LStrHandle DateLStr(LStrHandle h, uint32 secs, int32 style);
LStrHandle TimeLStr(LStrHandle h, uint32 secs, int32 style);
}
