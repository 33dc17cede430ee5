// A help viewer of the test's own for the whole program run inside a test:
// a script that writes the arguments it was started with, each ended by a
// NUL byte, to "viewer.args" beside itself, and the reading of that file.
// The program starts it as the viewer that the preference "help.viewer"
// names. Include after the X fixture (for the serving loop the reader
// waits with).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fakeviewer {

// Writes the script into dir. Returns the preference line that names it.
inline std::string Install(const std::string &dir) {
    const std::string viewer = dir + "/viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/viewer.args\"\n"
                             "printf '%s\\0' \"$0\" \"$@\" >\"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    chmod(viewer.c_str(), 0755);
    return "*help.viewer: " + viewer + "\n";
}

// The arguments the script in dir was started with, once serve (which
// serves the program until its condition holds) has seen it run; empty
// when it did not.
inline std::vector<std::string> Args(const std::string &dir,
                                     const std::function<bool(const std::function<bool()> &)> &serve) {
    const std::string args = dir + "/viewer.args";
    if (!serve([&] { return std::filesystem::exists(args); })) return {};
    std::ifstream in(args, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> argv;
    std::string arg;
    for (char ch : all.str()) {
        if (ch) {
            arg += ch;
            continue;
        }
        argv.push_back(arg);
        arg.clear();
    }
    return argv;
}

}  // namespace fakeviewer
