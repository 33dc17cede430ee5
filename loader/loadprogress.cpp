// The single load progress procedure slot, and the progress procedure of a
// top-level load with its record and its dialog.
#include "loader/loadprogress.h"

#include <initializer_list>

#include "exec/exechooks.h"
#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "platform/qbdebug.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"

namespace {

// A non-null procedure is the only mark that the slot is taken; the record may be null even then.
ProgressProcPtr gProgressProc = nullptr;
void *gProgressRecord = nullptr;

}  // namespace

bool InstallProgressProc(ProgressProcPtr proc, void *record) {
    if (gProgressProc) return false;
    gProgressProc = proc;
    gProgressRecord = record;
    return true;
}

// The record has to be read before the slot is cleared. It is handed back, not freed, so it stays
// the installer's to deal with.
void *ReleaseProgressProc(void) {
    void *record = gProgressProc ? gProgressRecord : nullptr;
    gProgressProc = nullptr;
    gProgressRecord = nullptr;
    return record;
}

// The 1 given without a procedure is not kLoadGoOn (-1), so a caller's test for one does not catch
// the other.
int32 LoadProgress(ConstPStr name, FPath path, uint32 kind) {
    if (!gProgressProc) return 1;
    return gProgressProc(kProgressLoading, name, path, kind, gProgressRecord);
}

int32 SearchProgress(ConstPStr name, FPath path, uint32 kind) {
    if (!gProgressProc) return 1;
    return gProgressProc(kProgressSearching, name, path, kind, gProgressRecord);
}

// ---- The progress procedure of a top-level load ----

namespace {

constexpr char kDBSource[] = "loadprogress.cpp";

// The message list of loading and its items used here.
enum : int32 {
    kMsgOpenWithout = 3,
    kMsgYes = 4,
    kMsgNo = 5,
    kMsgContinue = 6,
    kMsgIgnoreControl = 7,
    kMsgIgnoreQBSB = 8,
    kMsgIgnoreSubVI = 9,
    kMsgIgnoreLibrary = 10,
    kMsgLoadedCount = 11,
};
// The three-button alert's buttons.
enum : int32 { kAskYes = 1, kAskNo = 2, kAskContinue = 3 };
// An item's state.
constexpr int32 kItemEnabled = 0, kItemGreyed = 2;

// One static record is enough because the slot admits a single procedure at a time. It keeps its
// contents after the load ends, until the next installation.
LoadProgressRecord gRecord{};

void LoadMessage(int32 index, const char *builtIn, PStr out) { AppIndString(kLoadMessagesID, index, builtIn, out); }

void IgnoreText(uint32 fileKind, PStr out) {
    switch (fileKind) {
        case kRsrcKindQBCC:
            return LoadMessage(kMsgIgnoreControl, "Ignore Control", out);
        case kRsrcKindQBSB:
            return LoadMessage(kMsgIgnoreQBSB, "Ignore QBSB", out);
        case kRsrcKindXFun:
            return LoadMessage(kMsgIgnoreLibrary, "Ignore Library", out);
        default:
            return LoadMessage(kMsgIgnoreSubVI, "Ignore SubVI", out);
    }
}

// Kinds count from 1 and the table from 0: kind 2 takes kBuiltIn[1], "Searching:". A kind outside
// 1..5 gets an empty built-in text instead of an index past the table.
void ActionText(int32 kind, PStr out) {
    static const char *const kBuiltIn[] = {"Loading:", "Searching:", "Compiling:", "Mass Compiling:", "Saving:"};
    const char *builtIn = kind >= 1 && kind <= 5 ? kBuiltIn[kind - 1] : "";
    AppIndString(kProgressActionsID, kind, builtIn, out);
}

void ShowCount(const LoadProgressRecord *r) {
    uint8 format[256], text[256];
    LoadMessage(kMsgLoadedCount, "%ld Loaded", format);
    PPrintfp(text, format, r->loaded);
    gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemCount, text);
}

void SetSearchItemsState(const LoadProgressRecord *r, int32 state) {
    for (int32 item : {kProgressItemFolder, kProgressItemIgnore, kProgressItemBrowse})
        gLoaderShellServices.dlgGrayControl(r->dialog, item, state);
}

// The dialog's texts for one report that is not skipped.
void UpdateDialog(LoadProgressRecord *r, int32 kind, ConstPStr text, uint32 fileKind) {
    // Leaving a search for another kind changes the action text and greys the search items. A
    // search never changes the action text, so "Loading:" stays up while folders are searched.
    if (kind != kProgressSearching && kind != r->lastKind) {
        uint8 action[256];
        ActionText(kind, action);
        gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemAction, action);
        SetSearchItemsState(r, kItemGreyed);
    }
    if (kind != r->lastKind)
        gLoaderShellServices.dlgGrayControl(r->dialog, kProgressItemStop, kind == 3 ? kItemGreyed : kItemEnabled);
    if (kind == kProgressLoading) {
        gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemCurrent, r->current);
        ShowCount(r);
    } else if (kind == kProgressSearching) {
        gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemFolder, text);
        // On the first search after another kind, count and current item are written again: load
        // reports may have come before the dialog existed or been skipped by the interval, leaving
        // older texts on show.
        if (r->lastKind != kProgressSearching) {
            ShowCount(r);
            gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemCurrent, r->current);
            SetSearchItemsState(r, kItemEnabled);
        }
        // A file kind of 0 leaves the button's title alone, and a repeated kind does not set it
        // again.
        if (fileKind && int32(fileKind) != r->lastFileKind) {
            uint8 ignore[256];
            IgnoreText(fileKind, ignore);
            gLoaderShellServices.dlgSetBoolText(r->dialog, kProgressItemIgnore, ignore);
            r->lastFileKind = int32(fileKind);
        }
    } else {
        DBAssert(kDBSource, __LINE__, "a progress report of an unknown kind");
    }
    // Set only when the dialog was really updated, so skipped reports do not push the next update
    // further away.
    r->lastKind = kind;
    r->lastUpdate = MilliSecs();
}

// The user's decision for a report of kind, with the dialog served.
int32 Decide(LoadProgressRecord *r, int32 kind) {
    gLoaderShellServices.updateWindows();
    // These two answers are final. They return before the reset below, so the user is not asked
    // again for the rest of the load.
    if (r->decision == kLoadStop || r->decision == kLoadOpenWithout) return r->decision;
    // Forgets a press that answered an earlier report; only what LoadProgressDialogHook sets from
    // here on counts.
    r->decision = kLoadGoOn;
    if (r->dialog) {
        // The dialog field is tested on each pass, so the loop also ends when
        // UninstallLoadProgressProc zeroes it while an event is served.
        while (r->dialog && gLoaderShellServices.dlgBoxStep(r->dialog)) {
        }
        gLoaderShellServices.updateWindows();
    }
    int32 decision = r->decision;
    // Ignore and Browse make sense only for a file being searched for, so a load report keeps
    // nothing but Stop, and a report of another kind drops Stop too.
    if (kind == kProgressLoading) {
        if (decision != kLoadStop) decision = kLoadGoOn;
    } else if (kind != kProgressSearching) {
        decision = kLoadGoOn;
    }
    // Stop is confirmed first. If the user chooses to continue, kLoadContinue (0) is returned for
    // this report and the next one starts again from kLoadGoOn.
    if (decision == kLoadStop) decision = AskOpenWithoutMissing(r);
    r->decision = decision;
    return decision;
}

}  // namespace

bool InstallLoadProgressProc(void) {
    // The slot is claimed before the record is touched: a nested load fails here and must not wipe
    // the counts and dialog of the outer load.
    if (!InstallProgressProc(LoadProgressProc, &gRecord)) return false;
    gRecord = LoadProgressRecord{};
    gRecord.decision = kLoadGoOn;
    gRecord.openDelay = -1;
    gRecord.startTime = MilliSecs();
    gRecord.interval = kProgressUpdateInterval;
    // No report has kind -1, so the first update counts as a change of kind and sets every text.
    gRecord.lastKind = -1;
    gRecord.lastFileKind = -1;
    return true;
}

void UninstallLoadProgressProc(bool installed) {
    // Pass what the matching installation returned. A nested load passes false, which leaves the
    // outer load's procedure and dialog in place.
    if (!installed) return;
    ReleaseProgressProc();
    if (gRecord.dialog) {
        const intptr_t dialog = gRecord.dialog;
        // Cleared before the unload, so that nothing running meanwhile finds a dialog that is
        // going away.
        gRecord.dialog = 0;
        gLoaderShellServices.dlgUnload(dialog);
    }
}

int32 LoadProgressProc(int32 what, ConstPStr name, FPath path, uint32 fileKind, void *record) {
    LoadProgressRecord *r = static_cast<LoadProgressRecord *>(record);
    if (!r) return kLoadGoOn;
    if (!name && !path) return Decide(r, what);
    // The first report with a name only supplies the title, even if it is a search. The dialog
    // opens on a later search, so a load that never searches shows none.
    if (!r->topName[0]) {
        if (name) PStrCpy(r->topName, name);
    } else if (!r->dialog && what == kProgressSearching) {
        gLoaderShellServices.closeLaunchQuitWinds();
        OpenLoadProgressDialog(r, what);
    }
    // Counted before the interval test below, so reports that are not displayed still add to the
    // total.
    if (what == kProgressLoading) r->loaded++;
    uint8 text[256] = {0};
    // A usable path is preferred to the name; with neither, the text stays empty.
    if (path && FIsAPath(path) && !FIsEmptyPath(path))
        PPrintf(text, "%z", path);
    else if (name)
        PPrintf(text, "%p", name);
    // The current item is kept even when nothing is displayed, for a later update to show. With
    // the interval at 500 and the last update at 10000, a load report at 10300 skips the texts but
    // still asks Decide; one at 10500 updates them. Searches are not held back. The unsigned
    // difference stays right when the millisecond count wraps.
    if (what != kProgressSearching) {
        PStrCpy(r->current, text);
        if (what == r->lastKind && MilliSecs() - r->lastUpdate < uint32(r->interval)) return Decide(r, what);
    }
    if (!r->dialog) return kLoadGoOn;
    UpdateDialog(r, what, text, fileKind);
    return Decide(r, what);
}

void OpenLoadProgressDialog(LoadProgressRecord *r, int32 kind) {
    r->decision = kLoadGoOn;
    // The record goes along as the refcon, which is how a press reaches the decision. If no dialog
    // is made the field stays 0, and the next search report tries again.
    r->dialog = gLoaderShellServices.dlgLoad(kLoadProgressDlgID, LoadProgressDialogHook, r);
    if (!r->dialog) return;
    gLoaderShellServices.dlgSetTitle(r->dialog, r->topName);
    gLoaderShellServices.dlgMove(r->dialog, kProgressDlgPos, kProgressDlgPos);
    for (int32 item : {kProgressItemCurrent, kProgressItemFolder, kProgressItemAction, kProgressItemCount})
        gLoaderShellServices.dlgDisableTextSelection(r->dialog, item);
    uint8 action[256];
    // A dialog opened by a search is labelled "Loading:", since UpdateDialog sets no action text
    // for searches.
    ActionText(kind == kProgressSearching ? kProgressLoading : kind, action);
    gLoaderShellServices.dlgSetItemText(r->dialog, kProgressItemAction, action);
    gLoaderShellServices.dlgShow(r->dialog);
}

// Only notes the press; Decide reads it once the dialog has been served. Of several presses in one
// round the last one counts.
void LoadProgressDialogHook(void *record, int32 item) {
    LoadProgressRecord *r = static_cast<LoadProgressRecord *>(record);
    if (!r) return;
    switch (item) {
        case kProgressItemIgnore:
            r->decision = kLoadIgnore;
            break;
        case kProgressItemBrowse:
            r->decision = kLoadBrowse;
            break;
        case kProgressItemStop:
            r->decision = kLoadStop;
            break;
        default:
            break;
    }
}

int32 AskOpenWithoutMissing(LoadProgressRecord *r) {
    uint8 format[256], message[256], yes[256], no[256], goOn[256];
    LoadMessage(kMsgOpenWithout, "Some subVIs or controls have not been loaded yet. Do you want to open %p without them?",
                format);
    PPrintfp(message, format, r->topName);
    LoadMessage(kMsgYes, "Yes", yes);
    LoadMessage(kMsgNo, "No", no);
    LoadMessage(kMsgContinue, "Continue Loading", goOn);
    // Yes is the default button, so an alert answered by default opens the VI without the missing
    // items. Any answer other than Yes or No means continue.
    switch (gLoaderShellServices.threeButtonAlert(kAlertPStr, message, yes, no, goOn, kAskYes, kAlertCentre,
                                                  kAlertCentre)) {
        case kAskYes:
            return kLoadOpenWithout;
        case kAskNo:
            return kLoadStop;
        default:
            return kLoadContinue;
    }
}

// The pointer stays valid for the whole run, but the next successful installation resets what it
// points to.
const LoadProgressRecord *LoadProgressState(void) { return &gRecord; }
