// Stand-ins of the VI server's posted procedures (see
// server/serverrefs.h).
#include "server/serverrefs.h"

#include <atomic>

#include "runtime/posted.h"
#include "runtime/rtservices.h"

namespace {

// One record per request kind 3..7.
constexpr int32 kFirstKind = kPostGetVIRef;
// The kinds are taken as consecutive, so the number of records is last minus first plus one: 7 - 3
// + 1 = 5.
constexpr int32 kKinds = kPostGetAppRef - kPostGetVIRef + 1;
struct ProcRecord {
    std::atomic<int32> result{0};
    std::atomic<int32> calls{0};
    std::atomic<void *> last{nullptr};
};
ProcRecord gProcs[kKinds];

// Kind 3 maps to slot 0 and kind 7 to slot 4. Any other kind gives null, which the callers that
// take a kind from outside must test.
ProcRecord *RecordOf(int32 kind) {
    return kind >= kFirstKind && kind < kFirstKind + kKinds ? &gProcs[kind - kFirstKind] : nullptr;
}

// The kind must be one of the five constants, because the record is used without a null test. The
// parameter pointer is stored but not read through, so it may dangle later.
int32 Called(int32 kind, void *params) {
    ProcRecord &r = *RecordOf(kind);
    r.calls.fetch_add(1, std::memory_order_relaxed);
    r.last.store(params, std::memory_order_relaxed);
    return r.result.load(std::memory_order_relaxed);
}

}  // namespace

extern "C" int32 GetVIRefEventProc(void *params) { return Called(kPostGetVIRef, params); }
extern "C" int32 QBObjAttrEventProc(void *params) { return Called(kPostObjAttr, params); }
extern "C" int32 ReleaseVIRefEventProc(void *params) { return Called(kPostReleaseVIRef, params); }
extern "C" int32 QBObjMethEventProc(void *params) { return Called(kPostObjMeth, params); }
extern "C" int32 GetQBAppRefEventProc(void *params) { return Called(kPostGetAppRef, params); }

// A kind outside the range is ignored. The stored result is returned by every later call of that
// procedure until it is set again or reset.
extern "C" void ServerSetEventProcResult(int32 kind, int32 result) {
    if (ProcRecord *r = RecordOf(kind)) r->result.store(result, std::memory_order_relaxed);
}

extern "C" int32 ServerEventProcCalls(int32 kind) {
    ProcRecord *r = RecordOf(kind);
    return r ? r->calls.load(std::memory_order_relaxed) : 0;
}

extern "C" void *ServerEventProcLastParams(int32 kind) {
    ProcRecord *r = RecordOf(kind);
    return r ? r->last.load(std::memory_order_relaxed) : nullptr;
}

extern "C" void ServerResetRefStandIns(void) {
    for (ProcRecord &r : gProcs) {
        r.result.store(0);
        r.calls.store(0);
        r.last.store(nullptr);
    }
}

// The members not named here keep their initial values in the table that is handed over.
void ServerInstallRTStandIns() {
    RTUpperServices upper{};
    upper.getVIRefEventProc = GetVIRefEventProc;
    upper.qbObjAttrEventProc = QBObjAttrEventProc;
    upper.releaseVIRefEventProc = ReleaseVIRefEventProc;
    upper.qbObjMethEventProc = QBObjMethEventProc;
    upper.getQBAppRefEventProc = GetQBAppRefEventProc;
    RTUpperSetHooks(upper);
}
