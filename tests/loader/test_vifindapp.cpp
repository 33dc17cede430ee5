// Tests of finding VI files in a built application: this program carries a
// VI library appended to it (the one of the library tests), which the
// engine's start-up opens. Its members win over files on disk.
#include "tests/loader/loadtest.h"
#include "tests/loader/enginetest.h"
#include "tests/vilib/vilibtest.h"

#include <sys/stat.h>

#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "loader/vifind.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

class BoundAppFind : public ::testing::Test {
protected:
    ScratchDir fDir;
    SharedScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};

    SteppingClock fClock;
    void SetUp() override {
        ASSERT_TRUE(IsBoundApp());
        ASSERT_EQ(SetVISearchPath(nullptr, 0), mgNoErr);
    }
    void TearDown() override {
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
        EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile);
    }
    std::string MakeVI(const std::string &name) {
        std::string file = fDir / name;
        EXPECT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kRsrcKindCPTM, 0, "", {0, 0, 0, 1}}}), mgNoErr);
        return file;
    }
};

TEST_F(BoundAppFind, TheApplicationsOwnLibraryComesFirst) {
    // Main.vi lies where it was recorded, and in the application's library.
    std::string onDisk = MakeVI("Main.vi");
    PathGuard path(onDisk);
    RsrcFileRefnum file = kNoRsrcFile;
    bool fromLibrary = false;
    EXPECT_EQ(FindVIFile(path, P(PStrOf("Main.vi")), kVIAnyKind, kRsrcOpenReadOnly, &file, &fromLibrary),
              kLoadFoundElsewhere);
    EXPECT_TRUE(fromLibrary);
    EXPECT_EQ(PathText(path), ProgramText() + "/Main.vi");
    ASSERT_NE(file, kNoRsrcFile);
    Bytes payload = TestPayload(file);
    EXPECT_NE(std::string(payload.begin(), payload.end()).find("Main.vi"), std::string::npos);
    EXPECT_EQ(RCloseFile(file), mgNoErr);

    // A member of another kind is not taken: the file on disk is.
    PathGuard asControl(onDisk);
    EXPECT_EQ(FindVIFile(asControl, P(PStrOf("Main.vi")), kRsrcKindQBCC, kRsrcOpenReadOnly, &file,
                         &fromLibrary),
              kLoadNotFound);
    // A name the library lacks is found on disk as recorded.
    std::string other = MakeVI("Other.vi");
    PathGuard otherPath(other);
    EXPECT_EQ(FindVIFile(otherPath, P(PStrOf("Other.vi")), kRsrcKindQBIN, kRsrcOpenReadOnly, &file, &fromLibrary),
              kLoadFoundAsRecorded);
    EXPECT_FALSE(fromLibrary);
    EXPECT_EQ(RCloseFile(file), mgNoErr);
}

TEST_F(BoundAppFind, CheckPathAndOpeningAnswerFromTheLibrary) {
    const struct {
        std::string path;
        uint32 kind;
        bool ok;
    } cases[] = {
        {fDir / "anywhere/Top.vi", kRsrcKindQBIN, true},
        {ProgramText() + "/Helper.vi", kVIAnyKind, true},
        {fDir / "anywhere/Top.vi", kRsrcKindQBCC, false},
        {fDir / "anywhere/Missing.vi", kRsrcKindQBIN, false},
    };
    for (const auto &c : cases) {
        PathGuard p(c.path);
        EXPECT_EQ(CheckPath(p, c.kind), c.ok) << c.path;
    }
    PathGuard program(ProgramText());
    RsrcFileRefnum file = kNoRsrcFile;
    bool fromLibrary = false;
    EXPECT_EQ(OpenVIFileIn(program, P(PStrOf("Helper.vi")), kRsrcKindQBIN, kRsrcOpenReadOnly, &file, false,
                           &fromLibrary),
              kLoadFoundAsRecorded);
    EXPECT_TRUE(fromLibrary);
    EXPECT_EQ(PathText(program), ProgramText() + "/Helper.vi");
    EXPECT_EQ(RCloseFile(file), mgNoErr);
}

}  // namespace
