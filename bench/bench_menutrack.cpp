// Cost of opening a 100-item list menu (placing it, its window, the first
// draw, XSync) beside creating an X window and drawing the same 100 names
// with XDrawString, XSync; and of a pointer motion made with XTEST until the
// tracker has moved an open menu's highlight, beside the same motion read
// with XNextEvent on a bare connection. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "graphics/drawport.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/mainloop.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/menutrack_internal.h"
#include "windows/textedit.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

#include "bench/benchinput.h"

namespace {

constexpr int32 kItems = 100;

std::string ItemName(int32 i) { return "Menu item number " + std::to_string(i); }

// The window layer, the text and menu managers, the input connections and a
// menu of kItems names, once.
MenuHandle Menu() {
    static MenuHandle menu = [] {
        OpenBenchInput("Menus"_ps, nullptr, PointerMotionMask);
        if (TInitText() != mgNoErr) abort();
        InitMenuManager();
        MenuHandle m = nullptr;
        if (MCreateLMenu(&m, "Menu"_ps, 1) != mgNoErr) abort();
        for (int32 i = 1; i <= kItems; ++i) {
            const std::string n = ItemName(i);
            std::vector<uint8> p{uint8(n.size())};
            p.insert(p.end(), n.begin(), n.end());
            if (MInsertLItem(m, p.data(), nullptr, 0, nullptr, 0, -1, i) != 0) abort();
        }
        MCalcSize(m);
        return m;
    }();
    return menu;
}

// Serves what came meanwhile, as the main loop would between two menus: the
// X events of the windows opened and closed (the document window exposed
// again) and the application events (a closed window's disposal). Returns
// with the server done with all of it, so that none of this work is timed.
void ServeQueued() {
    for (;;) {
        XSync(gDisplay, False);
        if (XPending(gDisplay) == 0 && WEventQSize() == 0) return;
        while (XPending(gDisplay) > 0 || WEventQSize() > 0) WMainLoop(0);
    }
}

// ---- Opening ----

void BM_OpenProject(benchmark::State &state) {
    MenuHandle m = Menu();
    const Rect anchor = {100, 100, 100, 100};
    for (auto _ : state) {
        Rect screen{}, r{};
        WGetScreenRect(Point{100, 100}, &screen);
        PrepScrollingListMenu(m, &anchor, 5, &screen, &r, 0);
        WindHandle w = OpenMenu(m, &r);
        if (!w) abort();
        MRedrawMenuWindow(m);
        DFlush();
        XSync(gDisplay, False);
        state.PauseTiming();
        CloseMenu(m, nullptr);
        ServeQueued();
        state.ResumeTiming();
    }
}

void BM_OpenReference(benchmark::State &state) {
    MenuHandle m = Menu();
    Display *d = gDisplay;
    auto *xf = static_cast<XFontStruct *>(TFontEntry((*m)->font)->xfont);
    if (!xf) abort();
    std::vector<std::string> names;
    for (int32 i = 1; i <= kItems; ++i) names.push_back(ItemName(i));
    const int row = xf->ascent + xf->descent;
    MEnsureSize(m);
    const unsigned width = unsigned((*m)->rect.right), height = unsigned(row * kItems);
    // The same kind of window as a menu's: override-redirect, so no window
    // manager comes between, and save-under, which every menu window asks
    // for. It draws right after mapping, awaiting nothing: the server takes
    // the requests in order.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.save_under = True;
    a.background_pixel = WhitePixel(d, DefaultScreen(d));
    for (auto _ : state) {
        Window w = XCreateWindow(d, DefaultRootWindow(d), 100, 100, width, height, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel, &a);
        XMapWindow(d, w);
        GC gc = XCreateGC(d, w, 0, nullptr);
        XSetFont(d, gc, xf->fid);
        for (int32 i = 0; i < kItems; ++i)
            XDrawString(d, w, gc, 12, row * i + xf->ascent, names[size_t(i)].data(), int(names[size_t(i)].size()));
        XSync(d, False);
        state.PauseTiming();
        XFreeGC(d, gc);
        XDestroyWindow(d, w);
        ServeQueued();
        state.ResumeTiming();
    }
}

// ---- A motion until the highlight moves ----

// The run the tracking loop's background slices drive: each time the
// highlight has reached the target item, the next iteration moves the
// pointer to the other item.
struct HighlightRun {
    benchmark::State *state = nullptr;
    MenuHandle menu = nullptr;
    Display *input = nullptr;
    Point at[2]{};  // global middles of items 2 and 3
    int32 target = 0;
    bool started = false, done = false;
};
HighlightRun *gRun = nullptr;

void MoveTo(const HighlightRun &r, Point p) {
    XTestFakeMotionEvent(r.input, DefaultScreen(r.input), p.h, p.v, CurrentTime);
    XFlush(r.input);
}

Point ItemMiddle(MenuHandle m, int32 n) {
    Rect r{};
    MGetItemBounds(m, n, &r);
    WLocalToGlobalRect((*m)->window, &r);
    return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)};
}

int32 HighlightSlice(int32) {
    HighlightRun *r = gRun;
    if (!r || r->done || !(*r->menu)->window) return 0;
    if (!r->started) {
        r->at[0] = ItemMiddle(r->menu, 2);
        r->at[1] = ItemMiddle(r->menu, 3);
        r->started = true;
    } else if ((*r->menu)->currentItem != r->target) {
        return 0;
    }
    if (!r->state->KeepRunning()) {
        r->done = true;
        WRequestTrackEnd();
        return 0;
    }
    r->target = r->target == 2 ? 3 : 2;
    MoveTo(*r, r->at[r->target - 2]);
    return 0;
}
int32 NothingImportant() { return 0; }

void BM_HighlightProject(benchmark::State &state) {
    MenuHandle m = Menu();
    const BenchInput &in = OpenBenchInput("Menus"_ps, nullptr, PointerMotionMask);
    // The pointer waits where the menu opens.
    XTestFakeMotionEvent(in.input, DefaultScreen(in.input), 205, 110, CurrentTime);
    XSync(in.input, False);
    XSync(gDisplay, False);
    ServeQueued();
    HighlightRun run;
    run.state = &state;
    run.menu = m;
    run.input = in.input;
    gRun = &run;
    const WMainLoopHooks saved = WSetMainLoopHooks(WMainLoopHooks{HighlightSlice, NothingImportant, nullptr});
    const Rect anchor = {100, 200, 100, 200};
    int32 id = 0, item = 0;
    MDoPopUp(m, &anchor, 0, &id, &item, kMPopUpAtAnchor, 0, 0);
    WRestoreMainLoopHooks(saved);
    gRun = nullptr;
    ServeQueued();
    if (!run.done) state.SkipWithError("tracking ended early");
}

void BM_HighlightReference(benchmark::State &state) {
    Menu();
    const BenchInput &in = OpenBenchInput("Menus"_ps, nullptr, PointerMotionMask);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(in.bare, in.bareWindow, DefaultRootWindow(in.bare), 20, 20, &x, &y, &child);
    HighlightRun r;
    r.input = in.input;
    MoveTo(r, Point{int16(y), int16(x)});
    DrainBareInput(in.input, in.bare);
    int i = 0;
    for (auto _ : state) {
        MoveTo(r, Point{int16(y + 17 * (++i & 1)), int16(x)});
        XEvent e;
        do XNextEvent(in.bare, &e);
        while (e.type != MotionNotify);
    }
}

BENCHMARK(BM_OpenProject)->Name("menutrack/open100/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenReference)->Name("menutrack/open100/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HighlightProject)->Name("menutrack/highlight/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HighlightReference)->Name("menutrack/highlight/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
