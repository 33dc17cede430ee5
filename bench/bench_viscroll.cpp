// Cost of scrolling a VI window by its arrows against bare Xlib, in the same
// run on the 24-bit screen 0: the 200 numerics of bench/benchpanel.h's VI in
// a VI window smaller than the panel, scrolled 1,000 times by one arrow step
// (a click on the vertical bar's lower arrow, then its upper one, through
// the bar's tracker), beside XCopyArea of the window's pixels by the same
// step plus the numerics of the uncovered strip drawn directly with
// XFillRectangle, XDrawRectangle and XDrawString. Each scroll ends in
// XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include "bench/benchpanel.h"
#include "shell/fpwind.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kScrolls = 1000;

// The tracker's next event: the button is already up, so that a click on an
// arrow scrolls by one step.
void ButtonUp(WEvent *event, int32) {
    *event = WEvent{};
    event->what = weMouseUp;
}

struct Fixture : PanelFixture {
    Rect vbar{};
    Rect panel{};
    GC gc = nullptr;
    unsigned long black = 0, white = 0, grey = 0;

    Fixture() : PanelFixture(false) {
        FPWindInstallServices();
        WindHandle made = OpenIWindow(vi, reinterpret_cast<UHandle>(heap), 1, 0, 0, 0);
        if (!made) Fail("no VI window");
        window = made;
        PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = reinterpret_cast<UHandle>(made);
        xWindow = (*window)->xWindow;
        Settle(xWindow);
        if (!CalcVIVSBarBounds(heap, &vbar)) Fail("the VI window has no vertical scroll bar");
        panel = VIPanelRect(heap);
        if (RectHeight(&panel) >= kHeight) Fail("the window shows the whole panel");
        VIWindCalls calls = gVIWindCalls;
        calls.getTrackEvent = ButtonUp;
        VIWindCallsSetHooks(calls);
        gc = NewReferenceGC(xWindow);
        black = DColorToXColor(0x000000);
        white = DColorToXColor(0xFFFFFF);
        grey = DColorToXColor(0xCCCCCC);
        XSync(gDisplay, False);
        // A step down and one back up must move the panel by the arrow
        // step: else the benchmark would time nothing.
        Step(0);
        const Rect moved = VIPanelRect(heap);
        Step(1);
        const Rect back = VIPanelRect(heap);
        if (moved.top != panel.top + kVIArrowStep || back.top != panel.top) Fail("the arrows do not scroll the panel");
    }

    // One arrow step: down on even steps, back up on odd ones, through the
    // bar's tracker; whatever it left to update is served.
    void Step(int32 i) {
        const Point arrow = i % 2 == 0 ? Point{int16(vbar.bottom - 8), int16(vbar.left + 8)}
                                       : Point{int16(vbar.top + 8), int16(vbar.left + 8)};
        // As a click reaches the window's event procedure: drawing goes to
        // the window.
        WPortSave save{};
        WSetup(window, &save);
        TrackVIScrollBar(heap, arrow, 1);
        WRestore(&save);
        while (WAnyInvalid()) WMainLoop(0);
        XSync(gDisplay, False);
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void ScrollProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state)
        for (int32 i = 0; i < kScrolls; i++) f.Step(i);
}

// The same step by hand: the pixels moved by XCopyArea, the strip filled
// with the panel colour and the numerics that cross it drawn.
void ScrollReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    const int width = RectWidth(&f.panel), height = RectHeight(&f.panel);
    constexpr int step = kVIArrowStep;
    char texts[kNumerics][32];
    int lengths[kNumerics];
    for (int32 i = 0; i < kNumerics; i++) lengths[i] = snprintf(texts[i], sizeof texts[i], "%.2f", ValueOf(i));
    for (auto _ : state) {
        for (int32 s = 0; s < kScrolls; s++) {
            const bool down = s % 2 == 0;
            // Panel rows [top, top + height) show before the step.
            const int top = down ? 0 : step;
            const int stripTop = down ? height - step : 0;
            XCopyArea(gDisplay, f.xWindow, f.xWindow, f.gc, 0, down ? step : 0, unsigned(width),
                      unsigned(height - step), 0, down ? 0 : step);
            XSetForeground(gDisplay, f.gc, f.grey);
            XFillRectangle(gDisplay, f.xWindow, f.gc, 0, stripTop, unsigned(width), step);
            const int first = (down ? top + step : 0) + stripTop;
            for (int32 i = 0; i < kNumerics; i++) {
                const Rect r = Housing(i);
                if (r.bottom <= first || r.top >= first + step || r.left >= width) continue;
                const int y = r.top - (down ? step : 0);
                XSetForeground(gDisplay, f.gc, f.white);
                XFillRectangle(gDisplay, f.xWindow, f.gc, r.left + 1, y + 1, kHousingWidth - 2, kHousingHeight - 2);
                XSetForeground(gDisplay, f.gc, f.black);
                XDrawRectangle(gDisplay, f.xWindow, f.gc, r.left, y, kHousingWidth - 1, kHousingHeight - 1);
                XDrawString(gDisplay, f.xWindow, f.gc, r.right - 8 - 6 * lengths[i], y + kHousingHeight - 7, texts[i],
                            lengths[i]);
            }
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(ScrollProject)->Name("viscroll_1000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScrollReference)->Name("viscroll_1000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
