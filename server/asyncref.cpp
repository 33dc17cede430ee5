// Asynchronous operations: their records and lists, and the abort of this
// application's operations (ThisApp's slot 7). See server/asyncref.h.
#include "server/asyncref.h"

#include <atomic>
#include <cstring>

#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "platform/cookie.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/classtable.h"
#include "server/viref_internal.h"

namespace {

// Builds, names, lists and aborts the records of operations that finish later. NewAsyncRef makes a
// record and its cookie but puts it on no list; LinkAsyncRef and UnlinkAsyncRef do that
// separately, and DisposeAsyncRef does not unlink. An abort goes from the cookie through
// ResolveAsyncRef and AppOp, and for this application ends in ThisAppKillAsyncRef, which chooses
// by kind. InitAsyncRefJar has to run first, since without the jar NewAsyncRef returns null.
constexpr const char kDBSource[] = "asyncref";

// Indexed by the kind's value, so the order must follow the enumeration in asyncref.h: entry 4 is
// kAsyncNonNativeCallVIOp.
constexpr const char *kKindNames[] = {
    "kAsyncGetAppRefOp",   "kAsyncGetVIRefOp",        "kAsyncAppAttrVectOp", "kAsyncVIAttrVectOp",
    "kAsyncNonNativeCallVIOp", "kAsyncAppDoMethodOp", "kAsyncVIDoMethodOp",  "kAsyncCallVIPxCalleeOp",
};

// The jar of operations: payload, the record's address.
std::atomic<MagicCookieJar> gAsyncRefJar{nullptr};

}  // namespace

MgErr InitAsyncRefJar(void) {
    if (gAsyncRefJar.load()) return mgNoErr;
    MagicCookieJar jar = MCNewJar();
    if (!jar) return mgErrMemFull;
    gAsyncRefJar.store(jar);
    return mgNoErr;
}

extern "C" AsyncRef *NewAsyncRef(AsyncCompletion completion, int32 kind, QBAppObj *app, VIRefObj *viro,
                                 const AttrVectorEntry *entries, int32 entryCount) {
    MagicCookieJar jar = gAsyncRefJar.load();
    if (!jar) return nullptr;
    AsyncRef *op = reinterpret_cast<AsyncRef *>(AZNewPClr(int32(sizeof(AsyncRef))));
    if (!op) return nullptr;
    // The payload is the pointer itself, hence the address of op; ResolveAsyncRef reads it back
    // into a pointer of the same type.
    op->cookie = MCNewCookie(jar, &op);
    if (!op->cookie) {
        AZDisposePtr(reinterpret_cast<UPtr>(op));
        return nullptr;
    }
    op->kind = kind;
    op->completion = completion;
    op->app = app;
    // The reference is kept as a cookie, not a pointer, because it may go before the operation
    // does; users resolve it again, as KillNonNativeCall does.
    op->viRef = viro ? viro->cookie : 0;
    if (kind == kAsyncNonNativeCallVIOp && entries && entryCount > 0) {
        op->entries = reinterpret_cast<AttrVectorEntry *>(
            AZNewPtr(int32(sizeof(AttrVectorEntry)) * entryCount));
        // The record is on no list yet, so undoing the cookie and the block is enough.
        if (!op->entries) {
            MCDisposeCookie(jar, op->cookie, nullptr);
            AZDisposePtr(reinterpret_cast<UPtr>(op));
            return nullptr;
        }
        memcpy(op->entries, entries, sizeof(AttrVectorEntry) * size_t(entryCount));
        op->entryCount = entryCount;
    }
    return op;
}

// The caller takes the record off its list first; otherwise the list would keep a pointer to freed
// memory.
extern "C" void DisposeAsyncRef(AsyncRef *op) {
    if (!op) return;
    // Runs while the record and its cookie still exist. A completion that has dealt with the owner
    // prevents this call by clearing either word.
    if (op->releaseOwner && op->owner) op->releaseOwner(op->owner);
    MCDisposeCookie(gAsyncRefJar.load(), op->cookie, nullptr);
    if (op->entries) AZDisposePtr(reinterpret_cast<UPtr>(op->entries));
    AZDisposePtr(reinterpret_cast<UPtr>(op));
}

extern "C" AsyncRef *ResolveAsyncRef(uint32 cookie) {
    AsyncRef *op = nullptr;
    if (!cookie || MCGetCookieInfo(gAsyncRefJar.load(), cookie, &op) != mgNoErr) return nullptr;
    return op;
}

extern "C" void LinkAsyncRef(AsyncRef **head, AsyncRef *op) {
    if (!head || !op) return;
    op->next = nullptr;
    // Walking the address of the link rather than the record lets an empty list need no case of
    // its own: link is then head itself.
    AsyncRef **link = head;
    while (*link) link = &(*link)->next;
    *link = op;
}

extern "C" int32 UnlinkAsyncRef(AsyncRef **head, AsyncRef *op) {
    for (AsyncRef **link = head; link && *link; link = &(*link)->next) {
        if (*link == op) {
            *link = op->next;
            // Leaves no stale link into the old list.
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

extern "C" MgErr KillQBObjAsyncRef(uint32 cookie) {
    // The lists and the runs an abort touches belong to the user-interface
    // thread; a clump that has to abort its node's operation does it there,
    // from a cleanup procedure of its run.
    if (!gTransferServices.onUIThread()) {
        DBPrintf("KillQBObjAsyncRef: 0x%lx: not on the user-interface thread", long(cookie));
        return mgErrArg;
    }
    AsyncRef *op = ResolveAsyncRef(cookie);
    // An operation that has already ended and been disposed of has no live cookie, so a late abort
    // ends here with mgErrArg.
    if (!op || !op->app) return mgErrArg;
    AppOpArgs a;
    a.op = op;
    return AppOp(op->app, kAppOpKillAsyncRef, a);
}

namespace {

// Kind 4: the proxy caller's run is reset; its completion runs when it ends.
MgErr KillNonNativeCall(QBAppObj *app, AsyncRef *op) {
    // Removal doubles as the membership test: a non-zero result means the record was not in this
    // application's list. The record is not freed here, because the completion still needs it.
    if (UnlinkAsyncRef(&app->asyncList, op)) {
        DBPrintf("ThisApp_KillAsyncRef: %s not in the list", AsyncOpToString(op->kind));
        return mgErrArg;
    }
    VIRefObj *viro = ResolveVIRef(op->viRef);
    if (!viro) {
        DBPrintf("ThisApp_KillAsyncRef: %s: its reference is gone", AsyncOpToString(op->kind));
        return mgErrArg;
    }
    // value1 says whether the call is in progress; the state is not
    // "running" while a completion runs, and an error stop's completion
    // aborts the call that is still in progress from there.
    if (!op->value1) {
        DBPrintf("ThisApp_KillAsyncRef: %s: no call in progress", AsyncOpToString(op->kind));
        return kVIErrNotIdle;
    }
    if (viro->pxCallerDS) Reset(viro->pxCallerDS);
    return mgNoErr;
}

}  // namespace

MgErr ThisAppKillAsyncRef(AppOpArgs &a) {
    AsyncRef *op = a.op;
    switch (op->kind) {
        case kAsyncNonNativeCallVIOp:
            return KillNonNativeCall(a.app, op);
        case kAsyncVIDoMethodOp:
            return ThisAppKillRunVIWait(a.app, op);
        case kAsyncGetAppRefOp:
        case kAsyncGetVIRefOp:
        case kAsyncAppAttrVectOp:
        case kAsyncVIAttrVectOp:
            // Dropping the completion is the whole abort for these kinds; the record keeps its
            // place in the list and its cookie still resolves.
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
