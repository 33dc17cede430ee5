// Stand-ins of the shell services that loading VIs asks for: print records,
// and their registration with the loader.
#include "shell/loaderstandin.h"

#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"

UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32) {
    UHandle h = nullptr;
    if (RGet(rsrcFile, kRsrcKindPRT, id, &h) != mgNoErr || RDetach(h) != mgNoErr) return nullptr;
    return h;
}

void ShellInstallLoaderStandIns() {
    LoaderShellServices services{};
    services.pLoadInfo = PLoadInfo;
    LoaderShellSetHooks(services);
}
