// The road VI (tests/controls/vi/road.qbvi, made for the shell's tests as
// QB_ROAD_VI) in the whole program run inside the test (tests/shell/apptest.h)
// on screen 0 of the test server: opened as the program opens a document,
// its front panel shows in a VI window whose event procedure is VIWinProc.
// A test drives it with XTEST input from a second connection, served by
// one-pass main loops as the program's root loop serves X input, and reads
// the window's pixels back on a connection of its own. Shared by the tests of
// panel windows and of the VI window's event procedure.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "objects/parts.h"
#include "platform/qbpath.h"
#include "shell/viwind.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "tests/controls/roadvi.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

// The panel's colours, as road.qbvi gives them, and how the 24-bit screen
// shows them.
constexpr uint32_t kRoadPanelColour = 0xCCCCCC, kRoadHousingFill = 0xFFFFFF, kRoadText = 0x000000;
constexpr uint32_t kRoadButtonFalse = 0x990000, kRoadButtonTrue = 0x00FF00;

class RoadApp : public XDisplayTest, protected RoadVI {
protected:
    // Runs the program with the application resource file as its
    // executable, opens the road VI with its front panel as a document is
    // opened (OpenInstrument with the open mode of the program's documents),
    // waits until the window shows the panel with the keyboard focus, runs
    // test, and closes the VI, also when test leaves early; the program
    // then shuts down.
    void WithRoadPanel(const std::function<void()> &test) {
        apptest::AppFolder folder;
        const MgErr err = apptest::RunApp(folder, {}, [&] {
            Display *program = gDisplay;
            const ::testing::AssertionResult reader = OpenScreen(0, kScreen24);
            gDisplay = program;
            ASSERT_TRUE(reader);
            FPath path = nullptr;  // OpenInstrument takes it over
            const std::string file = QB_ROAD_VI;
            ASSERT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
            ASSERT_EQ(OpenInstrument(path, &vi_, kOpenPanel), 0);
            ASSERT_NE(vi_, nullptr);
            AtScopeEnd close([this] {
                CloseInstrument(vi_, 0, 0, 0);
                PurgeTestSet(0);
                vi_ = nullptr;
                window_ = nullptr;
            });
            ASSERT_NO_FATAL_FAILURE(Take(vi_));
            window_ = reinterpret_cast<WindHandle>(PanelWindow(reinterpret_cast<UHandle>(heap)));
            ASSERT_NE(window_, nullptr);
            ASSERT_EQ(WGetEventProc(window_), VIWinProc);
            ASSERT_TRUE(Serve([this] {
                XWindowAttributes a{};
                return XGetWindowAttributes(display(), (*window_)->xWindow, &a) && a.map_state == IsViewable;
            })) << "the panel's window was not mapped";
            XSetInputFocus(display(), (*window_)->xWindow, RevertToPointerRoot, CurrentTime);
            Settle();
            ASSERT_EQ(At(Point{5, 190}), kRoadPanelColour) << "the panel was not drawn";
            test();
        });
        EXPECT_EQ(err, mgNoErr);
    }

    // The open mode of the program's documents: the VI with its front panel.
    static constexpr int32 kOpenPanel = 1;

    // Serves X input and queued events with one-pass loops until done holds.
    bool Serve(const std::function<bool()> &done, int timeoutMs = 5000) {
        return PumpUntil(done, [] { WMainLoop(0); }, timeoutMs);
    }
    // Serves until neither the X connection nor the queue holds anything and
    // no window waits for its update; what was drawn reaches the server
    // before the test reads pixels back.
    void Settle() {
        XSync(gDisplay, False);
        WMainLoop(0);
        Serve([] { return XPending(gDisplay) == 0 && WEventQSize() == 0 && !WAnyInvalid(); });
        XSync(gDisplay, False);
    }

    // A point of the panel (the window's local coordinates) as a pixel of
    // the window's X window, wherever the window's origin puts the panel.
    int XOf(int16 h) const { return h - (*window_)->localRect.left; }
    int YOf(int16 v) const { return v - (*window_)->localRect.top; }
    // Puts the pointer on a point of the panel.
    void PointAt(Point p) {
        XWarpPointer(display(), None, (*window_)->xWindow, 0, 0, 0, 0, XOf(p.h), YOf(p.v));
        XSync(display(), False);
    }
    // A click of the first button at a point of the panel, through XTEST.
    void ClickAt(Point p) {
        PointAt(p);
        Click(1);
    }
    static Point Centre(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }

    // The pixel of the window at a point of the panel, as 0xRRGGBB.
    uint32_t At(Point p) { return PixelAt((*window_)->xWindow, XOf(p.h), YOf(p.v)); }
    // The bounding box, in panel coordinates, of the pixels of a rectangle
    // of the panel in the colour; empty when none is.
    Rect Ink(const Rect &r, uint32_t colour) {
        const int width = r.right - r.left;
        const std::vector<uint32_t> px =
            Pixels((*window_)->xWindow, XOf(r.left), YOf(r.top), unsigned(width), unsigned(r.bottom - r.top));
        Rect box{};
        bool any = false;
        for (size_t i = 0; i < px.size(); i++) {
            if (px[i] != colour) continue;
            const int16 h = int16(r.left + int(i) % width), v = int16(r.top + int(i) / width);
            if (!any) box = Rect{v, h, int16(v + 1), int16(h + 1)};
            box.top = std::min(box.top, v), box.left = std::min(box.left, h);
            box.bottom = std::max(box.bottom, int16(v + 1)), box.right = std::max(box.right, int16(h + 1));
            any = true;
        }
        return box;
    }

    // The text a part of control i shows (its text record).
    std::string Shown(int32 i, int32 partID) {
        const int32 part = FindPart(heap, ctl[i], partID, 0);
        EXPECT_NE(part, 0);
        if (!part) return "";
        TH t = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get());
        if (!t) return "";
        LStrHandle s = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
    // The object whose text edit is installed (0: none).
    int32 Installed() { return int32(Ext()->installedTextObj); }
    // Selects the whole installed text, so that what is typed replaces it.
    void SelectAllInstalled() {
        TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, 0x7fffffff);
    }

    UHandle vi_ = nullptr;
    WindHandle window_ = nullptr;
};
