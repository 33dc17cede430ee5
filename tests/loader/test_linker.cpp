// Tests of the linker: names and buckets, publics and externs, binding and
// patching as publics come and go (clones included), the call relation of
// VIs with its type check and marks, growth of the table and out-of-memory
// results, released library publics, and link paths.
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exec/linker.h"
#include "exec/linker_internal.h"
#include "exec/runstate.h"
#include "loader/loaderstartup.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "types/objlist.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// A Pascal string made from C text.
struct PName {
    uint8 b[256];
    // The array holds one length byte and at most 255 characters, so the text must not be longer
    // than that. "main.vi" gives b[0] = 7 with the letters in b[1] to b[7]; the closing zero of
    // the C text is not copied.
    PName(const char *text) {
        b[0] = uint8(strlen(text));
        memcpy(b + 1, text, b[0]);
    }
    // The pointer leads into this object, so a PName written inside a call lasts only until that
    // full expression ends. Tests that need a name for longer, such as lib and file below, give it
    // a variable.
    operator ConstPStr() const { return b; }
};

// Row 0 is the table's header rather than an entry, which is why row number 0 can mean "not found"
// throughout these tests. The header is fetched anew at each use, so no pointer to it is held
// across a call that may grow the table.
const LinkTableHdr *Table() { return reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0)); }

// Returns 0 when nothing of that name and class is public. A test that goes on to use LinkRowAt
// with the result must know that the public is there, because LinkRowAt(0) is the header.
int32 PublicRow(const char *name, uint32 cls) {
    int32 row = 0;
    PublicPresent(PName(name), cls, &row);
    return row;
}

// Connector panes as big-endian descriptors: a cluster of one int32, the
// same of one float64 (same size, other bytes) and a cluster of two int32.
const uint8 kPaneI32[] = {0, 10, 0, 0x50, 0, 1, 0, 4, 0, 3};
const uint8 kPaneDbl[] = {0, 10, 0, 0x50, 0, 1, 0, 4, 0, 10};
const uint8 kPaneTwo[] = {0, 14, 0, 0x50, 0, 2, 0, 4, 0, 3, 0, 4, 0, 3};

// Gives each test VI records to link and checks that the link table ends as it began. NewVI makes
// and publishes a record, Refer and Unrefer add and drop a reference to a public by name, and
// Unpublish takes the public away but leaves the record alive for later checks. The records are
// disposed of in TearDown, which then compares the rows in use with the count from SetUp, so a
// test has to remove every public and name it added before it ends.
class LinkerTest : public ::testing::Test {
protected:
    int32 usedAtStart = 0;
    // NewVI enters each record here, and TearDown disposes of them all. A test that unpublishes a
    // VI must not dispose of it as well.
    std::vector<UHandle> vis;

    void SetUp() override {
        LoaderRegisterWithEngine();
        InitLinker(0);
        ASSERT_NE(gPubExtHeap, nullptr);
        // Rows in use are counted as capacity less free rows, so that growth alone does not upset
        // the check in TearDown: 40 more rows that are all free raise both numbers by 40 and leave
        // the difference unchanged.
        usedAtStart = Table()->capacity - Table()->freeCount;
        ClearServiceCalls();
    }
    void TearDown() override {
        for (UHandle vi : vis) {
            // The connector pane and the second caller list are reached through the record, so
            // they are freed before it.
            if (UHandle p = VIRec(vi)->connTypeMap) AZDisposeHandle(p);
            if (UHandle c2 = VIRec(vi)->callers2) AZDisposeHandle(c2);
            TestDisposeVIRecord(vi);
        }
        // Every test gives back the rows it took.
        EXPECT_EQ(Table()->capacity - Table()->freeCount, usedAtStart);
    }

    // A standard VI, idle, published as 'QBIN' (or 'QBCC' for a custom
    // control) with the given connector pane (none for null).
    UHandle NewVI(const char *name, const uint8 *pane = nullptr, int32 kind = kVIKindStandard) {
        UHandle vi = TestNewVIRecord(kind, PName(name));
        EXPECT_NE(vi, nullptr);
        // The pane is attached before the VI is published, because AddPublic can bind references
        // that are already waiting for this name. The VI gets a handle of its own with a copy of
        // the bytes, sized by the descriptor itself, so the constant arrays can serve many VIs.
        if (pane) {
            UHandle cp = AZNewHandle(TDSize(pane));
            memcpy(*cp, pane, size_t(TDSize(pane)));
            VIRec(vi)->connTypeMap = cp;
        }
        // Listed before the result of AddPublic is checked, so TearDown disposes of the record
        // even if publishing fails.
        vis.push_back(vi);
        EXPECT_EQ(AddPublic(uintptr_t(vi), PName(name), nullptr,
                            kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN, nullptr),
                  0);
        return vi;
    }
    void Unpublish(UHandle vi) {
        // The class must be worked out just as in NewVI: a custom control is published as 'QBCC',
        // and a removal under another class would not name the same public.
        RemPublic(VIGetName(vi), VIGetKind(vi) == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN);
    }
    // caller refers to the subVI named name (one call site, the whole VI).
    int32 Refer(UHandle caller, const char *name, const uint8 *type = nullptr, uint32 cls = kRsrcKindQBIN) {
        // The result is 1 when the public exists and the reference is bound at once, and 0 when
        // the reference has to wait. It says nothing about whether the caller can run: a type
        // mismatch or a recursive call also gives 1, and shows only in the caller's flags and
        // state.
        return AddExtern(uintptr_t(caller), -1, VIGetName(caller), kRsrcKindQBIN, PName(name), type, cls,
                         nullptr, nullptr);
    }
    int32 Unrefer(UHandle caller, const char *name, uint32 cls = kRsrcKindQBIN) {
        return RemExtern(uintptr_t(caller), -1, VIGetName(caller), kRsrcKindQBIN, PName(name), cls);
    }
};

// ---- Names, buckets and classes ----

TEST_F(LinkerTest, HashIgnoresLetterCaseButNamesDoNot) {
    EXPECT_EQ(Hash(PName("Main.vi")), Hash(PName("MAIN.VI")));
    EXPECT_EQ(Hash(PName("")), 0);
    EXPECT_GE(Hash(PName("a long name that folds its top bits many times over")), 0);

    int32 a = 0, b = 0;
    // FindName enters a name that is not yet known, even though nothing is published under it.
    // Both spellings therefore take up room in the table and have to be purged below, or the row
    // count in TearDown would not match.
    FindName(PName("Main.vi"), &a);
    FindName(PName("MAIN.VI"), &b);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    PurgeName(a);
    PurgeName(b);

    UHandle lower = NewVI("main.vi");
    UHandle upper = NewVI("MAIN.vi");
    const int32 lowRow = PublicRow("main.vi", kRsrcKindQBIN), upRow = PublicRow("MAIN.vi", kRsrcKindQBIN);
    ASSERT_NE(lowRow, 0);
    ASSERT_NE(upRow, 0);
    EXPECT_NE(lowRow, upRow);
    EXPECT_EQ(LinkRowAt(lowRow)->object, uintptr_t(lower));
    EXPECT_EQ(LinkRowAt(upRow)->object, uintptr_t(upper));
    // A third spelling has the same hash as the two published names, so only the exact comparison
    // of letters can tell that it is absent.
    EXPECT_FALSE(PublicPresent(PName("Main.VI"), kRsrcKindQBIN, nullptr));
    Unpublish(lower);
    Unpublish(upper);
}

// PublicPresent finds a public without making a name for one that is not
// there: a random run of publishing and removing generic resources under
// names that share buckets and differ only in letter case, each step
// checked against a model of what is public, asking also for names never
// published and for a class none of them is published as.
TEST_F(LinkerTest, PublicPresentAnswersAsTheModelOfWhatIsPublic) {
    // The seed is fixed, so each run makes the same names and the same steps, and a step number in
    // a failure message can be reproduced.
    std::mt19937 random(55);
    std::vector<std::string> names;
    for (int32 i = 0; i < 400; i++) {
        // Names have 1 to 5 characters out of six, so the 400 draws repeat and collide often:
        // there are only six names of one character. A repeated name does no harm, as the model is
        // keyed by the text and not by the position in the list.
        std::string n(1 + random() % 5, 'a');
        for (char &c : n) c = "abAB.v"[random() % 6];
        names.push_back(n);
    }
    std::map<std::string, uintptr_t> model;
    for (int32 step = 0; step < 6000; step++) {
        const std::string &name = names[random() % names.size()];
        const bool present = model.count(name) != 0;
        switch (random() % 3) {
        case 0:
            if (!present) {
                // Each step has its own object value, for example 0x1005 at step 5. If a name is
                // removed and published again, a row left over from the earlier time would show
                // the old value.
                const uintptr_t object = 0x1000 + uintptr_t(step);
                ASSERT_EQ(AddPublic(object, PName(name.c_str()), nullptr, kRsrcKindGENH, nullptr), 0) << step;
                model[name] = object;
            }
            break;
        case 1:
            if (present) {
                // Removed by name, or by the row found for it.
                int32 row = 0;
                // Odd steps remove by name and even steps by row, so both ways are mixed in one
                // run. Either one returns the row that was removed, which cannot be 0.
                if (step % 2) {
                    row = RemPublic(PName(name.c_str()), kRsrcKindGENH);
                } else {
                    ASSERT_TRUE(PublicPresent(PName(name.c_str()), kRsrcKindGENH, &row));
                    EXPECT_EQ(RemPublicRow(row), row);
                }
                EXPECT_NE(row, 0);
                model.erase(name);
            }
            break;
        default: {
            // Starts at -1 so that the check for 0 below proves that PublicPresent itself writes
            // the row when it finds nothing.
            int32 row = -1;
            ASSERT_EQ(PublicPresent(PName(name.c_str()), kRsrcKindGENH, &row), present) << step << " " << name;
            if (present) {
                EXPECT_EQ(LinkRowAt(row)->object, model[name]) << step;
            } else {
                EXPECT_EQ(row, 0) << step;
            }
            EXPECT_FALSE(PublicPresent(PName(name.c_str()), kRsrcKindXFun, nullptr)) << step;
            break;
        }
        }
    }
    // What the run left public is removed through the model, so that the table returns to its
    // starting count.
    for (const auto &[name, object] : model) RemPublic(PName(name.c_str()), kRsrcKindGENH);
}

// The indexes are pinned one by one, and the last case shows that a class code is compared with
// its letter case: "QBIN" is 0 but "qbin" is unknown and gives -1.
TEST_F(LinkerTest, ClassIndexes) {
    const struct {
        const char code[5];
        int16 index;
    } cases[] = {{"QBIN", 0}, {"VIDS", 1}, {"FPHP", 2}, {"QBSB", 3}, {"GENH", 4},
                 {"QBCC", 5}, {"XFun", 6}, {"QBPR", 7}, {"NONE", 8}, {"qbin", -1}};
    for (const auto &c : cases) EXPECT_EQ(FindClassIdx(FourCC(c.code)), c.index) << c.code;
}

TEST_F(LinkerTest, DuplicatePublicKeepsTheFirst) {
    UHandle vi = NewVI("dup.vi");
    // A result of 1 reports that the name is already public. The object 0x1234 is only a marker:
    // the next check reads the row to see that it still holds the VI published first.
    EXPECT_EQ(AddPublic(uintptr_t(0x1234), PName("dup.vi"), nullptr, kRsrcKindQBIN, nullptr), 1);
    EXPECT_EQ(LinkRowAt(PublicRow("dup.vi", kRsrcKindQBIN))->object, uintptr_t(vi));
    // The partner class names the same public.
    EXPECT_EQ(AddPublic(uintptr_t(0x1234), PName("dup.vi"), nullptr, kRsrcKindQBPR, nullptr), 1);
    EXPECT_EQ(PublicRow("dup.vi", kRsrcKindQBPR), PublicRow("dup.vi", kRsrcKindQBIN));
    Unpublish(vi);
    EXPECT_FALSE(PublicPresent(PName("dup.vi"), kRsrcKindQBIN, nullptr));
}

TEST_F(LinkerTest, ProxyReferenceIsSatisfiedByAVIPublic) {
    UHandle caller = NewVI("pxcaller.vi");
    UHandle sub = NewVI("target.vi");
    // The reference asks for class 'QBPR' while the VI is public as 'QBIN'. It enters the caller
    // in both caller lists of the subVI, and dropping it under the same class must clear both
    // again.
    EXPECT_EQ(Refer(caller, "target.vi", nullptr, kRsrcKindQBPR), 1);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers, caller), 0);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers2, caller), 0);
    EXPECT_EQ(Unrefer(caller, "target.vi", kRsrcKindQBPR), 1);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers, caller), -1);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers2, caller), -1);
    Unpublish(caller);
    Unpublish(sub);
}

// ---- Waiting, binding and patching ----

// A data space owner with room for slots, published as 'VIDS'.
struct DSOwner {
    UHandle dsh;
    // The extra bytes follow the DataSpace header and serve as slots; call sites are offsets from
    // the start of the whole block, so the first usable one is sizeof(DataSpace). The block starts
    // cleared, so a slot that was not patched reads 0.
    explicit DSOwner(int32 extra = 64) { dsh = DSNewHClr(int32(sizeof(DataSpace)) + extra); }
    ~DSOwner() { DSDisposeHandle(dsh); }
    uint32 Slot(int32 offset) const {
        uint32 v;
        memcpy(&v, *dsh + offset, 4);
        return v;
    }
};

TEST_F(LinkerTest, WaitingExternIsPatchedWhenItsPublicAppearsClonesToo) {
    DSOwner own, clone;
    const int32 site = int32(sizeof(DataSpace)) + 8;
    ASSERT_EQ(AddPublic(uintptr_t(own.dsh), PName("owner.vi"), nullptr, kRsrcKindVIDS, nullptr), 0);
    int32 ownerRow = PublicRow("owner.vi", kRsrcKindVIDS);
    // The list of a 'VIDS' row names the clones of that data space, and a patch to the owner is
    // repeated in each of them. Inserting may change the list's own value, so it is worked on in a
    // local and stored back into the row, which is looked up again after the insertion.
    int32 list = LinkRowAt(ownerRow)->list;
    ASSERT_EQ(ObjListInsert(gLinkHeap, &list, int32(HandleSlot::HandleToSlotValue(clone.dsh)), 0x7FFFFFFF),
              mgNoErr);
    LinkRowAt(ownerRow)->list = list;

    // Nothing of that name yet (and no VI file to load it from): the extern waits.
    EXPECT_EQ(AddExtern(uintptr_t(own.dsh), site, PName("owner.vi"), kRsrcKindVIDS, PName("resource"), nullptr,
                        kRsrcKindGENH, nullptr, nullptr),
              0);
    EXPECT_TRUE(CheckLinkErrs(ownerRow));
    EXPECT_EQ(own.Slot(site), 0u);

    UHandle res = AZNewHandle(4);
    ASSERT_EQ(AddPublic(uintptr_t(res), PName("resource"), nullptr, kRsrcKindGENH, nullptr), 0);
    // A slot holds the 32-bit slot value of a handle and not the handle itself, so both sides are
    // compared in that form.
    EXPECT_EQ(own.Slot(site), HandleSlot::HandleToSlotValue(res));
    EXPECT_EQ(clone.Slot(site), HandleSlot::HandleToSlotValue(res));
    EXPECT_FALSE(CheckLinkErrs(ownerRow));
    uint8 name[256];
    ASSERT_TRUE(GetReferencedName(PName("owner.vi"), kRsrcKindVIDS, site, kRsrcKindGENH, name));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "resource");

    // The public goes: both slots are cleared and the extern waits again.
    RemPublic(PName("resource"), kRsrcKindGENH);
    EXPECT_EQ(own.Slot(site), 0u);
    EXPECT_EQ(clone.Slot(site), 0u);
    EXPECT_TRUE(CheckLinkErrs(ownerRow));

    // It comes back, and the owner goes with the extern it owns.
    ASSERT_EQ(AddPublic(uintptr_t(res), PName("resource"), nullptr, kRsrcKindGENH, nullptr), 0);
    EXPECT_EQ(own.Slot(site), HandleSlot::HandleToSlotValue(res));
    RemPublic(PName("owner.vi"), kRsrcKindVIDS);
    // The resource is still public here, but its chain is 0: no extern refers to it once the owner
    // has gone. Were the extern left behind, a later removal of the resource would try to clear
    // slots in a data space that is no longer published.
    EXPECT_EQ(LinkRowAt(PublicRow("resource", kRsrcKindGENH))->chain, 0);
    RemPublic(PName("resource"), kRsrcKindGENH);
    AZDisposeHandle(res);
}

TEST_F(LinkerTest, CallSitesAreAddedOnceAndRemovedOneByOne) {
    DSOwner own;
    const int32 a = int32(sizeof(DataSpace)), b = a + 4;
    UHandle res = AZNewHandle(4);
    ASSERT_EQ(AddPublic(uintptr_t(own.dsh), PName("owner2.vi"), nullptr, kRsrcKindVIDS, nullptr), 0);
    ASSERT_EQ(AddPublic(uintptr_t(res), PName("r2"), nullptr, kRsrcKindGENH, nullptr), 0);
    auto add = [&](int32 site) {
        return AddExtern(uintptr_t(own.dsh), site, PName("owner2.vi"), kRsrcKindVIDS, PName("r2"), nullptr, kRsrcKindGENH,
                         nullptr, nullptr);
    };
    auto rem = [&](int32 site) {
        return RemExtern(uintptr_t(own.dsh), site, PName("owner2.vi"), kRsrcKindVIDS, PName("r2"), kRsrcKindGENH);
    };
    EXPECT_EQ(add(a), 1);
    EXPECT_EQ(add(b), 1);
    // Listing the same site twice is a broken invariant. The sites are counted as one extern:
    // dropping the first of the two returns 0 because b still uses it, and only dropping b, the
    // last, returns 1.
    EXPECT_TRUE(Asserts([&] { add(a); }));
    EXPECT_EQ(own.Slot(b), HandleSlot::HandleToSlotValue(res));
    EXPECT_EQ(rem(a), 0);
    EXPECT_EQ(own.Slot(a), 0u);
    EXPECT_EQ(own.Slot(b), HandleSlot::HandleToSlotValue(res));
    EXPECT_EQ(rem(a), 0);  // no longer listed
    EXPECT_EQ(rem(b), 1);
    EXPECT_EQ(own.Slot(b), 0u);
    EXPECT_EQ(rem(b), 0);
    // A call site inside the header is refused as a broken invariant.
    EXPECT_TRUE(Asserts([&] { add(16); }));
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(rem(16), 1); }));
    RemPublic(PName("r2"), kRsrcKindGENH);
    RemPublic(PName("owner2.vi"), kRsrcKindVIDS);
    AZDisposeHandle(res);
}

TEST_F(LinkerTest, LibraryFunctionPublicIsReleasedWithItsLastReference) {
    DSOwner own;
    const int32 site = int32(sizeof(DataSpace)) + 16;
    UHandle rec = AZNewHClr(int32(sizeof(ExtFuncRec)));
    ASSERT_EQ(AddPublic(uintptr_t(own.dsh), PName("owner3.vi"), nullptr, kRsrcKindVIDS, nullptr), 0);
    ASSERT_EQ(AddPublic(uintptr_t(rec), PName("libfn"), nullptr, kRsrcKindXFun, nullptr), 0);
    const int32 pub = PublicRow("libfn", kRsrcKindXFun);
    EXPECT_EQ(AddExtern(uintptr_t(own.dsh), site, PName("owner3.vi"), kRsrcKindVIDS, PName("libfn"), nullptr, kRsrcKindXFun,
                        nullptr, nullptr),
              1);
    EXPECT_EQ(own.Slot(site), HandleSlot::HandleToSlotValue(rec));
    // A library function takes two neighbouring slots: the record's handle at the site and the row
    // of its public four bytes on. With the site at header + 16, the row lies at header + 20, so
    // the two sites of such calls must be at least 8 bytes apart.
    EXPECT_EQ(own.Slot(site + 4), uint32(pub));
    EXPECT_EQ(RemExtern(uintptr_t(own.dsh), site, PName("owner3.vi"), kRsrcKindVIDS, PName("libfn"), kRsrcKindXFun), 1);
    EXPECT_EQ(own.Slot(site), 0u);
    EXPECT_EQ(own.Slot(site + 4), 0u);
    // The record handle went with the public.
    EXPECT_FALSE(PublicPresent(PName("libfn"), kRsrcKindXFun, nullptr));
    // Dropping the last reference has disposed of the record too, so this test must not free it. A
    // generic resource differs: its handle outlives RemPublic, and the other tests free it
    // themselves.
    EXPECT_NE(AZCheckHandle(rec), mgNoErr);
    RemPublic(PName("owner3.vi"), kRsrcKindVIDS);
}

// ---- The table ----

TEST_F(LinkerTest, TableGrowsByFortyKeepingRowIndices) {
    const int32 capacity = Table()->capacity;
    // Five publics more than there are free rows, so the table must grow while they are added. The
    // row of each is noted as soon as it is published and compared after the growth, since externs
    // and slots keep row numbers.
    const int32 n = Table()->freeCount + 5;
    std::vector<int32> rows;
    for (int32 i = 0; i < n; i++) {
        const std::string name = "grow" + std::to_string(i);
        ASSERT_EQ(AddPublic(uintptr_t(i + 1), PName(name.c_str()), nullptr, kRsrcKindGENH, nullptr), 0) << i;
        rows.push_back(PublicRow(name.c_str(), kRsrcKindGENH));
    }
    EXPECT_EQ(Table()->capacity, capacity + kLinkTableGrowRows);
    for (int32 i = 0; i < n; i++) {
        const std::string name = "grow" + std::to_string(i);
        EXPECT_EQ(PublicRow(name.c_str(), kRsrcKindGENH), rows[size_t(i)]);
        EXPECT_EQ(LinkRowAt(rows[size_t(i)])->object, uintptr_t(i + 1));
    }
    for (int32 i = 0; i < n; i++) RemPublic(PName(("grow" + std::to_string(i)).c_str()), kRsrcKindGENH);
}

// Runs op with its nth allocation failing, for nth = 1, 2, ... until a run
// meets no failure (at most 39 runs). A failed run must give mgErrMemFull
// and is then checked by afterFailure; the run without a failure must give 0.
// Returns how many runs failed.
int32 FailEachAllocation(const std::function<int32()> &op, const std::function<void(int32)> &afterFailure) {
    int32 failures = 0;
    for (int32 nth = 1; nth < 40; nth++) {
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
        const int32 r = op();
        // The flag is read before injection is switched off, and injection is off before
        // afterFailure runs, so the checks there can allocate freely. The last run meets no
        // failure and its effect stays, so the caller has to undo op once afterwards.
        const bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        if (!failed) {
            EXPECT_EQ(r, 0);
            break;
        }
        failures++;
        EXPECT_EQ(r, mgErrMemFull) << nth;
        afterFailure(nth);
    }
    return failures;
}

TEST_F(LinkerTest, OutOfMemoryAtEachAllocationChangesNothing) {
    DSOwner own;
    const int32 site = int32(sizeof(DataSpace));
    const PName lib("lib"), file("x.vi");
    FPath link = FMakePath(nullptr, kPathRel, lib.b, file.b, nullptr);
    ASSERT_EQ(AddPublic(uintptr_t(own.dsh), PName("oom-owner"), nullptr, kRsrcKindVIDS, nullptr), 0);
    // Fill the table so that the next row needs it to grow.
    std::vector<std::string> fill;
    // With no free row left, the first allocations of AddExtern include the growth of the table
    // itself, and the failures below cover that case as well.
    while (Table()->freeCount > 0) {
        fill.push_back("fill" + std::to_string(fill.size()));
        ASSERT_EQ(AddPublic(1, PName(fill.back().c_str()), nullptr, kRsrcKindGENH, nullptr), 0);
    }
    const int32 capacity = Table()->capacity;
    int32 failures = FailEachAllocation(
        [&] {
            return AddExtern(uintptr_t(own.dsh), site, PName("oom-owner"), kRsrcKindVIDS, PName("oom-target"), kPaneTwo,
                             kRsrcKindGENH, nullptr, link);
        },
        [&](int32 nth) {
            EXPECT_FALSE(CheckLinkErrs(PublicRow("oom-owner", kRsrcKindVIDS))) << nth;
            // A failed growth leaves the table as it was.
            if (Table()->capacity == capacity) {
                EXPECT_EQ(Table()->freeCount, 0);
            }
        });
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(CheckLinkErrs(PublicRow("oom-owner", kRsrcKindVIDS)));
    // All the runs together grew the table once: a retry after a kept growth uses the rows already
    // gained.
    EXPECT_EQ(Table()->capacity, capacity + kLinkTableGrowRows);

    // A public that cannot be added at any allocation.
    FailEachAllocation([] { return AddPublic(7, PName("oom-public with a long name"), kPaneTwo, kRsrcKindVIDS, nullptr); },
                       [](int32) { EXPECT_FALSE(PublicPresent(PName("oom-public with a long name"), kRsrcKindVIDS, nullptr)); });
    // The last run of FailEachAllocation succeeded, so this public exists and has to be removed
    // like the rest.
    RemPublic(PName("oom-public with a long name"), kRsrcKindVIDS);
    RemPublic(PName("oom-owner"), kRsrcKindVIDS);
    for (const std::string &name : fill) RemPublic(PName(name.c_str()), kRsrcKindGENH);
    FDisposePath(link);
}

TEST_F(LinkerTest, BrokenInvariantsReturn) {
    // The outer check wants the assertion raised, and the inner one wants the call to come back
    // with a harmless result all the same: mgErrArg for an unknown class, 0 for a public or an
    // owner that does not exist.
    EXPECT_TRUE(Asserts([] { EXPECT_EQ(AddPublic(1, PName("x"), nullptr, FourCC("ABCD"), nullptr), mgErrArg); }));
    EXPECT_TRUE(Asserts([] { EXPECT_EQ(RemPublic(PName("never published"), kRsrcKindQBIN), 0); }));
    EXPECT_TRUE(Asserts([] {
        EXPECT_EQ(AddExtern(1, -1, PName("no owner"), kRsrcKindQBIN, PName("x"), nullptr, kRsrcKindQBIN, nullptr, nullptr), 0);
    }));
    EXPECT_FALSE(PublicPresent(PName("no owner"), kRsrcKindQBIN, nullptr));
}

// ---- VIs calling VIs ----

TEST_F(LinkerTest, SubVIReferenceLinksAndKeepsTheTestSetInOrder) {
    UHandle caller = NewVI("caller.vi", nullptr);
    UHandle sub = NewVI("sub.vi", kPaneI32);
    // The caller is in front of its future subVI on the test set.
    ASSERT_TRUE(TestSetRemove(caller));
    TestSetInsert(caller);
    TestSetRemove(sub);
    TestSetInsert(sub);
    EXPECT_EQ(Refer(caller, "sub.vi", kPaneI32), 1);
    EXPECT_EQ(VIListIndex(VIRec(caller)->subVIs, sub), 0);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers, caller), 0);
    EXPECT_EQ(VIExecState(caller), kVIStateIdle);
    EXPECT_TRUE(HasCallersOnTestSet(sub));
    EXPECT_FALSE(HasCallersOnTestSet(caller));
    int32 posSub = -1, posCaller = -1;
    for (int32 i = 0; i < VIsInMemoryCount(); i++) {
        if (VIInMemoryAt(i) == sub) posSub = i;
        if (VIInMemoryAt(i) == caller) posCaller = i;
    }
    EXPECT_LT(posSub, posCaller);

    // The subVI goes: the relation is undone and the caller's reference waits.
    Unpublish(sub);
    // Unpublish ends the link but not the record, so the lists of both VIs can still be read here.
    EXPECT_EQ(VIListIndex(VIRec(caller)->subVIs, sub), -1);
    EXPECT_EQ(VIListIndex(VIRec(sub)->callers, caller), -1);
    EXPECT_TRUE(CheckLinkErrs(PublicRow("caller.vi", kRsrcKindQBIN)));
    Unpublish(caller);
}

TEST_F(LinkerTest, ConnectorPaneCheck) {
    const struct {
        const char *what;
        const uint8 *pane;
        const uint8 *expected;
        bool agree;
    } cases[] = {
        {"same", kPaneI32, kPaneI32, true},
        {"same size, other type", kPaneI32, kPaneDbl, false},
        {"expected larger", kPaneI32, kPaneTwo, false},
        {"expected smaller", kPaneTwo, kPaneI32, false},
        {"both absent", nullptr, nullptr, true},
        {"pane absent", nullptr, kPaneI32, false},
        {"expected absent", kPaneI32, nullptr, false},
    };
    int32 i = 0;
    for (const auto &c : cases) {
        // Both names get the same number, because cname is complete before sname raises i: the
        // first case uses cp-caller0 and cp-sub0. Fresh names keep one case from binding to what
        // another left.
        const std::string cname = "cp-caller" + std::to_string(i), sname = "cp-sub" + std::to_string(i++);
        UHandle caller = NewVI(cname.c_str());
        UHandle sub = NewVI(sname.c_str(), c.pane);
        EXPECT_EQ(Refer(caller, sname.c_str(), c.expected), 1) << c.what;
        // The flag must be clear exactly when the panes agree. Two absent panes agree, while one
        // absent pane does not match a present one.
        EXPECT_EQ((VIGetFlags(caller) & kVIFlagBadSubVIRef) == 0, c.agree) << c.what;
        EXPECT_EQ(VIExecState(caller) == kVIStateBad, !c.agree) << c.what;
        // The relation is made either way.
        EXPECT_EQ(VIListIndex(VIRec(caller)->subVIs, sub), 0) << c.what;
        EXPECT_EQ(Unrefer(caller, sname.c_str()), 1) << c.what;
        EXPECT_EQ(VIListIndex(VIRec(caller)->subVIs, sub), -1) << c.what;
        Unpublish(caller);
        Unpublish(sub);
    }
}

TEST_F(LinkerTest, BadOrBusySubVIMarksTheCallerUntilTheReferenceGoes) {
    const struct {
        const char *what;
        int32 state;
        uint32 mark;
    } cases[] = {{"bad subVI", kVIStateBad, kVIFlagSubVIBad}, {"running at top level", kVIStateActive, kVIFlagNotReservable}};
    int32 i = 0;
    for (const auto &c : cases) {
        const std::string cname = "mk-caller" + std::to_string(i), sname = "mk-sub" + std::to_string(i++);
        UHandle caller = NewVI(cname.c_str());
        UHandle sub = NewVI(sname.c_str());
        // The state is set before the reference is made, since the caller is marked when the
        // reference is bound.
        VISetStateWord(sub, uint32(c.state));
        EXPECT_EQ(Refer(caller, sname.c_str()), 1) << c.what;
        EXPECT_NE(VIGetFlags(caller) & c.mark, 0u) << c.what;
        EXPECT_EQ(VIExecState(caller), kVIStateBad) << c.what;
        EXPECT_EQ(Unrefer(caller, sname.c_str()), 1) << c.what;
        EXPECT_EQ(VIGetFlags(caller) & c.mark, 0u) << c.what;
        // The subVI is still bad or running at this point; the caller recovers only because the
        // reference that marked it has gone.
        EXPECT_EQ(VIExecState(caller), kVIStateIdle) << c.what;
        Unpublish(caller);
        Unpublish(sub);
    }
}

TEST_F(LinkerTest, RecursiveReferenceIsNotLinked) {
    UHandle top = NewVI("rec-top.vi");
    UHandle mid = NewVI("rec-mid.vi");
    EXPECT_EQ(Refer(top, "rec-mid.vi"), 1);
    EXPECT_TRUE(CallerVI(mid, PName("rec-top.vi")));
    // mid calling top closes a cycle; top calling itself is one too.
    EXPECT_EQ(Refer(mid, "rec-top.vi"), 1);
    EXPECT_EQ(VIListIndex(VIRec(mid)->subVIs, top), -1);
    EXPECT_NE(VIGetFlags(mid) & kVIFlagBadSubVIRef, 0u);
    EXPECT_EQ(VIExecState(mid), kVIStateBad);
    EXPECT_EQ(Refer(top, "rec-top.vi"), 1);
    EXPECT_EQ(VIListIndex(VIRec(top)->subVIs, top), -1);
    EXPECT_NE(VIGetFlags(top) & kVIFlagBadSubVIRef, 0u);
    Unpublish(mid);
    Unpublish(top);
}

// A panel object that refers to a VI gets the VI; one that refers to the
// panel's own VI gets none, with an alert, and the VI cannot run.
std::vector<std::string> gAlerts;
// The text is copied out by its length byte, because the message belongs to the caller and may not
// outlast the call.
ConstPStr CaptureAlert(ConstPStr message, int32) {
    gAlerts.emplace_back(reinterpret_cast<const char *>(message + 1), message[0]);
    return message;
}

TEST_F(LinkerTest, PanelReferenceToItsOwnVIIsRefusedWithAnAlert) {
    PlatformHooks hooks{};
    hooks.alert = CaptureAlert;
    PlatformHooks saved = PlatformSetHooks(hooks);
    gAlerts.clear();
    UHandle vi = NewVI("panel-own.vi");
    NewVI("panel-other.vi");
    UHandle panel = TestNewPanelHeap(vi);
    ASSERT_NE(panel, nullptr);
    // The panel is published under its VI's own name; the two do not clash because their classes
    // differ.
    ASSERT_EQ(AddPublic(uintptr_t(panel), VIGetName(vi), nullptr, kPanelHeapKind, nullptr), 0);
    // Forgets the calls made while setting up, so that the count of 1 below belongs to the first
    // AddExtern alone.
    ClearServiceCalls();

    EXPECT_EQ(AddExtern(uintptr_t(panel), 100, VIGetName(vi), kPanelHeapKind, PName("panel-other.vi"), nullptr,
                        kRsrcKindQBIN, nullptr, nullptr),
              1);
    EXPECT_EQ(ServiceCallCount("SetReferencedVI"), 1);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(VIExecState(vi), kVIStateIdle);

    EXPECT_EQ(AddExtern(uintptr_t(panel), 104, VIGetName(vi), kPanelHeapKind, PName("panel-own.vi"), nullptr,
                        kRsrcKindQBIN, nullptr, nullptr),
              1);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"The recursive use of \"panel-own.vi\" is not allowed."});
    EXPECT_EQ(VIExecState(vi), kVIStateBad);

    // The panel's public is removed while the panel is still alive, as its externs name sites in
    // that heap, and only then is the heap disposed of.
    RemPublic(VIGetName(vi), kPanelHeapKind);
    TestDisposePanelHeap(panel);
    for (UHandle v : vis) Unpublish(v);
    PlatformRestoreHooks(saved);
}

// ---- Link paths ----

TEST_F(LinkerTest, BuildPathForLinker) {
    PathGuard caller(std::string("/home/user/app/top.vi"));
    FPath out = nullptr;
    // With no link path the result is just the file name as a relative path of one part; the
    // caller's folder is not put in front.
    ASSERT_EQ(BuildPathForLinker(nullptr, caller.p, PName("sub.vi"), &out), mgNoErr);
    EXPECT_EQ(FDepth(out), 1);
    EXPECT_FALSE(FIsAbsPath(out));
    FDisposePath(out);

    PathGuard abs(std::string("/opt/lib/sub.vi"));
    // An absolute link path comes back equal, whatever the caller's path is, and as a separate
    // path that the test disposes of.
    ASSERT_EQ(BuildPathForLinker(abs.p, caller.p, PName("sub.vi"), &out), mgNoErr);
    EXPECT_EQ(FPathCmp(out, abs.p), 0);
    FDisposePath(out);

    const PName lib("lib"), file("sub.vi");
    FPath rel = FMakePath(nullptr, kPathRel, lib.b, file.b, nullptr);
    // A relative link path is resolved against the caller's path, which makes the result absolute.
    ASSERT_EQ(BuildPathForLinker(rel, caller.p, PName("sub.vi"), &out), mgNoErr);
    EXPECT_TRUE(FIsAbsPath(out));
    EXPECT_GT(FDepth(out), 2);
    FDisposePath(out);
    // Without a caller's path there is nothing to resolve a relative link against. The call must
    // also set out to null, as it still holds the path disposed of just above.
    EXPECT_TRUE(Asserts([&] { EXPECT_NE(BuildPathForLinker(rel, nullptr, PName("sub.vi"), &out), mgNoErr); }));
    EXPECT_EQ(out, nullptr);
    FDisposePath(rel);
}

}  // namespace
