// Tests of the file dialog's recent folders: the lists read from and
// written back to the preference file, what is added and dropped, and the
// entries a dialog offers.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qbconfig_internal.h"
#include "platform/qbsort.h"
#include "shell/appsettings.h"
#include "shell/recentpaths.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/platformtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

void DisposeList(HObjList &list) {
    if (!list) return;
    while ((*list)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(list, 0)));
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
    list = nullptr;
}

// Each test gets a folder of its own holding the folders f1 .. f9, a VI
// library "lib.llb", a plain file "plain" and the preference file "prefs".
class RecentPaths : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 9; i++) mkdir(Folder(i).c_str(), 0700);
        ASSERT_EQ(WriteRsrcFile(fDir / "lib.llb", kVILibFileType, {}), mgNoErr);
        std::ofstream(fDir / "plain") << "x";
    }
    void TearDown() override {
        FDUnInitRecentPaths();  // empties the lists
        for (QBConfigSettings *s : {&gQBConfigSettings, &gQBConfigDefaults}) {
            if (s->editRecentPaths == s->execRecentPaths) s->execRecentPaths = nullptr;
            DisposeList(s->editRecentPaths);
            DisposeList(s->execRecentPaths);
        }
        char arg0[] = "quarbit", arg1[] = "-pref", arg2[] = "";
        char *argv[] = {arg0, arg1, arg2, nullptr};
        CfgInitWithAppFile(3, argv, "/nonexistent/folder/quarbit");
    }

    std::string Folder(int i) const { return fDir / ("f" + std::to_string(i)); }

    // Starts the preference store afresh from the preference file as it is.
    void OpenPrefs() {
        std::string file = fDir / "prefs", app = fDir / "quarbit";
        char arg0[] = "quarbit", arg1[] = "-pref";
        char *argv[] = {arg0, arg1, file.data(), nullptr};
        CfgInitWithAppFile(3, argv, app.c_str());
    }
    void WritePrefs(const std::string &lines) { std::ofstream(fDir / "prefs") << lines; }
    std::string PrefsText() const {
        std::ifstream in(fDir / "prefs");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The start-up of the lists from the preference file.
    void StartUp(const std::string &lines) {
        WritePrefs(lines);
        OpenPrefs();
        FDInitRecentPaths();
    }
    // Shut-down, then a new start-up from what it wrote.
    void Restart() {
        FDUnInitRecentPaths();
        OpenPrefs();
        FDInitRecentPaths();
    }

    // The texts of the list in use (flags pick it).
    static std::vector<std::string> List(int32 flags) {
        FDUseRecentPaths(flags);
        std::vector<std::string> texts;
        for (int32 i = 0; i < FDRecentPathCount(); i++) texts.push_back(PathText(FDRecentPathAt(i)));
        return texts;
    }
    int32 Add(const std::string &text) {
        PathGuard p(text);
        return FDAddRecentPath(p);
    }

    ScratchDir fDir;
};

// Without the keys the lists are empty, and a shut-down with nothing
// chosen writes nothing.
TEST_F(RecentPaths, NoKeysGiveEmptyListsAndNothingIsWritten) {
    StartUp("*other: 1\n");
    EXPECT_TRUE(List(0).empty());
    EXPECT_TRUE(List(kFDExecLists).empty());
    FDUnInitRecentPaths();
    EXPECT_EQ(PrefsText(), "*other: 1\n");
    EXPECT_EQ(access((fDir / "prefs.bak").c_str(), F_OK), -1);
}

// Both lists survive a restart, each with its own key, in order and with the
// kind of each entry.
TEST_F(RecentPaths, ListsRoundTripThroughThePreferenceFile) {
    StartUp("");
    FDUseRecentPaths(0);
    EXPECT_EQ(Add(Folder(1)), 1);
    EXPECT_EQ(Add(Folder(2)), 1);
    FDUseRecentPaths(kFDExecLists);
    EXPECT_EQ(Add(Folder(3)), 1);
    EXPECT_EQ(Add(fDir / "lib.llb"), 1);
    Restart();
    EXPECT_NE(PrefsText().find("editRecentPaths"), std::string::npos);
    EXPECT_EQ(List(0), (std::vector<std::string>{Folder(1), Folder(2)}));
    EXPECT_EQ(List(kFDExecLists), (std::vector<std::string>{Folder(3), fDir / "lib.llb"}));
    EXPECT_EQ(FDRecentPathKind(0), kRecentFolder);
    EXPECT_EQ(FDRecentPathKind(1), kVILibFileType);

    // Unchanged lists are not written again.
    const std::string before = PrefsText();
    WritePrefs(before + "*marker: 1\n");
    FDUnInitRecentPaths();
    EXPECT_EQ(PrefsText(), before + "*marker: 1\n");
}

// A stored folder deleted since the last run is dropped as the list is read,
// and the shorter list is stored at shut-down.
TEST_F(RecentPaths, AVanishedFolderIsDroppedAndTheListStoredAgain) {
    StartUp("quarbit.editRecentPaths: \"" + Folder(1) + ":" + Folder(2) + ":" + (fDir / "plain") + "\"\n");
    EXPECT_EQ(List(0), (std::vector<std::string>{Folder(1), Folder(2)})) << "a plain file is no recent folder";
    rmdir(Folder(1).c_str());
    Restart();
    EXPECT_EQ(List(0), (std::vector<std::string>{Folder(2)}));
    Restart();
    EXPECT_EQ(List(0), (std::vector<std::string>{Folder(2)}));
    EXPECT_EQ(PrefsText().find(Folder(1)), std::string::npos) << PrefsText();
}

// Adding: once per path; the eighth distinct folder drops the oldest; what is
// neither a folder nor a VI library, or has no components, is not added and
// drops nothing.
TEST_F(RecentPaths, AddKeepsSevenDistinctEntriesOldestFirst) {
    StartUp("");
    FDUseRecentPaths(0);
    EXPECT_EQ(Add(Folder(1)), 1);
    EXPECT_EQ(Add(Folder(1)), 0);
    for (int i = 2; i <= 7; i++) EXPECT_EQ(Add(Folder(i)), 1);
    EXPECT_EQ(FDRecentPathCount(), kMaxRecentPaths);
    EXPECT_EQ(Add(fDir / "missing"), 0);
    EXPECT_EQ(Add(fDir / "plain"), 0);
    EXPECT_EQ(Add("/"), 0);
    EXPECT_EQ(List(0).front(), Folder(1)) << "a refused path drops nothing";
    EXPECT_EQ(Add(Folder(8)), 1);
    std::vector<std::string> expected;
    for (int i = 2; i <= 8; i++) expected.push_back(Folder(i));
    EXPECT_EQ(List(0), expected);
    EXPECT_TRUE(List(kFDExecLists).empty()) << "the other list is untouched";
}

// Removing every entry during a run removes the key at shut-down.
TEST_F(RecentPaths, EmptiedListRemovesItsKey) {
    StartUp("quarbit.editRecentPaths: \"" + Folder(1) + ":" + Folder(2) + "\"\nquarbit.execRecentPaths: \"" + Folder(3) +
            "\"\n");
    FDUseRecentPaths(0);
    EXPECT_EQ(FDRemoveRecentPath(2), 0);
    EXPECT_EQ(FDRemoveRecentPath(-1), 0);
    EXPECT_EQ(FDRemoveRecentPath(0), 1);
    EXPECT_EQ(List(0), (std::vector<std::string>{Folder(2)}));
    EXPECT_EQ(FDRemoveRecentPath(0), 1);
    EXPECT_EQ(FDRecentPathAt(0), nullptr);
    FDUnInitRecentPaths();
    EXPECT_EQ(PrefsText().find("editRecentPaths"), std::string::npos);
    EXPECT_NE(PrefsText().find("execRecentPaths"), std::string::npos);
}

// A dialog without navigation offers none; one that does not open VI
// libraries offers only the folders.
TEST_F(RecentPaths, DialogsOfferTheEntriesTheirFlagsAllow) {
    StartUp("");
    FDUseRecentPaths(0);
    Add(Folder(1));
    Add(fDir / "lib.llb");
    Add(Folder(2));
    const struct {
        int32 flags;
        std::vector<int32> indices;
    } cases[] = {
        {0, {}},
        {kFDOpenVILibs, {}},
        {kFDNavigate, {0, 2}},
        {kFDNavigate | kFDOpenVILibs, {0, 1, 2}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FDUsableRecentPaths(c.flags), int32(c.indices.size())) << c.flags;
        std::vector<int32> got;
        for (int32 n = 0; FDUsableRecentPathIndex(n) >= 0; n++) got.push_back(FDUsableRecentPathIndex(n));
        EXPECT_EQ(got, c.indices) << c.flags;
    }
}

}  // namespace
