// Tests of the shell's services for the layers below: the engine's user
// events on the application event queue; the busy word and the preferences
// the panels read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controls/displayval.h"
#include "controls/paneldraw.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/execsys_internal.h"
#include "platform/occur.h"
#include "platform/qbthread.h"
#include "exec/panelhooks.h"
#include "exec/shellhooks.h"
#include "loader/loadhooks.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/overlap.h"
#include "runtime/rtservices.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/shellservices.h"
#include "tests/platform/scopedhooks.h"
#include "tests/exec/exectest.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/eventqtest.h"
#include "windows/wind.h"
#include "windows/winservices.h"

namespace {

QB_PLATFORM_TESTS(complete);

std::vector<WEvent> DrainEvents() {
    std::vector<WEvent> events;
    WEvent e;
    while (WGetAppEvent(&e)) events.push_back(e);
    return events;
}

TEST(PostUserEvent, QueuesTheUserEventAndReturnsTheWindow) {
    EventQueueForTest queue;
    gNestingLevel = 1;  // the root loop takes events of both levels
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 1), -2);
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 1, 1), -2);  // equal one pending
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 16, 1, 0), -2);  // a5 differs
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 0), -2);  // not unique

    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 3u);
    const WEvent &e = events[0];
    EXPECT_EQ(e.what, weUserEvent);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(gAppWind));
    EXPECT_EQ(WEventUserSubCode(e), 8);
    std::vector<intptr_t> args;
    for (int32 i = 0; i < 5; i++) args.push_back(WEventUserArg(e, i));
    EXPECT_EQ(args, (std::vector<intptr_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(WEventUserArg(events[1], 4), 16);
    EXPECT_EQ(WEventUserArg(events[2], 4), 15);

    // The root-loop event waits while a dialog's loop runs.
    gNestingLevel = 2;
    PostUserEvent(-2, 8, 1, 0, 0, 0, 0, 0, 1);
    PostUserEvent(-2, 8, 2, 0, 0, 0, 0, 0, 0);
    events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserArg(events[0], 0), 2);
}

TEST(PostUserEvent, TheShellRegistersItAsTheEnginesHook) {
    EventQueueForTest queue;
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    ShellInstallEngineHooks();
    EXPECT_EQ(gEngineHooks.eventAvail, EngineDefaultHooks().eventAvail);
    EXPECT_EQ(gEngineHooks.postUserEvent(-2, 6, 42, 0, 0, 0, 0, 0, 0), -2);
    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserSubCode(events[0]), 6);
    EXPECT_EQ(WEventUserArg(events[0], 0), 42);
    EngineRestoreHooks(saved);
}

// Every table ShellInstallEngineHooks registers with, put back at the end
// of the scope.
struct ShellServicesScope {
    ScopedHooks<EngineHooks> engine{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};
    ScopedHooks<ShellServices> shell{ShellSetHooks, ShellRestoreHooks, ShellServices{}};
    ScopedHooks<BoundsServices> bounds{BoundsSetHooks, BoundsRestoreHooks, BoundsServices{}};
    ScopedHooks<PanelDrawServices> draw{PanelDrawSetHooks, PanelDrawRestoreHooks, PanelDrawServices{}};
    ScopedHooks<DisplayServices> display{DisplaySetHooks, DisplayRestoreHooks, DisplayServices{}};
    ScopedHooks<StructMouseServices> mouse{StructMouseSetHooks, StructMouseRestoreHooks, StructMouseServices{}};
    ScopedHooks<LoaderShellServices> loader{LoaderShellSetHooks, LoaderShellRestoreHooks, LoaderShellServices{}};
    ScopedHooks<PanelServices> panels{PanelSetHooks, PanelRestoreHooks, PanelServices{}};
    ScopedHooks<CheckReplyHooks> reply{CheckReplySetHooks, CheckReplyRestoreHooks, CheckReplyHooks{}};
    ScopedHooks<OverlapHooks> overlap{OverlapSetHooks, OverlapRestoreHooks, OverlapHooks{}};
    ScopedHooks<RTUpperServices> upper{RTUpperSetHooks, RTUpperRestoreHooks, RTUpperServices{}};
    ScopedValue<QBConfigSettings> settings{gQBConfigSettings};
    ScopedValue<int32> fullKbdCtl{gFullKbdCtl};
    ScopedValue<int32> busy{gState[kAppStateBusy]};
};

// The busy word, the flush after a value is drawn and the controls that
// take the keyboard focus in dialogs follow the shell's state and
// preferences, as the shell registers them.
TEST(ShellServices, BusyWordFlushAndKeyboardFollowTheShell) {
    ShellServicesScope scope;
    ShellInstallEngineHooks();
    gEngineHooks.setSystemBusy(1);
    EXPECT_EQ(gState[kAppStateBusy], 1);
    gEngineHooks.setSystemBusy(0);
    EXPECT_EQ(gState[kAppStateBusy], 0);
    for (int32 on : {0, 1}) {
        SCOPED_TRACE(on);
        gQBConfigSettings.flushDrawing = on;
        gFullKbdCtl = on;
        EXPECT_EQ(gDisplayServices.flushDrawing(), on);
        EXPECT_EQ(gStructMouseServices.fullKbdCtl(), on);
    }
}

// The engine's start hands the application settings the "ESys.StdNParallel"
// value it reads: each value the preference file gives, and without the key
// the number of processors.
TEST(ShellServices, TheSettingsHoldTheEnginesParallelValue) {
    ShellServicesScope scope;
    ScopedValue<int32> stdN{gESysStdNParallel}, processors{gNProcessors}, factory{gFactDefaultsUsed},
        custom{gCustomConfigInFile};
    ShellInstallEngineHooks();
    const struct {
        const char *prefs;
        int32 value;
    } cases[] = {
        {"*ESys.StdNParallel: 0\n", 0},
        {"*ESys.StdNParallel: -1\n", -1},
        {"*ESys.StdNParallel: 3\n", 3},
        {"", ThNumberOfProcessors()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefs);
        ScopedPreferences prefs(c.prefs);
        gQBConfigSettings.eSysStdNParallel = 12345;
        int32 counts[kNumESysSlots];
        ESysReadThreadCounts(counts);
        EXPECT_EQ(gQBConfigSettings.eSysStdNParallel, c.value);
        EXPECT_EQ(gESysStdNParallel, c.value);
    }
}

// The temporary code-resource file the engine's linker clears released
// nodes' resources from is the second temporary file, while both are open.
TEST(ShellServices, TheTemporaryCodeFileIsTheSecondTemporaryFile) {
    ShellServicesScope scope;
    ScopedValue<int32> open{gState[kAppStateTmpFilesOpen], 0};
    ScopedValue<int32> tmp{gState[kAppStateTmpResFile], 31};
    ScopedValue<int32> subr{gState[kAppStateTmpSubrFile], 32};
    EXPECT_EQ(gShellServices.tmpSubrRsrcFile(), kNoRsrcFile) << "the engine's default";
    ShellInstallEngineHooks();
    EXPECT_EQ(gShellServices.tmpSubrRsrcFile(), kNoRsrcFile) << "not open";
    gState[kAppStateTmpFilesOpen] = 1;
    EXPECT_EQ(gShellServices.tmpSubrRsrcFile(), RsrcFileRefnum(32));
    EXPECT_EQ(gLoaderShellServices.tmpRsrcFile(), RsrcFileRefnum(31));
}

}  // namespace
