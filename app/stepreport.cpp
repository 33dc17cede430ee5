// The program's report of the steps of its start-up and shut-down.
#include "app/stepreport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbdebug.h"

namespace {

// The steps done before "debugging" was read, held until it is; the
// start-up and the shut-down run on the one start-up thread.
std::vector<std::string> gHeldSteps;
bool gDebuggingRead = false;

}  // namespace

void PrintStep(const char *routine, MgErr err, void *) {
    if (!routine) return;
    if (err) {
        printf("%s: failed\n  error %d\n", routine, int(err));
    } else if (!gDebuggingRead) {
        gHeldSteps.push_back(routine);
        if (strcmp(routine, "InitDBG") == 0) {
            gDebuggingRead = true;
            if (gDebugging)
                for (const std::string &step : gHeldSteps) printf("%s: done\n", step.c_str());
            gHeldSteps.clear();
        }
    } else if (gDebugging) {
        printf("%s: done\n", routine);
    }
    fflush(stdout);
}
