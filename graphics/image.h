// The image manager: the table of every image the program draws or draws
// into (icons, icon families, cursors, pixmaps, recorded pictures, picture
// callbacks, sub-images, the window image, PostScript pages), loading images
// from resources and storing them back, creating and copying them, the
// stored 'DSIM' pictures, and the port setting. Used by the drawable tables,
// the window layer, the panel objects and compiled VIs (through the run-time
// table). User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/bigendian.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"

#include "graphics/color.h"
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

// The flags of an entry: who owns its data.
enum ImageFlag : int16 {
    // Word 1 is a resource handle the resource manager keeps: loaded with
    // RLoad when found absent, given back with RRelease.
    kImageRsrcKept = 0x0001,
    // The data handle is the image's, freed with AZDisposeHandle.
    kImageOwnsData = 0x0002,
    // Recorded picture: pens and fonts are recorded as raw numbers, without
    // definition records.
    kImagePictRawPens = 0x0008,
    // Recorded picture whose data handle is the caller's: never freed with
    // the image; a picture recording it stores a copy.
    kImagePictCallerData = 0x0010,
    // Argument of ICreatePict only, never stored: the caller's data handle
    // is an AZ handle rather than a DS handle.
    kImagePictAZData = 0x0020,
    // Recorded picture made as a copy for the picture that holds it: freed
    // with that picture, its data in whichever zone it lives.
    kImagePictOwnedCopy = 0x0040,
    // Recorded picture that copies every image drawn into it.
    kImagePictCopyAll = 0x0080,
};

// The resource types of the kinds that have one, beside the icon family's
// (kRsrcKindICON, kRsrcKindIcl4, kRsrcKindIcl8, kRsrcKindICNList of
// exec/virecbits.h).
constexpr uint32 kImageRsrcBMAP = FourCC("BMAP");
constexpr uint32 kImageRsrcPICT = FourCC("PICT");
constexpr uint32 kImageRsrcDSIM = FourCC("DSIM");
constexpr uint32 kImageRsrcPICC = FourCC("PICC");
constexpr uint32 kImageRsrcCURS = FourCC("CURS");
constexpr uint32 kImageRsrcWDIB = FourCC("WDIB");
constexpr uint32 kImageRsrcWEMF = FourCC("WEMF");

// Sizes of the stored image data.
constexpr int32 kIconDataSize = 128;    // 'ICON' and a mask: 32 rows of 4 bytes
constexpr int32 kICNDataSize = 256;     // 'ICN#': the icon, then its mask
constexpr int32 kIcl4DataSize = 512;    // 32 rows of 16 bytes
constexpr int32 kIcl8DataSize = 1024;   // 32 rows of 32 bytes
constexpr int32 kCursDataSize = 68;     // 'CURS'
constexpr int32 kIconSide = 32;

// A sub-image's rectangle of its parent, kept in place of words 1 and 2.
// Width and height are signed 8-bit: at most 127 x 127 pixels.
struct ImageSubRect {
    int16 parent;
    int16 left;
    int16 top;
    int8 width;
    int8 height;
};

// An entry of the table, native. The words by kind:
//  1-4 icons and masks: word 1 the data handle, word 2 the cached X pixmap
//      or 0.
//  5 icon family: the ids of its ICON, icl4, icl8 and mask images (0 when
//      absent).
//  6 pixmap: word 1 the PixmapInfo handle, word 2 the X pixmap (0 until
//      first drawn for a 'BMAP' pixmap).
//  7 sub-image: sub.
//  9 recorded picture: word 1 the data handle (a be32 byte count, then the
//      big-endian records), word 2 the PictInfo handle, word 3 the handle of the words
//      of nested objects the picture owns (see IPictOwnNested), 0 for none.
//  10 picture callback: word 1 the PiccProc, word 2 its refcon, words 3-4
//      its own storage.
//  11 cursor: word 1 the 'CURS' data handle, word 2 the X cursor.
//  13 window image: word 1 the WindHandle.
//  14 PostScript page: word 1 the PostScriptInfo handle.
// In a free entry word 1 is the id of the next free entry (0 ends the list).
struct ImageEntry {
    int16 flags;
    int16 kind;
    union {
        uintptr_t word[4];
        ImageSubRect sub;
    };
};

// A pixmap's own record (an AZ handle owned by the entry).
struct PixmapInfo {
    UHandle bmap;   // the 'BMAP' data handle; null for ICreatePixmap's pixmaps
    Rect rect;      // in its creator's coordinates; its top-left is pixel (0, 0)
    int32 depth;
};

// A recorded picture's own record (an AZ handle owned by the entry).
struct PictInfo {
    Rect frame;
    int32 depth;      // the depth the picture was made for
    // The number of pen and font records in the data; while the picture
    // records, the handle of the recorder's dictionary instead.
    uintptr_t defs;
};

// A PostScript page's own record (an AZ handle owned by the entry).
struct PostScriptInfo {
    int32 depth;
    File file;            // the open page file
    UHandle printRecord;  // the print job's 152-byte print record
};
// Offset in the print record of the page rectangle (four be16).
constexpr int32 kPrintRecordPageRect = 24;

// The parameter block of a picture callback, built by the sender for one
// call; a message reads and writes only the fields it names.
struct PiccParams {
    Rect *rect;          // the rectangle drawn into, tested or (4, 5, 14) written
    Rect *otherRect;     // the rectangle tested by 3; the old bounds for 5
    DColor frameColor;   // foreground (frame) colour; 0x1000000 none
    DColor fillColor;    // background (fill) colour; 6 may change it
    Point pt;            // the point tested by 2
    int32 result;        // the answer of 2, 3, 7 and 10
    uint32 version;      // the stored panel's version (10, 12); 0 current
    int32 shape;         // the shape code answered by 7
    Rect pts;            // the control points of 13 and 14
    UHandle data;        // stored instance data of 11 and 12 (an AZ handle)
};
// The messages of the picture-callback protocol.
enum PiccMessage : int32 {
    kPiccInit = 0,
    kPiccDraw = 1,
    kPiccPtHit = 2,
    kPiccRectHit = 3,
    kPiccDefaultBounds = 4,
    kPiccBoundsChanged = 5,
    kPiccFillColor = 6,
    kPiccGetShape = 7,
    kPiccHasData = 10,
    kPiccSaveData = 11,
    kPiccLoadData = 12,
    kPiccGetPoints = 13,
    kPiccSetPoints = 14,
};
// A picture callback's procedure: message, the address of its entry's word
// 2 (its refcon, then two words of its own), the parameter block.
typedef int32 (*PiccProc)(int32 message, uintptr_t *storage, PiccParams *params);

// Record framing of recorded pictures: int16 opcode, int32 payload length.
constexpr int32 kPictRecordHeader = 6;
constexpr int16 kPictOpTextObject = 19;
constexpr int16 kPictOpImage = 20;
constexpr int16 kPictOpBits = 29;
constexpr int16 kPictOpPenDef = 30;
constexpr int16 kPictOpFontDef = 31;

// The shared X graphics contexts of the image manager, each made on first
// use by the code that needs it and freed by IFinish (Xlib's GC).
struct _XGC;
enum ImageGC : int32 {
    kImageGCCopy,     // copying images to drawables
    kImageGCMask,     // masks
    kImageGCBitmap,   // depth-1 pixmaps
    kImageGCCursor,   // making cursors (function GXor)
    kImageGCConvert,  // putting converted pixels
    kImageGCCount
};

// What the image manager asks of the layers above it. Every member is set.
#define QB_IMAGE_HOOKS(X)                                                           \
    /* Frees a text record a picture owns (opcode 19). Default: nothing; */         \
    /* the window layer registers its text records' disposal. */                      \
    X(void, disposeText, (UHandle text))                                             \
    /* The hidden top-level X window, 0 while none. Default: 0. */                   \
    X(unsigned long, topLevel, ())                                                   \
    /* What recorded pictures ask of the text manager, which registers */            \
    /* these when it starts. A copy of a text record for a picture to own; */        \
    /* null when memory is short. Default: null. */                                  \
    X(UHandle, duplicateText, (UHandle text))                                        \
    /* A copy of a text record mapped from frame from onto frame to, its */          \
    /* fonts scaled; null when it cannot be made. Default: null. */                  \
    X(UHandle, scaleText, (UHandle text, const Rect *from, const Rect *to))          \
    /* Writes the stored form of a font (at most kPictFontStashMax bytes, */         \
    /* graphics/pict.h) to out. Returns its length; 0 for none. Default: 0. */       \
    X(int32, stashFont, (int32 font, uint8 *out))                                    \
    /* The font that size bytes of a stored font describe, with a reference */       \
    /* added; a malformed one gives the application font. Default: the */            \
    /* application font. */                                                          \
    X(int32, unstashFont, (const uint8 *stash, int32 size))                          \
    /* The aspects among flags (name 0x1, size 0x4, weight 0x8, style 0x80) */       \
    /* in which two fonts differ, 0 when alike; -1 when either is invalid. */        \
    /* Default: 0 for equal numbers, else flags. */                                  \
    X(int32, compareFonts, (int32 a, int32 b, uint32 flags))                         \
    /* Releases one reference of a font. Default: nothing. */                        \
    X(void, disposeFont, (int32 font))                                               \
    /* The font scaled by the ratio of to's height to from's, a new */               \
    /* reference. Default: the font itself. */                                       \
    X(int32, scaleFont, (int32 font, const Rect *from, const Rect *to))

QB_HOOK_STRUCT(ImageHooks, QB_IMAGE_HOOKS);
// gImageHooks, the hooks in force; ISetImageHooks registers the non-null
// members of a table and returns the table in force before.
QB_HOOK_DECLARE_NAMED(ImageHooks, ISetImageHooks, IRestoreImageHooks, IDefaultImageHooks);

extern "C" {
// The table: an AZ handle of gNImages ImageEntry records, entry n at index
// n - 1; null before IInit.
extern UHandle gImageTable;
extern int32 gNImages;
// The X pixmaps currently cached for icon kinds 1-4.
extern int32 gCurIconsCached;
// The colours cursors are made with: foreground, background, and the pair
// for black-and-white screens.
extern DColor gCursorColors[4];
// The shared graphics contexts, null until made.
extern struct _XGC *gImageGCs[kImageGCCount];
}

// The entry of id without any check (AllocateImage's caller filling a new
// entry, or code that checked the id already).
inline ImageEntry *IEntry(ImageID id) {
    return reinterpret_cast<ImageEntry *>(*gImageTable) + ((id & 0xFFFF) - 1);
}

// ---- The table ----

// Makes the table with n entries, all free; sets gCursorColors. A table that
// cannot be made is a broken invariant (assertion).
void IInit(int32 n);
// Releases every image once (icon families' members by themselves), the
// table and the shared graphics contexts.
void IFinish();
// The head of the free list, growing the table by 20 entries when it is
// empty; the entry's kind is still 0. Returns 0 when the table cannot grow.
ImageID AllocateImage();
// Frees the entry: kind 0, pushed on the free list.
void DeallocateImage(ImageID id);
// Whether the low 16 bits of id name a used entry; never asserts.
bool IIsImage(ImageID id);
// Whether id names a used entry; otherwise an assertion in source with line.
// Every operation that takes an id checks it this way.
bool ICheckImage(ImageID id, const char *source, int32 line);

extern "C" {
// Frees what the entry owns and the entry.
// Returns: mgNoErr; for a family the first error of releasing its members.
MgErr IRelease(ImageID id);
// The kind; 0 after an assertion for a bad id.
int16 IGetType(ImageID id);
// Icons 1, 4 or 8 bits; a window image its window's depth; pixmaps,
// pictures and PostScript pages their own; other kinds 0.
int32 IGetDepth(ImageID id);
// The bounding rectangle (see the kinds); cursors and kinds 12 and 15 leave
// *r unchanged.
void IGetRect(ImageID id, Rect *r);

// ---- Getting and storing ----

// Loads an image of the kind (low 8 bits) from the resource of that id (by
// name for IGetNamed) in the resource file; detach non-zero detaches the
// resource from the file, zero leaves it the file's.
// Returns: mgNoErr with *out; the resource manager's errors (15 when
// missing); mgErrArg for a resource too short for its kind;
// mgErrImageNotFound for a kind without resource type, kinds 8, 12 and 16,
// or a family without icons; mgErrMemFull, mgErrImageMemory. *out is 0 on
// failure; a detach answered with 15 is passed on with the image made.
MgErr IGet(RsrcFileRefnum file, int32 kind, int32 id, ImageID *out, int32 detach);
MgErr IGetNamed(RsrcFileRefnum file, int32 kind, ConstPStr name, ImageID *out, int32 detach);
// Adds the image's data as a resource: icons by their kind's type, a family
// its ICON, icl4 and icl8; other kinds store nothing.
// Returns: mgNoErr; the first error of copying or adding.
MgErr IAdd(ImageID id, RsrcFileRefnum file, ConstPStr name, int32 rsrcId);
// Images are never read from plain files: always mgErrImageNotFound.
MgErr IGetFile(void *, void *, void *, void *);

// ---- Creating ----
// Common errors: mgErrMemFull when the table is full, mgErrImageMemory when
// the image's own records cannot be made; *out is 0 on failure and nothing
// stays allocated.

// A PostScript page image over an open page file; depth 0 is the window's.
MgErr ICreatePostScript(WindHandle window, int32 depth, File file, ImageID *out, UHandle printRecord);
// A picture-callback image with the procedure and refcon.
MgErr ICreatePicc(PiccProc proc, int32 refcon, ImageID *out);
// Sends a message to a picture-callback image's procedure with the address
// of its own words and the parameter block. Only the low 16 bits of the id
// count. Returns: mgErrNotSupported when the id is 0 or the image is of
// another kind, nothing called; else 0, whatever the procedure answered.
MgErr ICallPiccCallback(ImageID id, int32 message, PiccParams *params);
// A recorded picture with the frame and depth (0: the window's) over the
// data (null: a new empty picture). The data's records are walked to count
// the pen and font records; the walk stops at a length that is negative or
// runs past the data (a debug line), and its byte count is set to the data
// size - 4. flags: kImagePictAZData says data is an AZ handle. The data
// becomes the picture's (unless flags has kImagePictCallerData); on failure
// it stays the caller's.
// Returns: as above; mgErrArg for data shorter than its 4-byte count.
MgErr ICreatePict(WindHandle window, const Rect *frame, int32 depth, UHandle data, int32 flags, ImageID *out);
// An off-screen X pixmap of r's size at depth (0: the window's; window null:
// the port's).
// Returns: as above; mgErrImageMemory also for an empty or too large r and
// when the server refuses the pixmap.
MgErr ICreatePixmap(WindHandle window, const Rect *r, int32 depth, ImageID *out);
// An image of rectangle r of the parent.
// Returns: as above; mgErrArg for r wider or taller than 127 pixels or
// inverted.
MgErr ICreateSubImage(ImageID parent, const Rect *r, ImageID *out);
// An image that stands for window (0 for none yet).
MgErr ICreateWindowImage(ImageID *out, WindHandle window);
// A copy of a recorded picture or a picture callback. The copy of a picture
// owns duplicates of the nested objects the source owns (text records,
// regions, owned image copies), its records naming them instead; a picture
// that records has its dictionary's count as the copy's.
// Returns: mgNoErr; mgErrArg for another kind (an internal error);
// mgErrMemFull, mgErrImageMemory (nothing left behind).
MgErr IImageToImage(ImageID source, ImageID *out);

// ---- Recorded pictures ----

// Registers word (the value of a record of the picture naming a nested
// object: opcode 19 a text record, 26 or 27 a region, both by their id of
// the picture object registry below, 20 an image id) as a nested object the
// picture owns, released with it. Only what is registered is ever released
// or, for text records and regions, drawn.
// Returns: mgNoErr; mgErrArg for an image that is no recorded picture;
// mgErrMemFull.
MgErr IPictOwnNested(ImageID picture, uint32 word);
// Into the DS handle: the int32 row count and int32 row bytes (native, the
// dimensions of a two-dimensional byte array) of the first bitmap record
// (opcode 29) of a recorded picture, then its pixel data. A picture whose
// first bitmap record is not whole (its pixels past the record, fewer than
// its rows need), a picture without one, or another kind leaves it alone.
void IGetQBPictBits(ImageID id, UHandle out);

}

// ---- The picture object registry ----
// Text records and regions that pictures own are named in their records by
// 32-bit ids of one registry, never by their addresses: id 0 names nothing,
// and an id whose object was released names nothing any more.

enum PictObjectKind : int32 {
    kPictObjectText = 1,    // a text record (UHandle)
    kPictObjectRegion = 2,  // a region (DRgn)
};
// A new id for the object of the kind; 0 for a null object or when memory
// is short.
uint32 IPictNewObjectId(int32 kind, void *object);
// The object an id names; null for an id that names none or one of another
// kind.
void *IPictObjectOf(uint32 id, int32 kind);
// Takes the id out of the registry (the object stays its owner's); an id
// that names nothing is ignored.
void IPictForgetObjectId(uint32 id);

extern "C" {
// ---- Cursors ----

// The window argument of ISetCursor that stands for the active document
// window.
const WindHandle kIActiveDocWindow = reinterpret_cast<WindHandle>(intptr_t(-2));

// Shows the cursor (a cursor image, or -1 for the standard arrow) in the
// window (kIActiveDocWindow: the active document window, nothing when there
// is none; -1 the current window). A cursor the window shows already makes
// no X request; otherwise it becomes the window's and its X window, when it
// has one, gets its X cursor. A bad id is an internal error (nothing
// changes); a null window is reported by the window layer.
void ISetCursor(ImageID id, WindHandle window);

// ---- The port ----

// Makes the image and window the current port (gCurWind the window), (0,
// null) clearing it; one given without the other is an internal error.
// Fills gPort from the image by kind, selects the drawable table
// (DSetQBDrawable), re-applies the clipping and invalidates the pen.
// Clearing a port that has an image selects the table of no target; a port
// that is a window alone (made without an image) selected no table, and
// clearing it leaves the table in force.
void ISetGPort(ImageID id, WindHandle window);
// The current port's image and window; either out may be null.
void IGetGPort(ImageID *id, WindHandle *window);
// Re-applies the port's clipping: a window image clips to its window's
// visible-rect region, any other image to its own rectangle.
void ISetGPortClipping(void);

// The window whose drawing an image opened on its window port took over, and
// that window's origin at the time; window null while there is none.
struct ISaveOriginRec {
    WindHandle window;
    Point origin;
};
extern ISaveOriginRec gSaveOrigin;

// What IOpen saves of the port for its IClose; the caller owns it.
struct IPortSave {
    unsigned long drawable;
    int32 originH, originV;
    ImageID image;
    int16 depth;
    int16 bw;
    WClipSave clip;  // the port's clip, cleared while the image is open
};

// Makes the image (a pixmap, a recorded picture or a PostScript page) the
// target of the current window's drawing until the matching IClose: the
// port goes into *save and its clip is lifted; the image becomes the
// window's own image (the window layer's port switch keeps it). A pixmap's
// rectangle becomes the window's local coordinates: its top-left is the
// origin and pixel (0, 0), and the window's update, clip and draw regions
// move with it. A picture is emptied first (its nested objects released)
// and records until IClose. A PostScript page starts a page (PSOpen).
// Opened on a window-image port, gSaveOrigin keeps the window and its
// origin. No current window or port image, a bad id, an image of another
// kind or a picture recording already are internal errors (nothing done).
void IOpen(ImageID id, IPortSave *save);
// Ends what IOpen(id, save) began: the window's origin and regions go back
// (pixmap), the picture's pen and font dictionary becomes its count, the
// page ends (PSClose); the saved port, its black-and-white flag and clip
// come back, and the window's own image is the saved image (0 when that is
// a window image, which also clears gSaveOrigin). A bad id, no current
// window or an image of another kind are internal errors.
void IClose(ImageID id, IPortSave *save);
// Starts double-buffered drawing of r (local coordinates) in the current
// window: at the outermost level the one shared pixmap is fitted to r at the
// window's depth (made on first use) and opened on the window; at every
// level the clip is limited to r, the old one going to *save.
// Returns: mgNoErr; at the outermost level the error of getting the pixmap
// (mgErrImageMemory, mgErrMemFull, mgErrNullWindow), drawing then going to
// the window itself and the memory-full report of it dropped. Informative
// only: the caller goes on either way.
MgErr IDrawOffscreen(const Rect *r, WClipSave *save);
// Ends the matching IDrawOffscreen: restores the clip from *save; when this
// ends the outermost level the shared pixmap is closed and, with copy
// non-zero, drawn onto the window at its rectangle. The pixmap is kept for
// the next use. More ends than starts is an internal error.
void ICopyOffscreen(const WClipSave *save, int32 copy);
// Whether id is the shared pixmap of IDrawOffscreen while it is open: its
// pixels reach the window only where the window's draw or clip region lets
// them, and those regions lie in its coordinates meanwhile.
int32 IIsOffscreenBuffer(ImageID id);
// Makes the pixmap image cover *r (creator coordinates) at depth (0: the
// window's depth, -1: the pixmap's own) with a new empty X pixmap, unless
// its rectangle and depth are those already and it has its X pixmap (then
// nothing happens at all). With keep zero an X pixmap of the same size and
// depth is kept and only the rectangle changes. With keep non-zero the
// pixels of the part of the old rectangle that lies inside *r are carried
// over.
// Returns: mgNoErr; mgErrArg for a bad id or another kind; mgErrNullWindow
// for a null window; mgErrImageMemory when no X pixmap could be made (the
// image then has none) or kept pixels could not be read or written back;
// mgErrMemFull when there was no memory to keep them. The image is adapted
// in the last two cases.
MgErr IAdaptToWind(ImageID id, WindHandle window, const Rect *r, int32 depth, int32 keep);
}

// The window a window image stands for (through *window) and whether id is
// a window image; never asserts.
bool IWindowImageWindow(ImageID id, WindHandle *window);
// Points the window image id at window. Another kind is an internal error.
void ISetWindowImageWindow(ImageID id, WindHandle window);

// ---- 'DSIM' ----

// The 16-byte header of a stored picture; an older form has 18 bytes, its
// int32 at 14 zero.
struct DSIMHeader {
    be16 top, left, bottom, right;
    be16 depth;
    be16 defs;     // pen and font records in the stream
    be32 length;   // not read: the resource's size says it
};
static_assert(sizeof(DSIMHeader) == 16 && alignof(DSIMHeader) == 1);
constexpr int32 kDSIMHeaderSize = 16;
constexpr int32 kDSIMOldHeaderSize = 18;
