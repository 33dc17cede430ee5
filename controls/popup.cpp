// The PopUp methods of the panel classes. A pop-up click makes two calls
// down an object's class chain with the same action record: the build call
// (phase 0 or 1) inserts items into the operate-mode pop-up menu, each tagged
// with the level of the class that added it; the perform call (phase 2 or 3)
// starts the level counter at minus the chosen item's level, and only the
// class whose count brings it to 0 carries the item out.
#include "controls/popup.h"

#include <algorithm>
#include <cstring>

#include "controls/ctldrawhooks.h"
#include "controls/displayval.h"
#include "controls/setdir.h"
#include "controls/table.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/actionrec.h"
#include "objects/checkreply.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/tabledata.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "runtime/errorclust.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/menu.h"
#include "windows/wind.h"

namespace popup_defaults {

int32 isDataPasteOK(ObjHeap, int32) { return 0; }
int32 copySelection(ObjHeap, int32) { return 0; }
int32 pasteData(ObjHeap, int32) { return 0; }
int32 getObjectOnlineHelp(ObjHeap, int32) { return 0; }
void jumpToHelpFile(ObjHeap, int32) {}
MgErr helpDir(FPath) { return mgErrArg; }
MgErr openVINoDlg(FPath, UHandle *vi) {
    *vi = nullptr;
    return mgErrFileNotFound;
}

}  // namespace popup_defaults

QB_HOOK_DEFINE(PopUpServices, PopUp, QB_POPUP_SERVICES, popup_defaults)

namespace {

constexpr const char *kDBSource = "popup";
// The list of item texts.
constexpr int32 kPopUpStrings = 300;

// Parts named here besides those of objects/parts.h.
constexpr int32 kPartFromArray = 8014;   // a control that stands for an array's elements
// A picture's area lets its updates be smooth.
constexpr uint32 kPictAreaSmoothOK = 0x2;
// A tag whose tag items are not offered.
constexpr uint32 kTagNoTagItems = 0x1;
// Range state 4 (out of range, coerced) with range checking on.
constexpr uint32 kRangeStateMask = 0x10c;
constexpr uint32 kRangeState4 = 0x104;
// Reply of a reset whose value had to be coerced.
constexpr int32 kReplyResetCoerced = 0x1008;
// The copy's "objects copied" bit, which a data copy does not pass on.
constexpr int32 kReplyCopiedObjects = 0x80;
// Refnum kinds whose pop-up counts a level of its own.
constexpr uint8 kTypeRefnum = 0x70;

ActionPopUp &PopUpOf(void *state) { return static_cast<ActionRec *>(state)->popUp; }
ActionRec &RecOf(void *state) { return *static_cast<ActionRec *>(state); }

bool Building(const ActionPopUp &p) { return p.phase == kPopUpBuildEdit || p.phase == kPopUpBuildOperate; }

// Counts the caller's level. Returns the level reached: while a menu is
// built the caller's own level; while an item is carried out 0 for the
// class that added it.
int32 Count(void *state) { return ++PopUpOf(state).level; }

// Counts the caller's level when its parent answered 0.
int32 CountAfter(void *state, int32 parentReply) {
    if (parentReply == 0) Count(state);
    return parentReply;
}

// Inserts item code into the menu at position (-1: the end) for level.
// Returns the item's position, 0 when it could not be inserted.
int32 Insert(int32 level, MenuHandle menu, int32 code, int32 position = -1) {
    uint8 text[256];
    GetPopUpString(code, text);
    return InsertObjMenuItem(level, menu, text, code, position);
}
void Separator(int32 level, MenuHandle menu, int32 position = -1) {
    InsertObjMenuItem(level, menu, nullptr, 0, position);
}
void Enable(MenuHandle menu, int32 item, bool on) {
    if (!item) return;
    if (on)
        MEnableItem(menu, item);
    else
        MDisableItem(menu, item);
}

// Inserts item code, checked when on.
void InsertChecked(int32 level, MenuHandle menu, int32 code, bool on) {
    if (const int32 item = Insert(level, menu, code)) MCheckItem(menu, item, on ? 1 : 0);
}

DpID ClassOf(ObjHeap heap, int32 object) { return object ? ObjDpID(heap, object) : kClassBadProc; }
int32 OwnerOf(ObjHeap heap, int32 object) { return object ? int32(ObjAt(heap, object)->owner) : 0; }
int32 PartIDOfObject(ObjHeap heap, int32 object) { return int32(ObjAt(heap, object)->partID); }
uint32 FlagsOf(ObjHeap heap, int32 object) { return uint32(ObjAt(heap, object)->flags); }
void SetFlags(ObjHeap heap, int32 object, uint32 flags) { ObjAt(heap, object)->flags = flags; }

// The type of the object's value, type definitions skipped; null when it
// has none.
ConstTDPtr ValueType(ObjHeap heap, int32 object) {
    const TypeID type = oGetDataType(heap, object);
    const ConstTDPtr td = type ? TDPtrFromID(heap, type) : nullptr;
    return td ? SkipTypeDefPtr(td) : nullptr;
}

bool RetrieveMode(ObjHeap heap) { return (HeapExecFlags(heap) & kVIExecRetrieveMode) != 0; }

// The owner that decides the common items: the owner, or the owner's owner
// when the owner is a type definition.
int32 DecidingOwner(ObjHeap heap, int32 object) {
    const int32 owner = OwnerOf(heap, object);
    return ClassOf(heap, owner) == kClassTypeDef ? OwnerOf(heap, owner) : owner;
}

// The object whose description the item Description... shows.
int32 DescriptionTarget(ObjHeap heap, int32 object) {
    if (PartIDOfObject(heap, object) == kPartFromArray) return OwnerOf(heap, object);
    const int32 owner = DecidingOwner(heap, object);
    if (ClassOf(heap, owner) == kClassCluster) {
        const int32 array = OwnerOf(heap, owner);
        if (ClassOf(heap, array) == kClassArray && PartIDOfObject(heap, array) == kPartFromArray)
            return OwnerOf(heap, array);
    }
    return object;
}

// ---- The data display object: the items every control offers ----

int32 CommonItemsMethod(ObjHeap heap, int32 object, void *state) {
    ActionPopUp &p = PopUpOf(state);
    const int32 level = Count(state);
    if (Building(p)) {
        if (gInRefNum) return 0;
        if (ClassOf(heap, DecidingOwner(heap, object)) == kClassArray && p.inner) return 0;
        MenuHandle menu = p.operateMenu;
        if (!menu) return 0;
        MEmptyMenu(menu);
        const bool retrieve = RetrieveMode(heap);
        const DpID cls = ClassOf(heap, object);
        if (IsPanelHeap(heap)) {
            const int32 item = Insert(level, menu, kPopUpReinitialize);
            Enable(menu, item,
                   !retrieve && cls != kClassContainer && PartIDOfObject(heap, object) != kPartFromArray);
        }
        Enable(menu, Insert(level, menu, kPopUpCutData), !retrieve && (cls == kClassArray || cls == kClassTable));
        Insert(level, menu, kPopUpCopyData);
        Enable(menu, Insert(level, menu, kPopUpPasteData), gPopUpServices.isDataPasteOK(heap, object) != 0);
        const UHandle vi = HeapVI(heap);
        if (PartIDOfObject(heap, object) != kPartTypeDefInner && !(vi && VIGetKind(vi) == kVIKindProbe)) {
            Insert(level, menu, kPopUpDescription);
            Enable(menu, Insert(level, menu, kPopUpOnlineHelp), gPopUpServices.getObjectOnlineHelp(heap, object) != 0);
        }
        return 0;
    }
    if (level != 0) return 0;
    switch (p.item) {
        case kPopUpDescription: DoDDODescription(heap, DescriptionTarget(heap, object), 0); return 0;
        case kPopUpReinitialize: {
            SetDDODefault(heap, object, 0);
            const uint32 status = uint32(ObjAt<DDORec>(heap, object)->status);
            return RangeCheckOn(status) && (status & kRangeStateMask) == kRangeState4 ? kReplyResetCoerced
                                                                                      : kReplyValueChanged;
        }
        case kPopUpCutData:
            oInvalidate(heap, object, 1);
            [[fallthrough]];
        case kPopUpCopyData: {
            AppendToSelection(heap, object);
            const int32 reply = gPopUpServices.copySelection(heap, p.item);
            EmptySelection(heap);
            return reply & ~kReplyCopiedObjects;
        }
        case kPopUpPasteData: return gPopUpServices.pasteData(heap, object);
        case kPopUpOnlineHelp: gPopUpServices.jumpToHelpFile(heap, object); return 0;
        default: return 0;
    }
}

// ---- Classes that add nothing of their own ----

int32 CountOnlyMethod(ObjHeap, int32, void *state) {
    Count(state);
    return 0;
}
int32 MultiCosmOPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CountAfter(state, CountOnlyMethod(heap, object, state));
}
int32 BigMultiCosmOPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CountAfter(state, MultiCosmOPopUpMethod(heap, object, state));
}
int32 MultiLabelOPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CountAfter(state, CountOnlyMethod(heap, object, state));
}

// Boolean, Numeric, String, Path, Color Box, Listbox: the common items,
// then a level of their own.
int32 StdDDOPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CountAfter(state, CommonItemsMethod(heap, object, state));
}
// Ring, Slide, Knob, Color Ramp: the numeric's, then a level of their own.
int32 StdNumDerivedPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CountAfter(state, StdDDOPopUpMethod(heap, object, state));
}

// A click on a cluster's cell area leaves the menu to what the cells hold.
int32 StdClustOPopUpMethod(ObjHeap heap, int32 cluster, void *state) {
    if (RecOf(state).partID == kPartContent) return 0;
    return StdDDOPopUpMethod(heap, cluster, state);
}

int32 StdRefNumOPopUpMethod(ObjHeap heap, int32 refnum, void *state) {
    if (RecOf(state).partID == kPartContent) return 0;
    const int32 reply = CommonItemsMethod(heap, refnum, state);
    if (reply) return reply;
    const TypeID type = oGetDataType(heap, refnum);
    const ConstTDPtr td = type ? TDPtrFromID(heap, type) : nullptr;
    if (td && TDTypeCode(td) == kTypeRefnum) {
        const int16 kind = TDReadI16(td, 4);
        if (kind == refKindClassName6 || kind == refKindClassName7 || kind == refKindObject ||
            kind == refKindClassName10)
            Count(state);
    }
    return 0;
}

// ---- Arrays: the view and the selection ----

// The array's index record and selection handles, from its private data;
// each null when missing.
struct ArrayRanges {
    UHandle index = nullptr, start = nullptr, end = nullptr;
};
ArrayRanges RangesOf(ObjHeap heap, int32 array) {
    ArrayRanges r;
    const UPtr priv =
        PrivateDataSpan(reinterpret_cast<UHandle>(heap), int32(ObjAt<ArrayRec>(heap, array)->privateData), 12);
    if (!priv) return r;
    UHandle *out[3] = {&r.index, &r.start, &r.end};
    for (int32 i = 0; i < 3; i++) {
        uint32 slot = 0;
        std::memcpy(&slot, priv + 4 * i, sizeof slot);
        const UHandle h = HandleSlot::SlotValueToHandle(slot);
        *out[i] = h && DSCheckHandle(h) == mgNoErr && *h ? h : nullptr;
    }
    return r;
}

// The dimension count of a handle that holds an int32 count and that many
// int32 words; 0 when it is too short for count.
bool HoldsWords(UHandle h, int32 count) { return h && DSGetHandleSize(h) >= 4 + 4 * count; }
int32 Word(UHandle h, int32 i) {
    int32 v = 0;
    std::memcpy(&v, *h + 4 + 4 * i, sizeof v);
    return v;
}
void SetWord(UHandle h, int32 i, int32 v) { std::memcpy(*h + 4 + 4 * i, &v, sizeof v); }

// The array's own value (its handle's slot), as its owner keeps it: the
// array's data pointer answers the element its element display shows.
void *ArrayValueSlot(ObjHeap heap, int32 array) {
    const int32 owner = OwnerOf(heap, array);
    return owner ? oDataPtr(heap, owner, array, 0, nullptr) : nullptr;
}

// Carries out an array item. Returns the reply.
int32 ArrayItem(ObjHeap heap, int32 array, int32 item) {
    const ConstTDPtr td = ValueType(heap, array);
    void *slot = ArrayValueSlot(heap, array);
    const ArrayRanges r = RangesOf(heap, array);
    if (!td || TDTypeCode(td) != tdArray || !slot || !r.index || !r.start || !r.end) {
        DBAssert(kDBSource, __LINE__, "an array without its value or its index and selection records");
        return 0;
    }
    const int32 dims = ArrayDims(td);
    if (!HoldsWords(r.index, dims) || !HoldsWords(r.start, dims) || !HoldsWords(r.end, dims)) {
        DBAssert(kDBSource, __LINE__, "an array's index or selection record is shorter than its dimensions");
        return 0;
    }
    uint32 dataSlot = 0;
    std::memcpy(&dataSlot, slot, sizeof dataSlot);
    const UHandle data = HandleSlot::SlotValueToHandle(dataSlot);
    auto size = [&](int32 d) {
        if (!data || !*data || DSGetHandleSize(data) < 4 * dims) return 0;
        int32 n = 0;
        std::memcpy(&n, *data + 4 * d, sizeof n);
        return std::max(n, 0);
    };
    const bool shown = (FlagsOf(heap, array) & kArrayShowsSelection) != 0;
    auto invalidateDataIfShown = [&] {
        if (shown) oInvalidate(heap, array, 1);
    };
    switch (item) {
        case kPopUpShowLastElement: {
            for (int32 d = 0; d < dims; d++) SetWord(r.index, d, std::max(size(d) - 1, 0));
            const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
            const int32 lastColumn = a->lastColumn, lastRow = a->lastRow;
            SetWord(r.index, dims - 1, std::max(Word(r.index, dims - 1) - lastColumn, 0));
            if (dims >= 2) SetWord(r.index, dims - 2, std::max(Word(r.index, dims - 2) - lastRow, 0));
            oInvalidate(heap, array, 0);
            return 0;
        }
        case kPopUpEmptyArray: {
            DeflateSubData(td, static_cast<UPtr>(slot), static_cast<UPtr>(slot) + DataSize(td));
            for (int32 d = 0; d < dims; d++) SetWord(r.index, d, 0);
            oInvalidate(heap, array, 0);
            return kReplyValueChanged;
        }
        case kPopUpStartSelection:
        case kPopUpEndSelection: {
            const UHandle to = item == kPopUpStartSelection ? r.start : r.end;
            for (int32 d = 0; d < dims; d++) SetWord(to, d, Word(r.index, d));
            invalidateDataIfShown();
            return 0;
        }
        case kPopUpShowSelection:
            SetFlags(heap, array, FlagsOf(heap, array) ^ kArrayShowsSelection);
            oInvalidate(heap, array, 1);
            return 0;
        case kPopUpSelectAll:
            for (int32 d = 0; d < dims; d++) {
                SetWord(r.start, d, 0);
                SetWord(r.end, d, size(d));
            }
            invalidateDataIfShown();
            return 0;
        default: return 0;
    }
}

int32 IndArrOPopUpMethod(ObjHeap heap, int32 array, void *state) {
    if (RecOf(state).partID == kPartContent) return 0;
    const int32 reply = CommonItemsMethod(heap, array, state);
    if (reply) return reply;
    const int32 level = Count(state);
    ActionPopUp &p = PopUpOf(state);
    if (Building(p)) {
        MenuHandle menu = p.operateMenu;
        if (!menu || p.inner || !ArrayValueSlot(heap, array)) return 0;
        Separator(level, menu);
        Enable(menu, Insert(level, menu, kPopUpEmptyArray), !RetrieveMode(heap));
        Insert(level, menu, kPopUpShowLastElement);
        InsertChecked(level, menu, kPopUpShowSelection, (FlagsOf(heap, array) & kArrayShowsSelection) != 0);
        Insert(level, menu, kPopUpStartSelection);
        Insert(level, menu, kPopUpEndSelection);
        Insert(level, menu, kPopUpSelectAll);
        return 0;
    }
    if (level != 0 || p.phase != kPopUpPerformOperate) return 0;
    return ArrayItem(heap, array, p.item);
}

// The opening of the pop-up methods of classes with items of their own: the
// data display's items come first, and its non-zero reply (in *reply) ends
// the call; then the class's level is counted into *level. False when the
// call ends there, or for an inner control or inside a strict type
// definition, which show no items of their own (*reply 0).
bool OwnItemsFollow(ObjHeap heap, int32 object, void *state, int32 *reply, int32 *level) {
    *reply = CommonItemsMethod(heap, object, state);
    if (*reply) return false;
    *level = Count(state);
    return !PopUpOf(state).inner && !gInStrictTypeDef;
}

// ---- Tables: selection scrolling, emptying, the selection shown ----

// What a change of a table's flags marks modified in its VI.
constexpr int32 kModTableFlags = int32(0x80000100u);

// Carries out a table item. Returns the reply.
int32 TableItem(ObjHeap heap, int32 table, int32 item) {
    const uint32 flags = FlagsOf(heap, table);
    switch (item) {
        case kPopUpShowSelection:
        case kPopUpSelectionScrolling:
            SetFlags(heap, table, flags ^ (item == kPopUpShowSelection ? kTableShowSelection : kTableSelectionScrolling));
            if (item == kPopUpShowSelection) oInvalidate(heap, table, 1);
            if (UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kModTableFlags);
            return kReplyRedrawObject;
        case kPopUpEmptyTable: {
            const TypeID type = oGetDataType(heap, table);
            ConstTDPtr td = type ? TDPtrFromID(heap, type) : nullptr;
            void *slot = ArrayValueSlot(heap, table);
            if (!td || !slot) return 0;
            DeflateSubData(td, static_cast<UPtr>(slot), static_cast<UPtr>(slot) + DataSize(td));
            if (TablePrivate *pd = TablePrivateOf(heap, table)) pd->topRow = pd->leftColumn = 0;
            return kReplyValueChanged;
        }
        default: return 0;
    }
}

int32 StdTableOPopUpMethod(ObjHeap heap, int32 table, void *state) {
    int32 reply = 0, level = 0;
    if (!OwnItemsFollow(heap, table, state, &reply, &level)) return reply;
    ActionPopUp &p = PopUpOf(state);
    if (Building(p)) {
        if (MenuHandle menu = p.editMenu) {
            Separator(level, menu);
            InsertChecked(level, menu, kPopUpSelectionScrolling, (FlagsOf(heap, table) & kTableSelectionScrolling) != 0);
        }
        MenuHandle menu = p.operateMenu;
        if (!menu || !ArrayValueSlot(heap, table)) return 0;
        Separator(level, menu);
        Enable(menu, Insert(level, menu, kPopUpEmptyTable), !RetrieveMode(heap));
        InsertChecked(level, menu, kPopUpShowSelection, (FlagsOf(heap, table) & kTableShowSelection) != 0);
        return 0;
    }
    if (level != 0) return 0;
    return TableItem(heap, table, p.item);
}

// ---- Pictures: smooth updates ----

int32 StdPictOPopUpMethod(ObjHeap heap, int32 picture, void *state) {
    int32 reply = 0, level = 0;
    if (!OwnItemsFollow(heap, picture, state, &reply, &level)) return reply;
    ActionPopUp &p = PopUpOf(state);
    if (Building(p)) {
        MenuHandle menu = p.operateMenu;
        if (!menu) return 0;
        Separator(level, menu);
        const int32 item = Insert(level, menu, kPopUpSmoothUpdates);
        if (!item) return 0;
        const int32 area = FindPart(heap, picture, kPartContent, 0);
        if (!area || !(FlagsOf(heap, area) & kPictAreaSmoothOK))
            MDisableItem(menu, item);
        else
            MCheckItem(menu, item, (FlagsOf(heap, picture) & kPictSmoothUpdates) ? 1 : 0);
        return 0;
    }
    if (level == 0 && p.item == kPopUpSmoothUpdates)
        SetFlags(heap, picture, FlagsOf(heap, picture) ^ kPictSmoothUpdates);
    return 0;
}

// ---- Type definitions: the inner control's menu, then their own items ----

int32 InnerPopUp(ObjHeap heap, int32 typeDef, int32 inner, void *state) {
    const bool strict = ObjAt<TypeDefRec>(heap, typeDef)->strict != 0;
    UISwitchGuard<int32> inStrict(gInStrictTypeDef, strict && !gInStrictTypeDef ? typeDef : gInStrictTypeDef);
    return oPopUp(heap, inner, state);
}

int32 TypeDefOPopUpMethod(ObjHeap heap, int32 typeDef, void *state) {
    const int32 level = Count(state);
    ActionPopUp &p = PopUpOf(state);
    const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0);
    if (!inner) {
        DBAssert(kDBSource, __LINE__, "a type definition without its inner control");
        return 0;
    }
    if (Building(p)) {
        if (p.inner) InnerPopUp(heap, typeDef, inner, state);
        MenuHandle menu = p.operateMenu;
        if (!menu) return 0;
        uint8 text[256];
        GetPopUpString(kPopUpDescription, text);
        if (!MFindItemName(menu, text, 1)) {
            const int32 separator = MenuSeparatorPos(menu, 1);
            Insert(level, menu, kPopUpDescription, separator > 0 ? separator - 1 : -1);
        }
        GetPopUpString(kPopUpOnlineHelp, text);
        if (!MFindItemName(menu, text, 1))
            Enable(menu, Insert(level, menu, kPopUpOnlineHelp), gPopUpServices.getObjectOnlineHelp(heap, typeDef) != 0);
        return 0;
    }
    if (level == 0) {
        if (p.item == kPopUpDescription) DoDDODescription(heap, typeDef, 0);
        if (p.item == kPopUpOnlineHelp) gPopUpServices.jumpToHelpFile(heap, typeDef);
        return 0;
    }
    if (!p.inner) return 0;
    return DDOCheckReply(heap, typeDef, inner, RecOf(state).partID, InnerPopUp(heap, typeDef, inner, state));
}

// ---- Tags: the tag items ----

// The tag items run add-on VIs that this program does not install: they
// are offered, disabled, and never carried out.
int32 StdTagOPopUpMethod(ObjHeap heap, int32 tag, void *state) {
    const int32 reply = CommonItemsMethod(heap, tag, state);
    ActionPopUp &p = PopUpOf(state);
    if (reply || p.inner) return reply;
    if (!FindPart(heap, tag, kPartText, 0)) {
        DBAssert(kDBSource, __LINE__, "a tag without its text part");
        return 0;
    }
    if (!Building(p) || !IsPanelHeap(heap) || (FlagsOf(heap, tag) & kTagNoTagItems)) return 0;
    MenuHandle menu = p.operateMenu;
    if (!menu) return 0;
    // The items carry the common items' level.
    const int32 level = p.level;
    Separator(level, menu);
    for (int32 code : {kPopUpCreateTag, kPopUpEditTag, kPopUpCopyTag, kPopUpTagBrowser})
        Enable(menu, Insert(level, menu, code), false);
    return 0;
}

// ---- Front-panel data controllers: explaining an error cluster ----

// The control whose value the controller holds: a type definition's inner
// control stands for it.
int32 ControlledDisplay(ObjHeap heap, int32 dco) {
    const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
    if (ddo > 0 && ClassOf(heap, ddo) == kClassTypeDef) return FindPart(heap, ddo, kPartTypeDefInner, 0);
    return ddo > 0 ? ddo : 0;
}

// Whether the type is the error cluster: exactly a Boolean status, an
// int32 code and a string source.
bool IsErrorClusterType(ConstTDPtr td) {
    if (!td || TDTypeCode(td) != tdCluster || TDReadI16(td, 4) != 3) return false;
    const uint8 source = TDTypeCode(NthTDPtr(td, 2));
    return TDTypeCode(NthTDPtr(td, 0)) == tdBoolean && TDTypeCode(NthTDPtr(td, 1)) == tdInt32 &&
           (source == tdString || source == tdStringView);
}

// The status and the code of the error cluster value at value, of type td,
// into out (its source left empty).
void ErrorStatusAndCode(ConstTDPtr td, UPtr value, ErrorIOClust *out) {
    *out = ErrorIOClust{};
    ConstTDPtr statusTD = td, codeTD = td;
    const UPtr status = IndexClustPtr(&statusTD, value, 0);
    const UPtr code = IndexClustPtr(&codeTD, value, 1);
    out->status = status && *status ? 1 : 0;
    if (code) std::memcpy(&out->code, code, sizeof out->code);
}

// The error cluster value at value, of type td, as the standard error
// cluster (the layout of a cluster of a string source, which the
// explain-error VI's first control has): status and code copied, the
// source handle shared, a string view's text copied into a new handle
// (*owned, which the caller disposes of; null otherwise).
// Returns: mgNoErr; mgErrMemFull when the view's text cannot be copied.
MgErr StandardErrorCluster(ConstTDPtr td, UPtr value, ErrorIOClust *out, UHandle *owned) {
    *owned = nullptr;
    ErrorStatusAndCode(td, value, out);
    ConstTDPtr sourceTD = td;
    const UPtr source = IndexClustPtr(&sourceTD, value, 2);
    if (!source) return mgNoErr;
    if (TDTypeCode(sourceTD) == tdString) {
        std::memcpy(&out->source, source, sizeof out->source);
        return mgNoErr;
    }
    if (MgErr err = CopySString(source, &out->source)) return err;
    *owned = out->source.get();
    return mgNoErr;
}

// The value of the controller's error cluster and its type; null when it
// shows none or none is available.
UPtr ErrorClusterValue(ObjHeap heap, int32 dco, ConstTDPtr *td) {
    const int32 cluster = ControlledDisplay(heap, dco);
    *td = cluster && ClassOf(heap, cluster) == kClassCluster ? ValueType(heap, cluster) : nullptr;
    if (!IsErrorClusterType(*td)) return nullptr;
    return static_cast<UPtr>(oDataPtr(heap, dco, 0, 0, nullptr));
}

// Opens the explain-error VI with the controller's error cluster: its
// window is titled with the item's text and the cluster becomes the operand
// of its first control. A VI that cannot be found or opened leaves
// everything as it was.
void ExplainError(ObjHeap heap, int32 dco, int32 item) {
    OwnedPath path(FEmptyPath(nullptr));
    if (!path.p || FindExplainErrorVI(path.p) != 0) return;
    UHandle vi = nullptr;
    if (gPopUpServices.openVINoDlg(path.p, &vi) != mgNoErr || !vi) return;
    const UHandle panel = VIGetPanelHeap(vi);
    const WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    if (!window) return;
    uint8 title[256];
    GetPopUpString(item, title);
    WSetTitle(window, title);
    // The value is taken after the open, which may have moved memory.
    ConstTDPtr td = nullptr;
    const UPtr value = ErrorClusterValue(heap, dco, &td);
    ErrorIOClust standard{};
    UHandle owned = nullptr;
    if (!value || StandardErrorCluster(td, value, &standard, &owned) != mgNoErr) return;
    CodeDCOCopyToOpMsg(VIGetOwnDS(vi), 0, &standard);
    if (owned) DSDisposeHandle(owned);
}

// A controller of an error cluster offers Explain Error (status true) or
// Explain Warning at the top of the menu, when the explain-error VI is
// there; a warning without a code is disabled.
int32 FPDCOOPopUpMethod(ObjHeap heap, int32 dco, void *state) {
    const int32 level = Count(state);
    ActionPopUp &p = PopUpOf(state);
    if (Building(p)) {
        MenuHandle menu = p.operateMenu;
        ConstTDPtr td = nullptr;
        const UPtr value = menu ? ErrorClusterValue(heap, dco, &td) : nullptr;
        if (!value) return 0;
        OwnedPath path(FEmptyPath(nullptr));
        if (!path.p || FindExplainErrorVI(path.p) != 0) return 0;
        ErrorIOClust error{};
        ErrorStatusAndCode(td, value, &error);
        Separator(level, menu, 0);
        const int32 item = Insert(level, menu, error.status ? kPopUpExplainError : kPopUpExplainWarning, 0);
        if (!error.status && error.code == 0) Enable(menu, item, false);
        return 0;
    }
    if (level == 0 && (p.item == kPopUpExplainError || p.item == kPopUpExplainWarning))
        ExplainError(heap, dco, p.item);
    return 0;
}

}  // namespace

extern "C" int32 DDOOPopUpMethod(ObjHeap heap, int32 object, void *state) {
    return CommonItemsMethod(heap, object, state);
}

namespace {

const DPMethodEntry kPopUpMethods[] = {
    DPEntry<kSlotPopUp>(kClassCosmetic, CountOnlyMethod),
    DPEntry<kSlotPopUp>(kClassMultiCosmetic, MultiCosmOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassBigMultiCosmetic, BigMultiCosmOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassLabel, CountOnlyMethod),
    DPEntry<kSlotPopUp>(kClassSelLabel, CountOnlyMethod),
    DPEntry<kSlotPopUp>(kClassMultiLabel, MultiLabelOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassBigMultiLabel, MultiLabelOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassFPDCO, FPDCOOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassDDO, DDOOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassUserItem, DDOOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassOleVariant, DDOOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassBoolean, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassNumeric, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassString, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassPath, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassColorBox, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassListbox, StdDDOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassRing, StdNumDerivedPopUpMethod),
    DPEntry<kSlotPopUp>(kClassSlide, StdNumDerivedPopUpMethod),
    DPEntry<kSlotPopUp>(kClassKnob, StdNumDerivedPopUpMethod),
    DPEntry<kSlotPopUp>(kClassColorRamp, StdNumDerivedPopUpMethod),
    DPEntry<kSlotPopUp>(kClassCluster, StdClustOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassRefNum, StdRefNumOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassArray, IndArrOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassTable, StdTableOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassPicture, StdPictOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassTypeDef, TypeDefOPopUpMethod),
    DPEntry<kSlotPopUp>(kClassTag, StdTagOPopUpMethod),
};

}  // namespace

extern "C" int32 FindExplainErrorVI(FPath path) {
    if (MgErr err = gPopUpServices.helpDir(path)) return err;
    if (MgErr err = FAppendName(path, TempCToPStr(kExplainErrorVIName))) return err;
    return FExists(path) == 1 ? 0 : 1;
}

extern "C" void GetPopUpString(int32 index, PStr buffer) { AppIndString(kPopUpStrings, index, "", buffer); }

CtlMethodTable PopUpMethods(void) {
    return {kPopUpMethods, int32(sizeof kPopUpMethods / sizeof kPopUpMethods[0])};
}
