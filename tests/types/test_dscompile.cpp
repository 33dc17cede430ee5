// Tests of the data-space builder: the descriptors of DS areas and private
// data, entries appended to a VI's data space and type (alignment, flags,
// growth, the long type's size word, growth failing midway), closing, and
// the builder's internal checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "tests/types/dshosttest.h"
#include "types/dscompile.h"
#include "types/tdtable.h"

QB_DATA_TESTS();

namespace {

// The bytes of a descriptor in an AZ handle, which is then disposed of.
Bytes TakeTD(UHandle h) {
    if (!h) return Bytes();
    Bytes td(*h, *h + AZGetHandleSize(h));
    AZDisposeHandle(h);
    return td;
}

std::string PString(ConstPStr p) { return p ? std::string(reinterpret_cast<const char *>(p + 1), p[0]) : "<none>"; }

bool HasFlag(ConstTDPtr td, uint16 flag) { return (TDFlagByte(td) & (flag >> 8)) != 0; }

// ---- Entry descriptors ----

TEST(MakeDSAreaClusterTD, SixElementsOfTheBareTypeAndTheTypesLabelBehind) {
    struct Case {
        const char *type;
        int32 size;
        const char *label;  // of the area, the type's own
    } cases[] = {
        {"i32", 98, nullptr},
        {"i32 \"x\"", 100, "x"},
        {"dbl \"ab\"", 5 * 4 + 78 + 4, "ab"},
        {"{i32 \"a\", string \"b\"} \"cl\"", 5 * 18 + 78 + 4, "cl"},
        {"i32 *", 98, nullptr},  // an empty label is no name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Bytes t = CheckedTD(c.type);
        Bytes area = TakeTD(MakeDSAreaClusterTD(t.data()));
        ASSERT_EQ(int32(area.size()), c.size);
        ConstTDPtr a = area.data();
        EXPECT_EQ(TDCheck(a, int32(area.size())), mgNoErr);
        EXPECT_EQ(TDSize(a), c.size);
        EXPECT_EQ(TDTypeCode(a), tdCluster);
        EXPECT_EQ(TDReadI16(a, 4), 6);
        EXPECT_EQ(PString(TDName(a)), c.label ? c.label : "<none>");

        // The transfer head: three labelled uint32 words in 52 bytes.
        ConstTDPtr head = NthTDPtr(a, 0);
        EXPECT_EQ(TDSize(head), 52);
        EXPECT_EQ(PString(TDName(head)), "udf");
        EXPECT_EQ(DataSize(head), 12);
        const char *words[] = {"flags", "opRights", "execOnlyFlags"};
        const int32 wordSizes[] = {10, 14, 18};
        for (int32 i = 0; i < 3; i++) {
            ConstTDPtr w = NthTDPtr(head, i);
            EXPECT_EQ(TDTypeCode(w), tdUInt32);
            EXPECT_EQ(TDSize(w), wordSizes[i]);
            EXPECT_EQ(PString(TDName(w)), words[i]);
        }

        // The five slots: the bare type, labelled, kept from shrinking; the
        // default's slot kept in the flattened defaults.
        Bytes bare(size_t(RemoveTypeNames(t.data(), nullptr)));
        RemoveTypeNames(t.data(), bare.data());
        const char *slots[] = {"opd", "dfd", "exd", "txd", "old"};
        for (int32 i = 0; i < 5; i++) {
            ConstTDPtr s = NthTDPtr(a, i + 1);
            SCOPED_TRACE(slots[i]);
            EXPECT_EQ(TDSize(s), int32(bare.size()) + 4);
            EXPECT_EQ(PString(TDName(s)), slots[i]);
            EXPECT_TRUE(HasFlag(s, tdLabelFlag) && HasFlag(s, tdNoShrinkMask));
            EXPECT_EQ(HasFlag(s, tdDefaultInDFDSFlag), i == 1);
            // Without its label and flags, the slot is the bare type.
            Bytes slot(s, s + TDSize(s));
            Bytes slotBare(size_t(RemoveTypeNames(slot.data(), nullptr)));
            RemoveTypeNames(slot.data(), slotBare.data());
            slotBare[2] = uint8(slotBare[2] & ~((tdNoShrinkMask | tdDefaultInDFDSFlag) >> 8));
            EXPECT_EQ(slotBare, bare);
            EXPECT_EQ(DataSize(s), DataSize(t.data()));
        }
    }
}

TEST(MakeDSAreaClusterTD, AnAreaPastTheDescriptorLimitIsNotBuilt) {
    Bytes big = CheckedTD("{dblx1700}");
    EXPECT_EQ(MakeDSAreaClusterTD(big.data()), nullptr);
    Bytes fits = CheckedTD("{dblx1300}");
    Bytes area = TakeTD(MakeDSAreaClusterTD(fits.data()));
    EXPECT_EQ(int32(area.size()), 5 * int32(fits.size()) + 78);
}

TEST(PrivateDataTDs, ArrayNumericAndTableDescriptors) {
    // Array: three fixed int32 vectors of one entry per dimension, then the element.
    Bytes elt = CheckedTD("dbl \"e\"");
    Bytes arr = TakeTD(MakeIndArrDefClusterTD(elt.data(), 2));
    ASSERT_EQ(int32(arr.size()), int32(elt.size()) + 48);
    EXPECT_EQ(TDCheck(arr.data(), int32(arr.size())), mgNoErr);
    Bytes vector = CheckedTD("[fixed 2]i32");
    for (int32 i = 0; i < 3; i++) {
        ConstTDPtr v = NthTDPtr(arr.data(), i);
        EXPECT_EQ(Bytes(v, v + TDSize(v)), vector) << i;
    }
    ConstTDPtr copy = NthTDPtr(arr.data(), 3);
    EXPECT_EQ(Bytes(copy, copy + TDSize(copy)), elt);

    // Numeric: minimum, maximum and increment of the plain number.
    struct Case {
        const char *type;
        uint8 code;
    } numerics[] = {
        {"i16", tdInt16},
        {"u8 \"n\"", tdUInt8},
        {"enum16(\"a\", \"b\")", tdUInt16},
        {"dbl unit 3^1", tdFloat64},
        {"{sgl, i32}", tdFloat32},
        {"cdb", tdComplex128},
    };
    for (const Case &c : numerics) {
        Bytes t = CheckedTD(c.type);
        Bytes mmi = TakeTD(MakeMinMaxIncClusterTD(t.data()));
        ASSERT_EQ(int32(mmi.size()), 18) << c.type;
        for (int32 i = 0; i < 3; i++) {
            ConstTDPtr e = NthTDPtr(mmi.data(), i);
            EXPECT_EQ(TDSize(e), 4);
            EXPECT_EQ(TDTypeCode(e), c.code) << c.type;
        }
    }
    Bytes empty = CheckedTD("{}");
    EXPECT_EQ(MakeMinMaxIncClusterTD(empty.data()), nullptr);

    // Table: the built-in table record, then the element of the table's array.
    Bytes table = CheckedTD("[,]string");
    Bytes def = TakeTD(MakeTableDefClusterTD(table.data()));
    const int32 record = TDSize(gTDTable[47]);
    ASSERT_EQ(int32(def.size()), record + 8 + 6);
    EXPECT_EQ(TDCheck(def.data(), int32(def.size())), mgNoErr);
    ConstTDPtr first = NthTDPtr(def.data(), 0);
    EXPECT_EQ(Bytes(first, first + record), Bytes(gTDTable[47], gTDTable[47] + record));
    EXPECT_EQ(DataSize(first), 60);
    ConstTDPtr second = NthTDPtr(def.data(), 1);
    EXPECT_EQ(TDTypeCode(second), tdString);
    Bytes notArray = CheckedTD("string");
    EXPECT_EQ(MakeTableDefClusterTD(notArray.data()), nullptr);
}

// ---- The builder on a data space ----

class DSCompileTest : public DSHostTest {
protected:
    void TearDown() override {
        FreeVI();
        MMClearMemFullInfo();
        DSHostTest::TearDown();
    }
    // Closes the builder and frees the VI's data space, type and record.
    void FreeVI() {
        if (gCompile.open) ClearDSGlobals();
        if (fDS) {
            if (fRaw)
                DSDisposeHandle(fDS);
            else
                DisposeDataSpace(fDS);
        }
        if (fType) DSDisposeHandle(fType);
        if (fVI) AZDisposeHandle(fVI);
        fDS = fType = fVI = nullptr;
        fRaw = false;
    }

    // A VI whose data space is built from the type (nothing flagged in it).
    void MakeVI(const char *type) {
        fType = TypeInHandle(CheckedTD(type));
        fDS = BuildDataSpaceFromType(fType, nullptr, 0);
        ASSERT_NE(fDS, nullptr);
        Record();
    }
    // A VI whose data space is only its header (the type's elements have no
    // data), for types too long to build quickly.
    void MakeRawVI(const Bytes &type) {
        fType = TypeInHandle(type);
        fDS = DSNewHClr(kHeader);
        ASSERT_NE(fDS, nullptr);
        fRaw = true;
        StoreI32(*fDS + kSizeWord, kHeader);
        memcpy(*fDS + kTypeWord, &fType, sizeof fType);
        Record();
    }
    void Record() {
        FakeVI record = {fType, fDS};
        ASSERT_EQ(AZPtrToHand(&record, &fVI, int32(sizeof record)), mgNoErr);
    }

    int32 Append(const char *type, int32 flag, int32 *tdOffset = nullptr) {
        Bytes td = CheckedTD(type);
        return CreateDSEntry(td.data(), tdOffset, flag);
    }
    int32 TypeSizeWord() const { return uint16(TDReadI16(*fType, 0)); }
    int32 TypeCount() const { return TDReadI16(*fType, 4); }
    int32 DataSizeWord() const { return LoadI32(*fDS + kSizeWord); }

    UHandle fVI = nullptr, fDS = nullptr, fType = nullptr;
    bool fRaw = false;
};

TEST_F(DSCompileTest, EntriesAreAlignedBehindTheHeaderWithTheirDefaultsAndFlags) {
    MakeVI("{block(64)}");
    const int32 typeStart = DSGetHandleSize(fType);
    SetUpDSGlobals(fVI);
    ASSERT_EQ(gCompile.open, 1);
    EXPECT_EQ(gCompile.dataEnd, kHeader);
    EXPECT_EQ(gCompile.typeEnd, typeStart);

    int32 at1 = -1, at2 = -1, at3 = -1;
    EXPECT_EQ(Append("i32", 0, &at1), kHeader);
    EXPECT_EQ(at1, typeStart);
    // Both handles grew beyond what they need, in one step.
    EXPECT_EQ(DSGetHandleSize(fDS), (kHeader + 4 + kDSCompileGrowStep) / 8 * 8);
    EXPECT_EQ(DSGetHandleSize(fType), (typeStart + 4 + kDSCompileGrowStep) / 8 * 8);
    EXPECT_EQ(Append("dbl", 1, &at2), 72);
    EXPECT_EQ(at2, typeStart + 4);
    // A flagged descriptor appended with flag 0 loses its flag.
    EXPECT_EQ(Append("flag(0x2000) string", 0, &at3), 80);
    EXPECT_EQ(at3, typeStart + 8);
    EXPECT_EQ(Append("[]i32", 1), 84);
    EXPECT_EQ(gCompile.nElements, 5);
    EXPECT_EQ(gCompile.lastElement, typeStart + 16);
    EXPECT_EQ(gCompile.flags, 0);
    ClearDSGlobals();
    EXPECT_EQ(gCompile.open, 0);
    EXPECT_EQ(gCompile.alignLimit, kDSCompileAlignLimit);

    // Exact sizes, the header's and the type's words written.
    EXPECT_EQ(DSGetHandleSize(fDS), 88);
    EXPECT_EQ(DataSizeWord(), 88);
    EXPECT_EQ(DSGetHandleSize(fType), typeStart + 30);
    EXPECT_EQ(TypeSizeWord(), typeStart + 30);
    EXPECT_EQ(TypeCount(), 5);
    EXPECT_EQ(TDCheckDSType(*fType, DSGetHandleSize(fType)), mgNoErr);
    EXPECT_FALSE(HasFlag(*fType + at1, tdDefaultInDFDSFlag));
    EXPECT_TRUE(HasFlag(*fType + at2, tdDefaultInDFDSFlag));
    EXPECT_FALSE(HasFlag(*fType + at3, tdDefaultInDFDSFlag));
    // The entries hold their defaults: an empty string and an empty array.
    EXPECT_EQ(DSSizeAt(*fDS + 80), 4);
    EXPECT_EQ(GetString(*fDS + 80), "");
    EXPECT_EQ(HandleI32(*fDS + 84, 0), 0);

    // Opening again continues where the data space ends.
    SetUpDSGlobals(fVI);
    EXPECT_EQ(Append("u8", 0), 88);
    TDInHandle old("dbl");
    int32 oldAt = -1;
    EXPECT_EQ(CreateDSEntry_Old(old.h, old.offset, &oldAt, 0), 96);
    EXPECT_EQ(oldAt, typeStart + 34);
    ClearDSGlobals();
    EXPECT_EQ(DataSizeWord(), 104);
    EXPECT_EQ(TypeCount(), 7);
}

TEST_F(DSCompileTest, DataSpaceAreasFitTheirDescriptor) {
    MakeVI("{block(64)}");
    Bytes area = TakeTD(MakeDSAreaClusterTD(CheckedTD("string \"s\"").data()));
    ASSERT_FALSE(area.empty());
    SetUpDSGlobals(fVI);
    int32 at = -1;
    EXPECT_EQ(CreateDSEntry(area.data(), &at, 0), kHeader);
    ClearDSGlobals();
    // Head, then five strings.
    EXPECT_EQ(DataSizeWord(), kHeader + 12 + 5 * 4);
    for (int32 slot = 0; slot < 5; slot++) EXPECT_EQ(GetString(*fDS + kHeader + 12 + 4 * slot), "") << slot;
    EXPECT_EQ(Bytes(*fType + at, *fType + at + area.size()), area);
}

// Up to 65534 bytes the type's size word is its length; beyond, 0xFFFF
// sends the reader to the handle's length, and the builder continues from
// there.
TEST_F(DSCompileTest, ALongTypeGetsTheHandleSizeWord) {
    Bytes type = LongDSType(65526, kHeader);
    const int32 count = TDReadI16(type.data(), 4);
    MakeRawVI(type);
    SetUpDSGlobals(fVI);
    Append("i32", 0);
    Append("i32", 0);
    ClearDSGlobals();
    EXPECT_EQ(TypeSizeWord(), 65534);
    EXPECT_EQ(DSGetHandleSize(fType), 65534);

    SetUpDSGlobals(fVI);
    int32 at = -1;
    EXPECT_EQ(Append("i32", 0, &at), kHeader + 8);
    EXPECT_EQ(at, 65534);
    ClearDSGlobals();
    EXPECT_EQ(TypeSizeWord(), 0xFFFF);
    EXPECT_EQ(DSGetHandleSize(fType), 65538);
    EXPECT_EQ(TDCheckDSType(*fType, DSGetHandleSize(fType)), mgNoErr);

    SetUpDSGlobals(fVI);
    EXPECT_EQ(gCompile.typeEnd, 65538);
    EXPECT_EQ(Append("dbl", 0, &at), kHeader + 16);
    EXPECT_EQ(at, 65538);
    ClearDSGlobals();
    EXPECT_EQ(TypeSizeWord(), 0xFFFF);
    EXPECT_EQ(DSGetHandleSize(fType), 65542);
    EXPECT_EQ(TypeCount(), count + 4);
    EXPECT_EQ(TDTypeCode(*fType + 65538), tdFloat64);
}

// A growth that fails gives the entry and every later one an offset and
// copies nothing more; the data space and type keep what was made.
TEST_F(DSCompileTest, GrowthFailingMidwayGivesOffsetsAndKeepsWhatWasMade) {
    struct Case {
        const char *entry;  // the entry whose making fails
        int32 end;          // where its data ends
        const char *what;
    } cases[] = {
        {"{dblx600}", 72 + 4800, "the type cannot grow"},
        {"block(4000)", 68 + 4000, "the data space cannot grow"},
        {"[]i32", 72, "the entry's default cannot be made"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeVI("{block(64)}");
        const int32 typeStart = DSGetHandleSize(fType);
        SetUpDSGlobals(fVI);
        EXPECT_EQ(Append("i32", 0), kHeader);
        const int32 typeSize = DSGetHandleSize(fType);
        Bytes td = CheckedTD(c.entry);
        MMInjectAllocFailure(kMMZoneDS, 1);
        int32 at = -1;
        EXPECT_EQ(CreateDSEntry(td.data(), &at, 1), AlignDatum(td.data(), 68));
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(at, typeStart + 4);
        EXPECT_EQ(gCompile.flags, kDSCompileGrowFailed);
        // Later entries: offsets only.
        int32 later = -1;
        EXPECT_EQ(Append("i32", 0, &later), c.end);
        EXPECT_EQ(later, typeStart + 4 + int32(td.size()));
        EXPECT_EQ(DSGetHandleSize(fType), typeSize);
        ClearDSGlobals();
        EXPECT_EQ(DataSizeWord(), 68);
        EXPECT_EQ(DSGetHandleSize(fDS), 68);
        EXPECT_EQ(TypeCount(), 2);
        EXPECT_EQ(TypeSizeWord(), typeStart + 4);
        EXPECT_EQ(DSGetHandleSize(fType), typeStart + 4);
        FreeVI();
    }
}

// The type's element count is an int16 and the data end stays below the
// array byte limit: at either limit the builder stops, its counters kept.
TEST_F(DSCompileTest, TheElementCountAndTheDataEndStopAtTheirLimits) {
    // Raw: the entries are flat, and disposing of a data space walks its
    // type element by element.
    MakeRawVI(CheckedTD("{block(64)}"));
    SetUpDSGlobals(fVI);
    const Bytes i32 = CheckedTD("i32");
    while (gCompile.nElements < INT16_MAX && !gCompile.flags) CreateDSEntry(i32.data(), nullptr, 0);
    ASSERT_EQ(gCompile.flags, 0);
    const int32 dataEnd = gCompile.dataEnd, typeEnd = gCompile.typeEnd;
    int32 at = -1;
    EXPECT_EQ(CreateDSEntry(i32.data(), &at, 0), dataEnd);
    EXPECT_EQ(at, typeEnd);
    EXPECT_EQ(gCompile.flags, kDSCompileGrowFailed);
    EXPECT_EQ(gCompile.nElements, INT16_MAX);
    EXPECT_EQ(gCompile.dataEnd, dataEnd);
    EXPECT_EQ(gCompile.typeEnd, typeEnd);
    ClearDSGlobals();
    EXPECT_EQ(TypeCount(), INT16_MAX);
    EXPECT_EQ(DataSizeWord(), dataEnd);
    EXPECT_EQ(TDCheckDSType(*fType, DSGetHandleSize(fType)), mgNoErr);
    FreeVI();

    // After a failed growth, entries get offsets only, up to the limit.
    MakeVI("{block(64)}");
    SetUpDSGlobals(fVI);
    MMInjectAllocFailure(kMMZoneDS, 1);
    Append("block(4000)", 0);
    MMInjectAllocFailure(0, 0);
    ASSERT_EQ(gCompile.flags, kDSCompileGrowFailed);
    const Bytes half = CheckedTD("block(536870912)");
    const int32 first = CreateDSEntry(half.data(), nullptr, 0);
    EXPECT_EQ(first, kHeader + 4000);
    const int32 end = gCompile.dataEnd, count = gCompile.nElements;
    EXPECT_EQ(end, first + 536870912);
    EXPECT_EQ(CreateDSEntry(half.data(), nullptr, 0), end);
    EXPECT_EQ(gCompile.dataEnd, end);
    EXPECT_EQ(gCompile.nElements, count);
    ClearDSGlobals();
    EXPECT_EQ(DataSizeWord(), kHeader);
    EXPECT_EQ(TypeCount(), 1);
}

TEST_F(DSCompileTest, ClosingClearsTheCodeWordsOnlyWhenTheBlockMoved) {
    int32 marker = 0;
    struct Case {
        bool own;        // the own queue element records the block itself
        void *recorded;  // else this
        int32 second;    // the second code word
        bool cleared;
    } cases[] = {
        {false, &marker, 7, true},
        {false, &marker, 0, false},
        {true, nullptr, 7, false},
        {false, nullptr, 7, false},
    };
    for (const Case &c : cases) {
        MakeVI("{block(64)}");
        void *recorded = c.own ? static_cast<void *>(*fDS) : c.recorded;
        memcpy(*fDS + kOwnQEBlockWord, &recorded, sizeof recorded);
        StoreI32(*fDS + kCodeWords, 5);
        StoreI32(*fDS + kCodeWords + 4, c.second);
        EXPECT_EQ(DSBlockMoved(fDS), c.recorded != nullptr);
        SetUpDSGlobals(fVI);
        ClearDSGlobals();
        EXPECT_EQ(LoadI32(*fDS + kCodeWords), c.cleared ? 0 : 5);
        EXPECT_EQ(LoadI32(*fDS + kCodeWords + 4), c.cleared ? 0 : c.second);
        FreeVI();
    }
    EXPECT_FALSE(DSBlockMoved(nullptr));
}

// Compiled code names a descriptor by handle and offset: one that does not
// lie wholly inside the handle, or is not well formed, appends nothing.
TEST_F(DSCompileTest, AnOldStyleEntryOutsideItsHandleIsRefused) {
    MakeVI("{block(64)}");
    TDInHandle good("[]dbl");  // 14 bytes at offset 2 of a 16-byte handle
    struct Case {
        int32 offset;
        const char *what;
    } cases[] = {
        {-2, "a negative offset"},
        {16, "the offset at the handle's end"},
        {14, "a size word with no code behind it"},
        {1000000, "an offset far past the handle"},
        {4, "a size word running past the handle"},
        {0, "bytes that are no descriptor"},
    };
    SetUpDSGlobals(fVI);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32 at = -7;
        EXPECT_TRUE(AssertsIn("dscompile", [&] { EXPECT_EQ(CreateDSEntry_Old(good.h, c.offset, &at, 0), 0); }));
        EXPECT_EQ(at, -7);
        EXPECT_EQ(gCompile.nElements, 1);
        EXPECT_EQ(gCompile.dataEnd, kHeader);
    }
    // A descriptor that ends exactly at the handle's end is taken, from
    // either zone.
    EXPECT_EQ(CreateDSEntry_Old(good.h, good.offset, nullptr, 0), kHeader);
    UHandle az = nullptr;
    ASSERT_EQ(AZPtrToHand(good.td(), &az, TDSize(good.td())), mgNoErr);
    EXPECT_EQ(CreateDSEntry_Old(az, 0, nullptr, 0), kHeader + 4);
    AZDisposeHandle(az);
    EXPECT_TRUE(AssertsIn("dscompile", [&] { EXPECT_EQ(CreateDSEntry_Old(nullptr, 0, nullptr, 0), 0); }));
    ClearDSGlobals();
    EXPECT_EQ(TypeCount(), 3);
    EXPECT_EQ(TDCheckDSType(*fType, DSGetHandleSize(fType)), mgNoErr);
}

TEST_F(DSCompileTest, MisuseFailsInternalChecks) {
    MakeVI("{block(64)}");
    EXPECT_TRUE(AssertsIn("dscompile", [] { ClearDSGlobals(); }));
    SetUpDSGlobals(fVI);
    EXPECT_TRUE(AssertsIn("dscompile", [&] { SetUpDSGlobals(fVI); }));
    EXPECT_EQ(gCompile.open, 1);
    // A descriptor inside the type being built may move under the builder.
    EXPECT_TRUE(AssertsIn("dscompile", [&] { CreateDSEntry(*fType + 6, nullptr, 0); }));
    ClearDSGlobals();
    EXPECT_TRUE(AssertsIn("dscompile", [] { ClearDSGlobals(); }));

    // A VI without a data space leaves the builder closed.
    FakeVI none = {fType, nullptr};
    UHandle vi = nullptr;
    ASSERT_EQ(AZPtrToHand(&none, &vi, int32(sizeof none)), mgNoErr);
    EXPECT_TRUE(AssertsIn("dscompile", [&] { SetUpDSGlobals(vi); }));
    EXPECT_EQ(gCompile.open, 0);
    AZDisposeHandle(vi);
}

}  // namespace
