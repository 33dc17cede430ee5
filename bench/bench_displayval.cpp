// Cost of showing a new value in a numeric indicator: 10,000 UpdateDCODisplay
// of a double into a numeric with its digital display on a shown window of
// the 24-bit screen, beside XFillRectangle and XDrawString of the same texts
// in the same place. The display flushes after every update (the
// "flushDrawing" default), so the reference flushes after every text too;
// each run ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"

#include "graphics/xdoor.h"
#include "bench/benchxtext.h"

namespace {

constexpr int32 kUpdates = 10000;
constexpr Rect kText = {20, 20, 40, 140};

WindHandle gWindow = nullptr;
ObjHeap gHeap = nullptr;
int32 gDCO = 0;
XTextCells gReference;  // the reference's way to show a text
std::vector<double> gValues;
std::vector<std::string> gTexts;

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartTextWindows(QB_APP_RESOURCE_FILE);
        if (InitDataTypeMgr() != mgNoErr) abort();
        CtlInstallServices();
        const Rect bounds = {50, 50, 250, 250};
        gWindow = WCreate(kWStyleDocWindow, "Values"_ps, nullptr, &bounds, 0, 1, 0);
        if (!gWindow || !(*gWindow)->xWindow) abort();

        // A panel of one numeric indicator (a double) whose digital display
        // is a text record; no data space: the values come from outside.
        UHandle vi = AZNewHClr(kVIRecordSize);
        if (RegisterVI(vi) != mgNoErr) abort();
        gHeap = NewObjHeap(2000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
        if (!gHeap) abort();
        const int32 root = NewObject(gHeap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel);
        ObjHeapHdrExtension *ext = ObjAt<ObjHeapHdrExtension>(gHeap, (*gHeap)->root);
        ext->topObject = root;
        ext->vi = vi;
        ext->window = reinterpret_cast<UHandle>(gWindow);
        ext->visRect = StoredRect{-32767, -32767, 32767, 32767};
        uint8 td[16];
        const int32 n = TDBuildFromNotation("dbl", td, int32(sizeof td));
        if (n <= 0) abort();
        const TypeID type = MakeTypeIDFromPtr(gHeap, td);
        gDCO = NewObject(gHeap, DPDescriptor(kClassFPDCO)->instanceSize, kClassFPDCO);
        const int32 numeric = NewObject(gHeap, DPDescriptor(kClassNumeric)->instanceSize, kClassNumeric);
        const int32 text = NewObject(gHeap, DPDescriptor(kClassLabel)->instanceSize, kClassLabel);
        const int32 parts = NewObject(gHeap, 16, kClassList);
        int32 list = parts;
        if (ObjListInsert(gHeap, &list, text, 0) != mgNoErr) abort();
        FPDCORec *d = ObjAt<FPDCORec>(gHeap, gDCO);
        d->dco.typeID = type;
        d->dco.owner = root;
        d->ddo = numeric;
        DDORec *num = ObjAt<DDORec>(gHeap, numeric);
        num->typeID = type;
        num->head.owner = gDCO;
        num->head.parts = list;
        num->head.bounds = StoredRect{kText.top, kText.left, kText.bottom, kText.right};
        FPObject *label = ObjAt(gHeap, text);
        label->owner = numeric;
        label->partID = int16(kPartNumText);
        label->bounds = StoredRect{kText.top, kText.left, kText.bottom, kText.right};
        TH record = TNew(&kText, 0, "", 0, gMGConfigSettings.appFont, 0x000000, 0xFFFFFF);
        if (!record) abort();
        ObjAt<LabelRec>(gHeap, text)->text = reinterpret_cast<UHandle>(record);

        for (int32 i = 0; i < kUpdates; i++) {
            const double v = i * 0.25 - 1000.0;
            char buf[64];
            const int32 len = NumToText(&v, numFloat64, 0, buf, int32(sizeof buf));
            gValues.push_back(v);
            gTexts.emplace_back(buf, size_t(len));
        }

        gReference.Open((*gWindow)->xWindow);
        XSync(gDisplay, False);
    });
}

// The number of black pixels in the digital display's rectangle of the window.
int32 InkInText() {
    XSync(gDisplay, False);
    XImage *img = XGetImage(gDisplay, (*gWindow)->xWindow, kText.left, kText.top, 120, 20, AllPlanes, ZPixmap);
    if (!img) return -1;
    int32 ink = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 120; x++) ink += XGetPixel(img, x, y) == gReference.black;
    XDestroyImage(img);
    return ink;
}

void DisplayProject(benchmark::State &state) {
    Setup();
    const double probe = 8888.0;
    UpdateDCODisplay(gHeap, gDCO, nullptr, &probe);
    if (InkInText() <= 0) state.SkipWithError("the display drew no text");
    for (auto _ : state) {
        bool failed = false;
        for (int32 i = 0; i < kUpdates && !failed; i++)
            failed = UpdateDCODisplay(gHeap, gDCO, nullptr, &gValues[size_t(i)]) != 0;
        if (failed) {
            state.SkipWithError("a display failed");
            break;
        }
        XSync(gDisplay, False);
    }
}

void DisplayReference(benchmark::State &state) {
    Setup();
    const Window w = (*gWindow)->xWindow;
    for (auto _ : state) {
        for (int32 i = 0; i < kUpdates; i++) {
            const std::string &s = gTexts[size_t(i)];
            gReference.Draw(w, kText.left, kText.top, 120, 20, s);
            XFlush(gDisplay);
        }
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(DisplayProject)->Name("numericdisplay/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DisplayReference)->Name("numericdisplay/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
