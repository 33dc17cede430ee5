// The fixture of the tests that watch the program's VI windows from
// outside, as a user and a window manager see them: the program as a child
// process on a screen of the test server, its windows found by their
// titles, read back as pixels, clicked and typed at through XTEST, its
// menus followed line by line, and what the test panels' colours and
// housings look like. Used by test_viwindows.cpp and test_viwindowuse.cpp.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/childprogram.h"
#include "tests/app/wmclose.h"
#include "tests/graphics/xtest.h"
#include "graphics/xerror.h"

namespace viwindows {

// The panel colour and the colours of the controls on the test panels. The
// housings and the sample's Stop button are raised rectangles framed in
// black: their highlight is black's light shade (each channel halved, plus
// 0x80) along their top and left edges, their shadow black along their
// bottom and right edges.
inline constexpr uint32_t kPanelColour = 0xCCCCCC, kWhite = 0xFFFFFF, kBlack = 0x000000;
inline constexpr uint32_t kFalseRed = 0x990000;
inline constexpr uint32_t kHighlight = 0x808080, kShadow = 0x000000;

// Whether two colours read back match, each channel within what the
// program's palette on a 16-bit or 8-bit screen may round it by.
inline bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -20 || d > 20) return false;
    }
    return true;
}

// A rectangle of a window's pixels read back, with what the tests look for.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The bounding box of the pixels near colour, within the band
    // [x0, x1) x [y0, y1) (whole picture by default): false when there are none.
    bool Find(uint32_t colour, int *left, int *top, int *right, int *bottom, int x0 = 0, int y0 = 0, int x1 = -1,
              int y1 = -1) const {
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        *left = x1, *top = y1, *right = -1, *bottom = -1;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (Near(At(x, y), colour)) {
                    *left = std::min(*left, x), *right = std::max(*right, x + 1);
                    *top = std::min(*top, y), *bottom = std::max(*bottom, y + 1);
                }
        return *right >= 0;
    }
    int Count(uint32_t colour) const {
        return int(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return Near(p, colour); }));
    }
};

// A white rectangle of a picture (a housing's fill).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The viewable windows of the program that bypass the window manager
// (menus, tip strips), children of the root with override-redirect set,
// taller than minHeight, in stacking order, bottom first. A window closed
// during the walk is left out (the trap takes its error).
inline std::vector<Window> OverrideWindows(Display *display, int minHeight = 0) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    XErrorTrap trap(display);
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; i++) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                a.height > minHeight)
                found.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    trap.Sync();
    return found;
}
// The menus the program opens: those taller than a tip strip.
inline std::vector<Window> MenuWindows(Display *display) { return OverrideWindows(display, 30); }

// The bands of rows [top, bottom) of a picture that hold anything but white
// between columns x0 and x1: the text lines of a menu, greyed items
// included. Bands of one or two rows (separator lines) are left out.
inline std::vector<std::pair<int, int>> MenuLines(const Picture &p, int x0, int x1) {
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 0; y <= p.height; y++) {
        bool ink = false;
        for (int x = x0; y < p.height && x < x1 && !ink; x++) ink = !Near(p.At(x, y), kWhite);
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            if (y - start > 2) bands.emplace_back(start, y);
            start = -1;
        }
    }
    return bands;
}

// The runs of columns [left, right) of the rows [y0, y1) that hold ink
// (black unless isInk says what is), runs closer than gap merged: the titles
// of a menu bar.
inline std::vector<std::pair<int, int>> InkColumns(const Picture &p, int y0, int y1, int gap,
                                                   const std::function<bool(uint32_t)> &isInk = {}) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < p.width; x++) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; y++) ink = isInk ? isInk(p.At(x, y)) : Near(p.At(x, y), kBlack);
        if (!ink) continue;
        if (!runs.empty() && x - runs.back().second < gap)
            runs.back().second = x + 1;
        else
            runs.emplace_back(x, x + 1);
    }
    return runs;
}

class VIWindowTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        char dir[] = "/tmp/qbviwindXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        std::ofstream prefs(dir_ + "/prefs");
        prefs << "*tmpdir: " << dir_ << "\n*debugging: True\n";
    }
    void TearDown() override {
        child_.reset();
        const std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        XDisplayTest::TearDown();
    }

    // Starts program on the test's screen with the arguments given.
    void Start(const std::string &program, std::vector<std::string> documents = {}) {
        std::vector<std::string> args = {program, "-pref", dir_ + "/prefs", "-display", ScreenName(screen())};
        args.insert(args.end(), documents.begin(), documents.end());
        child_ = std::make_unique<ChildProgram>(args, dir_ + "/out");
        ASSERT_TRUE(child_->Started());
    }

    // Opens the screen (0 unless named), starts the program with the VI
    // file and waits for the VI's window, whose title starts with title.
    // Returns the window; 0 when a step failed, which fails the test with
    // the program's output.
    Window StartVI(const std::string &file, const std::string &title, int screen = 0,
                   const XScreenSpec &spec = kScreen24) {
        const ::testing::AssertionResult opened = OpenScreen(screen, spec);
        if (!opened) {
            ADD_FAILURE() << opened.message();
            return 0;
        }
        Start(QB_PROGRAM, {file});
        if (!child_ || !child_->Started()) return 0;
        const Window w = WaitForWindow(title);
        if (!w) ADD_FAILURE() << "no window " << title << " shown\n" << child_->Output();
        return w;
    }

    // Waits until done() holds, looking at least every 10 ms: the program's
    // changes send the test's connection nothing. The connection's events
    // are taken as they come.
    bool WaitFor(const std::function<bool()> &done, int timeoutMs = kHangMs) {
        return PumpUntil(
            done,
            [this] {
                while (XPending(display())) {
                    XEvent e;
                    XNextEvent(display(), &e);
                }
            },
            timeoutMs);
    }

    // Waits for a top-level window whose title starts with title. The
    // program's launch window may close between two requests of the walk,
    // whose error the trap takes.
    Window WaitForWindow(const std::string &title) {
        Window w = 0;
        WaitFor(
            [&] {
                XErrorTrap gone(display());
                w = wmclose::FindNamed(display(), title.c_str(), true);
                gone.Sync();
                return w != 0 || child_->Exited();
            },
            30000);
        return w;
    }
    // Waits until the window is mapped and the program has drawn its panel
    // colour at (x, y) of it.
    bool WaitShown(Window w, int x, int y) {
        return WaitFor(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(display(), w, &a) && a.map_state == IsViewable &&
                       Near(PixelAt(w, x, y), kPanelColour);
            },
            30000);
    }
    XWindowAttributes Attributes(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(display(), w, &a);
        return a;
    }
    // Where the window's top-left lies on the screen.
    void RootPosition(Window w, int *x, int *y) {
        Window child = 0;
        XTranslateCoordinates(display(), w, DefaultRootWindow(display()), 0, 0, x, y, &child);
    }
    // The window's pixels; an empty picture (0 by 0) while they cannot be
    // read: a window found by its title may not be mapped yet, and one
    // resized between the two requests no longer holds the rectangle.
    Picture Take(Window w) {
        const XWindowAttributes a = Attributes(w);
        Picture p;
        p.pixels = Pixels(w, 0, 0, unsigned(a.width), unsigned(a.height));
        if (p.pixels.size() != size_t(a.width) * size_t(a.height) || p.pixels.empty()) {
            p.pixels.clear();
            return p;
        }
        p.width = a.width, p.height = a.height;
        return p;
    }
    // Takes pictures of the window into *picture until done() holds of one.
    // Returns: whether it did in time; false also once the program has
    // ended (its windows are gone).
    bool Pictures(Window w, Picture *picture, const std::function<bool()> &done, int timeoutMs = 30000) {
        bool held = false;
        WaitFor(
            [&] {
                if (child_->Exited()) return true;
                *picture = Take(w);
                return held = picture->width > 0 && done();
            },
            timeoutMs);
        return held;
    }
    void ClickAt(Window w, int x, int y) {
        int rx = 0, ry = 0;
        RootPosition(w, &rx, &ry);
        MovePointer(rx + x, ry + y);
        Click(1);
    }
    // Waits for the program's end; true when it ended with status 0.
    bool EndsWithStatus0(int timeoutMs = 30000) {
        int status = 0;
        const bool ended = WaitFor([&] { return child_->Exited(&status); }, timeoutMs);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The one menu window on the screen while a button is held over what
    // opens it, other than `except` (a submenu beside its menu); 0 when
    // none opened in time.
    Window OpenedMenu(Window except = 0) {
        Window menu = 0;
        WaitFor([&] {
            for (Window w : MenuWindows(display()))
                if (w != except) menu = w;
            return menu != 0;
        });
        return menu;
    }
    // The middle of text line n (1-based) of a menu's window, on the root;
    // false when the menu does not show that many lines in time.
    bool MenuLineAt(Window menu, int n, int *x, int *y) {
        Picture m;
        std::vector<std::pair<int, int>> lines;
        if (!WaitFor([&] {
                m = Take(menu);
                lines = MenuLines(m, 1, m.width - 1);
                return int(lines.size()) >= n;
            }))
            return false;
        RootPosition(menu, x, y);
        *x += m.width / 2;
        *y += (lines[size_t(n - 1)].first + lines[size_t(n - 1)].second) / 2;
        return true;
    }
    // Chooses item `item` (1-based, counted in text lines) of title `title`
    // (1-based) of the menu bar above row bar of window w, then, with sub >
    // 0, item `sub` of the submenu that item opens, as a user drags: pressed
    // on the title, released on the item. Call with ASSERT_NO_FATAL_FAILURE.
    void ChooseMenuItem(Window w, int bar, int title, int item, int sub) {
        const Picture p = Take(w);
        const std::vector<std::pair<int, int>> titles = InkColumns(p, 2, bar - 2, 5);
        ASSERT_GE(int(titles.size()), title) << "menu titles seen: " << titles.size();
        int wx = 0, wy = 0;
        RootPosition(w, &wx, &wy);
        MovePointer(wx + (titles[size_t(title - 1)].first + titles[size_t(title - 1)].second) / 2, wy + bar / 2);
        PressButton(1);
        struct Release {
            VIWindowTest *test;
            ~Release() { test->ReleaseButton(1); }
        } release{this};
        const Window menu = OpenedMenu();
        ASSERT_NE(menu, 0u) << "no menu opened";
        int x = 0, y = 0;
        ASSERT_TRUE(MenuLineAt(menu, item, &x, &y)) << "too few lines in the menu";
        MovePointer(x, y);
        if (sub > 0) {
            // The submenu opens beside the item the pointer rests on.
            const Window submenu = OpenedMenu(menu);
            ASSERT_NE(submenu, 0u) << "no submenu opened";
            int sx = 0, sy = 0;
            ASSERT_TRUE(MenuLineAt(submenu, sub, &sx, &sy)) << "too few lines in the submenu";
            // Along the item's row into the submenu, then to the item.
            int left = 0, top = 0;
            RootPosition(submenu, &left, &top);
            MovePointer(left + 8, y);
            MovePointer(sx, sy);
        }
    }


    std::string dir_;
    std::unique_ptr<ChildProgram> child_;
};

// The white housings of a picture, top to bottom: below the fixed areas at
// the window's top (from the first row in the panel colour at the middle),
// rows of white at least minWidth wide with the bevel's highlight at their
// left (unless scrolled past the window's edge), grouped into boxes.
inline std::vector<Box> Housings(const Picture &p, int minWidth = 60) {
    std::vector<Box> boxes;
    int y0 = 0;
    while (y0 < p.height && !Near(p.At(p.width / 2, y0), kPanelColour)) y0++;
    for (int y = y0; y < p.height; y++) {
        int run = 0, left = 0;
        for (int x = 0; x <= p.width; x++) {
            if (x < p.width && Near(p.At(x, y), kWhite)) {
                if (!run) left = x;
                run++;
                continue;
            }
            if (run >= minWidth && (left == 0 || Near(p.At(left - 1, y), kHighlight))) {
                auto same = std::find_if(boxes.begin(), boxes.end(),
                                         [&](const Box &b) { return b.left == left && b.bottom == y; });
                if (same != boxes.end())
                    same->bottom = y + 1;
                else
                    boxes.push_back(Box{left, y, left + run, y + 1});
            }
            run = 0;
        }
    }
    return boxes;
}

// Whether two pictures of one size differ inside the box.
inline bool DiffersIn(const Picture &a, const Picture &b, const Box &box) {
    if (b.width != a.width || b.height != a.height) return false;
    for (int y = box.top; y < box.bottom; y++)
        for (int x = box.left; x < box.right; x++)
            if (a.At(x, y) != b.At(x, y)) return true;
    return false;
}

// Whether two pictures of one size agree inside the box.
inline bool SameIn(const Picture &a, const Picture &b, const Box &box) {
    return a.width == b.width && a.height == b.height && !DiffersIn(a, b, box);
}


// ---- The tool bar ----

// Where the tool bar (the state panel) lies in a picture of a VI window: its
// separator is the first row black from x = 0 to 200 below a row that is
// not, with the bar's grey 21 rows above it (the menu bar's bottom line,
// above, has no room for a tool bar over it). -1 when there is none.
inline int ToolBarTop(const Picture &p) {
    for (int y = 21; y < p.height && p.width > 200; y++) {
        bool line = true;
        for (int x = 0; x < 200 && line; x++) line = Near(p.At(x, y), kBlack);
        if (line && !Near(p.At(100, y - 1), kBlack) && Near(p.At(2, y - 11), 0xEEEEEE)) return y - 21;
    }
    return -1;
}

// The tool bar shows its buttons: the run arrow at place 1 (black edge,
// filled, the raised button's light top and dark bottom), the
// continuous-run loop at place 2, the pause bars at place 4, all on the
// bar's grey.
inline void ExpectToolBar(const Picture &p) {
    const int top = ToolBarTop(p);
    ASSERT_GE(top, 0) << "no tool bar";
    const int row = top + 1;  // the buttons' first row
    EXPECT_TRUE(Near(p.At(2, top + 10), 0xEEEEEE)) << std::hex << p.At(2, top + 10);
    EXPECT_TRUE(Near(p.At(28 + 5, row + 9), kBlack)) << "the run arrow's edge";
    const uint32_t inside = p.At(28 + 7, row + 9);  // white, or grey while the VI cannot run
    EXPECT_TRUE(Near(inside, kWhite) || (!Near(inside, kBlack) && !Near(inside, 0xEEEEEE)))
        << "the run arrow's inside " << std::hex << inside;
    EXPECT_TRUE(Near(p.At(28 + 10, row), kWhite)) << "the run button's light top";
    EXPECT_TRUE(Near(p.At(28 + 10, row + 18), 0x666666)) << "the run button's dark bottom";
    EXPECT_TRUE(Near(p.At(47 + 4, row + 9), kBlack)) << "the continuous-run loop";
    EXPECT_TRUE(Near(p.At(90 + 7, row + 9), kWhite)) << "the pause bars";
    EXPECT_TRUE(Near(p.At(90 + 6, row + 9), kBlack)) << "the pause bars' edge";
}

// ---- The screens ----

struct ScreenCase {
    int screen;
    XScreenSpec spec;
};

// The three screens of the test server, each case named by its depth.
inline const auto kEveryScreen =
    ::testing::Values(ScreenCase{0, kScreen24}, ScreenCase{1, kScreen16}, ScreenCase{2, kScreen8});
inline std::string ScreenName(const ::testing::TestParamInfo<ScreenCase> &info) {
    return std::to_string(info.param.spec.depth) + "bits";
}

// ---- Panel points ----

inline constexpr uint32_t kRed = 0xFF0000;

// Where a panel point lies in a picture of its VI window: the panel's
// top-left is the first pixel in the panel colour below the black line that
// ends the window's fixed areas (down the middle; their own grey is near
// the panel colour on a 16-bit screen), at the window's left edge.
struct Origin {
    int x = 0, y = 0;
};
inline Origin PanelOrigin(const Picture &p) {
    auto edge = [&](int x, int y) { return Near(p.At(x, y), kBlack); };
    auto panel = [&](int x, int y) { return Near(p.At(x, y), kPanelColour); };
    Origin o;
    // Below the tool bar, when there is one (the menu bar's line above it
    // may sit over a colour close to the panel's).
    if (const int bar = ToolBarTop(p); bar >= 0) o.y = bar + 21;
    const int mid = p.width / 2;
    while (o.y + 1 < p.height && !(edge(mid, o.y) && panel(mid, o.y + 1))) o.y++;
    o.y++;
    while (o.x < p.width && o.y + 4 < p.height && !panel(o.x, o.y + 4)) o.x++;
    return o;
}

// A VI window's picture on one screen of the test server, read in panel
// coordinates.
class PanelPictureTest : public VIWindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Whether the picture shows colour at a panel point (false outside the
    // picture), or anywhere in the panel rectangle [left, right) x [top,
    // bottom).
    bool Is(int h, int v, uint32_t colour) const {
        const int x = origin_.x + h, y = origin_.y + v;
        return x >= 0 && y >= 0 && x < picture_.width && y < picture_.height && Near(picture_.At(x, y), colour);
    }
    bool AnyIn(uint32_t colour, int left, int top, int right, int bottom) const {
        for (int v = top; v < bottom; v++)
            for (int h = left; h < right; h++)
                if (Is(h, v, colour)) return true;
        return false;
    }
    // The pixels in colour of the panel rectangle, as a box in panel
    // coordinates; false when there are none.
    bool BoxOf(uint32_t colour, int left, int top, int right, int bottom, Box *box) const {
        if (!picture_.Find(colour, &box->left, &box->top, &box->right, &box->bottom, origin_.x + left,
                           origin_.y + top, origin_.x + right, origin_.y + bottom))
            return false;
        box->left -= origin_.x, box->right -= origin_.x, box->top -= origin_.y, box->bottom -= origin_.y;
        return true;
    }

    // A plot's marker at panel point (h, v): a red square from 2 pixels
    // before it to 2 after it, both ways; call with
    // ASSERT_NO_FATAL_FAILURE.
    void ExpectMarkerAt(int h, int v) const {
        Box marker;
        ASSERT_TRUE(BoxOf(kRed, h - 6, v - 6, h + 7, v + 7, &marker)) << "no marker at " << h << "," << v;
        EXPECT_EQ(marker.left, h - 2);
        EXPECT_EQ(marker.right, h + 3);
        EXPECT_EQ(marker.top, v - 2);
        EXPECT_EQ(marker.bottom, v + 3);
    }

    // Runs the program on the VI of this screen and takes the first picture
    // of its window with red pixels of that count; call with
    // ASSERT_NO_FATAL_FAILURE.
    void OpenAndTake(const char *vi, const char *title, size_t red, Window *w) {
        ASSERT_TRUE(OpenScreen(GetParam().screen, GetParam().spec));
        Start(QB_PROGRAM, {vi});
        *w = WaitForWindow(title);
        ASSERT_NE(*w, 0u) << child_->Output();
        ASSERT_TRUE(WaitFor(
            [&] {
                picture_ = Take(*w);
                return size_t(picture_.Count(kRed)) == red;
            },
            30000))
            << child_->Output() << " red pixels: " << picture_.Count(kRed);
        origin_ = PanelOrigin(picture_);
    }

    Picture picture_;
    Origin origin_;
};

}  // namespace viwindows
