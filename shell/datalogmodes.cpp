// The log path checked before a run that logs at completion, and the alert
// when it cannot be used; entering and leaving retrieval over the datalog's
// files (shell/datalog.h).
#include "shell/datalogmodes.h"

#include "exec/datalogmode.h"
#include "exec/exechooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/virecbits.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "shell/datalog.h"
#include "shell/statepnl.h"

namespace {

// Takes a VI's panel into and out of retrieval over its log file, rebinds the VI to another log
// file, and checks the log path on request. The retrieve flag in the execution flags says which
// state the VI is in. Entering opens the file, makes one delete mark per record and saves the
// panel flags before it shows a record; leaving undoes those steps. Rebinding swaps the file with
// retrieval still on, and takes the leaving route when no file can be used. The datalog record
// carries the path and record count; the retrieve record carries the current number, the marks and
// the saved flags.
enum : int32 { kLogCannotBeUsedItem = 2, kLogBindFailedItem = 4, kLogFileIsItem = 9, kNoLogFileItem = 10 };
// Items of the retrieval alerts.
enum : int32 {
    // Items 1 and 2 are formats with a place for a detail sentence, 4, 5 and 7 are details that
    // fit there, and 6 is a question shown alone.
    kCannotRetrieveItem = 1,
    kCannotRebindItem = 2,
    kCannotOpenItem = 4,
    kNoRecordsItem = 5,
    kDeleteMarkedItem = 6,
    kWrongTypeItem = 7,
};
// The buttons of a confirmation: item 2 confirms, item 1 cancels.
constexpr int32 kConfirmButtonsID = 14535;
// The panel kind shown while retrieving.
constexpr uint16 kRetrieveKind = 8;

// The path returned still belongs to the datalog record, so callers must not dispose it. Null when
// the VI has no such record.
FPath LogPath(UHandle vi) {
    UHandle h = VIRec(vi)->datalogRec.get();
    return h ? reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*h)->logPath.get()) : nullptr;
}

// Builds the text in two steps: first a detail sentence, with the path when it is valid, then the
// main sentence, which takes the VI's name and that detail.
void AlertUnusableLog(UHandle vi) {
    uint8 format[256], detail[256], message[256];
    FPath path = LogPath(vi);
    if (FIsAPath(path)) {
        AppIndString(kDatalogLoggingStringsID, kLogFileIsItem, "Its log file is %z.", format);
        PPrintfp(detail, format, path);
    } else {
        AppIndString(kDatalogLoggingStringsID, kNoLogFileItem, "It has no log file.", detail);
    }
    AppIndString(kDatalogLoggingStringsID, kLogCannotBeUsedItem, "The log file of VI \"%p\" cannot be used.  %p",
                 format);
    PPrintfp(message, format, VIGetName(vi), detail);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// The result points into the handle's block, so take it again after calls that may replace or move
// the record. Null when the VI has none.
VIDatalogRecord *DatalogRec(UHandle vi) {
    UHandle h = VIRec(vi)->datalogRec.get();
    return h ? reinterpret_cast<VIDatalogRecord *>(*h) : nullptr;
}

VIRetrieveRecord *RetrieveRec(UHandle vi) {
    UHandle h = VIRec(vi)->retrieveRec.get();
    return h ? reinterpret_cast<VIRetrieveRecord *>(*h) : nullptr;
}

bool InRetrieveMode(UHandle vi) { return (VIGetExecFlags(vi) & kVIExecRetrieveMode) != 0; }

// The texts of the alerts below, standing in when the program's resources
// lack them.
const char *AlertText(int32 id, int32 item) {
    if (id == kDatalogRetrieveStringsID) {
        switch (item) {
            case kCannotRetrieveItem: return "Cannot enter interactive retrieval mode.  %p";
            case kCannotRebindItem: return "Exiting interactive retrieval mode.  %p";
            case kCannotOpenItem: return "The VI's log file could not be opened.";
            case kNoRecordsItem: return "The VI's log file has no records.";
            case kWrongTypeItem: return "The data in the VI's log file is incompatible with the VI's front panel.";
            // The delete question also ends up here, because ClearVIRetrieve supplies its own text
            // for it.
            default: return "";
        }
    }
    if (id == kDatalogLoggingStringsID && item == kLogBindFailedItem)
        return "The chosen log file could not be opened; the previous one is kept.";
    return "";
}

// An alert of the given strings: item `item`, whose format takes the text
// of item `detail`.
void AlertWithDetail(int32 id, int32 item, int32 detail) {
    uint8 format[256], text[256], message[256];
    AppIndString(id, detail, AlertText(id, detail), text);
    AppIndString(id, item, AlertText(id, item), format);
    PPrintfp(message, format, text);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// Reads the record count of the open log file into the datalog record.
int32 RefreshRecordCount(UHandle vi) {
    // The return value only tells whether the file had to be opened; the count itself is read from
    // the record afterwards.
    UpdateNumLogs(vi);
    VIDatalogRecord *log = DatalogRec(vi);
    return log ? int32(log->recordCount) : 0;
}

// A zeroed delete mark per record, in place of the old marks; false when
// they cannot be made (no marks then).
bool RenewDeleteMarks(UHandle vi, int32 count) {
    VIRetrieveRecord *r = RetrieveRec(vi);
    if (!r) return false;
    UHandle old = r->deleteMarks.get();
    // The field is emptied before the disposal, so the record never refers to a handle that is
    // gone.
    r->deleteMarks = nullptr;
    if (old) AZDisposeHandle(old);
    UHandle marks = AZNewHClr(count > 0 ? count : 0);
    // The record is looked up again because the allocation may have moved it.
    r = RetrieveRec(vi);
    r->deleteMarks = marks;
    return marks != nullptr;
}

// Opens the log file for retrieval. Returns its record count, or -1 after
// the alert of a file that cannot be opened (item `item` of the retrieval
// strings) or holds no records (closed again).
int32 OpenForRetrieval(UHandle vi, int32 item) {
    // With create at 0 a missing file is not made, and with noCheck at 0 the path is checked
    // first, which may ask the user.
    const MgErr err = OpenLogFile(vi, 0, 0);
    if (err != mgNoErr) {
        AlertWithDetail(kDatalogRetrieveStringsID, item, err == mgErrDatalogType ? kWrongTypeItem : kCannotOpenItem);
        return -1;
    }
    const int32 count = RefreshRecordCount(vi);
    // A failed count also gives 0, so it is reported as a file without records. Callers therefore
    // get either -1 or at least 1.
    if (count <= 0) {
        AlertWithDetail(kDatalogRetrieveStringsID, item, kNoRecordsItem);
        CloseLogFile(vi);
        return -1;
    }
    return count;
}

}  // namespace

extern "C" void SetVIRetrieve(UHandle vi) {
    // A second entry must stop here: it would save the retrieval kind as the panel flags to
    // restore on leaving.
    if (!vi || InRetrieveMode(vi) || !RetrieveRec(vi) || !DatalogRec(vi)) return;
    UHandle panel = GetFPHeap(vi);
    if (!panel || !PanelHdrExt(panel)) return;
    // The file and the marks come before any change to the flags or panel, so a failure up to
    // there leaves the VI in its former mode.
    const int32 count = OpenForRetrieval(vi, kCannotRetrieveItem);
    if (count < 0) return;
    if (!RenewDeleteMarks(vi, count)) {
        CloseLogFile(vi);
        return;
    }
    gPanelServices.fpEndTextEdit(panel);
    VISetExecFlags(vi, VIGetExecFlags(vi) | kVIExecRetrieveMode);
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    // Kept for ClearVIRetrieve. Going through uint16 preserves the bit pattern: flags of -32768
    // become 32768 here and convert back to -32768 on restoring.
    RetrieveRec(vi)->word16 = int32(uint16(ext->panelFlags));
    ext->panelFlags = int16(kRetrieveKind);
    gPanelServices.heapApplyWindowStyle(panel);
    gPanelServices.panelUpdateWindow(panel);
    SetupRetrieveText(reinterpret_cast<WindHandle>(PanelWindow(panel)), vi);
    VIRetrieveRecord *r = RetrieveRec(vi);
    // A number left from an earlier session may not fit this file: with 5 records, a current of 5
    // goes back to 0, the first record.
    if (int32(r->current) >= count || int32(r->current) < 0) r->current = 0;
    // Balanced by VIReservable at the end of ClearVIRetrieve.
    VINotReservable(vi);
    RetrieveRun(vi);
}

extern "C" void ClearVIRetrieve(UHandle vi) {
    if (!vi || !InRetrieveMode(vi)) return;
    if (AnyRunsToDelete(vi)) {
        uint8 message[256], yes[256], no[256];
        AppIndString(kDatalogRetrieveStringsID, kDeleteMarkedItem,
                     "Delete the records marked for deletion from the VI's log file?", message);
        AppIndString(kConfirmButtonsID, 2, "Yes", yes);
        AppIndString(kConfirmButtonsID, 1, "No", no);
        // The purge has to run while the retrieve flag is set and the marks exist, since PurgeData
        // refuses to work outside retrieval. Its result is not examined, so leaving goes on even
        // when the purge fails.
        if (TwoButtonAlert(kAlertPStr, message, yes, no, 1, kAlertCentre, kAlertCentre))
            PurgeData(vi);
    }
    VISetExecFlags(vi, VIGetExecFlags(vi) & ~kVIExecRetrieveMode);
    RemoveRetrieveText(vi);
    CloseLogFile(vi);
    if (VIRetrieveRecord *r = RetrieveRec(vi)) {
        UHandle marks = r->deleteMarks.get();
        r->deleteMarks = nullptr;
        if (marks) AZDisposeHandle(marks);
    }
    if (UHandle panel = VIGetPanelHeap(vi)) {
        if (ObjHeapHdrExtension *ext = PanelHdrExt(panel)) {
            if (VIRetrieveRecord *r = RetrieveRec(vi)) ext->panelFlags = int16(uint16(int32(r->word16)));
            gPanelServices.heapApplyWindowStyle(panel);
            gPanelServices.setHeapMenu(panel);
        }
    }
    VIReservable(vi);
}

extern "C" void BindLogFile(UHandle vi) {
    VIDatalogRecord *log = vi ? DatalogRec(vi) : nullptr;
    if (!log) return;
    // The path in force before the user's choice, put back when the new
    // one cannot be opened.
    FPath old = reinterpret_cast<FPath>(log->logPath.get());
    // Turns old into a copy of its own, which each exit below disposes. If copying fails, old is
    // null and there is no path to go back to.
    if (old && FPathToPath(&old) != mgNoErr) old = nullptr;
    const bool retrieving = InRetrieveMode(vi);
    // The open file belongs to the path about to be replaced, so it is closed before the user
    // chooses.
    if (retrieving) CloseLogFile(vi);
    if (CheckDatalogPath(vi, 1, 1, 1, 1) != mgNoErr) {
        DBPrintf("BindLogFile: the chosen log file cannot be used");
        // No new path was accepted, so retrieval resumes on the path still in the record.
        if (retrieving && OpenLogFile(vi, 0, 0) == mgNoErr) RefreshRecordCount(vi);
        if (old) FDisposePath(old);
        return;
    }
    if (!retrieving) {
        RefreshRecordCount(vi);
        if (old) FDisposePath(old);
        return;
    }
    const int32 current = int32(RetrieveRec(vi)->current);
    MgErr err = OpenLogFile(vi, 0, 0);
    if (err != mgNoErr) {
        AlertWithDetail(kDatalogLoggingStringsID, kLogBindFailedItem, kLogFileIsItem);
        if (old) {
            log = DatalogRec(vi);
            FPath now = reinterpret_cast<FPath>(log->logPath.get());
            // err becomes mgNoErr only if the old path is both copied back and opened; otherwise
            // the test below ends retrieval.
            if (now && FPathCpy(now, old) == mgNoErr) err = OpenLogFile(vi, 0, 0);
        }
        if (err != mgNoErr) {
            if (old) FDisposePath(old);
            ClearVIRetrieve(vi);
            return;
        }
    }
    if (old) FDisposePath(old);
    const int32 count = RefreshRecordCount(vi);
    // The old marks were sized for the previous file, so they are replaced even when the former
    // log was reopened.
    if (count <= 0 || !RenewDeleteMarks(vi, count)) {
        AlertWithDetail(kDatalogRetrieveStringsID, kCannotRebindItem, kNoRecordsItem);
        ClearVIRetrieve(vi);
        return;
    }
    RefreshRetrievePanel(vi, current);
}

extern "C" void RefreshRetrievePanel(UHandle vi, int32 n) {
    VIRetrieveRecord *r = vi ? RetrieveRec(vi) : nullptr;
    VIDatalogRecord *log = vi ? DatalogRec(vi) : nullptr;
    if (!r || !log) return;
    const int32 count = int32(log->recordCount);
    // Clamps to the last record, then to 0: with 5 records, 7 gives 4 and -2 gives 0; with no
    // records, the -1 from count - 1 also becomes 0.
    r->current = n >= count ? count - 1 : n;
    if (int32(r->current) < 0) r->current = 0;
    if (UHandle panel = VIGetPanelHeap(vi)) gPanelServices.drawStateButtons(panel);
    // The record shown is the one the box names: it is given the number first.
    if (RetrieveText(vi)) SetRunNum(vi, int32(r->current));
    RetrieveRun(vi);
}

// Returns 0 when the path is usable or vi is null, and 1 when it is not. A file that does not
// exist yet is accepted, as mustExist is 0. When interactive is 0 the user is neither asked nor
// alerted.
extern "C" int32 ShellPrepareLogPath(UHandle vi, int32 interactive) {
    if (!vi || CheckDatalogPath(vi, 0, 0, 0, interactive) == mgNoErr) return 0;
    if (interactive) AlertUnusableLog(vi);
    return 1;
}

// Registers just the path check and the leaving of retrieval; the other entry points here are not
// handed over through these tables.
extern "C" void ShellInstallDatalogModes(void) {
    ShellServices services{};
    services.prepareLogPath = ShellPrepareLogPath;
    ShellSetHooks(services);
    PanelServices panel{};
    panel.clearVIRetrieve = ClearVIRetrieve;
    PanelSetHooks(panel);
}
