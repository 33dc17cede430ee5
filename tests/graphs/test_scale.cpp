// The scale class through the graphs layer's registration: its drawing on
// the recording drawable (parts back to front, then each tick and label at
// its position; a round scale's arc), the colours of its out-of-range
// boxes, the hit test of a thin tick, typed labels and the path index of its
// label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/picc.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/scale.h"
#include "graphs/scalesup.h"
#include "objects/actionrec.h"
#include "objects/ddopath.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "tests/graphics/drawcalls.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/windows/fakefontmanager.h"
#include "windows/textrec.h"
#include "windows/wind.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kRef = ScaleDataSpace::kScaleDataAt;
constexpr float64 kPi = 3.141592653589793;

// The parts drawn, by part id and top, in order.
struct Drawn {
    int32 id;
    int32 top;
    bool operator==(const Drawn &) const = default;
};
std::vector<Drawn> gDrawn;
std::vector<int32> gModes;
int32 RecordPart(ObjHeap heap, int32 object, const void *, int32, int32 mode) {
    gDrawn.push_back({int16(ObjAt(heap, object)->partID), ObjBounds(heap, object).top});
    gModes.push_back(mode);
    return 0;
}

class ScaleClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedScale = gScaleServices;
        savedPath = gDDOPathServices;
        CtlInstallServices();
        GraphInstallServices();
        const DPMethodEntry record[] = {DPEntry<kSlotDraw>(kClassCosmetic, RecordPart)};
        ASSERT_EQ(DPRegisterMethods(record, 1), mgNoErr);
        gDrawn.clear();
        static const uint8 kTitle[] = {5, 's', 'c', 'a', 'l', 'e'};
        window_.emplace(kTitle);

        scale = p.New(kClassScale);
        p.SetWord(scale, kScaleValueAt, kRef);
        p.SetHalf(scale, kScaleEditLabelAt, -1);
        p.SetBounds(scale, -10, 0, 110, 40);
        // Front to back: label, ticks, minor ticks, then a frame behind.
        label = p.Part(scale, kClassCosmetic, kPartScaleMarkers, 0);
        p.SetBounds(label, 0, 0, 4, 12);
        ticks = p.Part(scale, kClassCosmetic, kPartScaleTicks, 0);
        p.SetBounds(ticks, 0, 20, 1, 25);
        minor = p.Part(scale, kClassCosmetic, kPartScaleMinorTicks, 0);
        p.SetBounds(minor, 0, 20, 1, 23);
        frame = p.Part(scale, kClassCosmetic, kPartHousing, 0);
        p.SetBounds(frame, 200, 0, 210, 40);
        ScaleData s{};
        s.min = 0;
        s.max = 10;
        s.inc = 5;
        s.start = 0;
        s.minorInc = 2.5;
        s.mult = 1;
        s.pixStart = 100;
        s.pixEnd = 0;
        s.lowColor = 0x0000FF;
        s.highColor = 0xFF0000;
        Put(s);
        p.SetFlags(scale, kScaleLimitLabels | kScaleLimitTicks | kScaleInnerLabels | kScaleInnerTicks);
    }
    void TearDown() override {
        window_.reset();
        ScaleRestoreHooks(savedScale);
        DDOPathRestoreHooks(savedPath);
        DPForgetRegisteredMethods();
    }
    void Put(const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, kRef, s)); }
    ScaleData Got() {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, kRef, &s));
        return s;
    }

    ScaleServices savedScale{};
    DDOPathServices savedPath{};
    DrawRecorder drawing;
    PanelBuild p;
    ScaleDataSpace ds{p};
    int32 scale = 0, label = 0, ticks = 0, minor = 0, frame = 0;

private:
    std::optional<RecordingWindow> window_;
};

// The frame first (the parts list back to front, label and ticks left
// out), then per position its label and tick: the larger limit at 0, the
// smaller at 100, the inner 5 at 50; minor ticks between.
TEST_F(ScaleClassTest, DrawsItsPartsThenEachPositionsLabelAndTick) {
    gModes.clear();
    EXPECT_EQ(oDraw(p.heap, scale, nullptr, 0, 4), 0);
    const std::vector<Drawn> want{{8, 200}, {27, -2}, {40, 0}, {27, 98}, {40, 100}, {27, 48}, {40, 50}};
    EXPECT_EQ(gDrawn, want);
    // Every part is drawn in the scale's own mode.
    EXPECT_EQ(gModes, std::vector<int32>(want.size(), 4));

    gDrawn.clear();
    p.SetFlags(scale, kScaleLimitTicks | kScaleMinorTicks);
    // Only minor ticks inside: limits, then the smaller limit's minor ticks
    // up to the larger.
    ScaleData s = Got();
    s.inc = 10;
    Put(s);
    oDraw(p.heap, scale, nullptr, 0, 4);
    const std::vector<Drawn> minors{{8, 200}, {40, 0}, {40, 100}, {45, 75}, {45, 50}, {45, 25}};
    EXPECT_EQ(gDrawn, minors);

    // Hidden: nothing.
    gDrawn.clear();
    p.SetFlags(scale, kScaleLimitTicks | kFPObjHidden);
    oDraw(p.heap, scale, nullptr, 0, 4);
    EXPECT_TRUE(gDrawn.empty());
}

// A scale labelled with its slide's ring texts: the label of a disabled
// item is veiled in the panel's background colour.
TEST_F(ScaleClassTest, TheLabelOfADisabledRingItemIsGreyedOut) {
    const int32 slide = p.New(kClassSlide);
    const int32 owned = p.Part(slide, kClassScale, kPartScale, 0);
    p.SetWord(owned, kScaleValueAt, kRef);
    p.SetHalf(owned, kScaleEditLabelAt, -1);
    p.SetFlags(owned, kScaleLimitLabels | kScaleInnerLabels);
    p.SetBounds(owned, -10, 0, 110, 40);
    const int32 ownedLabel = p.Part(owned, kClassCosmetic, kPartScaleMarkers, 0);
    p.SetBounds(ownedLabel, 0, 0, 4, 12);
    const int32 ring = p.Part(slide, kClassRing, kPartDigDisplay, 0);
    ds.RingItemTable(ring, {0, kRingItemDisabled, 0});
    ObjAt<FrontPanelObj>(p.heap, p.root)->panelColor = 0xCCCCCC;
    ScaleData s = Got();
    s.max = 2;
    s.inc = 1;
    Put(s);
    // "a", "b", "c": items 0, 1 (disabled) and 2.
    const uint8 items[] = {3, 0, 0, 0, 1, 'a', 1, 'b', 1, 'c'};
    CPStrHandle rings = reinterpret_cast<CPStrHandle>(AZNewHandle(int32(sizeof items)));
    ASSERT_NE(rings, nullptr);
    std::memcpy(*rings, items, sizeof items);
    RecordDrawClear();
    oDraw(p.heap, owned, rings, 0, 4);
    // Labels at 2 (item c), 0 (item a) and 1 (item b, at pixel 50).
    EXPECT_EQ(gDrawn, (std::vector<Drawn>{{27, -2}, {27, 98}, {27, 48}}));
    const auto greyed = CallsNamed(drawing.Calls(), "GrayOutRect");
    ASSERT_EQ(greyed.size(), 1u);
    EXPECT_EQ(greyed[0], (std::vector<int64>{48, 0, 52, 12, 0xCCCCCC}));
    AZDisposeHandle(reinterpret_cast<UHandle>(rings));
}

// A knob's dial: ticks at the limits that are a line graphic give the arc
// from 225 degrees clockwise through 270, in the tick part's colour.
TEST_F(ScaleClassTest, ARoundScaleWithLineTicksDrawsItsArc) {
    struct Images {
        Images() { IInit(16); }
        ~Images() { IFinish(); }
    } images;
    ImageID line = 0;
    ASSERT_EQ(ICreatePicc(PiccLine, 0x30001, &line), mgNoErr);
    p.SetWord(ticks, kCosmImageAt, int32(line));
    p.SetWord(ticks, 28, 0x00FF00);  // the tick part's foreground
    ScaleData s = Got();
    s.startAngle = 5 * kPi / 4;
    s.sweepAngle = 3 * kPi / 2;
    s.center = Point{60, 50};
    s.radius = 40;
    Put(s);
    p.SetFlags(scale, kScaleRound | kScaleLimitTicks);
    RecordDrawClear();
    oDraw(p.heap, scale, nullptr, 0, 4);
    const auto arcs = CallsNamed(drawing.Calls(), "FrameArc");
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0], (std::vector<int64>{20, 10, 100, 90, 90 - 225, 270}));
    const auto pens = CallsNamed(drawing.Calls(), "SelectNormPen");
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens[0][0], 0x00FF00);
    // Its box is the arc's: the dead zone at the bottom is cut off.
    Rect r;
    ScaleTickRect(p.heap, scale, &r, 0, 1);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 90);
    EXPECT_LT(r.bottom, 100);

    // Without the line graphic, no arc.
    p.SetWord(ticks, kCosmImageAt, 0);
    RecordDrawClear();
    oDraw(p.heap, scale, nullptr, 0, 4);
    EXPECT_TRUE(CallsNamed(drawing.Calls(), "FrameArc").empty());
}

// A graph's grid from its y scale: a line across the plot area at each
// inner major and minor position in the major or minor grid pen, none at
// the pixel of either limit.
TEST_F(ScaleClassTest, GridLinesCrossThePlotAreaButNotAtTheLimits) {
    GraphPens pens{};
    pens.majorGridPen = [] { return int32(11); };
    pens.minorGridPen = [] { return int32(12); };
    const GraphPens before = GraphPensSetHooks(pens);
    struct Restore {
        GraphPens saved;
        ~Restore() { GraphPensRestoreHooks(saved); }
    } restore{before};
    const Point origin{0, 5};
    const Rect area{0, 10, 100, 200};
    RecordDrawClear();
    ScaleLoop(p.heap, scale, ScaleDrawGridLines, &origin, &area, kScaleLoopInnerTicks | kScaleLoopMinorTicks, 0,
              nullptr);
    std::vector<std::vector<int64>> got;
    for (const DrawCall &c : drawing.Calls()) {
        std::vector<int64> call{c.op};
        call.insert(call.end(), c.args.begin(), c.args.end());
        if (c.op == kQBDSelectPen) call.resize(2);
        got.push_back(call);
    }
    // From 0 (pixel 100, the smaller limit: no line) by 5 with minor ticks
    // every 2.5; 10 is the larger limit.
    const std::vector<std::vector<int64>> want{
        {kQBDSelectPen, 12}, {kQBDMoveTo, 15, 75}, {kQBDLine, 189, 0},
        {kQBDSelectPen, 11}, {kQBDMoveTo, 15, 50}, {kQBDLine, 189, 0},
        {kQBDSelectPen, 12}, {kQBDMoveTo, 15, 25}, {kQBDLine, 189, 0},
    };
    EXPECT_EQ(got, want);
}

// A vertical scale with its minimum at the bottom: the top box (8012) shows
// the colour above the range; a horizontal one from left to right shows
// the colour below it at the left.
TEST_F(ScaleClassTest, ColourBoxesShowTheColourBeyondTheirEnd) {
    const int32 low = p.Part(scale, kClassCosmetic, kPartRampLow, 0);
    const int32 high = p.Part(scale, kClassCosmetic, kPartRampHigh, 0);
    auto colour = [&](int32 part) {
        const void *at = oDataPtr(p.heap, scale, part, 0, nullptr);
        return at ? *static_cast<const uint32 *>(at) : 0xDEADu;
    };
    EXPECT_EQ(colour(low), 0xFF0000u);
    EXPECT_EQ(colour(high), 0x0000FFu);
    ScaleData s = Got();
    s.pixStart = 0;
    s.pixEnd = 100;
    Put(s);
    EXPECT_EQ(colour(low), 0x0000FFu);
    EXPECT_EQ(colour(high), 0xFF0000u);
    // No other part, and no out slot.
    EXPECT_EQ(oDataPtr(p.heap, scale, label, 0, nullptr), nullptr);
    UHandle out = nullptr;
    EXPECT_EQ(oDataPtr(p.heap, scale, low, 0, &out), nullptr);
}

// A tick line 1 pixel wide on a horizontal scale is hit from a pixel beside
// it, not from two; the label is found before the tick.
TEST_F(ScaleClassTest, AThinTickIsHitFromBesideIt) {
    p.SetFlags(scale, kScaleHorizontal | kScaleLimitTicks | kScaleInnerTicks | kScaleInnerLabels);
    p.SetBounds(ticks, 0, 0, 8, 1);
    p.SetBounds(label, 10, 0, 20, 12);
    struct Case {
        Point pt;
        int32 part, index;
    } cases[] = {
        {{4, 50}, 40, 2},  {{4, 51}, 40, 2}, {{4, 49}, 40, 2}, {{4, 52}, 0, -1},
        {{4, 100}, 40, 1}, {{4, 101}, 40, 1}, {{15, 50}, 27, 2}, {{15, 100}, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pt.v) + "," + std::to_string(c.pt.h));
        int32 index = 99;
        EXPECT_EQ(ScaleHitTest(p.heap, scale, &c.pt, nullptr, &index), c.part);
        EXPECT_EQ(index, c.index);
    }
}

// A label's own action answers as the text entry does: 0x40 when the
// edited text was committed.
int32 gLabelReply = 0;
int32 LabelDoit(ObjHeap, int32, PathSeg *, int32, ActionRec *) { return gLabelReply; }

// A typed label value: a limit's label moves the limit and the scale is
// laid out again; a text that is not a number leaves the scale as it was;
// without a committed text the label's changed bounds are not passed on.
TEST_F(ScaleClassTest, ATypedLabelValueRelimitsTheScale) {
    FakeFontManager fonts;
    ASSERT_EQ(fonts.Start(), mgNoErr);
    const DPMethodEntry doit[] = {DPEntry<kSlotDoit>(kClassLabel, LabelDoit)};
    ASSERT_EQ(DPRegisterMethods(doit, 1), mgNoErr);
    const int32 typed = p.New(kClassScale);
    p.SetWord(typed, kScaleValueAt, kRef);
    p.SetHalf(typed, kScaleEditLabelAt, 0);
    p.SetFlags(typed, kScaleLimitTicks);
    const Rect view{0, 0, 12, 40};
    TH text = TNew(&view, kTextKindOneLine, "0", 1, gMonoFont, 0, 0xFFFFFF);
    ASSERT_NE(text, nullptr);
    const int32 typedLabel = p.Part(typed, kClassLabel, kPartScaleMarkers, 0);
    ObjAt<LabelRec>(p.heap, typedLabel)->text = reinterpret_cast<UHandle>(text);
    struct Case {
        const char *text;
        int32 labelReply, reply;
        float64 max;
    } cases[] = {
        {"20", kReplyTextChanged, kReplyTextChanged | kReplyBoundsChanged | kReplyRedisplay, 20},
        {"abc", kReplyTextChanged, kReplyTextChanged, 20},
        {"30", kReplyBoundsChanged, 0, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(TReplaceText(text, c.text, int32(std::strlen(c.text))), mgNoErr);
        gLabelReply = c.labelReply;
        PathSeg path[3]{};
        path[0] = PathSeg{typed, kDPGroupDDO, kPathPart, 0};
        path[1] = PathSeg{typedLabel, kDPGroupCosmetic, kPathSelf, 0};  // the larger limit's label
        ActionRec rec;
        EXPECT_EQ(ScaleODoitMethod(p.heap, typed, path, kActText, &rec), c.reply);
        EXPECT_EQ(Got().max, c.max);
        EXPECT_EQ(Got().min, 0);
    }
    ObjAt<LabelRec>(p.heap, typedLabel)->text = nullptr;
    TDispose(text);
}

// The path names the scale's label by the label under edit; an action that
// ends clears it, and an action that changes bounds lays the scale out
// again.
TEST_F(ScaleClassTest, TheLabelUnderEditEndsWithTheAction) {
    p.SetHalf(scale, kScaleEditLabelAt, 2);
    EXPECT_EQ(gDDOPathServices.scaleMarker(p.heap, scale), 2);
    PathSeg path[3]{};
    path[0] = PathSeg{scale, kDPGroupDDO, kPathPart, 2};  // the third part: minor ticks
    path[1] = PathSeg{minor, kDPGroupCosmetic, kPathSelf, 0};
    ActionRec rec;
    ScaleODoitMethod(p.heap, scale, path, kActNoOp, &rec);
    EXPECT_EQ(p.Half(scale, kScaleEditLabelAt), -1);
    EXPECT_EQ(gDDOPathServices.scaleMarker(p.heap, scale), -1);
    EXPECT_EQ(rec.partID, kPartScaleMinorTicks);

    // A part index beyond the list names nothing.
    path[0].index = 9;
    EXPECT_EQ(ScaleODoitMethod(p.heap, scale, path, kActNoOp, &rec), 0);
}

}  // namespace
