// The selection of a panel heap: one object at most, emptied without
// losing its list, a heap without a list answering 16; the
// engine's empty-selection services reach it; and the selection frames the
// classes draw (only with flag 0x10, never for cosmetics and scales).
#include <string>

#include "graphics/recorddraw.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        const int32 list = b.List({});
        b.RootExt()->selection = list;
    }
    int32 List() { return b.RootExt()->selection; }
    int32 Count() { return ObjAt<ObjListRec>(b.heap, List())->count; }
    PanelBuild b;
};

TEST_F(Selection, HoldsOneObjectAtMost) {
    const int32 first = b.New(kClassNumeric), second = b.New(kClassString);
    EXPECT_EQ(IsSelected(b.heap, first), 0);
    EXPECT_EQ(AppendToSelection(b.heap, first), 0);
    EXPECT_EQ(IsSelected(b.heap, first), 1);
    // Four more appends outgrow the list's first 16 bytes, so it moves.
    for (int32 i = 0; i < 4; i++) EXPECT_EQ(AppendToSelection(b.heap, second), 0);
    EXPECT_EQ(IsSelected(b.heap, first), 0);
    EXPECT_EQ(IsSelected(b.heap, second), 1);
    EXPECT_EQ(Count(), 1);
    const int32 list = List();
    EmptySelection(b.heap);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(List(), list) << "the list stays";
    EXPECT_EQ(IsSelected(b.heap, second), 0);
    EmptySelection(b.heap);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(List(), list);
    EmptySelection(nullptr);
}

TEST_F(Selection, WithoutAListNothingIsSelected) {
    const int32 last = b.New(kClassString);
    // A heap without a selection list selects nothing.
    b.RootExt()->selection = 0;
    EXPECT_EQ(AppendToSelection(b.heap, last), 16);
    EXPECT_EQ(IsSelected(b.heap, last), 0);
    EmptySelection(b.heap);
}

// The engine empties the selection through its panel services.
TEST_F(Selection, TheEngineServicesEmptyIt) {
    const PanelServices saved = gPanelServices;
    ObjInstallEngineServices();
    ASSERT_EQ(AppendToSelection(b.heap, b.New(kClassNumeric)), 0);
    gPanelServices.fpEmptySelection(reinterpret_cast<UHandle>(b.heap));
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(AppendToSelection(b.heap, b.New(kClassNumeric)), 0);
    gPanelServices.emptySelection(reinterpret_cast<UHandle>(b.heap));
    EXPECT_EQ(Count(), 0);
    PanelRestoreHooks(saved);
}

// What oDrawSelection draws for each class, with and without flag 0x10:
// the selection rectangle moved by the point, framed.
TEST_F(Selection, FramesAreDrawnOnlyWithFlag0x10AndNeverForCosmeticsOrScales) {
    struct Case {
        DpID id;
        bool frames;
    };
    const Case cases[] = {
        {kClassDDO, true},       {kClassBoolean, true},      {kClassNumeric, true},
        {kClassString, true},    {kClassTag, true},          {kClassSlide, true},
        {kClassRing, true},      {kClassGraph, true},        {kClassListbox, true},
        {kClassCluster, true},   {kClassPicture, true},      {kClassCosmetic, false},
        {kClassLabel, false},    {kClassBigMultiCosmetic, false}, {kClassScale, false},
        {kClassGrouper, false},  {kClassFrontPanel, false},
    };
    const Point where = {100, 200};  // v, h
    for (const Case &c : cases) {
        SCOPED_TRACE(DPClassName(c.id));
        const int32 o = b.New(c.id, 80);
        b.SetBounds(o, 10, 20, 30, 40);
        const int32 main = b.Part(o, kClassLabel, kPartNumText);
        b.SetBounds(main, 12, 22, 28, 38);
        for (int32 flags : {0x10, 0x1F, 0x0F, 0}) {
            DrawRecorder rec;
            EXPECT_EQ(oDrawSelection(b.heap, o, &where, flags), 0);
            const bool framed = c.frames && (flags & 0x10);
            EXPECT_EQ(rec.Text(), framed ? "FrameRect 111 221 129 239\n" : "") << "flags " << flags;
        }
    }
    // A data controller frames its control's.
    const int32 dco = b.New(kClassFPDCO);
    const int32 num = b.New(kClassNumeric);
    b.SetBounds(num, 0, 0, 10, 10);
    ObjAt<FPDCORec>(b.heap, dco)->ddo = num;
    DrawRecorder rec;
    EXPECT_EQ(oDrawSelection(b.heap, dco, &where, 0x10), 0);
    EXPECT_EQ(rec.Text(), "FrameRect 99 199 111 211\n");
}

}  // namespace
