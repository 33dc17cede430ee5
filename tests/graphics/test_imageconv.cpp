// Tests of the pixel conversion between the program's image forms and X on
// the screens of tests/withx.sh (24, 16 and 8 bits, and 1-bit pixmaps of an
// injected black-and-white visual): uploads read back pixel by pixel,
// scaling, colour tables, dithering, copies between forms, the reading of
// server images in either byte and bit order, pixmaps read and written, and
// refused or impossible pixmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/qberrors.h"
#include "tests/graphics/imagetest.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"

// Xlib after the project's headers.
#include "graphics/imagebuild.h"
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
        IInit(32);
    }
    void TearDown() override {
        IFinish();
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


// Random images of every source depth, scaled or not, with and without a
// colour table: the rows laid out in the server's byte order give the
// server the pixels that rows Xlib converts give it.
TEST_P(ConvScreens, UploadsInTheServersOrderMatchConvertedOnes) {
    ASSERT_TRUE(Start(GetParam()));
    struct General {
        General() { SetUploadInServerOrder(false); }
        ~General() { SetUploadInServerOrder(true); }
    };
    std::mt19937 rng(7704);
    const int32 depths[] = {4, 8, 16, 24};
    for (int32 round = 0; round < 40; round++) {
        const int32 depth = depths[rng() % 4];
        const int32 sw = 1 + int32(rng() % 37), sh = 1 + int32(rng() % 9);
        const int32 w = rng() % 2 ? sw : 1 + int32(rng() % 50), h = rng() % 2 ? sh : 1 + int32(rng() % 12);
        std::vector<uint8> data(size_t(IConvRowBytes(depth, sw) * sh));
        for (uint8 &b : data) b = uint8(rng());
        std::vector<DBitsColor> table(256);
        for (size_t i = 0; i < table.size(); i++)
            table[i] = DBitsColor{int16(rng() % 300), uint16(rng()), uint16(rng()), uint16(rng())};
        const DBitsColor *t = depth <= 8 && rng() % 2 ? table.data() : nullptr;
        const Pixmap fast = Keep(CreateXHostData(data.data(), sw, sh, w, h, depth, t, 256));
        Pixmap general;
        {
            General off;
            general = Keep(CreateXHostData(data.data(), sw, sh, w, h, depth, t, 256));
        }
        ASSERT_NE(fast, 0u);
        ASSERT_NE(general, 0u);
        ASSERT_EQ(Raw(fast, w, h), Raw(general, w, h)) << depth << " bits, " << sw << "x" << sh << " to " << w << "x" << h;
    }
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

// Nearest-neighbour scaling walks integer error terms: target column i
// takes source column i x w / W rounded half up (3 columns to 5: 0, 1, 1,
// 2, 2), held at the last where an enlargement of two or more would pass
// it; rows take the same walk. Every width and height from 1 to 7 to every
// other, on a square of distinct colours: the pixel at (i, j) must be the
// source's at (column of i, row of j).
TEST_F(ConvTest, ScalingWalksColumnsAndRowsByErrorTerms) {
    ASSERT_TRUE(Start(kBits24));
    // Source size, target size, the source position of each target one.
    const struct {
        int w, W;
        const char *from;
    } walks[] = {
        {1, 1, "0"}, {1, 2, "00"}, {1, 3, "000"}, {1, 4, "0000"}, {1, 5, "00000"}, {1, 6, "000000"},
        {1, 7, "0000000"},
        {2, 1, "0"}, {2, 2, "01"}, {2, 3, "011"}, {2, 4, "0111"}, {2, 5, "00111"}, {2, 6, "001111"},
        {2, 7, "0011111"},
        {3, 1, "0"}, {3, 2, "02"}, {3, 3, "012"}, {3, 4, "0122"}, {3, 5, "01122"}, {3, 6, "011222"},
        {3, 7, "0011222"},
        {4, 1, "0"}, {4, 2, "02"}, {4, 3, "013"}, {4, 4, "0123"}, {4, 5, "01223"}, {4, 6, "011233"},
        {4, 7, "0112233"},
        {5, 1, "0"}, {5, 2, "03"}, {5, 3, "023"}, {5, 4, "0134"}, {5, 5, "01234"}, {5, 6, "012334"},
        {5, 7, "0112344"},
        {6, 1, "0"}, {6, 2, "03"}, {6, 3, "024"}, {6, 4, "0235"}, {6, 5, "01245"}, {6, 6, "012345"},
        {6, 7, "0123345"},
        {7, 1, "0"}, {7, 2, "04"}, {7, 3, "025"}, {7, 4, "0245"}, {7, 5, "01346"}, {7, 6, "012456"},
        {7, 7, "0123456"},
    };
    // The colour of source pixel (x, y).
    auto colour = [](int x, int y) { return DColor(0x100000 * (x + 1) | 0x1000 * (y + 1) | 0x40); };
    for (const auto &c : walks) {
        SCOPED_TRACE(testing::Message() << c.w << " to " << c.W);
        ASSERT_EQ(strlen(c.from), size_t(c.W));
        std::vector<uint8> rgb;
        for (int y = 0; y < c.w; y++)
            for (int x = 0; x < c.w; x++) {
                const DColor k = colour(x, y);
                rgb.insert(rgb.end(), {uint8(R(k)), uint8(G(k)), uint8(B(k))});
            }
        const Pixmap p = Keep(CreateXHostData(rgb.data(), c.w, c.w, c.W, c.W, 24, nullptr, 0));
        ASSERT_NE(p, 0u);
        const std::vector<unsigned long> px = Raw(p, c.W, c.W);
        ASSERT_EQ(px.size(), size_t(c.W * c.W));
        for (int j = 0; j < c.W; j++)
            for (int i = 0; i < c.W; i++)
                EXPECT_EQ(px[size_t(j * c.W + i)], static_cast<unsigned long>(colour(c.from[i] - '0', c.from[j] - '0')))
                    << "pixel " << i << "," << j;
    }
}

// Each source form is scaled by the same walk: a 2 x 1 row of 24-bit
// colours to 4 x 3 (three equal rows), a 1 x 4 column to 1 x 2 (rows 0 and
// 2), 1-bit data (0b1010 to 8 x 2) and 8-bit indexes (0, 255, 5 to 5 x 1).
TEST_F(ConvTest, ScalingOfEveryForm) {
    ASSERT_TRUE(Start(kBits24));
    const DColor c[4] = {0x111111, 0x222222, 0x333333, 0x444444};
    auto rgbOf = [&](std::initializer_list<int> idx) {
        std::vector<uint8> v;
        for (int i : idx) v.insert(v.end(), {uint8(R(c[i])), uint8(G(c[i])), uint8(B(c[i]))});
        return v;
    };
    std::vector<uint8> row = rgbOf({0, 1});
    Pixmap p = Keep(CreateXHostData(row.data(), 2, 1, 4, 3, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    std::vector<unsigned long> px = Raw(p, 4, 3);
    for (int y = 0; y < 3; y++) {
        EXPECT_EQ(px[4 * y + 0], static_cast<unsigned long>(c[0]));
        EXPECT_EQ(px[4 * y + 1], static_cast<unsigned long>(c[1]));
        EXPECT_EQ(px[4 * y + 2], static_cast<unsigned long>(c[1]));
        EXPECT_EQ(px[4 * y + 3], static_cast<unsigned long>(c[1]));
    }
    std::vector<uint8> col = rgbOf({0, 1, 2, 3});
    p = Keep(CreateXHostData(col.data(), 1, 4, 1, 2, 24, nullptr, 0));
    ASSERT_NE(p, 0u);
    px = Raw(p, 1, 2);
    EXPECT_EQ(px[0], static_cast<unsigned long>(c[0]));
    EXPECT_EQ(px[1], static_cast<unsigned long>(c[2]));
    // 1-bit data scaled stays 1-bit: columns 0, 1, 1, 2, 2, 3, 3, 3.
    const uint8 bits[2] = {0xA0, 0x00};
    p = Keep(CreateXHostData(bits, 4, 1, 8, 2, 1, nullptr, 0));
    ASSERT_NE(p, 0u);
    px = Raw(p, 8, 2);
    const unsigned long want[8] = {1, 0, 0, 1, 1, 0, 0, 0};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(px[8 * y + x], want[x]) << x << "," << y;
    // 8-bit indexes: columns 0, 1, 1, 2, 2.
    const uint8 indexes[4] = {0, 255, 5, 0};
    p = Keep(CreateXHostData(indexes, 3, 1, 5, 1, 8, nullptr, 0));
    ASSERT_NE(p, 0u);
    px = Raw(p, 5, 1);
    const int from[5] = {0, 255, 255, 5, 5};
    for (int x = 0; x < 5; x++) EXPECT_EQ(px[size_t(x)], Drawn(MIndexToDColor(from[x], 8))) << x;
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
    EXPECT_EQ(CreateXHostData(data, 1, 1, 0, 1, 8, nullptr, 0), 0u);
    EXPECT_EQ(CreateXHostData(data, 1, 1, 1, 0, 24, nullptr, 0), 0u);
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

// ---- Pixmap images ----

// The same through pixmap images: the sizes asked first, then the pixels;
// other kinds give 1; pixels written back through another image land.
TEST_P(ConvScreens, PixmapImagesReadAndWritten) {
    ASSERT_TRUE(Start(GetParam()));
    const Rect r = {-3, 10, 2, 19};  // 9 x 5
    ImageID a = 0, b = 0;
    ASSERT_EQ(ICreatePixmap(nullptr, &r, 0, &a), mgNoErr);
    ASSERT_EQ(ICreatePixmap(nullptr, &r, 0, &b), mgNoErr);
    const Pixmap pa = Pixmap(IEntry(a)->word[1]), pb = Pixmap(IEntry(b)->word[1]);
    Fill(pa, 0, 0, 9, 5, Drawn(0xFFFFFF));
    Fill(pa, 4, 1, 3, 2, Drawn(0x0000FF));
    Fill(pb, 0, 0, 9, 5, Drawn(0x000000));
    int32 depth = 24, rowBytes = 0, size = 0;
    Rect want = {};
    ASSERT_EQ(IGetHostBits(a, 0, &depth, &want, &rowBytes, &size, nullptr, nullptr), 0);
    EXPECT_EQ(rowBytes, 27);
    EXPECT_EQ(size, 27 * 5);
    EXPECT_EQ(want.top, -3);
    std::vector<uint8> buf(static_cast<size_t>(size));
    ASSERT_EQ(IGetHostBits(a, 0, &depth, &want, &rowBytes, &size, buf.data(), nullptr), 0);
    const DColor blue = depth_ == 24 ? 0x0000FF : DIndexToColor(DColorToIndex(0x0000FF, 8, nullptr), 8);
    const uint8 *px = buf.data() + 27 * 2 + 3 * 5;  // row 2, column 5
    EXPECT_EQ(px[0] << 16 | px[1] << 8 | px[2], depth_ == 16 ? From565(Drawn(0x0000FF)) : blue);
    EXPECT_EQ(buf[0], 0xFF);
    ASSERT_EQ(IPutHostBits(b, 0, depth, &want, rowBytes, buf.data(), 0), 0);
    EXPECT_EQ(Raw(pb, 9, 5), Raw(pa, 9, 5));
    // A part of it, written one row down, and a part reaching outside.
    const Rect part = {-2, 14, 0, 17};
    const Rect below = {-1, 14, 1, 17};
    const Rect outside = {1, 14, 3, 17};
    int32 partRow = 0, partSize = 0;
    std::vector<uint8> small(64);
    depth = 24, partSize = 64;
    Rect p = part;
    ASSERT_EQ(IGetHostBits(a, 0, &depth, &p, &partRow, &partSize, small.data(), nullptr), 0);
    EXPECT_EQ(partRow, 9);
    ASSERT_EQ(IPutHostBits(b, 0, 24, &below, partRow, small.data(), 0), 0);
    EXPECT_EQ(PixelAt(pb, 5, 3, gColormap), PixelAt(pa, 5, 2, gColormap));
    EXPECT_EQ(IPutHostBits(b, 0, 24, &outside, partRow, small.data(), 0), 1);

    // A picture is no pixmap.
    std::vector<uint8> pixels(4, 0);
    DColor table[256] = {};
    ImageID pict = 0;
    ASSERT_EQ(ICreatePictFrom8BitPixels(&pict, 2, 2, pixels.data(), table), mgNoErr);
    depth = 24, rowBytes = 0, size = 0, want = Rect{};
    EXPECT_EQ(IGetHostBits(pict, 0, &depth, &want, &rowBytes, &size, nullptr, nullptr), 1);
    EXPECT_EQ(IPutHostBits(pict, 0, 24, &r, 27, buf.data(), 0), 1);
}

// ---- Pictures made from pixels ----

// The bitmap record of a picture made by a builder.
struct BitsRecord {
    int32 opcode = 0, payload = 0, dataLength = 0, depth = 0, countField = 0;
    Rect bounds{};
    DColor fore = 0, back = 0;
    std::vector<std::array<uint16, 3>> table;
    std::vector<uint8> pixels;
};

int32 BE16(const uint8 *p) { return int16(p[0] << 8 | p[1]); }
int32 BE32(const uint8 *p) { return int32(uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]); }

// Reads the record back, checking the picture's frame and sizes on the way.
BitsRecord ReadBits(ImageID id) {
    BitsRecord b;
    const ImageEntry *e = IEntry(id);
    EXPECT_EQ(e->kind, kImagePicture);
    EXPECT_EQ(e->flags, kImageOwnsData);
    UHandle data = reinterpret_cast<UHandle>(e->word[0]);
    const PictInfo *info = reinterpret_cast<const PictInfo *>(*reinterpret_cast<UHandle>(e->word[1]));
    const int32 size = AZGetHandleSize(data);
    const uint8 *p = *data;
    EXPECT_EQ(BE32(p), size - 4);
    const uint8 *r = p + 4;
    b.opcode = BE16(r);
    b.payload = BE32(r + 2);
    EXPECT_EQ(b.payload, size - 10);
    b.dataLength = BE32(r + kBitsRecordDataLength);
    b.bounds = Rect{int16(BE16(r + 10)), int16(BE16(r + 12)), int16(BE16(r + 14)), int16(BE16(r + 16))};
    b.depth = BE16(r + kBitsRecordDepth);
    b.fore = BE32(r + kBitsRecordFore);
    b.back = BE32(r + kBitsRecordBack);
    b.countField = BE16(r + kBitsRecordCount);
    const uint8 *pixels = r + kBitsRecordPixelsNoTable;
    if (b.countField) {
        EXPECT_EQ(BE16(r + kBitsRecordTableFlags), 0);
        for (int32 i = 0; i <= b.countField; i++) {
            const uint8 *t = r + kBitsRecordTable + 8 * i;
            b.table.push_back({uint16(BE16(t + 2)), uint16(BE16(t + 4)), uint16(BE16(t + 6))});
        }
        pixels = r + kBitsRecordTable + 8 * (b.countField + 1);
    }
    EXPECT_EQ(pixels + b.dataLength, p + size);
    b.pixels.assign(pixels, pixels + b.dataLength);
    EXPECT_EQ(info->frame.bottom, b.bounds.bottom);
    EXPECT_EQ(info->frame.right, b.bounds.right);
    EXPECT_EQ(info->depth, b.depth);
    EXPECT_EQ(info->defs, 0u);
    return b;
}

TEST_F(ConvTest, PictureFromEightBitPixels) {
    ASSERT_TRUE(Start(kBits24));
    DColor table[256];
    for (int i = 0; i < 256; i++) table[i] = i << 16 | (255 - i);
    // 3 x 2: rows of 4 bytes.
    std::vector<uint8> rows = {1, 2, 3, 0, 4, 5, 6, 0};
    ImageID id = 0;
    ASSERT_EQ(ICreatePictFrom8BitPixels(&id, 3, 2, rows.data(), table), mgNoErr);
    const BitsRecord b = ReadBits(id);
    EXPECT_EQ(b.opcode, 29);
    EXPECT_EQ(b.depth, 8);
    EXPECT_EQ(b.bounds.bottom, 2);
    EXPECT_EQ(b.bounds.right, 3);
    EXPECT_EQ(b.fore, 0x000000);
    EXPECT_EQ(b.back, 0xFFFFFF);
    EXPECT_EQ(b.countField, 255);
    ASSERT_EQ(b.table.size(), 256u);
    EXPECT_EQ(b.table[7][0], 7 * 257);
    EXPECT_EQ(b.table[7][2], 248 * 257);
    EXPECT_EQ(b.pixels, rows);
    EXPECT_EQ(ICreatePictFrom8BitPixels(&id, 0, 2, rows.data(), table), mgErrArg);
    EXPECT_EQ(id, 0);
}

// Window dumps of each depth and byte order; dumps whose rows do not fit
// their data are refused.
TEST_F(ConvTest, PictureFromWindowDumps) {
    ASSERT_TRUE(Start(kBits24));
    auto header = [](uint32 depth, uint32 width, uint32 height, uint32 bpl, uint32 order, uint32 pad) {
        XWDHeader h{};
        h.headerSize = 100, h.fileVersion = 7, h.pixmapFormat = 2, h.pixmapDepth = depth;
        h.pixmapWidth = width, h.pixmapHeight = height, h.byteOrder = order, h.bitmapUnit = 32;
        h.bitmapBitOrder = order, h.bitmapPad = pad, h.bitsPerPixel = depth == 24 ? 32 : depth;
        h.bytesPerLine = bpl;
        return h;
    };
    // 24 bits, 2 x 1: 0x123456 and 0xABCDEF in each byte order.
    for (uint32 order : {0u, 1u}) {
        const uint8 lsb[8] = {0x56, 0x34, 0x12, 0, 0xEF, 0xCD, 0xAB, 0};
        const uint8 msb[8] = {0, 0x12, 0x34, 0x56, 0, 0xAB, 0xCD, 0xEF};
        const XWDHeader h = header(24, 2, 1, 8, order, 32);
        ImageID id = 0;
        ASSERT_EQ(ICreatePictFromWindowDump(&id, &h, 0, order ? msb : lsb, 8, 0, nullptr), mgNoErr);
        const BitsRecord b = ReadBits(id);
        EXPECT_EQ(b.depth, 24);
        EXPECT_EQ(b.countField, 0);
        EXPECT_EQ(b.pixels, (std::vector<uint8>{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
    }
    // 24 bits, 1 x 2: rows of three bytes padded to four, as bits records
    // hold them.
    {
        const uint8 lsb[8] = {0x56, 0x34, 0x12, 0, 0xEF, 0xCD, 0xAB, 0};
        const XWDHeader h = header(24, 1, 2, 4, 0, 32);
        ImageID id = 0;
        ASSERT_EQ(ICreatePictFromWindowDump(&id, &h, 0, lsb, 8, 0, nullptr), mgNoErr);
        const BitsRecord b = ReadBits(id);
        EXPECT_EQ(b.pixels, (std::vector<uint8>{0x12, 0x34, 0x56, 0, 0xAB, 0xCD, 0xEF, 0}));
    }
    // 1 bit, 18 x 2, least significant bit first, its two colours.
    const uint8 bits[8] = {0x01, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00};
    XWDColour two[2] = {};
    two[0].red = two[0].green = two[0].blue = 0xFFFF;
    XWDHeader h1 = header(1, 18, 2, 4, 0, 32);
    ImageID id = 0;
    ASSERT_EQ(ICreatePictFromWindowDump(&id, &h1, 0, bits, 8, 2, two), mgNoErr);
    BitsRecord b = ReadBits(id);
    EXPECT_EQ(b.countField, 1);
    EXPECT_EQ(b.table[0][0], 0xFFFF);
    EXPECT_EQ(b.pixels, (std::vector<uint8>{0x80, 0x00, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00}));
    // 8 bits, 3 x 1, one colour: written twice, since a count field of 0
    // would mean no table at all.
    const uint8 bytes[4] = {0, 0, 0, 9};
    XWDColour one[1] = {};
    one[0].red = 0x1200;
    XWDHeader h8 = header(8, 3, 1, 4, 1, 32);
    ASSERT_EQ(ICreatePictFromWindowDump(&id, &h8, 0, bytes, 4, 1, one), mgNoErr);
    b = ReadBits(id);
    EXPECT_EQ(b.countField, 1);
    ASSERT_EQ(b.table.size(), 2u);
    EXPECT_EQ(b.table[1][0], 0x1200);
    EXPECT_EQ(b.pixels, (std::vector<uint8>{0, 0, 0, 0}));

    struct Bad {
        const char *what;
        XWDHeader h;
        int64 size;
    };
    XWDHeader odd = header(24, 2, 1, 8, 0, 32);
    odd.bitsPerPixel = 24;
    XWDHeader sixteen = header(16, 2, 1, 4, 0, 32);
    sixteen.bitsPerPixel = 16;
    XWDHeader huge = header(8, 40000, 1, 40000, 0, 32);
    const Bad bad[] = {
        {"one byte short", header(24, 2, 1, 8, 0, 32), 7},
        {"rows shorter than the width", header(24, 2, 2, 4, 0, 32), 64},
        {"packed 24-bit pixels", odd, 64},
        {"depth 16", sixteen, 64},
        {"too wide", huge, 1 << 20},
        {"row count past the data", header(8, 4, 100, 4, 0, 32), 396},
    };
    std::vector<uint8> data(1 << 20, 0);
    for (const Bad &k : bad) {
        SCOPED_TRACE(k.what);
        ImageID out = 7;
        EXPECT_EQ(ICreatePictFromWindowDump(&out, &k.h, 0, data.data(), k.size, 0, nullptr), mgErrArg);
        EXPECT_EQ(out, 0);
    }
}

// A 1-bit pixmap: no table, 1 for black; an 8-bit one with three pixel
// values: three colours, renumbered 0, 1, 2 in the order of the values.
TEST_F(ConvTest, PixmapToDSIMAtOneAndEightBits) {
    ASSERT_TRUE(Start(kBits8));
    const Pixmap bits = NewPixmap(10, 2, 1);
    const unsigned long black = XBlackPixel(display(), XDefaultScreen(display())) & 1;
    Fill(bits, 0, 0, 10, 2, 1 - black);
    Fill(bits, 1, 0, 1, 1, black);
    Fill(bits, 9, 1, 1, 1, black);
    ImageID id = 0;
    ASSERT_EQ(PixmapToDSIM(&id, bits, 0, 0, 0, 0), mgNoErr);
    BitsRecord b = ReadBits(id);
    EXPECT_EQ(b.depth, 1);
    EXPECT_EQ(b.countField, 0);
    EXPECT_TRUE(b.table.empty());
    EXPECT_EQ(b.pixels, (std::vector<uint8>{0x40, 0x00, 0x00, 0x40}));
    EXPECT_EQ(b.fore, 0x000000);
    EXPECT_EQ(b.back, 0xFFFFFF);

    const Pixmap deep = NewPixmap(5, 1, 8);
    const unsigned long p[3] = {gXColorTable[DColorToIndex(0xFF0000, 8, nullptr)],
                                gXColorTable[DColorToIndex(0x00FF00, 8, nullptr)],
                                gXColorTable[DColorToIndex(0x0000FF, 8, nullptr)]};
    const int order[5] = {2, 0, 1, 0, 2};
    for (int x = 0; x < 5; x++) Fill(deep, x, 0, 1, 1, p[order[x]]);
    ASSERT_EQ(PixmapToDSIM(&id, deep, 3, 0x112233, 0x445566, 0), mgNoErr);
    b = ReadBits(id);
    EXPECT_EQ(b.depth, 8);
    EXPECT_EQ(b.countField, 2);
    ASSERT_EQ(b.table.size(), 3u);
    EXPECT_EQ(b.fore, 0x112233);
    EXPECT_EQ(b.back, 0x445566);
    // Values in ascending pixel order.
    std::vector<std::pair<unsigned long, int>> sorted = {{p[0], 0}, {p[1], 1}, {p[2], 2}};
    std::sort(sorted.begin(), sorted.end());
    int rank[3];
    for (int i = 0; i < 3; i++) rank[sorted[size_t(i)].second] = i;
    const DColor colour[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; i++) {
        const auto &t = b.table[size_t(rank[i])];
        EXPECT_EQ(DColor((t[0] >> 8) << 16 | (t[1] >> 8) << 8 | (t[2] >> 8)), colour[i]);
    }
    for (int x = 0; x < 5; x++) EXPECT_EQ(b.pixels[size_t(x)], rank[order[x]]) << x;
    EXPECT_EQ(b.pixels.size(), 6u);

    // The colours a flag leaves out.
    struct Case {
        int32 flags;
        DColor fore, back, wantFore, wantBack;
    };
    const Case cases[] = {
        {1, 0xFF0000, 0, 0xFF0000, 0x000000},
        {1, 0x000000, 0, 0x000000, 0xFFFFFF},
        {2, 0, 0xFFFFFF, 0x000000, 0xFFFFFF},
        {2, 0, 0x123456, 0xFFFFFF, 0x123456},
    };
    for (const Case &k : cases) {
        ASSERT_EQ(PixmapToDSIM(&id, bits, k.flags, k.fore, k.back, 0), mgNoErr);
        b = ReadBits(id);
        EXPECT_EQ(b.fore, k.wantFore) << k.flags;
        EXPECT_EQ(b.back, k.wantBack) << k.flags;
    }
    // Depths without a form here.
    const Pixmap sixteen = NewPixmap(2, 2, 16);
    EXPECT_EQ(PixmapToDSIM(&id, sixteen, 0, 0, 0, 0), mgErrNotSupported);
    EXPECT_EQ(id, 0);
}

// ---- Cursors ----

// What XCreatePixmapCursor was given: the mask's bits and the hot spot.
std::vector<unsigned long> gCursorMask;
unsigned gHotX, gHotY;

Cursor RecordCursor(Display *d, Pixmap source, Pixmap mask, XColor *fore, XColor *back, unsigned x, unsigned y) {
    gCursorMask.clear();
    if (XImage *im = XGetImage(d, mask, 0, 0, 16, 16, 1, XYPixmap)) {
        for (int v = 0; v < 16; v++)
            for (int h = 0; h < 16; h++) gCursorMask.push_back(XGetPixel(im, h, v));
        XDestroyImage(im);
    }
    gHotX = x, gHotY = y;
    return XCreatePixmapCursor(d, source, mask, fore, back, x, y);
}

TEST_F(ConvTest, CursorsShowTheirBlackPixels) {
    ASSERT_TRUE(Start(kBits24));
    gXDoor.XCreatePixmapCursor = RecordCursor;
    // An empty mask and a diagonal of black pixels; the hot spot (3, 20) is
    // brought inside the cursor.
    uint8 curs[68] = {};
    for (int v = 0; v < 16; v++) curs[2 * v + (v < 8 ? 0 : 1)] = uint8(0x80 >> (v & 7));
    curs[65] = 3, curs[67] = 20;
    const unsigned long cursor = IMakeXCursor(curs);
    ASSERT_NE(cursor, 0u);
    ASSERT_EQ(gCursorMask.size(), 256u);
    for (int v = 0; v < 16; v++)
        for (int h = 0; h < 16; h++) EXPECT_EQ(gCursorMask[size_t(16 * v + h)], h == v ? 1u : 0u) << h << "," << v;
    EXPECT_EQ(gHotX, 15u);
    EXPECT_EQ(gHotY, 3u);

    // A cursor image gives its cursor; -1 the arrow, made once.
    const ImageID id = TestCursorImage(cursor);
    ASSERT_NE(id, 0);
    EXPECT_EQ(IGetHostCursor(id), cursor);
    const unsigned long arrow = IGetHostCursor(-1);
    EXPECT_NE(arrow, 0u);
    EXPECT_EQ(IGetHostCursor(-1), arrow);
    // Without a display there is no cursor.
    Display *saved = gDisplay;
    gDisplay = nullptr;
    EXPECT_EQ(IMakeXCursor(curs), 0u);
    gDisplay = saved;
}

INSTANTIATE_TEST_SUITE_P(Screens, ConvScreens, ::testing::Values(kBits24, kBits16, kBits8),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
