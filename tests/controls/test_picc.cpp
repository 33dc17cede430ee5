// The built-in panel graphics without a display: the table of 375 entries,
// the two base procedures, each shape procedure's natural bounds, shape and
// opacity and hit tests, the stored form of the picture record, and the
// images made of the table answering through the image manager.
#include <map>
#include <string>
#include <vector>

#include "controls/picc.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/controls/picctest.h"

// Checks the built-in graphics at three levels. The table is compared entry by entry with an
// independent list of runs written out here. The procedures are then called directly: a parameter
// block is filled in, one message is sent with a style word, and the answer is read back from the
// same block, so no image or port is needed. Last, images are made from the table's entries and
// queried through the image manager, which has to be started first. The shape tests share one list
// of procedures, and the later hit tests share one rectangle, so a change to either reaches
// several tests.
QB_PLATFORM_TESTS(files);

namespace {

// These stand for two real colours, as opposed to kDColorNone. The bases test also relies on a new
// Block holding kBlue as its fill colour, so the two must stay equal.
constexpr DColor kRed = 0xFF0000;
constexpr DColor kBlue = 0x0000FF;

// ---- The table ----

// The runs of built-in numbers that share a procedure, each with the style
// words of its numbers in order.
struct PiccRun {
    // Both ends are inclusive, so a run covers last - first + 1 numbers and words must hold
    // exactly that many, in number order.
    int32 first, last;
    PiccProc proc;
    std::vector<uint32> words;
};

// Position matters: in the run 9 to 20, number 9 takes 0x4201 and number 20 takes 0x8402. The
// second six repeat the first six with a final digit of 2 instead of 1. Rectangles, ovals and
// round rectangles share this list, so an edit here changes what is expected of all three.
const std::vector<uint32> kTwelve = {0x4201, 0x4101, 0x4401, 0x2201, 0x1101, 0x8401,
                                     0x4202, 0x4102, 0x4402, 0x2202, 0x1102, 0x8402};
// Nine words used by two runs, round pushes from 42 and square ones from 51, so numbers 9 apart
// expect the same style.
const std::vector<uint32> kPushes = {0x2100, 0x2300, 0x2200, 0x1100, 0x1300, 0x1200, 0x4100, 0x4300, 0x4200};
// Five groups of four; within a group only the leading digit changes, going 1, 2, 4, 8.
const std::vector<uint32> kTwenty = {0x14200, 0x24200, 0x44200, 0x84200, 0x14100, 0x24100, 0x44100,
                                     0x84100, 0x14400, 0x24400, 0x44400, 0x84400, 0x12200, 0x22200,
                                     0x42200, 0x82200, 0x11100, 0x21100, 0x41100, 0x81100};
// The order is not ascending: 0x400 comes before 0x200. Sorting the list would pair the words with
// the wrong numbers.
const std::vector<uint32> kLEDs = {0x100, 0x400, 0x200, 0x800};
// The same four words that open kTwenty.
const std::vector<uint32> kFourWays = {0x14200, 0x24200, 0x44200, 0x84200};
// The same four words as the third group of kTwenty.
const std::vector<uint32> kFourWaysFlat = {0x14400, 0x24400, 0x44400, 0x84400};

// The first list is taken by value, so the insertion grows a copy and kTwenty stays at twenty
// words for the other runs that use it.
std::vector<uint32> Concat(std::vector<uint32> a, const std::vector<uint32> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs must be in ascending order with neither gaps nor overlaps, since the test walks them with a
// running number. A procedure may own several runs: PiccRect has 9 to 20, 222 to 231, 239, 246 to
// 247 and 382 to 383. The half ovals at 198 to 221 need 24 words, which is kTwenty plus four more.
const std::vector<PiccRun> kRuns = {
    {9, 20, PiccRect, kTwelve},
    {21, 32, PiccOval, kTwelve},
    {33, 35, PiccRectFrame, {0x200, 0x100, 0x400}},
    {36, 38, PiccOvalFrame, {0x200, 0x100, 0x400}},
    {39, 39, PiccThickRectFrame, {0x400}},
    {40, 40, PiccThickOvalFrame, {0x400}},
    {41, 41, PiccCheckBox, {0x4400}},
    {42, 50, PiccRoundPush, kPushes},
    {51, 59, PiccSquarePush, kPushes},
    {60, 63, PiccSwitch, {0x10000, 0x20000, 0x40000, 0x80000}},
    {64, 69, PiccToggle, {0x10000, 0x20000, 0x40000, 0x80000, 0xC0000, 0x30000}},
    {70, 81, PiccSlider, {0x12000, 0x22000, 0x42000, 0x82000, 0x11000, 0x21000, 0x41000, 0x81000, 0x14000,
                          0x24000, 0x44000, 0x84000}},
    {82, 85, PiccRoundLED, kLEDs},
    {86, 89, PiccSquareLED, kLEDs},
    {90, 101, PiccLEDButt, {0x2100, 0x2400, 0x1100, 0x1400, 0x4100, 0x4400, 0x2200, 0x2800, 0x1200, 0x1800,
                            0x4200, 0x4800}},
    {102, 121, PiccTri, kTwenty},
    {122, 141, PiccRightTri, kTwenty},
    {142, 161, PiccArrowRect, kTwenty},
    {162, 173, PiccRndRect, kTwelve},
    {174, 197, PiccOblong, {0xC4201, 0xC4101, 0xC4401, 0xC2201, 0xC1101, 0xC8401, 0xC4202, 0xC4102,
                            0xC4402, 0xC2202, 0xC1102, 0xC8402, 0x34201, 0x34101, 0x34401, 0x32201,
                            0x31101, 0x38401, 0x34202, 0x34102, 0x34402, 0x32202, 0x31102, 0x38402}},
    {198, 221, PiccHalfOval, Concat(kTwenty, {0x18400, 0x28400, 0x48400, 0x88400})},
    {222, 231, PiccRect, {0x34201, 0x34101, 0x34401, 0x32201, 0x31101, 0xC4201, 0xC4101, 0xC4401, 0xC2201,
                          0xC1101}},
    {232, 237, PiccLine, {0x10001, 0x20001, 0x10002, 0x20002, 0x10002, 0x20002}},
    {238, 238, PiccRectFrame, {0x201}},
    {239, 239, PiccRect, {0x4400}},
    {240, 242, PiccRefNum, {0x1100, 0x4400, 0x8400}},
    {243, 243, PiccKnob, {0}},
    {244, 245, PiccPathGlyph, {0x4400, 0x8400}},
    {246, 247, PiccRect, {0x102202, 0x101102}},
    {248, 249, PiccOval, {0x102202, 0x101102}},
    {250, 251, PiccRndRect, {0x102202, 0x101102}},
    {252, 255, PiccOblong, {0x1C2202, 0x1C1102, 0x132202, 0x131102}},
    {256, 258, PiccRectFrame, {0xA00, 0x900, 0xC00}},
    {259, 261, PiccOvalFrame, {0xA00, 0x900, 0xC00}},
    {262, 267, PiccGlyphButton, {0x4200, 0x4100, 0x4201, 0x4101, 0x4202, 0x4102}},
    {268, 269, PiccSideRect, {0x14200, 0x24200}},
    {270, 271, PiccDiamond, {0x4400, 0x8400}},
    {272, 275, PiccDlgButton, {0, 1, 2, 3}},
    {276, 276, PiccRefNum, {0x2200}},
    {277, 277, PiccDlgRing, {0}},
    {278, 287, PiccGlyphButton, {0x4203, 0x4103, 0x4204, 0x4104, 0x4205, 0x4105, 0x4206, 0x4106, 0x4207,
                                 0x4107}},
    {288, 291, PiccTri, {0x18400, 0x28400, 0x48400, 0x88400}},
    {292, 295, PiccDlgRadio, {0, 1, 2, 3}},
    {296, 299, PiccDlgCheckBox, {0, 1, 2, 3}},
    {300, 300, PiccInsetWhiteBox, {0}},
    {301, 302, PiccWhiteBox, {0, 0}},
    {303, 303, PiccGrayFrame, {0}},
    {304, 307, PiccValve, kFourWays},
    {308, 311, PiccRoundValve, kFourWays},
    {312, 315, PiccTee, kFourWays},
    {316, 319, PiccElbow, kFourWays},
    {320, 321, PiccPipe, {0x34200, 0xC4200}},
    {322, 323, PiccPump, {0x14200, 0x24200}},
    {324, 324, PiccMotor, {0x34200}},
    {325, 328, PiccValve, kFourWaysFlat},
    {329, 332, PiccRoundValve, kFourWaysFlat},
    {333, 336, PiccTee, kFourWaysFlat},
    {337, 340, PiccElbow, kFourWaysFlat},
    {341, 342, PiccPipe, {0x34400, 0xC4400}},
    {343, 344, PiccPump, {0x14400, 0x24400}},
    {345, 345, PiccMotor, {0x34400}},
    {346, 347, PiccBar, {0x38800, 0xC8800}},
    {348, 351, PiccArrowhead, {0x48800, 0x88800, 0x28800, 0x18800}},
    {352, 352, PiccHopper, {0x4200}},
    {353, 353, PiccCentreBar, {0x8400}},
    {354, 354, PiccBin, {0x4200}},
    {355, 355, PiccOpenTank, {0x4400}},
    {356, 356, PiccZigzagCircle, {0x4400}},
    {357, 357, PiccFlask, {0x4400}},
    {358, 358, PiccConveyor, {0x4400}},
    {359, 359, PiccCrossCircle, {0x4400}},
    {360, 360, PiccTwinArcs, {0x4400}},
    {361, 361, PiccNozzle, {0x4400}},
    {362, 362, PiccZigzag, {0x4400}},
    {363, 364, PiccThinRect, {0x4400, 0x8400}},
    {365, 365, PiccHiliteBox, {0}},
    {366, 366, PiccDlgRing, {1}},
    {367, 372, PiccLine, {0x30001, 0xC0001, 0x30002, 0xC0002, 0x30002, 0xC0002}},
    {373, 374, PiccComboButton, {0x200, 0x100}},
    {375, 376, PiccTagGlyph, {0x4000, 0x8000}},
    {377, 378, PiccComboButton, {0x400, 0x800}},
    {379, 379, PiccMenuBarBox, {0}},
    {380, 380, PiccFramedMenuBarBox, {0}},
    {381, 381, PiccRectFrame, {0xA01}},
    {382, 383, PiccRect, {0x2C4400, 0x234400}},
};

TEST(PiccTable, EveryBuiltInNumberHasItsProcedureAndStyleWord) {
    // Holds the number at which the next run has to start; it is moved to last + 1 after each run,
    // so a gap or an overlap shows up at the run that follows it.
    int32 next = kFPPiccFirst;
    for (const PiccRun &run : kRuns) {
        ASSERT_EQ(run.first, next) << "the runs cover every number once";
        // This has to stop the test rather than just record a failure, because a list that is too
        // short would be read past its end below.
        ASSERT_EQ(size_t(run.last - run.first + 1), run.words.size()) << run.first;
        for (int32 n = run.first; n <= run.last; n++) {
            // The table is indexed from zero while the graphics are numbered from kFPPiccFirst, so
            // number 9 is entry 0 and number 383 is entry 374.
            const FPGraphicPicc &e = gFPGraphicPiccs[n - kFPPiccFirst];
            EXPECT_EQ(e.proc, run.proc) << "graphic " << n;
            // For example, number 44 lies in the run that starts at 42, so it expects kPushes[2],
            // which is 0x2200.
            EXPECT_EQ(e.style, run.words[size_t(n - run.first)]) << "graphic " << n;
        }
        next = run.last + 1;
    }
    // After the last run next is 384. Without this check, numbers added to the end of the table
    // but not to the runs would go unnoticed.
    EXPECT_EQ(next, kFPPiccLast + 1);
}

// ---- Sending messages ----

// The procedures built here (the process symbols and the line have their
// own tests), each with a style word of the table.
struct Shape {
    // Used in failure messages and as the key that finds the expected answers in the shape and
    // opacity test.
    const char *name;
    PiccProc proc;
    uint32 style;
};
// The name is made from the procedure argument itself, so the text and the pointer cannot drift
// apart.
#define SHAPE(proc, style) Shape{#proc, proc, style}
// Each procedure appears once. A new one added here also needs a row in the map of the shape and
// opacity test, which insists on equal sizes.
const Shape kShapes[] = {
    SHAPE(PiccRect, 0x4201),           SHAPE(PiccThinRect, 0x4400),      SHAPE(PiccRectFrame, 0x201),
    SHAPE(PiccOval, 0x4201),           SHAPE(PiccOvalFrame, 0x200),      SHAPE(PiccHalfOval, 0x14200),
    SHAPE(PiccRndRect, 0x4201),        SHAPE(PiccOblong, 0xC4201),       SHAPE(PiccThickRectFrame, 0x400),
    SHAPE(PiccThickOvalFrame, 0x400),  SHAPE(PiccDlgRadio, 1),           SHAPE(PiccInsetWhiteBox, 0),
    SHAPE(PiccWhiteBox, 0),            SHAPE(PiccDlgCheckBox, 1),        SHAPE(PiccTri, 0x14200),
    SHAPE(PiccRightTri, 0x14200),      SHAPE(PiccArrowRect, 0x14200),    SHAPE(PiccCheckBox, 0x4400),
    SHAPE(PiccSwitch, 0x10000),        SHAPE(PiccToggle, 0x40000),       SHAPE(PiccSquarePush, 0x4100),
    SHAPE(PiccRoundPush, 0x4100),      SHAPE(PiccSlider, 0x14000),       SHAPE(PiccLEDButt, 0x4400),
    SHAPE(PiccRoundLED, 0x400),        SHAPE(PiccSquareLED, 0x400),      SHAPE(PiccKnob, 0),
    SHAPE(PiccRefNum, 0x1100),         SHAPE(PiccPathGlyph, 0x4400),     SHAPE(PiccTagGlyph, 0x4000),
    SHAPE(PiccGlyphButton, 0x4201),    SHAPE(PiccSideRect, 0x14200),     SHAPE(PiccDiamond, 0x4400),
    SHAPE(PiccDlgButton, 2),           SHAPE(PiccDlgRing, 0),            SHAPE(PiccComboButton, 0x400),
    SHAPE(PiccGrayFrame, 0),           SHAPE(PiccHiliteBox, 0),          SHAPE(PiccMenuBarBox, 0),
    SHAPE(PiccFramedMenuBarBox, 0),
};

// ---- The bases ----

struct BaseCase {
    const char *name;
    PiccProc proc;
};
// The bases are kept apart from kShapes because they are tested as procedures in their own right,
// including for the colours and rectangles they must not touch.
const BaseCase kBases[] = {{"rect", PiccRectBase}, {"oval", PiccOvalBase}};

TEST(PiccBases, InitBoundsChangedAndFillColourChangeNothing) {
    for (const BaseCase &base : kBases)
        for (int32 message : {kPiccInit, kPiccBoundsChanged, kPiccFillColor}) {
            // The second block is never sent anywhere; it supplies the starting values to compare
            // with.
            Block b, untouched;
            EXPECT_EQ(Send(base.proc, 0x4400, message, b), 0);
            EXPECT_EQ(b.rect, untouched.rect) << base.name << " " << message;
            EXPECT_EQ(b.other, untouched.other) << base.name << " " << message;
            EXPECT_EQ(b.p.fillColor, kBlue) << base.name << " " << message;
            // 77 is the value result holds before the call. It is neither 0 nor 1, so a procedure
            // that wrote either answer for these messages would be caught.
            EXPECT_EQ(b.p.result, 77) << base.name << " " << message;
        }
}

TEST(PiccBases, BoundsShapeAndData) {
    // The expected opacity differs between the bases: the rectangle base answers 0 even in two
    // real colours, while the oval base answers 1 when both colours are real and 0 when either is
    // missing.
    struct Case {
        PiccProc proc;
        DColor frame, fill;
        int32 shape, opaque;
    };
    const Case cases[] = {
        {PiccRectBase, kRed, kBlue, kPiccShapeRect, 0},  {PiccRectBase, kDColorNone, kBlue, kPiccShapeRect, 0},
        {PiccOvalBase, kRed, kBlue, kPiccShapeOval, 1},  {PiccOvalBase, kDColorNone, kBlue, kPiccShapeOval, 0},
        {PiccOvalBase, kRed, kDColorNone, kPiccShapeOval, 0},
    };
    for (const Case &c : cases) {
        Block b;
        b.p.frameColor = c.frame;
        b.p.fillColor = c.fill;
        // One message gives two answers: the kind of shape in shape and the opacity in result.
        Send(c.proc, 0x4400, kPiccGetShape, b);
        EXPECT_EQ(b.p.shape, c.shape) << std::hex << c.frame << " " << c.fill;
        EXPECT_EQ(b.p.result, c.opaque) << std::hex << c.frame << " " << c.fill;
    }
    for (const BaseCase &base : kBases) {
        Block b;
        // The bounds are written into the block's rectangle, not into result.
        Send(base.proc, 0, kPiccDefaultBounds, b);
        EXPECT_EQ(b.rect, (Rect{0, 0, 32, 32})) << base.name;
        Block data;
        data.p.version = 0;
        Send(base.proc, 0, kPiccHasData, data);
        // Because result starts at 77, a 0 here shows that the message was answered and not just
        // ignored.
        EXPECT_EQ(data.p.result, 0) << base.name;
    }
}

TEST(PiccBases, PointAndRectangleHits) {
    // On (10, 20, 30, 40): the rectangle holds its corners, the oval does not.
    struct PointCase {
        // Points are given as (v, h) and rectangles as (top, left, bottom, right). The bottom and
        // right edges lie outside: (29, 39) is the last pixel of the rectangle, while row 30 and
        // column 40 already miss.
        Point pt;
        int32 rect, oval;
    };
    const PointCase points[] = {
        {{20, 30}, 1, 1}, {{10, 20}, 1, 0}, {{29, 39}, 1, 0}, {{10, 30}, 1, 1},
        {{30, 30}, 0, 0}, {{20, 40}, 0, 0}, {{9, 30}, 0, 0},
    };
    for (const PointCase &c : points) {
        Block r, o;
        // Both blocks get the same point, so the two bases are compared on equal input.
        r.p.pt = o.p.pt = c.pt;
        Send(PiccRectBase, 0, kPiccPtHit, r);
        Send(PiccOvalBase, 0, kPiccPtHit, o);
        // Only zero against non-zero is compared, so the tests do not fix which non-zero value
        // means a hit.
        EXPECT_EQ(r.p.result != 0, c.rect != 0) << c.pt.v << "," << c.pt.h;
        EXPECT_EQ(o.p.result != 0, c.oval != 0) << c.pt.v << "," << c.pt.h;
    }
    struct RectCase {
        // The first case shares just the pixel (10, 20) with the block's rectangle, because it
        // ends before row 11 and column 21. That meets the rectangle but not the oval, whose curve
        // leaves the corner empty. The third case ends before row 10, so it shares no row and
        // meets neither.
        Rect other;
        int32 rect, oval;
    };
    const RectCase rects[] = {
        {{0, 0, 11, 21}, 1, 0},  // the corner pixel only
        {{18, 28, 22, 32}, 1, 1},
        {{0, 0, 10, 40}, 0, 0},
        {{29, 39, 50, 50}, 1, 0},
    };
    for (const RectCase &c : rects) {
        Block r, o;
        // The rectangle under test goes into other, while the block's own rectangle stays at (10,
        // 20, 30, 40).
        r.other = o.other = c.other;
        Send(PiccRectBase, 0, kPiccRectHit, r);
        Send(PiccOvalBase, 0, kPiccRectHit, o);
        EXPECT_EQ(r.p.result != 0, c.rect != 0) << c.other.top << "," << c.other.left;
        EXPECT_EQ(o.p.result != 0, c.oval != 0) << c.other.top << "," << c.other.left;
    }
}

// A refused message must still return 0 and leave the block as it was. The list holds the numbers
// 8, 9, 15 and -1 as well as the named messages for instance data and control points, which these
// procedures do not support.
TEST(PiccBases, UnknownMessagesAreInternalErrors) {
    for (const BaseCase &base : kBases)
        for (int32 message : {8, 9, int32(kPiccSaveData), int32(kPiccLoadData), int32(kPiccGetPoints),
                              int32(kPiccSetPoints), 15, -1}) {
            Block b, untouched;
            // The block is created outside the lambda and captured by reference, so its contents
            // can still be examined once the assertion has been seen.
            EXPECT_TRUE(AssertsIn("picc", [&] { EXPECT_EQ(Send(base.proc, 0, message, b), 0); }))
                << base.name << " " << message;
            EXPECT_EQ(b.p.result, 77);
            EXPECT_EQ(b.rect, untouched.rect);
        }
}

// ---- Each shape ----

TEST(PiccShapes, NaturalBoundsAre32By32) {
    for (const Shape &s : kShapes) {
        Block b;
        EXPECT_EQ(Send(s.proc, s.style, kPiccDefaultBounds, b), 0);
        EXPECT_EQ(b.rect, (Rect{0, 0, 32, 32})) << s.name;
    }
}

// Both halves belong together: a shape that answers 0 to kPiccHasData must also refuse the
// messages that save and load such data. A new block is used for each refused message, so one call
// cannot affect the next.
TEST(PiccShapes, NoShapeKeepsInstanceDataAndOnlyTheProtocolsMessagesAreKnown) {
    for (const Shape &s : kShapes) {
        Block b;
        b.p.version = 0;
        Send(s.proc, s.style, kPiccHasData, b);
        EXPECT_EQ(b.p.result, 0) << s.name;
        for (int32 message : {8, 9, int32(kPiccSaveData), int32(kPiccLoadData), int32(kPiccGetPoints),
                              int32(kPiccSetPoints), 15}) {
            Block unknown;
            EXPECT_TRUE(AssertsIn("picc", [&] { Send(s.proc, s.style, message, unknown); }))
                << s.name << " " << message;
        }
    }
}

TEST(PiccShapes, ShapeAndOpacity) {
    // Shape, and the opacity answered in two real colours and with either
    // one missing.
    struct Case {
        // One expectation covers both missing-colour cases, so a shape has to give the same answer
        // without a frame colour as without a fill colour.
        PiccProc proc;
        int32 shape, opaqueInTwo, opaqueWithNone;
    };
    // Three patterns occur. Some shapes are never opaque, such as PiccTri, which leaves corners
    // empty. Others are opaque only in two real colours, such as PiccRect. The rest, such as
    // PiccWhiteBox and PiccDlgButton, answer 1 even when a colour is missing.
    const std::map<std::string, Case> want = {
        {"PiccRect", {PiccRect, 0, 1, 0}},
        {"PiccThinRect", {PiccThinRect, 0, 1, 0}},
        {"PiccRectFrame", {PiccRectFrame, 0, 0, 0}},
        {"PiccOval", {PiccOval, 1, 1, 0}},
        {"PiccOvalFrame", {PiccOvalFrame, 1, 0, 0}},
        {"PiccHalfOval", {PiccHalfOval, 0, 0, 0}},
        {"PiccRndRect", {PiccRndRect, 0, 0, 0}},
        {"PiccOblong", {PiccOblong, 0, 0, 0}},
        {"PiccThickRectFrame", {PiccThickRectFrame, 0, 1, 0}},
        {"PiccThickOvalFrame", {PiccThickOvalFrame, 1, 1, 0}},
        {"PiccDlgRadio", {PiccDlgRadio, 1, 1, 0}},
        {"PiccInsetWhiteBox", {PiccInsetWhiteBox, 0, 1, 1}},
        {"PiccWhiteBox", {PiccWhiteBox, 0, 1, 1}},
        {"PiccDlgCheckBox", {PiccDlgCheckBox, 0, 1, 1}},
        {"PiccTri", {PiccTri, 0, 0, 0}},
        {"PiccRightTri", {PiccRightTri, 0, 0, 0}},
        {"PiccArrowRect", {PiccArrowRect, 0, 1, 0}},
        {"PiccCheckBox", {PiccCheckBox, 0, 1, 0}},
        {"PiccSwitch", {PiccSwitch, 0, 1, 0}},
        {"PiccToggle", {PiccToggle, 0, 0, 0}},
        {"PiccSquarePush", {PiccSquarePush, 0, 0, 0}},
        {"PiccRoundPush", {PiccRoundPush, 0, 0, 0}},
        {"PiccSlider", {PiccSlider, 0, 0, 0}},
        {"PiccLEDButt", {PiccLEDButt, 0, 1, 0}},
        {"PiccRoundLED", {PiccRoundLED, 1, 1, 0}},
        {"PiccSquareLED", {PiccSquareLED, 0, 1, 0}},
        {"PiccKnob", {PiccKnob, 1, 1, 0}},
        {"PiccRefNum", {PiccRefNum, 0, 0, 0}},
        {"PiccPathGlyph", {PiccPathGlyph, 0, 0, 0}},
        {"PiccTagGlyph", {PiccTagGlyph, 0, 0, 0}},
        {"PiccGlyphButton", {PiccGlyphButton, 0, 0, 0}},
        {"PiccSideRect", {PiccSideRect, 0, 0, 0}},
        {"PiccDiamond", {PiccDiamond, 0, 0, 0}},
        {"PiccDlgButton", {PiccDlgButton, 0, 1, 1}},
        {"PiccDlgRing", {PiccDlgRing, 0, 1, 1}},
        {"PiccComboButton", {PiccComboButton, 0, 1, 0}},
        {"PiccGrayFrame", {PiccGrayFrame, 0, 0, 0}},
        {"PiccHiliteBox", {PiccHiliteBox, 0, 1, 1}},
        {"PiccMenuBarBox", {PiccMenuBarBox, 0, 1, 1}},
        {"PiccFramedMenuBarBox", {PiccFramedMenuBarBox, 0, 1, 1}},
    };
    // Equal sizes, together with the lookup by name below, pair the two lists one to one; a row
    // left over from a removed shape would otherwise go unseen.
    ASSERT_EQ(want.size(), std::size(kShapes));
    for (const Shape &s : kShapes) {
        const Case &c = want.at(s.name);
        // Guards against a row whose key and procedure disagree.
        ASSERT_EQ(c.proc, s.proc) << s.name;
        struct Colours {
            DColor frame, fill;
            const char *what;
        };
        for (const Colours &k : {Colours{kRed, kBlue, "in two colours"}, Colours{kDColorNone, kBlue, "without frame"},
                                 Colours{kRed, kDColorNone, "without fill"}}) {
            Block b;
            // IGetShape sends no rectangle.
            b.p.rect = nullptr;
            b.p.frameColor = k.frame;
            b.p.fillColor = k.fill;
            EXPECT_EQ(Send(s.proc, s.style, kPiccGetShape, b), 0);
            EXPECT_EQ(b.p.shape, c.shape) << s.name;
            // The && binds tighter than the ?:, so only the pair of red and blue takes the first
            // expectation. PiccOval, for instance, must answer 1, then 0 without a frame, then 0
            // without a fill.
            EXPECT_EQ(b.p.result, k.fill == kBlue && k.frame == kRed ? c.opaqueInTwo : c.opaqueWithNone)
                << s.name << " " << k.what;
        }
    }
}

// Hit tests on r = (10, 20, 42, 52) (32 x 32; centre (26, 36)).
struct HitCase {
    // Each row is sent on its own with kHitRect as the rectangle; what only labels a failure.
    PiccProc proc;
    uint32 style;
    Point pt;
    int32 hit;
    const char *what;
};
// Its pixels are rows 10 to 41 and columns 20 to 51. The points in kHits are worked out from these
// numbers, and the image test at the end uses it too, so moving it means recalculating both.
const Rect kHitRect = {10, 20, 42, 52};

// Band widths are pinned by a pair of points on either side of the inner edge. A 3-pixel band on
// top row 10 covers rows 10 to 12, so (12, 22) hits and (13, 23) misses. Style 0x201 gives 5
// pixels on a rectangle frame but 6 on an oval one, so row 15 misses the first and hits the
// second. The half oval facing left is cut from an oval on (10, 20, 42, 84), whose top lies at
// column 52; that is why (10, 51) on the flat side still misses while (11, 51) hits.
const HitCase kHits[] = {
    // Rectangles: inside up to the last pixel, not beyond.
    {PiccRect, 0x4201, {10, 20}, 1, "top-left corner"},
    {PiccRect, 0x4201, {41, 51}, 1, "bottom-right corner"},
    {PiccRect, 0x4201, {42, 51}, 0, "below"},
    {PiccRect, 0x4201, {26, 52}, 0, "right of it"},
    {PiccThinRect, 0x4400, {41, 20}, 1, "bottom-left corner"},
    {PiccWhiteBox, 0, {26, 19}, 0, "left of it"},
    {PiccInsetWhiteBox, 0, {10, 20}, 1, "its rectangle, not the inset one"},
    {PiccGlyphButton, 0x4201, {10, 51}, 1, "top-right corner"},
    {PiccSideRect, 0x14200, {41, 51}, 1, "the whole rectangle"},
    {PiccHiliteBox, 0, {26, 36}, 1, "centre"},
    {PiccMenuBarBox, 0, {9, 36}, 0, "above"},
    {PiccDlgCheckBox, 0, {41, 51}, 1, "bottom-right corner"},
    // Ovals: the centre and the middles of the edges, not the corners.
    {PiccOval, 0x4201, {26, 36}, 1, "centre"},
    {PiccOval, 0x4201, {10, 20}, 0, "top-left corner"},
    {PiccOval, 0x4201, {41, 51}, 0, "bottom-right corner"},
    {PiccOval, 0x4201, {10, 36}, 1, "top middle"},
    {PiccKnob, 0, {26, 20}, 1, "left middle"},
    {PiccKnob, 0, {10, 51}, 0, "top-right corner"},
    {PiccRoundLED, 0x400, {26, 36}, 1, "centre"},
    {PiccDlgRadio, 0, {41, 20}, 0, "bottom-left corner"},
    {PiccThickOvalFrame, 0x400, {26, 36}, 1, "centre"},
    // Frames: the band only, unless solid.
    {PiccRectFrame, 0x200, {26, 36}, 0, "centre of a frame"},
    {PiccRectFrame, 0x200, {12, 22}, 1, "inside the 3-pixel band"},
    {PiccRectFrame, 0x200, {13, 23}, 0, "just inside the 3-pixel band"},
    {PiccRectFrame, 0x201, {14, 24}, 1, "inside the 5-pixel band"},
    {PiccRectFrame, 0x201, {15, 36}, 0, "just inside the 5-pixel band"},
    {PiccRectFrame, 0xC00, {26, 36}, 1, "centre of a solid frame"},
    {PiccRectFrame, 0x200, {10, 20}, 1, "corner"},
    {PiccOvalFrame, 0x200, {26, 36}, 0, "centre of an oval frame"},
    {PiccOvalFrame, 0x200, {11, 36}, 1, "top of the band"},
    {PiccOvalFrame, 0x200, {10, 20}, 0, "corner, outside the oval"},
    {PiccOvalFrame, 0xA00, {10, 20}, 1, "corner of a solid oval frame"},
    {PiccOvalFrame, 0xA00, {26, 36}, 1, "centre of a solid oval frame"},
    {PiccOvalFrame, 0x201, {15, 36}, 1, "inside the 6-pixel band"},
    {PiccOvalFrame, 0x201, {16, 36}, 0, "just inside the 6-pixel band"},
    {PiccGrayFrame, 0, {11, 21}, 1, "inside the 2-pixel band"},
    {PiccGrayFrame, 0, {12, 22}, 0, "just inside the 2-pixel band"},
    {PiccGrayFrame, 0, {42, 52}, 0, "outside"},
    // Refnums: the raised one is a 5-pixel band, the others are solid.
    {PiccRefNum, 0x1100, {14, 36}, 1, "in the band of a raised refnum"},
    {PiccRefNum, 0x1100, {15, 36}, 0, "inside the band of a raised refnum"},
    {PiccRefNum, 0x2200, {26, 36}, 1, "centre of a lowered refnum"},
    {PiccRefNum, 0x4400, {26, 36}, 1, "centre of a flat refnum"},
    {PiccRefNum, 0x4400, {42, 36}, 0, "below a flat refnum"},
    // A half oval facing left: the left half of an oval twice as wide.
    {PiccHalfOval, 0x14200, {26, 20}, 1, "the rounded side's middle"},
    {PiccHalfOval, 0x14200, {10, 20}, 0, "the rounded side's corner"},
    {PiccHalfOval, 0x14200, {11, 51}, 1, "the flat side, a pixel below its top"},
    {PiccHalfOval, 0x14200, {10, 51}, 0, "the flat side's top, on the oval's axis end"},
    {PiccHalfOval, 0x14200, {26, 52}, 0, "beyond the flat side"},
    // Facing up: the top half of an oval twice as high.
    {PiccHalfOval, 0x44200, {10, 36}, 1, "the rounded side's middle"},
    {PiccHalfOval, 0x44200, {10, 20}, 0, "the rounded side's corner"},
    {PiccHalfOval, 0x44200, {41, 21}, 1, "the flat side, a pixel from its left end"},
    // Triangles: the apex, the base corners, not the empty corners.
    {PiccTri, 0x14200, {26, 36}, 1, "centre, pointing left"},
    {PiccTri, 0x14200, {10, 20}, 0, "top-left corner beside the apex"},
    {PiccTri, 0x14200, {10, 51}, 1, "base corner"},
    {PiccTri, 0x44200, {30, 36}, 1, "below the apex, pointing up"},
    {PiccTri, 0x44200, {10, 20}, 0, "top-left corner beside the apex"},
    {PiccTri, 0x44200, {41, 20}, 1, "base corner"},
    {PiccRightTri, 0x14200, {15, 45}, 0, "the top-right half"},
    {PiccRightTri, 0x14200, {41, 20}, 1, "the right angle, bottom left"},
    {PiccRightTri, 0x44200, {10, 20}, 1, "the right angle, top left"},
    {PiccRightTri, 0x44200, {41, 51}, 0, "the bottom-right corner"},
    // The diamond: its points, not the corners.
    {PiccDiamond, 0x4400, {26, 36}, 1, "centre"},
    {PiccDiamond, 0x4400, {10, 36}, 1, "top point"},
    {PiccDiamond, 0x4400, {26, 20}, 1, "left point"},
    {PiccDiamond, 0x4400, {10, 20}, 0, "top-left corner"},
    {PiccDiamond, 0x4400, {41, 51}, 0, "bottom-right corner"},
};

TEST(PiccShapes, HitTests) {
    for (const HitCase &c : kHits) {
        Block b;
        // Replaces the block's default rectangle, for which the points in kHits would be wrong.
        b.rect = kHitRect;
        b.p.pt = c.pt;
        EXPECT_EQ(Send(c.proc, c.style, kPiccPtHit, b), 0);
        // The style is printed in hexadecimal, and the stream is then set back to decimal for the
        // coordinates.
        EXPECT_EQ(b.p.result != 0, c.hit != 0) << std::hex << c.style << std::dec << ": " << c.what << " ("
                                               << c.pt.v << ", " << c.pt.h << ")";
        // A procedure that insets or widens the rectangle to work out its shape has to do so on a
        // copy.
        EXPECT_EQ(b.rect, kHitRect) << "the rectangle is left alone";
    }
}

TEST(PiccShapes, AnEmptyRectangleIsNeverHit) {
    for (const Shape &s : kShapes) {
        // The three cases have no height, no width, and both pairs of edges reversed. The point
        // (10, 20) is the top-left corner of the first two, so a test that checked only the top
        // and left edges would wrongly report a hit.
        for (const Rect &empty : {Rect{10, 20, 10, 52}, Rect{10, 20, 42, 20}, Rect{42, 52, 10, 20}}) {
            Block b;
            b.rect = empty;
            b.p.pt = Point{10, 20};
            // The send is wrapped so that debug lines are allowed here; they are not checked, only
            // the answer is.
            DebugLinesOf([&] { Send(s.proc, s.style, kPiccPtHit, b); });
            EXPECT_EQ(b.p.result, 0) << s.name;
        }
    }
}

// ---- The stored record ----

TEST(PiccRecord, StoredDataIsTwelveBigEndianBytes) {
    // The values are chosen to expose mistakes in layout: the positive fields have distinct bytes,
    // which shows a wrong byte or field order, and the negative ones test the sign. The size is 4
    // bytes of style plus four 2-byte coordinates, 12 in all; -2 is stored as FF FE and -32768 as
    // 80 00.
    const PiccRec rec = {0x01020304, -2, 0x0506, 0x0708, -32768};
    UHandle data = PiccRecSave(&rec);
    ASSERT_NE(data, nullptr);
    // Must hold before the next comparison, which reads 12 bytes straight from the handle.
    ASSERT_EQ(AZGetHandleSize(data), 12);
    const uint8 want[12] = {1, 2, 3, 4, 0xFF, 0xFE, 5, 6, 7, 8, 0x80, 0};
    EXPECT_EQ(std::vector<uint8>(*data, *data + 12), std::vector<uint8>(want, want + 12));
    PiccRec back = {};
    EXPECT_TRUE(PiccRecLoad(data, &back));
    EXPECT_EQ(back.style, rec.style);
    EXPECT_EQ(back.startV, -2);
    EXPECT_EQ(back.startH, 0x0506);
    EXPECT_EQ(back.endV, 0x0708);
    EXPECT_EQ(back.endH, -32768);
    // Data of any other size leaves the record alone.
    for (int32 size : {0, 11, 13}) {
        ASSERT_EQ(AZSetHandleSize(data, size), mgNoErr);
        PiccRec kept = rec;
        EXPECT_FALSE(PiccRecLoad(data, &kept)) << size;
        EXPECT_EQ(kept.style, rec.style) << size;
        EXPECT_EQ(kept.endH, rec.endH) << size;
    }
    // The handle made by PiccRecSave belongs to the caller, so the test disposes of it.
    AZDisposeHandle(data);
    PiccRec kept = rec;
    // A null handle is an ordinary failure: it answers false and is not followed.
    EXPECT_FALSE(PiccRecLoad(nullptr, &kept));
}

// ---- Through the image manager ----

class PiccImages : public ::testing::Test {
protected:
    // The image manager is started before and shut down after each test of this fixture, so image
    // ids must not be carried from one test to another.
    void SetUp() override { IInit(16); }
    void TearDown() override { IFinish(); }
};

TEST_F(PiccImages, AnImageOfEachEntryAnswersWithItsOwnStyleWord) {
    // Every entry makes an image whose record starts with its style word and
    // whose points start at zero.
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        const FPGraphicPicc &e = gFPGraphicPiccs[i];
        ImageID id = 0;
        ASSERT_EQ(ICreatePicc(e.proc, int32(e.style), &id), mgNoErr);
        // The record lies inside the image's own entry, from word[1] on, so the pointer may be
        // used only until the image is released at the end of the pass.
        const PiccRec *rec = PiccRecOf(&IEntry(id)->word[1]);
        EXPECT_EQ(rec->style, e.style) << "graphic " << i + kFPPiccFirst;
        // The bitwise or of the four coordinates is zero only when each of them is zero.
        EXPECT_EQ(rec->startV | rec->startH | rec->endV | rec->endH, 0) << "graphic " << i + kFPPiccFirst;
        // Releasing inside the loop keeps the images of the whole table from piling up.
        IRelease(id);
    }
    // The image manager's queries reach the procedure with the record.
    ImageID frame = 0, oval = 0;
    // Style 0x201 has the 5-pixel band, so on kHitRect the point (14, 24) is its last corner pixel
    // and the centre (26, 36) falls in the hole. The pair of answers shows that the style word
    // reaches the procedure.
    ASSERT_EQ(ICreatePicc(PiccRectFrame, 0x201, &frame), mgNoErr);
    ASSERT_EQ(ICreatePicc(PiccOval, 0x4201, &oval), mgNoErr);
    Rect r = {};
    IGetRect(frame, &r);
    EXPECT_EQ(r, (Rect{0, 0, 32, 32}));
    Point band = {14, 24}, centre = {26, 36};
    EXPECT_NE(IPtInImage(&band, frame, &kHitRect), 0);
    EXPECT_EQ(IPtInImage(&centre, frame, &kHitRect), 0);
    EXPECT_EQ(IPtInImage(&centre, frame, nullptr), 0);
    const DColorBlock colours = {kRed, kBlue, 0, 0xFFFFFF};
    // Starts at a value that is neither answer, so a call that never sets it would fail the check.
    int32 opaque = -1;
    EXPECT_EQ(IGetShape(oval, &opaque, &colours), kPiccShapeOval);
    EXPECT_EQ(opaque, 1);
    // A copy has its own record, with the same style word.
    ImageID copy = 0;
    ASSERT_EQ(IImageToImage(frame, &copy), mgNoErr);
    EXPECT_EQ(PiccRecOf(&IEntry(copy)->word[1])->style, 0x201u);
    // The copy must also behave like the original: the point in the band still hits, so both its
    // procedure and its style came across.
    EXPECT_NE(IPtInImage(&band, copy, &kHitRect), 0);
}

}  // namespace
