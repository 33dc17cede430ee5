// The program's service tables as its registrations leave them. Every table
// declared with the hook-table macros (platform/hooktable.h) is found in the
// program's list of hook tables, not in a list of this test's, and read
// while the program's main loop runs, so that the registrations made by
// start-up steps and by WMain count too. Each member of a table that a layer
// declares for the layers above it is served by a routine registered over
// its default, but for the members of kDefaultAnswers, each with the reason
// its default is the real answer. The tables that serve no higher layer
// (doors and the calls a piece makes of its neighbours, kept in tables for
// tests to record) are listed in kNotServices with what they are. A table
// or member added later fails the test until it is served or listed, and a
// member listed as waiting for a piece of work fails it as well.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/programservices.h"
#include "platform/hooktable.h"
#include "shell/appmanagers.h"
#include "windows/wrunapp.h"
// X last: its macros must not reach the project's headers.
#include "tests/platform/scopedhooks.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

// A member that no higher layer serves, and why its default is the real
// answer.
struct UnservedMember {
    const char *member;  // "Table.member"
    const char *why;
};

const UnservedMember kDefaultAnswers[] = {
    {"PlatformHooks.resDir",
     "the resource folder is the executable's folder, as the shell's FResDir answers too"},
    {"TypesHooks.objListInsert",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListDelete",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListSearch",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListSearchDelete",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListReplace",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.compactObjList",
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TransferServices.onUIThread",
     "the engine's context 0 is the user-interface thread's"},
    {"ObjectServices.broadcastReserve",
     "the broadcast itself: oReserve to every object of the heap"},
    {"PanelServices.fpHeapOpValueUpdate",
     "the engine's own transfers (FPHeapOpValueUpdate)"},
    {"PanelServices.fpDCOFixDSDisplayFlags",
     "the engine's own transfers (FPDSFixDisplayFlags)"},
    {"PanelServices.recoverExtraData",
     "the engine's own transfers (RecoverExtraData)"},
    {"PanelServices.processUpdateQueue",
     "the engine's own transfers (ProcessUpdateQueue)"},
    {"PanelServices.fixVIModeOnOpen",
     "the open-mode step before a panel opens has nothing to do in this program"},
    {"ShellServices.unbindLogFile",
     "the engine's own UnbindLogFile is the whole service"},
    {"LoaderShellServices.installLoadProgress",
     "the loader's own progress procedure, whose dialog comes through the dlg members"},
    {"LoaderShellServices.uninstallLoadProgress",
     "the loader's own progress procedure, whose dialog comes through the dlg members"},
    {"OverlapHooks.invalRect",
     "the window layer's own invalidation, for windows of the window list"},
    {"OverlapHooks.setIdleRgn",
     "the window layer's own idle region, for windows of the window list"},
    {"OverlapHooks.clipToHousing",
     "the panel-object layer's own rule, through the scale's tick rectangle that graphs/ registers"},
    {"ObjInitServices.transparentLabels",
     "no setting makes new labels transparent"},
    {"PanelDrawServices.moveWithoutBackup",
     "oMove, which is what MoveWithoutBackup does: there is no undo to skip"},
    {"CtlDrawHooks.isValidTag",
     "TagNameIsValid: the tag list lies below the controls"},
    {"ObjMenuHooks.trackPopUp",
     "the menu manager's own tracking; the member stays replaceable for tests"},
    {"TransactServices.toolColors",
     "this program has no tools palette: the colouring tool keeps black on white"},
    {"AppManagers.initMenuManager",
     "the menu manager's own start-up (InitMenuManager), which lies below the shell"},
    {"AppManagers.showAboutBox", "the shell's own about box (ShowAboutBox)"},
    {"AppMenuServices.showAboutBox", "the shell's own about box (ShowAboutBox)"},
    {"AppMenuServices.menuItemData",
     "the shell's own menu items' data (MenuItemData of the VI windows' menus)"},
    {"AppMenuServices.openFromMenuItem",
     "the shell's own opening of the VI a menu item names (OpenFromMenuItem)"},
    {"AppMenuServices.doShowClip", "the clipboard window of the panel objects' clipboard (DoShowClip)"},
};

// The tables of the program's list that serve no higher layer, with what
// they are.
struct NotAService {
    const char *table;
    const char *what;
};

const NotAService kNotServices[] = {
    {"VIKeyCalls", "the VI window's keys' calls into other pieces, one table for tests to record"},
    {"VIWindCalls", "the VI window's calls into other pieces, one table for tests to record"},
    {"VIMenuCalls", "the VI window's menu commands' calls into other pieces, one table for tests to record"},
    {"MenuTrackDoor", "the door of pop-up tracking, for tests to script a choice"},
    {"DragDoor", "the door of the window system's drag interface, for tests' fake dragged items"},
};

bool IsService(const HookTableInfo &t) {
    for (const NotAService &n : kNotServices)
        if (std::strcmp(n.table, t.name) == 0) return false;
    return true;
}

uintptr_t MemberAt(const void *table, size_t offset) {
    uintptr_t routine = 0;
    std::memcpy(&routine, static_cast<const char *>(table) + offset, sizeof routine);
    return routine;
}

// "Table.member" -> the member's routine as a number, of every service
// table, read from the tables in force or from their defaults.
std::map<std::string, uintptr_t> Members(bool defaults) {
    std::map<std::string, uintptr_t> members;
    for (const HookTableInfo *t = HookTablesFirst(); t; t = t->next) {
        if (!IsService(*t)) continue;
        for (size_t i = 0; i < t->count; i++)
            members[std::string(t->name) + "." + t->members[i]] =
                MemberAt(defaults ? t->defaults : t->inForce, t->offsets[i]);
    }
    return members;
}

// The tables as they stand while the program's main loop runs, taken when
// the launch ends (the launch window closes; the shut-down closes it
// again). The test's own routine for that member stands in the tables
// then: the program's is put in its place.
std::map<std::string, uintptr_t> gRunning;
bool gTaken = false;
void (*gProgramCloseLaunch)(void) = nullptr;
void TakeTablesAtLaunchEnd() {
    if (!gTaken) {
        gRunning = Members(false);
        gRunning["AppManagers.closeLaunchWindow"] = reinterpret_cast<uintptr_t>(gProgramCloseLaunch);
    }
    gTaken = true;
    gProgramCloseLaunch();
}

class ServiceTablesTest : public XDisplayTest {};

TEST_F(ServiceTablesTest, EveryMemberIsServedOrItsDefaultIsTheAnswer) {
    ScopedHookTables guard;
    ProgramInstallServices("quarbit");
    gProgramCloseLaunch = gAppManagers.closeLaunchWindow;
    AppManagers launch{};
    launch.closeLaunchWindow = TakeTablesAtLaunchEnd;
    ScopedHooks<AppManagers> launchEnd{AppManagersSetHooks, AppManagersRestoreHooks, launch};

    apptest::AppFolder folder;
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    display = display.substr(0, display.rfind('.')) + ".0";
    std::vector<std::string> args = {folder.exe, "-pref", folder.prefs, "-display", display};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    // The launch without documents asks for a VI: cancelled from the screen.
    apptest::FileDialogCanceller canceller(display);
    const MgErr err = WRunApp(int32(args.size()), argv.data(), nullptr, nullptr);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(err, mgNoErr);
    ASSERT_TRUE(gTaken) << "the launch never ended";

    std::map<std::string, const HookTableInfo *> tables;
    for (const HookTableInfo *t = HookTablesFirst(); t; t = t->next)
        EXPECT_TRUE(tables.emplace(t->name, t).second) << t->name << " is in the list twice";
    for (const NotAService &n : kNotServices) EXPECT_TRUE(tables.count(n.table)) << n.table << " is no table";

    const std::map<std::string, uintptr_t> defaults = Members(true);
    std::map<std::string, const UnservedMember *> listed;
    for (const UnservedMember &u : kDefaultAnswers) {
        EXPECT_TRUE(defaults.count(u.member)) << u.member << " is no member of a service table";
        EXPECT_TRUE(listed.emplace(u.member, &u).second) << u.member << " is listed twice";
    }
    for (const auto &[member, routine] : gRunning) {
        const bool byDefault = routine == defaults.at(member);
        if (!listed.count(member))
            EXPECT_FALSE(byDefault) << member << ": its default answers; register its service or list it";
        else
            EXPECT_TRUE(byDefault) << member << " is served now: take it off the list";
    }
}

}  // namespace
