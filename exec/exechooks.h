// What the engine needs of the window layer and the shell above it, as one
// table of hooks with working defaults. Those layers register their own at
// start-up; the engine never calls up into them by name.
#pragma once

#include "platform/manager.h"
#include "platform/qbthread.h"

// Every member is always set: the defaults stand in until a layer registers.
struct EngineHooks {
    // Whether a window event is pending (the user-interface slice ends at the
    // next yield when one is). Default: runs ChkOccurrences, then false.
    bool (*eventAvail)(void);
    // The event that wakes the user-interface thread's main loop, or null.
    // Default: null.
    ThEvent (*uiWakeUpEvent)(void);
    // Queues the user event {window, subCode, a1..a5} for the user-interface
    // thread; unique 1 drops it when an equal one is pending; level is the
    // main-loop level that may deliver it. Returns window. Default: drops it.
    intptr_t (*postUserEvent)(intptr_t window, int32 subCode, intptr_t a1, intptr_t a2,
                              intptr_t a3, intptr_t a4, intptr_t a5, int32 unique, int32 level);
};

// The hooks in force; read them, never write them directly.
extern EngineHooks gEngineHooks;

// Registers the non-null members over the ones in force and returns the
// table in force before (for EngineRestoreHooks). Called at start-up, before
// the engine's threads run.
EngineHooks EngineSetHooks(const EngineHooks &hooks);
void EngineRestoreHooks(const EngineHooks &saved);
const EngineHooks &EngineDefaultHooks();
