// The TCP nodes' covers of the network manager and their completion
// procedures: each cover starts one operation for compiled code, and a
// pending one ends in the completion, which fills the node's wait record and
// puts the suspended clump back on its run queue. Connections and listeners
// made here are registered to be closed when the caller's top-level VI stops.
#include "runtime/tcpsupp.h"

#include <cstring>
#include <mutex>

#include "exec/cleanup.h"
#include "exec/execsys.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/lstrstore.h"

static const char kDBSource[] = "tcpsupp";

namespace {

// ---- Closing what a VI made ----

void CloseAtStop(intptr_t refnum) { NCClose(NCRefnum(refnum)); }

// Registers the refnum to be closed when the calling clump's top-level VI
// stops. A second registration for the same VI is refused, harmlessly.
void RegisterClose(NCRefnum refnum) { RTSetCleanupProc(CloseAtStop, intptr_t(refnum), kCleanupOnStop); }

// Removes the registration of the refnum. Removal names no VI, so any
// thread may do it.
void UnregisterClose(NCRefnum refnum) { RTSetCleanupProc(CloseAtStop, intptr_t(refnum), kCleanupRemove); }

// ---- Resuming the clump ----

// Puts the clump that waits on the record back on its run queue.
void Resume(TCPWaitRec *wr) {
    if (QE *qe = wr->qe) {
        wr->qe = nullptr;
        EnQRunQ(qe);
    }
}

// Entries linked through their next fields, behind a lock of their own.
template <class T>
struct LockedList {
    std::mutex lock;
    T *head = nullptr;

    void Push(T *e) {
        std::lock_guard<std::mutex> guard(lock);
        e->next = head;
        head = e;
    }
    // The first entry that match accepts, or null (lock held).
    template <class Match>
    T *FindLocked(Match match) const {
        for (T *e = head; e; e = e->next)
            if (match(e)) return e;
        return nullptr;
    }
    // Takes e off the list (lock held); false when it is not listed.
    bool RemoveLocked(const T *e) {
        for (T **at = &head; *at; at = &(*at)->next)
            if (*at == e) {
                *at = e->next;
                return true;
            }
        return false;
    }
};

// ---- Opens still being issued ----

// An open that reports pending still writes its outputs and registers the
// connection afterwards, and its completion may come on another thread
// before it has done so. While the cover is at work its record is listed
// here; a completion that finds it listed only marks it done and leaves the
// resumption to the cover, so the clump never runs before its outputs are
// written.
struct IssuingOpen {
    TCPWaitRec *wr;
    bool completed;
    IssuingOpen *next;
};

LockedList<IssuingOpen> gIssuing;

// Takes the entry off the list; true when its completion came meanwhile.
bool UnlistIssuing(IssuingOpen *entry) {
    std::lock_guard<std::mutex> lock(gIssuing.lock);
    gIssuing.RemoveLocked(entry);
    return entry->completed;
}

// Marks the record's open done when its cover is still at work; false when
// it is not listed.
bool MarkIssuingDone(TCPWaitRec *wr) {
    std::lock_guard<std::mutex> lock(gIssuing.lock);
    IssuingOpen *e = gIssuing.FindLocked([wr](const IssuingOpen *x) { return x->wr == wr; });
    if (e) e->completed = true;
    return e != nullptr;
}

// ---- Waits on a listener still pending ----

// A wait that reported pending is listed here until its clump finishes it
// (TCPFinishWait) or its top-level VI stops, whichever comes first. The
// cover registers the entry for the stop on the clump's own thread; the
// completion only stores the new connection in it, for a completion may run
// inside a clean-up procedure (closing a connection runs the network
// manager's queue), where the clean-up table is being walked and must not
// change. A stop closes the connection the entry holds; one that comes
// before the completion leaves the completion to close it at once.
struct PendingWait {
    TCPWaitRec *wr;
    NCRefnum accepted;  // the connection the completion took, or 0
    bool completed;     // the completion has run
    bool stopped;       // the VI stopped first
    bool registered;    // a stop registration names this entry
    PendingWait *next;
};

LockedList<PendingWait> gWaits;

// Takes off the list the entry of wr whose completion has run and whose VI
// has not stopped; null when there is none.
PendingWait *TakeFinishedWait(const TCPWaitRec *wr) {
    std::lock_guard<std::mutex> lock(gWaits.lock);
    PendingWait *w =
        gWaits.FindLocked([wr](const PendingWait *x) { return x->wr == wr && x->completed && !x->stopped; });
    if (w) gWaits.RemoveLocked(w);
    return w;
}

// The stop of the VI whose clump armed the wait: closes the connection the
// wait took, or marks the wait so that its completion closes what it takes.
// An entry no longer listed was finished by its clump.
void CloseWaitAtStop(intptr_t entry) {
    auto *w = reinterpret_cast<PendingWait *>(entry);
    {
        std::lock_guard<std::mutex> lock(gWaits.lock);
        if (!gWaits.FindLocked([w](const PendingWait *x) { return x == w; })) return;
        w->registered = false;
        if (!w->completed) {
            w->stopped = true;
            return;
        }
        gWaits.RemoveLocked(w);
    }
    if (w->accepted) NCClose(w->accepted);
    AZDisposePtr(reinterpret_cast<UPtr>(w));
}

// ---- Completions ----

void OpenDone(NCCompletion *c, NCRefnum) {
    auto *wr = static_cast<TCPWaitRec *>(c->userData);
    QB_ASSERT(c->kind == kNCConnectDone && wr);
    if (c->kind != kNCConnectDone || !wr) return;
    // A failed connect has closed its refnum; its registration stays until
    // the clump finishes the open (TCPFinishWait): a completion may run
    // inside a clean-up procedure, while the table is being walked.
    wr->err = c->error;
    if (MarkIssuingDone(wr)) return;
    Resume(wr);
}

// The outputs of a wait on a listener: the connection, the peer's port and
// the peer's address as text (a host name when the record asks for one and
// the look-up works, else dotted numbers), or 0, 0 and an empty text after
// an error.
void FillListenOutputs(TCPWaitRec *wr, MgErr err, const NCAddress &peer) {
    if (auto *connection = static_cast<int32 *>(wr->io)) *connection = int32(wr->connection);
    if (wr->remotePort) *wr->remotePort = err ? int16(0) : peer.port;
    UHandle text = reinterpret_cast<UHandle>(wr->remoteAddress);
    if (!text) return;
    uint8 name[256] = {};
    if (!err && NCIPToStr2(peer.address, name, wr->hostName ? 0 : 1) == mgNoErr)
        SetLStrPieces(text, PieceOf(name + 1, name[0]));
    else
        SetLStrPieces(text, {});
}

void AcceptDone(NCCompletion *c, NCRefnum) {
    auto *w = static_cast<PendingWait *>(c->userData);
    QB_ASSERT(c->kind == kNCAcceptDone && w);
    if (c->kind != kNCAcceptDone || !w) return;
    TCPWaitRec *wr = w->wr;
    wr->err = c->error;
    wr->connection = c->accept.refnum;
    FillListenOutputs(wr, c->error, c->accept.peer);
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(gWaits.lock);
        w->accepted = c->error ? 0 : c->accept.refnum;
        w->completed = true;
        stopped = w->stopped;
        if (stopped) gWaits.RemoveLocked(w);
    }
    // Once marked completed, the entry belongs to the stop or to the clump.
    if (stopped) {
        if (c->accept.refnum) NCClose(c->accept.refnum);
        AZDisposePtr(reinterpret_cast<UPtr>(w));
    }
    Resume(wr);
}

// Gives the string handle exactly n bytes (n no more than it holds). A
// block that cannot shrink keeps its size; the length word is right anyway.
void CutString(LStrHandle h, int32 n, const char *who) {
    if (MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(h), int32(sizeof(int32)) + n))
        DBPrintf("%s:error (%d) on resizing handle!!!", who, err);
    (*h)->cnt = n;
}

void ReadDone(NCCompletion *c, NCRefnum) {
    auto *wr = static_cast<TCPWaitRec *>(c->userData);
    QB_ASSERT(c->kind == kNCReadDone && wr);
    if (c->kind != kNCReadDone || !wr) return;
    wr->err = c->error;
    if (c->io.done != c->io.wanted) CutString(static_cast<LStrHandle>(wr->io), c->io.done, "TCPReadDone");
    Resume(wr);
}

void WriteEnd(NCCompletion *c) {
    auto *wr = static_cast<TCPWaitRec *>(c->userData);
    if (auto *count = static_cast<int32 *>(wr->io)) *count = c->io.done;
    wr->err = c->error;
    Resume(wr);
}

void WriteDone(NCCompletion *c, NCRefnum) {
    QB_ASSERT(c->kind == kNCWriteDone && c->userData);
    if (c->kind != kNCWriteDone || !c->userData) return;
    WriteEnd(c);
}

// The end of a write from a buffer of the cover's own (the length-prefixed
// form): the buffer goes once the network manager is done with it.
void WriteDoneOwned(NCCompletion *c, NCRefnum) {
    QB_ASSERT(c->kind == kNCWriteDone && c->userData);
    if (c->kind != kNCWriteDone) return;
    AZDisposePtr(static_cast<UPtr>(c->io.buffer));
    if (c->userData) WriteEnd(c);
}

}  // namespace

// ---- The covers ----

extern "C" MgErr TCPOpenConCover(TCPWaitRec *wr, int32 timeout, const int16 *localPort,
                                 const int16 *remotePort, NCRefnum *connection, LStrHandle address) {
    // The name goes to the resolver as a Pascal string; a longer one names
    // no host.
    StrPiece name = LStrPiece(reinterpret_cast<UHandle>(address));
    uint8 pname[256] = {};
    int32 ip = 0;
    MgErr err = name.n > 255 ? mgErrNetBadAddress : mgNoErr;
    if (!err) {
        pname[0] = uint8(name.n);
        if (name.n) memcpy(pname + 1, name.p, size_t(name.n));
        err = NCStrToIP2(pname, &ip);
    }
    if (err) {
        wr->qe = nullptr;
        wr->connection = 0;
        if (connection) *connection = 0;
        return err;
    }
    const NCAddress local{0, 0, localPort ? *localPort : int16(0), 0};
    const NCAddress remote{0, ip, remotePort ? *remotePort : int16(0), 0};
    IssuingOpen issuing{wr, false, nullptr};
    gIssuing.Push(&issuing);
    NCRefnum made = 0;
    err = NCConnect2(&local, &remote, OpenDone, wr, timeout, &made);
    wr->connection = made;
    if (connection) *connection = made;
    // A pending open is registered at once: a VI stopped before the clump
    // comes back still closes it.
    if (err == mgNoErr || err == mgErrNetInProgress) RegisterClose(made);
    if (UnlistIssuing(&issuing) && err == mgErrNetInProgress) {
        // The completion came while the cover was at work: the open is
        // over, and the clump goes on without waiting.
        err = wr->err;
        if (err) UnregisterClose(made);
    }
    if (err != mgErrNetInProgress) wr->qe = nullptr;
    return err;
}

extern "C" MgErr TCPCreateListenCover(const int16 *port, NCRefnum *listener) {
    QB_ASSERT(listener);
    if (!listener) return mgErrArg;
    const NCAddress any{0, 0, port ? *port : int16(0), 0};
    MgErr err = NCCreateListener2(&any, listener);
    if (!err) RegisterClose(*listener);
    return err;
}

extern "C" MgErr TCPWaitListenCover(TCPWaitRec *wr) {
    const int32 timeout = wr->timeout ? *wr->timeout : -1;
    NCAddress peer{};
    MgErr err = mgErrMemFull;
    wr->connection = 0;
    if (auto *w = reinterpret_cast<PendingWait *>(AZNewPClr(int32(sizeof(PendingWait))))) {
        w->wr = wr;
        // Listed and registered for the stop before the wait is armed, on
        // the clump's thread (the VI cannot stop while the cover runs): once
        // armed, the completion may come at once on another thread and the
        // clump may finish the wait before the cover has returned.
        w->registered = RTSetCleanupProc(CloseWaitAtStop, intptr_t(w), kCleanupOnStop) != 0;
        gWaits.Push(w);
        err = NCWaitOnListen(wr->listener, timeout, AcceptDone, w, &wr->connection, &peer);
        if (err == mgErrNetInProgress) return err;
        {
            std::lock_guard<std::mutex> lock(gWaits.lock);
            gWaits.RemoveLocked(w);
        }
        if (w->registered) RTSetCleanupProc(CloseWaitAtStop, intptr_t(w), kCleanupRemove);
        AZDisposePtr(reinterpret_cast<UPtr>(w));
    }
    wr->err = err;
    wr->qe = nullptr;
    FillListenOutputs(wr, err, peer);
    if (!err) RegisterClose(wr->connection);
    return err;
}

extern "C" MgErr TCPFinishWait(TCPWaitRec *wr) {
    PendingWait *w = TakeFinishedWait(wr);
    if (wr->err == mgNoErr)
        RegisterClose(wr->connection);
    else if (!w && wr->connection)
        UnregisterClose(wr->connection);  // a failed open: the refnum is closed already
    if (w) {
        // The connection is registered for itself before the wait's entry
        // goes: a stop always finds one of them.
        if (w->registered) RTSetCleanupProc(CloseWaitAtStop, intptr_t(w), kCleanupRemove);
        AZDisposePtr(reinterpret_cast<UPtr>(w));
    }
    return mgNoErr;
}

namespace {

// Starts the read of TCPReadCover; mgErrNetInProgress leaves the record and
// the string to the completion.
MgErr StartRead(NCRefnum connection, int32 count, int32 timeout, TCPWaitRec *wr, int32 mode) {
    if (count < 0) return mgErrArg;
    if (count == 0) return mgNoErr;
    if (count > INT32_MAX - int32(sizeof(int32))) return mgErrMemFull;
    auto h = static_cast<LStrHandle>(wr->io);
    if (!h) {
        if (!(h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(sizeof(int32)) + count)))) return mgErrMemFull;
        wr->io = h;
    } else if (MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(h), int32(sizeof(int32)) + count)) {
        return err;
    }
    (*h)->cnt = count;
    wr->connection = connection;
    int32 got = count;
    MgErr err = NCRead2(connection, (*h)->str, &got, timeout, ReadDone, wr, mode);
    if (err != mgErrNetInProgress && got < count) CutString(h, got, "TCPReadCover");
    return err;
}

// Starts the write of TCPWriteCover, as StartRead.
MgErr StartWrite(NCRefnum connection, LStrHandle data, int32 timeout, TCPWaitRec *wr, int32 mode) {
    const StrPiece text = LStrPiece(reinterpret_cast<UHandle>(data));
    const void *bytes = text.p;
    int32 n = text.n;
    NCCompletionProc done = WriteDone;
    if (mode == 1) {
        // The length goes first, big-endian, from a buffer of the cover's
        // own that lives until the write is over.
        if (n > INT32_MAX - int32(sizeof(int32))) return mgErrMemFull;
        UPtr framed = AZNewPtr(int32(sizeof(int32)) + n);
        if (!framed) return mgErrMemFull;
        const be32 length = n;
        memcpy(framed, length.bytes(), sizeof(int32));
        if (n) memcpy(framed + sizeof(int32), text.p, size_t(n));
        bytes = framed;
        n += int32(sizeof(int32));
        done = WriteDoneOwned;
    }
    int32 spare = 0;
    int32 *count = wr->io ? static_cast<int32 *>(wr->io) : &spare;
    *count = n;
    wr->connection = connection;
    MgErr err = NCWrite2(connection, bytes, count, timeout, done, wr);
    if (err != mgErrNetInProgress && done == WriteDoneOwned)
        AZDisposePtr(static_cast<UPtr>(const_cast<void *>(bytes)));
    return err;
}

// The one way out of a read or write cover: once pending, the record
// belongs to the completion; any other end leaves no clump waiting on it.
MgErr EndTransfer(TCPWaitRec *wr, MgErr err) {
    if (err != mgErrNetInProgress) wr->qe = nullptr;
    return err;
}

}  // namespace

extern "C" MgErr TCPReadCover(NCRefnum connection, int32 count, int32 timeout, TCPWaitRec *wr,
                              int32 mode) {
    return EndTransfer(wr, StartRead(connection, count, timeout, wr, mode));
}

extern "C" MgErr TCPWriteCover(NCRefnum connection, LStrHandle data, int32 timeout, TCPWaitRec *wr,
                               int32 mode) {
    return EndTransfer(wr, StartWrite(connection, data, timeout, wr, mode));
}

extern "C" MgErr TCPCloseConCover(NCRefnum connection) {
    UnregisterClose(connection);
    return NCClose(connection);
}
