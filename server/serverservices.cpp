// The VI server's registrations with the layers below it.
#include "server/serverservices.h"

#include "loader/standardize.h"
#include "runtime/rtservices.h"
#include "server/access.h"
#include "server/automation.h"
#include "shell/appmanagers.h"

void ServerInstallServices() {
    AppManagers managers{};
    managers.initAutomation = InitAutomation;
    managers.unInitAutomation = UnInitAutomation;
    managers.specifyTcpAccess = QBSSpecifyTcpAccess;
    managers.specifyViAccess = QBSSpecifyViAccess;
    AppManagersSetHooks(managers);

    RTUpperServices upper{};
    upper.autoRefIsARefNum = AutoRefIsARefNum;
    RTUpperSetHooks(upper);

    StandardizeHooks standardize{};
    standardize.automationStandardize = AMStandardize;
    TDStandardizeSetHooks(standardize);
}
