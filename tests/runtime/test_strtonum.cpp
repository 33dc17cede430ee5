// RTStrToNum through its slot of the run-time routine table: the number at
// an offset of a long string in each notation, stored in the requested type,
// and offsets at and beyond both ends of the text, which it must not read
// outside of.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/numeric.h"
#include "runtime/numprims.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/rtslot.h"

QB_PLATFORM_TESTS(support);

namespace {

using StrToNum = int32(LStrHandle, int32, int32, int32, void *);

// A long string in a block of exactly its size (so that the address
// sanitizer sees any read past it), with count as its length word; the rest
// of bytes, when count is shorter, lies inside the block but outside the text.
struct Text {
    std::unique_ptr<uint8[]> block;
    LStrPtr ptr;
    LStrHandle handle;
    Text(const std::string &bytes, int32 count) : block(new uint8[sizeof(int32) + bytes.size()]) {
        memcpy(block.get(), &count, sizeof count);
        memcpy(block.get() + sizeof count, bytes.data(), bytes.size());
        ptr = reinterpret_cast<LStrPtr>(block.get());
        handle = &ptr;
    }
    explicit Text(const std::string &bytes) : Text(bytes, int32(bytes.size())) {}
};

// A result of any numeric type, filled with a pattern that no case stores.
struct Result {
    uint8 bytes[16];
    Result() { memset(bytes, 0xA5, sizeof bytes); }
    template <typename T>
    T as() const {
        T v;
        memcpy(&v, bytes, sizeof v);
        return v;
    }
    bool untouched() const {
        for (uint8 b : bytes)
            if (b != 0xA5) return false;
        return true;
    }
};

TEST(StrToNum, NotationsAndTypes) {
    auto *f = RTSlot<StrToNum>("RTStrToNum");
    ASSERT_NE(f, nullptr);
    struct Case {
        const char *text;
        int32 offset, format, type;
        int64 want;  // integer types
        int32 end;
    };
    const Case cases[] = {
        {"  -12abc", 0, 64, numInt8, -12, 5},
        {"300", 0, 64, numUInt8, 255, 3},  // saturated to the type
        {"-5", 0, 64, numUInt8, 0, 0},     // unsigned decimal takes no sign
        {"abc", 0, 64, numInt32, 0, 0},
        {"x 70000 y", 1, 64, numInt16, 32767, 7},
        {"x 70000 y", 1, 64, numInt32, 70000, 7},
        {"4000000000", 0, 64, numUInt32, 4000000000, 10},
        {"-9", 0, 64, numInt64, -9, 2},
        // An unsigned 64-bit destination receives the parsed 32-bit value
        // unsigned, never sign-extended.
        {"4000000000", 0, 64, numUInt64, 4000000000, 10},
        {"99999999999", 0, 64, numUInt64, 4294967295, 11},
        {"FFFFFFFF", 0, 66, numUInt64, 4294967295, 8},
        {"80000000", 0, 66, numUInt64, 2147483648, 8},
        {"37777777777", 0, 67, numUInt64, 4294967295, 11},
        {"FFFFFFFF", 0, 66, numUInt32, 4294967295, 8},
        {"zz1Aq", 2, 66, numInt32, 26, 4},
        {"  7f", 0, 66, numUInt8, 127, 4},
        {"777", 0, 67, numUInt16, 511, 3},
        {"-17", 0, 67, numInt32, -15, 3},
        {"89", 0, 67, numInt32, 0, 0},
    };
    for (const Case &c : cases) {
        Text t(c.text);
        Result r;
        EXPECT_EQ(f(t.handle, c.offset, c.format, c.type, r.bytes), c.end) << c.text;
        int64 got = 0;
        ConvertNum(c.type, r.bytes, numInt64, &got);
        EXPECT_EQ(got, c.want) << c.text << " as type " << c.type;
    }

    // Floating point, stored in the type itself; an integer format converts.
    Text sci("x 3.25e2 y");
    Result r;
    EXPECT_EQ(f(sci.handle, 1, 1, numFloat64, r.bytes), 8);
    EXPECT_EQ(r.as<float64>(), 325);
    EXPECT_EQ(f(sci.handle, 1, 1, numFloat32, r.bytes), 8);
    EXPECT_EQ(r.as<float32>(), 325.0f);
    EXPECT_EQ(f(sci.handle, 0, 1, numFloat64, r.bytes), 0);
    EXPECT_EQ(r.as<float64>(), 0);
    Text whole("  42");
    EXPECT_EQ(f(whole.handle, 0, 64, numFloatExt, r.bytes), 4);
    EXPECT_TRUE(LoadExt(r.bytes) == 42);

    // Another format parses nothing and leaves the result as it was.
    Result untouched;
    for (int32 format : {0, 2, 65, 68, -1})
        EXPECT_EQ(f(whole.handle, 0, format, numInt32, untouched.bytes), 0) << format;
    EXPECT_TRUE(untouched.untouched());
}

// The parsers see the bytes from the offset to the end of the text and no
// more: a number cut by the text's end stops there, and an offset outside
// the text (or no text at all) parses nothing and comes back as given.
TEST(StrToNum, ReadsOnlyItsText) {
    auto *f = RTSlot<StrToNum>("RTStrToNum");
    ASSERT_NE(f, nullptr);
    Text cut("12345", 3);
    Result r;
    EXPECT_EQ(f(cut.handle, 0, 64, numInt32, r.bytes), 3);
    EXPECT_EQ(r.as<int32>(), 123);
    EXPECT_EQ(f(cut.handle, 1, 1, numFloat64, r.bytes), 3);
    EXPECT_EQ(r.as<float64>(), 23);

    Text digits("12");
    Text empty("");
    Text negative("12", -4);
    const int32 offsets[] = {2, 3, -1, -2, INT32_MIN, INT32_MAX, INT32_MAX - 1};
    for (int32 format : {1, 64, 66, 67}) {
        for (int32 offset : offsets) {
            Result out;
            EXPECT_EQ(f(digits.handle, offset, format, numInt32, out.bytes), offset) << format << " at " << offset;
            EXPECT_EQ(out.as<int32>(), 0) << format << " at " << offset;
            EXPECT_EQ(f(empty.handle, offset, format, numInt32, out.bytes), offset);
            EXPECT_EQ(f(negative.handle, offset, format, numInt32, out.bytes), offset);
        }
        Result out;
        EXPECT_EQ(f(empty.handle, 0, format, numInt32, out.bytes), 0);
        EXPECT_EQ(f(nullptr, 0, format, numInt32, out.bytes), 0);
        EXPECT_EQ(f(nullptr, 7, format, numInt32, out.bytes), 7);
        EXPECT_EQ(out.as<int32>(), 0);
    }
}

}  // namespace
