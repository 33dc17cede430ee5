// Shared by the engine's tests: the platform start-up, and VI records, panel
// heaps and data spaces made by hand the way the VI loader will make them.
#pragma once

#include "tests/platform/platformtest.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "exec/shellhooks.h"
#include "exec/cleanup.h"
#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execrecords.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/objheap.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/callrecorder.h"

// The live handles of both zones: a test that takes this before and after
// its work sees what the work left allocated.
inline int32 Allocated() { return MemLiveHandlesOfBothZones(); }

// The entries of the clean-up table in use: the registrations not yet
// removed. None while there is no table.
inline int32 CleanupEntriesInUse() {
    if (!gCleanTbl) return 0;
    const int32 n = AZGetHandleSize(gCleanTbl) / int32(sizeof(CleanupEntry));
    const auto *entries = reinterpret_cast<const CleanupEntry *>(*gCleanTbl);
    int32 used = 0;
    for (int32 i = 0; i < n; i++)
        if (entries[i].proc) used++;
    return used;
}

// A bare VI record made by hand the way the loader makes it: a cleared
// VIRecord of the kind, named name, idle, with no preferred execution
// system, on the test set. Null when memory fails.
inline UHandle TestNewVIRecord(int32 kind, ConstPStr name) {
    UHandle vi = AZNewHClr(kVIRecordSize);
    if (!vi) return nullptr;
    VIRecord *r = VIRec(vi);
    r->kind = int16(kind);
    r->prefExecSystem = -1;
    r->stateWord = 1;
    if (name) memcpy(r->name, name, size_t(name[0]) + 1);
    TestSetInsert(vi);
    return vi;
}

// The panel heap of a VI as the VI's maker builds it: an 'FPHP' object heap
// whose root is the header extension naming the VI, with a Front Panel
// object showing the VI's own data space; without a window. Null when
// memory fails.
inline UHandle TestNewPanelHeap(UHandle vi) {
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    if (!heap) return nullptr;
    UHandle panel = reinterpret_cast<UHandle>(heap);
    PanelHdrExt(panel)->vi = vi;
    int32 top = gObjectServices.oInit(heap, gObjectServices.newVIObject(heap, "Front Panel", kObjTypeQBCT),
                                      nullptr, 0);
    if (!top) {
        DisposeObjHeap(heap);
        return nullptr;
    }
    PanelHdrExt(panel)->topObject = top;
    VISetPanelHeap(vi, panel);
    if (UHandle dsh = VIGetOwnDS(vi)) {
        FPRootObj(panel)->dataSpace = dsh;
        DataSpace *d = reinterpret_cast<DataSpace *>(*dsh);
        d->panelHeap = panel;
        d->panelHeapStatus = 1;
    }
    return panel;
}

// A window for the VI's panel as the panel layer shows one: a small handle
// in the panel heap header's window slot, with the shown data space's window
// status on. Returns it; null when the VI has no panel heap or memory fails.
inline UHandle TestOpenPanelWindow(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    if (!ext) return nullptr;
    if (!ext->window.get()) {
        UHandle window = AZNewHClr(4);
        if (!window) return nullptr;
        PanelHdrExt(panel)->window = window;
    }
    if (UHandle shown = HeapToDS(panel)) reinterpret_cast<DataSpace *>(*shown)->panelWindowOpen = 1;
    return PanelWindow(panel);
}

// Takes the window of TestOpenPanelWindow away again; nothing without one.
inline void TestClosePanelWindow(UHandle panel) {
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    UHandle window = ext ? ext->window.get() : nullptr;
    if (!window) return;
    ext->window = nullptr;
    AZDisposeHandle(window);
    if (UHandle shown = HeapToDS(panel)) reinterpret_cast<DataSpace *>(*shown)->panelWindowOpen = 0;
}

// Panel windows for one scope, as a panel layer keeps them: the engine's
// openFrontPanel opens one with TestOpenPanelWindow (1 when a window is
// open) and closeVIWindow takes it away with TestClosePanelWindow. The panel
// services in force before are put back at the end.
struct TestPanelWindows {
    PanelServices saved;
    TestPanelWindows() {
        PanelServices windows{};
        windows.openFrontPanel = [](UHandle vi) { return TestOpenPanelWindow(vi) ? int32(1) : int32(0); };
        windows.closeVIWindow = [](UHandle panel, int32) { TestClosePanelWindow(panel); };
        saved = PanelSetHooks(windows);
    }
    ~TestPanelWindows() { PanelRestoreHooks(saved); }
    TestPanelWindows(const TestPanelWindows &) = delete;
    TestPanelWindows &operator=(const TestPanelWindows &) = delete;
};

// Disposes of a panel heap made by TestNewPanelHeap (its window first); the
// VI forgets it.
inline void TestDisposePanelHeap(UHandle panel) {
    if (!panel) return;
    TestClosePanelWindow(panel);
    UHandle vi = PanelHdrExt(panel)->vi;
    if (vi && VIGetPanelHeap(vi) == panel) VISetPanelHeap(vi, nullptr);
    DisposeObjHeap(reinterpret_cast<ObjHeap>(panel));
}

// Makes sub a subVI of vi: sub joins vi's subVI list and vi sub's callers.
inline MgErr TestAddSubVI(UHandle vi, UHandle sub) {
    UHandle subs = VIRec(vi)->subVIs;
    MgErr err = VIListAppend(&subs, sub);
    VIRec(vi)->subVIs = subs;
    if (err) return err;
    UHandle callers = VIRec(sub)->callers;
    err = VIListAppend(&callers, vi);
    VIRec(sub)->callers = callers;
    if (err) VIListRemove(VIRec(vi)->subVIs, sub);
    return err;
}

// Disposes of a record made by TestNewVIRecord: off the test set, its panel
// heap, its lists (without touching the VIs they name) and the record.
inline void TestDisposeVIRecord(UHandle vi) {
    if (!vi) return;
    TestSetRemove(vi);
    TestDisposePanelHeap(VIGetPanelHeap(vi));
    // As the record's disposal does: the shell's run-time menu record goes.
    gShellServices.clearRTMInfo(vi);
    if (UHandle callers = VIRec(vi)->callers) AZDisposeHandle(callers);
    if (UHandle subs = VIRec(vi)->subVIs) AZDisposeHandle(subs);
    AZDisposeHandle(vi);
}

// A data space in a DS handle: a cleared header followed by extra bytes of
// data, owned by a bare VI record of the given kind. The header is filled as
// the loader fills it before the code's init message: magic, self handle,
// VI, priorities, own queue element and no preferred execution system. The
// procedure slots, the entry lock and the resting queue are left to the test.
struct TestDataSpace {
    UHandle vi = nullptr;
    UHandle dsh = nullptr;

    explicit TestDataSpace(int32 kind = kVIKindStandard, int16 priority = 1, int32 extra = 256) {
        vi = TestNewVIRecord(kind, reinterpret_cast<ConstPStr>("\004test"));
        dsh = DSNewHClr(int32(sizeof(DataSpace)) + extra);
        if (!vi || !dsh) return;
        VISetPriority(vi, priority);
        VISetOwnDS(vi, dsh);
        DataSpace *d = ds();
        d->viRecord = vi;
        d->self = dsh;
        d->size = int32(sizeof(DataSpace)) + extra;
        d->shrinkState = -1;
        d->priority = priority;
        d->effPriority = priority;
        d->prefExecSystem = -1;
        d->ownQE.magic = kMagicQELM;
        d->ownQE.ds = d;
        d->magic = kMagicDATA;
    }
    ~TestDataSpace() {
        if (vi) TestDisposePanelHeap(VIGetPanelHeap(vi));
        if (dsh) DSDisposeHandle(dsh);
        TestDisposeVIRecord(vi);
    }
    TestDataSpace(const TestDataSpace &) = delete;
    TestDataSpace &operator=(const TestDataSpace &) = delete;

    DataSpace *ds() const { return reinterpret_cast<DataSpace *>(*dsh); }
    // A clump queue element at byte offset of the data behind the header,
    // chained behind the own element's clump chain.
    QE *AddClump(int32 offset) {
        QE *qe = reinterpret_cast<QE *>(*dsh + sizeof(DataSpace) + offset);
        *qe = QE{};
        qe->magic = kMagicQELM;
        qe->ds = ds();
        QE **last = &ds()->ownQE.clumpNext;
        while (*last) last = &(*last)->clumpNext;
        *last = qe;
        return qe;
    }
};

// ---- Failed assertions ----

// Whether a failed assertion reported while op ran (AssertionsOf).
inline bool Asserts(const std::function<void()> &op) {
    return AssertionsOf(op).find("Failure") != std::string::npos;
}

// ---- Posted user events ----

struct PostedEvent {
    intptr_t window;
    int32 code;
    intptr_t a[5];
    int32 unique, level;
};
inline std::vector<PostedEvent> gPosted;

inline intptr_t RecordEvent(intptr_t window, int32 code, intptr_t a1, intptr_t a2, intptr_t a3,
                            intptr_t a4, intptr_t a5, int32 unique, int32 level) {
    gPosted.push_back({window, code, {a1, a2, a3, a4, a5}, unique, level});
    return window;
}

// Records in gPosted the user events posted in its scope.
struct EventRecorder {
    EngineHooks saved;
    EventRecorder() {
        gPosted.clear();
        EngineHooks hooks{};
        hooks.postUserEvent = RecordEvent;
        saved = EngineSetHooks(hooks);
    }
    ~EventRecorder() { EngineRestoreHooks(saved); }
    EventRecorder(const EventRecorder &) = delete;
    EventRecorder &operator=(const EventRecorder &) = delete;
};

// ---- Clump code and the run-time routine table ----

// Slots of the run-time routine table that the init routine of clump code
// calls.
constexpr int32 kInitQETableSlot = 1664;
constexpr int32 kInitCProcsHelperSlot = 1697;

inline void UnusedRTProc() {}

// A run-time routine table of the test's own, in force from construction to
// destruction: every slot a routine that does nothing until Set.
struct TestRTTable {
    std::vector<QBRTProc> procs = std::vector<QBRTProc>(kQBRTSlots, UnusedRTProc);
    const QBRTProc *saved = gAppRTTable;

    TestRTTable() { gAppRTTable = procs.data(); }
    ~TestRTTable() { gAppRTTable = saved; }
    TestRTTable(const TestRTTable &) = delete;
    TestRTTable &operator=(const TestRTTable &) = delete;

    template <typename R, typename... Args>
    void Set(int32 slot, R (*proc)(Args...)) {
        procs[size_t(slot)] = reinterpret_cast<QBRTProc>(proc);
    }
    // Installs the routines that the init routine of clump code calls.
    void SetClumpInit() {
        Set(kInitQETableSlot, InitQETable);
        Set(kInitCProcsHelperSlot, VINormalInitCProcsHelper);
    }
    const QBRTProc *data() const { return procs.data(); }
};

// The data behind the header, as tests/exec/clumps/counting.c lays it out.
struct ClumpData {
    QE counter;
    QE slice;
    QE *table[2];
    int32 target;
    int32 count;
    int32 entries;
    int32 sliceSeen;
    void *rtTable;
    intptr_t *internals;
};
static_assert(offsetof(ClumpData, slice) == sizeof(QE) && offsetof(ClumpData, table) == 2 * sizeof(QE) &&
              offsetof(ClumpData, target) == offsetof(ClumpData, table) + 16 &&
              offsetof(ClumpData, rtTable) == offsetof(ClumpData, sliceSeen) + 4);

// Reads a block of clump code that the clump-code tool wrote to path into a
// new handle. Returns the handle; null (with a failed expectation) when the
// file holds no more than a header or memory runs out.
inline UHandle ReadClumpCode(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 24u) << path;
    if (bytes.size() <= 24) return nullptr;
    UHandle code = AZNewHandle(int32(bytes.size()));
    EXPECT_NE(code, nullptr);
    if (code) memcpy(*code, bytes.data(), bytes.size());
    return code;
}

// Releases the executable copy of a code block and disposes of its handle
// (null does nothing).
inline void DisposeClumpCode(UHandle code) {
    if (!code) return;
    CodeBlockRelease(code);
    AZDisposeHandle(code);
}
