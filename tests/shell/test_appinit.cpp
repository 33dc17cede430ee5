// The application's start-up and shut-down run whole on the test server: the
// steps in their order and undone in reverse, each step failing in turn with
// nothing left behind, the version and disk-space checks, the temporary
// resource files, and the preferences read into the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <fstream>
#include <functional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls/colormenu.h"
#include "graphs/fmtcode.h"
#include "objects/objmenu.h"
#include "loader/loader.h"
#include "objects/objsupport.h"
#include "windows/wglyphs.h"
#include "loader/searchpath.h"
#include "platform/mgconfig.h"
#include "loader/vifind.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "tests/platform/fakeresolver.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "windows/eventq.h"
#include "windows/fontstash.h"
#include "windows/menukeys.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

using apptest::AppFolder;
using apptest::FolderEntries;
using apptest::OpenFileCount;
using apptest::RunApp;

// The application's start-up in the order it must run, each step with the
// name its undoing is reported under (null: nothing to undo).
struct ExpectedStep {
    const char *name, *undo;
};
constexpr ExpectedStep kStartUp[] = {
    {"CopySettingsDefaults", "DisposeSettings"},
    {"InitFolderDefaults", nullptr},
    {"OpenAppResFiles", "CloseAppResFiles"},
    {"FSetResExt", "ForgetResExt"},
    {"ReadVersions", "DisposeVersions"},
    {"InitAppColors", nullptr},
    {"TInitText", "TFinishText"},
    {"SetAppTexts", "ForgetAppTexts"},
    {"FInitPaths", nullptr},
    {"CheckTmpDiskSpace", "DisposeTmpDirPath"},
    {"CreateClosedWindow", "DestroyClosedWindow"},
    {"CreateLaunchWindow", "CloseLaunchWindow"},
    {"InitMenuManager", nullptr},
    {"ReadAppPreferences", "FDUnInitRecentPaths"},
    {"ReadManagerSettings", nullptr},
    {"CreateTmpResFiles", "DisposeTmpResFiles"},
    {"InitFPMgr", "UnInitFPMgr"},
    {"LoaderStartUp", "LoaderStop"},
    {"InitAutomation", "UnInitAutomation"},
    {"PathTexts", nullptr},
    {"InitAppMenus", "CleanUpRTMenu"},
    {"InitFonts", "FinishFonts"},
    {"InitAppServer", nullptr},
    {"PInit", "VUnInitVisa"},
    {"AppInitialized", "AppUninitialized"},
};
constexpr int32 kStartUpSteps = int32(sizeof kStartUp / sizeof kStartUp[0]);

// The names of the first count steps, in order.
std::vector<std::string> StepNames(int32 count = kStartUpSteps) {
    std::vector<std::string> names;
    for (int32 i = 0; i < count; i++) names.push_back(kStartUp[i].name);
    return names;
}

// The step names of the report that belong to the start-up, in order.
std::vector<std::string> AppSteps() {
    std::vector<std::string> known;
    for (const ExpectedStep &step : kStartUp) {
        known.push_back(step.name);
        known.push_back(std::string("!") + step.name);
        if (step.undo) known.push_back(step.undo);
    }
    std::vector<std::string> out;
    for (const std::string &s : apptest::gSteps)
        if (std::find(known.begin(), known.end(), s) != known.end()) out.push_back(s);
    return out;
}

class AppInitTest : public XDisplayTest {};

// The files the process holds open after a run of the program. The main
// loop's wake-up pipe lives as long as the process and the first run makes
// it, so a count that a later run must leave unchanged is taken after one,
// whichever test runs first.
int32 FilesOpenAfterARun(const AppFolder &folder) {
    EXPECT_EQ(RunApp(folder), mgNoErr);
    return OpenFileCount();
}

// Without a VI to open, the program starts every step in order, asks for a
// VI at the end of the launch with its own file dialog (cancelled from the
// screen), quits and undoes them all in reverse; nothing is left open or in
// the temporary folder.
TEST_F(AppInitTest, StartsInOrderAndStopsInReverse) {
    AppFolder folder;
    const int32 files = FilesOpenAfterARun(folder);
    ASSERT_EQ(RunApp(folder), mgNoErr);
    EXPECT_EQ(apptest::gFileDialogsCancelled, 1) << "the launch asks for a VI with the file dialog on the screen";
    std::vector<std::string> expected = StepNames();
    for (int32 i = kStartUpSteps - 1; i >= 0; i--)
        if (kStartUp[i].undo) expected.push_back(kStartUp[i].undo);
    EXPECT_EQ(AppSteps(), expected);
    // The table the tests below fail by index is this one.
    ASSERT_EQ(AppInitStepCount(), kStartUpSteps);
    for (int32 i = 0; i < kStartUpSteps; i++) {
        EXPECT_STREQ(AppInitStepName(i), kStartUp[i].name) << i;
        EXPECT_STREQ(AppInitUndoName(i), kStartUp[i].undo) << i;
    }
    EXPECT_EQ(AppInitStepsRun(), 0);
    EXPECT_EQ(gAppInitialized.load(), 0);
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
    EXPECT_EQ(OpenFileCount(), files);
}

// Each step failing in turn: the run ends with its error, the steps before
// it are undone last first, and nothing is left.
TEST_F(AppInitTest, AFailedStepUndoesExactlyWhatRan) {
    AppFolder folder;
    const int32 files = FilesOpenAfterARun(folder);
    ASSERT_EQ(AppInitStepCount(), kStartUpSteps);
    for (int32 step = 0; step < kStartUpSteps; step++) {
        SCOPED_TRACE(kStartUp[step].name);
        {
            AppInitFailStep(step, mgErrArg + 41);
            AtScopeEnd disarm([step] { AppInitFailStep(step, mgNoErr); });
            EXPECT_EQ(RunApp(folder), 42);
        }
        std::vector<std::string> expected = StepNames(step);
        expected.push_back(std::string("!") + kStartUp[step].name);
        for (int32 i = step - 1; i >= 0; i--)
            if (kStartUp[i].undo) expected.push_back(kStartUp[i].undo);
        EXPECT_EQ(AppSteps(), expected);
        EXPECT_EQ(AppInitStepsRun(), 0);
        for (int32 w : {kAppStateResFile, kAppStateTmpResFile, kAppStateTmpSubrFile, kAppStateTmpFilesOpen})
            EXPECT_EQ(gState[w], 0) << w;
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
        EXPECT_EQ(OpenFileCount(), files);
    }
}

// The temporary resource files: a private folder of mode 0700 in the
// temporary folder holding "qbtr<pid>.rsc" and "qbtl<pid>.rsc", mode 0600,
// open for writing; gone at shut-down.
TEST_F(AppInitTest, TheTemporaryFilesArePrivate) {
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [&] {
                  std::vector<std::string> entries = FolderEntries(folder.tmp);
                  ASSERT_EQ(entries.size(), 1u);
                  std::string priv = folder.tmp + "/" + entries[0];
                  EXPECT_EQ(priv, AppTmpFolderText());
                  struct stat st {};
                  ASSERT_EQ(lstat(priv.c_str(), &st), 0);
                  EXPECT_TRUE(S_ISDIR(st.st_mode));
                  EXPECT_EQ(st.st_mode & 0777, 0700u);
                  const std::string pid = std::to_string(getpid());
                  std::vector<std::string> files = FolderEntries(priv);
                  std::sort(files.begin(), files.end());
                  EXPECT_EQ(files, (std::vector<std::string>{"qbtl" + pid + ".rsc", "qbtr" + pid + ".rsc"}));
                  for (const std::string &f : files) {
                      ASSERT_EQ(lstat((priv + "/" + f).c_str(), &st), 0);
                      EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
                  }
                  EXPECT_EQ(gState[kAppStateTmpFilesOpen], 1);
                  EXPECT_EQ(TmpQBRsrcFile(), RsrcFileRefnum(gState[kAppStateTmpResFile]));
                  UHandle h = AZNewHandle(4);
                  ASSERT_NE(h, nullptr);
                  EXPECT_EQ(RAdd(h, TmpQBRsrcFile(), FourCC("TEST"), 1, nullptr), mgNoErr);
              }),
              mgNoErr);
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
    EXPECT_EQ(TmpQBRsrcFile(), kNoRsrcFile);
}

// While they exist, the private folder and its files are kept for a fatal
// end, which removes them all; the shut-down that follows finds them gone,
// and once it has run nothing is kept.
TEST_F(AppInitTest, AFatalEndRemovesTheTemporaryFiles) {
    AppFolder folder;
    std::string priv;
    ASSERT_EQ(RunApp(folder, {}, [&] {
                  priv = AppTmpFolderText();
                  ASSERT_EQ(FolderEntries(folder.tmp).size(), 1u);
                  FFatalRemoveAll();
                  EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
              }),
              mgNoErr);
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
    ASSERT_EQ(RunApp(folder, {}, [&] { priv = AppTmpFolderText(); }), mgNoErr);
    EXPECT_EQ(FFatalRemovalForget(priv.c_str()), mgErrFileNotFound);
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(FFatalRemovalForget((priv + "/qbtr" + pid + ".rsc").c_str()), mgErrFileNotFound);
}

// A temporary folder that refuses the files (full, or not ours) ends the
// start-up with the file error and its message; nothing is left, also when
// the disk fills up as a file's header is written.
std::string gRefusedName;
int gRefusedErrno = 0;
int RefusingOpen(const char *path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_t(va_arg(ap, int));
    va_end(ap);
    if (strstr(path, gRefusedName.c_str())) {
        errno = gRefusedErrno;
        return -1;
    }
    return kDefaultFileSys.open(path, flags, mode);
}
int RefusingMkdir(const char *path, mode_t mode) {
    if (strstr(path, gRefusedName.c_str())) {
        errno = gRefusedErrno;
        return -1;
    }
    return kDefaultFileSys.mkdir(path, mode);
}

// A disk that fills up once the file is made: the header's write of the
// file whose name holds gRefusedName fails.
int gFullFile = -1;
int OpenNotingTheFullFile(const char *path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_t(va_arg(ap, int));
    va_end(ap);
    const int fd = kDefaultFileSys.open(path, flags, mode);
    if (fd >= 0 && strstr(path, gRefusedName.c_str())) gFullFile = fd;
    return fd;
}
ssize_t WriteToAFullDisk(int fd, const void *data, size_t n) {
    if (fd == gFullFile) {
        errno = ENOSPC;
        return -1;
    }
    return kDefaultFileSys.write(fd, data, n);
}

TEST_F(AppInitTest, ATemporaryFolderThatRefusesTheFilesEndsTheStartUp) {
    enum Refusal { kOpen, kFolder, kWrite };
    struct Case {
        const char *name;  // the part of the refused path
        int err;
        Refusal refusal;   // the file's creation, the private folder's, the header's write
        MgErr result;
        const char *message;
    } cases[] = {
        {"/qbtr", ENOSPC, kOpen, mgErrDiskFull, "creating temporary resource file"},
        {"/qbtl", ENOSPC, kOpen, mgErrDiskFull, "creating temporary QBSB resource file"},
        {"/qbtl", EACCES, kOpen, mgErrFilePerm, "creating temporary QBSB resource file"},
        {"/tmp/qb", EACCES, kFolder, mgErrFilePerm, "creating temporary resource file"},
        {"/qbtr", ENOSPC, kWrite, mgErrFileIO, "creating temporary resource file"},
        {"/qbtl", ENOSPC, kWrite, mgErrFileIO, "creating temporary QBSB resource file"},
    };
    AppFolder folder;
    const int32 files = FilesOpenAfterARun(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " refusal " + std::to_string(c.refusal));
        gRefusedName = c.refusal == kFolder ? folder.tmp + "/qb" : std::string(c.name);
        gRefusedErrno = c.err;
        gFullFile = -1;
        MgErr err = mgNoErr;
        std::string text;
        {
            ScopedValue<FileSysTable> refusing(gFileSys);
            if (c.refusal == kFolder) {
                gFileSys.mkdir = RefusingMkdir;
            } else if (c.refusal == kOpen) {
                gFileSys.open = RefusingOpen;
            } else {
                gFileSys.open = OpenNotingTheFullFile;
                gFileSys.write = WriteToAFullDisk;
            }
            ::testing::internal::CaptureStderr();
            err = RunApp(folder);
            text = ::testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(err, c.result);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(std::find(apptest::gSteps.begin(), apptest::gSteps.end(), "!CreateTmpResFiles") -
                      apptest::gSteps.begin() < int(apptest::gSteps.size()),
                  true);
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
        EXPECT_EQ(OpenFileCount(), files);
    }
}

// A resource file of another version: the alert names the program's version
// first, and the start-up ends with 1 before any preference is read.
TEST_F(AppInitTest, AResourceFileOfAnotherVersionIsRefused) {
    AppFolder folder;
    // The copy is changed while the managers are up.
    ASSERT_EQ(RunApp(folder, {}, [&] {
                  PathGuard path(folder.exe);
                  RsrcFileRefnum ref = kNoRsrcFile;
                  ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
                  UHandle h = nullptr;
                  ASSERT_EQ(RGet(ref, FourCC("vers"), 1, &h), mgNoErr);
                  (*h)[1] = 0x02;  // 5.0.2
                  EXPECT_EQ(RChanged(h), mgNoErr);
                  EXPECT_EQ(RUpdateFile(ref), mgNoErr);
                  EXPECT_EQ(RCloseFile(ref), mgNoErr);
              }),
              mgNoErr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunApp(folder), 1);
    std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Executable version (5.0.1) doesn't match resource file (5.0.2).\nCheck your "
                        "configuration."),
              std::string::npos)
        << text;
    std::vector<std::string> steps = AppSteps();
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "ReadAppPreferences"), steps.end());
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
}

// An executable that is no resource file cannot be started.
TEST_F(AppInitTest, AnExecutableWithoutResourcesIsRefused) {
    AppFolder folder;
    {
        std::ofstream out(folder.exe, std::ios::binary | std::ios::trunc);
        out << "\x7f" "ELF and nothing more";
    }
    ::testing::internal::CaptureStderr();
    EXPECT_NE(RunApp(folder), mgNoErr);
    std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Unable to open resource files."), std::string::npos) << text;
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
}

// The disk-space check by free space of the temporary folder's volume, with
// the thresholds from the preferences.
unsigned long long gFreeBytes = 0;
int FakeStatvfs(const char *path, struct statvfs *vfs) {
    int r = kDefaultFileSys.statvfs(path, vfs);
    vfs->f_frsize = 1024;
    vfs->f_bavail = gFreeBytes / 1024;
    return r;
}

TEST_F(AppInitTest, TheDiskSpaceCheck) {
    struct Case {
        const char *prefs;
        unsigned long long freeKB;
        MgErr result;
        const char *message;  // on standard error; null: none of the three
    } cases[] = {
        {"", 100, mgErrDiskFull, "There is less than 500K of disk space available on volume "},
        {"", 499, mgErrDiskFull, "Quarbit cannot run until you make more disk space available."},
        {"", 1000, mgNoErr, "There is less than 2000K of disk space available on volume "},
        {"", 2000, mgNoErr, nullptr},
        {"*abortMin: 100\n*warnMin: 200\n", 150, mgNoErr, "Quarbit can run, but we recommend"},
        {"*checkAvailDiskSpace: False\n", 1, mgNoErr, nullptr},
    };
    AppFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefs) + std::to_string(c.freeKB));
        folder.SetPrefs(c.prefs);
        gFreeBytes = c.freeKB * 1024;
        MgErr err = mgNoErr;
        std::string text;
        {
            ScopedValue<FileSysTable> faked(gFileSys);
            gFileSys.statvfs = FakeStatvfs;
            ::testing::internal::CaptureStderr();
            err = RunApp(folder);
            text = ::testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(err, c.result);
        if (c.message)
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("disk space"), std::string::npos) << text;
        if (c.message && c.result) {
            EXPECT_NE(text.find(folder.tmp), std::string::npos) << text;
        }
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
    }
    // A volume that cannot be asked: its error, with the third message.
    folder.SetPrefs("");
    MgErr err = mgNoErr;
    std::string text;
    {
        FSysFailNth(1, EIO, kSysStatvfs);
        AtScopeEnd disarm(FSysDisarm);
        ::testing::internal::CaptureStderr();
        err = RunApp(folder);
        text = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(err, mgNoErr);
    EXPECT_NE(text.find("Could not determine the amount of disk space on volume"), std::string::npos) << text;
}

// The preferences read into the settings, the search path and the access
// lists; a shut-down stores a changed tileUpDown only while it differs from
// its default.
CPStrHandle gTcpAccess = nullptr;
int32 gTcpAccessCalls = 0;
MgErr RecordTcpAccess(CPStrHandle list) {
    gTcpAccessCalls++;
    gTcpAccess = list;
    return mgNoErr;
}

std::string FirstEntry(CPStrHandle list) {
    if (!list || (*list)->cnt < 1) return "<none>";
    ConstPStr s = CPStrIndex(list, 0);
    return std::string(reinterpret_cast<const char *>(s + 1), s[0]);
}

TEST_F(AppInitTest, PreferencesFillTheSettings) {
    AppFolder folder;
    FakeResolver resolver;
    AppManagers managers{};
    managers.specifyTcpAccess = RecordTcpAccess;
    ScopedHooks<AppManagers> recorded(AppManagersSetHooks, AppManagersRestoreHooks, managers);
    struct Case {
        const char *prefs;
        std::function<void()> check;
    } cases[] = {
        {"*viSearchPath: \"/<foundvi>/*:/<vilib>/*\"\n",
         [] {
             EXPECT_EQ(gFoundVIPathIndex, 0);
             EXPECT_TRUE(gFoundVIStar);
             EXPECT_EQ(VISearchPathCount(), 2);
         }},
        {"", [] { EXPECT_EQ(gFoundVIPathIndex, 1); }},
        {"*defPrecision: EXTENDED\n*formulaBoxPrecision: extended\n",
         [] {
             EXPECT_EQ(gQBConfigSettings.defPrecision, 2);
             EXPECT_EQ(gQBConfigSettings.formulaBoxPrecision, 11);
         }},
        {"*defPrecision: quadruple\n",
         [] {
             EXPECT_EQ(gQBConfigSettings.defPrecision, 1);
             EXPECT_EQ(gQBConfigSettings.formulaBoxPrecision, 10);
         }},
        {"*server.tcp.maxMessage: 4096\n", [] { EXPECT_EQ(gQBConfigSettings.tcpMaxMessage, 4096); }},
        {"*server.tcp.maxMessage: -5\n", [] { EXPECT_EQ(gQBConfigSettings.tcpMaxMessage, 16 * 1024 * 1024); }},
        {"*server.tcp.enabled: True\n",
         [] {
             EXPECT_EQ(gTcpAccessCalls, 1);
             EXPECT_EQ(gTcpAccess, gQBConfigSettings.tcpAccess);
             EXPECT_EQ(FirstEntry(gTcpAccess), "+127.0.0.1");
         }},
        {"", [] {
             EXPECT_EQ(gTcpAccessCalls, 1);
             EXPECT_EQ(gTcpAccess, nullptr);
             EXPECT_EQ(gQBConfigSettings.tcpPort, 3363);
             EXPECT_EQ(gQBConfigSettings.tcpMaxMessage, 16 * 1024 * 1024);
             EXPECT_EQ(FirstEntry(gQBConfigSettings.viAccess), "+*");
             EXPECT_EQ(gQBConfigSettings.blinkSpeed, 1000);
             EXPECT_EQ(gMGConfigSettings.timeSeparator, ':');
         }},
        {"*blinkSpeed: 250\n*server.vi.access: \"+a:-b\"\n*panel.background: #102030\n"
         "*scrollbar.foreground: #405060\n*scrollbar.background: #708090\n",
         [] {
             EXPECT_EQ(gMGConfigSettings.scrollbarForeground, 0x405060);
             EXPECT_EQ(gMGConfigSettings.scrollbarBackground, 0x708090);
             EXPECT_EQ(gQBConfigSettings.blinkSpeed, 250);
             EXPECT_EQ(FirstEntry(gQBConfigSettings.viAccess), "+a");
             EXPECT_EQ(gQBConfigSettings.panelBackground, 0x102030);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefs);
        folder.SetPrefs(c.prefs);
        gTcpAccessCalls = 0;
        gTcpAccess = nullptr;
        ASSERT_EQ(RunApp(folder, {}, c.check), mgNoErr);
    }

    // tileUpDown: changed from its default it is written; back at the
    // default the key is removed.
    folder.SetPrefs("");
    ASSERT_EQ(RunApp(folder, {}, [] { gQBConfigSettings.tileUpDown = 1; }), mgNoErr);
    std::ifstream in(folder.prefs);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("tileUpDown"), std::string::npos) << text;
    ASSERT_EQ(RunApp(folder, {}, [] {
                  EXPECT_EQ(gQBConfigSettings.tileUpDown, 1);
                  gQBConfigSettings.tileUpDown = 0;
              }),
              mgNoErr);
    std::ifstream again(folder.prefs);
    text.assign(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("tileUpDown"), std::string::npos) << text;
}

// The default TCP access list admits this machine only: the loopback
// address and each address this host's own name resolves to, found through
// the door with a time limit; a preference replaces it, and with the server
// off there is no list to check.
std::vector<std::string> Entries(CPStrHandle list) {
    std::vector<std::string> out;
    for (int32 i = 0; list && i < (*list)->cnt; i++) {
        ConstPStr s = CPStrIndex(list, i);
        out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
    }
    return out;
}

TEST_F(AppInitTest, TheDefaultTcpListIsThisMachineOnly) {
    AppFolder folder;
    AppManagers managers{};
    managers.specifyTcpAccess = RecordTcpAccess;
    ScopedHooks<AppManagers> recorded(AppManagersSetHooks, AppManagersRestoreHooks, managers);
    ScopedLookupLimit limit(500);  // long enough for a lookup that answers, on a busy machine
    using List = std::vector<std::string>;
    struct Case {
        const char *what, *prefs, *host;
        bool hangs;
        List expected;
    } cases[] = {
        {"own addresses", "*server.tcp.enabled: True\n", "qbhost", false,
         List{"+127.0.0.1", "+127.0.1.1", "+10.1.2.3"}},
        {"no host name", "*server.tcp.enabled: True\n", "", false, List{"+127.0.0.1"}},
        {"a name that does not resolve", "*server.tcp.enabled: True\n", "nowhere", false, List{"+127.0.0.1"}},
        {"a look-up that hangs", "*server.tcp.enabled: True\n", "qbhost", true, List{"+127.0.0.1"}},
        {"the preference", "*server.tcp.enabled: True\n*server.tcp.access: \"+10.9.9.9:-*.some.com\"\n", "qbhost",
         false, List{"+10.9.9.9", "-*.some.com"}},
        {"server off", "", "qbhost", false, List{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeResolver resolver;
        resolver.HostName(c.host);
        resolver.Name("qbhost", {"127.0.1.1", "10.1.2.3", "127.0.0.1", "10.1.2.3"});
        if (c.hangs) resolver.Hang("qbhost");
        folder.SetPrefs(c.prefs);
        gTcpAccessCalls = 0;
        gTcpAccess = nullptr;
        List kept;
        bool handedTheList = false;
        ASSERT_EQ(RunApp(folder, {},
                         [&] {
                             kept = Entries(gQBConfigSettings.tcpAccess);
                             handedTheList = gTcpAccess && gTcpAccess == gQBConfigSettings.tcpAccess;
                         }),
                  mgNoErr);
        EXPECT_EQ(gTcpAccessCalls, 1);
        EXPECT_EQ(kept, c.expected);
        // With the server off the table is given none.
        EXPECT_EQ(handedTheList, c.prefs[0] != 0);
    }
}

// The menu key strings come from the application resource file once the
// shell has registered its strings.
TEST_F(AppInitTest, MenuKeyStringsComeFromTheApplicationStrings) {
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [] {
                  uint8 text[256];
                  EXPECT_EQ(gMenuKeyHooks.getApplicationString(kMAppStrShift, text, nullptr), mgNoErr);
                  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text + 1), text[0]), "Shift+");
                  EXPECT_EQ(gMenuKeyHooks.getApplicationString(kMAppStrKeyNames + int32(vkPageDown), text, nullptr),
                            mgNoErr);
                  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text + 1), text[0]), "PgDown");
                  MKeyString('s', vkAscii, 0x34, text);
                  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text + 1), text[0]), "M+Ctrl+Caps+S");
              }),
              mgNoErr);
}

// The settings records own their handles: a copy lives on after its source
// is disposed.
TEST_F(AppInitTest, SettingsRecordsCopyTheirHandles) {
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [] {
                  QBConfigSettings copy{};
                  ASSERT_EQ(QBConfigSettingsCopy(&copy, &gQBConfigSettings), mgNoErr);
                  EXPECT_NE(copy.viLibDir, gQBConfigSettings.viLibDir);
                  EXPECT_NE(copy.viAccess, gQBConfigSettings.viAccess);
                  EXPECT_EQ(FPathCmp(copy.viLibDir, gQBConfigSettings.viLibDir), 0);
                  QBConfigSettings other{};
                  ASSERT_EQ(QBConfigSettingsCopy(&other, &copy), mgNoErr);
                  QBConfigSettingsDispose(&copy);
                  EXPECT_EQ(copy.viLibDir, nullptr);
                  EXPECT_EQ(FirstEntry(other.viAccess), "+*");
                  QBConfigSettingsDispose(&other);
              }),
              mgNoErr);
}

// The application's file kinds and their extensions reach the file manager
// at start-up: names are typed by them and names made for a kind get its
// extension; after the run the tables are gone.
TEST_F(AppInitTest, TheFileKindsExtensionsAreRegistered) {
    const struct {
        uint32 kind;
        const char *extension;
    } kinds[] = {{FourCC("QBCC"), "ctl"}, {FourCC("QBIN"), "vi"},  {FourCC("QBAR"), "vpk"},
                 {FourCC("QBSB"), "lsb"}, {FourCC("QBDL"), "log"}, {FourCC("VILB"), "lib"},
                 {FourCC("ALTH"), "hlp"}, {FourCC("LMNU"), "mnu"}, {FourCC("QBWZ"), "wiz"},
                 {FourCC("sVIN"), "vit"}, {FourCC("sVCC"), "ctt"}, {FourCC("RMNU"), "rtm"},
                 {FourCC("shlb"), "so"}};
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [&] {
                  for (const auto &k : kinds) {
                      SCOPED_TRACE(k.extension);
                      const uint32 type = k.kind;
                      uint8 name[256] = {4, 'n', 'a', 'm', 'e'};
                      ASSERT_EQ(PStrAppendRezExt(name, type), mgNoErr);
                      EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]),
                                std::string("name.") + k.extension);
                      EXPECT_EQ(PStrHasRezExt(name), type);
                  }
              }),
              mgNoErr);
    const uint8 after[] = {5, 'x', '.', 'v', 'p', 'k'};
    EXPECT_EQ(PStrHasRezExt(after), 0u);
}

// The start-up's globals: versions, banner, path texts, fonts, state words.
TEST_F(AppInitTest, StartUpSetsTheGlobals) {
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [] {
                  EXPECT_EQ(gFileBCDVersion, kAppBCDVersion);
                  EXPECT_EQ(gOldestCompatVers, 0x05008008u);
                  EXPECT_EQ(gOldestLoadableVers, 0x04008000u);
                  EXPECT_NE(gAppVersHand, nullptr);
                  EXPECT_NE(gQBLanguageVersHand, nullptr);
                  EXPECT_EQ(gTypeBanner[0], 0);  // a release has no banner
                  EXPECT_EQ(gBannerLen, 0);
                  EXPECT_EQ(std::string(reinterpret_cast<const char *>(gAppVersString + 1), gAppVersString[0]),
                            "5.0.1");
                  EXPECT_NE(gState[kAppStateResFile], 0);
                  EXPECT_EQ(gState[kAppStateVILib], gState[kAppStateResFile]);
                  EXPECT_EQ(gState[kAppStateBusy], 0);
                  EXPECT_EQ(gNumQBFonts, 3);
                  EXPECT_NE(gClosedWindow, nullptr);
                  EXPECT_NE(gPlotPen, 0);
                  EXPECT_NE(gSelPen[7], 0);
                  // The built-in images, and the window layer's glyphs from them.
                  EXPECT_NE(IndexFPImagesTable(383), 0);
                  EXPECT_NE(IndexFPImagesTable(2093), 0);
                  EXPECT_NE(IndexFPImagesTable(7028), 0);
                  EXPECT_EQ(gScrollArrows[kScrollArrowUp], IndexFPImagesTable(2049));
                  EXPECT_EQ(gMenuCheckMark, IndexFPImagesTable(2019));
                  // The colour pop-up, choosing with the keys, in the menu colours.
                  ASSERT_NE(gColorMenu, nullptr);
                  EXPECT_EQ(MGetMenuID(gColorMenu), 65);
                  EXPECT_EQ(MCountItems(gColorMenu), 10000);
                  ColorMenuInfo colours{};
                  EXPECT_EQ(GetColorMenuInfo(&colours), 1);
                  EXPECT_EQ(colours.flags, 0x400u);
                  EXPECT_GT(colours.recentCapacity, 0);
                  // The plot pop-up's line width and line style menus.
                  for (auto [id, items] : {std::pair{kLineWidthMenuID, 6}, std::pair{kLineStyleMenuID, 5}}) {
                      MenuHandle lines = GetMenuByID(id);
                      ASSERT_NE(lines, nullptr) << id;
                      EXPECT_EQ(MGetMenuID(lines), id);
                      EXPECT_EQ(MCountItems(lines), items);
                  }
                  EXPECT_EQ(gAppInitialized.load(), 1);
                  EXPECT_EQ(std::string(reinterpret_cast<const char *>(gNotAPathStr + 1), gNotAPathStr[0]),
                            "<Not A Path>");
                  uint8 text[256];
                  EXPECT_EQ(GetApplicationString(65, text, reinterpret_cast<ConstPStr>("\3def")), mgErrArg);
                  EXPECT_EQ(text[0], 3);
              }),
              mgNoErr);
    EXPECT_EQ(gAppVersHand, nullptr);
    EXPECT_EQ(gClosedWindow, nullptr);
    EXPECT_EQ(gState[kAppStateResFile], 0);
    EXPECT_EQ(gFPGlyphTable, nullptr);
    EXPECT_EQ(gFPIconTable, nullptr);
    EXPECT_EQ(gScrollArrows[kScrollArrowUp], 0);
    EXPECT_EQ(gMenuCheckMark, 0);
    EXPECT_EQ(gColorMenu, nullptr);
    EXPECT_EQ(GetMenuByID(kLineWidthMenuID), nullptr);
    EXPECT_EQ(GetMenuByID(kLineStyleMenuID), nullptr);
}

// A memory-full failure is shown with the application's messages, chosen by
// the index, the last one for an index past the list.
TEST_F(AppInitTest, MemoryFullMessagesComeFromTheApplicationStrings) {
    AppFolder folder;
    const int32 debugging = gDebugging;
    AtScopeEnd restore([debugging] {
        gDebugging = debugging;
        MMClearMemFullInfo();
    });
    ASSERT_EQ(RunApp(folder, {}, [] {
                  const struct {
                      int32 index;
                      const char *text;
                  } cases[] = {
                      {0, "Not enough memory to complete this operation."},
                      {1, "Not enough memory to open control editor."},
                      {4, "Not enough memory to create this object."},
                      {9, "Not enough memory to create this object."},
                  };
                  gDebugging = 1;
                  for (const auto &c : cases) {
                      SCOPED_TRACE(c.index);
                      MMClearMemFullInfo();
                      EXPECT_FALSE(MMSetMemFullInfo(64, 0));
                      ::testing::internal::CaptureStderr();
                      MMShowMemFullInfo(c.index, 2);
                      EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.text) + "\n");
                      EXPECT_FALSE(MMGetMemFullInfo(nullptr));
                  }
              }),
              mgNoErr);
}

// Memory that runs out while the menu step builds the menus and pens: a
// failure the step meets either fails it with mgErrMemFull, the menus, pens
// and images it made gone, the steps before it undone and nothing left open
// or behind; or it leaves an item out and the program runs and ends as
// usual. The failure is armed as the step before reports, counted on the
// start-up thread only and disarmed as the menu step reports; some of the
// table's failures fail the step.
TEST_F(AppInitTest, MemoryRunningOutInTheMenuStep) {
    AppFolder folder;
    const int32 files = FilesOpenAfterARun(folder);
    int32 failedSteps = 0;
    for (int32 nth : {1, 20, 100, 200}) {
        SCOPED_TRACE(nth);
        bool happened = false;
        apptest::gAfterStep = [nth, &happened](const std::string &step) {
            if (step == "PathTexts") MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS | kMMInjectThisThread, nth);
            if (step == "InitAppMenus") {
                happened = MMInjectedAllocFailureHappened();
                MMInjectAllocFailure(0, 0);
            }
        };
        AtScopeEnd disarm([] {
            apptest::gAfterStep = nullptr;
            MMInjectAllocFailure(0, 0);
        });
        const MgErr err = RunApp(folder);
        const std::vector<std::string> steps = AppSteps();
        const bool failed = std::find(steps.begin(), steps.end(), "!InitAppMenus") != steps.end();
        EXPECT_TRUE(happened);
        EXPECT_EQ(err, failed ? mgErrMemFull : mgNoErr);
        if (failed) {
            failedSteps++;
            EXPECT_EQ(std::find(steps.begin(), steps.end(), "InitFonts"), steps.end());
            EXPECT_EQ(steps.back(), "DisposeSettings");
        }
        EXPECT_EQ(AppInitStepsRun(), 0);
        EXPECT_EQ(GetMenuByID(4), nullptr);
        EXPECT_EQ(gPlotPen, 0);
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
        EXPECT_EQ(OpenFileCount(), files);
    }
    EXPECT_GT(failedSteps, 0);
}

// A glyph sheet whose rectangle list is damaged fails the menu step, which
// undoes its own pens; the steps before it are undone as usual.
TEST_F(AppInitTest, ADamagedGlyphSheetFailsTheMenuStep) {
    AppFolder folder;
    ASSERT_EQ(RunApp(folder, {}, [&] {
                  PathGuard path(folder.exe);
                  RsrcFileRefnum ref = kNoRsrcFile;
                  ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
                  UHandle h = nullptr;
                  ASSERT_EQ(RGet(ref, FourCC("nrct"), 129, &h), mgNoErr);
                  (*h)[1] = 93;
                  EXPECT_EQ(RChanged(h), mgNoErr);
                  EXPECT_EQ(RUpdateFile(ref), mgNoErr);
                  EXPECT_EQ(RCloseFile(ref), mgNoErr);
              }),
              mgNoErr);
    const int32 files = OpenFileCount();
    EXPECT_EQ(RunApp(folder), mgErrArg);
    const std::vector<std::string> steps = AppSteps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "!InitAppMenus"), steps.end());
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "InitFonts"), steps.end());
    EXPECT_EQ(AppInitStepsRun(), 0);
    EXPECT_EQ(gPlotPen, 0);
    EXPECT_EQ(gSelPen[7], 0);
    EXPECT_EQ(gFPGlyphTable, nullptr);
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
    EXPECT_EQ(OpenFileCount(), files);
}

}  // namespace
