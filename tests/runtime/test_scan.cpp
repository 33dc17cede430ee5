// The scan node and the single-value scan-and-strip step through their slots
// of the run-time routine table, with the argument records compiled code
// builds: values of every kind, scan sets, the error index and defaults of a
// failed scan, the input handles they share with their results, and texts
// written by the format node read back to the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "runtime/fmtlang.h"
#include "runtime/rtrecords.h"
#include "tests/runtime/fmttest.h"
#include "tests/runtime/rtslot.h"
#include "tests/runtime/unitsenv.h"
#include "types/typedesc.h"

QB_UNITS_TESTS();

namespace {

using ScanNode = int32(void *, LStrHandle, LStrHandle, void *, int32, int32 *, int32, void **,
                       FormatArgList *);
using StripStep = MgErr(int32, const uint8 *, const uint8 *, void *, void *, int32, const uint8 *,
                        void *);
using PrintNode = int32(void *, LStrHandle, LStrHandle, LStrHandle, int32, FormatArgList *);

// The shortest text that reads back as x.
std::string Shortest(double x) {
    char buf[40];
    if (x == std::trunc(x) && std::fabs(x) < 1e15) {
        snprintf(buf, sizeof buf, "%.0f", x);
        return buf;
    }
    for (int precision = 1; precision <= 17; precision++) {
        snprintf(buf, sizeof buf, "%.*g", precision, x);
        if (strtod(buf, nullptr) == x || x != x) break;
    }
    return buf;
}

// The value as text: integers and enumerations in decimal, floating-point
// numbers in their shortest form, complex numbers as "re,im", Booleans 0 or
// 1, strings and paths as their text.
std::string Show(const DataValue &v) {
    uint8 code = v.td()[3];
    if (code == tdString) return GetString(v.p());
    if (code == tdPath) return GetPath(v.p());
    if (code == tdBoolean) return *v.p() ? "1" : "0";
    int32 t = code & 0x0F;
    if (NumClass(t) == numClassComplex) {
        int32 part = t - 3;
        return Shortest(NumToDouble(part, v.p())) + "," +
               Shortest(NumToDouble(part, v.p() + NumSize(part)));
    }
    if (t == numInt64) return std::to_string(LoadNum<int64>(v.p()));
    if (t == numUInt64) return std::to_string(LoadNum<uint64>(v.p()));
    return Shortest(NumToDouble(t, v.p()));
}

// Sets the value from text in the form Show gives.
void Put(DataValue &v, const std::string &text) {
    uint8 code = v.td()[3];
    if (code == tdString) return SetString(v.p(), text);
    if (code == tdPath) return SetPath(v.p(), text);
    int32 t = code == tdBoolean ? numUInt8 : code & 0x0F;
    if (NumClass(t) == numClassComplex) {
        int32 part = t - 3;
        size_t comma = text.find(',');
        float64 re = strtod(text.c_str(), nullptr), im = strtod(text.c_str() + comma + 1, nullptr);
        ConvertNum(numFloat64, &re, part, v.p());
        ConvertNum(numFloat64, &im, part, v.p() + NumSize(part));
    } else if (t == numInt64) {
        StoreNum(v.p(), int64(strtoll(text.c_str(), nullptr, 10)));
    } else if (t == numUInt64) {
        StoreNum(v.p(), uint64(strtoull(text.c_str(), nullptr, 10)));
    } else {
        float64 x = strtod(text.c_str(), nullptr);
        ConvertNum(numFloat64, &x, t, v.p());
    }
}

// Values of the given types, each preset to its text (none: the type's
// empty value).
struct Values {
    std::vector<std::unique_ptr<DataValue>> owned;
    std::vector<DataValue *> ptrs;
    Values(const std::vector<const char *> &types, const std::vector<std::string> &preset = {}) {
        for (size_t k = 0; k < types.size(); k++) {
            owned.push_back(std::make_unique<DataValue>(types[k]));
            if (k < preset.size()) Put(*owned.back(), preset[k]);
            ptrs.push_back(owned.back().get());
        }
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto &v : owned) out.push_back(Show(*v));
        return out;
    }
};

struct NodeResult {
    int32 result;
    int32 errIndex;
    int32 offsetPast;
    std::string rest;
};

NodeResult RunScan(const std::string &format, const std::string &input, Values &values,
                   void **defaults = nullptr, int32 offset = 0) {
    auto *scan = RTSlot<ScanNode>("DoScanfNode");
    if (!scan) return {};
    Str f(format), in(input), rest("unset");
    ArgList args(values.ptrs);
    args.list()->errIndex = -7;
    int32 past = -1;
    int32 r = scan(nullptr, f.h, in.h, &rest.h, offset, &past, int32(values.ptrs.size()), defaults,
                   args.list());
    return {r, args.list()->errIndex, past, rest.text()};
}

const char *const kEnum = "enum8(\"a\", \"ab\", \"abc\", \"\", \"b\")";

// The scan node's shortcuts turned off for a scope.
struct GeneralScanPath {
    GeneralScanPath() { SetFmtFastPaths(false); }
    ~GeneralScanPath() { SetFmtFastPaths(true); }
};

// ---- The scan node ----

TEST(ScanNode, ValuesOfEachKind) {
    struct Case {
        const char *format, *input;
        std::vector<const char *> types;
        int32 result, errIndex;
        std::vector<std::string> want;
        const char *rest;
    };
    const Case cases[] = {
        {"%d %s %f", "12 abc 3.5", {"i32", "string", "dbl"}, 0, 0, {"12", "abc", "3.5"}, ""},
        {"%d %s %f", "\t12\r\n abc\f3.5 tail", {"i32", "string", "dbl"}, 0, 0, {"12", "abc", "3.5"}, " tail"},
        // Integer notations, saturated to the value's type.
        {"%x %o %b %u", "ff 17 101 42", {"i32", "i32", "i32", "i32"}, 0, 0, {"255", "15", "5", "42"}, ""},
        {"%X,%lD", "A0,-3", {"u16", "i8"}, 0, 0, {"160", "-3"}, ""},
        {"%d %d %d", "300 -5 -300", {"i8", "u8", "i16"}, 0, 0, {"127", "0", "-300"}, ""},
        {"%d %d", "5000000000 -9", {"i64", "u64"}, 0, 0, {"5000000000", "0"}, ""},
        {"%d %f", "7 2.5", {"dbl", "i32"}, 0, 0, {"7", "2"}, ""},  // an even tie rounds to even
        // Widths limit what a conversion takes.
        {"%3d%d", "12345", {"i32", "i32"}, 0, 0, {"123", "45"}, ""},
        {"%2s%s", "abcd", {"string", "string"}, 0, 0, {"ab", "cd"}, ""},
        {"%4f", "1.2345", {"dbl"}, 0, 0, {"1.23"}, "45"},
        // Floating point: any non-integer letter, infinities, decimal points.
        {"%e %g %F", "1e3 -inf 2.5", {"dbl", "dbl", "sgl"}, 0, 0, {"1000", "-inf", "2.5"}, ""},
        {"%,;%f %;%f", "3,25 1.5", {"dbl", "dbl"}, 0, 0, {"3.25", "1.5"}, ""},
        {"%\\2E;%f", "4.5", {"dbl"}, 0, 0, {"4.5"}, ""},
        // Literal text, backslash codes, "%%" and a '%' at the end.
        {"a\\s%d\\t%%", "a 5\t%", {"i32"}, 0, 0, {"5"}, ""},
        {"%d%", "5%!", {"i32"}, 0, 0, {"5"}, "!"},
        // Complex numbers in list mode.
        {"%f;%f;%f", "1.5+2.5i;3i;-1 - 2e1i", {"cdb", "csg", "cxt"}, 0, 0, {"1.5,2.5", "0,3", "-1,-20"}, ""},
        {"%f %f", "4 +5", {"cdb", "dbl"}, 0, 0, {"4,0", "5"}, ""},
        // Enumerations: the longest name, within the width; numbers clamped.
        {"%s|%2s|%s", "abc|ab|b", {kEnum, kEnum, kEnum}, 0, 0, {"2", "1", "4"}, ""},
        {"%s", "abx", {kEnum}, 0, 0, {"1"}, "x"},
        {"%d %d %f", "9 -1 1.6", {kEnum, kEnum, kEnum}, 0, 0, {"4", "0", "2"}, ""},
        // Paths.
        {"%s %s", "/a/b rel/c", {"path", "path"}, 0, 0, {"/a/b", "rel/c"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on " + c.input);
        Values v(c.types);
        NodeResult r = RunScan(c.format, c.input, v);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.errIndex, c.errIndex);
        EXPECT_EQ(v.Shown(), c.want);
        EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.offsetPast, int32(strlen(c.input) - strlen(c.rest)));
    }
}

// Random inputs (white space, signs, up to 25 digits, what follows) read by
// "%d" and its near relatives into integers of every size and other types,
// from random offsets, with and without a rest and a default: the shortcuts
// (the node's "%d" into a 32-bit integer, the one-pass integer read) give
// what the general path gives: value, code, error index, offset and rest.
TEST(ScanNode, DecimalIntegersAgreeWithTheGeneralPath) {
    std::mt19937 rng(7702);
    auto pick = [&rng](const std::string &from) { return from[rng() % from.size()]; };
    const char *const types[] = {"i32", "u32", "i32", "u32", "i16", "u8", "i64", "dbl", "string", "bool"};
    const char *const formats[] = {"%d", "%d", "%d", "%d", " %d", "%d ", "%3d", "%u", "%D", "%x", "%d%d"};
    auto *scan = RTSlot<ScanNode>("DoScanfNode");
    ASSERT_NE(scan, nullptr);
    for (int32 round = 0; round < 6000; round++) {
        std::string input;
        for (int32 n = int32(rng() % 3); n > 0; n--) input += pick(" \t\n");
        if (rng() % 3 == 0) input += pick("+- ");
        const int32 digits = int32(rng() % 26);
        for (int32 n = 0; n < digits; n++) input += char('0' + (n == 0 && rng() % 2 ? 9 : rng() % 10));
        for (int32 n = int32(rng() % 4); n > 0; n--) input += pick(" x9-\t");
        const int32 offset = input.empty() ? 0 : int32(rng() % (input.size() + 1)) - (rng() % 8 == 0 ? 1 : 0);
        const char *type = types[rng() % (sizeof types / sizeof types[0])];
        const char *format = formats[rng() % (sizeof formats / sizeof formats[0])];
        const std::vector<std::string> preset = {std::strcmp(type, "string") == 0 ? "old" : "7"};
        const bool withRest = rng() % 2, withDefault = rng() % 4 == 0;
        NodeResult got[2];
        std::string shown[2];
        for (int32 general = 0; general < 2; general++) {
            std::optional<GeneralScanPath> off;
            if (general) off.emplace();
            Values values({type}, preset);
            Values defaults({type}, {std::strcmp(type, "string") == 0 ? "def" : "42"});
            void *def[1] = {defaults.ptrs[0]->p()};
            Str f(format), in(input), rest("unset");
            ArgList args(values.ptrs);
            args.list()->errIndex = -7;
            int32 past = -1;
            const int32 r = scan(nullptr, f.h, in.h, withRest ? &rest.h : nullptr, offset, &past, 1,
                                 withDefault ? def : nullptr, args.list());
            got[general] = {r, args.list()->errIndex, past, rest.text()};
            shown[general] = values.Shown()[0];
        }
        const std::string what = std::string(format) + " on \"" + input + "\" from " + std::to_string(offset) + " into " + type;
        ASSERT_EQ(got[0].result, got[1].result) << what;
        ASSERT_EQ(got[0].errIndex, got[1].errIndex) << what;
        ASSERT_EQ(got[0].offsetPast, got[1].offsetPast) << what;
        ASSERT_EQ(got[0].rest, got[1].rest) << what;
        ASSERT_EQ(shown[0], shown[1]) << what;
    }
}

TEST(ScanNode, Booleans) {
    struct Case {
        const char *format, *input;
        int32 result;
        const char *want;
    };
    const Case cases[] = {
        {"%s", "yes", 0, "1"},   {"%s", "On", 0, "1"},   {"%s", "T", 0, "1"},
        {"%s", "tRuE", 0, "1"},  {"%s", "y", 0, "1"},    {"%s", "NO", 0, "0"},
        {"%s", "f", 0, "0"},     {"%s", "off", 0, "0"},  {"%s", " \tFALSE", 0, "0"},
        {"%s", "maybe", -85, "0"}, {"%s", "yess", -85, "0"}, {"%2s", "ONE", 0, "1"},
        {"%d", "2", 0, "1"},     {"%d", "0", 0, "0"},    {"%f", "0.4", 0, "0"},
        {"%[A-Z]", "TRUE,", 0, "1"}, {"%[a-z]", "offset", -85, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on " + c.input);
        Values v({"bool"}, {"1"});
        EXPECT_EQ(RunScan(c.format, c.input, v).result, c.result);
        EXPECT_EQ(Show(*v.ptrs[0]), c.want);
    }
}

TEST(ScanNode, ScanSets) {
    struct Case {
        const char *format, *input;
        std::vector<const char *> types;
        int32 result;
        std::vector<std::string> want;
        const char *rest;
    };
    const Case cases[] = {
        {"%[a-c]", "abcd", {"string"}, 0, {"abc"}, "d"},
        {"%[^,],%s", "x y,z", {"string", "string"}, 0, {"x y", "z"}, ""},
        {"%[]a]", "]a]b", {"string"}, 0, {"]a]"}, "b"},
        {"%[^]]", "ab]", {"string"}, 0, {"ab"}, "]"},
        {"%[-a]%[a-]", "-a-xa-", {"string", "string"}, -85, {"-a-", ""}, "xa-"},
        {"%[\\n\\41-\\42]", "\nAB\nCD", {"string"}, 0, {"\nAB\n"}, "CD"},
        {"%[c-a]x", "x", {"string"}, -85, {""}, "x"},  // a reversed range adds nothing
        {"%3[0-9]", "12345", {"string"}, 0, {"123"}, "45"},
        // On an enumeration the run must be one item name.
        {"%[a-z]", "ab,", {kEnum}, 0, {"1"}, ","},
        {"%[a-z]", "abcd", {kEnum}, -85, {"0"}, "abcd"},
        // On a path an empty run makes an empty path and does not fail.
        {"%[^;];%d", ";5", {"path", "i32"}, 0, {"/", "5"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on " + c.input);
        Values v(c.types, {"42", "42"});
        NodeResult r = RunScan(c.format, c.input, v);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(v.Shown(), c.want);
        EXPECT_EQ(r.rest, c.rest);
    }
}

// Where a scan fails: the error index names the failing value (one more when
// the input ran out), the values not reached take their defaults or are
// cleared, and the rest starts at the last field recorded.
TEST(ScanNode, FailuresAndErrorIndex) {
    struct Case {
        const char *format, *input;
        int32 errIndex;
        std::vector<std::string> want;
        const char *rest;
    };
    const Case cases[] = {
        {"%d,%d %s", "12,x", 2, {"12", "0", ""}, ",x"},
        {"%d %d %s", "12", 2, {"12", "0", ""}, ""},
        {"%d %d %s", "12   ", 2, {"12", "0", ""}, "   "},
        {"%d;%d %s", "12,3 a", 1, {"12", "0", ""}, ",3 a"},
        {"%d %d %s", "", 1, {"0", "0", ""}, ""},
        {"x%d %d %s", "y", 1, {"0", "0", ""}, "y"},
        // An empty string is stored and fails; the rest starts where it did.
        {"%d %d %[a-z]", "1 2 ;", 3, {"1", "2", ""}, ";"},
        {"%d %d %s !", "1 2 ab ?", 3, {"1", "2", "ab"}, "ab ?"},
        // Past the last value the index stays on it.
        {"%d %d %s.", "1 2 ab", 3, {"1", "2", "ab"}, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on " + c.input);
        Values v({"i32", "i32", "string"}, {"7", "8", "old"});
        NodeResult r = RunScan(c.format, c.input, v);
        EXPECT_EQ(r.result, -85);
        EXPECT_EQ(r.errIndex, c.errIndex);
        EXPECT_EQ(v.Shown(), c.want);
        EXPECT_EQ(r.rest, c.rest);
    }
}

TEST(ScanNode, Defaults) {
    Values v({"i32", "string", "dbl", "bool", "path"}, {"99", "old", "1.5", "1", "/old"});
    Values d({"i32", "string", "dbl", "bool", "path"}, {"7", "dflt", "6.5", "1", "/dflt"});
    // The first value has no default, the third's is the value itself.
    void *defaults[] = {nullptr, d.ptrs[1]->p(), v.ptrs[2]->p(), d.ptrs[3]->p(), d.ptrs[4]->p()};
    NodeResult r = RunScan("%d %s %f %s %s", "x", v, defaults);
    EXPECT_EQ(r.result, -85);
    EXPECT_EQ(r.errIndex, 1);
    EXPECT_EQ(v.Shown(), (std::vector<std::string>{"0", "dflt", "1.5", "1", "/dflt"}));
    // A default copied in is the value's own: changing one leaves the other.
    SetString(d.ptrs[1]->p(), "changed");
    EXPECT_EQ(Show(*v.ptrs[1]), "dflt");

    // Values scanned before the failure keep what was stored.
    Values w({"i32", "dbl"}, {"1", "2"});
    void *wDefaults[] = {nullptr, d.ptrs[2]->p()};
    r = RunScan("%d %f", "5 z", w, wDefaults);
    EXPECT_EQ(r.errIndex, 2);
    EXPECT_EQ(w.Shown(), (std::vector<std::string>{"5", "6.5"}));
}

TEST(ScanNode, OffsetsFormatsAndErrors) {
    auto *scan = RTSlot<ScanNode>("DoScanfNode");
    ASSERT_NE(scan, nullptr);
    Values v({"i32", "dbl", "string"});
    ArgList args(v.ptrs);
    Str in("ab 1 2.5 xyz tail"), empty(""), format("%d %f %s");
    int32 past = -1;
    // The offset: negative or beyond the input, or no values, give -1.
    for (int32 offset : {-1, 18}) EXPECT_EQ(scan(nullptr, format.h, in.h, nullptr, offset, &past, 3, nullptr, args.list()), -1);
    EXPECT_EQ(scan(nullptr, format.h, in.h, nullptr, 0, &past, 0, nullptr, args.list()), -1);
    // The default format: integers, floating point, strings.
    EXPECT_EQ(scan(nullptr, empty.h, in.h, nullptr, 3, &past, 3, nullptr, args.list()), 0);
    EXPECT_EQ(v.Shown(), (std::vector<std::string>{"1", "2.5", "xyz"}));
    EXPECT_EQ(past, 12);
    EXPECT_EQ(scan(nullptr, nullptr, in.h, nullptr, 12, &past, 3, nullptr, args.list()), -85);
    EXPECT_EQ(args.list()->errIndex, 1);
    // A scan at the end of the input: nothing matches.
    EXPECT_EQ(scan(nullptr, format.h, in.h, nullptr, 17, nullptr, 3, nullptr, args.list()), -85);
    EXPECT_EQ(args.list()->errIndex, 1);

    // Format errors come before anything is stored.
    Values one({"dbl"}, {"4"});
    ArgList oneArgs(one.ptrs);
    struct Case {
        const char *format;
        int32 result;
    } cases[] = {{"%c", -82}, {"%hd", -82}, {"%d %d", -84}, {"x", -83}, {"%s", -81}};
    for (const Case &c : cases) {
        Str f(c.format);
        EXPECT_EQ(scan(nullptr, f.h, in.h, nullptr, 0, nullptr, 1, nullptr, oneArgs.list()), c.result) << c.format;
        EXPECT_EQ(Show(*one.ptrs[0]), "4");
    }
    // An empty format for a value without a default format.
    Values cluster({"i32", "{i32}"});
    ArgList clusterArgs(cluster.ptrs);
    EXPECT_EQ(scan(nullptr, empty.h, in.h, nullptr, 0, nullptr, 2, nullptr, clusterArgs.list()), -81);
    EXPECT_EQ(clusterArgs.list()->errIndex, 2);
}

// The rest and the values may be the input's own handle.
TEST(ScanNode, SharedHandles) {
    auto *scan = RTSlot<ScanNode>("DoScanfNode");
    ASSERT_NE(scan, nullptr);
    Str in("12 abcdefghijklmnopqrstuvwxyz rest of it"), format("%d %s");
    Values v({"i32", "string"});
    ArgList args(v.ptrs);
    int32 past = 0;
    EXPECT_EQ(scan(nullptr, format.h, in.h, &in.h, 0, &past, 2, nullptr, args.list()), 0);
    EXPECT_EQ(in.text(), " rest of it");
    EXPECT_EQ(past, 29);

    // The string value holds the input it is scanned from.
    Values t({"string"});
    SetString(t.ptrs[0]->p(), "x abcdefgh");
    LStrHandle input = reinterpret_cast<LStrHandle>(LoadHandleSlot(t.ptrs[0]->p()));
    ArgList tArgs(t.ptrs);
    Str f("x %s");
    EXPECT_EQ(scan(nullptr, f.h, input, nullptr, 0, nullptr, 1, nullptr, tArgs.list()), 0);
    EXPECT_EQ(Show(*t.ptrs[0]), "abcdefgh");

    // The string value holds the format: storing it must not rewrite the
    // format still being read.
    Values u({"string", "i32"});
    SetString(u.ptrs[0]->p(), "%s %d");
    LStrHandle held = reinterpret_cast<LStrHandle>(LoadHandleSlot(u.ptrs[0]->p()));
    ArgList uArgs(u.ptrs);
    Str uIn("hello 5");
    EXPECT_EQ(scan(nullptr, held, uIn.h, nullptr, 0, nullptr, 2, nullptr, uArgs.list()), 0);
    EXPECT_EQ(u.Shown(), (std::vector<std::string>{"hello", "5"}));
}

TEST(ScanNode, UnitInBraces) {
    Values v({"dbl unit 3^1", "dbl unit 3^1"});
    NodeResult r = RunScan("%{km}f %{mm}e", "2.5 4", v);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(v.Shown(), (std::vector<std::string>{"2500", "0.004"}));
    // A unit that does not fit the value's fails the scan.
    Values w({"dbl unit 3^1"}, {"3"});
    r = RunScan("%{s}f", "2.5", w);
    EXPECT_EQ(r.result, -85);
    EXPECT_EQ(r.errIndex, 1);
    EXPECT_EQ(Show(*w.ptrs[0]), "0");
}

// ---- The single-value step ----

struct StripResult {
    MgErr err;
    std::string value;
    std::string rest;
};

StripResult Strip(const char *type, const char *format, const std::string &text,
                  const char *preset = nullptr, const char *def = nullptr) {
    auto *strip = RTSlot<StripStep>("FormatStrip");
    if (!strip) return {};
    DataValue v(type), d(type);
    if (preset) Put(v, preset);
    if (def) Put(d, def);
    LStrHandle rest = nullptr;
    MgErr err = strip(int32(text.size()), reinterpret_cast<const uint8 *>(text.data()), v.td(),
                      def ? d.p() : nullptr, v.p(), format ? int32(strlen(format)) : 0,
                      reinterpret_cast<const uint8 *>(format), &rest);
    StripResult r{err, Show(v), GetString(&rest)};
    if (rest) DSDisposeHandle(reinterpret_cast<UHandle>(rest));
    return r;
}

TEST(FormatStrip, OneValue) {
    struct Case {
        const char *type, *format, *text, *preset, *def;
        const char *value, *rest;
    };
    const Case cases[] = {
        {"i32", "%d", "12abc", "9", nullptr, "12", "abc"},
        {"string", nullptr, "a b c", nullptr, nullptr, "a b c", ""},
        {"string", "%3s", "a b c", nullptr, nullptr, "a b", " c"},
        {"dbl", nullptr, " 2.5 x", nullptr, nullptr, "2.5", " x"},
        {"cdb", "%f", "1+2i", nullptr, nullptr, "1,0", "+2i"},
        {"bool", "%s", "on !", nullptr, nullptr, "1", " !"},
        {kEnum, "%s", "abcab", nullptr, nullptr, "2", "ab"},
        // A number that is not there is no failure: the default is taken.
        {"i32", "%d", "abc", "9", "5", "5", "abc"},
        {"i32", "%d;", ";x", "9", nullptr, "0", "x"},
        // Failures: the default, and nothing scanned.
        {"i32", "%d", "   ", "9", "5", "5", "   "},
        {"i32", "x%d", "y5", "9", nullptr, "0", "y5"},
        {"string", "x%s", "y", "old", "dd", "dd", "y"},
        {"string", "x%s", "y", "old", nullptr, "", "y"},
        {"bool", "%s", "perhaps", "1", nullptr, "0", "perhaps"},
        // A format without conversions sets the value from its default; only
        // the first conversion takes the value.
        {"i32", "ab", "abc", "9", "3", "3", "c"},
        {"i32", "%d %d", "5 %d.", nullptr, nullptr, "5", "."},
        // An empty text fails unless the format holds only blanks.
        {"i32", "%d", "", "9", "5", "5", ""},
        {"i32", " \t", "", "9", nullptr, "0", ""},
        // A number under a scan set is consumed and the value left alone.
        {"i32", "%[0-9]x", "123x5", "9", nullptr, "9", "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format ? c.format : "(null)") + " on " + c.text);
        StripResult r = Strip(c.type, c.format, c.text, c.preset, c.def);
        EXPECT_EQ(r.err, mgNoErr);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.rest, c.rest);
    }
    // The 0x37 string kind is a string here too: no format reads it whole.
    Bytes kind37 = TD("string");
    kind37[3] = tdStringKind37;
    DataValue s37(kind37);
    const std::string text = "a b c";
    LStrHandle rest = nullptr;
    ASSERT_EQ(RTSlot<StripStep>("FormatStrip")(int32(text.size()), reinterpret_cast<const uint8 *>(text.data()),
                                               s37.td(), nullptr, s37.p(), 0, nullptr, &rest),
              mgNoErr);
    EXPECT_EQ(GetString(s37.p()), "a b c");
    EXPECT_EQ(GetString(&rest), "");
    if (rest) DSDisposeHandle(reinterpret_cast<UHandle>(rest));
}

// Stripping in place: the text is the rest handle's own, or the value's.
TEST(FormatStrip, SharedHandles) {
    auto *strip = RTSlot<StripStep>("FormatStrip");
    ASSERT_NE(strip, nullptr);
    Str s("42 and the rest of the line");
    DataValue n("i32");
    const uint8 f[] = {'%', 'd'};
    EXPECT_EQ(strip((*s.h)->cnt, (*s.h)->str, n.td(), nullptr, n.p(), 2, f, &s.h), mgNoErr);
    EXPECT_EQ(Show(n), "42");
    EXPECT_EQ(s.text(), " and the rest of the line");

    DataValue str("string");
    SetString(str.p(), "word and a much longer tail than the word");
    UHandle h = LoadHandleSlot(str.p());
    LStrHandle rest = nullptr;
    const uint8 g[] = {'%', '[', 'a', '-', 'z', ']'};
    EXPECT_EQ(strip(LoadI32(*h), *h + 4, str.td(), nullptr, str.p(), 6, g, &rest), mgNoErr);
    EXPECT_EQ(Show(str), "word");
    EXPECT_EQ(GetString(&rest), " and a much longer tail than the word");
    DSDisposeHandle(reinterpret_cast<UHandle>(rest));

    // The format is the value's own text: the literal after the conversion
    // is read from the format as it was, not from the value just stored.
    SetString(str.p(), "%4sQ");
    h = LoadHandleSlot(str.p());
    const std::string text = "abcdQ";
    rest = nullptr;
    EXPECT_EQ(strip(int32(text.size()), reinterpret_cast<const uint8 *>(text.data()), str.td(), nullptr, str.p(),
                    LoadI32(*h), *h + 4, &rest),
              mgNoErr);
    EXPECT_EQ(Show(str), "abcd");
    EXPECT_EQ(GetString(&rest), "");
    DSDisposeHandle(reinterpret_cast<UHandle>(rest));
}

// ---- Formats scanned back ----

// Values written by the format node with a format and read back by the scan
// node with the same format come back as they were.
TEST(ScanNode, FormattedTextScansBack) {
    auto *print = RTSlot<PrintNode>("DoPrintfNode");
    ASSERT_NE(print, nullptr);
    struct Case {
        const char *format;
        std::vector<const char *> types;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"%d %.3f %s", {"i32", "dbl", "string"}, {"-17", "3.25", "word"}},
        {"%x;%o;%b;%u", {"u32", "i16", "u8", "u64"}, {"4294967295", "511", "170", "18446744073709551615"}},
        {"%d %d", {"i64", "i8"}, {"-9000000000", "-128"}},
        {"%e %g %^e", {"dbl", "sgl", "dbl"}, {"-1.5e-07", "0.25", "12345"}},
        {"%+08.2f|%-9.1f |%5.0f", {"dbl", "dbl", "dbl"}, {"3.25", "-2.5", "42"}},
        {"%,;%f %;%f", {"dbl", "dbl"}, {"3.5", "-0.125"}},
        {"%s %s %s", {"bool", "bool", kEnum}, {"1", "0", "2"}},
        {"%f %.1f", {"cdb", "csg"}, {"1.5,-2.25", "0,3"}},
        {"%s %s", {"path", "string"}, {"/a/b/c", "x"}},
        {"", {"i32", "dbl", "string"}, {"8", "0.5", "last"}},
        {"%g %g", {"dbl", "dbl"}, {"inf", "-inf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Values in(c.types, c.values);
        ArgList inArgs(in.ptrs);
        Str format(c.format), text("");
        int32 count = int32(c.types.size());
        ASSERT_EQ(print(nullptr, format.h, nullptr, text.h, count, inArgs.list()), 0);
        SCOPED_TRACE(text.text());
        Values out(c.types);
        NodeResult r = RunScan(c.format, text.text(), out);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.rest, "");
        EXPECT_EQ(out.Shown(), in.Shown());
    }
}

}  // namespace
