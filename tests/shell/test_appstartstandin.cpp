// The application start-up stand-ins: the program name and the preference
// file's name taken from argv[0], and WMain running the root main loop until
// the application quits.
#include "shell/appstartstandin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exec/exechooks.h"
#include "loader/loader.h"
#include "platform/qbhooks.h"
#include "platform/qbpath.h"
#include "tests/exec/exectest.h"
#include "tests/windows/eventqtest.h"
#include "windows/mainloop.h"
#include "windows/wstartup.h"
#include "windows/wind.h"

QB_PLATFORM_TESTS(complete);

namespace {

TEST(AppGlobals, TakeTheProgramNameFromArgvZero) {
    std::string dir = "/opt/Tools/";
    std::string at1024 = dir + std::string(1024 - dir.size(), 'Q');
    std::string at1025 = dir + std::string(1025 - dir.size(), 'Q');
    struct Case {
        std::string argv0;
        std::string fileName, appName, prefFileName;
    } cases[] = {
        {at1024, at1024, at1024.substr(dir.size()), std::string(1024 - dir.size(), 'q') + "rc"},
        {at1025, "quarbit", "quarbit", "quarbitrc"},
        {"./Quarbit", "./Quarbit", "Quarbit", "quarbitrc"},
        {"", "", "quarbit", "quarbitrc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv0.size());
        SetAppFileName(c.argv0.c_str());
        EXPECT_EQ(std::string(gAppFileName), c.fileName);
        MGAppGlobals globals{};
        MGInitAppGlobals(&globals, gAppFileName);
        EXPECT_EQ(std::string(globals.appName), c.appName);
        EXPECT_EQ(std::string(globals.prefFileName), c.prefFileName);
    }
    SetAppFileName("quarbit");
}

// The versions step reads the program's versions from the application
// resource file; without the records the versions keep their values.
TEST(AppVersions, TheVersionsStepReadsTheApplicationResourceFile) {
    char dir[] = "/tmp/qbversXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/app.rsrc";
    RsrcFileRefnum file = kNoRsrcFile;
    {
        PathGuard path(name);
        ASSERT_EQ(RCreateFile(path, 1, FourCC("QRBT"), FourCC("APPL"), 0600), mgNoErr);
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &file, nullptr, nullptr), mgNoErr);
    }
    static RsrcFileRefnum sFile;
    sFile = file;
    EngineHooks hooks{};
    hooks.appResFile = [] { return uint32(sFile); };
    const EngineHooks saved = EngineSetHooks(hooks);

    AppVersionsStep();
    EXPECT_EQ(gFileBCDVersion, kProgramBCDVersion);
    EXPECT_EQ(gOldestCompatVers, kOldestCompatBCDVersion);

    for (auto [id, version] : {std::pair{1, 0x05020000}, std::pair{4, 0x05010000}}) {
        UHandle h = AZNewHandle(4);
        ASSERT_NE(h, nullptr);
        SetALong(*h, version);
        ASSERT_EQ(RAdd(h, file, kRsrcKindVers, id, nullptr), mgNoErr);
    }
    AppVersionsStep();
    EXPECT_EQ(gFileBCDVersion, 0x05020000u);
    EXPECT_EQ(gOldestCompatVers, 0x05010000u);

    gFileBCDVersion = kProgramBCDVersion;
    gOldestCompatVers = kOldestCompatBCDVersion;
    EngineRestoreHooks(saved);
    EXPECT_EQ(RCloseFile(file), mgNoErr);
    unlink(name.c_str());
    rmdir(dir);
}

// The two event-handler windows of the platform start-up, for one test.
struct EventWindows : ::testing::Test {
    EventQueueForTest queue;
    void SetUp() override {
        gAppWind = WCreate(kWStyleEventHandler, ""_ps, nullptr, nullptr, 0, 0, 0);
        gWindowManager = WCreate(kWStyleEventHandler, ""_ps, WWindowManagerProc, nullptr, 0, 0, 0);
        ASSERT_NE(gAppWind, nullptr);
        ASSERT_NE(gWindowManager, nullptr);
        AppStartResetRecord();
        gAppInitialized = 0;
    }
    // Destroys both windows and frees them as the root loop would.
    void TearDown() override {
        while (gWM.first) WDestroy(gWM.first);
        std::vector<WEvent> disposals;
        WFilterEvents(0, TakeDisposal, &disposals);
        for (WEvent &e : disposals) WWindowManagerProc(&e, 0);
    }
    static int32 TakeDisposal(intptr_t, WEvent *event, void *data) {
        if (event->what != weDisposeWind) return 0;
        static_cast<std::vector<WEvent> *>(data)->push_back(*event);
        return 1;
    }
    static void Post(WEvent e) { ASSERT_EQ(WPostEvent(&e, 0, kWPostRootLoop), mgNoErr); }
    static void PostDocument(const char *text) {
        FPath path = nullptr;
        ASSERT_EQ(FTextToPath(text, int32(strlen(text)), &path), mgNoErr);
        Post(WEvent{weOpenDocument, kWAppWindow, reinterpret_cast<intptr_t>(path), 0, -2, 0, 0, {}});
    }
};

// WMain runs the root loop: the launch is served and the loop goes on until a
// quit; what was queued after the quit stays for the shut-down.
TEST_F(EventWindows, WMainRunsTheRootLoopUntilAQuit) {
    PostDocument("/tmp/first.vi");
    PostDocument("/tmp/second.vi");
    Post(WEvent{weLaunchDone, kWAppWindow, 0, 0, -2, 0, 0, {}});
    Post(WEvent{weQuit, kWAppWindow, 0, 0, 0, 0, 0, {}});
    PostDocument("/tmp/third.vi");
    EXPECT_EQ(WMain(), mgNoErr);
    const AppStartRecord *r = AppStartRecordNow();
    EXPECT_EQ(r->documents, 2);
    EXPECT_STREQ(r->lastDocument, "/tmp/second.vi");
    EXPECT_EQ(r->launchDone, 1);
    EXPECT_EQ(r->quit, 1);
    EXPECT_EQ((*gAppWind)->proc, &AppStartEventCallback);
    EXPECT_EQ(gAppInitialized.load(), 0);
    EXPECT_EQ(gNestingLevel.load(), 0);
    gAppInitialized = 1;
    EXPECT_EQ(WEventQSize(), 1);
}

// The loop waits for a quit that another thread posts later; a later WMain
// forgets the earlier quit and runs again.
TEST_F(EventWindows, WMainWaitsForAQuitFromAnyThread) {
    Post(WEvent{weLaunchDone, kWAppWindow, 0, 0, -2, 0, 0, {}});
    std::thread poster([] {
        // Once the launch has been served, the loop is waiting.
        while (AppStartRecordNow()->launchDone == 0) std::this_thread::yield();
        EXPECT_EQ(WPostQuit(), mgNoErr);
    });
    EXPECT_EQ(WMain(), mgNoErr);
    poster.join();
    EXPECT_EQ(AppStartRecordNow()->quit, 1);
    Post(WEvent{weQuit, kWAppWindow, 0, 0, 0, 0, 0, {}});
    EXPECT_EQ(WMain(), mgNoErr);
    EXPECT_EQ(AppStartRecordNow()->quit, 2);
}

}  // namespace
