// The data manager: recording data recipes, the recipe interpreter, the
// two-phase run over a controller or a whole panel, and the transaction
// table of copied objects. The Realloc methods (objects/realloc.cpp) record
// the lists; the Copy methods fill the table through the type layer's
// transactInfo hook.
#include "objects/datarecipe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "exec/panelrecords.h"
#include "exec/virecbits.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/unitlabel.h"
#include "objects/datarecipe_internal.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "runtime/units.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"
#include "windows/textrec.h"

namespace {

static const char kDBSource[] = "datarecipe";

// ---- State of the run ----

struct ListRef {
    int32 key;
    UHandle list;              // AZ handle of DataRecipeStep, room for more while open
    int32 steps;               // the steps recorded in it
};

// A key's lists: the table index of the last one and how many there are.
struct KeyLists {
    int32 last = 0;
    int32 count = 0;
};

struct Run {
    bool running = false;
    MgErr err = mgNoErr;
    UHandle table = nullptr;   // AZ handle of ListRef
    int32 count = 0;
    int32 tableRoom = 0;       // the ListRefs the table has room for
    UHandle open = nullptr;
    int32 openSteps = 0;
    int32 openRoom = 0;        // the steps the open list has room for
    UHandle pending = nullptr;
    // A panel's run records a list for each of hundreds of objects, and
    // every call step looks up the list of its key.
    std::unordered_map<int32, KeyLists> keys;
};
Run gRun;

ListRef *Lists() { return gRun.table ? reinterpret_cast<ListRef *>(*gRun.table) : nullptr; }

void OnUIThread() { QB_ASSERT(IsStartUpThread()); }

// Makes the AZ handle h hold room for n records of size bytes, growing it by
// half again (at least 8 records) when it must grow, so that records added
// one at a time cost no resize each. Returns false when memory ran out.
bool MakeRoom(UHandle h, int32 *room, int32 n, int32 size) {
    if (n <= *room) return true;
    const int64 grown = std::max<int64>(int64(n) + n / 2, 8);
    if (grown * size > INT32_MAX || AZSetHandleSize(h, int32(grown * size)) != mgNoErr) return false;
    *room = int32(grown);
    return true;
}

// ---- Recording ----

void AppendStep(const DataRecipeStep &step) {
    if (gRun.err) return;
    if (!gRun.open) {
        DBAssert(kDBSource, __LINE__, "a recipe step without an open list");
        return;
    }
    if (!MakeRoom(gRun.open, &gRun.openRoom, gRun.openSteps + 1, int32(sizeof step))) {
        gRun.err = mgErrMemFull;
        return;
    }
    std::memcpy(*gRun.open + int32(sizeof step) * gRun.openSteps, &step, sizeof step);
    gRun.openSteps++;
    Lists()[gRun.count - 1].steps = gRun.openSteps;
}

// The list handle of the last list of key; null (after an internal check)
// when there is none.
UHandle ListOfKey(int32 key) {
    const auto at = gRun.keys.find(key);
    if (at == gRun.keys.end()) {
        DBAssert(kDBSource, __LINE__, "a recipe calls a key without a list");
        return nullptr;
    }
    for (int32 i = 1; i < at->second.count; i++) DBPrintf("Multiple procs for ddo 0x%x", key);
    return Lists()[at->second.last].list;
}

void CloseList() {
    const UHandle closed = gRun.open;
    // The list keeps its steps and no more.
    if (closed && gRun.openRoom > gRun.openSteps &&
        AZSetHandleSize(closed, int32(sizeof(DataRecipeStep)) * gRun.openSteps) != mgNoErr)
        gRun.err = mgErrMemFull;
    gRun.open = nullptr;
    gRun.openSteps = 0;
    gRun.openRoom = 0;
    if (!gRun.pending) return;
    const UHandle outer = gRun.pending;
    gRun.pending = nullptr;
    if (gRun.err || !gRun.table || outer != closed) return;
    gRun.err = RunDataRecipe(reinterpret_cast<const DataRecipeStep *>(*outer), nullptr, nullptr);
}

// ---- The interpreter ----

UPtr DataOf(intptr_t handle, intptr_t offset) {
    UHandle h = reinterpret_cast<UHandle>(handle);
    return h && *h ? *h + offset : nullptr;
}

// The elements of the n-dimensional array whose handle slot is at p, and
// where its first element of type elt lies.
int32 ArrayCount(const void *p, int32 n) {
    UHandle h = LoadHandleSlot(p);
    return h ? NArrayElts(n, reinterpret_cast<const int32 *>(*h)) : 0;
}
UPtr FirstElement(const void *p, int32 n, ConstTDPtr elt) {
    UHandle h = LoadHandleSlot(p);
    return h ? *h + AlignDatum(elt, 4 * n) : nullptr;
}

// Step 6: bytes between the handles stored at s and d, both checked; a
// source without a handle has nothing to give.
MgErr CopyHandleBytes(UPtr s, UPtr d, intptr_t from, intptr_t to, intptr_t n) {
    UHandle hs = LoadHandleSlot(s), hd = LoadHandleSlot(d);
    if (!hs) return mgNoErr;  // nothing to carry over
    if (!hd || from < 0 || to < 0 || n < 0 || from + n > DSGetHandleSize(hs) ||
        to + n > DSGetHandleSize(hd)) {
        DBAssert(kDBSource, __LINE__, "step 6 outside its handles");
        return mgErrArg;
    }
    std::memmove(*hd + to, *hs + from, size_t(n));
    return mgNoErr;
}

// Step 7: the array at s copied into the one at d, which has c dimensions,
// through a copy of b dimensions.
MgErr CopyAcrossDims(ConstTDPtr td, int32 b, int32 c, UPtr s, UPtr d) {
    const ConstTDPtr elt = ArrayElement(td);
    MgErr err = mgNoErr;
    if (UHandle h = LoadHandleSlot(d)) err = AdjustArrayDims(elt, h, c, b) ? mgErrMemFull : mgNoErr;
    if (!err) err = CopyData(td, s, d);
    if (!err) {
        if (UHandle h = LoadHandleSlot(d)) err = AdjustArrayDims(elt, h, b, c) ? mgErrMemFull : mgNoErr;
    }
    if (err) {
        if (UHandle h = LoadHandleSlot(d)) {
            DeflateArrayData(elt, b, h);
            DSDisposeHandle(h);
        }
        StoreHandleSlot(d, nullptr);
    }
    return err;
}

// The format of a number's text without a radix (decimal notation).
constexpr int32 kPlainNumberFormat = -2;

// Step 12: the numeric's value read back from its text display into d, in
// base units, and shown again.
MgErr Reparse(ObjHeap heap, int32 numeric, UPtr d) {
    const int32 text = FindPart(heap, numeric, kPartNumText, 0);
    ConstTDPtr td = TDPtrFromID(heap, ObjAt<DDORec>(heap, numeric)->typeID);
    if (!text || !td) return mgNoErr;
    const int32 code = TDTypeCode(SkipTypeDefPtr(td)) & ~0x10;
    const int32 format = ObjField<be16>(heap, numeric, kNumFmtCodeAt);
    TH record = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, text)->text.get());
    LStrHandle s = record ? TGetText(record) : nullptr;
    if (!s) return mgNoErr;
    const int32 len = (*s)->cnt;
    // Parsed aside, so that a text that does not parse leaves the value.
    alignas(16) uint8 parsed[32] = {};
    bool ok = TextToNum((*s)->str, len, code, parsed, format, 0, nullptr);
    if (!ok && code >= numInt8 && code <= numUInt64) {
        float64 x = 0;
        ok = TextToNum((*s)->str, len, numFloat64, &x, kPlainNumberFormat, 0, nullptr);
        if (ok) ConvertNum(numFloat64, &x, code, parsed);
    }
    if (ok && code >= numInt8 && code <= numComplexExt) std::memcpy(d, parsed, size_t(NumSize(code)));
    UnitConversion(heap, numeric, d, 1, d);
    UpdateSNum(heap, numeric, d, nullptr);
    return mgNoErr;
}

// Step 17: d = (s + offset) * factor, in float64 or complex float64.
void ToBase(int32 code, float64 offset, float64 factor, const void *s, void *d) {
    if (NumClass(code) >= numClassComplex) {
        float64 z[2];
        ConvertNum(code, s, numComplex128, z);
        // Both parts, as the unit manager converts complex values.
        z[0] = (z[0] + offset) * factor;
        z[1] = (z[1] + offset) * factor;
        ConvertNum(numComplex128, z, code, d);
    } else {
        float64 x = 0;
        ConvertNum(code, s, numFloat64, &x);
        x = (x + offset) * factor;
        ConvertNum(numFloat64, &x, code, d);
    }
}

// Step 25: a scale's range from s to d, its labels and bounds laid out.
void CopyScaleRange(ObjHeap heap, int32 scale, UPtr s, UPtr d) {
    constexpr int32 kRangeBytes = 5 * int32(sizeof(float64));
    constexpr int32 kMappingAt = 82;
    std::memmove(d, s, kRangeBytes);
    std::memmove(d + kMappingAt, s + kMappingAt, sizeof(int16));
    gScaleServices.labelCalc(heap, scale, -2);
    gScaleServices.calcBBox(heap, scale);
}

// A slide laid out along the horizontal.
constexpr uint32 kSlideHorizontal = 0x200000;

// Step 26: the value of a slide's or knob's thumb at a position. The
// position's v is the high half-word of c, h the low one.
void ThumbValue(ObjHeap heap, int32 thumb, intptr_t c, UPtr d) {
    const int32 owner = ObjAt(heap, thumb)->owner;
    const int32 scale = owner ? FindPart(heap, owner, kPartScale, 0) : 0;
    ConstTDPtr td = owner ? TDPtrFromID(heap, ObjAt<DDORec>(heap, owner)->typeID) : nullptr;
    if (!scale || !td) return;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdCluster) td = SkipTypeDefPtr(NthTDPtr(td, 0));
    const int32 code = TDTypeCode(td) & ~0x10;
    const Point where{int16(uint32(c) >> 16), int16(uint32(c) & 0xFFFF)};
    if (ObjDpID(heap, owner) == kClassKnob) {
        const float64 angle = gScaleServices.invRMapPoint(heap, scale, &where);
        gScaleServices.invRMapAngle(heap, scale, code, angle, d);
    } else {
        const int16 pixel = (ObjAt(heap, owner)->flags & kSlideHorizontal) ? where.h : where.v;
        gScaleServices.invMap(heap, scale, code, &pixel, 1, 1, d, 0);
    }
}

bool Needs(const void *p, int32 line) {
    if (p) return true;
    DBAssert(kDBSource, line, "a recipe step without its register");
    return false;
}
#define QB_NEED(p) \
    if (!Needs(p, __LINE__)) return mgErrArg

}  // namespace

extern "C" {

MgErr RunDataRecipe(const DataRecipeStep *first, UPtr s, UPtr d) {
    const DataRecipeStep *loopStart = nullptr;
    int32 counter = 0;
    for (const DataRecipeStep *p = first;; p++) {
        const DataRecipeStep &st = *p;
        MgErr err = mgNoErr;
        switch (st.opcode) {
            case kRecipeNop:
            case kRecipeMarker: break;
            case kRecipeDebug: DBPrintf(reinterpret_cast<const char *>(st.a), st.a, st.c); break;
            case kRecipeSrcFromDS: s = DataOf(st.a, st.b); break;
            case kRecipeCopy:
                QB_NEED(s);
                QB_NEED(d);
                err = CopyData(reinterpret_cast<ConstTDPtr>(st.a), s, d);
                break;
            case kRecipeCall: {
                UHandle list = reinterpret_cast<UHandle>(st.a);
                QB_NEED(list);
                err = RunDataRecipe(reinterpret_cast<const DataRecipeStep *>(*list), s, d);
                break;
            }
            case kRecipeAdvance:
                QB_NEED(s);
                QB_NEED(d);
                s += st.a;
                d += st.b;
                break;
            case kRecipeCopyHandleBytes:
                QB_NEED(s);
                QB_NEED(d);
                err = CopyHandleBytes(s, d, st.a, st.b, st.c);
                break;
            case kRecipeCopyDims:
                QB_NEED(s);
                QB_NEED(d);
                err = CopyAcrossDims(reinterpret_cast<ConstTDPtr>(st.a), int32(st.b), int32(st.c), s, d);
                break;
            case kRecipeResize: {
                QB_NEED(s);
                QB_NEED(d);
                UHandle src = LoadHandleSlot(s);
                err = ArrayResize(reinterpret_cast<ConstTDPtr>(st.b), int32(st.a), d,
                                  src ? reinterpret_cast<const int32 *>(*src) : nullptr);
                counter = ArrayCount(s, int32(st.a));
                break;
            }
            case kRecipeLoopStart: {
                QB_NEED(s);
                QB_NEED(d);
                const int32 n = int32(st.a);
                counter = ArrayCount(s, n);
                if (counter < 1) return mgNoErr;
                s = FirstElement(s, n, reinterpret_cast<ConstTDPtr>(st.b));
                d = FirstElement(d, n, reinterpret_cast<ConstTDPtr>(st.c));
                QB_NEED(d);
                loopStart = p;
                break;
            }
            case kRecipeLoopEnd:
                if (counter <= 1 || !loopStart) {
                    if (p[1].opcode != kRecipeEnd) {
                        DBAssert(kDBSource, __LINE__, "a recipe loop that does not end its list");
                        return mgErrArg;
                    }
                    break;
                }
                counter--;
                p = loopStart;
                break;
            case kRecipeConvert:
                QB_NEED(s);
                QB_NEED(d);
                err = CopyDataConvert(reinterpret_cast<ConstTDPtr>(st.a), reinterpret_cast<ConstTDPtr>(st.b), s, d);
                break;
            case kRecipeReparse:
                QB_NEED(d);
                err = Reparse(reinterpret_cast<ObjHeap>(st.a), int32(st.b), d);
                break;
            case kRecipeEnd: return mgNoErr;
            case kRecipeDefault:
                QB_NEED(d);
                err = InflateDefData(reinterpret_cast<ConstTDPtr>(st.a), d);
                break;
            case kRecipeBothFromDS:
                s = DataOf(st.a, st.b);
                d = DataOf(st.a, st.c);
                break;
            case kRecipeFromBase:
                QB_NEED(s);
                UnitConv2(s, 0, s, int32(st.a), st.offset, st.factor);
                break;
            case kRecipeToBase:
                QB_NEED(s);
                QB_NEED(d);
                ToBase(int32(st.a), st.offset, st.factor, s, d);
                break;
            case kRecipeDstFromDS: d = DataOf(st.a, st.b); break;
            case kRecipeNoSource: s = nullptr; break;
            case kRecipeAdvanceDst:
                QB_NEED(d);
                d += st.a;
                break;
            case kRecipeGrowHandle: {
                QB_NEED(d);
                UHandle h = LoadHandleSlot(d);
                QB_NEED(h);
                err = DSSetHSzClr(h, int32(st.a));
                break;
            }
            case kRecipeAbsolute:
                s = reinterpret_cast<UPtr>(st.a);
                d = reinterpret_cast<UPtr>(st.b);
                QB_NEED(s);
                QB_NEED(d);
                break;
            case kRecipeStoreI32:
                QB_NEED(d);
                StoreI32(d, int32(st.a));
                break;
            case kRecipeScaleRange:
                QB_NEED(s);
                QB_NEED(d);
                CopyScaleRange(reinterpret_cast<ObjHeap>(st.a), int32(st.b), s, d);
                break;
            case kRecipeThumbValue:
                QB_NEED(d);
                ThumbValue(reinterpret_cast<ObjHeap>(st.a), int32(st.b), st.c, d);
                break;
            case kRecipeNewHandle:
                QB_NEED(d);
                if (!LoadHandleSlot(d)) {
                    UHandle h = DSNewHClr(int32(st.a));
                    if (!h) return mgErrMemFull;
                    StoreHandleSlot(d, h);
                }
                break;
            default:
                DBAssert(kDBSource, __LINE__, "an unknown recipe step");
                return mgErrArg;
        }
        if (err) return err;
    }
}

void StartDataRecipe(int32 key, int32 kind, ConstTDPtr td) {
    OnUIThread();
    if (gRun.err) return;
    if (gRun.open) DBAssert(kDBSource, __LINE__, "a recipe opened inside another");
    if (!gRun.table) {
        DBAssert(kDBSource, __LINE__, "a recipe outside a data manager run");
        return;
    }
    UHandle list = AZNewHandle(0);
    if (!list || !MakeRoom(gRun.table, &gRun.tableRoom, gRun.count + 1, int32(sizeof(ListRef)))) {
        if (list) AZDisposeHandle(list);
        gRun.err = mgErrMemFull;
        return;
    }
    KeyLists &lists = gRun.keys[key];
    lists.last = gRun.count;
    lists.count++;
    Lists()[gRun.count++] = ListRef{key, list, 0};
    gRun.open = list;
    gRun.openSteps = 0;
    gRun.openRoom = 0;
    switch (kind) {
        case kRecipeOpen: return;
        case kRecipeEmpty: break;
        case kRecipeCopyTD: AddDataRecipeStep(kRecipeCopy, reinterpret_cast<intptr_t>(td), 0, 0); break;
        case kRecipeDefaultTD: AddDataRecipeStep(kRecipeDefault, reinterpret_cast<intptr_t>(td), 0, 0); break;
        default: DBAssert(kDBSource, __LINE__, "an unknown recipe kind"); break;
    }
    AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
}

void StartOuterDataRecipe(int32 key, int32 kind, ConstTDPtr td) {
    if (gRun.pending) DBAssert(kDBSource, __LINE__, "an outer recipe while another is pending");
    StartDataRecipe(key, kRecipeOpen, td);
    (void)kind;
    if (!gRun.err) gRun.pending = gRun.open;
}

void AddDataRecipeStep(int32 opcode, intptr_t a, intptr_t b, intptr_t c) {
    OnUIThread();
    if (gRun.err) return;
    if (!gRun.open) {
        DBAssert(kDBSource, __LINE__, "a recipe step without an open list");
        return;
    }
    if (opcode == kRecipeAdvance && a == 0) {
        opcode = kRecipeAdvanceDst;
        a = b;
        b = 0;
    }
    if (opcode == kRecipeCall) {
        const UHandle list = ListOfKey(int32(a));
        if (list)
            a = reinterpret_cast<intptr_t>(list);
        else
            opcode = kRecipeNop;
    }
    AppendStep(DataRecipeStep{opcode, a, b, c, 0, 0});
    if (opcode == kRecipeEnd && !gRun.err) CloseList();
}

void AddDataRecipeUnitStep(int32 opcode, intptr_t code, float64 offset, float64 factor) {
    OnUIThread();
    if (opcode != kRecipeFromBase && opcode != kRecipeToBase) {
        DBAssert(kDBSource, __LINE__, "a unit step of another opcode");
        return;
    }
    AppendStep(DataRecipeStep{opcode, code, 0, 0, offset, factor});
}

void SetDataManagerError(MgErr err) {
    if (!gRun.err) gRun.err = err;
}

}  // extern "C"

// ---- The run ----

MgErr DataManagerBeginRun(void) {
    OnUIThread();
    if (gRun.running) {
        DBAssert(kDBSource, __LINE__, "the data manager called inside its own run");
        return mgErrArg;
    }
    gRun = Run{};
    gRun.running = true;
    gRun.table = AZNewHandle(0);
    if (!gRun.table) gRun.err = mgErrMemFull;
    return mgNoErr;
}

MgErr DataManagerEndRun(void) {
    // After a recording failure the pending list is never closed, by design.
    if (gRun.pending && !gRun.err) DBAssert(kDBSource, __LINE__, "an outer recipe left pending");
    for (int32 i = 0; i < gRun.count; i++) AZDisposeHandle(Lists()[i].list);
    if (gRun.table) AZDisposeHandle(gRun.table);
    const MgErr err = gRun.err;
    gRun = Run{};
    return err;
}

MgErr DataManagerError(void) { return gRun.err; }

const DataRecipeStep *DataManagerList(int32 key, int32 *count) {
    *count = 0;
    const auto at = gRun.keys.find(key);
    if (at == gRun.keys.end()) return nullptr;
    const ListRef &ref = Lists()[at->second.last];
    *count = ref.steps;
    return reinterpret_cast<const DataRecipeStep *>(*ref.list);
}

extern "C" MgErr InvokeDataManager(ObjHeap heap, int32 object) {
    if (MgErr err = DataManagerBeginRun()) return err;
    int32 top = object;
    while (top) {
        const DpID id = ObjDpID(heap, top);
        if (DPDescriptor(id)->group == kDPGroupDCO || id == kClassFrontPanel) break;
        top = ObjAt(heap, top)->owner;
    }
    if (top) oRealloc(heap, top, 1);
    return DataManagerEndRun();
}

// ---- Transactions ----

namespace {

struct TransactEntry {
    ObjHeap heap;
    int32 object;
    ObjHeap srcHeap;
    int32 srcObject;
    int32 flags;
};
struct TransactTable {
    int32 capacity;
    int32 count;
    UHandle vi;
    TransactEntry entries[1];
};
constexpr int32 kTransactGrowth = 64;
constexpr int32 TransactBytes(int32 n) {
    return int32(offsetof(TransactTable, entries) + sizeof(TransactEntry) * size_t(n));
}

UHandle gTransactions = nullptr;
TransactTable *Table() { return reinterpret_cast<TransactTable *>(*gTransactions); }

// The run states in which a VI records copies: idle and bad.
constexpr int32 kIdleStates = 1;

}  // namespace

extern "C" {

MgErr TransactInfo(ObjHeap heap, int32 object, ObjHeap srcHeap, int32 srcObject, int32 flags) {
    OnUIThread();
    const UHandle vi = HeapVI(heap);
    if (!vi || VIExecState(vi) > kIdleStates) return mgNoErr;
    // A table left by a copy into another VI (one that never preserved its
    // data) gives way to this VI's.
    if (gTransactions && Table()->vi != vi) DisposeTransactInfo(Table()->vi);
    if (!gTransactions) {
        gTransactions = AZNewHClr(TransactBytes(kTransactGrowth));
        if (!gTransactions) return mgErrMemFull;
        Table()->capacity = kTransactGrowth;
        Table()->vi = vi;
    }
    if (Table()->count == Table()->capacity) {
        const int32 capacity = Table()->capacity + kTransactGrowth;
        if (AZSetHandleSize(gTransactions, TransactBytes(capacity)) != mgNoErr) {
            SetDataManagerError(mgErrMemFull);
            DisposeTransactInfo(vi);
            return mgErrMemFull;
        }
        Table()->capacity = capacity;
    }
    Table()->entries[Table()->count++] = TransactEntry{heap, object, srcHeap, srcObject, flags};
    return mgNoErr;
}

int32 GetTransactInfo(ObjHeap heap, int32 object, ObjHeap *srcHeap, int32 *srcObject, int32 *second,
                      int32 *flags) {
    *srcHeap = nullptr;
    *srcObject = 0;
    *second = 0;
    *flags = 0;
    if (gTransactions) {
        for (int32 i = 0; i < Table()->count; i++) {
            const TransactEntry &e = Table()->entries[i];
            if (e.heap != heap || e.object != object) continue;
            *srcHeap = e.srcHeap;
            *srcObject = e.srcObject;
            *flags = e.flags & 0x7FFFFFFF;
            return 1;
        }
    }
    *flags = kTransactNone;
    return 0;
}

void FixUpTransactInfo(ObjHeap, int32) {}

void DisposeTransactInfo(UHandle vi) {
    if (!gTransactions || Table()->vi != vi) return;
    AZDisposeHandle(gTransactions);
    gTransactions = nullptr;
}

MgErr PreserveData(UHandle vi) {
    OnUIThread();
    if (!vi) return mgNoErr;
    MgErr err = mgNoErr;
    if (!(VIGetLoadFlags(vi) & kVILoadNoDataPreserve)) {
        ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        if (const int32 root = heap ? PanelRoot(heap) : 0) err = InvokeDataManager(heap, root);
    }
    DisposeTransactInfo(vi);
    return err;
}

}  // extern "C"

int32 DataManagerTransactCount(void) { return gTransactions ? Table()->count : 0; }

void ObjInstallDataManager(void) {
    TypesHooks hooks{};
    hooks.transactInfo = TransactInfo;
    hooks.preserveData = PreserveData;
    TypesSetHooks(hooks);
}
