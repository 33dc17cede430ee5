// The application shell's services that loading VIs and their code asks
// for, until the shell is built: the load progress procedure, alerts, the
// file dialog, the preferences dialog, the VI search path and the special
// folders. Each stand-in answers through a replaceable script (tests set one)
// whose default is what an unattended load needs: go on, the default button,
// a cancelled dialog. Every call is also recorded (PanelCallCount).
// User-interface thread only.
#pragma once

#include "exec/execrecords.h"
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

// The kinds of progress reports.
enum : int32 { kProgressLoading = 1, kProgressSearching = 2 };

// Alert value type of a Pascal-string message; the centring position.
constexpr int32 kAlertPStr = 53;
constexpr int32 kAlertCentre = -32768;

// The file dialog's answers besides an error.
constexpr MgErr kFileDialogCancelled = 43;

// The message lists of loading in the application resource file: file-dialog
// prompts, the refusals of a chosen file of the wrong kind, the search and
// progress texts, the load alerts, and the "No" / "Yes" button pair.
constexpr int32 kFilePromptsID = 11501;
constexpr int32 kWrongFileKindID = 299;
constexpr int32 kLoadMessagesID = 15000;
constexpr int32 kLoadAlertsID = 14545;
constexpr int32 kNoYesButtonsID = 14535;

// The installed progress procedure: (what, name or null, path or null,
// kind, record) -> decision.
typedef int32 (*LoadProgressProc)(int32 what, ConstPStr name, FPath path, uint32 kind, void *record);

// Scripts that tests set (null restores the default). Alerts get the
// message as formatted text.
struct LoadShellScript {
    // Default: records the text, nothing else.
    void (*oneButtonAlert)(ConstPStr message);
    // Default: the default button (true for button 1).
    bool (*twoButtonAlert)(ConstPStr message, int32 defaultButton);
    // Default: the default button.
    int32 (*threeButtonAlert)(ConstPStr message, int32 defaultButton);
    // Default: kFileDialogCancelled. A chosen file goes into path (and name
    // when given).
    MgErr (*fileDialog)(ConstPStr prompt, FPath path, PStr name, int32 flags, int32 typeFilter);
    // Default: records the folder.
    void (*preferencesDialog)(int32 page, FPath folder);
};

extern "C" {
extern LoadShellScript gLoadShellScript;

// Installs the single progress procedure. Returns false when one is
// installed already (nothing changes).
bool InstallProgressProc(LoadProgressProc proc, void *record);
// Removes the installed procedure; returns its record (null when none).
void *ReleaseProgressProc(void);
// Call the installed procedure with kProgressLoading or kProgressSearching.
// Returns: its decision; 1 when none is installed.
int32 LoadProgress(ConstPStr name, FPath path, uint32 kind);
int32 SearchProgress(ConstPStr name, FPath path, uint32 kind);

// Modal alerts (valueType kAlertPStr: message is a Pascal string; null
// button texts keep "OK", "Cancel", "Yes", "No").
void OneButtonAlert(int32 valueType, const void *message, ConstPStr button, int32 h, int32 v);
// Returns: true when button 1 was chosen.
bool TwoButtonAlert(int32 valueType, const void *message, ConstPStr button1, ConstPStr button2,
                    int32 defaultButton, int32 h, int32 v);
// Returns: the chosen button, 1..3.
int32 ThreeButtonAlert(int32 valueType, const void *message, ConstPStr button1, ConstPStr button2,
                       ConstPStr button3, int32 defaultButton, int32 h, int32 v);
// The file dialog. path: in the start folder or file, out the choice; name:
// in the default name, out the chosen name (may be null).
// Returns: mgNoErr chosen; kFileDialogCancelled; another error.
MgErr FileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern,
                 int32 flags, int32 reserved, void *filterProc, void *filterData, int32 typeFilter);
// The preferences dialog opened with a folder to add to the VI search path.
void PreferencesDialog(int32 page, FPath folder);

// The VI search path: the entries in order (paths owned by the list). The
// default list is "<topvi>/*", "<foundvi>", "<vilib>/*", "<userlib>/*",
// "<instrlib>/*".
int32 VISearchPathCount(void);
FPath VISearchPathAt(int32 index);
// Replaces the list by copies of count paths (0 empties it) and sets
// gFoundVIPathIndex and gFoundVIStar from it. Returns: mgNoErr; mgErrMemFull
// (the old list stays).
MgErr SetVISearchPath(const FPath *paths, int32 count);
// Restores the default list.
MgErr ResetVISearchPath(void);

// The folder a special-folder name ("<vilib>", "<userlib>", "<instrlib>")
// stands for (a copy is kept); null forgets it. "<topvi>" is
// gTopLevelVIPath. Returns: mgNoErr; mgErrArg for a null or empty name or
// one over 31 characters; mgErrMemFull (nothing changes).
MgErr SetSpecialFolder(ConstPStr pseudoName, FPath folder);
// The "control.lib" folder: the configured one (SetSpecialFolder of
// "<ctrllib>"), else the library folder ("<lib>") plus "control.lib".
// Returns: mgNoErr; mgErrFileNotFound when neither is known; mgErrMemFull.
MgErr FCtrlLibDir(FPath path);
}
