// Tests of the colormap set-up and the palette allocation on the screens of
// tests/withx.sh: exact pixels at 24 bits, 5-6-5 ones at 16, shared cells in an
// 8-bit default colormap with room, sharing and a private copy when another
// client has filled it, the order of the requests, the black-and-white
// palette of a 1-bit visual, allocation trouble, and the pixel table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/bigendian.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"

// Xlib after the project's headers.
#include "graphics/colormap_internal.h"
#include "tests/graphics/colormaptest.h"

QB_PLATFORM_TESTS(files);

namespace {

constexpr DColor Rgb(int32 r, int32 g, int32 b) { return (r << 16) | (g << 8) | b; }
int32 R(DColor c) { return (c >> 16) & 0xFF; }
int32 G(DColor c) { return (c >> 8) & 0xFF; }
int32 B(DColor c) { return c & 0xFF; }
int32 L1(DColor a, DColor b) { return std::abs(R(a) - R(b)) + std::abs(G(a) - G(b)) + std::abs(B(a) - B(b)); }
DColor ColourOf(const XColor &x) { return Rgb(x.red >> 8, x.green >> 8, x.blue >> 8); }

// What the X door was asked to allocate, and whether it did.
struct Alloc {
    DColor asked;
    bool ok;
    unsigned long pixel;
};
std::vector<Alloc> gAllocs;
bool gRefuseAllocs = false;
int gCopies = 0;
std::vector<Window> gColormapWindows;
// A colormap that a test makes and the door reports as the screen's.
Colormap sGrays = 0;
// The screen's own default colormap, for a door entry that tells it apart.
Colormap sScreenColormap = 0;

Status RecordAlloc(Display *d, Colormap cmap, XColor *x) {
    const DColor asked = ColourOf(*x);
    const Status s = gRefuseAllocs ? 0 : kDefaultXDoor.XAllocColor(d, cmap, x);
    gAllocs.push_back({asked, s != 0, x->pixel});
    return s;
}

Colormap CountCopy(Display *d, Colormap cmap) {
    gCopies++;
    return kDefaultXDoor.XCopyColormapAndFree(d, cmap);
}

int RecordWindowColormap(Display *d, Window w, Colormap cmap) {
    gColormapWindows.push_back(w);
    return kDefaultXDoor.XSetWindowColormap(d, w, cmap);
}

int32 AllocsOf(DColor c) {
    int32 n = 0;
    for (const Alloc &a : gAllocs) n += a.asked == c;
    return n;
}

// A 'PALT' body: a count, then the given (first, second) colour pairs.
UHandle PaletteBody(const std::vector<std::pair<DColor, DColor>> &entries) {
    UHandle h = AZNewHandle(int32(4 + 8 * entries.size()));
    if (!h) return nullptr;
    be32 v;
    v = int32(entries.size());
    memcpy(*h, &v, 4);
    for (size_t i = 0; i < entries.size(); i++) {
        v = entries[i].first;
        memcpy(*h + 4 + 8 * i, &v, 4);
        v = entries[i].second;
        memcpy(*h + 8 + 8 * i, &v, 4);
    }
    return h;
}

// Debug output for one scope.
struct DebugCapture {
    int32 saved = gDebugging;
    bool open = true;
    DebugCapture() {
        gDebugging = 1;
        ::testing::internal::CaptureStderr();
    }
    std::string Text() {
        open = false;
        gDebugging = saved;
        return ::testing::internal::GetCapturedStderr();
    }
    ~DebugCapture() {
        if (open) Text();
    }
};

// A second connection to a screen that holds cells of its own in the default
// colormap, as another client of the display would.
struct OtherClient {
    Display *d = nullptr;
    explicit OtherClient(const std::string &name) : d(XOpenDisplay(name.c_str())) {}
    ~OtherClient() {
        if (d) XCloseDisplay(d);
    }
    Colormap Default() const { return XDefaultColormap(d, XDefaultScreen(d)); }
    // Read-only cells of the colours in cmap, in order, then of made-up
    // colours until the colormap is full. Returns how many of the given
    // colours got cells.
    size_t Fill(Colormap cmap, const std::vector<DColor> &colours) {
        size_t given = 0;
        for (DColor c : colours) {
            XColor x = DXColorOf(c);
            if (!XAllocColor(d, cmap, &x)) break;
            given++;
        }
        for (int32 i = 0; i < 4096; i++) {
            XColor x = DXColorOf(Rgb(1 + i % 250, 2 + i / 250, 3));
            if (!XAllocColor(d, cmap, &x)) break;
        }
        return given;
    }
};

// The colours of every cell of a colormap.
std::vector<DColor> Cells(Display *d, Colormap cmap) {
    std::vector<XColor> x(256);
    for (int32 k = 0; k < 256; k++) x[size_t(k)].pixel = (unsigned long)k;
    XQueryColors(d, cmap, x.data(), 256);
    std::vector<DColor> out;
    for (const XColor &c : x) out.push_back(ColourOf(c));
    return out;
}

class Colormaps : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        fSaved = SavedColorState();
        ASSERT_NO_FATAL_FAILURE(fRes.Load());
        gAllocs.clear();
        gRefuseAllocs = false;
        gCopies = 0;
        gColormapWindows.clear();
    }
    void TearDown() override {
        fSaved.Restore();
        fRes.Release();
        XDisplayTest::TearDown();
    }

    // Opens the screen as the platform start-up does, its default visual in
    // gXVisualInfo, with the X door recording.
    ::testing::AssertionResult Open(int screen, const XScreenSpec &spec) {
        ::testing::AssertionResult open = OpenScreen(screen, spec);
        if (!open) return open;
        if (!KeepDefaultVisual()) return ::testing::AssertionFailure() << "no default visual";
        gXDoor.XAllocColor = RecordAlloc;
        gXDoor.XCopyColormapAndFree = CountCopy;
        gXDoor.XSetWindowColormap = RecordWindowColormap;
        gMoreColors = 1;
        return ::testing::AssertionSuccess();
    }
    // Open, and the colormap set up with the palette size of the load value
    // of gMoreColors.
    ::testing::AssertionResult Start(int screen, const XScreenSpec &spec) {
        ::testing::AssertionResult open = Open(screen, spec);
        if (!open) return open;
        DSetUpColormap(0);
        gAllocs.clear();
        return ::testing::AssertionSuccess();
    }

    // Fills the screen's default colormap from the other client with every
    // third cube colour of the palette exactly, the next ones 8 away in blue,
    // and then colours far from every palette colour (components between the
    // levels) until it is full.
    static void FillWithNearAndFar(OtherClient &other) {
        ASSERT_NE(other.d, nullptr);
        std::vector<DColor> exact, near;
        for (DColorIndex i = 1; i < 216; i++) {
            const DColor c = DIndexToColor(i, 8);
            if (i % 3 == 0) exact.push_back(c);
            if (i % 3 == 1) near.push_back(NearColour(c));
        }
        std::vector<DColor> fill = exact;
        fill.insert(fill.end(), near.begin(), near.end());
        const int32 between[] = {25, 76, 127, 178, 229};
        for (int32 r : between)
            for (int32 g : between)
                for (int32 b : between)
                    if (r != g || g != b) fill.push_back(Rgb(r, g, b));
        ASSERT_GE(other.Fill(other.Default(), fill), exact.size() + near.size());
        XColor probe = DXColorOf(0x010203);
        ASSERT_FALSE(XAllocColor(other.d, other.Default(), &probe)) << "the colormap is not full";
    }
    static DColor NearColour(DColor c) { return B(c) >= 0xF8 ? c - 8 : c + 8; }

    Colormap ScreenColormap() const { return XDefaultColormap(display(), screen()); }
    int32 PixelsSet() const {
        int32 n = 0;
        for (unsigned long p : gXColorTable) n += p != kNoXPixel;
        return n;
    }

    AppColorResources fRes;
    SavedColorState fSaved;
};

// ---- Visuals deeper than 8 bits ----

struct DeepCase {
    int screen;
    XScreenSpec spec;
};

class DeepColormaps : public Colormaps, public ::testing::WithParamInterface<DeepCase> {};

// Each palette colour is allocated as it is: at 24 bits the pixel is the
// colour; at 16 bits each component is the nearest of its 5 or 6 bits.
TEST_P(DeepColormaps, EveryIndexGetsThePixelOfItsColour) {
    const DeepCase &k = GetParam();
    ASSERT_TRUE(Start(k.screen, k.spec));
    EXPECT_EQ(gColormap, ScreenColormap());
    EXPECT_EQ(gNumXColors, kPaletteSize221);
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_EQ(gCopies, 0);
    EXPECT_FALSE(gColormapOwned);
    for (DColorIndex i = 0; i < kPaletteSize221; i++) {
        SCOPED_TRACE(i);
        const DColor c = DIndexToColor(i, 8);
        const unsigned long p = gXColorTable[i];
        if (k.spec.depth == 24) {
            EXPECT_EQ(p, (unsigned long)c);
            continue;
        }
        // The field is one of the two levels around the component.
        auto near = [](unsigned long field, int32 v, int32 max) {
            const int32 below = v * max / 255;
            return field == (unsigned long)below || field == (unsigned long)(below + (v * max % 255 != 0));
        };
        EXPECT_TRUE(near((p >> 11) & 31, R(c), 31)) << std::hex << p;
        EXPECT_TRUE(near((p >> 5) & 63, G(c), 63)) << std::hex << p;
        EXPECT_TRUE(near(p & 31, B(c), 31)) << std::hex << p;
    }
    // Black and white once more, then every other index once.
    EXPECT_EQ(gAllocs.size(), size_t(kPaletteSize221));
    for (DColorIndex i = 0; i < kPaletteSize221; i++) EXPECT_EQ(AllocsOf(DIndexToColor(i, 8)), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(WithX, DeepColormaps,
                         ::testing::Values(DeepCase{0, kScreen24}, DeepCase{1, kScreen16}));

// Preferred colours come first, each palette index once: a colour of the same
// index as an earlier one is not asked again, and the list ends at its first 0.
TEST_F(Colormaps, PreferredColoursComeFirstAndOnce) {
    ASSERT_TRUE(Start(0, kScreen24));
    UHandle preferred = PaletteBody({{0, 0x123456}, {0, 0x133557}, {0, 0xFF0000}, {0, 0}, {0, 0x00FF00}});
    ASSERT_NE(preferred, nullptr);
    ASSERT_EQ(DColorToIndex(0x123456, 8, nullptr), DColorToIndex(0x133557, 8, nullptr));
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, preferred), 0);
    AZDisposeHandle(preferred);
    ASSERT_GE(gAllocs.size(), 5u);
    EXPECT_EQ(gAllocs[0].asked, 0x000000);
    EXPECT_EQ(gAllocs[1].asked, 0xFFFFFF);
    EXPECT_EQ(gAllocs[2].asked, DIndexToColor(DColorToIndex(0x123456, 8, nullptr), 8));
    EXPECT_EQ(gAllocs[3].asked, 0xFF0000);
    // Then the palette from its last index down.
    EXPECT_EQ(gAllocs[4].asked, DIndexToColor(kPaletteSize221 - 1, 8));
    EXPECT_EQ(gAllocs.size(), size_t(kPaletteSize221));
    EXPECT_EQ(AllocsOf(DIndexToColor(DColorToIndex(0x123456, 8, nullptr), 8)), 1);
    EXPECT_EQ(AllocsOf(0xFF0000), 1);
}

// ---- 8-bit visuals ----

// With room in the default colormap (the server keeps a third of it, so the
// 129-entry palette of "moreColors" off) every colour gets a cell of its own
// exact colour there, shared read-only, and no copy is made; the platform
// start-up's count of 221 entries stays, and the pixel table skips the
// indexes that got no pixel.
TEST_F(Colormaps, EightBitsWithRoomShareTheDefaultColormap) {
    ASSERT_TRUE(Open(2, kScreen8));
    const Window top = XCreateSimpleWindow(display(), XDefaultRootWindow(display()), 0, 0, 10, 10, 0, 0, 0);
    DSetUpColormap(top);
    EXPECT_EQ(gColormapWindows, std::vector<Window>{top});
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display(), top, &attributes));
    EXPECT_EQ(attributes.colormap, ScreenColormap());
    ASSERT_EQ(gNumXColors, kPaletteSize221);

    gMoreColors = 0;
    ASSERT_EQ(DLoadColorTables(fRes.app), mgNoErr);
    gAllocs.clear();
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_EQ(gNumXColors, kPaletteSize221);
    EXPECT_EQ(gColormap, ScreenColormap());
    EXPECT_FALSE(gColormapOwned);
    EXPECT_EQ(gCopies, 0);
    EXPECT_EQ(gAllocs.size(), size_t(kPaletteSize129));
    for (const Alloc &a : gAllocs) EXPECT_TRUE(a.ok) << std::hex << a.asked;
    EXPECT_EQ(PixelsSet(), kPaletteSize129);
    const std::vector<DColor> cells = Cells(display(), ScreenColormap());
    for (DColorIndex i = 0; i < kPaletteSize129; i++) {
        ASSERT_LT(gXColorTable[i], 256u) << i;
        EXPECT_EQ(cells[gXColorTable[i]], DIndexToColor(i, 8)) << i;
    }

    memset(gXToDIdx, 0x55, sizeof gXToDIdx);
    MapXColorsToDColorIndex();
    std::set<unsigned long> used;
    for (DColorIndex i = 0; i < kPaletteSize129; i++) {
        used.insert(gXColorTable[i]);
        EXPECT_EQ(gXToDIdx[gXColorTable[i]], DColorToMIndex(DIndexToColor(i, 8), 8)) << i;
    }
    EXPECT_EQ(gXToDIdx[gXColorTable[0]], 255);  // black is the last system index
    EXPECT_EQ(gXToDIdx[gXColorTable[124]], 0);  // white the first
    for (unsigned long p = 0; p < 256; p++) {
        if (!used.count(p)) {
            EXPECT_EQ(gXToDIdx[p], 0) << p;
        }
    }
}

// Another client has filled the default colormap: colours it holds exactly,
// and colours within 32 of one of its cells, share that cell; the others
// claim cells of a private copy, where every cell the program did not claim
// shows what it showed before.
TEST_F(Colormaps, FullColormapSharesNearColoursAndCopiesForFarOnes) {
    ASSERT_TRUE(Start(2, kScreen8));
    OtherClient other(ScreenName(2));
    ASSERT_NO_FATAL_FAILURE(FillWithNearAndFar(other));
    const std::vector<DColor> before = Cells(display(), ScreenColormap());
    std::map<DColor, unsigned long> cellOf;
    for (int32 k = 255; k >= 0; k--) cellOf[before[size_t(k)]] = (unsigned long)k;

    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_EQ(gCopies, 1);
    EXPECT_TRUE(gColormapOwned);
    ASSERT_NE(gColormap, ScreenColormap());
    const std::vector<DColor> after = Cells(display(), gColormap);
    std::set<unsigned long> used;
    int32 claimed = 0;
    for (DColorIndex i = 0; i < kPaletteSize221; i++) {
        SCOPED_TRACE(i);
        const DColor c = DIndexToColor(i, 8);
        const unsigned long p = gXColorTable[i];
        ASSERT_LT(p, 256u);
        used.insert(p);
        EXPECT_LE(L1(after[p], c), 35);
        if (after[p] != before[p]) {
            EXPECT_EQ(after[p], c);
            claimed++;
        }
        if (i < 216 && i % 3 == 0) {
            EXPECT_EQ(p, cellOf[c]);
        } else if (i < 216 && i % 3 == 1) {
            EXPECT_EQ(p, cellOf[NearColour(c)]);
        }
    }
    EXPECT_GT(claimed, 0);
    for (unsigned long k = 0; k < 256; k++) {
        if (!used.count(k)) {
            EXPECT_EQ(after[k], before[k]) << "cell " << k;
        }
    }

    // The palette is allocated once: a second try finds the private copy.
    DebugCapture debug;
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_NE(debug.Text().find("trouble allocating colors"), std::string::npos);
}

// A colormap of grays only (made here, and reported by the door as the
// screen's) has no cell to overwrite for a colour far from every gray: such a
// colour shares its nearest cell with a debug line, and the program goes on.
TEST_F(Colormaps, AllGraysColormapSharesTheNearestCell) {
    ASSERT_TRUE(Open(2, kScreen8));
    sGrays = XCreateColormap(display(), XDefaultRootWindow(display()), gXVisualInfo.visual, AllocNone);
    XSync(display(), False);
    OtherClient other(ScreenName(2));
    ASSERT_NE(other.d, nullptr);
    // Black and white at the screen's pixels 0 and 1, then every other gray.
    ASSERT_EQ(XBlackPixel(display(), screen()), 0u);
    ASSERT_EQ(XWhitePixel(display(), screen()), 1u);
    std::vector<DColor> grays = {0x000000, 0xFFFFFF};
    for (int32 v = 1; v < 255; v++) grays.push_back(Rgb(v, v, v));
    ASSERT_EQ(other.Fill(sGrays, grays), grays.size());
    gXDoor.XDefaultColormap = [](Display *, int) { return sGrays; };
    DSetUpColormap(0);
    ASSERT_EQ(gColormap, sGrays);

    DebugCapture debug;
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    const std::string text = debug.Text();
    // Red's nearest cell is black: used, and low in the colormap.
    EXPECT_NE(text.find("no cell to overwrite for color FF0000, sharing cell 0"), std::string::npos) << text;
    EXPECT_EQ(gXColorTable[DColorToIndex(0xFF0000, 8, nullptr)], 0u);
    const std::vector<DColor> after = Cells(display(), gColormap);
    for (DColorIndex i = 0; i < kPaletteSize221; i++) {
        ASSERT_LT(gXColorTable[i], 256u) << i;
        // The palette's grays are there exactly.
        const DColor c = DIndexToColor(i, 8);
        if (R(c) == G(c) && G(c) == B(c)) {
            EXPECT_EQ(after[gXColorTable[i]], c) << i;
        }
    }
}

// ---- Black and white ----

// Below 8 bits the palette is black and white with the screen's pixels, and
// the allocation asks for nothing more.
TEST_F(Colormaps, OneBitVisualHasBlackAndWhiteOnly) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    XDoorInjectOneBitVisual(0);
    ASSERT_TRUE(KeepDefaultVisual());
    ASSERT_EQ(gXVisualInfo.depth, 1);
    gXDoor.XAllocColor = RecordAlloc;
    gMoreColors = 1;
    DSetUpColormap(0);
    EXPECT_EQ(gCfgUseBWColors, 1);
    EXPECT_EQ(gNumXColors, 2);
    EXPECT_EQ(gXColorTable[0], XBlackPixel(display(), 0));
    EXPECT_EQ(gXColorTable[1], XWhitePixel(display(), 0));
    EXPECT_EQ(PixelsSet(), 2);
    EXPECT_TRUE(gAllocs.empty());
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_EQ(gAllocs.size(), 2u);
    EXPECT_EQ(PixelsSet(), 2);
    EXPECT_EQ(gXColorTable[0], XBlackPixel(display(), 0));
    EXPECT_EQ(gXColorTable[1], XWhitePixel(display(), 0));
}

// ---- Trouble ----

// Refused allocations are debug lines; the indexes keep the black pixel.
TEST_F(Colormaps, RefusedAllocationsLeaveTheBlackPixel) {
    ASSERT_TRUE(Start(0, kScreen24));
    gRefuseAllocs = true;
    DebugCapture debug;
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    const std::string text = debug.Text();
    for (const char *line :
         {"trouble allocating black", "trouble allocating white", "problem allocating color FF0000"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // White keeps the screen's white pixel, every other index the black one.
    const DColorIndex white = DColorToIndex(0xFFFFFF, 8, nullptr);
    for (DColorIndex i = 0; i < kPaletteSize221; i++)
        EXPECT_EQ(gXColorTable[i], i == white ? XWhitePixel(display(), 0) : XBlackPixel(display(), 0)) << i;
}

// A private copy that refuses the cells claimed in it: debug lines, and the
// colours that claimed them keep the black pixel.
TEST_F(Colormaps, RefusedCellsOfTheCopyLeaveTheBlackPixel) {
    ASSERT_TRUE(Start(2, kScreen8));
    OtherClient other(ScreenName(2));
    ASSERT_NO_FATAL_FAILURE(FillWithNearAndFar(other));
    sScreenColormap = ScreenColormap();
    gXDoor.XAllocColor = [](Display *d, Colormap cmap, XColor *x) -> Status {
        return cmap == sScreenColormap ? kDefaultXDoor.XAllocColor(d, cmap, x) : 0;
    };
    DebugCapture debug;
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_NE(debug.Text().find("Trouble copying colors"), std::string::npos);
    ASSERT_TRUE(gColormapOwned);
    // The colours that shared a cell have it; the others the black pixel.
    const std::vector<DColor> after = Cells(display(), gColormap);
    int32 black = 0;
    for (DColorIndex i = 0; i < kPaletteSize221; i++) {
        const unsigned long p = gXColorTable[i];
        if (p == XBlackPixel(display(), screen()) && i != 0)
            black++;
        else
            EXPECT_LE(L1(after[p], DIndexToColor(i, 8)), 35) << i;
    }
    EXPECT_GT(black, 0);
}

// Without both resources nothing is allocated; a palette shorter than its
// count counts as missing.
TEST_F(Colormaps, MissingOrShortResourcesAllocateNothing) {
    ASSERT_TRUE(Start(0, kScreen24));
    UHandle shortPalette = PaletteBody({{0, 0}});
    ASSERT_NE(shortPalette, nullptr);
    be32 count = 221;
    memcpy(*shortPalette, &count, 4);
    for (auto [colors, palette] : {std::pair{UHandle(nullptr), fRes.palette}, std::pair{fRes.colors, UHandle(nullptr)},
                                   std::pair{fRes.colors, shortPalette}})
        EXPECT_EQ(DSetAppColors(colors, palette, nullptr), 1);
    AZDisposeHandle(shortPalette);
    EXPECT_TRUE(gAllocs.empty());
    EXPECT_EQ(PixelsSet(), 2);
}

// Before the colormap set-up no palette entry has a pixel: black and white
// only.
TEST_F(Colormaps, NoSetUpMeansBlackAndWhiteOnly) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    ASSERT_TRUE(KeepDefaultVisual());
    gColormap = 0;
    gNumXColors = 0;
    DebugCapture debug;
    ASSERT_EQ(DSetAppColors(fRes.colors, fRes.palette, nullptr), 0);
    EXPECT_NE(debug.Text().find("Depth < 8, using B&W (?)"), std::string::npos);
    EXPECT_EQ(PixelsSet(), 0);
}

TEST_F(Colormaps, MoreThan256PaletteEntriesIsABrokenInvariant) {
    gNumXColors = 257;
    memset(gXToDIdx, 0x11, sizeof gXToDIdx);
    ContinueAfterAssert keepGoing;
    ::testing::internal::CaptureStderr();
    MapXColorsToDColorIndex();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("more than 256 palette entries"), std::string::npos);
    EXPECT_EQ(gXToDIdx[0], 0x11111111);
}

TEST(ColormapWithoutDisplay, IsNone) {
    ASSERT_EQ(gDisplay, nullptr);
    DSetUpColormap(0);
    EXPECT_EQ(gColormap, 0u);
    EXPECT_EQ(gNumXColors, 0);
}

}  // namespace
