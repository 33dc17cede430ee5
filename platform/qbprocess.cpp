// Starting other programs: posix_spawn with an argument vector, and the
// collection of the children that have ended, so that none stays a zombie.
#include "platform/qbprocess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/qberrors.h"

extern char **environ;

const ProcessSysTable kDefaultProcessSys = {posix_spawn, posix_spawnp, waitpid};
ProcessSysTable gProcessSys = kDefaultProcessSys;

namespace {

std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;

// Collects the children started here that have ended; the others stay
// listed. Only our own children are asked, so a child that another part of
// the program waits for is never taken from it.
void CollectEndedChildren() {
    std::vector<pid_t> running;
    for (pid_t child : gChildren) {
        int status = 0;
        if (gProcessSys.waitpid(child, &status, WNOHANG) == 0) running.push_back(child);
    }
    gChildren.swap(running);
}

}  // namespace

extern "C" MgErr PStartProgram(const char *path, char *const argv[], int32 *pid) {
    if (!path || path[0] != '/' || !argv || !argv[0]) return mgErrArg;
    if (access(path, X_OK) != 0) return mgErrFileNotFound;
    std::lock_guard<std::mutex> guard(gChildrenMutex);
    CollectEndedChildren();
    pid_t child = 0;
    if (gProcessSys.spawn(&child, path, nullptr, nullptr, argv, environ) != 0) return mgErrFileIO;
    gChildren.push_back(child);
    if (pid) *pid = int32(child);
    return mgNoErr;
}
