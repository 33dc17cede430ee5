// Tests of the big-endian field types: record layout, stored byte order,
// round trips at unaligned addresses and the operators code relies on.
#include "platform/bigendian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// A stored record mixing every field type; its layout is the stored one,
// with no padding anywhere.
struct SampleRecord {
    beFourCC kind;     // 0
    be16 flags;        // 4
    be32 count;        // 6
    beHandleSlot h;    // 10
    bef64 value;       // 14
    uint8 tag;         // 22
    bef128 ext;        // 23
    be64 big;          // 39
    bef32 single;      // 47
    ube16 word;        // 51
};
// The field sizes 4+2+4+4+8+1+16+8+4+2 add up to 53, so a single padding byte would fail this
// check. The memcpy of a stored image further down depends on that.
static_assert(sizeof(SampleRecord) == 53);
// Alignment 1 lets a record start at any address and rules out tail padding, so records in an
// array stay 53 bytes apart.
static_assert(alignof(SampleRecord) == 1);
static_assert(offsetof(SampleRecord, kind) == 0);
static_assert(offsetof(SampleRecord, flags) == 4);
static_assert(offsetof(SampleRecord, count) == 6);
static_assert(offsetof(SampleRecord, h) == 10);
static_assert(offsetof(SampleRecord, value) == 14);
static_assert(offsetof(SampleRecord, tag) == 22);
static_assert(offsetof(SampleRecord, ext) == 23);
static_assert(offsetof(SampleRecord, big) == 39);
static_assert(offsetof(SampleRecord, single) == 47);
static_assert(offsetof(SampleRecord, word) == 51);
// Needed for the memcpy into a record to be defined. A user-written copy constructor or destructor
// in one of the field types would fail here.
static_assert(std::is_trivially_copyable_v<SampleRecord>);

// Reads the object's own bytes in address order, with no conversion. The vector's length is the
// field's size, so comparing it with a literal list checks the width as well as the order.
template <typename F>
std::vector<uint8> StoredBytes(const F &field) {
    const uint8 *p = reinterpret_cast<const uint8 *>(&field);
    return std::vector<uint8>(p, p + sizeof field);
}

TEST(BigEndian, StoredBytesAreMostSignificantFirst) {
    SampleRecord r;
    r.kind = FourCC("QBIN");
    r.flags = int16(-2);
    r.count = 0x01020304;
    // The double 1.0 has sign 0, biased exponent 1023 (0x3FF) and a zero fraction, so its stored
    // bytes start 3F F0.
    r.value = 1.0;
    r.big = int64(0x0102030405060708);
    // The sign bit and biased exponent 128 give 0xC0000000, so only the first byte is non-zero.
    r.single = -2.0f;
    r.word = 0xBEEF;
    r.ext = floatExt(1);

    EXPECT_EQ(StoredBytes(r.kind), (std::vector<uint8>{'Q', 'B', 'I', 'N'}));
    EXPECT_EQ(StoredBytes(r.flags), (std::vector<uint8>{0xFF, 0xFE}));
    EXPECT_EQ(StoredBytes(r.count), (std::vector<uint8>{1, 2, 3, 4}));
    EXPECT_EQ(StoredBytes(r.value), (std::vector<uint8>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StoredBytes(r.big), (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(StoredBytes(r.single), (std::vector<uint8>{0xC0, 0, 0, 0}));
    EXPECT_EQ(StoredBytes(r.word), (std::vector<uint8>{0xBE, 0xEF}));
    // Extended 1 has the biased exponent 16383 (0x3FFF) in its first two bytes; the other 14 bytes
    // are a zero fraction.
    std::vector<uint8> one(16, 0);
    one[0] = 0x3F;
    one[1] = 0xFF;
    EXPECT_EQ(StoredBytes(r.ext), one);
}

TEST(BigEndian, ReadsAStoredImageByteForByte) {
    // An image as it comes from a file: reading it is a copy into the struct.
    const uint8 image[sizeof(SampleRecord)] = {
        'T', 'Y', 'P', 'E',           // kind
        0x80, 0x00,                   // flags
        0xFF, 0xFF, 0xFF, 0xFE,       // count
        0x12, 0x34, 0x56, 0x78,       // h
        0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,  // value: -pi
        7,                            // tag
        0x40, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // ext: 2
        0x80, 0, 0, 0, 0, 0, 0, 0,    // big: INT64_MIN
        0x7F, 0x80, 0, 0,             // single: +infinity
        0xFF, 0xFF,                   // word
    };
    SampleRecord r;
    // The copy changes no bytes. The conversion to native order happens as each field is read in
    // the checks below.
    memcpy(&r, image, sizeof r);
    EXPECT_EQ(uint32(r.kind), FourCC("TYPE"));
    EXPECT_EQ(r.flags, std::numeric_limits<int16>::min());
    EXPECT_EQ(r.count, -2);
    EXPECT_EQ(r.h.value(), 0x12345678u);
    // The eight bytes are the exact double -M_PI, so plain equality holds without a tolerance.
    EXPECT_EQ(r.value, -M_PI);
    EXPECT_EQ(r.tag, 7);
    EXPECT_TRUE(r.ext == floatExt(2));
    EXPECT_EQ(r.big, std::numeric_limits<int64>::min());
    EXPECT_TRUE(std::isinf(float32(r.single)));
    EXPECT_EQ(r.word, 0xFFFF);
}

// Each width survives a store and a load at every offset of an 8-byte window,
// most of them unaligned for the native type.
TEST(BigEndian, RoundTripsAtUnalignedAddresses) {
    // The widest field takes 16 bytes, so at offset 7 it ends at byte 22 and the guard byte is 23,
    // inside the 40. With the buffer aligned to 16, off is the true misalignment.
    alignas(16) uint8 buf[40];
    for (size_t off = 0; off < 8; off++) {
        // Refilled for each offset, because the writes of the previous round would otherwise cover
        // the guard byte checked at the end.
        memset(buf, 0xAA, sizeof buf);
        // The fields below all overlay the same address, so each one is read back before the next
        // overwrites it.
        auto *w = reinterpret_cast<be16 *>(buf + off);
        *w = int16(-12345);
        EXPECT_EQ(int16(*w), -12345) << off;

        auto *l = reinterpret_cast<ube32 *>(buf + off);
        *l = 0xDEADBEEFu;
        EXPECT_EQ(uint32(*l), 0xDEADBEEFu) << off;
        EXPECT_EQ(buf[off], 0xDE);
        EXPECT_EQ(buf[off + 3], 0xEF);

        auto *q = reinterpret_cast<be64 *>(buf + off);
        *q = int64(-0x0123456789ABCDEF);
        EXPECT_EQ(int64(*q), -0x0123456789ABCDEF) << off;

        // -0.1 has no exact binary form and fills the whole fraction, so a lost or swapped byte
        // changes the value read back.
        auto *d = reinterpret_cast<bef64 *>(buf + off);
        *d = -0.1;
        EXPECT_EQ(float64(*d), -0.1) << off;

        auto *f = reinterpret_cast<bef32 *>(buf + off);
        *f = 3.25f;
        EXPECT_EQ(float32(*f), 3.25f) << off;

        auto *x = reinterpret_cast<bef128 *>(buf + off);
        // A third fills all 113 significant bits; a store that passed through double would drop
        // the low ones and fail the comparison.
        floatExt third = floatExt(1) / 3;
        *x = third;
        EXPECT_TRUE(floatExt(*x) == third) << off;
        EXPECT_EQ(buf[off + 16], 0xAA) << "wrote past the field at " << off;
    }
}

TEST(BigEndian, NaNBitsSurvive) {
    bef64 d;
    // A quiet NaN with payload 1 in the last byte.
    const uint8 quiet[8] = {0x7F, 0xF8, 0, 0, 0, 0, 0, 1};
    memcpy(&d, quiet, 8);
    EXPECT_TRUE(std::isnan(float64(d)));
    bef64 copy;
    // Goes through a native double and back, so both conversions must keep the payload. The bytes
    // are compared because a NaN is unequal even to itself.
    copy = float64(d);
    EXPECT_EQ(memcmp(&copy, quiet, 8), 0);
}

TEST(BigEndian, OperatorsChangeTheStoredValue) {
    be32 n = 10;
    n += 5;
    EXPECT_EQ(n, 15);
    n -= 20;
    EXPECT_EQ(n, -5);
    // The postfix form gives the value before the change, -5, while the field already holds -4;
    // the prefix forms below give the new value.
    EXPECT_EQ(n++, -5);
    EXPECT_EQ(n, -4);
    EXPECT_EQ(++n, -3);
    EXPECT_EQ(n--, -3);
    EXPECT_EQ(--n, -5);
    n *= -3;
    EXPECT_EQ(n, 15);

    ube16 flags = 0x0F00;
    flags |= 0x0011;
    EXPECT_EQ(flags, 0x0F11);
    flags &= 0x00FF;
    EXPECT_EQ(flags, 0x0011);
    flags ^= 0x0101;
    EXPECT_EQ(flags, 0x0110);
    flags <<= 4;
    EXPECT_EQ(flags, 0x1100);
    flags >>= 8;
    EXPECT_EQ(flags, 0x0011);
    EXPECT_EQ(StoredBytes(flags), (std::vector<uint8>{0x00, 0x11}));

    // Wrap-around keeps the field's width.
    ube16 top = 0xFFFF;
    ++top;
    EXPECT_EQ(top, 0);
    be16 low = std::numeric_limits<int16>::min();
    // -32768 - 1 is -32769, whose low 16 bits are 0x7FFF, or 32767.
    low--;
    EXPECT_EQ(low, std::numeric_limits<int16>::max());
    be32 big = std::numeric_limits<int32>::max();
    // The field must wrap to the minimum; the same addition on a plain int32 would be undefined
    // behaviour.
    big += 1;
    EXPECT_EQ(big, std::numeric_limits<int32>::min());
    be64 huge = std::numeric_limits<int64>::min();
    // 2^63 does not fit in an int64, so the product wraps back to the minimum itself.
    huge *= -1;
    EXPECT_EQ(huge, std::numeric_limits<int64>::min());

    // Comparison of two fields, a field and a literal, and mixed arithmetic.
    be32 a = 7, b = 7, c = 8;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a < c);
    EXPECT_EQ(a + c, 15);
    int32 sum = a;
    sum += c;
    EXPECT_EQ(sum, 15);

    bef64 d = 1.5;
    d += 0.25;
    d *= 2;
    EXPECT_EQ(d, 3.5);
    ++d;
    EXPECT_EQ(d, 4.5);

    bef128 x = floatExt(1);
    x += floatExt(1) / 4;
    EXPECT_TRUE(x == floatExt(1.25));
}

TEST(BigEndian, HandleSlotKeepsA32BitHandle) {
    // The handle is made from a number that fits the slot's 32 bits. It is only compared, not
    // dereferenced.
    UHandle h = reinterpret_cast<UHandle>(uintptr_t(0x10002468));
    beHandleSlot slot = h;
    EXPECT_EQ(slot.get(), h);
    EXPECT_EQ(UHandle(slot), h);
    EXPECT_EQ(StoredBytes(slot), (std::vector<uint8>{0x10, 0x00, 0x24, 0x68}));
    slot = nullptr;
    EXPECT_TRUE(slot == nullptr);
    EXPECT_EQ(slot.value(), 0u);

    // A native HandleSlot and the stored slot carry the same value.
    HandleSlot native = h;
    beHandleSlot stored = native.get();
    EXPECT_EQ(stored.value(), native.value);
}

TEST(BigEndian, ValueInitialisedFieldsAreZero) {
    // The braces value-initialise the record. Since it has no padding, the loop over its bytes
    // covers fields and nothing else.
    SampleRecord r{};
    const uint8 *p = reinterpret_cast<const uint8 *>(&r);
    for (size_t i = 0; i < sizeof r; i++) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.h.get(), nullptr);
}

}  // namespace
