// The VI window without a display: the layout of its fixed areas by layout
// style against the panel rectangle both ways, the document rectangle by VI
// kind and style, program scrolling kept inside the coordinate range, and
// the event procedure's dispatch as the calls each event code makes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "exec/virecord.h"
#include "platform/mgconfig.h"
#include "shell/appinit.h"
#include "shell/vikeys.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "windows/menu.h"

// Checks the VI window's geometry and its event dispatch by calling the functions directly on a
// panel heap built in memory. Tests write a style and a panel rectangle into the root's extension,
// then compare what the layout, document and scrolling functions derive from them. The document
// rectangle is cached behind a stale flag in the heap, so a changed layout shows up there only
// after InvalVIBounds. The event tests swap in hooks that append to a shared call list, send one
// event through VIWinProc and compare the list. Hooks and global settings belong to the whole
// process, so the fixtures save them and put them back.
QB_PLATFORM_TESTS(memory);

namespace {

// Marks an area the style does not have: the expected rectangle stays all zero and the matching
// Calc function must answer 0.
constexpr Rect kNone{0, 0, 0, 0};

// The system sizes, banner and menu setting of a test, put back after it.
class VIWindTest : public ::testing::Test {
protected:
    // The expected rectangles are literal pixels, so what they depend on is fixed here: 16-pixel
    // scroll bars, no window menus and an empty banner. The old values are saved first because
    // SetBanner overwrites two of them.
    void SetUp() override {
        sizes_ = gMGSystemSizeSettings;
        menus_ = gUseWindowMenus;
        std::memcpy(banner_, gTypeBanner, sizeof banner_);
        bannerLen_ = gBannerLen;
        gMGSystemSizeSettings.hScrollHeight = gMGSystemSizeSettings.vScrollWidth = 16;
        gUseWindowMenus = 0;
        SetBanner(0);
    }
    void TearDown() override {
        gMGSystemSizeSettings = sizes_;
        gUseWindowMenus = menus_;
        std::memcpy(gTypeBanner, banner_, sizeof banner_);
        gBannerLen = bannerLen_;
        if (vi_) {
            // The panel p is a member and outlives TearDown, so the root must let go of the handle
            // before it is disposed.
            p.RootExt()->vi = nullptr;
            AZDisposeHandle(vi_);
        }
    }
    // gTypeBanner starts with a length byte, 3 for "Run" and 0 for an empty banner. The width is
    // set by hand in gBannerLen, so it need not match the text and the layout does not depend on
    // font metrics.
    static void SetBanner(int32 width) {
        gTypeBanner[0] = width ? 3 : 0;
        std::memcpy(gTypeBanner + 1, "Run", 3);
        gBannerLen = width;
    }
    // Only stores the fields. It does not mark the document rectangle stale, so a test that needs
    // a new one calls InvalVIBounds afterwards.
    void Layout(int32 style, int32 windStyle, Rect panel) {
        p.RootExt()->panelFlags = int16(style);
        p.RootExt()->panelStyle = int16(windStyle);
        p.RootExt()->visRect = ToStoredRect(panel);
    }
    // Makes the record once and reuses it, so a loop over cases only changes the kind. A failed
    // ASSERT here returns from this helper, not from the test that called it.
    void GiveVI(int32 kind) {
        if (!vi_) vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi_, nullptr);
        VIRec(vi_)->kind = int16(kind);
        p.RootExt()->vi = vi_;
    }
    // A control of the panel: a controller whose cluster covers bounds.
    void AddControl(Rect bounds) {
        const int32 dco = p.New(kClassFPDCO);
        p.SetOwner(dco, p.root);
        const int32 cluster = p.New(kClassCluster);
        p.SetOwner(cluster, dco);
        p.SetBounds(cluster, bounds.top, bounds.left, bounds.bottom, bounds.right);
        ObjAt<FPDCORec>(p.heap, dco)->ddo = cluster;
        // The object list is replaced by one holding just this controller, so a second call would
        // drop the first control from the panel.
        const int32 objects = p.List({dco});
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = objects;
    }
    Rect Doc() {
        Rect d{};
        HeapDocRect(p.heap, &d);
        return d;
    }

    PanelBuild p;
    UHandle vi_ = nullptr;

private:
    MGSystemSizeSettings sizes_{};
    int32 menus_ = 0, bannerLen_ = 0;
    uint8 banner_[256]{};
};

// Every area of the window for a style, in the order of the fields.
struct Areas {
    // The cases fill these by position, so reordering the fields would silently change what the
    // cases expect.
    Rect menu, state, iconArea, icon, vbar, banner, hbar, grow, window;
};

// Styles 0x4, 0xC and 0x1C add the icon, the state panel and the menu bar in turn. The icon area
// is 35 pixels high, from 65 to 100 above a panel top of 100. Beside it the menu bar takes 13 (65
// to 78) and the state panel 22 (78 to 100); without a menu bar the state panel fills all 35.
TEST_F(VIWindTest, LayoutByStyle) {
    // Top, left, bottom, right. With both scroll bars the 16-pixel bars start on the panel's edge
    // and the window grows by 15: the right edge goes from 450 to 465 while the vertical bar
    // reaches 466. A banner of 100 spans 49 to 150 and the horizontal bar starts at 149, sharing
    // one pixel with it.
    const Rect P{100, 50, 300, 450};
    struct Case {
        const char *name;
        int32 style, windStyle, banner;
        Areas want;
    } cases[] = {
        {"no areas", 0, 0, 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, P}},
        {"icon, state panel and menu bar, window menus off", 0x1C, 0, 0,
         {{65, 50, 78, 415}, {78, 50, 100, 415}, {65, 415, 100, 450}, {66, 417, 98, 449}, kNone, kNone, kNone,
          kNone, {65, 50, 300, 450}}},
        {"icon and state panel", 0xC, 0, 0,
         {kNone, {65, 50, 100, 415}, {65, 415, 100, 450}, {66, 417, 98, 449}, kNone, kNone, kNone, kNone,
          {65, 50, 300, 450}}},
        {"icon alone lies above the window", 0x4, 0, 0,
         {kNone, kNone, {65, 415, 100, 450}, {66, 417, 98, 449}, kNone, kNone, kNone, kNone, P}},
        {"all five areas with a banner", 0x1F, 0, 100,
         {{65, 50, 78, 430}, {78, 50, 100, 430}, {65, 430, 100, 465}, {66, 432, 98, 464}, {99, 450, 301, 466},
          {300, 49, 316, 150}, {300, 149, 316, 451}, {300, 450, 316, 466}, {65, 50, 315, 465}}},
        {"a banner wider than the panel leaves no horizontal bar", 0x3, 0, 500,
         {kNone, kNone, kNone, kNone, {99, 450, 301, 466}, {300, 49, 316, 550}, kNone, {300, 450, 316, 466},
          {100, 50, 315, 465}}},
        {"a resizable window's grow corner alone", 0, 0x10, 0,
         {kNone, kNone, kNone, kNone, kNone, kNone, kNone, {300, 450, 316, 466}, P}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetBanner(c.banner);
        Layout(c.style, c.windStyle, P);
        Areas got{};
        // Braced initialisers run left to right, so the answers line up with the pointers in want
        // below.
        const int32 has[] = {
            CalcVIMenuBounds(p.heap, &got.menu),       CalcVIStateBounds(p.heap, &got.state),
            CalcVIIconBounds(p.heap, &got.iconArea, &got.icon), CalcVIVSBarBounds(p.heap, &got.vbar),
            CalcVITypeBannerBounds(p.heap, &got.banner), CalcVIHSBarBounds(p.heap, &got.hbar),
            CalcVIGrowCnrBounds(p.heap, &got.grow)};
        // The icon itself is left out because CalcVIIconBounds gives one answer for both the icon
        // area and the icon; its rectangle is compared separately below.
        const Rect *want[] = {&c.want.menu, &c.want.state, &c.want.iconArea, &c.want.vbar,
                              &c.want.banner, &c.want.hbar, &c.want.grow};
        for (size_t i = 0; i < std::size(has); i++) EXPECT_EQ(has[i], DEqualRect(want[i], &kNone) ? 0 : 1) << i;
        EXPECT_EQ(got.menu, c.want.menu);
        EXPECT_EQ(got.state, c.want.state);
        EXPECT_EQ(got.iconArea, c.want.iconArea);
        EXPECT_EQ(got.icon, c.want.icon);
        EXPECT_EQ(got.vbar, c.want.vbar);
        EXPECT_EQ(got.banner, c.want.banner);
        EXPECT_EQ(got.hbar, c.want.hbar);
        EXPECT_EQ(got.grow, c.want.grow);
        Rect window{}, panel{};
        CalcVIWindBoundsFromPanel(c.style, &P, &window);
        EXPECT_EQ(window, c.want.window);
        // The inverse must give back the same panel, so the two functions have to add and remove
        // identical margins for a style.
        CalcVIPanelBoundsFromWinRect(nullptr, c.style, &window, &panel);
        EXPECT_EQ(panel, P);
    }
}

TEST_F(VIWindTest, WindowMenusTakeTheMenuLineHeight) {
    gUseWindowMenus = 1;
    Layout(0x1C, 0, Rect{100, 50, 300, 450});
    Rect menu{}, window{};
    ASSERT_EQ(CalcVIMenuBounds(p.heap, &menu), 1);
    EXPECT_EQ(menu.bottom - menu.top, MGetMenuHeight());
    EXPECT_EQ(menu.bottom, 78);
    const Rect P{100, 50, 300, 450};
    CalcVIWindBoundsFromPanel(0x1C, &P, &window);
    // 22 is the state panel's height. The menu bar keeps its bottom at 78 and grows upward, so
    // only the window's top depends on the menu height.
    EXPECT_EQ(window.top, 100 - 22 - MGetMenuHeight());
}

TEST_F(VIWindTest, LayoutNearTheCoordinateLimitsIsPinned) {
    const Rect P{32700, -32760, 32760, 32700};
    Layout(0x1F, 0, P);
    Rect r{};
    ASSERT_EQ(CalcVIGrowCnrBounds(p.heap, &r), 1);
    // The corner would end at 32760 + 16 = 32776, past the largest 16-bit coordinate, so its
    // bottom stops at 32767 while its right edge, 32716, still fits.
    EXPECT_EQ(r, (Rect{32760, 32700, 32767, 32716}));
    ASSERT_EQ(CalcVIHSBarBounds(p.heap, &r), 1);
    EXPECT_EQ(r, (Rect{32760, -32761, 32767, 32701}));
    Rect window{};
    // The 35 pixels above the panel would put the top at -32795, which wraps to 32741 in 16 bits.
    const Rect top{-32760, 0, -32700, 100};
    CalcVIWindBoundsFromPanel(0x1F, &top, &window);
    EXPECT_EQ(window.top, -32768) << "not wrapped to a large positive top";
}

// The document is the control's bounds widened by a margin. With style 0x3 the margin is a quarter
// of the panel, 50 down and 100 across, so {10, 10, 50, 60} becomes {-40, -90, 100, 160}. The
// other cases use a fixed 10, or 4 for a probe, on all sides.
TEST_F(VIWindTest, DocumentRectangleByKindAndStyle) {
    const Rect P{0, 0, 200, 400};
    struct Case {
        const char *name;
        int32 kind, style;
        Rect want;
    } cases[] = {
        {"scroll bars: a quarter of the panel", kVIKindStandard, 0x3, {-40, -90, 100, 160}},
        {"scroll bars, hierarchy window: 10", kVIKindHierarchy, 0x1, {0, 0, 60, 70}},
        {"no scroll bars, probe: 4", kVIKindProbe, 0x1C, {6, 6, 54, 64}},
        {"no scroll bars: 10", kVIKindGlobal, 0, {0, 0, 60, 70}},
    };
    AddControl(Rect{10, 10, 50, 60});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GiveVI(c.kind);
        Layout(c.style, 0, P);
        InvalVIBounds(p.heap);
        EXPECT_NE(uint32((*p.heap)->flags) & kHeapFlagDocStale, 0u);
        EXPECT_EQ(Doc(), c.want);
        EXPECT_EQ(uint32((*p.heap)->flags) & kHeapFlagDocStale, 0u);
    }
    // Kept until marked stale again.
    Layout(0x3, 0, Rect{0, 0, 20, 40});
    // The smaller panel and new style are already stored, yet the last case's rectangle comes back
    // because the stale flag is clear.
    EXPECT_EQ(Doc(), (Rect{0, 0, 60, 70}));
    InvalVIBounds(p.heap);
    // Recomputed from the 20 by 40 panel: margins of 5 and 10 around the same control.
    EXPECT_EQ(Doc(), (Rect{5, 0, 55, 70}));
}

TEST_F(VIWindTest, DocumentRectangleOfAnEmptyOrFarPanel) {
    const Rect P{0, 0, 200, 400};
    Layout(0x3, 0, P);
    InvalVIBounds(p.heap);
    EXPECT_EQ(Doc(), P) << "no objects: the panel rectangle";
    AddControl(Rect{32000, 32000, 32700, 32700});
    Layout(0x3, 0, Rect{0, 0, 20000, 20000});
    InvalVIBounds(p.heap);
    // A quarter of 20000 is 5000, so the near edges are 32000 - 5000 = 27000, and the far edges,
    // which would be 37700, are held at 32767.
    EXPECT_EQ(Doc(), (Rect{27000, 27000, 32767, 32767}));
}

// The limit applies to the whole window, not just the panel. With style 0x1F the window reaches 35
// above and 15 below and right of it, so the panel's bottom and right stop at 32767 - 15 = 32752
// and its top at -32768 + 35 = -32733. The left has no margin and may reach -32768.
TEST_F(VIWindTest, ScrollPanelStaysInsideTheCoordinateRange) {
    struct Case {
        const char *name;
        Rect panel;
        int32 dh, dv;
        Rect want;
    } cases[] = {
        {"an ordinary scroll", {0, 0, 100, 200}, 30, -20, {-20, 30, 80, 230}},
        {"past the high end", {32600, 32500, 32700, 32600}, 1000, 1000, {32652, 32652, 32752, 32752}},
        {"past the low end", {-32700, -32700, -32600, -32600}, -100000, INT_MIN, {-32733, -32768, -32633, -32668}},
        {"the largest amounts", {0, 0, 100, 100}, INT_MAX, INT_MAX, {32652, 32652, 32752, 32752}},
        {"nothing to do", {5, 5, 10, 10}, 0, 0, {5, 5, 10, 10}},
        // The window around these panels already reaches past a limit (its
        // vertical bar, its top rows): the other axis is not moved.
        {"down beside the right limit", {0, 32700, 100, 32760}, 0, 10, {10, 32700, 110, 32760}},
        {"right below the top limit", {-32760, 0, -32700, 100}, 10, 0, {-32760, 10, -32700, 110}},
        {"further out beside the right limit", {0, 32700, 100, 32760}, 5, 0, {0, 32700, 100, 32760}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layout(0x1F, 0, c.panel);
        (*p.heap)->flags = 0;
        ScrollPanel(p.heap, c.dh, c.dv);
        EXPECT_EQ(FromStoredRect(p.RootExt()->visRect), c.want);
        // The flag follows the amounts asked for, not the distance moved: the last case stays
        // where it is and still marks the document stale.
        EXPECT_EQ((uint32((*p.heap)->flags) & kHeapFlagDocStale) != 0, c.dh || c.dv);
    }
}

// ---- The event procedure ----

std::vector<std::string> gCalls;
// What the stubbed dialog filter returns. Zero lets the event go on to its normal handling; any
// other answer is used to end it.
int32 gFilterAnswer = 0;
void Note(const std::string &call) { gCalls.push_back(call); }

// Runs the event procedure with recording hooks over a 0x1F layout with an empty banner, so the
// points in the tests can be read against fixed areas: state panel 78 to 100 down, panel 100 to
// 300, bars from 300 down and from 450 across.
class VIWinProcTest : public VIWindTest {
protected:
    void SetUp() override {
        VIWindTest::SetUp();
        gCalls.clear();
        gFilterAnswer = 0;
        VIKeyCalls keys{};
        keys.doKey = [](WEvent *, ObjHeap) {
            Note("doKey");
            return int32(0);
        };
        savedKeys_ = VIKeyCallsSetHooks(keys);
        VIWindCalls calls{};
        calls.showAboutBox = [] { Note("showAboutBox"); };
        calls.dlgFilterVIEvents = [](WEvent *, ObjHeap) { return gFilterAnswer; };
        calls.doMouse = [](WEvent *e, ObjHeap) {
            Note("doMouse " + std::to_string(e->what));
            return e;
        };
        // Answers 0, which lets the close go on to the purge and the empty-set check that the
        // close case expects.
        calls.closeInstrument = [](UHandle, int32 data) {
            Note("closeInstrument " + std::to_string(data));
            return int32(0);
        };
        calls.purgeTestSet = [] { Note("purgeTestSet"); };
        calls.checkEmptyTestSet = [] { Note("checkEmptyTestSet"); };
        calls.updateWindowStyle = [](UHandle) { Note("updateWindowStyle"); };
        calls.menuCommand = [](int32, int32, int32) {
            Note("menuCommand");
            return int32(0);
        };
        calls.trackScrollBar = [](ObjHeap, Point, int32 vertical) { Note("trackScrollBar " + std::to_string(vertical)); };
        calls.hideTipStrip = [] {
            Note("hideTipStrip");
            return int32(0);
        };
        calls.beep = [] { Note("beep"); };
        calls.drawStatePanel = [](ObjHeap, const Rect *) { Note("drawStatePanel"); };
        calls.trackStatePanel = [](ObjHeap, const WEvent *) {
            Note("trackStatePanel");
            return int32(1);
        };
        calls.statePanelIdle = [](ObjHeap, const WEvent *) { Note("statePanelIdle"); };
        calls.showStateTipStrip = [](ObjHeap) { Note("showStateTipStrip"); };
        calls.hideStateTipStrip = [](ObjHeap) { Note("hideStateTipStrip"); };
        savedCalls_ = VIWindCallsSetHooks(calls);
        Layout(0x1F, 0, Rect{100, 50, 300, 450});
        GiveVI(kVIKindStandard);
    }
    void TearDown() override {
        VIKeyCallsRestoreHooks(savedKeys_);
        VIWindCallsRestoreHooks(savedCalls_);
        VIWindTest::TearDown();
    }
    // Delivers one event straight to VIWinProc, with the heap as its second argument.
    int32 Send(int32 what, Point at = Point{0, 0}, intptr_t global = 0, intptr_t modifiers = 0) {
        WEvent e{};
        e.what = what;
        // A timer number or close value travels in where as well as in global; the other events
        // carry their packed point there, vertical first.
        e.where = what == weTimer || what == weCloseRequest ? global : WEventPointWord(at.v, at.h);
        e.global = global;
        e.modifiers = modifiers;
        return VIWinProc(&e, reinterpret_cast<intptr_t>(p.heap));
    }

private:
    VIKeyCalls savedKeys_{};
    VIWindCalls savedCalls_{};
};

// The number after doMouse is the event code the hook received, so 1, 2, 4 and 19 show that
// presses, releases, moves and pop-up clicks arrive unchanged. An empty list means none of the
// recording hooks may be called.
TEST_F(VIWinProcTest, EventCodesAgainstTheCallsMade) {
    using V = std::vector<std::string>;
    struct Case {
        const char *name;
        int32 kind, what;
        Point at;
        intptr_t global;
        V want;
    } cases[] = {
        {"press in the panel", 2, weMouseDown, {150, 100}, 0, {"doMouse 1"}},
        {"release in the icon area", 2, weMouseUp, {80, 440}, 0, {"doMouse 2"}},
        {"release elsewhere", 2, weMouseUp, {310, 10}, 0, {}},
        {"press in the horizontal bar", 2, weMouseDown, {305, 200}, 0, {"trackScrollBar 0"}},
        {"press in the vertical bar", 2, weMouseDown, {200, 455}, 0, {"trackScrollBar 1"}},
        {"press in the state panel", 2, weMouseDown, {90, 100}, 0, {"trackStatePanel"}},
        {"press in the grow corner", 2, weMouseDown, {305, 455}, 0, {}},
        {"move over the state panel", 2, weMouseMove, {90, 100}, 0, {"statePanelIdle"}},
        {"move over the panel", 2, weMouseMove, {150, 100}, 0, {"doMouse 4"}},
        {"key", 2, weKey, {0, 0}, 0, {"doKey"}},
        {"pop-up click in a dialog", 0, wePopupClick, {310, 10}, 0, {"doMouse 19"}},
        {"pop-up click in the panel", 2, wePopupClick, {150, 100}, 0, {"doMouse 19"}},
        {"pop-up click outside", 2, wePopupClick, {310, 10}, 0, {"beep"}},
        {"menu choice the window declines", 2, weMenuSelect, {0, 0}, 0, {"menuCommand"}},
        {"menu choice of a proxy", 8, weMenuSelect, {0, 0}, 0, {}},
        {"close of a VI", 2, weCloseRequest, {0, 0}, 7, {"closeInstrument 7", "purgeTestSet", "checkEmptyTestSet"}},
        {"close of a dialog", 0, weCloseRequest, {0, 0}, 7, {}},
        {"about box", 2, kVIEvAboutBox, {0, 0}, 0, {"showAboutBox"}},
        {"timer 8", 2, weTimer, {0, 0}, 8, {"showStateTipStrip"}},
        {"timer 9", 2, weTimer, {0, 0}, 9, {"hideStateTipStrip"}},
        {"pointer left", 2, weMouseLeave, {0, 0}, 0, {"hideTipStrip"}},
        {"style change", 2, kVIEvStyleChange, {0, 0}, 0, {"updateWindowStyle"}},
        {"hide", 2, weWindHide, {0, 0}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The kind decides some outcomes for the same event: a pop-up click at {310, 10} goes to
        // doMouse in a dialog but only beeps for kind 2.
        GiveVI(c.kind);
        gCalls.clear();
        // The answer is 0 even for the state panel press, whose hook returns 1, so that result is
        // not passed on to the sender.
        EXPECT_EQ(Send(c.what, c.at, c.global), 0);
        EXPECT_EQ(gCalls, c.want);
    }
}

TEST_F(VIWinProcTest, AnswersGoBackToTheSender) {
    EXPECT_EQ(Send(weMenuInit), 1) << "the menu update's answer: the bar is not locked";
    EXPECT_EQ(Send(kVIEvMenuInitBar), 1);
    gCalls.clear();
    gFilterAnswer = 3;
    // The same press reaches doMouse when the filter answers 0; with 3 the procedure returns the 3
    // and calls no hook that records.
    EXPECT_EQ(Send(weMouseDown, Point{150, 100}), 3) << "the dialog filter's verdict ends the event";
    EXPECT_TRUE(gCalls.empty());
}

// Two ways VIClose stops early: the clipboard's VI is reported as no error without closeInstrument
// being called, while an error from closeInstrument is returned unchanged.
TEST_F(VIWinProcTest, ClosingTheClipboardOrARefusedCloseKeepsTheVI) {
    const UHandle savedClip = gClipVI;
    gClipVI = vi_;
    EXPECT_EQ(VIClose(p.heap, 0), mgNoErr);
    // Put back before the second close, which would otherwise take the clipboard path again and
    // never reach closeInstrument.
    gClipVI = savedClip;
    EXPECT_TRUE(gCalls.empty());
    VIWindCalls refuse{};
    refuse.closeInstrument = [](UHandle, int32) { return int32(mgErrCancelled); };
    // Setting hooks replaces the whole set, so before holds the recording hooks and must go back
    // before TearDown restores the ones saved in SetUp.
    const VIWindCalls before = VIWindCallsSetHooks(refuse);
    EXPECT_EQ(VIClose(p.heap, 0), mgErrCancelled);
    VIWindCallsRestoreHooks(before);
    EXPECT_TRUE(gCalls.empty()) << "nothing purged, no empty-set check";
}

}  // namespace
