// The tracking loop: WStartTrack, WGetTrackEvent and WEndTrack, and the end
// state that lets an end from outside (a main loop's entry, WFakeSuspend, an
// application event handled meanwhile) reach the tracking caller once.
// Controls and menus use it while the mouse button is held.
#include "windows/wtrack.h"

#include "graphics/drawwind.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbtime.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// Xlib last: its macros must not reach the project's headers.
#include "windows/keys_x.h"
#include "windows/mainloop_x.h"

namespace {

constexpr const char *kDBSource = "track";

// The tracking step when the "trackTimeout" setting gives none.
constexpr int32 kDefaultTrackTimeout = 100;

// The waits between passes by urgency (milliseconds).
constexpr int32 kIdleWait = 20;
constexpr int32 kBusyWait = 5;

// Where tracking stands: running, its end returned to the caller, or its
// end asked for from outside.
enum TrackEnd : int32 { kTrackRunning = 0, kTrackEndReported = 1, kTrackEndRequested = 2 };
TrackEnd gTrackEnd = kTrackRunning;

// The scripted source that answers before the window system (none: null).
WTrackEventSource gTrackSource = nullptr;

bool TrackingEnded() {
    return gTrackLevel.load(std::memory_order_relaxed) == 0 || gWM.suspended || gTrackEnd == kTrackEndRequested;
}

void ReportEnd(WEvent *event) {
    event->what = weTrackEnd;
    gTrackEnd = kTrackEndReported;
}

// Whether the next X event, read already or waiting on the connection, is a
// motion too.
bool MotionFollows() {
    if (gXDoor.XEventsQueued(gDisplay, QueuedAfterReading) <= 0) return false;
    XEvent next;
    gXDoor.XPeekEvent(gDisplay, &next);
    return next.type == MotionNotify;
}

// Takes the next X event and serves it. Returns true when it gave the
// caller's event in *event.
bool TakeXEvent(WEvent *event) {
    XEvent xe;
    gXDoor.XNextEvent(gDisplay, &xe);
    switch (xe.type) {
        case KeyPress:
            WNoteInputTime(xe.xkey.time);
            WTranslateKey(&xe.xkey, gCurWind, event);
            return true;
        case KeyRelease:
            WNoteInputTime(xe.xkey.time);
            return WTranslateKeyRelease(&xe.xkey, event);
        case ButtonPress:
        case ButtonRelease:
            WNoteInputTime(xe.xbutton.time);
            return WTranslateMouse(&xe, event);
        case MotionNotify:
            WNoteInputTime(xe.xmotion.time);
            // A caller that is slow to draw never sees a backlog of moves.
            if (MotionFollows()) return false;
            return WTranslateMouse(&xe, event);
        case EnterNotify:
        case LeaveNotify:
            return WTranslateCrossing(&xe.xcrossing, event);
        default: {
            WindHandle exposed = nullptr;
            if (!WServeWindowXEvent(xe, &exposed)) {
                if (gXEventPrint) DBPrintf("Event %d ignored.", xe.type);
            } else if (exposed) {
                // The caller draws only what it tracks: the rest is drawn now.
                WUpdate(exposed);
            }
            return false;
        }
    }
}

}  // namespace

extern "C" void WStartTrack(void) {
    if (gTrackLevel.load(std::memory_order_relaxed) != 0) {
        DBAssert(kDBSource, __LINE__, "WStartTrack while tracking");
        return;
    }
    gTrackLevel.store(1, std::memory_order_relaxed);
    gTrackEnd = kTrackRunning;
}

extern "C" int32 TrackTimeout(void) {
    const int32 timeout = gMGConfigSettings.trackTimeout;
    return timeout > 0 ? timeout : kDefaultTrackTimeout;
}

extern "C" WTrackEventSource WSetTrackEventSource(WTrackEventSource source) {
    const WTrackEventSource old = gTrackSource;
    gTrackSource = source;
    return old;
}

extern "C" void WEndTrack(void) { gTrackLevel.store(0, std::memory_order_relaxed); }

extern "C" int32 WTrackEndReported(void) { return gTrackEnd == kTrackEndReported ? 1 : 0; }

extern "C" void WRequestTrackEnd(void) {
    if (gTrackLevel.load(std::memory_order_relaxed) != 0 && gTrackEnd == kTrackRunning)
        gTrackEnd = kTrackEndRequested;
}

extern "C" void WGetTrackEvent(WEvent *event, int32 timeout) {
    if (!event) {
        DBAssert(kDBSource, __LINE__, "WGetTrackEvent without an event");
        return;
    }
    event->window = reinterpret_cast<intptr_t>(gCurWind);
    if (gTrackEnd == kTrackEndReported) {
        DBAssert(kDBSource, __LINE__, "WGetTrackEvent after its end was reported");
        event->what = weTrackEnd;
        return;
    }
    if (TrackingEnded()) {
        ReportEnd(event);
        return;
    }
    if (gTrackSource && gTrackSource(event)) return;
    const uint32 start = MilliSecs();
    for (;;) {
        int32 urgency = gWMainLoopHooks.background(1);
        WEvent queued;
        if (WGetAppEvent(&queued)) {
            WDispatchEvent(&queued);
            if (TrackingEnded()) {
                ReportEnd(event);
                return;
            }
            urgency = gWMainLoopHooks.backgroundImportant();
        }
        if (gDisplay && gXDoor.XPending(gDisplay) > 0) {
            if (TakeXEvent(event)) return;
            continue;
        }
        if (WUpdateInvalid() > 0) continue;
        if (urgency == 0) WIdleWait(kIdleWait);
        else if (urgency == 1 && !gAccurateTimer) WIdleWait(kBusyWait);
        if (timeout != -1 && MillisecCmp(MilliSecs(), start) > timeout) {
            WLastMouseIdle(event);
            return;
        }
    }
}
