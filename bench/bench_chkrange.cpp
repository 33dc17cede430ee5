// Cost of a control's range check: 1,000,000 ChkRange calls on a numeric
// of a panel whose data space holds a range procedure, beside 1,000,000
// calls of that procedure made straight through its data-space slot with
// the control's number. ChkRange adds finding the number, the panel's data
// space and its checks on the way.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/benchstart.h"
#include "controls/rangecheck.h"
#include "exec/execrecords.h"
#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/panelheap.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kCalls = 1000000;
constexpr int32 kNumber = 5;

// The range procedure of a VI's code: control 5 holds 0 to 10.
int32 RangeProc(DataSpace *, intptr_t number, intptr_t, intptr_t value) {
    if (number != kNumber || !value) return 0;
    const double v = *reinterpret_cast<const double *>(value);
    return v < 0 || v > 10 ? 4 : 0;
}

// A panel with a numeric of control number 5, showing a data space whose
// code supplies the range procedure.
struct Panel {
    ObjHeap heap = nullptr;
    int32 numeric = 0;
    UHandle dsh = nullptr;
    Panel() {
        EnsurePlatform(PlatformLevel::support);
        heap = NewObjHeap(4000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
        if (!heap) abort();
        const int32 root = NewVIObjectC(heap, "Front Panel", 0);
        numeric = NewVIObjectC(heap, "Numeric", 0);
        if (!root || !numeric) abort();
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<DDORec>(heap, numeric)->status = (uint32(kNumber) << kControlNumberShift) | 0x100;
        UHandle vi = AZNewHClr(kVIRecordSize);
        dsh = AZNewHClr(int32(sizeof(DataSpace)));
        if (!vi || !dsh) abort();
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        ds->self = dsh;
        ds->viRecord = vi;
        ds->magic = kMagicDATA;
        ds->procs.rngChk = RangeProc;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = dsh;
    }
};

Panel &ThePanel() {
    static Panel p;
    return p;
}

void ChkRangeProject(benchmark::State &state) {
    Panel &p = ThePanel();
    for (auto _ : state) {
        int32 out = 0;
        for (int32 i = 0; i < kCalls; i++) {
            const double v = double(i & 15);
            out += ChkRange(p.heap, p.numeric, &v, 0);
        }
        benchmark::DoNotOptimize(out);
    }
}

void ChkRangeReference(benchmark::State &state) {
    Panel &p = ThePanel();
    for (auto _ : state) {
        int32 out = 0;
        for (int32 i = 0; i < kCalls; i++) {
            const double v = double(i & 15);
            DataSpace *ds = reinterpret_cast<DataSpace *>(*p.dsh);
            out += ds->procs.rngChk(ds, kNumber, 0, reinterpret_cast<intptr_t>(&v));
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(ChkRangeProject)->Name("chkrange/project")->Unit(benchmark::kMillisecond);
BENCHMARK(ChkRangeReference)->Name("chkrange/reference")->Unit(benchmark::kMillisecond);
