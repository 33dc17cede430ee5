// For the graphs layer's cursor tests: the records of a graph's cursor
// array (privateData: the graph's private-data offset) and their fields.
#pragma once

#include <cstring>

#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "platform/qberrors.h"
#include "types/datamgr.h"

// Cursor i's record; null past the count.
inline UPtr CursorRec(ObjHeap heap, int32 privateData, int32 i) {
    int32 n = 0;
    UPtr first = GetFirstCursorPtr(heap, privateData, &n);
    return first && i < n ? first + i * CursorRecordSize() : nullptr;
}
template <typename T>
void PutCursorField(UPtr rec, int32 field, T v) {
    std::memcpy(rec + CursorFieldOffset(field), &v, sizeof v);
}
template <typename T>
T GetCursorField(const uint8 *rec, int32 field) {
    T v;
    std::memcpy(&v, rec + CursorFieldOffset(field), sizeof v);
    return v;
}

// Makes the graph's cursor array (privateData: the graph's private-data
// offset) n new records long. Returns: mgNoErr; mgErrArg without private
// data; the resize's error.
inline MgErr SetCursorCount(ObjHeap heap, int32 privateData, int32 n) {
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(heap, &td, privateData);
    if (!slot) return mgErrArg;
    if (MgErr err = SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, n)) return err;
    std::memcpy(*LoadHandleSlot(GetCursorArrayPtr(heap, nullptr, privateData)), &n, 4);
    return mgNoErr;
}
