// The network manager's start-up and shut-down, its refnums over recycled
// connection records, parameter blocks and their time limits, the
// completion queue, listeners, connects, closing, the poll pass that SIGIO
// sets off, socket errors and host names. Reads and writes are in
// qbnet_io.cpp.
#include "platform/qbnet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet_internal.h"
#include "platform/qbnet_sys.h"
#include "platform/qbtime.h"

extern "C" {
// Non-zero makes SockToMgErr print each errno it translates, except 0 and the values that mean an
// operation is still under way.
int32 gDbgCallBack = 0;
}

// Guards the jar, the connection records and the poll schedule. It is taken first: the two list
// locks are taken while it is held, never the other way round. NCSchedulePoll takes it again on a
// thread that already holds it (from AcceptStep and NCConnect2), so the mutex must allow its
// holder to re-enter.
ThMutex gNCRights = nullptr;
ThMutex gNCPBListRights = nullptr;
ThMutex gNCCBListRights = nullptr;
// Set by a step that found its socket not ready yet. NCPollHandler clears it before the steps and
// reads it after them, under gNCRights, to decide whether another pass must be scheduled.
bool gNCPollAgain = false;

namespace {

// 0 not started, 1 ready, -1 failed (gInitErr is then returned by every call).
std::atomic<int32> gInitState{0};
MgErr gInitErr = mgNoErr;

// Maps refnums to connection records. Null before NCInit and after NCFinish, which the handlers
// test because an occurrence may still reach them then.
MagicCookieJar gJar = nullptr;
// Read by the SIGIO procedure, so atomic.
std::atomic<Occurrence> gPollOcc{0};
OccurHdlr gPollHdlr = 0;
// Each flag is set once its handler is in place, so that NCFinish takes out just what NCInit put
// in, even after a start that failed half way.
bool gSigPipeInstalled = false;
bool gSigIOInstalled = false;

// Free lists; the records under gNCRights, the blocks under gNCPBListRights.
NCConnRec *gFreeConns = nullptr;
NCParamBlock *gFreeBlocks = nullptr;
// The completion queue, under gNCCBListRights.
NCParamBlock *gQueueHead = nullptr;
NCParamBlock *gQueueTail = nullptr;

// The time of the poll pass scheduled last, while one is due (under
// gNCRights).
bool gPollDue = false;
uint32 gPollAt = 0;

// Kept from pass to pass of the poll and of NCWaitingSockets (under
// gNCRights).
UHandle gPollList = nullptr;
UHandle gWaitList = nullptr;
// Filled side by side: entry i of gPollFds belongs to entry i of gPollConns. Records without a
// socket enter neither, so an index here is not an index into the cookie list.
std::vector<pollfd> gPollFds;
std::vector<NCConnRec *> gPollConns;

// Does nothing, but must be installed: the default action of SIGPIPE ends the process when a write
// meets a closed peer. With a handler the write fails with EPIPE instead, which SockToMgErr turns
// into mgErrNetClosed.
void NCSigPipeProc(int32) {}

// Only fires the poll occurrence: a signal handler may do nothing more.
void NCSigIOProc(int32) {
    if (Occurrence occ = gPollOcc.load(std::memory_order_relaxed)) InterruptSafeOccur(occ);
}

void NCPollHandler(void *);
void NCTimeLimitHdlr(void *arg);

// The translation of a failed call's errno that never reads as success.
MgErr FailureOf(int32 sErr) {
    // An errno of 0 translates to mgNoErr, and a caller would then go on with a call that failed;
    // mgErrGeneric takes its place.
    MgErr err = SockToMgErr(sErr);
    return err ? err : mgErrGeneric;
}

// The quiet lookup for the poll loops, where a refnum closed since the list was made is normal.
// NConnInfo does the same but prints the failure. The record may be used only while gNCRights is
// held, since a closed one is recycled at once.
NCConnRec *ConnOf(NCRefnum refnum) {
    NCConnRec *c = nullptr;
    if (!gJar || MCGetCookieInfo(gJar, refnum, &c) != mgNoErr) return nullptr;
    return c;
}

// ---- Connection records ----

// A record from the free list or new, with a cookie of the jar; its
// receive buffer (kept from an earlier use) is empty.
NCConnRec *NCNewRefnum(MgErr *err) {
    // The caller holds gNCRights. A recycled record is preferred to a new block; a new one comes
    // cleared, so its receiveBuffer reads as null below.
    NCConnRec *c = gFreeConns;
    if (c) {
        gFreeConns = c->next;
    } else if (!(c = reinterpret_cast<NCConnRec *>(AZNewPClr(int32(sizeof(NCConnRec)))))) {
        *err = mgErrMemFull;
        return nullptr;
    }
    // The buffer handle is carried across the reset, which would otherwise lose it. Cutting it to
    // 0 bytes is a shrink, which does not fail, and keeps bytes of the earlier connection from
    // being read on the new one.
    UHandle buffer = c->receiveBuffer;
    *c = NCConnRec{};
    c->socket = -1;
    c->receiveBuffer = buffer;
    if (buffer) AZSetHandleSize(buffer, 0);
    c->refnum = MCNewCookie(gJar, &c);
    if (c->refnum == kNotACookie) {
        // Without a cookie the record goes to the free list rather than back to the memory
        // manager, so its buffer stays with it for the next try.
        c->next = gFreeConns;
        gFreeConns = c;
        *err = mgErrMemFull;
        return nullptr;
    }
    return c;
}

void CloseSocket(NCConnRec *c) {
    // The -1 stored afterwards makes a second call harmless; otherwise it could close a descriptor
    // that the system has since given to something else.
    if (c->socket >= 0) gNetSys.close(c->socket);
    c->socket = -1;
}

// ---- Sockets ----

MgErr SetNonBlock(int fd) {
    // The flags are read first and written back with one bit added, because F_SETFL replaces the
    // whole set.
    int flags = gNetSys.fcntl(fd, F_GETFL);
    if (flags < 0 || gNetSys.fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return FailureOf(errno);
    return mgNoErr;
}

// Signals SIGIO to this process when input arrives or room to write appears.
MgErr SetAsyncSocket(int fd) {
    // The owner is set before O_ASYNC is switched on, so that the first signal already has a
    // process to go to.
    if (gNetSys.fcntl(fd, F_SETOWN, getpid()) < 0) return FailureOf(errno);
    int flags = gNetSys.fcntl(fd, F_GETFL);
    if (flags < 0 || gNetSys.fcntl(fd, F_SETFL, flags | O_ASYNC) < 0) return FailureOf(errno);
    return mgNoErr;
}

// Makes a TCP socket that neither blocks nor needs watching: calls on it return at once and SIGIO
// tells of changes. On failure *fd stays -1 and the half-prepared socket is closed, so the caller
// has nothing to undo.
MgErr NewNetObject(int32 *fd) {
    *fd = -1;
    int s = gNetSys.socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return FailureOf(errno);
    MgErr err = SetNonBlock(s);
    if (err) {
        DBPrintf("NewNetObject: SetNonBlock failed: err=%ld", err);
    } else if ((err = SetAsyncSocket(s))) {
        DBPrintf("NewNetObject: SetAsync failed: err=%d", err);
    }
    if (err) {
        gNetSys.close(s);
        return err;
    }
    *fd = s;
    return mgNoErr;
}

sockaddr_in SockAddrOf(const NCAddress &a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The address is already in network byte order and is copied as it is, while the port is in
    // host order and gets swapped. The cast to uint16 restores ports kept as negative 16-bit
    // values: -15536 becomes 50000.
    sa.sin_addr.s_addr = uint32(a.address);
    sa.sin_port = htons(uint16(a.port));
    return sa;
}

void AskAddressReuse(int fd) {
    const int on = 1;
    if (gNetSys.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, socklen_t(sizeof on)) < 0)
        DBPrintf("NCCreateListener2: address reuse refused: errno=%d", errno);
}

// Binds to the address's own interface (any when it is 0) and port.
MgErr BindTo(int fd, const NCAddress &a) {
    sockaddr_in sa = SockAddrOf(a);
    if (gNetSys.bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) < 0) return FailureOf(errno);
    return mgNoErr;
}

// ---- Closing ----

void NCAbortConn(NCConnRec *c) {
    // Called by NCCloseConn under gNCRights. The socket goes first, then each pending block is
    // detached from the record before it is queued or freed, so that no later step can complete it
    // a second time.
    CloseSocket(c);
    if (NCParamBlock *pb = c->readBlock) {
        c->readBlock = nullptr;
        if (c->state & kNCListening) {
            // Connections accepted but not yet handed out are closed too: no caller was ever told
            // their refnums, so nobody else could close them.
            while (NCAcceptEntry *e = pb->acceptQueue) {
                pb->acceptQueue = e->next;
                NCCloseConn(e->refnum);
                AZDisposePtr(reinterpret_cast<UPtr>(e));
            }
        }
        // A block without a proc has nobody to tell and goes straight back to the free list. For a
        // listener this is the usual case of no armed wait.
        if (pb->proc) {
            // An accept that ends this way names no connection and no peer.
            if (c->state & kNCListening) pb->address = NCAddress{};
            NCQueueCompletion(c, pb, (c->state & kNCListening) ? kNCAcceptDone : kNCReadDone,
                              mgErrNetClosed, "NCClose");
        } else
            NCFreeParamBlocks(pb);
    }
    // Queued even without a proc: NCRunCompletions skips the call for such a block and still frees
    // it.
    if (NCParamBlock *pb = c->writeBlock) {
        c->writeBlock = nullptr;
        NCQueueCompletion(c, pb, (c->state & kNCConnecting) ? kNCConnectDone : kNCWriteDone,
                          mgErrNetClosed, "NCClose");
    }
    // Cleared last, because the kinds of completion above are chosen from the state bits.
    c->state = 0;
}

// ---- Finishing what the sockets allow ----

void FinishConnectStep(NCConnRec *c) {
    // Neither ready nor out of time: the flag asks the poll pass to schedule another one, so that
    // the connect is looked at again even if no signal comes.
    if (!(c->events & (kNCEvWritable | kNCEvWriteTimeout))) {
        gNCPollAgain = true;
        return;
    }
    // Writable is tested before the time-out, so a connect whose socket became ready just as its
    // limit ran out is judged by its real result, not as mgErrNetTimeout.
    bool writable = c->events & kNCEvWritable;
    c->events &= ~(kNCEvWritable | kNCEvWriteTimeout);
    MgErr err = mgNoErr;
    if (!writable) {
        err = mgErrNetTimeout;
    } else {
        // A non-blocking connect makes the socket writable when it succeeds and also when it
        // fails. SO_ERROR tells the two apart: 0 for success, otherwise the errno of the connect.
        int pending = 0;
        socklen_t len = sizeof pending;
        if (gNetSys.getsockopt(c->socket, SOL_SOCKET, SO_ERROR, &pending, &len) < 0) {
            int e = errno;
            DBPrintf("FinishConnect: getsockopt failed, errno = %d", e);
            err = e == EPIPE ? mgErrNetRefused : FailureOf(e);
        } else if (pending) {
            DBPrintf("FinishConnect: error on socket, errno = %d", pending);
            err = FailureOf(pending);
        }
    }
    if (err == mgErrNetInProgress) return;
    // The block is taken off the record before the completion is queued and before NCCloseConn
    // runs; otherwise NCAbortConn would find it and report the same connect again as
    // mgErrNetClosed.
    c->state &= ~kNCConnecting;
    NCParamBlock *pb = c->writeBlock;
    c->writeBlock = nullptr;
    if (pb) NCQueueCompletion(c, pb, kNCConnectDone, err, "FinishConnect");
    if (err) NCCloseConn(c->refnum);
}

// Queues the armed accept wait's completion in a fresh block and disarms
// the wait; the listener's block stays for later accepts. False, with the
// wait still armed, when no block can be had.
bool CompleteAccept(NCConnRec *listener, MgErr err, NCRefnum accepted, const NCAddress *peer) {
    // The listener must have an armed wait, since pb->proc is copied. The new block is had before
    // the wait is touched, which is what leaves the wait armed when memory is short. Its limit of
    // -1 sets no timer.
    NCParamBlock *pb = listener->readBlock;
    MgErr memErr = mgNoErr;
    NCParamBlock *done = NCNewParamBlock(listener, nullptr, 0, -1, 0, pb->proc, pb->userData, 0,
                                         &memErr);
    if (!done) return false;
    NCCancelTimeLimit(pb);
    pb->limitFlags = 0;
    pb->timeoutEvent = 0;
    pb->limit = -1;
    done->acceptedRefnum = accepted;
    if (peer) done->address = *peer;
    // A null proc is what marks the wait as disarmed: NCWaitOnListen accepts a new wait from then
    // on, and AcceptStep keeps further connections in the queue.
    pb->proc = nullptr;
    pb->userData = nullptr;
    NCQueueCompletion(listener, done, kNCAcceptDone, err, "CompleteAccept");
    return true;
}

// Whether a failed accept ran out of something that a later try may find
// again: descriptors of the process or the system, or memory.
bool OutOfResources(int e) { return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM; }

// Accepts one connection into entry. mgErrNetInProgress when none is
// waiting; any failure leaves the entry empty, the new refnum closed, and
// sets *tryLater when the failure was for want of descriptors or memory.
MgErr NCAcceptConn(NCConnRec *listener, NCAcceptEntry *entry, bool *tryLater) {
    MgErr err = mgNoErr;
    // The record is made before the accept. If memory runs out here, the connection stays waiting
    // in the system's queue instead of being accepted and then dropped.
    NCConnRec *c = NCNewRefnum(&err);
    if (!c) {
        *tryLater = true;
        return err;
    }
    NCRefnum refnum = c->refnum;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int fd, tries = 0;
    // A signal may interrupt the call, and SIGIO is frequent here, so EINTR repeats it. The count
    // bounds the repeats; after the last one EINTR is handled as an ordinary failure.
    do fd = gNetSys.accept(listener->socket, reinterpret_cast<sockaddr *>(&sa), &len);
    while (fd < 0 && errno == EINTR && ++tries < kNCEintrRetries);
    if (fd < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            err = mgErrNetInProgress;
        } else {
            err = FailureOf(e);
            *tryLater = OutOfResources(e);
            DBPrintf("NCAcceptConn: accept failed, err=%d", e);
        }
    } else {
        c->socket = fd;
        // On Linux an accepted socket does not inherit O_NONBLOCK or O_ASYNC from its listener, so
        // both are set again here.
        if ((err = SetNonBlock(fd)))
            DBPrintf("NCAcceptConn: SetNonBlock failed: err=%ld", err);
        else if ((err = SetAsyncSocket(fd)))
            DBPrintf("NCAcceptConn: SetAsyncSocket failed: err=%ld", err);
    }
    if (err) {
        // Closing by refnum also closes the descriptor, if there was one, and returns the record
        // to the free list; with none accepted, the socket is still -1 and the close skips it.
        NCCloseConn(refnum);
        return err;
    }
    entry->refnum = refnum;
    entry->peer = NCAddress{0, int32(sa.sin_addr.s_addr), int16(ntohs(sa.sin_port)), 0};
    return mgNoErr;
}

// The most connections one pass accepts: the signals of connections that
// arrive together may come as one, so a pass takes every one waiting.
constexpr int32 kMaxAcceptsPerPass = 64;

void AcceptStep(NCConnRec *listener) {
    bool readable = listener->events & kNCEvReadable;
    bool timedOut = listener->events & kNCEvReadTimeout;
    // The events are copied and cleared first, so that a later call without a new event does not
    // act on them twice.
    listener->events &= ~(kNCEvReadable | kNCEvReadTimeout);
    NCParamBlock *pb = listener->readBlock;
    if (!pb) return;
    if (readable) {
        // The tail is the address of the link to fill, so an empty queue needs no special case: it
        // then points at acceptQueue itself. Appending keeps the order of arrival, which is the
        // order NCWaitOnListen hands them out in.
        NCAcceptEntry **tail = &pb->acceptQueue;
        while (*tail) tail = &(*tail)->next;
        bool tryLater = false;
        for (int32 i = 0; i < kMaxAcceptsPerPass && !tryLater; i++) {
            auto *entry = reinterpret_cast<NCAcceptEntry *>(AZNewPClr(int32(sizeof(NCAcceptEntry))));
            if (!entry) {
                tryLater = true;
                break;
            }
            MgErr err = NCAcceptConn(listener, entry, &tryLater);
            if (err) {
                AZDisposePtr(reinterpret_cast<UPtr>(entry));
                if (err == mgErrNetInProgress) {
                    // Nothing waits any more: no shortage to back off from.
                    listener->acceptRetryMs = 0;
                    break;
                }
                // Another failure, such as a connection aborted before it was accepted, costs one
                // turn of the loop and the next one is tried. When tryLater was set, the loop
                // condition ends the loop instead.
                continue;
            }
            listener->acceptRetryMs = 0;
            *tail = entry;
            tail = &entry->next;
        }
        // The connections waiting stay in the system's queue, where no new
        // signal will report them (a full queue drops new connections
        // unseen): a later pass tries again, later each time it fails.
        if (tryLater) {
            const uint32 last = listener->acceptRetryMs;
            // The delay doubles up to the maximum, and testing against half of it keeps the
            // doubling from passing it. With a start of 100 and a maximum of 1000, for example, it
            // would run 100, 200, 400, 800, 1000. A non-zero delay also makes WaitedEvents leave
            // the listener out, or the connection still waiting would wake the waiter at once each
            // time.
            listener->acceptRetryMs = last == 0 ? kNCAcceptRetryMs
                                      : last >= kNCAcceptRetryMaxMs / 2 ? kNCAcceptRetryMaxMs
                                                                        : last * 2;
            NCSchedulePoll(listener->acceptRetryMs);
        }
        // One wait takes one connection, the oldest; the others stay queued for later calls of
        // NCWaitOnListen. The entry is unlinked only once its completion is queued, so a failure
        // for want of memory keeps the connection.
        if (pb->proc && pb->acceptQueue) {
            NCAcceptEntry *e = pb->acceptQueue;
            if (CompleteAccept(listener, mgNoErr, e->refnum, &e->peer)) {
                pb->acceptQueue = e->next;
                AZDisposePtr(reinterpret_cast<UPtr>(e));
            }
        }
    }
    // A wait whose limit passed without a connection ends with the time-out.
    if (pb->proc && timedOut) CompleteAccept(listener, mgErrNetTimeout, 0, nullptr);
}

// Sends a record's events to the step its state calls for. Connecting and listening exclude reads
// and writes, so each returns early. The caller holds gNCRights and has filled c->events, from a
// poll or from a time limit.
void FinishConnect(NCConnRec *c) {
    if (c->events & kNCEvExceptional) {
        c->events &= ~kNCEvExceptional;
        // An exceptional condition is printed and dropped; it ends no operation.
        DBPrintf("CheckNC: exceptional event on ncp=0x%x !!!", c->refnum);
    }
    if (c->state & kNCConnecting) {
        FinishConnectStep(c);
        return;
    }
    if (c->state & kNCListening) {
        if (c->events & (kNCEvReadable | kNCEvReadTimeout)) AcceptStep(c);
        return;
    }
    // The read side goes first, and when its step returns true the write side is not looked at in
    // this pass.
    if ((c->state & kNCReadPending) && (c->events & (kNCEvReadable | kNCEvReadTimeout)))
        if (NCFinishReadStep(c)) return;
    if ((c->state & kNCWritePending) && (c->events & (kNCEvWritable | kNCEvWriteTimeout)))
        NCFinishWriteStep(c);
}

// The handler of the poll occurrence: one poll over every live socket, then
// each connection finishes what its socket now allows.
void NCPollHandler(void *) {
    // The handler is armed again before the sockets are polled. An occurrence fired during the
    // pass then brings another pass, instead of being lost along with the change it announced.
    if (gPollHdlr) OnOccurrence(gPollHdlr, 1);
    ThMutexGuard lock(gNCRights);
    if (!gJar) return;
    MgErr err = MCGetCookieList(gJar, &gPollList);
    if (err) {
        DBPrintf("NCPollHandler: MCGetCookieList returned error %ld.", err);
        return;
    }
    // The list is an int32 count followed by that many refnums. Both pointers reach into the
    // handle's data, so gPollList must not be refilled or resized before the last loop below is
    // done.
    int32 count = *reinterpret_cast<int32 *>(*gPollList);
    const uint32 *refnums = reinterpret_cast<const uint32 *>(*gPollList + sizeof(int32));
    gPollFds.clear();
    gPollConns.clear();
    for (int32 i = 0; i < count; i++) {
        NCConnRec *c = ConnOf(refnums[i]);
        if (!c) continue;
        // Events left from an earlier pass are cleared, for records without a socket too, so that
        // the steps act on this pass's results.
        c->events = 0;
        if (c->socket < 0) continue;
        gPollFds.push_back(pollfd{c->socket, POLLIN | POLLOUT | POLLPRI, 0});
        gPollConns.push_back(c);
    }
    if (gPollFds.empty()) return;
    int r, tries = 0;
    // A time-out of 0 makes this a look, not a wait: gNCRights is held, and a blocking poll would
    // stop every other thread that needs it.
    do r = gNetSys.poll(gPollFds.data(), nfds_t(gPollFds.size()), 0);
    while (r < 0 && errno == EINTR && ++tries < kNCEintrRetries);
    if (r < 0) {
        // After a failed poll the events all stay 0, but the steps below still run. A pending
        // connect then sets gNCPollAgain, which brings the next try.
        int e = errno;
        DBPrintf("select returned err=%ld (mgerr=%ld)", e, SockToMgErr(e));
    } else {
        for (size_t i = 0; i < gPollFds.size(); i++) {
            short ev = gPollFds[i].revents;
            int16 events = 0;
            // A socket in error or hung up is ready both ways: the next call
            // on it reports what happened.
            if (ev & (POLLIN | POLLERR | POLLHUP)) events |= kNCEvReadable;
            if (ev & (POLLOUT | POLLERR | POLLHUP)) events |= kNCEvWritable;
            if (ev & POLLPRI) events |= kNCEvExceptional;
            gPollConns[i]->events = events;
        }
    }
    gNCPollAgain = false;
    if (gPollDue && MillisecCmp(MilliSecs(), gPollAt) >= 0) gPollDue = false;
    // Refnums are looked up again rather than taken from gPollConns, because the step of one
    // connection may have closed another whose record is already back on the free list.
    for (int32 i = 0; i < count; i++)
        if (NCConnRec *c = ConnOf(refnums[i])) FinishConnect(c);
    bool again = gNCPollAgain;
    // The lock goes before the completions run: a caller's proc may take long or call back into
    // this manager, and other threads should not have to wait for it.
    lock.Release();
    NCRunCompletions();
    if (again) NCSchedulePoll();
}

// The poll events a connection's pending operation waits for; 0 when it
// waits for none, or for a later pass (a listener backing off after a
// failed accept).
short WaitedEvents(const NCConnRec *c) {
    // Asking just for what is awaited matters for POLLOUT: an idle connected socket is nearly
    // always writable and would end each wait at once.
    if (c->socket < 0 || c->closing) return 0;
    if (c->state & kNCListening) return c->acceptRetryMs ? 0 : POLLIN;
    short events = 0;
    if (c->state & kNCReadPending) events |= POLLIN;
    if (c->state & (kNCConnecting | kNCWritePending)) events |= POLLOUT;
    return events;
}

// The handler of a block's time-limit occurrence. A firing that reaches a
// block after it was freed or reused finds it without its connection, or
// with a later deadline, and is ignored.
void NCTimeLimitHdlr(void *arg) {
    // Blocks are recycled and not disposed of before NCFinish, so a late firing can still read pb.
    // The tests below then tell whether the deadline is still this block's own.
    auto *pb = static_cast<NCParamBlock *>(arg);
    {
        ThMutexGuard lock(gNCRights);
        NCConnRec *c = pb->connection;
        if (c && pb->timerArmed && pb->limit > 0 && MillisecCmp(MilliSecs(), pb->deadline) >= 0) {
            // The time-out is passed on as an event, and the step for the connection's state ends
            // the operation as it would for a ready socket; no poll is needed. The lock is
            // released before the completion runs.
            c->events |= pb->timeoutEvent;
            FinishConnect(c);
        }
    }
    NCRunCompletions();
}

// Binds the local end if one was given, then starts the connect. mgNoErr means connected at once,
// mgErrNetInProgress that FinishConnectStep will decide; any other result is final. With an
// address and port both 0 the system picks the local end.
MgErr NCConnectLow(NCConnRec *c, NCParamBlock *pb) {
    const NCAddress &local = pb->localAddress;
    if (local.address || local.port) {
        if (MgErr err = BindTo(c->socket, local)) return err;
    }
    sockaddr_in sa = SockAddrOf(pb->address);
    int r, tries = 0;
    do r = gNetSys.connect(c->socket, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    while (r < 0 && errno == EINTR && ++tries < kNCEintrRetries);
    if (r == 0) return mgNoErr;
    int e = errno;
    // A limit of 0 means the caller will not wait, so a connect that cannot finish at once has
    // already timed out.
    if (e == EINPROGRESS) return pb->limit == 0 ? mgErrNetTimeout : mgErrNetInProgress;
    MgErr err = SockToMgErr(e);
    if (!err) err = mgErrNetRefused;
    DBPrintf("NCConnectLow: connect returned err =%ld", err);
    return err;
}

}  // namespace

// ---- Waiting for the sockets ----

extern "C" int32 NCWaitingSockets(struct pollfd *fds, int32 max) {
    // Answers only a caller in the group that runs the poll handler; a caller elsewhere gets 0, as
    // does one before the start has succeeded.
    if (gInitState.load(std::memory_order_acquire) != 1 || !gPollHdlr || !OccurHdlrInCallerGroup(gPollHdlr))
        return 0;
    ThMutexGuard lock(gNCRights);
    if (!gJar || MCGetCookieList(gJar, &gWaitList) != mgNoErr) return 0;
    const int32 count = *reinterpret_cast<int32 *>(*gWaitList);
    const uint32 *refnums = reinterpret_cast<const uint32 *>(*gWaitList + sizeof(int32));
    int32 n = 0;
    for (int32 i = 0; i < count; i++) {
        NCConnRec *c = ConnOf(refnums[i]);
        const short events = c ? WaitedEvents(c) : 0;
        if (!events) continue;
        // Counting goes on past max while storing stops. With room for 2 and 3 waiting sockets,
        // two entries are filled and 3 is returned, which tells the caller that its array was too
        // short.
        if (n < max) fds[n] = pollfd{c->socket, events, 0};
        n++;
    }
    return n;
}

extern "C" void NCSocketsReady(void) {
    // Fires the same occurrence as the SIGIO procedure, so a thread that waited on the sockets
    // itself gets the same NCPollHandler pass.
    if (Occurrence occ = gPollOcc.load(std::memory_order_relaxed)) Occur(occ);
}

// ---- Shared with qbnet_io.cpp ----

NCConnRec *NConnInfo(NCRefnum refnum) {
    NCConnRec *c = nullptr;
    int32 err = gJar ? MCGetCookieInfo(gJar, refnum, &c) : int32(mgErrArg);
    if (err) {
        DBPrintf("NConnInfo: MCGetCookieInfo returned error %ld.", err);
        return nullptr;
    }
    return c;
}

NCParamBlock *NCNewParamBlock(NCConnRec *connection, void *buffer, int32 wanted, int32 limit,
                              int16 timeoutEvent, NCCompletionProc proc, void *userData,
                              int32 mode, MgErr *err) {
    NCParamBlock *pb;
    {
        // The lock covers just the unlinking; the allocation below runs without it.
        ThMutexGuard lock(gNCPBListRights);
        pb = gFreeBlocks;
        if (pb) gFreeBlocks = pb->next;
    }
    if (!pb && !(pb = reinterpret_cast<NCParamBlock *>(AZNewPClr(int32(sizeof(NCParamBlock)))))) {
        *err = mgErrMemFull;
        return nullptr;
    }
    // The occurrence belongs to the block for as long as it exists and is reused by the next time
    // limit, so it must survive the reset; clearing it would lose it.
    Occurrence occ = pb->occurrence;
    OccurHdlr handler = pb->handler;
    *pb = NCParamBlock{};
    pb->occurrence = occ;
    pb->handler = handler;
    pb->connection = connection;
    pb->buffer = buffer;
    pb->wanted = wanted;
    pb->proc = proc;
    pb->userData = userData;
    pb->mode = mode;
    pb->limit = -1;
    pb->timeoutEvent = limit == -1 ? 0 : timeoutEvent;
    // Freeing the block also undoes a timer that was set up in part, because NCSetTimeLimit marks
    // it armed before the calls that may fail.
    if ((*err = NCSetTimeLimit(pb, limit))) {
        NCFreeParamBlocks(pb);
        return nullptr;
    }
    return pb;
}

MgErr NCSetTimeLimit(NCParamBlock *pb, int32 limit) {
    // A limit of -1 means none and leaves the block untouched; 0 is recorded but sets no timer; a
    // positive one is in milliseconds and fires at the deadline.
    if (limit == -1) return mgNoErr;
    pb->limitFlags = 1;
    pb->limit = limit;
    if (limit <= 0) return mgNoErr;
    if (!pb->occurrence && !(pb->occurrence = AllocOccur())) return mgErrMemFull;
    if (!pb->handler && !(pb->handler = AllocOccurHdlr(pb->occurrence, NCTimeLimitHdlr, pb)))
        return mgErrMemFull;
    // Marked before the two calls below, so that NCCancelTimeLimit cleans up after either fails.
    // The handler is armed before the time is set, or a very short limit could fire with nobody
    // listening.
    pb->timerArmed = true;
    pb->deadline = MilliSecs() + uint32(limit);
    if (MgErr err = OnOccurrence(pb->handler, 1)) return err;
    return OccurAtTime(pb->occurrence, pb->deadline);
}

void NCCancelTimeLimit(NCParamBlock *pb) {
    // The flag makes repeated calls harmless, and clearing it also makes NCTimeLimitHdlr ignore a
    // firing already on its way. The handler is released while the occurrence is kept for the
    // block's next use.
    if (!pb->timerArmed) return;
    pb->timerArmed = false;
    CancelOccurAtTime(pb->occurrence);
    DeallocOccurHdlr(pb->handler);
    pb->handler = 0;
}

void NCFreeParamBlocks(NCParamBlock *chain) {
    if (!chain) return;
    NCParamBlock *last = chain;
    // The walk cancels timers, cuts the links to connections and finds the last block, so the
    // whole chain joins the free list in one step. The blocks must be on no other list, since the
    // links are reused.
    for (NCParamBlock *pb = chain; pb; pb = pb->next) {
        NCCancelTimeLimit(pb);
        pb->connection = nullptr;
        last = pb;
    }
    ThMutexGuard lock(gNCPBListRights);
    last->next = gFreeBlocks;
    gFreeBlocks = chain;
}

void NCQueueCompletion(NCConnRec *connection, NCParamBlock *pb, int32 kind, MgErr err,
                       const char *step) {
    // The timer is stopped first, so that a finished operation cannot time out as well. The caller
    // has already taken the block off its connection.
    NCCancelTimeLimit(pb);
    pb->connection = nullptr;
    // From here on mode holds the kind of completion. The refnum is copied as a number because the
    // record may be closed and reused before the proc runs.
    pb->mode = kind;
    pb->error = err;
    pb->completionRefnum = connection->refnum;
    pb->step = step;
    pb->next = nullptr;
    ThMutexGuard lock(gNCCBListRights);
    if (gQueueTail)
        gQueueTail->next = pb;
    else
        gQueueHead = pb;
    gQueueTail = pb;
}

void NCRunCompletions(void) {
    // Called without gNCRights by the outer entry points. The whole queue is taken at once and the
    // procs run outside the queue's lock, so a proc may start operations that queue more; the loop
    // goes round until nothing is left.
    for (;;) {
        NCParamBlock *chain;
        {
            ThMutexGuard lock(gNCCBListRights);
            chain = gQueueHead;
            gQueueHead = gQueueTail = nullptr;
        }
        if (!chain) return;
        for (NCParamBlock *pb = chain; pb; pb = pb->next) {
            if (!pb->proc) continue;
            // The completion lives on the stack, so the pointer a proc gets is good only during
            // the call. Accepts fill the accept part, reads and writes the io part; a connect
            // carries just its kind, error and user data.
            NCCompletion c{};
            c.kind = pb->mode;
            c.error = pb->error;
            c.userData = pb->userData;
            if (pb->mode == kNCAcceptDone) {
                c.accept.refnum = pb->acceptedRefnum;
                c.accept.peer = pb->address;
            } else if (pb->mode == kNCReadDone || pb->mode == kNCWriteDone) {
                c.io.wanted = pb->wanted;
                c.io.done = pb->done;
                c.io.buffer = pb->buffer;
            }
            pb->proc(&c, pb->completionRefnum);
        }
        // Freed after the last proc of the chain, because freeing relinks the blocks the loop
        // above is still walking.
        NCFreeParamBlocks(chain);
    }
}

void NCSchedulePoll(uint32 ms) {
    Occurrence occ = gPollOcc.load(std::memory_order_relaxed);
    if (!occ) return;
    ThMutexGuard lock(gNCRights);
    const uint32 now = MilliSecs(), at = now + ms;
    // A pass already due no later than the wanted time is enough. At time 1000 with a pass due at
    // 1005, a request for 10 ms returns here, while one for 2 ms moves the pass to 1002. A due
    // time that has passed does not count, so a stale mark cannot hold up new passes.
    if (gPollDue && MillisecCmp(gPollAt, now) > 0 && MillisecCmp(gPollAt, at) <= 0) return;
    gPollDue = true;
    gPollAt = at;
    OccurAtTime(occ, at);
}

// Closes the connection and makes its refnum invalid; the caller holds gNCRights. Pending
// operations are only queued as mgErrNetClosed, so the caller must run NCRunCompletions after
// releasing the lock.
MgErr NCCloseConn(NCRefnum refnum) {
    NCConnRec *c = NConnInfo(refnum);
    if (!c) return mgErrArg;
    bool already = c->closing;
    c->closed = true;
    if (already) return mgNoErr;
    // Set before the abort, so that a close arriving for the same record meanwhile returns mgNoErr
    // instead of putting it on the free list twice.
    c->closing = true;
    NCAbortConn(c);
    // The abort comes first because its completions copy the refnum. Once the cookie is gone no
    // lookup finds the record, and it may go to the free list.
    MCDisposeCookie(gJar, refnum, nullptr);
    c->next = gFreeConns;
    gFreeConns = c;
    return mgNoErr;
}

// Puts bytes back in front of what the receive buffer holds, so that the next read sees them
// first. data must not lie in that buffer, since the resize may move it.
MgErr NCGiveBack(NCConnRec *c, const uint8 *data, int32 count) {
    if (count <= 0) return mgNoErr;
    if (!c->receiveBuffer && !(c->receiveBuffer = AZNewHandle(0))) return mgErrMemFull;
    int32 have = AZGetHandleSize(c->receiveBuffer);
    if (AZSetHandleSize(c->receiveBuffer, have + count) != mgNoErr) return mgErrMemFull;
    // The address is read after the resize, which may have moved the data. With "DE" held and
    // "ABC" given back, the buffer grows from 2 to 5 bytes, "DE" moves to offset 3 and "ABC" fills
    // the front. The move may overlap itself, hence memmove.
    UPtr p = *c->receiveBuffer;
    memmove(p + count, p, size_t(have));
    memcpy(p, data, size_t(count));
    return mgNoErr;
}

// ---- Start-up and shut-down ----

extern "C" MgErr NCInitInit(void) {
    // gNCRights doubles as the sign that this was done. The globals are set after the third mutex
    // exists, so a failure leaves them null and the call can be repeated.
    if (gNCRights) return mgNoErr;
    ThMutex rights = nullptr, pbList = nullptr, cbList = nullptr;
    MgErr err = ThMutexCreate(&rights, "gNCRights");
    if (!err) err = ThMutexCreate(&pbList, "gNCPBListRights");
    if (!err) err = ThMutexCreate(&cbList, "gNCCBListRights");
    if (err) {
        ThMutexDestroy(cbList);
        ThMutexDestroy(pbList);
        ThMutexDestroy(rights);
        return err;
    }
    gNCRights = rights;
    gNCPBListRights = pbList;
    gNCCBListRights = cbList;
    return mgNoErr;
}

extern "C" MgErr NCInit(void) {
    // The first test spares ready callers the lock; the second, under the lock, keeps two threads
    // from both starting the manager. A failed start is remembered: later calls return gInitErr
    // until NCFinish resets the state.
    int32 state = gInitState.load(std::memory_order_acquire);
    if (state == 1) return mgNoErr;
    if (!gNCRights) return mgErrNotEnabled;
    ThMutexGuard lock(gNCRights);
    state = gInitState.load(std::memory_order_relaxed);
    if (state == 1) return mgNoErr;
    if (state == -1) return gInitErr;
    MgErr err = mgNoErr;
    if (!gJar) {
        if (!(gJar = MCNewJar())) {
            DBPrintf("NCInit: Couldn't alloc new cookie jar");
            err = mgErrMemFull;
        } else if (Occurrence occ = AllocOccur(); !occ) {
            DBPrintf("NCInit: Couldn't alloc gPoll occurrence");
            err = mgErrMemFull;
        } else {
            gPollOcc.store(occ, std::memory_order_relaxed);
            if (!(gPollHdlr = AllocOccurHdlr(occ, NCPollHandler, nullptr))) {
                DBPrintf("NCInit: Couldn't alloc gPoll oHdlr");
                err = mgErrMemFull;
            } else {
                err = OnOccurrence(gPollHdlr, 1);
            }
        }
        if (!err) {
            // The signal handlers come last, when the occurrence that SIGIO fires and its handler
            // are ready.
            if (int32 e = SetSignalHandler(SIGPIPE, NCSigPipeProc, 1)) {
                DBPrintf("NCInit: Couldn't set up SIGPIPE handler; err=%ld", e);
                err = e;
            } else {
                gSigPipeInstalled = true;
                if ((e = SetSignalHandler(SIGIO, NCSigIOProc, 1))) {
                    DBPrintf("NCInit: Couldn't set up SIGIO handler; err=%ld", e);
                    err = e;
                } else {
                    gSigIOInstalled = true;
                }
            }
        }
    }
    gInitErr = err;
    gInitState.store(err ? -1 : 1, std::memory_order_release);
    return err;
}

extern "C" MgErr NCFinish(void) {
    if (!gNCRights) return mgNoErr;
    {
        ThMutexGuard lock(gNCRights);
        if (gJar) {
            UHandle list = nullptr;
            if (MCGetCookieList(gJar, &list) == mgNoErr) {
                int32 count = *reinterpret_cast<int32 *>(*list);
                const uint32 *refnums = reinterpret_cast<const uint32 *>(*list + sizeof(int32));
                // Closing a listener also closes its queued connections, which may come later in
                // this list; their refnums are then unknown and the mgErrArg is ignored.
                for (int32 i = 0; i < count; i++) NCCloseConn(refnums[i]);
            }
            if (list) AZDisposeHandle(list);
        }
    }
    // The closed operations report while the manager still works and without the lock held. The
    // blocks also return to the free list here, where the code below finds and disposes of them.
    NCRunCompletions();
    {
        ThMutexGuard lock(gNCRights);
        // SIGIO is taken out and gPollOcc emptied before the occurrence is released, so that the
        // signal procedure cannot fire one that no longer exists.
        if (gSigIOInstalled) SetSignalHandler(SIGIO, NCSigIOProc, 0);
        if (gSigPipeInstalled) SetSignalHandler(SIGPIPE, NCSigPipeProc, 0);
        gSigIOInstalled = gSigPipeInstalled = false;
        Occurrence occ = gPollOcc.exchange(0, std::memory_order_relaxed);
        if (gPollHdlr) DeallocOccurHdlr(gPollHdlr);
        gPollHdlr = 0;
        if (occ) DeallocOccur(occ);
        MCDisposeJar(gJar);
        gJar = nullptr;
        if (gPollList) AZDisposeHandle(gPollList);
        if (gWaitList) AZDisposeHandle(gWaitList);
        gPollList = gWaitList = nullptr;
        gPollFds = {};
        gPollConns = {};
        gPollDue = false;
        while (NCConnRec *c = gFreeConns) {
            gFreeConns = c->next;
            if (c->receiveBuffer) AZDisposeHandle(c->receiveBuffer);
            AZDisposePtr(reinterpret_cast<UPtr>(c));
        }
        while (NCParamBlock *pb = gFreeBlocks) {
            gFreeBlocks = pb->next;
            // A handler refers to its occurrence and to the block, so it goes first, then the
            // occurrence, then the block itself.
            if (pb->handler) DeallocOccurHdlr(pb->handler);
            if (pb->occurrence) DeallocOccur(pb->occurrence);
            AZDisposePtr(reinterpret_cast<UPtr>(pb));
        }
        gInitErr = mgNoErr;
        gInitState.store(0, std::memory_order_release);
    }
    // Destroyed after the guard above has gone out of scope, since a mutex must not be destroyed
    // while held. A new start needs NCInitInit again before NCInit.
    ThMutexDestroy(gNCCBListRights);
    ThMutexDestroy(gNCPBListRights);
    ThMutexDestroy(gNCRights);
    gNCCBListRights = gNCPBListRights = gNCRights = nullptr;
    return mgNoErr;
}

// ---- Listeners ----

extern "C" MgErr NCCreateListener2(const NCAddress *address, NCRefnum *listener) {
    if (!listener) return mgErrArg;
    *listener = 0;
    if (!address) return mgErrArg;
    if (MgErr err = NCInit()) return err;
    MgErr err = mgNoErr;
    {
        ThMutexGuard lock(gNCRights);
        NCConnRec *c = NCNewRefnum(&err);
        if (c) {
            NCRefnum refnum = c->refnum;
            // This block stays with the listener for its whole life: it holds the queue of
            // accepted connections and, while a wait is armed, its proc and limit.
            NCParamBlock *pb = NCNewParamBlock(c, nullptr, 0, -1, 0, nullptr, nullptr, 0, &err);
            if (pb) {
                c->readBlock = pb;
                err = NewNetObject(&c->socket);
                // The port is taken again at once after a listener on it
                // closed, while its last connections linger in the system.
                if (!err) AskAddressReuse(c->socket);
                if (!err) err = BindTo(c->socket, *address);
                if (!err) {
                    int r, tries = 0;
                    do r = gNetSys.listen(c->socket, 5);
                    while (r < 0 && errno == EINTR && ++tries < kNCEintrRetries);
                    if (r < 0) err = FailureOf(errno);
                }
            }
            if (!err) {
                pb->address = *address;
                // The state is set after listen succeeds. On a failure it is still 0, so the close
                // takes the plain path, and the block, having no proc, is freed without a
                // completion.
                c->state = kNCListening;
                *listener = refnum;
            } else {
                NCCloseConn(refnum);
            }
        }
    }
    NCRunCompletions();
    return err;
}

extern "C" MgErr NCWaitOnListen(NCRefnum listener, int32 limit, NCCompletionProc proc,
                                void *userData, NCRefnum *connection, NCAddress *peer) {
    if (connection) *connection = 0;
    if (peer) *peer = NCAddress{};
    if (limit < -1 || !proc || !connection || !peer) return mgErrArg;
    if (MgErr err = NCInit()) return err;
    ThMutexGuard lock(gNCRights);
    NCConnRec *c = NConnInfo(listener);
    if (!c || !(c->state & kNCListening) || !c->readBlock) return mgErrArg;
    NCParamBlock *pb = c->readBlock;
    // A listener holds one wait at a time; a second is refused while the first is armed.
    if (pb->proc) return mgErrNetAddrInUse;
    // A connection already queued is returned directly with mgNoErr, and proc is not called. Only
    // mgErrNetInProgress at the end promises a call of proc.
    if (NCAcceptEntry *e = pb->acceptQueue) {
        pb->acceptQueue = e->next;
        *connection = e->refnum;
        *peer = e->peer;
        AZDisposePtr(reinterpret_cast<UPtr>(e));
        return mgNoErr;
    }
    if (limit == 0) return mgErrNetTimeout;
    pb->proc = proc;
    pb->userData = userData;
    pb->timeoutEvent = limit == -1 ? 0 : kNCEvReadTimeout;
    if (MgErr err = NCSetTimeLimit(pb, limit)) {
        // Puts the wait back to disarmed. A proc left behind would make the next call fail with
        // mgErrNetAddrInUse.
        NCCancelTimeLimit(pb);
        pb->limitFlags = 0;
        pb->limit = -1;
        pb->proc = nullptr;
        pb->userData = nullptr;
        return err;
    }
    return mgErrNetInProgress;
}

extern "C" MgErr NCAbortListener2(NCRefnum listener) { return NCClose(listener); }

// ---- Connecting and closing ----

extern "C" MgErr NCConnect2(const NCAddress *local, const NCAddress *remote, NCCompletionProc proc,
                            void *userData, int32 limit, NCRefnum *connection) {
    if (!connection) return mgErrArg;
    *connection = 0;
    if (!remote || limit < -1) return mgErrArg;
    if (MgErr err = NCInit()) return err;
    MgErr err = mgNoErr;
    {
        ThMutexGuard lock(gNCRights);
        NCConnRec *c = NCNewRefnum(&err);
        if (c) {
            NCRefnum refnum = c->refnum;
            NCParamBlock *pb = NCNewParamBlock(c, nullptr, 0, limit, kNCEvWriteTimeout, proc,
                                               userData, 0, &err);
            if (pb) {
                pb->address = *remote;
                if (local) pb->localAddress = *local;
                c->writeBlock = pb;
                c->state = kNCConnecting;
                err = NewNetObject(&c->socket);
                if (!err) err = NCConnectLow(c, pb);
                if (err == mgErrNetInProgress) {
                    // SIGIO normally reports the end of the connect; the scheduled pass makes sure
                    // it is looked at in any case.
                    NCSchedulePoll();
                } else {
                    // The result is known now and goes back as the return value, so the block is
                    // freed without calling proc. It must leave the record before the close below,
                    // which would otherwise queue a completion for it.
                    c->state &= ~kNCConnecting;
                    c->writeBlock = nullptr;
                    NCFreeParamBlocks(pb);
                }
            }
            // The refnum is given out for a connect still under way too, so that the caller can
            // match the completion or close it early.
            if (err == mgNoErr || err == mgErrNetInProgress)
                *connection = refnum;
            else
                NCCloseConn(refnum);
        }
    }
    NCRunCompletions();
    return err;
}

extern "C" MgErr NCClose(NCRefnum connection) {
    if (MgErr err = NCInit()) return err;
    MgErr err;
    {
        ThMutexGuard lock(gNCRights);
        // Operations cut short are queued under the lock, and their procs run after it is
        // released, before this call returns.
        err = NCCloseConn(connection);
    }
    NCRunCompletions();
    return err;
}

extern "C" bool NCIsARefnum(uint32 value) {
    ThMutexGuard lock(gNCRights);
    return MCIsACookie(gJar, value);
}

extern "C" MgErr NCGetRawNetObject(NCRefnum connection, int32 *descriptor) {
    // The descriptor stays the connection's own: closing the connection closes it. It reads -1 for
    // an unknown connection, and the manager is not started for the sake of the question.
    if (!descriptor) return mgErrArg;
    *descriptor = -1;
    if (gInitState.load(std::memory_order_acquire) != 1) return mgErrArg;
    ThMutexGuard lock(gNCRights);
    NCConnRec *c = NConnInfo(connection);
    if (!c) return mgErrArg;
    *descriptor = c->socket;
    return mgNoErr;
}

extern "C" MgErr NCSetNoDelay(NCRefnum connection, int32 on) {
    if (gInitState.load(std::memory_order_acquire) != 1) return mgErrArg;
    ThMutexGuard lock(gNCRights);
    NCConnRec *c = NConnInfo(connection);
    // Listeners are refused, as are connections without a socket. A non-zero value sends small
    // writes at once instead of letting TCP gather them.
    if (!c || c->closing || c->closed || c->socket < 0 || (c->state & kNCListening)) return mgErrArg;
    const int value = on ? 1 : 0;
    if (gNetSys.setsockopt(c->socket, IPPROTO_TCP, TCP_NODELAY, &value, socklen_t(sizeof value)) < 0)
        return FailureOf(errno);
    return mgNoErr;
}

// ---- Socket errors ----

extern "C" MgErr SockToMgErr(int32 sErr) {
    // Values that mean "not yet" are left out, since non-blocking calls return them all the time
    // and would flood the output.
    if (gDbgCallBack && sErr != EAGAIN && sErr != EWOULDBLOCK && sErr != EINPROGRESS && sErr != 0) {
        const char *text = strerror(sErr);
        DBPrintf("SockToMgErr: sErr=%d: %s", sErr, text ? text : "unknown");
    }
    switch (sErr) {
    case 0: return mgNoErr;
    // Where the two names are one number, as on Linux, a second case label would not compile,
    // hence the condition below. These values give mgErrNetInProgress, which callers take as a
    // reason to wait and not as a failure.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return mgErrNetInProgress;
    case ENOMEM:
    case ENOBUFS: return mgErrNetSysMemory;
    case EACCES:
    case EADDRNOTAVAIL: return mgErrNetBadAddress;
    case EINVAL:
    case EPIPE:
    case ECONNRESET: return mgErrNetClosed;
    case EMFILE: return mgErrTooManyFiles;
    case ENOTSOCK:
    case EDESTADDRREQ:
    case EMSGSIZE:
    case EPROTOTYPE:
    case ENOPROTOOPT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT: return mgErrArg;
    case EOPNOTSUPP:
    case EPFNOSUPPORT:
    case EAFNOSUPPORT: return mgErrNetNotSupported;
    case EADDRINUSE: return mgErrNetAddrInUse;
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET: return mgErrNetDown;
    case ECONNABORTED: return mgErrNetAborted;
    case EISCONN: return mgErrNetConnected;
    case ENOTCONN: return mgErrNetNotConnected;
    case ETIMEDOUT: return mgErrNetTimeout;
    case ECONNREFUSED: return mgErrNetRefused;
    case EALREADY: return mgErrNetBusy;
    default: {
        const char *text = strerror(sErr);
        DBPrintf("SockToMgErr: bogus? sErr=%ld: \"%s\"", sErr, text ? text : "unknown");
        return mgErrGeneric;
    }
    }
}

// ---- Names and addresses ----

namespace {

// Makes a Pascal string: a length byte, then the characters without a closing zero, so "abc"
// becomes 3, a, b, c. Longer text is cut to 255 characters, the most the length byte can hold; out
// needs up to 256 bytes.
void CToPStr(const char *text, PStr out) {
    size_t n = strlen(text);
    if (n > 255) n = 255;
    out[0] = uint8(n);
    memcpy(out + 1, text, n);
}

bool AllDigitsAndDots(const char *s) {
    if (!*s) return false;
    for (; *s; s++)
        if (!((*s >= '0' && *s <= '9') || *s == '.')) return false;
    return true;
}

}  // namespace

extern "C" MgErr NCStrToIP2(ConstPStr name, int32 *address) {
    if (!address) return mgErrArg;
    *address = 0;
    if (MgErr err = NCInit()) return err;
    // A Pascal string has at most 255 characters, so the zeros of the array always end the copied
    // name.
    char host[257] = {};
    if (PStrLen(name) == 0) {
        if (gNetSys.gethostname(host, 256) < 0) return mgErrNetBadAddress;
        // A host name that is cut to fit may come without its closing zero; the call writes at
        // most 256 bytes, and this byte ends them.
        host[256] = 0;
    } else {
        memcpy(host, PStrBuf(name), size_t(PStrLen(name)));
    }
    // The dotted conversion gives all ones for a failure, so that value is
    // looked up as a name instead.
    if (AllDigitsAndDots(host)) {
        in_addr_t a = inet_addr(host);
        if (a != INADDR_NONE) {
            *address = int32(a);
            return mgNoErr;
        }
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (gNetSys.getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return mgErrNetBadAddress;
    MgErr err = mgErrNetBadAddress;
    // The first IPv4 result wins, in network byte order like the dotted case. It is copied out
    // before the list is freed.
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = int32(reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr);
            err = mgNoErr;
            break;
        }
    }
    gNetSys.freeaddrinfo(res);
    return err;
}

extern "C" MgErr NCIPToStr2(int32 address, PStr text, int32 numeric) {
    if (!text) return mgErrArg;
    text[0] = 0;
    if (MgErr err = NCInit()) return err;
    char host[NI_MAXHOST] = {};
    bool named = false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = uint32(address);
    // NI_NAMEREQD makes the lookup fail for an address without a name, so the fallback to dotted
    // text is chosen here. A non-zero numeric skips the lookup, which may have to wait for a name
    // server.
    if (!numeric)
        named = gNetSys.getnameinfo(reinterpret_cast<sockaddr *>(&sa), sizeof sa, host, sizeof host,
                                    nullptr, 0, NI_NAMEREQD) == 0;
    if (!named && !inet_ntop(AF_INET, &sa.sin_addr, host, sizeof host)) return mgErrNetBadAddress;
    CToPStr(host, text);
    return mgNoErr;
}

// ---- The older interface and datagrams ----

namespace {

// The entries of the older interface are kept only so that old callers link;
// each says it was reached and refuses.
MgErr RefuseOldEntry(const char *message) {
    DBPrintf("%s", message);
    return mgErrNotSupported;
}

}  // namespace

extern "C" MgErr NCCreateListener(void) { return RefuseOldEntry("Illegal entry into NCCreateListener"); }
extern "C" MgErr NCAbortListener(void) { return RefuseOldEntry("Illegal entry in NCAbortListener"); }
extern "C" MgErr NCConnect(void) { return RefuseOldEntry("Illegal entry attempt in NCConnect"); }
// Goes through NCConnect, so the message printed names that entry.
extern "C" MgErr NCConnectTo(void) { return NCConnect(); }
extern "C" MgErr NCRead(void) { return RefuseOldEntry("Illegal entry attempt in NCRead"); }
extern "C" MgErr NCWrite(void) { return RefuseOldEntry("Illegal entry attempt in NCWrite"); }
extern "C" MgErr NCStrToIP(void) { return RefuseOldEntry("Illegal entry attempt in NCStrToIP"); }
extern "C" MgErr NCIPToStr(void) { return RefuseOldEntry("Illegal entry attempt in NCIPToStr"); }
// The datagram entries refuse with mgErrArg and print nothing, unlike the entries above, which
// return mgErrNotSupported.
extern "C" MgErr NCReadFrom(void) { return mgErrArg; }
extern "C" MgErr NCWriteTo(void) { return mgErrArg; }
extern "C" MgErr NCMTU(void) { return mgErrArg; }
