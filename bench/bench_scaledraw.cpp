// Cost of drawing a scale against bare Xlib, in the same run on the 24-bit
// screen 0: a vertical scale 0..100 with 11 labels and 51 ticks (a major
// tick every 10, four minor ticks between), its label a text part in the
// monospaced font and its ticks rectangle graphics, drawn 1,000 times with
// oDraw in a shown window, beside XDrawLine of the same 51 ticks and
// XDrawString of the same 11 labels in the same window. Each draw ends in
// XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/benchpanel.h"
#include "controls/paneldraw.h"
#include "controls/picc.h"
#include "graphics/image.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/scalesup.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "types/objlist.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kDraws = 1000;
// Values 0..100 from pixel 560 up to 60: 5 pixels a unit.
constexpr int16 kPixMin = 560, kPixMax = 60;
constexpr int16 kTickLeft = 70, kMajorRight = 80, kMinorLeft = 75;
constexpr int16 kLabelLeft = 20, kLabelRight = 60;
int32 PixelOf(float64 v) { return kPixMin - int32(v * 5); }

int32 NewPart(ObjHeap heap, int32 owner, DpID cls, int32 id, Rect r) {
    const int32 part = NewObject(heap, DPDescriptor(cls)->instanceSize, cls);
    if (!part) Fail("no part");
    FPObject *p = ObjAt(heap, part);
    p->owner = owner;
    p->partID = int16(id);
    p->bounds = ToStoredRect(r);
    int32 list = ObjAt(heap, owner)->parts;
    if (!list && !(list = NewObject(heap, 16, kClassList))) Fail("no parts list");
    if (ObjListInsert(heap, &list, part, 0x7FFFFFFF) != mgNoErr) Fail("no room in the parts list");
    ObjAt(heap, owner)->parts = list;
    return part;
}

// The panel of bench/benchpanel.h with the scale added to its heap, its
// record appended to the panel's data space.
struct Fixture : PanelFixture {
    GC gc = nullptr;
    unsigned long black = 0;
    int32 scale = 0;

    Fixture() {
        GraphInstallServices();
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        const int32 root = ext->topObject;
        UHandle ds = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
        const int32 at = (DSGetHandleSize(ds) + 7) / 8 * 8;
        if (DSSetHandleSize(ds, at + kScaleRecordSize) != mgNoErr) Fail("no room for the scale's record");
        ScaleData s{};
        s.min = 0;
        s.max = 100;
        s.start = 0;
        s.inc = 10;
        s.minorInc = 2;
        s.mult = 1;
        s.pixStart = kPixMin;
        s.pixEnd = kPixMax;
        std::memcpy(*ds + at, &s, sizeof s);

        scale = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
        if (!scale) Fail("no scale");
        ObjAt(heap, scale)->owner = root;
        ObjAt(heap, scale)->flags =
            kScaleLimitLabels | kScaleLimitTicks | kScaleInnerLabels | kScaleInnerTicks | kScaleMinorTicks;
        ObjAt(heap, scale)->bounds = ToStoredRect(Rect{40, kLabelLeft, 580, kMajorRight});
        ObjField<be32>(heap, scale, kScaleValueAt) = at;
        ObjField<be16>(heap, scale, kScaleEditLabelAt) = -1;

        const Rect labelRect{0, kLabelLeft, 14, kLabelRight};
        const int32 label = NewPart(heap, scale, kClassLabel, kPartScaleMarkers, labelRect);
        const Rect view{1, int16(kLabelLeft + 1), 13, int16(kLabelRight - 1)};
        TH text = TNew(&view, kTextKindOneLine, "0", 1, gMonoFont, 0x000000, kDColorNone);
        if (!text) Fail("no label text");
        ObjAt<LabelRec>(heap, label)->text = reinterpret_cast<UHandle>(text);
        for (const auto &[id, left] : {std::pair{kPartScaleTicks, kTickLeft}, std::pair{kPartScaleMinorTicks, kMinorLeft}}) {
            const int32 tick = NewPart(heap, scale, kClassCosmetic, id, Rect{0, left, 1, kMajorRight});
            ImageID image = 0;
            if (ICreatePicc(PiccRect, 0, &image) != mgNoErr) Fail("no tick graphic");
            ObjField<be32>(heap, tick, kCosmImageAt) = int32(image);
            ObjAt<CosmeticRec>(heap, tick)->fore = 0x000000;
            ObjAt<CosmeticRec>(heap, tick)->back = 0x000000;
        }
        gc = NewReferenceGC(xWindow);
        black = DColorToXColor(0x000000);
        XSync(gDisplay, False);
        CheckDrawn();
    }

    void Draw() {
        WPortSave save{};
        WSetup(window, &save);
        oDraw(heap, scale, nullptr, 0, kDrawNormal);
        WRestore(&save);
    }

    // Drawn once, the scale must show the tick at 50 and ink in its label:
    // else the benchmark would time nothing.
    void CheckDrawn() {
        Draw();
        XSync(gDisplay, False);
        XImage *image = XGetImage(gDisplay, xWindow, 0, 0, 100, 600, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        const bool tick = XGetPixel(image, kTickLeft + 2, PixelOf(50)) == black &&
                          XGetPixel(image, kMinorLeft + 2, PixelOf(52)) == black;
        int ink = 0;
        for (int v = PixelOf(50) - 7; v < PixelOf(50) + 7; v++)
            for (int h = kLabelLeft; h < kLabelRight; h++) ink += XGetPixel(image, h, v) == black;
        XDestroyImage(image);
        if (!tick) Fail("the scale's ticks did not draw");
        if (!ink) Fail("the scale's labels did not draw");
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void DrawProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            f.Draw();
            XSync(gDisplay, False);
        }
    }
}

void DrawReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    std::string labels[11];
    for (int32 k = 0; k <= 10; k++) labels[k] = std::to_string(10 * k);
    XSetForeground(gDisplay, f.gc, f.black);
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            for (int32 k = 0; k <= 50; k++) {
                const int32 y = PixelOf(2 * k);
                XDrawLine(gDisplay, f.xWindow, f.gc, k % 5 ? kMinorLeft : kTickLeft, y, kMajorRight - 1, y);
            }
            for (int32 k = 0; k <= 10; k++)
                XDrawString(gDisplay, f.xWindow, f.gc, kLabelLeft + 2, PixelOf(10 * k) + 4, labels[k].data(),
                            int(labels[k].size()));
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("scale_draw_1000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("scale_draw_1000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
