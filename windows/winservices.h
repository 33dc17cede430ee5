// The window layer's services that the layers below use, before the window
// layer itself is built: the display (none yet), alerts on standard error,
// the sleep that the user-interface thread's time slices know about, and the
// application event queue that other threads post to.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbthread.h"

// Event codes of the application event queue.
enum : int32 {
    kWEvtCloseRequest = 15,  // the window is asked to close
    kWEvtUser = -1000,       // a user event: sub-code and arguments in the record
};

// One event of the application event queue: the native form of the system's
// 40-byte event record.
struct WEventRec {
    int32 what;        // the event code
    intptr_t window;   // the window it is for; -2 is the application's root window
    int32 subCode;     // user events: what is asked for
    intptr_t args[5];  // user events: the arguments a1..a5
};

extern "C" {
// The X display connection and the colormap of the program's palette; null
// and 0 while no display is open.
extern struct _XDisplay *gDisplay;
extern unsigned long gColormap;
// The event that wakes the user-interface thread's main loop; null while
// there is no main loop to wake.
extern ThEvent gUIWakeUpEvt;

// Writes the message (a Pascal string) and a line end to standard error and
// returns the message. kind 1 is the memory-full message.
ConstPStr WAlert(ConstPStr message, int32 kind);
// Sleeps for the given milliseconds (0 returns at once); returns them. While
// it sleeps, the user-interface countdown word of gAA reads 0.
int32 WSleep(int32 milliseconds);

// Appends a copy of the event to the application event queue; any thread may
// post. unique 1 drops the event when an equal one (code, window, sub-code
// and arguments) is pending. level says which main-loop level may deliver
// it: 0 any, 1 only the root loop, 2 after the current nested loop returns.
// Returns: mgNoErr, also for a dropped duplicate; mgErrArg for a null event
// or a level outside 0..2; mgErrMemFull when the queue cannot grow.
// Side effects: signals gUIWakeUpEvt.
MgErr WPostEvent(const WEventRec *event, int32 unique, int32 level);
// Runs ChkOccurrences for the calling thread, then returns 1 while the
// application event queue holds an event, else 0.
int32 WEventAvail(void);
// Takes the oldest event of the queue into *event and its level into *level
// (may be null). Returns false, leaving both alone, when the queue is empty
// or event is null.
bool WTakeNextEvent(WEventRec *event, int32 *level);
// Takes the oldest event for which match (given the event, its level and
// data) is true into *event and its level into *level (may be null), the
// others left in order. Returns false when none matches. match must not use
// the queue.
bool WTakeFirstEvent(bool (*match)(const WEventRec *event, int32 level, void *data), void *data,
                     WEventRec *event, int32 *level);
}

// Registers the window layer's alert and sleep as the platform's hooks; the
// program calls it before the platform starts.
void WInstallPlatformHooks();
// Registers WEventAvail and gUIWakeUpEvt as the engine's hooks; the program
// calls it before the engine starts.
void WInstallEngineHooks();
