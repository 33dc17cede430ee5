// The shell's file dialog for the run-time library and the loader until the
// file dialog is built (registered as the loader's shell service).
// Tests script the next answers and read what was asked; unscripted, it
// answers as an unattended run: the dialog cancelled. The dialog:
// user-interface thread; the refnum tests: any thread. A file dialog asked
// for while one is showing answers mgErrFileIO (6).
#pragma once

#include <mutex>
#include <vector>

#include "platform/manager.h"
#include "platform/qbpath.h"

// What the last file dialog was asked.
struct RTFileDialogRecord {
    uint8 prompt[256];
    uint8 name[256];       // the default name (empty when none was given)
    int32 hasPattern;
    uint8 pattern[256];
    int32 flags;
    int32 h, v;
    int32 typeFilter;
    FPath start;           // a copy of the start path; null when none was given
    int32 filterAnswer;    // the filter's answer for the scripted choice; -1 none asked
};

extern "C" {
// The next file dialog answers err; with mgNoErr it chooses a copy of chosen
// (which stays the caller's). Answers are taken in the order scripted.
// Returns: mgNoErr; mgErrMemFull when the copy cannot be made; mgErrArg for
// mgNoErr without a path.
MgErr RTStandInAnswerFileDialog(MgErr err, FPath chosen);
// Runs proc(arg) once, while the next file dialog is showing (the user
// taking time over it while execution goes on).
void RTStandInWhileShowing(void (*proc)(void *arg), void *arg);
// Forgets the scripted answers and every record.
void RTStandInReset(void);

// The file dialogs shown since the last reset, and the last of them (null
// before the first).
int32 RTStandInFileDialogCount(void);
const RTFileDialogRecord *RTStandInLastFileDialog(void);
}

// A set of live refnum values that a stand-in answers for, read from any
// thread. The VI server's stand-in uses it too.
class LiveValueSet {
public:
    void Set(uint32 value, bool live);
    bool Has(uint32 value) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<uint32> values_;
};

// Registers the file dialog as the loader's shell service.
// ShellInstallEngineHooks calls it.
void ShellInstallRTStandIns();
