// The answers of a load and the load progress procedure: the codes that
// finding and loading a file give, the single procedure slot that the loader
// reports each load and search to, and the procedure of a top-level load
// that counts the VIs loaded, opens the progress dialog when a search starts
// (through the shell's dialog services, loader/loadhooks.h) and returns the
// user's decision. Used by the loader, the VI file search and the code
// loader. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

// Load result codes and progress decisions.
enum : int32 {
    kLoadNotFound = 0,
    kLoadFoundElsewhere = 1,
    kLoadFoundAsRecorded = 2,
    kLoadIgnore = 3,
    kLoadBrowse = 4,
    kLoadStop = 5,
    kLoadOpenWithout = 6,
};

// The decision of a progress procedure that has none to give: go on.
constexpr int32 kLoadGoOn = -1;

// The kinds of progress reports.
enum : int32 { kProgressLoading = 1, kProgressSearching = 2 };

// A progress procedure: (what, name or null, path or null, kind, record) ->
// decision.
typedef int32 (*ProgressProcPtr)(int32 what, ConstPStr name, FPath path, uint32 kind, void *record);

extern "C" {
// Installs the single progress procedure. Returns false when one is
// installed already (nothing changes).
bool InstallProgressProc(ProgressProcPtr proc, void *record);
// Removes the installed procedure; returns its record (null when none).
void *ReleaseProgressProc(void);
// Call the installed procedure with kProgressLoading or kProgressSearching.
// Returns: its decision; 1 when none is installed.
int32 LoadProgress(ConstPStr name, FPath path, uint32 kind);
int32 SearchProgress(ConstPStr name, FPath path, uint32 kind);
}

// The progress dialog: its resource, its items and the message lists its
// texts come from.
constexpr int32 kLoadProgressDlgID = 6306;
constexpr int32 kProgressActionsID = 318;
enum : int32 {
    kProgressItemCurrent = 1,  // the item being loaded
    kProgressItemFolder = 2,   // the folder being searched
    kProgressItemIgnore = 3,
    kProgressItemBrowse = 4,
    kProgressItemStop = 5,
    kProgressItemAction = 6,   // "Loading:", "Searching:" ...
    kProgressItemCount = 7,    // "%ld Loaded"
};
// Where the dialog opens, and the least time between two updates of the
// same kind.
constexpr int32 kProgressDlgPos = 150;
constexpr int32 kProgressUpdateInterval = 500;
// The decision after "Stop..." when the user chose to go on loading.
constexpr int32 kLoadContinue = 0;

// The record of the top-level load in progress.
struct LoadProgressRecord {
    int32 decision;       // kLoadGoOn, kLoadIgnore .. kLoadOpenWithout, kLoadContinue
    intptr_t dialog;      // 0 until shown
    int32 loaded;         // VIs reported loading
    int32 openDelay;      // -1: the dialog opens with the first search
    uint32 startTime;     // MilliSecs at installation
    uint32 lastUpdate;    // MilliSecs of the last dialog update
    int32 interval;       // least time between two updates of one kind
    int32 lastKind;       // of the last update; -1 none
    int32 lastFileKind;   // shown on the ignore button; -1 none
    uint8 topName[256];   // the first item reported: the top-level VI
    uint8 current[256];   // the item being loaded
};

extern "C" {
// Installs LoadProgressProc with the static record and resets the record.
// Returns: false when a procedure is installed already (a nested load):
// nothing changes.
bool InstallLoadProgressProc(void);
// With installed true: removes the procedure and unloads the dialog when it
// is shown.
void UninstallLoadProgressProc(bool installed);
// The procedure: counts the VIs loaded, opens the dialog on the first search
// after the top-level name is known, updates its texts (at most every
// interval for reports of one kind), lets it serve its events and answers.
// A report without name and path only asks for the decision.
// Returns: kLoadGoOn; for searches kLoadIgnore or kLoadBrowse as pressed;
// after "Stop..." the answer to AskOpenWithoutMissing; a decision of
// kLoadStop or kLoadOpenWithout stays for the rest of the load.
int32 LoadProgressProc(int32 what, ConstPStr name, FPath path, uint32 fileKind, void *record);
// Loads, titles, places and shows the dialog for the first report of kind.
void OpenLoadProgressDialog(LoadProgressRecord *record, int32 kind);
// The dialog's item procedure: Ignore, Browse and Stop set the decision.
void LoadProgressDialogHook(void *record, int32 item);
// Asks whether to open the top-level VI without the items still missing.
// Returns: kLoadOpenWithout (Yes), kLoadStop (No) or kLoadContinue.
int32 AskOpenWithoutMissing(LoadProgressRecord *record);
// The record of the load in progress (the last one when none runs).
const LoadProgressRecord *LoadProgressState(void);
}
