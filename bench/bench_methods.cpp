// "Get Control Value" through the VI server beside its plain form: the
// method run by VIRefDoMethod on a reference to a VI in memory whose panel
// holds an array control "Data" of 10,000 doubles, beside flattening the
// same control's operate data into the same string with FlattenInQBStr2.
// The method finds the control by its label, checks its descriptor, takes
// its transfer lock and flattens; the reference does only the last.
// Runs under a private X server (the label is a text record).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/benchstart.h"
#include "exec/dataspace.h"
#include "exec/dcotransfer.h"
#include "exec/execrecords.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loaderstartup.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/methods.h"
#include "server/viref.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/wstartup.h"

namespace {

constexpr int32 kElements = 10000;
constexpr const char kName[] = "Data";

struct Fixture {
    UHandle vi = nullptr;
    VIRef ref = 0;
    ObjHeap heap = nullptr;
    UHandle ds = nullptr;
    int32 root = 0;
    TypeID type = 0;
    int32 valueAt = 0;

    Fixture() {
        StartWindows();
        if (TInitText() != mgNoErr) abort();
        BenchArgv args;
        if (LoaderStartUp(3, args.argv, nullptr, nullptr) != mgNoErr || InitAppServer() != mgNoErr) abort();
        ExecInstallDSHost();
        static const uint8 kVIName[] = "\x08" "Bench.vi";
        vi = NewVICore(kVIKindStandard, kVIName, -1);
        if (!vi) abort();
        BuildPanel();
        if (VIRefGetByName(kThisAppRef, kVIName, nullptr, kVIRefNative | kVIRefLocal, nullptr, &ref, nullptr,
                           nullptr, nullptr) != mgNoErr)
            abort();
    }

    int32 New(DpID id, int32 size = 0) {
        const int32 n = DPDescriptor(id)->instanceSize;
        const int32 o = NewObject(heap, n > size ? n : size, id);
        if (!o) abort();
        return o;
    }
    void AddPart(int32 owner, int32 part, int32 partID) {
        ObjAt(heap, part)->owner = owner;
        ObjAt(heap, part)->partID = int16(partID);
        int32 list = ObjAt(heap, owner)->parts;
        if (!list) list = NewObject(heap, 16, kClassList);
        if (ObjListInsert(heap, &list, part, 0x7FFFFFFF) != mgNoErr) abort();
        ObjAt(heap, owner)->parts = list;
    }
    TypeID Type(const char *notation) {
        uint8 td[64];
        if (TDBuildFromNotation(notation, td, int32(sizeof td)) <= 0) abort();
        return MakeTypeIDFromPtr(heap, td);
    }

    // The panel: its root, whose control list holds one controller of an
    // array control labelled "Data" (element: a numeric), the controller's
    // area (a transfer head, then the array's handle) in the panel's data
    // space, the array filled with 0.5 i.
    void BuildPanel() {
        heap = NewObjHeap(4096, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
        if (!heap) abort();
        root = New(kClassFrontPanel);
        ObjHeapHdrExtension *ext = ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root);
        ext->topObject = root;
        ext->vi = vi;
        ObjAt<FrontPanelObj>(heap, root)->elements = NewObject(heap, 16, kClassList);
        ds = DSNewHClr(int32(sizeof(DataSpace)));
        if (!ds) abort();
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;

        const int32 array = New(kClassArray, int32(sizeof(ArrayRec)));
        const int32 element = New(kClassNumeric);
        ObjAt<DDORec>(heap, element)->typeID = Type("dbl");
        ObjAt(heap, element)->owner = array;
        ObjAt<ArrayRec>(heap, array)->element = element;
        const int32 label = New(kClassLabel);
        AddPart(array, label, kPartLabel);
        const Rect r{0, 0, 16, 80};
        TH text = TNew(&r, 0, kName, int32(strlen(kName)), gMGConfigSettings.appFont, 0, 0xFFFFFF);
        if (!text) abort();
        ObjAt<LabelRec>(heap, label)->text = reinterpret_cast<UHandle>(text);

        type = Type("[]dbl");
        const int32 dco = New(kClassFPDCO);
        FPDCORec *d = ObjAt<FPDCORec>(heap, dco);
        d->dco.typeID = type;
        d->dco.owner = root;
        d->ddo = array;
        ObjAt<DDORec>(heap, array)->typeID = type;
        ObjAt(heap, array)->owner = dco;
        const int32 old = DSGetHandleSize(ds);
        const int32 area = (old + 15) / 16 * 16;
        if (DSSetHandleSize(ds, area + 16 + 8) != mgNoErr) abort();
        memset(*ds + old, 0, size_t(area + 16 + 8 - old));
        ObjAt<FPDCORec>(heap, dco)->dataOffset = area;
        valueAt = AlignDatum(PanelTypeTD(heap, type), area + kDCOTransferHeadSize);
        int32 list = ObjAt<FrontPanelObj>(heap, root)->elements;
        if (ObjListInsert(heap, &list, dco, 0x7FFFFFFF) != mgNoErr) abort();
        ObjAt<FrontPanelObj>(heap, root)->elements = list;
        VISetPanelHeap(vi, reinterpret_cast<UHandle>(heap));

        if (NumericArrayResize(numFloat64, 1, *ds + valueAt, kElements) != mgNoErr) abort();
        UHandle values = reinterpret_cast<HandleSlot *>(*ds + valueAt)->get();
        const int32 n = kElements;
        memcpy(*values, &n, 4);
        for (int32 i = 0; i < n; i++) {
            const double v = 0.5 * i;
            memcpy(*values + 8 + 8 * i, &v, 8);
        }
    }
};

Fixture &Bench() {
    static Fixture f;
    return f;
}

// A DS string handle in a 4-byte slot.
struct StringSlot {
    HandleSlot slot;
    explicit StringSlot(const char *text) {
        const int32 n = int32(strlen(text));
        UHandle h = DSNewHClr(4 + n);
        if (!h) abort();
        memcpy(*h, &n, 4);
        memcpy(*h + 4, text, size_t(n));
        slot = HandleSlot(h);
    }
    ~StringSlot() { DSDisposeHandle(slot.get()); }
};

constexpr int32 kFlatSize = 4 + 8 * kElements;

void BM_Method(benchmark::State &state) {
    Fixture &f = Bench();
    StringSlot result(""), name(kName);
    AttrVectorEntry vector[2] = {{1, 0, &result.slot}, {0, 0, &name.slot}};
    for (auto _ : state) {
        if (VIRefDoMethod(f.ref, kVIMethodGetControlValue, 2, vector, kVIRefLocal, nullptr, nullptr, nullptr) !=
            mgNoErr)
            abort();
        benchmark::DoNotOptimize(**result.slot.get());
    }
    if (DSGetHandleSize(result.slot.get()) < 4 + kFlatSize) abort();
}
BENCHMARK(BM_Method)->Name("getcontrolvalue/10000_dbl/project");

void BM_Flatten(benchmark::State &state) {
    Fixture &f = Bench();
    StringSlot result("");
    ConstTDPtr td = PanelTypeTD(f.heap, f.type);
    for (auto _ : state) {
        if (FlattenInQBStr2(result.slot.get(), td, *f.ds + f.valueAt, 0) != mgNoErr) abort();
        benchmark::DoNotOptimize(**result.slot.get());
    }
    if (DSGetHandleSize(result.slot.get()) < 4 + kFlatSize) abort();
}
BENCHMARK(BM_Flatten)->Name("getcontrolvalue/10000_dbl/reference");

}  // namespace
