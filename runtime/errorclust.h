// The error cluster that the I/O primitives return and the routines that
// fill it, and the call chain of a running VI (its name and its callers'),
// for compiled code through the run-time table and for external code.
#pragma once

#include <cstddef>

#include "exec/execrecords.h"
#include "platform/manager.h"

// The error cluster as typed data holds it.
struct ErrorIOClust {
    uint8 status;  // 1 = error
    uint8 pad[3];
    int32 code;
    HandleSlot source;  // DS string handle: the failing operation's text
};
static_assert(sizeof(ErrorIOClust) == 12 && offsetof(ErrorIOClust, code) == 4 &&
              offsetof(ErrorIOClust, source) == 8);

// Source kinds of SetErrorIOClust.
constexpr int32 kErrSrcLStrHandle = 0x30;
constexpr int32 kErrSrcCStr = 0x34;
constexpr int32 kErrSrcPStr = 0x35;

extern "C" {
// Fills the cluster: status 1 when status is non-zero, else 0; the code; the
// source text of the kind (a string handle, a C string or a Pascal string;
// none for a null source or another kind), followed, when ds is given and
// its call chain can be taken, by " in " and the chain ("A->B->C", the
// running VI first). The source handle is made when the slot is null.
// Returns: mgNoErr; mgErrMemFull when the source handle cannot hold the
// text: it then keeps its size and holds as much of the new text as fits,
// with that length.
MgErr SetErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, int32 sourceKind, const void *source,
                      DataSpace *ds);
// SetErrorIOClust with item 1 of the application's 'STR#' strID as the
// source (none when the list or item is missing).
MgErr SetErrorIOClustFromRsrc(ErrorIOClust *clust, int32 status, int32 code, int32 strID, DataSpace *ds);
// As SetErrorIOClustFromRsrc, the item followed, for an argument above 0,
// by " (arg <argument>)"; the text stays within 255 bytes.
MgErr SetErrorIOClustWithArg(ErrorIOClust *clust, int32 status, int32 code, int32 strID, int32 arg,
                             DataSpace *ds);
// SetErrorIOClust with an empty source.
MgErr SetOLEVariantErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, intptr_t unused, DataSpace *ds);

// Fills the 1-D string array `array` (a DS handle {int32 count, string
// handle slots}) with the names of ds's VI and its callers up to the
// top-level VI; *count and *total (each may be null) get the number of
// names and the sum of their lengths. Element handles are reused or made.
// Returns: mgNoErr; 1 (mgErrArg, *count 0) when ds or the array is missing,
// the caller does not run inside the engine, or its context does not run ds;
// the memory error of sizing the array or an element.
MgErr GetCallChain(DataSpace *ds, UHandle array, int32 *count, int32 *total);
// GetCallChain for the data space that the calling thread's context runs.
// Returns: as GetCallChain; 1 when the caller does not run in the engine.
MgErr CallChain(UHandle array);
}
