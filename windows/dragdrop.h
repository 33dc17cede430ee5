// The inter-application services that have nothing behind them on X:
// messages between applications and drag and drop between them. The
// routines exist so that their callers link and run; each gives the result
// that sends its caller down the path for a service that is not available.
// Used by the platform start-up and shut-down and by the window manager.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "windows/eventq.h"
#include "windows/wind.h"

// The codes these services answer with, besides mgErrNotSupported.
enum : MgErr {
    kAMErrUnknownType = 73,  // a message parameter of a type the messages do not carry
};

// The parameter types an inter-application message carries.
constexpr uint32 kAMTypeBoolean = FourCC("LBoo");
constexpr uint32 kAMTypePString = FourCC("PStr");

// A drag reference: the caller's value and the list of drop types the dragged
// items can be given as (an AZ handle of DragTypeList; null for none).
struct DragRefRec {
    intptr_t value;
    UHandle types;
};
typedef DragRefRec **DragRef;

// The drop-type list: a count, then one flag word per item.
struct DragTypeList {
    int32 count;
    int32 flags[1];  // count of them
};
enum : int32 {
    kDragItemText = 0x1,  // the item can be given as text
    kDragItemFile = 0x4,  // the item can be given as a file
};

extern "C" {
// Inter-application messages. Nothing to start or finish: both return x.
int32 AMsgInit(int32 x);
int32 AMsgFinish(int32 x);
// Called around the delivery of a weAppMessage; nothing to do.
void AMResumeMsg(WEvent *event);
void AMFinishMsg(WEvent *event, MgErr result);
// 1: interacting with the user is always allowed.
int32 AMCanInteract(void);
// Returns mgErrNotSupported: no message has parameters.
MgErr AMGetParamPtr(WEvent *message, uint32 keyword, uint32 type, void *data, int32 size);
// Returns kAMErrUnknownType for a type other than kAMTypeBoolean and
// kAMTypePString; mgErrNotSupported for those.
MgErr AMPutParam(WEvent *message, uint32 keyword, uint32 type, const void *data);

// Drag and drop. Nothing to start: returns x.
int32 InitDragManager(int32 x);
// Stores value in the window's drop-target field when the window and its X
// window exist and value is not 0; else leaves it alone.
void RegisterWindAsDropTarget(WindHandle window, intptr_t value);
// Clears the window's drop-target field under the same conditions.
void UnRegisterWindAsDropTarget(WindHandle window);
// Makes a drag reference holding value and an empty drop-type list.
// Returns: mgNoErr; mgErrArg for a null ref; mgErrMemFull when either handle
// cannot be allocated (nothing is left allocated, *ref null).
MgErr CreateDragRef(DragRef *ref, intptr_t value);
// Frees the reference's drop-type list and the reference; null does nothing.
void DisposeDragRef(DragRef ref);
// Sets the drop-type list to one cleared flag word per available item (there
// are none here, so its count becomes 0).
// Returns: mgNoErr; mgErrArg when the reference has no list; the resize's
// error.
MgErr BuildAvailDropTypeList(DragRef ref, int32 x);
// The number of dragged items available: always 0.
int32 DDGetNumberItems(DragRef ref);
// Whether item index can be given as a file (text): its kDragItemFile
// (kDragItemText) flag. A missing list or an index outside the list is an
// internal error (false when the assertion returns).
bool DDCanProvideFile(DragRef ref, int32 index);
bool DDCanProvideTextClip(DragRef ref, int32 index);
// Returns mgErrFileNotFound: no item is a file.
MgErr DDGetFilePath(DragRef ref, int32 index, FPath path);
// Returns mgNoErr and leaves *text alone: no item has text.
MgErr DDGetLStrHandle(DragRef ref, int32 index, UHandle *text);
}
