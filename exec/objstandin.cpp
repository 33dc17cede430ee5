// Stand-ins for the panel-object layer: the Front Panel root object made in
// the panel heap with the words the engine reads, and the object messages
// and text services recorded for the tests.
#include "exec/objstandin.h"

#include <cstring>

#include "exec/panelstandin.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "types/storedrecords.h"

namespace {

// Makes panel objects by class name, finds a panel's root object, and answers object messages and
// text services mostly by logging them through PanelRecordCall. DPFindID and NewVIObject resolve
// names through the same table, so an object's id and its allocation size come from one row.
// BroadcastReserve reaches each object's oReserve through a callback, with the value carried in a
// thread-local.
struct ClassInfo {
    const char *name;
    int32 id;
    int32 size;
};

constexpr ClassInfo kClasses[] = {
    {"Front Panel", kClassFrontPanel, int32(sizeof(FrontPanelObj))},
    {"List", kClassList, 8},
};

const ClassInfo *FindClass(const char *name) {
    if (!name) return nullptr;
    for (const ClassInfo &c : kClasses)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace

int32 DPFindID(const char *className) {
    const ClassInfo *c = FindClass(className);
    return c ? c->id : 0;
}

int32 NewVIObject(ObjHeap heap, const char *className, uint32) {
    // Logged before the arguments are checked, so a refused request still leaves an entry.
    PanelRecordCall("NewVIObject");
    const ClassInfo *c = FindClass(className);
    if (!heap || !c) return 0;
    return NewObject(heap, c->size, c->id);
}

int32 oInit(ObjHeap, int32 object, const void *, int32) {
    PanelRecordCall("oInit");
    return object;
}

void oReserve(ObjHeap, int32, int32 reserved) {
    PanelRecordCall(reserved ? "oReserve 1" : "oReserve 0");
}

namespace {
// The callback given to BroadcastMsg takes just a heap and an object, so the value travels here;
// BroadcastReserve must set it before broadcasting.
thread_local int32 tReserveValue;
int32 ReserveOne(ObjHeap heap, int32 object) {
    oReserve(heap, object, tReserveValue);
    return 0;
}
}  // namespace

void BroadcastReserve(ObjHeap heap, int32 reserved) {
    if (!heap) return;
    tReserveValue = reserved;
    BroadcastMsg(heap, ReserveOne);
}

void SetReferencedVI(ObjHeap, int32, UHandle) { PanelRecordCall("SetReferencedVI"); }

int32 EnterText(UHandle) {
    PanelRecordCall("EnterText");
    return 0;
}
void EmptyText(UHandle) { PanelRecordCall("EmptyText"); }
void EmptySelection(UHandle) { PanelRecordCall("EmptySelection"); }
void EmptyClipVI(void) { PanelRecordCall("EmptyClipVI"); }
void SetClipVIFromExt(int32) { PanelRecordCall("SetClipVIFromExt"); }

int32 FindPart(ObjHeap, int32, int32, int32) { return 0; }
void ObjPartBounds(ObjHeap, int32, Rect *bounds) {
    PanelRecordCall("ObjPartBounds");
    if (bounds) *bounds = Rect{};
}

FrontPanelObj *FPRootObj(UHandle panelHeap) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    if (!ext) return nullptr;
    const int32 top = ext->topObject;
    // The object must fit whole: with the 24-byte record in a 100-byte handle, 76 is the last
    // offset accepted and 77 gives null.
    if (top <= 0 || top > AZGetHandleSize(panelHeap) - int32(sizeof(FrontPanelObj))) return nullptr;
    return reinterpret_cast<FrontPanelObj *>(*panelHeap + top);
}
