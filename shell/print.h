// The print manager: print records (the 152-byte page description a VI
// keeps as its 'PRT ' resource), their defaults and validation, the page
// setup and print dialogs, and print jobs that draw pages into one
// PostScript file (or, in standard mode, into X window dump files passed
// through the converter "xpr") and hand the result to the print command.
// Used by start-up (PInit), the loader (PLoadInfo), the panel print layout
// and the print commands of VIs. User-interface thread only.
//
// A print record handle holds the record in its stored, big-endian form
// (PrintRecord, graphics/psdraw.h), the form the PostScript page reads.
//
// A job: POpen, PValidate, optionally PJobDialog, POpenWind, then per page
// POpenPage, drawing, PClosePage, then PCloseWind and PClose. Once a print
// error is pending (gPError) every step does nothing but PCloseWind, which
// always cleans up: no file of a job outlives it.
#pragma once

#include "graphics/psdraw.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"
#include "windows/windupdate.h"
#include "graphics/drawwind.h"

// Print errors (their texts are those of the error list).
constexpr MgErr kPrintErrAborted = 29;     // an external command failed
constexpr MgErr kPrintErrBadRecord = 30;   // no record given
constexpr MgErr kPrintErrMemory = 33;      // no print window

// The page setup and print dialogs.
constexpr int32 kPageSetupDialogId = 2600;
constexpr int32 kPrintDialogId = 2401;

// The print record's layout version.
constexpr int32 kPrintRecordVersion = 4;

// The paper sizes of the page setup dialog's ring, in its order.
constexpr int32 kPaperCount = 7;

// The process-wide printer settings of the run.
struct PrinterSettings {
    int32 orientation;  // 0 portrait, 1 landscape
    int32 paper;        // index of the paper table
    int32 vRes, hRes;   // dots per inch, 72
    Rect printable;     // device units
};

extern "C" {
// The window of the job in progress; null between jobs.
extern WindHandle gPrWind;
// gPError (graphics/psdraw.h) is the pending print error.

// The settings (orientation, paper and printable rectangle; the command and
// the converter's options are read with PInit).
PrinterSettings *PSettings(void);

// The printable rectangle of paper (0 to kPaperCount - 1) in the
// orientation: an inch of each paper dimension left off, truncated to
// points.
Rect PPrintableRect(int32 paper, int32 orientation);

// Start-up: reads "print.command" (default "lpr") and "print.xprOptions"
// (default empty), and sets portrait Letter.
// Returns: mgNoErr.
MgErr PInit(void);
// Shut-down: forgets the command and options.
void PUnInit(void);

// Starts using the manager with the resource file of the dialogs; clears
// gPError. Returns: mgNoErr. PClose does nothing.
MgErr POpen(int32 unused, RsrcFileRefnum dialogs);
void PClose(void);

// A new record (cleared, version 4, the settings' orientation, the margins
// of the preferences when "useMargins" is on), validated.
// Returns: the record; null when memory fails (gPError then 30).
UHandle PDefault(void);
// Fills the record's page geometry from the settings and its margins (else
// the preferences' margins).
// Returns: 1 when it updated the record; 0 when a print error is pending or
// record is null (which sets gPError to 30).
int32 PValidate(UHandle record);

// The page setup dialog (paper, orientation, print command). On OK the
// settings change and "print.command" is written to the preferences.
// Returns: 1 when confirmed, else 0.
int32 PStyleDialog(UHandle record);
// The print dialog (all pages or a range). Returns: 1 for "Print", else 0.
int32 PJobDialog(UHandle record);
void UpdatePageRange(UHandle record);

// Opens the job's invisible print window as the current port (the previous
// one kept in *saved) and, in PostScript mode, the job's page file.
// Returns: the window; null with gPError set when it cannot be made.
WindHandle POpenWind(UHandle record, int32 unused, WPortSave *saved);
// Ends the job: runs the converter and the print command when no error is
// pending, removes every file of the job, restores the port and destroys
// the window. Sets gPError to 29 when a command fails.
void PCloseWind(UHandle record, WPortSave *saved);
// One page: while it is open the record's page rectangle holds the page
// size in points.
void POpenPage(UHandle record);
void PClosePage(UHandle record);

// The print record stored with a VI (resource 'PRT ' of id), brought up to
// version 4. Returns: the record (the caller owns it); null when there is
// none, memory fails or the stored record is malformed.
UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32 viVersion);
// Frees a VI's print record (null allowed).
void PDispose(UHandle record);

// Printer devices do not exist here: both answer mgErrNotSupported.
MgErr SetPrinterDC(UHandle device);
MgErr SetDefaultPrinter(void);
UHandle RestoreOldHDC(UHandle device);
}

// Registers PLoadInfo with the loader and PDispose with the engine.
void ShellInstallPrinting(void);
