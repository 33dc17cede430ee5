// Tests of the tag list: installing lists over the global one (names reused,
// freed and resized, the list handle kept), finding a text among the names,
// the item-data callback of Tag controls, lists that do not fit their
// handles, every allocation failing in turn, and an installing thread beside
// a reading one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"
#include "tests/platform/platformtest.h"
#include "tests/types/taglisttest.h"
#include "types/taglist.h"
#include "types/typeshooks.h"
#include "types/typesstartup.h"

QB_PLATFORM_TESTS(support);

namespace {


int32 TagCount() { return GetTagDataProc(nullptr, 0, gTagList, nullptr, nullptr, -1); }

// Entry index through the callback: its name, or "<none>".
std::string TagName(int32 index, int32 *glyph = nullptr) {
    const uint8 *text = nullptr;
    int32 len = GetTagDataProc(nullptr, 0, gTagList, &text, glyph, index);
    return text ? std::string(reinterpret_cast<const char *>(text), size_t(len)) : "<none>";
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32 k = 0, n = TagCount(); k < n; k++) names.push_back(TagName(k));
    return names;
}

// The name handles the global list holds.
std::vector<UHandle> NameHandles() {
    std::vector<UHandle> handles;
    int32 n;
    memcpy(&n, *gTagList, sizeof n);
    for (int32 k = 0; k < n; k++) handles.push_back((reinterpret_cast<TagEntry *>(*gTagList + kTagListHeaderSize) + k)->name);
    return handles;
}

int32 StringIn(const std::string &s) {
    UHandle h = DSNewHandle(int32(sizeof(int32) + s.size()));
    reinterpret_cast<LStr *>(*h)->cnt = int32(s.size());
    memcpy(reinterpret_cast<LStr *>(*h)->str, s.data(), s.size());
    int32 found = StringInTagList(reinterpret_cast<LStrHandle>(h));
    DSDisposeHandle(h);
    return found;
}

std::atomic<int32> gRedraws{0};
void CountRedraw() { gRedraws.fetch_add(1); }

class TagListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypesHooks hooks = {};
        hooks.redrawTagControls = CountRedraw;
        fSaved = TypesSetHooks(hooks);
        ASSERT_EQ(InitTags(), mgNoErr);
        ASSERT_NE(gTagList, nullptr);
        gRedraws = 0;
    }
    void TearDown() override {
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(InstallTagList(nullptr), mgNoErr);
        UnInitTags();
        TypesRestoreHooks(fSaved);
    }
    TypesHooks fSaved{};
};

const std::vector<Tag> kFive = {{"alpha"}, {"bravo", 1}, {"charlie"}, {"delta"}, {"echo"}};
const std::vector<Tag> kThree = {{"x"}, {"yy", 1}, {"zzz"}};

TEST_F(TagListTest, FewerNamesFreeTheRestAndTheSameListChangesNothingButRedraws) {
    const UHandle list = gTagList;
    ASSERT_EQ(Install(kFive), mgNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta", "echo"}));
    EXPECT_EQ(AZGetHandleSize(gTagList), kTagListHeaderSize + 5 * 8);
    const int32 withFive = MemLiveHandlesOfBothZones();
    const std::vector<UHandle> five = NameHandles();

    ASSERT_EQ(Install(kThree), mgNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "yy", "zzz"}));
    EXPECT_EQ(AZGetHandleSize(gTagList), kTagListHeaderSize + 3 * 8);
    // Names 4 and 5 are freed; the first three handles hold the new names.
    EXPECT_EQ(MemLiveHandlesOfBothZones(), withFive - 2);
    EXPECT_EQ(NameHandles(), std::vector<UHandle>(five.begin(), five.begin() + 3));

    const std::vector<UHandle> three = NameHandles();
    ASSERT_EQ(Install(kThree), mgNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "yy", "zzz"}));
    EXPECT_EQ(NameHandles(), three);
    EXPECT_EQ(MemLiveHandlesOfBothZones(), withFive - 2);
    // Tag controls keep the list's handle: it never changes.
    EXPECT_EQ(gTagList, list);
    EXPECT_EQ(gRedraws, 3);

    ASSERT_EQ(InstallTagList(nullptr), mgNoErr);
    EXPECT_EQ(TagCount(), 0);
    EXPECT_EQ(MemLiveHandlesOfBothZones(), withFive - 5);
    EXPECT_EQ(AZGetHandleSize(gTagList), kEmptyTagListSize);
}

TEST_F(TagListTest, StringsAreFoundIgnoringCase) {
    ASSERT_EQ(Install({{"abc"}, {"Tag 2"}, {""}}), mgNoErr);
    struct Case {
        const char *text;
        int32 found;
    } cases[] = {{"ABC", 1}, {"abc", 1}, {"AB", 0}, {"abcd", 0}, {"tag 2", 1}, {"TAG 2", 1}, {"tag2", 0}, {"", 1}};
    for (const Case &c : cases) EXPECT_EQ(StringIn(c.text), c.found) << c.text;
    EXPECT_EQ(StringInTagList(nullptr), 1) << "a null string is the empty one";
    ASSERT_EQ(InstallTagList(nullptr), mgNoErr);
    EXPECT_EQ(StringIn("abc"), 0);
    EXPECT_EQ(StringInTagList(nullptr), 0);
}

TEST_F(TagListTest, TheItemDataCallbackGivesCountNamesAndMarks) {
    ASSERT_EQ(Install(kThree), mgNoErr);
    const uint8 *text = reinterpret_cast<const uint8 *>(1);
    int32 glyph = -1;
    EXPECT_EQ(GetTagDataProc(nullptr, 0, gTagList, &text, &glyph, -1), 3);
    EXPECT_EQ(GetTagDataProc(nullptr, 0, gTagList, &text, &glyph, 3), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(glyph, 0);
    EXPECT_EQ(TagName(1, &glyph), "yy");
    EXPECT_EQ(glyph, kTagMarkGlyph);
    EXPECT_EQ(TagName(2, &glyph), "zzz");
    EXPECT_EQ(glyph, 0);
    EXPECT_EQ(GetTagDataProc(nullptr, 0, nullptr, &text, &glyph, 0), 0);
    EXPECT_EQ(text, nullptr);

    // The text handed out is the caller's copy: a list installed meanwhile
    // leaves it as it was, until the caller's next call.
    ASSERT_EQ(GetTagDataProc(nullptr, 0, gTagList, &text, &glyph, 2), 3);
    ASSERT_EQ(Install({{"a much longer name than before"}}), mgNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), 3), "zzz");
}

TEST_F(TagListTest, ListsThatDoNotFitTheirHandlesAreRefusedAndChangeNothing) {
    ASSERT_EQ(Install(kThree), mgNoErr);
    const int32 redraws = gRedraws;
    auto setCount = [](UHandle list, int32 n) { memcpy(*list, &n, sizeof n); };
    // A count past the entries, a negative count, a name longer than its
    // handle, and a handle too short for a count.
    UHandle pastEntries = MakeList(kFive);
    UHandle negative = MakeList(kFive);
    UHandle longName = MakeList(kFive);
    UHandle tooShort = DSNewHClr(2);
    setCount(pastEntries, 6);
    setCount(negative, -1);
    UHandle name = (reinterpret_cast<TagEntry *>(*longName + kTagListHeaderSize) + 2)->name;
    reinterpret_cast<LStr *>(*name)->cnt = 100;
    for (UHandle list : {pastEntries, negative, longName, tooShort}) EXPECT_EQ(InstallTagList(list), mgErrArg);
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "yy", "zzz"}));
    EXPECT_EQ(gRedraws, redraws);
    setCount(pastEntries, 5);
    setCount(negative, 5);
    reinterpret_cast<LStr *>(*name)->cnt = 7;
    for (UHandle list : {pastEntries, negative, longName}) FreeList(list);
    DSDisposeHandle(tooShort);
}

// Every allocation of an install failing in turn: the list is left empty and
// valid in its handle, with nothing leaked, and takes the next list.
TEST_F(TagListTest, EachFailedAllocationLeavesAnEmptyValidList) {
    const UHandle handle = gTagList;
    const int32 empty = MemLiveHandlesOfBothZones();
    const std::vector<Tag> next = {{"a"}, {"a name that grows"}, {"ccc", 1}, {"dddd"}};
    int32 failures = 0;
    for (int32 nth = 1;; nth++) {
        SCOPED_TRACE(nth);
        ASSERT_EQ(Install({{"old"}, {"o2"}}), mgNoErr);
        UHandle list = MakeList(next);
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
        MgErr err = InstallTagList(list);
        bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        FreeList(list);
        if (!failed) {
            EXPECT_EQ(err, mgNoErr);
            EXPECT_EQ(Names(), (std::vector<std::string>{"a", "a name that grows", "ccc", "dddd"}));
            break;
        }
        failures++;
        EXPECT_EQ(err, mgErrMemFull);
        EXPECT_EQ(gTagList, handle);
        EXPECT_EQ(TagCount(), 0);
        EXPECT_EQ(StringIn("old"), 0);
        EXPECT_EQ(TagName(0), "<none>");
        EXPECT_EQ(MemLiveHandlesOfBothZones(), empty);
        EXPECT_EQ(Install(next), mgNoErr);
        EXPECT_EQ(TagCount(), 4);
    }
    // The list grows, one name grows and two are new.
    EXPECT_EQ(failures, 4);

    // Without a list yet, a failed creation leaves none.
    ASSERT_EQ(InstallTagList(nullptr), mgNoErr);
    AZDisposeHandle(gTagList);
    gTagList = nullptr;
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(InitTags(), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(gTagList, nullptr);
    EXPECT_EQ(StringIn(""), 0);
    ASSERT_EQ(InitTags(), mgNoErr);
    EXPECT_NE(gTagList, nullptr);
}

// An execution thread installs lists over and over while the user-interface
// thread reads names through the item-data callback: every name read is
// whole and one of the lists' own.
TEST_F(TagListTest, NamesReadWhileAnotherThreadInstallsAreWhole) {
    const std::vector<Tag> lists[2] = {
        {{"first"}, {"second name", 1}, {"3"}, {"fourth, the longest of all the names"}, {"fifth"}},
        {{"one, longer than first"}, {"2"}},
    };
    std::vector<std::string> known;
    for (const auto &l : lists)
        for (const Tag &t : l) known.push_back(t.name);
    UHandle given[2] = {MakeList(lists[0]), MakeList(lists[1])};

    constexpr int32 kReads = 10000, kInstalls = 200;
    std::atomic<bool> done{false};
    std::atomic<int32> installs{0};
    std::atomic<int32> installErrors{0};
    std::thread engine([&] {
        for (int32 i = 0; !done.load(); i++) {
            if (InstallTagList(given[i & 1]) != mgNoErr) installErrors++;
            StringIn("fifth");
            installs++;
        }
    });
    int32 read = 0, bad = 0;
    for (int32 i = 0; read < kReads || installs.load() < kInstalls; i++) {
        const uint8 *text = nullptr;
        int32 glyph = 0;
        int32 len = GetTagDataProc(nullptr, 0, gTagList, &text, &glyph, i % 5);
        if (!text) continue;
        std::string name(reinterpret_cast<const char *>(text), size_t(len));
        bool isKnown = false;
        for (const std::string &k : known) isKnown |= k == name;
        if (!isKnown) bad++;
        read++;
    }
    done = true;
    engine.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(installErrors, 0);
    FreeList(given[0]);
    FreeList(given[1]);
}

// The type layer's start-up makes the list and its mutex; its shut-down
// destroys the mutex and keeps the list.
TEST(TypesStartUp, StartsAndEndsTheTagList) {
    ASSERT_EQ(InitTypes(), mgNoErr);
    EXPECT_NE(gTagListMutex, nullptr);
    ASSERT_NE(gTagList, nullptr);
    EXPECT_EQ(TagCount(), 0);
    UHandle list = gTagList;
    FinishTypes();
    EXPECT_EQ(gTagListMutex, nullptr);
    EXPECT_EQ(gTagList, list);
}

}  // namespace
