// Tests of colours and palette indexes: the mapping of colours to the three
// palettes with gray snapping, the palette and system-palette tables of the
// application resource file (their rules and the tables made from them at
// build time), bounds of the look-ups, X pixels, hilites and HLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "tests/platform/platformtest.h"

#include "graphics/xdoor.h"

QB_PLATFORM_TESTS(files);

namespace {

constexpr int32 kLevels5[] = {0x00, 0x3F, 0x7F, 0xBF, 0xFF};
constexpr int32 kLevels6[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};

constexpr DColor Rgb(int32 r, int32 g, int32 b) { return (r << 16) | (g << 8) | b; }
constexpr DColor Gray(int32 v) { return Rgb(v, v, v); }

int32 L1(DColor a, DColor b) {
    return std::abs(((a >> 16) & 0xFF) - ((b >> 16) & 0xFF)) + std::abs(((a >> 8) & 0xFF) - ((b >> 8) & 0xFF)) +
           std::abs((a & 0xFF) - (b & 0xFF));
}

// Loads the tables of the application resource file for one setting of
// gMoreColors and puts the colour globals back afterwards.
class Colors : public ::testing::Test {
protected:
    void SetUp() override {
        fMore = gMoreColors, fBW = gCfgUseBWColors, fDepth = gXVisualInfo.depth, fMask = gXVisualMask;
        fNumX = gNumXColors;
        memcpy(fXTable, gXColorTable, sizeof fXTable);
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &fApp, nullptr, nullptr), mgNoErr);
        Load(1);
    }
    void TearDown() override {
        EXPECT_EQ(RCloseFile(fApp), mgNoErr);
        gMoreColors = fMore, gCfgUseBWColors = fBW, gXVisualInfo.depth = fDepth, gXVisualMask = fMask;
        gNumXColors = fNumX;
        memcpy(gXColorTable, fXTable, sizeof fXTable);
    }
    void Load(int32 more) {
        gMoreColors = more;
        ASSERT_EQ(DLoadColorTables(fApp), mgNoErr);
    }
    // A handle with the given bytes.
    static UHandle Bytes(const std::vector<uint8> &bytes) {
        UHandle h = AZNewHandle(int32(bytes.size()));
        if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
        return h;
    }

    RsrcFileRefnum fApp = kNoRsrcFile;
    int32 fMore, fBW, fDepth, fMask, fNumX;
    unsigned long fXTable[256];
};

// Runs f with debug output on and returns what it printed.
template <typename F>
std::string DebugOutput(F f) {
    const int32 saved = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    f();
    std::string out = ::testing::internal::GetCapturedStderr();
    gDebugging = saved;
    return out;
}

// ---- Colours to indexes ----

struct IndexCase {
    DColor c;
    int32 depth, more, bw;
    DColorIndex index;
    DColor colour;  // the palette colour of the index
};

constexpr IndexCase kIndexCases[] = {
    // gray snapping on the 6-level cube: the diagonal cell above the gray...
    {0x808080, 8, 1, 0, 218, 0x7F7F7F},
    {0x999999, 8, 1, 0, 129, 0x999999},
    {0x1A1A1A, 8, 1, 0, 216, 0x191919},
    {0x0A0A0A, 8, 1, 0, 0, 0x000000},  // 45 from 0x191919
    // ...a qualifying neighbour of the diagonal, and one that does not qualify
    {0x80807F, 8, 1, 0, 218, 0x7F7F7F},
    {0x808000, 8, 1, 0, 126, 0x999900},
    {0xE5E5E5, 24, 1, 0, 220, 0xE5E5E5},
    {0x808080, 16, 1, 0, 218, 0x7F7F7F},
    {0xFFFFFF, 8, 1, 0, 215, 0xFFFFFF},
    {0x000000, 8, 1, 0, 0, 0x000000},
    {0x123456, 8, 1, 0, 36 * 0 + 6 * 1 + 2, 0x003366},
    // the 5-level cube: snapped at depth 8, never at depth 4
    {0x9F9F9F, 8, 0, 0, 127, 0x9F9F9F},
    {0x202020, 8, 0, 0, 125, 0x1F1F1F},
    {0xC0C0C0, 4, 1, 0, 93, 0xC0C0C0},
    {0xC0C0C0, 4, 0, 0, 93, 0xC0C0C0},
    {0x9F9F9F, 4, 1, 0, 62, 0x7F7F7F},
    // black and white: only white itself is white
    {0xFFFFFF, 1, 1, 1, 1, 0xFFFFFF},
    {0xFEFEFE, 1, 1, 1, 0, 0x000000},
    {0xFFFFFF, 8, 1, 1, 1, 0xFFFFFF},
    {0x808080, 2, 1, 0, 0, 0x000000},
};

TEST_F(Colors, ColorToIndexFollowsTheCubesAndSnapsGrays) {
    for (const IndexCase &k : kIndexCases) {
        Load(k.more);
        gCfgUseBWColors = k.bw;
        DColor colour = -1;
        EXPECT_EQ(DColorToIndex(k.c, k.depth, &colour), k.index) << std::hex << k.c << " depth " << k.depth;
        EXPECT_EQ(colour, k.colour) << std::hex << k.c << " depth " << k.depth;
        EXPECT_EQ(DColorToIndex(k.c, k.depth, nullptr), k.index);
    }
}

// The quick path (no colour asked for) against the full one, over a grid of
// colours that crosses every level boundary and gray threshold.
TEST_F(Colors, QuickAndFullPathsAgree) {
    for (int32 depth : {8, 16, 24})
        for (int32 r = 0; r < 256; r += 5)
            for (int32 g = 0; g < 256; g += 5)
                for (int32 b = 0; b < 256; b += 5) {
                    DColor colour;
                    const DColor c = Rgb(r, g, b);
                    ASSERT_EQ(DColorToIndex(c, depth, nullptr), DColorToIndex(c, depth, &colour)) << std::hex << c;
                }
}

// The inline path's table against the full rule, at every colour within 40
// of each component of each gray (where the snapping thresholds lie) and at
// random colours.
TEST_F(Colors, TablePathFollowsTheRuleAroundEveryGray) {
    DColor colour;
    for (int32 h = 0; h < 5; h++) {
        const int32 gray = 0x19 + 51 * h;
        for (int32 r = gray - 40; r <= gray + 40; r++)
            for (int32 g = gray - 40; g <= gray + 40; g++)
                for (int32 b = gray - 40; b <= gray + 40; b++) {
                    const DColor c = Rgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
                    ASSERT_EQ(DColorToIndex(c, 8, nullptr), DColorToIndex(c, 8, &colour)) << std::hex << c;
                }
    }
    uint32 x = 7;
    for (int32 i = 0; i < 200000; i++) {
        x = x * 1103515245u + 12345u;
        const DColor c = DColor(x >> 8) & 0xFFFFFF;
        ASSERT_EQ(DColorToIndex(c, 24, nullptr), DColorToIndex(c, 24, &colour)) << std::hex << c;
    }
}

TEST_F(Colors, EveryPaletteColourMapsToItsOwnIndex) {
    for (DColorIndex i = 0; i < kPaletteSize221; i++)
        EXPECT_EQ(DColorToIndex(DIndexToColor(i, 8), 8, nullptr), i) << i;
    Load(0);
    for (DColorIndex i = 0; i < kPaletteSize129; i++)
        EXPECT_EQ(DColorToIndex(DIndexToColor(i, 8), 8, nullptr), i) << i;
}

TEST_F(Colors, AnotherDepthIsAnInternalError) {
    ContinueAfterAssert cont;
    DColor colour = -1;
    EXPECT_EQ(DColorToIndex(0x123456, 7, &colour), 0);
    EXPECT_EQ(colour, 0);
}

// ---- The palette resource and indexes to colours ----

TEST_F(Colors, PaletteFollowsItsRule) {
    ASSERT_EQ(DColorTableCount(kColorTablePalette), kPaletteSize221);
    for (DColorIndex i = 0; i < kPaletteSize221; i++) {
        const DColor six = i < 216 ? Rgb(kLevels6[i / 36], kLevels6[i / 6 % 6], kLevels6[i % 6])
                                   : Gray(0x19 + 0x33 * (i - 216));
        EXPECT_EQ(DIndexToColor(i, 8), six) << i;
        EXPECT_EQ(DIndexToColor(i, 24), six) << i;
        DColor five = 0;
        if (i < 125)
            five = Rgb(kLevels5[i / 25], kLevels5[i / 5 % 5], kLevels5[i % 5]);
        else if (i < 129)
            five = Gray(0x1F + 0x40 * (i - 125));
        if (i == 93) five = 0xC0C0C0;
        EXPECT_EQ(DIndexToColor(i, 4), five) << i;
    }
    gMoreColors = 0;
    EXPECT_EQ(DIndexToColor(127, 8), 0x9F9F9F);
}

TEST_F(Colors, IndexToColorEdges) {
    EXPECT_EQ(DIndexToColor(0, 1), 0);
    EXPECT_EQ(DIndexToColor(1, 1), 0xFFFFFF);
    EXPECT_EQ(DIndexToColor(200, 2), 0xFFFFFF);
    gCfgUseBWColors = 1;
    EXPECT_EQ(DIndexToColor(0, 8), 0);
    EXPECT_EQ(DIndexToColor(7, 8), 0xFFFFFF);
    gCfgUseBWColors = 0;
    std::string out = DebugOutput([] { EXPECT_EQ(DIndexToColor(3, 6), 0); });
    EXPECT_NE(out.find("Weird depth (6) in DIndexToColor"), std::string::npos) << out;
    for (DColorIndex bad : {221, 255, 256, 100000, -1}) {
        out = DebugOutput([bad] { EXPECT_EQ(DIndexToColor(bad, 8), 0) << bad; });
        EXPECT_NE(out.find("Weird index"), std::string::npos) << bad;
    }
}

TEST_F(Colors, ShortResourcesCountAsMissing) {
    // A palette that claims 221 entries but holds 100.
    std::vector<uint8> palette(4 + 8 * 100, 0x11);
    palette[0] = 0, palette[1] = 0, palette[2] = 0, palette[3] = 221;
    UHandle h = Bytes(palette);
    EXPECT_EQ(DSetColorTable(kColorTablePalette, h), mgErrRsrcNotFound);
    EXPECT_EQ(DColorTableCount(kColorTablePalette), 0);
    DebugOutput([] { EXPECT_EQ(DIndexToColor(5, 8), 0); });
    AZDisposeHandle(h);
    struct Short {
        ColorTableKind kind;
        int32 bytes;
    };
    for (Short s : {Short{kColorTable4BCT, 63}, Short{kColorTable8BCT, 1023}, Short{kColorTable4BIT, 124},
                    Short{kColorTable8BIT, 128}, Short{kColorTableMtoD4, 15}, Short{kColorTableMtoD8, 255},
                    Short{kColorTablePalette, 3}}) {
        h = Bytes(std::vector<uint8>(size_t(s.bytes), 0));
        EXPECT_EQ(DSetColorTable(s.kind, h), mgErrRsrcNotFound) << s.kind;
        EXPECT_EQ(DColorTableCount(s.kind), 0) << s.kind;
        AZDisposeHandle(h);
    }
    EXPECT_EQ(DSetColorTable(ColorTableKind(kColorTableCount), nullptr), mgErrArg);
}

// ---- System palettes ----

TEST_F(Colors, SystemPalettesFollowTheirRules) {
    const DColor four[16] = {0xFFFFFF, 0xFCF305, 0xFF6402, 0xDD0806, 0xF20884, 0x4600A5, 0x0000D4, 0x02ABEA,
                             0x1FB714, 0x006411, 0x562C05, 0x90713A, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int32 m = 0; m < 16; m++) EXPECT_EQ(MIndexToDColor(m, 4), four[m]) << m;
    int32 m = 0;
    for (int32 r = 5; r >= 0; r--)
        for (int32 g = 5; g >= 0; g--)
            for (int32 b = 5; b >= 0; b--)
                if (r + g + b) {
                    EXPECT_EQ(MIndexToDColor(m, 8), Rgb(kLevels6[r], kLevels6[g], kLevels6[b])) << m;
                    m++;
                }
    const int32 ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int32 k = 0; k < 10; k++) {
        EXPECT_EQ(MIndexToDColor(215 + k, 8), Rgb(ramp[k], 0, 0));
        EXPECT_EQ(MIndexToDColor(225 + k, 8), Rgb(0, ramp[k], 0));
        EXPECT_EQ(MIndexToDColor(235 + k, 8), Rgb(0, 0, ramp[k]));
        EXPECT_EQ(MIndexToDColor(245 + k, 8), Gray(ramp[k]));
    }
    EXPECT_EQ(MIndexToDColor(255, 8), 0);
    EXPECT_EQ(MIndexToDColor(0, 1), 0xFFFFFF);
    EXPECT_EQ(MIndexToDColor(9, 1), 0);
}

TEST_F(Colors, DerivedTablesFollowTheirRules) {
    for (int32 more : {1, 0}) {
        Load(more);
        const int32 size = more ? kPaletteSize221 : kPaletteSize129;
        EXPECT_EQ(DColorTableCount(kColorTable8BIT), size);
        for (DColorIndex i = 0; i < size; i++) {
            const DColor c = DIndexToColor(i, 8);
            int32 best = 0;
            for (int32 m = 1; m < 256; m++)
                if (L1(c, MIndexToDColor(m, 8)) < L1(c, MIndexToDColor(best, 8))) best = m;
            EXPECT_EQ(DColorToMIndex(c, 8), best) << i << " more " << more;
        }
        for (int32 m = 0; m < 256; m++)
            EXPECT_EQ(MIndexToIndex(m, 8), DColorToIndex(MIndexToDColor(m, 8), 8, nullptr)) << m;
        for (int32 m = 0; m < 16; m++)
            EXPECT_EQ(MIndexToIndex(m, 4), m == 3 ? 100 : DColorToIndex(MIndexToDColor(m, 4), 4, nullptr)) << m;
    }
    EXPECT_EQ(MIndexToIndex(3, 4), 100);
    EXPECT_EQ(MIndexToIndex(0, 4), 124);
    EXPECT_EQ(MIndexToIndex(15, 4), 0);
    EXPECT_EQ(MIndexToIndex(12, 4), 93);
}

TEST_F(Colors, SystemIndexLookUps) {
    // Black and white by weighted brightness.
    EXPECT_EQ(DColorToMIndex(0x808080, 1), 0);
    EXPECT_EQ(DColorToMIndex(0x7F7F7F, 1), 1);
    EXPECT_EQ(DColorToMIndex(0xFFFFFF, 4), 0);
    EXPECT_EQ(DColorToMIndex(0x000000, 4), 15);
    EXPECT_EQ(DColorToMIndex(0xFFFFFF, 8), 0);
    EXPECT_EQ(DColorToMIndex(0x000000, 8), 255);
    EXPECT_EQ(MIndexToIndex(0, 2), 0);
    EXPECT_EQ(MIndexToIndex(7, 16), 1);
    // Without the loaded index table the index is computed (no exception for
    // index 3).
    ASSERT_EQ(DSetColorTable(kColorTableMtoD4, nullptr), mgNoErr);
    EXPECT_EQ(MIndexToIndex(3, 4), 75);
    ASSERT_EQ(DSetColorTable(kColorTableMtoD8, nullptr), mgNoErr);
    EXPECT_EQ(MIndexToIndex(0, 8), 215);
    // Beyond the loaded tables: black, with a debug line.
    Load(1);
    for (int32 bad : {16, -1, 1000}) {
        std::string out = DebugOutput([bad] { EXPECT_EQ(MIndexToDColor(bad, 4), 0); });
        EXPECT_NE(out.find("Weird index"), std::string::npos) << bad;
    }
    DebugOutput([] {
        EXPECT_EQ(MIndexToDColor(256, 8), 0);
        EXPECT_EQ(MIndexToIndex(256, 8), 0);
        EXPECT_EQ(MIndexToIndex(-2, 4), 0);
    });
    // An 8-bit index table for the 129-entry palette while the 221-entry
    // palette is in use: indexes past it give the system black.
    Load(0);
    gMoreColors = 1;
    DebugOutput([] { EXPECT_EQ(DColorToMIndex(0xE5E5E5, 8), 255); });
}

// ---- X pixels ----

TEST_F(Colors, XPixelsAtEachDepth) {
    for (int32 i = 0; i < 256; i++) gXColorTable[i] = 1000 + i;
    gNumXColors = kPaletteSize221;
    struct Case {
        int32 depth, mask;
        DColor c;
        unsigned long pixel;
    };
    const Case cases[] = {
        {24, 0, 0x102030, 0x102030}, {24, 1, 0x102030, 0x302010}, {24, 1, 0xFFFFFF, 0xFFFFFF},
        {8, 0, 0x808080, 1218},      {16, 0, 0x1A1A1A, 1216},     {8, 0, 0xFFFFFF, 1215},
    };
    for (const Case &k : cases) {
        gXVisualInfo.depth = k.depth, gXVisualMask = k.mask;
        EXPECT_EQ(DColorToXColor(k.c), k.pixel) << std::hex << k.c << " depth " << std::dec << k.depth;
    }
    // An index without a pixel: the first pixel and a debug line.
    gXVisualInfo.depth = 8;
    gNumXColors = 100;
    std::string out = DebugOutput([] { EXPECT_EQ(DColorToXColor(0x808080), 1000UL); });
    EXPECT_NE(out.find("(218) **** Weird index in DColorToXColor"), std::string::npos) << out;
    // Black and white.
    gXVisualInfo.depth = 1, gCfgUseBWColors = 1, gNumXColors = 2;
    EXPECT_EQ(DColorToXColor(0xFFFFFF), 1001UL);
    EXPECT_EQ(DColorToXColor(0xFEFEFE), 1000UL);
}

TEST_F(Colors, XPixelInternalErrors) {
    ContinueAfterAssert cont;
    gXVisualInfo.depth = 24, gXVisualMask = 0;
    gXColorTable[0] = 7;
    EXPECT_EQ(DColorToXColor(kDColorNone), 7UL);
    gXVisualMask = 2;
    EXPECT_EQ(DColorToXColor(0x102030), 0UL);
    gXVisualInfo.depth = 15, gXVisualMask = 0;
    EXPECT_EQ(DColorToXColor(0x102030), 0UL);
}

// The inline path and the array routine against the out-of-line rule, at
// every depth and pixel order (the unsupported ones too), both palette
// sizes, black and white, and a pixel table too short for the palette: the
// same pixels and the same debug lines, in the same order. Random colours,
// a few of them transparent or with other high bits, and arrays of several
// lengths (the vector loop's tail).
TEST_F(Colors, PixelPathsAgreeWithTheRule) {
    ContinueAfterAssert cont;
    for (int32 i = 0; i < 256; i++) gXColorTable[i] = 1000 + i;
    uint32 x = 11;
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 1; };
    for (int32 depth : {1, 2, 3, 4, 8, 15, 16, 24, 32})
        for (int32 mask : {0, 1, 2})
            for (int32 more : {0, 1})
                for (int32 bw : {0, 1})
                    for (int32 numX : {kPaletteSize221, 100}) {
                        if (depth != 24 && mask != 0) continue;  // the order counts at 24 bits only
                        Load(more);
                        gCfgUseBWColors = bw, gNumXColors = numX;
                        gXVisualInfo.depth = depth, gXVisualMask = mask;
                        // Every colour asserts at an unsupported depth or order.
                        const bool asserts = (depth != 24 && depth > 8 && depth != 16) || mask > 1;
                        for (int32 n : {0, 1, 7, asserts ? 9 : 3001}) {
                            const size_t count = size_t(n);
                            std::vector<DColor> colours(count);
                            for (DColor &c : colours) c = DColor(next() & 0xFFFFFF);
                            for (int32 k = 0; k < n / 1000; k++) {
                                const DColor high[] = {kDColorNone, DColor(0xFF000000u | next()), -1};
                                colours[next() % uint32(n)] = high[k % 3];
                            }
                            std::vector<unsigned long> batch(count + 1, 0xABCD), one(count), inlined(count);
                            const std::string batchOut =
                                DebugOutput([&] { DColorsToXColors(colours.data(), batch.data(), n); });
                            const std::string oneOut = DebugOutput([&] {
                                for (int32 i = 0; i < n; i++) one[i] = DColorToXColorGeneral(colours[i]);
                            });
                            const std::string inlinedOut = DebugOutput([&] {
                                for (int32 i = 0; i < n; i++) inlined[i] = DColorToXColor(colours[i]);
                            });
                            const std::string where = "depth " + std::to_string(depth) + " mask " +
                                                      std::to_string(mask) + " more " + std::to_string(more) +
                                                      " bw " + std::to_string(bw) + " n " + std::to_string(n);
                            EXPECT_EQ(batchOut, oneOut) << where;
                            EXPECT_EQ(inlinedOut, oneOut) << where;
                            EXPECT_EQ(batch[count], 0xABCDUL) << where;  // nothing past the end
                            for (int32 i = 0; i < n; i++) {
                                ASSERT_EQ(batch[i], one[i]) << where << std::hex << " colour " << colours[i];
                                ASSERT_EQ(inlined[i], one[i]) << where << std::hex << " colour " << colours[i];
                            }
                        }
                    }
}

// ---- Hilites, HLS, stubs ----

TEST_F(Colors, Hilites) {
    DColor light = 0, dark = 0;
    DCalcHiliteColor(0x204060, &light, &dark);
    EXPECT_EQ(light, 0x90A0B0);
    EXPECT_EQ(dark, 0x102030);
    DCalcHiliteColor(0xFFFFFF, &light, &dark);
    EXPECT_EQ(light, 0xFFFFFF);
    EXPECT_EQ(dark, 0x7F7F7F);
    DCalcHiliteColor(kDColorNone, &light, &dark);
    EXPECT_EQ(light, kDColorNone);
    EXPECT_EQ(dark, kDColorNone);
    struct Case {
        int32 depth;
        DColor light, dark;
    };
    for (Case k : {Case{4, 0xE4E4E4, 0x666666}, Case{8, 0x90A0B0, 0x102030}, Case{24, 0x90A0B0, 0x102030},
                   Case{1, gBlackHint, gBlackHint}}) {
        gXVisualInfo.depth = k.depth;
        DGetHilites(0x204060, &light, &dark);
        EXPECT_EQ(light, k.light) << k.depth;
        EXPECT_EQ(dark, k.dark) << k.depth;
        DGetHilites(kDColorNone, &light, &dark);
        EXPECT_EQ(light, kDColorNone);
        EXPECT_EQ(dark, kDColorNone);
    }
    EXPECT_EQ(DGetHiliteColor(0x123456), 0x123456);
}

TEST_F(Colors, HlsModel) {
    float h = 0, l = 0, s = 0;
    rgb2hls(0x808080, &h, &l, &s);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(l, 128.0 / 255, 1e-6);
    struct Case {
        float h, l, s;
        DColor c;
    };
    for (Case k : {Case{0, 0.5f, 1, 0xFF0000}, Case{120, 0.5f, 1, 0x00FF00}, Case{240, 0.5f, 1, 0x0000FF},
                   Case{60, 0.5f, 1, 0xFFFF00}, Case{300, 0.25f, 1, 0x800080}, Case{30, 1, 0, 0xFFFFFF},
                   Case{0, 0, 0, 0x000000}}) {
        DColor c = -1;
        hls2rgb(k.h, k.l, k.s, &c);
        EXPECT_EQ(c, k.c) << k.h << " " << k.l << " " << k.s;
    }
    rgb2hls(0xFF0000, &h, &l, &s);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(s, 1);
    rgb2hls(0x0000FF, &h, &l, &s);
    EXPECT_FLOAT_EQ(h, 240);
    rgb2hls(0xFF00FF, &h, &l, &s);
    EXPECT_FLOAT_EQ(h, 300);  // negative before wrapping
    // Colours survive the round trip.
    for (DColor c : {0x204060, 0xFF8000, 0x123456, 0xC0C0C0, 0x00FF7F, 0xE5107A}) {
        rgb2hls(c, &h, &l, &s);
        DColor back = -1;
        hls2rgb(h < 0 ? 0 : h, l, s, &back);
        EXPECT_EQ(back, c) << std::hex << c;
    }
    // Out-of-range arguments, even those beyond any integer, and NaN stay
    // within a colour.
    struct { float h, l, s; DColor rgb; } outside[] = {
        {0, 2.0f, 0, 0xFFFFFF},
        {0, 1e30f, 0, 0xFFFFFF},
        {0, -1e30f, 0, 0},
        {0, std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const auto &k : outside) {
        DColor c = -1;
        hls2rgb(k.h, k.l, k.s, &c);
        EXPECT_EQ(c, k.rgb) << k.l;
    }
}

TEST(ColorStubs, AnswerAsThePlatformHasNoPicker) {
    EXPECT_EQ(DAllocAppColor(), 0);
    EXPECT_EQ(ChooseRGBColor(), 0);
    EXPECT_EQ(DStartColorAlloc(42), 42);
    EXPECT_EQ(DEndColorAlloc(), 0);
}

}  // namespace
