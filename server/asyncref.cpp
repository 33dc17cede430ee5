// Asynchronous operations: their records and lists, and the abort of this
// application's operations (ThisApp's slot 7). See server/asyncref.h.
#include "server/asyncref.h"

#include <cstring>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/classtable.h"
#include "server/viref_internal.h"

namespace {

constexpr const char kDBSource[] = "asyncref";

constexpr const char *kKindNames[] = {
    "kAsyncGetAppRefOp",   "kAsyncGetVIRefOp",        "kAsyncAppAttrVectOp", "kAsyncVIAttrVectOp",
    "kAsyncNonNativeCallVIOp", "kAsyncAppDoMethodOp", "kAsyncVIDoMethodOp",  "kAsyncCallVIPxCalleeOp",
};

}  // namespace

extern "C" AsyncRef *NewAsyncRef(AsyncCompletion completion, int32 kind, QBAppObj *app, VIRefObj *viro,
                                 const AttrVectorEntry *entries, int32 entryCount) {
    AsyncRef *op = reinterpret_cast<AsyncRef *>(AZNewPClr(int32(sizeof(AsyncRef))));
    if (!op) return nullptr;
    op->kind = kind;
    op->completion = completion;
    op->app = app;
    op->viRef = viro ? viro->cookie : 0;
    if (kind == kAsyncNonNativeCallVIOp && entries && entryCount > 0) {
        op->entries = reinterpret_cast<AttrVectorEntry *>(
            AZNewPtr(int32(sizeof(AttrVectorEntry)) * entryCount));
        if (!op->entries) {
            AZDisposePtr(reinterpret_cast<UPtr>(op));
            return nullptr;
        }
        memcpy(op->entries, entries, sizeof(AttrVectorEntry) * size_t(entryCount));
        op->entryCount = entryCount;
    }
    return op;
}

extern "C" void DisposeAsyncRef(AsyncRef *op) {
    if (!op) return;
    if (op->entries) AZDisposePtr(reinterpret_cast<UPtr>(op->entries));
    AZDisposePtr(reinterpret_cast<UPtr>(op));
}

extern "C" void LinkAsyncRef(AsyncRef **head, AsyncRef *op) {
    if (!head || !op) return;
    op->next = nullptr;
    AsyncRef **link = head;
    while (*link) link = &(*link)->next;
    *link = op;
}

extern "C" int32 UnlinkAsyncRef(AsyncRef **head, AsyncRef *op) {
    for (AsyncRef **link = head; link && *link; link = &(*link)->next) {
        if (*link == op) {
            *link = op->next;
            op->next = nullptr;
            return 0;
        }
    }
    DBPrintf("UnlinkAsyncRef: did not find ref (0x%lx) in list", long(reinterpret_cast<intptr_t>(op)));
    return 1;
}

extern "C" const char *AsyncOpToString(int32 kind) {
    return kind >= 0 && kind < int32(sizeof kKindNames / sizeof kKindNames[0]) ? kKindNames[kind]
                                                                               : "Unknown asyncOp";
}

extern "C" MgErr KillQBObjAsyncRef(AsyncRef *op) {
    if (!op || !op->app) return mgErrArg;
    AppOpArgs a;
    a.op = op;
    return AppOp(op->app, kAppOpKillAsyncRef, a);
}

namespace {

// Kind 4: the proxy caller's run is reset; its completion runs when it ends.
MgErr KillNonNativeCall(QBAppObj *app, AsyncRef *op) {
    if (UnlinkAsyncRef(&app->asyncList, op)) {
        DBPrintf("ThisApp_KillAsyncRef: %s not in the list", AsyncOpToString(op->kind));
        return mgErrArg;
    }
    VIRefObj *viro = ResolveVIRef(op->viRef);
    if (!viro) {
        DBPrintf("ThisApp_KillAsyncRef: %s: its reference is gone", AsyncOpToString(op->kind));
        return mgErrArg;
    }
    if (op->callState != kVIRefCallRunning) {
        DBPrintf("ThisApp_KillAsyncRef: %s: no call in progress", AsyncOpToString(op->kind));
        return kVIErrNotIdle;
    }
    if (viro->pxCallerDS) Reset(viro->pxCallerDS);
    return mgNoErr;
}

// Kind 6, the local "Run VI" that waits: the run is aborted and nobody
// waits any more.
MgErr KillRunVIWait(QBAppObj *app, AsyncRef *op) {
    if (op->value1 != kVIMethodRunVI) {
        DBAssert(kDBSource, __LINE__, "ThisApp_KillAsyncRef: kAsyncVIDoMethodOp without Run VI");
        op->completion = nullptr;
        return mgErrGeneric;
    }
    if (VIRefObj *viro = ResolveVIRef(op->viRef)) {
        UnlinkAsyncRef(&app->asyncList, op);
        if (UHandle dsh = VIGetOwnDS(viro->vi)) Reset(dsh);
    }
    op->completion = nullptr;
    return mgNoErr;
}

}  // namespace

MgErr ThisAppKillAsyncRef(AppOpArgs &a) {
    AsyncRef *op = a.op;
    switch (op->kind) {
        case kAsyncNonNativeCallVIOp:
            return KillNonNativeCall(a.app, op);
        case kAsyncVIDoMethodOp:
            return KillRunVIWait(a.app, op);
        case kAsyncGetAppRefOp:
        case kAsyncGetVIRefOp:
        case kAsyncAppAttrVectOp:
        case kAsyncVIAttrVectOp:
            op->completion = nullptr;
            return mgNoErr;
        case kAsyncCallVIPxCalleeOp:
            DBPrintf("ThisApp_KillAsyncRef: %s: what do we do here??", AsyncOpToString(op->kind));
            op->completion = nullptr;
            return mgNoErr;
        default:
            DBAssert(kDBSource, __LINE__, "ThisApp_KillAsyncRef: unknown kind");
            return mgErrGeneric;
    }
}
