// The Help window without a display: idle help on a stepped clock through
// the application window's timer, the window's sizing around new pictures,
// forgetting objects, a dialog's own help area, the run-time routines from
// another thread, palette menu items, and the descriptions that the panel
// objects' help methods lay out (on the fake font server's metrics: the
// application font 11 pixels high, lower case 5 pixels wide, space 3).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <chrono>
#include <thread>

#include "controls/ctldialog.h"
#include "controls/ddohelp.h"
#include "controls/setdir.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "objects/objsupport.h"
#include "objects/objmenu.h"
#include "platform/qbtime.h"
#include "shell/appmain.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "shell/helpwind.h"
#include "shell/shellservices.h"
#include "windows/textruns.h"
#include "windows/wtimers.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/shell/dialogtest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;

// The time in milliseconds that the timers read through Now. Apart from the starting value,
// Advance is what moves it. It is not reset between tests, so a test has to count from wherever
// the clock stands and not from 10000.
std::atomic<uint32> gNow{10000};
uint32 Now() { return gNow.load(); }

// A desktop of 900 by 1200 pixels: pictures are capped at 400 by 300.
Rect *Desktop(Point, Rect *out) {
    *out = Rect{0, 0, 900, 1200};
    return out;
}

// A recorded picture of the size, as a help method would post.
ImageID Picture(int32 width, int32 height) {
    // A Rect lists top, left, bottom, right, so the height goes in before the width: Picture(60,
    // 40) records the frame {0, 0, 40, 60}.
    const Rect frame{0, 0, int16(height), int16(width)};
    ImageID id = 0;
    EXPECT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &id), mgNoErr);
    return id;
}

// The height comes back in v and the width in h, the order in which the size tables below write
// their pairs.
Point WindowSize() {
    Rect r{};
    WGetRect(gHelp.window, &r);
    return Point{int16(r.bottom - r.top), int16(r.right - r.left)};
}

// Builds a counted string: an int32 count, then the bytes with no terminator. The length comes
// from the std::string, so zero bytes inside the text survive. The caller owns the handle until it
// is stored in an object's description.
UHandle LStrOf(const std::string &s) {
    UHandle h = AZNewHandle(int32(sizeof(int32) + s.size()));
    reinterpret_cast<LStr *>(*h)->cnt = int32(s.size());
    std::memcpy(reinterpret_cast<LStr *>(*h)->str, s.data(), s.size());
    return h;
}

// Takes the whole handle as text and skips no count. Used on a counted string it therefore yields
// four count bytes first, which a caller has to cut off; a null handle gives an empty string.
std::string TextOf(UHandle h) {
    return h ? std::string(reinterpret_cast<const char *>(*h), size_t(AZGetHandleSize(h))) : std::string();
}

// Fixture that puts the Help window's routines into the program's service tables, over a small
// dialog loaded from memory. Tests drive it through those tables and the stepped clock, then read
// HelpState for what is waiting and what is shown.
class HelpWindowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Images for the description pictures; no off-screen pixmaps without a
        // display.
        IInit(64);
        savedOffscreen_ = gQBConfigSettings.offscreenUpdates;
        gQBConfigSettings.offscreenUpdates = 0;
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &sFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sFile); };
        // Requests of other threads come as the program's user events.
        hooks.postUserEvent = PostUserEvent;
        // The setters hand back what was installed before. Keeping those values lets TearDown undo
        // the changes for whatever test runs next in the same process.
        savedEngine_ = EngineSetHooks(hooks);
        savedClock_ = SetMilliSecsSource(Now);
        savedDesktop_ = HelpSetDesktopProc(Desktop);
        // These tables are copied before HelpInstallServices runs further down, so the copies hold
        // the entries as they stood without the Help window's routines.
        savedManagers_ = gAppManagers;
        savedMenus_ = gAppMenuServices;
        savedShell_ = gShellServices;
        savedMouse_ = gStructMouseServices;
        savedHelp_ = gObjHelpServices;
        ASSERT_EQ(WInitTimers(), mgNoErr);
        // The program's own routes: the application window's events reach
        // the application event procedure, which runs the registered idle
        // help.
        WSetEventProc(gAppWind, AppEventProc);
        HelpInstallServices();
        file_ = std::make_unique<MemRsrcFile>(rsrcimage::RsrcList{{{kDLG2, 500}, TestScript()}});
        dlg_ = Load(*file_, 500, &seen_);
        ASSERT_NE(dlg_, nullptr);
        // The dialog's items 3, 4 and 1 are turned into object ids here. Help state is compared
        // with these ids, while the dialog's own events speak of item numbers.
        name_ = DDO(dlg_, 3);
        other_ = DDO(dlg_, 4);
        ok_ = DDO(dlg_, 1);
    }
    void TearDown() override {
        // The recorded picture belongs to the fixture. It is taken out of the window before it is
        // released, so that disposing the window does not meet an image that is already gone.
        if (gHelp.window) (*gHelp.window)->ownImage = 0;
        if (port_) IRelease(port_);
        // The window goes while the timers, the service tables and the stepped clock it ran with
        // are still in place; those are taken down after it.
        HelpDisposeWindow();
        WFinishTimers();
        AppManagersRestoreHooks(savedManagers_);
        AppMenuRestoreHooks(savedMenus_);
        ShellRestoreHooks(savedShell_);
        StructMouseRestoreHooks(savedMouse_);
        ObjHelpRestoreHooks(savedHelp_);
        HelpSetDesktopProc(savedDesktop_);
        gQBConfigSettings.offscreenUpdates = savedOffscreen_;
        SetMilliSecsSource(savedClock_);
        EngineRestoreHooks(savedEngine_);
        // The file is closed after the engine hooks are restored, because the appResFile hook
        // hands out this number. The test for kNoRsrcFile covers a SetUp that stopped before the
        // file was open.
        if (sFile != kNoRsrcFile) RCloseFile(sFile);
        sFile = kNoRsrcFile;
        DialogTest::TearDown();
        IFinish();
    }

    // Without a display the Help window draws into a recorded picture of
    // its own, as the description pictures are recorded into it.
    void Show() {
        // ShowHelp has to come first: the window it makes is what GivePort attaches the picture
        // to.
        ShowHelp(1);
        GivePort();
    }
    // Kept apart from Show for the test in which ControlHelpWindow makes the window. The picture
    // is created on the first call and reused by later ones.
    void GivePort() {
        ASSERT_NE(gHelp.window, nullptr);
        if (!port_) {
            // 4000 pixels square around the origin, so drawing at negative coordinates falls
            // inside it too.
            const Rect all{-2000, -2000, 2000, 2000};
            ASSERT_EQ(ICreatePict(nullptr, &all, 24, nullptr, 0, &port_), mgNoErr);
        }
        (*gHelp.window)->ownImage = port_;
    }
    ImageID port_ = 0;

    // Moves the clock on and serves the timers that fell due through the
    // application event procedure.
    void Advance(uint32 ms) {
        // The order matters: the clock moves, WCheckTimers then finds the timers that are due at
        // the new time, and AppServeEvents delivers what they raised. The whole step is taken at
        // once, so a test that needs to look just before a deadline splits it, as in 599 and then
        // 1.
        gNow += ms;
        WCheckTimers();
        AppServeEvents(-1);
    }
    void Describe(int32 object, const std::string &description) {
        // Writes straight into the object's record, which the Help window is not told about. The
        // text reaches the window when the object is described next, for instance through
        // Point600.
        ObjAt<DDORec>(dlg_, object)->description = LStrOf(description);
    }
    // Points at the object and lets idle help describe it.
    void Point600(int32 object) {
        gStructMouseServices.newIdleHelpObj(dlg_, object, Point{5, 5});
        Advance(kHelpIdleMs);
    }
    // Without a picture the result is an empty rectangle at the origin, so a comparison with an
    // expected frame fails cleanly and IGetRect is not asked about image 0.
    Rect PostedFrame() const {
        Rect r{};
        if (HelpState().picture) IGetRect(HelpState().picture, &r);
        return r;
    }

    // Static so that the lambda for appResFile, which captures nothing, can read it.
    static inline RsrcFileRefnum sFile = kNoRsrcFile;
    std::unique_ptr<MemRsrcFile> file_;
    Dlg dlg_ = nullptr;
    Seen seen_;
    int32 name_ = 0, other_ = 0, ok_ = 0;

private:
    MilliSecsSource savedClock_ = nullptr;
    HelpDesktopProc savedDesktop_ = nullptr;
    AppManagers savedManagers_{};
    AppMenuServices savedMenus_{};
    ShellServices savedShell_{};
    StructMouseServices savedMouse_{};
    ObjHelpServices savedHelp_{};
    EngineHooks savedEngine_{};
    int32 savedOffscreen_ = 0;
};

// A new object restarts the wait. The three arrive at 0, 200 and 400 ms; at 999 ms the first two
// would long have been due (600 and 800), yet nothing is shown. The last millisecond reaches 400 +
// 600 = 1000 and describes the third alone.
TEST_F(HelpWindowTest, ThreeObjectsWithinTheIdleTimeShowOnlyTheLast600msAfterItWasReached) {
    Show();
    Describe(name_, "first");
    Describe(other_, "second");
    gStructMouseServices.newIdleHelpObj(dlg_, ok_, Point{1, 1});
    Advance(200);
    gStructMouseServices.newIdleHelpObj(dlg_, name_, Point{2, 2});
    Advance(200);
    gStructMouseServices.newIdleHelpObj(dlg_, other_, Point{3, 3});
    Advance(599);
    EXPECT_EQ(HelpState().shownObject, 0) << "599 ms after the last object nothing is described";
    EXPECT_EQ(HelpState().pending, 1);
    Advance(1);
    EXPECT_EQ(HelpState().shownHeap, dlg_);
    EXPECT_EQ(HelpState().shownObject, other_);
    EXPECT_NE(HelpState().picture, 0u);
    EXPECT_EQ(HelpState().pending, 0);
}

TEST_F(HelpWindowTest, NewPicturesResizeTheWindowOnlyOutsideTheComfortableBand) {
    Show();
    struct Case {
        const char *what;
        Point window;      // height, width before
        int32 w, h;        // the picture
        Point expected;    // height, width after
    };
    // A resized window is 33 pixels higher and 41 wider than the picture after its limits: 100 by
    // 100 gives 133 by 141, and a width of 1000 capped at 400 gives 441. One dimension outside the
    // band resizes both: in the fifth case the height is short, and the width also goes from 200
    // to 191.
    const Case cases[] = {
        {"a small picture is raised to 100 by 100", {300, 300}, 60, 40, {133, 141}},
        {"a wide picture is capped at a third of the desktop", {300, 300}, 1000, 150, {183, 441}},
        {"a tall picture is capped too", {300, 300}, 150, 800, {333, 191}},
        {"within 25 to 75 pixels and at least half: kept", {200, 200}, 150, 150, {200, 200}},
        {"less than 25 pixels of room: grown", {170, 200}, 150, 150, {183, 191}},
        {"more than 75 pixels of room: shrunk", {260, 200}, 150, 150, {183, 191}},
    };
    for (const Case &c : cases) {
        Rect global{};
        WGetBounds(gHelp.window, &global);
        // The top-left corner stays where it is and the far edges are set from it, so the window
        // has exactly the case's size before the post.
        global.bottom = int16(global.top + c.window.v);
        global.right = int16(global.left + c.window.h);
        WSize(gHelp.window, &global);
        ASSERT_EQ(WindowSize().v, c.window.v) << c.what;
        // A post that follows a change of object.
        NewIdleHelpObj(dlg_, name_, Point{0, 0});
        // Going on to no object leaves nothing waiting. The picture is posted by hand below, and
        // the clock does not move in this test, so no timer can post one of its own.
        NewIdleHelpObj(nullptr, 0, Point{0, 0});
        PostHelp(Picture(c.w, c.h), 0, 1);
        EXPECT_EQ(WindowSize().v, c.expected.v) << c.what;
        EXPECT_EQ(WindowSize().h, c.expected.h) << c.what;
    }
}

// A window of 400 by 500 is far larger than this short text needs. Sizing it as for a newly shown
// object would shrink it again, so the unchanged size together with a new picture id shows that
// the two paths differ.
TEST_F(HelpWindowTest, AHandResizeRedescribesTheShownObjectWithoutSizingItBack) {
    Show();
    Describe(name_, "a description of some words for the window to show");
    Point600(name_);
    ASSERT_EQ(HelpState().shownObject, name_);
    const ImageID before = HelpState().picture;
    Rect global{};
    WGetBounds(gHelp.window, &global);
    global.bottom = int16(global.top + 400);
    global.right = int16(global.left + 500);
    WSize(gHelp.window, &global);
    EXPECT_EQ(WindowSize().v, 400);
    EXPECT_EQ(WindowSize().h, 500);
    EXPECT_NE(HelpState().picture, before) << "the description was drawn again";
    EXPECT_EQ(HelpState().shownObject, name_);
}

// One object is shown while another is still waiting, so a call that clears too much or too little
// shows up in one of the two.
TEST_F(HelpWindowTest, ClearHelpForgetsOnlyWhatItNames) {
    Show();
    Describe(name_, "shown");
    Point600(name_);
    gStructMouseServices.newIdleHelpObj(dlg_, other_, Point{4, 4});
    ASSERT_EQ(HelpState().shownObject, name_);

    // With a heap given, object 0 is no wildcard. The call that clears everything is the one with
    // a null heap and object 0, further down.
    ClearHelp(dlg_, 0);
    EXPECT_EQ(HelpState().shownObject, name_) << "a heap with object 0 matches nothing";
    EXPECT_EQ(HelpState().idleObject, other_);
    EXPECT_EQ(HelpState().pending, 1);

    ClearHelp(dlg_, other_);
    EXPECT_EQ(HelpState().idleObject, 0) << "the idle object is forgotten";
    EXPECT_EQ(HelpState().pending, 0);
    EXPECT_EQ(HelpState().shownObject, name_);

    // Through the engine's service, as a VI record going away calls it.
    gShellServices.clearHelp(nullptr, 0);
    EXPECT_EQ(HelpState().shownObject, 0);
    EXPECT_EQ(HelpState().shownHeap, nullptr);
    Advance(kHelpIdleMs);
    EXPECT_EQ(HelpState().shownObject, 0) << "idle help stopped";
}

TEST_F(HelpWindowTest, APanelGoingAwayIsForgotten) {
    Show();
    Describe(name_, "shown");
    Point600(name_);
    gStructMouseServices.newIdleHelpObj(dlg_, other_, Point{4, 4});
    // Here object 0 does stand for the whole heap, unlike in ClearHelp: both the shown object and
    // the waiting one belong to dlg_, and both are dropped.
    gShellServices.cancelIdleHelpObj(reinterpret_cast<UHandle>(dlg_), 0);
    EXPECT_EQ(HelpState().shownObject, 0);
    EXPECT_EQ(HelpState().idleObject, 0);
    Advance(kHelpIdleMs);
    EXPECT_EQ(HelpState().shownObject, 0) << "the timer of the heap's object was stopped";
}

// Show is not called, so there is no window to draw in. The same idle wait applies: no help event
// at 599 ms and exactly one at 600.
TEST_F(HelpWindowTest, WithHelpHiddenADialogsObjectGoesToTheDialogsHelpArea) {
    ASSERT_EQ(gHelp.window, nullptr);
    gStructMouseServices.newIdleHelpObj(dlg_, name_, Point{7, 9});
    Advance(kHelpIdleMs - 1);
    EXPECT_EQ(Count(seen_.codes, kDlgEvHelp), 0);
    Advance(1);
    ASSERT_EQ(Count(seen_.codes, kDlgEvHelp), 1);
    // The event carries the dialog's item number, 3, and not the object id held in name_.
    EXPECT_EQ(seen_.events.back().where, 3) << "the dialog is told the item";
    EXPECT_EQ(gHelp.window, nullptr) << "no Help window was made";
}

// The panel's root object goes through the full idle wait like any other object. When the time is
// up the wait ends, with pending back at 0, but neither the shown object nor its picture is
// replaced.
TEST_F(HelpWindowTest, PanelBackgroundKeepsTheLastDescription) {
    Show();
    Describe(name_, "kept");
    Point600(name_);
    const ImageID picture = HelpState().picture;
    ASSERT_NE(picture, 0u);
    Point600(PanelRoot(dlg_));
    EXPECT_EQ(HelpState().shownObject, name_);
    EXPECT_EQ(HelpState().picture, picture);
    EXPECT_EQ(HelpState().pending, 0);
}

TEST_F(HelpWindowTest, HideAndShowFollowTheHelpMenu) {
    gAppMenuServices.showHelp(1);
    ASSERT_EQ(gAppMenuServices.helpWindow(), gHelp.window);
    EXPECT_TRUE(WIsVisible(gHelp.window));
    EXPECT_TRUE(HelpState().active);
    // The window's close box hides it.
    WEvent close{};
    close.what = weCloseRequest;
    close.window = reinterpret_cast<intptr_t>(gHelp.window);
    // Closing hides the window without disposing it: the same gHelp.window is queried afterwards
    // and shown again by the next command.
    WSendEvent(&close);
    EXPECT_FALSE(WIsVisible(gHelp.window));
    EXPECT_FALSE(HelpState().active);
    gAppMenuServices.showHelp(1);
    EXPECT_TRUE(WIsVisible(gHelp.window));
}

TEST_F(HelpWindowTest, RunTimeRoutinesFromAnEngineThread) {
    // The requests are served on this thread while the engine thread waits.
    std::atomic<bool> done{false};
    // Starts at 9, which is neither of the expected answers 0 and 1, so the check below proves
    // that the routine wrote it.
    uint8 visible = 9;
    int16 where[2] = {0, 0};
    // The two calls block until this test's thread has served them, so the main thread must keep
    // pumping events and cannot simply join. Setting done last keeps the pump running until both
    // requests are answered.
    std::thread engine([&] {
        const int16 position[2] = {120, 340};
        // A null second argument leaves the visibility unasked for; this request carries a
        // position alone.
        EXPECT_EQ(ControlHelpWindow(position, nullptr), mgNoErr);
        EXPECT_EQ(GetHelpWindowStatus(where, &visible), mgNoErr);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kHangTime;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        AppServeEvents(-1);
        std::this_thread::yield();
    }
    // The join comes before where and visible are read, so the engine thread's writes are complete
    // by then.
    engine.join();
    ASSERT_TRUE(done);
    GivePort();
    EXPECT_FALSE(WIsVisible(gHelp.window)) << "a position request makes the window hidden";
    EXPECT_EQ(visible, 0) << "and leaves help off";
    EXPECT_EQ(where[0], 120);
    EXPECT_EQ(where[1], 340);
    // Idle help does not post into a hidden window that help is off for.
    Describe(name_, "not shown");
    gStructMouseServices.newIdleHelpObj(dlg_, name_, Point{1, 1});
    Advance(kHelpIdleMs);
    EXPECT_EQ(HelpState().shownObject, 0);

    const uint8 on = 1;
    // Called from the thread that serves the events, so it needs no pump around it. The null
    // position changes the visibility alone.
    EXPECT_EQ(ControlHelpWindow(nullptr, &on), mgNoErr);
    EXPECT_TRUE(WIsVisible(gHelp.window));
    EXPECT_EQ(GetHelpWindowStatus(nullptr, &visible), mgNoErr);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(BuildHistoryString(), mgErrNotSupported);
}

TEST_F(HelpWindowTest, APaletteMenuItemBecomesTheIdleObject) {
    Show();
    const int32 id = AllocMenuID(kMenuKindBrowser);
    ASSERT_GT(id, 0);
    // A zeroed block is enough of a menu here: the handler looks up the menu by its id, and the
    // test just compares the handle.
    MenuHandle menu = reinterpret_cast<MenuHandle>(AZNewHClr(64));
    SetMenuByID(id, menu);
    const int32 plain = AllocMenuID(0x8);
    MenuHandle other = reinterpret_cast<MenuHandle>(AZNewHClr(64));
    SetMenuByID(plain, other);
    WEvent e{};
    e.what = kMenuMsgItemHilited;
    e.window = reinterpret_cast<intptr_t>(gAppWind);
    // The event names the menu by id in where and the item by number in global. The plain menu
    // goes first, while no idle object is set, so a null idleHeap shows that it was ignored.
    e.where = plain;
    e.global = 3;
    AppEventProc(&e, 0);
    EXPECT_EQ(HelpState().idleHeap, nullptr) << "a menu that is not a palette gives no idle help";
    e.where = id;
    AppEventProc(&e, 0);
    EXPECT_EQ(HelpState().idleHeap, reinterpret_cast<ObjHeap>(menu));
    // The item number is stored negated, item 3 as object -3, with the menu's handle in the place
    // of the heap.
    EXPECT_EQ(HelpState().idleObject, -3);
    EXPECT_EQ(HelpState().pending, 1);
    Advance(kHelpIdleMs);
    EXPECT_EQ(HelpState().shownObject, 0) << "a menu item has no description: nothing changes";
    // The ids are detached from the menus before the handles are disposed, so the menu table is
    // not left pointing at freed memory.
    SetMenuByID(id, nullptr);
    SetMenuByID(plain, nullptr);
    ReleaseMenuID(id);
    ReleaseMenuID(plain);
    AZDisposeHandle(reinterpret_cast<UHandle>(menu));
    AZDisposeHandle(reinterpret_cast<UHandle>(other));
}

// ---- Descriptions ----

TEST_F(HelpWindowTest, DescriptionTexts) {
    struct Case {
        const char *what;
        const char *description;  // null: none
        int32 hotKeySlot;         // -1: none
        const char *expected;
    };
    // Slots count from 0, so slot 8 is navigation key 9 and slot 0 is key 1. The key's line goes
    // in front of the description with an empty line between; null and empty descriptions give the
    // same default text.
    const Case cases[] = {
        {"no description", nullptr, -1, "No description available."},
        {"an empty one", "", -1, "No description available."},
        {"its own", "Sets the gain.", -1, "Sets the gain."},
        {"navigation key 9", "Sets the gain.", 8, "Key Navigation: F2 \n\nSets the gain."},
        {"navigation key 1", "x", 0, "Key Navigation: <Return> \n\nx"},
    };
    for (const Case &c : cases) {
        ObjAt<DDORec>(dlg_, name_)->description = c.description ? LStrOf(c.description) : nullptr;
        const int32 hot = FPRootObj(reinterpret_cast<UHandle>(dlg_))->hotKeys;
        ASSERT_NE(hot, 0);
        // Takes the object out of every slot first. An entry left by the previous case, or loaded
        // with the dialog, would put a key line in front of a text that expects none.
        for (int32 s = 0; s < ListCount(dlg_, hot); s++)
            if (ListEntry(dlg_, hot, s) == name_) ObjAt<ObjListRec>(dlg_, hot)->entries[s] = 0;
        if (c.hotKeySlot >= 0) DlgSetHotKey(dlg_, 3, c.hotKeySlot);
        UHandle text = HelpDescriptionText(dlg_, name_);
        EXPECT_EQ(TextOf(text), c.expected) << c.what;
        // The returned text is the caller's to dispose. The description is a separate handle,
        // freed below and then cleared so that the record does not keep a dead handle into the
        // next case.
        if (text) AZDisposeHandle(text);
        if (UHandle d = ObjAt<DDORec>(dlg_, name_)->description.get()) AZDisposeHandle(d);
        ObjAt<DDORec>(dlg_, name_)->description = nullptr;
    }
}

TEST_F(HelpWindowTest, BoldTagsSwitchTheFontAndAreNotShown) {
    struct Case {
        const char *what;
        const char *description;
        const char *shown;
        int32 boldStart, boldEnd;  // -1: no bold run
    };
    // The bold range counts characters of the shown text, tags removed, with the end exclusive: in
    // "a bold word" the word occupies 2 to 6.
    const Case cases[] = {
        {"a word in bold", "a <B>bold</B> word", "a bold word", 2, 6},
        {"lower-case tags are text", "a <b>bold</b> word", "a <b>bold</b> word", -1, -1},
        {"an unclosed tag runs to the end", "a <B>bold", "a bold", 2, 6},
        {"repeated tags change nothing", "<B><B>x</B></B>y", "xy", 0, 1},
        {"a stray < is text", "a < b <Bx", "a < b <Bx", -1, -1},
    };
    const Rect box{0, 0, 40, 400};
    for (const Case &c : cases) {
        UHandle d = LStrOf(c.description);
        TH t = GetDescText(d, &box);
        // The description is disposed before the text is read, which shows that the laid-out text
        // keeps its own copy.
        AZDisposeHandle(d);
        ASSERT_NE(t, nullptr) << c.what;
        LStrHandle text = TGetText(t);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>((*text)->str), size_t((*text)->cnt)), c.shown) << c.what;
        int32 boldStart = -1, boldEnd = -1;
        // The lower bound of 1 makes the loop look at the first run even when the text reports no
        // separate fonts.
        const int32 runs = std::max<int32>(1, TGetNumFonts(t));
        for (int32 i = 0; i < runs; i++) {
            FontId font = 0;
            int32 start = 0, end = 0;
            TGetIthFontRun(t, i, &font, nullptr, &start, &end);
            // Empty runs are passed over, so that a tag pair with no characters in it cannot
            // replace the range found for visible text.
            if (font == gBoldAppFont && end > start) {
                boldStart = start;
                boldEnd = end;
            }
        }
        EXPECT_EQ(boldStart, c.boldStart) << c.what;
        EXPECT_EQ(boldEnd, c.boldEnd) << c.what;
        Rect outer{};
        TGetRect(t, &outer, nullptr);
        EXPECT_EQ(outer.top, box.bottom) << c.what << ": laid out below the rectangle";
        TDispose(t);
    }
    EXPECT_EQ(GetDescText(nullptr, &box), nullptr);
    UHandle empty = LStrOf("");
    EXPECT_EQ(GetDescText(empty, &box), nullptr);
    AZDisposeHandle(empty);
}

TEST_F(HelpWindowTest, PicturesFrameTheLabelAndAProportionedTextBox) {
    Show();
    // The label "Name" lies at {14, 10, 30, 70}; the text box starts 8
    // pixels below it, at 38. "No description available." is 104 pixels by
    // 11: x = 26, a first box 37 high and max(60, 60) wide, grown once to 77
    // wide, where the text takes two lines (bottom 60). One word of 40
    // letters is 200 pixels: x = 36, a box 47 by 76, grown to 93 wide, where
    // it breaks into three lines (bottom 71). The frame is 4 pixels outside.
    struct Case {
        const char *what;
        std::string description;
        Rect frame;
    };
    // For the default text the box starts at x = 10 and is 77 wide, so with the 4 pixels outside
    // it the right edge is 10 + 77 + 4 = 91 and the bottom 60 + 4 = 64. For the long word they are
    // 10 + 93 + 4 = 107 and 71 + 4 = 75.
    const Case cases[] = {
        {"no description: the default text", "", Rect{10, 6, 64, 91}},
        {"one long word", std::string(40, 'a'), Rect{10, 6, 75, 107}},
    };
    for (const Case &c : cases) {
        Describe(name_, c.description);
        // Both cases use the same object. Forgetting it makes the second one a first showing
        // again, not a return to an object that is already shown.
        ClearHelp(nullptr, 0);
        Point600(name_);
        const Rect f = PostedFrame();
        EXPECT_EQ(f.top, c.frame.top) << c.what;
        EXPECT_EQ(f.left, c.frame.left) << c.what;
        EXPECT_EQ(f.bottom, c.frame.bottom) << c.what;
        EXPECT_EQ(f.right, c.frame.right) << c.what;
    }
}

// The user edits a description in the controls' Description dialog: the
// Help window describes the object again when it shows that object, and
// keeps its picture when it shows another.
TEST_F(HelpWindowTest, AnEditedDescriptionIsDescribedAgainWhileShown) {
    // Static because the lambda below captures nothing. run keeps the routine that was installed
    // before the hook, so the hook can do its typing and then pass the dialog on to it.
    static const char *typed = nullptr;
    static int32 (*run)(ObjHeap) = gCtlDialogServices.run;
    CtlDialogServices user{};
    user.run = [](ObjHeap d) {
        // Item 3 here is looked up in d, the Description dialog that was just opened, and has
        // nothing to do with item 3 of dlg_.
        const int32 text = ObjAt<FPDCORec>(d, DItemToDCOId(d, 3))->ddo;
        EXPECT_EQ(TReplaceText(LabelText(d, FindPart(d, text, kPartText, 0)), typed, int32(std::strlen(typed))),
                  mgNoErr);
        PathSeg ok[2] = {{PanelRoot(d), kDPGroupPanel, kPathElement, 0}, {}};
        ActionRec rec{};
        // The text was replaced directly, so the dialog's filter is called with a value change to
        // let it react as it would to typing.
        gTextEntryServices.dlgPostDoitFilter(d, ok, kDlgReplyValueChanged, &rec, kActTrack);
        return run(d);
    };
    ScopedHooks<CtlDialogServices> dialog{CtlDialogSetHooks, CtlDialogRestoreHooks, user};
    const UHandle vi = HeapVI(dlg_);
    ASSERT_NE(vi, nullptr);
    VISetExecFlags(vi, VIGetExecFlags(vi) | 0x80000);  // descriptions editable
    Show();
    Describe(name_, "");
    Point600(name_);
    ASSERT_EQ(PostedFrame().bottom, 64) << "the default text";

    // Another object's new description leaves the window as it was.
    const ImageID shown = HelpState().picture;
    // Without a display the Description dialog draws into a recording, as
    // the fixture's dialogs do, not through the table the Help window's
    // drawing left current.
    DrawRecorder recorder;
    typed = "other words";
    DoDDODescription(dlg_, other_, 1);
    EXPECT_EQ(HelpState().picture, shown);

    typed = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    DoDDODescription(dlg_, name_, 1);
    // The stored description starts with its int32 count; substr(4) skips those bytes to compare
    // the characters.
    EXPECT_EQ(TextOf(ObjAt<DDORec>(dlg_, name_)->description.get()).substr(4), typed);
    EXPECT_EQ(HelpState().shownObject, name_);
    const Rect f = PostedFrame();
    EXPECT_EQ(f.top, 10);
    EXPECT_EQ(f.left, 6);
    EXPECT_EQ(f.bottom, 75) << "one word of 40 letters, as laid out for a first showing";
    EXPECT_EQ(f.right, 107);
}

TEST_F(HelpWindowTest, AHiddenLabelIsShownAndStaysHidden) {
    Show();
    const int32 label = FindPart(dlg_, name_, kPartLabel, 0);
    ASSERT_NE(label, 0);
    // Hidden before the object is pointed at, so the description has to reveal the label while it
    // records the picture and then put the flag back.
    ObjAt(dlg_, label)->flags = ObjAt(dlg_, label)->flags | kFPObjHidden;
    Describe(name_, "hidden label");
    Point600(name_);
    const Rect f = PostedFrame();
    EXPECT_EQ(f.top, 14 - 4) << "the frame takes in the label";
    EXPECT_TRUE(ObjAt(dlg_, label)->flags & kFPObjHidden) << "the label's flag is restored";
}

TEST_F(HelpWindowTest, LongAndOddDescriptionsAreLaidOutWhole) {
    Show();
    std::string huge;
    // Every seventh word is bold, starting with the first, so the text has thousands of font
    // changes as well as its length of over 100000 characters.
    for (int32 i = 0; huge.size() < 100000; i++) huge += (i % 7 == 0) ? "<B>word</B> " : "word ";
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first letter.
    std::string nuls("a\0b\0c <B>d", 10);
    for (const std::string &d : {huge, nuls}) {
        UHandle h = LStrOf(d);
        const Rect box{0, 0, 40, 300};
        TH t = GetDescText(h, &box);
        ASSERT_NE(t, nullptr);
        LStrHandle text = TGetText(t);
        // Adds up the bytes of the tags, 3 for each opening and 4 for each closing one, which are
        // all that may be missing from the laid-out text. The short string has 10 bytes and one
        // opening tag, so 7 characters must remain.
        size_t tags = 0;
        for (size_t at = 0; (at = d.find("<B>", at)) != std::string::npos; at += 3) tags += 3;
        for (size_t at = 0; (at = d.find("</B>", at)) != std::string::npos; at += 4) tags += 4;
        EXPECT_EQ(size_t((*text)->cnt), d.size() - tags);
        TDispose(t);
        AZDisposeHandle(h);
    }
    // The long text also goes through the window itself, to show that idle help can size and
    // record a picture for it.
    Describe(name_, huge);
    Point600(name_);
    EXPECT_EQ(HelpState().shownObject, name_);
    EXPECT_NE(HelpState().picture, 0u);
}

}  // namespace
