// The engine's own records of a front panel: a panel heap is an object heap
// of kind 'FPHP' whose root is the heap-header extension (owner VI, window
// slot ...) and whose top object is the Front Panel object, which names the
// data space the panel shows. Run control, subVI calls, VI records, the
// loader and the panel-object layer read these words through the accessors
// here; what the panel layer does with a panel goes through exec/panelhooks.h.
#pragma once

#include <cstddef>

#include "exec/execrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/storedrecords.h"
#include "types/typeheap.h"

// Class id of the Front Panel object, the top object of every panel heap.
constexpr int32 kClassFrontPanel = 76;

// Object type of the panel's root object.
constexpr uint32 kObjTypeQBCT = FourCC("QBCT");

// The Front Panel object (class 76, the panel root), big-endian like every
// object of a heap: the head every panel object starts with, the words of a
// data display object and of a cluster, then the panel's own words. The
// panel-object layer names the head's and the cluster's fields
// (objects/fpobject.h); the engine reads the flags and the panel's words.
struct FrontPanelObj {
    ube32 flags;               // the head's flags word: kFPRoot... bits (exec/virecbits.h)
    be32 owner;                // 0: the panel root has no owner
    be16 partID;
    be16 partOrd;
    be16 masterPart;
    be16 attachment;
    StoredRect bounds;
    be32 parts;                // List of its parts, 0 when none
    beHandleSlot description;  // never set on the panel root
    ube32 status;
    be32 typeID;
    be32 elements;             // List of the controllers of its controls, in element order
    be32 objects;              // List of its top-level objects, front to back
    beHandleSlot dataSpace;    // the data space the panel shows
    beHandleSlot idleHelpRgn;  // the idle-help region; null when none
    ube32 panelColor;          // the panel's background colour
    be32 hotKeys;              // List of the controls bound to the hot-key slots, 0 when none
    be32 ctrlRangeErr;         // a control is in range error
    be32 indRangeErr;          // an indicator is in range error
    be32 blinks;               // an object of the panel blinks
};
static_assert(sizeof(FrontPanelObj) == 76 && alignof(FrontPanelObj) == 1);
static_assert(offsetof(FrontPanelObj, elements) == 40 && offsetof(FrontPanelObj, dataSpace) == 48);
static_assert(offsetof(FrontPanelObj, hotKeys) == 60 && offsetof(FrontPanelObj, blinks) == 72);

extern "C" {
// The heap-header extension (root object, class 126) of a panel heap; null
// for null or a heap without one.
ObjHeapHdrExtension *PanelHdrExt(UHandle panelHeap);
// The panel's Front Panel object: the object the heap root's top-object
// word names; null when the heap has none.
FrontPanelObj *FPRootObj(UHandle panelHeap);

// The VI's panel heap, loaded first (gLoaderServices.loadPanelHeap) when
// absent; null when it has none.
UHandle GetFPHeap(UHandle vi);
// The data space the panel shows (the Front Panel object's data-space word);
// a heap that is not a panel heap is a broken invariant (null).
UHandle HeapToDS(UHandle panel);
// Makes the panel show dsh (the Front Panel object's data-space word).
void HeapSetShownDS(UHandle panel, UHandle dsh);
// The panel's window (the header's window slot); null while it has none.
UHandle PanelWindow(UHandle panel);
// Whether a control (an indicator) of the panel is in range error: the
// Front Panel object's words; 0 for a panel without one.
int32 FPHasCtrlRangeErr(UHandle panel);
int32 FPHasIndRangeErr(UHandle panel);

// The Front Panel class's load and unload methods, which every object
// layer runs for class 76. Load shows the owner VI's own data space in a
// panel just read (no idle-help region yet) and marks the data space's
// panel-heap and window status; returns mgNoErr. Unload gives the data
// space back (its window status off, its panel-heap status as the VI's
// kVIFlagPanelWithoutHeap says) and frees the idle-help region; returns 0.
// Forget clears both handle words of a stored object whose load does not
// run, so that its unload frees nothing it did not make.
MgErr FPRootLoad(ObjHeap heap, int32 object);
int32 FPRootUnload(ObjHeap heap, int32 object);
void FPRootForget(ObjHeap heap, int32 object);
}

// The root-record words that the panel layers read of a heap, one set for
// all of them. A null heap, or one without a root record, gives null, 0 or
// false.
inline ObjHeapHdrExtension *PanelExt(ObjHeap heap) { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }
// The panel root (the root record's top object).
inline int32 PanelRoot(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext ? int32(ext->topObject) : 0;
}
// The VI that owns the heap.
inline UHandle HeapVI(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext ? ext->vi.get() : nullptr;
}
// The owner VI's execution flags (kVIExec... bits).
inline uint32 HeapExecFlags(ObjHeap heap) {
    const UHandle vi = HeapVI(heap);
    return vi ? VIGetExecFlags(vi) : 0;
}
// Whether the owner VI is in edit mode.
inline bool PanelEditMode(ObjHeap heap) { return (HeapExecFlags(heap) & kVIExecEditMode) != 0; }
// Whether the heap is a panel heap (kind 'FPHP').
inline bool IsPanelHeap(ObjHeap heap) { return heap && uint32((*heap)->kind) == kPanelHeapKind; }
// Whether the panel is a dialog's (a dialog id in the root record).
inline bool IsDialogPanel(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext && ext->dialogID != 0;
}
// The object whose text edit is installed; 0 when none.
inline int32 InstalledTextObj(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext ? int32(ext->installedTextObj) : 0;
}
