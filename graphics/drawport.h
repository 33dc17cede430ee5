// The drawable tables and the current port. Every drawing call of the
// program goes through the current table, gQBDrawable: the host table draws
// on X windows and pixmaps, the PostScript table onto a page, and the
// hidden-window table nowhere. The port, gPort, describes the current target.
// The public entry points below only call the current table's slot. Used by
// every layer that draws; user-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"

// Xlib's region record, named here without bringing in Xlib's macros.
struct _XRegion;
// A region of the plane (an X Region), in local coordinates.
typedef struct _XRegion *DRgn;

// The text manager's records, opaque to drawing.
struct TextRec;
typedef TextRec **TH;
// A font number of the font manager.
typedef int32 FontId;

// A colour block: the colours of image, text-box and hilite drawing.
// kDColorNone means no colour.
struct DColorBlock {
    DColor fore;
    DColor back;
    DColor bwFore;  // the foreground on black-and-white ports
    DColor bwBack;  // the background on black-and-white ports
};

// The raw pixels that pictures hold, as DDrawBits draws them.
struct DBitsRec {
    int32 length;      // bytes of pixel data
    Rect source;       // top-left (0, 0): its size is the pixels' size
    Rect dest;         // local coordinates
    int16 depth;
    DColor fore;
    DColor back;
    int16 colorCount;  // entries of the colour table; 0 none
    int16 tableFlags;
};
struct DBitsColor {
    int16 value;
    uint16 red, green, blue;
};

// The slots of a drawable table, in their order.
enum QBDrawableSlot : int32 {
    kQBDGetPixelDepth,  // DGetDepth
    kQBDIsBW,           // DIsBW
    kQBDIsBitmap,       // DIsBitmap
    kQBDSelectNormPen,  // DSelectNormPen
    kQBDSelectPen,      // DSelectPen
    kQBDSetPixel,       // DSetPixel
    kQBDMove,           // DMove
    kQBDMoveTo,         // DMoveTo
    kQBDLine,           // DLine
    kQBDLineTo,         // DLineTo
    kQBDMHLine,         // DMHLine
    kQBDMHLineTo,       // DMHLineTo
    kQBDPolyLine,       // DPolyLine
    kQBDPaintPoly,      // DPaintPoly
    kQBDFrameRect,      // DFrameRect
    kQBDPaintRect,      // DPaintRect
    kQBDFrameRoundRect, // DFrameRoundRect
    kQBDPaintRoundRect, // DPaintRoundRect
    kQBDFrameOval,      // DFrameOval
    kQBDPaintOval,      // DPaintOval
    kQBDFrameArc,       // DFrameArc
    kQBDPaintArc,       // DPaintArc
    kQBDGrayOutRect,    // DGrayOutRect
    kQBDSetClipRect,    // DSetClipRect
    kQBDDrawImage,      // IDraw
    kQBDDrawBits,       // DDrawBits
    kQBDDrawTextBox,    // TBox
    kQBDDrawText,       // TDraw
    kQBDHiliteRect,     // DHiliteRect
    kQBDScrollRect,     // DScrollRect
    kQBDFlush,          // DFlush
    kQBDInitDrawable,   // through DSetQBDrawable
    kQBDGetRect,        // through DSetClipRect
    kQBDrawableSlots
};

// The operations of a table, one per slot. Angles are whole degrees
// clockwise from 12 o'clock. Slots that take a colour block get their own
// copy.
struct QBDrawableProcs {
    int32 (*getPixelDepth)();
    int32 (*isBW)();
    int32 (*isBitmap)();
    void (*selectNormPen)(DColor colour, DColor bwColour);
    void (*selectPen)(int32 pen, DColor bwFore, DColor bwBack);
    void (*setPixel)(int32 h, int32 v);
    void (*move)(int32 dh, int32 dv);
    void (*moveTo)(int32 h, int32 v);
    void (*line)(int32 dh, int32 dv);
    void (*lineTo)(int32 h, int32 v);
    void (*mhLine)(int32 dh, int32 dv, int32 verticalFirst);
    void (*mhLineTo)(int32 h, int32 v, int32 verticalFirst);
    void (*polyLine)(const Point *points, int32 n);  // n segments through n + 1 points
    void (*paintPoly)(const Point *points, int32 n, int32 shape);  // n + 1 points
    void (*frameRect)(const Rect *r);
    void (*paintRect)(const Rect *r);
    void (*frameRoundRect)(const Rect *r, int32 ovalWidth, int32 ovalHeight);
    void (*paintRoundRect)(const Rect *r, int32 ovalWidth, int32 ovalHeight);
    void (*frameOval)(const Rect *r);
    void (*paintOval)(const Rect *r);
    void (*frameArc)(const Rect *r, int32 start, int32 arc);
    void (*paintArc)(const Rect *r, int32 start, int32 arc);
    void (*grayOutRect)(const Rect *r, DColor colour);
    void (*setClipRect)(const Rect *r);
    void (*drawImage)(ImageID id, const Rect *source, const Rect *dest, DColorBlock colours);
    void (*drawBits)(const DBitsRec *bits, const DBitsColor *table, const void *pixels);
    void (*drawTextBox)(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                        DColorBlock colours);
    void (*drawText)(TH text);
    void (*hiliteRect)(const Rect *r, DColorBlock colours, int32 word);
    void (*scrollRect)(const Rect *r, int32 dh, int32 dv, int32 invalidate, DColor fill, DColor bwFill);
    void (*flush)();
    void (*initDrawable)(ImageID target);
    void (*getRect)(Rect *out);
};

// A drawable table: its operations and its state.
struct QBDrawable {
    QBDrawableProcs procs;
    ImageID image;       // the target, set by slot 31
    Point pen;           // pen position of a table that keeps its own
    Rect clipRects[2];   // the PostScript table's two clip rectangles; else 0
};

// The current port.
struct GPort {
    ImageID image;           // the target; 0 none
    int32 originH;           // local coordinates of the drawable's left edge
    int32 originV;           // and of its top edge
    int32 recording;         // non-zero while the target is a recorded picture
    int32 depth;             // pixel depth of the target
    Rect clipRect;           // the rectangle last given to DSetClipRect
    DRgn clipRgn;            // the clip rectangle as a region; null until regions exist
    int32 unlisted;          // 1 when the target window has exactly kDStyleOutsideList
    int32 bw;                // 1 for a 1-bit target or a black-and-white display
    unsigned long drawable;  // the X window or pixmap drawn into; 0 none
};

// The window style that draws through the host table even while hidden.
constexpr int32 kDStyleOutsideList = 0x4000;

extern "C" {
// The current table; null before the first port is set.
extern QBDrawable *gQBDrawable;
// The three tables: X windows and pixmaps, PostScript pages, hidden windows.
extern QBDrawable gQBHostDrawableFuncTab;
extern QBDrawable gQBPSDrawableFuncTab;
extern QBDrawable gQBHiddenDrawableFuncTab;
extern GPort gPort;
// The status of the last font or text call (the text manager's bits).
extern int32 gTextStatus;

// Chooses the table for target and makes it current, then passes target to
// its slot 31: no target (0), or a window image whose window is neither
// shown nor of style exactly kDStyleOutsideList, selects the hidden-window
// table; a PostScript page the PostScript table; anything else the host
// table.
void DSetQBDrawable(ImageID target);
// Whether what is drawn now reaches no pixels: the hidden-window table is
// current, or the host table with a window outside the window list (no X
// window, never shown) as the target. Callers may leave out work whose only
// result is pixels.
int32 DDrawsNowhere(void);
// Slot 31 of every table: stores target as the current table's image.
void QBDrawable_InitDrawable(ImageID target);
// Slot 32 of every table: the bounding rectangle of the current table's
// image into *out. No image, or a window image, is an internal error (*out
// unchanged).
void QBDrawable_GetRect(Rect *out);
// Sets the port's origin from the point.
void DSetOrigin(const Point *origin);
// Nothing while no table is current. Else the rectangle (null: the whole
// target, from slot 32) becomes the port's clip rectangle and clip region
// and is passed to slot 23.
void DSetClipRect(const Rect *r);
// Nothing while no table is current. Draws the image (only the low 16 bits
// of id count) through slot 24 with a copy of colours, unless both its
// foreground and background are kDColorNone. An id of 0, beyond gNImages
// or of a free entry is an internal error.
void IDraw(ImageID id, const Rect *source, const Rect *dest, const DColorBlock *colours);
// Sets gTextStatus to 0; an empty (or null) box draws nothing, any other
// goes to slot 26 with a copy of colours.
void TBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, const DColorBlock *colours);
// Slot 28 with a copy of colours.
void DHiliteRect(const Rect *r, const DColorBlock *colours, int32 word);

// Each of these calls its slot of the current table and returns what the
// slot returns. Calling one while no table is current is an internal error
// that draws nothing (and answers 0).
int32 DGetDepth(void);
int32 DIsBW(void);
int32 DIsBitmap(void);
void DSelectNormPen(DColor colour, DColor bwColour);
void DSelectPen(int32 pen, DColor bwFore, DColor bwBack);
void DSetPixel(int32 h, int32 v);
void DMove(int32 dh, int32 dv);
void DMoveTo(int32 h, int32 v);
void DLine(int32 dh, int32 dv);
void DLineTo(int32 h, int32 v);
void DMHLine(int32 dh, int32 dv, int32 verticalFirst);
void DMHLineTo(int32 h, int32 v, int32 verticalFirst);
void DPolyLine(const Point *points, int32 n);
void DPaintPoly(const Point *points, int32 n, int32 shape);
void DFrameRect(const Rect *r);
void DPaintRect(const Rect *r);
void DFrameRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void DPaintRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void DFrameOval(const Rect *r);
void DPaintOval(const Rect *r);
void DFrameArc(const Rect *r, int32 start, int32 arc);
void DPaintArc(const Rect *r, int32 start, int32 arc);
void DGrayOutRect(const Rect *r, DColor colour);
void DDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels);
void TDraw(TH text);
void DScrollRect(const Rect *r, int32 dh, int32 dv, int32 invalidate, DColor fill, DColor bwFill);
void DFlush(void);
}
