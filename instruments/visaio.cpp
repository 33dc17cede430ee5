// VISA reads and writes (instruments/visaio.h): the start of a transfer,
// synchronous or as a library job whose string stays pinned, the polls
// that find its completion or stop it past the session's time-out, and the
// abort.
#include "instruments/visaio.h"

#include <cstring>

#include "instruments/visa_internal.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"

namespace {

constexpr uint32 kNoDeadline = 0xFFFFFFFF;
constexpr int32 kLengthBytes = int32(sizeof(int32));

// The string's length, kept within its handle.
int32 Length(UHandle h) {
    const int32 room = DSGetHandleSize(h) - kLengthBytes;
    int32 cnt;
    memcpy(&cnt, *h, sizeof cnt);
    if (room <= 0 || cnt <= 0) return 0;
    return cnt < room ? cnt : room;
}

uint8 *Bytes(UHandle h) { return reinterpret_cast<uint8 *>(*h) + kLengthBytes; }

// The deadline timeout ms from now; never one of the two values that mean
// "unreadable" (0) and "none" (kNoDeadline).
uint32 DeadlineIn(uint32 ms) {
    uint32 d = MilliSecs() + ms;
    if (d == 0) d = 1;
    if (d == kNoDeadline) d = kNoDeadline - 1;
    return d;
}

// Whether the deadline has passed: a deadline of 0 (the session's time-out
// could not be read) at once; comparisons hold across the clock's wrap.
bool DeadlinePassed(uint32 deadline) {
    if (deadline == kNoDeadline) return false;
    return deadline == 0 || MillisecCmp(MilliSecs(), deadline) > 0;
}

// Ends the pending transfer's hold on its string: the job is forgotten and
// the string unpinned. Returns whether the string is gone (the VI disposed
// of it while it was pinned).
bool LetGo(Sesn *s) {
    int32 freed = 0;
    if (s->pinned) MMUnpinHandle(s->pinned, &freed);
    s->pinned = nullptr;
    s->jobId = 0;
    s->pinnedCount = 0;
    return freed != 0;
}

// A read's string after its transfer: exactly the bytes read, unless the
// library reports more than were asked for (its error), which leaves the
// string as it was. Returns the resize's error.
MgErr EndRead(UHandle h, uint32 asked, uint32 got) {
    if (got > asked) return mgNoErr;
    if (MgErr err = DSSetHandleSize(h, kLengthBytes + int32(got))) return err;
    const int32 n = int32(got);
    memcpy(*h, &n, sizeof n);
    return mgNoErr;
}

// A count the library reports, kept within what the transfer could move.
uint32 Clamp(uint32 got, uint32 limit) { return got < limit ? got : limit; }

// Takes one completion off the session's queue without waiting and closes
// its context. Returns the wait's status; *context non-zero when one came,
// with its byte count and status.
int32 TakeCompletion(Sesn *s, ViEvent *context, uint32 *got, int32 *status) {
    *context = 0;
    *got = 0;
    *status = 0;
    auto wait = QB_VISA_FN(viWaitOnEvent);
    if (!wait) return mgErrRsrcNotFound;
    ViEventType type = 0;
    const int32 st = wait(s->session, VI_EVENT_IO_COMPLETION, 0, &type, context);
    if (st < 0 || !*context) return st;
    if (auto get = QB_VISA_FN(viGetAttribute)) {
        get(*context, VI_ATTR_RET_COUNT, got);
        get(*context, VI_ATTR_STATUS, status);
    }
    if (auto close = QB_VISA_FN(viClose)) close(*context);
    return st;
}

// viTerminate on the session's job, if it has one; its status (0 without).
int32 Terminate(Sesn *s) {
    if (!s->jobId) return 0;
    auto terminate = QB_VISA_FN(viTerminate);
    return terminate ? terminate(s->session, 0, s->jobId) : mgErrRsrcNotFound;
}

int32 Start(Sesn *s, UHandle h, uint32 count, uint32 *byteCount, GPIBCallRec *rec, bool read) {
    rec->notDone = 0;
    rec->deadline = 0;
    // A transfer left behind by a run that ended without its last call.
    VisaStopPending(s);
    const bool async = !gVisa.sync.load();
    int32 status = 0;
    if (async) {
        uint32 tmo = 0;
        auto get = QB_VISA_FN(viGetAttribute);
        if (get && get(s->session, VI_ATTR_TMO_VALUE, &tmo) >= 0)
            rec->deadline = tmo == kNoDeadline ? kNoDeadline : DeadlineIn(tmo);
        auto enable = QB_VISA_FN(viEnableEvent);
        status = enable ? enable(s->session, VI_EVENT_IO_COMPLETION, VI_QUEUE, 0) : mgErrRsrcNotFound;
        rec->err = status;
    }
    if (async && status < 0) {
        rec->notDone = status == kVisaErrQueueError ? 1 : 0;
        return 0;
    }
    if (!h) return mgErrMemFull;
    uint32 limit = 0;
    if (read) {
        if (count > uint32(INT32_MAX - kLengthBytes)) return mgErrMemFull;
        // Room for count bytes behind the string as it stands, so that a
        // transfer that moves nothing leaves the string whole.
        const int32 have = Length(h);
        const int32 room = int32(count) > have ? int32(count) : have;
        if (DSSetHandleSize(h, kLengthBytes + room) != mgNoErr) return mgErrMemFull;
        limit = count;
    } else {
        limit = uint32(Length(h));
    }
    ViUInt32 got = 0;
    if (!async) {
        bool called = false;
        if (read) {
            auto readSync = QB_VISA_FN(viRead);
            called = readSync != nullptr;
            status = called ? readSync(s->session, Bytes(h), limit, &got) : mgErrRsrcNotFound;
        } else {
            auto writeSync = QB_VISA_FN(viWrite);
            called = writeSync != nullptr;
            status = called ? writeSync(s->session, Bytes(h), limit, &got) : mgErrRsrcNotFound;
        }
        rec->err = status;
        if (!called) return 0;
        if (byteCount) *byteCount = Clamp(got, limit);
        return read ? EndRead(h, limit, got) : 0;
    }
    // The library keeps the string's address until the job ends.
    if (MMPinHandle(h) != mgNoErr) return mgErrMemFull;
    ViJobId job = 0;
    if (read) {
        auto readAsync = QB_VISA_FN(viReadAsync);
        status = readAsync ? readAsync(s->session, Bytes(h), limit, &job) : mgErrRsrcNotFound;
    } else {
        auto writeAsync = QB_VISA_FN(viWriteAsync);
        status = writeAsync ? writeAsync(s->session, Bytes(h), limit, &job) : mgErrRsrcNotFound;
    }
    rec->err = status;
    s->pinned = h;
    s->jobId = job;
    s->pinnedCount = limit;
    s->pinnedRead = read;
    if (status >= 0 || status == kVisaErrQueueError) {
        rec->notDone = 1;
    } else {
        LetGo(s);
    }
    return 0;
}

int32 Poll(Sesn *s, uint32 *byteCount, GPIBCallRec *rec) {
    ViEvent context = 0;
    uint32 got = 0;
    int32 jobStatus = 0;
    const int32 st = TakeCompletion(s, &context, &got, &jobStatus);
    int32 result = 0;
    const bool completed = st >= 0 && context;
    if (completed) {
        rec->notDone = 0;
        rec->err = jobStatus;
        UHandle data = s->pinned;
        const uint32 limit = s->pinnedCount;
        const bool read = s->pinnedRead;
        const bool gone = LetGo(s);
        if (byteCount) *byteCount = Clamp(got, limit);
        if (read && data && !gone) result = EndRead(data, limit, got);
    } else if (st == kVisaErrTmo) {
        rec->err = 0;
    } else {
        rec->err = st;
    }
    // Only a transfer still running times out; one found complete keeps
    // its own status and has no job left to stop.
    if (!completed && DeadlinePassed(rec->deadline)) {
        rec->notDone = 0;
        Terminate(s);
        rec->err = kVisaErrTmo;
        DBPrintf("VISA: Async timeout forced");
        TakeCompletion(s, &context, &got, &jobStatus);
        LetGo(s);
    }
    return result;
}

int32 Abort(Sesn *s, GPIBCallRec *rec) {
    rec->notDone = 0;
    if (s->jobId) {
        rec->err = Terminate(s);
        // The stopped job's completion must not be taken for the next
        // transfer's.
        ViEvent context = 0;
        uint32 got = 0;
        int32 jobStatus = 0;
        TakeCompletion(s, &context, &got, &jobStatus);
    }
    DBPrintf("VISA: got abort in Read/Write");
    LetGo(s);
    return 0;
}

}  // namespace

void VisaStopPending(Sesn *s) {
    if (!s || (!s->jobId && !s->pinned)) return;
    Terminate(s);
    ViEvent context = 0;
    uint32 got = 0;
    int32 status = 0;
    if (s->jobId) TakeCompletion(s, &context, &got, &status);
    LetGo(s);
}

extern "C" {

int32 VisaAsyncIO(uint32 refnum, LStrHandle str, uint32 count, uint32 *byteCount, GPIBCallRec *rec, int32 read) {
    if (byteCount) *byteCount = 0;
    if (int32 err = VisaReady()) return err;
    Sesn *s = VisaSesn(refnum);
    if (!s) return kVisaErrInvObject;
    if (!rec) return mgErrArg;
    VisaBusGuard bus(s->onBus);
    rec->err = 0;
    UHandle h = reinterpret_cast<UHandle>(str);
    switch (rec->phase) {
        case kGPIBPhaseSync:
        case kGPIBPhaseAsync: return Start(s, h, count, byteCount, rec, read != 0);
        case kGPIBPhasePoll: return Poll(s, byteCount, rec);
        case kGPIBPhaseAbort: return Abort(s, rec);
        default: return 0;
    }
}

int32 VisaRead(uint32 refnum, LStrHandle buffer, uint32 count, uint32 *bytesRead, GPIBCallRec *rec) {
    return VisaAsyncIO(refnum, buffer, count, bytesRead, rec, 1);
}

int32 VisaWrite(uint32 refnum, LStrHandle data, uint32 *bytesWritten, GPIBCallRec *rec) {
    return VisaAsyncIO(refnum, data, 0, bytesWritten, rec, 0);
}

}  // extern "C"
