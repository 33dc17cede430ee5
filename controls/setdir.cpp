// The SetDir methods: a control becomes an indicator or a control again,
// with the parts it shows only for a control (a numeric's arrows, a slide's
// arrows) shown or hidden, its inner displays turned with it and its layout
// redone; and the representation table.
#include "controls/setdir.h"

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"

extern "C" const int16 gTCTable[16] = {0, 0, 0, 0, 11, 10, 9, 3, 2, 1, 7, 6, 5, 14, 13, 12};

namespace {

// A slide whose arrows stay as they are whatever its direction.
constexpr uint32 kSlideKeepArrows = 0x800000;

// Sets or clears the indicator flag of an object with an FPObject or a
// DCORec head (both start with the flags word). Returns 1 when it changed.
int32 SetIndicatorFlag(ObjHeap heap, int32 object, int32 indicator) {
    FPObject *o = ObjAt(heap, object);
    const uint32 flags = o->flags;
    const uint32 want = indicator ? (flags | kFPObjIndicator) : (flags & ~kFPObjIndicator);
    if (want == flags) return 0;
    o->flags = want;
    return 1;
}

// oSetDir of an object whose class has a SetDir method; a decoration or
// anything else without one is left alone.
int32 SendSetDir(ObjHeap heap, int32 object, int32 indicator) {
    if (!object) return 0;
    const DPSlotRole role = DPSlotHolds(ObjDpID(heap, object), kSlotSetDir);
    if (role != kDPRoleMethod) return 0;
    return oSetDir(heap, object, indicator) ? 1 : 0;
}

// oSetDir of every part of the id (every part when partID is -1).
int32 SetDirOfParts(ObjHeap heap, int32 object, int32 partID, int32 indicator) {
    int32 changed = 0;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (partID >= 0 && int32(ObjAt(heap, part)->partID) != partID) continue;
        changed |= SendSetDir(heap, part, indicator);
    }
    return changed;
}

void Relayout(ObjHeap heap, int32 object) {
    oInvalidate(heap, object, 0);
    oSize(heap, object, nullptr, 0);
    oInvalidate(heap, object, 0);
}

int32 DCOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    return SetIndicatorFlag(heap, object, indicator);
}

int32 FPDCOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = SetIndicatorFlag(heap, object, indicator);
    changed |= SendSetDir(heap, ObjAt<FPDCORec>(heap, object)->ddo, indicator);
    return changed;
}

int32 GrouperOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = SetDirOfParts(heap, object, -1, indicator);
    if (changed) oSize(heap, object, nullptr, 0);
    return changed;
}

int32 DDOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    return SetIndicatorFlag(heap, object, indicator);
}

// A numeric's flag and its increment arrows, without the re-layout.
int32 NumericDirection(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = SetIndicatorFlag(heap, object, indicator);
    for (int32 id = kPartIncFirst; id <= kPartIncFirst + 1; id++)
        changed |= ShowHidePart(heap, object, id, indicator ? 0 : 1);
    return changed;
}

int32 StdNumOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = NumericDirection(heap, object, indicator);
    if (changed) Relayout(heap, object);
    return changed;
}

int32 StdStringOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = SetIndicatorFlag(heap, object, indicator);
    if (changed) oInvalidate(heap, object, 0);
    return changed;
}

int32 StdClustOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = 0;
    for (int32 i = 0; i < ListCount(heap, ObjAt<ClusterRec>(heap, object)->elements); i++)
        changed |= SendSetDir(heap, ListEntry(heap, ObjAt<ClusterRec>(heap, object)->elements, i), indicator);
    ShrinkWrapCluster(heap, object, 0);
    changed |= SetIndicatorFlag(heap, object, indicator);
    return changed;
}

int32 IndArrOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SendSetDir(heap, ObjAt<ArrayRec>(heap, object)->element, indicator);
    if (inner && !SizeArrayToDDO(heap, object)) {
        if (const int32 content = FindPart(heap, object, kPartContent, 0)) oInvalidate(heap, content, 0);
    }
    return inner | SetIndicatorFlag(heap, object, indicator);
}

int32 StdRefNumOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SendSetDir(heap, ObjAt<RefNumRec>(heap, object)->inner, indicator);
    SizeRefNumToDDO(heap, object);
    return inner | SetIndicatorFlag(heap, object, indicator);
}

int32 StdSlideOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = 0;
    if (!(uint32(ObjAt(heap, object)->flags) & kSlideKeepArrows)) {
        changed |= ShowHidePart(heap, object, kPartSlideArrowLo, indicator ? 0 : 1);
        changed |= ShowHidePart(heap, object, kPartSlideArrowHi, indicator ? 0 : 1);
    }
    changed |= SetDirOfParts(heap, object, kPartDigDisplay, indicator);
    changed |= NumericDirection(heap, object, indicator);
    if (changed) Relayout(heap, object);
    return changed;
}

int32 StdGraphOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = SetDirOfParts(heap, object, kPartDigDisplay, indicator);
    return changed | SetIndicatorFlag(heap, object, indicator);
}

int32 TypeDefOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SetDirOfParts(heap, object, kPartTypeDefInner, indicator);
    if (inner) oSize(heap, object, nullptr, 0);
    return inner | SetIndicatorFlag(heap, object, indicator);
}

const DPMethodEntry kSetDirMethods[] = {
    DPEntry<kSlotSetDir>(kClassDataController, DCOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassFPDCO, FPDCOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassGrouper, GrouperOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassDDO, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassBoolean, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTable, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassPicture, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassUserItem, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassListbox, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassOleVariant, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassContainer, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassNumeric, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassColorBox, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassRing, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassColorRamp, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassString, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTag, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassPath, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassCluster, StdClustOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassArray, IndArrOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassRefNum, StdRefNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassSlide, StdSlideOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassKnob, StdSlideOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassGraph, StdGraphOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTypeDef, TypeDefOSetDirMethod),
};

}  // namespace

CtlMethodTable SetDirMethods(void) {
    return CtlMethodTable{kSetDirMethods, int32(sizeof kSetDirMethods / sizeof kSetDirMethods[0])};
}
