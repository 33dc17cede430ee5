// Datalogging and retrieval: the records of a VI's front panel written to
// and read from its log file, the file chosen, opened, counted, closed and
// purged. Retrieval reads and shows record numbers in the state panel's
// record-number box (shell/statepnl.h).
#include "shell/datalog.h"

#include <cstring>

#include "controls/displayval.h"
#include "exec/dataspace.h"
#include "exec/datalogmode.h"
#include "exec/dcotransfer.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "loader/heapload.h"
#include "loader/loadhooks.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "runtime/fileio.h"
#include "runtime/fileref.h"
#include "shell/datalogmodes.h"
#include "shell/rtmenu_internal.h"
#include "shell/statepnl.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

// The record's descriptor lies behind six header bytes of the description.
constexpr int32 kRecordTDAt = 6;
// A refnum descriptor of a datalog: size, code, refnum kind, then the
// record's descriptor.
constexpr int32 kRefTDHead = 6;
constexpr int32 kRefnumCode = 0x70;

// Items of the logging and retrieval strings used here.
enum : int32 {
    kNoRecordsLeftItem = 3,
    kSelectLogFileItem = 6,
    kUseAnywayItem = 11,
};
enum : int32 { kExitingRetrievalItem = 2, kCannotRetrieveRecordItem = 3 };
// The buttons of a yes-or-no question: item 1 "No", item 2 "Yes".
constexpr int32 kYesNoStringsID = 14535;

// The file dialog's flags: files may be chosen, folders made, navigation;
// kFDMustExist for an existing log; the execution recent-path list.
constexpr int32 kDialogFlagsNew = 74;
constexpr int32 kDialogFlagsExisting = 330;
constexpr int32 kDialogRecentList = 0x400;
// The file-kind filter "Datalogs".
constexpr int32 kDatalogFilter = 132;
constexpr uint32 kDatalogFileType = FourCC("QBDL");

// What a log-path change tells VIDocMod.
constexpr int32 kDocModLogPath = 0x10001000;

// Open mode and deny mode of the log file.
constexpr int32 kOpenReadWrite = 0;
constexpr int32 kOpenReadOnly = 1;
constexpr int32 kDenyWrite = 1;
// Position mode of a record read from the start, and of an append.
constexpr int32 kPosFromStart = 0;
constexpr int32 kPosAtEnd = 2;

VIDatalogRecord *LogRec(UHandle vi) {
    UHandle h = vi ? VIRec(vi)->datalogRec.get() : nullptr;
    return h ? reinterpret_cast<VIDatalogRecord *>(*h) : nullptr;
}

VIRetrieveRecord *RetrRec(UHandle vi) {
    UHandle h = vi ? VIRec(vi)->retrieveRec.get() : nullptr;
    return h ? reinterpret_cast<VIRetrieveRecord *>(*h) : nullptr;
}

FPath LogPath(UHandle vi) {
    VIDatalogRecord *log = LogRec(vi);
    return log ? reinterpret_cast<FPath>(log->logPath.get()) : nullptr;
}

FRefNum LogRefnum(UHandle vi) {
    VIDatalogRecord *log = LogRec(vi);
    return log ? FRefNum(uint32(log->refnum)) : 0;
}

bool LogIsOpen(UHandle vi) {
    const FRefNum ref = LogRefnum(vi);
    return ref != 0 && FIsARefNum(ref);
}

// Where the parts of a record lie: its descriptor, the time stamp's and the
// panel cluster's (each with its offset in the record buffer) and the
// number of logged controls. Read from the VI's description on each use, so
// nothing points into a handle that may move.
struct RecordShape {
    ConstTDPtr record = nullptr;
    ConstTDPtr stamp = nullptr;
    ConstTDPtr panel = nullptr;
    int32 stampAt = 0;
    int32 panelAt = 0;
    int32 controls = 0;
    int32 size = 0;
};

// The shape of the VI's record; controls 0 when the description is not a
// cluster of a time stamp (two uint32) and a panel cluster.
RecordShape ShapeOf(UHandle vi) {
    RecordShape s;
    VIDatalogRecord *log = LogRec(vi);
    UHandle desc = log ? log->recordType.get() : nullptr;
    if (!desc) return s;
    const int32 descSize = AZGetHandleSize(desc);
    if (descSize < kRecordTDAt + 6) return s;
    ConstTDPtr record = *desc + kRecordTDAt;
    const int32 recordSize = TDSize(record);
    if (recordSize < 6 || kRecordTDAt + recordSize > descSize || TDTypeCode(record) != tdCluster ||
        TDReadI16(record, 4) != 2)
        return s;
    ConstTDPtr stamp = NthTDPtr(record, 0);
    ConstTDPtr panel = NthTDPtr(record, 1);
    if (TDTypeCode(stamp) != tdCluster || DataSize(stamp) != 8 || TDTypeCode(panel) != tdCluster) return s;
    s.record = record;
    s.stamp = stamp;
    s.panel = panel;
    s.stampAt = AlignDatum(stamp, 0);
    s.panelAt = AlignDatum(panel, s.stampAt + DataSize(stamp));
    s.controls = TDReadI16(panel, 4);
    s.size = DataSize(record);
    return s;
}

// The record buffer, at least the record's size.
// Returns: its address; null when it cannot be had.
UPtr RecordBuffer(UHandle vi, const RecordShape &s) {
    VIDatalogRecord *log = LogRec(vi);
    UHandle buf = log ? log->dataBuffer.get() : nullptr;
    if (!buf) {
        buf = AZNewHClr(s.size);
        if (!buf) return nullptr;
        LogRec(vi)->dataBuffer = buf;
    } else if (AZGetHandleSize(buf) < s.size && AZSetHSzClr(buf, s.size) != mgNoErr) {
        return nullptr;
    }
    return *buf;
}

// Frees what the buffer's values own (the buffer then holds no handles).
void FreeRecordValues(UHandle vi, const RecordShape &s) {
    if (UPtr buf = RecordBuffer(vi, s)) DeflateData(s.record, buf, buf + s.size);
}

// The datalog refnum descriptor of the VI's record type, in a new AZ handle
// (the base the file routines take, at offset 0).
class RefTD {
public:
    explicit RefTD(const RecordShape &s) {
        if (!s.record) return;
        const int32 recordSize = TDSize(s.record);
        h_ = AZNewHandle(kRefTDHead + recordSize);
        if (!h_) return;
        UPtr p = *h_;
        const int32 size = kRefTDHead + recordSize;
        p[0] = uint8(size >> 8);
        p[1] = uint8(size);
        p[2] = 0;
        p[3] = uint8(kRefnumCode);
        p[4] = 0;
        p[5] = uint8(kRefKindDatalog);
        memcpy(p + kRefTDHead, s.record, size_t(recordSize));
    }
    ~RefTD() {
        if (h_) AZDisposeHandle(h_);
    }
    RefTD(const RefTD &) = delete;
    RefTD &operator=(const RefTD &) = delete;
    UHandle base() const { return h_; }
    ConstTDPtr td() const { return h_ ? *h_ : nullptr; }
    ConstTDPtr record() const { return h_ ? *h_ + kRefTDHead : nullptr; }

private:
    UHandle h_ = nullptr;
};

// Reads record n of the open log file into the record buffer (its default
// data first, so a failed read leaves a value to free).
MgErr ReadOpenRecord(UHandle vi, const RecordShape &s, int32 n) {
    RefTD ref(s);
    UPtr buf = RecordBuffer(vi, s);
    if (!ref.base() || !buf) return mgErrMemFull;
    DeflateData(s.record, buf, buf + s.size);
    if (MgErr err = InflateDefData(s.record, buf)) {
        DeflateData(s.record, buf, buf + s.size);
        return err;
    }
    buf = RecordBuffer(vi, s);
    MgErr err = FPRead(LogRefnum(vi), ref.td(), kPosFromStart, n, ref.record(), 0, nullptr, 0, nullptr, buf, nullptr,
                       nullptr, 0);
    if (err) DeflateData(s.record, buf, buf + s.size);
    return err;
}

// Reads record n, opening the log file for the read when it is closed (and
// closing it again).
MgErr ReadRecord(UHandle vi, const RecordShape &s, int32 n) {
    bool opened = false;
    if (!LogIsOpen(vi)) {
        if (MgErr err = OpenLogFile(vi, 0, 1)) return err;
        opened = true;
    }
    MgErr err = ReadOpenRecord(vi, s, n);
    if (opened) CloseLogFile(vi);
    return err;
}

// Fills the panel cluster of the record buffer from the panel's controls
// (operate data) or from the running data space. On failure nothing is
// left owned by the buffer.
MgErr FillPanelValues(UHandle vi, const RecordShape &s) {
    UHandle panel = nullptr;
    const bool fromPanel = (VIGetExecFlags(vi) & kVIExecDocModified) != 0;
    if (fromPanel) {
        if (MgErr err = LoadFPHeap(vi)) return err;
        panel = VIGetPanelHeap(vi);
        int32 objects = 0;
        while (panel && DCOObject(reinterpret_cast<ObjHeap>(panel), objects)) objects++;
        if (!panel || objects != s.controls) return mgErrGeneric;
    }
    UHandle dsh = fromPanel ? nullptr : VIGetOwnDS(vi);
    if (!fromPanel && !dsh) return mgErrGeneric;
    int32 at = s.panelAt;
    MgErr err = mgNoErr;
    for (int32 i = 0; i < s.controls && !err; i++) {
        ConstTDPtr td = NthTDPtr(s.panel, i);
        at = AlignDatum(td, at);
        UPtr buf = RecordBuffer(vi, s);
        if (!buf) {
            err = mgErrMemFull;
            break;
        }
        if (fromPanel) {
            ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
            DCOTransferRec *rec = nullptr;
            const void *value = DCOOperandPtr(heap, DCOObject(heap, i), &rec);
            if (!value) {
                err = mgErrGeneric;
                break;
            }
            DCOTransferGuard lock(rec);
            err = CopyData(td, value, buf + at);
        } else {
            err = CodeDCOCopyFrOpMsg(dsh, i, buf + at);
        }
        at += DataSize(td);
    }
    if (err) FreeRecordValues(vi, s);
    return err;
}

// Shows the record in the buffer on the panel and keeps its time stamp in
// the retrieve record. The panel must have one data object per control.
void ShowRecord(UHandle vi, const RecordShape &s) {
    UPtr buf = RecordBuffer(vi, s);
    if (!buf) return;
    if (VIRetrieveRecord *r = RetrRec(vi)) {
        uint32 secs = 0, millis = 0;
        memcpy(&secs, buf + s.stampAt, 4);
        memcpy(&millis, buf + s.stampAt + 4, 4);
        r->shownSeconds = secs;
        r->shownMillis = millis;
    }
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    int32 objects = 0;
    while (heap && DCOObject(heap, objects)) objects++;
    if (!heap || objects != s.controls) {
        DBAssert(__FILE__, __LINE__, "RetrieveRun: the panel does not match the log's records");
        return;
    }
    int32 at = s.panelAt;
    for (int32 i = 0; i < s.controls; i++) {
        ConstTDPtr td = NthTDPtr(s.panel, i);
        at = AlignDatum(td, at);
        const int32 controller = DCOObject(heap, i);
        buf = RecordBuffer(vi, s);
        UpdateDCODisplay(heap, controller, nullptr, buf + at);
        DCOTransferRec *rec = nullptr;
        if (void *value = DCOOperandPtr(heap, controller, &rec)) {
            DCOTransferGuard lock(rec);
            CopyData(td, RecordBuffer(vi, s) + at, value);
        }
        at += DataSize(td);
    }
}

// A one-button alert of the retrieval strings: item `item` whose format
// takes the text of item `detail` (itself formatted with the VI's name and
// the log path).
void AlertRetrieveFailed(UHandle vi) {
    uint8 format[256], detail[256], message[256];
    AppIndString(kDatalogRetrieveStringsID, kCannotRetrieveRecordItem,
                 "Could not retrieve currently selected record from VI %p's log file %z.", format);
    PPrintfp(detail, format, VIGetName(vi), LogPath(vi));
    AppIndString(kDatalogRetrieveStringsID, kExitingRetrievalItem, "Exiting interactive retrieval mode.  %p", format);
    PPrintfp(message, format, detail);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// Whether the user takes a folder or a file that is no log file as the log.
bool ConfirmOddLogPath() {
    uint8 message[256], yes[256], no[256];
    AppIndString(kDatalogLoggingStringsID, kUseAnywayItem,
                 "The log file path associated with this VI refers to an existing directory, VI library or "
                 "non-datalog file.  Do you want to use this path anyway?",
                 message);
    AppIndString(kYesNoStringsID, 2, "Yes", yes);
    AppIndString(kYesNoStringsID, 1, "No", no);
    return TwoButtonAlert(kAlertPStr, message, yes, no, 2, kAlertCentre, kAlertCentre);
}

// Whether the path's folder exists.
bool FolderExists(FPath path) {
    FPath folder = FEmptyPath(nullptr);
    if (!folder) return false;
    const bool exists = FDirName(path, folder) == mgNoErr && FExists(folder) == 2;
    FDisposePath(folder);
    return exists;
}

// Asks the user for the log path and takes the choice (steps 4 and 5).
MgErr AskForLogPath(UHandle vi, int32 mustExist, int32 recentList) {
    if (UHandle panel = VIGetPanelHeap(vi)) EmptyText(reinterpret_cast<ObjHeap>(panel));
    FPath current = LogPath(vi);
    FPath chosen = FEmptyPath(nullptr);
    if (!chosen) return mgErrMemFull;
    uint8 name[256] = {0};
    const bool valid = FIsAbsPath(current);
    MgErr err = mgNoErr;
    if (valid) {
        err = FDirName(current, chosen);
        if (!err) err = FNamePtr(current, name);
    } else {
        // No start folder: the dialog opens where file dialogs open (its
        // last folder, else the default folder). The empty path would be the
        // top level, where no log file can be made.
        FNotAPath(chosen);
    }
    uint8 format[256], prompt[256];
    AppIndString(kDatalogLoggingStringsID, kSelectLogFileItem, "Select a log file for VI %p", format);
    PPrintfp(prompt, format, VIGetName(vi));
    int32 flags = mustExist ? kDialogFlagsExisting : kDialogFlagsNew;
    if (recentList) flags |= kDialogRecentList;
    if (!err)
        err = FileDialog(kAlertCentre, kAlertCentre, prompt, chosen, name, nullptr, flags, 0, nullptr, nullptr,
                         mustExist ? kDatalogFilter : -1);
    if (!err && !(FIsAPath(LogPath(vi)) && FPathCmp(chosen, LogPath(vi)) == 0)) {
        FileInfo info{};
        MgErr infoErr = FGetInfo(chosen, &info);
        bool take = false;
        if (infoErr == mgErrFileNotFound) {
            take = true;
        } else if (infoErr) {
            err = infoErr;
        } else if (!info.folder && info.type == kDatalogFileType) {
            take = true;
        } else if (ConfirmOddLogPath()) {
            take = true;
        } else {
            err = mgErrDupPath;
        }
        if (take) {
            err = FPathCpy(LogPath(vi), chosen);
            if (!err) VIDocMod(vi, 0, kDocModLogPath);
        }
    }
    FDisposePath(chosen);
    return err;
}

// A record number as typed: decimal digits only, within int32.
bool ParseRecordNumber(ConstPStr text, int32 *n) {
    const int32 length = text[0];
    if (length < 1 || length > 10) return false;
    int64 value = 0;
    for (int32 i = 1; i <= length; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value > INT32_MAX) return false;
    *n = int32(value);
    return true;
}

// ProgRetrieveRun on the user-interface thread.
void ProgRetrieveOnUI(UHandle vi, uint32 *timeStamp, int32 n, void *data, uint8 *errorFlag) {
    const RecordShape s = ShapeOf(vi);
    MgErr err = s.controls < 1 ? mgErrArg : mgNoErr;
    if (!err && !LogIsOpen(vi)) err = OpenLogFile(vi, 0, 1);
    if (!err) {
        const int32 count = LogRec(vi)->recordCount;
        if (n < -count || n >= count) err = mgErrEOF;
        else if (n < 0) n += count;
    }
    if (!err) err = ReadOpenRecord(vi, s, n);
    if (!err) {
        UPtr buf = RecordBuffer(vi, s);
        if (timeStamp) err = CopyData(s.stamp, buf + s.stampAt, timeStamp);
        if (!err && data) err = CopyData(s.panel, RecordBuffer(vi, s) + s.panelAt, data);
        FreeRecordValues(vi, s);
    }
    if (errorFlag) *errorFlag = err ? 1 : 0;
    if (!err) return;
    DBPrintf("ProgRetrieveRun failed w/ error %ld.", long(err));
    if (timeStamp) {
        if (s.stamp) InflateDefData(s.stamp, reinterpret_cast<UPtr>(timeStamp));
        else memset(timeStamp, 0, 8);
    }
    if (data && s.panel) {
        UPtr p = static_cast<UPtr>(data);
        DeflateData(s.panel, p, p + DataSize(s.panel));
        InflateDefData(s.panel, p);
    }
}

// The rows of the engine's and the loader's tables that take no result.
void CloseLogFileService(UHandle vi) { CloseLogFile(vi); }
void UpdateNumLogsService(UHandle vi) { UpdateNumLogs(vi); }
int32 LogFileOpenService(UHandle vi) { return LogIsOpen(vi) ? 1 : 0; }

}  // namespace

extern "C" MgErr VIDataLog(UHandle vi, int32 keepOpen) {
    if (!LogRec(vi)) return mgErrArg;
    const RecordShape s = ShapeOf(vi);
    if (s.controls < 1) return mgErrArg;
    UPtr buf = RecordBuffer(vi, s);
    if (!buf) return mgErrMemFull;
    LongTimeRec now{};
    GetLongTime(&now);
    const uint32 stamp[2] = {now.secs, now.millisecs};
    memcpy(buf + s.stampAt, stamp, sizeof stamp);
    if (MgErr err = FillPanelValues(vi, s)) return err;
    bool opened = false;
    if (!LogIsOpen(vi)) {
        if (MgErr err = OpenLogFile(vi, 1, keepOpen)) {
            FreeRecordValues(vi, s);
            return err;
        }
        opened = true;
    }
    MgErr err = mgErrMemFull;
    {
        RefTD ref(s);
        if (ref.base())
            err = FPWrite(LogRefnum(vi), ref.td(), kPosAtEnd, 0, ref.record(), RecordBuffer(vi, s), nullptr, 0);
    }
    FreeRecordValues(vi, s);
    // Counted through the file still open, before a file this call opened
    // is closed: counting a closed log opens it once more.
    if (!err) UpdateNumLogs(vi);
    if (opened && !keepOpen) CloseLogFile(vi);
    return err;
}

extern "C" MgErr CheckDatalogPath(UHandle vi, int32 force, int32 mustExist, int32 recentList, int32 mayAsk) {
    if (!LogRec(vi)) return mgErrArg;
    FPath path = LogPath(vi);
    bool ask = force || !FIsAbsPath(path) || !FolderExists(path);
    if (!ask && mustExist && FExists(path) != 1) ask = true;
    if (!ask) return mgNoErr;
    MgErr err = mayAsk ? AskForLogPath(vi, mustExist, recentList) : mgErrFileNotFound;
    if (err) DBPrintf("Error %ld in CheckDatalogPath.", long(err));
    return err;
}

extern "C" MgErr OpenLogFile(UHandle vi, int32 create, int32 noCheck) {
    if (!LogRec(vi)) return mgErrArg;
    const RecordShape s = ShapeOf(vi);
    if (s.controls < 1) return mgErrArg;
    if (LogIsOpen(vi)) CloseLogFile(vi);
    FPath saved = LogPath(vi);
    if (FPathToPath(&saved) != mgNoErr) return mgErrMemFull;
    MgErr err = noCheck ? mgNoErr : CheckDatalogPath(vi, 0, !create, 0, 1);
    FRefNum ref = 0;
    RefTD refTD(s);
    if (!err && !refTD.base()) err = mgErrMemFull;
    if (!err) {
        err = FPOpen(LogPath(vi), kOpenReadWrite, kDenyWrite, refTD.base(), 0, &ref);
        if (err == mgErrFileNotFound && create)
            err = FPNewFile(LogPath(vi), kDenyWrite, nullptr, nullptr, refTD.base(), 0, &ref, 0);
    }
    int32 count = 0;
    if (!err) err = FPEOF(ref, refTD.base(), 0, 0, 0, &count);
    if (!err) {
        VIDatalogRecord *log = LogRec(vi);
        log->refnum = uint32(ref);
        log->recordCount = count;
    } else {
        DBPrintf("Error %ld in OpenLogFile.", long(err));
        FPathCpy(LogPath(vi), saved);
        if (ref) FPClose(ref);
    }
    FDisposePath(saved);
    return err;
}

extern "C" MgErr CloseLogFile(UHandle vi) {
    VIDatalogRecord *log = LogRec(vi);
    if (!log || uint32(log->refnum) == 0u) return mgNoErr;
    const FRefNum ref = FRefNum(uint32(log->refnum));
    // The refnum is gone after FPClose whatever its result, so the field
    // never keeps a stale one.
    log->refnum = 0u;
    return FPClose(ref);
}

extern "C" int32 UpdateNumLogs(UHandle vi) {
    if (!LogRec(vi)) return 0;
    const RecordShape s = ShapeOf(vi);
    int32 count = 0;
    bool opened = false;
    RefTD refTD(s);
    FRefNum ref = LogRefnum(vi);
    if (s.controls >= 1 && refTD.base()) {
        MgErr err = mgNoErr;
        if (!LogIsOpen(vi)) {
            FPath path = LogPath(vi);
            err = FIsAbsPath(path) ? FPOpen(path, kOpenReadOnly, kDenyWrite, refTD.base(), 0, &ref) : mgErrArg;
            opened = err == mgNoErr;
        }
        if (!err && FPEOF(ref, refTD.base(), 0, 0, 0, &count) != mgNoErr) count = 0;
        if (opened) FPClose(ref);
    }
    LogRec(vi)->recordCount = count;
    return opened ? 1 : 0;
}

extern "C" MgErr PurgeData(UHandle vi) {
    VIRetrieveRecord *r = RetrRec(vi);
    int32 shown = 0;
    if (!LogRec(vi) || !r || !r->deleteMarks.get() || !GetRunNum(vi, &shown)) return mgErrArg;
    const RecordShape s = ShapeOf(vi);
    if (s.controls < 1) return mgErrArg;
    MgErr err = LogIsOpen(vi) ? mgNoErr : OpenLogFile(vi, 0, 1);
    RefTD ref(s);
    if (!err && !ref.base()) err = mgErrMemFull;
    // The new log is written beside the old one and renamed over it only
    // when whole: any failure leaves the log as it was.
    char text[kFMaxPathText];
    if (!err) err = FPathToUnixCStr(LogPath(vi), text);
    FReplacement replacement = nullptr;
    if (!err) err = FReplaceBegin(text, FGetDefPerm(0666), &replacement);
    FRefNum work = 0;
    if (!err) err = FNewRefNum(LogPath(vi), FReplaceFile(replacement), &work);
    if (!err) err = FPStartDatalog(work, ref.base(), 0);
    for (int32 i = 0; !err && i < int32(LogRec(vi)->recordCount); i++) {
        UHandle marks = RetrRec(vi)->deleteMarks.get();
        if (i < AZGetHandleSize(marks) && (*marks)[i]) continue;
        err = ReadOpenRecord(vi, s, i);
        if (!err) err = FPWrite(work, ref.td(), kPosAtEnd, 0, ref.record(), RecordBuffer(vi, s), nullptr, 0);
        FreeRecordValues(vi, s);
    }
    if (work) FDisposeRefNum(work);
    if (err) {
        FReplaceAbandon(replacement);
        DBPrintf("Error %ld in PurgeData.", long(err));
        return err;
    }
    CloseLogFile(vi);
    err = FReplaceCommit(replacement, nullptr);
    const bool committed = err == mgNoErr;
    MgErr openErr = OpenLogFile(vi, 0, 1);
    if (!err) err = openErr;
    UHandle marks = RetrRec(vi)->deleteMarks.get();
    if (err) {
        DBPrintf("Error %ld in PurgeData.", long(err));
        // The purged log is in place but cannot be opened: its marks no
        // longer fit, and retrieval cannot go on.
        if (committed) {
            AZSetHandleSize(marks, 0);
            ClearVIRetrieve(vi);
        }
        return err;
    }
    const int32 count = LogRec(vi)->recordCount;
    if (count > 0) {
        if (AZSetHSzClr(marks, count) == mgNoErr) memset(*marks, 0, size_t(count));
        RefreshRetrievePanel(vi, shown);
        return mgNoErr;
    }
    // No record left: the marks go (leaving retrieval must not purge
    // again), the user decides whether the empty log stays.
    AZSetHandleSize(marks, 0);
    uint8 message[256], yes[256], no[256];
    AppIndString(kDatalogLoggingStringsID, kNoRecordsLeftItem,
                 "VI's log file no longer has any records.  Do you want to delete the VI's log file?", message);
    AppIndString(kYesNoStringsID, 2, "Yes", yes);
    AppIndString(kYesNoStringsID, 1, "No", no);
    const bool remove = TwoButtonAlert(kAlertPStr, message, yes, no, 2, kAlertCentre, kAlertCentre);
    ClearVIRetrieve(vi);
    if (remove && FRemove(LogPath(vi)) == mgNoErr) UnbindLogFile(vi);
    return mgNoErr;
}

extern "C" void RetrieveRun(UHandle vi) {
    VIDatalogRecord *log = LogRec(vi);
    VIRetrieveRecord *r = RetrRec(vi);
    if (!log || !r) {
        DBAssert(__FILE__, __LINE__, "RetrieveRun: no datalog or retrieve record");
        return;
    }
    StillBusy(1);
    int32 n = 0;
    if (!GetRunNum(vi, &n)) {
        n = int32(log->recordCount) - 1;
        if (n < 0) return;
    }
    SetRunNum(vi, n);
    RetrRec(vi)->current = n;
    UHandle marks = RetrRec(vi)->deleteMarks.get();
    const bool marked = marks && n < AZGetHandleSize(marks) && (*marks)[n];
    UpdateVIStateButton(vi, marked ? kRowRestoreRecord : kRowDeleteRecord, 0);
    UpdateVIStateButton(vi, kRowEraseEnterText, 0);
    StillBusy(1);
    const RecordShape s = ShapeOf(vi);
    MgErr err = s.controls < 1 ? mgErrArg : ReadRecord(vi, s, n);
    StillBusy(1);
    if (err) {
        AlertRetrieveFailed(vi);
        ClearVIRetrieve(vi);
        return;
    }
    InvalRetrieveTime(vi);
    ShowRecord(vi, s);
    FreeRecordValues(vi, s);
}

extern "C" int32 GetRunNum(UHandle vi, int32 *number) {
    int32 n = 0;
    if (number) *number = 0;
    VIDatalogRecord *log = LogRec(vi);
    VIRetrieveRecord *r = RetrRec(vi);
    if (!log || !r) return 0;
    uint8 text[256] = {0};
    if (!GetRetrieveText(vi, text)) {
        // Without a box the record shown is the one asked for.
        n = r->current;
    } else if (text[0] == 0) {
        SetRunNum(vi, 0);
    } else if (!ParseRecordNumber(text, &n)) {
        return 0;
    }
    if (number) *number = n;
    return n >= 0 && n < int32(LogRec(vi)->recordCount) ? 1 : 0;
}

extern "C" void ProgRetrieveRun(UHandle vi, uint32 *timeStamp, int32 recordNumber, void *data, uint8 *errorFlag) {
    if (IsStartUpThread()) {
        ProgRetrieveOnUI(vi, timeStamp, recordNumber, data, errorFlag);
        return;
    }
    // The VI's datalog state belongs to the user-interface thread: the
    // caller waits while the request is served there.
    const int32 refused = RunOnUIThread([&] {
        ProgRetrieveOnUI(vi, timeStamp, recordNumber, data, errorFlag);
        return 0;
    });
    if (refused && errorFlag) *errorFlag = 1;
}

extern "C" void ShellInstallDatalog(void) {
    EngineHooks engine{};
    engine.viDataLog = VIDataLog;
    EngineSetHooks(engine);
    ShellServices shell{};
    shell.logFileOpen = LogFileOpenService;
    shell.closeLogFile = CloseLogFileService;
    shell.updateNumLogs = UpdateNumLogsService;
    ShellSetHooks(shell);
    LoaderShellServices loader{};
    loader.updateNumLogs = UpdateNumLogsService;
    LoaderShellSetHooks(loader);
}
