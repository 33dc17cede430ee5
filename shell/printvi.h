// The commands that print a VI: page setup and Print Window of the VI
// window's menu, the printout of a front panel after a run or at opening,
// the VI server's print-panel method, and its get-panel-image method, which
// renders a front panel into pixel data instead of paper. Each print
// command sets up a printout for the VI (its print record validated or
// made), runs the print manager's dialog and job, and loops over the pages
// of the panel's layout. User-interface thread only.
#pragma once

#include "graphics/drawwind.h"
#include "platform/manager.h"
#include "platform/qbrect.h"

extern "C" {
// The page setup command. Returns: the print error (0 for a null VI).
MgErr PageSetup(UHandle vi, WindHandle window);
// The Print Window command: the print dialog, then the VI's panel (the
// panel alone when window shows it); errors are shown, not returned.
// Returns: 0. mode must be 0.
MgErr PrintWindow(UHandle vi, WindHandle window, int32 mode);
// Prints the VI's front panel: all its objects, or its visible area; with
// ask the print dialog first (cancelling it gives mgErrCancelled). device
// (a platform printer) is not supported: SetPrinterDC answers for it.
// Returns: the print error.
MgErr VIDataPrint(UHandle vi, WindHandle window, int32 visibleOnly, UHandle device, int32 ask);
// Prints the VI's panel, all of it or its visible area.
// Returns: mgErrArg for a null VI; the error of loading its panel; else
// VIDataPrint's.
MgErr VIPrintPanel(UHandle vi, int32 entirePanel);
// Renders the VI's panel (all its objects, or its visible area) at *depth
// (1, 4, 8, 16, 24 or 32; any other becomes 8, written back) into *pixels
// (a 1-D uint8 DS array, made or resized; rows of 3 x width bytes at depth
// 24) and, when colors is given, the colour table *colors (1-D uint32:
// 2, 16 or 256 entries at depths 1, 4 and 8, none above); *bounds (when
// given) {0, 0, height, width}.
// Returns: mgNoErr; mgErrArg for a null VI; the panel's load error; the
// image manager's and the array resizing's errors. A zero data size leaves
// the arrays as they were.
MgErr VIGetPanelImage(UHandle vi, int32 *depth, int32 wholePanel, UHandle *pixels, UHandle *colors, Rect *bounds);
// The modification time of the VI's file (seconds since 1904), else of its
// library member, else now.
uint32 LastVIModDate(UHandle vi);
// Run-time routines that do nothing here.
MgErr VIPrintPanelToPrinter(UHandle vi, int32 entirePanel);
intptr_t ProfileGlobalMem(intptr_t arg);
intptr_t ProfileStopStartAccum(intptr_t arg);
}

// The pages a job prints of a layout of pages pages: all of them when the
// record says so (the first written back), else its range limited to them
// (both written back); pages are numbered from 1.
void PrintPageRange(UHandle record, int32 pages, int32 *first, int32 *last);

// Registers the VI printing commands: the engine's printout at completion,
// and the VI server's print-panel and panel-image methods.
void ShellInstallPrintVI(void);
