// Cost of copying and pasting through the clipboard VI, on the panel of
// bench/benchpanel.h (200 numerics) shown on the 24-bit screen 0: every
// control selected and copied into the clipboard VI (Copy of the Edit
// menu: the objects copied with their types, values and hot keys, the
// clipboard picture drawn and offered on PRIMARY), then the clipboard's
// controls dropped onto another, empty panel as a paste (copied again,
// adopted by its root, given data-space entries); beside ObjToObj of the
// same objects (each control's controller, control, housing, digits and
// parts list) from the panel into the clipboard's heap and from there into
// the other panel's. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchpanel.h"
#include "exec/panelrecords.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "exec/viaccess.h"
#include "objects/actionrec.h"
#include "objects/clipboard.h"
#include "objects/dispatch.h"
#include "objects/drag.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/selection.h"
#include "objects/transact.h"
#include "types/objlist.h"
#include "types/typeheap.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

ObjHeap PanelOf(UHandle vi) { return reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)); }

// Adds the object to the panel's selection.
void Select(ObjHeap heap, int32 object) {
    int32 list = PanelExt(heap)->selection;
    if (!list) list = NewObject(heap, kObjListHeaderSize, kClassList);
    if (!list || ObjListInsert(heap, &list, object, 0x7fffffff) != mgNoErr) Fail("no room to select");
    PanelExt(heap)->selection = list;
}

// The shown panel with every control selected, and an internal VI whose
// panel takes the pastes (emptied between them, as the clipboard is).
struct Fixture : PanelFixture {
    UHandle other = nullptr;
    std::vector<int32> trees;  // every object of the 200 controls' trees

    Fixture() {
        if (!gClipVI) Fail("no clipboard VI");
        static const uint8 kName[] = {5, 'O', 't', 'h', 'e', 'r'};
        other = NewVICore(kVIKindClipboard, kName, -1);
        if (!other || EmptyClipboardTypeVI(other) != mgNoErr) Fail("no other panel");
        for (int32 i = 0; i < kNumerics; i++) {
            const int32 ddo = ObjAt<FPDCORec>(heap, dco[i])->ddo;
            Select(heap, ddo);
            trees.push_back(dco[i]);
            trees.push_back(ddo);
            const int32 parts = ObjAt(heap, ddo)->parts;
            trees.push_back(parts);
            for (int32 k = 0; k < ListCount(heap, parts); k++) trees.push_back(ListEntry(heap, parts, k));
        }
        // Once through, to check that the paste arrives.
        Copy();
        Paste();
        ObjHeap clip = PanelOf(gClipVI), to = PanelOf(other);
        const int32 copied = ListCount(clip, ObjAt<FrontPanelObj>(clip, PanelRoot(clip))->elements);
        const int32 pasted = ListCount(to, ObjAt<FrontPanelObj>(to, PanelRoot(to))->elements);
        if (copied != kNumerics || pasted != kNumerics) {
            fprintf(stderr, "copied %d, pasted %d\n", int(copied), int(pasted));
            Fail("the copy and paste did not place every control");
        }
        EmptyClipboardTypeVI(other);
    }

    void Copy() {
        if (CopySelection(heap, kClipCopy) & kReplyMemFull) Fail("the copy ran out of memory");
    }

    // The clipboard's controls, all selected, dropped onto the other panel's
    // root as a drag from another panel is.
    void Paste() {
        ObjHeap clip = PanelOf(gClipVI), to = PanelOf(other);
        const int32 objects = ObjAt<FrontPanelObj>(clip, PanelRoot(clip))->objects;
        EmptySelection(clip);
        for (int32 i = 0; i < ListCount(clip, objects); i++)
            Select(clip, ObjAt<FPDCORec>(clip, ListEntry(clip, objects, i))->ddo);
        ActionRec rec{};
        rec.drop.dropFlags = kDropIntoTarget;
        FDInitInternal(clip, PanelExt(clip)->selection, 0, &rec.drop.drag);
        rec.drag = rec.drop.drag;
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PutPathSeg(start, PanelRoot(to), kDPGroupPanel, kPathSelf, 0);
        const int32 reply = DoTransaction(to, start, kActDrop, &rec);
        gLastPathSeg = saved;
        if (reply & kReplyMemFull) Fail("the paste ran out of memory");
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void CopyPasteProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        f.Copy();
        f.Paste();
        state.PauseTiming();
        EmptyClipboardTypeVI(f.other);
        state.ResumeTiming();
    }
}

void CopyPasteReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    ObjHeap clip = PanelOf(gClipVI), to = PanelOf(f.other);
    std::vector<int32> inClip(f.trees.size()), inOther(f.trees.size());
    for (auto _ : state) {
        for (size_t i = 0; i < f.trees.size(); i++) inClip[i] = ObjToObj(f.heap, f.trees[i], clip);
        for (size_t i = 0; i < f.trees.size(); i++) inOther[i] = ObjToObj(clip, inClip[i], to);
        benchmark::DoNotOptimize(inOther.data());
        state.PauseTiming();
        for (size_t i = 0; i < f.trees.size(); i++) {
            if (!inClip[i] || !inOther[i]) Fail("ObjToObj ran out of memory");
            DisposeObject(clip, inClip[i]);
            DisposeObject(to, inOther[i]);
        }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(CopyPasteProject)->Name("copy_paste_200/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyPasteReference)->Name("copy_paste_200/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
