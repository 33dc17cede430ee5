// The VI server's registrations with the layers below it.
#include "server/serverservices.h"

#include "exec/serverhooks.h"
#include "loader/standardize.h"
#include "runtime/rtservices.h"
#include "server/access.h"
#include "server/asyncnodes.h"
#include "server/automation.h"
#include "server/callbyref.h"
#include "server/proxycallee.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/viref.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"

namespace {

// The manager table wants a check that takes the entry alone. The adapter passes null for the
// three further arguments and hands back the error code unchanged.
int32 ValidateTcpEntry(ConstPStr entry) { return QBSValidateTcpAccessEntry(entry, nullptr, nullptr, nullptr); }
int32 ValidateViEntry(ConstPStr entry) { return QBSValidateViAccessEntry(entry, nullptr); }
// Reduces the status to exactly 1 or 0, while the text is filled in by TSGetServerStatus itself.
int32 ServerStatus(PStr text) { return TSGetServerStatus(text) ? 1 : 0; }

}  // namespace

// Each layer gets its own table, built as a local and passed to that layer's set function. A
// service missing from its table is not registered here, so a new one needs its line before the
// matching call.
void ServerInstallServices() {
    AppManagers managers{};
    managers.initAutomation = InitAutomation;
    managers.unInitAutomation = UnInitAutomation;
    managers.specifyTcpAccess = QBSSpecifyTcpAccess;
    managers.specifyViAccess = QBSSpecifyViAccess;
    managers.validateTcpAccessEntry = ValidateTcpEntry;
    managers.validateViAccessEntry = ValidateViEntry;
    managers.setServerStatus = TSSetServerStatus;
    managers.tsGetServerStatus = ServerStatus;
    managers.initAppServer = InitAppServer;
    managers.viRefDestroyMessage = VIRefDestroyMessage;
    managers.initTCPServer = InitTCPServer;
    managers.finishTCPServer = FinishTCPServer;
    managers.tsHandlePostedEvent = TSHandlePostedEvent;
    managers.callInstrument = CallInstrument;
    AppManagersSetHooks(managers);

    AppMenuServices menu{};
    menu.tcpServerShutDown = TCPServerShutDown;
    AppMenuSetHooks(menu);

    ServerServices server{};
    server.viHasReferences = VIHasReferences;
    server.disposeVIRefList = DisposeVIRefList;
    server.appServerShutDown = AppServerShutDown;
    server.pxCalleeCompile = PxCalleeCompile;
    ServerSetHooks(server);

    // These are the refnum checks alone. The procedures behind the reference nodes are registered
    // by ServerInstallRefNodes, which runs after this table has been set.
    RTUpperServices upper{};
    upper.autoRefIsARefNum = AutoRefIsARefNum;
    upper.qbAppRefIsARefNum = QBAppRefIsARefNum;
    upper.viRefIsARefNum = VIRefIsARefNum;
    RTUpperSetHooks(upper);
    ServerInstallRefNodes();

    // Descriptor standardisation has a single hook here, the one for automation.
    StandardizeHooks standardize{};
    standardize.automationStandardize = AMStandardize;
    TDStandardizeSetHooks(standardize);
}
