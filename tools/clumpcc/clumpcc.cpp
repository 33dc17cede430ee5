// clumpcc: compiles a C clump source into a code block. Usage:
//
//   clumpcc [-I dir]... [-m slots.txt] [-d depfile] -o out.code source.c
//
// The system C compiler makes a position-independent object in which every
// outside reference goes through an address slot and r15 stays reserved for
// the data space; the object is read and laid out as a code block (see
// clumpblock.h). Outside names are looked up in the run-time routine slot
// list (-m, by default the one of the source tree) and the reserved names of
// clump.h, whose folder is on the include path. With -d the compiler writes a
// make-style dependency file for out.code. Anything refused is named on
// standard error and the exit status is 1; out.code is then left untouched.
// How clump code is written is described in docs/clump-code.md.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qbelf.h"
#include "platform/qberrors.h"
#include "tools/clumpcc/clumpblock.h"
#include "tools/toolfile.h"

extern char **environ;

namespace {

const char *gSource = "";

int Fail(const std::string &message) {
    fprintf(stderr, "clumpcc: %s: %s\n", gSource, message.c_str());
    return 1;
}

int Usage() {
    fprintf(stderr, "usage: clumpcc [-I dir]... [-m slots.txt] [-d depfile] -o out.code source.c\n");
    return 2;
}

// A private folder under the temporary folder for the compiler's object,
// removed with its contents.
class ScratchDir {
public:
    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "clumpccXXXXXX").string();
        if (mkdtemp(templ.data())) fPath = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
    }
    const std::string &path() const { return fPath; }

private:
    std::string fPath;
};

// Runs the compiler with an argument vector (no shell). Returns its exit
// status, or -1 when it could not be started or did not exit normally.
int RunCompiler(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes bytes beside path and renames them over it.
bool WriteReplacing(const std::string &path, const std::vector<uint8> &bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            unlink(tmp.c_str());
            return false;
        }
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> includes;
    std::string output, depfile, slotPath = QB_RTSLOTS_PATH, source;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "-I" && hasValue) {
            includes.push_back(argv[++i]);
        } else if (a == "-o" && hasValue) {
            output = argv[++i];
        } else if (a == "-d" && hasValue) {
            depfile = argv[++i];
        } else if (a == "-m" && hasValue) {
            slotPath = argv[++i];
        } else if (a.empty() || a[0] == '-' || !source.empty()) {
            return Usage();
        } else {
            source = a;
        }
    }
    if (output.empty() || source.empty()) return Usage();
    gSource = source.c_str();

    std::string slotText, readError;
    if (!qbtool::ReadWholeFile(slotPath, &slotText, &readError)) return Fail(readError);
    std::map<std::string, int32> slots;
    std::string err = clumpcc::ParseSlotMap(slotText, &slots);
    if (!err.empty()) return Fail(slotPath + ": " + err);

    ScratchDir scratch;
    if (scratch.path().empty()) return Fail(std::string("no temporary folder: ") + strerror(errno));
    std::string object = scratch.path() + "/clump.o";
    // Position-independent code whose outside references all go through
    // address slots; nothing that needs the C library, unwind tables, a
    // stack canary or helpers the compiler would call by itself.
    std::vector<std::string> args = {QB_CLUMP_CC,
                                     "-c",
                                     "-std=gnu11",
                                     "-O2",
                                     "-fPIC",
                                     "-fno-plt",
                                     "-fvisibility=hidden",
                                     "-ffixed-r15",
                                     "-fno-common",
                                     "-fno-stack-protector",
                                     "-fno-asynchronous-unwind-tables",
                                     "-fno-unwind-tables",
                                     "-fno-builtin",
                                     "-fno-tree-loop-distribute-patterns",
                                     "-ffp-contract=off",
                                     "-Wall",
                                     "-Wextra"};
    for (const std::string &dir : includes) {
        args.push_back("-I");
        args.push_back(dir);
    }
    args.push_back("-I");
    args.push_back(QB_CLUMP_HEADER_DIR);
    if (!depfile.empty()) {
        args.insert(args.end(), {"-MD", "-MF", depfile, "-MT", output});
    }
    args.insert(args.end(), {"-o", object, source});
    int status = RunCompiler(args);
    if (status != 0)
        return Fail(status < 0 ? std::string("cannot run ") + QB_CLUMP_CC : "the compiler failed");

    std::string bytes;
    if (!qbtool::ReadWholeFile(object, &bytes, &readError)) return Fail("cannot read the compiler's object");
    ElfObject obj;
    if (ElfRead(reinterpret_cast<const uint8 *>(bytes.data()), bytes.size(), &obj) != mgNoErr)
        return Fail("the compiler's object is not a readable x86-64 relocatable object");
    std::vector<uint8> block;
    err = clumpcc::BuildCodeBlock(obj, slots, &block);
    if (!err.empty()) return Fail(err);
    if (!WriteReplacing(output, block)) return Fail(output + ": " + strerror(errno));
    return 0;
}
