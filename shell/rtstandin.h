// The shell's answers to the run-time library and the loader until the
// dialogs are built: the file dialog and the one- and two-button alerts
// (registered as the loader's shell services).
// Tests script the next answers and read what was asked; unscripted, they
// answer as an unattended run: the message on standard error, the default
// button, the dialog cancelled. Dialogs and alerts: user-interface thread;
// the refnum tests: any thread. A file dialog asked for while one is showing
// answers mgErrFileIO (6).
#pragma once

#include <mutex>
#include <vector>

#include "platform/manager.h"
#include "platform/qbpath.h"

// What the last alert was asked.
struct RTAlertRecord {
    int32 buttons;         // 1 or 2
    int32 valueType;       // kAlertPStr or kAlertLStr (loader/loadhooks.h)
    uint8 message[256];    // the message as a Pascal string (cut at 255)
    int32 hasButton1, hasButton2;
    uint8 button1[256], button2[256];
    int32 defaultButton;   // two-button alerts
    int32 h, v;
};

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
// The next two-button alert answers button (1 or 2).
void RTStandInAnswerTwoButton(int32 button);
// Runs proc(arg) once, while the next dialog or alert is showing (the user
// taking time over it while execution goes on).
void RTStandInWhileShowing(void (*proc)(void *arg), void *arg);
// Forgets the scripted answers and every record.
void RTStandInReset(void);

// The dialogs and alerts shown since the last reset, and the last of each
// (null before the first).
int32 RTStandInFileDialogCount(void);
const RTFileDialogRecord *RTStandInLastFileDialog(void);
int32 RTStandInAlertCount(void);
const RTAlertRecord *RTStandInLastAlert(void);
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

// Registers the dialog and alerts as the loader's shell services.
// ShellInstallEngineHooks calls it.
void ShellInstallRTStandIns();
