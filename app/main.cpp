// The program's entry point: checks the command line (a usage line for -h
// and --help, or for an option it does not know), takes the program name,
// registers the upper layers' services with the layers below them
// (ProgramInstallServices), and runs the program (WRunApp: the platform
// start-up, which opens the X display, the application body and the
// platform shut-down), reporting each step (PrintStep); exits with the
// first non-zero result.
#include <cstdio>
#include <cstring>

#include "app/programservices.h"
#include "app/stepreport.h"
#include "shell/appinit.h"
#include "windows/wrunapp.h"

namespace {

// The status of a command line the program refuses, as the project's tools
// give it.
constexpr int kUsageStatus = 2;

// The exit status of a result: 0 for success; an error whose low byte is 0
// would read as success to the caller, so it becomes 1.
int ExitStatus(MgErr status) {
    if (!status) return 0;
    return (status & 0xFF) ? (status & 0xFF) : 1;
}

// The last component of the program's file name, which a built application
// gives its own name; "quarbit" without one.
const char *ProgramName(const char *argv0) {
    if (!argv0 || !argv0[0]) return "quarbit";
    const char *slash = strrchr(argv0, '/');
    return slash && slash[1] ? slash + 1 : argv0;
}

void PrintUsage(FILE *to, const char *name) {
    fprintf(to, "usage: %s [-display NAME] [-pref FILE] [DOCUMENT...]\n", name);
    fflush(to);
}

// What the command line asks before anything starts: -1 to run the
// program; 0 when -h or --help printed the usage on standard output;
// kUsageStatus when an option the program does not know, or one without its
// value, was named on standard error with the usage. The arguments are read
// in order and the first of these decides. "-display" and "-pref" take the
// argument after them whatever it is; any other argument that begins with
// "-" is an option, so that a misspelt option is not opened as a document
// (a document of such a name is given as "./-name").
int CheckCommandLine(int argc, char **argv) {
    const char *name = ProgramName(argc > 0 && argv ? argv[0] : nullptr);
    for (int i = 1; i < argc && argv && argv[i]; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "-display") == 0 || strcmp(arg, "-pref") == 0) {
            if (i + 1 < argc && argv[i + 1]) {
                i++;
                continue;
            }
            fprintf(stderr, "%s: %s needs a value\n", name, arg);
            PrintUsage(stderr, name);
            return kUsageStatus;
        }
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            PrintUsage(stdout, name);
            return 0;
        }
        if (arg[0] == '-') {
            fprintf(stderr, "%s: unknown option %s\n", name, arg);
            PrintUsage(stderr, name);
            return kUsageStatus;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    if (int status = CheckCommandLine(argc, argv); status >= 0) return status;
    ProgramInstallServices(argc > 0 && argv ? argv[0] : nullptr);
    AppSetStartUpReport(PrintStep, nullptr);

    return ExitStatus(WRunApp(argc, argv, PrintStep, nullptr));
}
