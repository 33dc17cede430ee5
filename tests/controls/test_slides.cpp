// Tests of slides, knobs and colour ramps: thumbs and fills placed from
// values (pinned to the scale, towards either end, up to the next thumb),
// the redraw left to the window when the housing is covered, the looks of
// a multi-thumb slide's thumbs, a thumb moved by a click on the housing
// through the panel's mouse entry, knob needles on the dial and their
// lengths, and the colours of a colour scale.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

#include "controls/ctldrawhooks.h"
#include "controls/slidemouse.h"
#include "objects/bounds.h"
#include "objects/editsel.h"
#include "objects/selection.h"
#include "objects/transact.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/thumbs.h"
#include "types/objlist.h"
#include "exec/dcotransfer.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

constexpr double kPi = 3.141592653589793;

class SlideTest : public OperatedPanelTest {
protected:
    // A vertical slide of type over a scale from lo (pixel 200) to hi
    // (pixel 100), with a housing, one thumb and one fill per value.
    struct Slide : TypedPanel::Control {
        int32 scale = 0, housing = 0;
        std::vector<int32> thumbs, fills;
    };
    Slide MakeSlide(const char *type, int32 values, double lo = 0, double hi = 100, DpID cls = kClassSlide) {
        Slide s;
        static_cast<TypedPanel::Control &>(s) = t->Add(cls, type, Rect{90, 10, 210, 70});
        s.scale = p.Part(s.ddo, kClassScale, kPartScale);
        p.SetBounds(s.scale, 100, 10, 200, 30);
        SetScale(s.scale, lo, hi, 200, 100);
        for (int32 i = 0; i < values; i++) {
            const int32 thumb = p.Part(s.ddo, kClassCosmetic, kPartThumb, i);
            p.SetBounds(thumb, 95, 30, 105, 50);
            s.thumbs.push_back(thumb);
            const int32 fill = p.Part(s.ddo, kClassCosmetic, kPartFill, i);
            p.SetBounds(fill, 100, 35, 101, 45);
            s.fills.push_back(fill);
        }
        s.housing = p.Part(s.ddo, kClassCosmetic, kPartHousing);
        p.SetBounds(s.housing, 90, 30, 210, 50);
        return s;
    }
    // A scale record: minimum lo at pixel start, maximum hi at pixel end.
    int32 SetScale(int32 scale, double lo, double hi, int16 start, int16 end) {
        const int32 at = t->Private(kScaleRecordSize, 8);
        std::memcpy(t->At(at + kScaleMinAt), &lo, 8);
        std::memcpy(t->At(at + kScaleMaxAt), &hi, 8);
        std::memcpy(t->At(at + kScalePixStartAt), &start, 2);
        std::memcpy(t->At(at + kScalePixEndAt), &end, 2);
        ObjField<be32>(p.heap, scale, kScaleValueAt) = at;
        return at;
    }
    int32 Top(int32 part) { return ObjBounds(p.heap, part).top; }
    // One tracking step (what at v, h) of the control's part, as the
    // tracking loop sends it: root -> controller -> control -> part.
    int32 Track(const TypedPanel::Control &c, int32 part, ActionRec *rec, int32 what, int16 v, int16 h) {
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PathSeg *seg = PutPathSeg(start, p.root, kDPGroupPanel, kPathElement, 0);
        seg = PutPathSeg(seg, c.dco, kDPGroupDCO, kPathPart, 0);
        const int32 at = ObjListSearch(p.heap, ObjPartsList(p.heap, c.ddo), part);
        PathSeg *next = PutPathSeg(seg, c.ddo, kDPGroupDDO, kPathPart, at);
        PutPathSeg(next, part, kDPGroupCosmetic, kPathSelf, 0);
        rec->event.what = what;
        rec->event.where = WEventPointWord(v, h);
        rec->trackObj = c.ddo;
        const int32 reply = DoTransaction(p.heap, start, kActTrack, rec);
        gLastPathSeg = saved;
        return reply;
    }
    int32 Bottom(int32 part) { return ObjBounds(p.heap, part).bottom; }
};

TEST_F(SlideTest, ThumbsAndFillsFollowTheValuePinnedToTheScale) {
    Slide s = MakeSlide("dbl", 1);
    struct Case {
        double value;
        uint32 fillFlags;
        int32 thumbTop, fillTop, fillBottom;
    } cases[] = {
        {50, 0, 145, 150, 201},           // towards the minimum at the bottom
        {0, 0, 195, 200, 201},
        {100, 0, 95, 100, 201},
        {150, 0, 95, 100, 201},           // beyond the maximum: to the maximum, not beyond
        {-7, 0, 195, 200, 201},
        {50, kFillToMax, 145, 100, 151},  // towards the maximum at the top
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        p.SetFlags(s.fills[0], k.fillFlags);
        t->Set<double>(s, k.value);
        EXPECT_EQ(SlideMoveThumbs(p.heap, s.ddo, nullptr, t->Operand(s), 0), 0);
        EXPECT_EQ(Top(s.thumbs[0]), k.thumbTop);
        EXPECT_EQ(Bottom(s.thumbs[0]) - Top(s.thumbs[0]), 10) << "the thumb keeps its extent";
        EXPECT_EQ(Top(s.fills[0]), k.fillTop);
        EXPECT_EQ(Bottom(s.fills[0]), k.fillBottom);
    }
}

// An edit operation that changes the bounds of a slide's scale, thumb or
// housing places the thumbs again for the present value: the selected
// scale moved 20 pixels down takes the thumb along at 50; a move of the
// whole slide moves the thumb with it, once.
TEST_F(SlideTest, AMovedScaleTakesTheThumbsAlong) {
    struct Case {
        const char *what;
        bool wholeSlide;
        int32 scaleTop, thumbTop;
    } cases[] = {
        {"the scale", false, 120, 165},
        {"the slide", true, 120, 165},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Slide s = MakeSlide("dbl", 1);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({s.dco});
        p.RootExt()->selection = p.List({});
        t->Set<double>(s, 50);
        ASSERT_EQ(SlideMoveThumbs(p.heap, s.ddo, nullptr, t->Operand(s), 0), 0);
        ASSERT_EQ(Top(s.thumbs[0]), 145);
        ASSERT_EQ(AppendToSelection(p.heap, c.wholeSlide ? s.ddo : s.scale), 0);
        ActionRec rec{};
        rec.drop.delta = Point{20, 0};
        const int32 reply = MoveSelected(&rec);
        EXPECT_EQ(reply & kReplyMemFull, 0);
        EXPECT_EQ(Top(s.scale), c.scaleTop);
        EXPECT_EQ(Top(s.thumbs[0]), c.thumbTop);
        EmptySelection(p.heap);
    }
}

TEST_F(SlideTest, TwoThumbFillsRunToTheNextThumbBelow) {
    Slide s = MakeSlide("{dbl, dbl}", 2);
    for (int32 f : s.fills) p.SetFlags(f, kFillToNextThumb);
    const double values[2] = {20, 70};
    std::memcpy(t->Operand(s), values, sizeof values);
    SlideMoveThumbs(p.heap, s.ddo, nullptr, t->Operand(s), 0);
    EXPECT_EQ(Top(s.thumbs[0]), 175);
    EXPECT_EQ(Top(s.thumbs[1]), 125);
    // Thumb 1's fill ends at thumb 0 (value 20, pixel 180); thumb 0's at the minimum.
    EXPECT_EQ(Top(s.fills[1]), 130);
    EXPECT_EQ(Bottom(s.fills[1]), 181);
    EXPECT_EQ(Top(s.fills[0]), 180);
    EXPECT_EQ(Bottom(s.fills[0]), 201);
    // The active thumb looks active, the other not; one look for all with flag 0x1.
    ObjField<be32>(p.heap, s.ddo, kSlideActiveThumbAt) = 1;
    EXPECT_EQ(SlideThumbIndex(p.heap, s.ddo, s.thumbs[0]), 1);
    EXPECT_EQ(SlideThumbIndex(p.heap, s.ddo, s.thumbs[1]), 0);
    p.SetFlags(s.ddo, p.Flags(s.ddo) | kSlideOneLook);
    EXPECT_EQ(SlideThumbIndex(p.heap, s.ddo, s.thumbs[0]), 0);
    EXPECT_EQ(HowManyThumbs(p.heap, s.ddo), 2);
    // A changed element alone moves; unchanged elements are skipped.
    const double before[2] = {20, 70}, after[2] = {20, 90};
    const Rect thumb0 = ObjBounds(p.heap, s.thumbs[0]);
    SlideMoveThumbs(p.heap, s.ddo, before, after, 0);
    EXPECT_EQ(Top(s.thumbs[1]), 105);
    const Rect still = ObjBounds(p.heap, s.thumbs[0]);
    EXPECT_TRUE(DEqualRect(&thumb0, &still));
}

TEST_F(SlideTest, ACoveredHousingLeavesTheRedrawToTheWindow) {
    Slide s = MakeSlide("dbl", 1);
    double v = 10;
    SlideMoveThumbs(p.heap, s.ddo, nullptr, &v, 0);
    const double next = 60;
    p.SetFlags(s.housing, p.Flags(s.housing) | kFPObjOverlapped);
    EXPECT_EQ(SlideMoveThumbs(p.heap, s.ddo, &v, &next, kThumbsRedraw) & kReplyInvalidated, kReplyInvalidated);
    // An equal value moves nothing and redraws nothing.
    EXPECT_EQ(SlideMoveThumbs(p.heap, s.ddo, &next, &next, kThumbsRedraw), 0);
}

// A drag that starts on the housing moves the active thumb: the press maps
// its point through the scale, and the moves after it as well.
TEST_F(SlideTest, ADragFromTheHousingMovesTheThumb) {
    Slide s = MakeSlide("dbl", 1);
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({s.dco});
    t->Set<double>(s, 50);
    SlideMoveThumbs(p.heap, s.ddo, nullptr, t->Operand(s), 0);
    ActionRec rec;
    rec.partID = kPartHousing;
    struct Step {
        int32 what;
        int16 v;
        double value;
        int32 thumbTop;
    } steps[] = {
        {weMouseDown, 120, 80, 115},  // the press on the housing: pixel 120 is 80
        {weMouseMove, 150, 50, 145},  // the move follows, now on the thumb
        {weMouseMove, 230, 0, 195},   // beyond the scale: its minimum
        {weMouseUp, 100, 0, 195},     // the release changes nothing
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.v);
        // The path names the housing; the slide moves the rest of the drag
        // onto its thumb.
        const int32 reply = Track(s, k.what == weMouseDown ? s.housing : s.thumbs[0], &rec, k.what, k.v, 40);
        EXPECT_EQ(reply & kReplyMemFull, 0);
        EXPECT_DOUBLE_EQ(Get<double>(s), k.value);
        EXPECT_EQ(Top(s.thumbs[0]), k.thumbTop) << "the thumb follows the value";
    }
    EXPECT_EQ(rec.partID, kPartThumb) << "the drag went on with the thumb";
    EXPECT_NE(t->Transfer(s)->flags & kDCOTransferOperandUnread, 0u) << "the change reaches the VI";
}

TEST_F(SlideTest, KnobNeedlesSitOnTheDialAtTheirValue) {
    Slide k = MakeSlide("dbl", 1, 0, 100, kClassKnob);
    // A dial from the left (pi) clockwise over the top to the right.
    const int32 at = ObjField<be32>(p.heap, k.scale, kScaleValueAt);
    const double start = kPi, sweep = kPi;
    const int16 centre[2] = {150, 100}, radius = 50;
    std::memcpy(t->At(at + kScaleStartAngleAt), &start, 8);
    std::memcpy(t->At(at + kScaleSweepAngleAt), &sweep, 8);
    std::memcpy(t->At(at + kScaleCentreVAt), centre, 4);
    std::memcpy(t->At(at + kScaleRadiusAt), &radius, 2);
    ObjField<be32>(p.heap, k.ddo, kKnobNeedleAt + 4) = 40;  // r1
    ObjField<be32>(p.heap, k.ddo, kKnobNeedleAt + 8) = 20;  // r2
    p.SetBounds(k.thumbs[0], 0, 0, 6, 6);
    struct Case {
        double value;
        int16 v, h;
    } cases[] = {{0, 150, 60}, {50, 110, 100}, {100, 150, 140}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        t->Set<double>(k, c.value);
        SlideMoveThumbs(p.heap, k.ddo, nullptr, t->Operand(k), 0);
        const Rect b = ObjBounds(p.heap, k.thumbs[0]);
        EXPECT_EQ(b.top + 3, c.v);
        EXPECT_EQ(b.left + 3, c.h);
        EXPECT_EQ(b.bottom - b.top, 6);
    }
    struct Length {
        int16 w, h;
        int32 length;
    } lengths[] = {{1, 30, 30}, {30, 1, 30}, {30, 40, 50}, {3, 4, 5}};
    for (const Length &l : lengths) {
        p.SetBounds(k.thumbs[0], 0, 0, l.h, l.w);
        KnobNeedleSize(p.heap, k.ddo, 0);
        EXPECT_EQ(int32(ObjField<be32>(p.heap, k.ddo, kKnobNeedleAt)), l.length) << l.w << "x" << l.h;
    }
    // The knob's needle turns on the dial: its angle maps back to its value.
    Point pt{110, 100};
    EXPECT_NEAR(gScaleServices.invRMapPoint(p.heap, k.scale, &pt), kPi / 2, 1e-12);
    double v = 0;
    gScaleServices.invRMapAngle(p.heap, k.scale, numFloat64, kPi / 2, &v);
    EXPECT_NEAR(v, 50, 1e-9);
}

TEST_F(SlideTest, ColourScalesBlendBetweenMarkers) {
    auto ramp = t->Add(kClassColorRamp, "dbl", Rect{10, 10, 110, 40});
    const int32 scale = p.Part(ramp.ddo, kClassScale, kPartScale);
    const int32 at = SetScale(scale, 0, 10, 100, 10);
    const uint32 low = 0x112233, high = 0x445566;
    std::memcpy(t->At(at + kScaleLowColorAt), &low, 4);
    std::memcpy(t->At(at + kScaleHighColorAt), &high, 4);
    // Markers at 0 (red) and 10 (blue), each {float64, uint32} at 8 bytes.
    UHandle markers = t->Keep(DSNewHClr(8 + 2 * 16));
    const int32 n = 2;
    const double v0 = 0, v1 = 10;
    const uint32 red = 0xff0000, blue = 0x0000ff;
    std::memcpy(*markers, &n, 4);
    std::memcpy(*markers + 8, &v0, 8);
    std::memcpy(*markers + 16, &red, 4);
    std::memcpy(*markers + 24, &v1, 8);
    std::memcpy(*markers + 32, &blue, 4);
    const HandleSlot slot(markers);
    std::memcpy(t->At(at + kScaleMarkersAt), &slot, 4);
    struct Case {
        double value;
        uint32 flags;
        uint32 colour;
    } cases[] = {
        {5, 0, 0x80007f},  // red 255 + trunc(-127.5), blue trunc(127.5)
        {5, kScaleStepColors, 0xff0000},
        {10, 0, 0x0000ff},
        {11, 0, high},
        {-1, 0, low},
        {0, 0, 0xff0000},
        {2.5, 0, 0xc0003f},
    };
    for (const Case &c : cases) {
        p.SetFlags(scale, c.flags);
        EXPECT_EQ(uint32(GetColorForRamp(p.heap, scale, c.value)), c.colour) << c.value << " flags " << c.flags;
    }
    // The ramp's colour part takes the colour of its value through the
    // program's drawing services.
    const int32 part = p.Part(ramp.ddo, kClassCosmetic, kPartColour);
    p.SetFlags(scale, 0);
    EXPECT_EQ(uint32(gCtlDrawHooks.colorForRamp(p.heap, ramp.ddo, part, 5)), 0x80007fu);
    // No markers: the low colour.
    const int32 none = 0;
    std::memcpy(*markers, &none, 4);
    EXPECT_EQ(uint32(GetColorForRamp(p.heap, scale, 5)), low);
}

TEST_F(SlideTest, ARampPicksItsValueFromTheBandPinnedToTheScale) {
    auto ramp = t->Add(kClassColorRamp, "dbl", Rect{10, 10, 110, 40});
    const int32 scale = p.Part(ramp.ddo, kClassScale, kPartScale);
    SetScale(scale, 0, 10, 100, 20);
    const int32 band = p.Part(ramp.ddo, kClassCosmetic, kPartColour);
    p.SetBounds(band, 10, 20, 110, 40);
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({ramp.dco});
    struct Case {
        int32 what;
        int16 v;
        double value;
    } cases[] = {{weMouseDown, 60, 5}, {weMouseMove, 20, 10}, {weMouseMove, 15, 10}, {weMouseMove, 100, 0},
                 {weMouseMove, 105, 0}, {weMouseUp, 60, 0}};
    for (const Case &c : cases) {
        ActionRec rec;
        rec.partID = kPartColour;
        Track(ramp, band, &rec, c.what, c.v, 30);
        EXPECT_DOUBLE_EQ(Get<double>(ramp), c.value) << "at " << c.v;
    }
}


// A knob pressed beside its needle keeps that offset while it turns; with
// flag 0x1000000 the needle jumps to the mouse.
TEST_F(SlideTest, AKnobKeepsTheOffsetAtWhichItsNeedleWasGrabbed) {
    Slide k = MakeSlide("dbl", 1, 0, 100, kClassKnob);
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({k.dco});
    const int32 at = ObjField<be32>(p.heap, k.scale, kScaleValueAt);
    const double start = kPi, sweep = kPi;
    const int16 centre[2] = {150, 100};
    std::memcpy(t->At(at + kScaleStartAngleAt), &start, 8);
    std::memcpy(t->At(at + kScaleSweepAngleAt), &sweep, 8);
    std::memcpy(t->At(at + kScaleCentreVAt), centre, 4);
    auto pointAt = [](double degrees) {
        const double a = degrees * kPi / 180;
        return std::pair<int16, int16>{int16(std::lround(150 - 50 * std::sin(a))),
                                       int16(std::lround(100 + 50 * std::cos(a)))};
    };
    struct Case {
        uint32 flags;
        double pressAt, moveTo;
        double atPress, afterMove;
    } cases[] = {
        // The needle at 90 degrees (value 50), grabbed 30 degrees to its right.
        {0, 60, 90, 50, 100.0 / 3},
        {0x1000000, 60, 90, 200.0 / 3, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        p.SetFlags(k.ddo, c.flags);
        t->Set<double>(k, 50);
        ActionRec rec;
        rec.partID = kPartThumb;
        const auto press = pointAt(c.pressAt), move = pointAt(c.moveTo);
        Track(k, k.thumbs[0], &rec, weMouseDown, press.first, press.second);
        EXPECT_NEAR(Get<double>(k), c.atPress, 0.5);
        Track(k, k.thumbs[0], &rec, weMouseMove, move.first, move.second);
        EXPECT_NEAR(Get<double>(k), c.afterMove, 0.5);
        Track(k, k.thumbs[0], &rec, weMouseUp, move.first, move.second);
    }
}

// The focus given to a two-thumb slide goes to thumb 0's digital display,
// Tab moves it to thumb 1's, Tab again out of the slide.
TEST_F(SlideTest, TabWalksTheThumbsDigitalDisplays) {
    Slide s = MakeSlide("{dbl, dbl}", 2);
    int32 displays[2];
    for (int32 i = 0; i < 2; i++) {
        displays[i] = p.Part(s.ddo, kClassNumeric, kPartDigDisplay, i);
        ObjAt<DDORec>(p.heap, displays[i])->typeID = t->Type("dbl");
        p.SetBounds(displays[i], int16(10 + 20 * i), 80, int16(30 + 20 * i), 140);
        t->TextPart(displays[i], kPartNumText, Rect{int16(10 + 20 * i), 80, int16(30 + 20 * i), 140});
    }
    auto next = t->Numeric("i32", Rect{150, 100, 170, 160});
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({s.dco, next.dco});
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({s.dco, next.dco});
    ActionRec focus;
    focus.event.what = weKey;
    focus.event.vkey = WEventVKeyWord(kVKeyClickFocus);
    Act(s, kActText, &focus);
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[0]);
    EXPECT_EQ(int32(ObjField<be32>(p.heap, s.ddo, kSlideActiveThumbAt)), 0);
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, displays[1]);
    EXPECT_EQ(int32(ObjField<be32>(p.heap, s.ddo, kSlideActiveThumbAt)), 1);
    Key(vkAscii, '\t');
    EXPECT_EQ(p.RootExt()->installedTextObj, next.ddo) << "the focus leaves the slide";
}

}  // namespace
