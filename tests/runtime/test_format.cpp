// The format node, the single-value format step and the format check, called
// through their slots of the run-time routine table with value lists laid out
// as compiled code lays them out: numbers in their fields, enumerations,
// Booleans, strings and paths, units (a unit that scales the value must not
// outgrow the measured text), decimal-point overrides, check codes with
// their error indexes, default formats, and the measuring pass as an upper
// bound of what the engine writes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/extended.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/fmtengine.h"
#include "runtime/fmtlang.h"
#include "runtime/format.h"
#include "runtime/units.h"
#include "tests/runtime/fmttest.h"
#include "tests/runtime/rtslot.h"
#include "tests/runtime/unitsenv.h"
#include "tests/types/typestest.h"

namespace {

QB_UNITS_TESTS();

using PrintfFn = int32(void *, LStrHandle, LStrHandle, LStrHandle, int32, FormatArgList *);
using ConcatFn = MgErr(int32, const uint8 *, const uint8 *, void *, int32, const uint8 *, LStrHandle);

// The descriptors of the cases.
const char *const kVolts = "dbl unit 2^-3 3^2 4^1 5^-1";
const char *const kMetres = "dbl unit 3^1";
const char *const kColours = R"(enum16("red", "green", "blue"))";

// The values of a node as compiled code hands them over: a FormatArgList of
// (descriptor, data) pairs, each value's data in a block of its own; a
// string or path value is a 4-byte handle slot.
class Values {
public:
    ~Values() {
        for (auto &slot : strings_) DSDisposeHandle(LoadHandleSlot(slot.data()));
        for (auto &slot : paths_) FDisposePath(reinterpret_cast<FPath>(LoadHandleSlot(slot.data())));
    }
    Values &Add(const char *td, const void *data, size_t size) {
        tds_.push_back(TD(td));
        data_.emplace_back(static_cast<const uint8 *>(data), static_cast<const uint8 *>(data) + size);
        return *this;
    }
    template <typename T>
    Values &Num(const char *td, T v) {
        return Add(td, &v, sizeof v);
    }
    Values &Dbl(double v) { return Num("dbl", v); }
    Values &I32(int32 v) { return Num("i32", v); }
    Values &Bool(bool v) { return Num("bool", uint8(v)); }
    Values &String(const std::string &s) {
        uint8 slot[4] = {};
        SetString(slot, s);
        strings_.emplace_back(slot, slot + 4);
        return Add("string", slot, 4);
    }
    Values &Path(const std::string &text) {
        uint8 slot[4] = {};
        SetPath(slot, text);
        paths_.emplace_back(slot, slot + 4);
        return Add("path", slot, 4);
    }
    int32 count() const { return int32(tds_.size()); }
    // The list, laid out afresh (the error index 0).
    FormatArgList *List() {
        list_.emplace(tds_.size());
        for (size_t i = 0; i < tds_.size(); ++i) list_->Set(i, tds_[i].data(), data_[i].data());
        return list_->list();
    }
    const uint8 *TDAt(int32 i) const { return tds_[size_t(i)].data(); }
    void *DataAt(int32 i) { return data_[size_t(i)].data(); }

private:
    std::deque<Bytes> tds_;
    std::deque<std::vector<uint8>> data_;  // stable addresses
    std::deque<std::vector<uint8>> strings_;
    std::deque<std::vector<uint8>> paths_;
    std::optional<ArgList> list_;
};

struct Printed {
    int32 err;
    std::string text;
    int32 errIndex;
};

Printed Printf(const std::string &format, Values &values, const std::string &initial = "") {
    Str f(format), init(initial), result("stale");
    FormatArgList *list = values.List();
    int32 err = RTSlot<PrintfFn>("DoPrintfNode")(nullptr, f.h, init.h, result.h, values.count(), list);
    EXPECT_EQ(result.size(), 4 + (**result.h).cnt) << format;
    return {err, result.text(), list->errIndex};
}

std::string Concat(const std::string &prefix, const char *format, const uint8 *td, void *value) {
    Str out("old");
    MgErr err = RTSlot<ConcatFn>("FormatConcat")(
        int32(prefix.size()), reinterpret_cast<const uint8 *>(prefix.data()), td, value,
        format ? int32(strlen(format)) : 0, reinterpret_cast<const uint8 *>(format), out.h);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(out.size(), 4 + (**out.h).cnt);
    return out.text();
}

struct Case {
    const char *format;
    double value;
    const char *want;
};

TEST(DoPrintfNode, NumbersInTheirFields) {
    const Case cases[] = {
        {"%5.2f", 3.14159, " 3.14"},
        {"%-6.1f|", 3.14159, "3.1   |"},
        {"%+08.2f", 3.14159, "+0003.14"},
        {"%06.1f", -2.5, "-002.5"},
        {"%+-7.1f|", 2.5, "+2.5   |"},
        {"%+7.1f", 2.5, "   +2.5"},
        {"%2.2f", 123.456, "123.46"},
        {"%.0f", 2.5, "2"},
        {"%f", 1.5, "1.500000"},
        {"%e", 1234.5, "1.234500E+3"},
        {"%.2E", -0.00125, "-1.25E-3"},
        {"%^e", 12345, "12.345000E+3"},
        {"%^.1e", 0.000123, "123.0E-6"},
        // %g: scientific below an exponent of -4 or above the precision.
        {"%g", 0.001, "0.001000"},
        {"%g", 0.0001, "1.000000E-4"},
        {"%g", 10000000, "1.000000E+7"},
        {"%g", 1234567, "1234567.000000"},
        {"%g", 0, "0.000000"},
        {"%.2g", 123, "123.00"},
        {"%.1g", 123, "1.2E+2"},
        {"%^g", 12345678, "12.345678E+6"},
        {"%g", INFINITY, "Inf"},
        {"%d", 41.6, "42"},
        {"%x", 255, "FF"},
        {"%o", 8, "10"},
        {"%b", 5, "101"},
        {"%5d|", 7, "    7|"},
        {"%-5u|", 3, "3    |"},
        {"%lg", 2.5, "2.500000"},
        {"%LE", 2.5, "2.500000E+0"},
    };
    for (const Case &c : cases) {
        Values v;
        v.Dbl(c.value);
        Printed p = Printf(c.format, v);
        EXPECT_EQ(p.err, 0) << c.format;
        EXPECT_EQ(p.text, c.want) << c.format << " of " << c.value;
    }
}

TEST(DoPrintfNode, LiteralTextEscapesAndDecimalPoints) {
    Values v;
    v.Dbl(3.14159).Dbl(2.5);
    EXPECT_EQ(Printf("%,;%.2f %;%.1f", v).text, "3,14 2.5");
    EXPECT_EQ(Printf("a\\tb\\41\\s%%%.1f %.1f%", v).text, "a\tbA %3.1 2.5%");
    EXPECT_EQ(Printf("%\\2C;%.2f|%.1f", v).text, "3,14|2,5");
    EXPECT_EQ(Printf("x%.1f y%.1f", v, "pre:").text, "pre:x3.1 y2.5");
}

TEST(DoPrintfNode, IntegersOfEveryWidth) {
    Values v;
    v.Num("i64", std::numeric_limits<int64>::min())
        .Num("u64", std::numeric_limits<uint64>::max())
        .Num("i8", int8(-1))
        .Num("u16", uint16(65535));
    EXPECT_EQ(Printf("%d %u %x %b", v).text,
              "-9223372036854775808 18446744073709551615 FF 1111111111111111");
}

TEST(DoPrintfNode, EnumerationsBooleansAndStrings) {
    struct TextCase {
        const char *format;
        const char *want;
    };
    Values v;
    v.Num(kColours, uint16(1)).Num(kColours, uint16(9)).Bool(true).Bool(false).String("abcdef").Path("/tmp/a");
    const TextCase cases[] = {
        {"%s %s %s %s %s %s", "green blue TRUE FALSE abcdef /tmp/a"},
        {"%d %d %d %d %.3s %.3s", "1 9 1 0 abc /tm"},
        {"%7s|%-7s|%6s|%-6s|%.0s|%08s", "  green|blue   |  TRUE|FALSE |abcdef|00/tmp/a"},
        {"%+06s|%05s|%+s|%+s|%08s|%-8s|", " green| blue|TRUE|FALSE|  abcdef|/tmp/a  |"},
        {"%[a-z] %[^x] %x %o %[a] %s", "green blue 1 0 abcdef /tmp/a"},
    };
    for (const TextCase &c : cases) {
        Printed p = Printf(c.format, v);
        EXPECT_EQ(p.err, 0) << c.format;
        EXPECT_EQ(p.text, c.want) << c.format;
    }
    // A descriptor cut inside an item name has only the names before the
    // cut: a number past them takes the last whole one, as scanning does.
    Bytes cut = TD(kColours);
    const uint16 item = 1;
    for (uint8 size : {uint8(13), uint8(6), uint8(2)}) {
        cut[1] = size;
        EXPECT_EQ(Concat("", "%s", cut.data(), const_cast<uint16 *>(&item)), size == 13 ? "red" : "") << int(size);
    }
}

TEST(DoPrintfNode, Units) {
    struct UnitCase {
        const char *td;
        const char *format;
        double value;
        const char *want;
    };
    const UnitCase cases[] = {
        {kVolts, "%{mV}f", 1.5, "1500.000000 mV"},
        {kVolts, "%.1{mV}e", 1.5, "1.5E+3 mV"},
        {kVolts, "%f", 1.5, "1.500000 V"},
        {kVolts, "%.1{s}f", 1.5, "1.5 ?s"},
        {kVolts, "%{mV}d", 1.5, "1500"},
        {kVolts, "%8.0{mV}f|", 1.5, "    1500 mV|"},
        {"dbl unit 6^1", "%.2{degC}f", 300, "26.85 degC"},
        // The unit scales the value past what its own size would need.
        {kMetres, "%{am}f", 2, "1999999999999999744.000000 am"},
        {kMetres, "%.0{am}e", 2, "2E+18 am"},
    };
    for (const UnitCase &c : cases) {
        Values v;
        v.Num(c.td, c.value);
        Printed p = Printf(c.format, v);
        EXPECT_EQ(p.err, 0) << c.format;
        EXPECT_EQ(p.text, c.want) << c.format;
    }
    // A complex value with a unit: both parts scale.
    Values v;
    v.Add("cdb unit 3^1", std::vector<double>{1.5, -2}.data(), 16);
    EXPECT_EQ(Printf("%.1{mm}f", v).text, "1500.0 -2000.0i mm");
}

TEST(CheckFormatString, CodesAndErrorIndexes) {
    struct CheckCase {
        const char *format;
        int32 keepGoing;
        int32 code;
        int32 errIndex;
    };
    // Values: a double, a string, a double with a unit.
    const CheckCase cases[] = {
        {"%f %s %f", 0, 0, 0},
        {"%.3e%s%{mV}g", 0, 0, 0},
        {"%d %[a-z] %^08.3E", 0, 0, 0},
        {"%f", 0, kFmtErrTooFewConvs, 0},
        {"%f %s %f %f", 0, kFmtErrTooManyConvs, 0},
        {"%s %s %f", 0, kFmtErrType, 1},
        {"%f %d %f", 0, kFmtErrType, 2},
        {"%{mV}f %s %f", 0, kFmtErrType, 1},
        {"%hd %s %f", 0, kFmtErrConversion, 1},
        {"%f %q %c", 0, kFmtErrConversion, 2},
        {"%f %q %c", 1, kFmtErrConversion, 2},
        {"%q %d %f", 1, kFmtErrType, 2},
        {"%q %s %f %f", 1, kFmtErrTooManyConvs, 1},
        {"%f %s %f%", 0, 0, 0},
        {"%f %s %[abc", 0, kFmtErrConversion, 3},
        {"%f %s %5.", 0, kFmtErrConversion, 3},
        {"%f%%%,;%;\\%d %s %f", 0, 0, 0},
        {"", 0, kFmtErrTooFewConvs, 0},
    };
    Values v;
    v.Dbl(1).String("x").Num(kVolts, 1.0);
    for (const CheckCase &c : cases) {
        Str f(c.format);
        FormatArgList *list = v.List();
        list->errIndex = 99;
        EXPECT_EQ(CheckFormatString(nullptr, f.h, v.count(), list, c.keepGoing), c.code) << c.format;
        EXPECT_EQ(list->errIndex, c.errIndex) << c.format;
    }
    // Codes that the engine writes nothing for suit no conversion.
    for (uint8 code : {uint8(0x0F), uint8(0x14), uint8(0x18), uint8(0x40)}) {
        const uint8 td[4] = {0, 4, 0, code};
        uint8 data[16] = {};
        ArgList args(1);
        args.Set(0, td, data);
        for (const char *format : {"%d", "%s"}) {
            Str f(format);
            EXPECT_EQ(CheckFormatString(nullptr, f.h, 1, args.list(), 0), kFmtErrType) << format << int(code);
            EXPECT_EQ(args.list()->errIndex, 1);
        }
    }
    // No values: an empty or null format is sound.
    Values none;
    Str empty("");
    EXPECT_EQ(CheckFormatString(nullptr, empty.h, 0, none.List(), 0), 0);
    EXPECT_EQ(CheckFormatString(nullptr, nullptr, 0, none.List(), 0), 0);
}

TEST(DoPrintfNode, CheckErrorsLeaveAnEmptyResult) {
    Values v;
    v.Dbl(1).Dbl(2);
    struct ErrCase {
        const char *format;
        int32 err;
        int32 errIndex;
    };
    const ErrCase cases[] = {
        {"%d", -kFmtErrTooFewConvs, 0},
        {"%d %d %d", -kFmtErrTooManyConvs, 0},
        {"%d %hd", -kFmtErrConversion, 2},
        {"%s %d", -kFmtErrType, 1},
    };
    for (const ErrCase &c : cases) {
        Printed p = Printf(c.format, v, "initial");
        EXPECT_EQ(p.err, c.err) << c.format;
        EXPECT_EQ(p.text, "") << c.format;
        EXPECT_EQ(p.errIndex, c.errIndex) << c.format;
    }
}

TEST(DoPrintfNode, DefaultFormats) {
    Values v;
    v.I32(7).Dbl(2.5).String("xy").Bool(true).Num(kColours, uint16(2)).Num(kVolts, 1.0);
    Printed p = Printf("", v, ">");
    EXPECT_EQ(p.err, 0);
    EXPECT_EQ(p.text, ">7 2.500000 xy TRUE blue 1.000000 V");

    // A value of a type without a default format: the check's type error
    // names it, and the result is empty.
    Values cluster;
    cluster.I32(1).Add("{i32, dbl}", std::vector<uint8>(16).data(), 16);
    p = Printf("", cluster, "x");
    EXPECT_EQ(p.err, -kFmtErrType);
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.errIndex, 2);

    // No values, no format: the initial string alone.
    Values none;
    EXPECT_EQ(Printf("", none, "abc").text, "abc");
}

TEST(MakeDefaultFormat, PiecesAndTheCut) {
    Values v;
    for (int32 i = 0; i < 86; ++i) v.I32(i);
    uint8 format[256];
    int32 n = MakeDefaultFormat(v.List(), 3, format);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(format), size_t(n)), "%d %d %d");
    EXPECT_EQ(MakeDefaultFormat(v.List(), 85, format), 254);
    n = MakeDefaultFormat(v.List(), 86, format);
    ASSERT_EQ(n, 255);
    EXPECT_EQ(format[254], ' ');
    EXPECT_EQ(MakeDefaultFormat(nullptr, 0, format), 0);
}

TEST(FormatConcat, OneValueAfterThePrefix) {
    Values v;
    v.Dbl(0.5).String("abc").I32(5).Num(kMetres, 1.0).Add("{i32}", std::vector<uint8>(4).data(), 4);
    EXPECT_EQ(Concat("x=", nullptr, v.TDAt(0), v.DataAt(0)), "x=0.500000");
    EXPECT_EQ(Concat("s=", "", v.TDAt(1), v.DataAt(1)), "s=abc");
    // Unchecked: %d of a string writes the string, a second conversion is
    // text, an unknown letter formats in fixed notation.
    EXPECT_EQ(Concat("", "%d!", v.TDAt(1), v.DataAt(1)), "abc!");
    EXPECT_EQ(Concat("", "%d and %d", v.TDAt(2), v.DataAt(2)), "5 and %d");
    EXPECT_EQ(Concat("", "%hd", v.TDAt(2), v.DataAt(2)), "5");
    EXPECT_EQ(Concat("", "%.2q", v.TDAt(0), v.DataAt(0)), "0.50");
    EXPECT_EQ(Concat("", "%.0{am}f", v.TDAt(3), v.DataAt(3)), "999999999999999872 am");
    // A type without text writes nothing.
    EXPECT_EQ(Concat("<", "%g>", v.TDAt(4), v.DataAt(4)), "<>");
}

TEST(FormatConcat, PrefixInsideTheOutput) {
    Values v;
    v.I32(42);
    Str out("total: ");
    const uint8 *format = reinterpret_cast<const uint8 *>("%5d");
    // Compiled code appends to a running string: the prefix is the output's
    // own text, which moves as the output grows.
    for (int32 i = 0; i < 50; ++i) {
        ASSERT_EQ(RTSlot<ConcatFn>("FormatConcat")((**out.h).cnt, (**out.h).str, v.TDAt(0), v.DataAt(0), 3,
                                                   format, out.h),
                  mgNoErr);
    }
    std::string want = "total: ";
    for (int32 i = 0; i < 50; ++i) want += "   42";
    EXPECT_EQ(out.text(), want);
    // The format itself in the output's block.
    Str self("%d");
    ASSERT_EQ(RTSlot<ConcatFn>("FormatConcat")(0, nullptr, v.TDAt(0), v.DataAt(0), 2, (**self.h).str, self.h),
              mgNoErr);
    EXPECT_EQ(self.text(), "42");
    // The value is the output itself, after its own text as the prefix.
    for (const char *format : {"%4s", "%-4s.", "%s%s"}) {
        Str both("ab");
        uint8 slot[4] = {};
        StoreHandleSlot(slot, reinterpret_cast<UHandle>(both.h));
        Bytes td = TD("string");
        ASSERT_EQ(RTSlot<ConcatFn>("FormatConcat")((**both.h).cnt, (**both.h).str, td.data(), slot,
                                                   int32(strlen(format)), reinterpret_cast<const uint8 *>(format),
                                                   both.h),
                  mgNoErr);
        const char *want = format[1] == '4' ? "ab  ab" : format[1] == '-' ? "abab  ." : "abab%s";
        EXPECT_EQ(both.text(), want) << format;
    }
}

// A string value may be the very handle the text is written into (compiled
// code appending a string to itself): its text is what it held before.
TEST(DoPrintfNode, StringValueThatIsTheResult) {
    struct Case {
        const char *format;
        bool initialIsResult;
        const char *want;
    };
    const Case cases[] = {
        {"%s-%s", false, "xyzabc-abc"},
        {"%s|%5s", true, "abcabc|  abc"},
        {"%-5s|%.2s", true, "abcabc  |ab"},
    };
    for (const Case &c : cases) {
        Str f(c.format), init("xyz"), result("abc");
        uint8 slot[4] = {};
        StoreHandleSlot(slot, reinterpret_cast<UHandle>(result.h));
        Values v;
        v.Add("string", slot, 4).Add("string", slot, 4);
        int32 err = RTSlot<PrintfFn>("DoPrintfNode")(nullptr, f.h, c.initialIsResult ? result.h : init.h, result.h,
                                                     v.count(), v.List());
        EXPECT_EQ(err, 0) << c.format;
        EXPECT_EQ(result.text(), c.want) << c.format;
        EXPECT_EQ(result.size(), 4 + (**result.h).cnt) << c.format;
    }
}

TEST(DoPrintfNode, MemoryFullGivesTwoAndAnEmptyResult) {
    Values v;
    v.Path("/a/b").Dbl(1);
    Str f("%s %f"), init("abc"), result("old");
    MMInjectAllocFailure(kMMZoneDS, 1);
    int32 err = RTSlot<PrintfFn>("DoPrintfNode")(nullptr, f.h, init.h, result.h, v.count(), v.List());
    bool failed = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(kMMZoneDS, 0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_EQ(result.text(), "");
    // The path's text buffer is the second allocation.
    MMInjectAllocFailure(kMMZoneDS, 2);
    err = RTSlot<PrintfFn>("DoPrintfNode")(nullptr, f.h, init.h, result.h, v.count(), v.List());
    failed = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(kMMZoneDS, 0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_EQ(result.text(), "");
}

// Widths are read up to the largest string; a field or a total past it is
// refused by the measuring pass, before anything is allocated and without
// writing a byte of it, by the node and the single-value step alike.
TEST(DoPrintfNode, WideFieldsAndTheLongestText) {
    Values seven;
    seven.I32(7);
    Printed wide = Printf("%20000000d", seven);
    ASSERT_EQ(wide.err, 0);
    ASSERT_EQ(wide.text.size(), 20000000u);
    EXPECT_EQ(wide.text.find_first_not_of(' '), 19999999u);
    EXPECT_EQ(wide.text.back(), '7');
    const char *const tooLong[] = {
        "%1073741824d",            // one field past the limit
        "%99999999999999999d",     // digits past any int32
        "%600000000d%600000000d",  // two fields, each within it
        "%1073741821s",            // a string field and the length word
    };
    for (const char *format : tooLong) {
        Values v;
        if (strchr(format, 's')) v.String("x");
        else v.I32(1);
        if (strchr(format + 1, '%')) v.I32(2);
        Printed r = Printf(format, v);
        EXPECT_EQ(r.err, mgErrMemFull) << format;
        EXPECT_EQ(r.text.size(), 0u) << format;
    }
    // The same width after a prefix that leaves no room for it.
    Str out("old");
    std::string prefix(1000, 'p');
    const uint8 *format = reinterpret_cast<const uint8 *>("%1073741000d");
    EXPECT_EQ(RTSlot<ConcatFn>("FormatConcat")(int32(prefix.size()), reinterpret_cast<const uint8 *>(prefix.data()),
                                               seven.TDAt(0), seven.DataAt(0), 12, format, out.h),
              mgErrMemFull);
    EXPECT_EQ(out.text(), "");
}

// The measuring pass bounds what the engine writes, for every pairing of
// these formats and values, the bound measured on a fresh output so that no
// room left over hides a short measure.
// The format node's shortcuts turned off for a scope.
struct GeneralFormatPath {
    GeneralFormatPath() { SetFmtFastPaths(false); }
    ~GeneralFormatPath() { SetFmtFastPaths(true); }
};

// Random formats of one conversion (integer letters mostly, with flags,
// widths, precisions, size letters, overrides, units and trailing text) of
// random values of every numeric type and some others, after random
// prefixes (the result's own text among them): the node's shortcut gives
// what the general path gives, code, text and error index.
TEST(DoPrintfNode, OneIntegerConversionAgreesWithTheGeneralPath) {
    std::mt19937 rng(7701);
    auto pick = [&rng](const std::string &from) { return from[rng() % from.size()]; };
    const char *const types[] = {"i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64",
                                 "dbl", "sgl", "bool", kMetres, kColours, "cdb"};
    auto *node = RTSlot<PrintfFn>("DoPrintfNode");
    ASSERT_NE(node, nullptr);
    for (int32 round = 0; round < 4000; round++) {
        std::string format = "%";
        if (rng() % 10 == 0) format += pick(";.,");
        for (int32 f = int32(rng() % 3); f > 0; f--) format += pick("-+0^");
        if (rng() % 2) format += std::to_string(rng() % 70);
        if (rng() % 4 == 0) format += "." + std::to_string(rng() % 5);
        if (rng() % 10 == 0) format += "{m}";
        if (rng() % 6 == 0) format += pick("lLh");
        format += pick("dddduxobDUXOBfgs%");
        if (rng() % 8 == 0) format += pick(" x%");
        const char *type = types[rng() % (sizeof types / sizeof types[0])];
        Bytes td = TD(type);
        std::vector<uint8> value(size_t(DataSize(td.data())) + 8);
        for (uint8 &b : value) b = uint8(rng());
        if (rng() % 3 == 0) std::fill(value.begin(), value.end(), uint8(rng() % 2 ? 0xFF : 0x00));
        std::string initial;
        for (int32 n = int32(rng() % 8); n > 0; n--) initial += pick("ab ");
        const bool own = rng() % 4 == 0;  // the prefix is the result's own text

        Printed got[2];
        for (int32 general = 0; general < 2; general++) {
            std::optional<GeneralFormatPath> off;
            if (general) off.emplace();
            Str f(format), init(initial), result(own ? initial : std::string("stale"));
            ArgList args(1);
            args.Set(0, td.data(), value.data());
            args.list()->errIndex = -3;
            const int32 err = node(nullptr, f.h, own ? result.h : init.h, result.h, 1, args.list());
            ASSERT_EQ(result.size(), 4 + (**result.h).cnt) << format;
            got[general] = {err, result.text(), args.list()->errIndex};
        }
        ASSERT_EQ(got[0].err, got[1].err) << format << " " << type;
        ASSERT_EQ(got[0].text, got[1].text) << format << " " << type;
        ASSERT_EQ(got[0].errIndex, got[1].errIndex) << format << " " << type;
    }
}

TEST(FormatMeasure, NeverBelowWhatIsWritten) {
    const char *const formats[] = {
        "%f", "%.63f", "%g", "%.63g", "%^g", "%e", "%.62e", "%^.62e", "%+030.10f", "%-40.3f|",
        "%d", "%+d", "%b", "%x", "%o", "%u", "%s", "%.2s", "%08s", "%{am}f", "%^.63{am}g",
        "%{Mm}e", "%{xyz}f", "%.63{km}f", "%,;%f", "ab\\n\\41%%%", "%5.1f and %d",
    };
    floatExt huge = ldexpf128(1, 16000);
    struct Value {
        const char *td;
        std::vector<uint8> bytes;
    };
    auto bytes = [](const auto &x) {
        const uint8 *p = reinterpret_cast<const uint8 *>(&x);
        return std::vector<uint8>(p, p + sizeof x);
    };
    std::vector<Value> numbers = {
        {"dbl", bytes(0.0)},
        {"dbl", bytes(9.999999e307)},
        {"dbl", bytes(-1.7976931348623157e308)},
        {"dbl", bytes(-4.9e-324)},
        {"dbl", bytes(std::nan(""))},
        {"dbl", bytes(-std::numeric_limits<double>::infinity())},
        {"sgl", bytes(3.4e38f)},
        {"ext", bytes(huge)},
        {"ext", bytes(-huge)},
        {"i64", bytes(std::numeric_limits<int64>::min())},
        {"u64", bytes(std::numeric_limits<uint64>::max())},
        {"i8", bytes(int8(-128))},
        {"cdb", bytes(std::array<double, 2>{-1e300, 9.5e-300})},
        {"cxt", bytes(std::array<floatExt, 2>{huge, -huge})},
        {kMetres, bytes(1.7e308)},
        {kMetres, bytes(-1.0)},
        {"cdb unit 3^1", bytes(std::array<double, 2>{1e20, -1e-20})},
        {kColours, bytes(uint16(1))},
        {"bool", bytes(uint8(1))},
    };
    Values strings;
    strings.String("a string of some length").Path("/a/path/of/some/length");
    for (const char *format : formats) {
        int32 length = int32(strlen(format));
        const uint8 *f = reinterpret_cast<const uint8 *>(format);
        auto check = [&](const uint8 *td, void *data, const char *what) {
            FmtValues values;
            values.td = td;
            values.value = data;
            int32 bound = FormatMeasure(f, length, values);
            LStrHandle h = nullptr;
            FormatOut out{&h, 0};
            ASSERT_EQ(FormatText(f, length, values, &out), mgNoErr);
            EXPECT_LE(out.used, bound) << format << " of " << what;
            DSDisposeHandle(reinterpret_cast<UHandle>(h));
        };
        for (Value &n : numbers) {
            Bytes td = TD(n.td);
            check(td.data(), n.bytes.data(), n.td);
        }
        check(strings.TDAt(0), strings.DataAt(0), "a string");
        check(strings.TDAt(1), strings.DataAt(1), "a path");
    }
}

}  // namespace
