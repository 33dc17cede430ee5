// The help items of the controls' pop-up menus in the whole program, run
// inside the test on screen 0 of the test server with the program's own
// registrations (ProgramInstallServices) and the program's explain-error
// VI in the help folder beside it. A user on a connection of its own
// right-clicks a control through XTEST, reads the menu's lines off the
// screen (black an enabled item, grey a disabled one) and releases the
// button on one. On Errors.vi's error clusters "Explain Error" and "Explain
// Warning" open the explain-error VI titled with the item, showing the
// cluster's code and the code's text; on Help.vi's numeric "Online Help"
// starts the help viewer that the preference "help.viewer" names, a script
// that records its arguments; on the elements of Errors.vi's clusters and
// on every part of Twice.vi's numerics the element's or numeric's menu pops
// up.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/programservices.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "runtime/errorclust.h"
#include "shell/appmain.h"
#include "windows/fontmgr.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "tests/shell/textink.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/shell/alertclick.h"
#include "tests/shell/apptest.h"
#include "tests/shell/fakeviewer.h"
#include "tests/shell/programscreen.h"

#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The keyword of Help.vi's online help (tests/shell/help/help.qbvi).
const std::string kKeyword = ") ; $(x) \"q\"";

// A user at the screen choosing from a pop-up menu, from a connection of its
// own: presses the right button at a point of the root window, waits for
// the menu (a mapped override-redirect window over 30 pixels high) to show
// at least minLines text lines (bands of rows holding anything but the
// menu's white, the separators' one or two rows left out), notes whether
// each shows black (an enabled item; a disabled one is grey), then releases
// the button in the middle of line `choose` (1-based), or away from the
// menu for 0.
class PopUpUser {
public:
    struct Line {
        int top = 0, bottom = 0;
        bool black = false;
    };

    void Run(const std::string &displayName, int x, int y, size_t minLines, int choose) {
        thread_ = std::thread([=, this] {
            Display *d = XOpenDisplay(displayName.c_str());
            // A window listed may be gone by the time it is looked at.
            if (d) alertclick::IgnoreErrors(d);
            if (d) Choose(d, x, y, minLines, choose);
            if (d) XCloseDisplay(d);
            done_ = true;
        });
    }
    ~PopUpUser() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_.load(); }
    // What the user saw, once done.
    bool opened() const { return opened_; }
    const std::vector<Line> &lines() const { return lines_; }

private:
    void Choose(Display *d, int x, int y, size_t minLines, int choose) {
        const Window root = DefaultRootWindow(d);
        XWarpPointer(d, 0, root, 0, 0, 0, 0, x, y);
        XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
        XTestFakeButtonEvent(d, 3, True, CurrentTime);
        XSync(d, False);
        const auto deadline = Clock::now() + kHangTime;
        Window menu = 0;
        XWindowAttributes a{};
        while (Clock::now() < deadline && lines_.size() < minLines) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if ((menu = MenuWindow(d, &a))) lines_ = Lines(d, menu, a);
        }
        opened_ = menu != 0;
        int rx = 2, ry = 2;
        if (choose > 0 && size_t(choose) <= lines_.size()) {
            const Line &l = lines_[size_t(choose - 1)];
            Window child = 0;
            XTranslateCoordinates(d, menu, root, a.width / 2, (l.top + l.bottom) / 2, &rx, &ry, &child);
        }
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XTestFakeButtonEvent(d, 3, False, CurrentTime);
        XSync(d, False);
    }
    static Window MenuWindow(Display *d, XWindowAttributes *out) {
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned n = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                a.height > 30) {
                found = children[i];
                *out = a;
            }
        }
        if (children) XFree(children);
        return found;
    }
    static std::vector<Line> Lines(Display *d, Window menu, const XWindowAttributes &a) {
        std::vector<Line> found;
        XImage *image = XGetImage(d, menu, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return found;
        Line line;
        bool in = false;
        for (int y = 0; y <= a.height; y++) {
            bool ink = false, black = false;
            for (int x = 1; y < a.height && x < a.width - 1; x++) {
                const uint32_t px = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                ink = ink || px != kWhite;
                black = black || px == kBlack;
            }
            if (ink && !in) line = Line{y, y, false};
            if (ink) line.black = line.black || black;
            if (!ink && in && y - line.top > 2) found.push_back(Line{line.top, y, line.black});
            in = ink;
        }
        XDestroyImage(image);
        return found;
    }

    std::vector<Line> lines_;
    bool opened_ = false;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class HelpPopUps : public ProgramOnScreen {
protected:
    // Runs body in the program with the VI file document copied into the
    // program's folder, Help.vi's help file and the fake viewer beside it,
    // and the program's explain-error VI in the folder "help" there.
    void InProgram(const std::string &document, const std::function<void(const apptest::AppFolder &)> &body) {
        // The program's registrations are the last ones made: RunApp's own
        // (the shell's and below) are made first, once.
        static const bool installed = (apptest::InstallServices(), ProgramInstallServices("quarbit"), true);
        (void)installed;
        apptest::AppFolder folder;
        const std::string name = std::filesystem::path(document).filename();
        const std::string vi = folder.dir + "/" + name;
        std::filesystem::copy_file(document, vi);
        std::filesystem::create_directory(folder.dir + "/help");
        std::filesystem::copy_file(QB_EXPLAIN_ERROR_VI, folder.dir + "/help/explerr.vi");
        std::ofstream(folder.dir + "/help.txt") << "Help.vi's help\n";
        folder.SetPrefs(fakeviewer::Install(folder.dir));
        const MgErr err = apptest::RunApp(folder, {vi}, [&] {
            ASSERT_TRUE(OpenReader());
            // As the program's main loop: the application window serves
            // the user events (an indicator's refresh among them).
            WSetEventProc(gAppWind, AppEventProc);
            // The VIs are closed before the program shuts down, also when
            // the test leaves early.
            AtScopeEnd close([&] {
                CloseVI((std::string(1, char(name.size())) + name).c_str());
                CloseVI("\x0a" "explerr.vi");
            });
            body(folder);
        });
        EXPECT_EQ(err, mgNoErr);
    }
    // The window of the VI of the name (a Pascal string) when its panel is
    // open and mapped; null otherwise.
    WindHandle VIWindow(const char *name) {
        const UHandle vi = FindVIByName(reinterpret_cast<ConstPStr>(name));
        const UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
        const WindHandle w = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
        return Mapped(w) ? w : nullptr;
    }
    // Right-clicks the panel point (v, h) of a VI window as PopUpUser does.
    // Returns whether the user finished.
    bool PopUpAt(WindHandle w, int v, int h, size_t minLines, int choose, PopUpUser *user) {
        const Rect local = (*w)->localRect;
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display(), (*w)->xWindow, DefaultRootWindow(display()), h - local.left, v - local.top,
                              &rx, &ry, &child);
        user->Run(ScreenName(0), rx, ry, minLines, choose);
        return Serve([&] { return user->done(); }, 30000);
    }
    // The pixels of the panel rectangle (top, left, bottom, right) of a VI
    // window, row by row.
    std::vector<uint32_t> PanelPixels(WindHandle w, int top, int left, int bottom, int right) {
        const Rect local = (*w)->localRect;
        return Pixels((*w)->xWindow, left - local.left, top - local.top, unsigned(right - left),
                      unsigned(bottom - top));
    }
    // The title of a window as the window system holds it.
    std::string Title(WindHandle w) {
        char *text = nullptr;
        std::string title;
        if (XFetchName(display(), (*w)->xWindow, &text) && text) title = text;
        if (text) XFree(text);
        return title;
    }
};

// Errors.vi (vi/errors.qbvi) lays its clusters out as the explain-error VI
// lays out its own, whose explanation is the text on white below it. The
// code is compared inside its housing: opened, each VI sizes its numerics
// to their text, and the housings' bottom edges may then differ by a row.
constexpr int kCodeTop = 46, kCodeLeft = 102, kCodeBottom = 59, kCodeRight = 218;
constexpr int kExplTop = 134, kExplLeft = 16, kExplBottom = 200, kExplRight = 316;

// The error cluster's menu (a right-click on its label): "Explain Error"
// enabled at its top, above a separator and the common items, "Online
// Help" (its last line) grey, as Errors.vi names no help file. Chosen, it
// opens the explain-error VI of the help folder in a window titled
// "Explain Error", whose error cluster shows the code as Errors.vi shows it
// (the same pixels) and whose explanation shows the code's text, one line
// as wide as "File not found." in the VIs' font; the cluster is the
// operand of the VI's first control. A warning of code 0 offers "Explain
// Warning" grey. One of code 8 titles the same window "Explain Warning"
// and shows its text, "File permission error occurred.".
TEST_F(HelpPopUps, TheExplainItemsOpenTheExplainErrorVIWithTheCluster) {
    InProgram(QB_ERRORS_VI, [&](const apptest::AppFolder &) {
        WindHandle errors = nullptr;
        ASSERT_TRUE(Serve([&] { return (errors = VIWindow("\x09" "Errors.vi")) != nullptr; }));
        // The error cluster's code as Errors.vi shows it, before another
        // window covers it.
        std::vector<uint32_t> code;
        ASSERT_TRUE(Serve([&] {
            code = PanelPixels(errors, kCodeTop, kCodeLeft, kCodeBottom, kCodeRight);
            return InkIn(code, kCodeRight - kCodeLeft, 0, 0, kCodeRight - kCodeLeft, kCodeBottom - kCodeTop).any;
        })) << "Errors.vi shows no code";
        // The explanation's ink: one line as wide as text in the font of
        // the VI's texts.
        const FontId font = TNewFont(reinterpret_cast<ConstPStr>("\x09" "Helvetica"), 10, 0, 0);
        AtScopeEnd dispose([font] { TDisposeFont(font); });
        Ink ink;
        auto explains = [&](WindHandle w, const std::string &text) {
            ink = InkIn(PanelPixels(w, kExplTop, kExplLeft, kExplBottom, kExplRight), kExplRight - kExplLeft, 0, 0,
                        kExplRight - kExplLeft, kExplBottom - kExplTop);
            const int expected = Width(text, font);
            return ink.any && ink.right - ink.left >= expected - 4 && ink.right - ink.left <= expected + 1 &&
                   ink.bottom - ink.top < 20;
        };

        PopUpUser error;
        ASSERT_TRUE(PopUpAt(errors, 15, 30, 7, 1, &error)) << "the user did not finish";
        ASSERT_TRUE(error.opened()) << "no menu";
        ASSERT_EQ(error.lines().size(), 7u) << "Explain Error and the six common items";
        EXPECT_TRUE(error.lines()[0].black) << "Explain Error enabled";
        EXPECT_FALSE(error.lines()[6].black) << "Online Help disabled";
        WindHandle explain = nullptr;
        ASSERT_TRUE(Serve([&] { return (explain = VIWindow("\x0a" "explerr.vi")) != nullptr; }))
            << "the explain-error VI did not open";
        EXPECT_EQ(Title(explain), "Explain Error");
        EXPECT_TRUE(Serve([&] {
            return PanelPixels(explain, kCodeTop, kCodeLeft, kCodeBottom, kCodeRight) == code &&
                   explains(explain, "File not found.");
        })) << "the code's pixels differ, or the explanation's ink is " << ink.right - ink.left << " wide";
        const UHandle vi = FindVIByName(reinterpret_cast<ConstPStr>("\x0a" "explerr.vi"));
        const UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
        ASSERT_NE(dsh, nullptr);
        const DCORow *row = DCOTableRow(reinterpret_cast<DataSpace *>(*dsh), 0);
        ASSERT_NE(row, nullptr);
        ErrorIOClust operand{};
        std::memcpy(&operand, *dsh + row->valueOffset, sizeof operand);
        EXPECT_EQ(operand.status, 1);
        EXPECT_EQ(operand.code, 7);
        const UHandle source = operand.source.get();
        ASSERT_NE(source, nullptr);
        int32 length = 0;
        std::memcpy(&length, *source, sizeof length);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(*source) + 4, size_t(length)), "Open File");

        PopUpUser warning;
        ASSERT_TRUE(PopUpAt(errors, 15, 270, 7, 0, &warning));
        ASSERT_EQ(warning.lines().size(), 7u);
        EXPECT_FALSE(warning.lines()[0].black) << "Explain Warning of code 0 disabled";

        PopUpUser notice;
        ASSERT_TRUE(PopUpAt(errors, 125, 30, 7, 1, &notice));
        ASSERT_EQ(notice.lines().size(), 7u);
        EXPECT_TRUE(notice.lines()[0].black) << "Explain Warning of code 8 enabled";
        EXPECT_TRUE(Serve([&] {
            return Title(explain) == "Explain Warning" && explains(explain, "File permission error occurred.");
        })) << "title \"" << Title(explain) << "\", the explanation's ink " << ink.right - ink.left << " wide";
        EXPECT_EQ(VIWindow("\x0a" "explerr.vi"), explain) << "the same window";
    });
}

// A right-click on an element inside Errors.vi's error cluster, its code's
// digits or its source's text, reaches the element through the cluster's
// content area, which passes the click on: the element's six common items
// under the cluster's "Explain Error", enabled.
TEST_F(HelpPopUps, ARightClickOnAnElementOfAClusterPopsTheElementsMenuUp) {
    InProgram(QB_ERRORS_VI, [&](const apptest::AppFolder &) {
        WindHandle errors = nullptr;
        ASSERT_TRUE(Serve([&] { return (errors = VIWindow("\x09" "Errors.vi")) != nullptr; }));
        const struct {
            const char *element;
            int v, h;
        } elements[] = {{"code", 53, 160}, {"source", 93, 120}};
        for (const auto &e : elements) {
            PopUpUser user;
            ASSERT_TRUE(PopUpAt(errors, e.v, e.h, 7, 0, &user)) << e.element;
            ASSERT_TRUE(user.opened()) << e.element << ": no menu";
            ASSERT_EQ(user.lines().size(), 7u) << e.element << ": Explain Error and the six common items";
            EXPECT_TRUE(user.lines()[0].black) << e.element << ": Explain Error enabled";
        }
    });
}

// A numeric of Help.vi, which names its help file, right-clicked on its
// housing, which passes the click on to the numeric as every part of a
// control that qbvi makes: the last line of its menu, "Online Help", is
// enabled, and choosing it starts the viewer with the keyword jump to the
// help file beside the VI.
TEST_F(HelpPopUps, OnlineHelpStartsTheViewerWithTheControlsHelp) {
    InProgram(QB_HELP_VI, [&](const apptest::AppFolder &folder) {
        WindHandle help = nullptr;
        ASSERT_TRUE(Serve([&] { return (help = VIWindow("\x07" "Help.vi")) != nullptr; }));
        PopUpUser user;
        ASSERT_TRUE(PopUpAt(help, 32, 70, 6, 6, &user));
        ASSERT_EQ(user.lines().size(), 6u) << "the six common items";
        EXPECT_TRUE(user.lines()[5].black) << "Online Help enabled";
        const std::vector<std::string> want = {folder.dir + "/viewer.sh", "257", folder.dir + "/help.txt", kKeyword};
        EXPECT_EQ(fakeviewer::Args(folder.dir, [&](const std::function<bool()> &done) { return Serve(done); }), want)
            << "the viewer's arguments";
    });
}

// Twice.vi as the README makes it, running: a right-click on any part of
// either numeric (its label, its digits, its housing's bottom edge, which
// the digits reach over) pops the numeric's menu up, its six common items,
// where a part's own menu, empty, would only beep.
TEST_F(HelpPopUps, ARightClickOnAnyPartOfANumericPopsItsMenuUp) {
    InProgram(QB_TWICE_VI, [&](const apptest::AppFolder &) {
        WindHandle twice = nullptr;
        ASSERT_TRUE(Serve([&] { return (twice = VIWindow("\x08" "Twice.vi")) != nullptr; }));
        const UHandle vi = FindVIByName(reinterpret_cast<ConstPStr>("\x08" "Twice.vi"));
        const ObjHeap panel = vi ? reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)) : nullptr;
        ASSERT_NE(panel, nullptr);
        const int32 elements = ObjAt<ClusterRec>(panel, PanelRoot(panel))->elements;
        ASSERT_EQ(ListCount(panel, elements), 2);
        const struct {
            const char *part;
            int32 partID;
            bool edge;  // the bottom row, else the middle
        } parts[] = {{"label", kPartLabel, false}, {"digits", kPartNumText, false}, {"housing", kPartHousing, true}};
        for (int32 element = 0; element < 2; element++) {
            const int32 numeric = ObjAt<FPDCORec>(panel, ListEntry(panel, elements, element))->ddo;
            for (const auto &part : parts) {
                const int32 object = FindPart(panel, numeric, part.partID, 0);
                ASSERT_NE(object, 0) << part.part;
                const Rect r = ObjBounds(panel, object);
                const int v = part.edge ? r.bottom - 1 : (r.top + r.bottom) / 2;
                PopUpUser user;
                ASSERT_TRUE(PopUpAt(twice, v, (r.left + r.right) / 2, 6, 0, &user)) << part.part;
                EXPECT_TRUE(user.opened()) << "element " << element << "'s " << part.part << ": no menu";
                EXPECT_EQ(user.lines().size(), 6u) << "element " << element << "'s " << part.part;
            }
        }
    });
}

}  // namespace
