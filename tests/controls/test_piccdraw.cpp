// The built-in panel graphics on a display: each shape procedure's fill and
// frame on pixmap ports of 24, 16 and 8 bits, colours that are not painted,
// every graphic of the table drawing nothing in two missing colours, the
// bases' placeholder and its drawing order on a recording port, and what
// the image manager's drawing, solidity test and fill colour make of a
// graphic.
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "controls/drawglobals.h"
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
        DisposePiccPens();
        gMGColorSettings = savedColours_;
        gMGConfigSettings = savedConfig_;
        XPortScreens::TearDown();
    }
    // Starts the screen's port with the graphics' pens, as the
    // application's start-up makes them.
    ::testing::AssertionResult Begin(const XPortScreen &screen) {
        ::testing::AssertionResult started = Start(screen);
        if (!started) return started;
        if (InitPiccPens() != mgNoErr) return ::testing::AssertionFailure() << "no pens";
        return ::testing::AssertionSuccess();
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

// The shades of the frame red and the fill blue: each channel halved, plus
// 0x80 for the light one.
constexpr DColor kLightRed = 0xFF8080, kDarkRed = 0x7F0000, kDarkerRed = 0x3F0000;
constexpr DColor kLightBlue = 0x8080FF, kDarkBlue = 0x00007F;
constexpr DColor kDialogGrey = 0xB3B3B3;

// Drawn in frame red and fill blue on green: the colour at the centre of
// the rectangle and at a point of its border.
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
    // Raised bevels: light red on the top and left.
    PIXELS(PiccRect, 0x4201, kBlue, 10, 20, kLightRed),
    PIXELS(PiccThinRect, 0x4400, kBlue, 41, 20, kRed),  // frame only: an outline
    PIXELS(PiccRectFrame, 0x200, kUntouched, 10, 20, kLightRed),
    PIXELS(PiccRectFrame, 0x201, kUntouched, 11, 21, kBlue),  // inside the band
    PIXELS(PiccOval, 0x4201, kBlue, 10, 36, kLightRed),
    PIXELS(PiccOvalFrame, 0x200, kUntouched, 41, 36, kDarkRed),
    PIXELS(PiccHalfOval, 0x14200, kBlue, 26, 20, kLightRed),
    PIXELS(PiccHalfOval, 0x84200, kBlue, 41, 36, kDarkRed),
    PIXELS(PiccRndRect, 0x4201, kBlue, 10, 36, kLightRed),
    PIXELS(PiccOblong, 0xC4201, kBlue, 26, 20, kLightRed),
    // Flat thick frames: the band in the fill, the inside in the frame.
    PIXELS(PiccThickRectFrame, 0x400, kRed, 13, 36, kBlue),
    PIXELS(PiccThickOvalFrame, 0x400, kRed, 10, 36, kRed),
    PIXELS(PiccDlgRadio, 1, kBlack, 10, 36, kBlack),  // the black dot of state 1
    PIXELS(PiccInsetWhiteBox, 0, kWhite, 11, 21, kBlack),
    PIXELS(PiccInsetWhiteBox, 0, kWhite, 10, 20, kUntouched),
    PIXELS(PiccWhiteBox, 0, kWhite, 10, 20, kBlack),
    PIXELS(PiccDlgCheckBox, 1, kBlack, 40, 50, kBlack),  // the cross through the centre
    PIXELS(PiccTri, 0x14200, kBlue, 10, 51, kLightRed),
    PIXELS(PiccTri, 0x14200, kBlue, 10, 20, kUntouched),
    PIXELS(PiccRightTri, 0x14200, kLightRed, 41, 36, kDarkRed),  // the centre lies on the slope
    // The arrow box's bevel is shaded from its fill; the arrow is solid.
    PIXELS(PiccArrowRect, 0x14200, kRed, 10, 20, kLightBlue),
    PIXELS(PiccCheckBox, 0x4400, kRed, 10, 20, kRed),
    // Switches: a sunken well in the fill's shades.
    PIXELS(PiccSwitch, 0x10000, kBlue, 10, 20, kDarkBlue),
    PIXELS(PiccSwitch, 0x40000, kBlue, 41, 51, kLightBlue),
    PIXELS(PiccToggle, 0x40000, kDarkerRed, 10, 30, kDarkRed),
    PIXELS(PiccSquarePush, 0x4100, kBlue, 10, 25, kLightRed),
    PIXELS(PiccSquarePush, 0x4100, kBlue, 10, 20, kUntouched),  // room for the extrusion
    PIXELS(PiccRoundPush, 0x4100, kBlue, 10, 38, kLightRed),
    PIXELS(PiccSlider, 0x14000, kDarkerRed, 10, 24, kDarkBlue),
    PIXELS(PiccSlider, 0x44000, kDarkRed, 41, 20, kUntouched),
    PIXELS(PiccLEDButt, 0x4400, kBlue, 10, 20, kLightRed),
    PIXELS(PiccRoundLED, 0x400, kBlue, 26, 20, kLightRed),
    PIXELS(PiccSquareLED, 0x400, kBlue, 10, 20, kLightRed),
    PIXELS(PiccKnob, 0, kBlue, 26, 51, kDarkRed),
    PIXELS(PiccRefNum, 0x1100, kUntouched, 10, 20, kLightRed),  // hollow
    PIXELS(PiccRefNum, 0x4400, kBlue, 10, 20, kRed),
    PIXELS(PiccPathGlyph, 0x4400, kRed, 10, 20, kRed),  // the centre on a square's frame
    PIXELS(PiccTagGlyph, 0x4000, kRed, 10, 20, kUntouched),
    // On colour displays the button's frame is its fill colour.
    PIXELS(PiccGlyphButton, 0x4201, kBlue, 10, 20, kLightBlue),
    // A quarter and a pixel cut off on the right; frame and fill in the
    // frame colour.
    PIXELS(PiccSideRect, 0x14200, kRed, 10, 20, kLightRed),
    PIXELS(PiccSideRect, 0x14200, kRed, 26, 43, kUntouched),
    PIXELS(PiccSideRect, 0x24200, kRed, 26, 28, kUntouched),
    PIXELS(PiccDiamond, 0x4400, kBlue, 10, 20, kUntouched),
    PIXELS(PiccDlgButton, 2, kDialogGrey, 10, 20, kBlack),
    PIXELS(PiccDlgRing, 0, kDialogGrey, 10, 20, kBlack),
    PIXELS(PiccComboButton, 0x400, kRed, 10, 20, kRed),
    PIXELS(PiccGrayFrame, 0, kUntouched, 10, 20, kGray),
    PIXELS(PiccHiliteBox, 0, kRed, 10, 20, kRed),        // flat in the highlighted-text colour, made red
    PIXELS(PiccMenuBarBox, 0, kBlue, 10, 20, kBlue),     // the menu bar's background, made blue
    PIXELS(PiccFramedMenuBarBox, 0, kBlue, 10, 20, kBlack),
};

TEST_P(PiccPixels, EachShapeFillsItsInsideAndFramesItsEdge) {
    ASSERT_TRUE(Begin(GetParam()));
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
    ASSERT_TRUE(Begin(GetParam()));
    struct Case {
        PiccProc proc;
        uint32 style;
        Point edge;
        DColor centreWithoutFill;
    };
    // The LED's bezel is painted in the frame colour under its lens.
    const Case cases[] = {{PiccRect, 0x4201, {10, 20}, kUntouched},
                          {PiccOval, 0x4201, {10, 36}, kUntouched},
                          {PiccTri, 0x14200, {10, 51}, kUntouched},
                          {PiccRoundLED, 0x400, {26, 20}, kRed}};
    for (const Case &c : cases) {
        Clear();
        Draw(c.proc, c.style, kRed, kDColorNone);
        EXPECT_EQ(At(36, 26), Want(c.centreWithoutFill)) << std::hex << c.style << " without fill";
        EXPECT_EQ(At(c.edge.h, c.edge.v), Want(kLightRed)) << std::hex << c.style << " without fill";
        Clear();
        Draw(c.proc, c.style, kDColorNone, kBlue);
        EXPECT_EQ(At(36, 26), Want(kBlue)) << std::hex << c.style << " without frame";
    }
}

TEST_P(PiccPixels, AnEmptyRectangleDrawsNothing) {
    ASSERT_TRUE(Begin(GetParam()));
    Clear();
    const std::vector<unsigned long> before = Raw();
    ASSERT_FALSE(before.empty());
    for (const PixelCase &c : kPixelCases) {
        const std::string lines =
            DebugLinesOf([&] { Draw(c.proc, c.style, kRed, kBlue, Rect{10, 20, 10, 52}); });
        EXPECT_EQ(Raw(), before) << c.name;
        // These few draw nothing without a word.
        if (c.proc != PiccGrayFrame && c.proc != PiccDlgCheckBox && c.proc != PiccDiamond &&
            c.proc != PiccComboButton && c.proc != PiccDlgRing) {
            EXPECT_NE(lines.find("empty rect"), std::string::npos) << c.name;
        }
    }
}

TEST_P(PiccPixels, NoGraphicOfTheTableDrawsInTwoMissingColours) {
    ASSERT_TRUE(Begin(GetParam()));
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
    ASSERT_TRUE(Begin(GetParam()));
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
    ASSERT_TRUE(Begin(GetParam()));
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
    ASSERT_TRUE(Begin(GetParam()));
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

// ---- Bevels, buttons, LEDs and shading through the built-in images ----

// Draws built-in graphic number n in frame red and fill blue into r.
void DrawBuiltIn(int32 n, const Rect &r, DColor frame = kRed, DColor fill = kBlue) {
    const FPGraphicPicc &g = gFPGraphicPiccs[n - kFPPiccFirst];
    ImageID id = 0;
    ASSERT_EQ(ICreatePicc(g.proc, int32(g.style), &id), mgNoErr);
    const DColorBlock colours = {frame, fill, kBlack, kWhite};
    IDraw(id, nullptr, &r, &colours);
    IRelease(id);
}

TEST_P(PiccPixels, ABevelOfTwoRingsWithItsCornerPixels) {
    ASSERT_TRUE(Begin(GetParam()));
    // Graphic 15 is raised with a bevel of 2, graphic 16 sunken: light red
    // and dark red swap sides. The two corners where they meet take the
    // frame colour itself.
    for (const auto &[n, topLeft, bottomRight] :
         {std::tuple{15, kLightRed, kDarkRed}, std::tuple{16, kDarkRed, kLightRed}}) {
        Clear();
        DrawBuiltIn(n, kTarget);
        for (int32 ring = 0; ring < 2; ring++) {
            EXPECT_EQ(At(30, 10 + ring), Want(topLeft)) << n << " top ring " << ring;
            EXPECT_EQ(At(20 + ring, 30), Want(topLeft)) << n << " left ring " << ring;
            EXPECT_EQ(At(30, 41 - ring), Want(bottomRight)) << n << " bottom ring " << ring;
            EXPECT_EQ(At(51 - ring, 30), Want(bottomRight)) << n << " right ring " << ring;
        }
        EXPECT_EQ(At(51, 10), Want(kRed)) << n;
        EXPECT_EQ(At(20, 41), Want(kRed)) << n;
        // The inside, two pixels in, is the fill.
        for (const Point p : {Point{12, 22}, Point{39, 49}, Point{26, 36}})
            EXPECT_EQ(At(p.h, p.v), Want(kBlue)) << n << " at " << p.v << ", " << p.h;
        EXPECT_EQ(At(19, 26), Want(kUntouched)) << n;
        EXPECT_EQ(At(52, 26), Want(kUntouched)) << n;
    }
}

// A bevelled rectangle too thin for its bevel (no side over three pixels)
// is its fill with the frame's colour in its top-right and bottom-left
// pixels, whatever its bevel width, raised or sunken, and whether the frame
// and fill colours differ or not: on seeded random rectangles.
TEST_P(PiccPixels, ARectangleTooThinForItsBevelIsItsFillWithTwoCorners) {
    ASSERT_TRUE(Begin(GetParam()));
    std::mt19937 random(42);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
    const DColor colours[] = {kRed, kBlue, kBlack, kWhite};
    for (int32 i = 0; i < 40; i++) {
        const int16 top = int16(pick(0, 50)), left = int16(pick(0, 80));
        const bool tall = pick(0, 1);
        const int16 thin = int16(pick(1, 3)), longSide = int16(pick(1, 12));
        const Rect r{top, left, int16(top + (tall ? longSide : thin)), int16(left + (tall ? thin : longSide))};
        const DColor frame = colours[pick(0, 3)], fill = pick(0, 1) ? frame : colours[pick(0, 3)];
        const uint32 style = uint32(pick(0, 1) ? 0x4200 : 0x4100) | uint32(pick(0, 3));
        SCOPED_TRACE(std::to_string(i));
        Clear();
        Draw(PiccRect, style, frame, fill, r);
        const std::vector<uint32_t> drawn = Read(Rect{0, 0, kHeight, kWidth});
        const uint32_t untouched = Want(kUntouched), framed = Want(frame), filled = Want(fill);
        for (int32 v = 0; v < kHeight; v++)
            for (int32 h = 0; h < kWidth; h++) {
                const bool inside = v >= r.top && v < r.bottom && h >= r.left && h < r.right;
                const bool corner = (v == r.top && h == r.right - 1) || (v == r.bottom - 1 && h == r.left);
                ASSERT_EQ(drawn[size_t(v * kWidth + h)], !inside ? untouched : corner ? framed : filled)
                    << "at h " << h << ", v " << v;
            }
    }
}

TEST_P(PiccPixels, ASquarePushButtonReleasedAndPressed) {
    ASSERT_TRUE(Begin(GetParam()));
    // Lit from above (0x2000): the cap stands out of the housing by the
    // full depth of 8 when released (graphic 53) and sinks to a quarter of
    // it when pressed (graphic 51); the lit band above the face shrinks
    // with it.
    const DColor lit = 0x8080FF;  // halfway from the fill to white
    Clear();
    DrawBuiltIn(53, kTarget);
    EXPECT_EQ(At(36, 17), Want(lit)) << "released: in the lit band";
    EXPECT_EQ(At(36, 30), Want(kBlue)) << "released: the face";
    EXPECT_EQ(At(36, 38), Want(kBlue)) << "released: the face below the housing";
    Clear();
    DrawBuiltIn(51, kTarget);
    EXPECT_EQ(At(36, 17), Want(kBlue)) << "pressed: the face";
    EXPECT_EQ(At(36, 38), Want(kUntouched)) << "pressed: nothing below the housing";
    // The housing's raised bevel either way, beside the face.
    for (int32 n : {53, 51}) {
        Clear();
        DrawBuiltIn(n, kTarget);
        EXPECT_EQ(At(30, 10), Want(kLightRed)) << n;
        EXPECT_EQ(At(21, 36), Want(kDarkRed)) << n;
    }
}

TEST_P(PiccPixels, ALitLEDShowsItsGlintInTheUpperLeft) {
    ASSERT_TRUE(Begin(GetParam()));
    Clear();
    DrawBuiltIn(83, kTarget);  // a round LED, lit
    EXPECT_EQ(At(36, 26), Want(kBlue));
    // The glint is a server arc of the light fill: looked for loosely, in
    // the lens's upper-left quarter and not in its lower-right one.
    auto count = [&](Rect area) {
        int32 n = 0;
        for (int32 v = area.top; v < area.bottom; v++)
            for (int32 h = area.left; h < area.right; h++) n += At(h, v) == Want(kLightBlue);
        return n;
    };
    EXPECT_GT(count(Rect{16, 26, 26, 36}), 0);
    EXPECT_EQ(count(Rect{27, 37, 38, 48}), 0);
    // The bezel between the rim and the lens is the frame colour.
    EXPECT_EQ(At(36, 11), Want(kRed));
}

TEST_P(PiccPixels, AShadedElbowRunsDarkLightMidAcrossItsArm) {
    ASSERT_TRUE(Begin(GetParam()));
    Clear();
    // Graphic 316: an elbow with its ends up and left, shaded. On 64 x 64
    // its horizontal arm covers rows 36 to 58 from column 20: dark at its
    // bottom, light in its middle, mid at its top.
    const Rect r = {0, 16, 64, 80};
    DrawBuiltIn(316, r);
    auto lightness = [&](int32 v) {
        // Averaged over a few columns: palette displays dither.
        int32 sum = 0;
        for (int32 h = 26; h < 34; h++) {
            const uint32_t p = At(h, v);
            sum += int32((p >> 16) & 0xFF) + int32((p >> 8) & 0xFF) + int32(p & 0xFF);
        }
        return sum;
    };
    EXPECT_LT(lightness(57), lightness(48));
    EXPECT_LT(lightness(37), lightness(48));
    EXPECT_LT(lightness(57), lightness(37));
    // Nothing outside the rectangle.
    EXPECT_EQ(At(15, 40), Want(kUntouched));
    EXPECT_EQ(At(80, 40), Want(kUntouched));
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
