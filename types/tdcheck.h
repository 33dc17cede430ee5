// The one check of a type descriptor against its bytes. Descriptors come from
// files and peers; every descriptor that a walker of types/typedesc.h is
// given has passed this check first (the type heap checks what it loads, the
// readers of flattened types check what they read).
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// The deepest nesting of descriptors inside descriptors that the check lets
// through; the walkers recurse once per level.
constexpr int32 kTDMaxDepth = 64;

extern "C" {
// Checks that td, of which avail bytes may be read, starts with one
// well-formed descriptor: a size word that is even, at least 4 and within
// avail; a known type code; counts, size codes, item and name strings and the
// label inside the descriptor; nested descriptors that are themselves well
// formed and tile their parent's content exactly; no nesting deeper than
// kTDMaxDepth; and nothing a walker would take for a broken invariant (a
// variant of a kind other than 1, a connector pane where data is laid out, a
// label on a code that carries none, a class name of kind 7 that is empty or
// starts with a zero byte, a value too large for an int32 size).
// Bytes past the size word's end are not read.
// Returns: mgNoErr; mgErrArg for a null td, or when the bytes are not one
// well-formed descriptor.
MgErr TDCheck(const void *td, int32 avail);
// TDCheck of a VI's data-space type, which lies at the start of a handle of
// avail bytes: a cluster whose size word is read in its long form
// (DSTypeSize: up to kDSTypeMaxSizeWord, or kDSTypeSizeInHandle for avail);
// every descriptor inside it is checked as TDCheck does, with the usual
// limit on its size.
// Returns: mgNoErr; mgErrArg for a null td, or when the bytes are not one
// well-formed cluster.
MgErr TDCheckDSType(const void *td, int32 avail);
}
