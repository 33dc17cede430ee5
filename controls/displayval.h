// Value display: the entry through which every value from outside the editor
// reaches a control (UpdateDCODisplay), the DisplayVal methods of the panel
// classes (slot 39), the backslash-code form of label texts and the redraw
// of a label's text. Used by the execution side's indicator writes, paste,
// datalog retrieval, the VI server, the panel drawing and the tracking code.
#pragma once

#include <cstddef>

#include "controls/ctlmethods.h"
#include "objects/checkreply.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"
#include "windows/wind.h"
#include "windows/textrec.h"

// Class flag bits the displays read (the head's flags word).
constexpr uint32 kLabelShowsCodes = 0x1000000;     // labels: show backslash codes
constexpr uint32 kLabelBeingEdited = 0x20000000;   // labels: the text is the installed text edit
constexpr uint32 kColorBoxTransparentOK = 0x100000;
constexpr uint32 kBoolPressedLook = 0x40000;
constexpr uint32 kArrayShowsSelection = 0x20000;
constexpr uint32 kTextNotEditable = 0x400;
constexpr uint32 kPictSmoothUpdates = 0x10000;
constexpr uint32 kPictEraseFirst = 0x20000;
// The panel root's flags: the panel is kept up to date while closed; a
// tracking operation has narrowed the clip to a part.
constexpr uint32 kFPRootKeepUpToDate = 0x1000000;
constexpr uint32 kFPRootClipNarrowed = 0x200000;

// The status word of data display objects and data controllers.
constexpr uint32 kStatusRangeShown = 0x2000;      // the range display is up to date for this display

// The colour that stands for "transparent" in a colour box's value.
constexpr uint32 kTransparentColor = 0x1000000;

// What the value display asks of other managers, which register their
// own at start-up, with defaults that answer as those do when they have
// nothing to do:
//   objectBlinking(heap, object): 1 when the object blinks now. Default 0.
//   invalVIBounds(vi): recomputes the panel's document bounds. Default:
//     nothing.
//   flushDrawing(): 1 when drawing is pushed to the screen after every
//     update (preference "flushDrawing"). Default 1.
//   pictDrawData(heap, picture, mode), pictDrawImage(heap, picture): redraw
//     a picture control's data or its off-screen image. Default: the display
//     part invalidated, answering 0x20000.
//   slideMoveThumbs(heap, slide, old, new, flags): places and redraws a
//     slide's thumbs and fills. Default: the control's data parts
//     invalidated, answering 0x20000.
#define QB_DISPLAY_SERVICES(X)                                                              \
    X(int32, objectBlinking, (ObjHeap heap, int32 object))                                  \
    X(void, invalVIBounds, (UHandle vi))                                                    \
    X(int32, flushDrawing, (void))                                                          \
    X(int32, pictDrawData, (ObjHeap heap, int32 picture, int32 mode))                       \
    X(int32, pictDrawImage, (ObjHeap heap, int32 picture))                                  \
    X(int32, slideMoveThumbs,                                                               \
      (ObjHeap heap, int32 slide, const void *oldValue, const void *newValue, int32 flags))

QB_HOOK_STRUCT(DisplayServices, QB_DISPLAY_SERVICES);
QB_HOOK_DECLARE(DisplayServices, Display);

extern "C" {
// Shows a new value in a control from outside the editor: in the panel's
// window, or, for a closed panel kept up to date (root flag 0x1000000, or a
// VI that prints at completion) and for heaps of other kinds, in the
// never-shown closed window so that the control's state follows. A closed
// panel nobody needs is skipped. The new value is read under the
// controller's transfer-record lock as a deep copy (DCOValueSnapshot).
// Returns: 0; mgErrMemFull when the display ran out of memory, after the
// control has been invalidated so that the next update repaints it.
// Side effects: a display that invalidated ends the user-interface time
// slice; a display that changed bounds recomputes the panel's bounds.
int32 UpdateDCODisplay(ObjHeap heap, int32 dco, const void *oldValue, const void *newValue);

// Writes text (an LStr) into the text record with every special byte as its
// backslash code, moving the selection with the text it was on.
// Returns: mgNoErr; the memory manager's error (the text unchanged).
MgErr ExpandSlashCodes(const LStr *text, TH record);
// Redraws a label whose text has changed: invalidates it when it is
// overlapped or greyed (0x20000), redraws it whole when an owner blinks,
// else draws its text. Selects all of a dialog label being edited.
// Returns: 0 or 0x20000.
int32 LabelRedrawText(ObjHeap heap, int32 label, int32 beingEdited);

// The panel's closed window: the shell's when it registered one
// (gBoundsServices.closedWindow), else a never-shown window of this layer's
// own, made on first use. Null when no window can be made.
WindHandle DisplayClosedWindow(void);
// For tests: the layer's own closed window is destroyed.
void DisplayDisposeClosedWindow(void);

// ---- DisplayVal methods (slot 39) ----
int32 SupCODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 FPDCOODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 MultiCosmODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 BigMultiCosmODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 LabelODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 MultiLabelODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdClustODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 IndArrODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdNumODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdRingODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdColorNumODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdSlideODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdStringODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdTagODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdPathODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 TypeDefODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 UserItemODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdRampODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdPictODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
int32 StdBoolODisplayValMethod(ObjHeap heap, int32 object, const void *oldValue, const void *newValue);
}

// The DisplayVal methods of the classes above, for CtlInstallServices.
CtlMethodTable CtlDisplayValMethods(void);

// A private copy of a data controller's value, read under the lock of the
// controller's transfer record so that an execution thread writing the value
// at the same time is never seen half-way: CopyData into scratch storage,
// freed (handles included) when the snapshot goes. Used by the displays and
// by the controller's Draw method.
class DCOValueSnapshot {
public:
    // Copies value, a value of the controller's type (typically its operand
    // in the data space; null gives a null snapshot).
    DCOValueSnapshot(ObjHeap heap, int32 dco, const void *value);
    // Copies value, a value of type td (a part of the controller's value,
    // such as a grouped control's), under the same lock; with td null, as
    // above.
    DCOValueSnapshot(ObjHeap heap, int32 dco, const void *value, ConstTDPtr td);
    ~DCOValueSnapshot();
    DCOValueSnapshot(const DCOValueSnapshot &) = delete;
    DCOValueSnapshot &operator=(const DCOValueSnapshot &) = delete;

    // The copy; null when value was null or the copy failed.
    const void *Data() const { return data_; }
    // mgNoErr; mgErrMemFull when the copy could not be made.
    MgErr Error() const { return err_; }

private:
    void Release();
    const uint8 *td_ = nullptr;
    uint8 *data_ = nullptr;
    int32 size_ = 0;
    MgErr err_ = 0;
    alignas(16) uint8 inline_[64];
};

// The address of the controller's operand in the panel's data space (its
// data offset plus the transfer head, aligned for its type), and its
// transfer record into *rec when rec is given; null without a data space or
// for an area outside it.
void *DCOOperandPtr(ObjHeap heap, int32 dco, struct DCOTransferRec **rec);
