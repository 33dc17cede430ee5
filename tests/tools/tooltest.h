// Helpers of the tool tests: an independent reader of the stored resource
// file format that checks every layout rule while it parses, a private
// temporary folder, and running a tool as a child process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/manager.h"

extern char **environ;

namespace tooltest {

inline uint32 BE32(const std::vector<uint8> &b, size_t at) {
    return (uint32(b[at]) << 24) | (uint32(b[at + 1]) << 16) | (uint32(b[at + 2]) << 8) | uint32(b[at + 3]);
}
inline uint16 BE16(const std::vector<uint8> &b, size_t at) { return uint16((b[at] << 8) | b[at + 1]); }

inline std::string TypeText(uint32 t) {
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

struct ParsedResource {
    uint32 type = 0;
    int32 id = 0;
    bool named = false;
    std::string name;
    int32 nameOffset = -1;
    uint32 attributes = 0;
    uint32 dataOffset = 0;
    std::vector<uint8> data;
};

struct ParsedFile {
    uint32 fileType = 0, creator = 0;
    uint32 mapOffset = 0, mapLength = 0, dataLength = 0;
    std::vector<uint32> types;              // type-list order
    std::vector<ParsedResource> resources;  // map order: type by type, ascending ids

    const ParsedResource *Find(uint32 type, int32 id) const {
        for (const ParsedResource &r : resources)
            if (r.type == type && r.id == id) return &r;
        return nullptr;
    }
};

/*
 * ParseRsrcImage --
 *     Reads a resource file image that begins at `base` of `b`, checking the
 *     rules of a freshly written file: a version-3 header, data right after
 *     it, the map right after the data and ending the file, the header copy
 *     in the map, a contiguous type list and reference lists sorted by id,
 *     data items back to back in map order with zero padding, the name list
 *     at the end and cleared handle words.
 * Returns "" and fills *out, or the first rule broken.
 */
inline std::string ParseRsrcImage(const std::vector<uint8> &all, size_t base, size_t end, ParsedFile *out) {
    if (end < base + 32 || end > all.size()) return "shorter than a header";
    std::vector<uint8> b(all.begin() + long(base), all.begin() + long(end));
    if (BE32(b, 0) != FourCC("RSRC")) return "bad magic";
    if (BE16(b, 4) != 0x0D0A) return "bad line end";
    if (BE16(b, 6) != 3) return "bad version";
    out->fileType = BE32(b, 8);
    out->creator = BE32(b, 12);
    out->mapOffset = BE32(b, 16);
    out->mapLength = BE32(b, 20);
    out->dataLength = BE32(b, 28);
    if (BE32(b, 24) != 32) return "data offset is not 32";
    if (out->mapLength == 0) {
        if (out->mapOffset != 32 || out->dataLength != 0 || b.size() != 32) return "bad empty file";
        return "";
    }
    if (out->mapOffset != 32 + out->dataLength) return "map does not follow the data";
    if (uint64(out->mapOffset) + out->mapLength != b.size()) return "map does not end the file";

    size_t m = out->mapOffset;
    if (!std::equal(b.begin(), b.begin() + 32, b.begin() + long(m))) return "header copy differs";
    if (BE32(b, m + 32) != 0 || BE32(b, m + 36) != 0) return "reserved or refnum word not 0";
    if (BE32(b, m + 40) != 0x20) return "map flags not 0x20";
    if (BE32(b, m + 44) != 52) return "type list not at 52";
    uint32 nameList = BE32(b, m + 48);

    size_t typeList = m + 52;
    uint32 typeCount = BE32(b, typeList) + 1;
    if (typeCount == 0 || 52 + 4 + uint64(typeCount) * 12 > out->mapLength) return "bad type count";
    uint32 expectRefs = 4 + typeCount * 12;
    uint32 dataPos = 0;
    for (uint32 t = 0; t < typeCount; t++) {
        size_t e = typeList + 4 + t * 12;
        uint32 type = BE32(b, e);
        int32 countMinus1 = int32(BE32(b, e + 4));
        if (countMinus1 < 0) return "negative count";
        if (BE32(b, e + 8) != expectRefs) return "reference lists not contiguous";
        out->types.push_back(type);
        for (int32 k = 0; k <= countMinus1; k++) {
            size_t r = typeList + expectRefs + size_t(k) * 20;
            if (r + 20 > m + out->mapLength) return "reference entry outside the map";
            ParsedResource res;
            res.type = type;
            res.id = int32(BE32(b, r));
            res.nameOffset = int32(BE32(b, r + 4));
            res.attributes = BE32(b, r + 8);
            res.dataOffset = BE32(b, r + 12);
            if (BE32(b, r + 16) != 0) return "handle word not 0";
            if (k > 0 && res.id <= out->resources.back().id) return "ids not ascending";
            if (res.dataOffset != dataPos) return "data items not back to back in map order";
            size_t item = 32 + size_t(res.dataOffset);
            if (item + 4 > 32 + size_t(out->dataLength)) return "item outside the data area";
            uint32 n = BE32(b, item);
            size_t size = (size_t(n) + 7) & ~size_t(3);
            if (item + size > 32 + size_t(out->dataLength)) return "item runs past the data area";
            res.data.assign(b.begin() + long(item + 4), b.begin() + long(item + 4 + n));
            for (size_t p = item + 4 + n; p < item + size; p++)
                if (b[p] != 0) return "padding not zero";
            dataPos += uint32(size);
            out->resources.push_back(res);
        }
        expectRefs += uint32(countMinus1 + 1) * 20;
    }
    if (dataPos != out->dataLength) return "data length differs from the items";

    uint32 namesStart = 52 + expectRefs;
    bool anyName = false;
    for (ParsedResource &r : out->resources) {
        if (r.nameOffset == -1) continue;
        anyName = true;
        size_t at = m + namesStart + size_t(r.nameOffset);
        if (r.nameOffset < 0 || at >= m + out->mapLength || at + 1 + b[at] > m + out->mapLength)
            return "name outside the name list";
        r.named = true;
        r.name.assign(b.begin() + long(at + 1), b.begin() + long(at + 1 + b[at]));
    }
    if (nameList != (anyName ? namesStart : 0)) return "bad name-list offset";
    if (!anyName && namesStart != out->mapLength) return "bytes after the reference lists";
    return "";
}

inline std::string ParseRsrcImage(const std::vector<uint8> &b, ParsedFile *out) {
    return ParseRsrcImage(b, 0, b.size(), out);
}

// The strings of a 'STR#' body, or a note in `error` when it is malformed.
inline std::vector<std::string> StringList(const std::vector<uint8> &d, std::string *error) {
    std::vector<std::string> out;
    if (d.size() < 2) {
        *error = "no count";
        return out;
    }
    size_t p = 2;
    for (int i = 0; i < BE16(d, 0); i++) {
        if (p >= d.size() || p + 1 + d[p] > d.size()) {
            *error = "string runs past the body";
            return out;
        }
        out.emplace_back(d.begin() + long(p + 1), d.begin() + long(p + 1 + d[p]));
        p += 1 + d[p];
    }
    if (p != d.size()) *error = "bytes after the strings";
    return out;
}

inline std::vector<uint8> ReadFile(const std::string &path) {
    std::vector<uint8> out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

inline void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A private folder under the temporary folder, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "qbtoolsXXXXXX").string();
        if (mkdtemp(templ.data())) fPath = templ;
    }
    ~TempDir() {
        std::error_code ec;
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
    }
    const std::string &path() const { return fPath; }
    std::string operator/(const std::string &name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// Runs a program with arguments, in the folder cwd when one is given; its
// standard error goes to `err` (when given). Returns its exit status, or -1
// when it did not exit normally.
inline int RunTool(const std::vector<std::string> &args, std::string *err = nullptr, const std::string &cwd = "") {
    TempDir dir;
    std::string errPath = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (err) {
        std::vector<uint8> text = ReadFile(errPath);
        err->assign(text.begin(), text.end());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tooltest
