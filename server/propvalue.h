// Reading and writing the values of properties in their typed storage: the
// 4-byte handle slots of strings, paths and arrays, booleans, 32-bit numbers
// and enumerations, and the "Rectangle" and "Point" clusters. Every value
// read from storage (a set) is checked before use. Inside the server only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"

// Booleans are one byte; numbers and enumerations of the class table four.
inline void PutBool(void *storage, bool value) { *static_cast<uint8 *>(storage) = value ? 1 : 0; }
inline bool GetBool(const void *storage) { return *static_cast<const uint8 *>(storage) != 0; }
inline void PutI32(void *storage, int32 value) { memcpy(storage, &value, sizeof value); }
inline int32 GetI32(const void *storage) {
    int32 v;
    memcpy(&v, storage, sizeof v);
    return v;
}

// The "Rectangle" cluster {left, top, right, bottom} and the "Point"
// cluster {horizontal, vertical}, int16 each.
void PutRect(void *storage, const Rect &r);
Rect GetRect(const void *storage);
void PutPoint(void *storage, Point p);
Point GetPoint(const void *storage);

// Stores bytes as the string in the slot. Returns: mgNoErr; mgErrMemFull.
MgErr PutString(void *slot, const uint8 *bytes, int32 length);
inline MgErr PutPString(void *slot, ConstPStr s) { return PutString(slot, s ? s + 1 : nullptr, s ? s[0] : 0); }
// The string in the slot (empty for none).
std::string GetString(const void *slot);
// Stores a copy of the path (null: the empty path) in the path slot.
// Returns: mgNoErr; mgErrMemFull; mgErrArg for a value that is no path.
MgErr PutPath(void *slot, FPath path);
// The path in the slot when it is a path (absolute, relative or not a
// path); null for anything else.
FPath GetPath(const void *slot);
// Stores the strings as the array of strings in the slot.
// Returns: mgNoErr; mgErrMemFull (the slot's array may be cut short).
MgErr PutStrings(void *slot, const std::vector<std::string> &strings);
// The strings of the array in the slot; false when the array's count does
// not agree with its handle (nothing is read past its end).
bool GetStrings(const void *slot, std::vector<std::string> *strings);
