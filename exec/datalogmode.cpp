// The engine's side of the datalog modes: the completion flags of a VI and
// its data space, the hierarchy walk that checks log paths before a run, the
// unbinding of a log file and the deletion marks of retrieval.
#include "exec/datalogmode.h"

#include <unordered_set>
#include <vector>

#include "exec/execrecords.h"
#include "exec/panelhooks.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"

namespace {

// Completion flags of a data space (DataSpace::completionFlags).
constexpr int16 kCompletionLog = 1;
constexpr int16 kCompletionPrint = 2;

// What VIDocMod is told when a completion mode or the log path changes.
constexpr int32 kDocModCompletion = 0x10000100;
constexpr int32 kDocModLogPath = 0x10001000;

void ToggleCompletion(UHandle vi, uint32 execBit, int16 dsFlag) {
    VISetExecFlags(vi, VIGetExecFlags(vi) ^ execBit);
    if (UHandle dsh = VIGetOwnDS(vi)) {
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        ds->completionFlags = int16(ds->completionFlags ^ dsFlag);
    }
}

void ReportChange(UHandle vi, int32 mask) {
    if (!(VIGetFlags(vi) & kVIFlagLoaded)) VIDocMod(vi, 0, mask);
}

bool Reserved(UHandle vi) { return (VIGetStateWord(vi) & kVIStateBitReserved) != 0; }

// Depth first from vi, each VI once however many callers share it (a
// cycle the linker let in ends too): every VI that logs at completion and
// is not reserved has its log path prepared. A reserved subVI is not
// entered. 1 when any path was refused.
int32 PrepareHierarchy(UHandle vi, int32 interactive) {
    int32 result = 0;
    std::vector<UHandle> todo{vi};
    std::unordered_set<UHandle> seen;
    while (!todo.empty()) {
        UHandle at = todo.back();
        todo.pop_back();
        if (!seen.insert(at).second) continue;
        if ((VIGetExecFlags(at) & kVIExecLogAtCompletion) && !Reserved(at) &&
            gShellServices.prepareLogPath(at, interactive) != 0)
            result = 1;
        // Pushed last to first, so the first subVI's branch is walked first.
        for (int32 i = VISubVICount(at) - 1; i >= 0; i--) {
            UHandle sub = VISubVIAt(at, i);
            if (!Reserved(sub) && !seen.count(sub)) todo.push_back(sub);
        }
    }
    return result;
}

}  // namespace

void ToggleVILogging(UHandle vi) {
    ToggleCompletion(vi, kVIExecLogAtCompletion, kCompletionLog);
    if (UHandle panel = VIGetPanelHeap(vi)) gPanelServices.clustRngCondChg(panel);
    ReportChange(vi, kDocModCompletion);
}

void ToggleVIPrinting(UHandle vi) {
    ToggleCompletion(vi, kVIExecPrintAtCompletion, kCompletionPrint);
    ReportChange(vi, kDocModCompletion);
}

int32 PrepareAllLogPathsForRun(UHandle vi, int32 interactive) {
    return vi ? PrepareHierarchy(vi, interactive) : 0;
}

void UnbindLogFile(UHandle vi) {
    UHandle h = vi ? VIRec(vi)->datalogRec.get() : nullptr;
    if (!h) return;
    VIDatalogRecord *log = reinterpret_cast<VIDatalogRecord *>(*h);
    FPath path = reinterpret_cast<FPath>(log->logPath.get());
    // The old handle becomes the not-a-path value; a new one is made when
    // there is none (or it cannot be resized, and it is then kept as it was).
    if (FPath np = FNotAPath(path)) {
        log = reinterpret_cast<VIDatalogRecord *>(*h);
        log->logPath = reinterpret_cast<UHandle>(np);
    }
    VIDocMod(vi, reinterpret_cast<intptr_t>(h), kDocModLogPath);
    gShellServices.updateNumLogs(vi);
}

int32 AnyRunsToDelete(UHandle vi) {
    UHandle rh = vi ? VIRec(vi)->retrieveRec.get() : nullptr;
    if (!rh) return 0;
    UHandle marks = reinterpret_cast<VIRetrieveRecord *>(*rh)->deleteMarks.get();
    if (!marks) return 0;
    const int32 n = AZGetHandleSize(marks);
    for (int32 i = 0; i < n; i++)
        if ((*marks)[i]) return 1;
    return 0;
}
