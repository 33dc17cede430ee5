// For the graphs layer's cursor tests: the records of a graph's cursor
// array (privateData: the graph's private-data offset) and their fields.
#pragma once

#include <cstring>

#include "graphs/graph.h"
#include "graphs/graphcrs.h"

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
