// Data views: the 4-byte pointer words of typed data (C and Pascal string
// pointers, the first word of a string view and of a sub-array view) never
// hold an address on this machine. They hold the id of a view, a (handle,
// byte offset) pair kept in a small registry: the view follows its handle
// when the handle's block moves, the same pair always gets the same id, and
// an id whose handle is gone reads as the null view and its entry is reused.
// Id 0 is the null view.
#pragma once

#include "platform/manager.h"

typedef uint32 DataViewId;
constexpr DataViewId kNullDataView = 0;

extern "C" {
// The id of the view of byte offset offset inside h's block.
// Returns: kNullDataView for a null handle, or when the registry cannot
// grow (memory full).
DataViewId DataViewFor(UHandle h, int32 offset);
// The address the view names now (*h + offset); null for kNullDataView and
// for an id whose handle is gone.
UPtr DataViewAddress(DataViewId id);
// The view's handle and offset (either output may be null).
// Returns: true for a live view; false (outputs cleared) for kNullDataView
// and stale ids.
bool DataViewGet(DataViewId id, UHandle *h, int32 *offset);
}
