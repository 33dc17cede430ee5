// The engine's table of hooks into the window layer and the shell, with its
// defaults.
#include "exec/exechooks.h"

#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"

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

void DefaultSetSystemBusy(int32) {}
void DefaultErrDialog(MgErr, ConstPStr) {}
void DefaultShowVIRunOnlyErrs(UHandle) {}
MgErr DefaultVIDataLog(UHandle, int32) { return mgNoErr; }
void DefaultVIDataPrint(UHandle) {}
intptr_t DefaultDlgLoad(int32, ConstPStr) { return 0; }
void DefaultDlgMove(intptr_t, int32, int32) {}
void DefaultDlgOp(intptr_t) {}
int32 DefaultStillBusy(int32 state) { return state; }
void DefaultServeQueuedUserEvents(int32) {}
uint32 DefaultAppResFile() { return 0; }
void DefaultPxCallerDone(UHandle, int32) {}
void DefaultResetPxCaller(UHandle) {}
void DefaultPxCallerErrorNotify(UHandle, UHandle, MgErr) {}

int32 DefaultFDCheckName(ConstPStr name, FPath folder, int32, PStr message) {
    if (message) message[0] = 0;
    FileInfo info;
    int32 isMember = FGetInfo(folder, &info) == mgNoErr && !info.folder;
    return FileNameChk(name, folder, isMember, nullptr, nullptr) != mgNoErr ? 1 : 0;
}
bool DefaultIsRTMFile(FPath) { return false; }
MgErr DefaultIGet(uint32, int32, int32, int32 *image, int32) {
    if (image) *image = 0;
    return mgNoErr;
}
MgErr DefaultIAdd(int32, uint32, ConstPStr, int32) { return mgNoErr; }
void DefaultIRelease(int32) {}
void DefaultFilterUserEvents(int32 (*)(intptr_t, int32, const intptr_t *), intptr_t) {}
void DefaultAppPermAlloc() {}

constexpr EngineHooks kDefaultHooks = {
    DefaultEventAvail,   DefaultUIWakeUpEvent, DefaultPostUserEvent,
    DefaultSetSystemBusy, DefaultErrDialog,    DefaultShowVIRunOnlyErrs,
    DefaultVIDataLog,    DefaultVIDataPrint,   DefaultDlgLoad,
    DefaultDlgMove,      DefaultDlgOp,         DefaultDlgOp,
    DefaultDlgOp,        DefaultStillBusy,     DefaultServeQueuedUserEvents,
    DefaultAppResFile,   DefaultPxCallerDone,  DefaultResetPxCaller,
    DefaultPxCallerErrorNotify, DefaultFDCheckName, DefaultIsRTMFile,
    DefaultIGet,         DefaultIAdd,          DefaultIRelease,
    DefaultFilterUserEvents, DefaultAppPermAlloc};

}  // namespace

EngineHooks gEngineHooks = kDefaultHooks;

const EngineHooks &EngineDefaultHooks() { return kDefaultHooks; }

EngineHooks EngineSetHooks(const EngineHooks &hooks) {
    EngineHooks before = gEngineHooks;
    HookTakeIfSet(gEngineHooks, hooks, &EngineHooks::eventAvail, &EngineHooks::uiWakeUpEvent,
                  &EngineHooks::postUserEvent, &EngineHooks::setSystemBusy, &EngineHooks::errDialog,
                  &EngineHooks::showVIRunOnlyErrs, &EngineHooks::viDataLog,
                  &EngineHooks::viDataPrint, &EngineHooks::dlgLoad, &EngineHooks::dlgMove,
                  &EngineHooks::dlgShow, &EngineHooks::dlgBoxStep, &EngineHooks::dlgUnload,
                  &EngineHooks::stillBusy, &EngineHooks::serveQueuedUserEvents,
                  &EngineHooks::appResFile, &EngineHooks::pxCallerDone, &EngineHooks::resetPxCaller,
                  &EngineHooks::pxCallerErrorNotify, &EngineHooks::fdCheckName,
                  &EngineHooks::isRTMFile, &EngineHooks::iGet, &EngineHooks::iAdd,
                  &EngineHooks::iRelease, &EngineHooks::filterUserEvents,
                  &EngineHooks::appPermAlloc);
    return before;
}

void EngineRestoreHooks(const EngineHooks &saved) { gEngineHooks = saved; }

void AppString(int32 id, const char *builtIn, PStr out) {
    UHandle h = nullptr;
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    if (ref != kNoRsrcFile && RGetString(ref, id, &h) == mgNoErr && h && *h) {
        PStrCpy(out, *h);
        return;
    }
    CToPStr(builtIn, out);
}

void AppIndString(int32 id, int32 index, const char *builtIn, PStr out) {
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    if (ref != kNoRsrcFile && RGetIndString(ref, out, id, index) == mgNoErr && out[0]) return;
    CToPStr(builtIn, out);
}
