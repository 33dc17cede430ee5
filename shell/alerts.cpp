// Alerts (shell/alerts.h): loading, filling, laying out and running the
// alert dialogs, and their registrations.
#include "shell/alerts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "exec/exechooks.h"
#include "graphics/color.h"
#include "loader/loadhooks.h"
#include "objects/dispatch.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/occur.h"
#include "platform/qbrsrc.h"
#include "shell/appmanagers.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/viwind.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/textrec.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

constexpr char kDBSource[] = "alerts.cpp";

// The button row: its height without buttons, the gap between buttons and
// around the row, the space below the buttons and the gap between the
// message and the row.
constexpr int32 kNoButtonRow = 40, kButtonGap = 20, kRowExtra = 35, kRowGap = 25;
// The margins of the message: alone, and above buttons.
constexpr int32 kLoneMargin = 20, kMessageTop = 10, kButtonsLeft = 10;

int32 Width(const Rect &r) { return r.right - r.left; }
int32 Height(const Rect &r) { return r.bottom - r.top; }

// The message item's text, as it was set.
std::string ItemText(Dlg dlg, int32 item) {
    UHandle h = nullptr;
    std::string s;
    if (DlgGetCtrlVal(dlg, item, kDlgValLStr, &h) == mgNoErr && h) {
        const LStr *l = reinterpret_cast<const LStr *>(*h);
        s.assign(reinterpret_cast<const char *>(l->str), size_t(std::max<int32>(l->cnt, 0)));
    }
    if (h) AZDisposeHandle(h);
    return s;
}

// The font of a text part's record; without one the first font, which
// TNew takes as the application font when it is none.
FontId TextFont(Dlg dlg, int32 part) {
    TH t = part ? reinterpret_cast<TH>(ObjField<beHandleSlot>(dlg, part, kLabelTextAt).get()) : nullptr;
    if (!t || !*t) return 0;
    return (*t)->runCount ? (*t)->runs[0].font : (*t)->style.font;
}

// Puts the message in its item: a string handle is passed by its address.
void SetMessage(Dlg dlg, int32 item, int32 type, const void *message) {
    static const uint8 kEmpty[1] = {0};
    if (!message) {
        DlgSetCtrlVal(dlg, item, kDlgValPStr, kEmpty);
    } else if (type == kDlgValLStr) {
        DlgSetCtrlVal(dlg, item, kDlgValLStr, &message);
    } else {
        DlgSetCtrlVal(dlg, item, type, message);
    }
}

// Loads, fills, lays out and runs alert id with n buttons.
// Returns: the answer stored by AlertDialogProc (0 when none was).
int32 RunAlert(int32 id, int32 n, int32 type, const void *message, const ConstPStr *texts, int32 defaultButton,
               int32 h, int32 v) {
    int32 answer = 0;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    Dlg dlg = DlgLoad(file, id, 0, kDlgWindowStyle, AlertDialogProc, reinterpret_cast<intptr_t>(&answer));
    if (!dlg) {
        DBAssert(kDBSource, __LINE__, "an alert resource that cannot be loaded");
        return 0;
    }
    for (int32 i = 0; i < n; i++)
        if (texts[i]) DlgSetBoolText(dlg, i + 1, texts[i]);
    SetMessage(dlg, n + 1, type, message);
    if (defaultButton < 1 || defaultButton > n) {
        DBPrintf(n == 3 ? "Buttons are one based.  Use either 1, 2 or 3." : "Buttons are one based.  Use either 1 or 2.");
        DBAssert(kDBSource, __LINE__, "a default button outside the alert's buttons");
        defaultButton = 1;
    }
    ResizeNButtonAlerts(dlg, type, message, n);
    DlgSetKbdFocus(dlg, defaultButton, 0, 0);
    DlgSetHotKey(dlg, defaultButton, 0);
    DlgMove(dlg, h, v);
    DlgBoxLoop(dlg);
    DlgUnload(dlg);
    return answer;
}

// ---- Registrations ----

void LoaderOneButton(int32 type, const void *message, ConstPStr button, int32 h, int32 v) {
    const ConstPStr texts[1] = {button};
    RunAlert(kAlertOneButtonID, 1, type, message, texts, 1, h, v);
}

bool LoaderTwoButton(int32 type, const void *message, ConstPStr button1, ConstPStr button2, int32 defaultButton,
                     int32 h, int32 v) {
    const ConstPStr texts[2] = {button1, button2};
    return RunAlert(kAlertTwoButtonID, 2, type, message, texts, defaultButton, h, v) == 1;
}

void AppOneButton(ConstPStr message) { LoaderOneButton(kDlgValPStr, message, nullptr, kDlgCentre, kDlgCentre); }

// The resetting message: the message alone, laid out without buttons. Most
// resets end before the message is due, so its dialog is made only when it
// is first shown: until then the wait makes no window (ResetWaitPass).
struct ResetMessage {
    int32 id;            // the dialog's resource
    uint8 text[256];
    int32 h, v;          // the last position asked for
    Dlg dlg = nullptr;   // made at the first show; null before, or when it cannot be loaded
};

ResetMessage *Message(intptr_t dialog) { return reinterpret_cast<ResetMessage *>(dialog); }

intptr_t ResetDialogLoad(int32 id, ConstPStr text) {
    auto *m = new (std::nothrow) ResetMessage{};
    if (!m) return 0;
    m->id = id;
    if (text) memcpy(m->text, text, size_t(text[0]) + 1);
    m->h = m->v = kDlgCentre;
    return reinterpret_cast<intptr_t>(m);
}
void ResetDialogMove(intptr_t dialog, int32 h, int32 v) {
    ResetMessage *m = Message(dialog);
    m->h = h;
    m->v = v;
    if (m->dlg) DlgMove(m->dlg, h, v);
}
void ResetDialogShow(intptr_t dialog) {
    ResetMessage *m = Message(dialog);
    if (!m->dlg) {
        const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
        m->dlg = DlgLoad(file, m->id, 0, kDlgWindowStyle, nullptr, 0);
        if (!m->dlg) return;
        DlgSetCtrlVal(m->dlg, 1, kDlgValPStr, m->text);
        ResizeNButtonAlerts(m->dlg, kDlgValPStr, m->text, 0);
        DlgMove(m->dlg, m->h, m->v);
    }
    DlgShow(m->dlg, 1);
}

// The reset wait's pass while no message shows, as a pass of a loop one
// deeper than the caller's (a caller outside any main loop counts as the
// root loop) that makes no window: the occurrences due (the network's
// completions among them: a call out to another program ends with its
// reply), one application event, and the main loop's background slice,
// which runs the clumps of the user-interface thread, so that an aborted VI
// that runs there can unwind.
void ResetWaitPass() {
    ChkOccurrences();
    const int32 caller = gNestingLevel.load(std::memory_order_relaxed);
    const int32 nested = (caller > 0 ? caller : 1) + 1;
    gNestingLevel.store(nested, std::memory_order_relaxed);
    WEvent event;
    const bool taken = WGetAppEvent(&event);
    gNestingLevel.store(caller, std::memory_order_relaxed);
    if (taken) WDispatchEvent(&event);
    gNestingLevel.store(nested, std::memory_order_relaxed);
    gWMainLoopHooks.background(0);
    gNestingLevel.store(caller, std::memory_order_relaxed);
}

// The reset wait's pass with the message showing: one pass of the main loop,
// as the message's modal step, which draws it and serves the application's
// events. The reset may be waited for outside any main loop (by a caller
// that runs the engine itself) or while a quit is pending, and its end may
// need one of those events served (the aborted call's notices): the pass
// runs as a nested loop's, never the root's (whose work must not run inside
// a reset), and runs while a quit is pending, which stays pending for the
// loops that are to end.
void ResetDialogStep(intptr_t dialog) {
    Dlg dlg = dialog ? Message(dialog)->dlg : nullptr;
    if (!dlg) {
        ResetWaitPass();
        return;
    }
    const int32 caller = gNestingLevel.load(std::memory_order_relaxed);
    if (caller < 1) gNestingLevel.store(1, std::memory_order_relaxed);
    const int32 quit = gWQuitFlag.exchange(0, std::memory_order_relaxed);
    DlgBoxStep(dlg);
    if (quit) gWQuitFlag.store(1, std::memory_order_relaxed);
    gNestingLevel.store(caller, std::memory_order_relaxed);
}
void ResetDialogUnload(intptr_t dialog) {
    ResetMessage *m = Message(dialog);
    if (m->dlg) DlgUnload(m->dlg);
    delete m;
}

}  // namespace

int32 ThreeButtonAlert(int32 type, const void *message, ConstPStr button1, ConstPStr button2, ConstPStr button3,
                       int32 defaultButton, int32 h, int32 v) {
    const ConstPStr texts[3] = {button1, button2, button3};
    return RunAlert(kAlertThreeButtonID, 3, type, message, texts, defaultButton, h, v);
}

int32 AlertDialogProc(WEvent *event, Dlg dlg, intptr_t refcon) {
    int32 button = 0;
    if (event->what == kDlgEvCancel) button = 3;
    if (event->what == kDlgEvDoit && (event->global & kDlgReplyValueChanged)) button = int32(event->where);
    if (button >= 1 && button <= 3) {
        *reinterpret_cast<int32 *>(refcon) = button;
        DlgQuit(dlg, 0);
    }
    return 0;
}

void ResizeNButtonAlerts(Dlg dlg, int32, const void *, int32 n) {
    if (n < 0 || n > 3) {
        DBAssert(kDBSource, __LINE__, "an alert of more than three buttons");
        return;
    }
    if (WindHandle window = DlgWindow(dlg)) WSetOrigin(window, Point{0, 0});
    int32 w[3] = {}, hgt[3] = {};
    for (int32 i = 0; i < n; i++) {
        const Rect b = ObjBounds(dlg, DlgItemDDO(dlg, i + 1));
        DlgMoveControl(dlg, i + 1, Point{int16(-b.top), int16(-b.left)});
        w[i] = Width(b);
        hgt[i] = Height(b);
    }
    int32 row = kNoButtonRow, buttons = 0;
    if (n == 1) buttons = 2 * w[0] + kButtonGap;
    if (n == 2) buttons = w[0] + w[1] + kButtonGap;
    if (n == 3) buttons = w[0] + w[1] + w[2] + 2 * kButtonGap;
    if (n > 0) row = *std::max_element(hgt, hgt + n) + kRowExtra;

    const int32 item = n + 1;
    const int32 ddo = DlgItemDDO(dlg, item);
    const int32 text = FindPart(dlg, ddo, kPartText, 0);
    const std::string chars = ItemText(dlg, item);
    Rect t{0, 0, 1, 1};
    // The record sizes itself to its text; it starts large enough not to be
    // hidden, as a view too small for its margins is.
    const Rect start{0, 0, 100, 100};
    TH rec = TNew(&start, kTextKindSized, chars.data(), int32(chars.size()), TextFont(dlg, text), 0, kDColorNone);
    if (rec) {
        TGetRect(rec, nullptr, &t);
        TSetMode(rec, kTextKindWordWrap, 0);
        if (Width(t) > buttons + kAlertWrapSlack) {
            // A shape whose width grows with the root of the text's area,
            // worked out twice as the wrapped height follows the width.
            const int32 g = (39 - 3 * row) / 2;
            for (int32 pass = 0; pass < 2; pass++) {
                const int64 k = (-3 * int64(Height(t)) * int64(Width(t))) / 2;
                const double width = -double(g) + 0.5 * std::sqrt(double(g) * double(g) - 4.0 * double(k));
                t.right = int16(int32(width));
                TSetRect(rec, &t);
                TGetRect(rec, nullptr, &t);
            }
        }
        Rect screen{};
        WGetScreenRect(Point{10, 10}, &screen);
        // Without a display the screen is empty and sets no limit.
        if (Width(screen) <= 0 || Height(screen) <= 0) screen = Rect{0, 0, 32767, 32767};
        if (Width(t) > Width(screen) - kAlertScreenMargin) {
            t.left = 0;
            t.right = int16(Width(screen) - kAlertScreenMargin);
            TSetRect(rec, &t);
            TGetRect(rec, nullptr, &t);
        }
        if (Height(t) > Height(screen) - kAlertScreenMargin - row) {
            t.top = 0;
            t.bottom = int16(Height(screen) - kAlertScreenMargin - row);
        }
        TDispose(rec);
    }
    t.left = int16(t.left - 1);
    t = Rect{int16(t.top - 1), int16(t.left - 1), int16(t.bottom + 1), int16(t.right + 1)};
    if (text) oSize(dlg, text, &t, 0);
    oSize(dlg, ddo, nullptr, kPartText);

    const int32 width = Width(t);
    int32 windowWidth = 0;
    if (n == 0) {
        DlgMoveControl(dlg, item, Point{int16(kLoneMargin), int16(kLoneMargin)});
        windowWidth = width + 2 * kLoneMargin;
    } else {
        int32 h0 = 0, messageH = 0;
        if (width < buttons) {
            h0 = kButtonsLeft;
            messageH = (buttons + kButtonGap - width) / 2;
            windowWidth = buttons + kButtonGap;
        } else {
            h0 = (width - buttons + kButtonGap) / 2;
            messageH = kButtonsLeft;
            windowWidth = width + kButtonGap;
        }
        if (n == 1) h0 += (buttons + kButtonGap) / 4;
        const int32 v = t.bottom + kRowGap;
        int32 h = h0;
        for (int32 i = 0; i < n; i++) {
            DlgMoveControl(dlg, i + 1, Point{int16(v), int16(h)});
            h += w[i] + kButtonGap;
        }
        DlgMoveControl(dlg, item, Point{int16(kMessageTop), int16(messageH)});
    }
    InvalVIBounds(dlg);
    const Rect window{0, 0, int16(Height(t) + row), int16(windowWidth)};
    DlgSize(dlg, &window);
}

void ShellInstallAlerts() {
    LoaderShellServices loader{};
    loader.oneButtonAlert = LoaderOneButton;
    loader.twoButtonAlert = LoaderTwoButton;
    loader.threeButtonAlert = ThreeButtonAlert;
    LoaderShellSetHooks(loader);
    AppManagers managers{};
    managers.oneButtonAlert = AppOneButton;
    AppManagersSetHooks(managers);
}

void ShellInstallResetDialog() {
    EngineHooks engine{};
    engine.dlgLoad = ResetDialogLoad;
    engine.dlgMove = ResetDialogMove;
    engine.dlgShow = ResetDialogShow;
    engine.dlgBoxStep = ResetDialogStep;
    engine.dlgUnload = ResetDialogUnload;
    EngineSetHooks(engine);
}
