// The application event queue: one AZ handle of entries in posting order,
// guarded by the recursive mutex "WEventQueueRights". Any thread posts; the
// user-interface thread takes, sizes and filters.
#include "windows/eventq.h"

#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "windows/wind.h"
#include "windows/mainloop.h"
#include "windows/winservices.h"

UHandle gWEventQ = nullptr;
ThMutex gWEventQRights = nullptr;
std::atomic<int32> gNestingLevel{0};
std::atomic<int32> gTrackLevel{0};
std::atomic<int16> gAppInitialized{0};

namespace {

static const char kDBSource[] = "eventq";

constexpr int32 kInitialRoom = 65;
constexpr int32 kSpareRoom = 16;

// The handle's header. The live entries are first .. first + count - 1:
// taking the first entry only advances first, and the entries are moved
// down to the front once as many slots lie free before them as they fill,
// so that taking from a long queue costs no block move per event.
struct WEventQHeader {
    int32 count;
    int32 first;
};
constexpr int32 kEntriesOffset =
    int32((sizeof(WEventQHeader) + alignof(WEventQEntry) - 1) / alignof(WEventQEntry) * alignof(WEventQEntry));

// Set while WFilterEvents runs (under the mutex): no event is taken then.
bool gFiltering = false;

WEventQHeader *Header() { return reinterpret_cast<WEventQHeader *>(*gWEventQ); }
WEventQEntry *Entry(int32 physical) {
    return reinterpret_cast<WEventQEntry *>(*gWEventQ + kEntriesOffset) + physical;
}
int32 Room() { return (AZGetHandleSize(gWEventQ) - kEntriesOffset) / int32(sizeof(WEventQEntry)); }

bool IsDuplicate(const WEvent &a, const WEvent &b) {
    if (a.what != b.what || a.window != b.window) return false;
    if (a.what == weUserEvent || a.what == -weUserEvent)
        for (int32 i = 2; i <= 7; i++)
            if (WEventWord(a, i) != WEventWord(b, i)) return false;
    return true;
}

// The logical index of the first entry deliverable now, or -1.
int32 FirstDeliverable() {
    WEventQHeader *q = Header();
    int32 depth = gNestingLevel.load(std::memory_order_relaxed) + gTrackLevel.load(std::memory_order_relaxed);
    bool started = gAppInitialized.load(std::memory_order_relaxed) != 0;
    for (int32 i = 0; i < q->count; i++) {
        const WEventQEntry *e = Entry(q->first + i);
        if (depth <= e->level && (started || e->event.what == weDialogQuit)) return i;
    }
    return -1;
}

// The path of an open-document event belongs to whoever receives the event;
// one that is never received is disposed of here.
void DisposeUndelivered(const WEvent &event) {
    if (event.what == weOpenDocument && event.where)
        FDisposePath(reinterpret_cast<FPath>(event.where));
}

}  // namespace

int32 WEventQSpace(int32 n) { return kEntriesOffset + n * int32(sizeof(WEventQEntry)); }

extern "C" MgErr WInitializeEvents(int32 flag) {
    if (flag) {
        if (gWEventQ) return mgNoErr;
        gWEventQ = AZNewHClr(WEventQSpace(kInitialRoom));
        if (!gWEventQ) return mgNoErr;
        if (MgErr err = ThMutexCreate(&gWEventQRights, "WEventQueueRights")) {
            // An unguarded queue would be raced by the posting threads.
            AZDisposeHandle(gWEventQ);
            gWEventQ = nullptr;
            return err;
        }
        gFiltering = false;
        return mgNoErr;
    }
    if (gWEventQ) {
        WEventQHeader *q = Header();
        for (int32 i = 0; i < q->count; i++) DisposeUndelivered(Entry(q->first + i)->event);
        AZDisposeHandle(gWEventQ);
        gWEventQ = nullptr;
    }
    ThMutexDestroy(gWEventQRights);
    gWEventQRights = nullptr;
    return mgNoErr;
}

extern "C" MgErr WPostEvent(WEvent *event, int32 checkDuplicate, int32 levelKind) {
    if (!event) return mgErrArg;
    MgErr err = mgNoErr;
    bool queued = false;
    {
        ThMutexGuard lock(gWEventQRights);
        if (!gWEventQ) {
            err = mgErrMemFull;
        } else if (event->window == kWCurrentWindow) {
            DBAssert(kDBSource, __LINE__, "an event posted for the current window");
            err = mgErrArg;
        } else if (levelKind < kWPostAnyLoop || levelKind > kWPostAfterLoop) {
            DBAssert(kDBSource, __LINE__, "an unknown delivery level kind");
            err = mgErrArg;
        } else {
            if (event->window == 0 || event->window == kWAppWindow) event->window = (intptr_t)gAppWind;
            int32 level = levelKind == kWPostAnyLoop    ? kWLevelAnyLoop
                          : levelKind == kWPostRootLoop ? kWLevelRootLoop
                                                        : gNestingLevel.load(std::memory_order_relaxed) - 1;
            WEventQHeader *q = Header();
            bool duplicate = false;
            if (checkDuplicate)
                for (int32 i = 0; i < q->count && !duplicate; i++)
                    duplicate = IsDuplicate(Entry(q->first + i)->event, *event);
            if (!duplicate) {
                int32 needed = q->first + q->count + 1 + kSpareRoom;
                if (Room() < needed) err = AZSetHandleSize(gWEventQ, WEventQSpace(needed));
                if (!err) {
                    q = Header();
                    WEventQEntry *slot = Entry(q->first + q->count);
                    slot->level = level;
                    slot->event = *event;
                    q->count++;
                    queued = true;
                }
            }
        }
    }
    if (queued) {
        ThEventSignal(gUIWakeUpEvt);
        WWakeMainLoop();
    }
    else DisposeUndelivered(*event);
    return err;
}

extern "C" bool WGetAppEvent(WEvent *event) {
    if (!event) return false;
    ThMutexGuard lock(gWEventQRights);
    if (!gWEventQ || gFiltering) return false;
    int32 i = FirstDeliverable();
    if (i < 0) return false;
    WEventQHeader *q = Header();
    *event = Entry(q->first + i)->event;
    if (i == 0) {
        q->first++;
    } else {
        int32 behind = q->count - i - 1;
        if (behind > 0)
            memmove(Entry(q->first + i), Entry(q->first + i + 1), size_t(behind) * sizeof(WEventQEntry));
    }
    q->count--;
    if (q->count == 0) {
        q->first = 0;
    } else if (q->first >= q->count) {
        memmove(Entry(0), Entry(q->first), size_t(q->count) * sizeof(WEventQEntry));
        q->first = 0;
    }
    return true;
}

extern "C" int32 WEventQSize(void) {
    ThMutexGuard lock(gWEventQRights);
    if (!gWEventQ) return 0;
    int32 i = FirstDeliverable();
    return i < 0 ? 0 : Header()->count - i;
}

extern "C" intptr_t WFilterEvents(intptr_t arg, int32 (*filterProc)(intptr_t, WEvent *, void *),
                                  void *data) {
    ThMutexGuard lock(gWEventQRights);
    if (!gWEventQ || !filterProc) return arg;
    if (gFiltering) {
        DBAssert(kDBSource, __LINE__, "an event filter run from inside another");
        return arg;
    }
    gFiltering = true;
    // Nothing is taken while the flag is set, so the entries before i stay
    // where they are; posts only append.
    for (int32 i = 0; i < Header()->count; i++) {
        WEvent copy = Entry(Header()->first + i)->event;
        ThMutexRelease(gWEventQRights);
        int32 match = filterProc(arg, &copy, data);
        ThMutexAcquire(gWEventQRights);
        if (match) {
            WEvent &e = Entry(Header()->first + i)->event;
            e.what = weNull;
            e.window = (intptr_t)gWindowManager;
        }
    }
    gFiltering = false;
    return arg;
}

namespace {
int32 SameWindow(intptr_t window, WEvent *event, void *) { return event->window == window; }
}  // namespace

extern "C" void WRemoveWindEvents(intptr_t window) { WFilterEvents(window, SameWindow, nullptr); }
