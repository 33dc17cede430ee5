// The cascade of new VI windows over the desktop and the keeping of windows
// on screen. The desktop and the window manager's frames come from the
// window layer.
#include "shell/windplace.h"

#include <algorithm>
#include <cstdint>

#include "shell/appsettings.h"
#include "shell/windplace_internal.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"

WindowCascade gWindowCascade = kInitialWindowCascade;

namespace {

// The style of a panel window, whose frame the desktop area leaves free.
constexpr int32 kPanelWindowStyle = kWStyleDocWindow | kWStyleResizable;

// Room kept free beside the cascade: at the left of the desktop and at its
// bottom, and around the whole of it.
constexpr int32 kCascadeLeftMargin = 130, kCascadeBottomMargin = 50, kCascadeInset = 2;
// The positions when there is no room to spread them.
constexpr int32 kFewPositions = 2, kFewStepH = 10, kFewStepV = 30;

// Where the off-screen corner of a window goes: this far inside the desktop,
// and this much farther from its right and bottom edges.
constexpr int32 kOnScreenInset = 4, kOnScreenFarMargin = 60;

void WorkOutCascade(WindowCascade &c) {
    Rect area, frame;
    WGetDesktopRect(Point{0, 0}, &area);
    WGetShellRect(kPanelWindowStyle, &frame);
    area.top = int16(area.top + frame.top);
    area.left = int16(area.left + frame.left);
    DInsetRect(&area, kCascadeInset, kCascadeInset);
    area.left = int16(area.left + kCascadeLeftMargin);
    area.bottom = int16(area.bottom - kCascadeBottomMargin);
    c.area = area;
    const int32 areaWidth = RectWidth(&area), areaHeight = RectHeight(&area);
    // The settings keep the default rectangle shrunk to a small desktop.
    Rect &def = gQBConfigSettings.defaultWindRect;
    if (RectWidth(&def) > areaWidth) def.right = int16(def.left + areaWidth);
    if (RectHeight(&def) > areaHeight) def.bottom = int16(def.top + areaHeight);
    const int32 roomH = areaWidth - RectWidth(&def);
    const int32 roomV = areaHeight - RectHeight(&def);
    const int32 n = std::min({roomH / c.stepH + 1, roomV / c.stepV + 1, c.positions});
    if (n > 1) {
        c.positions = n;
        c.stepH = roomH / (n - 1);
        c.stepV = roomV / (n - 1);
    } else {
        c.positions = kFewPositions;
        c.stepH = kFewStepH;
        c.stepV = kFewStepV;
    }
    c.placed = 0;
}

}  // namespace

extern "C" void NextCascadeRect(Rect *rect) {
    WindowCascade &c = gWindowCascade;
    if (c.placed == 0) WorkOutCascade(c);
    const int32 i = c.placed % c.positions;
    Rect r = gQBConfigSettings.defaultWindRect;
    DOffsetRect(&r, c.area.left + i * c.stepH, c.area.top + i * c.stepV);
    // Near the largest int32 the count starts again from the position it
    // names, which leads to the same next position.
    c.placed = c.placed < INT32_MAX - c.positions ? c.placed + 1 : i + 1;
    if (rect) *rect = r;
}

extern "C" void RestartWindowCascade(void) { gWindowCascade.placed = 0; }

extern "C" void GetDefaultWindRect(Rect *rect) {
    if (rect) *rect = gQBConfigSettings.defaultWindRect;
}

extern "C" void PlaceOnScreen(int32 style, Rect *rect) {
    if (!rect) return;
    Rect frame;
    WGetShellRect(style, &frame);
    const Point corner{int16(std::clamp(int32(rect->top) - frame.top, -32768, 32767)), rect->left};
    Rect desktop;
    WGetDesktopRect(corner, &desktop);
    if (DPtInRect(&corner, &desktop)) return;
    DInsetRect(&desktop, kOnScreenInset, kOnScreenInset);
    desktop.right = int16(desktop.right - kOnScreenFarMargin);
    desktop.bottom = int16(desktop.bottom - kOnScreenFarMargin);
    Point pinned = corner;
    DPinRect(&pinned, &desktop, nullptr);
    DOffsetRect(rect, pinned.h - corner.h, pinned.v - corner.v);
}
