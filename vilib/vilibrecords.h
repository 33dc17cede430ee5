// The stored records of a VI library file: the directory 'ADir' 0 with its
// entries, the zero-suppressed member 'CPRF', and the palette menus 'PLM2',
// 'CPST' and the older 'PALM'. Read by exec/vilib.cpp, written by
// exec/vilibwrite.cpp; the fields only, every bound is checked by the users.
#pragma once

#include <cstddef>

#include "exec/virecbits.h"
#include "platform/bigendian.h"
#include "platform/manager.h"

// ---- File and resource types ----

constexpr uint32 kVILibFileType = FourCC("QBAR");
constexpr uint32 kVILibCreator = FourCC("QRBT");

constexpr uint32 kVILibDirType = FourCC("ADir");
constexpr int32 kVILibDirId = 0;
constexpr uint32 kVILibMemberType = FourCC("CPRF");
constexpr uint32 kVILibPaletteType = FourCC("PLM2");
constexpr uint32 kVILibPaletteNamesType = FourCC("CPST");  // a panel's 'CPST' is another record (kRsrcKindCPST)
constexpr uint32 kVILibOldPaletteType = FourCC("PALM");

// Kinds of member (the entry's four-character file type): a VI, a custom
// control and an external subroutine are kRsrcKindQBIN, kRsrcKindQBCC and
// kRsrcKindQBSB (exec/virecbits.h); a run-time menu is this one.
constexpr uint32 kVILibKindMenu = FourCC("RMNU");

// ---- Directory ----

// The start of 'ADir' 0; the entries follow back to back.
struct VILibDirHeader {
    be32 zero0;          // 0
    beFourCC magic;      // 'adir'
    be32 version;        // 2
    be32 zero12;         // 0
    be32 zero16;         // 0
    be32 count;          // number of entries
};
static_assert(sizeof(VILibDirHeader) == 24 && alignof(VILibDirHeader) == 1);
static_assert(offsetof(VILibDirHeader, magic) == 4 && offsetof(VILibDirHeader, version) == 8);
static_assert(offsetof(VILibDirHeader, count) == 20);

constexpr uint32 kVILibDirMagic = FourCC("adir");
constexpr int32 kVILibDirVersion = 2;

// One directory entry; the member's name follows as a Pascal string,
// zero-padded to a multiple of 4 (VILibDirEntrySize).
struct VILibDirEntry {
    be32 id;             // the id of the member's resources
    beFourCC kind;       // kRsrcKindQBIN, ...
    be32 version;        // file version
    be32 flags;          // kVILibTopLevel; other bits kept as found
    be32 reserved16;     // 0
    be32 reserved20;     // 0
    ube32 modDate;       // seconds since 1904
    ube32 createDate;    // seconds since 1904
    // uint8 name[]: Pascal string, padded
};
static_assert(sizeof(VILibDirEntry) == 32 && alignof(VILibDirEntry) == 1);
static_assert(offsetof(VILibDirEntry, kind) == 4 && offsetof(VILibDirEntry, version) == 8);
static_assert(offsetof(VILibDirEntry, flags) == 12 && offsetof(VILibDirEntry, reserved16) == 16);
static_assert(offsetof(VILibDirEntry, reserved20) == 20 && offsetof(VILibDirEntry, modDate) == 24);
static_assert(offsetof(VILibDirEntry, createDate) == 28);

// Entry flag: a top-level VI, opened at the launch of a built application.
constexpr int32 kVILibTopLevel = 0x10;

// The stored size of an entry whose name has nameLen bytes.
constexpr size_t VILibDirEntrySize(size_t nameLen) { return 36 + 4 * (nameLen / 4); }
// The name of an entry (its Pascal string).
inline uint8 *VILibDirEntryName(VILibDirEntry *e) { return reinterpret_cast<uint8 *>(e) + sizeof(VILibDirEntry); }
inline const uint8 *VILibDirEntryName(const VILibDirEntry *e) {
    return reinterpret_cast<const uint8 *>(e) + sizeof(VILibDirEntry);
}

// ---- Member ----

// The start of a 'CPRF' member: the uncompressed length; ceil(length / 8)
// flag bytes and the stored bytes follow (platform/qbcompress.h).
struct VILibMemberHeader {
    ube32 length;
};
static_assert(sizeof(VILibMemberHeader) == 4 && alignof(VILibMemberHeader) == 1);

// ---- Palettes ----

// Palette ids: -1 VIs ("paletteMenu"), -2 controls ("ctlMenu"); the older
// 'PALM' of each has id 0 or 1.
constexpr int32 kVILibVIPalette = -1;
constexpr int32 kVILibControlPalette = -2;
constexpr int32 kVILibOldVIPalette = 0;
constexpr int32 kVILibOldControlPalette = 1;

// The start of 'PLM2' and of the older 'PALM'; entries follow back to back.
struct VILibPaletteHeader {
    be16 columns;
    be16 count;
};
static_assert(sizeof(VILibPaletteHeader) == 4 && alignof(VILibPaletteHeader) == 1);
static_assert(offsetof(VILibPaletteHeader, count) == 2);

// One 'PLM2' entry; a Pascal name padded with a zero byte to an even length
// follows (VILibPaletteEntrySize).
struct VILibPaletteEntry {
    be16 id;             // member id; 0 a free slot
    uint8 flags;         // kVILibPaletteChanged cleared when the member is replaced
    uint8 kind;          // kVILibPaletteKindVI, kVILibPaletteKindControl
    be32 link;           // kVILibPaletteLinkHere; 0 in a free slot
    // uint8 name[]: Pascal string, padded to even
};
static_assert(sizeof(VILibPaletteEntry) == 8 && alignof(VILibPaletteEntry) == 1);
static_assert(offsetof(VILibPaletteEntry, flags) == 2 && offsetof(VILibPaletteEntry, kind) == 3);
static_assert(offsetof(VILibPaletteEntry, link) == 4);

constexpr uint8 kVILibPaletteChanged = 0x80;
constexpr uint8 kVILibPaletteKindVI = 5;
constexpr uint8 kVILibPaletteKindControl = 1;
constexpr int32 kVILibPaletteLinkHere = -1;

// One older 'PALM' entry; a Pascal name padded to even follows.
struct VILibOldPaletteEntry {
    be16 strId;          // id of a 'STR#' whose item 1 is the member's name; 0 none
    uint8 flags;
    uint8 kind;
    // uint8 name[]: Pascal string, padded to even
};
static_assert(sizeof(VILibOldPaletteEntry) == 4 && alignof(VILibOldPaletteEntry) == 1);
static_assert(offsetof(VILibOldPaletteEntry, flags) == 2 && offsetof(VILibOldPaletteEntry, kind) == 3);

// The bytes of a Pascal name of nameLen bytes padded to an even length.
constexpr size_t VILibEvenPStrSize(size_t nameLen) { return (nameLen + 2) & ~size_t(1); }
constexpr size_t VILibPaletteEntrySize(size_t nameLen) {
    return sizeof(VILibPaletteEntry) + VILibEvenPStrSize(nameLen);
}
constexpr size_t VILibOldPaletteEntrySize(size_t nameLen) {
    return sizeof(VILibOldPaletteEntry) + VILibEvenPStrSize(nameLen);
}

// 'CPST': a be32 count, then that many Pascal strings back to back.
struct VILibNameListHeader {
    be32 count;
};
static_assert(sizeof(VILibNameListHeader) == 4 && alignof(VILibNameListHeader) == 1);
