// The program's VI windows watched from outside, as a user and a window
// manager see them: the program runs as a child process on a screen of the
// test server, its windows are found by their titles, read back as pixels,
// clicked through XTEST and closed with WM_DELETE_WINDOW. Window.vi (a
// numeric control, an indicator and a Boolean on a panel larger than its
// window), Scales.vi (a slide and a knob), SineWave.vi (a sine in a
// waveform graph), CursorSine.vi (that graph with a cursor the user drags
// and a zoom the user picks), Charts.vi (a strip chart its code feeds and an
// intensity graph) and Range.vi (a numeric out of range with its range indicator) at
// 24, 16 and 8 bits; Broken.vi, whose subVI is missing; the sample's
// Counter.vi, whose subVI the user finds with the file dialog; NoCode.vi,
// which has no code to run,
// also when its run arrow is clicked; StandardOnly.vi, whose code leaves
// its init procedure empty; RunLog.vi, run from its tool bar,
// logged to the file the user names and retrieved from its menu; Strings.vi,
// whose title and texts a VI-strings file replaces through the program's VI
// server while its window shows; and the
// sample application, built to run long enough to be watched and stopped.
// Every VI window shows its tool bar's buttons.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/graphics/xtest.h"
#include "tests/app/viwindowtest.h"
#include "tests/shell/alertclick.h"
#include "tests/app/wmclose.h"
#include "graphics/xerror.h"

namespace {

using namespace viwindows;

// ---- Window.vi at each depth ----

class WindowVI : public VIWindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Starts the program with Window.vi on the screen and waits for its
    // window: cascaded (the first position of the cascade, right of the
    // desktop's free margin), titled with the VI's name, its panel mostly
    // in the panel colour with both housings white inside their bevels
    // and the Boolean out of sight. Returns the window (0 on a failure).
    Window OpenWindowVI(int screen, const XScreenSpec &spec) {
        if (!OpenScreen(screen, spec)) return 0;
        Start(QB_PROGRAM, {QB_WINDOW_VI});
        const Window w = WaitForWindow("Window.vi");
        if (!w || !WaitShown(w, 200, 200)) {
            ADD_FAILURE() << "no Window.vi window shown\n" << child_->Output();
            return 0;
        }
        int x = 0, y = 0;
        RootPosition(w, &x, &y);
        EXPECT_GE(x, 130);
        EXPECT_LT(x, 200);
        EXPECT_LT(y, 60);
        // The panel colour shows before the controls are drawn over it: the
        // picture checked is the first with both housings, or the last taken.
        Picture p;
        WaitFor([&] {
            p = Take(w);
            return Housings(p).size() == 2;
        });
        EXPECT_GT(p.Count(kPanelColour), p.width * p.height / 2);
        // Both housings whole: the panel's first rows lie below the menu
        // bar and state panel, not under them.
        const std::vector<Box> housings = Housings(p);
        EXPECT_EQ(housings.size(), 2u);
        for (const Box &h : housings) {
            EXPECT_EQ(h.right - h.left, 98);
            EXPECT_EQ(h.bottom - h.top, 22);
            EXPECT_TRUE(h.top > 0 && Near(p.At(h.left, h.top - 1), kHighlight)) << "highlight above at " << h.top;
        }
        if (housings.size() == 2u) {
            EXPECT_EQ(housings[1].top - housings[0].top, 40);
        }
        EXPECT_EQ(p.Count(kFalseRed), 0);
        ExpectToolBar(p);
        return w;
    }
};

// At each depth the window opens as OpenWindowVI checks, and
// WM_DELETE_WINDOW closes the VI: with nothing left open the program ends
// with status 0.
TEST_P(WindowVI, OpensAndCloses) {
    const Window w = OpenWindowVI(GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowVI, kEveryScreen, ScreenName);

// The panel is larger than the window, so both scroll bars show; a click on
// the panel activates the window, whose bars then show their arrows and
// thumbs; a click on the vertical bar's lower arrow scrolls the panel up,
// one on the horizontal bar's right arrow left; a resize keeps the bars at
// the window's edges; WM_DELETE_WINDOW then ends the program. At 24 bits
// only: at 16 and 8 bits the palette without "moreColors" gives the panel's
// grey and the inactive bars' grey one colour, and the clicks there have
// not been seen to scroll yet.
TEST_F(WindowVI, ScrollsByItsArrowsAndResizes) {
    const Window w = OpenWindowVI(0, kScreen24);
    ASSERT_NE(w, 0u);
    const Picture p = Take(w);
    const int right = p.width - 8, bottom = p.height - 8;
    const uint32_t panel = p.At(p.width / 2, p.height / 2);
    EXPECT_NE(p.At(right, p.height / 2), panel);
    EXPECT_NE(p.At(p.width / 2, bottom), panel);

    const std::vector<uint32_t> inactiveBar = Pixels(w, right, 0, 1, unsigned(p.height));
    ClickAt(w, p.width / 2, p.height / 2);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = Pixels(w, right, 0, 1, unsigned(p.height));
        return now.size() == inactiveBar.size() && now != inactiveBar;
    }));
    // The indicator's housing (the lower one) is followed: its bottom edge
    // moves up after the lower arrow (above the grow corner), then its
    // right edge left after the right arrow (left of the grow corner).
    const std::vector<Box> housings = Housings(p);
    ASSERT_FALSE(housings.empty());
    const Box before = housings.back();
    ClickAt(w, right, p.height - 16 - 8);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<Box> now = Housings(Take(w));
        return !now.empty() && now.back().bottom < before.bottom;
    }));
    ClickAt(w, p.width - 16 - 8, bottom);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<Box> now = Housings(Take(w));
        return !now.empty() && now.back().right < before.right;
    }));

    // Resized as a window manager would: the bars follow the new edges.
    XResizeWindow(display(), w, unsigned(p.width + 60), unsigned(p.height + 40));
    ASSERT_TRUE(WaitFor([&] {
        const XWindowAttributes a = Attributes(w);
        return a.width == p.width + 60 && a.height == p.height + 40 &&
               PixelAt(w, a.width - 8, a.height / 2) != panel && PixelAt(w, p.width - 8, p.height / 2) == panel;
    }));

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- Scales.vi: a slide and a knob over their scales ----

class ScalesVI : public PanelPictureTest {
protected:
    // Whether the picture has ink (black) at a panel point, or anywhere in
    // the panel rectangle [left, right) x [top, bottom).
    bool Ink(int h, int v) const { return Is(h, v, kBlack); }
    bool InkIn(int left, int top, int right, int bottom) const { return AnyIn(kBlack, left, top, right, bottom); }
    // The red pixels of the panel rectangle, as a box in panel coordinates.
    bool RedBox(int left, int top, int right, int bottom, Box *box) const {
        return BoxOf(kRed, left, top, right, bottom, box);
    }
};

// Scales.vi shows its slide at 7 and its knob at 2.5 over scales of 0 to 10
// labelled every 2, with a minor tick at each whole value; the thumbs are
// red, the ticks and labels black. The slide's scale runs from row 180 (0)
// up to row 50 (10), its ticks in columns 58 to 69 (minor ticks from 64),
// its labels left of them from column 20; the knob's dial turns round (115,
// 230) from the lower left (5/4 pi) clockwise through three quarters of a
// turn, its ticks at radius 60 and its labels beyond them, its needle
// centred 30 pixels out.
TEST_P(ScalesVI, ShowTheirTicksLabelsAndThumbsAtTheirValues) {
    // The slide's thumb (24 x 10) and the knob's needle (8 x 8) are the
    // only red on the panel: the picture checked is the first that shows
    // both whole.
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndTake(QB_SCALES_VI, "Scales.vi", 24 * 10 + 8 * 8, &w));

    // The slide's thumb centred on row 89, where 7 lies.
    Box thumb;
    ASSERT_TRUE(RedBox(0, 0, 120, 220, &thumb));
    EXPECT_EQ(thumb.left, 70);
    EXPECT_EQ(thumb.right, 94);
    EXPECT_EQ(thumb.top, 84);
    EXPECT_EQ(thumb.bottom, 94);
    // A major tick and a label on the rows of 0, 2 ... 10; a minor tick
    // alone (no label, nothing left of column 64) on the rows of the odd
    // values.
    for (int row : {180, 154, 128, 102, 76, 50}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(Ink(58, row) && Ink(69, row)) << "major tick";
        EXPECT_FALSE(Ink(58, row - 3) || Ink(58, row + 3));
        EXPECT_TRUE(InkIn(20, row - 4, 57, row + 5)) << "label";
    }
    for (int row : {167, 141, 115, 89, 63}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(Ink(64, row) && Ink(69, row)) << "minor tick";
        EXPECT_FALSE(Ink(62, row));
        EXPECT_FALSE(InkIn(20, row - 4, 57, row + 5)) << "no label";
    }

    // The knob's needle centred on (104, 202): 2.5 is 3/8 pi round from
    // the start, at 7/8 pi.
    Box needle;
    ASSERT_TRUE(RedBox(140, 0, 330, 220, &needle));
    EXPECT_EQ(needle.left, 198);
    EXPECT_EQ(needle.right, 206);
    EXPECT_EQ(needle.top, 100);
    EXPECT_EQ(needle.bottom, 108);
    // Each even value has a tick where its direction crosses radius 60 (a
    // level line of 10 pixels, moved out along the direction) and its label
    // beyond; the odd values have no label.
    const double pi = 3.141592653589793;
    struct Position {
        int value, v, h;  // the point at radius 60
    } ticks[] = {{0, 157, 188}, {2, 106, 171}, {4, 61, 203}, {6, 61, 257}, {8, 106, 289}, {10, 157, 272}};
    for (const Position &t : ticks) {
        SCOPED_TRACE(t.value);
        EXPECT_TRUE(InkIn(t.h - 10, t.v - 2, t.h + 11, t.v + 3)) << "tick";
    }
    auto labelInk = [&](int value, double spread) {
        const double angle = 5 * pi / 4 - value * 3 * pi / 20;
        for (int v = 20; v < 210; v++)
            for (int h = 130; h < 330; h++) {
                const double r = std::hypot(v - 115, h - 230);
                const double off = std::remainder(std::atan2(115 - v, h - 230) - angle, 2 * pi);
                if (r >= 68 && r <= 100 && std::fabs(off) < spread && Ink(h, v)) return true;
            }
        return false;
    };
    for (int value = 0; value <= 10; value++)
        EXPECT_EQ(labelInk(value, value % 2 ? 0.1 : 0.35), value % 2 == 0) << "label of " << value;

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScalesVI, kEveryScreen, ScreenName);

// ---- SineWave.vi: a sine in a waveform graph ----

constexpr uint32_t kLineBlue = 0x0000FF, kFillGreen = 0x00FF00, kGridGrey = 0x999999;

// The row of sample i of 0.8 sin(2 pi i / 12) in SineWave.vi's graph: the Y
// scale puts 0 at row 120 and 90 pixels a unit upwards (rounded to the
// nearest row).
int SineWaveRow(int i) {
    const double pi = 3.141592653589793;
    return int(std::lround(120 - 90 * 0.8 * std::sin(2 * pi * i / 12)));
}

class SineWaveVI : public PanelPictureTest {
protected:
    // Where sample i of 0.8 sin(2 pi i / 12) lies: the X scale puts sample
    // 0 at column 60 and 20 pixels a sample, the Y scale 0 at row 120 and 90
    // pixels a unit upwards (rounded to the nearest row).
    static int Column(int i) { return 60 + 20 * i; }
    static int Row(int i) { return SineWaveRow(i); }
};

// SineWave.vi's code writes the sine when the VI opens. Its graph's plot
// area shows within rows 30..210 and columns 60..300: a red 5 x 5 square
// centred on each sample, the blue line between the samples, the green
// fill between the curve and row 120 (zero), and grey grid lines every 2
// samples (columns 100, 140 ... 260) and every 0.5 (rows 75, 120, 165),
// covered by the fill, on white.
TEST_P(SineWaveVI, ShowsTheLineMarkersFillAndGrid) {
    const Window w = StartVI(QB_SINEWAVE_VI, "SineWave.vi", GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    // The markers are drawn last: the picture checked is the first that
    // shows the markers of the first and the last whole sample.
    ASSERT_TRUE(WaitFor(
        [&] {
            picture_ = Take(w);
            origin_ = PanelOrigin(picture_);
            return Is(Column(1), Row(1), kRed) && Is(Column(11), Row(11), kRed);
        },
        60000))
        << child_->Output();

    // The markers: each a red square from 2 pixels before the sample to 2
    // after it, both ways.
    for (int i = 1; i <= 11; i++) ASSERT_NO_FATAL_FAILURE(ExpectMarkerAt(Column(i), Row(i))) << i;
    // The line: blue half way between each two samples (within a row of
    // the straight line's middle).
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        const int h = Column(i) + 10, v = (Row(i) + Row(i + 1)) / 2;
        EXPECT_TRUE(AnyIn(kLineBlue, h, v - 1, h + 1, v + 2)) << "line at " << h << "," << v;
    }
    // The fill: green between the curve and zero, in both halves of the
    // period (over a grid column at 140); white beyond the curve and on the
    // far side of zero.
    struct Point {
        int h, v;
        uint32_t colour;
    } points[] = {
        {110, 100, kFillGreen}, {140, 100, kFillGreen}, {150, 100, kFillGreen}, {110, 75, kFillGreen},
        {230, 140, kFillGreen}, {270, 140, kFillGreen}, {110, 40, kWhite},      {110, 140, kWhite},
        {230, 100, kWhite},     {230, 200, kWhite},
    };
    for (const Point &p : points) EXPECT_TRUE(Is(p.h, p.v, p.colour)) << p.h << "," << p.v;
    // The grid: grey columns and rows where no plot covers them.
    struct Line {
        int h, v;
        bool vertical;
    } grid[] = {{100, 190, true}, {180, 40, true}, {260, 60, true}, {250, 75, false}, {130, 165, false}};
    for (const Line &g : grid) {
        const int right = g.vertical ? g.h + 1 : g.h + 3, bottom = g.vertical ? g.v + 3 : g.v + 1;
        EXPECT_TRUE(AnyIn(kGridGrey, g.h, g.v, right, bottom)) << "grid at " << g.h << "," << g.v;
    }

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, SineWaveVI, kEveryScreen, ScreenName);

// ---- Range.vi: a numeric out of range ----

// Range.vi opens with its numeric at 12, beyond the 0 to 10 its code
// allows: the range indicator, a frame two pixels wide around the housing
// (panel 18..122 x 18..46, the housing 20..120 x 20..44 over it), shows
// red, the only red of the window.
class RangeVI : public PanelPictureTest {};
constexpr size_t kRangeIndicatorRed = 104 * 28 - 100 * 24;

TEST_P(RangeVI, ANumericOutOfRangeShowsItsRangeIndicator) {
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndTake(QB_RANGE_VI, "Range.vi", kRangeIndicatorRed, &w));
    Box box;
    ASSERT_TRUE(BoxOf(kRed, 0, 0, 300, 100, &box));
    EXPECT_EQ(box.left, 18);
    EXPECT_EQ(box.right, 122);
    EXPECT_EQ(box.top, 18);
    EXPECT_EQ(box.bottom, 46);
    EXPECT_FALSE(AnyIn(kRed, 20, 20, 120, 44)) << "the housing lies over the frame";
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, RangeVI, kEveryScreen, ScreenName);

// ---- Table.vi: a table's cells, a coloured row and a selection ----

// Table.vi shows Range.vi's numeric out of range above a table of 3 x 4
// cells "r,c" under headers A to D (content 64..156 x 24..206, white with
// a black grid): the header row's box 64..80, data row r's box from 83 +
// 17 r, 16 high; column c's box from 24 + 41 c, 40 wide; a cell's text
// inside its box by one pixel. Row 1's texts lie on green, and the boxes
// of row 2, columns 0 and 1 are framed in blue, the selection's colour.
class TableVI : public PanelPictureTest {
protected:
    static constexpr uint32_t kGreen = 0x00FF00, kBlue = 0x0000FF;
    static int BoxTop(int row) { return row < 0 ? 64 : 83 + 17 * row; }
    static int BoxLeft(int column) { return 24 + 41 * column; }
};

TEST_P(TableVI, CellsAColouredRowTheSelectionAndTheRangeIndicatorShow) {
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndTake(QB_TABLE_VI, "Table.vi", kRangeIndicatorRed, &w));
    Box box;
    ASSERT_TRUE(BoxOf(kRed, 0, 0, 300, 200, &box)) << "the numeric's range indicator";
    EXPECT_EQ(box.left, 18);
    EXPECT_EQ(box.top, 18);
    EXPECT_EQ(box.right, 122);
    EXPECT_EQ(box.bottom, 46);

    // Every header and cell shows its text: ink inside its box.
    for (int row = -1; row < 3; row++)
        for (int column = 0; column < 4; column++)
            EXPECT_TRUE(AnyIn(kBlack, BoxLeft(column) + 1, BoxTop(row) + 1, BoxLeft(column) + 39, BoxTop(row) + 15))
                << "cell " << row << "," << column;
    for (int column = 0; column < 4; column++)
        EXPECT_FALSE(AnyIn(kBlack, BoxLeft(column) + 1, BoxTop(3) + 1, BoxLeft(column) + 39, BoxTop(3) + 15))
            << "row 3 lies past the data: column " << column;
    EXPECT_TRUE(Is(BoxLeft(0) + 20, BoxTop(0) - 1, kBlack)) << "the grid line above row 0";

    ASSERT_TRUE(BoxOf(kGreen, 0, 0, 300, 200, &box)) << "row 1's background";
    EXPECT_EQ(box.left, BoxLeft(0) + 1);
    EXPECT_EQ(box.top, BoxTop(1) + 1);
    EXPECT_EQ(box.right, BoxLeft(3) + 39);
    EXPECT_EQ(box.bottom, BoxTop(1) + 15);

    ASSERT_TRUE(BoxOf(kBlue, 0, 0, 300, 200, &box)) << "the selection's marks";
    EXPECT_EQ(box.left, BoxLeft(0));
    EXPECT_EQ(box.top, BoxTop(2));
    EXPECT_EQ(box.right, BoxLeft(1) + 40);
    EXPECT_EQ(box.bottom, BoxTop(2) + 16);
    EXPECT_TRUE(Is(BoxLeft(0), BoxTop(2) + 8, kBlue)) << "the frame's left side";
    EXPECT_FALSE(Is(BoxLeft(0) + 20, BoxTop(2) + 8, kBlue)) << "the frame's inside";

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, TableVI, kEveryScreen, ScreenName);

// ---- Charts.vi: a strip chart its code feeds, and an intensity graph ----

class ChartsVI : public VIWindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Where the chart's points lie, in panel coordinates: columns 31..227
    // (4 a point), rows 31..128.
    static constexpr int kLeft = 31, kTop = 31, kRight = 228, kBottom = 129;
    static constexpr int kWidth = kRight - kLeft, kHeight = kBottom - kTop;
    // The chart's line (white on the black plot area) as a grid of the
    // plot area's inside, row by row.
    static std::vector<bool> Line(const Picture &p, const Origin &o) {
        std::vector<bool> line;
        for (int v = kTop; v < kBottom; v++)
            for (int h = kLeft; h < kRight; h++) line.push_back(!Near(p.At(o.x + h, o.y + v), kBlack));
        return line;
    }
    // Where the panel's top-left lies in a picture, found from the chart's
    // plot area, a black rectangle from (30, 30) to (130, 230) with the
    // panel colour left of it and above it; false while none shows.
    static bool ChartOrigin(const Picture &p, Origin *o) {
        auto black = [&](int x, int y) { return Near(p.At(x, y), kBlack); };
        for (int y = 1; y + 99 < p.height; y++)
            for (int x = 1; x + 199 < p.width; x++)
                if (black(x, y) && black(x + 199, y) && black(x, y + 99) && black(x + 199, y + 99) &&
                    Near(p.At(x - 1, y), kPanelColour) && Near(p.At(x, y - 1), kPanelColour)) {
                    o->x = x - 30;
                    o->y = y - 30;
                    return true;
                }
        return false;
    }
    static bool Column(const std::vector<bool> &line, int h) {
        for (int v = 0; v < kHeight; v++)
            if (line[size_t(v * kWidth + h)]) return true;
        return false;
    }
    // The shift s by which b shows a's line moved left: b's column h is a's
    // column h + s for every column both show, short of a's newest point
    // (where b's line goes on to the next), at least 20 columns; 0 when
    // none.
    static int ShiftBetween(const std::vector<bool> &a, const std::vector<bool> &b) {
        for (int s = 1; s <= kWidth - 4 - 20; s++) {
            bool same = true;
            for (int v = 0; v < kHeight && same; v++)
                for (int h = 0; h + s < kWidth - 4 && same; h++)
                    same = a[size_t(v * kWidth + h + s)] == b[size_t(v * kWidth + h)];
            if (same) return s;
        }
        return 0;
    }
};

// Charts.vi (tests/app/vi/chartvi.qbvi) runs when it opens: its code
// (tests/app/clumps/chartvi.c) gives the intensity graph its cells and
// appends a point to the strip chart every 100 ms. Once the chart is full
// its line spans the plot area, and a later picture shows the same line
// moved left by whole points (4 pixels each) with new points at the right.
// The intensity graph's 3 x 5 cells (49 pixels wide, 15.4 high, row 0 at
// the bottom) each show one colour of the table, cell (i, j) with value
// 5 i + j at index 1 + value x 253 / 14: red as the index, blue as 255
// less it.
TEST_P(ChartsVI, ShowTheChartScrollingAndTheCellsInTheirColours) {
    const Window w = StartVI(QB_CHARTS_VI, "Charts.vi", GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    Picture first;
    Origin origin;
    std::vector<bool> before;
    ASSERT_TRUE(WaitFor(
        [&] {
            first = Take(w);
            if (!ChartOrigin(first, &origin) || origin.x + 240 > first.width || origin.y + 260 > first.height)
                return false;
            before = Line(first, origin);
            return Column(before, 0) && Column(before, kWidth - 1);
        },
        30000))
        << child_->Output();
    int shift = 0;
    std::vector<bool> after;
    EXPECT_TRUE(WaitFor(
        [&] {
            const Picture later = Take(w);
            if (later.width != first.width || later.height != first.height) return false;
            after = Line(later, origin);
            shift = ShiftBetween(before, after);
            return shift > 0;
        },
        30000))
        << "no picture shows the line moved left";
    EXPECT_EQ(shift % 4, 0) << shift;

    // The cells, read from the first picture.
    auto centre = [&](int i, int j) {
        const int h = 31 + 49 * i + 24, v = int(248 - 15.4 * j - 7.7);
        return std::make_pair(origin.x + h, origin.y + v);
    };
    uint32_t previousRed = 0;
    for (int value = 0; value < 15; value++) {
        const int i = value / 5, j = value % 5;
        SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
        const auto [x, y] = centre(i, j);
        const uint32_t here = first.At(x, y);
        for (int dx : {-10, 10})
            for (int dy : {-4, 4}) EXPECT_EQ(first.At(x + dx, y + dy), here) << "a cell is one colour";
        const int index = int(std::lround(1 + value * 253.0 / 14));
        const uint32_t want = uint32_t(index) << 16 | uint32_t(255 - index);
        if (GetParam().spec.depth == 24) EXPECT_TRUE(Near(here, want)) << std::hex << here << " for " << want;
        // More red as the value grows (on every screen).
        EXPECT_GE((here >> 16) & 0xFF, previousRed);
        previousRed = (here >> 16) & 0xFF;
    }
    const uint32_t low = first.At(centre(0, 0).first, centre(0, 0).second),
                   high = first.At(centre(2, 4).first, centre(2, 4).second);
    EXPECT_GT((high >> 16) & 0xFF, (low >> 16) & 0xFF);
    EXPECT_LT(high & 0xFF, low & 0xFF);

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// The scrolling is watched at 24 and 16 bits: on the 8-bit screen the
// program's start-up alone takes most of the wait, and under load the chart
// was seen not to move within it. Charts at 8 bits are drawn by the covered
// chart's test (graphs_test_chartcover).
INSTANTIATE_TEST_SUITE_P(Screens, ChartsVI,
                         ::testing::Values(ScreenCase{0, kScreen24}, ScreenCase{1, kScreen16}), ScreenName);

// ---- The menu bar ----

// The bar's titles in a picture of a VI window: the columns of the bar's
// rows (0 to bottom, short of its bottom line) that hold anything but the
// bar's background, grouped into runs; columns closer than kTitleGap join
// one title (letters stand 1 or 2 pixels apart, titles at least 6).
// Returns each title's [left, right).
std::vector<std::pair<int, int>> BarTitles(const Picture &p, int bottom, uint32_t background) {
    constexpr int kTitleGap = 5;
    return InkColumns(p, 1, bottom - 1, kTitleGap, [&](uint32_t c) { return !Near(c, background); });
}

class MenuBarVI : public VIWindowTest {};

// IdleSine.vi (SineWave.vi not run when opened) opens idle: its graph shows
// no markers. Its window shows the program's menu bar above the tool bar:
// the bar's background with six titles (File, Edit, Operate, Project,
// Windows, Help) over a black bottom line. A press on the third title opens
// the Operate menu; released on its first item, Run, it runs the VI, whose
// code draws the sine's red markers in the graph.
TEST_F(MenuBarVI, OperateRunRunsAnIdleVI) {
    const Window w = StartVI(QB_IDLE_SINE_VI, "IdleSine.vi");
    ASSERT_NE(w, 0u);
    // The graph's plot area (white) is drawn: the window is all there.
    Picture p;
    int bar = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            p = Take(w);
            bar = ToolBarTop(p);
            if (bar <= 0 || p.Count(kWhite) <= 200 * 150) return false;
            // The menu bar may be drawn after the panel: its bottom line too.
            for (int x = 0; x < 200; x++)
                if (!Near(p.At(x, bar - 1), kBlack)) return false;
            return true;
        },
        30000))
        << child_->Output();
    EXPECT_EQ(p.Count(kRed), 0) << "an idle VI's graph has no markers";

    // The bar: rows 0 to bar, its background the colour of its top-left,
    // its last row black from the left edge.
    const uint32_t background = p.At(0, 0);
    EXPECT_FALSE(Near(background, kBlack));
    for (int x = 0; x < 200; x++) ASSERT_TRUE(Near(p.At(x, bar - 1), kBlack)) << "bottom line at " << x;
    const std::vector<std::pair<int, int>> titles = BarTitles(p, bar - 1, background);
    ASSERT_EQ(titles.size(), 6u) << "titles in the bar";
    for (const auto &[left, right] : titles) EXPECT_GT(right - left, 10) << "a title at " << left;

    // Pressed on Operate: a menu opens below the bar.
    int rx = 0, ry = 0;
    RootPosition(w, &rx, &ry);
    const std::vector<Window> before = OverrideWindows(display());
    MovePointer(rx + (titles[2].first + titles[2].second) / 2, ry + bar / 2);
    PressButton(1);
    Window menu = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (Window o : OverrideWindows(display()))
            if (std::find(before.begin(), before.end(), o) == before.end()) menu = o;
        return menu != 0;
    })) << "no menu opened";
    int mx = 0, my = 0;
    RootPosition(menu, &mx, &my);
    EXPECT_GE(my, ry + bar - 2);
    EXPECT_NEAR(mx, rx + titles[2].first, 12);
    // Its first item, Run: the first rows with ink, from the top.
    Picture m;
    int first = -1, last = -1;
    ASSERT_TRUE(WaitFor([&] {
        m = Take(menu);
        if (m.width < 20) return false;
        const uint32_t paper = m.At(m.width / 2, 2);
        first = last = -1;
        for (int y = 2; y < m.height && (first < 0 || last == y - 1); y++)
            for (int x = 4; x < m.width - 4; x++)
                if (Near(m.At(x, y), kBlack) && !Near(paper, kBlack)) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first >= 0;
    })) << "the menu shows no item";
    const int itemY = my + (first + last) / 2;
    MovePointer(mx + m.width / 2, itemY - 1);
    MovePointer(mx + m.width / 2, itemY);
    // The item is highlighted under the pointer before the release.
    ASSERT_TRUE(WaitFor([&] {
        const Picture now = Take(menu);
        return now.width == m.width && now.height == m.height &&
               DiffersIn(m, now, Box{0, first, m.width, last + 1});
    })) << "Run is not highlighted";
    ReleaseButton(1);

    // The run draws the markers; the menu is gone.
    EXPECT_TRUE(WaitFor([&] { return Take(w).Count(kRed) > 0; }, 30000)) << child_->Output();
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<Window> now = OverrideWindows(display());
        return std::find(now.begin(), now.end(), menu) == now.end();
    }));
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- A VI whose subVI is missing ----

// The load goes on without the subVI once the file dialog that asks for it
// is cancelled: the search for it shows the load progress dialog, titled
// with the VI's name, until the load ends; the VI opens, broken, in its
// window; closing the window ends the program.
TEST_F(VIWindowTest, MissingSubVIOpensBroken) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Start(QB_PROGRAM, {QB_BROKEN_VI});
    // The window of that name showing the panel colour at (100, 100) is the
    // VI's (the dialog has a text box there); the dialog may go between two
    // requests, which the trap takes.
    Window w = 0;
    const bool shown = WaitFor(
        [&] {
            XErrorTrap gone(display());
            // The file dialog that asks where the subVI is: cancelled.
            if (alertclick::FindFileDialogWindow(display())) alertclick::CancelFileDialog(display(), 5000);
            w = wmclose::FindNamed(display(), "Broken.vi");
            XWindowAttributes a{};
            const bool drawn = w && XGetWindowAttributes(display(), w, &a) && a.map_state == IsViewable &&
                               Near(PixelAt(w, 100, 100), kPanelColour);
            return (gone.Sync() == Success && drawn) || child_->Exited();
        },
        30000);
    ASSERT_TRUE(shown && w) << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- A VI without code ----

// NoCode.vi, marked to run when opened, has no code: it opens in its window
// and refuses to run with an alert, centred, that waits for its OK button;
// once that is clicked the program stays up until the window is closed,
// then ends with status 0, its private temporary folder gone.
TEST_F(VIWindowTest, AVIWithoutCodeOpensAndRefusesToRun) {
    const Window w = StartVI(QB_NOCODE_VI, "NoCode.vi");
    ASSERT_NE(w, 0u);
    alertclick::Found alert;
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 1, 1, 30000, &alert))
        << alert.buttons.size() << " buttons seen\n" << child_->Output();
    EXPECT_TRUE(alertclick::CentredAcross(alert)) << alert.x << " of " << alert.rootWidth << ", " << alert.width
                                                  << " wide";
    ASSERT_TRUE(WaitShown(w, 100, 100)) << child_->Output();
    EXPECT_FALSE(child_->Exited());
    // A click on the run arrow of the tool bar tries the run again, which
    // is refused with the alert again.
    Picture p;
    ASSERT_TRUE(WaitFor([&] { return ToolBarTop(p = Take(w)) >= 0; })) << "no tool bar";
    ClickAt(w, 28 + 10, ToolBarTop(p) + 10);
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 1, 1, 30000, &alert))
        << "no alert after the click on the run arrow\n" << child_->Output();
    ASSERT_TRUE(WaitShown(w, 100, 100)) << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prefs" || name == "out") << "left in the temporary folder: " << name;
    }
}

// StandardOnly.vi, Twice.vi run when opened with code that installs the
// standard procedures alone, leaves its init procedure empty: its code is
// refused as the VI loads, for that reason, and the VI then behaves as one
// without code: it opens in its window and refuses to run with the alert,
// and the program, still up once it is answered, ends with status 0 when
// the window is closed.
TEST_F(VIWindowTest, AVIWhoseCodeLeavesAProcedureEmptyOpensAndRefusesToRun) {
    const Window w = StartVI(QB_STANDARD_ONLY_VI, "StandardOnly.vi");
    ASSERT_NE(w, 0u);
    alertclick::Found alert;
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 1, 1, 30000, &alert))
        << alert.buttons.size() << " buttons seen\n" << child_->Output();
    ASSERT_TRUE(WaitShown(w, 100, 100)) << child_->Output();
    EXPECT_FALSE(child_->Exited());
    EXPECT_NE(child_->Output().find("code of \"StandardOnly.vi\" leaves its init procedure empty"),
              std::string::npos)
        << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- The sample application ----

class SampleApp : public VIWindowTest {
protected:
    // Starts the long-running sample and waits for its panel with both
    // housings and the Stop button, the last of its elements drawn; the
    // picture that showed them all in *first.
    Window OpenSample(Picture *first) {
        if (!OpenScreen(0, kScreen24)) return 0;
        Start(QB_LONG_SAMPLE);
        const Window w = WaitForWindow("Counter.vi");
        if (!w || !WaitFor(
                      [&] {
                          *first = Take(w);
                          return Housings(*first).size() == 2 && first->Count(kFalseRed) > 0;
                      },
                      30000)) {
            ADD_FAILURE() << "no Counter.vi panel shown\n" << child_->Output();
            return 0;
        }
        return w;
    }
};

// The sample launches with its panel: two pictures taken while it runs
// differ inside the count's housing (the upper one); closing the program's
// window as a window manager does aborts the run and ends the program with
// status 0.
TEST_F(SampleApp, CountsWhileItRuns) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    const Box count = Housings(first)[0];
    ASSERT_TRUE(WaitFor([&] { return DiffersIn(first, Take(w), count); }, 10000));
    EXPECT_FALSE(child_->Exited());
    const Window program = wmclose::FindNamed(display(), "Quarbit");
    ASSERT_NE(program, 0u);
    wmclose::SendDeleteWindow(display(), program);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    EXPECT_NE(child_->Output().find("Counter.vi: aborted after"), std::string::npos) << child_->Output();
}

// The housings and the Stop button are drawn raised: the highlight along
// their top and left edges, the shadow along their bottom and right edges,
// the two meeting at the frame colour in the top-right and bottom-left
// corners.
TEST_F(SampleApp, HousingsAndStopAreBevelled) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    std::vector<Box> boxes = Housings(first);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(first.Find(kFalseRed, &left, &top, &right, &bottom));
    boxes.push_back(Box{left, top, right, bottom});
    for (const Box &b : boxes) {
        const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        EXPECT_TRUE(Near(first.At(midX, b.top - 1), kHighlight)) << "above " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.left - 1, midY), kHighlight)) << "left of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(midX, b.bottom), kShadow)) << "below " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.right, midY), kShadow)) << "right of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.right, b.top - 1), kBlack)) << "top-right corner of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.left - 1, b.bottom), kBlack)) << "bottom-left corner of " << b.left << "," << b.top;
    }
    const Window program = wmclose::FindNamed(display(), "Quarbit");
    ASSERT_NE(program, 0u);
    wmclose::SendDeleteWindow(display(), program);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// A click on Stop ends the run, which then asks the program to quit: the
// Boolean toggles at the press and the loop reads the new Stop.
TEST_F(SampleApp, StopsAtAClickOnStop) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(first.Find(kFalseRed, &left, &top, &right, &bottom));
    ClickAt(w, (left + right) / 2, (top + bottom) / 2);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    EXPECT_NE(child_->Output().find("Counter.vi: stopped after"), std::string::npos) << child_->Output();
}

// ---- A subVI the user finds ----

// The file dialog's list, as its resource places it in the dialog's window:
// rows of kRowHeight pixels from (kListLeft, kListTop), names right of the
// symbol column, up to kListRight.
constexpr int kListLeft = 10, kListTop = 58, kListRight = 250, kRowHeight = 14, kSymbolColumn = 16;

// Counter.vi opened where its subVI Square.vi is not: the program asks for
// Square.vi with its file dialog, which lists the folder file dialogs start
// in, here the caller's (the parent and Counter.vi). The user double-clicks the parent, then the
// folder that holds Square.vi, then Square.vi itself: the VI loads with its
// subVI and runs, Square.vi's answer changing in its second housing.
TEST_F(SampleApp, AMissingSubVIChosenInTheFileDialogLoadsAndRuns) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    const std::string tree = dir_ + "/tree";
    for (const std::string &d : {tree, tree + "/callers", tree + "/found"}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    std::filesystem::copy_file(std::string(QB_LONG_SAMPLE_VIS) + "/Counter.vi", tree + "/callers/Counter.vi");
    std::filesystem::copy_file(std::string(QB_LONG_SAMPLE_VIS) + "/Square.vi", tree + "/found/Square.vi");
    // File dialogs start in the caller's folder.
    std::ofstream(dir_ + "/prefs", std::ios::app) << "*defaultdir: " << tree << "/callers\n";
    Start(QB_PROGRAM, {tree + "/callers/Counter.vi"});
    Window dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = alertclick::FindFileDialogWindow(display())) != 0 || child_->Exited(); },
                        30000) &&
                dialog)
        << child_->Output();
    // Whether row i of the list shows a name.
    auto rowShown = [&](int i) {
        const Picture p = Take(dialog);
        const int top = kListTop + i * kRowHeight;
        if (p.height < top + kRowHeight) return false;
        for (int y = top + 1; y < top + kRowHeight - 1; y++)
            for (int x = kListLeft + kSymbolColumn + 2; x < kListRight - 20; x++)
                if (!Near(p.At(x, y), kWhite)) return true;
        return false;
    };
    // The parent, the folder found/ (after callers/), Square.vi.
    const struct {
        int row;
        const char *what;
    } steps[] = {{0, ".."}, {2, "found"}, {1, "Square.vi"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(WaitFor([&] { return rowShown(step.row) || child_->Exited(); }, 30000) && !child_->Exited())
            << child_->Output();
        const int y = kListTop + step.row * kRowHeight + kRowHeight / 2;
        ClickAt(dialog, (kListLeft + kListRight) / 2, y);
        ClickAt(dialog, (kListLeft + kListRight) / 2, y);
    }
    // The dialog goes (its window destroyed: the trap takes the errors).
    EXPECT_TRUE(WaitFor(
        [&] {
            XErrorTrap trap(display());
            XWindowAttributes a{};
            const bool shown = XGetWindowAttributes(display(), dialog, &a) && a.map_state == IsViewable;
            return (trap.Sync() != Success || !shown) || child_->Exited();
        },
        30000));
    // The VI's window with both housings (the load progress dialog, titled
    // with the VI's name too, may come and go first).
    Window w = 0;
    Picture first;
    ASSERT_TRUE(WaitFor(
                    [&] {
                        XErrorTrap trap(display());
                        w = wmclose::FindNamed(display(), "Counter.vi", true);
                        if (w) first = Take(w);
                        return (trap.Sync() == Success && w && Housings(first).size() == 2) || child_->Exited();
                    },
                    30000) &&
                !child_->Exited())
        << child_->Output();
    const Box answer = Housings(first)[1];
    EXPECT_TRUE(WaitFor([&] { return DiffersIn(first, Take(w), answer); }, 10000)) << child_->Output();
    // Closing the VI's window, the program's last, aborts the run and ends
    // the program.
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- Datalogging and retrieval ----

class RunLogVI : public VIWindowTest {
protected:
    // The log file's size, -1 while it does not exist.
    long LogSize() const {
        struct stat st{};
        return stat(log_.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    // Clicks the tool bar at (x, y) of its own coordinates.
    void ClickBar(int x, int y) { ClickAt(w_, x, bar_ + y); }
    std::string log_;
    Window w_ = 0;
    int bar_ = 0;  // the tool bar's top in the window
};

// RunLog.vi, bound to no log file, is run three times by clicks on its run
// arrow: the first completion asks for a log file with the file dialog,
// where the user types a new name; every run appends a record holding its
// count. Retrieval, entered from the Operate menu's Data Logging submenu,
// shows each record's count in the indicator and its date and time in the
// tool bar as the box's arrows step through them; the middle record marked
// for deletion and purged, the log holds the two others.
TEST_F(RunLogVI, RunsThreeTimesLogsAndRetrievesEachRecord) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    const std::string logs = dir_ + "/logs";
    ASSERT_EQ(mkdir(logs.c_str(), 0755), 0);
    log_ = logs + "/runs.log";
    std::ofstream(dir_ + "/prefs", std::ios::app) << "*defaultdir: " << logs << "\n*showTipStrings: False\n";
    Start(QB_PROGRAM, {QB_RUNLOG_VI});
    w_ = WaitForWindow("RunLog.vi");
    ASSERT_NE(w_, 0u) << child_->Output();
    Picture p;
    ASSERT_TRUE(WaitFor([&] { return Housings(p = Take(w_)).size() == 1 && ToolBarTop(p) >= 0; }, 30000))
        << child_->Output();
    ExpectToolBar(p);
    bar_ = ToolBarTop(p);
    const Box count = Housings(p)[0];

    // Three runs; the first asks for the log file.
    std::vector<Picture> runs;
    std::vector<long> sizes;
    for (int run = 1; run <= 3; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Picture before = Take(w_);
        ClickBar(28 + 10, 10);
        if (run == 1) {
            Window dialog = 0;
            ASSERT_TRUE(WaitFor([&] { return (dialog = alertclick::FindFileDialogWindow(display())) != 0; }, 30000))
                << child_->Output();
            int x = 0, y = 0;
            RootPosition(dialog, &x, &y);
            MovePointer(x + 20, y + 20);
            for (const char c : std::string("runs")) TypeKey(KeySym(c));
            TypeKey(XK_period);
            for (const char c : std::string("log")) TypeKey(KeySym(c));
            TypeKey(XK_Return);
            ASSERT_TRUE(WaitFor(
                [&] {
                    XErrorTrap trap(display());
                    XWindowAttributes a{};
                    const bool shown = XGetWindowAttributes(display(), dialog, &a) && a.map_state == IsViewable;
                    return trap.Sync() != Success || !shown;
                },
                30000))
                << child_->Output();
        }
        ASSERT_TRUE(WaitFor([&] { return LogSize() > (sizes.empty() ? 0 : sizes.back()); }, 30000))
            << child_->Output();
        ASSERT_TRUE(WaitFor([&] { return DiffersIn(before, p = Take(w_), count); }, 30000)) << child_->Output();
        // The count as drawn once its housing stops changing.
        ASSERT_TRUE(WaitFor(
            [&] {
                const Picture last = p;
                return SameIn(last, p = Take(w_), count);
            },
            30000));
        runs.push_back(p);
        sizes.push_back(LogSize());
    }
    EXPECT_EQ(sizes[2] - sizes[1], sizes[1] - sizes[0]) << "records of one size";

    // Retrieval: Operate (the third title), Data Logging (its fourth line),
    // Retrieve... (the second line of the submenu). Retrieval starts at
    // record 0: its count, and a date and time where the tool bar had none
    // before. The pictures are taken until they show it all: the tool bar
    // is drawn in steps, whose order and pace a loaded machine changes.
    const Picture idle = p;
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(w_, bar_, 3, 4, 2));
    // The date and time area: right of the box and its range text.
    const Box stamp{200, bar_ + 2, p.width - 20, bar_ + 19};
    const auto showsRecord = [&](size_t run) {
        return WaitFor([&] { return SameIn(runs[run], p = Take(w_), count) && DiffersIn(idle, p, stamp); }, 30000);
    };
    ASSERT_TRUE(WaitFor([&] { return DiffersIn(idle, Take(w_), Box{96, bar_ + 2, 200, bar_ + 19}); }, 30000))
        << "no record-number box";
    ASSERT_TRUE(showsRecord(0)) << child_->Output();
    // Record 0, the box's first number, shown by the button at place 0.
    ClickBar(14, 10);
    ASSERT_TRUE(showsRecord(0)) << child_->Output();
    // The up arrow steps to records 1 and 2.
    for (size_t r = 1; r <= 2; r++) {
        SCOPED_TRACE("record " + std::to_string(r));
        ClickBar(84, 5);
        ASSERT_TRUE(showsRecord(r)) << child_->Output();
    }
    // Record 1 marked for deletion (the button at place 2), then purged.
    ClickBar(84, 15);
    ASSERT_TRUE(showsRecord(1)) << child_->Output();
    const Picture unmarked = p;
    ClickBar(57, 10);
    ASSERT_TRUE(WaitFor([&] { return DiffersIn(unmarked, Take(w_), Box{47, bar_ + 1, 67, bar_ + 20}); }, 30000))
        << "the mark did not show";
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(w_, bar_, 3, 4, 3));
    ASSERT_TRUE(WaitFor([&] { return LogSize() == sizes[1]; }, 30000)) << LogSize() << " bytes";
    // Down to record 0 (the first run's), up to record 1 (now the third's).
    ClickBar(84, 15);
    ASSERT_TRUE(showsRecord(0)) << child_->Output();
    ClickBar(84, 5);
    ASSERT_TRUE(showsRecord(2)) << child_->Output();

    wmclose::SendDeleteWindow(display(), w_);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- CursorSine.vi: a cursor dragged and a zoom chosen by the user ----

constexpr uint32_t kCursorMagenta = 0xFF00FF;

class CursorSineVI : public PanelPictureTest {
protected:
    // Takes pictures of the window until done() holds of one.
    bool Shows(Window w, const std::function<bool()> &done) {
        return WaitFor(
            [&] {
                picture_ = Take(w);
                if (picture_.width == 0) return false;
                origin_ = PanelOrigin(picture_);
                return done();
            },
            30000);
    }
    // The magenta pixels of the plot area (panel rows 30..210, columns
    // 60..300) off column h and row v: what a cursor at (v, h) leaves behind
    // elsewhere.
    int StrayMagenta(int h, int v) const {
        int n = 0;
        for (int y = 30; y < 210; y++)
            for (int x = 60; x < 300; x++)
                if (x != h && y != v && Is(x, y, kCursorMagenta)) n++;
        return n;
    }
    // Whether the cursor's full hairs show through (v, h): magenta along
    // the column and the row, but for the gap of five pixels round the
    // point (and what plots may cover: at least 150 of them).
    bool CursorAt(int h, int v) const {
        int column = 0, row = 0;
        for (int y = 30; y < 210; y++) column += Is(h, y, kCursorMagenta);
        for (int x = 60; x < 300; x++) row += Is(x, v, kCursorMagenta);
        return column >= 150 && row >= 150;
    }
    // Whether the Y scale's label column (panel columns 22..50) has ink
    // within four rows of v.
    bool LabelNear(int v) const { return AnyIn(kBlack, 22, v - 4, 50, v + 5); }
    // The middle rows of the Y scale's labels: the bands of rows of the
    // label column (panel rows 20..220) that hold ink.
    std::vector<int> LabelRows() const {
        std::vector<int> rows;
        int start = -1;
        for (int v = 20; v <= 220; v++) {
            const bool ink = v < 220 && AnyIn(kBlack, 22, v, 50, v + 1);
            if (ink && start < 0) start = v;
            if (!ink && start >= 0) {
                rows.push_back((start + v - 1) / 2);
                start = -1;
            }
        }
        return rows;
    }
    // Whether every label sits beside a tick of the scale (panel columns
    // 51..58, within two rows), none left behind from an earlier drawing.
    bool LabelsOnTicks(const std::vector<int> &rows) const {
        for (int v : rows)
            if (!AnyIn(kBlack, 51, v - 2, 58, v + 3)) return false;
        return !rows.empty();
    }
    // Where a panel point of the window lies on the screen.
    void OnScreen(Window w, int h, int v, int *x, int *y) {
        RootPosition(w, x, y);
        *x += origin_.x + h;
        *y += origin_.y + v;
    }
};

// CursorSine.vi opens with its cursor's hairs through sample 3 (column
// 120, row 48) and its Y scale labelled every 0.5 from -1 to 1 (rows 210,
// 165, 120, 75, 30). The user drags the cursor by its point to column
// 200, row 150: its hairs show there and nowhere else, no trail on the way.
// Then the user picks "Zoom In" from the zoom button's menu and clicks the
// plot area at (180, 120): every side of the plot moves a tenth of the way
// to the click, so the X scale runs 0.6 to 11.4 (22.2 pixels a sample) and
// the Y scale -0.9 to 0.9 (100 pixels a unit): the line and markers show
// at the samples' new places, the cursor keeps its data position (x 7, y
// -1/3: column 202, row 153) and the Y scale's labels are drawn again for
// the new range, each beside its tick, zero still at row 120.
TEST_P(CursorSineVI, ACursorDraggedWithoutTrailAndAZoomFromThePopUp) {
    const Window w = StartVI(QB_CURSOR_SINE_VI, "CursorSine.vi", GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    const auto column = [](double i) { return 60 + 20 * i; };
    const auto row = [](int i) { return int(std::lround(120 - 90 * 0.8 * std::sin(2 * 3.141592653589793 * i / 12))); };
    ASSERT_TRUE(Shows(w, [&] { return Is(column(1), row(1), kRed) && Is(column(11), row(11), kRed) && CursorAt(120, 48); }))
        << child_->Output();
    for (int v : {30, 75, 120, 165, 210}) EXPECT_TRUE(LabelNear(v)) << "label at row " << v;
    const std::vector<int> labels = LabelRows();
    EXPECT_TRUE(LabelsOnTicks(labels));

    int x = 0, y = 0;
    OnScreen(w, 120, 48, &x, &y);
    MovePointer(x, y);
    PressButton(1);
    for (int step = 1; step <= 8; step++) MovePointer(x + 10 * step, y + (102 * step) / 8);
    ReleaseButton(1);
    EXPECT_TRUE(Shows(w, [&] { return CursorAt(200, 150); })) << "the cursor at its new place";
    EXPECT_EQ(StrayMagenta(200, 150), 0) << "a trail";
    EXPECT_FALSE(CursorAt(120, 48));

    // The zoom button's menu: six tools in three columns, "Zoom In" the
    // second of the second row.
    OnScreen(w, 288, 250, &x, &y);
    MovePointer(x, y);
    PressButton(1);
    Window menu = 0;
    const bool opened = WaitFor([&] {
        const std::vector<Window> menus = MenuWindows(display());
        if (menus.size() == 1) menu = menus[0];
        return menu != 0;
    });
    if (opened) {
        const XWindowAttributes a = Attributes(menu);
        int mx = 0, my = 0;
        RootPosition(menu, &mx, &my);
        MovePointer(mx + a.width / 2, my + a.height * 3 / 4);
    }
    ReleaseButton(1);
    ASSERT_TRUE(opened) << "no zoom menu";
    ASSERT_TRUE(WaitFor([&] { return MenuWindows(display()).empty(); })) << "the menu stays open";
    OnScreen(w, 180, 120, &x, &y);
    MovePointer(x, y);
    Click(1);

    const auto zoomedColumn = [](double i) { return int(std::lround(60 + (i - 0.6) * 240 / 10.8)); };
    const auto zoomedRow = [](int i) { return int(std::lround(120 - 100 * 0.8 * std::sin(2 * 3.141592653589793 * i / 12))); };
    ASSERT_TRUE(Shows(w, [&] { return CursorAt(202, 153) && Is(zoomedColumn(1), zoomedRow(1), kRed); }))
        << "not zoomed";
    EXPECT_EQ(StrayMagenta(202, 153), 0);
    for (int i = 1; i <= 11; i++) {
        SCOPED_TRACE(i);
        Box marker;
        ASSERT_TRUE(BoxOf(kRed, zoomedColumn(i) - 6, zoomedRow(i) - 6, zoomedColumn(i) + 7, zoomedRow(i) + 7, &marker));
        EXPECT_EQ(marker.left, zoomedColumn(i) - 2);
        EXPECT_EQ(marker.top, zoomedRow(i) - 2);
    }
    for (int i = 1; i < 10; i++) {
        SCOPED_TRACE(i);
        const double mid = i + 0.5;
        const int h = zoomedColumn(mid), v = (zoomedRow(i) + zoomedRow(i + 1)) / 2;
        EXPECT_TRUE(AnyIn(kLineBlue, h - 1, v - 2, h + 2, v + 3)) << "line at " << h << "," << v;
    }
    // The labels drawn again for the new range, each beside its tick, the
    // zero still at row 120. The scale's strip is drawn at the window's
    // update, after the plot area that the zoom draws at once.
    std::vector<int> zoomedLabels;
    EXPECT_TRUE(Shows(w, [&] {
        zoomedLabels = LabelRows();
        return zoomedLabels != labels && LabelsOnTicks(zoomedLabels);
    })) << "the labels of the new range";
    EXPECT_NE(zoomedLabels, labels);
    EXPECT_TRUE(LabelsOnTicks(zoomedLabels));
    EXPECT_TRUE(LabelNear(120));

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, CursorSineVI, kEveryScreen, ScreenName);

// ---- PropSine.vi: a graph changed by its code's property node ----

constexpr uint32_t kPlotMagenta = 0xFF00FF, kXGridYellow = 0xFFFF00, kYGridCyan = 0x00FFFF;

class PropSineVI : public PanelPictureTest {
protected:
    // Where sample i lies once the X scale runs from 1 at column 60 to 9 at
    // column 300 (30 pixels a sample); the Y scale is SineWave.vi's.
    static int Column(double i) { return int(std::lround(60 + 30 * (i - 1))); }
    static int Row(int i) { return SineWaveRow(i); }
    // The columns of the panel band [left, right) x [top, bottom) that hold
    // colour, grouped into runs: the middle column of each run.
    std::vector<int> Bands(uint32_t colour, int left, int top, int right, int bottom) const {
        std::vector<int> middles;
        int start = -1;
        for (int h = left; h <= right; h++) {
            const bool in = h < right && AnyIn(colour, h, top, h + 1, bottom);
            if (in && start < 0) start = h;
            if (!in && start >= 0) {
                middles.push_back((start + h - 1) / 2);
                start = -1;
            }
        }
        return middles;
    }
};

// PropSine.vi's code writes the sine, then in one property node the first
// plot's line colour (magenta), the grid colours (X yellow, Y cyan) and the
// X range 1 to 9 with the increment it had, 2. The graph shows the new state
// whole: the red markers of samples 2..8 thirty pixels apart (sample i at
// column 60 + 30 (i - 1)), the line magenta between them and no longer
// blue, no grey grid left, the vertical grid lines yellow at the inner
// ticks, which keep their start at 0 (2, 4, 6 and 8: columns 90, 150, 210,
// 270), the horizontal ones cyan at rows 75 and 165, and below the plot
// area the X scale's labels centred at the columns of its limits 1 and 9
// (60 and 300) and of its inner ticks.
TEST_P(PropSineVI, ThePropertyNodeRedrawsTheGraphInItsColoursAndLimits) {
    const Window w = StartVI(QB_PROP_SINE_VI, "PropSine.vi", GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    // The picture checked is the first with the markers at their new places
    // and the line in its new colour.
    ASSERT_TRUE(WaitFor(
        [&] {
            picture_ = Take(w);
            if (picture_.width == 0) return false;
            origin_ = PanelOrigin(picture_);
            return Is(Column(2), Row(2), kRed) && Is(Column(8), Row(8), kRed) &&
                   AnyIn(kPlotMagenta, Column(4.5), 30, Column(4.5) + 1, 210);
        },
        60000))
        << child_->Output();

    for (int i = 2; i <= 8; i++) ASSERT_NO_FATAL_FAILURE(ExpectMarkerAt(Column(i), Row(i))) << i;
    for (int i = 1; i < 9; i++) {
        SCOPED_TRACE(i);
        const int h = Column(i + 0.5), v = (Row(i) + Row(i + 1)) / 2;
        EXPECT_TRUE(AnyIn(kPlotMagenta, h - 1, v - 2, h + 2, v + 3)) << "line at " << h << "," << v;
    }
    EXPECT_FALSE(AnyIn(kLineBlue, 60, 30, 300, 210)) << "the old line colour";
    EXPECT_FALSE(AnyIn(kGridGrey, 60, 30, 300, 210)) << "the old grid colour";

    // The vertical grid lines where no plot covers them (rows 195..210,
    // below the lowest point of the curve), at the inner ticks only; the
    // horizontal ones beside the fill.
    EXPECT_EQ(Bands(kXGridYellow, 61, 195, 300, 210), (std::vector<int>{90, 150, 210, 270}));
    struct Line {
        int h, v;
    } rows[] = {{70, 165}, {100, 165}, {230, 75}, {280, 75}};
    for (const Line &g : rows) EXPECT_TRUE(AnyIn(kYGridCyan, g.h, g.v, g.h + 3, g.v + 1)) << g.h << "," << g.v;

    // The X scale's labels, one centred under each tick of the new range.
    const std::vector<int> labels = Bands(kBlack, 40, 220, 320, 236);
    ASSERT_EQ(labels.size(), 6u) << "labels";
    const int expected[] = {60, 90, 150, 210, 270, 300};
    for (size_t k = 0; k < labels.size(); k++) EXPECT_NEAR(labels[k], expected[k], 2) << "label " << k;

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, PropSineVI, kEveryScreen, ScreenName);

// ---- Strings.vi: texts replaced from a VI-strings file ----

// A port of the loopback interface that was free a moment ago; 0 when none
// could be had.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

class StringsVI : public PanelPictureTest {
protected:
    // The black pixels of the panel rectangle [left, right) x [top,
    // bottom), each as its offset from the top-left of their bounding box:
    // the shape of a text drawn there, wherever it lies in the rectangle.
    std::vector<std::pair<int, int>> InkIn(int left, int top, int right, int bottom) const {
        Box box;
        std::vector<std::pair<int, int>> ink;
        // Only what the picture holds of the rectangle.
        right = std::min(right, picture_.width - origin_.x), bottom = std::min(bottom, picture_.height - origin_.y);
        if (!BoxOf(kBlack, left, top, right, bottom, &box)) return ink;
        for (int v = box.top; v < box.bottom; v++)
            for (int h = box.left; h < box.right; h++)
                if (Is(h, v, kBlack)) ink.emplace_back(h - box.left, v - box.top);
        return ink;
    }
    // The texts of the panel: the free label (top right), the numeric's
    // label "Level" (above its housing) and the string's shown value (in
    // its white box, which has no frame).
    std::vector<std::pair<int, int>> FreeLabel() const { return InkIn(190, 0, 400, 30); }
    std::vector<std::pair<int, int>> LevelLabel() const { return InkIn(10, 0, 120, 20); }
    std::vector<std::pair<int, int>> NoteValue() const { return InkIn(20, 66, 180, 86); }
    std::string Title(Window w) {
        char *text = nullptr;
        std::string title;
        if (XFetchName(display(), w, &text) && text) {
            title = text;
            XFree(text);
        }
        return title;
    }
};

// The program opens Strings.vi with its VI server on. A client of the
// server (viclient.py, over the loopback interface) asks it to import a
// strings file into the VI whose section gives the window the title
// "Translated", the free label the text "3.25" in the application font (a
// run without a font) and the string's default "3.25" in place of "hello".
// The window's name becomes the title, and the free label and the string's
// box, which showed two different texts before, show the same ink: "3.25"
// drawn in the application font, as the string draws its value; the
// numeric's label, which the file leaves as it is, stays as it was. The
// waits are long: a window's pixels take seconds to read back at 8 bits.
TEST_P(StringsVI, AnImportedStringsFileShowsInTheTitleLabelAndDefault) {
    ASSERT_TRUE(OpenScreen(GetParam().screen, GetParam().spec));
    const int port = FreePort();
    ASSERT_NE(port, 0);
    {
        std::ofstream prefs(dir_ + "/prefs", std::ios::app);
        prefs << "*server.tcp.enabled: True\n*server.tcp.port: " << port << "\n*server.vi.callsEnabled: True\n";
    }
    const std::string strings = dir_ + "/strings.txt";
    std::ofstream(strings) << "<VI syntaxVersion=1 name=\"Strings.vi\">\n"
                              "<TITLE>Translated</TITLE>\n"
                              "<DESC></DESC>\n"
                              "<CONTENT>\n"
                              "<LABEL><STEXT>3.25</STEXT></LABEL>\n"
                              "<CONTROL ID=81 name=\"Note\"><DESC></DESC>\n"
                              "<PARTS>\n<PART ID=11 order=0><LABEL><STEXT>hello</STEXT></LABEL></PART>\n</PARTS>\n"
                              "<DEFAULT><STRING>3.25</STRING></DEFAULT>\n</CONTROL>\n"
                              "<CONTROL ID=80 name=\"Level\"><DESC></DESC><PARTS></PARTS></CONTROL>\n"
                              "</CONTENT>\n</VI>\n";
    Start(QB_PROGRAM, {QB_STRINGS_VI});
    const Window w = WaitForWindow("Strings.vi");
    ASSERT_NE(w, 0u) << child_->Output();
    std::vector<std::pair<int, int>> label, greeting, hello;
    ASSERT_TRUE(WaitFor(
        [&] {
            picture_ = Take(w);
            if (picture_.width == 0) return false;
            origin_ = PanelOrigin(picture_);
            label = LevelLabel(), greeting = FreeLabel(), hello = NoteValue();
            return !label.empty() && !greeting.empty() && !hello.empty();
        },
        60000))
        << child_->Output();
    EXPECT_EQ(Title(w), "Strings.vi");
    EXPECT_NE(greeting, hello);

    ChildProgram client({QB_PYTHON, QB_VICLIENT, "--port", std::to_string(port), "import", "Strings.vi", strings},
                        dir_ + "/client");
    ASSERT_TRUE(client.Started());
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return client.Exited(&status); }, 90000)) << client.Output();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << client.Output() << child_->Output();

    EXPECT_TRUE(WaitFor(
        [&] {
            picture_ = Take(w);
            if (picture_.width == 0) return false;
            origin_ = PanelOrigin(picture_);
            return Title(w) == "Translated" && FreeLabel() != greeting && NoteValue() != hello &&
                   FreeLabel() == NoteValue();
        },
        60000))
        << "title \"" << Title(w) << "\"\n"
        << child_->Output();
    EXPECT_EQ(Title(w), "Translated");
    const std::vector<std::pair<int, int>> shown = NoteValue();
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(shown, hello) << "the string's value";
    EXPECT_NE(FreeLabel(), greeting) << "the free label";
    EXPECT_EQ(FreeLabel(), shown) << "the free label and the string's value";
    EXPECT_EQ(LevelLabel(), label) << "the numeric's label";

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, StringsVI, kEveryScreen, ScreenName);

}  // namespace
