// Tests of the file routines' check of the bytes left in a file, and of its
// use by the reader of flattened data once the run-time library has
// registered it: a corrupt length fails before anything is allocated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/fileio.h"
#include "runtime/rtinstall.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"
#include "types/typeshooks.h"

QB_PLATFORM_TESTS(cookies);

namespace {

// A file in a fresh temporary folder holding the given bytes, open for
// reading, closed and removed with the scope.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8> &bytes) {
        char dir[] = "/tmp/qbfileioXXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        fDir = dir;
        fName = fDir + "/data";
        FILE *out = fopen(fName.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
        PathGuard p(fName);
        EXPECT_EQ(FMOpen(&fFile, p, openReadOnly, denyNeither), mgNoErr);
    }
    ~TempFile() {
        if (fFile) FMClose(fFile);
        unlink(fName.c_str());
        rmdir(fDir.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    File file() const { return fFile; }

private:
    std::string fDir, fName;
    File fFile = nullptr;
};

// Reads count bytes of the file, or skips them with a relative seek.
MgErr FileRead(void *buf, int32 count, File file) {
    if (!buf) return FMSeek(file, count, fCurrent);
    int32 actual = 0;
    MgErr err = FMRead(file, count, &actual, buf);
    return err ? err : actual == count ? mgNoErr : mgErrEOF;
}

// Registers the run-time library's hooks for one test and puts the type
// layer's back after it.
class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = gTypesHooks;
        RTInstallTypesHooks();
    }
    void TearDown() override { TypesRestoreHooks(fSaved); }

private:
    TypesHooks fSaved;
};

}  // namespace

TEST_F(FileIOTest, CheckEnoughBytesLeftMovesToTheEndWhenShort) {
    TempFile f(std::vector<uint8>(100, 7));
    ASSERT_EQ(FMSeek(f.file(), 40, fStart), mgNoErr);
    EXPECT_EQ(CheckEnoughBytesLeft(f.file(), 60), mgNoErr);
    int32 pos = -1;
    EXPECT_EQ(FMTell(f.file(), &pos), mgNoErr);
    EXPECT_EQ(pos, 40);
    EXPECT_EQ(CheckEnoughBytesLeft(f.file(), 61), mgErrEOF);
    EXPECT_EQ(FMTell(f.file(), &pos), mgNoErr);
    EXPECT_EQ(pos, 100);
}

TEST_F(FileIOTest, LongLengthsAreCheckedAgainstTheFileBeforeAllocating) {
    EXPECT_EQ(gTypesHooks.checkEnoughBytesLeft, CheckEnoughBytesLeft);
    // A string whose length word says 0x200000 in a file of 100 bytes.
    std::vector<uint8> bytes(100, 'x');
    bytes[0] = 0x00, bytes[1] = 0x20, bytes[2] = 0x00, bytes[3] = 0x00;
    struct Case {
        const char *notation;
        std::vector<uint8> lead;
    };
    const Case cases[] = {
        {"string", {0x00, 0x20, 0x00, 0x00}},
        {"handle(0)", {0x00, 0x20, 0x00, 0x00}},
        {"[]dbl", {0x00, 0x04, 0x00, 0x00}},
        {"[]{i32, string}", {0x00, 0x04, 0x00, 0x00}},
        {"path", {'P', 'T', 'H', '0', 0x00, 0x20, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notation);
        std::vector<uint8> file(100, 'x');
        memcpy(file.data(), c.lead.data(), c.lead.size());
        TempFile f(file);
        std::vector<uint8> td = TD(c.notation);
        uint8 slot[4] = {};
        // The first allocation would fail: none is made before the check
        // answers.
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
        EXPECT_EQ(UnFlattenRead(td.data(), slot, FileRead, f.file(), 0), mgErrEOF);
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(LoadHandleSlot(slot), nullptr);
    }

    // A length that the file holds is read.
    std::vector<uint8> ok = {0x00, 0x00, 0x00, 0x02, 'h', 'i'};
    TempFile f(ok);
    std::vector<uint8> td = TD("string");
    uint8 slot[4] = {};
    EXPECT_EQ(UnFlattenRead(td.data(), slot, FileRead, f.file(), 0), mgNoErr);
    UHandle h = LoadHandleSlot(slot);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadI32(*h), 2);
    EXPECT_EQ(memcmp(*h + 4, "hi", 2), 0);
    DSDisposeHandle(h);
}
