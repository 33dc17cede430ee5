// VI library files, the reading side: opening a library through the one-slot
// cache, looking members up, inflating them into memory or a file, listing
// the directory, and the application's own library (the resource file
// appended to a built executable). Used by the VI file search, the loader and
// the library run-time routines; the writing side is exec/vilibwrite.cpp.
#pragma once

#include "vilib/vilibrecords.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"

// Members below this many bytes are inflated into memory unless the
// preference "maxVISizeForMemoryUncompress" says otherwise.
constexpr int32 kVILibDefaultMemoryLimit = 250000;

// Sort modes of the listings.
enum VILibSortMode : int32 {
    kVILibSortNone = 0,          // directory order
    kVILibSortTopLevelFirst = 2, // entries flagged kVILibTopLevel first, then by name
    kVILibSortTopLevelLast = 3,  // entries flagged kVILibTopLevel last, then by name
    // any other value: by name
};

extern "C" {

// ---- Opening and the cache ----

// Opens the library at path read-only (mode must be kRsrcOpenReadOnly),
// through the cache: the cached refnum when the slot holds the same path,
// else the cached library is closed and this one opened and cached. type and
// creator (may be null) receive the file's.
// Returns: mgNoErr and *ref; mgErrArg for a file whose type is not 'QBAR'
// (it is closed); ROpenFile's errors.
MgErr OpenArchive(FPath path, RsrcFileRefnum *ref, int32 mode, uint32 *type, uint32 *creator);
// Closes ref when it is the cached library and no caching bracket is open;
// otherwise does nothing.
// Returns: mgNoErr; the error of closing.
MgErr CloseArchive(RsrcFileRefnum ref);
// Open and end a caching bracket (they nest): inside one the cached library
// stays open across CloseArchive calls; the end of the outermost closes it.
void StartArcCaching(void);
void StopArcCaching(void);

// ---- Looking members up ----

// Looks name up in the directory of an open library (exact match). kind,
// id (set to -1 first) and version may be null.
// Returns: mgNoErr; mgErrFileNotFound when absent; mgErrRsrcFileNotFound for
// a malformed directory; RGet's errors ('ADir' 0 missing: mgErrRsrcNotFound).
// Side effects: the directory stays loaded.
MgErr FileInArcRefNum(RsrcFileRefnum ref, ConstPStr name, uint32 *kind, int32 *id, int32 *version);
// The kind of member name: in a built application from the application's own
// library first (any answer but mgErrFileNotFound is final), then from the
// library at path (opened and closed through the cache).
// Returns: as FileInArcRefNum; OpenArchive's errors.
MgErr FileInArchive(FPath path, ConstPStr name, uint32 *kind);
// The member's {kind, creator 'QRBT', creation date, modification date} as
// four int32 words from the directory, searched as FileInArchive does; the
// member path is the library's path with the member's name appended.
// Returns: mgNoErr; mgErrFileNotFound when absent; mgErrMemFull when the
// library path cannot be made; mgErrArg for a path without a name.
MgErr ArcGetInfo(FPath memberPath, int32 info[4]);

// ---- Inflating ----

// Inflates the member name of an open library. With out (may be null) the
// member is opened as a read-only resource file: from memory when it is
// shorter than the memory limit, else from the file. The file is dest when
// given, else the kind's temporary file, which each extraction of the kind
// writes anew and renames over the last one (created exclusively, mode 0600,
// under a name that cannot be guessed).
// Returns: mgNoErr; mgErrRsrcFileNotFound for an empty or malformed member
// (or, with out, one that is no resource file); mgErrRsrcNotFound when the
// library holds no such 'CPRF'; mgErrMemFull; the file manager's errors.
// Side effects: a failed write to dest leaves it empty; a failed write to a
// temporary file leaves the last one in place. The library's copy of the
// member is released afterwards.
MgErr ArchiveExtractResource(RsrcFileRefnum ref, ConstPStr name, FPath dest, RsrcFileRefnum *out,
                             uint32 kind);
// Splits the member path, opens its library through the cache, looks the
// member up and extracts it as ArchiveExtractResource does. kind and pos
// (two int16, set to -1, -1 on success) may be null.
// Returns: as ArchiveExtractResource and FileInArcRefNum; mgErrArg for a
// path without a name; OpenArchive's errors.
MgErr ArchiveExtractFile(FPath memberPath, FPath dest, RsrcFileRefnum *out, uint32 *kind, int16 *pos);

// ---- Listing ----

// Lists the open library's members into names (an AZ or DS handle, made a
// CPStr), triples (may be null: {flags word, kind, id} as native int32 per
// member) and positions (may be null: two int16 per member, -1, -1). The
// flags word is the entry's kVILibTopLevel bit or 3.
// Returns: mgNoErr; mgErrArg for a null names handle; mgErrMemFull when a
// handle cannot be sized; FileInArcRefNum's directory errors.
MgErr ArcRefNumDirList(RsrcFileRefnum ref, CPStrHandle names, UHandle triples, int32 sortMode,
                       UHandle positions);
// Opens the library at path through the cache, lists it with pairs {flags
// word, kind} in place of triples, and closes it.
MgErr ArchiveDirList(FPath path, CPStrHandle names, UHandle pairs, int32 sortMode, UHandle positions);
MgErr ArchiveDirList2(FPath path, CPStrHandle names, UHandle pairs, int32 sortMode, UHandle positions,
                      int32 unused);

// Whether the file at path is a resource file of type 'QBAR'.
bool IsReadableArchive(FPath path);

// ---- The application's own library and the end ----

// Opens the resource file appended to the executable as the application's
// own library, once, when the program is a built application.
// Returns: mgNoErr (also when not a built application or already open);
// ROpenFile's errors.
MgErr OpenAppLibrary(void);
// The application's own library; kNoRsrcFile when none is open.
RsrcFileRefnum AppLibraryRefnum(void);
// Closes the application's own library when it is open.
void CloseAppLibrary(void);
// At exit: expects the cache empty, deletes the temporary member files and
// frees their paths and the copy buffer.
void CleanUpArchive(void);
}
