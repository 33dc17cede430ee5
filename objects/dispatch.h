// The class registry of the objects that live in object heaps and the one
// dispatcher through which every generic method reaches its class: the
// registry dptab (class index -> descriptor), the descriptor layout, the slot
// numbering, the generic entries (oDraw, oMouse, oDoit ...), the fillers,
// class lookup by name, the ancestry test and class-use registration. Used by
// every panel-object routine and by the layers above (controls, graphs),
// which put their methods into the class tables once at start-up.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Records of the layers that fill the methods; the generic entries only pass
// their addresses along.
struct PathSeg;
struct ActionRec;
struct AttrParams;
struct PanelEvent;

// ---- Class indices ----

// Built-in classes are 1..kMaxBuiltInClass; index 0 is the empty class
// BadProc. A larger index would be an external class, which this system does
// not support: an object of one is a load error (kLoadErrUnknownClass).
constexpr DpID kMaxBuiltInClass = 178;
constexpr int32 kNumDPClasses = kMaxBuiltInClass + 1;

// The class indices other code names. List (7), Front Panel (76),
// ObjHeapHdrExtension (126), InstrumentTypeRecord (130) and TypeDescriptor
// (131) are named where the lower layers need them: kClassList,
// kClassObjHeapHdrExt (types/storedrecords.h), kClassFrontPanel
// (exec/panelrecords.h), kClassInstrTypeRecord, kClassTypeDescriptor
// (types/typeheap.h).
enum : DpID {
    kClassBadProc = 0,
    kClassLInfo = 1,
    kClassLName = 2,
    kClassPrVIPartList = 5,
    kClassGenericObject = 6,
    kClassDataObject = 8,
    kClassCosmetic = 9,
    kClassLabel = 10,
    kClassMultiCosmetic = 11,
    kClassBigMultiCosmetic = 12,
    kClassMultiLabel = 13,
    kClassBigMultiLabel = 14,
    kClassDataController = 17,
    kClassFPDCO = 18,
    kClassDDO = 77,
    kClassBoolean = 79,
    kClassNumeric = 80,
    kClassString = 81,
    kClassArray = 82,
    kClassCluster = 83,
    kClassRefNum = 85,
    kClassColorBox = 86,
    kClassRing = 87,
    kClassSlide = 88,
    kClassKnob = 89,
    kClassPath = 91,
    kClassTable = 92,
    kClassGraph = 94,
    kClassPicture = 95,
    kClassUserItem = 97,
    kClassTypeDef = 100,
    kClassColorRamp = 101,
    kClassAnnex = 104,
    kClassListbox = 105,
    kClassCrossList = 124,
    kClassConPane = 127,
    kClassScale = 143,
    kClassTag = 148,
    kClassSelLabel = 149,
    kClassWizardData = 166,
    kClassOleVariant = 171,
    kClassGrouper = 172,
    kClassContainer = 175,
    kClassSubVIFromSelBackup = 177,
    kClassSelListBackup = 178,
};

// ---- Slots ----

// The method slots of a descriptor. Slots without an entry here hold a
// filler that no call reaches.
enum DPSlot : int32 {
    kSlotError = 0,            // BadProc's only slot: ErrorMethod
    kSlotStandardize = 1,
    kSlotPrBuildPage = 4,
    kSlotInit = 5,             // also oPrPage in print lists
    kSlotMouse = 7,            // also oPrDFLayout in print lists
    kSlotDoit = 8,
    kSlotAttribute = 11,
    kSlotLoad = 12,
    kSlotUnload = 13,
    kSlotAdopt = 16,
    kSlotDraw = 18,
    kSlotColorChg = 19,
    kSlotOverlap = 21,
    kSlotInvalidate = 22,
    kSlotGetRect = 23,
    kSlotSize = 25,
    kSlotMove = 26,
    kSlotCopy = 27,
    kSlotEditSelection = 29,
    kSlotDrawSelection = 30,
    kSlotGetDataType = 35,
    kSlotHelp = 38,
    kSlotDisplayVal = 39,
    kSlotDataPtr = 41,
    kSlotSetDir = 43,
    kSlotPopUp = 44,
    kSlotBlink = 48,
    kSlotAllocDef = 55,
    kSlotPrivateDataOffset = 65,
    kSlotPrivateDataBackup = 66,
    kSlotPrivateDataUndoRedo = 67,
    kSlotPrivateDataCommit = 68,
    kSlotBuildRecipe = 71,
    kSlotRealloc = 73,
    kSlotReserve = 76,
    kSlotBuildTextRecipe = 77,
    kSlotHighest = 78,         // every real class's highest method: ErrorMethod
    kSlotLast = 79,            // null
};
constexpr int32 kDPSlotCount = 80;

// The slots that have a generic entry, in slot order (35 slots; slots 5 and
// 7 have a second name in print lists, which makes 37 entries).
inline constexpr DPSlot kDPGenericSlots[] = {
    kSlotStandardize, kSlotPrBuildPage, kSlotInit, kSlotMouse, kSlotDoit, kSlotAttribute, kSlotLoad,
    kSlotUnload, kSlotAdopt, kSlotDraw, kSlotColorChg, kSlotOverlap, kSlotInvalidate, kSlotGetRect,
    kSlotSize, kSlotMove, kSlotCopy, kSlotEditSelection, kSlotDrawSelection, kSlotGetDataType, kSlotHelp,
    kSlotDisplayVal, kSlotDataPtr, kSlotSetDir, kSlotPopUp, kSlotBlink, kSlotAllocDef,
    kSlotPrivateDataOffset, kSlotPrivateDataBackup, kSlotPrivateDataUndoRedo, kSlotPrivateDataCommit,
    kSlotBuildRecipe, kSlotRealloc, kSlotReserve, kSlotBuildTextRecipe};
constexpr int32 kDPGenericSlotCount = int32(sizeof kDPGenericSlots / sizeof kDPGenericSlots[0]);

// The generic slots, one line each: slot, descriptor member, generic
// entry, result, parameters (the heap and the object first) and the names
// passed on. Every method of a slot has exactly the slot's type.
#define QB_DP_SLOTS(X)                                                                                   \
    X(kSlotStandardize, standardize, oStandardize, int32, (ObjHeap heap, int32 object, int32 mode),        \
      (heap, object, mode))                                                                                    \
    X(kSlotPrBuildPage, prBuildPage, oPrBuildPage, int32, (ObjHeap heap, int32 object, void *params),     \
      (heap, object, params))                                                                                  \
    X(kSlotInit, init, oInit, int32, (ObjHeap heap, int32 object, const void *initData, int32 scriptID),  \
      (heap, object, initData, scriptID))                                                                      \
    X(kSlotMouse, mouse, oMouse, int32,                                                                  \
      (ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec), (heap, object, event, seg, rec)) \
    X(kSlotDoit, doit, oDoit, int32, (ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec), \
      (heap, object, seg, action, rec))                                                                        \
    X(kSlotAttribute, attribute, oAttribute, int32,                                                      \
      (ObjHeap heap, int32 object, AttrParams *params, int32 write), (heap, object, params, write))            \
    X(kSlotLoad, load, oLoad, int32, (ObjHeap heap, int32 object), (heap, object))                              \
    X(kSlotUnload, unload, oUnload, int32, (ObjHeap heap, int32 object), (heap, object))                        \
    X(kSlotAdopt, adopt, oAdopt, int32, (ObjHeap heap, int32 object, int32 part, int32 position),        \
      (heap, object, part, position))                                                                          \
    X(kSlotDraw, draw, oDraw, int32,                                                                     \
      (ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode),                    \
      (heap, object, value, passThrough, mode))                                                                \
    X(kSlotColorChg, colorChg, oColorChg, int32,                                                         \
      (ObjHeap heap, int32 object, int32 partID, int32 partIndex, uint32 fg, uint32 bg, int32 flags),    \
      (heap, object, partID, partIndex, fg, bg, flags))                                                        \
    X(kSlotOverlap, overlap, oOverlap, int32,                                                            \
      (ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask), (heap, object, region, clip, mask)) \
    X(kSlotInvalidate, invalidate, oInvalidate, int32, (ObjHeap heap, int32 object, int32 mode),         \
      (heap, object, mode))                                                                                    \
    X(kSlotGetRect, getRect, oGetRect, int32, (ObjHeap heap, int32 object, Rect *r, int32 kind),         \
      (heap, object, r, kind))                                                                                 \
    X(kSlotSize, size, oSize, int32, (ObjHeap heap, int32 object, const Rect *r, int32 partID),          \
      (heap, object, r, partID))                                                                               \
    X(kSlotMove, move, oMove, int32, (ObjHeap heap, int32 object, const Point *delta), (heap, object, delta))  \
    X(kSlotCopy, copy, oCopy, int32,                                                                     \
      (ObjHeap heap, int32 object, ObjHeap dst, const Point *delta, int32 flags), (heap, object, dst, delta, flags)) \
    X(kSlotEditSelection, editSelection, oEditSelection, int32,                                          \
      (ObjHeap heap, int32 object, int32 op, ActionRec *rec), (heap, object, op, rec))                         \
    X(kSlotDrawSelection, drawSelection, oDrawSelection, int32,                                          \
      (ObjHeap heap, int32 object, const Point *where, int32 flags), (heap, object, where, flags))             \
    X(kSlotGetDataType, getDataType, oGetDataType, int32, (ObjHeap heap, int32 object), (heap, object))         \
    X(kSlotHelp, help, oHelp, int32, (ObjHeap heap, int32 object, Point where), (heap, object, where))      \
    X(kSlotDisplayVal, displayVal, oDisplayVal, int32,                                                   \
      (ObjHeap heap, int32 object, const void *oldValue, const void *newValue), (heap, object, oldValue, newValue)) \
    X(kSlotDataPtr, dataPtr, oDataPtr, void *,                                                           \
      (ObjHeap heap, int32 object, int32 display, int32 which, UHandle *out), (heap, object, display, which, out)) \
    X(kSlotSetDir, setDir, oSetDir, int32, (ObjHeap heap, int32 object, int32 indicator), (heap, object, indicator)) \
    X(kSlotPopUp, popUp, oPopUp, int32, (ObjHeap heap, int32 object, void *popUpState), (heap, object, popUpState)) \
    X(kSlotBlink, blink, oBlink, int32, (ObjHeap heap, int32 object, const void *value, int32 mode),     \
      (heap, object, value, mode))                                                                             \
    X(kSlotAllocDef, allocDef, oAllocDef, int32, (ObjHeap heap, int32 object), (heap, object))                  \
    X(kSlotPrivateDataOffset, privateDataOffset, oPrivateDataOffset, int32,                              \
      (ObjHeap heap, int32 object, void *arg), (heap, object, arg))                                            \
    X(kSlotPrivateDataBackup, privateDataBackup, oPrivateDataBackup, int32,                              \
      (ObjHeap heap, int32 object, void *arg), (heap, object, arg))                                            \
    X(kSlotPrivateDataUndoRedo, privateDataUndoRedo, oPrivateDataUndoRedo, int32,                        \
      (ObjHeap heap, int32 object, void *arg), (heap, object, arg))                                            \
    X(kSlotPrivateDataCommit, privateDataCommit, oPrivateDataCommit, int32,                              \
      (ObjHeap heap, int32 object, void *arg), (heap, object, arg))                                            \
    X(kSlotBuildRecipe, buildRecipe, oBuildRecipe, int32, (ObjHeap heap, int32 object, void *arg),       \
      (heap, object, arg))                                                                                     \
    X(kSlotRealloc, realloc, oRealloc, int32, (ObjHeap heap, int32 object, int32 flags), (heap, object, flags)) \
    X(kSlotReserve, reserve, oReserve, int32, (ObjHeap heap, int32 object, int32 reserved), (heap, object, reserved)) \
    X(kSlotBuildTextRecipe, buildTextRecipe, oBuildTextRecipe, int32, (ObjHeap heap, int32 object, void *arg), \
      (heap, object, arg))

// The procedure type of a generic slot.
template <int32 S>
struct DPSlotType;
#define QB_DP_SLOT_TYPE_(slot, member, entry, ret, params, args) \
    template <>                                                  \
    struct DPSlotType<slot> {                                    \
        using Proc = ret(*) params;                              \
    };
QB_DP_SLOTS(QB_DP_SLOT_TYPE_)
#undef QB_DP_SLOT_TYPE_

template <int32 S>
using DPProc = typename DPSlotType<S>::Proc;

// The slots of a descriptor, typed: one member per generic slot, named as
// in QB_DP_SLOTS. Slot 0 and slot 78 (every real class's highest method)
// hold the error filler, which the dispatcher reaches through the highest
// method number; slot 79 and the slots without a generic entry hold nothing
// any call can reach, so they are not kept.
struct DPSlots {
#define QB_DP_SLOT_MEMBER_(slot, member, entry, ret, params, args) DPProc<slot> member;
    QB_DP_SLOTS(QB_DP_SLOT_MEMBER_)
#undef QB_DP_SLOT_MEMBER_
};

// The member of slot S.
template <int32 S>
constexpr DPProc<S> &DPSlotOf(DPSlots &s);
template <int32 S>
constexpr DPProc<S> DPSlotOf(const DPSlots &s);
#define QB_DP_SLOT_REF_(slot, member, entry, ret, params, args)                               \
    template <>                                                                             \
    constexpr DPProc<slot> &DPSlotOf<slot>(DPSlots & s) { return s.member; }                \
    template <>                                                                             \
    constexpr DPProc<slot> DPSlotOf<slot>(const DPSlots &s) { return s.member; }
QB_DP_SLOTS(QB_DP_SLOT_REF_)
#undef QB_DP_SLOT_REF_

// ---- Descriptors ----

// A class descriptor. Built into the program at compile time; the slots the
// upper layers fill (DPRegisterMethods) are written once at start-up, before
// any thread but the first runs.
struct DefProcRec {
    uint8 name[32];            // Pascal string, at most 31 characters
    uint8 parentName[32];      // empty for a root class
    int32 parent;              // parent class index, -1 for a root class
    int32 instanceSize;        // bytes of an object body
    int32 reserved1;
    int32 highestMethod;       // 78 (kSlotHighest); 0 in BadProc
    uint32 kind;               // 'OBDP', 'QBCT', 'BKUP'
    uint32 group;              // 'GNRC', 'LIST', 'COSM', 'DCO ', 'DDO ', 'FPSC', 'BKUP', 'OBDP'
    int32 reserved2[3];
    DPSlots slots;
};

// Kind and group codes.
constexpr uint32 kDPKindObject = FourCC("OBDP");
constexpr uint32 kDPKindControl = FourCC("QBCT");
constexpr uint32 kDPKindBackup = FourCC("BKUP");
constexpr uint32 kDPGroupGeneric = FourCC("GNRC");
constexpr uint32 kDPGroupList = FourCC("LIST");
constexpr uint32 kDPGroupCosmetic = FourCC("COSM");
constexpr uint32 kDPGroupDCO = FourCC("DCO ");
constexpr uint32 kDPGroupDDO = FourCC("DDO ");
constexpr uint32 kDPGroupPanel = FourCC("FPSC");
constexpr uint32 kDPGroupBackup = FourCC("BKUP");
constexpr uint32 kDPGroupOther = FourCC("OBDP");

extern "C" {
// The registry: one descriptor per index 0..178; indices without a class
// name BadProc.
extern const DefProcRec *const dptab[kNumDPClasses];
}

// The descriptor of a class index; BadProc for an index that holds no class
// or lies outside the registry.
inline const DefProcRec *DPDescriptor(DpID id) {
    return uint32(id) <= uint32(kMaxBuiltInClass) ? dptab[id] : dptab[0];
}

// The class index stored before the object's first byte (0 after disposal).
inline DpID ObjDpID(ObjHeap heap, int32 object) {
    return *reinterpret_cast<const be32 *>(reinterpret_cast<const uint8 *>(*heap) + object - 4);
}

// What a class's slot holds, and what the class tree says it should.
enum DPSlotRole : int32 {
    kDPRoleNull = 0,           // no procedure (slot 79; BadProc's slots but 0)
    kDPRoleError = 1,          // the error filler
    kDPRoleNoOp = 2,           // the no-op filler
    kDPRoleMethod = 3,         // a method of the class (or one it shares)
};

extern "C" {
// The error filler's answer to a call on an object whose class has no such
// method: ErrorMethod (loader/heapload.h) with the heap and the object.
int32 DPErrorAnswer(ObjHeap heap, int32 object);
}

// The dispatcher. Reads the class index afresh, takes the descriptor and
// calls slot S with the caller's arguments unchanged. A slot above the
// descriptor's highest method number (every slot of BadProc, whose highest
// is 0) ends in the error filler, as slot 0 and slot 78 do.
template <int32 S, typename... Args>
inline auto DefProcDispatch(ObjHeap heap, int32 object, Args... args) {
    const DefProcRec *d = DPDescriptor(ObjDpID(heap, object));
    using R = decltype(DPSlotOf<S>(d->slots)(heap, object, args...));
    if (__builtin_expect(S > d->highestMethod, 0)) {
        if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(intptr_t(DPErrorAnswer(heap, object)));
        else
            return R(DPErrorAnswer(heap, object));
    }
    return DPSlotOf<S>(d->slots)(heap, object, args...);
}

extern "C" {
// ---- The generic entries ----
#define QB_DP_ENTRY_DECL_(slot, member, entry, ret, params, args) ret entry params;
QB_DP_SLOTS(QB_DP_ENTRY_DECL_)
#undef QB_DP_ENTRY_DECL_
// The print lists' names of slots 5 and 7.
int32 oPrPage(ObjHeap heap, int32 object, const void *initData, int32 scriptID);
int32 oPrDFLayout(ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec);

// The no-op filler: returns 0 and ignores its arguments. (The error filler
// is ErrorMethod, loader/heapload.h, with its hook.)
int32 oNoOpMethod(void);

// 1 when the object's class is c or has c as an ancestor, else 0.
int32 InheritsFrom(ObjHeap heap, int32 object, DpID c);
// InheritsFrom of a class index: 1 when id is c or has c as an ancestor,
// else 0 (an index outside the registry is BadProc's, which has none).
int32 ClassInheritsFrom(DpID id, DpID c);
// The registry index of the class named by the Pascal string name; 0 when
// none (also for "BadProc").
DpID DPFindID(ConstPStr name);
// DPFindID of a C string.
DpID DPFindIDC(const char *name);
// Returns its argument unchanged (exported by name to external code).
intptr_t IdChk(intptr_t value);
// Reserves a zeroed table of n 8-byte per-class message entries and records
// n (the permanent start-up allocations call it with 179). Returns n; 0 when
// memory is short (an assertion is reported).
int32 InitObjMsg(int32 n);
// The number of entries InitObjMsg reserved (0 before).
int32 ObjMsgCount(void);

// Record or end the use of a class by an object: a built-in class index is
// stored (0 on ending). An index above 178 is a broken invariant (reported;
// nothing is stored): this system has no external classes.
void RegisterObjectClassUse(ObjHeap heap, int32 object, DpID k);
void UnregisterObjectClassUse(ObjHeap heap, int32 object, DpID k);

// ---- The class tree as data ----

// Whether the class's load and unload slots hold a method or the no-op
// filler (they are this layer's: no registration changes them).
bool DPClassLoadable(DpID id);
}

// What the check of a stored panel asks of each class, by index (0 for an
// index without a class): its group, its instance size and whether a loaded
// panel may hold its objects.
struct DPClassFacts {
    uint32 group;
    int32 instanceSize;
    bool loadable;
};
extern "C" const DPClassFacts gDPClassFacts[kNumDPClasses];

inline const DPClassFacts &DPFacts(DpID id) {
    return gDPClassFacts[uint32(id) < uint32(kNumDPClasses) ? id : 0];
}

extern "C" {
// The class's registry name as a C string; null for an index that holds no
// class.
const char *DPClassName(DpID id);
// The role the class tree gives the class's slot, and what the slot holds
// now (kDPRoleMethod for any procedure that is not a filler).
DPSlotRole DPSlotRoleOf(DpID id, int32 slot);
DPSlotRole DPSlotHolds(DpID id, int32 slot);
}

// ---- Methods of the upper layers ----

// One method of an upper layer (controls, graphs) for a class's slot; make
// it with DPEntry.
struct DPMethodEntry {
    DpID classID;
    int32 slot;
    void (*proc)(void);        // the slot's procedure type, stored untyped
};

template <int32 S>
inline DPMethodEntry DPEntry(DpID classID, DPProc<S> proc) {
    return DPMethodEntry{classID, S, reinterpret_cast<void (*)(void)>(proc)};
}

// Puts the methods of an upper layer into the class tables: each layer calls
// it once at start-up, before any thread but the first runs. Until then the
// slots hold the error filler. An entry is taken only for a slot that the
// class tree gives the class a method in and that the upper layers own
// (DPUpperLayerSlot).
// Returns: mgNoErr; mgErrArg, nothing taken, when an entry names another
// slot or class or its procedure is null.
MgErr DPRegisterMethods(const DPMethodEntry *entries, int32 count);
// Whether upper layers fill the class's slot: Mouse, Doit, Attribute,
// Adopt, Draw, DisplayVal, SetDir and Help of every class that has a method
// there, every method slot of Scale and Graph/Chart, and the print list's
// three.
bool DPUpperLayerSlot(DpID id, int32 slot);
// For tests: puts every slot that DPRegisterMethods filled back to the
// error filler.
void DPForgetRegisteredMethods(void);
