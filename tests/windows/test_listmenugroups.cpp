// Groups, links and tags of list-menu items: tag search with and without
// submenus, grouping and what deletion does to groups, links resolved by
// command and by tag, copying attributes, and the insertion of a linked
// group of copies, undone whenever an allocation fails. Fake font server.
#include "windows/listmenugroups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menukeys.h"

QB_PLATFORM_TESTS(complete);

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int32>;

// A Pascal string of a text, kept alive by the caller.
struct P {
    uint8 b[256];
    explicit P(const std::string &s) {
        b[0] = uint8(s.size());
        std::memcpy(b + 1, s.data(), s.size());
    }
    operator ConstPStr() const { return b; }
};
std::string Text(const uint8 *p) { return std::string(reinterpret_cast<const char *>(p) + 1, p[0]); }

// One item to build: name, tag and command.
struct Row {
    std::string name, tag;
    int32 command;
};

class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        savedConfig_ = gMGConfigSettings;
        savedColors_ = gMGColorSettings;
        savedSizes_ = gMGSystemSizeSettings;
        InitMenuManager();
    }
    void TearDown() override {
        MMInjectAllocFailure(0, 0);
        for (MenuHandle m : made_) MDispose(m);
        gMGConfigSettings = savedConfig_;
        gMGColorSettings = savedColors_;
        gMGSystemSizeSettings = savedSizes_;
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    // A list menu of the rows, freed at the end of the test.
    MenuHandle Menu(const std::vector<Row> &rows) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateLMenu(&m, P("M"), 200 + int32(made_.size())), mgNoErr);
        made_.push_back(m);
        for (const Row &r : rows) EXPECT_EQ(MInsertLItem(m, P(r.name), P(r.tag), 0, nullptr, 0, -1, r.command), 0);
        return m;
    }
    // Items named "1" to "n", untagged, command 10 x number.
    MenuHandle Numbered(int32 n) {
        std::vector<Row> rows;
        for (int32 i = 1; i <= n; ++i) rows.push_back({std::to_string(i), "", 10 * i});
        return Menu(rows);
    }
    static LItemRec *It(MenuHandle m, int32 n) { return LItemAt(MCustMenuBasePtr(m), (*m)->itemCount, n); }
    static Strings Names(MenuHandle m) {
        Strings out;
        for (int32 n = 1; n <= (*m)->itemCount; ++n) out.push_back(Text(LItemName(It(m, n))));
        return out;
    }
    static Ints GroupWords(MenuHandle m) {
        Ints out;
        for (int32 n = 1; n <= (*m)->itemCount; ++n) out.push_back(It(m, n)->group);
        return out;
    }
    static Ints Commands(MenuHandle m) {
        Ints out;
        for (int32 n = 1; n <= (*m)->itemCount; ++n) out.push_back(It(m, n)->command);
        return out;
    }
    // The items' bytes and count, to show that a menu is as it was.
    static std::vector<uint8> Items(MenuHandle m) {
        const int32 at = MKindDataOffset(m);
        const uint8 *p = reinterpret_cast<const uint8 *>(*m);
        std::vector<uint8> out(p + at, p + AZGetHandleSize(UHandle(m)));
        out.push_back(uint8((*m)->itemCount));
        return out;
    }

    FakeFontManager fonts_;
    std::vector<MenuHandle> made_;
    MGConfigSettings savedConfig_;
    MGColorSettings savedColors_;
    MGSystemSizeSettings savedSizes_;
};

TEST_F(Groups, TagsMatchIgnoringCaseShallowOrThroughSubmenusInItemOrder) {
    MenuHandle sub = Menu({{"s1", "", 1}, {"s2", "Shared", 2}, {"s3", "Deep", 3}});
    MenuHandle top = Menu({{"Open...", "Open", 1}, {"Parent", "", 2}, {"Also", "shared", 3}, {"None", "", 4}});
    MAppendLSubMenu(top, 2, sub);
    MenuHandle custom = nullptr;
    ASSERT_EQ(MCreateCustomMenu(&custom, P("C"), 300, [](MenuMsg *, MenuHandle) { return int32(0); }, 0), mgNoErr);
    made_.push_back(custom);

    struct Case {
        MenuHandle in;
        const char *tag;  // null: no tag at all
        int32 deep;
        MenuHandle menu;
        int32 item;
    } cases[] = {
        {top, "OPEN", 0, top, 1},
        {top, "open", 1, top, 1},
        {top, "Open...", 0, nullptr, 0},  // the name is not the tag
        {top, "", 0, nullptr, 0},         // an empty tag matches nothing, not even empty tags
        {top, nullptr, 1, nullptr, 0},
        {top, "SHARED", 0, top, 3},       // shallow: item 3 of the menu itself
        {top, "SHARED", 1, sub, 2},       // deep: item 2's submenu comes before item 3
        {top, "deep", 0, nullptr, 0},
        {top, "deep", 1, sub, 3},
        {custom, "open", 1, nullptr, 0},  // not a list menu
    };
    for (const Case &c : cases) {
        MenuHandle found = reinterpret_cast<MenuHandle>(1);
        int32 item = -1;
        P tag(c.tag ? c.tag : "");
        const int32 got = MFindTaggedLItem(c.in, c.tag ? ConstPStr(tag) : nullptr, &found, &item, c.deep);
        SCOPED_TRACE(std::string(c.tag ? c.tag : "(null)") + (c.deep ? " deep" : ""));
        EXPECT_EQ(got, c.menu ? 1 : 0);
        if (c.menu) {
            EXPECT_EQ(found, c.menu);
            EXPECT_EQ(item, c.item);
        } else {
            EXPECT_EQ(item, -1) << "no match leaves the outputs alone";
        }
    }
    EXPECT_EQ(MFindTaggedLItem(top, P("open"), nullptr, nullptr, 0), 1) << "both outputs may be null";
    uint8 tag[256];
    MGetLItemTag(top, 3, tag);
    EXPECT_EQ(Text(tag), "shared");
    MGetLItemTag(top, 4, tag);
    EXPECT_EQ(Text(tag), "");
}

TEST_F(Groups, GroupingCountsUngroupingAndDeletingGroups) {
    MenuHandle m = Numbered(10);
    // Five from item 8 of ten: only three exist.
    EXPECT_EQ(MGroupLItems(m, 8, 5, nullptr), 0);
    EXPECT_EQ(GroupWords(m), (Ints{0, 0, 0, 0, 0, 0, 0, 3, -1, -2}));
    EXPECT_EQ(MGetLItemGroupCount(m, 8), 3);
    EXPECT_EQ(MGetLItemGroupCount(m, 9), 0);
    EXPECT_EQ(MGetLItemGroupCount(m, 7), 0);
    EXPECT_EQ(MCountLItemsWithGroup(m), 8);

    // Nothing to group; a second group with a new head name.
    EXPECT_EQ(MGroupLItems(m, 2, 0, P("X")), 0);
    EXPECT_EQ(MGroupLItems(m, 11, 2, nullptr), 0);
    EXPECT_EQ(MGroupLItems(m, 2, 3, P("_Head")), 0);
    EXPECT_EQ(Names(m), (Strings{"1", "Head", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(Commands(m)[1], 20) << "renaming the head keeps its command";
    EXPECT_EQ(GroupWords(m), (Ints{0, 3, -1, -2, 0, 0, 0, 3, -1, -2}));
    EXPECT_EQ(MCountLItemsWithGroup(m), 6);

    // A group over part of others dissolves them: no member is left
    // without its head.
    MenuHandle o = Numbered(6);
    ASSERT_EQ(MGroupLItems(o, 3, 3, nullptr), 0);
    ASSERT_EQ(MGroupLItems(o, 2, 2, nullptr), 0);
    EXPECT_EQ(GroupWords(o), (Ints{0, 2, -1, 0, 0, 0}));
    ASSERT_EQ(MGroupLItems(o, 5, 2, nullptr), 0);
    ASSERT_EQ(MGroupLItems(o, 1, 5, nullptr), 0);
    EXPECT_EQ(GroupWords(o), (Ints{5, -1, -2, -3, -4, 0}));
    MUngroupLItem(o, 6);
    EXPECT_EQ(MCountLItemsWithGroup(o), 2);

    // Ungrouping from a member frees the whole group; an ungrouped item is
    // left alone.
    MUngroupLItem(m, 4);
    MUngroupLItem(m, 6);
    EXPECT_EQ(GroupWords(m), (Ints{0, 0, 0, 0, 0, 0, 0, 3, -1, -2}));

    // Deleting any member takes the group with it.
    MDeleteItem(m, 9);
    EXPECT_EQ(Names(m), (Strings{"1", "Head", "3", "4", "5", "6", "7"}));

    EXPECT_EQ(MGroupLItems(m, 3, 2, nullptr), 0);
    MDeleteLItemGroup(m, 1);  // outside any group: nothing
    EXPECT_EQ((*m)->itemCount, 7);
    MDeleteLItemGroup(m, 4);
    EXPECT_EQ(Names(m), (Strings{"1", "Head", "5", "6", "7"}));
    EXPECT_EQ(GroupWords(m), (Ints{0, 0, 0, 0, 0}));
}

TEST_F(Groups, AMemberWhoseHeadIsGoneIsABrokenInvariant) {
    MenuHandle m = Numbered(4);
    It(m, 3)->group = -1;  // item 2 holds no count
    EXPECT_TRUE(AssertsIn("listmenu", [&] { MUngroupLItem(m, 3); }));
    EXPECT_TRUE(AssertsIn("listmenu", [&] { MDeleteLItemGroup(m, 3); }));
    EXPECT_EQ((*m)->itemCount, 4);
    EXPECT_EQ(MCountLItemsWithGroup(m), 4);
}

TEST_F(Groups, GroupMembersResolveTheHeadsLinkPlusTheirDistance) {
    MenuHandle target = Numbered(6);
    MenuHandle m = Numbered(5);
    ASSERT_EQ(MGroupLItems(m, 2, 3, nullptr), 0);
    ASSERT_EQ(MLinkToLItem(m, 2, target, 4, 0), 1);
    EXPECT_EQ(It(m, 2)->linkCommand, 40);

    struct Case {
        int32 item;
        int32 want;  // 0: unresolved
    } cases[] = {{2, 4}, {3, 5}, {4, 6}, {1, 0}, {5, 0}};
    for (const Case &c : cases) {
        MenuHandle linked = reinterpret_cast<MenuHandle>(1);
        int32 item = -1;
        EXPECT_EQ(MGetLinkLItem(m, c.item, &linked, &item), c.want ? 1 : 0) << c.item;
        EXPECT_EQ(linked, c.want ? target : nullptr) << c.item;
        EXPECT_EQ(item, c.want) << c.item;
    }

    // The command is found wherever it has moved to.
    ASSERT_EQ(MInsertLItem(target, P("new"), nullptr, 0, nullptr, 0, 0, 99), 0);
    MenuHandle linked = nullptr;
    int32 item = 0;
    EXPECT_EQ(MGetLinkLItem(m, 3, &linked, &item), 1);
    EXPECT_EQ(item, 6);
    // With the target cut to five items, distance 2 from item 4 is no item.
    MDeleteItem(target, 1);
    MDeleteItem(target, 6);
    EXPECT_EQ(MGetLinkLItem(m, 4, &linked, &item), 0);
    EXPECT_EQ(linked, nullptr);
    EXPECT_EQ(item, 0);
    // A target command that no longer exists resolves to nothing.
    MSetItemCommand(target, 4, 41);
    EXPECT_EQ(MGetLinkLItem(m, 2, &linked, &item), 0);
}

TEST_F(Groups, LinksWithoutCommandResolveByTheHeadsTag) {
    MenuHandle target = Menu({{"a", "alpha", 0}, {"b", "beta", 0}, {"c", "gamma", 0}});
    MenuHandle m = Menu({{"x", "BETA", 0}, {"y", "", 0}});
    ASSERT_EQ(MGroupLItems(m, 1, 2, nullptr), 0);
    ASSERT_EQ(MLinkToLItem(m, 1, target, 2, 0), 1);
    EXPECT_EQ(It(m, 1)->linkCommand, 0);
    ASSERT_EQ(MInsertLItem(target, P("z"), P("zeta"), 0, nullptr, 0, 0, 0), 0);
    MenuHandle linked = nullptr;
    int32 item = 0;
    EXPECT_EQ(MGetLinkLItem(m, 2, &linked, &item), 1);
    EXPECT_EQ(linked, target);
    EXPECT_EQ(item, 4) << "beta moved to 3, the member lies one further";

    // An item neither linked nor in a linked group resolves to nothing.
    MenuHandle plain = Numbered(2);
    EXPECT_EQ(MGetLinkLItem(plain, 1, &linked, &item), 0);
}

TEST_F(Groups, LinksAreRefusedForTheSameItemAndForTargetsWithoutCommandOrTag) {
    MenuHandle target = Menu({{"none", "", 0}, {"cmd", "", 5}});
    MenuHandle m = Menu({{"tagged", "t", 1}, {"plain", "", 2}});
    EXPECT_EQ(MLinkToLItem(m, 1, m, 1, 0), 0);
    EXPECT_EQ(MLinkToLItem(m, 1, target, 1, 0), 0);
    EXPECT_EQ(It(m, 1)->linkMenu.get(), nullptr);
    // The same target is accepted for an untagged item, and a command is enough.
    EXPECT_EQ(MLinkToLItem(m, 2, target, 1, 0), 1);
    EXPECT_EQ(MLinkToLItem(m, 1, target, 2, 0), 1);
    EXPECT_EQ(It(m, 1)->linkMenu.get(), UHandle(target));
    EXPECT_EQ(It(m, 1)->linkCommand, 5);
    EXPECT_EQ(MLinkToLItem(m, 1, m, 2, 0), 1) << "another item of the same menu";
}

TEST_F(Groups, CopyingAttributesKeepsTheItemsOwnCommandTagGroupAndSubmenu) {
    MenuHandle sub = Numbered(1);
    // Stored as "a_b@c": the "__" switches the markers off.
    MenuHandle source = Menu({{"__a_b@c", "src", 7}});
    MSetCmdKey(source, 1, 'K', 27, 0x22);
    MSetLItemGlyph(source, 1, 1234);
    MDisableItem(source, 1);
    MenuHandle m = Menu({{"old", "mine", 3}, {"next", "", 4}});
    MAppendLSubMenu(m, 1, sub);
    ASSERT_EQ(MGroupLItems(m, 1, 2, nullptr), 0);

    ASSERT_EQ(MCopyLItemAttrs(m, 1, source, 1), 0);
    const LItemRec *it = It(m, 1);
    EXPECT_EQ(Text(LItemName(it)), "a_b@c");
    EXPECT_EQ(Text(LItemTag(it)), "mine");
    EXPECT_EQ(it->command, 3);
    EXPECT_EQ(it->group, 2);
    EXPECT_EQ(it->submenu.get(), UHandle(sub));
    EXPECT_EQ(it->shortcutChar, 'K');
    EXPECT_EQ(it->shortcutVKey, 27);
    EXPECT_EQ(it->shortcutMods, 0x22);
    EXPECT_EQ(it->glyph, 1234);
    EXPECT_EQ(it->marked, 1);
    EXPECT_EQ(it->enabled, 0);

    // With copy, linking brings the attributes along.
    MenuHandle other = Menu({{"x", "", 1}});
    ASSERT_EQ(MLinkToLItem(other, 1, source, 1, 1), 1);
    EXPECT_EQ(Text(LItemName(It(other, 1))), "a_b@c");
    EXPECT_EQ(It(other, 1)->linkCommand, 7);

    // A failed rename leaves the item as it was and makes no link.
    MenuHandle fresh = Menu({{"y", "", 1}});
    const std::vector<uint8> before = Items(fresh);
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(MCopyLItemAttrs(fresh, 1, source, 1), 2);
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(MLinkToLItem(fresh, 1, source, 1, 1), 0);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(Items(fresh), before);
}

// The source of the copies: three items with commands, tags, a shortcut, a
// disabled one and a submenu.
class GroupAndLink : public Groups {
protected:
    void SetUp() override {
        Groups::SetUp();
        sub_ = Numbered(2);
        source_ = Menu({{"Open", "open", 1}, {"Save", "", 2}, {"Quit", "quit", 3}});
        MSetCmdKey(source_, 1, 'O', 27, 0x20);
        MAppendLSubMenu(source_, 2, sub_);
        MDisableItem(source_, 3);
    }
    MenuHandle sub_ = nullptr, source_ = nullptr;
};

TEST_F(GroupAndLink, CopiesFormALinkedGroupAtThePosition) {
    MenuHandle m = Menu({{"m1", "", 1}, {"m2", "", 2}, {"m3", "", 3}});
    ASSERT_EQ(MInsertLItemGroupAndLink(m, P("Recent"), 1, 77, source_, 1, 10), 0);
    EXPECT_EQ(Names(m), (Strings{"m1", "Recent", "Save", "Quit", "m2", "m3"}));
    EXPECT_EQ(GroupWords(m), (Ints{0, 3, -1, -2, 0, 0}));
    EXPECT_EQ(Commands(m), (Ints{1, 77, 0, 0, 2, 3}));
    for (int32 n = 2; n <= 4; ++n) EXPECT_EQ(LItemTag(It(m, n))[0], 0) << n;
    EXPECT_EQ(It(m, 2)->shortcutChar, 'O');
    EXPECT_EQ(It(m, 3)->submenu.get(), UHandle(sub_)) << "the submenu is shared";
    EXPECT_EQ(It(m, 4)->enabled, 0);
    MenuHandle linked = nullptr;
    int32 item = 0;
    EXPECT_EQ(MGetLinkLItem(m, 4, &linked, &item), 1);
    EXPECT_EQ(linked, source_);
    EXPECT_EQ(item, 3);

    // Without a head name the head keeps the source's name; a negative
    // position appends; a position inside a group means after it.
    ASSERT_EQ(MInsertLItemGroupAndLink(m, nullptr, -1, 5, source_, 2, 1), 0);
    EXPECT_EQ(Names(m).back(), "Save");
    ASSERT_EQ(MInsertLItemGroupAndLink(m, P("G"), 3, 6, source_, 1, 2), 0);
    EXPECT_EQ(Names(m), (Strings{"m1", "Recent", "Save", "Quit", "G", "Save", "m2", "m3", "Save"}));
    EXPECT_EQ(GroupWords(m), (Ints{0, 3, -1, -2, 2, -1, 0, 0, 1}));
    EXPECT_EQ(MCountLItemsWithGroup(m), 6);
}

TEST_F(GroupAndLink, CopiesOfTheMenusOwnItemsAreTakenFromTheOriginals) {
    MenuHandle m = Menu({{"a", "ta", 1}, {"b", "", 2}, {"c", "", 3}});
    ASSERT_EQ(MInsertLItemGroupAndLink(m, nullptr, 0, 9, m, 1, 3), 0);
    EXPECT_EQ(Names(m), (Strings{"a", "b", "c", "a", "b", "c"}));
    MenuHandle linked = nullptr;
    int32 item = 0;
    EXPECT_EQ(MGetLinkLItem(m, 3, &linked, &item), 1);
    EXPECT_EQ(linked, m);
    EXPECT_EQ(item, 6);
}

TEST_F(GroupAndLink, RefusalsChangeNothing) {
    MenuHandle untaggedSource = Menu({{"u", "", 0}});
    MenuHandle m = Numbered(2);
    const std::vector<uint8> before = Items(m);
    EXPECT_EQ(MInsertLItemGroupAndLink(m, nullptr, 0, 0, source_, 1, 3), 1);
    EXPECT_EQ(MInsertLItemGroupAndLink(m, P(""), 0, 0, source_, 1, 3), 1);
    EXPECT_EQ(MInsertLItemGroupAndLink(m, P("H"), 0, 4, untaggedSource, 1, 1), 1);
    EXPECT_EQ(MInsertLItemGroupAndLink(m, P("H"), 0, 4, source_, 1, 0), 0);
    EXPECT_EQ(Items(m), before);
}

TEST_F(GroupAndLink, EveryFailedAllocationLeavesNoCopy) {
    MenuHandle m = Menu({{"m1", "", 1}, {"m2", "", 2}});
    ASSERT_EQ(MGroupLItems(m, 1, 2, nullptr), 0);
    const std::vector<uint8> before = Items(m);
    int32 failures = 0;
    for (int32 nth = 1; nth < 100; ++nth) {
        MMInjectAllocFailure(kMMZoneAZ, nth);
        const int32 result = MInsertLItemGroupAndLink(m, P("Head"), 1, 8, source_, 1, 3);
        const bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        if (!failed) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Names(m), (Strings{"m1", "m2", "Head", "Save", "Quit"}));
            break;
        }
        ++failures;
        EXPECT_EQ(result, 2) << nth;
        EXPECT_EQ(Items(m), before) << nth;
    }
    EXPECT_GE(failures, 4) << "each copy and the head's rename allocate";
}

}  // namespace
