// Big-endian field types for records that are stored images (resource maps,
// object heaps, type descriptors, flattened data). A stored record is a plain
// struct of these fields: alignment 1, the stored size and offsets, and every
// access loads or stores the bytes in big-endian order at any address.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/extended.h"
#include "platform/manager.h"

namespace bigendian_detail {

// The unsigned integer of the same width as T, which carries T's bits while
// they are swapped.
template <size_t N>
struct UIntOfSize;
template <>
struct UIntOfSize<2> {
    typedef uint16 type;
    static type Swap(type v) { return __builtin_bswap16(v); }
};
template <>
struct UIntOfSize<4> {
    typedef uint32 type;
    static type Swap(type v) { return __builtin_bswap32(v); }
};
template <>
struct UIntOfSize<8> {
    typedef uint64 type;
    static type Swap(type v) { return __builtin_bswap64(v); }
};
template <>
struct UIntOfSize<16> {
    typedef unsigned __int128 type;
    static type Swap(type v) {
        return (type(__builtin_bswap64(uint64(v))) << 64) | __builtin_bswap64(uint64(v >> 64));
    }
};

static_assert(std::endian::native == std::endian::little,
              "stored images are swapped on load and store; this build assumes a little-endian host");

}  // namespace bigendian_detail

// A value of type T kept as sizeof(T) big-endian bytes. It converts to and
// from T implicitly, so code reads and writes such a field like a native one.
template <typename T>
class BigEndian {
    static_assert(std::is_trivially_copyable_v<T>);
    typedef bigendian_detail::UIntOfSize<sizeof(T)> Bits;

public:
    BigEndian() = default;
    BigEndian(T v) { Store(v); }
    BigEndian &operator=(T v) {
        Store(v);
        return *this;
    }
    operator T() const { return Load(); }
    T get() const { return Load(); }

    // Integer arithmetic wraps like the stored width (no signed overflow).
    BigEndian &operator+=(T v) { return *this = Wrap(Load(), v, [](auto a, auto b) { return a + b; }); }
    BigEndian &operator-=(T v) { return *this = Wrap(Load(), v, [](auto a, auto b) { return a - b; }); }
    BigEndian &operator*=(T v) { return *this = Wrap(Load(), v, [](auto a, auto b) { return a * b; }); }
    BigEndian &operator|=(T v) { return *this = T(Load() | v); }
    BigEndian &operator&=(T v) { return *this = T(Load() & v); }
    BigEndian &operator^=(T v) { return *this = T(Load() ^ v); }
    BigEndian &operator<<=(int n) { return *this = T(Load() << n); }
    BigEndian &operator>>=(int n) { return *this = T(Load() >> n); }
    BigEndian &operator++() { return *this += T(1); }
    BigEndian &operator--() { return *this -= T(1); }
    T operator++(int) {
        T old = Load();
        *this += T(1);
        return old;
    }
    T operator--(int) {
        T old = Load();
        *this -= T(1);
        return old;
    }

    // The stored bytes, most significant first.
    const uint8 *bytes() const { return fBytes; }

private:
    template <typename Op>
    static T Wrap(T a, T b, Op op) {
        if constexpr (std::is_integral_v<T>) {
            typedef std::make_unsigned_t<T> U;
            // Promote through unsigned int so that narrow types do not turn signed.
            typedef std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U> W;
            return T(U(op(W(U(a)), W(U(b)))));
        } else {
            return T(op(a, b));
        }
    }
    T Load() const {
        typename Bits::type u;
        memcpy(&u, fBytes, sizeof u);
        return std::bit_cast<T>(Bits::Swap(u));
    }
    void Store(T v) {
        typename Bits::type u = Bits::Swap(std::bit_cast<typename Bits::type>(v));
        memcpy(fBytes, &u, sizeof u);
    }

    uint8 fBytes[sizeof(T)];
};

typedef BigEndian<int16> be16;
typedef BigEndian<int32> be32;
typedef BigEndian<int64> be64;
typedef BigEndian<uint16> ube16;
typedef BigEndian<uint32> ube32;
typedef BigEndian<uint64> ube64;
typedef BigEndian<float32> bef32;
typedef BigEndian<float64> bef64;
typedef BigEndian<floatExt> bef128;
// A four-character code as stored: the first character in the first byte.
typedef BigEndian<uint32> beFourCC;

// A handle kept in 4 stored bytes, the big-endian form of HandleSlot: handles
// fit in 32 bits, so the slot converts to and from UHandle without loss.
class beHandleSlot {
public:
    beHandleSlot() = default;
    beHandleSlot(UHandle h) : fValue(HandleSlot::HandleToSlotValue(h)) {}
    beHandleSlot &operator=(UHandle h) {
        fValue = HandleSlot::HandleToSlotValue(h);
        return *this;
    }
    operator UHandle() const { return HandleSlot::SlotValueToHandle(fValue); }
    UHandle get() const { return HandleSlot::SlotValueToHandle(fValue); }
    // The 32-bit slot value.
    uint32 value() const { return fValue; }
    const uint8 *bytes() const { return fValue.bytes(); }

private:
    ube32 fValue;
};

static_assert(sizeof(be16) == 2 && alignof(be16) == 1);
static_assert(sizeof(be32) == 4 && alignof(be32) == 1);
static_assert(sizeof(be64) == 8 && alignof(be64) == 1);
static_assert(sizeof(bef32) == 4 && alignof(bef32) == 1);
static_assert(sizeof(bef64) == 8 && alignof(bef64) == 1);
static_assert(sizeof(bef128) == 16 && alignof(bef128) == 1);
static_assert(sizeof(beHandleSlot) == 4 && alignof(beHandleSlot) == 1);
static_assert(std::is_trivially_copyable_v<be32> && std::is_standard_layout_v<be32>);
static_assert(std::is_trivially_copyable_v<beHandleSlot> && std::is_standard_layout_v<beHandleSlot>);
