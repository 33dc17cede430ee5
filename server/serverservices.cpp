// The VI server's registrations with the layers below it.
#include "server/serverservices.h"

#include "exec/serverhooks.h"
#include "loader/standardize.h"
#include "runtime/rtservices.h"
#include "server/access.h"
#include "server/asyncnodes.h"
#include "server/automation.h"
#include "server/viref.h"
#include "shell/appmanagers.h"

void ServerInstallServices() {
    AppManagers managers{};
    managers.initAutomation = InitAutomation;
    managers.unInitAutomation = UnInitAutomation;
    managers.specifyTcpAccess = QBSSpecifyTcpAccess;
    managers.specifyViAccess = QBSSpecifyViAccess;
    managers.initAppServer = InitAppServer;
    managers.viRefDestroyMessage = VIRefDestroyMessage;
    AppManagersSetHooks(managers);

    ServerServices server{};
    server.viHasReferences = VIHasReferences;
    server.disposeVIRefList = DisposeVIRefList;
    server.appServerShutDown = AppServerShutDown;
    ServerSetHooks(server);

    RTUpperServices upper{};
    upper.autoRefIsARefNum = AutoRefIsARefNum;
    upper.qbAppRefIsARefNum = QBAppRefIsARefNum;
    upper.viRefIsARefNum = VIRefIsARefNum;
    RTUpperSetHooks(upper);
    ServerInstallRefNodes();

    StandardizeHooks standardize{};
    standardize.automationStandardize = AMStandardize;
    TDStandardizeSetHooks(standardize);
}
