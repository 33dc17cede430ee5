// The set of VIs in memory (the test set, every VI after its subVIs), the
// keep list that protects VIs running without a window, purging, the
// clipboard VI, the exit clean-up of every VI, and the look-ups over the
// test set and the callers lists. User-interface thread only.
#include "exec/virecord.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "exec/exechooks.h"
#include "exec/linker.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/serverhooks.h"
#include "exec/shellhooks.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "types/typeheap.h"

static const char kDBSource[] = "instr";

UHandle gTestSet = nullptr;
UHandle gClipVI = nullptr;

namespace {

constexpr intptr_t kAppRootWindow = -2;
constexpr int32 kClipboardTitleItem = 3;

// The keep list: names (index 0 holds the empty placeholder of the list's
// initial state, never a name) and one hold count per name.
CPStrHandle gKeepNames = nullptr;
UHandle gKeepCounts = nullptr;

UHandle NextOf(UHandle vi) { return VIRec(vi)->testSetLink; }
void SetNextOf(UHandle vi, UHandle next) { VIRec(vi)->testSetLink = next; }

// The test set's order (head first) and its members, kept beside the
// records' links by the only routines that change them: asking whether a VI
// is in memory, or which VI stands at a position, then reads no record, where
// a walk of the links reads one per step (loading and purging a hierarchy
// would otherwise walk the whole set once for each VI).
// The two are of different kinds on purpose: the vector's initialisation is
// a constant one (constinit holds it to that), so it is ready before any
// static initialiser runs; the set has no such constructor, and as a plain
// global it would be built at a point of start-up unknown to other files, so
// it is built on first use instead.
constinit std::vector<UHandle> gOrder;
std::unordered_set<UHandle> &Members() {
    static std::unordered_set<UHandle> members;
    return members;
}

int32 *KeepCounts() { return reinterpret_cast<int32 *>(*gKeepCounts); }

// The index of name on the keep list; 0 when it is not there.
int32 KeepIndex(ConstPStr name) {
    if (!gKeepNames || !name) return 0;
    for (int32 i = 1, n = (*gKeepNames)->cnt; i < n; i++)
        if (PStrEqual(CPStrIndex(gKeepNames, i), name)) return i;
    return 0;
}

bool KeepListInitial() {
    return (*gKeepNames)->cnt == 1 && (*gKeepNames)->str[0] == 0 && KeepCounts()[0] == 0;
}

MgErr MakeKeepList() {
    if (gKeepNames) return mgNoErr;
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(int32(sizeof(int32)) + 1));
    UHandle counts = AZNewHClr(int32(sizeof(int32)));
    if (!names || !counts) {
        if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
        if (counts) AZDisposeHandle(counts);
        return mgErrMemFull;
    }
    CPStrClear(names);
    gKeepNames = names;
    gKeepCounts = counts;
    return mgNoErr;
}

void ResetKeepList() {
    CPStrClear(gKeepNames);
    AZSetHandleSize(gKeepCounts, int32(sizeof(int32)));
    KeepCounts()[0] = 0;
}

// Removes name i and its count (i >= 1).
void RemoveKeepEntry(int32 i) {
    int32 n = (*gKeepNames)->cnt;
    CPStrRemove(gKeepNames, i);
    int32 *counts = KeepCounts();
    memmove(counts + i, counts + i + 1, size_t(n - i - 1) * sizeof(int32));
    AZSetHandleSize(gKeepCounts, int32(n - 1) * int32(sizeof(int32)));
}

int32 TestSetCount() { return int32(gOrder.size()); }

UHandle TestSetAt(int32 index) { return index >= 0 && size_t(index) < gOrder.size() ? gOrder[size_t(index)] : nullptr; }

UHandle ListOf(UHandle vi, bool callers) {
    return callers ? VIRec(vi)->callers.get() : VIRec(vi)->subVIs.get();
}

}  // namespace

// ---- The test set ----

void TestSetInsert(UHandle vi) {
    if (!vi) return;
    if (OnTestSet(vi)) {
        DBAssert(kDBSource, __LINE__, "TestSetInsert: VI already in the test set");
        return;
    }
    UHandle subVIs = ListOf(vi, false);
    int32 nSub = VIListCount(subVIs);
    // The position the VI takes: just behind the last of its subVIs met, or
    // the head when it meets none.
    size_t at = 0;
    bool callerMet = false, orderBroken = false;
    int32 met = 0;
    for (size_t i = 0; i < gOrder.size() && met < nSub; i++) {
        UHandle p = gOrder[i];
        if (VIListIndex(subVIs, p) >= 0) {
            met++;
            at = i + 1;
            if (callerMet) orderBroken = true;
        } else if (!callerMet && VIListIndex(ListOf(vi, true), p) >= 0) {
            callerMet = true;
        }
    }
    Members().insert(vi);
    if (at) {
        UHandle after = gOrder[at - 1];
        SetNextOf(vi, NextOf(after));
        SetNextOf(after, vi);
    } else {
        SetNextOf(vi, gTestSet);
        gTestSet = vi;
    }
    gOrder.insert(gOrder.begin() + std::ptrdiff_t(at), vi);
    if (!orderBroken) return;
    // A caller stood in front of one of the VI's subVIs: every caller on the
    // list goes behind the VI again, by the same rule.
    for (int32 i = 0; i < VICallerCount(vi); i++) {
        UHandle caller = VICallerAt(vi, i);
        if (caller != vi && TestSetRemove(caller)) TestSetInsert(caller);
    }
}

int32 TestSetRemove(UHandle vi) {
    if (!vi || !Members().erase(vi)) return 0;
    const auto at = std::find(gOrder.begin(), gOrder.end(), vi);
    if (at == gOrder.begin()) gTestSet = NextOf(vi);
    else SetNextOf(*(at - 1), NextOf(vi));
    gOrder.erase(at);
    SetNextOf(vi, nullptr);
    if (!gTestSet) gShellServices.testSetEmptied();
    return 1;
}

bool OnTestSet(UHandle vi) { return vi && Members().count(vi) != 0; }

int32 VIsInMemoryCount(void) { return TestSetCount() + (gClipVI ? 1 : 0); }

UHandle VIInMemoryAt(int32 index) {
    if (index < 0) return nullptr;
    int32 n = TestSetCount();
    if (index < n) return TestSetAt(index);
    return index == n ? gClipVI : nullptr;
}

UHandle VINextInMemory(UHandle vi) {
    if (!vi) return gTestSet ? gTestSet : gClipVI;
    if (vi == gClipVI) return nullptr;
    UHandle next = NextOf(vi);
    return next ? next : gClipVI;
}

bool IsVIDSP(UHandle vi, const DataSpace *ds) {
    if (!vi || !ds) return false;
    for (UHandle h = VIGetOwnDS(vi); h; h = reinterpret_cast<DataSpace *>(*h)->nextClone)
        if (reinterpret_cast<const DataSpace *>(*h) == ds) return true;
    return false;
}

UHandle FindVIByName(ConstPStr name) {
    if (!name) return nullptr;
    for (UHandle vi : gOrder)
        if (PStrEqual(VIRec(vi)->name, name)) return vi;
    return nullptr;
}

bool CallerVI(UHandle vi, ConstPStr name) {
    if (!vi || !name) return false;
    // Walks the callers graph breadth first; a VI already met is skipped, so
    // a cycle in broken lists cannot loop.
    std::vector<UHandle> seen{vi};
    for (size_t i = 0; i < seen.size(); i++) {
        UHandle v = seen[i];
        if (PStrEqual(VIGetName(v), name)) return true;
        for (int32 c = 0; c < VICallerCount(v); c++) {
            UHandle caller = VICallerAt(v, c);
            bool met = false;
            for (UHandle s : seen) met = met || s == caller;
            if (caller && !met) seen.push_back(caller);
        }
    }
    return false;
}

// ---- Purging and the keep list ----

bool IsPurgeable(UHandle vi) {
    if (!vi || VIGetKind(vi) == kVIKindProxyCaller) return false;
    if (UHandle panel = VIGetPanelHeap(vi))
        if (PanelWindow(panel)) return false;
    if (gServerServices.viHasReferences(vi, nullptr)) return false;
    if (!GetPurgeability(VIGetName(vi))) return false;
    return !HasCallersOnTestSet(vi);
}

void PurgeTestSet(int32) {
    int32 busy = gEngineHooks.stillBusy(1);
    // From the end towards the head: callers stand after their subVIs, so a
    // caller goes before its subVIs are visited. The list may shrink at each
    // step, so the VI at each position is looked up afresh in the kept order;
    // a position past its new end holds none.
    for (int32 pos = TestSetCount() - 1; pos >= 0 && gTestSet; pos--) {
        UHandle vi = TestSetAt(pos);
        if (vi && IsPurgeable(vi)) CloseInstrument(vi, 0, 0, 0);
    }
    GarbageCollectTypeHeap();
    gEngineHooks.stillBusy(busy);
}

void PostPurgeTSEvt(void) {
    gEngineHooks.postUserEvent(kAppRootWindow, kUEvtPurgeTestSet, 0, 0, 0, 0, 0, 1, 1);
}

int32 CleanUpTestSet(int32) {
    gPanelServices.emptyClipVI();
    gServerServices.appServerShutDown();
    while (gTestSet) {
        UHandle vi = gTestSet;
        while (NextOf(vi) && HasCallersOnTestSet(vi) && GetPurgeability(VIGetName(vi)))
            vi = NextOf(vi);
        while (!GetPurgeability(VIGetName(vi))) SetPurgeability(VIGetName(vi), 1);
        gServerServices.disposeVIRefList(vi);
        int32 before = TestSetCount();
        if (CloseInstrument(vi, 0, 0, 0) != 0) return 1;
        PurgeTestSet(0);
        // A VI that nothing may purge (a proxy caller, or one whose callers
        // could not be closed) would keep the loop going for ever: at exit it
        // is disposed of anyway.
        if (TestSetCount() == before && OnTestSet(vi)) DisposeInstrument(vi, 1);
    }
    return 0;
}

MgErr SetPurgeability(ConstPStr name, int32 purgeable) {
    if (name) {
        if (MgErr err = MakeKeepList()) return err;
        if (int32 i = KeepIndex(name)) {
            if (!purgeable) {
                KeepCounts()[i]++;
            } else if (--KeepCounts()[i] <= 0) {
                RemoveKeepEntry(i);
                PostPurgeTSEvt();
            }
            return mgNoErr;
        }
        if (purgeable) return mgNoErr;
        int32 n = (*gKeepNames)->cnt;
        if (MgErr err = CPStrInsert(gKeepNames, name, n)) return err;
        if (MgErr err = AZSetHandleSize(gKeepCounts, (n + 1) * int32(sizeof(int32)))) {
            CPStrRemove(gKeepNames, n);
            return err;
        }
        KeepCounts()[n] = 1;
        return mgNoErr;
    }
    if (purgeable && gKeepNames) {
        if (!KeepListInitial()) PostPurgeTSEvt();
        ResetKeepList();
    }
    return mgNoErr;
}

int32 GetPurgeability(ConstPStr name) { return KeepIndex(name) ? 0 : 1; }

// ---- The clipboard VI ----

void InitSpecialVIs(void) {
    uint8 name[256];
    AppIndString(kVIKindTitlesID, kClipboardTitleItem, "Clipboard", name);
    gClipVI = NewVICore(kVIKindClipboard, name, 0);
    if (!gClipVI) {
        DBAssert(kDBSource, __LINE__, "InitSpecialVIs: the clipboard VI could not be made");
        return;
    }
    VISetFlags(gClipVI, VIGetFlags(gClipVI) | kVIFlagLoaded);
    gPanelServices.setClipVIFromExt(1);
}

void DisposeSpecialVIs(void) {
    if (UHandle clip = gClipVI) {
        // Its window goes first: a VI with an open window is never
        // purgeable, and the close decides by what is left whether it
        // disposes of the VI itself.
        if (UHandle panel = VIGetPanelHeap(clip)) gPanelServices.closeVIWindow(panel, 0);
        bool purgeable = IsPurgeable(clip);
        CloseInstrument(clip, 0, 0, 0);
        // Closing disposes of a purgeable VI; at the end nothing may keep it.
        if (!purgeable) DisposeInstrument(clip, 1);
        gClipVI = nullptr;
    }
}
