// Tests of the heap loader on VI files that qbvi makes from
// tests/loader/heapload/panel.qbvi, with the engine's own object services:
// a changed or vanished file, a VI without a file, the data offsets of panel
// objects and the values their entries must hold, the resource counter, and the error method with its one hook.
// The object walk through the panel classes' methods is tested with the
// panel-object stand-ins (tests/objects/test_objstandin.cpp).
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "loader/loader.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "types/dscompile.h"
#include "tests/exec/exectest.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/heaploadtest.h"
#include "tests/loader/loadtest.h"
#include "tests/types/typestest.h"
#include "tests/vilib/vilibtest.h"

namespace {

// The engine started once, with the application resource file open.
[[maybe_unused]] ::testing::Environment *const gHeapLoadEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

using HeapLoad = HeapLoadTest;

// ---- The file ----

// A copy of whole.vi in a folder of its own under the name given.
struct CopiedVI {
    ScratchDir dir;
    std::string file;
    explicit CopiedVI(const std::string &name = "Panel.vi") : file(dir / name) {
        WriteFileBytes(file, ReadFileBytes(VIFile("whole")));
    }
};

TEST_F(HeapLoad, AChangedFileGivesLoadError28) {
    CopiedVI copy;
    UHandle vi = LoadVI(copy.file, "Panel.vi");
    ASSERT_NE(vi, nullptr);
    struct timeval later[2] = {{time(nullptr) + 1000, 0}, {time(nullptr) + 1000, 0}};
    ASSERT_EQ(utimes(copy.file.c_str(), later), 0);
    const uint32 date = VIRsrcModDate(vi);
    EXPECT_EQ(LoadFPHeap(vi), mgErrFileIO);
    EXPECT_EQ(gQBLoadErrorCode, kLoadErrFileChanged);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
    EXPECT_EQ(VIRsrcModDate(vi), date) << "the recorded date is kept";
}

TEST_F(HeapLoad, AVanishedFileGivesTheErrorBaseAndLeavesTheVI) {
    CopiedVI copy;
    UHandle vi = LoadVI(copy.file, "Panel.vi");
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(unlink(copy.file.c_str()), 0);
    // Nowhere else to look, and the wait for the user's answer ends at once.
    ASSERT_EQ(SetVISearchPath(nullptr, 0), mgNoErr);
    SteppingClock clock;
    EXPECT_EQ(LoadFPHeap(vi), MgErr(kLoadErrPanelLinkInfo));
    EXPECT_EQ(LoadQBHeap(vi, kPanelHeapKind, 40), MgErr(40));
    EXPECT_EQ(gQBLoadErrorCode, 0);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
    EXPECT_EQ(gCurrentVIRf, kNoRsrcFile);
    EXPECT_EQ(ResetVISearchPath(), mgNoErr);
}

// A VI made in memory has no file to load its panel from: the panel's error
// base. A panel in memory is not loaded again, and the engine's first use of
// a panel goes to the loader.
TEST_F(HeapLoad, APanelLoadsOnlyFromTheVIsFile) {
    TestDataSpace t;
    EXPECT_EQ(LoadFPHeap(t.vi), MgErr(kLoadErrPanelLinkInfo));
    EXPECT_EQ(GetFPHeap(t.vi), nullptr);
    EXPECT_EQ(VIGetPanelHeap(t.vi), nullptr);
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(LoadFPHeap(t.vi), mgNoErr);
    EXPECT_EQ(GetFPHeap(t.vi), panel);
    EXPECT_EQ(LoadFPHeap(nullptr), mgErrArg);
}

// ---- Data offsets ----

TEST_F(HeapLoad, DataOffsetsComeFromTheTypeMapOrTheCode) {
    UHandle vi = LoadVI(VIFile("whole"), VIName("whole"));
    ASSERT_NE(vi, nullptr);
    UHandle map = VIGetDSTypeMap(vi);
    const int32 level = TDToDSOffset(map, kLevelType), count = TDToDSOffset(map, kCountType);
    EXPECT_EQ(TDToDSOffset(map, 6), 0) << "the header block";
    EXPECT_EQ(level, int32(sizeof(DataSpace)));
    EXPECT_EQ(count, level + 8);
    for (int32 none : {0, 5, 8, 16, 22, 1000, -4}) EXPECT_EQ(TDToDSOffset(map, none), -1) << none;
    EXPECT_EQ(TDToDSOffset(nullptr, kLevelType), -1);

    int32 offset = -1;
    EXPECT_EQ(DCODataOffset(vi, kCountType, 7), count);
    EXPECT_EQ(DCOCheckedDataOffset(vi, kCountType, 7, &offset), mgNoErr);
    EXPECT_EQ(offset, count);
    EXPECT_EQ(DCOCheckedDataOffset(vi, 6, 0, &offset), mgErrArg) << "inside the header";
    EXPECT_EQ(offset, 0);

    // A VI with code keeps the stored offset when it lies in the data space.
    UHandle code = AZNewHClr(8);
    VIRec(vi)->code = code;
    const int32 end = DS(vi)->size;
    EXPECT_EQ(DCODataOffset(vi, kCountType, 7), 7);
    const struct {
        int32 type, stored;
        MgErr err;
    } cases[] = {
        {kCountType, count, mgNoErr},
        {kCountType, end - 4, mgNoErr},
        {kCountType, end - 3, mgErrArg},
        {kLevelType, end - 4, mgErrArg},
        {kCountType, int32(sizeof(DataSpace)) - 4, mgErrArg},
        {kCountType, -8, mgErrArg},
        {16, count, mgErrArg},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DCOCheckedDataOffset(vi, c.type, c.stored, &offset), c.err) << c.type << " " << c.stored;
        EXPECT_EQ(offset, c.err ? 0 : c.stored);
    }
    VIRec(vi)->code = nullptr;
    AZDisposeHandle(code);
}

// LoadHandle takes the next counter id and detaches what it gets.
// A control's value must lie in its entry where its readers take it: an
// element of the entry's cluster at that offset, laid out from the entry's
// start, with the value's layout (labels, enumerations and units aside).
TEST_F(HeapLoad, AnEntryHoldsAValueOnlyAsAnElementOfItsLayoutWhereItIsRead) {
    ASSERT_EQ(gCompile.alignLimit, 8) << "doubles are 8-aligned";
    const Bytes dbl = TD("dbl"), str = TD("string"), path = TD("path"), labelled = TD("enum16(\"a\", \"b\") \"mode\"");
    UHandle dblArea = MakeDSAreaClusterTD(dbl.data()), strArea = MakeDSAreaClusterTD(str.data());
    UHandle enumArea = MakeDSAreaClusterTD(labelled.data());
    ASSERT_TRUE(dblArea && strArea && enumArea);
    const Bytes threeWords = TD("{u32, u32, u32, dbl}"), fiveWords = TD("{u32, u32, u32, u32, u32, dbl}");
    const Bytes shortArea = TD("{u32, u32, u32}");
    // An entry at 64 (8-aligned) or 68 (the stored offset of a VI with
    // code need not be): its operand is read at AlignDatum(value, entry + 12).
    const struct {
        const char *what;
        ConstTDPtr entry, value;
        int32 entryAt;
        bool holds;
    } cases[] = {
        {"full area", *dblArea, dbl.data(), 64, true},
        {"full area of strings", *strArea, str.data(), 64, true},
        {"labelled enumeration from its bare slot", *enumArea, labelled.data(), 64, true},
        {"three words and the value", threeWords.data(), dbl.data(), 64, true},
        {"a path read from a double's area", *dblArea, path.data(), 64, false},
        {"a word where the operand is read", fiveWords.data(), dbl.data(), 64, false},
        {"no element there", shortArea.data(), dbl.data(), 64, false},
        {"no cluster", dbl.data(), dbl.data(), 64, false},
        {"a double read across the padding", threeWords.data(), dbl.data(), 68, false},
        {"a handle needs no more than its word's alignment", *strArea, str.data(), 68, true},
    };
    for (const auto &c : cases) {
        const int32 operand = AlignDatum(c.value, c.entryAt + 12);
        EXPECT_EQ(EntryHoldsValueAt(c.entry, c.entryAt, operand, c.value), c.holds) << c.what;
    }
    EXPECT_FALSE(SameValueLayout(dbl.data(), nullptr));
    AZDisposeHandle(dblArea);
    AZDisposeHandle(strArea);
    AZDisposeHandle(enumArea);
}

TEST_F(HeapLoad, LoadHandleTakesTheNextResourceID) {
    PathGuard path(VIFile("whole"));
    RsrcFileRefnum file = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &file, nullptr, nullptr), mgNoErr);
    SetRsrcCounter(10);
    UHandle h = nullptr;
    ASSERT_EQ(LoadHandle(file, kRsrcKindSTRG, &h), mgNoErr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZGetHandleSize(h), 9);
    UHandle again = nullptr;
    SetRsrcCounter(10);
    ASSERT_EQ(LoadHandle(file, kRsrcKindSTRG, &again), mgNoErr);
    EXPECT_NE(again, h) << "detached: the next read makes a new copy";
    AZDisposeHandle(again);
    AZDisposeHandle(h);
    EXPECT_EQ(LoadHandle(file, kRsrcKindSTRG, &h), mgErrRsrcNotFound) << "id 12";
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RCloseFile(file), mgNoErr);
}

// ---- The error method ----

// The error method answers with the one hook installed; without one, or
// with a second one installed or none released, it is a broken invariant.
TEST(ErrorMethod, AnswersWithTheOneHookInstalled) {
    ObjHeap heap = NewObjHeap(200, kPanelHeapKind, 0, 0);
    ASSERT_NE(heap, nullptr);
    const int32 object = NewObject(heap, 24, 152);
    ASSERT_NE(object, 0);
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(ErrorMethod(heap, object), 0); })) << "no hook";
    ReserveErrorMethod([](ObjHeap, int32) { return int32(99); });
    EXPECT_TRUE(ErrorMethodReserved());
    EXPECT_EQ(ErrorMethod(heap, object), 99);
    EXPECT_TRUE(Asserts([] { ReserveErrorMethod([](ObjHeap, int32) { return int32(1); }); }));
    ReleaseErrorMethod();
    EXPECT_FALSE(ErrorMethodReserved());
    EXPECT_TRUE(Asserts([] { ReleaseErrorMethod(); }));
    DisposeObjHeap(heap);
}

}  // namespace
