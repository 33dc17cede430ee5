// Stand-ins of the application shell's services to run control: datalog.
// Everything runs on the user-interface thread.
#include "shell/appstandin.h"

#include <cstring>
#include <vector>

#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/runcontrol.h"
#include "exec/subvi.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"

namespace {

MgErr gDataLogResult = mgNoErr;
int32 gDataLogCount = 0;

// Takes neither the VI nor the second argument into account and writes no log. The call is counted
// even when the result set for it is an error.
MgErr StandInDataLog(UHandle, int32) {
    gDataLogCount++;
    return gDataLogResult;
}

}  // namespace

void AppSetDataLogResult(MgErr result) { gDataLogResult = result; }
int32 AppDataLogCount(void) { return gDataLogCount; }

void AppResetStandInRecords(void) {
    gDataLogResult = mgNoErr;
    gDataLogCount = 0;
}

EngineHooks AppInstallStandIns() {
    EngineHooks hooks{};
    // Only the datalog hook is assigned here. The caller gets the hooks that were in force before
    // and can keep them to put them back later.
    hooks.viDataLog = StandInDataLog;
    return EngineSetHooks(hooks);
}
