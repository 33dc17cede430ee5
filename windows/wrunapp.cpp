// The program's run: start-up, the registered application body, shut-down.
#include "windows/wrunapp.h"

#include "platform/qberrors.h"
#include "windows/wstartup.h"

namespace wapphooks {

MgErr appMain() { return mgNoErr; }

}  // namespace wapphooks

QB_HOOK_DEFINE(WAppHooks, WApp, QB_WAPP_HOOKS, wapphooks)

extern "C" MgErr WRunApp(int32 argc, char **argv, PlatformStepReport report, void *arg) {
    MgErr status = WStartUpTo(argc, argv, WLevel::complete, report, arg);
    if (!status) status = gWAppHooks.appMain();
    WShutDown(report, arg);
    return status;
}
