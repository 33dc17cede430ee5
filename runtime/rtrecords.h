// The records that compiled code passes to the run-time library's string,
// formatting, scanning and spreadsheet routines. They are native records with
// pointer-sized words, laid out by compiled code; the clump header carries the
// same layout for clump sources.
#pragma once

#include <cstddef>

#include "platform/manager.h"

extern "C" {

// One value of a format or scan node: its type descriptor and its data (a
// string or path value is the address of its handle).
struct FormatArg {
    const uint8 *td;
    void *data;
};

// The argument record of the format and scan nodes and of CheckFormatString:
// the error index (0, or the 1-based number of the conversion or value at
// fault), then one FormatArg per value; compiled code lays out as many as
// the node has values.
struct FormatArgList {
    int32 errIndex;
    FormatArg arg[1];
};

// A one-dimensional array or array subset of string handles: the first
// element (a 4-byte string handle slot), the element count and the byte
// stride between elements.
struct StridedStrList {
    const void *first;
    int32 count;
    int32 stride;
};

// One dimension of an array view: element count and byte stride.
struct ArrayViewDim {
    int32 count;
    int32 stride;
};

// An array or array subset handed to ArrayToTable: the first element, then
// one ArrayViewDim per dimension, outermost first (as many as the array type
// has dimensions).
struct ArrayView {
    uint8 *first;
    ArrayViewDim dim[1];
};

}  // extern "C"

// The value pair i of list (compiled code lays out more pairs than the
// declared one).
inline FormatArg *FormatArgAt(FormatArgList *list, int32 i) {
    return reinterpret_cast<FormatArg *>(reinterpret_cast<uint8 *>(list) + offsetof(FormatArgList, arg)) + i;
}
// Dimension d of view.
inline ArrayViewDim *ArrayViewDimAt(ArrayView *view, int32 d) {
    return reinterpret_cast<ArrayViewDim *>(reinterpret_cast<uint8 *>(view) + offsetof(ArrayView, dim)) + d;
}
