// Where a panel object's value lies: the type-ID accessors (slot 35), the
// data-pointer methods (slot 41) of the classes this layer serves, the
// address of a cluster element's and an array element's data, and the
// registration of the owner and data-pointer services the type layer asks
// for. Used by the displays, the editors and the type layer's data-space
// routines.
#pragma once

#include "objects/dispatch.h"
#include "types/typedesc.h"

// ---- Slot 35 ----

// The type ID stored in a data controller (classes 17, 18) or a data display
// object (class 77 and below).
int32 DCOOGetDataTypeMethod(ObjHeap heap, int32 object);
int32 DDOOGetDataTypeMethod(ObjHeap heap, int32 object);

// ---- Slot 41 ----
//
// (heap, object, asking part, which, out): the value asked for on behalf of
// the asking part (an object that is a part of this one; 0 for the object
// itself); which 0 the operate value, 1 the default value, 2 the operate
// value with the private copy as fall-back. Without an out slot each returns
// the value's address; with one it stores the data space there and returns
// the value's byte offset in it (as an address-sized number). Null when the
// part has no data; the out slot is then cleared.
void *FPDCOODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *DDOODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *GrouperODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *StdNumODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
// A Boolean's text (part 22) gets the value's truth in a 16-bit word shared
// by all Booleans (the address of that word; no out slot).
void *StdBoolODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
// A ring's texts and pictures (parts 12, 14) get the value as u16 in a word
// shared by all rings (the address of that word; no out slot).
void *StdRingODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *StdRampODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *StdSlideODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
// A tag's text (part 11) gets the tag object's own value word in the panel
// heap (with an out slot: the heap and the word's offset in it).
void *StdTagODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *StdClustODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
void *StdRefNumODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
// An array: for its element display (or anything inside it) the element of
// the cell it stands on, grown into when which is 0; the default element
// beyond the data for which 1, or 2 without an element. For an index
// display (one of its own parts) that dimension's first shown index.
void *IndArrODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);
// A variant: for its frame (part 9, no out slot) the address of the value
// its owner locates as a data space and an offset in it; otherwise as a
// data display object.
void *OleVariantODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out);

// The slot-41 method this layer gives a class; null for the classes whose
// method is another layer's or not built (Graph/Chart, Table, Scale).
constexpr DPProc<kSlotDataPtr> ObjDataPtrMethodOf(DpID id) {
    switch (id) {
        case kClassFPDCO: return FPDCOODataPtrMethod;
        case kClassDDO:
        case kClassString:
        case kClassPath:
        case kClassPicture:
        case kClassUserItem:
        case kClassTypeDef:
        case kClassListbox:
        case kClassContainer: return DDOODataPtrMethod;
        case kClassGrouper: return GrouperODataPtrMethod;
        case kClassNumeric:
        case kClassColorBox: return StdNumODataPtrMethod;
        case kClassBoolean: return StdBoolODataPtrMethod;
        case kClassRing: return StdRingODataPtrMethod;
        case kClassColorRamp: return StdRampODataPtrMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideODataPtrMethod;
        case kClassTag: return StdTagODataPtrMethod;
        case kClassCluster: return StdClustODataPtrMethod;
        case kClassRefNum: return StdRefNumODataPtrMethod;
        case kClassArray: return IndArrODataPtrMethod;
        case kClassOleVariant: return OleVariantODataPtrMethod;
        default: return nullptr;
    }
}
// The slot-35 method of a class that has one: the controllers' or the data
// display objects'.
constexpr DPProc<kSlotGetDataType> ObjGetDataTypeMethodOf(DpID id) {
    return id == kClassDataController || id == kClassFPDCO ? DCOOGetDataTypeMethod : DDOOGetDataTypeMethod;
}

extern "C" {
// The address of element's data inside the cluster value at data; *outTD
// (when given) becomes the element's descriptor. Returns null for no data,
// an element that is not in the cluster's element list, or a cluster whose
// type names no such element.
UPtr ClustEltDataPtr(ObjHeap heap, int32 cluster, int32 element, UPtr data, ConstTDPtr *outTD);
// The address of the element the array control's element display shows,
// inside the array whose handle lies at handleAddr. An element beyond the
// array's end gives null, unless grow is set and the dimension is of
// variable size: the array then grows to it (new elements copies of the
// control's default element) and the control is marked for a redraw (flag
// 0x10000).
// Returns null also for a negative index, a damaged handle, an index record
// shorter than the dimensions, a missing private entry or no memory.
UPtr EltDataPtr(ObjHeap heap, int32 array, const void *handleAddr, int32 grow);
// The array control's default element in its private data; null without
// one.
const void *ArrayPrivateDefault(ObjHeap heap, int32 array);
}

// Registers this layer's owner and data-pointer services with the type
// layer (DSSetHost).
void ObjInstallDSHost(void);
