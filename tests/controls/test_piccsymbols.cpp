// The built-in graphics of process symbols, arrowheads, bars and the line:
// each one's natural bounds, shape and opacity, hit tests inside, outside
// and at the corners, the line's points through its messages and its
// stored form, and the pixels some of them paint on pixmap ports of 24, 16
// and 8 bits.
#include <cstring>
#include <string>
#include <vector>

#include "controls/picc.h"
#include "controls/piccgeom.h"
#include "controls/piccrender.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "tests/controls/picctest.h"
#include "tests/exec/exectest.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(files);

namespace {

struct Proc {
    const char *name;
    PiccProc proc;
    uint32 style;  // a style word of the table
};
#define PROC(proc, style) Proc{#proc, proc, style}
const Proc kProcs[] = {
    PROC(PiccValve, 0x44200),     PROC(PiccRoundValve, 0x44200), PROC(PiccTee, 0x44200),
    PROC(PiccPipe, 0x34200),      PROC(PiccElbow, 0x44200),      PROC(PiccPump, 0x14200),
    PROC(PiccMotor, 0x34200),     PROC(PiccArrowhead, 0x48800),  PROC(PiccBar, 0x38800),
    PROC(PiccHopper, 0x4200),     PROC(PiccCentreBar, 0x8400),   PROC(PiccBin, 0x4200),
    PROC(PiccOpenTank, 0x4400),   PROC(PiccZigzagCircle, 0x4400), PROC(PiccFlask, 0x4400),
    PROC(PiccConveyor, 0x4400),   PROC(PiccCrossCircle, 0x4400), PROC(PiccTwinArcs, 0x4400),
    PROC(PiccNozzle, 0x4400),     PROC(PiccZigzag, 0x4400),      PROC(PiccLine, 0x30001),
};

TEST(PiccSymbols, NaturalBounds) {
    struct Case {
        PiccProc proc;
        uint32 style;
        Rect bounds;  // top, left, bottom, right
    };
    std::vector<Case> cases = {
        {PiccPipe, 0x34200, {0, 0, 16, 32}},     {PiccPipe, 0xC4200, {0, 0, 32, 16}},
        {PiccPipe, 0xC4400, {0, 0, 32, 16}},     {PiccArrowhead, 0x48800, {0, 0, 8, 8}},
        {PiccArrowhead, 0x18800, {0, 0, 8, 8}},  {PiccBar, 0x38800, {0, 0, 2, 32}},
        {PiccBar, 0xC8800, {0, 0, 32, 2}},       {PiccConveyor, 0x4400, {0, 0, 16, 64}},
    };
    for (const Proc &p : kProcs) {
        if (p.proc != PiccPipe && p.proc != PiccArrowhead && p.proc != PiccBar && p.proc != PiccConveyor &&
            p.proc != PiccLine)
            cases.push_back({p.proc, p.style, {0, 0, 32, 32}});
    }
    for (const Case &c : cases) {
        Block b;
        EXPECT_EQ(Send(c.proc, c.style, kPiccDefaultBounds, b), 0);
        EXPECT_EQ(b.rect, c.bounds) << std::hex << c.style;
    }
}

TEST(PiccSymbols, ShapeOpacityAndInstanceData) {
    for (const Proc &p : kProcs) {
        for (const auto &[frame, fill] : {std::pair{0xFF0000, 0x0000FF}, std::pair{kDColorNone, 0x0000FF}}) {
            Block b;
            b.p.frameColor = frame, b.p.fillColor = fill;
            Send(p.proc, p.style, kPiccGetShape, b);
            // All but the line are rectangles that do not claim to cover them.
            EXPECT_EQ(b.p.shape, p.proc == PiccLine ? kPiccShapeLine : kPiccShapeRect) << p.name;
            EXPECT_EQ(b.p.result, 0) << p.name;
        }
        Block b;
        b.p.version = 0;
        Send(p.proc, p.style, kPiccHasData, b);
        EXPECT_EQ(b.p.result, p.proc == PiccLine ? 1 : 0) << p.name;
        // The fill colour passed in is the answer.
        Send(p.proc, p.style, kPiccFillColor, b);
        EXPECT_EQ(b.p.fillColor, 0x0000FF) << p.name;
    }
}

TEST(PiccSymbols, HitsInsideOutsideAndAtTheCorners) {
    struct Case {
        PiccProc proc;
        uint32 style;
        Rect r;
        std::vector<std::pair<Point, int32>> points;
    };
    const Rect sq = {0, 0, 32, 32};
    const Case cases[] = {
        // Up: actuator bar at the top, the body's triangles below.
        {PiccValve, 0x44200, sq, {{{1, 16}, 1}, {{20, 2}, 1}, {{31, 0}, 1}, {{31, 31}, 1}, {{0, 0}, 0},
                                  {{31, 16}, 0}, {{40, 16}, 0}}},
        // The domed actuator sits a quarter of the half height in.
        {PiccRoundValve, 0x44200, sq, {{{5, 16}, 1}, {{1, 16}, 0}, {{0, 0}, 0}, {{31, 0}, 1}, {{31, 16}, 0}}},
        // The branch up from the main pipe's middle, the flanges at its
        // three ends.
        {PiccTee, 0x44200, sq, {{{2, 16}, 1}, {{20, 2}, 1}, {{0, 0}, 0}, {{29, 16}, 1}, {{31, 16}, 0}, {{31, 31}, 1},
                                {{10, 2}, 0}}},
        // The flanges span the pipe's whole height.
        {PiccPipe, 0x34200, {0, 0, 16, 32}, {{{8, 16}, 1}, {{2, 0}, 1}, {{0, 16}, 0}, {{0, 0}, 1}, {{15, 31}, 1}}},
        // Up: the ends left and down, the bend at the top right.
        {PiccElbow, 0x44200, sq, {{{8, 1}, 1}, {{30, 24}, 1}, {{0, 0}, 1}, {{3, 25}, 1}, {{1, 16}, 0},
                                  {{16, 31}, 0}, {{31, 0}, 0}, {{0, 31}, 0}}},
        // Left: the outlet runs to the left edge.
        {PiccPump, 0x14200, sq, {{{5, 0}, 1}, {{16, 18}, 1}, {{0, 0}, 1}, {{31, 31}, 0}, {{5, 31}, 0}}},
        {PiccMotor, 0x34200, sq, {{{16, 16}, 1}, {{0, 0}, 0}, {{31, 31}, 0}, {{31, 8}, 1}}},
        {PiccHopper, 0x4200, sq, {{{2, 2}, 1}, {{31, 16}, 1}, {{20, 1}, 0}, {{31, 0}, 0}}},
        {PiccBin, 0x4200, sq, {{{1, 16}, 1}, {{28, 8}, 1}, {{31, 0}, 0}, {{31, 31}, 0}}},
        {PiccArrowhead, 0x48800, sq, {{{20, 15}, 1}, {{31, 0}, 1}, {{0, 0}, 0}, {{0, 31}, 0}}},
        {PiccBar, 0x38800, sq, {{{0, 0}, 1}, {{31, 31}, 1}, {{32, 0}, 0}}},
        {PiccCentreBar, 0x8400, sq, {{{16, 16}, 1}, {{0, 12}, 1}, {{16, 11}, 0}, {{0, 0}, 0}, {{31, 20}, 0}}},
        {PiccOpenTank, 0x4400, sq, {{{0, 0}, 1}, {{31, 31}, 1}, {{32, 31}, 0}}},
        {PiccZigzagCircle, 0x4400, sq, {{{15, 15}, 1}, {{15, 4}, 1}, {{0, 0}, 0}, {{4, 4}, 0}, {{15, 1}, 0}}},
        // The flask's body, wider than its neck, is hit too.
        {PiccFlask, 0x4400, sq, {{{4, 16}, 1}, {{25, 2}, 1}, {{31, 0}, 1}, {{0, 0}, 0}, {{4, 2}, 0}}},
        {PiccConveyor, 0x4400, {0, 0, 16, 64}, {{{7, 30}, 1}, {{7, 2}, 1}, {{0, 0}, 0}, {{14, 62}, 0}, {{15, 30}, 0}}},
        {PiccCrossCircle, 0x4400, sq, {{{0, 0}, 1}, {{31, 31}, 1}, {{-1, 0}, 0}}},
        {PiccTwinArcs, 0x4400, sq, {{{20, 3}, 1}, {{22, 12}, 1}, {{20, 28}, 1}, {{2, 2}, 0}, {{5, 15}, 0}}},
        {PiccNozzle, 0x4400, sq, {{{15, 15}, 1}, {{0, 3}, 1}, {{0, 0}, 0}, {{15, 30}, 0}}},
        {PiccZigzag, 0x4400, sq, {{{0, 0}, 1}, {{31, 31}, 1}, {{31, 32}, 0}}},
    };
    for (const Case &c : cases) {
        for (const auto &[pt, want] : c.points) {
            Block b;
            b.rect = c.r;
            b.p.pt = pt;
            Send(c.proc, c.style, kPiccPtHit, b);
            EXPECT_EQ(b.p.result != 0, want != 0) << std::hex << c.style << std::dec << " at " << pt.v << ", " << pt.h;
        }
    }
}

TEST(PiccSymbols, AnEmptyRectangleIsNeverHit) {
    for (const Proc &p : kProcs) {
        if (p.proc == PiccLine) continue;  // hit on its points, not its rectangle
        for (const Rect &empty : {Rect{10, 20, 10, 40}, Rect{10, 20, 30, 20}}) {
            Block b;
            b.rect = empty;
            b.p.pt = Point{10, 20};
            DebugLinesOf([&] { Send(p.proc, p.style, kPiccPtHit, b); });
            EXPECT_EQ(b.p.result, 0) << p.name;
        }
    }
}

// ---- The line ----

// A line graphic's image words, kept across messages.
struct LineImage {
    Storage s;
    explicit LineImage(uint32 style) : s(style) {}
    PiccRec &rec() { return *PiccRecOf(s.words); }
    int32 Send(int32 message, Block &b) { return PiccLine(message, s.words, &b.p); }
    Rect Points() {
        Block b;
        Send(kPiccGetPoints, b);
        return b.p.pts;
    }
};

TEST(PiccLineGraphic, InitPlacesThePointsByOrientation) {
    struct Case {
        uint32 style;
        Rect pts;  // start v, start h, end v, end h
    };
    const Case cases[] = {
        {0x30001, {19, 20, 19, 59}}, {0xC0001, {10, 39, 29, 39}}, {0x10001, {10, 20, 29, 59}},
        {0x20001, {10, 59, 29, 20}}, {0x30002, {19, 20, 19, 59}}, {0x70001, {10, 20, 29, 59}},
    };
    for (const Case &c : cases) {
        LineImage line(c.style);
        Block b;
        b.rect = Rect{10, 20, 30, 60};
        line.Send(kPiccInit, b);
        EXPECT_EQ(line.Points(), c.pts) << std::hex << c.style;
        EXPECT_EQ(b.rect, (Rect{10, 20, 30, 60})) << "init leaves the rectangle";
        EXPECT_EQ(line.rec().style, c.style);
    }
}

TEST(PiccLineGraphic, BoundsFollowThePointsAndTheWidth) {
    struct Case {
        uint32 style;
        Rect pts, bounds;
    };
    const Case cases[] = {
        {0x30001, {19, 20, 19, 59}, {19, 20, 20, 60}},
        // Width 2: a body reaching 2 pixels to either side.
        {0x30002, {19, 20, 19, 59}, {17, 20, 22, 60}},
        {0xC0002, {10, 39, 29, 39}, {10, 37, 30, 42}},
        {0x10001, {29, 59, 10, 20}, {10, 20, 30, 60}},
    };
    for (const Case &c : cases) {
        LineImage line(c.style);
        Block set;
        set.p.pts = c.pts;
        line.Send(kPiccSetPoints, set);
        EXPECT_EQ(set.rect, c.bounds) << "message 14, " << std::hex << c.style;
        EXPECT_EQ(line.Points(), c.pts);
        Block b;
        line.Send(kPiccDefaultBounds, b);
        EXPECT_EQ(b.rect, c.bounds) << "message 4, " << std::hex << c.style;
    }
}

TEST(PiccLineGraphic, BoundsChangedMovesEachPointWithItsNearestEdge) {
    struct Case {
        const char *what;
        uint32 style;
        Rect from, to;
        Rect pts;
    };
    const Case cases[] = {
        {"pure move", 0x10001, {10, 20, 30, 60}, {15, 17, 35, 57}, {15, 17, 34, 56}},
        {"widened right", 0x10001, {10, 20, 30, 60}, {10, 20, 30, 70}, {10, 20, 29, 69}},
        {"widened right, equal h", 0xC0001, {10, 20, 30, 60}, {10, 20, 30, 70}, {10, 49, 29, 39}},
        {"taller at the top", 0x20001, {10, 20, 30, 60}, {5, 20, 30, 60}, {5, 59, 29, 20}},
        {"equal v follows the bottom", 0x30001, {10, 20, 30, 60}, {10, 20, 34, 60}, {23, 20, 19, 59}},
    };
    for (const Case &c : cases) {
        LineImage line(c.style);
        Block init;
        init.rect = c.from;
        line.Send(kPiccInit, init);
        Block b;
        b.rect = c.to;
        b.other = c.from;
        line.Send(kPiccBoundsChanged, b);
        EXPECT_EQ(line.Points(), c.pts) << c.what;
        Block bounds;
        line.Send(kPiccDefaultBounds, bounds);
        EXPECT_EQ(b.rect, bounds.rect) << c.what << ": the rectangle becomes the line's bounds";
    }
}

TEST(PiccLineGraphic, HitsTheBodyOfALineTwoPixelsWider) {
    LineImage line(0x30001);
    Block init;
    init.rect = Rect{10, 20, 30, 60};
    line.Send(kPiccInit, init);  // (19, 20) to (19, 59)
    // Width 1 + 2: the body reaches 3 pixels to either side.
    const std::pair<Point, int32> cases[] = {
        {{19, 20}, 1}, {{19, 59}, 1}, {{16, 40}, 1}, {{22, 40}, 1},
        {{15, 40}, 0}, {{23, 40}, 0}, {{19, 60}, 0}, {{19, 19}, 0},
    };
    for (const auto &[pt, want] : cases) {
        Block b;
        b.p.pt = pt;
        line.Send(kPiccPtHit, b);
        EXPECT_EQ(b.p.result != 0, want != 0) << pt.v << ", " << pt.h;
    }
}

TEST(PiccLineGraphic, VersionsThatKeepPoints) {
    const std::pair<uint32, int32> cases[] = {
        {0, 1}, {1, 0}, {0x04502045, 0}, {0x04502046, 1}, {0x05000000, 1}, {0x80000000, 1}};
    for (const auto &[version, want] : cases) {
        LineImage line(0x30001);
        Block b;
        b.p.version = version;
        line.Send(kPiccHasData, b);
        EXPECT_EQ(b.p.result, want) << std::hex << version;
    }
}

TEST(PiccLineGraphic, StoredDataIsTheRecordInTwelveBigEndianBytes) {
    LineImage line(0xC0002);
    Block set;
    set.p.pts = Rect{0x0102, -2, 0x0304, 0x7FFF};
    line.Send(kPiccSetPoints, set);
    Block save;
    save.p.data = nullptr;
    line.Send(kPiccSaveData, save);
    ASSERT_NE(save.p.data, nullptr);
    ASSERT_EQ(AZGetHandleSize(save.p.data), 12);
    const uint8 want[12] = {0x00, 0x0C, 0x00, 0x02, 0x01, 0x02, 0xFF, 0xFE, 0x03, 0x04, 0x7F, 0xFF};
    EXPECT_EQ(std::memcmp(*save.p.data, want, 12), 0);

    // Loading into another image replaces its style word and points.
    LineImage other(0x30001);
    Block load;
    load.p.data = save.p.data;
    load.p.version = 0x05000000;
    other.Send(kPiccLoadData, load);
    EXPECT_EQ(other.rec().style, 0xC0002u);
    EXPECT_EQ(other.Points(), (Rect{0x0102, -2, 0x0304, 0x7FFF}));
    AZDisposeHandle(save.p.data);

    // Data of another size changes nothing.
    UHandle shortData = AZNewHandle(11);
    ASSERT_NE(shortData, nullptr);
    std::memset(*shortData, 0x55, 11);
    load.p.data = shortData;
    other.Send(kPiccLoadData, load);
    EXPECT_EQ(other.rec().style, 0xC0002u);
    EXPECT_EQ(other.Points(), (Rect{0x0102, -2, 0x0304, 0x7FFF}));
    AZDisposeHandle(shortData);
}

TEST(PiccLineGraphic, OtherMessagesGoToTheRectangleBase) {
    LineImage line(0x30001);
    Block b;
    b.other = Rect{25, 35, 26, 36};
    line.Send(kPiccRectHit, b);
    EXPECT_EQ(b.p.result, 1);
    b.other = Rect{0, 0, 5, 5};
    line.Send(kPiccRectHit, b);
    EXPECT_EQ(b.p.result, 0);
    EXPECT_TRUE(AssertsIn("picc", [&] { line.Send(8, b); }));
}

// ---- Pixels ----

class PiccSymbolPixels : public XPortScreens {
protected:
    // Draws the procedure at r in red on blue after painting the port white.
    void Draw(PiccProc proc, uintptr_t *words, Rect r, DColor frame = kRed, DColor fill = kBlue) {
        FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite);
        PiccParams p{};
        p.rect = &r;
        p.frameColor = frame;
        p.fillColor = fill;
        EXPECT_EQ(proc(kPiccDraw, words, &p), 0);
    }
};

TEST_P(PiccSymbolPixels, FillAtTheCentreFrameAtTheEdge) {
    ASSERT_TRUE(Start(GetParam()));
    struct Case {
        const char *name;
        PiccProc proc;
        uint32 style;
        Rect r;
        Point fill, frame, untouched;
    };
    const Case cases[] = {
        // The plain pipe's body runs from v 12 to 23 between the flanges.
        {"pipe", PiccPipe, 0x34400, {10, 20, 26, 52}, {18, 36}, {12, 36}, {11, 36}},
        // The centre bar covers h 32 to 39.
        {"centre bar", PiccCentreBar, 0x8400, {10, 20, 42, 52}, {26, 36}, {10, 32}, {26, 30}},
        {"bar", PiccBar, 0x34400, {10, 20, 20, 52}, {15, 36}, {19, 51}, {20, 36}},
        // The circle's inside, off the cross; the cross's line outside it.
        {"cross circle", PiccCrossCircle, 0x4400, {10, 20, 42, 52}, {20, 30}, {25, 21}, {11, 21}},
        // The conveyor's left wheel and the belt's top band.
        {"conveyor", PiccConveyor, 0x4400, {10, 20, 26, 84}, {17, 27}, {10, 40}, {18, 40}},
        // The valve's flat actuator at the top: its top edge takes the
        // light shade, its outline shows at the bottom.
        {"valve", PiccValve, 0x44200, {10, 20, 42, 52}, {12, 36}, {17, 30}, {11, 21}},
    };
    for (const Case &c : cases) {
        Storage s(c.style);
        Draw(c.proc, s.words, c.r);
        EXPECT_EQ(At(c.fill.h, c.fill.v), Reading(kBlue)) << c.name << ": fill";
        EXPECT_EQ(At(c.frame.h, c.frame.v), Reading(kRed)) << c.name << ": frame";
        EXPECT_EQ(At(c.untouched.h, c.untouched.v), Reading(kWhite)) << c.name << ": outside";
    }
}

TEST_P(PiccSymbolPixels, TheLineDrawsInTheFrameColourOnly) {
    ASSERT_TRUE(Start(GetParam()));
    for (uint32 style : {0x30001u, 0x30002u}) {
        Storage s(style);
        Block init;
        init.rect = Rect{10, 20, 30, 60};
        PiccLine(kPiccInit, s.words, &init.p);  // (19, 20) to (19, 59)
        Block bounds;
        PiccLine(kPiccDefaultBounds, s.words, &bounds.p);
        Draw(PiccLine, s.words, bounds.rect);
        // Width 1 is the plain line; width 2 a body 4 pixels across,
        // painted by the server without its far edges.
        const bool wide = style == 0x30002;
        EXPECT_EQ(At(40, 19), Reading(kRed)) << std::hex << style;
        EXPECT_EQ(At(20, 19), Reading(kRed)) << std::hex << style;
        EXPECT_EQ(At(58, 19), Reading(kRed)) << std::hex << style;
        EXPECT_EQ(At(40, 17), Reading(wide ? kRed : kWhite)) << std::hex << style;
        EXPECT_EQ(At(40, 20), Reading(wide ? kRed : kWhite)) << std::hex << style;
        EXPECT_EQ(At(40, 16), Reading(kWhite)) << std::hex << style;
        EXPECT_EQ(At(40, 22), Reading(kWhite)) << std::hex << style;
        EXPECT_EQ(At(60, 19), Reading(kWhite)) << std::hex << style;
        // Without a frame colour nothing is drawn, whatever the fill.
        Draw(PiccLine, s.words, bounds.rect, kDColorNone, kBlue);
        EXPECT_EQ(At(40, 19), Reading(kWhite));
    }
}

TEST_P(PiccSymbolPixels, NoColoursDrawNothing) {
    ASSERT_TRUE(Start(GetParam()));
    const Rect port = {0, 0, kHeight, kWidth};
    FillRaw(port, kWhite);
    const std::vector<uint32_t> white = Read(port);
    for (const Proc &p : kProcs) {
        Storage s(p.style);
        Rect r = {8, 8, 56, 88};
        PiccParams init{};
        init.rect = &r;
        p.proc(kPiccInit, s.words, &init);
        Draw(p.proc, s.words, r, kDColorNone, kDColorNone);
        EXPECT_TRUE(Read(port) == white) << p.name;
        // An empty rectangle draws nothing either.
        Draw(p.proc, s.words, Rect{20, 20, 20, 60});
        EXPECT_TRUE(Read(port) == white) << p.name << " on an empty rectangle";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PiccSymbolPixels, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

}  // namespace
