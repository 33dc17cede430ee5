// Tests of the shell's stand-in temporary resource file: made exclusively in
// the temporary folder under an unpredictable name, one for the whole run,
// deleted when closed or at the program's exit, and reached by the loader's
// transfers once the shell's stand-ins are registered.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "exec/cleanup.h"
#include "loader/vititle.h"
#include "shell/loaderstandin.h"
#include "shell/tmprsrcfilestandin.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// A read-write resource file of its own with resource 'TEST' 1, the
// temporary folder pointed at a shared scratch folder and the shell's
// stand-ins registered with the loader; the temporary resource file is
// closed at the end and nothing may be left allocated.
class TmpRsrc : public ::testing::Test {
protected:
    ScratchDir fDir;
    SharedScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};
    // Puts the loader's services in force before the test back at its end.
    LoaderShellScope fShell{LoaderShellServices{}};
    RsrcFileRefnum fFile = kNoRsrcFile;
    static constexpr uint32 kType = FourCC("TEST");
    int32 fAllocated = 0;

    void SetUp() override {
        ShellInstallLoaderStandIns();
        std::string file = fDir / "source.rsrc";
        ASSERT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kType, 1, "one", {1, 2, 3}}}), mgNoErr);
        // The clean-up table that the file registers with lives on once made.
        ASSERT_NE(TmpQBRsrcFile(), kNoRsrcFile);
        CloseTmpQBRsrcFile();
        fAllocated = Allocated();
        PathGuard path(file);
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &fFile, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override {
        CloseTmpQBRsrcFile();
        EXPECT_EQ(RCloseFile(fFile), mgNoErr);
        EXPECT_EQ(Allocated(), fAllocated) << "nothing is left behind";
        EXPECT_TRUE(fTmp.Names().empty()) << "the temporary resource file is deleted";
    }
};

TEST_F(TmpRsrc, IsMadeExclusivelyUnderAnUnpredictableNameAndDeleted) {
    RsrcFileRefnum tmp = TmpQBRsrcFile();
    ASSERT_NE(tmp, kNoRsrcFile);
    EXPECT_EQ(TmpQBRsrcFile(), tmp) << "one file for the whole run";
    std::vector<std::string> names = fTmp.Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string &n = names[0];
    ASSERT_EQ(n.size(), 4u + 16u + 4u) << n;
    EXPECT_EQ(n.substr(0, 4), "qbtr");
    EXPECT_EQ(n.substr(20), ".rsc");
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef", 4), 20u) << n;
    struct stat st;
    ASSERT_EQ(stat((fTmp / n).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PathGuard path(FEmptyPath(nullptr));
    ASSERT_EQ(TmpQBRsrcFilePath(path), mgNoErr);
    EXPECT_EQ(PathText(path), fTmp / n);
    CloseTmpQBRsrcFile();
    EXPECT_TRUE(fTmp.Names().empty());
    EXPECT_EQ(TmpQBRsrcFilePath(path), mgErrRsrcFileNotFound);

    // A second file has another name; the program's exit deletes it too.
    ASSERT_NE(TmpQBRsrcFile(), kNoRsrcFile);
    ASSERT_EQ(fTmp.Names().size(), 1u);
    EXPECT_NE(fTmp.Names()[0], n);
    FinishCleanupProcs();
    EXPECT_TRUE(fTmp.Names().empty());
    EXPECT_EQ(TmpQBRsrcFilePath(path), mgErrRsrcFileNotFound);
    ASSERT_NE(TmpQBRsrcFile(), kNoRsrcFile) << "makes the clean-up table again for the count";
}

// The loader's transfers reach the stand-in file, made on their first use.
TEST_F(TmpRsrc, TheLoadersTransfersReachIt) {
    UHandle h = nullptr;
    const int32 id = XferRsrcToTmpQBRsrcFile(fFile, kType, 1, &h);
    ASSERT_NE(id, 0);
    EXPECT_EQ(fTmp.Names().size(), 1u);
    UHandle got = nullptr;
    ASSERT_EQ(RGet(TmpQBRsrcFile(), kType, id, &got), mgNoErr);
    EXPECT_EQ(got, h);
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(kType, id), mgNoErr);
}

TEST_F(TmpRsrc, CannotBeMadeInAMissingFolder) {
    TmpDirGuard missing(fTmp / "gone");
    UHandle h = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(XferRsrcToTmpQBRsrcFile(fFile, kType, 1, &h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetTmpRsrc(kType, 1, &h), mgErrRsrcFileNotFound);
}

}  // namespace
