// File refnums: the jar of open files that compiled code names by refnum,
// the record behind each refnum, and the validity test of every refnum kind
// of the system (the kinds of the layers above answer through
// gRTUpperServices).
#include "runtime/fileref.h"

#include <atomic>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "runtime/fileref_internal.h"
#include "runtime/rtservices.h"

namespace {

// Ties each refnum to a heap record through one process-wide cookie jar. FNewRefNum builds the
// record and registers it. The other file-refnum routines look it up through FRefNumRecord, except
// FDisposeRefNum, which takes it out of the jar and frees it. InitFPMgr must have run before a
// refnum can be made, and UnInitFPMgr frees whatever records are still registered. FPIsARefnum
// stands apart: it picks the validity test by kind and asks this jar only about file kinds.
constexpr char kDBSource[] = "fileio";

// The jar: made at start-up, read by any thread (the jar's own mutex
// serialises what is done with its cookies).
std::atomic<MagicCookieJar> gFileRefJar{nullptr};

// The acquire load pairs with the release store in InitFPMgr, so a thread that sees the pointer
// also sees the finished jar. Null before start-up and after shutdown.
MagicCookieJar Jar() { return gFileRefJar.load(std::memory_order_acquire); }

// Also takes a half-built record: a path still null is skipped. The open file is left alone.
void DisposeRecord(FileRefHandle rec) {
    if (!rec) return;
    if ((*rec)->path) FDisposePath((*rec)->path);
    AZDisposeHandle(reinterpret_cast<UHandle>(rec));
}

}  // namespace

extern "C" MgErr InitFPMgr(void) {
    if (Jar()) return mgNoErr;
    MagicCookieJar jar = MCNewJar();
    if (!jar) return mgErrMemFull;
    gFileRefJar.store(jar, std::memory_order_release);
    return mgNoErr;
}

extern "C" void UnInitFPMgr(void) {
    // Swapping in null first makes later lookups find no jar while the records are being freed,
    // and makes a second call return at once.
    MagicCookieJar jar = gFileRefJar.exchange(nullptr, std::memory_order_acq_rel);
    if (!jar) return;
    UHandle list = nullptr;
    if (MCGetCookieList(jar, &list) == mgNoErr && list) {
        // The list is an int32 count followed directly by the cookies, hence the 4-byte step to
        // the first one.
        const int32 n = *reinterpret_cast<const int32 *>(*list);
        for (int32 i = 0; i < n; i++) {
            FileRefHandle rec = nullptr;
            const MagicCookie cookie = reinterpret_cast<const MagicCookie *>(*list + 4)[i];
            if (MCDisposeCookie(jar, cookie, &rec) == mgNoErr) DisposeRecord(rec);
        }
        AZDisposeHandle(list);
    }
    MCDisposeJar(jar);
}

extern "C" MgErr FNewRefNum(FPath path, File fd, FRefNum *refnum) {
    if (refnum) *refnum = 0;
    if (!refnum) return mgErrArg;
    if (!FIsAPath(path)) return mgErrArg;
    MagicCookieJar jar = Jar();
    if (!jar) return mgErrMemFull;
    // Cleared memory matters: path stays null for DisposeRecord if the path copy fails, and the
    // read-ahead starts empty with kind kAheadUnknown (0).
    auto rec = reinterpret_cast<FileRefHandle>(AZNewHClr(sizeof(FileRefRec)));
    if (!rec) return mgErrMemFull;
    FPath copy = path;
    // Replaces the handle in copy with a new one, so the record never shares the caller's path.
    MgErr err = FPathToPath(&copy);
    if (err) {
        DisposeRecord(rec);
        return err;
    }
    (*rec)->path = copy;
    (*rec)->file = fd;
    (*rec)->recordIndex = 0;
    // Registered last, so no other thread can reach the record through a refnum before its fields
    // are set.
    MagicCookie cookie = MCNewCookie(jar, &rec);
    if (cookie == kNotACookie) {
        DisposeRecord(rec);
        return mgErrMemFull;
    }
    *refnum = cookie;
    return mgNoErr;
}

extern "C" MgErr FDisposeRefNum(FRefNum refnum) {
    FileRefHandle rec = nullptr;
    MagicCookieJar jar = Jar();
    // Taking the cookie out of the jar hands over the record, so a second call with the same
    // refnum gets mgErrArg and frees nothing.
    if (!jar || MCDisposeCookie(jar, refnum, &rec) != mgNoErr) return mgErrArg;
    DisposeRecord(rec);
    return mgNoErr;
}

MgErr FRefNumRecord(FRefNum refnum, FileRefHandle *rec) {
    *rec = nullptr;
    MagicCookieJar jar = Jar();
    if (!jar || MCGetCookieInfo(jar, refnum, rec) != mgNoErr || !*rec) {
        *rec = nullptr;
        return mgErrArg;
    }
    return mgNoErr;
}

MgErr FRefNumDropReadAhead(FileRefHandle rec) {
    FileReadAhead &ahead = (*rec)->ahead;
    ahead.pendingLF = false;
    if (ahead.length == 0) return mgNoErr;
    // With base 1000, length 500 and used 120, the file's mark is at 1500; 380 bytes are unread
    // and the seek goes back to 1120. When all are used, the mark is already right and no seek is
    // made.
    const int32 unread = ahead.length - ahead.used, mark = ahead.base + ahead.used;
    ahead.length = ahead.used = 0;
    return unread > 0 ? FMSeek((*rec)->file, mark, fStart) : mgNoErr;
}

// Resets the read-ahead fields directly, without a seek: the held bytes and their base belong to
// the old file and mean nothing in the new one.
MgErr FRefNumSetFile(FRefNum refnum, File fd) {
    FileRefHandle rec = nullptr;
    if (MgErr err = FRefNumRecord(refnum, &rec)) return err;
    (*rec)->file = fd;
    (*rec)->recordIndex = 0;
    (*rec)->ahead.length = (*rec)->ahead.used = 0;
    (*rec)->ahead.kind = kAheadUnknown;
    (*rec)->ahead.pendingLF = false;
    return mgNoErr;
}

extern "C" bool FIsARefNum(FRefNum refnum) { return FPIsARefnum(refnum, kRefKindFile, 0); }

extern "C" MgErr FRefNumToFD(FRefNum refnum, File *fd) {
    if (!fd) return mgErrArg;
    *fd = nullptr;
    FileRefHandle rec = nullptr;
    if (MgErr err = FRefNumRecord(refnum, &rec)) return err;
    // Whoever takes the file works at its own mark; a mark that cannot be
    // put back (the file was cut short meanwhile) must not keep the file from
    // being closed.
    FRefNumDropReadAhead(rec);
    *fd = (*rec)->file;
    return mgNoErr;
}

extern "C" MgErr FRefNumToPath(FRefNum refnum, FPath path) {
    FileRefHandle rec = nullptr;
    MgErr err = FRefNumRecord(refnum, &rec);
    if (!err) err = FPathCpy(path, (*rec)->path);
    // Covers a dead refnum and a failed copy alike, so path never keeps its earlier value after an
    // error.
    if (err && path) FNotAPath(path);
    return err;
}

extern "C" MgErr FPRefnumToPath(FRefNum refnum, FPath *pathVar) {
    if (!pathVar) return mgErrArg;
    if (!*pathVar) {
        *pathVar = FNotAPath(nullptr);
        if (!*pathVar) return mgErrMemFull;
    }
    MgErr err = FRefNumToPath(refnum, *pathVar);
    // A refnum that is not live gives the not-a-path value and no error.
    return err == mgErrArg ? mgNoErr : err;
}

extern "C" bool FPIsARefnum(uint32 value, int32 kind, int32 subKind) {
    switch (kind) {
        case kRefKindNone:
            return false;
        case kRefKindDatalog:
        case kRefKindFile:
            // Both kinds share the jar, so a true answer does not tell a datalog from a byte file.
            return MCIsACookie(Jar(), value);
        case kRefKindUntracked3:
        case kRefKindUntracked4:
            return value != 0;
        case kRefKindNetwork:
            return NCIsARefnum(value);
        case kRefKindVisa:
        case kRefKindIVI:
            return gRTUpperServices.visaIsARefnum(value);
        case kRefKindAutomation:
            return gRTUpperServices.autoRefIsARefNum(value);
        case kRefKindVIServer:
            if (subKind == kVIServerSubKindApp) return gRTUpperServices.qbAppRefIsARefNum(value);
            if (subKind == kVIServerSubKindVI) return gRTUpperServices.viRefIsARefNum(value);
            DBAssert(kDBSource, __LINE__, "VI server refnum of an unknown sub-kind");
            return false;
        case kRefKindRTMenu:
            return gRTUpperServices.menuRefIsARefNum(value);
        default:
            DBAssert(kDBSource, __LINE__, "refnum of an unknown kind");
            return false;
    }
}
