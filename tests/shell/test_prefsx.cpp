// The Preferences dialog on a display, as a user meets it: with the road VI
// open in its window, the Preferences command of the Edit menu opens the
// dialog; each page is chosen in turn with clicks made through XTEST, on the
// page ring and then on the page's entry of the ring's pop-up menu, and the
// dialog's pixels show that page's items and nothing of any other page; then
// the scroll-bar colour is changed, OK is clicked, and the VI window is drawn
// again in the new colour.
//
// A user window (an event-handler window whose event the dialog's modal loop
// serves) reads the dialog's state and pixels and makes the clicks on the
// dialog; the pop-up menu is tracked in a loop of its own, so a second
// thread, with a connection of its own, waits for the menu's window and
// clicks the entry.
#include "tests/graphics/xtest.h"
#include "tests/shell/roadapp.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "objects/bounds.h"
#include "objects/fpobject.h"
#include "platform/mgconfig.h"
#include "shell/appmenu.h"
#include "shell/dialog.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/prefsdlg.h"
#include "tests/platform/waitlimit.h"

#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;

// The scroll-bar colour the user picks, as the 24-bit screen shows it.
constexpr uint32 kNewScrollbarColour = 0xFF00FF;
// The Colors page's scroll-bar colour box.
constexpr int32 kScrollbarColourItem = 62;
// The items shown on every page: OK, Cancel and the page ring.
constexpr int32 kFixedItems = 3;

// What the user saw of one page.
struct PageSeen {
    int32 shown = -1;       // the page the dialog said it showed
    std::vector<int32> items;  // its items shown, in order
    int32 drawn = 0;        // pixels unlike the background inside them
    int32 stray = 0;        // pixels unlike the background outside every shown item
    Rect strayBox{};        // where they lie
    std::string failure;
};

struct User {
    Display *input = nullptr;
    Clock::time_point deadline;
    int32 page = 0;          // the page awaited
    int32 entryWanted = -1;  // the ring entry the menu thread clicks next (-1: none)
    bool colourSet = false;
    bool okClicked = false;
    std::vector<PageSeen> pages;
    std::string failure;
};
User *gUser = nullptr;
WindHandle gUserWindow = nullptr;
std::atomic<int32> gEntry{-1};  // handed to the menu thread

void AskAgain() {
    WEvent e{};
    e.what = weMouseIdle;
    e.window = reinterpret_cast<intptr_t>(gUserWindow);
    WPostEvent(&e, 0, kWPostAnyLoop);
}

void PointerTo(Display *d, int x, int y) {
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
}

// The item's bounds in the dialog window's pixels.
Rect ItemRect(Dlg dlg, int32 item) {
    Rect r{};
    DlgGetItemRect(dlg, item, &r, kObjRectBounds);
    const Rect local = (*DlgWindow(dlg))->localRect;
    return Rect{int16(r.top - local.top), int16(r.left - local.left), int16(r.bottom - local.top),
                int16(r.right - local.left)};
}

bool ItemShown(Dlg dlg, int32 item) { return !ObjHidden(dlg, DlgItemDDO(dlg, item)); }

// Reads the dialog's pixels: every pixel unlike the background (the pixel at
// (1, 1)) must lie inside an item the dialog shows, and the page's own items
// must have something drawn. OK, Cancel and the ring count as shown but
// not as the page's.
PageSeen ReadPage(Display *d, Dlg dlg) {
    PageSeen seen;
    seen.shown = PrefsShownPage();
    const Window w = (*DlgWindow(dlg))->xWindow;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) {
        seen.failure = "the dialog's window is not mapped";
        return seen;
    }
    std::vector<Rect> shown, page;
    for (int32 item = 1; item <= kPrefsItemCount; item++) {
        if (!ItemShown(dlg, item)) continue;
        const Rect r = ItemRect(dlg, item);
        shown.push_back(r);
        if (item > kFixedItems) {
            page.push_back(r);
            seen.items.push_back(item);
        }
    }
    XImage *image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        seen.failure = "the dialog's pixels could not be read";
        return seen;
    }
    const unsigned long background = XGetPixel(image, 1, 1);
    auto inside = [](const std::vector<Rect> &rects, int x, int y) {
        for (const Rect &r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    // The row of the note and the buttons at the window's foot (the
    // default button's frame lies outside its bounds) is no page's.
    const int noteTop = ItemRect(dlg, kPrefsItemOK).top - 4;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            if (XGetPixel(image, x, y) == background) continue;
            if (inside(page, x, y)) seen.drawn++;
            else if (!inside(shown, x, y) && y < noteTop) {
                if (!seen.stray++) seen.strayBox = Rect{int16(y), int16(x), int16(y + 1), int16(x + 1)};
                seen.strayBox.top = std::min<int16>(seen.strayBox.top, int16(y));
                seen.strayBox.left = std::min<int16>(seen.strayBox.left, int16(x));
                seen.strayBox.bottom = std::max<int16>(seen.strayBox.bottom, int16(y + 1));
                seen.strayBox.right = std::max<int16>(seen.strayBox.right, int16(x + 1));
            }
        }
    XDestroyImage(image);
    return seen;
}

// Clicks an item of the dialog: pressed and released at its centre.
void ClickItem(Display *d, Dlg dlg, int32 item, bool release) {
    const Window w = (*DlgWindow(dlg))->xWindow;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const Rect r = ItemRect(dlg, item);
    PointerTo(d, x + (r.left + r.right) / 2, y + (r.top + r.bottom) / 2);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    if (release) XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

// Served inside the dialog's modal loop. Waits, asking again, until the
// awaited page is shown with its items drawn and nothing else; notes what
// it saw, then presses on the ring for the next page (the menu thread picks
// the entry) or, after the last page, sets the scroll-bar colour on the
// Colors page and clicks OK.
int32 UserProc(WEvent *, intptr_t) {
    if (!gUser) return 1;
    User &u = *gUser;
    Dlg dlg = PrefsDialogRunning();
    if (!dlg || DlgCurrentModal() != dlg || u.okClicked) return 1;
    const bool late = Clock::now() > u.deadline;
    XSync(gDisplay, False);
    if (u.page < kPrefsPageCount) {
        PageSeen seen = ReadPage(u.input, dlg);
        const bool good = seen.failure.empty() && seen.shown == u.page && seen.drawn > 0 && seen.stray == 0;
        if (!good && !late) return AskAgain(), 1;
        if (!good && seen.failure.empty())
            seen.failure = "not shown alone in time: page " + std::to_string(seen.shown) + " shown, " +
                           std::to_string(seen.drawn) + " pixels drawn in its items, " +
                           std::to_string(seen.stray) + " outside them, in (" + std::to_string(seen.strayBox.top) +
                           ", " + std::to_string(seen.strayBox.left) + ", " + std::to_string(seen.strayBox.bottom) +
                           ", " + std::to_string(seen.strayBox.right) + ")";
        u.pages.push_back(seen);
        if (!good) {
            u.failure = "page " + std::to_string(u.page) + ": " + seen.failure;
            u.okClicked = true;
            DlgQuit(dlg, 0);
            return 1;
        }
        u.page++;
        u.deadline = Clock::now() + kHangTime;
        // The next page's entry (the Colors page's again after the last).
        gEntry = u.page < kPrefsPageCount ? u.page : kPrefsPageColors;
        ClickItem(u.input, dlg, kPrefsItemPageRing, false);
        return AskAgain(), 1;
    }
    if (!u.colourSet) {
        if (PrefsShownPage() != kPrefsPageColors) {
            if (!late) return AskAgain(), 1;
            u.failure = "the Colors page was not shown again";
            u.okClicked = true;
            DlgQuit(dlg, 0);
            return 1;
        }
        // The colour box's own pop-up is a palette the test does not pick
        // from: the colour is set in the box as a pick would leave it.
        const uint32 colour = kNewScrollbarColour;
        DlgSetCtrlVal(dlg, kScrollbarColourItem, kDlgValInt32, &colour);
        u.colourSet = true;
    }
    u.okClicked = true;
    ClickItem(u.input, dlg, kPrefsItemOK, true);
    return 1;
}

// The pop-up menus shown, followed through the root's substructure events
// (a pop-up is an override-redirect child of the root).
class MenuClicker {
public:
    explicit MenuClicker(const std::string &display) {
        thread_ = std::thread([this, display] { Run(display); });
    }
    ~MenuClicker() {
        stop_ = true;
        thread_.join();
    }
    MenuClicker(const MenuClicker &) = delete;
    MenuClicker &operator=(const MenuClicker &) = delete;
    int32 clicks() const { return clicks_; }

private:
    void Run(const std::string &name) {
        Display *d = XOpenDisplay(name.c_str());
        if (!d) return;
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, False);
        std::map<Window, XRectangle> known;
        while (!stop_) {
            pollfd p = {XConnectionNumber(d), POLLIN, 0};
            if (!XPending(d)) poll(&p, 1, 50);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == CreateNotify && e.xcreatewindow.override_redirect) {
                    const XCreateWindowEvent &c = e.xcreatewindow;
                    known[c.window] = XRectangle{short(c.x + c.border_width), short(c.y + c.border_width),
                                                 (unsigned short)c.width, (unsigned short)c.height};
                } else if (e.type == ConfigureNotify && known.count(e.xconfigure.window)) {
                    const XConfigureEvent &c = e.xconfigure;
                    known[c.window] = XRectangle{short(c.x + c.border_width), short(c.y + c.border_width),
                                                 (unsigned short)c.width, (unsigned short)c.height};
                } else if (e.type == MapNotify && known.count(e.xmap.window)) {
                    const int32 entry = gEntry.exchange(-1);
                    if (entry < 0) continue;
                    // The ring's menu: one entry per page, of equal height.
                    const XRectangle r = known[e.xmap.window];
                    const int x = r.x + r.width / 2;
                    const int y = r.y + (2 * entry + 1) * r.height / (2 * kPrefsPageCount);
                    PointerTo(d, x, y);
                    XTestFakeButtonEvent(d, 1, False, CurrentTime);
                    XSync(d, False);
                    clicks_++;
                } else if (e.type == DestroyNotify) {
                    known.erase(e.xdestroywindow.window);
                }
            }
        }
        XCloseDisplay(d);
    }
    std::atomic<bool> stop_{false};
    std::atomic<int32> clicks_{0};
    std::thread thread_;
};

class PreferencesOnScreen : public RoadApp {};

TEST_F(PreferencesOnScreen, EachPageShowsAloneAndAColourRedrawsTheVIWindow) {
    WithRoadPanel([&] {
        // The VI window shows no scroll-bar colour of the user's yet.
        const Rect all = (*window_)->localRect;
        ASSERT_EQ(Ink(all, kNewScrollbarColour).right, Ink(all, kNewScrollbarColour).left);
        const std::string name = DisplayString(gDisplay);
        std::unique_ptr<Display, int (*)(Display *)> connection(XOpenDisplay(name.c_str()), XCloseDisplay);
        ASSERT_NE(connection.get(), nullptr);
        gUserWindow = WCreate(kWStyleEventHandler, nullptr, UserProc, nullptr, 0, 0, 0);
        ASSERT_NE(gUserWindow, nullptr);
        const std::unique_ptr<WindRec *, void (*)(WindHandle)> userWindow(gUserWindow, WDestroy);
        User user;
        user.input = connection.get();
        user.deadline = Clock::now() + kHangTime;
        gUser = &user;
        {
            MenuClicker menus(name);
            AskAgain();
            // The dialog opens on the page shown last: the first page.
            EXPECT_EQ(QBMenuCommand(kAppMenuEdit, 0, kEditCmdPreferences), 1);
        }
        gUser = nullptr;
        EXPECT_EQ(PrefsDialogRunning(), nullptr);
        EXPECT_EQ(user.failure, "");
        ASSERT_EQ(user.pages.size(), size_t(kPrefsPageCount));
        std::map<int32, int32> pageOf;  // each item shown, and the page it was shown on
        for (int32 page = 0; page < kPrefsPageCount; page++) {
            const PageSeen &seen = user.pages[size_t(page)];
            EXPECT_EQ(seen.shown, page);
            EXPECT_FALSE(seen.items.empty()) << "page " << page;
            // No item of one page stays on another.
            for (int32 item : seen.items) {
                const auto [at, fresh] = pageOf.emplace(item, page);
                EXPECT_TRUE(fresh) << "item " << item << " on pages " << at->second << " and " << page;
            }
            // The pages with a table of items show none but those (a note
            // of the table may stay hidden).
            if (const PageTableRow *rows = PrefsPageTable(page)) {
                std::vector<int32> listed;
                for (const PageTableRow *r = rows; r->item; r++) listed.push_back(r->item);
                for (int32 item : seen.items)
                    EXPECT_NE(std::find(listed.begin(), listed.end(), item), listed.end())
                        << "item " << item << " on page " << page;
            }
            EXPECT_GT(seen.drawn, 0) << "page " << page;
            EXPECT_EQ(seen.stray, 0) << "page " << page;
        }
        EXPECT_EQ(uint32(gMGConfigSettings.scrollbarBackground), kNewScrollbarColour);
        // OK drew every window again: the VI window shows the colour.
        EXPECT_TRUE(Serve([&] {
            XSync(gDisplay, False);
            const Rect ink = Ink(all, kNewScrollbarColour);
            return ink.right > ink.left;
        })) << "the VI window was not drawn in the new colour";
    });
}

}  // namespace
