// Pens, patterns and the shared graphics contexts: the pen table and its
// routines, building and changing a pen's GC, the GC cache of the normal pen
// (used by the selection in hostpen.cpp), the three shared GCs, and the
// drawing manager's start-up and shut-down.
#include "graphics/pens.h"

#include <cstring>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/exposequeue.h"
#include "graphics/hostshape.h"
#include "graphics/region.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/pens_internal.h"

extern "C" {
// One byte per row, highest bit leftmost. A pen counts as solid when its pattern equals gDBlackPat
// byte for byte, whatever array the bytes came from; other patterns make its GC stippled.
const DPattern gDBlackPat = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const DPattern gDWhitePat = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const DPattern gDGrayPat = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const DPattern gDGrayPat2 = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
const DPattern gDLtGrayPat = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
const DPattern gDDkGrayPat = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
const DPattern gDLeftDiag4x4 = {0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78};
const DPattern gDLeftDiag2x2 = {0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66};
const DPattern gDLeftDiag5x3 = {0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C, 0xF8};
const DPattern gDLeftDiagXor5x3 = {0x09, 0x12, 0x24, 0x48, 0x90, 0x21, 0x42, 0x84};
const DPattern gDSelectPat = {0x33, 0x55, 0xAA, 0xCC, 0x33, 0x55, 0xAA, 0xCC};
const DPattern gDSelect2Pat = {0x77, 0x77, 0xDD, 0xDD, 0xBB, 0xBB, 0xEE, 0xEE};

// Holds entries 0 to gNPens. Entry 0 stays unused, so that a pen number indexes directly and 0 can
// mean failure or no pen. gNPens is the capacity, not the number of pens in use; kPenFlagInUse
// tells those apart.
AZHandle gPenTable;
int16 gNPens;
int32 gThePen;
int32 gTransparent;
int32 gGrayOutPen;
int32 gTextPen;
DColor gWhiteHint = 0xFFFFFF;
}

DGCCacheEntry gDGCCache[kDGCCacheSize];
int32 gDGCsHeld;
DSharedGC gDInvertGC;
DSharedGC gDScrollGC;
DSharedGC gDDirectGC;

namespace {

// The clip installed on each pen's own GC (pens 2 on; pen 1 borrows GCs that
// carry their own), by pen number; an empty stamp for a GC made since.
std::vector<DClipStamp> gPenClips;

// Has to follow the making or freeing of a pen's GC. A stamp left over from the old GC could match
// the port, and DActivatePen would then leave the new GC without its clip. The stamps grow on
// demand, hence the range check.
void ForgetPenClip(int32 n) {
    if (n >= 0 && size_t(n) < gPenClips.size()) gPenClips[size_t(n)] = DClipStamp{};
}

static const char kDBSource[] = "drawmgr";

// Pens grow by this many entries.
constexpr int16 kPenBlock = 10;

// The state of a pen made from nothing.
PenState DefaultPenState() {
    PenState s{};
    s.fore = 0x000000;
    s.back = 0xFFFFFF;
    std::memcpy(s.pattern, gDBlackPat, sizeof(DPattern));
    return s;
}

// The transparent colour is stored as 0.
DColor Stored(DColor c) { return c == kDColorNone ? 0 : c; }

bool IsSolid(const DPenEntry &pen) { return EqualPattern(pen.pattern, gDBlackPat) != 0; }

// The dash lists of line styles 1 to 4.
struct DashList {
    const char *dashes;
    int count;
};
constexpr char kDash1[] = {4, 4};
constexpr char kDash2[] = {1, 2};
constexpr char kDash3[] = {3, 4, 3, 1};
constexpr char kDash4[] = {3, 4, 3, 1, 3, 1};
// Indexed by style minus 1. X takes the lengths as alternate on and off runs: 3, 4, 3, 1 draws 3,
// skips 4, draws 3, skips 1 and repeats. DXLineStyle and SetDashes both test for styles 1 to 4,
// which has to match this table.
constexpr DashList kDashLists[] = {{kDash1, 2}, {kDash2, 2}, {kDash3, 4}, {kDash4, 6}};

// X's line style for a line style; another value is an internal error
// (drawn solid).
int DXLineStyle(int32 style) {
    if (style == kDLineSolid) return LineSolid;
    if (style >= 1 && style <= 4) return LineOnOffDash;
    DBAssert(kDBSource, __LINE__, "unknown line style");
    return LineSolid;
}

// A separate call because the values passed to XCreateGC and XChangeGC can hold a single dash
// length, not a list.
void SetDashes(GC gc, int32 style) {
    if (style < 1 || style > 4) return;
    const DashList &d = kDashLists[style - 1];
    gXDoor.XSetDashes(gDisplay, gc, 0, d.dashes, d.count);
}

// The fill style of a patterned pen: the text and gray-out pens, and every
// pen in mode or, paint only the pattern's 1-bits; the others paint the
// 0-bits in the background colour.
int StippleFillStyle(int32 n, const DPenEntry &pen) {
    if (n == gTextPen || n == gGrayOutPen || pen.mode == kDModeOr) return FillStippled;
    return FillOpaqueStippled;
}

// The bits of a pixel of the port's depth.
unsigned long PortPixelMask() {
    // Depth 1 gives 1, depth 8 gives 0xFF and depth 24 gives 0xFFFFFF. Depth 0, as without a port,
    // and 32 or more give 32 one-bits, which also keeps the shift below the width of the type.
    const int32 depth = gPort.depth;
    return depth > 0 && depth < 32 ? (1UL << depth) - 1 : 0xFFFFFFFFUL;
}

bool ValidPenMode(int32 mode) {
    return mode == kDModeCopy || mode == kDModeOr || mode == kDModeXor || mode == kDModeNotXor;
}

// The GC function and pixels of a pen's colours in its mode.
void PenPixels(const DPenEntry &pen, XGCValues *v) {
    // The assertion does not stop the work: another mode still goes through DModeFunction. Colours
    // become pixels first, then DAdjustPixels combines them as the mode needs; the other fields of
    // v are left to the caller.
    if (!ValidPenMode(pen.mode)) DBAssert(kDBSource, __LINE__, "mode not allowed in a pen");
    v->function = DModeFunction(pen.mode);
    unsigned long fore = DColorToXColor(pen.fore), back = DColorToXColor(pen.back);
    DAdjustPixels(pen.mode, &fore, &back);
    // A port shallower than the screen (a one-bit pixmap) takes the low bits.
    const unsigned long mask = PortPixelMask();
    v->foreground = fore & mask;
    v->background = back & mask;
}

// Needs a non-null gPenTable. The handle is dereferenced on each call because growing the table
// can move its block, so do not keep the pointer across DNewPen.
DPenEntry *Pens() { return reinterpret_cast<DPenEntry *>(*gPenTable); }

}  // namespace

// ---- Helpers shared with the selection ----

int DModeFunction(int32 mode) {
    static const int kFunctions[8] = {GXcopy,         GXcopy,       GXxor,   GXandInverted,
                                      GXcopyInverted, GXorInverted, GXequiv, GXand};
    if (mode < 0 || mode > 7) {
        DBAssert(kDBSource, __LINE__, "transfer mode without an X function");
        return GXcopy;
    }
    return kFunctions[mode];
}

void DAdjustPixels(int32 mode, unsigned long *fore, unsigned long *back) {
    // Pixels keep the bits of the port's depth, so that inverted values stay
    // pixel values.
    const unsigned long mask = PortPixelMask();
    // With fore 0x000000 and back 0xFFFFFF at depth 24, xor mode gives fore 0xFFFFFF and back 0,
    // so xoring the foreground in turns a white pixel black and a black one white. The not-xor
    // mode gives fore 0 from the same pixels; without the mask its inverted value would carry bits
    // above the depth.
    switch (mode) {
        case kDModeOr:
            *back = 0;
            break;
        case kDModeXor:
            *fore = (*fore ^ *back) & mask;
            *back = 0;
            break;
        case kDModeNotXor:
            *fore = ~(*fore ^ *back) & mask;
            break;
        default:
            break;
    }
}

unsigned long DPortXDrawable() {
    if (gPort.drawable) return gPort.drawable;
    return gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
}

unsigned long DMakeStipple(const uint8 *pattern) {
    // X bitmap data holds the leftmost pixel of a byte in its lowest bit.
    char bits[8];
    for (int i = 0; i < 8; i++) {
        uint8 b = pattern[i];
        // Three swaps reverse the bits of a row: halves, then pairs, then neighbours. 0x88 stays
        // 0x88, becomes 0x22 and ends as 0x11, which moves the leftmost pixel from the highest bit
        // to the lowest.
        b = uint8((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = uint8((b & 0xCC) >> 2 | (b & 0x33) << 2);
        b = uint8((b & 0xAA) >> 1 | (b & 0x55) << 1);
        bits[i] = char(b);
    }
    return gXDoor.XCreateBitmapFromData(gDisplay, DPortXDrawable(), bits, 8, 8);
}

// Builds the pen's GC anew from its entry, for the port's present depth. Meant for pens 2 on: it
// frees the GC it finds, and pen 1's is borrowed. Without a display the entry stays as it is.
void DBuildPenGC(int32 n) {
    DPenEntry &pen = Pens()[n];
    if (!gDisplay) return;
    XGCValues v{};
    PenPixels(pen, &v);
    v.line_width = pen.width;
    v.line_style = DXLineStyle(pen.lineStyle);
    v.cap_style = CapButt;
    v.join_style = JoinRound;
    v.fill_rule = pen.fillRule ? WindingRule : EvenOddRule;
    unsigned long mask = GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle | GCCapStyle |
                         GCJoinStyle | GCFillStyle | GCFillRule;
    Pixmap stipple = 0;
    if (IsSolid(pen)) {
        v.fill_style = FillSolid;
    } else {
        v.fill_style = StippleFillStyle(n, pen);
        // X may draw a line of width 0 by a fast method of its own; a stippled pen gets a true
        // one-pixel line instead. The entry's width stays 0.
        if (v.line_width == 0) v.line_width = 1;
        stipple = DMakeStipple(pen.pattern);
        v.stipple = stipple;
        mask |= GCStipple;
    }
    if (pen.gc) gXDoor.XFreeGC(gDisplay, reinterpret_cast<GC>(pen.gc));
    pen.gc = reinterpret_cast<DXGC>(gXDoor.XCreateGC(gDisplay, DPortXDrawable(), mask, &v));
    ForgetPenClip(n);
    // X keeps the stipple's storage while the GC refers to it, so the id can go now, but not
    // before XCreateGC has used it.
    if (stipple) gXDoor.XFreePixmap(gDisplay, stipple);
    // A new GC has its stipple origin at (0, 0).
    pen.stippleX = pen.stippleY = 0;
    pen.gcDepth = int16(gPort.depth);
    if (!pen.gc) {
        DBAssert(kDBSource, __LINE__, "cannot create the pen's GC");
        return;
    }
    if (pen.lineStyle != kDLineSolid) SetDashes(reinterpret_cast<GC>(pen.gc), pen.lineStyle);
}

namespace {

// Advanced by every DInvalPen: the port or its clip may have changed.
uint32 gClipSerial = 1;

bool SameClip(const DClipStamp &a, const DClipStamp &b) {
    return a.serial == b.serial && a.drawable == b.drawable && a.originH == b.originH &&
           a.originV == b.originV && DEqualRect(&a.clip, &b.clip);
}

}  // namespace

// Finishes a selection once the entry and its GC are up to date: it aligns the pattern, installs
// the clip if the stamp no longer matches and makes n the current pen. A missing or free pen
// returns before anything changes, so the previous pen stays current. With a null stamp the clip
// is installed on each call.
MgErr DActivatePen(int32 n, DClipStamp *stamp) {
    DPenEntry *pen = DPenEntryOf(n);
    if (!pen || !(pen->flags & kPenFlagInUse)) return mgErrPenNotExist;
    pen->flags &= int16(~kPenFlagRedo);
    gTransparent = 0;
    if (gDisplay && pen->gc) {
        if (n != kNormPen && !IsSolid(*pen)) {
            // The pattern stays fixed to local coordinates whatever the origin.
            const uint8 x = uint8(-gPort.originH & 7), y = uint8(-gPort.originV & 7);
            // The stipple origin is minus the port's origin, modulo 8: for origin 10 it is 6,
            // since device pixel 6 is local 16, a multiple of 8. The last values sent are kept, so
            // an unmoved origin costs no request.
            if (x != pen->stippleX || y != pen->stippleY) {
                pen->stippleX = x;
                pen->stippleY = y;
                gXDoor.XSetTSOrigin(gDisplay, reinterpret_cast<GC>(pen->gc), x, y);
            }
        }
        const DClipStamp now = {gClipSerial, gPort.drawable, gPort.originH, gPort.originV, gPort.clipRect};
        if (!stamp || !SameClip(*stamp, now)) {
            SetClipRegion(gDisplay, reinterpret_cast<GC>(pen->gc));
            if (stamp) *stamp = now;
        }
    }
    gThePen = n;
    return mgNoErr;
}

// Replaces the shared GC with one for the port's depth and empties its clip stamp, as a new GC
// carries no clip. Callers have to take the returned GC, because the old one is freed; without a
// display nothing changes and null comes back.
GC DMakeSharedGC(DSharedGC *shared, int function, unsigned long fore, unsigned long back) {
    if (!gDisplay) return nullptr;
    if (shared->gc) gXDoor.XFreeGC(gDisplay, shared->gc);
    XGCValues v{};
    v.function = function;
    v.foreground = fore;
    v.background = back;
    v.line_width = 0;
    v.line_style = LineSolid;
    v.fill_style = FillSolid;
    v.fill_rule = EvenOddRule;
    shared->gc = gXDoor.XCreateGC(gDisplay, DPortXDrawable(),
                                  GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle |
                                      GCFillStyle | GCFillRule,
                                  &v);
    shared->depth = gPort.depth;
    shared->clip = DClipStamp{};
    shared->fore = fore;
    if (!shared->gc) DBAssert(kDBSource, __LINE__, "cannot create a shared GC");
    return shared->gc;
}

namespace {

void FreeSharedGC(DSharedGC *shared) {
    if (shared->gc && gDisplay) gXDoor.XFreeGC(gDisplay, shared->gc);
    *shared = DSharedGC{};
}

GC MakeInvertGC() {
    if (!gDisplay) return nullptr;
    const unsigned long white = DColorToXColor(0xFFFFFF), black = DColorToXColor(0x000000);
    // Xor with white ^ black exchanges the two pixels, and a second pass restores what was there,
    // whatever the pixel.
    return DMakeSharedGC(&gDInvertGC, GXxor, white ^ black, white);
}

GC MakeScrollGC() {
    if (!gDisplay) return nullptr;
    return DMakeSharedGC(&gDScrollGC, GXcopy, DColorToXColor(0x000000), DColorToXColor(0xFFFFFF));
}

}  // namespace

GC DDirectColourGC() {
    // DInitDraw makes this GC for visuals deeper than 8 bits. If it was not made then, it is not
    // made here either.
    if (!gDDirectGC.gc) return nullptr;
    // A GC serves drawables of its own depth only.
    if (gDDirectGC.depth != gPort.depth)
        DMakeSharedGC(&gDDirectGC, GXcopy, DColorToXColor(0x000000), DColorToXColor(0xFFFFFF));
    return gDDirectGC.gc;
}

// ---- Start-up and shut-down ----

extern "C" void DInitDraw(void) {
    gNPens = 0;
    gThePen = 0;
    gBlackHint = 0x000000;
    gWhiteHint = 0xFFFFFF;
    gTransparent = 0;
    MakeScrollGC();
    MakeInvertGC();
    if (gDisplay && gXVisualInfo.depth > 8) {
        DMakeSharedGC(&gDDirectGC, GXcopy, DColorToXColor(0x000000), DColorToXColor(0xFFFFFF));
        // Made on the root window without a port: it serves the visual's depth.
        if (!gPort.drawable) gDDirectGC.depth = gXVisualInfo.depth;
    }
    for (DGCCacheEntry &e : gDGCCache) e = DGCCacheEntry{};
    gDGCsHeld = 0;
    gPenClips.clear();
    DInitRegions();

    const PenState def = DefaultPenState();
    // Has to be the first pen made: it takes entry 1 of the empty table, which is the normal pen,
    // and DNewPen builds no GC for that one.
    DNewPen(-1, kPenAll, &def);
    PenState gray = def;
    std::memcpy(gray.pattern, gDGrayPat, sizeof(DPattern));
    gray.mode = kDModeOr;
    // Takes pattern and mode from gray and the rest from the defaults. Or mode leaves the
    // pattern's 0-bits unpainted, so what lies under them shows through.
    gGrayOutPen = DNewPen(-1, kPenPattern | kPenMode, &gray);
    DPenEntry *pen = DPenEntryOf(gGrayOutPen);
    if (pen && pen->gc) {
        XGCValues v{};
        v.fill_style = FillStippled;
        gXDoor.XChangeGC(gDisplay, reinterpret_cast<GC>(pen->gc), GCFillStyle, &v);
    }
}

// GCs have to be freed while their records still exist: the shared and cached ones first, then
// those of the pens, and then the pen table. Clearing the records and gPenTable as well lets
// DInitDraw start again from an empty state.
extern "C" void DFinishDraw(void) {
    XResetGraphicsExpose();
    FreeSharedGC(&gDInvertGC);
    FreeSharedGC(&gDScrollGC);
    FreeSharedGC(&gDDirectGC);
    for (DGCCacheEntry &e : gDGCCache) {
        if (e.gc && gDisplay) gXDoor.XFreeGC(gDisplay, e.gc);
        e = DGCCacheEntry{};
    }
    gDGCsHeld = 0;
    if (gPenTable) {
        // Pen 1 only borrows GCs of the cache and the direct-colour GC.
        for (int32 n = 2; n <= gNPens; n++) {
            DPenEntry &pen = Pens()[n];
            if (pen.gc && gDisplay) gXDoor.XFreeGC(gDisplay, reinterpret_cast<GC>(pen.gc));
            pen.gc = nullptr;
        }
        AZDisposeHandle(gPenTable);
    }
    gPenClips.clear();
    HostFreePointBuffer();
    DFinishRegions();
    gPenTable = nullptr;
    gNPens = 0;
    gThePen = 0;
    gGrayOutPen = 0;
    gTransparent = 0;
}

// ---- Pens ----

void DClipStampsStale() { gClipSerial++; }

// Makes room up to the table's capacity on demand: with gNPens at 20 and 11 stamps held, asking
// for pen 11 resizes to 21. The pointer holds until the next resize. Null for pen 1 and for
// numbers beyond the table.
DClipStamp *DPenClipStamp(int32 n) {
    if (n <= kNormPen || n > gNPens) return nullptr;
    if (gPenClips.size() <= size_t(n)) gPenClips.resize(size_t(gNPens) + 1);
    return &gPenClips[size_t(n)];
}

// Forgets the current pen and makes the existing clip stamps out of date, so DActivatePen installs
// the clip again. The argument comes back unchanged.
extern "C" int32 DInvalPen(int32 x) {
    gThePen = 0;
    gClipSerial++;
    return x;
}

// Does not look at kPenFlagInUse, so a free entry is returned too; callers that need a live pen
// check the flag. The pointer goes stale when DNewPen grows the table.
extern "C" DPenEntry *DPenEntryOf(int32 pen) {
    if (!gPenTable || pen < 1 || pen > gNPens) return nullptr;
    return &Pens()[pen];
}

// Swaps the black-and-white colours in and out of the entry and returns whether it changed; the GC
// is not touched here. The true colours are saved at the first substitution only, since saving
// again would overwrite them with substitutes. That first substitution reports a change even if
// the colours are equal.
bool DPenSubstituteBW(DPenEntry *pen, bool bw, DColor bwFore, DColor bwBack) {
    bwFore = Stored(bwFore);
    bwBack = Stored(bwBack);
    if (bw) {
        bool changed = true;
        if (!(pen->flags & kPenFlagBWSubst)) {
            pen->savedFore = pen->fore;
            pen->savedBack = pen->back;
            pen->flags |= kPenFlagBWSubst;
        } else {
            changed = pen->fore != bwFore || pen->back != bwBack;
        }
        pen->fore = bwFore;
        pen->back = bwBack;
        return changed;
    }
    if (!(pen->flags & kPenFlagBWSubst)) return false;
    pen->fore = pen->savedFore;
    pen->back = pen->savedBack;
    pen->flags &= int16(~kPenFlagBWSubst);
    return true;
}

extern "C" int32 DNewPen(int32 base, uint32 mask, const PenState *state) {
    PenState s = DefaultPenState();
    // A base of -1 starts from the defaults, -2 from the current pen and another number from that
    // pen. The state is copied into s before the table can grow, so a moved block does not matter.
    if (base != -1 && DGetPenState(base, kPenAll, &s) != mgNoErr) return 0;
    if (state) {
        if (mask & kPenWidth) s.width = state->width;
        if (mask & kPenMode) s.mode = state->mode;
        if (mask & kPenLineStyle) s.lineStyle = state->lineStyle;
        if (mask & kPenFore) s.fore = state->fore;
        if (mask & kPenBack) s.back = state->back;
        if (mask & kPenFillRule) s.fillRule = state->fillRule;
        if (mask & kPenPattern) std::memcpy(s.pattern, state->pattern, sizeof(DPattern));
    }

    // The table holds entry 0, never used, and pens 1 up to its capacity.
    if (!gPenTable) {
        gPenTable = AZNewHClr(int32((kPenBlock + 1) * sizeof(DPenEntry)));
        if (!gPenTable) {
            DBPrintf("Can't allocate pen table");
            return 0;
        }
        gNPens = kPenBlock;
    }
    // If no entry is free, n ends one past the capacity, which is the first new entry after
    // growth: with 10 pens in use n is 11 and the table grows to 20.
    int32 n = 1;
    while (n <= gNPens && (Pens()[n].flags & kPenFlagInUse)) n++;
    if (n > gNPens) {
        // gNPens is 16 bits wide: from 32750 the table can still grow to 32760, and from there
        // growth is refused.
        if (gNPens > INT16_MAX - kPenBlock) return 0;
        const int32 grown = gNPens + kPenBlock;
        // Cleared memory marks the added entries as free. gNPens is raised after the resize
        // succeeds, so a failure leaves the old table and its count in agreement.
        if (AZSetHSzClr(gPenTable, int32((grown + 1) * sizeof(DPenEntry))) != mgNoErr) return 0;
        gNPens = int16(grown);
    }

    DPenEntry &pen = Pens()[n];
    pen = DPenEntry{};
    pen.fore = pen.savedFore = Stored(s.fore);
    pen.back = pen.savedBack = Stored(s.back);
    std::memcpy(pen.pattern, s.pattern, sizeof(DPattern));
    pen.width = s.width;
    pen.mode = s.mode;
    pen.lineStyle = s.lineStyle;
    pen.fillRule = s.fillRule;
    pen.flags = kPenFlagRedo | kPenFlagInUse | kPenFlagNew;
    if (!ValidPenMode(pen.mode)) DBAssert(kDBSource, __LINE__, "mode not allowed in a pen");
    if (n != kNormPen) DBuildPenGC(n);
    return n;
}

// The normal pen is never freed here. Another pen's entry stays in the table for a later DNewPen,
// and clearing gThePen keeps DThePenGC from looking at a pen that is gone.
extern "C" void DDestroyPen(int32 n) {
    if (n <= kNormPen) return;
    DPenEntry *pen = DPenEntryOf(n);
    if (!pen) return;
    pen->flags &= int16(~(kPenFlagInUse | kPenFlagBWSubst));
    if (pen->gc && gDisplay) gXDoor.XFreeGC(gDisplay, reinterpret_cast<GC>(pen->gc));
    pen->gc = nullptr;
    ForgetPenClip(n);
    if (gThePen == n) gThePen = 0;
}

extern "C" MgErr DGetPenState(int32 n, uint32 mask, PenState *out) {
    // With no pen selected, -2 becomes 0 and the call fails. While a black-and-white substitution
    // is in force, the colours returned are the substitutes.
    if (n == -2) n = gThePen;
    const DPenEntry *pen = DPenEntryOf(n);
    if (!pen) return mgErrPenNotExist;
    if (mask & kPenWidth) out->width = pen->width;
    if (mask & kPenMode) out->mode = pen->mode;
    if (mask & kPenLineStyle) out->lineStyle = pen->lineStyle;
    if (mask & kPenFore) out->fore = pen->fore;
    if (mask & kPenBack) out->back = pen->back;
    if (mask & kPenFillRule) out->fillRule = pen->fillRule;
    if (mask & kPenPattern) std::memcpy(out->pattern, pen->pattern, sizeof(DPattern));
    return mgNoErr;
}

extern "C" MgErr DSetPenState(int32 n, uint32 mask, const PenState *state) {
    // In a picture port the change goes to the recording and the pen table stays as it is; the pen
    // number is not checked here.
    if (gPort.recording) {
        DRecordPenState(n, mask, state);
        return mgNoErr;
    }
    if (n == -2) n = gThePen;
    DPenEntry *pen = n > kNormPen ? DPenEntryOf(n) : nullptr;
    // A free entry has no GC to change.
    if (!pen || !(pen->flags & kPenFlagInUse)) return mgErrPenNotExist;

    // Kept before the substitution is undone: if this is the current pen, its reselection at the
    // end needs these as the black-and-white colours.
    const DColor wasFore = pen->fore, wasBack = pen->back;
    if (pen->flags & kPenFlagBWSubst) {
        pen->fore = pen->savedFore;
        pen->back = pen->savedBack;
        pen->flags &= int16(~kPenFlagBWSubst);
        // The GC still draws the substitutes: the next selection rebuilds it.
        pen->gcDepth = -1;
    }

    // Fields that already have the value are struck from the mask, so the GC is sent what really
    // changes. Colours are compared as stored: the transparent colour equals a stored 0.
    if ((mask & kPenWidth) && state->width == pen->width) mask &= ~kPenWidth;
    if ((mask & kPenMode) && state->mode == pen->mode) mask &= ~kPenMode;
    if ((mask & kPenLineStyle) && state->lineStyle == pen->lineStyle) mask &= ~kPenLineStyle;
    if ((mask & kPenFore) && Stored(state->fore) == pen->fore) mask &= ~kPenFore;
    if ((mask & kPenBack) && Stored(state->back) == pen->back) mask &= ~kPenBack;
    if ((mask & kPenFillRule) && state->fillRule == pen->fillRule) mask &= ~kPenFillRule;
    if ((mask & kPenPattern) && EqualPattern(state->pattern, pen->pattern)) mask &= ~kPenPattern;
    mask &= kPenAll;
    if (!mask) return mgNoErr;

    if (mask & kPenWidth) pen->width = state->width;
    if (mask & kPenMode) {
        if (!ValidPenMode(state->mode)) DBAssert(kDBSource, __LINE__, "mode not allowed in a pen");
        pen->mode = state->mode;
    }
    if (mask & kPenLineStyle) pen->lineStyle = state->lineStyle;
    if (mask & kPenFore) pen->fore = Stored(state->fore);
    if (mask & kPenBack) pen->back = Stored(state->back);
    if (mask & kPenFillRule) pen->fillRule = state->fillRule;
    if (mask & kPenPattern) std::memcpy(pen->pattern, state->pattern, sizeof(DPattern));
    pen->flags |= kPenFlagRedo;

    if (pen->gc && gDisplay) {
        GC gc = reinterpret_cast<GC>(pen->gc);
        XGCValues v{};
        unsigned long change = 0;
        Pixmap stipple = 0;
        if (mask & kPenPattern) {
            if (IsSolid(*pen)) {
                v.fill_style = FillSolid;
            } else {
                v.fill_style = StippleFillStyle(n, *pen);
                stipple = DMakeStipple(pen->pattern);
                v.stipple = stipple;
                change |= GCStipple;
            }
            change |= GCFillStyle;
        } else if ((mask & kPenMode) && !IsSolid(*pen)) {
            // Whether the pattern's 0-bits paint goes with the mode.
            v.fill_style = StippleFillStyle(n, *pen);
            change |= GCFillStyle;
        }
        // Sent together even if one of them changed, because the foreground pixel can depend on
        // both colours and the mode, as in xor.
        if (mask & (kPenMode | kPenFore | kPenBack)) {
            PenPixels(*pen, &v);
            change |= GCFunction | GCForeground | GCBackground;
        }
        if (mask & kPenWidth) {
            v.line_width = pen->width;
            change |= GCLineWidth;
        }
        if (mask & kPenLineStyle) {
            v.line_style = DXLineStyle(pen->lineStyle);
            change |= GCLineStyle;
        }
        if (mask & kPenFillRule) {
            v.fill_rule = pen->fillRule ? WindingRule : EvenOddRule;
            change |= GCFillRule;
        }
        gXDoor.XChangeGC(gDisplay, gc, change, &v);
        if (stipple) gXDoor.XFreePixmap(gDisplay, stipple);
        if ((mask & kPenLineStyle) && pen->lineStyle != kDLineSolid) SetDashes(gc, pen->lineStyle);
    }

    // The current pen is selected again so that later drawing uses the new state; gThePen is
    // cleared first so that the pen does not look selected already.
    if (n == gThePen) {
        gThePen = 0;
        DSelectPen(n, wasFore, wasBack);
    }
    return mgNoErr;
}

// The second element is written for the normal pen alone, and DRestorePen reads it in that case
// and no other. It holds just the foreground, which then serves as both colours.
extern "C" int32 *DStorePen(int32 save[2]) {
    save[0] = gThePen;
    if (gThePen == kNormPen) {
        const DPenEntry *pen = DPenEntryOf(kNormPen);
        save[1] = pen ? pen->fore : 0;
    }
    return save;
}

extern "C" void DRestorePen(const int32 save[2]) {
    if (save[0] == 0) {
        gThePen = 0;
    } else if (save[0] == kNormPen) {
        DSelectNormPen(save[1], save[1]);
    } else {
        // The black-and-white colours are those of the pen selected now (the
        // saved pen's own when none is).
        const DPenEntry *now = DPenEntryOf(gThePen);
        if (!now) now = DPenEntryOf(save[0]);
        DSelectPen(save[0], now ? now->fore : gBlackHint, now ? now->back : gWhiteHint);
    }
}

extern "C" int32 EqualPattern(const uint8 *a, const uint8 *b) {
    return std::memcmp(a, b, sizeof(DPattern)) == 0 ? 1 : 0;
}

// ---- What host drawing draws with ----

extern "C" DXGC DThePenGC(void) {
    const DPenEntry *pen = DPenEntryOf(gThePen);
    return pen ? pen->gc : nullptr;
}

extern "C" int32 DThePenWidth(void) {
    const DPenEntry *pen = DPenEntryOf(gThePen);
    return pen ? pen->width : 0;
}

extern "C" DXGC DInvertGC(void) {
    if (!gDisplay) return nullptr;
    // A GC cannot draw on a port of another depth. The depth recorded is the port's when the GC
    // was made, so one made at start-up with depth 0 is replaced on first use in a port of depth
    // 24.
    if (!gDInvertGC.gc || gDInvertGC.depth != gPort.depth) MakeInvertGC();
    return reinterpret_cast<DXGC>(gDInvertGC.gc);
}

extern "C" DXGC DScrollGC(void) {
    if (!gDisplay) return nullptr;
    // Uses the same depth test as DInvertGC. A GC pointer taken earlier is no longer valid after a
    // rebuild, so fetch it again after the port changes.
    if (!gDScrollGC.gc || gDScrollGC.depth != gPort.depth) MakeScrollGC();
    return reinterpret_cast<DXGC>(gDScrollGC.gc);
}
