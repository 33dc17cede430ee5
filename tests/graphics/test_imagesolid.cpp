// Whether images cover their rectangle, on the test server: icon families
// with transparent borders and with pixels of both colours, picture
// callbacks that paint part of their rectangle, the mask of covered pixels
// and its row padding, how often the pixmap is read back, and the fill
// colour chosen for the port (colour and black-and-white).
#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/qbmemory.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(files);

namespace {

// A picture callback 32 x 32 that paints gPaint (local rectangles) in its
// foreground, after its whole rectangle in its background when it has one,
// and answers its shape from gShape and gOpaque; kPiccFillColor answers
// gFillAnswer unless it is kDColorNone. What it is sent goes to gSent.
std::vector<Rect> gPaint;
int32 gShape = 0, gOpaque = 0;
DColor gFillAnswer = kDColorNone;
std::vector<PiccParams> gSent;

int32 PaintingPicc(int32 message, uintptr_t *, PiccParams *p) {
    gSent.push_back(*p);
    switch (message) {
        case kPiccDraw:
            if (p->fillColor != kDColorNone) {
                DSelectNormPen(p->fillColor, p->fillColor);
                DPaintRect(p->rect);
            }
            DSelectNormPen(p->frameColor, p->frameColor);
            for (const Rect &r : gPaint) DPaintRect(&r);
            break;
        case kPiccDefaultBounds:
            *p->rect = Rect{0, 0, 32, 32};
            break;
        case kPiccGetShape:
            p->shape = gShape;
            p->result = gOpaque;
            break;
        case kPiccFillColor:
            if (gFillAnswer != kDColorNone) p->fillColor = gFillAnswer;
            break;
        default:
            break;
    }
    return 0;
}

// One-bit rows of the mask of an area of width x height: bit 1 for the
// pixels of the rectangles (relative to the area) and for the padding.
std::vector<uint8> MaskRows(int32 width, int32 height, const std::vector<Rect> &covered) {
    const int32 rowBytes = (width + 15) / 16 * 2;
    std::vector<uint8> rows(size_t(rowBytes * height), 0);
    auto set = [&](int32 v, int32 h) { rows[size_t(v * rowBytes + h / 8)] |= uint8(0x80 >> (h % 8)); };
    for (int32 v = 0; v < height; v++) {
        for (int32 h = width; h < rowBytes * 8; h++) set(v, h);
        for (const Rect &r : covered)
            for (int32 h = r.left; h < r.right; h++)
                if (v >= r.top && v < r.bottom) set(v, h);
    }
    return rows;
}

std::string Show(const std::vector<uint8> &rows, int32 rowBytes) {
    std::string s = "\n";
    for (size_t i = 0; i < rows.size(); i++) {
        for (int b = 7; b >= 0; b--) s += (rows[i] >> b) & 1 ? '#' : '.';
        if ((int32(i) + 1) % rowBytes == 0) s += "\n";
    }
    return s;
}

class ImageSolid : public XPortTest {
protected:
    void SetUp() override {
        XPortTest::SetUp();
        ASSERT_TRUE(Start(kXPortScreens[0]));
        gPaint.clear();
        gShape = gOpaque = 0;
        gFillAnswer = kDColorNone;
        gSent.clear();
        ASSERT_EQ(ICreatePicc(PaintingPicc, 0, &picc_), mgNoErr);
        CountXDoorCalls();
    }

    ImageID picc_ = 0;
};

TEST_F(ImageSolid, TheCoveredPixelsAreTheMaskAndAnyUncoveredOneMakesItNotSolid) {
    // Icons: a checkerboard, so that the image shows both colours, in a
    // mask with a transparent border (rows 4-27, columns 2-29) or a full one.
    uint8 icon[kIconDataSize], border[kIconDataSize], full[kIconDataSize];
    for (int i = 0; i < kIconDataSize; i++) icon[i] = (i / 4) % 2 ? 0xAA : 0x55;
    TestIconRows(border, 4, 2, 28, 30);
    TestIconRows(full, 0, 0, 32, 32);
    const ImageID bordered = TestIconFamily(icon, border);
    const ImageID opaque = TestIconFamily(icon, full);
    const DColorBlock blackOnWhite = {kBlack, kWhite, kBlack, kWhite};
    const DColorBlock foreOnly = {kBlack, kDColorNone, kBlack, kDColorNone};
    const DColorBlock none = {kDColorNone, kDColorNone, kBlack, kWhite};
    struct Case {
        const char *what;
        ImageID id;
        Rect r;
        DColorBlock colours;
        std::vector<Rect> paint;    // what the picture callback paints
        std::vector<Rect> covered;  // relative to r; empty when solid
        bool solid;
        int reads;                  // pixmap read-backs
    };
    const std::vector<Case> cases = {
        {"an icon with a transparent border", bordered, {10, 20, 42, 52}, blackOnWhite, {},
         {{4, 2, 28, 30}}, false, 2},
        {"an icon covering all in two colours", opaque, {10, 20, 42, 52}, blackOnWhite, {}, {}, true, 2},
        {"a rectangle painted in part, its rows padded", picc_, {10, 20, 30, 44}, foreOnly,
         {{12, 22, 28, 40}}, {{2, 2, 18, 20}}, false, 2},
        {"one pixel short of a row of whole words", picc_, {0, 0, 2, 16}, foreOnly,
         {{0, 0, 1, 16}, {1, 1, 2, 16}}, {{0, 0, 1, 16}, {1, 1, 2, 16}}, false, 2},
        {"all black over white settles it at once", picc_, {0, 0, 2, 16}, foreOnly, {{0, 0, 2, 16}}, {},
         true, 1},
        {"no colours draw nothing", bordered, {10, 20, 42, 52}, none, {}, {}, false, 2},
    };
    for (const Case &c : cases) {
        gPaint = c.paint;
        ClearXDoorCounts();
        int32 solid = -1;
        UHandle mask = reinterpret_cast<UHandle>(uintptr_t(8));
        ASSERT_EQ(IIsSolid(c.id, &c.r, &c.colours, &mask, &solid), mgNoErr) << c.what;
        EXPECT_EQ(solid, c.solid ? 1 : 0) << c.what;
        EXPECT_EQ(XDoorCalls(kXDoor_XGetImage), c.reads) << c.what;
        int pixmaps = 0;
        for (ImageID id = 1; id <= gNImages; id++) pixmaps += IIsImage(id) && IGetType(id) == kImagePixmap;
        EXPECT_EQ(pixmaps, 1) << c.what << ": only the port's pixmap is left";
        if (c.solid) {
            EXPECT_EQ(mask, nullptr) << c.what;
            continue;
        }
        const int32 width = RectWidth(&c.r), height = RectHeight(&c.r);
        const std::vector<uint8> want = MaskRows(width, height, c.covered);
        ASSERT_NE(mask, nullptr) << c.what;
        ASSERT_EQ(AZGetHandleSize(mask), int32(want.size())) << c.what;
        const std::vector<uint8> got(*mask, *mask + want.size());
        const int32 rowBytes = (width + 15) / 16 * 2;
        EXPECT_EQ(got, want) << c.what << Show(got, rowBytes);
        AZDisposeHandle(mask);
        // Without a mask the answer is the same.
        solid = -1;
        EXPECT_EQ(IIsSolid(c.id, &c.r, &c.colours, nullptr, &solid), mgNoErr) << c.what;
        EXPECT_EQ(solid, 0) << c.what;
    }
    // The port is the test's again.
    EXPECT_EQ(gPort.image, portImage_);
    EXPECT_EQ(gPort.drawable, pixmap_);
}

TEST_F(ImageSolid, ACallbackThatPaintsItsRectangleIsSolidWithoutDrawing) {
    gOpaque = 1;
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    const Rect r = {0, 0, 40, 40};
    int32 solid = 0;
    UHandle mask = nullptr;
    EXPECT_EQ(IIsSolid(picc_, &r, &colours, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].frameColor, kRed);
    EXPECT_EQ(gSent[0].fillColor, kBlue);
    // An opaque oval is not a rectangle: with a mask asked for, it is drawn.
    gShape = kPiccShapeOval;
    gPaint = {r};
    EXPECT_EQ(IIsSolid(picc_, &r, &colours, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(XDoorCalls(kXDoor_XGetImage), 1);
}

// ---- The fill colour ----

class ImageFillColor : public XPortScreens {};

TEST_P(ImageFillColor, TheChosenBackgroundOrTheCallbacksAnswer) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    ImageID picc = 0;
    ASSERT_EQ(ICreatePicc(PaintingPicc, 0, &picc), mgNoErr);
    uint8 icon[kIconDataSize];
    TestIconRows(icon, 0, 0, 32, 32);
    const ImageID family = TestIconFamily(icon, icon);
    struct Case {
        const char *what;
        ImageID id;
        DColorBlock colours;
        DColor answer;  // the callback's answer, kDColorNone to keep what it is given
        DColor want;
        DColor wantFrameSent;
    };
    const Case cases[] = {
        {"an icon", family, {kRed, kBlue, kBlack, kWhite}, kDColorNone, bw ? kWhite : kBlue, 0},
        {"an icon without a background", family, {kRed, kDColorNone, kBlack, kRed}, kDColorNone, kRed, 0},
        {"a callback keeping it", picc, {kRed, kBlue, kBlack, kWhite}, kDColorNone, bw ? kWhite : kBlue,
         bw ? kBlack : kRed},
        {"a callback's own", picc, {kRed, kBlue, kBlack, kWhite}, 0x123456, 0x123456, bw ? kBlack : kRed},
    };
    for (const Case &c : cases) {
        gSent.clear();
        gFillAnswer = c.answer;
        DColorBlock colours = c.colours;
        EXPECT_EQ(IGetFillColor(c.id, &colours), mgNoErr) << c.what;
        EXPECT_EQ(colours.back, c.want) << c.what;
        EXPECT_EQ(colours.fore, c.colours.fore) << c.what;
        if (c.id == picc) {
            ASSERT_EQ(gSent.size(), 1u) << c.what;
            EXPECT_EQ(gSent[0].frameColor, c.wantFrameSent) << c.what;
        } else {
            EXPECT_TRUE(gSent.empty()) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageFillColor, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

}  // namespace
