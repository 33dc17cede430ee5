// Stand-ins of the VI server's proxy caller services: they count their calls.
#include "server/serverstandin.h"

#include <atomic>

#include "exec/exechooks.h"

namespace {

// One counter per service. They are independent atomics, so a reader can see one advance before
// another.
std::atomic<int32> gDone{0}, gReset{0}, gError{0};

}  // namespace

// The arguments are ignored: calls for different VIs, aborted or not, add to the same counter.
void PxCallerDone(UHandle, int32) { gDone.fetch_add(1, std::memory_order_relaxed); }
void ResetPxCaller(UHandle) { gReset.fetch_add(1, std::memory_order_relaxed); }
void PxCallerErrorNotify(UHandle, UHandle, MgErr) { gError.fetch_add(1, std::memory_order_relaxed); }

int32 ServerPxCallerDoneCount(void) { return gDone.load(std::memory_order_relaxed); }
int32 ServerResetPxCallerCount(void) { return gReset.load(std::memory_order_relaxed); }
int32 ServerPxCallerErrorCount(void) { return gError.load(std::memory_order_relaxed); }

// The counters are cleared one after the other, not as a unit, so a call arriving in between may
// still be counted.
void ServerResetStandInRecords(void) {
    gDone.store(0);
    gReset.store(0);
    gError.store(0);
}

void ServerInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.pxCallerDone = PxCallerDone;
    hooks.resetPxCaller = ResetPxCaller;
    hooks.pxCallerErrorNotify = PxCallerErrorNotify;
    EngineSetHooks(hooks);
}
