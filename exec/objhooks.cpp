// The defaults of the engine's table of panel-object services: the classes
// of the engine's own panel records, whose objects have no pieces; every
// other message has nothing to do.
#include "exec/objhooks.h"

#include <cstring>

#include "exec/panelrecords.h"
#include "platform/qberrors.h"
#include "types/storedrecords.h"

namespace {

// One class the defaults know: its id, its registry name, and the instance size newVIObject hands
// to NewObject.
struct OwnClass {
    DpID id;
    const char *name;
    int32 size;
};

constexpr OwnClass kOwnClasses[] = {
    {kClassList, "List", 8},
    {kClassFrontPanel, "Front Panel", int32(sizeof(FrontPanelObj))},
    {kClassObjHeapHdrExt, "ObjHeapHdrExtension", kObjHeapHdrExtSize},
};

const OwnClass *ClassByName(const char *name) {
    if (!name) return nullptr;
    for (const OwnClass &c : kOwnClasses)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

const OwnClass *ClassByID(DpID id) {
    for (const OwnClass &c : kOwnClasses)
        if (c.id == id) return &c;
    return nullptr;
}

// An object's offset points just past its header, so the class id is read kObjHeaderSize bytes
// before it. The heap must be non-null and object a real object's offset, since neither is checked
// here.
DpID ClassOf(ObjHeap heap, int32 object) {
    return reinterpret_cast<const ObjHeader *>(*reinterpret_cast<UHandle>(heap) + object - kObjHeaderSize)->dpID;
}

// Carries the reserved value to ReserveOne, because a broadcast procedure receives only the heap
// and the object.
thread_local int32 tReserved;

// Calls through the service table rather than the default below, so an oReserve registered by the
// object layer is reached even while broadcastReserve is still the default.
int32 ReserveOne(ObjHeap heap, int32 object) {
    gObjectServices.oReserve(heap, object, tReserved);
    return 0;
}

}  // namespace

namespace obj_defaults {

// The heap-header extension answers 0 like an unknown name, matching newVIObject, which refuses to
// create one: "List" gives kClassList, "ObjHeapHdrExtension" gives 0.
int32 dpFindID(const char *className) {
    const OwnClass *c = ClassByName(className);
    return c && c->id != kClassObjHeapHdrExt ? c->id : 0;
}

int32 newVIObject(ObjHeap heap, const char *className, uint32) {
    const OwnClass *c = ClassByName(className);
    if (!heap || !c || c->id == kClassObjHeapHdrExt) return 0;
    return NewObject(heap, c->size, c->id);
}

int32 oInit(ObjHeap, int32 object, const void *, int32) { return object; }

int32 oUnload(ObjHeap heap, int32 object) {
    return ClassOf(heap, object) == kClassFrontPanel ? FPRootUnload(heap, object) : 0;
}

void oReserve(ObjHeap, int32, int32) {}

void broadcastReserve(ObjHeap heap, int32 reserved) {
    if (!heap) return;
    // Must be set before the broadcast starts, as ReserveOne reads it for each object.
    tReserved = reserved;
    BroadcastMsg(heap, ReserveOne);
}

void setReferencedVI(ObjHeap, int32, UHandle) {}
bool objRefersToVI(ObjHeap, int32) { return false; }
int32 findPart(ObjHeap, int32, int32, int32) { return 0; }

void objPartBounds(ObjHeap, int32, Rect *bounds) {
    if (bounds) *bounds = Rect{};
}

const char *objClassName(DpID id) {
    const OwnClass *c = ClassByID(id);
    return c ? c->name : nullptr;
}

bool objClassLoadable(DpID id) { return ClassByID(id) != nullptr; }

// Only the Front Panel's load and unload work on the object's contents here, so the other classes
// need no minimum.
int32 objClassMinSize(DpID id) { return id == kClassFrontPanel ? int32(sizeof(FrontPanelObj)) : 0; }

// The loader asks only for loadable classes; any other has no method here.
MgErr oLoad(ObjHeap heap, int32 object) {
    // A List or a heap-header extension succeeds with nothing fetched; a class outside kOwnClasses
    // gives mgErrArg.
    const DpID id = ClassOf(heap, object);
    if (id == kClassFrontPanel) return FPRootLoad(heap, object);
    return ClassByID(id) ? mgNoErr : mgErrArg;
}

void objForgetPieces(ObjHeap heap, int32 object) {
    if (ClassOf(heap, object) == kClassFrontPanel) FPRootForget(heap, object);
}

MgErr checkPanelHeap(ObjHeap) { return mgNoErr; }

int32 oDoit(ObjHeap, int32, int32, void *) { return kDoitNotDone; }

void initBkUpState(ObjHeap heap) {
    // A heap for which PanelHdrExt gives null has no undo words to clear and is left alone.
    if (ObjHeapHdrExtension *root = PanelHdrExt(reinterpret_cast<UHandle>(heap))) {
        root->undoState = 0;
        root->backupHeap = 0;
        root->backupTable = 0;
    }
}

void clearCustomImageIDs(ObjHeap) {}
void updateBlinkTimeRec(ObjHeap) {}

}  // namespace obj_defaults

QB_HOOK_DEFINE(ObjectServices, Obj, QB_OBJECT_SERVICES, obj_defaults)
