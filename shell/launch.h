// The launch window that shows start-up's progress under the launch picture,
// and the about box: the same picture with the version, memory figures, the
// VI server's status, the threading mode and a scrolling information line,
// or a built application's own about VI. Used by start-up, the application
// event procedure, the application menus and VI windows. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"
#include "windows/wind.h"

// The launch pictures: black and white, and colour.
constexpr int32 kLaunchPictureBW = 4996;
constexpr int32 kLaunchPictureColor = 4997;
// The about box's texts and its information line (caption, text).
constexpr int32 kAboutStringsID = 316;
constexpr int32 kAboutInfoListID = 121;

// The kinds of line LaunchMessage draws: 0 the status line (remembered,
// left-aligned on white), 1-4 right-aligned lines above it.
enum : int32 {
    kLaunchLineStatus = 0,
    kLaunchLine1 = 1,
    kLaunchLine2 = 2,
    kLaunchLine3 = 3,
    kLaunchLine4 = 4,
};

extern "C" {
// The launch window, or null (always in a built application).
extern WindHandle gLaunchWind;
// 560 by 430 pixels centred on the screen, from CreateLaunchWind.
extern Rect gLaunchPictureRect;

// Computes gLaunchPictureRect and, unless the application is built, makes
// the launch window, shown.
void CreateLaunchWind(void);
// Destroys the launch window when there is one.
void DestroyLaunchWind(void);
// Draws one line of text into the window (nothing without one); kind 0
// becomes the remembered status line, which the window's next redraw draws
// again. lift moves the line up by that many pixels.
void LaunchMessage(WindHandle window, ConstPStr text, int32 kind, int32 lift);
// Paints the window white and draws the launch picture 10 pixels below its
// top, centred; with redrawStatus 1 also the remembered status line.
// Returns the window.
WindHandle DrawLaunchPicture(WindHandle window, int32 redrawStatus);
// The status line of start-up: the format with the program's version.
void LaunchVersionMessage(const char *format);
// Shows a built application's about VI (the first member of its library,
// in name order, whose name begins with "About" that opens), else the
// built-in about box, modally. A request while the built-in box shows beeps.
void ShowAboutBox(void);
// The index of the first name from index from on that begins with the five
// letters "About" exactly (letter case counts); -1 when none does.
int32 AboutVIMember(CPStrHandle names, int32 from);
}

// Registers the launch window (made by start-up, closed at the launch's
// end or by the shut-down), its status line and the about box with the
// application's managers, menus and VI windows.
void ShellInstallLaunch();
