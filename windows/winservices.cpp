// The window layer's services for the layers below: alerts go to standard
// error, sleeping is a plain sleep that clears the user-interface countdown
// word, and the application event queue takes events from any thread; they
// are registered as the platform's and the engine's hooks.
#include "windows/winservices.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <new>

#include "exec/exechooks.h"
#include "platform/occur.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"

struct _XDisplay *gDisplay = nullptr;
unsigned long gColormap = 0;
ThEvent gUIWakeUpEvt = nullptr;

namespace {

struct QueuedEvent {
    WEventRec event;
    int32 level;
};

// The queue is used before the thread manager starts and after it ends, so
// it is guarded by a lock of its own rather than a ThMutex.
std::mutex gEventQueueLock;
std::deque<QueuedEvent> gEventQueue;

bool SameEvent(const WEventRec &a, const WEventRec &b) {
    if (a.what != b.what || a.window != b.window || a.subCode != b.subCode) return false;
    for (int32 i = 0; i < 5; i++)
        if (a.args[i] != b.args[i]) return false;
    return true;
}

bool EngineEventAvail() { return WEventAvail() != 0; }
ThEvent EngineUIWakeUpEvent() { return gUIWakeUpEvt; }

}  // namespace

extern "C" ConstPStr WAlert(ConstPStr message, int32 /*kind*/) {
    if (message) fprintf(stderr, "%.*s\n", int(message[0]), reinterpret_cast<const char *>(message + 1));
    else fprintf(stderr, "\n");
    fflush(stderr);
    return message;
}

// The user-interface countdown word reads 0 while the sleep lasts; its value
// comes back afterwards unless another thread stored a new one meanwhile.
extern "C" int32 WSleep(int32 milliseconds) {
    if (milliseconds == 0) return 0;
    AsyncActionBlock *aa = gAA.load(std::memory_order_acquire);
    int32 saved = aa ? aa->uiCountdown.exchange(0, std::memory_order_relaxed) : 0;
    if (milliseconds > 0) QBUSleep(uint32(milliseconds) * 1000u);
    if (saved) {
        int32 expected = 0;
        aa->uiCountdown.compare_exchange_strong(expected, saved, std::memory_order_relaxed);
    }
    return milliseconds;
}

extern "C" MgErr WPostEvent(const WEventRec *event, int32 unique, int32 level) {
    if (!event || level < 0 || level > 2) return mgErrArg;
    {
        std::lock_guard<std::mutex> lock(gEventQueueLock);
        if (unique == 1)
            for (const QueuedEvent &q : gEventQueue)
                if (SameEvent(q.event, *event)) return mgNoErr;
        try {
            gEventQueue.push_back(QueuedEvent{*event, level});
        } catch (const std::bad_alloc &) {
            return mgErrMemFull;
        }
    }
    ThEventSignal(gUIWakeUpEvt);
    return mgNoErr;
}

extern "C" int32 WEventAvail(void) {
    ChkOccurrences();
    std::lock_guard<std::mutex> lock(gEventQueueLock);
    return gEventQueue.empty() ? 0 : 1;
}

extern "C" bool WTakeNextEvent(WEventRec *event, int32 *level) {
    if (!event) return false;
    std::lock_guard<std::mutex> lock(gEventQueueLock);
    if (gEventQueue.empty()) return false;
    *event = gEventQueue.front().event;
    if (level) *level = gEventQueue.front().level;
    gEventQueue.pop_front();
    return true;
}

extern "C" bool WTakeFirstEvent(bool (*match)(const WEventRec *, int32, void *), void *data,
                                WEventRec *event, int32 *level) {
    if (!match || !event) return false;
    std::lock_guard<std::mutex> lock(gEventQueueLock);
    for (auto at = gEventQueue.begin(); at != gEventQueue.end(); ++at) {
        if (!match(&at->event, at->level, data)) continue;
        *event = at->event;
        if (level) *level = at->level;
        gEventQueue.erase(at);
        return true;
    }
    return false;
}

void WInstallPlatformHooks() {
    PlatformHooks hooks{};
    hooks.alert = WAlert;
    hooks.sleep = WSleep;
    PlatformSetHooks(hooks);
}

void WInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.eventAvail = EngineEventAvail;
    hooks.uiWakeUpEvent = EngineUIWakeUpEvent;
    EngineSetHooks(hooks);
}
