// An event's signal procedure, for an event whose waiter does not sleep on
// the event itself: the user-interface thread sleeps in its poll of the X
// connection, so the event that tells it of work also has to end that poll.
#pragma once

#include "platform/qbthread.h"

extern "C" {
typedef void (*ThEventSignalProc)(void);

// Sets the procedure ThEventSignal(e) calls after setting e (null: none). It
// is called on the signalling thread, outside the event's lock, so it must
// be safe on any thread. Answers mgErrArg for a null or disposed event.
MgErr ThEventSetSignalProc(ThEvent e, ThEventSignalProc proc);
}
