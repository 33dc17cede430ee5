// Pixel tests of recorded pictures on the test server's screens at 24, 16
// and 8 bits: a picture played at its own size draws what the same calls
// draw directly, at half and double size what the calls scaled by hand
// draw; a region record played twice draws its moved copy in one place; bits
// records draw their pixels (24-bit rows of an odd width too), dithered on a
// one-bit port; bits played into a recording picture stay with it as an
// image; a picture control's value (a picture on its caller's data) draws
// through IDraw.
#include <algorithm>
#include <functional>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/hostshape.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "graphics/pictplay.h"
#include "graphics/region.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/graphics/picttest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(cookies);

namespace {

constexpr Rect kPort = {0, 0, 64, 96};
constexpr DColorBlock kColours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

PictBytes P() { return PictBytes{}; }

// Draws a scene of most operations with coordinates k / 4 of those at full
// size (k = 4); corner sizes, angles, pen widths and brushes do not scale.
void Scene(int32 k, int32 pen) {
    auto c = [k](int32 v) { return int16(v * k / 4); };
    auto rect = [&](int32 t, int32 l, int32 b, int32 r) { return Rect{c(t), c(l), c(b), c(r)}; };
    DSelectNormPen(0xFF0000, gBlackHint);
    DMoveTo(c(0), c(0));
    const Rect a = rect(4, 4, 28, 40);
    DPaintRect(&a);
    DSelectNormPen(0x0000FF, gBlackHint);
    const Rect b = rect(8, 48, 40, 88);
    DFrameOval(&b);
    DMoveTo(c(4), c(60));
    DLine(c(40), c(-8));
    DLineTo(c(90), c(60));
    DMHLineTo(c(60), c(36), 1);
    const Point pts[] = {{c(44), c(8)}, {c(60), c(8)}, {c(60), c(40)}, {c(44), c(8)}};
    DPaintPoly(pts, 3, 0);
    DSelectPen(pen, gBlackHint, gWhiteHint);
    const Rect d = rect(32, 44, 60, 92);
    DFrameRoundRect(&d, 8, 8);
    const Rect e = rect(36, 48, 56, 72);
    DPaintArc(&e, 90, 180);
    DSelectNormPen(0x00FF00, gBlackHint);
    const Rect g = rect(48, 72, 60, 88);
    DGrayOutRect(&g, 0x00FF00);
    DSetPixel(c(2), c(62));
}

class PictPixels : public XPortScreens {
protected:
    void TearDown() override {
        for (int32 pen : pens_) DDestroyPen(pen);
        XPortScreens::TearDown();
    }
    // A black pen of width 2 drawing a pattern.
    int32 PatternPen() {
        PenState s{};
        s.fore = 0x000000;
        s.back = 0xFFFF00;
        const uint8 pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        memcpy(s.pattern, pattern, 8);
        s.width = 2;
        const int32 pen = DNewPen(-1, kPenAll, &s);
        pens_.push_back(pen);
        return pen;
    }
    // The port's pixels after painting it white and drawing.
    std::vector<uint32_t> Drawn(const std::function<void()> &draw) {
        FillRaw(kPort, kWhite);
        draw();
        XSync(display(), False);
        return Read(kPort);
    }
    ImageID Recorded(const Rect &frame, const std::function<void()> &draw) {
        return RecordPicture(frame, 0, draw);
    }
    std::vector<int32> pens_;
};

TEST_P(PictPixels, APictureDrawsWhatItsCallsDraw) {
    ASSERT_TRUE(Start(GetParam()));
    const int32 pen = PatternPen();
    const std::vector<uint32_t> direct = Drawn([&] { Scene(4, pen); });
    const ImageID picture = Recorded(kPort, [&] { Scene(4, pen); });
    ASSERT_NE(picture, 0);
    EXPECT_EQ(Drawn([&] { IDraw(picture, nullptr, &kPort, &kColours); }), direct);

    // Half size against the calls halved, double size against them doubled.
    const std::vector<uint32_t> half = Drawn([&] { Scene(2, pen); });
    const Rect halfRect = {0, 0, 32, 48};
    EXPECT_EQ(Drawn([&] { IDraw(picture, nullptr, &halfRect, &kColours); }), half);
    const ImageID small = Recorded(halfRect, [&] { Scene(2, pen); });
    EXPECT_EQ(Drawn([&] { IDraw(small, nullptr, &kPort, &kColours); }), direct);
    IRelease(small);
    IRelease(picture);
}

// The region a picture owns stays where it was recorded: each playback
// draws a copy moved to the destination.
TEST_P(PictPixels, ARegionPlayedTwiceDrawsInOnePlace) {
    ASSERT_TRUE(Start(GetParam()));
    const Rect r = {10, 10, 20, 30};
    DRgn rgn = DRectRgn(&r);
    const ImageID picture = Recorded(kPort, [&] {
        DSelectNormPen(0x0000FF, gBlackHint);
        DPaintRgn(rgn);
    });
    DDestroyRgn(rgn);
    const Rect moved = {17, 5, 81, 101};
    const std::vector<uint32_t> once = Drawn([&] { IDraw(picture, nullptr, &moved, &kColours); });
    EXPECT_EQ(Drawn([&] { IDraw(picture, nullptr, &moved, &kColours); }), once);
    const std::vector<uint32_t> want = Drawn([&] {
        DSelectNormPen(0x0000FF, gBlackHint);
        const Rect there = {27, 15, 37, 35};
        DPaintRect(&there);
    });
    EXPECT_EQ(once, want);
}

// The colour screens only.
class PictColours : public PictPixels {};

// Raw pixels: a one-bit picture in the colours of its record, and 24-bit
// pixels of an odd width, at their size and twice it.
TEST_P(PictColours, BitsDrawTheirPixels) {
    ASSERT_TRUE(Start(GetParam()));
    // 3 x 2 of 24 bits: rows of 9 bytes padded to 10.
    const ImageID rgb = PictureOf(
        PictStream({PictRecord(kPictOpBits, P().I32(20).R(0, 0, 2, 3).I16(24).I32(0).I32(0xFFFFFF).I16(0)
                                                 .Raw({0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0})
                                                 .Raw({0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0}))}),
        Rect{0, 0, 2, 3});
    ASSERT_NE(rgb, 0);
    const Rect at = {4, 6, 6, 9};
    const std::vector<uint32_t> want = Drawn([&] {
        const DColor colours[2][3] = {{kRed, kGreen, kBlue}, {kBlack, kWhite, 0xFF00FF}};
        for (int32 y = 0; y < 2; y++)
            for (int32 x = 0; x < 3; x++) {
                DSelectNormPen(colours[y][x], gBlackHint);
                const Rect px = {int16(4 + y), int16(6 + x), int16(5 + y), int16(7 + x)};
                DPaintRect(&px);
            }
    });
    EXPECT_EQ(Drawn([&] { IDraw(rgb, nullptr, &at, &kColours); }), want);
    const Rect twice = {10, 20, 14, 26};
    const std::vector<uint32_t> doubled = Drawn([&] { IDraw(rgb, nullptr, &twice, &kColours); });
    const uint32_t red = Reading(kRed), black = Reading(kBlack);
    EXPECT_EQ(doubled[size_t(10 * kWidth + 20)], red);
    EXPECT_EQ(doubled[size_t(11 * kWidth + 21)], red);
    EXPECT_EQ(doubled[size_t(13 * kWidth + 21)], black);

    // One bit: 1 in the record's foreground, 0 in its background.
    const ImageID bits = PictureOf(
        PictStream({PictRecord(kPictOpBits, P().I32(4).R(0, 0, 2, 4).I16(1).I32(0xFF0000).I32(0x0000FF).I16(0)
                                                 .Raw({0xA0, 0, 0x50, 0}))}),
        Rect{0, 0, 2, 4});
    const Rect dest = {0, 0, 2, 4};
    const std::vector<uint32_t> px = Drawn([&] { IDraw(bits, nullptr, &dest, &kColours); });
    const uint32_t blue = Reading(kBlue);
    EXPECT_EQ((std::vector<uint32_t>{px[0], px[1], px[2], px[3]}), (std::vector<uint32_t>{red, blue, red, blue}));
    EXPECT_EQ((std::vector<uint32_t>{px[kWidth], px[kWidth + 1], px[kWidth + 2], px[kWidth + 3]}),
              (std::vector<uint32_t>{blue, red, blue, red}));

    // Partly outside the port, and scaled far beyond it: what shows is the
    // part of the whole scaled image, here its last pixel (0, in blue).
    const ImageID checker = PictureOf(
        PictStream({PictRecord(kPictOpBits, P().I32(4).R(0, 0, 2, 2).I16(1).I32(0xFF0000).I32(0x0000FF).I16(0)
                                                 .Raw({0x40, 0, 0x80, 0}))}),
        Rect{0, 0, 2, 2});
    const Rect around = {-4, -4, 4, 4};
    const std::vector<uint32_t> corner = Drawn([&] { IDraw(checker, nullptr, &around, &kColours); });
    for (int32 y = 0; y < kHeight; y++)
        for (int32 x = 0; x < kWidth; x++)
            ASSERT_EQ(corner[size_t(y * kWidth + x)], x < 4 && y < 4 ? blue : Reading(kWhite)) << x << ", " << y;
    const Rect huge = {-30000, -30000, 30000, 30000};
    const std::vector<uint32_t> all = Drawn([&] { IDraw(checker, nullptr, &huge, &kColours); });
    EXPECT_EQ(std::count(all.begin(), all.end(), blue), int64(all.size()));
}

// On a one-bit port colour bits are dithered: black stays black, white
// white, and a middle gray is both.
class PictOneBit : public PictPixels {};
TEST_F(PictOneBit, BitsAreDitheredOnAOneBitPort) {
    ASSERT_TRUE(Start(kXPortScreens[3]));
    // 24 x 8 of 8-bit indexes into a table of black, a middle gray and
    // white, a third of the width each.
    PictBytes rec;
    rec.I32(24 * 8).R(0, 0, 8, 24).I16(8).I32(0).I32(0xFFFFFF).I16(2).I16(0);
    rec.I16(0).I16(0).I16(0).I16(0).I16(1).I16(0x8080).I16(0x8080).I16(0x8080).I16(2).I16(0xFFFF).I16(0xFFFF).I16(
        0xFFFF);
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 24; x++) rec.I8(x / 8);
    const ImageID picture = PictureOf(PictStream({PictRecord(kPictOpBits, rec)}), Rect{0, 0, 8, 24});
    const Rect dest = {0, 0, 8, 24};
    const std::vector<uint32_t> px = Drawn([&] { IDraw(picture, nullptr, &dest, &kColours); });
    const uint32_t black = Reading(kBlack), white = Reading(kWhite);
    int32 counts[3][2] = {};
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 24; x++) {
            const uint32_t p = px[size_t(y * kWidth + x)];
            ASSERT_TRUE(p == black || p == white);
            counts[x / 8][p == black ? 0 : 1]++;
        }
    EXPECT_EQ(counts[0][1], 0);
    EXPECT_EQ(counts[2][0], 0);
    EXPECT_GT(counts[1][0], 16);
    EXPECT_GT(counts[1][1], 16);
}

// Bits played into a recording picture become an image of its own, drawn
// wherever the picture plays, and released with it.
TEST_P(PictPixels, BitsPlayedIntoAPictureStayWithIt) {
    ASSERT_TRUE(Start(GetParam()));
    const ImageID bits = PictureOf(
        PictStream({PictRecord(kPictOpBits, P().I32(4).R(0, 0, 2, 4).I16(1).I32(0x000000).I32(0xFFFFFF).I16(0)
                                                 .Raw({0xF0, 0, 0x90, 0}))}),
        Rect{0, 0, 2, 4});
    const Rect dest = {8, 8, 12, 16};
    const std::vector<uint32_t> direct = Drawn([&] { IDraw(bits, nullptr, &dest, &kColours); });
    const ImageID picture = Recorded(kPort, [&] { IDrawPicture(bits, 0, &dest); });
    const std::vector<uint8> records = PictBytesAfterClip(picture);
    // The clip the playback set, the image, the clip it put back.
    ASSERT_EQ(records.size(), 14u + 42u + 14u);
    EXPECT_EQ(LoadNum<be16>(records.data() + 14), kPictOpImage);
    const ImageID image = ImageID(LoadNum<ube32>(records.data() + 14 + 6));
    ASSERT_TRUE(IIsImage(image));
    EXPECT_EQ(IGetType(image), kImagePixmap);
    IRelease(bits);
    EXPECT_EQ(Drawn([&] { IDraw(picture, nullptr, &kPort, &kColours); }), direct);
    IRelease(picture);
    EXPECT_FALSE(IIsImage(image));
}

// A picture control's value is picture data in its caller's DS handle: a
// picture made over it draws through IDraw and leaves the data alone.
TEST_P(PictPixels, APictureControlsValueDrawsThroughIDraw) {
    ASSERT_TRUE(Start(GetParam()));
    const std::vector<uint8> bytes = PictStream({PictRecord(1, P().I32(0x00FF00).I32(0x000000)),
                                                 PictRecord(10, P().R(0, 0, 10, 20)),
                                                 PictRecord(1, P().I32(0xFF0000).I32(0x000000)),
                                                 PictRecord(9, P().R(10, 20, 20, 40))});
    UHandle value = DSNewHandle(int32(bytes.size()));
    memcpy(*value, bytes.data(), bytes.size());
    const Rect frame = {0, 0, 20, 40};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(Handle(), &frame, 0, value, kImagePictCallerData, &picture), mgNoErr);
    const Rect dest = {20, 30, 60, 110};
    const std::vector<uint32_t> played = Drawn([&] { IDraw(picture, nullptr, &dest, &kColours); });
    const std::vector<uint32_t> want = Drawn([&] {
        DSelectNormPen(0x00FF00, gBlackHint);
        const Rect a = {20, 30, 40, 70};
        DPaintRect(&a);
        DSelectNormPen(0xFF0000, gBlackHint);
        const Rect b = {40, 70, 60, 110};
        DFrameRect(&b);
    });
    EXPECT_EQ(played, want);
    IRelease(picture);
    EXPECT_EQ(DSGetHandleSize(value), int32(bytes.size()));
    DSDisposeHandle(value);
}

INSTANTIATE_TEST_SUITE_P(Screens, PictPixels, ::testing::ValuesIn(kXPortScreens), ScreenParamName);
INSTANTIATE_TEST_SUITE_P(Screens, PictColours, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

}  // namespace
