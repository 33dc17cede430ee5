// The load progress dialog on a display: the program opens a VI whose subVI
// is missing, the search shows the dialog, and a click on its Stop button
// made through XTEST, answered "No" to the alert that asks what to do next,
// ends the load with no VI opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "exec/panelrecords.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "objects/fpobject.h"
#include "platform/qbpath.h"
#include "shell/appmain.h"
#include "shell/dialog.h"
#include "types/storedrecords.h"
#include "windows/wind.h"
#include "tests/platform/waitlimit.h"
#include "tests/shell/alertanswer.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/shell/scriptedfiledialog.h"

#include <X11/extensions/XTest.h>

namespace {

// What the click saw and did.
struct ClickNote {
    bool dialog = false;    // the progress dialog was shown when the file dialog came
    bool viewable = false;  // its window was on the screen
    bool delivered = false; // the program's connection had the release queued
} gNote;

Bool IsRelease(Display *, XEvent *e, XPointer seen) {
    if (e->type == ButtonRelease) *reinterpret_cast<bool *>(seen) = true;
    return False;
}

// While the file dialog for the missing subVI is up, the user clicks the
// progress dialog's Stop button.
void ClickStop(void *) {
    const LoadProgressRecord *r = LoadProgressState();
    gNote.dialog = r->dialog != 0;
    if (!r->dialog) return;
    Dlg dlg = reinterpret_cast<Dlg>(r->dialog);
    WindHandle w = DlgWindow(dlg);
    if (!w) return;
    const Window xw = (*w)->xWindow;
    XSync(gDisplay, False);
    Display *d = XOpenDisplay(DisplayString(gDisplay));
    if (!d) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kHangTime;
    XWindowAttributes a{};
    while (Clock::now() < deadline && XGetWindowAttributes(d, xw, &a) && a.map_state != IsViewable)
        std::this_thread::yield();
    gNote.viewable = a.map_state == IsViewable;
    // The middle of the Stop button, in the window's coordinates.
    const Rect shown = FromStoredRect(PanelExt(dlg)->visRect);
    const Rect b = ObjBounds(dlg, ObjAt<FPDCORec>(dlg, DItemToDCOId(dlg, kProgressItemStop))->ddo);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, xw, DefaultRootWindow(d), (b.left + b.right) / 2 - shown.left,
                          (b.top + b.bottom) / 2 - shown.top, &x, &y, &child);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    // The click is the program's to serve once its connection holds it.
    XEvent e;
    bool seen = false;
    while (Clock::now() < deadline && !seen) {
        XEventsQueued(gDisplay, QueuedAfterReading);
        XCheckIfEvent(gDisplay, &e, IsRelease, reinterpret_cast<XPointer>(&seen));
        if (!seen) std::this_thread::yield();
    }
    gNote.delivered = seen;
}

class LoadProgressOnScreen : public XDisplayTest {};

TEST_F(LoadProgressOnScreen, AStopClickedWhileSearchingEndsTheLoad) {
    apptest::AppFolder folder;
    const std::string dir = folder.dir + "/vis";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    {
        std::ifstream in(QB_PROGRESS_TOP_VI, std::ios::binary);
        std::ofstream out(dir + "/Top.vi", std::ios::binary);
        out << in.rdbuf();
    }
    gNote = ClickNote{};
    int32 result = -2;
    bool opened = true;
    std::vector<alertanswer::Shown> asked;
    const std::string file = dir + "/Top.vi";
    ASSERT_EQ(apptest::RunApp(folder, {},
                              [&] {
                                  apptest::ServeLaunchEnd();
                                  // The question after Stop: No, stop loading.
                                  alertanswer::AlertAnswers answers({alertanswer::Answer::kButton2});
                                  // The file dialog scripted: what is clicked is the
                                  // progress dialog's Stop while it is up.
                                  scripteddialog::ScriptedFileDialog scripted;
                                  scripted.WhileShowing(ClickStop, nullptr);
                                  FPath path = nullptr;
                                  if (FTextToPath(file.data(), int32(file.size()), &path) == mgNoErr) {
                                      UHandle vi = nullptr;
                                      result = OpenInstrument(path, &vi, kOpenProgress);
                                      opened = vi != nullptr;
                                  }
                                  asked = answers.shown();
                              }),
              mgNoErr);
    EXPECT_TRUE(gNote.dialog) << "the search showed the progress dialog";
    EXPECT_TRUE(gNote.viewable);
    EXPECT_TRUE(gNote.delivered);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message,
              "Some subVIs or controls have not been loaded yet. Do you want to open Top.vi without them?");
    EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"Yes", "No", "Continue Loading"}));
    EXPECT_EQ(result, kOpenNoVI);
    EXPECT_FALSE(opened);
}

}  // namespace
