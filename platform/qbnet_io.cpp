// Reads and writes of the network manager: NCRead2 in its four modes over
// the connection's receive buffer and socket, NCWrite2, and the steps that
// finish a pending read or write when the poll or a time limit finds it
// ready.
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "platform/qbnet_internal.h"
#include "platform/qbnet_sys.h"

namespace {

bool LimitIsZero(const NCParamBlock *pb) { return (pb->limitFlags & 1) && pb->limit == 0; }

// Moves up to the bytes still wanted from the front of the receive buffer;
// in the line mode, one at a time until a CR LF pair has been moved.
// Returns true when the line mode moved its CR LF.
bool TakeBuffered(NCConnRec *c, NCParamBlock *pb) {
    UHandle h = c->receiveBuffer;
    int32 have = h ? AZGetHandleSize(h) : 0;
    if (have <= 0 || pb->done >= pb->wanted) return false;
    uint8 *buf = static_cast<uint8 *>(pb->buffer);
    const uint8 *src = *h;
    int32 moved = 0;
    bool line = false;
    if (pb->mode == kNCReadCRLF) {
        while (moved < have && pb->done < pb->wanted) {
            uint8 b = src[moved++];
            buf[pb->done++] = b;
            if (b == '\n' && pb->done >= 2 && buf[pb->done - 2] == '\r') {
                line = true;
                break;
            }
        }
    } else {
        moved = pb->wanted - pb->done < have ? pb->wanted - pb->done : have;
        memcpy(buf + pb->done, src, size_t(moved));
        pb->done += moved;
    }
    memmove(*h, *h + moved, size_t(have - moved));
    AZSetHandleSize(h, have - moved);
    return line;
}

// The end of the first CR LF in the bytes, or -1.
int32 LineEnd(const uint8 *buf, int32 n) {
    for (int32 i = 0; i + 1 < n; i++)
        if (buf[i] == '\r' && buf[i + 1] == '\n') return i + 2;
    return -1;
}

}  // namespace

MgErr NCReadLow(NCConnRec *c, NCParamBlock *pb) {
    if (TakeBuffered(c, pb) || pb->done == pb->wanted) return mgNoErr;
    uint8 *buf = static_cast<uint8 *>(pb->buffer);
    MgErr err = mgNoErr;
    while (pb->done < pb->wanted) {
        ssize_t r;
        int tries = 0;
        do r = gNetSys.recv(c->socket, buf + pb->done, size_t(pb->wanted - pb->done), 0);
        while (r < 0 && errno == EINTR && ++tries < kNCEintrRetries);
        if (r > 0) {
            pb->done += int32(r);
            continue;
        }
        if (r == 0) {
            err = mgErrNetClosed;
            break;
        }
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            err = mgErrNetInProgress;
        } else {
            err = SockToMgErr(e);
            if (!err) err = mgErrGeneric;
            DBPrintf("NCReadLow socket (%ld) returned err=%ld", c->socket, err);
        }
        break;
    }
    if (err == mgErrNetInProgress && LimitIsZero(pb)) err = mgErrNetTimeout;
    if (pb->done > 0) {
        bool giveAllBack = err == mgErrNetTimeout && LimitIsZero(pb);
        if (pb->mode == kNCReadBuffered && pb->done != pb->wanted && giveAllBack) {
            if (NCGiveBack(c, buf, pb->done))
                err = mgErrMemFull;
            else
                pb->done = 0;
        } else if (pb->mode == kNCReadCRLF) {
            int32 end = LineEnd(buf, pb->done);
            if (end >= 0) {
                // The bytes after the line wait for the next read; when they
                // cannot be kept, the caller gets them all with the error.
                if (NCGiveBack(c, buf + end, pb->done - end)) {
                    err = mgErrMemFull;
                } else {
                    pb->done = end;
                    err = mgNoErr;
                }
            } else if (giveAllBack) {
                if (NCGiveBack(c, buf, pb->done))
                    err = mgErrMemFull;
                else
                    pb->done = 0;
            }
        }
    }
    if (pb->mode == kNCReadImmediate && err == mgErrNetInProgress && (pb->done > 0 || pb->wanted == 0))
        err = mgNoErr;
    return err;
}

MgErr NCWriteLow(NCConnRec *c, NCParamBlock *pb) {
    const uint8 *data = static_cast<const uint8 *>(pb->buffer);
    while (pb->done < pb->wanted) {
        ssize_t r;
        int tries = 0;
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here, never SIGPIPE.
        do r = gNetSys.send(c->socket, data + pb->done, size_t(pb->wanted - pb->done), MSG_NOSIGNAL);
        while (r < 0 && errno == EINTR && ++tries < kNCEintrRetries);
        if (r >= 0) {
            pb->done += int32(r);
            continue;
        }
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) return LimitIsZero(pb) ? mgErrNetTimeout : mgErrNetInProgress;
        MgErr err = SockToMgErr(e);
        if (!err) err = mgErrGeneric;
        DBPrintf("NCWriteLow socket (%ld) returned err=%ld [syserr = %d]", c->socket, err, e);
        return err;
    }
    return mgNoErr;
}

namespace {

// Runs one step of the pending transfer pb with low; a step that would still
// wait once the time limit has passed (timeoutEvent seen before the step)
// ends the transfer with mgErrNetTimeout.
MgErr RunStep(NCConnRec *c, NCParamBlock *pb, MgErr (*low)(NCConnRec *, NCParamBlock *), int16 timeoutEvent) {
    bool timedOut = c->events & timeoutEvent;
    MgErr err = low(c, pb);
    if (err == mgErrNetInProgress && timedOut) err = mgErrNetTimeout;
    return err;
}

// Ends the pending transfer held in slot: clears its state bit and events,
// empties the slot and queues the completion of kind with err.
void EndPending(NCConnRec *c, NCParamBlock *&slot, int16 pendingState, int16 events, int32 kind, MgErr err,
                const char *who) {
    NCParamBlock *pb = slot;
    c->state &= ~pendingState;
    c->events &= ~events;
    slot = nullptr;
    NCQueueCompletion(c, pb, kind, err, who);
}

}  // namespace

bool NCFinishReadStep(NCConnRec *c) {
    NCParamBlock *pb = c->readBlock;
    MgErr err = RunStep(c, pb, NCReadLow, kNCEvReadTimeout);
    if (err == mgErrNetInProgress) return false;
    bool memFailed = false;
    if (err == mgErrNetTimeout && pb->done > 0 &&
        (pb->mode == kNCReadCRLF || (pb->mode == kNCReadBuffered && pb->done != pb->wanted))) {
        if (NCGiveBack(c, static_cast<uint8 *>(pb->buffer), pb->done)) {
            err = mgErrMemFull;
            memFailed = true;
        } else {
            pb->done = 0;
        }
    }
    EndPending(c, c->readBlock, kNCReadPending, kNCEvReadable | kNCEvReadTimeout, kNCReadDone, err, "FinishRead");
    if (memFailed) {
        NCCloseConn(c->refnum);
        return true;
    }
    return false;
}

void NCFinishWriteStep(NCConnRec *c) {
    MgErr err = RunStep(c, c->writeBlock, NCWriteLow, kNCEvWriteTimeout);
    if (err == mgErrNetInProgress) {
        gNCPollAgain = true;
        return;
    }
    EndPending(c, c->writeBlock, kNCWritePending, kNCEvWritable | kNCEvWriteTimeout, kNCWriteDone, err,
               "FinishWrite");
}

extern "C" MgErr NCRead2(NCRefnum connection, void *buffer, int32 *count, int32 limit,
                         NCCompletionProc proc, void *userData, int32 mode) {
    if (!count) return mgErrArg;
    int32 wanted = *count;
    *count = 0;
    if (limit < -1 || wanted < 0 || (wanted > 0 && !buffer) || mode < kNCReadStandard ||
        mode > kNCReadImmediate)
        return mgErrArg;
    if (MgErr err = NCInit()) return err;
    ThMutexGuard lock(gNCRights);
    NCConnRec *c = NConnInfo(connection);
    if (!c) return mgErrArg;
    if (c->closing || c->closed || c->socket < 0) return mgErrNetClosed;
    if (c->state & (kNCConnecting | kNCListening | kNCReadPending)) return mgErrNetBusy;
    // A read that may have to wait reports its end only through a procedure;
    // without one, bytes would later land in a buffer its caller gave up.
    if (wanted > 0 && limit != 0 && !proc) return mgErrArg;
    MgErr err = mgNoErr;
    NCParamBlock *pb = NCNewParamBlock(c, buffer, wanted, limit, kNCEvReadTimeout, proc, userData,
                                       mode, &err);
    if (!pb) return err;
    c->readBlock = pb;
    c->state |= kNCReadPending;
    err = NCReadLow(c, pb);
    if (err == mgErrNetInProgress) return err;
    c->state &= ~kNCReadPending;
    c->readBlock = nullptr;
    *count = pb->done;
    NCFreeParamBlocks(pb);
    return err;
}

extern "C" MgErr NCWrite2(NCRefnum connection, const void *data, int32 *count, int32 limit,
                          NCCompletionProc proc, void *userData) {
    if (!count) return mgErrArg;
    int32 wanted = *count;
    *count = 0;
    if (limit < -1 || wanted < 0 || (wanted > 0 && !data)) return mgErrArg;
    if (MgErr err = NCInit()) return err;
    ThMutexGuard lock(gNCRights);
    NCConnRec *c = NConnInfo(connection);
    if (!c) return mgErrArg;
    if (c->closing || c->closed || c->socket < 0) return mgErrNetClosed;
    if (c->state & (kNCConnecting | kNCListening | kNCWritePending)) return mgErrNetBusy;
    if (wanted == 0) return mgNoErr;
    // As for reads: a write that may wait keeps the caller's data until it ends.
    if (limit != 0 && !proc) return mgErrArg;
    MgErr err = mgNoErr;
    NCParamBlock *pb = NCNewParamBlock(c, const_cast<void *>(data), wanted, limit,
                                       kNCEvWriteTimeout, proc, userData, 0, &err);
    if (!pb) return err;
    c->writeBlock = pb;
    c->state |= kNCWritePending;
    err = NCWriteLow(c, pb);
    if (err == mgErrNetInProgress) {
        NCSchedulePoll();
        return err;
    }
    c->state &= ~kNCWritePending;
    c->writeBlock = nullptr;
    *count = pb->done;
    NCFreeParamBlocks(pb);
    return err;
}
