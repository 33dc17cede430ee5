// The VI server's connections: reading headers and data, the write queue and
// closing (see server/conn.h).
#include "server/conn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/proxycallee.h"
#include "server/remoteapp.h"
#include "server/serverlog.h"
#include "shell/appsettings.h"

TSState gTS;

namespace {

void FreeQueue(ConnInfo *c) {
    while (TSWriteNode *n = c->writeQ) {
        c->writeQ = n->next;
        delete n;
    }
    c->writeQTail = nullptr;
    c->queued = 0;
    c->queuedMsgs = 0;
}

void FreeConn(ConnInfo *c) {
    if (c->data) DSDisposeHandle(c->data);
    c->data = nullptr;
    FreeQueue(c);
    if (!c->clientPairList.empty() || !c->serverRefList.empty())
        DBPrintf("TSCloseConnection: lists not empty: %ld pairs, %ld refs", int32(c->clientPairList.size()),
                 int32(c->serverRefList.size()));
    delete c;
}


void LogHeader(int32 kind, const char *label, ConnInfo *c, const TSMsgHeader &h) {
    if (!TSLogWanted(kind)) return;
    TSrvrLog(kind, label,
             "hdr={err=%2ld; uID=0x%08lx; len=%3ld; msg=\"%s\"}\n\t\tconn @0x%lx; cookie=0x%08lx; \"%s\"",
             int32(h.err), uint32(h.uID), int32(h.len), TSMsgTypeName(h.type), uint32(uintptr_t(c)), c->cookie,
             TSLogSafeP(c->name).c_str());
}

bool IsServer(const ConnInfo *c) { return (c->connFlags & kTSConnServer) != 0; }

void ReadLoop(ConnInfo *c);
void WriteLoop(ConnInfo *c);

// ---- The connections' share of the work ----

// Connections whose turn of reading ended with more to read, in the order
// they get their next one (cookies, user-interface thread only).
std::vector<uint32> gTurns;

int32 RepliesWaiting(const ConnInfo *c) { return c->queuedMsgs + c->posted; }

// Only a server connection holds back its reading: its queue holds replies
// that its peer must read. A client connection reads on whatever it has
// still to send, as the replies it reads are what lets the other side go on.
bool AtReplyCap(const ConnInfo *c) {
    return IsServer(c) && (RepliesWaiting(c) >= kTSMaxWaitingReplies || c->queued >= kTSMaxWaitingBytes);
}

bool DrainedToHalf(const ConnInfo *c) {
    return RepliesWaiting(c) <= kTSMaxWaitingReplies / 2 && c->queued <= kTSMaxWaitingBytes / 2;
}

// Puts the connection in line for its next turn, which the next check of
// occurrences gives it (never the check running now, so that the main loop
// comes between two turns). False when no turn can be scheduled.
bool QueueTurn(ConnInfo *c) {
    if (c->turnQueued) return true;
    if (!gTS.turnOcc || InterruptSafeOccur(gTS.turnOcc) != mgNoErr) return false;
    c->turnQueued = true;
    gTurns.push_back(c->cookie);
    return true;
}

// A connection whose reading stopped at the cap reads on once its waiting
// replies are down to half.
void ResumeIfDrained(ConnInfo *c) {
    if (!c->readPaused || c->state == kTSClosing || !DrainedToHalf(c)) return;
    c->readPaused = false;
    if (!QueueTurn(c)) ReadLoop(c);
}

void TurnHdlr(void *) {
    if (gTS.turnHdlr) OnOccurrence(gTS.turnHdlr, 1);
    std::vector<uint32> turns;
    turns.swap(gTurns);
    for (uint32 cookie : turns) {
        ConnInfo *c = ResolveConnID(cookie);
        if (!c) continue;
        c->turnQueued = false;
        ReadLoop(c);
    }
}

// The next header, from its first byte.
void NextHeader(ConnInfo *c) {
    c->nextRead = kTSReadHeader;
    c->readGot = 0;
    c->readWanted = kTSHeaderSize;
}

void StartDiscard(ConnInfo *c, int32 len, bool tooLong) {
    if (len <= 0) {
        NextHeader(c);
        return;
    }
    c->nextRead = kTSReadDiscard;
    c->discardLeft = len;
    c->readTooLong = tooLong;
}

// Hands a message read whole to its side's handler, then reads on.
void Dispatch(ConnInfo *c) {
    if (IsServer(c)) {
        TSServerMessage(c);
    } else {
        TSClientAppMessage(c);
    }
    if (c->data) DSDisposeHandle(c->data);
    c->data = nullptr;
}

void HeaderRead(ConnInfo *c) {
    const TSMsgHeader h = c->hdr;
    const int32 len = h.len;
    const bool server = IsServer(c);
    LogHeader(server ? kTSLogServer : kTSLogClient,
                  len > 0 ? "Receiving message (with data)" : "Receiving message (no data)", c, h);
    const int32 maxLen = gQBConfigSettings.tcpMaxMessage > 0 ? gQBConfigSettings.tcpMaxMessage : kTSDefaultMaxMessage;
    switch (TSHandleHeaderRead(h, server, (c->connFlags & kTSConnGreeted) != 0, maxLen)) {
        case kTSActClose:
            c->nextRead = kTSReadNone;
            TSCloseConn(c, mgErrArg);
            return;
        case kTSActDiscard:
            StartDiscard(c, len, false);
            return;
        case kTSActTooLong:
            StartDiscard(c, len, true);
            return;
        case kTSActReadData: {
            if (len == 0) {
                NextHeader(c);
                Dispatch(c);
                return;
            }
            const int32 first = std::min(len, kTSFirstDataRoom);
            c->data = DSNewHandle(first);
            if (!c->data) {
                TSrvrLog(server ? kTSLogServer : kTSLogClient, "Starting data read",
                         "could not allocate %ld byte read buffer for msg=\"%s\"\n\t\tuID=0x%08lx; connID=0x%08lx; \"%s\"",
                         first, TSMsgTypeName(h.type), uint32(h.uID), c->cookie, TSLogSafeP(c->name).c_str());
                StartDiscard(c, len, true);
                return;
            }
            c->nextRead = kTSReadData;
            c->readGot = 0;
            c->readWanted = len;
            return;
        }
        case kTSActHeaderOnly:
        default:
            // The data of a message handled from its header is dropped.
            StartDiscard(c, len, false);
            Dispatch(c);
            return;
    }
}

// Room in the data handle for the next read of a message's data: a full
// handle doubles, up to the message's length. False when it cannot grow:
// the data read so far is dropped and the rest discarded, the request
// answered as one whose data could not be kept.
bool DataRoom(ConnInfo *c) {
    const int32 room = DSGetHandleSize(c->data);
    if (c->readGot < room) return true;
    const int32 grown = room + std::min(c->readWanted - room, room);
    if (DSSetHandleSize(c->data, grown) == mgNoErr) return true;
    TSrvrLog(IsServer(c) ? kTSLogServer : kTSLogClient, "Reading data",
             "could not grow the read buffer to %ld of %ld bytes for msg=\"%s\"\n\t\tuID=0x%08lx; connID=0x%08lx; \"%s\"",
             grown, c->readWanted, TSMsgTypeName(c->hdr.type), uint32(c->hdr.uID), c->cookie, TSLogSafeP(c->name).c_str());
    DSDisposeHandle(c->data);
    c->data = nullptr;
    StartDiscard(c, c->readWanted - c->readGot, true);
    return false;
}

// The end of a read: the state goes back, an error closes, and what was read
// is taken on.
void ReadDone(ConnInfo *c, MgErr err, int32 count) {
    if (c->state == kTSReading) c->state = kTSIdle;
    else if (c->state == kTSReadWrite) c->state = kTSWriting;
    if (c->state == kTSClosing) return;
    if (err) {
        c->nextRead = kTSReadNone;
        TSCloseConn(c, err);
        return;
    }
    switch (c->nextRead) {
        case kTSReadHeader:
            c->readGot += count;
            if (c->readGot < kTSHeaderSize) return;
            c->nextRead = kTSReadNone;
            HeaderRead(c);
            return;
        case kTSReadData:
            c->readGot += count;
            if (c->readGot < c->readWanted) return;
            NextHeader(c);
            Dispatch(c);
            return;
        case kTSReadDiscard:
            c->discardLeft -= count;
            c->hdr.len = int32(c->hdr.len) - count;
            if (c->discardLeft > 0) return;
            NextHeader(c);
            if (c->readTooLong) {
                c->readTooLong = false;
                TSMsg reply;
                if (IsServer(c) && TSReadingDataReply(c->hdr, &reply)) TSQueueMsg(c, std::move(reply), nullptr);
            }
            return;
        default:
            return;
    }
}

// Reads and handles what has arrived, one turn: until a read has to wait,
// the waiting replies reach their cap (reading pauses until they drain), or
// the turn has taken its share (the next turn is queued).
void ReadLoop(ConnInfo *c) {
    if (c->inReadLoop || c->turnQueued) return;
    ConnHold hold(c);
    c->inReadLoop = true;
    int32 messages = 0, bytes = 0;
    while (c->state != kTSClosing && c->nextRead != kTSReadNone) {
        if (c->state != kTSIdle && c->state != kTSWriting) break;
        if (AtReplyCap(c)) {
            c->readPaused = true;
            break;
        }
        // Without a turn to come the connection reads on in this one.
        if ((messages >= kTSMessagesPerTurn || bytes >= kTSBytesPerTurn) && QueueTurn(c)) break;
        void *buffer;
        int32 count;
        switch (c->nextRead) {
            case kTSReadHeader:
                buffer = reinterpret_cast<uint8 *>(&c->hdr) + c->readGot;
                count = kTSHeaderSize - c->readGot;
                break;
            case kTSReadData:
                if (!DataRoom(c)) continue;
                buffer = *c->data + c->readGot;
                count = DSGetHandleSize(c->data) - c->readGot;
                break;
            default:
                buffer = c->scratch;
                count = c->discardLeft < kTSDiscardChunk ? c->discardLeft : kTSDiscardChunk;
                break;
        }
        c->state = c->state == kTSIdle ? kTSReading : kTSReadWrite;
        const MgErr err = NCRead2(c->nc, buffer, &count, -1, TSNetCompletion,
                                  reinterpret_cast<void *>(uintptr_t(c->cookie)), kNCReadStandard);
        if (err == mgErrNetInProgress) {
            // The manager may have run the completion already.
            if (c->state == kTSReading || c->state == kTSReadWrite) break;
            continue;
        }
        bytes += count;
        ReadDone(c, err, count);
        // A message was taken on when the next one is to start.
        if (c->nextRead == kTSReadHeader && c->readGot == 0) messages++;
    }
    c->inReadLoop = false;
}

// The end of a write of the first node's bytes.
void WriteDone(ConnInfo *c, MgErr err, int32 count) {
    if (c->state == kTSWriting) c->state = kTSIdle;
    else if (c->state == kTSReadWrite) c->state = kTSReading;
    if (c->state == kTSClosing) return;
    if (err) {
        // Nothing more can be written: the queue would only grow, and a
        // reading held back for it would wait for ever.
        TSCloseConn(c, err);
        return;
    }
    TSWriteNode *n = c->writeQ;
    if (!n) return;
    n->offset += count;
    if (n->offset < int32(n->bytes.size())) return;
    n->parts = 0;
    c->writeQ = n->next;
    if (!c->writeQ) c->writeQTail = nullptr;
    c->queued -= int64_t(n->bytes.size());
    c->queuedMsgs--;
    if (n->completion) n->completion(c);
    delete n;
    ResumeIfDrained(c);
}

void WriteLoop(ConnInfo *c) {
    if (c->inWriteLoop) return;
    ConnHold hold(c);
    c->inWriteLoop = true;
    while (c->writeQ && (c->state == kTSIdle || c->state == kTSReading)) {
        TSWriteNode *n = c->writeQ;
        int32 count = int32(n->bytes.size()) - n->offset;
        c->state = c->state == kTSIdle ? kTSWriting : kTSReadWrite;
        const MgErr err = NCWrite2(c->nc, n->bytes.data() + n->offset, &count, -1, TSNetCompletion,
                                   reinterpret_cast<void *>(uintptr_t(c->cookie)));
        if (err == mgErrNetInProgress) {
            if (c->state == kTSWriting || c->state == kTSReadWrite) break;
            continue;
        }
        WriteDone(c, err, count);
        if (err) break;
    }
    c->inWriteLoop = false;
}

void CloseAfterBye(ConnInfo *c) { TSCloseConn(c, mgErrArg); }

// Completions the network manager ran on another thread, waiting for the
// user-interface thread.
struct Deferred {
    NCCompletion completion;
    NCRefnum refnum;
};
std::vector<Deferred> gDeferred;

void RunCompletion(NCCompletion *completion, NCRefnum refnum);

void DeferredHdlr(void *) {
    for (;;) {
        std::vector<Deferred> batch;
        {
            ThMutexGuard guard(gTS.deferMutex);
            batch.swap(gDeferred);
        }
        if (batch.empty()) break;
        for (Deferred &d : batch) RunCompletion(&d.completion, d.refnum);
    }
    if (gTS.deferHdlr) OnOccurrence(gTS.deferHdlr, 0);
}

void RunCompletion(NCCompletion *completion, NCRefnum refnum) {
    if (completion->kind == kNCAcceptDone) {
        TSListenDone(completion, refnum);
        return;
    }
    if (completion->kind == kNCConnectDone) {
        TSConnectCallback(completion, refnum);
        return;
    }
    ConnInfo *c = ResolveConnID(uint32(uintptr_t(completion->userData)));
    if (!c) return;
    ConnHold hold(c);
    if (completion->kind == kNCReadDone) {
        ReadDone(c, completion->error, completion->io.done);
    } else if (completion->kind == kNCWriteDone) {
        WriteDone(c, completion->error, completion->io.done);
    }
    if (c->state != kTSClosing) {
        WriteLoop(c);
        ReadLoop(c);
    }
}

}  // namespace

ConnHold::ConnHold(ConnInfo *conn) : c(conn) { c->holds++; }
ConnHold::~ConnHold() {
    if (--c->holds == 0 && c->dead) FreeConn(c);
}

bool TSOnUIThread(void) { return ThThreadCallerSlot() == gTS.uiThreadSlot; }

void TSNetCompletion(NCCompletion *completion, NCRefnum refnum) {
    if (TSOnUIThread()) {
        RunCompletion(completion, refnum);
        return;
    }
    // Execution threads check occurrences too; the records are the
    // user-interface thread's, so the work waits for it.
    {
        ThMutexGuard guard(gTS.deferMutex);
        gDeferred.push_back(Deferred{*completion, refnum});
    }
    if (gTS.deferOcc) Occur(gTS.deferOcc);
}

namespace {

// An occurrence and its handler, armed on this thread. Returns mgNoErr or
// mgErrMemFull (nothing then left made).
MgErr MakeArmedHandler(Occurrence *occ, OccurHdlr *hdlr, OccurHdlrProc proc) {
    *occ = AllocOccur();
    if (!*occ) return mgErrMemFull;
    *hdlr = AllocOccurHdlr(*occ, proc, nullptr);
    if (!*hdlr) {
        DeallocOccur(*occ);
        *occ = 0;
        return mgErrMemFull;
    }
    return OnOccurrence(*hdlr, 1);
}

void DisposeHandler(Occurrence *occ, OccurHdlr *hdlr) {
    if (*hdlr) DeallocOccurHdlr(*hdlr);
    if (*occ) DeallocOccur(*occ);
    *hdlr = 0;
    *occ = 0;
}

}  // namespace

MgErr TSStartDeferring(void) {
    if (gTS.deferHdlr) return mgNoErr;
    gTS.uiThreadSlot = ThThreadCallerSlot();
    if (!gTS.deferMutex && ThMutexCreate(&gTS.deferMutex, "TSDeferRights")) return mgErrMemFull;
    if (MgErr err = MakeArmedHandler(&gTS.turnOcc, &gTS.turnHdlr, TurnHdlr)) return err;
    if (MgErr err = MakeArmedHandler(&gTS.deferOcc, &gTS.deferHdlr, DeferredHdlr)) {
        DisposeHandler(&gTS.turnOcc, &gTS.turnHdlr);
        return err;
    }
    return mgNoErr;
}

void TSStopDeferring(void) {
    DisposeHandler(&gTS.deferOcc, &gTS.deferHdlr);
    DisposeHandler(&gTS.turnOcc, &gTS.turnHdlr);
    gTurns.clear();
    ThMutexGuard guard(gTS.deferMutex);
    gDeferred.clear();
}

ConnInfo *ResolveConnID(uint32 cookie) {
    ConnInfo *c = nullptr;
    if (!gTS.connTable || MCGetCookieInfo(gTS.connTable, cookie, &c) != mgNoErr || !c) {
        DbgPrintf("ResolveConnID: could not resolve 0x%08lx", cookie);
        return nullptr;
    }
    return c;
}

ConnInfo *TSNewConn(int32 flags, int32 state, NCRefnum nc, uint32 ipAddr, ConstPStr name) {
    if (!gTS.connTable) return nullptr;
    ConnInfo *c = new (std::nothrow) ConnInfo();
    if (!c) return nullptr;
    c->connFlags = flags;
    c->state = state;
    c->nc = nc;
    c->ipAddr = ipAddr;
    if (name) memcpy(c->name, name, size_t(name[0]) + 1);
    c->cookie = MCNewCookie(gTS.connTable, &c);
    if (!c->cookie) {
        delete c;
        return nullptr;
    }
    return c;
}

void TSNoDelay(ConnInfo *c) {
    if (MgErr err = NCSetNoDelay(c->nc, 1)) DBPrintf("TSNoDelay: no-delay refused: err=%ld", long(err));
}

void TSStartReading(ConnInfo *c) {
    NextHeader(c);
    ReadLoop(c);
}

void TSCountPosted(ConnInfo *c, bool posted) {
    if (posted) {
        c->posted++;
        return;
    }
    if (c->posted > 0) c->posted--;
    ResumeIfDrained(c);
}

MgErr TSQueueMsg(ConnInfo *c, TSMsg &&msg, TSConnProc completion) {
    if (c->state == kTSClosing || c->state == kTSUnconnected) return mgErrNetClosed;
    if (msg.size() < size_t(kTSHeaderSize)) return mgErrArg;
    TSWriteNode *n = new (std::nothrow) TSWriteNode{};
    if (!n) return mgErrMemFull;
    n->bytes = std::move(msg);
    n->hdr = TSReadHeader(n->bytes.data());
    n->parts = kTSPartHeader | kTSNodeLast | (n->bytes.size() > size_t(kTSHeaderSize) ? kTSPartData | kTSNodeOwnsData : 0);
    n->completion = completion;
    if (c->writeQTail)
        c->writeQTail->next = n;
    else
        c->writeQ = n;
    c->writeQTail = n;
    c->queued += int64_t(n->bytes.size());
    c->queuedMsgs++;
    LogHeader(IsServer(c) ? kTSLogServerSent : kTSLogClientSent, "Sending message", c, n->hdr);
    if (c->queued > gTS.writeQueueLimit) {
        // A peer that sends requests and never reads its replies.
        TSrvrLog(IsServer(c) ? kTSLogServer : kTSLogClient, "Closing connection",
                 "write queue of %ld KiB over its limit; ref=0x%08lx; \"%s\"", int32(c->queued >> 10), c->cookie, TSLogSafeP(c->name).c_str());
        TSCloseConn(c, mgErrMemFull);
        return mgErrMemFull;
    }
    if (c->state == kTSIdle || c->state == kTSReading) {
        // A write that fails closes the connection at once; the caller, which
        // links its operation to the connection only after a success, hears
        // of it here instead of waiting for a reply that cannot come.
        ConnHold hold(c);
        WriteLoop(c);
        if (c->state == kTSClosing) return mgErrNetClosed;
    }
    return mgNoErr;
}

int32 TSCloseConn(ConnInfo *c, MgErr err) {
    if (c->state == kTSUnconnected) return 1;
    if (c->state == kTSClosing) return 0;
    ConnHold hold(c);
    if (err == mgNoErr && c->state != kTSConnecting) {
        TSMsg bye = TSMakeMsg(0, IsServer(c) ? kTSServerBye : kTSClientBye, 0, nullptr, 0);
        if (TSQueueMsg(c, std::move(bye), CloseAfterBye) == mgNoErr) return 0;
        if (c->state == kTSClosing) return 0;
    }
    c->state = kTSClosing;
    if (IsServer(c)) {
        TSServerConnClosing(c);
    } else {
        TSrvrLog(kTSLogClient, "Closing connection", "CLIENT closing ref=0x%08lx; \"%s\"", c->cookie,
                 TSLogSafeP(c->name).c_str());
        TSClientConnClosing(c);
        TSAppConnClosing(c, err);
    }
    // The cookie goes first, so that the completions the close runs find
    // nothing.
    MCDisposeCookie(gTS.connTable, c->cookie, nullptr);
    if (c->nc) NCClose(c->nc);
    c->nc = 0;
    c->nextRead = kTSReadNone;
    c->dead = true;
    return 0;
}

std::vector<ConnInfo *> TSAllConns(void) {
    std::vector<ConnInfo *> out;
    UHandle list = nullptr;
    if (!gTS.connTable || MCGetCookieList(gTS.connTable, &list) != mgNoErr || !list) return out;
    const int32 n = *reinterpret_cast<int32 *>(*list);
    for (int32 i = 0; i < n; i++) {
        uint32 cookie;
        memcpy(&cookie, *list + 4 + 4 * i, 4);
        ConnInfo *c = nullptr;
        if (MCGetCookieInfo(gTS.connTable, cookie, &c) == mgNoErr && c) out.push_back(c);
    }
    AZDisposeHandle(list);
    return out;
}

void TSPrintConnInfo(const char *label, ConnInfo *c) {
    if (!c) {
        DBPrintf("%s: NULL conn", label);
        return;
    }
    const bool server = IsServer(c), greeted = (c->connFlags & kTSConnGreeted) != 0;
    DBPrintf("%s: @0x%lx; cookie=0x%08lx; apro=0x%lx; nc=0x%08lx; addr=%ld.%ld.%ld.%ld; \"%s\"; port=%ld; state=%ld; "
             "flags=%c%c; pairs=%ld; srvrRefs=%ld; hdr={err=%ld; uID=0x%08lx; len=%ld; msg=\"%s\"}",
             label, uint32(uintptr_t(c)), c->cookie, uint32(uintptr_t(c->apro)), c->nc, int32(c->ipAddr >> 24),
             int32((c->ipAddr >> 16) & 0xFF), int32((c->ipAddr >> 8) & 0xFF), int32(c->ipAddr & 0xFF),
             TSLogSafeP(c->name).c_str(), c->port, c->state, server ? 'S' : 's', greeted ? 'G' : 'g',
             int32(c->clientPairList.size()), int32(c->serverRefList.size()), int32(c->hdr.err), uint32(c->hdr.uID),
             int32(c->hdr.len), TSMsgTypeName(c->hdr.type));
}
