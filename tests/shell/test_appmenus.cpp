// The application's menus built at start-up from the program's resources
// and from an installation folder of the test's own: trimming, the bars'
// wiring, the picture and object help menus, and the menus filled from the
// help, project and wizard folders.
#include "graphics/image.h"
#include "shell/appmenus.h"
#include "windows/palmenu_internal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exec/virecbits.h"
#include "platform/qbmemory.h"
#include "windows/listmenugroups.h"
#include "tests/shell/appmenustest.h"

QB_PLATFORM_TESTS(complete);

namespace {

namespace fs = std::filesystem;

std::vector<int32> Commands(int32 id) {
    std::vector<int32> out;
    MenuHandle m = GetMenuByID(id);
    for (int32 i = 1; m && i <= MCountItems(m); i++) {
        MenuItemInfo info{};
        MGetItemInfo(m, i, &info);
        out.push_back(info.command);
    }
    return out;
}
MenuHandle SubMenu(MenuHandle m, int32 item) { return ProgramMenusTest::Info(m, item).subMenu; }
std::string ItemPathName(MenuHandle m, int32 item) {
    HandleSlot slot{};
    if (MGetItemData(m, item, &slot, 4) != 4) return "";
    uint8 name[256];
    return FNamePtr(reinterpret_cast<FPath>(slot.get()), name) == mgNoErr ? PStrText(name) : "";
}

void Write(const fs::path &p, const std::string &bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The program's menus over an installation folder of the test's own (its
// "help", "project" and "wizard" folders), files typed by their extension.
class AppMenus : public ProgramMenusTest {
public:
    void SetUp() override {
        ProgramMenusTest::SetUp();
        for (int32 i = 0; i < 2; i++)
            if (RGet(AppFile(), FourCC("EXTL"), i * 2, &extLists_[i]) == mgNoErr) RDetach(extLists_[i]);
        FSetResExt(extLists_[0], extLists_[1]);
        char tmpl[] = "/tmp/qbappmenusXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "help");
        fs::create_directories(dir_ / "project");
        const std::string text = dir_.string();
        ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &gQBConfigSettings.libDir), mgNoErr);
    }
    void TearDown() override {
        ProgramMenusTest::TearDown();
        FSetResExt(nullptr, nullptr);
        for (UHandle h : extLists_)
            if (h) AZDisposeHandle(h);
        fs::remove_all(dir_);
    }

    UHandle extLists_[2] = {};
    fs::path dir_;
};

TEST(MatchSkipPattern, IsCaseBlindAndNeverBacktracks) {
    const struct {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"abc", "a*c", true},          {"abcbc", "a*c", false},       // '*' stops at the first c
        {"help.gid", "*.gid", true},   {"HELP.GID", "*.gid", true},   {"help.gidx", "*.gid", false},
        {"abc", "a?c", true},          {"ac", "a?c", false},          {"lib", "LIB", true},
        {"", "", true},                {"a", "", false},              {"", "a", false},
        {"anything", "*", true},       {"a.b.gid", "*.gid", false},   // the first '.' is taken
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(MatchSkipPattern(P(PStrOf(c.name)), P(PStrOf(c.pattern))), c.match);
    }
}

TEST(FixFileNameForMenu, DotsAndTheLiteralPrefix) {
    const std::string longName(255, 'n');
    const struct {
        std::string name;
        int32 dots;
        std::string want;
    } cases[] = {
        {"Run Me.vi", 1, "__Run Me..."},   {"Run Me.VI", 1, "__Run Me..."},
        {"Guide.Hlp", 1, "__Guide..."},    {"notes", 1, "__notes..."},
        {"Folder", 0, "__Folder"},         {"a.vi", 0, "__a.vi"},
        {longName, 1, "__" + std::string(200, 'n') + "..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        uint8 out[256];
        FixFileNameForMenu(P(PStrOf(c.name)), out, c.dots);
        EXPECT_EQ(PStrText(out), c.want);
    }
}

// The resource menus keep only what the run-time system offers; with
// simplePopups on, less (the Operate menu only Run).
TEST_F(AppMenus, TrimmingByCommandWithAndWithoutSimplePopups) {
    const struct {
        int32 menu;
        std::vector<int32> normal, simple;
    } cases[] = {
        {10, {2, 3, 4, 12, 14, 21, 24}, {2, 3, 4, 12, 14, 24}},
        {11, {4, 5, 6, 7, 8, 10, 11, 19}, {4, 5, 6, 7, 8, 10, 11}},
        {12, {1, 3, 4, 5, 6, 8, 10}, {1}},
        {13, {2, 7, 13, 14}, {7, 13}},
        // No help file, no help document: the online items and the help
        // documents' separator go.
        {18, {1, 4, 7, 10}, {1, 4, 10}},
        {21, {}, {}},
        // Find Next and Find Previous go, Import and Export Clipboard take
        // the Edit menu's commands.
        {14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11}},
        {15, {3}, {3}},
    };
    for (int32 simple : {0, 1}) {
        SCOPED_TRACE(simple ? "simple" : "normal");
        gQBConfigSettings.simplePopups = simple;
        ASSERT_EQ(InitAppMenus(), mgNoErr);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.menu);
            EXPECT_EQ(Commands(c.menu), simple ? c.simple : c.normal);
        }
        EXPECT_EQ(Names(GetMenuByID(12))[0], "Run");
        EXPECT_EQ(Names(GetMenuByID(18)).back(), "About...");
        DisposeAppMenus();
    }
}

// The bars carry their menus; the Operate menu's Data Logging item the
// data-logging submenu; the empty project folder takes the Project menu
// out of the panel bar.
TEST_F(AppMenus, BarsAndSubmenus) {
    ASSERT_EQ(InitAppMenus(), mgNoErr);
    const struct {
        int32 bar;
        std::vector<int32> subs;
    } bars[] = {
        {2, {15, 14, 18}},
        {5, {15, 14, 12, 18}},
        {4, {10, 11, 12, 13, 18}},
    };
    for (const auto &b : bars) {
        SCOPED_TRACE(b.bar);
        MenuHandle bar = GetMenuByID(b.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE((*bar)->isMenuBar);
        std::vector<int32> subs;
        for (int32 i = 1; i <= MCountItems(bar); i++) subs.push_back(MGetMenuID(SubMenu(bar, i)));
        EXPECT_EQ(subs, b.subs);
    }
    MenuHandle operate = GetMenuByID(12);
    EXPECT_EQ(SubMenu(operate, MGetCommandItem(operate, 6)), GetMenuByID(25));
    EXPECT_EQ(Names(GetMenuByID(25)), (std::vector<std::string>{"Log...", "Retrieve...", "Purge Data...",
                                                               "Change Log File Binding...",
                                                               "Clear Log File Binding"}));
    EXPECT_EQ(DefaultMenuBar(0), GetMenuByID(2));
    EXPECT_EQ(DefaultMenuBar(1), GetMenuByID(5));
    EXPECT_EQ(DefaultMenuBar(2), GetMenuByID(4));
}

// The picture menus name their items from their lists; the object help
// menus carry the graph pop-ups' menus.
TEST_F(AppMenus, PictureAndObjectHelpMenus) {
    // The icons need the image table; the menus holding them go first.
    struct Images {
        Images() { IInit(16); }
        ~Images() {
            DisposeAppMenus();
            IFinish();
        }
    } images;
    ASSERT_EQ(InitAppMenus(), mgNoErr);
    const struct {
        int32 id, count;
        std::string first;
    } pictures[] = {
        {47, 20, "No Marker"}, {43, 3, "Strip Chart"}, {79, 9, "No Hairs"}, {91, 6, "Zoom Rectangle"},
        {94, 6, "Line"}, {95, 9, "No Bars"}, {58, 4, "No Interpolation"},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.id);
        MenuHandle m = GetMenuByID(p.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(MCountItems(m), p.count);
        uint8 name[256];
        MGetItemName(m, 1, name);
        EXPECT_EQ(PStrText(name), p.first);
        MenuItemInfo last{};
        MGetItemInfo(m, p.count, &last);
        EXPECT_EQ(last.command, p.count);
    }
    // Items name the look they choose; the point styles not used (items 2
    // to 4) have neither name nor picture, every other point and hair style
    // shows its icon.
    const struct {
        int32 id, item;
        std::string name;
        bool picture;
    } items[] = {
        {47, 1, "No Marker", true}, {47, 2, "", false}, {47, 4, "", false}, {47, 5, "Circle", true},
        {47, 14, "Dot", true},      {47, 20, "Small Square", true},        {79, 1, "No Hairs", true},
        {79, 9, "Full Cross", true}, {91, 4, "Undo Zoom", false},          {43, 3, "Sweep Chart", false},
        {95, 4, "Vertical Lines", false}, {95, 9, "Horizontal Bars", false}, {94, 3, "Line and Points", false},
    };
    for (const auto &c : items) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.item));
        MenuHandle m = GetMenuByID(c.id);
        ASSERT_NE(m, nullptr);
        uint8 name[256];
        MGetItemName(m, c.item, name);
        EXPECT_EQ(PStrText(name), c.name);
        const PItemRec *rec = PMenuItem(m, c.item);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->image != 0, c.picture);
    }
    const struct {
        int32 parent, item, sub;
    } hooked[] = {{71, 1, 94}, {71, 2, 47}, {71, 5, 95}, {71, 7, 58}, {80, 1, 79}, {80, 2, 47}};
    for (const auto &h : hooked) {
        SCOPED_TRACE(std::to_string(h.parent) + "/" + std::to_string(h.item));
        MenuHandle sub = SubMenu(GetMenuByID(h.parent), h.item);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(MCountItems(sub), MCountItems(GetMenuByID(h.sub)));
    }
    MenuHandle scale = GetMenuByID(70);
    EXPECT_EQ(SubMenu(scale, 3), GetMenuByID(59));
    for (int32 id : {64, 72, 82, 117}) EXPECT_NE(GetMenuByID(id), nullptr) << id;
    EXPECT_EQ(gActiveMenus[64], 3);
}

// The project folder's VIs, sorted, their ".vi" made "..."; names
// beginning with '_' left out; a description file names its entry; a
// subfolder becomes a submenu; a link back to an ancestor is not followed.
TEST_F(AppMenus, ProjectFolderItems) {
    const fs::path project = dir_ / "project";
    Write(project / "zeta.vi", "");
    Write(project / "alpha.vi", "");
    Write(project / "_private.vi", "");
    Write(project / "_tools" / "tool.vi", "");
    Write(project / "readme", "not a VI");
    Write(project / "long.vi", "");
    Write(project / "long.txt", std::string(300, 'x'));  // no line end, over 200 bytes
    Write(project / "ctl.vi", "");
    Write(project / "ctl.txt", std::string("control\x01\t \n", 11));
    Write(project / "loop" / "inner.vi", "");
    fs::create_directory_symlink(project / "loop", project / "loop" / "again");
    fs::create_directory_symlink(project, project / "loop" / "top");
    Write(dir_ / "wizard" / "magic.vi", "");
    Write(project / "damaged.vpk", "not a library at all, long enough to hold a header........");

    ASSERT_EQ(InitAppMenus(), mgNoErr);
    MenuHandle menu = GetMenuByID(21);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> want = {"alpha...", "control...", "loop", std::string(200, 'x') + "...",
                                           "zeta..."};
    EXPECT_EQ(Names(menu), want);
    EXPECT_EQ(ItemPathName(menu, 1), "alpha.vi");
    MenuHandle loop = SubMenu(menu, 3);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(Names(loop), (std::vector<std::string>{"inner..."})) << "the links back are not followed";
    intptr_t flags = 0;
    MGetUserInfo(loop, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, kFolderMenuVIs);
    uint8 tag[256];
    MGetLItemTag(menu, 1, tag);
    EXPECT_EQ(PStrText(tag), "APP_USER_PROJECT_VIS");
    EXPECT_EQ(MGetLItemGroupCount(menu, 1), 5);
    // The panel bar keeps its Project menu; the wizard sits in the File menu.
    MenuHandle bar = GetMenuByID(4);
    EXPECT_EQ(SubMenu(bar, 4), menu);
    const std::vector<std::string> file = Names(GetMenuByID(10));
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[2], "magic...");
}

// The help folder's documents: ".hlp" files by name or description, the
// skip list's names and patterns left out, and a description that does not
// end in ".hlp" giving no item.
TEST_F(AppMenus, HelpFolderDocuments) {
    const fs::path help = dir_ / "help";
    Write(help / "guide.hlp", "");
    Write(help / "manual.hlp", "");
    Write(help / "manual.txt", "The Manual\n");
    Write(help / "info.hlp", "");
    Write(help / "info.txt", "Info Book.hlp  \n");
    Write(help / "qbhelp.hlp", "");
    Write(help / "index.gid", "");
    Write(help / "notes.doc", "");
    Write(help / "topics" / "inner.hlp", "");

    ASSERT_EQ(InitAppMenus(), mgNoErr);
    MenuHandle menu = GetMenuByID(18);
    const std::vector<std::string> names = Names(menu);
    const std::vector<std::string> want = {"Show Help", "-", "Online Help for %p", "-", "Info Book...", "guide...",
                                           "topics", "About..."};
    EXPECT_EQ(names, want);
    const int32 separator = MGetCommandItem(menu, 9);
    ASSERT_EQ(separator, 4);
    EXPECT_EQ(MGetLItemGroupCount(menu, separator), 4);
    MenuHandle topics = SubMenu(menu, 7);
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(Names(topics), (std::vector<std::string>{"inner..."}));
    intptr_t flags = 0;
    MGetUserInfo(topics, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, kFolderMenuHelpDocs);
}

// A VI's window title names its item unless a description file does, a
// title whose length runs past its resource is not read; a library gives
// its top-level VIs, each item's path the member's; a library that cannot
// be read gives nothing.
TEST_F(AppMenus, VITitlesAndLibraries) {
    const fs::path project = dir_ / "project";
    const auto bytes = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    ASSERT_EQ(WriteRsrcFile((project / "titled.vi").string(), kRsrcKindQBIN,
                            {{kRsrcKindTITL, 0, "", bytes(PStrOf("Nice Title"))}}),
              mgNoErr);
    ASSERT_EQ(WriteRsrcFile((project / "damaged.vi").string(), kRsrcKindQBIN,
                            {{kRsrcKindTITL, 0, "", bytes(std::string("\xC8short"))}}),
              mgNoErr);
    ASSERT_EQ(WriteLibrary((project / "tools.vpk").string(),
                           {{"b.vi", kRsrcKindQBIN, kVILibTopLevel, {}}, {"a.vi", kRsrcKindQBIN, kVILibTopLevel, {}},
                            {"helper.vi", kRsrcKindQBIN, 0, {}}}),
              mgNoErr);
    Write(project / "broken.vpk", std::string(64, 'z'));

    ASSERT_EQ(InitAppMenus(), mgNoErr);
    MenuHandle menu = GetMenuByID(21);
    EXPECT_EQ(Names(menu), (std::vector<std::string>{"Nice Title...", "a...", "b...", "damaged..."}));
    EXPECT_EQ(ItemPathName(menu, 2), "a.vi");
    HandleSlot slot{};
    ASSERT_EQ(MGetItemData(menu, 2, &slot, 4), 4);
    uint8 folder[256];
    ASSERT_EQ(FPathComponent(reinterpret_cast<FPath>(slot.get()), FDepth(reinterpret_cast<FPath>(slot.get())) - 2,
                             folder),
              mgNoErr);
    EXPECT_EQ(PStrText(folder), "tools.vpk") << "a member's path is the library's and its name";
}

}  // namespace
