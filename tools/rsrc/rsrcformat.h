// The stored records of a resource file and of the trailer behind a built
// program, as the resource compiler and the append step write them. Both are
// big-endian images; the run-time reader has its own copy of the layout.
#pragma once

#include "bigendian.h"
#include "manager.h"

namespace qbrc {

// First 32 bytes of a resource file; the map starts with a copy of it.
struct RsrcFileHeader {
    beFourCC magic;       // 'RSRC'
    be16 lineEnd;         // 0x0D0A
    be16 version;         // 3
    beFourCC fileType;
    beFourCC creator;
    ube32 mapOffset;      // from the first byte of the resource file
    ube32 mapLength;      // 0 when the file holds no resources
    ube32 dataOffset;     // 32
    ube32 dataLength;
};
static_assert(sizeof(RsrcFileHeader) == 32);
static_assert(offsetof(RsrcFileHeader, mapOffset) == 16);
static_assert(offsetof(RsrcFileHeader, dataLength) == 28);

// The fixed start of the map; the type list follows at offset 52.
struct RsrcMapHeader {
    RsrcFileHeader header;
    be32 reserved;
    be32 refnum;          // replaced when the file is opened
    be32 flags;           // replaced when the file is opened
    be32 typeListOffset;  // from the start of the map
    be32 nameListOffset;  // from the start of the map; 0 when nothing is named
};
static_assert(sizeof(RsrcMapHeader) == 52);
static_assert(offsetof(RsrcMapHeader, typeListOffset) == 44);

struct RsrcTypeEntry {
    beFourCC type;
    be32 countMinus1;
    be32 refListOffset;   // from the start of the type list (its count word)
};
static_assert(sizeof(RsrcTypeEntry) == 12);

struct RsrcRefEntry {
    be32 id;
    be32 nameOffset;      // into the name list; -1 when unnamed
    ube32 attributes;
    ube32 dataOffset;     // from the start of the data area
    ube32 handle;         // cleared when the file is opened
};
static_assert(sizeof(RsrcRefEntry) == 20);

// The last 20 bytes of a built program.
struct AppTrailer {
    beFourCC magic;       // 'APPB'
    be32 version;         // 3
    be32 reserved;
    be32 flags;           // bit 0: a built application
    ube32 rsrcOffset;     // where the appended resource file begins
};
static_assert(sizeof(AppTrailer) == 20);
static_assert(offsetof(AppTrailer, rsrcOffset) == 16);

constexpr int16 kRsrcLineEnd = 0x0D0A;
constexpr int16 kRsrcVersion = 3;
// The map's flags word as the system's own writer leaves it on disk.
constexpr int32 kRsrcMapChanged = 0x20;
// Attribute bit that marks a resource whose data is still to be written; it
// belongs to a file being edited and never stands in a written file.
constexpr uint32 kRsrcAttrChanged = 0x2;
constexpr uint32 kRsrcAttrProtected = 0x8;

constexpr int32 kAppTrailerVersion = 3;
constexpr int32 kAppTrailerReserved = 0x005DC000;
constexpr int32 kAppTrailerBuiltApp = 0x1;

// Whether 32 bytes are a resource-file header the reader accepts.
inline bool RsrcHeaderValid(const RsrcFileHeader &h) {
    if (h.magic != FourCC("RSRC")) return false;
    return (h.version >= 3 && h.lineEnd == kRsrcLineEnd) || h.version == 2;
}

}  // namespace qbrc
