// Alerts: the modal dialogs with a message and one, two or three buttons
// (and the message alone, for the resetting message), loaded from the
// application resource file's 'DLG2' resources and laid out around their
// message. Run control's dialog of the reset wait is the message alone.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "shell/dialog.h"

// The alerts' 'DLG2' resources.
constexpr int32 kAlertNoButtonID = 2299;
constexpr int32 kAlertOneButtonID = 2300;
constexpr int32 kAlertTwoButtonID = 3400;
constexpr int32 kAlertThreeButtonID = 6308;

// The layout's fixed sizes: the widest message before it is wrapped is
// the button row's width plus kAlertWrapSlack; the window keeps
// kAlertScreenMargin off the screen's width and height.
constexpr int32 kAlertWrapSlack = 250;
constexpr int32 kAlertScreenMargin = 80;

extern "C" {
// Shows the three-button alert (value type of the message, a DlgValueType:
// 0x35 Pascal string, 0x34 C string, 0x30 the string handle itself); a
// null button text keeps the resource's ("Yes", "No", "Cancel").
// Returns: the button chosen, 1..3; 3 when cancelled (Escape, close box).
int32 ThreeButtonAlert(int32 type, const void *message, ConstPStr button1, ConstPStr button2, ConstPStr button3,
                       int32 defaultButton, int32 h, int32 v);
// Lays the alert out around its message with n (0..3) buttons, items 1..n,
// the message item n + 1: the message at its natural size or, when much
// wider than the buttons' row, wrapped to a pleasing shape, never larger
// than the screen allows; the buttons in a centred row below it; the
// window sized around both (its position is the caller's DlgMove).
void ResizeNButtonAlerts(Dlg dlg, int32 type, const void *message, int32 n);
// The alerts' item callback: a pressed button 1..3 (event 30 with the
// value-changed bit) or a cancel (event 36, counted as button 3) is stored
// at the int32 refcon names and ends the dialog. Returns 0.
int32 AlertDialogProc(WEvent *event, Dlg dlg, intptr_t refcon);
}

// Registers the message alone as run control's dialog of the reset wait,
// with the wait's event pass. ShellInstallEngineHooks calls it.
void ShellInstallResetDialog();
// Registers the alerts as the loader's shell services and as the
// application's one-button alert. ShellInstallEngineHooks calls it.
void ShellInstallAlerts();
