// The engine's table of hooks into the window layer and the shell, with its
// defaults.
#include "exec/exechooks.h"

#include "platform/occur.h"

namespace {

bool DefaultEventAvail() {
    ChkOccurrences();
    return false;
}

ThEvent DefaultUIWakeUpEvent() { return nullptr; }

intptr_t DefaultPostUserEvent(intptr_t window, int32, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, int32, int32) {
    return window;
}

constexpr EngineHooks kDefaultHooks = {DefaultEventAvail, DefaultUIWakeUpEvent,
                                       DefaultPostUserEvent};

template <typename Proc>
void TakeIfSet(Proc &to, Proc from) {
    if (from) to = from;
}

}  // namespace

EngineHooks gEngineHooks = kDefaultHooks;

const EngineHooks &EngineDefaultHooks() { return kDefaultHooks; }

EngineHooks EngineSetHooks(const EngineHooks &hooks) {
    EngineHooks before = gEngineHooks;
    TakeIfSet(gEngineHooks.eventAvail, hooks.eventAvail);
    TakeIfSet(gEngineHooks.uiWakeUpEvent, hooks.uiWakeUpEvent);
    TakeIfSet(gEngineHooks.postUserEvent, hooks.postUserEvent);
    return before;
}

void EngineRestoreHooks(const EngineHooks &saved) { gEngineHooks = saved; }
