// The main loop and its pass, the dispatch of X events by type, the client
// messages of the window manager, the termination signals that ask for the
// quit, the loop controls, the idle sleep on the X connection and the
// wake-up pipe, and WEventAvail. On the user-interface thread, except
// WWakeMainLoop and the signal handler.
#include "windows/mainloop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "graphics/exposequeue.h"
#include "windows/eventq.h"
#include "windows/selection.h"
#include "windows/menubar.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"
// Xlib last: its macros must not reach the project's headers.
#include "windows/keys_x.h"
#include "windows/mainloop_x.h"

int32 gProxyRootLoop = 0;
std::atomic<uint32> gLastKeyOrMouseTime{0};
int32 gXEventPrint = 0;

namespace {

constexpr const char *kDBSource = "window";

// The idle sleeps of a pass by urgency (milliseconds).
constexpr int32 kIdleSleep = 100;
constexpr int32 kBusySleep = 5;

// Cleared by WQuitNestedMainLoop and by a one-pass loop; set again whenever
// a loop returns.
int32 gContinue = 1;

// WFakeSuspend's token in force and the suspended flag it saved.
int32 gSuspendToken = 0;
int32 gSavedSuspended = 0;

// The thread that runs the main loop; WEventAvail touches the X connection
// only there (Xlib is not shared between threads here).
std::atomic<std::thread::id> gLoopThread{};

// The wake-up pipe: WPostEvent writes one byte while none is unread, the idle
// sleep polls its read end beside the X connection and drains it.
std::once_flag gPipeOnce;
int gWakePipe[2] = {-1, -1};
std::atomic<bool> gWakePending{false};

void MakeWakePipe() {
    std::call_once(gPipeOnce, [] {
        if (pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    });
}

// The termination signals that ask the program to quit, and the last of
// them not yet served (0: none). The handler only stores it and writes the
// wake-up byte; the loop serves it at its next pass.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int32> gQuitSignal{0};
bool gQuitSignalsInstalled = false;  // user-interface thread only
static_assert(std::atomic<int32>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler stores these");

// WWakeMainLoop without making the pipe, which the installation has made:
// safe in a signal handler.
void WakeFromSignal() {
    if (gWakePipe[1] < 0 || gWakePending.exchange(true, std::memory_order_relaxed)) return;
    char byte = 1;
    while (write(gWakePipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

void QuitSignalProc(int32 sig) {
    gQuitSignal.store(sig, std::memory_order_relaxed);
    WakeFromSignal();
}

// Reads the wake-up bytes when one was written since the last drain, or
// when the poll found the pipe readable (a byte written after that drain's
// read but counted before it). One read takes them all: a writer writes
// only while none is unread.
void DrainWakePipe(bool readable) {
    if (!gWakePending.exchange(false, std::memory_order_relaxed) && !readable) return;
    char buf[64];
    while (gWakePipe[0] >= 0 && read(gWakePipe[0], buf, sizeof buf) == ssize_t(sizeof buf)) {
    }
}

// Set in place of a wake-up byte when the loop's own thread asks to wake
// the loop: the thread is awake, and its next idle sleep does not begin.
// The main loop clears it before it checks occurrences, as what was asked
// for until then (a posted event, a queued handler, work for the
// user-interface context) is served in the same pass. Only the loop's
// thread reads or writes it.
bool gSelfWake = false;

// The last idle sleep's poll found nothing to read on the X connection:
// the pass that follows need not read it again (which costs a system call
// or two when nothing came), and the next idle sleep looks at it anyway.
// Only the loop's thread reads or writes it.
bool gXQuiet = false;

}  // namespace

namespace {

// The idle sleep's poll entries (user-interface thread only).
std::vector<pollfd> gIdleFds;

// Sleeps as WIdleWait does; with network, also until a socket that the
// network manager waits for is ready, which the caller's next check of
// occurrences then serves. Woken by the socket itself, the thread runs
// where its peer ran instead of waiting for the input signal's wake-up.
void IdleWait(int32 ms, bool network) {
    if (ms <= 0) return;
    MakeWakePipe();
    AsyncActionBlock *aa = gAA.load(std::memory_order_acquire);
    int32 saved = aa ? aa->uiCountdown.exchange(0, std::memory_order_relaxed) : 0;
    bool pipeReadable = false;
    const bool selfWoken = gSelfWake;
    gSelfWake = false;
    // Neither events Xlib has read already nor events queued before the last
    // drain of the pipe would wake the poll: they are served at once.
    if (!selfWoken && !(gDisplay && gXDoor.XEventsQueued(gDisplay, QueuedAlready) > 0) && WEventQSize() == 0) {
        gIdleFds.clear();
        if (gDisplay) gIdleFds.push_back(pollfd{gXDoor.XConnectionNumber(gDisplay), POLLIN, 0});
        const size_t pipeEntry = gIdleFds.size();
        if (gWakePipe[0] >= 0) gIdleFds.push_back(pollfd{gWakePipe[0], POLLIN, 0});
        const size_t first = gIdleFds.size();
        if (network) {
            for (int32 room = 8;;) {
                gIdleFds.resize(first + size_t(room));
                const int32 n = NCWaitingSockets(gIdleFds.data() + first, room);
                if (n <= room) {
                    gIdleFds.resize(first + size_t(n));
                    break;
                }
                room = n;
            }
        }
        while (poll(gIdleFds.data(), nfds_t(gIdleFds.size()), ms) < 0 && errno == EINTR) {
        }
        pipeReadable = pipeEntry < first && gIdleFds[pipeEntry].revents;
        gXQuiet = gDisplay && gIdleFds[0].revents == 0;
        for (size_t i = first; i < gIdleFds.size(); i++)
            if (gIdleFds[i].revents) {
                NCSocketsReady();
                break;
            }
    }
    DrainWakePipe(pipeReadable);
    if (saved) {
        int32 expected = 0;
        aa->uiCountdown.compare_exchange_strong(expected, saved, std::memory_order_relaxed);
    }
}

}  // namespace

// The countdown word gets its value back afterwards unless another thread
// stored a new one meanwhile.
void WIdleWait(int32 ms) { IdleWait(ms, false); }

void WNoteInputTime(Time time) { gLastKeyOrMouseTime.store(uint32(time), std::memory_order_relaxed); }

namespace {

WindHandle ModalWindow() {
    WindHandle modal = nullptr;
    return WModalWindExist(&modal) ? modal : nullptr;
}

bool OutsideModal(WindHandle modal, unsigned long xWindow) {
    return modal && *modal && (*modal)->xWindow != xWindow;
}

const char *OnOff(int32 flag) { return flag ? "on" : "off"; }

// The debug keys (Mk and Shift with '?', 'X' or 'Y'). Returns true when the
// key was one of them and must not be delivered.
bool DebugKey(const XKeyEvent &key, const WEvent &event) {
    if (!gDebugKeys || !(key.state & Mod1Mask) || !(event.modifiers & kWModShift)) return false;
    switch (event.ch) {
        case '?':
            DBPrintf("Sparc options");
            DBPrintf(" Y  toggle XSynchronize. currently %s", OnOff(gXSynchronize));
            DBPrintf(" X  toggle XEvent printing. currently %s", OnOff(gXEventPrint));
            return false;
        case 'X':
            gXEventPrint = !gXEventPrint;
            DBPrintf("turning XEvent printing %s.", OnOff(gXEventPrint));
            return true;
        case 'Y':
            gXSynchronize = !gXSynchronize;
            DBPrintf("turning XSynchronize %s.", OnOff(gXSynchronize));
            if (gDisplay) gXDoor.XSynchronize(gDisplay, gXSynchronize ? True : False);
            return true;
        default:
            return false;
    }
}

void HandleKeyPress(const XKeyEvent &key) {
    WNoteInputTime(key.time);
    WindHandle target;
    WindHandle modal = ModalWindow();
    if (OutsideModal(modal, key.window)) {
        WBringToFront(modal);
        target = modal;
    } else {
        target = WHostWindToWind(key.window);
    }
    WSetFocus(target);
    if (!target) return;
    WEvent event;
    WTranslateKey(&key, target, &event);
    if (DebugKey(key, event)) return;
    WDispatchEvent(&event);
}

// A key release tells the window the modifiers without the released key, at
// the place of the last mouse event.
void HandleKeyRelease(const XKeyEvent &key) {
    WNoteInputTime(key.time);
    if (OutsideModal(ModalWindow(), key.window)) return;
    WEvent event;
    if (WTranslateKeyRelease(&key, &event)) WDispatchEvent(&event);
}

void TranslateAndDispatchMouse(const XEvent &xe) {
    WEvent event;
    if (!WTranslateMouse(&xe, &event)) return;
    // The tracking loop takes its mouse events itself.
    if (gTrackLevel.load(std::memory_order_relaxed) == 0) WDispatchEvent(&event);
}

// Invalidates an exposed X rectangle, moved by the window's local origin.
void InvalidateExposed(WindHandle window, int x, int y, int width, int height, Point offset) {
    if (!window || !*window) return;
    const Rect &local = (*window)->localRect;
    Rect r;
    r.top = int16(y + offset.v + local.top);
    r.left = int16(x + offset.h + local.left);
    r.bottom = int16(r.top + height);
    r.right = int16(r.left + width);
    WInvalRect(window, &r);
}

// The application window's procedure hears a close request and runs the
// quit sequence; without one the loops simply end.
void RequestAppQuit() {
    if (gAppWind && (*gAppWind)->proc) {
        WEvent event{weCloseRequest, reinterpret_cast<intptr_t>(gAppWind), 0, 0, 0, 0, 0, {}};
        WSendEvent(&event);
    } else {
        WQuit();
    }
}

// A termination signal asks for the quit through the hook that serves it.
void ServeQuitSignal() {
    if (gQuitSignal.load(std::memory_order_relaxed) == 0) return;
    const int32 sig = gQuitSignal.exchange(0, std::memory_order_relaxed);
    DBPrintf("quitting on signal %ld", sig);
    gWMainLoopHooks.quitOnSignal(sig);
}

void HandleClientMessage(const XClientMessageEvent &c) {
    if (!gWMProtocolsAtom || c.message_type != gWMProtocolsAtom || c.format != 32 ||
        static_cast<unsigned long>(c.data.l[0]) != gWMDeleteWindowAtom)
        return;
    if (gTopLevel && c.window == gTopLevel) {
        // The hidden top-level window stands for the application window.
        RequestAppQuit();
        return;
    }
    WindHandle window = WHostWindToWind(c.window);
    if (!window || !((*window)->style & kWStyleCloseable)) return;
    WindHandle modal = ModalWindow();
    if (modal && modal != window && !((*window)->style & kWStyleCloseWhileModal)) return;
    WEvent event{weCloseRequest, reinterpret_cast<intptr_t>(window), 0, 0, 0, 0, 0, {}};
    WSendEvent(&event);
}

void HandleMapping(XMappingEvent &m) {
    if (m.request != MappingKeyboard && m.request != MappingModifier) return;
    gXDoor.XRefreshKeyboardMapping(&m);
    // The kept map is fetched again at its next use.
    if (m.request == MappingModifier && WModifierMapKept()) WForgetModifierMap();
}

void SetVisible(unsigned long xWindow, int32 visible) {
    WindHandle window = WHostWindToWind(xWindow);
    // A map or unmap the program asked for itself has set the state already.
    if (window && (WIsVisible(window) != 0) != (visible != 0)) WSetVisibleState(window, visible);
}

void DispatchXEvent(XEvent &xe) {
    switch (xe.type) {
        case KeyPress:
            HandleKeyPress(xe.xkey);
            break;
        case KeyRelease:
            HandleKeyRelease(xe.xkey);
            break;
        case ButtonPress: {
            WNoteInputTime(xe.xbutton.time);
            WindHandle modal = ModalWindow();
            if (OutsideModal(modal, xe.xbutton.window)) {
                WBeep();
                WBringToFront(modal);
                break;
            }
            TranslateAndDispatchMouse(xe);
            break;
        }
        case ButtonRelease:
            WNoteInputTime(xe.xbutton.time);
            TranslateAndDispatchMouse(xe);
            break;
        case MotionNotify:
            WNoteInputTime(xe.xmotion.time);
            if (OutsideModal(ModalWindow(), xe.xmotion.window)) break;
            TranslateAndDispatchMouse(xe);
            break;
        case LeaveNotify:
            if (WindHandle window = WHostWindToWind(xe.xcrossing.window)) {
                WEvent event{weMouseLeave, reinterpret_cast<intptr_t>(window), 0, 0, 0, 0, 0, {}};
                WDispatchEvent(&event);
            }
            break;
        case FocusIn:
        case FocusOut:
            if (WindHandle window = WHostWindToWind(xe.xfocus.window))
                DoTWindActivate(window, xe.type == FocusIn ? 1 : 0);
            break;
        case ClientMessage:
            HandleClientMessage(xe.xclient);
            break;
        default:
            WServeWindowXEvent(xe, nullptr);
            break;
    }
}

}  // namespace

bool WServeWindowXEvent(XEvent &xe, WindHandle *exposed) {
    WindHandle invalidated = nullptr;
    switch (xe.type) {
        case Expose: {
            const XExposeEvent &e = xe.xexpose;
            invalidated = WHostWindToWind(e.window);
            InvalidateExposed(invalidated, e.x, e.y, e.width, e.height, Point{0, 0});
            break;
        }
        case GraphicsExpose: {
            const XGraphicsExposeEvent &e = xe.xgraphicsexpose;
            // X reports the area where it was at the time of the copy: the
            // scrolls queued since have moved it on. The series' last event
            // ends its scroll.
            Point offset = {0, 0};
            if (!XDeqGraphicsExpose(&offset, e.count == 0 ? 1 : 0)) offset = Point{0, 0};
            invalidated = WHostWindToWind(e.drawable);
            InvalidateExposed(invalidated, e.x, e.y, e.width, e.height, offset);
            break;
        }
        case NoExpose:
            XDeqGraphicsExpose(nullptr, 1);
            break;
        case UnmapNotify:
            SetVisible(xe.xunmap.window, 0);
            break;
        case MapNotify:
            SetVisible(xe.xmap.window, 1);
            break;
        case ConfigureNotify:
            WConfigureNotify(&xe);
            break;
        case SelectionClear:
            WSelectionClear();
            break;
        case SelectionRequest:
            WAnswerSelectionRequest(&xe);
            break;
        case MappingNotify:
            HandleMapping(xe.xmapping);
            break;
        default:
            return false;
    }
    if (exposed) *exposed = invalidated;
    return true;
}

namespace {

// One slice of background execution; returns its urgency.
int32 BackgroundSlice() {
    bool root = WIsAtRootLevel();
    if (root && gCurWind) DBAssert(kDBSource, __LINE__, "a current window at root level");
    if (root) gWBackgroundAtRoot = 1;
    int32 urgency = gWMainLoopHooks.background(gWM.suspended);
    if (root) {
        gWBackgroundAtRoot = 0;
        // Compiled code may have left a window as the port.
        WGiveUpLazyPort();
    }
    return urgency;
}

// Whether serving the queued X event would change nothing (but the input
// time a release notes) because the window it reports on is no longer one
// of the program's: the key and button releases and the exposure,
// structure, focus and crossing events of a window destroyed since (its
// record freed, its X window perhaps not yet). The dispatch above looks
// each of these up by its window and drops it then, or ignores its type.
// (A press of a gone window still goes to the modal window.)
bool ForGoneWindow(const XEvent &xe) {
    unsigned long window = 0;
    switch (xe.type) {
        case KeyRelease:
        case ButtonRelease:
        case Expose:
        case FocusIn:
        case FocusOut:
        case EnterNotify:
        case LeaveNotify: window = xe.xany.window; break;
        case MapNotify: window = xe.xmap.window; break;
        case UnmapNotify: window = xe.xunmap.window; break;
        case ConfigureNotify: window = xe.xconfigure.window; break;
        case DestroyNotify: window = xe.xdestroywindow.window; break;
        case ReparentNotify: window = xe.xreparent.window; break;
        case GravityNotify: window = xe.xgravity.window; break;
        case CirculateNotify: window = xe.xcirculate.window; break;
        default: return false;
    }
    return WHostWindToWind(window) == nullptr;
}

}  // namespace

extern "C" int32 WMainLoop(int32 flag, intptr_t /*ignored*/) {
    gLoopThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    int32 urgency = gWMainLoopHooks.backgroundImportant();
    WEndTrack();
    gNestingLevel.fetch_add(1, std::memory_order_relaxed);
    int32 pending = 0;
    while (!gWQuitFlag.load(std::memory_order_relaxed) && gContinue) {
        ServeQuitSignal();
        if (gWQuitFlag.load(std::memory_order_relaxed)) break;
        if (!gDisplay) {
            pending = 0;
        } else if (gXQuiet) {
            // What the last pass drew still goes out now, as XPending would
            // send it.
            gXQuiet = false;
            gXDoor.XFlush(gDisplay);
            pending = gXDoor.XEventsQueued(gDisplay, QueuedAlready);
        } else {
            pending = gXDoor.XPending(gDisplay);
        }
        if (pending) {
            XEvent xe;
            gXDoor.XNextEvent(gDisplay, &xe);
            if (gXEventPrint && xe.type != MotionNotify) DBPrintf("eventType=%d", xe.type);
            DispatchXEvent(xe);
        } else if (WUpdateInvalid() == 0) {
            // This loop checks occurrences below in every pass: it may wait
            // for the network's sockets too.
            if (urgency == 0) IdleWait(kIdleSleep, true);
            else if (urgency == 1 && !gAccurateTimer) IdleWait(kBusySleep, true);
        }
        if (gWQuitFlag.load(std::memory_order_relaxed)) break;

        WEvent event;
        if (WGetAppEvent(&event)) {
            if (event.what == weLeaveProxyLoop) {
                if (gProxyRootLoop > 0 && gNestingLevel.load(std::memory_order_relaxed) == 1) break;
                continue;  // dropped, and the rest of this pass with it
            }
            WDispatchEvent(&event);
            if (MMGetMemFullInfo(nullptr)) MMShowMemFullInfo(0, 7);
        }
        if (gMenuBarStale) MUpdateBar(0);
        gSelfWake = false;
        ChkOccurrences();
        urgency = pending ? gWMainLoopHooks.backgroundImportant() : BackgroundSlice();
        if (gNestingLevel.load(std::memory_order_relaxed) == 1 &&
            gMemCompactNow.load(std::memory_order_relaxed)) {
            AZCompact();
            gMemCompactNow.store(0, std::memory_order_relaxed);
        }
        if (flag && gWM.rootCursor) WSetRootCursor(0);
        if (!flag) gContinue = 0;
    }
    gContinue = 1;
    gNestingLevel.fetch_sub(1, std::memory_order_relaxed);
    return pending;
}

extern "C" void WQuit(void) { gWQuitFlag.store(1, std::memory_order_relaxed); }

extern "C" void WQuitNestedMainLoop(void) { gContinue = 0; }

extern "C" MgErr WPostQuit(void) {
    WEvent event{weQuit, kWAppWindow, 0, 0, 0, 0, 0, {}};
    return WPostEvent(&event, 1, kWPostRootLoop);
}

extern "C" void WProxyRootLoop(void) {
    int32 nesting = gNestingLevel.exchange(0, std::memory_order_relaxed);
    WindHandle current = gCurWind;
    WSwitchPort(nullptr);
    gProxyRootLoop++;
    WMainLoop(1);
    gProxyRootLoop--;
    WSwitchPort(current);
    gNestingLevel.store(nesting, std::memory_order_relaxed);
}

extern "C" bool WIsAtRootLevel(void) {
    return gNestingLevel.load(std::memory_order_relaxed) + gTrackLevel.load(std::memory_order_relaxed) < 2;
}

extern "C" int32 WEventAvail(void) {
    ChkOccurrences();
    if (WEventQSize() != 0 || gTrackLevel.load(std::memory_order_relaxed) != 0 || gWM.suspended) return 1;
    if (WAnyInvalid()) return 1;
    std::thread::id loop = gLoopThread.load(std::memory_order_relaxed);
    if (!gDisplay || (loop != std::thread::id{} && loop != std::this_thread::get_id())) return 0;
    // Events that serving would drop are taken off the queue here, so that
    // a caller that never serves X input (a body run in place of the main
    // loop) still sees the program idle.
    while (gXDoor.XEventsQueued(gDisplay, QueuedAfterReading) > 0) {
        XEvent xe;
        gXDoor.XPeekEvent(gDisplay, &xe);
        if (xe.type == MotionNotify) {
            WindHandle window = WHostWindToWind(xe.xmotion.window);
            if (!window) return 1;
            Point local = {int16((*window)->localRect.top + xe.xmotion.y),
                           int16((*window)->localRect.left + xe.xmotion.x)};
            if (WIdleRgnLetsThrough(window, local)) return 1;
        } else if (!ForGoneWindow(xe)) {
            return 1;
        } else if (xe.type == KeyRelease || xe.type == ButtonRelease) {
            WNoteInputTime(xe.type == KeyRelease ? xe.xkey.time : xe.xbutton.time);
        }
        gXDoor.XNextEvent(gDisplay, &xe);
    }
    return 0;
}

extern "C" void WFakeSuspend(int32 token) {
    if (token == gSuspendToken) {
        DBAssert(kDBSource, __LINE__, "WFakeSuspend with the token in force");
        return;
    }
    if (token) {
        // A running tracking loop hears the suspension as its end.
        WRequestTrackEnd();
        gSavedSuspended = gWM.suspended;
        gWM.suspended = 1;
    } else {
        gWM.suspended = gSavedSuspended;
    }
    gSuspendToken = token;
}

extern "C" int32 WSuspendResumeFloaters(int32 x) { return x; }
extern "C" int32 WBackgroundGiveTime(int32 x) { return x; }

extern "C" void WWakeMainLoop(void) {
    if (std::this_thread::get_id() == gLoopThread.load(std::memory_order_relaxed)) {
        gSelfWake = true;
        return;
    }
    MakeWakePipe();
    if (gWakePipe[1] < 0 || gWakePending.exchange(true, std::memory_order_relaxed)) return;
    char byte = 1;
    while (write(gWakePipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

extern "C" MgErr WInstallQuitSignals(void) {
    if (gQuitSignalsInstalled) return mgNoErr;
    MakeWakePipe();
    gQuitSignal.store(0, std::memory_order_relaxed);
    gQuitSignalsInstalled = true;
    // The occurrences queued from signal handlers (the network manager's
    // input) wake the idle sleep as the termination signals do.
    SetOccurWakeProc(WakeFromSignal);
    for (int sig : kQuitSignals) {
        // What the program was started to ignore (nohup, a background job)
        // stays ignored.
        if (SignalIgnored(sig) || SetSignalHandler(sig, QuitSignalProc, 1) == 0) continue;
        WRemoveQuitSignals();
        return mgErrNotEnabled;
    }
    return mgNoErr;
}

extern "C" void WRemoveQuitSignals(void) {
    if (!gQuitSignalsInstalled) return;
    // A signal whose procedure was not registered refuses the removal:
    // nothing to undo there.
    for (int sig : kQuitSignals) SetSignalHandler(sig, QuitSignalProc, 0);
    SetOccurWakeProc(nullptr);
    gQuitSignalsInstalled = false;
    gQuitSignal.store(0, std::memory_order_relaxed);
}

namespace mainloop_defaults {

int32 background(int32) { return 0; }
int32 backgroundImportant() { return 0; }
void quitOnSignal(int32) { RequestAppQuit(); }

}  // namespace mainloop_defaults

QB_HOOK_DEFINE_NAMED(WMainLoopHooks, WSetMainLoopHooks, WRestoreMainLoopHooks, WDefaultMainLoopHooks,
                     QB_WMAINLOOP_HOOKS, mainloop_defaults)
