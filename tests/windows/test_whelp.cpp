// The help viewer call, through a viewer client that records what it was
// given: every request passes unchanged, a keyword of any length and
// content stays one keyword (never spliced into a viewer command), the
// client's answer comes back, and a path that cannot become text reaches no
// viewer.
#include "windows/whelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(files);

namespace {

struct ViewerCall {
    _XDisplay *display;
    std::string file;
    uint32 command;
    uintptr_t data;
    std::string text;  // data as a C string for the two string commands
};
std::vector<ViewerCall> gCalls;

MgErr gViewerAnswer = mgNoErr;

int32 RecordViewer(_XDisplay *display, const char *file, uint32 command, uintptr_t data) {
    ViewerCall call{display, file ? file : "", command, data, ""};
    if ((command == kWHelpKey || command == kWHelpCommand) && data)
        call.text = reinterpret_cast<const char *>(data);
    gCalls.push_back(call);
    return gViewerAnswer;
}

class WHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        WHelpHooks viewer{};
        viewer.winHelp = RecordViewer;
        saved_ = WHelpSetHooks(viewer);
        gCalls.clear();
        gViewerAnswer = mgNoErr;
    }
    void TearDown() override {
        WHelpRestoreHooks(saved_);
        for (FPath p : paths_) FDisposePath(p);
    }
    FPath Path(const std::string &text) {
        FPath p = nullptr;
        EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
        paths_.push_back(p);
        return p;
    }
    WHelpHooks saved_{};
    std::vector<FPath> paths_;
};

TEST_F(WHelpTest, EveryRequestReachesTheViewerUnchanged) {
    const std::string file = "/opt/quarbit/help/quarbit.hlp";
    // A path and a keyword of several hundred characters each.
    std::string longDir = "/";
    for (int i = 0; i < 30; i++) longDir += "directory" + std::to_string(i) + "/";
    const std::string longFile = longDir + "manual.hlp";
    const std::string longKeyword(400, 'k');
    // A keyword that would close a macro and start viewer commands of its own.
    const std::string hostile = "x) ; ExecProgram(\"rm -rf ~\"); JumpKeyword(a";
    static const char kEmpty[] = "";
    struct Case {
        const char *what;
        std::string path;
        uint32 command;
        std::string keyword;  // the data: this string, or the number below
        bool stringData;
        uintptr_t number;
    } cases[] = {
        {"a keyword", file, kWHelpKey, "Controls", true, 0},
        {"long path and keyword", longFile, kWHelpKey, longKeyword, true, 0},
        {"a keyword holding viewer commands", file, kWHelpKey, hostile, true, 0},
        {"an empty keyword", file, kWHelpKey, "", false, reinterpret_cast<uintptr_t>(kEmpty)},
        {"no keyword", file, kWHelpKey, "", false, 0},
        {"contents", file, kWHelpContents, "", false, 0},
        {"another command", file, 3, "", false, 42},
    };
    for (const Case &c : cases) {
        gCalls.clear();
        const uintptr_t data = c.stringData ? reinterpret_cast<uintptr_t>(c.keyword.c_str()) : c.number;
        EXPECT_EQ(WHelp(0, Path(c.path), c.command, data), mgNoErr) << c.what;
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        const ViewerCall &seen = gCalls[0];
        EXPECT_EQ(seen.display, nullptr) << c.what << ": no display is open";
        EXPECT_EQ(seen.file, c.path) << c.what;
        EXPECT_EQ(seen.command, c.command) << c.what;
        EXPECT_EQ(seen.data, data) << c.what << ": passed unchanged";
        if (c.stringData) EXPECT_EQ(seen.text, c.keyword) << c.what;
    }
}

TEST_F(WHelpTest, TheViewersRefusalIsTheAnswer) {
    gViewerAnswer = mgErrMemFull;
    EXPECT_EQ(WHelp(0, Path("/h.hlp"), kWHelpContents, 0), mgErrMemFull);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(WHelpTest, APathThatIsNoTextReachesNoViewer) {
    EXPECT_EQ(WHelp(0, nullptr, kWHelpKey, 0), mgErrMemFull);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(OSSupportOnLineHelp(), 1);
}

TEST(WHelpDefault, WritesADebugLineAndAnswersNothing) {
    FPath p = nullptr;
    ASSERT_EQ(FTextToPath("/h.hlp", 6, &p), mgNoErr);
    const std::string lines = DebugLinesOf([&] { EXPECT_EQ(WHelp(0, p, kWHelpKey, 0), mgNoErr); });
    EXPECT_NE(lines.find("/h.hlp"), std::string::npos) << lines;
    FDisposePath(p);
}

}  // namespace
