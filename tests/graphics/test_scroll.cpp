// Scrolling through the host table and the expose queue: the queue's sums
// and growth (no pixels), the pixels a scroll copies, paints or leaves on a
// pixmap port of each screen with the strips it invalidates, the clip, and a
// recorded picture, which copies nothing and records its painting.
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/exposequeue.h"
#include "graphics/hostdraw.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "platform/qbdebug.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(files);

static bool operator==(Point a, Point b) { return a.v == b.v && a.h == b.h; }
static void PrintTo(Point p, std::ostream *os) { *os << "{v " << p.v << ", h " << p.h << "}"; }

namespace {

// ---- The queue ----

class ExposeQueue : public ::testing::Test {
protected:
    void SetUp() override { XResetGraphicsExpose(); }
    void TearDown() override { XResetGraphicsExpose(); }
};

TEST_F(ExposeQueue, EachScrollsEventsAreShiftedByTheScrollsQueuedAfterIt) {
    Point sum{7, 7};
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 0);
    EXPECT_EQ(sum, (Point{7, 7}));
    XEnqGraphicsExpose(Point{10, 0});
    XEnqGraphicsExpose(Point{20, 3});
    XEnqGraphicsExpose(Point{5, -1});
    // Every event of the first series but its last reads the queue alone.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(XDeqGraphicsExpose(&sum, 0), 1);
        EXPECT_EQ(sum, (Point{25, 2}));
    }
    EXPECT_EQ(XGraphicsExposePending(), 3);
    ASSERT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum, (Point{25, 2}));
    ASSERT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum, (Point{5, -1}));
    // A NoExpose takes the last one without asking for a sum.
    ASSERT_EQ(XDeqGraphicsExpose(nullptr, 1), 1);
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 0);
    EXPECT_EQ(XGraphicsExposePending(), 0);
}

TEST_F(ExposeQueue, ManyScrollsBeforeTheirEventsAreAllKept) {
    // Far more than the hundred places a fixed ring would have.
    constexpr int kScrolls = 250;
    for (int i = 0; i < kScrolls; i++) XEnqGraphicsExpose(Point{1, int16(-2)});
    EXPECT_EQ(XGraphicsExposePending(), kScrolls);
    for (int i = 0; i < kScrolls; i++) {
        Point sum{};
        ASSERT_EQ(XDeqGraphicsExpose(&sum, 1), 1) << i;
        const int later = kScrolls - 1 - i;
        ASSERT_EQ(sum, (Point{int16(later), int16(-2 * later)})) << i;
    }
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 0);
}

TEST_F(ExposeQueue, SumsKeepSixteenBits) {
    XEnqGraphicsExpose(Point{0, 0});
    XEnqGraphicsExpose(Point{30000, -30000});
    XEnqGraphicsExpose(Point{30000, -30000});
    Point sum{};
    ASSERT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum, (Point{int16(60000 - 65536), int16(65536 - 60000)}));
    ASSERT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum, (Point{30000, -30000}));
}

// ---- Pixels on a pixmap port ----

std::vector<Rect> gInvalidated;
void NoteInvalid(WindHandle, const Rect *r) { gInvalidated.push_back(*r); }

// The port's top-left is local (v 4, h -6): X coordinates differ from local.
constexpr Point kTopLeft = {4, -6};
// The port in local coordinates.
constexpr Rect kPort = {4, -6, int16(4 + 64), int16(-6 + 96)};

class Scroll : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        XResetGraphicsExpose();
        gInvalidated.clear();
        DWindowHooks hooks{};
        hooks.invalRect = NoteInvalid;
        DSetWindowHooks(hooks);
    }
    void TearDown() override {
        XResetGraphicsExpose();
        DRecordRestoreHooks(DRecordDefaultHooks());
        XPortScreens::TearDown();
    }
    // Paints the port with an irregular pattern of 3 by 3 cells in black and
    // white, so that a shift in any direction shows.
    void PaintPattern() {
        for (int16 v = kPort.top; v < kPort.bottom; v += 3)
            for (int16 h = kPort.left; h < kPort.right; h += 3) {
                const int cv = (v - kPort.top) / 3, ch = (h - kPort.left) / 3;
                const bool black = (ch * ch + 3 * cv + ch * cv) % 5 < 2;
                FillRaw(Rect{v, h, int16(v + 3), int16(h + 3)}, black ? kBlack : kWhite);
            }
    }
};

struct ScrollCase {
    const char *name;
    Rect r;
    int32 dh, dv, invalidate;
    DColor fill;
    std::vector<Rect> invalid;  // in the order invalidated
    bool copies;
};

// r is 50 by 50 at local (10, 0).
constexpr Rect kR = {10, 0, 60, 50};
const ScrollCase kCases[] = {
    {"up10", kR, 0, -10, 1, kGreen, {{50, 0, 60, 50}}, true},
    {"downRight5", kR, 5, 5, 1, kGreen, {{10, 0, 60, 5}, {10, 0, 15, 50}}, true},
    {"upLeft", kR, -7, -3, 1, kRed, {{10, 43, 60, 50}, {57, 0, 60, 50}}, true},
    {"leftKeepsPixels", kR, -7, 0, 0, kDColorNone, {}, true},
    {"inPlace", kR, 0, 0, 1, kGreen, {}, true},
    {"wholeWidth", kR, 60, 0, 1, kGreen, {kR}, false},
    {"wholeHeightUp", kR, 3, -50, 1, kDColorNone, {kR}, false},
    {"empty", {20, 20, 20, 40}, 0, 1, 1, kGreen, {{20, 20, 20, 40}}, false},
};

// The pixel expected at (v, h) after the case's scroll, from the pixels
// before it (rows of the port) and the reading of its fill colour.
uint32_t Expected(const ScrollCase &c, const std::vector<uint32_t> &before, int v, int h, uint32_t fill) {
    auto old = [&](int vv, int hh) { return before[size_t((vv - kPort.top) * 96 + (hh - kPort.left))]; };
    const Rect &r = c.r;
    if (v < r.top || v >= r.bottom || h < r.left || h >= r.right) return old(v, h);
    const int fromV = v - c.dv, fromH = h - c.dh;
    if (fromV >= r.top && fromV < r.bottom && fromH >= r.left && fromH < r.right) return old(fromV, fromH);
    return c.fill == kDColorNone ? old(v, h) : fill;
}

TEST_P(Scroll, CopiesWhatStaysAndInvalidatesOrPaintsWhatIsUncovered) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    for (const ScrollCase &c : kCases) {
        SCOPED_TRACE(c.name);
        PaintPattern();
        const std::vector<uint32_t> before = Read(kPort);
        ASSERT_EQ(before.size(), size_t(64 * 96));
        const uint32_t fill = c.fill == kDColorNone ? 0 : Reading(gPort.bw ? kBlack : c.fill);
        gInvalidated.clear();
        XResetGraphicsExpose();
        DScrollRect(&c.r, c.dh, c.dv, c.invalidate, c.fill, kBlack);
        XSync(display(), False);

        EXPECT_EQ(gInvalidated, c.invalid);
        EXPECT_EQ(XGraphicsExposePending(), c.copies ? 1 : 0);
        const std::vector<uint32_t> after = Read(kPort);
        int wrong = 0;
        for (int v = kPort.top; v < kPort.bottom; v++)
            for (int h = kPort.left; h < kPort.right; h++)
                if (after[size_t((v - kPort.top) * 96 + (h - kPort.left))] != Expected(c, before, v, h, fill) &&
                    wrong++ < 3)
                    ADD_FAILURE() << "pixel v " << v << " h " << h;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(Scroll, ACopyWithinAPixmapIsAnsweredByANoExposeAndKeepsThePenSelection) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    DSelectNormPen(kBlue, kBlack);
    const int32 pen = gThePen;
    const DXGC gc = DThePenGC();
    DScrollRect(&kR, 2, 3, 0, kRed, kBlack);
    EXPECT_EQ(gThePen, pen);
    EXPECT_EQ(DThePenGC(), gc);
    ASSERT_EQ(XGraphicsExposePending(), 1);
    XEvent e{};
    ASSERT_TRUE(PumpUntil([&] { return XCheckTypedEvent(display(), NoExpose, &e) == True; }, [] {}));
    EXPECT_EQ(e.xnoexpose.drawable, pixmap_);
    EXPECT_EQ(XCheckTypedEvent(display(), GraphicsExpose, &e), False);
}

TEST_P(Scroll, TheCopyStaysInsideThePortsClip) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    PaintPattern();
    const std::vector<uint32_t> before = Read(kPort);
    // Only the top half of r may change.
    const Rect clip = {10, 0, 35, 50};
    DSetClipRect(&clip);
    DScrollRect(&kR, 0, -10, 0, kDColorNone, kDColorNone);
    XSync(display(), False);
    const std::vector<uint32_t> after = Read(kPort);
    const ScrollCase up = {"up", kR, 0, -10, 0, kDColorNone, {}, true};
    for (int v = kPort.top; v < kPort.bottom; v++)
        for (int h = kPort.left; h < kPort.right; h++) {
            const bool inClip = v >= clip.top && v < clip.bottom && h >= clip.left && h < clip.right;
            const uint32_t want = inClip ? Expected(up, before, v, h, 0) : before[size_t((v - kPort.top) * 96 + (h - kPort.left))];
            ASSERT_EQ(after[size_t((v - kPort.top) * 96 + (h - kPort.left))], want) << v << "," << h;
        }
}

INSTANTIATE_TEST_SUITE_P(Screens, Scroll, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

// ---- A recorded picture ----

std::vector<std::vector<int32>> gRecorded;
void RecordInto(const DRecordedOp *op) {
    std::vector<int32> words = {op->opcode};
    words.insert(words.end(), op->args, op->args + op->nArgs);
    gRecorded.push_back(words);
}

TEST_P(Scroll, APictureCopiesAndQueuesNothingAndRecordsItsPainting) {
    ASSERT_TRUE(Start(GetParam()));
    const Rect frame = {0, 0, 100, 100};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    ISetGPort(picture, Handle());
    ASSERT_EQ(gPort.recording, 1);
    gRecorded.clear();
    DRecordSetHooks(DRecordHooks{RecordInto});
    CountXDoorCalls();

    DScrollRect(&kR, 5, 5, 1, kGreen, kBlack);
    // The top strip across the full width, then the left strip below it:
    // the corner is painted once.
    const std::vector<std::vector<int32>> want = {
        {1, int32(kGreen), int32(kBlack)},
        {10, 10, 0, 15, 50},
        {10, 15, 0, 60, 5},
    };
    EXPECT_EQ(gRecorded, want);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(XGraphicsExposePending(), 0);
    EXPECT_EQ(gInvalidated, (std::vector<Rect>{{10, 0, 60, 5}, {10, 0, 15, 50}}));
}

// ---- The internal errors ----

TEST_P(Scroll, InvalidatingWithoutAWindowIsAnInternalError) {
    ASSERT_TRUE(Start(GetParam()));
    WindHandle saved = gCurWind;
    gCurWind = nullptr;
    const std::string said = AssertionsOf([] {
        DScrollRect(&kR, 0, 0, 1, kDColorNone, kDColorNone);  // nothing uncovered: no error
        DScrollRect(&kR, 0, 70, 1, kDColorNone, kDColorNone);
    });
    gCurWind = saved;
    EXPECT_NE(said.find("invalidating with no current window"), std::string::npos) << said;
    EXPECT_TRUE(gInvalidated.empty());
}

}  // namespace
