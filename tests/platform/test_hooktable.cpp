// The macro set that declares hook tables from one member list
// (platform/hooktable.h), on a table of three members declared here: the
// defaults in force at first, a registration that takes only the members it
// sets and returns the whole table before, restoring such a table, and the
// table's entry in the program's list of hook tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hooktable.h"
#include "platform/manager.h"

#define QB_TEST_HOOKS(X)                          \
    X(int32, first, (int32 x))                    \
    X(int32, second, (void))                      \
    X(int32, third, (const uint8 *text, int32 n))

QB_HOOK_STRUCT(TestHooks, QB_TEST_HOOKS);
QB_HOOK_DECLARE(TestHooks, Test);

namespace test_defaults {

int32 first(int32 x) { return x; }
int32 second(void) { return 2; }
int32 third(const uint8 *, int32 n) { return n; }

}  // namespace test_defaults

QB_HOOK_DEFINE(TestHooks, Test, QB_TEST_HOOKS, test_defaults)

namespace {

int32 OtherFirst(int32 x) { return -x; }
int32 OtherSecond(void) { return 20; }
int32 OtherThird(const uint8 *, int32 n) { return n + 1; }
int32 LaterFirst(int32) { return 7; }

constexpr TestHooks kOthers = {OtherFirst, OtherSecond, OtherThird};

bool SameTable(const TestHooks &a, const TestHooks &b) {
    return a.first == b.first && a.second == b.second && a.third == b.third;
}

}  // namespace

TEST(HookTable, TheDefaultsAreTheListsRoutinesInOrder) {
    EXPECT_EQ(TestDefaultHooks().first, &test_defaults::first);
    EXPECT_EQ(TestDefaultHooks().second, &test_defaults::second);
    EXPECT_EQ(TestDefaultHooks().third, &test_defaults::third);
    EXPECT_TRUE(SameTable(gTestHooks, TestDefaultHooks()));
}

// Each set of members a registration may set: it takes those, keeps the
// others as they were (never the defaults in their place), returns the
// whole table before, and restoring that table undoes it.
TEST(HookTable, ARegistrationTakesItsSetMembersAndRestoreUndoesIt) {
    // Members in force before each registration: another registration's,
    // so that a member reset to its default would show.
    TestHooks earlier{};
    earlier.first = LaterFirst;
    for (int mask = 0; mask < 8; mask++) {
        SCOPED_TRACE(mask);
        const TestHooks start = TestSetHooks(earlier);
        ASSERT_TRUE(SameTable(start, TestDefaultHooks()));
        const TestHooks inForce = gTestHooks;

        TestHooks registration{};
        if (mask & 1) registration.first = kOthers.first;
        if (mask & 2) registration.second = kOthers.second;
        if (mask & 4) registration.third = kOthers.third;
        const TestHooks before = TestSetHooks(registration);

        EXPECT_TRUE(SameTable(before, inForce));
        EXPECT_EQ(gTestHooks.first, (mask & 1) ? kOthers.first : LaterFirst);
        EXPECT_EQ(gTestHooks.second, (mask & 2) ? kOthers.second : TestDefaultHooks().second);
        EXPECT_EQ(gTestHooks.third, (mask & 4) ? kOthers.third : TestDefaultHooks().third);

        TestRestoreHooks(before);
        EXPECT_TRUE(SameTable(gTestHooks, inForce));
        TestRestoreHooks(start);
        EXPECT_TRUE(SameTable(gTestHooks, TestDefaultHooks()));
    }
}

namespace {

uintptr_t MemberAt(const void *table, size_t offset) {
    uintptr_t routine = 0;
    std::memcpy(&routine, static_cast<const char *>(table) + offset, sizeof routine);
    return routine;
}

}  // namespace

// The table's entry names it and its members in list order, and reads each
// member from the table in force and from the defaults.
TEST(HookTable, TheTableIsInTheProgramsListWithItsMembers) {
    const HookTableInfo *entry = nullptr;
    for (const HookTableInfo *t = HookTablesFirst(); t; t = t->next)
        if (std::string(t->name) == "TestHooks") entry = t;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->inForce, &gTestHooks);
    EXPECT_EQ(entry->size, sizeof(TestHooks));
    ASSERT_EQ(entry->count, 3u);
    EXPECT_EQ(std::vector<std::string>(entry->members, entry->members + 3),
              (std::vector<std::string>{"first", "second", "third"}));
    TestHooks later{};
    later.second = OtherSecond;
    const TestHooks before = TestSetHooks(later);
    EXPECT_EQ(MemberAt(entry->inForce, entry->offsets[0]), reinterpret_cast<uintptr_t>(&test_defaults::first));
    EXPECT_EQ(MemberAt(entry->inForce, entry->offsets[1]), reinterpret_cast<uintptr_t>(&OtherSecond));
    EXPECT_EQ(MemberAt(entry->defaults, entry->offsets[1]), reinterpret_cast<uintptr_t>(&test_defaults::second));
    EXPECT_EQ(MemberAt(entry->inForce, entry->offsets[2]), reinterpret_cast<uintptr_t>(&test_defaults::third));
    TestRestoreHooks(before);
}
