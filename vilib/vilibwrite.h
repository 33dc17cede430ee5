// VI library files, the writing side: compressing a file into a member,
// creating a library, adding, replacing and removing members with the
// resources that describe them, the library's two palette menus, and the
// run-time routines AddVPKFile and RemoveVPKFile with their messages. The
// reading side is exec/vilib.h.
#pragma once

#include "vilib/vilib.h"
#include "vilib/vilibrecords.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

// The file version given to members that carry none of their own.
constexpr int32 kVILibSystemFileVersion = 0x05018000;

// The message list of AddVPKFile and RemoveVPKFile: message n is item n.
constexpr int32 kVPKMessagesID = 14551;
enum VPKMessage : int32 {
    kVPKMsgNone = 0,
    kVPKMsgMemberName = 1,       // "Can't get name from VI library path."
    kVPKMsgFileName = 2,         // "Can't get name from file system path."
    kVPKMsgExtract = 3,          // "Can't extract file from VI library."
    kVPKMsgNewPath = 4,          // "Can't allocate new path."
    kVPKMsgOpenLibrary = 5,      // "Can't open VI library resource file."
    kVPKMsgRemove = 6,           // "Can't remove file from VI library."
    kVPKMsgOpenFile = 7,         // "Can't open file system resource file."
    kVPKMsgUnknownType = 8,      // "Unknown VI Library file type."
    kVPKMsgPosition = 9,         // "Palette position is out of range."
    kVPKMsgCreate = 10,          // "Can't create VI library."
    kVPKMsgAdd = 17,             // "Can't add file to VI library."
    kVPKMsgLibraryIsDir = 19,    // "Directory exists where VI library was specified."
    kVPKMsgNotLibrary = 21,      // "File type is not valid in a VI library."
    kVPKMsgDestIsDir = 22,       // the file-system path names a folder
    kVPKMsgOperation = 23,       // "Invalid operation specified when removing a file from a VI library."
    kVPKMsgRelative = 24,        // "Paths to VI library tools must be absolute."
    kVPKMsgOverwriteLibrary = 25,// "Can't overwrite a VI library."
    kVPKMsgListing = 26,         // "Error listing contents of VI library."
};

// Operations of RemoveVPKFile.
enum VPKRemoveOp : int32 {
    kVPKRemove = 0,
    kVPKExtractAndRemove = 1,
    kVPKExtract = 2,
};

extern "C" {

// Compresses the file at path into a new 'CPRF' image in *member (an AZ
// handle the caller owns), reading it in pieces through the copy buffer.
// Returns: mgNoErr; mgErrMemFull when the copy buffer or the handle cannot
// be had or grown; mgErrEOF when the file ends before its length; the file
// manager's errors.
// Side effects: *member is null on failure; the file is closed on every path.
MgErr ArcCompressFile(FPath path, UHandle *member);

// Creates the library file at path (replacing an existing file only when
// replace is set) and fills it: an empty directory, empty palettes with
// their icons, and the palette titles made from name up to its first period
// with " VIs" and " Ctrls" appended.
// Returns: mgNoErr; mgErrArg for a null path; RCreateFile's, ROpenFile's and
// RAdd's errors; the error of closing the file.
// Side effects: on failure the file is closed and stays on disk.
MgErr ArchiveCreate(FPath path, ConstPStr name, int32 replace);

// Adds the file at path to the library ref (opened read/write) as member
// name of the kind, or replaces the member of that name, keeping its id, its
// flags and its creation date. A VI or control brings copies of its 'ICON',
// 'CPTM' (required), 'CPCT', 'STRG', 'HLPP', 'HLPT' and 'TITL' 0 resources;
// a new one also gets a one-name 'STR#' and, unless noPalette is set, a
// palette entry. *id (may be null) receives the member's id.
// Returns: mgNoErr; mgErrArg for a null name or one over 255 characters;
// mgErrRsrcFileNotFound for a malformed directory or no free id; mgErrMemFull;
// RPreAllocFile's, the member file's and the resource manager's errors. A
// palette that cannot be updated is reported in debug output only.
// Side effects: on failure the library holds what it held before: a
// replaced member keeps its old resources and entry.
MgErr ArchiveAddFile(RsrcFileRefnum ref, FPath path, ConstPStr name, uint32 kind, int32 version, int32 *id,
                     int32 noPalette);

// Removes member name from the library ref (opened read/write): its entry,
// its palette entries and its resources.
// Returns: mgNoErr; mgErrRsrcNotFound when the directory holds no such
// member; mgErrRsrcFileNotFound for a malformed directory or palette;
// mgErrMemFull; the resource manager's errors.
MgErr ArcRemoveMember(RsrcFileRefnum ref, ConstPStr name);

// The run-time routine that adds the file at filePath to the VI library
// named by memberPath's folder as member memberPath's last component. When
// posGiven is set a palette position (two int16) must be given and is
// checked, and the member gets no palette entry. message (a 256-byte Pascal
// buffer, may be null) receives the text of the message number, empty for
// none. A library that does not exist is created, and deleted again when the
// addition fails.
// Returns: mgNoErr; mgErrArg (message kVPKMsgRelative) for a relative path;
// mgErrDupPath when the library holds the member already or its path is a
// folder; mgErrRsrcFileNotFound for a file that is neither a resource file
// nor a run-time menu file; other errors as each step gives them.
MgErr AddVPKFile(FPath memberPath, FPath filePath, int16 *pos, int32 posGiven, PStr message);

// The run-time routine that removes member memberPath from its library
// (operation kVPKRemove), extracts it to destPath and removes it
// (kVPKExtractAndRemove) or only extracts it (kVPKExtract). pos (two int16,
// may be null) and kind (may be null) receive the member's palette position
// and kind; message as AddVPKFile's.
// Returns: mgNoErr; mgErrArg for a bad operation, a relative path, a
// destination that is a folder or a library, or a destination name that the
// file-name check refuses (message: its reason); other errors as each step
// gives them.
// Side effects: a file extracted by a failing operation is deleted.
MgErr RemoveVPKFile(FPath memberPath, FPath destPath, int16 *pos, PStr message, int32 op, uint32 *kind);

// The version of the VI in the open resource file ref: word 24 of its 'QBIN'
// resource 0.
// Returns: mgNoErr; mgErrRsrcFileNotFound when the record is too short;
// RGet's errors.
MgErr GetVIVersion(RsrcFileRefnum ref, int32 *version);

// ---- Palettes ----

// Adds member id of the kind to its palette (-1 for a VI, else -2): the
// first free slot is reused, else the entry is appended; the member's name
// goes to the same position of the palette's name list.
// Returns: mgNoErr; mgErrArg for an id outside the int16 range;
// ArcGetPalette's errors; mgErrMemFull.
MgErr ArcAddPaletteEntry(RsrcFileRefnum ref, int32 memberId, uint32 kind, ConstPStr name);
// Frees every palette slot of member name in both palettes and cuts each
// palette after its last used slot.
// Returns: mgNoErr; ArcGetPalette's errors; mgErrMemFull.
MgErr ArcRemovePaletteEntries(RsrcFileRefnum ref, ConstPStr name);
// The palette id (kVILibVIPalette or kVILibControlPalette) of the library:
// its 'PLM2' and 'CPST' (they stay the library's), made empty when the
// library has neither them nor the older 'PALM', else converted from the
// 'PALM'.
// Returns: mgNoErr; mgErrArg for another id; mgErrRsrcFileNotFound for a
// malformed palette or name list; mgErrMemFull; the resource manager's
// errors.
MgErr ArcGetPalette(RsrcFileRefnum ref, int32 id, UHandle *palette, UHandle *names);
}

// Shared by the writing side's sources (vilibwrite.cpp, vilibpalette.cpp).
// Stores the application resource file's icon family of a palette as the
// image of palette paletteId under name; nothing when no application
// resource file is open. Returns mgNoErr or the image hooks' error.
MgErr VILibAddPaletteIcon(RsrcFileRefnum ref, int32 paletteId, ConstPStr name);
// Clears the changed bit of member name's palette entries, marking a palette
// changed only when one of its entries changes. Returns mgNoErr or
// ArcGetPalette's errors.
MgErr VILibMarkPaletteEntryReplaced(RsrcFileRefnum ref, ConstPStr name);
