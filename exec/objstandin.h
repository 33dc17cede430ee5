// The panel-object layer's services that the engine calls, until panel
// objects are built: a small stand-in "Front Panel" root object holding the
// words the engine reads, and the object messages and text and selection
// services, each recorded with PanelRecordCall for the tests.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Class ids of the panel objects the engine makes.
constexpr int32 kClassFrontPanel = 76;

// Object type of the panel's root object.
constexpr uint32 kObjTypeQBCT = FourCC("QBCT");

// Flags of the Front Panel object's flags word.
constexpr uint32 kFPRootNoRunMenu = 0x10;          // the panel takes the default menu bar
constexpr uint32 kFPRootRunStyle = 0x800000;       // the panel shows its run-time style
constexpr uint32 kFPRootForceDisplay = 0x1000000;  // every control's data-space display flag 0x20 set

// The stand-in "Front Panel" object (class 76), the top object of a panel
// heap: big-endian like every object of a heap.
struct FrontPanelObj {
    beHandleSlot dataSpace;    // the data space the panel shows
    beHandleSlot idleHelpRgn;  // the idle-help region; null when none
    ube32 flags;               // kFPRoot... bits
    be32 ctrlRangeErr;         // a control is in range error
    be32 indRangeErr;          // an indicator is in range error
    be32 blinks;               // an object of the panel blinks
};
static_assert(sizeof(FrontPanelObj) == 24 && alignof(FrontPanelObj) == 1);

extern "C" {
// The class index of a class name: "Front Panel" 76, "List" 7; 0 for a name
// the stand-in does not know.
int32 DPFindID(const char *className);
// A new cleared object of the named class in heap, of the class's instance
// size. Returns its offset; 0 for an unknown class or when memory is full.
int32 NewVIObject(ObjHeap heap, const char *className, uint32 objType);
// Builds the object's default parts. Returns the object.
int32 oInit(ObjHeap heap, int32 object, const void *initData, int32 flags);
// Object messages: unload (gives back the object's external pieces; a
// broadcast procedure, returns 0) and reserve (1 when the VI becomes
// reserved or active, 0 when it becomes idle).
int32 oUnload(ObjHeap heap, int32 object);
void oReserve(ObjHeap heap, int32 object, int32 reserved);
// Sends oReserve to every object of the heap.
void BroadcastReserve(ObjHeap heap, int32 reserved);
// Sets the VI a panel object stands for.
void SetReferencedVI(ObjHeap heap, int32 object, UHandle vi);

// Text and selection of a panel: commit the installed text edit (0 when
// none was installed), end text editing, empty the selection.
int32 EnterText(UHandle panelHeap);
void EmptyText(UHandle panelHeap);
void EmptySelection(UHandle panelHeap);
// The clipboard VI: a fresh default data space; the X clipboard's text.
void EmptyClipVI(void);
void SetClipVIFromExt(int32 flag);

// The part of an object with that part id (index 0: the topmost such part)
// and the bounds of an object. The stand-in objects have no parts and no
// bounds: 0, and an empty rectangle.
int32 FindPart(ObjHeap heap, int32 object, int32 partID, int32 partIndex);
void ObjPartBounds(ObjHeap heap, int32 object, Rect *bounds);

// The panel's Front Panel object: the object the heap root's top-object
// word names; null when the heap has none.
FrontPanelObj *FPRootObj(UHandle panelHeap);
}
