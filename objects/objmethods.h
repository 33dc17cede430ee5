// Internal to the panel-object layer: the class methods this layer has and
// which class holds each in its slot, read by the registry (dispatch.cpp)
// when it builds its descriptors. The load and unload methods fetch a
// stored object's pieces from the panel's resource file and fix its data
// offsets (objload.cpp); the GetRect methods report an object's rectangles
// (bounds.cpp); the DrawSelection methods frame a control's selection
// rectangle (selection.cpp); the Move and Size methods shift and re-size
// objects (move.cpp, resize.cpp, resizecosm.cpp); the AllocDef methods
// append an object's data-space entries (allocdef.cpp).
#pragma once

#include "exec/panelrecords.h"
#include "loader/standardize.h"
#include "objects/dispatch.h"
#include "objects/tagowner.h"

// ---- Load (slot 12) and unload (slot 13) ----
//
// Load: the object fetches its pieces from the panel's resource file (the
// root's resource-file word) under the running resource counter and fixes
// its data offsets. Returns: mgNoErr; the failing piece's error; mgErrArg
// for a data offset outside the VI's data space or a word that names no
// piece it can hold. Unload gives the pieces back and returns 0.
int32 CosmOLoadMethod(ObjHeap heap, int32 object);
int32 CosmOUnloadMethod(ObjHeap heap, int32 object);
int32 LabelOLoadMethod(ObjHeap heap, int32 object);
int32 LabelOUnloadMethod(ObjHeap heap, int32 object);
int32 MultiCosmOLoadMethod(ObjHeap heap, int32 object);
int32 MultiCosmOUnloadMethod(ObjHeap heap, int32 object);
int32 BigMultiCosmOLoadMethod(ObjHeap heap, int32 object);
int32 BigMultiCosmOUnloadMethod(ObjHeap heap, int32 object);
int32 MultiLabelOLoadMethod(ObjHeap heap, int32 object);
int32 MultiLabelOUnloadMethod(ObjHeap heap, int32 object);
int32 FPDCOOLoadMethod(ObjHeap heap, int32 object);
int32 SupCOLoadMethod(ObjHeap heap, int32 object);
int32 SupCOUnloadMethod(ObjHeap heap, int32 object);
int32 DDOOLoadMethod(ObjHeap heap, int32 object);
int32 DDOOUnloadMethod(ObjHeap heap, int32 object);
int32 StdNumOLoadMethod(ObjHeap heap, int32 object);
int32 StdRingOLoadMethod(ObjHeap heap, int32 object);
int32 StdSlideOLoadMethod(ObjHeap heap, int32 object);
int32 StdSlideOUnloadMethod(ObjHeap heap, int32 object);
int32 IndArrOLoadMethod(ObjHeap heap, int32 object);
int32 StdTableOLoadMethod(ObjHeap heap, int32 object);
int32 StdTableOUnloadMethod(ObjHeap heap, int32 object);
int32 StdListboxOLoadMethod(ObjHeap heap, int32 object);
int32 StdGraphOLoadMethod(ObjHeap heap, int32 object);
int32 StdGraphOUnloadMethod(ObjHeap heap, int32 object);
int32 StdPictOLoadMethod(ObjHeap heap, int32 object);
int32 StdPictOUnloadMethod(ObjHeap heap, int32 object);
int32 ScaleOLoadMethod(ObjHeap heap, int32 object);
// A container's: its description, then its token and stored data (each a
// 'STRG' piece), then its picture; its unload gives back all four, whether
// or not it holds an object (objects/container.cpp).
int32 StdContOLoadMethod(ObjHeap heap, int32 object);
int32 StdContOUnloadMethod(ObjHeap heap, int32 object);
// The load method of the classes that keep no piece in this system (Annex,
// WizardData): nothing to fetch; returns 0.
int32 NoPieceOLoadMethod(ObjHeap heap, int32 object);

// Clears the words of a stored object that name pieces, for an object whose
// load method will not run, so that its unload frees nothing it did not
// load.
void ObjForgetPieces(ObjHeap heap, int32 object);

// ---- GetRect (slot 23) ----
//
// Each fills *r with the object's rectangle of the kind (ObjRectKind,
// objects/bounds.h) and returns 0.
int32 GrouperOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 DDOOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 StdBoolOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 StdKnobOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 StdRampOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 StdClustOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 SupCOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 FPDCOOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 CosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 BigMultiCosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 ScaleOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);
int32 AnnexOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind);

// ---- DrawSelection (slot 30) ----
//
// With flags bit 0x10 a control frames its selection rectangle (kind 3),
// moved by *where (v, h), with the current pen; without it, and for the
// classes that draw no selection, nothing. Each returns 0.
int32 DDOODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 StdBoolODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 StdNumODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 StdStringODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 StdGraphODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 StdListboxODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 FPDCOODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 CosmODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 ScaleODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 GrouperODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);
int32 ConPaneODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags);

// ---- Standardize (slot 1) ----
//
// Brings a loaded object's fields to this system's form (mode 0 for memory,
// 1 for storing). Stored panels are in that form already: none changes a
// byte, and each returns 0. The Ring's, the Knob's and the Front Panel's
// read the object's size in mode 0; the aggregates' and the other displays'
// end in the DataDisplayObject's. The List's and the descriptor objects'
// are the loader's (loader/standardize.h).
int32 GenericOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 OHExtOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 ConPaneOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 DCOOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 FPDCOOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 GrouperOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 DDOOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdNumOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdColorNumOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdSlideOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdRingOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdKnobOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 SupCOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 IndArrOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdClustOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdTableOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdListboxOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdGraphOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdPictOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 StdRefNumOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 TypeDefOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 ScaleOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 CosmOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 LabelOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 MultiLabelOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 BigMultiLabelOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 SelLabelOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 MultiCosmOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 BigMultiCosmOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 AnnexOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);
int32 WizardDataOStandardizeMethod(ObjHeap heap, int32 object, int32 mode);

// ---- Which class holds which ----

// The classes whose panel objects hold only a data display object's pieces:
// they load and unload with the DDO methods.
constexpr bool IsPlainDDOClass(DpID id) {
    switch (id) {
        case kClassDDO:
        case kClassBoolean:
        case kClassString:
        case kClassCluster:
        case kClassRefNum:
        case kClassPath:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassOleVariant: return true;
        default: return false;
    }
}

// The slot-1 method of each class that has one; the classes without (the
// link records, the print list, the intermediate-language records, the
// undo records and the instrument type record) keep their filler.
constexpr DPProc<kSlotStandardize> ObjStandardizeMethodOf(DpID id) {
    switch (id) {
        case kClassGenericObject: return GenericOStandardizeMethod;
        case kClassList:
        case kClassCrossList: return ListOStandardizeMethod;
        case kClassDataObject:
        case kClassTypeDescriptor: return DataObjOStandardizeMethod;
        case kClassObjHeapHdrExt: return OHExtOStandardizeMethod;
        case kClassConPane: return ConPaneOStandardizeMethod;
        case kClassDataController: return DCOOStandardizeMethod;
        case kClassFPDCO: return FPDCOOStandardizeMethod;
        case kClassGrouper: return GrouperOStandardizeMethod;
        case kClassDDO:
        case kClassBoolean:
        case kClassString:
        case kClassPath:
        case kClassUserItem:
        case kClassTag:
        case kClassOleVariant:
        case kClassContainer: return DDOOStandardizeMethod;
        case kClassNumeric:
        case kClassColorRamp: return StdNumOStandardizeMethod;
        case kClassColorBox: return StdColorNumOStandardizeMethod;
        case kClassSlide: return StdSlideOStandardizeMethod;
        case kClassRing: return StdRingOStandardizeMethod;
        case kClassKnob: return StdKnobOStandardizeMethod;
        case kClassFrontPanel: return SupCOStandardizeMethod;
        case kClassArray: return IndArrOStandardizeMethod;
        case kClassCluster: return StdClustOStandardizeMethod;
        case kClassTable: return StdTableOStandardizeMethod;
        case kClassListbox: return StdListboxOStandardizeMethod;
        case kClassGraph: return StdGraphOStandardizeMethod;
        case kClassPicture: return StdPictOStandardizeMethod;
        case kClassRefNum: return StdRefNumOStandardizeMethod;
        case kClassTypeDef: return TypeDefOStandardizeMethod;
        case kClassScale: return ScaleOStandardizeMethod;
        case kClassCosmetic: return CosmOStandardizeMethod;
        case kClassLabel: return LabelOStandardizeMethod;
        case kClassMultiLabel: return MultiLabelOStandardizeMethod;
        case kClassBigMultiLabel: return BigMultiLabelOStandardizeMethod;
        case kClassSelLabel: return SelLabelOStandardizeMethod;
        case kClassMultiCosmetic: return MultiCosmOStandardizeMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOStandardizeMethod;
        case kClassAnnex: return AnnexOStandardizeMethod;
        case kClassWizardData: return WizardDataOStandardizeMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotLoad> ObjLoadMethodOf(DpID id) {
    if (IsPlainDDOClass(id)) return DDOOLoadMethod;
    switch (id) {
        case kClassCosmetic: return CosmOLoadMethod;
        case kClassLabel:
        case kClassSelLabel: return LabelOLoadMethod;
        case kClassMultiCosmetic: return MultiCosmOLoadMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOLoadMethod;
        case kClassMultiLabel:
        case kClassBigMultiLabel: return MultiLabelOLoadMethod;
        case kClassFPDCO: return FPDCOOLoadMethod;
        case kClassFrontPanel: return SupCOLoadMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp: return StdNumOLoadMethod;
        case kClassRing: return StdRingOLoadMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOLoadMethod;
        case kClassArray: return IndArrOLoadMethod;
        case kClassTable: return StdTableOLoadMethod;
        case kClassListbox: return StdListboxOLoadMethod;
        case kClassGraph: return StdGraphOLoadMethod;
        case kClassPicture: return StdPictOLoadMethod;
        case kClassScale: return ScaleOLoadMethod;
        case kClassAnnex:
        case kClassWizardData: return NoPieceOLoadMethod;
        case kClassTag: return StdTagOLoadMethod;
        case kClassContainer: return StdContOLoadMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotUnload> ObjUnloadMethodOf(DpID id) {
    if (IsPlainDDOClass(id)) return DDOOUnloadMethod;
    switch (id) {
        case kClassCosmetic: return CosmOUnloadMethod;
        case kClassLabel:
        case kClassSelLabel: return LabelOUnloadMethod;
        case kClassMultiCosmetic: return MultiCosmOUnloadMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOUnloadMethod;
        case kClassMultiLabel:
        case kClassBigMultiLabel: return MultiLabelOUnloadMethod;
        case kClassFrontPanel: return SupCOUnloadMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp:
        case kClassRing:
        case kClassArray:
        case kClassListbox: return DDOOUnloadMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOUnloadMethod;
        case kClassTable: return StdTableOUnloadMethod;
        case kClassGraph: return StdGraphOUnloadMethod;
        case kClassPicture: return StdPictOUnloadMethod;
        case kClassTag: return DDOOUnloadMethod;
        case kClassContainer: return StdContOUnloadMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotGetRect> ObjGetRectMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic:
        case kClassLabel:
        case kClassMultiCosmetic:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel: return CosmOGetRectMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOGetRectMethod;
        case kClassFPDCO: return FPDCOOGetRectMethod;
        case kClassFrontPanel: return SupCOGetRectMethod;
        case kClassBoolean: return StdBoolOGetRectMethod;
        case kClassKnob: return StdKnobOGetRectMethod;
        case kClassColorRamp: return StdRampOGetRectMethod;
        case kClassCluster: return StdClustOGetRectMethod;
        case kClassScale: return ScaleOGetRectMethod;
        case kClassAnnex: return AnnexOGetRectMethod;
        case kClassGrouper: return GrouperOGetRectMethod;
        case kClassDDO:
        case kClassNumeric:
        case kClassString:
        case kClassArray:
        case kClassRefNum:
        case kClassColorBox:
        case kClassRing:
        case kClassSlide:
        case kClassPath:
        case kClassTable:
        case kClassGraph:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassListbox:
        case kClassTag:
        case kClassOleVariant:
        case kClassContainer: return DDOOGetRectMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotDrawSelection> ObjDrawSelectionMethodOf(DpID id) {
    switch (id) {
        case kClassDDO:
        case kClassArray:
        case kClassCluster:
        case kClassRefNum:
        case kClassPath:
        case kClassTable:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassOleVariant:
        case kClassContainer: return DDOODrawSelectionMethod;
        case kClassBoolean: return StdBoolODrawSelectionMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassRing:
        case kClassSlide:
        case kClassKnob:
        case kClassColorRamp: return StdNumODrawSelectionMethod;
        case kClassString:
        case kClassTag: return StdStringODrawSelectionMethod;
        case kClassGraph: return StdGraphODrawSelectionMethod;
        case kClassListbox: return StdListboxODrawSelectionMethod;
        case kClassFPDCO: return FPDCOODrawSelectionMethod;
        case kClassCosmetic:
        case kClassLabel:
        case kClassMultiCosmetic:
        case kClassBigMultiCosmetic:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel: return CosmODrawSelectionMethod;
        case kClassScale: return ScaleODrawSelectionMethod;
        case kClassGrouper: return GrouperODrawSelectionMethod;
        case kClassConPane: return ConPaneODrawSelectionMethod;
        default: return nullptr;
    }
}

// ---- Overlap (slot 21) and Invalidate (slot 22) ----
//
// Overlap (region, clip, mask): marks with mask (always kFPObjOverlapped)
// each object and part that something already in region covers within
// clip, or that is not opaque, and adds the visible leaves to region.
// Returns non-zero when the object or one of its parts is overlapped. The
// panel root's method ignores its arguments, recomputes the whole panel
// and its idle region, and returns 0. Invalidate (scope 0 the whole object,
// 1 the parts that show data, 2 the highlight ring) returns 0.
int32 SupCOOverlapMethod(ObjHeap heap, int32 root, void *region, const Rect *clip, int32 mask);
int32 CosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 MultiCosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 BigMultiCosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 LabelOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 ScaleOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 FPDCOOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 GrouperOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdClustOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 IndArrOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdTableOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdGraphOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdSlideOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdBoolOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);
int32 StdRingOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask);

int32 DDOOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 GrouperOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 StdNumOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 StdStringOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 StdListboxOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 CosmOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 ScaleOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 StdSlideOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 StdBoolOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 FPDCOOInvalidateMethod(ObjHeap heap, int32 object, int32 scope);
int32 ListOInvalidateMethod(ObjHeap heap, int32 list, int32 scope);
int32 CrossListOInvalidateMethod(ObjHeap heap, int32 list, int32 scope);

constexpr DPProc<kSlotOverlap> ObjOverlapMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic: return CosmOOverlapMethod;
        case kClassMultiCosmetic: return MultiCosmOOverlapMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOOverlapMethod;
        case kClassLabel:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel: return LabelOOverlapMethod;
        case kClassScale: return ScaleOOverlapMethod;
        case kClassFPDCO: return FPDCOOOverlapMethod;
        case kClassFrontPanel: return SupCOOverlapMethod;
        case kClassGrouper:
        case kClassDDO:
        case kClassNumeric:
        case kClassString:
        case kClassRefNum:
        case kClassColorBox:
        case kClassPath:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassColorRamp:
        case kClassListbox:
        case kClassTag:
        case kClassOleVariant:
        case kClassContainer: return GrouperOOverlapMethod;
        case kClassCluster: return StdClustOOverlapMethod;
        case kClassArray: return IndArrOOverlapMethod;
        case kClassTable: return StdTableOOverlapMethod;
        case kClassGraph: return StdGraphOOverlapMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOOverlapMethod;
        case kClassBoolean: return StdBoolOOverlapMethod;
        case kClassRing: return StdRingOOverlapMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotInvalidate> ObjInvalidateMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic:
        case kClassLabel:
        case kClassMultiCosmetic:
        case kClassBigMultiCosmetic:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel: return CosmOInvalidateMethod;
        case kClassScale: return ScaleOInvalidateMethod;
        case kClassDDO:
        case kClassArray:
        case kClassCluster:
        case kClassRefNum:
        case kClassPath:
        case kClassTable:
        case kClassGraph:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassOleVariant:
        case kClassContainer: return DDOOInvalidateMethod;
        case kClassGrouper: return GrouperOInvalidateMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassRing:
        case kClassColorRamp: return StdNumOInvalidateMethod;
        case kClassString:
        case kClassTag: return StdStringOInvalidateMethod;
        case kClassListbox: return StdListboxOInvalidateMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOInvalidateMethod;
        case kClassBoolean: return StdBoolOInvalidateMethod;
        case kClassFPDCO: return FPDCOOInvalidateMethod;
        case kClassList: return ListOInvalidateMethod;
        case kClassCrossList: return CrossListOInvalidateMethod;
        default: return nullptr;
    }
}

// ---- Size (slot 25) and Move (slot 26) ----
//
// Size (rectangle or null, part id): with a rectangle the object takes it;
// without one it lays itself out again around its part of the id (whose
// old rectangle is in gOldPartRect), or with part id 0 around its own
// content. Move shifts the object with everything drawn as part of it by
// the delta (v, h). Both change coordinates only, leave the object's old
// bounds in gOldPartRect (objects/move.h) and return 0, or the first
// nonzero result of a part or member, which stops them where they are.
int32 CosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 MultiCosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 BigMultiCosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 LabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 MultiLabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 BigMultiLabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 DDOOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 GrouperOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdNumOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdRefNumOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdStringOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdPathOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdContOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdPictOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 IndArrOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdListboxOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdRingOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdSlideOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdKnobOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);
int32 StdBoolOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID);

int32 CosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 MultiCosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 BigMultiCosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 LabelOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 BigMultiLabelOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 ScaleOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 GrouperOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdContOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdClustOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 IndArrOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdRefNumOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdSlideOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdGraphOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdPictOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 StdListboxOMoveMethod(ObjHeap heap, int32 object, const Point *delta);
int32 FPDCOOMoveMethod(ObjHeap heap, int32 object, const Point *delta);

// The Size methods of the scale and the graph are the upper layers'.
constexpr DPProc<kSlotSize> ObjSizeMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic: return CosmOSizeMethod;
        case kClassMultiCosmetic: return MultiCosmOSizeMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOSizeMethod;
        case kClassLabel:
        case kClassSelLabel: return LabelOSizeMethod;
        case kClassMultiLabel: return MultiLabelOSizeMethod;
        case kClassBigMultiLabel: return BigMultiLabelOSizeMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp: return StdNumOSizeMethod;
        case kClassRefNum: return StdRefNumOSizeMethod;
        case kClassString:
        case kClassTag: return StdStringOSizeMethod;
        case kClassPath: return StdPathOSizeMethod;
        case kClassContainer: return StdContOSizeMethod;
        case kClassPicture: return StdPictOSizeMethod;
        case kClassArray: return IndArrOSizeMethod;
        case kClassListbox: return StdListboxOSizeMethod;
        case kClassRing: return StdRingOSizeMethod;
        case kClassSlide: return StdSlideOSizeMethod;
        case kClassKnob: return StdKnobOSizeMethod;
        case kClassBoolean: return StdBoolOSizeMethod;
        case kClassUserItem:
        case kClassTypeDef:
        case kClassOleVariant:
        case kClassCluster:
        case kClassTable:
        case kClassDDO: return DDOOSizeMethod;
        case kClassGrouper: return GrouperOSizeMethod;
        default: return nullptr;
    }
}

constexpr DPProc<kSlotMove> ObjMoveMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic: return CosmOMoveMethod;
        case kClassMultiCosmetic: return MultiCosmOMoveMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOMoveMethod;
        case kClassLabel:
        case kClassMultiLabel:
        case kClassSelLabel: return LabelOMoveMethod;
        case kClassBigMultiLabel: return BigMultiLabelOMoveMethod;
        case kClassScale: return ScaleOMoveMethod;
        case kClassGrouper:
        case kClassDDO:
        case kClassBoolean:
        case kClassNumeric:
        case kClassString:
        case kClassColorBox:
        case kClassRing:
        case kClassPath:
        case kClassTable:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassColorRamp:
        case kClassTag:
        case kClassOleVariant: return GrouperOMoveMethod;
        case kClassContainer: return StdContOMoveMethod;
        case kClassCluster:
        case kClassFrontPanel: return StdClustOMoveMethod;
        case kClassArray: return IndArrOMoveMethod;
        case kClassRefNum: return StdRefNumOMoveMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOMoveMethod;
        case kClassGraph: return StdGraphOMoveMethod;
        case kClassPicture: return StdPictOMoveMethod;
        case kClassListbox: return StdListboxOMoveMethod;
        case kClassFPDCO: return FPDCOOMoveMethod;
        default: return nullptr;
    }
}

// ---- Copy (slot 27) ----
//
// (source heap, object, destination heap, delta, flags): the object's copy in
// the destination, with its parts and what it owns, moved by the delta
// (objects/copy.cpp). Called inside a scratch reservation of both heaps; an
// object already copied in it returns 0 at once, and the source's scratch
// word names the copy afterwards. Returns: 0; 2 when memory is short; the
// first error of a part's copy, an image or the copy record.
#define QB_COPY_METHOD(Name) int32 Name(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags);
QB_COPY_METHOD(CosmOCopyMethod)
QB_COPY_METHOD(LabelOCopyMethod)
QB_COPY_METHOD(MultiCosmOCopyMethod)
QB_COPY_METHOD(BigMultiCosmOCopyMethod)
QB_COPY_METHOD(MultiLabelOCopyMethod)
QB_COPY_METHOD(BigMultiLabelOCopyMethod)
QB_COPY_METHOD(AnnexOCopyMethod)
QB_COPY_METHOD(NothingCopiedOCopyMethod)
QB_COPY_METHOD(DCOOCopyMethod)
QB_COPY_METHOD(GrouperOCopyMethod)
QB_COPY_METHOD(ScaleOCopyMethod)
QB_COPY_METHOD(DDOOCopyMethod)
QB_COPY_METHOD(StdClustOCopyMethod)
QB_COPY_METHOD(IndArrOCopyMethod)
QB_COPY_METHOD(StdTableOCopyMethod)
QB_COPY_METHOD(StdListboxOCopyMethod)
QB_COPY_METHOD(StdNumOCopyMethod)
QB_COPY_METHOD(StdRingOCopyMethod)
QB_COPY_METHOD(StdSlideOCopyMethod)
QB_COPY_METHOD(StdPictOCopyMethod)
QB_COPY_METHOD(StdRefNumOCopyMethod)
QB_COPY_METHOD(StdGraphOCopyMethod)
QB_COPY_METHOD(TypeDefOCopyMethod)
QB_COPY_METHOD(StdContOCopyMethod)
#undef QB_COPY_METHOD

constexpr DPProc<kSlotCopy> ObjCopyMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic: return CosmOCopyMethod;
        case kClassLabel:
        case kClassSelLabel: return LabelOCopyMethod;
        case kClassMultiCosmetic: return MultiCosmOCopyMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOCopyMethod;
        case kClassMultiLabel: return MultiLabelOCopyMethod;
        case kClassBigMultiLabel: return BigMultiLabelOCopyMethod;
        case kClassAnnex: return AnnexOCopyMethod;
        case kClassWizardData:
        case kClassConPane: return NothingCopiedOCopyMethod;
        case kClassDataController:
        case kClassFPDCO: return DCOOCopyMethod;
        case kClassGrouper: return GrouperOCopyMethod;
        case kClassScale: return ScaleOCopyMethod;
        case kClassDDO:
        case kClassBoolean:
        case kClassString:
        case kClassPath:
        case kClassUserItem:
        case kClassTag:
        case kClassOleVariant: return DDOOCopyMethod;
        case kClassCluster:
        case kClassFrontPanel: return StdClustOCopyMethod;
        case kClassArray: return IndArrOCopyMethod;
        case kClassTable: return StdTableOCopyMethod;
        case kClassListbox: return StdListboxOCopyMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp: return StdNumOCopyMethod;
        case kClassRing: return StdRingOCopyMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOCopyMethod;
        case kClassPicture: return StdPictOCopyMethod;
        case kClassRefNum: return StdRefNumOCopyMethod;
        case kClassGraph: return StdGraphOCopyMethod;
        case kClassTypeDef: return TypeDefOCopyMethod;
        case kClassContainer: return StdContOCopyMethod;
        default: return nullptr;
    }
}

// ---- ColorChg (slot 19) ----
//
// (partID, part index, foreground, background, colour flags): a decoration
// or label takes the colours the flags name (0x100 foreground, 0x200
// background); a control is told that its part of the id and index changed
// and gives the parts that share its colours the same change
// (objects/colorchg.cpp). Each returns 0x100 when a colour changed, else 0.
int32 CosmOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 LabelOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 BigMultiCosmOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg,
                                  int32 flags);
int32 DDOOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 StdNumOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 IndArrOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 StdBoolOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 StdPictOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 StdListboxOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg,
                                int32 flags);
int32 RampOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg, int32 flags);
int32 StdGraphOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg,
                              int32 flags);
int32 StdSlideOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg,
                              int32 flags);
// A container's content area passes its new colours on to the object.
int32 StdContOColorChgMethod(ObjHeap heap, int32 object, int32 partID, int32 index, uint32 fg, uint32 bg,
                             int32 flags);

constexpr DPProc<kSlotColorChg> ObjColorChgMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic:
        case kClassMultiCosmetic: return CosmOColorChgMethod;
        case kClassLabel:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel: return LabelOColorChgMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOColorChgMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassRing: return StdNumOColorChgMethod;
        case kClassArray: return IndArrOColorChgMethod;
        case kClassBoolean: return StdBoolOColorChgMethod;
        case kClassPicture: return StdPictOColorChgMethod;
        case kClassListbox: return StdListboxOColorChgMethod;
        case kClassScale:
        case kClassColorRamp: return RampOColorChgMethod;
        case kClassGraph: return StdGraphOColorChgMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOColorChgMethod;
        case kClassFrontPanel:
        case kClassDDO:
        case kClassString:
        case kClassCluster:
        case kClassRefNum:
        case kClassPath:
        case kClassTable:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassTag:
        case kClassOleVariant: return DDOOColorChgMethod;
        case kClassContainer: return StdContOColorChgMethod;
        default: return nullptr;
    }
}

// ---- Blink (slot 48) ----
//
// (value, mode 44 normal or 45 blink). This layer's: the data display
// object's (objects/blink.cpp) and the no-op of the classes that never
// blink themselves; the controls' are the controls layer's, the graph's the
// graphs layer's. Each returns 0.
int32 DDOOBlinkMethod(ObjHeap heap, int32 object, const void *value, int32 mode);
int32 BlinkNoOpMethod(ObjHeap heap, int32 object, const void *value, int32 mode);

constexpr DPProc<kSlotBlink> ObjBlinkMethodOf(DpID id) {
    switch (id) {
        case kClassDDO:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef: return DDOOBlinkMethod;
        case kClassOleVariant:
        case kClassContainer: return BlinkNoOpMethod;
        default: return nullptr;
    }
}

// ---- PopUp (slot 44) ----
//
// The controls layer gives the panel classes theirs (controls/popup.cpp),
// the graphs layer the scale's and the graph's (graphs/scalemouse.cpp,
// graphs/stdgraph.cpp).
constexpr DPProc<kSlotPopUp> ObjPopUpMethodOf(DpID) { return nullptr; }

// ---- AllocDef (slot 55) ----
//
// Each appends the data-space entries the object needs and that it does
// not have yet (objects/allocdef.cpp), stores their offsets in the object,
// and sends the method on to the objects inside it; run between the
// builder's opening and closing (DoAllocDef). Each returns 0. The panel
// root has none to append: its method fails an internal check.
int32 SupCOAllocDefMethod(ObjHeap heap, int32 root);
int32 FPDCOOAllocDefMethod(ObjHeap heap, int32 dco);
int32 StdClustOAllocDefMethod(ObjHeap heap, int32 cluster);
int32 StdRefNumOAllocDefMethod(ObjHeap heap, int32 refnum);
int32 TypeDefOAllocDefMethod(ObjHeap heap, int32 typeDef);
int32 IndArrOAllocDefMethod(ObjHeap heap, int32 array);
int32 StdNumOAllocDefMethod(ObjHeap heap, int32 numeric);
int32 StdRingOAllocDefMethod(ObjHeap heap, int32 ring);
int32 ScaleOAllocDefMethod(ObjHeap heap, int32 scale);
int32 StdListboxOAllocDefMethod(ObjHeap heap, int32 listbox);
int32 StdTableOAllocDefMethod(ObjHeap heap, int32 table);

// Graphs get theirs with their own controls; until then their slot keeps
// the class table's filler.
constexpr DPProc<kSlotAllocDef> ObjAllocDefMethodOf(DpID id) {
    switch (id) {
        case kClassFrontPanel: return SupCOAllocDefMethod;
        case kClassFPDCO: return FPDCOOAllocDefMethod;
        case kClassCluster: return StdClustOAllocDefMethod;
        case kClassRefNum: return StdRefNumOAllocDefMethod;
        case kClassTypeDef: return TypeDefOAllocDefMethod;
        case kClassArray: return IndArrOAllocDefMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassSlide:
        case kClassKnob:
        case kClassColorRamp: return StdNumOAllocDefMethod;
        case kClassRing: return StdRingOAllocDefMethod;
        case kClassScale: return ScaleOAllocDefMethod;
        case kClassListbox: return StdListboxOAllocDefMethod;
        case kClassTable: return StdTableOAllocDefMethod;
        default: return nullptr;
    }
}

// ---- Realloc (slot 73) ----
//
// (heap, object, flag): record the data recipes that give the object its
// values after a copy or a type change (objects/realloc.cpp); flag 1 when
// the operate and default values are recorded too. Each returns 1 when it
// recorded a private list its owner should run, else 0; the controller's
// and the panel root's return 0 (the controller runs its list itself).
int32 FPDCOOReallocMethod(ObjHeap heap, int32 dco, int32 flag);
int32 SupCOReallocMethod(ObjHeap heap, int32 root, int32 flag);
int32 GrouperOReallocMethod(ObjHeap heap, int32 grouper, int32 flag);
int32 DDOOReallocMethod(ObjHeap heap, int32 object, int32 flag);
int32 ScaleOReallocMethod(ObjHeap heap, int32 scale, int32 flag);
int32 StdRefNumOReallocMethod(ObjHeap heap, int32 refnum, int32 flag);
int32 StdClustOReallocMethod(ObjHeap heap, int32 cluster, int32 flag);
int32 TypeDefOReallocMethod(ObjHeap heap, int32 typeDef, int32 flag);
int32 IndArrOReallocMethod(ObjHeap heap, int32 array, int32 flag);
int32 StdGraphOReallocMethod(ObjHeap heap, int32 graph, int32 flag);
int32 StdListboxOReallocMethod(ObjHeap heap, int32 listbox, int32 flag);
int32 StdTableOReallocMethod(ObjHeap heap, int32 table, int32 flag);
int32 StdNumOReallocMethod(ObjHeap heap, int32 numeric, int32 flag);

constexpr DPProc<kSlotRealloc> ObjReallocMethodOf(DpID id) {
    switch (id) {
        case kClassFPDCO: return FPDCOOReallocMethod;
        case kClassFrontPanel: return SupCOReallocMethod;
        case kClassGrouper: return GrouperOReallocMethod;
        case kClassDDO:
        case kClassBoolean:
        case kClassString:
        case kClassPath:
        case kClassPicture:
        case kClassUserItem:
        case kClassTag:
        case kClassOleVariant:
        case kClassContainer: return DDOOReallocMethod;
        case kClassScale: return ScaleOReallocMethod;
        case kClassRefNum: return StdRefNumOReallocMethod;
        case kClassCluster: return StdClustOReallocMethod;
        case kClassTypeDef: return TypeDefOReallocMethod;
        case kClassArray: return IndArrOReallocMethod;
        case kClassGraph: return StdGraphOReallocMethod;
        case kClassListbox: return StdListboxOReallocMethod;
        case kClassTable: return StdTableOReallocMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassRing:
        case kClassSlide:
        case kClassKnob:
        case kClassColorRamp: return StdNumOReallocMethod;
        default: return nullptr;
    }
}

// ---- Init (slot 5) ----
//
// Each builds a new object from script data (objects/init.h): origin points
// to the Point every script rectangle is relative to (a front-panel
// controller takes the offset of its display there instead), scriptID is -1
// for the next block of the script being played or the id of a resource.
// Returns: the object's offset (it may have moved); 0 when Init failed, the
// object and everything made for it then disposed of.
int32 CosmOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 LabelOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 MultiCosmOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 BigMultiCosmOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 MultiLabelOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 BigMultiLabelOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 DCOOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 FPDCOOInitMethod(ObjHeap heap, int32 object, const void *display, int32 scriptID);
int32 SupCOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 GrouperOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 StdBoolOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 StdNumOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 StdStringOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 StdRingOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 StdListboxOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
int32 WizardDataOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);
// The classes that only loaded panels and copies make: a broken invariant.
int32 NotByScriptOInitMethod(ObjHeap heap, int32 object, const void *origin, int32 scriptID);

constexpr DPProc<kSlotInit> ObjInitMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic: return CosmOInitMethod;
        case kClassLabel: return LabelOInitMethod;
        case kClassMultiCosmetic: return MultiCosmOInitMethod;
        case kClassBigMultiCosmetic: return BigMultiCosmOInitMethod;
        case kClassMultiLabel: return MultiLabelOInitMethod;
        case kClassBigMultiLabel: return BigMultiLabelOInitMethod;
        case kClassDataController: return DCOOInitMethod;
        case kClassFPDCO: return FPDCOOInitMethod;
        case kClassFrontPanel: return SupCOInitMethod;
        case kClassDDO:
        case kClassGrouper: return GrouperOInitMethod;
        case kClassBoolean: return StdBoolOInitMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp: return StdNumOInitMethod;
        case kClassString: return StdStringOInitMethod;
        case kClassRing: return StdRingOInitMethod;
        case kClassListbox: return StdListboxOInitMethod;
        case kClassWizardData: return WizardDataOInitMethod;
        case kClassAnnex:
        case kClassSelLabel:
        case kClassCluster:
        case kClassRefNum:
        case kClassArray:
        case kClassTable:
        case kClassSlide:
        case kClassKnob:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassTag:
        case kClassPath:
        case kClassScale:
        case kClassGraph:
        case kClassPicture:
        case kClassOleVariant:
        case kClassContainer: return NotByScriptOInitMethod;
        default: return nullptr;
    }
}

// ---- EditSelection (slot 29) and Reserve (slot 76) ----
//
// The container's (objects/container.cpp): opcode 55 sets up a loaded
// container's object, then the data display object's edit operation runs
// and the object hears of new bounds and captions. Reserve invalidates a
// container whose object draws itself; it returns 0.
struct ActionRec;
int32 StdContOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdContOReserveMethod(ObjHeap heap, int32 object, int32 reserved);

constexpr DPProc<kSlotReserve> ObjReserveMethodOf(DpID id) {
    return id == kClassContainer ? StdContOReserveMethod : nullptr;
}
