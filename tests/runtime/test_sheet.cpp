// The number-to-text routines and the spreadsheet strings through their
// slots of the run-time routine table, with the records compiled code
// passes: strings and arrays in handle slots, arrays shown through views.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbsupport.h"
#include "runtime/sheet.h"
#include "tests/runtime/rtslot.h"
#include "tests/types/datatest.h"

QB_DATA_TESTS();

namespace {

using MakeIntStr = MgErr(int16, uint32, void *, int16);
using MakeDecStr = MgErr(int16, int32, void *);
using MakeUDecStr = MgErr(int16, uint32, void *);
using MakeRealStr = MgErr(int16, int16, uint8, void *, int32, const void *);

// A string handle slot as compiled code keeps one; the handle is freed
// with it.
struct StrSlot {
    HandleSlot slot{};
    ~StrSlot() { DSDisposeHandle(slot.get()); }
    void *p() { return &slot; }
    std::string text() const { return GetString(&slot); }
    // The handle holds exactly its text.
    bool exact() const { return DSGetHandleSize(slot.get()) == 4 + int32(text().size()); }
};

// gDecimalPt set for one scope.
struct ScopedDecimalPt {
    char saved = gDecimalPt;
    explicit ScopedDecimalPt(char c) { gDecimalPt = c; }
    ~ScopedDecimalPt() { gDecimalPt = saved; }
};

TEST(NumberText, Integers) {
    auto *hex = RTSlot<MakeIntStr>("RTMakeHexStr");
    auto *oct = RTSlot<MakeIntStr>("RTMakeOctStr");
    auto *dec = RTSlot<MakeDecStr>("RTMakeDecStr");
    auto *udec = RTSlot<MakeUDecStr>("RTMakeUDecStr");
    ASSERT_TRUE(hex && oct && dec && udec);
    struct Case {
        char routine;  // h, o, d, u
        int16 width;
        uint32 value;
        int16 size;
        const char *text;
    } cases[] = {
        {'h', 4, 255, 1, "00FF"},
        {'h', 0, 0xFFFFFFFFu, 2, "FFFF"},
        {'h', 0, 0x1FF, 1, "FF"},
        {'h', 2, 0xDEADBEEFu, 4, "DEADBEEF"},
        {'h', 3, 0xABCDEu, 0, "ABCDE"},
        {'h', -4, 10, 4, "A"},
        {'o', 4, 8, 4, "0010"},
        {'o', 0, 0x1FF, 1, "377"},
        {'o', 0, 0xFFFFFFFFu, 2, "177777"},
        {'o', 0, 0xFFFFFFFFu, 4, "37777777777"},
        {'d', 4, uint32(-5), 0, "  -5"},
        {'d', 0, uint32(INT32_MIN), 0, "-2147483648"},
        {'d', 2, 12345, 0, "12345"},
        {'d', -3, 7, 0, "7"},
        {'u', 12, 0xFFFFFFFFu, 0, "  4294967295"},
        {'u', 1, 0, 0, "0"},
    };
    for (const Case &c : cases) {
        StrSlot out;
        MgErr err = c.routine == 'h'   ? hex(c.width, c.value, out.p(), c.size)
                    : c.routine == 'o' ? oct(c.width, c.value, out.p(), c.size)
                    : c.routine == 'd' ? dec(c.width, int32(c.value), out.p())
                                       : udec(c.width, c.value, out.p());
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(out.text(), c.text) << c.routine << " " << c.value;
        EXPECT_TRUE(out.exact());
    }
}

TEST(NumberText, Reals) {
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *engStr = RTSlot<MakeRealStr>("RTMakeEngStr");
    ASSERT_TRUE(expStr && fraStr && engStr);
    const float64 pi = 3.14159, big = 12345.678;
    const float32 small = 0.015625f;
    const int32 seven = 7;
    struct Case {
        MakeRealStr *routine;
        int16 width, precision;
        int32 type;
        const void *value;
        const char *text;
    } cases[] = {
        {fraStr, 6, 2, numFloat64, &pi, "  3.14"},
        {fraStr, 0, -3, numFloat64, &pi, "3"},
        {fraStr, 2, 1, numInt32, &seven, "7.0"},
        {fraStr, 0, 6, numFloat32, &small, "0.015625"},
        {expStr, 0, 2, numFloat64, &big, "1.23E+4"},
        {expStr, 9, 0, numFloat64, &big, "     1E+4"},
        {expStr, 0, -1, numFloat64, &pi, "3E+0"},
        {engStr, 0, 2, numFloat64, &big, "12.35E+3"},
        {engStr, 10, 1, numFloat32, &small, "   15.6E-3"},
        {engStr, 0, -2, numFloat64, &pi, "3E+0"},
    };
    for (const Case &c : cases) {
        StrSlot out;
        EXPECT_EQ(c.routine(c.width, c.precision, 1, out.p(), c.type, c.value), mgNoErr);
        EXPECT_EQ(out.text(), c.text);
        EXPECT_TRUE(out.exact());
    }
}

// Precisions past the notation's limit give the limit's digits: 62 for
// scientific and engineering, 63 for fixed notation.
TEST(NumberText, PrecisionLimits) {
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *engStr = RTSlot<MakeRealStr>("RTMakeEngStr");
    ASSERT_TRUE(expStr && fraStr && engStr);
    const float64 one = 1.0;
    auto fraction = [](const std::string &s) {
        size_t point = s.find('.'), e = s.find('E');
        return point == std::string::npos ? 0 : int32((e == std::string::npos ? s.size() : e) - point - 1);
    };
    StrSlot a, b, c;
    ASSERT_EQ(fraStr(0, 32767, 1, a.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(a.text()), 63) << a.text();
    ASSERT_EQ(expStr(0, 500, 1, b.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(b.text()), 62) << b.text();
    ASSERT_EQ(engStr(0, 63, 1, c.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(c.text()), 62) << c.text();
    // The largest double in fixed notation with every fraction digit still
    // gives a whole text.
    const float64 most = 1.7976931348623157e308;
    StrSlot d;
    ASSERT_EQ(fraStr(0, 63, 1, d.p(), numFloat64, &most), mgNoErr);
    EXPECT_FALSE(d.text().empty());
}

TEST(NumberText, DecimalPointAndExistingHandle) {
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    ASSERT_TRUE(fraStr && expStr);
    ScopedDecimalPt comma(',');
    const float64 pi = 3.14159;
    StrSlot out;
    SetString(out.p(), "a much longer text than the number's");
    EXPECT_EQ(fraStr(0, 2, 1, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3,14");
    EXPECT_TRUE(out.exact());
    EXPECT_EQ(fraStr(0, 2, 0, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3.14");
    EXPECT_EQ(expStr(0, 1, 1, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3,1E+0");
}

}  // namespace
