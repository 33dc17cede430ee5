// The file dialog's recent folders: two lists of at most seven folders and
// VI libraries from which the user chose something, one for the dialogs the
// system opens (editing) and one for those running VIs ask for (execution).
// Read from the preferences at start-up and written back at shut-down when
// they changed. Used by the start-up and the file dialog. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "vilib/vilibrecords.h"

// The most entries a recent list holds.
constexpr int32 kMaxRecentPaths = 7;

// File dialog flags the recent lists read: VI libraries open like folders,
// the user may leave the start folder, the execution list is in use.
constexpr int32 kFDOpenVILibs = 0x1;
constexpr int32 kFDNavigate = 0x40;
constexpr int32 kFDExecLists = 0x400;

// An entry's kind: a folder, or the file type of a VI library
// (kVILibFileType).
constexpr uint32 kRecentFolder = 0;

extern "C" {
// Reads the preference keys "editRecentPaths" and "execRecentPaths" into the
// current and start-up lists of gQBConfigSettings and gQBConfigDefaults and
// adds their paths, in order, to the editing and execution lists; paths that
// no longer name a folder or VI library are dropped. The editing list is in
// use afterwards. A later call starts both lists afresh.
void FDInitRecentPaths(void);
// Moves the entries of both lists into the current lists of the settings
// (the recent lists are left empty) and, for each key whose list differs
// from the one read at start-up, writes it to the preference file, or
// removes the key when the list is empty. Errors of the preference file are
// debug lines.
void FDUnInitRecentPaths(void);

// Makes the execution list (kFDExecLists set in flags) or the editing list
// the one the routines below work on; the file dialog calls it as it opens.
void FDUseRecentPaths(int32 flags);
// Adds a copy of path at the end of the list in use when it names an
// existing folder or VI library and is not in the list yet; a full list
// first drops its oldest entry. Returns 1 when added, else 0 (no
// components, already there, neither a folder nor a VI library).
int32 FDAddRecentPath(FPath path);
// Removes entry index of the list in use, the later ones moving up. Returns 1
// when removed, 0 for an index outside the list.
int32 FDRemoveRecentPath(int32 index);
// The number of entries of the list in use that a dialog with these flags
// offers: none without kFDNavigate, else every folder and, with
// kFDOpenVILibs, every VI library. Their entry indices, in list order, are
// kept for FDUsableRecentPathIndex.
int32 FDUsableRecentPaths(int32 flags);
// The entry index of usable entry n of the last FDUsableRecentPaths; -1 when
// there is none.
int32 FDUsableRecentPathIndex(int32 n);
// The count of the list in use, and the path (owned by the list; null for an
// index outside it) and kind of one of its entries.
int32 FDRecentPathCount(void);
FPath FDRecentPathAt(int32 index);
uint32 FDRecentPathKind(int32 index);
}
