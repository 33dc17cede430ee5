// The VI-building tool as a library: a VI text (the language described in
// docs/vi-text.md) becomes a VI file, a resource file of type
// 'QBIN' or 'QBCC', and a C header of the VI's data-space offsets for its
// clump sources. qbvi (tools/vi/qbvi.cpp) drives it; tests, fuzz seeds and
// benchmarks call it directly.
#pragma once

#include <string>
#include <vector>

#include "platform/manager.h"

namespace qbvi {

struct Output {
    std::vector<uint8> file;  // the VI file's bytes
    std::string offsets;      // the C header of data-space offsets
};

// Builds the VI that text describes. path names the text in messages and is
// the folder from which relative file names (the code block, files of the
// resource section) are read; extra holds statements read after the text's
// own (the command line's -e). The platform must be started up to its
// resource manager: heaps, paths and flattened values are made with its
// routines.
// Returns: true and *out; false with "file:line: message" in *error for the
// first fault of the text, a file that cannot be read, or a resource that
// cannot be made.
bool BuildVI(const std::string &path, const std::string &text, const std::vector<std::string> &extra,
             Output *out, std::string *error);

}  // namespace qbvi
