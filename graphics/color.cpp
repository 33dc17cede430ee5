// Colours and palette indexes.
#include "graphics/color.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/xdoor.h"

namespace {

// Converts between RGB colours, indexes into a drawing palette, system palette indexes and X
// pixels. The tables behind this are file-wide arrays, filled one at a time by DSetColorTable, or
// all at once from a resource file by DLoadColorTables, and have to be loaded before the palette
// lookups give real colours. DPaletteSize picks the two-colour, 129-entry or 221-entry palette
// from the depth and two global settings, and the conversions follow its choice. Pixels depend on
// the X visual's depth and mask as well. The hilite and HLS routines at the end compute colours
// arithmetically and use none of the tables.
constexpr const char *kDBSource = "color";

// ---- The loaded tables, native ----

struct PaletteEntry {
    DColor c129;  // the colour in the 129-entry palette
    DColor c221;  // the colour in the 221-entry palette
};

// The stored forms.
struct StoredPaletteEntry {
    be32 c129;
    be32 c221;
};
// DSetColorTable walks the stored palette in steps of 8 bytes but copies sizeof bytes each time,
// so padding here would make it read the wrong bytes.
static_assert(sizeof(StoredPaletteEntry) == 8);

PaletteEntry sPalette[256];
DColor s4BCT[16];
DColor s8BCT[256];
uint8 s4BIT[125];
uint8 s8BIT[kPaletteSize221];
uint8 sMtoD4[16];
uint8 sMtoD8[256];
// Valid entries in each table, where 0 means not loaded. The readers check their index against
// this count and not the array size, so a table that failed to load yields the fallback value
// instead of stale entries.
int32 sCount[kColorTableCount];

// The 6-level quantisation of a component: the nearest of 0, 51, 102, 153,
// 204, 255.
constexpr std::array<uint8, 256> kLevel6 = [] {
    std::array<uint8, 256> t{};
    for (int v = 0; v < 256; v++) t[v] = uint8((v + 25) / 51);
    return t;
}();
static_assert(kLevel6[25] == 0 && kLevel6[26] == 1 && kLevel6[76] == 1 && kLevel6[77] == 2 &&
              kLevel6[127] == 2 && kLevel6[128] == 3 && kLevel6[178] == 3 && kLevel6[179] == 4 &&
              kLevel6[229] == 4 && kLevel6[230] == 5);

// Depths 5 to 7 are refused, as are 0, negative values and 32. This keeps DColorToIndexGeneral
// away from the depths that DIndexToColor calls weird.
bool DepthSupported(int32 depth) {
    return (depth >= 1 && depth < 4) || depth == 4 || depth == 8 || depth == 16 || depth == 24;
}

inline int32 Red(DColor c) { return (c >> 16) & 0xFF; }
inline int32 Green(DColor c) { return (c >> 8) & 0xFF; }
inline int32 Blue(DColor c) { return c & 0xFF; }

// Snaps a colour near one of the cube's extra grays to that gray. The cube
// index e splits into the diagonal cell h and the offset l from it; only the
// cells next to the diagonal at or above the colour's gray qualify.
DColorIndex SnapGray(DColor c, DColorIndex e, bool six) {
    // A step along the cube's diagonal raises all three levels by one: 36 + 6 + 1 = 43 with six
    // levels, 25 + 5 + 1 = 31 with five. The extra grays lie about midway between diagonal cells
    // and are numbered straight after the cube, from 216 or 125.
    const int32 s = six ? 43 : 31;
    const int32 spacing = six ? 51 : 64;
    const int32 base = six ? 25 : 31;
    const int32 threshold = six ? 38 : 47;
    const int32 grays = six ? 5 : 4;
    const int32 first = six ? 216 : 125;
    const int32 h = e / s, l = e % s;
    // These offsets are the cells where each component is at level h or h + 1. For six levels, 1
    // raises blue, 6 green, 36 red, and 7, 37 and 42 raise two of them.
    const bool qualifies = six ? (l == 0 || l == 1 || l == 6 || l == 7 || l == 36 || l == 37 || l == 42)
                               : (l == 0 || l == 1 || l == 5 || l == 6 || l == 25 || l == 26 || l == 30);
    if (!qualifies) return e;
    const int32 r = Red(c), g = Green(c), b = Blue(c);
    if (h < grays) {
        const int32 gray = base + spacing * h;
        const int32 dist = std::abs(r - gray) + std::abs(g - gray) + std::abs(b - gray);
        if (dist < threshold) return first + h;
    }
    // In a diagonal cell every component already exceeds the gray below, so the plain sum is the
    // distance and needs no absolute values. For example (30, 30, 30) gives e = 43 and h = 1; it
    // is 138 from gray 76, but 90 - 75 = 15 from gray 25, so the result is 216.
    if (l == 0 && h > 0) {
        const int32 below = base + spacing * (h - 1);
        if (r + g + b - 3 * below < threshold) return first + h - 1;
    }
    return e;
}

}  // namespace

// Nonzero selects the 221-entry palette at depths above 4, zero the 129-entry one. Set it before
// DLoadColorTables, which picks the matching 8-bit index tables by it; DPaletteSize reads it
// afresh on each call, so a later change leaves those tables made for the other palette.
int32 gMoreColors = 1;
int32 gCfgUseBWColors;
// Holds the X pixel for each palette index. Until it is filled and gNumXColors raised from 0,
// DColorToXColorGeneral rejects every index and returns entry 0, which is still kNoXPixel.
unsigned long gXColorTable[256] = {
#define QB_NO_PIXEL8 kNoXPixel, kNoXPixel, kNoXPixel, kNoXPixel, kNoXPixel, kNoXPixel, kNoXPixel, kNoXPixel
#define QB_NO_PIXEL64 QB_NO_PIXEL8, QB_NO_PIXEL8, QB_NO_PIXEL8, QB_NO_PIXEL8, QB_NO_PIXEL8, QB_NO_PIXEL8, \
                      QB_NO_PIXEL8, QB_NO_PIXEL8
    QB_NO_PIXEL64, QB_NO_PIXEL64, QB_NO_PIXEL64, QB_NO_PIXEL64
#undef QB_NO_PIXEL64
#undef QB_NO_PIXEL8
};
int32 gNumXColors;
DColor gBlackHint = 0x000000;

// ---- Tables ----

MgErr DSetColorTable(ColorTableKind kind, UHandle body) {
    if (kind < 0 || kind >= kColorTableCount) return mgErrArg;
    // The count is cleared before any check, so a null body empties the table and a body that is
    // too short leaves it empty, even if it was loaded before.
    sCount[kind] = 0;
    if (!body) return mgNoErr;
    const int32 size = AZGetHandleSize(body);
    const uint8 *p = *body;
    auto need = [&](int32 bytes) { return size >= bytes; };
    switch (kind) {
    case kColorTablePalette: {
        if (!need(4)) return mgErrRsrcNotFound;
        be32 stored;
        memcpy(&stored, p, 4);
        const int32 count = stored;
        // The range test on count comes before the size test, so 4 + 8 * count cannot overflow on
        // a bad stored value. A body longer than needed is accepted.
        if (count < 0 || count > 256 || !need(4 + 8 * count)) return mgErrRsrcNotFound;
        for (int32 i = 0; i < count; i++) {
            StoredPaletteEntry e;
            memcpy(&e, p + 4 + 8 * i, sizeof e);
            sPalette[i] = {e.c129, e.c221};
        }
        sCount[kind] = count;
        return mgNoErr;
    }
    case kColorTable4BCT:
    case kColorTable8BCT: {
        const int32 count = kind == kColorTable4BCT ? 16 : 256;
        if (!need(4 * count)) return mgErrRsrcNotFound;
        DColor *dst = kind == kColorTable4BCT ? s4BCT : s8BCT;
        for (int32 i = 0; i < count; i++) {
            be32 v;
            // The bytes are copied out because the body need not be aligned for a be32; the
            // assignment then converts from big-endian.
            memcpy(&v, p + 4 * i, 4);
            dst[i] = v;
        }
        sCount[kind] = count;
        return mgNoErr;
    }
    default: break;
    }
    // The byte tables: the 8-bit index table holds one byte per palette
    // entry of whichever palette it was made for.
    uint8 *dst = nullptr;
    int32 count = 0;
    switch (kind) {
    case kColorTable4BIT: dst = s4BIT, count = 125; break;
    // A body of 221 bytes or more fills the whole table. A shorter one is taken as made for the
    // 129-entry palette, so 200 bytes load 129 entries and 100 bytes fail the check below.
    case kColorTable8BIT: dst = s8BIT, count = size >= kPaletteSize221 ? kPaletteSize221 : kPaletteSize129; break;
    case kColorTableMtoD4: dst = sMtoD4, count = 16; break;
    default: dst = sMtoD8, count = 256; break;
    }
    if (!need(count)) return mgErrRsrcNotFound;
    memcpy(dst, p, size_t(count));
    sCount[kind] = count;
    return mgNoErr;
}

int32 DColorTableCount(ColorTableKind kind) {
    return kind >= 0 && kind < kColorTableCount ? sCount[kind] : 0;
}

// Loads the seven tables in turn and stops at the first error, leaving the tables before it loaded
// and those after it as they were.
MgErr DLoadColorTables(RsrcFileRefnum ref) {
    struct Wanted {
        ColorTableKind kind;
        uint32 type;
        int32 id;
    };
    const Wanted wanted[] = {
        {kColorTablePalette, FourCC("PALT"), 1001},
        {kColorTable4BCT, FourCC("4BCT"), 400},
        {kColorTable8BCT, FourCC("8BCT"), 800},
        {kColorTable4BIT, FourCC("4BIT"), 400},
        {kColorTable8BIT, FourCC("8BIT"), gMoreColors ? 800 : 805},
        {kColorTableMtoD4, FourCC("4BIT"), 410},
        {kColorTableMtoD8, FourCC("8BIT"), gMoreColors ? 810 : 820},
    };
    for (const Wanted &w : wanted) {
        UHandle h = nullptr;
        MgErr err = RGet(ref, w.type, w.id, &h);
        if (err) return err;
        err = DSetColorTable(w.kind, h);
        // DSetColorTable has copied the contents into the static arrays, so the resource can go at
        // once, whether or not the table was accepted.
        RRelease(h);
        if (err) return err;
    }
    return mgNoErr;
}

// ---- Colours and indexes ----

namespace {

inline int32 DrawDepth() { return gXVisualInfo.depth; }

// The cube words of the inline path, made at compile time.
constexpr DColorCubeWords MakeCubeWords() {
    // Each word carries the component's share of the cube index in its low byte, then its distance
    // to each of the five extra grays, one byte each. Adding one word per component gives the cube
    // index and all five total distances together.
    DColorCubeWords t{};
    constexpr int32 kScale[3] = {36, 6, 1};
    for (int32 k = 0; k < 3; k++)
        for (int32 v = 0; v < 256; v++) {
            uint64 word = uint64(kScale[k] * kLevel6[v]);
            for (int32 h = 0; h < 5; h++) {
                const int32 d = v > 25 + 51 * h ? v - 25 - 51 * h : 25 + 51 * h - v;
                // Capping at 38, SnapGray's threshold, keeps three distances within a byte (at
                // most 114), so no sum carries into its neighbour, and a capped one still fails
                // the test. For v = 30 the first two distances are 5 and 46, stored as 5 and 38.
                word |= uint64(d < 38 ? d : 38) << (8 + 8 * h);
            }
            t.words[k][v] = word;
        }
    return t;
}

}  // namespace

const DColorCubeWords gDColorCube6Words = MakeCubeWords();
// A reference and not a copy, so it follows later changes of the visual's depth.
const int &gXVisualDepth = gXVisualInfo.depth;

// The full rule, kept apart from the inline path's table so that each checks
// the other.
DColorIndex DColorToIndexGeneral(DColor c, int32 depth, DColor *colour) {
    if (!DepthSupported(depth)) {
        DBPrintf("Depth is %ld !!!", depth);
        DBAssert(kDBSource, __LINE__, "unsupported depth");
        if (colour) *colour = 0;
        return 0;
    }
    const int32 size = DPaletteSize(depth);
    const int32 r = Red(c), g = Green(c), b = Blue(c);
    DColorIndex e;
    if (size == kPaletteSizeBW) {
        e = (c & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    } else if (size == kPaletteSize129) {
        // Five levels per component, rounded to the nearest multiple of 64: 128 gives (128 + 32)
        // >> 6 = 2, so mid gray is 50 + 10 + 2 = 62. At depth 4 the extra grays are not used.
        e = 25 * ((r + 32) >> 6) + 5 * ((g + 32) >> 6) + ((b + 32) >> 6);
        if (depth >= 8 && (c & 0xFFFFFF) != 0 && (c & 0xFFFFFF) != 0xFFFFFF) e = SnapGray(c, e, false);
    } else {
        e = 36 * kLevel6[r] + 6 * kLevel6[g] + kLevel6[b];
        if ((c & 0xFFFFFF) != 0 && (c & 0xFFFFFF) != 0xFFFFFF) e = SnapGray(c, e, true);
    }
    if (colour) *colour = DIndexToColor(e, depth) & 0xFFFFFF;
    return e;
}

// The out-of-line DColorToIndex that the routine tables hold: taking the
// inline routine's address here makes this library keep one copy of it
// under its C name.
[[gnu::used]] static DColorIndex (*const kDColorToIndexEntry)(DColor, int32, DColor *) = DColorToIndex;

// gCfgUseBWColors overrides every depth, so even a 24-bit display then works with two indexes.
int32 DPaletteSize(int32 depth) {
    if (depth < 4 || gCfgUseBWColors) return kPaletteSizeBW;
    if (depth == 4 || !gMoreColors) return kPaletteSize129;
    return kPaletteSize221;
}

DColor DIndexToColor(DColorIndex i, int32 depth) {
    const int32 size = DPaletteSize(depth);
    if (size == kPaletteSizeBW) return i == 0 ? 0 : 0xFFFFFF;
    if (size == kPaletteSize221 && depth > 4 && depth < 8) {
        DBPrintf("Weird depth (%d) in DIndexToColor", int(depth));
        return 0;
    }
    if (i < 0 || i >= sCount[kColorTablePalette]) {
        DBPrintf("(%d) **** Weird index in DIndexToColor ", int(i));
        return 0;
    }
    return size == kPaletteSize129 ? sPalette[i].c129 : sPalette[i].c221;
}

int32 DColorDrawDepth() { return DrawDepth(); }

unsigned long DColorToXColorGeneral(DColor c) {
    if (c & ~0xFFFFFF) {
        DBAssert(kDBSource, __LINE__, "transparent colour given to DColorToXColor");
        return gXColorTable[0];
    }
    const int32 depth = DrawDepth();
    // Depth 16 goes through the palette too, so its colours are limited to the palette entries;
    // only depth 24 builds the pixel from the components.
    if (depth <= 8 || depth == 16) {
        const DColorIndex i = DColorToIndex(c, depth, nullptr);
        if (i < 0 || i >= gNumXColors || i >= 256) {
            DBPrintf("(%d) **** Weird index in DColorToXColor ", int(i));
            return gXColorTable[0];
        }
        return gXColorTable[i];
    }
    if (depth == 24) {
        if (gXVisualMask == 0) return (unsigned long)c;
        // Mask 1 has red and blue swapped: 0x112233 becomes 0x332211.
        if (gXVisualMask == 1) return (unsigned long)((Blue(c) << 16) | (Green(c) << 8) | Red(c));
        DBAssert(kDBSource, __LINE__, "unsupported visual mask");
        return 0;
    }
    DBAssert(kDBSource, __LINE__, "unsupported depth in DColorToXColor");
    return 0;
}

void DColorsToXColors(const DColor *colours, unsigned long *pixels, int32 n) {
    const int32 depth = DrawDepth();
    const int32 mask = gXVisualMask;
    // Only the two direct 24-bit layouts have a fast loop; every other case, including an
    // unsupported mask, takes the general routine so that its checks still apply.
    if (depth != 24 || (mask != 0 && mask != 1)) {
        for (int32 i = 0; i < n; i++) pixels[i] = DColorToXColorGeneral(colours[i]);
        return;
    }
    // Every colour converted as an opaque one, with no branch in the loop so
    // that it vectorizes; the bits above the colour, ORed together, tell
    // whether any was transparent, and those few are converted again one at
    // a time.
    uint32 high = 0;
    if (mask == 0) {
        for (int32 i = 0; i < n; i++) {
            const uint32 u = uint32(colours[i]);
            high |= u;
            pixels[i] = u;
        }
    } else {
        for (int32 i = 0; i < n; i++) {
            const uint32 u = uint32(colours[i]);
            high |= u;
            pixels[i] = ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
        }
    }
    if (high > 0xFFFFFF) [[unlikely]] {
        for (int32 i = 0; i < n; i++)
            if (uint32(colours[i]) > 0xFFFFFF) pixels[i] = DColorToXColorGeneral(colours[i]);
    }
}

// ---- System palettes ----

DColor MIndexToDColor(int32 m, int32 depth) {
    // Below depth 4 index 0 is white and any other is black, the reverse of DIndexToColor.
    if (depth < 4) return m == 0 ? 0xFFFFFF : 0;
    const ColorTableKind kind = depth == 4 ? kColorTable4BCT : kColorTable8BCT;
    if (m < 0 || m >= sCount[kind]) {
        DBPrintf("(%d) **** Weird index in MIndexToDColor ", int(m));
        return 0;
    }
    return depth == 4 ? s4BCT[m] : s8BCT[m];
}

int32 DColorToMIndex(DColor c, int32 depth) {
    if (depth < 4) {
        const int32 r = Red(c), g = Green(c), b = Blue(c);
        // Weighs red by 3/8, green by 1/2 and blue by 1/8, using shifts. 0x7F7F7F sums to 124 and
        // becomes 1, black; 0x808080 sums to 128 and becomes 0, white.
        return (r >> 2) + (r >> 3) + (g >> 1) + (b >> 3) <= 126 ? 1 : 0;
    }
    const DColorIndex i = DColorToIndex(c, depth, nullptr);
    const ColorTableKind kind = depth == 4 ? kColorTable4BIT : kColorTable8BIT;
    if (i < 0 || i >= sCount[kind]) {
        DBPrintf("(%d) **** Weird index in DColorToMIndex ", int(i));
        return depth == 4 ? 15 : 255;  // the system palettes' black
    }
    return depth == 4 ? s4BIT[i] : s8BIT[i];
}

DColorIndex MIndexToIndex(int32 m, int32 depth) {
    if (depth != 4 && depth != 8) return m != 0 ? 1 : 0;
    const ColorTableKind kind = depth == 4 ? kColorTableMtoD4 : kColorTableMtoD8;
    // Without a direct table the index is found by way of the colour, which gives an answer as
    // long as the system palette itself is loaded.
    if (sCount[kind] == 0) return DColorToIndex(MIndexToDColor(m, depth), depth, nullptr);
    if (m < 0 || m >= sCount[kind]) {
        DBPrintf("(%d) **** Weird index in MIndexToIndex ", int(m));
        return 0;
    }
    return depth == 4 ? sMtoD4[m] : sMtoD8[m];
}

int32 DNearestMIndex8(DColor c) {
    int32 best = 0, bestDist = 1 << 30;
    for (int32 m = 0; m < sCount[kColorTable8BCT]; m++) {
        const DColor t = s8BCT[m];
        const int32 d = std::abs(Red(c) - Red(t)) + std::abs(Green(c) - Green(t)) + std::abs(Blue(c) - Blue(t));
        // The strict comparison lets the lowest index win a tie. With no table loaded the loop
        // does not run and the result is 0.
        if (d < bestDist) best = m, bestDist = d;
    }
    return best;
}

DColorIndex DRuleMtoDIndex4(int32 m) {
    // Index 3 has a fixed answer that skips the tables: 100 is 4 * 25, the cell of full red in the
    // five-level cube.
    if (m == 3) return 100;
    return DColorToIndex(MIndexToDColor(m, 4), 4, nullptr);
}

// ---- Hilites ----

void DCalcHiliteColor(DColor c, DColor *light, DColor *dark) {
    if (c == kDColorNone) {
        *light = *dark = kDColorNone;
        return;
    }
    // The mask drops the bit that the shift moves from one component into the next. Each half is
    // then at most 0x7F, so adding 0x80 cannot carry: 0x4080C0 gives dark 0x204060 and light
    // 0xA0C0E0.
    const DColor half = (c >> 1) & 0x7F7F7F;
    *dark = half;
    *light = half + 0x808080;
}

void DGetHilites(DColor c, DColor *light, DColor *dark) {
    if (c == kDColorNone) {
        *light = *dark = kDColorNone;
        return;
    }
    // The hilites follow the drawing depth: fixed grays at 4, computed shades above it, and
    // gBlackHint for both below it, where c has no effect.
    const int32 depth = DColorDrawDepth();
    if (depth == 4) {
        *light = 0xE4E4E4;
        *dark = 0x666666;
    } else if (depth > 4) {
        DCalcHiliteColor(c, light, dark);
    } else {
        *light = *dark = gBlackHint;
    }
}

DColor DGetHiliteColor(DColor c) { return c; }

// ---- HLS ----

void rgb2hls(DColor c, float *hue, float *lightness, float *saturation) {
    const float r = float(Red(c)) / 255.0f, g = float(Green(c)) / 255.0f, b = float(Blue(c)) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float l = (mx + mn) / 2;
    *lightness = l;
    // Grays have no hue, so it is reported as -1. Returning here also keeps the divisions below
    // from dividing by zero.
    if (mx == mn) {
        *saturation = 0;
        *hue = -1;
        return;
    }
    const float delta = mx - mn;
    *saturation = l <= 0.5f ? delta / (mx + mn) : delta / (2 - mx - mn);
    const float rc = (mx - r) / delta, gc = (mx - g) / delta, bc = (mx - b) / delta;
    float h;
    if (r == mx)
        h = bc - gc;
    else if (g == mx)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    h *= 60;
    // Hues between magenta and red come out negative in the red branch: 0xFF00FF gives bc - gc =
    // -1, so -60, which becomes 300.
    if (h < 0) h += 360;
    *hue = h;
}

namespace {

// Wraps x by one turn only, which is enough for a hue from 0 to 360 shifted by 120 either way. The
// value rises from m1 to m2 over the first 60 degrees, holds until 180 and falls back by 240.
float HlsValue(float m1, float m2, float x) {
    if (x > 360)
        x -= 360;
    else if (x < 0)
        x += 360;
    if (x < 60) return m1 + (m2 - m1) * x / 60;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

// Out-of-range arguments are clamped to a valid component (before the
// conversion, which would be undefined beyond the int32 range); NaN gives 0.
int32 Component(float v) {
    const float scaled = v * 255 + 0.5f;
    // The negated test is what catches NaN, as every comparison with it is false.
    return !(scaled >= 0) ? 0 : scaled >= 255 ? 255 : int32(scaled);
}

}  // namespace

void hls2rgb(float hue, float lightness, float saturation, DColor *out) {
    const float m2 = lightness <= 0.5f ? lightness * (1 + saturation)
                                       : lightness + saturation - lightness * saturation;
    const float m1 = 2 * lightness - m2;
    int32 r, g, b;
    // Hue is not looked at without saturation, so the -1 that rgb2hls reports for grays can be
    // passed back in.
    if (saturation == 0) {
        r = g = b = Component(lightness);
    } else {
        // The components read the same curve a third of a turn apart. Hue 0, lightness 0.5 and
        // saturation 1 give m1 = 0 and m2 = 1; red reads 120 and gets 255, green reads 0 and blue
        // 240, both getting 0.
        r = Component(HlsValue(m1, m2, hue + 120));
        g = Component(HlsValue(m1, m2, hue));
        b = Component(HlsValue(m1, m2, hue - 120));
    }
    *out = (r << 16) | (g << 8) | b;
}

// ---- Stubs ----

int32 DAllocAppColor() { return 0; }
int32 ChooseRGBColor() { return 0; }
int32 DStartColorAlloc(int32 x) { return x; }
int32 DEndColorAlloc() { return 0; }
