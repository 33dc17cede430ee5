// The reference nodes' procedures and their completions (see
// server/asyncnodes.h): each runs one VI-server entry point for a request
// that compiled code posted, and a pending operation's completion hands its
// results back to the node that still waits for it.
#include "server/asyncnodes.h"

#include <cstddef>
#include <cstring>

#include "exec/viaccess.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/lstrstore.h"
#include "runtime/posted.h"
#include "runtime/rtservices.h"
#include "server/asyncref.h"
#include "server/remoteapp.h"
#include "server/viref_internal.h"
#include "types/tdcheck.h"

// The layout compiled code relies on: the head's words, then each kind's
// fields, pointers and entries pointer-sized.
static_assert(offsetof(RefNodeHead, handle) == 3 * sizeof(intptr_t) &&
              offsetof(RefNodeHead, pending) == offsetof(RefNodeHead, handle) + 4);
static_assert(sizeof(AttrVectorEntry) == 8 + sizeof(void *));

namespace {

constexpr const char kDBSource[] = "asyncnodes";

PostedEvtHandle HandleOf(const RefNodeHead &head) { return reinterpret_cast<PostedEvtHandle>(head.handle.get()); }

void FreePostedHandle(intptr_t owner) { AZDisposeHandle(reinterpret_cast<UHandle>(owner)); }

// The end of a procedure: done now (0), or pending on op (1), the node's
// posted-event handle then owned by the operation until its completion or
// its end.
int32 Finish(RefNodeHead &head, MgErr err, AsyncRef *op) {
    if (err != mgErrNetInProgress) return 0;
    if (!op) {
        DBAssert(kDBSource, __LINE__, "a pending answer without its operation");
        return 0;
    }
    op->owner = reinterpret_cast<intptr_t>(HandleOf(head));
    op->releaseOwner = FreePostedHandle;
    head.pending = op->cookie;
    return 1;
}

// A completion of a node's operation: when the request is still safe, the
// block's pending word is cleared, store copies the results into the block
// and the request's occurrence fires; the posted-event handle is freed in
// every case. The operation record is freed by whoever ran the completion.
void Complete(AsyncRef *op, void (*store)(void *block, const AsyncRef *op)) {
    PostedEvtHandle h = reinterpret_cast<PostedEvtHandle>(op->owner);
    op->owner = 0;
    op->releaseOwner = nullptr;
    if (!h) return;
    if (IsSafeHandler(h)) {
        auto *head = static_cast<RefNodeHead *>((*h)->arg);
        if (head->pending != op->cookie) DBAssert(kDBSource, __LINE__, "a node's completion of another operation");
        head->pending = 0;
        store(head, op);
        if (const Occurrence occ = (*h)->occurrence) {
            if (MgErr err = Occur(occ)) DBMgErr(kDBSource, __LINE__, err, "firing a reference node's occurrence");
        } else {
            DBAssert(kDBSource, __LINE__, "a reference node's request without an occurrence");
        }
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
}

void StoreVIRef(void *block, const AsyncRef *op) {
    auto *p = static_cast<GetVIRefParams *>(block);
    p->viRef = op->viRef;
    p->err = op->error;
}
void GetVIRefDone(AsyncRef *op) { Complete(op, StoreVIRef); }

void StoreAttr(void *block, const AsyncRef *op) {
    auto *p = static_cast<QBObjAttrParams *>(block);
    p->count = int32(op->value1);
    p->vector = reinterpret_cast<AttrVectorEntry *>(op->value2);
    p->position = int32(op->value3);
    p->entryErr = int32(op->value4);
    p->err = op->error;
}
void AttrDone(AsyncRef *op) { Complete(op, StoreAttr); }

void StoreMeth(void *block, const AsyncRef *op) { static_cast<QBObjMethParams *>(block)->err = op->error; }
void MethDone(AsyncRef *op) { Complete(op, StoreMeth); }

void StoreAppRef(void *block, const AsyncRef *op) {
    auto *p = static_cast<GetQBAppRefParams *>(block);
    p->appRef = uint32(op->value1);
    p->err = op->error;
}
void GetAppRefDone(AsyncRef *op) { Complete(op, StoreAppRef); }

// A path of the node made absolute: a relative one is taken from the
// calling VI's folder, or from the executable's when the VI has no file.
// Returns: mgNoErr and *out (a new path); the path manager's error.
MgErr AbsolutePath(FPath path, UHandle callingVI, FPath *out) {
    *out = nullptr;
    if (FIsAbsPath(path)) {
        FPath copy = path;
        if (MgErr err = FPathToPath(&copy)) return err;
        *out = copy;
        return mgNoErr;
    }
    if (!FIsAPathOfType(path, kPathRel)) return mgErrArg;
    OwnedPath file(FEmptyPath(nullptr)), base(FEmptyPath(nullptr)), joined(FEmptyPath(nullptr));
    if (!file.p || !base.p || !joined.p) return mgErrMemFull;
    FPath viPath = callingVI ? VIGetPath(callingVI) : nullptr;
    MgErr err = viPath && FIsAbsPath(viPath) ? FPathCpy(file.p, viPath) : FAppPath(file.p);
    if (!err) err = FDirName(file.p, base.p);
    if (!err) err = FAddPath(base.p, path, joined.p);
    if (err) return err;
    *out = joined.p;
    joined.p = nullptr;
    return mgNoErr;
}

// The connector pane inside the node's VI-refnum descriptor; null for none.
// Returns: mgNoErr; mgErrArg for a descriptor that is not well formed or
// too short to hold a pane.
MgErr ConnectorPaneOf(const uint8 *refTD, ConstTDPtr *pane) {
    *pane = nullptr;
    if (!refTD) return mgNoErr;
    const int32 size = TDSize(refTD);
    if (TDCheck(refTD, size) != mgNoErr || size < 8 + 4 || TDSize(refTD + 8) > size - 8) return mgErrArg;
    *pane = refTD + 8;
    return mgNoErr;
}

}  // namespace

extern "C" int32 GetVIRefEventProc(void *params) {
    auto *p = static_cast<GetVIRefParams *>(params);
    p->viRef = 0;
    const uint32 options = (uint32(p->options) & (kVIRefOptNoServerMark | kVIRefOptSecond)) | kVIRefNative | kVIRefLocal;
    ConstTDPtr pane = nullptr;
    MgErr err = ConnectorPaneOf(p->refTD, &pane);
    uint8 password[256], errText[256];
    const bool withPassword = p->password.get() != nullptr;
    if (withPassword) LStrToPascal(p->password, password);
    AsyncRef *op = nullptr;
    VIRef ref = 0;
    if (!err && p->byName) {
        uint8 name[256];
        LStrToPascal(p->nameOrPath, name);
        err = VIRefGetByName(p->appRef, name, pane, options, withPassword ? password : nullptr, &ref, errText,
                             GetVIRefDone, &op);
    } else if (!err) {
        FPath path = nullptr;
        err = AbsolutePath(reinterpret_cast<FPath>(p->nameOrPath.get()), p->callingVI, &path);
        if (!err)
            err = VIRefGetByPath(p->appRef, path, pane, options, withPassword ? password : nullptr, &ref, errText,
                                 GetVIRefDone, &op);
        FDisposePath(path);
    }
    if (withPassword) memset(password, 0, sizeof password);
    p->viRef = ref;
    p->err = err;
    return Finish(p->head, err, op);
}

extern "C" int32 QBObjAttrEventProc(void *params) {
    auto *p = static_cast<QBObjAttrParams *>(params);
    uint8 errText[256];
    AsyncRef *op = nullptr;
    int32 entryErr = 0, position = 0;
    const MgErr err =
        p->isVI ? VIRefAttrVector(p->ref, p->count, p->vector, kVIRefLocal, &entryErr, &position, errText,
                                  AttrDone, &op)
                : QBAppRefAttrVector(p->ref, p->count, p->vector, kVIRefLocal, &entryErr, &position, errText,
                                     AttrDone, &op);
    p->entryErr = entryErr;
    p->position = position;
    p->err = err;
    return Finish(p->head, err, op);
}

extern "C" int32 ReleaseVIRefEventProc(void *params) {
    auto *p = static_cast<ReleaseVIRefParams *>(params);
    p->err = p->isVI ? VIRefRelease(p->ref) : QBAppRefRelease(p->ref);
    return 0;
}

extern "C" int32 QBObjMethEventProc(void *params) {
    auto *p = static_cast<QBObjMethParams *>(params);
    uint8 errText[256];
    AsyncRef *op = nullptr;
    const MgErr err =
        p->isVI ? VIRefDoMethod(p->ref, p->selector, p->count, p->vector, kVIRefLocal, errText, MethDone, &op)
                : QBAppRefDoMethod(p->ref, p->selector, p->count, p->vector, kVIRefLocal, errText, MethDone, &op);
    p->err = err;
    return Finish(p->head, err, op);
}

extern "C" int32 GetQBAppRefEventProc(void *params) {
    auto *p = static_cast<GetQBAppRefParams *>(params);
    uint8 machine[256];
    LStrToPascal(p->machine, machine);
    AsyncRef *op = nullptr;
    QBAppRef ref = 0;
    const MgErr err = QBAppRefGetByTCP(machine, p->port, &ref, GetAppRefDone, &op);
    if (err != mgErrNetInProgress) p->appRef = ref;
    p->err = err;
    return Finish(p->head, err, op);
}

extern "C" AsyncRef *DPrintfAsyncRef(AsyncRef *op) { return op; }
extern "C" void *DPrintfVIRefObj(void *viro) { return viro; }

void ServerInstallRefNodes() {
    RTUpperServices upper{};
    upper.getVIRefEventProc = GetVIRefEventProc;
    upper.qbObjAttrEventProc = QBObjAttrEventProc;
    upper.releaseVIRefEventProc = ReleaseVIRefEventProc;
    upper.qbObjMethEventProc = QBObjMethEventProc;
    upper.getQBAppRefEventProc = GetQBAppRefEventProc;
    RTUpperSetHooks(upper);
}
