// Automation refnums without an automation server: the automation type of a
// refnum descriptor, every operation answering 3001 and changing nothing,
// the manager's start and stop (twice each, and after failed allocations
// that leave nothing made), and the refnum check and descriptor walk
// reaching the manager through the program's registrations.
#include <cstddef>
#include <string>
#include <vector>

#include "loader/standardize.h"
#include "platform/cookie.h"
#include "platform/qbmemory.h"
#include "runtime/automation.h"
#include "runtime/fileref.h"
#include "runtime/rtservices.h"
#include "server/automation.h"
#include "server/serverservices.h"
#include "shell/appmanagers.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The program's registrations of the VI server for one test, the tables
// they change put back at its end; the manager stopped at the end.
struct Automation : ::testing::Test {
    RTUpperServices savedUpper = gRTUpperServices;
    StandardizeHooks savedStandardize = gStandardizeHooks;
    AppManagers savedManagers = gAppManagers;
    Automation() { ServerInstallServices(); }
    ~Automation() override {
        UnInitAutomation();
        RTUpperRestoreHooks(savedUpper);
        TDStandardizeRestoreHooks(savedStandardize);
        AppManagersRestoreHooks(savedManagers);
    }
};

TEST_F(Automation, TheTypeComesFromTheClassNamesFirstCharacter) {
    struct Case {
        const char *td;
        int32 type;
    } cases[] = {
        {"refnum(7, name \"\\x01Word\")", 1},
        {"refnum(7, name \"\\x10Word\")", 1},
        {"refnum(7, name \"\\x11Word\")", 1},
        {"refnum(7, name \"\\x20Word\")", 0},
        // 'E' is 0x45, 'D' 0x44.
        {"refnum(7, name \"Excel.App\")", 1},
        {"refnum(7, name \"Dde.App\")", 0},
    };
    for (const Case &c : cases) {
        Bytes td = CheckedTD(c.td);
        EXPECT_EQ(AMGetAutoType(td.data()), c.type) << c.td;
    }
}

// Every operation that would reach an automation object answers that none
// is available, and no refnum storage changes.
TEST_F(Automation, EveryOperationAnswers3001) {
    Bytes td = CheckedTD("refnum(7, name \"\\x11Word\")");
    uint32 refnum = 0x12345;
    const int32 results[] = {
        AMOpenRefnum(), AMCloseRefnum(), AMStandardize(td.data()), AutoOpen(0, &refnum),
        AutoClose(&refnum, 1), AutoClose(&refnum, 0), AutoInvoke(), AutoPropSet(), AutoPropGet(),
        AMGetCleanupProc(1), AMValidTD(0, 1),
    };
    for (int32 r : results) EXPECT_EQ(r, kAutomationNotAvailable);
    EXPECT_EQ(refnum, 0x12345u);
    EXPECT_EQ(AMGetCleanupProc(0), mgNoErr);
    EXPECT_EQ(AMValidTD(0, 0), mgNoErr);
    // Refnum storage is compiled code's own: none is a broken invariant.
    EXPECT_TRUE(AssertsIn("automation", [] { EXPECT_EQ(AutoOpen(0, nullptr), kAutomationNotAvailable); }));
    EXPECT_TRUE(AssertsIn("automation", [] { EXPECT_EQ(AutoClose(nullptr, 1), kAutomationNotAvailable); }));
}

// The descriptor walk hands an automation refnum to the manager the
// program registered, which answers 3001, and goes on.
TEST_F(Automation, TheDescriptorWalkReachesTheManager) {
    Bytes td = CheckedTD("{i32, refnum(7, name \"\\x11Word\"), bool}");
    const Bytes before = td;
    EXPECT_EQ(TDStandardize(td.data(), 1), kAutomationNotAvailable);
    EXPECT_EQ(TDStandardize(td.data(), 0), kAutomationNotAvailable);
    EXPECT_EQ(td, before);
    Bytes plain = CheckedTD("{i32, refnum(6, name \"Instr\")}");
    EXPECT_EQ(TDStandardize(plain.data(), 1), mgNoErr);
}

// Started, the manager's jar answers the refnum check of kind 7 (nothing
// in this system puts a refnum in it, so the test does); a second start
// makes nothing new; stopped, no value is a refnum, and a second stop does
// nothing.
TEST_F(Automation, StartAndStop) {
    EXPECT_FALSE(FPIsARefnum(0, kRefKindAutomation, 0));
    ASSERT_EQ(InitAutomation(), mgNoErr);
    MagicCookieJar jar = gAutoRefnumJar.load();
    ASSERT_NE(jar, nullptr);
    ASSERT_NE(gAutoRefnumDataList, nullptr);
    EXPECT_EQ(AZGetHandleSize(gAutoRefnumDataList), int32(sizeof(AutoRefnumDataList)));
    EXPECT_EQ(reinterpret_cast<AutoRefnumDataList *>(*gAutoRefnumDataList)->count, 0);
    EXPECT_EQ(InitAutomation(), mgNoErr);
    EXPECT_EQ(gAutoRefnumJar.load(), jar);

    void *payload = &jar;
    const MagicCookie refnum = MCNewCookie(jar, &payload);
    ASSERT_NE(refnum, kNotACookie);
    EXPECT_TRUE(FPIsARefnum(refnum, kRefKindAutomation, 0));
    EXPECT_FALSE(FPIsARefnum(refnum + 1, kRefKindAutomation, 0));
    EXPECT_FALSE(FPIsARefnum(0, kRefKindAutomation, 0));

    EXPECT_EQ(UnInitAutomation(), mgNoErr);
    EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
    EXPECT_EQ(gAutoRefnumDataList, nullptr);
    EXPECT_FALSE(FPIsARefnum(refnum, kRefKindAutomation, 0));
    EXPECT_EQ(UnInitAutomation(), mgNoErr);
}

// Each allocation of the start failing in turn: 2, nothing left made, the
// manager stopped; the start after them succeeds.
TEST_F(Automation, AFailedStartLeavesNothingMade) {
    int32 failures = 0;
    for (int32 nth = 1; nth < 20; nth++) {
        SCOPED_TRACE(nth);
        AtScopeEnd disarm([] { MMInjectAllocFailure(0, 0); });
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
        MgErr err = InitAutomation();
        if (!MMInjectedAllocFailureHappened()) {
            EXPECT_EQ(err, mgNoErr);
            break;
        }
        failures++;
        EXPECT_EQ(err, mgErrMemFull);
        EXPECT_EQ(gAutoRefnumJar.load(), nullptr);
        EXPECT_EQ(gAutoRefnumDataList, nullptr);
        EXPECT_FALSE(AutoRefIsARefNum(0x10000));
        EXPECT_EQ(UnInitAutomation(), mgNoErr);
    }
    // The jar and the list at least.
    EXPECT_GE(failures, 2);
    EXPECT_NE(gAutoRefnumJar.load(), nullptr);
}

// Freeing the list of refnum data frees what it points to; a count beyond
// the handle reads no further than the handle.
TEST_F(Automation, TheDataListFreesItsBlocks) {
    UHandle list = AZNewHClr(int32(offsetof(AutoRefnumDataList, data) + 3 * sizeof(UPtr)));
    ASSERT_NE(list, nullptr);
    auto *l = reinterpret_cast<AutoRefnumDataList *>(*list);
    l->count = 3;
    l->data[0] = AZNewPtr(16);
    l->data[2] = AZNewPtr(32);
    EXPECT_EQ(AMFreeRefnumDataList(list), mgNoErr);

    UHandle overstated = AZNewHClr(int32(sizeof(AutoRefnumDataList)));
    ASSERT_NE(overstated, nullptr);
    reinterpret_cast<AutoRefnumDataList *>(*overstated)->count = 1000;
    reinterpret_cast<AutoRefnumDataList *>(*overstated)->data[0] = AZNewPtr(8);
    EXPECT_EQ(AMFreeRefnumDataList(overstated), mgNoErr);
    EXPECT_EQ(AMFreeRefnumDataList(nullptr), mgNoErr);
}

}  // namespace
