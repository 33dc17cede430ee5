// Tests of the application's special folders: the library, temporary and
// default folders decided from the preferences and the defaults, the
// folders by kind and their accessors, pseudo paths, temporary names and
// the copying and comparing of path lists.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "loader/loadhooks.h"
#include "loader/vifind.h"
#include "platform/qbconfig_internal.h"
#include "platform/qbsort.h"
#include "shell/appsettings.h"
#include "shell/folders.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/platformtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// An empty path list holding copies of the paths the texts name; disposes of
// the list and its paths.
struct PathList {
    HObjList list = reinterpret_cast<HObjList>(AZNewHClr(int32(offsetof(ObjList, items))));
    explicit PathList(const std::vector<std::string> &texts = {}) {
        for (const std::string &t : texts) {
            FPath p = nullptr;
            EXPECT_EQ(FTextToPath(t.data(), int32(t.size()), &p), mgNoErr);
            EXPECT_EQ(HObjListInsert(list, p, (*list)->count), mgNoErr);
        }
    }
    ~PathList() {
        while ((*list)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(list, 0)));
        AZDisposeHandle(reinterpret_cast<UHandle>(list));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int32 i = 0; i < (*list)->count; i++) texts.push_back(PathText(static_cast<FPath>((*list)->items[i])));
        return texts;
    }
    operator HObjList() const { return list; }
};

FPath MakeAbs(std::initializer_list<const char *> comps) {
    FPath p = FMakePath(nullptr, kPathAbs, nullptr);
    for (const char *c : comps) EXPECT_EQ(FAppendName(p, TempCToPStr(c)), mgNoErr);
    return p;
}

void DisposeFolders(QBConfigSettings &s) {
    for (FPath *p : {&s.libDir, &s.tmpDir, &s.defaultDir, &s.menusDir, &s.viLibDir, &s.ctrlLibDir, &s.helpDir,
                     &s.projectDir, &s.rtMenusDir}) {
        if (*p) FDisposePath(*p);
        *p = nullptr;
    }
}

// Each test gets a folder of its own: "app" stands for the executable's
// folder (the default library folder), "prefs" is the preference file. The
// settings start empty, with the defaults start-up builds: the library
// folder, "/tmp" and the working folder.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        fSettings = gQBConfigSettings;
        fDefaults = gQBConfigDefaults;
        gQBConfigSettings = {};
        gQBConfigDefaults = {};
        mkdir((fDir / "app").c_str(), 0700);
        gQBConfigDefaults.libDir = NewPath(fDir / "app");
        gQBConfigDefaults.tmpDir = NewPath("/tmp");
        fTop = gTopLevelVIPath;
        gTopLevelVIPath = nullptr;
        Prefs("");
    }
    void TearDown() override {
        DisposeFolders(gQBConfigSettings);
        DisposeFolders(gQBConfigDefaults);
        gQBConfigSettings = fSettings;
        gQBConfigDefaults = fDefaults;
        if (gTopLevelVIPath) FDisposePath(gTopLevelVIPath);
        gTopLevelVIPath = fTop;
        char arg0[] = "quarbit", arg1[] = "-pref", arg2[] = "";
        char *argv[] = {arg0, arg1, arg2, nullptr};
        CfgInitWithAppFile(3, argv, "/nonexistent/folder/quarbit");
    }

    // Starts the preference store afresh from the lines given.
    void Prefs(const std::string &lines) {
        std::ofstream(fDir / "prefs") << lines;
        std::string file = fDir / "prefs", app = fDir / "app/quarbit";
        char arg0[] = "quarbit", arg1[] = "-pref";
        char *argv[] = {arg0, arg1, file.data(), nullptr};
        CfgInitWithAppFile(3, argv, app.c_str());
    }
    // FInitPaths on an empty settings record, with the preferences given.
    MgErr InitWith(const std::string &lines) {
        DisposeFolders(gQBConfigSettings);
        Prefs(lines);
        return FInitPaths();
    }
    std::string Lib() { return fDir / "app"; }

    ScratchDir fDir;
    QBConfigSettings fSettings, fDefaults;
    FPath fTop = nullptr;
};

std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// The three folders from the preferences, or from the defaults where a
// preference names nothing usable; the default folder is taken unchecked.
TEST_F(Folders, InitPathsTakesPreferencesThatNameFoldersElseTheDefaults) {
    mkdir((fDir / "lib2").c_str(), 0700);
    mkdir((fDir / "tmp2").c_str(), 0700);
    std::ofstream(fDir / "afile") << "x";
    const struct {
        std::string prefs, lib, tmp, def;
    } cases[] = {
        {"", Lib(), "/tmp", Cwd()},
        {"*libdir: " + (fDir / "lib2") + "\n*tmpdir: " + (fDir / "tmp2") + "\n*defaultdir: /no/such/dir\n",
         fDir / "lib2", fDir / "tmp2", "/no/such/dir"},
        {"*libdir: " + (fDir / "missing") + "\n*tmpdir: " + (fDir / "afile") + "\n", Lib(), "/tmp", Cwd()},
        {"*libdir: " + (fDir / "afile") + "\n*tmpdir: " + (fDir / "missing") + "\n", Lib(), "/tmp", Cwd()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefs);
        ASSERT_EQ(InitWith(c.prefs), mgNoErr);
        PathGuard out(FEmptyPath(nullptr));
        ASSERT_EQ(FLibDir(out), mgNoErr);
        EXPECT_EQ(PathText(out), c.lib);
        ASSERT_EQ(FTmpDir(out), mgNoErr);
        EXPECT_EQ(PathText(out), c.tmp);
        ASSERT_EQ(FDefaultDir(out), mgNoErr);
        EXPECT_EQ(PathText(out), c.def);
    }
}

// Folders set already stay; a temporary folder that is gone is decided again.
TEST_F(Folders, InitPathsKeepsSetFoldersButReplacesAVanishedTemporaryFolder) {
    mkdir((fDir / "gone").c_str(), 0700);
    gQBConfigSettings.libDir = NewPath("/elsewhere/lib");
    gQBConfigSettings.defaultDir = NewPath("/elsewhere/default");
    gQBConfigSettings.tmpDir = NewPath(fDir / "gone");
    rmdir((fDir / "gone").c_str());
    Prefs("*libdir: /tmp\n*defaultdir: /tmp\n");
    ASSERT_EQ(FInitPaths(), mgNoErr);
    EXPECT_EQ(PathText(gQBConfigSettings.libDir), "/elsewhere/lib");
    EXPECT_EQ(PathText(gQBConfigSettings.defaultDir), "/elsewhere/default");
    EXPECT_EQ(PathText(gQBConfigSettings.tmpDir), "/tmp");
}

// No library folder anywhere is an error; asking for the missing library or
// temporary folder afterwards is a broken invariant. No default folder
// gives the empty path.
TEST_F(Folders, MissingFoldersAreErrorsAndRequiredOnesBrokenInvariants) {
    ASSERT_EQ(FTextToPath((fDir / "nolib").c_str(), int32((fDir / "nolib").size()), &gQBConfigDefaults.libDir),
              mgNoErr);
    ASSERT_EQ(FTextToPath((fDir / "notmp").c_str(), int32((fDir / "notmp").size()), &gQBConfigDefaults.tmpDir),
              mgNoErr);
    EXPECT_NE(InitWith(""), mgNoErr);
    EXPECT_EQ(gQBConfigSettings.libDir, nullptr);
    EXPECT_EQ(gQBConfigSettings.tmpDir, nullptr);
    EXPECT_EQ(PathText(gQBConfigDefaults.tmpDir), "/tmp") << "the default is made /tmp again";
    PathGuard out(NewPath("/x"));
    {
        ContinueAfterAssert go;
        EXPECT_NE(FLibDir(out), mgNoErr);
        EXPECT_NE(FTmpDir(out), mgNoErr);
        EXPECT_EQ(FTmpName("qbtr%ld.rsc", nullptr), nullptr);
    }
    EXPECT_EQ(PathText(out), "/x");
    EXPECT_EQ(FGetSpecialDir(kVILibDir, out), mgErrArg);
    EXPECT_EQ(FGetSpecialDir(kLibDir, out), mgErrArg);

    DisposeFolders(gQBConfigSettings);
    ASSERT_EQ(FDefaultDir(out), mgNoErr);
    EXPECT_TRUE(FIsEmptyPath(out));
}

// Every kind of special folder, with the named accessors that give the same.
TEST_F(Folders, EachKindIsItsFolderAndTheAccessorsAgree) {
    ASSERT_EQ(InitWith(""), mgNoErr);
    gTopLevelVIPath = NewPath("/vis/top");
    EnvGuard vxi("VXIPNPPATH", nullptr);
    const std::string lib = Lib();
    const struct {
        int32 kind;
        std::string text;
        MgErr (*accessor)(FPath);
    } cases[] = {
        {kMenusDir, lib + "/menus", FMenusDir},   {kVILibDir, lib + "/vi.lib", FVILibDir},
        {kCtrlLibDir, lib + "/control.lib", FCtrlLibDir}, {kHelpDir, lib + "/help", FHelpDir},
        {kProjectDir, lib + "/project", FProjectDir}, {kLibDir, lib, FLibDir},
        {kTopVIDir, "/vis/top", nullptr},          {kInstrLibDir, lib + "/instr.lib", nullptr},
        {kUserLibDir, lib + "/user.lib", nullptr}, {kVXIPnPDir, "/opt/vxipnp/sun", nullptr},
        {kVXIPnPGDir, "/opt/vxipnp/gsun", nullptr}, {kRTMenusDir, lib + "/rtmenus", nullptr},
        {12, "/untouched", nullptr},               {-1, "/untouched", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        PathGuard out(NewPath("/untouched"));
        ASSERT_EQ(FGetSpecialDir(c.kind, out), mgNoErr);
        EXPECT_EQ(PathText(out), c.text);
        if (!c.accessor) continue;
        PathGuard again(FEmptyPath(nullptr));
        ASSERT_EQ(c.accessor(again), mgNoErr);
        EXPECT_EQ(PathText(again), c.text);
    }
    EnvGuard vxi2("VXIPNPPATH", "/my/vxi");
    PathGuard out(FEmptyPath(nullptr));
    ASSERT_EQ(FGetSpecialDir(kVXIPnPGDir, out), mgNoErr);
    EXPECT_EQ(PathText(out), "/my/vxi/gsun");
    ASSERT_EQ(FResDir(out), mgNoErr);
    PathGuard app(FEmptyPath(nullptr));
    ASSERT_EQ(FAppPath(app), mgNoErr);
    EXPECT_EQ(PathText(out), PathText(app));
}

// The subfolders follow a change of the library folder; the menus folder is
// decided once (from the preference when it names a folder) and then kept.
TEST_F(Folders, SubfoldersFollowTheLibraryFolderButTheMenusFolderIsKept) {
    mkdir((fDir / "mymenus").c_str(), 0700);
    ASSERT_EQ(InitWith("*menusDir: " + (fDir / "mymenus") + "\n"), mgNoErr);
    PathGuard out(FEmptyPath(nullptr));
    ASSERT_EQ(FMenusDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), fDir / "mymenus");
    ASSERT_EQ(FVILibDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), Lib() + "/vi.lib");

    ASSERT_EQ(FTextToPath("/new/lib", 8, &gQBConfigSettings.libDir), mgNoErr);
    ASSERT_EQ(FVILibDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), "/new/lib/vi.lib");
    ASSERT_EQ(FGetSpecialDir(kInstrLibDir, out), mgNoErr);
    EXPECT_EQ(PathText(out), "/new/lib/instr.lib");
    ASSERT_EQ(FMenusDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), fDir / "mymenus");
}

// Pseudo paths by their first component, letter case ignored; everything
// else stays as it was.
TEST_F(Folders, PseudoPathsBecomeTheirFolders) {
    ASSERT_EQ(InitWith(""), mgNoErr);
    const std::string lib = Lib();
    const struct {
        FPath given;
        bool converted;
        std::string result;
    } cases[] = {
        {MakeAbs({"<VILIB>", "a", "b.vi"}), true, lib + "/vi.lib/a/b.vi"},
        {MakeAbs({"<vilib>"}), true, lib + "/vi.lib"},
        {MakeAbs({"<menus>", "m.rtm"}), true, lib + "/menus/m.rtm"},
        {MakeAbs({"<userlib>", "*"}), true, lib + "/user.lib/*"},
        {MakeAbs({"<instrlib>", "x"}), true, lib + "/instr.lib/x"},
        {MakeAbs({"<helpdir>", "h.hlp"}), true, lib + "/help/h.hlp"},
        {MakeAbs({"<LibDir>", "x"}), true, lib + "/x"},
        {MakeAbs({"<rtmenudi", "x"}), true, lib + "/rtmenus/x"},
        {MakeAbs({"<rtmenudir>", "x"}), false, "/<rtmenudir>/x"},
        {MakeAbs({"<topvi>", "*"}), false, "/<topvi>/*"},
        {MakeAbs({"<foundvi>"}), false, "/<foundvi>"},
        {MakeAbs({"<vilib>x"}), false, "/<vilib>x"},
        {NewPath("<vilib>/a"), false, "<vilib>/a"},
        {MakeAbs({}), false, "/"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PseudoPathToPath(c.given, 0), c.converted) << c.result;
        EXPECT_EQ(PathText(c.given), c.result);
        FDisposePath(c.given);
    }
    // "<topvi>" once a top-level VI was opened; the loader asks through its
    // shell services.
    gTopLevelVIPath = NewPath("/vis");
    LoaderShellScope shell{LoaderShellServices{}};
    ShellInstallLoaderFolders();
    PathGuard top(MakeAbs({"<topvi>", "sub", "x.vi"}));
    EXPECT_TRUE(gLoaderShellServices.pseudoPathToPath(top));
    EXPECT_EQ(PathText(top), "/vis/sub/x.vi");
    PathGuard ctl(FEmptyPath(nullptr));
    ASSERT_EQ(gLoaderShellServices.ctrlLibDir(ctl), mgNoErr);
    EXPECT_EQ(PathText(ctl), lib + "/control.lib");
}

// A temporary name is the pattern in the temporary folder with the process
// id and random digits in place of "%ld"; two names differ.
TEST_F(Folders, TemporaryNamesAreUnforeseeable) {
    mkdir((fDir / "tmp").c_str(), 0700);
    ASSERT_EQ(InitWith("*tmpdir: " + (fDir / "tmp") + "\n"), mgNoErr);
    FPath a = FTmpName("qbtr%ld.rsc", nullptr);
    ASSERT_NE(a, nullptr);
    PathGuard ga(a);
    const std::string pid = std::to_string(getpid());
    const std::regex form(fDir / "tmp" + "/qbtr" + pid + "-[0-9a-f]{16}\\.rsc");
    EXPECT_TRUE(std::regex_match(PathText(a), form)) << PathText(a);

    FPath given = NewPath("/somewhere/else");
    FPath b = FTmpName("qbtr%ld.rsc", given);
    ASSERT_EQ(b, given) << "the path given is reused";
    PathGuard gb(b);
    EXPECT_TRUE(std::regex_match(PathText(b), form));
    EXPECT_NE(PathText(a), PathText(b));

    FPath pct = FTmpName("100%%-%ld", nullptr);
    ASSERT_NE(pct, nullptr);
    PathGuard gp(pct);
    EXPECT_TRUE(std::regex_match(PathText(pct), std::regex(fDir / "tmp" + "/100%-" + pid + "-[0-9a-f]{16}")));
}

// A pattern with another directive or too long a name, or a failing random
// source, gives no name (and disposes of the path given).
TEST_F(Folders, TemporaryNamesFailRatherThanBeGuessable) {
    ASSERT_EQ(InitWith(""), mgNoErr);
    const std::string tooLong = std::string(240, 'x') + "%ld";
    for (const char *pattern : {"qb%s.rsc", "qb%d.rsc", "qb%l", "", tooLong.c_str()})
        EXPECT_EQ(FTmpName(pattern, NewPath("/given")), nullptr) << pattern;
    EXPECT_EQ(FTmpName(nullptr, nullptr), nullptr);
    FSysFailNth(1, EIO, kSysGetrandom);
    EXPECT_EQ(FTmpName("qbtr%ld.rsc", NewPath("/given")), nullptr);
    FSysDisarm();
}

// The platform's library and temporary folders are its own until the
// folders are decided, then the application's.
TEST_F(Folders, ThePlatformAsksForTheDecidedFolders) {
    char buf[kFMaxPathText];
    PathGuard out(FEmptyPath(nullptr)), app(FEmptyPath(nullptr));
    ASSERT_EQ(FAppPath(app), mgNoErr);
    ASSERT_EQ(LibDirForPlatform(out), mgNoErr);
    EXPECT_EQ(PathText(out), PathText(app));
    {
        EnvGuard tmp("TMPDIR", "/var/tmp");
        ASSERT_EQ(TmpDirForPlatform(buf, sizeof buf), mgNoErr);
        EXPECT_STREQ(buf, "/var/tmp");
    }
    mkdir((fDir / "tmp").c_str(), 0700);
    ASSERT_EQ(InitWith("*tmpdir: " + (fDir / "tmp") + "\n"), mgNoErr);
    ASSERT_EQ(LibDirForPlatform(out), mgNoErr);
    EXPECT_EQ(PathText(out), Lib());
    ASSERT_EQ(TmpDirForPlatform(buf, sizeof buf), mgNoErr);
    EXPECT_EQ(std::string(buf), fDir / "tmp");
    EXPECT_EQ(TmpDirForPlatform(buf, 4), mgErrArg);
}

// Copying makes the destination equal to the source whatever its length;
// comparing tells equal lists from different ones.
TEST(PathLists, CopyMakesEqualListsAndCompareTellsThemApart) {
    const std::vector<std::vector<std::string>> sources = {{}, {"/a"}, {"/a", "/b", "/c"}, {"/x", "/y"}};
    const std::vector<std::vector<std::string>> dests = {{}, {"/q"}, {"/q", "/r", "/s", "/t"}};
    for (const auto &src : sources) {
        for (const auto &dst : dests) {
            PathList s(src), d(dst);
            EXPECT_EQ(CmpPathList(d, s), dst == src ? 0 : 1);
            CopyPathList(d, s);
            EXPECT_EQ(d.Texts(), src);
            EXPECT_EQ(CmpPathList(d, s), 0);
        }
    }
    PathList empty1, empty2, one({"/a"}), other({"/b"}), two({"/a", "/b"});
    EXPECT_EQ(CmpPathList(empty1, empty2), 0);
    EXPECT_EQ(CmpPathList(one, two), 1);
    EXPECT_EQ(CmpPathList(one, other), 1);
}

}  // namespace
