// The import of VI strings: a tagged text file (objects/vistrings.h) read
// into a VI in memory, its title, help, run-time menu and description set
// and its panel objects made to read their own elements; errors and
// warnings reported in an alert and appended to a report file. The body of
// the VI transaction kActImportStrings and of the VI server's "Import VI
// Strings" method.
#pragma once

#include <string>

#include "objects/vistrings.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"

// The list of the import's texts in the application resource file, and its
// items: report headings, messages, the alerts of file failures; the error
// texts are items kVISItemErrorBase + type (types 1-9) and
// kVISItemErrorBase - 2 + type (types 12-19).
constexpr int32 kVISStringsID = 19001;
enum : int32 {
    kVISItemHeadError = 1,      // VI name (Pascal), file (C string)
    kVISItemHeadWarnings = 2,   // warning count (int32), VI name, file
    kVISItemObjectError = 3,    // object name, error text, line, context (Pascal, Pascal, int32, Pascal)
    kVISItemVIError = 4,        // error text, line, context
    kVISItemVersionWarning = 5, // VI version, file version (Pascal texts)
    kVISItemNoVersionWarning = 6, // VI version, the file naming none
    kVISItemAttrWarning = 7,    // object name, line, context
    kVISItemHeadClean = 8,      // VI name, file
    kVISItemReadFailed = 15,
    kVISItemReportFailed = 16,
    kVISItemErrorBase = 16,
};

// The most characters of the file an error or warning shows.
constexpr int32 kVISContextLen = 60;

extern "C" {
// Applies the strings file to vi: only standard, global and control VIs that
// are not running (else 0 at once, nothing touched). With showAlerts an
// error, or the warnings, show in an alert; with a report path other than
// the strings file, a report is appended to it (created when missing).
// Returns: 0; 42 when the text had an error (what was applied before it
// stays); 2 when memory ran out in the panel objects; the file manager's
// error of the strings file (nothing imported, no report) or of the report
// file (the import applied); the panel's load error; 1 when the VI has no
// panel.
// Side effects: the VI's custom title, help path and tag, run-time menu
// kind and path, description and panel texts; the VI is reported modified
// when a VI-level value changed.
int32 ImportVIStrings(UHandle vi, FPath strings, uint8 showAlerts, FPath report);
// Commits the panel's pending text entry and runs ImportVIStrings as the
// VI transaction kActImportStrings (the VI marked busy while it runs).
// Returns: 1 when the VI's panel cannot be had; else ImportVIStrings'
// result.
int32 DoImportVIStrings(UHandle vi, FPath strings, int32 showAlerts, FPath report);
}

// The error message of the status (item kVISItemObjectError with the
// object's printable name from heap when the error has an object, else
// kVISItemVIError), with up to kVISContextLen characters of text from the
// error's position, into out (a Pascal string).
void VISFormatError(const VISStatus *status, ObjHeap heap, LStrHandle text, PStr out);
// The warning lines of the status, in the order recorded (at most
// kVISMaxWarnings): the version warning with vi's version and the file's,
// each unknown attribute with its object's printable name, line and
// context.
std::string VISFormatErrorList(const VISStatus *status, UHandle vi, ObjHeap heap, LStrHandle text);

// Registers the import as the VI transaction's body and as the
// application's importVIStrings. ShellInstallEngineHooks calls it.
void ShellInstallVIStrings();
