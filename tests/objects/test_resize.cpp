// The re-size protocol: the scaling of offsets, the anchoring of parts, the
// layout of a data display object around a changed part (chains, range
// indicator, loops in stored attachments), moving a glued part's change
// onto the main part, the grouper's proportional re-size, and the Size
// rules of cosmetics, labels (fitted to their text in the fake font's
// fixed metrics), Booleans, rings, knobs and listboxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "platform/mgconfig.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/textfixture.h"

QB_PLATFORM_TESTS(memory);

namespace {

int32 Width(Rect r) { return RectWidth(&r); }

// ---- Scaling and anchoring ----

TEST(Anchoring, ScaleCoordinate) {
    struct Case {
        int32 oldLength, newLength, offset, expected;
    };
    const Case cases[] = {
        {8, 16, 0, 0},    {8, 16, 8, 16},   {8, 8, 5, 5},     {0, 16, 5, 5},  // ends, equal, no old length
        {8, 16, 3, 6},    {8, 16, 4, 8},    {8, 16, 5, 10},                   // exact shortcuts
        {10, 20, 3, 7},   {10, 20, 7, 13},  {7, 14, 3, 7},                    // shortcuts where inexact
        {10, 5, 1, 0},    {10, 5, 9, 4},    {10, 15, 1, 2},   {10, 30, 4, 12}, // rounded, ties to even
        {-8, -16, -4, -8}, {100, 30000, 99, 29700},
        {1, 30000, 3, 32767},                                                 // pinned to 16 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaleCoordinate(c.oldLength, c.newLength, c.offset), c.expected)
            << c.oldLength << " -> " << c.newLength << " at " << c.offset;
}

TEST(Anchoring, ResolveAnchorFlags) {
    const Rect anchor{0, 0, 100, 100};   // centre (50, 50)
    struct Case {
        int32 flags;
        Rect part;
        int32 expected;
    };
    const Case cases[] = {
        {0x10, {60, 60, 70, 70}, 0x10},                       // not automatic: unchanged
        {0x1000, {10, 10, 50, 50}, 0x1000 | 0x4 | 0x1},       // above and left of the centre (edges on it)
        {0x1000, {50, 50, 90, 90}, 0x1000 | 0x8 | 0x2},       // below and right of it
        {0x1000, {40, 40, 95, 95}, 0x1000 | 0x8 | 0x2},       // straddling, nearer the bottom and right
        {0x1000, {5, 5, 60, 60}, 0x1000 | 0x4 | 0x1},         // straddling, nearer the top and left
        {0x1000, {30, 30, 70, 70}, 0x1000 | 0x4 | 0x1},       // centred: the top, and ties take the left
        {0x1000 | 0x40, {60, 60, 70, 70}, 0x1000 | 0x40 | 0x2}, // an explicit vertical edge: that axis stays
        {0x1000 | 0x800, {60, 60, 70, 70}, 0x1000 | 0x800 | 0x2},
        {0x1000 | 0x100, {60, 60, 70, 70}, 0x1000 | 0x100 | 0x8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ResolveAnchorFlags(c.flags, &c.part, &anchor), c.expected);
    }
}

TEST(Anchoring, ReanchorPartRect) {
    const Rect O{0, 0, 100, 100};
    struct Case {
        const char *what;
        Rect N, P;
        int32 flags;
        Rect expected;
    };
    const Case cases[] = {
        {"no flags", {0, 0, 200, 200}, {10, 10, 20, 20}, 0, {10, 10, 20, 20}},
        {"an anchor that only moved carries the part whatever the flags", {5, 7, 105, 107}, {10, 10, 20, 20},
         0x800, {15, 17, 25, 27}},
        {"stretch with all edges", {-10, 0, 150, 120}, {10, 10, 90, 90}, 0xf0, {0, 10, 140, 110}},
        {"centred stays centred, one side grown", {0, 0, 100, 200}, {40, 40, 60, 60}, 15, {40, 90, 60, 110}},
        {"centred, grown on both sides alike", {0, -50, 100, 150}, {40, 40, 60, 60}, 15, {40, 40, 60, 60}},
        {"follows the top", {0, 0, 150, 100}, {110, 10, 120, 20}, 0x4, {110, 10, 120, 20}},
        {"follows the bottom", {0, 0, 150, 100}, {110, 10, 120, 20}, 0x8, {160, 10, 170, 20}},
        {"automatic below the centre follows the bottom", {0, 0, 150, 100}, {110, 10, 120, 20}, 0x1000,
         {160, 10, 170, 20}},
        {"proportional edges", {0, 0, 200, 300}, {10, 20, 50, 80}, 0xf00, {20, 60, 100, 240}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rect R{};
        const int32 changed = ReanchorPartRect(&O, &c.N, &c.P, &R, c.flags);
        EXPECT_EQ(R, c.expected);
        EXPECT_EQ(changed, DEqualRect(&R, &c.P) ? 0 : 1);
    }
    Rect R{};
    const Rect P{1, 2, 3, 4};
    EXPECT_EQ(ReanchorPartRect(&O, &O, &P, &R, 0xfff), 0) << "an anchor that did not change";
    EXPECT_EQ(R, P);
}

// ---- The data display rule ----

// A numeric: a range indicator (20) behind everything, the housing (the
// main part, 8), a text (10) stretching with it and a label (16)
// automatically attached below it.
struct Numeric {
    PanelBuild p;
    int32 num, housing, text, label, indicator;
    Numeric() {
        num = p.New(kClassNumeric);
        indicator = p.Part(num, kClassCosmetic, kPartRangeIndicator);
        housing = p.Part(num, kClassCosmetic, kPartHousing);
        text = p.Part(num, kClassCosmetic, kPartNumText, 0, kPartHousing);
        label = p.Part(num, kClassCosmetic, kPartLabel, 0, kPartHousing);
        p.SetAttachment(text, kAnchorEdges);
        p.SetAttachment(label, kAnchorAuto);
        p.SetFlags(indicator, kFPObjHidden);
        p.SetBounds(housing, 20, 20, 60, 120);
        p.SetBounds(text, 24, 24, 56, 116);
        p.SetBounds(label, 62, 20, 72, 60);
    }
};

TEST(DataDisplayRule, BoundsEncloseTheVisiblePartsWithTheRangeIndicatorTwoPixelsOut) {
    Numeric n;
    EXPECT_EQ(oSize(n.p.heap, n.num, nullptr, kPartNone), 0);
    EXPECT_EQ(n.p.Bounds(n.num), (Rect{18, 18, 74, 122}));
    EXPECT_EQ(n.p.Bounds(n.indicator), (Rect{18, 18, 74, 122})) << "sized to the grown union, hidden or not";
    // Without a range indicator the bounds are the union; without a visible
    // part they are empty.
    PanelBuild p;
    const int32 s = p.New(kClassString);
    const int32 a = p.Part(s, kClassCosmetic, kPartHousing), b = p.Part(s, kClassCosmetic, kPartLabel);
    p.SetBounds(a, 0, 0, 10, 10);
    p.SetBounds(b, 20, 20, 30, 30);
    EXPECT_EQ(oSize(p.heap, s, nullptr, kPartNone), 0);
    EXPECT_EQ(p.Bounds(s), (Rect{0, 0, 30, 30}));
    p.SetFlags(a, kFPObjHidden);
    p.SetFlags(b, kFPObjHidden);
    EXPECT_EQ(oSize(p.heap, s, nullptr, kPartNone), 0);
    EXPECT_EQ(p.Bounds(s), (Rect{0, 0, 0, 0}));
}

TEST(DataDisplayRule, ANewRectangleMovesTheMainPartsEdgesAndTheAttachedPartsFollow) {
    Numeric n;
    ASSERT_EQ(oSize(n.p.heap, n.num, nullptr, kPartNone), 0);
    const Rect grown{18, 18, 94, 142};   // 20 down and right
    EXPECT_EQ(oSize(n.p.heap, n.num, &grown, kPartNone), 0);
    EXPECT_EQ(n.p.Bounds(n.housing), (Rect{20, 20, 80, 140}));
    EXPECT_EQ(n.p.Bounds(n.text), (Rect{24, 24, 76, 136}));
    EXPECT_EQ(n.p.Bounds(n.label), (Rect{82, 20, 92, 60})) << "below the centre: keeps its distance from the bottom";
    EXPECT_EQ(n.p.Bounds(n.num), (Rect{18, 18, 94, 142}));
    EXPECT_EQ(gOldPartRect, (Rect{18, 18, 74, 122})) << "the object's own old bounds";
    // With explicit flag 0x4 the label keeps its distance from the top.
    n.p.SetAttachment(n.label, kAnchorTop);
    const Rect again{18, 18, 114, 142};
    EXPECT_EQ(oSize(n.p.heap, n.num, &again, kPartNone), 0);
    EXPECT_EQ(n.p.Bounds(n.label), (Rect{82, 20, 92, 60}));
    EXPECT_EQ(n.p.Bounds(n.housing), (Rect{20, 20, 100, 140}));
}

// Parts in a chain (B follows A's right edge, C follows B): re-laying out
// around A moves B and, nested, C.
TEST(DataDisplayRule, AChainOfAttachedPartsFollowsThroughTheNestedLayout) {
    PanelBuild p;
    const int32 s = p.New(kClassString);
    const int32 a = p.Part(s, kClassCosmetic, kPartHousing);
    const int32 b = p.Part(s, kClassCosmetic, 30, 0, kPartHousing);
    const int32 c = p.Part(s, kClassCosmetic, 31, 0, 30);
    p.SetAttachment(b, kAnchorRight | kAnchorTop);
    p.SetAttachment(c, kAnchorLeft | kAnchorTop);
    p.SetBounds(a, 0, 0, 10, 10);
    p.SetBounds(b, 0, 20, 10, 30);
    p.SetBounds(c, 0, 40, 10, 50);
    gOldPartRect = Rect{0, 0, 10, 10};
    p.SetBounds(a, 0, 0, 10, 20);   // the housing grew 10 to the right
    EXPECT_EQ(oSize(p.heap, s, nullptr, kPartHousing), 0);
    EXPECT_EQ(p.Bounds(b), (Rect{0, 30, 10, 40}));
    EXPECT_EQ(p.Bounds(c), (Rect{0, 50, 10, 60}));
    EXPECT_EQ(p.Bounds(s), (Rect{0, 0, 10, 60}));
}

// Stored attachments that loop (30 follows 32, 31 follows 30, 32 follows
// 31) end: the nesting goes no deeper than the object has parts.
TEST(DataDisplayRule, AttachmentsThatLoopEnd) {
    PanelBuild p;
    const int32 s = p.New(kClassString);
    const int32 p30 = p.Part(s, kClassCosmetic, 30, 0, 32);
    const int32 p31 = p.Part(s, kClassCosmetic, 31, 0, 30);
    const int32 p32 = p.Part(s, kClassCosmetic, 32, 0, 31);
    for (int32 part : {p30, p31, p32}) p.SetAttachment(part, kAnchorLeft | kAnchorTop);
    gOldPartRect = Rect{0, 0, 10, 10};
    p.SetBounds(p30, 0, 5, 10, 15);
    EXPECT_EQ(oSize(p.heap, s, nullptr, 30), 0);
    // Each layout carries the next part 5 to the right: around 30 (31
    // moves), 31 (32 moves), 32 (30 moves) and 30 again (31 moves), then
    // the nesting stops.
    EXPECT_EQ(p.Bounds(p30), (Rect{0, 10, 10, 20}));
    EXPECT_EQ(p.Bounds(p31), (Rect{0, 10, 0, 10}));
    EXPECT_EQ(p.Bounds(p32), (Rect{0, 5, 0, 5}));
    EXPECT_EQ(p.Bounds(s), (Rect{0, 10, 10, 20})) << "the union of the parts that are not empty";
}

TEST(DataDisplayRule, AMissingMainPartIsReported) {
    PanelBuild p;
    const int32 s = p.New(kClassString);
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(AssertsIn("resize", [&] { EXPECT_EQ(oSize(p.heap, s, &r, kPartNone), 0); }));
}

// A text glued by its right edge to the main part, re-sized by the user:
// the change moves onto the housing, and the text follows it back.
TEST(DataDisplayRule, APartGluedByAnEdgeMovesItsChangeOntoTheMainPart) {
    PanelBuild p;
    RecordInvalidations invalid(p);
    const int32 num = p.New(kClassNumeric);
    const int32 housing = p.Part(num, kClassCosmetic, kPartHousing);
    const int32 text = p.Part(num, kClassCosmetic, kPartNumText, 0, kPartHousing);
    p.SetAttachment(text, kAnchorEdgeRight);
    p.SetBounds(housing, 0, 0, 20, 40);
    p.SetBounds(text, 2, 2, 18, 38);
    gOldPartRect = p.Bounds(text);
    p.SetBounds(text, 2, 2, 18, 50);
    EXPECT_EQ(ResizeMainForPart(p.heap, num, kPartNumText), kPartHousing);
    EXPECT_EQ(p.Bounds(housing), (Rect{0, 0, 20, 52}));
    EXPECT_EQ(p.Bounds(text), (Rect{2, 2, 18, 38})) << "back to its old rectangle until the layout";
    EXPECT_FALSE(gInvalidRects.empty()) << "invalidated around the change";
    // The numeric's Size method does the same and then lays out around
    // the housing.
    p.SetBounds(text, 2, 2, 18, 60);
    gOldPartRect = Rect{2, 2, 18, 38};
    p.SetBounds(housing, 0, 0, 20, 40);
    EXPECT_EQ(oSize(p.heap, num, nullptr, kPartNumText), 0);
    EXPECT_EQ(p.Bounds(housing), (Rect{0, 0, 20, 62}));
    EXPECT_EQ(p.Bounds(text), (Rect{2, 2, 18, 60}));
    // Parts glued by position, or not to the main part, keep their change.
    p.SetAttachment(text, kAnchorEdgeRight | kAnchorLeft);
    EXPECT_EQ(ResizeMainForPart(p.heap, num, kPartNumText), kPartNumText);
    p.SetAttachment(text, kAnchorEdgeRight);
    ObjAt(p.heap, text)->masterPart = kPartLabel;
    EXPECT_EQ(ResizeMainForPart(p.heap, num, kPartNumText), kPartNumText);
}

TEST(GrouperSize, MembersAreMappedProportionally) {
    PanelBuild p;
    RecordInvalidations invalid(p);
    const int32 grouper = p.New(kClassGrouper);
    const int32 a = p.Part(grouper, kClassCosmetic, kPartHousing);
    const int32 b = p.Part(grouper, kClassCosmetic, kPartLabel);
    p.SetBounds(grouper, 0, 0, 100, 100);
    p.SetBounds(a, 10, 10, 20, 20);
    p.SetBounds(b, 50, 50, 100, 100);
    const Rect N{0, 0, 50, 200};
    EXPECT_EQ(oSize(p.heap, grouper, &N, kPartNone), 0);
    EXPECT_EQ(p.Bounds(a), (Rect{5, 20, 10, 40}));
    EXPECT_EQ(p.Bounds(b), (Rect{25, 100, 50, 200}));
    EXPECT_EQ(p.Bounds(grouper), (Rect{5, 20, 50, 200}));
    EXPECT_EQ(gInvalidRects.front(), N);
    EXPECT_EQ(gOldPartRect, (Rect{0, 0, 100, 100}));
}

// ---- Cosmetics ----

TEST(CosmeticSize, ImagesAreToldAndMayAdjust) {
    RecordingImages images;
    PanelBuild p;
    const int32 cosm = p.New(kClassMultiCosmetic, kMultiCosmFramesAt + 2 * kMultiFrameSize);
    const ImageID shown = images.Make(1), other = images.Make(2);
    p.SetHalf(cosm, kMultiCosmCountAt, 2);
    p.SetWord(cosm, kMultiCosmFramesAt, shown);
    p.SetWord(cosm, kMultiCosmFramesAt + 4, other);
    p.SetWord(cosm, kCosmImageAt, shown);
    p.SetBounds(cosm, 0, 0, 10, 10);
    gImageWidens = 5;
    const Rect r{0, 0, 20, 20};
    EXPECT_EQ(oSize(p.heap, cosm, &r, kPartNone), 0);
    ASSERT_EQ(images.ToldRefcons(), (std::vector<int32>{1, 2}));
    EXPECT_EQ(gBoundsTold[1].old, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(p.Bounds(cosm), (Rect{0, 0, 20, 25})) << "the adjusted rectangles";
    EXPECT_EQ(gOldPartRect, (Rect{0, 0, 10, 10}));
    EXPECT_NE(p.Flags(cosm) & kFPObjMoved, 0u);
}

TEST(CosmeticSize, ABigMultiFrameCosmeticScalesItsFramesOrOnlyTheOneOnShow) {
    for (const bool onlyCurrent : {false, true}) {
        SCOPED_TRACE(onlyCurrent);
        RecordingImages images;
        PanelBuild p;
        const int32 cosm = NewTwoFrameBigCosmetic(p, images, onlyCurrent ? kBigMultiCosmSizeCurrent : 0);
        const int32 frame0 = kBigFrame0, frame1 = kBigFrame1;
        const Rect r{0, 0, 40, 5};
        EXPECT_EQ(oSize(p.heap, cosm, &r, kPartNone), 0);
        if (onlyCurrent) {
            EXPECT_EQ(p.RectAt(cosm, frame1), r);
            EXPECT_EQ(p.RectAt(cosm, frame0), (Rect{0, 0, 10, 10}));
            EXPECT_EQ(p.Flags(cosm) & (kFPObjSolid | kFPObjOverlapped), kFPObjOverlapped);
        } else {
            EXPECT_EQ(p.RectAt(cosm, frame1), r);
            EXPECT_EQ(p.RectAt(cosm, frame0), (Rect{0, 0, 30, 1})) << "edges moved as the bounds', at least 1 wide";
            ASSERT_EQ(images.ToldRefcons(), std::vector<int32>{7});
            EXPECT_EQ(gBoundsTold[0].old, (Rect{0, 0, 10, 10}));
        }
    }
}

// ---- Labels ----

// Labels in the fake font's metrics: the application font is 11 pixels
// high, "v" 5 pixels wide; a view sized to its text holds the text's width
// and the pixel before it.
class LabelSize : public ::testing::Test, protected TextRecords {
protected:
    void SetUp() override { ASSERT_EQ(fonts_.Start(), mgNoErr); }
    void TearDown() override {
        DisposeRecords();
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    // A label of the class with a text record whose view lies inside the
    // bounds by 2 on the top and bottom and 3 on the left and right.
    int32 Label(DpID id, Rect bounds, const std::string &text, int32 mode = kTextKindLineEnds) {
        const int32 label = p_.New(id);
        p_.SetBounds(label, bounds.top, bounds.left, bounds.bottom, bounds.right);
        Rect view = bounds;
        DInsetRect(&view, 3, 2);
        TH t = MakeRecord(view, mode, text, gMGConfigSettings.appFont, 0, 0xffffff);
        ObjAt<LabelRec>(p_.heap, label)->text = reinterpret_cast<UHandle>(t);
        return label;
    }
    TH Record(int32 label) { return reinterpret_cast<TH>(ObjAt<LabelRec>(p_.heap, label)->text.get()); }
    Rect View(int32 label) {
        Rect v;
        TGetRect(Record(label), &v, nullptr);
        return v;
    }
    std::string String(int32 label) { return Text(Record(label)); }
    FakeFontManager fonts_;
    PanelBuild p_;
};

TEST_F(LabelSize, AnEmptyLabelWhoseWidthFollowsItsTextTakesTheWidthOfV) {
    const int32 label = Label(kClassLabel, Rect{10, 10, 30, 60}, "");
    p_.SetFlags(label, kLabelWidthFollowsText);
    EXPECT_EQ(oSize(p_.heap, label, nullptr, kPartNone), 0);
    EXPECT_EQ(Width(View(label)), 5 + 1);
    EXPECT_EQ(p_.Bounds(label), (Rect{10, 10, 30, 10 + 3 + 6 + 3}));
    EXPECT_EQ(String(label), "") << "its text is empty again";
    EXPECT_EQ(gOldPartRect, (Rect{10, 10, 30, 60}));
}

TEST_F(LabelSize, ALabelShorterThanItsFontGrowsDownward) {
    const int32 label = Label(kClassLabel, Rect{10, 10, 17, 60}, "abc");   // a view 3 high
    EXPECT_EQ(oSize(p_.heap, label, nullptr, kPartNone), 0);
    EXPECT_EQ(View(label), (Rect{12, 13, 12 + 11, 57}));
    EXPECT_EQ(p_.Bounds(label), (Rect{10, 10, 12 + 11 + 2, 60})) << "its top stays";
}

TEST_F(LabelSize, ACentredAttachedLabelKeepsItsCentreOnALongerText) {
    const int32 owner = p_.New(kClassNumeric);
    const int32 label = Label(kClassLabel, Rect{10, 40, 30, 60}, "ab");
    ObjAt(p_.heap, label)->masterPart = kPartHousing;
    ObjAt(p_.heap, label)->owner = owner;
    ObjAt(p_.heap, label)->partID = kPartLabel;
    p_.SetAttachment(label, kAnchorCentred);
    p_.SetFlags(label, kLabelWidthFollowsText);
    ASSERT_EQ(TReplaceText(Record(label), "abcdefgh", 8), mgNoErr);
    const Rect before = View(label);
    EXPECT_EQ(oSize(p_.heap, label, nullptr, kPartNone), 0);
    const Rect after = View(label);
    EXPECT_EQ(RectWidth(&after), 8 * 5 + 1);
    EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 1);
}

TEST_F(LabelSize, ARectangleKeepsTheInsetsOfTheView) {
    const int32 label = Label(kClassSelLabel, Rect{10, 10, 30, 60}, "abc");
    const Rect r{0, 0, 40, 100};
    EXPECT_EQ(oSize(p_.heap, label, &r, kPartNone), 0);
    EXPECT_EQ(p_.Bounds(label), r);
    EXPECT_EQ(View(label), (Rect{2, 3, 38, 97}));
    EXPECT_EQ(gOldPartRect, (Rect{10, 10, 30, 60}));
}

// A multi-label in a panel fits the widest of its items, and keeps its
// text.
TEST_F(LabelSize, AMultiLabelFitsTheWidestItem) {
    const int32 label = Label(kClassMultiLabel, Rect{10, 10, 30, 60}, "ab");
    UHandle list = AZNewHClr(4);
    const uint8 items[] = {2, 0, 0, 0, 3, 'a', 'b', 'c', 6, 'a', 'b', 'c', 'd', 'e', 'f'};
    ASSERT_EQ(AZSetHandleSize(list, int32(sizeof items)), mgNoErr);
    memcpy(*list, items, sizeof items);
    const int32 n = 2;
    memcpy(*list, &n, 4);
    *ObjAt<beHandleSlot>(p_.heap, label + kMultiLabelListAt) = list;
    p_.SetFlags(label, kLabelWidthFollowsText);
    EXPECT_EQ(oSize(p_.heap, label, nullptr, kPartNone), 0);
    EXPECT_EQ(Width(View(label)), 6 * 5 + 1);
    EXPECT_EQ(String(label), "ab");
    AZDisposeHandle(list);
    *ObjAt<beHandleSlot>(p_.heap, label + kMultiLabelListAt) = nullptr;
}

// ---- Control classes ----

// A Boolean whose selected centred text became wider than its button: the
// button grows on both sides to leave 8 pixels (7 for an odd difference).
TEST(ControlSize, ABooleansButtonGrowsAroundItsText) {
    for (const int32 textWidth : {50, 51}) {
        SCOPED_TRACE(textWidth);
        PanelBuild p;
        const int32 boolean = p.New(kClassBoolean);
        const int32 button = p.Part(boolean, kClassCosmetic, kPartBoolImage);
        const int32 text = p.Part(boolean, kClassCosmetic, kPartBoolText, 0, kPartBoolImage);
        p.SetAttachment(text, kAnchorCentred);
        p.SetFlags(text, kFPObjSelected);
        p.SetBounds(button, 0, 0, 20, 40);
        gOldPartRect = Rect{5, 5, 15, 35};
        p.SetBounds(text, 5, 0, 15, textWidth);
        EXPECT_EQ(oSize(p.heap, boolean, nullptr, kPartBoolText), 0);
        const Rect b = p.Bounds(button);
        EXPECT_EQ(RectWidth(&b) - textWidth, textWidth % 2 ? 7 : 8);
        EXPECT_EQ(b.left + b.right, 40) << "grown alike on both sides";
        EXPECT_EQ(RectHeight(&b), 20);
    }
}

TEST(ControlSize, ARingsBoundsLeaveOutItsHiddenAndPictureParts) {
    PanelBuild p;
    const int32 ring = p.New(kClassRing);
    const int32 housing = p.Part(ring, kClassCosmetic, kPartHousing);
    const int32 picts = p.Part(ring, kClassBigMultiCosmetic, kPartRingPicts, 0, kPartHousing);
    const int32 hidden = p.Part(ring, kClassCosmetic, kPartLabel, 0, kPartHousing);
    p.SetBounds(housing, 10, 10, 30, 60);
    p.SetBounds(picts, 0, 0, 100, 100);
    p.SetBounds(hidden, 0, 0, 5, 5);
    p.SetFlags(hidden, kFPObjHidden);
    EXPECT_EQ(oSize(p.heap, ring, nullptr, kPartNone), 0);
    EXPECT_EQ(p.Bounds(ring), (Rect{10, 10, 30, 60}));
}

TEST(ControlSize, AKnobsNeedleFollowsItsHousingsHeight) {
    PanelBuild p;
    const int32 knob = p.New(kClassKnob);
    const int32 housing = p.Part(knob, kClassCosmetic, kPartHousing);
    (void)p.Part(knob, kClassCosmetic, kPartThumb, 0, kPartHousing);
    (void)p.Part(knob, kClassScale, kPartScale, 0, kPartHousing);
    p.SetWord(knob, kKnobNeedleAt, 15);
    static Rect told[2];
    GeomServices hooks{};
    hooks.fitRoundScaleToRect = [](ObjHeap, int32, const Rect *o, const Rect *n) {
        told[0] = *o;
        told[1] = *n;
        return int32(0);
    };
    const GeomServices saved = GeomSetHooks(hooks);
    p.SetBounds(knob, 0, 0, 20, 50);
    p.SetBounds(housing, 0, 0, 50, 50);
    gOldPartRect = Rect{0, 0, 20, 50};
    EXPECT_EQ(oSize(p.heap, knob, nullptr, kPartHousing), 0);
    GeomRestoreHooks(saved);
    EXPECT_EQ(p.Word(knob, kKnobNeedleAt), 38) << "15 x 2.5, rounded";
    EXPECT_EQ(told[0], (Rect{0, 0, 20, 50}));
    EXPECT_EQ(told[1], (Rect{0, 0, 50, 50}));
    EXPECT_NE(p.Flags(knob) & kSlideBackgroundStale, 0u);
    EXPECT_EQ(gOldPartRect, (Rect{0, 0, 20, 50})) << "the knob's own old bounds";
}

TEST(ControlSize, AListboxCountsItsVisibleRows) {
    PanelBuild p;
    const int32 listbox = p.New(kClassListbox);
    const int32 list = p.Part(listbox, kClassCosmetic, 26);
    p.SetBounds(list, 0, 0, 100, 80);
    p.SetHalf(listbox, kListboxRowHeightAt, 16);
    static int32 calls;
    calls = 0;
    GeomServices hooks{};
    hooks.listboxSizeLabelToList = [](ObjHeap, int32) { calls++; };
    hooks.listboxValidateTopItem = [](ObjHeap, int32) { calls += 10; };
    const GeomServices saved = GeomSetHooks(hooks);
    EXPECT_EQ(oSize(p.heap, listbox, nullptr, kPartNone), 0);
    EXPECT_EQ(p.Half(listbox, kListboxNumRowsAt), 6);
    EXPECT_EQ(calls, 11);
    p.SetHalf(listbox, kListboxRowHeightAt, 0);
    EXPECT_EQ(oSize(p.heap, listbox, nullptr, kPartNone), 0) << "no row height: nothing counted";
    GeomRestoreHooks(saved);
    EXPECT_EQ(calls, 11);
}

TEST(ControlSize, ClassesWithoutALayoutAnswerNothing) {
    PanelBuild p;
    for (DpID id : {DpID(kClassFPDCO), DpID(kClassFrontPanel), DpID(kClassDataController)}) {
        SCOPED_TRACE(id);
        const int32 o = p.New(id);
        const Rect r{0, 0, 10, 10};
        EXPECT_EQ(oSize(p.heap, o, &r, kPartNone), 0);
    }
}

}  // namespace
