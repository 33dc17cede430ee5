// Cost of the class registry's dispatch and of the check of a stored panel.
// "getrect": 10 million oGetRect calls through the dispatcher on labels and
// cosmetics, beside the same calls made to the class method directly.
// "panelcheck": the check of a panel of 200 controls (each a controller, a
// numeric and its label), beside ValidateObjHeap of the same heap, which
// the load runs first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/benchstart.h"
#include "exec/panelrecords.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/panelheap.h"

namespace {

constexpr int32 kCalls = 10000000;
constexpr int32 kControls = 200;

be32 &W(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*heap) + object + at);
}

int32 List(ObjHeap heap, const std::vector<int32> &entries) {
    const int32 list = NewObject(heap, int32(4 + 4 * std::max<size_t>(1, entries.size())), kClassList);
    if (!list) abort();
    W(heap, list, 0) = int32(entries.size());
    for (size_t i = 0; i < entries.size(); i++) W(heap, list, int32(4 + 4 * i)) = entries[i];
    return list;
}

int32 Make(ObjHeap heap, const char *name) {
    const int32 object = NewVIObjectC(heap, name, 0);
    if (!object) abort();
    return object;
}

// A panel of kControls controls.
ObjHeap MakePanel() {
    EnsurePlatform(PlatformLevel::support);
    ObjHeap heap = NewObjHeap(1 << 16, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    if (!heap) abort();
    const int32 root = Make(heap, "Front Panel");
    std::vector<int32> controllers;
    for (int32 i = 0; i < kControls; i++) {
        const int32 dco = Make(heap, "FrontPanelDataController"), num = Make(heap, "Numeric");
        const int32 label = Make(heap, "Label");
        const int32 parts = List(heap, {label});
        W(heap, dco, offsetof(FPDCORec, dco.owner)) = root;
        W(heap, dco, offsetof(FPDCORec, ddo)) = num;
        W(heap, num, offsetof(FPObject, owner)) = dco;
        W(heap, num, offsetof(FPObject, parts)) = parts;
        W(heap, label, offsetof(FPObject, owner)) = num;
        controllers.push_back(dco);
    }
    const int32 elements = List(heap, controllers), objects = List(heap, controllers);
    W(heap, root, offsetof(FrontPanelObj, elements)) = elements;
    W(heap, root, offsetof(FrontPanelObj, objects)) = objects;
    W(heap, (*heap)->root, offsetof(ObjHeapHdrExtension, topObject)) = root;
    if (CheckPanelHeap(heap) != mgNoErr || ValidateObjHeap(heap) != mgNoErr) abort();
    return heap;
}

// Sixteen cosmetics and labels whose bounds the calls read.
struct Cosmetics {
    ObjHeap heap;
    std::vector<int32> objects;
    Cosmetics() {
        EnsurePlatform(PlatformLevel::support);
        heap = NewObjHeap(4000, kPanelHeapKind, 0, 0);
        if (!heap) abort();
        for (int32 i = 0; i < 16; i++) objects.push_back(Make(heap, i % 2 ? "Label" : "Cosmetic"));
    }
};

Cosmetics &TheCosmetics() {
    static Cosmetics c;
    return c;
}

// kCalls calls of getRect on the cosmetics in turn: the project's dispatch
// (oGetRect) or the method called directly.
template <int32 (*getRect)(ObjHeap, int32, Rect *, int32)>
void GetRectCalls(benchmark::State &state) {
    Cosmetics &c = TheCosmetics();
    Rect r{};
    for (auto _ : state) {
        int32 sum = 0;
        for (int32 i = 0; i < kCalls; i++) sum += getRect(c.heap, c.objects[i & 15], &r, 0);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(r);
    }
}

ObjHeap ThePanel() {
    static ObjHeap heap = MakePanel();
    return heap;
}

void PanelCheckProject(benchmark::State &state) {
    ObjHeap heap = ThePanel();
    for (auto _ : state) benchmark::DoNotOptimize(CheckPanelHeap(heap));
}

void PanelCheckReference(benchmark::State &state) {
    ObjHeap heap = ThePanel();
    for (auto _ : state) benchmark::DoNotOptimize(ValidateObjHeap(heap));
}

}  // namespace

BENCHMARK(GetRectCalls<oGetRect>)->Name("getrect/project")->Unit(benchmark::kMillisecond);
BENCHMARK(GetRectCalls<CosmOGetRectMethod>)->Name("getrect/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelCheckProject)->Name("panelcheck/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(PanelCheckReference)->Name("panelcheck/reference")->Unit(benchmark::kMicrosecond);
