// The Realloc methods (slot 73) of the panel classes: each records the data
// recipes that give a copied or changed object its values, under the keys
// object (its private data), object + 1 (operate value), object + 2
// (default value) and object + 3 (its parts' lists), and answers 1 when its
// owner should run its private list. The data manager (objects/datarecipe.*)
// sends them and runs what they record; the transaction table tells which
// object each one was copied from.
#include <cstddef>
#include <initializer_list>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "loader/heapload.h"
#include "objects/allocdef.h"
#include "objects/datarecipe.h"
#include "objects/datarecipe_internal.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "types/dataspace.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "types/typeheap.h"

namespace {

// Records, object by object, the recipe lists that later fill a panel's data space; apart from a
// numeric's status bits no value is moved here. A controller sends oRealloc to its display, with
// flag 1 when that display is new, and the call spreads from there to parts, elements and inner
// controls. An answer of 1 travels back up and makes the caller record a call of that object's
// list. Steps name no list and go to the one being recorded, so children must finish before their
// owner starts its own. The 0x8000 mark bridges that gap by remembering which children answered 1.
static const char kDBSource[] = "realloc";

// The mark a grouper puts on the parts whose lists it runs, and the one a
// controller carries when its display is new (set by adoption).
constexpr uint32 kReallocMark = 0x8000;
// Set on a type definition by its inner control when that recorded a list.
constexpr uint32 kInnerRecorded = 0x200000;
// The built-in descriptors of private entries: a graph's first and second,
// a table's record, a listbox's record.
constexpr int32 kGraphPrivateType = 41;
constexpr int32 kGraphSecondType = 60;
constexpr int32 kTableRecordType = 47;
// The table's element value lies behind the record, at the first offset from byte 60 on that suits
// the element type.
constexpr int32 kTableRecordBytes = 60;
constexpr int32 kListboxRecordType = 78;
// A graph whose kind is above this is a chart (it keeps a history).
constexpr int32 kChartKinds = 100;
// Status bits of a numeric (int16 at byte 32) that a copy takes from its
// source.
constexpr int32 kNumStatusAt = 32;
constexpr uint16 kNumCopiedStatus = 0xE0;

int32 Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }
uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
// Clearing comes before setting, so a bit given in both masks ends up set.
void SetFlags(ObjHeap heap, int32 object, uint32 set, uint32 clear) {
    ObjAt(heap, object)->flags = (uint32(ObjAt(heap, object)->flags) & ~clear) | set;
}
uint32 GroupOf(ObjHeap heap, int32 object) { return DPDescriptor(ObjDpID(heap, object))->group; }
ConstTDPtr OwnTD(ObjHeap heap, int32 object) {
    const int32 id = ObjAt<DDORec>(heap, object)->typeID;
    return id > 0 ? TDPtrFromID(heap, id) : nullptr;
}

void Step(int32 op, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { AddDataRecipeStep(op, a, b, c); }
void Call(int32 key) { Step(kRecipeCall, key); }
// Asks only whether a list was recorded under the key; the count that comes with it is dropped.
// Callers use it before recording a call of a list that may not exist.
bool HasList(int32 key) {
    int32 n = 0;
    return DataManagerList(key, &n) != nullptr;
}

// Where an object came from.
struct Source {
    ObjHeap heap = nullptr;
    int32 object = 0;
    int32 flags = kTransactNone;
    explicit operator bool() const { return heap && object; }
};

// Without a transaction entry a new empty Source is returned, so that nothing half filled by the
// lookup gets out. Methods then treat the object as new rather than copied.
Source SourceOf(ObjHeap heap, int32 object) {
    Source s;
    int32 second = 0;
    if (!GetTransactInfo(heap, object, &s.heap, &s.object, &second, &s.flags)) return Source{};
    return s;
}

// The source moved through type definitions to their inner control, then
// checked to be of class cls; no source when it is not.
Source Descend(Source s, DpID cls) {
    while (s && ObjDpID(s.heap, s.object) == kClassTypeDef) s.object = FindPart(s.heap, s.object, kPartTypeDefInner, 0);
    // A type definition without an inner control makes FindPart answer 0, which ends the loop with
    // no source and no report. Only a source that exists but has the wrong class is reported.
    if (s && !InheritsFrom(s.heap, s.object, cls)) {
        DBAssert(kDBSource, __LINE__, "a copy's source of another class");
        return Source{};
    }
    return s;
}

// A value of the source in its data space: (DS handle, offset); offset 0
// for none.
struct Location {
    UHandle ds = nullptr;
    int32 offset = 0;
};
// Asks the source's owner, not the source itself, where the value lies, so an object without an
// owner has no value to offer. which is 1 for the default value and 2 for the operate value, as
// DisplaySteps uses them.
Location SourceValue(const Source &s, int32 which) {
    Location at;
    const int32 owner = ObjAt(s.heap, s.object)->owner;
    if (!owner) {
        DBAssert(kDBSource, __LINE__, "a copy's source without an owner");
        return at;
    }
    // The pointer that oDataPtr returns is taken as an offset into the data space it names.
    // Without a data space the offset goes back to 0, so ValueList needs to test the offset alone.
    at.offset = int32(reinterpret_cast<intptr_t>(oDataPtr(s.heap, owner, s.object, which, &at.ds)));
    if (!at.ds) at.offset = 0;
    return at;
}

// The address of a private entry (the object's word at) in its panel's
// data space; null without one.
UPtr PrivateAt(ObjHeap heap, int32 object, int32 at) {
    const int32 offset = Word(heap, object, at);
    return offset ? PrivateDataPtr(reinterpret_cast<UHandle>(heap), offset) : nullptr;
}
// The step stores two plain addresses, not handles with offsets. They must still be right when the
// list runs, so neither data space may move between recording and running.
void Absolute(UPtr s, UPtr d) { Step(kRecipeAbsolute, reinterpret_cast<intptr_t>(s), reinterpret_cast<intptr_t>(d)); }

// ---- The shared steps ----

// The GrouperObject steps: the parts that are data display objects get
// the method (marked 0x8000 when they recorded a list); when any did, the
// list object + 3 calls theirs. Returns 1 then, else 0.
int32 PartsSteps(ObjHeap heap, int32 object, int32 flag) {
    // Two passes are needed, because each part records lists of its own during oRealloc. Opening
    // the list object + 3 in the first pass would mix the parts' steps with the calls.
    bool any = false;
    for (int32 i = 0; i < ListCount(heap, ObjAt(heap, object)->parts); i++) {
        const int32 part = ListEntry(heap, ObjAt(heap, object)->parts, i);
        if (!part || GroupOf(heap, part) != kDPGroupDDO) continue;
        const bool recorded = oRealloc(heap, part, flag) != 0;
        // The mark is written for both answers, so one left over from an earlier run cannot make
        // the second pass call a part that recorded nothing this time.
        SetFlags(heap, part, recorded ? kReallocMark : 0, recorded ? 0 : kReallocMark);
        any = any || recorded;
    }
    if (!any) return 0;
    StartDataRecipe(object + kRecipeKeyParts, kRecipeOpen, nullptr);
    for (int32 i = 0; i < ListCount(heap, ObjAt(heap, object)->parts); i++) {
        const int32 part = ListEntry(heap, ObjAt(heap, object)->parts, i);
        if (!part || !(Flags(heap, part) & kReallocMark)) continue;
        SetFlags(heap, part, 0, kReallocMark);
        Call(part);
    }
    Step(kRecipeEnd);
    return 1;
}

// Records the list key as a copy of the source value at (with td), or as
// td's default without one.
void ValueList(int32 key, Location at, ConstTDPtr td) {
    if (!td) {
        StartDataRecipe(key, kRecipeEmpty, nullptr);
        return;
    }
    // Offset 0 stands for no source value, as with a new object or a source whose data space is
    // missing. The value is then built from the type alone.
    if (!at.offset) {
        StartDataRecipe(key, kRecipeDefaultTD, td);
        return;
    }
    StartDataRecipe(key, kRecipeOpen, nullptr);
    Step(kRecipeSrcFromDS, reinterpret_cast<intptr_t>(at.ds), at.offset);
    Step(kRecipeCopy, reinterpret_cast<intptr_t>(td));
    Step(kRecipeEnd);
}

// The DataDisplayObject method; the subclasses start with it.
int32 DisplaySteps(ObjHeap heap, int32 object, int32 flag) {
    const int32 mem = PartsSteps(heap, object, flag);
    const Source source = SourceOf(heap, object);
    // Dropping the mark here loses nothing: a caller that uses it sets it from the return value,
    // after this method has come back.
    SetFlags(heap, object, 0, kReallocMark);
    // A new object gets a list under its own key even when no part recorded anything; it then
    // holds just the end step. The return value stays 0 in that case, so the owner does not call
    // it.
    if (flag == 1 || mem) {
        StartDataRecipe(object, kRecipeOpen, nullptr);
        if (mem) Call(object + kRecipeKeyParts);
        Step(kRecipeEnd);
        // Tells the type definition above that its inner control has a list. TypeDefOReallocMethod
        // clears the bit before its parts run and reads it afterwards.
        if (ObjAt(heap, object)->partID == kPartTypeDefInner) {
            if (const int32 owner = ObjAt(heap, object)->owner) SetFlags(heap, owner, kInnerRecorded, 0);
        }
    }
    if (flag != 1) return mem;
    Location operate, def;
    if (source) {
        // Normally operate is copied from operate and default from default. With
        // kTransactDefaultIsOperate set both lists read the source's default, so the copy's
        // operate value starts out equal to it.
        operate = SourceValue(source, (source.flags & kTransactDefaultIsOperate) ? 1 : 2);
        def = SourceValue(source, 1);
    }
    const ConstTDPtr td = OwnTD(heap, object);
    ValueList(object + kRecipeKeyOperate, operate, td);
    ValueList(object + kRecipeKeyDefault, def, td);
    return mem;
}

// The numeric code of a numeric's limits: its type's, or the first
// element's of a cluster; units and enumerations as plain numbers. Null
// for another type.
ConstTDPtr LimitTD(ConstTDPtr td) {
    if (!td) return nullptr;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdCluster) {
        // An empty cluster has no first element to take a number type from, so the numeric gets no
        // limit steps.
        if (TDReadI16(td, 4) < 1) return nullptr;
        td = SkipTypeDefPtr(NthTDPtr(td, 0));
    }
    // Dropping bit 0x10 folds a variant onto its plain number: 0x13 becomes 3 and selects
    // gTDTable[3]. A code of 0x10 becomes 0, falls outside 1 to 14 and gives null.
    const int32 code = TDTypeCode(td) & ~0x10;
    return code >= 1 && code <= 14 ? gTDTable[code] : nullptr;
}

// The descriptor of an object's private entry in its VI's data-space type.
ConstTDPtr EntryTD(ObjHeap heap, int32 object, int32 valueAt, int32 typeAt) {
    // A nonzero answer from DCOCheckedEntry means that the type and value words do not give a
    // usable entry. Callers get null then and must not build steps from it.
    int32 offset = 0;
    ConstTDPtr td = nullptr;
    if (DCOCheckedEntry(HeapVI(heap), Word(heap, object, typeAt), Word(heap, object, valueAt), &offset, &td))
        return nullptr;
    return td;
}

}  // namespace

// ---- The methods ----

int32 FPDCOOReallocMethod(ObjHeap heap, int32 dco, int32) {
    // Must come first, since the area offset and the type are read below. A failure is handed to
    // the data manager as memory-full, and no list is started.
    if (DoAllocDef(heap, dco)) {
        SetDataManagerError(mgErrMemFull);
        return 0;
    }
    // The mark is read once and cleared, and becomes the flag for the display. A later run without
    // a new mark therefore records private steps only and leaves the stored values as they are.
    const bool marked = (Flags(heap, dco) & kReallocMark) != 0;
    SetFlags(heap, dco, 0, kReallocMark);
    const int32 area = ObjAt<FPDCORec>(heap, dco)->dataOffset;
    if (!marked && !area) DBAssert(kDBSource, __LINE__, "a controller without its area");
    const int32 display = ObjAt<FPDCORec>(heap, dco)->ddo;
    const int32 r = display ? oRealloc(heap, display, marked ? 1 : 0) : 0;
    if (marked) {
        const int32 id = ObjAt<DCORec>(heap, dco)->typeID;
        const ConstTDPtr td = id > 0 ? TDPtrFromID(heap, id) : nullptr;
        const UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
        if (!area || !td || !ds || !display) {
            DBAssert(kDBSource, __LINE__, "a new controller without its area or type");
            return 0;
        }
        // The entry holds a head, then the operate value at the next aligned offset, then the
        // default value directly behind it. For an 8-byte type with operate at 40, default is at
        // 48, which is where the advance by size takes both positions.
        const int32 operate = AlignDatum(td, area + kArrayEntryHeadBytes);
        const int32 size = DataSize(td);
        StartOuterDataRecipe(dco, 0, nullptr);
        if (r) Call(display);
        Step(kRecipeSrcFromDS, reinterpret_cast<intptr_t>(ds), operate);
        Step(kRecipeDstFromDS, reinterpret_cast<intptr_t>(ds), operate);
        Call(display + kRecipeKeyOperate);
        Step(kRecipeAdvance, size, size);
        Call(display + kRecipeKeyDefault);
        Step(kRecipeEnd);
    } else if (r) {
        // An existing display keeps its operate and default values, so its private list is the one
        // thing to run.
        StartOuterDataRecipe(dco, 0, nullptr);
        Call(display);
        Step(kRecipeEnd);
    }
    return 0;
}

// The answers are dropped because the root records no list: a controller starts an outer list of
// its own and returns 0. The elements list is looked up again each round, so no address is held
// across oRealloc.
int32 SupCOReallocMethod(ObjHeap heap, int32 root, int32 flag) {
    for (int32 i = 0; i < ListCount(heap, ObjAt<ClusterRec>(heap, root)->elements); i++) {
        const int32 element = ListEntry(heap, ObjAt<ClusterRec>(heap, root)->elements, i);
        if (element) oRealloc(heap, element, flag);
    }
    return 0;
}

int32 GrouperOReallocMethod(ObjHeap heap, int32 grouper, int32 flag) {
    if (!PartsSteps(heap, grouper, flag)) return 0;
    // The class is compared exactly, not by inheritance, so a subclass gets no empty list under
    // its own key from here.
    if (ObjDpID(heap, grouper) == kClassGrouper) StartDataRecipe(grouper, kRecipeEmpty, nullptr);
    return 1;
}

int32 DDOOReallocMethod(ObjHeap heap, int32 object, int32 flag) { return DisplaySteps(heap, object, flag); }

// A scale with a source takes its range (and answers 1, so that its owner
// runs the list); its own values are none.
int32 ScaleOReallocMethod(ObjHeap heap, int32 scale, int32 flag) {
    const int32 mem = PartsSteps(heap, scale, flag);
    const Source source = Descend(SourceOf(heap, scale), kClassScale);
    // A scale that is not new and has no recorded parts leaves here without a list, even when it
    // has a source.
    if (flag != 1 && !mem) return 0;
    bool ranged = false;
    StartDataRecipe(scale, kRecipeOpen, nullptr);
    if (mem) Call(scale + kRecipeKeyParts);
    if (source) {
        UPtr from = PrivateAt(source.heap, source.object, kScaleValueAt), to = PrivateAt(heap, scale, kScaleValueAt);
        if (from && to) {
            Absolute(from, to);
            Step(kRecipeScaleRange, reinterpret_cast<intptr_t>(heap), scale);
            ranged = true;
        }
    }
    Step(kRecipeEnd);
    if (flag == 1) {
        // A controller calls its display's two value keys without asking whether lists exist
        // there, so a new scale records empty ones.
        StartDataRecipe(scale + kRecipeKeyOperate, kRecipeEmpty, nullptr);
        StartDataRecipe(scale + kRecipeKeyDefault, kRecipeEmpty, nullptr);
    }
    // Without parts to run or a range to take, the list just recorded holds nothing but its end,
    // and the owner is told not to call it.
    return mem || ranged ? 1 : 0;
}

int32 StdRefNumOReallocMethod(ObjHeap heap, int32 refnum, int32 flag) {
    const int32 mem = DisplaySteps(heap, refnum, flag);
    if (!Descend(SourceOf(heap, refnum), kClassRefNum)) return mem;
    const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner;
    // Flag 0 asks the inner object for private steps only. Operate and default lists go with flag
    // 1, and DisplaySteps has already recorded the refnum's own.
    const int32 innerRecorded = inner ? oRealloc(heap, inner, 0) : 0;
    // DisplaySteps may already have used this key, so the call of the parts' list is recorded
    // again here. The other classes with private data follow the same pattern.
    StartDataRecipe(refnum, kRecipeOpen, nullptr);
    if (mem) Call(refnum + kRecipeKeyParts);
    if (innerRecorded) Call(inner);
    Step(kRecipeEnd);
    return 1;
}

int32 StdClustOReallocMethod(ObjHeap heap, int32 cluster, int32 flag) {
    const int32 mem = DisplaySteps(heap, cluster, flag);
    if (!Descend(SourceOf(heap, cluster), kClassCluster)) return mem;
    // Reads the list offset from the heap at each use, so that nothing fetched before an element's
    // oRealloc is used after it.
    const auto elements = [&] { return int32(ObjAt<ClusterRec>(heap, cluster)->elements); };
    for (int32 i = 0; i < ListCount(heap, elements()); i++) {
        const int32 e = ListEntry(heap, elements(), i);
        // Elements get flag 0, because their values lie inside the cluster's value, which is
        // copied whole by the cluster's type. Just their private data needs steps of its own.
        if (e && oRealloc(heap, e, 0)) SetFlags(heap, e, kReallocMark, 0);
    }
    StartDataRecipe(cluster, kRecipeOpen, nullptr);
    if (mem) Call(cluster + kRecipeKeyParts);
    for (int32 i = 0; i < ListCount(heap, elements()); i++) {
        const int32 e = ListEntry(heap, elements(), i);
        if (!e || !(Flags(heap, e) & kReallocMark)) continue;
        Call(e);
        // A mark left standing would be taken for a fresh answer in the next run.
        SetFlags(heap, e, 0, kReallocMark);
    }
    Step(kRecipeEnd);
    return 1;
}

int32 TypeDefOReallocMethod(ObjHeap heap, int32 typeDef, int32 flag) {
    // Has to happen before DisplaySteps, during which the inner control sets this bit. The 0x8000
    // mark is read before it too, because DisplaySteps clears that one.
    SetFlags(heap, typeDef, 0, kInnerRecorded);
    const bool marked = (Flags(heap, typeDef) & kReallocMark) != 0;
    const int32 mem = DisplaySteps(heap, typeDef, flag);
    const Source source = Descend(SourceOf(heap, typeDef), kClassDDO);
    // A marked type definition without a source keeps the lists that DisplaySteps recorded.
    if (!source && marked) return mem;
    const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0);
    StartDataRecipe(typeDef, kRecipeOpen, nullptr);
    if (mem) Call(typeDef + kRecipeKeyParts);
    if (Flags(heap, typeDef) & kInnerRecorded) {
        SetFlags(heap, typeDef, 0, kInnerRecorded);
        if (inner) Call(inner);
    }
    Step(kRecipeEnd);
    if (flag == 1) {
        if (!inner) {
            DBAssert(kDBSource, __LINE__, "a type definition without its control");
            return 1;
        }
        // The type definition's value lists hand over to the inner control's: typeDef + 1 calls
        // inner + 1 and typeDef + 2 calls inner + 2. They take the place of the lists DisplaySteps
        // made from the type definition's own type.
        for (int32 purpose : {kRecipeKeyOperate, kRecipeKeyDefault}) {
            StartDataRecipe(typeDef + purpose, kRecipeOpen, nullptr);
            if (HasList(inner + purpose)) Call(inner + purpose);
            Step(kRecipeEnd);
        }
    }
    return 1;
}

int32 IndArrOReallocMethod(ObjHeap heap, int32 array, int32 flag) {
    const int32 mem = DisplaySteps(heap, array, flag);
    const Source source = Descend(SourceOf(heap, array), kClassArray);
    if (!source) return mem;
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    // Flag 1 makes the element record value lists as well, since its default is called below. The
    // answer is ignored; HasList decides later what can be called.
    if (element) oRealloc(heap, element, 1);
    StartDataRecipe(array, kRecipeOpen, nullptr);
    if (mem) Call(array + kRecipeKeyParts);
    const ConstTDPtr td = OwnTD(heap, array);
    const ConstTDPtr arrayTD = td ? SkipTypeDefPtr(td) : nullptr;
    const int32 fromOffset = Word(source.heap, source.object, kArrayValueAt);
    const int32 toOffset = Word(heap, array, kArrayValueAt);
    UPtr from = PrivateAt(source.heap, source.object, kArrayValueAt), to = PrivateAt(heap, array, kArrayValueAt);
    if (element && arrayTD && TDTypeCode(arrayTD) == tdArray && from && to) {
        const int32 dims = ArrayDims(arrayTD);
        const ConstTDPtr elt = ArrayElement(arrayTD);
        Absolute(from, to);
        // Each of the three rounds copies 4 * dims bytes through one handle, so 8 bytes for two
        // dimensions, and then passes the 4-byte handle. After 12 bytes both positions stand at
        // the end of the head.
        for (int32 i = 0; i < 3; i++) {
            Step(kRecipeCopyHandleBytes, 4, 4, 4 * dims);
            Step(kRecipeAdvance, 4, 4);
        }
        const int32 head = kArrayEntryHeadBytes;
        // The padding up to the element's value can differ, as the two entries lie at different
        // offsets. For an element aligned to 8, a source head ending at 20 needs 4 bytes more and
        // a target head ending at 24 needs none.
        Step(kRecipeAdvance, AlignDatum(elt, fromOffset + head) - (fromOffset + head),
             AlignDatum(elt, toOffset + head) - (toOffset + head));
        if (HasList(element + kRecipeKeyDefault)) Call(element + kRecipeKeyDefault);
        if (HasList(element)) Call(element);
    } else if (element) {
        DBAssert(kDBSource, __LINE__, "a copied array without its private data");
    }
    Step(kRecipeEnd);
    return 1;
}

int32 StdGraphOReallocMethod(ObjHeap heap, int32 graph, int32 flag) {
    const int32 mem = DisplaySteps(heap, graph, flag);
    const Source source = Descend(SourceOf(heap, graph), kClassGraph);
    if (!source) return mem;
    if (!Word(heap, graph, kGraphValueAt)) DBAssert(kDBSource, __LINE__, "a graph without its private data");
    StartDataRecipe(graph, kRecipeOpen, nullptr);
    if (mem) Call(graph + kRecipeKeyParts);
    // Sets the addresses only when both graphs have the entry, and tells the caller whether a copy
    // step may follow. A missing entry skips that copy and leaves the rest of the list intact.
    auto both = [&](int32 at) -> bool {
        UPtr from = PrivateAt(source.heap, source.object, at), to = PrivateAt(heap, graph, at);
        if (!from || !to) return false;
        Absolute(from, to);
        return true;
    };
    if (both(kGraphValueAt)) Step(kRecipeCopy, reinterpret_cast<intptr_t>(gTDTable[kGraphPrivateType]));
    if (both(kGraphSecondValueAt)) Step(kRecipeCopy, reinterpret_cast<intptr_t>(gTDTable[kGraphSecondType]));
    const ConstTDPtr history = EntryTD(heap, graph, kGraphThirdValueAt, kGraphThirdTypeAt);
    if (PrivateAt(source.heap, source.object, kGraphThirdValueAt) && PrivateAt(heap, graph, kGraphThirdValueAt)) {
        // Both graphs must be charts: kind 101 counts, kind 100 does not.
        const bool charts = ObjField<be16>(heap, graph, kGraphKindAt) > kChartKinds &&
                            ObjField<be16>(source.heap, source.object, kGraphKindAt) > kChartKinds;
        const ConstTDPtr record = history ? SkipTypeDefPtr(history) : nullptr;
        const ConstTDPtr oldHistory = EntryTD(source.heap, source.object, kGraphThirdValueAt, kGraphThirdTypeAt);
        // The loop below takes the first four fields of the record, so a cluster with fewer has to
        // be refused here. The report does not end the method, and the other graph data is still
        // copied.
        if (!charts || !record || TDTypeCode(record) != tdCluster || TDReadI16(record, 4) < 4) {
            DBAssert(kDBSource, __LINE__, "a chart history between other graphs");
        } else if (!oldHistory || CompareTD(oldHistory, history) != 0) {
            // The ring's element type changed: the chart starts empty rather
            // than copying the old values as the new type.
            DBPrintf("StdGraphORealloc: history buf td changed, no copy\n");
        } else {
            both(kGraphThirdValueAt);
            // One descriptor and one size serve both sides of each field, which holds because
            // CompareTD has just found the two history types equal.
            for (int32 i = 0; i < 4; i++) {
                const ConstTDPtr elt = NthTDPtr(record, i);
                Step(kRecipeCopy, reinterpret_cast<intptr_t>(elt));
                Step(kRecipeAdvance, DataSize(elt), DataSize(elt));
            }
        }
    }
    // Recorded for any graph with a source, whether or not one of the copies above was possible.
    Step(kRecipeMarker, reinterpret_cast<intptr_t>(heap), graph);
    Step(kRecipeEnd);
    return 1;
}

int32 StdListboxOReallocMethod(ObjHeap heap, int32 listbox, int32 flag) {
    const int32 mem = DisplaySteps(heap, listbox, flag);
    const Source source = Descend(SourceOf(heap, listbox), kClassListbox);
    if (!source) return mem;
    UPtr to = PrivateAt(heap, listbox, kListboxValueAt);
    if (!to) DBAssert(kDBSource, __LINE__, "a listbox without its private data");
    StartDataRecipe(listbox, kRecipeOpen, nullptr);
    if (mem) Call(listbox + kRecipeKeyParts);
    // The record is one datum under one descriptor, so a single copy step covers it. If either
    // side lacks it, the list still runs the parts and the method still answers 1.
    if (UPtr from = PrivateAt(source.heap, source.object, kListboxValueAt); from && to) {
        Absolute(from, to);
        Step(kRecipeCopy, reinterpret_cast<intptr_t>(gTDTable[kListboxRecordType]));
    }
    Step(kRecipeEnd);
    return 1;
}

int32 StdTableOReallocMethod(ObjHeap heap, int32 table, int32 flag) {
    const int32 mem = DisplaySteps(heap, table, flag);
    const Source source = Descend(SourceOf(heap, table), kClassTable);
    if (!source) return mem;
    StartDataRecipe(table, kRecipeOpen, nullptr);
    if (mem) Call(table + kRecipeKeyParts);
    UPtr from = PrivateAt(source.heap, source.object, kTableValueAt), to = PrivateAt(heap, table, kTableValueAt);
    if (from && to) {
        Absolute(from, to);
        Step(kRecipeCopy, reinterpret_cast<intptr_t>(gTDTable[kTableRecordType]));
        ConstTDPtr own = OwnTD(heap, table), theirs = OwnTD(source.heap, source.object);
        own = own ? SkipTypeDefPtr(own) : nullptr;
        theirs = theirs ? SkipTypeDefPtr(theirs) : nullptr;
        // The element copy uses one descriptor for source and target, so both types must be arrays
        // of equal element type. Otherwise the record is still copied and the element value is
        // left out.
        if (own && theirs && TDTypeCode(own) == tdArray && TDTypeCode(theirs) == tdArray &&
            CompareTD(ArrayElement(theirs), ArrayElement(own)) == 0) {
            const ConstTDPtr elt = ArrayElement(own);
            const int32 fromAt = Word(source.heap, source.object, kTableValueAt);
            const int32 toAt = Word(heap, table, kTableValueAt);
            // The copy step leaves both positions at the start of the record, so the advance is
            // counted from there. With an element aligned to 8, a source record at 104 moves 64
            // bytes, from 164 up to 168, while a target record at 100 moves exactly 60.
            Step(kRecipeAdvance, AlignDatum(elt, fromAt + kTableRecordBytes) - fromAt,
                 AlignDatum(elt, toAt + kTableRecordBytes) - toAt);
            Step(kRecipeCopy, reinterpret_cast<intptr_t>(elt));
        } else {
            DBAssert(kDBSource, __LINE__, "a copied table of another element type");
        }
    }
    Step(kRecipeEnd);
    return 1;
}

int32 StdNumOReallocMethod(ObjHeap heap, int32 numeric, int32 flag) {
    const int32 mem = DisplaySteps(heap, numeric, flag);
    const Source source = Descend(SourceOf(heap, numeric), kClassNumeric);
    if (!source) return mem;
    const uint16 theirs = ObjField<be16>(source.heap, source.object, kNumStatusAt);
    be16 &status = ObjField<be16>(heap, numeric, kNumStatusAt);
    // Changed at once, not through a recipe, as these bits live in the object and not in the data
    // space. An own status of 0x41 and a source status of 0xA2 give 0x01 | 0xA0 = 0xA1.
    status = uint16((uint16(status) & ~kNumCopiedStatus) | (theirs & kNumCopiedStatus));
    StartDataRecipe(numeric, kRecipeOpen, nullptr);
    if (mem) Call(numeric + kRecipeKeyParts);
    UPtr from = PrivateAt(source.heap, source.object, kNumValueAt), to = PrivateAt(heap, numeric, kNumValueAt);
    const ConstTDPtr fromTD = LimitTD(OwnTD(source.heap, source.object)), toTD = LimitTD(OwnTD(heap, numeric));
    if (IsPanelHeap(heap) && from && to && fromTD && toTD) {
        Absolute(from, to);
        // Three limit values follow one another, and each side advances by its own size because
        // the types may differ. From a 2-byte to an 8-byte type the source offsets are 0, 2, 4 and
        // the target offsets 0, 8, 16. The conversion leaves the positions alone, so the advance
        // comes before the second and third.
        for (int32 i = 0; i < 3; i++) {
            if (i) Step(kRecipeAdvance, DataSize(fromTD), DataSize(toTD));
            Step(kRecipeConvert, reinterpret_cast<intptr_t>(fromTD), reinterpret_cast<intptr_t>(toTD));
        }
    }
    Step(kRecipeEnd);
    return 1;
}
