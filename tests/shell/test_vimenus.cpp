// The VI window's menu commands against the calls they make, and the menu
// update by VI kind, state and flags, over the program's own menus.
#include "shell/vimenus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/actionrec.h"
#include "platform/qbmemory.h"
#include "runtime/rtservices.h"
#include "shell/appmenu.h"
#include "shell/rtmenu.h"
#include "shell/rtmenu_internal.h"
#include "types/storedrecords.h"
#include "windows/listmenugroups.h"
#include "windows/wind.h"
#include "tests/exec/exectest.h"
#include "tests/shell/appmenustest.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::string Text(const uint8 *p) { return PStrText(p); }
// The log of stub calls in the order they were made. Tests compare it whole with an expected list,
// so an extra call, a lost one or a swapped pair fails alike. It is a global because the stubs are
// plain functions with no fixture to reach, and it has to be cleared just before the command under
// test.
std::vector<std::string> gCalls;
// What the stubs report back. The defaults describe the smooth path: pasting is allowed, logging
// succeeds, the clipboard is empty and no VI opens. Assigning Answers{} restores them, so a test
// case sets just the answers it wants to differ.
struct Answers {
    int32 pasteOK = 1;
    int32 clipData = 0, clipControl = 0;
    int32 runsToDelete = 0;
    MgErr dataLog = mgNoErr;
    UHandle openedVI = nullptr;
    MgErr help = mgNoErr;
} gAnswers;

void Note(const std::string &s) { gCalls.push_back(s); }
std::string N(intptr_t n) { return std::to_string(n); }

// Builds the table of stubs that replaces the real menu calls. Most note their name, and where it
// matters their arguments, in gCalls and then return a value from gAnswers or zero. The table is
// value-initialised, so a member not assigned here stays null.
VIMenuCalls Recording() {
    VIMenuCalls c{};
    c.pageSetup = [](UHandle, WindHandle) { Note("pageSetup"); return MgErr(0); };
    c.printWindow = [](UHandle, WindHandle) { Note("printWindow"); return MgErr(0); };
    c.panelAction = [](ObjHeap, int32 action, int32 command) {
        Note("panelAction " + N(action) + " " + N(command));
        return int32(0);
    };
    c.isPasteOK = [](ObjHeap) { Note("isPasteOK"); return gAnswers.pasteOK; };
    c.pasteFromExternal = [] { Note("pasteFromExternal"); };
    c.toggleExternalClip = [] { Note("toggleExternalClip"); };
    // The two clipboard queries, like anyRunsToDelete below, answer without noting anything, so
    // asking them never shows up in an expected call list.
    c.haveExternalClipData = [] { return gAnswers.clipData; };
    c.haveExternalClipControl = [] { return gAnswers.clipControl; };
    c.runVI = [](UHandle) { Note("runVI"); };
    c.togglePrinting = [](UHandle) { Note("togglePrinting"); };
    c.toggleLogging = [](UHandle) { Note("toggleLogging"); };
    c.getInfo = [](UHandle) { Note("getInfo"); };
    c.maximize = [](WindHandle, int32 on) { Note("maximize " + N(on)); };
    // The stub disposes of the path it is given, so the caller must pass one it no longer needs.
    // The answer drives both outputs: with openedVI set the VI is stored and 0 returned, with null
    // the VI is null and the result is nonzero, which sends the command on to its help document
    // case.
    c.openVI = [](FPath path, UHandle *vi) {
        FDisposePath(path);
        Note("openVI");
        *vi = gAnswers.openedVI;
        return int32(gAnswers.openedVI ? 0 : 7);
    };
    c.showHelpFile = [](FPath) { Note("showHelpFile"); return gAnswers.help; };
    c.emptyText = [](ObjHeap) { Note("emptyText"); return int32(0); };
    c.dataLog = [](UHandle) { Note("dataLog"); return gAnswers.dataLog; };
    // The message text goes into the log, so the expected lists pin the exact wording of each
    // alert.
    c.alert = [](ConstPStr m) { Note("alert " + Text(m)); };
    c.unbindLogFile = [](UHandle) { Note("unbindLogFile"); };
    c.setRetrieve = [](UHandle) { Note("setRetrieve"); };
    c.clearRetrieve = [](UHandle) { Note("clearRetrieve"); };
    c.purgeData = [](UHandle) { Note("purgeData"); return MgErr(0); };
    c.bindLogFile = [](UHandle) { Note("bindLogFile"); };
    c.anyRunsToDelete = [](UHandle) { return gAnswers.runsToDelete; };
    return c;
}

// The program's menus built from its resources on the fake fonts, the
// calls recorded, and a standard VI with a panel heap whose window is a
// bare record of the given style.
class VIMenus : public ProgramMenusTest {
public:
    void SetUp() override {
        ProgramMenusTest::SetUp();
        // The program's run-time menu services: a VI's run-time menu state
        // goes with its record.
        savedShell_ = gShellServices;
        // Both service tables are copied before ShellInstallRTMenus runs, so that TearDown can put
        // back what stood there and later tests do not inherit these services.
        savedUpper_ = gRTUpperServices;
        ShellInstallRTMenus();
        ASSERT_EQ(InitAppMenus(), mgNoErr);
        // Setting the hooks returns the table that was in force, which TearDown hands back. From
        // here on the menu commands reach the stubs.
        savedCalls_ = VIMenuCallsSetHooks(Recording());
        // These globals outlive a fixture, so what an earlier test in the same process left in
        // them is wiped here.
        gAnswers = Answers{};
        gCalls.clear();
        // The window record is zeroed and just its style is filled in. The resizable bit matters:
        // without it Full Size is swallowed, as one of the command cases shows.
        window_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        (*window_)->style = kWStyleDocWindow | kWStyleResizable;
        // Held in an optional so that the VI is created after the menus and services are up, and
        // can be destroyed at a chosen point in TearDown, before they are taken down.
        vi_.emplace(kVIKindStandard);
        panel_ = TestNewPanelHeap(vi_->vi);
        ASSERT_NE(panel_, nullptr);
        // Ties the panel to the window by hand. The fixture keeps ownership of the window, so
        // TearDown must clear this field before the VI goes and dispose of the handle itself.
        PanelHdrExt(panel_)->window = reinterpret_cast<UHandle>(window_);
        // Menu 4 is the application bar. TitleOn reads the enabled state of its titles, so the
        // panel has to show this bar for the title checks to mean anything.
        PanelHdrExt(panel_)->menuBar = reinterpret_cast<UHandle>(GetMenuByID(4));
    }
    void TearDown() override {
        // Frees a datalog record that a test left behind, for instance after a failed assertion
        // ended it early. The field is cleared first so the VI's record never holds a disposed
        // handle.
        if (UHandle log = VIRec(vi_->vi)->datalogRec.get()) {
            VIRec(vi_->vi)->datalogRec = nullptr;
            AZDisposeHandle(log);
        }
        // The window is detached before the VI is destroyed and freed after it, so that the VI's
        // teardown finds no window to deal with and the handle is disposed of once.
        PanelHdrExt(panel_)->window = nullptr;
        vi_.reset();
        AZDisposeHandle(reinterpret_cast<UHandle>(window_));
        // Hooks and services go back in the reverse order of their installation, after the VI is
        // gone, because a VI's run-time menu state is released through those services.
        VIMenuCallsRestoreHooks(savedCalls_);
        RTUpperRestoreHooks(savedUpper_);
        ShellRestoreHooks(savedShell_);
        ProgramMenusTest::TearDown();
    }
    ObjHeap Heap() const { return reinterpret_cast<ObjHeap>(panel_); }
    UHandle VI() const { return vi_->vi; }
    // Finds an item's position from its command number, so the tests do not depend on where an
    // item sits in its menu. Callers that send the position on check it for 0 first, which means
    // the command was not found.
    static int32 Item(int32 menu, int32 command) { return MGetCommandItem(GetMenuByID(menu), command); }
    static MenuItemInfo Info(int32 menu, int32 command) {
        return ProgramMenusTest::Info(GetMenuByID(menu), Item(menu, command));
    }
    static bool On(int32 menu, int32 command) { return Info(menu, command).enabled != 0; }
    static bool Checked(int32 menu, int32 command) { return Info(menu, command).marked != 0; }
    // Unlike Info, this takes a position in the bar and not a command number: 2 is the Edit title
    // and 3 the Operate title.
    static bool TitleOn(int32 item) { return ProgramMenusTest::Info(GetMenuByID(4), item).enabled != 0; }
    // A datalog record whose record type exists, with count records.
    void GiveDatalog(int32 count) {
        // The field is overwritten without freeing what it held, so a caller must detach and
        // dispose of an earlier record first. The loops below do this at the end of each pass.
        UHandle h = AZNewHClr(int32(sizeof(VIDatalogRecord)));
        auto *log = reinterpret_cast<VIDatalogRecord *>(*h);
        // The handle points to itself, so there is no second handle to free.
        log->recordType = h;  // any handle: the VI logs controls
        log->recordCount = count;
        VIRec(VI())->datalogRec = h;
    }

    VIMenuCalls savedCalls_{};
    ShellServices savedShell_{};
    RTUpperServices savedUpper_{};
    WindHandle window_ = nullptr;
    std::optional<TestDataSpace> vi_;
    UHandle panel_ = nullptr;
};

// In this table a result of 1 means the command ends here, even if it did nothing, and 0 lets it
// go on to the application. Paste with pasteOK at 0 still gives 1, with isPasteOK as its sole
// call. The Log rows also fix an order: emptyText comes before the checks, and a broken VI is
// reported ahead of absent panel data, since that row has neither.
TEST_F(VIMenus, EveryCommandAgainstTheCallsItMakes) {
    const struct {
        const char *name;
        int32 menu, command;
        // Optional change to the starting state, run after the reset at the top of the loop; null
        // means the defaults will do.
        std::function<void(VIMenus *)> setUp;
        int32 result;
        std::vector<std::string> calls;
    } cases[] = {
        {"Page Setup", 10, 12, nullptr, 1, {"pageSetup"}},
        {"Print Window", 10, 14, nullptr, 1, {"printWindow"}},
        {"File Close goes on", 10, 3, nullptr, 0, {}},
        {"Dialog File Close goes on", 15, 3, nullptr, 0, {}},
        {"Cut", 11, 4, nullptr, 1, {"panelAction 45 4"}},
        {"Copy", 11, 5, nullptr, 1, {"panelAction 45 5"}},
        {"Clear", 11, 7, nullptr, 1, {"panelAction 45 7"}},
        {"Paste", 11, 6, nullptr, 1, {"isPasteOK", "panelAction 45 6"}},
        {"Paste with nothing to paste is swallowed", 11, 6, [](VIMenus *) { gAnswers.pasteOK = 0; }, 1,
         {"isPasteOK"}},
        {"Import Clipboard", 11, 10, nullptr, 1, {"pasteFromExternal"}},
        {"Export Clipboard", 11, 11, nullptr, 1, {"toggleExternalClip"}},
        {"Preferences goes on", 11, 19, nullptr, 0, {}},
        {"Dialog Edit's Copy", 14, 5, nullptr, 1, {"panelAction 45 5"}},
        {"Run", 12, 1, nullptr, 1, {"runVI"}},
        {"Run that the VI forbids is swallowed", 12, 1,
         [](VIMenus *t) { VIRec(t->VI())->hiddenButtons = 1; }, 1, {}},
        {"Print at Completion", 12, 4, nullptr, 1, {"togglePrinting"}},
        {"Log at Completion", 12, 5, nullptr, 1, {"toggleLogging"}},
        {"Reinitialize All To Default", 12, 10, nullptr, 1, {"panelAction 42 0"}},
        {"Show VI Info", 13, 2, nullptr, 1, {"getInfo"}},
        {"Full Size", 13, 13, nullptr, 1, {"maximize 1"}},
        {"Full Size of a fixed window is swallowed", 13, 13,
         [](VIMenus *t) { (*t->window_)->style = kWStyleDocWindow; }, 1, {}},
        {"Show Clipboard goes on", 13, 7, nullptr, 0, {}},
        {"Log of a broken VI", 25, 1, [](VIMenus *t) { VISetStateWord(t->VI(), 0); }, 1,
         {"emptyText", "alert Cannot log front panel of VI with broken run arrow."}},
        {"Log without panel data", 25, 1, nullptr, 1, {"emptyText", "alert There is no front panel data to log."}},
        {"Log", 25, 1, [](VIMenus *t) { t->GiveDatalog(0); }, 1, {"emptyText", "dataLog"}},
        {"Log cancelled", 25, 1,
         [](VIMenus *t) {
             t->GiveDatalog(0);
             // Cancelling is not treated as a failure: no alert follows and the log file stays
             // bound, whereas the two failing rows below both alert and unbind.
             gAnswers.dataLog = mgErrCancelled;
         },
         1, {"emptyText", "dataLog"}},
        {"Log into a file of another type", 25, 1,
         [](VIMenus *t) {
             t->GiveDatalog(0);
             // This result gets its own message about incompatible data. Other failures, such as
             // mgErrFileIO in the next row, get the general one.
             gAnswers.dataLog = 71;
         },
         1,
         {"emptyText", "dataLog",
          "alert The data in the VI's log file is incompatible with the VI's front panel.", "unbindLogFile"}},
        {"Log that fails", 25, 1,
         [](VIMenus *t) {
             t->GiveDatalog(0);
             gAnswers.dataLog = mgErrFileIO;
         },
         1, {"emptyText", "dataLog", "alert Error logging front panel data to VI's log file.", "unbindLogFile"}},
        {"Retrieve", 25, 2, nullptr, 1, {"setRetrieve"}},
        {"Retrieve again leaves retrieval", 25, 2,
         [](VIMenus *t) { VISetExecFlags(t->VI(), kVIExecRetrieveMode); }, 1, {"clearRetrieve"}},
        {"Purge Data", 25, 3, nullptr, 1, {"purgeData"}},
        {"Change Log File Binding", 25, 4, nullptr, 1, {"bindLogFile"}},
        {"Clear Log File Binding", 25, 5, nullptr, 1, {"unbindLogFile"}},
        {"Show Help goes on", 18, 1, nullptr, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same state: idle, no execution flags, no hidden buttons, a
        // resizable window and default answers. Without this the row that forbids Run or the one
        // that sets retrieve mode would change the rows after it.
        VISetStateWord(VI(), kVIStateIdle);
        VISetExecFlags(VI(), 0);
        VIRec(VI())->hiddenButtons = 0;
        (*window_)->style = kWStyleDocWindow | kWStyleResizable;
        gAnswers = Answers{};
        if (c.setUp) c.setUp(this);
        // Cleared after the row's setup, so the comparison covers the command alone.
        gCalls.clear();
        const int32 item = Item(c.menu, c.command);
        ASSERT_NE(item, 0);
        EXPECT_EQ(DoVIMenuCommand(c.menu, item, Heap(), window_), c.result);
        EXPECT_EQ(gCalls, c.calls);
        // The record is removed after each row, so a row that calls no GiveDatalog really runs
        // without panel data and the next GiveDatalog does not lose a handle.
        if (UHandle log = VIRec(VI())->datalogRec.get()) {
            VIRec(VI())->datalogRec = nullptr;
            AZDisposeHandle(log);
        }
    }
}

// The VI's own run-time bar, a copy of the application bar: each copied
// item, in menus of other ids, runs exactly as the application item it
// stands for; an item the window declines is declined as well.
TEST_F(VIMenus, RunTimeItemsRunAsTheApplicationItemsTheyStandFor) {
    // The VI's run-time menu state has to exist before its own bar can be asked for.
    ASSERT_EQ(InitRTMInfo(VI()), mgNoErr);
    MenuHandle own = RTMOwnVIMenuBar(VI());
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(IsRTMenu(own));
    const struct {
        const char *name;
        // The title is the position in the VI's own bar, paired with the application menu it
        // copies: 1 with menu 10, 2 with 11 and 3 with 12.
        int32 title, menu, command;  // the bar's title, the application menu and item's command
        int32 result;
        std::vector<std::string> calls;
    } cases[] = {
        {"Run", 3, 12, 1, 1, {"runVI"}},
        {"Print at Completion", 3, 12, 4, 1, {"togglePrinting"}},
        {"Page Setup", 1, 10, 12, 1, {"pageSetup"}},
        {"Copy", 2, 11, 5, 1, {"panelAction 45 5"}},
        {"Preferences goes on", 2, 11, 19, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MenuHandle copy = RTMSubMenu(own, c.title);
        ASSERT_NE(copy, nullptr);
        // Makes sure the command below is sent under an id of the copy's own. With equal ids the
        // test would pass without the run-time item ever being translated.
        EXPECT_NE(MGetMenuID(copy), c.menu);
        // The position is looked up in the application menu but used in the copy, which works
        // because the copy keeps the items in the same order. For Run, command 1 is found in menu
        // 12 and its position is sent with the id of the copy under title 3.
        const int32 item = Item(c.menu, c.command);
        ASSERT_NE(item, 0);
        gCalls.clear();
        EXPECT_EQ(DoVIMenuCommand(MGetMenuID(copy), item, Heap(), window_), c.result);
        EXPECT_EQ(gCalls, c.calls);
    }
}

// Enabled and checked items by VI kind, state, execution flags, run-time
// options and retrieval.
TEST_F(VIMenus, UpdateByKindStateAndFlags) {
    struct Want {
        // The rows fill these fields by position, so a new field must be added at the same place
        // in each row. Compare the first two rows: raising the record count from 0 to 3 changes
        // just the tenth value, dlRetrieve.
        bool run, print, log, printChecked, logChecked, operateTitle, editTitle, info;
        // Data Logging: Log, Retrieve (enabled, checked), Purge, Change, Clear.
        bool dlLog, dlRetrieve, dlRetrieveChecked, dlPurge, dlChange, dlClear;
    };
    const struct {
        const char *name;
        int32 kind, state;
        uint32 exec;
        // Goes into hiddenButtons. In the rows, 0x1 turns off Run and 0x100 turns off both
        // completion items.
        int16 options;
        int32 records;
        Want want;
    } cases[] = {
        {"standard, idle", 2, 1, 0, 0, 0, {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
        {"standard, idle, with records", 2, 1, 0, 0, 3, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0}},
        {"standard, broken", 2, 0, 0, 0, 0, {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
        {"standard, no Run button", 2, 1, 0, 0x1, 0, {0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
        {"standard, no completion items", 2, 1, 0, 0x100, 0, {1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
        {"standard, running", 2, 2, 0, 0, 3, {0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"standard, print and log at completion", 2, 1, kVIExecPrintAtCompletion | kVIExecLogAtCompletion, 0, 0,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
        {"standard, retrieving", 2, 1, kVIExecRetrieveMode, 0, 3, {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0}},
        {"standard, one control edited", 2, 1, kVIExecNotReservableMode, 0, 3,
         {1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"global", 4, 1, 0, 0, 0, {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"clipboard", 3, 1, 0, 0, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The five inputs are written on each pass, so no row depends on the one before it.
        VIRec(VI())->kind = int16(c.kind);
        VISetStateWord(VI(), uint32(c.state));
        VISetExecFlags(VI(), c.exec);
        VIRec(VI())->hiddenButtons = c.options;
        // There are runs to delete in each row, so the Purge column shows the effect of the other
        // conditions: it is enabled in the retrieving row alone.
        gAnswers.runsToDelete = 1;
        GiveDatalog(c.records);
        ASSERT_EQ(VIUpdateMenus(Heap()), 1);
        const Want &w = c.want;
        // For the clipboard and for a VI with one control edited, the Operate title itself is
        // expected to be disabled and its items are not compared. The first five values of those
        // two rows are therefore not read.
        if (c.kind != kVIKindClipboard && !(c.exec & kVIExecNotReservableMode)) {
            EXPECT_EQ(On(12, 1), w.run);
            EXPECT_EQ(On(12, 4), w.print);
            EXPECT_EQ(On(12, 5), w.log);
            EXPECT_EQ(Checked(12, 4), w.printChecked);
            EXPECT_EQ(Checked(12, 5), w.logChecked);
        }
        EXPECT_EQ(TitleOn(3), w.operateTitle);
        EXPECT_EQ(TitleOn(2), w.editTitle);
        EXPECT_EQ(On(13, 2), w.info);
        EXPECT_EQ(On(25, 1), w.dlLog);
        EXPECT_EQ(On(25, 2), w.dlRetrieve);
        EXPECT_EQ(Checked(25, 2), w.dlRetrieveChecked);
        EXPECT_EQ(On(25, 3), w.dlPurge);
        EXPECT_EQ(On(25, 4), w.dlChange);
        EXPECT_EQ(On(25, 5), w.dlClear);
        // Detached and freed before the next pass, which gives the VI a new record.
        UHandle log = VIRec(VI())->datalogRec.get();
        VIRec(VI())->datalogRec = nullptr;
        AZDisposeHandle(log);
    }
}

// The window list: every VI window by title, sorted, after a separator,
// grouped under the open-windows tag; the shown window's VI marked; built
// again on every update.
TEST_F(VIMenus, WindowListSortedAndMarked) {
    // A further VI with its own panel and a blank window, enough to be found by the window list.
    // The destructor body runs before the member t is destroyed, so the window is freed and
    // detached while the panel still exists.
    struct Other {
        TestDataSpace t;
        UHandle panel;
        explicit Other(const char *name) : t(kVIKindStandard) {
            // The name is a Pascal string whose first byte is its length, so the copy takes that
            // many bytes plus one: 5 for "\004zulu".
            memcpy(VIRec(t.vi)->name, name, size_t(name[0]) + 1);
            panel = TestNewPanelHeap(t.vi);
            PanelHdrExt(panel)->window = AZNewHClr(int32(sizeof(WindRec)));
        }
        ~Other() {
            if (UHandle window = PanelHdrExt(panel)->window.get()) AZDisposeHandle(window);
            PanelHdrExt(panel)->window = nullptr;
        }
    };
    // Created out of alphabetical order so that the sorting is really tested. The third VI loses
    // its window just below and must stay out of the list, though it still has a panel.
    Other zulu("\004zulu"), alpha("\005alpha"), hidden("\004none");
    AZDisposeHandle(PanelHdrExt(hidden.panel)->window.get());
    PanelHdrExt(hidden.panel)->window = nullptr;
    // The second round expects the same list as the first, which fails if an update adds to the
    // old entries and does not replace them.
    for (int32 round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(VIUpdateMenus(Heap()), 1);
        MenuHandle windows = GetMenuByID(13);
        // Full Size is the last fixed item, so whatever follows it is the list: the separator at
        // full + 1, then alpha, test and zulu from full + 2.
        const int32 full = MGetCommandItem(windows, 13);
        ASSERT_GT(full, 0);
        std::vector<std::string> names;
        std::vector<int32> marks;
        for (int32 i = full + 1; i <= MCountItems(windows); i++) {
            uint8 name[256];
            MGetItemName(windows, i, name);
            names.push_back(Text(name));
            MenuItemInfo info{};
            MGetItemInfo(windows, i, &info);
            marks.push_back(info.marked);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"-", "alpha", "test", "zulu"}));
        // The third entry, "test", is the fixture's own VI, whose panel was passed to the update;
        // the separator and the other two stay unmarked.
        EXPECT_EQ(marks, (std::vector<int32>{0, 0, 1, 0}));
        EXPECT_EQ(Info(13, 14).command, 14);
        uint8 tag[256];
        MGetLItemTag(windows, full + 2, tag);
        EXPECT_EQ(Text(tag), "APP_OPEN_WINDOWS");
        // The group counts the three windows and leaves out the separator before them.
        EXPECT_EQ(MGetLItemGroupCount(windows, full + 2), 3);
        // Each entry is found again through its data, here the panel handle of the VI it names.
        EXPECT_EQ(MenuItemData(13, full + 2), reinterpret_cast<intptr_t>(alpha.panel));
    }
}

// Without a panel: the window's items are disabled, Preferences stays.
TEST_F(VIMenus, UpdateWithoutAPanel) {
    // A null heap is a valid argument and the update still reports 1.
    ASSERT_EQ(VIUpdateMenus(nullptr), 1);
    // Close, Page Setup and Print Window here; in the next line Cut, Copy, Paste, Clear and the
    // two clipboard transfers.
    for (int32 c : {3, 12, 14}) EXPECT_FALSE(On(10, c)) << c;
    for (int32 c : {4, 5, 6, 7, 10, 11}) EXPECT_FALSE(On(11, c)) << c;
    EXPECT_TRUE(On(11, 19));
    EXPECT_FALSE(On(13, 13));
    EXPECT_FALSE(On(13, 2));
    EXPECT_FALSE(TitleOn(3));
    EXPECT_FALSE(On(18, 7)) << "no VI, no online help for it";
}

// Export needs external data before anything else: a control alone leaves the item disabled and
// unchecked, data alone enables it, and both together also check it.
TEST_F(VIMenus, ExportClipboardFollowsTheSelection) {
    const struct {
        int32 data, control;
        bool enabled, checked;
    } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {1, 1, true, true}, {0, 1, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(N(c.data) + N(c.control));
        gAnswers.clipData = c.data;
        gAnswers.clipControl = c.control;
        // Called directly, without a whole menu update, so the two stub answers alone decide the
        // outcome.
        UpdateExternalClipItems(GetMenuByID(11));
        EXPECT_EQ(On(11, 11), c.enabled);
        EXPECT_EQ(Checked(11, 11), c.checked);
    }
}

// A folder menu's item: a VI opens and records the window's VI; a file
// that is no VI goes to the help viewer only from a menu that may hold help
// documents; any later command forgets the VI's name.
TEST_F(VIMenus, OpeningFromFolderMenus) {
    MenuHandle menu = nullptr;
    const int32 id = AllocMenuID(kMenuKindKeep);
    ASSERT_EQ(MCreateLMenu(&menu, reinterpret_cast<const uint8 *>("\001 "), id), mgNoErr);
    // The command finds its menu by id, so the temporary menu has to be registered before it can
    // be used.
    SetMenuByID(id, menu);
    PathGuard path{std::string("/tmp/some.hlp")};
    // The item's data refers to the guard's path, which has to last through the whole test. The
    // openVI stub disposes of the path it receives on each opening, so the command must hand it a
    // copy for the next row to work.
    const HandleSlot slot(reinterpret_cast<UHandle>(static_cast<FPath>(path)));
    ASSERT_EQ(MInsertLItem(menu, reinterpret_cast<const uint8 *>("\004some"), nullptr, 0, &slot, 4, -1, 0), 0);
    const struct {
        const char *name;
        intptr_t flags;
        bool opens;
        int32 result;
        std::vector<std::string> calls;
        std::string lastVI;
    } cases[] = {
        {"a VI opens", kFolderMenuVIs, true, 1, {"openVI"}, "test"},
        {"a help document", kFolderMenuHelpDocs, false, 1, {"openVI", "showHelpFile"}, ""},
        {"no help documents here", kFolderMenuVIs, false, 0, {"openVI"}, ""},
        {"an unmarked menu is refused", 0, true, 0, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The menu's flags sit in its user info and are replaced for each row, so one menu serves
        // all four cases.
        MSetUserInfo(menu, &c.flags, nullptr, nullptr, nullptr);
        // In the unmarked row a VI is ready to open, yet no call is expected, which shows that the
        // menu is refused before an opening is tried.
        gAnswers.openedVI = c.opens ? VI() : nullptr;
        gCalls.clear();
        EXPECT_EQ(DoVIMenuCommand(id, 1, Heap(), window_), c.result);
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(Text(gLastProjVI), c.lastVI);
    }
    // The last row left the name empty, so a VI is opened once more to have a name that the next
    // command can clear.
    const intptr_t vis = kFolderMenuVIs;
    MSetUserInfo(menu, &vis, nullptr, nullptr, nullptr);
    gAnswers.openedVI = VI();
    ASSERT_EQ(DoVIMenuCommand(id, 1, Heap(), window_), 1);
    EXPECT_EQ(Text(gLastProjVI), "test");
    DoVIMenuCommand(12, Item(12, 4), Heap(), window_);
    EXPECT_EQ(Text(gLastProjVI), "") << "every command starts by forgetting it";
    // The menu is taken out of the id table before its id is released and its handle disposed of,
    // so the table never leads to a dead menu.
    SetMenuByID(id, nullptr);
    ReleaseMenuID(id);
    MDispose(menu);
}

}  // namespace
