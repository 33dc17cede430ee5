// The Move methods: each class moves with its parts and members, leaves its
// old bounds in gOldPartRect, tells the images of its frames, releases the
// cached images a move makes stale, and stops at the first part that fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

// Builds small panels in a fresh heap, sends them through oMove by way of the Move helper, and
// compares the rectangles, flags, image words and data-space values left behind. Objects are named
// by their offset in that heap, so an offset means nothing outside its own PanelBuild. Geometry,
// image words and hooks have to be in place before the move, since the checks compare against
// them. The geometry hooks, gOldPartRect and gBoundsTold live outside the heap; tests that replace
// the hooks keep the previous set and put it back after moving.
QB_PLATFORM_TESTS(memory);

namespace {

// The vertical distance comes first, as in Point, so (3, -2) means 3 down and 2 left. Both
// distances are narrowed to 16 bits. The result is oMove's own answer: 0 for success, otherwise
// the error of the part that failed.
int32 Move(PanelBuild &p, int32 object, int32 v, int32 h) {
    const Point delta{int16(v), int16(h)};
    return oMove(p.heap, object, &delta);
}

TEST(Move, ANumericMovesWithEveryPartAndLeavesItsOldBounds) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    const int32 housing = p.Part(num, kClassCosmetic, kPartHousing);
    const int32 text = p.Part(num, kClassLabel, kPartNumText, 0, kPartHousing);
    const int32 label = p.Part(num, kClassLabel, kPartLabel, 0, kPartHousing);
    // Rectangles are top, left, bottom, right: {10, 20, 60, 120} moved by (3, -2) becomes {13, 18,
    // 63, 118}. The four rectangles all differ, so the value found in gOldPartRect shows which
    // object wrote it last.
    p.SetBounds(num, 10, 20, 60, 120);
    p.SetBounds(housing, 20, 20, 60, 120);
    p.SetBounds(text, 24, 24, 56, 116);
    p.SetBounds(label, 10, 20, 20, 50);
    EXPECT_EQ(Move(p, num, 3, -2), 0);
    EXPECT_EQ(p.Bounds(num), (Rect{13, 18, 63, 118}));
    EXPECT_EQ(p.Bounds(housing), (Rect{23, 18, 63, 118}));
    EXPECT_EQ(p.Bounds(text), (Rect{27, 22, 59, 114}));
    EXPECT_EQ(p.Bounds(label), (Rect{13, 18, 23, 48}));
    EXPECT_EQ(gOldPartRect, (Rect{10, 20, 60, 120})) << "the numeric's own old bounds, written after its parts'";
    for (int32 o : {num, housing, text, label}) EXPECT_NE(p.Flags(o) & kFPObjMoved, 0u);
}

// The objects an aggregate or controller moves beside its parts: a
// cluster's and the panel's object lists, an array's element, a refnum's
// inner display, a listbox's text part, a controller's display.
TEST(Move, ContainersMoveWhatTheyHold) {
    struct Case {
        DpID id;
        int32 at;   // the word naming the held object; -1: the object list
    };
    for (const Case c : {Case{kClassArray, int32(offsetof(ArrayRec, element))},
                         Case{kClassRefNum, int32(offsetof(RefNumRec, inner))}, Case{kClassListbox, kListboxTextPartAt},
                         Case{kClassFPDCO, int32(offsetof(FPDCORec, ddo))}, Case{kClassCluster, -1},
                         Case{kClassFrontPanel, -1}}) {
        SCOPED_TRACE(c.id);
        PanelBuild p;
        const int32 outer = p.New(c.id);
        const int32 held = p.New(kClassString);
        // The held object gets a part of its own, so the test notices a container that shifts only
        // the held bounds without running that object's full move.
        const int32 part = p.Part(held, kClassCosmetic, kPartHousing);
        p.SetBounds(held, 0, 0, 10, 10);
        p.SetBounds(part, 0, 0, 10, 10);
        if (c.at >= 0)
            p.SetWord(outer, c.at, held);
        else
            ObjAt<ClusterRec>(p.heap, outer)->objects = p.List({held, outer});
        EXPECT_EQ(Move(p, outer, 5, 7), 0);
        // The expected values also prove a single move: from {0, 0, 10, 10}, a second one would
        // give {10, 14, 20, 24}.
        EXPECT_EQ(p.Bounds(held), (Rect{5, 7, 15, 17}));
        EXPECT_EQ(p.Bounds(part), (Rect{5, 7, 15, 17}));
    }
}

// A part that fails stops the move: parts already moved stay moved, the
// object's own bounds stay.
TEST(Move, AFailingPartStopsTheMove) {
    PanelBuild p;
    const int32 grouper = p.New(kClassGrouper);
    const int32 first = p.Part(grouper, kClassCosmetic, kPartHousing);
    // A Graph/Chart whose cursor re-mapping fails is the failing part.
    (void)p.Part(grouper, kClassGraph, kPartFrame);
    const int32 last = p.Part(grouper, kClassCosmetic, kPartLabel);
    GeomServices hooks{};
    // Any nonzero answer would do as the error; 16 is easy to recognise when it comes back
    // unchanged from the outer Move.
    hooks.remapGraphCursors = [](ObjHeap, int32) { return int32(16); };
    const GeomServices saved = GeomSetHooks(hooks);
    p.SetBounds(grouper, 0, 0, 50, 50);
    EXPECT_EQ(Move(p, grouper, 1, 1), 16);
    GeomRestoreHooks(saved);
    // No bounds were set for the parts, so they start at all zeros, and a move by (1, 1) makes
    // every edge 1.
    EXPECT_EQ(p.Bounds(first), (Rect{1, 1, 1, 1}));
    EXPECT_EQ(p.Bounds(last), (Rect{0, 0, 0, 0})) << "after the failing part: not moved";
    // An object's own bounds change only after its parts have moved, so a failure among them
    // leaves this rectangle as it was set.
    EXPECT_EQ(p.Bounds(grouper), (Rect{0, 0, 50, 50}));
}

TEST(Move, CachedImagesAreReleasedOnceAndMarkedStale) {
    RecordingImages images;
    struct Case {
        DpID id;
        int32 at;
        // The flag bits expected after the image is released; 0 for the picture, whose flag check
        // then holds trivially.
        uint32 stale;
    };
    for (const Case c : {Case{kClassSlide, kSlideImageAt, kSlideBackgroundStale},
                         Case{kClassKnob, kSlideImageAt, kSlideBackgroundStale},
                         Case{kClassGraph, kGraphImageAt, kGraphPlotImageStale}, Case{kClassPicture, kPictImageAt, 0}}) {
        SCOPED_TRACE(c.id);
        PanelBuild p;
        const int32 object = p.New(c.id);
        const ImageID image = images.Make(1);
        p.SetWord(object, c.at, image);
        EXPECT_EQ(Move(p, object, 2, 2), 0);
        EXPECT_FALSE(IIsImage(image));
        // The word must be cleared along with the release, otherwise the second move below would
        // find the dead image id and release it again.
        EXPECT_EQ(p.Word(object, c.at), 0);
        EXPECT_EQ(p.Flags(object) & c.stale, c.stale);
        // The second move finds no image: nothing released twice, the flag
        // stays.
        EXPECT_EQ(Move(p, object, 2, 2), 0);
        EXPECT_EQ(p.Flags(object) & c.stale, c.stale);
        // Two moves of 2 from all-zero bounds: the second still shifts the object although there
        // is no image left.
        EXPECT_EQ(p.Bounds(object), (Rect{4, 4, 4, 4}));
    }
}

TEST(Move, AGraphMovesItsCursorsWithIt) {
    PanelBuild p;
    const int32 graph = p.New(kClassGraph);
    // Static because the hook's lambda captures nothing and so cannot reach an ordinary local; it
    // is reset by hand since its value outlives one run of the test.
    static int32 remapped;
    remapped = 0;
    GeomServices hooks{};
    hooks.remapGraphCursors = [](ObjHeap, int32 g) {
        remapped = g;
        return int32(0);
    };
    const GeomServices saved = GeomSetHooks(hooks);
    EXPECT_EQ(Move(p, graph, 1, 2), 0);
    GeomRestoreHooks(saved);
    EXPECT_EQ(remapped, graph);
}

TEST(Move, ScalesMoveTheirPixelGeometryAlongTheirAxis) {
    struct Case {
        uint32 flags;
        int16 start, end, cv, ch;   // after a move by (5, 7) from 100, 200, 50, 60
    };
    // A scale with no flags shifts its ends by the vertical 5 (100 to 105), a horizontal one by
    // the horizontal 7 (100 to 107). A round one keeps its ends and shifts its centre instead,
    // from (50, 60) to (55, 67).
    for (const Case c : {Case{0, 105, 205, 50, 60}, Case{kScaleHorizontal, 107, 207, 50, 60},
                         Case{kScaleRound, 100, 200, 55, 67}}) {
        SCOPED_TRACE(c.flags);
        PanelBuild p;
        ScaleDataSpace ds(p);
        const int32 scale = p.New(kClassScale);
        const int32 ticks = p.Part(scale, kClassCosmetic, 40);
        p.SetFlags(scale, c.flags);
        // The scale holds only an offset into the data space; the pixel positions set below lie
        // there, outside the panel object.
        p.SetWord(scale, kScaleValueAt, ScaleDataSpace::kScaleDataAt);
        ds.Set(ScaleDataSpace::kPixStartAt, 100);
        ds.Set(ScaleDataSpace::kPixEndAt, 200);
        ds.Set(ScaleDataSpace::kCentreAt, 50);
        ds.Set(ScaleDataSpace::kCentreAt + 2, 60);
        p.SetBounds(scale, 0, 0, 30, 40);
        p.SetRectAt(scale, kScaleLabelBoundsAt, Rect{1, 2, 3, 4});
        EXPECT_EQ(Move(p, scale, 5, 7), 0);
        EXPECT_EQ(ds.Get(ScaleDataSpace::kPixStartAt), c.start);
        EXPECT_EQ(ds.Get(ScaleDataSpace::kPixEndAt), c.end);
        EXPECT_EQ(ds.Get(ScaleDataSpace::kCentreAt), c.cv);
        EXPECT_EQ(ds.Get(ScaleDataSpace::kCentreAt + 2), c.ch);
        EXPECT_EQ(p.Bounds(scale), (Rect{5, 7, 35, 47}));
        EXPECT_EQ(p.RectAt(scale, kScaleLabelBoundsAt), (Rect{6, 9, 8, 11})) << "its tick-and-label rectangle";
        EXPECT_EQ(p.Bounds(ticks), (Rect{5, 7, 5, 7}));
        EXPECT_EQ(gOldPartRect, (Rect{0, 0, 30, 40}));
    }
}

TEST(Move, AScaleWithoutPrivateDataIsReportedAndStillMoves) {
    PanelBuild p;
    ScaleDataSpace ds(p);
    const int32 scale = p.New(kClassScale);
    p.SetBounds(scale, 0, 0, 10, 10);
    // The scale's value word is still 0 here, which counts as having no private data. The
    // assertion is expected, yet the move answers 0 and the bounds shift.
    EXPECT_TRUE(AssertsIn("move", [&] { EXPECT_EQ(Move(p, scale, 1, 1), 0); }));
    EXPECT_EQ(p.Bounds(scale), (Rect{1, 1, 11, 11}));
    // Private data that runs past the data space counts as none.
    p.SetWord(scale, kScaleValueAt, 1024 - 4);
    EXPECT_TRUE(AssertsIn("move", [&] { EXPECT_EQ(Move(p, scale, 1, 1), 0); }));
}

// A multi-frame cosmetic with three frames, the second without image: the
// frame on show hears through the head's word, the third with the same
// old and new rectangles; the bounds move once.
TEST(Move, AMultiFrameCosmeticTellsEachOtherFrameThatHasAnImage) {
    RecordingImages images;
    PanelBuild p;
    const int32 cosm = p.New(kClassMultiCosmetic, kMultiCosmFramesAt + 3 * kMultiFrameSize);
    const ImageID shown = images.Make(1), third = images.Make(3);
    p.SetHalf(cosm, kMultiCosmCountAt, 3);
    p.SetHalf(cosm, kMultiCosmCurrentAt, 0);
    p.SetWord(cosm, kMultiCosmFramesAt, shown);
    // Frame words are 4 bytes apart, so +8 is the third frame; the word at +4 stays 0, the frame
    // without an image.
    p.SetWord(cosm, kMultiCosmFramesAt + 8, third);
    p.SetWord(cosm, kCosmImageAt, shown);
    p.SetBounds(cosm, 10, 10, 20, 30);
    EXPECT_EQ(Move(p, cosm, 1, 2), 0);
    // The shown image is named both by frame 0 and by the head's word, yet refcon 1 may appear
    // only once.
    EXPECT_EQ(images.ToldRefcons(), (std::vector<int32>{1, 3}));
    for (const BoundsTold &b : gBoundsTold) {
        EXPECT_EQ(b.old, (Rect{10, 10, 20, 30}));
        EXPECT_EQ(b.now, (Rect{11, 12, 21, 32}));
    }
    EXPECT_EQ(p.Bounds(cosm), (Rect{11, 12, 21, 32}));
}

TEST(Move, ABigMultiFrameCosmeticMovesItsFramesOrOnlyTheOneOnShow) {
    for (const bool onlyCurrent : {false, true}) {
        SCOPED_TRACE(onlyCurrent);
        RecordingImages images;
        PanelBuild p;
        const int32 cosm = NewTwoFrameBigCosmetic(p, images, onlyCurrent ? kBigMultiCosmMoveCurrent : 0);
        const int32 frame0 = kBigFrame0, frame1 = kBigFrame1;
        EXPECT_EQ(Move(p, cosm, 3, 4), 0);
        // Frame 1 is the one on show, so it moves in both rounds and the object's bounds equal its
        // rectangle.
        EXPECT_EQ(p.RectAt(cosm, frame1), (Rect{3, 4, 23, 24}));
        EXPECT_EQ(p.Bounds(cosm), (Rect{3, 4, 23, 24}));
        if (onlyCurrent) {
            EXPECT_EQ(p.RectAt(cosm, frame0), (Rect{0, 0, 10, 10}));
            // The first round does tell an image, so this also requires that the log does not
            // carry over between rounds.
            EXPECT_TRUE(gBoundsTold.empty());
            // Moving only the shown frame changes how the object stacks: it loses its solid bit
            // and is marked overlapped.
            EXPECT_EQ(p.Flags(cosm) & (kFPObjSolid | kFPObjOverlapped), kFPObjOverlapped);
        } else {
            EXPECT_EQ(p.RectAt(cosm, frame0), (Rect{3, 4, 13, 14}));
            EXPECT_EQ(images.ToldRefcons(), std::vector<int32>{7});
            EXPECT_EQ(p.Flags(cosm) & (kFPObjSolid | kFPObjOverlapped), kFPObjSolid) << "stacking unchanged";
        }
    }
}

TEST(Move, ABigMultiLabelMovesItsLineRecordsCutToTheObject) {
    PanelBuild p;
    // Room for two line records; the count claims five.
    const int32 label = p.New(kClassBigMultiLabel, kBigMultiLabelLinesAt + 2 * kBigMultiLabelLineSize);
    // Trusting this count would shift three records beyond the object's end, so the move has to
    // limit it by the object's size.
    p.SetHalf(label, kBigMultiLabelCountAt, 5);
    p.SetRectAt(label, kBigMultiLabelLinesAt, Rect{0, 0, 5, 5});
    p.SetRectAt(label, kBigMultiLabelLinesAt + kBigMultiLabelLineSize, Rect{5, 0, 10, 5});
    EXPECT_EQ(Move(p, label, 2, 1), 0);
    EXPECT_EQ(p.RectAt(label, kBigMultiLabelLinesAt), (Rect{2, 1, 7, 6}));
    EXPECT_EQ(p.RectAt(label, kBigMultiLabelLinesAt + kBigMultiLabelLineSize), (Rect{7, 1, 12, 6}));
    EXPECT_EQ(p.Bounds(label), (Rect{2, 1, 2, 1}));
}

TEST(Move, ClassesWithoutGeometryAnswerNothing) {
    PanelBuild p;
    for (DpID id : {kClassAnnex, kClassWizardData, kClassDataController}) {
        SCOPED_TRACE(id);
        const int32 o = p.New(id);
        EXPECT_EQ(Move(p, o, 1, 1), 0);
    }
}

}  // namespace
