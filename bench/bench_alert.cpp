// Needs an X server.
// An alert beside bare Xlib, in the same run on screen 0: a two-button
// alert of the program's own, loaded from its resources, laid out, shown,
// answered by Return and unloaded 100 times, beside creating, mapping and
// destroying an X window with three subwindows and a text 100 times, each
// step ended by XSync. The benchmark runs inside the program: its services
// registered as its main registers them, its resources appended to this
// executable, and its start-up (WRunApp, InitApp) run before the
// benchmarks. The hooks through which a pressed button reaches the
// alert's item procedure (the text-entry layer's post-doit and pre-key
// filters) are the shell's dialog registrations: a start of the engine
// alone leaves their defaults, which drop the press, so the alert's loop
// would never end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/programservices.h"
#include "bench/benchlaunch.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wrunapp.h"

#include "graphics/xdoor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int32 kAlerts = 100;

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_alert: %s\n", what);
    abort();
}

// The message: long enough to wrap, as the program's messages often are.
const char kMessage[] =
    "\x6A"
    "The file has changed on disk since it was opened. Keep the version in memory and write it over the disk's?";
static_assert(sizeof kMessage - 2 == 0x6A, "the message's length byte");

// The user: a connection of its own to the server, whose XTEST key presses
// answer the alert. It acts from an event-handler window's procedure that
// the alert's modal loop serves: it asks again (an idle event to itself)
// until the alert's window is on the screen, then puts the pointer on it
// and types Return.
struct User {
    Display *input = nullptr;
    WindHandle window = nullptr;
    bool waiting = false;  // an alert is to be answered
};
User gUser;

void AskAgain() {
    WEvent e{};
    e.what = weMouseIdle;
    e.window = reinterpret_cast<intptr_t>(gUser.window);
    WPostEvent(&e, 0, kWPostAnyLoop);
}

int32 UserProc(WEvent *, intptr_t) {
    if (!gUser.waiting) return 1;
    Dlg dlg = DlgCurrentModal();
    WindHandle alert = dlg ? DlgWindow(dlg) : nullptr;
    XWindowAttributes a{};
    if (!alert || !XGetWindowAttributes(gUser.input, (*alert)->xWindow, &a) || a.map_state != IsViewable) {
        AskAgain();
        return 1;
    }
    // The keys go to the window under the pointer while no window has
    // taken the focus.
    XWarpPointer(gUser.input, 0, (*alert)->xWindow, 0, 0, 0, 0, a.width / 2, 2);
    const KeyCode code = XKeysymToKeycode(gUser.input, XK_Return);
    XTestFakeKeyEvent(gUser.input, code, True, CurrentTime);
    XTestFakeKeyEvent(gUser.input, code, False, CurrentTime);
    XFlush(gUser.input);
    gUser.waiting = false;
    return 1;
}

// One alert through the program's registration, answered with Return: its
// default button, the first, answers true.
void OneAlert() {
    gUser.waiting = true;
    AskAgain();
    const bool answer = gLoaderShellServices.twoButtonAlert(kDlgValPStr, kMessage, nullptr, nullptr, 1, kDlgCentre,
                                                             kDlgCentre);
    if (gUser.waiting || !answer) Fail("the alert did not take its Return");
    if (DlgCurrentModal()) Fail("the alert stayed");
}

void BM_Alert(benchmark::State &state) {
    for (auto _ : state)
        for (int32 i = 0; i < kAlerts; i++) OneAlert();
}
BENCHMARK(BM_Alert)->Name("alert/two_buttons_100/project")->Unit(benchmark::kMillisecond)->UseRealTime();

// A window of the alert's size with three subwindows (its buttons and its
// message) and a text, created, mapped and destroyed.
void BM_BareWindow(benchmark::State &state) {
    Display *d = gUser.input;
    const Window root = DefaultRootWindow(d);
    const unsigned long black = BlackPixel(d, DefaultScreen(d)), white = WhitePixel(d, DefaultScreen(d));
    XGCValues v{};
    v.font = XLoadFont(d, "fixed");
    v.foreground = black;
    const GC gc = XCreateGC(d, root, GCFont | GCForeground, &v);
    static const char kText[] = "The file has changed on disk since it was opened.";
    for (auto _ : state) {
        for (int32 i = 0; i < kAlerts; i++) {
            const Window w = XCreateSimpleWindow(d, root, 300, 200, 420, 140, 0, black, white);
            XCreateSimpleWindow(d, w, 10, 10, 400, 80, 0, black, white);
            XCreateSimpleWindow(d, w, 220, 100, 80, 24, 1, black, white);
            XCreateSimpleWindow(d, w, 320, 100, 80, 24, 1, black, white);
            XMapSubwindows(d, w);
            XMapWindow(d, w);
            XSync(d, False);
            XDrawString(d, w, gc, 10, 120, kText, int(sizeof kText - 1));
            XSync(d, False);
            XDestroyWindow(d, w);
            XSync(d, False);
        }
    }
    XFreeGC(d, gc);
}
BENCHMARK(BM_BareWindow)->Name("alert/two_buttons_100/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

// The user's connection and event window, made after the start-up.
void MakeUser() {
    gUser.input = XOpenDisplay(DisplayString(gDisplay));
    gUser.window = WCreate(kWStyleEventHandler, nullptr, UserProc, nullptr, 0, 0, 0);
    if (!gUser.input || !gUser.window) Fail("no second connection or event window");
}

void DisposeUser() {
    WDestroy(gUser.window);
    XCloseDisplay(gUser.input);
}

}  // namespace

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv, MakeUser, DisposeUser); }
