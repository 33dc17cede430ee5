// The type cast: values reinterpreted through their big-endian bytes between
// strings, raw numbers, flattened types and arrays, in the current and the
// old boolean form, and the casts that are refused without touching the
// destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"
#include "types/flatten.h"

namespace {

QB_DATA_TESTS();

// A descriptor in a DS handle, as TypeCast takes it (at offset 0).
struct TDHandle {
    UHandle h = nullptr;
    explicit TDHandle(const Bytes &td) {
        h = DSNewHandle(int32(td.size()));
        EXPECT_NE(h, nullptr);
        if (h) memcpy(*h, td.data(), td.size());
    }
    explicit TDHandle(const char *notation) : TDHandle(TD(notation)) {}
    ~TDHandle() {
        if (h) DSDisposeHandle(h);
    }
};

std::string Hex(const std::string &s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

MgErr Cast(const DataValue &src, const DataValue &dst, int32 options = 0) {
    TDHandle s(Bytes(src.td(), src.td() + TDSize(src.td())));
    TDHandle d(Bytes(dst.td(), dst.td() + TDSize(dst.td())));
    return TypeCast(s.h, 0, d.h, 0, src.p(), dst.p(), options);
}

// Casts a string of the given bytes to the destination.
MgErr CastFromString(const std::string &bytes, const DataValue &dst, int32 options = 0) {
    DataValue s("string");
    SetString(s.p(), bytes);
    return Cast(s, dst, options);
}

// The bytes a cast of src to a string gives.
std::string CastToString(const DataValue &src, int32 options = 0, MgErr *err = nullptr) {
    DataValue d("string");
    MgErr e = Cast(src, d, options);
    if (err) *err = e;
    else EXPECT_EQ(e, mgNoErr);
    return GetString(d.p());
}

TEST(TypeCast, RawNumbersAreTheirBigEndianBytes) {
    DataValue i32("i32");
    StoreNum<int32>(i32.p(), 0x41424344);
    EXPECT_EQ(CastToString(i32), "ABCD");

    // Missing bytes are zero; extra bytes are ignored.
    DataValue back("i32");
    ASSERT_EQ(CastFromString("AB", back), mgNoErr);
    EXPECT_EQ(LoadNum<uint32>(back.p()), 0x41420000u);
    ASSERT_EQ(CastFromString("ABCDEF", back), mgNoErr);
    EXPECT_EQ(LoadNum<uint32>(back.p()), 0x41424344u);

    DataValue i16("i16");
    StoreNum<int16>(i16.p(), 0x0102);
    DataValue bytes("[]u8");
    ASSERT_EQ(Cast(i16, bytes), mgNoErr);
    EXPECT_EQ(GetArray<uint8>(bytes.td(), bytes.p()), (std::vector<uint8>{1, 2}));

    DataValue sgl("sgl");
    StoreNum<float32>(sgl.p(), 1.0f);
    EXPECT_EQ(Hex(CastToString(sgl)), "3f 80 00 00");
}

TEST(TypeCast, StringToArrayTakesWholeElements) {
    DataValue a("[]i16");
    ASSERT_EQ(CastFromString(std::string("\0\1\0\2\0\3", 6), a), mgNoErr);
    EXPECT_EQ(GetArray<int16>(a.td(), a.p()), (std::vector<int16>{1, 2, 3}));
    ASSERT_EQ(CastFromString(std::string("\0\1\0\2\0", 5), a), mgNoErr);
    EXPECT_EQ(GetArray<int16>(a.td(), a.p()), (std::vector<int16>{1, 2}));
    ASSERT_EQ(CastFromString("", a), mgNoErr);
    EXPECT_EQ(ArrayDims(a.p(), 1)[0], 0);

    DataValue empty("string");  // a null string handle is the empty string
    ASSERT_EQ(Cast(empty, a), mgNoErr);
    EXPECT_EQ(ArrayDims(a.p(), 1)[0], 0);
}

TEST(TypeCast, EnumerationsAreClampedToTheirLastItem) {
    DataValue e8("enum8(\"a\", \"b\", \"c\")");
    DataValue u8("u8");
    *u8.p() = 7;
    ASSERT_EQ(Cast(u8, e8), mgNoErr);
    EXPECT_EQ(*e8.p(), 2);
    *u8.p() = 1;
    ASSERT_EQ(Cast(u8, e8), mgNoErr);
    EXPECT_EQ(*e8.p(), 1);

    DataValue e16s("[]enum16(\"a\", \"b\", \"c\")");
    ASSERT_EQ(CastFromString(std::string("\0\5\0\1\xFF\xFF", 6), e16s), mgNoErr);
    EXPECT_EQ(GetArray<uint16>(e16s.td(), e16s.p()), (std::vector<uint16>{2, 1, 2}));
}

TEST(TypeCast, FlattenedTypesTravelInTheirFlattenedForm) {
    DataValue dbl("dbl");
    StoreNum<float64>(dbl.p(), 1.0);
    EXPECT_EQ(Hex(CastToString(dbl)), "3f f0 00 00 00 00 00 00");
    DataValue dblBack("dbl");
    ASSERT_EQ(CastFromString(std::string("\x40\0\0\0\0\0\0\0", 8), dblBack), mgNoErr);
    EXPECT_EQ(LoadNum<float64>(dblBack.p()), 2.0);
    // Fewer bytes than one value: the default.
    StoreNum<float64>(dblBack.p(), 5.0);
    ASSERT_EQ(CastFromString("abc", dblBack), mgNoErr);
    EXPECT_EQ(LoadNum<float64>(dblBack.p()), 0.0);

    // A cluster flattens without its padding.
    DataValue c("{u8, i32}");
    *c.elt(0) = 1;
    StoreNum<int32>(c.elt(1), 2);
    EXPECT_EQ(Hex(CastToString(c)), "01 00 00 00 02");
    DataValue cBack("{u8, i32}");
    ASSERT_EQ(CastFromString(std::string("\7\0\0\1\0", 5), cBack), mgNoErr);
    EXPECT_EQ(*cBack.elt(0), 7);
    EXPECT_EQ(LoadNum<int32>(cBack.elt(1)), 256);

    // Arrays of flattened elements: elements are read from their aligned
    // place, and as many whole ones come back as the bytes hold.
    DataValue da("[]dbl");
    SetArray<double>(da.td(), da.p(), {2}, {1.5, -2.0});
    std::string s = CastToString(da);
    EXPECT_EQ(Hex(s), "3f f8 00 00 00 00 00 00 c0 00 00 00 00 00 00 00");
    DataValue daBack("[]dbl");
    ASSERT_EQ(CastFromString(s + "1234", daBack), mgNoErr);
    EXPECT_EQ(GetArray<double>(daBack.td(), daBack.p()), (std::vector<double>{1.5, -2.0}));
    ASSERT_EQ(CastFromString(s.substr(0, 12), daBack), mgNoErr);
    EXPECT_EQ(GetArray<double>(daBack.td(), daBack.p()), (std::vector<double>{1.5}));

    // Type definitions are looked through on both sides.
    DataValue td("typedef(0, \"T\", i32)");
    StoreNum<int32>(td.p(), 0x61626364);
    EXPECT_EQ(CastToString(td), "abcd");
}

TEST(TypeCast, MultiDimensionalSourceGivesOnlyItsElements) {
    DataValue a("[,]i16");
    SetArray<int16>(a.td(), a.p(), {2, 2}, {1, 2, 3, 4});
    EXPECT_EQ(Hex(CastToString(a)), "00 01 00 02 00 03 00 04");
    DataValue empty("[,]i16");
    EXPECT_EQ(CastToString(empty), "");
}

TEST(TypeCast, OldFormBooleans) {
    DataValue b("bool");
    *b.p() = 1;
    EXPECT_EQ(Hex(CastToString(b)), "01");
    EXPECT_EQ(Hex(CastToString(b, kFlatOldForm)), "80 00");
    *b.p() = 0;
    EXPECT_EQ(Hex(CastToString(b, kFlatOldForm)), "00 00");

    DataValue back("bool");
    ASSERT_EQ(CastFromString(std::string("\x80\0", 2), back, kFlatOldForm), mgNoErr);
    EXPECT_EQ(*back.p(), 1);
    ASSERT_EQ(CastFromString("\x7F\xFF", back, kFlatOldForm), mgNoErr);
    EXPECT_EQ(*back.p(), 0);
    ASSERT_EQ(CastFromString("\x80", back, kFlatOldForm), mgNoErr);  // rounded up to a word
    EXPECT_EQ(*back.p(), 1);

    // Arrays pack 16 to a word, the first boolean in bit 15.
    DataValue bs("[]bool");
    std::vector<uint8> bits(20, 0);
    bits[0] = bits[3] = bits[16] = bits[19] = 1;
    SetArray<uint8>(bs.td(), bs.p(), {20}, bits);
    EXPECT_EQ(Hex(CastToString(bs, kFlatOldForm)), "90 00 90 00");
    EXPECT_EQ(CastToString(bs).size(), 20u);  // the current form: one byte each
    // Each run of the last dimension starts a new word.
    DataValue grid("[,]bool");
    SetArray<uint8>(grid.td(), grid.p(), {2, 3}, {1, 0, 1, 0, 1, 1});
    EXPECT_EQ(Hex(CastToString(grid, kFlatOldForm)), "a0 00 60 00");

    DataValue bsBack("[]bool");
    ASSERT_EQ(CastFromString("\x90\x01", bsBack, kFlatOldForm), mgNoErr);
    std::vector<uint8> expect(16, 0);
    expect[0] = expect[3] = expect[15] = 1;
    EXPECT_EQ(GetArray<uint8>(bsBack.td(), bsBack.p()), expect);

    // TypeCastConvert takes the old form from its flags.
    TDHandle s("bool"), d("string");
    DataValue one("bool"), out("string");
    *one.p() = 1;
    ASSERT_EQ(TypeCastConvert(s.h, 0, d.h, 0, one.p(), out.p(), kFlatConvertOldFormFlag), mgNoErr);
    EXPECT_EQ(Hex(GetString(out.p())), "80 00");
    ASSERT_EQ(TypeCastConvert(s.h, 0, d.h, 0, one.p(), out.p(), 0), mgNoErr);
    EXPECT_EQ(Hex(GetString(out.p())), "01");
}

TEST(TypeCast, StringDestinations) {
    DataValue i32("i32");
    StoreNum<int32>(i32.p(), 0x41424344);

    // A variable string keeps its handle and gets the bytes in it.
    DataValue s("string");
    SetString(s.p(), "a much longer text than four bytes");
    UHandle before = LoadHandleSlot(s.p());
    ASSERT_EQ(Cast(i32, s), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(s.p()), before);
    EXPECT_EQ(GetString(s.p()), "ABCD");

    DataValue bounded("string<2>");
    ASSERT_EQ(Cast(i32, bounded), mgNoErr);
    EXPECT_EQ(GetString(bounded.p()), "AB");
    DataValue fixed("string<fixed 6>");
    ASSERT_EQ(Cast(i32, fixed), mgNoErr);
    EXPECT_EQ(GetString(fixed.p()), std::string("ABCD\0\0", 6));

    // String to string copies.
    DataValue src("string"), dst("string");
    SetString(src.p(), "xyz");
    ASSERT_EQ(Cast(src, dst), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "xyz");
}

TEST(TypeCast, RefusedCastsLeaveTheDestination) {
    struct Case {
        const char *src;
        const char *dst;
    } cases[] = {
        {"[]string", "string"},       // elements without a fixed flattened size
        {"{i32, string}", "string"},
        {"path", "string"},
        {"string", "[]string"},
        {"string", "{string}"},
        {"string", "path"},
        {"string", "[,]i32"},          // more than one dimension
        {"string", "strview"},         // a view of bytes it does not own
        {"string", "sub[]i32"},
        {"string", "[fixed 2]i32"},   // a capacity the bytes cannot set
        {"string", "void"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.src) + " -> " + c.dst);
        DataValue s(c.src), d(c.dst);
        if (TDTypeCode(s.td()) == tdString) SetString(s.p(), "abcdefgh");
        std::vector<uint8> before(d.p(), d.end());
        EXPECT_EQ(Cast(s, d), mgErrArg);
        EXPECT_EQ(std::vector<uint8>(d.p(), d.end()), before);
    }

    DataValue i32("i32"), out("string");
    EXPECT_EQ(TypeCast(nullptr, 0, nullptr, 0, i32.p(), out.p(), 0), mgErrArg);

    // Array handles whose sizes claim more than the handle holds, or a count
    // past the count rule, are never read past their end.
    DataValue a("[,]i32");
    SetArray<int32>(a.td(), a.p(), {1, 1}, {7});
    StoreI32(*LoadHandleSlot(a.p()) + 4, 3);
    SetString(out.p(), "kept");
    EXPECT_EQ(Cast(a, out), mgErrArg);
    EXPECT_EQ(GetString(out.p()), "");  // a string destination that failed is empty
    StoreI32(*LoadHandleSlot(a.p()), 32768);
    StoreI32(*LoadHandleSlot(a.p()) + 4, 32768);
    EXPECT_EQ(Cast(a, out), mgErrMemFull);
}

}  // namespace
