// Overlap and invalidation of panel objects: the overlapped bit that the
// panel computation leaves on stacked controls of a loaded panel and on
// objects that are transparent or cannot redraw in place, the panel's idle
// region, and the rectangles each invalidation scope adds to the window.
#include <vector>

#include "exec/viaccess.h"
#include "graphics/region.h"
#include "loader/loadprogress.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "objects/overlap.h"
#include "objects/overlap_internal.h"
#include "objects/parts.h"
#include "tests/exec/exectest.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/heaploadtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/recttest.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gOverlapEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));
QB_RECORD_ENGINE_CALLS_OVER(ObjInstallEngineServices);

constexpr uint32 kOver = kFPObjOverlapped;
constexpr DColor kNone = kDColorNone, kRed = 0xFF0000;
constexpr Rect kWhole = {-32767, -32767, 32767, 32767};

Rect R(int32 t, int32 l, int32 b, int32 r) { return Rect{int16(t), int16(l), int16(b), int16(r)}; }

void SetColors(ObjHeap heap, int32 object, DColor fore, DColor back) {
    SetCosmColors(heap, object, CosmColors{fore, back});
}

int32 RootOf(ObjHeap heap) { return ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject; }
void SetVisible(ObjHeap heap, Rect r) {
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->visRect = StoredRect{r.top, r.left, r.bottom, r.right};
}
void Compute(ObjHeap heap) { oOverlap(heap, RootOf(heap), nullptr, nullptr, 0); }

// Panels built in memory; every object wholly visible.
class Overlap : public ::testing::Test {
protected:
    void SetUp() override {
        DInitRegions();
        SetVisible(b.heap, kWhole);
    }
    // An object of the class owned by the root at r, opaque when it is a
    // cosmetic.
    int32 Object(DpID id, Rect r, uint32 flags = 0) {
        const int32 o = b.New(id);
        b.SetOwner(o, b.root);
        b.SetBounds(o, r.top, r.left, r.bottom, r.right);
        b.SetFlags(o, flags);
        if (IsCosmetic(b.heap, o)) SetColors(b.heap, o, kRed, kRed);
        return o;
    }
    int32 Part(int32 owner, DpID id, int32 partID, Rect r, uint32 flags = 0) {
        const int32 p = b.Part(owner, id, partID);
        b.SetBounds(p, r.top, r.left, r.bottom, r.right);
        b.SetFlags(p, flags);
        if (IsCosmetic(b.heap, p)) SetColors(b.heap, p, kRed, kRed);
        return p;
    }
    // The root's objects, front to back.
    void Top(std::initializer_list<int32> objects) { ObjAt<ClusterRec>(b.heap, b.root)->objects = b.List(objects); }
    bool Over(int32 object) { return b.Flags(object) & kOver; }
    PanelBuild b;
};

// The leaf rules: what lies in front counts, and so does a colour none or
// a multi-frame image whose frames cannot replace each other in place.
TEST_F(Overlap, LeavesAreOverlappedWhenCoveredTransparentOrNotSolid) {
    struct Case {
        const char *what;
        DpID id;
        DColor fore, back;
        uint32 flags;
        bool behind;
        bool over;
    } cases[] = {
        {"opaque cosmetic alone", kClassCosmetic, kRed, kRed, 0, false, false},
        {"opaque cosmetic behind another", kClassCosmetic, kRed, kRed, 0, true, true},
        {"cosmetic without background", kClassCosmetic, kRed, kNone, 0, false, true},
        {"cosmetic without foreground", kClassCosmetic, kNone, kRed, 0, false, true},
        {"label without background", kClassLabel, kRed, kNone, 0, false, true},
        {"label with a transparent foreground", kClassLabel, kNone, kRed, 0, false, false},
        {"solid multi-frame cosmetic", kClassMultiCosmetic, kNone, kNone, kFPObjSolid, false, false},
        {"multi-frame cosmetic that is not solid", kClassMultiCosmetic, kRed, kRed, 0, false, true},
        {"solid multi-frame cosmetic behind another", kClassMultiCosmetic, kRed, kRed, kFPObjSolid, true, true},
        {"hidden cosmetic keeps its bit", kClassCosmetic, kRed, kNone, kFPObjHidden, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 front = Object(kClassCosmetic, R(0, 0, 20, 20));
        const int32 o = Object(c.id, c.behind ? R(10, 10, 30, 30) : R(50, 50, 60, 60), c.flags);
        SetColors(b.heap, o, c.fore, c.back);
        Top({front, o});
        Compute(b.heap);
        EXPECT_FALSE(Over(front));
        EXPECT_EQ(Over(o), c.over);
        EXPECT_EQ(b.Flags(o) & ~kOver, c.flags) << "no other bit changes";
    }
}

// A control is overlapped when its own rectangle and one of its parts lie
// under something in front; a part that nothing covers is not.
TEST_F(Overlap, GroupersAskTheirPartsAndNeedTheirOwnRectangleCovered) {
    const int32 front = Object(kClassCosmetic, R(0, 0, 20, 20));
    const int32 num = Object(kClassNumeric, R(10, 10, 40, 40));
    const int32 covered = Part(num, kClassCosmetic, kPartNumText, R(15, 15, 25, 25));
    const int32 free = Part(num, kClassLabel, kPartLabel, R(30, 30, 40, 40));
    const int32 apart = Object(kClassNumeric, R(100, 100, 140, 140));
    const int32 glass = Part(apart, kClassCosmetic, kPartNumText, R(100, 100, 110, 110));
    SetColors(b.heap, glass, kRed, kNone);
    Top({front, num, apart});
    Compute(b.heap);
    EXPECT_TRUE(Over(num));
    EXPECT_TRUE(Over(covered));
    EXPECT_FALSE(Over(free));
    EXPECT_TRUE(Over(glass)) << "transparent";
    EXPECT_FALSE(Over(apart)) << "nothing covers its own rectangle";
}

// A cluster's members are computed within its content area; an entry of
// its object list that is not its own (here the cluster itself, as a
// damaged panel may hold) is passed over.
TEST_F(Overlap, ClusterMembersInsideTheContentArea) {
    const int32 front = Object(kClassCosmetic, R(0, 0, 20, 20));
    const int32 cluster = Object(kClassCluster, R(10, 10, 100, 100));
    const int32 member = b.New(kClassCosmetic);
    b.SetOwner(member, cluster);
    b.SetBounds(member, 15, 15, 30, 30);
    SetColors(b.heap, member, kRed, kRed);
    const int32 outside = b.New(kClassCosmetic);
    b.SetOwner(outside, cluster);
    b.SetBounds(outside, 5, 200, 10, 210);
    b.SetFlags(outside, kOver);
    Part(cluster, kClassCosmetic, kPartContent, R(12, 12, 98, 98));
    ObjAt<ClusterRec>(b.heap, cluster)->objects = b.List({member, cluster, outside});
    Top({front, cluster});
    Compute(b.heap);
    EXPECT_TRUE(Over(member));
    EXPECT_TRUE(Over(outside)) << "outside the content area: not visited";
    EXPECT_TRUE(Over(cluster)) << "its content area lies under the front object";
}

// The plot area of a graph and the cell area of a table may be transparent
// without making their owner overlapped; their colours come back.
TEST_F(Overlap, TransparentPlotAndCellAreasDoNotCount) {
    for (DpID id : {kClassGraph, kClassTable}) {
        SCOPED_TRACE(DPClassName(id));
        const int32 front = Object(kClassCosmetic, R(200, 200, 220, 220));
        const int32 o = Object(id, R(10, 10, 100, 100));
        const int32 area = Part(o, kClassCosmetic, kPartContent, R(15, 15, 95, 95));
        SetColors(b.heap, area, kNone, id == kClassGraph ? kNone : kRed);
        Top({front, o});
        Compute(b.heap);
        EXPECT_FALSE(Over(o));
        EXPECT_FALSE(Over(area));
        const CosmColors c = GetCosmColors(b.heap, area);
        EXPECT_EQ(c.fore, kNone);
        EXPECT_EQ(c.back, id == kClassGraph ? kNone : kRed);
        ObjAt(b.heap, front)->bounds = StoredRect{12, 12, 20, 20};
        Compute(b.heap);
        EXPECT_TRUE(Over(o)) << "covered all the same";
    }
}

// A Boolean's text inside its button image shows through a transparent
// image; the ring's picture is tested inside its display.
TEST_F(Overlap, BooleanTextAndRingPicture) {
    const int32 boolean = Object(kClassBoolean, R(0, 0, 40, 40));
    const int32 text = Part(boolean, kClassLabel, 22, R(10, 10, 20, 30));
    const int32 image = Part(boolean, kClassCosmetic, 21, R(0, 0, 40, 40));
    SetColors(b.heap, text, kRed, kNone);
    const int32 ring = Object(kClassRing, R(100, 0, 140, 40));
    const int32 pict = Part(ring, kClassMultiCosmetic, kPartRingPicts, R(90, -10, 150, 50), kFPObjSolid);
    Part(ring, kClassCosmetic, kPartContent, R(100, 0, 140, 40));
    Top({boolean, ring});
    Compute(b.heap);
    EXPECT_FALSE(Over(text)) << "the image is opaque";
    EXPECT_FALSE(Over(pict));
    SetColors(b.heap, image, kNone, kRed);
    ObjAt(b.heap, pict)->flags = 0;
    Compute(b.heap);
    EXPECT_TRUE(Over(text));
    EXPECT_TRUE(Over(pict)) << "not solid";
}

// A slide's housing that cannot redraw in place overlaps the slide's moving
// parts; when it can again, the slide's saved background is stale.
TEST_F(Overlap, SlideHousingDecidesForItsMovingParts) {
    const int32 front = Object(kClassCosmetic, R(0, 0, 12, 12));
    const int32 slide = Object(kClassSlide, R(10, 10, 110, 40));
    const int32 thumb = Part(slide, kClassCosmetic, kPartThumb, R(50, 15, 56, 35));
    const int32 scale = Part(slide, kClassScale, kPartScale, R(20, 10, 100, 14));
    const int32 housing = Part(slide, kClassCosmetic, 8, R(10, 10, 110, 40));
    Top({front, slide});
    Compute(b.heap);
    EXPECT_TRUE(Over(housing)) << "not solid";
    EXPECT_TRUE(Over(slide));
    EXPECT_TRUE(Over(thumb));
    EXPECT_TRUE(Over(scale));
    ObjAt(b.heap, housing)->flags = ObjAt(b.heap, housing)->flags | kFPObjSolid;
    ObjAt(b.heap, front)->bounds = StoredRect{200, 200, 210, 210};
    Compute(b.heap);
    EXPECT_FALSE(Over(housing));
    EXPECT_FALSE(Over(thumb));
    EXPECT_FALSE(Over(slide));
    EXPECT_TRUE(b.Flags(slide) & kSlideBackgroundStale);
}

// The idle region holds every visible leaf and the window's areas, and the
// window gets it; objects outside the visible rectangle are not visited.
TEST_F(Overlap, IdleRegionAndTheVisibleRectangle) {
    const int32 a = Object(kClassCosmetic, R(0, 0, 20, 20));
    const int32 b2 = Object(kClassCosmetic, R(10, 10, 30, 30));
    const int32 away = Object(kClassCosmetic, R(500, 500, 520, 520), kOver);
    SetColors(b.heap, away, kRed, kNone);
    Top({a, b2, away});
    SetVisible(b.heap, R(0, 0, 100, 100));
    static DRgn installed;
    installed = nullptr;
    OverlapHooks hooks{};
    hooks.setIdleRgn = [](WindHandle, DRgn r) { installed = r; };
    hooks.viAreaBounds = [](WindHandle, int32 area, Rect *out) {
        if (area != kVIAreaState) return 0;
        *out = R(-30, 0, -1, 100);
        return 1;
    };
    const OverlapHooks saved = OverlapSetHooks(hooks);
    ObjAt(b.heap, b.root)->flags = kFPObjRedoOverlap;
    DRgn idle;
    {
        RecordInvalidations window(b, R(0, 0, 100, 100));
        idle = GetSupCIdleRgn(b.heap, b.root);
        EXPECT_EQ(installed, idle);
    }
    OverlapRestoreHooks(saved);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(ObjAt(b.heap, b.root)->flags & kFPObjRedoOverlap, 0u);
    EXPECT_TRUE(Over(b2));
    EXPECT_TRUE(Over(away)) << "not visited: keeps its bit";
    for (Rect r : {R(5, 5, 6, 6), R(25, 25, 26, 26), R(-20, 50, -19, 51)}) EXPECT_TRUE(DRectInRgn(&r, idle));
    for (Rect r : {R(40, 40, 41, 41), R(505, 505, 506, 506)}) EXPECT_FALSE(DRectInRgn(&r, idle));
    ObjAt(b.heap, b2)->flags = 0;
    EXPECT_EQ(GetSupCIdleRgn(b.heap, b.root), idle) << "up to date: kept";
    EXPECT_FALSE(Over(b2)) << "not computed again";
    DisposeSupCIdleRgn(b.heap, b.root);
}

// ---- Invalidation ----

TEST_F(Overlap, AMovedCosmeticInvalidatesFourMorePixelsOnce) {
    const int32 c = Object(kClassCosmetic, R(10, 10, 20, 30), kFPObjMoved);
    RecordInvalidations record(b);
    oInvalidate(b.heap, c, 0);
    oInvalidate(b.heap, c, 1);
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{R(10, 10, 24, 34), R(10, 10, 20, 30)}));
    EXPECT_EQ(b.Flags(c), 0u);
}

// Scope 1 reaches only the parts that show data, scope 0 every part.
TEST_F(Overlap, DataScopeReachesOnlyTheDataParts) {
    const int32 num = Object(kClassNumeric, R(0, 0, 50, 50), kFPObjMoved);
    const int32 label = Part(num, kClassLabel, kPartLabel, R(0, 0, 10, 50));
    const int32 text = Part(num, kClassLabel, kPartNumText, R(20, 0, 40, 50));
    RecordInvalidations record(b);
    oInvalidate(b.heap, num, 1);
    EXPECT_EQ(gInvalidRects, std::vector<Rect>{b.Bounds(text)});
    EXPECT_EQ(b.Flags(num), 0u);
    gInvalidRects.clear();
    oInvalidate(b.heap, num, 0);
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{b.Bounds(label), b.Bounds(text)}));
    gInvalidRects.clear();
    oInvalidate(b.heap, num, 7);
    EXPECT_TRUE(gInvalidRects.empty()) << "no such scope";
}

// Scope 2: the one-pixel ring just outside the selection rectangle, cut to
// the visible rectangle.
TEST_F(Overlap, RingScopeInvalidatesAOnePixelFrameInsideTheVisibleRectangle) {
    const int32 num = Object(kClassNumeric, R(0, 0, 50, 50));
    Part(num, kClassLabel, kPartNumText, R(10, 10, 20, 30));
    const int32 cosm = Object(kClassCosmetic, R(100, 100, 110, 120));
    RecordInvalidations record(b, R(0, 0, 200, 25));
    oInvalidate(b.heap, num, 2);
    // The selection rectangle (9, 9, 21, 31): its right strip lies past the
    // visible rectangle.
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{R(9, 9, 10, 25), R(20, 9, 21, 25), R(9, 9, 21, 10)}));
    gInvalidRects.clear();
    SetVisible(b.heap, kWhole);
    oInvalidate(b.heap, cosm, 2);
    EXPECT_EQ(gInvalidRects,
              (std::vector<Rect>{R(99, 99, 100, 121), R(110, 99, 111, 121), R(99, 99, 111, 100), R(99, 120, 111, 121)}));
}

TEST_F(Overlap, SlidesInvalidateTheAreaTheirThumbsSweep) {
    const int32 slide = Object(kClassSlide, R(0, 0, 100, 30));
    const int32 thumb = Part(slide, kClassCosmetic, kPartThumb, R(40, 5, 46, 25));
    Part(slide, kClassScale, kPartScale, R(10, 0, 90, 4));
    RecordInvalidations record(b);
    oInvalidate(b.heap, slide, 1);
    // The thumb over the scale's range 10..90, three pixels beyond each end.
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{b.Bounds(thumb), R(7, 5, 93, 25)}));
}

TEST_F(Overlap, NothingIsInvalidatedWithoutAWindowOrForAHiddenObject) {
    const int32 c = Object(kClassCosmetic, R(10, 10, 20, 30));
    const int32 num = Object(kClassNumeric, R(0, 0, 50, 50), kFPObjHidden);
    Part(num, kClassLabel, kPartNumText, R(20, 0, 40, 50));
    {
        RecordInvalidations record(b);
        oInvalidate(b.heap, num, 0);
        EXPECT_TRUE(gInvalidRects.empty());
    }
    OverlapHooks hooks{};
    hooks.invalRect = [](WindHandle, const Rect *r) { gInvalidRects.push_back(*r); };
    const OverlapHooks saved = OverlapSetHooks(hooks);
    gInvalidRects.clear();
    oInvalidate(b.heap, c, 0);
    HeapInvalRect(b.heap, &kWhole);
    EXPECT_TRUE(gInvalidRects.empty());
    OverlapRestoreHooks(saved);
    // A stand-in window is no window of the window layer's: the default
    // gives it nothing.
    b.RootExt()->window = AZNewHClr(4);
    oInvalidate(b.heap, c, 0);
    AZDisposeHandle(b.RootExt()->window.get());
    b.RootExt()->window = nullptr;
}

// ---- A loaded panel ----

class LoadedOverlap : public HeapLoadTest {
protected:
    void SetUp() override { DInitRegions(); }
};

// The indicator lies behind the control: only it is overlapped, until the
// control moves away and the panel is computed again.
TEST_F(LoadedOverlap, StackedControls) {
    UHandle vi = LoadVI(VIFile("stacked"), VIName("stacked"));
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    ASSERT_NE(heap, nullptr);
    const int32 root = RootOf(heap);
    const int32 objects = ObjAt<FrontPanelObj>(heap, root)->objects;
    int32 ctl[4];
    for (int32 i = 0; i < 4; i++) ctl[i] = ObjAt<FPDCORec>(heap, ListEntry(heap, objects, i))->ddo;
    const int32 level = ctl[0], reading = ctl[1];
    SetVisible(heap, R(0, 0, 200, 200));
    ObjAt(heap, root)->flags = ObjAt(heap, root)->flags | kFPObjRedoOverlap;
    ASSERT_NE(GetSupCIdleRgn(heap, root), nullptr);
    EXPECT_EQ(ObjAt(heap, level)->flags & kOver, 0u);
    EXPECT_EQ(ObjAt(heap, reading)->flags & kOver, kOver);
    EXPECT_EQ(ObjAt(heap, FindPart(heap, reading, kPartNumText, 0))->flags & kOver, kOver);
    for (int32 i = 2; i < 4; i++) EXPECT_EQ(ObjAt(heap, ctl[i])->flags & kOver, 0u);
    for (int32 o : {level, FindPart(heap, level, kPartNumText, 0)}) {
        Rect r = FromStoredRect(ObjAt(heap, o)->bounds);
        DOffsetRect(&r, 150, 0);
        ObjAt(heap, o)->bounds = StoredRect{r.top, r.left, r.bottom, r.right};
    }
    ObjAt(heap, root)->flags = ObjAt(heap, root)->flags | kFPObjRedoOverlap;
    (void)GetSupCIdleRgn(heap, root);
    EXPECT_EQ(ObjAt(heap, reading)->flags & kOver, 0u);
}

}  // namespace
