// The rectangles panel objects report, on panels built in memory: the four
// kinds for each family of classes (the selection rectangle with attached
// and selected parts, the Boolean's text, the knob's needle, the ramp's
// parts, clusters and the panel root with hidden members and the
// show-hidden condition, multi-frame cosmetics), a slide's swept area, and
// the in-place redraw answers that need no image.
#include <vector>

#include "exec/viaccess.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr uint32 kShowHiddenFlag = 0x400000;
constexpr uint32 kHorizontal = 0x200000;
constexpr Rect kEmpty = {0, 0, 0, 0};
// A master part id that names no part of the controls here.
constexpr int32 kElsewhere = 99;

Rect R(int32 t, int32 l, int32 b, int32 r) { return Rect{int16(t), int16(l), int16(b), int16(r)}; }

class Bounds : public ::testing::Test {
protected:
    Rect Get(int32 object, int32 kind) {
        Rect r = R(-5, -5, -5, -5);
        oGetRect(b.heap, object, &r, kind);
        return r;
    }
    int32 Part(int32 owner, DpID id, int32 partID, Rect r, int32 master = 0, uint32 flags = 0) {
        const int32 p = b.Part(owner, id, partID, 0, master);
        b.SetBounds(p, r.top, r.left, r.bottom, r.right);
        b.SetFlags(p, flags);
        return p;
    }
    // A control of the class at (10, 10, 30, 90) whose main part is a text
    // display (part 10) at (12, 12, 28, 60). Parts added later follow a
    // master (kElsewhere when no other), so that it stays the topmost free
    // part.
    int32 Control(DpID id) {
        const int32 c = b.New(id);
        b.SetBounds(c, 10, 10, 30, 90);
        Part(c, kClassLabel, kPartNumText, R(12, 12, 28, 60));
        return c;
    }
    PanelBuild b;
};

// Kinds 0 and 1 are the stored bounds, kind 2 the main part, kind 3 the
// main part with the attached parts that are selected and visible.
TEST_F(Bounds, ADataDisplayObjectReportsItsMainPartAndSelection) {
    const int32 num = Control(kClassNumeric);
    const int32 label = Part(num, kClassLabel, kPartLabel, R(0, 10, 9, 50), kPartNumText);
    Part(num, kClassLabel, kPartLabel, R(40, 0, 50, 5), kPartLabel, kFPObjSelected);  // attached elsewhere
    EXPECT_EQ(Get(num, 0), R(10, 10, 30, 90));
    EXPECT_EQ(Get(num, 1), R(10, 10, 30, 90));
    EXPECT_EQ(Get(num, 2), R(12, 12, 28, 60));
    EXPECT_EQ(Get(num, 3), R(11, 11, 29, 61)) << "the label is not selected";
    b.SetFlags(label, kFPObjSelected);
    EXPECT_EQ(Get(num, 3), R(-1, 9, 29, 61));
    b.SetFlags(label, kFPObjSelected | kFPObjHidden);
    EXPECT_EQ(Get(num, 3), R(11, 11, 29, 61)) << "a hidden label is not counted";
}

// A control that a stored panel gives no parts reports its own bounds for
// the main part, without an assertion.
TEST_F(Bounds, AControlWithoutPartsStandsInForItsMainPart) {
    const int32 str = b.New(kClassString);
    b.SetBounds(str, 10, 10, 30, 90);
    EXPECT_FALSE(Asserts([&] {
        EXPECT_EQ(Get(str, 2), R(10, 10, 30, 90));
        EXPECT_EQ(Get(str, 3), R(9, 9, 31, 91));
    }));
}

// The classes' own additions to the selection rectangle.
TEST_F(Bounds, SelectionRectanglesOfBooleansKnobsAndRamps) {
    const int32 boolean = Control(kClassBoolean);
    const int32 text = Part(boolean, kClassLabel, 22, R(30, 20, 40, 70), kElsewhere);
    EXPECT_EQ(Get(boolean, 3), R(11, 11, 41, 71)) << "the text grown by 1";
    b.SetFlags(text, kFPObjHidden);
    EXPECT_EQ(Get(boolean, 3), R(11, 11, 29, 61));

    const int32 knob = Control(kClassKnob);
    Part(knob, kClassCosmetic, kPartThumb, R(0, 0, 100, 100), kPartNumText, kFPObjSelected);
    EXPECT_EQ(Get(knob, 3), R(11, 11, 29, 61)) << "never the needle";
    EXPECT_EQ(Get(knob, 0), R(10, 10, 30, 90));

    const int32 ramp = Control(kClassColorRamp);
    const int32 scale = Part(ramp, kClassScale, kPartScale, R(40, 70, 50, 80), kElsewhere, kFPObjSelected);
    Part(ramp, kClassCosmetic, 8012, R(50, 0, 60, 5), kElsewhere, kFPObjSelected | kFPObjHidden);
    EXPECT_EQ(Get(ramp, 3), R(11, 11, 50, 80)) << "the scale without growing";
    b.SetFlags(scale, 0);
    EXPECT_EQ(Get(ramp, 3), R(11, 11, 29, 61));
}

// Rectangles of every kind for the classes with one rule for all kinds.
TEST_F(Bounds, ClassesWithOneRectangleForEveryKind) {
    struct Case {
        DpID id;
        Rect kinds[4];
    };
    const Rect s = R(5, 6, 25, 46), grown = R(4, 5, 26, 47);
    const Case cases[] = {
        {kClassCosmetic, {s, s, s, s}},       {kClassLabel, {s, s, s, s}},
        {kClassMultiCosmetic, {s, s, s, s}},  {kClassMultiLabel, {s, s, s, s}},
        {kClassBigMultiLabel, {s, s, s, s}},  {kClassSelLabel, {s, s, s, s}},
        {kClassGrouper, {s, s, s, s}},        {kClassScale, {s, s, s, grown}},
        {kClassAnnex, {kEmpty, kEmpty, kEmpty, kEmpty}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(DPClassName(c.id));
        const int32 o = b.New(c.id);
        b.SetBounds(o, s.top, s.left, s.bottom, s.right);
        for (int32 kind = 0; kind < 4; kind++) EXPECT_EQ(Get(o, kind), c.kinds[kind]) << "kind " << kind;
    }
}

// A big multi-frame cosmetic spans its frames (inverted with none); its
// layout rectangle is the stored one.
TEST_F(Bounds, BigMultiFrameCosmeticsSpanTheirFrames) {
    const int32 none = b.New(kClassBigMultiCosmetic);
    b.SetBounds(none, 1, 2, 3, 4);
    EXPECT_EQ(Get(none, 0), R(32767, 32767, -32767, -32767));
    EXPECT_EQ(Get(none, 1), R(1, 2, 3, 4));
    const int32 two = b.New(kClassBigMultiCosmetic, 40 + 2 * 20);
    b.SetBounds(two, 1, 2, 3, 4);
    uint8 *base = reinterpret_cast<uint8 *>(ObjAt(b.heap, two));
    *reinterpret_cast<be16 *>(base + 36) = 2;
    *reinterpret_cast<StoredRect *>(base + 40) = StoredRect{10, 50, 20, 60};
    *reinterpret_cast<StoredRect *>(base + 60) = StoredRect{15, 40, 30, 55};
    for (int32 kind : {0, 2, 3}) EXPECT_EQ(Get(two, kind), R(10, 40, 30, 60));
    EXPECT_EQ(Get(two, 1), R(1, 2, 3, 4));
    *reinterpret_cast<be16 *>(reinterpret_cast<uint8 *>(ObjAt(b.heap, two)) + 36) = 9;
    EXPECT_EQ(Get(two, 0), R(10, 40, 30, 60)) << "frames past the object are not read";
}

// The panel root unites its visible members (a controller counts as its
// control); hidden members count under the show-hidden condition, which a
// cluster honours for its members too.
TEST_F(Bounds, PanelRootAndClustersWithHiddenMembers) {
    EXPECT_EQ(Get(b.root, 0), kEmpty) << "no members";
    const int32 cosm = b.New(kClassCosmetic);
    b.SetOwner(cosm, b.root);
    b.SetBounds(cosm, 100, 100, 110, 120);
    b.SetFlags(cosm, kFPObjHidden);
    const int32 dco = b.New(kClassFPDCO);
    b.SetOwner(dco, b.root);
    const int32 cluster = b.New(kClassCluster);
    b.SetOwner(cluster, dco);
    b.SetBounds(cluster, 10, 10, 50, 60);
    ObjAt<FPDCORec>(b.heap, dco)->ddo = cluster;
    const int32 member = b.New(kClassNumeric);
    b.SetOwner(member, cluster);
    b.SetBounds(member, 20, 20, 80, 40);
    b.SetFlags(member, kFPObjHidden);
    const int32 members = b.List({member, cluster});  // itself too: not united
    ObjAt<ClusterRec>(b.heap, cluster)->objects = members;
    const int32 objects = b.List({cosm, dco});
    ObjAt<FrontPanelObj>(b.heap, b.root)->objects = objects;

    EXPECT_EQ(Get(dco, 0), R(10, 10, 50, 60));
    EXPECT_EQ(Get(dco, 3), R(9, 9, 51, 61)) << "the controller answers for its control";
    for (int32 kind = 0; kind < 4; kind++) EXPECT_EQ(Get(b.root, kind), R(10, 10, 50, 60));
    b.SetFlags(cluster, kFPObjHidden);
    EXPECT_EQ(Get(b.root, 0), kEmpty) << "only hidden members";
    b.SetFlags(cluster, 0);

    UHandle vi = TestNewVIRecord(1, nullptr);
    ASSERT_NE(vi, nullptr);
    b.RootExt()->vi = vi;
    VISetExecFlags(vi, kShowHiddenFlag);
    b.RootExt()->showHiddenObj = cosm;
    EXPECT_EQ(Get(b.root, 0), R(10, 10, 110, 120));
    EXPECT_EQ(Get(cluster, 0), R(10, 10, 50, 60));
    b.RootExt()->showHiddenObj = member;
    EXPECT_EQ(Get(cluster, 0), R(10, 10, 80, 60));
    EXPECT_EQ(Get(b.root, 0), R(10, 10, 80, 60)) << "the root's members through the cluster";
    VISetExecFlags(vi, 0);
    EXPECT_EQ(Get(cluster, 0), R(10, 10, 50, 60));
    b.RootExt()->vi = nullptr;
    TestDisposeVIRecord(vi);
}

// A slide's fills and thumbs stretched over the scale's pixel range; a
// knob has no swept area.
TEST_F(Bounds, SlideDynamicRectStretchesThumbsAndFillsAlongTheAxis) {
    const int32 slide = b.New(kClassSlide);
    b.SetBounds(slide, 10, 10, 110, 40);
    Part(slide, kClassScale, kPartScale, R(20, 10, 100, 20));
    const int32 thumb = Part(slide, kClassCosmetic, kPartThumb, R(50, 20, 56, 40));
    Part(slide, kClassCosmetic, kPartFill, R(56, 24, 100, 36));
    Part(slide, kClassCosmetic, kPartThumb, R(0, 0, 200, 200), 0, kFPObjHidden);
    Rect r{};
    SlideDynamicRect(b.heap, slide, &r);
    EXPECT_EQ(r, R(17, 20, 103, 40)) << "the thumb by half its height, (6 + 1) >> 1";

    b.SetFlags(slide, kHorizontal);
    b.SetBounds(thumb, 20, 50, 40, 55);
    SlideDynamicRect(b.heap, slide, &r);
    EXPECT_EQ(r, R(20, 7, 100, 23)) << "across the scale's width, the thumb by 3";

    // The scales' own limits, in either order.
    BoundsServices limits{};
    limits.getLScaleLimits = [](ObjHeap, int32, float64 *, float64 *, int32 *start, int32 *end) {
        *start = 90;
        *end = 30;
        return int32(1);
    };
    const BoundsServices saved = BoundsSetHooks(limits);
    b.SetFlags(slide, 0);
    b.SetBounds(thumb, 50, 20, 51, 40);
    SlideDynamicRect(b.heap, slide, &r);
    EXPECT_EQ(r, R(29, 20, 91, 40)) << "a one-pixel thumb reaches 1 beyond each end";
    BoundsRestoreHooks(saved);

    const int32 knob = b.New(kClassKnob);
    Part(knob, kClassCosmetic, kPartThumb, R(0, 0, 10, 10));
    r = R(1, 1, 1, 1);
    SlideDynamicRect(b.heap, knob, &r);
    EXPECT_EQ(r, kEmpty);
}

// The parts whose in-place redraw does not depend on their image, and
// those that cannot be asked.
TEST_F(Bounds, InPlaceRedrawWithoutImages) {
    const int32 num = Control(kClassNumeric);
    const int32 text = FindPart(b.heap, num, kPartNumText, 0);
    EXPECT_EQ(CalcImmDrawMaybe(b.heap, 0, text), 1);
    EXPECT_EQ(CalcImmDrawMaybe(b.heap, num, text), 1);
    const int32 slide = b.New(kClassSlide);
    const int32 thumb = Part(slide, kClassCosmetic, kPartThumb, R(0, 0, 1, 1));
    const int32 housing = Part(slide, kClassNumeric, 8, R(0, 0, 50, 50));
    const int32 fill = Part(slide, kClassCosmetic, kPartFill, R(10, 10, 11, 60));
    EXPECT_EQ(CalcImmDrawMaybe(b.heap, slide, thumb), 1);
    EXPECT_EQ(CalcImmDrawMaybe(b.heap, slide, housing), 0) << "a housing that is not a cosmetic";
    // Without a window to ask in, an image is not solid; the fill's bounds
    // are put back.
    b.SetFlags(fill, kFPObjSolid);
    b.SetFlags(b.root, 0);
    EXPECT_EQ(CalcImmDrawMaybe(b.heap, slide, fill), 0);
    EXPECT_EQ(b.Bounds(fill), R(10, 10, 11, 60));
    EXPECT_EQ(b.Flags(fill), 0u);
    EXPECT_EQ(b.Flags(b.root), kFPObjRedoOverlap);
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(CalcImmDraw(b.heap, num), 0); }));
}

}  // namespace
