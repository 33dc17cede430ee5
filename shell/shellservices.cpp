// The application shell's services for the layers below: the program's
// version, which assertion reports print; the engine's user events, posted on
// the application event queue; and the main loop's background step, which
// gives the user-interface context its slices of the engine; the library
// and temporary folders for the platform; and the restart of the window cascade
// when the last VI leaves memory.
#include "shell/shellservices.h"

#include <atomic>

#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/shellhooks.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "shell/filenames.h"
#include "shell/folders.h"
#include "shell/iconstandin.h"
#include "shell/loaderstandin.h"
#include "shell/rtmfile.h"
#include "shell/windplace.h"
#include "windows/winservices.h"

int32 gState[kNumAppStateWords];

namespace {

// Whether the context is in the middle of a clump or has work queued. The
// words are read without the queue's lock: a peek, as the engine's own.
bool ContextHasWork(EC *ec) {
    if (std::atomic_ref<QE *>(ec->current).load(std::memory_order_relaxed)) return true;
    PrEQ *rq = ec->runQueue;
    if (!rq) return false;
    if (rq->mainQ && std::atomic_ref<QE *>(rq->mainQ->head).load(std::memory_order_relaxed))
        return true;
    return std::atomic_ref<int32>(rq->resting).load(std::memory_order_relaxed) != 0;
}

}  // namespace

void ShellInstallPlatformServices() {
    static const uint8 kVersion[] = {5, '5', '.', '0', '.', '1'};
    SetAppVersString(kVersion);
    PlatformHooks hooks{};
    hooks.libDir = LibDirForPlatform;
    hooks.tmpDir = TmpDirForPlatform;
    PlatformSetHooks(hooks);
}

void ShellInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.postUserEvent = PostUserEvent;
    hooks.fdCheckName = FDCheckName;
    hooks.isRTMFile = IsRTMFile;
    hooks.iGet = IGet;
    hooks.iAdd = IAdd;
    hooks.iRelease = IRelease;
    EngineSetHooks(hooks);
    ShellServices services{};
    services.testSetEmptied = RestartWindowCascade;
    ShellSetHooks(services);
    ShellInstallLoaderStandIns();
    ShellInstallLoaderFolders();
}

extern "C" intptr_t PostUserEvent(intptr_t window, int32 subCode, intptr_t a1, intptr_t a2,
                                  intptr_t a3, intptr_t a4, intptr_t a5, int32 unique,
                                  int32 level) {
    WEvent event = WMakeUserEvent(window, subCode, a1, a2, a3, a4, a5);
    if (MgErr err = WPostEvent(&event, unique, level))
        DBPrintf("PostUserEvent: user event %ld lost, error %ld", subCode, err);
    return window;
}

extern "C" int32 WBackground(int32 flag) {
    EC *ui = gEC;  // context 0, the user-interface context
    if (ui && !gInExec && GetCurrentEC() == ui) {
        std::atomic_ref<int32> slice(gExecSlice);
        if (gTickerWorking) slice.store(flag ? 1 : 2, std::memory_order_relaxed);
        AsyncActionBlock *aa = gThreadedApp ? nullptr : gAA.load(std::memory_order_acquire);
        if (aa) aa->uiCountdown.store(slice.load(std::memory_order_relaxed), std::memory_order_relaxed);
        gInExec = 1;
        Exec(ui);
        gInExec = 0;
        if (aa) aa->uiCountdown.store(0, std::memory_order_relaxed);
    }
    if (!gState[kAppStateBusy]) return 0;
    return ui && ContextHasWork(ui) ? 2 : 1;
}

extern "C" int32 WBackgroundImportant(void) {
    if (!gState[kAppStateBusy]) return 0;
    EC *ui = gEC;
    return ui && ContextHasWork(ui) ? 2 : 1;
}
