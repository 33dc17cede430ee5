// Old-form types and values: earlier versions stored booleans as 16-bit
// words (code 0x20; arrays of them packed in flattened data) and string-like
// descriptors (0x30, 0x32, 0x33, 0x37) without the int32 size code after the
// code word. These routines tell the forms apart and convert descriptors and
// flattened values between them. Used by external code, the VI server and
// the readers of old files.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// A type string is a DS handle holding an int16 array: an int32 count of
// 16-bit words, then that many native words whose values are the big-endian
// words of one descriptor. Its data counterpart is a DS string handle
// holding the flattened value.

// Form classes of TDFormClass.
enum TDFormClassCode : int32 {
    tdFormNeither = 0,    // nothing in it differs between the forms
    tdFormOld = 1,        // an 0x20 boolean or a string-like descriptor without size code
    tdFormCurrent = 2,    // an 0x21 boolean, a type definition, a refnum of kind 7..10,
                          // or a string-like descriptor with size code
    tdFormUndecided = 3,  // string-like descriptors whose layout cannot be told
    tdFormMalformed = 4,
};

extern "C" {

// Converts the type string typeIn and the flattened value dataIn between the
// forms: to the old form when toOld is non-zero, else to the current form.
// Either output may be null (only the type, or only the data, is wanted);
// with both null nothing is done. A type with nothing to convert (no
// boolean, no string-like descriptor) is copied unchanged with its data.
// Returns: mgNoErr; mgErrArg (1) for missing or short inputs, a word count
// or length that does not fit its handle, data without a type, a malformed
// descriptor, a type already in the target form, or data that does not
// read as the type; mgErrMemFull (2); the error of a handle resize.
// Side effects: on any error the outputs may hold partial results that the
// caller discards.
MgErr ConvertTDAndData(UHandle typeIn, UHandle typeOut, UHandle dataIn, UHandle dataOut, int32 toOld);
// Whether the string-like descriptors inside td are in the old layout: 1
// old, 0 current (or none), -1 cannot tell (also for a size that fits
// neither layout). Arrays, wrappers, refnums of kind 1 and type
// definitions are looked through; a cluster, union or connector pane gives
// 1 as soon as an element does, else -1 when one did, else its last
// element's answer.
int32 HasOldStrings(ConstTDPtr td);
// Removes (direction 1) or inserts (direction 0) the size codes of the
// string-like descriptors of the type string h (null: nothing).
// Returns: mgNoErr; mgErrArg for a word count that does not fit the handle,
// a malformed descriptor, a string-like descriptor too short to lose a size
// code, or a result too large for a descriptor; the resize error (the
// handle then unchanged).
// Side effects: the handle and its word count change by 4 bytes (2 words)
// per string-like descriptor.
MgErr MutateFlattenedStringTD(UHandle h, int32 direction);
// Gives every string-like descriptor of the descriptor held in the AZ
// handle tm (a type map) the size code -1, growing the handle and the size
// words of the descriptors around each by 4 bytes per string.
// Returns: mgNoErr; mgErrArg for a null or malformed handle, or a result
// too large for a descriptor; the resize error (the handle then unchanged).
MgErr MutateStringTDsInTM(UHandle tm);
// The number of string-like descriptors inside the descriptor at td, of
// which avail bytes may be read (arrays, clusters, unions, connector panes,
// wrappers, refnums of kind 1 and type definitions are looked into).
// Returns -1 when the descriptor is malformed.
int32 CountStringTDs(ConstTDPtr td, int32 avail);
// The form class (TDFormClassCode) of the descriptor at td, of which avail
// bytes may be read.
int32 TDFormClass(ConstTDPtr td, int32 avail);
}
