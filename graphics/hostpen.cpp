// Selecting pens on X drawables: the normal pen with its GC cache per
// palette colour and the eviction of the least-used GC, and the other pens
// with the black-and-white colours that stand in for theirs on
// black-and-white ports.
#include "graphics/hostdraw.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"

#include "graphics/pens.h"
#include "graphics/drawrecord.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/pens_internal.h"

namespace {

static const char kDBSource[] = "drawmgr";

bool HasPortWindow() {
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    return window != nullptr;
}

// Evicts the GC of the least-used cache entry other than keep: the smallest
// non-zero use count, the lowest index on ties.
void EvictOne(DColorIndex keep) {
    int32 victim = -1, fewest = kDGCMaxUses + 1;
    for (int32 i = 0; i < kDGCCacheSize; i++) {
        if (i == keep) continue;
        const int32 uses = gDGCCache[i].uses;
        if (uses > 0 && uses < fewest) {
            fewest = uses;
            victim = i;
        }
    }
    if (victim < 0) return;
    DGCCacheEntry &e = gDGCCache[victim];
    if (!e.gc) {
        DBAssert(kDBSource, __LINE__, "a counted cache entry holds no GC");
        e.uses = 0;
        return;
    }
    gXDoor.XFreeGC(gDisplay, e.gc);
    e = DGCCacheEntry{};
    gDGCsHeld--;
}

// Lends pen 1 the cache GC of palette index idx, building it for the port's
// depth when it has none or one of another depth.
void LendCacheGC(DPenEntry &pen, DColorIndex idx, DColor colour) {
    DGCCacheEntry &e = gDGCCache[idx];
    if (!e.gc || e.depth != gPort.depth) {
        XGCValues v{};
        v.function = DModeFunction(kDModeCopy);
        v.foreground = DColorToXColor(colour);
        v.background = DColorToXColor(0xFFFFFF);
        v.line_width = 0;
        v.line_style = LineSolid;
        v.fill_style = FillSolid;
        v.fill_rule = EvenOddRule;
        GC gc = gXDoor.XCreateGC(gDisplay, DPortXDrawable(),
                                 GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle |
                                     GCFillStyle | GCFillRule,
                                 &v);
        if (!gc) DBAssert(kDBSource, __LINE__, "cannot create a cache GC");
        if (e.gc) gXDoor.XFreeGC(gDisplay, e.gc);
        else if (gc) gDGCsHeld++;
        e.gc = gc;
        e.depth = int16(gPort.depth);
        e.clip = DClipStamp{};
    }
    pen.gc = reinterpret_cast<DXGC>(e.gc);
    pen.gcDepth = e.depth;
}

// LendFor's answer after an internal error.
constexpr DColorIndex kNotLent = -2;

// The full choice of the normal pen's GC for colour: a cache entry's for a
// palette colour (made for the port's depth when it has none), the
// direct-colour GC given the colour for one off the palette.
// Returns: the cache index, -1 for the direct-colour GC, kNotLent after an
// internal error.
DColorIndex LendFor(DPenEntry &pen, DColor colour, int32 windowDepth) {
    DColor palette = colour;
    DColorIndex idx = DColorToIndex(colour, windowDepth, &palette);
    GC direct = gPort.depth > 8 && palette != colour ? DDirectColourGC() : nullptr;
    if (direct) {
        // A colour off the palette: the direct-colour GC takes it as it is
        // (unless it holds it already).
        XGCValues v{};
        v.foreground = DColorToXColor(colour);
        if (v.foreground != gDDirectGC.fore) {
            gXDoor.XChangeGC(gDisplay, direct, GCForeground, &v);
            gDDirectGC.fore = v.foreground;
        }
        pen.gc = reinterpret_cast<DXGC>(direct);
        pen.gcDepth = int16(gPort.depth);
        return -1;
    }
    if (idx >= 0 && idx < kDGCCacheSize) {
        LendCacheGC(pen, idx, colour);
        return idx;
    }
    DBAssert(kDBSource, __LINE__, "palette index out of the cache");
    return kNotLent;
}

// The normal pen's last full selection: the colour it draws in (after a
// black-and-white stand-in), what the choice of its GC went by (the
// window's and the port's depths and the palette settings), and the GC
// lent (a cache entry's, or the direct-colour GC for index -1).
struct LentNormPen {
    DColor colour = kDColorNone;
    int32 windowDepth = 0, portDepth = 0, moreColors = 0, bwColors = 0;
    DColorIndex idx = 0;
    GC gc = nullptr;
};
LentNormPen gLent;

// Whether selecting colour now would lend the normal pen the GC it holds
// from its last full selection, as it is: the pen still draws in that colour
// with that GC, the choice would go by the same depths and palette, and the
// GC is still the cache entry's (or the direct-colour GC holding the
// colour's pixel).
bool StillLent(const DPenEntry &pen, DColor colour, int32 windowDepth) {
    const LentNormPen &l = gLent;
    if (!l.gc || l.colour != colour || pen.fore != colour || reinterpret_cast<GC>(pen.gc) != l.gc ||
        l.windowDepth != windowDepth || l.portDepth != gPort.depth || l.moreColors != gMoreColors ||
        l.bwColors != gCfgUseBWColors)
        return false;
    if (l.idx >= 0) return gDGCCache[l.idx].gc == l.gc && gDGCCache[l.idx].depth == gPort.depth;
    return gDDirectGC.gc == l.gc && gDDirectGC.depth == gPort.depth && gDDirectGC.fore == DColorToXColor(colour);
}

}  // namespace

// ---- Recording ----

void DRecordSelectNormPen(DColor colour, DColor bwColour) {
    const int32 args[] = {colour, bwColour};
    const DRecordedOp op = {kDOpSelectNormPen, args, 2, nullptr, 0};
    DRecordOp(&op);
}

void DRecordSelectPen(int32 pen, DColor bwFore, DColor bwBack) {
    const int32 args[] = {pen, bwFore, bwBack};
    const DRecordedOp op = {kDOpSelectPen, args, 3, nullptr, 0};
    DRecordOp(&op);
}

void DRecordPenState(int32 pen, uint32 mask, const PenState *state) {
    // The state's scalar fields follow the pen and the mask; its pattern is
    // the data.
    const int32 args[] = {pen,          int32(mask),      state->fore,     state->back,
                          state->width, state->mode,      state->lineStyle, state->fillRule};
    const DRecordedOp op = {kDOpSetPenState, args, 8, state->pattern, int32(sizeof(DPattern))};
    DRecordOp(&op);
}

// ---- Selection ----

extern "C" void HostSelectNormPen(DColor colour, DColor bwColour) {
    if (gPort.recording) {
        DRecordSelectNormPen(colour, bwColour);
        return;
    }
    if (!HasPortWindow()) {
        DBAssert(kDBSource, __LINE__, "selecting a pen with no current window");
        return;
    }
    gTransparent = colour == kDColorNone ? 1 : 0;
    if (gTransparent) return;
    if (gPort.bw) colour = bwColour;
    if (colour == kDColorNone) {
        gTransparent = 1;
        return;
    }
    DPenEntry *pen = DPenEntryOf(kNormPen);
    if (!pen) {
        DBAssert(kDBSource, __LINE__, "selecting the normal pen before drawing is up");
        return;
    }
    if (gThePen == kNormPen && pen->fore == colour) return;
    if (!gDisplay) {
        // Nothing to draw on: the selection is only remembered.
        pen->fore = colour;
        gThePen = kNormPen;
        return;
    }

    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    const int32 windowDepth = gDWindowHooks.depth(window);
    DColorIndex idx = gLent.idx;
    if (!StillLent(*pen, colour, windowDepth)) {
        pen->fore = colour;
        idx = LendFor(*pen, colour, windowDepth);
        if (idx == kNotLent) return;
        gLent = LentNormPen{colour, windowDepth, gPort.depth, gMoreColors, gCfgUseBWColors, idx,
                            reinterpret_cast<GC>(pen->gc)};
    }
    DClipStamp *stamp = idx < 0 ? &gDDirectGC.clip : &gDGCCache[idx].clip;
    if (DActivatePen(kNormPen, stamp) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "cannot activate the normal pen");
    if (idx < 0) return;

    DGCCacheEntry &e = gDGCCache[idx];
    if (++e.uses > kDGCMaxUses) e.uses = 1;
    if (gDGCsHeld >= kDGCCacheHeld) EvictOne(idx);
}

extern "C" void HostSelectPen(int32 n, DColor bwFore, DColor bwBack) {
    if (gPort.recording) {
        DRecordSelectPen(n, bwFore, bwBack);
        return;
    }
    if (n == -2) {
        n = gThePen;
        if (n == kNormPen) {
            const DPenEntry *pen = DPenEntryOf(kNormPen);
            DSelectNormPen(gTransparent ? kDColorNone : pen->fore, pen->fore);
            return;
        }
    }
    gTransparent = 0;
    if (!HasPortWindow()) {
        DBAssert(kDBSource, __LINE__, "selecting a pen with no current window");
        return;
    }
    DPenEntry *pen = n > kNormPen ? DPenEntryOf(n) : nullptr;
    if (!pen || !(pen->flags & kPenFlagInUse)) {
        DBAssert(kDBSource, __LINE__, "selecting a pen that does not exist");
        return;
    }

    const bool changed = DPenSubstituteBW(pen, gPort.bw, bwFore, bwBack);
    if (changed) {
        gThePen = 0;
        pen->flags |= kPenFlagRedo;
    }
    if (changed || !pen->gc || pen->gcDepth != gPort.depth) DBuildPenGC(n);
    if (n != gThePen || (pen->flags & kPenFlagRedo)) {
        if (DActivatePen(n, DPenClipStamp(n)) != mgNoErr) DBAssert(kDBSource, __LINE__, "cannot activate the pen");
    }
}
