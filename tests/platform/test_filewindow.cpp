// Windows onto files: stores that are the file's contents at once, room
// reserved past the contents without touching what another writer appended, the last window giving the room back,
// cuts made through any File of the process lowering the room, and the
// failures that leave a window as it was.
#include "platform/qbfilewindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qbfile_sys.h"
#include "platform/qbpath.h"
#include "tests/platform/platformtest.h"

namespace {

QB_PLATFORM_TESTS(files);

// The file system refuses to allocate blocks with err (0: it allocates as
// it does), until the end of the guard.
struct NoFallocate {
    static inline int sErr = 0;
    static int Refuse(int, int, off_t, off_t) {
        errno = sErr;
        return -1;
    }
    explicit NoFallocate(int err) {
        sErr = err;
        if (err) gFileSys.fallocate = Refuse;
    }
    ~NoFallocate() { gFileSys.fallocate = kDefaultFileSys.fallocate; }
};

// Every size query answers size (-1: the file's own) until the end of the
// guard, as a query made just before another writer appended would.
struct StaleSize {
    static inline int64 sSize = -1;
    static int Fstat(int fd, struct stat *st) {
        const int r = kDefaultFileSys.fstat(fd, st);
        if (r == 0) st->st_size = off_t(sSize);
        return r;
    }
    explicit StaleSize(int64 size) {
        sSize = size;
        if (size >= 0) gFileSys.fstat = Fstat;
    }
    ~StaleSize() { gFileSys.fstat = kDefaultFileSys.fstat; }
};

// A file of ten digits in a folder of its own, open for reading and writing
// (more Files onto it on request), every File and window closed at the end.
class FileWindowTest : public ::testing::Test {
protected:
    std::string fDir, fName;
    std::vector<File> fFiles;
    std::vector<FileWindow> fWindows;

    void SetUp() override {
        char tmpl[] = "/tmp/qbwindowtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fDir = tmpl;
        fName = fDir + "/f";
        int fd = open(fName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "0123456789", 10), 10);
        close(fd);
    }
    void TearDown() override {
        for (FileWindow w : fWindows) FWindowClose(w, -1);
        for (File f : fFiles) FMClose(f);
        std::filesystem::remove_all(fDir);
    }
    File Open(int32 mode = openReadWrite) {
        PathGuard p(fName);
        File f = nullptr;
        EXPECT_EQ(FMOpen(&f, p, mode, denyNeither), mgNoErr);
        if (f) fFiles.push_back(f);
        return f;
    }
    FileWindow Window(File f, int64 limit = int64(1) << 30) {
        FileWindow w = nullptr;
        EXPECT_EQ(FWindowOpen(f, limit, &w), mgNoErr);
        if (w) fWindows.push_back(w);
        return w;
    }
    MgErr Close(FileWindow w, int64 keep) {
        std::erase(fWindows, w);
        return FWindowClose(w, keep);
    }
    int64 Size() const {
        struct stat st;
        return stat(fName.c_str(), &st) == 0 ? int64(st.st_size) : -1;
    }
    std::string Contents() const {
        std::string s(size_t(std::max<int64>(Size(), 0)), '\0');
        int fd = open(fName.c_str(), O_RDONLY);
        EXPECT_EQ(read(fd, s.data(), s.size()), ssize_t(s.size()));
        close(fd);
        return s;
    }
};

TEST_F(FileWindowTest, StoresAreTheFilesContentsAndTheLastWindowGivesTheRoomBack) {
    File f = Open();
    FileWindow w = Window(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->room.load(), 10);
    EXPECT_EQ(memcmp(w->base, "0123456789", 10), 0);
    EXPECT_EQ(FWindowReach(w, 10), w->base) << "within the room: nothing reserved";
    EXPECT_EQ(Size(), 10);

    UPtr base = FWindowReach(w, 15);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(w->room.load(), 10 + (int64(64) << 10)) << "at least 64 KiB at a time";
    EXPECT_EQ(Size(), w->room.load());
    memcpy(base + 10, "abcde", 5);
    EXPECT_EQ(Contents().substr(0, 15), "0123456789abcde") << "read through the file at once";
    EXPECT_EQ(Contents().find_first_not_of('\0', 15), std::string::npos) << "the room is zeros";

    // A second File's window onto the file: the first to close leaves the
    // room, the last cuts the file to what it keeps.
    FileWindow second = Window(Open());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->room.load(), Size());
    EXPECT_EQ(memcmp(second->base + 10, "abcde", 5), 0);
    EXPECT_EQ(Close(w, 15), mgNoErr);
    EXPECT_EQ(Size(), 10 + (int64(64) << 10));
    EXPECT_EQ(Close(second, 15), mgNoErr);
    EXPECT_EQ(Contents(), "0123456789abcde");

    // Without a length to keep, the last window cuts nothing; a window never
    // makes the file longer by closing.
    FileWindow third = Window(f);
    ASSERT_NE(FWindowReach(third, 20), nullptr);
    EXPECT_EQ(Close(third, -1), mgNoErr);
    EXPECT_EQ(Size(), 15 + (int64(64) << 10));
    FileWindow fourth = Window(f);
    EXPECT_EQ(Close(fourth, Size() + 100), mgNoErr);
    EXPECT_EQ(Size(), 15 + (int64(64) << 10));
}

// Growth goes by twice what was stored past the room the window opened
// with (at least 64 KiB), whatever the file's size, stops at the limit, and
// maps more of the file as the room passes what is mapped; what was stored
// stays where it is in the file.
TEST_F(FileWindowTest, GrowthFollowsWhatWasStoredUpToTheLimit) {
    const int64 limit = int64(8) << 20;
    FileWindow w = Window(Open(), limit);
    ASSERT_NE(FWindowReach(w, int64(1) << 20), nullptr);
    EXPECT_EQ(w->room.load(), 10 + 2 * ((int64(1) << 20) - 10)) << "twice what is stored past the opening room";
    memcpy(w->base + (int64(1) << 20) - 4, "tail", 4);
    const int64 room = w->room.load();
    ASSERT_NE(FWindowReach(w, room + 1), nullptr);
    EXPECT_EQ(w->room.load(), room + 2 * (room + 1 - 10));
    ASSERT_NE(FWindowReach(w, limit - 100), nullptr);
    EXPECT_EQ(w->room.load(), limit) << "never past the limit";
    EXPECT_EQ(memcmp(w->base + (int64(1) << 20) - 4, "tail", 4), 0) << "the mapping made larger";
    EXPECT_EQ(Contents().substr((size_t(1) << 20) - 4, 4), "tail");
    EXPECT_EQ(FWindowGrow(w, limit + 1), mgErrArg);
    EXPECT_EQ(FWindowReach(w, limit + 1), nullptr);
    EXPECT_EQ(w->room.load(), limit);
    EXPECT_EQ(Close(w, 1 << 20), mgNoErr);

    // A window opened onto the file, now 1 MiB long, to store a few bytes
    // past its end reserves 64 KiB, not a share of the file.
    FileWindow again = Window(Open(), limit);
    ASSERT_EQ(again->room.load(), int64(1) << 20);
    ASSERT_NE(FWindowReach(again, (int64(1) << 20) + 12), nullptr);
    EXPECT_EQ(again->room.load(), (int64(1) << 20) + (int64(64) << 10));
    EXPECT_EQ(Size(), (int64(1) << 20) + (int64(64) << 10));
}

// A cut through any File of the process lowers the room of the windows onto
// the file; the next reach reserves the room again (and a store then lands
// in the file, not past its end).
TEST_F(FileWindowTest, ACutThroughAnyFileOfTheProcessLowersTheRoom) {
    FileWindow w = Window(Open());
    ASSERT_NE(FWindowReach(w, 100), nullptr);
    File other = Open();
    ASSERT_EQ(FSetEOF(other, 12), mgNoErr);
    EXPECT_EQ(w->room.load(), 12);
    UPtr base = FWindowReach(w, 14);
    ASSERT_NE(base, nullptr);
    EXPECT_GE(Size(), 14);
    memcpy(base + 12, "xy", 2);
    EXPECT_EQ(Contents().substr(0, 14), std::string("0123456789\0\0xy", 14));
    // An open that replaces the contents cuts them to nothing.
    File replacing = Open(openWriteReplace);
    ASSERT_NE(replacing, nullptr);
    EXPECT_EQ(w->room.load(), 0);
    EXPECT_EQ(Size(), 0);
}

// A growth never overwrites what another writer, without a window, has
// appended past the room: not even when the file's size it could have seen
// was taken just before that append. Where the file system cannot allocate
// (zeros are written then, from the file's end), the growth still takes
// place and keeps the record.
TEST_F(FileWindowTest, GrowthKeepsWhatAnotherWriterAppendedPastTheRoom) {
    struct Case {
        const char *what;
        int fallocateErr;  // 0: the file system allocates
    } cases[] = {{"allocated", 0}, {"no allocation", EOPNOTSUPP}, {"no allocation call", ENOSYS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        File f = Open();
        FileWindow w = Window(f);
        ASSERT_EQ(w->room.load(), 10);
        int other = open(fName.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(other, 0);
        ASSERT_EQ(write(other, "OTHER", 5), 5);
        close(other);
        {
            NoFallocate noFallocate(c.fallocateErr);
            StaleSize stale(c.fallocateErr ? -1 : 10);
            ASSERT_NE(FWindowReach(w, 12), nullptr);
        }
        EXPECT_GE(w->room.load(), 12);
        EXPECT_GE(Size(), w->room.load());
        const std::string contents = Contents();
        EXPECT_EQ(contents.substr(0, 15), "0123456789OTHER");
        EXPECT_EQ(contents.find_first_not_of('\0', 15), std::string::npos);
        EXPECT_EQ(Close(w, 10), mgNoErr);
        EXPECT_EQ(Contents(), "0123456789");
    }
}

// Failures leave the window as it was: a full disk while reserving, and
// windows that cannot be had at all.
TEST_F(FileWindowTest, FailuresLeaveTheWindowAsItWas) {
    File f = Open();
    FileWindow w = Window(f);
    FSysFailNth(1, ENOSPC, kSysFallocate);
    EXPECT_EQ(FWindowGrow(w, 20), mgErrDiskFull);
    FSysDisarm();
    EXPECT_EQ(w->room.load(), 10);
    EXPECT_EQ(Size(), 10);
    {
        // Where zeros are written instead, a full disk while writing them.
        NoFallocate noFallocate(EOPNOTSUPP);
        FSysFailNth(1, ENOSPC, kSysPwrite);
        EXPECT_EQ(FWindowGrow(w, 20), mgErrDiskFull);
        FSysDisarm();
        EXPECT_EQ(w->room.load(), 10);
        EXPECT_EQ(Size(), 10);
    }

    FileWindow none = nullptr;
    EXPECT_EQ(FWindowOpen(Open(openReadOnly), 1 << 20, &none), mgErrFilePerm) << "a File not open for writing";
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(FWindowOpen(f, 5, &none), mgErrArg) << "a limit below the file's size";
    EXPECT_EQ(FWindowOpen(nullptr, 1 << 20, &none), mgErrArg);
    // While a File holds the file alone (the last window cutting it), no
    // window is had; once it lets go, one is.
    int alone = open(fName.c_str(), O_RDONLY);
    ASSERT_GE(alone, 0);
    File g = Open();
    EXPECT_EQ(Close(w, -1), mgNoErr);
    ASSERT_EQ(flock(alone, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(FWindowOpen(g, 1 << 20, &none), mgErrFileOpen);
    close(alone);
    EXPECT_NE(Window(g), nullptr);
}

}  // namespace
