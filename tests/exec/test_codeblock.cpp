// Tests of code blocks: the platform check, the executable copy with its
// patch list applied against a run-time routine table of the test's own, the
// report of bad blocks and lists, and failures of the executable arena.
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exec/codeblock.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "platform/qbcodemem.h"
#include "platform/qbhooks.h"
#include "tests/exec/exectest.h"

// Most tests here build a block image in memory, put it into a handle through the fixture and load
// it into a data space with InitCode. They then compare the executable copy, the slots patched in
// it, the VI's flags, the captured alerts and gCodeErrWord with what the block's header and patch
// list call for. The routine table, the alert hook and the arena's system calls are global state,
// which the fixture or a test replaces and TearDown puts back. PlatformCheck loads nothing and
// looks only at header words.
QB_PLATFORM_TESTS(complete);

namespace {

// ---- A routine table of the test's own, and the alerts shown ----

DataSpace *gCalledWith = nullptr;
// Its address is the value expected in a patched slot, and a call through the copy leaves behind
// the data space it was given.
void RecordCall(DataSpace *ds) { gCalledWith = ds; }

std::vector<std::string> gAlerts;
// The message carries its length in byte 0, so the text starts one byte further on. It is copied,
// so the tests can compare it after the load has returned.
ConstPStr CaptureAlert(ConstPStr message, int32) {
    gAlerts.emplace_back(reinterpret_cast<const char *>(message + 1), message[0]);
    return message;
}

constexpr int32 kEnQRunQIndex = 769;

class CodeBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.Set(kEnQRunQIndex, RecordCall);
        PlatformHooks hooks{};
        hooks.alert = CaptureAlert;
        fSavedHooks = PlatformSetHooks(hooks);
        gAlerts.clear();
        gCodeErrWord = 0;
        gCalledWith = nullptr;
    }
    // Runs after the test's local data spaces are gone, and also after a failed ASSERT. Resetting
    // gCodeMemSys here keeps a replaced mmap or mprotect from failing the loads of later tests.
    void TearDown() override {
        for (UHandle h : fHandles) DisposeClumpCode(h);
        PlatformRestoreHooks(fSavedHooks);
        gCodeMemSys = kDefaultCodeMemSys;
    }

    // A code handle holding bytes; released and disposed of after the test.
    UHandle Code(const std::vector<uint8> &bytes) {
        UHandle h = AZNewHandle(int32(bytes.size()));
        EXPECT_NE(h, nullptr);
        if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
        fHandles.push_back(h);
        return h;
    }

    TestRTTable fTable;
    PlatformHooks fSavedHooks{};
    std::vector<UHandle> fHandles;
};

// Stores v high byte first, whatever the host's order: 0x44 becomes 00 00 00 44. The vector grows
// with zeros when the word ends past it, so a caller that needs an exact size must cut it back
// afterwards.
void PutWord(std::vector<uint8> &b, size_t at, uint32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    b[at] = uint8(v >> 24);
    b[at + 1] = uint8(v >> 16);
    b[at + 2] = uint8(v >> 8);
    b[at + 3] = uint8(v);
}

// Reads in host order, unlike PutWord, because a patched slot holds a native 8-byte pointer.
uint64 SlotValue(const uint8 *block, size_t at) {
    uint64 v;
    memcpy(&v, block + at, 8);
    return v;
}

// A block of size bytes with the header of this platform: word 0 and word 2
// as given, the entries at listAt (an offset of 0 ends the list).
struct Ref {
    // Byte offset, from the start of the block, of the 8-byte slot to patch.
    uint32 offset;
    // From 0 up it picks an entry of the routine table, below kQBRTSlots; -2, -4 and -6 pick
    // addresses of the engine's own, and other negative values are refused.
    int32 index;
};
std::vector<uint8> Block(size_t size, uint32 initAt, uint32 listAt, const std::vector<Ref> &refs) {
    std::vector<uint8> b(size, 0);
    PutWord(b, 0, initAt);
    PutWord(b, 4, kCodePlatformTag);
    PutWord(b, 8, listAt);
    PutWord(b, 20, kCodeLayoutTag);
    size_t at = listAt;
    for (const Ref &r : refs) {
        // An entry takes 8 bytes but the terminator only 4, having no index. With the list at 48,
        // one entry fills 48 to 55 and the terminator 56 to 59.
        PutWord(b, at, r.offset);
        if (r.offset) PutWord(b, at + 4, uint32(r.index));
        at += r.offset ? 8 : 4;
    }
    // PutWord may have grown the block past size; whatever part of the list lies beyond is
    // dropped.
    b.resize(size);
    return b;
}

// The permissions ("r-xp") of the mapping that holds address, from the
// process's own map.
std::string Permissions(const void *address) {
    std::string perms;
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps) return perms;
    char line[512];
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    while (fgets(line, sizeof line, maps)) {
        unsigned long lo, hi;
        char p[8];
        if (sscanf(line, "%lx-%lx %7s", &lo, &hi, p) == 3 && a >= lo && a < hi) {
            perms = p;
            break;
        }
    }
    fclose(maps);
    return perms;
}

}  // namespace

TEST_F(CodeBlockTest, CopyIsPatchedEnteredAndNeverWritable) {
    // 32: jmp *2(%rip), through the slot at 40 (2 bytes after the jump).
    std::vector<uint8> b = Block(64, 32, 48, {{40, kEnQRunQIndex}, {0, 0}});
    const uint8 jump[] = {0xFF, 0x25, 0x02, 0x00, 0x00, 0x00};
    memcpy(b.data() + 32, jump, sizeof jump);
    UHandle code = Code(b);
    TestDataSpace t;
    VIRec(t.vi)->code = code;

    ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
    EXPECT_EQ(VIGetFlags(t.vi), 0u);
    EXPECT_TRUE(gAlerts.empty());
    const uint8 *copy = CodeBlockCopy(code);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, *code);
    EXPECT_EQ(reinterpret_cast<const uint8 *>(t.ds()->procs.initCodePtrs), copy + 32);
    EXPECT_EQ(VIGetCodeBlock(t.vi), copy);
    EXPECT_EQ(SlotValue(copy, 40), reinterpret_cast<uintptr_t>(RecordCall));
    EXPECT_EQ(SlotValue(*code, 40), 0u) << "the stored block stays as loaded";
    // Checked after the slot was seen patched, so write permission must be gone once patching is
    // done.
    EXPECT_EQ(Permissions(copy), "r-xp");

    // The code at 32 is a jump, not a call, so the argument and return address pass through
    // untouched: RecordCall receives the data space and returns straight here.
    t.ds()->procs.initCodePtrs(t.ds());
    EXPECT_EQ(gCalledWith, t.ds());

    // A second data space of the same code shares the copy.
    TestDataSpace clone;
    ASSERT_EQ(InitCode(code, clone.dsh), mgNoErr);
    EXPECT_EQ(CodeBlockCopy(code), copy);
    EXPECT_EQ(reinterpret_cast<const uint8 *>(clone.ds()->procs.initCodePtrs), copy + 32);

    // Both data spaces still hold initCodePtrs into the copy, so neither may be called through
    // after this. The handle itself stays valid until TearDown.
    CodeBlockRelease(code);
    EXPECT_EQ(CodeBlockCopy(code), nullptr);
}

// Three entries and a terminator take bytes 24 to 51, clear of the slots at 64, 72 and 80. Word 0
// points at the list itself, which does no harm because this test never enters the code.
TEST_F(CodeBlockTest, SpecialTargets) {
    UHandle code = Code(Block(96, 24, 24, {{64, -2}, {72, -4}, {80, -6}, {0, 0}}));
    TestDataSpace t;
    ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
    EXPECT_EQ(VIGetFlags(t.vi), 0u);
    const uint8 *copy = CodeBlockCopy(code);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(gAA.load(), nullptr);
    EXPECT_EQ(SlotValue(copy, 64), reinterpret_cast<uintptr_t>(&gAA.load()->uiCountdown));
    EXPECT_EQ(SlotValue(copy, 72), reinterpret_cast<uintptr_t>(fTable.data()));
    EXPECT_EQ(SlotValue(copy, 80), reinterpret_cast<uintptr_t>(gQBInternals));
}

// Blocks of 68 bytes (the list at 24 unless given, slots from 48): whether
// each loads cleanly or fails with the VI marked not executable with a
// failed patch, and which report.
TEST_F(CodeBlockTest, PatchListsAndHeaderWords) {
    struct Case {
        const char *name;
        std::vector<Ref> refs;
        uint32 listAt;
        uint32 initAt;
        const char *report;  // null: loads cleanly
    };
    const uint32 kSize = 68;
    // The size of 68 sets up the edge cases. A slot at 64 is aligned but would end at 72, and 52
    // is no multiple of 8. When the list itself runs out, the report gives the place in the list:
    // from 60, one entry ends at 68 (0x44); from 58, the next word would start at 66 (0x42) and
    // end at 70.
    const Case cases[] = {
        {"first offset 0", {{0, 0}}, 24, 32, nullptr},
        {"good entry", {{48, 5}, {56, kQBRTSlots - 1}, {0, 0}}, 24, 32, nullptr},
        {"offset past the end", {{0x1000, 5}, {0, 0}}, 24, 32, "qbrt patch out of range: ofst=0x1000"},
        {"slot straddling the end", {{64, 5}, {0, 0}}, 24, 32, "qbrt patch out of range: ofst=0x40"},
        {"misaligned slot", {{52, 5}, {0, 0}}, 24, 32, "qbrt patch out of range: ofst=0x34"},
        {"slot over the list", {{24, 5}, {0, 0}}, 24, 32, "qbrt patch out of range: ofst=0x18"},
        {"index -1", {{48, -1}, {0, 0}}, 24, 32, "qbrt index out of range: idx=-1"},
        {"index -3", {{48, -3}, {0, 0}}, 24, 32, "qbrt index out of range: idx=-3"},
        {"index -5", {{48, -5}, {0, 0}}, 24, 32, "qbrt index out of range: idx=-5"},
        {"index -7", {{48, -7}, {0, 0}}, 24, 32, "qbrt index out of range: idx=-7"},
        {"index 1707", {{48, kQBRTSlots}, {0, 0}}, 24, 32, "qbrt index out of range: idx=1707"},
        {"no terminator", {{48, 5}}, 60, 32, "qbrt patch out of range: ofst=0x44"},
        {"terminator cut short", {{48, 5}, {0, 0}}, 58, 32, "qbrt patch out of range: ofst=0x42"},
        {"word 2 at the end", {}, kSize, 32, "qbrt patch out of range: ofst=0x44"},
        {"word 2 far outside", {}, 0xFFFFFFF0u, 32, "qbrt patch out of range: ofst=0xFFFFFFF0"},
        {"word 0 outside", {{0, 0}}, 24, kSize, "code init offset out of range: ofst=0x44"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The entries are left out here because PutWord would grow the vector up to a list offset
        // as large as 0xFFFFFFF0.
        std::vector<uint8> b = Block(kSize, c.initAt, c.listAt, {});
        if (c.listAt < kSize) {
            // The entries may run off the end: write them into a larger
            // image and cut it back to the block.
            std::vector<uint8> full = Block(kSize + 16, c.initAt, c.listAt, c.refs);
            full.resize(kSize);
            b = full;
        }
        UHandle code = Code(b);
        TestDataSpace t;
        gAlerts.clear();
        gCodeErrWord = 0;
        // A bad patch list does not make InitCode fail; the flags, the alert and the error word
        // carry the news.
        ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
        if (!c.report) {
            EXPECT_EQ(VIGetFlags(t.vi), 0u);
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_EQ(gCodeErrWord, 0u);
            continue;
        }
        EXPECT_EQ(VIGetFlags(t.vi) & (kVIFlagNotExecutable | kVIFlagPatchFailed),
                  kVIFlagNotExecutable | kVIFlagPatchFailed);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], std::string("Compiler error.  Report this problem to Kovrasta Tech "
                                          "Support.\n\n") + c.report);
        EXPECT_EQ(gCodeErrWord & kCodeErrBit, kCodeErrBit);
    }
}

// The refused entry leaves its slot at 48 zero, and the walk goes on to the next entry instead of
// stopping.
TEST_F(CodeBlockTest, BadEntriesAreSkippedAndTheRestPatched) {
    UHandle code = Code(Block(80, 24, 24, {{48, -1}, {56, kEnQRunQIndex}, {0, 0}}));
    TestDataSpace t;
    ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
    EXPECT_EQ(VIGetFlags(t.vi) & (kVIFlagNotExecutable | kVIFlagPatchFailed),
              kVIFlagNotExecutable | kVIFlagPatchFailed);
    const uint8 *copy = CodeBlockCopy(code);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SlotValue(copy, 48), 0u);
    EXPECT_EQ(SlotValue(copy, 56), reinterpret_cast<uintptr_t>(RecordCall));
    // The slot is set even though the code will not run.
    EXPECT_EQ(reinterpret_cast<const uint8 *>(t.ds()->procs.initCodePtrs), copy + 24);
}

// The list holds an index that would raise an alert and one that would fill slot 56. No alert, no
// kVIFlagPatchFailed and a zero slot together show that the list was not walked at all.
TEST_F(CodeBlockTest, CodeMarkedNotExecutableIsCopiedUnpatched) {
    UHandle code = Code(Block(64, 32, 24, {{48, -1}, {56, kEnQRunQIndex}, {0, 0}}));
    TestDataSpace t;
    VISetFlags(t.vi, kVIFlagNotExecutable);
    ASSERT_EQ(InitCode(code, t.dsh), mgNoErr);
    EXPECT_EQ(VIGetFlags(t.vi), kVIFlagNotExecutable);
    EXPECT_TRUE(gAlerts.empty());
    const uint8 *copy = CodeBlockCopy(code);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SlotValue(copy, 56), 0u);
    EXPECT_EQ(reinterpret_cast<const uint8 *>(t.ds()->procs.initCodePtrs), copy + 32);
}

TEST_F(CodeBlockTest, ArenaFailuresMarkTheCodeNotExecutableAndLeaveNoPages) {
    // Static, so that the munmap replacement can count in it without a capture; set to 0
    // separately because a static keeps its value if the test is repeated in one process.
    static int32 unmapped;
    unmapped = 0;
    UHandle code = Code(Block(64, 32, 24, {{48, kEnQRunQIndex}, {0, 0}}));

    gCodeMemSys.mmap = [](void *, size_t, int, int, int, off_t) { return MAP_FAILED; };
    {
        TestDataSpace t;
        // Unlike a bad patch list, this returns an error, and kVIFlagPatchFailed stays clear. With
        // no copy there is nothing for initCodePtrs to point at.
        EXPECT_EQ(InitCode(code, t.dsh), mgErrMemFull);
        EXPECT_EQ(VIGetFlags(t.vi), kVIFlagNotExecutable);
        EXPECT_EQ(t.ds()->procs.initCodePtrs, nullptr);
        EXPECT_EQ(CodeBlockCopy(code), nullptr);
    }

    // Brings the real mmap back first, so that the second load gets its pages and fails only at
    // mprotect.
    gCodeMemSys = kDefaultCodeMemSys;
    gCodeMemSys.mprotect = [](void *, size_t, int) { return -1; };
    gCodeMemSys.munmap = [](void *p, size_t n) {
        unmapped++;
        return kDefaultCodeMemSys.munmap(p, n);
    };
    {
        TestDataSpace t;
        EXPECT_EQ(InitCode(code, t.dsh), mgErrMemFull);
        EXPECT_EQ(VIGetFlags(t.vi), kVIFlagNotExecutable);
        EXPECT_EQ(t.ds()->procs.initCodePtrs, nullptr);
        EXPECT_EQ(CodeBlockCopy(code), nullptr);
        // The pages mapped before mprotect failed were given back, once.
        EXPECT_EQ(unmapped, 1);
    }
}

TEST_F(CodeBlockTest, PlatformCheck) {
    struct Case {
        const char *name;
        uint32 word1, word4, word5;
        size_t size;
        int32 result;
    };
    const uint32 x64c = kCodePlatformTag, sprc = FourCC("sprc"), code = kCodeLayoutTag;
    // Word 5 decides which word names the platform: word 1 when it holds the layout tag, word 4
    // when it is 0. So the second case is refused although its word 4 names this platform. Cut to
    // 20 bytes, a block has no word 5 and is refused even with the right word 1.
    const Case cases[] = {
        {"this platform", x64c, 0, code, 24, 0},
        {"another platform", sprc, x64c, code, 24, kLoadErrOtherPlatform},
        {"old layout, this platform", 0, x64c, 0, 24, 0},
        {"old layout, another platform", x64c, sprc, 0, 24, kLoadErrOtherPlatform},
        {"shorter than the header", x64c, 0, code, 20, kLoadErrOtherPlatform},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> b(24, 0);
        PutWord(b, 4, c.word1);
        PutWord(b, 16, c.word4);
        PutWord(b, 20, c.word5);
        b.resize(c.size);
        EXPECT_EQ(CodeBlockCheckPlatform(Code(b)), c.result);
    }
    EXPECT_EQ(CodeBlockCheckPlatform(nullptr), kLoadErrOtherPlatform);
}
