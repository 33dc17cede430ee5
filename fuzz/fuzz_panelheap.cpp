// Fuzz target of stored panels: VI images whose panel resources ('FPHP' and
// 'LIfp' with the pieces of the panel's objects) come from the input, loaded
// with their panels through the class registry (fuzz/fuzzviload.h). A panel
// that loads passes the check of a stored panel again and is walked: every
// object's class, ancestry and bounds, and its owners up to the panel root,
// before the VI is closed and purged. Seeds are VI files made by qbvi from
// the panel tests' texts. Built with libFuzzer under clang, replayed over
// the corpus by fuzz_replay.cpp.
#include <vector>

#include "exec/viaccess.h"
#include "fuzz/fuzzviload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/panelheap.h"

namespace {

std::vector<int32> gObjects;

void Collect(ObjHeap, int32 offset, int32) { gObjects.push_back(offset); }

void Fail(const char *what, int32 object) {
    fprintf(stderr, "a loaded panel: %s (object %d)\n", what, int(object));
    abort();
}

// Walks a loaded panel: what the check let through must be safe to use.
void WalkPanel(UHandle vi) {
    UHandle panel = VIGetPanelHeap(vi);
    if (!panel) return;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (CheckPanelHeap(heap) != mgNoErr) Fail("the check refuses what it let load", 0);
    gObjects.clear();
    BroadcastCall(heap, Collect);
    const int32 top = PanelHdrExt(panel)->topObject;
    for (int32 object : gObjects) {
        const DpID id = ObjDpID(heap, object);
        if (!DPClassName(id) || !ObjClassLoadable(id)) Fail("a class a panel cannot hold", object);
        (void)InheritsFrom(heap, object, kClassDDO);
        const uint32 group = DPDescriptor(id)->group;
        if (group == kDPGroupCosmetic && DPSlotHolds(id, kSlotGetRect) == kDPRoleMethod) {
            Rect r{};
            (void)oGetRect(heap, object, &r, 0);
        }
        if (group != kDPGroupCosmetic && group != kDPGroupDDO && group != kDPGroupDCO) continue;
        int32 at = object, depth = 0;
        while (at != top) {
            if (++depth > kObjMaxOwnerDepth) Fail("owners deeper than a path", object);
            at = ObjAt(heap, at)->owner;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzvi::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzvi::TestOne(data, size, WalkPanel);
    return 0;
}
