// The single load progress procedure and its record.
#include "loader/loadprogress.h"

namespace {

LoadProgressProc gProgressProc = nullptr;
void *gProgressRecord = nullptr;

}  // namespace

bool InstallProgressProc(LoadProgressProc proc, void *record) {
    if (gProgressProc) return false;
    gProgressProc = proc;
    gProgressRecord = record;
    return true;
}

void *ReleaseProgressProc(void) {
    void *record = gProgressProc ? gProgressRecord : nullptr;
    gProgressProc = nullptr;
    gProgressRecord = nullptr;
    return record;
}

int32 LoadProgress(ConstPStr name, FPath path, uint32 kind) {
    if (!gProgressProc) return 1;
    return gProgressProc(kProgressLoading, name, path, kind, gProgressRecord);
}

int32 SearchProgress(ConstPStr name, FPath path, uint32 kind) {
    if (!gProgressProc) return 1;
    return gProgressProc(kProgressSearching, name, path, kind, gProgressRecord);
}
