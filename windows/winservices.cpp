// The window layer's services for the layers below: alerts go to standard
// error, sleeping is a plain sleep that clears the user-interface countdown
// word, and the check for a deliverable application event; they are
// registered as the platform's and the engine's hooks.
#include "windows/winservices.h"

#include <cstdio>

#include "exec/exechooks.h"
#include "platform/occur.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "windows/fontmgr.h"

ThEvent gUIWakeUpEvt = nullptr;

namespace {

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

extern "C" int32 WEventAvail(void) {
    ChkOccurrences();
    return WEventQSize() != 0 ? 1 : 0;
}

void WInstallPlatformHooks() {
    PlatformHooks hooks{};
    hooks.alert = WAlert;
    hooks.sleep = WSleep;
    PlatformSetHooks(hooks);
    TInstallFontHooks();
}

void WInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.eventAvail = EngineEventAvail;
    hooks.uiWakeUpEvent = EngineUIWakeUpEvent;
    EngineSetHooks(hooks);
}
