// The records that compiled code passes to the run-time library's string,
// formatting, scanning and spreadsheet routines. They are native records with
// pointer-sized words, laid out by compiled code; the clump header carries the
// same layout for clump sources.
#pragma once

#include <cstddef>

#include "platform/manager.h"
#include "platform/qbnet.h"
#include "platform/qbpath.h"

struct PostedEvt;
struct QE;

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

// The parameter records of posted requests (runtime/posted.h): the words
// before the handle belong to compiled code. A null string handle means not
// given.

// Kind 0, the file dialog.
struct FileDialogParams {
    intptr_t code[3];
    PostedEvt **handle;
    FPath startPath;        // in, may be null
    FPath result;           // out: the chosen path, else not-a-path
    LStrHandle defaultName;
    LStrHandle pattern;     // shown as an extra entry of the type list
    UHandle datalogTDBase;  // null: no datalog filter
    int32 datalogTDOffset;
    LStrHandle prompt;
    int16 mode;             // 0..8
    uint8 exists;           // out: 1 when the chosen path exists
    int32 err;              // out: 0, 43 cancelled, or the error
};

// Kind 1, the one-button alert; nothing is returned.
struct OneButtonAlertParams {
    intptr_t code[3];
    PostedEvt **handle;
    LStrHandle message;
    LStrHandle button;      // null: the alert's own
};

// Kind 2, the two-button alert.
struct TwoButtonAlertParams {
    intptr_t code[3];
    PostedEvt **handle;
    LStrHandle message;
    LStrHandle button1;
    LStrHandle button2;     // null: the alert's own
    uint8 *answer;          // out: 1 when button 1 was chosen, else 0
};

// Kind 8, whether an old datalog may be converted.
struct DatalogConvertParams {
    intptr_t code[3];
    PostedEvt **handle;
    FPath path;
    intptr_t reserved;      // must be 0
    int32 convert;          // out: non-zero when the user chose to convert
};

// The argument record of FPReadConvert.
struct FPReadConvertRec {
    uint32 refnum;
    UHandle refTDBase;
    int32 refTDOffset;
    int16 posMode;
    int32 posOffset;
    UHandle dataTDBase;     // null: a text read
    int32 dataTDOffset;
    int32 convertEOL;
};

// The wait record of a TCP node, in the calling VI's data space. io is, for
// a read, the string handle that receives the data; for a write, the address
// of the int32 byte count (in: to write, out: written); for a wait on a
// listener, the address of the int32 connection out.
struct TCPWaitRec {
    QE *qe;                 // the suspended clump's element; null: none waits
    MgErr err;              // the operation's error, stored by completions
    NCRefnum connection;    // the connection used, or made
    void *io;
    int16 *remotePort;      // wait on a listener: the peer's port out, or null
    LStrHandle remoteAddress;  // wait on a listener: the peer's address, or null
    NCRefnum listener;      // wait on a listener: the listener
    int32 *timeout;         // wait on a listener: milliseconds, null for none
    int32 hostName;         // non-zero: the peer as a host name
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
