// Stand-ins of the shell services that loading VIs asks for: the load
// progress procedure without its dialog, print records, and their
// registration with the loader.
#include "shell/loaderstandin.h"

#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "platform/qberrors.h"

namespace {

// The count of VIs reported loading during the current top-level load.
int32 gLoaded = 0;

int32 LoadProgressStandIn(int32 what, ConstPStr name, FPath path, uint32, void *) {
    if (what == kProgressLoading && (name || path)) gLoaded++;
    return kLoadGoOn;
}

}  // namespace

bool InstallLoadProgressProc(void) {
    if (!InstallProgressProc(LoadProgressStandIn, nullptr)) return false;
    gLoaded = 0;
    return true;
}

void UninstallLoadProgressProc(bool installed) {
    if (installed) ReleaseProgressProc();
}

int32 LoadProgressLoadedCount(void) { return gLoaded; }

UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32) {
    UHandle h = nullptr;
    if (RGet(rsrcFile, kRsrcKindPRT, id, &h) != mgNoErr || RDetach(h) != mgNoErr) return nullptr;
    return h;
}

void ShellInstallLoaderStandIns() {
    LoaderShellServices services{};
    services.installLoadProgress = InstallLoadProgressProc;
    services.uninstallLoadProgress = UninstallLoadProgressProc;
    services.pLoadInfo = PLoadInfo;
    LoaderShellSetHooks(services);
}
