// The alerts on a display: the program runs on each of the test server's
// screens (24, 16 and 8 bits); each alert (one, two and three buttons) is
// answered by a click made through XTEST on each of its buttons, by Return
// (its default button) and by Escape. A second connection, served inside the
// alert's modal loop, waits for the alert's window to be mapped, checks that
// it is centred with the size the layout computed and that the default
// button's frame is in its pixels (and no other button's), then answers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/shell/modaluser.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "loader/loadhooks.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "shell/alerts.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "types/storedrecords.h"
#include "windows/eventq.h"
#include "windows/windgeom.h"
#include "tests/platform/waitlimit.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// How the user answers: a click on a button, or a key.
enum Act : int32 { kReturn = -1, kEscape = -2 };

struct AlertCase {
    int32 buttons;
    int32 defaultButton;
    int32 act;     // the button clicked (1..3), kReturn or kEscape
    int32 answer;  // 1..3 for three buttons; 1 (button 1) or 0 for two; 0 for one
};

// Every button of each alert clicked, the default button on either side of
// it or the clicked one itself; Return presses the default button, Escape
// cancels (button 3's answer for three buttons, button 2's for two).
constexpr AlertCase kCases[] = {
    {1, 1, 1, 0},       {2, 1, 1, 1},       {2, 1, 2, 0},       {2, 2, 1, 1},       {2, 2, 2, 0},
    {3, 1, 1, 1},       {3, 3, 2, 2},       {3, 1, 3, 3},       {3, 2, 1, 1},       {3, 3, 3, 3},
    {1, 1, kReturn, 0}, {1, 1, kEscape, 0}, {2, 1, kReturn, 1}, {2, 2, kReturn, 0}, {2, 1, kEscape, 0},
    {3, 1, kReturn, 1}, {3, 2, kReturn, 2}, {3, 3, kReturn, 3}, {3, 2, kEscape, 3},
};

std::string Describe(const AlertCase &c) {
    const std::string act = c.act == kReturn   ? "Return"
                            : c.act == kEscape ? "Escape"
                                               : "a click on button " + std::to_string(c.act);
    return std::to_string(c.buttons) + " buttons, default " + std::to_string(c.defaultButton) + ", " + act;
}

// A message long enough to wrap: the layout's own shape, not the resource's.
const std::string kMessageText =
    "The file has changed on disk since it was opened. Keep the version in memory and write it over the one on "
    "the disk?";
const std::string kMessagePStr = std::string(1, char(kMessageText.size())) + kMessageText;
const uint8 *const kMessage = reinterpret_cast<const uint8 *>(kMessagePStr.data());

// What the layout computed for an alert: the window's size, and each
// button's image (for the frame) and whole bounds (for the click) in the
// window's coordinates.
struct Layout {
    int width = 0, height = 0;
    Rect frame{};  // the window manager's frame the placement allows for
    std::vector<Rect> images, buttons;
};

int32 AlertID(int32 buttons) {
    return buttons == 1 ? kAlertOneButtonID : buttons == 2 ? kAlertTwoButtonID : kAlertThreeButtonID;
}

// Lays the alert out as it is about to be shown, reads the result and
// unloads it.
std::optional<Layout> Computed(int32 buttons) {
    Dlg dlg = DlgLoad(RsrcFileRefnum(gEngineHooks.appResFile()), AlertID(buttons), 0, kDlgWindowStyle, nullptr, 0);
    if (!dlg) return std::nullopt;
    DlgSetCtrlVal(dlg, buttons + 1, kDlgValPStr, kMessage);
    ResizeNButtonAlerts(dlg, kDlgValPStr, kMessage, buttons);
    Layout out;
    Rect w{};
    WGetRect(DlgWindow(dlg), &w);
    out.width = w.right - w.left;
    out.height = w.bottom - w.top;
    WGetShellRect(kDlgWindowStyle, &out.frame);
    const Rect shown = FromStoredRect(PanelExt(dlg)->visRect);
    auto local = [&](Rect r) {
        return Rect{int16(r.top - shown.top), int16(r.left - shown.left), int16(r.bottom - shown.top),
                    int16(r.right - shown.left)};
    };
    for (int32 i = 1; i <= buttons; i++) {
        const int32 ddo = ObjAt<FPDCORec>(dlg, DItemToDCOId(dlg, i))->ddo;
        out.buttons.push_back(local(ObjBounds(dlg, ddo)));
        out.images.push_back(local(ObjBounds(dlg, FindPart(dlg, ddo, kPartBoolImage, 0))));
    }
    DlgUnload(dlg);
    return out;
}

// What the second connection saw of the alert's window.
struct Seen {
    std::string failure;  // empty when the window came and was answered
    int x = 0, y = 0, width = 0, height = 0;  // inside its border, on the root
    int left = 0, top = 0;                    // its place on the root, border included
    int rootWidth = 0, rootHeight = 0;
    std::vector<int> framed;  // per button, the pixels of its frame unlike the background
    int perimeter = 0;        // the pixels of one frame
};

// The band of pixels 1..2 outside the rectangle, row by row.
std::vector<std::pair<int, int>> Band(const Rect &r) {
    std::vector<std::pair<int, int>> points;
    for (int y = r.top - 2; y < r.bottom + 2; y++)
        for (int x = r.left - 2; x < r.right + 2; x++)
            if (y < r.top || y >= r.bottom || x < r.left || x >= r.right) points.emplace_back(x, y);
    return points;
}

// The user, served inside the alert's modal loop as an event-handler
// window's event: until the alert's window is on the screen with its
// default button framed it asks again (the loop serves the server's events
// and the window's drawing in between); then it notes what it saw, as its
// own connection to the server sees it, and answers through XTEST. It goes
// on asking until the alert has ended: an answer the program never takes
// ends the alert at the deadline, as a failure, rather than hanging the test.
struct User {
    Display *input = nullptr;
    int screen = 0;
    Layout layout;
    AlertCase c{};
    Clock::time_point deadline;
    Seen seen;
    Dlg alert = nullptr;  // the alert answered
    bool answered = false;
    bool closed = false;  // ended by the test at the deadline
};
User *gUser = nullptr;

void PointerTo(const User &u, int x, int y) { modaluser::PointerTo(u.input, u.screen, x, y); }

// Counts, per button, the pixels of the band round its image that are not
// the window's background (a pixel near its top-left corner, which no item
// covers). Returns whether the default button's band is drawn.
bool Framed(User &u, Window w) {
    Seen &seen = u.seen;
    XImage *image = XGetImage(u.input, w, 0, 0, unsigned(seen.width), unsigned(seen.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long background = XGetPixel(image, 1, 1);
    seen.framed.clear();
    for (const Rect &r : u.layout.images) {
        int n = 0;
        const auto band = Band(r);
        seen.perimeter = int(band.size());
        for (auto [x, y] : band)
            if (x >= 0 && y >= 0 && x < seen.width && y < seen.height && XGetPixel(image, x, y) != background) n++;
        seen.framed.push_back(n);
    }
    XDestroyImage(image);
    // A one-pixel ring fills a third of the two-pixel band.
    return seen.framed[size_t(u.c.defaultButton - 1)] * 3 >= seen.perimeter;
}

int32 UserProc(WEvent *, intptr_t) {
    if (!gUser) return 1;
    User &u = *gUser;
    Dlg dlg = DlgCurrentModal();
    if (!dlg || u.closed) return 1;
    const bool late = Clock::now() > u.deadline;
    if (u.answered) {
        if (dlg != u.alert) return 1;
        if (!late) return modaluser::AskAgain(), 1;
        u.seen.failure = "the alert did not take its answer";
        u.closed = true;
        modaluser::CloseModal(dlg);
        return 1;
    }
    Seen &seen = u.seen;
    const Window w = (*DlgWindow(dlg))->xWindow;
    // What the program drew must have reached the server.
    XSync(gDisplay, False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(u.input, w, &a) || a.map_state != IsViewable) {
        if (!late) return modaluser::AskAgain(), 1;
        seen.failure = "the window was never mapped";
    } else {
        const Window root = RootWindow(u.input, u.screen);
        Window child = 0, parent = 0;
        XTranslateCoordinates(u.input, w, root, 0, 0, &seen.x, &seen.y, &child);
        int gx = 0, gy = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(u.input, w, &parent, &gx, &gy, &width, &height, &border, &depth);
        seen.left = gx;
        seen.top = gy;
        seen.width = int(width);
        seen.height = int(height);
        seen.rootWidth = DisplayWidth(u.input, u.screen);
        seen.rootHeight = DisplayHeight(u.input, u.screen);
        if (!Framed(u, w)) {
            if (!late) return modaluser::AskAgain(), 1;
            seen.failure = "the default button was never framed";
        }
    }
    u.answered = true;
    u.alert = dlg;
    if (!seen.failure.empty()) {
        u.closed = true;
        modaluser::CloseModal(dlg);
        return 1;
    }
    if (u.c.act >= 1) {
        const Rect &b = u.layout.buttons[size_t(u.c.act - 1)];
        PointerTo(u, seen.x + (b.left + b.right) / 2, seen.y + (b.top + b.bottom) / 2);
        XTestFakeButtonEvent(u.input, 1, True, CurrentTime);
        XTestFakeButtonEvent(u.input, 1, False, CurrentTime);
    } else {
        // The keys go to the window under the pointer when no window has
        // taken the focus.
        PointerTo(u, seen.x + seen.width / 2, seen.y + 2);
        modaluser::TypeKey(u.input, u.c.act == kReturn ? XK_Return : XK_Escape);
    }
    XSync(u.input, False);
    modaluser::AskAgain();
    return 1;
}

// Shows the alert of the case through the program's registrations.
// Returns: its answer in the case's terms.
int32 Show(const AlertCase &c) {
    switch (c.buttons) {
        case 1:
            gLoaderShellServices.oneButtonAlert(kDlgValPStr, kMessage, nullptr, kDlgCentre, kDlgCentre);
            return 0;
        case 2:
            return gLoaderShellServices.twoButtonAlert(kDlgValPStr, kMessage, nullptr, nullptr, c.defaultButton,
                                                       kDlgCentre, kDlgCentre)
                       ? 1
                       : 0;
        default:
            return gLoaderShellServices.threeButtonAlert(kDlgValPStr, kMessage, nullptr, nullptr, nullptr,
                                                         c.defaultButton, kDlgCentre, kDlgCentre);
    }
}

class AlertsOnScreen : public XDisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(AlertsOnScreen, EachAlertIsCentredFramedAndAnswered) {
    const int screen = GetParam();
    apptest::AppFolder folder;
    ASSERT_EQ(apptest::RunApp(folder, {},
                              [&] {
                                  apptest::ServeLaunchEnd();
                                  modaluser::Session session(UserProc);
                                  ASSERT_TRUE(session.ok());
                                  Display *input = session.input();
                                  // Each alert's size at its first showing: every later
                                  // showing of the same alert has it too.
                                  std::optional<std::pair<int, int>> firstSize[4];
                                  for (const AlertCase &c : kCases) {
                                      SCOPED_TRACE(Describe(c));
                                      const std::optional<Layout> layout = Computed(c.buttons);
                                      ASSERT_TRUE(layout);
                                      User user;
                                      user.input = input;
                                      user.screen = screen;
                                      user.layout = *layout;
                                      user.c = c;
                                      user.deadline = Clock::now() + kHangTime;
                                      gUser = &user;
                                      modaluser::AskAgain();
                                      EXPECT_EQ(Show(c), c.answer);
                                      gUser = nullptr;
                                      EXPECT_TRUE(user.answered);
                                      const Seen &seen = user.seen;
                                      EXPECT_EQ(seen.failure, "");
                                      EXPECT_EQ(seen.width, layout->width);
                                      EXPECT_EQ(seen.height, layout->height);
                                      std::optional<std::pair<int, int>> &first = firstSize[c.buttons];
                                      if (!first) first = std::pair{seen.width, seen.height};
                                      EXPECT_EQ(std::pair(seen.width, seen.height), *first) << "size at the first showing";
                                      // With its frame: centred across, a third of the
                                      // free height above.
                                      const Rect &f = layout->frame;
                                      EXPECT_EQ(seen.left, (seen.rootWidth - seen.width - f.left - f.right) / 2 + f.left);
                                      EXPECT_EQ(seen.top, (seen.rootHeight - seen.height - f.top - f.bottom) / 3 + f.top);
                                      // No window manager decorates it here: whether its frame
                                      // was measured yet or not, the window itself is
                                      // centred across the root.
                                      EXPECT_NEAR(seen.left, (seen.rootWidth - seen.width) / 2, 1);
                                      for (int32 i = 1; i <= c.buttons; i++) {
                                          if (i == c.defaultButton) continue;
                                          EXPECT_EQ(seen.framed[size_t(i - 1)], 0) << "button " << i;
                                      }
                                      EXPECT_EQ(DlgCurrentModal(), nullptr);
                                  }
                              },
                              screen),
              mgNoErr);
}

INSTANTIATE_TEST_SUITE_P(WithX, AlertsOnScreen, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Screen" + std::to_string(info.param);
                         });

}  // namespace
