// The platform's one door to other programs: starting a program with an
// argument vector (never through a shell), through a table of calls that
// tests override to see or refuse the start. Used by the shell's help viewer
// and its command runner (shell/cmdrun.h), which waits for its programs.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include "platform/manager.h"

// Every entry is the C library's own call by default.
struct ProcessSysTable {
    int (*spawn)(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                 const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]);
    // As spawn, the program looked up on PATH.
    int (*spawnp)(pid_t *pid, const char *file, const posix_spawn_file_actions_t *actions,
                  const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]);
    pid_t (*waitpid)(pid_t pid, int *status, int options);
};

extern ProcessSysTable gProcessSys;
extern const ProcessSysTable kDefaultProcessSys;

extern "C" {
// Starts the program at path (absolute) with argv (argv[0] first, null at
// the end) and this process's environment, and does not wait for it. Each
// element of argv reaches the program as one argument, whatever it holds.
// Children started earlier that have ended are collected first.
// Returns: mgNoErr; mgErrArg for a null or relative path or a null argv;
// mgErrFileNotFound when path names no executable file; mgErrFileIO when the
// start fails.
// Side effects: *pid (when pid is not null) receives the child's id.
MgErr PStartProgram(const char *path, char *const argv[], int32 *pid);
}
