// Basic types shared by every manager: fixed-size integers, MgErr, handles,
// pointers, Pascal strings and the 4-byte handle slot. Every other header of
// the system includes this one first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;
typedef float float32;
typedef double float64;

// Every operation that can fail returns an MgErr; 0 (mgNoErr, qberrors.h)
// means success.
typedef int32 MgErr;

// A relocatable block is reached through its master pointer: a handle is the
// address of the master pointer, and the master pointer holds the address of
// the block's first data byte.
typedef uint8 *UPtr;
typedef UPtr *UHandle;
typedef UHandle AZHandle;
typedef UHandle DSHandle;
typedef UPtr AZPtr;
typedef UPtr DSPtr;

// Pascal string: a length byte followed by up to 255 bytes.
typedef uint8 *PStr;
typedef const uint8 *ConstPStr;
// NUL-terminated string, used at operating-system and library boundaries.
typedef char *CStr;
typedef const char *ConstCStr;

// Long string: an int32 length and the bytes, no terminator; normally the
// contents of a handle.
struct LStr {
    int32 cnt;
    uint8 str[1];
};
typedef LStr *LStrPtr;
typedef LStr **LStrHandle;

// Four-character codes are 32-bit values written as four characters, first
// character in the most significant byte.
constexpr uint32 FourCC(const char (&s)[5]) {
    return (uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) |
           (uint32(uint8(s[2])) << 8) | uint32(uint8(s[3]));
}

// Reports a value at or above 4 GiB stored into a handle slot as a broken
// invariant (the memory manager's DBAssert; platform/qbmemory.cpp).
extern "C" void ReportHandleSlotOverflow(uintptr_t value);

// Master pointers live below 4 GiB, so a handle fits in 32 bits. Typed data
// and in-memory records that reserve 4 bytes for a handle keep it in a
// HandleSlot (native byte order). Raw pointers never go into a slot: where
// assertions are compiled in, storing a value at or above 4 GiB (which would
// lose its upper bits) is reported as a broken invariant.
struct HandleSlot {
    uint32 value;
    HandleSlot() = default;
    HandleSlot(UHandle h) : value(HandleToSlotValue(h)) {}
    HandleSlot &operator=(UHandle h) {
        value = HandleToSlotValue(h);
        return *this;
    }
    operator UHandle() const { return SlotValueToHandle(value); }
    UHandle get() const { return SlotValueToHandle(value); }

    static uint32 HandleToSlotValue(UHandle h) {
        uintptr_t v = reinterpret_cast<uintptr_t>(h);
#ifndef NDEBUG
        if (v > UINT32_MAX) ReportHandleSlotOverflow(v);
#endif
        return static_cast<uint32>(v);
    }
    static UHandle SlotValueToHandle(uint32 v) {
        return reinterpret_cast<UHandle>(static_cast<uintptr_t>(v));
    }
};
static_assert(sizeof(HandleSlot) == 4 && alignof(HandleSlot) == 4);

// Length and text of a Pascal string.
inline int32 PStrLen(ConstPStr s) { return s ? s[0] : 0; }
inline const uint8 *PStrBuf(ConstPStr s) { return s + 1; }

// Pascal string literal: PSTR("abc") yields the bytes {3,'a','b','c'}.
template <size_t N>
struct PStrLiteral {
    uint8 bytes[N];
    constexpr PStrLiteral(const char (&s)[N]) : bytes{} {
        static_assert(N - 1 <= 255, "Pascal string literal too long");
        bytes[0] = static_cast<uint8>(N - 1);
        for (size_t i = 0; i + 1 < N; i++) bytes[i + 1] = static_cast<uint8>(s[i]);
    }
};
template <PStrLiteral L>
constexpr const uint8 *operator""_ps() {
    return L.bytes;
}
