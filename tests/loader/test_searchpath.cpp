// Tests of the folders the loader searches: the VI search path with its
// default list and its "<foundvi>" entry, and the special folders with the
// "control.lib" folder.
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

#include "loader/searchpath.h"
#include "loader/vifind.h"

// Checks two pieces of global loader state, the search list and the special folders, by changing
// them through their setters and reading them back as text, as globals or through a look-up. Each
// test puts its state back at the end, since the state outlives the test.
QB_PLATFORM_TESTS(complete);

namespace {

std::vector<std::string> SearchPathTexts() {
    std::vector<std::string> out;
    for (int32 i = 0; i < VISearchPathCount(); i++) out.push_back(PathText(VISearchPathAt(i)));
    return out;
}

TEST(SearchPath, TheListAndItsFoundVIEntry) {
    ASSERT_EQ(ResetVISearchPath(), mgNoErr);
    EXPECT_EQ(SearchPathTexts(),
              (std::vector<std::string>{"/<topvi>/*", "/<foundvi>", "/<vilib>/*", "/<userlib>/*", "/<instrlib>/*"}));
    EXPECT_EQ(gFoundVIPathIndex, 1);
    EXPECT_FALSE(gFoundVIStar);
    // The default list has five entries, 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(VISearchPathAt(5), nullptr);
    EXPECT_EQ(VISearchPathAt(-1), nullptr);

    const struct {
        std::vector<std::string> entries;
        int32 index;
        bool star;
    } cases[] = {
        {{"/x", "/<foundvi>/*"}, 1, true},
        {{"/<FOUNDVI>"}, -1, false},
        {{"/x/<foundvi>", "/y"}, -1, false},
        {{}, -1, false},
    };
    for (const auto &c : cases) {
        std::vector<FPath> paths;
        for (const std::string &e : c.entries) {
            FPath p = nullptr;
            ASSERT_EQ(FTextToPath(e.data(), int32(e.size()), &p), mgNoErr);
            paths.push_back(p);
        }
        ASSERT_EQ(SetVISearchPath(paths.data(), int32(paths.size())), mgNoErr);
        // The list keeps copies.
        for (FPath p : paths) FDisposePath(p);
        EXPECT_EQ(SearchPathTexts(), c.entries);
        EXPECT_EQ(gFoundVIPathIndex, c.index);
        EXPECT_EQ(gFoundVIStar, c.star);
    }
    ASSERT_EQ(ResetVISearchPath(), mgNoErr);
}

TEST(SpecialFolders, AreKeptAsCopiesAndGiveControlLib) {
    // The octal prefix is the name's length: \011 is 9, for "<ctrllib>".
    const uint8 kLib[] = "\005<lib>", kCtrlLib[] = "\011<ctrllib>", kTopVI[] = "\007<topvi>";
    PathGuard out(FEmptyPath(nullptr));
    EXPECT_EQ(CtrlLibFromSetFolders(out), mgErrFileNotFound);
    PathGuard lib("/opt/qb"), ctl("/elsewhere/ctl");
    ASSERT_EQ(SetSpecialFolder(kLib, lib), mgNoErr);
    // With only "<lib>" set, the answer is that folder with "control.lib" appended; a "<ctrllib>"
    // folder, once set, wins and is given unchanged.
    ASSERT_EQ(CtrlLibFromSetFolders(out), mgNoErr);
    EXPECT_EQ(PathText(out), "/opt/qb/control.lib");
    ASSERT_EQ(SetSpecialFolder(kCtrlLib, ctl), mgNoErr);
    ASSERT_EQ(CtrlLibFromSetFolders(out), mgNoErr);
    EXPECT_EQ(PathText(out), "/elsewhere/ctl");
    // A null path unsets a folder.
    ASSERT_EQ(SetSpecialFolder(kCtrlLib, nullptr), mgNoErr);
    ASSERT_EQ(SetSpecialFolder(kLib, nullptr), mgNoErr);
    EXPECT_EQ(CtrlLibFromSetFolders(out), mgErrFileNotFound);

    // "<topvi>" is the top-level VI's folder, kept as a copy.
    {
        // The inner scope ends the source path's guard before the global is read.
        PathGuard top("/top");
        ASSERT_EQ(SetSpecialFolder(kTopVI, top), mgNoErr);
    }
    EXPECT_EQ(PathText(gTopLevelVIPath), "/top");
    ASSERT_EQ(SetSpecialFolder(kTopVI, nullptr), mgNoErr);
    EXPECT_EQ(gTopLevelVIPath, nullptr);

    const uint8 kEmpty[] = "";
    // A name of 32 characters is refused, like a null or empty one, even with a valid path.
    std::string longName = PStrOf(std::string(32, 'x'));
    EXPECT_EQ(SetSpecialFolder(nullptr, lib), mgErrArg);
    EXPECT_EQ(SetSpecialFolder(kEmpty, lib), mgErrArg);
    EXPECT_EQ(SetSpecialFolder(P(longName), lib), mgErrArg);
}

}  // namespace
