// Tests of VI data spaces: building them from data-space types and flattened
// defaults read from a resource file made by the resource compiler, the
// defaults rebuilt from a live data space, panel offsets, chart rows and the
// handle count of external-code calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "tests/types/datatest.h"
#include "tests/types/dshosttest.h"
#include "types/dataspace.h"
#include "types/datamgr.h"

QB_DATA_TESTS();

namespace {

constexpr uint32 kDSTM = FourCC("DSTM");
constexpr uint32 kDFDS = FourCC("DFDS");

UHandle BytesInAZHandle(const Bytes &bytes) {
    UHandle h = nullptr;
    EXPECT_EQ(AZPtrToHand(bytes.data(), &h, int32(bytes.size())), mgNoErr);
    return h;
}

class DataSpaceTest : public DSHostTest {
protected:
    void SetUp() override {
        DSHostTest::SetUp();
        PathGuard path(std::string(QB_DATASPACE_RSRC));
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &fRsrc, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override {
        for (UHandle h : fHandles) DSDisposeHandle(h);
        if (fRsrc) RCloseFile(fRsrc);
        DSHostTest::TearDown();
    }

    Bytes Resource(uint32 type, int32 id) {
        UHandle h = nullptr;
        EXPECT_EQ(RGet(fRsrc, type, id, &h), mgNoErr) << id;
        if (!h) return Bytes();
        return HandleBytes(h);
    }
    // The 'DSTM' of id in a DS handle that the fixture frees.
    UHandle DSType(int32 id) {
        UHandle h = TypeInHandle(Resource(kDSTM, id));
        fHandles.push_back(h);
        return h;
    }
    // Builds from 'DSTM' typeID with the 'DFDS' defaultsID (-1: none).
    UHandle Build(int32 typeID, int32 defaultsID) {
        UHandle type = DSType(typeID);
        UHandle defaults = defaultsID >= 0 ? BytesInAZHandle(Resource(kDFDS, defaultsID)) : nullptr;
        UHandle dsh = BuildDataSpaceFromType(type, defaults, 0);
        if (defaults) AZDisposeHandle(defaults);
        return dsh;
    }

    RsrcFileRefnum fRsrc = kNoRsrcFile;
    std::vector<UHandle> fHandles;
};

TEST_F(DataSpaceTest, HeaderOnlyBuildsTheHeaderAndEmptyDefaults) {
    UHandle dsh = Build(1, 1);
    ASSERT_NE(dsh, nullptr);
    EXPECT_EQ(DSGetHandleSize(dsh), kHeader);
    EXPECT_EQ(LoadI32(*dsh + kSizeWord), kHeader);
    EXPECT_EQ(TypeOf(dsh), fHandles.back());
    UHandle defaults = BuildDefaultsFromDS(dsh);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(AZGetHandleSize(defaults), 0);
    AZDisposeHandle(defaults);
    DisposeDataSpace(dsh);
}

TEST_F(DataSpaceTest, FlaggedClustersTakeWholeValuesAndUnflaggedOnesTheirFlaggedElements) {
    UHandle dsh = Build(2, 2);
    ASSERT_NE(dsh, nullptr);
    // header 0..64; flagged {string, int32} 64..72; {flagged string, int32}
    // 72..80; flagged float64 80..88.
    EXPECT_EQ(DSGetHandleSize(dsh), 88);
    EXPECT_EQ(LoadI32(*dsh + kSizeWord), 88);
    EXPECT_EQ(GetString(*dsh + 64), "abc");
    EXPECT_EQ(LoadI32(*dsh + 68), 7);
    EXPECT_EQ(GetString(*dsh + 72), "xy");
    EXPECT_EQ(LoadI32(*dsh + 76), 0);
    EXPECT_EQ(LoadAs<double>(*dsh + 80), 1.5);
    // Every handle is inside a flagged element: the type is marked no-shrink.
    EXPECT_NE(TDFlagByte(*TypeOf(dsh)) & (tdNoShrinkMask >> 8), 0);
    DisposeDataSpace(dsh);
}

TEST_F(DataSpaceTest, AnUnflaggedStringGetsItsDefaultAndClearsNoShrink) {
    UHandle dsh = Build(3, 3);
    ASSERT_NE(dsh, nullptr);
    // header; string at 64; int16 at 68; size 72 with the tail padding, 70 used.
    EXPECT_EQ(DSGetHandleSize(dsh), 72);
    EXPECT_EQ(LoadI32(*dsh + kSizeWord), 70);
    EXPECT_EQ(DSSizeAt(*dsh + 64), 4);
    EXPECT_EQ(GetString(*dsh + 64), "");
    EXPECT_EQ(LoadAs<int16>(*dsh + 68), 0x1234);
    EXPECT_EQ(TDFlagByte(*TypeOf(dsh)) & (tdNoShrinkMask >> 8), 0);
    DisposeDataSpace(dsh);
}

TEST_F(DataSpaceTest, DefaultsRoundTripThroughALiveDataSpace) {
    Bytes stored = Resource(kDFDS, 2);
    UHandle dsh = Build(2, 2);
    ASSERT_NE(dsh, nullptr);
    UHandle defaults = BuildDefaultsFromDS(dsh);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(HandleBytes(defaults), stored);

    // A changed value comes back in the next build.
    SetString(*dsh + 72, "changed");
    StoreI32(*dsh + 68, -5);
    UHandle changed = BuildDefaultsFromDS(dsh);
    ASSERT_NE(changed, nullptr);
    UHandle again = BuildDataSpaceFromType(TypeOf(dsh), changed, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetString(*again + 72), "changed");
    EXPECT_EQ(LoadI32(*again + 68), -5);
    EXPECT_EQ(GetString(*again + 64), "abc");
    AZDisposeHandle(defaults);
    AZDisposeHandle(changed);
    DisposeDataSpace(again);
    DisposeDataSpace(dsh);
}

TEST_F(DataSpaceTest, TheVIRecordEntriesUseTheHostsFields) {
    FakeVI record = {DSType(2), nullptr};
    UHandle vi = nullptr;
    ASSERT_EQ(AZPtrToHand(&record, &vi, int32(sizeof record)), mgNoErr);
    UHandle defaults = BytesInAZHandle(Resource(kDFDS, 2));
    UHandle dsh = BuildVIDataSpace(vi, defaults, 0);
    ASSERT_NE(dsh, nullptr);
    reinterpret_cast<FakeVI *>(*vi)->ds = dsh;
    UHandle rebuilt = BuildDefaults(vi);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(HandleBytes(rebuilt), HandleBytes(defaults));
    EXPECT_EQ(BuildVIDataSpace(nullptr, defaults, 0), nullptr);
    EXPECT_EQ(BuildDefaults(nullptr), nullptr);
    AZDisposeHandle(rebuilt);
    AZDisposeHandle(defaults);
    DisposeDataSpace(dsh);
    AZDisposeHandle(vi);
}

// Malformed types and defaults give null and leave nothing allocated (the
// leak checker sees to the second half).
TEST_F(DataSpaceTest, MalformedTypesAndDefaultsAreRefused) {
    struct Case {
        int32 type, defaults;
        const char *why;
    } cases[] = {
        {10, 1, "first element a 528-byte block, not the header"},
        {11, 1, "first element not a block"},
        {12, 1, "data of 2^30 bytes and more"},
        {13, 1, "size word past the handle"},
        {2, 20, "a 0x200000-byte string in a short resource"},
        {2, 21, "a negative string length"},
        {2, 22, "bytes end inside the last value"},
        {2, 1, "no default bytes for flagged elements"},
        {2, -1, "no defaults handle"},
        {14, 23, "a default array whose fixed and variable sizes break the count rule"},
    };
    for (const Case &c : cases) EXPECT_EQ(Build(c.type, c.defaults), nullptr) << c.why;
    EXPECT_EQ(BuildDataSpaceFromType(nullptr, nullptr, 0), nullptr);

    // Without the engine's registration no header size is known: every type is refused.
    DSLayout before = DSSetLayout(DSLayout{});
    EXPECT_EQ(Build(1, 1), nullptr);
    DSSetLayout(before);
}

// Data-space types longer than any other descriptor: up to 65534 bytes
// their size word says so, beyond it 0xFFFF gives the handle's length.
TEST_F(DataSpaceTest, LongTypesBuildWithTheirDefaults) {
    struct Case {
        int32 total, sizeWord;
    } cases[] = {{40000, -1}, {65534, -1}, {70000, 0xFFFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        std::string kinds;
        Bytes td = LongDSType(c.total, kHeader, c.sizeWord, &kinds);
        // The defaults: element k is the string "v<k>", the int32 k or the
        // uint16 k.
        Bytes defaults;
        auto put32 = [&](int32 v) {
            for (int shift = 24; shift >= 0; shift -= 8) defaults.push_back(uint8(v >> shift));
        };
        for (size_t k = 0; k < kinds.size(); k++) {
            if (kinds[k] == 's') {
                std::string v = "v" + std::to_string(k);
                put32(int32(v.size()));
                defaults.insert(defaults.end(), v.begin(), v.end());
            } else if (kinds[k] == 'i') {
                put32(int32(k));
            } else {
                defaults.push_back(uint8(k >> 8));
                defaults.push_back(uint8(k));
            }
        }
        UHandle type = TypeInHandle(td);
        fHandles.push_back(type);
        UHandle flat = BytesInAZHandle(defaults);
        UHandle dsh = BuildDataSpaceFromType(type, flat, 0);
        AZDisposeHandle(flat);
        ASSERT_NE(dsh, nullptr);
        // The size word is the type's own, as it was.
        EXPECT_EQ(Bytes(*type, *type + 2), Bytes(td.begin(), td.begin() + 2));
        EXPECT_EQ(TypeOf(dsh), type);

        // Every value is in its place.
        ConstTDPtr e = NthTDPtr(*type, 1);
        int32 offset = kHeader;
        for (size_t k = 0; k < kinds.size(); k++, e = NextTDPtr(e)) {
            offset = AlignDatum(e, offset);
            if (kinds[k] == 's') {
                ASSERT_EQ(GetString(*dsh + offset), "v" + std::to_string(k)) << k;
            } else if (kinds[k] == 'i') {
                EXPECT_EQ(LoadI32(*dsh + offset), int32(k));
            } else {
                EXPECT_EQ(LoadAs<uint16>(*dsh + offset), uint16(k));
            }
            offset += DataSize(e);
        }
        EXPECT_EQ(LoadI32(*dsh + kSizeWord), offset);

        UHandle rebuilt = BuildDefaultsFromDS(dsh);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(HandleBytes(rebuilt), defaults);
        AZDisposeHandle(rebuilt);
        DisposeDataSpace(dsh);
    }
}

TEST_F(DataSpaceTest, LongTypesAreRefusedWhereTheirLengthDisagrees) {
    Bytes defaults;
    // 0xFFFF with bytes behind the type; a size word beyond the handle; a
    // long cluster inside.
    Bytes trailing = LongDSType(40000, kHeader, 0xFFFF);
    trailing.resize(trailing.size() + 4);
    Bytes past = LongDSType(40000, kHeader);
    past.resize(past.size() - 8);
    Bytes inner = LongDSType(40000, kHeader);
    Bytes nested = {0, 0, 0x00, tdCluster, 0, 2, 0, 8, 0, tdFixedBlock, 0, 0, 0, kHeader};
    nested.insert(nested.end(), inner.begin(), inner.end());
    SetDSTypeSize(nested.data(), int32(nested.size()));
    for (const Bytes *td : {&trailing, &past, &nested}) {
        UHandle type = TypeInHandle(*td);
        fHandles.push_back(type);
        EXPECT_EQ(BuildDataSpaceFromType(type, nullptr, 0), nullptr);
    }
}

// ---- The header block's stored default ----

// The header words of the DCO count and table offset in the tests' layout.
constexpr int32 kDCOCountWord = 24;
constexpr int32 kDCOTableWord = 28;

// A data-space type of the header block, flagged as kept in the defaults
// when asked, and a flagged int32.
Bytes HeaderDefaultType(bool flagHeader) {
    Bytes td = {0, 18, 0, tdCluster, 0, 2, 0, 8, 0, tdFixedBlock, 0, 0, 0, kHeader, 0, 4, uint8(tdDefaultInDFDSFlag >> 8), tdInt32};
    if (flagHeader) td[8] = uint8(tdDefaultInDFDSFlag >> 8);
    return td;
}

// The header block's stored default is the DCO count and table offset:
// they land in the registered header words, come back from the live data
// space in the same place of the stream, and so a data space rebuilt from
// those defaults (a clone's) keeps the table. Too few bytes, or no words
// registered, refuse the type.
TEST_F(DataSpaceTest, TheHeaderBlocksDefaultIsTheDCOCountAndTableOffset) {
    DSLayout layout{kHeader, kSizeWord, kTypeWord};
    layout.dcoCountOffset = kDCOCountWord;
    layout.dcoTableOffsetOffset = kDCOTableWord;
    DSSetLayout(layout);
    UHandle type = TypeInHandle(HeaderDefaultType(true));
    fHandles.push_back(type);
    const Bytes stored = {0, 0, 0, 3, 0, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xF9};
    UHandle flat = BytesInAZHandle(stored);
    UHandle dsh = BuildDataSpaceFromType(type, flat, 0);
    AZDisposeHandle(flat);
    ASSERT_NE(dsh, nullptr);
    EXPECT_EQ(LoadI32(*dsh + kDCOCountWord), 3);
    EXPECT_EQ(LoadI32(*dsh + kDCOTableWord), 0x40);
    EXPECT_EQ(LoadI32(*dsh + kHeader), -7);

    UHandle rebuilt = BuildDefaultsFromDS(dsh);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(HandleBytes(rebuilt), stored);
    UHandle clone = BuildDataSpaceFromType(type, rebuilt, 0);
    AZDisposeHandle(rebuilt);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(LoadI32(*clone + kDCOCountWord), 3);
    EXPECT_EQ(LoadI32(*clone + kDCOTableWord), 0x40);
    DisposeDataSpace(clone);

    // An unflagged header block stores nothing and leaves the words 0.
    UHandle plainType = TypeInHandle(HeaderDefaultType(false));
    fHandles.push_back(plainType);
    UHandle plainFlat = BytesInAZHandle(Bytes(stored.begin() + 8, stored.end()));
    UHandle plain = BuildDataSpaceFromType(plainType, plainFlat, 0);
    AZDisposeHandle(plainFlat);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(LoadI32(*plain + kDCOCountWord), 0);
    EXPECT_EQ(LoadI32(*plain + kHeader), -7);
    DisposeDataSpace(plain);

    for (size_t n : {size_t(0), size_t(4), size_t(7)}) {
        UHandle h = BytesInAZHandle(Bytes(stored.begin(), stored.begin() + long(n)));
        EXPECT_EQ(BuildDataSpaceFromType(type, h, 0), nullptr) << n << " bytes";
        AZDisposeHandle(h);
    }

    // Without the engine's DCO words the flagged header has nowhere to go.
    DSSetLayout(DSLayout{kHeader, kSizeWord, kTypeWord});
    UHandle again = BytesInAZHandle(stored);
    EXPECT_EQ(BuildDataSpaceFromType(type, again, 0), nullptr);
    AZDisposeHandle(again);
    EXPECT_EQ(BuildDefaultsFromDS(dsh), nullptr);
    DisposeDataSpace(dsh);
}

TEST_F(DataSpaceTest, PrivateDataPtrAddsTheOffsetInsideTheDataSpace) {
    UHandle dsh = Build(2, 2);
    ASSERT_NE(dsh, nullptr);
    UHandle heap = nullptr;
    ASSERT_EQ(AZPtrToHand(&dsh, &heap, int32(sizeof dsh)), mgNoErr);
    EXPECT_EQ(PrivateDataPtr(heap, 72), *dsh + 72);
    EXPECT_EQ(PrivateDataPtr(heap, 0), nullptr);
    EXPECT_EQ(PrivateDataPtr(heap, 88), nullptr);
    EXPECT_EQ(PrivateDataPtr(heap, -4), nullptr);
    EXPECT_EQ(PrivateDataPtr(nullptr, 72), nullptr);
    AZDisposeHandle(heap);
    DisposeDataSpace(dsh);
}

// ---- Chart rows ----

// A chart buffer: an array handle of the descriptor's element type with
// the given sizes, element i holding i (as int32 or float64 by its type).
struct ChartBuffer {
    Bytes td;
    DataValue value;
    explicit ChartBuffer(const char *notation) : td(CheckedTD(notation)), value(td) {}
    UHandle handle() const { return LoadHandleSlot(value.p()); }
};

TEST(ChartNewestValuePtr, RowsOfOneAndTwoDimensionalBuffers) {
    ChartBuffer one("[]i32");
    SetArray<int32>(one.td.data(), one.value.p(), {5}, {10, 11, 12, 13, 14});
    struct Case {
        int32 total, row;
    } rows[] = {{7, 1}, {0, 4}, {1, 0}, {5, 4}, {-3, 1}};
    for (const Case &c : rows) {
        ChartHistory h = {c.total, 5, 0, HandleSlot::HandleToSlotValue(one.handle())};
        UPtr p = ChartNewestValuePtr(one.td.data(), &h, nullptr, 0);
        ASSERT_NE(p, nullptr) << c.total;
        EXPECT_EQ(LoadI32(p), 10 + c.row) << c.total;
    }

    ChartBuffer two("[,]i32");
    SetArray<int32>(two.td.data(), two.value.p(), {3, 2}, {0, 1, 10, 11, 20, 21});
    ChartHistory h = {5, 3, 2, HandleSlot::HandleToSlotValue(two.handle())};
    UPtr p = ChartNewestValuePtr(two.td.data(), &h, nullptr, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LoadI32(p), 11);
    EXPECT_EQ(ChartNewestValuePtr(two.td.data(), &h, nullptr, 2), nullptr);
    EXPECT_EQ(ChartNewestValuePtr(two.td.data(), &h, nullptr, -1), nullptr);

    // No buffer, or one without rows, has no newest value.
    ChartHistory empty = {3, 0, 0, 0};
    EXPECT_EQ(ChartNewestValuePtr(one.td.data(), &empty, nullptr, 0), nullptr);
    ChartBuffer none("[]i32");
    SetArray<int32>(none.td.data(), none.value.p(), {0}, {});
    ChartHistory zero = {3, 0, 0, HandleSlot::HandleToSlotValue(none.handle())};
    EXPECT_EQ(ChartNewestValuePtr(none.td.data(), &zero, nullptr, 0), nullptr);
}

TEST(ChartNewestValuePtr, ClusterPlotsAreClampedIntoTheCluster) {
    Bytes td = CheckedTD("{i16, dbl, i32}");
    DataValue v(td);
    UPtr base = v.p();
    ChartHistory h = {};
    EXPECT_EQ(ChartNewestValuePtr(td.data(), &h, base, 9), v.elt(2));
    EXPECT_EQ(ChartNewestValuePtr(td.data(), &h, base, 1), v.elt(1));
    EXPECT_EQ(ChartNewestValuePtr(td.data(), &h, base, -2), v.elt(0));
    // A plain value is its own newest value.
    Bytes num = CheckedTD("dbl");
    EXPECT_EQ(ChartNewestValuePtr(num.data(), &h, base, 3), base);
    EXPECT_EQ(ChartNewestValuePtr(num.data(), &h, nullptr, 3), nullptr);
}

TEST(IndexClustPtr, StepsToTheElementAndItsDescriptor) {
    Bytes td = CheckedTD("{bool, dbl, string, i16}");
    DataValue v(td);
    for (int32 i = 0; i < 4; i++) {
        ConstTDPtr t = td.data();
        EXPECT_EQ(IndexClustPtr(&t, v.p(), i), v.elt(i)) << i;
        EXPECT_EQ(t, NthTDPtr(td.data(), i)) << i;
    }
    ConstTDPtr t = td.data();
    EXPECT_EQ(IndexClustPtr(&t, v.p(), 4), nullptr);
    EXPECT_EQ(IndexClustPtr(&t, v.p(), -1), nullptr);
    EXPECT_EQ(t, td.data());
}

// ---- Handle counts ----

TEST(CountDSHandles, CountsAndWhetherTheyDependOnTheData) {
    struct Case {
        const char *td;
        int32 count, flag;
    } empty[] = {
        {"string", 1, 0},       {"path", 1, 0},          {"handle(0)", 1, 0},
        {"dbl", 0, 0},          {"[]i32", 1, 0},         {"[]string", 1, 1},
        {"{i32, dbl}", 0, 0},   {"{string, path, i32}", 2, 0},
        {"{[]string, string}", 2, 1},
        {"union{{i16, string}, {i16, i32}}", 1, 1},
        {"typedef(0, \"t\", {string, string})", 2, 0},
        {"sub[]i32", 0, 0},
    };
    for (const Case &c : empty) {
        Bytes td = CheckedTD(c.td);
        int32 count = -1;
        EXPECT_EQ(CountDSHandles(td.data(), nullptr, &count), c.flag) << c.td;
        EXPECT_EQ(count, c.count) << c.td;
    }
}

TEST(CountDSHandles, ArraysOfStringsCountEveryElement) {
    Bytes td = CheckedTD("{i32, []string}");
    DataValue v(td);
    int32 count = 0;
    EXPECT_EQ(CountDSHandles(td.data(), v.p(), &count), 1);
    EXPECT_EQ(count, 1);  // the array handle of the default value
    ConstTDPtr arrayTD = v.eltTD(1);
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(arrayTD), 1, v.elt(1), 3), mgNoErr);
    StoreI32(*LoadHandleSlot(v.elt(1)), 3);
    EXPECT_EQ(CountDSHandles(td.data(), v.p(), &count), 1);
    EXPECT_EQ(count, 4);

    TDInHandle old("{i32, []string}");
    EXPECT_EQ(CountDSHandles_Old(old.h, old.offset, v.p(), &count), 1);
    EXPECT_EQ(count, 4);
}

TEST(CountDSHandles, UnionsCountTheSelectedMember) {
    Bytes td = CheckedTD("union{{i16, string, string}, {i16, i32}}");
    std::vector<uint8> value(size_t(DataSize(td.data())), 0);
    int32 count = -1;
    int16 selector = 1;
    memcpy(value.data(), &selector, sizeof selector);
    EXPECT_EQ(CountDSHandles(td.data(), value.data(), &count), 1);
    EXPECT_EQ(count, 0);
    selector = 0;
    memcpy(value.data(), &selector, sizeof selector);
    EXPECT_EQ(CountDSHandles(td.data(), value.data(), &count), 1);
    EXPECT_EQ(count, 2);
    selector = 2;
    memcpy(value.data(), &selector, sizeof selector);
    EXPECT_EQ(CountDSHandles(td.data(), value.data(), &count), 1);
    EXPECT_EQ(count, 0);
}

TEST(CountDSHandles, UnionsShorterThanTheSelectorWordAreNotReadPastTheirValue) {
    // Members of fewer than two bytes leave no room for the selector word
    // and hold no handle. Each value is a heap block of exactly its size,
    // the union at its end.
    struct Case {
        const char *td;
        int32 count;
    } cases[] = {
        {"union{u8, u8}", 0},
        {"{[]i32, union{void, block(0)}}", 1},
        {"{[]i32, i8, i8, i8, union{bool, i8}}", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.td);
        Bytes td = CheckedTD(c.td);
        const size_t size = size_t(DataSize(td.data()));
        ASSERT_GT(size, 0u);
        std::unique_ptr<uint8[]> value(new uint8[size]());
        int32 count = -1;
        EXPECT_EQ(CountDSHandles(td.data(), value.get(), &count), 1);
        EXPECT_EQ(count, c.count);
    }
}

}  // namespace
