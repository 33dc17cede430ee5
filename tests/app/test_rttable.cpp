// Tests of the run-time routine table the build assembles: every slot whose
// routine the program or the C library has holds it, under the program's
// own symbol where the C library's routine of the name is another one, and
// only absent slots and routines nobody has hold the absent stand-in, which
// asserts; code patched against the table reaches the routines, and a clump
// gets the C library's binary64 and the program's binary128 results through
// the math slots, the numeric primitives' results through theirs, and an
// array's dimensions changed through the array editor's slot.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "exec/codeblock.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/uconv.h"
#include "app/rttable.h"
#include "runtime/rtrecords.h"
#include "tests/app/tablelists.h"
#include "tests/exec/exectest.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);

namespace {

template <typename F>
QBRTProc Proc(F *f) {
    return reinterpret_cast<QBRTProc>(f);
}

std::vector<std::string> Alternatives(const std::string &names) {
    std::vector<std::string> out;
    std::istringstream in(names);
    for (std::string name; std::getline(in, name, '|');) out.push_back(name);
    return out;
}

}  // namespace

// Each named slot holds the program's routine of the first of its names
// that the program defines (with C linkage, since the table is C); failing
// that, the C library's routine of one of its names; and the stand-in only
// when neither has one. A routine the program defines with C++ linkage
// cannot be entered and fails the test.
TEST(RTTable, EverySlotWhoseRoutineExistsHoldsIt) {
    const tablelists::Lookup lookup(reinterpret_cast<const void *>(&QBRTTable));
    ASSERT_NE(lookup.program, nullptr);
    ASSERT_FALSE(lookup.defined.empty());
    ASSERT_FALSE(lookup.own.empty());
    const std::vector<std::string> lines = tablelists::ListLines(QB_RTSLOTS_PATH);
    ASSERT_EQ(int32(lines.size()), kQBRTSlots);
    int32 expected = 0, own = 0, clib = 0;
    for (const std::string &line : lines) {
        std::istringstream fields(line);
        int32 index;
        std::string names;
        ASSERT_TRUE(fields >> index >> names) << line;
        ASSERT_EQ(index, expected) << line;
        expected++;
        void *slot = reinterpret_cast<void *>(QBRTTable[index]);
        if (names == "absent") {
            EXPECT_EQ(QBRTTable[index], NonExistingQBRTError) << line;
            continue;
        }
        const std::vector<std::string> alternatives = Alternatives(names);
        void *system = nullptr;
        bool definedOtherwise = false;
        for (const std::string &name : alternatives) {
            if ((system = lookup.System(name))) break;
            definedOtherwise = definedOtherwise || lookup.SystemDefines(name);
        }
        if (system) {
            EXPECT_EQ(slot, system) << line;
            own++;
            continue;
        }
        EXPECT_FALSE(definedOtherwise) << line << ": the program defines the routine without C linkage";
        std::vector<void *> fromCLibrary;
        for (const std::string &name : alternatives)
            if (void *p = lookup.CLibrary(name)) fromCLibrary.push_back(p);
        if (fromCLibrary.empty()) {
            EXPECT_EQ(QBRTTable[index], NonExistingQBRTError) << line;
        } else {
            EXPECT_NE(std::find(fromCLibrary.begin(), fromCLibrary.end(), slot), fromCLibrary.end())
                << line << ": not the C library's routine";
            clib++;
        }
    }
    EXPECT_EQ(expected, kQBRTSlots);
    EXPECT_GT(own, 0);
    EXPECT_GT(clib, 0);
}

TEST(RTTable, RoutinesOfKnownSlots) {
    struct Case {
        int32 index;
        QBRTProc routine;
    };
    const Case cases[] = {
        {447, Proc(DBPrintf)},
        {595, Proc(__ftou)},
        {596, Proc(__dtou)},
        {597, Proc(_Q_utoq)},
        {598, Proc(_Q_qtou)},
        {547, Proc<double(double)>(sin)},
        {599, reinterpret_cast<QBRTProc>(dlsym(RTLD_DEFAULT, "isnan"))},
        {604, Proc<double(double)>(floor)},
        {607, Proc(fmodExt)},
        {608, Proc<double(double, int *)>(frexp)},
        {609, Proc<double(double, int)>(ldexp)},
        {611, Proc(ldexpExt)},
        {612, Proc<double(double, double *)>(modf)},
        {888, Proc(aint)},
        {889, Proc(aintl)},
        {890, Proc<double(double, double)>(remainder)},
        {891, Proc(remainderExt)},
        {769, Proc(EnQRunQ)},
        {773, Proc(Done)},
        {91, NonExistingQBRTError},
    };
    for (const Case &c : cases) EXPECT_EQ(QBRTTable[c.index], c.routine) << "slot " << c.index;
}

TEST(RTTable, PragmaBytes) {
    const std::pair<int32, uint8> cases[] = {{0, 0},    {773, 8},  {1601, 8}, {1602, 8}, {317, 6},
                                             {319, 5},  {626, 4},  {651, 4},  {1085, 4}, {1474, 9},
                                             {1482, 9}, {1475, 0}, {1706, 0}};
    for (auto [index, value] : cases) EXPECT_EQ(QBRTPrags[index], value) << "slot " << index;
}

TEST(RTTable, InstalledTableResolvesPatches) {
    const QBRTProc *saved = gAppRTTable;
    ShellInstallRTTable();
    EXPECT_EQ(gAppRTTable, QBRTTable);

    // Header, the slot at 24, the list {24, 769} at 32.
    std::vector<uint8> b(48, 0);
    auto put = [&b](size_t at, uint32 v) {
        for (int i = 0; i < 4; i++) b[at + i] = uint8(v >> (24 - 8 * i));
    };
    put(4, kCodePlatformTag);
    put(8, 32);
    put(20, kCodeLayoutTag);
    put(32, 24);
    put(36, 769);
    UHandle code = AZNewHandle(int32(b.size()));
    ASSERT_NE(code, nullptr);
    memcpy(*code, b.data(), b.size());
    {
        TestDataSpace t;
        ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
        EXPECT_EQ(VIGetFlags(t.vi), 0u);
        const uint8 *copy = CodeBlockCopy(code);
        ASSERT_NE(copy, nullptr);
        uintptr_t slot;
        memcpy(&slot, copy + 24, sizeof slot);
        EXPECT_EQ(slot, reinterpret_cast<uintptr_t>(EnQRunQ));
    }
    CodeBlockRelease(code);
    AZDisposeHandle(code);
    gAppRTTable = saved;
}

TEST(RTTableDeathTest, AbsentSlotAsserts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(QBRTTable[91](), "non existant Quarbit routine");
}

namespace {

// One case of tests/app/clumps/mathslots.c: a double operand and what the
// clump got for it, two extended operands and what it got for them.
struct MathCase {
    float64 x, sin, floor, aint;
    uint8 a[16], b[16], fmodl[16], remainderl[16], aintl[16];
};
static_assert(sizeof(MathCase) == 112 && offsetof(MathCase, a) == 32 && offsetof(MathCase, aintl) == 96);

constexpr int32 kMathCases = 12;

// The data behind the header, as the clump lays it out.
struct MathClumpData {
    QE clump;
    QE *table[2];
    int32 count;
    int32 spare;
    MathCase cases[kMathCases];
};
static_assert(offsetof(MathClumpData, table) == sizeof(QE) &&
              offsetof(MathClumpData, count) == sizeof(QE) + 16 &&
              offsetof(MathClumpData, cases) == sizeof(QE) + 24);

bool SameBits(float64 a, float64 b) { return memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(floatExt a, const uint8 *b) { return memcmp(&a, b, sizeof a) == 0; }

bool NoEvent() { return false; }

// Runs the clump of the code block at path once under the engine, through
// the installed run-time routine table: its data space has dataSize bytes
// behind the header, the clump's element at their start; fill writes the
// data before the run and check reads it after.
void RunClumpOnTable(const char *path, int32 dataSize, const std::function<void(uint8 *)> &fill,
                     const std::function<void(const uint8 *)> &check) {
    const QBRTProc *savedTable = gAppRTTable;
    ShellInstallRTTable();
    EngineHooks hooks{};
    hooks.eventAvail = NoEvent;
    EngineHooks savedHooks = EngineSetHooks(hooks);
    UHandle code = ReadClumpCode(path);
    ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
    const MgErr err = code ? InitExec() : mgNoErr;
    EXPECT_EQ(err, mgNoErr);
    if (code && !err) {
        TestDataSpace t(kVIKindStandard, 1, dataSize);
        uint8 *data = *t.dsh + sizeof(DataSpace);
        t.AddClump(0);
        fill(data);
        EXPECT_EQ(InitCode(code, t.dsh), mgNoErr);
        EXPECT_EQ(VIGetFlags(t.vi) & kVIFlagNotExecutable, 0u) << "the patch list failed";
        if (!(VIGetFlags(t.vi) & kVIFlagNotExecutable)) {
            CodeInitCodePtrsMsg(t.dsh);
            EnqPrEQ(gESysRQs[0], reinterpret_cast<QE *>(data));
            EXPECT_EQ(Exec(&gEC[0]), 0);
            check(*t.dsh + sizeof(DataSpace));
        }
        FinishExec();
    }
    DisposeClumpCode(code);
    EngineRestoreHooks(savedHooks);
    gAppRTTable = savedTable;
}

}  // namespace

// A clump made by the clump-code tool calls sin, floor and aint, and the
// extended fmodl, remainderl and aintl, through their slots of the installed
// table: its results are bit for bit those of the C library's binary64
// routines and of its binary128 ones (not of its 80-bit long double
// routines of the same names).
TEST(RTTable, ClumpCallsMathRoutinesThroughTheirSlots) {
    const floatExt tiny = ldexpExt(EOne, -100);  // beyond a double's precision
    const floatExt huge = ldexpExt(EOne, 16000);  // beyond a double's range
    struct { float64 x; floatExt a, b; } cases[kMathCases] = {
        {0.5, floatExt(7), floatExt(2)},
        {-2.5, -floatExt(7), floatExt(2)},
        {1e300, floatExt(5), -floatExt(2)},
        {-0.0, -EZero, floatExt(3)},
        {3.0, floatExt(3) + tiny, floatExt(2)},
        {-1e-310, huge, floatExt(3)},
        {1e22, huge + ldexpExt(EOne, 15950), huge / 3},
        {-7.999999999999999, floatExt(1e30) + floatExt(0.75), floatExt(1e30)},
        {__builtin_inf(), floatExt(5), __builtin_inff128()},
        {-__builtin_inf(), EOne, EZero},
        {__builtin_nan(""), __builtin_inff128(), EOne},
        {0x1p52 + 0.5, -floatExt(2.5) - tiny, floatExt(0.5)},
    };
    auto fill = [&cases](uint8 *data) {
        MathClumpData *d = reinterpret_cast<MathClumpData *>(data);
        d->count = kMathCases;
        for (int32 i = 0; i < kMathCases; i++) {
            d->cases[i].x = cases[i].x;
            StoreExt(d->cases[i].a, cases[i].a);
            StoreExt(d->cases[i].b, cases[i].b);
        }
    };
    auto check = [&cases](const uint8 *data) {
        const MathClumpData *d = reinterpret_cast<const MathClumpData *>(data);
        for (int32 i = 0; i < kMathCases; i++) {
            const MathCase &got = d->cases[i];
            const float64 x = cases[i].x;
            const floatExt a = cases[i].a, b = cases[i].b;
            SCOPED_TRACE(i);
            EXPECT_TRUE(SameBits(got.sin, sin(x))) << got.sin;
            EXPECT_TRUE(SameBits(got.floor, floor(x))) << got.floor;
            EXPECT_TRUE(SameBits(got.aint, trunc(x))) << got.aint;
            EXPECT_TRUE(SameBits(fmodf128(a, b), got.fmodl));
            EXPECT_TRUE(SameBits(remainderf128(a, b), got.remainderl));
            EXPECT_TRUE(SameBits(truncf128(a), got.aintl));
        }
    };
    RunClumpOnTable(QB_MATHSLOTS_CODE, int32(sizeof(MathClumpData)), fill, check);
}

namespace {

// One case of tests/app/clumps/numslots.c: two double operands and what the
// numeric primitives gave for them, two extended operands and their quotient.
struct NumCase {
    float64 a, b, add, quotient, remainder, max, min;
    int32 lt, spare;
    uint8 xa[16], xb[16], xdiv[16];
};
static_assert(sizeof(NumCase) == 112 && offsetof(NumCase, lt) == 56 && offsetof(NumCase, xa) == 64 &&
              offsetof(NumCase, xdiv) == 96);

constexpr int32 kNumCases = 5;

struct NumClumpData {
    QE clump;
    QE *table[2];
    int32 count;
    int32 spare;
    NumCase cases[kNumCases];
};
static_assert(offsetof(NumClumpData, cases) == sizeof(QE) + 24);

// Both NaN, or the same bits.
bool SameOrNaN(float64 got, float64 want) { return got != got ? want != want : SameBits(got, want); }

}  // namespace

// A clump calls numeric primitives through their patch slots with operands
// and results in its data space (the extended ones 8-aligned): sums,
// quotient and remainder, maximum and minimum, a comparison and an extended
// quotient, signed zeros and NaNs included.
TEST(RTTable, ClumpCallsNumericPrimitivesThroughTheirSlots) {
    const float64 inf = __builtin_inf(), nan = __builtin_nan("");
    const struct {
        float64 a, b, add, quotient, remainder, max, min;
        int32 lt;
        floatExt xa, xb, xdiv;
    } cases[kNumCases] = {
        {7.5, 2, 9.5, 3, 1.5, 7.5, 2, 0, EOne, floatExt(3),
         ExtFromBits(0x3FFD555555555555ull, 0x5555555555555555ull)},
        {-7, 2, -5, -4, 1, 2, -7, 1, floatExt(2), floatExt(3),
         ExtFromBits(0x3FFE555555555555ull, 0x5555555555555555ull)},
        {1, nan, nan, nan, nan, nan, nan, 0, ExtFromBits(0, 1), floatExt(2), EZero},
        {1, 0, 1, inf, nan, 1, 0, 0, EOne, -EZero, -__builtin_inff128()},
        {-0.0, 0.0, 0.0, nan, nan, -0.0, -0.0, 0, -floatExt(6), floatExt(4), -floatExt(1.5)},
    };
    auto fill = [&cases](uint8 *data) {
        NumClumpData *d = reinterpret_cast<NumClumpData *>(data);
        d->count = kNumCases;
        for (int32 i = 0; i < kNumCases; i++) {
            d->cases[i].a = cases[i].a;
            d->cases[i].b = cases[i].b;
            StoreExt(d->cases[i].xa, cases[i].xa);
            StoreExt(d->cases[i].xb, cases[i].xb);
        }
    };
    auto check = [&cases](const uint8 *data) {
        const NumClumpData *d = reinterpret_cast<const NumClumpData *>(data);
        for (int32 i = 0; i < kNumCases; i++) {
            const NumCase &got = d->cases[i];
            SCOPED_TRACE(i);
            EXPECT_TRUE(SameOrNaN(got.add, cases[i].add)) << got.add;
            EXPECT_TRUE(SameOrNaN(got.quotient, cases[i].quotient)) << got.quotient;
            EXPECT_TRUE(SameOrNaN(got.remainder, cases[i].remainder)) << got.remainder;
            EXPECT_TRUE(SameOrNaN(got.max, cases[i].max)) << got.max;
            EXPECT_TRUE(SameOrNaN(got.min, cases[i].min)) << got.min;
            EXPECT_EQ(got.lt, cases[i].lt);
            EXPECT_TRUE(SameBits(cases[i].xdiv, got.xdiv));
        }
    };
    RunClumpOnTable(QB_NUMSLOTS_CODE, int32(sizeof(NumClumpData)), fill, check);
}

namespace {

// The data of tests/app/clumps/fmtslots.c.
struct FmtClumpData {
    QE clump;
    QE *table[2];
    const uint8 *tds[3];
    HandleSlot format, initial, result;
    int32 err, concatErr;
    int32 i;
    float64 d;
    HandleSlot s;
    uint32 spare;
    uint8 args[offsetof(FormatArgList, arg) + 3 * sizeof(FormatArg)];
};
static_assert(offsetof(FmtClumpData, format) == sizeof(QE) + 40 && offsetof(FmtClumpData, d) == sizeof(QE) + 64 &&
              offsetof(FmtClumpData, args) == sizeof(QE) + 80);

UHandle NewText(const std::string &s) {
    UHandle h = DSNewHandle(int32(4 + s.size()));
    EXPECT_NE(h, nullptr);
    reinterpret_cast<LStrPtr>(*h)->cnt = int32(s.size());
    memcpy(reinterpret_cast<LStrPtr>(*h)->str, s.data(), s.size());
    return h;
}

std::string TextOf(UHandle h) {
    LStrPtr l = reinterpret_cast<LStrPtr>(*h);
    return std::string(reinterpret_cast<const char *>(l->str), size_t(l->cnt));
}

}  // namespace

// A clump lays out a value list in its data space and calls the format node
// and the single-value format step through their patch slots; the records'
// layout comes from the generated header, so the clump and the library read
// the same offsets.
TEST(RTTable, ClumpFormatsThroughTheFormatSlots) {
    const Bytes i32 = TD("i32"), dbl = TD("dbl"), str = TD("string");
    auto fill = [&](uint8 *data) {
        FmtClumpData *d = reinterpret_cast<FmtClumpData *>(data);
        d->tds[0] = i32.data();
        d->tds[1] = dbl.data();
        d->tds[2] = str.data();
        d->format = NewText("%d|%.2f|%s|");
        d->initial = NewText("<");
        d->result = NewText("");
        d->s = NewText("str");
        d->i = 7;
        d->d = 2.5;
        d->err = d->concatErr = -1;
    };
    auto check = [](const uint8 *data) {
        const FmtClumpData *d = reinterpret_cast<const FmtClumpData *>(data);
        EXPECT_EQ(d->err, 0);
        EXPECT_EQ(d->concatErr, 0);
        EXPECT_EQ(TextOf(d->result), "<7|2.50|str|2.500000");
        for (UHandle h : {d->format.get(), d->initial.get(), d->result.get(), d->s.get()}) DSDisposeHandle(h);
    };
    RunClumpOnTable(QB_FMTSLOTS_CODE, int32(sizeof(FmtClumpData)), fill, check);
}

namespace {

// The data of tests/app/clumps/arrayslots.c.
struct ArrayStep {
    int32 oldDims, newDims, err;
};
struct ArrayClumpData {
    QE clump;
    QE *table[2];
    UHandle tdh;
    UHandle h;
    int32 tdOffset;
    int32 count;
    ArrayStep steps[4];
};
static_assert(offsetof(ArrayClumpData, tdh) == sizeof(QE) + 16 && offsetof(ArrayClumpData, steps) == sizeof(QE) + 40 &&
              sizeof(ArrayStep) == 12);

}  // namespace

// A clump changes the dimensions of an array of four i32 through the slot of
// the handle-and-offset form: to 2, back to 1, to 3, and a count of 0 that
// is refused; the elements stay in place behind the sizes.
TEST(RTTable, ClumpChangesArrayDimensionsThroughItsSlot) {
    const Bytes td = TD("[]i32");
    constexpr int32 kEltAt = 2 + 6 + 4;  // behind two spare bytes and the array's head and size
    UHandle tdh = DSNewHClr(2 + int32(td.size()));
    UHandle h = DSNewHClr(4 + 16);
    ASSERT_NE(tdh, nullptr);
    ASSERT_NE(h, nullptr);
    memcpy(*tdh + 2, td.data(), td.size());
    const int32 start[5] = {4, 10, 20, 30, 40};
    memcpy(*h, start, sizeof start);
    const ArrayStep steps[4] = {{1, 2, -1}, {2, 1, -1}, {1, 3, -1}, {0, 1, -1}};
    auto fill = [&](uint8 *data) {
        ArrayClumpData *d = reinterpret_cast<ArrayClumpData *>(data);
        d->tdh = tdh;
        d->h = h;
        d->tdOffset = kEltAt;
        d->count = 4;
        memcpy(d->steps, steps, sizeof steps);
    };
    auto check = [&](const uint8 *data) {
        const ArrayClumpData *d = reinterpret_cast<const ArrayClumpData *>(data);
        EXPECT_EQ(d->steps[0].err, 0);
        EXPECT_EQ(d->steps[1].err, 0);
        EXPECT_EQ(d->steps[2].err, 0);
        EXPECT_EQ(d->steps[3].err, 2);
    };
    RunClumpOnTable(QB_ARRAYSLOTS_CODE, int32(sizeof(ArrayClumpData)), fill, check);
    ASSERT_EQ(DSGetHandleSize(h), 12 + 16);
    int32 got[7];
    memcpy(got, *h, sizeof got);
    EXPECT_EQ(std::vector<int32>(got, got + 7), (std::vector<int32>{1, 1, 4, 10, 20, 30, 40}));
    DSDisposeHandle(h);
    DSDisposeHandle(tdh);
}
