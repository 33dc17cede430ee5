// Datalogging and retrieval: the records of a VI's front panel written to
// and read from its log file, the file chosen, opened, counted, closed and
// purged.
#include "shell/datalog.h"

#include "platform/qberrors.h"

MgErr VIDataLog(UHandle, int32) { return mgNoErr; }
MgErr CheckDatalogPath(UHandle, int32, int32, int32, int32) { return mgErrCancelled; }
MgErr OpenLogFile(UHandle, int32, int32) { return mgErrFileNotFound; }
MgErr CloseLogFile(UHandle) { return mgNoErr; }
int32 UpdateNumLogs(UHandle) { return 0; }
MgErr PurgeData(UHandle) { return 1; }
void RetrieveRun(UHandle) {}
int32 GetRunNum(UHandle, int32 *number) {
    if (number) *number = 0;
    return 0;
}
void ProgRetrieveRun(UHandle, uint32 *, int32, void *, uint8 *errorFlag) {
    if (errorFlag) *errorFlag = 1;
}
void ShellInstallDatalog(void) {}
