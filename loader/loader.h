// The VI file loader: one compiled VI, a resource file or a VI-library
// member, read resource by resource into a VI record with its code, data
// space, registered types and (when asked) its front panel, then linked to
// what it refers to and added to the VIs in memory. Also the shared load
// routine of the VI link classes, the top-level entries that return a VI by
// name or open one by path, and the loader's globals. User-interface thread
// only; loads nest (a subVI loads inside its caller's link information).
#pragma once

#include "exec/execrecords.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

// Load error codes (gQBLoadErrorCode); code n is explained by item n of the
// application's load-error list.
enum : int32 {
    kLoadErrNone = 0,
    kLoadErrPanelLinkInfo = 2,   // 'LIfp' missing or malformed
    kLoadErrPanel = 3,           // 'FPHP' missing or not loadable
    kLoadErrVIRecord = 8,        // 'QBIN' or 'RSID' missing or malformed, or the file's date unreadable
    kLoadErrTooNew = 9,          // saved by a newer program
    kLoadErrTooOld = 10,         // older than the oldest version converted
    kLoadErrConnector = 12,      // 'CPTM'
    kLoadErrIcon = 13,
    kLoadErrDSTypeMap = 14,      // 'DSTM'
    kLoadErrDefaults = 15,       // 'DFDS', or the data space cannot be built
    kLoadErrDSLinkInfo = 16,     // 'LIds'
    kLoadErrVILinkInfo = 17,     // 'LIvi'
    kLoadErrExternal = 21,       // a code resource or library function named by 'LIds'
    kLoadErrPlatform = 22,       // code built for another platform
    kLoadErrMemory = 23,         // out of memory, a datalog resource, or a stopped load
    kLoadErrUnknownClass = 26,
    kLoadErrFileChanged = 28,
    kLoadErrTypes = 29,          // type registration, the type heap, the panel's texts
    kLoadErrMenuPath = 31,       // 'RTMP' cannot be resolved
};

// LoadInstrument flags.
constexpr int32 kLoadOpenPanel = 0x1;   // load the front panel and open it
constexpr int32 kLoadToRun = 0x8;       // the VI is opened in order to run

// OpenInstrument flags and its answer when no VI was opened.
constexpr int32 kOpenPrint = 0x2;        // print the panel instead of running the VI
constexpr int32 kOpenProgress = 0x4;     // show the load progress
constexpr int32 kOpenRun = 0x8;          // run even a VI not marked run when opened
constexpr int32 kOpenCloseWhenDone = 0x10;
constexpr int32 kOpenNoVI = 7;

// The program's version and the oldest version it converts, as read at
// start-up from the first words of 'vers' 1 and 'vers' 4 of the application
// resource file; these until then.
constexpr uint32 kProgramBCDVersion = 0x05018000;
constexpr uint32 kOldestCompatBCDVersion = 0x05008008;

extern "C" {
// The load in progress: its load error (saved, cleared and restored by each
// LoadInstrument, so a nested load has its own and the caller's survives),
// and whether a failed load shows no alert (saved and restored likewise).
extern int32 gQBLoadErrorCode;
extern int32 gQBLoadSilentExit;
// BCD versions compared as int32.
extern uint32 gFileBCDVersion;
extern uint32 gOldestCompatVers;

// Reads gFileBCDVersion and gOldestCompatVers from 'vers' 1 and 'vers' 4 of
// the application resource file (the start-up's call).
// Returns: mgNoErr; the resource manager's error of a missing record;
// mgErrArg for a record shorter than its version word. A version not read
// keeps its value.
MgErr ReadProgramVersions(RsrcFileRefnum appRsrcFile);

// Loads the VI of the open file rsrcFile (its VI file or library member,
// fromLibrary telling which) under name. path is the VI's path, taken over:
// the VI keeps it, or it is disposed when the load fails. flags:
// kLoadOpenPanel, kLoadToRun. The file is closed before the VI's references
// are linked (gCurrentVIRf and gCurrentVIPath, which name it, are the
// caller's to set and clear around the call).
// Returns: kLoadFoundAsRecorded (2) loaded; kLoadOpenWithout (6) loaded
// while the user chose to open without missing items; kLoadNotFound (0)
// failed; kLoadStop (5) the user stopped the load (no alert).
// Side effects: *vi (may be null) is the VI, on the set of VIs in memory,
// or null; a failure is printed, shown in the load-error alert unless
// gQBLoadSilentExit is set, and leaves nothing of the VI in memory.
int32 LoadInstrument(FPath path, int32 flags, ConstPStr name, RsrcFileRefnum rsrcFile, UHandle *vi,
                     bool fromLibrary);
// Closes the VI file, forgets it in the VI record (vi may be null) and
// clears gCurrentVIRf and gCurrentVIPath.
void CloseVIRF(UHandle vi, RsrcFileRefnum rsrcFile);
// Records the modification date of the VI's file in the record (a library
// member's from the library's directory) and whether the file (a member's
// library) is read-only (load flag 0x2000). A null path does nothing.
// Returns: mgNoErr; the error of reading the date (the record unchanged).
MgErr RecordVIRsrcModDate(UHandle vi, FPath path);
// The date RecordVIRsrcModDate recorded; 0 for none.
uint32 VIRsrcModDate(UHandle vi);

// Finds the VI or custom control name of kind ('QBIN', 'QBCC' or 'VI* ')
// where linkPath and callerPath say it was, then along the search order,
// and loads it. ownerClass is the class code of the owner whose reference
// asks for it ('NONE' for a top-level open); flags those of LoadInstrument.
// Returns: the find result (kLoadFoundElsewhere, kLoadFoundAsRecorded) when
// it loaded; kLoadNotFound; a progress answer (3..6); or LoadInstrument's
// result when it did not load.
int32 LoadVIByName(ConstPStr name, FPath callerPath, uint32 kind, FPath linkPath, uint32 ownerClass,
                   int32 flags);

// The VI or custom control of that name, loaded from path's search when it
// is not in memory, under the load progress. flags: kLoadOpenPanel opens
// its panel (also of a VI in memory).
// Returns: true and *vi; false (*vi null) when none could be had or the
// user stopped the load.
// Side effects: the folder of path becomes "<topvi>"; a stopped load
// purges what is purgeable.
bool GetInstHandle(ConstPStr name, FPath path, UHandle *vi, int32 flags);
// Opens the VI at path, or one the user chooses when path is null, and runs
// or prints it as its flags and flags ask. path is taken over (disposed).
// Returns: 0 and *vi (may be null); kOpenNoVI (*vi null) when the user
// cancelled, the file is no VI or the load failed (already reported).
int32 OpenInstrument(FPath path, UHandle *vi, int32 flags);
// OpenInstrument on a VI file the user named (path taken over, never null),
// telling why none opened.
// Returns: mgNoErr and *vi (may be null); else *vi is null and the reason:
// CheckVIPath's error (loader/vifind.h) for a path that names no VI file;
// the manager error of a load that failed with one; mgErrFileNotFound for
// any other failed load (also one the user stopped); the error of opening
// the file as a resource file when the loader could not.
// Side effects: why (may be null; a Pascal string) receives the text of the
// reason: the load error's explanation (item n of the application's
// load-error list) for a load that failed with load error n, else empty. A
// failed load has shown its load-error alert, as OpenInstrument's does.
MgErr OpenVIDocument(FPath path, UHandle *vi, int32 flags, PStr why);

// Stored records are kept in their stored form: these return their
// argument.
UHandle StdToVI(UHandle vi);
UHandle StdToTM(UHandle typeMap);
UHandle StdToDLRec(UHandle datalogRecord);
}
