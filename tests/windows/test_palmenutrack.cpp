// Palette menus tracked as pop-ups under XTEST on screen 0: the pointer
// resting on an item opens its submenu beside the item's cell, 20 pixels
// below the cell's top, and the keys walk the grid, open the submenu with
// Enter and close level by level with Escape. After every way out no menu is
// left open.
#include "windows/palmenu.h"

#include <vector>

#include "platform/mgconfig.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/palmenu_internal.h"
#include "windows/windgeom.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/imagetest.h"
#include "tests/graphics/xtest.h"
#include "tests/windows/menutracktest.h"
#include "tests/platform/recttest.h"

namespace {

class PalMenuTracking : public MenuTrackTest {
protected:
    // The anchor of the pop-ups, in the upper left of the desk.
    static constexpr Rect kAnchor = {200, 200, 218, 300};

    void SetUp() override {
        MenuTrackTest::SetUp();
        sub_ = MakeMenu(501, 3);
        ASSERT_EQ(MCreatePMenu(&pal_, nullptr, 500, 4), mgNoErr);
        static const uint8 bits[kIconDataSize] = {};
        for (int32 n = 1; n <= 10; ++n) {
            const ImageID icon = TestIconImage(kImageICON, bits);
            ASSERT_NE(icon, 0);
            icons_.push_back(icon);
            ASSERT_EQ(MAppendPItem(pal_, nullptr, icon, nullptr, nullptr, 0, nullptr, 0, n), mgNoErr);
        }
        PMenuItem(pal_, 6)->submenu = UHandle(sub_);
        MCalcSize(pal_);
    }
    void TearDown() override {
        if (pal_) {
            CloseMenu(pal_, nullptr);
            MDispose(pal_);
        }
        for (ImageID icon : icons_) IRelease(icon);
        MenuTrackTest::TearDown();
    }

    // Item n's cell of the open palette, global.
    Rect Cell(int32 n) const {
        Rect r;
        MGetItemBounds(pal_, n, &r);
        if ((*pal_)->window) WLocalToGlobalRect((*pal_)->window, &r);
        return r;
    }
    std::function<void()> MoveToCell(int32 n) {
        return [this, n] {
            const Rect r = Cell(n);
            MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
    }
    // The submenu's window lies beside item 6's cell, its top 20 pixels
    // below the cell's (and one more: menu windows open one pixel in).
    void ExpectSubMenuBesideItem6() {
        ASSERT_EQ((*pal_)->openSubMenu, sub_);
        const Rect cell = Cell(6);
        EXPECT_EQ((*sub_)->parentItemRect, (Rect{cell.top, cell.left, int16(cell.top + 35), int16(cell.left + 35)}));
        const Rect sub = MenuRect(sub_);
        EXPECT_EQ(sub.top, cell.top + 20 + 1);
        EXPECT_GT(sub.left, cell.left + 20);
        EXPECT_LT(sub.left, cell.left + 40);
    }
    // The button pressed on the anchor and the press served, as a control
    // sees it before it pops its menu up.
    void PressAtAnchor() {
        MovePointer((kAnchor.left + kAnchor.right) / 2, (kAnchor.top + kAnchor.bottom) / 2);
        PressButton(1);
        Settle();
    }
    ::testing::AssertionResult PaletteClosed() const {
        if ((*pal_)->window) return ::testing::AssertionFailure() << "the palette keeps its window";
        if ((*pal_)->openSubMenu) return ::testing::AssertionFailure() << "the palette records a submenu";
        return NothingLeftOpen();
    }

    MenuHandle pal_ = nullptr, sub_ = nullptr;
    std::vector<ImageID> icons_;
};

// Pressed on the anchor and dragged onto item 6: after a rest of more than
// 400 ms its submenu opens beside the cell; releasing on the submenu's
// second item chooses it.
TEST_F(PalMenuTracking, RestingOnAnItemOpensItsSubMenuBesideTheCell) {
    PressAtAnchor();
    const PopUpResult r = PopUp(pal_, kAnchor, 0,
                                {{"palette open", IsOpen(pal_), MoveToCell(6)},
                                 {"item 6 current", [this] { return (*pal_)->currentItem == 6; }, nullptr},
                                 {"submenu open", IsOpen(sub_), [this] { ExpectSubMenuBesideItem6(); }},
                                 {"onto the submenu", nullptr, MoveToItem(sub_, 2)},
                                 {"its item 2", Highlighted(sub_, 2), Release()}});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.menuId, 501);
    EXPECT_EQ(r.item, 2);
    EXPECT_TRUE(PaletteClosed());
}

// In hot mode, with the pointer off the menus: the keys walk the grid from
// above its first cell; Enter on item 6 opens its submenu beside the cell,
// and Escape closes one level at a time.
TEST_F(PalMenuTracking, KeysWalkTheGridAndEscapeClosesLevelByLevel) {
    gMGConfigSettings.hotMenus = 1;
    PressAtAnchor();
    const PopUpResult r = PopUp(pal_, kAnchor, 0,
                                {{"palette open", IsOpen(pal_), Release()},
                                 {"released", IsOpen(pal_), MoveTo(Point{700, 900}), 200},
                                 {"off the menus", nullptr, Type(XK_Down), 200},
                                 {"item 1", Highlighted(pal_, 1), Type(XK_Down)},
                                 {"item 5", Highlighted(pal_, 5), Type(XK_Right)},
                                 {"item 6", Highlighted(pal_, 6), Type(XK_Return)},
                                 {"submenu open", IsOpen(sub_), [this] {
                                      ExpectSubMenuBesideItem6();
                                      TypeKey(XK_Escape);
                                  }},
                                 {"submenu closed", [this] { return IsClosed(sub_)() && IsOpen(pal_)(); },
                                  Type(XK_Escape)}});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.menuId, 0);
    EXPECT_EQ(r.item, 0);
    EXPECT_TRUE(PaletteClosed());
}

// A close request to the palette's window closes the palette as the
// tracker would: its open submenu's window goes with it and neither menu
// records the other any more.
TEST_F(PalMenuTracking, ACloseRequestClosesThePaletteWithItsSubmenu) {
    ASSERT_NE(OpenMenu(pal_, &kAnchor), nullptr);
    const Rect cell = Cell(6);
    MLaunchSubMenu(pal_, &cell, sub_, 0);
    ASSERT_NE((*sub_)->window, nullptr);
    ASSERT_EQ((*pal_)->openSubMenu, sub_);
    WRequestClose((*pal_)->window);
    EXPECT_TRUE(PaletteClosed());
    EXPECT_EQ((*sub_)->parentItemRect, (Rect{0, 0, 0, 0}));
}

}  // namespace
