// Stand-ins of the shell services that loading VIs asks for: print records,
// log counts, the loading panel's window style and the load progress
// procedure without its dialog.
#include "exec/loaderstandin.h"

#include "exec/loadshell.h"
#include "exec/panelstandin.h"
#include "platform/qberrors.h"

int32 gFakeRTWinStyle = 0;
LoadProgressScript gLoadProgressScript = {};

namespace {

constexpr uint32 kPRT = FourCC("PRT ");
constexpr int32 kGoOn = -1;

// The progress record: the decision that stays taken for the rest of the
// top-level load, and the count of VIs loaded.
struct ProgressRecord {
    int32 decision;
    int32 loaded;
} gProgress;

int32 LoadProgressStandIn(int32 what, ConstPStr name, FPath path, uint32 kind, void *record) {
    auto *r = static_cast<ProgressRecord *>(record);
    if (what == kProgressLoading && (name || path)) r->loaded++;
    if (r->decision == kLoadStop || r->decision == kLoadOpenWithout) return r->decision;
    int32 decision = gLoadProgressScript.decide ? gLoadProgressScript.decide(what, name, path, kind) : kGoOn;
    // A loading report answers only a stop; a search report every decision.
    if (what == kProgressLoading && decision != kLoadStop) decision = kGoOn;
    if (what != kProgressLoading && what != kProgressSearching) decision = kGoOn;
    r->decision = decision;
    return decision;
}

}  // namespace

UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32) {
    UHandle h = nullptr;
    if (RGet(rsrcFile, kPRT, id, &h) != mgNoErr || RDetach(h) != mgNoErr) return nullptr;
    return h;
}

void UpdateNumLogs(UHandle) { PanelRecordCall("UpdateNumLogs"); }

bool InstallLoadProgressProc(void) {
    if (!InstallProgressProc(LoadProgressStandIn, &gProgress)) return false;
    gProgress = {kGoOn, 0};
    return true;
}

void UninstallLoadProgressProc(bool installed) {
    if (installed) ReleaseProgressProc();
}

int32 LoadProgressLoadedCount(void) { return gProgress.loaded; }
