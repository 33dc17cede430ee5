// Tests of pens: the pixels they paint on screens of 24, 16 and 8 bits and
// on a black-and-white pixmap (colours, the named patterns fixed to local
// coordinates, the transfer modes, dashes, the black-and-white substitutes),
// the X calls they save (the same colour twice, the GC cache and its
// eviction, the direct-colour GC, unchanged pen states), and the pen table
// (reuse, growth, the state routines, saving and restoring the selection).
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/hostdraw.h"
#include "graphics/image.h"
#include "graphics/region.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "graphics/pens_internal.h"

QB_PLATFORM_TESTS(files);

namespace {

PenState StateOf(DColor fore, DColor back, const uint8 *pattern = gDBlackPat, int16 mode = kDModeCopy) {
    PenState s{};
    s.fore = fore;
    s.back = back;
    std::memcpy(s.pattern, pattern, sizeof(DPattern));
    s.mode = mode;
    return s;
}

// The pattern bit of a local pixel: rows and columns repeat every 8 pixels
// from local (0, 0).
bool PatternBit(const uint8 *pattern, int32 h, int32 v) {
    return (pattern[v & 7] & (0x80 >> (h & 7))) != 0;
}

// ---- Pixels on every screen ----

TEST_P(XPortScreens, TheNormalPenPaintsItsColour) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    // Palette colours, a gray near the palette's, and a colour off the
    // palette; on a black-and-white port the black-and-white colour counts.
    const struct {
        DColor colour, bwColour;
    } cases[] = {{kBlack, kBlack}, {kRed, kBlack}, {0x3399CC, kWhite}, {0x123456, kBlack}, {0x818181, kWhite},
                 {kWhite, kWhite}};
    int16 left = 0;
    for (const auto &c : cases) {
        DSelectNormPen(c.colour, c.bwColour);
        ASSERT_EQ(gThePen, kNormPen);
        const Rect r = {0, left, 10, int16(left + 10)};
        FillWithPen(r);
        const uint32_t want = Reading(bw ? c.bwColour : c.colour);
        for (uint32_t p : Read(r)) ASSERT_EQ(p, want) << std::hex << c.colour;
        left = int16(left + 10);
    }
}

// The normal pen selected again after other pens, black-and-white
// stand-ins, new clips or new colours that push GCs out of the cache paints
// the colour asked for inside the clip and nothing outside it: on a seeded
// random run of selections, each checked by a rectangle painted across the
// clip's edge.
TEST_P(XPortScreens, TheNormalPenPaintsItsColourAfterAnyOtherSelection) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    std::mt19937 random(7);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
    // Palette colours, colours off it, and more palette colours than the
    // cache holds GCs for.
    std::vector<DColor> colours = {kBlack, kWhite, kRed, 0x123456, 0x818181, 0xB3B3B3, 0x3399CC};
    for (int32 i = 0; i < 180; i++)
        colours.push_back(DColor(0x33 * (i % 6) << 16 | 0x33 * (i / 6 % 6) << 8 | 0x33 * (i / 36 % 6)) ^
                          DColor(i / 216));
    const int32 other = DNewPen(-1, 0, nullptr);
    ASSERT_NE(other, 0);
    Rect clip{0, 0, kHeight - 1, kWidth - 1};
    DSetClipRect(&clip);
    for (int32 i = 0; i < 600; i++) {
        const DColor colour = colours[size_t(pick(0, 1) ? pick(0, 6) : pick(0, int32(colours.size()) - 1))];
        const DColor bwColour = pick(0, 1) ? kBlack : kWhite;
        if (pick(0, 1)) DSelectPen(pick(0, 1) ? other : gGrayOutPen, kBlack, kWhite);
        if (pick(0, 2) == 0) {
            clip = Rect{0, 0, int16(pick(2, kHeight - 1)), int16(pick(2, kWidth - 1))};
            DSetClipRect(&clip);
        }
        FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
        DSelectNormPen(colour, bwColour);
        DPaintRect(&clip);
        const Rect across{clip.top, clip.left, int16(clip.bottom + 1), int16(clip.right + 1)};
        DPaintRect(&across);
        SCOPED_TRACE("selection " + std::to_string(i));
        ASSERT_EQ(At(clip.right - 1, clip.bottom - 1), Reading(bw ? bwColour : colour)) << std::hex << colour;
        ASSERT_EQ(At(clip.right, clip.bottom), Reading(kGreen)) << "outside the clip";
    }
    DSetClipRect(nullptr);
    DDestroyPen(other);
}

TEST_P(XPortScreens, EachNamedPatternStaysFixedToLocalCoordinates) {
    const uint8 *patterns[] = {gDBlackPat,    gDWhitePat,    gDGrayPat,        gDGrayPat2,  gDLtGrayPat,
                               gDDkGrayPat,   gDLeftDiag4x4, gDLeftDiag2x2,    gDLeftDiag5x3,
                               gDLeftDiagXor5x3, gDSelectPat, gDSelect2Pat};
    // The origin moves between the two ports, by amounts that are not
    // multiples of 8 and once below zero.
    for (Point topLeft : {Point{3, 5}, Point{-11, -6}}) {
        SCOPED_TRACE("top-left " + std::to_string(topLeft.h) + "," + std::to_string(topLeft.v));
        if (!gPenTable) {
            ASSERT_TRUE(Start(GetParam(), topLeft));
        } else {
            SetPort(topLeft);
        }
        const uint32_t fore = Reading(kBlack), back = Reading(kWhite);
        const PenState blackOnWhite = StateOf(kBlack, kWhite);
        const int32 pen = DNewPen(-1, kPenFore | kPenBack, &blackOnWhite);
        ASSERT_GT(pen, 1);
        int16 left = int16(topLeft.h + 1);
        for (const uint8 *pattern : patterns) {
            PenState s = StateOf(kBlack, kWhite, pattern);
            ASSERT_EQ(DSetPenState(pen, kPenPattern, &s), mgNoErr);
            DSelectPen(pen, kBlack, kWhite);
            ASSERT_EQ(gThePen, pen);
            const Rect r = {int16(topLeft.v + 2), left, int16(topLeft.v + 19), int16(left + 7)};
            FillWithPen(r);
            const std::vector<uint32_t> got = Read(r);
            ASSERT_EQ(got.size(), 17u * 7u);
            for (int32 v = r.top; v < r.bottom; v++)
                for (int32 h = r.left; h < r.right; h++)
                    ASSERT_EQ(got[size_t((v - r.top) * 7 + (h - r.left))],
                              PatternBit(pattern, h, v) ? fore : back)
                        << "pattern " << int(pattern - gDBlackPat) / 8 << " at local " << h << "," << v;
            left = int16(left + 7);
        }
        DDestroyPen(pen);
    }
}

TEST_P(XPortScreens, TransferModesOverKnownBackgrounds) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    // Colours the port can show apart: black and white in black and white.
    const DColor f = bw ? kBlack : kRed, b = bw ? kWhite : kBlue;
    const uint32_t F = Reading(f), B = Reading(b);
    const Rect left = {0, 0, 8, 8}, right = {0, 8, 8, 16}, both = {0, 0, 8, 16};
    struct Case {
        const char *what;
        int16 mode;
        const uint8 *pattern;
        uint32_t overB, overF;  // what the pen leaves on b and on f
        bool patterned;         // the pattern's 0-bits leave the background
    };
    const Case cases[] = {
        {"copy", kDModeCopy, gDBlackPat, F, F, false},
        {"or", kDModeOr, gDBlackPat, F, F, false},
        {"or with a pattern", kDModeOr, gDGrayPat, F, F, true},
        {"xor", kDModeXor, gDBlackPat, F, B, false},
        {"not-xor", kDModeNotXor, gDBlackPat, F, B, false},
    };
    for (const Case &c : cases) {
        PenState s = StateOf(f, b, c.pattern, c.mode);
        const int32 pen = DNewPen(-1, kPenAll, &s);
        ASSERT_GT(pen, 1) << c.what;
        FillRaw(left, b);
        FillRaw(right, f);
        DSelectPen(pen, f, b);
        FillWithPen(both);
        const std::vector<uint32_t> got = Read(both);
        for (int32 v = 0; v < 8; v++) {
            for (int32 h = 0; h < 16; h++) {
                const bool onB = h < 8;
                uint32_t want = onB ? c.overB : c.overF;
                if (c.patterned && !PatternBit(c.pattern, h, v)) want = onB ? B : F;
                ASSERT_EQ(got[size_t(v * 16 + h)], want) << c.what << " at " << h << "," << v;
            }
        }
        DDestroyPen(pen);
    }
}

TEST_P(XPortScreens, DashedLines) {
    ASSERT_TRUE(Start(GetParam()));
    const uint32_t ink = Reading(kBlack), paper = Reading(kWhite);
    const struct {
        int32 style;
        std::string onOff;  // one character per pixel from the line's start
    } cases[] = {
        {kDLineSolid, "########################"},
        {kDLineDash44, "####....####....####...."},
        {kDLineDash12, "#..#..#..#..#..#..#..#.."},
        {kDLineDash4341, "###....###.###....###.##"},
        {kDLineDash434131, "###....###.###.###....###.###.###....###"},
    };
    int16 v = 2;
    for (const auto &c : cases) {
        PenState s = StateOf(kBlack, kWhite);
        s.lineStyle = c.style;
        s.width = 1;
        const int32 pen = DNewPen(-1, kPenAll, &s);
        ASSERT_GT(pen, 1);
        DSelectPen(pen, kBlack, kWhite);
        const int32 n = int32(c.onOff.size());
        // A butt-capped line of width 1 ends before its end point.
        XDrawLine(display(), pixmap_, reinterpret_cast<GC>(DThePenGC()), 0, v, n, v);
        const std::vector<uint32_t> got = Read(Rect{v, 0, int16(v + 1), int16(n)});
        std::string seen;
        for (uint32_t p : got) seen += p == ink ? '#' : p == paper ? '.' : '?';
        EXPECT_EQ(seen, c.onOff) << "style " << c.style;
        DDestroyPen(pen);
        v = int16(v + 3);
    }
}

// On a black-and-white port a pen draws in the black-and-white colours its
// caller passes; back on a colour port it has its own colours again.
class ColourScreens : public XPortScreens {};

TEST_P(ColourScreens, BlackAndWhiteSubstitutesAndTheirRestore) {
    ASSERT_TRUE(Start(GetParam()));
    PenState s = StateOf(kRed, kBlue, gDGrayPat);
    const int32 pen = DNewPen(-1, kPenAll, &s);
    ASSERT_GT(pen, 1);
    const Rect r = {0, 0, 8, 8};
    const Pixmap colourPixmap = pixmap_;
    const ImageID colourImage = portImage_;
    auto expectPattern = [&](uint32_t fore, uint32_t back, const char *what) {
        const std::vector<uint32_t> got = Read(r);
        for (int32 v = 0; v < 8; v++)
            for (int32 h = 0; h < 8; h++)
                ASSERT_EQ(got[size_t(v * 8 + h)], PatternBit(gDGrayPat, h, v) ? fore : back) << what;
    };

    // A one-bit pixmap of the same screen is a black-and-white port.
    const int32 colourDepth = depth_;
    depth_ = 1;
    const uint32_t black1 = Reading(kBlack), white1 = Reading(kWhite);
    SetPort(Point{0, 0});
    ASSERT_EQ(gPort.bw, 1);
    DSelectPen(pen, gBlackHint, gWhiteHint);
    FillWithPen(r);
    expectPattern(black1, white1, "black and white");
    PenState now{};
    ASSERT_EQ(DGetPenState(pen, kPenFore | kPenBack, &now), mgNoErr);
    EXPECT_EQ(now.fore, kBlack);
    EXPECT_EQ(now.back, kWhite);
    // Other black-and-white colours replace the substitutes.
    DSelectPen(pen, gWhiteHint, gBlackHint);
    FillWithPen(r);
    expectPattern(white1, black1, "swapped");

    // Back on the colour port.
    depth_ = colourDepth;
    pixmap_ = colourPixmap;
    ISetGPort(colourImage, Handle());
    ASSERT_EQ(gPort.bw, 0);
    DSelectPen(pen, gBlackHint, gWhiteHint);
    FillWithPen(r);
    expectPattern(Reading(kRed), Reading(kBlue), "own colours");
    ASSERT_EQ(DGetPenState(pen, kPenFore | kPenBack, &now), mgNoErr);
    EXPECT_EQ(now.fore, kRed);
    EXPECT_EQ(now.back, kBlue);
}

INSTANTIATE_TEST_SUITE_P(Screens, XPortScreens, ::testing::ValuesIn(kXPortScreens), ScreenParamName);
// The colour screens: 24, 16 and 8 bits.
INSTANTIATE_TEST_SUITE_P(Screens, ColourScreens, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

// ---- X calls saved ----

class PenCalls : public XPortTest {
protected:
    // The palette index of a colour on this port.
    static DColorIndex IndexOf(DColor c) {
        WindHandle w = nullptr;
        IGetGPort(nullptr, &w);
        return DColorToIndex(c, gDWindowHooks.depth(w), nullptr);
    }
    // The first n palette colours (index order), each distinct.
    static std::vector<DColor> PaletteColours(int32 n) {
        std::vector<DColor> out;
        for (DColorIndex i = 0; i < kPaletteSize221 && int32(out.size()) < n; i++)
            out.push_back(DIndexToColor(i, 24));
        return out;
    }
};

TEST_F(PenCalls, TheSameColourTwiceMakesNoXCall) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kRed, kBlack);
    const int32 uses = gDGCCache[IndexOf(kRed)].uses;
    CountXDoorCalls();
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(gDGCCache[IndexOf(kRed)].uses, uses);
    // A port change forgets the selection.
    SetPort(Point{0, 0});
    ClearXDoorCounts();
    DSelectNormPen(kRed, kBlack);
    EXPECT_GT(XDoorCallsInAll(), 0);
}

TEST_F(PenCalls, CachedColoursMakeNoGC) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const std::vector<DColor> colours = PaletteColours(20);
    CountXDoorCalls();
    for (DColor c : colours) DSelectNormPen(c, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 20);
    EXPECT_EQ(gDGCsHeld, 20);
    ClearXDoorCounts();
    for (int round = 0; round < 3; round++)
        for (DColor c : colours) DSelectNormPen(c, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreeGC), 0);
    for (DColor c : colours) EXPECT_EQ(gDGCCache[IndexOf(c)].uses, 4) << std::hex << c;
}

TEST_F(PenCalls, WithAHundredGCsHeldEachSelectionEvictsTheLeastUsedOther) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const std::vector<DColor> colours = PaletteColours(103);
    auto uses = [&](int32 i) -> int32 & { return gDGCCache[IndexOf(colours[size_t(i)])].uses; };
    auto held = [&](int32 i) { return gDGCCache[IndexOf(colours[size_t(i)])].gc != nullptr; };
    // 99 GCs; colours 0 and 1 used more than the others.
    for (int32 i = 0; i < 99; i++) DSelectNormPen(colours[size_t(i)], kBlack);
    ASSERT_EQ(gDGCsHeld, 99);
    uses(0) = 3;
    uses(1) = 2;

    // The hundredth GC: colour 2 (count 1, lowest index) goes.
    CountXDoorCalls();
    DSelectNormPen(colours[99], kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreeGC), 1);
    EXPECT_FALSE(held(2));
    EXPECT_EQ(uses(2), 0);
    EXPECT_EQ(gDGCsHeld, 99);
    // And again for the next new colour: colour 3.
    ClearXDoorCounts();
    DSelectNormPen(colours[100], kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreeGC), 1);
    EXPECT_FALSE(held(3));
    EXPECT_TRUE(held(0) && held(1) && held(4));
    // A cached colour makes and frees nothing.
    ClearXDoorCounts();
    DSelectNormPen(colours[50], kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreeGC), 0);
    EXPECT_EQ(gDGCsHeld, 99);
    // The selected colour's GC is never the one evicted, however little used.
    for (int32 i = 0; i < 101; i++)
        if (held(i)) uses(i) = 5;
    uses(60) = 4;
    DSelectNormPen(colours[101], kBlack);
    EXPECT_EQ(uses(101), 1);
    EXPECT_TRUE(held(101));
    EXPECT_FALSE(held(60));
    EXPECT_EQ(reinterpret_cast<GC>(DThePenGC()), gDGCCache[IndexOf(colours[101])].gc);
}

// Cached GCs keep the port's clip: switching colours installs it only on a
// GC that has not had it since the port or its clip last changed.
TEST_F(PenCalls, CachedGCsKeepThePortsClip) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kRed, kBlack);
    DSelectNormPen(kBlue, kBlack);
    CountXDoorCalls();
    DSelectNormPen(kRed, kBlack);
    DSelectNormPen(kBlue, kBlack);
    EXPECT_EQ(XDoorCallsInAll(), 0);

    // A new clip rectangle reaches the GC selected next, and pixels outside
    // it stay white.
    const Rect clip = {2, 2, 6, 6};
    DSetClipRect(&clip);
    ClearXDoorCounts();
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XSetRegion), 1);
    FillWithPen(Rect{0, 0, 8, 8});
    EXPECT_EQ(At(2, 2), Reading(kRed));
    EXPECT_EQ(At(5, 5), Reading(kRed));
    EXPECT_EQ(At(1, 1), Reading(kWhite));
    EXPECT_EQ(At(6, 6), Reading(kWhite));
    // So does a change that only DInvalPen announces.
    DInvalPen(0);
    ClearXDoorCounts();
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XSetRegion), 1);
    ClearXDoorCounts();
    DSelectNormPen(kBlue, kBlack);
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XSetRegion), 1);
}

TEST_F(PenCalls, UseCountsPastAMillionStartAgain) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kRed, kBlack);
    gDGCCache[IndexOf(kRed)].uses = 1000000;
    DSelectNormPen(kBlue, kBlack);
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(gDGCCache[IndexOf(kRed)].uses, 1);
}

TEST_F(PenCalls, ColoursOffThePaletteUseTheDirectColourGCAt24Bits) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    ASSERT_NE(gDDirectGC.gc, nullptr);
    int32 usesBefore = 0;
    for (const DGCCacheEntry &e : gDGCCache) usesBefore += e.uses;
    CountXDoorCalls();
    DSelectNormPen(0x123456, kBlack);
    EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 1);
    EXPECT_EQ(reinterpret_cast<GC>(DThePenGC()), gDDirectGC.gc);
    int32 usesAfter = 0;
    for (const DGCCacheEntry &e : gDGCCache) usesAfter += e.uses;
    EXPECT_EQ(usesAfter, usesBefore);
    FillWithPen(Rect{0, 0, 2, 2});
    EXPECT_EQ(At(1, 1), 0x123456u);
    // A palette colour goes back to the cache.
    DSelectNormPen(0x336699, kBlack);
    EXPECT_EQ(reinterpret_cast<GC>(DThePenGC()), gDGCCache[IndexOf(0x336699)].gc);
}

TEST_F(PenCalls, At8BitsEveryColourUsesTheCache) {
    ASSERT_TRUE(Start(kXPortScreens[2]));
    EXPECT_EQ(gDDirectGC.gc, nullptr);
    DSelectNormPen(0x123456, kBlack);
    const DColorIndex idx = IndexOf(0x123456);
    EXPECT_EQ(reinterpret_cast<GC>(DThePenGC()), gDGCCache[idx].gc);
    EXPECT_EQ(gDGCCache[idx].uses, 1);
}

TEST_F(PenCalls, UnchangedPenStateMakesNoCall) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    PenState s = StateOf(kRed, kBlue, gDGrayPat);
    s.width = 2;
    s.lineStyle = kDLineDash44;
    s.fillRule = 1;
    const int32 pen = DNewPen(-1, kPenAll, &s);
    ASSERT_GT(pen, 1);
    DSelectPen(pen, kBlack, kWhite);
    CountXDoorCalls();
    EXPECT_EQ(DSetPenState(pen, kPenAll, &s), mgNoErr);
    EXPECT_EQ(DSetPenState(-2, kPenAll, &s), mgNoErr);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(gThePen, pen);

    // Each change is one XChangeGC (and its stipple or dashes), and the
    // selected pen is selected again.
    const struct {
        const char *what;
        uint32 mask;
        void (*change)(PenState &);
        int stipples, dashes;
    } cases[] = {
        {"width", kPenWidth, [](PenState &p) { p.width = 5; }, 0, 0},
        {"mode", kPenMode, [](PenState &p) { p.mode = kDModeXor; }, 0, 0},
        {"foreground", kPenFore, [](PenState &p) { p.fore = kBlack; }, 0, 0},
        {"line style", kPenLineStyle, [](PenState &p) { p.lineStyle = kDLineDash12; }, 0, 1},
        {"fill rule", kPenFillRule, [](PenState &p) { p.fillRule = 0; }, 0, 0},
        {"pattern", kPenPattern, [](PenState &p) { std::memcpy(p.pattern, gDLtGrayPat, 8); }, 1, 0},
        {"solid", kPenPattern, [](PenState &p) { std::memcpy(p.pattern, gDBlackPat, 8); }, 0, 0},
    };
    for (const auto &c : cases) {
        c.change(s);
        ClearXDoorCounts();
        EXPECT_EQ(DSetPenState(pen, c.mask, &s), mgNoErr) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 1) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XCreateGC), 0) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XCreateBitmapFromData), c.stipples) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XFreePixmap), c.stipples) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XSetDashes), c.dashes) << c.what;
        EXPECT_EQ(gThePen, pen) << c.what;
        PenState got{};
        ASSERT_EQ(DGetPenState(pen, kPenAll, &got), mgNoErr);
        EXPECT_EQ(std::memcmp(&got, &s, sizeof s), 0) << c.what;
    }
}

TEST_F(PenCalls, TheTransparentColourDrawsNothing) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kRed, kBlack);
    CountXDoorCalls();
    DSelectNormPen(kDColorNone, kDColorNone);
    EXPECT_EQ(gTransparent, 1);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    // Selecting another pen, or a colour, draws again.
    const int32 pen = DNewPen(-1, 0, nullptr);
    DSelectPen(pen, kBlack, kWhite);
    EXPECT_EQ(gTransparent, 0);
    DSelectNormPen(kDColorNone, kDColorNone);
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(gTransparent, 0);
    EXPECT_EQ(gThePen, kNormPen);
    // Reselecting the selected pen keeps transparency when it is pen 1.
    DSelectNormPen(kDColorNone, kDColorNone);
    DSelectPen(-2, kBlack, kWhite);
    EXPECT_EQ(gTransparent, 1);
}

// ---- The pen table ----

TEST_F(PenCalls, StartUpMakesTheNormalAndGrayOutPens) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    EXPECT_EQ(gNPens, 10);
    EXPECT_EQ(gGrayOutPen, 2);
    PenState s{};
    ASSERT_EQ(DGetPenState(1, kPenAll, &s), mgNoErr);
    PenState def = StateOf(kBlack, kWhite);
    EXPECT_EQ(std::memcmp(&s, &def, sizeof s), 0);
    ASSERT_EQ(DGetPenState(gGrayOutPen, kPenAll, &s), mgNoErr);
    EXPECT_EQ(s.mode, kDModeOr);
    EXPECT_TRUE(EqualPattern(s.pattern, gDGrayPat));
    EXPECT_EQ(DPenEntryOf(kNormPen)->flags, kPenFlagRedo | kPenFlagInUse | kPenFlagNew);
    EXPECT_NE(gDInvertGC.gc, nullptr);
    EXPECT_NE(gDScrollGC.gc, nullptr);
}

TEST_F(PenCalls, GrayingPaintsOnlyTheGrayPatternsOneBits) {
    ASSERT_TRUE(Start(kXPortScreens[1]));
    const Rect r = {0, 0, 8, 8};
    FillRaw(r, kBlue);
    PenState s = StateOf(kRed, 0);
    ASSERT_EQ(DSetPenState(gGrayOutPen, kPenFore | kPenBack, &s), mgNoErr);
    DSelectPen(gGrayOutPen, gWhiteHint, gBlackHint);
    FillWithPen(r);
    const std::vector<uint32_t> got = Read(r);
    const uint32_t red = Reading(kRed), blue = Reading(kBlue);
    for (int32 v = 0; v < 8; v++)
        for (int32 h = 0; h < 8; h++)
            ASSERT_EQ(got[size_t(v * 8 + h)], PatternBit(gDGrayPat, h, v) ? red : blue) << h << "," << v;
}

TEST_F(PenCalls, ADestroyedEntryIsReused) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const int32 a = DNewPen(-1, 0, nullptr), b = DNewPen(-1, 0, nullptr);
    ASSERT_EQ(a, 3);
    ASSERT_EQ(b, 4);
    DSelectPen(a, kBlack, kWhite);
    CountXDoorCalls();
    DDestroyPen(a);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreeGC), 1);
    EXPECT_EQ(gThePen, 0);
    PenState s{};
    EXPECT_EQ(DSetPenState(a, kPenWidth, &s), mgErrPenNotExist);
    EXPECT_EQ(DNewPen(-1, 0, nullptr), a);
    // Pen 1 and numbers beyond the table are left alone.
    ClearXDoorCounts();
    DDestroyPen(kNormPen);
    DDestroyPen(0);
    DDestroyPen(-2);
    DDestroyPen(gNPens + 1);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_NE(DPenEntryOf(kNormPen)->flags & kPenFlagInUse, 0);
}

TEST_F(PenCalls, TheEleventhPenGrowsTheTableToTwenty) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    // Pens 1 and 2 are the normal and gray-out pens.
    for (int32 n = 3; n <= 10; n++) ASSERT_EQ(DNewPen(-1, 0, nullptr), n);
    EXPECT_EQ(gNPens, 10);
    EXPECT_EQ(AZGetHandleSize(gPenTable), int32(11 * sizeof(DPenEntry)));
    PenState s = StateOf(kRed, kBlue);
    ASSERT_EQ(DSetPenState(10, kPenFore, &s), mgNoErr);
    EXPECT_EQ(DNewPen(10, 0, nullptr), 11);
    EXPECT_EQ(gNPens, 20);
    EXPECT_EQ(AZGetHandleSize(gPenTable), int32(21 * sizeof(DPenEntry)));
    // Pen 11 took pen 10's state, and both select.
    ASSERT_EQ(DGetPenState(11, kPenFore, &s), mgNoErr);
    EXPECT_EQ(s.fore, kRed);
    DSelectPen(10, kBlack, kWhite);
    DSelectPen(11, kBlack, kWhite);
    EXPECT_EQ(gThePen, 11);
}

TEST_F(PenCalls, PenTableMemoryFailures) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    for (int32 n = 3; n <= 10; n++) ASSERT_EQ(DNewPen(-1, 0, nullptr), n);
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(DNewPen(-1, 0, nullptr), 0);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(gNPens, 10);
    MMClearMemFullInfo();

    // The first table.
    DFinishDraw();
    const std::string text = DebugLinesOf([] {
        MMInjectAllocFailure(kMMZoneAZ, 1);
        EXPECT_EQ(DNewPen(-1, 0, nullptr), 0);
        MMInjectAllocFailure(0, 0);
    });
    MMClearMemFullInfo();
    EXPECT_NE(text.find("Can't allocate pen table"), std::string::npos);
    EXPECT_EQ(gPenTable, nullptr);
    DInitDraw();
}

TEST_F(PenCalls, PenNumbersThatDoNotExist) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    PenState s = StateOf(kRed, kBlue);
    for (int32 n : {0, -3, int32(gNPens) + 1, 1000}) {
        EXPECT_EQ(DGetPenState(n, kPenAll, &s), mgErrPenNotExist) << n;
        EXPECT_EQ(DSetPenState(n, kPenAll, &s), mgErrPenNotExist) << n;
        EXPECT_EQ(DNewPen(n, 0, nullptr), 0) << n;
        EXPECT_TRUE(AssertsIn("drawmgr", [&] { DSelectPen(n, kBlack, kWhite); })) << n;
    }
    // Pen 1's state is read but never set; -2 is the selected pen.
    EXPECT_EQ(DSetPenState(kNormPen, kPenFore, &s), mgErrPenNotExist);
    DSelectNormPen(kRed, kBlack);
    ASSERT_EQ(DGetPenState(-2, kPenFore, &s), mgNoErr);
    EXPECT_EQ(s.fore, kRed);
    // No port window: selection is an internal error and draws nothing.
    ISetGPort(0, nullptr);
    CountXDoorCalls();
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { HostSelectNormPen(kBlue, kBlack); }));
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { HostSelectPen(gGrayOutPen, kBlack, kWhite); }));
    EXPECT_EQ(XDoorCallsInAll(), 0);
}

TEST_F(PenCalls, StoringAndRestoringTheSelection) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    int32 save[2] = {-1, -1};
    DSelectNormPen(kRed, kBlack);
    EXPECT_EQ(DStorePen(save), save);
    EXPECT_EQ(save[0], kNormPen);
    EXPECT_EQ(save[1], kRed);
    DSelectPen(gGrayOutPen, kBlack, kWhite);
    DRestorePen(save);
    EXPECT_EQ(gThePen, kNormPen);
    EXPECT_EQ(DPenEntryOf(kNormPen)->fore, kRed);

    PenState s = StateOf(kBlue, kRed, gDGrayPat);
    const int32 pen = DNewPen(-1, kPenAll, &s);
    DSelectPen(pen, kBlack, kWhite);
    DStorePen(save);
    EXPECT_EQ(save[0], pen);
    DSelectNormPen(kBlack, kBlack);
    DRestorePen(save);
    EXPECT_EQ(gThePen, pen);

    save[0] = 0;
    DRestorePen(save);
    EXPECT_EQ(gThePen, 0);
}

TEST_F(PenCalls, WhileThePortRecordsPensOnlyRecord) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const Rect frame = {0, 0, 40, 60};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    ISetGPort(picture, Handle());
    ASSERT_EQ(gPort.recording, 1);
    PenState s = StateOf(kRed, kBlue);
    CountXDoorCalls();
    DSelectNormPen(kRed, kBlack);
    DSelectPen(gGrayOutPen, kBlack, kWhite);
    EXPECT_EQ(DSetPenState(gGrayOutPen, kPenFore, &s), mgNoErr);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(gThePen, 0);
    // The picture holds the three records, the selected pen's definition
    // before the first that names it (its handle grows ahead of its count).
    std::vector<int16> opcodes;
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    const int32 end = int32(LoadNum<ube32>(*data)) + 4;
    for (int32 at = 4; at + 6 <= end; at += 6 + int32(LoadNum<be32>(*data + at + 2)))
        opcodes.push_back(LoadNum<be16>(*data + at));
    EXPECT_EQ(opcodes, (std::vector<int16>{kDOpClipRect, 1, kPictOpPenDef, 2, 3}));
    PenState got{};
    ASSERT_EQ(DGetPenState(gGrayOutPen, kPenFore, &got), mgNoErr);
    EXPECT_EQ(got.fore, kBlack);
}

TEST(Patterns, EqualPattern) {
    EXPECT_EQ(EqualPattern(gDGrayPat, gDGrayPat), 1);
    EXPECT_EQ(EqualPattern(gDGrayPat, gDGrayPat2), 0);
    const uint8 lastDiffers[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(EqualPattern(gDBlackPat, lastDiffers), 0);
}

}  // namespace
