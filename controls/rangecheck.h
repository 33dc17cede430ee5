// The controls' range checks: each range-checked control asks the range
// procedure of its VI's compiled code whether its value is out of range,
// keeps the answer as its range state, shows it in its range indicator and
// raises the panel's control and indicator error flags, which the VI
// window's run button shows. Used by the value displays, the controls' Doit
// methods, the owners' reply post-processing (registered over the
// panel-object layer's hooks), opening a panel, and compiled code (ChkRange
// is a run-time routine).
#pragma once

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// What RngStatusChange answers.
enum : int32 {
    kRngBecameOut = 1,
    kRngCameBackIn = 0,
    kRngUnchanged = 2,
};

// Bits of the status word of data display objects and data controllers
// besides the range mode and state (objects/checkreply.h).
constexpr uint32 kRangeOptionBits = 0xE0;     // the range procedure's options; new numerics have all three
constexpr uint32 kRangeShowsOnPanel = 0x200;  // with 0x100: the state is not shown on the panel;
                                              // on a digital display: it checks its owner's range
// A data display object's control number, which names it to its VI's range
// procedure, is the high half of its status word; 0 = none.
constexpr uint32 kControlNumberShift = 16;
static_assert((0xFFFFu << kControlNumberShift) == kDDOControlNumberMask);

extern "C" {
// The range state bits (4 out of range) that the range procedure of the
// VI's code answers for the object's control number and value (mode 0 from
// the panel code). Returns 0 when the object has no control number, the
// heap is no panel heap, the panel has no data space, or the code knows no
// range procedure. Also a run-time routine of compiled code.
int32 ChkRange(ObjHeap heap, int32 object, const void *value, int32 mode);
}

// 1 (kRngBecameOut) when the range state (bits 0x0c) went from in range to
// out of range (4), 0 when it came back, 2 when it did not change sides.
int32 RngStatusChange(uint32 oldStatus, uint32 newStatus);

// Checks the value (null: none, which is in range) of a data display object
// and stores the range state in its status. Returns 1 when out of range.
int32 DDORngCheck(ObjHeap heap, int32 control, const void *value);
// DDORngCheck, then the flag (1 out, 0 in) shown in the control's range
// indicator when it has one. Returns that display's reply, with 0x1000 when
// out of range.
int32 DDORngDisplay(ObjHeap heap, int32 control, const void *value);
// For a digital display (part 8001) whose status has 0x200: checks the value
// of the first owner that is no digital display and stores its range state
// there. Returns 1 when it checked, 0 for any other object.
int32 DigDispRngCheck(ObjHeap heap, int32 part);
// Checks the controller's operate value against the control it holds; the
// controller's range state becomes 4 when out of range, else 0. Returns 1
// when out of range.
int32 CheckDCORange(ObjHeap heap, int32 controller);

// Collects the range states of the panel's range-checked controllers (with
// recheck: checked now, CheckDCORange; else as stored) into the root: its
// range state, and its control and indicator error words. Then the VI
// window's state buttons are redrawn. Returns 1 when a control or an
// indicator is out of range.
int32 SupCRngCheck(ObjHeap heap, int32 root, int32 recheck);
// SupCRngCheck with recheck when the root has range checking on (status
// 0x100). Returns its result; 0, nothing done, when checking is off.
int32 SupCRngRecheck(ObjHeap heap, int32 root);
// The panel root's range display after a range-checked controller replied a
// value change: with 0x1000 in reply that controller is out of range and
// raises the root's flags; without, the others' stored states are
// collected again, and the reply gets 0x1000 when one is still out.
// Returns the reply.
int32 SupCRngDisplay(ObjHeap heap, int32 root, int32 controller, int32 reply);
// A cluster's or array's range display: out of range when reply has 0x1000
// (a member went out), else when its own value (null: the one it shows) is
// out. Returns the reply, with 0x1000 when out, or-ed with its range
// indicator's display reply.
int32 AggieRngDisplay(ObjHeap heap, int32 aggregate, const void *value, int32 reply);
// Copies the inner control's range state into the type definition's
// instance and shows it in the instance's range indicator. Returns that
// display's reply (0 without an indicator or an inner control).
int32 TypeDefRngDisplay(ObjHeap heap, int32 typeDef, int32 inner);

// Recomputes the range mode of an aggregate (members 0: its own elements,
// their status words) or of the panel root (members 1: its controllers'
// status words): 0x100 when a member is range checked, 0x200 too when every
// range-checked member has it; the option bits the AND of theirs. With
// members 1 also sets or clears the VI's flag of a panel needed while it
// runs (logging at completion, a range state shown on the panel, or the
// heap's own request).
void ClustRngCondChg(ObjHeap heap, int32 object, int32 members);

// Registers the range displays over the panel-object layer's hooks and
// ClustRngCondChg and SupCRngRecheck over the engine's panel services
// (called by CtlInstallServices).
void CtlInstallRangeServices(void);
