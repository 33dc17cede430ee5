// The window manager's frames: the insets around the content of an X window
// that the window manager's decoration adds, measured from live windows,
// learnt per kind of window and kept in the preferences for the next run;
// and the decision whether a move must take the frame off the position it
// asks for. Used by window placement and the configure bookkeeping.
#include "windows/windgeom.h"

#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "windows/wstartup.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xerror.h"

namespace {

// The two frames: index 0 for top-level styles, 1 for the others.
struct ShellFrame {
    Rect frame;
    bool loaded;
    const uint8 *key;  // the preference key, a Pascal string
};
const uint8 kTitleKey[] = "\x12xwmShellRect.Title";
const uint8 kNoTitleKey[] = "\x14xwmShellRect.NoTitle";
const uint8 kBrokenMoveKey[] = "\x0d" "brokenWM.move";
// Before a frame is measured: a title bar of 24 pixels above the content
// and a 5-pixel border on the other sides.
constexpr Rect kBuiltInTitleFrame = {24, 5, 5, 5};
constexpr Rect kBuiltInNoTitleFrame = {1, 1, 1, 1};
ShellFrame gFrames[2] = {{kBuiltInTitleFrame, false, kTitleKey}, {kBuiltInNoTitleFrame, false, kNoTitleKey}};

// The move-compensation preference, read at the first move: whether it
// exists and its value.
bool gBrokenMoveRead = false, gBrokenMoveExists = false;
int32 gBrokenMove = 0;

// Deeper window trees than this are not a window manager's frame: the walk
// gives up rather than loop on a server that answers strangely.
constexpr int kMaxFrameDepth = 64;

ShellFrame &FrameOf(int32 style) { return gFrames[(style & kWStyleTopLevel) ? 0 : 1]; }

}  // namespace

extern "C" Rect *WGetShellRect(int32 style, Rect *frame) {
    ShellFrame &f = FrameOf(style);
    if (!f.loaded) {
        // The preference holds {top, left, top + bottom, left + right}.
        Rect stored;
        if (CfgGetDefault(cfgTypeRect, f.key, &stored) == mgNoErr) {
            stored.bottom = int16(stored.bottom - stored.top);
            stored.right = int16(stored.right - stored.left);
            f.frame = stored;
        }
        f.loaded = true;
    }
    if (frame) *frame = f.frame;
    return frame;
}

extern "C" void WLearnShellRect(int32 style, const Rect *measured) {
    if (!measured) return;
    ShellFrame &f = FrameOf(style);
    if (!f.loaded) {
        f.frame = *measured;
        f.loaded = true;
        return;
    }
    if (DEqualRect(&f.frame, measured)) return;
    // A frame of one pixel all round is the border of a window that no
    // window manager decorates: it is not worth keeping for the next run.
    const Rect &m = *measured;
    if (m.top + m.left + m.bottom + m.right != 4) {
        Rect stored{m.top, m.left, int16(m.top + m.bottom), int16(m.left + m.right)};
        CfgWrite(cfgTypeRect, f.key, &stored);
        // A window manager that decorates windows differently may have
        // started since the display opened: ask the server again.
        if (gDisplay) {
            gMotifWMAllClientsAtom = gXDoor.XInternAtom(gDisplay, "_MOTIF_WM_ALL_CLIENTS", True);
            gOLNoneAtom = gXDoor.XInternAtom(gDisplay, "_OL_NONE", True);
        }
    }
    f.frame = m;
}

extern "C" void WForgetShellRects(void) {
    gFrames[0].frame = kBuiltInTitleFrame;
    gFrames[1].frame = kBuiltInNoTitleFrame;
    gFrames[0].loaded = gFrames[1].loaded = false;
    gBrokenMoveRead = gBrokenMoveExists = false;
    gBrokenMove = 0;
}

extern "C" MgErr WMeasureFrame(unsigned long xWindow, Rect *frame, Point *ancestorPos) {
    if (!gDisplay || !xWindow || !frame) return mgErrNullWindow;
    // The window may vanish at any moment (its owner or the window manager
    // destroying it): the server's errors are caught here, never fatal.
    XErrorTrap trap(gDisplay);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int childCount = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!gXDoor.XGetGeometry(gDisplay, xWindow, &root, &x, &y, &width, &height, &border, &depth))
        return mgErrNullWindow;
    // Up the tree to the child of the root, adding each window's place in
    // its parent's content: the sums are where the content lies inside the
    // outermost ancestor's content.
    Window current = xWindow;
    int ax = x, ay = y;
    unsigned int aWidth = width, aHeight = height, aBorder = border;
    int32 xSum = 0, ySum = 0;
    for (int depthLeft = kMaxFrameDepth;; depthLeft--) {
        if (depthLeft == 0) return mgErrNullWindow;
        children = nullptr;
        if (!gXDoor.XQueryTree(gDisplay, current, &root, &parent, &children, &childCount))
            return mgErrNullWindow;
        if (children) gXDoor.XFree(children);
        if (!parent || parent == root) break;
        xSum += ax + int32(aBorder);
        ySum += ay + int32(aBorder);
        current = parent;
        Window unusedRoot = 0;
        if (!gXDoor.XGetGeometry(gDisplay, current, &unusedRoot, &ax, &ay, &aWidth, &aHeight, &aBorder,
                                 &depth))
            return mgErrNullWindow;
    }
    // The loop ends on XQueryTree, whose reply brought every earlier error.
    if (trap.Answered() != Success) return mgErrNullWindow;
    if (current == xWindow) {
        int16 b = int16(border);
        *frame = Rect{b, b, b, b};
    } else {
        *frame = Rect{int16(ySum + int32(aBorder)), int16(xSum + int32(aBorder)),
                      int16(int32(aHeight) + int32(aBorder) - int32(height) - ySum),
                      int16(int32(aWidth) + int32(aBorder) - int32(width) - xSum)};
    }
    if (ancestorPos) *ancestorPos = Point{int16(ay), int16(ax)};
    return mgNoErr;
}

extern "C" Point WMoveCompensation(int32 style) {
    Rect frame;
    WGetShellRect(style, &frame);
    if (!gBrokenMoveRead) {
        int32 value = 0;
        gBrokenMoveExists = CfgGetDefault(cfgTypeBool, kBrokenMoveKey, &value) == mgNoErr;
        gBrokenMove = gBrokenMoveExists ? value : 0;
        gBrokenMoveRead = true;
    }
    bool compensate;
    if (gBrokenMoveExists)
        compensate = gBrokenMove != 0;
    else if (gMotifWMAllClientsAtom && frame.top >= 24 && frame.bottom == 8)
        compensate = true;
    else if (gOLNoneAtom && frame.top >= 25 && frame.bottom == 5)
        compensate = true;
    else
        compensate = frame.bottom <= 2;
    if (!compensate) return Point{0, 0};
    // A window manager whose frame is hardly more than a border at the
    // bottom places the window by its title bar less that border.
    if (frame.bottom <= 2) return Point{int16(frame.top - frame.bottom), int16(frame.left - frame.right)};
    return Point{frame.top, frame.left};
}
