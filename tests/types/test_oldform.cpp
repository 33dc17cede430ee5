// Old-form types and values: telling the forms apart, inserting and removing
// string size codes in type strings and type maps, and converting a type
// string with its flattened value both ways, including the inputs from
// files and peers that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/oldform.h"

namespace {

// The helpers below build the inputs and read the results. TypeString and DataString put bytes
// into counted handles, TypeBytes and DataBytes turn handles back into bytes, and both readers
// also check that a handle is exactly as large as its count says. The tests convert in one
// direction, compare bytes, and mostly convert back to compare with the start.
QB_DATA_TESTS();

// Descriptor bytes written out by hand (big-endian words).
Bytes B(std::initializer_list<int> v) {
    // Takes ints so that character literals and numbers can be mixed; each is cut to its low 8
    // bits.
    Bytes out;
    for (int b : v) out.push_back(uint8(b));
    return out;
}

const Bytes kOldString = B({0x00, 0x04, 0x00, 0x30});
// Differs from the old form by 4 more bytes and by the size word, 8 instead of 4. Those bytes are
// what a conversion inserts or removes for each string.
const Bytes kCurString = B({0x00, 0x08, 0x00, 0x30, 0xFF, 0xFF, 0xFF, 0xFF});
// {old boolean, old string} and {boolean, string} in the current form.
const Bytes kOldCluster = B({0x00, 0x0E, 0x00, 0x50, 0x00, 0x02, 0x00, 0x04, 0x00, 0x20, 0x00, 0x04, 0x00, 0x30});

// A DS handle owned for one scope.
struct Owned {
    UHandle h = nullptr;
    // Takes ownership; a null handle is allowed and is skipped when the scope ends.
    explicit Owned(UHandle handle) : h(handle) {}
    ~Owned() {
        if (h) DSDisposeHandle(h);
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

// A type string: the word count, then native words holding the descriptor's
// big-endian words.
UHandle TypeString(const Bytes &td, int32 extraWords = 0) {
    // extraWords adds zero words after the descriptor, and they are included in the count.
    int32 words = int32(td.size() / 2) + extraWords;
    UHandle h = DSNewHClr(4 + 2 * words);
    StoreI32(*h, words);
    for (size_t i = 0; i + 1 < td.size(); i += 2) {
        // Joins two bytes, high byte first, into one native word, so 0x00, 0x04 becomes the number
        // 4 whatever the machine's byte order.
        uint16 v = uint16(td[i] << 8 | td[i + 1]);
        memcpy(*h + 4 + i, &v, 2);
    }
    return h;
}
// The descriptor bytes of a type string.
Bytes TypeBytes(UHandle h) {
    int32 words = LoadI32(*h);
    // Also catches a result whose count was updated without resizing the handle, or the other way
    // round.
    EXPECT_EQ(DSGetHandleSize(h), 4 + 2 * words);
    Bytes out;
    for (int32 i = 0; i < words; i++) {
        uint16 v;
        memcpy(&v, *h + 4 + 2 * i, 2);
        // Undoes TypeString by writing the high byte first.
        out.push_back(uint8(v >> 8));
        out.push_back(uint8(v));
    }
    return out;
}
UHandle DataString(const Bytes &bytes) {
    UHandle h = DSNewHClr(4 + int32(bytes.size()));
    StoreI32(*h, int32(bytes.size()));
    // The guard matters because an empty vector may have a null data pointer, which memcpy must
    // not be given.
    if (!bytes.empty()) memcpy(*h + 4, bytes.data(), bytes.size());
    return h;
}
Bytes DataBytes(UHandle h) {
    int32 n = LoadI32(*h);
    // The handle must hold the length word and the data and nothing more.
    EXPECT_EQ(DSGetHandleSize(h), 4 + n);
    return Bytes(*h + 4, *h + 4 + n);
}

TEST(ConvertTDAndData, ClusterOfBooleanAndStringBothWays) {
    Bytes current = CheckedTD("{bool, string}");
    Bytes currentData = B({0x01, 0x00, 0x00, 0x00, 0x02, 0x61, 0x62});
    // The boolean grows from the single byte 0x01 to the two bytes 0x80, 0x00, so 7 bytes become
    // 8; the string's length and characters are unchanged.
    Bytes oldData = B({0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x61, 0x62});

    Owned typeIn(TypeString(current)), dataIn(DataString(currentData));
    // Outputs are existing handles of size 0, which the conversion resizes to fit.
    Owned typeOut(DSNewHandle(0)), dataOut(DSNewHandle(0));
    // The last argument gives the direction: 1 converts to the old form, 0 to the current form.
    ASSERT_EQ(ConvertTDAndData(typeIn.h, typeOut.h, dataIn.h, dataOut.h, 1), mgNoErr);
    EXPECT_EQ(TypeBytes(typeOut.h), kOldCluster);
    // The one string loses its 4-byte size code, which is 2 words.
    EXPECT_EQ(LoadI32(*typeOut.h), LoadI32(*typeIn.h) - 2);
    EXPECT_EQ(DataBytes(dataOut.h), oldData);

    Owned typeBack(DSNewHandle(0)), dataBack(DSNewHandle(0));
    // Feeds the results of the first conversion back in, so the round trip has to give the exact
    // starting bytes.
    ASSERT_EQ(ConvertTDAndData(typeOut.h, typeBack.h, dataOut.h, dataBack.h, 0), mgNoErr);
    EXPECT_EQ(TypeBytes(typeBack.h), current);
    EXPECT_EQ(DataBytes(dataBack.h), currentData);

    // Either output alone.
    Owned typeOnly(DSNewHandle(0));
    ASSERT_EQ(ConvertTDAndData(typeIn.h, typeOnly.h, nullptr, nullptr, 1), mgNoErr);
    EXPECT_EQ(TypeBytes(typeOnly.h), kOldCluster);
    Owned dataOnly(DSNewHandle(0));
    // The type is still needed as input here, since it tells how to walk the data.
    ASSERT_EQ(ConvertTDAndData(typeOut.h, nullptr, dataOut.h, dataOnly.h, 0), mgNoErr);
    EXPECT_EQ(DataBytes(dataOnly.h), currentData);
    // Asking for no output at all is accepted.
    EXPECT_EQ(ConvertTDAndData(typeIn.h, nullptr, dataIn.h, nullptr, 1), mgNoErr);
}

TEST(ConvertTDAndData, LabelsMoveWithTheirDescriptors) {
    Bytes current = CheckedTD("{bool \"b\", [](string \"s\") \"list\", path \"p\"} \"c\"");
    Owned typeIn(TypeString(current));
    Owned old(DSNewHandle(0)), back(DSNewHandle(0));
    ASSERT_EQ(ConvertTDAndData(typeIn.h, old.h, nullptr, nullptr, 1), mgNoErr);
    Bytes oldBytes = TypeBytes(old.h);
    // Only the two strings lose 4 bytes each. The path keeps its full size, and the labels stay
    // the same length but move forward with the shorter descriptors.
    EXPECT_EQ(oldBytes.size(), current.size() - 8);
    EXPECT_EQ(TDFormClass(oldBytes.data(), int32(oldBytes.size())), tdFormOld);
    EXPECT_EQ(HasOldStrings(oldBytes.data()), 1);
    ASSERT_EQ(ConvertTDAndData(old.h, back.h, nullptr, nullptr, 0), mgNoErr);
    EXPECT_EQ(TypeBytes(back.h), current);
}

TEST(ConvertTDAndData, OldPackedBooleanArrayToCurrent) {
    // [bool] of 3 in the old form: the size, then one packed word.
    Bytes oldArray = B({0x00, 0x0E, 0x00, 0x40, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x00, 0x20});
    // The packed word 0xA000 has its top three bits 1, 0, 1, which become the three bytes 1, 0, 1
    // in the current form.
    Owned typeIn(TypeString(oldArray)), dataIn(DataString(B({0, 0, 0, 3, 0xA0, 0x00})));
    Owned typeOut(DSNewHandle(0)), dataOut(DSNewHandle(0));
    ASSERT_EQ(ConvertTDAndData(typeIn.h, typeOut.h, dataIn.h, dataOut.h, 0), mgNoErr);
    EXPECT_EQ(TypeBytes(typeOut.h), CheckedTD("[]bool"));
    EXPECT_EQ(DataBytes(dataOut.h), B({0, 0, 0, 3, 1, 0, 1}));
}

TEST(ConvertTDAndData, NothingToConvertIsCopied) {
    Owned typeIn(TypeString(CheckedTD("dbl"))), dataIn(DataString(B({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})));
    // A dbl is the same in both forms, so either direction succeeds and copies. A type already in
    // the wanted form is refused instead, as the next test shows.
    for (int32 toOld : {0, 1}) {
        Owned typeOut(DSNewHandle(0)), dataOut(DSNewHandle(0));
        ASSERT_EQ(ConvertTDAndData(typeIn.h, typeOut.h, dataIn.h, dataOut.h, toOld), mgNoErr);
        EXPECT_EQ(TypeBytes(typeOut.h), TypeBytes(typeIn.h));
        EXPECT_EQ(DataBytes(dataOut.h), DataBytes(dataIn.h));
    }
    // An empty type with empty data.
    Owned none(TypeString(Bytes())), noData(DataString(Bytes())), out(DSNewHandle(0));
    // A word count of 0 is a valid type only because the data is empty too.
    EXPECT_EQ(ConvertTDAndData(none.h, nullptr, noData.h, out.h, 0), mgNoErr);
    EXPECT_EQ(DataBytes(out.h), Bytes());
}

TEST(ConvertTDAndData, RefusedInputsWriteNothing) {
    Owned current(TypeString(CheckedTD("{bool, string}")));
    Owned old(TypeString(kOldCluster));
    Owned data(DataString(B({0x01, 0, 0, 0, 0})));
    Owned bigCount(TypeString(kOldString));
    // Claims 100 words in a handle that holds 2.
    StoreI32(*bigCount.h, 100);
    Owned negCount(TypeString(kOldString));
    StoreI32(*negCount.h, -1);
    Owned badSize(TypeString(B({0x00, 0x40, 0x00, 0x30})));  // size word beyond the words
    // Too small even for the 4-byte word count.
    Owned tiny(DSNewHClr(2));
    Owned empty(TypeString(Bytes()));
    Owned longData(DataString(B({1, 2})));
    // The length says 50 while the handle holds 2 bytes of data.
    StoreI32(*longData.h, 50);
    // After the 1-byte boolean only 3 of the 4 length bytes remain.
    Owned shortData(DataString(B({0x01, 0, 0, 0})));  // the string's length word is cut
    struct Case {
        const char *what;
        UHandle typeIn, dataIn;
        // Choose which output handles are passed; the other is given as null.
        bool wantType, wantData;
        int32 toOld;
    } cases[] = {
        {"already old", old.h, nullptr, true, false, 1},
        {"already current", current.h, nullptr, true, false, 0},
        {"no type for the type", nullptr, nullptr, true, false, 1},
        {"no data for the data", current.h, nullptr, false, true, 1},
        {"word count past the handle", bigCount.h, nullptr, true, false, 0},
        {"negative word count", negCount.h, nullptr, true, false, 0},
        {"descriptor past its words", badSize.h, nullptr, true, false, 0},
        {"type handle of 2 bytes", tiny.h, nullptr, true, false, 0},
        {"data without a type", empty.h, data.h, false, true, 0},
        {"data length past its handle", current.h, longData.h, false, true, 1},
        {"data too short for the type", current.h, shortData.h, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start at 6 bytes, a size the checks below can recognise, to show that a
        // refused call has not resized them.
        Owned typeOut(DSNewHClr(6)), dataOut(DSNewHClr(6));
        EXPECT_EQ(ConvertTDAndData(c.typeIn, c.wantType ? typeOut.h : nullptr, c.dataIn,
                                   c.wantData ? dataOut.h : nullptr, c.toOld),
                  mgErrArg);
        EXPECT_EQ(DSGetHandleSize(typeOut.h), 6);
        EXPECT_EQ(DSGetHandleSize(dataOut.h), 6);
    }
}

TEST(OldForm, HasOldStrings) {
    struct Case {
        Bytes td;
        // 1 where an old-form string is found, 0 where there is none, and -1 where a string fits
        // neither form. One old string is enough for 1, even in a cluster that also has a current
        // one.
        int32 want;
    } cases[] = {
        {kOldString, 1},
        {kCurString, 0},
        {B({0x00, 0x06, 0x00, 0x30, 0x00, 0x00}), -1},  // fits neither layout: no assertion
        // Labelled "ab": old at byte 4 (size 8), current at byte 8 (size 12).
        {B({0x00, 0x08, 0x40, 0x30, 0x02, 'a', 'b', 0x00}), 1},
        {B({0x00, 0x0C, 0x40, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 'a', 'b', 0x00}), 0},
        {B({0x00, 0x0C, 0x40, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), -1},
        {CheckedTD("dbl"), 0},
        {CheckedTD("[]string"), 0},
        {CheckedTD("refnum(1, string)"), 0},
        {CheckedTD("refnum(6, name \"X\")"), 0},
        {kOldCluster, 1},
        {TD("{}"), 0},
        {B({0x00, 0x12, 0x00, 0x50, 0x00, 0x02, 0x00, 0x08, 0x00, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x00,
            0x30}),
         1},
        {B({0x00, 0x10, 0x00, 0x50, 0x00, 0x02, 0x00, 0x06, 0x00, 0x30, 0x00, 0x00, 0x00, 0x04, 0x00, 0x0A}), -1},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(HasOldStrings(cases[i].td.data()), cases[i].want);
    }
}

TEST(OldForm, FormClassAndStringCount) {
    struct Case {
        Bytes td;
        // Booleans decide the form as well as strings: a lone boolean is old or current with no
        // string present, while a dbl is neither.
        int32 form;
        // The count is -1 where the descriptor cannot be walked. A string that fits neither form
        // is still counted, though its form is malformed.
        int32 strings;
    } cases[] = {
        {CheckedTD("dbl"), tdFormNeither, 0},
        {CheckedTD("bool"), tdFormCurrent, 0},
        {B({0x00, 0x04, 0x00, 0x20}), tdFormOld, 0},
        {kOldString, tdFormOld, 1},
        {kCurString, tdFormCurrent, 1},
        {B({0x00, 0x06, 0x00, 0x30, 0x00, 0x00}), tdFormMalformed, 1},
        {kOldCluster, tdFormOld, 1},
        {CheckedTD("{dbl, []string, path}"), tdFormCurrent, 2},
        {CheckedTD("typedef(0, \"T\", string)"), tdFormCurrent, 1},
        {CheckedTD("refnum(7, name \"X\")"), tdFormCurrent, 0},
        {CheckedTD("sub[]string"), tdFormNeither, 0},
        // A cluster whose element runs past it.
        {B({0x00, 0x0A, 0x00, 0x50, 0x00, 0x01, 0x00, 0x08, 0x00, 0x0A}), tdFormMalformed, -1},
        {B({0x00, 0x02, 0x00, 0x0A}), tdFormMalformed, -1},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        const Bytes &td = cases[i].td;
        // The length passed is the whole buffer, which bounds how far the size words may lead.
        EXPECT_EQ(TDFormClass(td.data(), int32(td.size())), cases[i].form);
        EXPECT_EQ(CountStringTDs(td.data(), int32(td.size())), cases[i].strings);
    }
    // Too few bytes for the size word's claim.
    EXPECT_EQ(TDFormClass(kCurString.data(), 6), tdFormMalformed);
}

TEST(OldForm, MutateFlattenedStringTDBothWays) {
    Bytes current = CheckedTD("{string, []path, i32 \"n\"}");
    Owned h(TypeString(current, 1));  // a spare word after the descriptor stays
    int32 words = LoadI32(*h.h);
    ASSERT_EQ(MutateFlattenedStringTD(h.h, 1), mgNoErr);
    // The string and the path each give up a 2-word size code; the spare word is kept.
    EXPECT_EQ(LoadI32(*h.h), words - 4);
    Bytes old = TypeBytes(h.h);
    EXPECT_EQ(HasOldStrings(old.data()), 1);
    // The 2 bytes beyond the descriptor's own size are the spare word, which has moved up behind
    // the shortened descriptor.
    EXPECT_EQ(TDSize(old.data()) + 2, int32(old.size()));
    ASSERT_EQ(MutateFlattenedStringTD(h.h, 0), mgNoErr);
    Bytes back = TypeBytes(h.h);
    // Drops the spare word before comparing, since current was built without it.
    back.resize(current.size());
    EXPECT_EQ(back, current);

    // A null handle counts as nothing to do, not as an error.
    EXPECT_EQ(MutateFlattenedStringTD(nullptr, 0), mgNoErr);
    Owned shortString(TypeString(kOldString));  // no size code to remove
    // The string is 4 bytes long already, so the removal is refused and the handle keeps its
    // bytes.
    EXPECT_EQ(MutateFlattenedStringTD(shortString.h, 1), mgErrArg);
    EXPECT_EQ(TypeBytes(shortString.h), kOldString);
}

TEST(OldForm, MutateStringTDsInTMGrowsTheTypeMap) {
    Bytes old = B({0x00, 0x0E, 0x00, 0x50, 0x00, 0x02, 0x00, 0x04, 0x00, 0x30, 0x00, 0x04, 0x00, 0x37});
    UHandle tm = AZNewHandle(int32(old.size()));
    ASSERT_NE(tm, nullptr);
    // A type map holds bare descriptor bytes with no word count in front, so its length is the
    // handle's size, and they are copied without the word swapping of TypeString.
    memcpy(*tm, old.data(), old.size());
    ASSERT_EQ(MutateStringTDsInTM(tm), mgNoErr);
    // Two strings gain 4 bytes each, taking 14 bytes to 22.
    ASSERT_EQ(AZGetHandleSize(tm), int32(old.size()) + 8);
    EXPECT_EQ(Bytes(*tm, *tm + AZGetHandleSize(tm)), CheckedTD("{string, string(0x37)}"));
    AZDisposeHandle(tm);

    UHandle bad = AZNewHandle(4);
    // The size word claims 64 bytes in a handle of 4, so the map is refused and keeps its size.
    memcpy(*bad, B({0x00, 0x40, 0x00, 0x50}).data(), 4);
    EXPECT_EQ(MutateStringTDsInTM(bad), mgErrArg);
    EXPECT_EQ(AZGetHandleSize(bad), 4);
    AZDisposeHandle(bad);
}

}  // namespace
