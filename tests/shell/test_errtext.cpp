// Error texts from the program's own resource file, paths shortened to a
// length, path messages, and the file dialog that runs one at a time (the
// error and path alerts run as alerts in test_alerts).
#include <gtest/gtest.h>

#include <string>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "shell/errtext.h"
#include "shell/filenames.h"
#include "tests/platform/platformtest.h"

// Compares the texts made from error codes, from paths cut to a length and from numbered messages
// with the wanted strings. The fixture opens the application resource file and installs an engine
// hook that hands out its number, then puts the old hooks back and closes the file. Each result
// lands in a 256-byte Pascal string, which Text turns into a std::string for the comparison.
QB_PLATFORM_TESTS(complete);

namespace {

std::string Text(ConstPStr s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }

// A path from its text, disposed of at the end of its scope.
struct TextPath {
    FPath p = nullptr;
    explicit TextPath(const std::string &text) {
        // EXPECT, not ASSERT, since a constructor cannot make the early return that ASSERT needs.
        EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
    }
    ~TextPath() {
        if (p) FDisposePath(p);
    }
};

// The program's resource file as the application's.
class ErrTextTest : public ::testing::Test {
protected:
    // Static because the hook is a lambda without captures, which cannot reach a fixture object.
    static inline RsrcFileRefnum sFile = kNoRsrcFile;
    void SetUp() override {
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &sFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sFile); };
        savedEngine_ = EngineSetHooks(hooks);
    }
    void TearDown() override {
        // The hook goes before the file, so that it never hands out the number of a closed file.
        EngineRestoreHooks(savedEngine_);
        if (sFile != kNoRsrcFile) RCloseFile(sFile);
        sFile = kNoRsrcFile;
    }

private:
    EngineHooks savedEngine_{};
};

// The cases sit on both sides of a list's end: 1042 has its own text, 1043 falls back to the
// unspecified one, and so does a negative code.
TEST_F(ErrTextTest, EachCodeTakesItsListsText) {
    const struct {
        MgErr code;
        const char *text;
    } cases[] = {
        {0, ""},
        {7, "File not found."},
        {77, ""},  // an empty string of the list
        {90, "No error."},
        {999, "Unspecified error occurred."},
        {1000, "VI is currently not idle."},
        {1042, "Attempted recursive call."},
        {1043, "Unspecified error occurred."},
        {2000, "Unspecified error occurred."},
        {-1, "Unspecified error occurred."},
    };
    for (const auto &c : cases) {
        uint8 out[256];
        ErrDescription(c.code, out);
        EXPECT_EQ(Text(out), c.text) << c.code;
    }
}

TEST_F(ErrTextTest, PathsAreShortenedAroundAnEllipsis) {
    // 120 characters: "/usr" (4), then components, the last "last_12345"
    // (10 characters).
    std::string longPath = "/usr";
    while (longPath.size() < 109) longPath += "/abcdefghi";
    // The loop steps from 104 to 114, so the cut back makes the length exact: 109 + 11 = 120.
    longPath.resize(109);
    longPath += "/last_12345";
    ASSERT_EQ(longPath.size(), 120u);
    const std::string longName = "/usr/" + std::string(30, 'n');
    // For longPath and 50 the result is 4 characters of the beginning, 3 of ellipsis and the last
    // 43 of the path. With 16, the ellipsis and 13 characters are left.
    const struct {
        const char *what;
        std::string path;
        int32 max;
        std::string want;
    } cases[] = {
        {"short enough", "/usr/a/b", 50, "/usr/a/b"},
        {"beginning and end", longPath, 50, "/usr..." + longPath.substr(120 - 43)},
        {"a relative path keeps its first component and separator", "rel" + longPath.substr(4), 50,
         "rel/..." + longPath.substr(120 - 43)},
        {"no room for the beginning", longPath, 16, "..." + longPath.substr(120 - 13)},
        {"a last component longer than the room", longName, 10, "nnnnnnn..."},
        {"three or less", longPath, 3, "..."},
        {"two", longPath, 2, ".."},
        {"nothing", longPath, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TextPath p(c.path);
        uint8 out[256];
        EXPECT_EQ(PathToSizedString(p.p, c.max, out), mgNoErr);
        EXPECT_EQ(Text(out), c.want);
        EXPECT_LE(int32(out[0]), std::max(c.max, 0));
    }
}

TEST_F(ErrTextTest, PathMessagesNameThePathTheRootOrABadPath) {
    TextPath file("/usr/lib/x.vi");
    TextPath root("/");
    ASSERT_EQ(FDepth(root.p), 0);
    // This path is an allocated one, disposed of at the end of the test.
    FPath bad = FNotAPath(nullptr);
    ASSERT_NE(bad, nullptr);
    std::string deep = "/usr";
    while (deep.size() < 600) deep += "/component";
    TextPath tooLong(deep);
    const struct {
        const char *what;
        int32 index;
        FPath path;
        std::string want;
    } cases[] = {
        {"a path", 9, file.p, "/usr/lib/x.vi does not exist."},
        {"no components", 9, root.p, "top level does not exist."},
        {"not a path", 9, bad, "(bad path) does not exist."},
        {"every %p takes the text", 27, file.p, "/usr/lib/x.vi is an existing /usr/lib/x.vi."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8 out[256];
        PathMsg(kFDStringsID, c.index, c.path, out);
        EXPECT_EQ(Text(out), c.want);
    }
    uint8 out[256];
    PathMsg(kFDStringsID, 9, tooLong.p, out);
    const std::string message = Text(out);
    // 255 is the longest Pascal string. The text after the path takes 16 characters, so the path
    // is cut to 239.
    EXPECT_EQ(message.size(), 255u) << "the shortened path fills the message";
    EXPECT_EQ(message.substr(0, 7), "/usr...");
    EXPECT_EQ(message.substr(message.size() - 26), "/component does not exist.");
    FDisposePath(bad);
}

}  // namespace
