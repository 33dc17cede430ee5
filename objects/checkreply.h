// How an owner adapts to what one of its parts or elements answered to a
// Doit action, an edit opcode or a pop-up item: re-sized around a part whose
// bounds changed, range status shown again after a value change, a user's
// value change reported to the VI, the panel marked for an overlap update.
// Each routine returns the reply the owner passes up. Used by the Doit,
// EditSelection and PopUp methods of the owners.
#pragma once

#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "platform/hooktable.h"

// Range status bits of a data display object's and a controller's status
// word: the checking mode (0x100 on) and the range state (4 out of range).
constexpr uint32 kRangeModeMask = 0x300;
constexpr uint32 kRangeModeOn = 0x100;
constexpr uint32 kRangeStateMask = 0x0c;
constexpr uint32 kRangeStateOut = 0x4;

// What the routines ask of the layers above, with working defaults until
// they register theirs:
//   supCRngDisplay(heap, root, controller, reply), aggieRngDisplay(heap,
//     aggregate, value, reply): show the panel's or the aggregate's range
//     status; the reply with the display's bits. Default: the reply as it is.
//   invalVIBounds(heap): invalidates the VI window's bounds. Default: nothing.
//   digDispRngCheck(heap, numeric): re-checks a numeric's range after its
//     value was stepped or set by the mouse. Default: nothing.
#define QB_CHECK_REPLY_HOOKS(X)                                                          \
    X(int32, supCRngDisplay, (ObjHeap heap, int32 root, int32 controller, int32 reply)) \
    X(int32, aggieRngDisplay, (ObjHeap heap, int32 aggregate, const void *value, int32 reply)) \
    X(void, invalVIBounds, (ObjHeap heap))                                              \
    X(void, digDispRngCheck, (ObjHeap heap, int32 numeric))

QB_HOOK_STRUCT(CheckReplyHooks, QB_CHECK_REPLY_HOOKS);
QB_HOOK_DECLARE(CheckReplyHooks, CheckReply);

// Whether a status word has range checking on.
inline bool RangeCheckOn(uint32 status) { return (status & kRangeModeMask) == kRangeModeOn; }

// A data controller's status word: the int16 at the start of its flags
// word (whose low bits are the head's flags).
uint32 DCOStatus(ObjHeap heap, int32 dco);
void SetDCOStatus(ObjHeap heap, int32 dco, uint32 status);

// child: the controller (class 18) whose reply this is, or 0. A value change
// of a range-checked controller shows the panel's range status; changed
// bounds or copied objects mark the panel's overlap for recomputation (flag
// 0x80000) and invalidate the VI's bounds.
int32 SupCCheckReply(ObjHeap heap, int32 root, int32 child, int32 reply);
// A value change (0x8) is reported to the VI (FPDCOOpValueChange); a
// range-checked controller takes its range state from the reply's 0x1000.
int32 FPDCOCheckReply(ObjHeap heap, int32 controller, int32 ddo, int32 reply);
// Changed bounds (0x80) re-size the owner around the part (oSize with no
// rectangle), invalidated before and after when the part follows the owner,
// the owner checks ranges, or it is a Boolean's text following its image.
// A part id outside 0-83 and 8001-8015 writes a debug line; the re-size
// still runs.
int32 DDOCheckReply(ObjHeap heap, int32 owner, int32 part, int32 partID, int32 reply);
// As DDOCheckReply, the redraw condition being the scale's markers and
// parts 40 and 45, or a part that follows the scale.
int32 ScaleCheckReply(ObjHeap heap, int32 scale, int32 part, int32 partID, int32 reply);
// A value change of a range-checked cluster shows its range status.
int32 StdClustCheckReply(ObjHeap heap, int32 cluster, int32 unused, int32 reply);
// As StdClustCheckReply for an array; then, whatever the reply (also 0), an
// array with a redraw pending (flag 0x10000) is invalidated, loses the flag
// and adds 0x8 to the reply.
int32 IndArrCheckReply(ObjHeap heap, int32 array, int32 unused, int32 reply);
// Changed bounds of the inner object fit the refnum around it.
int32 RefNumCheckReply(ObjHeap heap, int32 refnum, int32 inner, int32 reply);
