// The program's entry point: takes the program name, runs the platform
// start-up, then the platform shut-down, and exits with the first error.
#include <cstdio>
#include <cstring>

#include "qbdebug.h"
#include "qbmemory.h"
#include "qbsupport.h"
#include "qbthread.h"
#include "services.h"

namespace {

MgErr Step(const char *name, MgErr err) {
    printf("%s: %s\n", name, err ? "failed" : "done");
    if (err) printf("  error %d\n", int(err));
    return err;
}

MgErr PlatformStartUp() {
    MgErr err;
    if ((err = Step("SetUpMemory", SetUpMemory()))) return err;
    if ((err = Step("InitDBG", InitDBG()))) return err;
    if ((err = Step("InitThreads", InitThreads()))) return err;
    if ((err = Step("InitSupport", InitSupport()))) return err;
    FinishInitDBG();
    return 0;
}

void PlatformShutDown() {
    SupportFinish();
    printf("SupportFinish: done\n");
    CleanUpDBG();
    printf("CleanUpDBG: done\n");
    MFinish();
    printf("MFinish: done\n");
}

}  // namespace

int main(int argc, char **argv) {
    (void)argc;
    const char *name = (argv && argv[0]) ? argv[0] : "";
    if (strlen(name) > 1024) name = "quarbit";
    snprintf(gAppFileName, sizeof gAppFileName, "%s", name);

    MgErr err = PlatformStartUp();
    PlatformShutDown();
    return int(err);
}
