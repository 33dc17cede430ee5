// Cost of the overlap computation of a panel against bare Xlib regions:
// oOverlap of the root of a panel of 200 overlapping controls (each a
// controller, a numeric, its label and its text display), beside one X
// region built of the same rectangles in the same order, each control's and
// part's rectangle tested with XRectInRegion and each part's united into the
// region. Both sides start from an emptied region of their own.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "bench/benchstart.h"
#include "exec/panelrecords.h"
#include "graphics/region.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"

namespace {

// 200 controls at 20 to a row give 10 rows. With steps of 50 and 30 pixels between them, the whole
// grid spans 1010 x 310 pixels.
constexpr int32 kControls = 200;
constexpr int32 kColumns = 20;

// Objects are byte offsets into the heap's block, which is reached through the handle on each
// call. The reference returned is for immediate use, not for keeping across a call that allocates
// in the heap.
be32 &W(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*heap) + object + at);
}

// A list is a count followed by its entries, four bytes each: {label, text} takes 12 bytes, with 2
// at offset 0, label at 4 and text at 8.
int32 List(ObjHeap heap, const std::vector<int32> &entries) {
    const int32 list = NewObject(heap, int32(4 + 4 * entries.size()), kClassList);
    if (!list) abort();
    W(heap, list, 0) = int32(entries.size());
    for (size_t i = 0; i < entries.size(); i++) W(heap, list, int32(4 + 4 * i)) = entries[i];
    return list;
}

int32 Make(ObjHeap heap, const char *name, int32 owner, Rect r) {
    const int32 object = NewVIObjectC(heap, name, 0);
    if (!object) abort();
    W(heap, object, offsetof(FPObject, owner)) = owner;
    ObjAt(heap, object)->bounds = StoredRect{r.top, r.left, r.bottom, r.right};
    return object;
}

// Control i: 60 x 40 pixels every 50 x 30, so that each overlaps its
// neighbours; its label above its text display.
Rect ControlRect(int32 i) {
    // Control 21 is in column 1, row 1, so h = 50, v = 30 and the rectangle is {30, 50, 70, 110}.
    // It shares 10 pixels with the next control on each axis.
    const int16 h = int16((i % kColumns) * 50), v = int16((i / kColumns) * 30);
    return Rect{v, h, int16(v + 40), int16(h + 60)};
}
Rect LabelRect(int32 i) {
    Rect r = ControlRect(i);
    r.bottom = int16(r.top + 12);
    return r;
}
Rect TextRect(int32 i) {
    Rect r = ControlRect(i);
    // The label ends at top + 12 and the text starts at top + 14, so the two parts of one control
    // never overlap each other.
    r.top = int16(r.top + 14);
    return r;
}

struct Panel {
    ObjHeap heap = nullptr;
    int32 root = 0;
    Panel() {
        EnsurePlatform(PlatformLevel::support);
        DInitRegions();
        heap = NewObjHeap(1 << 17, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
        if (!heap) abort();
        root = NewVIObjectC(heap, "Front Panel", 0);
        std::vector<int32> controllers;
        for (int32 i = 0; i < kControls; i++) {
            const int32 dco = NewVIObjectC(heap, "FrontPanelDataController", 0);
            if (!dco) abort();
            W(heap, dco, offsetof(FPDCORec, dco.owner)) = root;
            const int32 num = Make(heap, "Numeric", dco, ControlRect(i));
            W(heap, dco, offsetof(FPDCORec, ddo)) = num;
            const int32 label = Make(heap, "Label", num, LabelRect(i));
            const int32 text = Make(heap, "Label", num, TextRect(i));
            ObjAt(heap, label)->partID = 16;
            ObjAt(heap, text)->partID = 10;
            // Since C++17 the right side of an assignment is evaluated first, so List has finished
            // allocating before W takes the address it writes to.
            W(heap, num, offsetof(FPObject, parts)) = List(heap, {label, text});
            controllers.push_back(dco);
        }
        W(heap, root, offsetof(FrontPanelObj, elements)) = List(heap, controllers);
        W(heap, root, offsetof(FrontPanelObj, objects)) = List(heap, controllers);
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        ext->topObject = root;
        // Nearly the whole int16 range, so that no control falls outside the visible rectangle.
        ext->visRect = StoredRect{-32767, -32767, 32767, 32767};
        if (CheckPanelHeap(heap) != mgNoErr) abort();
    }
};

Panel &ThePanel() {
    static Panel panel;
    return panel;
}

void OverlapProject(benchmark::State &state) {
    Panel &p = ThePanel();
    for (auto _ : state) {
        // The flag is raised again before every call, so that each iteration asks for a new
        // computation instead of reusing the previous one.
        ObjAt(p.heap, p.root)->flags = ObjAt(p.heap, p.root)->flags | kFPObjRedoOverlap;
        benchmark::DoNotOptimize(GetSupCIdleRgn(p.heap, p.root));
    }
    // Byte 8 of the list is its second entry. Control 1 starts at h = 50 while control 0 reaches
    // to 60, so its numeric must carry the overlap flag; otherwise the loop timed no real work.
    if (!(ObjAt(p.heap, ObjAt<FPDCORec>(p.heap, W(p.heap, W(p.heap, p.root, offsetof(FrontPanelObj, objects)), 8))->ddo)
              ->flags &
          kFPObjOverlapped))
        abort();
}

int Test(Region region, const Rect &r) {
    // Xlib returns a code, not a truth value: 0 for outside, 1 for inside, 2 for partly inside.
    return XRectInRegion(region, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
}
void Unite(Region region, const Rect &r) {
    XRectangle x = {r.left, r.top, uint16(r.right - r.left), uint16(r.bottom - r.top)};
    XUnionRectWithRegion(&x, region, region);
}

void OverlapReference(benchmark::State &state) {
    Region region = XCreateRegion(), empty = XCreateRegion();
    int covered = 0;
    for (auto _ : state) {
        // Intersecting with the empty region empties this one in place, so creating and destroying
        // a region stays out of the loop.
        XIntersectRegion(region, empty, region);
        for (int32 i = 0; i < kControls; i++) {
            // The control's whole rectangle is tested but not united. Were it added, the tests of
            // its own label and text would hit every time.
            covered += Test(region, ControlRect(i));
            covered += Test(region, LabelRect(i));
            Unite(region, LabelRect(i));
            covered += Test(region, TextRect(i));
            Unite(region, TextRect(i));
        }
    }
    benchmark::DoNotOptimize(covered);
    XDestroyRegion(region);
    XDestroyRegion(empty);
}

}  // namespace

// Wall-clock time is measured for both sides, so that their figures compare directly.
BENCHMARK(OverlapProject)->Name("overlap/project")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(OverlapReference)->Name("overlap/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();
