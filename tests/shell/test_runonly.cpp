// The run-only alert chosen by a VI's flag bits from the program's own
// resource file, plug-in files read from the folder beside the executable,
// the plug-in call through the VI server's call service, and the routines
// registered with the engine and the menus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/runonly.h"
#include "tests/exec/exectest.h"
#include "tests/platform/memrsrcfile.h"
#include "tests/platform/platformtest.h"

// Runs the shell's run-only alert and plug-in routines against swapped hook tables and compares
// what the replacements saw. The fixture saves four tables, installs an engine hook that reports
// gAppFile as the program's resource file and an alert that records into gAlert, and puts the
// tables back afterwards. A test that needs string lists takes them from the real resource file or
// from an image in memory, then calls the routine directly or through the hook it is registered
// under. For plug-in calls RecordCall stands in for the call service: it takes its answer from
// gCall and leaves there what it was asked.
QB_PLATFORM_TESTS(complete);

namespace {

using rsrcimage::Bytes;
using rsrcimage::MemRsrcFile;

// A Pascal string keeps its length in byte 0 and its text from byte 1, so "\001v" gives "v" and a
// zero length gives an empty text.
std::string Text(ConstPStr s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }

// Read by the engine hook at each call, so a test may set it after SetUp has installed the hook.
RsrcFileRefnum gAppFile = kNoRsrcFile;

// What the one-button alert was last asked to show.
struct AlertSeen {
    int32 count = 0;
    int32 valueType = 0;
    std::string message;
    bool defaultButton = false;
    int32 h = 0, v = 0;
} gAlert;

// Copies the message during the call, so the checks do not depend on how long the caller keeps its
// buffer. The bytes are read as a Pascal string whatever valueType says, which is why the flags
// test checks valueType as well.
void RecordAlert(int32 valueType, const void *message, ConstPStr button, int32 h, int32 v) {
    gAlert.count++;
    gAlert.valueType = valueType;
    gAlert.message = Text(static_cast<ConstPStr>(message));
    gAlert.defaultButton = button == nullptr;
    gAlert.h = h;
    gAlert.v = v;
}

// A 'STR#' of the strings.
Bytes StrList(std::initializer_list<std::string> strings) {
    // The count comes first, high byte in front, then each string behind its own length byte:
    // {"x"} becomes 00 01 01 78. The single length byte limits a string to 255 characters.
    Bytes b{uint8(strings.size() >> 8), uint8(strings.size())};
    for (const std::string &s : strings) {
        b.push_back(uint8(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// The C string is copied out before its handle is disposed. A failed conversion is reported and
// yields an empty text, so the caller's comparison still runs.
std::string PathText(FPath path) {
    UHandle text = PathToCString(path);
    EXPECT_NE(text, nullptr);
    if (!text) return "";
    std::string s(reinterpret_cast<const char *>(*text));
    AZDisposeHandle(text);
    return s;
}

// The engine, the alert and the menus' plug-in member as the tests leave
// them: the application resource file is gAppFile, the alert records.
class RunOnlyTest : public ::testing::Test {
protected:
    // All four tables are saved before anything is replaced. Only the engine's and the loader's
    // are replaced here; the other two are saved because single tests install their own managers
    // or menu members.
    void SetUp() override {
        savedEngine_ = gEngineHooks;
        savedLoader_ = gLoaderShellServices;
        savedManagers_ = gAppManagers;
        savedMenus_ = gAppMenuServices;
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        LoaderShellServices alert{};
        alert.oneButtonAlert = RecordAlert;
        LoaderShellSetHooks(alert);
        gAlert = AlertSeen{};
    }
    // A MemRsrcFile is local to its test and already gone when this runs, so gAppFile is reset to
    // keep its number from reaching the next test.
    void TearDown() override {
        EngineRestoreHooks(savedEngine_);
        LoaderShellRestoreHooks(savedLoader_);
        AppManagersRestoreHooks(savedManagers_);
        AppMenuRestoreHooks(savedMenus_);
        gAppFile = kNoRsrcFile;
    }

private:
    EngineHooks savedEngine_{};
    LoaderShellServices savedLoader_{};
    AppManagers savedManagers_{};
    AppMenuServices savedMenus_{};
};

// ---- The run-only alert ----

TEST_F(RunOnlyTest, TheFirstReasonOfTheFlagsIsShown) {
    PathGuard file{std::string(QB_APP_RESOURCE_FILE)};
    ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
    const std::string itself =
        "The VI is not executable.  The full development version of Quarbit is required to fix the errors.";
    const std::string sub =
        "A subVI is not executable.  The full development version of Quarbit is required to fix the errors.";
    const std::string missing =
        "A subVI, Type Definition, or external subroutine is missing or inconsistent with the current VI.";
    const std::string running = "A subVI is already running. You cannot run this VI until the subVI stops.";
    const struct {
        // When several bits are set the earlier reason wins: 0x1 goes before 0x8, 0x8 before 0x4,
        // and 0x4 before 0x10. With none of the known bits the message carries the whole word in
        // hexadecimal, so 0x20 reads "type 20". The mask on 0x2000a020 changes nothing, as its low
        // four bits are already zero.
        uint32 flags;
        std::string message;
    } cases[] = {
        {0x400000, itself},
        {0x10000, itself},
        {0x2, itself},
        {0x1 | 0x8, itself},  // the VI's own error before its subVI's
        {0x8 | 0x4 | 0x10, sub},
        {0x4 | 0x10, missing},
        {0x10, running},
        {0x20,
         "VI has an error of type 20.  The full development version of Quarbit is required to fix the errors."},
        {0x2000a020 & ~0xFu,
         "VI has an error of type 2000a020.  The full development version of Quarbit is required to fix the "
         "errors."},
    };
    // Reached as the Run command reaches it: through the engine's hook.
    ShellInstallRunOnly();
    UHandle vi = TestNewVIRecord(kVIKindStandard, reinterpret_cast<ConstPStr>("\001v"));
    ASSERT_NE(vi, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        VISetFlags(vi, c.flags);
        // The execution state sits in the low four bits; the other bits of the word are kept as
        // they were.
        VISetStateWord(vi, (VIGetStateWord(vi) & ~0xFu) | kVIStateBad);
        // Cleared for each case, so that a count of 1 means this call raised the alert exactly
        // once.
        gAlert = AlertSeen{};
        gEngineHooks.showVIRunOnlyErrs(vi);
        EXPECT_EQ(gAlert.count, 1);
        EXPECT_EQ(gAlert.message, c.message);
        EXPECT_EQ(gAlert.valueType, kAlertPStr);
        EXPECT_TRUE(gAlert.defaultButton);
        EXPECT_EQ(gAlert.h, kAlertCentre);
        EXPECT_EQ(gAlert.v, kAlertCentre);
    }
    // Any other execution state: no alert, whatever the flags.
    VISetFlags(vi, 0x1);
    // Flag 0x1 has a message of its own, so a count of 0 here can come only from the state.
    for (uint32 state : {1u, 2u, 7u, 13u}) {
        VISetStateWord(vi, (VIGetStateWord(vi) & ~0xFu) | state);
        gAlert = AlertSeen{};
        EXPECT_EQ(ShowVIRunOnlyErrs(vi), vi);
        EXPECT_EQ(gAlert.count, 0) << "state " << state;
    }
    TestDisposeVIRecord(vi);
    RCloseFile(gAppFile);
}

TEST_F(RunOnlyTest, AMissingListShowsAnEmptyAlert) {
    // The image holds just list 1 with the one text "x". With the program's own file flags 0x20
    // give the "type 20" message; here the alert must still come up once, with nothing in it.
    MemRsrcFile empty({{{FourCC("STR#"), 1}, StrList({"x"})}});
    gAppFile = empty;
    UHandle vi = TestNewVIRecord(kVIKindStandard, reinterpret_cast<ConstPStr>("\001v"));
    ASSERT_NE(vi, nullptr);
    VISetFlags(vi, 0x20);
    VISetStateWord(vi, (VIGetStateWord(vi) & ~0xFu) | kVIStateBad);
    ShowVIRunOnlyErrs(vi);
    EXPECT_EQ(gAlert.count, 1);
    EXPECT_EQ(gAlert.message, "");
    TestDisposeVIRecord(vi);
}

// ---- Plug-ins ----

// Plug-in files written into the plug-in folder for one test, removed
// afterwards with the folder when it was made here.
class PlugInFiles {
public:
    // made_ becomes true only if the folder was absent and mkdir succeeded, so a folder that was
    // there before the test is left in place.
    PlugInFiles() {
        OwnedPath folder(GetPlugInPath());
        EXPECT_NE(folder.p, nullptr);
        if (folder.p) folder_ = PathText(folder.p);
        struct stat st;
        made_ = stat(folder_.c_str(), &st) != 0 && mkdir(folder_.c_str(), 0700) == 0;
    }
    // The files go first, because rmdir removes only an empty folder.
    ~PlugInFiles() {
        for (const std::string &f : files_) unlink(f.c_str());
        if (made_) rmdir(folder_.c_str());
    }
    // A copy would unlink the same files and remove the same folder a second time.
    PlugInFiles(const PlugInFiles &) = delete;
    PlugInFiles &operator=(const PlugInFiles &) = delete;
    // A file is noted for removal only once it has been opened. The fatal assertion leaves just
    // this method, so the calling test goes on after a failed write.
    void Write(const std::string &name, const std::string &bytes) {
        const std::string file = folder_ + "/" + name;
        FILE *f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr) << file;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        files_.push_back(file);
    }
    const std::string &Folder() const { return folder_; }

private:
    std::string folder_;
    std::vector<std::string> files_;
    bool made_ = false;
};

TEST_F(RunOnlyTest, ThePlugInFolderIsBesideTheExecutable) {
    char exe[kFMaxPathText];
    // readlink adds no terminating zero; one byte of the buffer is held back for the one stored
    // below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    std::string folder(exe);
    // Only the last component is replaced: /a/b/test gives /a/b/plugins.
    folder = folder.substr(0, folder.rfind('/')) + "/plugins";
    OwnedPath path(GetPlugInPath());
    ASSERT_NE(path.p, nullptr);
    EXPECT_EQ(PathText(path.p), folder);
}

TEST_F(RunOnlyTest, PlugInTextsLoseTheirTrailingBlanksAndStopAt200Bytes) {
    PlugInFiles files;
    const std::string longText = std::string(190, 'a') + std::string(20, 'b') + std::string(90, 'c');
    const struct {
        const char *name;
        // Trailing blanks include tabs, line ends, other control characters and 0x7f, while
        // leading spaces stay. longText has 300 bytes, and its first 200 are 190 'a' and 10 'b'.
        // In longblank.txt the 200-byte limit falls inside the blanks, and the 5 that remain
        // before it must go too, leaving 195 'd'.
        std::string bytes;
        std::string text;
    } cases[] = {
        {"lineend.txt", "Open Dialog\n", "Open Dialog"},
        {"crlf.txt", "  plug in.\r\n\r\n", "  plug in."},
        {"spaces.txt", "     ", ""},
        {"control.txt", "x\t\x01\x7f \n", "x"},
        {"empty.txt", "", ""},
        {"long.txt", longText, longText.substr(0, 200)},
        {"longblank.txt", std::string(195, 'd') + std::string(105, ' '), std::string(195, 'd')},
    };
    std::vector<std::string> names;
    for (const auto &c : cases) {
        files.Write(c.name, c.bytes);
        names.push_back(c.name);
    }
    // Item n of the list names plug-in n; item 8 a file that is not there.
    Bytes list{0, 8};
    // The count at the head of the list is written as a plain 8: the seven names of the cases plus
    // "nothere". A new case needs that count raised and the item numbers 8 and 9 below moved on.
    for (const std::string &name : names) {
        list.push_back(uint8(name.size()));
        list.insert(list.end(), name.begin(), name.end());
    }
    list.push_back(7);
    for (char ch : std::string("nothere")) list.push_back(uint8(ch));
    MemRsrcFile file({{{FourCC("STR#"), kPlugInNamesID}, list}});
    gAppFile = file;
    for (int32 n = 1; n <= int32(std::size(cases)); n++) {
        SCOPED_TRACE(cases[n - 1].name);
        uint8 out[256] = {0};
        ASSERT_EQ(GetPlugInString(n, out), mgNoErr);
        EXPECT_EQ(Text(out), cases[n - 1].text);
    }
    uint8 out[256] = {3, 'o', 'l', 'd'};
    // The two failures are told apart: item 8 is in the list but has no file, while item 9 lies
    // past the end of the list.
    EXPECT_EQ(GetPlugInString(8, out), mgErrFileNotFound);
    EXPECT_EQ(GetPlugInString(9, out), mgErrRsrcNotFound);
}

TEST_F(RunOnlyTest, WithoutAPlugInListEveryRequestFailsAsNotFound) {
    MemRsrcFile file({{{FourCC("STR#"), 1}, StrList({"x"})}});
    gAppFile = file;
    uint8 out[256] = {0};
    EXPECT_EQ(GetPlugInString(3, out), mgErrRsrcNotFound);
    // Any non-null value would do; the pointer is only compared, to show that a failed name lookup
    // returns before the outs are cleared.
    UHandle vi = reinterpret_cast<UHandle>(&out);
    int32 answer = 77;
    EXPECT_EQ(InvokePlugInVI(5, &vi, 1, 0, &answer), mgErrRsrcNotFound);
    EXPECT_EQ(vi, reinterpret_cast<UHandle>(&out)) << "outs untouched";
    EXPECT_EQ(answer, 77);
}

// What the call service was asked, and what it answers.
struct CallSeen {
    int32 count = 0;
    std::string path, indicator;
    // -1 marks a value that was not recorded, as 0 is a valid number of inputs.
    int32 dialog = -1, inputs = -1, outputs = -1;
    // result and value are set by the test before the call and tell RecordCall what to answer; the
    // other members are what it records.
    MgErr result = mgNoErr;
    int32 value = 0;
} gCall;

MgErr RecordCall(FPath path, int32 dialog, int32 inputs, int32 outputs, const CallInstrumentParam *params) {
    gCall.count++;
    gCall.path = PathText(path);
    gCall.dialog = dialog;
    gCall.inputs = inputs;
    gCall.outputs = outputs;
    // params is read only when exactly one output is announced, so a wrong count shows up as a
    // failed check and not as a read past the array.
    if (outputs == 1) {
        gCall.indicator = Text(params[0].name);
        // An int32 descriptor: the answer's storage is an int32.
        const uint8 *td = params[0].td;
        EXPECT_EQ(td[0] * 256 + td[1], 4);
        EXPECT_EQ(td[3], 0x03);
        // A failing call leaves the storage alone, so the answer seen after a failure is what the
        // caller had put there.
        if (!gCall.result) *static_cast<int32 *>(params[0].value) = gCall.value;
    }
    return gCall.result;
}

TEST_F(RunOnlyTest, ACalledPlugInAnswersThroughItsIndicator) {
    MemRsrcFile file({{{FourCC("STR#"), kPlugInNamesID}, StrList({"", "", "About.vi", "", "Open.vi"})},
                      {{FourCC("STR#"), kPlugInIndicatorID}, StrList({"unused", "handled"})}});
    gAppFile = file;
    AppManagers managers{};
    managers.callInstrument = RecordCall;
    AppManagersSetHooks(managers);
    OwnedPath folder(GetPlugInPath());
    ASSERT_NE(folder.p, nullptr);
    // answer starts at -5 in each pass, so the 0 expected after a failed call shows that it was
    // cleared.
    const struct {
        MgErr result;
        int32 value;
        MgErr expected;
        int32 answer;
    } cases[] = {
        {mgNoErr, 0, mgNoErr, 0},
        {mgNoErr, 12, mgNoErr, 12},
        {mgErrNotSupported, 0, mgErrNotSupported, 0},
        {mgErrFileNotFound, 0, mgErrFileNotFound, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result * 100 + c.value);
        gCall = CallSeen{};
        gCall.result = c.result;
        gCall.value = c.value;
        int32 answer = -5;
        // The menus call it through their member, which the shell registers.
        ShellInstallRunOnly();
        // Item 5 of the names is "Open.vi", and the indicator's name is the second string of its
        // list, "handled". The null second argument shows that a caller may do without the VI.
        EXPECT_EQ(gAppMenuServices.invokePlugInVI(5, nullptr, 1, 0, &answer), c.expected);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(gCall.count, 1);
        EXPECT_EQ(gCall.path, PathText(folder.p) + "/Open.vi");
        EXPECT_EQ(gCall.indicator, "handled");
        EXPECT_EQ(gCall.dialog, 1);
        EXPECT_EQ(gCall.inputs, 0);
        EXPECT_EQ(gCall.outputs, 1);
    }
    // Without the server's call the request is not supported.
    AppManagersRestoreHooks(AppManagersDefaultHooks());
    int32 answer = -5;
    // The name of item 3 is found, so the answer is cleared before the missing call service is
    // reported.
    EXPECT_EQ(InvokePlugInVI(3, nullptr, 1, 0, &answer), mgErrNotSupported);
    EXPECT_EQ(answer, 0);
}

TEST_F(RunOnlyTest, ACallWithoutTheIndicatorListFailsWithItsOutsCleared) {
    MemRsrcFile file({{{FourCC("STR#"), kPlugInNamesID}, StrList({"", "", "About.vi"})}});
    gAppFile = file;
    AppManagers managers{};
    managers.callInstrument = RecordCall;
    AppManagersSetHooks(managers);
    gCall = CallSeen{};
    // Unlike a missing name list, a missing indicator list is noticed after the outs are cleared:
    // the non-null VI becomes null and 9 becomes 0, yet the call service is never reached.
    UHandle vi = reinterpret_cast<UHandle>(&managers);
    int32 answer = 9;
    EXPECT_EQ(InvokePlugInVI(3, &vi, 1, 0, &answer), mgErrRsrcNotFound);
    EXPECT_EQ(vi, nullptr);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(gCall.count, 0);
}

// Needs no fixture, since no hook or resource file is set up for these calls; they must simply
// return, the last two with 0.
TEST(EditingRoutines, HaveNoWork) {
    DoFind();
    EXPECT_EQ(BuildFindVIList(), 0);
    EXPECT_EQ(OpenShowObj(), 0);
}

}  // namespace
