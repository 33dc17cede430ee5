// Stand-in for the image table until the image manager exists: entries that
// record an image's kind, rectangle, depth, window and X drawable, the
// queries every drawing call needs (kind, depth, rectangle), and the port
// setting of ISetGPort for window images, pixmaps, recorded pictures and
// PostScript pages. The platform start-up makes the shared window image
// through it; the drawable tables and the window layer set the port with it.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/drawwind.h"

// An entry of the image table: 1 and up; 0 is no image. Only the low 16 bits
// of an id count.
typedef int32 ImageID;

// The kinds of image (ImageType); 0 is a free entry and 15 is not used.
enum ImageType : int16 {
    kImageFree = 0,
    kImageICON = 1,      // 32 x 32 icon, 1 bit
    kImageIcl4 = 2,      // 32 x 32 icon, 4 bits
    kImageIcl8 = 3,      // 32 x 32 icon, 8 bits
    kImageICNMask = 4,   // 32 x 32 mask, 1 bit
    kImageFamily = 5,    // icon family
    kImagePixmap = 6,    // off-screen X pixmap
    kImageSubImage = 7,  // rectangle of another image
    kImagePICT = 8,
    kImagePicture = 9,   // recorded picture
    kImagePicc = 10,     // picture callback
    kImageCursor = 11,
    kImageWDIB = 12,
    kImageWindow = 13,   // stands for a window
    PostScriptImage = 14,
    kImageWEMF = 16,
};

extern "C" {
// The number of entries of the table; 0 while there is none.
extern int32 gNImages;
}

// Makes the image table with room for n entries, all free. A table that
// cannot be made is a broken invariant (assertion).
void IInit(int32 n);
// Releases every image and the table.
void IFinish();
// Makes an image that stands for window (0 for none yet) and puts its id in
// *out.
// Returns: mgNoErr; mgErrArg for a null out; mgErrNotEnabled before IInit;
// mgErrMemFull when the table has no free entry.
MgErr ICreateWindowImage(ImageID *out, intptr_t window);
// The window that the window image id stands for, and whether id is one.
bool IWindowImageWindow(ImageID id, intptr_t *window);
// Points the window image id at window, the window that becomes the port
// through it. Another kind or a bad id is an internal error.
void ISetWindowImageWindow(ImageID id, WindHandle window);
// The number of entries the table has room for; 0 while there is no table.
int32 IImageTableSize();

// Makes an entry of the kind (neither free, 13 nor 15) with its rectangle
// (null: empty), depth and X drawable (a pixmap's X pixmap; 0 for none). The
// entry only records them: the caller keeps the drawable.
// Returns: mgNoErr with the id in *out; mgErrArg for a null out or another
// kind; mgErrNotEnabled before IInit; mgErrMemFull when the table is full.
MgErr ICreateStandInImage(ImageType kind, const Rect *rect, int32 depth, unsigned long drawable,
                          ImageID *out);
// Whether the low 16 bits of id name a used entry; never asserts.
bool IIsImage(ImageID id);

// Frees an entry made by ICreateStandInImage or ICreateWindowImage (the
// stand-in owns nothing else). A bad id is an internal error (assertion), as
// for every query below.
void IFreeStandInImage(ImageID id);

extern "C" {
// The kind; 0 after an assertion for a bad id.
int16 IGetType(ImageID id);
// Icons: 1, 4 or 8; a window image: its window's depth (the screen's for no
// window); pixmaps, pictures and PostScript pages: their own; other kinds 0.
int32 IGetDepth(ImageID id);
// The bounding rectangle: (0, 0, 32, 32) for icons and families; a window
// image: its window's bounds; cursors and kinds 12 and 15 leave *r unchanged;
// every other kind: its own rectangle.
void IGetRect(ImageID id, Rect *r);

// Makes the image and window the current port (gCurWind the window), (0,
// null) clearing it; one given without the other is an internal error.
// Fills gPort from the image: depth, black-and-white flag, origin and X
// drawable by kind (a pixmap moves the window's origin to its rectangle's
// top-left through the setOrigin hook; a window image takes the window's X
// window, the unlisted flag for the style outside the list, and the
// window's origin unless the window is dying; a recorded picture sets the
// recording flag), selects the drawable table (DSetQBDrawable), re-applies
// the clipping (ISetGPortClipping) and invalidates the pen.
void ISetGPort(ImageID id, WindHandle window);
// The current port's image and window; either out may be null.
void IGetGPort(ImageID *id, WindHandle *window);
// Re-applies the port's clipping: a window image clips to its window's
// visible-rect region (the setClipToVisible hook), any other image to its
// own rectangle (DSetClipRect). Nothing without a port.
void ISetGPortClipping(void);

// The window whose drawing an image opened on its window port took over, and
// that window's origin at the time; window null while there is none.
// Invalidations of that window count from the saved origin.
struct ISaveOriginRec {
    WindHandle window;
    Point origin;
};
extern ISaveOriginRec gSaveOrigin;
}
