// Shared by the panel benchmarks: a VI that qbvi makes at start with 200
// numerics in 8 columns (each a control in a housing with a shaded frame,
// filled white around its digital display, value 1.25 i + 0.5), loaded with
// its panel on the 24-bit screen 0 with the program's palette, the engine,
// the text records and the built-in images, and shown in a window whose
// first update has been served; and that start of the program alone, for
// benchmarks that make their own panel. Runs under a private X server.
#pragma once

#include <poll.h>

#include <chrono>
#include <cerrno>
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

namespace benchpanel {

// Runs step n times with window as the port, an XSync after each, so that
// every step's drawing has reached the server before the next.
template <typename Step>
void StepsInWindow(WindHandle window, int32 n, Step step) {
    WPortSave save{};
    WSetup(window, &save);
    for (int32 i = 0; i < n; i++) {
        step();
        XSync(gDisplay, False);
    }
    WRestore(&save);
}

constexpr int32 kNumerics = 200;
constexpr int32 kColumns = 8;
constexpr int16 kCellWidth = 120, kCellHeight = 30;
constexpr int16 kHousingWidth = 100, kHousingHeight = 24;
constexpr int16 kWidth = kColumns * kCellWidth, kHeight = (kNumerics / kColumns) * kCellHeight;

// Where numeric i's housing lies, window-local.
inline Rect Housing(int32 i) {
    const int16 top = int16((i / kColumns) * kCellHeight), left = int16((i % kColumns) * kCellWidth);
    return Rect{top, left, int16(top + kHousingHeight), int16(left + kHousingWidth)};
}
inline double ValueOf(int32 i) { return 1.25 * i + 0.5; }

inline std::string R(const Rect &r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
           std::to_string(r.right);
}

// The VI: one field, controller, numeric control, housing (built-in graphic 9,
// shaded frame, white fill) and digital display with its text record per
// numeric (count of them, kNumerics unless said); the field descriptors
// follow the header block's at byte 6.
inline std::string Text(int32 count = kNumerics) {
    const int32 kNumerics = count;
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

[[noreturn]] inline void Fail(const char *what) {
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    abort();
}

// Serves the X connection and the event queue with one-pass main loops until
// done holds, waiting between passes for the server to send something (at
// most 10 ms a wait). Returns whether done held within timeoutMs.
inline bool ServeUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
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

// Serves until the window is on the screen, nothing waits for its update
// and no X event is pending (ten seconds at most); fails otherwise.
inline void Settle(Window xWindow) {
    const bool settled = ServeUntil([&] {
        XWindowAttributes shown{};
        XGetWindowAttributes(gDisplay, xWindow, &shown);
        return shown.map_state == IsViewable && !WAnyInvalid() && !XPending(gDisplay);
    });
    if (!settled) Fail("the window was not shown and drawn");
}

// The references' graphics context on the window: the "fixed" font, no
// exposure events from copies.
inline GC NewReferenceGC(Window xWindow) {
    XGCValues v{};
    v.graphics_exposures = False;
    v.font = XLoadFont(gDisplay, "fixed");
    return XCreateGC(gDisplay, xWindow, GCGraphicsExposures | GCFont, &v);
}

inline RsrcFileRefnum gAppFile = kNoRsrcFile;

// The program started on screen 0 with its palette, the engine, the text
// records and the built-in images; fails when a step fails.
inline void StartEngine() {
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
}

// The VI named name (a Pascal string) made by the VI-building tool from
// text in a folder of its own, loaded with its panel into *heap; fails when
// a step fails.
inline UHandle MakeAndLoadVI(const uint8 *name, const std::string &text, ObjHeap *heap) {
    char tmpl[] = "/tmp/qbbenchviXXXXXX";
    if (!mkdtemp(tmpl)) Fail("no folder for the VI");
    const std::string dir = tmpl, file = dir + "/" + std::string(reinterpret_cast<const char *>(name + 1), name[0]);
    qbvi::Output out;
    std::string error;
    if (!qbvi::BuildVI(file + ".qbvi", text, {}, &out, &error)) Fail(error.c_str());
    FILE *f = fopen(file.c_str(), "wb");
    if (!f || fwrite(out.file.data(), 1, out.file.size(), f) != out.file.size() || fclose(f) != 0)
        Fail("the VI file could not be written");
    FPath path = nullptr;
    if (FTextToPath(file.data(), int32(file.size()), &path) != mgNoErr) Fail("no path");
    UHandle vi = nullptr;
    if (!GetInstHandle(name, path, &vi, 0)) Fail("the VI did not load");
    FDisposePath(path);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (LoadFPHeap(vi) != mgNoErr) Fail("the panel did not load");
    *heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    if (!*heap) Fail("no panel heap");
    return vi;
}

// The control of the controller at position i of the panel's objects.
inline int32 PanelControl(ObjHeap heap, int32 i) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    const int32 objects = ObjAt<FrontPanelObj>(heap, ext->topObject)->objects;
    return ObjAt<FPDCORec>(heap, ListEntry(heap, objects, i))->ddo;
}

// The program started as StartEngine does; the VI made, loaded with its panel, and
// (unless makeWindow is false: the benchmark opens its own) shown in a
// window whose first update has been served.
struct PanelFixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    int32 objects = 0;
    int32 dco[kNumerics] = {};
    WindHandle window = nullptr;
    Window xWindow = 0;

    explicit PanelFixture(bool makeWindow = true) {
        StartEngine();
        vi = MakeAndLoadVI("Panel.vi"_ps, Text(), &heap);
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        objects = ObjAt<FrontPanelObj>(heap, ext->topObject)->objects;
        if (ListCount(heap, objects) != kNumerics) Fail("the panel does not hold every numeric");
        for (int32 i = 0; i < kNumerics; i++) dco[i] = ListEntry(heap, objects, i);
        if (!makeWindow) return;

        const Rect where = {100, 100, int16(100 + kHeight), int16(100 + kWidth)};
        window = WCreate(kWStyleDocWindow, "Panel"_ps, nullptr, &where, 0, 1, 0);
        if (!window) Fail("no window");
        ext->window = reinterpret_cast<UHandle>(window);
        ext->visRect = ToStoredRect(Rect{0, 0, kHeight, kWidth});
        xWindow = (*window)->xWindow;
        Settle(xWindow);
    }
};

}  // namespace benchpanel
