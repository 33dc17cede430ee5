// Tests of the run-time routine table the build assembles: every slot holds
// the routine the slot list names when the program has it, else the absent
// stand-in, which asserts; code patched against the table reaches the
// routines.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/codeblock.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "platform/qbdebug.h"
#include "platform/uconv.h"
#include "app/rttable.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

template <typename F>
QBRTProc Proc(F *f) {
    return reinterpret_cast<QBRTProc>(f);
}

// The object file (program or shared library) that holds an address.
const void *ObjectOf(const void *address) {
    Dl_info info;
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

}  // namespace

// Each named slot holds the routine of that name whenever the program
// defines it, and only absent slots and routines the program lacks hold the
// stand-in. The test program exports its symbols, so the names are found
// with dlsym.
TEST(RTTable, MatchesTheSlotList) {
    std::ifstream slots(QB_RTSLOTS_PATH);
    ASSERT_TRUE(slots.good());
    const void *program = ObjectOf(reinterpret_cast<const void *>(&QBRTTable));
    ASSERT_NE(program, nullptr);
    std::string line;
    int32 expected = 0, filled = 0;
    while (std::getline(slots, line)) {
        std::istringstream fields(line);
        int32 index;
        std::string names;
        ASSERT_TRUE(fields >> index >> names) << line;
        ASSERT_EQ(index, expected) << line;
        expected++;
        QBRTProc slot = QBRTTable[index];
        if (names == "absent") {
            EXPECT_EQ(slot, NonExistingQBRTError) << line;
            continue;
        }
        // The program's own routine of one of the slot's names, if any.
        void *own = nullptr;
        std::istringstream alternatives(names);
        for (std::string name; std::getline(alternatives, name, '|');) {
            void *p = dlsym(RTLD_DEFAULT, name.c_str());
            if (p && ObjectOf(p) == program) {
                own = p;
                break;
            }
        }
        if (own) {
            EXPECT_EQ(reinterpret_cast<void *>(slot), own) << line;
            filled++;
        } else if (slot != NonExistingQBRTError) {
            // The C library's routines come from outside the program.
            void *p = dlsym(RTLD_DEFAULT, names.c_str());
            EXPECT_EQ(reinterpret_cast<void *>(slot), p) << line;
        }
    }
    EXPECT_EQ(expected, kQBRTSlots);
    EXPECT_GT(filled, 0);
}

TEST(RTTable, RoutinesOfKnownSlots) {
    struct Case {
        int32 index;
        QBRTProc routine;
    };
    const Case cases[] = {
        {447, Proc(DBPrintf)},   {595, Proc(__ftou)},   {596, Proc(__dtou)},
        {597, Proc(_Q_utoq)},    {598, Proc(_Q_qtou)},  {608, Proc<double(double, int *)>(frexp)},
        {609, Proc<double(double, int)>(ldexp)},        {612, Proc<double(double, double *)>(modf)},
        {769, Proc(EnQRunQ)},    {773, Proc(Done)},     {91, NonExistingQBRTError},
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
