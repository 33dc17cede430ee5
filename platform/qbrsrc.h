// The resource manager: resource files (typed, numbered, optionally named
// blobs), the appended resource file behind a built executable and its
// trailer, reading, adding, removing and writing resources. Used by the
// application shell, the VI loader, VI libraries and external code.
#pragma once

#include <cstddef>

#include "platform/bigendian.h"
#include "platform/cookie.h"
#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"

// ---- Stored records (big-endian images, as they lie in the file) ----

// The last 20 bytes of a built executable.
struct AppTrailer {
    beFourCC magic;     // 'APPB'
    be32 version;       // 3
    be32 reserved;      // read by nothing
    be32 flags;         // bit 0: a built application
    ube32 rsrcOffset;   // file offset of the appended resource file
};
static_assert(sizeof(AppTrailer) == 20 && alignof(AppTrailer) == 1);
static_assert(offsetof(AppTrailer, flags) == 12 && offsetof(AppTrailer, rsrcOffset) == 16);

constexpr uint32 kAppTrailerMagic = FourCC("APPB");
constexpr int32 kAppTrailerVersion = 3;
constexpr int32 kAppTrailerBoundFlag = 0x1;
constexpr int32 kAppTrailerSize = int32(sizeof(AppTrailer));

// The header at the start of a resource file. Offsets count from the first
// byte of the resource file; in memory (the map's copy) they are absolute file
// offsets, the base of an appended resource file added.
struct RsrcFileHeader {
    beFourCC magic;      // 'RSRC'
    be16 lineEnd;        // 0x0D0A (not checked in version 2)
    be16 version;        // 3 written, 2 accepted
    beFourCC type;
    beFourCC creator;
    ube32 mapOffset;
    ube32 mapLength;     // 32 or less: the file holds no resources
    ube32 dataOffset;    // 32 in every file this system writes
    ube32 dataLength;
};
static_assert(sizeof(RsrcFileHeader) == 32 && alignof(RsrcFileHeader) == 1);
static_assert(offsetof(RsrcFileHeader, lineEnd) == 4 && offsetof(RsrcFileHeader, version) == 6);
static_assert(offsetof(RsrcFileHeader, type) == 8 && offsetof(RsrcFileHeader, creator) == 12);
static_assert(offsetof(RsrcFileHeader, mapOffset) == 16 && offsetof(RsrcFileHeader, mapLength) == 20);
static_assert(offsetof(RsrcFileHeader, dataOffset) == 24 && offsetof(RsrcFileHeader, dataLength) == 28);

constexpr uint32 kRsrcMagic = FourCC("RSRC");
constexpr int16 kRsrcLineEnd = 0x0D0A;
constexpr int16 kRsrcVersion = 3;        // written
constexpr int16 kRsrcOldVersion = 2;     // accepted on reading
constexpr int32 kRsrcHeaderSize = int32(sizeof(RsrcFileHeader));

// Whether a header is one of a resource file that can be read: the magic, and
// version 3 or later with the line-end word, or version 2.
inline bool RsrcHeaderValid(const RsrcFileHeader &h) {
    if (uint32(h.magic) != kRsrcMagic) return false;
    int16 version = h.version;
    return (version >= kRsrcVersion && int16(h.lineEnd) == kRsrcLineEnd) || version == kRsrcOldVersion;
}

// The fixed start of a resource map. The type list follows at
// typeListOffset (always kRsrcMapHeaderSize): a be32 (number of types - 1)
// and one RsrcTypeEntry per type; then the reference lists of all types back
// to back in type-list order; then the name list (Pascal strings back to
// back), which runs to the end of the map.
struct RsrcMap {
    RsrcFileHeader header;   // copy of the file header
    ube32 reserved;
    ube32 refnum;            // in memory: the RsrcFileRefnum the file is open under
    ube32 flags;             // in memory: kRsrcMapReadOnly, kRsrcMapChanged
    be32 typeListOffset;     // from the start of the map
    be32 nameListOffset;     // from the start of the map; 0 while no name exists
};
static_assert(sizeof(RsrcMap) == 52 && alignof(RsrcMap) == 1);
static_assert(offsetof(RsrcMap, reserved) == 32 && offsetof(RsrcMap, refnum) == 36);
static_assert(offsetof(RsrcMap, flags) == 40 && offsetof(RsrcMap, typeListOffset) == 44);
static_assert(offsetof(RsrcMap, nameListOffset) == 48);

constexpr int32 kRsrcMapHeaderSize = int32(sizeof(RsrcMap));
// Map flags.
constexpr uint32 kRsrcMapReadOnly = 0x80;
constexpr uint32 kRsrcMapChanged = 0x20;

// One type of the type list.
struct RsrcTypeEntry {
    beFourCC type;
    be32 countMinus1;       // number of resources of the type - 1, never negative
    be32 refListOffset;     // from the start of the type list
};
static_assert(sizeof(RsrcTypeEntry) == 12 && alignof(RsrcTypeEntry) == 1);
static_assert(offsetof(RsrcTypeEntry, countMinus1) == 4 && offsetof(RsrcTypeEntry, refListOffset) == 8);

// One resource of a reference list; each type's list is sorted by ascending
// (signed) id.
struct RsrcRefEntry {
    be32 id;
    be32 nameOffset;        // from the start of the name list; kRsrcNoName
    ube32 attrs;            // kRsrcAttrChanged, kRsrcAttrProtected, others kept
    ube32 dataOffset;       // of the item, from the start of the data area
    beHandleSlot handle;    // in memory: the loaded AZ handle, or null
};
static_assert(sizeof(RsrcRefEntry) == 20 && alignof(RsrcRefEntry) == 1);
static_assert(offsetof(RsrcRefEntry, nameOffset) == 4 && offsetof(RsrcRefEntry, attrs) == 8);
static_assert(offsetof(RsrcRefEntry, dataOffset) == 12 && offsetof(RsrcRefEntry, handle) == 16);

constexpr int32 kRsrcNoName = -1;
// Resource attributes.
constexpr uint32 kRsrcAttrChanged = 0x2;    // its data must be written
constexpr uint32 kRsrcAttrProtected = 0x8;  // cannot be removed

// Resource types of the lists read below.
constexpr uint32 kRsrcTypeString = FourCC("STR ");
constexpr uint32 kRsrcTypeStringList = FourCC("STR#");
constexpr uint32 kRsrcTypeLStrList = FourCC("LST#");
constexpr uint32 kRsrcTypePathList = FourCC("PTH#");

// ---- Open resource files (in memory only, native) ----

// An open resource file is a cookie of the resource manager's jar; 0 names
// none.
typedef MagicCookie RsrcFileRefnum;
constexpr RsrcFileRefnum kNoRsrcFile = 0;

// Open modes.
constexpr int32 kRsrcOpenReadWrite = 0;
constexpr int32 kRsrcOpenReadOnly = 1;

// Kinds of refnum. No operation makes a chain; every operation that needs
// one file refuses any kind but kRsrcSingleFile.
enum RsrcFileKind : int32 {
    kRsrcChain = 0,
    kRsrcSingleFile = 1,
};

// RUniqueID answers an id, never an error code: every id it hands out is at
// least 128, so 0 means that there is none (the refnum is not one open
// resource file, or no free id is left below 0x8000000).
constexpr int32 kRsrcNoUniqueID = 0;
// The lowest id RUniqueID hands out and the start of its counter; the trial
// of a free id gives up past kRsrcLastUniqueID.
constexpr int32 kRsrcFirstUniqueID = 128;
constexpr int32 kRsrcLastUniqueID = 0x7FFFFFF;

extern "C" {

// Every routine below holds the resource manager's one mutex for its whole
// run. A refnum that is not an open resource file gives
// mgErrRsrcFileNotFound; a chain where one file is needed gives mgErrArg.
// File-manager errors of seeks, reads and writes pass through unchanged.

// ---- Start and end ----

// Creates the mutex and the jar of open resource files.
// Returns: mgNoErr; mgErrMemFull when the jar cannot be made.
MgErr InitResourceMgr(void);
// Disposes the jar, the cookie-list handle and the mutex. Open files are not
// closed.
MgErr UninitResourceMgr(void);

// ---- The built application ----

// True when the executable carries a trailer whose flags say it is a built
// application. Computed once per process, once the executable could be
// read: a read that fails is reported with a debug line and answers false
// for that call only.
bool IsBoundApp(void);
// Reads the executable's last 20 bytes into trailer (cleared when the
// executable cannot be found). Returns 0 when all 20 were read, the magic is
// 'APPB', the version 3 and a resource header fits between the resource
// offset and the trailer; else 1.
int32 ReadAppMagic(AppTrailer *trailer);

// ---- Opening ----

// Opens the resource file at path (mode kRsrcOpenReadWrite or
// kRsrcOpenReadOnly) without a lock; type and creator may be null.
// Returns: as ROpenFileRefnum; mgErrArg for another mode; FMOpen's errors.
// Side effects: *ref is cleared first.
MgErr ROpenFile(FPath path, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator);
MgErr ROpenAppResFile(FPath path, int32 mode, RsrcFileRefnum *ref);
// Opens a resource file from an open file (its header at offset 0, else at
// the offset in the file's last four bytes, as behind a built executable) or
// from a memory image (file null, mode kRsrcOpenReadOnly): an AZ handle
// holding a whole resource file. The header's areas are bounded by the size
// of the file or image and the map is checked whole before anything uses
// it; a read-only file's data area is read into memory at open when it is
// small and starts the file, else mapped.
// Returns: mgNoErr and *ref; mgErrArg for bad arguments;
// mgErrRsrcFileNotFound when there is no valid resource file; mgErrMemFull;
// file errors as returned.
// Side effects: the file belongs to the resource file from now on: it is
// closed with it, or at once when opening fails. An image belongs to the
// resource file on success and stays the caller's on failure. Nothing stays
// registered on failure.
MgErr ROpenFileRefnum(File file, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator,
                      UHandle image);
// Issues a single-file refnum with the given payload words.
// Returns: mgNoErr; mgErrMemFull when the jar refuses.
MgErr RMakeRsrcFileRefnum(RsrcFileRefnum *ref, int32 unused, File file, UHandle mapH, UPtr map,
                          void *region, UPtr dataBase, size_t regionLen);
// Type and creator (either may be null; both cleared first) of the resource
// file at path: its header at offset 0, else at the offset in its last four
// bytes. Only a regular file is opened, never so that it could block.
// Returns: mgNoErr; mgErrRsrcFileNotFound when there is no valid header or
// the file is too short; mgErrFileIO for anything but a regular file; file
// errors as returned.
MgErr RGetFileType(FPath path, uint32 *type, uint32 *creator);
// The modification date of the file (of the refnum's open file when one is
// given, the refnum being checked first); a null date is an internal error.
MgErr RGetModDate(FPath path, RsrcFileRefnum ref, uint32 *date, int32 *locked);
// The modification date of what the refnum gives: for a file read whole at
// its open, whose every resource comes from that copy, the date and write
// protection the file had when it was read (no call to the system); else
// RGetModDate's answer.
MgErr RGetHeldModDate(FPath path, RsrcFileRefnum ref, uint32 *date, int32 *locked);

// ---- Reading ----
//
// A loaded resource's handle stays the file's: RRelease frees it, RDetach
// hands it to the caller, closing the file frees it. Callers never dispose an
// attached handle. Every output is cleared first.

// The resource of a type and id, loaded on first use (the same handle on
// every call until it is released).
// Returns: mgNoErr; mgErrRsrcNotFound when there is none; mgErrEOF when its
// item runs past the data area; mgErrMemFull.
MgErr RGet(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h);
// The first resource of the type, in id order, whose name equals name.
// Returns: as RGet; mgErrArg for a null name.
MgErr RGetNamed(RsrcFileRefnum ref, uint32 type, ConstPStr name, UHandle *h);
// The index-th resource (from 1, id order) of a type.
// Returns: as RGet; mgErrRsrcNotFound for an index outside the count.
MgErr RGetInd(RsrcFileRefnum ref, uint32 type, int32 index, UHandle *h);
// The number of resources of a type (0 when none).
MgErr RCount(RsrcFileRefnum ref, uint32 type, int32 *count);
MgErr RCountTypes(RsrcFileRefnum ref, int32 *count);
// The index-th type (from 1, type-list order).
// Returns: mgNoErr; mgErrRsrcNotFound outside the count (*type is then 0).
MgErr RGetIndType(RsrcFileRefnum ref, uint32 *type, int32 index);
MgErr RGetString(RsrcFileRefnum ref, int32 id, UHandle *h);
// Copies item index (from 1) of 'STR#' id into buf (256 bytes), emptied
// first. The resource stays loaded.
// Returns: mgNoErr; mgErrRsrcNotFound when the resource is missing or the
// index outside its count; mgErrEOF when its strings run past its body;
// RGet's errors.
MgErr RGetIndString(RsrcFileRefnum ref, PStr buf, int32 id, int32 index);
// Item index (from 1) of 'LST#' id as a new AZ handle {length, bytes} owned
// by the caller.
// Returns: as RGetIndString; mgErrMemFull when the handle cannot be made.
MgErr RGetIndLString(RsrcFileRefnum ref, LStrHandle *h, int32 id, int32 index);
// A flattened path stored as a resource of any type, as a new path (a stored
// null path gives null). The resource's copy is freed again when this call
// loaded it.
// Returns: mgNoErr; mgErrMemCorrupt when the bytes do not hold a whole path;
// mgErrMemFull when memory for the path fails; RGet's errors.
MgErr RGetPath(RsrcFileRefnum ref, uint32 type, int32 id, FPath *path);
// Item index (from 1) of 'PTH#' id as a new path. The resource's copy is
// freed again when this call loaded it.
// Returns: mgNoErr; mgErrRsrcNotFound when missing or outside the count;
// mgErrMemCorrupt when an item up to the chosen one is not a whole 'PTH0'
// record; RGet's errors.
MgErr RGetIndPath(RsrcFileRefnum ref, FPath *path, int32 id, int32 index);

// ---- Loaded resources (by handle) ----
//
// Each finds the resource that holds h among all open files and gives
// mgErrRsrcNotFound when h is null or attached to none.

// Id, type and name (empty when unnamed) of a loaded resource; on failure
// 0, 0 and the empty name.
MgErr RGetInfo(UHandle h, int32 *id, uint32 *type, PStr name);
MgErr RGetAttrs(UHandle h, uint32 *attrs);
// The loaded copy's size; -1 on failure.
MgErr RSize(UHandle h, int32 *size);
MgErr RLoad(UHandle h);
// Frees the file's copy of a resource; the next RGet loads a new one.
// Returns: mgNoErr; mgErrRsrcNotFound. A resource marked changed is an
// internal error (mgErrArg when it returns) and stays attached.
MgErr RRelease(UHandle h);
// Hands a resource's handle to the caller; the next RGet loads a new copy.
// Returns: as RRelease.
MgErr RDetach(UHandle h);
// RGet and RDetach of the handle it gives, in one hold of the lock: the
// caller owns *h. Returns: as RGet; mgErrArg (*h null, the handle still the
// file's) for a resource marked changed, an internal error.
MgErr RGetDetached(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h);

// ---- Changing and writing ----
//
// Changes are made in the map in memory; the file changes when it is updated
// (RUpdateFile) or closed. A file opened read-only refuses every change with
// mgErrFilePerm. Only a resource file that begins at the start of its file is
// written (mgErrFilePerm for an appended one).

// Creates an empty resource file (the bare 32-byte header) with the given
// permission bits; an existing file is replaced only when replace is set.
// The file is not opened as a resource file.
// Returns: mgNoErr; mgErrDupPath when the file exists and replace is 0; the
// first error of creating or writing, else that of closing.
// Side effects: a file made that could not be written or closed (a full
// disk) is removed again, so nothing is left at path (a replaced file's old
// contents were gone by then).
MgErr RCreateFile(FPath path, int32 replace, uint32 creator, uint32 type, int32 permissions);
// Replaces type and creator in the header at the start of a resource file.
// Returns: mgNoErr; mgErrRsrcFileNotFound when the file does not begin with
// a valid header; mgErrEOF for a file shorter than a header; other file
// errors as returned.
MgErr RSetFileType(FPath path, uint32 type, uint32 creator);
// Adds h as a new resource (type, id, optional name) of the file, marked
// changed; it becomes the last-found resource.
// Returns: mgNoErr; mgErrRsrcAdd for a null handle, a handle that is already
// a resource of an open file, or an id the type already has; mgErrMemFull
// when the map cannot grow.
// Side effects: on success h belongs to the file; on failure it stays the
// caller's and the map is unchanged.
MgErr RAdd(UHandle h, RsrcFileRefnum ref, uint32 type, int32 id, ConstPStr name);
// Removes the resource that holds h from whichever open file holds it (ref
// is only checked). The item's bytes leave the file at its next update.
// Returns: mgNoErr; mgErrRsrcAdd for a null handle; mgErrRsrcNotFound when h
// is no resource or the resource is protected.
// Side effects: on success h passes to the caller.
MgErr RRemove(UHandle h, RsrcFileRefnum ref);
// Marks an attached resource changed, so the next update writes its data.
// Returns: mgNoErr; mgErrRsrcNotFound when h is no resource.
MgErr RChanged(UHandle h);
// Replaces the attribute word of an attached resource.
// Returns: mgNoErr; mgErrRsrcNotFound when h is no resource.
MgErr RSetAttrs(UHandle h, uint32 attrs);
// An id that the type does not use yet in the file: kRsrcFirstUniqueID in a
// file without resources; otherwise the counter's value, or the first id
// above it that the type does not use. The counter (shared by all files and
// types) advances by one per id given and never stays below
// kRsrcFirstUniqueID.
// Returns the id; kRsrcNoUniqueID when ref is not one open resource file or
// every id from the counter up to kRsrcLastUniqueID is taken.
int32 RUniqueID(RsrcFileRefnum ref, uint32 type);
// Writes a changed resource's data now, behind everything the file holds;
// the old header and map stay valid and the map stays marked changed, so the
// next update writes it. An unchanged resource is left alone.
// Returns: mgNoErr; mgErrRsrcNotFound when h is no resource; mgErrFileIO when
// the file would outgrow the offsets of the format; file errors.
// Side effects: on failure the file is cut back to its former length and the
// resource stays marked changed.
MgErr RWrite(UHandle h);
// Extends the file at its end by count bytes, so that a full disk shows
// before a large change rather than half way through it.
// Returns: mgNoErr; mgErrArg for a negative count; mgErrFileIO when the file
// would outgrow the offsets of the format; mgErrMemFull; file errors.
// Side effects: on failure the file is cut back to its former length.
MgErr RPreAllocFile(RsrcFileRefnum ref, int32 count);
// Writes all changes of the file: its complete new image replaces the old
// file (FReplaceBeginOpen), and only then does the map take the new offsets
// and lose its changed bits. Nothing happens when the map is unchanged.
// Returns: mgNoErr; mgErrFileIO when the file would outgrow the offsets of
// the format; mgErrMemFull; mgErrEOF for an item that runs past the old data
// area; the file manager's errors.
// Side effects: on any failure the old file, the map and every attached
// handle are as they were, so the update can be repeated.
MgErr RUpdateFile(RsrcFileRefnum ref);
// Writes all changes (RUpdateFile), then frees every attached handle and all
// the open file holds, and closes it.
// Returns: mgNoErr or the error of closing the file; when writing fails, its
// error, and the file stays open with its refnum valid and its changes kept.
MgErr RCloseFile(RsrcFileRefnum ref);
}
