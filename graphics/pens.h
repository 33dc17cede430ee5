// Pens, patterns and the shared X graphics contexts of host drawing, and the
// drawing manager's start-up and shut-down. A pen is an entry of the pen
// table: the drawing state callers set (colours, an 8x8 pattern, transfer
// mode, line width, line style, fill rule) and the X GC built from it. Pen 1,
// the normal pen, is solid copy-mode drawing in one colour; its GC is lent
// from a cache of GCs kept per palette colour. Every host drawing operation
// draws with the GC of the selected pen (DThePenGC). User-interface thread
// only.
#pragma once

#include "platform/manager.h"

#include "graphics/color.h"
#include "graphics/drawport.h"

// Xlib's graphics context record, named without bringing in Xlib's macros
// (Xlib's GC is the same pointer type).
struct _XGC;
typedef struct _XGC *DXGC;

// An 8x8 pattern: one byte per row from the top, the most significant bit
// leftmost, 1 = foreground.
typedef uint8 DPattern[8];

// The named patterns.
extern "C" {
extern const DPattern gDBlackPat;        // solid
extern const DPattern gDWhitePat;
extern const DPattern gDGrayPat;
extern const DPattern gDGrayPat2;
extern const DPattern gDLtGrayPat;
extern const DPattern gDDkGrayPat;
extern const DPattern gDLeftDiag4x4;
extern const DPattern gDLeftDiag2x2;
extern const DPattern gDLeftDiag5x3;
extern const DPattern gDLeftDiagXor5x3;
extern const DPattern gDSelectPat;
extern const DPattern gDSelect2Pat;
}

// Transfer modes a pen may have (the others, 3 to 5 and 7, are X functions
// the drawing code uses on its own GCs).
constexpr int16 kDModeCopy = 0;
constexpr int16 kDModeOr = 1;      // with a pattern, only its 1-bits paint
constexpr int16 kDModeXor = 2;
constexpr int16 kDModeNotXor = 6;

// Line styles: solid, or dashed with one of four dash lists.
constexpr int32 kDLineSolid = 0;
constexpr int32 kDLineDash44 = 1;      // {4, 4}
constexpr int32 kDLineDash12 = 2;      // {1, 2}
constexpr int32 kDLineDash4341 = 3;    // {3, 4, 3, 1}
constexpr int32 kDLineDash434131 = 4;  // {3, 4, 3, 1, 3, 1}

// The caller's view of a pen.
struct PenState {
    DColor fore;
    DColor back;
    DPattern pattern;
    int16 width;
    int16 mode;
    int32 lineStyle;
    int32 fillRule;  // 0 even-odd, non-zero winding
};

// The fields of a PenState that a mask names.
enum : uint32 {
    kPenWidth = 0x01,
    kPenMode = 0x02,
    kPenLineStyle = 0x04,
    kPenFore = 0x08,
    kPenBack = 0x10,
    kPenFillRule = 0x20,
    kPenPattern = 0x40,
    kPenAll = 0x7F,
};

// A pen table entry. The transparent colour is stored as 0.
struct DPenEntry {
    DColor fore;
    DColor savedFore;  // the pen's own foreground while a black-and-white substitute is in place
    DColor back;
    DColor savedBack;
    DPattern pattern;
    int16 width;
    int16 mode;
    int32 lineStyle;
    int32 fillRule;
    uint8 stippleX;  // stipple origin last given to X
    uint8 stippleY;
    int16 flags;     // kPenFlag...
    int16 gcDepth;   // the port depth the GC was built for
    DXGC gc;         // the pen's GC; for pen 1 the cache GC lent to it
};

enum : int16 {
    kPenFlagRedo = 0x01,     // the selection must be redone
    kPenFlagInUse = 0x02,
    kPenFlagBWSubst = 0x04,  // black-and-white colours stand in for the pen's own
    kPenFlagNew = 0x08,
};

// The normal pen.
constexpr int32 kNormPen = 1;

extern "C" {
// The pen table (entry 0 unused, pen n is entry n); null before the first
// pen. gNPens is its capacity: pens 1 to gNPens have entries (10, grown by
// 10), used or free; it is not the number of pens in use.
extern AZHandle gPenTable;
extern int16 gNPens;
// The selected pen; 0 = none (the next selection rebuilds the X state).
extern int32 gThePen;
// 1 while the selected colour is kDColorNone: drawing operations then draw
// nothing, line operations only move the pen.
extern int32 gTransparent;
// The gray-out pen (made by DInitDraw) and the text manager's pen (set by
// the text manager, 0 until then). Both draw with transparent stipples.
extern int32 gGrayOutPen;
extern int32 gTextPen;
// The white that callers pass as the black-and-white alternative of their
// colours (gBlackHint is black's).
extern DColor gWhiteHint;

// Start-up: resets the pen globals, builds the shared GCs (scroll, invert,
// and the direct-colour GC when the visual is deeper than 8 bits), clears
// the GC cache, makes the shared empty region, pen 1 and the gray-out pen.
// Without a display the pens are made without GCs and nothing reaches X.
void DInitDraw(void);
// Shut-down: frees the shared and cached GCs, the pens' GCs, the point
// buffer, the shared empty region and the pen table, and forgets the
// offsets of scrolls still waiting for their expose events.
void DFinishDraw(void);

// Forgets the selected pen (gThePen = 0) so that the next selection installs
// the port's state again. Whoever changes the port, its origin or its clip
// (a window's draw or clip region too) calls it: the normal pen's GCs keep
// the clip they were given until then. Returns x.
int32 DInvalPen(int32 x);
// A new pen: the fields named by mask from *state, the others from the base
// pen (base -1: the default state: black on white, solid, width 0, copy).
// Returns: the pen number; 0 when the base pen does not exist or the table
// cannot be allocated or grown.
int32 DNewPen(int32 base, uint32 mask, const PenState *state);
// Frees pen n for reuse (its GC freed; gThePen cleared when it was n). Pen 1
// and below and numbers beyond the capacity are ignored.
void DDestroyPen(int32 pen);
// Copies the fields of pen n (-2: the selected pen) named by mask to *out.
// Returns: mgNoErr; mgErrPenNotExist for a number below 1 or beyond the
// capacity.
MgErr DGetPenState(int32 pen, uint32 mask, PenState *out);
// Sets the fields of pen n (-2: the selected pen) named by mask, changing
// its GC in place for the fields whose values differ (no X call when none
// does); the pen is selected again when it was selected. Records instead
// while the port records.
// Returns: mgNoErr; mgErrPenNotExist for pen 1 and below, numbers beyond
// the capacity and free entries.
MgErr DSetPenState(int32 pen, uint32 mask, const PenState *state);
// Saves the selection into save: save[0] = gThePen and, when that is pen 1,
// save[1] = pen 1's foreground. Returns save.
int32 *DStorePen(int32 save[2]);
// Restores a selection saved by DStorePen.
void DRestorePen(const int32 save[2]);
// 1 when the eight bytes of a and b are equal, else 0.
int32 EqualPattern(const uint8 *a, const uint8 *b);

// The entry of pen n (used or free), or null when n is below 1 or beyond
// the capacity.
DPenEntry *DPenEntryOf(int32 pen);
// The GC of the selected pen, the one host drawing draws with; null when no
// pen is selected.
DXGC DThePenGC(void);
// The line width of the selected pen; 0 when none is selected.
int32 DThePenWidth(void);
// The shared inversion GC (GXxor), rebuilt first when it was made for
// another port depth; null without a display.
DXGC DInvertGC(void);
// The shared scrolling GC (GXcopy, black on white, graphics exposures on),
// rebuilt first when it was made for another port depth; null without a
// display.
DXGC DScrollGC(void);
}

// Puts the black-and-white colours bwFore and bwBack (the transparent colour
// stored as 0) in place of the pen's own while bw holds, saving its own the
// first time, and puts its own back once bw no longer holds. Returns whether
// the pen's colours changed.
bool DPenSubstituteBW(DPenEntry *pen, bool bw, DColor bwFore, DColor bwBack);
