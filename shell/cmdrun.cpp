// The shell's command runner: posix_spawnp with an argument vector, never a
// shell (shell/cmdrun.h).
#include "shell/cmdrun.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/qbdebug.h"
#include "platform/qbprocess.h"

extern char **environ;

std::vector<std::string> CmdSplitWords(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') i++;
        // Blanks at the end of the text leave start at i, so no empty word is added: " lpr  -P x "
        // gives "lpr", "-P" and "x".
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

int32 CmdRun(const std::vector<std::string> &argv, const char *inputPath) {
    if (argv.empty() || argv[0].empty()) return kCmdNotStarted;
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which must stay unchanged until the program has
    // been started.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return kCmdNotStarted;
    // A missing or unreadable input file makes the start fail: the program
    // never runs on an input it was not meant to have.
    int err = posix_spawn_file_actions_addopen(&actions, 0, inputPath ? inputPath : "/dev/null",
                                               O_RDONLY | O_NOCTTY, 0);
    pid_t pid = -1;
    // The spawn call returns its error number instead of setting errno, so err can be tested and
    // logged directly. It is skipped when the input could not be set up.
    if (err == 0) err = gProcessSys.spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        DBPrintf("cannot start %s: error %d", args[0], err);
        return kCmdNotStarted;
    }
    int status = 0;
    pid_t done;
    // A signal arriving during the wait interrupts it with EINTR; waiting again keeps the child
    // from being left unreaped.
    do {
        done = gProcessSys.waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return kCmdNotStarted;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by signal 9 gives 137, for example.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kCmdNotStarted;
}
