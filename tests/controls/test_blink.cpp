// Tests of blinking on the stepped clock: the Blinking property adds a
// control of a standard VI's panel to the blink list and arms the
// application's timer 200; each tick of a running VI flips the phase that
// the Draw methods ask FindHowToDraw for; the last control switched off
// stops the timer at a tick in the normal phase; a VI that runs again
// restarts it through the engine's panel services; a control shown in an
// array does not blink.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/paneldraw.h"
#include "exec/panelhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/objservices.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wtimers.h"
#include "tests/controls/steppedtrack.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr int32 kTimer = 200;

class BlinkTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        ObjInstallEngineServices();
        savedClock_ = SetMilliSecsSource(SteppedClock);
        // The application window the blink timer belongs to: a handle of the
        // test's own (the timers only keep it; no event is served here).
        savedAppWind_ = gAppWind;
        appWind_ = AZNewHClr(64);
        gAppWind = reinterpret_cast<WindHandle>(appWind_);
        ASSERT_EQ(WInitTimers(), mgNoErr);
        InitBlinkTimeRec();
        t = std::make_unique<TypedPanel>(p, app_);
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        num = t->Numeric("i32", Rect{20, 30, 40, 130});
        other = t->Numeric("i32", Rect{50, 30, 70, 130});
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, other.dco});
        VISetPanelHeap(VI(), reinterpret_cast<UHandle>(p.heap));
        // In memory: the ticks look for running VIs among those.
        TestSetInsert(VI());
    }
    void TearDown() override {
        TestSetRemove(VI());
        VISetPanelHeap(VI(), nullptr);
        WFinishTimers();
        WRemoveWindEvents(intptr_t(gAppWind));
        gAppWind = savedAppWind_;
        AZDisposeHandle(appWind_);
        InitBlinkTimeRec();
        DisplayDisposeClosedWindow();
        gDisplay = savedDisplay_;
        t.reset();
        SetMilliSecsSource(savedClock_);
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    UHandle VI() { return p.RootExt()->vi.get(); }
    void Run(bool on) {
        const uint32 word = VIGetStateWord(VI()) & ~kVIStateMask;
        VISetStateWord(VI(), word | (on ? kVIStateBitActive : kVIStateBitIdle));
    }
    // Writes the Blinking property of the control.
    void Blink(int32 object, bool on) {
        const Bytes td = TD("bool");
        UHandle map = DSNewHandle(int32(td.size()));
        std::memcpy(*map, td.data(), td.size());
        uint8 value = on ? 1 : 0;
        MgErr err = mgErrArg;
        DoDDOAttrCall(p.heap, object, map, 0, 0, 1, 3, &value, &err);
        EXPECT_EQ(err, mgNoErr);
        DSDisposeHandle(map);
    }
    bool Blinking(int32 object) {
        const Bytes td = TD("bool");
        UHandle map = DSNewHandle(int32(td.size()));
        std::memcpy(*map, td.data(), td.size());
        uint8 value = 0x55;
        DoDDOAttrCall(p.heap, object, map, 0, 1, 1, 3, &value, nullptr);
        DSDisposeHandle(map);
        return value != 0;
    }
    // Moves the stepped clock on and fires the timers then due. Returns how
    // many fired.
    int32 Advance(uint32 ms) {
        gClock += ms;
        const int32 fired = WCheckTimers();
        WRemoveWindEvents(intptr_t(gAppWind));
        return fired;
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    TypedPanel::Control num, other;
    DrawRecorder drawing;

private:
    MilliSecsSource savedClock_ = nullptr;
    WindHandle savedAppWind_ = nullptr;
    UHandle appWind_ = nullptr;
    Display *savedDisplay_ = nullptr;
};

TEST_F(BlinkTest, TheBlinkingPropertyListsTheControlAndArmsTheTimer) {
    EXPECT_FALSE(Blinking(num.ddo));
    EXPECT_EQ(gPanelServices.isVIBlinking(VI()), 0);
    Blink(num.ddo, true);
    EXPECT_TRUE(Blinking(num.ddo));
    EXPECT_FALSE(Blinking(other.ddo));
    EXPECT_EQ(gBlTimer[0].count, 1);
    EXPECT_EQ(gPanelServices.isVIBlinking(VI()), 1);
    // Switching it on twice counts it once.
    Blink(num.ddo, true);
    EXPECT_EQ(gBlTimer[0].count, 1);
    // The timer is due after the blink period, not before.
    EXPECT_EQ(Advance(kBlinkSpeedDefault - 1), 0);
    EXPECT_EQ(Advance(1), 1);
}

TEST_F(BlinkTest, TicksOfARunningVIFlipThePhaseTheDrawMethodsAsk) {
    Blink(num.ddo, true);
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 4), 4) << "the VI is idle";
    Run(true);
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 4), 2);
    EXPECT_EQ(FindHowToDraw(p.heap, other.ddo, 4), 4) << "not blinking";
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 1), 1);
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 2), 2);

    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeBlink);
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 4), 1);
    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeNormal);
    EXPECT_EQ(FindHowToDraw(p.heap, num.ddo, 4), 2);
    // The timer the property write armed fires; each tick with a running VI
    // arms it again.
    EXPECT_EQ(Advance(kBlinkSpeedDefault), 1);
    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeBlink);
    EXPECT_EQ(Advance(kBlinkSpeedDefault - 1), 0);
    EXPECT_EQ(Advance(1), 1);
}

// Switching the last control off stops the timer at the next tick that
// finds the normal phase; a tick in the blink phase turns it normal first
// and keeps the timer running while a VI runs.
TEST_F(BlinkTest, TheLastControlOffStopsTheTimerInTheNormalPhase) {
    Run(true);
    Blink(num.ddo, true);
    EXPECT_EQ(Advance(kBlinkSpeedDefault), 1);
    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeBlink);
    Blink(num.ddo, false);
    EXPECT_EQ(gBlTimer[0].count, 0);
    EXPECT_EQ(gBlTimer[0].stopRequest, 1);
    EXPECT_EQ(gPanelServices.isVIBlinking(VI()), 0);
    // In the blink phase: back to normal, the timer re-armed.
    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeNormal);
    EXPECT_EQ(gBlTimer[0].phase, kBlinkPhaseNormal);
    EXPECT_EQ(gBlTimer[0].stopRequest, 0);
    EXPECT_EQ(Advance(kBlinkSpeedDefault), 1);
    // Off again with the normal phase: the next tick ends the timer.
    Blink(num.ddo, true);
    Blink(num.ddo, false);
    EXPECT_EQ(HandleBlinkEvent(kTimer), kTimer);
    EXPECT_EQ(gBlTimer[0].phase, kBlinkPhaseNormal);
    EXPECT_EQ(Advance(10 * kBlinkSpeedDefault), 0) << "no timer left";
}

// With no running VI a tick does not arm the timer again; the next run
// starts it through the engine's panel services.
TEST_F(BlinkTest, ARunRestartsTheTimerThatIdleVIsLetLapse) {
    Blink(num.ddo, true);
    EXPECT_EQ(Advance(kBlinkSpeedDefault), 1);
    EXPECT_EQ(HandleBlinkEvent(kTimer), kBlinkModeBlink);
    EXPECT_EQ(Advance(10 * kBlinkSpeedDefault), 0) << "idle: not re-armed";
    Run(true);
    gPanelServices.panelStartBlink(reinterpret_cast<UHandle>(p.heap));
    EXPECT_EQ(Advance(kBlinkSpeedDefault), 1);
}

// A blink colour of none: the blink phase's tick draws nothing of the
// control but invalidates its alarm parts that show (the text display here,
// not the hidden colour part, not the radix), so that the update leaves
// them out; the normal phase's tick draws them back at once, as does every
// tick while both colours are real.
TEST_F(BlinkTest, ABlinkColourOfNoneInvalidatesTheAlarmPartsInTheBlinkPhase) {
    const int32 radix = p.Part(num.ddo, kClassCosmetic, kPartRadix);
    p.SetBounds(radix, 20, 20, 40, 30);
    const int32 colour = p.Part(num.ddo, kClassCosmetic, kPartColour);
    p.SetBounds(colour, 20, 130, 40, 140);
    p.SetFlags(colour, kFPObjHidden);
    t->Set<int32>(num, 42);
    // The current window a record of no window system, everything inside
    // its clip: the parts draw into the recording drawable.
    struct DrawScope {
        UHandle window = AZNewHClr(int32(sizeof(WindRec)));
        ScopedValue<WindHandle> current{gCurWind, reinterpret_cast<WindHandle>(window)};
        ScopedValue<Rect> clip{gPort.clipRect, Rect{-32000, -32000, 32000, 32000}};
        ScopedValue<ImageID> image{gPort.image, ImageID(0)};
        ~DrawScope() { AZDisposeHandle(window); }
    } scope;
    static uint32 sFG, sBG;
    PanelDrawServices colours{};
    colours.blinkColors = [](uint32 *fg, uint32 *bg) {
        *fg = sFG;
        *bg = sBG;
    };
    ScopedHooks<PanelDrawServices> blinkColours(PanelDrawSetHooks, PanelDrawRestoreHooks, colours);
    RecordInvalidations invalid(p);
    struct Case {
        const char *what;
        uint32 fg, bg;
        int32 mode;
        bool invalidates;
    } cases[] = {
        {"foreground none, blink phase", kTransparentColor, 0xFF0000, kBlinkModeBlink, true},
        {"background none, blink phase", 0xFFFF00, kTransparentColor, kBlinkModeBlink, true},
        {"foreground none, normal phase", kTransparentColor, 0xFF0000, kBlinkModeNormal, false},
        {"both colours, blink phase", 0xFFFF00, 0xFF0000, kBlinkModeBlink, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sFG = c.fg;
        sBG = c.bg;
        gInvalidRects.clear();
        RecordDrawClear();
        EXPECT_EQ(oBlink(p.heap, num.ddo, t->Operand(num), c.mode), 0);
        if (c.invalidates) {
            EXPECT_EQ(gInvalidRects, (std::vector<Rect>{{20, 30, 40, 130}}));
            EXPECT_EQ(drawing.Text(), "");
        } else {
            EXPECT_EQ(gInvalidRects, std::vector<Rect>{});
            EXPECT_NE(drawing.Text().find("DrawText"), std::string::npos) << drawing.Text();
        }
    }
}

// A control that an array shows for its elements does not blink on its
// own; writing its Blinking property changes nothing.
TEST_F(BlinkTest, AnArraysElementDoesNotBlink) {
    const TypedPanel::ArrayControl a = t->Array("[]i32", "i32", Rect{80, 30, 100, 130}, 1, 1, 20, 100, 0xFFFFFF);
    const uint8 on = 1;
    WriteBlinkAttribute(p.heap, a.element, &on);
    EXPECT_EQ(ReadBlinkTimerID(p.heap, a.element), 0);
    EXPECT_EQ(gBlTimer[0].count, 0);
}

}  // namespace
