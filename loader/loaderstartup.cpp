// The loader's start-up and shut-down around the engine's: the link classes'
// methods registered with the linker, the application's VI library opened
// and closed.
#include "loader/loaderstartup.h"

#include "exec/execstartup.h"
#include "exec/linker.h"
#include "loader/linkmethods.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "vilib/vilib.h"

namespace {

// The methods of each link class, in class order.
constexpr LinkClass kLoaderClasses[kLinkClassCount] = {
    {FourCC("QBIN"), InstPatchMethod, InstLoadMethod, InstUnPatchMethod, 0},
    {FourCC("VIDS"), VIDSPatchMethod, LinkNoLoad, VIDSUnPatchMethod, 1},
    {FourCC("FPHP"), LinkNoPatch, LinkNoLoad, LinkNoUnpatch, 0},
    {FourCC("QBSB"), SubrPatchMethod, SubrLoadMethod, SubrUnPatchMethod, 0},
    {FourCC("GENH"), GenHPatchMethod, GenHLoadMethod, GenHUnPatchMethod, 0},
    {FourCC("QBCC"), InstPatchMethod, CustCtlLoadMethod, InstUnPatchMethod, 0},
    {FourCC("XFun"), ExtFuncPatchMethod, ExtFuncLoadMethod, ExtFuncUnPatchMethod, 0},
    {FourCC("QBPR"), InstPatchMethod, InstLoadMethod, InstUnPatchMethod, 0},
};

}  // namespace

void LoaderRegisterLinkClasses(void) { LinkSetClassMethods(kLoaderClasses); }

MgErr LoaderStartUp(int32 argc, char **argv, PlatformStepReport report, void *arg) {
    LoaderRegisterLinkClasses();
    MgErr err = EngineStartUp(argc, argv, report, arg);
    if (err) return err;
    if (MgErr libErr = OpenAppLibrary()) DBPrintf("OpenAppLibrary: error %ld", long(libErr));
    return mgNoErr;
}

void LoaderStop(PlatformStepReport report, void *arg) {
    EngineCloseVIs();
    CloseAppLibrary();
    CleanUpArchive();
    EngineStop(report, arg);
}

MgErr LoaderShutDown(PlatformStepReport report, void *arg) {
    LoaderStop(report, arg);
    return PlatformShutDown(report, arg);
}
