// The class registry: the class tree as data, the descriptors built from it
// at compile time with the methods this layer has, the generic entries, the
// fillers, class lookup by name, the ancestry test, class-use registration,
// the per-class message table and the registration of the upper layers'
// methods.
#include "objects/dispatch.h"

#include <array>
#include <initializer_list>

#include "loader/heapload.h"
#include "objects/dataptr.h"
#include "objects/editsel.h"
#include "objects/objmethods.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

namespace {

// Builds one descriptor per class at compile time from a table of classes, and lets calls on an
// object reach its class's function through the descriptor. Each slot gets this layer's method, a
// no-op filler or an error filler, as the class's row says. Upper layers later put their own
// functions into the slots reserved for them, and dptab, which holds pointers to the descriptors,
// shows the change at once. Lookups by name, ancestry tests and slot queries read the same table
// and descriptors. Registration therefore has to come before any call that relies on an upper
// layer's method.
constexpr const char *kDBSource = "dispatch";

// ---- The class tree ----

// A set of slot numbers 0..79.
struct SlotSet {
    // Slots 0 to 63 are bits of lo, slots from 64 up are bits of hi. Slot 73, for example, is bit
    // 9 of hi.
    uint64 lo = 0, hi = 0;
    constexpr SlotSet() = default;
    constexpr SlotSet(std::initializer_list<int32> slots) {
        for (int32 s : slots) Add(s);
    }
    // There is no range check here: a slot number must not be negative or above 127, or the shift
    // is undefined. In a constexpr set such a number stops the build.
    constexpr void Add(int32 s) {
        if (s < 64)
            lo |= uint64(1) << s;
        else
            hi |= uint64(1) << (s - 64);
    }
    constexpr bool Has(int32 s) const { return s < 64 ? (lo >> s) & 1 : (hi >> (s - 64)) & 1; }
    constexpr SlotSet operator+(SlotSet o) const {
        SlotSet r;
        r.lo = lo | o.lo;
        r.hi = hi | o.hi;
        return r;
    }
    // Removes slots from a shared set, so that a row can move them elsewhere. In kAsDDO -
    // SlotSet{48} + SlotSet{39, 55} the operators run left to right: 48 goes out, then 39 and 55
    // come in.
    constexpr SlotSet operator-(SlotSet o) const {
        SlotSet r;
        r.lo = lo & ~o.lo;
        r.hi = hi & ~o.hi;
        return r;
    }
};

// One class: index, registry name, parent index (-1 for a root), instance
// size, kind, group, the slots it fills with a method of its own or one it
// shares, and the slots holding the no-op filler. Every other generic slot
// holds the error filler.
struct ClassSpec {
    DpID id;
    const char *name;
    // A class index, not a row number, so a parent may stand below its child in the table: class
    // 77 names 172, whose row comes much later.
    DpID parent;
    int32 size;
    uint32 kind;
    uint32 group;
    // Wins over noOps when a slot is in both sets, since SlotProc and DPSlotRoleOf test it first.
    // A slot listed here for which this layer has no method holds the error filler until an upper
    // layer registers one.
    SlotSet methods;
    SlotSet noOps;
};

// Short names that keep the rows of the class table narrow. BKUP stands in both the kind and the
// group column of the backup rows, so those classes carry the kind's number as their group.
constexpr uint32 OBDP = kDPKindObject, QBCT = kDPKindControl, BKUP = kDPKindBackup;
constexpr uint32 GNRC = kDPGroupGeneric, LIST = kDPGroupList, COSM = kDPGroupCosmetic, DCO = kDPGroupDCO,
                 DDO = kDPGroupDDO, FPSC = kDPGroupPanel, OTHR = kDPGroupOther;

// Slot sets shared by many rows. They are plain values and nothing is inherited through the parent
// index: a slot added to a parent's row does not reach its children, whose rows must list it
// themselves.
constexpr SlotSet kAsCosmetic = {1, 5, 7, 8, 12, 13, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 44};
constexpr SlotSet kAsDDO = {1, 5, 7, 8, 11, 12, 13, 16, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 35, 38, 41, 43, 44, 48, 73};
constexpr SlotSet kAsNumeric = kAsDDO + SlotSet{39, 55};
constexpr SlotSet kListLike = {1, 22};
constexpr SlotSet kListNoOps = {5, 7, 8, 12, 13, 27, 76};
constexpr SlotSet kILNoOps = {1, 4, 5, 7, 11, 41, 48, 65, 66, 67, 68, 71, 76};
constexpr SlotSet kCosmNoOps = {16, 55, 73, 76};

// The rows need no order, since lookups go through kSpecIndex, but each index must be below
// kNumDPClasses because it subscripts the tables built from here. A row's position is also its
// position in gDescriptors and gRegistered. When an index appears twice, lookups by index find the
// first row.
constexpr ClassSpec kClassTree[] = {
    {1, "LInfo", -1, 4, OBDP, OTHR, {}, {1, 76}},
    {2, "LName", -1, 4, OBDP, OTHR, {}, {1, 76}},
    {5, "PrVIPartList", -1, 64, OBDP, OTHR, {4, 5, 7}, {1, 76}},
    {6, "GenericObject", -1, 2, OBDP, GNRC, {1}, kListNoOps},
    {7, "List", -1, 8, OBDP, LIST, kListLike, kListNoOps},
    {8, "DataObject", -1, 2, OBDP, GNRC, {1}, kListNoOps},
    {9, "Cosmetic", -1, 36, OBDP, COSM, kAsCosmetic, {16, 39, 55, 73, 76}},
    {10, "Label", 9, 40, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {11, "MultiCosmetic", 9, 44, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {12, "BigMultiCosmetic", 9, 60, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {13, "MultiLabel", 10, 48, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {14, "BigMultiLabel", 13, 68, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {17, "DataController", -1, 20, QBCT, DCO, {1, 5, 16, 27, 35, 43},
     {7, 8, 12, 13, 18, 19, 22, 23, 25, 26, 29, 30, 38, 41, 44, 76}},
    {18, "FrontPanelDataController", 17, 36, QBCT, DCO,
     {1, 5, 7, 8, 12, 16, 18, 21, 22, 23, 26, 29, 30, 35, 38, 39, 41, 43, 44, 55, 73}, {13, 19, 25, 27, 76}},
    {76, "Front Panel", 83, 76, QBCT, FPSC, {1, 5, 7, 8, 11, 12, 13, 16, 18, 19, 21, 23, 26, 29, 38, 39, 55, 73},
     {22, 25, 27, 30, 35, 41, 43, 44, 48, 76}},
    {77, "DataDisplayObject", 172, 40, QBCT, DDO, kAsDDO, {39, 55, 76}},
    {79, "Boolean", 77, 40, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {80, "Numeric", 77, 52, QBCT, DDO, kAsNumeric, {68, 76}},
    {81, "String", 77, 40, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {82, "Array", 77, 60, QBCT, DDO, kAsDDO - SlotSet{48} + SlotSet{39, 55}, {48, 76}},
    {83, "Cluster", 77, 48, QBCT, DDO, kAsDDO - SlotSet{48} + SlotSet{39, 55}, {48, 76}},
    {85, "RefNum", 77, 44, QBCT, DDO, kAsDDO - SlotSet{48} + SlotSet{55}, {39, 48, 76}},
    {86, "Color Box", 80, 56, QBCT, DDO, kAsNumeric, {68, 76}},
    {87, "Ring", 80, 68, QBCT, DDO, kAsNumeric, {76}},
    {88, "Slide", 80, 60, QBCT, DDO, kAsNumeric, {68, 76}},
    {89, "Knob", 88, 68, QBCT, DDO, kAsNumeric, {68, 76}},
    {91, "Path", 77, 40, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {92, "Table", 77, 76, QBCT, DDO, kAsNumeric, {76}},
    {94, "Graph/Chart", 77, 100, QBCT, DDO, kAsNumeric, {76}},
    {95, "Picture", 77, 44, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {97, "UserItem", 77, 40, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {100, "Type Definition", 77, 52, QBCT, DDO, kAsNumeric, {76}},
    {101, "Color Ramp", 80, 68, QBCT, DDO, kAsNumeric, {68, 76}},
    {104, "Annex", -1, 36, OBDP, COSM, {1, 5, 12, 23, 27, 29},
     {7, 11, 13, 16, 18, 19, 21, 22, 26, 30, 39, 44, 55, 73, 76}},
    {105, "Listbox", 77, 60, QBCT, DDO, kAsNumeric, {76}},
    {124, "CrossList", 7, 8, OBDP, LIST, kListLike, kListNoOps},
    {126, "ObjHeapHdrExtension", -1, 132, OBDP, GNRC, {1}, {11, 12, 13, 41, 76}},
    {127, "Connector Pane", -1, 32, OBDP, GNRC, {1, 7, 8, 27, 29, 30}, {11, 12, 13, 41, 76}},
    {130, "InstrumentTypeRecord", -1, 12, OBDP, GNRC, {}, {13, 76}},
    {131, "TypeDescriptor", -1, 2, OBDP, GNRC, {1}, {5, 12, 13, 76}},
    {132, "EditSelRec", -1, 4, BKUP, BKUP, {}, {76}},
    {133, "Backup Heap Extension", -1, 4, BKUP, BKUP, {}, {76}},
    {134, "Transaction Table", -1, 4, BKUP, BKUP, {}, {76}},
    {135, "TextSelRec", -1, 4, BKUP, BKUP, {}, {76}},
    {136, "Object Info Table", -1, 4, BKUP, BKUP, {}, {76}},
    {137, "Recipe Backup", -1, 4, BKUP, BKUP, {}, {76}},
    {138, "Recipe", -1, 4, BKUP, BKUP, {}, {76}},
    {139, "Data Backup", -1, 4, BKUP, BKUP, {}, {76}},
    {143, "Scale", 172, 52, QBCT, DDO, {1, 5, 7, 8, 12, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 41, 44, 55, 73},
     {13, 76}},
    {148, "Tag", 81, 52, QBCT, DDO, kAsDDO + SlotSet{39}, {55, 76}},
    {149, "SelLabel", 10, 48, OBDP, COSM, kAsCosmetic + SlotSet{39}, kCosmNoOps},
    {152, "ILRoot", -1, 24, OBDP, OTHR, {}, kILNoOps},
    {153, "ILChunk", -1, 52, OBDP, OTHR, {}, kILNoOps},
    {154, "ILVar", -1, 32, OBDP, OTHR, {}, kILNoOps},
    {155, "ILLocalVar", 154, 32, OBDP, OTHR, {}, kILNoOps},
    {156, "ILDSVar", 154, 32, OBDP, OTHR, {}, kILNoOps},
    {157, "ILSpecialVar", 154, 36, OBDP, OTHR, {}, kILNoOps},
    {158, "ILConstInt", 154, 36, OBDP, OTHR, {}, kILNoOps},
    {159, "ILConstFloat", 154, 48, OBDP, OTHR, {}, kILNoOps},
    {160, "ILConstComplex", 154, 64, OBDP, OTHR, {}, kILNoOps},
    {161, "ILDataSize", 154, 36, OBDP, OTHR, {}, kILNoOps},
    {162, "ILComponentOffset", 154, 40, OBDP, OTHR, {}, kILNoOps},
    {163, "ILArrayOffset", 154, 36, OBDP, OTHR, {}, kILNoOps},
    {164, "ILLabel", -1, 24, OBDP, OTHR, {}, kILNoOps},
    {165, "ILProc", -1, 28, OBDP, OTHR, {}, kILNoOps},
    {166, "WizardData", -1, 44, OBDP, COSM, {1, 5, 12, 27, 29},
     {7, 11, 13, 16, 18, 19, 21, 22, 26, 30, 35, 39, 43, 44, 55, 65, 66, 67, 68, 71, 73, 76}},
    {171, "OleVariant", 77, 40, QBCT, DDO, kAsDDO - SlotSet{48}, {39, 48, 55, 76}},
    {172, "GrouperObject", -1, 28, QBCT, DDO, {1, 5, 7, 8, 18, 21, 22, 23, 25, 26, 27, 29, 30, 41, 43, 73},
     {12, 13, 44, 55, 76}},
    {175, "Container", 77, 56, OBDP, DDO, kAsDDO - SlotSet{48} + SlotSet{76}, {39, 48, 55}},
    {177, "SubVIFromSel Backup", -1, 4, BKUP, BKUP, {}, {}},
    {178, "SelList Backup", -1, 4, BKUP, BKUP, {}, {}},
};
constexpr int32 kClassCount = int32(sizeof kClassTree / sizeof kClassTree[0]);

// A linear search is enough, because its results are stored in kSpecIndex at compile time and
// later lookups only read that array.
constexpr int32 FindSpec(DpID id) {
    for (int32 i = 0; i < kClassCount; i++)
        if (kClassTree[i].id == id) return i;
    return -1;
}

// The tree's row of each registry index, -1 for none.
constexpr std::array<int16, kNumDPClasses> MakeSpecIndex() {
    std::array<int16, kNumDPClasses> at{};
    for (DpID id = 0; id < kNumDPClasses; id++) at[id] = int16(FindSpec(id));
    return at;
}
constexpr std::array<int16, kNumDPClasses> kSpecIndex = MakeSpecIndex();

// The unsigned cast lets one comparison refuse both ends of the range: -1 becomes 0xffffffff,
// which is not below kNumDPClasses. Callers get -1 for an index out of range as well as for one
// without a row.
constexpr int32 SpecIndex(DpID id) { return uint32(id) < uint32(kNumDPClasses) ? kSpecIndex[id] : -1; }

// ---- Fillers ----

template <typename P>
struct Fillers;
// Takes a slot's function pointer type apart into its return type and the arguments after heap and
// object. The fillers thus have exactly the signature of the slot they fill and can be called
// through it without a cast.
template <typename R, typename... A>
struct Fillers<R (*)(ObjHeap, int32, A...)> {
    // Turns the int32 error answer into whatever the slot returns. For a pointer it widens through
    // intptr_t first, so -1 becomes a pointer with all bits set.
    static R Answer(int32 v) {
        if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(intptr_t(v));
        else
            return R(v);
    }
    static R Error(ObjHeap heap, int32 object, A...) { return Answer(DPErrorAnswer(heap, object)); }
    // R() is zero for a number, null for a pointer and nothing for void, so a no-op slot gives its
    // caller a zero answer and touches no object.
    static R NoOp(ObjHeap, int32, A...) { return R(); }
};
// The address of the filler for slot S. DPSlotHolds compares a slot's content with these addresses
// to tell a filler from a method.
template <int32 S>
constexpr DPProc<S> ErrorFill = &Fillers<DPProc<S>>::Error;
template <int32 S>
constexpr DPProc<S> NoOpFill = &Fillers<DPProc<S>>::NoOp;

// ---- The methods of this layer ----

// The method this layer gives the class in slot S; null when it has none
// (another layer's).
template <int32 S>
constexpr DPProc<S> OwnMethod(DpID id) {
    // The branches return different function pointer types, so the choice must be made with if
    // constexpr: only the branch for S is compiled, and the others need not convert to DPProc<S>.
    // A new method of this layer needs a branch here as well as its slot in the class's row.
    if constexpr (S == kSlotStandardize)
        return ObjStandardizeMethodOf(id);
    else if constexpr (S == kSlotInit)
        return ObjInitMethodOf(id);
    else if constexpr (S == kSlotLoad)
        return ObjLoadMethodOf(id);
    else if constexpr (S == kSlotUnload)
        return ObjUnloadMethodOf(id);
    else if constexpr (S == kSlotGetRect)
        return ObjGetRectMethodOf(id);
    else if constexpr (S == kSlotOverlap)
        return ObjOverlapMethodOf(id);
    else if constexpr (S == kSlotInvalidate)
        return ObjInvalidateMethodOf(id);
    else if constexpr (S == kSlotDrawSelection)
        return ObjDrawSelectionMethodOf(id);
    else if constexpr (S == kSlotDataPtr)
        return ObjDataPtrMethodOf(id);
    else if constexpr (S == kSlotGetDataType)
        return ObjGetDataTypeMethodOf(id);
    else if constexpr (S == kSlotSize)
        return ObjSizeMethodOf(id);
    else if constexpr (S == kSlotMove)
        return ObjMoveMethodOf(id);
    else if constexpr (S == kSlotCopy)
        return ObjCopyMethodOf(id);
    else if constexpr (S == kSlotPopUp)
        return ObjPopUpMethodOf(id);
    else if constexpr (S == kSlotAllocDef)
        return ObjAllocDefMethodOf(id);
    else if constexpr (S == kSlotColorChg)
        return ObjColorChgMethodOf(id);
    else if constexpr (S == kSlotBlink)
        return ObjBlinkMethodOf(id);
    else if constexpr (S == kSlotEditSelection)
        return ObjEditSelectionMethodOf(id);
    else if constexpr (S == kSlotReserve)
        return ObjReserveMethodOf(id);
    else if constexpr (S == kSlotRealloc)
        return ObjReallocMethodOf(id);
    else
        return nullptr;
}

template <int32 S>
constexpr DPProc<S> SlotProc(const ClassSpec &c) {
    if (c.methods.Has(S)) {
        const DPProc<S> m = OwnMethod<S>(c.id);
        // A method that belongs to an upper layer comes out as null here. The error filler takes
        // its place, so that a call before registration gets an error answer and does not jump
        // through a null pointer.
        return m ? m : ErrorFill<S>;
    }
    if (c.noOps.Has(S)) return NoOpFill<S>;
    return ErrorFill<S>;
}

// Whether the class's load and unload slots hold a method or the no-op
// filler: objects of such a class may live in a loaded panel.
constexpr bool SlotServes(const ClassSpec &c, int32 slot, bool hasOwn) {
    // A slot in methods counts only when this layer has the method itself. The result is fixed at
    // compile time, so a load or unload method registered later does not make its class loadable.
    return c.methods.Has(slot) ? hasOwn : c.noOps.Has(slot);
}
constexpr std::array<bool, kNumDPClasses> MakeLoadable() {
    // Indices without a row stay false, so they are not loadable.
    std::array<bool, kNumDPClasses> out{};
    for (const ClassSpec &c : kClassTree)
        out[c.id] = SlotServes(c, kSlotLoad, OwnMethod<kSlotLoad>(c.id) != nullptr) &&
                    SlotServes(c, kSlotUnload, OwnMethod<kSlotUnload>(c.id) != nullptr);
    return out;
}
constexpr std::array<bool, kNumDPClasses> kLoadable = MakeLoadable();

// Copies group, size and loadability out of the rows into an array subscripted by class index,
// which spares readers the way through the descriptor. Indices without a row keep zeros and false.
constexpr std::array<DPClassFacts, kNumDPClasses> MakeFacts() {
    std::array<DPClassFacts, kNumDPClasses> out{};
    for (const ClassSpec &c : kClassTree) out[c.id] = {c.group, c.size, kLoadable[c.id]};
    return out;
}
constexpr std::array<DPClassFacts, kNumDPClasses> kFacts = MakeFacts();

// Writes a Pascal string: the length goes into out[0] and the characters follow without a
// terminator. "Label" gives 5 and then its five letters. Names are cut at 31 characters, which
// fills the 32 bytes, and a null name gives length 0.
constexpr void SetPName(uint8 (&out)[32], const char *name) {
    int32 n = 0;
    while (name && name[n] && n < 31) {
        out[n + 1] = uint8(name[n]);
        n++;
    }
    out[0] = uint8(n);
}

constexpr DefProcRec MakeDescriptor(const ClassSpec &c) {
    DefProcRec d{};
    SetPName(d.name, c.name);
    // The parent's class index has to become a row number before the name can be read. A root, or
    // a parent without a row, gets an empty parent name.
    const int32 p = c.parent >= 0 ? SpecIndex(c.parent) : -1;
    SetPName(d.parentName, p >= 0 ? kClassTree[p].name : "");
    d.parent = c.parent;
    d.instanceSize = c.size;
    d.highestMethod = kSlotHighest;
    d.kind = c.kind;
    d.group = c.group;
// Expands to one assignment for each entry of QB_DP_SLOTS, so a slot added to that list is filled
// here without further work.
#define QB_DP_FILL_(slot, member, entry, ret, params, args) d.slots.member = SlotProc<slot>(c);
    QB_DP_SLOTS(QB_DP_FILL_)
#undef QB_DP_FILL_
    return d;
}

// The descriptor shared by all indices that have no row. Its slots are null, not fillers, and its
// parent of -1 ends an ancestry walk at once.
constexpr DefProcRec MakeBadProc() {
    DefProcRec d{};
    SetPName(d.name, "BadProc");
    d.parent = -1;
    d.instanceSize = 8;
    d.highestMethod = 0;
    return d;
}

constexpr std::array<DefProcRec, kClassCount> MakeDescriptors() {
    std::array<DefProcRec, kClassCount> all{};
    for (int32 i = 0; i < kClassCount; i++) all[i] = MakeDescriptor(kClassTree[i]);
    return all;
}

// The descriptors; only DPRegisterMethods writes them, at start-up.
constinit DefProcRec gBadProc = MakeBadProc();
// In the order of kClassTree, so one row number serves both arrays. constinit has the contents
// ready before any dynamic initialiser runs, and the array is not const because registration
// writes into the slots.
constinit std::array<DefProcRec, kClassCount> gDescriptors = MakeDescriptors();

// Gives gBadProc for an index without a row, so no entry of dptab is null. Taking the address of a
// static object is a constant expression, which lets dptab be filled at compile time.
constexpr const DefProcRec *Entry(DpID id) {
    const int32 i = SpecIndex(id);
    return i >= 0 ? &gDescriptors[i] : &gBadProc;
}

// The per-class message table of InitObjMsg.
UPtr gObjMsgTable;
// The number of entries in gObjMsgTable, at eight bytes each; 0 until a table has been made.
int32 gObjMsgCount;

// Which descriptors' slots DPRegisterMethods wrote.
bool gRegistered[kClassCount];

}  // namespace

// Ten entries from index a. Seventeen such rows cover 0 to 169, and the nine single entries after
// them cover 170 to 178, which makes 179.
#define QB_DPTAB_ROW_(a) Entry(a), Entry(a + 1), Entry(a + 2), Entry(a + 3), Entry(a + 4), \
                          Entry(a + 5), Entry(a + 6), Entry(a + 7), Entry(a + 8), Entry(a + 9)
// Const as a table, but its pointers lead to descriptors that can still change: a method
// registered later is seen through dptab without touching it.
extern "C" constinit const DefProcRec *const dptab[kNumDPClasses] = {
    QB_DPTAB_ROW_(0),   QB_DPTAB_ROW_(10),  QB_DPTAB_ROW_(20),  QB_DPTAB_ROW_(30),  QB_DPTAB_ROW_(40),
    QB_DPTAB_ROW_(50),  QB_DPTAB_ROW_(60),  QB_DPTAB_ROW_(70),  QB_DPTAB_ROW_(80),  QB_DPTAB_ROW_(90),
    QB_DPTAB_ROW_(100), QB_DPTAB_ROW_(110), QB_DPTAB_ROW_(120), QB_DPTAB_ROW_(130), QB_DPTAB_ROW_(140),
    QB_DPTAB_ROW_(150), QB_DPTAB_ROW_(160), Entry(170), Entry(171), Entry(172), Entry(173), Entry(174),
    Entry(175), Entry(176), Entry(177), Entry(178)};
#undef QB_DPTAB_ROW_
static_assert(sizeof dptab / sizeof dptab[0] == kNumDPClasses);

extern "C" constinit const DPClassFacts gDPClassFacts[kNumDPClasses] = {
#define QB_DP_FACTS_ROW_(a) kFacts[a], kFacts[a + 1], kFacts[a + 2], kFacts[a + 3], \
                            kFacts[a + 4], kFacts[a + 5], kFacts[a + 6], kFacts[a + 7], \
                            kFacts[a + 8], kFacts[a + 9]
    QB_DP_FACTS_ROW_(0),   QB_DP_FACTS_ROW_(10),  QB_DP_FACTS_ROW_(20),  QB_DP_FACTS_ROW_(30),
    QB_DP_FACTS_ROW_(40),  QB_DP_FACTS_ROW_(50),  QB_DP_FACTS_ROW_(60),  QB_DP_FACTS_ROW_(70),
    QB_DP_FACTS_ROW_(80),  QB_DP_FACTS_ROW_(90),  QB_DP_FACTS_ROW_(100), QB_DP_FACTS_ROW_(110),
    QB_DP_FACTS_ROW_(120), QB_DP_FACTS_ROW_(130), QB_DP_FACTS_ROW_(140), QB_DP_FACTS_ROW_(150),
    QB_DP_FACTS_ROW_(160), kFacts[170], kFacts[171], kFacts[172], kFacts[173],
    kFacts[174], kFacts[175], kFacts[176], kFacts[177], kFacts[178]};
#undef QB_DP_FACTS_ROW_

// ---- The generic entries ----

#define QB_DP_ENTRY_DEF_(slot, member, entry, ret, params, args) \
    extern "C" ret entry params { return DefProcDispatch<slot> args; }
// Defines one C function for each slot in the list, which passes its arguments to DefProcDispatch
// for that slot number.
QB_DP_SLOTS(QB_DP_ENTRY_DEF_)
#undef QB_DP_ENTRY_DEF_

extern "C" int32 oPrPage(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    // A second entry to the init slot under another name: the object's class gets the same call as
    // through that slot's generic entry.
    return DefProcDispatch<kSlotInit>(heap, object, initData, scriptID);
}

extern "C" int32 oPrDFLayout(ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    // Goes through the mouse slot, so a class answers this call with its mouse method.
    return DefProcDispatch<kSlotMouse>(heap, object, event, seg, rec);
}

// Reached from the error fillers, which convert the int32 to their slot's return type.
extern "C" int32 DPErrorAnswer(ObjHeap heap, int32 object) { return ErrorMethod(heap, object); }

extern "C" int32 oNoOpMethod(void) { return 0; }

// ---- Lookup ----

extern "C" int32 InheritsFrom(ObjHeap heap, int32 object, DpID c) {
    return ClassInheritsFrom(ObjDpID(heap, object), c);
}

extern "C" int32 ClassInheritsFrom(DpID id, DpID c) {
    DpID k = id;
    // A class counts as inheriting from itself. This is tested before any descriptor is read, so
    // it also holds for an index that has no class.
    if (k == c) return 1;
    // The class tree has no loops; the walk is bounded by the registry's
    // size all the same.
    for (int32 steps = 0; steps < kNumDPClasses; steps++) {
        // Each step moves to the parent's index. From 89 to 77 the walk goes 88, 80, 77 and
        // returns 1 on the third step; asked for a class not in the chain, it goes on through 172
        // to -1 and returns 0.
        const DefProcRec *d = DPDescriptor(k);
        k = d->parent;
        if (k < 0) return 0;
        if (k == c) return 1;
    }
    return 0;
}

// Returns the lowest index whose name matches. 0 means a null or unknown name, which is
// unambiguous because no row has index 0. Indices without a row share the name "BadProc", and a
// search for that name stops at index 0 too.
extern "C" DpID DPFindID(ConstPStr name) {
    if (!name) return 0;
    for (DpID i = 0; i <= kMaxBuiltInClass; i++) {
        const DefProcRec *d = dptab[i];
        if (d && PStrCmp(d->name, name) == 0) return i;
    }
    return 0;
}

extern "C" DpID DPFindIDC(const char *name) {
    if (!name) return 0;
    // Room for a length byte and 255 characters, the most a Pascal string can hold.
    uint8 p[256];
    CToPStr(name, p);
    return DPFindID(p);
}

extern "C" intptr_t IdChk(intptr_t value) { return value; }

// Returns n when a table of n entries is ready and 0 when n is not positive or memory runs out.
extern "C" int32 InitObjMsg(int32 n) {
    if (n <= 0) return 0;
    // The start-up of every run asks again: the table of that size stays.
    if (gObjMsgTable && gObjMsgCount == n) {
        // The kept table is cleared, so messages set in an earlier run do not carry over into this
        // one.
        ClearMem(gObjMsgTable, n * 8);
        return n;
    }
    // The new table is allocated before the old one is given up, so a failure leaves the old table
    // and its count in place and matching.
    UPtr table = AZNewPClr(n * 8);
    if (!table) {
        DBAssert(kDBSource, __LINE__, "InitObjMsg: no memory for the message table");
        return 0;
    }
    if (gObjMsgTable) AZDisposePtr(gObjMsgTable);
    gObjMsgTable = table;
    gObjMsgCount = n;
    return n;
}

extern "C" int32 ObjMsgCount(void) { return gObjMsgCount; }

extern "C" void RegisterObjectClassUse(ObjHeap heap, int32 object, DpID k) {
    // The unsigned comparison also refuses negative indices. A refused call leaves the object's
    // class as it was.
    if (uint32(k) > uint32(kMaxBuiltInClass)) {
        DBAssert(kDBSource, __LINE__, "RegisterObjectClassUse: an external class");
        return;
    }
    SetObjDpID(heap, object, k);
}

extern "C" void UnregisterObjectClassUse(ObjHeap heap, int32 object, DpID k) {
    if (uint32(k) > uint32(kMaxBuiltInClass)) {
        DBAssert(kDBSource, __LINE__, "UnregisterObjectClassUse: an external class");
        return;
    }
    // Index 0 has no row, so the object no longer belongs to a class of the tree. k is used for
    // the range check only.
    SetObjDpID(heap, object, 0);
}

// ---- The class tree as data ----

extern "C" bool DPClassLoadable(DpID id) { return uint32(id) < uint32(kNumDPClasses) && kLoadable[id]; }

// The text belongs to the static table and must not be freed. An index without a row gives null.
extern "C" const char *DPClassName(DpID id) {
    const int32 i = uint32(id) <= uint32(kMaxBuiltInClass) ? SpecIndex(id) : -1;
    return i >= 0 ? kClassTree[i].name : nullptr;
}

// Answers from the class table, not from the descriptor: a slot meant for an upper layer is
// kDPRoleMethod here even while it still holds the error filler. DPSlotHolds tells what is there
// now.
extern "C" DPSlotRole DPSlotRoleOf(DpID id, int32 slot) {
    const int32 i = uint32(id) <= uint32(kMaxBuiltInClass) ? SpecIndex(id) : -1;
    if (i < 0) return slot == kSlotError ? kDPRoleError : kDPRoleNull;
    if (slot == kSlotError || slot == kSlotHighest) return kDPRoleError;
    if (slot < 0 || slot >= kSlotLast) return kDPRoleNull;
    // Tested before noOps, in the same order as in SlotProc, so both agree on a slot that is in
    // both sets.
    if (kClassTree[i].methods.Has(slot)) return kDPRoleMethod;
    if (kClassTree[i].noOps.Has(slot)) return kDPRoleNoOp;
    return kDPRoleError;
}

// Looks at the function the descriptor holds at the moment. For an upper layer's slot the answer
// changes from kDPRoleError to kDPRoleMethod once DPRegisterMethods has filled it.
extern "C" DPSlotRole DPSlotHolds(DpID id, int32 slot) {
    const DefProcRec *d = DPDescriptor(id);
    if (d == &gBadProc) return slot == kSlotError ? kDPRoleError : kDPRoleNull;
    switch (slot) {
        case kSlotError:
        case kSlotHighest: return kDPRoleError;
#define QB_DP_HOLDS_(slot, member, entry, ret, params, args)           \
    case slot: {                                                        \
        const DPProc<slot> p = d->slots.member;                         \
        if (p == ErrorFill<slot>) return kDPRoleError;                  \
        if (p == NoOpFill<slot>) return kDPRoleNoOp;                    \
        return p ? kDPRoleMethod : kDPRoleNull;                         \
    }
            // Expands to one case per slot, because each slot's member has its own function type
            // and must be compared with the fillers of that type.
            QB_DP_SLOTS(QB_DP_HOLDS_)
#undef QB_DP_HOLDS_
        default: return kDPRoleNull;
    }
}

// ---- Methods of the upper layers ----

bool DPUpperLayerSlot(DpID id, int32 slot) {
    // Keeps registration away from slots that the class table gives a filler. It also refuses
    // indices without a row, on which DPRegisterMethods relies when it uses the row number
    // unchecked.
    if (DPSlotRoleOf(id, slot) != kDPRoleMethod) return false;
    switch (slot) {
        // OwnMethod has no branch for these slots, so a method listed for them in any class has to
        // come from an upper layer.
        case kSlotMouse:
        case kSlotDoit:
        case kSlotAttribute:
        case kSlotAdopt:
        case kSlotDraw:
        case kSlotDisplayVal:
        case kSlotSetDir:
        // The description the Help window shows.
        case kSlotHelp: return true;
        // The blinking of the controls draws with their alarm drawing.
        case kSlotBlink: return OwnMethod<kSlotBlink>(id) == nullptr;
        // The controls' pop-up menus, but for the classes whose menus come
        // with their own layers.
        case kSlotPopUp: return OwnMethod<kSlotPopUp>(id) == nullptr;
        default: break;
    }
    // The print list is laid out and drawn by the shell's printing.
    if (id == kClassPrVIPartList) return true;
    // A table's cells are addressed by its control.
    if (id == kClassTable && slot == kSlotDataPtr) return OwnMethod<kSlotDataPtr>(id) == nullptr;
    // For the remaining slots only the scale and the graph take methods from above. In every other
    // class a missing method keeps its error filler.
    if (id != kClassScale && id != kClassGraph) return false;
    // Every other method of the scale and the graph, but those this layer has.
    switch (slot) {
#define QB_DP_OWN_(slot, member, entry, ret, params, args) \
    case slot: return OwnMethod<slot>(id) == nullptr;
        // One case per slot, since OwnMethod needs the slot number as a template argument and
        // cannot take it at run time.
        QB_DP_SLOTS(QB_DP_OWN_)
#undef QB_DP_OWN_
        default: return false;
    }
}

// Fills slots with the functions of an upper layer. A count of 0 is accepted even with null
// entries, and when two entries name the same class and slot the later one stays.
MgErr DPRegisterMethods(const DPMethodEntry *entries, int32 count) {
    if (count < 0 || (count > 0 && !entries)) return mgErrArg;
    // All entries are checked before the first is written, so one bad entry makes the call fail
    // without changing any descriptor.
    for (int32 i = 0; i < count; i++)
        if (!entries[i].proc || !DPUpperLayerSlot(entries[i].classID, entries[i].slot)) return mgErrArg;
    for (int32 i = 0; i < count; i++) {
        const int32 at = SpecIndex(entries[i].classID);
        DefProcRec &d = gDescriptors[at];
        // Marks the whole class, not the single slot, which is all DPForgetRegisteredMethods needs
        // to rebuild it.
        gRegistered[at] = true;
        switch (entries[i].slot) {
#define QB_DP_SET_(slot, member, entry, ret, params, args)                  \
    case slot: d.slots.member = reinterpret_cast<DPProc<slot>>(entries[i].proc); break;
            // The cast gives proc the slot's type unchecked, so each function must have exactly
            // the signature its slot declares; a different one is undefined behaviour when the
            // slot is called.
            QB_DP_SLOTS(QB_DP_SET_)
#undef QB_DP_SET_
            default: break;
        }
    }
    return mgNoErr;
}

// Takes back what DPRegisterMethods wrote, after which registration can start afresh. Classes that
// were not registered are skipped.
void DPForgetRegisteredMethods(void) {
    for (int32 i = 0; i < kClassCount; i++) {
        if (!gRegistered[i]) continue;
        // Rebuilds the descriptor from its row and takes only the slots, the one part registration
        // changes. This layer's methods and the no-op fillers come out as before, and the upper
        // layers' slots hold the error filler again.
        gDescriptors[i].slots = MakeDescriptor(kClassTree[i]).slots;
        gRegistered[i] = false;
    }
}

