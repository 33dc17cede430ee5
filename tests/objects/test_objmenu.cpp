// Tests of menu ids and the object-menu list: ids handed out from 124 with
// the tables growing past their 1000 entries, fixed ids refused, items
// recorded at their positions and mapped back to their objects and codes,
// sub-menus copied when they are already in the list and the copies
// disposed of with it, and the menu utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/objmenu.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(s.size() + 1);
    p[0] = uint8(s.size());
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

std::string Name(MenuHandle m, int32 item) {
    uint8 name[256];
    MGetItemName(m, item, name);
    return std::string(reinterpret_cast<const char *>(name + 1), name[0]);
}

// Fresh tables for each test, freed (with the list) afterwards.
class ObjMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        InitMenuManager();
        DisposeMenuTables();
        ASSERT_EQ(InitMenuTables(), mgNoErr);
    }
    void TearDown() override {
        ClearObjMenuList();
        for (MenuHandle m : menus_) MDispose(m);
        DisposeMenuTables();
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    MenuHandle Make(int32 id, const std::vector<std::string> &names) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateLMenu(&m, P("").data(), id), mgNoErr);
        menus_.push_back(m);
        for (const std::string &n : names) EXPECT_EQ(MInsertLItem(m, P(n).data(), nullptr, 0, nullptr, 0, -1, 0), 0);
        return m;
    }

    FakeFontManager fonts_;
    std::vector<MenuHandle> menus_;
};

TEST_F(ObjMenuTest, IdsComeFrom124AndTheTablesGrowPast1000) {
    EXPECT_EQ(AllocMenuID(kMenuKindUnique), 124);
    EXPECT_EQ(UniqueMenuID(), 125);
    EXPECT_EQ(MenuIDKind(125), kMenuKindUnique);
    ReleaseMenuID(124);
    EXPECT_EQ(AllocMenuID(kMenuKindKeep), 124) << "the lowest free id";
    EXPECT_EQ(MenuIDKind(124), kMenuKindKeep);
    // Every id to 999 handed out: the next grows both tables by 500.
    for (int32 id = 126; id < 1000; id++) ASSERT_EQ(UniqueMenuID(), id);
    EXPECT_EQ(gCurrNumMenus, 1000);
    EXPECT_EQ(UniqueMenuID(), 1000);
    EXPECT_EQ(gCurrNumMenus, 1500);
    EXPECT_EQ(MenuIDKind(999), kMenuKindUnique) << "the old marks were copied";
    EXPECT_EQ(UniqueMenuID(), 1001);
    // Specific ids.
    EXPECT_EQ(AllocSpecificMenuID(1200, kMenuKindBrowser), 0);
    EXPECT_EQ(AllocSpecificMenuID(1200, kMenuKindBrowser), 1) << "in use";
    EXPECT_EQ(AllocSpecificMenuID(1500, kMenuKindBrowser), 1) << "beyond the tables";
    // Fixed ids are never released.
    ASSERT_EQ(AllocSpecificMenuID(100, kMenuKindKeep), 0);
    ReleaseMenuID(100);
    EXPECT_EQ(MenuIDKind(100), kMenuKindKeep);
}

TEST_F(ObjMenuTest, ItemsAreRecordedWhereTheyGoAndMapBackToTheirObjects) {
    MenuHandle menu = Make(72, {});
    EXPECT_EQ(InsertObjMenuItem(11, menu, P("one").data(), 101, -1), 1);
    EXPECT_EQ(InsertObjMenuItem(12, menu, P("two").data(), 102, -1), 2);
    EXPECT_EQ(InsertObjMenuItem(13, menu, P("three").data(), 103, -1), 3);
    // After item 2: the new item is 3, the one recorded at 3 moves to 4.
    EXPECT_EQ(InsertObjMenuItem(14, menu, P("").data(), 104, 2), 3);
    EXPECT_EQ(Name(menu, 3), " ") << "an empty text is one blank";
    EXPECT_EQ(InsertObjMenuItem(15, menu, nullptr, 105, -1), 5);
    EXPECT_EQ(Name(menu, 5), "-");
    struct Choice {
        int32 item;
        int32 object, code;
    } choices[] = {{1, 11, 101}, {2, 12, 102}, {3, 14, 104}, {4, 13, 103}};
    for (const Choice &c : choices) {
        int32 object = 0, id = 72, item = c.item;
        EXPECT_EQ(MapObjMenuIds(&object, &id, &item), 1);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(item, c.code);
        EXPECT_EQ(id, 72);
    }
    int32 object = 0, id = 73, item = 1;
    EXPECT_EQ(MapObjMenuIds(&object, &id, &item), 0) << "a menu the list does not know";
    // Clearing forgets them and empties the object pop-up menus.
    SetMenuByID(kMenuObjOperate, menu);
    ClearObjMenuList();
    EXPECT_EQ(ObjMenuListCount(), 0);
    EXPECT_EQ(MCountItems(menu), 0);
    SetMenuByID(kMenuObjOperate, nullptr);
}

TEST_F(ObjMenuTest, ASubMenuInTheListTwiceIsACopyDisposedWithTheList) {
    MenuHandle parent = Make(72, {"a", "b"});
    MenuHandle sub = Make(40, {"x", "y"});
    EXPECT_EQ(AddObjHMenu(21, sub, parent, 1), sub) << "first use: the sub-menu itself";
    MenuHandle copy = AddObjHMenu(22, sub, parent, 2);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, sub);
    const int32 copyID = MGetMenuID(copy);
    EXPECT_GE(copyID, kFirstFreeMenuID);
    EXPECT_EQ(MenuIDKind(copyID), kMenuKindUnique);
    // An item of the copy maps to the id the object knows: the original's.
    int32 object = 0, id = copyID, item = 2;
    EXPECT_EQ(MapObjMenuIds(&object, &id, &item), 1);
    EXPECT_EQ(object, 22);
    EXPECT_EQ(id, 40);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(AddObjHMenu(23, nullptr, parent, 1), nullptr);
    EXPECT_EQ(AddObjHMenu(23, sub, parent, 0), nullptr);
    ClearObjMenuList();
    EXPECT_EQ(MenuIDKind(copyID), 0) << "the copy's id is released with it";
}

TEST_F(ObjMenuTest, MenuUtilities) {
    MenuHandle m = Make(200, {"a", "-", "b", "a", "-", "-"});
    EXPECT_EQ(MenuSeparatorPos(m, 0), 2);
    EXPECT_EQ(MenuSeparatorPos(m, 2), 5);
    EXPECT_EQ(MenuSeparatorPos(m, 4), -1);
    EXPECT_EQ(MFindItemName(m, P("a").data(), 1), 1);
    EXPECT_EQ(MFindItemName(m, P("a").data(), 0), 4);
    EXPECT_EQ(MFindItemName(m, P("c").data(), 1), 0);
    CleanUpMenu(m, 0);
    EXPECT_EQ(MCountItems(m), 4) << "trailing separators removed";
    EXPECT_EQ(Name(m, 4), "a");
    struct Columns {
        int32 pictures, columns;
    } cases[] = {{1, 1}, {4, 4}, {5, 5}, {6, 3}, {9, 3}, {10, 4}, {17, 5}};
    for (const Columns &c : cases) EXPECT_EQ(PictMenuColumns(c.pictures), c.columns) << c.pictures;
}

}  // namespace
