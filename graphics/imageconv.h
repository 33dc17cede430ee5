// Pixel conversion between the program's own image data and X: image data
// (big-endian, leftmost pixel in the most significant bits) becomes an X
// pixmap of the port's depth, scaled on the way; pixmaps are read back into
// any of the program's forms; colour tables are converted; colour data is
// dithered to black and white. Used by the image manager, the bitmap player
// and the picture builders. User-interface thread only. Include after the
// project's own headers (see xdoor.h).
//
// The program's forms, by depth (bytes per row of a w-pixel row):
//   1: 1 = black, ((w + 15) / 16) x 2;  4: palette indexes, high nibble
//   first, ((w + 3) / 4) x 2;  8: palette indexes, w rounded up to even;
//   16: 5-5-5 red, green, blue, big-endian, 2 x w;  24: red, green, blue
//   bytes, 3 x w;  32 (read-back only): a zero byte, red, green, blue.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/xdoor.h"

// Bytes per row of w pixels of the program's form at depth (1, 4, 8, 16,
// 24 or 32); 0 for another depth or w below 1.
int64 IConvRowBytes(int32 depth, int64 w);

// The largest pixmap side the X protocol can carry.
constexpr int32 kMaxXPixmapSide = 32767;

extern "C" {
// An X pixmap of the current port's depth (the default screen's when there
// is no port) holding the data (source width x height pixels at source
// depth 1, 4, 8, 16 or 24) scaled to target width x height by nearest
// neighbour: target column i takes source column i x source width / target
// width rounded half up, at most the last (3 columns to 5: 0, 1, 1, 2, 2),
// and rows likewise. table (count entries, or null) gives the colours of 4- and
// 8-bit indexes; without it the system palette of the source depth does.
// A 1-bit source gives a 1-bit pixmap (1 = foreground); on a 1-bit port
// deeper sources are dithered to one first. Null data gives an empty pixmap
// of the source size, 1 bit deep on a 1-bit screen, else at the source
// depth.
// Returns: the pixmap, or 0 for another depth, a size below 1 or above
// kMaxXPixmapSide, a port depth with no upload form (4), memory that cannot
// be had, or a server that refuses the pixmap (its error is caught).
unsigned long CreateXHostData(const void *data, int32 srcWidth, int32 srcHeight, int32 width,
                              int32 height, int32 srcDepth, const DBitsColor *table, int32 count);
// A new pixmap of the drawable's screen, width x height at depth 1, 8, 16
// or 24, holding data: rows of the program's upload form (depth 1: the
// width rounded up to pad bits; 8: one byte a pixel, rows of even length;
// 16: two bytes a pixel, big-endian; 24: four bytes (0, then the pixel
// big-endian) when gBitsPerPixel is 32, else three).
// Returns: the pixmap; 0 for a size below 1 or above kMaxXPixmapSide,
// another depth, or a refused pixmap.
unsigned long OurXCreatePixmapFromData(Display *display, unsigned long drawable, const void *data,
                                       int32 width, int32 height, int32 depth, int32 pad);
// XFreePixmap when pixmap is not 0.
void FreeHostData(unsigned long pixmap);
// Whether CreateXHostData lays converted rows out in the server's byte order
// (on by default; tests compare it with rows that Xlib converts).
void SetUploadInServerOrder(bool on);

// Reads a pixmap image's pixels. *depth 0 means the pixmap's depth; an
// empty *r means the pixmap's rectangle (both written back). *rowBytes 0
// and *size 0 are computed from the depth and the rectangle (and written
// back). With buffer (null: only the sizes are answered) the rectangle's
// pixels are converted into it; with colours (null: none) the colours of
// the depth's indexes: 256 at depth 8, 16 at 4, white and black at 1.
// Returns: 0; 1 for an image that is not a pixmap, a depth other than 0, 1,
// 4, 8, 16, 24 or 32, a rectangle reaching outside the pixmap, row bytes
// below the width's need, rows x row bytes above *size, or a pixmap the
// server cannot read.
int32 IGetHostBits(ImageID id, int32 unused, int32 *depth, Rect *r, int32 *rowBytes, int32 *size,
                   void *buffer, DColor *colours);
// Writes data (rows of rowBytes bytes in the program's form at depth) into
// the pixmap image's rectangle r: the inverse of IGetHostBits.
// Returns: 0; 1 for an image that is not a pixmap, a rectangle that does
// not lie inside the pixmap's, another depth, row bytes below the width's
// need, or a write the server refuses.
int32 IPutHostBits(ImageID id, int32 unused, int32 depth, const Rect *r, int32 rowBytes,
                   const void *data, int32 unused2);

// Copies the wanted rectangle of source data (whose top-left pixel is the
// source rectangle's top-left) into target rows, converting between the
// program's forms when the depths differ. The wanted rectangle must lie
// inside the source rectangle (else nothing is copied); the target row
// bytes must cover the wanted width.
void GetBits(const void *source, void *target, const Rect *sourceRect, const Rect *wanted,
             int32 sourceDepth, int32 targetDepth, int32 sourceRowBytes, int32 targetRowBytes);
// Reverses the bit order of each of n bytes (target may be source).
void XSwapBits(const uint8 *source, uint8 *target, int32 n);
// DColor of each colour-table entry: the high byte of each channel.
void ConvertMacCTToDColor(const DBitsColor *table, int32 count, DColor *out);
// Gray of each colour: red/4 + red/8 + green/2 + blue/8.
void ConvertRGBTableToGrayTable(const DColor *table, uint8 *gray, int32 count);
// Ordered dither of 4-, 8-, 16- or 24-bit data (width x height, rows of the
// program's form) into 1-bit rows (1 = black, rows of ((width + 15) / 16) x
// 2 bytes). 4- and 8-bit indexes take their colours from table (count
// entries; an index beyond it is black).
// Returns: the pixels dithered per row; 0 for another depth.
int32 DitherColorToBW(int32 depth, const void *source, void *target, int32 width, int32 height,
                      const DColor *table, int32 count);
// Maps 24-bit data to palette indexes of the given depth (rows padded to
// even) and fills count colour-table entries (at most 256) with the colours
// of palette indexes 0 to count - 1.
void Reduce24To8Bits(int32 depth, const void *source, void *target, int32 width, int32 height,
                     DBitsColor *table, int32 count);
}

// ---- For the image manager ----

// The pixels of a pixmap of the given rectangle and depth, as IGetHostBits
// reads them; the arguments and results are IGetHostBits's.
int32 IGetPixmapBits(unsigned long pixmap, const Rect &pixRect, int32 pixDepth, int32 *depth, Rect *r,
                     int32 *rowBytes, int32 *size, void *buffer, DColor *colours);
// Writes into a pixmap of the given rectangle and depth, as IPutHostBits.
int32 IPutPixmapBits(unsigned long pixmap, const Rect &pixRect, int32 pixDepth, int32 depth, const Rect *r,
                     int32 rowBytes, const void *data);

// What a read-back of an X image is turned into (deep pixels through the
// image's own masks when it has them, else the default visual's).
enum XImageForm : int32 {
    kXFormBits1,     // 1-bit rows, 1 = black (the screen's black pixel)
    kXFormMIndex8,   // 8-bit system-palette indexes (X pixels through gXToDIdx)
    kXFormRGB24,     // red, green, blue bytes through the visual's masks
    kXFormRaw,       // the pixel values themselves at depth 1, 4 or 8
};
// The one reading of server images: converts the x, y, width x height part
// of image into rows of rowBytes bytes at out in the form (kXFormRaw packs
// at rawDepth bits per pixel, most significant first), reading the image's
// byte order, bit order, bits per pixel and the default visual's masks.
// Returns: false for a form the image's depth cannot give.
bool XImageToForm(const XImage *image, int32 x, int32 y, int32 width, int32 height, XImageForm form,
                  int32 rawDepth, uint8 *out, int64 rowBytes);

// Frees the image manager's shared contexts of uploads and cursors and
// forgets the arrow cursor (for a display that closes).
void IConvFinish();

// ---- Cursors ----

// The X cursor of a 68-byte 'CURS' record (16 rows of 16 bits of image, 1 =
// black, 16 rows of mask, int16 hot spot v and h, big-endian), in the
// colours of gCursorColors; every black pixel shows, whatever the mask. A
// hot spot outside the 16 x 16 square is moved to its nearest edge.
// Returns: the cursor; 0 without a display or when the server refuses it.
unsigned long IMakeXCursor(const uint8 *curs);
// Forgets the arrow cursor (its display closed).
void IForgetArrowCursor();
extern "C" {
// The X cursor of a cursor image; -1 gives the standard arrow (made once).
// A bad id, another kind or a cursor image without an X cursor is an
// internal error (answer 0).
unsigned long IGetHostCursor(ImageID id);
}
