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
// Object messages: unload (gives back the object's external pieces through
// the class's unload method, recorded; a broadcast procedure, returns 0) and
// reserve (1 when the VI becomes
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

// ---- The class registry and the load and unload methods ----
//
// The registry's class indices (1..178) with their names, instance sizes and
// the load (slot 12) and unload (slot 13) method each class has: its own, the
// no-op filler, or the error filler, which reaches the error hook. Objects of
// the stand-in Front Panel class are FrontPanelObj records; every other class
// keeps the words its methods touch at these byte offsets (big-endian):

// Every panel object: the flags word and the part id.
constexpr int32 kObjFlagsAt = 0;
constexpr int32 kObjPartIDAt = 8;
// A cosmetic's image reference; a label's text record; a multi-label's
// string-list word; a multi-cosmetic's int16 image count, then its image
// references (4 bytes each; big multi-cosmetics use 20-byte entries with the
// reference in their last word) from kMultiCosmImagesAt.
constexpr int32 kCosmImageAt = 24;
constexpr int32 kLabelTextAt = 36;
constexpr int32 kMultiLabelListAt = 44;
constexpr int32 kMultiCosmCountAt = 36;
constexpr int32 kMultiCosmImagesAt = 40;
// A data display object's description (a handle slot; in a stored panel any
// non-zero word means the object has one) and type ID.
constexpr int32 kDDODescriptionAt = 28;
// The value and type offsets (data-space offset, offset of the descriptor in
// the data-space type map) of each data class, and their other words.
constexpr int32 kFPDCOFlagsAt = 0;    // int16
constexpr int32 kFPDCOValueAt = 24, kFPDCOTypeAt = 28;
constexpr int32 kNumValueAt = 44, kNumTypeAt = 48;
constexpr int32 kSlideImageAt = 52;
constexpr int32 kRingItemsValueAt = 60, kRingItemsTypeAt = 64;
constexpr int32 kArrayValueAt = 52, kArrayTypeAt = 56;
constexpr int32 kTableValueAt = 40, kTableTypeAt = 44, kTableFontsAt = 48;
constexpr int32 kListboxValueAt = 40, kListboxTypeAt = 44;
constexpr int32 kGraphValueAt = 44, kGraphTypeAt = 48;
constexpr int32 kGraphThirdValueAt = 52, kGraphThirdTypeAt = 56;
constexpr int32 kGraphImageAt = 60;
constexpr int32 kGraphSecondTypeAt = 68, kGraphSecondValueAt = 76;
constexpr int32 kGraphKindAt = 98;    // int16
constexpr int32 kPictImageAt = 40;
constexpr int32 kScaleValueAt = 28, kScaleTypeAt = 32;

// Error hook of the error filler: answers the failed method call.
typedef int32 (*ObjErrorHook)(ObjHeap heap, int32 object);

extern "C" {
// The registry's name of a class index; null for an index that holds no
// class.
const char *ObjClassName(DpID id);
// Whether objects of the class can live in a loaded panel heap: a class of
// the registry whose load and unload slots hold a method or the no-op filler.
bool ObjClassLoadable(DpID id);
// The smallest object the class's load and unload methods may be given (its
// instance size; 0 for a class whose methods read no word).
int32 ObjClassMinSize(DpID id);

// Installs the single error hook (a second one is a broken invariant) and
// removes it; whether one is installed.
void ReserveErrorMethod(ObjErrorHook hook);
void ReleaseErrorMethod(void);
bool ErrorMethodReserved(void);
// The error filler: prints the object's class, VI and heap, then answers
// with the hook's value; without a hook it is a broken invariant (0).
int32 ErrorMethod(ObjHeap heap, int32 object);

// The running resource-id counter of panel pieces: SetRsrcCounter sets it
// to an object's base, and each GetRsrcCounter returns the next id.
void SetRsrcCounter(int32 base);
int32 GetRsrcCounter(void);

// Class methods: load has the object fetch its pieces from the panel's
// resource file (the root's resource-file word) and fix its data offsets;
// unload gives the pieces back. Returns: load: mgNoErr; the failing piece's
// error; mgErrArg for a data offset outside the VI's data space; the error
// hook's answer for a class without a load method. Unload returns 0.
MgErr oLoad(ObjHeap heap, int32 object);
// Clears the words of an object that name loaded pieces (descriptions,
// images, text records, lists, the Front Panel's data space and region): a
// stored panel's object whose load method is not called keeps none, so that
// its unload method frees nothing it did not load.
void ObjForgetPieces(ObjHeap heap, int32 object);

// Sends action to the object (recorded as "oDoit"); params may be null.
// Returns the reply set with ObjSetDoitReply (0 by default).
int32 oDoit(ObjHeap heap, int32 object, int32 action, void *params);
void ObjSetDoitReply(int32 reply);

// Services of the panel layer that loading a heap asks for, recorded:
// resets the heap's undo state (the root's undo words cleared), forgets the
// custom image table's resource ids, and registers the panel's blinking
// objects with the blink timer.
void InitBkUpState(ObjHeap heap);
void ClearCustomImageIDs(ObjHeap heap);
void UpdateBlinkTimeRec(ObjHeap heap);
}
