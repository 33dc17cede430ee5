// Shared by the tests of VI libraries: scratch folders, the temporary folder
// pointed at one of them, member files (resource files of a kind) and
// libraries written directly through the resource manager and the
// zero-suppression codec, well-formed or deliberately broken.
#pragma once

#include "tests/platform/platformtest.h"

#include <dirent.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vilib/vilib.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibrecords.h"
#include "platform/bigendian.h"
#include "platform/qbcompress.h"
#include "platform/qbhooks.h"
#include "platform/qbrsrc_write.h"

typedef std::vector<uint8> Bytes;

inline std::string PStrText(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p) + 1, p[0]); }
// A Pascal string in a std::string's bytes (length byte first).
inline std::string PStrOf(const std::string &s) { return std::string(1, char(s.size())) + s; }
inline ConstPStr P(const std::string &pstr) { return reinterpret_cast<ConstPStr>(pstr.data()); }

inline Bytes ReadFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteFileBytes(const std::string &path, const Bytes &b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

// A folder of its own under /tmp, removed with what it holds at the end.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/qbvilibXXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        path = tmpl;
    }
    ~ScratchDir() { Remove(path); }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    // The names the folder holds, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR *d = opendir(path.c_str())) {
            while (struct dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Remove(const std::string &p) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            if (DIR *d = opendir(p.c_str())) {
                while (struct dirent *e = readdir(d))
                    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) Remove(p + "/" + e->d_name);
                closedir(d);
            }
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
};

// Points the temporary folder at dir for one scope.
struct TmpDirGuard {
    static inline std::string sDir;
    PlatformHooks saved;
    explicit TmpDirGuard(const std::string &dir) {
        sDir = dir;
        PlatformHooks h{};
        h.tmpDir = [](char *buf, int32 size) -> MgErr {
            if (int32(sDir.size()) >= size) return mgErrArg;
            strcpy(buf, sDir.c_str());
            return mgNoErr;
        };
        saved = PlatformSetHooks(h);
    }
    ~TmpDirGuard() { PlatformRestoreHooks(saved); }
};

// The temporary folder of the tests is shared like /tmp: world-writable and
// sticky.
struct SharedScratchDir : ScratchDir {
    SharedScratchDir() { EXPECT_EQ(chmod(path.c_str(), 01777), 0); }
};

// The fixture of the library tests: fLib in a scratch folder, the temporary
// folder pointed at a shared one of its own, and at the end a check that no
// test left the cached library open or caching on.
class VILibFixture : public ::testing::Test {
protected:
    ScratchDir fDir;
    SharedScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};
    std::string fLib = fDir / "tools.vpk";

    void TearDown() override {
        EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile) << "a test left the cached library open";
        EXPECT_EQ(VILibCachingDepth(), 0);
        CleanUpArchive();
    }
};

// ---- Resource files ----

// One resource to write: type, id, name (may be empty) and bytes.
struct TestRsrc {
    uint32 type;
    int32 id;
    std::string name;
    Bytes data;
};

// Writes a resource file of the given type holding the resources.
inline MgErr WriteRsrcFile(const std::string &file, uint32 type, const std::vector<TestRsrc> &rsrcs,
                           uint32 creator = kVILibCreator) {
    PathGuard path(file);
    if (MgErr err = RCreateFile(path, 1, creator, type, 0644)) return err;
    RsrcFileRefnum ref = kNoRsrcFile;
    if (MgErr err = ROpenFile(path, kRsrcOpenReadWrite, &ref, nullptr, nullptr)) return err;
    for (const TestRsrc &r : rsrcs) {
        UHandle h = AZNewHandle(int32(r.data.size()));
        if (!h) return mgErrMemFull;
        if (!r.data.empty()) memcpy(*h, r.data.data(), r.data.size());
        std::string name = PStrOf(r.name);
        if (MgErr err = RAdd(h, ref, r.type, r.id, r.name.empty() ? nullptr : P(name))) {
            AZDisposeHandle(h);
            RCloseFile(ref);
            return err;
        }
    }
    return RCloseFile(ref);
}

// The bytes of a member file: a resource file of the kind holding a 'CPTM' 0
// record and, when given, a 'TEST' 0 resource of the payload (so members
// can be made of any size).
inline Bytes MakeMemberFile(const std::string &scratchFile, uint32 kind, const Bytes &payload = {}) {
    std::vector<TestRsrc> rsrcs = {{kRsrcKindCPTM, 0, "", {0, 0, 0, 1}}};
    if (!payload.empty()) rsrcs.push_back({FourCC("TEST"), 0, "", payload});
    EXPECT_EQ(WriteRsrcFile(scratchFile, kind, rsrcs), mgNoErr);
    Bytes b = ReadFileBytes(scratchFile);
    unlink(scratchFile.c_str());
    return b;
}

// ---- Libraries ----

inline Bytes Compressed(const Bytes &data) {
    Bytes out(ZSCompressBound(data.size()));
    size_t used = 0;
    EXPECT_EQ(ZSCompress(data.data(), data.size(), out.data(), &used), mgNoErr);
    out.resize(used);
    return out;
}

// One member of a library made by the tests.
struct TestMember {
    std::string name;
    uint32 kind = kRsrcKindQBIN;
    int32 flags = 0;
    Bytes data;                 // the uncompressed file
    uint32 createDate = 100, modDate = 200;
    int32 version = 0x05018000;
};

inline void Append(Bytes &b, const void *p, size_t n) {
    const uint8 *q = static_cast<const uint8 *>(p);
    b.insert(b.end(), q, q + n);
}

// The directory image of the members, ids from 1.
inline Bytes DirectoryOf(const std::vector<TestMember> &members) {
    Bytes dir;
    VILibDirHeader h{};
    h.magic = kVILibDirMagic;
    h.version = kVILibDirVersion;
    h.count = int32(members.size());
    Append(dir, &h, sizeof h);
    int32 id = 1;
    for (const TestMember &m : members) {
        VILibDirEntry e{};
        e.id = id++;
        e.kind = m.kind;
        e.version = m.version;
        e.flags = m.flags;
        e.modDate = m.modDate;
        e.createDate = m.createDate;
        Append(dir, &e, sizeof e);
        Bytes name(VILibDirEntrySize(m.name.size()) - sizeof e, 0);
        name[0] = uint8(m.name.size());
        memcpy(name.data() + 1, m.name.data(), m.name.size());
        Append(dir, name.data(), name.size());
    }
    return dir;
}

// Writes a library: 'ADir' 0 (the given image, else the members' directory)
// and a 'CPRF' per member (the given image, else the member compressed).
inline MgErr WriteLibrary(const std::string &file, const std::vector<TestMember> &members,
                          const Bytes *dirImage = nullptr, const std::vector<Bytes> *memberImages = nullptr,
                          uint32 type = kVILibFileType) {
    std::vector<TestRsrc> rsrcs = {{kVILibDirType, kVILibDirId, "", dirImage ? *dirImage : DirectoryOf(members)}};
    for (size_t i = 0; i < members.size(); i++)
        rsrcs.push_back({kVILibMemberType, int32(i + 1), members[i].name,
                         memberImages ? (*memberImages)[i] : Compressed(members[i].data)});
    return WriteRsrcFile(file, type, rsrcs);
}

// A member path: the library's path with the member's name appended.
inline FPath MemberPath(const std::string &lib, const std::string &name) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(lib.data(), int32(lib.size()), &p), mgNoErr);
    std::string n = PStrOf(name);
    EXPECT_EQ(FAppendName(p, P(n)), mgNoErr);
    return p;
}

// The bytes of resource 'TEST' 0 of an open resource file.
inline Bytes TestPayload(RsrcFileRefnum ref) {
    UHandle h = nullptr;
    if (RGet(ref, FourCC("TEST"), 0, &h) != mgNoErr) return {};
    return Bytes(*h, *h + AZGetHandleSize(h));
}

// ArcGetInfo's answer for member name of lib: kind, creator, creation and
// modification dates.
inline std::vector<int32> MemberInfo(const std::string &lib, const std::string &name) {
    int32 info[4] = {};
    PathGuard member(MemberPath(lib, name));
    EXPECT_EQ(ArcGetInfo(member, info), mgNoErr) << name;
    return std::vector<int32>(info, info + 4);
}
