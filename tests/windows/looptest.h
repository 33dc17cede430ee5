// Shared by the tests of the main loop and of key and mouse translation: the
// whole platform start-up on a screen of the test server (screen 0 unless the
// fixture names another) for each test, the application counted as started,
// windows whose event procedure records what reaches it, the main loop
// fixture's pump (mainlooptest.h), and a window manager's close request.
// Include it in place of tests/graphics/xtest.h, after the project's headers.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "tests/windows/eventlog.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/windows/mainlooptest.h"

// Sends WM_DELETE_WINDOW for the X window through the connection from, the
// close request a window manager sends; the caller flushes from.
inline void SendDeleteWindow(Display *from, unsigned long window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = gWMProtocolsAtom;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(gWMDeleteWindowAtom);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(from, window, False, NoEventMask, &e);
}

class LoopTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        std::string screen = ScreenName(StartScreen().screen);
        args_ = {"quarbit", "-pref", "", "-display", screen};
        for (auto &a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        ASSERT_EQ(WStartUpTo(int32(args_.size()), argv_.data(), WLevel::complete, nullptr, nullptr),
                  mgNoErr);
        ASSERT_NE(gDisplay, nullptr);
        gAppInitialized = 1;
        gWQuitFlag = 0;
        // The launch's own events are not the test's.
        WEvent e;
        while (WGetAppEvent(&e)) {
        }
        WSetEventProc(gAppWind, RecordEvent);
        SeenEvents().clear();
    }
    void TearDown() override {
        for (WindHandle w : windows_) WDestroy(w);
        windows_.clear();
        gWQuitFlag = 0;
        WShutDown(nullptr, nullptr);
        gAppInitialized = 0;
        gNestingLevel = 0;
        SeenEvents().clear();
        MainLoopTest::TearDown();
    }

    // The screen the program starts on, and what it must be: the 24-bit
    // screen unless a fixture says otherwise.
    struct StartOn {
        int screen;
        XScreenSpec spec;
    };
    virtual StartOn StartScreen() const { return {0, kScreen24}; }

    // Opens a connection of the fixture's own to the program's screen, which
    // reads pixels back; the program keeps its display. Fails as OpenScreen.
    ::testing::AssertionResult OpenPixelReader() {
        const StartOn on = StartScreen();
        return OpenReader(on.screen, on.spec);
    }

    // Makes a window of the style at the global content rectangle, shown,
    // with the recording event procedure; with focus set, the X input focus
    // and the pointer go to it and the loop serves what that brings.
    WindHandle MakeWindow(int32 style, Rect rect, bool focus = true) {
        WindHandle w = WCreate(style, "Test"_ps, RecordEvent, &rect, 0, 1, 0);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        windows_.push_back(w);
        if (focus) {
            XSetInputFocus(gDisplay, (*w)->xWindow, RevertToPointerRoot, CurrentTime);
            MovePointer(rect.left + 10, rect.top + 10);
            Settle();
        }
        return w;
    }

    // Moves the pointer to the local point (v, h) of the window, wherever
    // its X window lies on the screen.
    void MovePointerTo(WindHandle w, int v, int h) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(gDisplay, (*w)->xWindow, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child);
        MovePointer(x + h - (*w)->localRect.left, y + v - (*w)->localRect.top);
    }

    // Settles as the main loop fixture does, then forgets what was seen.
    void Settle() {
        MainLoopTest::Settle();
        SeenEvents().clear();
    }

    // The events of a code that reached the window (any window for null).
    static std::vector<WEvent> Seen(intptr_t what, WindHandle window = nullptr) {
        std::vector<WEvent> out;
        for (const SeenEvent &s : SeenEvents())
            if (s.event.what == what && (!window || s.window == window)) out.push_back(s.event);
        return out;
    }
    static bool Saw(intptr_t what, WindHandle window = nullptr) { return !Seen(what, window).empty(); }

private:
    std::vector<std::string> args_;
    std::vector<char *> argv_;
    std::vector<WindHandle> windows_;
};
