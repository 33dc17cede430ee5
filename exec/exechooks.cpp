// The engine's table of hooks into the window layer and the shell, with its
// defaults.
#include "exec/exechooks.h"

#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"

namespace engine_defaults {

// The false answer makes UISliceEndsForEvent re-arm the countdown from gExecSlice, so Exec keeps
// running clumps when the slice runs out.
bool eventAvail() {
    ChkOccurrences();
    return false;
}

ThEvent uiWakeUpEvent() { return nullptr; }

// The result is the same as for a queued event, so a caller can't tell from it that the event was
// dropped.
intptr_t postUserEvent(intptr_t window, int32, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       int32, int32) {
    return window;
}

void setSystemBusy(int32) {}
void errDialog(MgErr, ConstPStr) {}
void showVIRunOnlyErrs(UHandle) {}
MgErr viDataLog(UHandle, int32) { return mgNoErr; }
void viDataPrint(UHandle) {}
intptr_t dlgLoad(int32, ConstPStr) { return 0; }
void dlgMove(intptr_t, int32, int32) {}
void dlgShow(intptr_t) {}
void dlgBoxStep(intptr_t) {}
void dlgUnload(intptr_t) {}
int32 stillBusy(int32 state) { return state; }
void serveQueuedUserEvents(int32) {}
uint32 appResFile() { return 0; }
void pxCallerDone(UHandle, int32) {}
void resetPxCaller(UHandle) {}
void pxCallerErrorNotify(UHandle, UHandle, MgErr) {}

int32 fdCheckName(ConstPStr name, FPath folder, int32, PStr message) {
    // Clearing the length byte first leaves message a valid empty Pascal string whichever verdict
    // follows.
    if (message) message[0] = 0;
    FileInfo info;
    // 1 only when folder names an existing file rather than a directory; if FGetInfo fails, info
    // is never read.
    int32 isMember = FGetInfo(folder, &info) == mgNoErr && !info.folder;
    return FileNameChk(name, folder, isMember, nullptr, nullptr) != mgNoErr ? 1 : 0;
}
bool isRTMFile(FPath) { return false; }
// Success comes with image 0, so callers must test the image, not just the error.
MgErr iGet(uint32, int32, int32, int32 *image, int32) {
    if (image) *image = 0;
    return mgNoErr;
}
MgErr iAdd(int32, uint32, ConstPStr, int32) { return mgNoErr; }
void iRelease(int32) {}
void filterUserEvents(int32 (*)(intptr_t, int32, const intptr_t *), intptr_t) {}
void appPermAlloc() {}
void wakeAbortedWaits() {}

}  // namespace engine_defaults

QB_HOOK_DEFINE(EngineHooks, Engine, QB_ENGINE_HOOKS, engine_defaults)

void AppString(int32 id, const char *builtIn, PStr out) {
    UHandle h = nullptr;
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    // Only a missing string falls through to builtIn; one that is found but empty is copied as it
    // is.
    if (ref != kNoRsrcFile && RGetString(ref, id, &h) == mgNoErr && h && *h) {
        PStrCpy(out, *h);
        return;
    }
    CToPStr(builtIn, out);
}

void AppIndString(int32 id, int32 index, const char *builtIn, PStr out) {
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    // Unlike AppString, a zero length byte counts as missing here, and CToPStr then overwrites
    // out.
    if (ref != kNoRsrcFile && RGetIndString(ref, out, id, index) == mgNoErr && out[0]) return;
    CToPStr(builtIn, out);
}
