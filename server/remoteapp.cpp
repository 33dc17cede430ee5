// Remote applications (see server/remoteapp.h): finding or making the
// object of a machine and port, connecting and greeting, the ten operations
// that become requests on the client connection, and the client's handling
// of the replies, which complete the operations they name.
#include "server/remoteapp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "platform/qbnetlookup.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "server/classtable.h"
#include "server/conn.h"
#include "server/proxycallee.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/vimsg.h"
#include "shell/appmain.h"
#include "windows/eventq.h"

static const char kDBSource[] = "remoteapp";

namespace {

// Every live remote application object, whether application references or
// only VI references keep it.
std::vector<TSAppRefObj *> gRemoteApps;

TSAppRefObj *AsTSApp(QBAppObj *app) { return IsTSApp(app) ? static_cast<TSAppRefObj *>(app) : nullptr; }

// The object's connection while it is open; null once it is closing.
ConnInfo *LiveConn(const TSAppRefObj *obj) {
    if (!obj || !obj->conn) return nullptr;
    ConnInfo *c = ResolveConnID(obj->conn);
    return c && c->state != kTSClosing ? c : nullptr;
}

// Keeps an object alive while a routine works on it; the last to leave
// frees it when nothing names it any more.
void MaybeFree(TSAppRefObj *obj);
struct AppHold {
    TSAppRefObj *obj;
    explicit AppHold(TSAppRefObj *o) : obj(o) { obj->holds++; }
    ~AppHold() {
        obj->holds--;
        MaybeFree(obj);
    }
    AppHold(const AppHold &) = delete;
    AppHold &operator=(const AppHold &) = delete;
};

// Frees the object once no application reference, VI reference or routine
// uses it: its connection is detached and closed gracefully (the bye goes
// out first), and operations still listed are freed without completing.
void MaybeFree(TSAppRefObj *obj) {
    if (obj->holds > 0 || obj->cookieCount > 0 || obj->viRefCount > 0) return;
    obj->holds++;  // the close below may come back here
    if (ConnInfo *c = obj->conn ? ResolveConnID(obj->conn) : nullptr) {
        c->apro = nullptr;
        obj->conn = 0;
        TSCloseConn(c, mgNoErr);
    }
    obj->conn = 0;
    while (AsyncRef *op = obj->asyncList) {
        UnlinkAsyncRef(&obj->asyncList, op);
        op->completion = nullptr;
        DisposeAsyncRef(op);
    }
    gRemoteApps.erase(std::remove(gRemoteApps.begin(), gRemoteApps.end(), obj), gRemoteApps.end());
    delete obj;
}

// The defaults of a vector's outputs, for an operation that failed.
void ResetOutputs(AsyncRef *op) {
    switch (op->kind) {
        case kAsyncAppAttrVectOp:
        case kAsyncVIAttrVectOp:
            ResetVectToDefault(reinterpret_cast<AttrVectorEntry *>(op->value2), 0, int32(op->value1), -1,
                               op->kind == kAsyncAppAttrVectOp ? kQBClassApp : kQBClassVI);
            break;
        case kAsyncAppDoMethodOp:
        case kAsyncVIDoMethodOp:
            ResetVectToDefault(reinterpret_cast<AttrVectorEntry *>(op->value3), 0, int32(op->value2),
                               int32(op->value1), op->kind == kAsyncAppDoMethodOp ? kQBClassApp : kQBClassVI);
            break;
        default:
            break;
    }
}

// Ends one operation taken off its list: its error, the completion (with
// the outputs at their defaults after an error), and the record freed. An
// open of the application that failed gives its reference back.
void CompleteOp(AsyncRef *op, MgErr err) {
    op->error = err;
    const bool waited = op->completion != nullptr;
    // A failed open of the application hands out no reference.
    const QBAppRef appRef = op->kind == kAsyncGetAppRefOp && err && waited ? QBAppRef(op->value1) : 0;
    if (appRef) op->value1 = 0;
    if (waited) {
        if (err) ResetOutputs(op);
        op->completion(op);
    }
    DisposeAsyncRef(op);
    if (appRef) QBAppRefRelease(appRef);
}

// Completes the object's listed operations with err; with onlyOpens, only
// the opens of the application (the hello's answer). The remote calls of
// proxy callees are ended by their own routine and are left alone.
void CompleteWaiting(TSAppRefObj *obj, MgErr err, bool onlyOpens) {
    AppHold hold(obj);
    std::vector<AsyncRef *> ending;
    for (AsyncRef *op = obj->asyncList; op; op = op->next) {
        if (op->kind == kAsyncCallVIPxCalleeOp) continue;
        if (onlyOpens && op->kind != kAsyncGetAppRefOp) continue;
        ending.push_back(op);
    }
    for (AsyncRef *op : ending) UnlinkAsyncRef(&obj->asyncList, op);
    for (AsyncRef *op : ending) {
        // A failed open of a VI gives its local reference back first.
        if (op->kind == kAsyncGetVIRefOp && err) {
            if (VIRefObj *viro = ResolveVIRef(VIRef(op->value2))) VIRefRelease(viro->cookie);
            op->viRef = 0;
        }
        CompleteOp(op, err);
    }
}

// The proxy callee name of a remote VI: its name, "@" and the machine's.
void ProxyName(ConstPStr viName, ConstPStr machine, PStr out) {
    out[0] = 0;
    auto append = [&](const uint8 *bytes, int32 n) {
        n = std::min<int32>(n, 255 - out[0]);
        memcpy(out + 1 + out[0], bytes, size_t(n));
        out[0] = uint8(out[0] + n);
    };
    append(viName + 1, viName[0]);
    append(reinterpret_cast<const uint8 *>("@"), 1);
    append(machine + 1, machine[0]);
}

// Slots 0 and 1: a local reference to the proxy callee of the remote VI,
// and the open request that pairs it with the server's reference.
MgErr GetRefCommon(AppOpArgs &a, bool byPath) {
    TSAppRefObj *obj = AsTSApp(a.app);
    if (!(a.options & kVIRefNative)) {
        DBAssert(kDBSource, __LINE__, "TSApp_GetRef: a remote reference is always native");
        return mgErrArg;
    }
    if (!obj || ResolveQBAppRef(a.appRef) != a.app) return kVIErrAppRefInvalid;
    ConnInfo *c = LiveConn(obj);
    if (!c) return mgErrNetClosed;
    uint8 viName[256];
    if (byPath) {
        if (MgErr err = FNamePtr(a.path, viName)) return err;
    } else {
        PStrCpy(viName, a.name);
    }
    uint8 pxName[256];
    ProxyName(viName, obj->machine, pxName);
    UHandle vi = nullptr, dsh = nullptr;
    if (MgErr err = GetPxCalleeVI(pxName, a.connTD, &vi, &dsh)) return err;
    VIRefObj *viro = nullptr;
    if (MgErr err = NewVIRefObj(vi, a.appRef, &viro)) {
        if (dsh && dsh != VIGetOwnDS(vi)) DisposePxCalleeDS(vi, dsh);
        if (!VIHasReferences(vi, nullptr)) DisposePxCalleeVI(vi);
        return err;
    }
    obj->viRefCount++;
    {
        ThMutexGuard guard(gVIRefMutex);
        viro->flags |= (a.options & kVIRefOptionMask) | kVIRefNative;
        if (a.connTD) {
            viro->flags |= kVIRefTyped;
            viro->reservation = kVIRefReservedForCalling;
            viro->callDS = dsh;
        }
    }
    if (!a.connTD && dsh && dsh != VIGetOwnDS(vi)) DisposePxCalleeDS(vi, dsh);
    if (TSLogWanted(kTSLogClient))
        TSrvrLog(kTSLogClient, "TSApp_GetRef", "local ref=0x%08lx; \"%s\"", long(viro->cookie),
                 TSLogSafeP(pxName).c_str());

    MgErr err = mgNoErr;
    AsyncRef *op = NewAsyncRef(a.completion, kAsyncGetVIRefOp, obj, nullptr, nullptr, 0);
    if (!op) err = mgErrMemFull;
    TSMsg msg;
    if (!err) {
        const uint8 *password = a.password && a.password[0] ? a.password + 1 : nullptr;
        const int32 passwordLen = a.password ? a.password[0] : 0;
        if (byPath) {
            std::vector<uint8> flat(size_t(FFlattenPath(a.path, nullptr)));
            FFlattenPath(a.path, flat.data());
            err = SendGetVIRefRequest(op->cookie, int32(a.options), nullptr, flat.data(), int32(flat.size()),
                                      a.connTD, password, passwordLen, &msg);
        } else {
            err = SendGetVIRefRequest(op->cookie, int32(a.options), viName, nullptr, 0, a.connTD, password,
                                      passwordLen, &msg);
        }
    }
    if (!err) err = TSQueueMsg(c, std::move(msg), nullptr);
    if (err) {
        if (op) DisposeAsyncRef(op);
        VIRefRelease(viro->cookie);
        return err;
    }
    op->viRef = viro->cookie;
    op->value2 = intptr_t(viro->cookie);
    LinkAsyncRef(&obj->asyncList, op);
    if (a.outOp) *a.outOp = op;
    return mgErrNetInProgress;
}

MgErr TSApp_GetRefByName(AppOpArgs &a) { return GetRefCommon(a, false); }
MgErr TSApp_GetRefByPath(AppOpArgs &a) { return GetRefCommon(a, true); }

// Slot 2: a VI reference opened through the object goes; the server's
// reference paired with it is released there too.
MgErr TSApp_Release(AppOpArgs &a) {
    VIRefObj *viro = a.viro;
    TSAppRefObj *obj = viro ? AsTSApp(viro->app) : nullptr;
    if (!obj) return kVIErrRefInvalid;
    AppHold hold(obj);
    if (TSLogWanted(kTSLogClient)) TSrvrLog(kTSLogClient, "TSApp_Release", "ref=0x%08lx", long(viro->cookie));
    if (ConnInfo *c = LiveConn(obj)) {
        auto &pairs = c->clientPairList;
        for (auto it = pairs.begin(); it != pairs.end(); ++it) {
            if (uint32(*it >> 32) != viro->cookie) continue;
            const uint32 serverRef = uint32(*it);
            pairs.erase(it);
            TSQueueMsg(c, TSMakeMsg(0, kTSReleaseRef, serverRef, nullptr, 0), nullptr);
            break;
        }
    }
    obj->viRefCount--;
    UHandle vi = viro->vi;
    if (!vi || VIGetKind(vi) != kVIKindProxyCallee) {
        DBAssert(kDBSource, __LINE__, "TSApp_Release: not a proxy callee");
    } else if ((VIGetFlags(vi) & kVIFlagReentrant) && viro->callDS && viro->callDS != VIGetOwnDS(vi)) {
        DisposePxCalleeDS(vi, viro->callDS);
    }
    viro->callDS = nullptr;
    ViroReleaseCore(viro);
    if (vi && VIGetKind(vi) == kVIKindProxyCallee && !VIHasReferences(vi, nullptr)) DisposePxCalleeVI(vi);
    return mgNoErr;
}

MgErr TSApp_Reserved(AppOpArgs &a) { return MgErr(a.value); }

// Slots 4, 5, 6 and 9: the vector goes out as a request whose reply
// completes the operation; the answer is always pending.
MgErr VectorRequest(AppOpArgs &a, int32 kind, int32 type) {
    TSAppRefObj *obj = AsTSApp(a.viro ? a.viro->app : a.app);
    if (!obj) return kVIErrAppRefInvalid;
    ConnInfo *c = LiveConn(obj);
    if (!c) return mgErrNetClosed;
    TSVectorHead head;
    const bool toVI = kind == kAsyncVIAttrVectOp || kind == kAsyncVIDoMethodOp;
    if (toVI) {
        bool found = false;
        for (uint64_t pair : c->clientPairList)
            if (uint32(pair >> 32) == a.viro->cookie) {
                head.viRef = uint32(pair);
                found = true;
            }
        if (!found) return kVIErrRefInvalid;
    }
    const bool method = kind == kAsyncAppDoMethodOp || kind == kAsyncVIDoMethodOp;
    head.selector = method ? a.selector : 0;
    AsyncRef *op = NewAsyncRef(a.completion, kind, obj, toVI ? a.viro : nullptr, nullptr, 0);
    if (!op) return mgErrMemFull;
    if (method) {
        op->value1 = a.selector;
        op->value2 = a.count;
        op->value3 = reinterpret_cast<intptr_t>(a.vector);
    } else {
        op->value1 = a.count;
        op->value2 = reinterpret_cast<intptr_t>(a.vector);
    }
    TSMsg msg;
    MgErr err = SendParamVector(type, op->cookie, head, head.selector, a.count, a.vector, &msg);
    if (!err) err = TSQueueMsg(c, std::move(msg), nullptr);
    if (err) {
        op->completion = nullptr;
        DisposeAsyncRef(op);
        return err;
    }
    LinkAsyncRef(&obj->asyncList, op);
    if (a.outOp) *a.outOp = op;
    return mgErrNetInProgress;
}

MgErr TSApp_VIAttrVector(AppOpArgs &a) { return VectorRequest(a, kAsyncVIAttrVectOp, kTSVIPropRequest); }
MgErr TSApp_AppAttrVector(AppOpArgs &a) { return VectorRequest(a, kAsyncAppAttrVectOp, kTSAppPropRequest); }
MgErr TSApp_VIDoMethod(AppOpArgs &a) { return VectorRequest(a, kAsyncVIDoMethodOp, kTSVIMethodRequest); }
MgErr TSApp_AppDoMethod(AppOpArgs &a) { return VectorRequest(a, kAsyncAppDoMethodOp, kTSAppMethodRequest); }

// Slot 7: nobody waits for the operation any more. An open of the
// application gives its reference back; an open of a VI its local
// reference (the reply then releases the server's); a remote call is reset
// on the other side and completes when it has ended.
MgErr TSApp_KillAsyncRef(AppOpArgs &a) {
    AsyncRef *op = a.op;
    TSAppRefObj *obj = AsTSApp(a.app);
    if (!obj) return mgErrArg;
    AppHold hold(obj);
    switch (op->kind) {
        case kAsyncGetAppRefOp: {
            op->completion = nullptr;
            const QBAppRef appRef = QBAppRef(op->value1);
            op->value1 = 0;
            if (appRef) QBAppRefRelease(appRef);
            return mgNoErr;
        }
        case kAsyncGetVIRefOp: {
            op->completion = nullptr;
            const VIRef local = VIRef(op->value2);
            op->value2 = 0;
            op->viRef = 0;
            if (local) VIRefRelease(local);
            return mgNoErr;
        }
        case kAsyncNonNativeCallVIOp:
            DBAssert(kDBSource, __LINE__, "TSApp_KillAsyncRef: a non-native call of a remote application");
            return mgNoErr;
        case kAsyncCallVIPxCalleeOp:
            TSSendResetDown(op);
            return mgNoErr;
        default:
            op->completion = nullptr;
            return mgNoErr;
    }
}

// Slot 8: one application reference goes; the object goes with the last
// reference of either kind.
MgErr TSApp_ReleaseAppRef(AppOpArgs &a) {
    TSAppRefObj *obj = AsTSApp(a.app);
    if (!obj) return mgErrArg;
    if (TSLogWanted(kTSLogClient)) TSrvrLog(kTSLogClient, "TSApp_ReleaseAppRef", "ref=0x%08lx", long(a.appRef));
    if (DisposeAppRefCookie(a.appRef)) obj->cookieCount--;
    if (obj->cookieCount == 0 && obj->viRefCount > 0) obj->flags |= kTSAppReleased;
    MaybeFree(obj);
    return mgNoErr;
}

// Sends the hello and starts reading on a connection just connected.
MgErr Connected(ConnInfo *c, NCRefnum nc) {
    c->nc = nc;
    TSNoDelay(c);
    c->state = kTSIdle;
    TSStartReading(c);
    if (c->state == kTSClosing) return mgErrNetClosed;
    return TSQueueMsg(c, TSClientHello(), nullptr);
}

// The operation that a reply names: outstanding on this connection's
// object and of the kind the reply answers; anything else is discarded.
AsyncRef *ReplyOp(ConnInfo *c, int32 kind, const char *who) {
    TSAppRefObj *obj = static_cast<TSAppRefObj *>(c->apro);
    AsyncRef *op = obj ? TSOutstandingOp(obj->asyncList, c->hdr.uID) : nullptr;
    if (!op) {
        DBPrintf("%s: Bad uniqueID (asyncRef=0x%lx)", who, long(uint32(c->hdr.uID)));
        return nullptr;
    }
    if (op->kind != kind) {
        DBPrintf("%s: asyncRef=0x%lx is a %s", who, long(uint32(c->hdr.uID)), AsyncOpToString(op->kind));
        return nullptr;
    }
    UnlinkAsyncRef(&obj->asyncList, op);
    return op;
}

// "Get VI Ref Reply": the server's reference pairs with the local one.
void CliRcvGetVIRefReply(ConnInfo *c) {
    AsyncRef *op = ReplyOp(c, kAsyncGetVIRefOp, "CliRcvGetVIRefReply");
    if (!op) return;
    const int32 len = c->data ? int32(c->hdr.len) : 0;
    MgErr err = int32(c->hdr.err);
    uint32 serverRef = 0;
    bool reentrant = false;
    if (!err) err = RcvGetVIRefReply(c->data ? *c->data : nullptr, len, &serverRef, &reentrant);
    VIRefObj *viro = ResolveVIRef(VIRef(op->value2));
    if (!err && (!op->completion || !viro)) {
        // Nobody waits for the reference any more: the server's goes too.
        TSQueueMsg(c, TSMakeMsg(0, kTSReleaseRef, serverRef, nullptr, 0), nullptr);
        err = kVIErrRefInvalid;
    }
    if (!err) {
        op->value1 = intptr_t(serverRef);
        UHandle vi = viro->vi;
        if (reentrant) {
            MakePxCalleeReentrant(vi);
            if (viro->reservation == kVIRefReservedForCalling && viro->callDS == VIGetOwnDS(vi)) {
                UHandle own = nullptr;
                err = GetPxCalleeReentrantDS(vi, &own);
                if (!err) viro->callDS = own;
            }
        }
        if (!err) c->clientPairList.push_back(uint64_t(viro->cookie) << 32 | serverRef);
        else TSQueueMsg(c, TSMakeMsg(0, kTSReleaseRef, serverRef, nullptr, 0), nullptr);
    }
    if (err) {
        if (viro) VIRefRelease(viro->cookie);
        op->viRef = 0;
        op->value1 = 0;
    }
    TSrvrLog(kTSLogClient, "Get VI Ref Reply", "err=%ld; local=0x%08lx; server=0x%08lx", long(err),
             long(op->viRef), long(serverRef));
    CompleteOp(op, err);
}

// A property or method reply: the results are read into the vector that
// was sent.
void CliRcvVectorReply(ConnInfo *c, int32 kind, const char *who) {
    AsyncRef *op = ReplyOp(c, kind, who);
    if (!op) return;
    MgErr err = int32(c->hdr.err);
    const bool method = kind == kAsyncAppDoMethodOp || kind == kAsyncVIDoMethodOp;
    if (!err && op->completion) {
        const int32 len = c->data ? int32(c->hdr.len) : 0;
        int32 position = 0, entryErr = 0;
        if (method) {
            err = RcvParamVectorReply(int32(c->hdr.type), c->data, len, int32(op->value1), int32(op->value2),
                                      reinterpret_cast<AttrVectorEntry *>(op->value3), &position, &entryErr);
        } else {
            err = RcvParamVectorReply(int32(c->hdr.type), c->data, len, 0, int32(op->value1),
                                      reinterpret_cast<AttrVectorEntry *>(op->value2), &position, &entryErr);
            op->value3 = position;
            op->value4 = entryErr;
        }
    }
    if (err) {
        uint8 text[256] = {0};
        if (int32(c->hdr.err)) TSReadErrorText(c->data ? *c->data : nullptr, c->data ? int32(c->hdr.len) : 0, text);
        TSrvrLog(kTSLogClient, who, "err=%ld; \"%s\"", long(err), TSLogSafeP(text).c_str());
    }
    CompleteOp(op, err);
}

void ServerHello(ConnInfo *c) {
    TSAppRefObj *obj = static_cast<TSAppRefObj *>(c->apro);
    const MgErr err = int32(c->hdr.err);
    if (!err) c->connFlags |= kTSConnGreeted;
    if (obj) CompleteWaiting(obj, err, !err);
}

}  // namespace

const AppOpTable kTSAppOps = {
    TSApp_GetRefByName,  TSApp_GetRefByPath, TSApp_Release,      TSApp_Reserved,      TSApp_VIAttrVector,
    TSApp_AppAttrVector, TSApp_VIDoMethod,   TSApp_KillAsyncRef, TSApp_ReleaseAppRef, TSApp_AppDoMethod,
};

std::vector<TSAppRefObj *> TSAllRemoteApps(void) { return gRemoteApps; }

// ---- Finding or making the object ----

namespace {

// The two lookups of a machine name, each ending within the lookup limit:
// its address, and the full name known for it (the given one when none).
MgErr LookUpMachine(ConstPStr machine, int32 *address, PStr fullName) {
    int32 count = 0;
    MgErr err = NCLookupAddresses(machine, address, 1, &count);
    if (err) {
        DBPrintf("NewAppRefObjByTCP: bad machine name \"%s\"; err=%ld", TSLogSafeP(machine).c_str(), long(err));
        return err;
    }
    if (NCLookupName(*address, fullName) != mgNoErr) {
        DbgPrintf("NewAppRefObjByTCP: no name for the address; keeping \"%s\"", TSLogSafeP(machine).c_str());
        PStrCpy(fullName, machine);
    }
    return mgNoErr;
}

// A new object without a connection yet, listed in the table.
TSAppRefObj *NewTSApp(ConstPStr name, int32 port) {
    TSAppRefObj *obj = new (std::nothrow) TSAppRefObj{};
    if (!obj) return nullptr;
    obj->ops = kTSAppOps;
    PStrCpy(obj->machine, name);
    obj->name = obj->machine;
    obj->port = port;
    gRemoteApps.push_back(obj);
    return obj;
}

// Steps after the lookups, under the client mutex: the object of the
// address and port that still has its connection, or obj (made when null)
// given the address and a new connection that starts connecting. *ready
// tells whether its connection has been greeted or connected at once.
// Returns: mgNoErr with *found; mgErrMemFull; the connect's error (obj
// then has no connection).
MgErr FindOrConnect(TSAppRefObj *obj, int32 address, ConstPStr fullName, int32 port, TSAppRefObj **found,
                    bool *ready, bool *made) {
    *found = nullptr;
    *ready = *made = false;
    for (TSAppRefObj *o : gRemoteApps)
        if (o != obj && o->ipAddr == address && o->port == port && LiveConn(o)) *found = o;
    if (*found) {
        *ready = ((*found)->conn && (ResolveConnID((*found)->conn)->connFlags & kTSConnGreeted)) != 0;
        return mgNoErr;
    }
    if (!obj) obj = NewTSApp(fullName, port);
    if (!obj) return mgErrMemFull;
    *found = obj;
    *made = true;
    PStrCpy(obj->machine, fullName);
    obj->ipAddr = address;
    uint8 bytes[4];
    memcpy(bytes, &address, 4);
    const uint32 hostAddr = uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3];
    ConnInfo *c = TSNewConn(0, kTSUnconnected, 0, hostAddr, fullName);
    if (!c) return mgErrMemFull;
    c->port = port;
    c->apro = obj;
    obj->conn = c->cookie;
    const MgErr err = TSEstablishConnection(c);
    *ready = err == mgNoErr;
    return err == mgErrNetInProgress ? MgErr(mgNoErr) : err;
}

// A lookup running on a thread of its own, and its answer.
struct TSResolve {
    uint8 machine[256];
    int32 port;
    uint32 opCookie;
    MgErr err;
    int32 address;
    uint8 fullName[256];
};

// The lookups started whose answer has not been served yet (each holds its
// record until then).
std::atomic<int32> gResolvesPending{0};

void DisposeResolve(TSResolve *r) {
    delete r;
    gResolvesPending.fetch_sub(1, std::memory_order_acq_rel);
}

void ResolveThread(void *arg) {
    TSResolve *r = static_cast<TSResolve *>(arg);
    r->err = LookUpMachine(r->machine, &r->address, r->fullName);
    WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kTSEvtAppRefResolved,
                                  reinterpret_cast<intptr_t>(r), 0, 0, 0);
    if (WPostEvent(&event, 0, kWPostAnyLoop) != mgNoErr) {
        DBPrintf("NewAppRefObjByTCP: the lookup's answer could not be posted");
        DisposeResolve(r);
    }
}

}  // namespace

void TSAppRefResolved(intptr_t record) {
    TSResolve *r = reinterpret_cast<TSResolve *>(record);
    AsyncRef *op = ResolveAsyncRef(r->opCookie);
    TSAppRefObj *prov = op && op->kind == kAsyncGetAppRefOp ? AsTSApp(op->app) : nullptr;
    if (!prov || !(prov->flags & kTSAppResolving) || prov->port != r->port ||
        memcmp(prov->machine, r->machine, size_t(r->machine[0]) + 1) != 0) {
        DisposeResolve(r);  // the open was aborted
        return;
    }
    AppHold hold(prov);
    prov->flags &= ~kTSAppResolving;
    const QBAppRef ref = QBAppRef(op->value1);
    MgErr err = r->err;
    TSAppRefObj *obj = nullptr;
    bool ready = false, made = false;
    if (!err) {
        ThMutexGuard guard(gTS.clientMutex);
        err = FindOrConnect(prov, r->address, r->fullName, r->port, &obj, &ready, &made);
        if (!err && obj != prov) {
            // Another open reached the machine first: the reference and its
            // operation go over to that object.
            SetAppRefCookieObj(ref, obj);
            prov->cookieCount--;
            obj->cookieCount++;
            obj->flags &= ~kTSAppReleased;
            UnlinkAsyncRef(&prov->asyncList, op);
            op->app = obj;
            LinkAsyncRef(&obj->asyncList, op);
        }
    }
    DisposeResolve(r);
    if (TSLogWanted(kTSLogClient) && !err)
        TSrvrLog(kTSLogClient, "NewAppRefObjByTCP", "ref=0x%08lx; %s:", long(ref), made ? "created" : "found");
    if (err || ready) {
        QBAppObj *list = op->app;
        UnlinkAsyncRef(&list->asyncList, op);
        CompleteOp(op, err);
    }
}

extern "C" MgErr NewAppRefObjByTCP(ConstPStr machine, int32 port, TSAppRefObj **out, QBAppRef *cookie,
                                   AsyncCompletion completion, AsyncRef **outOp) {
    *out = nullptr;
    *cookie = 0;
    if (outOp) *outOp = nullptr;
    if (!gTS.clientMutex) return mgErrNotEnabled;
    if (completion && outOp) {
        // A caller that can wait does not wait on the lookups: they run on a
        // thread of their own while the open is pending on an object that
        // has no address yet.
        TSResolve *r = new (std::nothrow) TSResolve{};
        TSAppRefObj *obj = r ? NewTSApp(machine, port) : nullptr;
        if (!obj) {
            delete r;
            return mgErrMemFull;
        }
        AppHold hold(obj);
        obj->flags |= kTSAppResolving;
        const QBAppRef ref = NewAppRefCookie(obj);
        AsyncRef *op = ref ? NewAsyncRef(completion, kAsyncGetAppRefOp, obj, nullptr, nullptr, 0) : nullptr;
        ThThread thread = nullptr;
        if (op) {
            obj->cookieCount++;
            op->value1 = intptr_t(ref);
            LinkAsyncRef(&obj->asyncList, op);
            PStrCpy(r->machine, machine);
            r->port = port;
            r->opCookie = op->cookie;
            gResolvesPending.fetch_add(1, std::memory_order_acq_rel);
            if (ThThreadCreate(&thread, ResolveThread, r) == mgNoErr) {
                ThThreadDestroy(thread);  // it runs on, detached
                *out = obj;
                *cookie = ref;
                *outOp = op;
                return mgErrNetInProgress;
            }
            gResolvesPending.fetch_sub(1, std::memory_order_acq_rel);
            UnlinkAsyncRef(&obj->asyncList, op);
            op->completion = nullptr;
            DisposeAsyncRef(op);
        }
        delete r;
        if (ref) {
            AppOpArgs a;
            a.app = obj;
            a.appRef = ref;
            TSApp_ReleaseAppRef(a);
        }
        return mgErrMemFull;
    }
    int32 address = 0;
    uint8 fullName[256];
    if (MgErr err = LookUpMachine(machine, &address, fullName)) return err;
    ThMutexGuard guard(gTS.clientMutex);
    TSAppRefObj *obj = nullptr;
    bool ready = false, made = false;
    MgErr err = FindOrConnect(nullptr, address, fullName, port, &obj, &ready, &made);
    if (!obj) return err;
    AppHold hold(obj);
    const QBAppRef ref = NewAppRefCookie(obj);
    if (!ref) return mgErrMemFull;  // a new object goes with the hold
    obj->cookieCount++;
    obj->flags &= ~kTSAppReleased;
    if (TSLogWanted(kTSLogClient))
        TSrvrLog(kTSLogClient, "NewAppRefObjByTCP", "ref=0x%08lx; %s:", long(ref), made ? "created" : "found");
    if (!err && !ready) {
        AsyncRef *op = NewAsyncRef(completion, kAsyncGetAppRefOp, obj, nullptr, nullptr, 0);
        if (!op) {
            err = mgErrMemFull;
        } else {
            op->value1 = intptr_t(ref);
            LinkAsyncRef(&obj->asyncList, op);
            if (outOp) *outOp = op;
            err = mgErrNetInProgress;
        }
    }
    if (err && err != mgErrNetInProgress) {
        AppOpArgs a;
        a.app = obj;
        a.appRef = ref;
        TSApp_ReleaseAppRef(a);
        return err;
    }
    *out = obj;
    *cookie = ref;
    return err;
}

extern "C" MgErr QBAppRefGetByTCP(ConstPStr machine, int32 port, QBAppRef *ref, AsyncCompletion completion,
                                  AsyncRef **op) {
    *ref = 0;
    if (op) *op = nullptr;
    if (!machine || machine[0] == 0) {
        *ref = kThisAppRef;
        return mgNoErr;
    }
    TSAppRefObj *obj = nullptr;
    QBAppRef cookie = 0;
    AsyncRef *pending = nullptr;
    const MgErr err = NewAppRefObjByTCP(machine, port, &obj, &cookie, completion, &pending);
    if (err == mgNoErr) {
        *ref = cookie;
        return mgNoErr;
    }
    if (err != mgErrNetInProgress) return err;
    if (!completion || !op) {
        // Nobody could take the reference when it comes: the open is
        // aborted, which gives the reference back.
        AppOpArgs a;
        a.op = pending;
        AppOp(obj, kAppOpKillAsyncRef, a);
        return mgErrArg;
    }
    *op = pending;
    return err;
}

// ---- The connection ----

MgErr TSEstablishConnection(ConnInfo *c) {
    c->state = kTSConnecting;
    NCAddress to{0, static_cast<TSAppRefObj *>(c->apro)->ipAddr, int16(c->port), 0};
    NCRefnum nc = 0;
    const MgErr err =
        NCConnect2(nullptr, &to, TSNetCompletion, reinterpret_cast<void *>(uintptr_t(c->cookie)), -1, &nc);
    if (err == mgNoErr) return Connected(c, nc);
    if (err == mgErrNetInProgress) {
        c->nc = nc;
        return err;
    }
    DBPrintf("TSEstablishConnection: connect failed, err %ld", long(err));
    return err;
}

void TSConnectCallback(NCCompletion *completion, uint32 refnum) {
    ConnInfo *c = ResolveConnID(uint32(uintptr_t(completion->userData)));
    if (!c || c->state == kTSClosing) {
        if (!completion->error) NCClose(refnum);
        return;
    }
    if (completion->kind != kNCConnectDone) {
        DbgPrintf("TSConnectCallback: unexpected event %ld", long(completion->kind));
        return;
    }
    ConnHold connHold(c);
    TSAppRefObj *obj = static_cast<TSAppRefObj *>(c->apro);
    MgErr err = completion->error;
    if (!err) err = Connected(c, refnum);
    else c->nc = 0;  // the network manager has closed it
    if (!err) return;
    if (obj) {
        AppHold hold(obj);
        CompleteWaiting(obj, err, false);
    }
    TSCloseConn(c, err);
}

void TSClientAppMessage(ConnInfo *c) {
    ConnHold hold(c);
    switch (int32(c->hdr.type)) {
        case kTSServerHello: ServerHello(c); return;
        case kTSGetVIRefReply: CliRcvGetVIRefReply(c); return;
        case kTSAppPropReply: CliRcvVectorReply(c, kAsyncAppAttrVectOp, "CliRcvAppAttrVectReply"); return;
        case kTSVIPropReply: CliRcvVectorReply(c, kAsyncVIAttrVectOp, "CliRcvVIAttrVectReply"); return;
        case kTSAppMethodReply: CliRcvVectorReply(c, kAsyncAppDoMethodOp, "CliRcvAppMethodReply"); return;
        case kTSVIMethodReply: CliRcvVectorReply(c, kAsyncVIDoMethodOp, "CliRcvVIMethodReply"); return;
        case kTSServerBye: TSCloseConn(c, mgErrNetClosed); return;
        default: TSClientMessage(c); return;
    }
}

void TSAppConnClosing(ConnInfo *c, MgErr err) {
    TSAppRefObj *obj = static_cast<TSAppRefObj *>(c->apro);
    if (!obj) return;
    AppHold hold(obj);
    CompleteWaiting(obj, err ? err : MgErr(mgErrNetClosed), false);
    TSrvrLog(kTSLogClient, "Closing connection", "remote application \"%s\"; err=%ld",
             TSLogSafeP(obj->machine).c_str(), long(err));
    c->apro = nullptr;
    obj->conn = 0;
    std::vector<uint64_t> pairs;
    pairs.swap(c->clientPairList);
    for (uint64_t pair : pairs) {
        DbgPrintf("TSCloseConnection: releasing leftover client ref 0x%08lx", long(uint32(pair >> 32)));
        VIRefRelease(VIRef(pair >> 32));
    }
}

int32 TSAppRefResolvesPending(void) { return gResolvesPending.load(std::memory_order_acquire); }
