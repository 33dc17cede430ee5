// The controls' range checks and range displays, and the comparison of two
// range states. Stand-ins until range checking is built: every value is in
// range (state 0) and the displays leave the reply as it is. Used by the
// value displays, the controls' Doit methods and the owners' reply
// post-processing (registered over the panel-object layer's hooks).
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

// What RngStatusChange answers.
enum : int32 {
    kRngBecameOut = 1,
    kRngCameBackIn = 0,
    kRngUnchanged = 2,
};

// 1 (kRngBecameOut) when the range state (bits 0x0c) went from in range to
// out of range (4), 0 when it came back, 2 when it did not change sides.
int32 RngStatusChange(uint32 oldStatus, uint32 newStatus);

// Checks the value (null: none) of a control against its range and stores
// the range state in its status. Returns 1 when out of range. Stand-in: the
// state becomes 0 (in range) and it answers 0.
int32 DDORngCheck(ObjHeap heap, int32 control, const void *value);
// Range check, then the range indicator's display; the reply, with 0x1000
// when out of range. Stand-in: as DDORngCheck, answering 0.
int32 DDORngDisplay(ObjHeap heap, int32 control, const void *value);
// Re-checks a numeric's range after a step. Stand-in: state 0.
void DigDispRngCheck(ObjHeap heap, int32 numeric);
// The panel's, an aggregate's and a type definition's range displays: the
// reply with the display's bits. Stand-ins: the reply as it is (0 for the
// type definition).
int32 SupCRngDisplay(ObjHeap heap, int32 root, int32 controller, int32 reply);
int32 AggieRngDisplay(ObjHeap heap, int32 aggregate, const void *value, int32 reply);
int32 TypeDefRngDisplay(ObjHeap heap, int32 typeDef, int32 inner);

// Re-checks the range of every control of the panel (after its values were
// reset; mode 1). Stand-in: nothing is out of range, nothing changes.
void SupCRngCheck(ObjHeap heap, int32 root, int32 mode);

// Registers SupCRngDisplay, AggieRngDisplay and DigDispRngCheck over the panel-object
// layer's hooks (called by CtlInstallServices).
void CtlInstallRangeServices(void);
