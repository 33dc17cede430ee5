// The graphics-expose queue: the offsets of scrolls whose GraphicsExpose or
// NoExpose events have not all arrived yet. Each copying scroll of the host
// table queues its offset; the main loop reads it back to shift the areas X
// reports in the coordinates of an earlier moment. User-interface thread
// only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

extern "C" {
// Queues the offset {v, h} of a scroll that copied pixels within an X
// drawable. The queue grows as needed: no offset is ever dropped, however
// many scrolls come before their events.
void XEnqGraphicsExpose(Point offset);
// Looks at the oldest pending scroll, the one whose events X delivers next.
// *sum (when sum is given) becomes the sum of the offsets of every scroll
// queued after it (v and h added separately, kept to 16 bits): how far the
// pixels X reports for it have moved since. With remove non-zero the oldest
// is taken out, otherwise the queue is left as it was.
// Returns: 1; 0 when nothing is pending (debug line "queue already empty",
// *sum unchanged).
int32 XDeqGraphicsExpose(Point *sum, int32 remove);
// The number of scrolls whose events are still outstanding.
int32 XGraphicsExposePending(void);
// Forgets every pending offset. The drawing manager's shut-down calls it:
// the events of a display that is closed never arrive.
void XResetGraphicsExpose(void);
}
