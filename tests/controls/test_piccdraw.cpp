// The built-in panel graphics on a display: each shape procedure's fill and
// frame on pixmap ports of 24, 16 and 8 bits, colours that are not painted,
// every graphic of the table drawing nothing in two missing colours, the
// bases' placeholder and its drawing order on a recording port, and what
// the image manager's drawing, solidity test and fill colour make of a
// graphic.
#include <string>
#include <vector>

#include "controls/picc.h"
#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/hostshape.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/controls/picctest.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(files);

namespace {

constexpr DColor kGray = 0x7F7F7F;

// The rectangle every graphic is drawn into: 32 x 32, centre (26, 36).
const Rect kTarget = {10, 20, 42, 52};

// Sends the draw message straight to the procedure with the style word.
void Draw(PiccProc proc, uint32 style, DColor frame, DColor fill, Rect r = kTarget) {
    Storage s(style);
    PiccParams p{};
    p.rect = &r;
    p.frameColor = frame;
    p.fillColor = fill;
    proc(kPiccDraw, s.words, &p);
}

// The colour a pixel must read, or kUntouched for the background.
constexpr DColor kUntouched = -1;

class PiccPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        savedColours_ = gMGColorSettings;
        savedConfig_ = gMGConfigSettings;
    }
    void TearDown() override {
        gMGColorSettings = savedColours_;
        gMGConfigSettings = savedConfig_;
        XPortScreens::TearDown();
    }
    uint32_t Want(DColor c) { return Reading(c == kUntouched ? kGreen : c); }
    void Clear() { FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen); }
    // The port's pixel values as they are, for telling whether anything
    // changed (much faster than reading colours at 8 bits).
    std::vector<unsigned long> Raw() {
        std::vector<unsigned long> out;
        XImage *image = XGetImage(display(), pixmap_, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return out;
        for (int v = 0; v < kHeight; v++)
            for (int h = 0; h < kWidth; h++) out.push_back(XGetPixel(image, h, v));
        XDestroyImage(image);
        return out;
    }

private:
    MGColorSettings savedColours_{};
    MGConfigSettings savedConfig_{};
};

// Drawn in frame red and fill blue on green: the colour at the centre of
// the rectangle and at a point of its outline.
struct PixelCase {
    const char *name;
    PiccProc proc;
    uint32 style;
    DColor centre;
    Point edge;
    DColor edgeColour;
};
#define PIXELS(proc, style, centre, v, h, edge) PixelCase{#proc, proc, style, centre, {v, h}, edge}
const PixelCase kPixelCases[] = {
    PIXELS(PiccRect, 0x4201, kBlue, 10, 20, kRed),
    PIXELS(PiccRect, 0x2C4400, kBlue, 41, 51, kRed),  // shaded
    PIXELS(PiccThinRect, 0x4400, kBlue, 41, 20, kRed),
    PIXELS(PiccRectFrame, 0x200, kUntouched, 10, 20, kRed),
    PIXELS(PiccRectFrame, 0x201, kUntouched, 11, 21, kBlue),  // inside the band
    PIXELS(PiccOval, 0x4201, kBlue, 10, 36, kRed),
    PIXELS(PiccOvalFrame, 0x200, kUntouched, 41, 36, kRed),
    PIXELS(PiccHalfOval, 0x14200, kBlue, 26, 20, kRed),
    PIXELS(PiccHalfOval, 0x84200, kBlue, 41, 36, kRed),
    PIXELS(PiccRndRect, 0x4201, kBlue, 10, 36, kRed),
    PIXELS(PiccOblong, 0xC4201, kBlue, 26, 20, kRed),
    PIXELS(PiccThickRectFrame, 0x400, kUntouched, 13, 36, kBlue),
    PIXELS(PiccThickOvalFrame, 0x400, kUntouched, 10, 36, kRed),
    PIXELS(PiccDlgRadio, 1, kWhite, 10, 36, kBlack),
    PIXELS(PiccInsetWhiteBox, 0, kWhite, 11, 21, kBlack),
    PIXELS(PiccInsetWhiteBox, 0, kWhite, 10, 20, kUntouched),
    PIXELS(PiccWhiteBox, 0, kWhite, 10, 20, kBlack),
    PIXELS(PiccDlgCheckBox, 1, kWhite, 41, 51, kBlack),
    PIXELS(PiccTri, 0x14200, kBlue, 10, 51, kRed),
    PIXELS(PiccTri, 0x14200, kBlue, 10, 20, kUntouched),
    PIXELS(PiccRightTri, 0x14200, kRed, 15, 45, kBlue),  // the centre lies on the slope
    PIXELS(PiccArrowRect, 0x14200, kBlue, 10, 20, kRed),
    PIXELS(PiccCheckBox, 0x4400, kBlue, 10, 20, kRed),
    PIXELS(PiccSwitch, 0x10000, kBlue, 10, 20, kRed),
    PIXELS(PiccSwitch, 0x40000, kBlue, 41, 51, kRed),
    PIXELS(PiccToggle, 0x40000, kBlue, 10, 20, kRed),
    PIXELS(PiccSquarePush, 0x4100, kBlue, 10, 20, kRed),
    PIXELS(PiccRoundPush, 0x4100, kBlue, 10, 36, kRed),
    PIXELS(PiccSlider, 0x14000, kBlue, 10, 20, kRed),
    PIXELS(PiccSlider, 0x44000, kBlue, 41, 20, kRed),
    PIXELS(PiccLEDButt, 0x4400, kBlue, 10, 20, kRed),
    PIXELS(PiccRoundLED, 0x400, kBlue, 26, 20, kRed),
    PIXELS(PiccSquareLED, 0x400, kBlue, 10, 20, kRed),
    PIXELS(PiccKnob, 0, kBlue, 26, 51, kRed),
    PIXELS(PiccRefNum, 0x1100, kBlue, 10, 20, kRed),
    PIXELS(PiccRefNum, 0x4400, kBlue, 10, 20, kRed),
    PIXELS(PiccPathGlyph, 0x4400, kBlue, 10, 20, kRed),
    PIXELS(PiccTagGlyph, 0x4000, kBlue, 10, 20, kRed),
    // On colour displays the button's frame is its fill colour.
    PIXELS(PiccGlyphButton, 0x4201, kBlue, 10, 20, kBlue),
    // A quarter and a pixel cut off on the right; frame and fill in the
    // frame colour.
    PIXELS(PiccSideRect, 0x14200, kRed, 10, 20, kRed),
    PIXELS(PiccSideRect, 0x14200, kRed, 26, 43, kUntouched),
    PIXELS(PiccSideRect, 0x24200, kRed, 26, 28, kUntouched),
    PIXELS(PiccDiamond, 0x4400, kBlue, 10, 20, kUntouched),
    PIXELS(PiccDlgButton, 2, kWhite, 10, 20, kBlack),
    PIXELS(PiccDlgRing, 0, kWhite, 10, 20, kBlack),
    PIXELS(PiccComboButton, 0x400, kBlue, 10, 20, kRed),
    PIXELS(PiccGrayFrame, 0, kUntouched, 10, 20, kGray),
    PIXELS(PiccHiliteBox, 0, kWhite, 10, 20, kRed),        // the highlighted-text colour, made red
    PIXELS(PiccMenuBarBox, 0, kBlue, 10, 20, kBlue),       // the menu bar's background, made blue
    PIXELS(PiccFramedMenuBarBox, 0, kBlue, 10, 20, kBlack),
};

TEST_P(PiccPixels, EachShapeFillsItsInsideAndFramesItsEdge) {
    ASSERT_TRUE(Start(GetParam()));
    gMGColorSettings.hiliteText = kRed;
    gMGConfigSettings.menubarBackground = kBlue;
    for (const PixelCase &c : kPixelCases) {
        Clear();
        Draw(c.proc, c.style, kRed, kBlue);
        EXPECT_EQ(At(36, 26), Want(c.centre)) << c.name << " " << std::hex << c.style << ": centre";
        EXPECT_EQ(At(c.edge.h, c.edge.v), Want(c.edgeColour))
            << c.name << " " << std::hex << c.style << ": at (" << std::dec << c.edge.v << ", " << c.edge.h << ")";
        // Nothing is painted outside the rectangle.
        EXPECT_EQ(At(19, 26), Want(kUntouched)) << c.name;
        EXPECT_EQ(At(52, 41), Want(kUntouched)) << c.name;
        EXPECT_EQ(At(36, 42), Want(kUntouched)) << c.name;
    }
}

TEST_P(PiccPixels, AMissingColourIsNotPainted) {
    ASSERT_TRUE(Start(GetParam()));
    struct Case {
        PiccProc proc;
        uint32 style;
        Point edge;
    };
    const Case cases[] = {{PiccRect, 0x4201, {10, 20}}, {PiccOval, 0x4201, {10, 36}},
                          {PiccTri, 0x14200, {10, 51}}, {PiccRoundLED, 0x400, {26, 20}}};
    for (const Case &c : cases) {
        Clear();
        Draw(c.proc, c.style, kRed, kDColorNone);
        EXPECT_EQ(At(36, 26), Want(kUntouched)) << std::hex << c.style << " without fill";
        EXPECT_EQ(At(c.edge.h, c.edge.v), Want(kRed)) << std::hex << c.style << " without fill";
        Clear();
        Draw(c.proc, c.style, kDColorNone, kBlue);
        EXPECT_EQ(At(36, 26), Want(kBlue)) << std::hex << c.style << " without frame";
    }
}

TEST_P(PiccPixels, AnEmptyRectangleDrawsNothing) {
    ASSERT_TRUE(Start(GetParam()));
    Clear();
    const std::vector<unsigned long> before = Raw();
    ASSERT_FALSE(before.empty());
    for (const PixelCase &c : kPixelCases) {
        const std::string lines =
            DebugLinesOf([&] { Draw(c.proc, c.style, kRed, kBlue, Rect{10, 20, 10, 52}); });
        EXPECT_EQ(Raw(), before) << c.name;
        if (c.proc != PiccGrayFrame) {
            EXPECT_NE(lines.find("empty rect"), std::string::npos) << c.name;
        }
    }
}

TEST_P(PiccPixels, NoGraphicOfTheTableDrawsInTwoMissingColours) {
    ASSERT_TRUE(Start(GetParam()));
    Clear();
    const std::vector<unsigned long> before = Raw();
    ASSERT_FALSE(before.empty());
    const DColorBlock none = {kDColorNone, kDColorNone, kDColorNone, kDColorNone};
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        ImageID id = 0;
        ASSERT_EQ(ICreatePicc(gFPGraphicPiccs[i].proc, int32(gFPGraphicPiccs[i].style), &id), mgNoErr);
        IDraw(id, nullptr, &kTarget, &none);
        IRelease(id);
        ASSERT_EQ(Raw(), before) << "graphic " << i + kFPPiccFirst;
    }
}

// ---- The bases' placeholder ----

TEST_P(PiccPixels, ThePlaceholderShowsMissingColoursAsBlackAndWhite) {
    ASSERT_TRUE(Start(GetParam()));
    struct Case {
        PiccProc base;
        Point inside, outside;  // off the diagonals
    };
    const Case cases[] = {{PiccRectBase, {15, 40}, {9, 40}}, {PiccOvalBase, {15, 40}, {10, 25}}};
    for (const Case &c : cases) {
        Clear();
        Rect r = kTarget;
        PiccParams p{};
        p.rect = &r;
        p.frameColor = kDColorNone;
        p.fillColor = kDColorNone;
        uintptr_t words[3] = {};
        EXPECT_EQ(c.base(kPiccDraw, words, &p), 0);
        // The colours chosen are left in the block.
        EXPECT_EQ(p.fillColor, kBlack);
        EXPECT_EQ(p.frameColor, kWhite);
        EXPECT_EQ(At(c.inside.h, c.inside.v), Want(kBlack));
        EXPECT_EQ(At(c.outside.h, c.outside.v), Want(kUntouched));
        // Both diagonals, corner to corner, in the frame colour.
        for (Point on : {Point{10, 20}, Point{26, 36}, Point{41, 51}, Point{41, 20}, Point{10, 51}, Point{20, 41}})
            EXPECT_EQ(At(on.h, on.v), Want(kWhite)) << on.v << "," << on.h;
        // Given colours are used as they are.
        Clear();
        p.frameColor = kRed;
        p.fillColor = kBlue;
        c.base(kPiccDraw, words, &p);
        EXPECT_EQ(At(c.inside.h, c.inside.v), Want(kBlue));
        EXPECT_EQ(At(36, 26), Want(kRed));
    }
}

TEST_P(PiccPixels, IDrawPassesAMissingColourOnForTheGraphicToChoose) {
    ASSERT_TRUE(Start(GetParam()));
    ImageID id = 0;
    ASSERT_EQ(ICreatePicc(PiccRectBase, 0, &id), mgNoErr);
    Clear();
    const DColorBlock noBack = {kRed, kDColorNone, kWhite, kBlack};
    IDraw(id, nullptr, &kTarget, &noBack);
    EXPECT_EQ(At(40, 15), Want(kBlack));
    EXPECT_EQ(At(20, 10), Want(kRed));
    Clear();
    const DColorBlock noFore = {kDColorNone, kBlue, kBlack, kBlack};
    IDraw(id, nullptr, &kTarget, &noFore);
    EXPECT_EQ(At(40, 15), Want(kBlue));
    EXPECT_EQ(At(20, 10), Want(kWhite));
    EXPECT_EQ(At(19, 10), Want(kUntouched));
}

TEST_P(PiccPixels, SolidOnlyWhenTheGraphicSaysSoOrCoversItsRectangle) {
    ASSERT_TRUE(Start(GetParam()));
    ImageID base = 0, rect = 0, oval = 0;
    ASSERT_EQ(ICreatePicc(PiccRectBase, 0, &base), mgNoErr);
    ASSERT_EQ(ICreatePicc(PiccRect, 0x4401, &rect), mgNoErr);
    ASSERT_EQ(ICreatePicc(PiccOval, 0x4401, &oval), mgNoErr);
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    // The rectangle graphic paints every pixel in two colours and says so;
    // the base does not say so, but covers its rectangle when drawn; the
    // oval leaves its corners.
    int32 solid = -1;
    EXPECT_EQ(IIsSolid(rect, &kTarget, &colours, nullptr, &solid), mgNoErr);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(IIsSolid(base, &kTarget, &colours, nullptr, &solid), mgNoErr);
    EXPECT_EQ(solid, 0);
    UHandle mask = nullptr;
    EXPECT_EQ(IIsSolid(base, &kTarget, &colours, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(IIsSolid(oval, &kTarget, &colours, &mask, &solid), mgNoErr);
    EXPECT_EQ(solid, 0);
    ASSERT_NE(mask, nullptr);
    AZDisposeHandle(mask);
    // Its fill colour is the background chosen for the port.
    DColorBlock fill = colours;
    EXPECT_EQ(IGetFillColor(rect, &fill), mgNoErr);
    EXPECT_EQ(fill.back, kBlue);
}

INSTANTIATE_TEST_SUITE_P(Screens, PiccPixels, ::testing::Values(kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]),
                         ScreenParamName);

// ---- Drawing order ----

std::vector<int32> gOps;
void RecordOpcode(const DRecordedOp *op) { gOps.push_back(op->opcode); }

class PiccRecording : public XPortTest {
protected:
    void TearDown() override {
        DRecordRestoreHooks(DRecordDefaultHooks());
        XPortTest::TearDown();
    }
    // Makes a recorded picture the port and sends its operations' opcodes
    // to gOps.
    void Record() {
        const Rect frame = {0, 0, 100, 100};
        ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture_), mgNoErr);
        ISetGPort(picture_, Handle());
        ASSERT_TRUE(gPort.recording);
        DRecordSetHooks(DRecordHooks{RecordOpcode});
        gOps.clear();
    }
    ImageID picture_ = 0;
};

TEST_F(PiccRecording, ThePlaceholderPaintsThenFramesThenDrawsTheDiagonals) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    ASSERT_NO_FATAL_FAILURE(Record());
    Draw(PiccRectBase, 0, kRed, kBlue);
    Draw(PiccOvalBase, 0, kRed, kBlue);
    const std::vector<int32> diagonals = {kDOpMoveTo, kDOpLineTo, kDOpMoveTo, kDOpLineTo};
    std::vector<int32> want = {kDOpPaintRect, kDOpFrameRect};
    want.insert(want.end(), diagonals.begin(), diagonals.end());
    want.insert(want.end(), {kDOpPaintOval, kDOpFrameOval});
    want.insert(want.end(), diagonals.begin(), diagonals.end());
    std::vector<int32> shapes;
    for (int32 op : gOps)
        if (op >= kDOpMoveTo && op <= kDOpPaintOval) shapes.push_back(op);
    EXPECT_EQ(shapes, want);
}

TEST_F(PiccRecording, AGraphicWithoutInstanceDataIsRecordedAsAReferenceToItsImage) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    ImageID id = 0;
    ASSERT_EQ(ICreatePicc(PiccRect, 0x4401, &id), mgNoErr);
    ASSERT_NO_FATAL_FAILURE(Record());
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    IDraw(id, nullptr, &kTarget, &colours);
    EXPECT_EQ(gOps, std::vector<int32>{kPictOpImage});
}

}  // namespace
