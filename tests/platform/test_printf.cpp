// Tests of the printf engine and its front ends: the ANSI conversions against
// the C library, the system's own conversions, numeric types in braces,
// decimal-point overrides, positional arguments, malformed formats and the
// bounds of every output form.
#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbprintf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

namespace {

QB_PLATFORM_TESTS(files);

// Lets failed assertions return (and turns debug lines on) for one scope.
struct ContinueAfterAssert {
    // Both old values are taken by the member initializers, which run before the constructor body
    // overwrites the globals with 1.
    int32 savedContinue = gDBContinue;
    int32 savedDebugging = gDebugging;
    ContinueAfterAssert() {
        gDBContinue = 1;
        gDebugging = 1;
    }
    // Puts back the values found at entry instead of clearing them, so guards can nest. It also
    // runs when a failed ASSERT leaves the test early.
    ~ContinueAfterAssert() {
        gDBContinue = savedContinue;
        gDebugging = savedDebugging;
    }
};

// A null output with size 0 makes the engine count the text without writing it. The call reads
// through args, so a caller that needs the arguments again must copy the list first.
int32 Measure(const char *fmt, va_list args) {
    return SPrintfv(nullptr, 0, fmt, int32(strlen(fmt)), args);
}

// Formats with SPrintfv into a large buffer and checks that measuring gives
// the same length as formatting writes.
std::string Fmt(const char *fmt, ...) {
    va_list args, again;
    va_start(args, fmt);
    // Once another function has read a va_list, its state is unspecified for the caller. The copy
    // is made before measuring so that the formatting pass starts at the first argument again.
    va_copy(again, args);
    int32 measured = Measure(fmt, args);
    char buf[2048];
    memset(buf, '#', sizeof buf);
    // The measuring pass knows no limit while this one stops at 2048 bytes, so the two counts can
    // agree only for texts that fit the buffer.
    int32 n = SPrintfv(buf, sizeof buf, fmt, int32(strlen(fmt)), again);
    va_end(again);
    va_end(args);
    EXPECT_EQ(measured, n) << "format " << fmt;
    // The text is taken by count and not up to a NUL, because the engine adds no terminator and a
    // result may hold NUL bytes of its own. A negative count becomes an empty string, since as a
    // size_t it would be enormous.
    return std::string(buf, size_t(n < 0 ? 0 : n));
}

// Declared apart from its body because GCC takes the attribute in this position on a declaration
// but not on a definition. It lets the compiler check literal formats against their arguments.
std::string CFmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string CFmt(const char *fmt, ...) {
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// ---- The ANSI conversions agree with the C library ----
// ours: our format; theirs: the C library's (our x is its X).

struct IntCase {
    const char *ours;
    const char *theirs;
    int value;
};

TEST(PrintfAnsi, IntegersMatchCLibrary) {
    // Our %ld is paired with a plain %d because it takes a 32-bit value here, while the C
    // library's long may be wider. The %-05d row expects that left alignment cancels the zero
    // fill, so its partner leaves the 0 out.
    const IntCase cases[] = {
        {"%d", "%d", 0},           {"%d", "%d", 42},
        {"%d", "%d", -42},         {"%d", "%d", INT_MIN},
        {"%d", "%d", INT_MAX},     {"%ld", "%d", -7},
        {"%5d", "%5d", 42},        {"%-5d|", "%-5d|", 42},
        {"%05d", "%05d", -42},     {"%05d", "%05d", 42},
        {"%-05d|", "%-5d|", -42},  {"%3d", "%3d", 12345},
        {"%012d", "%012d", INT_MIN}, {"%u", "%u", -1},
        {"%u", "%u", 3000000},     {"%x", "%X", 255},
        {"%x", "%X", -1},          {"%8x", "%8X", 0xABC},
        {"%08x", "%08X", 0xABC},   {"%lx", "%X", 0x7FFFFFFF},
        {"%o", "%o", 8},           {"%o", "%o", -1},
        {"%c", "%c", 'A'},         {"<%d%%>", "<%d%%>", 7},
    };
    for (const IntCase &c : cases) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format comes from the table, where the compiler cannot check it, so the warning is
        // turned off around this one call and stays on elsewhere.
        EXPECT_EQ(Fmt(c.ours, c.value), CFmt(c.theirs, c.value)) << c.ours << " " << c.value;
#pragma GCC diagnostic pop
    }
}

struct DoubleCase {
    const char *fmt;
    double value;
};

TEST(PrintfAnsi, FixedNotationMatchesCLibrary) {
    // The rows 2.5 and 3.5 under %.0f print 2 and 4, since exact halves go to the even digit. 0.1
    // with 20 places shows the digits of the stored binary value, and 1e17 must still print in
    // full instead of in scientific notation.
    const DoubleCase cases[] = {
        {"%f", 3.14159},       {"%f", 0.0},        {"%f", -2.5},
        {"%.2f", 2.5},         {"%.0f", 2.5},      {"%.0f", 3.5},
        {"%.3f", 1.0005},      {"%10.3f", -1.5},   {"%-10.3f|", -1.5},
        {"%010.3f", -1.5},     {"%010.3f", 1.5},   {"%.20f", 0.1},
        {"%f", 123456789.125}, {"%.1f", 1e17},     {"%.10f", 1e-5},
        {"%f", -99999.5},      {"%2.1f", 7.25},
    };
    for (const DoubleCase &c : cases) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        EXPECT_EQ(Fmt(c.fmt, c.value), CFmt(c.fmt, c.value)) << c.fmt << " " << c.value;
#pragma GCC diagnostic pop
    }
}

struct StringCase {
    const char *fmt;
    const char *value;
};

TEST(PrintfAnsi, StringsMatchCLibrary) {
    // Precision cuts first and width pads afterwards: %5.3s turns abcdef into abc and then into
    // two blanks and abc. A width smaller than the text, as in %2s, cuts nothing.
    const StringCase cases[] = {
        {"%s", "abc"},      {"%s", ""},           {"%5.3s", "abcdef"},
        {"%-5.3s|", "abcdef"}, {"%.0s", "abc"},   {"%10s", "text"},
        {"%-10s|", "text"}, {"%2s", "longer"},    {"[%s]", "a b"},
        {"%.10s", "short"},
    };
    for (const StringCase &c : cases) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        EXPECT_EQ(Fmt(c.fmt, c.value), CFmt(c.fmt, c.value)) << c.fmt << " " << c.value;
#pragma GCC diagnostic pop
    }
}

TEST(PrintfAnsi, SeveralArgumentsInOrder) {
    // 0.25 lies exactly between 0.2 and 0.3 and goes to the even digit. Hexadecimal digits come
    // out as capitals although the letter is a small x.
    EXPECT_EQ(Fmt("%d-%s-%.1f-%c-%x", 12, "ab", 0.25, 'z', 0xBEEF), "12-ab-0.2-z-BEEF");
    EXPECT_EQ(Fmt("no conversions"), "no conversions");
    EXPECT_EQ(Fmt("100%%"), "100%");
    // A lone % at the very end has no conversion letter behind it and is copied as ordinary text.
    EXPECT_EQ(Fmt("ends with %"), "ends with %");
}

// ---- Integers beyond the C library ----

TEST(PrintfSystem, IntegerConversionsIgnorePrecisionAndPrintBinary) {
    EXPECT_EQ(Fmt("%b", 5), "101");
    // Binary shows the 32 bits of the int without a sign, so -1 is 32 ones.
    EXPECT_EQ(Fmt("%b", -1), std::string(32, '1'));
    EXPECT_EQ(Fmt("%08b", 5), "00000101");
    // The C library would print 005 here. The precision is read but has no effect on integers,
    // while a width, as in the next check, still pads.
    EXPECT_EQ(Fmt("%.3d", 5), "5");
    EXPECT_EQ(Fmt("%5.1d|", 5), "    5|");
}

// A plain int argument and a pointer to the same int32 in braces print alike
// in every integer notation, at the values where digit counts change.
TEST(PrintfSystem, PlainIntsPrintAsTheirBracedInt32) {
    // 9 and 10 or 999999999 and 1000000000 differ in decimal length, 15 and 16 or 255 and 256 in
    // hexadecimal length. INT32_MIN is there because its magnitude, 2147483648, does not fit an
    // int32, so printing it cannot rely on a plain negation.
    const int32 values[] = {0, 1, -1, 9, 10, 15, 16, 255, 256, 999999999, 1000000000,
                            INT32_MAX, INT32_MIN, int32(0x80000001u), -1000000000};
    const char *const pairs[][2] = {{"%d", "%{iL}d"}, {"%u", "%{iL}u"}, {"%x", "%{iL}x"},
                                    {"%o", "%{iL}o"}, {"%b", "%{iL}b"}, {"%-12d|", "%-12{iL}d|"},
                                    {"%012x", "%012{iL}x"}};
    for (int32 v : values)
        for (const auto &pair : pairs) EXPECT_EQ(Fmt(pair[0], v), Fmt(pair[1], &v)) << pair[0] << " " << v;
}

TEST(PrintfSystem, Characters) {
    // With a width from 2 to 4 the int is taken as packed characters, the highest of the used
    // bytes first: 0x41, 0x42, 0x43, 0x44 print as ABCD.
    EXPECT_EQ(Fmt("%4c", 0x41424344), "ABCD");
    EXPECT_EQ(Fmt("%2c", 0x4142), "AB");
    // The width says how many low bytes count. Width 2 keeps 0x41 and 0x42 and drops the 0x7A
    // above them.
    EXPECT_EQ(Fmt("%2c", 0x7A4142), "AB");
    EXPECT_EQ(Fmt("%3c|", 'x'), "x|");   // single characters ignore the width
    // The width of 4 first selects all four bytes, then the precision keeps the first two, A and
    // B, and the result is padded back to 4 columns.
    EXPECT_EQ(Fmt("%4.2c", 0x41424344), "  AB");
    EXPECT_EQ(Fmt("%-4.2c|", 0x41424344), "AB  |");
}

// ---- Strings of the system ----

TEST(PrintfSystem, PascalStrings) {
    ConstPStr s = "abcdef"_ps;
    EXPECT_EQ(Fmt("%p", s), "abcdef");
    EXPECT_EQ(Fmt("%5.3p", s), "  abc");
    EXPECT_EQ(Fmt("%-5.3p|", s), "abc  |");
    // The zero flag fills strings as well as numbers: two characters in a width of 8 get six zeros
    // in front.
    EXPECT_EQ(Fmt("%08p", "xy"_ps), "000000xy");
    EXPECT_EQ(Fmt("[%p]", ""_ps), "[]");
    // A null Pascal string prints like an empty one, so callers may pass it without a check.
    EXPECT_EQ(Fmt("[%p]", static_cast<ConstPStr>(nullptr)), "[]");
    // A Pascal string's bytes are taken as they are, NUL included.
    const uint8 withNul[] = {3, 'a', 0, 'b'};
    // The expected string is built with an explicit length of 3, as a plain literal would end at
    // the NUL in the middle.
    EXPECT_EQ(Fmt("%p", withNul), std::string("a\0b", 3));
}

TEST(PrintfSystem, CountedStringsAtAnyAlignment) {
    // The layout is a four-byte count at offset 1 and the characters from offset 5 on. The engine
    // therefore has to read the count byte by byte or by copying, not through an aligned int32
    // pointer.
    uint8 bytes[16] = {};
    int32 n = 5;
    memcpy(bytes + 1, &n, 4);  // deliberately misaligned
    memcpy(bytes + 5, "hello", 5);
    EXPECT_EQ(Fmt("%P", bytes + 1), "hello");
    EXPECT_EQ(Fmt("%7.4P|", bytes + 1), "   hell|");
    // Only the count changes and the letters of hello stay behind it, so empty brackets show that
    // a negative count is taken as no text at all.
    n = -3;
    memcpy(bytes + 1, &n, 4);
    EXPECT_EQ(Fmt("[%P]", bytes + 1), "[]");
}

TEST(PrintfSystem, StringHandles) {
    // The handle holds a four-byte length word and three characters. There is no terminator, so %H
    // must rely on the count.
    LStrHandle h = reinterpret_cast<LStrHandle>(DSNewHandle(4 + 3));
    ASSERT_NE(h, nullptr);
    (*h)->cnt = 3;
    memcpy((*h)->str, "xyz", 3);
    EXPECT_EQ(Fmt("<%H>", h), "<xyz>");
    EXPECT_EQ(Fmt("<%-5H>", h), "<xyz  >");
    EXPECT_EQ(Fmt("<%.1H>", h), "<x>");
    // An empty string may be a null handle.
    EXPECT_EQ(Fmt("<%H>", static_cast<LStrHandle>(nullptr)), "<>");
    // A handle from DSNewHandle goes back through DSDisposeHandle; the tests that use AZNewHandle
    // pair it with AZDisposeHandle in the same way.
    DSDisposeHandle(reinterpret_cast<UHandle>(h));
}

TEST(PrintfSystem, PointsAndRectangles) {
    int16 point[2] = {10, 20};  // v, h
    int16 rect[4] = {1, 2, 3, 4};
    // A point is stored vertical first but printed horizontal first, so {10, 20} gives (20,10).
    // Rectangles below print in their storage order.
    EXPECT_EQ(Fmt("%q", point), "(20,10)");
    EXPECT_EQ(Fmt("%Q", point), "hv(20,10)");
    EXPECT_EQ(Fmt("%r", rect), "(1, 2, 3, 4)");
    EXPECT_EQ(Fmt("%R", rect), "tlbr(1, 2, 3, 4)");
    EXPECT_EQ(Fmt("%10.1q|", point), "(20,10)|");  // width and precision ignored
    int16 negative[4] = {-32768, -1, 32767, 0};
    EXPECT_EQ(Fmt("%r", negative), "(-32768, -1, 32767, 0)");
}

// ---- Floats ----

TEST(PrintfFloat, ScientificNotation) {
    // All four letters give the same notation, which differs from C: a capital E, a sign, and no
    // leading zero in the exponent, so E+5 and not e+05. Even %g does not choose the shorter form.
    EXPECT_EQ(Fmt("%e", 150000.0), "1.500000E+5");
    EXPECT_EQ(Fmt("%E", 150000.0), "1.500000E+5");
    EXPECT_EQ(Fmt("%g", 150000.0), "1.500000E+5");
    EXPECT_EQ(Fmt("%G", 0.00015), "1.500000E-4");
    EXPECT_EQ(Fmt("%.2e", 0.0), "0.00E+0");
    // 25 is 2.5E+1, an exact half at zero places, so it goes to the even digit 2.
    EXPECT_EQ(Fmt("%.0e", 25.0), "2E+1");
    EXPECT_EQ(Fmt("%.30e", 1.0), "1.0000000000000000E+0");  // at most 17 digits
    EXPECT_EQ(Fmt("%12e|", 150000.0), " 1.500000E+5|");    // width 12: 7 digits
    // Without a precision a larger width is spent on more digits: three columns more than in the
    // line above give three digits more. The text is 14 characters long and one blank fills the
    // width.
    EXPECT_EQ(Fmt("%15e|", 150000.0), " 1.500000000E+5|");  // width 15: 10 digits
    EXPECT_EQ(Fmt("%-12e|", -1.0), "-1.000000E+0|");
    // The zeros go between the sign and the digits. The text -1.00E+0 has 8 characters, so four
    // zeros bring it to 12.
    EXPECT_EQ(Fmt("%012.2e", -1.0), "-00001.00E+0");
    EXPECT_EQ(Fmt("%e", 1e-300), "1.000000E-300");
}

TEST(PrintfFloat, FixedFallsBackToScientific) {
    EXPECT_EQ(Fmt("%f", 1e30), "1.000000E+30");
    EXPECT_EQ(Fmt("%f", 1e18), "1000000000000000000.000000");
    // Without a width the switch lies between 1e18, which still prints all its digits, and 1e19.
    EXPECT_EQ(Fmt("%f", 1e19), "1.000000E+19");
    EXPECT_EQ(Fmt("%8.2f", 123456789.0), " 1.23E+8");  // limit 7 characters
    // Seven digits before the point are within the limit, so the number stays in fixed notation
    // even though its 10 characters overrun the width of 8.
    EXPECT_EQ(Fmt("%8.2f", 1234567.0), "1234567.00");
    EXPECT_EQ(Fmt("%f", 1e-30), "1.000000E-30");
    // Two characters for the leading 0 and the point, and 63 decimals, make 65.
    EXPECT_EQ(Fmt("%.63f", 0.5).size(), 65u);
    EXPECT_EQ(Fmt("%.99f", 0.5).size(), 65u);  // precision at most 63
}

TEST(PrintfFloat, NonFiniteValues) {
    EXPECT_EQ(Fmt("%f", (double)NAN), "NaN");
    EXPECT_EQ(Fmt("%e", -(double)INFINITY), "-Inf");
    // The zero-argument spelling differs from C's inf and nan, but a width pads these words as it
    // does digits.
    EXPECT_EQ(Fmt("%6f|", (double)INFINITY), "   Inf|");
}

TEST(PrintfFloat, DecimalPointOverride) {
    EXPECT_EQ(Fmt("%.2f", 2.5), "2.50");
    EXPECT_EQ(Fmt("%,;%.2f", 2.5), "2,50");
    // An override stays in force for every later conversion of the same format, in fixed and
    // scientific notation alike.
    EXPECT_EQ(Fmt("%,;%.1f and %.1e", 2.5, 2.5), "2,5 and 2,5E+0");
    EXPECT_EQ(Fmt("%\\2C;%.1f", 2.5), "2,5");  // backslash code for ','
    // An empty override, the % followed directly by a semicolon, returns to the system's decimal
    // point. The expected text uses gDecimalPt so that it holds whatever that character is.
    EXPECT_EQ(Fmt("%,;%.1f %;%.1f", 2.5, 2.5), std::string("2,5 2") + gDecimalPt + "5");
    // The override belongs to floats only: the integer between it and the float prints unchanged.
    EXPECT_EQ(Fmt("%_;%d|%.1f", 1234, 0.5), "1234|0_5");
    float64 d = 1.25;
    EXPECT_EQ(Fmt("%';%.2{fD}f", &d), "1'25");
}

// ---- Numeric types in braces ----

TEST(PrintfBraces, IntegerTypes) {
    int8 i8 = -1;
    uint8 u8 = 200;
    int16 i16 = -300;
    uint16 u16 = 65535;
    int32 i32 = INT32_MIN;
    uint32 u32 = 4000000000u;
    EXPECT_EQ(Fmt("%{iB}d", &i8), "-1");
    // Hexadecimal shows just the bits of the named type, so an 8-bit -1 is FF and not FFFFFFFF.
    // Likewise the 16-bit -300 below is 65536 - 300 = 65236, or FED4.
    EXPECT_EQ(Fmt("%{iB}x", &i8), "FF");
    // The sign comes from the type in the braces and not from the conversion letter: %d on an
    // unsigned byte prints 200, not -56.
    EXPECT_EQ(Fmt("%{uB}d", &u8), "200");
    EXPECT_EQ(Fmt("%{iW}d", &i16), "-300");
    EXPECT_EQ(Fmt("%{iW}x", &i16), "FED4");
    EXPECT_EQ(Fmt("%{uW}d", &u16), "65535");
    EXPECT_EQ(Fmt("%{iL}d", &i32), "-2147483648");
    EXPECT_EQ(Fmt("%{uL}d", &u32), "4000000000");
    EXPECT_EQ(Fmt("%8{iB}d|", &i8), "      -1|");
    EXPECT_EQ(Fmt("%{iLd", &i32), "-2147483648");  // the '}' may be left out
}

TEST(PrintfBraces, SixtyFourBitIntegersPrintInFull) {
    int64 min = INT64_MIN, max = INT64_MAX, minusOne = -1, big = int64(1) << 40;
    uint64 umax = UINT64_MAX;
    EXPECT_EQ(Fmt("%{iQ}d", &min), "-9223372036854775808");
    EXPECT_EQ(Fmt("%{iQ}d", &max), "9223372036854775807");
    EXPECT_EQ(Fmt("%{uQ}d", &umax), "18446744073709551615");
    EXPECT_EQ(Fmt("%{uQ}u", &umax), "18446744073709551615");
    // The letter u makes a signed type print as unsigned, so the 64 one bits of -1 become 2^64 -
    // 1.
    EXPECT_EQ(Fmt("%{iQ}u", &minusOne), "18446744073709551615");
    EXPECT_EQ(Fmt("%{uQ}x", &umax), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Fmt("%{iQ}x", &minusOne), "FFFFFFFFFFFFFFFF");
    // The largest int64 has 63 one bits, three to an octal digit, which gives 21 sevens.
    EXPECT_EQ(Fmt("%{iQ}o", &max), "777777777777777777777");
    EXPECT_EQ(Fmt("%{iQ}b", &big), "1" + std::string(40, '0'));
    // The number takes 20 characters with its sign, so a width of 21 leaves room for one zero,
    // placed after the minus.
    EXPECT_EQ(Fmt("%021{iQ}d", &min), "-09223372036854775808");
    // The value must not pass through a double on its way to fixed notation: a double has 53
    // significant bits and would print 9223372036854775808.0.
    EXPECT_EQ(Fmt("%.1{iQ}f", &max), "9223372036854775807.0");
    EXPECT_EQ(Fmt("%{uQ}e", &umax), "1.844674E+19");
}

TEST(PrintfBraces, FloatTypes) {
    float32 f = 1.5f;
    float64 d = 2.25;
    floatExt third = floatExt(1) / 3;
    floatExt huge = ldexpf128(floatExt(1), 16000);  // beyond a double's range
    EXPECT_EQ(Fmt("%{fS}f", &f), "1.500000");
    EXPECT_EQ(Fmt("%.1{fD}f", &d), "2.2");
    // Thirty correct threes need more precision than a double has, so the value has to stay in
    // extended form until its digits are made.
    EXPECT_EQ(Fmt("%.30{fX}f", &third), "0." + std::string(30, '3'));
    EXPECT_EQ(Fmt("%.33{fX}e", &third), "3.3333333333333333E-1");  // 17 digits at most
    std::string hugeText = Fmt("%{fX}f", &huge);
    EXPECT_THAT(hugeText, ::testing::EndsWith("E+4816"));
    // One digit, the point and six decimals make 8 characters, and E+4816 adds 6. The digits
    // themselves are left unchecked; only the length and the exponent are fixed.
    EXPECT_EQ(hugeText.size(), 14u);
    floatExt inf = floatExt(INFINITY);
    EXPECT_EQ(Fmt("%{fX}f", &inf), "Inf");
    // Unaligned extended values are read safely.
    uint8 bytes[20];
    memcpy(bytes + 3, &third, sizeof third);
    EXPECT_EQ(Fmt("%.3{fX}f", bytes + 3), "0.333");
}

TEST(PrintfBraces, ComplexTypes) {
    cmplx128 z = {1.5, -2.0};
    cmplx64 w = {0.5f, 0.25f};
    // The precision applies to both parts. The imaginary part carries its sign even when positive,
    // which separates it from the real part.
    EXPECT_EQ(Fmt("%.1{cD}f", &z), "1.5 -2.0i");
    EXPECT_EQ(Fmt("%.2{cS}f", &w), "0.50 +0.25i");
}

TEST(PrintfBraces, TypeFromArgumentAndNullPointers) {
    int64 v = -5000000000LL;
    float64 d = 0.5;
    // The star takes the type code from the argument list, as an int in front of the pointer to
    // the value.
    EXPECT_EQ(Fmt("%{*}d", numInt64, &v), "-5000000000");
    // The bit set above the low 16 must not change the type. The trailing %d still finds its 7,
    // which shows that exactly the code and the pointer were used up.
    EXPECT_EQ(Fmt("%.2{*}f|%d", 0x10000 | numFloat64, &d, 7), "0.50|7");  // low 16 bits
    // A null pointer to a number prints as zero instead of being read.
    EXPECT_EQ(Fmt("[%{iL}d]", static_cast<int32 *>(nullptr)), "[0]");
    EXPECT_EQ(Fmt("[%{iQ}d]", static_cast<int64 *>(nullptr)), "[0]");
}

// ---- Backslash codes and literal text ----

TEST(PrintfFormat, BackslashCodes) {
    // The doubled backslash puts a real backslash in the format, so it is the engine and not the
    // C++ compiler that turns the code into a tab or a newline.
    EXPECT_EQ(Fmt("a\\tb\\n"), "a\tb\n");
    // Two digits after a backslash are hexadecimal: 41 is A. In C they would be octal and mean
    // another character.
    EXPECT_EQ(Fmt("\\41\\42"), "AB");
    EXPECT_EQ(Fmt("\\s|\\\\"), " |\\");
    EXPECT_EQ(Fmt("\\%d"), "%d");  // an escaped '%' starts no conversion
    EXPECT_EQ(Fmt("end\\"), "end\\");
}

// ---- Positional arguments ----

// Literal text is copied a character at a time as the character-set hook
// measures them: a lead byte takes the byte behind it along, even a '%'.
TEST(PrintfFormat, LiteralTextFollowsTheCharacterSet) {
    // No hook is set yet, so 0x81 counts as a single byte and both conversions run. The expected
    // literal is split because a C++ hex escape swallows all hex digits that follow, and the 5
    // would become part of it.
    EXPECT_EQ(Fmt("a\x81%dz%d|", 5, 6), "a\x81" "5z6|");
    PlatformHooks twoByteLead = {};
    twoByteLead.nextChar = [](const uint8 *text, int32 offset, int32) {
        return offset + (text[offset] == 0x81 ? 2 : 1);
    };
    // The former hooks are kept and restored at the end, since other tests depend on them. The
    // checks in between are EXPECTs, which carry on after a failure, so the restoring line is
    // still reached.
    PlatformHooks saved = PlatformSetHooks(twoByteLead);
    // The first % is the second byte of a character and starts no conversion, so the single
    // argument 5 goes to the second %d.
    EXPECT_EQ(Fmt("a\x81%dz%d|", 5), "a\x81%dz5|");
    EXPECT_EQ(Fmt("%d\\n\x81\\n%s", 1, "x"), "1\n\x81\\nx");
    // The hook answers offset 2 for a text of one byte, so the engine has to cut the step at the
    // end of the format.
    EXPECT_EQ(Fmt("\x81"), "\x81");  // a lead byte at the end stays one byte
    PlatformRestoreHooks(saved);
}

TEST(PrintfPositional, ArgumentsByPosition) {
    EXPECT_EQ(Fmt("%2$s %1$s", "x", "y"), "y x");
    EXPECT_EQ(Fmt("%1$d %1$d", 3), "3 3");
    // A va_list can only be read forwards and with the right type at each step. The engine must
    // therefore know that position 1 is a double before it can reach the int at position 2,
    // although the format names position 2 first.
    EXPECT_EQ(Fmt("%2$d:%1$.2f", 2.5, 7), "7:2.50");
    int16 point[2] = {1, 2};
    // Ten is the highest position in use here; %11$d is refused in the test of faults below.
    EXPECT_EQ(Fmt("%3$q %2$c %1$5s|", "s", 'c', point), "(2,1) c     s|");
    EXPECT_EQ(Fmt("%10$d%9$d%8$d%7$d%6$d%5$d%4$d%3$d%2$d%1$d", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
              "9876543210");
    int64 v = INT64_MAX;
    EXPECT_EQ(Fmt("%2${iQ}d %1$s", "a", &v), "9223372036854775807 a");
    // Setting the decimal point is not a conversion, so it may stand beside positional arguments
    // without counting as a mix. The same holds for backslash codes and %%.
    EXPECT_EQ(Fmt("%,;%1$.1f", 2.5), "2,5");
    EXPECT_EQ(Fmt("\\t%1$d%%", 5), "\t5%");
}

TEST(PrintfPositional, GapsReturnZero) {
    ContinueAfterAssert guard;
    ::testing::internal::CaptureStderr();
    // Position 2 is never named, so its type is unknown and the argument behind it cannot be
    // reached. The whole result is empty, the blank included.
    EXPECT_EQ(Fmt("%1$d %3$d", 1, 2, 3), "");
    EXPECT_EQ(Fmt("a%2$d", 1, 2), "");
    // GoogleTest allows one stderr capture at a time, so the text is fetched, which also ends the
    // capture, before it is examined.
    std::string err = ::testing::internal::GetCapturedStderr();
    // Fmt runs the engine twice, once to measure and once to write, so a message can appear more
    // than once. The checks look for a substring and not for the exact output.
    EXPECT_THAT(err, ::testing::HasSubstr("Not all parameters between 1 and 2 specified"));
    EXPECT_THAT(err, ::testing::HasSubstr("Not all parameters between 1 and 1 specified"));
}

TEST(PrintfPositional, FaultsStopFormatting) {
    ContinueAfterAssert guard;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Fmt("%d %2$d", 5, 6), "5 ");
    // Only literal text comes out of the recording pass. The number for %1$d would follow in a
    // later pass that is never reached, so the blank alone remains.
    EXPECT_EQ(Fmt("%1$d %d", 5, 6), " ");           // found in the recording pass
    EXPECT_EQ(Fmt("%1$d %1$s", 5), " ");            // one position, two kinds
    EXPECT_EQ(Fmt("%1$d %1$ld", 5), " ");           // int and int32 kinds differ
    EXPECT_EQ(Fmt("ab%11$d", 5), "ab");
    EXPECT_EQ(Fmt("ab%0$d", 5), "ab");
    EXPECT_EQ(Fmt("%1${*}d", numInt32, nullptr), "");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("Can't mix ANSI and %n$ specifiers"));
    EXPECT_THAT(err, ::testing::HasSubstr("Parameter 0 type info [-2] redefined (was [-1])"));
    EXPECT_THAT(err, ::testing::HasSubstr("Parameter 0 type info [3] redefined (was [-1])"));
    // Messages count positions from zero: %11$d is reported as 10 and %0$d as -1.
    EXPECT_THAT(err, ::testing::HasSubstr("Positional parameter 10 out of range"));
    EXPECT_THAT(err, ::testing::HasSubstr("Positional parameter -1 out of range"));
}

// ---- Malformed formats ----

TEST(PrintfFormat, MalformedFormatsStopWithoutHarm) {
    ContinueAfterAssert guard;
    ::testing::internal::CaptureStderr();
    // Unknown letters and the C flags.
    for (const char *fmt : {"ab%yc", "ab%ic", "ab%Xc", "ab%nc", "ab%+dc", "ab% dc", "ab%#xc",
                            "ab%[;c", "ab%,c"}) {
        // Each format ends in a c that must not appear, which shows that a bad conversion ends the
        // formatting instead of being skipped.
        EXPECT_EQ(Fmt(fmt, 1, 2), "ab") << fmt;
    }
    // Bad or unfinished braces.
    EXPECT_EQ(Fmt("x%{iL", nullptr), "x");
    EXPECT_EQ(Fmt("x%{i", nullptr), "x");
    EXPECT_EQ(Fmt("x%{", nullptr), "x");
    EXPECT_EQ(Fmt("x%{zz}d", nullptr), "x");
    EXPECT_EQ(Fmt("x%{*}d", 0, nullptr), "x");   // type code 0
    EXPECT_EQ(Fmt("x%{*}d", 15, nullptr), "x");  // type code 15
    ::testing::internal::GetCapturedStderr();
    // A format that ends inside a conversion keeps what was read.
    EXPECT_EQ(Fmt("ab%5"), "ab%5");
    EXPECT_EQ(Fmt("ab%-0"), "ab%-0");
    EXPECT_EQ(Fmt("ab%.l"), "ab%.l");
    EXPECT_EQ(Fmt("ab%3$"), "ab%3$");
    EXPECT_EQ(Fmt("ab%{iL}"), "ab%{iL}");
    // Huge widths are counted, never written past the output.
    EXPECT_EQ(SNPrintf(nullptr, 0, "%99999999999d", 1), INT32_MAX);
    char small[8];
    EXPECT_EQ(SNPrintf(small, sizeof small, "%2000000000d", 1), 7);
    EXPECT_STREQ(small, "       ");
}

// ---- Front ends and their bounds ----

int32 Engine(char *out, int32 outSize, const char *fmt, int32 fmtLen, ...) {
    va_list args;
    va_start(args, fmtLen);
    int32 n = SPrintfv(out, outSize, fmt, fmtLen, args);
    va_end(args);
    return n;
}

TEST(PrintfFrontEnds, EngineCutsAtOutputSize) {
    char buf[8];
    memset(buf, '#', sizeof buf);
    // The result is the number of bytes written, and the # behind them shows that the engine adds
    // no terminator.
    EXPECT_EQ(Engine(buf, 3, "abcdef", 6), 3);
    EXPECT_EQ(std::string(buf, 4), "abc#");
    EXPECT_EQ(Engine(buf, 3, "%d%s", 4, 12345, "x"), 3);
    EXPECT_EQ(std::string(buf, 4), "123#");
    // A real buffer of size zero or less gets nothing and returns 0. Only a null buffer, as in the
    // third call, asks for the full length.
    EXPECT_EQ(Engine(buf, 0, "abcdef", 6), 0);
    EXPECT_EQ(Engine(buf, -5, "abcdef", 6), 0);
    EXPECT_EQ(Engine(nullptr, 0, "abcdef", 6), 6);
    EXPECT_EQ(Engine(buf, 8, "abcdef", 3), 3);  // a counted format
    EXPECT_EQ(std::string(buf, 4), "abc#");
    EXPECT_EQ(Engine(buf, 8, "%d", 1, 5), 1);   // "%" alone, the rest not read
    EXPECT_EQ(buf[0], '%');
    EXPECT_EQ(Engine(buf, 8, nullptr, 3), 0);
}

TEST(PrintfFrontEnds, SPrintfBoundsAndTerminates) {
    char buf[8];
    memset(buf, '#', sizeof buf);
    // The size includes the NUL, so 4 leaves room for three characters. The result is what was
    // written, 3, and not the full length of 6 that C's snprintf would return.
    EXPECT_EQ(SNPrintf(buf, 4, "%s", "abcdef"), 3);
    EXPECT_EQ(std::string(buf, 5), std::string("abc\0#", 5));
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(SNPrintf(buf, 1, "%d", 42), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '#');
    memset(buf, '#', sizeof buf);
    // With size 0 there is no room even for the NUL, so the buffer stays untouched.
    EXPECT_EQ(SNPrintf(buf, 0, "%d", 42), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(SNPrintf(buf, sizeof buf, "%d", 42), 2);
    EXPECT_STREQ(buf, "42");
    EXPECT_EQ(SNPrintf(nullptr, 0, "%d-%s", 123, "abcdef"), 10);
    // With a null buffer the size is ignored, so 0 and 100 measure the same full length.
    EXPECT_EQ(SNPrintf(nullptr, 0, "%d-%s", 123, "abcdef"),
              SNPrintf(nullptr, 100, "%d-%s", 123, "abcdef"));

    memset(buf, '#', sizeof buf);
    EXPECT_EQ(SNPrintfp(buf, 6, "%d%%"_ps, 1234), 5);
    EXPECT_STREQ(buf, "1234%");
    EXPECT_EQ(SNPrintfp(buf, 3, "%d"_ps, 1234), 2);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(SNPrintfp(nullptr, 0, "%d"_ps, 1234), 4);

    // The exported forms take no size: the whole text and a NUL are written.
    std::string wide(300, '#');
    EXPECT_EQ(SPrintf(wide.data(), "%s|%d", std::string(200, 'x').c_str(), 7), 202);
    // The five characters from index 199 are the last x, the bar, the 7, the NUL at index 202 and
    // the first byte that must stay untouched.
    EXPECT_EQ(wide.substr(199, 5), std::string("x|7\0#", 5));
    EXPECT_EQ(SPrintf(nullptr, "%d-%s", 123, "abcdef"), 10);
    EXPECT_EQ(SPrintfp(wide.data(), "%d%%"_ps, 1234), 5);
    EXPECT_STREQ(wide.c_str(), "1234%");
}

TEST(PrintfFrontEnds, PascalResultsStopAt255) {
    // A Pascal string takes at most 256 bytes, the length byte and 255 characters. The two bytes
    // beyond serve to show an overrun.
    uint8 buf[258];
    memset(buf, '#', sizeof buf);
    std::string text(300, 'a');
    // The length is kept in one byte, so 300 characters are cut to 255, and the result reports the
    // cut length.
    EXPECT_EQ(PPrintf(buf, "%s", text.c_str()), 255);
    EXPECT_EQ(buf[0], 255);
    EXPECT_EQ(buf[255], 'a');
    EXPECT_EQ(buf[256], '#');
    EXPECT_EQ(PPrintf(buf, "%d:%s", 7, "x"), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 1), buf[0]), "7:x");
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(PPrintfp(buf, "%s"_ps, text.c_str()), 255);
    EXPECT_EQ(buf[256], '#');
    EXPECT_EQ(PPrintfp(buf, "%s+%p"_ps, "ab", "pq"_ps), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 1), buf[0]), "ab+pq");
    EXPECT_EQ(PPrintf(buf, ""), 0);
    EXPECT_EQ(buf[0], 0);
}

// PPrintfv takes a ready va_list, so this variadic wrapper exists only to build one from ordinary
// arguments.
int32 CallPPrintfv(PStr buf, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = PPrintfv(buf, fmt, args);
    va_end(args);
    return n;
}

TEST(PrintfFrontEnds, PPrintfvTakesAnArgumentList) {
    uint8 buf[256];
    EXPECT_EQ(CallPPrintfv(buf, "%2$s%1$d", 9, "n"), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 1), buf[0]), "n9");
    std::string text(400, 'b');
    EXPECT_EQ(CallPPrintfv(buf, "%s", text.c_str()), 255);
}

// Reads the text by its count, as no NUL ends it. The handle must not be null and the count must
// not be negative, since neither is checked here.
std::string LStrText(LStrHandle h) {
    return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
}

TEST(PrintfFrontEnds, LStrPrintfSizesTheHandle) {
    LStrHandle h = reinterpret_cast<LStrHandle>(DSNewHandle(4));
    ASSERT_NE(h, nullptr);
    (*h)->cnt = 0;
    ASSERT_EQ(LStrPrintf(h, "%s=%d", "key", 42), mgNoErr);
    EXPECT_EQ(LStrText(h), "key=42");
    // The handle is fitted exactly: the four-byte length word and the six characters, with no
    // terminator.
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(h)), 4 + 6);
    std::string text(1000, 'z');
    ASSERT_EQ(LStrPrintf(h, "%s", text.c_str()), mgNoErr);
    EXPECT_EQ(LStrText(h), text);
    ASSERT_EQ(LStrPrintf(h, "ok"), mgNoErr);
    EXPECT_EQ(LStrText(h), "ok");
    // A text too long for any handle: the error, and the handle as it was.
    EXPECT_EQ(LStrPrintf(h, "%2147483640d", 1), mgErrMemFull);
    // Each width fits an int32 but their sum, 4000000000, does not. The count must not wrap, or a
    // much too small handle would be sized for the text.
    EXPECT_EQ(LStrPrintf(h, "%2000000000d%2000000000d", 1, 2), mgErrMemFull);
    EXPECT_EQ(LStrText(h), "ok");
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(h)), 4 + 2);
    DSDisposeHandle(reinterpret_cast<UHandle>(h));
}

TEST(PrintfFrontEnds, LStrAppendPrintfGrowsTheHandle) {
    LStrHandle h = reinterpret_cast<LStrHandle>(AZNewHandle(4));
    ASSERT_NE(h, nullptr);
    (*h)->cnt = 0;
    ASSERT_EQ(LStrAppendPrintf(h, "%d", 1), mgNoErr);
    ASSERT_EQ(LStrAppendPrintf(h, ",%s", "two"), mgNoErr);
    ASSERT_EQ(LStrAppendPrintf(h, ""), mgNoErr);
    EXPECT_EQ(LStrText(h), "1,two");
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(h)), 4 + 5);
    // Appending a handle to itself reads it before it is lengthened.
    ASSERT_EQ(LStrAppendPrintf(h, "+%H", h), mgNoErr);
    // The %H reads the five characters as they were before the call, so the result is 5 + 1 + 5
    // characters long and not a text that grows while it is read.
    EXPECT_EQ(LStrText(h), "1,two+1,two");
    EXPECT_EQ(LStrAppendPrintf(h, "%2147483630d", 1), mgErrMemFull);
    EXPECT_EQ(LStrText(h), "1,two+1,two");
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
}

// A string whose length word is missing or negative has no end to append
// at: refused, and the handle left as it was (no text written before it).
TEST(PrintfFrontEnds, LStrAppendPrintfRefusesABrokenString) {
    struct Case {
        // At 2 bytes the handle is too small to hold a length word at all; the other sizes hold
        // one.
        int32 handleSize;
        int32 count;  // stored when the handle holds a length word
    } cases[] = {{2, 0}, {8, -1}, {8, -20}, {40, INT32_MIN}};
    for (const Case &c : cases) {
        UHandle h = AZNewHClr(c.handleSize);
        ASSERT_NE(h, nullptr);
        // The count is written only where four bytes exist for it; in the two-byte handle the
        // write itself would overrun.
        if (c.handleSize >= 4) reinterpret_cast<LStrHandle>(h)[0]->cnt = c.count;
        std::vector<uint8> before(*h, *h + c.handleSize);
        // The text has 21 characters, so the count of -20 would add up to a believable new length
        // of 1. The old count must therefore be checked by itself, before anything is added to it.
        EXPECT_EQ(LStrAppendPrintf(reinterpret_cast<LStrHandle>(h), "%s", "twenty-one characters"), mgErrArg)
            << c.handleSize << " " << c.count;
        EXPECT_EQ(AZGetHandleSize(h), c.handleSize);
        EXPECT_EQ(std::vector<uint8>(*h, *h + c.handleSize), before);
        AZDisposeHandle(h);
    }
}

// The front ends that size a handle for the text: when the handle cannot be
// had or resized, the error (or a null handle) and the text the handle held
// before, for texts with numbers, strings, string handles and paths in them.
TEST(PrintfFrontEnds, AllocationFailuresLeaveTheHandleAsItWas) {
    static const char kFmt[] = "%s|%d|%08.3f|%e|%x|%H|%z";
    static const std::string kWant = "alpha|-42|3141.593|1.500000E+20|FF|handle text|/p/q";
    PathGuard path(std::string("/p/q"));
    LStrHandle text = reinterpret_cast<LStrHandle>(AZNewHandle(4 + 11));
    (*text)->cnt = 11;
    memcpy((*text)->str, "handle text", 11);
    // One call shape serves front ends with different handle and result types. The string handle
    // and the path are shared by all runs and only read, so each run starts from the same
    // arguments.
    auto format = [&](auto front, auto handle) {
        return front(handle, kFmt, "alpha", -42, 3141.5926, 1.5e20, 255, text, path.p);
    };
    // The handle before the call holds the length word and "ok".
    auto fill = [](UHandle h) { memcpy(*h, "\2\0\0\0ok", 6); };

    ExpectAllocFailuresHandled("LStrPrintf", [&](AllocFailureRun &run) {
        UHandle h = DSNewHandle(6);
        fill(h);
        // The handle is made before this point and disposed of after Disarm, so only the work of
        // the front end itself runs while failures are armed.
        run.Arm();
        MgErr err = format(LStrPrintf, reinterpret_cast<LStrHandle>(h));
        run.Disarm();
        EXPECT_EQ(LStrText(reinterpret_cast<LStrHandle>(h)), err ? "ok" : kWant);
        DSDisposeHandle(h);
        return err;
    });
    ExpectAllocFailuresHandled("LStrAppendPrintf", [&](AllocFailureRun &run) {
        UHandle h = AZNewHandle(6);
        fill(h);
        run.Arm();
        MgErr err = format(LStrAppendPrintf, reinterpret_cast<LStrHandle>(h));
        run.Disarm();
        // Appending keeps the old text in front on success, where LStrPrintf above replaces it.
        EXPECT_EQ(LStrText(reinterpret_cast<LStrHandle>(h)), err ? "ok" : "ok" + kWant);
        AZDisposeHandle(h);
        return err;
    });
    for (bool given : {false, true}) {
        ExpectAllocFailuresHandled(given ? "HPrintf into a handle" : "HPrintf, new handle",
                                   [&](AllocFailureRun &run) -> MgErr {
                                       UHandle h = nullptr;
                                       if (given) {
                                           h = AZNewHandle(3);
                                           // HPrintf works on NUL-terminated text without a length
                                           // word, so these three bytes are the two letters and
                                           // the NUL, and fill cannot be used.
                                           memcpy(*h, "ok", 3);
                                       }
                                       run.Arm();
                                       UHandle out = format(HPrintf, h);
                                       // HPrintf returns no error code, so a failure is read from
                                       // its result: no handle, or the old text still in it.
                                       // Disarm stands first in the condition so that it runs
                                       // whatever came back.
                                       bool failed = run.Disarm() && (!out || strcmp(reinterpret_cast<char *>(*out), "ok") == 0);
                                       // Without a handle to start from, out is compared with
                                       // itself and the check says nothing. With one, the same
                                       // handle must come back even after a failure.
                                       EXPECT_EQ(out, given ? h : out);
                                       if (out) {
                                           EXPECT_STREQ(reinterpret_cast<char *>(*out),
                                                        failed ? "ok" : kWant.c_str());
                                           AZDisposeHandle(out);
                                       }
                                       return failed ? mgErrMemFull : mgNoErr;
                                   });
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
}

TEST(PrintfFrontEnds, HPrintfMakesCStringHandles) {
    UHandle h = HPrintf(nullptr, "%s %d", "n", 5);
    ASSERT_NE(h, nullptr);
    // The size counts the terminator: three characters and a NUL make 4, and an empty text below
    // still needs 1.
    EXPECT_EQ(AZGetHandleSize(h), 4);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "n 5");
    EXPECT_EQ(HPrintf(h, "%s", "longer text"), h);
    EXPECT_EQ(AZGetHandleSize(h), 12);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "longer text");
    EXPECT_EQ(HPrintf(h, ""), h);
    EXPECT_EQ(AZGetHandleSize(h), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "");
    // Too long: the handle comes back unchanged; no new handle is made.
    ASSERT_EQ(HPrintf(h, "ab"), h);
    // With the NUL added, 2147483647 would overflow an int32, while 2147483646 comes to exactly
    // INT32_MAX and must fail at the allocation instead. Both leave the caller's handle alone.
    EXPECT_EQ(HPrintf(h, "%2147483647d", 1), h);
    EXPECT_EQ(HPrintf(h, "%2147483646d", 1), h);
    EXPECT_EQ(AZGetHandleSize(h), 3);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "ab");
    EXPECT_EQ(HPrintf(nullptr, "%2147483646d", 1), nullptr);
    AZDisposeHandle(h);
}

TEST(PrintfFrontEnds, TPrintfDoesNothing) { EXPECT_EQ(TPrintf("%s", "x"), 0); }

// ---- Helpers shared with the number formatter and the run-time ----

TEST(PrintfHelpers, ScanForFormatDecPoint) {
    struct Case {
        const char *text;
        bool found;
        char decPt;
        int32 used;
    };
    // The text begins just behind the %. The used column counts the semicolon, so the coded comma
    // takes 4 characters. Where nothing is found, the cursor and decPt must both stay as they
    // were, which lets the caller read the same characters as a conversion.
    const Case cases[] = {
        {";x", true, gDecimalPt, 1}, {",;x", true, ',', 2}, {"\\2C;", true, ',', 4},
        {"\\\\;", true, '\\', 3},    {"';", true, '\'', 2}, {"[;", false, 0, 0},
        {"%;", false, 0, 0},         {"a;", false, 0, 0},   {"5;", false, 0, 0},
        {",x", false, 0, 0},         {",", false, 0, 0},    {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        const char *cursor = c.text;
        char decPt = 0;
        EXPECT_EQ(ScanForFormatDecPoint(&cursor, c.text + strlen(c.text), &decPt), c.found)
            << c.text;
        EXPECT_EQ(decPt, c.decPt) << c.text;
        EXPECT_EQ(cursor - c.text, c.used) << c.text;
    }
}

TEST(PrintfHelpers, FFmtOK) {
    // The limit is compared with the size of the decimal exponent, plus 1 for a minus sign. So
    // 1e18 and 1e-18 both need 18, INT64_MIN needs 18 + 1 and -123 needs 2 + 1. Zero needs 1.
    float64 zero = 0, minusZeroLimit = -5, big = 1e18, bigger = 1e19, tiny = 1e-18;
    float64 inf = INFINITY, nan = NAN;
    floatExt extInf = floatExt(INFINITY), extHuge = ldexpf128(floatExt(1), 2000);
    int64 i64 = INT64_MIN;
    int32 i32 = -123;
    EXPECT_TRUE(FFmtOK(numFloat64, nullptr, 0));
    EXPECT_TRUE(FFmtOK(numFloat64, &zero, 1));
    EXPECT_FALSE(FFmtOK(numFloat64, &zero, 0));
    EXPECT_TRUE(FFmtOK(numFloat64, &minusZeroLimit, 1));  // 1 for '-', 0 for 5
    EXPECT_FALSE(FFmtOK(numFloat64, &minusZeroLimit, 0));
    EXPECT_TRUE(FFmtOK(numFloat64, &big, 18));
    EXPECT_FALSE(FFmtOK(numFloat64, &bigger, 18));
    EXPECT_TRUE(FFmtOK(numFloat64, &tiny, 18));
    EXPECT_FALSE(FFmtOK(numFloat64, &tiny, 17));
    EXPECT_TRUE(FFmtOK(numFloat64, &inf, 3));
    EXPECT_FALSE(FFmtOK(numFloat64, &inf, 2));
    EXPECT_TRUE(FFmtOK(numFloat64, &nan, 3));
    EXPECT_FALSE(FFmtOK(numFloat64, &nan, 2));
    // An infinite extended value fails even at 100, where a double infinity needs only its three
    // letters.
    EXPECT_FALSE(FFmtOK(numFloatExt, &extInf, 100));
    // 2^2000 is about 1e602, well under the limit of 1000, and still fails: a value beyond a
    // double's range is refused whatever room there is.
    EXPECT_FALSE(FFmtOK(numFloatExt, &extHuge, 1000));
    EXPECT_TRUE(FFmtOK(numInt64, &i64, 19));  // '-' and 18
    EXPECT_FALSE(FFmtOK(numInt64, &i64, 18));
    EXPECT_TRUE(FFmtOK(numInt32, &i32, 3));

    cmplx128 z = {100.0, -1000.0};  // 5 + 3 for the imaginary part, 2 for the real
    EXPECT_TRUE(FFmtOK(numComplex128, &z, 10));
    EXPECT_FALSE(FFmtOK(numComplex128, &z, 9));
    cmplx128 zeroIm = {1.0, 0.0};  // 4 + 1, then 0
    EXPECT_TRUE(FFmtOK(numComplex128, &zeroIm, 5));
    EXPECT_FALSE(FFmtOK(numComplex128, &zeroIm, 4));
    // An infinite imaginary part settles the answer by itself with 3. The real part would need 300
    // and is not counted.
    cmplx128 infIm = {1e300, INFINITY};
    EXPECT_TRUE(FFmtOK(numComplex128, &infIm, 3));
    EXPECT_FALSE(FFmtOK(numComplex128, &infIm, 2));
    cmplxExt extInfIm = {floatExt(1), floatExt(INFINITY)};
    EXPECT_FALSE(FFmtOK(numComplexExt, &extInfIm, 1000));
}

}  // namespace

namespace {

TEST(Printf, PathsPrintTheirTextOrTheTooLongText) {
    // The text is 262 characters long. Turning it into a path succeeds, as the ASSERT below
    // demands, so the replacement text comes from printing it and not from a failed conversion.
    std::string longText = "/" + std::string(200, 'a') + "/" + std::string(60, 'b');
    struct Case {
        std::string text;
        const char *format;
        std::string expected;
    } cases[] = {
        {"/usr/lib/x", "[%z]", "[/usr/lib/x]"},
        {"/usr/lib/x", "[%-12.3z]", "[/usr/lib/x]"},  // width and precision do not apply
        {"rel/dir", "%z!", "rel/dir!"},
        {longText, "%z", "<path too long>"},
    };
    for (const Case &c : cases) {
        FPath p = nullptr;
        ASSERT_EQ(FTextToPath(c.text.data(), int32(c.text.size()), &p), mgNoErr) << c.text;
        EXPECT_EQ(Fmt(c.format, p), c.expected) << c.text;
        FDisposePath(p);
    }
}

}  // namespace

namespace {

TEST(Printf, FPrintfWritesTheFormattedTextToAFile) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/qbprintfXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string name = std::string(folder) + "/out.txt";
    FPath p = nullptr;
    ASSERT_EQ(FTextToPath(name.data(), int32(name.size()), &p), mgNoErr);
    File f = nullptr;
    ASSERT_EQ(FCreate(&f, p, 0600, openReadWrite, denyNeither, nullptr), mgNoErr);
    EXPECT_EQ(FPrintf(f, "%s=%d;", "a", 42), 5);
    EXPECT_EQ(FPrintf(f, ""), 0);
    // The literal is a Pascal string made by hand: the length byte 3 and then xyz. The escape ends
    // at the x, which is no hex digit, and the length byte is not written to the file.
    EXPECT_EQ(FPrintf(f, "%p", "\x03xyz"), 3);
    EXPECT_EQ(FMClose(f), mgNoErr);

    // A file opened for reading only refuses the write: -1.
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    EXPECT_EQ(FPrintf(f, "more"), -1);
    char text[16] = {};
    int32 actual = 0;
    // Reading after the refused write proves two things: none of its text reached the file, and
    // the position is still at the start.
    FMRead(f, sizeof text, &actual, text);
    EXPECT_EQ(std::string(text, size_t(actual)), "a=42;xyz");
    EXPECT_EQ(FMClose(f), mgNoErr);
    FDisposePath(p);
    // rmdir removes only an empty folder, so the file has to go first.
    unlink(name.c_str());
    rmdir(folder);
}

}  // namespace
