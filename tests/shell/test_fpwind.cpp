// Front panels in VI windows on the test server: opening a panel in a titled
// window at the cascade's positions or where its saved rectangle puts it,
// opening it again (to the front), proxy VIs, closing the window while the
// panel stays, and the VI's window title; and, in the whole program with the
// road VI opened as a document, the values the diagram wrote while the panel
// was closed or not yet redrawn, shown when the panel is opened.
#include "shell/fpwind.h"

#include <string>
#include <thread>
#include <vector>

#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/panelstyle.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "loader/loadhooks.h"
#include "objects/objservices.h"
#include "platform/qbstring.h"
#include "shell/viwind.h"
#include "shell/windplace.h"
#include "shell/windplace_internal.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "tests/shell/panelwindtest.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

int32 gModeFixes = 0;

std::string WindowTitle(WindHandle window) {
    uint8 title[256];
    WGetTitle(window, title);
    return PStrText(title);
}

// The whole start-up on screen 0, the panel layers' services and the
// shell's panel windows registered, the open-mode hook counted (nothing is
// registered for it: it has nothing to show), and the cascade as the
// program starts it.
class FrontPanelWindows : public PanelWindowTest {
protected:
    static void SetUpTestSuite() { ObjInstallEngineServices(); }
    void SetUp() override {
        PanelWindowTest::SetUp();
        PanelServices counted{};
        counted.fixVIModeOnOpen = [](UHandle) { gModeFixes++; };
        PanelSetHooks(counted);
        gModeFixes = 0;
    }
};

TEST_F(FrontPanelWindows, OpeningAnOpenPanelBringsItToTheFront) {
    PanelVI a, b;
    ASSERT_NE(a.panel, nullptr);
    ASSERT_NE(b.panel, nullptr);
    ASSERT_EQ(gPanelServices.openFrontPanel(a.t.vi), 1);
    WindHandle window = WindowOf(a.panel);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WIsVisible(window));
    EXPECT_EQ(WGetRefCon(window), reinterpret_cast<intptr_t>(a.panel));
    EXPECT_EQ(WGetEventProc(window), VIWinProc);
    EXPECT_EQ(a.t.ds()->panelWindowOpen, 1);
    EXPECT_EQ(a.t.ds()->panelHeapStatus, 1);

    ASSERT_EQ(OpenFrontPanel(b.t.vi), 1);
    ASSERT_NE(WindowOf(b.panel), window);
    EXPECT_EQ(OpenFrontPanel(a.t.vi), 1);
    EXPECT_EQ(WindowOf(a.panel), window) << "no second window";
    EXPECT_EQ(gWM.focus, window) << "brought to the front";
}

TEST_F(FrontPanelWindows, ProxyVIsAndVIsWithoutPanelsOpenNothing) {
    for (int32 kind : {kVIKindProxyCaller, kVIKindProxyCallee}) {
        SCOPED_TRACE(kind);
        PanelVI proxy(kind);
        EXPECT_EQ(OpenFrontPanel(proxy.t.vi), 0);
        EXPECT_EQ(PanelWindow(proxy.panel), nullptr);
        EXPECT_EQ(ZoomOpenFrontPanel(0, proxy.t.vi), 0);
    }
    TestDataSpace bare;
    EXPECT_EQ(OpenFrontPanel(bare.vi), 0);
    EXPECT_EQ(OpenFrontPanel(nullptr), 0);
}

TEST_F(FrontPanelWindows, ZoomOpensOnlyVIsInMemoryAndFixesTheModeBeforeAWindowOpens) {
    PanelVI vi;
    TestSetRemove(vi.t.vi);
    EXPECT_EQ(ZoomOpenFrontPanel(0, vi.t.vi), 0);
    EXPECT_EQ(PanelWindow(vi.panel), nullptr);
    TestSetInsert(vi.t.vi);
    EXPECT_EQ(ZoomOpenFrontPanel(0, vi.t.vi), 1);
    EXPECT_EQ(ZoomOpenFrontPanel(0, vi.t.vi), 1);
    EXPECT_NE(PanelWindow(vi.panel), nullptr);
    EXPECT_EQ(gModeFixes, 1) << "only while the panel had no window";
}

// Panels without a saved rectangle take the cascade's positions one after
// the other and show their document from its top-left: the window's origin
// puts the rows above the panel in front of it, so none of the panel lies
// under them. Once the style is applied, the panel's saved window position
// is where its panel rectangle lies on the screen.
TEST_F(FrontPanelWindows, NewPanelsGoDownTheCascade) {
    PanelVI vis[3];
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(OpenFrontPanel(vis[i].t.vi), 1);
        const WindowCascade &c = gWindowCascade;
        const int16 top = int16(c.area.top + i * c.stepV), left = int16(c.area.left + i * c.stepH);
        int32 kind = 0;
        HeapStyleInfo(vis[i].panel, &kind, nullptr);
        const Rect atZero{0, 0, 0, 0};
        Rect around;
        CalcVIWindBoundsFromPanel(kind, &atZero, &around);
        ASSERT_LT(around.top, 0) << "the edit look has rows above the panel";
        Point origin;
        WGetOrigin(WindowOf(vis[i].panel), &origin);
        EXPECT_EQ(origin.v, around.top);
        EXPECT_EQ(origin.h, around.left);
        Rect global;
        WGetBounds(WindowOf(vis[i].panel), &global);
        EXPECT_EQ(global.top, top);
        EXPECT_EQ(global.left, left);
        const Rect shown = FromStoredRect(vis[i].Ext()->visRect);
        EXPECT_FALSE(DEmptyRect(&shown)) << "the panel rectangle is worked out from the window";
        EXPECT_EQ(shown.top, 0);
        EXPECT_EQ(shown.left, 0);
        EXPECT_EQ(vis[i].Ext()->windowPos[0], top - around.top);
        EXPECT_EQ(vis[i].Ext()->windowPos[1], left - around.left);
    }
    EXPECT_EQ(gWindowCascade.placed, 3);
}

// A panel with a saved rectangle opens with its document coordinates kept
// and its top-left corner at the saved window position, even when the two
// lie at opposite ends of the coordinate range.
TEST_F(FrontPanelWindows, APanelWithASavedRectangleOpensWhereItWas) {
    const struct {
        Rect saved;
        int16 posV, posH;
        bool onScreen;  // the saved position is on the screen as it is
    } cases[] = {
        {{100, 200, 300, 500}, 150, 250, true},
        {{-32000, -32000, -31800, -31700}, 120, 300, true},
        {{-32000, -32000, -31800, -31700}, 32700, 32700, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.top) + " at " + std::to_string(c.posV));
        PanelVI vi;
        vi.Ext()->visRect = ToStoredRect(c.saved);
        vi.Ext()->windowPos[0] = c.posV;
        vi.Ext()->windowPos[1] = c.posH;
        ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
        WindHandle window = WindowOf(vi.panel);
        int32 kind = 0;
        HeapStyleInfo(vi.panel, &kind, nullptr);
        Rect wind;
        CalcVIWindBoundsFromPanel(kind, &c.saved, &wind);
        Point origin;
        WGetOrigin(window, &origin);
        EXPECT_EQ(origin.v, wind.top);
        EXPECT_EQ(origin.h, wind.left);
        Point corner{c.saved.top, c.saved.left};
        WLocalToGlobal(window, &corner);
        Rect desktop;
        WGetDesktopRect(corner, &desktop);
        if (c.onScreen) {
            EXPECT_EQ(corner.v, c.posV);
            EXPECT_EQ(corner.h, c.posH);
        } else {
            EXPECT_TRUE(DPtInRect(&corner, &desktop)) << "kept on the screen, not wrapped";
        }
        Rect global;
        WGetBounds(window, &global);
        EXPECT_EQ(RectWidth(&global), RectWidth(&wind)) << "the size kept";
        EXPECT_EQ(RectHeight(&global), RectHeight(&wind));
        EXPECT_EQ(FromStoredRect(vi.Ext()->visRect).top, c.saved.top);
        EXPECT_EQ(FromStoredRect(vi.Ext()->visRect).left, c.saved.left);
        EXPECT_EQ(gWindowCascade.placed, 0) << "no cascade position taken";
    }
}

TEST_F(FrontPanelWindows, ClosingTheWindowLeavesThePanel) {
    PanelVI vi;
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    FPRootObj(vi.panel)->idleHelpRgn = AZNewHClr(8);
    CloseVIWindow(vi.panel, 0);
    EXPECT_EQ(PanelWindow(vi.panel), nullptr);
    EXPECT_EQ(VIGetPanelHeap(vi.t.vi), vi.panel);
    EXPECT_EQ(vi.t.ds()->panelWindowOpen, 0);
    EXPECT_EQ(vi.t.ds()->panelHeap, vi.panel);
    EXPECT_EQ(FPRootObj(vi.panel)->idleHelpRgn.get(), nullptr);
    CloseVIWindow(vi.panel, 0);
    CloseVIWindow(nullptr, 0);

    // Closing the front panel closes its window; the heap of a VI without a
    // file stays.
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    gPanelServices.closeFrontPanel(vi.t.vi, 0);
    EXPECT_EQ(PanelWindow(vi.panel), nullptr);
    EXPECT_EQ(VIGetPanelHeap(vi.t.vi), vi.panel);
}

// A custom control's window gets no title of the VI's (the window layer
// names an untitled window itself).
TEST_F(FrontPanelWindows, TheWindowIsTitledByTheVIsKind) {
    const struct {
        int32 kind;
        bool titled;
    } cases[] = {
        {kVIKindStandard, true},
        {kVIKindGlobal, true},
        {kVIKindCustomControl, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        PanelVI vi(c.kind);
        ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
        EXPECT_EQ(WindowTitle(WindowOf(vi.panel)) == "test", c.titled);
    }
}

// Setting, keeping and clearing the custom title, the window following.
TEST_F(FrontPanelWindows, ChangingTheTitleRetitlesTheWindowOnlyWhenItChanges) {
    PanelVI vi;
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    WindHandle window = WindowOf(vi.panel);
    const struct {
        const char *title;  // null: none
        int32 changed;
        const char *shown;
    } steps[] = {
        {nullptr, 0, "test"},
        {"Gauge", 1, "Gauge"},
        {"Gauge", 0, "Gauge"},
        {"Pressure gauge", 1, "Pressure gauge"},
        {"", 1, "test"},
        {nullptr, 1, "test"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.title ? s.title : "none");
        // A window title of its own shows whether the window was retitled.
        WSetTitle(window, "-"_ps);
        std::string p = s.title ? PStrOf(s.title) : std::string();
        int32 changed = -1;
        EXPECT_EQ(ChangeInstrumentTitle(vi.t.vi, s.title ? P(p) : nullptr, &changed), mgNoErr);
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(WindowTitle(window), s.changed ? s.shown : "-");
    }
    EXPECT_EQ(VIRec(vi.t.vi)->customTitle.get(), nullptr);

    // The new title may be the stored one itself.
    std::string gauge = PStrOf("Gauge");
    int32 changed = 0;
    ASSERT_EQ(ChangeInstrumentTitle(vi.t.vi, P(gauge), &changed), mgNoErr);
    EXPECT_EQ(ChangeInstrumentTitle(vi.t.vi, *VIRec(vi.t.vi)->customTitle.get(), &changed), mgNoErr)
        << "the same title";
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ChangeInstrumentTitle(vi.t.vi, nullptr, &changed), mgNoErr);
}

// ---- The values a panel shows when it opens ----

// The road panel in the whole program, its indicator written as the VI's
// code writes it.
class PanelValuesAtOpen : public RoadApp {
protected:
    // The indicator's transfer record and operand, found through the data
    // space's table without the panel's own read of a pending value.
    DataSpace *DS() { return reinterpret_cast<DataSpace *>(*HeapToDS(reinterpret_cast<UHandle>(heap))); }
    const DCORow *ReadingRow() { return DCOTableRow(DS(), kRoadReading); }
    double ReadingOperand() {
        return *reinterpret_cast<double *>(*HeapToDS(reinterpret_cast<UHandle>(heap)) + ReadingRow()->valueOffset);
    }
    // Writes value into the indicator toward the display, from a thread of
    // its own as the diagram's code does.
    void WriteReading(double value) {
        const DCORow *row = ReadingRow();
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->dataLength, 8);
        UHandle dsh = HeapToDS(reinterpret_cast<UHandle>(heap));
        MgErr err = mgNoErr;
        std::thread code([&] {
            DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
            auto *rec = reinterpret_cast<DCOTransferRec *>(*dsh + row->transferOffset);
            err = WriteDCOTransferData(ds, kRoadReading, rec, *dsh + row->valueOffset, &value, row->dataLength,
                                       row->flat, kDCOToDisplay);
        });
        code.join();
        ASSERT_EQ(err, mgNoErr);
    }
    // Opens the panel again through the program's registration and waits
    // until its window shows it.
    void Reopen() {
        ASSERT_EQ(gPanelServices.openFrontPanel(vi_), 1);
        window_ = WindowOf(reinterpret_cast<UHandle>(heap));
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(Serve([this] {
            XWindowAttributes a{};
            return XGetWindowAttributes(display(), (*window_)->xWindow, &a) && a.map_state == IsViewable;
        }));
        Settle();
    }
};

// A value the diagram writes while the panel's window is closed is not
// taken then (no window shows it); the window the panel opens in again shows
// "8888.88", reaching further left than "12.50" did.
TEST_F(PanelValuesAtOpen, AValueWrittenWhileThePanelWasClosedShowsWhenItOpens) {
    WithRoadPanel([&] {
        const Rect before = Ink(kReadingDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&before)) << "no digits shown";
        CloseVIWindow(reinterpret_cast<UHandle>(heap), 0);
        window_ = nullptr;
        ASSERT_NO_FATAL_FAILURE(WriteReading(8888.88));
        EXPECT_EQ(ReadingOperand(), 12.5) << "taken while the panel was closed";

        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(ReadingOperand(), 8888.88);
        EXPECT_EQ(Shown(kRoadReading, kPartNumText), "8888.88");
        const Rect after = Ink(kReadingDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&after));
        EXPECT_LT(after.left, before.left);
        EXPECT_GE(after.right, kReadingDigits.right - 6);
    });
}

// Opening a panel that is open takes the value the diagram wrote since its
// last refresh at once: the indicator's display waits for the window's
// update, which shows it.
TEST_F(PanelValuesAtOpen, OpeningAnOpenPanelTakesTheValueWrittenSinceItsLastRefresh) {
    WithRoadPanel([&] {
        const Rect before = Ink(kReadingDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&before)) << "no digits shown";
        ASSERT_NO_FATAL_FAILURE(WriteReading(8888.88));
        WindHandle window = window_;
        ASSERT_EQ(gPanelServices.openFrontPanel(vi_), 1);
        EXPECT_EQ(WindowOf(reinterpret_cast<UHandle>(heap)), window) << "no second window";
        EXPECT_EQ(ReadingOperand(), 8888.88) << "not taken at the open";
        Rect pending{}, covered{};
        ASSERT_TRUE(WGetInvalBounds(window_, &pending)) << "nothing waits for the update";
        EXPECT_TRUE(DSectRect(&pending, &kReadingDigits, &covered));
        Settle();
        EXPECT_EQ(Shown(kRoadReading, kPartNumText), "8888.88");
        const Rect after = Ink(kReadingDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&after));
        EXPECT_LT(after.left, before.left);
    });
}

}  // namespace
