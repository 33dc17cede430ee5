// List menus without a display: building from code and 'STR#' lists,
// insertion rules, item rebuilding, the key and pointer steps, and the drawn
// call sequence on the recording drawable with fixed font metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/listmenugroups.h"
#include "windows/menukeys.h"

#include "tests/platform/memrsrcfile.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/quietdoor.h"

// Drives list menus in two ways: through direct calls that build, insert, change and delete items,
// and through MCallProc, which receives keys, pointer positions, shortcut searches and drawing as
// message words. Key and Point pack such a message and hand back the reply word the tests check.
// The fixture starts fake fonts before the menu manager and installs a clock that moves when a
// test changes gNow. Menus built by Make are disposed together at the end. Tests that hit or draw
// rows call MCalcSize first, and the drawing tests search the calls a DrawRecorder collected.
QB_PLATFORM_TESTS(complete);

namespace {

using rsrcimage::Bytes;
using rsrcimage::MemRsrcFile;

// Builds a Pascal string: a length byte, then the characters, with no terminating zero. The length
// must fit in a byte, so at most 255 characters. The vector is usually a temporary, so the pointer
// from P(...).data() holds only until the end of the full expression that makes the call.
std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p{uint8(s.size())};
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// Reads an item name back as a C++ string. The buffer has room for the length byte and the longest
// Pascal string, 255 characters; the length comes from name[0], not from a terminator.
std::string Name(MenuHandle m, int32 n) {
    uint8 name[256];
    MGetItemName(m, n, name);
    return std::string(reinterpret_cast<const char *>(name + 1), name[0]);
}

// Lays out a string list resource: a 16-bit count, then each string as a length byte and its
// characters, with no padding between them. The count is written separately from the strings,
// which lets a test falsify it alone.
Bytes StrList(const std::vector<std::string> &strings) {
    Bytes b;
    rsrcimage::Put16(b, int32(strings.size()));
    for (const std::string &s : strings) {
        b.push_back(uint8(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// The time FakeClock reports, in milliseconds. It is a global because the clock source is
// installed as a plain function, which has no access to the fixture.
uint32 gNow;
uint32 FakeClock() { return gNow; }

// Gives each test fake fonts, a controlled clock and a list of menus to dispose. A menu created
// without Make has to be added to menus_ by the test itself.
class ListMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        InitMenuManager();
        // The former clock source is kept so that TearDown can put it back; otherwise later tests
        // in the same process would go on reading gNow.
        previousClock_ = SetMilliSecsSource(FakeClock);
        gNow = 1000;
    }
    void TearDown() override {
        // Menus go first, while the font manager they were built under is still running.
        for (MenuHandle m : menus_) MDispose(m);
        SetMilliSecsSource(previousClock_);
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    // Makes a menu with ID 200 and appends the names in order, position -1 meaning the end. As
    // every menu made here has the same ID, a reply holding 200 says that something was chosen but
    // not in which menu.
    MenuHandle Make(const std::vector<std::string> &names) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateLMenu(&m, P("Menu").data(), 200), mgNoErr);
        menus_.push_back(m);
        for (const std::string &n : names) EXPECT_EQ(MInsertLItem(m, P(n).data(), nullptr, 0, nullptr, 0, -1, 7), 0);
        return m;
    }
    std::vector<std::string> Names(MenuHandle m) {
        std::vector<std::string> out;
        for (int32 i = 1; i <= MCountItems(m); ++i) out.push_back(Name(m, i));
        return out;
    }
    // Message 21 with the key on the current item; returns word 3.
    int32 Key(MenuHandle m, int32 current, int16 vkey, int32 ch = 0, MenuMsg *out = nullptr) {
        MenuMsg msg = MMakeMsg(kMenuMsgKey);
        msg.w[3] = current;
        msg.w[6] = ch;
        msg.w[7] = WEventVKeyWord(vkey);
        MCallProc(m, &msg);
        if (out) *out = msg;
        return int32(msg.w[3]);
    }
    // Message 22 at local (v, h); returns word 4.
    int32 Point(MenuHandle m, int16 v, int16 h, int32 current, MenuMsg *out = nullptr) {
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        // The same point goes into both words. MCallProc changes the message in place, so the hit
        // item is read back from the word that carried the current item in.
        msg.w[2] = msg.w[3] = WEventPointWord(v, h);
        msg.w[4] = current;
        msg.w[7] = 1;
        MCallProc(m, &msg);
        if (out) *out = msg;
        return int32(msg.w[4]);
    }

    FakeFontManager fonts_;
    MilliSecsSource previousClock_ = nullptr;
    std::vector<MenuHandle> menus_;
};

TEST_F(ListMenuTest, LoadsTheFileMenuFromAnStrList) {
    // The first string becomes the menu title and the rest become items. An item string splits at
    // the colons into name, tag and shortcut key, so "Quit:quit:Q" gives the name "Quit", the tag
    // "quit" and the key Q.
    MemRsrcFile file({{{kRsrcTypeStringList, 300}, StrList({"File", "Open...:open:O", "-", "Quit:quit:Q"})}});
    MenuHandle m = nullptr;
    ASSERT_EQ(MLoadListMenu(file, 300, 42, &m), mgNoErr);
    menus_.push_back(m);
    MenuInfo info{};
    MGetInfo(m, &info);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.title + 1), info.title[0]), "File");
    EXPECT_EQ(info.menuID, 42);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"Open...", "-", "Quit"}));
    // Commands follow the item positions from 1. The separator uses up number 2 although it is
    // disabled, so "Quit" gets command 3.
    struct Want {
        int32 enabled, command, ch, mods;
        int16 vkey;
        const char *tag;
    } want[] = {{1, 1, 'O', 0x20, vkAscii, "open"}, {0, 2, 0, 0, 0, ""}, {1, 3, 'Q', 0x20, vkAscii, "quit"}};
    for (int32 i = 0; i < 3; ++i) {
        MenuItemInfo it{};
        MGetItemInfo(m, i + 1, &it);
        EXPECT_EQ(it.enabled, want[i].enabled) << i;
        EXPECT_EQ(it.command, want[i].command) << i;
        EXPECT_EQ(it.shortcutChar, want[i].ch) << i;
        EXPECT_EQ(it.shortcutMods, want[i].mods) << i;
        EXPECT_EQ(it.shortcutVKey, want[i].vkey) << i;
        const uint8 *tag = LItemTag(LMenuItem(m, i + 1));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(tag + 1), tag[0]), want[i].tag) << i;
    }
    EXPECT_FALSE(DEmptyRect(&(*m)->rect));  // sized after loading
}

TEST_F(ListMenuTest, AMalformedListBuildsNothing) {
    Bytes bad = StrList({"File", "Open"});
    // Changes the low byte of the 16-bit count, so that reading runs off the end of the data while
    // looking for the third string.
    bad[1] = 5;  // five strings claimed, two present
    MemRsrcFile file({{{kRsrcTypeStringList, 301}, bad}});
    // Starts from a non-null dummy value, so the null check below proves that the failed load
    // cleared the handle and did not merely leave it alone.
    MenuHandle m = reinterpret_cast<MenuHandle>(intptr_t(1));
    EXPECT_EQ(MLoadListMenu(file, 301, 1, &m), mgErrEOF);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(MLoadListMenu(file, 999, 1, &m), mgErrRsrcNotFound);
}

// Appending when memory runs out: when the room for all items cannot be had
// at once the handle grows item by item, and an item that finds no memory
// ends the append with the items before it whole and the handle ending
// right behind the last of them.
TEST_F(ListMenuTest, AppendingWhenMemoryRunsOut) {
    MemRsrcFile file({{{kRsrcTypeStringList, 302}, StrList({"File", "Open...:open:O", "-", "Quit:quit:Q"})}});
    // One failure hits only the growth for all items at once, and the growths item by item then
    // succeed. Two failures also hit the growth for "Open...", so just the item that was there
    // before remains.
    struct Case {
        int32 failures;  // growths failing in a row from the first
        MgErr err;
        std::vector<std::string> names;
    } cases[] = {
        {0, mgNoErr, {"First", "Open...", "-", "Quit"}},
        {1, mgNoErr, {"First", "Open...", "-", "Quit"}},
        {2, 2, {"First"}},
    };
    for (const Case &c : cases) {
        MenuHandle m = Make({"First"});
        // Armed after Make has built its menu, so that the first growth to fail belongs to the
        // append.
        if (c.failures) MMInjectAllocFailures(kMMZoneAZ, 1, c.failures);
        const MgErr err = MAppendListMenu(file, 302, m, 2, -1);
        EXPECT_EQ(MMInjectedAllocFailureHappened(), c.failures > 0) << c.failures;
        // Disarmed before the checks and the next round's Make, so that no leftover failure
        // reaches them.
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(err, c.err) << c.failures;
        EXPECT_EQ(Names(m), c.names) << c.failures;
        const int32 count = MCountItems(m);
        // The offset of the item after the last one is the end of the item data. Its equality with
        // the handle size shows that neither spare room nor part of an unfinished item was left
        // behind.
        EXPECT_EQ(MKindDataOffset(m) + LItemOffset(MCustMenuBasePtr(m), count, count + 1),
                  AZGetHandleSize(UHandle(m)))
            << c.failures;
        // The shortcut of the last item shows that its attributes arrived along with its name.
        if (count == 4) {
            EXPECT_EQ(LMenuItem(m, 4)->shortcutChar, 'Q') << c.failures;
        }
    }
}

// An insert position names the item to insert after: 0 puts the new item first and -1 puts it
// last.
TEST_F(ListMenuTest, InsertPositionsAndGroups) {
    MenuHandle m = Make({"A", "B", "C"});
    EXPECT_EQ(MInsertLItem(m, P("first").data(), nullptr, 0, nullptr, 0, 0, 1), 0);
    EXPECT_EQ(MInsertLItem(m, P("last").data(), nullptr, 0, nullptr, 0, -1, 1), 0);
    // With five items the refused positions are 6 and -2. Each one asserts, returns 1 and leaves
    // the menu as it was.
    for (int32 bad : {MCountItems(m) + 1, -2}) {
        int32 result = 0;
        EXPECT_TRUE(AssertsIn("listmenu", [&] {
            result = MInsertLItem(m, P("x").data(), nullptr, 0, nullptr, 0, bad, 1);
        }));
        EXPECT_EQ(result, 1) << bad;
    }
    EXPECT_EQ(Names(m), (std::vector<std::string>{"first", "A", "B", "C", "last"}));
    // Items 2..4 a group: inserting after its head lands behind it.
    LMenuItem(m, 2)->group = 3;
    // The head of a group holds the number of its items, 3, and each member holds its distance
    // back to the head, -1 and -2.
    LMenuItem(m, 3)->group = -1;
    LMenuItem(m, 4)->group = -2;
    EXPECT_EQ(MInsertLItem(m, P("after head").data(), nullptr, 0, nullptr, 0, 2, 1), 0);
    // Item 3 lies inside the group, so this insertion also moves behind item 4. It lands directly
    // after the group and pushes "after head" one place down.
    EXPECT_EQ(MInsertLItem(m, P("after member").data(), nullptr, 0, nullptr, 0, 3, 1), 0);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"first", "A", "B", "C", "after member", "after head", "last"}));
    // Deleting a member deletes the whole group.
    MDeleteItem(m, 3);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"first", "after member", "after head", "last"}));
}

TEST_F(ListMenuTest, SortedInsertion) {
    MenuHandle m = Make({"Alpha", "Gamma"});
    // Starts at a value that is no position, so a call that failed to set it would show.
    int32 pos = -9;
    // The position reported is that of the item the new one went behind. "Beta" goes behind item
    // 1, "Delta" then behind item 2, and a second "Alpha" gets 0, in front of its equal.
    EXPECT_EQ(MInsertSortedLItem(m, P("Beta").data(), nullptr, 0, nullptr, 0, 0, 1, 2, 1, &pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(MInsertSortedLItem(m, P("__Delta").data(), nullptr, 0, nullptr, 0, 0, 1, 3, 1, &pos), 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(MInsertSortedLItem(m, P("Alpha").data(), nullptr, 0, nullptr, 0, 0, 1, 4, 1, &pos), 0);
    EXPECT_EQ(pos, 0);
    // "__" is not a marker: the name is stored without it.
    EXPECT_EQ(Names(m), (std::vector<std::string>{"Alpha", "Alpha", "Beta", "Delta", "Gamma"}));
}

TEST_F(ListMenuTest, UserDataUpTo256Bytes) {
    MenuHandle m = Make({"A"});
    std::vector<uint8> data(300);
    // The byte values start again from 0 after 255, so the first 256 bytes are all different and a
    // shifted or shortened copy would not compare equal.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8(i);
    // Exactly 256 bytes is the largest size accepted. The 300 bytes tried further down assert,
    // return 1 and add no item.
    EXPECT_EQ(MInsertLItem(m, P("big").data(), nullptr, 0, data.data(), 256, -1, 1), 0);
    std::vector<uint8> back(300, 0xEE);
    EXPECT_EQ(MGetItemData(m, 2, back.data(), 300), 256);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, back.begin()));
    int32 result = 0;
    EXPECT_TRUE(AssertsIn("listmenu", [&] {
        result = MInsertLItem(m, P("too big").data(), nullptr, 0, data.data(), 300, -1, 1);
    }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(MCountItems(m), 2);
    // New data on an existing item keeps its name.
    EXPECT_EQ(MChangeLData(m, 1, data.data() + 10, 8), 0);
    EXPECT_EQ(MGetItemData(m, 1, back.data(), 300), 8);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(Name(m, 1), "A");
}

TEST_F(ListMenuTest, ChangeKeepsCommandShortcutSubmenuAndGroup) {
    MenuHandle m = Make({"One", "Two", "Three"});
    MenuHandle sub = Make({"S"});
    MSetItemCommand(m, 2, 77);
    MSetCmdKey(m, 2, 'T', vkAscii, 0x20);
    MAppendLSubMenu(m, 2, sub);
    MSetLItemGlyph(m, 2, 1234);
    MDisableItem(m, 2);
    // Items 1 and 2 form a group of two, written directly into the records: the head holds the
    // count 2, the member the distance -1.
    LMenuItem(m, 2)->group = -1;
    LMenuItem(m, 1)->group = 2;
    uint8 data[4] = {1, 2, 3, 4};
    ASSERT_EQ(MChangeLData(m, 2, data, 4), 0);
    ASSERT_EQ(MChangeLItem(m, 2, P("Deux").data(), P("deux").data()), 0);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"One", "Deux", "Three"}));
    // Fetched after both changes, since the item records lie inside the menu's handle, which
    // changes size with them.
    LItemRec *it = LMenuItem(m, 2);
    EXPECT_EQ(it->command, 77);
    EXPECT_EQ(it->shortcutChar, 'T');
    EXPECT_EQ(it->shortcutVKey, vkAscii);
    EXPECT_EQ(MenuHandle(it->submenu.get()), sub);
    EXPECT_EQ(it->group, -1);
    // The disabling and glyph 1234 set above do not survive the two changes: the item is enabled
    // again and carries glyph 0.
    EXPECT_EQ(it->enabled, 1);
    EXPECT_EQ(it->marked, 1);
    EXPECT_EQ(it->glyph, 0);  // the standard mark
    // The tag was given as "deux", yet the stored hash equals the one computed from "DEUX": the
    // case of a tag's letters makes no difference to it.
    EXPECT_EQ(it->tagHash, Hash32(P("DEUX").data(), false));
    uint8 back[8]{};
    // The four data bytes were set before the renaming, so this shows that a new name and tag
    // leave the user data in place.
    EXPECT_EQ(MGetItemData(m, 2, back, 8), 4);
    EXPECT_EQ(back[3], 4);
    // No such item: nothing copied, nothing claimed.
    EXPECT_EQ(MGetItemData(m, 0, back, 8), 0);
    EXPECT_EQ(MGetItemData(m, 99, back, 8), 0);
    // A kept name is taken literally, markers included.
    ASSERT_EQ(MChangeLItem(m, 1, P("__a_b").data(), nullptr), 0);
    EXPECT_EQ(Name(m, 1), "a_b");
    // A null name keeps the present one and changes just the tag. The name "a_b" comes through
    // unaltered, with its single underscore.
    ASSERT_EQ(MChangeLItem(m, 1, nullptr, P("t").data()), 0);
    EXPECT_EQ(Name(m, 1), "a_b");
    EXPECT_EQ(MChangeLItem(m, 0, P("x").data(), nullptr), 0);
}

TEST_F(ListMenuTest, EmptySubmenuIsNotChoosable) {
    MenuHandle m = Make({"Has empty", "Plain"});
    MenuHandle empty = Make({});
    MAppendLSubMenu(m, 1, empty);
    EXPECT_FALSE(LItemSelectable(m, LMenuItem(m, 1)));
    MenuMsg out;
    Key(m, 1, vkEnter, 0, &out);
    EXPECT_EQ(out.w[6], 0);  // no submenu opened
    MCalcSize(m);
    MenuMsg hit;
    // The pointer still hits row 1, so the item is reported as the current one; word 6 at 0 says
    // that it has no submenu to open.
    EXPECT_EQ(Point(m, 2, 20, 0, &hit), 1);
    EXPECT_EQ(hit.w[6], 0);
    // Drawn grey like a disabled row.
    DrawRecorder rec;
    RecordDrawSetAnswers(24, 0, 0);
    MenuMsg draw = MMakeMsg(kMenuMsgDraw);
    MCallProc(m, &draw);
    bool greyName = false;
    // The size check comes before the look at the eighth argument, because recorded calls differ
    // in how many arguments they have.
    for (const DrawCall &c : rec.Calls())
        if (c.text == "Has empty" && c.args.size() >= 8 && c.args[7] == 0xCCCCCC) greyName = true;
    EXPECT_TRUE(greyName) << rec.Text();
}

// All steps run on one menu of 20 items. Up and Down wrap around and pass over disabled items:
// from 1 with 19 and 20 disabled, Up arrives at 18. Left, Right and Escape return tracking codes
// in place of an item number.
TEST_F(ListMenuTest, KeyStepTable) {
    std::vector<std::string> names;
    for (int32 i = 1; i <= 20; ++i) names.push_back("Item " + std::to_string(i));
    MenuHandle m = Make(names);
    struct Case {
        const char *what;
        std::vector<int32> disabled;
        int32 current;
        int16 vkey;
        int32 ch;
        int32 want;
    } cases[] = {
        {"up from 1 wraps", {}, 1, vkUp, 0, 20},
        {"up from 1 skips disabled", {19, 20}, 1, vkUp, 0, 18},
        {"down from 20 wraps", {}, 20, vkDown, 0, 1},
        {"down skips disabled", {5}, 4, vkDown, 0, 6},
        {"home", {}, 9, vkHome, 0, 1},
        {"home skips disabled", {1, 2}, 9, vkHome, 0, 3},
        {"end", {}, 3, vkEnd, 0, 20},
        {"page down stops at last", {}, 3, vkPageDown, 0, 20},
        {"page up stops at first", {}, 3, vkPageUp, 0, 1},
        {"left goes back", {}, 3, vkLeft, 0, kMenuTrackBack},
        {"right without submenu", {}, 3, vkRight, 0, kMenuTrackNextMenu},
        {"escape cancels", {}, 3, vkAscii, 27, kMenuTrackCancel},
        {"a letter beeps", {}, 3, vkAscii, 'Q', 0},
        {"enter chooses", {}, 3, vkEnter, 0, 3},
        {"enter on none chooses 1", {}, 0, vkEnter, 0, 1},
        {"other keys do nothing", {}, 3, vkF1, 0, 3},
    };
    QuietXDoor door;
    for (const Case &c : cases) {
        gBells = 0;
        // Enables every item again, because the menu is shared and the items disabled for one case
        // would otherwise stay disabled in the next.
        for (int32 i = 1; i <= 20; ++i) MEnableItem(m, i);
        for (int32 d : c.disabled) MDisableItem(m, d);
        MenuMsg out;
        EXPECT_EQ(Key(m, c.current, c.vkey, c.ch, &out), c.want) << c.what;
        EXPECT_EQ(gBells, c.ch == 'Q' ? 1 : 0) << c.what;
        // Enter also reports the choice by writing the menu ID into word 2; the check after the
        // loop shows 0 there for a disabled item.
        if (c.vkey == vkEnter) {
            EXPECT_EQ(out.w[2], 200) << c.what;
        }
    }
    // Enter on a disabled item chooses nothing.
    MDisableItem(m, 3);
    MenuMsg out;
    Key(m, 3, vkEnter, 0, &out);
    EXPECT_EQ(out.w[2], 0);
}

TEST_F(ListMenuTest, PointerHitsAndSubmenuDelay) {
    MenuHandle m = Make({"A", "B", "C"});
    MenuHandle sub = Make({"S"});
    MAppendLSubMenu(m, 2, sub);
    MDisableItem(m, 3);
    MCalcSize(m);
    const int32 row = LMenuRowHeight(m);
    MenuMsg out;
    EXPECT_EQ(Point(m, 1, 5, 0, &out), 1);
    EXPECT_EQ(out.w[7], 1);
    // Two full rows lie above this point, so it falls in the third. A disabled item is still
    // reported as hit, with word 7 cleared to say that it cannot be chosen.
    EXPECT_EQ(Point(m, int16(2 * row + 1), 5, 1, &out), 3);
    EXPECT_EQ(out.w[7], 0);  // disabled
    EXPECT_EQ(Point(m, int16(3 * row), 5, 3), 0);  // bottom edge excluded
    EXPECT_EQ(Point(m, -1, 5, 3), 0);
    // Resting on the submenu item opens nothing for 400 ms (the opening
    // itself makes a menu window: the window tests of tracking show it).
    const int16 v = int16(row + 1);
    // The first call arrives on item 2 from no item, at time 1000. The second finds the pointer
    // still there at 1400, and a rest of exactly 400 ms does not yet open the submenu.
    EXPECT_EQ(Point(m, v, 5, 0, &out), 2);
    EXPECT_EQ(out.w[6], 1);
    gNow += 400;
    EXPECT_EQ(Point(m, v, 5, 2), 2);
    EXPECT_EQ((*m)->openSubMenu, nullptr);
}

TEST_F(ListMenuTest, ShortcutSearchGoesThroughSubmenusInOrder) {
    MenuHandle bar = Make({"File", "Edit"});
    MenuHandle file = Make({"Open"});
    MenuHandle edit = Make({"Copy", "Open too"});
    MAppendLSubMenu(bar, 1, file);
    MAppendLSubMenu(bar, 2, edit);
    MSetCmdKey(file, 1, 'O', vkAscii, 0x20);
    MSetCmdKey(edit, 2, 'O', vkAscii, 0x20);
    MSetCmdKey(edit, 1, 'C', vkAscii, 0x20);
    // Sends the search to the top menu, which passes it down to the submenus. A result other than
    // 0 means that the key was matched; words 2 and 3 then give the menu ID and the item.
    auto search = [&](int32 ch, int32 enabledOnly, MenuMsg *out) {
        MenuMsg msg = MMakeMsg(kMenuMsgResolveShortCut);
        msg.w[5] = 0x20;
        msg.w[6] = ch;
        msg.w[7] = WEventVKeyWord(vkAscii);
        msg.w[9] = enabledOnly;
        int32 r = MCallProc(bar, &msg);
        *out = msg;
        return r;
    };
    MenuMsg out;
    ASSERT_NE(search('O', 1, &out), 0);
    // Both submenus have ID 200, so the item number tells them apart: O is item 1 in the first and
    // item 2 in the second.
    EXPECT_EQ(out.w[3], 1);  // the earlier submenu wins
    EXPECT_EQ(out.w[2], 200);
    ASSERT_NE(search('C', 1, &out), 0);
    EXPECT_EQ(out.w[3], 1);
    EXPECT_EQ(search('Z', 1, &out), 0);
    // A disabled match under the enabled-only flag swallows the key.
    MDisableItem(edit, 1);
    // The result is still nonzero, so the caller learns that the key was taken, while the zeros in
    // words 2 and 3 say that nothing was chosen.
    ASSERT_NE(search('C', 1, &out), 0);
    EXPECT_EQ(out.w[2], 0);
    EXPECT_EQ(out.w[3], 0);
    // A menu that is among its own submenus ends the search instead of the
    // stack; a key of the menu itself is still found.
    MAppendLSubMenu(file, 1, bar);
    EXPECT_EQ(search('Z', 1, &out), 0);
    MSetCmdKey(bar, 2, 'E', vkAscii, 0x20);
    ASSERT_NE(search('E', 1, &out), 0);
    EXPECT_EQ(out.w[3], 2);
    // A Pascal string: length 4, then "none". The tag search starts from the same menu that now
    // contains itself, and it too has to end without a match.
    uint8 tag[] = {4, 'n', 'o', 'n', 'e'};
    EXPECT_EQ(MFindTaggedLItem(bar, tag, nullptr, nullptr, 1), 0);
}

// A tree of menus changed at random (shortcuts set, items inserted, renamed,
// deleted, given submenus or attributes of others, menus emptied) and
// searched after every change for random keys, enabled-only or not: the
// search that passes by menus whose summary rules the key out answers as
// the walk of every item does.
TEST_F(ListMenuTest, ShortcutSummariesAnswerAsTheFullWalk) {
    // Switches the summaries off for one scope and on again when it closes, so that an early
    // return cannot leave them off for later tests.
    struct Walk {
        Walk() { LMenuSetShortcutSummaries(false); }
        ~Walk() { LMenuSetShortcutSummaries(true); }
    };
    // The fixed seed gives the same sequence of random numbers on every run, so a failing step can
    // be reached again.
    std::mt19937 rng(7703);
    std::vector<MenuHandle> menus;
    for (int32 m = 0; m < 6; ++m) {
        std::vector<std::string> names;
        for (int32 i = int32(rng() % 6); i > 0; --i) names.push_back("n" + std::to_string(i));
        menus.push_back(Make(names));
    }
    // Few values for each part of a shortcut, 0 among them, so that the keys set and the keys
    // searched for meet often.
    const int32 chars[] = {'A', 'B', 0};
    const int16 vkeys[] = {vkAscii, vkF1, 0};
    const int32 mods[] = {0x20, 0x22, 0};
    // Returns an item number from 1 to the count, or 0 for an empty menu, which also avoids a
    // division by zero. The callers test for 0 before they change an item.
    auto anyItem = [&](MenuHandle m) { return MCountItems(m) ? 1 + int32(rng() % uint32(MCountItems(m))) : 0; };
    auto search = [&](MenuHandle m, int32 ch, int16 vkey, int32 mod, int32 enabledOnly) {
        MenuMsg msg = MMakeMsg(kMenuMsgResolveShortCut);
        msg.w[5] = mod;
        msg.w[6] = ch;
        msg.w[7] = WEventVKeyWord(vkey);
        msg.w[9] = enabledOnly;
        const int32 r = MCallProc(m, &msg);
        // Returns the result together with the reply words, so that the two searches must agree on
        // what they found and not just on whether they found something.
        return std::vector<intptr_t>{r, msg.w[2], msg.w[3], msg.w[4]};
    };
    int32 found = 0;
    for (int32 step = 0; step < 3000; ++step) {
        const size_t which = rng() % menus.size();
        MenuHandle m = menus[which];
        const int32 item = anyItem(m);
        switch (rng() % 9) {
        case 0:
        case 1:
        case 2:
            if (item) MSetCmdKey(m, item, chars[rng() % 3], vkeys[rng() % 3], mods[rng() % 3]);
            break;
        // Any position from 0 to the count is valid. Adding 1 to the count also keeps the divisor
        // above zero for an empty menu.
        case 3: MInsertLItem(m, P("new").data(), nullptr, 0, nullptr, 0, int32(rng() % uint32(MCountItems(m) + 1)), 3); break;
        case 4:
            if (item) MDeleteItem(m, item);
            break;
        // The target index is always above this menu's own: menu 2 of the six gets one of 3 to 5.
        // One draw in four passes null in place of a submenu.
        case 5:
            // Submenus lie further down the list: the tree has no cycle (a
            // cycle is searched 64 levels deep, which a random tree makes
            // too many paths of).
            if (item && which + 1 < menus.size())
                MAppendLSubMenu(m, item, rng() % 4 ? menus[which + 1 + rng() % (menus.size() - which - 1)] : nullptr);
            break;
        case 6:
            if (item) MChangeLItem(m, item, P("renamed").data(), nullptr);
            break;
        case 7: {
            MenuHandle from = menus[rng() % menus.size()];
            if (item && MCountItems(from)) MCopyLItemAttrs(m, item, from, anyItem(from));
            break;
        }
        default:
            if (item) (rng() % 2 ? MDisableItem : MEnableItem)(m, item);
            // Emptying is kept rare, one in forty draws of this case, so that the menus keep
            // enough items for the searches to find.
            if (rng() % 40 == 0) {
                MenuMsg empty = MMakeMsg(kMenuMsgEmpty);
                MCallProc(m, &empty);
            }
            break;
        }
        for (int32 k = 0; k < 4; ++k) {
            MenuHandle root = menus[rng() % menus.size()];
            const int32 ch = chars[rng() % 3], mod = mods[rng() % 3], enabledOnly = int32(rng() % 2);
            const int16 vkey = vkeys[rng() % 3];
            // The search with summaries goes first and the full walk second, on the same unchanged
            // tree, so a difference can come only from the summaries.
            const std::vector<intptr_t> fast = search(root, ch, vkey, mod, enabledOnly);
            std::vector<intptr_t> full;
            {
                Walk walk;
                full = search(root, ch, vkey, mod, enabledOnly);
            }
            ASSERT_EQ(fast, full) << "step " << step;
            if (fast[0]) ++found;
        }
    }
    // Guards against a test that passes because both searches keep finding nothing: of the 12000
    // searches, more than 500 must have matched.
    EXPECT_GT(found, 500);
}

TEST_F(ListMenuTest, DrawsMarksGlyphsSeparatorsArrowsAndShortcuts) {
    MenuHandle m = Make({"Checked", "-", "Sub", "Keyed"});
    MenuHandle sub = Make({"S"});
    MCheckItem(m, 1, 1);
    MAppendLSubMenu(m, 3, sub);
    MSetCmdKey(m, 4, 'K', vkAscii, 0x20);
    MCalcSize(m);
    (*m)->currentItem = 4;
    DrawRecorder rec;
    RecordDrawSetAnswers(24, 0, 0);
    MenuMsg draw = MMakeMsg(kMenuMsgDraw);
    MCallProc(m, &draw);
    const std::string text = rec.Text();
    // The mark without a check image is "*" in the left cell.
    EXPECT_NE(text.find("\"*\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Checked\""), std::string::npos);
    // Modifier 0x20 is drawn as "M+" in front of the key.
    EXPECT_NE(text.find("\"M+K\""), std::string::npos) << text;
    EXPECT_NE(text.find("PaintPoly"), std::string::npos);  // the submenu arrow
    EXPECT_NE(text.find("LineTo"), std::string::npos);     // the separator
    // The current row is filled with the highlight background.
    const int32 row = LMenuRowHeight(m);
    bool hilite = false;
    // Looks at neighbouring calls: one with the highlight colour as its first argument, directly
    // followed by a filled rectangle whose top is 3 * row, the top of item 4. Writing the bound as
    // i + 1 keeps the unsigned arithmetic from wrapping when nothing was recorded.
    for (size_t i = 0; i + 1 < rec.Calls().size(); ++i) {
        const DrawCall &c = rec.Calls()[i];
        const DrawCall &next = rec.Calls()[i + 1];
        if (next.op == kQBDPaintRect && next.args.size() == 4 && next.args[0] == 3 * row &&
            c.args.size() >= 1 && c.args[0] == gMGColorSettings.hiliteBackground)
            hilite = true;
    }
    EXPECT_TRUE(hilite) << text;
}

}  // namespace
