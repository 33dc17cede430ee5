// Window timers: the sorted timer list, starting and killing timers, and the
// occurrence handler that turns due timers into weTimer events. The list
// changes on the user-interface thread only; the occurrence timer thread
// only fires the occurrence.
#include "windows/wtimers.h"

#include <cstring>

#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "windows/eventq.h"

UHandle gWTimerList = nullptr;

namespace {

constexpr const char *kDBSource = "window";

// One timer: its window, the MilliSecs value it is due at and its id.
struct WTimerEntry {
    WindHandle window;
    uint32 due;
    int32 id;
};

// The list grows by this many entries at a time.
constexpr int32 kWTimerGrowth = 4;
// The entries follow the count at the entries' own alignment.
constexpr int32 kWTimerEntriesAt = int32(alignof(WTimerEntry));
static_assert(kWTimerEntriesAt >= int32(sizeof(int32)));

constexpr int32 ListBytes(int32 entries) {
    return kWTimerEntriesAt + entries * int32(sizeof(WTimerEntry));
}

int32 &Count() { return *reinterpret_cast<int32 *>(*gWTimerList); }
WTimerEntry *Entries() { return reinterpret_cast<WTimerEntry *>(*gWTimerList + kWTimerEntriesAt); }

// The occurrence that is fired at the earliest due time, and the handler
// that runs WCheckTimers on the user-interface thread; made with the first
// timer.
Occurrence gTimerOcc = 0;
OccurHdlr gTimerHdlr = 0;

void CheckTimersProc(void *) { WCheckTimers(); }

bool MakeOccurrence() {
    if (gTimerHdlr) return true;
    if (!gTimerOcc) gTimerOcc = AllocOccur();
    if (gTimerOcc) gTimerHdlr = AllocOccurHdlr(gTimerOcc, CheckTimersProc, nullptr);
    if (!gTimerHdlr) DBPrintf("window timers: no occurrence to serve them");
    return gTimerHdlr != 0;
}

// Arms the handler and schedules the occurrence at the earliest due time.
// Earlier firings need no serving: every arming is followed by a schedule
// that covers the timers still waiting.
void Rearm() {
    if (!gTimerHdlr) return;
    OnOccurrence(gTimerHdlr, 1);
    if (Count() > 0) OccurAtTime(gTimerOcc, Entries()[Count() - 1].due);
}

int32 Find(WindHandle window, int32 id) {
    const WTimerEntry *e = Entries();
    for (int32 i = 0, n = Count(); i < n; i++)
        if (e[i].window == window && e[i].id == id) return i;
    return -1;
}

void RemoveAt(int32 i) {
    WTimerEntry *e = Entries();
    int32 &n = Count();
    std::memmove(e + i, e + i + 1, size_t(n - i - 1) * sizeof(WTimerEntry));
    n--;
}

}  // namespace

extern "C" MgErr WInitTimers(void) {
    if (gWTimerList) return mgNoErr;
    gWTimerList = AZNewHClr(ListBytes(kWTimerGrowth));
    if (!gWTimerList) {
        DBAssert(kDBSource, __LINE__, "cannot allocate the window-timer list");
        return mgErrMemFull;
    }
    return mgNoErr;
}

extern "C" void WFinishTimers(void) {
    if (gTimerHdlr) DeallocOccurHdlr(gTimerHdlr);
    if (gTimerOcc) {
        CancelOccurAtTime(gTimerOcc);
        DeallocOccur(gTimerOcc);
    }
    gTimerHdlr = 0;
    gTimerOcc = 0;
    if (gWTimerList) AZDisposeHandle(gWTimerList);
    gWTimerList = nullptr;
}

extern "C" int32 WStartTimer(WindHandle window, int32 interval, int32 id) {
    window = WRealWind(window);
    if (!window || !gWTimerList) return 0;
    const uint32 due = MilliSecs() + uint32(interval);
    if (Find(window, id) >= 0) return 0;
    int32 n = Count();
    if (n % kWTimerGrowth == 0) {
        if (MgErr err = AZSetHandleSize(gWTimerList, ListBytes(n + kWTimerGrowth))) {
            DBMgErr(kDBSource, __LINE__, err, "cannot grow the window-timer list");
            return 0;
        }
    }
    // Latest first: the new timer goes behind every timer due later than it,
    // so timers due at the same time fire in the order they were started.
    int32 at = n;
    WTimerEntry *e = Entries();
    while (at > 0 && MillisecCmp(e[at - 1].due, due) <= 0) at--;
    std::memmove(e + at + 1, e + at, size_t(n - at) * sizeof(WTimerEntry));
    e[at] = WTimerEntry{window, due, id};
    Count() = n + 1;
    if (MakeOccurrence()) Rearm();
    return 1;
}

extern "C" int32 WKillTimer(WindHandle window, int32 id) {
    if (!gWTimerList) return 0;
    int32 i = Find(window, id);
    if (i < 0) return 0;
    RemoveAt(i);
    Rearm();
    return 1;
}

extern "C" int32 WCheckTimers(void) {
    if (!gWTimerList) return 0;
    const uint32 now = MilliSecs();
    int32 fired = 0;
    for (int32 n = Count(); n > 0; n = Count()) {
        const WTimerEntry due = Entries()[n - 1];
        if (MillisecCmp(due.due, now) > 0) break;
        // Dropped before it is queued: a post never reenters the list, but
        // the entry must not fire twice either way.
        Count() = n - 1;
        WEvent event{weTimer, reinterpret_cast<intptr_t>(due.window), due.id, 0, 0, 0, 0, {0, 0, 0}};
        if (MgErr err = WPostEvent(&event, 0, kWPostAnyLoop))
            DBPrintf("window timer %ld lost: error %ld", long(due.id), long(err));
        fired++;
    }
    Rearm();
    return fired;
}

extern "C" void WKillWindTimers(WindHandle window) {
    if (!gWTimerList) return;
    bool killed = false;
    for (int32 i = Count() - 1; i >= 0; i--) {
        if (Entries()[i].window != window) continue;
        RemoveAt(i);
        killed = true;
    }
    if (killed) Rearm();
}
