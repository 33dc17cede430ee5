// Tests of regions: making, combining, insetting and asking about them, null
// regions as internal errors, the port's clip region and its installation
// on graphics contexts (pixmap ports through the origin, window ports
// through the window layer's regions), the clip slot of the host table, and
// framing and painting regions as pixels on screens of 24, 16 and 8 bits and
// on a black-and-white pixmap.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/hostdraw.h"
#include "graphics/image.h"
#include "tests/graphics/imagetest.h"
#include "graphics/region.h"
#include "platform/qberrors.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(files);

namespace {

struct RgnFree {
    void operator()(_XRegion *r) const { DDestroyRgn(r); }
};
using OwnedRgn = std::unique_ptr<_XRegion, RgnFree>;

OwnedRgn RectRgn(int16 top, int16 left, int16 bottom, int16 right) {
    Rect r = {top, left, bottom, right};
    return OwnedRgn(DRectRgn(&r));
}

Rect Bounds(DRgn rgn) {
    Rect r = {-1, -1, -1, -1};
    DGetRegionBounds(rgn, &r);
    return r;
}

bool Holds(DRgn rgn, int16 h, int16 v) {
    Point p = {v, h};
    return DPtInRgn(&p, rgn) == 1;
}

// Whether the operation asserted in the region manager's source.
// ---- Regions alone ----

class Regions : public ::testing::Test {
protected:
    void SetUp() override { DInitRegions(); }
    void TearDown() override { DFinishRegions(); }
};

TEST_F(Regions, RectanglesOvalsAndRoundRectanglesGiveTheirBoundingRectangle) {
    struct Case {
        const char *what;
        bool null;
        Rect r;
        bool empty;
    };
    const Case cases[] = {
        {"a rectangle", false, {10, 20, 30, 50}, false},
        {"bottom equal to top", false, {10, 20, 10, 50}, true},
        {"right equal to left", false, {10, 20, 30, 20}, true},
        {"reversed", false, {30, 50, 10, 20}, true},
        {"null", true, {}, true},
        {"the whole 16-bit plane", false, {-32768, -32768, 32767, 32767}, false},
    };
    for (DRgn (*make)(const Rect *) : {DRectRgn, DOvalRgn, DRoundRectRgn}) {
        for (const Case &c : cases) {
            OwnedRgn rgn(make(c.null ? nullptr : &c.r));
            ASSERT_NE(rgn, nullptr) << c.what;
            EXPECT_EQ(DEmptyRgn(rgn.get()), c.empty ? 1 : 0) << c.what;
            EXPECT_EQ(Bounds(rgn.get()), c.empty ? (Rect{0, 0, 0, 0}) : c.r) << c.what;
        }
    }
    // Corners are not cut: the oval of (0, 0, 10, 10) holds its corner pixels.
    Rect square = {0, 0, 10, 10};
    OwnedRgn oval(DOvalRgn(&square)), round(DRoundRectRgn(&square));
    for (DRgn rgn : {oval.get(), round.get()}) {
        EXPECT_TRUE(Holds(rgn, 0, 0));
        EXPECT_TRUE(Holds(rgn, 9, 9));
        EXPECT_FALSE(Holds(rgn, 10, 9));
        EXPECT_FALSE(Holds(rgn, 9, 10));
    }
}

TEST_F(Regions, CombiningTwoOverlappingSquares) {
    // a covers (0..9, 0..9), b (5..14, 5..14); the probes are one point of
    // a alone, of both and of b alone.
    struct Case {
        int32 op;
        bool aAlone, both, bAlone;
        Rect bounds;
    };
    const Case cases[] = {
        {kDRgnSect, false, true, false, {5, 5, 10, 10}},
        {kDRgnCopy, true, true, false, {0, 0, 10, 10}},
        {kDRgnDiff, true, false, false, {0, 0, 10, 10}},
        {kDRgnUnion, true, true, true, {0, 0, 15, 15}},
        {kDRgnXor, true, false, true, {0, 0, 15, 15}},
        {7, true, false, true, {0, 0, 15, 15}},
        {-1, true, false, true, {0, 0, 15, 15}},
    };
    for (const Case &c : cases) {
        OwnedRgn a = RectRgn(0, 0, 10, 10), b = RectRgn(5, 5, 15, 15), d(DRectRgn(nullptr));
        DCombineRgn(d.get(), a.get(), b.get(), c.op);
        EXPECT_EQ(Holds(d.get(), 2, 2), c.aAlone) << "op " << c.op;
        EXPECT_EQ(Holds(d.get(), 7, 7), c.both) << "op " << c.op;
        EXPECT_EQ(Holds(d.get(), 12, 12), c.bAlone) << "op " << c.op;
        EXPECT_FALSE(Holds(d.get(), 12, 2)) << "op " << c.op;
        EXPECT_EQ(Bounds(d.get()), c.bounds) << "op " << c.op;
        // The destination may be an operand.
        DCombineRgn(a.get(), a.get(), b.get(), c.op);
        EXPECT_EQ(Bounds(a.get()), c.bounds) << "op " << c.op << " into a";
    }
    // A copy ignores b, even a null one, and leaves a alone.
    OwnedRgn a = RectRgn(1, 2, 3, 4), d = RectRgn(20, 20, 40, 40);
    EXPECT_FALSE(AssertsIn("drawmgr", [&] { DCombineRgn(d.get(), a.get(), nullptr, kDRgnCopy); }));
    EXPECT_EQ(Bounds(d.get()), (Rect{1, 2, 3, 4}));
    DOffsetRgn(d.get(), 5, 5);
    EXPECT_EQ(Bounds(a.get()), (Rect{1, 2, 3, 4}));
}

TEST_F(Regions, RectanglesAndPointsInARegion) {
    OwnedRgn rgn = RectRgn(10, 10, 20, 20);
    struct Case {
        const char *what;
        Rect r;
        int32 in;
    };
    const Case cases[] = {
        {"wholly inside", {12, 12, 18, 18}, 1},
        {"the region itself", {10, 10, 20, 20}, 1},
        {"touching only a part", {0, 0, 11, 11}, 1},
        {"covering it", {0, 0, 40, 40}, 1},
        {"beside it", {10, 20, 20, 30}, 0},
        {"far away", {100, 100, 110, 110}, 0},
        {"empty, inside", {15, 15, 15, 18}, 0},
        {"reversed, inside", {18, 18, 12, 12}, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(DRectInRgn(&c.r, rgn.get()), c.in) << c.what;

    EXPECT_TRUE(Holds(rgn.get(), 10, 10));
    EXPECT_TRUE(Holds(rgn.get(), 19, 19));
    EXPECT_FALSE(Holds(rgn.get(), 20, 19));
    EXPECT_FALSE(Holds(rgn.get(), 9, 10));

    // A null region answers 0 and is no internal error for these two.
    Rect r = {0, 0, 40, 40};
    Point p = {15, 15};
    EXPECT_FALSE(AssertsIn("drawmgr", [&] {
        EXPECT_EQ(DRectInRgn(&r, nullptr), 0);
        EXPECT_EQ(DPtInRgn(&p, nullptr), 0);
    }));
}

TEST_F(Regions, InsettingOffsettingAndResetting) {
    struct Case {
        int32 dh, dv;
        Rect bounds;
    };
    const Case cases[] = {
        {1, 1, {1, 1, 9, 9}},
        {2, 0, {0, 2, 10, 8}},
        {0, 3, {3, 0, 7, 10}},
        {-2, -2, {-2, -2, 12, 12}},
        {-1, 2, {2, -1, 8, 11}},
        {5, 5, {0, 0, 0, 0}},
        {6, 0, {0, 0, 0, 0}},
        {0, 0, {0, 0, 10, 10}},
    };
    for (const Case &c : cases) {
        OwnedRgn rgn = RectRgn(0, 0, 10, 10);
        DInsetRgn(rgn.get(), c.dh, c.dv);
        Rect bounds = Bounds(rgn.get());
        if (DEmptyRect(&c.bounds)) {
            EXPECT_EQ(DEmptyRgn(rgn.get()), 1) << c.dh << ", " << c.dv;
            EXPECT_TRUE(DEmptyRect(&bounds)) << c.dh << ", " << c.dv;
        } else {
            EXPECT_EQ(bounds, c.bounds) << c.dh << ", " << c.dv;
        }
    }

    OwnedRgn rgn = RectRgn(0, 0, 10, 10);
    DOffsetRgn(rgn.get(), 30, -5);
    EXPECT_EQ(Bounds(rgn.get()), (Rect{-5, 30, 5, 40}));
    Rect r = {100, 200, 110, 205};
    DSetRectRgn(rgn.get(), &r);
    EXPECT_EQ(Bounds(rgn.get()), r);
    EXPECT_FALSE(Holds(rgn.get(), 32, 0));
    DSetEmptyRgn(rgn.get());
    EXPECT_EQ(DEmptyRgn(rgn.get()), 1);
    DSetRectRgn(rgn.get(), nullptr);
    EXPECT_EQ(DEmptyRgn(rgn.get()), 1);
}

TEST_F(Regions, ANullRegionIsAnInternalError) {
    Rect r = {0, 0, 10, 10}, out = {1, 2, 3, 4};
    OwnedRgn rgn = RectRgn(0, 0, 10, 10);
    const std::vector<std::pair<const char *, std::function<void()>>> ops = {
        {"DSetRectRgn", [&] { DSetRectRgn(nullptr, &r); }},
        {"DSetEmptyRgn", [&] { DSetEmptyRgn(nullptr); }},
        {"DDestroyRgn", [&] { DDestroyRgn(nullptr); }},
        {"DEmptyRgn", [&] { EXPECT_EQ(DEmptyRgn(nullptr), 0); }},
        {"DGetRegionBounds", [&] { DGetRegionBounds(nullptr, &out); }},
        {"DCombineRgn into null", [&] { DCombineRgn(nullptr, rgn.get(), rgn.get(), kDRgnUnion); }},
        {"DCombineRgn of null", [&] { DCombineRgn(rgn.get(), nullptr, rgn.get(), kDRgnUnion); }},
        {"DCombineRgn with null b", [&] { DCombineRgn(rgn.get(), rgn.get(), nullptr, kDRgnSect); }},
        {"DOffsetRgn", [&] { DOffsetRgn(nullptr, 1, 1); }},
        {"DInsetRgn", [&] { DInsetRgn(nullptr, 1, 1); }},
        {"DFrameRgn", [&] { DFrameRgn(nullptr); }},
        {"DPaintRgn", [&] { DPaintRgn(nullptr); }},
    };
    for (const auto &[what, op] : ops) EXPECT_TRUE(AssertsIn("drawmgr", op)) << what;
    EXPECT_EQ(out, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(Bounds(rgn.get()), r);
}

TEST_F(Regions, ARegionXCannotMakeIsNull) {
    gXDoor.XCreateRegion = [] { return Region(nullptr); };
    Rect r = {0, 0, 10, 10};
    EXPECT_EQ(DRectRgn(&r), nullptr);
    EXPECT_EQ(DOvalRgn(nullptr), nullptr);
    XDoorReset();
}

// ---- The port's clip ----

// The regions the window layer gives for the port window, as a test sets
// them.
struct WindowRgns {
    DRgn draw = nullptr;
    DRgn clip = nullptr;
};
WindowRgns gWindowRgns;

void TestWindowRgns(WindHandle, DRgn *draw, DRgn *clip) {
    *draw = gWindowRgns.draw;
    *clip = gWindowRgns.clip;
}

// What SetClipRegion gave X: the bounding box of each region installed, or
// "none" for a clip mask of None.
std::vector<std::string> gInstalled;

std::string BoxText(Region r) {
    XRectangle box = {};
    XClipBox(r, &box);
    return std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" +
           std::to_string(box.height);
}

void RecordClipCalls() {
    gInstalled.clear();
    gXDoor.XSetRegion = [](Display *, GC, Region r) {
        gInstalled.push_back(BoxText(r));
        return 1;
    };
    gXDoor.XSetClipMask = [](Display *, GC, Pixmap mask) {
        gInstalled.push_back(mask == None ? "none" : "mask");
        return 1;
    };
}

// Ports on stand-in images and a stand-in window, no display.
class PortClip : public ::testing::Test {
protected:
    void SetUp() override {
        DWindowHooks hooks = StandInWindowHooks();
        hooks.clipRgns = TestWindowRgns;
        savedHooks_ = DSetWindowHooks(hooks);
        gWindowRgns = WindowRgns{};
        DInitRegions();
        IInit(8);
        // Local (100, 50) is the pixmap's top-left pixel.
        Rect pixRect = {50, 100, 150, 260};
        pixmap_ = TestPixmapImage(pixRect, 24, 0x777);
        ASSERT_NE(pixmap_, 0);
        ASSERT_EQ(ICreateWindowImage(&windowImage_, Handle()), mgNoErr);
        RecordClipCalls();
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        IFinish();
        XDoorReset();
        DFinishRegions();
        DRestoreWindowHooks(savedHooks_);
        gQBDrawable = nullptr;
    }

    WindHandle Handle() { return reinterpret_cast<WindHandle>(&window_); }

    DWindowHooks savedHooks_;
    XPortWindow window_;
    ImageID pixmap_ = 0, windowImage_ = 0;
    GC gc_ = reinterpret_cast<GC>(0x1234);  // never dereferenced: the door is a fake
};

TEST_F(PortClip, APixmapPortClipsInXCoordinates) {
    ISetGPort(pixmap_, Handle());
    ASSERT_EQ(gPort.originH, 100);
    ASSERT_EQ(gPort.originV, 50);
    // Setting the port made its clip the pixmap's rectangle.
    EXPECT_EQ(Bounds(gPort.clipRgn), (Rect{50, 100, 150, 260}));

    Rect clip = {60, 110, 70, 130};
    DSetClipRect(&clip);
    EXPECT_EQ(gPort.clipRect, clip);
    EXPECT_EQ(Bounds(gPort.clipRgn), clip);
    gInstalled.clear();
    SetClipRegion(nullptr, gc_);
    EXPECT_EQ(gInstalled, std::vector<std::string>{"10,10 20x10"});
    // The port keeps its region in local coordinates.
    EXPECT_EQ(Bounds(gPort.clipRgn), clip);

    // A null rectangle is the whole pixmap; an empty one clips everything.
    DSetClipRect(nullptr);
    EXPECT_EQ(Bounds(gPort.clipRgn), (Rect{50, 100, 150, 260}));
    Rect empty = {60, 110, 60, 130};
    DSetClipRect(&empty);
    EXPECT_EQ(DEmptyRgn(gPort.clipRgn), 1);
}

TEST_F(PortClip, AWindowPortClipsToItsDrawRegionThenItsClipRegion) {
    OwnedRgn draw = RectRgn(5, 6, 15, 26), clip = RectRgn(0, 0, 100, 200);
    struct Case {
        const char *what;
        DRgn draw, clip;
        const char *installed;
    };
    const Case cases[] = {
        {"during an update", draw.get(), clip.get(), "6,5 20x10"},
        {"an update, no clip region", draw.get(), nullptr, "6,5 20x10"},
        {"its clip region", nullptr, clip.get(), "0,0 200x100"},
        {"no region", nullptr, nullptr, "none"},
    };
    window_.origin = Point{300, 400};
    ISetGPort(windowImage_, Handle());
    for (const Case &c : cases) {
        gWindowRgns = WindowRgns{c.draw, c.clip};
        gInstalled.clear();
        SetClipRegion(nullptr, gc_);
        EXPECT_EQ(gInstalled, std::vector<std::string>{c.installed}) << c.what;
    }
}

TEST_F(PortClip, NoPortIsAnInternalError) {
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { SetClipRegion(nullptr, gc_); }));
    EXPECT_TRUE(gInstalled.empty());
}

// The operations a recorded picture was given: opcode, arguments and, for
// the region operations, the region.
struct Recorded {
    int32 opcode;
    std::vector<int32> args;
    DRgn rgn;
    bool operator==(const Recorded &) const = default;
};
std::vector<Recorded> gRecorded;

void RecordOp(const DRecordedOp *op) {
    Recorded r = {op->opcode, std::vector<int32>(op->args, op->args + op->nArgs), nullptr};
    if (op->dataSize == int32(sizeof(DRgn))) memcpy(&r.rgn, op->data, sizeof r.rgn);
    gRecorded.push_back(r);
}

TEST_F(PortClip, ARecordedPictureRecordsItsClipAndRegionDrawing) {
    Rect frame = {0, 0, 40, 60};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    DRecordHooks saved = DRecordSetHooks(DRecordHooks{RecordOp});
    gRecorded.clear();
    ISetGPort(picture, Handle());
    ASSERT_EQ(gPort.recording, 1);
    Rect clip = {1, 2, 3, 4};
    DSetClipRect(&clip);
    OwnedRgn rgn = RectRgn(0, 0, 8, 8);
    CountXDoorCalls();
    DFrameRgn(rgn.get());
    DPaintRgn(rgn.get());
    EXPECT_EQ(XDoorCallsInAll(), 0);
    DRecordRestoreHooks(saved);

    const std::vector<Recorded> want = {
        {kDOpClipRect, {0, 0, 40, 60}, nullptr},  // setting the port clips to the frame
        {kDOpClipRect, {1, 2, 3, 4}, nullptr},
        {kDOpFrameRgn, {}, rgn.get()},
        {kDOpPaintRgn, {}, rgn.get()},
    };
    EXPECT_EQ(gRecorded, want);
    EXPECT_TRUE(gInstalled.empty());
    EXPECT_EQ(Bounds(rgn.get()), (Rect{0, 0, 8, 8}));
}

// ---- Pixels ----

// The port's local rectangle as text, one line per row: '#' for a pixel
// that is no longer the white background, '.' for one that is.
class RegionPixels : public XPortScreens {
protected:
    // Local (100, 50) is the pixmap's top-left pixel.
    static constexpr Point kTopLeft = {50, 100};
    static constexpr Rect kArea = {50, 100, 50 + kHeight, 100 + kWidth};

    std::string Map(const Rect &area = kArea) {
        const uint32_t white = Reading(0xFFFFFF);
        const std::vector<uint32_t> pixels = Read(area);
        std::string out;
        size_t i = 0;
        for (int32 v = area.top; v < area.bottom; v++) {
            for (int32 h = area.left; h < area.right; h++) out += i < pixels.size() && pixels[i++] == white ? '.' : '#';
            out += '\n';
        }
        return out;
    }
    // The map the test expects: '#' where painted(h, v) holds.
    static std::string Want(const std::function<bool(int32, int32)> &painted, const Rect &area = kArea) {
        std::string out;
        for (int32 v = area.top; v < area.bottom; v++) {
            for (int32 h = area.left; h < area.right; h++) out += painted(h, v) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    static bool In(const Rect &r, int32 h, int32 v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }
};

TEST_P(RegionPixels, TheFrameOfAnEightByEightRegionIsItsTwentyEightBorderPixels) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    OwnedRgn rgn = RectRgn(60, 110, 70, 120);
    DInsetRgn(rgn.get(), 1, 1);
    ASSERT_EQ(Bounds(rgn.get()), (Rect{61, 111, 69, 119}));
    DSelectNormPen(0x000000, gBlackHint);
    DFrameRgn(rgn.get());
    const Rect outer = {61, 111, 69, 119}, inner = {62, 112, 68, 118};
    const std::string map = Map();
    EXPECT_EQ(map, Want([&](int32 h, int32 v) { return In(outer, h, v) && !In(inner, h, v); }));
    EXPECT_EQ(std::count(map.begin(), map.end(), '#'), 28);
    // The region itself is not changed by framing it.
    EXPECT_EQ(Bounds(rgn.get()), outer);
}

TEST_P(RegionPixels, PaintingARegionStaysInsideItAndInsideThePortsClip) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    // An L: a bar across the top and a leg down the left.
    OwnedRgn rgn = RectRgn(55, 105, 60, 140), leg = RectRgn(60, 105, 100, 112);
    DCombineRgn(rgn.get(), rgn.get(), leg.get(), kDRgnUnion);
    const Rect clip = {50, 100, 80, 130};
    DSetClipRect(&clip);
    DSelectNormPen(0x000000, gBlackHint);
    DPaintRgn(rgn.get());
    const Rect bar = {55, 105, 60, 140}, legRect = {60, 105, 100, 112};
    EXPECT_EQ(Map(), Want([&](int32 h, int32 v) {
                  return (In(bar, h, v) || In(legRect, h, v)) && In(clip, h, v);
              }));
    // Afterwards the pen clips to the port again, not to the region.
    FillWithPen(Rect{85, 100, 90, 196});
    FillWithPen(Rect{70, 120, 75, 125});
    EXPECT_EQ(Map(), Want([&](int32 h, int32 v) {
                  return ((In(bar, h, v) || In(legRect, h, v)) && In(clip, h, v)) ||
                         In(Rect{70, 120, 75, 125}, h, v);
              }));
}

TEST_P(RegionPixels, AWidePenInsetsThePaintedRegionOnEverySide) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    struct Case {
        int16 width;
        int16 inset;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 1}, Case{4, 2}, Case{10, 5}, Case{12, 6}}) {
        FillRaw(kArea, 0xFFFFFF);
        PenState state{};
        state.width = c.width;
        const int32 pen = DNewPen(kNormPen, kPenWidth, &state);
        ASSERT_GT(pen, 1);
        DSelectPen(pen, gBlackHint, gWhiteHint);
        OwnedRgn rgn = RectRgn(60, 110, 70, 120);
        DPaintRgn(rgn.get());
        Rect painted = {60, 110, 70, 120};
        DInsetRect(&painted, c.inset, c.inset);
        // A pen as wide as the region leaves nothing to paint.
        EXPECT_EQ(Map(), Want([&](int32 h, int32 v) { return In(painted, h, v); })) << "width " << c.width;
        DDestroyPen(pen);
    }
}

TEST_P(RegionPixels, APixmapPortWithAnOriginClipsTheSelectedPen) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    ASSERT_EQ(gPort.originH, 100);
    ASSERT_EQ(gPort.originV, 50);
    DSelectNormPen(0x000000, gBlackHint);
    const Rect clip = {60, 110, 70, 130};
    DSetClipRect(&clip);
    FillWithPen(kArea);
    // X coordinates x 10..29, y 10..19.
    EXPECT_EQ(Map(), Want([](int32 h, int32 v) { return h - 100 >= 10 && h - 100 < 30 && v - 50 >= 10 && v - 50 < 20; }));

    // A pen selected later takes the clip too; a null rectangle clips to the
    // whole pixmap again.
    PenState state{};
    const int32 pen = DNewPen(-1, 0, &state);
    ASSERT_GT(pen, 1);
    DSelectPen(pen, gBlackHint, gWhiteHint);
    FillRaw(kArea, 0xFFFFFF);
    FillWithPen(kArea);
    EXPECT_EQ(Map(), Want([&](int32 h, int32 v) { return In(clip, h, v); }));
    DSetClipRect(nullptr);
    FillWithPen(kArea);
    EXPECT_EQ(Map(), Want([](int32, int32) { return true; }));
    DDestroyPen(pen);

    // Without a selected pen there is no GC to give the clip to.
    CountXDoorCalls();
    DSetClipRect(&clip);
    EXPECT_EQ(XDoorCalls(kXDoor_XSetRegion), 0);
    EXPECT_EQ(Bounds(gPort.clipRgn), clip);
}

// The window port's X drawable, for the window hook.
unsigned long gWindowDrawable;

TEST_P(RegionPixels, AWindowPortDuringAnUpdateClipsToTheDrawRegion) {
    ASSERT_TRUE(Start(GetParam(), Point{0, 0}));
    // The window draws into the test's pixmap; its regions are in X window
    // coordinates, and its local top-left is (30, 20).
    gWindowDrawable = pixmap_;
    DWindowHooks hooks{};
    hooks.xWindow = [](WindHandle) { return gWindowDrawable; };
    hooks.clipRgns = TestWindowRgns;
    DSetWindowHooks(hooks);
    OwnedRgn draw = RectRgn(10, 10, 20, 40), clip = RectRgn(0, 0, 40, 60);
    ImageID image = 0;
    ASSERT_EQ(ICreateWindowImage(&image, Handle()), mgNoErr);
    window_.origin = Point{20, 30};
    const Rect xArea = {0, 0, kHeight, kWidth};
    struct Case {
        const char *what;
        DRgn draw, clip;
        Rect painted;  // X coordinates
    };
    const Case cases[] = {
        {"during an update", draw.get(), clip.get(), {10, 10, 20, 40}},
        {"outside updates", nullptr, clip.get(), {0, 0, 40, 60}},
        {"no region", nullptr, nullptr, xArea},
    };
    for (const Case &c : cases) {
        gWindowRgns = WindowRgns{c.draw, c.clip};
        ISetGPort(0, nullptr);
        ISetGPort(image, Handle());
        ASSERT_EQ(gPort.drawable, pixmap_);
        ASSERT_EQ(gPort.originH, 30);
        DSelectNormPen(0x000000, gBlackHint);
        Rect painted = c.painted;
        DOffsetRect(&painted, 30, 20);
        // Local coordinates: the whole pixmap, through the pen's GC and as
        // a region.
        const Rect local = {20, 30, 20 + kHeight, 30 + kWidth};
        FillWithPen(local);
        EXPECT_EQ(Map(local), Want([&](int32 h, int32 v) { return In(painted, h, v); }, local)) << c.what;
        FillRaw(local, 0xFFFFFF);
        OwnedRgn all(DRectRgn(&local));
        DPaintRgn(all.get());
        EXPECT_EQ(Map(local), Want([&](int32 h, int32 v) { return In(painted, h, v); }, local)) << c.what;
    }
    ISetGPort(0, nullptr);
}

TEST_P(RegionPixels, TransparentOrFailingRegionDrawingDrawsNothing) {
    ASSERT_TRUE(Start(GetParam(), kTopLeft));
    OwnedRgn rgn = RectRgn(60, 110, 70, 120);
    DSelectNormPen(kDColorNone, kDColorNone);
    CountXDoorCalls();
    DFrameRgn(rgn.get());
    DPaintRgn(rgn.get());
    EXPECT_EQ(XDoorCallsInAll(), 0);
    XDoorReset();

    // X cannot make the working region: nothing is drawn, nothing leaks.
    DSelectNormPen(0x000000, gBlackHint);
    gXDoor.XCreateRegion = [] { return Region(nullptr); };
    DFrameRgn(rgn.get());
    DPaintRgn(rgn.get());
    XDoorReset();
    EXPECT_EQ(Map(), Want([](int32, int32) { return false; }));
    EXPECT_EQ(Bounds(rgn.get()), (Rect{60, 110, 70, 120}));
}

INSTANTIATE_TEST_SUITE_P(WithX, RegionPixels, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

}  // namespace
