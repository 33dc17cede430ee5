// Menu item texts, shortcut key strings, underline markers and the road from
// a key event to a menu selection, against a custom menu whose procedure
// records the messages it gets and answers as a test tells it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/menukeys.h"
#include "windows/wind.h"

QB_PLATFORM_TESTS(memory);

namespace {

std::string S(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// A Pascal string in a heap block of exactly its size, so that reading past
// its length is caught by the address checker.
std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(s.size() + 1);
    p[0] = uint8(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

// ---- Tables ----

TEST(MenuKeyTables, TokensAreSortedAndEachIsFoundByTheParser) {
    auto sorted = [](const auto &table) {
        for (size_t i = 1; i < std::size(table); i++)
            if (std::strcmp(table[i - 1].token, table[i].token) >= 0) return false;
        return true;
    };
    EXPECT_TRUE(sorted(kMKeyNames));
    EXPECT_TRUE(sorted(kMModifierNames));

    for (const MKeyToken &k : kMKeyNames) {
        auto text = P(std::string("Item:tag:") + k.token);
        uint8 name[256];
        int32 ch = -1, mods = -1;
        int16 vkey = -1;
        MParseLItem(text.data(), name, nullptr, &ch, &vkey, &mods);
        EXPECT_EQ(vkey, k.value) << k.token;
        EXPECT_EQ(ch, 0) << k.token;
        EXPECT_EQ(mods, 0) << k.token;
    }
    for (const MKeyToken &m : kMModifierNames) {
        auto text = P(std::string("Item:tag:") + m.token + "+vkEnd");
        uint8 name[256];
        int32 ch = 0, mods = 0;
        int16 vkey = 0;
        MParseLItem(text.data(), name, nullptr, &ch, &vkey, &mods);
        EXPECT_EQ(mods, m.value) << m.token;
        EXPECT_EQ(vkey, vkEnd) << m.token;
    }
}

// ---- Item texts ----

struct ItemCase {
    const char *text;
    const char *name;
    const char *tag;
    int32 ch;
    int16 vkey;
    int32 mods;
};

TEST(MParseLItem, SplitsNameTagAndShortcut) {
    const ItemCase cases[] = {
        {"Open...:open:O", "Open...", "open", 'O', vkAscii, 0x20},
        {"Save:save:s", "Save", "save", 'S', vkAscii, 0x20},        // upper-cased, Mk added
        {"Quit:quit:Shift+q", "Quit", "quit", 'Q', vkAscii, 0x22},  // Shift alone: Mk added
        {"Help:help:vkF1", "Help", "help", 0, vkF1, 0},             // a named key gets no Mk
        {"Zoom In:zin:Ctrl++", "Zoom In", "zin", '+', vkAscii, 0x10},
        {"Zoom In:zin:Ctrl+", "Zoom In", "zin", '+', vkAscii, 0x10},
        {"Plus:p:+", "Plus", "p", '+', vkAscii, 0x20},
        {"Plain", "Plain", "", 0, 0, 0},
        {"Plain::", "Plain", "", 0, 0, 0},
        {"Plain:tag", "Plain", "tag", 0, 0, 0},
        {"::X", "", "", 'X', vkAscii, 0x20},
        {"", "", "", 0, 0, 0},
        {"Home:h:Shift+vkHome", "Home", "h", 0, vkHome, 0x2},
        {"Far:f:Ctrl+Opt+vkF12", "Far", "f", 0, vkF12, 0x11},
        {"Caps:c:Caps+x", "Caps", "c", 'X', vkAscii, 0x4},  // Caps is more than Shift: no Mk
        // Unknown tokens are ignored; names compare exactly, case and length.
        {"Odd:o:Ctrl+Bogus+k", "Odd", "o", 'K', vkAscii, 0x10},
        {"Odd:o:ctrl+k", "Odd", "o", 'K', vkAscii, 0x20},
        {"Odd:o:vkf1", "Odd", "o", 0, 0, 0},
        {"Odd:o:vkF", "Odd", "o", 0, 0, 0},
        {"Odd:o:vkF1x", "Odd", "o", 0, 0, 0},
        {"Odd:o:Shiftx+k", "Odd", "o", 'K', vkAscii, 0x20},
        {"Odd:o:c:d", "Odd", "o", 0, 0, 0},  // the shortcut is "c:d"
    };
    for (const ItemCase &c : cases) {
        auto text = P(c.text);
        uint8 name[256], tag[256];
        int32 ch = -1, mods = -1;
        int16 vkey = -1;
        MParseLItem(text.data(), name, tag, &ch, &vkey, &mods);
        EXPECT_EQ(S(name), c.name) << c.text;
        EXPECT_EQ(S(tag), c.tag) << c.text;
        EXPECT_EQ(ch, c.ch) << c.text;
        EXPECT_EQ(vkey, c.vkey) << c.text;
        EXPECT_EQ(mods, c.mods) << c.text;
    }
}

// Names and tags take up to the whole 255 characters; nothing behind the
// text's length is read, and a null tag is not written.
TEST(MParseLItem, StaysInsideTheTextAndTakesLongParts) {
    uint8 name[256], tag[256];
    int32 ch, mods;
    int16 vkey;

    const uint8 shortText[] = "\5Plain:tag:X";
    MParseLItem(shortText, name, tag, &ch, &vkey, &mods);
    EXPECT_EQ(S(name), "Plain");
    EXPECT_EQ(S(tag), "");
    EXPECT_EQ(vkey, 0);

    auto longName = P(std::string(255, 'n'));
    MParseLItem(longName.data(), name, tag, &ch, &vkey, &mods);
    EXPECT_EQ(S(name), std::string(255, 'n'));

    auto longTag = P(":" + std::string(254, 't'));
    MParseLItem(longTag.data(), name, tag, &ch, &vkey, &mods);
    EXPECT_EQ(S(name), "");
    EXPECT_EQ(S(tag), std::string(254, 't'));

    auto withShortcut = P("Copy:copy:Mk+c");
    MParseLItem(withShortcut.data(), name, nullptr, &ch, &vkey, &mods);
    EXPECT_EQ(S(name), "Copy");
    EXPECT_EQ(ch, 'C');
    EXPECT_EQ(mods, 0x20);
}

// ---- Key strings ----

TEST(MKeyString, WritesModifierPrefixesThenTheKey) {
    struct Case {
        int32 ch;
        int16 vkey;
        int32 mods;
        const char *text;
    } cases[] = {
        {'S', vkAscii, 0x22, "M+Shift+S"},
        {0, vkF1, 0, "F1"},
        {'s', vkAscii, 0x20, "M+S"},
        {'x', vkAscii, 0x3F, "M+Ctrl+Shift+Caps+X"},  // Opt and Cmd show nothing
        {0, vkPageDown, 0x14, "Ctrl+Caps+PgDown"},
        {0, vkClear, 0, "Clear"},
        {0, vkHelp, 0x2, "Shift+Help"},
        {0, vkF12, 0, "F12"},
        {'c', vkCut, 0, "C"},  // any vkey from vkAscii on shows the character
        {0, 0, 0, ""},
        {0, 0, 0x20, "M+"},
    };
    for (const Case &c : cases) {
        uint8 text[256];
        EXPECT_EQ(MKeyString(c.ch, c.vkey, c.mods, text), c.ch);
        EXPECT_EQ(S(text), c.text) << c.text;
    }
}

// The shell's strings replace the built-in ones, asked for by number.
std::vector<int32> gAskedStrings;
MgErr OtherStrings(int32 index, PStr out, ConstPStr) {
    gAskedStrings.push_back(index);
    std::string s = index == kMAppStrMk ? "Meta-" : index == kMAppStrShift ? "Umschalt-" : "#" + std::to_string(index);
    out[0] = uint8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
    return mgNoErr;
}

TEST(MKeyString, TakesTheApplicationStrings) {
    MenuKeyHooks hooks{};
    hooks.getApplicationString = OtherStrings;
    MenuKeyHooks saved = MKeySetHooks(hooks);
    gAskedStrings.clear();
    uint8 text[256];
    MKeyString(0, vkF1, 0x22, text);
    EXPECT_EQ(S(text), "Meta-Umschalt-#47");
    MKeyString('a', vkAscii, 0x14, text);
    EXPECT_EQ(S(text), "#62#64A");
    MKeyRestoreHooks(saved);
    EXPECT_EQ(gAskedStrings, (std::vector<int32>{60, 63, 47, 62, 64}));
}

// ---- Underline markers ----

TEST(MWhereIsUnderline, RemovesOrLocatesTheFirstMarker) {
    struct Case {
        const char *name;
        int32 flag;
        const char *result;
        int32 where;
    } cases[] = {
        {"_File", 1, "File", 1},
        {"_File", 0, "File", 0},
        {"Open@O", 1, "Open(O)", 6},
        {"Open@O", 0, "Open", 0},
        {"@Open", 0, "pen", 0},
        {"__x_y", 1, "x_y", 0},
        {"__x_y", 0, "x_y", 0},
        {"__", 1, "", 0},
        {"Sa_ve_As", 1, "Save_As", 3},  // only the first marker counts
        {"A@b_c", 1, "A(b)_c", 3},
        {"@x@y", 1, "(x)@y", 2},
        {"a__b", 1, "a_b", 2},  // "__" inside a name marks "_"
        {"Plain", 1, "Plain", 0},
        {"Tail_", 1, "Tail", 0},  // a marker at the end marks nothing
        {"Tail@", 1, "Tail", 0},
        {"", 1, "", 0},
    };
    for (const Case &c : cases) {
        auto name = P(c.name);
        uint8 result[256];
        EXPECT_EQ(MWhereIsUnderline(name.data(), result, c.flag), c.where) << c.name << " " << c.flag;
        EXPECT_EQ(S(result), c.result) << c.name << " " << c.flag;
    }
}

// "@x" grows a name by one character: a 255-character name is cut at 255
// rather than written past its result.
TEST(MWhereIsUnderline, CutsAGrownNameAt255) {
    std::vector<uint8> result(256);  // exactly a Pascal string's room
    auto atEnd = P(std::string(253, 'a') + "@x");
    EXPECT_EQ(MWhereIsUnderline(atEnd.data(), result.data(), 1), 255);
    EXPECT_EQ(S(result.data()), std::string(253, 'a') + "(x");

    auto inside = P(std::string(100, 'a') + "@x" + std::string(153, 'b'));
    EXPECT_EQ(MWhereIsUnderline(inside.data(), result.data(), 1), 102);
    EXPECT_EQ(S(result.data()), std::string(100, 'a') + "(x)" + std::string(152, 'b'));

    auto plain = P(std::string(254, 'a') + "_");
    EXPECT_EQ(MWhereIsUnderline(plain.data(), result.data(), 1), 0);
    EXPECT_EQ(S(result.data()), std::string(254, 'a'));
}

// ---- Messages to a menu ----

std::vector<MenuMsg> gMessages;
std::vector<intptr_t> gOrder;  // codes in arrival order: menu messages and window events
MenuMsg gAnswer;               // words 2..4 given back for -108 and -110
int32 gFound = 0;

int32 RecordingProc(MenuMsg *msg, MenuHandle) {
    gMessages.push_back(*msg);
    gOrder.push_back(msg->w[0]);
    if (gFound && (msg->w[0] == kMenuMsgResolveShortCut || msg->w[0] == kMenuMsgCharToItem))
        for (int32 i = 2; i <= 4; i++) msg->w[i] = gAnswer.w[i];
    return gFound;
}

int32 RecordingWindow(WEvent *event, intptr_t) {
    gOrder.push_back(event->what);
    return 1;
}

class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMessages.clear();
        gOrder.clear();
        gAnswer = MenuMsg{};
        gFound = 0;
        ASSERT_EQ(MCreateCustomMenu(&menu_, reinterpret_cast<ConstPStr>("\3Bar"), 130, RecordingProc, 0),
                  mgNoErr);
        // A window record that takes events without an X window.
        window_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        ASSERT_NE(window_, nullptr);
        (*window_)->proc = RecordingWindow;
    }
    void TearDown() override {
        MDispose(menu_);
        AZDisposeHandle(reinterpret_cast<UHandle>(window_));
    }

    static WEvent Key(int32 ch, int16 vkey, int32 mods, WindHandle window = nullptr) {
        WEvent e{};
        e.what = weKey;
        e.window = reinterpret_cast<intptr_t>(window);
        e.where = 0x00050006;
        e.global = 0x00500060;
        e.modifiers = mods;
        e.ch = ch;
        e.vkey = WEventVKeyWord(vkey);
        e.extra[1] = 0x1234;
        e.extra[2] = 0x5678;
        return e;
    }

    MenuHandle menu_ = nullptr;
    WindHandle window_ = nullptr;
};

TEST_F(MenuKeysTest, SetCmdKeySendsTheShortcutWithShiftAndMkOnly) {
    MSetCmdKey(menu_, 0, 'Q', vkAscii, 0x22);
    EXPECT_TRUE(gMessages.empty());
    MSetCmdKey(menu_, 3, 'q', vkAscii, 0x3F);
    ASSERT_EQ(gMessages.size(), 1u);
    const MenuMsg &m = gMessages[0];
    EXPECT_EQ(m.w[0], kMenuMsgSetCmdKey);
    EXPECT_EQ(m.w[3], 3);
    EXPECT_EQ(m.w[5], 0x22);
    EXPECT_EQ(m.w[6], 'q');  // stored as given
    EXPECT_EQ(m.w[7], WEventVKeyWord(vkAscii));
}

TEST_F(MenuKeysTest, CharToItemAsksWithTheUpperCasedCharacter) {
    EXPECT_EQ(MCharToItem(menu_, 'f'), 0);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].w[0], kMenuMsgCharToItem);
    EXPECT_EQ(gMessages[0].w[6], 'F');
    gFound = 1;
    gAnswer.w[3] = 4;
    EXPECT_EQ(MCharToItem(menu_, 'f'), 4);
}

// Events that are no shortcut never reach the menu and stay as they were.
TEST_F(MenuKeysTest, ResolveShortCutRefusesWhatIsNoShortcut) {
    gFound = 1;
    const WEvent refused[] = {
        Key('q', vkAscii, 0x2),        // a plain letter, even with Shift
        Key('q', vkAscii, 0x10),       // Ctrl is not the menu key
        Key(0, vkUp, 0x20),            // arrows, even with Mk
        Key(0, vkDown, 0),
        Key(0, vkLeft, 0x22),
        Key(0, vkRight, 0x20),
    };
    for (WEvent e : refused) {
        const WEvent before = e;
        EXPECT_EQ(MResolveShortCut(&e, menu_, 1), 0);
        EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    }
    WEvent repeat = Key('Q', vkAscii, 0x20);
    repeat.what = weKeyRepeat;
    EXPECT_EQ(MResolveShortCut(&repeat, menu_, 1), 0);
    WEvent none = Key('Q', vkAscii, 0x20);
    EXPECT_EQ(MResolveShortCut(&none, nullptr, 1), 0);
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(MenuKeysTest, ResolveShortCutAsksTheMenuAndLeavesAMissUnchanged) {
    WEvent e = Key('q', vkAscii, 0x27);
    const WEvent before = e;
    EXPECT_EQ(MResolveShortCut(&e, menu_, 0), 0);
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    ASSERT_EQ(gMessages.size(), 1u);
    const MenuMsg &m = gMessages[0];
    EXPECT_EQ(m.w[0], kMenuMsgResolveShortCut);
    EXPECT_EQ(m.w[5], 0x22);
    EXPECT_EQ(m.w[6], 'Q');
    EXPECT_EQ(m.w[7], WEventVKeyWord(vkAscii));
    EXPECT_EQ(m.w[9], 0);

    // A named key needs no Mk.
    WEvent f1 = Key(0, vkF1, 0);
    EXPECT_EQ(MResolveShortCut(&f1, menu_, 1), 0);
    ASSERT_EQ(gMessages.size(), 2u);
    EXPECT_EQ(gMessages[1].w[7], WEventVKeyWord(vkF1));
    EXPECT_EQ(gMessages[1].w[9], 1);
}

// A match turns the key into a selection for the same window, after the
// window was asked to set up its menus.
TEST_F(MenuKeysTest, ResolveShortCutRewritesAMatchAsMenuSelect) {
    gFound = 1;
    gAnswer.w[2] = 130;
    gAnswer.w[3] = 4;
    gAnswer.w[4] = 77;
    WEvent e = Key('o', vkAscii, 0x21, window_);
    EXPECT_EQ(MResolveShortCut(&e, menu_, 1), 1);
    EXPECT_EQ(gOrder, (std::vector<intptr_t>{weMenuInit, kMenuMsgResolveShortCut}));
    EXPECT_EQ(e.what, weMenuSelect);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(window_));
    EXPECT_EQ(e.where, 130);
    EXPECT_EQ(e.global, 4);
    EXPECT_EQ(e.modifiers, 77);
    EXPECT_EQ(e.ch, 0x20);    // the modifiers cut to Shift and Mk
    EXPECT_EQ(e.vkey, 'O');   // the character upper-cased
    EXPECT_EQ(e.extra[0], WEventVKeyWord(vkAscii));
    EXPECT_EQ(e.extra[1], 0x1234);
    EXPECT_EQ(e.extra[2], 0x5678);

    // A disabled match under the enabled-only flag swallows the key.
    gAnswer = MenuMsg{};
    WEvent swallowed = Key('o', vkAscii, 0x20);
    EXPECT_EQ(MResolveShortCut(&swallowed, menu_, 1), 1);
    EXPECT_EQ(swallowed.what, weMenuSelect);
    EXPECT_EQ(swallowed.where, 0);
    EXPECT_EQ(swallowed.global, 0);
    EXPECT_EQ(swallowed.modifiers, 0);
}

// The bar's key walks the bar (here without a window to draw it in, so
// nothing is chosen); any other key is a shortcut searched among enabled
// items only.
TEST_F(MenuKeysTest, MenuKeyWalksTheBarOrResolvesAShortcut) {
    const Rect bar{0, 0, 20, 300};
    WEvent walk = Key(0, vkPopupMenuBar, 0x20, window_);
    EXPECT_EQ(MMenuKey(&walk, menu_, &bar), 1);
    EXPECT_EQ(gOrder, (std::vector<intptr_t>{weMenuInit}));
    EXPECT_EQ(walk.what, weMenuSelect);
    EXPECT_EQ(walk.window, reinterpret_cast<intptr_t>(window_));
    for (int32 i = 2; i <= 7; i++) EXPECT_EQ(WEventWord(walk, i), 0) << i;

    gFound = 1;
    gAnswer.w[2] = 130;
    gAnswer.w[3] = 2;
    WEvent noRect = Key(0, vkPopupMenuBar, 0);
    EXPECT_EQ(MMenuKey(&noRect, menu_, nullptr), 1);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].w[0], kMenuMsgResolveShortCut);
    EXPECT_EQ(gMessages[0].w[9], 1);
    EXPECT_EQ(noRect.what, weMenuSelect);
    EXPECT_EQ(noRect.global, 2);

    WEvent plain = Key('x', vkAscii, 0);
    EXPECT_EQ(MMenuKey(&plain, menu_, &bar), 0);
    EXPECT_EQ(plain.what, weKey);
}

// ---- With list menus ----

// A shortcut written in an item text of a submenu is found from the bar: the
// typed character is upper-cased to match, and a lower-case letter stored
// as given never matches.
TEST(MenuKeysListMenus, ItemTextShortcutsResolveFromTheBar) {
    FakeFontManager fonts;
    ASSERT_EQ(fonts.Start(), mgNoErr);
    InitMenuManager();
    MenuHandle bar = nullptr, file = nullptr;
    ASSERT_EQ(MCreateLMenu(&bar, P("Bar").data(), 128), mgNoErr);
    ASSERT_EQ(MCreateLMenu(&file, P("File").data(), 129), mgNoErr);
    auto add = [](MenuHandle m, const char *text, int32 command) {
        auto t = P(text);
        uint8 name[256], tag[256];
        int32 ch, mods;
        int16 vkey;
        MParseLItem(t.data(), name, tag, &ch, &vkey, &mods);
        EXPECT_EQ(MInsertLItem(m, name, tag, 0, nullptr, 0, -1, command), 0);
        MSetCmdKey(m, MCountItems(m), ch, vkey, mods);
    };
    add(bar, "File:file", 0);
    MAppendLSubMenu(bar, 1, file);
    add(file, "New:new:N", 10);
    add(file, "Open...:open:Shift+o", 11);
    add(file, "Help:help:vkF1", 12);
    MSetCmdKey(file, 1, 'n', vkAscii, 0x20);  // lower case: never matches

    auto resolve = [&](int32 ch, int16 vkey, int32 mods, WEvent *e) {
        *e = WEvent{};
        e->what = weKey;
        e->modifiers = mods;
        e->ch = ch;
        e->vkey = WEventVKeyWord(vkey);
        return MResolveShortCut(e, bar, 1);
    };
    WEvent e;
    EXPECT_EQ(resolve('o', vkAscii, 0x23, &e), 1);  // Opt is not part of the match
    EXPECT_EQ(e.what, weMenuSelect);
    EXPECT_EQ(e.where, 129);
    EXPECT_EQ(e.global, 2);
    EXPECT_EQ(e.modifiers, 11);
    EXPECT_EQ(resolve(0, vkF1, 0, &e), 1);
    EXPECT_EQ(e.global, 3);
    EXPECT_EQ(resolve('o', vkAscii, 0x20, &e), 0);  // Shift missing
    EXPECT_EQ(resolve('n', vkAscii, 0x20, &e), 0);
    EXPECT_EQ(resolve('N', vkAscii, 0x20, &e), 0);

    MDispose(file);
    MDispose(bar);
    fonts.FinishFonts();
    fonts.Stop();
}

}  // namespace
