// Key, modifier and mouse translation: click counting, the modifier bits,
// XTEST keys through the main loop to a window's event procedure (the key-sym
// table, the keypad Enter, Delete and BackSpace, modifier keys alone, the Sun
// key codes and keypad, the debug keys) and XTEST clicks with their counts.
#include "windows/keys.h"

#include <cstring>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbsupport.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedlocale.h"
#include "tests/windows/looptest.h"
#include "windows/keys_x.h"

namespace {

// ---- Click counting ----

TEST(WCountClicks, CountsPressesCloseInTimeAndPlace) {
    struct Press {
        uint32 time;
        int16 v, h;
        int32 button;
        uint32 expected;
    };
    struct Case {
        const char *name;
        std::vector<Press> presses;
    } cases[] = {
        {"double, triple, triple again",
         {{1000, 10, 10, 1, 0x40},
          {1400, 12, 12, 1, 0x80},
          {1800, 12, 14, 1, 0x180},
          {2200, 12, 14, 1, 0x180}}},
        {"another button in between starts over",
         {{1000, 10, 10, 1, 0x40},
          {1100, 10, 10, 2, 0x40},
          {1200, 10, 10, 1, 0x40},
          {1300, 10, 10, 1, 0x80}}},
        {"the other button's presses never count",
         {{1000, 10, 10, 1, 0x40}, {1100, 10, 10, 2, 0x40}, {1200, 10, 10, 2, 0x80}}},
        {"exactly 500 ms apart is a double click", {{1000, 10, 10, 1, 0x40}, {1500, 10, 10, 1, 0x80}}},
        {"501 ms apart is not", {{1000, 10, 10, 1, 0x40}, {1501, 10, 10, 1, 0x40}}},
        {"3 pixels apart is not",
         {{1000, 10, 10, 1, 0x40}, {1100, 10, 13, 1, 0x40}, {1200, 13, 13, 1, 0x40}}},
        {"2 pixels apart in both directions is", {{1000, 10, 10, 1, 0x40}, {1100, 8, 12, 1, 0x80}}},
        {"a slow second press breaks the triple",
         {{1000, 10, 10, 1, 0x40},
          {1600, 10, 10, 1, 0x40},
          {1700, 10, 10, 1, 0x80},
          {1800, 10, 10, 1, 0x180}}},
        {"the X clock wrapping", {{0xffffff00u, 10, 10, 3, 0x40}, {0x00000010u, 10, 10, 3, 0x80}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WResetClicks();
        for (size_t i = 0; i < c.presses.size(); i++) {
            const Press &p = c.presses[i];
            EXPECT_EQ(WCountClicks(p.time, Point{p.v, p.h}, p.button), p.expected) << "press " << i;
        }
    }
    WResetClicks();
}

TEST(WTranslateModifiers, MapsXStateAndButtons) {
    struct Case {
        uint32 state;
        int32 button;
        uint32 expected;
    } cases[] = {
        {0, 0, 0},
        {ShiftMask, 0, kWModShift},
        {LockMask, 0, kWModCaps},
        {ControlMask, 0, kWModCtrl},
        {Mod1Mask, 0, kWModMk | kWModOpt},
        {Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask, 0, 0},  // never Cmd
        {Button1Mask, 1, kWModButton1},
        {0, 2, kWModMiddle},
        {ShiftMask | ControlMask, 3, kWModShift | kWModCtrl | kWModRight},
    };
    for (const Case &c : cases) EXPECT_EQ(WTranslateModifiers(c.state, c.button), c.expected) << c.state;
}

TEST(KeyTables, LookUpTheirEntries) {
    EXPECT_EQ(WKeysymToVKey(0xff0d), vkEnter);
    EXPECT_EQ(WKeysymToVKey(0x1005ff11), vkF12);
    EXPECT_EQ(WKeysymToVKey(0xffcb), vkUndo);
    EXPECT_EQ(WKeysymToVKey(0xffff), vkAscii);  // Delete
    EXPECT_EQ(WKeysymToVKey(0xff08), vkAscii);  // BackSpace
    EXPECT_EQ(WKeysymToVKey('a'), vkAscii);
    EXPECT_EQ(WSunKeypadChar(0xffdc), '5');
    EXPECT_EQ(WSunKeypadChar(0xff0d), 0);
    ASSERT_NE(WSunKeyCode(53), nullptr);
    EXPECT_EQ(WSunKeyCode(53)->ch, '/');
    EXPECT_EQ(WSunKeyCode(57), nullptr);
    EXPECT_TRUE(WIsModifierKeysym(0xffe1));   // Shift_L
    EXPECT_TRUE(WIsModifierKeysym(0xff7f));   // Num_Lock
    EXPECT_FALSE(WIsModifierKeysym(0xffef));
}

// ---- XTEST input through the main loop ----

class KeyInput : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        if (HasFatalFailure()) return;
        savedSun_ = gMGConfigSettings.sunKeyboard;
        savedDebug_ = gDebugKeys;
        gMGConfigSettings.sunKeyboard = 0;
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400});
    }
    void TearDown() override {
        gMGConfigSettings.sunKeyboard = savedSun_;
        gDebugKeys = savedDebug_;
        gXEventPrint = 0;
        LoopTest::TearDown();
    }

    // A key code that types the key sym, putting it on a spare key code when
    // the keyboard has none; 0 when there is no spare one.
    KeyCode CodeFor(KeySym keysym) {
        KeyCode code = XKeysymToKeycode(gDisplay, keysym);
        if (code) return code;
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(gDisplay, &low, &high);
        KeySym *map = XGetKeyboardMapping(gDisplay, KeyCode(low), high - low + 1, &per);
        for (int c = high; c >= low && !code; c--) {
            bool empty = true;
            for (int i = 0; i < per; i++) empty = empty && map[(c - low) * per + i] == NoSymbol;
            if (!empty) continue;
            KeySym syms[2] = {keysym, keysym};
            XChangeKeyboardMapping(gDisplay, c, 2, syms, 1);
            code = KeyCode(c);
        }
        XFree(map);
        XSync(gDisplay, False);
        return code;
    }

    // Types the key code and serves until its release has reached the window
    // (as an idle event); returns the key events that reached it.
    std::vector<WEvent> Type(KeyCode code) {
        SeenEvents().clear();
        PressKeyCode(code);
        ReleaseKeyCode(code);
        EXPECT_TRUE(Serve([&] { return Saw(weMouseIdle, window_); }));
        return Seen(weKey, window_);
    }

    WindHandle window_ = nullptr;
    int32 savedSun_ = 0, savedDebug_ = 0;
};

TEST_F(KeyInput, KeySymsBecomeVirtualKeysAndCharacters) {
    ASSERT_NE(window_, nullptr);
    struct Case {
        KeySym keysym;
        int16 vkey;
        intptr_t ch;
        uint32 modifiers;
    } cases[] = {
        {XK_Return, vkEnter, 0, 0},
        {XK_KP_Enter, vkEnter, 0, kWModMiddle},
        {XK_Up, vkUp, 0, 0},
        {XK_KP_Left, vkLeft, 0, 0},
        {XK_KP_Delete, vkDelete, 0, 0},
        {XK_Help, vkHelp, 0, 0},
        {XK_F1, vkF1, 0, 0},
        {XK_F12, vkF12, 0, 0},
        {0x1005ff10, vkF11, 0, 0},  // Sun F36
        {XK_F20, vkCut, 0, 0},
        {XK_F14, vkUndo, 0, 0},
        {XK_Delete, vkAscii, 127, 0},
        {XK_BackSpace, vkAscii, 8, 0},
        {XK_a, vkAscii, 'a', 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << c.keysym);
        KeyCode code = CodeFor(c.keysym);
        ASSERT_NE(code, 0);
        std::vector<WEvent> keys = Type(code);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(WEventVKey(keys[0]), c.vkey);
        EXPECT_EQ(keys[0].ch, c.ch);
        EXPECT_EQ(uint32(keys[0].modifiers), c.modifiers);
        EXPECT_EQ(keys[0].window, reinterpret_cast<intptr_t>(window_));
    }
}

// Shift held over Tab looks up as ISO_Left_Tab, a key sym without a
// character: it arrives as Tab with Shift, as plain Tab arrives without.
TEST_F(KeyInput, ShiftTabIsTabWithShift) {
    ASSERT_NE(window_, nullptr);
    const KeyCode tab = XKeysymToKeycode(gDisplay, XK_Tab), shift = XKeysymToKeycode(gDisplay, XK_Shift_L);
    ASSERT_NE(tab, 0);
    ASSERT_NE(shift, 0);
    std::vector<WEvent> keys = Type(tab);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(WEventVKey(keys[0]), vkAscii);
    EXPECT_EQ(keys[0].ch, '\t');
    EXPECT_EQ(uint32(keys[0].modifiers), 0u);
    // Shift alone reaches the window first, as an idle event.
    SeenEvents().clear();
    PressKeyCode(shift);
    EXPECT_TRUE(Serve([&] { return Saw(weMouseIdle, window_); }));
    keys = Type(tab);
    ReleaseKeyCode(shift);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(WEventVKey(keys[0]), vkAscii);
    EXPECT_EQ(keys[0].ch, '\t');
    EXPECT_EQ(uint32(keys[0].modifiers), uint32(kWModShift));
}

TEST_F(KeyInput, TheKeyCarriesThePointerInLocalAndGlobalCoordinates) {
    ASSERT_NE(window_, nullptr);
    MovePointerTo(window_, 50, 30);
    Settle();
    std::vector<WEvent> keys = Type(CodeFor(XK_b));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(WEventPointV(keys[0].where), 50);
    EXPECT_EQ(WEventPointH(keys[0].where), 30);
    Point global = {50, 30};
    WLocalToGlobal(window_, &global);
    EXPECT_EQ(WEventPointV(keys[0].global), global.v);
    EXPECT_EQ(WEventPointH(keys[0].global), global.h);
    Point last{};
    WGetLastGlobalPos(&last);
    EXPECT_EQ(last.v, global.v);
    EXPECT_EQ(last.h, global.h);
}

// Shift alone: an idle event with Shift on the press, and one without it on
// the release, both where the pointer is.
TEST_F(KeyInput, AModifierKeyAloneGivesIdleEvents) {
    ASSERT_NE(window_, nullptr);
    MovePointerTo(window_, 40, 20);
    Settle();
    PressKey(XK_Shift_L);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseIdle, window_); }));
    std::vector<WEvent> idle = Seen(weMouseIdle, window_);
    EXPECT_EQ(uint32(idle[0].modifiers) & kWModShift, kWModShift);
    EXPECT_EQ(WEventPointV(idle[0].where), 40);
    EXPECT_EQ(WEventPointH(idle[0].where), 20);
    SeenEvents().clear();
    ReleaseKey(XK_Shift_L);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseIdle, window_); }));
    idle = Seen(weMouseIdle, window_);
    EXPECT_EQ(uint32(idle[0].modifiers) & kWModShift, 0u);
    EXPECT_EQ(WEventPointV(idle[0].where), 40);
    EXPECT_EQ(WEventPointH(idle[0].where), 20);
    EXPECT_FALSE(Saw(weKey));
}

// With "sunKeyboard" key code 27 is Up whatever it types, and 97 is the
// keypad Enter.
TEST_F(KeyInput, SunKeyCodesComeFirst) {
    ASSERT_NE(window_, nullptr);
    gMGConfigSettings.sunKeyboard = 1;
    std::vector<WEvent> keys = Type(27);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(WEventVKey(keys[0]), vkUp);
    EXPECT_EQ(keys[0].ch, 0);
    keys = Type(53);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(WEventVKey(keys[0]), vkAscii);
    EXPECT_EQ(keys[0].ch, '/');
    keys = Type(97);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(uint32(keys[0].modifiers) & kWModMiddle, kWModMiddle);
    gMGConfigSettings.sunKeyboard = 0;
    keys = Type(27);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(WEventVKey(keys[0]), vkUp);
}

// Xlib looks key syms up in the character set of the locale a connection was
// opened under: under UTF-8 the section sign is the two bytes C2 A7. The
// translation still gives the one Latin-1 byte, and ASCII keys stay as they
// were, Control letters included.
TEST_F(KeyInput, LatinOneKeysGiveTheirByteUnderAUtf8Locale) {
    ASSERT_NE(window_, nullptr);
    const KeyCode section = CodeFor(XK_section), eacute = CodeFor(XK_eacute), a = CodeFor(XK_a);
    ASSERT_NE(section, 0);
    ASSERT_NE(eacute, 0);
    ScopedLocale utf8(LC_CTYPE, {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"});
    if (utf8.found().empty()) GTEST_SKIP() << "no UTF-8 locale";
    Display *other = XOpenDisplay(DisplayString(gDisplay));
    ASSERT_NE(other, nullptr);
    struct Case {
        KeyCode code;
        unsigned state;
        intptr_t ch;
    } cases[] = {{section, 0, 0xA7}, {eacute, 0, 0xE9}, {a, 0, 'a'}, {a, ControlMask, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key code " << int(c.code) << " state " << c.state);
        XKeyEvent key{};
        key.type = KeyPress;
        key.display = other;
        key.keycode = c.code;
        key.state = c.state;
        char text[8];
        KeySym sym = 0;
        int n = XLookupString(&key, text, sizeof text, &sym, nullptr);
        if (c.ch == 0xA7) {
            EXPECT_EQ(n, 2) << "the connection does not look keys up in UTF-8";
        }
        WEvent out{};
        WTranslateKey(&key, window_, &out);
        EXPECT_EQ(WEventVKey(out), vkAscii);
        EXPECT_EQ(out.ch, c.ch);
    }
    XCloseDisplay(other);
}

// The Sun keypad needs the Mod3 state, which no key of the test keyboard
// gives: the key events are made here with it.
TEST_F(KeyInput, TheSunKeypadTypesCharactersWithMod3) {
    ASSERT_NE(window_, nullptr);
    gMGConfigSettings.sunKeyboard = 1;
    char savedPoint = gDecimalPt;
    gDecimalPt = ',';
    struct Case {
        unsigned keycode;
        uint32 state;
        int16 vkey;
        intptr_t ch;
    } cases[] = {
        {57, kWXStateMod3, vkAscii, ','},
        {CodeFor(XK_Left), kWXStateMod3, vkAscii, '4'},
        {CodeFor(XK_F31), kWXStateMod3, vkAscii, '5'},
        {CodeFor(XK_Left), 0, vkLeft, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keycode);
        XKeyEvent key{};
        key.type = KeyPress;
        key.display = gDisplay;
        key.window = (*window_)->xWindow;
        key.keycode = c.keycode;
        key.state = c.state;
        WEvent e;
        WTranslateKey(&key, window_, &e);
        EXPECT_EQ(e.what, weKey);
        EXPECT_EQ(WEventVKey(e), c.vkey);
        EXPECT_EQ(e.ch, c.ch);
    }
    gDecimalPt = savedPoint;
}

// Mk and Shift with X or Y toggle a debug flag and are not delivered; '?' is.
TEST_F(KeyInput, DebugKeysToggleAndAreNotDelivered) {
    ASSERT_NE(window_, nullptr);
    KeyCode alt = XKeysymToKeycode(gDisplay, XK_Alt_L);
    KeyCode shift = XKeysymToKeycode(gDisplay, XK_Shift_L);
    ASSERT_NE(alt, 0);
    ASSERT_NE(WKeyModifierBit(alt) & kWModMk, 0u) << "Alt_L is not in the Mod1 row";
    gDebugKeys = 1;
    int32 print = gXEventPrint, sync = gXSynchronize;
    PressKeyCode(alt);
    PressKeyCode(shift);
    Settle();
    Type(CodeFor(XK_x));
    EXPECT_FALSE(Saw(weKey));
    EXPECT_EQ(gXEventPrint, !print);
    Type(CodeFor(XK_y));
    EXPECT_FALSE(Saw(weKey));
    EXPECT_EQ(gXSynchronize, !sync);
    Type(CodeFor(XK_x));
    Type(CodeFor(XK_y));
    EXPECT_EQ(gXEventPrint, print);
    EXPECT_EQ(gXSynchronize, sync);
    std::vector<WEvent> keys = Type(CodeFor(XK_question));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].ch, '?');
    ReleaseKeyCode(shift);
    ReleaseKeyCode(alt);
    Settle();
    // Without the switch the same keys are delivered.
    gDebugKeys = 0;
    PressKeyCode(alt);
    PressKeyCode(shift);
    Settle();
    keys = Type(CodeFor(XK_x));
    ReleaseKeyCode(shift);
    ReleaseKeyCode(alt);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].ch, 'X');
    EXPECT_EQ(uint32(keys[0].modifiers) & (kWModMk | kWModOpt | kWModShift), kWModMk | kWModOpt | kWModShift);
    EXPECT_EQ(gXEventPrint, print);
}

// ---- Clicks ----

TEST_F(KeyInput, ClicksArriveWithTheirCounts) {
    ASSERT_NE(window_, nullptr);
    WResetClicks();
    auto click = [&](int x, int y, unsigned button) {
        MovePointer(x, y);
        SeenEvents().clear();
        Click(button);
        intptr_t down = button == 3 ? wePopupClick : weMouseDown;
        EXPECT_TRUE(Serve([&] { return Saw(down, window_) && Saw(weMouseUp, window_); }));
        std::vector<WEvent> presses = Seen(down, window_);
        return presses.empty() ? uint32(0) : uint32(presses[0].modifiers);
    };
    // Quick presses in one place count up; 3 pixels away start over. Button
    // 1 itself adds 0x40 to each.
    EXPECT_EQ(click(150, 150, 1) & 0x1c0, 0x40u);
    EXPECT_EQ(click(150, 150, 1) & 0x1c0, 0xc0u);
    EXPECT_EQ(click(150, 150, 1) & 0x1c0, 0x1c0u);
    EXPECT_EQ(click(153, 150, 1) & 0x1c0, 0x40u);
    // Button 2 adds Opt and the middle bit; button 3 is a pop-up click.
    uint32 middle = click(160, 160, 2);
    EXPECT_EQ(middle & (kWModMiddle | kWModOpt), kWModMiddle | kWModOpt);
    EXPECT_EQ(middle & 0x1c0, 0x40u);
    EXPECT_EQ(click(160, 160, 3) & kWModRight, kWModRight);
    // The press's local point and the release.
    MovePointerTo(window_, 20, 10);
    SeenEvents().clear();
    PressButton(1);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseDown, window_); }));
    WEvent down = Seen(weMouseDown, window_)[0];
    EXPECT_EQ(WEventPointV(down.where), 20);
    EXPECT_EQ(WEventPointH(down.where), 10);
    SeenEvents().clear();
    MovePointerTo(window_, 25, 15);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseMove, window_); }));
    EXPECT_EQ(uint32(Seen(weMouseMove, window_).back().modifiers) & kWModButton1, kWModButton1);
    ReleaseButton(1);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseUp, window_); }));
}

}  // namespace
