// The loader's start-up and shut-down around the engine's: the link classes'
// methods and the panel-heap load registered with the engine, the
// application's VI library opened and closed.
#include "loader/loaderstartup.h"

#include "exec/execstartup.h"
#include "exec/linker.h"
#include "exec/loaderhooks.h"
#include "loader/heapload.h"
#include "loader/linkmethods.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "types/typeheap.h"
#include "vilib/vilib.h"

namespace {

// The methods of each link class, in class order.
// The loader's methods of each link class, in class order (null: the class
// neither patches nor loads that way).
constexpr LinkClassMethods kLoaderClasses[kLinkClassCount] = {
    {InstPatchMethod, InstLoadMethod, InstUnPatchMethod},          // QBIN
    {VIDSPatchMethod, nullptr, VIDSUnPatchMethod},                 // VIDS
    {nullptr, nullptr, nullptr},                                   // FPHP
    {SubrPatchMethod, SubrLoadMethod, SubrUnPatchMethod},          // QBSB
    {GenHPatchMethod, GenHLoadMethod, GenHUnPatchMethod},          // GENH
    {InstPatchMethod, CustCtlLoadMethod, InstUnPatchMethod},       // QBCC
    {ExtFuncPatchMethod, ExtFuncLoadMethod, ExtFuncUnPatchMethod}, // XFun
    {InstPatchMethod, InstLoadMethod, InstUnPatchMethod},          // QBPR
};

}  // namespace

void LoaderRegisterWithEngine(void) {
    LinkSetClassMethods(kLoaderClasses);
    LoaderServices services{};
    services.loadPanelHeap = LoadFPHeap;
    LoaderSetHooks(services);
}

MgErr LoaderStartUp(int32 argc, char **argv, PlatformStepReport report, void *arg) {
    LoaderRegisterWithEngine();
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
