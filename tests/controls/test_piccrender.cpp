// The renderers of the built-in graphics on the recording drawable: the
// calls of bevelled rectangles in colour, with an outline, on black and
// white and without a frame; the arcs of ovals; oblong caps; triangle shade
// swaps; midlines; push-button presses; knob caps; HLS bands and palette
// runs; the process symbols' looks; empty rectangles; and every built-in
// graphic drawn with any style word, any rectangle and at any depth without
// stopping the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/drawglobals.h"
#include "controls/picc.h"
#include "controls/piccgeom.h"
#include "controls/piccrender.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphics/recorddraw.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "tests/controls/picctest.h"
#include "tests/graphics/drawcalls.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(files);

namespace {

constexpr DColor kRed = 0xFF0000, kBlue = 0x0000FF;

// The drawing manager's pen table, the graphics' pens and the program's
// palette, without a display.
class PiccRender : public ::testing::Test {
protected:
    void SetUp() override {
        DInitDraw();
        ASSERT_EQ(InitPiccPens(), mgNoErr);
        PathGuard p{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &app_, nullptr, nullptr), mgNoErr);
        savedMoreColors_ = gMoreColors;
        gMoreColors = 1;
        ASSERT_EQ(DLoadColorTables(app_), mgNoErr);
    }
    void TearDown() override {
        gMoreColors = savedMoreColors_;
        if (app_ != kNoRsrcFile) EXPECT_EQ(RCloseFile(app_), mgNoErr);
        DisposePiccPens();
        DFinishDraw();
    }

    // The calls op makes on a drawable of the depth (black and white when
    // bw), without the drawable's queries, one line each.
    std::string Calls(const std::function<void()> &op, int32 depth = 24, int32 bw = 0) {
        DrawRecorder rec;
        RecordDrawSetAnswers(depth, bw, 1);
        op();
        std::string out;
        for (const DrawCall &c : rec.Calls()) {
            if (c.op == kQBDGetPixelDepth || c.op == kQBDIsBW || c.op == kQBDIsBitmap) continue;
            out += QBDrawableSlotName(c.op);
            for (int64 a : c.args) out += " " + std::to_string(a);
            out += "\n";
        }
        return out;
    }
    // Whether any call puts pixels on the drawable: all but pen selections
    // and moves do.
    static bool Draws(const std::string &calls) {
        size_t start = 0;
        while (start < calls.size()) {
            const size_t end = calls.find('\n', start);
            const std::string op = calls.substr(start, calls.find(' ', start) - start);
            if (op != "SelectNormPen" && op != "SelectPen" && op != "MoveTo" && op != "Move") return true;
            start = end + 1;
        }
        return false;
    }

    RsrcFileRefnum app_ = kNoRsrcFile;
    int32 savedMoreColors_ = 1;
};

// The lines of calls that start with name.
std::vector<std::string> LinesOf(const std::string &calls, const std::string &name) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < calls.size()) {
        const size_t end = calls.find('\n', start);
        const std::string line = calls.substr(start, end - start);
        if (line.rfind(name + " ", 0) == 0) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// ---- Bevelled rectangles ----

TEST_F(PiccRender, ARectangleWithABevelOfTwo) {
    const Rect r = {0, 0, 10, 20};
    EXPECT_EQ(Calls([&] { DrawRect(&r, kRed, kBlue, 0x2200, 2, 0); }),
              "SelectNormPen 255 255\n"
              "PaintRect 2 2 8 18\n"
              "SelectNormPen 16711680 16711680\n"
              "SetPixel 19 0\n"
              "SetPixel 0 9\n"
              "SelectNormPen 16744576 16744576\n"  // light on rings 0 and 1 of the top and left
              "MoveTo 0 8\n"
              "MHLineTo 18 0 1\n"
              "MoveTo 1 8\n"
              "MHLineTo 18 1 1\n"
              "SelectNormPen 8323072 8323072\n"  // dark on the bottom and right, drawn over the light
              "MoveTo 19 1\n"
              "MHLineTo 1 9 1\n"
              "MoveTo 18 1\n"
              "MHLineTo 1 8 1\n");
    // With the outline bit: the bevel one ring in, a black outline on
    // ring 0, no corner pixels.
    EXPECT_EQ(Calls([&] { DrawRect(&r, kRed, kBlue, 0x102200, 2, 0); }),
              "SelectNormPen 255 255\n"
              "PaintRect 2 2 8 18\n"
              "SelectNormPen 16711680 16711680\n"
              "SelectNormPen 16744576 16744576\n"
              "MoveTo 1 7\n"
              "MHLineTo 17 1 1\n"
              "MoveTo 2 7\n"
              "MHLineTo 17 2 1\n"
              "SelectNormPen 8323072 8323072\n"
              "MoveTo 18 2\n"
              "MHLineTo 2 8 1\n"
              "MoveTo 17 2\n"
              "MHLineTo 2 7 1\n"
              "SelectNormPen 0 0\n"
              "FrameRect 0 0 10 20\n");
    // Sunken: the shades change sides.
    const std::string sunken = Calls([&] { DrawRect(&r, kRed, kBlue, 0x1100, 1, 0); });
    EXPECT_LT(sunken.find("SelectNormPen 8323072"), sunken.find("SelectNormPen 16744576"));
}

TEST_F(PiccRender, ARectangleOnBlackAndWhiteAndWithoutAFrame) {
    const Rect r = {0, 0, 10, 20};
    // Sunken on black and white: the whole rectangle filled, one frame,
    // n + 1 gray rings on the top and left.
    EXPECT_EQ(Calls([&] { DrawRect(&r, kRed, kBlue, 0x1100, 1, 0); }, 1, 1),
              "SelectNormPen 255 255\n"
              "PaintRect 0 0 10 20\n"
              "SelectNormPen 16711680 16711680\n"
              "FrameRect 0 0 10 20\n"
              "SelectPen " + std::to_string(gGrayPen) + " 0 16777215\n"
              "MoveTo 1 8\n"
              "MHLineTo 18 1 1\n"
              "MoveTo 2 7\n"
              "MHLineTo 17 2 1\n");
    // Without a frame only the inside of the bevel.
    EXPECT_EQ(Calls([&] { DrawRect(&r, kDColorNone, kBlue, 0x2200, 2, 0); }), "SelectNormPen 255 255\nPaintRect 2 2 8 18\n");
    EXPECT_EQ(r, (Rect{0, 0, 10, 20}));
    // Flat: a silhouette in the frame colour; frame only: nested outlines.
    EXPECT_EQ(Calls([&] { DrawRect(&r, kRed, kBlue, 0x800, 2, 0); }), "SelectNormPen 16711680 16711680\nPaintRect 0 0 10 20\n");
    EXPECT_EQ(LinesOf(Calls([&] { DrawRect(&r, kRed, kBlue, 0x400, 2, 0); }), "FrameRect"),
              (std::vector<std::string>{"FrameRect 1 1 9 19", "FrameRect 0 0 10 20"}));
    // A rectangle of 3 pixels or less gets no bevel.
    const Rect small = {0, 0, 3, 20};
    EXPECT_EQ(LinesOf(Calls([&] { DrawRect(&small, kRed, kBlue, 0x2200, 2, 0); }), "PaintRect"),
              (std::vector<std::string>{"PaintRect 0 0 3 20"}));
}

TEST_F(PiccRender, MidlinesAndTriangleShades) {
    const Rect r = {0, 0, 10, 20};
    EXPECT_EQ(Calls([&] { DrawMidLine(&r, kRed, kBlue, 0x4200, kPiccOrientHorizontal); }),
              "SelectNormPen 8323072 8323072\n"
              "MoveTo 0 5\n"
              "LineTo 18 5\n"
              "SelectNormPen 16744576 255\n"
              "MoveTo 0 4\n"
              "LineTo 18 4\n");
    EXPECT_EQ(Calls([&] { DrawMidLine(&r, kRed, kBlue, 0x4200, kPiccOrientVertical); }),
              "SelectNormPen 8323072 8323072\nMoveTo 10 0\nLineTo 10 8\nSelectNormPen 16744576 255\nMoveTo 9 0\nLineTo 9 8\n");
    // Pointing left, the raised bit swaps the shades: the dark one draws
    // the slopes. Pointing up it does not.
    const Rect box = {0, 0, 10, 10};
    const std::string left = Calls([&] { DrawTriInRect(&box, kRed, kBlue, 0x2200, kPiccLeft); });
    const std::string up = Calls([&] { DrawTriInRect(&box, kRed, kBlue, 0x2200, kPiccUp); });
    EXPECT_EQ(LinesOf(left, "SelectNormPen")[1], "SelectNormPen 8323072 8323072");
    EXPECT_EQ(LinesOf(left, "PolyLine")[0], "PolyLine 0 9 9 9 5 0 2");
    EXPECT_EQ(LinesOf(up, "SelectNormPen")[1], "SelectNormPen 16744576 16744576");
    EXPECT_EQ(LinesOf(up, "PolyLine")[0], "PolyLine 9 0 0 5 9 9 2");
}

// ---- Ovals and oblongs ----

TEST_F(PiccRender, OvalArcsAndOblongCaps) {
    const Rect circle = {0, 0, 20, 20};
    // The diagonal angle of a circle is 45: light arcs from 225, dark ones
    // from 45, each over 180 degrees.
    EXPECT_EQ(Calls([&] { DrawOval(&circle, kRed, kBlue, 0x2200, 1); }),
              "SelectNormPen 255 255\n"
              "PaintOval 0 0 20 20\n"
              "SelectNormPen 16744576 16744576\n"
              "FrameArc 0 0 20 20 225 180\n"
              "SelectNormPen 8323072 8323072\n"
              "FrameArc 0 0 20 20 45 180\n");
    const Rect wide = {0, 0, 10, 30};
    const std::string oblong = Calls([&] { DrawOblong(&wide, kRed, kBlue, 0x2200, 1, kPiccOrientHorizontal); });
    EXPECT_EQ(LinesOf(oblong, "PaintArc"),
              (std::vector<std::string>{"PaintArc 0 0 10 10 180 180", "PaintArc 0 20 10 30 0 180"}));
    EXPECT_EQ(LinesOf(oblong, "PaintRect"), (std::vector<std::string>{"PaintRect 0 5 10 25"}));
    // The bevel: the caps inset by 1 and grown back, light arcs first.
    EXPECT_EQ(LinesOf(oblong, "FrameArc")[0], "FrameArc 0 0 10 10 225 135");
    const Rect square = {0, 0, 10, 10};
    EXPECT_EQ(LinesOf(Calls([&] { DrawOblong(&square, kRed, kBlue, 0x2200, 1, kPiccOrientHorizontal); }), "PaintOval"),
              (std::vector<std::string>{"PaintOval 0 0 10 10"}));
}

// ---- Control parts ----

TEST_F(PiccRender, SquarePushButtonPressesAndKnobCaps) {
    const Rect r = {0, 0, 40, 40};
    // f = 10: the housing leaves 7 pixels for the cap's extrusion; the cap
    // is 10 deep when released (0x200), 2 when pressed (0x100), 5 half way
    // (0x300), and its face ends that far down and left of the inset
    // housing.
    struct Case {
        int32 press;
        const char *facePixel;
    };
    for (const Case &c : {Case{0x200, "SetPixel 26 13"}, Case{0x100, "SetPixel 34 5"}, Case{0x300, "SetPixel 31 8"}}) {
        const std::string calls = Calls([&] { DrawSquarePush(&r, kRed, kBlue, c.press, 0x4000); });
        EXPECT_EQ(LinesOf(calls, "PaintRect")[0], "PaintRect 1 8 32 39") << std::hex << c.press;
        EXPECT_EQ(LinesOf(calls, "SetPixel").back(), c.facePixel) << std::hex << c.press;
    }
    // The knob's cap is inset by max(2, height / 8).
    const Rect small = {0, 0, 16, 16}, large = {0, 0, 40, 40};
    EXPECT_EQ(LinesOf(Calls([&] { DrawKnob(&small, kRed, kBlue); }), "PaintOval").back(), "PaintOval 2 2 14 14");
    EXPECT_EQ(LinesOf(Calls([&] { DrawKnob(&large, kRed, kBlue); }), "PaintOval").back(), "PaintOval 5 5 35 35");
    // The knob's body: lit upper-left half, shaded lower-right slice.
    EXPECT_EQ(LinesOf(Calls([&] { DrawKnob(&large, kRed, kBlue); }), "PaintArc")[0], "PaintArc 0 0 40 40 225 180");
}

TEST_F(PiccRender, ComboButtonsOutsideTheirModesAndTagAccents) {
    const Rect r = {0, 0, 20, 20};
    EXPECT_EQ(Calls([&] { DrawComboButton(&r, kRed, kBlue, 0); }), "");
    EXPECT_NE(Calls([&] { DrawComboButton(&r, kRed, kBlue, 0x400); }).find("PaintPoly"), std::string::npos);
    // The tag's three accents are the fill for flags 0x4000 alone: left out
    // with no fill, in the frame colour for 0x4400.
    auto accents = [&](int32 flags, DColor fill) {
        return LinesOf(Calls([&] { DrawTagGlyph(&r, kRed, fill, flags); }), "SetPixel").size();
    };
    EXPECT_EQ(accents(0x4000, kDColorNone), 27u);
    EXPECT_EQ(accents(0x4000, kBlue), 30u);
    EXPECT_EQ(accents(0x4400, kDColorNone), 30u);
}

// ---- HLS shading ----

TEST_F(PiccRender, ShadeHLSRectBandsKeepTheFirstColoursHue) {
    const Rect r = {0, 0, 10, 4};
    // 10 rows, shift 3: bands of 1 row from the bottom up, from dark red
    // towards the lightness of the second colour; shift 5 keeps bands of 1.
    for (int32 shift : {3, 5}) {
        const std::string calls = Calls([&] { ShadeHLSRect(&r, 0x800000, 0x0000FF, kPiccOrientVertical, shift); });
        const std::vector<std::string> bands = LinesOf(calls, "PaintRect");
        ASSERT_EQ(bands.size(), 10u);
        EXPECT_EQ(bands.front(), "PaintRect 9 0 10 4");
        EXPECT_EQ(bands.back(), "PaintRect 0 0 1 4");
        const std::vector<std::string> pens = LinesOf(calls, "SelectNormPen");
        EXPECT_EQ(pens.front(), "SelectNormPen 8388608 16777215");  // 0x800000
        // Blue's lightness (0.5) with red's hue: reds growing lighter.
        EXPECT_EQ(pens.back(), "SelectNormPen 15859712 16777215");  // 0xF20000
    }
    // Left to right in bands of 2 columns for shift 1 over 4 columns.
    const std::vector<std::string> bands = LinesOf(
        Calls([&] { ShadeHLSRect(&r, 0x800000, 0x0000FF, kPiccOrientHorizontal, 1); }), "PaintRect");
    EXPECT_EQ(bands, (std::vector<std::string>{"PaintRect 0 0 10 2", "PaintRect 0 2 10 4"}));
    // Another direction draws nothing, as do ShadeArm without a direction
    // and ShadeBend without room for two bands.
    EXPECT_EQ(Calls([&] { ShadeHLSRect(&r, kRed, kBlue, kPiccLeft, 1); }), "");
    EXPECT_EQ(Calls([&] { ShadeArm(&r, kRed, kBlue, kRed, 0, 3); }), "");
    const Rect six = {0, 0, 6, 6};
    EXPECT_EQ(Calls([&] { ShadeBend(&six, kRed, kBlue, 90, 0); }), "");
    EXPECT_EQ(Calls([&] { DrawShadedRect(&r, kRed, kDColorNone, 0, 1, kPiccOrientVertical); }), "");
    EXPECT_EQ(Calls([&] { DrawShadedRect(&r, kRed, kBlue, 0, 1, 0); }), "");
}

TEST_F(PiccRender, PaletteRunsAtDepth8CoverTheRectangle) {
    // One palette colour throughout: a single run, its lower half solid in
    // that colour and its upper half a dither of the colour with itself.
    const Rect r = {0, 0, 10, 4};
    const DColor c = 0x336699;
    const std::string calls = Calls([&] { ShadeHLSRect(&r, c, c, kPiccOrientVertical, 3); }, 8);
    ASSERT_EQ(LinesOf(calls, "PaintRect"), (std::vector<std::string>{"PaintRect 5 0 10 4", "PaintRect 0 0 5 4"}));
    EXPECT_EQ(LinesOf(calls, "SelectNormPen"), (std::vector<std::string>{"SelectNormPen 3368601 16777215"}));
    const std::vector<std::string> pens = LinesOf(calls, "SelectPen");
    ASSERT_EQ(pens.size(), 1u);
    int32 pen = 0;
    for (int32 p : gPiccPens)
        if (pens[0] == "SelectPen " + std::to_string(p) + " 0 16777215") pen = p;
    ASSERT_NE(pen, 0) << pens[0];
    PenState st{};
    ASSERT_EQ(DGetPenState(pen, kPenFore | kPenBack, &st), mgNoErr);
    EXPECT_EQ(st.fore, c);
    EXPECT_EQ(st.back, c);

    // Black to white over 50 rows: runs of the palette's grays from the
    // bottom up, each half solid and half dithered, tiling the rectangle
    // without gaps, the last one reaching the top.
    const Rect tall = {0, 0, 50, 3};
    const std::vector<std::string> runs =
        LinesOf(Calls([&] { ShadeHLSRect(&tall, 0x000000, 0xFFFFFF, kPiccOrientVertical, 5); }, 8), "PaintRect");
    ASSERT_GE(runs.size(), 4u);
    ASSERT_EQ(runs.size() % 2, 0u);
    int32 edge = 50;
    for (size_t i = 0; i < runs.size(); i += 2) {
        int top1, bottom1, top2, bottom2, l, rt;
        ASSERT_EQ(sscanf(runs[i].c_str(), "PaintRect %d %d %d %d", &top1, &l, &bottom1, &rt), 4);
        ASSERT_EQ(sscanf(runs[i + 1].c_str(), "PaintRect %d %d %d %d", &top2, &l, &bottom2, &rt), 4);
        EXPECT_EQ(bottom1, edge) << i;
        EXPECT_EQ(bottom2, top1) << i;
        edge = top2;
    }
    EXPECT_EQ(edge, 0);
}

// ---- Process symbols ----

TEST_F(PiccRender, AShadedElbowStartsWithItsBendInTheDarkShade) {
    const Rect r = {0, 0, 100, 100};
    Point P[8];
    Rect oval, f1, f2;
    int32 angle = 0;
    ASSERT_EQ(MakeElbowPoly(&r, kPiccLeft, P, &oval, &angle, &f1, &f2), 1);
    // The fill's dark shade is 0x00007F at depth 24 and, from the channel
    // halving rather than the fixed grays, at depth 4 too.
    for (int32 depth : {24, 4}) {
        const std::string calls =
            Calls([&] { DrawElbow(&r, kRed, kBlue, kPiccLeft, 0x4200, angle, P, &oval, &f1, &f2); }, depth);
        EXPECT_EQ(LinesOf(calls, "SelectNormPen")[0].rfind("SelectNormPen 127 ", 0), 0u) << depth << "\n" << calls;
        EXPECT_EQ(LinesOf(calls, "PaintArc")[0], "PaintArc 50 50 94 94 90 90") << depth;
        EXPECT_EQ(calls.find("16711680"), std::string::npos) << "nothing in the frame colour";
    }
}

TEST_F(PiccRender, SymbolLooksOnColourAndBlackAndWhite) {
    const Rect r = {0, 0, 40, 40};
    Point T[11];
    Rect fA, fB, fC;
    ASSERT_EQ(MakeTeePoly(&r, kPiccUp, T, &fA, &fB, &fC), 1);
    auto tee = [&](int32 flags) { return [&, flags] { DrawTee(&r, kRed, kBlue, kPiccUp, flags, T, &fA, &fB, &fC); }; };
    // Neither plain nor shaded on colour: nothing; on black and white the
    // outline with gray shadow lines.
    EXPECT_EQ(Calls(tee(0x4000)), "");
    const std::string bw = Calls(tee(0x4000), 1, 1);
    EXPECT_EQ(LinesOf(bw, "PaintPoly").size(), 1u);
    EXPECT_NE(bw.find("SelectPen " + std::to_string(gGrayPen)), std::string::npos);
    // A bin on black and white is outlined like a hopper.
    Point B[7], H[7];
    ASSERT_EQ(MakeBinPoly(&r, B), 1);
    ASSERT_EQ(MakeHopperPoly(&r, H), 1);
    const std::string bin = Calls([&] { DrawBin(kRed, kBlue, B, 0x4200); }, 1, 1);
    const std::string hopper = Calls([&] { DrawHopper(kRed, kBlue, 0x4200, H); }, 1, 1);
    EXPECT_EQ(LinesOf(bin, "PaintPoly").size(), 1u);
    EXPECT_EQ(LinesOf(bin, "PolyLine").size(), 1u);
    EXPECT_EQ(LinesOf(bin, "SelectNormPen"), LinesOf(hopper, "SelectNormPen"));
    // A pipe without an orientation group draws nothing on black and white
    // (nor shaded), and its figures' builder refuses it anyway.
    Rect body = {5, 5, 35, 35}, f1 = {0, 0, 5, 40}, f2 = {35, 0, 40, 40};
    EXPECT_EQ(Calls([&] { DrawPipe(&r, kRed, kBlue, 0, 0x4200, &body, &f1, &f2); }, 1, 1), "");
    EXPECT_EQ(Calls([&] { DrawPipe(&r, kRed, kBlue, 0, 0x4200, &body, &f1, &f2); }), "");
    EXPECT_EQ(Calls([&] { DrawPipe(&r, kRed, kBlue, kPiccOrientVertical, 0x4000, &body, &f1, &f2); }, 1, 1)
                  .find("SelectPen " + std::to_string(gGrayPen)) != std::string::npos,
              true);
}

// ---- Bad input ----

TEST_F(PiccRender, EveryRendererDrawsNothingOnAnEmptyRectangle) {
    const Rect empty = {10, 20, 10, 60};
    Rect scratch = empty;
    const std::vector<std::pair<const char *, std::function<void()>>> renderers = {
        {"DrawFlatRect", [&] { DrawFlatRect(&empty, kRed, kBlue); }},
        {"DrawRect", [&] { DrawRect(&empty, kRed, kBlue, 0x2200, 2, kPiccOrientVertical); }},
        {"DrawRectFrame", [&] { DrawRectFrame(&empty, kRed, kBlue, 0x2200, 2); }},
        {"DrawOval", [&] { DrawOval(&empty, kRed, kBlue, 0x2200, 2); }},
        {"DrawOvalFrame", [&] { DrawOvalFrame(&empty, kRed, kBlue, 0x2200, 2); }},
        {"DrawHalfOval", [&] { DrawHalfOval(&empty, kRed, kBlue, 0x2200, kPiccUp); }},
        {"DrawRndRect", [&] { DrawRndRect(&empty, kRed, kBlue, 0x2200, 2); }},
        {"DrawOblong", [&] { DrawOblong(&empty, kRed, kBlue, 0x2200, 2, kPiccOrientHorizontal); }},
        {"DrawTriInRect", [&] { DrawTriInRect(&empty, kRed, kBlue, 0x2200, kPiccUp); }},
        {"DrawMidLine", [&] { DrawMidLine(&empty, kRed, kBlue, 0x2200, kPiccOrientVertical); }},
        {"DrawDiamond", [&] { DrawDiamond(&empty, kRed, kBlue, 0x4400); }},
        {"DrawKnob", [&] { DrawKnob(&empty, kRed, kBlue); }},
        {"DrawToggle", [&] { DrawToggle(&empty, kRed, kBlue, kPiccUp); }},
        {"DrawUDSwitch", [&] { DrawUDSwitch(&empty, kRed, kBlue, kPiccUp); }},
        {"DrawLRSwitch", [&] { DrawLRSwitch(&empty, kRed, kBlue, kPiccLeft); }},
        {"DrawSquarePush", [&] { DrawSquarePush(&empty, kRed, kBlue, 0x200, 0x4000); }},
        {"DrawRoundPush", [&] { DrawRoundPush(&empty, kRed, kBlue, 0x200, 0x4000); }},
        {"DrawCube", [&] { DrawCube(&(scratch = empty), kRed, kBlue, 4, 0x4000); }},
        {"DrawCyl", [&] { DrawCyl(&(scratch = empty), kRed, kBlue, 4, 0x4000); }},
        {"DrawUDSlider", [&] { DrawUDSlider(&empty, kRed, kBlue, kPiccUp, 0x4000); }},
        {"DrawLRSlider", [&] { DrawLRSlider(&empty, kRed, kBlue, kPiccLeft, 0x4000); }},
        {"DrawLEDButt", [&] { DrawLEDButt(&empty, kRed, kBlue, 0x400); }},
        {"DrawRoundLED", [&] { DrawRoundLED(&empty, kRed, kBlue, 0x400); }},
        {"DrawSquareLED", [&] { DrawSquareLED(&empty, kRed, kBlue, 0x400); }},
        {"DrawHighlights", [&] { DrawHighlights(&(scratch = empty), kBlue, kBlue, 0x200); }},
        {"DrawCheckBox", [&] { DrawCheckBox(&empty, kRed, kBlue, 0x4400); }},
        {"DrawArrowRect", [&] { DrawArrowRect(&empty, kRed, kBlue, 0x4200, kPiccLeft); }},
        {"DrawRefNum", [&] { DrawRefNum(&empty, kRed, kBlue, 0x1100); }},
        {"DrawDocument", [&] { DrawDocument(&empty, kRed, kBlue, 0x4400); }},
        {"DrawPathGlyph", [&] { DrawPathGlyph(&empty, kRed, kBlue, 0x4400); }},
        {"DrawTagGlyph", [&] { DrawTagGlyph(&empty, kRed, kBlue, 0x4000); }},
        {"DrawDlgButton", [&] { DrawDlgButton(&empty, 1); }},
        {"DrawDlgRing", [&] { DrawDlgRing(&empty, 1); }},
        {"DrawDlgRadio", [&] { DrawDlgRadio(&empty, 1); }},
        {"DrawDlgCheckBox", [&] { DrawDlgCheckBox(&empty, 2); }},
        {"DrawComboButton", [&] { DrawComboButton(&empty, kRed, kBlue, 0x400); }},
        {"ShadeHLSRect", [&] { ShadeHLSRect(&empty, kRed, kBlue, kPiccOrientVertical, 2); }},
        {"ShadeArm", [&] { ShadeArm(&empty, kRed, kBlue, kRed, kPiccOrientHorizontal, 3); }},
        {"ShadeBend", [&] { ShadeBend(&empty, kRed, kBlue, 90, 1); }},
        {"ShadeJoin", [&] { ShadeJoin(&empty, kRed, kBlue, kRed, 2, 0x30010); }},
        {"DrawShadedRect", [&] { DrawShadedRect(&empty, kRed, kBlue, 0, 1, kPiccOrientVertical); }},
        {"DrawMotor",
         [&] {
             Point foot[4];
             Rect body, capL, capR;
             DrawMotor(&empty, kRed, kBlue, 0x4400, foot, &body, &capL, &capR);
         }},
    };
    for (const auto &renderer : renderers) {
        for (int32 depth : {24, 8, 1}) {
            std::string calls;
            DebugLinesOf([&] { calls = Calls(renderer.second, depth, depth == 1); });
            EXPECT_FALSE(Draws(calls)) << renderer.first << " at depth " << depth << ":\n" << calls;
        }
    }
}

// Every graphic of the table with style words, rectangles and depths that a
// file may bring draws something or nothing, and never stops the program
// (an internal check would abort the test).
TEST_F(PiccRender, AnyStyleWordRectangleAndDepth) {
    const uint32 words[] = {0x0, 0xFFFFFFFF, 0x00F0FF00, 0x00CCCC07, 0x00333380};
    const Rect rects[] = {{0, 0, 1, 40},    {0, 0, 40, 1},      {0, 0, 2, 2},
                          {-30000, -30000, 30000, -29990}, {100, 0, 130, 16000}, {0, 0, 64, 48}};
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        for (uint32 word : words) {
            for (const Rect &r : rects) {
                for (int32 depth : {1, 4, 24}) {
                    Storage s(word == 0 ? gFPGraphicPiccs[i].style : word);
                    Rect rect = r;
                    PiccParams p{};
                    p.rect = &rect;
                    p.frameColor = kRed;
                    p.fillColor = kBlue;
                    DebugLinesOf([&] {
                        Calls([&] { gFPGraphicPiccs[i].proc(kPiccDraw, s.words, &p); }, depth, depth == 1);
                    });
                }
            }
        }
    }
}

}  // namespace
