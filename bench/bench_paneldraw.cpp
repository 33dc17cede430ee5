// Cost of drawing a panel's numerics against bare Xlib, in the same run on the
// 24-bit screen 0: 200 numeric indicators of a VI that qbvi makes at start
// (each a housing framed in black and filled white around its digital
// display) drawn one by one with oDraw of its controller in a shown window,
// beside XFillRectangle, XDrawRectangle and XDrawString of the same
// rectangles and texts in the same window. Each draw ends in XSync. Runs
// under a private X server.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/benchdisplay.h"
#include "controls/ctlservices.h"
#include "controls/fpimages.h"
#include "controls/paneldraw.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "loader/heapload.h"
#include "loader/loader.h"
#include "loader/loaderstartup.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "tools/vi/qbvi.h"
#include "windows/mainloop.h"
#include "windows/textedit.h"
#include "windows/windupdate.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kNumerics = 200;
constexpr int32 kColumns = 8;
constexpr int16 kCellWidth = 120, kCellHeight = 30;
constexpr int16 kHousingWidth = 100, kHousingHeight = 24;
constexpr int16 kWidth = kColumns * kCellWidth, kHeight = (kNumerics / kColumns) * kCellHeight;

// Where numeric i's housing lies, window-local.
Rect Housing(int32 i) {
    const int16 top = int16((i / kColumns) * kCellHeight), left = int16((i % kColumns) * kCellWidth);
    return Rect{top, left, int16(top + kHousingHeight), int16(left + kHousingWidth)};
}
double ValueOf(int32 i) { return 1.25 * i + 0.5; }

std::string R(const Rect &r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
           std::to_string(r.right);
}

// The VI: one field, controller, indicator, housing (built-in graphic 9,
// black frame, white fill) and digital display with its text record per
// numeric; the field descriptors follow the header block's at byte 6.
std::string Text() {
    std::string t = "name \"Panel.vi\"\nconnector \"connpane(0)\"\n";
    for (int32 i = 0; i < kNumerics; i++) {
        // The value flattened: the double's bits, most significant first.
        const double v = ValueOf(i);
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        char value[32];
        snprintf(value, sizeof value, "%016llX", static_cast<unsigned long long>(bits));
        t += "field f" + std::to_string(i) + " \"{u32, u32, u32, dbl}\" = { uint32 0 0 0 hex \"" + value + "\" }\n";
    }
    t += "type \"dbl\"\npanel\nobject fp 76 rsrc 1 size 76 top\nlist elements";
    for (int32 i = 0; i < kNumerics; i++) t += " d" + std::to_string(i);
    t += "\nlist objects";
    for (int32 i = 0; i < kNumerics; i++) t += " d" + std::to_string(i);
    t += "\nobjword fp 40 object elements\nobjword fp 44 object objects\nobjword fp 56 0xCCCCCC\n";
    for (int32 i = 0; i < kNumerics; i++) {
        const std::string n = std::to_string(i), d = "d" + n, c = "c" + n, h = "h" + n, x = "x" + n;
        const Rect housing = Housing(i);
        const Rect digits{int16(housing.top + 2), int16(housing.left + 2), int16(housing.bottom - 2),
                          int16(housing.right - 2)};
        t += "object " + d + " 18 rsrc 1 size 36\nobjword " + d + " 4 object fp\nobjword " + d + " 20 object " + c +
             "\nobjword " + d + " 28 " + std::to_string(14 + 22 * i) + "\nobjword " + d + " 12 1\n";
        t += "object " + c + " 80 rsrc 1 size 52\nhead " + c + " owner " + d + "\nhead " + c + " bounds " + R(housing) +
             "\nhead " + c + " parts p" + n + "\nobjword " + c + " 40 0xFFFE0000\nobjword " + c + " 36 1\n";
        t += "object " + h + " 9 rsrc 1 size 36\nhead " + h + " owner " + c + "\nhead " + h + " partid 8\nhead " + h +
             " bounds " + R(housing) + "\nobjword " + h + " 24 0xFFF70000\nobjword " + h + " 28 0x000000\nobjword " +
             h + " 32 0xFFFFFF\n";
        t += "object " + x + " 10 rsrc " + std::to_string(100 + 2 * i) + " size 40\nhead " + x + " owner " + c +
             "\nhead " + x + " partid 10\nhead " + x + " bounds " + R(digits) + "\nobjword " + x +
             " 28 0x000000\nobjword " + x + " 32 0x1000000\n";
        t += "list p" + n + " " + x + " " + h + "\ntext " + x + " \"\"\n";
    }
    return t;
}

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_paneldraw: %s\n", what);
    abort();
}

// Serves the X connection and the event queue with one-pass main loops until
// done holds, waiting between passes for the server to send something (at
// most 10 ms a wait). Returns whether done held within timeoutMs.
bool ServeUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XSync(gDisplay, False);
        WMainLoop(0);
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        if (XPending(gDisplay)) continue;
        pollfd p = {XConnectionNumber(gDisplay), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

RsrcFileRefnum gAppFile = kNoRsrcFile;

// The program started on screen 0 with its palette, the engine, the text
// records and the built-in images; the VI made, loaded with its panel, and
// shown in a window whose first update has been served.
struct Fixture {
    ObjHeap heap = nullptr;
    int32 objects = 0;
    int32 dco[kNumerics] = {};
    WindHandle window = nullptr;
    Window xWindow = 0;
    GC gc = nullptr;
    unsigned long black = 0, white = 0;

    Fixture() {
        StartWindows();
        if (gDWindowHooks.depth(nullptr) != 24) Fail("screen 0 is not 24 bits deep");
        AllocateAppPalette(QB_APP_RESOURCE_FILE);
        WInstallLoaderHooks();
        ObjInstallEngineServices();
        CtlInstallServices();
        FPath app = nullptr;
        const std::string appPath = QB_APP_RESOURCE_FILE;
        if (FTextToPath(appPath.data(), int32(appPath.size()), &app) != mgNoErr ||
            ROpenFile(app, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr) != mgNoErr)
            Fail("no application resource file");
        FDisposePath(app);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        BenchArgv args;
        if (LoaderStartUp(3, args.argv, nullptr, nullptr) != mgNoErr) Fail("the engine did not start");
        if (TInitText() != mgNoErr || InitFPImages() != mgNoErr) Fail("no text records or built-in images");

        char tmpl[] = "/tmp/qbbenchpanelXXXXXX";
        if (!mkdtemp(tmpl)) Fail("no folder for the VI");
        const std::string dir = tmpl, file = dir + "/Panel.vi";
        qbvi::Output out;
        std::string error;
        if (!qbvi::BuildVI(file + ".qbvi", Text(), {}, &out, &error)) Fail(error.c_str());
        FILE *f = fopen(file.c_str(), "wb");
        if (!f || fwrite(out.file.data(), 1, out.file.size(), f) != out.file.size() || fclose(f) != 0)
            Fail("the VI file could not be written");
        FPath path = nullptr;
        if (FTextToPath(file.data(), int32(file.size()), &path) != mgNoErr) Fail("no path");
        UHandle vi = nullptr;
        if (!GetInstHandle("Panel.vi"_ps, path, &vi, 0)) Fail("the VI did not load");
        FDisposePath(path);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (LoadFPHeap(vi) != mgNoErr) Fail("the panel did not load");
        heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        if (!heap) Fail("no panel heap");
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        objects = ObjAt<FrontPanelObj>(heap, ext->topObject)->objects;
        if (ListCount(heap, objects) != kNumerics) Fail("the panel does not hold every numeric");
        for (int32 i = 0; i < kNumerics; i++) dco[i] = ListEntry(heap, objects, i);

        const Rect where = {100, 100, int16(100 + kHeight), int16(100 + kWidth)};
        window = WCreate(kWStyleDocWindow, "Panel"_ps, nullptr, &where, 0, 1, 0);
        if (!window) Fail("no window");
        ext->window = reinterpret_cast<UHandle>(window);
        ext->visRect = ToStoredRect(Rect{0, 0, kHeight, kWidth});
        xWindow = (*window)->xWindow;
        // Served until the window is on the screen, nothing waits for its
        // update and no X event is pending (ten seconds at most).
        const bool settled = ServeUntil([&] {
            XWindowAttributes shown{};
            XGetWindowAttributes(gDisplay, xWindow, &shown);
            return shown.map_state == IsViewable && !WAnyInvalid() && !XPending(gDisplay);
        });
        if (!settled) Fail("the window was not shown and drawn");

        XGCValues v{};
        v.graphics_exposures = False;
        v.font = XLoadFont(gDisplay, "fixed");
        gc = XCreateGC(gDisplay, xWindow, GCGraphicsExposures | GCFont, &v);
        black = DColorToXColor(0x000000);
        white = DColorToXColor(0xFFFFFF);
        XSync(gDisplay, False);
        CheckDrawn();
    }

    // Numeric 0 drawn once must show its housing's black frame and white
    // fill and black digits inside: else the benchmark would time nothing.
    void CheckDrawn() {
        WPortSave save{};
        WSetup(window, &save);
        oDraw(heap, dco[0], *ObjAt<FrontPanelObj>(heap, PanelHdrExt(reinterpret_cast<UHandle>(heap))->topObject)
                                ->dataSpace.get(),
              objects, kDrawNormal);
        WRestore(&save);
        XSync(gDisplay, False);
        const Rect r = Housing(0);
        XImage *image = XGetImage(gDisplay, xWindow, r.left, r.top, kHousingWidth, kHousingHeight, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        int inkInside = 0;
        for (int v = 3; v < kHousingHeight - 3; v++)
            for (int h = 3; h < kHousingWidth - 3; h++) inkInside += XGetPixel(image, h, v) == black;
        const bool framed = XGetPixel(image, 0, 0) == black && XGetPixel(image, 4, 2) == white;
        XDestroyImage(image);
        if (!framed || inkInside == 0) Fail("the numeric did not draw");
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void DrawProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        WPortSave save{};
        WSetup(f.window, &save);
        for (int32 i = 0; i < kNumerics; i++) {
            // The data space may move: its address is taken per draw, as
            // the panel root takes it.
            UHandle ds = ObjAt<FrontPanelObj>(f.heap, PanelHdrExt(reinterpret_cast<UHandle>(f.heap))->topObject)
                             ->dataSpace.get();
            oDraw(f.heap, f.dco[i], *ds, f.objects, kDrawNormal);
            XSync(gDisplay, False);
        }
        WRestore(&save);
    }
}

void DrawReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    char texts[kNumerics][32];
    int lengths[kNumerics];
    for (int32 i = 0; i < kNumerics; i++) lengths[i] = snprintf(texts[i], sizeof texts[i], "%.2f", ValueOf(i));
    for (auto _ : state) {
        for (int32 i = 0; i < kNumerics; i++) {
            const Rect r = Housing(i);
            XSetForeground(gDisplay, f.gc, f.white);
            XFillRectangle(gDisplay, f.xWindow, f.gc, r.left + 1, r.top + 1, kHousingWidth - 2, kHousingHeight - 2);
            XSetForeground(gDisplay, f.gc, f.black);
            XDrawRectangle(gDisplay, f.xWindow, f.gc, r.left, r.top, kHousingWidth - 1, kHousingHeight - 1);
            XDrawString(gDisplay, f.xWindow, f.gc, r.right - 8 - 6 * lengths[i], r.bottom - 7, texts[i],
                        lengths[i]);
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("numerics_200/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("numerics_200/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
