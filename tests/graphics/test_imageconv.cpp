// Tests of the pixel conversion between the program's image forms and X on
// the screens of tests/withx.sh (24, 16 and 8 bits, and 1-bit pixmaps of an
// injected black-and-white visual): uploads read back pixel by pixel,
// scaling, colour tables, dithering, copies between forms, the reading of
// server images in either byte and bit order, pixmaps read and written, and
// refused or impossible pixmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/qberrors.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"

// Xlib after the project's headers.
#include "graphics/imageconv.h"
#include "tests/graphics/colormaptest.h"

QB_PLATFORM_TESTS(files);

namespace {

struct ConvScreen {
    const char *name;
    int screen;
    XScreenSpec spec;
    bool oneBit;
};
constexpr ConvScreen kBits24 = {"bits24", 0, kScreen24, false};
constexpr ConvScreen kBits16 = {"bits16", 1, kScreen16, false};
constexpr ConvScreen kBits8 = {"bits8", 2, kScreen8, false};
constexpr ConvScreen kBits1 = {"bits1", 0, kScreen24, true};

void PrintTo(const ConvScreen &s, std::ostream *os) { *os << s.name; }

int32 R(DColor c) { return (c >> 16) & 0xFF; }
int32 G(DColor c) { return (c >> 8) & 0xFF; }
int32 B(DColor c) { return c & 0xFF; }

// A colour through a 5-5-5 pixel and back, each channel widened by
// repeating its top bits.
DColor Through555(DColor c) {
    auto w = [](int32 v) { v >>= 3; return (v << 3) | (v >> 2); };
    return w(R(c)) << 16 | w(G(c)) << 8 | w(B(c));
}

// The colour of a 5-6-5 pixel, each channel widened to 8 bits.
DColor From565(unsigned long p) {
    const int32 r = int32(p >> 11) & 31, g = int32(p >> 5) & 63, b = int32(p) & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}
// Whether two colours differ by at most one step of 5-6-5 in each channel.
bool Near565(DColor a, DColor b) {
    return std::abs(R(a) - R(b)) <= 8 && std::abs(G(a) - G(b)) <= 4 && std::abs(B(a) - B(b)) <= 8;
}

class ConvTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        saved_ = SavedColorState();
        ASSERT_NO_FATAL_FAILURE(colours_.Load());
    }
    void TearDown() override {
        IConvFinish();
        for (Pixmap p : pixmaps_) XFreePixmap(display(), p);
        gPort = GPort{};
        gBitsPerPixel = 0;
        gXVisualMask = 0;
        saved_.Restore();
        colours_.Release();
        XDisplayTest::TearDown();
    }

    // Opens the screen as the platform start-up does and makes its depth the
    // port's.
    ::testing::AssertionResult Start(const ConvScreen &s) {
        ::testing::AssertionResult open = OpenScreen(s.screen, s.spec);
        if (!open) return open;
        if (s.oneBit) XDoorInjectOneBitVisual(s.screen);
        if (!KeepDefaultVisual()) return ::testing::AssertionFailure() << "no default visual";
        DSetUpColormap(0);
        if (DSetAppColors(colours_.colors, colours_.palette, nullptr) != 0)
            return ::testing::AssertionFailure() << "the palette was not allocated";
        MapXColorsToDColorIndex();
        int n = 0;
        XPixmapFormatValues *formats = XListPixmapFormats(display(), &n);
        for (int i = 0; i < n; i++)
            if (formats[i].depth == 24) gBitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
        gXVisualMask = 0;
        depth_ = s.oneBit ? 1 : s.spec.depth;
        gPort.depth = depth_;
        return ::testing::AssertionSuccess();
    }

    Pixmap Keep(Pixmap p) {
        if (p) pixmaps_.push_back(p);
        return p;
    }
    Pixmap NewPixmap(unsigned w, unsigned h, unsigned depth) {
        return Keep(XCreatePixmap(display(), XDefaultRootWindow(display()), w, h, depth));
    }
    void Fill(Pixmap p, int x, int y, unsigned w, unsigned h, unsigned long pixel) {
        XGCValues v{};
        v.foreground = pixel;
        GC gc = XCreateGC(display(), p, GCForeground, &v);
        XFillRectangle(display(), p, gc, x, y, w, h);
        XFreeGC(display(), gc);
    }

    // The raw pixel values of a drawable, row by row.
    std::vector<unsigned long> Raw(Drawable d, int w, int h) {
        std::vector<unsigned long> out;
        XImage *image = XGetImage(display(), d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) out.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return out;
    }

    // The pixel a colour is drawn with on this screen: the colour itself at
    // 24 bits, its palette entry's pixel at 16 and 8.
    unsigned long Drawn(DColor c) const {
        return depth_ == 24 ? static_cast<unsigned long>(c) : gXColorTable[DColorToIndex(c, 8, nullptr)];
    }

    int32 depth_ = 0;

private:
    std::vector<Pixmap> pixmaps_;
    AppColorResources colours_;
    SavedColorState saved_;
};

class ConvScreens : public ConvTest, public ::testing::WithParamInterface<ConvScreen> {};

// Every 8-bit system-palette index uploads as its colour's pixel: exactly at
// 24 bits, the palette entry's 5-6-5 pixel at 16, gXColorTable at 8.
TEST_P(ConvScreens, EightBitIndexesUploadAsTheirColours) {
    ASSERT_TRUE(Start(GetParam()));
    std::vector<uint8> data(256);
    for (int i = 0; i < 256; i++) data[i] = uint8(i);
    const Pixmap p = Keep(CreateXHostData(data.data(), 16, 16, 16, 16, 8, nullptr, 0));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 16, 16);
    ASSERT_EQ(px.size(), 256u);
    for (int i = 0; i < 256; i++) {
        const DColor c = MIndexToDColor(i, 8);
        const DColorIndex idx = DColorToIndex(c, 8, nullptr);
        SCOPED_TRACE(testing::Message() << "index " << i);
        if (depth_ == 24) {
            EXPECT_EQ(px[i], static_cast<unsigned long>(c));
        } else {
            EXPECT_EQ(px[i], gXColorTable[idx]);
            if (depth_ == 16) {
                EXPECT_TRUE(Near565(From565(px[i]), DIndexToColor(idx, 8))) << px[i];
            }
        }
    }
}

// An odd-width 4-bit source without a table takes the 16-colour palette;
// its last pixel of each row is the high nibble of the row's last byte.
TEST_P(ConvScreens, OddWidthFourBitRowsUseTheSixteenColours) {
    ASSERT_TRUE(Start(GetParam()));
    // 5 x 2 pixels, rows of 4 bytes: indexes 0..4 and 15..11.
    const uint8 data[8] = {0x01, 0x23, 0x4F, 0xFF, 0xFE, 0xDC, 0xBA, 0xAA};
    const Pixmap p = Keep(CreateXHostData(data, 5, 2, 5, 2, 4, nullptr, 0));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 5, 2);
    const int want[10] = {0, 1, 2, 3, 4, 15, 14, 13, 12, 11};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(px[i], Drawn(MIndexToDColor(want[i], 4))) << "pixel " << i;
}

// A colour table gives the colours of its indexes; indexes beyond it take
// gXColorTable[0].
TEST_P(ConvScreens, ColourTableIndexes) {
    ASSERT_TRUE(Start(GetParam()));
    const DBitsColor table[3] = {{0, 0xFF00, 0, 0}, {1, 0, 0xFF00, 0}, {2, 0x3300, 0x6600, 0x9900}};
    const uint8 data[4] = {0, 1, 2, 7};
    const Pixmap p = Keep(CreateXHostData(data, 4, 1, 4, 1, 8, table, 3));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 4, 1);
    EXPECT_EQ(px[0], Drawn(0xFF0000));
    EXPECT_EQ(px[1], Drawn(0x00FF00));
    EXPECT_EQ(px[2], Drawn(0x336699));
    EXPECT_EQ(px[3], gXColorTable[0] & (depth_ == 24 ? 0xFFFFFFul : ~0ul));
}

// 24-bit runs and 16-bit 5-5-5 pixels: the colours themselves at 24 bits,
// their palette pixels below.
TEST_P(ConvScreens, TwentyFourAndSixteenBitColours) {
    ASSERT_TRUE(Start(GetParam()));
    const DColor row[8] = {0xFF0000, 0xFF0000, 0xFF0000, 0x123456, 0x123456, 0x00FF00, 0xFFFFFF, 0x000000};
    std::vector<uint8> rgb;
    for (DColor c : row) rgb.insert(rgb.end(), {uint8(R(c)), uint8(G(c)), uint8(B(c))});
    const Pixmap p = Keep(CreateXHostData(rgb.data(), 8, 1, 8, 1, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 8, 1);
    for (int i = 0; i < 8; i++) EXPECT_EQ(px[i], Drawn(row[i])) << "pixel " << i;

    // 5-5-5: red, green, blue, white; each widened to 8 bits.
    const uint8 s16[8] = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF};
    const Pixmap q = Keep(CreateXHostData(s16, 4, 1, 4, 1, 16, nullptr, 0));
    ASSERT_NE(q, 0u);
    const std::vector<unsigned long> qx = Raw(q, 4, 1);
    const DColor want[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 4; i++) EXPECT_EQ(qx[i], Drawn(want[i])) << "pixel " << i;
}


// A 24-bit visual that keeps blue in the high byte gets its pixels that way.
TEST_F(ConvTest, BlueHighVisualMask) {
    ASSERT_TRUE(Start(kBits24));
    gXVisualMask = 1;
    const uint8 rgb[3] = {0x10, 0x20, 0x30};
    const Pixmap p = Keep(CreateXHostData(rgb, 1, 1, 1, 1, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    EXPECT_EQ(Raw(p, 1, 1)[0], 0x302010ul);
}

// Nearest-neighbour scaling: one row to three gives three equal rows, four
// rows to two takes rows 0 and 2, and enlarging a row never reads past its
// last pixel.
TEST_F(ConvTest, Scaling) {
    ASSERT_TRUE(Start(kBits24));
    const DColor c[4] = {0x111111, 0x222222, 0x333333, 0x444444};
    auto rgbOf = [&](std::initializer_list<int> idx) {
        std::vector<uint8> v;
        for (int i : idx) v.insert(v.end(), {uint8(R(c[i])), uint8(G(c[i])), uint8(B(c[i]))});
        return v;
    };
    // A 2 x 1 row to 4 x 3.
    std::vector<uint8> row = rgbOf({0, 1});
    Pixmap p = Keep(CreateXHostData(row.data(), 2, 1, 4, 3, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    std::vector<unsigned long> px = Raw(p, 4, 3);
    for (int y = 0; y < 3; y++) {
        EXPECT_EQ(px[4 * y + 0], static_cast<unsigned long>(c[0]));
        EXPECT_EQ(px[4 * y + 1], static_cast<unsigned long>(c[0]));
        EXPECT_EQ(px[4 * y + 2], static_cast<unsigned long>(c[1]));
        EXPECT_EQ(px[4 * y + 3], static_cast<unsigned long>(c[1]));
    }
    // A 1 x 4 column to 1 x 2.
    std::vector<uint8> col = rgbOf({0, 1, 2, 3});
    p = Keep(CreateXHostData(col.data(), 1, 4, 1, 2, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    px = Raw(p, 1, 2);
    EXPECT_EQ(px[0], static_cast<unsigned long>(c[0]));
    EXPECT_EQ(px[1], static_cast<unsigned long>(c[2]));
    // 1-bit data scaled stays 1-bit: 0b1010 to 8 pixels.
    const uint8 bits[2] = {0xA0, 0x00};
    p = Keep(CreateXHostData(bits, 4, 1, 8, 2, 1, nullptr, 0));
    ASSERT_NE(p, 0u);
    px = Raw(p, 8, 2);
    const unsigned long want[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(px[8 * y + x], want[x]) << x << "," << y;
}

// 1-bit data uploads bit for bit into a 1-bit pixmap on every screen.
TEST_F(ConvTest, OneBitDataKeepsItsBits) {
    ASSERT_TRUE(Start(kBits16));
    // 18 x 2: rows of 4 bytes.
    const uint8 bits[8] = {0x80, 0x01, 0xC0, 0x00, 0x00, 0x00, 0x40, 0x00};
    const Pixmap p = Keep(CreateXHostData(bits, 18, 2, 18, 2, 1, nullptr, 0));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 18, 2);
    for (int x = 0; x < 18; x++) {
        EXPECT_EQ(px[x], (x == 0 || x == 15 || x == 16 || x == 17) ? 1u : 0u) << x;
        EXPECT_EQ(px[18 + x], x == 17 ? 1u : 0u) << x;
    }
}

// On a 1-bit port deeper data is dithered: black sets every bit, white none.
TEST_F(ConvTest, DeepDataOnAOneBitPortIsDithered) {
    ASSERT_TRUE(Start(kBits1));
    std::vector<uint8> data(8 * 4, 255);                      // index 255: black
    for (int i = 16; i < 32; i++) data[size_t(i)] = 0;         // rows 2-3: white
    const Pixmap p = Keep(CreateXHostData(data.data(), 8, 4, 8, 4, 8, nullptr, 0));
    ASSERT_NE(p, 0u);
    const std::vector<unsigned long> px = Raw(p, 8, 4);
    for (int i = 0; i < 32; i++) EXPECT_EQ(px[size_t(i)], i < 16 ? 1u : 0u) << i;
}

// Impossible or refused pixmaps are 0, with no X error escaping.
TEST_F(ConvTest, NoPixmapForBadSizesDepthsOrRefusals) {
    ASSERT_TRUE(Start(kBits24));
    const uint8 data[4] = {};
    EXPECT_EQ(CreateXHostData(data, 0, 1, 1, 1, 8, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(data, 1, 1, 1, -3, 8, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(data, 1, 1, 70000, 1, 8, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(data, 1, 1, 1, 1, 2, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(nullptr, -1, 5, 1, 1, 8, nullptr, 0), 0u);
    EXPECT_EQ(OurXCreatePixmapFromData(display(), XDefaultRootWindow(display()), data, 1, 1, 4, 16), 0u);
    // The server refuses every pixmap: its error is caught.
    gXDoor.XCreatePixmap = [](Display *d, Drawable w, unsigned width, unsigned height, unsigned) {
        return XCreatePixmap(d, w, width, height, 7);  // no such depth: BadValue
    };
    EXPECT_EQ(CreateXHostData(data, 1, 1, 1, 1, 8, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(nullptr, 4, 4, 4, 4, 24, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(data, 4, 1, 4, 1, 1, nullptr, 0), 0u);
    XDoorReset();
    // Without data: an empty pixmap of the source size and depth.
    const Pixmap p = Keep(CreateXHostData(nullptr, 7, 3, 1, 1, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(display(), p, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(depth, 24u);
}

// ---- Copies between forms ----

TEST_F(ConvTest, GetBitsConvertsBetweenForms) {
    ASSERT_TRUE(Start(kBits24));
    const Rect all = {0, 0, 1, 4};
    struct Case {
        int32 from, to;
        std::vector<uint8> src, want;
    };
    const uint8 white8 = 0, black8 = 255;
    const Case cases[] = {
        // 1 = black to 8-bit indexes and 24-bit colours, and back.
        {1, 8, {0xA0, 0x00}, {black8, white8, black8, white8}},
        {1, 24, {0x50, 0x00}, {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
        {24, 1, {0, 0, 0, 255, 255, 255, 0x10, 0x10, 0x10, 0xF0, 0xF0, 0xF0}, {0xA0}},
        // 5-5-5 widened and narrowed.
        {16, 24, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x42, 0x10}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x84, 0x84, 0x84}},
        {24, 16, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x84, 0x84, 0x84}, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x42, 0x10}},
        // 32 bits: a zero byte, then red, green, blue.
        {24, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12}},
        {32, 24, {9, 1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // 4-bit indexes to 8-bit ones of the same colours.
        {4, 8, {0x0F, 0x00}, {uint8(DColorToMIndex(MIndexToDColor(0, 4), 8)), uint8(DColorToMIndex(MIndexToDColor(15, 4), 8)),
                               uint8(DColorToMIndex(MIndexToDColor(0, 4), 8)), uint8(DColorToMIndex(MIndexToDColor(0, 4), 8))}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " to " << k.to);
        std::vector<uint8> out(k.want.size(), 0);
        GetBits(k.src.data(), out.data(), &all, &all, k.from, k.to, int32(k.src.size()), int32(out.size()));
        EXPECT_EQ(out, k.want);
    }
}

// A wanted rectangle inside larger data: 4-bit data from an odd left edge
// (a nibble phase), and a same-depth copy of the last row that never reads
// past the source's end.
TEST_F(ConvTest, GetBitsOfAPart) {
    ASSERT_TRUE(Start(kBits24));
    const Rect src = {10, 20, 12, 28};  // 8 x 2 pixels of 4-bit data: rows of 4 bytes
    const uint8 data4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const Rect part = {11, 21, 12, 24};  // row 1, pixels 1-3
    uint8 out[2] = {};
    GetBits(data4, out, &src, &part, 4, 4, 4, 2);
    EXPECT_EQ(out[0], 0x9A);
    EXPECT_EQ(out[1], 0xB0);

    // Same depth, byte-aligned: the copy of the last row stops at its end,
    // even though the target rows are wider than what is left of it.
    std::unique_ptr<uint8[]> exact(new uint8[16]);
    for (int i = 0; i < 16; i++) exact[size_t(i)] = uint8(i);
    const Rect src8 = {0, 0, 2, 8};
    const Rect right = {1, 4, 2, 8};
    uint8 wide[8] = {};
    GetBits(exact.get(), wide, &src8, &right, 8, 8, 8, 8);
    const uint8 wantWide[8] = {12, 13, 14, 15, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(wide, wantWide, 8));
    // A wanted rectangle outside the source copies nothing.
    const Rect outside = {1, 4, 3, 8};
    uint8 none[8] = {};
    GetBits(exact.get(), none, &src8, &outside, 8, 8, 8, 8);
    EXPECT_EQ(none[0], 0);
}

TEST_F(ConvTest, DitherThresholds) {
    ASSERT_TRUE(Start(kBits24));
    auto dither = [](DColor c) {
        std::vector<uint8> rgb;
        for (int i = 0; i < 16; i++) rgb.insert(rgb.end(), {uint8(R(c)), uint8(G(c)), uint8(B(c))});
        std::vector<uint8> out(8, 0);
        EXPECT_EQ(DitherColorToBW(24, rgb.data(), out.data(), 4, 4, nullptr, 0), 4);
        return out;
    };
    // Black: every bit; white: none; gray 128: the thresholds of 128 and more.
    EXPECT_EQ(dither(0x000000), (std::vector<uint8>{0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0}));
    EXPECT_EQ(dither(0xFFFFFF), (std::vector<uint8>(8, 0)));
    // Row 0: 0 192 48 240; row 1: 128 64 176 112; row 2: 32 224 16 208; row 3: 160 96 144 80.
    EXPECT_EQ(dither(0x808080), (std::vector<uint8>{0x50, 0, 0xA0, 0, 0x50, 0, 0xA0, 0}));
    // 4-bit data: both pixels of a byte take its even column's threshold;
    // an index beyond the table is black.
    const DColor table[2] = {0xFFFFFF, 0x808080};
    const uint8 nibbles[2] = {0x11, 0x15};  // gray, gray, gray, index 5
    uint8 out[2] = {};
    EXPECT_EQ(DitherColorToBW(4, nibbles, out, 4, 1, table, 2), 4);
    // Columns 0 and 1 take threshold 0 (< 128: white); 2 takes 48 (white);
    // column 3 is index 5, black.
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(DitherColorToBW(2, nibbles, out, 4, 1, table, 2), 0);
}

TEST_F(ConvTest, ColourTablesAndReduction) {
    ASSERT_TRUE(Start(kBits24));
    const DBitsColor mac[2] = {{0, 0x12FF, 0x3400, 0x56AA}, {1, 0xFFFF, 0, 0}};
    DColor out[2];
    ConvertMacCTToDColor(mac, 2, out);
    EXPECT_EQ(out[0], 0x123456);
    EXPECT_EQ(out[1], 0xFF0000);
    uint8 gray[2];
    const DColor cols[2] = {0xFFFFFF, 0x102030};
    ConvertRGBTableToGrayTable(cols, gray, 2);
    EXPECT_EQ(gray[0], 255 / 4 + 255 / 8 + 255 / 2 + 255 / 8);
    EXPECT_EQ(gray[1], 0x10 / 4 + 0x10 / 8 + 0x20 / 2 + 0x30 / 8);

    const uint8 rgb[9] = {0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF};
    uint8 idx[4] = {9, 9, 9, 9};
    DBitsColor table[256];
    Reduce24To8Bits(8, rgb, idx, 3, 1, table, 256);
    EXPECT_EQ(idx[0], DColorToIndex(0xFF0000, 8, nullptr));
    EXPECT_EQ(idx[1], idx[0]);
    EXPECT_EQ(idx[2], DColorToIndex(0x0000FF, 8, nullptr));
    EXPECT_EQ(idx[3], 0);  // the row's padding
    const DColor c7 = DIndexToColor(7, 8);
    EXPECT_EQ(table[7].red, uint16(R(c7) << 8));
    EXPECT_EQ(table[7].blue, uint16(B(c7) << 8));
    uint8 swapped[2];
    const uint8 bits[2] = {0x01, 0xC4};
    XSwapBits(bits, swapped, 2);
    EXPECT_EQ(swapped[0], 0x80);
    EXPECT_EQ(swapped[1], 0x23);
}

// ---- The reading of server images ----

// A hand-made image in each byte and bit order reads the same.
TEST_F(ConvTest, ImagesInEitherOrderReadAlike) {
    ASSERT_TRUE(Start(kBits16));
    for (int order : {LSBFirst, MSBFirst}) {
        SCOPED_TRACE(order == LSBFirst ? "LSB first" : "MSB first");
        // 16 bits, 5-6-5: red and a mid gray.
        uint8 d16[4];
        const uint16 red = 0xF800, gray = 0x8410;
        if (order == LSBFirst) d16[0] = uint8(red), d16[1] = uint8(red >> 8), d16[2] = uint8(gray), d16[3] = uint8(gray >> 8);
        else d16[0] = uint8(red >> 8), d16[1] = uint8(red), d16[2] = uint8(gray >> 8), d16[3] = uint8(gray);
        XImage *im = XCreateImage(display(), gXVisualInfo.visual, 16, ZPixmap, 0, reinterpret_cast<char *>(d16), 2, 1, 16, 4);
        ASSERT_NE(im, nullptr);
        im->byte_order = order;
        uint8 rgb[6] = {};
        EXPECT_TRUE(XImageToForm(im, 0, 0, 2, 1, kXFormRGB24, 0, rgb, 6));
        const uint8 want16[6] = {0xFF, 0, 0, 0x84, 0x82, 0x84};
        EXPECT_EQ(0, memcmp(rgb, want16, 6));
        EXPECT_FALSE(XImageToForm(im, 0, 0, 2, 1, kXFormBits1, 0, rgb, 6));
        im->data = nullptr;
        XDestroyImage(im);

        // 1 bit: pixels 0 and 9 set, in 32-bit units.
        uint8 d1[4] = {};
        if (order == LSBFirst) d1[0] = 0x01, d1[1] = 0x02;
        else d1[0] = 0x80, d1[1] = 0x40;
        im = XCreateImage(display(), gXVisualInfo.visual, 1, XYBitmap, 0, reinterpret_cast<char *>(d1), 12, 1, 32, 4);
        ASSERT_NE(im, nullptr);
        im->byte_order = order;
        im->bitmap_bit_order = order;
        uint8 bits[2] = {};
        EXPECT_TRUE(XImageToForm(im, 0, 0, 12, 1, kXFormBits1, 0, bits, 2));
        // The screen's black pixel is 0 here: set bits are white.
        EXPECT_EQ(bits[0], uint8(~0x80));
        EXPECT_EQ(bits[1], uint8(~0x40 & 0xF0));
        // A unit whose bytes and bits disagree still reads pixel by pixel.
        im->bitmap_bit_order = order == LSBFirst ? MSBFirst : LSBFirst;
        uint8 mixed[2] = {};
        EXPECT_TRUE(XImageToForm(im, 0, 0, 12, 1, kXFormBits1, 0, mixed, 2));
        for (int x = 0; x < 12; x++)
            EXPECT_EQ((mixed[x / 8] >> (7 - x % 8)) & 1, XGetPixel(im, x, 0) ? 0 : 1) << x;
        im->data = nullptr;
        XDestroyImage(im);
    }
}

// ---- Pixmaps read and written ----

// A pixmap of each screen read at every depth: a red, a white and a black
// column.
TEST_P(ConvScreens, PixmapsReadAtEveryDepth) {
    ASSERT_TRUE(Start(GetParam()));
    const Pixmap p = NewPixmap(3, 2, unsigned(depth_));
    Fill(p, 0, 0, 1, 2, Drawn(0xFF0000));
    Fill(p, 1, 0, 1, 2, Drawn(0xFFFFFF));
    Fill(p, 2, 0, 1, 2, Drawn(0x000000));
    const Rect pr = {5, 7, 7, 10};
    const DColor red = depth_ == 24 ? 0xFF0000 : DIndexToColor(DColorToIndex(0xFF0000, 8, nullptr), 8);
    for (int32 d : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << "depth " << d);
        int32 depth = d, rowBytes = 0, size = 0;
        Rect r = {};
        EXPECT_EQ(IGetPixmapBits(p, pr, depth_, &depth, &r, &rowBytes, &size, nullptr, nullptr), 0);
        EXPECT_EQ(r.left, 7);
        EXPECT_EQ(r.bottom, 7);
        EXPECT_EQ(int64(size), int64(rowBytes) * 2);
        std::vector<uint8> buf(size_t(size), 0xEE);
        std::vector<DColor> colours(256, -1);
        ASSERT_EQ(IGetPixmapBits(p, pr, depth_, &depth, &r, &rowBytes, &size, buf.data(), colours.data()), 0);
        const Rect at = {0, 0, 2, 3};
        std::vector<uint8> rgb(9 * 2);
        GetBits(buf.data(), rgb.data(), &at, &at, d, 24, rowBytes, 9);
        for (int y = 0; y < 2; y++) {
            const uint8 *q = rgb.data() + 9 * y;
            const DColor got[3] = {q[0] << 16 | q[1] << 8 | q[2], q[3] << 16 | q[4] << 8 | q[5], q[6] << 16 | q[7] << 8 | q[8]};
            EXPECT_EQ(got[1], 0xFFFFFF);
            EXPECT_EQ(got[2], 0x000000);
            if (d == 24 || d == 32) {
                EXPECT_EQ(got[0], red);
            } else if (d == 16) {
                EXPECT_EQ(got[0], Through555(red));
            } else if (d == 8) {
                EXPECT_EQ(got[0], MIndexToDColor(DColorToMIndex(red, 8), 8));
            } else if (d == 1) {
                EXPECT_EQ(got[0], DColorToMIndex(red, 1) ? 0 : 0xFFFFFF);
            }
        }
        if (d == 8) {
            EXPECT_EQ(colours[255], MIndexToDColor(255, 8));
        }
        if (d == 1) {
            EXPECT_EQ(colours[0], 0xFFFFFF);
            EXPECT_EQ(colours[1], 0);
        }
    }
}


// A 1-bit pixmap reads 1 for its black pixels whether the screen's black
// pixel is 0 or 1, and writes back the same way.
TEST_F(ConvTest, OneBitPixmapsReadBlackAsOne) {
    ASSERT_TRUE(Start(kBits1));
    const Pixmap p = NewPixmap(10, 1, 1);
    const Rect pr = {0, 0, 1, 10};
    for (unsigned long black : {0ul, 1ul}) {
        SCOPED_TRACE(testing::Message() << "black pixel " << black);
        static unsigned long sBlack;
        sBlack = black;
        gXDoor.XBlackPixel = [](Display *, int) { return sBlack; };
        gXDoor.XWhitePixel = [](Display *, int) { return 1 - sBlack; };
        Fill(p, 0, 0, 10, 1, 1 - black);
        Fill(p, 2, 0, 1, 1, black);
        Fill(p, 9, 0, 1, 1, black);
        int32 depth = 0, rowBytes = 0, size = 0;
        Rect r = {};
        uint8 buf[2] = {0xEE, 0xEE};
        ASSERT_EQ(IGetPixmapBits(p, pr, 1, &depth, &r, &rowBytes, &size, buf, nullptr), 0);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(rowBytes, 2);
        EXPECT_EQ(buf[0], 0x20);
        EXPECT_EQ(buf[1] & 0xC0, 0x40);
        // Written back one pixel to the right: black lands on pixel 3.
        const uint8 one[2] = {0x20, 0x00};
        const Rect at = {0, 1, 1, 9};
        EXPECT_EQ(IPutPixmapBits(p, pr, 1, 1, &at, 2, one), 0);
        const std::vector<unsigned long> px = Raw(p, 10, 1);
        EXPECT_EQ(px[3], black);
        EXPECT_EQ(px[2], 1 - black);
        EXPECT_EQ(px[9], black);
    }
}

// Reading refuses what does not fit: a rectangle outside the pixmap, a
// size smaller than rows x row bytes, row bytes below the width's need, a
// depth of no form, and a pixmap the server cannot read.
TEST_F(ConvTest, ReadingRefusesWhatDoesNotFit) {
    ASSERT_TRUE(Start(kBits24));
    const Pixmap p = NewPixmap(8, 4, 24);
    const Rect pr = {0, 0, 4, 8};
    std::vector<uint8> buf(256, 0xEE);
    struct Case {
        const char *what;
        int32 depth;
        Rect r;
        int32 rowBytes, size;
    };
    const Case bad[] = {
        {"outside", 24, {0, 0, 5, 8}, 0, 0},
        {"left of it", 24, {0, -1, 4, 8}, 0, 0},
        {"small size", 24, {0, 0, 4, 8}, 24, 95},
        {"short rows", 24, {0, 0, 4, 8}, 23, 256},
        {"depth 2", 2, {0, 0, 4, 8}, 0, 0},
    };
    for (const Case &k : bad) {
        SCOPED_TRACE(k.what);
        int32 depth = k.depth, rowBytes = k.rowBytes, size = k.size;
        Rect r = k.r;
        EXPECT_EQ(IGetPixmapBits(p, pr, 24, &depth, &r, &rowBytes, &size, buf.data(), nullptr), 1);
        EXPECT_EQ(buf[0], 0xEE);
    }
    // Exactly enough is enough.
    int32 depth = 24, rowBytes = 24, size = 96;
    Rect r = pr;
    EXPECT_EQ(IGetPixmapBits(p, pr, 24, &depth, &r, &rowBytes, &size, buf.data(), nullptr), 0);
    // The server cannot read it.
    gXDoor.XGetImage = [](Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int) -> XImage * {
        return nullptr;
    };
    EXPECT_EQ(IGetPixmapBits(p, pr, 24, &depth, &r, &rowBytes, &size, buf.data(), nullptr), 1);
    XDoorReset();
    // Writing: outside, short rows, no data.
    const Rect outside = {2, 0, 5, 8};
    EXPECT_EQ(IPutPixmapBits(p, pr, 24, 24, &outside, 24, buf.data()), 1);
    EXPECT_EQ(IPutPixmapBits(p, pr, 24, 24, &pr, 23, buf.data()), 1);
    EXPECT_EQ(IPutPixmapBits(p, pr, 24, 24, &pr, 24, nullptr), 1);
}

// Pixels read and written back land unchanged on every screen; the 5-5-5
// form of a 16-bit screen keeps all but green's lowest bit.
TEST_P(ConvScreens, WrittenBackPixelsAreUnchanged) {
    ASSERT_TRUE(Start(GetParam()));
    const Pixmap a = NewPixmap(6, 3, unsigned(depth_)), b = NewPixmap(6, 3, unsigned(depth_));
    const DColor cols[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x336699, 0xFFFFFF, 0x000000};
    for (int x = 0; x < 6; x++) Fill(a, x, 0, 1, 3, Drawn(cols[x]));
    Fill(a, 0, 1, 6, 1, Drawn(0xCC9933));
    Fill(b, 0, 0, 6, 3, Drawn(0x000000));
    const Rect pr = {0, 0, 3, 6};
    for (int32 d : {0, 24, 32}) {
        SCOPED_TRACE(testing::Message() << "depth " << d);
        int32 depth = d, rowBytes = 0, size = 0;
        Rect r = {};
        ASSERT_EQ(IGetPixmapBits(a, pr, depth_, &depth, &r, &rowBytes, &size, nullptr, nullptr), 0);
        std::vector<uint8> buf(static_cast<size_t>(size));
        ASSERT_EQ(IGetPixmapBits(a, pr, depth_, &depth, &r, &rowBytes, &size, buf.data(), nullptr), 0);
        ASSERT_EQ(IPutPixmapBits(b, pr, depth_, depth, &r, rowBytes, buf.data()), 0);
        std::vector<unsigned long> want = Raw(a, 6, 3), got = Raw(b, 6, 3);
        if (depth == 16)
            for (auto *v : {&want, &got})
                for (unsigned long &p : *v) p &= ~0x20ul;
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ConvScreens, ::testing::Values(kBits24, kBits16, kBits8),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
