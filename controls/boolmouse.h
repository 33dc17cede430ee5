// The Doit method of Boolean controls: their mechanical actions under the
// mouse (toggle at the press, true while held, toggle at the release) and
// their keyboard shortcuts. Registered by CtlInstallServices through
// BoolMouseMethods; the Mouse method of a Boolean is DDOOMouseMethod.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Flag bits of a Boolean control that choose its mechanical action.
constexpr uint32 kBoolSwitchWhileHeld = 0x10000;  // toggles at the press, back at the release
constexpr uint32 kBoolKeepAfterPress = 0x20000;   // with 0x10000: no toggle back
// The press only shows the Boolean pressed; the value toggles at a release
// inside its buttons (kBoolPressedLook, controls/displayval.h).

extern "C" {
// Slot 8 of class Boolean. After the DataDisplayObject method (whose
// replies with 0x10 or 0x4000 are returned as they are): a key sent to the
// Boolean itself toggles or sets it (Enter, space, line feed, return,
// + 1 T t, - 0 F f, the hot-key focus); a tracking step on its button, text
// or marks (parts 21, 22, 63, 64) operates it by its mechanical action.
// A changed value is written to the operate value, redisplayed and answered
// with 0x8 (reported to the engine by DDOCheckReply's callers); 0x1 is
// cleared when tracking stops. Returns: the reply bits; 0x10 when the
// control has no value. An edited Boolean text (0x40) marks the VI modified.
int32 StdBoolODoitMethod(ObjHeap heap, int32 boolean, PathSeg *seg, int32 action, ActionRec *rec);
}

CtlMethodTable BoolMouseMethods(void);
