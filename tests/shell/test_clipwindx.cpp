// The clipboard window, watched on the screen (tests/shell/programscreen.h)
// while the whole program runs inside the test: Windows > Show Clipboard,
// through the program's menu-command route as a choice in the menu bar
// takes it, opens the clipboard VI's window, titled "Clipboard", showing the
// text the clipboard holds; read back in pixels on a connection of the
// test's own. A second choice brings the same window to the front.
#include <cstring>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "objects/clipboard.h"
#include "platform/qbmemory.h"
#include "shell/appmenu.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/aboutuser.h"
#include "tests/shell/apptest.h"
#include "tests/shell/programscreen.h"

namespace {

using aboutuser::Ink;
using aboutuser::InkIn;

class ClipWindowOnScreen : public ProgramOnScreen {};

// The width of a window's scroll bars, with their frame line.
constexpr int kScrollBar = 16;

// The window shows the text where the clipboard panel places another
// client's text (50, 50): its ink starts a few pixels from there, on one
// line.
TEST_F(ClipWindowOnScreen, ShowClipboardOpensTheClipboardWindowWithItsText) {
    apptest::AppFolder folder;
    const MgErr err = apptest::RunApp(folder, {}, [&] {
        ASSERT_TRUE(OpenReader());
        // Without it, a serving below would meet the launch's end, whose
        // cancelled file dialog quits the program.
        apptest::ServeLaunchEnd();
        // As WMain does: the clipboard VI lives while the main loop runs.
        InitSpecialVIs();
        AtScopeEnd dispose([] { DisposeSpecialVIs(); });
        ASSERT_NE(gClipVI, nullptr);
        const std::string copied = "copied text";
        UHandle text = AZNewHandle(int32(sizeof(int32) + copied.size()));
        ASSERT_NE(text, nullptr);
        const int32 n = int32(copied.size());
        std::memcpy(*text, &n, sizeof n);
        std::memcpy(*text + sizeof n, copied.data(), copied.size());
        SetClipText(text);
        const auto clipWindow = [] {
            UHandle panel = VIGetPanelHeap(gClipVI);
            return panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
        };
        ASSERT_EQ(clipWindow(), nullptr) << "the clipboard window shows before it is asked for";

        QBMenuCommand(kAppMenuWindows, kWindowsCmdShowClipboard, kWindowsCmdShowClipboard);
        WindHandle window = nullptr;
        ASSERT_TRUE(Serve([&] {
            window = clipWindow();
            return Mapped(window);
        })) << "Show Clipboard opened no window";
        char *title = nullptr;
        ASSERT_TRUE(XFetchName(display(), (*window)->xWindow, &title));
        EXPECT_STREQ(title, "Clipboard");
        XFree(title);

        const Rect local = (*window)->localRect;
        Ink ink;
        EXPECT_TRUE(Serve([&] {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display(), (*window)->xWindow, &a)) return false;
            const std::vector<uint32_t> px = Pixels((*window)->xWindow, 0, 0, unsigned(a.width), unsigned(a.height));
            // The panel's area: left of and above the scroll bars along
            // the window's right and bottom edges.
            ink = InkIn(px, a.width, 0, 0, a.width - kScrollBar, a.height - kScrollBar);
            return ink.any;
        })) << "the window shows no text";
        EXPECT_GE(ink.left + local.left, 50);
        EXPECT_LE(ink.left + local.left, 56);
        EXPECT_GE(ink.top + local.top, 50);
        EXPECT_LT(ink.bottom - ink.top, 20) << "one line";

        // Asked again: the same window.
        QBMenuCommand(kAppMenuWindows, kWindowsCmdShowClipboard, kWindowsCmdShowClipboard);
        EXPECT_TRUE(Serve([&] { return Mapped(clipWindow()); }));
        EXPECT_EQ(clipWindow(), window);
    });
    EXPECT_EQ(err, mgNoErr);
}

}  // namespace
