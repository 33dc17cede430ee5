// What the build-time tools share about their input files: reading one
// whole. Header-only, so that every tool can use it whatever it links.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace qbtool {

// Reads the whole file at path into *bytes (a std::string or a std::vector
// of bytes), replacing what it held. Returns false with "path: reason" in
// *error when the file cannot be opened or read.
template <typename Bytes>
bool ReadWholeFile(const std::string &path, Bytes *bytes, std::string *error) {
    bytes->clear();
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    const bool failed = ferror(f);
    const int err = errno;
    fclose(f);
    if (failed) *error = path + ": " + strerror(err);
    return !failed;
}

}  // namespace qbtool
