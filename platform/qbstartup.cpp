// The platform's start-up and shut-down: one table of steps in the order the
// managers depend on each other, run up to a level and undone in reverse.
#include "platform/qbstartup.h"

#include "platform/cookie.h"
#include "platform/occur.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup_internal.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

namespace {

MgErr StartSignals(int32, char **) {
    InstallFatalSignalHandlers();
    return mgNoErr;
}
MgErr FinishSignals() {
    RemoveFatalSignalHandlers();
    return mgNoErr;
}
MgErr StartPreferences(int32 argc, char **argv) {
    CfgInit(argc, argv);
    return mgNoErr;
}
MgErr StartMemory(int32, char **) { return SetUpMemory(); }
MgErr FinishMemory() {
    MFinish();
    return mgNoErr;
}
MgErr StartDiagnostics(int32, char **) { return InitDBG(); }
MgErr FinishDiagnostics() {
    CleanUpDBG();
    return mgNoErr;
}
MgErr StartThreads(int32, char **) { return InitThreads(); }
MgErr StartSupport(int32, char **) { return InitSupport(); }
MgErr StartResources(int32, char **) { return InitResourceMgr(); }
MgErr StartFiles(int32, char **) { return SetUpFileMgr(); }
MgErr StartCookies(int32, char **) {
    MCInit();
    return mgNoErr;
}
MgErr StartOccurrences(int32, char **) { return InitOccurrences(); }
MgErr FinishOccurrences() {
    EndOccurrences();
    return mgNoErr;
}
MgErr StartDevices(int32, char **) { return InitDevices(); }
// The tick thread is the engine's and normally stopped with it; one still
// running here would count down the occurrence manager's words after they
// have gone.
MgErr FinishDevices() {
    CloseAllDevices();
    return CDMgrFinish();
}
MgErr StartNetwork(int32, char **) { return NCInitInit(); }
MgErr StartComplete(int32, char **) {
    FinishInitDBG();
    return mgNoErr;
}

struct Step {
    PlatformLevel level;
    const char *startName;
    const char *finishName;  // null when there is nothing to undo
    PlatformStepRoutines routines;
};

// The order is the managers' order of dependence:
// - The fatal signals are taken over first, so that a fault in any later
//   step is reported.
// - The preferences come before the memory manager (the store uses none of
//   its memory) and, above all, before InitSupport sets the program's
//   locale from the environment: under a UTF-8 locale libX11's resource-file
//   reader runs past the end of its buffer on a file that ends inside a
//   comment with an incomplete UTF-8 character, whereas in the "C" locale
//   that it finds here it reads plain bytes.
// - The diagnostics (InitDBG reads "debugging" and makes the print mutex)
//   follow the memory manager, and the thread manager follows them, so that
//   its messages print; every later manager creates mutexes.
// - The support library's shared strings, paths and random generator come
//   after the thread manager; the resource and file managers, the cookie
//   jars and the occurrences (whose timer thread is the first thread the
//   platform starts) follow, then the device list and the network manager's
//   mutexes (its jar, occurrences and signal procedures come with its first use).
// - FinishInitDBG is the last step of all.
constexpr Step kSteps[kPlatformNumSteps] = {
    {PlatformLevel::signals, "InstallFatalSignalHandlers", "RemoveFatalSignalHandlers",
     {StartSignals, FinishSignals}},
    {PlatformLevel::preferences, "CfgInit", nullptr, {StartPreferences, nullptr}},
    {PlatformLevel::memory, "SetUpMemory", "MFinish", {StartMemory, FinishMemory}},
    {PlatformLevel::diagnostics, "InitDBG", "CleanUpDBG", {StartDiagnostics, FinishDiagnostics}},
    {PlatformLevel::threads, "InitThreads", nullptr, {StartThreads, nullptr}},
    {PlatformLevel::support, "InitSupport", "SupportFinish", {StartSupport, SupportFinish}},
    {PlatformLevel::resources, "InitResourceMgr", "UninitResourceMgr",
     {StartResources, UninitResourceMgr}},
    {PlatformLevel::files, "SetUpFileMgr", "FMFinish", {StartFiles, FMFinish}},
    {PlatformLevel::cookies, "MCInit", nullptr, {StartCookies, nullptr}},
    {PlatformLevel::occurrences, "InitOccurrences", "EndOccurrences",
     {StartOccurrences, FinishOccurrences}},
    {PlatformLevel::devices, "InitDevices", "CloseAllDevices", {StartDevices, FinishDevices}},
    {PlatformLevel::network, "NCInitInit", "NCFinish", {StartNetwork, NCFinish}},
    {PlatformLevel::complete, "FinishInitDBG", nullptr, {StartComplete, nullptr}},
};

constexpr bool StepsInLevelOrder() {
    for (int32 i = 0; i < kPlatformNumSteps; i++)
        if (int32(kSteps[i].level) != i + 1) return false;
    return true;
}
static_assert(StepsInLevelOrder(), "the step table follows the levels");

// The routines in force (the test seam may replace them) and the progress of
// the start-up; used on the start-up thread only.
PlatformStepRoutines gRoutines[kPlatformNumSteps];
bool gRoutinesSet = false;
int32 gStepsRun = 0;      // steps 1 .. gStepsRun have run
MgErr gFailure = mgNoErr;  // the error of the step that failed, if one did

const PlatformStepRoutines &RoutinesOf(int32 index) {
    return gRoutinesSet ? gRoutines[index] : kSteps[index].routines;
}

}  // namespace

MgErr PlatformStartUp(int32 argc, char **argv, PlatformLevel upTo, PlatformStepReport report,
                      void *arg) {
    if (upTo < PlatformLevel::none || upTo > PlatformLevel::complete) return mgErrArg;
    if (gFailure) return gFailure;
    while (gStepsRun < int32(upTo)) {
        int32 index = gStepsRun;
        const PlatformStepRoutines &routines = RoutinesOf(index);
        MgErr err = routines.start ? routines.start(argc, argv) : mgNoErr;
        gStepsRun = index + 1;
        if (report) report(kSteps[index].startName, err, arg);
        if (err) {
            gFailure = err;
            return err;
        }
    }
    return mgNoErr;
}

MgErr PlatformShutDown(PlatformStepReport report, void *arg) {
    return PlatformShutDownTo(PlatformLevel::none, report, arg);
}

PlatformLevel PlatformStartUpLevel(void) { return PlatformLevel(gStepsRun); }

MgErr PlatformShutDownTo(PlatformLevel downTo, PlatformStepReport report, void *arg) {
    if (downTo < PlatformLevel::none || downTo > PlatformLevel::complete) return mgErrArg;
    MgErr first = mgNoErr;
    while (gStepsRun > int32(downTo)) {
        int32 index = --gStepsRun;
        const PlatformStepRoutines &routines = RoutinesOf(index);
        if (!routines.finish) continue;
        MgErr err = routines.finish();
        const Step &step = kSteps[index];
        if (report) report(step.finishName ? step.finishName : step.startName, err, arg);
        if (!first) first = err;
    }
    if (gStepsRun == 0) gFailure = mgNoErr;
    return first;
}

void PlatformSetStepRoutines(const PlatformStepRoutines *routines) {
    gRoutinesSet = routines != nullptr;
    for (int32 i = 0; i < kPlatformNumSteps; i++) gRoutines[i] = routines ? routines[i] : PlatformStepRoutines{};
}
