// Front panels in windows: opening a VI's panel in a VI window (or bringing
// it to the front), closing the window and the panel heap, and changing a
// VI's window title, drawing a panel's window again whole, and closing it
// when a run is done. Registered as the engine's panel services
// (openFrontPanel, closeFrontPanel, closeVIWindow, panelUpdateWindow) and as
// the loader's title setter and closePanelWhenDone at the shell's start-up.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qberrors.h"
#include "windows/wind.h"

extern "C" {
// Opens the VI's panel in a window, or brings its window to the front, and
// shows the current values of the data space the panel shows (its ranges
// checked again first when it has a range check); a reserved or running VI
// shows its running state.
// Returns: 1 when the panel is shown; 0 for none, a proxy VI (with a debug
// line), a panel heap that cannot be loaded or a window that cannot be made
// (the data space's window status then off).
int32 OpenFrontPanel(UHandle vi);
// OpenFrontPanel for a VI on the set of VIs in memory only; the open-mode
// hook (fixVIModeOnOpen) runs first when the panel has no window.
// Returns: OpenFrontPanel's result; 0 for a VI not in memory or whose panel
// heap cannot be loaded.
int16 ZoomOpenFrontPanel(int32 unused, UHandle vi);
// Makes the VI window of a panel heap: placed by the panel's saved rectangle
// and position, else at the cascade's next position (which becomes the saved
// position); kept on screen, titled (standard panels), its origin and saved
// panel rectangle set, the panel's style applied; shown when show is
// non-zero. The launch window closes first; the header's window slot takes
// the window. Returns: the window; null when it cannot be made.
WindHandle OpenIWindow(UHandle vi, UHandle panel, int32 show, int32 unused1, int32 unused2, int32 unused3);
// Closes the VI's panel window (CloseVIWindow), then the panel heap when
// nothing keeps it (CloseVIHeap with mode). Nothing without a panel heap.
void CloseFrontPanel(UHandle vi, int32 mode);
// Destroys the panel's window after emptying its selection and text edit;
// the header forgets it; for a front panel the data space's window status
// goes off and the root's idle region is destroyed. A null panel or one
// without a window is left alone.
void CloseVIWindow(UHandle panel, int32 unused);
// Sets the VI's custom title to title (a Pascal string), or clears it for
// null, and retitles its window; *changed (cleared first) becomes 1 when the
// title changed. The same title, or none for none, changes nothing.
// Returns: mgNoErr; mgErrMemFull when the title's handle cannot be made or
// grown (the old title kept).
MgErr ChangeInstrumentTitle(UHandle vi, ConstPStr title, int32 *changed);
// A VI window's title and icon name: the loader's title setter.
void SetVIWindowTitle(UHandle window, ConstPStr title);
// Invalidates the panel's whole window and draws it again at once; nothing
// for a panel without a window.
void UpdatePanelWindow(UHandle panel);
// The run of a VI opened to run and close has stopped: posts a close request
// to its panel's window, which the window serves as the user's; nothing
// without a window. A request that cannot be queued is a debug line.
void ClosePanelWhenDone(UHandle vi);

// Registers the routines above as the engine's panel services and the
// loader's title setter and closePanelWhenDone.
void FPWindInstallServices(void);
}
