// Tests of the unit manager: its start-up and every row of the unit table,
// the parser's results and errors with their cursor positions, prefixes on
// kilograms, the conversions to and from base units for every numeric code,
// the text forms of unit descriptors, and the records that text with every
// base word fills.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/qbchar.h"
#include "platform/qberrors.h"
#include "runtime/rtinstall.h"
#include "runtime/units.h"
#include "runtime/units_internal.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/unitsenv.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeshooks.h"
#include "types/typesstartup.h"

namespace {

// Checks the unit table's records, the parser, the conversions and the two writers of unit text
// against worked values. Text goes in through Parse, whose record TermsOf turns into a comparable
// list; descriptors go the other way, built as bytes by Content and written out by UnitString. The
// tests share the unit manager's global state: the row records, the scratch record, the base count
// and the alignment limit. A test that alters the base count or stops the manager therefore puts
// things back before it ends, since later tests read the same globals.
QB_UNITS_TESTS();

using Terms = std::vector<std::pair<int, int>>;

// Base indexes of the table's base units.
enum { rad = 0, sr = 1, s = 2, m = 3, kg = 4, A = 5, K = 6, mol = 7, cd = 8 };

// Copies just the first count terms, so whatever lies behind them in the record is not compared.
// The order is kept, which makes a comparison of two lists also a check that the terms are sorted
// by base.
Terms TermsOf(const UnitRec &rec) {
    Terms terms;
    for (int32 i = 0; i < rec.count; i++) terms.push_back({rec.terms[i].base, rec.terms[i].exponent});
    return terms;
}

struct Parsed {
    int32 err;
    long at;  // where the cursor stopped, from the start of the text
    UnitRec rec;
};

// The parser moves the cursor it is given by address, and the distance from the start becomes the
// position: "m xyz" stops at 2, the start of the unknown word. The result starts zeroed, so a
// field the parser leaves alone reads as 0.
Parsed Parse(const char *text, int32 mode = unitModeUser) {
    Parsed p{};
    const char *cursor = text;
    p.err = UnitParseText(&cursor, &p.rec, mode);
    p.at = cursor - text;
    return p;
}

// Unit content as descriptors hold it: be16 count, then be16 base word and
// exponent per term. The count is the number of terms unless given.
constexpr int kCountOfTerms = INT32_MIN;
// One term of kelvin to the first power, {6, 1}, becomes the bytes 00 01 00 06 00 01. A count
// given by the caller changes the header alone; the terms are still written behind it, which
// allows a header that disagrees with its content.
std::vector<uint8> Content(const std::vector<std::pair<int, int>> &terms, int count = kCountOfTerms) {
    std::vector<uint8> bytes;
    auto put = [&](int v) {
        // Going through uint16 gives negative values their two's complement bytes: -2 is written
        // as FF FE.
        bytes.push_back(uint8(uint16(v) >> 8));
        bytes.push_back(uint8(v));
    };
    put(count != kCountOfTerms ? count : int(terms.size()));
    for (auto [base, exponent] : terms) {
        put(base);
        put(exponent);
    }
    return bytes;
}

// Runs the chosen writer twice, as its callers must: with a null destination it returns the length
// without the NUL, and the second call fills a buffer of that length plus one. Both calls have to
// agree on the length.
std::string UnitString(const std::vector<uint8> &content, bool better = false) {
    auto write = better ? TDToBetterUnitString : TDToUnitString;
    const int32 n = write(content.data(), nullptr);
    // The filler is not NUL, so a writer that forgets the terminator is noticed.
    std::string text(size_t(n) + 1, '#');
    EXPECT_EQ(write(content.data(), text.data()), n);
    EXPECT_EQ(text[size_t(n)], '\0') << "NUL right behind the measured length";
    text.resize(size_t(n));
    return text;
}

// The low ten bits hold the base index and the prefix number starts at bit 10. Kilogram with
// prefix 11 is 4 + 11 * 1024 = 11268. The narrowing to int16 gives the value that a signed 16-bit
// word in a descriptor would have.
int32 BaseWord(int32 index, int32 prefix) { return int32(int16(uint16(index | prefix << 10))); }

// These totals are pinned to the table: 9 base rows and 95 derived ones make 104. A row added to
// the table needs the number changed here, and the last check covers the index one past the end.
TEST(Units, StartUpSetsTheBaseCountAndAlignment) {
    EXPECT_EQ(gTotalUnitBases, 9);
    EXPECT_EQ(gCompile.alignLimit, 8);
    EXPECT_EQ(gUnitTableRows, 104);
    EXPECT_NE(UnitScratchRecord(), nullptr);
    EXPECT_EQ(UnitRowRecord(K), nullptr) << "base units have no record";
    EXPECT_EQ(UnitRowRecord(gUnitTableRows), nullptr);
}

// Every definition parsed into a well-formed record, and every abbreviation,
// read as user text, finds its own row.
TEST(Units, EveryRowParses) {
    // Starts behind the base rows, which have no record to look at.
    for (int32 row = kUnitBaseCount; row < gUnitTableRows; row++) {
        SCOPED_TRACE(gUnitTable[row].abbreviation);
        const UnitRec *rec = UnitRowRecord(row);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(std::isfinite(rec->factor) && rec->factor > 0);
        EXPECT_TRUE(std::isfinite(rec->offset));
        ASSERT_GT(rec->count, 0);
        for (int32 i = 0; i < rec->count; i++) {
            EXPECT_GE(rec->terms[i].base, 0);
            EXPECT_LT(rec->terms[i].base, kUnitBaseCount);
            EXPECT_NE(rec->terms[i].exponent, 0);
            if (i) {
                // Strictly rising bases mean that no base occurs twice and that equal units have
                // equal term lists, so records can be compared term by term.
                EXPECT_LT(rec->terms[i - 1].base, rec->terms[i].base);
            }
        }
        Parsed p = Parse(gUnitTable[row].abbreviation);
        ASSERT_EQ(p.err, 0);
        EXPECT_EQ(p.rec.offset, rec->offset);
        // Exact equality is right here: the abbreviation alone must give back the row's own
        // numbers with no further arithmetic. It also catches an abbreviation that is taken for a
        // prefix and a shorter unit.
        EXPECT_EQ(p.rec.factor, rec->factor);
        EXPECT_EQ(TermsOf(p.rec), TermsOf(*rec));
    }
    for (int32 row = 0; row < kUnitBaseCount; row++) {
        Parsed p = Parse(gUnitTable[row].abbreviation);
        EXPECT_EQ(TermsOf(p.rec), (Terms{{row, 1}})) << gUnitTable[row].abbreviation;
    }
}

// Expected result of a text that parses. A value x in the unit is (x + offset) * factor in base
// units: for degF, (32 + 459.67) * 5 / 9 = 273.15.
struct ParseCase {
    const char *text;
    int32 mode;
    float64 offset;
    float64 factor;
    Terms terms;
};

// Operators apply from left to right and are folded into one offset and factor: "* 2 + 5 K" is 2x
// + 5, which equals (x + 2.5) * 2. A slash divides by the next unit only, so "m/s s" is plain m.
// An exponent covers the prefix too, making km^2 1e6. A whole abbreviation wins over a prefix
// reading, as "cd" and "Pa" show, and terms whose exponents sum to 0 vanish.
TEST(Units, ParsesUnitsPrefixesAndOperators) {
    const float64 lb = 0.45359237;
    const ParseCase cases[] = {
        {"degC", unitModeUser, 273.15, 1, {{K, 1}}},
        {"degF", unitModeUser, 459.67, 5.0 / 9, {{K, 1}}},
        {"- 32 * 5 / 9 degC", unitModeDefinition, 459.67, 5.0 / 9, {{K, 1}}},
        {"N", unitModeUser, 0, 1, {{s, -2}, {m, 1}, {kg, 1}}},
        {"kg m/s^2", unitModeUser, 0, 1, {{s, -2}, {m, 1}, {kg, 1}}},
        {"mg", unitModeUser, 0, 1e-6, {{kg, 1}}},
        {"km^2", unitModeUser, 0, 1e6, {{m, 2}}},
        {"m/s", unitModeUser, 0, 1, {{s, -1}, {m, 1}}},
        {"m s^-1", unitModeUser, 0, 1, {{s, -1}, {m, 1}}},
        {"\tm\t/\ts ", unitModeUser, 0, 1, {{s, -1}, {m, 1}}},
        {"m/s s", unitModeUser, 0, 1, {{m, 1}}},
        {"s Hz", unitModeUser, 0, 1, {}},
        {"", unitModeUser, 0, 1, {}},
        {"  -  ", unitModeUser, 0, 1, {}},
        {"l", unitModeUser, 0, 1e-3, {{m, 3}}},
        {"deg", unitModeUser, 0, DPi / 180, {{rad, 1}}},
        {"lx", unitModeUser, 0, 1, {{sr, 1}, {m, -2}, {cd, 1}}},
        {"cd", unitModeUser, 0, 1, {{cd, 1}}},
        {"ccd", unitModeUser, 0, 1e-2, {{cd, 1}}},
        {"k-m", unitModeUser, 0, 1e3, {{m, 1}}},
        {"dam", unitModeUser, 0, 10, {{m, 1}}},
        {"dm", unitModeUser, 0, 0.1, {{m, 1}}},
        {"a", unitModeUser, 0, 365.2531897 * 86400, {{s, 1}}},
        {"am", unitModeUser, 0, 1e-18, {{m, 1}}},
        {"Pa", unitModeUser, 0, 1, {{s, -2}, {m, -1}, {kg, 1}}},
        {"Pm", unitModeUser, 0, 1e15, {{m, 1}}},
        {"pint", unitModeUser, 0, 4.54596e-3 / 1.20094 / 8, {{m, 3}}},
        {"lb ft", unitModeUser, 0, lb * 0.3048, {{m, 1}, {kg, 1}}},
        {"\" '", unitModeUser, 0, DPi / 180 / 60 / 60 * DPi / 180 / 60, {{rad, 2}}},
        {"$2 m $1^2/$2", unitModeUser, 0, 1, {{-1, 2}, {m, 1}}},
        {"k$1", unitModeUser, 0, 1e3, {{-1, 1}}},
        {"m^0", unitModeUser, 0, 1, {}},
        {"/4 / pi kA m^-1", unitModeDefinition, 0, 1e3 / 4 / DPi, {{m, -1}, {A, 1}}},
        {"* 1e6 dyn cm^-2", unitModeDefinition, 0, 0.1 * 1e6, {{s, -2}, {m, -1}, {kg, 1}}},
        {"+ 5 - 2 K", unitModeDefinition, 3, 1, {{K, 1}}},
        {"* 2 + 5 K", unitModeDefinition, 2.5, 2, {{K, 1}}},
        {"/ 1e3*5e1 m", unitModeDefinition, 0, 0.05, {{m, 1}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = Parse(c.text, c.mode);
        ASSERT_EQ(p.err, 0) << "at " << p.at;
        // Success means the whole text was consumed, trailing blanks included.
        EXPECT_EQ(p.at, long(strlen(c.text)));
        // The tolerance is relative, so an expected offset of 0 has to be met exactly.
        EXPECT_NEAR(p.rec.offset, c.offset, 1e-9 * std::fabs(c.offset));
        EXPECT_NEAR(p.rec.factor, c.factor, 1e-12 * std::fabs(c.factor));
        EXPECT_EQ(TermsOf(p.rec), c.terms);
    }
}

struct ErrorCase {
    const char *text;
    int32 mode;
    int32 err;
    long at;
};

// A bad exponent is reported behind its digits, an unknown unit at the start of the word left
// after any prefix. Exponents must fit 16 signed bits even after combining: "m^20000 m^20000" sums
// to 40000, and "l^20000" is 60000 because a litre is m^3. A unit with an offset takes no exponent
// but 1, so dividing by degC fails like squaring it. Operators with numbers belong to definitions
// and are refused in user text.
TEST(Units, ErrorsStopTheCursorAtTheirPlace) {
    const ErrorCase cases[] = {
        {"degC^2", unitModeUser, unitErrOffsetExponent, 6},
        {"m/degC", unitModeUser, unitErrOffsetExponent, 6},
        {"*", unitModeDefinition, unitErrBadNumber, 1},
        {"* m", unitModeDefinition, unitErrBadNumber, 2},
        {"+ .e5", unitModeDefinition, unitErrBadNumber, 2},
        {"m /", unitModeUser, unitErrUnitMissing, 3},
        {"k", unitModeUser, unitErrUnitMissing, 1},
        {"m^", unitModeUser, unitErrExponentMissing, 2},
        {"m^x", unitModeUser, unitErrExponentMissing, 2},
        {"m^-", unitModeUser, unitErrExponentMissing, 2},
        {"m^32768", unitModeUser, unitErrExponentMissing, 7},
        {"m^20000 m^20000", unitModeUser, unitErrExponentMissing, 15},
        {"l^20000", unitModeUser, unitErrExponentMissing, 7},
        {"mkg", unitModeUser, unitErrUnknownUnit, 1},
        {"kkg", unitModeUser, unitErrUnknownUnit, 1},
        {"m xyz", unitModeUser, unitErrUnknownUnit, 2},
        {"m ^2", unitModeUser, unitErrUnknownUnit, 2},
        {"mm2", unitModeUser, unitErrUnknownUnit, 1},
        {"$0", unitModeUser, unitErrBadPlaceholder, 0},
        {"m $12", unitModeUser, unitErrBadPlaceholder, 2},
        {"$", unitModeUser, unitErrBadPlaceholder, 0},
        {"* 60 s", unitModeUser, unitErrOperator, 1},
        {"+ 5 K", unitModeUser, unitErrOperator, 1},
        {"K - 5", unitModeUser, unitErrOperator, 3},
        {"m / 2", unitModeUser, unitErrOperator, 4},
        {"m / pi", unitModeUser, unitErrOperator, 4},
        {"m/ * 2", unitModeDefinition, unitErrOperator, 4},
    };
    for (const ErrorCase &c : cases) {
        Parsed p = Parse(c.text, c.mode);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.at, c.at) << c.text;
    }
}

// The text that names every base unit and every placeholder fills a record
// to its last term and leaves what follows it alone: the scratch record is
// followed by the derived units' records.
TEST(Units, EveryBaseWordFitsOneRecord) {
    // The words come in descending order of base, so the parser has to insert each new term in
    // front of the earlier ones. The sorted result runs from -9 for $9 to 8 for cd, 18 terms in
    // total.
    const char *text = "$9 $8 $7 $6 $5 $4 $3 $2 $1 cd mol K A kg m s sr rad";
    Parsed p = Parse(text);
    ASSERT_EQ(p.err, 0);
    ASSERT_EQ(p.rec.count, kUnitMaxTerms);
    for (int32 i = 0; i < kUnitMaxTerms; i++) EXPECT_EQ(p.rec.terms[i].base, i - 9);

    // Row 9 is the first derived unit, the gram, whose record would be the first to suffer from a
    // term too many.
    const UnitRec *gram = UnitRowRecord(9);
    ASSERT_NE(gram, nullptr);
    const UnitRec before = *gram;
    float64 offset = -1, factor = -1;
    // Parse fills a record of its own; UnitTD is called because it parses into the shared scratch
    // record, as the count checked next shows.
    EXPECT_EQ(UnitTD(nullptr, 0, 0, &offset, &factor, 0, text), 0);
    EXPECT_EQ(UnitScratchRecord()->count, kUnitMaxTerms);
    EXPECT_EQ(memcmp(gram, &before, sizeof before), 0) << "the record after the scratch one is unchanged";
    EXPECT_EQ(TermsOf(*gram), (Terms{{kg, 1}}));
    EXPECT_EQ(Parse("g").rec.factor, 1e-3);
}

// The return value is 0 for good and bad text alike. What tells a failure is the factor of 0,
// which no row of the table has; both outputs start at -1 to show that they are really written.
TEST(Units, UnitTDGivesOffsetAndFactor) {
    float64 offset = -1, factor = -1;
    EXPECT_EQ(UnitTD(nullptr, 0, 0, &offset, &factor, 0, "degF"), 0);
    EXPECT_DOUBLE_EQ(offset, 459.67);
    EXPECT_DOUBLE_EQ(factor, 5.0 / 9);
    EXPECT_EQ(UnitTD(nullptr, 0, 0, &offset, &factor, 0, "furlong^"), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(factor, 0);
}

TEST(Units, ConvertsDegreesFahrenheitBothWays) {
    float64 offset = 0, factor = 0;
    UnitTD(nullptr, 0, 0, &offset, &factor, 0, "degF");
    const float64 zero = 0;
    float64 kelvin = 0, back = -1;
    // The second argument gives the direction: 1 converts to base units, 0 from them. Zero degrees
    // Fahrenheit is 459.67 * 5 / 9, about 255.372 kelvin.
    UnitConv2(&zero, 1, &kelvin, numFloat64, offset, factor);
    EXPECT_NEAR(kelvin, 255.3722222222, 1e-9);
    UnitConv2(&kelvin, 0, &back, numFloat64, offset, factor);
    EXPECT_NEAR(back, 0, 1e-12);
    const float64 boiling = 373.15;
    // The 0x10 flag marks a code with a unit and must not change the result: 373.15 * 9 / 5 -
    // 459.67 = 212.
    UnitConv2(&boiling, 0, &back, numFloat64 | 0x10, offset, factor);
    EXPECT_NEAR(back, 212, 1e-9);
}

// (x + 1) * 4 to base units and y / 4 - 1 back, in each numeric code, with
// and without the unit flag, in place.
TEST(Units, UnitConv2ComputesInEachCode) {
    for (int32 flag : {0, 0x10}) {
        SCOPED_TRACE(flag);
        // (2.5 + 1) * 4 = 14, and 14 / 4 - 1 = 2.5. The numbers are exact in binary, so the
        // comparisons need no tolerance.
        float32 sgl = 2.5f;
        UnitConv2(&sgl, 1, &sgl, numFloat32 | flag, 1, 4);
        EXPECT_EQ(sgl, 14.0f);
        UnitConv2(&sgl, 0, &sgl, numFloat32 | flag, 1, 4);
        EXPECT_EQ(sgl, 2.5f);

        float64 dbl = 0.1, out = 0;
        UnitConv2(&dbl, 1, &out, numFloat64 | flag, 1, 4);
        EXPECT_EQ(out, (0.1 + 1) * 4);

        // Extended values lie in a data space 8-aligned only.
        alignas(16) uint8 buf[24];
        // Eight bytes into a 16-aligned buffer is an address that is 8-aligned but not 16-aligned,
        // and 16 bytes remain for the value. StoreExt and LoadExt are used because a plain
        // floatExt access may assume the stricter alignment.
        StoreExt(buf + 8, floatExt(3));
        UnitConv2(buf + 8, 1, buf + 8, numFloatExt | flag, 1, 4);
        EXPECT_TRUE(LoadExt(buf + 8) == floatExt(16));
        // Computed in float64: a value float64 cannot hold comes back rounded.
        StoreExt(buf + 8, floatExt(1) / 3);
        // Offset 0 and factor 1 change nothing arithmetically, so any difference comes from the
        // pass through float64.
        UnitConv2(buf + 8, 0, buf + 8, numFloatExt | flag, 0, 1);
        EXPECT_TRUE(LoadExt(buf + 8) == floatExt(1.0 / 3));

        // Both parts are converted alike, the offset being added to the imaginary one as well: (1
        // + 1) * 4 = 8 and (-1 + 1) * 4 = 0.
        cmplx64 c64{1, -1};
        UnitConv2(&c64, 1, &c64, numComplex64 | flag, 1, 4);
        EXPECT_EQ(c64.re, 8.0f);
        EXPECT_EQ(c64.im, 0.0f);
        cmplx128 c128{7, 3};
        UnitConv2(&c128, 0, &c128, numComplex128 | flag, 1, 4);
        EXPECT_EQ(c128.re, 0.75);
        EXPECT_EQ(c128.im, -0.25);
        cmplxExt cx{floatExt(2), floatExt(-2)};
        UnitConv2(&cx, 1, &cx, numComplexExt | flag, 1, 4);
        EXPECT_TRUE(cx.re == floatExt(12) && cx.im == floatExt(-4));
    }
    // Other codes go through float64 and back, rounded to their own kind.
    int32 i32 = 3;
    UnitConv2(&i32, 0, &i32, numInt32, 0, 2);
    EXPECT_EQ(i32, 2) << "1.5 rounds to even";
}

// The integer codes that ConvertNum converts work in both directions; the
// codes without a value to convert (none, the 64-bit integers, 15 and codes
// beyond the low bits, flagged or not) leave the destination as it was and
// report nothing, which would abort the test.
TEST(Units, UnitConv2LeavesCodesWithoutAValueAlone) {
    struct IntCase {
        int32 code;
        int64 in, toBase;
    };
    const IntCase ints[] = {
        {numInt8, -3, -8}, {numInt16, 300, 1204}, {numUInt8, 9, 40}, {numUInt16, 1000, 4004}, {numUInt32, 7, 32},
    };
    for (const IntCase &c : ints) {
        SCOPED_TRACE(c.code);
        uint8 value[8] = {};
        // Each value is put into its own code first, and read back through numInt64, so one table
        // of int64 numbers serves integers of different widths. For 300 the way there gives 301 *
        // 4 = 1204, and the way back 1204 / 4 - 1 = 300.
        ConvertNum(numInt64, &c.in, c.code, value);
        UnitConv2(value, 1, value, c.code | 0x10, 1, 4);
        int64 out = 0;
        ConvertNum(c.code, value, numInt64, &out);
        EXPECT_EQ(out, c.toBase);
        UnitConv2(value, 0, value, c.code, 1, 4);
        ConvertNum(c.code, value, numInt64, &out);
        EXPECT_EQ(out, c.in);
    }

    // The high bits of a code have to count: cutting 0x10A or 0x2A down to its low four bits would
    // turn it into 0x0A and could start a conversion. The negative codes check the same for the
    // sign bit.
    const int32 untouched[] = {numNone, numInt64, numUInt64, 15, numInt64 | 0x10, numUInt64 | 0x10, 0x1F,
                               0x2A,    0x4D,     0x10A,     -1, int32(0x8000000A)};
    for (int32 code : untouched) {
        SCOPED_TRACE(code);
        const int64 src = 5;
        uint8 dst[32];
        // A recognisable pattern makes a stray write visible, in either direction, over the whole
        // buffer.
        memset(dst, 0xA5, sizeof dst);
        UnitConv2(&src, 1, dst, code, 1, 4);
        UnitConv2(&src, 0, dst, code, 1, 4);
        for (uint8 b : dst) ASSERT_EQ(b, 0xA5);
    }
}

struct TextCase {
    std::vector<std::pair<int, int>> terms;
    const char *text;
};

// Terms are written in their stored order. An exponent of 1 is left out and any other is written,
// even 0, and an unnameable base still keeps its exponent. Prefix 16 is the last one, so 17
// already gives question marks. The word -32768 has the bits 0x8000, whose low ten are 0, the
// index of rad.
TEST(Units, WritesTheTermsOfADescriptor) {
    const TextCase cases[] = {
        {{}, ""},
        {{{K, 1}}, "K"},
        {{{s, -2}, {m, 1}, {kg, 1}}, "s^-2 m kg"},
        {{{-3, 1}, {-1, -1}, {m, 2}}, "$3 $1^-1 m^2"},
        {{{-1022, 1}}, "$1022"},
        {{{BaseWord(kg, 11), 1}}, "Mg"},
        {{{BaseWord(m, 11), 3}}, "km^3"},
        {{{BaseWord(A, 9), 1}}, "daA"},
        {{{BaseWord(mol, 16), 1}}, "Emol"},
        // Words this table cannot name, as a file may hold them.
        {{{9, 1}}, "??"},
        {{{10, 2}}, "??^2"},
        {{{1023, 1}}, "??"},
        {{{BaseWord(m, 17), 1}}, "??"},
        {{{BaseWord(m, 31), -1}}, "??^-1"},
        {{{-1023, 1}}, "??"},
        {{{-32768, 32767}}, "rad^32767"},
        {{{m, 0}}, "m^0"},
    };
    for (const TextCase &c : cases) EXPECT_EQ(UnitString(Content(c.terms)), c.text);
    EXPECT_EQ(UnitString(Content({{m, 1}}, -4)), "") << "a negative count has no terms";
    // Before start-up has counted the base units they are named all the same.
    const int32 bases = gTotalUnitBases;
    // The count is global, so it must be put back below; the checks in between do not leave the
    // test when they fail.
    gTotalUnitBases = 0;
    EXPECT_EQ(UnitString(Content({{s, -2}, {BaseWord(kg, 11), 1}})), "s^-2 Mg");
    gTotalUnitBases = bases;
}

// A kilogram with a prefix is written as grams with the prefix three powers
// of ten further, where the table has one.
TEST(Units, WritesPrefixedKilogramsAsGrams) {
    // Indexed by prefix number. Prefix 11 is kilo: 1e3 kg is 1e6 g, hence "Mg". Prefixes 9, 10 and
    // 16 would need 1e4, 1e5 and 1e21 grams, for which there is no prefix, so they stay on kg.
    const char *expected[kUnitPrefixCount] = {"kg", "fg", "pg", "ng", "ug", "mg",  "g",  "dag", "hg",
                                              "dakg", "hkg", "Mg", "Gg", "Tg", "Pg", "Eg", "Ekg"};
    for (int32 prefix = 0; prefix < kUnitPrefixCount; prefix++) {
        const std::string text = UnitString(Content({{BaseWord(kg, prefix), 1}}));
        EXPECT_EQ(text, expected[prefix]);
        // What is written as grams reads back as the same mass.
        if (text.size() > 2 && text.substr(text.size() - 2) == "kg") continue;
        Parsed p = Parse(text.c_str());
        ASSERT_EQ(p.err, 0) << text;
        EXPECT_NEAR(p.rec.factor, std::pow(10.0, gUnitPrefixes[prefix].power), 1e-12 * p.rec.factor) << text;
    }
}

// Having the same terms is not enough: the litre is m^3 with a factor of 1e-3 and the foot is m
// with 0.3048, yet m^3 and m keep their base names. Where several rows fit, table order decides,
// so reordering rows can change the text.
TEST(Units, WritesTheFirstDerivedUnitOfTheSameTerms) {
    const TextCase cases[] = {
        {{{K, 1}}, "Cdeg"},
        {{{s, -1}}, "Hz"},
        {{{s, -2}, {m, 1}, {kg, 1}}, "N"},
        {{{s, -2}, {m, 2}}, "Gy"},
        {{{m, -1}}, "dpt"},
        {{{m, 1}}, "m"},
        {{{m, 3}}, "m^3"},
        {{{-1, 1}, {m, 1}}, "$1 m"},
    };
    for (const TextCase &c : cases) EXPECT_EQ(UnitString(Content(c.terms), true), c.text);
    // The plain writer keeps the base name for the same bytes.
    EXPECT_EQ(UnitString(Content({{K, 1}})), "K");
}

// The text matches when its terms equal the descriptor's completely; the numeric type plays no
// part. In "J/kg" the kilogram cancels, leaving s^-2 m^2. A descriptor without a unit accepts just
// a text without terms, such as "-". On a mismatch or unreadable text the result, offset and
// factor are all 0.
TEST(Units, CvtFactorMatchesTheDescriptorsTerms) {
    struct {
        const char *text;
        const char *td;
        int32 result;
        float64 offset, factor;
    } cases[] = {
        {"km", "dbl unit 3^1", 1, 0, 1000},
        {"degC", "cxt unit 6^1", 1, 273.15, 1},
        {"J/kg", "sgl unit 2^-2 3^2", 1, 0, 1},
        {"s", "dbl unit 3^1", 0, 0, 0},
        {"m^2", "dbl unit 3^1", 0, 0, 0},
        {"m", "dbl unit 3^1 4^1", 0, 0, 0},
        {"xyz", "dbl unit 3^1", 0, 0, 0},
        {"* 5 m", "dbl unit 3^1", 0, 0, 0},
        {"-", "dbl", 1, 0, 1},
        {"m", "dbl", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8> td = TD(c.td);
        float64 offset = -1, factor = -1;
        EXPECT_EQ(UnitCvtFactor(c.text, &offset, &factor, td.data()), c.result) << c.td;
        EXPECT_DOUBLE_EQ(offset, c.offset);
        EXPECT_DOUBLE_EQ(factor, c.factor);
    }
}

// The run-time library's registration starts the unit manager with the type
// layer and releases it when the type layer finishes.
TEST(Units, StartsAndEndsWithTheTypeLayer) {
    const TypesHooks saved = gTypesHooks;
    RTInstallTypesHooks();
    EXPECT_EQ(gTypesHooks.initUnitManager, InitUnitManager);
    EXPECT_EQ(gTypesHooks.disposeUnitManager, DisposeUnitManager);
    // The manager is already running at this point. Releasing it and zeroing the two globals
    // ensures that the values checked after InitTypes were set by that call.
    DisposeUnitManager();
    gTotalUnitBases = 0;
    gCompile.alignLimit = 0;
    ASSERT_EQ(InitTypes(), mgNoErr);
    EXPECT_EQ(gTotalUnitBases, 9);
    EXPECT_EQ(gCompile.alignLimit, 8);
    EXPECT_NE(UnitRowRecord(9), nullptr);
    FinishTypes();
    EXPECT_EQ(UnitScratchRecord(), nullptr);
    EXPECT_EQ(UnitRowRecord(9), nullptr);
    EXPECT_EQ(gTotalUnitBases, 0);
    EXPECT_EQ(gCompile.alignLimit, 0);
    EXPECT_EQ(Parse("g").err, unitErrUnknownUnit) << "only base units without the records";
    // Base units are read from the table itself, while "g" above depends on a parsed record that
    // is now gone.
    EXPECT_EQ(Parse("kg m").err, 0);

    // With the default hooks the type layer still sets the count and the alignment, but no unit
    // records are made, so the scratch record stays null.
    TypesRestoreHooks(TypesDefaultHooks());
    ASSERT_EQ(InitTypes(), mgNoErr);
    EXPECT_EQ(gTotalUnitBases, 9) << "the type layer's own settings without the run-time library";
    EXPECT_EQ(gCompile.alignLimit, 8);
    EXPECT_EQ(UnitScratchRecord(), nullptr);
    // Finishes before the hooks are exchanged, so the type layer ends under the same hooks it was
    // started with.
    FinishTypes();
    TypesRestoreHooks(saved);
    // Builds the records again, which tests running after this one rely on.
    ASSERT_EQ(InitUnitManager(), mgNoErr);
}

}  // namespace
