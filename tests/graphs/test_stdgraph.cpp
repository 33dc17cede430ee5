// The graph's mouse, edit actions and pop-up menu through the class
// registry, on the recording window: format codes with a digit count,
// points pinned into a rect, zooms at a point, by a rubber band and of zero
// size, pans with and without the axis lock, the undo of a zoom, the cursor
// over the plot area per tool, and the pop-up items of each graph kind.
// Through the panel's mouse entry and keys: a legend row's plot menu chosen
// from at the pop-up door, and a scale's unit label edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/colormenu.h"
#include "controls/ctlservices.h"
#include "controls/popup.h"
#include "exec/exechooks.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "graphs/scalesup.h"
#include "graphs/stdgraph.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/unitlabel.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/keys.h"
#include "windows/menutrack.h"
#include "windows/textrec.h"
#include "windows/wtrack.h"
#include "tests/graphs/menuitems.h"
#include "tests/graphs/panelvi.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

RsrcFileRefnum gAppFile = kNoRsrcFile;
constexpr int32 kScaleRecordBytes = 200;

struct Limits {
    float64 min, max;
};

class StdGraphTest : public texttest::TextTest {
public:
    void SetUp() override {
        texttest::TextTest::SetUp();
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        savedEngine_ = EngineSetHooks(hooks);
        madeTables_ = gCurrNumMenus == 0;
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        savedTransact_ = gTransactServices;
        ObjMenuInstallServices();
        CtlInstallServices();
        GraphInstallServices();
        static const uint8 kTitle[] = {5, 'g', 'r', 'a', 'p', 'h'};
        window_.emplace(kTitle);
        savedPath_ = GetPathSeg();
        pathStart = gLastPathSeg;
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 200, 320);
        priv_ = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv_);
        area = p.Part(graph, kClassCosmetic, kPartContent);
        p.SetBounds(area, 10, 100, 110, 300);
        ObjAt<CosmeticRec>(p.heap, area)->back = int32(0xFFFFFF);
        // X 0..10 over pixels 100..300, Y 0..10 over pixels 110..10.
        xScale = Scale(kPartXScale, 0, true, 110, 100, 130, 300, 100, 300);
        yScale = Scale(kPartYScale, 0, false, 10, 60, 110, 100, 110, 10);
    }
    void TearDown() override {
        ClearObjMenuList();
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        GetSetCurrentTrackState(0, nullptr, 1);
        gLastPathSeg = savedPath_;
        window_.reset();
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv_, *ds.ds + priv_ + DataSize(gTDTable[kGraphPrivateTD]));
        DPForgetRegisteredMethods();
        TransactRestoreHooks(savedTransact_);
        if (madeTables_) DisposeMenuTables();
        EngineRestoreHooks(savedEngine_);
        if (gAppFile != kNoRsrcFile) EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
        gDisplay = savedDisplay_;
        texttest::TextTest::TearDown();
    }

    int32 Scale(int32 id, int32 ord, bool horizontal, int16 top, int16 left, int16 bottom, int16 right, int16 pixStart,
                int16 pixEnd) {
        const int32 scale = p.Part(graph, kClassScale, id, ord);
        p.SetBounds(scale, top, left, bottom, right);
        const int32 ref = ds.Grow(kScaleRecordBytes, 8);
        p.SetWord(scale, kScaleValueAt, ref);
        p.SetHalf(scale, kScaleEditLabelAt, -1);
        p.SetFlags(scale, horizontal ? kScaleHorizontal : 0);
        ScaleData s{};
        s.min = s.start = 0;
        s.max = 10;
        s.inc = 2;
        s.minorInc = 1;
        s.mult = 1;
        s.pixStart = pixStart;
        s.pixEnd = pixEnd;
        EXPECT_TRUE(PutScaleData(p.heap, ref, s));
        return scale;
    }
    Limits Of(int32 scale) {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, scale), &s));
        return Limits{s.min, s.max};
    }
    // Every scale back to 0..10.
    void ResetLimits(std::initializer_list<int32> scales) {
        for (int32 s : scales) ASSERT_EQ(SetScaleLimits(p.heap, s, 0, 10, 1, 0, nullptr), 0);
    }
    void ExpectLimits(int32 scale, Limits want) {
        EXPECT_DOUBLE_EQ(Of(scale).min, want.min);
        EXPECT_DOUBLE_EQ(Of(scale).max, want.max);
    }
    void SetTool(int32 tool) { ObjField<be16>(p.heap, graph, kGraphPaletteModeAt) = int16(tool); }

    // A click on the panel at (v, h) through the graph's Mouse method.
    int32 Click(int16 v, int16 h, int32 modifiers = 0, int32 kind = kPanelClick) {
        rec = ActionRec{};
        PanelEvent ev{kind, Point{v, h}, modifiers};
        path = pathStart;
        return oMouse(p.heap, graph, &ev, path, &rec);
    }
    // One tracking step of the path Click made.
    int32 Track(int32 what, int16 v, int16 h, int32 modifiers = 0) {
        rec.event.what = what;
        rec.event.where = WEventPointWord(v, h);
        rec.event.modifiers = modifiers;
        return oDoit(p.heap, graph, path, kActTrack, &rec);
    }
    // A whole drag from one point through others, released at the last.
    void Drag(std::vector<Point> points, int32 modifiers = 0) {
        ASSERT_EQ(Click(points[0].v, points[0].h, modifiers), kTrackMouse);
        EXPECT_EQ(Track(weMouseDown, points[0].v, points[0].h, modifiers) & kReplyMemFull, 0);
        for (size_t i = 1; i < points.size(); i++)
            EXPECT_EQ(Track(weMouseMove, points[i].v, points[i].h, modifiers) & kReplyMemFull, 0);
        const Point last = points.back();
        EXPECT_EQ(Track(weMouseUp, last.v, last.h, modifiers) & kReplyMemFull, 0);
    }

    // The codes of the graph's pop-up items: "(" before a disabled one, "*"
    // before a checked one; the "Show" submenu's after a "/".
    std::vector<std::string> BuildPopUp() {
        ClearObjMenuList();
        rec = ActionRec{};
        rec.popUp.operateMenu = FixedMenu(kMenuObjOperate);
        rec.popUp.phase = kPopUpBuildOperate;
        EXPECT_EQ(oPopUp(p.heap, graph, &rec), 0);
        std::vector<std::string> items = Codes(rec.popUp.operateMenu, true);
        items.push_back("/");
        for (const std::string &s : Codes(GetMenuByID(82), false)) items.push_back(s);
        return items;
    }
    // The graph's own items (those after the common items' separator).
    static std::vector<std::string> Codes(MenuHandle menu, bool afterSeparator) {
        std::vector<std::string> out;
        bool mine = !afterSeparator;
        for (int32 i = 1; menu && i <= MCountItems(menu); i++) {
            MenuItemInfo info{};
            MGetItemInfo(menu, i, &info);
            uint8 name[256];
            MGetItemName(menu, i, name);
            if (info.command == 0) {
                mine = true;
                continue;
            }
            if (!mine) continue;
            out.push_back(std::string(info.enabled ? "" : "(") + (info.marked ? "*" : "") + std::to_string(info.command));
        }
        return out;
    }
    // Chooses the item of code from the operate menu, carried out at the
    // graph's level as the mouse code does.
    int32 Choose(int32 code, MenuHandle menu) {
        const int32 item = MGetCommandItem(menu, code);
        EXPECT_NE(item, 0) << code;
        rec.popUp.menuID = MGetMenuID(menu);
        rec.popUp.item = item;
        gTransactServices.mapObjMenuIds(&rec);
        gTransactServices.clearObjMenuList();
        rec.popUp.operateMenu = nullptr;
        rec.popUp.phase = kPopUpPerformOperate;
        rec.popUp.level = -rec.popUp.level;
        return oPopUp(p.heap, graph, &rec);
    }

    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0, area = 0, xScale = 0, yScale = 0;
    ActionRec rec{};
    PathSeg *path = nullptr;
    PathSeg *pathStart = nullptr;

private:
    int32 priv_ = 0;
    PathSeg *savedPath_ = nullptr;
    bool madeTables_ = false;
    TransactServices savedTransact_{};
    EngineHooks savedEngine_{};
    Display *savedDisplay_ = nullptr;
    std::optional<RecordingWindow> window_;
};

TEST(FmtWithDigits, EachKindTakesItsDigitsItsOwnWay) {
    struct Case {
        int32 digits, code, result;
    } cases[] = {
        {3, -2, -3},    {0, 0, 0},       {4, 5, 5},          {2, 63, 3},        {6, 64, 64},
        {6, 68, 68},    {3, 100, 103},   {1, 162, 101},      {2, 250, 202},     {2, 512, 514},
        {5, 515, 515},  {1, 1536, 1537},
    };
    for (const Case &c : cases) EXPECT_EQ(FmtWithDigits(c.digits, c.code), c.result) << c.code << " " << c.digits;
    struct Continue {
        int32 saved = gDBContinue;
        Continue() { gDBContinue = 1; }
        ~Continue() { gDBContinue = saved; }
    } quiet;
    EXPECT_EQ(FmtWithDigits(3, 80), 0) << "an unknown code";
}

TEST(PinPointToRect, EdgesBelowAndAtOrBeyond) {
    const Rect r{10, 20, 50, 60};
    struct Case {
        Point in;
        int32 inside;
        Point out;
    } cases[] = {
        {{30, 40}, 0, {30, 40}}, {{5, 10}, 0, {10, 20}}, {{5, 10}, 1, {11, 21}},
        {{50, 60}, 0, {49, 59}}, {{90, 99}, 1, {49, 59}}, {{10, 20}, 1, {10, 20}},
    };
    for (const Case &c : cases) {
        Point out{};
        PinPointToRect(&c.in, &r, &out, c.inside);
        EXPECT_EQ(out.v, c.out.v) << c.in.v << "," << c.in.h;
        EXPECT_EQ(out.h, c.out.h) << c.in.v << "," << c.in.h;
    }
}

// Zoom in at a point keeps the point's value: each side moves a tenth of
// its distance towards it; Shift (or the zoom-out tool) moves them away;
// a point outside the plot area zooms nothing.
TEST_F(StdGraphTest, ZoomAtAPointMovesEverySideATenth) {
    struct Case {
        const char *what;
        int32 tool, modifiers;
        Point at;
        Limits x, y;
    } cases[] = {
        {"in at the centre", kGraphZoomInTool, 0, {60, 200}, {0.5, 9.5}, {0.5, 9.5}},
        {"in off centre", kGraphZoomInTool, 0, {30, 150}, {0.25, 9.25}, {0.8, 9.8}},
        {"in with Shift", kGraphZoomInTool, kWModShift, {60, 200}, {-0.5, 10.5}, {-0.5, 10.5}},
        {"out", kGraphZoomOutTool, 0, {60, 200}, {-0.5, 10.5}, {-0.5, 10.5}},
        {"outside", kGraphZoomInTool, 0, {5, 200}, {0, 10}, {0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetLimits({xScale, yScale});
        SetTool(c.tool);
        EXPECT_EQ(ZoomAtPoint(p.heap, graph, c.at, c.modifiers, 0), 0);
        ExpectLimits(xScale, c.x);
        ExpectLimits(yScale, c.y);
    }
}

// A band dragged with the zoom tools: the rectangle's values become the
// limits; the X zoom keeps the Y limits and the Y zoom the X limits; a band
// of no width, or one dragged more than 16 pixels outside the plot area
// (which collapses it onto its start), changes nothing; a corner a little
// outside is pinned into the plot area.
TEST_F(StdGraphTest, ZoomBandsByTool) {
    struct Case {
        const char *what;
        int32 tool;
        std::vector<Point> drag;
        Limits x, y;
    } cases[] = {
        {"rectangle", kGraphZoomRectTool, {{50, 150}, {90, 250}}, {2.5, 7.5}, {2, 6}},
        {"rectangle, corner above", kGraphZoomRectTool, {{100, 150}, {5, 250}}, {2.5, 7.5}, {1, 9.9}},
        {"X only", kGraphZoomXTool, {{50, 150}, {90, 250}}, {2.5, 7.5}, {0, 10}},
        {"Y only", kGraphZoomYTool, {{50, 150}, {90, 250}}, {0, 10}, {2, 6}},
        {"no width", kGraphZoomRectTool, {{50, 150}, {90, 150}}, {0, 10}, {0, 10}},
        {"far outside", kGraphZoomRectTool, {{50, 150}, {90, 250}, {140, 250}}, {0, 10}, {0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetLimits({xScale, yScale});
        SetTool(c.tool);
        Drag(c.drag);
        ExpectLimits(xScale, c.x);
        ExpectLimits(yScale, c.y);
        ObjHeap h = nullptr;
        int32 tracked = 0, state = 0;
        GetSetCurrentTrack(nullptr, 0, &h, &tracked, 0);
        GetSetCurrentTrackState(0, &state, 0);
        EXPECT_EQ(tracked, 0) << "the drag ends its track";
        EXPECT_EQ(state, 0);
    }
}

// The data follows the pan: a drag 20 pixels right and 10 down moves the
// X limits one unit down and the Y limits one unit up. With Shift the drag
// keeps to the axis of its first move; leaving the plot area takes the view
// back to where the drag began.
TEST_F(StdGraphTest, PansFollowTheMouseAndShiftLocksTheAxis) {
    struct Case {
        const char *what;
        int32 modifiers;
        std::vector<Point> drag;
        Limits x, y;
    } cases[] = {
        {"free", 0, {{50, 150}, {60, 170}}, {-1, 9}, {1, 11}},
        {"Shift, first horizontal", kWModShift, {{50, 150}, {50, 170}, {60, 190}}, {-2, 8}, {0, 10}},
        {"Shift, first vertical", kWModShift, {{50, 150}, {60, 150}, {70, 190}}, {0, 10}, {2, 12}},
        {"out and back", 0, {{50, 150}, {60, 170}, {150, 170}}, {0, 10}, {0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetLimits({xScale, yScale});
        SetTool(kGraphPanTool);
        Drag(c.drag, c.modifiers);
        ExpectLimits(xScale, c.x);
        ExpectLimits(yScale, c.y);
    }
}

// The limits before a zoom come back with the undo.
TEST_F(StdGraphTest, UndoZoomRestoresTheSavedLimits) {
    SetTool(kGraphZoomRectTool);
    Drag({{50, 150}, {90, 250}});
    ASSERT_DOUBLE_EQ(Of(xScale).min, 2.5);
    EXPECT_EQ(UndoZoom(p.heap, graph), 0);
    EXPECT_DOUBLE_EQ(Of(xScale).min, 0);
    EXPECT_DOUBLE_EQ(Of(xScale).max, 10);
    EXPECT_DOUBLE_EQ(Of(yScale).min, 0);
    EXPECT_DOUBLE_EQ(Of(yScale).max, 10);
}

// The cursor over the plot area names the tool; elsewhere the graph
// answers as any control.
TEST_F(StdGraphTest, TheCursorOverThePlotAreaShowsTheTool) {
    struct Case {
        int32 tool, modifiers, cursor;
    } cases[] = {
        {kGraphPanTool, 0, 42},          {kGraphZoomRectTool, 0, 53}, {kGraphZoomXTool, 0, 54},
        {kGraphZoomYTool, 0, 55},        {kGraphZoomInTool, 0, 56},   {kGraphZoomInTool, kWModShift, 57},
        {kGraphZoomOutTool, 0, 57},      {kGraphZoomOutTool, kWModShift, 56}, {kGraphCursorTool, 0, 52},
    };
    for (const Case &c : cases) {
        SetTool(c.tool);
        EXPECT_EQ(Click(60, 200, c.modifiers, kPanelCursor), kTrackCursor) << c.tool;
        EXPECT_EQ(rec.cursor.cursorID, c.cursor) << c.tool << " " << c.modifiers;
        EXPECT_EQ(rec.cursor.rect.top, 60);
        EXPECT_EQ(rec.cursor.rect.right, 201);
    }
    // A click of the cursor tool over no cursor leaves the path to the
    // plot area itself: no target of the graph's own.
    SetTool(kGraphCursorTool);
    Click(60, 200);
    EXPECT_GE(int32(path[1].kind), 0);
}

// Each kind shows its own items: graphs clear the graph and have smooth
// updates and a cursor display; charts clear the chart and have an update
// mode, digital displays and a scroll bar; intensity kinds add their Z
// items and have no legend, intensity charts no digital display.
TEST_F(StdGraphTest, PopUpItemsPerKind) {
    using Items = std::vector<std::string>;
    p.Part(graph, kClassCosmetic, kPartLegend);
    struct Case {
        int32 kind;
        uint32 flags;
        Items items;
    } cases[] = {
        {0, 0, {"190", "155", "150", "151", "158", "/", "*119", "127", "(187", "*107", "*108", "(173"}},
        {0, kGraphAutoscaleX | 0x10000,
         {"190", "155", "*150", "151", "*158", "/", "*119", "127", "(187", "*107", "*108", "(173"}},
        {103, kGraphAutoscaleY,
         {"190", "156", "150", "*151", "105", "/", "*119", "127", "(28", "21", "*107", "*108", "(173"}},
        {3, 0, {"190", "155", "150", "151", "152", "210", "*184", "158", "/", "127", "(187", "*107", "*108", "(173"}},
        {104, 0, {"190", "156", "150", "151", "152", "210", "*184", "105", "/", "127", "21", "*107", "*108", "(173"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ObjField<be16>(p.heap, graph, kGraphKindAt) = int16(c.kind);
        p.SetFlags(graph, c.flags);
        EXPECT_EQ(BuildPopUp(), c.items);
    }
}

// Autoscale items toggle the flag; smooth updates toggles without drawing;
// the legend item hides and shows the legend and asks for a re-size.
TEST_F(StdGraphTest, PopUpItemsToggleTheirState) {
    const int32 legend = p.Part(graph, kClassCosmetic, kPartLegend);
    BuildPopUp();
    EXPECT_EQ(Choose(kPopUpAutoScaleX, rec.popUp.operateMenu) & kReplyMemFull, 0);
    EXPECT_NE(ObjAt(p.heap, graph)->flags & kGraphAutoscaleX, 0u);
    BuildPopUp();
    EXPECT_EQ(Choose(kPopUpAutoScaleX, rec.popUp.operateMenu), 0) << "turning autoscale off draws nothing";
    EXPECT_EQ(ObjAt(p.heap, graph)->flags & kGraphAutoscaleX, 0u);
    BuildPopUp();
    EXPECT_EQ(Choose(kPopUpSmoothUpdates, rec.popUp.operateMenu), 0);
    EXPECT_NE(ObjAt(p.heap, graph)->flags & 0x10000, 0u);
    BuildPopUp();
    EXPECT_EQ(Choose(kPopUpLegend, GetMenuByID(82)), kReplyBoundsChanged);
    EXPECT_TRUE(ObjHidden(p.heap, legend));
}

}  // namespace

namespace {

// A choice in a legend row's plot menu sets the row's plot: "None"
// interpolation gives a plot without markers the dot marker so that it
// stays visible; the bar and fill-baseline menus go through the fill
// styles; the graph is redrawn as a whole.
TEST_F(StdGraphTest, LegendMenuChoicesSetThePlot) {
    const int32 legend = p.Part(graph, kClassCosmetic, kPartLegend);
    p.SetBounds(legend, 120, 0, 200, 90);
    ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
    struct Case {
        const char *what;
        int32 menu, item;
        int16 pointBefore;
        int32 field, value;
    } cases[] = {
        {"no interpolation, no marker", 58, 1, 0, kPlotPointStyle, 13},
        {"no interpolation, a marker", 58, 1, 5, kPlotPointStyle, 5},
        {"steps", 58, 2, 0, kPlotInterpolation, 1},
        {"point style", 47, 6, 0, kPlotPointStyle, 5},
        {"line width", 93, 3, 0, kPlotLineWidth, 2},
        {"narrow vertical bars", 95, 5, 0, kPlotFillStyle, 0x1A},
        {"no bars", 95, 2, 0, kPlotFillStyle, 0x10},
        {"baseline zero", 96, 2, 0, kPlotFillStyle, 0x10},
        {"fill to plot 1", 96, 7, 0, kPlotFillStyle, 256},
        {"no fill", 96, 1, 0, kPlotFillStyle, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint8 *plot = GraphPlots(p.heap, graph) + PlotArrayHeader();
        const int16 before = c.pointBefore;
        std::memcpy(plot + PlotFieldOffset(kPlotPointStyle), &before, 2);
        PathSeg *seg = PutPathSeg(pathStart, graph, kDPGroupDDO, kPathPart, 0);
        ASSERT_NE(PutPathSeg(seg, legend, uint32(kGraphSegLegend), int32(uint32(c.menu) | (uint32(c.item) << 16)), 0),
                  nullptr);
        rec = ActionRec{};
        EXPECT_EQ(oDoit(p.heap, graph, pathStart, kActValueMenu, &rec), kReplyRedrawObject);
        plot = GraphPlots(p.heap, graph) + PlotArrayHeader();
        int16 v = 0;
        std::memcpy(&v, plot + PlotFieldOffset(c.field), 2);
        EXPECT_EQ(v, c.value);
    }
}

// A colour given to the legend (action 6 down the path the legend's Mouse
// makes) goes to the whole text of the legend label, whose style draws the
// plot names: the foreground as text colour, the background as the text's
// background, each only when the change set it; the label's selection is
// kept. A colour the legend already has, or one given to the plot area,
// leaves the label alone.
TEST_F(StdGraphTest, AColourGivenToTheLegendColoursItsLabel) {
    const int32 legend = p.Part(graph, kClassCosmetic, kPartLegend);
    p.SetBounds(legend, 120, 0, 200, 90);
    const int32 label = p.New(kClassLabel);
    p.SetBounds(label, 0, 0, 10, 40);
    TH t = Make("Plot 0", 0);
    ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(t);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    constexpr DColor kText = 0x000000, kBack = 0xFFFFFF;
    struct Case {
        const char *what;
        bool toLegend;
        uint32 flags;
        DColor fore, back;
        DColor wantText, wantBack;
    } cases[] = {
        {"both", true, kColorForeground | kColorBackground, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00},
        {"foreground", true, kColorForeground, 0x0000FF, 0x00FF00, 0x0000FF, kBack},
        {"background", true, kColorBackground, 0x0000FF, 0x123456, kText, 0x123456},
        {"the legend's own colours", true, kColorForeground | kColorBackground, 0x111111, 0x222222, kText, kBack},
        {"to the plot area", false, kColorForeground | kColorBackground, 0xFF0000, 0x00FF00, kText, kBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjAt<CosmeticRec>(p.heap, legend)->fore = int32(0x111111);
        ObjAt<CosmeticRec>(p.heap, legend)->back = int32(0x222222);
        TSelectText(t, 0, kSelAll);
        TSetColors(t, &kText, &kBack, 0);
        TSelectText(t, 1, 3);
        const int32 target = c.toLegend ? legend : area;
        PathSeg *seg = PutPathSeg(pathStart, graph, kDPGroupDDO, kPathPart, 0);
        const int32 list = ObjPartsList(p.heap, graph);
        for (int32 i = 0; i < ListCount(p.heap, list); i++)
            if (ListEntry(p.heap, list, i) == target) pathStart->index = i;
        ASSERT_NE(PutPathSeg(seg, target, kDPGroupCosmetic, kPathSelf, 0), nullptr);
        rec = ActionRec{};
        rec.color.flags = c.flags;
        rec.color.fore = c.fore;
        rec.color.back = c.back;
        oDoit(p.heap, graph, pathStart, kActColor, &rec);
        DColor text = 0, back = 0;
        TGetColors(t, &text, &back);
        EXPECT_EQ(text, c.wantText);
        EXPECT_EQ(back, c.wantBack);
        EXPECT_EQ((*t)->runCount, 0) << "the whole text takes one colour";
        int32 start = 0, end = 0;
        TGetSelection(t, &start, &end);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 3);
    }
}

}  // namespace

namespace {

// The choice the scripted pop-up door makes.
int32 gChoiceMenu = 0, gChoiceItem = 0;
MenuHandle gOffered = nullptr;

// The pop-up door scripted for one test: every pop-up chooses the given
// item; the menu offered is kept.
class ScriptedMenus {
public:
    ScriptedMenus() {
        MenuTrackDoor door{};
        door.popUp = [](MenuHandle menu, const Rect *, int32 *menuId, int32 *item, int32) {
            gOffered = menu;
            *menuId = gChoiceMenu;
            *item = gChoiceItem;
        };
        saved_ = MenuTrackDoorSetHooks(door);
    }
    ~ScriptedMenus() { MenuTrackDoorRestoreHooks(saved_); }
    void Choose(int32 menu, int32 item) {
        gChoiceMenu = menu;
        gChoiceItem = item;
    }
    ScriptedMenus(const ScriptedMenus &) = delete;
    ScriptedMenus &operator=(const ScriptedMenus &) = delete;

private:
    MenuTrackDoor saved_{};
};

// A palette button pressed: the path to it through the graph, and one
// press-and-release.
int32 Press(StdGraphTest &t, int32 button) {
    PathSeg *seg = PutPathSeg(t.pathStart, t.graph, kDPGroupDDO, kPathPart, 0);
    const int32 list = ObjPartsList(t.p.heap, t.graph);
    for (int32 i = 0; i < ListCount(t.p.heap, list); i++)
        if (ListEntry(t.p.heap, list, i) == button) t.pathStart->index = i;
    PutPathSeg(seg, button, kDPGroupCosmetic, kPathSelf, 0);
    t.path = t.pathStart;
    t.rec = ActionRec{};
    int32 reply = t.Track(weMouseDown, 0, 0);
    reply |= t.Track(weMouseUp, 0, 0);
    // The end of tracking, as the panel's tracking loop ends it.
    GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
    GetSetCurrentTrackState(0, nullptr, 1);
    return reply;
}

// The zoom button's menu: the tool chosen (item k is tool k + 1), "Undo
// Zoom" offered only once limits were saved and then undoing the zoom.
TEST_F(StdGraphTest, TheZoomButtonChoosesToolsAndUndoes) {
    ScriptedMenus menus;
    MenuHandle zoom = nullptr;
    const uint8 title[] = {4, 'Z', 'o', 'o', 'm'};
    ASSERT_EQ(MCreateLMenu(&zoom, title, 91), mgNoErr);
    for (int32 k = 1; k <= 6; k++) {
        const uint8 name[] = {1, uint8('0' + k)};
        MInsertLItem(zoom, name, nullptr, 0, nullptr, 0, -1, k);
    }
    SetMenuByID(91, zoom);
    const int32 button = p.Part(graph, kClassMultiCosmetic, 75);
    menus.Choose(91, 1);
    EXPECT_EQ(Press(*this, button) & kReplyMemFull, 0);
    EXPECT_EQ(gOffered, zoom);
    EXPECT_EQ(int16(ObjField<be16>(p.heap, graph, kGraphPaletteModeAt)), kGraphZoomRectTool);
    MenuItemInfo info{};
    MGetItemInfo(zoom, 4, &info);
    EXPECT_EQ(info.enabled, 0) << "nothing to undo on a new graph";

    Drag({{50, 150}, {90, 250}});
    ASSERT_DOUBLE_EQ(Of(xScale).min, 2.5);
    menus.Choose(91, 4);
    EXPECT_EQ(Press(*this, button) & kReplyMemFull, 0);
    MGetItemInfo(zoom, 4, &info);
    EXPECT_NE(info.enabled, 0);
    MGetItemInfo(zoom, 1, &info);
    EXPECT_NE(info.marked, 0) << "the rectangle tool is the tool";
    EXPECT_DOUBLE_EQ(Of(xScale).min, 0);
    EXPECT_DOUBLE_EQ(Of(yScale).max, 10);
    EXPECT_EQ(int16(ObjField<be16>(p.heap, graph, kGraphPaletteModeAt)), kGraphZoomRectTool);
    SetMenuByID(91, nullptr);
    MDispose(zoom);
}

// The X format button: a precision keeps the kind, a kind keeps the
// digits; the scale takes the new code.
TEST_F(StdGraphTest, TheFormatButtonSetsTheScalesCode) {
    ScriptedMenus menus;
    MenuHandle format = FixedMenu(70);
    ASSERT_NE(format, nullptr);
    const int32 subs[] = {76, 75, 59};
    for (int32 i = 0; i < 3; i++) MAppendLSubMenu(format, i + 1, FixedMenu(subs[i]));
    const int32 button = p.Part(graph, kClassMultiCosmetic, 77);
    ObjField<be16>(p.heap, xScale, kScaleFormatAt) = -2;
    menus.Choose(75, 5);
    EXPECT_EQ(Press(*this, button) & kReplyMemFull, 0);
    EXPECT_EQ(gOffered, format);
    EXPECT_EQ(int16(ObjField<be16>(p.heap, xScale, kScaleFormatAt)), -4);
    menus.Choose(76, 2);
    EXPECT_EQ(Press(*this, button) & kReplyMemFull, 0);
    EXPECT_EQ(int16(ObjField<be16>(p.heap, xScale, kScaleFormatAt)), 5) << "scientific with 4 digits";
}

}  // namespace

namespace {

// With stacked plots a zoom changes only the Y scale of the plot area
// under the mouse; otherwise every Y scale takes the band's pixels.
TEST_F(StdGraphTest, StackedPlotsZoomTheirOwnYScale) {
    const int32 area1 = p.Part(graph, kClassCosmetic, kPartContent, 1);
    p.SetBounds(area1, 120, 100, 220, 300);
    const int32 yScale1 = Scale(kPartYScale, 1, false, 120, 60, 220, 100, 220, 120);
    struct Case {
        const char *what;
        uint32 flags;
        Limits y0, y1;
    } cases[] = {
        {"stacked", kGraphStackedPlots, {0, 10}, {3, 7}},
        {"overlaid", 0, {-8, -4}, {3, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetLimits({xScale, yScale, yScale1});
        p.SetFlags(graph, c.flags);
        SetTool(kGraphZoomRectTool);
        Drag({{150, 150}, {190, 250}});
        ExpectLimits(xScale, {2.5, 7.5});
        ExpectLimits(yScale, c.y0);
        ExpectLimits(yScale1, c.y1);
    }
}

}  // namespace

namespace {

// A chart's scroll bar, pressed on its left arrow and its left page area:
// the X window moves back by one point or by a page, never below the
// oldest point kept (position 0).
TEST_F(StdGraphTest, TheScrollBarNeverScrollsBelowZero) {
    ObjField<be16>(p.heap, graph, kGraphKindAt) = int16(kStripChart);
    // A history of 100 points received into a ring of 100.
    const int32 history = ds.Grow(16, 4);
    p.SetWord(graph, kGraphThirdValueAt, history);
    const int32 received = 100;
    std::memcpy(*ds.ds + history, &received, 4);
    UHandle ring = DSNewHClr(8 + 100 * 8);
    ASSERT_NE(ring, nullptr);
    const int32 capacity = 100;
    std::memcpy(*ring, &capacity, 4);
    StoreHandleSlot(*ds.ds + history + 12, ring);
    const int32 bar = p.Part(graph, kClassCosmetic, kPartScrollBar);
    p.SetBounds(bar, 140, 100, 156, 300);
    struct Case {
        const char *what;
        float64 min;
        Point at;
        Limits x;
    } cases[] = {
        {"arrow from 5", 5, {148, 104}, {4, 14}},
        {"arrow from 0", 0, {148, 104}, {0, 10}},
        {"page from 20", 20, {148, 120}, {8, 18}},
        {"page from 5", 5, {148, 120}, {0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetScaleLimits(p.heap, xScale, c.min, c.min + 10, 1, 0, nullptr), 0);
        PathSeg *seg = PutPathSeg(pathStart, graph, kDPGroupDDO, kPathPart, 0);
        const int32 list = ObjPartsList(p.heap, graph);
        for (int32 i = 0; i < ListCount(p.heap, list); i++)
            if (ListEntry(p.heap, list, i) == bar) pathStart->index = i;
        PutPathSeg(seg, bar, kDPGroupCosmetic, kPathSelf, 0);
        path = pathStart;
        rec = ActionRec{};
        EXPECT_EQ(Track(weMouseDown, c.at.v, c.at.h) & kReplyMemFull, 0);
        Track(weMouseUp, c.at.v, c.at.h);
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        ExpectLimits(xScale, c.x);
    }
    DSDisposeHandle(ring);
    StoreHandleSlot(*ds.ds + history + 12, nullptr);
}

}  // namespace

namespace {

// ---- The legend's plot menu through the panel's mouse entry ----

// The pop-up door scripted for one test: while the menu is up the test
// looks at it; then the choice is item of the submenu attached at the
// offered menu's item at (0: of the menu itself), as the tracker answers
// it (the submenu's own id).
struct LegendScript {
    std::function<void(MenuHandle)> during;
    int32 at = 0, item = 0;
    int32 calls = 0;
};
LegendScript gLegend;

// The graph on a panel of its own VI, reached through the panel's mouse
// entry; the panel has a stand-in window whose invalidations are recorded.
class PanelGraphTest : public StdGraphTest {
protected:
    void SetUp() override {
        StdGraphTest::SetUp();
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({graph});
        p.SetOwner(graph, p.root);
        VISetPanelHeap(panelVI.vi, reinterpret_cast<UHandle>(p.heap));
        window_.emplace(p);
    }
    void TearDown() override {
        window_.reset();
        VISetPanelHeap(panelVI.vi, nullptr);
        StdGraphTest::TearDown();
    }
    // A click at (v, h) through the panel's mouse entry.
    void ClickPanel(int16 v, int16 h) {
        WEvent e{};
        e.what = weMouseDown;
        e.where = WEventPointWord(v, h);
        DoMouse(&e, p.heap);
    }

    PanelVI panelVI{p};

private:
    std::optional<RecordInvalidations> window_;
};

class LegendMenuTest : public PanelGraphTest {
protected:
    void SetUp() override {
        PanelGraphTest::SetUp();
        gLegend = LegendScript{};
        MenuTrackDoor door{};
        door.popUp = [](MenuHandle menu, const Rect *, int32 *menuId, int32 *item, int32) {
            gLegend.calls++;
            if (gLegend.during) gLegend.during(menu);
            *menuId = *item = 0;
            if (!gLegend.item) return;
            MenuHandle from = menu;
            if (gLegend.at) {
                MenuItemInfo info{};
                MGetItemInfo(menu, gLegend.at, &info);
                from = info.subMenu;
            }
            if (!from) return;
            *menuId = MGetMenuID(from);
            *item = gLegend.item;
        };
        savedDoor_ = MenuTrackDoorSetHooks(door);
        legend = p.Part(graph, kClassCosmetic, kPartLegend);
        p.SetBounds(legend, 120, 0, 200, 90);
        // Rows 14 + 6 pixels apart.
        const int32 label = p.New(kClassCosmetic);
        p.SetBounds(label, 0, 0, 14, 60);
        p.SetWord(graph, kGraphLegendLabelAt, label);
        p.SetWord(graph, kGraphNameWidthAt, 40);
        ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
        // The plot menu as start-up makes it, its point-style and
        // interpolation menus attached to items 2 and 7.
        plotMenu = FixedMenu(71);
        ASSERT_NE(plotMenu, nullptr);
        ASSERT_GE(MCountItems(plotMenu), 10);
        points = NumberedMenu(47, 20);
        interpolation = NumberedMenu(58, 4);
        AddObjHMenu(2, points, plotMenu, 2);
        AddObjHMenu(2, interpolation, plotMenu, 7);
        const DColor colours[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
        ASSERT_EQ(NewColorMenu(kColorMenuID, 0, colours, 0, &colourMenu), mgNoErr);
        AddObjHMenu(2, colourMenu, plotMenu, 8);
    }
    void TearDown() override {
        for (int32 i = 1; i <= MCountItems(plotMenu); i++) MAppendLSubMenu(plotMenu, i, nullptr);
        ClearObjMenuList();
        for (int32 id : {47, 58}) {
            MDispose(GetMenuByID(id));
            SetMenuByID(id, nullptr);
        }
        DisposeColorMenu();
        MenuTrackDoorRestoreHooks(savedDoor_);
        PanelGraphTest::TearDown();
    }
    uint8 *Plot(int32 i) { return GraphPlots(p.heap, graph) + PlotArrayHeader() + i * PlotRecordSize(); }
    int16 Field(int32 i, int32 field) {
        int16 v = 0;
        std::memcpy(&v, Plot(i) + PlotFieldOffset(field), 2);
        return v;
    }
    void SetField(int32 i, int32 field, int16 v) { std::memcpy(Plot(i) + PlotFieldOffset(field), &v, 2); }

    int32 legend = 0;
    MenuHandle plotMenu = nullptr, points = nullptr, interpolation = nullptr, colourMenu = nullptr;

private:
    MenuTrackDoor savedDoor_{};
};

// A click on the legend's second row pops up the plot menu with that
// plot's styles checked and a fill-baseline menu that offers the other
// plots (its own disabled); the choice sets that plot alone, and the graph
// is drawn anew as a whole. Closing the menu without a choice changes
// nothing.
TEST_F(LegendMenuTest, AClickOnALegendRowSetsThatPlot) {
    struct Case {
        const char *what;
        int32 at, item;
        int32 field, value;
        int16 point, interp;  // plot 1's styles before
    } cases[] = {
        {"no interpolation, no marker", 7, 1, kPlotPointStyle, 13, 0, 1},
        {"no interpolation, a marker", 7, 1, kPlotPointStyle, 5, 5, 1},
        {"a point style", 2, 7, kPlotPointStyle, 6, 0, 1},
        {"steps", 7, 2, kPlotInterpolation, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetField(1, kPlotPointStyle, c.point);
        SetField(1, kPlotInterpolation, c.interp);
        p.SetFlags(graph, 0);
        gInvalidRects.clear();
        std::vector<std::string> pointItems, interpItems, fillItems;
        gLegend.during = [&](MenuHandle menu) {
            EXPECT_EQ(menu, plotMenu);
            pointItems = MenuItemTexts(points);
            interpItems = MenuItemTexts(interpolation);
            MenuItemInfo info{};
            MGetItemInfo(menu, 6, &info);
            fillItems = MenuItemTexts(info.subMenu);
        };
        gLegend.at = c.at;
        gLegend.item = c.item;
        gLegend.calls = 0;
        const std::vector<uint8> plot0(Plot(0), Plot(0) + PlotRecordSize());
        ClickPanel(120 + 20 + 5, 30);
        ASSERT_EQ(gLegend.calls, 1);
        EXPECT_EQ(pointItems[size_t(c.point)], "*" + std::to_string(c.point + 1)) << "its point style";
        EXPECT_EQ(interpItems[size_t(c.interp)], "*" + std::to_string(c.interp + 1)) << "its interpolation";
        EXPECT_EQ(fillItems, (std::vector<std::string>{"*None", "Zero", "-Infinity", "Infinity", "(-", "Plot 0", "(Plot 1"}));
        EXPECT_EQ(Field(1, c.field), c.value);
        EXPECT_EQ(std::vector<uint8>(Plot(0), Plot(0) + PlotRecordSize()), plot0) << "plot 0 as it was";
        EXPECT_NE(p.Flags(graph) & kGraphRedrawAll, 0u);
        EXPECT_NE(std::count(gInvalidRects.begin(), gInvalidRects.end(), p.Bounds(area)), 0) << "the plot area";
        EXPECT_TRUE(CheckedItems(points).empty()) << "the checks go with the menu";
        EXPECT_TRUE(CheckedItems(interpolation).empty());
    }

    gLegend.during = nullptr;
    gLegend.item = 0;
    SetField(1, kPlotPointStyle, 3);
    p.SetFlags(graph, 0);
    ClickPanel(145, 30);
    EXPECT_EQ(Field(1, kPlotPointStyle), 3);
    EXPECT_EQ(p.Flags(graph) & kGraphRedrawAll, 0u);
}

}  // namespace

namespace {

// The colour pop-up of a legend row's plot menu: the colour under the
// pointer is tried on that plot's line and fill while the menu is up, and
// the one chosen stays; the graph is drawn anew.
TEST_F(LegendMenuTest, AColourPickedInThePopUpColoursThePlot) {
    const auto colours = [&](int32 i) {
        uint32 line = 0, fill = 0;
        std::memcpy(&line, Plot(i) + PlotFieldOffset(kPlotLineColor), 4);
        std::memcpy(&fill, Plot(i) + PlotFieldOffset(kPlotFillColor), 4);
        return std::pair<uint32, uint32>{line, fill};
    };
    const std::pair<uint32, uint32> plot0 = colours(0);
    std::pair<uint32, uint32> tried{};
    // Without a display the pop-up shows black, white and transparent: the
    // pointer over white, then released on it.
    gLegend.during = [&](MenuHandle) {
        ASSERT_EQ(PointAtColourCell(colourMenu, 1, 3), 2);
        tried = colours(1);
    };
    gLegend.at = 8;
    gLegend.item = 2;
    ClickPanel(120 + 20 + 5, 30);
    ASSERT_EQ(gLegend.calls, 1);
    EXPECT_EQ(tried, (std::pair<uint32, uint32>{0xFFFFFF, 0xFFFFFF})) << "tried while the menu is up";
    EXPECT_EQ(colours(1), (std::pair<uint32, uint32>{0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(colours(0), plot0);
    EXPECT_NE(p.Flags(graph) & kGraphRedrawAll, 0u);
}

}  // namespace

namespace {

// ---- Unit labels ----

// The track events played to the tracking loop: the mouse goes up at once.
int32 ReleaseAtOnce(WEvent *event) {
    event->what = weMouseUp;
    return 1;
}

std::string TextOf(TH t) {
    LStrHandle s = t ? TGetText(t) : nullptr;
    return s && *s ? std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)) : std::string();
}

// A scale's unit label edited on the panel: the click keeps the old unit;
// the new one, once entered, drops it, leaves the label shown and lays out
// the label's own scale again (invalidated before and after), no other;
// the graph stays sized around its parts.
TEST_F(PanelGraphTest, AnEditedUnitLabelLaysOutItsOwnScale) {
    ScopedHooks<WTrackEventSource> released(WSetTrackEventSource, WSetTrackEventSource, ReleaseAtOnce);
    const int32 zScale = Scale(kPartColourScale, 0, false, 10, 305, 110, 318, 110, 10);
    struct Case {
        int32 partID;
        Rect at;
        int32 scale;
        int32 label = 0;
        TH text = nullptr;
    } cases[] = {
        {71, Rect{150, 200, 164, 230}, xScale},
        {72, Rect{180, 290, 194, 320}, yScale},
        {73, Rect{180, 240, 194, 270}, zScale},
    };
    for (Case &c : cases) {
        c.label = p.Part(graph, kClassLabel, c.partID);
        p.SetBounds(c.label, c.at.top, c.at.left, c.at.bottom, c.at.right);
        c.text = Make("m", kTextEditBlink, c.at);
        ObjAt<LabelRec>(p.heap, c.label)->text = reinterpret_cast<UHandle>(c.text);
    }
    const Rect around{10, 60, 194, 320};
    p.SetBounds(graph, around.top, around.left, around.bottom, around.right);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.partID);
        ClickPanel(int16(c.at.top + 7), int16(c.at.left + 5));
        EXPECT_EQ(gOldUnit.partID, c.partID);
        ASSERT_NE(gOldUnit.text, nullptr) << "the unit before the edit";
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(*gOldUnit.text), size_t(AZGetHandleSize(gOldUnit.text))),
                  "m");
        ASSERT_EQ(p.RootExt()->installedTextObj, c.label) << "the label takes the keys";
        gInvalidRects.clear();
        TSelectText(c.text, 0, kSelAll);
        for (char ch : std::string("km")) {
            WEvent e{};
            e.what = weKey;
            e.vkey = WEventVKeyWord(vkAscii);
            e.ch = ch;
            DoKey(&e, p.heap);
        }
        WEvent enter{};
        enter.what = weKey;
        enter.vkey = WEventVKeyWord(vkEnter);
        DoKey(&enter, p.heap);
        EXPECT_EQ(TextOf(c.text), "km");
        EXPECT_EQ(gOldUnit.text, nullptr) << "dropped";
        EXPECT_FALSE(ObjHidden(p.heap, c.label));
        for (int32 scale : {xScale, yScale, zScale})
            EXPECT_EQ(std::count(gInvalidRects.begin(), gInvalidRects.end(), p.Bounds(scale)), scale == c.scale ? 2 : 0)
                << scale;
        EXPECT_EQ(p.Bounds(graph), around);
    }
    for (const Case &c : cases) ObjAt<LabelRec>(p.heap, c.label)->text = nullptr;
}

}  // namespace
