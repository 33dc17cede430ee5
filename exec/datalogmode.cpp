// The engine's side of the datalog modes: the completion flags of a VI and
// its data space, the hierarchy walk that checks log paths before a run, the
// unbinding of a log file and the deletion marks of retrieval.
#include "exec/datalogmode.h"

#include "exec/execrecords.h"
#include "exec/panelhooks.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"

static const char kDBSource[] = "datalogmode";

namespace {

// Completion flags of a data space (DataSpace::completionFlags).
constexpr int16 kCompletionLog = 1;
constexpr int16 kCompletionPrint = 2;

// What VIDocMod is told when a completion mode or the log path changes.
constexpr int32 kDocModCompletion = 0x10000100;
constexpr int32 kDocModLogPath = 0x10001000;

// Deepest walk down a hierarchy; deeper is a cycle the linker let in.
constexpr int32 kMaxHierarchyDepth = 256;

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

int32 PrepareAt(UHandle vi, int32 interactive, int32 depth) {
    if (depth > kMaxHierarchyDepth) {
        DBAssert(kDBSource, __LINE__, "a VI hierarchy without cycles");
        return 1;
    }
    int32 result = 0;
    if ((VIGetExecFlags(vi) & kVIExecLogAtCompletion) && !Reserved(vi) &&
        gShellServices.prepareLogPath(vi, interactive) != 0)
        result = 1;
    for (int32 i = 0; i < VISubVICount(vi); i++) {
        UHandle sub = VISubVIAt(vi, i);
        if (!Reserved(sub)) result |= PrepareAt(sub, interactive, depth + 1);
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
    return vi ? PrepareAt(vi, interactive, 0) : 0;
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
