// Run-time menu files and 'RTMN' resources: the check of a file's signature
// and version, the in-memory description (RTMenuData) they are read into,
// and the routines that read, convert, search and free it. The run-time menu
// bar (shell/rtmenu.h) builds its menus from these descriptions.
#pragma once

#include <cstddef>

#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

// Errors of run-time menu files.
constexpr MgErr kRTMErrUnknownVersion = 1033;  // a version this system does not read
constexpr MgErr kRTMErrBadSignature = 1034;    // the file does not begin with the signature
// A flattened description that does not hold a whole, well-nested menu.
constexpr MgErr kRTMErrMalformed = 42;

// The file's signature, a Pascal string of 13 characters, and the offset of
// the flattened description behind it and the version word.
constexpr int32 kRTMSignatureLength = 13;
constexpr int32 kRTMDataOffset = 1 + kRTMSignatureLength + 4;

// Versions of the flattened description: two of the old form (no header,
// no hashes) and the current one.
constexpr uint32 kRTMVersionOld1 = 1;
constexpr uint32 kRTMVersionOld = 0x1000000;
constexpr uint32 kRTMVersionCurrent = 0x1010000;

// 'RTMN' resources of the application resource file.
constexpr uint32 kRsrcKindRTMN = FourCC("RTMN");
constexpr int32 kRTMNAppMenu = 100;      // the application menu bar's description
constexpr int32 kRTMNMinimalMenu = 101;  // the minimal run-time menu
// 'STR ' 2021: the alert of a missing 'RTMN'.
constexpr int32 kRTMNMissingStrID = 2021;

// Flag bits of an entry.
constexpr uint32 kRTMItemEnabled = 0x1;
constexpr uint32 kRTMItemChecked = 0x2;
constexpr uint32 kRTMItemShifted = 0x4;
constexpr uint32 kRTMItemEditorBits = 0xFFFF0000u;  // the menu editor's own, cleared on load

// Entries deeper than this are refused as malformed (the menus built from
// them nest one level per entry level).
constexpr uint32 kRTMMaxLevel = 64;

// One entry of a description, as typed data (native byte order, string
// handles in 4-byte slots).
struct RTMenuItem {
    uint32 level;         // 0 the bar itself, 1 a title in the bar, 2 its items ...
    HandleSlot name;      // DS string handle
    HandleSlot tag;       // DS string handle; "APP_..." names an application item
    int32 hash;           // Hash32 of the upper-cased tag (0 for none), recomputed on load
    uint32 flags;         // kRTMItem... bits
    HandleSlot shortcut;  // DS string handle: a character or a key name; empty for none
};
static_assert(sizeof(RTMenuItem) == 24 && offsetof(RTMenuItem, flags) == 16);

// The entries: an int32 count, then the entries, in a DS handle.
struct RTMenuItemList {
    int32 count;
    RTMenuItem items[1];
};
typedef RTMenuItemList **RTMenuItemListHandle;

// A description: four header words that no routine here interprets, then
// the entries in pre-order, each with its depth.
struct RTMenuData {
    int32 editorFlags;
    int32 langVersion;
    int32 charSetKind;
    int32 charSetFlag;
    HandleSlot entries;  // RTMenuItemListHandle
};
static_assert(sizeof(RTMenuData) == 20);

inline RTMenuItemListHandle RTMEntries(const RTMenuData *d) {
    return d ? reinterpret_cast<RTMenuItemListHandle>(d->entries.get()) : nullptr;
}
inline int32 RTMEntryCount(RTMenuItemListHandle h) { return h && *h ? (*h)->count : 0; }

extern "C" {
// Opens the file at path read-only without a lock, checks the signature
// "Run-Time Menu" (exactly, case included) and reads the version word (any
// value). Each out argument but file may be null.
// Returns: mgNoErr, *file open at the first byte of the description,
// *version and *dataLength (the file's size less kRTMDataOffset);
// kRTMErrBadSignature when the signature differs; mgErrEOF for a file cut
// short; the file manager's errors.
// Side effects: on failure the file is closed and *file is null.
MgErr OpenRTMFile(FPath path, File *file, uint32 *version, int32 *dataLength);
// Whether the file at path is a run-time menu file: OpenRTMFile succeeds
// (the file is closed again).
bool IsRTMFile(FPath path);

// Reads the run-time menu file at path into a new description. In a built
// application the file's name is first looked up among the members of the
// application's own VI library; a path that runs through a VI library
// names a member of it. Members are extracted into a file made exclusively
// (mode 0600) in the program's private temporary folder, removed again
// after the read whatever happens.
// Returns: mgNoErr and *desc; OpenRTMFile's errors; kRTMErrUnknownVersion;
// kRTMErrMalformed; mgErrMemFull; the errors of extracting a member. *desc
// is null on any failure and nothing is left allocated.
MgErr LoadRTMenuData(FPath path, RTMenuData **desc);
// Reads 'RTMN' id of the resource file ref into a new description. A missing
// resource is shown in an alert ('STR ' 2021).
// Returns: as LoadRTMenuData; the resource manager's error for a missing
// resource.
MgErr LoadRTMenuDataFromRsrc(RsrcFileRefnum ref, int32 id, RTMenuData **desc);
// The description of the application menu bar ('RTMN' 100 of the application
// resource file), read on the first call and kept until RTMFileCleanUp.
// entries (may be null) receives its entries.
// Returns: mgNoErr; the error of reading it.
MgErr GetAppMenuDesc(RTMenuItemListHandle *entries);
// The zero-based index of the first entry whose tag equals tag (a Pascal
// string) ignoring case; -1 for an empty tag or no match.
int32 FindRTMenuDescItem(RTMenuItemListHandle entries, ConstPStr tag);
// Frees the description, its strings and entries.
void RTMenuDataDispose(RTMenuData *desc);
// Turns the flattened description in the DS string handle flat (int32
// length, bytes) of the version into a new description.
// Returns: mgNoErr and *desc; kRTMErrUnknownVersion; kRTMErrMalformed for
// bytes that do not hold a whole description, or entries whose first level
// is not 0, whose levels grow by more than one from one entry to the next
// or pass kRTMMaxLevel; mgErrMemFull. *desc is null on failure.
MgErr UnflattenRTMenuData(UHandle flat, uint32 version, RTMenuData **desc);
// Clears the editor bits of every entry's flags and recomputes every hash.
void PrepareRTMenuItems(RTMenuData *desc);
// UnflattenRTMenuData for the old form.
MgErr ConvertOldRTMenuData(UHandle flat, RTMenuData **desc);
// Frees the cached application-menu description (shut-down).
void RTMFileCleanUp(void);
}
