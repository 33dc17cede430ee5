// Shared by the tests of the real numeric primitives: the routine of an
// operation in one precision through its slot, results compared bit for bit
// (any NaN matching any NaN), and extended operands kept at an address that
// is 8- but not 16-aligned, as in a data space.
#pragma once

#include <math.h>

#include <cstring>
#include <string>

#include "platform/extended.h"
#include "tests/runtime/rtslot.h"

namespace realtest {

template <typename T>
const char *Letter();
template <>
inline const char *Letter<float32>() { return "S"; }
template <>
inline const char *Letter<float64>() { return "D"; }
template <>
inline const char *Letter<floatExt>() { return "X"; }

template <typename T>
using Binary = void(const T *, const T *, T *);
template <typename T>
using QRem = void(const T *, const T *, T *, T *);
template <typename T>
using Scale = void(const T *, const int32 *, T *);
template <typename T>
using ValueTest = int32(const T *);
template <typename T>
using Compare = int32(const T *, const T *);

// The routine "RTf" + op + the precision letter of T, through its slot.
template <typename F, typename T>
F *Routine(const std::string &op) {
    return RTSlot<F>(("RTf" + op + Letter<T>()).c_str());
}

inline bool IsNaN(float32 x) { return x != x; }
inline bool IsNaN(float64 x) { return x != x; }
inline bool IsNaN(floatExt x) { return x != x; }

// Both NaN, or the same bits (so +0 and -0 differ).
template <typename T>
bool Same(T got, T want) {
    if (IsNaN(got) || IsNaN(want)) return IsNaN(got) && IsNaN(want);
    return memcmp(&got, &want, sizeof got) == 0;
}

// An extended value's two words, for failure messages.
inline std::string Bits(floatExt x) {
    char buf[40];
    snprintf(buf, sizeof buf, "%016llx %016llx", (unsigned long long)ExtHighBits(x),
             (unsigned long long)ExtLowBits(x));
    return buf;
}
inline std::string Show(float32 x) { return std::to_string(x); }
inline std::string Show(float64 x) {
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}
inline std::string Show(floatExt x) { return Bits(x); }

// Cells of 16 bytes at 8 mod 16, as a data space places extended values: a
// routine that dereferenced a floatExt pointer with aligned loads would
// fault here. Any precision's values may live in them.
template <int32 N>
struct Cells {
    alignas(16) uint8 bytes[8 + 16 * N];
    template <typename T = floatExt>
    T *at(int32 i) {
        return reinterpret_cast<T *>(bytes + 8 + 16 * i);
    }
    template <typename T = floatExt>
    T get(int32 i) const {
        T v;
        memcpy(&v, bytes + 8 + 16 * i, sizeof v);
        return v;
    }
    template <typename T>
    void set(int32 i, T v) {
        memcpy(bytes + 8 + 16 * i, &v, sizeof v);
    }
};

}  // namespace realtest
