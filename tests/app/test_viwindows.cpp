// The program's VI windows watched from outside, as a user and a window
// manager see them: the program runs as a child process on a screen of the
// test server, its windows are found by their titles, read back as pixels,
// clicked through XTEST and closed with WM_DELETE_WINDOW. Window.vi (a
// numeric control, an indicator and a Boolean on a panel larger than its
// window) and Scales.vi (a slide and a knob) at 24, 16 and 8 bits;
// Broken.vi, whose subVI is missing; NoCode.vi, which has no code to run,
// also when its run arrow is clicked; and the sample application, built to
// run long enough to be watched and stopped. Every VI window shows its tool
// bar's buttons.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/graphics/xtest.h"
#include "tests/shell/alertclick.h"
#include "tests/app/wmclose.h"
#include "graphics/xerror.h"

extern char **environ;

namespace {

// The panel colour and the colours of the controls on the test panels. The
// housings and the sample's Stop button are raised rectangles framed in
// black: their highlight is black's light shade (each channel halved, plus
// 0x80) along their top and left edges, their shadow black along their
// bottom and right edges.
constexpr uint32_t kPanelColour = 0xCCCCCC, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr uint32_t kFalseRed = 0x990000;
constexpr uint32_t kHighlight = 0x808080, kShadow = 0x000000;

// Whether two colours read back match, each channel within what the
// program's palette on a 16-bit or 8-bit screen may round it by.
bool Near(uint32_t a, uint32_t b) {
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

// The program as a child process with its output in a file; killed when the
// test leaves it running.
class Child {
public:
    Child(const std::vector<std::string> &args, const std::string &output) : output_(output) {
        std::vector<char *> argv;
        std::vector<std::string> copy = args;
        for (auto &a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ != 0; }
    // Whether the program has ended; its wait status in *status.
    bool Exited(int *status = nullptr) {
        if (!exited_ && pid_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        if (status) *status = status_;
        return exited_;
    }
    std::string Output() const {
        std::ifstream in(output_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = 0;
    int status_ = 0;
    bool exited_ = false;
    std::string output_;
};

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
        child_ = std::make_unique<Child>(args, dir_ + "/out");
        ASSERT_TRUE(child_->Started());
    }

    // Waits until done() holds, looking at least every 10 ms: the program's
    // changes send the test's connection nothing. The connection's events
    // are taken as they come.
    bool WaitFor(const std::function<bool()> &done, int timeoutMs = 5000) {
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

    // Waits for a top-level window whose title starts with title.
    Window WaitForWindow(const std::string &title) {
        Window w = 0;
        WaitFor([&] { return (w = wmclose::FindNamed(display(), title.c_str(), true)) != 0 || child_->Exited(); },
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

    std::string dir_;
    std::unique_ptr<Child> child_;
};

// The white housings of a picture, top to bottom: below the fixed areas at
// the window's top (from the first row in the panel colour at the middle),
// rows of white at least minWidth wide with the bevel's highlight at their
// left (unless scrolled past the window's edge), grouped into boxes.
std::vector<Box> Housings(const Picture &p, int minWidth = 60) {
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

// ---- The tool bar ----

// Where the tool bar (the state panel) lies in a picture of a VI window: its
// separator is the first row black from x = 0 to 200 below a row that is
// not, with the bar's grey 21 rows above it (the menu bar's bottom line,
// above, has no room for a tool bar over it). -1 when there is none.
int ToolBarTop(const Picture &p) {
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
void ExpectToolBar(const Picture &p) {
    const int top = ToolBarTop(p);
    ASSERT_GE(top, 0) << "no tool bar";
    const int row = top + 1;  // the buttons' first row
    EXPECT_TRUE(Near(p.At(2, top + 10), 0xEEEEEE)) << std::hex << p.At(2, top + 10);
    EXPECT_TRUE(Near(p.At(28 + 5, row + 9), kBlack)) << "the run arrow's edge";
    const uint32_t inside = p.At(28 + 7, row + 9);  // white, or grey while the VI cannot run
    EXPECT_TRUE(!Near(inside, kBlack) && !Near(inside, 0xEEEEEE)) << "the run arrow's inside " << std::hex << inside;
    EXPECT_TRUE(Near(p.At(28 + 10, row), kWhite)) << "the run button's light top";
    EXPECT_TRUE(Near(p.At(28 + 10, row + 18), 0x666666)) << "the run button's dark bottom";
    EXPECT_TRUE(Near(p.At(47 + 4, row + 9), kBlack)) << "the continuous-run loop";
    EXPECT_TRUE(Near(p.At(90 + 7, row + 9), kWhite)) << "the pause bars";
    EXPECT_TRUE(Near(p.At(90 + 6, row + 9), kBlack)) << "the pause bars' edge";
}

// ---- Window.vi at each depth ----

struct ScreenCase {
    int screen;
    XScreenSpec spec;
};

class WindowVI : public VIWindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Starts the program with Window.vi on the screen and waits for its
    // window: cascaded (the first position of the cascade, right of the
    // desktop's free margin), titled with the VI's name, its panel mostly
    // in the panel colour with both housings white inside their bevels
    // and the Boolean out of sight. Returns the window (0 on a failure).
    Window OpenWindowVI(int screen, const XScreenSpec &spec) {
        if (!OpenScreen(screen, spec)) return 0;
        Start(QB_PROGRAM, {QB_WINDOW_VI});
        const Window w = WaitForWindow("Window.vi");
        if (!w || !WaitShown(w, 200, 200)) {
            ADD_FAILURE() << "no Window.vi window shown\n" << child_->Output();
            return 0;
        }
        int x = 0, y = 0;
        RootPosition(w, &x, &y);
        EXPECT_GE(x, 130);
        EXPECT_LT(x, 200);
        EXPECT_LT(y, 60);
        // The panel colour shows before the controls are drawn over it: the
        // picture checked is the first with both housings, or the last taken.
        Picture p;
        WaitFor([&] {
            p = Take(w);
            return Housings(p).size() == 2;
        });
        EXPECT_GT(p.Count(kPanelColour), p.width * p.height / 2);
        // Both housings whole: the panel's first rows lie below the menu
        // bar and state panel, not under them.
        const std::vector<Box> housings = Housings(p);
        EXPECT_EQ(housings.size(), 2u);
        for (const Box &h : housings) {
            EXPECT_EQ(h.right - h.left, 98);
            EXPECT_EQ(h.bottom - h.top, 22);
            EXPECT_TRUE(h.top > 0 && Near(p.At(h.left, h.top - 1), kHighlight)) << "highlight above at " << h.top;
        }
        if (housings.size() == 2u) {
            EXPECT_EQ(housings[1].top - housings[0].top, 40);
        }
        EXPECT_EQ(p.Count(kFalseRed), 0);
        ExpectToolBar(p);
        return w;
    }
};

// At each depth the window opens as OpenWindowVI checks, and
// WM_DELETE_WINDOW closes the VI: with nothing left open the program ends
// with status 0.
TEST_P(WindowVI, OpensAndCloses) {
    const Window w = OpenWindowVI(GetParam().screen, GetParam().spec);
    ASSERT_NE(w, 0u);
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowVI,
                         ::testing::Values(ScreenCase{0, kScreen24}, ScreenCase{1, kScreen16},
                                           ScreenCase{2, kScreen8}),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
                             return std::to_string(info.param.spec.depth) + "bits";
                         });

// The panel is larger than the window, so both scroll bars show; a click on
// the panel activates the window, whose bars then show their arrows and
// thumbs; a click on the vertical bar's lower arrow scrolls the panel up,
// one on the horizontal bar's right arrow left; a resize keeps the bars at
// the window's edges; WM_DELETE_WINDOW then ends the program. At 24 bits
// only: at 16 and 8 bits the palette without "moreColors" gives the panel's
// grey and the inactive bars' grey one colour, and the clicks there have
// not been seen to scroll yet.
TEST_F(WindowVI, ScrollsByItsArrowsAndResizes) {
    const Window w = OpenWindowVI(0, kScreen24);
    ASSERT_NE(w, 0u);
    const Picture p = Take(w);
    const int right = p.width - 8, bottom = p.height - 8;
    const uint32_t panel = p.At(p.width / 2, p.height / 2);
    EXPECT_NE(p.At(right, p.height / 2), panel);
    EXPECT_NE(p.At(p.width / 2, bottom), panel);

    const std::vector<uint32_t> inactiveBar = Pixels(w, right, 0, 1, unsigned(p.height));
    ClickAt(w, p.width / 2, p.height / 2);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = Pixels(w, right, 0, 1, unsigned(p.height));
        return now.size() == inactiveBar.size() && now != inactiveBar;
    }));
    // The indicator's housing (the lower one) is followed: its bottom edge
    // moves up after the lower arrow (above the grow corner), then its
    // right edge left after the right arrow (left of the grow corner).
    const std::vector<Box> housings = Housings(p);
    ASSERT_FALSE(housings.empty());
    const Box before = housings.back();
    ClickAt(w, right, p.height - 16 - 8);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<Box> now = Housings(Take(w));
        return !now.empty() && now.back().bottom < before.bottom;
    }));
    ClickAt(w, p.width - 16 - 8, bottom);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<Box> now = Housings(Take(w));
        return !now.empty() && now.back().right < before.right;
    }));

    // Resized as a window manager would: the bars follow the new edges.
    XResizeWindow(display(), w, unsigned(p.width + 60), unsigned(p.height + 40));
    ASSERT_TRUE(WaitFor([&] {
        const XWindowAttributes a = Attributes(w);
        return a.width == p.width + 60 && a.height == p.height + 40 &&
               PixelAt(w, a.width - 8, a.height / 2) != panel && PixelAt(w, p.width - 8, p.height / 2) == panel;
    }));

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- Scales.vi: a slide and a knob over their scales ----

constexpr uint32_t kRed = 0xFF0000;

// Where a panel point lies in a picture of its VI window: the panel's
// top-left is the first pixel in the panel colour below the black line that
// ends the window's fixed areas (down the middle; their own grey is near
// the panel colour on a 16-bit screen), at the window's left edge.
struct Origin {
    int x = 0, y = 0;
};
Origin PanelOrigin(const Picture &p) {
    auto edge = [&](int x, int y) { return Near(p.At(x, y), kBlack); };
    auto panel = [&](int x, int y) { return Near(p.At(x, y), kPanelColour); };
    Origin o;
    // Below the tool bar, when there is one (the menu bar's line above it
    // may sit over a colour close to the panel's).
    if (const int bar = ToolBarTop(p); bar >= 0) o.y = bar + 21;
    const int mid = p.width / 2;
    while (o.y + 1 < p.height && !(edge(mid, o.y) && panel(mid, o.y + 1))) o.y++;
    o.y++;
    while (o.x < p.width && !panel(o.x, o.y + 4)) o.x++;
    return o;
}

class ScalesVI : public VIWindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Whether the picture has ink (black) at a panel point, or anywhere in
    // the panel rectangle [left, right) x [top, bottom).
    bool Ink(int h, int v) const { return Near(picture_.At(origin_.x + h, origin_.y + v), kBlack); }
    bool InkIn(int left, int top, int right, int bottom) const {
        for (int v = top; v < bottom; v++)
            for (int h = left; h < right; h++)
                if (Ink(h, v)) return true;
        return false;
    }
    // The red pixels of the panel rectangle, as a box in panel coordinates.
    bool RedBox(int left, int top, int right, int bottom, Box *box) const {
        if (!picture_.Find(kRed, &box->left, &box->top, &box->right, &box->bottom, origin_.x + left,
                           origin_.y + top, origin_.x + right, origin_.y + bottom))
            return false;
        box->left -= origin_.x, box->right -= origin_.x, box->top -= origin_.y, box->bottom -= origin_.y;
        return true;
    }

    Picture picture_;
    Origin origin_;
};

// Scales.vi shows its slide at 7 and its knob at 2.5 over scales of 0 to 10
// labelled every 2, with a minor tick at each whole value; the thumbs are
// red, the ticks and labels black. The slide's scale runs from row 180 (0)
// up to row 50 (10), its ticks in columns 58 to 69 (minor ticks from 64),
// its labels left of them from column 20; the knob's dial turns round (115,
// 230) from the lower left (5/4 pi) clockwise through three quarters of a
// turn, its ticks at radius 60 and its labels beyond them, its needle
// centred 30 pixels out.
TEST_P(ScalesVI, ShowTheirTicksLabelsAndThumbsAtTheirValues) {
    ASSERT_TRUE(OpenScreen(GetParam().screen, GetParam().spec));
    Start(QB_PROGRAM, {QB_SCALES_VI});
    const Window w = WaitForWindow("Scales.vi");
    ASSERT_NE(w, 0u) << child_->Output();
    // The slide's thumb (24 x 10) and the knob's needle (8 x 8) are the
    // only red on the panel: the picture checked is the first that shows
    // both whole.
    ASSERT_TRUE(WaitFor(
        [&] {
            picture_ = Take(w);
            return picture_.Count(kRed) == 24 * 10 + 8 * 8;
        },
        30000))
        << child_->Output();
    origin_ = PanelOrigin(picture_);

    // The slide's thumb centred on row 89, where 7 lies.
    Box thumb;
    ASSERT_TRUE(RedBox(0, 0, 120, 220, &thumb));
    EXPECT_EQ(thumb.left, 70);
    EXPECT_EQ(thumb.right, 94);
    EXPECT_EQ(thumb.top, 84);
    EXPECT_EQ(thumb.bottom, 94);
    // A major tick and a label on the rows of 0, 2 ... 10; a minor tick
    // alone (no label, nothing left of column 64) on the rows of the odd
    // values.
    for (int row : {180, 154, 128, 102, 76, 50}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(Ink(58, row) && Ink(69, row)) << "major tick";
        EXPECT_FALSE(Ink(58, row - 3) || Ink(58, row + 3));
        EXPECT_TRUE(InkIn(20, row - 4, 57, row + 5)) << "label";
    }
    for (int row : {167, 141, 115, 89, 63}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(Ink(64, row) && Ink(69, row)) << "minor tick";
        EXPECT_FALSE(Ink(62, row));
        EXPECT_FALSE(InkIn(20, row - 4, 57, row + 5)) << "no label";
    }

    // The knob's needle centred on (104, 202): 2.5 is 3/8 pi round from
    // the start, at 7/8 pi.
    Box needle;
    ASSERT_TRUE(RedBox(140, 0, 330, 220, &needle));
    EXPECT_EQ(needle.left, 198);
    EXPECT_EQ(needle.right, 206);
    EXPECT_EQ(needle.top, 100);
    EXPECT_EQ(needle.bottom, 108);
    // Each even value has a tick where its direction crosses radius 60 (a
    // level line of 10 pixels, moved out along the direction) and its label
    // beyond; the odd values have no label.
    const double pi = 3.141592653589793;
    struct Position {
        int value, v, h;  // the point at radius 60
    } ticks[] = {{0, 157, 188}, {2, 106, 171}, {4, 61, 203}, {6, 61, 257}, {8, 106, 289}, {10, 157, 272}};
    for (const Position &t : ticks) {
        SCOPED_TRACE(t.value);
        EXPECT_TRUE(InkIn(t.h - 10, t.v - 2, t.h + 11, t.v + 3)) << "tick";
    }
    auto labelInk = [&](int value, double spread) {
        const double angle = 5 * pi / 4 - value * 3 * pi / 20;
        for (int v = 20; v < 210; v++)
            for (int h = 130; h < 330; h++) {
                const double r = std::hypot(v - 115, h - 230);
                const double off = std::remainder(std::atan2(115 - v, h - 230) - angle, 2 * pi);
                if (r >= 68 && r <= 100 && std::fabs(off) < spread && Ink(h, v)) return true;
            }
        return false;
    };
    for (int value = 0; value <= 10; value++)
        EXPECT_EQ(labelInk(value, value % 2 ? 0.1 : 0.35), value % 2 == 0) << "label of " << value;

    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScalesVI,
                         ::testing::Values(ScreenCase{0, kScreen24}, ScreenCase{1, kScreen16},
                                           ScreenCase{2, kScreen8}),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
                             return std::to_string(info.param.spec.depth) + "bits";
                         });

// ---- A VI whose subVI is missing ----

// The load goes on without the subVI once the file dialog that asks for it
// is cancelled: the search for it shows the load progress dialog, titled
// with the VI's name, until the load ends; the VI opens, broken, in its
// window; closing the window ends the program.
TEST_F(VIWindowTest, MissingSubVIOpensBroken) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Start(QB_PROGRAM, {QB_BROKEN_VI});
    // The window of that name showing the panel colour at (100, 100) is the
    // VI's (the dialog has a text box there); the dialog may go between two
    // requests, which the trap takes.
    Window w = 0;
    const bool shown = WaitFor(
        [&] {
            XErrorTrap gone(display());
            // The file dialog that asks where the subVI is: cancelled.
            if (alertclick::FindFileDialogWindow(display())) alertclick::CancelFileDialog(display(), 5000);
            w = wmclose::FindNamed(display(), "Broken.vi");
            XWindowAttributes a{};
            const bool drawn = w && XGetWindowAttributes(display(), w, &a) && a.map_state == IsViewable &&
                               Near(PixelAt(w, 100, 100), kPanelColour);
            return (gone.Sync() == Success && drawn) || child_->Exited();
        },
        30000);
    ASSERT_TRUE(shown && w) << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- A VI without code ----

// NoCode.vi, marked to run when opened, has no code: it opens in its window
// and refuses to run with an alert, centred, that waits for its OK button;
// once that is clicked the program stays up until the window is closed,
// then ends with status 0, its private temporary folder gone.
TEST_F(VIWindowTest, AVIWithoutCodeOpensAndRefusesToRun) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Start(QB_PROGRAM, {QB_NOCODE_VI});
    const Window w = WaitForWindow("NoCode.vi");
    ASSERT_NE(w, 0u) << child_->Output();
    alertclick::Found alert;
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 1, 1, 30000, &alert))
        << alert.buttons.size() << " buttons seen\n" << child_->Output();
    EXPECT_TRUE(alertclick::CentredAcross(alert)) << alert.x << " of " << alert.rootWidth << ", " << alert.width
                                                  << " wide";
    ASSERT_TRUE(WaitShown(w, 100, 100)) << child_->Output();
    EXPECT_FALSE(child_->Exited());
    // A click on the run arrow of the tool bar tries the run again, which
    // is refused with the alert again.
    Picture p;
    ASSERT_TRUE(WaitFor([&] { return ToolBarTop(p = Take(w)) >= 0; })) << "no tool bar";
    ClickAt(w, 28 + 10, ToolBarTop(p) + 10);
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 1, 1, 30000, &alert))
        << "no alert after the click on the run arrow\n" << child_->Output();
    ASSERT_TRUE(WaitShown(w, 100, 100)) << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prefs" || name == "out") << "left in the temporary folder: " << name;
    }
}

// ---- The sample application ----

class SampleApp : public VIWindowTest {
protected:
    // Starts the long-running sample and waits for its panel with both
    // housings and the Stop button, the last of its elements drawn; the
    // picture that showed them all in *first.
    Window OpenSample(Picture *first) {
        if (!OpenScreen(0, kScreen24)) return 0;
        Start(QB_LONG_SAMPLE);
        const Window w = WaitForWindow("Counter.vi");
        if (!w || !WaitFor(
                      [&] {
                          *first = Take(w);
                          return Housings(*first).size() == 2 && first->Count(kFalseRed) > 0;
                      },
                      30000)) {
            ADD_FAILURE() << "no Counter.vi panel shown\n" << child_->Output();
            return 0;
        }
        return w;
    }
};

// The sample launches with its panel: two pictures taken while it runs
// differ inside the count's housing (the upper one); closing the program's
// window as a window manager does aborts the run and ends the program with
// status 0.
TEST_F(SampleApp, CountsWhileItRuns) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    const Box count = Housings(first)[0];
    auto differsInCount = [&](const Picture &a, const Picture &b) {
        if (b.width != a.width || b.height != a.height) return false;
        for (int y = count.top; y < count.bottom; y++)
            for (int x = count.left; x < count.right; x++)
                if (a.At(x, y) != b.At(x, y)) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return differsInCount(first, Take(w)); }, 10000));
    EXPECT_FALSE(child_->Exited());
    const Window program = wmclose::FindNamed(display(), "Quarbit");
    ASSERT_NE(program, 0u);
    wmclose::SendDeleteWindow(display(), program);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    EXPECT_NE(child_->Output().find("Counter.vi: aborted after"), std::string::npos) << child_->Output();
}

// The housings and the Stop button are drawn raised: the highlight along
// their top and left edges, the shadow along their bottom and right edges,
// the two meeting at the frame colour in the top-right and bottom-left
// corners.
TEST_F(SampleApp, HousingsAndStopAreBevelled) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    std::vector<Box> boxes = Housings(first);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(first.Find(kFalseRed, &left, &top, &right, &bottom));
    boxes.push_back(Box{left, top, right, bottom});
    for (const Box &b : boxes) {
        const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        EXPECT_TRUE(Near(first.At(midX, b.top - 1), kHighlight)) << "above " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.left - 1, midY), kHighlight)) << "left of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(midX, b.bottom), kShadow)) << "below " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.right, midY), kShadow)) << "right of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.right, b.top - 1), kBlack)) << "top-right corner of " << b.left << "," << b.top;
        EXPECT_TRUE(Near(first.At(b.left - 1, b.bottom), kBlack)) << "bottom-left corner of " << b.left << "," << b.top;
    }
    const Window program = wmclose::FindNamed(display(), "Quarbit");
    ASSERT_NE(program, 0u);
    wmclose::SendDeleteWindow(display(), program);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// A click on Stop ends the run, which then asks the program to quit: the
// Boolean toggles at the press and the loop reads the new Stop.
TEST_F(SampleApp, StopsAtAClickOnStop) {
    Picture first;
    const Window w = OpenSample(&first);
    ASSERT_NE(w, 0u);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(first.Find(kFalseRed, &left, &top, &right, &bottom));
    ClickAt(w, (left + right) / 2, (top + bottom) / 2);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
    EXPECT_NE(child_->Output().find("Counter.vi: stopped after"), std::string::npos) << child_->Output();
}

}  // namespace
