// The digit count of a display format code (the int16 FmtCode of numerics,
// scale labels and graph digital displays), and the two custom pop-up menus
// that offer a plot's line width and line style as pictures of lines. The
// split of a code into (format kind, digits) and back is the controls
// layer's (ToFormatAndDigits, FromFormatAndDigits in controls/attr.h),
// shared with the numerics' format properties below this layer. Used by the
// graph's pop-up and Doit and the spacing of scale labels; the shell makes
// the two menus at start-up.
#pragma once

#include "platform/manager.h"
#include "windows/menu.h"

// The line menus' ids (their places in the fixed menu table).
constexpr int32 kLineWidthMenuID = 93;
constexpr int32 kLineStyleMenuID = 48;

// A line menu's data (an application-zone handle, the menu's procedure
// word): its items, each item's height and width, and the marked item
// (1-based; 0 none).
struct LineMenuData {
    int16 itemCount;
    int16 itemHeight;
    int16 itemWidth;
    int32 marked;
};

extern "C" {
// The digit count of a code (0 for binary, octal and hexadecimal, the
// fraction digits of an absolute-time code). A code of no kind writes a
// debug line and gives 0.
int32 FmtToDigits(int32 code);

// Make the line width menu (6 items, widths 0 to 5, "LineWidth") and the
// line style menu (5 items, styles 0 to 4, "Linestyles") with the id given,
// stored under that id in the fixed menu table and in *menu. Item k is
// width (style) k - 1.
// Returns: mgNoErr; mgErrMemFull when the menu's data cannot be had (no
// menu made); the failure of MCreateCustomMenu (no menu made).
MgErr NewLineWidthMenu(int32 id, MenuHandle *menu);
MgErr NewLineStyleMenu(int32 id, MenuHandle *menu);
// Frees a line menu and its data and takes it out of the fixed menu table;
// null does nothing.
void DisposeLineMenu(MenuHandle menu);
}
