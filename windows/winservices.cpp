// The window layer's services for the layers below: alerts go to standard
// error, sleeping is a plain sleep that clears the user-interface countdown
// word; they and the main loop's check for something to deliver are
// registered as the platform's and the engine's hooks, and the text layer's
// check of a panel's saved fonts as the loader's.
#include "windows/winservices.h"

#include <cstdio>

#include "exec/exechooks.h"
#include "loader/loaderuihooks.h"
#include "platform/occur.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/thwake.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/mainloop.h"

ThEvent gUIWakeUpEvt = nullptr;

namespace {

bool EngineEventAvail() { return WEventAvail() != 0; }
ThEvent EngineUIWakeUpEvent() { return gUIWakeUpEvt; }

// The engine's event filter over the application event queue: only user
// events are offered to its match procedure.
struct UserEventMatch {
    int32 (*match)(intptr_t arg, int32 subCode, const intptr_t *args);
    intptr_t arg;
};

int32 MatchUserEvent(intptr_t, WEvent *event, void *data) {
    if (event->what != weUserEvent) return 0;
    auto *m = static_cast<UserEventMatch *>(data);
    intptr_t args[5];
    for (int32 i = 0; i < 5; i++) args[i] = WEventUserArg(*event, i);
    return m->match(m->arg, WEventUserSubCode(*event), args);
}

void EngineFilterUserEvents(int32 (*match)(intptr_t, int32, const intptr_t *), intptr_t arg) {
    UserEventMatch m{match, arg};
    WFilterEvents(0, MatchUserEvent, &m);
}

// The panel's saved font table against the live standard fonts: the
// table's verdict is the text status the check leaves.
MgErr PanelFontCheck(RsrcFileRefnum file, int32 *textStatus) {
    MgErr err = TLoadFontTable(file, gQBFonts, gNumQBFonts);
    *textStatus = gTextStatus;
    return err;
}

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

void WInstallPlatformHooks() {
    PlatformHooks hooks{};
    hooks.alert = WAlert;
    hooks.sleep = WSleep;
    PlatformSetHooks(hooks);
    TInstallFontHooks();
}

// The user-interface thread's wake-up event is made once for the process.
// The engine signals it for work on the thread's run queue and for its
// occurrences; the thread sleeps in the main loop's poll, not on the event,
// so each signal also ends that poll.
void WInstallEngineHooks() {
    if (!gUIWakeUpEvt && ThEventCreate(&gUIWakeUpEvt, "UI wake-up", 0) == mgNoErr)
        ThEventSetSignalProc(gUIWakeUpEvt, WWakeMainLoop);
    EngineHooks hooks{};
    hooks.eventAvail = EngineEventAvail;
    hooks.uiWakeUpEvent = EngineUIWakeUpEvent;
    hooks.filterUserEvents = EngineFilterUserEvents;
    EngineSetHooks(hooks);
}

void WInstallLoaderHooks() {
    LoaderUIHooks hooks{};
    hooks.panelFontCheck = PanelFontCheck;
    LoaderUISetHooks(hooks);
}
