// Colours and palette indexes: the program's palette (2, 129 or 221 entries),
// the mapping of colours to palette indexes with its snapping of near-gray
// colours, the conversion of colours to X pixels, the tables that relate the
// palette to the 4-bit and 8-bit system palettes of stored images, the 3-D
// hilite shades and the HLS colour model. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

// 0x00RRGGBB.
typedef int32 DColor;
// An index into the palette.
typedef int32 DColorIndex;

// Transparent, or no colour: drawing with it draws nothing.
constexpr DColor kDColorNone = 0x1000000;

// The palette sizes: black and white; 5-level cube and 4 grays; 6-level cube
// and 5 grays.
constexpr int32 kPaletteSizeBW = 2;
constexpr int32 kPaletteSize129 = 129;
constexpr int32 kPaletteSize221 = 221;

// 1 at load; application start-up sets it from the "moreColors" preference
// before the palette is allocated.
extern int32 gMoreColors;
// Set by the colormap set-up when the visual has fewer than 8 bits: the
// palette is black and white.
extern int32 gCfgUseBWColors;
// The palette size at a depth: kPaletteSizeBW below 4 bits or while
// gCfgUseBWColors is set, kPaletteSize129 at 4 bits or while gMoreColors is
// off, else kPaletteSize221.
int32 DPaletteSize(int32 depth);
// The X pixel of each palette index, (unsigned long)-1 when none; filled by
// the colormap set-up. gNumXColors counts the entries that have pixels.
constexpr unsigned long kNoXPixel = ~0UL;
extern unsigned long gXColorTable[256];
extern int32 gNumXColors;
// The colour drawn for black on black-and-white ports (the dark and light
// hilite shades below depth 4).
extern DColor gBlackHint;

// The colour tables, as the application's resources hold them.
enum ColorTableKind : int32 {
    kColorTablePalette,  // 'PALT' 1001: int32 count, then two DColor per index
    kColorTable4BCT,     // '4BCT' 400: 16 DColor, colour of each 4-bit system index
    kColorTable8BCT,     // '8BCT' 800: 256 DColor, colour of each 8-bit system index
    kColorTable4BIT,     // '4BIT' 400: 125 bytes, 4-bit system index of each 5-level cube index
    kColorTable8BIT,     // '8BIT' 800 (221 bytes) or 805 (129): 8-bit system index of each palette index
    kColorTableMtoD4,    // '4BIT' 410: 16 bytes, palette index of each 4-bit system index
    kColorTableMtoD8,    // '8BIT' 810 or 820: 256 bytes, palette index of each 8-bit system index
    kColorTableCount
};

// Takes the table's contents from a resource body (big-endian). A null
// handle unloads the table.
// Returns: mgNoErr; mgErrRsrcNotFound when the body is shorter than its
// count or than the table's size (the table is then unloaded); mgErrArg for
// an unknown kind.
MgErr DSetColorTable(ColorTableKind kind, UHandle body);
// The number of entries of a loaded table, 0 when it is not loaded.
int32 DColorTableCount(ColorTableKind kind);
// Loads 'PALT' 1001 and the system-palette tables from a resource file, the
// 8-bit ones by gMoreColors (800 and 810 when on, 805 and 820 when off).
// Returns: mgNoErr; mgErrRsrcNotFound when one is missing or short (the ones
// loaded before it stay); another RGet error.
MgErr DLoadColorTables(RsrcFileRefnum ref);

// The routines of this header that compiled code and external code reach
// through the routine tables have C linkage.
extern "C" {
// The palette index of a colour at a depth (1-3, 4, 8, 16, 24), with near
// grays snapped to the palette's grays at depths of 8 or more; when colour is
// not null it receives the palette colour of the index.
// Side effects: another depth writes a debug line and asserts.
// Inline for the system's own callers (below); the graphics library keeps
// one out-of-line copy under the C name for the routine tables.
inline DColorIndex DColorToIndex(DColor c, int32 depth, DColor *colour);
// The palette colour of an index at a depth.
// Returns: black for an index the loaded palette does not hold and for
// depths 5-7 (with a debug line).
DColor DIndexToColor(DColorIndex i, int32 depth);
}
// The X pixel for a colour at the drawing depth (DColorDrawDepth): through
// gXColorTable at 8 bits or fewer and at 16, the colour itself (or its
// blue-green-red form) at 24.
// Returns: gXColorTable[0] with a debug line for an index that has no pixel.
inline unsigned long DColorToXColor(DColor c);
// DColorToXColor of each of n colours into pixels, with the same results and
// the same debug lines and asserts in the same order. At 24 bits the colours
// are converted several at a time with vector instructions.
void DColorsToXColors(const DColor *colours, unsigned long *pixels, int32 n);
// The depth DColorToXColor draws at: the default visual's.
int32 DColorDrawDepth();

extern "C" {
// System-palette conversions. An index beyond the loaded table gives black
// (with a debug line).
DColor MIndexToDColor(int32 m, int32 depth);
int32 DColorToMIndex(DColor c, int32 depth);
DColorIndex MIndexToIndex(int32 m, int32 depth);

// Light: each component halved plus 0x80; dark: each component halved;
// transparent gives transparent for both.
void DCalcHiliteColor(DColor c, DColor *light, DColor *dark);
// The border shades at the drawing depth: 0xE4E4E4 and 0x666666 at depth 4,
// DCalcHiliteColor deeper, gBlackHint for both below 4.
void DGetHilites(DColor c, DColor *light, DColor *dark);
}
// The selection hilite colour: the colour itself.
DColor DGetHiliteColor(DColor c);

extern "C" {
// HLS colour model: hue in degrees (-1 for grays), lightness and saturation
// from 0 to 1.
void rgb2hls(DColor c, float *hue, float *lightness, float *saturation);
void hls2rgb(float hue, float lightness, float saturation, DColor *out);

// Stubs of application colour allocation.
int32 DAllocAppColor();
int32 DStartColorAlloc(int32 x);
int32 DEndColorAlloc();
}
// Stub of the colour picker.
int32 ChooseRGBColor();

// The rules the derived system-palette tables follow, from the loaded 4BCT
// and 8BCT: the 8-bit system index nearest a colour (sum of the absolute
// component differences, lowest index on ties), and the palette index of a
// 4-bit system index (index 3 gives 100).
int32 DNearestMIndex8(DColor c);
DColorIndex DRuleMtoDIndex4(int32 m);

// ---- The common cases inline ----
// Colours are converted per drawing call and per pixel of an image, so the
// 221-entry palette at 8 bits and more (one table look-up per component)
// and the 24-bit pixel forms run inline; everything else goes through the
// routines below.

// Every case of DColorToIndex and DColorToXColor.
DColorIndex DColorToIndexGeneral(DColor c, int32 depth, DColor *colour);
unsigned long DColorToXColorGeneral(DColor c);

// Per component value, one word of the 6-level cube: bits 0-7 the
// component's part of the cube index (36, 6 or 1 times its level), and the
// byte at bits 8 + 8h its distance from the palette's gray h (0x19 + 51h),
// capped at 38, for h = 0..4. Sums of three words keep the bytes apart.
struct DColorCubeWords {
    uint64 words[3][256];  // red, green, blue
};
extern const DColorCubeWords gDColorCube6Words;

// The default visual's depth and pixel order (the X door's).
extern const int &gXVisualDepth;
extern int32 gXVisualMask;

// The 221-entry palette's index of a colour: the 6-level cube, or the gray
// whose summed component distance is below 38 (at most one can be, since
// the grays lie 153 apart that way).
inline DColorIndex DColorToIndex221(DColor c) {
    const auto &w = gDColorCube6Words.words;
    const uint64 s = w[0][(c >> 16) & 0xFF] + w[1][(c >> 8) & 0xFF] + w[2][c & 0xFF];
    // Adding 38 less than 128 to each distance sets bit 7 of those at 38 or more.
    const uint64 near = ~(s + 0x5A5A5A5A5A00u) & 0x808080808000u;
    const int32 gray = (__builtin_ctzll(near | (uint64(1) << 63)) - 15) >> 3;
    return near ? 216 + gray : DColorIndex(s & 0xFF);
}

extern "C" inline DColorIndex DColorToIndex(DColor c, int32 depth, DColor *colour) {
    if (__builtin_expect(((depth == 8) | (depth == 16) | (depth == 24)) & (gMoreColors != 0) &
                             (gCfgUseBWColors == 0) & (colour == nullptr),
                         1))
        return DColorToIndex221(c);
    return DColorToIndexGeneral(c, depth, colour);
}

inline unsigned long DColorToXColor(DColor c) {
    const uint32 u = uint32(c), mask = uint32(gXVisualMask);
    // A colour (not transparent) at 24 bits with a mask of 0 or 1.
    if (__builtin_expect(u <= 0xFFFFFF, 1) && __builtin_expect(gXVisualDepth == 24, 1) &&
        __builtin_expect(mask <= 1, 1))
        return mask ? __builtin_bswap32(u) >> 8 : u;
    return DColorToXColorGeneral(c);
}
