// Opening, creating, flushing and closing files through file refnums, plain
// (the application shell) and run-time forms (compiled code, which registers
// what it opens for closing when its top-level VI stops), and the rewriting
// of old datalogs in the current form.
#include <cstring>

#include "exec/cleanup.h"
#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/standardize.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "runtime/datalog_internal.h"
#include "runtime/datalogfile.h"
#include "runtime/fileio.h"
#include "runtime/fileio_internal.h"
#include "types/datamgr.h"
#include "types/flatten.h"

using namespace datalog;

namespace {

// The clean-up procedure of a refnum that compiled code opened.
void CloseAtStop(intptr_t refnum) { FPClose(FRefNum(refnum)); }

// Registers the refnum for closing when the calling top-level VI stops; a
// refnum registered already stays as it is.
void RegisterForStop(FRefNum refnum) { RTSetCleanupProc(CloseAtStop, intptr_t(refnum), kCleanupOnStop); }

// Closes the refnum's file and disposes of the refnum.
void Discard(FRefNum refnum) {
    File fd = nullptr;
    if (FRefNumToFD(refnum, &fd) == mgNoErr) FMClose(fd);
    FDisposeRefNum(refnum);
}

// Opens the file and makes its refnum; with a record descriptor the file
// must be a datalog of that type, whose version goes to *version (else 0).
MgErr OpenRefnum(FPath path, int32 openMode, int32 denyMode, UHandle tdBase, int32 tdOffset, FRefNum *refnum,
                 int32 *version) {
    *refnum = 0;
    *version = 0;
    if (!FIsAPath(path)) return mgErrArg;
    File fd = nullptr;
    if (MgErr err = FMOpen(&fd, path, openMode, denyMode)) return err;
    MgErr err = mgNoErr;
    if (DatalogRecordTDAt(tdBase, tdOffset)) {
        int32 notADatalog = 1;
        err = FPReadDatalogHeader(fd, &notADatalog, tdBase, tdOffset, version);
    }
    if (!err) err = FNewRefNum(path, fd, refnum);
    if (err) {
        FMClose(fd);
        *version = 0;
    }
    return err;
}

// The storage of one value of a type, with its default value.
class Value {
public:
    explicit Value(ConstTDPtr td) : fTD(td), fSize(DataSize(td)), fP(DSNewPClr(fSize > 0 ? fSize : 1)) {
        if (fP && InflateDefData(td, fP)) fFailed = true;
    }
    ~Value() {
        if (!fP) return;
        DeflateData(fTD, fP, fP + fSize);
        DSDisposePtr(fP);
    }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    UPtr get() const { return fP && !fFailed ? fP : nullptr; }

private:
    ConstTDPtr fTD;
    int32 fSize;
    UPtr fP;
    bool fFailed = false;
};

// Writes the header of a new datalog and its record descriptor (the file's
// mark ends behind them).
MgErr WriteNewHeader(File fd, TDPtr recordTD) {
    HeaderImage h;
    h.magic = kDatalogMagic;
    h.version = kDatalogVersion;
    h.count = 0;
    h.root = 0;
    if (MgErr err = FMWrite(fd, kDatalogHeaderSize, nullptr, &h)) return err;
    TDStandardize(recordTD, 1);
    MgErr err = FMWrite(fd, TDSize(recordTD), nullptr, recordTD);
    TDStandardize(recordTD, 0);
    return err;
}

// Copies every record of the old datalog of rec (whose header is f and whose
// record descriptor, in the current form, is td) into the new datalog open
// as fd, one record at a time, each found through the old file's index.
MgErr CopyRecords(FileRefHandle rec, const Facts &f, ConstTDPtr td, File fd) {
    Value value(td);
    if (!value.get()) return mgErrMemFull;
    FileRefRec target{};
    target.file = fd;
    FileRefRec *targetPtr = &target;
    MgErr err = mgNoErr;
    for (int32 i = 0; !err && i < f.count; i++) {
        if ((err = DatalogSeek(rec, td, 0, i, nullptr))) {
            if (err == mgErrEOF) err = mgErrFileIO;
        } else if ((err = UnFlattenRead(td, value.get(), FileStreamRead, (*rec)->file, kFlatOldForm))) {
            if (err == mgErrEOF || err == mgErrArg) err = mgErrFileIO;
        } else {
            err = DatalogWrite(&targetPtr, td, td, value.get(), nullptr);
        }
    }
    return err;
}

}  // namespace

MgErr AskToConvertDatalog(FPath path) {
    // The message list of datalogging: the conversion question and its button.
    constexpr int32 kDatalogStringsID = 701;
    constexpr int32 kConvertQuestionItem = 8;
    constexpr int32 kConvertButtonItem = 12;
    const RsrcFileRefnum ref = gEngineHooks.appResFile();
    if (ref == kNoRsrcFile) return mgErrRsrcNotFound;
    uint8 format[256], button[256], message[256];
    if (MgErr err = RGetIndString(ref, format, kDatalogStringsID, kConvertQuestionItem)) return err;
    if (MgErr err = RGetIndString(ref, button, kDatalogStringsID, kConvertButtonItem)) return err;
    PPrintfp(message, format, path);
    return TwoButtonAlert(kAlertPStr, message, button, nullptr, 1, kAlertCentre, kAlertCentre) ? mgNoErr
                                                                                              : kCancelledErr;
}

extern "C" MgErr FPOpen(FPath path, int32 openMode, int32 denyMode, UHandle tdBase, int32 tdOffset,
                        FRefNum *refnum) {
    if (!refnum) return mgErrArg;
    *refnum = 0;
    FRefNum ref = 0;
    int32 version = 0;
    if (MgErr err = OpenRefnum(path, openMode, denyMode, tdBase, tdOffset, &ref, &version)) return err;
    if (version == 2) {
        MgErr err = AskToConvertDatalog(path);
        if (!err) err = FPConvertDatalog(ref, openMode, denyMode);
        if (err) {
            Discard(ref);
            return err;
        }
    }
    *refnum = ref;
    return mgNoErr;
}

extern "C" MgErr RTFPOpen(FPath path, int32 openMode, int32 denyMode, UHandle tdBase, int32 tdOffset,
                          FRefNum *refnumVar, int32 convert) {
    if (convert) {
        const FRefNum ref = refnumVar ? *refnumVar : 0;
        MgErr err = FPConvertDatalog(ref, openMode, denyMode);
        if (!err) {
            RegisterForStop(ref);
            return mgNoErr;
        }
        if (FIsARefNum(ref)) {
            RTSetCleanupProc(CloseAtStop, intptr_t(ref), kCleanupRemove);
            Discard(ref);
        }
        if (refnumVar) *refnumVar = 0;
        return err;
    }
    if (refnumVar) *refnumVar = 0;
    FRefNum ref = 0;
    int32 version = 0;
    if (MgErr err = OpenRefnum(path, openMode, denyMode, tdBase, tdOffset, &ref, &version)) return err;
    if (refnumVar) *refnumVar = ref;
    // At once, also while the caller asks about a conversion: a VI stopped
    // meanwhile closes the file and drops its lock.
    RegisterForStop(ref);
    return version == 2 ? -1 : mgNoErr;
}

extern "C" MgErr FPNewFile(FPath path, int32 denyMode, LStrHandle group, const int16 *permissions, UHandle tdBase,
                           int32 tdOffset, FRefNum *refnum, int32 replace) {
    if (!refnum) return mgErrArg;
    *refnum = 0;
    const int32 groupLength = group && *group ? (*group)->cnt : 0;
    if (!FIsAPath(path) || denyMode < denyReadWrite || denyMode > denyNeither || groupLength < 0 ||
        groupLength > 255)
        return mgErrArg;
    uint8 groupName[256];
    if (groupLength > 0) {
        groupName[0] = uint8(groupLength);
        memcpy(groupName + 1, (*group)->str, size_t(groupLength));
    }
    const int32 mode = permissions ? (*permissions & 0777) : FGetDefPerm(0666);
    File fd = nullptr;
    MgErr err = FGenericCreate(&fd, path, mode, 0, denyMode, groupLength > 0 ? groupName : nullptr, replace ? 1 : 0);
    if (err) return err;
    if (ConstTDPtr record = DatalogRecordTDAt(tdBase, tdOffset)) err = WriteNewHeader(fd, const_cast<TDPtr>(record));
    if (!err) err = FNewRefNum(path, fd, refnum);
    if (err) FMClose(fd);
    return err;
}

extern "C" MgErr FPStartDatalog(FRefNum refnum, UHandle tdBase, int32 tdOffset) {
    File fd = nullptr;
    if (FRefNumToFD(refnum, &fd)) return mgErrArg;
    ConstTDPtr record = DatalogRecordTDAt(tdBase, tdOffset);
    if (!record) return mgErrArg;
    if (MgErr err = FMSeek(fd, 0, fStart)) return err;
    return WriteNewHeader(fd, const_cast<TDPtr>(record));
}

extern "C" MgErr RTFPNewFile(FPath path, int32 denyMode, LStrHandle group, const int16 *permissions, UHandle tdBase,
                             int32 tdOffset, FRefNum *refnum, int32 replace) {
    MgErr err = FPNewFile(path, denyMode, group, permissions, tdBase, tdOffset, refnum, replace);
    if (!err) RegisterForStop(*refnum);
    return err;
}

// The file manager releases a File even when its close fails, so the refnum
// goes with it whatever the result: it must never keep a File that is gone.
extern "C" MgErr FPClose(FRefNum refnum) {
    File fd = nullptr;
    if (FRefNumToFD(refnum, &fd)) return mgErrArg;
    MgErr err = FMClose(fd);
    FDisposeRefNum(refnum);
    return err;
}

extern "C" MgErr RTFPClose(FRefNum refnum) {
    RTSetCleanupProc(CloseAtStop, intptr_t(refnum), kCleanupRemove);
    return FPClose(refnum);
}

extern "C" MgErr FPFlush(FRefNum refnum) {
    File fd = nullptr;
    if (FRefNumToFD(refnum, &fd)) return mgErrArg;
    return FFlush(fd);
}

// The new file is made beside the old one and renamed over it only when it
// is whole, so a failure at any step leaves the old file in place and open
// in the refnum. The new file is open for reading and writing whatever the
// open mode; its lock is the one the modes take.
extern "C" MgErr FPConvertDatalog(FRefNum refnum, int32 openMode, int32 denyMode) {
    FileRefHandle rec = nullptr;
    if (FRefNumRecord(refnum, &rec) || !FMValidModes(openMode, denyMode)) return mgErrArg;
    File old = (*rec)->file;
    Facts f;
    if (LoadFacts(old, &f)) return mgErrFileIO;
    if (f.version != 2) return mgErrArg;
    UHandle td = nullptr;
    bool defined = false;
    if (MgErr err = StoredRecordTD(old, f, &td, &defined)) return err;
    MgErr err = !td || !defined ? kNotADatalogErr : CheckCount(f, *td);
    const int32 savedIndex = (*rec)->recordIndex;
    FReplacement replacement = nullptr;
    if (!err) err = FReplaceBeginOpen(old, &replacement);
    // The new file takes the caller's deny lock while only this refnum knows
    // it, so the lock is there from the moment it has the datalog's name.
    if (!err) err = FMDenyLock(FReplaceFile(replacement), openMode, denyMode);
    if (!err) err = WriteNewHeader(FReplaceFile(replacement), *td);
    if (!err) err = CopyRecords(rec, f, *td, FReplaceFile(replacement));
    if (!err) err = FMSeek(FReplaceFile(replacement), 0, fStart);
    if (td) AZDisposeHandle(td);
    if (err) {
        FReplaceAbandon(replacement);
        (*rec)->recordIndex = savedIndex;
        return err;
    }
    // The refnum goes on with the new file as it stays open, lock and all:
    // nothing after the rename can fail and leave the refnum on the old
    // file, which no name leads to any more.
    File converted = nullptr;
    if (MgErr commitErr = FReplaceCommit(replacement, &converted)) {
        (*rec)->recordIndex = savedIndex;
        return commitErr;
    }
    FRefNumSetFile(refnum, converted);
    FMClose(old);
    return mgNoErr;
}
