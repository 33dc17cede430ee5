// The clump-code tool: what it refuses, each named, and the code blocks it
// makes: header words, one slot per distinct outside target, the patch list,
// and code that runs once its slots are filled the way the engine fills them.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <map>
#include <set>

#include "tests/tools/tooltest.h"

using namespace tooltest;

namespace {

constexpr uint32 kTagX64c = 0x78363463;  // 'x64c'
constexpr uint32 kLayoutCode = 0x636f6465;  // 'code'
constexpr int32 kWakeUpRest = 1501;
constexpr int32 kInitCProcsHelper = 1697;

struct Block {
    std::vector<uint8> bytes;
    std::map<int32, uint32> slotOf;  // target -> slot offset, from the patch list
    std::string error;               // a broken layout rule, "" when none
};

// Reads a block's header and patch list, checking the rules the engine
// relies on: the tags, word 0 inside the block, every slot 8-aligned, wholly
// inside, zeroed and named once, the list itself inside and ended by 0.
Block ParseBlock(std::vector<uint8> bytes) {
    Block b;
    b.bytes = std::move(bytes);
    const std::vector<uint8> &v = b.bytes;
    if (v.size() < 24) return b.error = "shorter than a header", b;
    if (BE32(v, 4) != kTagX64c) return b.error = "platform tag", b;
    if (BE32(v, 20) != kLayoutCode) return b.error = "layout tag", b;
    if (BE32(v, 0) < 24 || BE32(v, 0) >= v.size()) return b.error = "word 0 outside the code", b;
    uint32 list = BE32(v, 8);
    if (list == 0) return b;
    for (size_t at = list;; at += 8) {
        if (at + 8 > v.size()) return b.error = "patch list runs off the block", b;
        uint32 offset = BE32(v, at);
        int32 target = int32(BE32(v, at + 4));
        if (offset == 0) break;
        if (offset % 8 || offset + 8 > v.size()) return b.error = "slot misplaced", b;
        for (int k = 0; k < 8; k++)
            if (v[offset + k]) return b.error = "slot not zero", b;
        if (b.slotOf.count(target)) return b.error = "target patched twice", b;
        for (auto [t, o] : b.slotOf)
            if (o == offset) return b.error = "slot shared by two targets", b;
        b.slotOf[target] = offset;
    }
    return b;
}

class ClumpCC : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fDir.path().empty()); }

    // Compiles source; returns the tool's exit status, its error text in
    // fError and the block in fBlock.
    int Compile(const std::string &source, std::vector<std::string> extra = {}) {
        std::string src = fDir / "clump.c";
        fOut = fDir / "clump.code";
        WriteFile(src, source);
        std::vector<std::string> args = {QB_CLUMPCC_PATH};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-o", fOut, src});
        int rc = RunTool(args, &fError);
        fBlock = ParseBlock(ReadFile(fOut));
        return rc;
    }

    TempDir fDir;
    std::string fOut, fError;
    Block fBlock;
};

// Each kind of source the tool refuses, with what the refusal names.
TEST_F(ClumpCC, RefusesWhatABlockCannotHoldNamingIt) {
    const std::string init = "void QBInitCodePtrs(DataSpace *ds) { (void)ds; }\n";
    struct Case {
        const char *what;
        std::string source;
        const char *message;
    } cases[] = {
        {"initialised data", "#include \"clump.h\"\nint gCount = 1;\n" + init +
                                 "int Get(void) { return gCount; }\n",
         "writable data in section .data"},
        {"zeroed data", "#include \"clump.h\"\nstatic int sCount;\nint Bump(void) { return ++sCount; }\n" + init,
         "writable data in section .bss"},
        {"a table of addresses",
         "#include \"clump.h\"\nstatic const char *const kNames[] = {\"a\", \"b\"};\n"
         "const char *Name(int i) { return kNames[i & 1]; }\n" + init,
         "writable data in section .data.rel.ro"},
        {"a 64-bit absolute address in read-only data",
         "#include \"clump.h\"\n__asm__(\".pushsection .rodata\\n.quad QBInitCodePtrs\\n.popsection\");\n" + init,
         "absolute relocation against symbol QBInitCodePtrs"},
        {"a 32-bit absolute address in code",
         "#include \"clump.h\"\nintptr_t Where(void) { intptr_t r; __asm__(\"movq $Where, %0\" : \"=r\"(r)); "
         "return r; }\n" + init,
         "absolute relocation against symbol Where"},
        {"an unknown outside routine",
         "#include \"clump.h\"\nextern void NoSuchRoutine(void);\n"
         "void QBInitCodePtrs(DataSpace *ds) { (void)ds; NoSuchRoutine(); }\n",
         "unknown name NoSuchRoutine"},
        {"an outside symbol taken directly, not through its slot",
         "extern char WakeUpRest[] __attribute__((visibility(\"hidden\")));\n"
         "void QBInitCodePtrs(void *ds) { *(char **)ds = WakeUpRest; }\n",
         "direct reference to outside symbol WakeUpRest"},
        {"no init-code-pointers routine", "#include \"clump.h\"\nint Nothing(void) { return 0; }\n",
         "QBInitCodePtrs is not defined"},
        {"a source that does not compile", "#include \"clump.h\"\nthis is not C\n", "the compiler failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(fDir / "clump.code");
        EXPECT_EQ(Compile(c.source), 1);
        EXPECT_NE(fError.find(c.message), std::string::npos) << fError;
        EXPECT_FALSE(std::filesystem::exists(fOut)) << "a refused source left a block";
    }
}

// A source that calls the run-time routines through its slots (twice, one
// slot), takes the three reserved engine addresses, calls an outside routine
// directly (through a jump stub), calls and takes the address of routines of
// its own through the slot form (resolved in place), and reads read-only data.
const char kGoodSource[] = R"(#include "clump.h"
extern void WakeUpRest(void) __attribute__((visibility("hidden")));
__attribute__((visibility("default"))) intptr_t Twice(intptr_t v) { return 2 * v; }
__attribute__((visibility("default"), noinline)) intptr_t Tail(intptr_t v) { return Twice(v + 1); }
static const int32_t kPrimes[4] = {3, 5, 7, 11};
void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    VINormalInitCProcsHelper(ds, 1);
    WakeUpRest();
    intptr_t *out = &QB_FIELD(intptr_t, ds, 0);
    out[0] = (intptr_t)&QBUISliceWord;
    out[1] = (intptr_t)QBRTTable;
    out[2] = (intptr_t)gQBInternals;
    out[3] = Tail(20);
    out[4] = (intptr_t)&Twice;
    out[5] = kPrimes[out[3] & 3];
    out[6] = QBLoadRelaxed(QBUISliceWord);
}
)";

std::vector<std::pair<void *, int32>> gHelperCalls;
int gWakeUps = 0;
extern "C" void FakeInitCProcsHelper(void *ds, int32 flag) { gHelperCalls.push_back({ds, flag}); }
extern "C" void FakeWakeUpRest() { gWakeUps++; }

TEST_F(ClumpCC, GoodSourceGivesAHeaderSlotsAndAPatchList) {
    ASSERT_EQ(Compile(kGoodSource), 0) << fError;
    ASSERT_EQ(fBlock.error, "");
    EXPECT_EQ(BE32(fBlock.bytes, 12), 0u);
    EXPECT_EQ(BE32(fBlock.bytes, 16), 0u);
    std::set<int32> targets;
    for (auto [t, o] : fBlock.slotOf) targets.insert(t);
    EXPECT_EQ(targets, (std::set<int32>{kInitCProcsHelper, kWakeUpRest, -2, -4, -6}));
}

// The block runs once loaded as the engine loads it: copied to pages of its
// own, each slot given its target's address, then made read+execute.
TEST_F(ClumpCC, BlockRunsWithItsSlotsFilled) {
    ASSERT_EQ(Compile(kGoodSource), 0) << fError;
    ASSERT_EQ(fBlock.error, "");
    size_t size = fBlock.bytes.size();
    void *mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    uint8 *code = static_cast<uint8 *>(mem);
    memcpy(code, fBlock.bytes.data(), size);

    int32 sliceWord = 1234;
    void *table[4] = {};
    intptr_t internals[6] = {};
    std::map<int32, void *> addresses = {{kInitCProcsHelper, reinterpret_cast<void *>(&FakeInitCProcsHelper)},
                                         {kWakeUpRest, reinterpret_cast<void *>(&FakeWakeUpRest)},
                                         {-2, &sliceWord},
                                         {-4, table},
                                         {-6, internals}};
    for (auto [target, offset] : fBlock.slotOf) memcpy(code + offset, &addresses.at(target), 8);
    ASSERT_EQ(mprotect(mem, size, PROT_READ | PROT_EXEC), 0);

    gHelperCalls.clear();
    gWakeUps = 0;
    intptr_t ds[8] = {};
    auto init = reinterpret_cast<void (*)(void *)>(code + BE32(fBlock.bytes, 0));
    init(ds);
    EXPECT_EQ(gHelperCalls, (std::vector<std::pair<void *, int32>>{{ds, 0}, {ds, 1}}));
    EXPECT_EQ(gWakeUps, 1);
    EXPECT_EQ(ds[0], reinterpret_cast<intptr_t>(&sliceWord));
    EXPECT_EQ(ds[1], reinterpret_cast<intptr_t>(table));
    EXPECT_EQ(ds[2], reinterpret_cast<intptr_t>(internals));
    EXPECT_EQ(ds[3], 42);
    // Twice's address is inside the code, and calling it works.
    ASSERT_GT(ds[4], reinterpret_cast<intptr_t>(code));
    ASSERT_LT(ds[4], reinterpret_cast<intptr_t>(code + size));
    EXPECT_EQ(reinterpret_cast<intptr_t (*)(intptr_t)>(ds[4])(21), 42);
    EXPECT_EQ(ds[5], 7);
    EXPECT_EQ(ds[6], 1234);
    munmap(mem, size);
}

// Names come from the slot list given with -m: alternatives of one line share
// a slot, absent lines name nothing, and a malformed list is refused.
TEST_F(ClumpCC, SlotListGivenOnTheCommandLine) {
    std::string map = fDir / "slots.txt";
    WriteFile(map, "# test slots\n5 MyRoutine|MyAlias\n\n6 absent\n");
    const std::string source =
        "extern void MyRoutine(void);\nextern void MyAlias(void);\n"
        "void QBInitCodePtrs(void *ds) { (void)ds; MyRoutine(); MyAlias(); }\n";
    ASSERT_EQ(Compile(source, {"-m", map}), 0) << fError;
    ASSERT_EQ(fBlock.error, "");
    EXPECT_EQ(fBlock.slotOf.size(), 1u);
    EXPECT_EQ(fBlock.slotOf.count(5), 1u);

    EXPECT_EQ(Compile("extern void absent(void);\nvoid QBInitCodePtrs(void *d) { (void)d; absent(); }\n",
                      {"-m", map}),
              1);
    EXPECT_NE(fError.find("unknown name absent"), std::string::npos) << fError;

    WriteFile(map, "5 MyRoutine\n1707 TooFar\n");
    EXPECT_EQ(Compile(source, {"-m", map}), 1);
    EXPECT_NE(fError.find("line 2"), std::string::npos) << fError;
}

// A block without outside references has no patch list (word 2 is 0).
TEST_F(ClumpCC, NoOutsideReferencesNoPatchList) {
    ASSERT_EQ(Compile("void QBInitCodePtrs(void *ds) { *(int *)ds = 7; }\n"), 0) << fError;
    ASSERT_EQ(fBlock.error, "");
    EXPECT_EQ(BE32(fBlock.bytes, 8), 0u);
    EXPECT_TRUE(fBlock.slotOf.empty());
}

}  // namespace
