// The launch window, the Help window, online help and the about box on the
// screen, in the whole program run inside the test (tests/shell/apptest.h)
// on screen 0 of the test server, with Help.vi (help/help.qbvi) as its
// document. The launch window shows the launch picture and the status line
// before the document is served; the Help window, shown by the Help menu's
// command, follows the pointer moved by XTEST over the VI's three numerics
// and shows each one's description in its pixels; its online-help button
// starts the viewer that the preference "help.viewer" names, a script that
// records its arguments; the Help menu's About opens the about box with the
// version line, which a click through XTEST closes. The menu commands go
// through the program's menu-command route, as a choice in the menu bar
// does; the window's pixels are read on a connection of the test's own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "platform/mgconfig.h"
#include "platform/qbhooks.h"
#include "platform/qbpath.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/helpwind.h"
#include "shell/launch.h"
#include "shell/viwind.h"
#include "windows/fontmgr.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/aboutuser.h"
#include "tests/shell/apptest.h"
#include "tests/shell/fakeviewer.h"
#include "tests/shell/programscreen.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The keyword of Help.vi's online help: a shell would run the command in
// it; the viewer must get it as one argument.
const std::string kKeyword = ") ; $(x) \"q\"";

std::string PStrText(ConstPStr s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }

using aboutuser::Ink;
using aboutuser::InkIn;
using aboutuser::Width;

class HelpOnScreen : public ProgramOnScreen {
protected:
    // The window's pixels, row by row; empty while they cannot be read.
    std::vector<uint32_t> Picture(WindHandle w, int *width, int *height) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display(), (*w)->xWindow, &a) || a.map_state != IsViewable) return {};
        *width = a.width, *height = a.height;
        return Pixels((*w)->xWindow, 0, 0, unsigned(a.width), unsigned(a.height));
    }
    // A point of a window as a point of the root window.
    void RootPoint(unsigned long xWindow, int x, int y, int *rx, int *ry) {
        Window child = 0;
        XTranslateCoordinates(display(), xWindow, DefaultRootWindow(display()), x, y, rx, ry, &child);
    }
    // Runs body in the program with Help.vi as its document, the viewer
    // script and the preference that names it in the program's folder.
    void InProgram(const std::function<void(const apptest::AppFolder &)> &body) {
        apptest::AppFolder folder;
        const std::string vi = folder.dir + "/Help.vi";
        std::filesystem::copy_file(QB_HELP_VI, vi);
        std::ofstream(folder.dir + "/help.txt") << "Help.vi's help\n";
        folder.SetPrefs(fakeviewer::Install(folder.dir));
        const MgErr err = apptest::RunApp(folder, {vi}, [&] {
            ASSERT_TRUE(OpenReader());
            // The VI is closed before the program shuts down, also when the
            // test leaves early.
            AtScopeEnd close([] { CloseVI("\x07" "Help.vi"); });
            body(folder);
        });
        EXPECT_EQ(err, mgNoErr);
    }
    // The VI window of the document, once it is open and mapped.
    WindHandle WaitForVIWindow() {
        WindHandle found = nullptr;
        Serve([&] {
            for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
                if (WGetEventProc(w) == VIWinProc) found = w;
            return Mapped(found);
        });
        return found;
    }
};

// The launch window before the document is served: white, the launch
// picture's frame (400 by 120) 10 pixels below its top and centred, and
// the status line left-aligned 15 pixels in on its last 25 rows, as wide as
// its text in the system font. Opening the document closes it.
TEST_F(HelpOnScreen, TheLaunchWindowShowsThePictureAndTheStatusLine) {
    InProgram([&](const apptest::AppFolder &) {
        ASSERT_NE(gLaunchWind, nullptr);
        const std::string status = "Version " + PStrText(gAppVersString) + " - Opening Help.vi";
        const std::string pstatus = std::string(1, char(status.size())) + status;
        gAppManagers.launchMessage(reinterpret_cast<ConstPStr>(pstatus.data()));
        XSync(gDisplay, False);
        const int textWidth = Width(status, gMGConfigSettings.systemFont);
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        Ink line;
        const bool shown = PumpUntil(
            [&] {
                px = Picture(gLaunchWind, &w, &h);
                if (px.empty() || w != 560 || h != 430) return false;
                line = InkIn(px, w, 0, h - 25, w, h - 9);
                return px[size_t(10) * size_t(w) + size_t(w / 2)] == kBlack && line.any;
            },
            [] {}, 10000);
        ASSERT_TRUE(shown) << "launch window " << w << "x" << h;
        EXPECT_EQ(px[size_t(5) * size_t(w) + size_t(w / 2)], kWhite) << "above the picture";
        EXPECT_EQ(px[size_t(10) * size_t(w) + 80], kBlack) << "the frame's top-left";
        EXPECT_EQ(px[size_t(129) * size_t(w) + 479], kBlack) << "the frame's bottom-right";
        EXPECT_GE(line.left, 15);
        EXPECT_LE(line.left, 19);
        EXPECT_GE(line.right - line.left, textWidth - 4) << "status line width, text " << textWidth;
        EXPECT_LE(line.right - line.left, textWidth + 1) << "status line width, text " << textWidth;

        ASSERT_NE(WaitForVIWindow(), nullptr);
        EXPECT_EQ(gLaunchWind, nullptr) << "the launch window outlived the document's opening";
    });
}

// The Help window follows the pointer over the three numerics, each
// description in its pixels: one line of black as wide as the word in the
// application font ("Pressure" between <B> and </B> in the bold one). Its
// online-help button then starts the viewer with the command number of a
// keyword jump, the help file beside the VI and the keyword, each one
// argument.
TEST_F(HelpOnScreen, TheHelpWindowFollowsThePointerAndItsButtonStartsTheViewer) {
    InProgram([&](const apptest::AppFolder &folder) {
        const WindHandle viWindow = WaitForVIWindow();
        ASSERT_NE(viWindow, nullptr);
        QBMenuCommand(kAppMenuHelp, kHelpCmdShowHelp, kHelpCmdShowHelp);
        ASSERT_TRUE(Serve([&] { return Mapped(gHelp.window); })) << "the Help window did not show";

        struct Control {
            int v, h;  // the housing's centre on the panel
            std::string word;
            FontId font;
        } controls[] = {{32, 70, "Go", gMGConfigSettings.appFont},
                        {82, 70, "Level", gMGConfigSettings.appFont},
                        {132, 70, "Pressure", gBoldAppFont}};
        const Rect local = (*viWindow)->localRect;
        for (const Control &c : controls) {
            SCOPED_TRACE(c.word);
            int rx = 0, ry = 0;
            RootPoint((*viWindow)->xWindow, c.h - local.left, c.v - local.top, &rx, &ry);
            MovePointer(rx, ry);
            const int expected = Width(c.word, c.font);
            Ink ink;
            int w = 0, h = 0;
            const bool described = Serve([&] {
                const std::vector<uint32_t> px = Picture(gHelp.window, &w, &h);
                if (px.empty() || w <= kHelpBarSize || h <= kHelpBarSize) return false;
                // The picture's area: above the bottom bar, whose button's
                // icon stands a few pixels above it, and left of the
                // vertical bar.
                ink = InkIn(px, w, 0, 0, w - kHelpBarSize, h - kHelpBarSize - 8);
                return ink.any && ink.right - ink.left >= expected - 4 && ink.right - ink.left <= expected + 1;
            });
            EXPECT_TRUE(described) << "ink " << ink.right - ink.left << " wide, the word " << expected
                                   << " wide, in a window " << w << "x" << h;
            EXPECT_LT(ink.bottom - ink.top, 20) << "one line";
        }

        // The online-help button at the Help window's bottom-left.
        int w = 0, h = 0;
        ASSERT_FALSE(Picture(gHelp.window, &w, &h).empty());
        int rx = 0, ry = 0;
        RootPoint((*gHelp.window)->xWindow, kHelpBarSize / 2, h - kHelpBarSize / 2, &rx, &ry);
        MovePointer(rx, ry);
        Click(1);
        const std::vector<std::string> want = {folder.dir + "/viewer.sh", "257", folder.dir + "/help.txt", kKeyword};
        EXPECT_EQ(fakeviewer::Args(folder.dir, [&](const std::function<bool()> &done) { return Serve(done); }), want)
            << "the viewer's arguments";
    });
}

// Help > About shows the about box with the version line; a click in it
// closes it and the command returns.
TEST_F(HelpOnScreen, AboutShowsTheVersionLineAndAClickClosesIt) {
    InProgram([&](const apptest::AppFolder &) {
        ASSERT_NE(WaitForVIWindow(), nullptr);
        const std::string version = "Version " + PStrText(gAppVersString) + " - Click in window to continue.";
        const int textWidth = Width(version, gMGConfigSettings.systemFont);
        // The version line starts 15 pixels in, 50 rows above the box's
        // bottom: the ink from there up to the first gap of 20 columns (the
        // free memory's line is right-aligned on the same rows).
        Ink line;
        aboutuser::AboutUser user([&](const std::vector<uint32_t> &px, int w, int h) {
            Ink ink = InkIn(px, w, 0, h - 50, w, h - 34);
            if (!ink.any) return false;
            int right = ink.left;
            for (int x = ink.left; x < w && x - right < 20; x++)
                if (InkIn(px, w, x, h - 50, x + 1, h - 34).any) right = x + 1;
            ink.right = right;
            line = ink;
            return line.right - line.left >= textWidth - 4;
        });
        user.Run(ScreenName(0));
        QBMenuCommand(kAppMenuHelp, kHelpCmdAbout, kHelpCmdAbout);
        user.Stop();
        EXPECT_TRUE(user.found) << "no about box on the screen";
        EXPECT_TRUE(user.clicked);
        EXPECT_TRUE(user.shown) << "the version line was not shown: ink " << line.right - line.left
                                << " wide, the text " << textWidth;
        EXPECT_GE(line.left, 15);
        EXPECT_LE(line.left, 19);
        EXPECT_LE(line.right - line.left, textWidth + 1);
    });
}

}  // namespace
