// The keys of a VI window through its event procedure: the order of the
// keyboard hook, the debug keys, the window's own keys and the panel as a
// table of keys against the calls made; the debug keys' switches and lines;
// the hook's installation answers; installing and removing the hook from
// another thread while the user-interface thread serves keys; and a
// dialog's Enter key turned into its Return.
#include "tests/shell/dialogtest.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "exec/virecord.h"
#include "objects/objmenu.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "shell/appsettings.h"
#include "shell/vikeys.h"
#include "shell/viwind.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "exec/viaccess.h"
#include "tests/exec/virecordtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/waitlimit.h"
#include "tests/windows/fakefontmanager.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

// The log holds one line per recorded call, in the order made. The recording lambdas capture
// nothing, so the log and the answers they give live at namespace scope, and SetUp clears both for
// each test.
std::vector<std::string> gCalls;
// Answers the recorded calls give back. A non-zero gBoxTakes stops the key before doKey; a
// non-zero gDoKeyAnswer says the panel took the key, which keeps it from an after hook.
int32 gBoxTakes = 0, gDoKeyAnswer = 0, gHookAnswer = 0;
void Note(const std::string &call) { gCalls.push_back(call); }
// Gives the key code and then the character, so vkAscii with 'a' reads "27 97". An Enter turned
// into Return shows up as "2 0" becoming "27 10".
std::string KeyText(const WEvent *e) { return std::to_string(WEventVKey(*e)) + " " + std::to_string(e->ch); }

// The refcon goes into the line so that a test can tell which installation of the hook was called,
// not just that one was.
int32 RecordingHook(WEvent *e, intptr_t refcon) {
    Note("hook " + std::to_string(refcon) + " " + KeyText(e));
    return gHookAnswer;
}

// Builds a length-prefixed string: "Cut" becomes 3, 'C', 'u', 't'. The length is one byte, so the
// text may have at most 255 characters. Callers pass data() of the temporary, which lives until
// the end of the full expression that makes the call.
std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> out{uint8(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// A panel with a VI, the calls of the keys recorded, the Edit menus built
// (Cut enabled, Copy disabled, Paste enabled; the dialog Edit menu holds
// Paste as its second item) and every switch the keys change put back.
class VIKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        gCalls.clear();
        gBoxTakes = gDoKeyAnswer = gHookAnswer = 0;
        // Fields not set below stay null or zero, so a key path under test may use just the calls
        // filled in here.
        VIKeyCalls calls{};
        calls.doKey = [](WEvent *e, ObjHeap) {
            Note("doKey " + KeyText(e));
            return gDoKeyAnswer;
        };
        calls.retrieveBoxKey = [](WEvent *e, ObjHeap) {
            Note("box " + KeyText(e));
            return gBoxTakes;
        };
        // The 1 answered here and by doVIMenuCommand does not become the window's answer: the rows
        // for Help, Cut and Paste expect VIWinProc to give 0.
        calls.menuCommand = [](int32 m, int32 i, int32 c) {
            Note("menuCommand " + std::to_string(m) + " " + std::to_string(i) + " " + std::to_string(c));
            return int32(1);
        };
        calls.doVIMenuCommand = [](ObjHeap, int32 m, int32 i, int32 c) {
            Note("doVIMenuCommand " + std::to_string(m) + " " + std::to_string(i) + " " + std::to_string(c));
            return int32(1);
        };
        calls.enterText = [](ObjHeap) {
            Note("enterText");
            return int32(0);
        };
        calls.heapCheck = [](int32 print) {
            Note("heapCheck " + std::to_string(print));
            return MgErr(mgNoErr);
        };
        calls.toggleMemoryDebugging = [] { Note("toggleMemoryDebugging"); };
        calls.compact = [] {
            Note("compact");
            return int32(0);
        };
        // The calls in force before are kept for TearDown. Every test of this fixture starts with
        // the recorders installed, and a test that swaps in its own calls puts these back before
        // it ends.
        savedCalls_ = VIKeyCallsSetHooks(calls);
        vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi_, nullptr);
        VIRec(vi_)->kind = int16(kVIKindStandard);
        // Ties the VI record to the panel heap that Key passes to VIWinProc. The fixture owns the
        // record, so TearDown cuts this link before disposing of it.
        p.RootExt()->vi = vi_;
        // The item's place and its command differ, and the log shows both: Cut gives
        // "doVIMenuCommand 11 1 4", which is menu 11, item 1, command 4.
        edit_ = Menu(kVIKeyEditMenu, {{"Cut", kVIKeyCmdCut, true}, {"Copy", kVIKeyCmdCopy, false},
                                      {"Paste", kVIKeyCmdPaste, true}});
        // Paste stands second here and third in the other Edit menu, so "14 2 6" against "11 3 6"
        // proves which menu was searched. Cut is left out on purpose for the row that expects no
        // call.
        dialogEdit_ = Menu(kVIKeyDialogEditMenu, {{"Undo", 1, true}, {"Paste", kVIKeyCmdPaste, true}});
        dialogBar_ = Menu(kVIKeyDialogBar, {});
    }
    void TearDown() override {
        // Removes a hook that a test left installed, since the hook outlives the fixture. The
        // answer is ignored because it is 1 when there was nothing to remove.
        SetKeyboardHandlerProc(0, nullptr, 0, 0);
        VIKeyCallsRestoreHooks(savedCalls_);
        // The panel is a member and is destroyed after TearDown, so its pointers to the VI and the
        // menu bar are cleared before those handles are disposed of.
        p.RootExt()->vi = nullptr;
        p.RootExt()->menuBar = nullptr;
        AZDisposeHandle(vi_);
        // The ids are unbound before the menus go, so that a later lookup by id cannot find a
        // disposed menu. The dialog bar has no entry here because Menu never registered it.
        for (int32 id : {kVIKeyEditMenu, kVIKeyDialogEditMenu}) SetMenuByID(id, nullptr);
        for (MenuHandle m : {edit_, dialogEdit_, dialogBar_}) MDispose(m);
        gDebugKeys = debugKeys_;
        gDebugging = debugging_;
        gNitPickManagers = nitPick_;
        gMGConfigSettings = mg_;
        gQBConfigSettings.returnKeyAction = returnKey_;
        gQBConfigSettings.offscreenUpdates = offscreen_;
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    struct Item {
        const char *name;
        int32 command;
        bool enabled;
    };
    // Builds a menu from the items in order and returns it; the caller disposes of it.
    MenuHandle Menu(int32 id, std::initializer_list<Item> items) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateLMenu(&m, P("M").data(), id), mgNoErr);
        int32 n = 0;
        for (const Item &item : items) {
            EXPECT_EQ(MInsertLItem(m, P(item.name).data(), nullptr, 0, nullptr, 0, -1, item.command), 0);
            // Item numbers start at 1 while n counts from 0: Copy is added with n at 1 and is
            // disabled as item 2.
            if (!item.enabled) MDisableItem(m, n + 1);
            n++;
        }
        // The dialog bar is not found by id. The key table hangs it on the panel's root as the
        // menu bar instead, row by row.
        if (id != kVIKeyDialogBar) SetMenuByID(id, m);
        return m;
    }
    // Sends one key through the whole window procedure and returns its answer. The panel heap
    // travels as the refcon, and the calls made on the way are left in gCalls.
    int32 Key(int16 vkey, int32 ch, uint32 mods = 0, int32 what = weKey) {
        WEvent e{};
        e.what = what;
        e.vkey = WEventVKeyWord(vkey);
        e.ch = ch;
        e.modifiers = mods;
        return VIWinProc(&e, reinterpret_cast<intptr_t>(p.heap));
    }

    PanelBuild p;
    UHandle vi_ = nullptr;
    MenuHandle edit_ = nullptr, dialogEdit_ = nullptr, dialogBar_ = nullptr;

private:
    FakeFontManager fonts_;
    VIKeyCalls savedCalls_{};
    // These initialisers run when the fixture is constructed, before SetUp and the test body, so
    // they hold the values from before any change the test makes.
    int32 debugKeys_ = gDebugKeys, debugging_ = gDebugging, nitPick_ = gNitPickManagers;
    MGConfigSettings mg_ = gMGConfigSettings;
    int32 returnKey_ = gQBConfigSettings.returnKeyAction, offscreen_ = gQBConfigSettings.offscreenUpdates;
};

// The choice becomes the third argument of SetKeyboardHandlerProc: non-zero calls the hook ahead
// of all other handling, zero calls it after the panel.
enum Hook { kNoHook, kBefore, kAfter };

// Each row sets the switches, sends one key and compares the whole log. Read together, the rows
// fix the order: before hook, debug keys, the window's own Help, edit and Enter keys, record box,
// panel, after hook. A stage that takes the key ends the walk, except that an after hook still
// sees a key the record box took.
TEST_F(VIKeysTest, KeysPassHookDebugKeysWindowKeysAndPanelInOrder) {
    using V = std::vector<std::string>;
    constexpr uint32 kMk = kWModMk, kOpt = kWModOpt, kShift = kWModShift, kKeypad = kWModMiddle;
    struct Case {
        const char *name;
        Hook hook;
        // A before hook's non-zero answer ends the key and is the window's answer, so 3 gives 3.
        // An after hook's answer is dropped: 9 gives 0.
        int32 hookAnswer;
        // The returnKeyAction setting swaps the part Opt plays. At 0 a plain Enter becomes Return
        // and Opt+Enter stays; at 1 the plain Enter stays and Opt+Enter becomes Return.
        int32 debugKeys, returnKeyAction;
        int16 vkey;
        int32 ch;
        uint32 mods;
        // The two are not alike for an after hook: it sees a key with boxTakes at 1, but misses
        // one with doKeyAnswer at 1.
        int32 boxTakes, doKeyAnswer;
        bool dialogBar;
        // What VIWinProc itself returns. It is 0 even when the panel answers 5, so a non-zero
        // value here comes from a before hook.
        int32 want;
        // The full log in order. An empty list means the key was swallowed with no recorded call,
        // as for the disabled Copy.
        V calls;
    } cases[] = {
        {"a plain key reaches the box and the panel", kNoHook, 0, 0, 0, vkAscii, 'a', 0, 0, 0, false, 0,
         {"box 27 97", "doKey 27 97"}},
        {"the panel's answer is no answer of the window", kNoHook, 0, 0, 0, vkAscii, 'a', 0, 0, 5, false, 0,
         {"box 27 97", "doKey 27 97"}},
        {"a before hook answering 0 passes the key on", kBefore, 0, 0, 0, vkAscii, 'a', 0, 0, 0, false, 0,
         {"hook 7 27 97", "box 27 97", "doKey 27 97"}},
        {"a before hook answering non-zero ends the key", kBefore, 3, 0, 0, vkAscii, 'a', 0, 0, 0, false, 3,
         {"hook 7 27 97"}},
        {"a before hook hides Help", kBefore, 3, 0, 0, vkHelp, 0, 0, 0, 0, false, 3, {"hook 7 14 0"}},
        {"a before hook hides the debug keys", kBefore, 3, 1, 0, vkAscii, 'B', kMk, 0, 0, false, 3,
         {"hook 7 27 66"}},
        {"a before hook hides Cut", kBefore, 3, 0, 0, vkCut, 0, 0, 0, 0, false, 3, {"hook 7 30 0"}},
        {"an after hook sees a key nobody took", kAfter, 9, 0, 0, vkAscii, 'a', 0, 0, 0, false, 0,
         {"box 27 97", "doKey 27 97", "hook 7 27 97"}},
        {"an after hook misses a key the panel took", kAfter, 0, 0, 0, vkAscii, 'a', 0, 0, 1, false, 0,
         {"box 27 97", "doKey 27 97"}},
        {"an after hook misses Help", kAfter, 0, 0, 0, vkHelp, 0, 0, 0, 0, false, 0, {"menuCommand 18 0 1"}},
        {"an after hook misses Paste", kAfter, 0, 0, 0, vkPaste, 0, 0, 0, 0, false, 0,
         {"doVIMenuCommand 11 3 6"}},
        {"an after hook sees a key of the record box", kAfter, 0, 0, 0, vkUp, 0, 0, 1, 0, false, 0,
         {"box 4 0", "hook 7 4 0"}},
        {"an after hook misses a debug key", kAfter, 0, 1, 0, vkAscii, 'B', kMk, 0, 0, false, 0, {}},
        {"debug keys off: Mk+P reaches the panel", kNoHook, 0, 0, 0, vkAscii, 'P', kMk, 0, 0, false, 0,
         {"box 27 80", "doKey 27 80"}},
        {"debug keys on: P without Mk reaches the panel", kNoHook, 0, 1, 0, vkAscii, 'P', 0, 0, 0, false, 0,
         {"box 27 80", "doKey 27 80"}},
        {"debug keys on: Mk+: is no debug key", kNoHook, 0, 1, 0, vkAscii, ':', kMk, 0, 0, false, 0,
         {"box 27 58", "doKey 27 58"}},
        {"debug keys on: Mk+F is no debug key", kNoHook, 0, 1, 0, vkAscii, 'F', kMk, 0, 0, false, 0,
         {"box 27 70", "doKey 27 70"}},
        {"Enter becomes Return", kNoHook, 0, 0, 0, vkEnter, 0, 0, 0, 0, false, 0, {"box 27 10", "doKey 27 10"}},
        {"Shift+Enter stays Enter", kNoHook, 0, 0, 0, vkEnter, 0, kShift, 0, 0, false, 0, {"box 2 0", "doKey 2 0"}},
        {"Opt+Enter stays Enter", kNoHook, 0, 0, 0, vkEnter, 0, kOpt, 0, 0, false, 0, {"box 2 0", "doKey 2 0"}},
        {"keypad Enter stays Enter", kNoHook, 0, 0, 0, vkEnter, 0, kKeypad, 0, 0, false, 0,
         {"box 2 0", "doKey 2 0"}},
        {"Enter with Mk becomes Return", kNoHook, 0, 0, 0, vkEnter, 0, kMk, 0, 0, false, 0,
         {"box 27 10", "doKey 27 10"}},
        {"returnKeyAction: Enter stays Enter", kNoHook, 0, 0, 1, vkEnter, 0, 0, 0, 0, false, 0,
         {"box 2 0", "doKey 2 0"}},
        {"returnKeyAction: Opt+Enter becomes Return", kNoHook, 0, 0, 1, vkEnter, 0, kOpt, 0, 0, false, 0,
         {"box 27 10", "doKey 27 10"}},
        {"the record box takes its Enter", kNoHook, 0, 0, 0, vkEnter, 0, kShift, 1, 0, false, 0, {"box 2 0"}},
        {"Cut with its item enabled", kNoHook, 0, 0, 0, vkCut, 0, 0, 0, 0, false, 0, {"doVIMenuCommand 11 1 4"}},
        {"Copy with its item disabled is swallowed", kNoHook, 0, 0, 0, vkCopy, 0, 0, 0, 0, false, 0, {}},
        {"Paste under the dialog bar", kNoHook, 0, 0, 0, vkPaste, 0, 0, 0, 0, true, 0, {"doVIMenuCommand 14 2 6"}},
        {"Cut under the dialog bar, which has none", kNoHook, 0, 0, 0, vkCut, 0, 0, 0, 0, true, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A held key must take the same path as its first press, so every row runs for both events
        // with the same expectations.
        for (int32 what : {int32(weKey), int32(weKeyRepeat)}) {
            // Installing over a hook in place is refused with 1, so the one from the previous
            // round has to go first.
            SetKeyboardHandlerProc(0, nullptr, 0, 0);
            if (c.hook != kNoHook) ASSERT_EQ(SetKeyboardHandlerProc(1, RecordingHook, c.hook == kBefore, 7), 0);
            gHookAnswer = c.hookAnswer;
            gDebugKeys = c.debugKeys;
            gQBConfigSettings.returnKeyAction = c.returnKeyAction;
            gBoxTakes = c.boxTakes;
            gDoKeyAnswer = c.doKeyAnswer;
            p.RootExt()->menuBar = c.dialogBar ? reinterpret_cast<UHandle>(dialogBar_) : nullptr;
            // Cleared last, so that the log holds nothing but the calls of the key sent next.
            gCalls.clear();
            EXPECT_EQ(Key(c.vkey, c.ch, c.mods, what), c.want);
            EXPECT_EQ(gCalls, c.calls);
        }
    }
}

// The rows run in sequence on shared switches, so their order matters. The first '+' turns
// printing from 1 to 0 and the second back to 1; 'N' goes 0, 1, 0. The listing of 'P' comes last
// and reports the state the earlier rows left.
TEST_F(VIKeysTest, DebugKeysFlipTheirSwitchesAndWriteTheirLines) {
    gDebugKeys = 1;
    // Starts on because '+' writes no line while it is off, as the end of the test shows.
    gDebugging = 1;
    gMGConfigSettings.postScriptPrinting = 1;
    // With level 2 off and colour on, the last line of the 'P' listing must read "level 1, color".
    gMGConfigSettings.postScriptLevel2 = 0;
    gMGConfigSettings.colorPrinting = 1;
    gNitPickManagers = 0;
    gQBConfigSettings.offscreenUpdates = 0;
    struct Case {
        int32 ch;
        std::vector<std::string> calls;
        const char *lines;
    } cases[] = {
        {'+', {}, "Turning off postscript printing\n"},
        {'+', {}, "Turning on postscript printing\n"},
        {'N', {}, "turning on manager checks\n"},
        {'N', {}, "turning off manager checks\n"},
        {'O', {}, "changing drawing to  offscreen\n"},
        {'A', {"heapCheck 1"}, ""},
        {'B', {}, ""},
        {'M', {"toggleMemoryDebugging"}, ""},
        {'{', {"compact"}, ""},
        {'|', {}, "turning DPrintf's off.\n"},
        {'|', {}, "turning DPrintf's on.\n"},
        {'P', {},
         "Quarbit options\n"
         " |  toggle DPrintfs.  Currently on.\n"
         " :  print global font table\n"
         " A  check app heap\n"
         " F  Flush Debug Window\n"
         " M  toggle memory checking.\n"
         " N  toggle NO manager checking\n"
         " O  toggle drawing on/offscreen\n"
         " P  prints out this list\n"
         " S  print net connection table\n"
         " {  compact AZ now.\n"
         " +  toggles PostScript printing. Currently on (level 1, color)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, char(c.ch)));
        gCalls.clear();
        ::testing::internal::CaptureStderr();
        WEvent e{};
        e.what = weKey;
        e.vkey = WEventVKeyWord(vkAscii);
        e.ch = c.ch;
        // Shift is held as it would be for many of these characters. The '+' sent at the end has
        // Mk alone and is still taken, so Shift is not required.
        e.modifiers = kWModMk | kWModShift;
        EXPECT_EQ(VIDbgKey(&e), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(err, c.lines);
    }
    // Two presses of '+', 'N' and '|' bring those switches back to their starting values, while
    // the single 'O' leaves offscreen drawing changed from 0 to 1.
    EXPECT_EQ(gMGConfigSettings.postScriptPrinting, 1);
    EXPECT_EQ(gNitPickManagers, 0);
    EXPECT_EQ(gQBConfigSettings.offscreenUpdates, 1);
    EXPECT_EQ(gDebugging, 1);
    // With "debugging" off the switch still flips; only the line is missing.
    gDebugging = 0;
    ::testing::internal::CaptureStderr();
    // The key code is left at zero here; the character and Mk are enough for VIDbgKey to take the
    // key.
    WEvent plus{};
    plus.what = weKey;
    plus.ch = '+';
    plus.modifiers = kWModMk;
    EXPECT_EQ(VIDbgKey(&plus), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gMGConfigSettings.postScriptPrinting, 0);
}

// Mode 1 installs and mode 0 removes; each answers 1 if there is nothing for it to do. Other
// modes, here 2 and -1, answer 0 and leave the hook as it was. A key sent afterwards shows which
// hook, if any, is really in place.
TEST_F(VIKeysTest, TheHookIsInstalledOnceAndRemovedOnce) {
    struct Case {
        const char *name;
        bool installed;
        int32 mode;
        int32 want;
        bool installedAfter;
    } cases[] = {
        {"install", false, 1, 0, true},
        {"install over a hook", true, 1, 1, true},
        {"remove", true, 0, 0, false},
        {"remove without a hook", false, 0, 1, false},
        {"another mode with a hook", true, 2, 0, true},
        {"another mode without a hook", false, -1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetKeyboardHandlerProc(0, nullptr, 0, 0);
        // The hook in place beforehand has refcon 1 and the call under test passes 2, so the log
        // tells a kept hook from a replaced one.
        if (c.installed) ASSERT_EQ(SetKeyboardHandlerProc(1, RecordingHook, 0, 1), 0);
        EXPECT_EQ(SetKeyboardHandlerProc(c.mode, RecordingHook, 0, 2), c.want);
        gCalls.clear();
        Key(vkAscii, 'z');
        // A hook in place stays: its refcon is the one called.
        const std::string refcon = c.installed ? "1" : "2";
        // Both installations pass 0 for the third argument, so the hook's line comes after the box
        // and the panel. The numbers 27 122 are vkAscii and 'z'.
        const std::vector<std::string> hook{"box 27 122", "doKey 27 122", "hook " + refcon + " 27 122"};
        const std::vector<std::string> none{"box 27 122", "doKey 27 122"};
        EXPECT_EQ(gCalls, c.installedAfter ? hook : none);
    }
}

// Another thread installs and removes the hook over and over while the
// user-interface thread serves keys: every call sees a whole record (its
// refcon is the generation installed), and no call of a generation starts
// after its removal returned.
std::atomic<intptr_t> gRemoved{0};
// Atomic because the hook counts on the thread serving keys while the engine thread reads
// gHookCalls to decide whether to go on.
std::atomic<int32> gLateCalls{0}, gHookCalls{0};
int32 RaceHook(WEvent *, intptr_t generation) {
    // With gRemoved at 5, a call carrying 5 or less is late and one carrying 6 is not. A call that
    // had begun but not yet reached this load when its removal returned could be counted too, so a
    // zero count also relies on the removal waiting for running calls.
    if (generation <= gRemoved.load()) gLateCalls++;
    gHookCalls++;
    return 0;
}

TEST_F(VIKeysTest, HookSwappedFromAnotherThreadIsNeverCalledAfterRemoval) {
    // Replaces the fixture's recorders, which would add log lines for each of up to two million
    // keys.
    VIKeyCalls quiet{};
    quiet.doKey = [](WEvent *, ObjHeap) { return int32(0); };
    quiet.retrieveBoxKey = [](WEvent *, ObjHeap) { return int32(0); };
    const VIKeyCalls saved = VIKeyCallsSetHooks(quiet);
    // Generations count from 1, so with 0 here no generation counts as removed at the start.
    gRemoved = 0;
    gLateCalls = gHookCalls = 0;
    std::atomic<bool> done{false};
    constexpr intptr_t kGenerations = 3000;
    // On a loaded machine the generations may all pass before a key is
    // served: they go on, for a bounded time, until a key met the hook.
    const auto deadline = std::chrono::steady_clock::now() + kHangTime;
    std::thread engine([&] {
        for (intptr_t g = 1;
             g <= kGenerations || (gHookCalls.load() == 0 && std::chrono::steady_clock::now() < deadline); g++) {
            // Odd generations install a before hook and even ones an after hook, so both places
            // that call the hook are raced. The answer must be 0 each time because the previous
            // round removed its hook.
            EXPECT_EQ(SetKeyboardHandlerProc(1, RaceHook, int32(g & 1), g), 0);
            // Gives the serving thread a chance to meet the hook while it is in place; otherwise
            // the removal follows at once.
            std::this_thread::yield();
            EXPECT_EQ(SetKeyboardHandlerProc(0, nullptr, 0, 0), 0);
            // Stored only after the removal has returned. Stored any earlier, it would make
            // RaceHook count calls that were still allowed.
            gRemoved = g;
        }
        done = true;
    });
    int64 keys = 0;
    // The cap on keys bounds this loop even if the engine thread is slow to finish; the join below
    // then waits for that thread.
    while (!done.load() && keys < 2000000) {
        Key(vkAscii, 'k');
        keys++;
    }
    engine.join();
    // Each round of the engine thread ends with a removal, so after the join no hook is installed
    // and the count must not move with the extra key that follows.
    const int32 after = gHookCalls.load();
    Key(vkAscii, 'k');
    // Puts back the fixture's recorders, not the calls from before the test; TearDown restores
    // those.
    VIKeyCallsRestoreHooks(saved);
    EXPECT_EQ(gLateCalls.load(), 0);
    EXPECT_EQ(gHookCalls.load(), after) << "a removed hook was called";
    EXPECT_GT(after, 0) << "the keys never met an installed hook";
}

// A dialog with a default button takes Enter as Return, its text entry
// committed first, and commits the entry before a Return too; without a
// callback or a default button, in edit mode, or for another key or event,
// the event is left alone.
class EnterRuleTest : public dialogtest::DialogTest {};

// Calls the rule directly on an event and checks the event and the log, so no window procedure or
// keyboard hook is involved.
TEST_F(EnterRuleTest, ADialogsEnterBecomesReturnAndBothCommitTheTextOnlyWithADefaultButton) {
    using namespace dialogtest;
    MemRsrcFile file({{{kDLG2, 610}, TestScript()}});
    // The two results are separate: Enter is rewritten and commits the text, while a Return, as
    // character 10 or 13, commits it and keeps its own character.
    struct Case {
        const char *name;
        bool callback, defaultButton, editMode;
        int32 what;
        int16 vkey;
        uint8 ch;
        bool rewritten, committed;
    } cases[] = {
        {"Enter", true, true, false, weKey, vkEnter, 0, true, true},
        {"a repeated Enter", true, true, false, weKeyRepeat, vkEnter, 0, true, true},
        {"Return", true, true, false, weKey, vkAscii, 10, false, true},
        {"carriage return", true, true, false, weKey, vkAscii, 13, false, true},
        {"Return without a default button", true, false, false, weKey, vkAscii, 10, false, false},
        {"another character", true, true, false, weKey, vkAscii, 'a', false, false},
        {"no default button", true, false, false, weKey, vkEnter, 0, false, false},
        {"no callback", false, true, false, weKey, vkEnter, 0, false, false},
        {"edit mode", true, true, true, weKey, vkEnter, 0, false, false},
        {"another key", true, true, false, weKey, vkHome, 0, false, false},
        {"another event", true, true, false, weMouseDown, vkEnter, 0, false, false},
    };
    VIKeyCalls calls{};
    calls.enterText = [](ObjHeap) {
        Note("enterText");
        return int32(0);
    };
    const VIKeyCalls saved = VIKeyCallsSetHooks(calls);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // A null pointer loads the dialog without a callback. The Seen record is declared first so
        // that it outlives the dialog, which is unloaded at the end of the round.
        Dlg d = Load(file, 610, c.callback ? &seen : nullptr);
        ASSERT_NE(d, nullptr);
        if (c.defaultButton) DlgSetHotKey(d, 1, 0);
        UHandle vi = HeapVI(d);
        if (c.editMode) VISetExecFlags(vi, VIGetExecFlags(vi) | kVIExecEditMode);
        gCalls.clear();
        WEvent e{};
        e.what = c.what;
        e.vkey = WEventVKeyWord(c.vkey);
        e.ch = c.ch;
        // Shift must survive the rewriting. It also sets this rule apart from the VI window's own,
        // where Shift+Enter stays Enter; in a dialog it still becomes Return.
        e.modifiers = kWModShift;
        VIEnterKeyRule(&e, d);
        EXPECT_EQ(WEventVKey(e), c.rewritten ? vkAscii : c.vkey);
        // Rewritten events carry 10, the line feed. A carriage return is not normalised to it and
        // stays 13.
        EXPECT_EQ(e.ch, c.rewritten ? 10 : c.ch);
        EXPECT_EQ(e.modifiers, kWModShift);
        EXPECT_EQ(gCalls, c.committed ? std::vector<std::string>{"enterText"} : std::vector<std::string>{});
        // Edit mode is cleared again before unloading, so the dialog is closed with the same flags
        // as in the other rows.
        if (c.editMode) VISetExecFlags(vi, VIGetExecFlags(vi) & ~kVIExecEditMode);
        Unload(d);
    }
    VIKeyCallsRestoreHooks(saved);
}

}  // namespace
