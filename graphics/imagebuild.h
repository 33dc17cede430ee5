// Pictures made from pixels: one-record recorded pictures (a single bitmap
// record) built from 8-bit indexed pixels, from an X window dump held in
// memory and from an X pixmap, and the colour count that renumbers a
// pixmap's pixels into a dense colour table. Used by the clipboard and
// printing paths. User-interface thread only. Include after the project's
// own headers (see xdoor.h).
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"

#include "graphics/color.h"
#include "graphics/image.h"
#include "graphics/xdoor.h"

// The header of an X window dump (100 bytes, big-endian).
struct XWDHeader {
    be32 headerSize;
    be32 fileVersion;
    be32 pixmapFormat;   // 1 XY, 2 Z
    be32 pixmapDepth;
    be32 pixmapWidth;
    be32 pixmapHeight;
    be32 xOffset;
    be32 byteOrder;      // 0 least significant first, 1 most
    be32 bitmapUnit;
    be32 bitmapBitOrder;
    be32 bitmapPad;
    be32 bitsPerPixel;
    be32 bytesPerLine;
    be32 visualClass;
    be32 redMask;
    be32 greenMask;
    be32 blueMask;
    be32 bitsPerRGB;
    be32 colormapEntries;
    be32 colourCount;
    be32 windowWidth;
    be32 windowHeight;
    be32 windowX;
    be32 windowY;
    be32 windowBorderWidth;
};
static_assert(sizeof(XWDHeader) == 100 && alignof(XWDHeader) == 1);

// A colour entry of an X window dump (12 bytes, big-endian).
struct XWDColour {
    be32 pixel;
    be16 red;
    be16 green;
    be16 blue;
    uint8 flags;
    uint8 pad;
};
static_assert(sizeof(XWDColour) == 12 && alignof(XWDColour) == 1);

// The layout of the bitmap record the builders write (offsets from the
// record's opcode).
constexpr int32 kBitsRecordDataLength = 6;   // int32 pixel-data length
constexpr int32 kBitsRecordBounds = 10;      // 4 x int16 (0, 0, height, width)
constexpr int32 kBitsRecordDepth = 18;       // int16
constexpr int32 kBitsRecordFore = 20;        // int32 DColor
constexpr int32 kBitsRecordBack = 24;        // int32 DColor
constexpr int32 kBitsRecordCount = 28;       // int16 colours - 1, 0 for no table
constexpr int32 kBitsRecordTableFlags = 30;  // int16, only with a table
constexpr int32 kBitsRecordTable = 32;       // 8-byte entries {0, red, green, blue}
constexpr int32 kBitsRecordPixelsNoTable = 30;

// PixmapToDSIM's flags.
enum : int32 {
    kPixmapDSIMFore = 0x1,      // the foreground argument counts
    kPixmapDSIMBack = 0x2,      // the background argument counts
    kPixmapDSIMColormap = 0x4,  // the colormap argument counts (else gColormap)
};

// Errors of the builders: mgErrMemFull when the picture's data or the image
// table's entry cannot be had, mgErrImageMemory when the picture's info
// record cannot; *out is 0 on failure and nothing stays allocated. The
// picture made holds the one bitmap record, its frame is (0, 0, height,
// width) and its entry owns its data.

// A picture of width x height 8-bit indexes (rows of the width rounded up
// to even) with the 256 colours of table, black on white.
// Returns: mgNoErr; mgErrArg for a size below 1 or above 32767, or null
// pixels or table; as above.
MgErr ICreatePictFrom8BitPixels(ImageID *out, int32 width, int32 height, const uint8 *pixels,
                                const DColor *table);
// A picture of an X window dump's pixels (dataSize bytes at data) at depth
// 1, 8 or 24, black on white, with the dump's colours (count entries) as its
// colour table at depths 1 and 8.
// Returns: mgNoErr; mgErrArg for another depth or a dump whose rows, sizes
// or pixel layout do not fit its data; as above.
MgErr ICreatePictFromWindowDump(ImageID *out, const XWDHeader *header, int32 unused, const uint8 *data,
                                int64 dataSize, int32 count, const XWDColour *colours);

extern "C" {
// A picture of an X pixmap of depth 1, 4 or 8 in its colours (depths 4 and
// 8: a table of the colours it uses, its pixels renumbered into it; depth 1:
// 1 for black). flags say which of fore, back and colormap count; a colour
// not given is black or white against the other.
// Returns: mgNoErr; mgErrNotSupported for another depth; mgErrArg when the
// pixmap cannot be read; as above.
MgErr PixmapToDSIM(ImageID *out, unsigned long pixmap, int32 flags, DColor fore, DColor back,
                   unsigned long colormap);
// Renumbers the pixel values that image (of the depth, at most 16) uses to
// 0, 1, ... in ascending order and puts in *list (freed with free) their
// colours from the colormap, in that order.
// Returns: the number of colours; 0 for depth 1 or above 16, or when memory
// runs out (*list null).
int32 CountColors(XImage *image, unsigned long colormap, int32 depth, XColor **list);
}
