// Hit tests and shapes of images without a display: points against icon
// masks (scaled to the rectangle drawn at), picture callbacks and plain
// rectangles; the rectangle an icon's mask covers; the shape, control
// points and messages a picture callback is sent; and the answers of the
// solidity test that need no drawing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/graphics/imagetest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A picture callback that records what it is sent and answers from a
// script: result and shape for every message, the points of 13, the
// bounds written by 14, and its own return value.
struct PiccScript {
    // The callback copies this into the params on every message, so each function under test reads
    // it as its own answer: a hit for IPtInImage, opacity for IGetShape.
    int32 result = 0;
    int32 shape = 0;
    // Points are v before h and rectangles are top, left, bottom, right throughout, so {1, 2, 3,
    // 4} has its top at 1 and its left at 2.
    Rect pts = {0, 0, 0, 0};
    Rect newBounds = {0, 0, 0, 0};
    // The procedure's own return value, separate from result. The control point calls hand it back
    // unchanged, while hits and shapes are read from the params.
    int32 returns = 0;
};
// One message as it arrived. The params are a shallow copy, so params.rect still points at the
// caller's rectangle and is good for comparing addresses, while rect holds the values.
struct PiccCall {
    int32 message;
    PiccParams params;
    Rect rect;  // *params.rect when it was set
};
// The callback is a plain function with no access to the fixture, so its script and its log are
// globals. A test fills gScript, calls the image function, then reads gCalls.
PiccScript gScript;
std::vector<PiccCall> gCalls;

int32 ScriptedPicc(int32 message, uintptr_t *, PiccParams *p) {
    // Logged before anything is answered, because message 14 overwrites *p->rect below and the log
    // must hold what was sent. The -1 rectangle marks a message that came without one.
    gCalls.push_back({message, *p, p->rect ? *p->rect : Rect{-1, -1, -1, -1}});
    p->result = gScript.result;
    p->shape = gScript.shape;
    if (message == kPiccGetPoints) p->pts = gScript.pts;
    if (message == kPiccSetPoints && p->rect) *p->rect = gScript.newBounds;
    return gScript.returns;
}

class ImageHits : public ::testing::Test {
protected:
    void SetUp() override {
        // The image table has to exist before the family and the callback image are created below.
        IInit(32);
        // Both globals outlive a test, so they are reset here; otherwise answers and calls from an
        // earlier test would show up in the next one's counts.
        gScript = PiccScript{};
        gCalls.clear();
        // The mask covers rows 4-27 and columns 2-29, but for a hole at
        // (h 10, v 12).
        TestIconRows(mask_, 4, 2, 28, 30);
        // A row is 4 bytes, so this is row 12's second byte, covering columns 8-15. Its top bit
        // 0x80 is column 8, which makes 0x20 column 10.
        mask_[12 * 4 + 1] &= uint8(~0x20);
        // No rows are set, so the icon's own bits are all clear. A hit on this family can
        // therefore only come from the mask.
        TestIconRows(icon_, 0, 0, 0, 0);
        family_ = TestIconFamily(icon_, mask_);
        ASSERT_NE(family_, 0);
        ASSERT_EQ(ICreatePicc(ScriptedPicc, 5, &picc_), mgNoErr);
    }
    void TearDown() override { IFinish(); }

    uint8 mask_[kIconDataSize];
    uint8 icon_[kIconDataSize];
    ImageID family_ = 0;
    ImageID picc_ = 0;
};

// ---- Points ----

TEST_F(ImageHits, APointHitsAFamilyWhereItsMaskIsSetScaledToTheRectangle) {
    struct Case {
        const char *what;
        Point pt;
        // False passes a null rectangle, which leaves the point in icon coordinates; at is then
        // unused.
        bool drawn;
        Rect at;
        bool hit;
        Point after;  // the point as the caller reads it afterwards
    };
    // The mapping subtracts the rectangle's corner, then scales by 32 over its side. Doubled, (24,
    // 21) becomes (12, 10), as 21 / 2 drops its half; in a 16-pixel square, (10, 8) becomes (20,
    // 16). A side of zero has no scale, so only the corner is subtracted and (110, 105) gives (10,
    // 5).
    const Case cases[] = {
        {"icon coordinates", {5, 5}, false, {}, true, {5, 5}},
        {"outside the mask", {3, 5}, false, {}, false, {3, 5}},
        {"the hole", {12, 10}, false, {}, false, {12, 10}},
        {"past the icon", {5, 32}, false, {}, false, {5, 32}},
        {"doubled: (10, 10) is mask pixel (5, 5)", {10, 10}, true, {0, 0, 64, 64}, true, {5, 5}},
        {"doubled: the hole", {24, 21}, true, {0, 0, 64, 64}, false, {12, 10}},
        {"moved only", {104, 102}, true, {100, 100, 132, 132}, true, {4, 2}},
        {"moved only, above the mask", {103, 102}, true, {100, 100, 132, 132}, false, {3, 2}},
        {"zero-sized sides are not scaled", {110, 105}, true, {100, 100, 100, 100}, true, {10, 5}},
        {"halved", {10, 8}, true, {0, 0, 16, 16}, true, {20, 16}},
    };
    for (const Case &c : cases) {
        // A copy, because IPtInImage writes the mapped point back through its argument, even on a
        // miss.
        Point p = c.pt;
        EXPECT_EQ(IPtInImage(&p, family_, c.drawn ? &c.at : nullptr) != 0, c.hit) << c.what;
        EXPECT_EQ(p.v, c.after.v) << c.what;
        EXPECT_EQ(p.h, c.after.h) << c.what;
    }
}

TEST_F(ImageHits, TheCornerOfAnOpaqueMaskIsAHit) {
    uint8 full[kIconDataSize];
    TestIconRows(full, 0, 0, 32, 32);
    const ImageID opaque = TestIconFamily(icon_, full);
    for (Point p : {Point{0, 0}, Point{31, 31}}) EXPECT_TRUE(IPtInImage(&p, opaque, nullptr));
    for (Point p : {Point{-1, 0}, Point{0, 32}}) EXPECT_FALSE(IPtInImage(&p, opaque, nullptr));
    // Just left of or above a doubled icon is not its first column or row.
    const Rect doubled = {0, 0, 64, 64};
    // Halving -1 with C++ division truncates to 0, which would land on the first column or row of
    // this opaque mask and count as a hit. The point must stay at -1 instead.
    Point left = {10, -1}, above = {-1, 10};
    EXPECT_FALSE(IPtInImage(&left, opaque, &doubled));
    EXPECT_FALSE(IPtInImage(&above, opaque, &doubled));
    EXPECT_EQ(left.h, -1);
    EXPECT_EQ(above.v, -1);
}

TEST_F(ImageHits, OtherImagesAreHitInsideTheirRectangle) {
    // A family without a mask, a picture at its frame: the rectangle decides
    // and the point is left alone.
    const ImageID bare = TestIconFamily(icon_, nullptr);
    ImageID pict = 0;
    const Rect frame = {10, 20, 30, 40};
    ASSERT_EQ(ICreatePict(nullptr, &frame, 8, nullptr, 0, &pict), mgNoErr);
    struct Case {
        ImageID id;
        Point pt;
        const Rect *at;
        bool hit;
    };
    const Rect at = {100, 100, 110, 110};
    // Top and left edges are inside, bottom and right are outside: with the frame {10, 20, 30,
    // 40}, h 39 hits and h 40 misses. A rectangle passed in replaces the image's own, so (15, 25)
    // misses once the picture is placed at 100.
    const Case cases[] = {
        {bare, {31, 31}, nullptr, true},   {bare, {32, 0}, nullptr, false},
        {bare, {105, 100}, &at, true},     {bare, {5, 5}, &at, false},
        {pict, {10, 20}, nullptr, true},   {pict, {30, 20}, nullptr, false},
        {pict, {10, 39}, nullptr, true},   {pict, {10, 40}, nullptr, false},
        {pict, {109, 109}, &at, true},     {pict, {15, 25}, &at, false},
    };
    for (const Case &c : cases) {
        Point p = c.pt;
        EXPECT_EQ(IPtInImage(&p, c.id, c.at) != 0, c.hit) << c.id << " " << c.pt.v << "," << c.pt.h;
        EXPECT_EQ(p.v, c.pt.v);
        EXPECT_EQ(p.h, c.pt.h);
    }
}

TEST_F(ImageHits, APictureCallbackAnswersTheHitOnlyWithARectangle) {
    // The script would answer a hit, so the 0 below shows that without a rectangle the callback
    // isn't consulted at all.
    gScript.result = 1;
    Point p = {7, 8};
    EXPECT_EQ(IPtInImage(&p, picc_, nullptr), 0);
    EXPECT_TRUE(gCalls.empty());
    Rect at = {1, 2, 30, 40};
    EXPECT_EQ(IPtInImage(&p, picc_, &at), 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].message, kPiccPtHit);
    EXPECT_EQ(gCalls[0].rect, at);
    EXPECT_EQ(gCalls[0].params.pt.v, 7);
    EXPECT_EQ(gCalls[0].params.pt.h, 8);
    gScript.result = 0;
    EXPECT_EQ(IPtInImage(&p, picc_, &at), 0);
}

TEST_F(ImageHits, ABadIdHitsNothing) {
    Point p = {0, 0};
    EXPECT_TRUE(AssertsIn("imagehit", [&] { EXPECT_EQ(IPtInImage(&p, 0, nullptr), 0); }));
    // The fixture creates only two images, so 31 is an id that no image has been given.
    EXPECT_TRUE(AssertsIn("imagehit", [&] { EXPECT_EQ(IPtInImage(&p, 31, nullptr), 0); }));
}

// ---- The rectangle an icon covers ----

TEST_F(ImageHits, TheIconRectangleIsTheMasksBoundsScaledAndMoved) {
    uint8 empty[kIconDataSize], dot[kIconDataSize];
    TestIconRows(empty, 0, 0, 0, 0);
    // Only row 31, column 0 is set. This catches a search for the bounds that stops before the
    // last row or mixes up rows and columns.
    TestIconRows(dot, 31, 0, 32, 1);
    const ImageID blank = TestIconFamily(icon_, empty);
    const ImageID corner = TestIconFamily(icon_, dot);
    const ImageID bare = TestIconFamily(icon_, nullptr);
    struct Case {
        const char *what;
        ImageID id;
        bool drawn;
        Rect at;
        Rect want;
    };
    // Each axis scales on its own. {10, 20, 74, 36} is 64 high and 16 wide, so the mask's {4, 2,
    // 28, 30} becomes top 10 + 8, left 20 + 1, bottom 10 + 56 and right 20 + 15. Zero-sized sides
    // only move it. An empty mask gives an empty rectangle at 32, and no mask gives the whole
    // rectangle.
    const Case cases[] = {
        {"icon coordinates", family_, false, {}, {4, 2, 28, 30}},
        {"drawn at its size", family_, true, {100, 100, 132, 132}, {104, 102, 128, 130}},
        {"doubled and halved", family_, true, {10, 20, 74, 36}, {18, 21, 66, 35}},
        {"zero-sized", family_, true, {10, 20, 10, 20}, {14, 22, 38, 50}},
        {"one pixel in the corner", corner, false, {}, {31, 0, 32, 1}},
        {"an empty mask", blank, false, {}, {32, 32, 32, 32}},
        {"no mask", bare, true, {5, 6, 37, 38}, {5, 6, 37, 38}},
    };
    for (const Case &c : cases) {
        // Values no case expects, so a call that succeeds without writing its answer is caught.
        Rect out = {-9, -9, -9, -9};
        EXPECT_EQ(IGetIconRect(c.id, c.drawn ? &c.at : nullptr, &out), mgNoErr) << c.what;
        EXPECT_EQ(out, c.want) << c.what;
    }
    // The output is optional: with null, the return value alone tells whether the image has an
    // icon rectangle.
    EXPECT_EQ(IGetIconRect(family_, nullptr, nullptr), mgNoErr);
}

TEST_F(ImageHits, OnlyIconFamiliesHaveAnIconRectangle) {
    const ImageID icon = TestIconImage(kImageICON, icon_);
    Rect out = {1, 2, 3, 4};
    EXPECT_EQ(IGetIconRect(icon, nullptr, &out), mgErrGeneric);
    EXPECT_EQ(IGetIconRect(picc_, nullptr, &out), mgErrGeneric);
    EXPECT_EQ(IGetIconRect(picc_, nullptr, nullptr), mgErrGeneric);
    EXPECT_TRUE(AssertsIn("imagehit", [&] { EXPECT_EQ(IGetIconRect(0, nullptr, &out), mgErrGeneric); }));
    // None of the refusals above may touch the caller's rectangle.
    EXPECT_EQ(out, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(gCalls.empty());
}

// ---- What a picture callback is asked ----

TEST_F(ImageHits, TheShapeIsAskedWithTheColoursAndNoRectangle) {
    gScript.shape = kPiccShapeOval;
    gScript.result = 1;
    const DColorBlock colours = {0xFF0000, 0x00FF00, 0, 0xFFFFFF};
    int32 opaque = -1;
    EXPECT_EQ(IGetShape(picc_, &opaque, &colours), kPiccShapeOval);
    EXPECT_EQ(opaque, 1);
    // Both the opacity answer and the colours may be null. The callback is still asked, and it
    // then sees both colours as 0.
    EXPECT_EQ(IGetShape(picc_, nullptr, nullptr), kPiccShapeOval);
    ASSERT_EQ(gCalls.size(), 2u);
    for (const PiccCall &c : gCalls) {
        EXPECT_EQ(c.message, kPiccGetShape);
        EXPECT_EQ(c.params.rect, nullptr);
    }
    EXPECT_EQ(gCalls[0].params.frameColor, 0xFF0000);
    EXPECT_EQ(gCalls[0].params.fillColor, 0x00FF00);
    EXPECT_EQ(gCalls[1].params.frameColor, 0);
    EXPECT_EQ(gCalls[1].params.fillColor, 0);
    // Other kinds have shape 0 and leave the answer alone.
    opaque = -1;
    EXPECT_EQ(IGetShape(family_, &opaque, &colours), 0);
    EXPECT_EQ(IGetShape(0, &opaque, &colours), 0);
    EXPECT_EQ(opaque, -1);
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(ImageHits, ControlPointsGoThroughMessages13And14WithTheProceduresAnswer) {
    gScript.pts = Rect{1, 2, 3, 4};
    gScript.newBounds = Rect{10, 20, 30, 40};
    // An arbitrary number that is no answer of the image code itself, so finding it below shows
    // the procedure's return value is passed through.
    gScript.returns = 9;
    Rect pts = {};
    EXPECT_EQ(IGetPoints(picc_, &pts), 9);
    EXPECT_EQ(pts, (Rect{1, 2, 3, 4}));
    const Rect set = {5, 6, 7, 8};
    Rect bounds = {};
    EXPECT_EQ(ISetPoints(picc_, &set, &bounds), 9);
    EXPECT_EQ(bounds, (Rect{10, 20, 30, 40}));
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].message, kPiccGetPoints);
    EXPECT_EQ(gCalls[1].message, kPiccSetPoints);
    EXPECT_EQ(gCalls[1].params.pts, set);
    // The callback gets the caller's own rectangle rather than a copy, so the bounds it writes
    // arrive without a copy back.
    EXPECT_EQ(gCalls[1].params.rect, &bounds);
    // Other kinds, and id 0, are refused before any call.
    pts = Rect{-1, -1, -1, -1};
    EXPECT_EQ(IGetPoints(family_, &pts), mgErrNotSupported);
    EXPECT_EQ(ISetPoints(family_, &set, &bounds), mgErrNotSupported);
    EXPECT_EQ(IGetPoints(0, &pts), mgErrNotSupported);
    // The low 16 bits of this id are zero, so it must not be taken for a valid entry after being
    // cut to 16 bits.
    EXPECT_EQ(ISetPoints(0x10000, &set, &bounds), mgErrNotSupported);
    EXPECT_EQ(pts, (Rect{-1, -1, -1, -1}));
    EXPECT_EQ(gCalls.size(), 2u);
}

// ---- Solid without drawing ----

TEST_F(ImageHits, SomeImagesAreSolidOrNotWithoutDrawing) {
    // Only its address is used, as a current window that isn't null; IIsSolid reports an argument
    // error without one.
    static int dummyWindow;
    gCurWind = reinterpret_cast<WindHandle>(&dummyWindow);
    const ImageID pixmap = TestPixmapImage(Rect{0, 0, 10, 10}, 24, 0);
    const DColorBlock colours = {0x000000, 0xFFFFFF, 0, 0xFFFFFF};
    const DColorBlock none = {kDColorNone, kDColorNone, 0, 0xFFFFFF};
    const Rect r = {0, 0, 20, 20}, empty = {5, 5, 5, 30};
    // A handle that is neither null nor real, so the check below can tell that IIsSolid cleared
    // the caller's mask itself. It must never be dereferenced.
    UHandle junk = reinterpret_cast<UHandle>(uintptr_t(8));
    struct Case {
        const char *what;
        ImageID id;
        const Rect *r;
        const DColorBlock *colours;
        PiccScript script;
        bool askMask;
        int32 solid;
    };
    PiccScript opaqueRect{}, opaqueOval{};
    opaqueRect.result = 1;
    opaqueOval.result = 1;
    opaqueOval.shape = kPiccShapeOval;
    // A callback is solid only if it says it paints everything and its shape is the rectangle,
    // shape 0: the oval fails on shape, the empty script on result. The pixmap is solid even with
    // no colours, while the family with no colours is not.
    const Case cases[] = {
        {"id 0", 0, &r, &colours, {}, true, 0},
        {"an empty rectangle", family_, &empty, &colours, {}, true, 0},
        {"a pixmap", pixmap, &r, &none, {}, true, 1},
        {"a rectangle its procedure paints", picc_, &r, &colours, opaqueRect, true, 1},
        {"an oval", picc_, &r, &colours, opaqueOval, false, 0},
        {"a callback that does not paint its rectangle", picc_, &r, &colours, {}, false, 0},
        {"no colours", family_, &r, &none, {}, false, 0},
    };
    for (const Case &c : cases) {
        gScript = c.script;
        int32 solid = -1;
        UHandle mask = junk;
        EXPECT_EQ(IIsSolid(c.id, c.r, c.colours, c.askMask ? &mask : nullptr, &solid), mgNoErr) << c.what;
        EXPECT_EQ(solid, c.solid) << c.what;
        if (c.askMask) {
            EXPECT_EQ(mask, nullptr) << c.what;
        }
    }
    // The callbacks were asked their shape in the given colours.
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].message, kPiccGetShape);
    EXPECT_EQ(gCalls[0].params.fillColor, 0xFFFFFF);
    gCurWind = nullptr;
}

TEST_F(ImageHits, SolidityThatNeedsDrawingFailsWithoutADisplay) {
    static int dummyWindow;
    gCurWind = reinterpret_cast<WindHandle>(&dummyWindow);
    const DColorBlock colours = {0, 0xFFFFFF, 0, 0xFFFFFF};
    const Rect r = {0, 0, 20, 20};
    UHandle mask = reinterpret_cast<UHandle>(uintptr_t(8));
    int32 solid = -1;
    EXPECT_EQ(IIsSolid(family_, &r, &colours, &mask, &solid), mgErrImageMemory);
    // Failure still sets both outputs, to not solid and no mask, so a caller never reads the -1 or
    // the junk handle.
    EXPECT_EQ(solid, 0);
    EXPECT_EQ(mask, nullptr);
    // The temporary pixmap's entry is not left behind.
    for (ImageID id = 1; id <= gNImages; id++) {
        if (IIsImage(id)) {
            EXPECT_NE(IGetType(id), kImagePixmap) << id;
        }
    }
    gCurWind = nullptr;
    // Without a current window the same call becomes an internal error with a different code, and
    // solid is still answered as 0.
    EXPECT_TRUE(AssertsIn("imagehit", [&] { EXPECT_EQ(IIsSolid(family_, &r, &colours, &mask, &solid), mgErrArg); }));
    EXPECT_EQ(solid, 0);
}

}  // namespace
