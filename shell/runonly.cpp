// The run-only alert, the plug-in VIs and the empty editing routines
// (shell/runonly.h).
#include "shell/runonly.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/folders.h"

namespace {

// Items of the run-only list, by the first reason that holds.
enum : int32 {
    kRunOnlyBadVI = 1,
    kRunOnlyBadSubVI = 2,
    kRunOnlyMissingSubVI = 3,
    kRunOnlySubVIRunning = 4,
    kRunOnlyOtherError = 5,
};

// The flags that make the VI itself unable to run.
constexpr uint32 kVIItselfBad =
    kVIFlagBadCustomCtlRef | kVIFlagNotExecutable | kVIFlagBadReasonB | kVIFlagBadReasonA;

// The most a plug-in text file gives.
constexpr int32 kPlugInTextMax = 200;
// The item of the indicator list that names a called plug-in's answer.
constexpr int32 kPlugInAnswerItem = 2;
// The open mode of a plug-in VI opened rather than called.
constexpr int32 kPlugInOpenMode = 5;

const uint8 kPlugInFolder[] = "\x07plugins";

// The type descriptor of an int32, which a called plug-in's answer is read
// as.
const uint8 kInt32TD[] = {0x00, 0x04, 0x00, 0x03};

RsrcFileRefnum AppFile() { return RsrcFileRefnum(gEngineHooks.appResFile()); }

int32 RunOnlyItem(uint32 flags) {
    if (flags & kVIItselfBad) return kRunOnlyBadVI;
    if (flags & kVIFlagSubVIBad) return kRunOnlyBadSubVI;
    if (flags & kVIFlagBadSubVIRef) return kRunOnlyMissingSubVI;
    if (flags & kVIFlagNotReservable) return kRunOnlySubVIRunning;
    return kRunOnlyOtherError;
}

// The path of plug-in file n in *path (new).
// Returns: mgNoErr; the name list's error (nothing made); mgErrMemFull when
// the folder path cannot be made; the path's error (nothing left).
MgErr PlugInFile(int32 n, FPath *path) {
    *path = nullptr;
    uint8 name[256];
    if (MgErr err = RGetIndString(AppFile(), name, kPlugInNamesID, n)) return err;
    OwnedPath folder(GetPlugInPath());
    if (!folder.p) return mgErrMemFull;
    if (MgErr err = FAppendName(folder.p, name)) return err;
    *path = folder.p;
    folder.p = nullptr;
    return mgNoErr;
}

bool IsShown(uint8 c) { return c > 0x20 && c < 0x7F; }

void ShowRunOnlyErrsHook(UHandle vi) { ShowVIRunOnlyErrs(vi); }

// The message of format with its "%lx" replaced by the flags word in
// lower-case hexadecimal (the system's own %x writes capitals); a format
// without it is formatted with the word as its argument.
void FormatFlags(ConstPStr format, uint32 flags, PStr out) {
    const std::string f(reinterpret_cast<const char *>(format + 1), format[0]);
    const size_t at = f.find("%lx");
    if (at == std::string::npos) {
        PPrintfp(out, format, flags);
        return;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", unsigned(flags));
    const std::string text = f.substr(0, at) + digits + f.substr(at + 3);
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = uint8(n);
    std::memcpy(out + 1, text.data(), n);
}

}  // namespace

UHandle ShowVIRunOnlyErrs(UHandle vi) {
    if (!vi || VIExecState(vi) != kVIStateBad) return vi;
    const uint32 flags = VIGetFlags(vi);
    const int32 item = RunOnlyItem(flags);
    uint8 text[256] = {0};
    if (RGetIndString(AppFile(), text, kRunOnlyErrsID, item) != mgNoErr) text[0] = 0;
    uint8 message[256] = {0};
    if (item == kRunOnlyOtherError && text[0])
        FormatFlags(text, flags, message);
    else
        std::memcpy(message, text, size_t(text[0]) + 1);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
    return vi;
}

FPath GetPlugInPath(void) {
    OwnedPath path(FEmptyPath(nullptr));
    if (!path.p || FResDir(path.p) != mgNoErr || FAppendName(path.p, kPlugInFolder) != mgNoErr) return nullptr;
    FPath made = path.p;
    path.p = nullptr;
    return made;
}

MgErr GetPlugInString(int32 n, PStr out) {
    FPath made = nullptr;
    if (MgErr err = PlugInFile(n, &made)) return err;
    OwnedPath path(made);
    File fd = nullptr;
    if (MgErr err = FMOpen(&fd, path.p, openReadOnly, denyNeither)) return err;
    uint8 text[kPlugInTextMax];
    int32 got = 0;
    MgErr err = FMRead(fd, kPlugInTextMax, &got, text);
    FMClose(fd);
    if (err && err != mgErrEOF) return err;
    if (got < 0 || got > kPlugInTextMax) got = 0;
    while (got > 0 && !IsShown(text[got - 1])) got--;
    out[0] = uint8(got);
    std::memcpy(out + 1, text, size_t(got));
    return mgNoErr;
}

MgErr InvokePlugInVI(int32 n, UHandle *vi, int32 callFlag, int32, int32 *answer) {
    uint8 name[256];
    if (MgErr err = RGetIndString(AppFile(), name, kPlugInNamesID, n)) return err;
    if (vi) *vi = nullptr;
    if (answer) *answer = 0;
    FPath made = nullptr;
    if (MgErr err = PlugInFile(n, &made)) return err;
    if (callFlag) {
        OwnedPath path(made);
        uint8 indicator[256];
        if (MgErr err = RGetIndString(AppFile(), indicator, kPlugInIndicatorID, kPlugInAnswerItem)) return err;
        int32 value = 0;
        const CallInstrumentParam out{indicator, kInt32TD, &value};
        if (MgErr err = gAppManagers.callInstrument(path.p, 1, 0, 1, &out)) return err;
        if (answer) *answer = value;
        return mgNoErr;
    }
    UHandle opened = nullptr;
    if (OpenInstrument(made, &opened, kPlugInOpenMode) != 0) return mgErrFileNotFound;
    if (vi) *vi = opened;
    return mgNoErr;
}

void DoFind(void) {}
int32 BuildFindVIList(void) { return 0; }
int32 OpenShowObj(void) { return 0; }

void ShellInstallRunOnly() {
    EngineHooks engine{};
    engine.showVIRunOnlyErrs = ShowRunOnlyErrsHook;
    EngineSetHooks(engine);
    AppMenuServices menus{};
    menus.invokePlugInVI = InvokePlugInVI;
    AppMenuSetHooks(menus);
}
