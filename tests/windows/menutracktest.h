// Shared by the tests of menu tracking (pop-ups, submenus, the menu bar):
// the whole start-up on screen 0 with the text and menu managers, a
// document window under the menus, list menus built from names, and a
// script that drives XTEST from inside the modal tracker: each background
// slice of the tracking loop runs the script's next step once its condition
// holds, and the test clock moves on by a fixed step per slice, so the
// menus' delays pass without sleeping. Include it after the project's
// headers.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/textedit.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/trackclock.h"

// One step of a tracking script: once the clock has moved on by at least
// afterMs since the step before ended and when() holds (null: at once),
// act() runs (null: nothing) and the script moves on.
struct MenuStep {
    std::string what;
    std::function<bool()> when;
    std::function<void()> act;
    uint32 afterMs = 0;
};

// What the tracker gave back.
struct PopUpResult {
    int32 result = 0, menuId = 0, item = 0;
};

class MenuTrackTest : public TrackClockTest {
protected:
    void SetUp() override {
        TrackClockTest::SetUp();
        ASSERT_EQ(TInitText(), mgNoErr);
        textStarted_ = true;
        InitMenuManager();
        savedHot_ = gMGConfigSettings.hotMenus;
        savedDrop_ = gMGConfigSettings.dropThroughClicks;
        savedIgnore_ = gIgnoreDisabledStatus;
        WSetMainLoopHooks(WMainLoopHooks{ScriptSlice, Ask, nullptr});
        // The document window under every menu: the pointer is always over
        // one of the program's windows, so every motion reaches it.
        desk_ = MakeWindow(kWStyleDocWindow, kDeskRect);
        ASSERT_NE(desk_, nullptr);
        Settle();
    }
    void TearDown() override {
        sScript = nullptr;
        for (MenuHandle m : menus_) CloseMenu(m, nullptr);
        for (MenuHandle m : menus_) MDispose(m);
        menus_.clear();
        gMGConfigSettings.hotMenus = savedHot_;
        gMGConfigSettings.dropThroughClicks = savedDrop_;
        gIgnoreDisabledStatus = savedIgnore_;
        if (textStarted_) TFinishText();
        TrackClockTest::TearDown();
    }

    // The desk's global content rect: nearly all of screen 0 (1280 x 1024).
    static constexpr Rect kDeskRect = {40, 20, 1000, 1260};

    // ---- Menus ----

    // A list menu of the names ("-" a separator), the items numbered from
    // 1 in disabled disabled, and submenus hung on items. Owned by the
    // fixture.
    MenuHandle MakeMenu(int32 id, const std::vector<std::string> &names, const std::vector<int32> &disabled = {},
                        const std::vector<std::pair<int32, MenuHandle>> &submenus = {}) {
        MenuHandle m = nullptr;
        const std::string title = "Menu " + std::to_string(id);
        EXPECT_EQ(MCreateLMenu(&m, PString(title).data(), id), mgNoErr);
        if (!m) return nullptr;
        menus_.push_back(m);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "-")
                EXPECT_EQ(MInsertLSeparator(m, nullptr, -1, int32(i)), 0);
            else
                EXPECT_EQ(MInsertLItem(m, PString(names[i]).data(), nullptr, 0, nullptr, 0, -1, int32(i)), 0);
        }
        for (int32 d : disabled) MDisableItem(m, d);
        for (const auto &[item, sub] : submenus) MAppendLSubMenu(m, item, sub);
        MCalcSize(m);
        return m;
    }
    // A list menu of count items "Item 1" ...
    MenuHandle MakeMenu(int32 id, int32 count, const std::vector<int32> &disabled = {},
                        const std::vector<std::pair<int32, MenuHandle>> &submenus = {}) {
        std::vector<std::string> names;
        for (int32 i = 1; i <= count; ++i) names.push_back("Item " + std::to_string(i));
        return MakeMenu(id, names, disabled, submenus);
    }

    // The global rect of item n's row of an open menu (the scroll bar's
    // strip left out); empty when the menu is not open or the row is not
    // shown.
    static Rect ItemRect(MenuHandle m, int32 n) {
        if (!m || !(*m)->window) return Rect{};
        int32 first = 1, visible = 0;
        LMenuVisible(m, &first, &visible);
        if (n < first || n >= first + visible) return Rect{};
        const int32 row = LMenuRowHeight(m);
        Rect r = (*m)->rect;
        r.top = int16(r.top + (n - first) * row);
        r.bottom = int16(r.top + row);
        if ((*m)->hasScrollBar) {
            Rect bar{};
            MGetScrollRect(m, &bar);
            if (bar.left > r.left && bar.left < r.right) r.right = bar.left;
        }
        WLocalToGlobalRect((*m)->window, &r);
        return r;
    }
    // The middle of item n's row, global.
    static Point ItemPoint(MenuHandle m, int32 n) {
        const Rect r = ItemRect(m, n);
        return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)};
    }
    // The global rect of an open menu's window content.
    static Rect MenuRect(MenuHandle m) {
        if (!m || !(*m)->window) return Rect{};
        Rect r = (*m)->rect;
        WLocalToGlobalRect((*m)->window, &r);
        return r;
    }
    // The chain of open menus from root: root, its open submenu, ...
    static std::vector<MenuHandle> OpenChain(MenuHandle root) {
        std::vector<MenuHandle> chain;
        for (MenuHandle m = root; m && chain.size() < 64; m = (*m)->openSubMenu) chain.push_back(m);
        return chain;
    }
    // The live windows of the menu style in the window list.
    static std::vector<WindHandle> MenuWindows() {
        std::vector<WindHandle> out;
        for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
            if ((*w)->style == kWStyleMenu && !(*w)->dying) out.push_back(w);
        return out;
    }

    // After every way out of tracking: no menu window is left (none in the
    // window list, none in gWM, none in a menu of the fixture), no menu of
    // the fixture records an open submenu, tracking has ended and
    // "hotMenus" is what it was before the run.
    ::testing::AssertionResult NothingLeftOpen() const {
        if (!MenuWindows().empty())
            return ::testing::AssertionFailure() << MenuWindows().size() << " menu window(s) left";
        if (gWM.openMenu != 0) return ::testing::AssertionFailure() << "gWM.openMenu is still set";
        for (size_t i = 0; i < menus_.size(); ++i) {
            const MenuRec &m = **menus_[i];
            if (m.window) return ::testing::AssertionFailure() << "menu " << m.menuID << " keeps its window";
            if (m.openSubMenu) return ::testing::AssertionFailure() << "menu " << m.menuID << " records a submenu";
        }
        if (gTrackLevel.load() != 0) return ::testing::AssertionFailure() << "still tracking";
        if (gMGConfigSettings.hotMenus != runHot_)
            return ::testing::AssertionFailure() << "\"hotMenus\" is " << gMGConfigSettings.hotMenus << ", was "
                                                 << runHot_;
        return ::testing::AssertionSuccess();
    }

    // ---- Conditions ----

    // The menu's window is shown on the server and has nothing left to draw.
    std::function<bool()> IsOpen(MenuHandle m) {
        return [m] {
            if (!(*m)->window) return false;
            XWindowAttributes a{};
            if (!XGetWindowAttributes(gDisplay, (*(*m)->window)->xWindow, &a) || a.map_state != IsViewable)
                return false;
            Rect invalid{};
            return !WGetInvalBounds((*m)->window, &invalid);
        };
    }
    static std::function<bool()> IsClosed(MenuHandle m) {
        return [m] { return !(*m)->window; };
    }
    static std::function<bool()> Highlighted(MenuHandle m, int32 item) {
        return [m, item] { return (*m)->window && (*m)->currentItem == item; };
    }

    // ---- Actions ----

    std::function<void()> MoveTo(Point global) {
        return [this, global] { MovePointer(global.h, global.v); };
    }
    // To the middle of item n of the open menu (the rect is read when the
    // step runs).
    std::function<void()> MoveToItem(MenuHandle m, int32 n, int dh = 0) {
        return [this, m, n, dh] {
            const Point p = ItemPoint(m, n);
            MovePointer(p.h + dh, p.v);
        };
    }
    std::function<void()> Press(unsigned button = 1) {
        return [this, button] { PressButton(button); };
    }
    std::function<void()> Release(unsigned button = 1) {
        return [this, button] { ReleaseButton(button); };
    }
    std::function<void()> Type(KeySym key) {
        return [this, key] { TypeKey(key); };
    }
    // Several actions in one step.
    static std::function<void()> Both(std::function<void()> a, std::function<void()> b) {
        return [a = std::move(a), b = std::move(b)] {
            a();
            b();
        };
    }

    // ---- Running ----

    // Runs body (which runs the tracker) while the slices of the tracking
    // loop play the steps; the clock moves on by stepMs per slice. After
    // maxSlices slices tracking is asked to end. Fails when the bound was
    // reached or the tracker returned before the last step ran (naming the
    // step).
    ::testing::AssertionResult RunScript(std::vector<MenuStep> steps, const std::function<void()> &body,
                                         int32 stepMs = 10, int32 maxSlices = 5000) {
        steps_ = std::move(steps);
        next_ = 0;
        ranAt_.clear();
        scriptSlices_ = 0;
        maxSlices_ = maxSlices;
        stuck_ = false;
        runHot_ = gMGConfigSettings.hotMenus;
        UseTestClock(stepMs, 2);
        stepStart_ = gClock.load();
        sScript = this;
        body();
        sScript = nullptr;
        UseTestClock(0, 0);
        if (stuck_)
            return ::testing::AssertionFailure() << "stuck at step " << next_ << " (" << StepName() << ") after "
                                                 << maxSlices_ << " slices";
        if (next_ < steps_.size())
            return ::testing::AssertionFailure() << "tracking ended before step " << next_ << " (" << StepName()
                                                 << ")";
        return ::testing::AssertionSuccess();
    }

    // MTrackPopUp2 on the desk: the anchor is global, the script as
    // RunScript's.
    PopUpResult PopUp(MenuHandle m, Rect anchor, int32 initialItem, std::vector<MenuStep> steps,
                      ::testing::AssertionResult *ran = nullptr, int32 stepMs = 10) {
        PopUpResult out;
        const Rect local = DeskLocal(anchor);
        WPortSave save{};
        WSetup(desk_, &save);
        ::testing::AssertionResult r = RunScript(std::move(steps), [&] {
            out.result = MTrackPopUp2(m, &local, &out.menuId, &out.item, 0, initialItem, 0);
        }, stepMs);
        WRestore(&save);
        if (ran) *ran = r;
        else EXPECT_TRUE(r);
        return out;
    }

    // The global rect in the desk's local coordinates.
    Rect DeskLocal(Rect global) const {
        const Point o = (*desk_)->globalPos;
        return Rect{int16(global.top - o.v + (*desk_)->localRect.top),
                    int16(global.left - o.h + (*desk_)->localRect.left),
                    int16(global.bottom - o.v + (*desk_)->localRect.top),
                    int16(global.right - o.h + (*desk_)->localRect.left)};
    }

    // The desk's local point under the screen point, from where its X
    // window really lies.
    Point DeskPoint(Point screen) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(gDisplay, DefaultRootWindow(gDisplay), (*desk_)->xWindow, screen.h, screen.v, &x, &y,
                              &child);
        return Point{int16(y + (*desk_)->localRect.top), int16(x + (*desk_)->localRect.left)};
    }

    // The clock when the script's steps ran, by index (0 for one not run).
    uint32 RanAt(size_t step) const { return step < ranAt_.size() ? ranAt_[step] : 0; }
    // Slices the last run took.
    int32 ScriptSlices() const { return scriptSlices_; }

    WindHandle desk_ = nullptr;

private:
    static inline MenuTrackTest *sScript = nullptr;

    static int32 ScriptSlice(int32 flag) {
        const int32 urgency = Slice(flag);
        if (sScript && gTrackLevel.load() != 0) sScript->Pass();
        return urgency;
    }
    // One slice of the script: at most one step's action.
    void Pass() {
        if (stuck_) return;
        if (++scriptSlices_ > maxSlices_) {
            stuck_ = true;
            WRequestTrackEnd();
            return;
        }
        if (next_ >= steps_.size()) return;
        const MenuStep &s = steps_[next_];
        const uint32 now = gClock.load();
        if (now - stepStart_ < s.afterMs) return;
        if (s.when && !s.when()) return;
        if (s.act) s.act();
        // What the action made reaches the program's queue before the
        // tracker looks again.
        XSync(gDisplay, False);
        if (ranAt_.size() <= next_) ranAt_.resize(next_ + 1, 0);
        ranAt_[next_] = now;
        ++next_;
        stepStart_ = now;
    }
    std::string StepName() const { return next_ < steps_.size() ? steps_[next_].what : "end"; }
    static std::vector<uint8> PString(const std::string &s) {
        std::vector<uint8> p{uint8(std::min<size_t>(s.size(), 255))};
        p.insert(p.end(), s.begin(), s.begin() + p[0]);
        return p;
    }

    std::vector<MenuHandle> menus_;
    std::vector<MenuStep> steps_;
    std::vector<uint32> ranAt_;
    size_t next_ = 0;
    uint32 stepStart_ = 0;
    int32 scriptSlices_ = 0, maxSlices_ = 0;
    bool stuck_ = false, textStarted_ = false;
    int32 savedHot_ = 0, savedDrop_ = 0, savedIgnore_ = 0, runHot_ = 0;
};
