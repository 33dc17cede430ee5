// Comparison of type descriptors: the set of ways in which two types differ,
// which tells value conversion, the data manager and the VI server whether a
// value can be kept, converted or must be rebuilt; label comparison and the
// enumeration look-ups of value conversion.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// Difference bits of CompareTD; 0 means equal.
enum TDCompareBit : int32 {
    tdCmpRepresentation = 0x0001,  // compatible change: signedness, a type definition, refnum kind 0
    tdCmpStringFlavour = 0x0002,   // string kind 0x37 against another string kind
    tdCmpFamilyCode = 0x0008,      // code within a family, or a size code not fixed on both sides
    tdCmpNumeric = 0x0010,         // numeric precision, float or complex, enumeration on one side
    tdCmpRefnumClass = 0x0040,     // refnum class names differ
    tdCmpEnumItem = 0x0080,        // enumerations differ in a common item
    tdCmpIncompatible = 0x0100,    // different families or kinds
    tdCmpDimensions = 0x0200,      // arrays of different dimension counts
    tdCmpFixedSize = 0x0400,       // fixed size codes differ
    tdCmpUnit = 0x0800,            // physical units differ
    tdCmpElementCount = 0x1000,    // clusters, unions or connector panes of different counts
    tdCmpConnPane = 0x2000,        // connector-pane flags, pane word or terminal flags differ
    tdCmpRefnum = 0x4000,          // refnums differ in a way that matters
};

extern "C" {
// The difference bits between two descriptors that have passed the
// descriptor check; 0 when they describe the same type. The same address on
// both sides gives 0 without reading either.
int32 CompareTD(ConstTDPtr left, ConstTDPtr right);
// As CompareTD for the connector panes of VI refnums: the flag bytes of the
// panes are ignored and terminal flag words count only in bits 0x1100.
int32 CompareTDVIRefFunction(ConstTDPtr left, ConstTDPtr right);
// 0 when neither descriptor has a label or both labels are equal; 1 when only
// one has a label; 2 when the labels differ. An empty label counts as none.
int32 CompareTDName(ConstTDPtr left, ConstTDPtr right);
// 1 when two enumeration descriptors differ in one of the items both have
// (the first min(count) items), else 0.
int32 EnumConflict(ConstTDPtr left, ConstTDPtr right);
// The index of the enumeration's item equal to item, -1 when none.
int32 LookupEnum(ConstPStr item, ConstTDPtr enumTD);
}
