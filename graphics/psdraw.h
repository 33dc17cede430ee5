// PostScript pages: the drawable table that writes PostScript text into a
// page file instead of drawing pixels (gQBPSDrawableFuncTab, drawport.h),
// the page level (a page image opened with IOpen starts a page, IClose ends
// it), scaled sections, and the routines the text drawing of the window
// layer uses to write text and fonts. Used by the port (IOpen, IClose), the
// print layout and the text manager. User-interface thread only.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"

// A rectangle as stored records hold it: top, left, bottom, right.
struct BERect {
    be16 top, left, bottom, right;
    Rect get() const { return Rect{top, left, bottom, right}; }
};
static_assert(sizeof(BERect) == 8 && alignof(BERect) == 1);

// The 152-byte print record of a print job (and the 'PRT ' resource of a
// VI), big-endian as stored. The page reads its paper rectangle and the
// effective top and left margins.
struct PrintRecord {
    be32 reserved;           // set to 0 by validation
    be32 allPages;           // 1 every page, 0 the range below
    be32 firstPage;
    be32 lastPage;
    BERect printable;        // the printer's printable rectangle, device units
    BERect paper;            // the page size in points: {0, 0, height, width}
    bef32 resolution;        // horizontal resolution / 72
    ube32 options;           // print option flags
    be32 version;            // layout version, 4
    be32 orientation;        // 0 portrait, 1 landscape
    be32 marginUnit;         // bits 0-3: 0 none, 1 inches, 2 millimetres
    uint8 unused52[8];
    bef32 margins[4];        // top, left, bottom, right in the margin unit
    bef32 effectiveMargins[4];  // top, left, bottom, right in inches
    bef32 minimumMargins[4];    // top, left, bottom, right in inches
    BERect imageable;        // inside the margins, in points
    uint8 unused116[8];
    uint8 newer[28];         // options of newer layouts
};
static_assert(sizeof(PrintRecord) == 152 && alignof(PrintRecord) == 1);
static_assert(offsetof(PrintRecord, paper) == 24 && offsetof(PrintRecord, resolution) == 32);
static_assert(offsetof(PrintRecord, margins) == 60 && offsetof(PrintRecord, effectiveMargins) == 76);
static_assert(offsetof(PrintRecord, imageable) == 108 && offsetof(PrintRecord, newer) == 124);
constexpr int32 kPrintRecordSize = int32(sizeof(PrintRecord));

// The print error a page reports when its file cannot be written or sized
// ("Generic print error occurred.").
constexpr MgErr kPrintErrGeneric = 35;

// What the page writer needs to know of a font to choose a PostScript font
// for it: the window layer fills it from its font table.
struct PSFontDesc {
    ConstPStr name;   // the family or X font name; "0", "1", "2" already replaced
    int32 size;
    int32 style;      // 1 strike-through, 2 italic, 4 underline, 8 outline
    int32 weight;     // above 0: bold
    int32 flags;      // bit 0: the font is used without re-encoding
};

// Room PSColorText needs.
constexpr int32 kPSColorTextMax = 48;

extern "C" {
// The print manager's error word (0 none). The page writer sets it to
// kPrintErrGeneric when a page file cannot be sized or written; the print
// manager reads and clears it.
extern MgErr gPError;

// Starts a page in the page file of the PostScript page image id: on an
// empty file the document header and the procedure prolog, on a later page
// only the page transform and the line settings.
// Side effects: the drawable's pen position, written clip and pen
// selection are reset; on a first page the last font assignment is
// forgotten. A file whose size cannot be read writes nothing and sets
// gPError to kPrintErrGeneric, as does any write error of the page.
void PSOpen(int32 id);
// Ends the page of the image id: "showpage", and everything buffered for
// the file is written. The first write error of the file, kept since it
// occurred (later writes skipped), sets gPError to kPrintErrGeneric.
void PSClose(int32 id);
// Starts a section drawn at scale *factor about (h, v) and sets the window
// layer's clip to the page rectangle in the section's coordinates, keeping
// the clip in force for PSScaleReset. A factor that is not positive and
// finite draws the section unscaled (factor 1).
void PSScaleSet(float32 *factor, int32 h, int32 v);
// Ends the section: "grestore" and the kept clip back. Sections do not nest.
void PSScaleReset(void);
// Writes the C string to the page file of the drawable's target, as it is.
void PSWriteText(const char *text);
// Writes the clip the drawing asked for when it differs from the one last
// written ("initclip " first unless the new one lies inside the old one).
void PSSyncClip(void);
// The colour as PostScript operands into out (kPSColorTextMax bytes): "0 "
// black, "1 " white, else red, green and blue from 0 to 1 with four
// digits; withOperator adds "setgray " or "setrgbcolor ". Returns the
// length.
int32 PSColorText(DColor colour, char *out, int32 withOperator);
// Writes the AssignFont line of the font unless it is the one assigned
// last in this document.
void PSAssignFont(const PSFontDesc *font);
// The text as the inside of a PostScript string: '(', ')' and '\' escaped,
// tabs as blanks, bytes of 0x80 and above as three octal digits. *len is
// the text's length in and the result's out. Returns a pointer the caller
// frees with DSDisposePtr; null when memory ran out (*len unchanged).
UPtr PSEscapeText(const char *text, int32 *len);
// Writes one image: rows of depth (1, 4, 8, 16, 24 or 32) bits per pixel
// whose bounds are bounds (null: the source rectangle), the source part of
// them scaled into dest, 4- and 8-bit values through table (null: the
// system palettes), 1-bit images in fore (1) and back (0), mask (rows of 1
// bit, null none) limiting where deeper images or the background of 1-bit
// ones paint. Rows are padded to 2 bytes except at depths 16, 24 and 32.
void PSCopyImage(const void *rows, const DColor *table, const Rect *bounds, const Rect *source,
                 const Rect *dest, DColor fore, DColor back, const void *mask, int32 depth);
// Writes a call of the prolog's drawText: the escaped text (len bytes, in
// pieces when long) and the twelve numbers factor, size, ascent + descent,
// the line height, ascent, left, top, right, bottom, doClip, style and
// justification.
void PSWriteDrawText(const char *escaped, int32 len, const int32 numbers[12]);
}

// ---- For the window layer's text drawing ----

// The selected pen forgotten, so that the next selection writes every
// setting (after a grestore that undid them).
void PSForgetPen();
