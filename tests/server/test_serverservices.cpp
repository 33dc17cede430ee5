// The VI server's registrations as the program makes them, run whole on the
// test server: the start-up builds both access tables from the preferences
// (the default TCP list from a resolver scripted behind the socket door, so
// that only this machine is admitted, and nothing while the server is off),
// reports them in the status line, and starts the automation manager in
// its step, every time the program runs, also after failed allocations;
// the shut-down stops it. The about box shows the server's status line,
// read back in pixels on a connection of the test's own, with the server on
// and off.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loader/standardize.h"
#include "platform/mgconfig.h"
#include "platform/cookie.h"
#include "platform/qbmemory.h"
#include "runtime/fileref.h"
#include "runtime/rtservices.h"
#include "server/access.h"
#include "server/automation.h"
#include "server/serverservices.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "tests/platform/fakeresolver.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/mainlooptest.h"
#include "tests/server/tcptest.h"
#include "tests/shell/aboutuser.h"
#include "tests/shell/apptest.h"

namespace {

using apptest::AppFolder;
using apptest::RunApp;

uint32 Ip(const char *dotted) { return ntohl(inet_addr(dotted)); }

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(1, uint8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// The program's registrations for one test; the tables put back at its end.
struct ServerStartUp : MainLoopTest {
    RTUpperServices savedUpper = gRTUpperServices;
    StandardizeHooks savedStandardize = gStandardizeHooks;
    AppManagers savedManagers = gAppManagers;
    void SetUp() override {
        MainLoopTest::SetUp();
        ServerInstallServices();
    }
    void TearDown() override {
        QBSSpecifyTcpAccess(nullptr);
        QBSSpecifyViAccess(nullptr);
        RTUpperRestoreHooks(savedUpper);
        TDStandardizeRestoreHooks(savedStandardize);
        AppManagersRestoreHooks(savedManagers);
        MainLoopTest::TearDown();
    }
};

std::vector<std::string> gLines;
void RecordLine(ConstPStr text) { gLines.emplace_back(reinterpret_cast<const char *>(text + 1), text[0]); }

// The tables the start-up builds: by default the TCP list admits this
// machine, by the loopback address and the addresses its name resolves to,
// and nobody else; nobody at all while the server is off; the exported-VI
// list admits every VI while calls or properties are enabled.
TEST_F(ServerStartUp, TheAccessListsAdmitThisMachineOnly) {
    AppFolder folder;
    // The program's own registrations first, the recording over them.
    apptest::InstallServices();
    AppManagers recording{};
    recording.launchMessage = RecordLine;
    ScopedHooks<AppManagers> lines(AppManagersSetHooks, AppManagersRestoreHooks, recording);
    FakeResolver resolver;
    resolver.HostName("qbhost");
    resolver.Name("qbhost", {"127.0.1.1", "10.1.2.3"});
    struct Case {
        const char *what, *prefs;
        std::vector<const char *> admitted, refused;
        bool viAdmitted;
    } cases[] = {
        {"server on", "*server.tcp.enabled: True\n", {"127.0.0.1", "127.0.1.1", "10.1.2.3"},
         {"10.1.2.4", "192.168.1.1"}, true},
        {"server off", "", {}, {"127.0.0.1", "10.1.2.3"}, true},
        {"lists of the user's",
         "*server.tcp.enabled: True\n*server.tcp.access: \"+192.168.*:-192.168.1.1\"\n"
         "*server.vi.access: \"+/x/*\"\n",
         {"192.168.1.2"}, {"192.168.1.1", "127.0.0.1"}, false},
        {"calls and properties off",
         "*server.tcp.enabled: True\n*server.vi.callsEnabled: False\n*server.vi.propertiesEnabled: False\n",
         {"127.0.0.1"}, {"10.1.2.4"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        folder.SetPrefs(c.prefs);
        gLines.clear();
        ASSERT_EQ(RunApp(folder, {},
                         [&c] {
                             for (const char *client : c.admitted)
                                 EXPECT_TRUE(QBSTcpAccessAllowed(Ip(client), true)) << client;
                             for (const char *client : c.refused)
                                 EXPECT_FALSE(QBSTcpAccessAllowed(Ip(client), true)) << client;
                             EXPECT_EQ(QBSViAccessAllowed(P("a.vi").data(), nullptr), c.viAdmitted);
                         }),
                  mgNoErr);
        auto has = [](const std::string &line) {
            for (const std::string &l : gLines)
                if (l == line) return true;
            return false;
        };
        EXPECT_TRUE(has("Server: Exported VIs list OK"));
        EXPECT_EQ(has("Server: Access list OK"), c.prefs[0] != 0);
    }
    // The status line of the default list names each entry.
    EXPECT_TRUE(std::find(gLines.begin(), gLines.end(), "Server: Checking access entry \"+127.0.0.1\"...") !=
                gLines.end());
}

// Each run of the program starts the automation manager in its step and
// stops it at the end; a start that failed before leaves nothing in the
// way of the next.
TEST_F(ServerStartUp, EachRunStartsAndStopsAutomation) {
    AppFolder folder;
    {
        // The failure it records is not left for the main loop to show.
    AtScopeEnd disarm([] {
        MMInjectAllocFailure(0, 0);
        MMClearMemFullInfo();
    });
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
        EXPECT_EQ(InitAutomation(), mgErrMemFull);
    }
    EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE(run);
        ASSERT_EQ(RunApp(folder, {},
                         [] {
                             MagicCookieJar jar = gAutoRefnumJar.load();
                             ASSERT_NE(jar, nullptr);
                             void *payload = nullptr;
                             const MagicCookie refnum = MCNewCookie(jar, &payload);
                             EXPECT_TRUE(FPIsARefnum(refnum, kRefKindAutomation, 0));
                             EXPECT_FALSE(FPIsARefnum(0, kRefKindAutomation, 0));
                         }),
                  mgNoErr);
        EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
        EXPECT_EQ(gAutoRefnumDataList, nullptr);
    }
}

// A start of the manager that fails in the start-up's step does not end
// the start-up: the program runs without automation refnums.
MgErr gFailedInit = mgNoErr;
MgErr InitAutomationWithoutMemory() {
    // The failure it records is not left for the main loop to show.
    AtScopeEnd disarm([] {
        MMInjectAllocFailure(0, 0);
        MMClearMemFullInfo();
    });
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
    gFailedInit = InitAutomation();
    return gFailedInit;
}

TEST_F(ServerStartUp, AFailedStartOfAutomationLeavesTheProgramRunning) {
    AppFolder folder;
    AppManagers failing{};
    failing.initAutomation = InitAutomationWithoutMemory;
    ScopedHooks<AppManagers> hooks(AppManagersSetHooks, AppManagersRestoreHooks, failing);
    gFailedInit = mgNoErr;
    ASSERT_EQ(RunApp(folder, {},
                     [] {
                         EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
                         EXPECT_FALSE(FPIsARefnum(0x10001, kRefKindAutomation, 0));
                     }),
              mgNoErr);
    EXPECT_EQ(gFailedInit, mgErrMemFull);
    EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
}

// Help > About with the TCP server listening and again once it is turned
// off: the status line's text through the program's registration, and its
// ink in the box as the user sees it, right-aligned 15 pixels inside the
// right edge on the 16 rows from 100 above the bottom, as wide as the text
// in the system font (the two texts differ in width).
TEST_F(ServerStartUp, TheAboutBoxShowsTheServersStatusLine) {
    AppFolder folder;
    const int port = tcptest::FreePort();
    folder.SetPrefs("*server.tcp.enabled: True\n*server.tcp.port: " + std::to_string(port) + "\n");
    const MgErr err = RunApp(folder, {}, [&] {
        ASSERT_TRUE(OpenReader());
        apptest::ServeLaunchEnd();
        struct Case {
            const char *what;
            int32 on;
            std::string text;
        } cases[] = {
            {"server on", 1, "TCP Server active on port " + std::to_string(port)},
            {"server off", 0, "TCP Server inactive"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(gAppManagers.setServerStatus(c.on), mgNoErr);
            uint8 line[256] = {};
            EXPECT_EQ(gAppManagers.tsGetServerStatus(line), c.on);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(line + 1), line[0]), c.text);

            const int textWidth = aboutuser::Width(c.text, gMGConfigSettings.systemFont);
            aboutuser::Ink ink;
            aboutuser::AboutUser user([&](const std::vector<uint32_t> &px, int w, int h) {
                ink = aboutuser::InkIn(px, w, 0, h - 100, w, h - 84);
                return ink.any && ink.right - ink.left >= textWidth - 4;
            });
            user.Run(ScreenName(0));
            QBMenuCommand(kAppMenuHelp, kHelpCmdAbout, kHelpCmdAbout);
            user.Stop();
            ASSERT_TRUE(user.found) << "no about box on the screen";
            EXPECT_TRUE(user.clicked);
            EXPECT_TRUE(user.shown) << "the status line was not shown: ink " << ink.right - ink.left
                                    << " wide, the text " << textWidth;
            EXPECT_LE(ink.right, user.width - 15);
            EXPECT_GE(ink.right, user.width - 19);
            EXPECT_LE(ink.right - ink.left, textWidth + 1);
        }
    });
    EXPECT_EQ(err, mgNoErr);
}

}  // namespace
