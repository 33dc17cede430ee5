// Stored fonts: the font stash (one font as a self-contained record, in
// recorded pictures, panel objects and 'FREC' resources) and a VI's font
// table ('FTAB' 128), with the font map that turns the stored font numbers of
// a resource file into live fonts. Used by text records, pictures and the VI
// loader; the user-interface thread only. Every stored form comes from a file
// and is checked before it is used.
#pragma once

#include <cstddef>

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"

// A font stash as it is stored (big-endian, no padding): the record takes
// length bytes, 9 plus the name's length.
struct FontStash {
    uint8 length;      // 9 + name length
    uint8 version;     // kFontStashVersion
    be16 size;
    be16 style;        // the low five style bits only
    be16 weight;
    uint8 name[256];   // Pascal string
};
static_assert(alignof(FontStash) == 1 && offsetof(FontStash, size) == 2);
static_assert(offsetof(FontStash, style) == 4 && offsetof(FontStash, weight) == 6);
static_assert(offsetof(FontStash, name) == 8 && sizeof(FontStash) == 264);

constexpr uint8 kFontStashVersion = 3;
constexpr int32 kFontStashHeader = 9;        // the record without the name's characters
constexpr int32 kFontStashLongestName = 244; // a longer name is stored as "0"

// The fixed start of an 'FTAB' resource, and its entries.
struct FontTableHeader {
    be32 flags;          // kFontTableMetrics; low byte the table version
    be16 leading;        // entries of the saving system's standard fonts
    be16 count;          // all entries
};
static_assert(alignof(FontTableHeader) == 1 && sizeof(FontTableHeader) == 8);
static_assert(offsetof(FontTableHeader, leading) == 4 && offsetof(FontTableHeader, count) == 6);

struct FontTableEntry {
    be32 nameOffset;     // Pascal string from the resource's start; 0 none
    be16 size;           // kFontTableNotStored: not stored
    be16 style;          // kFontTableStyleNotStored: not stored
    be16 weight;         // kFontTableNotStored: not stored
    be16 narrowHeight;   // with metrics: line height of the narrow sample
    be16 narrowWidth;    // with metrics only (entries of 16 bytes)
    be16 wideWidth;      // with metrics only
};
static_assert(alignof(FontTableEntry) == 1 && sizeof(FontTableEntry) == 16);
static_assert(offsetof(FontTableEntry, size) == 4 && offsetof(FontTableEntry, style) == 6);
static_assert(offsetof(FontTableEntry, weight) == 8 && offsetof(FontTableEntry, narrowHeight) == 10);
static_assert(offsetof(FontTableEntry, narrowWidth) == 12 && offsetof(FontTableEntry, wideWidth) == 14);

constexpr uint32 kFontTableType = FourCC("FTAB");
constexpr int32 kFontTableId = 128;
constexpr uint32 kFontStashType = FourCC("FREC");
constexpr int32 kFontTableMetrics = 0x10000;   // 16-byte entries with metrics
constexpr int32 kFontTableVersion1 = 1;        // the low byte of the flags
constexpr int32 kFontTableEntryNoMetrics = 12;
constexpr int32 kFontTableEntryMetrics = 16;
constexpr int16 kFontTableNotStored = -32768;
constexpr int32 kFontTableStyleNotStored = 0x8000;
constexpr int32 kFontTableStyleConvert = 0x400;  // version 1: stored runs need conversion

// The samples whose measures a table entry with metrics carries.
constexpr char kFontNarrowSample[] = "abcdefghijklnopqrstuvxyzIJ0123456789,.;-";
constexpr char kFontWideSample[] = "mwABCDEFGHKLMNOPQRSTUVWXYZ+";

// Flags of a font map element.
constexpr int32 kFontMapConvert = 1;   // the font's stored text runs need conversion

extern "C" {
// The live standard fonts a VI's font table is checked against: the
// application, system and dialog fonts, and their number (3 while the
// application runs, 0 otherwise). The application's start-up fills them.
extern FontId gQBFonts[3];
extern int16 gNumQBFonts;

// Writes the stash of a font; an invalid font writes the application font and
// sets kTextStatusBadFont. A name longer than kFontStashLongestName is
// stored as "0" with the font's own size, style and weight.
void TStashFont(FontId font, FontStash *out);
// The font a stash describes, with a reference added. A stash whose length
// is below 10 or does not cover its name is refused: the application font
// (a reference added) and kTextStatusBadFont.
FontId TUnstashFont(const FontStash *stash);
// The same for a stash read from a file: size is the number of bytes
// available at stash, which the stash must not pass.
FontId TUnstashFontIn(const void *stash, int32 size);
// The font of the stash in resource 'FREC' id of the file, with a reference
// added. A missing resource gives font 0 (a reference added) and status
// kTextStatusStdKept; a malformed one the application font and
// kTextStatusBadFont.
FontId TLoadFont(RsrcFileRefnum file, int32 id);

// Reads the file's 'FTAB' 128, builds a new font map from it with the live
// fonts as candidates for entries whose size, style or weight was not
// stored, and compares the table's leading entries with the live standard
// fonts (count of them): the verdict is in gTextStatus (kTextStatusNameDiffers,
// kTextStatusMetrics, kTextStatusFallback).
// Returns: mgNoErr; the read error when there is no table (adding
// kTextStatusNameDiffers for a non-zero count); mgErrArg for a malformed
// table (no map then); mgErrMemFull.
MgErr TLoadFontTable(RsrcFileRefnum file, const FontId *live, int32 count);
// The live font of element index of the file's font map, with a reference
// added; the map is built from the file's table unless it was built from
// that file already. The application font when the file has no table or a
// malformed one, and with a debug line when the element is empty or outside
// the map.
FontId TLoadFontReference(RsrcFileRefnum file, int32 index);
// Makes sure the font map is the file's (built without candidates unless it
// was built from that file already), as text records do before mapping
// their stored fonts.
// Returns: as TLoadFontTable, without its comparison.
MgErr TFontMapUse(RsrcFileRefnum file);
// Element index of the current map: its font (no reference added; -1 for an
// empty slot) and flags. Returns false when there is no map or the index is
// outside it.
bool TFontMapElement(int32 index, FontId *font, int32 *flags);
// Releases the map's fonts and forgets the map.
void TDisposeFontMap(void);
}
