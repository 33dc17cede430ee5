// qbvi: the VI-building tool. Writes a VI file, and the header of its
// data-space offsets for its clump sources, from a VI text (the language is
// described in docs/vi-text.md). Usage:
//
//   qbvi [-o <vi file>] [-H <offsets header>] [-e <statement>]... <source>
//
// Each -e statement is read after the source's own statements, so that one
// text yields variants (a switch that omits or patches a resource, another
// record word). A VI whose clump includes its offsets header is made in two
// runs of one text: -H first, then, once clumpcc has compiled the clump, -o
// with the code block given as -e 'code "<file>"'. A fault is reported on standard error as "file:line:
// message" and the exit status is then 1, nothing being written. Each output
// is written beside its old file and renamed over it, so an output that
// cannot be written keeps its old file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbstartup.h"
#include "tools/vi/qbvi.h"
#include "tools/toolfile.h"
#include "tools/vi/videsc.h"

namespace {

int Usage() {
    fprintf(stderr, "usage: qbvi [-o <vi file>] [-H <offsets header>] [-e <statement>]... <source>\n");
    return 2;
}

// Writes bytes in the place of the file at path.
MgErr WriteReplacing(const std::string &path, const uint8 *bytes, size_t size) {
    FReplacement r = nullptr;
    MgErr err = FReplaceBegin(path.c_str(), 0644, &r);
    if (err) return err;
    err = FMWrite(FReplaceFile(r), int32(size), nullptr, bytes);
    if (err) {
        FReplaceAbandon(r);
        return err;
    }
    return FReplaceCommit(r, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
    std::string output, header, source;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "-o" && hasValue) {
            output = argv[++i];
        } else if (a == "-H" && hasValue) {
            header = argv[++i];
        } else if (a == "-e" && hasValue) {
            extra.push_back(argv[++i]);
        } else if (a.empty() || a[0] == '-' || !source.empty()) {
            return Usage();
        } else {
            source = a;
        }
    }
    if (source.empty() || (output.empty() && header.empty())) return Usage();

    // Handles, heaps and paths need the platform's memory and file managers;
    // the preference file is named empty, so none is read.
    char program[] = "qbvi", pref[] = "-pref", none[] = "";
    char *platformArgs[] = {program, pref, none, nullptr};
    if (MgErr err = PlatformStartUp(3, platformArgs, PlatformLevel::files, nullptr, nullptr)) {
        fprintf(stderr, "qbvi: the platform did not start (error %d)\n", int(err));
        return 1;
    }
    int status = 0;
    std::string text;
    std::string error;
    qbvi::Output out;
    if (!qbtool::ReadWholeFile(source, &text, &error) || !qbvi::BuildVI(source, text, extra, &out, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    }
    if (status == 0 && !output.empty()) {
        if (MgErr err = WriteReplacing(output, out.file.data(), out.file.size())) {
            fprintf(stderr, "qbvi: %s: cannot be written (error %d)\n", output.c_str(), int(err));
            status = 1;
        }
    }
    if (status == 0 && !header.empty()) {
        const auto *bytes = reinterpret_cast<const uint8 *>(out.offsets.data());
        if (MgErr err = WriteReplacing(header, bytes, out.offsets.size())) {
            fprintf(stderr, "qbvi: %s: cannot be written (error %d)\n", header.c_str(), int(err));
            status = 1;
        }
    }
    PlatformShutDown(nullptr, nullptr);
    return status;
}
