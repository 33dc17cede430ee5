// The writing side of the resource manager: creating files, setting type and
// creator, adding and removing resources (the map layout they leave), ids
// handed out by RUniqueID, writing files back and reading them again, writing
// one item early, reserving space, and updates that fail or die half way,
// which must leave the old file whole. Every test works in its own folder.
#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbrsrc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"
#include "platform/qbstring.h"
#include "platform/qbfile_sys.h"
#include "platform/qbrsrc_internal.h"
#include "platform/qbrsrc_write.h"

namespace {

QB_PLATFORM_TESTS(resources);

constexpr uint32 kTypeA = FourCC("AAAA");
constexpr uint32 kTypeB = FourCC("BBBB");
constexpr uint32 kTypeC = FourCC("CCCC");
constexpr uint32 kFileType = FourCC("QBAR");

UHandle NewData(const std::string &bytes) {
    UHandle h = AZNewHandle(int32(bytes.size()));
    if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::string HandleBytes(UHandle h) {
    return std::string(reinterpret_cast<const char *>(*h), size_t(AZGetHandleSize(h)));
}

// A Pascal string of text (up to 255 characters).
std::vector<uint8> PStrOf(const std::string &text) {
    std::vector<uint8> s(1 + text.size());
    s[0] = uint8(text.size());
    memcpy(s.data() + 1, text.data(), text.size());
    return s;
}

// Some distinct bytes of the given length.
std::string Pattern(size_t n, int seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = char((i * 7 + size_t(seed) * 31) & 0xFF);
    return s;
}

std::string ReadAll(const std::string &text) {
    std::string out;
    int fd = open(text.c_str(), O_RDONLY);
    if (fd < 0) return out;
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    return out;
}

ino_t InodeOf(const std::string &text) {
    struct stat st;
    return stat(text.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The names in a folder other than "." and "..".
std::vector<std::string> Listing(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The payload of an open refnum, for looking at its map.
RsrcFileRec *RecOf(RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    EXPECT_EQ(RsrcCheckRefnum(ref, "test", &rec), mgNoErr);
    return rec;
}
RsrcMap *MapOf(RsrcFileRefnum ref) { return RsrcMapOf(RecOf(ref)); }
int32 MapSize(RsrcFileRefnum ref) { return AZGetHandleSize(RecOf(ref)->mapH); }
std::string MapImage(RsrcFileRefnum ref) {
    return std::string(reinterpret_cast<const char *>(RecOf(ref)->map), size_t(MapSize(ref)));
}
// The map is well formed as every opener requires.
::testing::AssertionResult MapIsValid(RsrcFileRefnum ref) {
    RsrcMap *map = MapOf(ref);
    if (!RsrcMapHasResources(map)) {
        if (MapSize(ref) == kRsrcMapHeaderSize) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "empty map of " << MapSize(ref) << " bytes";
    }
    if (int64(uint32(map->header.mapLength)) != MapSize(ref))
        return ::testing::AssertionFailure() << "map length word differs from the map";
    MgErr err = RsrcValidateMap(reinterpret_cast<const uint8 *>(map), MapSize(ref));
    if (err) return ::testing::AssertionFailure() << "RsrcValidateMap gave " << err;
    return ::testing::AssertionSuccess();
}

// The index of the map finds every reference entry at its own place with
// its handle word, and holds nothing else.
::testing::AssertionResult IndexAgrees(RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = RecOf(ref);
    if (!rec->index.built) return ::testing::AssertionFailure() << "the map has no index";
    RsrcMap *map = RsrcMapOf(rec);
    int32 total = 0;
    for (int32 t = 0; t < RsrcTypeCount(map); t++) {
        RsrcTypeEntry *te = RsrcTypeEntries(map) + t;
        RsrcRefEntry *refs = RsrcRefList(map, te);
        for (int32 i = 0; i < RsrcRefCount(te); i++, total++) {
            // An offset kept as current must be right before anything
            // looks the entry up again.
            RsrcIndexSlot *s = RsrcIndexFind(rec->index, te->type, refs[i].id);
            if (!s) return ::testing::AssertionFailure() << "id " << int32(refs[i].id) << " is not indexed";
            if (rec->index.gens[s - rec->index.slots] == rec->index.gen &&
                rec->map + s->entryAt != reinterpret_cast<uint8 *>(&refs[i]))
                return ::testing::AssertionFailure() << "id " << int32(refs[i].id) << " of type " << t
                                                     << " keeps a wrong offset as current";
            if (s->handle.get() != refs[i].handle.get())
                return ::testing::AssertionFailure() << "id " << int32(refs[i].id) << " of type " << t
                                                     << " has another handle in the index";
            if (RsrcFindEntry(rec, te->type, refs[i].id) != &refs[i])
                return ::testing::AssertionFailure() << "id " << int32(refs[i].id) << " of type " << t
                                                     << " is not found at its entry";
        }
    }
    if (rec->index.count != total)
        return ::testing::AssertionFailure() << "the index holds " << rec->index.count << " entries, the map "
                                             << total;
    return ::testing::AssertionSuccess();
}

// One resource as the tests describe it.
struct Resource {
    uint32 type;
    int32 id;
    std::string name;   // empty: unnamed
    std::string data;
    uint32 attrs;       // beyond the changed bit
};

// Fails the update at one chosen step, or kills the process there.
int32 gFailAtStep = -1;
int32 gStepsSeen = 0;
bool gExitAtStep = false;
MgErr FailingStep(int32 step) {
    gStepsSeen = step + 1;
    if (step != gFailAtStep) return mgNoErr;
    if (gExitAtStep) _exit(3);
    return mgErrDiskFull;
}
struct HookGuard {
    explicit HookGuard(int32 failAt, bool exitThere = false) {
        gFailAtStep = failAt;
        gExitAtStep = exitThere;
        gStepsSeen = 0;
        RsrcSetUpdateStepHook(FailingStep);
    }
    ~HookGuard() { RsrcSetUpdateStepHook(nullptr); }
};

class RsrcWriteTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/rsrcwrite.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        for (RsrcFileRefnum r : open_) RCloseFileOrDrop(r);
        chmod(dir.c_str(), 0700);
        nftw(
            dir.c_str(),
            [](const char *p, const struct stat *, int flag, struct FTW *) {
                if (flag == FTW_DP) chmod(p, 0700);
                return remove(p);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

    std::string File(const std::string &name) const { return dir + "/" + name; }

    // Creates an empty resource file.
    void Create(const std::string &text, int32 perms = 0644) {
        PathGuard p(text);
        ASSERT_EQ(RCreateFile(p, 0, kAppCreator, kFileType, perms), mgNoErr);
    }
    RsrcFileRefnum Open(const std::string &text, int32 mode = kRsrcOpenReadWrite, MgErr expect = mgNoErr) {
        PathGuard p(text);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, mode, &ref, nullptr, nullptr), expect);
        if (ref != kNoRsrcFile) open_.push_back(ref);
        return ref;
    }
    MgErr Close(RsrcFileRefnum ref) {
        MgErr err = RCloseFile(ref);
        if (!err) Forget(ref);
        return err;
    }
    void Forget(RsrcFileRefnum ref) {
        for (size_t i = 0; i < open_.size(); i++)
            if (open_[i] == ref) open_.erase(open_.begin() + long(i));
    }
    MgErr Add(RsrcFileRefnum ref, const Resource &r) {
        UHandle h = NewData(r.data);
        std::vector<uint8> name = PStrOf(r.name);
        MgErr err = RAdd(h, ref, r.type, r.id, r.name.empty() ? nullptr : name.data());
        if (err) {
            AZDisposeHandle(h);
            return err;
        }
        if (r.attrs) err = RSetAttrs(h, r.attrs | kRsrcAttrChanged);
        return err;
    }
    // Writes a new file holding the resources and closes it.
    void Build(const std::string &text, const std::vector<Resource> &rs) {
        Create(text);
        RsrcFileRefnum ref = Open(text);
        for (const Resource &r : rs) ASSERT_EQ(Add(ref, r), mgNoErr) << r.id;
        ASSERT_EQ(Close(ref), mgNoErr);
    }
    // The file holds exactly these resources, read through a new refnum.
    void ExpectContents(const std::string &text, const std::vector<Resource> &rs) {
        RsrcFileRefnum ref = Open(text, kRsrcOpenReadOnly);
        ASSERT_NE(ref, kNoRsrcFile);
        std::map<uint32, int32> perType;
        for (const Resource &r : rs) perType[r.type]++;
        int32 nTypes = -1;
        EXPECT_EQ(RCountTypes(ref, &nTypes), mgNoErr);
        EXPECT_EQ(nTypes, int32(perType.size()));
        for (auto [type, n] : perType) {
            int32 count = -1;
            EXPECT_EQ(RCount(ref, type, &count), mgNoErr);
            EXPECT_EQ(count, n);
        }
        for (const Resource &r : rs) {
            UHandle h = nullptr;
            ASSERT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr) << r.id;
            EXPECT_EQ(HandleBytes(h), r.data) << r.id;
            int32 id = 0;
            uint32 type = 0;
            uint8 name[256];
            EXPECT_EQ(RGetInfo(h, &id, &type, name), mgNoErr);
            EXPECT_EQ(id, r.id);
            EXPECT_EQ(type, r.type);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), r.name) << r.id;
            uint32 attrs = 0;
            EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
            EXPECT_EQ(attrs, r.attrs) << r.id;
        }
        EXPECT_EQ(Close(ref), mgNoErr);
    }

    // Closes the file, its changes dropped when they cannot be written.
    void CloseOrDrop(RsrcFileRefnum ref) {
        RCloseFileOrDrop(ref);
        Forget(ref);
    }

private:
    std::vector<RsrcFileRefnum> open_;
    void RCloseFileOrDrop(RsrcFileRefnum ref) {
        RsrcSetUpdateStepHook(nullptr);
        if (RCloseFile(ref) != mgNoErr) {
            RsrcLock lock;
            RsrcFileRec *rec = nullptr;
            if (RsrcCheckRefnum(ref, "test", &rec) == mgNoErr) {
                // Drop the changes so the handles can be freed.
                RsrcMapOf(rec)->flags &= ~kRsrcMapChanged;
                RsrcReleaseFile(ref, rec);
            }
        }
    }
};

// ---- Creating files, type and creator ----

TEST_F(RsrcWriteTest, CreateFileWritesTheEmptyHeaderAndOpensEmpty) {
    std::string f = File("new.rsrc");
    PathGuard p(f);
    ASSERT_EQ(RCreateFile(p, 0, FourCC("QRBT"), FourCC("QBAR"), 0640), mgNoErr);
    const uint8 expected[32] = {'R', 'S', 'R', 'C', 0x0D, 0x0A, 0, 3, 'Q', 'B', 'A', 'R', 'Q', 'R', 'B', 'T',
                                0,   0,   0,   32,  0,    0,    0, 0, 0,   0,   0,   32,  0,   0,   0,   0};
    EXPECT_EQ(ReadAll(f), std::string(reinterpret_cast<const char *>(expected), 32));
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    EXPECT_EQ(RCreateFile(p, 0, kAppCreator, kFileType, 0644), mgErrDupPath);
    EXPECT_EQ(RCreateFile(p, 1, kAppCreator, FourCC("APPL"), 0644), mgNoErr);
    uint32 type = 0;
    uint32 creator = 0;
    EXPECT_EQ(RGetFileType(p, &type, &creator), mgNoErr);
    EXPECT_EQ(type, FourCC("APPL"));

    RsrcFileRefnum ref = Open(f);
    int32 n = -1;
    EXPECT_EQ(RCountTypes(ref, &n), mgNoErr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Close(ref), mgNoErr);
    EXPECT_EQ(ReadAll(f).size(), 32u) << "closing an unchanged file writes nothing";
}

// A full disk, or any other failing call, while a resource file is made
// leaves nothing at its path, so that the private folder it was made in can
// be removed again (the start-up's clean-up). A header that cannot be
// written over a file being replaced takes the file with it: what stood
// there was truncated or replaced already.
TEST_F(RsrcWriteTest, CreatingFailingAtAnyCallLeavesNoFile) {
    const std::string folder = File("private"), made = folder + "/made.rsrc";
    PathGuard p(made);
    const int32 failures = ForEachInjectedFailure(
        ENOSPC,
        [&] {
            mkdir(folder.c_str(), 0700);
            unlink(made.c_str());
        },
        [&] { return RCreateFile(p, 0, kAppCreator, kFileType, 0600); },
        [&](int32 n, MgErr err, int32 kind) {
            SCOPED_TRACE(::testing::Message() << "call " << n << " of kind " << kind);
            if (err) {
                EXPECT_EQ(Listing(folder), std::vector<std::string>{});
                EXPECT_EQ(rmdir(folder.c_str()), 0) << "errno " << errno;
                return;
            }
            uint32 type = 0;
            EXPECT_EQ(RGetFileType(p, &type, nullptr), mgNoErr);
            EXPECT_EQ(type, kFileType);
        });
    EXPECT_GE(failures, 3) << "creating, writing and closing";

    for (int32 replace : {0, 1}) {
        SCOPED_TRACE(replace);
        mkdir(folder.c_str(), 0700);
        if (replace) {
            ASSERT_EQ(RCreateFile(p, 0, kAppCreator, FourCC("OLDT"), 0600), mgNoErr);
        } else {
            unlink(made.c_str());
        }
        FSysFailNth(1, ENOSPC, kSysWrite);
        EXPECT_EQ(RCreateFile(p, replace, kAppCreator, kFileType, 0600), mgErrFileIO);
        EXPECT_TRUE(FSysFaultHappened(nullptr));
        FSysDisarm();
        EXPECT_EQ(Listing(folder), std::vector<std::string>{});
    }
    // A file made read-only goes all the same.
    FSysFailNth(1, ENOSPC, kSysWrite);
    EXPECT_EQ(RCreateFile(p, 0, kAppCreator, kFileType, 0400), mgErrFileIO);
    FSysDisarm();
    EXPECT_EQ(Listing(folder), std::vector<std::string>{});
    EXPECT_EQ(rmdir(folder.c_str()), 0);
}

TEST_F(RsrcWriteTest, FolderListingReadsTypesFromResourceHeaders) {
    // A resource file is typed by its header whatever its name; a plain file
    // has no header (and, with no extension tables installed, no type).
    PathGuard typed(File("lib.dat"));
    ASSERT_EQ(RCreateFile(typed, 0, kAppCreator, FourCC("LIBR"), 0644), mgNoErr);
    std::string plain = File("x.vi");
    FILE *f = fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);

    PathGuard folder(dir);
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    ASSERT_EQ(FListDir2(folder, names, types, kListRsrcTypes), mgNoErr);
    ASSERT_EQ(AZGetHandleSize(types), int32(2 * sizeof(DirEntryInfo)));
    const DirEntryInfo *e = reinterpret_cast<const DirEntryInfo *>(*types);
    auto name = [&](int32 i) {
        ConstPStr n = CPStrIndex(names, i);
        return std::string(reinterpret_cast<const char *>(n + 1), n[0]);
    };
    EXPECT_EQ(name(0), "lib.dat");
    EXPECT_EQ(e[0].type, FourCC("LIBR"));
    EXPECT_TRUE(e[0].flags & kHasType);
    EXPECT_EQ(name(1), "x.vi");
    EXPECT_EQ(e[1].type, 0u);
    EXPECT_FALSE(e[1].flags & kHasType);
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
    AZDisposeHandle(types);
}

// The listing types a file from one read when the file is small and reads
// its trailer apart when it is not; either way it finds what RGetFileType
// finds: a header at the start, one behind code reached through the
// trailer's offset (in a small file and in one larger than the read), and
// nothing for a trailer of 0, one past the end or one that points at no
// header, nor for a file shorter than a header.
TEST_F(RsrcWriteTest, FolderListingFindsHeadersBehindTrailersAsTheFileTypeDoes) {
    const std::string made = File("made.rsrc");
    {
        PathGuard p(made);
        ASSERT_EQ(RCreateFile(p, 0, kAppCreator, FourCC("LIBR"), 0644), mgNoErr);
    }
    const std::string rsrc = ReadAll(made);
    ASSERT_EQ(unlink(made.c_str()), 0);
    auto be32 = [](uint32 v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string small(100, 'c'), large(5000, 'c');
    struct Case {
        const char *name;
        std::string bytes;
        uint32 type;
    } cases[] = {
        {"a-start", rsrc, FourCC("LIBR")},
        {"b-behind-small", small + rsrc + be32(100), FourCC("LIBR")},
        {"c-behind-large", large + rsrc + be32(5000), FourCC("LIBR")},
        {"d-trailer-zero", std::string(256, 'c') + be32(0), 0},
        {"e-trailer-past-end", small + rsrc + be32(100000), 0},
        {"f-trailer-at-no-header", small + rsrc + be32(50), 0},
        {"g-large-trailer-past-end", large + rsrc + be32(100000), 0},
        {"h-short", "abc", 0},
    };
    for (const Case &c : cases) {
        std::ofstream out(File(c.name), std::ios::binary);
        out << c.bytes;
    }
    PathGuard folder(dir);
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    ASSERT_EQ(FListDir2(folder, names, types, kListRsrcTypes), mgNoErr);
    ASSERT_EQ((*names)->cnt, int32(std::size(cases)));
    const DirEntryInfo *e = reinterpret_cast<const DirEntryInfo *>(*types);
    for (int32 i = 0; i < int32(std::size(cases)); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        ConstPStr n = CPStrIndex(names, i);
        ASSERT_EQ(std::string(reinterpret_cast<const char *>(n + 1), n[0]), c.name);
        EXPECT_EQ(e[i].type, c.type);
        EXPECT_EQ((e[i].flags & kHasType) != 0, c.type != 0);
        PathGuard p(File(c.name));
        uint32 type = 0;
        RGetFileType(p, &type, nullptr);
        EXPECT_EQ(type, c.type) << "RGetFileType";
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
    AZDisposeHandle(types);
}

TEST_F(RsrcWriteTest, SetFileTypeReplacesTypeAndCreatorOnly) {
    std::string f = File("typed.rsrc");
    Build(f, {{kTypeA, 1, "one", "abc", 0}});
    std::string before = ReadAll(f);
    PathGuard p(f);
    ASSERT_EQ(RSetFileType(p, FourCC("LIBR"), FourCC("ABCD")), mgNoErr);
    std::string after = ReadAll(f);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(8, 8), "LIBRABCD");
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
    EXPECT_EQ(after.substr(16), before.substr(16));
    ExpectContents(f, {{kTypeA, 1, "one", "abc", 0}});

    // Files that are no resource files are left alone.
    struct Case {
        const char *name;
        std::string bytes;
        MgErr err;
    } cases[] = {
        {"short", "RSRC\r\n", mgErrEOF},
        {"other", std::string(40, 'x'), mgErrRsrcFileNotFound},
    };
    for (const Case &c : cases) {
        std::string g = File(c.name);
        int fd = open(g.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        close(fd);
        PathGuard q(g);
        EXPECT_EQ(RSetFileType(q, kTypeA, kTypeB), c.err) << c.name;
        EXPECT_EQ(ReadAll(g), c.bytes) << c.name;
    }
    PathGuard missing(File("missing"));
    EXPECT_EQ(RSetFileType(missing, kTypeA, kTypeB), mgErrFileNotFound);
}

// ---- The map that adding and removing leave ----

TEST_F(RsrcWriteTest, FirstResourceOfAnEmptyFileAndItsWrittenLayout) {
    std::string f = File("first.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    ASSERT_EQ(MapSize(ref), kRsrcMapHeaderSize);
    ASSERT_EQ(Add(ref, {kTypeA, 7, "seven", "0123456789", 0}), mgNoErr);
    const int32 L = 6;
    ASSERT_EQ(MapSize(ref), 88 + L);
    RsrcMap *map = MapOf(ref);
    EXPECT_EQ(uint32(map->header.mapLength), uint32(88 + L));
    EXPECT_EQ(int32(map->nameListOffset), 88);
    EXPECT_TRUE(uint32(map->flags) & kRsrcMapChanged);
    RsrcTypeEntry *t = RsrcTypeEntries(map);
    EXPECT_EQ(uint32(t->type), kTypeA);
    EXPECT_EQ(int32(t->countMinus1), 0);
    EXPECT_EQ(int32(t->refListOffset), 16);
    RsrcRefEntry *e = RsrcRefList(map, t);
    EXPECT_EQ(reinterpret_cast<uint8 *>(e) - reinterpret_cast<uint8 *>(map), 68);
    EXPECT_EQ(int32(e->id), 7);
    EXPECT_EQ(int32(e->nameOffset), 0);
    EXPECT_EQ(uint32(e->attrs), kRsrcAttrChanged);
    EXPECT_TRUE(MapIsValid(ref));

    ASSERT_EQ(RUpdateFile(ref), mgNoErr);
    EXPECT_FALSE(uint32(MapOf(ref)->flags) & kRsrcMapChanged);
    EXPECT_EQ(uint32(RsrcRefList(MapOf(ref), RsrcTypeEntries(MapOf(ref)))->attrs), 0u);
    // Header, one item of 4 + 10 bytes padded to 16, the map.
    std::string bytes = ReadAll(f);
    ASSERT_EQ(bytes.size(), size_t(32 + 16 + 88 + L));
    const uint8 *b = reinterpret_cast<const uint8 *>(bytes.data());
    EXPECT_EQ(GetALong(b + 16), 32 + 16);      // map offset
    EXPECT_EQ(GetALong(b + 20), 88 + L);       // map length
    EXPECT_EQ(GetALong(b + 24), 32);           // data offset
    EXPECT_EQ(GetALong(b + 28), 16);           // data length
    EXPECT_EQ(GetALong(b + 32), 10);           // the item's length word
    EXPECT_EQ(bytes.substr(36, 10), "0123456789");
    EXPECT_EQ(bytes.substr(46, 2), std::string(2, '\0'));
    EXPECT_EQ(bytes.substr(48, 32), bytes.substr(0, 32)) << "the map begins with the header";
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 7, "seven", "0123456789", 0}});
}

TEST_F(RsrcWriteTest, IdsKeepTheirOrderAndNewTypesGoLast) {
    std::string f = File("order.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    for (int32 id : {5, 1, 3}) ASSERT_EQ(Add(ref, {kTypeA, id, "", "x", 0}), mgNoErr);
    ASSERT_EQ(Add(ref, {kTypeB, -2, "b", "y", 0}), mgNoErr);
    ASSERT_EQ(Add(ref, {kTypeA, 4, "a4", "z", 0}), mgNoErr);
    EXPECT_TRUE(MapIsValid(ref));
    std::vector<int32> ids;
    for (int32 i = 1; i <= 4; i++) {
        UHandle h = nullptr;
        ASSERT_EQ(RGetInd(ref, kTypeA, i, &h), mgNoErr);
        int32 id = 0;
        uint32 type = 0;
        uint8 name[256];
        ASSERT_EQ(RGetInfo(h, &id, &type, name), mgNoErr);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int32>{1, 3, 4, 5}));
    uint32 first = 0;
    uint32 second = 0;
    EXPECT_EQ(RGetIndType(ref, &first, 1), mgNoErr);
    EXPECT_EQ(RGetIndType(ref, &second, 2), mgNoErr);
    EXPECT_EQ(first, kTypeA);
    EXPECT_EQ(second, kTypeB);
    RsrcMap *map = MapOf(ref);
    EXPECT_GT(int32(RsrcTypeEntries(map)[1].refListOffset), int32(RsrcTypeEntries(map)[0].refListOffset));
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "", "x", 0},
                       {kTypeA, 3, "", "x", 0},
                       {kTypeA, 4, "a4", "z", 0},
                       {kTypeA, 5, "", "x", 0},
                       {kTypeB, -2, "b", "y", 0}});
}

TEST_F(RsrcWriteTest, AddRefusesWhatCannotBeAdded) {
    std::string f = File("refuse.rsrc");
    std::string g = File("other.rsrc");
    Build(g, {{kTypeA, 1, "", "other", 0}});
    Create(f);
    RsrcFileRefnum ref = Open(f);
    RsrcFileRefnum other = Open(g);
    ASSERT_EQ(Add(ref, {kTypeA, 1, "n", "data", 0}), mgNoErr);
    std::string map = MapImage(ref);

    UHandle h = NewData("dup");
    EXPECT_EQ(RAdd(h, ref, kTypeA, 1, nullptr), mgErrRsrcAdd) << "duplicate id";
    EXPECT_EQ(MapImage(ref), map) << "a refused add leaves the map as it was";
    EXPECT_EQ(RAdd(nullptr, ref, kTypeA, 2, nullptr), mgErrRsrcAdd);
    UHandle attached = nullptr;
    ASSERT_EQ(RGet(other, kTypeA, 1, &attached), mgNoErr);
    EXPECT_EQ(RAdd(attached, ref, kTypeA, 2, nullptr), mgErrRsrcAdd) << "handle of another open file";
    EXPECT_EQ(RAdd(h, kNoRsrcFile, kTypeA, 2, nullptr), mgErrRsrcFileNotFound);
    EXPECT_EQ(RAdd(h, 12345, kTypeA, 2, nullptr), mgErrRsrcFileNotFound);
    EXPECT_EQ(MapImage(ref), map);

    RsrcFileRefnum ro = Open(g, kRsrcOpenReadOnly);
    EXPECT_EQ(RAdd(h, ro, kTypeA, 9, nullptr), mgErrFilePerm);
    // An empty name adds an unnamed resource.
    EXPECT_EQ(RAdd(h, ref, kTypeA, 2, ""_ps), mgNoErr);
    uint8 name[256] = {9, 'x'};
    int32 id = 0;
    uint32 type = 0;
    EXPECT_EQ(RGetInfo(h, &id, &type, name), mgNoErr);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(int32(RsrcRefList(MapOf(ref), RsrcTypeEntries(MapOf(ref)))[1].nameOffset), kRsrcNoName);
    EXPECT_TRUE(MapIsValid(ref));
}

TEST_F(RsrcWriteTest, RemovingKeepsTheRestReadableAndTheWriterDropsTheItem) {
    std::string f = File("remove.rsrc");
    std::vector<Resource> all = {
        {kTypeA, 1, "alpha", Pattern(40, 1), 0},
        {kTypeA, 2, "", Pattern(12, 2), 0},
        {kTypeA, 3, "gamma", Pattern(8, 3), 0},
        {kTypeB, 1, "solo", Pattern(100, 4), 0},
        {kTypeC, 9, "", Pattern(3, 5), 0x10},
    };
    Build(f, all);
    size_t full = ReadAll(f).size();

    RsrcFileRefnum ref = Open(f);
    UHandle h = nullptr;
    // A named resource in the middle: the names after it move down.
    ASSERT_EQ(RGet(ref, kTypeA, 1, &h), mgNoErr);
    ASSERT_EQ(RRemove(h, ref), mgNoErr);
    AZDisposeHandle(h);
    EXPECT_TRUE(MapIsValid(ref));
    // The only resource of a type: its type entry goes too.
    ASSERT_EQ(RGet(ref, kTypeB, 1, &h), mgNoErr);
    ASSERT_EQ(RRemove(h, ref), mgNoErr);
    AZDisposeHandle(h);
    EXPECT_TRUE(MapIsValid(ref));
    int32 n = 0;
    EXPECT_EQ(RCountTypes(ref, &n), mgNoErr);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(Close(ref), mgNoErr);
    std::vector<Resource> rest = {all[1], all[2], all[4]};
    ExpectContents(f, rest);
    // Items of 4 + 40 and 4 + 100 bytes, two entries, one type entry and the
    // names "alpha" and "solo" are gone.
    EXPECT_EQ(ReadAll(f).size(), full - 44 - 104 - 2 * 20 - 12 - 6 - 5);
}

TEST_F(RsrcWriteTest, RemoveRefusals) {
    std::string f = File("refusals.rsrc");
    Build(f, {{kTypeA, 1, "", "p", kRsrcAttrProtected}, {kTypeA, 2, "", "q", 0}});
    RsrcFileRefnum ref = Open(f);
    UHandle prot = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 1, &prot), mgNoErr);
    EXPECT_EQ(RRemove(prot, ref), mgErrRsrcNotFound) << "protected";
    EXPECT_EQ(RRemove(nullptr, ref), mgErrRsrcAdd);
    UHandle loose = NewData("loose");
    EXPECT_EQ(RRemove(loose, ref), mgErrRsrcNotFound);
    AZDisposeHandle(loose);
    EXPECT_EQ(RRemove(prot, 999), mgErrRsrcFileNotFound);

    RsrcFileRefnum ro = Open(f, kRsrcOpenReadOnly);
    UHandle roh = nullptr;
    ASSERT_EQ(RGet(ro, kTypeA, 2, &roh), mgNoErr);
    EXPECT_EQ(RRemove(roh, ro), mgErrFilePerm);
    EXPECT_EQ(RChanged(roh), mgErrFilePerm);
    EXPECT_EQ(RSetAttrs(roh, 0), mgErrFilePerm);
    EXPECT_EQ(RChanged(nullptr), mgErrRsrcNotFound);
    EXPECT_EQ(RSetAttrs(nullptr, 0), mgErrRsrcNotFound);
    // The refnum given to RRemove is only checked: the entry is found by its
    // handle in whichever file holds it.
    UHandle q = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 2, &q), mgNoErr);
    EXPECT_EQ(RRemove(q, ro), mgNoErr);
    AZDisposeHandle(q);
    int32 count = 0;
    EXPECT_EQ(RCount(ref, kTypeA, &count), mgNoErr);
    EXPECT_EQ(count, 1);
}

TEST_F(RsrcWriteTest, RemovingTheLastResourceLeavesAnEmptyFile) {
    std::string f = File("last.rsrc");
    Build(f, {{kTypeA, 1, "only", "bytes", 0}});
    RsrcFileRefnum ref = Open(f);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 1, &h), mgNoErr);
    ASSERT_EQ(RRemove(h, ref), mgNoErr);
    AZDisposeHandle(h);
    EXPECT_EQ(MapSize(ref), kRsrcMapHeaderSize);
    EXPECT_EQ(int32(MapOf(ref)->nameListOffset), 0);
    ASSERT_EQ(Close(ref), mgNoErr);
    std::string bytes = ReadAll(f);
    ASSERT_EQ(bytes.size(), 32u);
    const uint8 *b = reinterpret_cast<const uint8 *>(bytes.data());
    EXPECT_EQ(GetALong(b + 16), 32);
    EXPECT_EQ(GetALong(b + 20), 0);
    EXPECT_EQ(GetALong(b + 24), 32);
    EXPECT_EQ(GetALong(b + 28), 0);
    EXPECT_EQ(bytes.substr(8, 4), "QBAR");
    ExpectContents(f, {});
}

// A map in which no resource ever had a name keeps its name-list offset at 0
// when resources are removed, so the file still opens after writing.
TEST_F(RsrcWriteTest, RemovingFromAMapWithoutNamesKeepsItValid) {
    std::string f = File("nonames.rsrc");
    Build(f, {{kTypeA, 1, "", "a", 0}, {kTypeA, 2, "", "b", 0}, {kTypeB, 3, "", "c", 0}});
    RsrcFileRefnum ref = Open(f);
    for (auto [type, id] : {std::pair{kTypeA, 1}, std::pair{kTypeB, 3}}) {
        UHandle h = nullptr;
        ASSERT_EQ(RGet(ref, type, id, &h), mgNoErr);
        ASSERT_EQ(RRemove(h, ref), mgNoErr);
        AZDisposeHandle(h);
        EXPECT_EQ(int32(MapOf(ref)->nameListOffset), 0);
        EXPECT_TRUE(MapIsValid(ref));
    }
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 2, "", "b", 0}});
}

// Random adds, removes, changes, updates and reopenings against a model: the
// map stays valid after every step and the file always reads back as the
// model says.
TEST_F(RsrcWriteTest, RandomEditsAgreeWithAModel) {
    std::string f = File("model.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    std::map<std::pair<uint32, int32>, Resource> model;
    std::mt19937 rng(12345);
    const uint32 types[] = {kTypeA, kTypeB, kTypeC};
    auto pick = [&](int n) { return int(rng() % uint32(n)); };
    for (int step = 0; step < 600; step++) {
        int op = pick(10);
        if (op < 5) {
            Resource r{types[pick(3)], pick(40) - 10, "", Pattern(size_t(pick(30)), step), uint32(pick(2)) * 0x40};
            if (pick(2)) r.name = "n" + std::to_string(step) + std::string(size_t(pick(5)), 'x');
            MgErr err = Add(ref, r);
            bool dup = model.count({r.type, r.id}) != 0;
            ASSERT_EQ(err, dup ? mgErrRsrcAdd : mgNoErr) << step;
            if (!dup) model[{r.type, r.id}] = r;
        } else if (op < 8 && !model.empty()) {
            auto it = model.begin();
            std::advance(it, pick(int(model.size())));
            UHandle h = nullptr;
            ASSERT_EQ(RGet(ref, it->first.first, it->first.second, &h), mgNoErr) << step;
            if (op == 7) {
                std::string data = Pattern(size_t(pick(20)), step + 1000);
                ASSERT_EQ(AZSetHandleSize(h, int32(data.size())), mgNoErr);
                if (!data.empty()) memcpy(*h, data.data(), data.size());
                ASSERT_EQ(RChanged(h), mgNoErr);
                it->second.data = data;
            } else {
                ASSERT_EQ(RRemove(h, ref), mgNoErr) << step;
                AZDisposeHandle(h);
                model.erase(it);
            }
        } else if (op == 8) {
            ASSERT_EQ(RUpdateFile(ref), mgNoErr) << step;
        } else {
            ASSERT_EQ(Close(ref), mgNoErr) << step;
            ref = Open(f);
        }
        ASSERT_TRUE(MapIsValid(ref)) << step;
        ASSERT_TRUE(IndexAgrees(ref)) << step;
    }
    ASSERT_EQ(Close(ref), mgNoErr);
    std::vector<Resource> expected;
    for (auto &[key, r] : model) expected.push_back(r);
    ExpectContents(f, expected);
}

// Every routine that changes a file keeps the index of its map in step:
// after each step every resource is found by type and id with its own data,
// every removed one is not, and the index agrees with the map entry by entry.
TEST_F(RsrcWriteTest, IndexFollowsEveryChange) {
    std::string f = File("index.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    std::map<std::pair<uint32, int32>, std::string> present;
    std::set<std::pair<uint32, int32>> removed;
    auto add = [&](uint32 type, int32 id, const std::string &name = "") {
        std::string data = Pattern(size_t(id & 15) + 1, id);
        ASSERT_EQ(Add(ref, {type, id, name, data, 0}), mgNoErr) << id;
        present[{type, id}] = data;
        removed.erase({type, id});
    };
    auto get = [&](uint32 type, int32 id) {
        UHandle h = nullptr;
        EXPECT_EQ(RGet(ref, type, id, &h), mgNoErr) << id;
        return h;
    };
    auto remove = [&](uint32 type, int32 id) {
        UHandle h = get(type, id);
        ASSERT_EQ(RRemove(h, ref), mgNoErr) << id;
        AZDisposeHandle(h);
        present.erase({type, id});
        removed.insert({type, id});
    };
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the first resource of an empty file", [&] { add(kTypeA, 10); }},
        {"ids before, between and after", [&] { for (int32 id : {5, 20, 15, -7, INT32_MIN, INT32_MAX}) add(kTypeA, id); }},
        {"new types behind the others", [&] { add(kTypeB, 10); add(kTypeC, 1, "c1"); add(kTypeB, -3, "b"); }},
        {"named resources in a type's middle", [&] { add(kTypeA, 12, "twelve"); add(kTypeB, 0, "zero"); }},
        {"attributes and the changed mark", [&] {
             ASSERT_EQ(RSetAttrs(get(kTypeA, 5), 0x10 | kRsrcAttrChanged), mgNoErr);
             ASSERT_EQ(RChanged(get(kTypeB, 10)), mgNoErr);
         }},
        {"RUpdateFile", [&] { ASSERT_EQ(RUpdateFile(ref), mgNoErr); }},
        {"RWrite of a changed resource", [&] {
             UHandle h = get(kTypeA, 15);
             ASSERT_EQ(RChanged(h), mgNoErr);
             ASSERT_EQ(RWrite(h), mgNoErr);
         }},
        {"RRelease and RDetach", [&] {
             ASSERT_EQ(RRelease(get(kTypeA, 20)), mgNoErr);
             UHandle h = get(kTypeB, -3);
             ASSERT_EQ(RDetach(h), mgNoErr);
             AZDisposeHandle(h);
         }},
        {"removing from a type's middle", [&] { remove(kTypeA, 15); }},
        {"removing a named resource", [&] { remove(kTypeA, 12); }},
        {"removing the only resource of a type", [&] { remove(kTypeC, 1); }},
        {"removing the first entry of the first type", [&] { remove(kTypeA, INT32_MIN); }},
        {"removing the last entry of the last type", [&] { remove(kTypeB, 10); }},
        {"re-adding removed ones", [&] { add(kTypeC, 1); add(kTypeA, 15, "again"); }},
        {"outgrowing the table several times", [&] {
             for (int32 i = 0; i < 150; i++) add(i % 2 ? kTypeB : FourCC("DDDD"), i * 7919 - 400000);
         }},
        {"RUpdateFile after many changes", [&] { ASSERT_EQ(RUpdateFile(ref), mgNoErr); }},
        {"closing and opening again", [&] {
             ASSERT_EQ(Close(ref), mgNoErr);
             ref = Open(f);
         }},
        {"removing every resource", [&] {
             auto keys = present;
             for (auto &[key, data] : keys) remove(key.first, key.second);
         }},
        {"adding to the emptied file", [&] { add(kTypeB, 77); add(kTypeA, 3); }},
        {"opening read-only", [&] {
             ASSERT_EQ(Close(ref), mgNoErr);
             ref = Open(f, kRsrcOpenReadOnly);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (HasFatalFailure()) return;
        for (auto &[key, data] : present) {
            UHandle h = get(key.first, key.second);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(HandleBytes(h), data) << key.second;
        }
        for (auto &key : removed) {
            UHandle h = nullptr;
            EXPECT_EQ(RGet(ref, key.first, key.second, &h), mgErrRsrcNotFound) << key.second;
        }
        ASSERT_TRUE(MapIsValid(ref));
        ASSERT_TRUE(IndexAgrees(ref));
    }
}

// ---- Writing ----

TEST_F(RsrcWriteTest, RoundTripOfItemsOfEverySizeWithNamesAndAttributes) {
    std::string f = File("sizes.rsrc");
    std::vector<Resource> rs;
    int32 id = 1;
    // Sizes around the 4096-byte write buffer and the 4-byte padding.
    for (size_t n : {0, 1, 2, 3, 4, 5, 4091, 4092, 4093, 4094, 4095, 4096, 8192, 10001}) {
        rs.push_back({id % 2 ? kTypeA : kTypeB, id, id % 3 ? "name" + std::to_string(id) : "", Pattern(n, id),
                      id % 4 == 0 ? 0x10u : 0u});
        id++;
    }
    rs.push_back({kTypeC, -100, std::string(255, 'L'), "long name", kRsrcAttrProtected});
    Create(f, 0640);
    chmod(f.c_str(), 0640);
    RsrcFileRefnum ref = Open(f);
    for (const Resource &r : rs) ASSERT_EQ(Add(ref, r), mgNoErr);
    ASSERT_EQ(RUpdateFile(ref), mgNoErr);
    // The refnum goes on with the new file: items read again come from it.
    for (const Resource &r : rs) {
        UHandle h = nullptr;
        ASSERT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr);
        ASSERT_EQ(RRelease(h), mgNoErr);
        ASSERT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr);
        EXPECT_EQ(HandleBytes(h), r.data) << r.id;
    }
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, rs);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"sizes.rsrc"}) << "nothing is left beside it";
}

TEST_F(RsrcWriteTest, UpdatingAnUnchangedFileDoesNotTouchIt) {
    std::string f = File("same.rsrc");
    Build(f, {{kTypeA, 1, "a", "abc", 0}});
    ino_t inode = InodeOf(f);
    std::string bytes = ReadAll(f);
    RsrcFileRefnum ref = Open(f);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 1, &h), mgNoErr);
    EXPECT_EQ(RUpdateFile(ref), mgNoErr);
    EXPECT_EQ(Close(ref), mgNoErr);
    EXPECT_EQ(InodeOf(f), inode);
    EXPECT_EQ(ReadAll(f), bytes);
}

TEST_F(RsrcWriteTest, ChangingTheLastItemKeepsTheEarlierOnesInPlace) {
    std::string f = File("last-changed.rsrc");
    Build(f, {{kTypeA, 1, "", Pattern(100, 1), 0}, {kTypeA, 2, "", Pattern(50, 2), 0}, {kTypeB, 1, "", "tail", 0}});
    std::string before = ReadAll(f);
    RsrcFileRefnum ref = Open(f);
    RsrcMap *map = MapOf(ref);
    uint32 offsets[2] = {RsrcRefList(map, RsrcTypeEntries(map))[0].dataOffset,
                         RsrcRefList(map, RsrcTypeEntries(map))[1].dataOffset};
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeB, 1, &h), mgNoErr);
    std::string longer = Pattern(300, 9);
    ASSERT_EQ(AZSetHandleSize(h, int32(longer.size())), mgNoErr);
    memcpy(*h, longer.data(), longer.size());
    ASSERT_EQ(RChanged(h), mgNoErr);
    ASSERT_EQ(RUpdateFile(ref), mgNoErr);
    map = MapOf(ref);
    EXPECT_EQ(uint32(RsrcRefList(map, RsrcTypeEntries(map))[0].dataOffset), offsets[0]);
    EXPECT_EQ(uint32(RsrcRefList(map, RsrcTypeEntries(map))[1].dataOffset), offsets[1]);
    std::string after = ReadAll(f);
    // Header aside, the first two items lie where they were.
    EXPECT_EQ(after.substr(32, 104 + 56), before.substr(32, 104 + 56));
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "", Pattern(100, 1), 0}, {kTypeA, 2, "", Pattern(50, 2), 0},
                       {kTypeB, 1, "", longer, 0}});
}

TEST_F(RsrcWriteTest, WritingThroughALinkReplacesTheFileItNames) {
    std::string f = File("target.rsrc");
    std::string link = File("link.rsrc");
    Build(f, {{kTypeA, 1, "", "old", 0}});
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    RsrcFileRefnum ref = Open(link);
    ASSERT_EQ(Add(ref, {kTypeA, 2, "", "new", 0}), mgNoErr);
    ASSERT_EQ(Close(ref), mgNoErr);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ExpectContents(f, {{kTypeA, 1, "", "old", 0}, {kTypeA, 2, "", "new", 0}});
}

// A resource file behind other bytes (the executable of a built application)
// is never written: the writer would cut it off from what precedes it.
TEST_F(RsrcWriteTest, AnAppendedResourceFileIsNotWritten) {
    std::string inner = File("inner.rsrc");
    Build(inner, {{kTypeA, 1, "", "inside", 0}});
    std::string rsrc = ReadAll(inner);
    std::string prefix(1000, '\x7f');
    AppTrailer trailer;
    trailer.magic = kAppTrailerMagic;
    trailer.version = kAppTrailerVersion;
    trailer.reserved = 0;
    trailer.flags = 1;
    trailer.rsrcOffset = uint32(prefix.size());
    std::string whole = prefix + rsrc + std::string(reinterpret_cast<const char *>(&trailer), sizeof trailer);
    std::string f = File("app");
    int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(write(fd, whole.data(), whole.size()), ssize_t(whole.size()));
    close(fd);

    RsrcFileRefnum ref = Open(f);
    ASSERT_EQ(Add(ref, {kTypeA, 2, "", "more", 0}), mgNoErr);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 2, &h), mgNoErr);
    EXPECT_EQ(RWrite(h), mgErrFilePerm);
    EXPECT_EQ(RPreAllocFile(ref, 100), mgErrFilePerm);
    EXPECT_EQ(RUpdateFile(ref), mgErrFilePerm);
    EXPECT_EQ(ReadAll(f), whole);
}

TEST_F(RsrcWriteTest, RCloseFileFreesTheHandlesAndTheRefnum) {
    std::string f = File("close.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    ASSERT_EQ(Add(ref, {kTypeA, 1, "", "x", 0}), mgNoErr);
    ASSERT_EQ(Close(ref), mgNoErr);
    int32 n = 0;
    EXPECT_EQ(RCountTypes(ref, &n), mgErrRsrcFileNotFound);
    EXPECT_EQ(RCloseFile(ref), mgErrRsrcFileNotFound);
    EXPECT_EQ(RUpdateFile(ref), mgErrRsrcFileNotFound);
}

// ---- Unique ids ----

TEST_F(RsrcWriteTest, UniqueIDs) {
    std::string f = File("ids.rsrc");
    Create(f);
    RsrcFileRefnum ref = Open(f);
    RsrcLock lock;   // keeps the shared counter to this test
    RsrcSetUniqueIDCounter(500);
    EXPECT_EQ(RUniqueID(ref, kTypeA), 128) << "a file without resources";
    EXPECT_EQ(RsrcGetUniqueIDCounter(), 500);

    ASSERT_EQ(Add(ref, {kTypeA, 128, "", "", 0}), mgNoErr);
    ASSERT_EQ(Add(ref, {kTypeA, 129, "", "", 0}), mgNoErr);
    RsrcSetUniqueIDCounter(128);
    EXPECT_EQ(RUniqueID(ref, kTypeA), 130);
    EXPECT_EQ(RsrcGetUniqueIDCounter(), 129) << "the counter advances by one, not to the id";
    EXPECT_EQ(RUniqueID(ref, kTypeB), 129) << "a type without resources takes the counter";
    EXPECT_EQ(RsrcGetUniqueIDCounter(), 130);

    // A counter below 128 starts at 128; 0 is never handed out, even when
    // the type uses it.
    ASSERT_EQ(Add(ref, {kTypeC, 0, "", "", 0}), mgNoErr);
    ASSERT_EQ(Add(ref, {kTypeC, 128, "", "", 0}), mgNoErr);
    RsrcSetUniqueIDCounter(-5);
    EXPECT_EQ(RUniqueID(ref, kTypeC), 129);
    EXPECT_EQ(RsrcGetUniqueIDCounter(), 129);
    RsrcSetUniqueIDCounter(0);
    EXPECT_EQ(RUniqueID(ref, kTypeB), 128);

    // No free id left below the limit: 0, the failure value.
    ASSERT_EQ(Add(ref, {kTypeB, kRsrcLastUniqueID - 1, "", "", 0}), mgNoErr);
    ASSERT_EQ(Add(ref, {kTypeB, kRsrcLastUniqueID, "", "", 0}), mgNoErr);
    RsrcSetUniqueIDCounter(kRsrcLastUniqueID - 1);
    EXPECT_EQ(RUniqueID(ref, kTypeB), kRsrcNoUniqueID);
    RsrcSetUniqueIDCounter(kRsrcLastUniqueID - 2);
    EXPECT_EQ(RUniqueID(ref, kTypeB), kRsrcLastUniqueID - 2);

    // Refnums that name no open file give the failure value, not an error
    // code that could pass for an id.
    EXPECT_EQ(RUniqueID(kNoRsrcFile, kTypeA), kRsrcNoUniqueID);
    EXPECT_EQ(RUniqueID(4711, kTypeA), kRsrcNoUniqueID);
    RsrcSetUniqueIDCounter(kRsrcFirstUniqueID);
}

// ---- Writing one item early, reserving space ----

TEST_F(RsrcWriteTest, RWriteAppendsTheItemAndLeavesTheOldFileValid) {
    std::string f = File("early.rsrc");
    Build(f, {{kTypeA, 1, "keep", "kept data", 0}});
    std::string before = ReadAll(f);
    RsrcFileRefnum ref = Open(f);
    std::string big = Pattern(5000, 3);
    ASSERT_EQ(Add(ref, {kTypeB, 7, "early", big, 0}), mgNoErr);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeB, 7, &h), mgNoErr);
    ASSERT_EQ(RWrite(h), mgNoErr);
    uint32 attrs = 0xFF;
    EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
    EXPECT_EQ(attrs, 0u);
    EXPECT_TRUE(uint32(MapOf(ref)->flags) & kRsrcMapChanged);
    EXPECT_EQ(RWrite(h), mgNoErr) << "an unchanged resource is left alone";

    // On disk: the old file, whole, with the item behind it.
    std::string now = ReadAll(f);
    ASSERT_EQ(now.size(), before.size() + 4 + 5000);
    EXPECT_EQ(now.substr(0, before.size()), before);
    ExpectContents(f, {{kTypeA, 1, "keep", "kept data", 0}});

    // Released, it is read back from where RWrite put it.
    ASSERT_EQ(RRelease(h), mgNoErr);
    ASSERT_EQ(RGet(ref, kTypeB, 7, &h), mgNoErr);
    EXPECT_EQ(HandleBytes(h), big);
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "keep", "kept data", 0}, {kTypeB, 7, "early", big, 0}});
    EXPECT_EQ(ReadAll(f).size(), size_t(32 + 16 + 5004 + 52 + 4 + 24 + 40 + 5 + 6)) << "the gap is gone";

    UHandle loose = NewData("loose");
    EXPECT_EQ(RWrite(loose), mgErrRsrcNotFound);
    AZDisposeHandle(loose);
}

TEST_F(RsrcWriteTest, PreAllocExtendsTheFileAndRefusesReadOnlyFiles) {
    std::string f = File("prealloc.rsrc");
    Build(f, {{kTypeA, 1, "", "abc", 0}});
    std::string before = ReadAll(f);
    RsrcFileRefnum ro = Open(f, kRsrcOpenReadOnly);
    EXPECT_EQ(RPreAllocFile(ro, 1000), mgErrFilePerm);
    EXPECT_EQ(ReadAll(f), before);
    EXPECT_EQ(Close(ro), mgNoErr);

    RsrcFileRefnum ref = Open(f);
    for (int32 count : {0, 100, 20000}) {
        size_t size = ReadAll(f).size();
        ASSERT_EQ(RPreAllocFile(ref, count), mgNoErr) << count;
        EXPECT_EQ(ReadAll(f).size(), size + size_t(count));
    }
    EXPECT_EQ(RPreAllocFile(ref, -1), mgErrArg);
    ExpectContents(f, {{kTypeA, 1, "", "abc", 0}});
    ASSERT_EQ(Add(ref, {kTypeA, 2, "", "def", 0}), mgNoErr);
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "", "abc", 0}, {kTypeA, 2, "", "def", 0}});
    EXPECT_EQ(ReadAll(f).size(), before.size() + 8 + 20) << "the reserved bytes are gone after writing";
}

// Offsets of the format are file positions of at most 2^31 - 1: growing a
// file past them is an error, and the file stays as it was.
TEST_F(RsrcWriteTest, GrowingPastTheFormatsOffsetsIsAnError) {
    std::string f = File("huge.rsrc");
    Build(f, {{kTypeA, 1, "", "abc", 0}});
    // A sparse tail brings the file close to the limit without using disk.
    ASSERT_EQ(truncate(f.c_str(), off_t(INT32_MAX) - 100), 0);
    RsrcFileRefnum ref = Open(f);
    EXPECT_EQ(RPreAllocFile(ref, 200), mgErrFileIO);
    ASSERT_EQ(Add(ref, {kTypeA, 2, "", Pattern(200, 1), 0}), mgNoErr);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 2, &h), mgNoErr);
    EXPECT_EQ(RWrite(h), mgErrFileIO);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(INT32_MAX) - 100);
    uint32 attrs = 0;
    EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
    EXPECT_EQ(attrs, kRsrcAttrChanged);
    // The update writes a compact image, well inside the limit.
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "", "abc", 0}, {kTypeA, 2, "", Pattern(200, 1), 0}});
}

// ---- Updates that fail or die half way ----

TEST_F(RsrcWriteTest, AnUpdateFailingAtAnyStepLeavesTheOldFile) {
    std::string f = File("fail.rsrc");
    std::vector<Resource> old = {{kTypeA, 1, "one", Pattern(5000, 1), 0}, {kTypeA, 2, "two", "2", 0},
                                 {kTypeB, 3, "", "three", 0}};
    Build(f, old);
    std::string before = ReadAll(f);
    ino_t inode = InodeOf(f);

    RsrcFileRefnum ref = Open(f);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(ref, kTypeA, 2, &h), mgNoErr);
    ASSERT_EQ(RRemove(h, ref), mgNoErr);
    AZDisposeHandle(h);
    ASSERT_EQ(Add(ref, {kTypeC, 4, "four", Pattern(300, 4), 0}), mgNoErr);
    ASSERT_EQ(RGet(ref, kTypeB, 3, &h), mgNoErr);
    ASSERT_EQ(RChanged(h), mgNoErr);
    std::string map = MapImage(ref);

    int32 steps = 0;
    for (int32 k = 0;; k++) {
        HookGuard hook(k);
        MgErr err = RUpdateFile(ref);
        if (gStepsSeen <= k) {
            ASSERT_EQ(err, mgNoErr) << "the update ended before step " << k;
            steps = k;
            break;
        }
        ASSERT_EQ(err, mgErrDiskFull) << k;
        EXPECT_EQ(ReadAll(f), before) << k;
        EXPECT_EQ(InodeOf(f), inode) << k;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"fail.rsrc"}) << k;
        EXPECT_EQ(MapImage(ref), map) << "a failed update changes nothing in memory, step " << k;
        ExpectContents(f, old);
        // A failed close keeps the file open with its changes.
        ASSERT_EQ(RCloseFile(ref), mgErrDiskFull) << k;
        EXPECT_EQ(MapImage(ref), map) << k;
    }
    EXPECT_GT(steps, 4) << "header, items, map and the final step were each a step";
    ASSERT_EQ(Close(ref), mgNoErr);
    ExpectContents(f, {{kTypeA, 1, "one", Pattern(5000, 1), 0}, {kTypeB, 3, "", "three", 0},
                       {kTypeC, 4, "four", Pattern(300, 4), 0}});
}

// Every file-system call of writing a changed file (an update, a close, one
// item written early) is made to fail in turn: each failure returns an error
// and leaves the old file (same bytes, same file), nothing beside it, the
// open file's map and loaded handles as they were, and no descriptor open. A
// run that succeeds although a call failed (a refused change of owner, a
// failed sync of the folder after the rename) has done the whole job.
TEST_F(RsrcWriteTest, WritingAChangedFileFailingAtAnyCallChangesNothing) {
    std::string f = File("inject.rsrc");
    const std::vector<Resource> old = {{kTypeA, 1, "one", Pattern(6000, 1), 0}, {kTypeA, 2, "two", "2", 0},
                                       {kTypeB, 3, "", "three", 0}};
    const std::vector<Resource> updated = {{kTypeA, 1, "one", Pattern(6000, 1), 0}, {kTypeB, 3, "", "three", 0},
                                           {kTypeC, 4, "four", Pattern(5000, 4), 0}};
    enum class Op { update, close, write };
    for (Op op : {Op::update, Op::close, Op::write}) {
        const char *what = op == Op::update ? "RUpdateFile" : op == Op::close ? "RCloseFile" : "RWrite";
        RsrcFileRefnum ref = kNoRsrcFile;
        UHandle added = nullptr;
        std::string before, map;
        ino_t inode = 0;
        int32 fds = 0;
        std::vector<std::pair<UHandle, std::string>> loaded;
        auto prepare = [&] {
            if (ref != kNoRsrcFile) CloseOrDrop(ref);
            unlink(f.c_str());
            Build(f, old);
            before = ReadAll(f);
            inode = InodeOf(f);
            ref = Open(f);
            UHandle h = nullptr;
            ASSERT_EQ(RGet(ref, kTypeA, 2, &h), mgNoErr);
            ASSERT_EQ(RRemove(h, ref), mgNoErr);
            AZDisposeHandle(h);
            ASSERT_EQ(Add(ref, {kTypeC, 4, "four", Pattern(5000, 4), 0}), mgNoErr);
            ASSERT_EQ(RGet(ref, kTypeC, 4, &added), mgNoErr);
            loaded.clear();
            for (auto [type, id] : {std::pair{kTypeA, 1}, std::pair{kTypeB, 3}}) {
                ASSERT_EQ(RGet(ref, type, id, &h), mgNoErr);
                loaded.emplace_back(h, HandleBytes(h));
            }
            ASSERT_EQ(RChanged(loaded[1].first), mgNoErr);
            map = MapImage(ref);
            fds = OpenDescriptorCount();
        };
        auto run = [&] {
            switch (op) {
                case Op::update: return RUpdateFile(ref);
                case Op::close: return RCloseFile(ref);
                default: return RWrite(added);
            }
        };
        int32 errors = 0;
        ForEachInjectedFailure(EIO, prepare, run, [&](int32 n, MgErr err, int32 kind) {
            int32 count = 0;
            if (op == Op::close && err && RCountTypes(ref, &count) == mgErrRsrcFileNotFound) {
                // The close of the written file itself failed: everything
                // was written, and the refnum is gone as the error says.
                EXPECT_EQ(kind, kSysClose) << n;
                EXPECT_EQ(err, mgErrFileIO) << n;
                Forget(ref);
                ref = kNoRsrcFile;
                EXPECT_EQ(OpenDescriptorCount(), fds - 1) << n;
                ExpectContents(f, updated);
                return;
            }
            if (err) {
                errors++;
                EXPECT_EQ(OpenDescriptorCount(), fds) << what << " " << n;
                EXPECT_TRUE(ReadAll(f) == before) << what << " " << n << " kind " << kind;
                EXPECT_EQ(InodeOf(f), inode) << what << " " << n;
                EXPECT_EQ(Listing(dir), std::vector<std::string>{"inject.rsrc"}) << what << " " << n;
                EXPECT_TRUE(MapImage(ref) == map) << what << " " << n << " kind " << kind;
                for (auto &[h, bytes] : loaded) {
                    uint32 attrs = 0;
                    EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr) << what << " " << n;
                    EXPECT_TRUE(HandleBytes(h) == bytes) << what << " " << n;
                }
                ExpectContents(f, old);
                return;
            }
            // Succeeded all the same: the whole job is done.
            EXPECT_EQ(OpenDescriptorCount(), fds - (op == Op::close ? 1 : 0)) << what << " " << n;
            if (op == Op::close) {
                Forget(ref);
                ref = kNoRsrcFile;
            }
            ExpectContents(f, op == Op::write ? old : updated);
        });
        EXPECT_GE(errors, 5) << what;
        // Without a failure the changes reach the file.
        prepare();
        ASSERT_EQ(run(), mgNoErr) << what;
        if (op == Op::close) {
            Forget(ref);
        } else {
            ASSERT_EQ(Close(ref), mgNoErr) << what;
        }
        ExpectContents(f, updated);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"inject.rsrc"}) << what;
    }
}

TEST_F(RsrcWriteTest, AProcessDyingHalfWayThroughAnUpdateLeavesTheOldFile) {
    std::string f = File("crash.rsrc");
    std::vector<Resource> old = {{kTypeA, 1, "one", Pattern(9000, 1), 0}, {kTypeB, 2, "", "two", 0}};
    Build(f, old);
    std::string before = ReadAll(f);
    for (int32 k : {0, 1, 2, 4, 6}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PathGuard p(f);
            RsrcFileRefnum ref = kNoRsrcFile;
            if (ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr) != mgNoErr) _exit(1);
            UHandle h = NewData(Pattern(7000, 2));
            if (RAdd(h, ref, kTypeC, 3, "three"_ps) != mgNoErr) _exit(1);
            gFailAtStep = k;
            gExitAtStep = true;
            RsrcSetUpdateStepHook(FailingStep);
            RUpdateFile(ref);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 3) << "the child died at step " << k;
        EXPECT_EQ(ReadAll(f), before) << k;
        ExpectContents(f, old);
    }
}

// A folder where no new file can be made: the update fails and the old file,
// though itself writable, is left as it was.
TEST_F(RsrcWriteTest, AnUpdateInAFolderWithoutWriteAccessFails) {
    std::string sub = dir + "/locked";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    std::string f = sub + "/file.rsrc";
    Build(f, {{kTypeA, 1, "", "abc", 0}});
    ASSERT_EQ(chmod(f.c_str(), 0666), 0);
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    std::string before = ReadAll(f);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root may write anywhere: become nobody first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        PathGuard p(f);
        RsrcFileRefnum ref = kNoRsrcFile;
        if (ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr) != mgNoErr) _exit(11);
        UHandle h = NewData("new");
        if (RAdd(h, ref, kTypeA, 2, nullptr) != mgNoErr) _exit(12);
        if (RUpdateFile(ref) != mgErrFilePerm) _exit(13);
        if (RCloseFile(ref) != mgErrFilePerm) _exit(14);
        int32 count = 0;
        if (RCount(ref, kTypeA, &count) != mgNoErr || count != 2) _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(f), before);
    EXPECT_EQ(Listing(sub), std::vector<std::string>{"file.rsrc"});
}

// ---- Memory failures ----

constexpr uint32 kTextType = FourCC("TEXT");
constexpr uint32 kIconType = FourCC("ICON");

// Adding, removing, updating and closing with each allocation failing in
// turn: a failure leaves the file on disk, the open map and every handle as
// they were (the update can be repeated, the file stays open); a success
// leaves the file holding what it should.
TEST_F(RsrcWriteTest, AllocationFailuresChangingAndWritingLeaveEverythingAsItWas) {
    const std::vector<Resource> base = {
        {kTextType, 1, "one", "first item", 0},
        {kTextType, 5, "", Pattern(5000, 1), 0},
        {kIconType, 2, "icon", Pattern(40, 2), 0},
    };
    std::string f = File("lib.rsrc"), empty = File("empty.rsrc");
    Build(f, base);
    Create(empty);
    // The refnum list kept for finding handles, made for one open file.
    {
        RsrcFileRefnum ref = Open(f);
        UHandle stranger = NewData("x");
        EXPECT_EQ(RLoad(stranger), mgErrRsrcNotFound);
        AZDisposeHandle(stranger);
        ASSERT_EQ(Close(ref), mgNoErr);
    }
    const Resource added = {kTextType, 3, "three", "added", 0};
    const Resource newType = {FourCC("NEWT"), 9, "newt", Pattern(300, 3), 0};
    struct Case {
        const char *what;
        bool empty;                 // works on the empty file
        const Resource *prepared;   // added before the failure is armed
        const Resource *added;      // added by the call under test
        enum { kAdd, kRemove, kUpdate, kClose } op;
    };
    const Case cases[] = {
        {"RAdd of the first resource", true, nullptr, &added, Case::kAdd},
        {"RAdd to a type", false, nullptr, &added, Case::kAdd},
        {"RAdd of a new type", false, nullptr, &newType, Case::kAdd},
        {"RAdd that outgrows the index's table", false, &newType, &added, Case::kAdd},
        {"RRemove", false, nullptr, nullptr, Case::kRemove},
        {"RUpdateFile", false, &newType, nullptr, Case::kUpdate},
        {"RUpdateFile of an emptied file", false, nullptr, nullptr, Case::kUpdate},
        {"RCloseFile", false, &added, nullptr, Case::kClose},
    };
    for (const Case &c : cases) {
        std::string file = c.empty ? empty : f;
        std::vector<Resource> before = c.empty ? std::vector<Resource>{} : base;
        std::vector<Resource> after = before;
        if (c.prepared) after.push_back(*c.prepared);
        if (c.added) after.push_back(*c.added);
        if (c.op == Case::kRemove) after.erase(after.begin());
        bool emptied = strstr(c.what, "emptied") != nullptr;
        if (emptied) after.clear();
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            std::string disk = ReadAll(file);
            RsrcFileRefnum ref = Open(file);
            if (c.prepared) {
                EXPECT_EQ(Add(ref, *c.prepared), mgNoErr);
            }
            UHandle removed = nullptr;
            if (c.op == Case::kRemove || emptied) {
                for (const Resource &r : base) {
                    UHandle h = nullptr;
                    EXPECT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr);
                    if (c.op == Case::kRemove) {
                        removed = h;
                        break;
                    }
                    EXPECT_EQ(RRemove(h, ref), mgNoErr);
                    AZDisposeHandle(h);
                }
            }
            UHandle data = c.added ? NewData(c.added->data) : nullptr;
            std::vector<uint8> name = c.added ? PStrOf(c.added->name) : std::vector<uint8>{};
            std::string map = MapImage(ref);
            run.Arm();
            MgErr err = mgNoErr;
            switch (c.op) {
                case Case::kAdd: err = RAdd(data, ref, c.added->type, c.added->id, name.data()); break;
                case Case::kRemove: err = RRemove(removed, ref); break;
                case Case::kUpdate: err = RUpdateFile(ref); break;
                case Case::kClose: err = RCloseFile(ref); break;
            }
            run.Disarm();
            // Only an update or a close that succeeds writes the file.
            if (err || c.op == Case::kAdd || c.op == Case::kRemove) {
                EXPECT_TRUE(ReadAll(file) == disk) << "the file changed";
            }
            if (err) {
                EXPECT_EQ(MapImage(ref), map);
                EXPECT_TRUE(MapIsValid(ref));
                EXPECT_TRUE(IndexAgrees(ref));
                if (data) AZDisposeHandle(data);
                // The file is still open, its changes kept: dropping them
                // leaves the file as it was.
                {
                    RsrcLock lock;
                    MapOf(ref)->flags &= ~kRsrcMapChanged;
                }
                EXPECT_EQ(Close(ref), mgNoErr);
                EXPECT_TRUE(ReadAll(file) == disk) << "the file changed";
                return err;
            }
            if (c.op == Case::kRemove) AZDisposeHandle(removed);
            if (c.op == Case::kClose) {
                Forget(ref);
            } else {
                EXPECT_EQ(Close(ref), mgNoErr);
            }
            ExpectContents(file, after);
            // The next run starts from the file as it was.
            int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
            EXPECT_EQ(write(fd, disk.data(), disk.size()), ssize_t(disk.size()));
            close(fd);
            return err;
        });
    }
}

// Creating a resource file, setting its type and reserving space: a failure
// leaves no file made and an existing one as it was.
TEST_F(RsrcWriteTest, AllocationFailuresCreatingRetypingAndReserving) {
    std::string made = File("made.rsrc"), lib = File("lib.rsrc");
    Build(lib, {{kTextType, 1, "", "data", 0}});
    ExpectAllocFailuresHandled("RCreateFile", [&](AllocFailureRun &run) {
        unlink(made.c_str());
        PathGuard p(made);
        run.Arm();
        MgErr err = RCreateFile(p, 0, kAppCreator, kFileType, 0644);
        run.Disarm();
        std::vector<std::string> want = {"lib.rsrc"};
        if (!err) want.push_back("made.rsrc");
        EXPECT_EQ(Listing(dir), want);
        return err;
    });
    ExpectAllocFailuresHandled("RSetFileType", [&](AllocFailureRun &run) {
        std::string disk = ReadAll(lib);
        PathGuard p(lib);
        run.Arm();
        MgErr err = RSetFileType(p, FourCC("NEWT"), FourCC("NEWC"));
        run.Disarm();
        if (err) {
            EXPECT_EQ(ReadAll(lib), disk);
        } else {
            uint32 type = 0, creator = 0;
            EXPECT_EQ(RGetFileType(p, &type, &creator), mgNoErr);
            EXPECT_EQ(type, FourCC("NEWT"));
            EXPECT_EQ(creator, FourCC("NEWC"));
        }
        return err;
    });
    ExpectAllocFailuresHandled("RPreAllocFile", [&](AllocFailureRun &run) {
        std::string disk = ReadAll(lib);
        RsrcFileRefnum ref = Open(lib);
        run.Arm();
        MgErr err = RPreAllocFile(ref, 20000);
        run.Disarm();
        EXPECT_EQ(ReadAll(lib).size(), disk.size() + (err ? 0 : 20000));
        EXPECT_EQ(Close(ref), mgNoErr);
        // Back to the file as it was for the next run.
        EXPECT_EQ(truncate(lib.c_str(), off_t(disk.size())), 0);
        return err;
    });
}

// Gets answered without the lock (of resources loaded or missing in the file
// last looked in or just opened) agree with a model of the files through a
// random run of gets, detaching gets, additions and removals over a file
// open for writing and one read whole, switching between them: a resource
// present loads with its bytes and stays the same handle until it is
// detached or removed, one never added or removed is missing.
TEST_F(RsrcWriteTest, GetsWithoutTheLockAgreeWithTheFilesThroughARandomRun) {
    std::string fa = File("a.rsrc"), fb = File("b.rsrc");
    std::vector<Resource> inB;
    for (int32 id = 0; id < 12; id += 2) inB.push_back({kTypeB, id, "", Pattern(5, id), 0});
    Build(fb, inB);
    Create(fa);
    RsrcFileRefnum a = Open(fa);
    RsrcFileRefnum b = Open(fb, kRsrcOpenReadOnly);
    struct Held {
        std::string data;
        UHandle handle = nullptr;  // as the last get gave it
    };
    std::map<std::tuple<RsrcFileRefnum, uint32, int32>, Held> model;
    for (const Resource &r : inB) model[{b, r.type, r.id}] = {r.data, nullptr};
    bool unsaved = false;
    std::mt19937 random(77);
    for (int32 step = 0; step < 4000; step++) {
        SCOPED_TRACE(step);
        const RsrcFileRefnum ref = random() % 3 ? a : b;
        const uint32 type = random() % 2 ? kTypeA : kTypeB;
        const int32 id = int32(random() % 12);
        auto it = model.find({ref, type, id});
        switch (random() % 5) {
        case 0:
        case 1: {
            UHandle h = nullptr;
            MgErr err = RGet(ref, type, id, &h);
            if (it == model.end()) {
                ASSERT_EQ(err, mgErrRsrcNotFound);
                ASSERT_EQ(h, nullptr);
                break;
            }
            ASSERT_EQ(err, mgNoErr);
            ASSERT_EQ(HandleBytes(h), it->second.data);
            if (it->second.handle) ASSERT_EQ(h, it->second.handle);
            it->second.handle = h;
            break;
        }
        case 2: {
            // A resource added since the last update stays in the file's
            // keeping: the update comes first.
            if (ref == a && unsaved) {
                ASSERT_EQ(RUpdateFile(a), mgNoErr);
                unsaved = false;
            }
            UHandle h = nullptr;
            MgErr err = RGetDetached(ref, type, id, &h);
            if (it == model.end()) {
                ASSERT_EQ(err, mgErrRsrcNotFound);
                ASSERT_EQ(h, nullptr);
                break;
            }
            ASSERT_EQ(err, mgNoErr);
            ASSERT_EQ(HandleBytes(h), it->second.data);
            AZDisposeHandle(h);
            it->second.handle = nullptr;
            break;
        }
        case 3:
            if (ref != a || it != model.end()) break;
            ASSERT_EQ(Add(a, {type, id, "", Pattern(3 + size_t(step % 7), step), 0}), mgNoErr);
            model[{a, type, id}] = {Pattern(3 + size_t(step % 7), step), nullptr};
            unsaved = true;
            break;
        case 4: {
            if (ref != a || it == model.end()) break;
            UHandle h = nullptr;
            ASSERT_EQ(RGet(a, type, id, &h), mgNoErr);
            ASSERT_EQ(RRemove(h, a), mgNoErr);
            AZDisposeHandle(h);
            model.erase(it);
            break;
        }
        }
    }
}

// RGet finds loaded resources without the lock while another thread changes
// the same file (its index table is replaced as it grows and shrinks, a
// resource is released and loaded again) and switches RGet between files:
// every answer for a resource nobody releases is its one handle, and a
// missing one stays missing.
TEST_F(RsrcWriteTest, GetsOfLoadedResourcesAgreeWhileAnotherThreadChangesTheFile) {
    std::string fa = File("a.rsrc"), fb = File("b.rsrc");
    Build(fb, {{kTypeB, 1, "", "other", 0}});
    Create(fa);
    RsrcFileRefnum a = Open(fa);
    RsrcFileRefnum b = Open(fb, kRsrcOpenReadOnly);
    constexpr int32 kStable = 16;
    std::vector<UHandle> stable;
    for (int32 id = 0; id < kStable; id++) {
        ASSERT_EQ(Add(a, {kTypeA, id, "", Pattern(8, id), 0}), mgNoErr);
        UHandle h = nullptr;
        ASSERT_EQ(RGet(a, kTypeA, id, &h), mgNoErr);
        stable.push_back(h);
    }
    ASSERT_EQ(Add(a, {kTypeC, 1, "", "released", 0}), mgNoErr);
    ASSERT_EQ(RUpdateFile(a), mgNoErr);

    std::atomic<bool> stop{false};
    std::atomic<int32> wrong{0};
    std::atomic<int64> gets{0};
    std::thread reader([&] {
        for (uint32 n = 0; !stop.load(); n++) {
            int32 id = int32(n % kStable);
            UHandle h = nullptr;
            if (RGet(a, kTypeA, id, &h) != mgNoErr || h != stable[size_t(id)]) wrong++;
            if (n % 64 == 0 && (RGet(a, kTypeA, -1, &h) != mgErrRsrcNotFound || h)) wrong++;
            gets++;
        }
    });
    for (int32 round = 0; round < 40; round++) {
        // Enough resources to replace the table a few times, then none again.
        for (int32 id = 1000; id < 1100; id++) ASSERT_EQ(Add(a, {kTypeB, id, "", "x", 0}), mgNoErr);
        for (int32 id = 1000; id < 1100; id++) {
            UHandle h = nullptr;
            ASSERT_EQ(RGet(a, kTypeB, id, &h), mgNoErr);
            ASSERT_EQ(RRemove(h, a), mgNoErr);
            AZDisposeHandle(h);
        }
        UHandle h = nullptr;
        ASSERT_EQ(RGet(a, kTypeC, 1, &h), mgNoErr);
        ASSERT_EQ(RRelease(h), mgNoErr);
        ASSERT_EQ(RGet(b, kTypeB, 1, &h), mgNoErr);
        EXPECT_EQ(HandleBytes(h), "other");
    }
    // Let the reader run on the file as it ends up, unchanged.
    int64 seen = gets.load();
    while (gets.load() < seen + 1000) std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    UHandle h = nullptr;
    ASSERT_EQ(RGet(a, kTypeC, 1, &h), mgNoErr);
    EXPECT_EQ(HandleBytes(h), "released");
    int32 id = 0;
    uint32 type = 0;
    uint8 name[256];
    EXPECT_EQ(RGetInfo(stable[3], &id, &type, name), mgNoErr);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(type, kTypeA);
}


}  // namespace
