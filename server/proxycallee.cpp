// Proxy callees (see server/proxycallee.h). Their data spaces run the
// server's own code: a caller enters one as a subVI, the code sends the
// caller's parameter table as a "Call VI Request" on the connection of the
// reference's remote application and returns to the engine; the reply, read
// on the user-interface thread, fills the outputs and requeues the entry
// element, whose code then leaves the entry and hands the caller back.
#include "server/proxycallee.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/serverhooks.h"
#include "exec/subvi.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "server/conn.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/viref_internal.h"
#include "shell/appmain.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "windows/eventq.h"

static const char kDBSource[] = "proxycallee";

namespace {

// The calls out, by data space: touched by execution threads (the reset)
// and the user-interface thread, under the mutex.
ThMutex gCalleeMutex;
std::unordered_map<UHandle, AsyncRef *> gCallsOut;
// The calls posted to the user-interface thread and not yet sent, by data
// space; true once a reset of the caller came for one: the send then
// cancels the call instead of sending it.
std::unordered_map<UHandle, bool> gCallsPosted;

struct CalleeLock {
    CalleeLock() {
        if (!gCalleeMutex) ThMutexCreate(&gCalleeMutex, "pxCalleeMutex");
        ThMutexAcquire(gCalleeMutex);
    }
    ~CalleeLock() { ThMutexRelease(gCalleeMutex); }
};

// Forgets the call posted for dsh; true when a reset came for it meanwhile.
bool TakePosted(UHandle dsh) {
    CalleeLock lock;
    auto it = gCallsPosted.find(dsh);
    if (it == gCallsPosted.end()) return false;
    const bool reset = it->second;
    gCallsPosted.erase(it);
    return reset;
}

AsyncRef *TakeCallOut(UHandle dsh) {
    CalleeLock lock;
    auto it = gCallsOut.find(dsh);
    if (it == gCallsOut.end()) return nullptr;
    AsyncRef *op = it->second;
    gCallsOut.erase(it);
    return op;
}

DataSpace *Header(UHandle dsh) { return dsh && *dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

// The parameter table a caller's element carries into the call.
PTAB *CallTable(QE *qe) {
    if (!qe) return nullptr;
    PTAB *table;
    memcpy(&table, reinterpret_cast<char *>(qe) + QECallTableOffset(), sizeof table);
    return table && table->magic == kPTABMagic ? table : nullptr;
}

PTAB *OwnerTable(DataSpace *ds) { return CallTable(__atomic_load_n(&ds->entry.owner, __ATOMIC_RELAXED)); }

void SetStatus(PTAB *table, MgErr err, ConstPStr text) {
    if (!table || !table->status) return;
    table->status->error = err;
    table->status->errText[0] = 0;
    if (text) PStrCpy(table->status->errText, text);  // a Pascal string fits its 256 bytes
}

QBCodeAddr PxCalleeEntry(QE *entryQE);

// The proxy code's procedures in a data space just initialised.
void InitPxCalleeProcs(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    VINormalInitCProcsHelper(ds, 0);
    ds->procs.init = [](DataSpace *) -> int32 { return 0; };
    ds->procs.reset = PxCalleeResetProc;
    ds->procs.errorStop = NormalVIErrorStopProc;
    ds->procs.cRoutine = PxCalleeRunProc;
    ds->entryResume = reinterpret_cast<QBCodeAddr>(&PxCalleeEntry);
    CodeInitMsg(dsh);
}

UHandle NewPxCalleeDS(UHandle vi) {
    UHandle tm = VIRec(vi)->dsTypeMap.get();
    UHandle dsh = nullptr;
    if (!tm || NewDefaultDS(tm, &dsh) != mgNoErr) return nullptr;
    Header(dsh)->viRecord = vi;
    InitDataSpace(dsh);
    InitPxCalleeProcs(dsh);
    return dsh;
}

bool IsClone(UHandle vi, UHandle dsh) {
    UHandle own = VIGetOwnDS(vi);
    for (UHandle h = own ? Header(own)->nextClone : nullptr; h; h = Header(h)->nextClone)
        if (h == dsh) return true;
    return false;
}

// The element a caller entered with: the entry element, whichever data
// space its own words still name.
DataSpace *EntryDS(QE *entryQE) {
    return reinterpret_cast<DataSpace *>(reinterpret_cast<char *>(entryQE) - offsetof(VIEntry, entryQE) -
                                         offsetof(DataSpace, entry));
}

QBCodeAddr PxCalleeEntry(QE *entryQE) { return PxCalleeRunProc(EntryDS(entryQE), entryQE); }

// Ends the call of dsh's entry owner: the status record gets err and text,
// and the entry element is requeued to hand the caller back. Only a data
// space whose call is out is resumed.
void ResumeCaller(UHandle dsh, MgErr err, ConstPStr text) {
    DataSpace *ds = Header(dsh);
    if (!ds) return;
    QE *entryQE = &ds->entry.entryQE;
    if (entryQE->runPhase != kPxCalleeCallOut) {
        DBPrintf("FinishPxCallee: no call out of data space 0x%lx", long(uintptr_t(dsh)));
        return;
    }
    SetStatus(OwnerTable(ds), err, text);
    entryQE->runPhase = kPxCalleeReplied;
    entryQE->resume = reinterpret_cast<QBCodeAddr>(&PxCalleeEntry);
    EnQRunQ(entryQE);
}

// The operation's completion when something else than a reply ends it (an
// error or a close of its connection): the call ends with its error.
void PxCalleeCallDone(AsyncRef *op) {
    const UHandle dsh = reinterpret_cast<UHandle>(op->value2);
    if (TakeCallOut(dsh) != op) return;
    ResumeCaller(dsh, op->error, op->errText);
}

// The connection of the reference's remote application and the server's
// reference paired with it; null when there is none.
ConnInfo *RemoteOf(VIRefObj *viro, uint32 *serverRef) {
    *serverRef = 0;
    ConnInfo *c = viro && viro->app ? ResolveConnID(viro->app->conn) : nullptr;
    if (!c || c->state == kTSClosing) return nullptr;
    for (uint64_t pair : c->clientPairList)
        if (uint32(pair >> 32) == viro->cookie) {
            *serverRef = uint32(pair);
            return c;
        }
    return nullptr;
}

const uint8 kSendFailed[] = "\x0FTSCall failed.";

void PostToUI(int32 kind, intptr_t a, intptr_t b, const char *what) {
    WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kind, a, b, 0, 0);
    if (WPostEvent(&event, 0, kWPostAnyLoop) != mgNoErr) DBPrintf("%s: could not post the send", what);
}

}  // namespace

// ---- Proxy callee VIs ----

extern "C" MgErr PxCalleeCompile(UHandle vi) {
    if (!vi || VIGetKind(vi) != kVIKindProxyCallee) return mgErrArg;
    if (!VIRec(vi)->connTypeMap.get()) {
        ConstTDPtr empty = gTDTable[40];
        UHandle cptm = AZNewHandle(TDSize(empty));
        if (!cptm) return mgErrMemFull;
        memcpy(*cptm, empty, size_t(TDSize(empty)));
        VIRec(vi)->connTypeMap = cptm;
    }
    if (VIGetOwnDS(vi)) return mgNoErr;
    if (NewDefaultDSandTM(vi) != mgNoErr) return mgErrMemFull;
    UHandle dsh = VIGetOwnDS(vi);
    if (!dsh) return mgErrMemFull;
    InitDataSpace(dsh);
    InitPxCalleeProcs(dsh);
    return mgNoErr;
}

extern "C" MgErr GetPxCalleeVI(ConstPStr name, ConstTDPtr connPane, UHandle *vi, UHandle *dsh) {
    *vi = *dsh = nullptr;
    if (!name || !name[0]) return mgErrArg;
    if (connPane && TDTypeCode(connPane) != tdConnPane) return mgErrArg;
    UHandle px = FindVIByName(name);
    bool made = false;
    if (px && VIGetKind(px) != kVIKindProxyCallee) return mgErrArg;
    if (!px) {
        px = NewVICore(kVIKindProxyCallee, name, -1);
        if (!px) return mgErrMemFull;
        made = true;
    }
    UHandle cptm = VIRec(px)->connTypeMap.get();
    const bool differs = connPane && (!cptm || !*cptm || TDSize(*cptm) != TDSize(connPane) ||
                                      memcmp(*cptm, connPane, size_t(TDSize(connPane))) != 0);
    if (differs) {
        if (VIHasRefsInXReservation(px, kVIRefReservedForCalling)) return kVIErrTypeMismatch;
        UHandle h = AZNewHandle(TDSize(connPane));
        if (!h) {
            if (made) DisposePxCalleeVI(px);
            return mgErrMemFull;
        }
        memcpy(*h, connPane, size_t(TDSize(connPane)));
        if (cptm) AZDisposeHandle(cptm);
        VIRec(px)->connTypeMap = h;
    }
    UHandle d = VIGetOwnDS(px);
    if (VIGetFlags(px) & kVIFlagReentrant) {
        if (GetPxCalleeReentrantDS(px, &d) != mgNoErr) {
            if (made) DisposePxCalleeVI(px);
            return mgErrMemFull;
        }
    }
    *vi = px;
    *dsh = d;
    return mgNoErr;
}

extern "C" void DisposePxCalleeVI(UHandle vi) {
    if (!vi) return;
    if (VIGetKind(vi) != kVIKindProxyCallee) {
        DBAssert(kDBSource, __LINE__, "DisposePxCalleeVI: not a proxy callee");
        return;
    }
    TestSetRemove(vi);
    DisposeInstrument(vi, 1);
}

extern "C" void DisposePxCalleeDS(UHandle vi, UHandle dsh) {
    if (!vi || VIGetKind(vi) != kVIKindProxyCallee || !(VIGetFlags(vi) & kVIFlagReentrant) || !IsClone(vi, dsh)) {
        DBAssert(kDBSource, __LINE__, "DisposePxCalleeDS: a clone of a reentrant proxy callee");
        return;
    }
    DisposeDataSpace(dsh, 0);
}

extern "C" MgErr GetPxCalleeReentrantDS(UHandle vi, UHandle *dsh) {
    *dsh = nullptr;
    if (!vi || VIGetKind(vi) != kVIKindProxyCallee || !(VIGetFlags(vi) & kVIFlagReentrant)) return mgErrArg;
    *dsh = NewPxCalleeDS(vi);
    return *dsh ? mgNoErr : mgErrMemFull;
}

extern "C" void MakePxCalleeReentrant(UHandle vi) {
    if (vi && VIGetKind(vi) == kVIKindProxyCallee) VISetFlags(vi, VIGetFlags(vi) | kVIFlagReentrant);
}

// ---- The proxy code ----

extern "C" QBCodeAddr PxCalleeRunProc(DataSpace *ds, QE *qe) {
    VIEntry *entry = &ds->entry;
    for (;;) {
        if (qe->runPhase != kPxCalleeReplied) {
            // A caller owns the entry: send its call.
            PTAB *table = OwnerTable(ds);
            const VIRef ref = table && table->status ? table->status->ref : 0;
            if (table) table->flags &= ~kPTABCallPending;
            // The VI's name is made safe only for a line that is written.
            if (TSLogWanted(kTSLogClient))
                TSrvrLog(kTSLogClient, "PxCalleeRunProc", "viRef=0x%08lx; \"%s\"; table=0x%lx; ds=0x%lx", long(ref),
                         TSLogSafeP(VIGetName(ds->viRecord)).c_str(), long(uintptr_t(table)),
                         long(uintptr_t(ds->self)));
            qe->runPhase = kPxCalleeCallOut;
            qe->resume = reinterpret_cast<QBCodeAddr>(&PxCalleeEntry);
            MgErr err = table ? TSCall(ref, ds->self) : MgErr(mgErrArg);
            if (!err) return 0;  // the reply requeues the element
            SetStatus(table, err, kSendFailed);
        }
        // The call has ended: the caller goes on.
        TSrvrLog(kTSLogClient, "PxCalleeRunProc", "finishing call; ds=0x%lx", long(uintptr_t(ds->self)));
        qe->runPhase = 0;
        QE *r = VIExit(entry);
        if (r == kVIExitRunAgain) continue;
        if (r == kVIExitCallerAway) return 0;
        return r->resume;
    }
}

extern "C" QBCodeAddr PxCalleeResetProc(DataSpace *ds, QE *qe) {
    QE *owner = __atomic_load_n(&ds->entry.owner, __ATOMIC_RELAXED);
    const bool callerOut = !qe || qe == owner;
    AsyncRef *op = nullptr;
    if (callerOut) {
        CalleeLock lock;
        auto it = gCallsOut.find(ds->self);
        if (it != gCallsOut.end()) op = it->second;
        // A call still on its way to the user-interface thread is not sent.
        auto posted = gCallsPosted.find(ds->self);
        if (posted != gCallsPosted.end()) posted->second = true;
    }
    QBCodeAddr whole = ResetDSProc(ds, qe);
    if (op) TSSendResetDown(op);
    return whole;
}

// ---- Sending ----

extern "C" MgErr TSCall(VIRef ref, UHandle dsh) {
    {
        CalleeLock lock;
        gCallsPosted[dsh] = false;
    }
    WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kTSEvtPxCalleeCall, intptr_t(ref),
                                  reinterpret_cast<intptr_t>(dsh), 0, 0);
    if (WPostEvent(&event, 0, kWPostAnyLoop) == mgNoErr) return mgNoErr;
    TakePosted(dsh);
    return mgErrMemFull;
}

void PxCalleeSendCall(VIRef ref, UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) {
        TakePosted(dsh);
        return;
    }
    VIRefObj *viro = ResolveVIRef(ref);
    uint32 serverRef = 0;
    ConnInfo *c = viro && viro->callDS == dsh ? RemoteOf(viro, &serverRef) : nullptr;
    if (!c) {
        TakePosted(dsh);
        ResumeCaller(dsh, viro ? MgErr(mgErrNetClosed) : kVIErrRefInvalid, kSendFailed);
        return;
    }
    PTAB *table = OwnerTable(ds);
    UHandle cptm = viro->vi ? VIRec(viro->vi)->connTypeMap.get() : nullptr;
    std::vector<TSCallTerm> terms;
    MgErr err = table && cptm && *cptm && TSCallTermsOf(*cptm, &terms) ? MgErr(mgNoErr) : MgErr(mgErrArg);
    for (size_t i = 0; !err && i < terms.size(); i++) {
        terms[i].storage = table->entries[i].storage;
        terms[i].present = table->entries[i].present != 0 && table->entries[i].storage;
    }
    TSMsg msg;
    if (!err) err = SendCallParams(kTSCallSend, ref, serverRef, terms.data(), int32(terms.size()), &msg);
    AsyncRef *op = nullptr;
    if (!err) {
        op = NewAsyncRef(PxCalleeCallDone, kAsyncCallVIPxCalleeOp, viro->app, viro, nullptr, 0);
        if (!op) err = mgErrMemFull;
    }
    bool reset = false;
    if (!err) {
        op->value1 = intptr_t(c->cookie);
        op->value2 = reinterpret_cast<intptr_t>(dsh);
        // The posted mark goes and the call out comes under one hold, so a
        // reset sees one of them.
        CalleeLock lock;
        auto posted = gCallsPosted.find(dsh);
        if (posted != gCallsPosted.end()) {
            reset = posted->second;
            gCallsPosted.erase(posted);
        }
        if (reset) {
            // The caller was reset before its call went out: nothing is sent
            // and the call ends as a reset on the other side would end it.
        } else if (gCallsOut.count(dsh)) {
            DBAssert(kDBSource, __LINE__, "TSCall: the data space has a call out");
            err = mgErrGeneric;
        } else {
            gCallsOut[dsh] = op;
        }
    }
    if (!err && reset) {
        TSrvrLog(kTSLogClient, "PxCalleeRunProc", "call reset before it was sent; ds=0x%lx", long(uintptr_t(dsh)));
        DisposeAsyncRef(op);
        ResumeCaller(dsh, mgNoErr, nullptr);
        return;
    }
    if (!err) {
        err = TSQueueMsg(c, std::move(msg), nullptr);
        if (err) TakeCallOut(dsh);
    }
    if (err) {
        TakePosted(dsh);
        if (op) DisposeAsyncRef(op);
        ResumeCaller(dsh, err, kSendFailed);
        return;
    }
    LinkAsyncRef(&viro->app->asyncList, op);
}

extern "C" void TSSendResetDown(AsyncRef *op) {
    if (op) PostToUI(kTSEvtPxCalleeResetDown, intptr_t(op->cookie), 0, "TSSendResetDown");
}

void PxCalleeSendResetDown(uint32 opCookie) {
    AsyncRef *op = ResolveAsyncRef(opCookie);
    VIRefObj *viro = op ? ResolveVIRef(op->viRef) : nullptr;
    uint32 serverRef = 0;
    ConnInfo *c = viro ? RemoteOf(viro, &serverRef) : nullptr;
    if (c && TSQueueMsg(c, TSMakeMsg(0, kTSResetDownRequest, serverRef, nullptr, 0), nullptr) == mgNoErr) return;
    DBPrintf("TSSendResetDown: the request could not go out");
    // Nothing will answer the call then: it ends here, or the reset that
    // waits for its caller would wait for ever.
    if (viro && viro->callDS && PxCalleeOp(viro->callDS) == op) FinishPxCallee(op->viRef, mgErrNetClosed, nullptr, 1);
}

// ---- Ending ----

extern "C" void FinishPxCallee(VIRef ref, MgErr err, ConstPStr errText, int32 unlink) {
    VIRefObj *viro = ResolveVIRef(ref);
    if (!viro || !viro->callDS) {
        DBPrintf("FinishPxCallee: couldn't resolve viRef 0x%08lx", long(ref));
        return;
    }
    UHandle dsh = viro->callDS;
    AsyncRef *op = TakeCallOut(dsh);
    if (op && unlink) {
        if (op->app) UnlinkAsyncRef(&op->app->asyncList, op);
        op->completion = nullptr;
        DisposeAsyncRef(op);
    }
    ResumeCaller(dsh, err, errText);
}

extern "C" void PxCalleeDoErrorStop(UHandle dsh, MgErr err) {
    DataSpace *ds = Header(dsh);
    QE *owner = ds ? __atomic_load_n(&ds->entry.owner, __ATOMIC_RELAXED) : nullptr;
    PTAB *table = CallTable(owner);
    if (!owner || !owner->ds || !table || !table->status) {
        DBPrintf("PxCalleeDoErrorStop: no caller to stop");
        return;
    }
    CodeErrorStopMsg(owner->ds->self, err, table->status->nodeID, reinterpret_cast<intptr_t>(owner->ds->viRecord));
}

AsyncRef *PxCalleeOp(UHandle dsh) {
    CalleeLock lock;
    auto it = gCallsOut.find(dsh);
    return it == gCallsOut.end() ? nullptr : it->second;
}

// ---- Replies on client connections ----

namespace {

// The outputs of the reply go to the storage of the caller's table.
struct ReplyTerms {
    std::vector<TSCallTerm> terms;
};

MgErr ReplyTermsOf(int32, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count) {
    ReplyTerms *t = static_cast<ReplyTerms *>(cookie);
    VIRefObj *viro = ResolveVIRef(ref);
    DataSpace *ds = viro ? Header(viro->callDS) : nullptr;
    PTAB *table = ds ? OwnerTable(ds) : nullptr;
    UHandle cptm = viro && viro->vi ? VIRec(viro->vi)->connTypeMap.get() : nullptr;
    if (!table || !cptm || !*cptm || !TSCallTermsOf(*cptm, &t->terms)) return mgErrArg;
    for (size_t i = 0; i < t->terms.size(); i++) {
        t->terms[i].storage = table->entries[i].storage;
        t->terms[i].present = table->entries[i].present != 0 && table->entries[i].storage;
    }
    *terms = t->terms.data();
    *count = int32(t->terms.size());
    return mgNoErr;
}

}  // namespace

void TSClientMessage(ConnInfo *c) {
    const int32 type = int32(c->hdr.type);
    const VIRef ref = c->hdr.uID;
    const int32 len = c->data ? int32(c->hdr.len) : 0;
    VIRefObj *viro = ResolveVIRef(ref);
    // Only a call out of this connection's reference is answered.
    const bool ours = viro && viro->callDS && PxCalleeOp(viro->callDS) &&
                      uint32(PxCalleeOp(viro->callDS)->value1) == c->cookie;
    switch (type) {
        case kTSCallReturn:
        case kTSResetDownReply: {
            if (!ours) break;
            MgErr err = int32(c->hdr.err);
            uint8 text[256] = {0};
            if (err) {
                TSReadErrorText(c->data ? *c->data : nullptr, len, text);
            } else if (type == kTSCallReturn) {
                ReplyTerms t;
                err = RcvCallParams(kTSCallReturn, ref, c->data, len, ReplyTermsOf, &t);
            }
            TSrvrLog(kTSLogClient, "Call VI Reply", "err=%ld; viRef=0x%08lx", long(err), long(ref));
            FinishPxCallee(ref, err, text[0] ? text : nullptr, 1);
            return;
        }
        case kTSErrorStopSend:
            if (!ours) break;
            PxCalleeDoErrorStop(viro->callDS, int32(c->hdr.err) ? MgErr(int32(c->hdr.err)) : mgErrGeneric);
            return;
        default:
            break;
    }
    DbgPrintf("TSConn: client message %ld dropped", long(type));
}

void TSClientConnClosing(ConnInfo *c) {
    std::vector<AsyncRef *> ending;
    {
        CalleeLock lock;
        for (auto it = gCallsOut.begin(); it != gCallsOut.end();) {
            if (uint32(it->second->value1) == c->cookie) {
                ending.push_back(it->second);
                it = gCallsOut.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (AsyncRef *op : ending) {
        if (op->app) UnlinkAsyncRef(&op->app->asyncList, op);
        ResumeCaller(reinterpret_cast<UHandle>(op->value2), mgErrNetClosed, nullptr);
        op->completion = nullptr;
        DisposeAsyncRef(op);
    }
}
