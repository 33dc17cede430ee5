// The log path checked before a run that logs at completion, and the alert
// when it cannot be used. The datalog itself answers through the later
// parts' table (shell/laterparts.h) until it is built.
#include "shell/datalogmodes.h"

#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "shell/laterparts.h"

namespace {

enum : int32 { kLogCannotBeUsedItem = 2, kLogFileIsItem = 9, kNoLogFileItem = 10 };

FPath LogPath(UHandle vi) {
    UHandle h = VIRec(vi)->datalogRec.get();
    return h ? reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*h)->logPath.get()) : nullptr;
}

void AlertUnusableLog(UHandle vi) {
    uint8 format[256], detail[256], message[256];
    FPath path = LogPath(vi);
    if (FIsAPath(path)) {
        AppIndString(kDatalogLoggingStringsID, kLogFileIsItem, "Its log file is %z.", format);
        PPrintfp(detail, format, path);
    } else {
        AppIndString(kDatalogLoggingStringsID, kNoLogFileItem, "It has no log file.", detail);
    }
    AppIndString(kDatalogLoggingStringsID, kLogCannotBeUsedItem, "The log file of VI \"%p\" cannot be used.  %p",
                 format);
    PPrintfp(message, format, VIGetName(vi), detail);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

}  // namespace

extern "C" int32 ShellPrepareLogPath(UHandle vi, int32 interactive) {
    if (!vi || gLaterPartServices.checkDatalogPath(vi, 0, 0, interactive) == mgNoErr) return 0;
    if (interactive) AlertUnusableLog(vi);
    return 1;
}

extern "C" void ShellInstallDatalogModes(void) {
    ShellServices services{};
    services.prepareLogPath = ShellPrepareLogPath;
    ShellSetHooks(services);
}
