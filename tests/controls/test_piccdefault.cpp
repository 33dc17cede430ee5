// The default picture-callback procedure: its answer to each message, alone
// and through the image manager's queries (bounds, hit tests, shape, the
// calls it refuses), the pixels it draws on pixmap ports of 24, 16, 8 and 1
// bits (called directly and through IDraw), and what the solidity test and
// the fill colour make of it.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/piccdefault.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/platform/recttest.h"
#include "platform/qbmemory.h"

QB_PLATFORM_TESTS(files);

namespace {

// A parameter block with every field set to something a message would
// visibly change.
struct Block {
    Rect rect = {10, 20, 30, 40};
    Rect other = {0, 0, 5, 5};
    PiccParams p{};
    Block() {
        p.rect = &rect;
        p.otherRect = &other;
        p.frameColor = kRed;
        p.fillColor = kBlue;
        p.pt = Point{15, 25};
        p.result = 77;
        p.version = 3;
        p.shape = 88;
        p.pts = Rect{1, 2, 3, 4};
    }
};

int32 Send(int32 message, Block &b) {
    uintptr_t storage[3] = {0, 0, 0};
    return PiccDefaultProc(message, storage, &b.p);
}

class PiccDefault : public ::testing::Test {
protected:
    void SetUp() override { IInit(16); }
    void TearDown() override { IFinish(); }
};

TEST_F(PiccDefault, MessagesThatChangeNothing) {
    for (int32 message : {kPiccInit, kPiccBoundsChanged, kPiccFillColor}) {
        Block b, untouched;
        EXPECT_EQ(Send(message, b), 0) << message;
        EXPECT_EQ(b.rect, untouched.rect) << message;
        EXPECT_EQ(b.other, untouched.other) << message;
        EXPECT_EQ(b.p.frameColor, kRed) << message;
        EXPECT_EQ(b.p.fillColor, kBlue) << message;
        EXPECT_EQ(b.p.result, 77) << message;
        EXPECT_EQ(b.p.shape, 88) << message;
        EXPECT_EQ(b.p.pts, untouched.p.pts) << message;
    }
}

TEST_F(PiccDefault, HitsAreTheRectanglesAndTheShapeIsAnOpenRectangle) {
    // Message 2: the point against the rectangle (10, 20, 30, 40).
    struct PointCase {
        Point pt;
        int32 hit;
    };
    for (const PointCase &c : {PointCase{{10, 20}, 1}, PointCase{{29, 39}, 1}, PointCase{{30, 25}, 0},
                               PointCase{{15, 40}, 0}, PointCase{{9, 25}, 0}}) {
        Block b;
        b.p.pt = c.pt;
        EXPECT_EQ(Send(kPiccPtHit, b), 0);
        EXPECT_EQ(b.p.result, c.hit) << c.pt.v << "," << c.pt.h;
    }
    // Message 3: the second rectangle meets the first.
    struct RectCase {
        Rect other;
        int32 meets;
    };
    for (const RectCase &c : {RectCase{{0, 0, 11, 21}, 1}, RectCase{{0, 0, 10, 40}, 0},
                              RectCase{{29, 39, 50, 50}, 1}, RectCase{{15, 40, 20, 50}, 0}}) {
        Block b;
        b.other = c.other;
        EXPECT_EQ(Send(kPiccRectHit, b), 0);
        EXPECT_EQ(b.p.result, c.meets) << c.other.top << "," << c.other.left;
    }
    // Message 4: the natural bounds.
    Block bounds;
    EXPECT_EQ(Send(kPiccDefaultBounds, bounds), 0);
    EXPECT_EQ(bounds.rect, (Rect{0, 0, 32, 32}));
    // Message 7: a rectangle that never claims to cover its area, even in
    // two real colours.
    Block shape;
    EXPECT_EQ(Send(kPiccGetShape, shape), 0);
    EXPECT_EQ(shape.p.shape, 0);
    EXPECT_EQ(shape.p.result, 0);
    // Message 10: no instance data, whatever the version.
    Block data;
    EXPECT_EQ(Send(kPiccHasData, data), 0);
    EXPECT_EQ(data.p.result, 0);
}

TEST_F(PiccDefault, OtherMessagesAreInternalErrors) {
    for (int32 message : {8, 9, int32(kPiccSaveData), int32(kPiccLoadData), int32(kPiccGetPoints),
                          int32(kPiccSetPoints), 15, -1}) {
        Block b, untouched;
        EXPECT_TRUE(AssertsIn("piccdefault", [&] { EXPECT_EQ(Send(message, b), 0); })) << message;
        EXPECT_EQ(b.p.result, 77) << message;
        EXPECT_EQ(b.rect, untouched.rect) << message;
    }
}

TEST_F(PiccDefault, AnImageOfItAnswersTheImageManagersQueries) {
    ImageID picc = 0;
    ASSERT_EQ(ICreatePicc(PiccDefaultProc, 0x400, &picc), mgNoErr);
    Rect r = {5, 5, 5, 5};
    IGetRect(picc, &r);
    EXPECT_EQ(r, (Rect{0, 0, 32, 32}));
    const Rect at = {100, 200, 110, 220};
    Point in = {105, 219}, out = {110, 205};
    EXPECT_EQ(IPtInImage(&in, picc, &at), 1);
    EXPECT_EQ(IPtInImage(&out, picc, &at), 0);
    EXPECT_EQ(IPtInImage(&in, picc, nullptr), 0);
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    int32 opaque = -1;
    EXPECT_EQ(IGetShape(picc, &opaque, &colours), 0);
    EXPECT_EQ(opaque, 0);
    // It keeps no control points.
    Rect pts = {};
    EXPECT_TRUE(AssertsIn("piccdefault", [&] { EXPECT_EQ(IGetPoints(picc, &pts), 0); }));
    // A copy answers the same.
    ImageID copy = 0;
    ASSERT_EQ(IImageToImage(picc, &copy), mgNoErr);
    EXPECT_EQ(IPtInImage(&in, copy, &at), 1);
    // Id 0, and images of other kinds, reach no procedure.
    PiccParams params{};
    params.result = 5;
    EXPECT_EQ(ICallPiccCallback(0, kPiccHasData, &params), mgErrNotSupported);
    ImageID window = 0;
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    EXPECT_EQ(ICallPiccCallback(window, kPiccHasData, &params), mgErrNotSupported);
    EXPECT_EQ(params.result, 5);
    EXPECT_EQ(ICallPiccCallback(picc, kPiccHasData, &params), mgNoErr);
    EXPECT_EQ(params.result, 0);
}

// ---- Pixels ----

class PiccDefaultPixels : public XPortScreens {};

TEST_P(PiccDefaultPixels, ItPaintsTheBackgroundAndFramesInTheForeground) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    struct Case {
        const char *what;
        DColor frame, fill;
        DColor wantFrame, wantFill;
    };
    const Case cases[] = {
        {"given colours", bw ? kBlack : kRed, bw ? kWhite : kBlue, bw ? kBlack : kRed, bw ? kWhite : kBlue},
        {"no background is black", bw ? kBlack : kRed, kDColorNone, bw ? kBlack : kRed, kBlack},
        {"no foreground is white", kDColorNone, bw ? kWhite : kBlue, kWhite, bw ? kWhite : kBlue},
        {"neither", kDColorNone, kDColorNone, kWhite, kBlack},
    };
    Rect target = {10, 20, 30, 50};
    for (const Case &c : cases) {
        // Around it a colour that is not the frame's.
        const DColor outside = !bw ? 0x00FF00 : c.wantFrame == kBlack ? kWhite : kBlack;
        FillRaw(Rect{0, 0, kHeight, kWidth}, outside);
        PiccParams p{};
        p.rect = &target;
        p.frameColor = c.frame;
        p.fillColor = c.fill;
        uintptr_t storage[3] = {};
        EXPECT_EQ(PiccDefaultProc(kPiccDraw, storage, &p), 0);
        EXPECT_EQ(At(20, 10), Reading(c.wantFrame)) << c.what << ": top-left corner";
        EXPECT_EQ(At(49, 29), Reading(c.wantFrame)) << c.what << ": bottom-right corner";
        EXPECT_EQ(At(35, 10), Reading(c.wantFrame)) << c.what << ": top edge";
        EXPECT_EQ(At(21, 11), Reading(c.wantFill)) << c.what << ": inside the frame";
        EXPECT_EQ(At(48, 28), Reading(c.wantFill)) << c.what << ": inside the frame";
        EXPECT_EQ(At(19, 10), Reading(outside)) << c.what << ": left of it";
        EXPECT_EQ(At(50, 29), Reading(outside)) << c.what << ": right of it";
        EXPECT_EQ(At(20, 30), Reading(outside)) << c.what << ": below it";
        // The colours given stay as they were.
        EXPECT_EQ(p.frameColor, c.frame) << c.what;
        EXPECT_EQ(p.fillColor, c.fill) << c.what;
    }
}

TEST_P(PiccDefaultPixels, IDrawPassesAMissingColourOnForItToChoose) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    ImageID picc = 0;
    ASSERT_EQ(ICreatePicc(PiccDefaultProc, 0, &picc), mgNoErr);
    Rect target = {10, 20, 30, 50};
    // No background: the procedure paints it black (on a black-and-white
    // port the foreground is the block's black-and-white one).
    FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite);
    const DColorBlock noBack = {kRed, kDColorNone, kWhite, kBlack};
    IDraw(picc, nullptr, &target, &noBack);
    EXPECT_EQ(At(25, 20), Reading(kBlack));
    EXPECT_EQ(At(20, 10), Reading(bw ? kWhite : kRed));
    // No foreground: the frame is white.
    FillRaw(Rect{0, 0, kHeight, kWidth}, kBlack);
    const DColorBlock noFore = {kDColorNone, kBlue, kBlack, kBlack};
    IDraw(picc, nullptr, &target, &noFore);
    EXPECT_EQ(At(25, 20), Reading(bw ? kBlack : kBlue));
    EXPECT_EQ(At(20, 10), Reading(kWhite));
    EXPECT_EQ(At(19, 10), Reading(kBlack));
}

TEST_P(PiccDefaultPixels, ItIsSolidOnlyWhenDrawnAndItsFillIsTheChosenBackground) {
    ASSERT_TRUE(Start(GetParam()));
    const bool bw = GetParam().oneBit;
    ImageID picc = 0;
    ASSERT_EQ(ICreatePicc(PiccDefaultProc, 0, &picc), mgNoErr);
    const Rect r = {5, 5, 25, 45};
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    // It does not claim to cover its rectangle, so without a mask it is not
    // solid; drawn, it paints every pixel.
    int32 solid = -1;
    EXPECT_EQ(IIsSolid(picc, &r, &colours, nullptr, &solid), mgNoErr);
    EXPECT_EQ(solid, 0);
    UHandle mask = reinterpret_cast<UHandle>(uintptr_t(8));
    EXPECT_EQ(IIsSolid(picc, &r, &colours, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(mask, nullptr);
    // Both colours missing: nothing is drawn, nothing covered.
    const DColorBlock none = {kDColorNone, kDColorNone, kBlack, kWhite};
    EXPECT_EQ(IIsSolid(picc, &r, &none, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 0);
    ASSERT_NE(mask, nullptr);
    const int32 size = AZGetHandleSize(mask);
    EXPECT_EQ(size, 20 * 6);
    int32 set = 0;
    for (int32 i = 0; i < size; i++)
        for (int b = 0; b < 8; b++) set += ((*mask)[i] >> b) & 1;
    EXPECT_EQ(set, 20 * 8) << "only the padding of each row";
    AZDisposeHandle(mask);
    // Its fill colour is the background chosen for the port.
    DColorBlock fill = colours;
    EXPECT_EQ(IGetFillColor(picc, &fill), mgNoErr);
    EXPECT_EQ(fill.back, bw ? kWhite : kBlue);
}

INSTANTIATE_TEST_SUITE_P(Screens, PiccDefaultPixels, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

}  // namespace
