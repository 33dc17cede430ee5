// Proxy callers and non-native calls (see server/proxycaller.h). The proxy
// caller's code is the server's own: started at top level, it takes its
// data space's entry, enters the real VI's data space as a subVI with its
// own element carrying the call's parameter table, and ends the run when the
// VI returns; the engine then reports the end through PxCallerDone.
#include "server/proxycaller.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/subvi.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/reentrant.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "shell/appmain.h"
#include "windows/eventq.h"
#include "server/viref_internal.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

static const char kDBSource[] = "proxycaller";

namespace {

// One reference's data space of a proxy caller: the call's parameter table
// over storage of each terminal's type, the entries as first made, and the
// operation that reports the calls.
struct PxClient {
    UHandle dsh = nullptr;
    UHandle pxVI = nullptr;
    UHandle realDS = nullptr;
    UHandle connPane = nullptr;  // a copy of the real VI's connector pane
    AsyncRef *op = nullptr;
    bool inProgress = false;
    bool orphaned = false;    // its reference gave it up during a call
    bool ownsRealDS = false;  // realDS is a reentrant VI's clone to dispose of
    int32 count = 0;
    CallStatus status{};
    std::vector<PTABEntry> initial;
    std::vector<UPtr> storage;
    PTAB *table = nullptr;
};

// By data space; changed on the user-interface thread only.
std::unordered_map<UHandle, PxClient *> gClients;

const uint8 kProxySuffix[] = "\x0C.ProxyCaller";

PxClient *ClientOf(UHandle dsh) {
    auto it = gClients.find(dsh);
    return it == gClients.end() ? nullptr : it->second;
}

DataSpace *Header(UHandle dsh) { return dsh && *dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

// The element's word pair that carries the table of the call it makes.
void SetCallTable(QE *qe, PTAB *table) {
    memcpy(reinterpret_cast<char *>(qe) + QECallTableOffset(), &table, sizeof table);
}
PTAB *CallTable(QE *qe) {
    PTAB *table;
    memcpy(&table, reinterpret_cast<char *>(qe) + QECallTableOffset(), sizeof table);
    return table;
}
// The table's private bytes hold the real data space to enter.
void SetRealDS(PTAB *table, DataSpace *ds) { memcpy(table->code, &ds, sizeof ds); }
DataSpace *RealDS(PTAB *table) {
    DataSpace *ds;
    memcpy(&ds, table->code, sizeof ds);
    return ds;
}

// The end of the proxy caller's code: leaves its entry and hands the run
// to the C routine's last phase, which reports it done.
QBCodeAddr PxCallerEnd(QE *qe) {
    DataSpace *ds = qe->ds;
    __atomic_store_n(&ds->entry.owner, static_cast<QE *>(nullptr), __ATOMIC_RELAXED);
    __atomic_store_n(&ds->inUse, int16(0), __ATOMIC_RELAXED);
    qe->runPhase = 4;
    return reinterpret_cast<QBCodeAddr>(&Skidoodle);
}

// The proxy caller's code entry: a top-level run that calls the real VI as
// its subVI, the way compiled callers enter one.
QBCodeAddr PxCallerStart(QE *qe) {
    DataSpace *ds = qe->ds;
    __atomic_store_n(&ds->entry.owner, &ds->ownQE, __ATOMIC_RELAXED);
    __atomic_store_n(&ds->inUse, int16(1), __ATOMIC_RELAXED);
    PTAB *table = CallTable(&ds->ownQE);
    DataSpace *real = table ? RealDS(table) : nullptr;
    if (!real || !real->entryResume) {
        if (table && table->status) table->status->error = kVIErrBroken;
        return PxCallerEnd(qe);
    }
    table->flags &= ~kPTABCallPending;
    SetCallTable(qe, table);
    qe->resume = reinterpret_cast<QBCodeAddr>(&PxCallerEnd);
    if (!VIEntrance(qe, &real->entry)) return 0;
    auto entry = reinterpret_cast<QBCodeAddr (*)(QE *)>(real->entryResume);
    return entry(&real->entry.entryQE);
}

// Sets a data space's procedures to the proxy caller's code.
void InitPxCallerProcs(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    VINormalInitCProcsHelper(ds, 0);
    ds->procs.init = [](DataSpace *) -> int32 { return 0; };
    ds->procs.codeEntry = reinterpret_cast<QBCodeAddr>(&PxCallerStart);
    // The init message resolves the execution system the proxy's element
    // goes back to between its steps; without it that is the user-interface
    // thread's, and a reset waiting on that thread would never see the call
    // end.
    CodeInitMsg(dsh);
}

// A new data space of the proxy caller VI: its own (first) or a clone.
UHandle NewPxDS(UHandle pxVI) {
    UHandle tm = VIRec(pxVI)->dsTypeMap.get();
    UHandle dsh = nullptr;
    if (!tm || NewDefaultDS(tm, &dsh) != mgNoErr) return nullptr;
    Header(dsh)->viRecord = pxVI;
    InitDataSpace(dsh);
    InitPxCallerProcs(dsh);
    return dsh;
}

bool HasClones(UHandle pxVI) {
    DataSpace *own = Header(VIGetOwnDS(pxVI));
    return own && own->nextClone;
}

// The VI's disposal takes its own data space and type map with it.
void DisposePxVI(UHandle pxVI) {
    TestSetRemove(pxVI);
    DisposeInstrument(pxVI, 1);
}

void FreeClientStorage(PxClient *c) {
    for (int32 i = 0; i < int32(c->storage.size()); i++) {
        UPtr p = c->storage[size_t(i)];
        if (!p) continue;
        if (c->connPane) {
            ConstTDPtr td = NthTDPtr(*c->connPane, i);
            DeflateData(td, p, p + DataSize(td));
        }
        delete[] p;
    }
    c->storage.clear();
    if (c->connPane) DSDisposeHandle(c->connPane);
    c->connPane = nullptr;
    ::operator delete(c->table, std::align_val_t(8));
    c->table = nullptr;
}

// Takes the operation off its application's list when it is on it, without
// the debug line of an operation that is not.
void UnlinkIfListed(AsyncRef *op) {
    for (AsyncRef *o = op->app ? op->app->asyncList : nullptr; o; o = o->next)
        if (o == op) {
            UnlinkAsyncRef(&op->app->asyncList, op);
            return;
        }
}

// Frees everything of a client: its operation, data space, storage, the
// real data space it owns, and the proxy caller with its last client.
void DestroyClient(PxClient *c) {
    gClients.erase(c->dsh);
    if (c->op) {
        // A finished call has already left its list.
        UnlinkIfListed(c->op);
        DisposeAsyncRef(c->op);
    }
    FreeClientStorage(c);
    UHandle pxVI = c->pxVI;
    DisposeDataSpace(c->dsh, 0);
    if (c->ownsRealDS && c->realDS) DisposeParallelDS(c->realDS, 0);
    delete c;
    if (pxVI && !HasClones(pxVI)) DisposePxVI(pxVI);
}

}  // namespace

// ---- Proxy caller VIs ----

extern "C" MgErr NewPxCallerClient(UHandle vi, UHandle *pxVI, UHandle *dsh) {
    *pxVI = *dsh = nullptr;
    const int32 state = VIExecState(vi);
    if (state == kVIStateBad || (VIGetFlags(vi) & kVIFlagNotExecutable)) {
        DBPrintf("NewPxCallerClient: subVI \"%p\" needs to be recompiled", VIGetName(vi));
        return mgErrArg;
    }
    uint8 name[256];
    ConstPStr viName = VIGetName(vi);
    const int32 keep = viName[0] + kProxySuffix[0] > 255 ? 255 - kProxySuffix[0] : viName[0];
    name[0] = uint8(keep + kProxySuffix[0]);
    memcpy(name + 1, viName + 1, size_t(keep));
    memcpy(name + 1 + keep, kProxySuffix + 1, kProxySuffix[0]);

    UHandle px = FindVIByName(name);
    bool made = false;
    if (px && VIGetKind(px) != kVIKindProxyCaller) return mgErrArg;
    if (!px) {
        px = NewVICore(kVIKindProxyCaller, name, -1);
        if (!px) return mgErrMemFull;
        made = true;
        // It shares the VI's type map, so that its data spaces are laid out
        // as the VI's own.
        VIRec(px)->dsTypeMap = VIRec(vi)->dsTypeMap.get();
        UHandle own = nullptr;
        if (!VIRec(px)->dsTypeMap.get() || NewDefaultDS(VIRec(px)->dsTypeMap.get(), &own) != mgNoErr) {
            VIRec(px)->dsTypeMap = nullptr;
            DisposePxVI(px);
            return mgErrMemFull;
        }
        VIRec(px)->dataSpace = own;
        Header(own)->viRecord = px;
        InitDataSpace(own);
        InitPxCallerProcs(own);
    }
    UHandle clone = NewPxDS(px);
    if (!clone) {
        if (made) DisposePxVI(px);
        return mgErrMemFull;
    }
    *pxVI = px;
    *dsh = clone;
    return mgNoErr;
}

extern "C" void DisposePxCallerClient(UHandle pxVI, UHandle dsh) {
    if (PxClient *c = ClientOf(dsh)) {
        if (c->inProgress) DBAssert(kDBSource, __LINE__, "DisposePxCallerClient: a call is in progress");
        DestroyClient(c);
        return;
    }
    if (dsh) DisposeDataSpace(dsh, 0);
    if (pxVI && !HasClones(pxVI)) DisposePxVI(pxVI);
}

MgErr PxCallerReserve(VIRefObj *viro, UHandle realDS) {
    UHandle cptm = VIRec(viro->vi)->connTypeMap.get();
    if (!cptm || !*cptm || AZGetHandleSize(cptm) < 8 || TDTypeCode(*cptm) != tdConnPane ||
        TDSize(*cptm) > AZGetHandleSize(cptm))
        return mgErrArg;
    PxClient *c = new (std::nothrow) PxClient();
    if (!c) return mgErrMemFull;
    c->realDS = realDS;
    MgErr err = NewPxCallerClient(viro->vi, &c->pxVI, &c->dsh);
    if (!err && DSPtrToHand(*cptm, &c->connPane, TDSize(*cptm)) != mgNoErr) err = mgErrMemFull;
    if (!err) {
        c->count = TDReadI16(*c->connPane, 4);
        c->table = static_cast<PTAB *>(::operator new(PTABSize(c->count), std::align_val_t(8), std::nothrow));
        if (!c->table) err = mgErrMemFull;
    }
    for (int32 i = 0; !err && i < c->count; i++) {
        ConstTDPtr td = NthTDPtr(*c->connPane, i);
        const int32 size = DataSize(td);
        UPtr p = new (std::nothrow) uint8[size_t(size > 0 ? size : 1) + 8]();
        c->storage.push_back(p);
        if (!p || InflateDefData(NthTDPtr(*c->connPane, i), p) != mgNoErr) err = mgErrMemFull;
    }
    if (!err) {
        c->op = NewAsyncRef(nullptr, kAsyncNonNativeCallVIOp, viro->app, viro, nullptr, 0);
        if (!c->op) err = mgErrMemFull;
    }
    if (err) {
        if (c->dsh) {
            gClients[c->dsh] = c;
            DestroyClient(c);
        } else {
            delete c;
        }
        return err;
    }
    memset(c->table, 0, PTABSize(c->count));
    c->table->magic = kPTABMagic;
    c->table->status = &c->status;
    SetRealDS(c->table, Header(realDS));
    for (int32 i = 0; i < c->count; i++) c->table->entries[i] = PTABEntry{c->storage[size_t(i)], 0};
    c->initial.assign(c->table->entries, c->table->entries + c->count);
    c->op->value3 = c->count;
    gClients[c->dsh] = c;
    ThMutexGuard guard(gVIRefMutex);
    viro->pxCaller = c->pxVI;
    viro->pxCallerDS = c->dsh;
    return mgNoErr;
}

void PxCallerUnreserve(VIRefObj *viro, bool disposeRealDS) {
    UHandle dsh;
    {
        ThMutexGuard guard(gVIRefMutex);
        dsh = viro->pxCallerDS;
        viro->pxCaller = viro->pxCallerDS = nullptr;
    }
    PxClient *c = ClientOf(dsh);
    if (!c) return;
    c->ownsRealDS = disposeRealDS;
    if (!c->inProgress) {
        DestroyClient(c);
        return;
    }
    // The call keeps its operation and storage until its run has ended;
    // the operation leaves the reference's list now, so that nobody aborts
    // it again through a reference that is going away.
    c->orphaned = true;
    UnlinkIfListed(c->op);
    Reset(dsh);
}

void PxCallerDisposeEnded(UHandle dsh) {
    PxClient *c = ClientOf(dsh);
    if (c && c->orphaned && !c->inProgress) DestroyClient(c);
}

AsyncRef *PxCallerOp(UHandle dsh) {
    PxClient *c = ClientOf(dsh);
    return c ? c->op : nullptr;
}

ConstTDPtr PxCallerConnPane(const AsyncRef *op) {
    for (auto &[dsh, c] : gClients)
        if (op && c->op == op) return c->connPane && *c->connPane ? *c->connPane : nullptr;
    return nullptr;
}

// ---- Calls ----

namespace {

// The reference's client for a call: the checks common to taking the table
// and starting the call.
MgErr CallClient(VIRef ref, PxClient **out) {
    *out = nullptr;
    VIRefObj *viro;
    UHandle dsh;
    {
        ThMutexGuard guard(gVIRefMutex);
        viro = ResolveVIRef(ref);
        if (!viro || (viro->flags & kVIRefReleased)) return kVIErrRefInvalid;
        if (viro->app != &gThisApp) return mgErrArg;
        if (viro->reservation != kVIRefReservedForCalling) return kVIErrReservation;
        if (viro->flags & kVIRefNative) return mgErrArg;
        dsh = viro->pxCallerDS;
    }
    PxClient *c = ClientOf(dsh);
    if (!c || !c->op) {
        DBAssert(kDBSource, __LINE__, "a non-native reference without its operation");
        return kVIErrRefInvalid;
    }
    if (c->inProgress) return kVIErrNotIdle;
    *out = c;
    return mgNoErr;
}

// Whether a data space of the proxy caller VI still has a call out.
bool AnyCallInProgress(UHandle pxVI) {
    for (auto &[dsh, c] : gClients)
        if (c->pxVI == pxVI && c->inProgress) return true;
    return false;
}

void RunCompletion(AsyncRef *op, PxClient *c, int32 state, MgErr err, ConstPStr text) {
    if (!op->completion) return;
    op->error = err;
    op->callState = state;
    op->value2 = reinterpret_cast<intptr_t>(c ? c->table : nullptr);
    uint8 buffer[256] = {0};
    if (text) PStrNCpy(buffer, text, 256);
    op->errText = text ? buffer : nullptr;
    op->completion(op);
    op->errText = nullptr;
}

}  // namespace

extern "C" MgErr VIRefGetVIParamTable(VIRef ref, PTAB **table) {
    if (table) *table = nullptr;
    PxClient *c = nullptr;
    if (MgErr err = CallClient(ref, &c)) return err;
    std::copy(c->initial.begin(), c->initial.end(), c->table->entries);
    c->table->flags = kPTABCallPending;
    c->status = CallStatus{};
    c->status.ref = ref;
    if (table) *table = c->table;
    return mgNoErr;
}

extern "C" MgErr VIRefStartNonNativeCall(VIRef ref, AsyncCompletion completion, AsyncRef **op) {
    if (op) *op = nullptr;
    PxClient *c = nullptr;
    if (MgErr err = CallClient(ref, &c)) return err;
    c->op->completion = completion;
    DataSpace *ds = Header(c->dsh);
    SetCallTable(&ds->ownQE, c->table);
    if (MgErr err = Go(c->dsh)) return err;
    TSrvrLog(kTSLogServer, "Starting VI call", "viRef=0x%08lx", long(ref));
    c->inProgress = true;
    c->op->value1 = 1;
    c->op->callState = kVIRefCallRunning;
    c->op->app = &gThisApp;
    LinkAsyncRef(&gThisApp.asyncList, c->op);
    if (op) *op = c->op;
    return mgNoErr;
}

extern "C" MgErr VIRefNotifyCallDone(AsyncRef *op, int32 state) {
    if (!op) return mgErrArg;
    PxClient *c = nullptr;
    for (auto &[dsh, client] : gClients)
        if (client->op == op) c = client;
    if (op->app && UnlinkAsyncRef(&op->app->asyncList, op))
        DBPrintf("VIRefNotifyCallDone: could not find asyncRef in list");
    op->value1 = 0;
    if (c) c->inProgress = false;
    TSrvrLog(kTSLogServer, "Finishing VI call", "viRef=0x%08lx", long(op->viRef));
    const bool resolves = (c && c->orphaned) || ResolveVIRef(op->viRef);
    RunCompletion(op, c, state, mgNoErr, nullptr);
    op->callState = kVIRefCallIdle;
    return resolves ? MgErr(mgNoErr) : kVIErrRefInvalid;
}

// ---- The engine's hooks ----

extern "C" void PxCallerDone(UHandle dsh, int32 reset) {
    PxClient *c = ClientOf(dsh);
    if (!c || !c->op) {
        DBPrintf("PxCallerDone: 0x%lx is no reference's proxy caller", long(uintptr_t(dsh)));
        return;
    }
    UHandle pxVI = c->pxVI;
    VIRefNotifyCallDone(c->op, reset ? kVIRefDoneReset : kVIRefDoneSuccessful);
    if (c->orphaned) {
        // The engine still works on the data space after this returns: it
        // goes once the event is served.
        WEvent event = WMakeUserEvent(kWAppWindow, kUEvtServerEvent, kTSEvtPxCallerEnd,
                                      reinterpret_cast<intptr_t>(dsh), 0, 0, 0);
        if (WPostEvent(&event, 0, kWPostAnyLoop) != mgNoErr)
            DBPrintf("PxCallerDone: the data space 0x%lx stays until the server ends", long(uintptr_t(dsh)));
    }
    if (VIGetKind(pxVI) == kVIKindProxyCaller && !AnyCallInProgress(pxVI)) {
        SetVIIdle(pxVI);
        CheckSetSystemIdle();
    }
}

extern "C" void PxCallerErrorNotify(UHandle, UHandle dsh, MgErr code) {
    PxClient *c = ClientOf(dsh);
    if (!c || !c->op) {
        DBAssert(kDBSource, __LINE__, "PxCallerErrorNotify: no operation");
        return;
    }
    RunCompletion(c->op, c, kVIRefDoneErrorStop, code, c->status.errText[0] ? c->status.errText : nullptr);
    c->op->callState = c->inProgress ? kVIRefCallRunning : kVIRefCallIdle;
}

extern "C" void ResetPxCaller(UHandle dsh) {
    if (PxClient *c = ClientOf(dsh)) {
        Reset(dsh);
        (void)c;
        return;
    }
    // The proxy caller's own data space stands for all of its calls.
    DataSpace *ds = Header(dsh);
    UHandle pxVI = ds ? ds->viRecord : nullptr;
    std::vector<UHandle> running;
    for (auto &[h, c] : gClients)
        if (c->pxVI == pxVI && c->inProgress && c->op && c->op->callState == kVIRefCallRunning) running.push_back(h);
    for (UHandle h : running) Reset(h);
}

void ServerInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.pxCallerDone = PxCallerDone;
    hooks.resetPxCaller = ResetPxCaller;
    hooks.pxCallerErrorNotify = PxCallerErrorNotify;
    EngineSetHooks(hooks);
}
