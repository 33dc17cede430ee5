// The resource compiler's two halves: reading resource text into resources,
// and laying resources out as a resource file. qbrc drives them; the tests
// call them directly.
#pragma once

#include <string>
#include <vector>

#include "platform/manager.h"

namespace qbrc {

// One resource as the text describes it.
struct Resource {
    uint32 type = 0;          // four-character code, first character high
    int32 id = 0;
    std::string name;         // empty: unnamed
    uint32 attributes = 0;
    std::vector<uint8> data;
    std::string where;        // "file:line" of its definition, for messages
};

// Reads the resource text `text` of the file `path` and appends its
// resources to `resources`. Files included by the text are read relative to
// the folder of `path`; their paths are appended to `includes`. On a fault
// returns false with "path:line: message" in `error`.
bool ParseRsrcText(const std::string &path, const std::string &text, std::vector<Resource> *resources,
                   std::vector<std::string> *includes, std::string *error);

// Lays `resources` out as a resource file with the given file type and
// creator into `out`: header, data items, map. Types appear in the map in
// the order of their first resource, each type's resources by ascending id,
// names in the order of the resources. Returns false with a message in
// `error` for a type and id defined twice or a file too large for 32-bit
// offsets.
bool BuildRsrcFile(const std::vector<Resource> &resources, uint32 fileType, uint32 creator,
                   std::vector<uint8> *out, std::string *error);

}  // namespace qbrc
