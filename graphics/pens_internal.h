// The pen layer's internal records: the GC cache of the normal pen, the
// shared GCs and the steps that building and selecting pens share between
// pens.cpp and hostpen.cpp. Include after the project's own headers (it
// brings in Xlib through xdoor.h).
#pragma once

#include "graphics/pens.h"
#include "graphics/xdoor.h"

// What a GC's clip was installed for: the port's clip serial (advanced by
// DInvalPen), drawable, origin and clip rectangle. A GC whose stamp matches
// the port's already holds the port's clip.
struct DClipStamp {
    uint32 serial;
    unsigned long drawable;
    int32 originH, originV;
    Rect clip;
};

// An entry of the normal pen's GC cache, one per palette index.
struct DGCCacheEntry {
    int32 uses;        // selections counted, 0 once evicted
    GC gc;             // null when none is held
    int16 depth;       // the port depth the GC was built for
    DClipStamp clip;   // the clip installed on gc
};
constexpr int32 kDGCCacheSize = 256;
// Past this many GCs held, each selection of the normal pen evicts one.
constexpr int32 kDGCCacheHeld = 100;
// Use counts above this start again at 1.
constexpr int32 kDGCMaxUses = 1000000;

extern DGCCacheEntry gDGCCache[kDGCCacheSize];
// The number of cache entries holding a GC.
extern int32 gDGCsHeld;

// A GC shared by the drawing code, with the port depth it was built for.
struct DSharedGC {
    GC gc;
    int32 depth;
    DClipStamp clip;     // the clip installed on gc (the direct-colour GC's)
    unsigned long fore;  // the foreground pixel gc holds
};
// The inversion GC (GXxor), the scrolling GC (copy, black on white) and the
// direct-colour GC (copy; only on visuals deeper than 8 bits).
extern DSharedGC gDInvertGC;
extern DSharedGC gDScrollGC;
extern DSharedGC gDDirectGC;

// The X function of a transfer mode 0-7 (another is an internal error, and
// gives GXcopy).
int DModeFunction(int32 mode);
// Adjusts a pair of pixels for a mode: or clears the background, xor puts
// the foreground xor the background in the foreground and clears the
// background, not-xor puts its complement (in the port's depth) in the
// foreground.
void DAdjustPixels(int32 mode, unsigned long *fore, unsigned long *back);
// The port's X drawable; the default screen's root window when it has none.
unsigned long DPortXDrawable();
// An 8x8 one-bit pixmap of a pattern, on the port's drawable's screen; the
// caller frees it. 0 when X cannot make it.
unsigned long DMakeStipple(const uint8 *pattern);
// Builds (or rebuilds) the GC of pen n from its entry, for the port's depth;
// nothing without a display.
void DBuildPenGC(int32 n);
// The common tail of both selections: pen n becomes gThePen with its stipple
// origin fixed to local coordinates and the port's clip installed. With a
// stamp (the normal pen's borrowed GCs, another pen's own GC), a GC whose
// stamp shows it holds the port's clip already is left alone, and the stamp
// is brought up to date.
// Returns: mgNoErr; mgErrPenNotExist when n is not a pen in use.
MgErr DActivatePen(int32 n, DClipStamp *stamp = nullptr);
// Makes every clip stamp stale, without forgetting the selected pen: for a
// clip given to the selected pen's GC directly, after which a GC stamped
// with an earlier clip rectangle must not be trusted to hold it.
void DClipStampsStale();
// The stamp of the clip on the own GC of pen n (2 or more); null for the
// normal pen or a number past the table. Emptied whenever the pen's GC is
// made anew or freed.
DClipStamp *DPenClipStamp(int32 n);
// Makes the shared GC anew on the port's drawable with the function and
// pixels (line width 0, solid, even-odd). Null without a display.
GC DMakeSharedGC(DSharedGC *shared, int function, unsigned long fore, unsigned long back);
// The direct-colour GC built for the port's depth; null when the visual has
// none.
GC DDirectColourGC();

// While the port records a picture, the pen operations hand their opcode
// and arguments to the recording hook (drawrecord.h) instead of drawing.
enum : int32 {
    kDOpSelectNormPen = 1,
    kDOpSelectPen = 2,
    kDOpSetPenState = 3,
};
void DRecordSelectNormPen(DColor colour, DColor bwColour);
void DRecordSelectPen(int32 pen, DColor bwFore, DColor bwBack);
void DRecordPenState(int32 pen, uint32 mask, const PenState *state);
