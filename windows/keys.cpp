// Key, modifier and mouse translation: the key tables, the modifier map,
// click counting, the last mouse event and the last pointer position. On the
// user-interface thread only.
#include <cstdlib>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbsupport.h"
#include "graphics/drawwind.h"
#include "windows/windgeom.h"
// Xlib last: its macros must not reach the project's headers.
#include "windows/keys_x.h"

namespace {

constexpr const char *kDBSource = "keys";

// Presses closer than this in time (X milliseconds) and in both directions
// (pixels) count as one multiple click.
constexpr uint32 kClickTime = 500;
constexpr int32 kClickSlop = 2;

// The click history: the last button (-1 none) and its last two presses,
// the latest first.
struct ClickPress {
    uint32 time;
    Point where;
};
int32 gLastButton = -1;
ClickPress gPresses[2] = {};
int32 gPressesKept = 0;  // how many of gPresses hold a press

Point gLastGlobalPos = {0, 0};
WEvent gLastMouse = {};

// The X modifier map, kept for the display it was fetched from.
XModifierKeymap *gModMap = nullptr;
Display *gModMapDisplay = nullptr;

bool CloseTo(const ClickPress &a, uint32 time, Point where) {
    // X time stamps wrap: compare their 32-bit difference.
    return uint32(time - a.time) <= kClickTime && std::abs(where.h - a.where.h) <= kClickSlop &&
           std::abs(where.v - a.where.v) <= kClickSlop;
}

XModifierKeymap *ModifierMap() {
    if (gModMap && gModMapDisplay != gDisplay) WForgetModifierMap();
    if (!gModMap && gDisplay) {
        gModMap = gXDoor.XGetModifierMapping(gDisplay);
        gModMapDisplay = gModMap ? gDisplay : nullptr;
    }
    return gModMap;
}

// The local point of an X event at (x, y) in the window: its local origin
// plus the X offset.
Point LocalPoint(WindHandle window, int x, int y) {
    Point p = {int16(y), int16(x)};
    if (window && *window) {
        p.v = int16((*window)->localRect.top + y);
        p.h = int16((*window)->localRect.left + x);
    }
    return p;
}

void SetPoints(WEvent *out, WindHandle window, Point local) {
    Point global = local;
    if (window) WLocalToGlobal(window, &global);
    out->where = WEventPointWord(local.v, local.h);
    out->global = WEventPointWord(global.v, global.h);
    gLastGlobalPos = global;
}

// The button a pointer state holds down (3 before 2 before 1); 0 for none.
int32 ButtonOfState(uint32 state) {
    return (state & Button3Mask) ? 3 : (state & Button2Mask) ? 2 : (state & Button1Mask) ? 1 : 0;
}

// Whether the window is still one of the program's: the application window
// or a member of the window list.
bool Listed(WindHandle window) {
    if (!window) return false;
    if (window == gAppWind) return true;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w == window) return true;
    return false;
}

}  // namespace

int16 WKeysymToVKey(unsigned long keysym) {
    for (const WKeysymKey &k : kWKeysymTable)
        if (k.keysym == keysym) return k.vkey;
    return vkAscii;
}

char WSunKeypadChar(unsigned long keysym) {
    for (const WKeysymChar &k : kWSunKeypadTable)
        if (k.keysym == keysym) return k.ch;
    return 0;
}

const WKeyCodeKey *WSunKeyCode(uint32 keycode) {
    for (const WKeyCodeKey &k : kWSunKeyCodeTable)
        if (k.keycode == keycode) return &k;
    return nullptr;
}

bool WIsModifierKeysym(unsigned long keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xff7e || keysym == 0xff7f;
}

extern "C" uint32 WTranslateModifiers(uint32 xState, int32 button) {
    uint32 m = 0;
    if (xState & ShiftMask) m |= kWModShift;
    if (xState & LockMask) m |= kWModCaps;
    if (xState & ControlMask) m |= kWModCtrl;
    if (xState & Mod1Mask) m |= kWModMk | kWModOpt;
    switch (button) {
        case 1: m |= kWModButton1; break;
        case 2: m |= kWModMiddle; break;
        case 3: m |= kWModRight; break;
        default: break;
    }
    return m;
}

extern "C" uint32 WCountClicks(uint32 time, Point where, int32 button) {
    // Another button starts the history over, so that its presses never
    // count with those of the button before.
    if (button != gLastButton) {
        gLastButton = button;
        gPressesKept = 0;
    }
    uint32 result = kWModButton1;
    if (gPressesKept >= 1 && CloseTo(gPresses[0], time, where)) {
        result = kWModDoubleClick;
        if (gPressesKept >= 2 && CloseTo(gPresses[1], gPresses[0].time, gPresses[0].where))
            result = kWModTripleClick;
    }
    gPresses[1] = gPresses[0];
    gPresses[0] = ClickPress{time, where};
    if (gPressesKept < 2) gPressesKept++;
    return result;
}

extern "C" void WResetClicks(void) {
    gLastButton = -1;
    gPressesKept = 0;
}

extern "C" void WGetLastGlobalPos(Point *where) {
    if (!where) {
        DBAssert(kDBSource, __LINE__, "WGetLastGlobalPos without a point");
        return;
    }
    *where = gLastGlobalPos;
}

extern "C" uint32 WKeyModifierBit(uint32 keycode) {
    XModifierKeymap *map = ModifierMap();
    if (!map || keycode == 0) return 0;
    // Rows of the map: Shift, Lock, Control, Mod1 .. Mod5.
    static constexpr uint32 kRowBits[4] = {kWModShift, kWModCaps, kWModCtrl, kWModMk | kWModOpt};
    for (int row = 0; row < 4; row++)
        for (int i = 0; i < map->max_keypermod; i++)
            if (map->modifiermap[row * map->max_keypermod + i] == keycode) return kRowBits[row];
    return 0;
}

extern "C" void WForgetModifierMap(void) {
    if (gModMap) gXDoor.XFreeModifiermap(gModMap);
    gModMap = nullptr;
    gModMapDisplay = nullptr;
}

extern "C" bool WModifierMapKept(void) { return gModMap != nullptr; }

extern "C" WEvent *WLastMouseEvent(void) { return &gLastMouse; }

extern "C" void WTranslateKey(const XKeyEvent *key, WindHandle target, WEvent *out) {
    if (!key || !out) return;
    *out = WEvent{};
    WindHandle own = WHostWindToWind(key->window);
    WindHandle coords = own ? own : target;
    out->what = weKey;
    out->window = reinterpret_cast<intptr_t>(target);
    out->modifiers = intptr_t(WTranslateModifiers(key->state, 0));
    SetPoints(out, coords, LocalPoint(coords, key->x, key->y));

    const bool sun = gMGConfigSettings.sunKeyboard != 0;
    if (sun) {
        if (const WKeyCodeKey *k = WSunKeyCode(key->keycode)) {
            out->vkey = WEventVKeyWord(k->vkey);
            out->ch = uint8(k->ch);
            return;
        }
    }

    // Mod1 is the Mk key here: it must not change the character.
    XKeyEvent copy = *key;
    copy.state &= ~unsigned(Mod1Mask);
    char text[40];
    KeySym keysym = 0;
    int n = gXDoor.XLookupString(&copy, text, sizeof text, &keysym, nullptr);
    out->ch = n > 0 ? uint8(text[0]) : 0;
    // The characters are Latin-1 bytes: under a multi-byte locale the looked-up
    // text of a key sym in 0xA0-0xFF is two bytes, so the key sym itself
    // gives the byte.
    if (keysym >= 0xa0 && keysym <= 0xff) out->ch = uint8(keysym);
    // Shift-Tab is Tab with Shift in the modifiers, as the panels' focus
    // moves expect, not a key without a character.
    if (keysym == kWKeysymLeftTab) out->ch = '\t';

    if (WIsModifierKeysym(keysym)) {
        out->modifiers |= intptr_t(WKeyModifierBit(key->keycode));
        out->what = weMouseIdle;
        out->vkey = 0;
        gLastMouse = *out;
        return;
    }

    int16 vkey = WKeysymToVKey(keysym);
    if (vkey != vkAscii) out->ch = 0;
    out->vkey = WEventVKeyWord(vkey);
    if (keysym == kWKeysymKPEnter) out->modifiers |= kWModMiddle;

    if (!sun) return;
    if (key->keycode == kWSunKPEnterKeyCode) {
        out->modifiers |= kWModMiddle;
    } else if (key->state & kWXStateMod3) {
        char ch = key->keycode == kWSunDecimalKeyCode ? gDecimalPt : WSunKeypadChar(keysym);
        if (ch) {
            out->vkey = WEventVKeyWord(vkAscii);
            out->ch = uint8(ch);
        }
    }
}

extern "C" bool WTranslateMouse(const XEvent *event, WEvent *out) {
    if (!event || !out) return false;
    int type = event->type;
    if (type != ButtonPress && type != ButtonRelease && type != MotionNotify) return false;
    WindHandle window = WHostWindToWind(event->xany.window);
    if (!window) return false;

    int32 button = 0;
    uint32 state = 0, time = 0;
    int x = 0, y = 0;
    if (type == MotionNotify) {
        const XMotionEvent &m = event->xmotion;
        state = m.state;
        time = uint32(m.time);
        x = m.x;
        y = m.y;
        button = ButtonOfState(state);
    } else {
        const XButtonEvent &b = event->xbutton;
        state = b.state;
        time = uint32(b.time);
        x = b.x;
        y = b.y;
        button = b.button >= 1 && b.button <= 3 ? int32(b.button) : 0;
    }

    if (type == ButtonPress && !WIsActive(window) && gTrackLevel.load(std::memory_order_relaxed) == 0) {
        if (WindHandle active = WActiveDocWind()) DoTWindActivate(active, 0);
        DoTWindActivate(window, 1);
        if (gDisplay && (*window)->xWindow)
            gXDoor.XSetInputFocus(gDisplay, (*window)->xWindow, RevertToPointerRoot, CurrentTime);
    }

    *out = WEvent{};
    out->what = type == ButtonRelease ? weMouseUp
                : type == MotionNotify ? weMouseMove
                : button == 3          ? wePopupClick
                                       : weMouseDown;
    out->window = reinterpret_cast<intptr_t>(window);
    Point local = LocalPoint(window, x, y);
    uint32 modifiers = WTranslateModifiers(state, button);
    if (type == ButtonPress && button) modifiers |= WCountClicks(time, local, button);
    if (button == 2) modifiers |= kWModOpt;
    out->modifiers = intptr_t(modifiers);
    SetPoints(out, window, local);
    gLastMouse = *out;
    return true;
}

extern "C" bool WTranslateKeyRelease(const XKeyEvent *key, WEvent *out) {
    if (!key || !out) return false;
    WindHandle window = WHostWindToWind(key->window);
    if (!window) return false;
    gLastMouse.window = reinterpret_cast<intptr_t>(window);
    gLastMouse.modifiers = intptr_t(WTranslateModifiers(key->state, 0) & ~WKeyModifierBit(key->keycode));
    *out = gLastMouse;
    out->what = weMouseIdle;
    return true;
}

extern "C" bool WTranslateCrossing(const XCrossingEvent *crossing, WEvent *out) {
    if (!crossing || !out || crossing->mode != NotifyNormal) return false;
    if (crossing->type != EnterNotify && crossing->type != LeaveNotify) return false;
    WindHandle window = WHostWindToWind(crossing->window);
    if (!window) return false;
    *out = WEvent{};
    out->what = crossing->type == EnterNotify ? weMouseMove : weMouseLeave;
    out->window = reinterpret_cast<intptr_t>(window);
    out->modifiers = intptr_t(WTranslateModifiers(crossing->state, ButtonOfState(crossing->state)));
    SetPoints(out, window, LocalPoint(window, crossing->x, crossing->y));
    return true;
}

extern "C" void WLastMouseIdle(WEvent *out) {
    if (!out) return;
    *out = gLastMouse;
    out->what = weMouseIdle;
    WindHandle window = reinterpret_cast<WindHandle>(out->window);
    // The event may be older than its window: a window that has gone is
    // never looked into.
    if (!Listed(window)) window = gCurWind;
    out->window = reinterpret_cast<intptr_t>(window);
    Point global = {WEventPointV(out->global), WEventPointH(out->global)};
    Point local = global;
    if (window) WGlobalToLocal(window, &local);
    out->where = WEventPointWord(local.v, local.h);
    gLastGlobalPos = global;
}
