// The properties of scales: the scale items of a control's scale through
// the controls' property services as the graphs layer registers them, the
// axis items of a graph's X and Y scales (limits written alone, the
// multiplier, inverted, increments on a scale without labels, 64-bit
// limits, autoscale), and the colour-scale items (out-of-range colours cut
// to 24 bits, marker arrays of fewer than two entries).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "graphs/grafattr.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotsup2.h"
#include "graphs/scalelimits.h"
#include "graphs/scalesup.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/controls/propvalue.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A scale item of an axis is numbered from the axis list's scale items on.
constexpr int32 kScaleItems = kAxisInfoScaleItems;

constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();

// A graph with an X scale (horizontal, 0..10 over pixels 100..300) and a Y
// scale (vertical, 0..10 over 110..10), and a colour ramp's scale (part 17,
// vertical, 0..100 over 200..0, a colour scale), each with its label part.
class GrafAttrTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gAttrServices;
        CtlInstallServices();
        GraphInstallServices();
        static const uint8 kTitle[] = {5, 's', 'c', 'a', 'l', 'e'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 240, 320);
        xScale = Scale(graph, kPartXScale, true, 0, 10);
        yScale = Scale(graph, kPartYScale, false, 0, 10);
        ramp = p.New(kClassGraph);
        rampScale = Scale(ramp, kPartScale, false, 0, 100);
        p.SetFlags(rampScale, ObjAt(p.heap, rampScale)->flags | kScaleColourScale);
    }
    void TearDown() override {
        for (int32 s : {xScale, yScale, rampScale})
            if (UHandle list = LoadHandleSlot(*ds.ds + ScaleDataRef(p.heap, s) + kScaleMarkersAt))
                DSDisposeHandle(list);
        window_.reset();
        AttrRestoreHooks(saved_);
        DPForgetRegisteredMethods();
    }

    int32 Scale(int32 owner, int32 id, bool horizontal, float64 min, float64 max) {
        const int32 scale = p.Part(owner, kClassScale, id, 0);
        const int32 ref = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(scale, kScaleValueAt, ref);
        p.SetHalf(scale, kScaleEditLabelAt, -1);
        p.SetHalf(scale, kScaleValueTypeAt, tdFloat64);
        p.SetFlags(scale, kScaleInnerTicks | kScaleLimitTicks | (horizontal ? kScaleHorizontal : 0));
        const int32 label = p.Part(scale, kClassCosmetic, kPartScaleMarkers, 0);
        p.SetBounds(label, 0, 0, 10, 30);
        Set(scale, min, max);
        return scale;
    }
    ScaleData Get(int32 scale) {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, scale), &s));
        return s;
    }
    void Put(int32 scale, const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, scale), s)); }
    void Set(int32 scale, float64 min, float64 max, float64 mult = 1) {
        ScaleData s = Get(scale);
        const bool horizontal = (ObjAt(p.heap, scale)->flags & kScaleHorizontal) != 0;
        s.min = s.start = min;
        s.max = max;
        s.inc = 1;
        s.mult = mult;
        s.off = 0;
        if (!s.pixStart && !s.pixEnd) {
            s.pixStart = horizontal ? 100 : 110;
            s.pixEnd = horizontal ? 300 : 10;
        }
        Put(scale, s);
    }
    uint32 Flags(int32 object) { return ObjAt(p.heap, object)->flags; }

    // The X axis's item read into a fresh value of the notation.
    int32 ReadAxis(int32 item, PropValue &v) {
        AttrParams b = v.Block(1);
        const int32 reply = ReadGraphScaleInfo(p.heap, graph, item, &b, kPartXScale, 0);
        EXPECT_EQ(b.err, 0);
        return reply;
    }
    int32 WriteAxis(int32 item, PropValue &v, int32 hidden = 0) {
        AttrParams b = v.Block(0, 0, hidden);
        const int32 reply = WriteGraphScaleInfo(p.heap, graph, item, &b, kPartXScale, 0);
        EXPECT_EQ(b.err, 0);
        return reply;
    }
    // The X axis's range read back as displayed.
    std::pair<float64, float64> Range() {
        PropValue r("{dbl, dbl, dbl}");
        ReadAxis(kScaleItems + kScaleInfoRange - 1, r);
        return {r.At<float64>(0), r.At<float64>(8)};
    }

    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0, xScale = 0, yScale = 0, ramp = 0, rampScale = 0;

private:
    AttrServices saved_{};
    std::optional<RecordingWindow> window_;
};

// Limits written alone push the other limit a tenth beyond; values that
// cannot be taken change nothing.
TEST_F(GrafAttrTest, LimitsWrittenAlone) {
    constexpr int32 kMin = kScaleItems + kScaleInfoMinimum - 1;
    constexpr int32 kMax = kScaleItems + kScaleInfoMaximum - 1;
    struct Case {
        float64 min, max;
        int32 item;
        float64 value;
        int32 reply;
        float64 lower, upper;
    } cases[] = {
        {0, 5, kMin, 10, 0x20200, 10, 11},
        {-5, -1, kMin, 0, 0x20200, 0, 1},
        {1, 5, kMax, 0, 0x20200, -1, 0},
        {0, 5, kMax, -10, 0x20200, -11, -10},
        {0, 5, kMin, 2, 0x20200, 2, 5},
        {0, 5, kMin, kNaN, 0, 0, 5},
        {0, 5, kMax, INFINITY, 0, 0, 5},
        {0, 5, kMin, 0, 0, 0, 5},
    };
    for (const Case &c : cases) {
        Set(xScale, c.min, c.max);
        PropValue v("dbl");
        v.Put<float64>(0, c.value);
        EXPECT_EQ(WriteAxis(c.item, v), c.reply) << c.min << ".." << c.max << " item " << c.item << " " << c.value;
        const auto [lower, upper] = Range();
        EXPECT_EQ(lower, c.lower) << c.min << ".." << c.max << " " << c.value;
        EXPECT_EQ(upper, c.upper) << c.min << ".." << c.max << " " << c.value;
    }
}

// 64-bit integer values of the range convert without ConvertNum: the
// limits read back rounded, written ones taken.
TEST_F(GrafAttrTest, SixtyFourBitLimits) {
    Set(xScale, 0.4, 7.6);
    PropValue r("{i64, i64, u64}");
    ReadAxis(kScaleItems + kScaleInfoRange - 1, r);
    EXPECT_EQ(r.At<int64_t>(0), 0);
    EXPECT_EQ(r.At<int64_t>(8), 8);
    EXPECT_EQ(r.At<uint64_t>(16), 1u);
    PropValue w("i64");
    w.Put<int64_t>(0, -3);
    EXPECT_EQ(WriteAxis(kScaleItems + kScaleInfoMinimum - 1, w), 0x20200);
    EXPECT_EQ(Range().first, -3);
}

// The multiplier shows the stored limits scaled; 0 (and NaN) is refused.
TEST_F(GrafAttrTest, OffsetAndMultiplier) {
    Set(xScale, 0, 10, -1);
    auto [lower, upper] = Range();
    EXPECT_EQ(lower, -10);
    EXPECT_EQ(upper, 0);
    PropValue scaling("{dbl, dbl}");
    ReadAxis(kAxisInfoScaling, scaling);
    EXPECT_EQ(scaling.At<float64>(0), 0);
    EXPECT_EQ(scaling.At<float64>(8), -1);

    struct Case {
        float64 offset, mult;
        int32 reply;
        float64 wantOff, wantMult;
    } cases[] = {
        {0, 0, 0, 0, -1},
        {kNaN, kNaN, 0, 0, -1},
        {5, 2, 0x20280, 5, 2},
        {5, 2, 0, 5, 2},
    };
    for (const Case &c : cases) {
        PropValue v("{dbl, dbl}");
        v.Put<float64>(0, c.offset);
        v.Put<float64>(8, c.mult);
        EXPECT_EQ(WriteAxis(kAxisInfoScaling, v), c.reply) << c.offset << " " << c.mult;
        EXPECT_EQ(Get(xScale).off, c.wantOff);
        EXPECT_EQ(Get(xScale).mult, c.wantMult);
        EXPECT_EQ(Get(xScale).min, 0);
        EXPECT_EQ(Get(xScale).max, 10);
    }
    // Displayed limits follow: 0..10 * 2 + 5.
    std::tie(lower, upper) = Range();
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 25);
}

// Inverted: the same value answers 0; the other exchanges the limits. A
// horizontal scale growing rightwards and a vertical one growing upwards
// read 0.
TEST_F(GrafAttrTest, Inverted) {
    constexpr int32 kInverted = kScaleItems + kScaleInfoInverted - 1;
    struct Case {
        int32 scale;
        uint8 write;
        int32 reply;
        uint8 after;
        float64 min;
    } cases[] = {
        {kPartXScale, 0, 0, 0, 0},
        {kPartXScale, 1, 0x20200, 1, 10},
        {kPartXScale, 1, 0, 1, 10},
        {kPartXScale, 0, 0x20200, 0, 0},
        {kPartYScale, 0, 0, 0, 0},
        {kPartYScale, 1, 0x20200, 1, 10},
    };
    for (const Case &c : cases) {
        PropValue v("bool");
        v.Put<uint8>(0, c.write);
        AttrParams b = v.Block(0);
        EXPECT_EQ(WriteGraphScaleInfo(p.heap, graph, kInverted, &b, c.scale, 0), c.reply) << c.scale << " " << int(c.write);
        PropValue r("bool");
        AttrParams rb = r.Block(1);
        ReadGraphScaleInfo(p.heap, graph, kInverted, &rb, c.scale, 0);
        EXPECT_EQ(r.At<uint8>(0), c.after) << c.scale;
        EXPECT_EQ(Get(c.scale == kPartXScale ? xScale : yScale).min, c.min) << c.scale;
    }
}

// Items that are ignored: an increment on a scale that shows no labels,
// mapping values other than 0 and 1, a style outside 1..9, a value of
// another kind (refused with the block's error).
TEST_F(GrafAttrTest, ValuesThatCannotBeTaken) {
    PropValue inc("dbl");
    inc.Put<float64>(0, 2);
    EXPECT_EQ(WriteAxis(kScaleItems + kScaleInfoIncrement - 1, inc), 0);
    EXPECT_EQ(Get(xScale).inc, 1);
    PropValue mapping("i16");
    mapping.Put<int16>(0, 2);
    EXPECT_EQ(WriteAxis(kScaleItems + kScaleInfoMapping - 1, mapping), 0);
    EXPECT_EQ(Get(xScale).mapping, 0);
    PropValue style("u8");
    style.Put<uint8>(0, 9);
    const uint32 flags = Flags(xScale);
    EXPECT_EQ(WriteAxis(kScaleItems + kScaleInfoStyle - 1, style), 0);
    EXPECT_EQ(Flags(xScale), flags);
    PropValue text("string");
    AttrParams b = text.Block(0);
    EXPECT_EQ(WriteGraphScaleInfo(p.heap, graph, kScaleItems + kScaleInfoMinimum - 1, &b, kPartXScale, 0), 0);
    EXPECT_NE(b.err, 0);
    EXPECT_EQ(Get(xScale).min, 0);
    // A part the graph does not have: nothing read or written.
    PropValue none("dbl");
    none.Put<float64>(0, 42);
    AttrParams nb = none.Block(1);
    EXPECT_EQ(ReadGraphScaleInfo(p.heap, graph, kAxisInfoOffset, &nb, kPartColourScale, 0), 0);
    EXPECT_EQ(none.At<float64>(0), 42);
}

// The interactive item sets and clears the scale's flag 0x1 without a
// reply; the whole scale cluster reads every member in order.
TEST_F(GrafAttrTest, WholeScaleClusterAndInteractive) {
    PropValue off("bool");
    off.Put<uint8>(0, 0);
    EXPECT_EQ(WriteAxis(kScaleItems + kScaleInfoInteractive - 1, off), 0);
    EXPECT_NE(Flags(xScale) & kScaleNotInteractive, 0u);
    Set(xScale, 2, 8);
    const char *kAxis = "{i32, {dbl, dbl}, u8, {u8, u8}, {dbl, dbl, dbl}, bool, u8, bool}";
    PropValue whole(kAxis);
    std::vector<int32> at;
    const Bytes td = TD(kAxis);
    LeafOffsets(td.data(), 0, &at);
    ASSERT_EQ(at.size(), 12u);
    EXPECT_EQ(ReadAxis(kAxisInfoWhole, whole), 0);
    EXPECT_EQ(whole.At<int32>(at[0]), 0);        // autoscale off
    EXPECT_EQ(whole.At<float64>(at[1]), 0);      // offset
    EXPECT_EQ(whole.At<float64>(at[2]), 1);      // multiplier
    EXPECT_EQ(whole.At<uint8>(at[3]), 3 - 1);    // style item 3: ticks, no labels
    EXPECT_EQ(whole.At<uint8>(at[4]), 0);        // decimal
    EXPECT_EQ(whole.At<float64>(at[6]), 2);
    EXPECT_EQ(whole.At<float64>(at[7]), 8);
    EXPECT_EQ(whole.At<float64>(at[8]), 1);
    EXPECT_EQ(whole.At<uint8>(at[9]), 0);        // not inverted
    EXPECT_EQ(whole.At<uint8>(at[10]), 0);       // linear
    EXPECT_EQ(whole.At<uint8>(at[11]), 0);       // not interactive
}

// Autoscale: 2 sets the axis's flag, 0 clears it, other values are
// ignored; autoscaling once leaves every flag as it was.
TEST_F(GrafAttrTest, Autoscale) {
    p.SetFlags(graph, Flags(graph) | kGraphAutoscaleY);
    struct Case {
        int32 value;
        int32 hidden;
        uint32 flags;
    } cases[] = {
        {2, 1, kGraphAutoscaleX | kGraphAutoscaleY},
        {3, 1, kGraphAutoscaleX | kGraphAutoscaleY},
        {0, 1, kGraphAutoscaleY},
        {1, 1, kGraphAutoscaleY},
        {-1, 1, kGraphAutoscaleY},
    };
    for (const Case &c : cases) {
        PropValue v("i32");
        v.Put<int32>(0, c.value);
        WriteAxis(kAxisInfoAutoscale, v, c.hidden);
        EXPECT_EQ(Flags(graph) & (kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ | kGraphInteractiveChange),
                  c.flags)
            << c.value;
        PropValue r("i32");
        ReadAxis(kAxisInfoAutoscale, r);
        EXPECT_EQ(r.At<int32>(0), (c.flags & kGraphAutoscaleX) ? 2 : 0) << c.value;
    }
}

// The scale items of a control's scale reach the graphs layer through the
// controls' property services as GraphInstallServices registers them.
TEST_F(GrafAttrTest, ControlScalesThroughTheRegisteredServices) {
    PropValue v("dbl");
    v.Put<float64>(0, 50);
    AttrParams b = v.Block(0);
    EXPECT_EQ(gAttrServices.writeScaleInfo(p.heap, ramp, kPartScale, 0, kScaleInfoMaximum, &b), 0x20280);
    EXPECT_EQ(Get(rampScale).max, 50);
    PropValue r("{dbl, dbl, dbl}");
    AttrParams rb = r.Block(1);
    EXPECT_EQ(gAttrServices.readScaleInfo(p.heap, ramp, kPartScale, 0, kScaleInfoRange, &rb), 0);
    EXPECT_EQ(r.At<float64>(0), 0);
    EXPECT_EQ(r.At<float64>(8), 50);
}

// An increment written to a scale that shows labels respaces its ticks;
// the same increment again changes nothing.
TEST_F(GrafAttrTest, IncrementOnALabelledScale) {
    p.SetFlags(rampScale, ObjAt(p.heap, rampScale)->flags | kScaleLimitLabels | kScaleInnerLabels);
    for (const auto &[inc, reply] : {std::pair<float64, int32>{20, 0x20280}, {20, 0}}) {
        PropValue v("dbl");
        v.Put<float64>(0, inc);
        AttrParams b = v.Block(0);
        EXPECT_EQ(gAttrServices.writeScaleInfo(p.heap, ramp, kPartScale, 0, kScaleInfoIncrement, &b), reply) << inc;
        EXPECT_EQ(Get(rampScale).inc, 20);
    }
}

// Colour scales: colours keep their low 24 bits; a marker array of one
// entry or none still leaves two markers, the missing one at a limit, and
// the limits follow the markers.
TEST_F(GrafAttrTest, ColourScaleColoursAndMarkers) {
    PropValue low("u32");
    low.Put<uint32>(0, 0xFF123456);
    AttrParams b = low.Block(0);
    EXPECT_EQ(gAttrServices.writeColorScaleInfo(p.heap, ramp, kPartScale, 0, kColorScaleInfoLowColor, &b), 0);
    EXPECT_EQ(Get(rampScale).lowColor, 0x123456u);
    PropValue lowBack("u32");
    AttrParams lb = lowBack.Block(1);
    gAttrServices.readColorScaleInfo(p.heap, ramp, kPartScale, 0, kColorScaleInfoLowColor, &lb);
    EXPECT_EQ(lowBack.At<uint32>(0), 0x123456u);

    struct Case {
        std::vector<std::pair<float64, uint32>> written;
        std::vector<std::pair<float64, uint32>> markers;
        float64 min, max;
    } cases[] = {
        {{{20, 0x1FF0000}}, {{20, 0xFF0000}, {100, 0xFF0000}}, 20, 100},
        {{}, {{0, 0x123456}, {100, 0x123456}}, 0, 100},
        {{{70, 1}, {10, 2}, {40, 3}}, {{10, 2}, {40, 3}, {70, 1}}, 10, 70},
        {{{100, 5}}, {{0, 5}, {100, 5}}, 0, 100},
    };
    for (const Case &c : cases) {
        Set(rampScale, 0, 100);
        PropValue v("[]{dbl, u32}");
        const Bytes elt = TD("{dbl, u32}");
        const int32 size = DataSize(elt.data()), first = AlignDatum(elt.data(), 4);
        UHandle h = DSNewHClr(int32(first + size * int32(c.written.size())));
        const int32 n = int32(c.written.size());
        std::memcpy(*h, &n, 4);
        for (int32 i = 0; i < n; i++) {
            std::memcpy(*h + first + size * i, &c.written[size_t(i)].first, 8);
            std::memcpy(*h + first + 8 + size * i, &c.written[size_t(i)].second, 4);
        }
        StoreHandleSlot(v.Data(), h);
        AttrParams wb = v.Block(0);
        EXPECT_EQ(gAttrServices.writeColorScaleInfo(p.heap, ramp, kPartScale, 0, kColorScaleInfoMarkers, &wb), 0);
        EXPECT_EQ(wb.err, 0);
        PropValue r("[]{dbl, u32}");
        AttrParams rb = r.Block(1);
        EXPECT_EQ(gAttrServices.readColorScaleInfo(p.heap, ramp, kPartScale, 0, kColorScaleInfoMarkers, &rb), 0);
        UHandle got = r.Array();
        ASSERT_NE(got, nullptr);
        int32 count;
        std::memcpy(&count, *got, 4);
        ASSERT_EQ(count, int32(c.markers.size())) << n;
        for (int32 i = 0; i < count; i++) {
            float64 value;
            uint32 colour;
            std::memcpy(&value, *got + first + size * i, 8);
            std::memcpy(&colour, *got + first + 8 + size * i, 4);
            EXPECT_EQ(value, c.markers[size_t(i)].first) << n << " " << i;
            EXPECT_EQ(colour, c.markers[size_t(i)].second) << n << " " << i;
        }
        EXPECT_EQ(Get(rampScale).min, c.min) << n;
        EXPECT_EQ(Get(rampScale).max, c.max) << n;
    }
    // Only part ids 17 and 68 are colour scales.
    PropValue other("u32");
    AttrParams ob = other.Block(1);
    other.Put<uint32>(0, 7);
    EXPECT_EQ(ReadColorScaleInfo(p.heap, graph, kPartXScale, 0, kColorScaleInfoLowColor, &ob), 0);
    EXPECT_EQ(other.At<uint32>(0), 7u);
}

}  // namespace
