// The application shell's services for the layers below: the program's
// version text, the user events the engine posts to the user-interface
// thread and the application state words (word 7 says the system is busy).
#pragma once

#include <cstdint>

#include "platform/manager.h"

// The application state words the layers below read; word 7 is set while the
// system is busy (a VI is active) and cleared when it goes idle.
constexpr int32 kNumAppStateWords = 8;
constexpr int32 kAppStateBusy = 7;

extern "C" {
extern int32 gState[kNumAppStateWords];

// Queues the user event {weUserEvent, window, subCode, a1..a5} on the
// application event queue (WPostEvent: unique 1 drops it when an equal one is
// pending; level 0 any main-loop level, 1 the root loop only, 2 after the
// current nested loop). Returns window; an event that cannot be queued is
// lost with a debug line.
intptr_t PostUserEvent(intptr_t window, int32 subCode, intptr_t a1, intptr_t a2, intptr_t a3,
                       intptr_t a4, intptr_t a5, int32 unique, int32 level);

}

// Sets the platform's version text to the program's version and registers
// the library and temporary folders (shell/folders.h) as the platform's;
// the program calls it before the platform starts.
void ShellInstallPlatformServices();
// Registers PostUserEvent, the busy word (gState[kAppStateBusy]), the
// file-name check, the run-time menu file check and the image manager as
// the engine's hooks, the restart of the window cascade (shell/windplace.h)
// as the engine's news that the test set became empty, the temporary
// code-resource file and the application settings' "ESys.StdNParallel" as
// the engine's shell services, the closed window
// (gClosedWindow) as the port of the panel objects' image questions, the
// preferences "blinkFG", "blinkBG", "flushDrawing" and "fullKeyboardNav" as
// the panels' drawing and keyboard services, the plot and grid pens
// (gPlotPen, gMajorGridPen, gMinorGridPen) as the graphs' pens, the temporary resource file,
// the print records (ShellInstallPrinting), the print list's methods
// (ShellInstallPrintLayout), the VI printing commands and panel images
// (ShellInstallPrintVI) and the special folders
// (ShellInstallLoaderFolders) as the loader's shell services (the folders
// also as the run-time library's), the panel windows
// (FPWindInstallServices), the file dialog of the loader and the run-time
// library's requests (ShellInstallFileDialog), the search for a VI of a launch
// without documents (ShellInstallVIFileChoice), the alerts (ShellInstallAlerts), the
// Preferences dialog (ShellInstallPreferences) and the run-time menu refnums; the program calls it before the engine starts.
void ShellInstallEngineHooks();
