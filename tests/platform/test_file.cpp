// The file manager: opening, creating, reading, writing, positioning, the
// errno table, deny modes and range locks between open files of one process
// and of two, listings, file information, extensions, copying, moving,
// removing (links included), backups, folders, volumes, the executable's own
// file and what a fatal end removes. Every test works in its own temporary
// folder.
#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/socketfile.h"
#include "platform/qbfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

namespace {

QB_PLATFORM_TESTS(files);

FPath MakePath(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
    return p;
}

std::string PathText(FPath p) {
    char buf[kFMaxPathText];
    EXPECT_EQ(FPathToUnixCStr(p, buf), mgNoErr);
    return buf;
}

// Owns an open File.
struct FileGuard {
    File f = nullptr;
    ~FileGuard() {
        if (f) FMClose(f);
    }
    File *operator&() { return &f; }
    operator File() const { return f; }
    MgErr Close() {
        MgErr err = FMClose(f);
        f = nullptr;
        return err;
    }
};

// Owns an AZ handle.
struct HandleGuard {
    UHandle h = nullptr;
    explicit HandleGuard(UHandle handle) : h(handle) {}
    ~HandleGuard() {
        if (h) AZDisposeHandle(h);
    }
};

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
    remove(path);
    return 0;
}

// Sets the file-creation mask for one scope.
struct UmaskGuard {
    mode_t old;
    explicit UmaskGuard(mode_t m) : old(umask(m)) {}
    ~UmaskGuard() { umask(old); }
};

// Runs body in a child process and returns its exit status (0 = success);
// the child's failures are reported through distinct exit codes.
template <typename Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 255;
    return WEXITSTATUS(status);
}

// A temporary folder made for each test and removed with all it holds.
class FileTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/qbfiletestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        chmod(dir.c_str(), 0700);
        nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string At(const std::string &name) const { return dir + "/" + name; }
    FPath PathAt(const std::string &name) const { return MakePath(At(name)); }

    static void WriteText(const std::string &path, const std::string &text) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    static std::string ReadText(const std::string &path) {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return "<missing>";
        std::string s;
        char buf[256];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
        close(fd);
        return s;
    }
    static bool Exists(const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    static mode_t Mode(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// Registers the application's extension tables for one scope: the first with
// vi and txt-like entries, the second with "so".
struct ExtTables {
    HandleGuard first, second;
    static UHandle Table(std::initializer_list<std::pair<const char *, const char *>> entries) {
        std::vector<uint8> bytes(4);
        uint32 n = uint32(entries.size());
        bytes[0] = uint8(n >> 24), bytes[1] = uint8(n >> 16), bytes[2] = uint8(n >> 8), bytes[3] = uint8(n);
        for (auto &e : entries) {
            for (int i = 0; i < 4; i++) bytes.push_back(uint8(e.first[i]));
            char ext[4] = {};
            memcpy(ext, e.second, strnlen(e.second, 4));
            bytes.insert(bytes.end(), ext, ext + 4);
        }
        UHandle h = AZNewHandle(int32(bytes.size()));
        memcpy(*h, bytes.data(), bytes.size());
        return h;
    }
    ExtTables()
        : first(Table({{"QBCC", "ctl"}, {"QBIN", "vi"}, {"VILB", "lib"}, {"QBDL", "log"}})),
          second(Table({{"shlb", "so"}, {"QBIN", "vix"}})) {
        FSetResExt(first.h, second.h);
    }
    ~ExtTables() { FSetResExt(nullptr, nullptr); }
};

// ---- Errors and text ----

TEST(FileErrors, ErrnoTable) {
    const struct {
        int e;
        MgErr err;
    } cases[] = {
        {0, 0},       {EPERM, 8},  {EAGAIN, 8},  {EACCES, 8}, {EDEADLK, 8}, {ENOLCK, 8},
        {ENOENT, 7},  {EBADF, 1},  {EINVAL, 1},  {ENOMEM, 2}, {EEXIST, 10}, {ENFILE, 11},
        {EMFILE, 11}, {ETXTBSY, 5}, {ENOSPC, 9}, {ESPIPE, 4}, {EIO, 6},     {EISDIR, 6},
    };
    for (auto &c : cases) EXPECT_EQ(FErrnoToMgErr(c.e), c.err) << "errno " << c.e;
}

TEST(FileText, UnixTextOfPaths) {
    PathGuard abs(MakePath("/a/b c/d")), root(MakePath("/")), rel(MakePath("x/y"));
    EXPECT_EQ(PathText(abs), "/a/b c/d");
    EXPECT_EQ(PathText(root), "/");
    EXPECT_EQ(PathText(rel), "");
    PathGuard parent(FMakePath(nullptr, kPathAbs, "a"_ps, ""_ps, nullptr));
    EXPECT_EQ(PathText(parent), "/a/..");

    char buf[kFMaxPathText];
    PathGuard notAPath(FNotAPath(nullptr));
    EXPECT_EQ(FPathToUnixCStr(notAPath, buf), mgErrArg);
    // A text that does not fit the buffer is refused, not cut.
    std::string longText;
    for (int i = 0; i < 5; i++) longText += "/" + std::string(250, 'a' + i);
    PathGuard tooLong(MakePath(longText));
    EXPECT_EQ(FPathToUnixCStr(tooLong, buf), mgErrArg);
    EXPECT_STREQ(buf, "");
    // A component with a NUL would name another file: refused.
    const uint8 withNul[] = {3, 'a', 0, 'b'};
    PathGuard nul(FMakePath(nullptr, kPathAbs, withNul, nullptr));
    EXPECT_EQ(FPathToUnixCStr(nul, buf), mgErrArg);
    // A count that claims more components than the handle holds.
    PathGuard bad(MakePath("/a"));
    (*bad.p)->count = 3;
    EXPECT_EQ(FPathToUnixCStr(bad, buf), mgErrArg);
}

TEST_F(FileTest, RealPathPrefix) {
    ASSERT_EQ(mkdir(At("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(At("real").c_str(), At("link").c_str()), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(At("real").c_str(), real), nullptr);

    char text[kFMaxPathText];
    strcpy(text, (At("link") + "/missing/deeper").c_str());
    errno = EBUSY;
    FRealPathPrefix(text);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(std::string(text), std::string(real) + "/missing/deeper");

    strcpy(text, At("link").c_str());
    FRealPathPrefix(text);
    EXPECT_STREQ(text, real);

    strcpy(text, "/nonexistent-qb/x");
    FRealPathPrefix(text);
    EXPECT_STREQ(text, "/nonexistent-qb/x");
}

// ---- Opening, reading, writing, positioning ----

TEST_F(FileTest, CreateWriteReadSeek) {
    PathGuard p(PathAt("data"));
    FileGuard f;
    ASSERT_EQ(FCreate(&f, p, 0644, openReadWrite, denyNeither, nullptr), mgNoErr);
    std::string content;
    while (content.size() < 100) content += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    content.resize(100);
    const char *text = content.data();
    int32 n = -1;
    ASSERT_EQ(FMWrite(f, 100, &n, text), mgNoErr);
    EXPECT_EQ(n, 100);
    int32 size = 0, pos = -1;
    EXPECT_EQ(FGetEOF(f, &size), mgNoErr);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 100);

    // 100 bytes asked for at 30 before the end: 4, and the 30 that came.
    char buf[128] = {};
    ASSERT_EQ(FMSeek(f, -30, fEnd), mgNoErr);
    EXPECT_EQ(FMRead(f, 100, &n, buf), mgErrEOF);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(std::string(buf, 30), std::string(text + 70, 30));
    // The end-of-file state does not stick: the next read starts clean.
    ASSERT_EQ(FMSeek(f, 10, fStart), mgNoErr);
    EXPECT_EQ(FMRead(f, 5, &n, buf), mgNoErr);
    EXPECT_EQ(std::string(buf, 5), "abcde");

    // Writing after reading and reading after writing on one File.
    ASSERT_EQ(FMWrite(f, 3, &n, "XYZ"), mgNoErr);
    ASSERT_EQ(FMSeek(f, -3, fCurrent), mgNoErr);
    EXPECT_EQ(FMRead(f, 4, &n, buf), mgNoErr);
    EXPECT_EQ(std::string(buf, 4), "XYZi");

    // Beyond the end: 4 and the position at the end; below 0: 4 and 0.
    ASSERT_EQ(FMSeek(f, 10, fStart), mgNoErr);
    EXPECT_EQ(FMSeek(f, 10, fEnd), mgErrEOF);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 100);
    EXPECT_EQ(FMSeek(f, -5, fStart), mgErrEOF);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 0);
    // Offset 0 from the current position does nothing.
    ASSERT_EQ(FMSeek(f, 42, fStart), mgNoErr);
    EXPECT_EQ(FMSeek(f, 0, fCurrent), mgNoErr);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 42);

    // A smaller size moves the position to the new end; a larger one keeps it.
    ASSERT_EQ(FMSeek(f, 80, fStart), mgNoErr);
    EXPECT_EQ(FSetEOF(f, 50), mgNoErr);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 50);
    EXPECT_EQ(FSetEOF(f, 200), mgNoErr);
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 50);
    EXPECT_EQ(FGetEOF(f, &size), mgNoErr);
    EXPECT_EQ(size, 200);
    EXPECT_EQ(FSetEOF(f, -1), mgErrArg);
    EXPECT_EQ(FFlush(f), mgNoErr);
    EXPECT_EQ(FDelayedFlush(f), mgNoErr);
    EXPECT_EQ(f.Close(), mgNoErr);
    EXPECT_EQ(ReadText(At("data")).size(), 200u);
}

TEST_F(FileTest, OpenModesAndArguments) {
    WriteText(At("f"), "hello");
    PathGuard p(PathAt("f")), missing(PathAt("missing")), rel(MakePath("rel/f"));
    PathGuard folder(MakePath(dir));
    FileGuard f;

    // Open mode 3 of a missing file gives 7 and creates nothing; mode 0 too.
    EXPECT_EQ(FMOpen(&f, missing, openWriteReplace, denyNeither), mgErrFileNotFound);
    EXPECT_FALSE(Exists(At("missing")));
    EXPECT_EQ(FMOpen(&f, missing, openReadWrite, denyNeither), mgErrFileNotFound);
    EXPECT_EQ(f.f, nullptr);
    EXPECT_EQ(FMOpen(&f, folder, openWriteReplace, denyNeither), mgErrFileNotFound);

    // Mode 1 reads and cannot write; mode 3 truncates.
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    int32 n;
    EXPECT_EQ(FMWrite(f, 1, &n, "x"), mgErrFileIO);
    EXPECT_EQ(n, 0);
    f.Close();
    ASSERT_EQ(FMOpen(&f, p, openWriteReplace, denyNeither), mgNoErr);
    f.Close();
    EXPECT_EQ(ReadText(At("f")), "");
    // Mode 2 opens for writing (and reading) without truncating.
    WriteText(At("f"), "hello");
    ASSERT_EQ(FMOpen(&f, p, openWriteOnly, denyNeither), mgNoErr);
    EXPECT_EQ(FMWrite(f, 1, &n, "J"), mgNoErr);
    f.Close();
    EXPECT_EQ(ReadText(At("f")), "Jello");

    // Arguments.
    EXPECT_EQ(FMOpen(&f, p, 4, denyNeither), mgErrArg);
    EXPECT_EQ(FMOpen(&f, p, -1, denyNeither), mgErrArg);
    EXPECT_EQ(FMOpen(&f, p, openReadOnly, 3), mgErrArg);
    EXPECT_EQ(FMOpen(&f, rel, openReadOnly, denyNeither), mgErrArg);
    EXPECT_EQ(FMOpen(nullptr, p, openReadOnly, denyNeither), mgErrArg);
    EXPECT_EQ(FCreate(&f, p, 0644, 5, denyNeither, nullptr), mgErrArg);
    EXPECT_EQ(FCreate(&f, rel, 0644, 0, denyNeither, nullptr), mgErrArg);
    char buf[4];
    int32 pos;
    EXPECT_EQ(FMRead(nullptr, 1, &n, buf), mgErrArg);
    EXPECT_EQ(FMWrite(nullptr, 1, &n, buf), mgErrArg);
    EXPECT_EQ(FMSeek(nullptr, 0, fStart), mgErrArg);
    EXPECT_EQ(FMTell(nullptr, &pos), mgErrArg);
    EXPECT_EQ(FGetEOF(nullptr, &pos), mgErrArg);
    EXPECT_EQ(FSetEOF(nullptr, 0), mgErrArg);
    EXPECT_EQ(FFlush(nullptr), mgErrArg);
    EXPECT_EQ(FMClose(nullptr), mgErrArg);
    EXPECT_EQ(FLockOrUnlockRange(nullptr, fStart, 0, 1, true), mgErrArg);
    ASSERT_EQ(FMOpen(&f, p, openReadWrite, denyNeither), mgNoErr);
    EXPECT_EQ(FMRead(f, -1, &n, buf), mgErrArg);
    EXPECT_EQ(FMWrite(f, -1, &n, buf), mgErrArg);
    EXPECT_EQ(FMRead(f, 0, &n, nullptr), mgNoErr);
    EXPECT_EQ(n, 0);
}

TEST_F(FileTest, ShortWritesAreReportedWithTheirCount) {
    // A full device: nothing is written. Where /dev/full cannot be opened, a
    // file whose write fails with ENOSPC stands in for it.
    PathGuard full(MakePath("/dev/full"));
    FileGuard f;
    bool device = FMOpen(&f, full, openWriteOnly, denyNeither) == mgNoErr;
    if (!device) {
        PathGuard stand(PathAt("full"));
        ASSERT_EQ(FCreate(&f, stand, 0644, openWriteOnly, denyNeither, nullptr), mgNoErr);
        FSysFailNth(1, ENOSPC, kSysWrite);
    }
    int32 n = -1;
    EXPECT_EQ(FMWrite(f, 16, &n, "0123456789abcdef"), mgErrFileIO);
    EXPECT_EQ(n, 0);
    FSysDisarm();
    f.Close();
    // A size limit that cuts a write short: the bytes that fitted are counted.
    std::string path = At("limited");
    int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {10, 10};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 1;
        PathGuard p(MakePath(path));
        File file = nullptr;
        if (FCreate(&file, p, 0644, 0, denyNeither, nullptr) != mgNoErr) return 2;
        int32 n = -1;
        MgErr err = FMWrite(file, 100, &n, std::string(100, 'x').data());
        FMClose(file);
        if (err != mgErrFileIO) return 3;
        if (n != 10) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(path), std::string(10, 'x'));
}

// ---- Creating ----

TEST_F(FileTest, CreateIsExclusiveAndNeverFollowsALink) {
    WriteText(At("old"), "keep");
    PathGuard old(PathAt("old")), fresh(PathAt("fresh")), dangling(PathAt("dangling"));
    FileGuard f;
    EXPECT_EQ(FCreate(&f, old, 0644, 0, denyNeither, nullptr), mgErrDupPath);
    EXPECT_EQ(ReadText(At("old")), "keep");

    // A dangling link is refused by both forms; its target is never made.
    ASSERT_EQ(symlink(At("target").c_str(), At("dangling").c_str()), 0);
    EXPECT_EQ(FCreate(&f, dangling, 0644, 0, denyNeither, nullptr), mgErrDupPath);
    EXPECT_EQ(FCreateAlways(&f, dangling, 0644, 0, denyNeither, nullptr), mgErrDupPath);
    EXPECT_FALSE(Exists(At("target")));
    EXPECT_EQ(f.f, nullptr);

    // Permissions are set exactly, whatever the creation mask.
    {
        UmaskGuard mask(077);
        ASSERT_EQ(FCreate(&f, fresh, 0654, 0, denyNeither, nullptr), mgNoErr);
        f.Close();
    }
    EXPECT_EQ(Mode(At("fresh")), 0654u);

    // FCreateAlways truncates and reuses an existing file.
    ASSERT_EQ(FCreateAlways(&f, old, 0600, 0, denyNeither, nullptr), mgNoErr);
    f.Close();
    EXPECT_EQ(ReadText(At("old")), "");
    EXPECT_EQ(Mode(At("old")), 0600u);
}

TEST_F(FileTest, CreateWithGroupAndFailures) {
    PathGuard a(PathAt("a")), b(PathAt("b"));
    FileGuard f;
    char num[16];
    snprintf(num, sizeof num, "%d", int(getegid()));
    uint8 group[32];
    group[0] = uint8(strlen(num));
    memcpy(group + 1, num, group[0]);
    ASSERT_EQ(FCreate(&f, a, 0640, 0, denyNeither, group), mgNoErr);
    f.Close();
    struct stat st;
    ASSERT_EQ(stat(At("a").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, getegid());

    // A group that is neither a name nor a number: 6, and the file is gone.
    EXPECT_EQ(FCreate(&f, b, 0640, 0, denyNeither, "no-such-group-qb"_ps), mgErrFileIO);
    EXPECT_FALSE(Exists(At("b")));
    EXPECT_EQ(FCreate(&f, b, 0640, 0, denyNeither, "12x"_ps), mgErrFileIO);
    EXPECT_FALSE(Exists(At("b")));
}

TEST_F(FileTest, CreateAlwaysInASharedFolderReplacesWhatIsThere) {
    // A sticky, world-writable folder as /tmp is.
    std::string shared = At("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteText(At("outside"), "precious");
    ASSERT_EQ(symlink(At("outside").c_str(), (shared + "/planted").c_str()), 0);
    WriteText(shared + "/mine", "old");
    struct stat before;
    ASSERT_EQ(stat((shared + "/mine").c_str(), &before), 0);

    PathGuard planted(MakePath(shared + "/planted")), mine(MakePath(shared + "/mine"));
    PathGuard fresh(MakePath(shared + "/fresh"));
    FileGuard f;
    // The planted link is replaced, never written through.
    ASSERT_EQ(FCreateAlways(&f, planted, 0666, 0, denyNeither, nullptr), mgNoErr);
    int32 n;
    EXPECT_EQ(FMWrite(f, 3, &n, "new"), mgNoErr);
    f.Close();
    EXPECT_EQ(ReadText(At("outside")), "precious");
    struct stat st;
    ASSERT_EQ(lstat((shared + "/planted").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the owner's bits only
    EXPECT_EQ(ReadText(shared + "/planted"), "new");

    // An existing file there is replaced by a new one.
    ASSERT_EQ(FCreateAlways(&f, mine, 0644, 0, denyNeither, nullptr), mgNoErr);
    f.Close();
    ASSERT_EQ(stat((shared + "/mine").c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before.st_ino);
    EXPECT_EQ(ReadText(shared + "/mine"), "");

    ASSERT_EQ(FCreate(&f, fresh, 0666, 0, denyNeither, nullptr), mgNoErr);
    f.Close();
    EXPECT_EQ(Mode(shared + "/fresh"), 0600u);
}

// ---- Locks and deny modes ----

TEST_F(FileTest, DenyModesBetweenTwoFilesOfOneProcess) {
    WriteText(At("f"), "0123456789");
    PathGuard p(PathAt("f"));
    FileGuard a, b, c;
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyReadWrite), mgNoErr);
    EXPECT_EQ(FMOpen(&b, p, openReadWrite, denyReadWrite), mgErrFilePerm);
    EXPECT_EQ(b.f, nullptr);
    EXPECT_EQ(FMOpen(&b, p, openReadOnly, denyWriteOnly), mgErrFilePerm);
    // No deny mode: opens all the same.
    ASSERT_EQ(FMOpen(&c, p, openReadOnly, denyNeither), mgNoErr);
    // Closing a File without a lock leaves the other File's lock in place.
    c.Close();
    EXPECT_EQ(FMOpen(&b, p, openReadWrite, denyReadWrite), mgErrFilePerm);
    a.Close();
    ASSERT_EQ(FMOpen(&b, p, openReadWrite, denyReadWrite), mgNoErr);
    b.Close();

    // Read-only opens share their read locks, and keep writers out.
    ASSERT_EQ(FMOpen(&a, p, openReadOnly, denyWriteOnly), mgNoErr);
    ASSERT_EQ(FMOpen(&b, p, openReadOnly, denyWriteOnly), mgNoErr);
    EXPECT_EQ(FMOpen(&c, p, openReadWrite, denyWriteOnly), mgErrFilePerm);
    // A refused lock on a mode-3 open leaves the file as it was.
    EXPECT_EQ(FMOpen(&c, p, openWriteReplace, denyReadWrite), mgErrFilePerm);
    EXPECT_EQ(ReadText(At("f")), "0123456789");
    // So does FCreateAlways of the locked file.
    EXPECT_EQ(FCreateAlways(&c, p, 0644, 0, denyReadWrite, nullptr), mgErrFilePerm);
    EXPECT_EQ(ReadText(At("f")), "0123456789");
}

TEST_F(FileTest, DenyModeAgainstAnotherProcess) {
    WriteText(At("f"), "x");
    PathGuard p(PathAt("f"));
    FileGuard a;
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyReadWrite), mgNoErr);
    std::string path = At("f");
    EXPECT_EQ(InChild([&] {
                  PathGuard q(MakePath(path));
                  File f = nullptr;
                  MgErr err = FMOpen(&f, q, openReadWrite, denyReadWrite);
                  if (f) FMClose(f);
                  return err == mgErrFilePerm ? 0 : 1;
              }),
              0);
    a.Close();
    EXPECT_EQ(InChild([&] {
                  PathGuard q(MakePath(path));
                  File f = nullptr;
                  MgErr err = FMOpen(&f, q, openReadWrite, denyReadWrite);
                  if (f) FMClose(f);
                  return err == mgNoErr ? 0 : 1;
              }),
              0);
}

TEST_F(FileTest, RangeLocksBelongToTheirFile) {
    WriteText(At("f"), std::string(100, '.'));
    PathGuard p(PathAt("f"));
    FileGuard a, b, c;
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyNeither), mgNoErr);
    ASSERT_EQ(FMOpen(&b, p, openReadWrite, denyNeither), mgNoErr);
    ASSERT_EQ(FLockOrUnlockRange(a, fStart, 0, 10, true), mgNoErr);
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 5, 10, true), mgErrFilePerm);
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 20, 10, true), mgNoErr);
    // From the end and from the current position.
    EXPECT_EQ(FLockOrUnlockRange(b, fEnd, -10, 5, true), mgNoErr);
    EXPECT_EQ(FLockOrUnlockRange(a, fStart, 92, 1, true), mgErrFilePerm);
    ASSERT_EQ(FMSeek(a, 50, fStart), mgNoErr);
    EXPECT_EQ(FLockOrUnlockRange(a, fCurrent, 0, 5, true), mgNoErr);
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 52, 1, true), mgErrFilePerm);

    // A third File of the same file opened and closed drops nobody's lock.
    ASSERT_EQ(FMOpen(&c, p, openReadWrite, denyNeither), mgNoErr);
    c.Close();
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 0, 1, true), mgErrFilePerm);
    // Unlocking frees the range for the other File.
    EXPECT_EQ(FLockOrUnlockRange(a, fStart, 0, 10, false), mgNoErr);
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 0, 10, true), mgNoErr);

    EXPECT_EQ(FLockOrUnlockRange(a, 0, 0, 1, true), mgErrArg);
    EXPECT_EQ(FLockOrUnlockRange(a, 4, 0, 1, true), mgErrArg);
    EXPECT_EQ(FLockOrUnlockRange(a, fStart, 0, -1, true), mgErrArg);
}

// The append lock keeps the Files of other programs out while it is held
// (a child asks for it without waiting), and lives apart from the deny and
// range locks: a File holding both takes and gives it back and keeps them
// as they were, and a File of a file that another holds with a deny lock
// takes it all the same. A File waits for it as long as it is told, then is
// refused. A taking that a signal interrupts is made again;
// a file system that cannot lock says so.
TEST_F(FileTest, TheAppendLockKeepsOthersOutAndOtherLocksAsTheyAre) {
    WriteText(At("f"), std::string(100, '.'));
    PathGuard p(PathAt("f"));
    const std::string path = At("f");
    // 0: another program takes it at once; 1: it is held.
    auto another = [&] {
        return InChild([&] {
            const int fd = open(path.c_str(), O_RDWR);
            return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2;
        });
    };
    FileGuard a, b, c;
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyNeither), mgNoErr);
    ASSERT_EQ(FMOpen(&b, p, openReadWrite, denyNeither), mgNoErr);
    ASSERT_EQ(FLockOrUnlockRange(a, fStart, 10, 10, true), mgNoErr);
    ASSERT_EQ(FMLockAppends(a, true, 1000), mgNoErr);
    EXPECT_EQ(another(), 1);
    ASSERT_EQ(FMLockAppends(a, false, 0), mgNoErr);
    EXPECT_EQ(another(), 0);
    EXPECT_EQ(FLockOrUnlockRange(b, fStart, 15, 1, true), mgErrFilePerm) << "a's range lock";
    a.Close();

    // A deny lock, and another File taking the append lock beside it.
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyReadWrite), mgNoErr);
    ASSERT_EQ(FMLockAppends(a, true, 1000), mgNoErr);
    ASSERT_EQ(FMLockAppends(a, false, 0), mgNoErr);
    EXPECT_EQ(FMOpen(&c, p, openReadOnly, denyWriteOnly), mgErrFilePerm) << "a's deny lock";
    ASSERT_EQ(FMLockAppends(b, true, 1000), mgNoErr);
    EXPECT_EQ(another(), 1);
    // While b holds it, a waits as long as it is told, then is refused.
    a.Close();
    ASSERT_EQ(FMOpen(&a, p, openReadWrite, denyNeither), mgNoErr);
    EXPECT_EQ(FMLockAppends(a, true, 50), mgErrFilePerm);
    ASSERT_EQ(FMLockAppends(b, false, 0), mgNoErr);
    EXPECT_EQ(FMLockAppends(a, true, 0), mgNoErr);
    ASSERT_EQ(FMLockAppends(a, false, 0), mgNoErr);

    FSysFailNth(1, EINTR, kSysFlock);
    EXPECT_EQ(FMLockAppends(b, true, 1000), mgNoErr);
    EXPECT_TRUE(FSysFaultHappened(nullptr));
    EXPECT_EQ(another(), 1);
    EXPECT_EQ(FMLockAppends(b, false, 0), mgNoErr);
    FSysFailNth(1, ENOLCK, kSysFlock);
    EXPECT_EQ(FMLockAppends(b, true, 1000), mgErrFilePerm);
    FSysDisarm();
    EXPECT_EQ(another(), 0);
    EXPECT_EQ(FMLockAppends(nullptr, true, 1000), mgErrArg);
}

// ---- Permission errors, as an ordinary user ----

TEST_F(FileTest, PermissionErrors) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to prepare files another user cannot use";
    // The folder is open to others; its files belong to root.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    WriteText(At("secret"), "s");
    ASSERT_EQ(chmod(At("secret").c_str(), 0600), 0);
    WriteText(At("readable"), "r");
    ASSERT_EQ(chmod(At("readable").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(At("open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(At("open").c_str(), 0777), 0);
    WriteText(At("open/rootfile"), "x");
    ASSERT_EQ(chmod(At("open/rootfile").c_str(), 0444), 0);
    std::string d = dir;
    int status = InChild([d] {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            return 100;
        File f = nullptr;
        PathGuard secret(MakePath(d + "/secret")), readable(MakePath(d + "/readable"));
        PathGuard newFile(MakePath(d + "/new")), newDir(MakePath(d + "/newdir"));
        PathGuard rootFile(MakePath(d + "/open/rootfile"));
        if (FMOpen(&f, secret, openReadOnly, denyNeither) != mgErrFilePerm) return 1;
        if (FMOpen(&f, readable, openReadWrite, denyNeither) != mgErrFilePerm) return 2;
        if (FMOpen(&f, readable, openReadOnly, denyNeither) != mgNoErr) return 3;
        FMClose(f);
        if (FCreate(&f, newFile, 0644, 0, denyNeither, nullptr) != mgErrFilePerm) return 4;
        if (FNewDir(newDir, 0755) != mgErrFilePerm) return 5;
        // Writable folder, file not writable by this user: 8, and it stays.
        if (FRemove(rootFile) != mgErrFilePerm) return 6;
        int32 perms = 0777;
        if (FSetAccessRights(readable, nullptr, nullptr, &perms) != mgErrFilePerm) return 7;
        return 0;
    });
    if (status == 100) GTEST_SKIP() << "cannot drop to user 65534";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Exists(At("open/rootfile")));
}

// ---- Information ----

TEST_F(FileTest, ExistsAndValidity) {
    WriteText(At("f"), "x");
    ASSERT_EQ(mkdir(At("d").c_str(), 0755), 0);
    ASSERT_EQ(symlink(At("d").c_str(), At("ld").c_str()), 0);
    ASSERT_EQ(symlink(At("none").c_str(), At("dangling").c_str()), 0);
    const struct {
        const char *name;
        int32 exists;
        MgErr validity;
    } cases[] = {
        {"f", 1, mgErrArg}, {"d", 2, mgNoErr}, {"ld", 2, mgNoErr}, {"dangling", 0, mgErrFileNotFound},
        {"none", 0, mgErrFileNotFound},
    };
    for (auto &c : cases) {
        PathGuard p(PathAt(c.name));
        EXPECT_EQ(FExists(p), c.exists) << c.name;
        EXPECT_EQ(CheckPathValidity(p), c.validity) << c.name;
    }
    PathGuard rel(MakePath("f"));
    EXPECT_EQ(FExists(rel), 0);
}

TEST_F(FileTest, GetInfoOfFilesAndFolders) {
    ExtTables tables;
    WriteText(At("a.VI"), "12345");
    WriteText(At("a.txt"), "");
    ASSERT_EQ(chmod(At("a.VI").c_str(), 0641), 0);
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, At("a.VI").c_str(), times, 0), 0);
    ASSERT_EQ(mkdir(At("empty").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("full").c_str(), 0755), 0);
    WriteText(At("full/1"), "");
    WriteText(At("full/.2"), "");
    ASSERT_EQ(mkdir(At("full/3").c_str(), 0755), 0);

    FileInfo info;
    PathGuard vi(PathAt("a.VI"));
    ASSERT_EQ(FGetInfo(vi, &info), mgNoErr);
    EXPECT_EQ(info.type, FourCC("QBIN"));
    EXPECT_EQ(info.creator, FourCC("QRBT"));
    EXPECT_EQ(info.permissions, 0641);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.mdate, 1000000000u + 2082844800u);
    EXPECT_EQ(info.cdate, info.mdate);
    EXPECT_EQ(info.folder, 0);
    EXPECT_EQ(info.flag, 0);
    struct passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.owner + 1), info.owner[0]), pw->pw_name);

    PathGuard txt(PathAt("a.txt"));
    ASSERT_EQ(FGetInfo(txt, &info), mgNoErr);
    EXPECT_EQ(info.type, kUnknownFileType);
    EXPECT_EQ(info.creator, kUnknownFileType);
    EXPECT_EQ(info.size, 0);

    PathGuard empty(PathAt("empty")), full(PathAt("full"));
    ASSERT_EQ(FGetInfo(empty, &info), mgNoErr);
    EXPECT_EQ(info.folder, 1);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.type, kUnknownFileType);
    ASSERT_EQ(FGetInfo(full, &info), mgNoErr);
    EXPECT_EQ(info.size, 3);

    PathGuard missing(PathAt("missing")), rel(MakePath("a.VI"));
    EXPECT_EQ(FGetInfo(missing, &info), mgErrFileNotFound);
    EXPECT_EQ(FGetInfo(rel, &info), mgErrArg);
    EXPECT_EQ(FGetInfo(vi, nullptr), mgErrArg);
}

TEST_F(FileTest, SetInfoAndModificationDates) {
    WriteText(At("f"), "x");
    PathGuard p(PathAt("f"));
    FileInfo info;
    ASSERT_EQ(FGetInfo(p, &info), mgNoErr);
    info.permissions = 0444;
    info.mdate = 3000000000u;
    ASSERT_EQ(FSetInfo(p, &info), mgNoErr);
    EXPECT_EQ(Mode(At("f")), 0444u);
    struct stat st;
    ASSERT_EQ(stat(At("f").c_str(), &st), 0);
    EXPECT_EQ(int64(st.st_mtime), int64(3000000000u) - 2082844800);
    EXPECT_EQ(int64(st.st_atime), int64(st.st_mtime));

    uint32 date = 0;
    int32 readOnly = -1;
    EXPECT_EQ(FMGetModDate(p, nullptr, &date, &readOnly), mgNoErr);
    EXPECT_EQ(date, 3000000000u);
    EXPECT_EQ(readOnly, 1);
    // From the open file when one is given (the path is then not needed).
    ASSERT_EQ(chmod(At("f").c_str(), 0644), 0);
    FileGuard f;
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    PathGuard rel(MakePath("rel"));
    EXPECT_EQ(FMGetModDate(rel, f, &date, &readOnly), mgNoErr);
    EXPECT_EQ(date, 3000000000u);
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(FMGetModDate(rel, nullptr, &date, nullptr), mgErrArg);
}

TEST_F(FileTest, AccessRights) {
    ASSERT_EQ(mkdir(At("d").c_str(), 0755), 0);
    ASSERT_EQ(chmod(At("d").c_str(), 03775), 0);
    PathGuard d(PathAt("d"));
    uint8 owner[256], group[256];
    int32 perms = 0;
    ASSERT_EQ(FGetAccessRights(d, owner, group, &perms), mgNoErr);
    EXPECT_EQ(perms, 0775);
    EXPECT_EQ(FGetAccessRights(d, nullptr, group, &perms), mgErrArg);
    EXPECT_EQ(FGetAccessRights(d, owner, group, nullptr), mgErrArg);

    // The nine bits change; set-group and sticky bits stay.
    int32 newPerms = 0700;
    EXPECT_EQ(FSetAccessRights(d, nullptr, nullptr, &newPerms), mgNoErr);
    EXPECT_EQ(Mode(At("d")), 03700u);
    // Owner and group by name as FGetAccessRights gave them, and by number.
    EXPECT_EQ(FSetAccessRights(d, owner, group, nullptr), mgNoErr);
    char num[16];
    snprintf(num, sizeof num, "%d", int(getegid()));
    uint8 numGroup[16] = {uint8(strlen(num))};
    memcpy(numGroup + 1, num, numGroup[0]);
    EXPECT_EQ(FSetAccessRights(d, nullptr, numGroup, nullptr), mgNoErr);
    // A bad name changes nothing.
    newPerms = 0755;
    EXPECT_EQ(FSetAccessRights(d, "no-such-user-qb"_ps, nullptr, &newPerms), mgErrFileIO);
    EXPECT_EQ(Mode(At("d")), 03700u);
    EXPECT_EQ(FSetAccessRights(d, nullptr, nullptr, nullptr), mgNoErr);
    PathGuard missing(PathAt("missing"));
    EXPECT_EQ(FSetAccessRights(missing, nullptr, nullptr, &newPerms), mgErrFileNotFound);
}

TEST(FileDefaults, PermissionsGroupAndHome) {
    {
        UmaskGuard mask(022);
        EXPECT_EQ(FGetDefPerm(0666), 0644);
        EXPECT_EQ(FGetDefPerm(0777), 0755);
    }
    {
        UmaskGuard mask(077);
        EXPECT_EQ(FGetDefPerm(0666), 0600);
    }

    LStrHandle g = FGetDefGroup(nullptr);
    ASSERT_NE(g, nullptr);
    struct group *gr = getgrgid(getegid());
    std::string expect = gr ? gr->gr_name : std::to_string(getegid());
    EXPECT_EQ(std::string(reinterpret_cast<char *>((*g)->str), size_t((*g)->cnt)), expect);
    AZDisposeHandle(reinterpret_cast<UHandle>(g));

    char home[kFMaxPathText];
    {
        EnvGuard env("HOME", "/some/home");
        GetHomeDir(nullptr, home);
        EXPECT_STREQ(home, "/some/home");
    }
    {
        EnvGuard env("HOME", std::string(2000, 'h').c_str());
        GetHomeDir(nullptr, home);
        EXPECT_STREQ(home, "");
    }
    struct passwd *pw = getpwuid(0);
    if (pw) {
        GetHomeDir(pw->pw_name, home);
        EXPECT_STREQ(home, pw->pw_dir);
    }
    GetHomeDir("no-such-user-qb", home);
    EXPECT_STREQ(home, "");
}

TEST(FileNames, ChecksAndWildcards) {
    uint8 c[8] = {3, 'x', 'y', 'z'}, e[8] = {2, 'a', 'b'};
    EXPECT_EQ(FileNameChk(""_ps, nullptr, 0, c, e), 2);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(FileNameChk("any name: at all?"_ps, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(FGetMaxRootFileName(4), 250);
    auto fits = [](const char *pat, const char *text) {
        return FStrFitsPat(reinterpret_cast<const uint8 *>(pat), reinterpret_cast<const uint8 *>(text),
                           int32(strlen(pat)), int32(strlen(text)));
    };
    EXPECT_TRUE(fits("*.vi", "main.vi"));
    EXPECT_FALSE(fits("*.vi", "main.VI"));
    EXPECT_TRUE(fits("a?c", "abc"));
    EXPECT_FALSE(fits("a\\*c", "abc"));
    EXPECT_TRUE(fits("a\\*c", "a*c"));
    int32 index = 0;
    const uint8 pat[] = "ab*c";
    EXPECT_TRUE(FFindMatchCh(pat, &index, 4));
    EXPECT_EQ(index, 2);
}

// ---- Extensions ----

TEST(FileExtensions, TypesFromExtensions) {
    {
        // No table: no type.
        EXPECT_EQ(PStrHasRezExt("a.vi"_ps), 0u);
    }
    ExtTables tables;
    EXPECT_EQ(FExtToType(reinterpret_cast<const uint8 *>("VI"), 2), FourCC("QBIN"));
    EXPECT_EQ(FExtToType(reinterpret_cast<const uint8 *>("so"), 2), FourCC("shlb"));
    EXPECT_EQ(FExtToType(reinterpret_cast<const uint8 *>("v"), 1), 0u);
    EXPECT_EQ(FExtToType(reinterpret_cast<const uint8 *>("vixyz"), 5), 0u);
    EXPECT_EQ(PStrHasRezExt("main.Vi"_ps), FourCC("QBIN"));
    EXPECT_EQ(PStrHasRezExt("lib.so"_ps), FourCC("shlb"));
    EXPECT_EQ(PStrHasRezExt("noext"_ps), 0u);
    EXPECT_EQ(PStrHasRezExt("a.vi."_ps), 0u);
    EXPECT_EQ(PStrHasRezExt("x.vi.backup"_ps), 0u);
    PathGuard p(MakePath("/some/where/x.ctl")), root(MakePath("/"));
    EXPECT_EQ(HasRezExt(p), FourCC("QBCC"));
    EXPECT_EQ(HasRezExt(root), 0u);

    // Appending: the first table's entry wins; too long a name is untouched.
    uint8 name[256];
    memcpy(name, "\x04main", 5);
    EXPECT_EQ(PStrAppendRezExt(name, FourCC("QBIN")), mgNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "main.vi");
    EXPECT_EQ(PStrAppendRezExt(name, FourCC("zzzz")), mgErrRsrcNotFound);
    name[0] = 253;
    memset(name + 1, 'n', 253);
    EXPECT_EQ(PStrAppendRezExt(name, FourCC("QBIN")), mgErrArg);
    EXPECT_EQ(name[0], 253);

    // Stripping.
    memcpy(name, "\x05" "a.txt", 6);
    EXPECT_EQ(PStrStripRezExt(name, 0), 4);
    EXPECT_EQ(name[0], 1);
    memcpy(name, "\x0c" "notes.backup", 13);
    EXPECT_EQ(PStrStripRezExt(name, 0), 0);
    EXPECT_EQ(name[0], 12);
    memcpy(name, "\x02" "a.", 3);
    EXPECT_EQ(PStrStripRezExt(name, 0), 1);
    memcpy(name, "\x06" "a.LiB\0", 6);
    name[0] = 5;
    EXPECT_EQ(PStrStripRezExt(name, FourCC("QBIN")), 0);
    EXPECT_EQ(PStrStripRezExt(name, FourCC("VILB")), 4);
    EXPECT_EQ(name[0], 1);
}

TEST(FileExtensions, ATableShorterThanItsCountIsReadOnlyAsFarAsItGoes) {
    ExtTables tables;
    // Claims 1000 entries in a handle that holds one.
    HandleGuard bad(ExtTables::Table({{"BADT", "bad"}}));
    (*bad.h)[2] = 0x03;
    (*bad.h)[3] = 0xE8;
    FSetResExt(bad.h, nullptr);
    EXPECT_EQ(PStrHasRezExt("x.bad"_ps), FourCC("BADT"));
    EXPECT_EQ(PStrHasRezExt("x.vi"_ps), 0u);
}

// ---- Folders and listing ----

TEST_F(FileTest, NewDirSetsExactPermissions) {
    PathGuard p(PathAt("made"));
    {
        UmaskGuard mask(077);
        ASSERT_EQ(FNewDir(p, 0755), mgNoErr);
    }
    EXPECT_EQ(Mode(At("made")), 0755u);
    EXPECT_EQ(FNewDir(p, 0755), mgErrDupPath);
    PathGuard deep(PathAt("no/such/folder"));
    EXPECT_EQ(FNewDir(deep, 0755), mgErrFileNotFound);
}

std::vector<std::string> Names(CPStrHandle h) {
    std::vector<std::string> out;
    const uint8 *s = (*h)->str;
    for (int32 i = 0; i < (*h)->cnt; i++) {
        out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        s += 1 + s[0];
    }
    return out;
}

TEST_F(FileTest, ListingSortsSkipsDotsAndFlagsEntries) {
    ExtTables tables;
    WriteText(At("b"), "");
    WriteText(At("A"), "");
    WriteText(At(".x"), "");
    WriteText(At("m.vi"), "");
    ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(At("sub").c_str(), At("sublink").c_str()), 0);
    ASSERT_EQ(symlink(At("none").c_str(), At("dangling").c_str()), 0);

    PathGuard p(MakePath(dir));
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    HandleGuard ng(reinterpret_cast<UHandle>(names)), tg(types);
    ASSERT_EQ(FListDir(p, names, types), mgNoErr);
    std::vector<std::string> expect = {".x", "A", "b", "dangling", "m.vi", "sub", "sublink"};
    EXPECT_EQ(Names(names), expect);
    ASSERT_EQ(AZGetHandleSize(types), int32(expect.size() * sizeof(DirEntryInfo)));
    const DirEntryInfo *e = reinterpret_cast<const DirEntryInfo *>(*types);
    EXPECT_EQ(e[0].flags, kIsHidden | kIsFile);
    EXPECT_EQ(e[1].flags, kIsFile);
    EXPECT_EQ(e[3].flags, kIsLink | kIsFile);  // the link itself stands
    EXPECT_EQ(e[4].flags, kIsFile | kHasType);
    EXPECT_EQ(e[4].type, FourCC("QBIN"));
    EXPECT_EQ(e[5].flags, 0);
    EXPECT_EQ(e[6].flags, kIsLink);  // examined through the link: a folder
    EXPECT_EQ(e[1].type, 0u);

    // Without types; an empty folder; errors.
    ASSERT_EQ(FListDir(p, names, nullptr), mgNoErr);
    EXPECT_EQ(Names(names), expect);
    PathGuard sub(PathAt("sub")), file(PathAt("b")), missing(PathAt("missing")), rel(MakePath("sub"));
    ASSERT_EQ(FListDir(sub, names, types), mgNoErr);
    EXPECT_EQ((*names)->cnt, 0);
    EXPECT_EQ(AZGetHandleSize(types), 0);
    EXPECT_EQ(FListDir(file, names, types), mgErrFileNotFound);
    EXPECT_EQ(FListDir(missing, names, types), mgErrFileNotFound);
    EXPECT_EQ(FListDir(rel, names, types), mgErrArg);
}

TEST_F(FileTest, ListingOfManyEntriesGrowsItsHandles) {
    for (int i = 0; i < 300; i++) WriteText(At("entry-with-a-longish-name-" + std::to_string(1000 - i)), "");
    PathGuard p(MakePath(dir));
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    HandleGuard ng(reinterpret_cast<UHandle>(names)), tg(types);
    ASSERT_EQ(FListDir2(p, names, types, 0), mgNoErr);
    auto got = Names(names);
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got.front(), "entry-with-a-longish-name-1000");
    EXPECT_EQ(got.back(), "entry-with-a-longish-name-999");
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

// ---- Listing types from resource headers never opens anything but files ----

// Every path the file manager opens while a recorder is installed.
std::mutex gOpenedMutex;
std::vector<std::string> gOpened;
// When set, called with the path just before the file manager opens it.
std::function<void(const char *)> gBeforeOpen;

int RecordingOpen(const char *path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = va_arg(ap, mode_t);
    va_end(ap);
    {
        std::lock_guard<std::mutex> lock(gOpenedMutex);
        gOpened.push_back(path);
    }
    if (gBeforeOpen) gBeforeOpen(path);
    return kDefaultFileSys.open(path, flags, mode);
}

// The same for an open relative to a folder (a listing reading its files'
// headers): the path recorded is the folder's followed by the name.
int RecordingOpenat(int dirfd, const char *name, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = va_arg(ap, mode_t);
    va_end(ap);
    char folder[PATH_MAX] = {0};
    const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    const ssize_t n = readlink(link.c_str(), folder, sizeof folder - 1);
    const std::string path = (n > 0 ? std::string(folder, size_t(n)) : std::string()) + "/" + name;
    {
        std::lock_guard<std::mutex> lock(gOpenedMutex);
        gOpened.push_back(path);
    }
    if (gBeforeOpen) gBeforeOpen(path.c_str());
    return kDefaultFileSys.openat(dirfd, name, flags, mode);
}

// Installs RecordingOpen and RecordingOpenat for one scope.
struct OpenRecorder {
    OpenRecorder() {
        gOpened.clear();
        gFileSys.open = RecordingOpen;
        gFileSys.openat = RecordingOpenat;
    }
    ~OpenRecorder() {
        gFileSys.open = kDefaultFileSys.open;
        gFileSys.openat = kDefaultFileSys.openat;
        gBeforeOpen = nullptr;
    }
    std::vector<std::string> Opened() {
        std::lock_guard<std::mutex> lock(gOpenedMutex);
        return gOpened;
    }
};

// The 32-byte header of an empty resource file of the given type.
std::string RsrcHeaderBytes(const char *type) {
    std::string h = "RSRC";
    h += std::string("\x0D\x0A\x00\x03", 4);
    h += type;
    h += "QRBT";
    h += std::string("\0\0\0\x20\0\0\0\0\0\0\0\x20\0\0\0\0", 16);
    return h;
}

// Lists the folder with types read from resource headers on another thread
// and waits for it with a deadline. A listing that hangs on a FIFO is
// released by opening the FIFO's other end, so the test fails instead of
// hanging. Returns the entries by name.
std::map<std::string, DirEntryInfo> ListWithHeaderTypes(const std::string &folder, const std::string &fifo) {
    PathGuard p(MakePath(folder));
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    HandleGuard ng(reinterpret_cast<UHandle>(names)), tg(types);
    const MgErr listed =
        EndsWithinTenSeconds(fifo, "the listing", [&] { return FListDir2(p, names, types, kListRsrcTypes); });
    std::map<std::string, DirEntryInfo> out;
    if (listed != mgNoErr) {
        ADD_FAILURE() << "the listing failed";
        return out;
    }
    std::vector<std::string> n = Names(names);
    const DirEntryInfo *e = reinterpret_cast<const DirEntryInfo *>(*types);
    for (size_t i = 0; i < n.size(); i++) out[n[i]] = e[i];
    return out;
}

TEST_F(FileTest, ListingOpensOnlyRegularFilesForTheirHeaders) {
    WriteText(At("lib"), RsrcHeaderBytes("LIBR"));
    WriteText(At("short"), "abc");  // too short to hold a header
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(At("fifo").c_str(), At("fifolink").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", At("devlink").c_str()), 0);
    OpenRecorder recorder;
    auto entries = ListWithHeaderTypes(dir, At("fifo"));
    const struct {
        const char *name;
        int32 flags;
        uint32 type;
    } cases[] = {
        {"lib", kIsFile | kHasType, FourCC("LIBR")},
        {"short", kIsFile, 0},
        {"fifo", kIsFile, 0},
        {"fifolink", kIsLink | kIsFile, 0},
        {"devlink", kIsLink | kIsFile, 0},
    };
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const auto &c : cases) {
        EXPECT_EQ(entries[c.name].flags, c.flags) << c.name;
        EXPECT_EQ(entries[c.name].type, c.type) << c.name;
    }
    // The folder lists both as regular files: they are opened for their
    // headers without a look by name first, the short one then typed by its
    // name alone.
    std::vector<std::string> opened = recorder.Opened();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{At("lib"), At("short")})) << "only the regular files are opened";
}

TEST_F(FileTest, ListingRefusesAFifoSwappedInJustBeforeTheOpen) {
    ASSERT_EQ(mkdir(At("listed").c_str(), 0755), 0);
    std::string target = At("listed/x"), spare = At("spare");
    WriteText(target, RsrcHeaderBytes("LIBR"));
    ASSERT_EQ(mkfifo(spare.c_str(), 0600), 0);
    OpenRecorder recorder;
    // Between the check and the open, a FIFO takes the regular file's name.
    gBeforeOpen = [&](const char *path) {
        if (path == target) rename(spare.c_str(), target.c_str());
    };
    auto entries = ListWithHeaderTypes(At("listed"), target);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries["x"].flags, kIsFile) << "no type is read from a FIFO";
    EXPECT_EQ(entries["x"].type, 0u);
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the swap happened";
}

TEST_F(FileTest, OpenRegularNeverWaitsAndTakesAReadLock) {
    WriteText(At("f"), "data");
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(At("fifo").c_str(), At("fifolink").c_str()), 0);
    ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
    const struct {
        const char *name;
        MgErr err;
    } refused[] = {
        {"fifo", mgErrFileIO}, {"fifolink", mgErrFileIO}, {"sub", mgErrFileIO}, {"missing", mgErrFileNotFound}};
    for (const auto &c : refused) {
        PathGuard p(PathAt(c.name));
        File f = reinterpret_cast<File>(1);
        EXPECT_EQ(EndsWithinTenSeconds(At("fifo"), c.name, [&] { return FMOpenRegular(&f, p, denyWriteOnly); }),
                  c.err)
            << c.name;
        EXPECT_EQ(f, nullptr) << c.name;
    }

    PathGuard p(PathAt("f"));
    FileGuard a, b, w;
    ASSERT_EQ(FMOpenRegular(&a, p, denyWriteOnly), mgNoErr);
    char buf[8] = {};
    int32 got = 0;
    EXPECT_EQ(FMRead(a, 8, &got, buf), mgErrEOF);
    EXPECT_EQ(std::string(buf, size_t(got)), "data");
    // Its read lock keeps writers out and lets readers in.
    EXPECT_EQ(FMOpen(&w, p, openReadWrite, denyWriteOnly), mgErrFilePerm);
    ASSERT_EQ(FMOpenRegular(&b, p, denyReadWrite), mgNoErr);
    a.Close();
    b.Close();
    // A writer's lock refuses it, unless no lock is asked for.
    ASSERT_EQ(FMOpen(&w, p, openReadWrite, denyReadWrite), mgNoErr);
    EXPECT_EQ(FMOpenRegular(&a, p, denyWriteOnly), mgErrFilePerm);
    EXPECT_EQ(a.f, nullptr);
    EXPECT_EQ(FMOpenRegular(&a, p, denyNeither), mgNoErr);
    EXPECT_EQ(FMOpenRegular(&b, p, 3), mgErrArg);
}

TEST_F(FileTest, ReadAtKeepsThePosition) {
    WriteText(At("f"), "0123456789");
    PathGuard p(PathAt("f"));
    FileGuard f;
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    ASSERT_EQ(FMSeek(f, 2, fStart), mgNoErr);
    char buf[8] = {};
    int32 got = -1;
    EXPECT_EQ(FMReadAt(f, 6, 3, &got, buf), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(got)), "678");
    EXPECT_EQ(FMReadAt(f, 8, 5, &got, buf), mgErrEOF);
    EXPECT_EQ(std::string(buf, size_t(got)), "89");
    EXPECT_EQ(FMReadAt(f, 20, 1, &got, buf), mgErrEOF);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(FMReadAt(f, -1, 1, &got, buf), mgErrArg);
    int32 pos = -1;
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 2);
    FSysFailNth(1, EIO, kSysPread);
    EXPECT_EQ(FMReadAt(f, 0, 1, &got, buf), mgErrFileIO);
    FSysDisarm();
}

// Positioned writes keep the position, go on after a short write, reach
// past the end, and refuse offsets outside an int32; the size comes from one
// status call for a regular file (its failure is the size's) and from the
// seeks for a FIFO.
int32 gShortWrites = 0;
ssize_t ShortPwrite(int fd, const void *buf, size_t n, off_t at) {
    gShortWrites++;
    return kDefaultFileSys.pwrite(fd, buf, n > 1 ? n / 2 : n, at);
}

TEST_F(FileTest, WriteAtKeepsThePositionAndSizeTakesOneStatus) {
    WriteText(At("f"), "0123456789");
    PathGuard p(PathAt("f"));
    FileGuard f;
    ASSERT_EQ(FMOpen(&f, p, openReadWrite, denyNeither), mgNoErr);
    ASSERT_EQ(FMSeek(f, 2, fStart), mgNoErr);
    int32 n = -1;
    EXPECT_EQ(FMWriteAt(f, 4, 3, &n, "abc"), mgNoErr);
    EXPECT_EQ(n, 3);
    {
        gShortWrites = 0;
        gFileSys.pwrite = ShortPwrite;
        const MgErr err = FMWriteAt(f, 12, 4, &n, "WXYZ");
        gFileSys.pwrite = kDefaultFileSys.pwrite;
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(gShortWrites, 3) << "2, 1 and 1 bytes";
    }
    EXPECT_EQ(ReadText(At("f")), std::string("0123abc789\0\0WXYZ", 16));
    int32 pos = -1, size = -1;
    EXPECT_EQ(FMTell(f, &pos), mgNoErr);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(FMFileSize(f, &size), mgNoErr);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(FMWriteAt(f, -1, 1, &n, "x"), mgErrArg);
    EXPECT_EQ(FMWriteAt(f, INT32_MAX, 1, &n, "x"), mgErrArg);
    EXPECT_EQ(n, 0);
    FSysFailNth(1, ENOSPC, kSysPwrite);
    EXPECT_EQ(FMWriteAt(f, 0, 1, &n, "x"), mgErrFileIO);
    EXPECT_TRUE(FSysFaultHappened(nullptr));
    FSysDisarm();
    FSysFailNth(1, EIO, kSysFstat);
    EXPECT_EQ(FMFileSize(f, &size), mgErrFileIO);
    FSysDisarm();

    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    PathGuard fifo(PathAt("fifo"));
    FileGuard q;
    ASSERT_EQ(FMOpen(&q, fifo, openReadWrite, denyNeither), mgNoErr);
    int32 eofSize = -1;
    EXPECT_EQ(FMFileSize(q, &size), FGetEOF(q, &eofSize)) << "a FIFO is sized as FGetEOF sizes it";
}

// One read system call: a FIFO gives what has arrived without waiting for
// the rest of the count; a regular file gives up to the count, then the end.
TEST_F(FileTest, ReadSomeTakesWhatIsThere) {
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    PathGuard fifo(PathAt("fifo"));
    FileGuard f;
    ASSERT_EQ(FMOpen(&f, fifo, openReadWrite, denyNeither), mgNoErr) << "read and write: the open never waits";
    EXPECT_FALSE(FMIsRegularFile(f));
    int in = open(At("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    ASSERT_EQ(write(in, "abc", 3), 3);
    char buf[100] = {};
    int32 got = -1;
    auto reading = std::async(std::launch::async, [&] { return FMReadSome(f, int32(sizeof buf), &got, buf); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited for the whole count";
        const std::string rest(sizeof buf, 'x');
        EXPECT_EQ(write(in, rest.data(), rest.size()), ssize_t(rest.size()));
    }
    EXPECT_EQ(reading.get(), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(got)), "abc");
    close(in);

    WriteText(At("f"), "0123456789");
    PathGuard p(PathAt("f"));
    FileGuard r;
    ASSERT_EQ(FMOpen(&r, p, openReadOnly, denyNeither), mgNoErr);
    EXPECT_TRUE(FMIsRegularFile(r));
    EXPECT_EQ(FMReadSome(r, 4, &got, buf), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(got)), "0123");
    EXPECT_EQ(FMReadSome(r, 0, &got, buf), mgNoErr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(FMReadSome(r, 100, &got, buf), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(got)), "456789");
    EXPECT_EQ(FMReadSome(r, 100, &got, buf), mgErrEOF);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(FMReadSome(r, -1, &got, buf), mgErrArg);
    ASSERT_EQ(FMSeek(r, 0, fStart), mgNoErr);
    FSysFailNth(1, EIO, kSysRead);
    EXPECT_EQ(FMReadSome(r, 4, &got, buf), mgErrFileIO);
    EXPECT_EQ(got, 0);
    FSysDisarm();
}

TEST(FileListing, LSortKeepsEntriesWithTheirNames) {
    const char *input[] = {"pear", "Apple", "apple", "fig", "app"};
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(4));
    (*names)->cnt = 0;
    UHandle types = AZNewHandle(5 * int32(sizeof(DirEntryInfo)));
    HandleGuard ng(reinterpret_cast<UHandle>(names)), tg(types);
    int32 used = 4;
    for (int32 i = 0; i < 5; i++) {
        int32 len = int32(strlen(input[i]));
        ASSERT_EQ(AZSetHandleSize(reinterpret_cast<UHandle>(names), used + 1 + len), mgNoErr);
        uint8 *at = reinterpret_cast<uint8 *>(*names) + used;
        at[0] = uint8(len);
        memcpy(at + 1, input[i], size_t(len));
        used += 1 + len;
        (*names)->cnt = i + 1;
        DirEntryInfo info = {i, uint32(100 + i)};
        memcpy(*types + i * sizeof info, &info, sizeof info);
    }
    LSort(names, types);
    std::vector<std::string> expect = {"Apple", "app", "apple", "fig", "pear"};
    EXPECT_EQ(Names(names), expect);
    const DirEntryInfo *e = reinterpret_cast<const DirEntryInfo *>(*types);
    const int32 origin[] = {1, 4, 2, 3, 0};
    for (int32 i = 0; i < 5; i++) {
        EXPECT_EQ(e[i].flags, origin[i]);
        EXPECT_EQ(e[i].type, uint32(100 + origin[i]));
    }
}

// ---- Copy, move, remove ----

TEST_F(FileTest, CopyKeepsContentsRightsAndTimes) {
    std::string big;
    for (int i = 0; i < 20000; i++) big += char('a' + i % 26);
    WriteText(At("src"), big);
    ASSERT_EQ(chmod(At("src").c_str(), 0640), 0);
    struct timespec times[2] = {{1111111111, 0}, {1222222222, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, At("src").c_str(), times, 0), 0);
    PathGuard src(PathAt("src")), dst(PathAt("dst"));
    ASSERT_EQ(FCopy(src, dst), mgNoErr);
    struct stat st;
    ASSERT_EQ(stat(At("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1222222222);
    EXPECT_EQ(st.st_atime, 1111111111);
    EXPECT_EQ(Mode(At("dst")), 0640u);
    EXPECT_EQ(ReadText(At("dst")), big);

    // Onto an existing file: 10, both untouched.
    WriteText(At("other"), "other");
    PathGuard other(PathAt("other"));
    EXPECT_EQ(FCopy(src, other), mgErrDupPath);
    EXPECT_EQ(ReadText(At("other")), "other");
    EXPECT_EQ(ReadText(At("src")), big);
    // Onto a dangling link: 10, and nothing is made where it points.
    ASSERT_EQ(symlink(At("target").c_str(), At("dangling").c_str()), 0);
    PathGuard dangling(PathAt("dangling"));
    EXPECT_EQ(FCopy(src, dangling), mgErrDupPath);
    EXPECT_FALSE(Exists(At("target")));
    // A missing source: 7 and no destination; a folder source: no destination.
    PathGuard missing(PathAt("missing")), fresh(PathAt("fresh")), folder(MakePath(dir));
    EXPECT_EQ(FCopy(missing, fresh), mgErrFileNotFound);
    EXPECT_FALSE(Exists(At("fresh")));
    EXPECT_EQ(FCopy(folder, fresh), mgErrFileIO);
    EXPECT_FALSE(Exists(At("fresh")));
    PathGuard rel(MakePath("x"));
    EXPECT_EQ(FCopy(rel, fresh), mgErrArg);
}

// A source that is no regular file is refused without being waited on: a
// FIFO without a writer, a socket, a device, a folder. Nothing is made.
TEST_F(FileTest, CopyRefusesWhatIsNoRegularFileWithoutWaiting) {
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    const std::string sockPath = At("sock");
    SocketFile sock;
    ASSERT_TRUE(sock.Bind(sockPath));
    ASSERT_EQ(mkdir(At("folder").c_str(), 0755), 0);
    const std::string sources[] = {At("fifo"), sockPath, "/dev/null", At("folder")};
    const int32 fds = OpenDescriptorCount();
    for (const std::string &source : sources) {
        PathGuard from(MakePath(source)), to(PathAt("copy"));
        EXPECT_EQ(EndsWithinTenSeconds(At("fifo"), source, [&] { return FCopy(from, to); }), mgErrFileIO) << source;
        EXPECT_FALSE(Exists(At("copy"))) << source;
        EXPECT_EQ(OpenDescriptorCount(), fds) << source;
    }
}

TEST_F(FileTest, MoveRenamesAndNeverReplaces) {
    WriteText(At("a"), "A");
    WriteText(At("b"), "B");
    PathGuard a(PathAt("a")), b(PathAt("b")), c(PathAt("c"));
    EXPECT_EQ(FMove(a, b), mgErrDupPath);
    EXPECT_EQ(ReadText(At("b")), "B");
    ASSERT_EQ(FMove(a, c), mgNoErr);
    EXPECT_FALSE(Exists(At("a")));
    EXPECT_EQ(ReadText(At("c")), "A");
    EXPECT_EQ(FMove(a, c), mgErrDupPath);
    PathGuard d(PathAt("d"));
    EXPECT_EQ(FMove(a, d), mgErrFileNotFound);

    // Onto a link: the move goes to where it points, a relative link text
    // read from the link's folder.
    ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target", At("sub/link").c_str()), 0);
    PathGuard link(PathAt("sub/link"));
    ASSERT_EQ(FMove(c, link), mgNoErr);
    EXPECT_EQ(ReadText(At("sub/target")), "A");
    // Onto a link to an existing file: 10.
    EXPECT_EQ(FMove(b, link), mgErrDupPath);
    EXPECT_EQ(ReadText(At("b")), "B");
}

// Across file systems a rename fails with EXDEV. Where /dev/shm is another
// file system the test moves there; elsewhere a sibling folder stands in and
// the renames are made to fail with EXDEV.
TEST_F(FileTest, MoveAcrossFileSystems) {
    struct stat shm, tmp;
    char tmpl[] = "/dev/shm/qbfiletestXXXXXX";
    bool real = stat("/dev/shm", &shm) == 0 && stat(dir.c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev &&
                mkdtemp(tmpl) != nullptr;
    std::string other = real ? std::string(tmpl) : At("other");
    if (!real) {
        ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    }
    auto crossing = [&](int32 kind) {
        if (!real) FSysFailNth(1, EXDEV, kind);
    };
    WriteText(At("src"), "moving");
    PathGuard src(PathAt("src")), dst(MakePath(other + "/dst"));
    crossing(kSysRenameat2);
    EXPECT_EQ(FMove(src, dst), mgNoErr);
    EXPECT_TRUE(real || FSysFaultHappened(nullptr));
    EXPECT_FALSE(Exists(At("src")));
    EXPECT_EQ(ReadText(other + "/dst"), "moving");

    // The backup move across file systems goes through a copy too.
    WriteText(other + "/new", "new");
    WriteText(At("doc"), "old");
    crossing(kSysRename);
    EXPECT_EQ(FSaveWithBackup(At("doc").c_str(), (other + "/new").c_str(), nullptr), mgNoErr);
    EXPECT_TRUE(real || FSysFaultHappened(nullptr));
    EXPECT_EQ(ReadText(At("doc")), "new");
    EXPECT_FALSE(Exists(other + "/new"));
    FSysDisarm();
    if (real) nftw(other.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TEST_F(FileTest, RemoveTakesLinksNotTheirTargets) {
    ASSERT_EQ(mkdir(At("folder").c_str(), 0755), 0);
    WriteText(At("folder/inside"), "x");
    WriteText(At("file"), "y");
    ASSERT_EQ(symlink(At("folder").c_str(), At("folderlink").c_str()), 0);
    ASSERT_EQ(symlink(At("file").c_str(), At("filelink").c_str()), 0);
    ASSERT_EQ(symlink(At("none").c_str(), At("dangling").c_str()), 0);

    PathGuard folderLink(PathAt("folderlink")), fileLink(PathAt("filelink")), dangling(PathAt("dangling"));
    EXPECT_EQ(FRemove(folderLink), mgNoErr);
    EXPECT_FALSE(Exists(At("folderlink")));
    EXPECT_EQ(ReadText(At("folder/inside")), "x");
    EXPECT_EQ(FRemove(fileLink), mgNoErr);
    EXPECT_EQ(ReadText(At("file")), "y");
    EXPECT_EQ(FRemove(dangling), mgNoErr);
    EXPECT_FALSE(Exists(At("dangling")));

    PathGuard folder(PathAt("folder")), inside(PathAt("folder/inside")), file(PathAt("file"));
    EXPECT_NE(FRemove(folder), mgNoErr);  // not empty
    EXPECT_TRUE(Exists(At("folder")));
    EXPECT_EQ(FRemove(inside), mgNoErr);
    EXPECT_EQ(FRemove(folder), mgNoErr);
    EXPECT_FALSE(Exists(At("folder")));
    EXPECT_EQ(FRemove(file), mgNoErr);
    EXPECT_EQ(FRemove(file), mgErrFileNotFound);
    PathGuard rel(MakePath("file"));
    EXPECT_EQ(FRemove(rel), mgErrArg);
}

// ---- Files removed at a fatal end ----

// Leaves no slot taken when a test ends early: what the test kept lies in
// its own folder.
struct FatalEndSlotsFreed {
    ~FatalEndSlotsFreed() { FFatalRemoveAll(); }
};

// What a fatal end removes: the files first, then the folders (so a folder
// remembered before its files still goes), never through a link, a folder
// only when empty, and nothing forgotten.
TEST_F(FileTest, AFatalEndRemovesWhatIsKeptAndNothingThroughALink) {
    FatalEndSlotsFreed freed;
    ASSERT_EQ(mkdir(At("private").c_str(), 0700), 0);
    WriteText(At("private/one"), "1");
    WriteText(At("private/two"), "2");
    ASSERT_EQ(mkdir(At("kept").c_str(), 0700), 0);
    WriteText(At("kept/unknown"), "u");
    WriteText(At("forgotten"), "f");
    // A link in the place of a file, and one in the place of a folder whose
    // target holds a file of the name kept.
    WriteText(At("target"), "t");
    ASSERT_EQ(symlink(At("target").c_str(), At("filelink").c_str()), 0);
    ASSERT_EQ(mkdir(At("real").c_str(), 0700), 0);
    WriteText(At("real/inner"), "i");
    ASSERT_EQ(symlink(At("real").c_str(), At("folderlink").c_str()), 0);

    const struct {
        std::string path;
        bool folder;
    } kept[] = {
        {At("private"), true},  {At("private/one"), false},   {At("private/two"), false},
        {At("kept"), true},     {At("forgotten"), false},     {At("filelink"), false},
        {At("folderlink"), true}, {At("folderlink/inner"), false},
    };
    for (const auto &k : kept) ASSERT_EQ(FFatalRemovalAdd(k.path.c_str(), k.folder), mgNoErr) << k.path;
    EXPECT_EQ(FFatalRemovalForget(At("forgotten").c_str()), mgNoErr);
    FFatalRemoveAll();

    EXPECT_FALSE(Exists(At("private")));
    EXPECT_TRUE(Exists(At("kept/unknown"))) << "a folder that is not empty stays";
    EXPECT_EQ(ReadText(At("forgotten")), "f");
    EXPECT_FALSE(Exists(At("filelink"))) << "the link itself goes";
    EXPECT_EQ(ReadText(At("target")), "t");
    EXPECT_TRUE(Exists(At("folderlink")));
    EXPECT_EQ(ReadText(At("real/inner")), "i") << "nothing is removed through a folder's link";
    // Everything was forgotten as it went: a second end removes nothing.
    WriteText(At("private"), "again");
    FFatalRemoveAll();
    EXPECT_EQ(ReadText(At("private")), "again");
}

// What cannot be kept, and what is forgotten only once.
TEST_F(FileTest, AFatalEndKeepsAbsolutePathsInItsFewSlots) {
    FatalEndSlotsFreed freed;
    const std::string tooLong = "/" + std::string(size_t(kFMaxPathText) - 1, 'a');
    EXPECT_EQ(FFatalRemovalAdd(nullptr, false), mgErrArg);
    EXPECT_EQ(FFatalRemovalAdd("relative", false), mgErrArg);
    EXPECT_EQ(FFatalRemovalAdd("", false), mgErrArg);
    EXPECT_EQ(FFatalRemovalAdd("/", true), mgErrArg);
    EXPECT_EQ(FFatalRemovalAdd(tooLong.c_str(), false), mgErrArg);
    EXPECT_EQ(FFatalRemovalAdd(tooLong.substr(0, tooLong.size() - 1).c_str(), false), mgNoErr);
    EXPECT_EQ(FFatalRemovalForget(tooLong.substr(0, tooLong.size() - 1).c_str()), mgNoErr);

    std::vector<std::string> paths;
    for (int32 i = 0; i < kFatalRemovalSlots; i++) paths.push_back(At("f" + std::to_string(i)));
    for (const std::string &path : paths) ASSERT_EQ(FFatalRemovalAdd(path.c_str(), false), mgNoErr);
    EXPECT_EQ(FFatalRemovalAdd(At("one more").c_str(), false), mgErrTooManyFiles);
    EXPECT_EQ(FFatalRemovalForget(paths[3].c_str()), mgNoErr);
    EXPECT_EQ(FFatalRemovalForget(paths[3].c_str()), mgErrFileNotFound);
    EXPECT_EQ(FFatalRemovalForget(nullptr), mgErrFileNotFound);
    EXPECT_EQ(FFatalRemovalAdd(At("one more").c_str(), false), mgNoErr) << "a forgotten slot is free again";
    for (const std::string &path : paths) FFatalRemovalForget(path.c_str());
    EXPECT_EQ(FFatalRemovalForget(At("one more").c_str()), mgNoErr);
}

TEST_F(FileTest, SaveWithBackup) {
    // No old file and no old backup: the new file moves into place.
    WriteText(At("new1"), "one");
    std::string path = At("doc"), backup = At("doc.bak");
    EXPECT_EQ(FSaveWithBackup(path.c_str(), At("new1").c_str(), backup.c_str()), mgNoErr);
    EXPECT_EQ(ReadText(path), "one");
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(At("new1")));

    // With an old file and an old backup.
    WriteText(backup, "ancient");
    WriteText(At("new2"), "two");
    EXPECT_EQ(FSaveWithBackup(path.c_str(), At("new2").c_str(), backup.c_str()), mgNoErr);
    EXPECT_EQ(ReadText(path), "two");
    EXPECT_EQ(ReadText(backup), "one");

    // Without a backup the old file is replaced in one step; when the new
    // file is missing the old one is still there.
    EXPECT_EQ(FSaveWithBackup(path.c_str(), At("missing").c_str(), nullptr), mgErrFileNotFound);
    EXPECT_EQ(ReadText(path), "two");
    WriteText(At("new3"), "three");
    EXPECT_EQ(FSaveWithBackup(path.c_str(), At("new3").c_str(), nullptr), mgNoErr);
    EXPECT_EQ(ReadText(path), "three");
    EXPECT_EQ(ReadText(backup), "one");
    EXPECT_EQ(FSaveWithBackup(nullptr, At("new3").c_str(), nullptr), mgErrArg);
}

// ---- Replacing files ----

// The names in a folder other than "." and "..", sorted.
std::vector<std::string> Listing(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSys, TheInjectorFailsTheNthCallOfItsKind) {
    PathGuard root(MakePath("/"));
    // Every kind counts: the second call fails.
    FSysFailNth(2, ENOENT);
    EXPECT_EQ(FExists(root), 2);
    EXPECT_FALSE(FSysFaultHappened(nullptr));
    EXPECT_EQ(FExists(root), 0);
    int32 kind = kSysAny;
    EXPECT_TRUE(FSysFaultHappened(&kind));
    EXPECT_EQ(kind, kSysStat);
    EXPECT_EQ(FExists(root), 2) << "one failure only";

    // Only calls of the kind count.
    FSysFailNth(1, EACCES, kSysOpen);
    EXPECT_EQ(FExists(root), 2);
    EXPECT_FALSE(FSysFaultHappened(nullptr));
    File f = nullptr;
    EXPECT_EQ(FMOpen(&f, root, openReadOnly, denyNeither), mgErrFilePerm);
    EXPECT_TRUE(FSysFaultHappened(&kind));
    EXPECT_EQ(kind, kSysOpen);

    // Disarmed, nothing fails; arming again clears the report.
    FSysFailNth(1, EIO);
    FSysDisarm();
    EXPECT_EQ(FExists(root), 2);
    EXPECT_FALSE(FSysFaultHappened(nullptr));

    // A close that fails has still released its descriptor.
    int32 fds = OpenDescriptorCount();
    ASSERT_EQ(FMOpen(&f, root, openReadOnly, denyNeither), mgNoErr);
    FSysFailNth(1, EIO, kSysClose);
    EXPECT_EQ(FMClose(f), mgErrFileIO);
    EXPECT_EQ(OpenDescriptorCount(), fds);
}

// The user and group databases are reached through the door too: a lookup
// that fails answers as a missing entry, and the next one asks again.
TEST(FileSys, UserDatabaseLookupsFailThroughTheInjector) {
    struct passwd *pw = getpwuid(0);
    struct group *gr = getgrgid(0);
    if (!pw || !gr) GTEST_SKIP() << "no entries for user and group 0";
    const std::string user = pw->pw_name, home = pw->pw_dir, group = gr->gr_name;
    uint8 userP[256], groupP[256];
    CToPStr(user.c_str(), userP);
    CToPStr(group.c_str(), groupP);
    char dir[kFMaxPathText];
    uint8 name[256];
    uid_t uid = 99;
    gid_t gid = 99;
    const struct {
        const char *what;
        int32 kind;
        std::function<std::string()> call;  // the answer, as text
        std::string failed, found;
    } cases[] = {
        {"home folder", kSysGetpwnam, [&] { GetHomeDir(user.c_str(), dir); return std::string(dir); }, "", home},
        {"user id", kSysGetpwnam, [&] { return fileimpl::LookupUser(userP, &uid) ? std::string("error") : std::to_string(uid); },
         "error", "0"},
        {"group id", kSysGetgrnam,
         [&] { return fileimpl::LookupGroup(groupP, &gid) ? std::string("error") : std::to_string(gid); }, "error", "0"},
        {"user name", kSysGetpwuid, [&] { fileimpl::UserName(0, name); return std::string(reinterpret_cast<char *>(name + 1), name[0]); }, "0", user},
        {"group name", kSysGetgrgid, [&] { fileimpl::GroupName(0, name); return std::string(reinterpret_cast<char *>(name + 1), name[0]); }, "0", group},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FSysFailNth(1, EIO, c.kind);
        EXPECT_EQ(c.call(), c.failed);
        int32 kind = kSysAny;
        EXPECT_TRUE(FSysFaultHappened(&kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(c.call(), c.found);
    }
}

// What the system's failures become, routine by routine.
TEST_F(FileTest, SystemFailuresAreTranslated) {
    WriteText(At("f"), "0123456789");
    ASSERT_EQ(mkdir(At("d").c_str(), 0755), 0);
    WriteText(At("d/entry"), "");
    PathGuard f(PathAt("f")), d(PathAt("d")), to(PathAt("moved"));
    FileGuard open;
    ASSERT_EQ(FMOpen(&open, f, openReadWrite, denyNeither), mgNoErr);
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    HandleGuard ng(reinterpret_cast<UHandle>(names));
    char buf[16];
    int32 n = -1;
    const struct {
        const char *what;
        int32 kind;
        int32 err;
        std::function<MgErr()> call;
        MgErr expect;
    } cases[] = {
        {"write, disk full", kSysWrite, ENOSPC, [&] { return FMWrite(open, 4, &n, "abcd"); }, mgErrFileIO},
        {"write, I/O error", kSysWrite, EIO, [&] { return FMWrite(open, 4, &n, "abcd"); }, mgErrFileIO},
        {"read, I/O error", kSysRead, EIO, [&] { return FMRead(open, 4, &n, buf); }, mgErrFileIO},
        {"sync, I/O error", kSysFsync, EIO, [&] { return FFlush(open); }, mgErrFileIO},
        {"truncate, I/O error", kSysFtruncate, EIO, [&] { return FSetEOF(open, 2); }, mgErrFileIO},
        {"open, too many files", kSysOpen, EMFILE, [&] {
             File g = nullptr;
             return FMOpen(&g, f, openReadOnly, denyNeither);
         }, mgErrTooManyFiles},
        {"folder read, I/O error", kSysReaddir, EIO, [&] { return FListDir(d, names, nullptr); }, mgErrFileIO},
        {"copy, disk full", kSysWrite, ENOSPC, [&] { return FCopy(f, to); }, mgErrFileIO},
        {"new folder, disk full", kSysMkdir, ENOSPC, [&] {
             PathGuard nd(PathAt("nd"));
             return FNewDir(nd, 0755);
         }, mgErrDiskFull},
    };
    for (const auto &c : cases) {
        FSysFailNth(1, c.err, c.kind);
        EXPECT_EQ(c.call(), c.expect) << c.what;
        EXPECT_TRUE(FSysFaultHappened(nullptr)) << c.what;
        FSysDisarm();
    }
    EXPECT_EQ(ReadText(At("f")), "0123456789");
    EXPECT_FALSE(Exists(At("moved")));
    EXPECT_FALSE(Exists(At("nd")));
}

TEST_F(FileTest, AReplacementTakesThePermissionsOfTheFileItStandsFor) {
    UmaskGuard mask(077);
    std::string shared = At("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const struct {
        const char *what;
        bool inShared;
        mode_t old;     // 0: no old file
        int32 given;
        mode_t expect;
    } cases[] = {
        {"the old file's bits", false, 0640, 0600, 0640},
        {"no old file: the given bits", false, 0, 0654, 0654},
        {"shared folder: the owner's bits of the old file", true, 0664, 0600, 0600},
        {"shared folder: the owner's bits of the given ones", true, 0, 0777, 0700},
    };
    int i = 0;
    for (const auto &c : cases) {
        std::string folder = c.inShared ? shared : dir;
        std::string target = folder + "/t" + std::to_string(i++);
        if (c.old) {
            WriteText(target, "old");
            ASSERT_EQ(chmod(target.c_str(), c.old), 0);
        }
        std::vector<std::string> before = Listing(folder);
        if (!c.old) {
            before.push_back(target.substr(folder.size() + 1));
            std::sort(before.begin(), before.end());
        }
        FReplacement r = nullptr;
        ASSERT_EQ(FReplaceBegin(target.c_str(), c.given, &r), mgNoErr) << c.what;
        ASSERT_EQ(FMWrite(FReplaceFile(r), 3, nullptr, "new"), mgNoErr);
        EXPECT_EQ(ReadText(target), c.old ? "old" : "<missing>") << "nothing changes before the commit";
        ASSERT_EQ(FReplaceCommit(r, nullptr), mgNoErr) << c.what;
        EXPECT_EQ(ReadText(target), "new") << c.what;
        EXPECT_EQ(Mode(target), c.expect) << c.what;
        EXPECT_EQ(Listing(folder), before) << c.what;
    }

    // A copy takes the bits of the file it copies, not those of the old
    // backup it replaces, so a private file's backup stays private.
    WriteText(At("private"), "secret");
    ASSERT_EQ(chmod(At("private").c_str(), 0600), 0);
    WriteText(At("private.bak"), "older");
    ASSERT_EQ(chmod(At("private.bak").c_str(), 0644), 0);
    ASSERT_EQ(FSaveCopy(At("private").c_str(), At("private.bak").c_str()), mgNoErr);
    EXPECT_EQ(ReadText(At("private.bak")), "secret");
    EXPECT_EQ(Mode(At("private.bak")), 0600u);
}

TEST_F(FileTest, ReplacementsAbandonedKeptOrOfAFileThatMovedAway) {
    WriteText(At("f"), "old");
    FReplacement r = nullptr;
    // Abandoned: nothing changes and nothing is left.
    ASSERT_EQ(FReplaceBegin(At("f").c_str(), 0600, &r), mgNoErr);
    ASSERT_EQ(FMWrite(FReplaceFile(r), 3, nullptr, "new"), mgNoErr);
    FReplaceAbandon(r);
    EXPECT_EQ(ReadText(At("f")), "old");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"f"});

    // Kept: the new file stays open under the old name.
    File kept = nullptr;
    ASSERT_EQ(FReplaceBegin(At("f").c_str(), 0600, &r), mgNoErr);
    ASSERT_EQ(FMWrite(FReplaceFile(r), 3, nullptr, "new"), mgNoErr);
    ASSERT_EQ(FReplaceCommit(r, &kept), mgNoErr);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(FMWrite(kept, 1, nullptr, "!"), mgNoErr);
    EXPECT_EQ(FMClose(kept), mgNoErr);
    EXPECT_EQ(ReadText(At("f")), "new!");

    // Of an open file: under the name it has now; none when it has gone.
    FileGuard open;
    PathGuard p(PathAt("f"));
    ASSERT_EQ(FMOpen(&open, p, openReadOnly, denyNeither), mgNoErr);
    ASSERT_EQ(rename(At("f").c_str(), At("g").c_str()), 0);
    ASSERT_EQ(FReplaceBeginOpen(open, &r), mgNoErr);
    ASSERT_EQ(FReplaceCommit(r, nullptr), mgNoErr);
    EXPECT_EQ(ReadText(At("g")), "");
    EXPECT_EQ(FReplaceBeginOpen(open, &r), mgErrFileNotFound) << "its name now leads to the new file";
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(FReplaceCommit(nullptr, &kept), mgErrArg);
    EXPECT_EQ(FReplaceBegin(nullptr, 0600, &r), mgErrArg);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"g"});
}

// Every file-system call of a replacement, a backup or a copy is made to fail
// in turn: each failure returns an error and leaves the old files as they
// were, with nothing beside them and no descriptor left open. A run that
// succeeds although a call failed (a refused change of owner, a failed sync
// of the folder after the rename) must have done the whole job.
TEST_F(FileTest, SaveWithBackupFailingAtAnyCallLeavesTheOldFiles) {
    std::string doc = At("doc"), bak = At("doc.bak"), fresh = At("new");
    for (bool withBackup : {false, true}) {
        int32 fds = OpenDescriptorCount();
        int32 errors = 0;
        auto reset = [&] {
            WriteText(doc, "old");
            WriteText(bak, "older");
            WriteText(fresh, "new");
        };
        int32 runs = ForEachInjectedFailure(
            EIO, reset,
            [&] {
                return FSaveWithBackup(doc.c_str(), fresh.c_str(), withBackup ? bak.c_str() : nullptr);
            },
            [&](int32 n, MgErr err, int32 kind) {
                EXPECT_EQ(OpenDescriptorCount(), fds) << n;
                if (err) {
                    errors++;
                    EXPECT_EQ(ReadText(doc), "old") << n << " kind " << kind;
                    // The backup is either the old one or, once its
                    // replacement is done, a whole copy of the old file.
                    std::string backup = ReadText(bak);
                    EXPECT_TRUE(backup == "older" || (withBackup && backup == "old")) << n << " kind " << kind;
                    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"doc", "doc.bak", "new"})) << n;
                } else {
                    EXPECT_EQ(ReadText(doc), "new") << n << " kind " << kind;
                    EXPECT_EQ(ReadText(bak), withBackup ? "old" : "older") << n;
                    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"doc", "doc.bak"})) << n;
                }
            });
        EXPECT_GE(errors, withBackup ? 10 : 4) << "runs " << runs;
        reset();
        ASSERT_EQ(FSaveWithBackup(doc.c_str(), fresh.c_str(), withBackup ? bak.c_str() : nullptr), mgNoErr);
        EXPECT_EQ(ReadText(doc), "new");
        EXPECT_EQ(ReadText(bak), withBackup ? "old" : "older");
    }
}

TEST_F(FileTest, CopyFailingAtAnyCallLeavesNoDestination) {
    std::string big(20000, 'c');
    WriteText(At("src"), big);
    PathGuard src(PathAt("src")), dst(PathAt("dst"));
    int32 fds = OpenDescriptorCount();
    int32 errors = 0;
    for (int32 errnum : {EIO, ENOSPC}) {
        ForEachInjectedFailure(
            errnum, [&] { unlink(At("dst").c_str()); }, [&] { return FCopy(src, dst); },
            [&](int32 n, MgErr err, int32 kind) {
                EXPECT_EQ(OpenDescriptorCount(), fds) << n;
                EXPECT_EQ(ReadText(At("src")), big);
                if (err) {
                    errors++;
                    EXPECT_FALSE(Exists(At("dst"))) << n << " kind " << kind;
                } else {
                    EXPECT_EQ(ReadText(At("dst")), big) << n << " kind " << kind;
                }
            });
    }
    EXPECT_GT(errors, 10);
}

TEST_F(FileTest, CreateAlwaysInASharedFolderFailingAtAnyCallKeepsWhatWasThere) {
    std::string shared = At("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::string mine = shared + "/mine";
    PathGuard p(MakePath(mine));
    int32 fds = OpenDescriptorCount();
    int32 errors = 0;
    ForEachInjectedFailure(
        EIO, [&] { WriteText(mine, "old"); },
        [&] {
            File f = nullptr;
            MgErr err = FCreateAlways(&f, p, 0644, openReadWrite, denyReadWrite, nullptr);
            if (f) FMClose(f);
            return err;
        },
        [&](int32 n, MgErr err, int32 kind) {
            EXPECT_EQ(OpenDescriptorCount(), fds) << n;
            EXPECT_EQ(Listing(shared), std::vector<std::string>{"mine"}) << n << " kind " << kind;
            if (err) {
                errors++;
                EXPECT_EQ(ReadText(mine), "old") << n << " kind " << kind;
            } else {
                EXPECT_EQ(ReadText(mine), "") << n << " kind " << kind;
            }
        });
    EXPECT_GT(errors, 4);
}

// ---- Volumes and special folders ----

TEST_F(FileTest, VolumePathAndInfo) {
    PathGuard p(PathAt("f"));
    WriteText(At("f"), "x");
    FPath vol = nullptr;
    ASSERT_EQ(FMGetVolPath(p, &vol), mgNoErr);
    PathGuard volGuard(vol);
    ASSERT_GE(FDepth(vol), 1);
    struct stat a, b;
    ASSERT_EQ(stat(PathText(vol).c_str(), &a), 0);
    ASSERT_EQ(stat(At("f").c_str(), &b), 0);
    EXPECT_EQ(a.st_dev, b.st_dev);
    if (FDepth(vol) >= 2) {
        PathGuard up(MakePath(PathText(vol)));
        ASSERT_EQ(FDirName(up, up), mgNoErr);
        ASSERT_EQ(stat(PathText(up).c_str(), &a), 0);
        EXPECT_NE(a.st_dev, b.st_dev);
    }
    EXPECT_EQ(PathText(p).rfind(PathText(vol), 0), 0u);

    // Into a given handle; FGetVolInfo changes the path itself the same way.
    PathGuard given(FEmptyPath(nullptr));
    FPath out = given;
    ASSERT_EQ(FMGetVolPath(p, &out), mgNoErr);
    EXPECT_EQ(out, given.p);
    EXPECT_EQ(FPathCmp(out, vol), 0);
    VolInfo info;
    PathGuard q(PathAt("f"));
    ASSERT_EQ(FGetVolInfo(q, &info), mgNoErr);
    EXPECT_EQ(FPathCmp(q, vol), 0);
    EXPECT_GT(info.total, 0u);
    EXPECT_LE(info.free, info.total);
    EXPECT_LE(info.used, info.total);
    float64 freeBytes = -1, totalBytes = -1;
    ASSERT_EQ(FMGetVolInfo(p, &freeBytes, &totalBytes), mgNoErr);
    EXPECT_GT(totalBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);

    PathGuard missing(PathAt("missing"));
    EXPECT_EQ(FMGetVolPath(missing, &out), mgErrFileNotFound);
    EXPECT_EQ(FEject(p), mgNoErr);
    EXPECT_EQ(FGetOSFolderPath(0, p), mgErrFileNotFound);
}

TEST(FileVolumes, ARootFileSystemPathEndsAsItsFirstComponent) {
    // A folder two levels down on the root file system.
    const char *candidates[] = {"/usr/bin", "/usr/lib", "/etc/ssl", "/var/lib"};
    struct stat root;
    ASSERT_EQ(stat("/", &root), 0);
    for (const char *c : candidates) {
        std::string first = std::string(c).substr(0, std::string(c).find('/', 1));
        struct stat s1, s2;
        if (stat(c, &s2) != 0 || stat(first.c_str(), &s1) != 0) continue;
        if (s1.st_dev != root.st_dev || s2.st_dev != root.st_dev) continue;
        PathGuard p(MakePath(c));
        FPath vol = nullptr;
        ASSERT_EQ(FMGetVolPath(p, &vol), mgNoErr);
        PathGuard g(vol);
        EXPECT_EQ(PathText(vol), first);
        return;
    }
    GTEST_SKIP() << "no folder two levels down on the root file system";
}

TEST(FileFolders, TemporaryWorkingAndResolved) {
    PathGuard p(FEmptyPath(nullptr));
    ASSERT_EQ(FGetStdTmpDirPath(p), mgNoErr);
    EXPECT_EQ(PathText(p), "/tmp");
    ASSERT_EQ(GetWorkingDir(p), mgNoErr);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(PathText(p), cwd);
    EXPECT_EQ(FGetStdTmpDirPath(nullptr), mgErrArg);
}

TEST_F(FileTest, ResolvePath) {
    ASSERT_EQ(mkdir(At("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(At("real").c_str(), At("link").c_str()), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(At("real").c_str(), real), nullptr);
    PathGuard p(PathAt("link/not/there"));
    PathGuard resolved(FResolvePath(nullptr, p));
    ASSERT_NE(resolved.p, nullptr);
    EXPECT_EQ(PathText(resolved), std::string(real) + "/not/there");
    PathGuard out(FEmptyPath(nullptr));
    EXPECT_EQ(FResolvePath(out, p), out.p);
    EXPECT_EQ(FPathCmp(out, resolved), 0);
    PathGuard rel(MakePath("x"));
    EXPECT_EQ(FResolvePath(nullptr, rel), nullptr);
}

TEST(FileApp, OwnFileIsTheRunningExecutable) {
    char text[kFMaxPathText];
    ASSERT_EQ(FAppCStr(text), mgNoErr);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    EXPECT_STREQ(text, exe);
    PathGuard name(FEmptyPath(nullptr)), folder(FEmptyPath(nullptr));
    ASSERT_EQ(FAppName(name), mgNoErr);
    EXPECT_EQ(PathText(name), exe);
    ASSERT_EQ(FAppPath(folder), mgNoErr);
    std::string e = exe;
    EXPECT_EQ(PathText(folder), e.substr(0, e.rfind('/')));
    EXPECT_EQ(FAppName(nullptr), mgErrArg);
    EXPECT_EQ(FAppCStr(nullptr), mgErrArg);
}

// Changes the working folder for one scope.
struct CwdGuard {
    char old[PATH_MAX];
    explicit CwdGuard(const std::string &dir) {
        EXPECT_NE(getcwd(old, sizeof old), nullptr);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~CwdGuard() { EXPECT_EQ(chdir(old), 0); }
};

TEST_F(FileTest, ProgramFoundFromItsName) {
    using fileimpl::AppFileFromName;
    WriteText(At("prog"), "#!/bin/sh\n");
    ASSERT_EQ(chmod(At("prog").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("bin").c_str(), 0755), 0);
    WriteText(At("bin/tool"), "");
    ASSERT_EQ(chmod(At("bin/tool").c_str(), 0755), 0);
    WriteText(At("bin/plain"), "");
    ASSERT_EQ(chmod(At("bin/plain").c_str(), 0644), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    CwdGuard cwd(dir);
    char out[kFMaxPathText];

    {
        // An empty first element: the working folder.
        EnvGuard path("PATH", ":/usr/bin");
        ASSERT_EQ(AppFileFromName("prog", out), mgNoErr);
        EXPECT_EQ(std::string(out), std::string(real) + "/prog");
    }
    {
        EnvGuard path("PATH", ("/nonexistent-qb:" + dir + "/bin").c_str());
        ASSERT_EQ(AppFileFromName("tool", out), mgNoErr);
        EXPECT_EQ(std::string(out), dir + "/bin/tool");
        // Not executable, or nowhere on the path: 1 after the last element.
        EXPECT_EQ(AppFileFromName("plain", out), mgErrArg);
        EXPECT_EQ(AppFileFromName("prog", out), mgErrArg);
    }
    {
        // "." elements join the working folder; "~" elements use $HOME.
        EnvGuard path("PATH", "./bin");
        ASSERT_EQ(AppFileFromName("tool", out), mgNoErr);
        EXPECT_EQ(std::string(out), std::string(real) + "/./bin/tool");
        EnvGuard home("HOME", dir.c_str());
        EnvGuard path2("PATH", "~/bin");
        ASSERT_EQ(AppFileFromName("tool", out), mgNoErr);
        EXPECT_STREQ(out, "~/bin/tool");
    }
    {
        EnvGuard path("PATH", nullptr);
        EXPECT_EQ(AppFileFromName("prog", out), mgErrArg);
        EnvGuard empty("PATH", "");
        EXPECT_EQ(AppFileFromName("prog", out), mgErrArg);
    }
    // Absolute and relative names with a "/"; a link gives its real file.
    ASSERT_EQ(AppFileFromName("/abs/prog", out), mgNoErr);
    EXPECT_STREQ(out, "/abs/prog");
    ASSERT_EQ(AppFileFromName("bin/tool", out), mgNoErr);
    EXPECT_EQ(std::string(out), std::string(real) + "/bin/tool");
    ASSERT_EQ(symlink(At("bin/tool").c_str(), At("toollink").c_str()), 0);
    ASSERT_EQ(AppFileFromName("./toollink", out), mgNoErr);
    EXPECT_EQ(std::string(out), std::string(real) + "/bin/tool");
}

TEST_F(FileTest, ProgramNamesTooLongForTheBuffersAreRefused) {
    using fileimpl::AppFileFromName;
    CwdGuard cwd(dir);
    char out[kFMaxPathText];
    const struct {
        const char *path;   // $PATH
        std::string name;   // the program name
    } cases[] = {
        // An empty element tests the name itself in the working folder.
        {":/usr/bin", std::string(1024, 'p')},
        {":/usr/bin", std::string(1023, 'p')},
        {"/usr/bin:", std::string(5000, 'p')},
        {dir.c_str(), std::string(1020, 'p')},
        {"./a", std::string(1100, 'p')},
        {"/usr/bin", "/" + std::string(1100, 'a')},
        {"/usr/bin", "a/" + std::string(1100, 'b')},
    };
    for (const auto &c : cases) {
        EnvGuard path("PATH", c.path);
        strcpy(out, "untouched");
        EXPECT_EQ(AppFileFromName(c.name.c_str(), out), mgErrArg) << c.path << " " << c.name.size();
    }
}

TEST_F(FileTest, FolderFromPreferenceOrDefault) {
    PathGuard def(MakePath(dir)), file(PathAt("f"));
    WriteText(At("f"), "");
    // The preference store answers "not found": the default folder is taken.
    FPath var = nullptr;
    ASSERT_EQ(FGetDirPath("someFolderKey"_ps, &var, def), mgNoErr);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(FPathCmp(var, def), 0);
    EXPECT_NE(var, def.p);
    // The variable's handle is reused.
    FPath before = var;
    ASSERT_EQ(FGetDirPath("someFolderKey"_ps, &var, def), mgNoErr);
    EXPECT_EQ(var, before);
    FDisposePath(var);
    // No usable default: null and the preference's error.
    var = nullptr;
    EXPECT_EQ(FGetDirPath("someFolderKey"_ps, &var, file), mgErrCfgTokenNotFound);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(FGetDirPath("someFolderKey"_ps, &var, nullptr), mgErrCfgTokenNotFound);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(FGetDirPath("someFolderKey"_ps, nullptr, def), mgErrArg);
}

// ---- Memory failures ----

// The bytes of a handle, to compare a handle before and after a call.
std::vector<uint8> HandleBytes(UHandle h) {
    if (!h) return {};
    return std::vector<uint8>(*h, *h + AZGetHandleSize(h));
}

// Opening and creating allocate the File record before anything is done to
// the file: a failure leaves the file as it was, nothing created, no
// descriptor open and no File handed out.
TEST_F(FileTest, AllocationFailuresOpeningAndCreating) {
    std::string shared = At("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char *what;
        const char *name;     // in the test folder
        bool exists;          // holds "old" before the call
        MgErr (*op)(File *f, FPath p);
        const char *after;    // the contents after a successful call
    };
    const Case cases[] = {
        {"FMOpen read-only", "f", true, [](File *f, FPath p) { return FMOpen(f, p, openReadOnly, denyWriteOnly); }, "old"},
        {"FMOpen replacing", "f", true,
         [](File *f, FPath p) { return FMOpen(f, p, openWriteReplace, denyReadWrite); }, ""},
        {"FCreate", "f", false,
         [](File *f, FPath p) { return FCreate(f, p, 0644, openReadWrite, denyReadWrite, nullptr); }, ""},
        {"FCreateAlways reusing a file", "f", true,
         [](File *f, FPath p) { return FCreateAlways(f, p, 0644, openReadWrite, denyNeither, nullptr); }, ""},
        {"FCreateAlways in a shared folder", "shared/f", true,
         [](File *f, FPath p) { return FCreateAlways(f, p, 0600, openReadWrite, denyReadWrite, nullptr); }, ""},
    };
    for (const Case &c : cases) {
        std::string file = At(c.name);
        std::string folder = file.substr(0, file.rfind('/'));
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            unlink(file.c_str());
            if (c.exists) WriteText(file, "old");
            std::vector<std::string> listing = Listing(folder);
            PathGuard p(MakePath(file));
            int32 fds = OpenDescriptorCount();
            File f = reinterpret_cast<File>(1);
            run.Arm();
            MgErr err = c.op(&f, p);
            run.Disarm();
            if (err) {
                EXPECT_EQ(f, nullptr);
                EXPECT_EQ(OpenDescriptorCount(), fds);
                EXPECT_EQ(ReadText(file), c.exists ? "old" : "<missing>");
                EXPECT_EQ(Listing(folder), listing);
            } else {
                EXPECT_EQ(FMClose(f), mgNoErr);
                EXPECT_EQ(ReadText(file), c.after);
                EXPECT_EQ(OpenDescriptorCount(), fds);
            }
            return err;
        });
    }
}

// A listing that cannot be had reports the failure; one that comes back
// holds every entry with its own flags and type (read from a resource
// header, or from the extension). A sort that cannot get its working blocks
// leaves the listing unsorted, so entries are compared by name.
TEST_F(FileTest, AllocationFailuresListingAFolder) {
    ExtTables tables;
    std::string folder = At("list");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteText(folder + "/lib", RsrcHeaderBytes("LIBR"));
    WriteText(folder + "/a.vi", "");
    WriteText(folder + "/.hidden", "");
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    // Enough names to grow the names handle and the types handle several times.
    for (int i = 0; i < 40; i++) WriteText(folder + "/entry-with-a-long-name-" + std::to_string(i) + ".log", "");
    PathGuard p(MakePath(folder));

    for (int32 options : {-1, 0, int32(kListRsrcTypes)}) {  // -1: FListDir without types
        std::map<std::string, DirEntryInfo> want;
        size_t count = 0;
        ExpectAllocFailuresHandled(
            options < 0 ? "FListDir" : options ? "FListDir2 with header types" : "FListDir2",
            [&](AllocFailureRun &run) {
                HandleGuard names(AZNewHandle(0)), types(options < 0 ? nullptr : AZNewHandle(0));
                std::vector<uint8> folderPath = HandleBytes(reinterpret_cast<UHandle>(p.p));
                run.Arm();
                MgErr err = options < 0 ? FListDir(p, reinterpret_cast<CPStrHandle>(names.h), nullptr)
                                        : FListDir2(p, reinterpret_cast<CPStrHandle>(names.h), types.h, options);
                run.Disarm();
                EXPECT_EQ(HandleBytes(reinterpret_cast<UHandle>(p.p)), folderPath);
                if (err) return err;
                std::vector<std::string> n = Names(reinterpret_cast<CPStrHandle>(names.h));
                EXPECT_EQ(n.size(), size_t(44));
                std::map<std::string, DirEntryInfo> got;
                for (size_t i = 0; i < n.size(); i++)
                    got[n[i]] = types.h ? reinterpret_cast<const DirEntryInfo *>(*types.h)[i] : DirEntryInfo{};
                EXPECT_EQ(got.size(), n.size());
                if (types.h) {
                    EXPECT_EQ(AZGetHandleSize(types.h), int32(n.size() * sizeof(DirEntryInfo)));
                    EXPECT_EQ(got["lib"].type, options ? FourCC("LIBR") : 0u);
                    EXPECT_EQ(got["a.vi"].type, FourCC("QBIN"));
                    EXPECT_EQ(got[".hidden"].flags, kIsFile | kIsHidden);
                    EXPECT_EQ(got["sub"].flags, 0);
                }
                // Every run that succeeds gives the same entries.
                if (want.empty()) want = got;
                for (auto &[name, info] : got) {
                    EXPECT_EQ(info.flags, want[name].flags) << name;
                    EXPECT_EQ(info.type, want[name].type) << name;
                }
                count++;
                return MgErr(mgNoErr);
            },
            mgErrMemFull, OnAllocFailure::mayRecover);
        EXPECT_GE(count, size_t(1));
    }
}

// Routines that give a path or a string, into a handle of the caller's or a
// new one: a failure leaves the caller's handle exactly as it was (and gives
// no new one); a success gives what the same call gives when nothing fails.
TEST_F(FileTest, AllocationFailuresOfPathAndNameResults) {
    WriteText(At("f"), "x");
    ASSERT_EQ(symlink(At("f").c_str(), At("link").c_str()), 0);
    struct Case {
        const char *what;
        const char *input;  // the name (in the test folder) of the input path, "" the folder itself
        const char *given;  // the text of the caller's path handle ("*": the input's), or null: none
        // Calls the routine; on success *out is the result (the given handle
        // or a new one), on failure it stays as it was.
        MgErr (*op)(FPath in, UHandle *out);
    };
    const Case cases[] = {
        {"FMGetVolPath, new handle", "f", nullptr,
         [](FPath in, UHandle *out) { return FMGetVolPath(in, reinterpret_cast<FPath *>(out)); }},
        {"FMGetVolPath into a handle", "f", "/g",
         [](FPath in, UHandle *out) { return FMGetVolPath(in, reinterpret_cast<FPath *>(out)); }},
        {"FGetVolInfo", "f", "*",
         [](FPath, UHandle *out) {
             VolInfo info;
             memset(&info, 0xAB, sizeof info);
             MgErr err = FGetVolInfo(reinterpret_cast<FPath>(*out), &info);
             if (err) {
                 EXPECT_EQ(info.total, 0xABABABABu);
                 EXPECT_EQ(info.free, 0xABABABABu);
             }
             return err;
         }},
        {"FResolvePath, new handle", "link/../f", nullptr,
         [](FPath in, UHandle *out) {
             FPath r = FResolvePath(nullptr, in);
             if (r) *out = reinterpret_cast<UHandle>(r);
             return r ? MgErr(mgNoErr) : MgErr(mgErrMemFull);
         }},
        {"FResolvePath into a handle", "link/../f", "/g",
         [](FPath in, UHandle *out) {
             return FResolvePath(reinterpret_cast<FPath>(*out), in) ? MgErr(mgNoErr) : MgErr(mgErrMemFull);
         }},
        {"GetWorkingDir", nullptr, "/g", [](FPath, UHandle *out) { return GetWorkingDir(reinterpret_cast<FPath>(*out)); }},
        {"FGetStdTmpDirPath", nullptr, "/g",
         [](FPath, UHandle *out) { return FGetStdTmpDirPath(reinterpret_cast<FPath>(*out)); }},
        {"FAppName", nullptr, "/g", [](FPath, UHandle *out) { return FAppName(reinterpret_cast<FPath>(*out)); }},
        {"FAppPath", nullptr, "/g", [](FPath, UHandle *out) { return FAppPath(reinterpret_cast<FPath>(*out)); }},
        {"FGetDirPath falling back to the default", "", nullptr,
         [](FPath in, UHandle *out) {
             FPath var = nullptr;
             MgErr err = FGetDirPath("noSuchFolderKey"_ps, &var, in);
             if (err) {
                 EXPECT_EQ(var, nullptr);
             } else {
                 *out = reinterpret_cast<UHandle>(var);
             }
             return err;
         }},
        {"FGetDefGroup, new handle", nullptr, nullptr,
         [](FPath, UHandle *out) {
             LStrHandle h = FGetDefGroup(nullptr);
             if (h) *out = reinterpret_cast<UHandle>(h);
             return h ? MgErr(mgNoErr) : MgErr(mgErrMemFull);
         }},
        {"FGetDefGroup into a handle", nullptr, "/g",
         [](FPath, UHandle *out) {
             return FGetDefGroup(reinterpret_cast<LStrHandle>(*out)) ? MgErr(mgNoErr) : MgErr(mgErrMemFull);
         }},
    };
    for (const Case &c : cases) {
        std::string input = c.input ? (*c.input ? At(c.input) : dir) : "";
        auto given = [&]() -> UHandle {
            if (!c.given) return nullptr;
            return reinterpret_cast<UHandle>(MakePath(strcmp(c.given, "*") == 0 ? input : c.given));
        };
        auto dispose = [](UHandle h) {
            if (h) AZDisposeHandle(h);
        };
        // What the call gives when nothing fails.
        PathGuard in(c.input ? MakePath(input) : nullptr);
        UHandle ref = given();
        ASSERT_EQ(c.op(in, &ref), mgNoErr) << c.what;
        std::vector<uint8> want = HandleBytes(ref);
        dispose(ref);
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            UHandle mine = given();
            std::vector<uint8> before = HandleBytes(mine), inBefore = HandleBytes(reinterpret_cast<UHandle>(in.p));
            UHandle out = mine;
            run.Arm();
            MgErr err = c.op(in, &out);
            run.Disarm();
            EXPECT_EQ(HandleBytes(reinterpret_cast<UHandle>(in.p)), inBefore);
            if (err) {
                EXPECT_EQ(out, mine);
                EXPECT_EQ(HandleBytes(mine), before);
            } else {
                if (mine) {
                    EXPECT_EQ(out, mine);
                }
                EXPECT_EQ(HandleBytes(out), want);
            }
            dispose(out);
            return err;
        });
    }
}

// Copies, saves with a backup and replacements: a failure for want of memory
// leaves every file as it was and nothing beside them; a success is whole.
TEST_F(FileTest, AllocationFailuresCopyingSavingAndReplacing) {
    std::string doc = At("doc"), bak = At("doc.bak"), fresh = At("new"), copy = At("copy");
    std::string big(20000, 'b');
    struct Case {
        const char *what;
        // The names as text and the paths of doc and copy.
        MgErr (*op)(const std::string &doc, const std::string &bak, const std::string &fresh,
                    const std::string &copy, FPath docPath, FPath copyPath);
        // The contents of doc, doc.bak, new and copy after a success.
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"FCopy",
         [](const std::string &, const std::string &, const std::string &, const std::string &, FPath from,
            FPath to) { return FCopy(from, to); },
         {"old", "older", "new", "old"}},
        {"FSaveWithBackup",
         [](const std::string &d, const std::string &b, const std::string &n, const std::string &, FPath,
            FPath) {
             return FSaveWithBackup(d.c_str(), n.c_str(), b.c_str());
         },
         {"new", "old", "<missing>", "<missing>"}},
        {"FSaveWithBackup without a backup",
         [](const std::string &d, const std::string &, const std::string &n, const std::string &, FPath,
            FPath) {
             return FSaveWithBackup(d.c_str(), n.c_str(), nullptr);
         },
         {"new", "older", "<missing>", "<missing>"}},
        {"FSaveCopy",
         [](const std::string &d, const std::string &, const std::string &, const std::string &c, FPath, FPath) {
             return FSaveCopy(d.c_str(), c.c_str());
         },
         {"old", "older", "new", "old"}},
        {"FReplaceBegin and FReplaceCommit",
         [](const std::string &d, const std::string &, const std::string &, const std::string &, FPath, FPath) {
             FReplacement r = nullptr;
             MgErr err = FReplaceBegin(d.c_str(), 0644, &r);
             if (err) return err;
             err = FMWrite(FReplaceFile(r), 8, nullptr, "replaced");
             if (err) {
                 FReplaceAbandon(r);
                 return err;
             }
             return FReplaceCommit(r, nullptr);
         },
         {"replaced", "older", "new", "<missing>"}},
    };
    for (const Case &c : cases) {
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            unlink(copy.c_str());
            WriteText(doc, "old");
            WriteText(bak, "older");
            WriteText(fresh, "new");
            std::vector<std::string> listing = Listing(dir);
            int32 fds = OpenDescriptorCount();
            PathGuard docPath(MakePath(doc)), copyPath(MakePath(copy));
            run.Arm();
            MgErr err = c.op(doc, bak, fresh, copy, docPath, copyPath);
            run.Disarm();
            EXPECT_EQ(OpenDescriptorCount(), fds);
            std::vector<std::string> now = {ReadText(doc), ReadText(bak), ReadText(fresh), ReadText(copy)};
            if (err) {
                EXPECT_EQ(now, (std::vector<std::string>{"old", "older", "new", "<missing>"}));
                EXPECT_EQ(Listing(dir), listing);
            } else {
                EXPECT_EQ(now, c.after);
            }
            return err;
        });
    }
    // A copy of more than one chunk.
    WriteText(At("big"), big);
    ExpectAllocFailuresHandled("FCopy of several chunks", [&](AllocFailureRun &run) {
        unlink(copy.c_str());
        PathGuard from(PathAt("big")), to(MakePath(copy));
        run.Arm();
        MgErr err = FCopy(from, to);
        run.Disarm();
        EXPECT_EQ(ReadText(copy), err ? "<missing>" : big);
        return err;
    });
}

}  // namespace

TEST_F(FileTest, LinksAreCopiedAsLinksAndToldFromWhatTheyPointTo) {
    ASSERT_EQ(mkdir(At("folder").c_str(), 0755), 0);
    WriteText(At("file"), "y");
    ASSERT_EQ(symlink(At("folder").c_str(), At("folderlink").c_str()), 0);
    ASSERT_EQ(symlink("file", At("rel").c_str()), 0);
    ASSERT_EQ(symlink(At("none").c_str(), At("dangling").c_str()), 0);
    struct Case {
        const char *name;
        bool link;
    } cases[] = {{"folderlink", true}, {"rel", true}, {"dangling", true},
                 {"folder", false},    {"file", false}, {"missing", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PathGuard p(PathAt(c.name)), copy(PathAt(std::string("copy-") + c.name));
        EXPECT_EQ(FIsLink(p), c.link);
        if (!c.link) {
            EXPECT_EQ(FCopyLink(p, copy), mgErrArg);
            EXPECT_FALSE(Exists(At(std::string("copy-") + c.name)));
            continue;
        }
        ASSERT_EQ(FCopyLink(p, copy), mgNoErr);
        char a[1024] = {}, b[1024] = {};
        ASSERT_GT(readlink(At(c.name).c_str(), a, sizeof a - 1), 0);
        ASSERT_GT(readlink(At(std::string("copy-") + c.name).c_str(), b, sizeof b - 1), 0);
        EXPECT_STREQ(a, b);
    }
    EXPECT_EQ(ReadText(At("file")), "y");
    PathGuard rel(PathAt("rel")), file(PathAt("file")), fresh(PathAt("fresh")), relative(MakePath("rel"));
    EXPECT_EQ(FCopyLink(rel, file), mgErrDupPath);
    EXPECT_FALSE(FIsLink(relative));
    EXPECT_EQ(FCopyLink(relative, fresh), mgErrArg);
    // A refused link is the system's error, and nothing is made.
    FSysFailNth(1, EACCES, kSysSymlink);
    EXPECT_EQ(FCopyLink(rel, fresh), mgErrFilePerm);
    FSysDisarm();
    EXPECT_FALSE(Exists(At("fresh")));
}
