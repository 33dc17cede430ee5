// The datalog file format: the header check, the index of records, appending
// and positioning. Stand-ins until the format is built: nothing is a
// datalog.
#include "platform/qberrors.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio.h"

bool DatalogRecordTD(ConstTDPtr, ConstTDPtr *recordTD) {
    if (recordTD) *recordTD = nullptr;
    return false;
}
ConstTDPtr DatalogRecordTDAt(UHandle, int32) { return nullptr; }
MgErr DatalogCount(File, int32 *count) {
    *count = 0;
    return mgErrNotSupported;
}
MgErr DatalogSeek(FileRefHandle, ConstTDPtr, int32, int32, int32 *) { return mgErrNotSupported; }
MgErr DatalogWrite(FileRefHandle, ConstTDPtr, ConstTDPtr, const void *, int32 *) { return mgErrNotSupported; }
bool FileIsDatalogOfType(FPath, UHandle, int32) { return false; }
extern "C" MgErr FPReadDatalogHeader(File, int32 *notADatalog, UHandle, int32, int32 *version) {
    if (notADatalog) *notADatalog = 1;
    if (version) *version = 0;
    return mgErrNotSupported;
}
