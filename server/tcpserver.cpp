// The TCP VI server: listener, accepted connections and the requests they
// carry (see server/tcpserver.h).
#include "server/tcpserver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnetlookup.h"
#include "server/access.h"
#include "server/asyncref.h"
#include "server/conn.h"
#include "server/methods.h"
#include "server/proxycallee.h"
#include "server/remoteapp.h"
#include "server/proxycaller.h"
#include "server/vimsg.h"
#include "server/serverlog.h"
#include "server/viref_internal.h"
#include "shell/appmain.h"
#include "shell/appsettings.h"

namespace {

// The peer's address bytes, most significant first, for a log line.
#define TS_ADDR_ARGS(a) int32((a) >> 24), int32(((a) >> 16) & 0xFF), int32(((a) >> 8) & 0xFF), int32((a) & 0xFF)

// The message is moved in, so the caller must not use it afterwards. A failure to queue is logged
// and not returned, and the peer then gets no answer to that request.
void Reply(ConnInfo *c, TSMsg &&msg) {
    if (MgErr err = TSQueueMsg(c, std::move(msg), nullptr))
        DbgPrintf("TSQueueMsg: reply to 0x%08lx not queued, err=%ld", c->cookie, err);
}

// The type is that of the reply, not of the request, and uID repeats the request's number so that
// the peer can match the two.
void ReplyError(ConnInfo *c, int32 type, uint32 uID, MgErr err) { Reply(c, TSErrorMsg(type, uID, err, "Error")); }

// A reference number sent by the peer is checked here before it is used for properties, methods,
// calls or resets. Without this test one connection could work on references opened by another.
bool OwnsRef(const ConnInfo *c, uint32 ref) {
    return std::find(c->serverRefList.begin(), c->serverRefList.end(), ref) != c->serverRefList.end();
}

// ---- Requests answered at once ----

void PropertyRequest(ConnInfo *c) {
    const int32 type = c->hdr.type;
    const uint32 uID = c->hdr.uID;
    TSParamVector v;
    // The vector is decoded straight from the connection's buffer. This request is answered before
    // the handler returns, so the data does not have to change owner as it does for posted
    // requests.
    MgErr err = RcvParamVector(type, c->data, c->hdr.len, &v);
    if (type == kTSAppPropRequest)
        TSrvrLog(kTSLogServer, "App Property Request", "nAttrs=%ld", v.count);
    else
        TSrvrLog(kTSLogServer, "VI Property Request", "viRef=0x%08lx; nAttrs=%ld", v.head.viRef, v.count);
    // Both are filled in by the attribute call and travel back in the reply's head, beside the
    // entries.
    int32 entryErr = 0, position = 0;
    if (!err) {
        if (type == kTSAppPropRequest)
            err = QBAppRefAttrVector(kThisAppRef, v.count, v.entries, 0, &entryErr, &position, nullptr, nullptr,
                                     nullptr);
        else if (!OwnsRef(c, v.head.viRef))
            err = kVIErrRefInvalid;  // only references this peer opened are its to use
        else
            err = VIRefAttrVector(v.head.viRef, v.count, v.entries, 0, &entryErr, &position, nullptr, nullptr,
                                  nullptr);
    }
    TSMsg msg;
    if (!err) {
        TSVectorHead head;
        head.position = position;
        head.entryErr = entryErr;
        // A reply type is the request type plus ten. The entries that brought the request in also
        // carry the results out.
        err = SendParamVector(type + 10, uID, head, 0, v.count, v.entries, &msg);
    }
    // Catches a failure from any step above: decoding, the ownership test, the attributes or
    // building the reply. One message is sent in either case.
    if (err) msg = TSErrorMsg(type + 10, uID, err, "Error");
    Reply(c, std::move(msg));
}

void ReleaseRef(ConnInfo *c) {
    // For this message the uID field carries the reference itself. The peer gets no reply, whether
    // the reference is found or not.
    const uint32 ref = c->hdr.uID;
    auto it = std::find(c->serverRefList.begin(), c->serverRefList.end(), ref);
    if (it == c->serverRefList.end()) {
        DBPrintf("TSHandleHeaderRead: kTSReleaseRef: couldn't find viRef 0x%08lx in serverRefList", ref);
        return;
    }
    // The entry leaves the list before the release, so that closing the connection does not
    // release the same reference a second time.
    c->serverRefList.erase(it);
    VIRefRelease(ref);
}

// The event carries the connection's cookie instead of its pointer, because the connection may be
// gone when the event is handled. On false the data handle still belongs to the caller.
bool PostServerEvent(int32 kind, ConnInfo *c, UHandle data, int32 len, uint32 uID, int32 level) {
    WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kind, intptr_t(c->cookie),
                                  reinterpret_cast<intptr_t>(data), len, intptr_t(uID));
    return WPostEvent(&event, 1, level) == mgNoErr;
}

// Handles messages whose header carries an error. A failed hello closes the connection with the
// peer's own code, a goodbye closes it with mgErrArg, and other types are logged and leave the
// connection open.
void HandleError(ConnInfo *c) {
    switch (int32(c->hdr.type)) {
        case kTSClientHello: TSCloseConn(c, int32(c->hdr.err)); return;
        case kTSClientBye: TSCloseConn(c, mgErrArg); return;
        default: DbgPrintf("TSServerMessage: unexpected message %s", TSMsgTypeName(c->hdr.type)); return;
    }
}

// Handed to TSQueueMsg together with a refusing hello, so that the close is tied to that message
// instead of being done by the code that queues it.
void CloseAfterRefusal(ConnInfo *c) { TSCloseConn(c, kTSErrBadProtocol); }

// ---- Posted requests ----

void GetVIRefRequest(ConnInfo *c, UHandle data, int32 len, uint32 uID) {
    TSOpenRequest req;
    MgErr err = data ? SrvrRcvGetVIRefRequest(*data, len, &req) : mgErrArg;
    VIRef ref = 0;
    std::string what;
    if (!err) {
        // A Pascal string: one length byte and at most 255 characters. A password of 300
        // characters is therefore cut to its first 255.
        uint8 password[256];
        const size_t n = std::min<size_t>(req.password.size(), 255);
        password[0] = uint8(n);
        if (n) memcpy(password + 1, req.password.data(), n);
        const ConstTDPtr connTD = req.connTD.empty() ? nullptr : req.connTD.data();
        // Other option bits sent by the peer are dropped here and do not reach the open.
        const uint32 options = uint32(req.options) & (kVIRefOptNoServerMark | kVIRefOptSecond);
        if (!req.path.empty()) {
            FPath path = nullptr;
            const int32 size = int32(req.path.size());
            // A result larger than the size handed in means the flattened path claims more bytes
            // than arrived. That, or a missing path, is refused as a bad argument.
            if (FUnFlattenPath2(req.path.data(), &path, size) > size || !path) {
                err = mgErrArg;
            } else {
                what = "path=\"" + TSLogSafePath(path) + "\"";
                err = VIRefGetByPath(kThisAppRef, path, connTD, options, password, &ref, nullptr, nullptr, nullptr);
            }
            // Runs after a refusal too, since the path may have been created before the size test
            // failed.
            if (path) FDisposePath(path);
        } else {
            what = "name=\"" + TSLogSafeP(req.name.data()) + "\"";
            err = VIRefGetByName(kThisAppRef, req.name.data(), connTD, options, password, &ref, nullptr, nullptr,
                                 nullptr);
        }
        memset(password, 0, sizeof password);
        // From here on the connection owns the reference: OwnsRef accepts it, and it is released
        // when the peer asks or when the connection closes.
        if (!err) c->serverRefList.push_back(ref);
        TSrvrLog(kTSLogServer, "Get VI Ref Request", "err=%ld; viRef=0x%08lx;\n\t\t%s; funcTD=0x%lx; pwd=0x%lx", err,
                 ref, what.c_str(), int32(connTD != nullptr), int32(!req.password.empty()));
    }
    if (err) {
        ReplyError(c, kTSGetVIRefReply, uID, err);
        return;
    }
    // The reply tells the peer whether the VI is reentrant. A reference that does not resolve, or
    // has no VI, is reported as not reentrant.
    VIRefObj *viro = ResolveVIRef(ref);
    const bool reentrant = viro && viro->vi && (VIGetFlags(viro->vi) & kVIFlagReentrant);
    Reply(c, SendGetVIRefReply(uID, ref, reentrant));
}

void AppMethodRequest(ConnInfo *c, UHandle data, int32 len, uint32 uID) {
    TSParamVector v;
    // The handle is borrowed: TSHandlePostedEvent disposes of it after this returns. Missing data
    // becomes mgErrArg and is answered like any other failure.
    MgErr err = data ? RcvParamVector(kTSAppMethodRequest, data, len, &v) : mgErrArg;
    TSrvrLog(kTSLogServer, "App Method Request", "meth= %s", MethSelectorStr(v.head.selector));
    if (!err) err = QBAppRefDoMethod(kThisAppRef, v.head.selector, v.count, v.entries, 0, nullptr, nullptr, nullptr);
    TSMsg msg;
    if (!err) err = SendParamVector(kTSAppMethodReply, uID, v.head, v.head.selector, v.count, v.entries, &msg);
    if (err) msg = TSErrorMsg(kTSAppMethodReply, uID, err, "Error");
    Reply(c, std::move(msg));
}

// A VI method whose answer waits for its operation ("Run VI" that waits
// until the run ends): the vector, the connection and the request.
struct PendingMethod {
    // The cookie of the connection, looked up again when the operation ends, since the connection
    // may have closed by then.
    uint32 conn = 0;
    uint32 uID = 0;
    TSParamVector v;
};

// Set as the operation's releaseOwner, for an operation dropped without its completion having
// taken the record.
void FreePending(intptr_t owner) { delete reinterpret_cast<PendingMethod *>(owner); }

// Replies with the vector, or with err. An error reply carries "Error", or
// the text of an operation that completed later (opText, null for none):
// what a method writes into its error text is for this program's
// debugging, not for the peer.
void ReplyVIMethod(ConnInfo *c, uint32 uID, MgErr err, ConstPStr opText, TSParamVector &v) {
    TSMsg msg;
    if (!err) err = SendParamVector(kTSVIMethodReply, uID, v.head, v.head.selector, v.count, v.entries, &msg);
    if (err) {
        // The operation's text is a Pascal string, so its first byte gives the length and the
        // characters start at offset 1. An empty text falls back to "Error" as a missing one does.
        std::string text = opText && opText[0] ? std::string(reinterpret_cast<const char *>(opText + 1), opText[0])
                                               : std::string("Error");
        msg = TSErrorMsg(kTSVIMethodReply, uID, err, text.c_str());
    }
    Reply(c, std::move(msg));
}

void VIMethodDone(AsyncRef *op) {
    auto *pm = reinterpret_cast<PendingMethod *>(op->owner);
    // The record is detached from the operation before it is deleted below. If releaseOwner stayed
    // set, FreePending could delete it again.
    op->releaseOwner = nullptr;
    op->owner = 0;
    if (!pm) return;
    // The answer goes only while the connection still exists.
    if (ConnInfo *c = ResolveConnID(pm->conn)) {
        ConnHold hold(c);
        ReplyVIMethod(c, pm->uID, op->error, op->errText, pm->v);
    }
    delete pm;
}

void VIMethodRequest(ConnInfo *c, UHandle data, int32 len, uint32 uID) {
    // On the heap, because a method that waits keeps using the vector after this function has
    // returned.
    PendingMethod *pm = new (std::nothrow) PendingMethod();
    if (!pm) {
        ReplyError(c, kTSVIMethodReply, uID, mgErrMemFull);
        return;
    }
    pm->conn = c->cookie;
    pm->uID = uID;
    TSParamVector &v = pm->v;
    MgErr err = data ? RcvParamVector(kTSVIMethodRequest, data, len, &v) : mgErrArg;
    TSrvrLog(kTSLogServer, "VI Method Request", "viRef=0x%08lx; meth= %s", v.head.viRef,
             MethSelectorStr(v.head.selector));
    if (!err && !OwnsRef(c, v.head.viRef)) err = kVIErrRefInvalid;
    AsyncRef *op = nullptr;
    if (!err) err = VIRefDoMethod(v.head.viRef, v.head.selector, v.count, v.entries, 0, nullptr, VIMethodDone, &op);
    // In progress with an operation passes the record on to that operation, and VIMethodDone
    // replies later. Every other outcome, success included, is answered below and the record is
    // deleted here.
    if (err == mgErrNetInProgress && op) {
        op->owner = reinterpret_cast<intptr_t>(pm);
        op->releaseOwner = FreePending;
        return;
    }
    ReplyVIMethod(c, uID, err, nullptr, v);
    delete pm;
}

void ResetDownRequest(ConnInfo *c, uint32 ref) {
    // The reference must belong to this connection and still resolve. Otherwise the request is
    // logged and no reply goes out.
    VIRefObj *viro = OwnsRef(c, ref) ? ResolveVIRef(ref) : nullptr;
    if (!viro) {
        TSrvrLog(kTSLogServer, "Reset Down Request", "FAILURE: Could not resolve viRef=0x%lx", ref);
        return;
    }
    TSrvrLog(kTSLogServer, "Reset Down Request", "resetting viRef=0x%lx, ds=0x%lx, \"%s\"", ref,
             uint32(uintptr_t(viro->pxCallerDS)), viro->vi ? TSLogSafeP(VIGetName(viro->vi)).c_str() : "");
    // The call's completion answers with "Reset Down Reply" once it ended.
    AsyncRef *op = PxCallerOp(viro->pxCallerDS);
    // Only a running call is stopped, and through its cookie. The reply comes from the default
    // case of ClientCallDone, so a reset with no running call gets no answer from here.
    if (op && op->callState == kVIRefCallRunning) KillQBObjAsyncRef(op->cookie);
}

// ---- Calls ----

// The terminals of the call a request fills: the reference's parameter
// table, taken when the request names a reference of this connection.
struct CallTerms {
    ConnInfo *c;
    // Stays 0 until CallTermsOfRequest has accepted the reference and prepared all its terminals.
    VIRef ref = 0;
    PTAB *table = nullptr;
    std::vector<TSCallTerm> terms;
};

// RcvCallParams is given this as its callback, with the CallTerms as cookie. It turns the
// reference named in the request into the list of terminals to be filled, and returns an error for
// a reference this connection does not own.
MgErr CallTermsOfRequest(int32, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count) {
    CallTerms *t = static_cast<CallTerms *>(cookie);
    VIRefObj *viro = OwnsRef(t->c, ref) ? ResolveVIRef(ref) : nullptr;
    UHandle cptm = viro && viro->vi ? VIRec(viro->vi)->connTypeMap.get() : nullptr;
    if (!cptm || !*cptm) return mgErrArg;
    if (MgErr err = VIRefGetVIParamTable(ref, &t->table)) return err;
    t->table->flags = 0x0000FFFF;
    if (!TSCallTermsOf(*cptm, &t->terms)) return mgErrArg;
    // Terminal i and table entry i are the same parameter. Sharing the storage pointer lets the
    // received values land in the parameter table without another copy.
    for (size_t i = 0; i < t->terms.size(); i++) t->terms[i].storage = t->table->entries[i].storage;
    t->ref = ref;
    *terms = t->terms.data();
    *count = int32(t->terms.size());
    return mgNoErr;
}

// The end of a client's call: its outputs, its error stop or its reset, sent
// while the connection that asked still exists. A call that ran to its end
// is answered with its outputs even when the client released the reference
// meanwhile: the outputs are read through the proxy caller's own copy of the
// connector pane, which lives as long as the call's operation.
void ClientCallDone(AsyncRef *op) {
    // The owner is a connection cookie here, not a pointer as for VIMethodDone, so there is
    // nothing to free when the connection is gone. A closing connection gets no answer either.
    ConnInfo *c = ResolveConnID(uint32(op->owner));
    if (!c || c->state == kTSClosing) return;
    ConnHold hold(c);
    const uint32 uID = uint32(op->requestID);
    switch (op->callState) {
        case kVIRefDoneSuccessful: {
            ConstTDPtr pane = PxCallerConnPane(op);
            PTAB *table = reinterpret_cast<PTAB *>(op->value2);
            std::vector<TSCallTerm> terms;
            TSMsg msg;
            // Without a pane, a table or a readable terminal list the error is set, the loop is
            // skipped, and the peer gets an error in place of the outputs.
            MgErr err = pane && table && TSCallTermsOf(pane, &terms) ? MgErr(mgNoErr) : MgErr(mgErrArg);
            for (size_t i = 0; !err && i < terms.size(); i++) {
                terms[i].storage = table->entries[i].storage;
                // Read back from the table, where CallRequest stored the flags that came with the
                // request.
                terms[i].present = table->entries[i].present != 0;
            }
            if (!err) err = SendCallParams(kTSCallReturn, uID, 0, terms.data(), int32(terms.size()), &msg);
            if (err) msg = TSErrorMsg(kTSCallReturn, uID, err, "Error sending back outputs.");
            Reply(c, std::move(msg));
            return;
        }
        case kVIRefDoneErrorStop: {
            std::string text = op->errText && op->errText[0]
                                   ? std::string(reinterpret_cast<const char *>(op->errText + 1), op->errText[0])
                                   : std::string("Error");
            // A stop that carries no code is sent as mgErrGeneric, so that the peer does not
            // receive an error stop with error 0.
            Reply(c, TSErrorMsg(kTSErrorStopSend, uID, op->error ? op->error : MgErr(mgErrGeneric), text.c_str()));
            return;
        }
        default:
            Reply(c, TSMakeMsg(0, kTSResetDownReply, uID, nullptr, 0));
            return;
    }
}

void CallRequest(ConnInfo *c) {
    const uint32 uID = c->hdr.uID;
    // Tested before the parameters are decoded, so a refused call touches no parameter table.
    if (!gQBConfigSettings.viCallsEnabled) {
        ReplyError(c, kTSCallReturn, uID, kVIErrAccessDenied);
        return;
    }
    CallTerms t{c, 0, nullptr, {}};
    MgErr err = RcvCallParams(kTSCallSend, uID, c->data, int32(c->hdr.len), CallTermsOfRequest, &t);
    // Decoding can succeed without the callback having supplied a table. There is then no call to
    // start.
    if (!err && !t.table) err = mgErrArg;
    if (!err) {
        for (size_t i = 0; i < t.terms.size(); i++) t.table->entries[i].present = t.terms[i].present ? 1 : 0;
        AsyncRef *op = nullptr;
        err = VIRefStartNonNativeCall(t.ref, ClientCallDone, &op);
        // Once the call has started, the answer is left to ClientCallDone, which finds connection
        // and request through these two fields. An error up to this point is answered at the end
        // of this function, so the two do not both reply.
        if (!err && op) {
            op->owner = intptr_t(c->cookie);
            op->requestID = int32(uID);
        }
    }
    TSrvrLog(kTSLogServer, "Call VI Request", "err=%ld; viRef=0x%08lx", long(err), long(t.ref));
    if (err) ReplyError(c, kTSCallReturn, uID, err);
}

// ---- Accepting ----

void SetUpAccepted(NCRefnum nc, const NCAddress &peer) {
    uint8 bytes[4];
    memcpy(bytes, &peer.address, 4);
    // The bytes are joined with the first one on top, whatever the machine's byte order. The bytes
    // 127, 0, 0, 1 give 0x7F000001, the form the access check and TS_ADDR_ARGS take.
    const uint32 addr = uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3];
    uint8 name[256] = {0};
    // Falls back from the host name to the address as text, and then to an empty name. A failed
    // lookup does not refuse the connection, as the access check below uses the address.
    if (NCLookupName(peer.address, name) != mgNoErr) {
        name[0] = 0;
        if (NCIPToStr2(peer.address, name, 1) != mgNoErr) name[0] = 0;
    }
    MgErr err = QBSTcpAccessAllowed(addr, gQBConfigSettings.tcpParanoid != 0) ? MgErr(mgNoErr) : MgErr(kVIErrAccessDenied);
    ConnInfo *c = nullptr;
    if (!err) {
        c = TSNewConn(kTSConnServer, kTSIdle, nc, addr, name);
        if (!c) {
            DBPrintf("TSNewServerConn: Out of memory");
            err = mgErrMemFull;
        }
    }
    const std::string safe = TSLogSafeP(name);
    if (err) {
        TSrvrLog(kTSLogServer, "New incoming connection", "CONNECTION FAILED; err=%ld; client=\"%s\" (%ld.%ld.%ld.%ld)",
                 err, safe.c_str(), TS_ADDR_ARGS(addr));
        // No connection record has taken over the refnum on this path, so it is closed here.
        NCClose(nc);
        return;
    }
    TSrvrLog(kTSLogServer, "New incoming connection", "CONNECTION ACCEPTED; client=\"%s\" (%ld.%ld.%ld.%ld)",
             safe.c_str(), TS_ADDR_ARGS(addr));
    TSNoDelay(c);
    TSStartReading(c);
}

// Accepts every connection waiting on the listener, until the wait is
// armed again.
void AcceptWaiting(NCRefnum listener) {
    // The listener is compared on every pass, so an event posted for a listener since closed or
    // replaced accepts nothing.
    while (listener && listener == gTS.listener) {
        NCRefnum conn = 0;
        NCAddress peer{};
        const MgErr err = NCWaitOnListen(listener, -1, TSNetCompletion, nullptr, &conn, &peer);
        // In progress means that the wait is armed, and the next connection will come in through
        // the completion.
        if (err == mgErrNetInProgress) return;
        if (err) {
            DBPrintf("Unexpected error %ld from NCWaitOnListen", err);
            return;
        }
        SetUpAccepted(conn, peer);
    }
}

// The connections waiting behind the one just taken are accepted from the
// main loop; when that cannot be asked for, at once, so that the listener
// is never left without its wait.
void PostAccept(NCRefnum listener) {
    WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kTSEvtAccept, intptr_t(listener), 0, 0, 0);
    if (WPostEvent(&event, 1, kWPostAnyLoop) != mgNoErr) AcceptWaiting(listener);
}

void ServerOff() {
    TSrvrLog(kTSLogServer, "Setting server status", "Turning off server.");
    const NCRefnum listener = gTS.listener;
    // The global is cleared and turningOff set before the abort. TSListenDone then takes an error
    // caused by the abort as expected and does not record it as a listener failure.
    gTS.listener = 0;
    gTS.turningOff = true;
    NCAbortListener2(listener);
    gTS.turningOff = false;
    for (ConnInfo *c : TSAllConns())
        if (c->connFlags & kTSConnServer) TSCloseConn(c, mgNoErr);
}

}  // namespace

// ---- Shared with the connections ----

void TSServerMessage(ConnInfo *c) {
    // The error field is tested before the type, so a message that carries an error is never
    // treated as a request.
    if (int32(c->hdr.err) != 0) {
        HandleError(c);
        return;
    }
    const uint32 uID = c->hdr.uID;
    switch (int32(c->hdr.type)) {
        case kTSClientHello: {
            bool ok = false;
            TSMsg hello = TSServerHelloFor(int32(uID), &ok);
            if (ok) {
                c->connFlags |= kTSConnGreeted;
                Reply(c, std::move(hello));
            } else if (TSQueueMsg(c, std::move(hello), CloseAfterRefusal) != mgNoErr) {
                TSCloseConn(c, kTSErrBadProtocol);
            }
            return;
        }
        case kTSAppPropRequest:
        case kTSVIPropRequest:
            PropertyRequest(c);
            return;
        case kTSCallSend:
            CallRequest(c);
            return;
        case kTSGetVIRefRequest:
        case kTSAppMethodRequest:
        case kTSVIMethodRequest: {
            const int32 type = c->hdr.type;
            const int32 kind = type == kTSGetVIRefRequest ? kTSEvtGetVIRef
                               : type == kTSAppMethodRequest ? kTSEvtAppMethod
                                                             : kTSEvtVIMethod;
            // Opens and methods never run inside a nested loop.
            if (PostServerEvent(kind, c, c->data, c->hdr.len, uID, kWPostRootLoop)) {
                // Without this the connection and the event would both hold the handle. If posting
                // fails, it stays with the connection.
                c->data = nullptr;  // the event owns it now
                // Counts one posted request, balanced by the call with false in
                // TSHandlePostedEvent.
                TSCountPosted(c, true);
            } else {
                ReplyError(c, type + 10, uID, mgErrMemFull);
            }
            return;
        }
        case kTSReleaseRef:
            ReleaseRef(c);
            return;
        case kTSClientBye:
            TSCloseConn(c, mgErrArg);
            return;
        case kTSResetDownRequest:
            // The uID field carries the reference. Unlike opens and methods, a reset may be
            // handled in any loop.
            if (!PostServerEvent(kTSEvtResetDown, c, nullptr, 0, uID, kWPostAnyLoop))
                DBPrintf("TSServerMessage: reset of 0x%08lx lost", uID);
            return;
        default:
            DbgPrintf("TSServerMessage: unexpected message %s", TSMsgTypeName(c->hdr.type));
            return;
    }
}

void TSServerConnClosing(ConnInfo *c) {
    TSrvrLog(kTSLogServer, "Closing connection", "SERVER closing ref=0x%08lx; \"%s\"", c->cookie,
             TSLogSafeP(c->name).c_str());
    // Operations this connection started that still wait.
    std::vector<uint32> ops;
    // The completion is compared first because the meaning of owner depends on it: for
    // ClientCallDone it is a cookie, and the cast would be wrong. Cookies are collected before
    // anything is killed, since killing may change the list being walked.
    for (AsyncRef *op = gThisApp.asyncList; op; op = op->next)
        if (op->completion == VIMethodDone && op->owner &&
            reinterpret_cast<PendingMethod *>(op->owner)->conn == c->cookie)
            ops.push_back(op->cookie);
    for (uint32 op : ops) KillQBObjAsyncRef(op);
    // The references are taken out of the connection before the first release, so its list is
    // already empty while they are being released.
    const std::vector<uint32> refs = std::move(c->serverRefList);
    c->serverRefList.clear();
    for (uint32 ref : refs) {
        DBPrintf("TSCloseConnection: releasing leftover server ref 0x%08lx", ref);
        VIRefRelease(ref);
    }
}

void TSListenDone(NCCompletion *completion, NCRefnum listener) {
    if (completion->kind != kNCAcceptDone) {
        DBPrintf("TSListenCallback: unexpected event %ld", completion->kind);
        return;
    }
    if (completion->error) {
        // An error is expected while the server is being turned off, and one from an earlier
        // listener does not concern the current one.
        if (gTS.turningOff || listener != gTS.listener) return;
        DBPrintf("TCP VI Server listener has closed with err %ld.", completion->error);
        gTS.listener = 0;
        gTS.listenErr = completion->error;
        NCAbortListener2(listener);
        return;
    }
    // A connection accepted by a listener no longer in use has no server to serve it, so its
    // refnum is closed.
    if (listener != gTS.listener) {
        NCClose(completion->accept.refnum);
        return;
    }
    SetUpAccepted(completion->accept.refnum, completion->accept.peer);
    PostAccept(listener);
}

// ---- Interface ----

extern "C" MgErr InitTCPServer(void) {
    // The log mutex comes before logging starts. Mutexes and table are created only when absent,
    // so a call after a partial failure keeps what already exists.
    if (!gTS.logMutex && ThMutexCreate(&gTS.logMutex, "TSLogRights")) return mgErrMemFull;
    TSInitLogging();
    if (!gTS.clientMutex && ThMutexCreate(&gTS.clientMutex, "TSClientRights")) return mgErrMemFull;
    if (!gTS.connTable && !(gTS.connTable = MCNewBigJar(int32(sizeof(ConnInfo *))))) return mgErrMemFull;
    if (MgErr err = TSStartDeferring()) return err;
    gTS.listenErr = mgNoErr;
    // A disabled server still counts as success. The table and mutexes are ready, so
    // TSSetServerStatus can turn it on later.
    if (!gQBConfigSettings.tcpEnabled) return mgNoErr;
    const MgErr err = TSSetServerStatus(1);
    if (err) DBPrintf("TCP VI Server: can't start listener; err=%ld", err);
    return err;
}

// Turning on a running server, or off a stopped one, changes nothing and returns no error.
extern "C" MgErr TSSetServerStatus(int32 on) {
    if (!on) {
        if (gTS.listener) ServerOff();
        return mgNoErr;
    }
    if (gTS.listener) return mgNoErr;
    // The connection table exists only between InitTCPServer and FinishTCPServer, and the server
    // cannot be turned on outside that time.
    if (!gTS.connTable) return mgErrNotEnabled;
    const int32 port = gQBConfigSettings.tcpPort;
    // The port keeps its 16 bits but may turn negative as a signed value: 40000 becomes -25536.
    NCAddress address{0, 0, int16(port), 0};
    NCRefnum listener = 0;
    MgErr err = NCCreateListener2(&address, &listener);
    NCRefnum conn = 0;
    NCAddress peer{};
    if (!err) {
        DBPrintf("Listener Created on Port %ld", port);
        err = NCWaitOnListen(listener, -1, TSNetCompletion, nullptr, &conn, &peer);
        // In progress is the usual result, with nobody waiting yet. Success means a connection was
        // already there, and it is set up further down once the listener has been recorded.
        if (err == mgErrNetInProgress) err = mgNoErr;
        else if (err) conn = 0;
    }
    if (!err) {
        gTS.listener = listener;
        gTS.port = port;
        // The access check admits nobody while the server is off.
        gQBConfigSettings.tcpEnabled = 1;
        QBSSpecifyTcpAccess(gQBConfigSettings.tcpAccess);
    } else if (listener) {
        NCAbortListener2(listener);
    }
    // Stored on success too, which clears the error of an earlier attempt.
    gTS.listenErr = err;
    TSrvrLog(kTSLogServer, "Setting server status", "Turning on server. err=%ld", err);
    if (conn) {
        // One was waiting: it is accepted now, the others from the main loop.
        SetUpAccepted(conn, peer);
        PostAccept(gTS.listener);
    }
    return err;
}

// The count covers the whole connection table and does not look at kTSConnServer. Without a table
// it is 0.
extern "C" int32 TSServerActive(void) {
    int32 n = 0;
    if (gTS.connTable) MCJarSize(gTS.connTable, &n);
    return n;
}

extern "C" int32 TSCloseConnection(uint32 conn, MgErr err) {
    ConnInfo *c = ResolveConnID(conn);
    // An unknown connection returns 1; otherwise the result is that of TSCloseConn.
    return c ? TSCloseConn(c, err) : 1;
}

extern "C" void TCPServerShutDown(void) {
    TSSetServerStatus(0);
    // Turning the server off does nothing when the listener has already failed, so the connections
    // it accepted are closed here.
    for (ConnInfo *c : TSAllConns())
        if (c->connFlags & kTSConnServer) TSCloseConn(c, mgNoErr);
    TSFinishLogging();
}

extern "C" void FinishTCPServer(void) {
    if (gTS.listener) {
        gTS.turningOff = true;
        NCAbortListener2(gTS.listener);
        gTS.turningOff = false;
        gTS.listener = 0;
    }
    // What could not say goodbye in time is closed now.
    for (ConnInfo *c : TSAllConns()) TSCloseConn(c, mgErrNetClosed);
    TSFinishLogging();
    TSStopDeferring();
    MCDisposeJar(gTS.connTable);
    gTS.connTable = nullptr;
    gTS.listenErr = mgNoErr;
    ThMutexDestroy(gTS.clientMutex);
    gTS.clientMutex = nullptr;
    ThMutexDestroy(gTS.deferMutex);
    gTS.deferMutex = nullptr;
    ThMutexDestroy(gTS.logMutex);
    gTS.logMutex = nullptr;
}

extern "C" void TSHandlePostedEvent(const WEvent *event) {
    const int32 kind = int32(WEventUserArg(*event, 0));
    if (kind == kTSEvtAccept) {
        // Argument 1 depends on the kind: a listener here, and a handle, a reference or a
        // connection cookie for others.
        AcceptWaiting(NCRefnum(WEventUserArg(*event, 1)));
        return;
    }
    if (kind == kTSEvtPxCallerEnd) {
        PxCallerDisposeEnded(reinterpret_cast<UHandle>(WEventUserArg(*event, 1)));
        return;
    }
    if (kind == kTSEvtPxCalleeCall) {
        PxCalleeSendCall(VIRef(WEventUserArg(*event, 1)), reinterpret_cast<UHandle>(WEventUserArg(*event, 2)));
        return;
    }
    if (kind == kTSEvtPxCalleeResetDown) {
        PxCalleeSendResetDown(uint32(WEventUserArg(*event, 1)));
        return;
    }
    if (kind == kTSEvtAppRefResolved) {
        TSAppRefResolved(WEventUserArg(*event, 1));
        return;
    }
    // The kinds with their own layout have returned above. The test relies on the remaining codes
    // lying between kTSEvtAccept and kTSEvtVIMethod. An unknown kind returns before its arguments
    // are read as a handle.
    if (kind < kTSEvtAccept || kind > kTSEvtVIMethod) {
        DBPrintf("TSHandlePostedEvent: %ld: unrecognized event code", kind);
        return;
    }
    const uint32 cookie = uint32(WEventUserArg(*event, 1));
    UHandle data = kind == kTSEvtResetDown ? nullptr : reinterpret_cast<UHandle>(WEventUserArg(*event, 2));
    const int32 len = kind == kTSEvtResetDown ? 0 : int32(WEventUserArg(*event, 3));
    const uint32 uID = uint32(WEventUserArg(*event, 4));
    ConnInfo *c = ResolveConnID(cookie);
    // The connection may have closed since the event was posted. The request is then dropped, but
    // control still reaches the disposal of the data below.
    if (!c || c->state == kTSClosing) {
        DBPrintf("TSHandlePostedEvent:%ld: couldn't find conn 0x%08lx", kind, cookie);
    } else {
        ConnHold hold(c);
        switch (kind) {
            case kTSEvtGetVIRef: GetVIRefRequest(c, data, len, uID); break;
            case kTSEvtResetDown: ResetDownRequest(c, uID); break;
            case kTSEvtAppMethod: AppMethodRequest(c, data, len, uID); break;
            default: VIMethodRequest(c, data, len, uID); break;
        }
        // A reset is left out because it was not counted when it was posted.
        if (kind != kTSEvtResetDown) TSCountPosted(c, false);
    }
    // The event owned the handle and the handlers only borrowed it, so it is freed here whether or
    // not the connection was found.
    if (data) DSDisposeHandle(data);
}
