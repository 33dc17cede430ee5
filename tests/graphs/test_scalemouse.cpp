// A scale's pop-up menu through the class registry: the items it builds
// (disabled for uniform markers and for the limits, checked for the
// spacing, ramp and interpolation), each item chosen from the built menu
// and carried out (markers added at the click and deleted, the spacing and
// style changed, the ramp and its colour boxes shown or hidden together),
// and a marker's colour taken from the colour menu's callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/colormenu.h"
#include "controls/popup.h"
#include "controls/slidemouse.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "graphs/scalemouse.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/menu.h"
#include "tests/controls/operatedpanel.h"
#include "tests/graphs/menuitems.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

class ScalePopUpTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        madeTables_ = gCurrNumMenus == 0;
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        savedTransact_ = gTransactServices;
        savedScale_ = gScaleServices;
        ObjMenuInstallServices();
        GraphInstallServices();
        // A vertical slide's scale of 0..10 over pixels 140..0, markers at
        // 2, 5 and 8 (label indexes 2, 3, 4).
        slide = t->Add(kClassSlide, "dbl", Rect{0, 0, 150, 60});
        scale = p.Part(slide.ddo, kClassScale, kPartScale);
        p.SetBounds(scale, 0, 0, 140, 30);
        ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p.heap, scale, kScaleValueAt) = ref;
        ScaleData s{};
        s.min = 0;
        s.max = 10;
        s.inc = 1;
        s.mult = 1;
        s.pixStart = 140;
        Put(s);
        Markers({2, 5, 8});
    }
    void TearDown() override {
        if (UHandle list = LoadHandleSlot(t->At(ref) + kScaleMarkersAt)) DSDisposeHandle(list);
        StoreHandleSlot(t->At(ref) + kScaleMarkersAt, nullptr);
        ClearObjMenuList();
        ScaleRestoreHooks(savedScale_);
        TransactRestoreHooks(savedTransact_);
        if (madeTables_) DisposeMenuTables();
        OperatedPanelTest::TearDown();
    }
    void Put(const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, ref, s)); }
    ScaleData Got() {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, ref, &s));
        return s;
    }
    void Markers(const std::vector<float64> &values) {
        ASSERT_EQ(ResizeMarkerList(t->At(ref), int32(values.size())), mgNoErr);
        UHandle list = LoadHandleSlot(t->At(ref) + kScaleMarkersAt);
        for (size_t i = 0; i < values.size(); i++) {
            const uint32 colour = 0x100 + uint32(i);
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize, &values[i], 8);
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, &colour, 4);
        }
    }
    std::vector<float64> MarkerValues() {
        const int32 n = MarkerListCount(t->At(ref));
        UHandle list = LoadHandleSlot(t->At(ref) + kScaleMarkersAt);
        std::vector<float64> v(size_t(n > 0 ? n : 0));
        for (size_t i = 0; i < v.size(); i++)
            std::memcpy(&v[i], *list + kScaleMarkersFirstAt + i * kScaleMarkerSize, 8);
        return v;
    }

    // Builds the scale's pop-up for a click on label index label. Returns
    // the items: "(" before a disabled item, "*" before a checked one.
    std::vector<std::string> Build(int32 label, Point where = Point{0, 0}) {
        ClearObjMenuList();
        rec = ActionRec{};
        rec.scaleLabel = label;
        rec.where = where;
        rec.popUp.operateMenu = FixedMenu(kMenuObjOperate);
        rec.popUp.phase = kPopUpBuildOperate;
        EXPECT_EQ(oPopUp(p.heap, scale, &rec), 0);
        return Items(FixedMenu(kMenuObjOperate));
    }
    static std::vector<std::string> Items(MenuHandle menu) { return MenuItemTexts(menu); }
    // Chooses item (a position) of menu id as the mouse code does: mapped
    // to its level and code, then carried out at the scale.
    int32 Choose(int32 menuID, int32 item) {
        rec.popUp.menuID = menuID;
        rec.popUp.item = item;
        gTransactServices.mapObjMenuIds(&rec);
        gTransactServices.clearObjMenuList();
        rec.popUp.operateMenu = nullptr;
        rec.popUp.phase = kPopUpPerformOperate;
        rec.popUp.level = -rec.popUp.level;
        return oPopUp(p.heap, scale, &rec);
    }
    int32 ChooseText(const std::string &text) {
        MenuHandle menu = FixedMenu(kMenuObjOperate);
        for (int32 i = 1; i <= MCountItems(menu); i++) {
            uint8 name[256];
            MGetItemName(menu, i, name);
            if (std::string(reinterpret_cast<const char *>(name + 1), name[0]) == text)
                return Choose(kMenuObjOperate, i);
        }
        ADD_FAILURE() << "no item " << text;
        return -1;
    }

    ActionRec rec{};
    TypedPanel::Control slide{};
    int32 scale = 0, ref = 0;

private:
    bool madeTables_ = false;
    TransactServices savedTransact_{};
    ScaleServices savedScale_{};
};

TEST_F(ScalePopUpTest, TheItemsFollowTheMarkerSpacingAndTheClickedLabel) {
    struct Case {
        const char *what;
        uint32 flags;
        int32 label;
        std::vector<std::string> items;
    } cases[] = {
        {"uniform", 0, 2, {"Marker Spacing", "(Add Marker", "(Delete Marker"}},
        {"arbitrary, a marker", kScaleArbitraryMarkers, 2, {"Marker Spacing", "Add Marker", "Delete Marker"}},
        {"arbitrary, a limit", kScaleArbitraryMarkers, 1, {"Marker Spacing", "Add Marker", "(Delete Marker"}},
        {"colour, uniform", kScaleColourScale,  2,
         {"Ramp", "Marker Spacing", "(Add Marker", "(Delete Marker", "(Marker Color", "*Interpolate Color"}},
        {"colour, arbitrary, no label", kScaleColourScale | kScaleArbitraryMarkers | kScaleStepColors, -1,
         {"Ramp", "Marker Spacing", "Add Marker", "(Delete Marker", "(Marker Color", "Interpolate Color"}},
        {"colour, arbitrary, a marker", kScaleColourScale | kScaleArbitraryMarkers, 3,
         {"Ramp", "Marker Spacing", "Add Marker", "Delete Marker", "Marker Color", "*Interpolate Color"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetFlags(scale, c.flags);
        EXPECT_EQ(Build(c.label), c.items);
    }
    // The spacing submenu checks the present spacing.
    p.SetFlags(scale, kScaleArbitraryMarkers);
    Build(2);
    EXPECT_EQ(Items(FixedMenu(kMenuMarkerSpacing)), (std::vector<std::string>{"Uniform", "*Arbitrary"}));
    p.SetFlags(scale, 0);
    Build(2);
    EXPECT_EQ(Items(FixedMenu(kMenuMarkerSpacing)), (std::vector<std::string>{"*Uniform", "Arbitrary"}));
}

TEST_F(ScalePopUpTest, MarkersAreAddedAtTheClickAndDeletedByLabel) {
    p.SetFlags(scale, kScaleArbitraryMarkers);
    Build(-1, Point{42, 10});  // pixel 42: value 7
    EXPECT_EQ(ChooseText("Add Marker"), 0x280);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{2, 5, 7, 8}));
    EXPECT_EQ(rec.partID, kPartScale);

    Build(2);
    EXPECT_EQ(ChooseText("Delete Marker"), 0x280);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{5, 7, 8}));
    EXPECT_EQ(DeleteScaleMarker(p.heap, scale, 1), 0) << "a limit is not deleted";
    EXPECT_EQ(DeleteScaleMarker(p.heap, scale, 5), 0) << "no such marker";
    EXPECT_EQ(DeleteScaleMarker(p.heap, scale, 4), 0x280);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{5, 7}));
}

TEST_F(ScalePopUpTest, SpacingStyleAndMappingMenusChangeTheScale) {
    p.SetFlags(scale, 0);
    Build(2);
    EXPECT_EQ(Choose(kMenuMarkerSpacing, kMarkerSpacingArbitrary), 0x10280);
    EXPECT_EQ(ObjAt(p.heap, scale)->flags, kScaleArbitraryMarkers | 0x5000000u | 0x2000000u | 0x8000000u)
        << "arbitrary markers with style item 1";
    Build(2);
    EXPECT_EQ(Choose(kMenuMarkerSpacing, kMarkerSpacingArbitrary), 0) << "no change";
    Build(2);
    EXPECT_EQ(Choose(kMenuMarkerSpacing, kMarkerSpacingUniform), 0x10280);
    EXPECT_EQ(ObjAt(p.heap, scale)->flags & kScaleArbitraryMarkers, 0u);

    // The style and spacing menus that a graph's pop-up attaches come back
    // to the scale by their ids.
    rec = ActionRec{};
    rec.popUp.menuID = kMenuScaleStyle;
    rec.popUp.item = 2;
    rec.popUp.level = -1;
    rec.popUp.phase = kPopUpPerformOperate;
    EXPECT_EQ(oPopUp(p.heap, scale, &rec), 0x80);
    int32 item = 0;
    ScaleStyleItem(p.heap, scale, &item, nullptr, nullptr);
    EXPECT_EQ(item, 2);
    rec.popUp = ActionPopUp{};
    rec.popUp.menuID = kMenuScaleSpacing;
    rec.popUp.item = 2;
    rec.popUp.level = -1;
    rec.popUp.phase = kPopUpPerformOperate;
    EXPECT_EQ(oPopUp(p.heap, scale, &rec), 0x280);
    EXPECT_EQ(Got().mapping, 1);
    // An item of another level is not the scale's.
    rec.popUp.level = -2;
    EXPECT_EQ(oPopUp(p.heap, scale, &rec), 0);
}

TEST_F(ScalePopUpTest, TheRampAndItsColourBoxesShowTogether) {
    // The ramp of this scale is invalidated, not drawn at once (flag 0x4).
    p.SetFlags(scale, kScaleColourScale | 0x4);
    const int32 ramp = p.Part(scale, kClassCosmetic, kPartColourRampBand);
    const int32 low = p.Part(scale, kClassCosmetic, kPartRampLow);
    const int32 high = p.Part(scale, kClassCosmetic, kPartRampHigh);
    EXPECT_EQ(Build(2)[0], "*Ramp");
    EXPECT_EQ(ChooseText("Ramp"), 0x80);
    for (int32 part : {ramp, low, high}) EXPECT_TRUE(ObjHidden(p.heap, part));
    EXPECT_EQ(Build(2)[0], "Ramp");
    EXPECT_EQ(ChooseText("Ramp"), 0x80);
    for (int32 part : {ramp, low, high}) EXPECT_FALSE(ObjHidden(p.heap, part));

    Build(2);
    EXPECT_EQ(ChooseText("Interpolate Color"), 0x10200);
    EXPECT_NE(ObjAt(p.heap, scale)->flags & kScaleStepColors, 0u);
}

// The colour menu's answers for marker 3 (entry 1, colour 0x101): a colour
// only shown changes nothing; its own colour picked answers 0x200; another
// is taken.
TEST_F(ScalePopUpTest, AMarkerTakesTheColourPicked) {
    p.SetFlags(scale, kScaleArbitraryMarkers);
    ScaleMarkerColourRecord refcon{p.heap, scale, 3};
    auto colourOf = [&] {
        uint32 c = 0;
        std::memcpy(&c, GetScaleMarkerData(p.heap, scale, 3) + 8, 4);
        return c;
    };
    EXPECT_EQ(ScaleMarkerColorCallback(0xFF0000, 0, 0x10000, &refcon), 0);
    EXPECT_EQ(colourOf(), 0x101u);
    EXPECT_EQ(ScaleMarkerColorCallback(0x101, 0, 0x30000, &refcon), 0x200);
    EXPECT_EQ(ScaleMarkerColorCallback(0xFF0000, 0, 0x30000, &refcon), 0x20200);
    EXPECT_EQ(colourOf(), 0xFF0000u);
}

// A pop-up click on the slide's scale through the panel's hit test: the
// tick of the marker under the click names its label index, the scale
// builds its own menu (the slide and its controller add nothing), and the
// item chosen is carried out down the path the click wrote. A scale that
// offers no menu, or is closed to the operator, leaves the click to the
// slide.
TEST_F(ScalePopUpTest, APopUpClickOnATickOffersItsMarkersItemsDownTheClicksPath) {
    const uint32 shown = kScaleArbitraryMarkers | kScaleLimitTicks | kScaleInnerTicks;
    p.SetFlags(scale, shown);
    const int32 tick = p.Part(scale, kClassCosmetic, kPartScaleTicks);
    p.SetBounds(tick, 0, 20, 1, 25);
    p.SetFlags(tick, kFPObjNoPopUp);
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({slide.dco});
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({slide.dco});
    PathScope path;
    ASSERT_TRUE(path.ok());
    // As the panel's mouse entry asks the panel root.
    auto popUp = [&](Point where) {
        gTransactServices.clearObjMenuList();
        rec = ActionRec{};
        rec.where = where;
        rec.popUp.editMenu = gTransactServices.objMenu(kMenuObjEdit);
        rec.popUp.operateMenu = gTransactServices.objMenu(kMenuObjOperate);
        rec.popUp.phase = kPopUpBuildOperate;
        PanelEvent ev{kPanelPopUp, where, 0};
        return oMouse(p.heap, p.root, &ev, path.seg(), &rec);
    };
    // Marker 5 at pixel 70, its tick hit from the pixel beside it.
    EXPECT_EQ(popUp(Point{71, 22}), kTrackPopUp);
    EXPECT_EQ(rec.popUp.kind, kDPGroupScale);
    EXPECT_EQ(rec.scaleLabel, 3);
    EXPECT_EQ(Items(FixedMenu(kMenuObjOperate)),
              (std::vector<std::string>{"Marker Spacing", "Add Marker", "Delete Marker"}));
    rec.popUp.menuID = kMenuObjOperate;
    rec.popUp.item = 3;
    gTransactServices.mapObjMenuIds(&rec);
    gTransactServices.clearObjMenuList();
    rec.popUp.editMenu = nullptr;
    rec.popUp.operateMenu = nullptr;
    rec.popUp.phase = kPopUpPerformOperate;
    rec.popUp.level = -rec.popUp.level;
    // The slide redraws its thumbs for the new scale and keeps the
    // re-layout.
    EXPECT_EQ(DoTransaction(p.heap, path.seg(), kActPopUp, &rec) & 0x280, kReplyBoundsChanged);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{2, 8}));

    // The larger limit's tick (pixel 0): a limit is not deleted.
    EXPECT_EQ(popUp(Point{0, 22}), kTrackPopUp);
    EXPECT_EQ(rec.scaleLabel, 0);
    EXPECT_EQ(Items(FixedMenu(kMenuObjOperate)),
              (std::vector<std::string>{"Marker Spacing", "Add Marker", "(Delete Marker"}));

    for (uint32 closed : {kFPObjNoPopUp, kScaleNotInteractive}) {
        SCOPED_TRACE(closed);
        p.SetFlags(scale, shown | closed);
        popUp(Point{28, 22});
        EXPECT_NE(rec.popUp.kind, kDPGroupScale);
        for (const std::string &item : Items(FixedMenu(kMenuObjOperate))) EXPECT_NE(item, "Marker Spacing");
    }
    gTransactServices.clearObjMenuList();
}

}  // namespace
