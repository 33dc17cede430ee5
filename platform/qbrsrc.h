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

// The payload of a refnum. It lives inside the jar and stays put while the
// refnum is open.
struct RsrcFileRec {
    int32 kind;          // kRsrcSingleFile
    File file;           // the open file, or null for a memory image
    UHandle mapH;        // the AZ handle holding the map, or null when the
                         // map lies inside the memory image
    UPtr map;            // first byte of the map; refreshed whenever mapH is
                         // resized
    void *region;        // the read-only mapping of the data area, or the
                         // memory image's UHandle (file null), or null
    UPtr dataBase;       // first byte of the data area in memory, or null when
                         // items are read from the file
    size_t regionLen;    // length of the mapping or of the memory image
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

// ---- Start and end ----

// Reads the page size, creates the mutex and the jar; 2 when the jar cannot
// be made.
MgErr InitResourceMgr(void);
// Disposes the jar, the cookie-list handle and the mutex. Open files are not
// closed.
MgErr UninitResourceMgr(void);

// ---- The built application ----

// True when the executable carries a trailer whose flags say it is a built
// application. Computed once per process.
bool IsBoundApp(void);
// Reads the executable's last 20 bytes into trailer. 0 when all 20 were read,
// the magic is 'APPB', the version 3 and a resource header fits between the
// resource offset and the trailer; else 1.
int32 ReadAppMagic(AppTrailer *trailer);

// ---- Opening ----

// Opens the resource file at path (mode kRsrcOpenReadWrite or
// kRsrcOpenReadOnly, else 1). type and creator may be null.
MgErr ROpenFile(FPath path, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator);
MgErr ROpenAppResFile(FPath path, int32 mode, RsrcFileRefnum *ref);
// Opens a resource file from an open file, which then belongs to the resource
// file (closed with it, or at once when opening fails), or from a memory image
// (file null, mode kRsrcOpenReadOnly): an AZ handle holding a whole resource
// file, which belongs to the resource file on success and stays the caller's
// on failure.
MgErr ROpenFileRefnum(File file, int32 mode, RsrcFileRefnum *ref, uint32 *type, uint32 *creator,
                      UHandle image);
// Issues a single-file refnum with the given payload words; 2 when the jar
// refuses.
MgErr RMakeRsrcFileRefnum(RsrcFileRefnum *ref, int32 unused, File file, UHandle mapH, UPtr map,
                          void *region, UPtr dataBase, size_t regionLen);
// Type and creator of a resource file (its header at offset 0, else at the
// offset in its last four bytes); 13 when there is no valid header.
MgErr RGetFileType(FPath path, uint32 *type, uint32 *creator);
// The modification date of the file (of the refnum's open file when one is
// given).
MgErr RGetModDate(FPath path, RsrcFileRefnum ref, uint32 *date, int32 *locked);

// ---- Reading ----

// The resource of a type and id, loaded on first use; the handle stays the
// file's (see RRelease, RDetach). 15 when there is none.
MgErr RGet(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h);
MgErr RGetNamed(RsrcFileRefnum ref, uint32 type, ConstPStr name, UHandle *h);
// index counts from 1 in id order.
MgErr RGetInd(RsrcFileRefnum ref, uint32 type, int32 index, UHandle *h);
MgErr RCount(RsrcFileRefnum ref, uint32 type, int32 *count);
MgErr RCountTypes(RsrcFileRefnum ref, int32 *count);
// index counts from 1 in type-list order.
MgErr RGetIndType(RsrcFileRefnum ref, uint32 *type, int32 index);
MgErr RGetString(RsrcFileRefnum ref, int32 id, UHandle *h);
// Item index (from 1) of 'STR#' id into buf (256 bytes).
MgErr RGetIndString(RsrcFileRefnum ref, PStr buf, int32 id, int32 index);
// Item index (from 1) of 'LST#' id as a new AZ handle owned by the caller.
MgErr RGetIndLString(RsrcFileRefnum ref, LStrHandle *h, int32 id, int32 index);
// A flattened path stored as a resource of any type, as a new path.
MgErr RGetPath(RsrcFileRefnum ref, uint32 type, int32 id, FPath *path);
// Item index (from 1) of 'PTH#' id as a new path.
MgErr RGetIndPath(RsrcFileRefnum ref, FPath *path, int32 id, int32 index);

// ---- Loaded resources (by handle) ----

MgErr RGetInfo(UHandle h, int32 *id, uint32 *type, PStr name);
MgErr RGetAttrs(UHandle h, uint32 *attrs);
MgErr RSize(UHandle h, int32 *size);
MgErr RLoad(UHandle h);
// Frees the file's copy of a resource.
MgErr RRelease(UHandle h);
// Hands the resource's handle to the caller.
MgErr RDetach(UHandle h);

// ---- Changing and writing ----

MgErr RCreateFile(FPath path, int32 replace, uint32 creator, uint32 type, int32 permissions);
MgErr RSetFileType(FPath path, uint32 type, uint32 creator);
MgErr RAdd(UHandle h, RsrcFileRefnum ref, uint32 type, int32 id, ConstPStr name);
MgErr RRemove(UHandle h, RsrcFileRefnum ref);
MgErr RChanged(UHandle h);
MgErr RSetAttrs(UHandle h, uint32 attrs);
int32 RUniqueID(RsrcFileRefnum ref, uint32 type);
MgErr RWrite(UHandle h);
MgErr RPreAllocFile(RsrcFileRefnum ref, int32 count);
MgErr RUpdateFile(RsrcFileRefnum ref);
MgErr RCloseFile(RsrcFileRefnum ref);
}
