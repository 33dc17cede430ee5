// A VI's front panel in the whole program run inside the test
// (tests/shell/apptest.h) on screen 0 of the test server: the VI opened as
// the program opens a document, its panel shown in a VI window whose event
// procedure is VIWinProc. A test drives it with XTEST input from a second
// connection, served by one-pass main loops as the program's root loop
// serves X input (mainlooptest.h), and reads the window's pixels back on a
// connection of its own. Shared by the tests of panel windows, of the VI
// window's event procedure and of the pop-up menus of panels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "objects/parts.h"
#include "platform/qbpath.h"
#include "shell/viwind.h"
#include "windows/textrec.h"
#include "tests/graphics/inkbox.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/windows/mainlooptest.h"
#include "tests/shell/apptest.h"

class PanelApp : public MainLoopTest {
protected:
    // Runs the program with the application resource file as its
    // executable and the preference lines given, opens the VI of the file
    // with its front panel as a document is opened (OpenInstrument with the
    // open mode of the program's documents), waits until the window shows
    // with the keyboard focus, runs test, and closes the VI, also when test
    // leaves early; the program then shuts down.
    void WithPanel(const std::string &file, const std::function<void()> &test, const std::string &prefs = "") {
        apptest::AppFolder folder;
        if (!prefs.empty()) folder.SetPrefs(prefs);
        const MgErr err = apptest::RunApp(folder, {}, [&] {
            // The test's own connection, opened once for the test.
            if (!display()) ASSERT_TRUE(OpenReader());
            vi_ = apptest::OpenVIFile(file, kOpenPanel);
            ASSERT_NE(vi_, nullptr);
            AtScopeEnd close([this] {
                CloseInstrument(vi_, 0, 0, 0);
                PurgeTestSet(0);
                vi_ = nullptr;
                window_ = nullptr;
            });
            window_ = reinterpret_cast<WindHandle>(PanelWindow(VIGetPanelHeap(vi_)));
            ASSERT_NE(window_, nullptr);
            ASSERT_EQ(WGetEventProc(window_), VIWinProc);
            ASSERT_TRUE(Serve([this] {
                XWindowAttributes a{};
                return XGetWindowAttributes(display(), (*window_)->xWindow, &a) && a.map_state == IsViewable;
            })) << "the panel's window was not mapped";
            XSetInputFocus(display(), (*window_)->xWindow, RevertToPointerRoot, CurrentTime);
            Settle();
            test();
        });
        EXPECT_EQ(err, mgNoErr);
    }

    // The open mode of the program's documents: the VI with its front panel.
    static constexpr int32 kOpenPanel = 1;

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
    // The pixels of a rectangle of the panel, row by row.
    std::vector<uint32_t> PixelsOf(const Rect &r) {
        return Pixels((*window_)->xWindow, XOf(r.left), YOf(r.top), unsigned(r.right - r.left),
                      unsigned(r.bottom - r.top));
    }
    // The bounding box, in panel coordinates, of the pixels of a rectangle
    // of the panel in the colour; empty when none is.
    Rect Ink(const Rect &r, uint32_t colour) { return InkBox(PixelsOf(r), r, colour); }

    // The panel's header extension: its installed text edit, its windows.
    ObjHeapHdrExtension *PanelExtension() const { return PanelHdrExt(VIGetPanelHeap(vi_)); }
    // The object whose text edit is installed (0: none).
    int32 Installed() { return int32(PanelExtension()->installedTextObj); }
    // Selects the whole installed text, so that what is typed replaces it.
    void SelectAllInstalled() {
        TSelectText(reinterpret_cast<TH>(PanelExtension()->installedText.get()), 0, 0x7fffffff);
    }

    UHandle vi_ = nullptr;
    WindHandle window_ = nullptr;
};
