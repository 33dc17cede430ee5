// The user-interface context of the panel layers: the panel event that
// DoMouse hands to the Mouse methods, the routing switches set around one
// call while a request travels down the object tree, the current-track
// record and the busy-cursor state. Kept in one record so that start-up and
// tests can put all of it back at once. User-interface thread only, except
// the Boolean track, which execution threads read (IsBoolTracking).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/manager.h"
#include "platform/objheap.h"

// The panel event record (kind, point, modifiers), laid out with the action
// record in objects/actionrec.h.
struct PanelEvent;

// The busy-cursor states of PleaseWait.
enum : int32 {
    kBusyIdle = 0,
    kBusyStarted = 1,    // busy, the cursor not shown yet
    kBusyAnimating = 2,  // the busy cursor is shown and turns
};

struct UIContext {
    // Routing switches: non-zero while a data display object routes a
    // request into one of its parts; the innermost strict type definition
    // being routed through (0 outside); non-zero while a refnum routes a
    // request to its inner display.
    int32 inPartsList;
    int32 inStrictTypeDef;
    int32 inRefNum;

    // The object the mouse is tracking, (null, 0) when none, and the word
    // the tracking code keeps for it.
    ObjHeap trackHeap;
    int32 trackObject;
    int32 trackState;
    // The Boolean control being pressed: heap handle (32 bits) in the high
    // half, object offset in the low half; 0 when none. One atomic word, so
    // a reader on another thread never sees half of a pair.
    std::atomic<uint64_t> boolTrack;

    // The busy cursor: state (kBusy...), the MilliSecs tick at which it
    // next changes, and the cursor number on show (34..41).
    int32 busyState;
    uint32 busyDeadline;
    int32 busyCursor;
};

extern UIContext gUIContext;
// The panel event that DoMouse hands to oMouse; saved and restored around
// each DoMouse, so that calls may nest.
extern PanelEvent gEvent;

// The routing switches by their own names.
inline int32 &gInPartsList = gUIContext.inPartsList;
inline int32 &gInStrictTypeDef = gUIContext.inStrictTypeDef;
inline int32 &gInRefNum = gUIContext.inRefNum;

// Puts the whole context back to its start: no panel event, switches off,
// no track, not busy. The current-track mutex (InitDisposeCurrentTrack) is
// not touched.
void UIContextReset(void);

// Sets a switch of the context (or any word set around one call) for the
// guard's lifetime, then puts back the value it found:
//     UISwitchGuard inParts(gInPartsList, 1);
template <typename T>
class UISwitchGuard {
public:
    UISwitchGuard(T &slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
    ~UISwitchGuard() { slot_ = saved_; }
    UISwitchGuard(const UISwitchGuard &) = delete;
    UISwitchGuard &operator=(const UISwitchGuard &) = delete;

private:
    T &slot_;
    T saved_;
};
