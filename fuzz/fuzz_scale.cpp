// Fuzz target of scales: a scale part whose record (limits, increments,
// mapping, multiplier, angles, pixel range), object flags, label format,
// marker list (count word included, which may claim more entries than the
// list holds) and part sizes come from the input, in a panel heap of its
// own. The scale's labels are spaced (LabelCalc, after a change and with a
// typed value), its positions walked in modes 0 and 1, it is laid out
// (ScaleCalcBBox) and hit-tested, and values from the input go through every
// mapping routine. A walk must end and every pixel must lie in range. Seeds
// are the records of slides and knobs. Built with libFuzzer under clang,
// replayed over the corpus by fuzz_replay.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/ctlservices.h"
#include "exec/panelrecords.h"
#include "fuzz/fuzzparts.h"
#include "fuzz/fuzzsupport.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/scale.h"
#include "graphs/scalesup.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "platform/objheap.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/datamgr.h"
#include "types/storedrecords.h"

namespace {

constexpr int32 kRecordAt = 64;
constexpr int32 kMaxMarkers = 64;

int32 gPositions;
int32 Count(ObjHeap, int32, ScaleLoopRec *rec) {
    if (rec->index < 0) abort();
    gPositions++;
    return 0;
}

// A part's bounds of h by w at the origin.
StoredRect Size(int32 h, int32 w) { return StoredRect{0, 0, int16(h), int16(w)}; }

void CheckPixel(int16 px) {
    if (px != kScaleNoPixel && (px < -kScalePixelLimit || px > kScalePixelLimit)) abort();
}

void RunScale(FuzzInput &in) {
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    if (!heap) return;
    const int32 root = NewObject(heap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel);
    UHandle ds = DSNewHClr(kRecordAt + kScaleRecordSize);
    UHandle markers = nullptr;
    if (root && ds) {
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;
        const int32 scale = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
        ScaleData s = in.Get<ScaleData>();
        const uint32 flags = in.Get<uint32>();
        const int16 format = in.Get<int16>();
        const uint8 sizes[4] = {in.Get<uint8>(), in.Get<uint8>(), in.Get<uint8>(), in.Get<uint8>()};
        const int32 n = in.Get<uint8>() % (kMaxMarkers + 1);
        const int32 claimed = n + in.Get<uint8>() % 4;
        markers = DSNewHClr(kScaleMarkersFirstAt + n * kScaleMarkerSize);
        if (scale && markers) {
            std::memcpy(*markers, &claimed, 4);
            for (int32 i = 0; i < n; i++) {
                const float64 v = in.Get<float64>();
                const uint32 c = in.Get<uint32>();
                std::memcpy(*markers + kScaleMarkersFirstAt + i * kScaleMarkerSize, &v, 8);
                std::memcpy(*markers + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, &c, 4);
            }
            s.markers = HandleSlot::HandleToSlotValue(markers);
            std::memcpy(*ds + kRecordAt, &s, sizeof s);
            ObjField<be32>(heap, scale, kScaleValueAt) = kRecordAt;
            ObjField<be16>(heap, scale, kScaleFormatAt) = format;
            ObjField<be16>(heap, scale, kScaleEditLabelAt) = -1;
            ObjAt(heap, scale)->flags = flags;
            ObjAt(heap, scale)->bounds = StoredRect{0, 0, 200, 200};
            const bool parts = FuzzAddPart(heap, scale, kClassCosmetic, kPartScaleMarkers, 0, Size(sizes[0] % 40, sizes[1] % 80)) &&
                               FuzzAddPart(heap, scale, kClassCosmetic, kPartScaleTicks, 0, Size(sizes[2] % 16, sizes[3] % 16)) &&
                               FuzzAddPart(heap, scale, kClassCosmetic, kPartScaleMinorTicks, 0, Size(1, 3));
            if (parts) {
                LabelCalc(heap, scale, -2, 0, nullptr);
                const int32 which = in.Get<uint8>() % 4;
                LabelCalc(heap, scale, which, in.Get<float64>(), nullptr);
                for (const int32 mode : {0, kScaleLoopNoPlace}) {
                    gPositions = 0;
                    ScaleLoop(heap, scale, Count, nullptr, nullptr, mode, 0, nullptr);
                    // At most 1003 positions, each with its minor ticks.
                    if (gPositions > 1004 * 1001) abort();
                }
                ScaleCalcBBox(heap, scale);
                const Point pt{in.Get<int16>(), in.Get<int16>()};
                int32 index = 0;
                const int32 hit = ScaleHitTest(heap, scale, &pt, nullptr, &index);
                if (hit != 0 && hit != kPartScaleMarkers && hit != kPartScaleTicks && hit != kPartScaleMinorTicks)
                    abort();
                const int32 ref = ScaleDataRef(heap, scale);
                while (in.More()) {
                    const float64 v = in.Get<float64>();
                    const int32 code = 1 + in.Get<uint8>() % 11;
                    alignas(16) uint8 value[16] = {};
                    std::memcpy(value, &v, 8);
                    int16 px = 0;
                    Map(heap, ref, code, value, 0, 1, &px, 0);
                    CheckPixel(px);
                    // Pinned to the pixel range, which may pass 15000.
                    MapInRange(heap, ref, code, value, &px);
                    if (px != kScaleNoPixel && (px < std::min(s.pixStart, s.pixEnd) || px > std::max(s.pixStart, s.pixEnd)))
                        abort();
                    alignas(16) uint8 back[16] = {};
                    InvMap(heap, ref, code, &px, 0, 1, back, 0);
                    InvMapInRange(heap, ref, code, &px, back);
                    Point p{};
                    RMap(heap, ref, code, in.Get<int16>(), value, &p);
                    float64 angle = 0;
                    InvRMapPoint(heap, ref, &p, &angle);
                    InvRMapAngle(heap, ref, code, v, back);
                }
            }
        }
    }
    if (root) ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
    // The list may have been grown through the record.
    if (ds && DSGetHandleSize(ds) >= kRecordAt + kScaleRecordSize) {
        UHandle now = LoadHandleSlot(*ds + kRecordAt + kScaleMarkersAt);
        if (now && now != markers) DSDisposeHandle(now);
    }
    if (markers) DSDisposeHandle(markers);
    if (ds) DSDisposeHandle(ds);
    DisposeObjHeap(heap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    DSHost host{};
    host.heapToDS = HeapToDS;
    DSSetHost(host);
    CtlInstallServices();
    GraphInstallServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in{data, size};
    RunScale(in);
    return 0;
}
