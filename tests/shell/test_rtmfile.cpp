// Run-time menu files and 'RTMN' resources: files the resource compiler
// makes (both forms, cut short, malformed), the signature and version check,
// the resources of the application resource file and the cached
// application-menu description, and, in the running program, menu files
// found in the built application's own library and in VI libraries, their
// extracts made privately and removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/rtmfile.h"
#include "shell/shellservices.h"
#include "vilib/vilib.h"
#include "vilib/vilibwrite.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

// A folder of the test's own, removed at the end.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char text[] = "/tmp/qbrtmXXXXXX";
        EXPECT_NE(mkdtemp(text), nullptr);
        path = text;
    }
    ~ScratchFolder() {
        std::string cmd = "rm -rf '" + path + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
};

std::string MenuFile(const std::string &name) { return std::string(QB_RTM_DIR) + "/" + name + ".rtm"; }

std::string Text(HandleSlot slot) {
    LStrHandle h = reinterpret_cast<LStrHandle>(slot.get());
    return h && *h ? std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)) : std::string();
}

struct Entry {
    uint32 level;
    std::string name, tag;
    uint32 flags;
    std::string shortcut;
    bool operator==(const Entry &o) const {
        return level == o.level && name == o.name && tag == o.tag && flags == o.flags && shortcut == o.shortcut;
    }
};
std::ostream &operator<<(std::ostream &os, const Entry &e) {
    return os << e.level << " \"" << e.name << "\" \"" << e.tag << "\" " << e.flags << " \"" << e.shortcut << "\"";
}

std::vector<Entry> Entries(const RTMenuData *d) {
    std::vector<Entry> out;
    RTMenuItemListHandle h = RTMEntries(d);
    for (int32 i = 0; i < RTMEntryCount(h); i++) {
        const RTMenuItem &e = (*h)->items[i];
        out.push_back({e.level, Text(e.name), Text(e.tag), e.flags, Text(e.shortcut)});
    }
    return out;
}

// ---- In the running program ----
//
// First, so that the program's own library is the one the platform finds
// behind the executable (which it notes once).

std::vector<std::string> Named(const std::string &dir, const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &n : apptest::FolderEntries(dir))
        if (n.compare(0, prefix.size(), prefix) == 0) out.push_back(n);
    return out;
}

// In a built application a menu file is found in its own library although
// no such file exists; a VI library's member is read; a missing member is an
// error. Every extract is made in the program's private folder and gone
// afterwards, and nothing is made in the shared temporary folder.
class RTMFileInTheProgram : public XDisplayTest {};

TEST_F(RTMFileInTheProgram, LibrariesAndExtracts) {
    apptest::AppFolder folder;
    {
        std::ifstream in(QB_RTM_APP, std::ios::binary);
        std::ofstream out(folder.exe, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    chmod(folder.exe.c_str(), 0755);
    bool ran = false;
    ASSERT_EQ(apptest::RunApp(folder, {},
                              [&] {
                                  ran = true;
                                  const std::string priv = AppTmpFolderText();
                                  ASSERT_FALSE(priv.empty());
                                  ASSERT_TRUE(IsBoundApp());
                                  const auto before = apptest::FolderEntries(priv);

                                  RTMenuData *d = nullptr;
                                  PathGuard nowhere(std::string("/nowhere/Menu.rtm"));
                                  ASSERT_EQ(LoadRTMenuData(nowhere, &d), mgNoErr);
                                  const std::vector<Entry> want = {{0, "Menu Bar", "", 1, ""},
                                                                   {1, "Tools", "Tools", 1, ""},
                                                                   {2, "Count", "Count", 1, "K"}};
                                  EXPECT_EQ(Entries(d), want);
                                  RTMenuDataDispose(d);
                                  EXPECT_EQ(apptest::FolderEntries(priv), before);

                                  // A VI library beside the program holding the same file.
                                  const std::string lib = folder.dir + "/menus.llb";
                                  PathGuard member(lib + "/Menu.rtm"), file(MenuFile("Menu"));
                                  ASSERT_EQ(AddVPKFile(member, file, nullptr, 0, nullptr), mgNoErr);
                                  PathGuard inLib(lib + "/Menu.rtm"), missing(lib + "/Other.rtm");
                                  d = nullptr;
                                  ASSERT_EQ(LoadRTMenuData(inLib, &d), mgNoErr);
                                  EXPECT_EQ(Entries(d), want);
                                  RTMenuDataDispose(d);
                                  d = nullptr;
                                  EXPECT_NE(LoadRTMenuData(missing, &d), mgNoErr);
                                  EXPECT_EQ(d, nullptr);
                                  EXPECT_EQ(apptest::FolderEntries(priv), before);
                                  EXPECT_TRUE(Named(folder.tmp, "qbm").empty());
                              }),
              mgNoErr);
    EXPECT_TRUE(ran);
}

// ---- Files and resources ----

// The application resource file as start-up keeps it, and the alerts shown.
class RTMFile : public ::testing::Test {
protected:
    static inline std::vector<std::string> sAlerts;
    RsrcFileRefnum fApp = kNoRsrcFile;
    int32 fSavedRes = 0;
    ScopedHooks<AppManagers> fAlerts{AppManagersSetHooks, AppManagersRestoreHooks, [] {
                                         AppManagers m{};
                                         m.oneButtonAlert = [](ConstPStr text) {
                                             sAlerts.emplace_back(reinterpret_cast<const char *>(text + 1), text[0]);
                                         };
                                         return m;
                                     }()};

    // The platform for this suite alone: the program's run below starts its own.
    static inline PlatformEnvironment sPlatform{PlatformLevel::complete};
    static void SetUpTestSuite() { sPlatform.SetUp(); }
    static void TearDownTestSuite() { sPlatform.TearDown(); }

    void SetUp() override {
        sAlerts.clear();
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &fApp, nullptr, nullptr), mgNoErr);
        fSavedRes = gState[kAppStateResFile];
        gState[kAppStateResFile] = int32(fApp);
    }
    void TearDown() override {
        RTMFileCleanUp();
        gState[kAppStateResFile] = fSavedRes;
        RCloseFile(fApp);
    }
    static MgErr Load(const std::string &file, RTMenuData **d) {
        PathGuard p(file);
        return LoadRTMenuData(p, d);
    }
};

// The files cut short: 17 bytes lack a whole version word, 18 and 19 bytes
// have a signature and version but no whole description. Each is a menu
// file by its signature once the version word is there.
TEST_F(RTMFile, FilesCutShort) {
    const struct {
        const char *name;
        off_t size;
        MgErr load;
        bool isMenuFile;
    } cases[] = {
        {"short17", 17, mgErrEOF, false},
        {"empty18", 18, kRTMErrMalformed, true},
        {"one19", 19, kRTMErrMalformed, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        ASSERT_EQ(stat(MenuFile(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, c.size);
        RTMenuData *d = reinterpret_cast<RTMenuData *>(1);
        EXPECT_EQ(Load(MenuFile(c.name), &d), c.load);
        EXPECT_EQ(d, nullptr);
        PathGuard p(MenuFile(c.name));
        EXPECT_EQ(IsRTMFile(p), c.isMenuFile);
    }
}

// Both forms give the same entries: the stored hashes and the editor's bits
// do not survive, every hash is that of the upper-cased tag as stored; the
// header comes from the file in the current form and is made for the old.
TEST_F(RTMFile, BothFormsGiveTheSameEntries) {
    const std::vector<Entry> want = {
        {0, "Menu Bar", "", 0x1, ""},     {1, "File", "File", 0x1, ""},    {2, "Save", " Save ", 0x5, "F5"},
        {2, "More", "More", 0x3, ""},      {3, "Deeper", "Deeper", 0x1, "x"}, {1, "Edit", "APP_EDIT", 0x1, ""},
    };
    for (const char *name : {"current", "old", "old1"}) {
        SCOPED_TRACE(name);
        RTMenuData *d = nullptr;
        ASSERT_EQ(Load(MenuFile(name), &d), mgNoErr);
        EXPECT_EQ(Entries(d), want);
        RTMenuItemListHandle h = RTMEntries(d);
        for (int32 i = 0; i < RTMEntryCount(h); i++) {
            uint8 tag[256];
            const std::string t = Text((*h)->items[i].tag);
            tag[0] = uint8(t.size());
            memcpy(tag + 1, t.data(), t.size());
            EXPECT_EQ(uint32((*h)->items[i].hash), Hash32(tag, true)) << t;
        }
        if (std::string(name) == "current") {
            EXPECT_EQ(d->editorFlags, 0x1);
            EXPECT_EQ(d->langVersion, 3);
        } else {
            EXPECT_EQ(d->editorFlags, 0x10000);
            EXPECT_EQ(d->langVersion, int32(kAppBCDVersion));
        }
        EXPECT_EQ(FindRTMenuDescItem(h, reinterpret_cast<const uint8 *>("\004more")), 3);
        RTMenuDataDispose(d);
    }
}

// What the signature and version check refuses, file by file.
TEST_F(RTMFile, SignatureAndVersion) {
    ScratchFolder dir;
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(dir.path + "/" + name, std::ios::binary) << bytes;
        return dir.path + "/" + name;
    };
    const std::string version("\x01\x01\x00\x00", 4);
    const struct {
        const char *name;
        std::string file;
        MgErr load;
        bool isMenuFile;
    } cases[] = {
        {"missing", dir.path + "/none.rtm", mgErrFileNotFound, false},
        {"empty", write("empty.rtm", ""), mgErrEOF, false},
        {"signature cut short", write("cut.rtm", "\015Run-Ti"), mgErrEOF, false},
        {"signature in other case", write("case.rtm", "\015Run-time Menu" + version), kRTMErrBadSignature, false},
        {"signature of another length", write("len.rtm", "\014Run-Time Men" + version), kRTMErrBadSignature, false},
        {"unknown version", MenuFile("unknown"), kRTMErrUnknownVersion, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RTMenuData *d = nullptr;
        EXPECT_EQ(Load(c.file, &d), c.load);
        EXPECT_EQ(d, nullptr);
        PathGuard p(c.file);
        EXPECT_EQ(IsRTMFile(p), c.isMenuFile);
    }
}

// Descriptions that do not hold a whole, well-nested menu are refused whole.
TEST_F(RTMFile, MalformedDescriptions) {
    for (const char *name : {"jump", "notbar", "count", "strlen", "oldcount"}) {
        SCOPED_TRACE(name);
        RTMenuData *d = reinterpret_cast<RTMenuData *>(1);
        EXPECT_EQ(Load(MenuFile(name), &d), kRTMErrMalformed);
        EXPECT_EQ(d, nullptr);
    }
}

// The minimal menu of the application resource file: its flags lose the
// editor's bits (0x20001 loads as enabled only); the application menu's
// description answers tag look-ups in any case; a missing resource alerts.
TEST_F(RTMFile, ResourcesOfTheApplication) {
    RTMenuData *d = nullptr;
    ASSERT_EQ(LoadRTMenuDataFromRsrc(fApp, kRTMNMinimalMenu, &d), mgNoErr);
    const std::vector<Entry> entries = Entries(d);
    ASSERT_EQ(entries.size(), 42u);
    EXPECT_EQ(entries[0], (Entry{0, "Menu Bar", "", 0x1, ""}));
    EXPECT_EQ(entries[1], (Entry{1, "File", "APP_FILE", 0x1, ""}));
    EXPECT_EQ(entries[5], (Entry{2, "----------", "APP_SEPARATOR", 0x0, ""}));
    EXPECT_EQ(entries[39], (Entry{2, "Simple Help", "APP_SIMPLE_HELP", 0x3, ""}));
    EXPECT_EQ(d->editorFlags, 0);
    RTMenuDataDispose(d);

    RTMenuItemListHandle app = nullptr;
    ASSERT_EQ(GetAppMenuDesc(&app), mgNoErr);
    EXPECT_EQ(RTMEntryCount(app), 95);
    RTMenuItemListHandle again = nullptr;
    ASSERT_EQ(GetAppMenuDesc(&again), mgNoErr);
    EXPECT_EQ(again, app) << "read once and kept";
    EXPECT_EQ(FindRTMenuDescItem(app, reinterpret_cast<const uint8 *>("\010app_file")), 1);
    EXPECT_EQ(FindRTMenuDescItem(app, reinterpret_cast<const uint8 *>("\010APP_EXIT")), 21);
    EXPECT_EQ(FindRTMenuDescItem(app, reinterpret_cast<const uint8 *>("\000")), -1);
    EXPECT_EQ(FindRTMenuDescItem(app, reinterpret_cast<const uint8 *>("\007APP_NOT")), -1);

    EXPECT_TRUE(sAlerts.empty());
    d = reinterpret_cast<RTMenuData *>(1);
    EXPECT_EQ(LoadRTMenuDataFromRsrc(fApp, 7, &d), mgErrRsrcNotFound);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(sAlerts, std::vector<std::string>{"Resource does not exist."});
}

// A path that runs through a VI library names its member; with no private
// folder to extract it into, nothing is read and nothing is written.
TEST_F(RTMFile, LibraryMemberWithoutAPrivateFolder) {
    ASSERT_STREQ(AppTmpFolderText(), "");
    ScratchFolder dir;
    {
        std::ofstream(dir.path + "/lib.llb") << "not a library";
    }
    RTMenuData *d = nullptr;
    EXPECT_NE(Load(dir.path + "/lib.llb/Menu.rtm", &d), mgNoErr);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(apptest::FolderEntries(dir.path), std::vector<std::string>{"lib.llb"});
}

}  // namespace
