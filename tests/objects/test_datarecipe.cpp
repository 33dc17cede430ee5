// The data manager: the recipe interpreter as a table of steps on small
// registers, the recording rules (keys called by later lists, step 5 kept as
// 20, allocation failures while recording, a nested run, many lists of
// repeated keys), the transaction
// table, and the Realloc methods on panels built in memory over a VI's data
// space: copied controls take their sources' values, limits and private
// data; controls without a source get their type's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/datarecipe.h"
#include "objects/datarecipe_internal.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "runtime/units.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "types/dscompile.h"
#include "types/tdtable.h"
#include "tests/objects/allocdefvi.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace allocdeftest;

intptr_t P(const void *p) { return reinterpret_cast<intptr_t>(p); }
DataRecipeStep S(int32 op, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) { return {op, a, b, c, 0, 0}; }
DataRecipeStep U(int32 op, int32 code, double offset, double factor) { return {op, code, 0, 0, offset, factor}; }

// Runs the steps (a step 13 added) from the registers s and d.
MgErr RunSteps(std::vector<DataRecipeStep> steps, void *s, void *d) {
    steps.push_back(S(kRecipeEnd));
    return RunDataRecipe(steps.data(), static_cast<UPtr>(s), static_cast<UPtr>(d));
}

// A 1-D array handle of int32 values.
UHandle I32s(const std::vector<int32> &v) {
    UHandle h = DSNewHClr(int32(4 + 4 * v.size()));
    const int32 n = int32(v.size());
    std::memcpy(*h, &n, 4);
    if (!v.empty()) std::memcpy(*h + 4, v.data(), 4 * v.size());
    return h;
}
std::vector<double> Doubles(UHandle h) {
    if (!h) return {};
    int32 n;
    std::memcpy(&n, *h, 4);
    std::vector<double> out(size_t(n > 0 ? n : 0));
    if (!out.empty()) std::memcpy(out.data(), *h + 8, out.size() * 8);
    return out;
}
std::string Str(UHandle h) {
    if (!h) return "<null>";
    int32 n;
    std::memcpy(&n, *h, 4);
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
}

const Bytes &dbl() {
    static const Bytes td = TD("dbl");
    return td;
}

// Frees the value in the array slot at p.
void TypedPanelFree(UPtr p) {
    if (UHandle h = LoadHandleSlot(p)) DSDisposeHandle(h);
    StoreHandleSlot(p, nullptr);
}

// Makes the string in the slot at p hold s.
void TypedSet(UPtr p, const std::string &s) {
    ASSERT_EQ(LStrResize(p, int32(s.size())), mgNoErr);
    std::memcpy(*LoadHandleSlot(p) + 4, s.data(), s.size());
}

// ---- The interpreter ----

// Each step on registers of a few bytes: what it leaves in the destination.
TEST(RunDataRecipe, StepsOnSmallRegisters) {
    const Bytes i32 = TD("i32"), dbl = TD("dbl");
    UHandle ds = DSNewHClr(16);
    std::memcpy(*ds + 4, "\x07\x00\x00\x00", 4);
    struct Case {
        const char *what;
        std::vector<DataRecipeStep> steps;
        int32 src[4];
        int32 expect[4];
    } cases[] = {
        {"only step 13", {}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"nothing", {S(kRecipeNop), S(kRecipeMarker)}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"copy", {S(kRecipeCopy, P(i32.data()))}, {5, 6, 0, 0}, {5, 0, 0, 0}},
        {"advance both", {S(kRecipeAdvance, 4, 8), S(kRecipeCopy, P(i32.data()))}, {5, 6, 0, 0}, {0, 0, 6, 0}},
        {"advance the destination", {S(kRecipeAdvanceDst, 12), S(kRecipeCopy, P(i32.data()))}, {5, 0, 0, 0},
         {0, 0, 0, 5}},
        {"store", {S(kRecipeAdvanceDst, 4), S(kRecipeStoreI32, -3)}, {}, {0, -3, 0, 0}},
        {"source from a handle", {S(kRecipeSrcFromDS, P(ds), 4), S(kRecipeCopy, P(i32.data()))}, {1}, {7, 0, 0, 0}},
        {"both from a handle, then back", {S(kRecipeBothFromDS, P(ds), 4, 8), S(kRecipeCopy, P(i32.data()))}, {}, {}},
        {"convert", {S(kRecipeConvert, P(i32.data()), P(dbl.data()))}, {-2}, {0, int32(0xC0000000u), 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32 src[4], dst[4] = {};
        std::memcpy(src, c.src, sizeof src);
        std::memset(*ds + 8, 0, 8);
        EXPECT_EQ(RunSteps(c.steps, src, dst), mgNoErr);
        EXPECT_EQ(std::vector<int32>(dst, dst + 4), std::vector<int32>(c.expect, c.expect + 4));
    }
    int32 seven = 0;
    std::memcpy(&seven, *ds + 8, 4);
    EXPECT_EQ(seven, 0) << "the last case wrote through the handle, cleared since";
    int32 dst = 0;
    EXPECT_EQ(RunSteps({S(kRecipeBothFromDS, P(ds), 4, 8), S(kRecipeCopy, P(i32.data()))}, nullptr, &dst), mgNoErr);
    std::memcpy(&seven, *ds + 8, 4);
    EXPECT_EQ(seven, 7) << "both registers inside the handle";
    EXPECT_EQ(dst, 0);
    DSDisposeHandle(ds);
}

// The handle steps: the default of a string over one that holds text frees
// the text; a handle grown cleared; a handle made only where none is; bytes
// copied between two handles.
TEST(RunDataRecipe, HandleSteps) {
    const Bytes str = TD("string");
    UHandle text = DSNewHClr(8);
    const int32 four = 4;
    std::memcpy(*text, &four, 4);
    std::memcpy(*text + 4, "abcd", 4);
    UHandle slot[2] = {};
    StoreHandleSlot(&slot[0], text);
    EXPECT_EQ(RunSteps({S(kRecipeDefault, P(str.data()))}, nullptr, &slot[0]), mgNoErr);
    EXPECT_EQ(Str(LoadHandleSlot(&slot[0])), "");

    EXPECT_EQ(RunSteps({S(kRecipeGrowHandle, 12)}, nullptr, &slot[0]), mgNoErr);
    UHandle grown = LoadHandleSlot(&slot[0]);
    EXPECT_EQ(DSGetHandleSize(grown), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(*grown), 12), std::string(12, '\0'));

    EXPECT_EQ(RunSteps({S(kRecipeNewHandle, 20)}, nullptr, &slot[0]), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(&slot[0]), grown) << "a handle there already";
    int32 empty = 0;
    EXPECT_EQ(RunSteps({S(kRecipeNewHandle, 20)}, nullptr, &empty), mgNoErr);
    ASSERT_NE(LoadHandleSlot(&empty), nullptr);
    EXPECT_EQ(DSGetHandleSize(LoadHandleSlot(&empty)), 20);

    UHandle from = I32s({1, 2, 3});
    int32 fromSlot = 0;
    StoreHandleSlot(&fromSlot, from);
    EXPECT_EQ(RunSteps({S(kRecipeCopyHandleBytes, 4, 8, 8)}, &fromSlot, &empty), mgNoErr);
    int32 got[2];
    std::memcpy(got, *LoadHandleSlot(&empty) + 8, 8);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 2);
    EXPECT_TRUE(AssertsIn("datarecipe", [&] {
        EXPECT_EQ(RunSteps({S(kRecipeCopyHandleBytes, 4, 16, 8)}, &fromSlot, &empty), mgErrArg) << "past the destination";
    }));
    DSDisposeHandle(from);
    DSDisposeHandle(LoadHandleSlot(&empty));
    DeflateData(str.data(), reinterpret_cast<UPtr>(&slot[0]), reinterpret_cast<UPtr>(&slot[0]) + 4);
}

// A loop copies an array element by element, converting; over no elements
// the destination is emptied and the list ends at the loop's start.
TEST(RunDataRecipe, ALoopOverAnArray) {
    const Bytes i32 = TD("i32"), dbl = TD("dbl");
    const std::vector<DataRecipeStep> loop = {
        S(kRecipeResize, 1, P(dbl.data())),
        S(kRecipeLoopStart, 1, P(i32.data()), P(dbl.data())),
        S(kRecipeConvert, P(i32.data()), P(dbl.data())),
        S(kRecipeAdvance, 4, 8),
        S(kRecipeInvalid),  // replaced below; a step here must not run for no elements
        S(kRecipeLoopEnd),
    };
    for (const std::vector<int32> &values : {std::vector<int32>{1, -2, 3}, std::vector<int32>{}}) {
        SCOPED_TRACE(values.size());
        std::vector<DataRecipeStep> steps = loop;
        if (!values.empty()) steps.erase(steps.begin() + 4);
        int32 src = 0, dst = 0;
        UHandle from = I32s(values);
        StoreHandleSlot(&src, from);
        StoreHandleSlot(&dst, I32s({9}));  // an old value of one element, resized away
        EXPECT_EQ(RunSteps(steps, &src, &dst), mgNoErr);
        std::vector<double> expect(values.begin(), values.end());
        EXPECT_EQ(Doubles(LoadHandleSlot(&dst)), expect);
        DSDisposeHandle(from);
        DSDisposeHandle(LoadHandleSlot(&dst));
    }
}

// The unit steps against the unit manager's own conversion, real and
// complex.
TEST(RunDataRecipe, UnitStepsConvertAsTheUnitManager) {
    const double offset = 273.15, factor = 1.8;
    for (int32 code : {int32(numFloat64), int32(numComplex128)}) {
        SCOPED_TRACE(code);
        double value[2] = {21.5, 3.0}, to[2] = {}, expect[2] = {};
        UnitConv2(value, 1, expect, code, offset, factor);
        EXPECT_EQ(RunSteps({U(kRecipeToBase, code, offset, factor)}, value, to), mgNoErr);
        EXPECT_DOUBLE_EQ(to[0], expect[0]);
        if (code == numComplex128) EXPECT_DOUBLE_EQ(to[1], expect[1]);
        UnitConv2(to, 0, expect, code, offset, factor);
        EXPECT_EQ(RunSteps({U(kRecipeFromBase, code, offset, factor)}, to, nullptr), mgNoErr);
        EXPECT_DOUBLE_EQ(to[0], expect[0]);
        EXPECT_NEAR(to[0], 21.5, 1e-12) << "back where it started";
    }
}

// A scale's range: the five first fields and the mapping word go over, the
// rest stays, and the scale is laid out again through the graph services.
TEST(RunDataRecipe, AScaleRangeIsCopiedAndLaidOut) {
    static std::vector<std::string> calls;
    calls.clear();
    ScaleServices s{};
    s.labelCalc = [](ObjHeap, int32 scale, int32 mode) { calls.push_back("labels " + std::to_string(scale) + " " + std::to_string(mode)); };
    s.calcBBox = [](ObjHeap, int32 scale) { calls.push_back("bounds " + std::to_string(scale)); };
    ScopedHooks<ScaleServices> guard{ScaleSetHooks, ScaleRestoreHooks, s};
    uint8 from[96], to[96];
    for (int32 i = 0; i < 96; i++) from[i] = uint8(i + 1);
    std::memset(to, 0, sizeof to);
    EXPECT_EQ(RunSteps({S(kRecipeScaleRange, 0, 40)}, from, to), mgNoErr);
    for (int32 i = 0; i < 96; i++) {
        const bool copied = i < 40 || i == 82 || i == 83;
        EXPECT_EQ(to[i], copied ? from[i] : 0) << i;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"labels 40 -2", "bounds 40"}));
}

// An array copied into one of more dimensions goes through the array
// editors' change of dimension count.
TEST(RunDataRecipe, AnArrayIntoMoreDimensions) {
    const Bytes array = TD("[]i32");
    int32 src = 0, dst = 0;
    UHandle from = I32s({1, 2, 3, 4});
    StoreHandleSlot(&src, from);
    EXPECT_EQ(RunSteps({S(kRecipeCopyDims, P(array.data()), 1, 2)}, &src, &dst), mgNoErr);
    UHandle h = LoadHandleSlot(&dst);
    ASSERT_NE(h, nullptr);
    int32 words[6];
    ASSERT_EQ(DSGetHandleSize(h), 24);
    std::memcpy(words, *h, 24);
    EXPECT_EQ(std::vector<int32>(words, words + 6), (std::vector<int32>{1, 4, 1, 2, 3, 4}));
    DSDisposeHandle(from);
    DSDisposeHandle(h);
}

// Missing registers, an invalid or unknown step and a loop end that does not
// end its list are internal errors; the run stops there.
TEST(RunDataRecipe, BrokenListsAreRefused) {
    const Bytes i32 = TD("i32");
    int32 a = 5, b = 0;
    struct Case {
        const char *what;
        std::vector<DataRecipeStep> steps;
        void *s, *d;
    } cases[] = {
        {"copy without source", {S(kRecipeCopy, P(i32.data()))}, nullptr, &b},
        {"copy after the source is dropped", {S(kRecipeNoSource), S(kRecipeCopy, P(i32.data()))}, &a, &b},
        {"store without destination", {S(kRecipeStoreI32, 1)}, &a, nullptr},
        {"absolute null", {S(kRecipeAbsolute, P(&a), 0)}, &a, &b},
        {"step 23", {S(kRecipeInvalid)}, &a, &b},
        {"step 29", {S(29)}, &a, &b},
        {"a loop end inside the list", {S(kRecipeLoopEnd), S(kRecipeStoreI32, 1)}, &a, &b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        b = 0;
        EXPECT_TRUE(AssertsIn("datarecipe", [&] { EXPECT_EQ(RunSteps(c.steps, c.s, c.d), mgErrArg); }));
        EXPECT_EQ(b, 0) << "nothing written after";
    }
}

// ---- Recording ----

// One run of the data manager for a test body; ends it (and frees its
// lists) at the end of the scope.
struct ManagerRun {
    ManagerRun() { EXPECT_EQ(DataManagerBeginRun(), mgNoErr); }
    ~ManagerRun() { End(); }
    MgErr End() {
        if (!open) return result;
        open = false;
        return result = DataManagerEndRun();
    }
    bool open = true;
    MgErr result = mgNoErr;
};

// Step 5 without a source move is kept as 20; kinds 1 to 3 close at once;
// a list that calls a key takes the key's last list, with one debug line
// for the second.
TEST(DataRecipes, RecordingRules) {
    const Bytes i32 = TD("i32");
    ManagerRun run;
    StartDataRecipe(100, kRecipeOpen, nullptr);
    AddDataRecipeStep(kRecipeAdvance, 0, 12, 0);
    AddDataRecipeStep(kRecipeStoreI32, 1, 0, 0);
    AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
    StartDataRecipe(100, kRecipeOpen, nullptr);
    AddDataRecipeStep(kRecipeAdvance, 0, 4, 0);
    AddDataRecipeStep(kRecipeStoreI32, 2, 0, 0);
    AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
    StartDataRecipe(200, kRecipeCopyTD, i32.data());
    StartDataRecipe(300, kRecipeDefaultTD, i32.data());
    StartDataRecipe(400, kRecipeEmpty, nullptr);

    int32 n = 0;
    const DataRecipeStep *first = DataManagerList(100, &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(first[0].opcode, kRecipeAdvanceDst);
    EXPECT_EQ(first[0].a, 4);
    const struct {
        int32 key;
        std::vector<int32> ops;
    } kinds[] = {{200, {kRecipeCopy, kRecipeEnd}}, {300, {kRecipeDefault, kRecipeEnd}}, {400, {kRecipeEnd}}};
    for (const auto &k : kinds) {
        const DataRecipeStep *steps = DataManagerList(k.key, &n);
        std::vector<int32> ops;
        for (int32 i = 0; i < n; i++) ops.push_back(steps[i].opcode);
        EXPECT_EQ(ops, k.ops) << k.key;
    }

    const std::string lines = DebugLinesOf([] {
        StartDataRecipe(500, kRecipeOpen, nullptr);
        AddDataRecipeStep(kRecipeCall, 100, 0, 0);
        AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
    });
    EXPECT_EQ(lines.find("Multiple procs for ddo 0x64"), lines.rfind("Multiple procs"));
    EXPECT_NE(lines.find("Multiple procs for ddo 0x64"), std::string::npos);
    int32 words[4] = {};
    EXPECT_EQ(RunDataRecipe(DataManagerList(500, &n), reinterpret_cast<UPtr>(words), reinterpret_cast<UPtr>(words)),
              mgNoErr);
    EXPECT_EQ(std::vector<int32>(words, words + 4), (std::vector<int32>{0, 2, 0, 0})) << "the later list ran";
    EXPECT_EQ(run.End(), mgNoErr);
}

// A run of hundreds of lists: seeded random keys (many recorded more than
// once), lists of random lengths and calls of keys recorded before. Each
// key answers with its last list and exactly its steps, a call step takes
// the list its key has when the step is added (the open list itself, for
// its own key), and every call of a key
// with several lists writes one debug line for each list but one.
TEST(DataRecipes, ManyListsAnswerByTheirKeysLastList) {
    std::mt19937 rng(9151);
    ManagerRun run;
    std::map<int32, std::vector<DataRecipeStep>> last;
    std::map<int32, int32> lists;
    size_t multiple = 0;
    const std::string lines = DebugLinesOf([&] {
        for (int32 l = 0; l < 600; l++) {
            const int32 key = 4 * int32(1 + rng() % 300);
            StartDataRecipe(key, kRecipeOpen, nullptr);
            lists[key]++;
            std::vector<DataRecipeStep> steps;
            const int32 n = int32(rng() % 40);
            for (int32 i = 0; i < n; i++) {
                if (!last.empty() && rng() % 4 == 0) {
                    auto called = last.begin();
                    std::advance(called, rng() % last.size());
                    AddDataRecipeStep(kRecipeCall, called->first, 0, 0);
                    int32 count = 0;
                    const DataRecipeStep *now = DataManagerList(called->first, &count);
                    int32 open = 0;
                    const DataRecipeStep *recorded = DataManagerList(key, &open);
                    ASSERT_EQ(open, i + 1);
                    EXPECT_EQ(*reinterpret_cast<UHandle>(recorded[i].a), reinterpret_cast<const uint8 *>(now));
                    multiple += size_t(lists[called->first] - 1);
                    steps.push_back(recorded[i]);
                    continue;
                }
                const DataRecipeStep step = S(kRecipeStoreI32, intptr_t(rng()), 0, 0);
                AddDataRecipeStep(step.opcode, step.a, step.b, step.c);
                steps.push_back(step);
            }
            AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
            steps.push_back(S(kRecipeEnd));
            last[key] = steps;
        }
    });
    for (const auto &[key, steps] : last) {
        SCOPED_TRACE(key);
        int32 n = 0;
        const DataRecipeStep *got = DataManagerList(key, &n);
        ASSERT_EQ(n, int32(steps.size()));
        for (int32 i = 0; i < n; i++) {
            EXPECT_EQ(got[i].opcode, steps[size_t(i)].opcode);
            EXPECT_EQ(got[i].a, steps[size_t(i)].a);
        }
    }
    int32 n = -1;
    EXPECT_EQ(DataManagerList(2, &n), nullptr) << "a key never recorded";
    EXPECT_EQ(n, 0);
    size_t found = 0;
    for (size_t at = lines.find("Multiple procs"); at != std::string::npos; at = lines.find("Multiple procs", at + 1))
        found++;
    EXPECT_EQ(found, multiple);
    EXPECT_EQ(run.End(), mgNoErr);
}

// The outermost list runs when it closes. An allocation that fails at any
// point of the recording leaves the rest unrecorded, nothing runs and the
// run answers 2; a run with nothing failing stores its value.
TEST(DataRecipes, AnAllocationFailureWhileRecordingRunsNothing) {
    int32 target = 0;
    auto record = [&] {
        StartDataRecipe(8, kRecipeOpen, nullptr);
        AddDataRecipeStep(kRecipeStoreI32, 42, 0, 0);
        AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
        StartOuterDataRecipe(4, 0, nullptr);
        AddDataRecipeStep(kRecipeAbsolute, P(&target), P(&target), 0);
        AddDataRecipeStep(kRecipeCall, 8, 0, 0);
        AddDataRecipeStep(kRecipeEnd, 0, 0, 0);
    };
    for (int32 nth = 1;; nth++) {
        SCOPED_TRACE(nth);
        ASSERT_LT(nth, 50);
        target = 0;
        ManagerRun run;
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
        record();
        const bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        if (!failed) {
            EXPECT_EQ(run.End(), mgNoErr);
            EXPECT_EQ(target, 42);
            break;
        }
        EXPECT_EQ(DataManagerError(), mgErrMemFull);
        EXPECT_EQ(run.End(), mgErrMemFull);
        EXPECT_EQ(target, 0) << "nothing ran";
    }
}

// A second run inside a run is refused, the first one going on.
TEST(DataRecipes, ANestedRunIsRefused) {
    ManagerRun run;
    AllocDefVI v;
    const AllocDefVI::Control c = v.Controller(kClassNumeric, "i32");
    EXPECT_TRUE(AssertsIn("datarecipe", [&] { EXPECT_EQ(InvokeDataManager(v.p.heap, c.ddo), mgErrArg); }));
    EXPECT_TRUE(AssertsIn("datarecipe", [&] { EXPECT_EQ(DataManagerBeginRun(), mgErrArg); }));
    StartDataRecipe(4, kRecipeEmpty, nullptr);
    int32 n = 0;
    EXPECT_NE(DataManagerList(4, &n), nullptr) << "the first run still records";
    EXPECT_EQ(run.End(), mgNoErr);
}

// ---- Transactions ----

TEST(TransactInfo, TheTableGrowsAndAnswersLookups) {
    AllocDefVI v;
    ObjHeap heap = v.p.heap;
    ObjHeap other = reinterpret_cast<ObjHeap>(intptr_t(0x1000));
    for (int32 i = 0; i < 130; i++)
        ASSERT_EQ(TransactInfo(heap, 1000 + i, other, 2000 + i, i == 64 ? int32(0x80000014u) : 4), mgNoErr);
    EXPECT_EQ(DataManagerTransactCount(), 130);
    struct Case {
        int32 object;
        int32 found, source, flags;
    } cases[] = {{1000, 1, 2000, 4}, {1064, 1, 2064, 0x14}, {1129, 1, 2129, 4}, {999, 0, 0, kTransactNone}};
    for (const Case &c : cases) {
        ObjHeap srcHeap = heap;
        int32 src = -1, second = -1, flags = -1;
        EXPECT_EQ(GetTransactInfo(heap, c.object, &srcHeap, &src, &second, &flags), c.found) << c.object;
        EXPECT_EQ(srcHeap, c.found ? other : nullptr);
        EXPECT_EQ(src, c.source);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(flags, c.flags);
    }
    DisposeTransactInfo(nullptr);
    EXPECT_EQ(DataManagerTransactCount(), 130) << "another VI's table stays";
    DisposeTransactInfo(v.vi);
    EXPECT_EQ(DataManagerTransactCount(), 0);
}

// A VI that is running records no copies; a table that cannot grow is
// freed, its VI told so through the data manager's error.
TEST(TransactInfo, RunningVIsAndGrowthFailures) {
    AllocDefVI v;
    VISetStateWord(v.vi, 2);
    EXPECT_EQ(TransactInfo(v.p.heap, 10, v.p.heap, 20, 4), mgNoErr);
    EXPECT_EQ(DataManagerTransactCount(), 0);
    VISetStateWord(v.vi, 0);
    for (int32 i = 0; i < 64; i++) ASSERT_EQ(TransactInfo(v.p.heap, 10 + i, v.p.heap, 20, 4), mgNoErr);
    ManagerRun run;
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(TransactInfo(v.p.heap, 99, v.p.heap, 20, 4), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(DataManagerTransactCount(), 0);
    EXPECT_EQ(run.End(), mgErrMemFull);
}

// ---- Realloc methods ----

// A panel over a VI's data space whose controls get their areas as the
// loader's layout would give them.
struct ReallocPanel : AllocDefVI {
    ReallocPanel() { HeapSetShownDS(reinterpret_cast<UHandle>(p.heap), dsh); }
    // The address of a controller's operate value (which 0) or default
    // value (1).
    UPtr Value(const Control &c, int32 which) {
        return static_cast<UPtr>(oDataPtr(p.heap, c.dco, c.ddo, which, nullptr));
    }
    template <typename T>
    T Get(const Control &c, int32 which) {
        T v;
        std::memcpy(&v, Value(c, which), sizeof v);
        return v;
    }
    template <typename T>
    void Set(const Control &c, int32 which, T v) {
        std::memcpy(Value(c, which), &v, sizeof v);
    }
    UPtr Private(int32 object, int32 at) { return PrivateDataPtr(reinterpret_cast<UHandle>(p.heap), Word(object, at)); }
    // A control laid out, then a copy of it: marked new, recorded as made
    // from it with the flags.
    Control Laid(DpID cls, const std::string &type) {
        Control c = Controller(cls, type);
        EXPECT_EQ(DoAllocDef(p.heap, c.dco), 0);
        return c;
    }
    Control CopyOf(const Control &from, DpID cls, const std::string &type, int32 flags = kTransactCopied) {
        Control c = Controller(cls, type);
        SetObjFlag(p.heap, c.dco, kFPObjAdopted);
        EXPECT_EQ(TransactInfo(p.heap, c.ddo, p.heap, from.ddo, flags), mgNoErr);
        return c;
    }
    ~ReallocPanel() { DisposeTransactInfo(vi); }
};

// The copied numeric takes the source's operate and default values (its
// default as both with flags 0x14) and its minimum, maximum and increment.
TEST(Realloc, ACopiedNumericTakesItsValuesAndLimits) {
    for (int32 flags : {kTransactCopied, kTransactCopied | kTransactDefaultIsOperate}) {
        SCOPED_TRACE(flags);
        ReallocPanel v;
        const AllocDefVI::Control from = v.Laid(kClassNumeric, "dbl");
        v.Set<double>(from, 0, 2.5);
        v.Set<double>(from, 1, 7.5);
        const double limits[3] = {1, 9, 0.5};
        std::memcpy(v.Private(from.ddo, kNumValueAt), limits, sizeof limits);
        const AllocDefVI::Control copy = v.CopyOf(from, kClassNumeric, "dbl", flags);
        EXPECT_EQ(InvokeDataManager(v.p.heap, copy.ddo), mgNoErr);
        EXPECT_EQ(v.Get<double>(copy, 0), flags == kTransactCopied ? 2.5 : 7.5);
        EXPECT_EQ(v.Get<double>(copy, 1), 7.5);
        double got[3];
        std::memcpy(got, v.Private(copy.ddo, kNumValueAt), sizeof got);
        EXPECT_EQ(std::vector<double>(got, got + 3), std::vector<double>(limits, limits + 3));
        EXPECT_EQ(v.Get<double>(from, 0), 2.5) << "the source keeps its value";
        EXPECT_FALSE(ObjAt(v.p.heap, copy.dco)->flags & kFPObjAdopted) << "the mark is used up";
    }
}

// A new control with no source gets its type's defaults (a string's text is
// freed, not lost); an unmarked controller keeps its values, as a panel
// whose data is preserved across a format change does.
TEST(Realloc, ControlsWithoutASource) {
    ReallocPanel v;
    const AllocDefVI::Control marked = v.Laid(kClassString, "string");
    const AllocDefVI::Control kept = v.Laid(kClassNumeric, "i32");
    for (int32 which : {0, 1}) TypedSet(v.Value(marked, which), "text");
    v.Set<int32>(kept, 0, 12);
    SetObjFlag(v.p.heap, marked.dco, kFPObjAdopted);
    EXPECT_EQ(InvokeDataManager(v.p.heap, v.p.root), mgNoErr);
    for (int32 which : {0, 1}) EXPECT_EQ(Str(LoadHandleSlot(v.Value(marked, which))), "") << which;
    EXPECT_EQ(v.Get<int32>(kept, 0), 12);
}

// A copied cluster carries its value; its elements, copied without records
// of their own, record nothing, so its private list is empty.
TEST(Realloc, AClusterWhoseElementsRecordNothing) {
    ReallocPanel v;
    auto cluster = [&](bool copy, const AllocDefVI::Control *from) {
        AllocDefVI::Control c = copy ? v.CopyOf(*from, kClassCluster, "{dbl, i32}") : v.Controller(kClassCluster, "{dbl, i32}");
        int32 elements = v.p.List({});
        for (const char *type : {"dbl", "i32"}) {
            const int32 e = v.p.New(kClassNumeric);
            ObjAt<DDORec>(v.p.heap, e)->typeID = v.Type(type);
            v.p.SetOwner(e, c.ddo);
            EXPECT_EQ(ObjListInsert(v.p.heap, &elements, e, 0x7FFFFFFF), mgNoErr);
        }
        ObjAt<ClusterRec>(v.p.heap, c.ddo)->elements = elements;
        return c;
    };
    const AllocDefVI::Control from = cluster(false, nullptr);
    ASSERT_EQ(DoAllocDef(v.p.heap, from.dco), 0);
    const double d = 2.5;
    const int32 i = 7;
    std::memcpy(v.Value(from, 0), &d, 8);
    std::memcpy(v.Value(from, 0) + 8, &i, 4);
    const AllocDefVI::Control copy = cluster(true, &from);
    ASSERT_EQ(DoAllocDef(v.p.heap, copy.dco), 0);
    {
        ManagerRun run;
        EXPECT_EQ(oRealloc(v.p.heap, copy.ddo, 0), 1);
        int32 n = 0;
        const DataRecipeStep *list = DataManagerList(copy.ddo, &n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(list[0].opcode, kRecipeEnd);
    }
    SetObjFlag(v.p.heap, copy.dco, kFPObjAdopted);
    EXPECT_EQ(InvokeDataManager(v.p.heap, copy.dco), mgNoErr);
    EXPECT_EQ(v.Get<double>(copy, 0), 2.5);
    int32 got = 0;
    std::memcpy(&got, v.Value(copy, 0) + 8, 4);
    EXPECT_EQ(got, 7);
}

// A type definition's values come from its inner control's lists.
TEST(Realloc, ATypeDefinitionsInnerControl) {
    ReallocPanel v;
    auto typeDef = [&](AllocDefVI::Control c) {
        const int32 inner = v.p.Part(c.ddo, kClassNumeric, kPartTypeDefInner);
        ObjAt<DDORec>(v.p.heap, inner)->typeID = v.Type("dbl");
        return std::pair{c, inner};
    };
    const auto [from, fromInner] = typeDef(v.Controller(kClassTypeDef, "dbl"));
    ASSERT_EQ(DoAllocDef(v.p.heap, from.dco), 0);
    v.Set<double>(from, 0, 4.25);
    v.Set<double>(from, 1, -1.0);
    const auto [copy, copyInner] = typeDef(v.CopyOf(from, kClassTypeDef, "dbl"));
    ASSERT_EQ(TransactInfo(v.p.heap, copyInner, v.p.heap, fromInner, kTransactCopied), mgNoErr);
    EXPECT_EQ(InvokeDataManager(v.p.heap, copy.dco), mgNoErr);
    EXPECT_EQ(v.Get<double>(copy, 0), 4.25);
    EXPECT_EQ(v.Get<double>(copy, 1), -1.0);
    EXPECT_FALSE(ObjAt(v.p.heap, copy.ddo)->flags & 0x200000) << "the inner control's sign is used up";
}

// A copied array takes its index state (each of the three vectors) and its
// default element along with its value.
TEST(Realloc, AnArraysIndexStateAndElement) {
    ReallocPanel v;
    auto array = [&](AllocDefVI::Control c) {
        const int32 e = v.p.New(kClassNumeric);
        ObjAt<DDORec>(v.p.heap, e)->typeID = v.Type("dbl");
        v.p.SetOwner(e, c.ddo);
        ObjAt<ArrayRec>(v.p.heap, c.ddo)->element = e;
        return std::pair{c, e};
    };
    const auto [from, fromElement] = array(v.Controller(kClassArray, "[]dbl"));
    ASSERT_EQ(DoAllocDef(v.p.heap, from.dco), 0);
    TypedPanelFree(v.Value(from, 0));
    UHandle values = DSNewHClr(24);
    std::memcpy(*values, "\x02\x00\x00\x00", 4);
    const double two[2] = {1.5, 2.5};
    std::memcpy(*values + 8, two, 16);
    StoreHandleSlot(v.Value(from, 0), values);
    UPtr priv = v.Private(from.ddo, kArrayValueAt);
    for (int32 k = 0; k < 3; k++) {
        UHandle vec = LoadHandleSlot(priv + 4 * k);
        ASSERT_NE(vec, nullptr);
        const int32 word = 10 * (k + 1);
        std::memcpy(*vec + 4, &word, 4);
    }
    const double def = 6.5;
    std::memcpy(const_cast<void *>(ArrayPrivateDefault(v.p.heap, from.ddo)), &def, 8);

    const auto [copy, copyElement] = array(v.CopyOf(from, kClassArray, "[]dbl"));
    ASSERT_EQ(TransactInfo(v.p.heap, copyElement, v.p.heap, fromElement, kTransactCopied), mgNoErr);
    EXPECT_EQ(InvokeDataManager(v.p.heap, copy.dco), mgNoErr);
    EXPECT_EQ(Doubles(LoadHandleSlot(v.Value(copy, 0))), (std::vector<double>{1.5, 2.5}));
    UPtr copied = v.Private(copy.ddo, kArrayValueAt);
    for (int32 k = 0; k < 3; k++) {
        UHandle vec = LoadHandleSlot(copied + 4 * k);
        ASSERT_NE(vec, nullptr);
        int32 word = 0;
        std::memcpy(&word, *vec + 4, 4);
        EXPECT_EQ(word, 10 * (k + 1)) << k;
        EXPECT_NE(vec, LoadHandleSlot(v.Private(from.ddo, kArrayValueAt) + 4 * k)) << "a vector of its own";
    }
    double got = 0;
    std::memcpy(&got, ArrayPrivateDefault(v.p.heap, copy.ddo), 8);
    EXPECT_EQ(got, 6.5);
}

// A listbox's state and a table's record and element value go over.
TEST(Realloc, AListboxsAndATablesState) {
    ReallocPanel v;
    const AllocDefVI::Control from = v.Laid(kClassListbox, "i32");
    const int16 state[2] = {3, 2};
    std::memcpy(v.Private(from.ddo, kListboxValueAt), state, 4);
    const AllocDefVI::Control copy = v.CopyOf(from, kClassListbox, "i32");
    EXPECT_EQ(InvokeDataManager(v.p.heap, copy.dco), mgNoErr);
    int16 got[2] = {};
    std::memcpy(got, v.Private(copy.ddo, kListboxValueAt), 4);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[1], 2);

    // Tables lay out no entry of their own yet: the test gives each one in
    // the spare block of the data space and runs the table's own list.
    const Bytes record = TD("{i32x8, u32, []stringx2, i32x2, []{i32x2, u32, i32x7}, string}");
    const Bytes str = TD("string");
    const AllocDefVI::Control table = v.Controller(kClassTable, "[,]string");
    const AllocDefVI::Control tableCopy = v.CopyOf(table, kClassTable, "[,]string");
    const int32 at[2] = {kHeader + 64, kHeader + 256};
    v.p.SetWord(table.ddo, kTableValueAt, at[0]);
    v.p.SetWord(tableCopy.ddo, kTableValueAt, at[1]);
    const int32 rows = 4;
    std::memcpy(*v.dsh + at[0], &rows, 4);
    TypedSet(*v.dsh + AlignDatum(str.data(), at[0] + 60), "cell");
    {
        ManagerRun run;
        EXPECT_EQ(oRealloc(v.p.heap, tableCopy.ddo, 0), 1);
        int32 n = 0;
        const DataRecipeStep *list = DataManagerList(tableCopy.ddo, &n);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(RunDataRecipe(list, nullptr, nullptr), mgNoErr);
    }
    int32 copiedRows = 0;
    std::memcpy(&copiedRows, *v.dsh + at[1], 4);
    EXPECT_EQ(copiedRows, 4);
    EXPECT_EQ(Str(LoadHandleSlot(*v.dsh + AlignDatum(str.data(), at[1] + 60))), "cell");
    for (int32 a : at) {
        DeflateData(record.data(), *v.dsh + a, *v.dsh + a + 60);
        UPtr e = *v.dsh + AlignDatum(str.data(), a + 60);
        DeflateData(str.data(), e, e + 4);
    }
}

// A copied chart takes its history: the counts, the write index and a
// buffer of its own with the source's rows. A copy whose history type
// differs (its ring holds other elements) starts empty, with a debug line.
TEST(Realloc, AChartsHistory) {
    struct Case {
        const char *copyHistory;
        bool copied;
    } cases[] = {{"{i32, i32, i32, [,]dbl}", true}, {"{i32, i32, i32, [,]sgl}", false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.copyHistory);
        ReallocPanel v;
        // Charts lay out no entries of their own in this layer: the test
        // appends them.
        auto chart = [&](bool copy, const AllocDefVI::Control *from, const Bytes &history) {
            AllocDefVI::Control c =
                copy ? v.CopyOf(*from, kClassGraph, "[]dbl") : v.Controller(kClassGraph, "[]dbl");
            ObjField<be16>(v.p.heap, c.ddo, kGraphKindAt) = 101;
            SetUpDSGlobals(v.vi);
            int32 td = 0;
            v.p.SetWord(c.ddo, kGraphValueAt, CreateDSEntry(gTDTable[41], &td, 0));
            v.p.SetWord(c.ddo, kGraphTypeAt, td);
            v.p.SetWord(c.ddo, kGraphThirdValueAt, CreateDSEntry(history.data(), &td, 0));
            v.p.SetWord(c.ddo, kGraphThirdTypeAt, td);
            ClearDSGlobals();
            return c;
        };
        const AllocDefVI::Control from = chart(false, nullptr, TD("{i32, i32, i32, [,]dbl}"));
        UPtr record = v.Private(from.ddo, kGraphThirdValueAt);
        const int32 counts[3] = {10, 4, 2};
        std::memcpy(record, counts, sizeof counts);
        const int32 sizes[2] = {4, 1};
        ASSERT_EQ(ArrayResize(dbl().data(), 2, record + 12, sizes), mgNoErr);
        const double rows[4] = {1, 2, 3, 4};
        std::memcpy(*LoadHandleSlot(v.Private(from.ddo, kGraphThirdValueAt) + 12) + 8, rows, sizeof rows);

        const AllocDefVI::Control copy = chart(true, &from, TD(k.copyHistory));
        std::string lines;
        {
            ManagerRun run;
            lines = DebugLinesOf([&] { EXPECT_EQ(oRealloc(v.p.heap, copy.ddo, 0), 1); });
            int32 n = 0;
            const DataRecipeStep *list = DataManagerList(copy.ddo, &n);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(RunDataRecipe(list, nullptr, nullptr), mgNoErr);
        }
        EXPECT_EQ(lines.find("history buf td changed, no copy") != std::string::npos, !k.copied) << lines;
        UPtr copied = v.Private(copy.ddo, kGraphThirdValueAt);
        int32 got[3];
        std::memcpy(got, copied, sizeof got);
        UHandle buffer = LoadHandleSlot(copied + 12);
        if (!k.copied) {
            EXPECT_EQ(std::vector<int32>(got, got + 3), (std::vector<int32>{0, 0, 0}));
            EXPECT_TRUE(!buffer || LoadI32(*buffer) == 0) << "no rows";
            continue;
        }
        EXPECT_EQ(std::vector<int32>(got, got + 3), (std::vector<int32>{10, 4, 2}));
        ASSERT_NE(buffer, nullptr);
        EXPECT_NE(buffer, LoadHandleSlot(v.Private(from.ddo, kGraphThirdValueAt) + 12)) << "a buffer of its own";
        double copiedRows[4];
        ASSERT_EQ(DSGetHandleSize(buffer), 8 + int32(sizeof copiedRows));
        std::memcpy(copiedRows, *buffer + 8, sizeof copiedRows);
        EXPECT_EQ(std::vector<double>(copiedRows, copiedRows + 4), std::vector<double>(rows, rows + 4));
    }
}

}  // namespace
