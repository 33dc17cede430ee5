// Tests of flattened data: the bytes each kind of value flattens to, reading
// them back from memory and from a stream, sizes without a value, the
// compactness tests, and the refusal of short, negative and huge lengths.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/dataview.h"
#include "types/flatplan.h"
#include "types/flatten.h"
#include "types/typeshooks.h"

QB_DATA_TESTS();

namespace {

Bytes Hex(const char *text) {
    Bytes out;
    int nibble = -1;
    for (const char *c = text; *c; c++) {
        int v = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(uint8(nibble << 4 | v));
            nibble = -1;
        }
    }
    EXPECT_LT(nibble, 0) << text;
    return out;
}

// An AZ handle holding bytes, freed with the scope.
struct ByteHandle {
    UHandle h;
    explicit ByteHandle(const Bytes &bytes) : h(AZNewHandle(int32(bytes.size()))) {
        EXPECT_NE(h, nullptr);
        if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    }
    ~ByteHandle() { AZDisposeHandle(h); }
    ByteHandle(const ByteHandle &) = delete;
    ByteHandle &operator=(const ByteHandle &) = delete;
};

// Appends v as four big-endian bytes.
void PutBE32(Bytes &out, int32 v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8(v >> s));
}

// The flattened bytes of the value at p, through Flatten, after checking
// that FlatSize2 and FlattenData2 agree with them.
Bytes FlatOf(ConstTDPtr td, const void *p, int32 options = 0) {
    UHandle h = Flatten(nullptr, td, p, options);
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    Bytes out(*h, *h + AZGetHandleSize(h));
    AZDisposeHandle(h);
    EXPECT_EQ(FlatSize2(td, p, options), int32(out.size()));
    Bytes direct(out.size() + 1, 0xEE);
    UPtr end = FlattenData2(direct.data(), td, p, options);
    EXPECT_EQ(end - direct.data(), int32(out.size()));
    EXPECT_EQ(direct.back(), 0xEE);
    return out;
}

// Reads bytes into dst from memory; returns the count taken.
int32 ReadMemory(ConstTDPtr td, UPtr dst, const Bytes &bytes, int32 options = 0) {
    ByteHandle h(bytes);
    return UnFlatten(h.h, 0, td, dst, int32(bytes.size()), options);
}

// A stream over bytes for UnFlattenRead: the file argument is its address.
struct Stream {
    Bytes bytes;
    size_t pos = 0;
    int32 calls = 0;
};

MgErr StreamRead(void *buf, int32 count, File file) {
    Stream *s = reinterpret_cast<Stream *>(file);
    s->calls++;
    if (count < 0 || s->bytes.size() - s->pos < size_t(count)) {
        s->pos = s->bytes.size();
        return mgErrEOF;
    }
    if (buf) memcpy(buf, s->bytes.data() + s->pos, size_t(count));
    s->pos += size_t(count);
    return mgNoErr;
}

// The stream's end-of-file check, standing in for the file routines' one.
MgErr StreamBytesLeft(File file, int32 n) {
    Stream *s = reinterpret_cast<Stream *>(file);
    if (s->bytes.size() - s->pos >= size_t(n)) return mgNoErr;
    s->pos = s->bytes.size();
    return mgErrEOF;
}

MgErr ReadStream(ConstTDPtr td, UPtr dst, const Bytes &bytes, int32 options = 0, size_t *taken = nullptr) {
    Stream s{bytes};
    TypesHooks hooks = {};
    hooks.checkEnoughBytesLeft = StreamBytesLeft;
    TypesHooks saved = TypesSetHooks(hooks);
    MgErr err = UnFlattenRead(td, dst, StreamRead, reinterpret_cast<File>(&s), options);
    TypesRestoreHooks(saved);
    if (taken) *taken = s.pos;
    return err;
}

template <typename T>
void Put(UPtr p, T v) {
    memcpy(p, &v, sizeof v);
}
template <typename T>
T Get(const void *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// ---- The bytes of each kind of value ----

struct FlatCase {
    const char *notation;
    int32 options;
    std::function<void(DataValue &)> set;
    const char *hex;
};

TEST(FlattenData, ValuesFlattenToTheirBytesAndReadBackFromMemoryAndStreams) {
    const FlatCase cases[] = {
        {"{u8, i32}", 0, [](DataValue &v) { *v.elt(0) = 1; Put<int32>(v.elt(1), 2); }, "01 00000002"},
        {"bool", 0, [](DataValue &v) { *v.p() = 1; }, "01"},
        {"bool", kFlatOldForm, [](DataValue &v) { *v.p() = 1; }, "8000"},
        {"bool", kFlatOldForm, [](DataValue &v) { *v.p() = 0; }, "0000"},
        {"[]i16", 0, [](DataValue &v) { SetArray<int16>(v.td(), v.p(), {3}, {1, 2, 3}); }, "00000003 0001 0002 0003"},
        {"[,]i32", 0, [](DataValue &v) { SetArray<int32>(v.td(), v.p(), {2, 0}, {}); }, "00000002 00000000"},
        {"string", 0, [](DataValue &v) { SetString(v.p(), "abc"); }, "00000003 616263"},
        {"string", 0, [](DataValue &v) { SetString(v.p(), ""); }, "00000000"},
        {"i64", 0, [](DataValue &v) { Put<int64>(v.p(), 0x0102030405060708); }, "0102030405060708"},
        {"u16", 0, [](DataValue &v) { Put<uint16>(v.p(), 0xBEEF); }, "BEEF"},
        {"sgl", 0, [](DataValue &v) { Put<float>(v.p(), 1.0f); }, "3F800000"},
        {"dbl", 0, [](DataValue &v) { Put<double>(v.p(), 1.5); }, "3FF8000000000000"},
        {"cdb", 0, [](DataValue &v) { Put<double>(v.p(), 1.5); Put<double>(v.p() + 8, -2.0); },
         "3FF8000000000000 C000000000000000"},
        {"ext", 0, [](DataValue &v) { Put<__float128>(v.p(), 1.0Q); }, "3FFF0000000000000000000000000000"},
        {"cxt", 0, [](DataValue &v) { Put<__float128>(v.p(), -1.0Q); Put<__float128>(v.p() + 16, 2.0Q); },
         "BFFF0000000000000000000000000000 40000000000000000000000000000000"},
        {"csg", 0, [](DataValue &v) { Put<float>(v.p(), 1.0f); Put<float>(v.p() + 4, -1.0f); }, "3F800000 BF800000"},
        {"handle(0)", 0, [](DataValue &v) {
             UHandle h = LoadHandleSlot(v.p());
             ASSERT_EQ(AZSetHandleSize(h, 3), mgNoErr);
             memcpy(*h, "xyz", 3);
         }, "00000003 78797A"},
        {"refnum(0)", 0, [](DataValue &v) { Put<uint32>(v.p(), 0x11223344); }, "11223344"},
        {"block(3)", 0, [](DataValue &v) { memcpy(v.p(), "\x01\x02\x03", 3); }, "010203"},
        {"code(0x0020)", 0, [](DataValue &v) { Put<uint16>(v.p(), 0x8000); }, "8000"},
        {"union{{i16, i32}, {i16, dbl}}", 0, [](DataValue &v) { Put<int16>(v.p(), 1); Put<double>(v.p() + 8, 1.5); },
         "0001 3FF8000000000000"},
        {"{string, []dbl, {i8, string}}", 0, [](DataValue &v) {
             SetString(v.elt(0), "hi");
             SetArray<double>(v.eltTD(1), v.elt(1), {2}, {1.0, -1.0});
             UPtr inner = v.elt(2);
             *inner = -1;
             SetString(inner + 4, "z");
         }, "00000002 6869 00000002 3FF0000000000000 BFF0000000000000 FF 00000001 7A"},
        // A 2 x 20 array in the old form: each row starts a new word; the
        // first row's booleans 16-19 are bits 15-12 of its second word.
        {"[,]bool", kFlatOldForm, [](DataValue &v) {
             std::vector<uint8> b(40, 0);
             b[0] = 1;
             for (int i = 16; i < 20; i++) b[size_t(i)] = 1;
             b[20 + 1] = 1;
             SetArray<uint8>(v.td(), v.p(), {2, 20}, b);
         }, "00000002 00000014 8000 F000 4000 0000"},
        {"[]code(0x0020)", 0, [](DataValue &v) { SetArray<uint16>(v.td(), v.p(), {20}, {0x8001, 0xF000}); },
         "00000014 8001 F000"},
    };
    for (const FlatCase &c : cases) {
        SCOPED_TRACE(std::string(c.notation) + " options " + std::to_string(c.options));
        DataValue v(c.notation);
        c.set(v);
        Bytes expected = Hex(c.hex);
        EXPECT_EQ(FlatOf(v.td(), v.p(), c.options), expected);

        DataValue fromMemory(c.notation);
        EXPECT_EQ(ReadMemory(v.td(), fromMemory.p(), expected, c.options), int32(expected.size()));
        EXPECT_EQ(FlatOf(v.td(), fromMemory.p(), c.options), expected);

        DataValue fromStream(c.notation);
        size_t taken = 0;
        EXPECT_EQ(ReadStream(v.td(), fromStream.p(), expected, c.options, &taken), mgNoErr);
        EXPECT_EQ(taken, expected.size());
        EXPECT_EQ(FlatOf(v.td(), fromStream.p(), c.options), expected);

        // Without a destination the bytes are only measured or skipped.
        ByteHandle h(expected);
        EXPECT_EQ(UnFlattenData(h.h, 0, v.td(), nullptr, int32(expected.size()), c.options), int32(expected.size()));
        EXPECT_EQ(ReadStream(v.td(), nullptr, expected, c.options, &taken), mgNoErr);
        EXPECT_EQ(taken, expected.size());
    }
}

TEST(FlattenData, NullHandlesFlattenAsEmptyValues) {
    DataValue v("{[,]i32, string, handle(0), path}", DataValue::kRaw);
    EXPECT_EQ(FlatOf(v.td(), v.p()), Hex("00000000 00000000  00000000  00000000  50544830 00000000 00000000"));
    // Read back into raw storage, the null path stays null.
    DataValue back("{[,]i32, string, handle(0), path}", DataValue::kRaw);
    Bytes bytes = FlatOf(v.td(), v.p());
    EXPECT_EQ(ReadMemory(v.td(), back.p(), bytes), int32(bytes.size()));
    EXPECT_EQ(GetPath(back.elt(3)), "<null>");
    EXPECT_EQ(FlatOf(v.td(), back.p()), bytes);
}

TEST(FlattenData, PathsRoundTrip) {
    DataValue v("{path, i8}");
    SetPath(v.elt(0), "/usr/lib/x");
    *v.elt(1) = 9;
    Bytes bytes = FlatOf(v.td(), v.p());
    ASSERT_GT(bytes.size(), size_t(12));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Hex("50544830"));
    DataValue m("{path, i8}"), s("{path, i8}");
    EXPECT_EQ(ReadMemory(v.td(), m.p(), bytes), int32(bytes.size()));
    EXPECT_EQ(ReadStream(v.td(), s.p(), bytes), mgNoErr);
    for (DataValue *r : {&m, &s}) {
        EXPECT_EQ(GetPath(r->elt(0)), "/usr/lib/x");
        EXPECT_EQ(*r->elt(1), 9);
    }
}

// A path record read from a stream must carry a path block (its type and
// count words) to be read into a value; one too short for it is an error
// there, and is only skipped where nothing is read. From memory, such a
// record stands for a null path.
TEST(UnFlattenRead, PathRecordsWithoutABlockAreErrorsWithADestination) {
    for (const char *hex : {"50544830 00000000 00000000", "50544830 00000001 00", "50544830 00000002 0000",
                            "50544830 00000003 000000"}) {
        SCOPED_TRACE(hex);
        const Bytes bytes = Hex(hex);
        // Alone and as an element after an int8.
        for (const char *notation : {"path", "{i8, path}"}) {
            SCOPED_TRACE(notation);
            Bytes record = bytes;
            if (std::string(notation) != "path") record.insert(record.begin(), 0x05);
            DataValue v(notation);
            EXPECT_EQ(ReadStream(v.td(), v.p(), record), mgErrArg);
            size_t taken = 0;
            EXPECT_EQ(ReadStream(v.td(), nullptr, record, 0, &taken), mgNoErr);
            EXPECT_EQ(taken, record.size());
        }
        // Read from memory, it is a null path.
        DataValue raw("path", DataValue::kRaw);
        EXPECT_EQ(ReadMemory(raw.td(), raw.p(), bytes), int32(bytes.size()));
        EXPECT_EQ(GetPath(raw.p()), "<null>");
    }
    // A block of its type and count words alone is the empty absolute path.
    DataValue v("path");
    EXPECT_EQ(ReadStream(v.td(), v.p(), Hex("50544830 00000004 00000000")), mgNoErr);
    EXPECT_EQ(GetPath(v.p()), "/");
}

// C and Pascal string pointers: nothing from outside enters the slot, and
// no id leaves.
TEST(FlattenData, PointerCodesWriteZerosAndReadAsNull) {
    for (const char *notation : {"code(0x0034)", "code(0x0035)"}) {
        SCOPED_TRACE(notation);
        DataValue v(notation, DataValue::kRaw);
        Put<uint32>(v.p(), 0x12345678);
        EXPECT_EQ(FlatOf(v.td(), v.p()), Hex("00000000"));
        EXPECT_EQ(ReadMemory(v.td(), v.p(), Hex("DEADBEEF")), 4);
        EXPECT_EQ(Get<uint32>(v.p()), 0u);
        Put<uint32>(v.p(), 7);
        EXPECT_EQ(ReadStream(v.td(), v.p(), Hex("DEADBEEF")), mgNoErr);
        EXPECT_EQ(Get<uint32>(v.p()), 0u);
    }
}

TEST(FlattenData, ViewsAreWrittenFromWhatTheyName) {
    UHandle text = DSNewHandle(11);
    memcpy(*text, "hello world", 11);
    DataValue sv("strview", DataValue::kRaw);
    Put<uint32>(sv.p(), DataViewFor(text, 6));
    Put<int32>(sv.p() + 4, 5);
    Put<int32>(sv.p() + 8, 1);
    EXPECT_EQ(FlatOf(sv.td(), sv.p()), Hex("00000005 776F726C64"));
    // A length past the viewed bytes is cut to them.
    Put<int32>(sv.p() + 4, 50);
    EXPECT_EQ(FlatOf(sv.td(), sv.p()), Hex("00000005 776F726C64"));

    // A sub-array of every other element of {10, 20, 30, 40, 50}.
    DataValue arr("[]i32");
    SetArray<int32>(arr.td(), arr.p(), {5}, {10, 20, 30, 40, 50});
    DataValue sub("sub[]i32", DataValue::kRaw);
    ASSERT_EQ(MakeSubArray(LoadHandleSlot(arr.p()), sub.p(), 1, 4, 4), mgNoErr);
    Put<int32>(sub.p() + 4, 3);
    Put<int32>(sub.p() + 8, 8);
    EXPECT_EQ(FlatOf(sub.td(), sub.p()), Hex("00000003 0000000A 0000001E 00000032"));
    // Strides that reach outside the array leave it empty.
    Put<int32>(sub.p() + 8, 12);
    EXPECT_EQ(FlatOf(sub.td(), sub.p()), Hex("00000000"));

    // Neither has a flattened reading.
    Bytes bytes = Hex("00000001 41");
    for (const char *notation : {"strview", "sub[]i32", "{i32, strview}", "[]sub[]i8"}) {
        SCOPED_TRACE(notation);
        Bytes td = TD(notation);
        DataValue d(notation, DataValue::kRaw);
        EXPECT_GT(ReadMemory(td.data(), d.p(), bytes), int32(bytes.size()));
        EXPECT_EQ(ReadStream(td.data(), d.p(), bytes), mgErrArg);
    }
    DSDisposeHandle(text);
}

// ---- Reading into storage that differs from the bytes ----

TEST(UnFlattenData, BooleansEnumerationsAndStringsTakeTheirTypesLimits) {
    DataValue b("bool");
    EXPECT_EQ(ReadMemory(b.td(), b.p(), Hex("8000"), kFlatOldForm), 2);
    EXPECT_EQ(*b.p(), 1);
    EXPECT_EQ(ReadMemory(b.td(), b.p(), Hex("7FFF"), kFlatOldForm), 2);
    EXPECT_EQ(*b.p(), 0);

    DataValue e("enum8(\"a\", \"b\", \"c\")");
    EXPECT_EQ(ReadMemory(e.td(), e.p(), Hex("07")), 1);
    EXPECT_EQ(*e.p(), 2);
    DataValue ea("[]enum16(\"a\", \"b\")");
    EXPECT_EQ(ReadStream(ea.td(), ea.p(), Hex("00000003 0000 0001 FFFF")), mgNoErr);
    EXPECT_EQ(GetArray<uint16>(ea.td(), ea.p()), (std::vector<uint16>{0, 1, 1}));

    Bytes abc = Hex("00000003 616263");
    DataValue fixed("string<fixed 5>");
    EXPECT_EQ(ReadMemory(fixed.td(), fixed.p(), abc), 7);
    EXPECT_EQ(GetString(fixed.p()), std::string("abc\0\0", 5));
    DataValue bounded("string<2>");
    EXPECT_EQ(ReadMemory(bounded.td(), bounded.p(), abc), 7);
    EXPECT_EQ(GetString(bounded.p()), "ab");
    DataValue boundedStream("{string<2>, u8}");
    EXPECT_EQ(ReadStream(boundedStream.td(), boundedStream.p(), Hex("00000003 616263 05")), mgNoErr);
    EXPECT_EQ(GetString(boundedStream.elt(0)), "ab");
    EXPECT_EQ(*boundedStream.elt(1), 5);

    // A handle's count puts the next element in its place.
    DataValue hc("{handle(0), i8}");
    EXPECT_EQ(ReadMemory(hc.td(), hc.p(), Hex("00000003 78797A 2A")), 8);
    EXPECT_EQ(AZSizeAt(hc.elt(0)), 3);
    EXPECT_EQ(*hc.elt(1), 42);
}

TEST(UnFlattenData, FixedArraysKeepTheirSizes) {
    struct Case {
        const char *hex;
        std::vector<int32> expected;
    };
    const Case cases[] = {
        {"00000004 00000001 00000002 00000003 00000004", {1, 2, 3}},  // the 4th is skipped
        {"00000002 00000007 00000008", {7, 8, 0}},                    // the 3rd gets its default
        {"00000003 00000004 00000005 00000006", {4, 5, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes bytes = Hex(c.hex);
        for (int viaStream = 0; viaStream < 2; viaStream++) {
            DataValue v("{[fixed 3]i32, i8}");
            SetArray<int32>(v.eltTD(0), v.elt(0), {3}, {9, 9, 9});
            bytes.push_back(0x2A);
            if (viaStream) EXPECT_EQ(ReadStream(v.td(), v.p(), bytes), mgNoErr);
            else EXPECT_EQ(ReadMemory(v.td(), v.p(), bytes), int32(bytes.size()));
            bytes.pop_back();
            EXPECT_EQ(GetArray<int32>(v.eltTD(0), v.elt(0)), c.expected);
            EXPECT_EQ(*v.elt(1), 42);
        }
    }

    // Two dimensions: a 3 x 1 block into a bounded 2 x 2 array keeps rows 0
    // and 1 of column 0.
    DataValue two("[2, 2]i16");
    EXPECT_EQ(ReadMemory(two.td(), two.p(), Hex("00000003 00000001 0001 0002 0003")), 14);
    EXPECT_EQ(ArrayDims(two.p(), 2), (std::vector<int32>{2, 1}));
    EXPECT_EQ(GetArray<int16>(two.td(), two.p()), (std::vector<int16>{1, 2}));

    // Storage without the type's capacity is refused.
    DataValue wrong("[fixed 3]i32");
    SetArray<int32>(wrong.td(), wrong.p(), {2}, {1, 2});
    EXPECT_GT(ReadMemory(wrong.td(), wrong.p(), Hex("00000001 00000001")), 8);
}

TEST(UnFlattenData, OldFormBooleanArraysArePacked) {
    Bytes bytes = Hex("00000002 00000014 8000 F000 4000 0000");
    DataValue v("[,]bool");
    EXPECT_EQ(ReadMemory(v.td(), v.p(), bytes, kFlatOldForm), int32(bytes.size()));
    std::vector<uint8> expected(40, 0);
    expected[0] = 1;
    for (int i = 16; i < 20; i++) expected[size_t(i)] = 1;
    expected[21] = 1;
    EXPECT_EQ(GetArray<uint8>(v.td(), v.p()), expected);

    // The entry of external code chooses the old form by its flag bit.
    UHandle str = DSNewHandle(4 + int32(bytes.size()));
    StoreI32(*str, int32(bytes.size()));
    memcpy(*str + 4, bytes.data(), bytes.size());
    TDInHandle tdh("[,]bool");
    DataValue c("[,]bool");
    EXPECT_EQ(UnFlattenQBStrConvert_Old(str, tdh.h, tdh.offset, c.p(), kFlatConvertOldFormFlag), mgNoErr);
    EXPECT_EQ(GetArray<uint8>(c.td(), c.p()), expected);
    // Without it the words are taken as one byte per boolean and run short.
    EXPECT_EQ(UnFlattenQBStrConvert_Old(str, tdh.h, tdh.offset, c.p(), 0), mgErrArg);
    DSDisposeHandle(str);

    // A bounded destination takes the rows it has room for.
    DataValue b("[1, 20]bool");
    EXPECT_EQ(ReadStream(b.td(), b.p(), bytes, kFlatOldForm), mgNoErr);
    EXPECT_EQ(GetArray<uint8>(b.td(), b.p()), std::vector<uint8>(expected.begin(), expected.begin() + 20));
}

TEST(UnFlattenData, UnionsTakeTheMemberTheirSelectorNames) {
    const char *notation = "union{{i16, i32}, {i16, string}}";
    Bytes member1 = Hex("0001 00000002 6869");
    for (int viaStream = 0; viaStream < 2; viaStream++) {
        DataValue v(notation);
        if (viaStream) EXPECT_EQ(ReadStream(v.td(), v.p(), member1), mgNoErr);
        else EXPECT_EQ(ReadMemory(v.td(), v.p(), member1), int32(member1.size()));
        EXPECT_EQ(Get<int16>(v.p()), 1);
        EXPECT_EQ(GetString(v.p() + 4), "hi");
        // Back to member 0: the string of member 1 is freed, not read as an
        // int32.
        Bytes member0 = Hex("0000 00000005");
        if (viaStream) EXPECT_EQ(ReadStream(v.td(), v.p(), member0), mgNoErr);
        else EXPECT_EQ(ReadMemory(v.td(), v.p(), member0), 6);
        EXPECT_EQ(Get<int16>(v.p()), 0);
        EXPECT_EQ(Get<int32>(v.p() + 4), 5);
    }
    // A selector outside the members is malformed.
    DataValue v(notation);
    EXPECT_GT(ReadMemory(v.td(), v.p(), Hex("0002 00000000")), 6);
    EXPECT_EQ(ReadStream(v.td(), v.p(), Hex("FFFF 00000000")), mgErrArg);
    // A member that does not start with its selector word cannot be read.
    Bytes odd = TD("union{{i32, i16}, i16}");
    DataValue o("union{{i32, i16}, i16}");
    EXPECT_GT(ReadMemory(odd.data(), o.p(), Hex("0001")), 2);
}

// ---- Bad input ----

TEST(UnFlattenData, ShortNegativeAndHugeLengthsFailAndLeaveNoHandle) {
    struct Case {
        const char *notation;
        const char *hex;
    };
    const Case cases[] = {
        {"string", "FFFFFFFF"},
        {"string", "0000000A 0102030405"},
        {"string", "000000"},
        {"handle(0)", "80000000 00"},
        {"handle(0)", "00000004 010203"},
        {"[]i32", "7FFFFFFF 00000001"},
        {"[]i32", "FFFFFFFF"},
        {"[,]i8", "00010000 00010000 00"},
        {"[]string", "00100000 00000000"},
        {"[]{i32, string}", "00000002 00000001 00000000"},
        {"{i32, string}", "00000001 00000002 41"},
        {"[]bool", "00000040 0000", },
        {"dbl", "3FF0"},
        {"path", "50544830 00001000 0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.notation) + " " + c.hex);
        Bytes bytes = Hex(c.hex);
        int32 options = std::string(c.notation) == "[]bool" ? kFlatOldForm : 0;
        DataValue m(c.notation, DataValue::kRaw);
        EXPECT_GT(ReadMemory(m.td(), m.p(), bytes, options), int32(bytes.size()));
        DataValue s(c.notation, DataValue::kRaw);
        MgErr err = ReadStream(s.td(), s.p(), bytes, options);
        EXPECT_TRUE(err == mgErrArg || err == mgErrEOF) << err;
        // Nothing allocated stays: the raw storage owns nothing to free.
        for (DataValue *v : {&m, &s}) EXPECT_EQ(DeflateData(v->td(), v->p(), v->end()), 0);
    }
}

TEST(UnFlattenData, DefaultsOfAddedElementsMustBeBackedByTheBytes) {
    // Each element a variable array adds gets the defaults of the bounded
    // and fixed arrays inside it: any value may have 65536 of those, and 64
    // more for each byte of the whole value; more are refused before the
    // array is sized, from memory and from a stream alike. Each element
    // arrives as an empty 1-D array (size word 0).
    struct Case {
        const char *notation;
        int32 count;        // elements of the top-level array
        int32 stringBytes;  // of a string behind it, -1 for none
        bool accepted;
    };
    const Case cases[] = {
        // 10 x 6553 defaults stay within what any value may have.
        {"[][fixed 6553]path", 10, -1, true},
        // A small value with one large empty bounded array reads.
        {"[][60000]string", 1, -1, true},
        {"[][256]string", 100, -1, true},
        // 10 x 8192 go 16384 past it and need 256 bytes: refused with 44,
        // accepted when the bytes behind the array make up the rest.
        {"[][fixed 8192]path", 10, -1, false},
        {"{[][fixed 8192]path, string}", 10, 250, true},
        // Nested capacities multiply: 10 x 64 x (1 + 1024).
        {"[][fixed 64][fixed 1024]path", 10, -1, false},
        // 2^31 default elements claimed with 68 bytes.
        {"[][fixed 134217728]path", 16, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notation);
        Bytes bytes = {uint8(c.count >> 24), uint8(c.count >> 16), uint8(c.count >> 8), uint8(c.count)};
        bytes.resize(bytes.size() + 4 * size_t(c.count), 0);
        if (c.stringBytes >= 0) {
            Bytes length = {0, 0, 0, uint8(c.stringBytes)};
            bytes.insert(bytes.end(), length.begin(), length.end());
            bytes.resize(bytes.size() + size_t(c.stringBytes), 'x');
        }
        DataValue m(c.notation);
        const int32 taken = ReadMemory(m.td(), m.p(), bytes);
        DataValue s(c.notation);
        const MgErr err = ReadStream(s.td(), s.p(), bytes);
        if (c.accepted) {
            EXPECT_EQ(taken, int32(bytes.size()));
            EXPECT_EQ(err, mgNoErr);
        } else {
            EXPECT_GT(taken, int32(bytes.size()));
            EXPECT_EQ(err, mgErrEOF);
        }
    }
}

TEST(UnFlattenData, FailureEmptiesTheDestination) {
    // A string handle whose length word says 3 for a value that needs more.
    DataValue v("{string, i32}");
    SetString(v.elt(0), "hello");
    UHandle str = DSNewHandle(4 + 7);
    StoreI32(*str, 3);
    memcpy(*str + 4, "\x00\x00\x00\x03" "abc", 7);
    EXPECT_EQ(UnFlattenQBStr(str, v.td(), v.p(), 0), mgErrArg);
    EXPECT_EQ(GetString(v.elt(0)), "");
    EXPECT_EQ(DSSizeAt(v.elt(0)), 4);
    // With the whole length the same bytes are not enough either; with the
    // int32 behind them they are.
    StoreI32(*str, 7);
    EXPECT_EQ(UnFlattenQBStr(str, v.td(), v.p(), 0), mgErrArg);
    ASSERT_EQ(DSSetHandleSize(str, 4 + 11), mgNoErr);
    StoreI32(*str, 11);
    memcpy(*str + 11, "\x00\x00\x00\x2A", 4);
    EXPECT_EQ(UnFlattenQBStr(str, v.td(), v.p(), 0), mgNoErr);
    EXPECT_EQ(GetString(v.elt(0)), "abc");
    EXPECT_EQ(Get<int32>(v.elt(1)), 42);

    // A stream that ends inside an array empties everything built.
    DataValue a("{[]string, string}");
    EXPECT_EQ(ReadStream(a.td(), a.p(), Hex("00000002 00000001 41 00000005 4243")), mgErrEOF);
    EXPECT_EQ(ArrayDims(a.elt(0), 1), (std::vector<int32>{0}));
    EXPECT_EQ(GetString(a.elt(1)), "");

    // The budget limits the reader even when the handle holds more, and the
    // handle's end limits it when the budget claims more.
    ByteHandle h(Hex("00000003 616263"));
    DataValue s("string");
    EXPECT_GT(UnFlattenData(h.h, 0, s.td(), s.p(), 6, 0), 6);
    EXPECT_GT(UnFlattenData(h.h, 1, s.td(), s.p(), 100, 0), 100);
    EXPECT_GT(UnFlattenData(h.h, 8, s.td(), s.p(), 0, 0), 0);
    EXPECT_EQ(UnFlattenData(h.h, 0, s.td(), s.p(), 100, 0), 7);
    EXPECT_EQ(UnFlattenData(h.h, 0, s.td(), s.p(), INT32_MAX, 0), 7);
    EXPECT_EQ(UnFlattenData(h.h, 1, s.td(), s.p(), INT32_MAX, 0), INT32_MAX);
}

// ---- Sizes and compactness ----

TEST(FlatSize, TypesWithoutAValue) {
    const std::pair<const char *, int32> cases[] = {
        {"string", 4},       {"string<fixed 16>", 20}, {"string<8>", 12},
        {"[fixed 2, fixed 3]i32", 32}, {"[2, 3]i16", 20}, {"[]i32", 0},
        {"{u8, i32}", 5},    {"{string, dbl}", 12},    {"union{i16, {i16, dbl}}", 10},
        {"handle(0)", 0},    {"bool", 1},              {"cxt", 32},
        {"code(0x0034)", 4}, {"variant(1)", 16},
    };
    for (auto [notation, size] : cases) {
        Bytes td = TD(notation);
        EXPECT_EQ(FlatSize2(td.data(), nullptr, 0), size) << notation;
    }
    Bytes b = TD("{bool, [fixed 2]bool}");
    EXPECT_EQ(FlatSize(b.data(), nullptr), 7);
    // In the old form the two booleans of the array share one word.
    EXPECT_EQ(FlatSize2(b.data(), nullptr, kFlatOldForm), 2 + 4 + 2);
}

TEST(FlatSize, CompactTypes) {
    const std::tuple<const char *, int32, int32> cases[] = {
        // notation, IsCompact, IsCompact in the old form
        {"dbl", 8, 8},          {"[]i16", 2, 2},        {"cxt", 32, 32},
        {"bool", 1, -1},        {"[,]bool", 1, -1},     {"string", 1, 1},
        {"{i32, i32}", 8, 8},   {"{u8, i32}", 0, 0},    {"{i32, string}", 0, 0},
        {"{bool, u8}", 2, 0},   {"sub[]i32", 0, 0},     {"path", 0, 0},
        {"code(0x0020)", 0, 0}, {"block(4)", 0, 0},     {"refnum(0)", 4, 4},
    };
    for (auto [notation, compact, compactOld] : cases) {
        Bytes td = TD(notation);
        EXPECT_EQ(IsCompact(td.data(), 0), compact) << notation;
        EXPECT_EQ(IsCompact(td.data(), kFlatOldForm), compactOld) << notation;
    }
    const int32 contiguous[] = {3, 4}, strided[] = {3, 8}, twoD[] = {2, 12, 3, 4}, gap[] = {2, 16, 3, 4},
                single[] = {1, 100, 3, 4};
    EXPECT_EQ(CompactSubArray(contiguous, 1, 4), 1);
    EXPECT_EQ(CompactSubArray(strided, 1, 4), 0);
    EXPECT_EQ(CompactSubArray(twoD, 2, 4), 1);
    EXPECT_EQ(CompactSubArray(gap, 2, 4), 0);
    EXPECT_EQ(CompactSubArray(single, 2, 4), 1);
}

TEST(Flatten, HandlesAndStringsAndTheOldEntries) {
    DataValue v("{i16, string}");
    Put<int16>(v.elt(0), -2);
    SetString(v.elt(1), "ok");
    Bytes expected = Hex("FFFE 00000002 6F6B");

    // Into a given handle, resized.
    UHandle h = AZNewHandle(100);
    EXPECT_EQ(Flatten(h, v.td(), v.p(), 0), h);
    EXPECT_EQ(Bytes(*h, *h + AZGetHandleSize(h)), expected);
    AZDisposeHandle(h);

    UHandle str = DSNewHandle(0);
    EXPECT_EQ(FlattenInQBStr2(str, v.td(), v.p(), 0), mgNoErr);
    EXPECT_EQ(LoadI32(*str), int32(expected.size()));
    EXPECT_EQ(Bytes(*str + 4, *str + DSGetHandleSize(str)), expected);
    EXPECT_EQ(FlattenInQBStr2(nullptr, v.td(), v.p(), 0), mgErrArg);

    TDInHandle tdh("{i16, string}");
    UHandle old = Flatten_Old(nullptr, tdh.h, tdh.offset, v.p());
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(Bytes(*old, *old + AZGetHandleSize(old)), expected);
    EXPECT_EQ(FlattenInQBStr_Old(str, tdh.h, tdh.offset, v.p(), 0), mgNoErr);

    DataValue back("{i16, string}");
    EXPECT_EQ(UnFlattenQBStr_Old(str, tdh.h, tdh.offset, back.p()), mgNoErr);
    EXPECT_EQ(Get<int16>(back.elt(0)), -2);
    EXPECT_EQ(GetString(back.elt(1)), "ok");
    DataValue back2("{i16, string}");
    EXPECT_EQ(UnFlatten_Old(old, 0, tdh.h, tdh.offset, back2.p(), int32(expected.size())), int32(expected.size()));
    EXPECT_EQ(GetString(back2.elt(1)), "ok");
    AZDisposeHandle(old);
    DSDisposeHandle(str);

    // Memory full: a given handle is left as it was.
    UHandle keep = AZNewHandle(3);
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(Flatten(keep, v.td(), v.p(), 0), nullptr);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(AZGetHandleSize(keep), 3);
    AZDisposeHandle(keep);
}

// Long arrays take the vector loops: each width against bytes written one by
// one, most significant first, and read back both ways.
template <typename T>
void CheckLongArray(const char *notation, int32 count) {
    SCOPED_TRACE(notation);
    DataValue v(notation);
    std::vector<T> values(static_cast<size_t>(count));
    Bytes expected = {uint8(count >> 24), uint8(count >> 16), uint8(count >> 8), uint8(count)};
    for (int32 i = 0; i < count; i++) {
        uint8 raw[sizeof(T)];
        for (size_t b = 0; b < sizeof(T); b++) raw[b] = uint8(i * 7 + b * 13 + 1);
        memcpy(&values[size_t(i)], raw, sizeof(T));
        // In memory the number is little-endian: its last byte is the most
        // significant one and comes first.
        for (size_t b = sizeof(T); b-- > 0;) expected.push_back(raw[b]);
    }
    SetArray<T>(v.td(), v.p(), {count}, values);
    EXPECT_EQ(FlatOf(v.td(), v.p()), expected);
    DataValue m(notation), s(notation);
    EXPECT_EQ(ReadMemory(v.td(), m.p(), expected), int32(expected.size()));
    EXPECT_EQ(ReadStream(v.td(), s.p(), expected), mgNoErr);
    for (DataValue *r : {&m, &s}) {
        std::vector<T> back = GetArray<T>(r->td(), r->p());
        ASSERT_EQ(back.size(), values.size());
        EXPECT_EQ(memcmp(back.data(), values.data(), values.size() * sizeof(T)), 0);
    }
}

TEST(FlattenData, LongArraysOfEveryWidth) {
    CheckLongArray<uint16>("[]u16", 1001);
    CheckLongArray<uint32>("[]u32", 503);
    CheckLongArray<uint64>("[]u64", 257);
    CheckLongArray<unsigned __int128>("[]ext", 67);
}

// ---- Copy plans against the walker ----
//
// Random types are read from random well-formed bytes and written back, once
// through the walker alone and once with copy plans; every count, every byte
// written and every byte of the values read (padding and handles' contents
// included) must agree, also when the bytes are cut short or come from a
// stream.

using flatten_detail::SetFlatPlansEnabled;

namespace {

// Plans off for one scope.
struct WalkerOnly {
    WalkerOnly() { SetFlatPlansEnabled(false); }
    ~WalkerOnly() { SetFlatPlansEnabled(true); }
};

// A generated type: its notation and how to make well-formed bytes for it.
struct GenType {
    enum Kind { kScalar, kString, kHandle, kArray, kCluster, kUnion, kTypeDef } kind = kScalar;
    std::string text;      // scalars: the notation; strings: "string" or "string<n>"
    int32 capacity = -1;   // bounded strings and arrays
    int32 dims = 1;        // arrays
    std::vector<GenType> kids;
    std::string Notation() const {
        switch (kind) {
        case kScalar:
        case kString:
        case kHandle:
            return text;
        case kArray:
            return (dims == 2 ? std::string("[,]") : capacity < 0 ? std::string("[]") : text) + kids[0].Notation();
        case kCluster:
        case kUnion: {
            std::string s = kind == kUnion ? "union{" : "{";
            for (size_t i = 0; i < kids.size(); i++) {
                if (i) s += ", ";
                s += kind == kUnion ? "{i16, " + kids[i].Notation() + "}" : kids[i].Notation();
                if (i == 1 && kind == kCluster) s += " \"lbl\"";
            }
            return s + "}";
        }
        case kTypeDef:
            return "typedef(0, \"t\", " + kids[0].Notation() + ")";
        }
        return "";
    }
};

class TypeMaker {
public:
    explicit TypeMaker(uint32 seed) : fRng(seed) {}
    int32 Below(int32 n) { return int32(fRng() % uint32(n)); }

    GenType Make(int32 depth) {
        static const char *const scalars[] = {
            "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "sgl", "dbl", "ext", "csg", "cdb", "cxt",
            "bool", "code(0x0020)", "enum8(\"a\", \"b\", \"c\")", "enum16(\"a\", \"b\")", "enum32(\"a\")",
            "block(3)", "refnum(0)", "code(0x0034)", "dbl unit 3^1", "csg unit 2^1", "code(0x0061, {u8, i32})"};
        GenType t;
        int32 pick = depth <= 0 ? Below(10) : Below(20);
        if (pick < 10) {
            t.text = scalars[Below(int32(std::size(scalars)))];
        } else if (pick < 12) {
            t.kind = GenType::kString;
            t.capacity = Below(3) == 0 ? 5 : -1;
            t.text = t.capacity < 0 ? "string" : "string<5>";
        } else if (pick < 13) {
            t.kind = GenType::kHandle;
            t.text = "handle(0)";
        } else if (pick < 15) {
            t.kind = GenType::kArray;
            t.kids.push_back(Make(depth - 1));
            const GenType &elt = t.kids[0];
            // Booleans as elements are packed in the old form: not made here.
            if (elt.kind == GenType::kScalar && (elt.text == "bool" || elt.text == "code(0x0020)")) t.kids[0].text = "u16";
            int32 shape = Below(6);
            if (shape == 0) t.dims = 2;
            if (shape == 1) {
                t.capacity = 4 + Below(3);
                t.text = "[" + std::to_string(t.capacity) + "]";
            }
            if (shape == 2) {
                t.capacity = 4 + Below(3);
                t.text = "[fixed " + std::to_string(t.capacity) + "]";
            }
        } else if (pick < 19) {
            t.kind = GenType::kCluster;
            for (int32 n = 1 + Below(5); n > 0; n--) t.kids.push_back(Make(depth - 1));
        } else if (Below(2) == 0) {
            t.kind = GenType::kUnion;
            for (int32 n = 1 + Below(3); n > 0; n--) t.kids.push_back(Make(depth - 1));
        } else {
            t.kind = GenType::kTypeDef;
            t.kids.push_back(Make(depth - 1));
        }
        return t;
    }

    // Appends well-formed flattened bytes of t (random numbers, enumerations
    // past their items, lengths past bounded capacities).
    void Flat(const GenType &t, int32 options, Bytes &out) {
        auto bytes = [&](int32 n) {
            for (int32 i = 0; i < n; i++) out.push_back(uint8(fRng()));
        };
        switch (t.kind) {
        case GenType::kScalar: {
            Bytes td = TD(t.text.c_str());
            bytes(FlatSize2(td.data(), nullptr, options));
            return;
        }
        case GenType::kString:
        case GenType::kHandle: {
            int32 n = Below(t.capacity < 0 ? 7 : t.capacity + 3);
            PutBE32(out, n);
            bytes(n);
            return;
        }
        case GenType::kArray: {
            int64 count;
            if (t.dims == 2) {
                int32 a = Below(3), b = Below(6);
                PutBE32(out, a);
                PutBE32(out, b);
                count = a * b;
            } else {
                static const int32 lengths[] = {0, 1, 3, 4, 5, 9, 33};
                count = t.capacity >= 0 ? Below(t.capacity + 2) : lengths[Below(7)];
                PutBE32(out, int32(count));
            }
            for (int64 i = 0; i < count; i++) Flat(t.kids[0], options, out);
            return;
        }
        case GenType::kCluster:
            for (const GenType &k : t.kids) Flat(k, options, out);
            return;
        case GenType::kUnion: {
            int32 selector = Below(int32(t.kids.size()));
            out.push_back(0);
            out.push_back(uint8(selector));
            Flat(t.kids[size_t(selector)], options, out);
            return;
        }
        case GenType::kTypeDef:
            Flat(t.kids[0], options, out);
            return;
        }
    }

private:
    std::mt19937 fRng;
};

// Every byte a value holds: its own bytes (padding included) with each handle
// slot replaced by the handle's size and contents, and paths by their text.
void DumpValue(ConstTDPtr td, const uint8 *p, Bytes &out);
void DumpRaw(const uint8 *p, int64 n, Bytes &out) {
    if (n > 0) out.insert(out.end(), p, p + n);
}
void DumpHandle(UHandle h, bool az, Bytes &out) {
    if (!h) {
        out.push_back('N');
        return;
    }
    int32 n = az ? AZGetHandleSize(h) : DSGetHandleSize(h);
    PutBE32(out, n);
    DumpRaw(*h, n, out);
}
void DumpValue(ConstTDPtr td, const uint8 *p, Bytes &out) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdString:
        DumpHandle(LoadHandleSlot(p), false, out);
        return;
    case tdHandle:
        DumpHandle(LoadHandleSlot(p), true, out);
        return;
    case tdArray: {
        UHandle h = LoadHandleSlot(p);
        ConstTDPtr elt = ArrayElement(td);
        if (!h || DataShape(elt) == 0) {
            DumpHandle(h, false, out);
            return;
        }
        int32 n = ArrayDims(td), first = AlignDatum(elt, 4 * n), size = DataSize(elt);
        // Every element the storage holds, those past the sizes included (a
        // bounded array's spare elements own handles too).
        int64 total = DSGetHandleSize(h), count = size > 0 ? (total - first) / size : 0;
        DumpRaw(*h, first, out);
        for (int64 i = 0; i < count; i++) DumpValue(elt, *h + first + i * size, out);
        DumpRaw(*h + first + count * size, total - first - count * size, out);
        return;
    }
    case tdCluster: {
        int32 offset = 0;
        for (int32 i = 0; i < TDReadI16(td, 4); i++) {
            ConstTDPtr e = NthTDPtr(td, i);
            int32 at = AlignDatum(e, offset);
            DumpRaw(p + offset, at - offset, out);
            DumpValue(e, p + at, out);
            offset = at + DataSize(e);
        }
        DumpRaw(p + offset, DataSize(td) - offset, out);
        return;
    }
    case tdUnion: {
        int16 selector = Get<int16>(p);
        if (selector < 0 || selector >= TDReadI16(td, 4)) break;
        ConstTDPtr member = NthTDPtr(td, selector);
        DumpValue(member, p, out);
        DumpRaw(p + DataSize(member), DataSize(td) - DataSize(member), out);
        return;
    }
    default:
        break;
    }
    DumpRaw(p, DataSize(td), out);
}
Bytes Dump(const DataValue &v) {
    Bytes out;
    DumpValue(v.td(), v.p(), out);
    return out;
}

// Two values of one type at the given misalignments, set up alike, for
// reading the same bytes with and without plans. prepare, when given, sets
// up each value before it is read.
struct ValuePair {
    ValuePair(const Bytes &td, int32 walkedMisalign, int32 plannedMisalign,
              const std::function<void(DataValue &)> &prepare = nullptr)
        : walked(td, DataValue::kInflated, walkedMisalign), planned(td, DataValue::kInflated, plannedMisalign) {
        if (prepare) {
            prepare(walked);
            prepare(planned);
        }
    }
    DataValue walked, planned;
};

// Reads the first remaining bytes of h into the pair's values, once through
// the walker alone (descriptor td) and once with plans (the same descriptor
// at planTD): the counts taken and every byte of the values must agree.
// Returns: the walker's count.
int32 CompareMemoryRead(ConstTDPtr td, ConstTDPtr planTD, UHandle h, int32 remaining, int32 options,
                        ValuePair &v) {
    int32 walkedTaken;
    {
        WalkerOnly off;
        walkedTaken = UnFlattenData(h, 0, td, v.walked.p(), remaining, options);
    }
    EXPECT_EQ(UnFlattenData(h, 0, planTD, v.planned.p(), remaining, options), walkedTaken);
    EXPECT_EQ(Dump(v.planned), Dump(v.walked));
    return walkedTaken;
}

// The same through a stream: the errors, the bytes taken and the values.
void CompareStreamRead(ConstTDPtr td, ConstTDPtr planTD, const Bytes &bytes, int32 options, ValuePair &v) {
    size_t walkedTaken = 0, plannedTaken = 0;
    MgErr walkedErr;
    {
        WalkerOnly off;
        walkedErr = ReadStream(td, v.walked.p(), bytes, options, &walkedTaken);
    }
    EXPECT_EQ(ReadStream(planTD, v.planned.p(), bytes, options, &plannedTaken), walkedErr);
    EXPECT_EQ(plannedTaken, walkedTaken);
    EXPECT_EQ(Dump(v.planned), Dump(v.walked));
}

// A copy of a descriptor at an odd address, where the plans' tests give it.
struct OddTD {
    explicit OddTD(const Bytes &td) : bytes(td.size() + 1) { memcpy(bytes.data() + 1, td.data(), td.size()); }
    ConstTDPtr p() const { return bytes.data() + 1; }
    Bytes bytes;
};

// The checks of one type and one set of bytes: read whole, cut short and
// through a stream, then written, with and without plans. The descriptor the
// plans see lies at an odd address and the values at odd offsets.
// prepare, when given, sets up each value before it is read from memory.
void CompareWithWalker(const Bytes &td, const Bytes &flat, int32 options, int32 cut, int32 misalign,
                       const std::function<void(DataValue &)> &prepare = nullptr) {
    OddTD odd(td);
    ConstTDPtr planTD = odd.p();
    ByteHandle h(flat);
    for (int32 remaining : {int32(flat.size()), cut}) {
        SCOPED_TRACE("remaining " + std::to_string(remaining));
        ValuePair v(td, misalign, misalign + 3, prepare);
        int32 walkedTaken = CompareMemoryRead(td.data(), planTD, h.h, remaining, options, v);
        if (remaining < int32(flat.size())) continue;
        EXPECT_EQ(walkedTaken, int32(flat.size()));

        Bytes written;
        {
            WalkerOnly off;
            written = FlatOf(td.data(), v.walked.p(), options);
        }
        EXPECT_EQ(FlatOf(planTD, v.walked.p(), options), written);
        EXPECT_EQ(FlatOf(planTD, v.planned.p(), options), written);
    }
    Bytes shortBytes(flat.begin(), flat.begin() + cut);
    for (const Bytes *bytes : {&flat, const_cast<const Bytes *>(&shortBytes)}) {
        ValuePair v(td, 0, 1);
        CompareStreamRead(td.data(), planTD, *bytes, options, v);
    }
}

}  // namespace

TEST(FlatPlan, RandomTypesAndValuesFlattenAndReadAsTheWalkerDoes) {
    const int16 limits[] = {8, 4, 0};
    for (uint32 seed = 1; seed <= 3000; seed++) {
        TypeMaker maker(seed);
        GenType type = maker.Make(4);
        std::string notation = type.Notation();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + notation);
        ScopedAlignLimit limit(limits[seed % 3]);
        Bytes td = TD(notation);
        ASSERT_FALSE(td.empty());
        if (TDCheck(td.data(), int32(td.size())) != mgNoErr) continue;
        for (int32 options : {0, kFlatOldForm}) {
            Bytes flat;
            maker.Flat(type, options, flat);
            int32 cut = flat.empty() ? 0 : maker.Below(int32(flat.size()));
            CompareWithWalker(td, flat, options, cut, int32(seed % 8));
            if (HasFailure()) return;
        }
    }
}

// Arrays of flat clusters long enough for the block loops, with fields of
// every width, odd sizes and padding that the plan must leave alone.
TEST(FlatPlan, LongArraysOfFlatClusters) {
    const char *const notations[] = {"[]{i32, u8, dbl}", "[]{i32, i16, u8}", "[]{dbl, dbl}", "[]{u8, ext, i16}",
                                     "[]{bool, enum16(\"a\", \"b\", \"c\"), csg}", "[]{code(0x0020), u8, u8, u32}",
                                     "[]{{u8, i16}, {i64}, block(5)}", "[]{u8}", "[]{cxt, i8}"};
    for (const char *notation : notations) {
        for (int32 options : {0, kFlatOldForm}) {
            SCOPED_TRACE(std::string(notation) + " options " + std::to_string(options));
            TypeMaker maker(7);
            Bytes td = TD(notation);
            Bytes eltTD(ArrayElement(td.data()), ArrayElement(td.data()) + TDSize(ArrayElement(td.data())));
            Bytes flat = {0, 0, 0x03, 0xE9};  // 1001 elements
            int32 eltFlat = FlatSize2(eltTD.data(), nullptr, options);
            for (int32 i = 0; i < 1001 * eltFlat; i++) flat.push_back(uint8(maker.Below(256)));
            // The storage read into already holds the elements, padding
            // and all, as a pattern that reading must leave between fields.
            auto prefill = [&](DataValue &v) {
                ASSERT_EQ(SetArraySizeFromTDPtr(eltTD.data(), 1, v.p(), 1001), mgNoErr);
                UHandle h = LoadHandleSlot(v.p());
                memset(*h + ArrayEltOffset(td.data()), 0xA5, size_t(1001 * DataSize(eltTD.data())));
            };
            CompareWithWalker(td, flat, options, int32(flat.size()) - 1 - maker.Below(eltFlat * 3), 1, prefill);
        }
    }
}

// A plan is never served for other bytes at the same address, and threads
// that flatten at once get their own types' bytes.
TEST(FlatPlan, PlansFollowTheDescriptorsBytesOnEveryThread) {
    Bytes first = TD("[]{i32, u8, dbl}"), second = TD("[]{u8, i32, dbl}");
    ASSERT_EQ(first.size(), second.size());
    Bytes place = first;
    Bytes flat = Hex("00000004");
    for (int i = 0; i < 4 * 13; i++) flat.push_back(uint8(i * 11 + 1));
    for (const Bytes *td : {&first, &second, &first}) {
        memcpy(place.data(), td->data(), td->size());
        CompareWithWalker(place, flat, 0, 9, 0);
    }

    // Each thread reads and writes values of many types that the walker
    // read and wrote first.
    struct Job {
        Bytes td, flat, written;
    };
    std::vector<Job> jobs;
    for (uint32 seed = 1; jobs.size() < 48; seed++) {
        TypeMaker maker(seed);
        GenType type = maker.Make(3);
        Job job{TD(type.Notation()), {}, {}};
        if (job.td.empty() || TDCheck(job.td.data(), int32(job.td.size())) != mgNoErr) continue;
        maker.Flat(type, 0, job.flat);
        WalkerOnly off;
        DataValue v(job.td);
        ByteHandle h(job.flat);
        ASSERT_EQ(UnFlattenData(h.h, 0, v.td(), v.p(), int32(job.flat.size()), 0), int32(job.flat.size()));
        job.written = FlatOf(v.td(), v.p());
        jobs.push_back(job);
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; round++) {
                const Job &job = jobs[size_t(t * 7 + round) % jobs.size()];
                DataValue v(job.td);
                {
                    ByteHandle h(job.flat);
                    if (UnFlattenData(h.h, 0, v.td(), v.p(), int32(job.flat.size()), 0) != int32(job.flat.size()))
                        mismatches++;
                }
                Bytes out(size_t(FlatSize2(v.td(), v.p(), 0)));
                FlattenData2(out.data(), v.td(), v.p(), 0);
                if (out != job.written) mismatches++;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// ---- Arrays of clusters holding strings ----
//
// Such arrays are read and written row by row, strings copied inline; the
// rows must give the walker's bytes, values, counts and errors for strings
// of every length, for storage that already holds strings of other sizes or
// none, for bytes cut anywhere or holding lengths past their end, and when
// memory runs out.

namespace {

// The lengths strings take here: empty, around the widths of the inline
// copies, and long.
const int32 kStringLengths[] = {0, 0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 40, 255, 1000};

// Appends well-formed flattened bytes of a value of td (clusters of strings,
// arrays and scalars) with random numbers, arrays of up to 3 elements and
// strings of the first lengths of those above; the offset of each string's
// length word goes to stringAt when given.
void RandomFlat(ConstTDPtr td, int32 options, std::mt19937 &rng, Bytes &out, std::vector<size_t> *stringAt,
                size_t lengths) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdArray: {
        int32 n = int32(rng() % 4);
        PutBE32(out, n);
        for (int32 i = 0; i < n; i++) RandomFlat(ArrayElement(td), options, rng, out, stringAt, lengths);
        return;
    }
    case tdString: {
        int32 n = kStringLengths[rng() % lengths];
        if (stringAt) stringAt->push_back(out.size());
        PutBE32(out, n);
        for (int32 i = 0; i < n; i++) out.push_back(uint8(rng()));
        return;
    }
    case tdCluster:
        for (int32 i = 0; i < TDReadI16(td, 4); i++) RandomFlat(NthTDPtr(td, i), options, rng, out, stringAt, lengths);
        return;
    default:
        for (int32 i = FlatSize2(td, nullptr, options); i > 0; i--) out.push_back(uint8(rng()));
    }
}

// Well-formed bytes of an array of such clusters with the given dimension
// sizes.
Bytes RandomArrayFlat(const Bytes &td, const std::vector<int32> &sizes, int32 options, uint32 seed,
                      std::vector<size_t> *stringAt = nullptr, size_t lengths = std::size(kStringLengths)) {
    std::mt19937 rng(seed);
    Bytes out;
    int64 count = 1;
    for (int32 n : sizes) {
        PutBE32(out, n);
        count *= n;
    }
    for (int64 i = 0; i < count; i++) RandomFlat(ArrayElement(td.data()), options, rng, out, stringAt, lengths);
    return out;
}

// Calls visit(slot) for each string slot of a value of td (clusters).
void ForEachStringSlot(ConstTDPtr td, uint8 *p, const std::function<void(uint8 *)> &visit) {
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdString) visit(p);
    if (TDTypeCode(td) != tdCluster) return;
    for (int32 i = 0; i < TDReadI16(td, 4); i++) ForEachStringSlot(NthTDPtr(td, i), p + ClusterEltOffset(td, i), visit);
}

// Sets a value up as storage that already holds an array of count other
// elements (read from other bytes by the walker), some string slots null.
std::function<void(DataValue &)> Prefilled(const Bytes &td, int32 options, uint32 seed, int32 count) {
    return [=](DataValue &v) {
        std::vector<int32> sizes(size_t(ArrayDims(td.data())), 1);
        sizes.back() = count;
        Bytes other = RandomArrayFlat(td, sizes, options, seed);
        ByteHandle h(other);
        {
            WalkerOnly off;
            ASSERT_EQ(UnFlattenData(h.h, 0, v.td(), v.p(), int32(other.size()), options), int32(other.size()));
        }
        UHandle array = LoadHandleSlot(v.p());
        ConstTDPtr elt = ArrayElement(v.td());
        for (int32 i = 0; i < sizes.back(); i += 3)
            ForEachStringSlot(elt, *array + ArrayEltOffset(v.td()) + int64(i) * DataSize(elt), [](uint8 *slot) {
                DSDisposeHandle(LoadHandleSlot(slot));
                StoreHandleSlot(slot, nullptr);
            });
    };
}

// Element types of the rows, and two that rows do not take (an enumeration,
// an array) beside strings.
const char *const kStringRowTypes[] = {
    "[]{string, i32, dbl}", "[]{i32, string, string, u8}", "[]{string}", "[]{ext, string, i16, string, bool}",
    "[]{{string, u16}, i64, string<5>}", "[,]{string, cdb}", "[]{typedef(0, \"t\", string), block(3), u32}",
    "[]{string, enum16(\"a\", \"b\"), sgl}", "[]{string, []i32}"};

}  // namespace

TEST(FlatPlan, ArraysOfClustersHoldingStringsReadAndWriteAsTheWalkerDoes) {
    uint32 seed = 1;
    for (const char *notation : kStringRowTypes) {
        Bytes td = TD(notation);
        ASSERT_FALSE(td.empty()) << notation;
        for (int32 options : {0, kFlatOldForm}) {
            for (bool prefilled : {false, true}) {
                SCOPED_TRACE(std::string(notation) + " options " + std::to_string(options) +
                             (prefilled ? " prefilled" : ""));
                seed++;
                std::vector<int32> sizes = ArrayDims(td.data()) == 2 ? std::vector<int32>{7, 43} : std::vector<int32>{300};
                Bytes flat = RandomArrayFlat(td, sizes, options, seed);
                auto prepare = prefilled ? Prefilled(td, options, seed * 7, 200 + int32(seed % 150)) : nullptr;
                std::mt19937 rng(seed);
                for (int32 k = 0; k < 4; k++)
                    CompareWithWalker(td, flat, options, int32(rng() % flat.size()), k, prepare);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(FlatPlan, MalformedStringRowsFailAsTheWalkerDoes) {
    for (const char *notation : {"[]{string, i32, dbl}", "[]{i32, string, string<3>}"}) {
        Bytes td = TD(notation);
        OddTD odd(td);
        // Strings of at most 40 bytes, so that every cut is tried.
        std::vector<size_t> stringAt;
        Bytes good = RandomArrayFlat(td, {9}, 0, 5, &stringAt, 14);
        for (bool prefilled : {false, true}) {
            SCOPED_TRACE(std::string(notation) + (prefilled ? " prefilled" : ""));
            auto prepare = prefilled ? Prefilled(td, 0, 11, 6) : nullptr;
            ByteHandle h(good);
            // Cut short at every byte.
            for (int32 cut = 0; cut < int32(good.size()); cut++) {
                SCOPED_TRACE("cut " + std::to_string(cut));
                ValuePair v(td, 0, 3, prepare);
                EXPECT_GT(CompareMemoryRead(td.data(), odd.p(), h.h, cut, 0, v), cut);
                ValuePair s(td, 0, 1, prepare);
                CompareStreamRead(td.data(), odd.p(), Bytes(good.begin(), good.begin() + cut), 0, s);
            }
            // Each string's length past the end of the bytes, negative or
            // huge; and more elements claimed than the bytes hold.
            std::vector<std::pair<size_t, int32>> edits;
            for (size_t at : stringAt)
                for (int32 length : {int32(good.size() - at - 4 + 1), INT32_MAX, -1, INT32_MIN})
                    edits.push_back({at, length});
            edits.push_back({0, 10});
            for (auto [at, length] : edits) {
                SCOPED_TRACE("length " + std::to_string(length) + " at " + std::to_string(at));
                Bytes bad = good;
                for (int32 k = 0; k < 4; k++) bad[at + size_t(k)] = uint8(uint32(length) >> (24 - 8 * k));
                ByteHandle bh(bad);
                ValuePair v(td, 0, 3, prepare);
                EXPECT_GT(CompareMemoryRead(td.data(), odd.p(), bh.h, int32(bad.size()), 0, v), int32(bad.size()));
                ValuePair s(td, 0, 1, prepare);
                CompareStreamRead(td.data(), odd.p(), bad, 0, s);
            }
            if (HasFailure()) return;
        }
    }
}

// Memory running out at each allocation of a read (a new string, a string
// grown) gives the same error and leaves the same storage with and without
// plans.
TEST(FlatPlan, StringRowsRunningOutOfMemoryFailAsTheWalkerDoes) {
    Bytes td = TD("[]{i32, string, dbl, string<4>}");
    OddTD odd(td);
    Bytes flat = RandomArrayFlat(td, {40}, 0, 9);
    ByteHandle h(flat);
    for (bool prefilled : {false, true}) {
        SCOPED_TRACE(prefilled ? "prefilled" : "fresh");
        auto prepare = prefilled ? Prefilled(td, 0, 3, 30) : nullptr;
        for (int32 nth = 1;; nth++) {
            SCOPED_TRACE("allocation " + std::to_string(nth) + " failing");
            ValuePair v(td, 0, 3, prepare);
            int32 walkedTaken, plannedTaken;
            {
                WalkerOnly off;
                MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
                walkedTaken = UnFlattenData(h.h, 0, td.data(), v.walked.p(), int32(flat.size()), 0);
            }
            bool walkedFailed = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
            plannedTaken = UnFlattenData(h.h, 0, odd.p(), v.planned.p(), int32(flat.size()), 0);
            bool plannedFailed = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(0, 0);
            EXPECT_EQ(plannedFailed, walkedFailed);
            EXPECT_EQ(plannedTaken, walkedTaken);
            EXPECT_EQ(Dump(v.planned), Dump(v.walked));
            if (!walkedFailed || HasFailure()) break;
        }
    }
}

namespace {

// A random cluster of strings (unbounded and bounded), scalars, nested
// clusters and type definitions, now and then with a field that rows do not
// take (an enumeration, an old-form boolean, an array).
std::string RandomRowCluster(std::mt19937 &rng, int32 depth) {
    static const char *const fields[] = {"string", "string", "string", "string<3>", "i8", "u16", "i32", "u64",
                                         "sgl", "dbl", "ext", "cdb", "bool", "block(3)", "refnum(0)",
                                         "code(0x0020)", "enum8(\"a\", \"b\")", "[]u8", "dbl unit 3^1"};
    std::string text = "{";
    for (int32 n = 1 + int32(rng() % 5), i = 0; i < n; i++) {
        if (i) text += ", ";
        uint32 pick = rng() % (std::size(fields) + 2);
        if (pick == std::size(fields) && depth > 0) text += RandomRowCluster(rng, depth - 1);
        else if (pick == std::size(fields) + 1) text += "typedef(0, \"t\", string)";
        else text += fields[pick % std::size(fields)];
    }
    return text + "}";
}

}  // namespace

TEST(FlatPlan, RandomArraysOfStringRowsReadAndWriteAsTheWalkerDoes) {
    const int16 limits[] = {8, 4, 0};
    for (uint32 seed = 1; seed <= 1000; seed++) {
        std::mt19937 rng(seed);
        std::string notation = "[]" + RandomRowCluster(rng, 2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + notation);
        ScopedAlignLimit limit(limits[seed % 3]);
        Bytes td = TD(notation);
        ASSERT_FALSE(td.empty());
        int32 options = seed % 2 ? kFlatOldForm : 0;
        static const int32 counts[] = {4, 5, 9, 33, 100};
        Bytes flat = RandomArrayFlat(td, {counts[rng() % 5]}, options, seed, nullptr, 1 + rng() % 15);
        auto prepare = seed % 4 < 2 ? Prefilled(td, options, seed, 1 + int32(rng() % 60)) : nullptr;
        CompareWithWalker(td, flat, options, int32(rng() % flat.size()), int32(seed % 8), prepare);
        if (HasFailure()) return;
    }
}
