// The program's entry point: takes the program name, runs the platform
// start-up, then the platform shut-down, and exits with the first error.
#include <cstdio>

#include "platform/occur.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"
#include "shell/shellservices.h"
#include "windows/winservices.h"

namespace {

MgErr Step(const char *name, MgErr err) {
    printf("%s: %s\n", name, err ? "failed" : "done");
    if (err) printf("  error %d\n", int(err));
    return err;
}

MgErr PlatformStartUp(int argc, char **argv) {
    MgErr err;
    // The preferences are read before the memory manager exists.
    CfgInit(argc, argv);
    printf("CfgInit: done\n");
    if ((err = Step("SetUpMemory", SetUpMemory()))) return err;
    if ((err = Step("InitDBG", InitDBG()))) return err;
    if ((err = Step("InitThreads", InitThreads()))) return err;
    if ((err = Step("InitSupport", InitSupport()))) return err;
    if ((err = Step("InitResourceMgr", InitResourceMgr()))) return err;
    if ((err = Step("SetUpFileMgr", SetUpFileMgr()))) return err;
    if ((err = Step("InitOccurrences", InitOccurrences()))) return err;
    FinishInitDBG();
    printf("IsBoundApp: %s\n", IsBoundApp() ? "yes" : "no");
    return 0;
}

void PlatformShutDown() {
    EndOccurrences();
    printf("EndOccurrences: done\n");
    FMFinish();
    printf("FMFinish: done\n");
    SupportFinish();
    printf("SupportFinish: done\n");
    CleanUpDBG();
    printf("CleanUpDBG: done\n");
    MFinish();
    printf("MFinish: done\n");
}

}  // namespace

int main(int argc, char **argv) {
    SetAppFileName(argv ? argv[0] : nullptr);
    WInstallPlatformHooks();
    ShellInstallPlatformServices();

    MgErr err = PlatformStartUp(argc, argv);
    PlatformShutDown();
    return int(err);
}
