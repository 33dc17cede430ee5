// Cost of operating a waveform graph of 10,000 points against bare Xlib, in
// the same run on the 24-bit screen 0. The graph's VI is made by the
// VI-building tool's library at start, its data a default value of one
// row of 10,000 samples of a sine, and loaded with its panel into a shown
// window.
//  - cursor_drag: a cursor with full hairs grabbed with a mouse down through
//    the panel's mouse entry and dragged 1,000 steps by the tracking events
//    a scripted source plays (the graph's own Mouse and Doit, the hairs'
//    old places repaired and the hairs drawn again), beside erasing the two
//    old hairs and drawing the two new ones with XDrawLine. Each step ends
//    in XSync.
//  - zoom_point: 100 zooms at a point with the zoom-in tool (in and out by
//    turns, so the graph keeps its 10,000 points in view), each served by
//    the window's update, beside redrawing the graph through
//    StdGraphImmDraw alone. Each step ends in XSync.
// Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchpanel.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphpens.h"
#include "graphics/pens.h"
#include "graphs/graphservices.h"
#include "graphs/plotsup2.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "objects/parts.h"
#include "graphs/stdgraph.h"
#include "objects/dataptr.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/transact.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "shell/fpwind.h"
#include "shell/viwind.h"
#include "windows/windgeom.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kPoints = 10000, kSteps = 1000, kZooms = 100;
// The graph and its plot area (framed: the plots draw inside by one pixel),
// panel-local; the window shows the panel from 0, 0.
constexpr Rect kGraph{20, 20, 240, 320};
constexpr Rect kArea{29, 59, 211, 301};
constexpr Rect kPlot{30, 60, 210, 300};
constexpr int16 kWindowHeight = 260, kWindowWidth = 340;
// The hairs' colour and the plot area's fill.
constexpr uint32 kHairColour = 0xFF0000, kFill = 0xFFFFFF;

double Sample(int32 i) { return std::sin(2 * M_PI * i / 1000.0); }

std::string Hex64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char s[24];
    snprintf(s, sizeof s, "%016llX", static_cast<unsigned long long>(bits));
    return s;
}

// The VI: a waveform graph indicator whose value is one row of kPoints
// samples, X scale 0..kPoints - 1 over pixels 60..300, Y scale -1..1 over
// 210..30; one blue line plot, and one free cursor with full hairs in red
// at the middle sample, 0 in Y.
std::string GraphText() {
    std::string t = "name \"Graph.vi\"\nconnector \"connpane(0)\"\n";
    t += "dco wave \"[,]dbl\" = { int32 1 " + std::to_string(kPoints);
    for (int32 i = 0; i < kPoints; i++) t += " hex \"" + Hex64(Sample(i)) + "\"";
    t += " }\n";
    // The graph's private data: its plot record (line colour,
    // interpolation, line style, point style, fill style, line width,
    // flags, name, mapped count, six pixel arrays, fill colour, a reserved
    // word, X and Y scale), the cursor words, the cursor list and the zoom
    // memory. The cursor: flags (full hairs), plot, point style, colour,
    // name, x, y, z, point, pixel v and h, reserved, label mode, label
    // size and centre, active, style and lock buttons.
    t += "field waveplots \"{[]{i32, i16x6, string, i32, []i16x6, u32x2, i16x2}, i32x2, {boolx4}, "
         "[]{u32x4, string, dblx3, u32, i16x2, u32x2, i16x4, boolx3}, i32x2, dblx4}\" = { "
         "int32 1 0x0000FF int16 1 0 0 0 1 0 int32 0 0 0 0 0 0 0 0 uint32 0 0 int16 0 0 "
         "int32 0 0 uint8 0 0 0 0 "
         "int32 1 uint32 0xA 0 0 " + std::to_string(kHairColour) +
         " int32 0 float64 " + std::to_string(kPoints / 2) +
         " 0 0 uint32 0 int16 120 180 uint32 0 0 int16 0 0 0 0 uint8 1 0 0 "
         "int32 0 0 float64 0 0 0 0 }\n";
    // The scales' records: minimum, maximum, start, increment, minor
    // increment, multiplier, then the pixel range.
    t += "field wavex \"{dblx9, i16x6, u32x2, []{dbl, u32}}\" = { float64 0 " + std::to_string(kPoints - 1) +
         " 0 2000 1000 1 0 0 0 int16 0 0 0 60 300 0 uint32 0 0 int32 0 }\n";
    t += "field wavey \"{dblx9, i16x6, u32x2, []{dbl, u32}}\" = { float64 -1 1 -1 0.5 0.25 1 0 0 0 "
         "int16 0 0 0 210 30 0 uint32 0 0 int32 0 }\n";
    t += "type \"[,]dbl\"\npanel\nobject fp 76 rsrc 1 size 76 top\nlist elements dwave\nlist objects dwave\n"
         "objword fp 40 object elements\nobjword fp 44 object objects\nobjword fp 56 0xCCCCCC\n";
    t += "object dwave 18 rsrc 1 size 36\nobjword dwave 4 object fp\nobjword dwave 20 object wave\n"
         "objword dwave 24 field wave\nobjword dwave 28 fieldtype wave\nobjword dwave 12 1\n";
    // The graph (an indicator), a waveform graph (kind 1 at byte 98, the
    // cursor tool at 96), its private data at bytes 44 and 48.
    t += "object wave 94 rsrc 1 size 100\nhead wave flags 0x3\nhead wave owner dwave\nhead wave bounds " +
         R(kGraph) +
         "\nhead wave parts waveparts\nobjword wave 36 1\nobjword wave 44 field waveplots\n"
         "objword wave 48 fieldtype waveplots\nobjword wave 88 0x999999\nobjword wave 92 0x999999\n"
         "objword wave 96 1\nlist waveparts wavearea wavexscale waveyscale\n";
    t += "object wavearea 9 rsrc 2 size 36\nhead wavearea owner wave\nhead wavearea partid 28\nhead wavearea bounds " +
         R(kArea) + "\nobjword wavearea 24 0xFFF50000\nobjword wavearea 28 0x000000\nobjword wavearea 32 " +
         std::to_string(kFill) + "\n";
    t += "object wavexscale 143 rsrc 3 size 52\nhead wavexscale flags 0x200000\nhead wavexscale owner wave\n"
         "head wavexscale partid 18\nhead wavexscale bounds 212 50 236 310\nobjword wavexscale 28 field wavex\n"
         "objword wavexscale 32 fieldtype wavex\nobjword wavexscale 48 0x0000FFFF\n";
    t += "object waveyscale 143 rsrc 4 size 52\nhead waveyscale owner wave\nhead waveyscale partid 19\n"
         "head waveyscale bounds 25 22 215 58\nobjword waveyscale 28 field wavey\n"
         "objword waveyscale 32 fieldtype wavey\nobjword waveyscale 48 0x0000FFFF\n";
    return t;
}

// The tracking events of a drag, played by the scripted source; it syncs
// first, so that each step's drawing reaches the server before the next.
std::vector<WEvent> gScript;
size_t gScriptNext = 0;

int32 PlayScript(WEvent *event) {
    XSync(gDisplay, False);
    if (gScriptNext >= gScript.size()) return 0;
    const intptr_t window = event->window;
    *event = gScript[gScriptNext++];
    event->window = window;
    return 1;
}

WEvent MouseEvent(intptr_t what, Point p) {
    WEvent e{};
    e.what = what;
    e.where = WEventPointWord(p.v, p.h);
    return e;
}

// Step i of a drag: the point walks a diamond inside the plot, one pixel
// each way at a time, so that both hairs move every step.
Point DragPoint(int32 i) {
    const int32 span = 80, phase = i % (4 * span), k = phase % span;
    int16 dv = 0, dh = 0;
    switch (phase / span) {
        case 0: dv = int16(k), dh = int16(k); break;
        case 1: dv = int16(span - k), dh = int16(span + k); break;
        case 2: dv = int16(-k), dh = int16(2 * span - k); break;
        default: dv = int16(k - span), dh = int16(span - k); break;
    }
    return Point{int16(120 + dv), int16(100 + dh)};
}

struct Fixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    int32 graph = 0;
    WindHandle window = nullptr;
    Window xWindow = 0;
    Point origin{};
    GC gc = nullptr;
    unsigned long hair = 0, fill = 0;

    Fixture() {
        StartEngine();
        GraphInstallServices();
        InstallPens();
        vi = MakeAndLoadVI("Graph.vi"_ps, GraphText(), &heap);
        graph = PanelControl(heap, 0);
        if (ObjDpID(heap, graph) != kClassGraph) Fail("no graph");
        VISetExecFlags(vi, VIGetExecFlags(vi) & ~kVIExecEditMode);

        FPWindInstallServices();
        window = OpenIWindow(vi, reinterpret_cast<UHandle>(heap), 1, 0, 0, 0);
        if (!window) Fail("no VI window");
        PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = reinterpret_cast<UHandle>(window);
        xWindow = (*window)->xWindow;
        Settle(xWindow);
        WGetOrigin(window, &origin);
        gc = NewReferenceGC(xWindow);
        hair = DColorToXColor(kHairColour);
        fill = DColorToXColor(kFill);
        if (CountInk(Rect{kPlot.top, kPlot.left, kPlot.bottom, kPlot.right}, DColorToXColor(0x0000FF)) < 200)
            Fail("the graph did not draw its line");
    }

    // The graphs' plot and grid pens, made from the normal pen as the
    // program's start-up makes them.
    static void InstallPens() {
        static int32 plot = 0, grid = 0;
        PenState st{};
        plot = DNewPen(1, 0, &st);
        grid = DNewPen(1, kPenWidth, &st);
        if (!plot || !grid) Fail("no pens");
        GraphPens pens{};
        pens.plotPen = [] { return plot; };
        pens.majorGridPen = [] { return grid; };
        pens.minorGridPen = [] { return grid; };
        GraphPensSetHooks(pens);
    }

    const void *Value() { return oDataPtr(heap, graph, 0, 0, nullptr); }

    // Panel-local coordinates in the X window: local minus the origin.
    int32 XH(int32 h) const { return h - origin.h; }
    int32 XV(int32 v) const { return v - origin.v; }

    // The pixels inside r (panel-local), row by row.
    std::vector<unsigned long> Pixels(const Rect &r) {
        XSync(gDisplay, False);
        XImage *image =
            XGetImage(gDisplay, xWindow, XH(r.left), XV(r.top), r.right - r.left, r.bottom - r.top, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        std::vector<unsigned long> out;
        for (int v = 0; v < r.bottom - r.top; v++)
            for (int h = 0; h < r.right - r.left; h++) out.push_back(XGetPixel(image, h, v));
        XDestroyImage(image);
        return out;
    }

    // The number of pixels of colour pixel inside r (panel-local).
    int32 CountInk(const Rect &r, unsigned long pixel) {
        int32 n = 0;
        for (unsigned long p : Pixels(r)) n += p == pixel;
        return n;
    }

    // The cursor's pixel point.
    Point CursorPoint() {
        int32 count = 0;
        UPtr first = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &count);
        if (!first || count != 1) Fail("the graph has no cursor");
        int16 v = 0, h = 0;
        std::memcpy(&v, first + CursorFieldOffset(kCrsV), 2);
        std::memcpy(&h, first + CursorFieldOffset(kCrsH), 2);
        return Point{v, h};
    }

    // Grabs the cursor at its point and drags it through steps points of
    // DragPoint, releasing it at the last; each step ends in XSync.
    void Drag(int32 steps) {
        const Point at = CursorPoint();
        gScript.clear();
        gScriptNext = 0;
        for (int32 i = 1; i <= steps; i++) gScript.push_back(MouseEvent(weMouseMove, DragPoint(i)));
        gScript.push_back(MouseEvent(weMouseUp, DragPoint(steps)));
        // The mouse down reaches the window's event procedure, as a click
        // does: drawing goes to the window.
        WEvent down = MouseEvent(weMouseDown, at);
        down.window = intptr_t(window);
        WDispatchEvent(&down);
        if (gScriptNext != gScript.size()) Fail("the drag did not take every event");
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void DragProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    const WTrackEventSource saved = WSetTrackEventSource(PlayScript);
    // The cursor starts where a drag ends, so that every run's first step
    // moves it.
    f.Drag(1);
    if (f.CursorPoint().v != DragPoint(1).v || f.CursorPoint().h != DragPoint(1).h)
        state.SkipWithError("the cursor did not follow the mouse");
    for (auto _ : state) {
        f.Drag(kSteps);
        XSync(gDisplay, False);
    }
    const Point end = f.CursorPoint();
    if (end.v != DragPoint(kSteps).v || end.h != DragPoint(kSteps).h)
        state.SkipWithError("the cursor did not follow the mouse");
    // No trail: the hairs' colour only on the cursor's own row and column.
    // The hairs drawn, with no trail: the hairs' colour only on the
    // cursor's own row and column (less the gap around the point).
    const int32 red = f.CountInk(kPlot, f.hair), span = (kPlot.right - kPlot.left) + (kPlot.bottom - kPlot.top);
    if (red > span) state.SkipWithError("the drag left a trail");
    if (red < span - 20) state.SkipWithError("the hairs were not drawn");
    WSetTrackEventSource(saved);
}

void DragReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    Point old = DragPoint(0);
    auto hairs = [&](Point p, unsigned long pixel) {
        XSetForeground(gDisplay, f.gc, pixel);
        XDrawLine(gDisplay, f.xWindow, f.gc, f.XH(kPlot.left), f.XV(p.v), f.XH(kPlot.right - 1), f.XV(p.v));
        XDrawLine(gDisplay, f.xWindow, f.gc, f.XH(p.h), f.XV(kPlot.top), f.XH(p.h), f.XV(kPlot.bottom - 1));
    };
    for (auto _ : state) {
        for (int32 i = 1; i <= kSteps; i++) {
            const Point p = DragPoint(i);
            hairs(old, f.fill);
            hairs(p, f.hair);
            old = p;
            XSync(gDisplay, False);
        }
    }
    WInvalRect(f.window, nullptr);
    WUpdate(f.window);
}

// The zoom's point: off the centre, so that the sides move by different
// amounts.
constexpr Point kZoomAt{100, 150};

// Puts the graph's scales back to their limits in *limits (X, then Y) and
// redraws it, so that the cursor lies in the plot area again.
void RestoreLimits(Fixture &f, const ScaleData (&limits)[2]) {
    WPortSave save{};
    WSetup(f.window, &save);
    for (int32 i = 0; i < 2; i++)
        SetScaleLimits(f.heap, FindPart(f.heap, f.graph, i ? kPartYScale : kPartXScale, 0), limits[i].min,
                       limits[i].max, 1, 0, nullptr);
    DoGraphScaleChg(f.heap, f.graph, 0, 0, nullptr, 1, 1, 0, 0);
    WRestore(&save);
    WUpdate(f.window);
}

void ZoomProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    ScaleData limits[2]{};
    for (int32 i = 0; i < 2; i++)
        GetScaleData(f.heap, ScaleDataRef(f.heap, FindPart(f.heap, f.graph, i ? kPartYScale : kPartXScale, 0)),
                     &limits[i]);
    ObjField<be16>(f.heap, f.graph, kGraphPaletteModeAt) = int16(kGraphZoomInTool);
    for (auto _ : state) {
        // A zoom out does not quite undo a zoom in: each run starts from
        // the first limits.
        state.PauseTiming();
        RestoreLimits(f, limits);
        XSync(gDisplay, False);
        state.ResumeTiming();
        for (int32 i = 0; i < kZooms; i++) {
            // As the zoom tool's click reaches the graph through the
            // window's event procedure: drawing goes to the window; what
            // the zoom invalidated is served by the window's update.
            WPortSave save{};
            WSetup(f.window, &save);
            const int32 err = ZoomAtPoint(f.heap, f.graph, kZoomAt, (i & 1) ? int32(kWModShift) : 0, 0);
            WRestore(&save);
            if (err != 0) {
                state.SkipWithError("the zoom failed");
                break;
            }
            WUpdate(f.window);
            XSync(gDisplay, False);
        }
    }
    ObjField<be16>(f.heap, f.graph, kGraphPaletteModeAt) = int16(kGraphCursorTool);
    // The zooms left the graph as a full redraw of it shows it, its line
    // drawn.
    const std::vector<unsigned long> zoomed = f.Pixels(kGraph);
    WInvalRect(f.window, nullptr);
    WUpdate(f.window);
    if (f.Pixels(kGraph) != zoomed) state.SkipWithError("the zooms left stale pixels");
    if (f.CountInk(kPlot, DColorToXColor(0x0000FF)) < 200) state.SkipWithError("the zooms lost the line");
    RestoreLimits(f, limits);
}

void ZoomReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        WPortSave save{};
        WSetup(f.window, &save);
        for (int32 i = 0; i < kZooms; i++) {
            StdGraphImmDraw(f.heap, f.graph, f.Value(), 1, 0, FindHowToDraw(f.heap, f.graph, 4));
            XSync(gDisplay, False);
        }
        WRestore(&save);
    }
}

}  // namespace

BENCHMARK(DragProject)->Name("cursor_drag/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DragReference)->Name("cursor_drag/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZoomProject)->Name("zoom_point/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZoomReference)->Name("zoom_point/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
