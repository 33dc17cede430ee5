// Tests of the shell's stand-in of what loading asks for, registered with
// the loader: the print record read with a VI.
#include <string>

#include "loader/loadhooks.h"
#include "shell/loaderstandin.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

class LoaderStandIns : public ::testing::Test {
protected:
    // Puts the loader's services in force before the test back at its end.
    LoaderShellScope fShell{LoaderShellServices{}};
    void SetUp() override { ShellInstallLoaderStandIns(); }
};

// The print record is the 'PRT ' resource of the VI's id, detached from the
// file; none gives the default settings (null).
TEST_F(LoaderStandIns, ThePrintRecordIsTheVIsPRTResource) {
    ScratchDir dir;
    const std::string file = dir / "print.vi";
    ASSERT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kRsrcKindPRT, 130, "", {1, 2, 3, 4}}}), mgNoErr);
    PathGuard path(file);
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    UHandle print = gLoaderShellServices.pLoadInfo(ref, 130, 0);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(AZGetHandleSize(print), 4);
    EXPECT_EQ((*print)[3], 4);
    UHandle again = gLoaderShellServices.pLoadInfo(ref, 130, 0);
    EXPECT_NE(again, print) << "detached: each read is a copy of the caller's";
    EXPECT_EQ(gLoaderShellServices.pLoadInfo(ref, 131, 0), nullptr);
    AZDisposeHandle(again);
    AZDisposeHandle(print);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
}

}  // namespace
