// Tests of the project's own VISA library (tools/visa), the one the VISA
// layer loads here, through the layer's table of entry points: what the
// rest of the VISA routines rely on beyond reads and writes: the events and
// their queue, a completion's attributes, the register space and its mapped
// window, find lists over the simulated GPIB board, locks and the status
// texts.
#include <cstring>
#include <string>
#include <vector>

#include "instruments/gpib.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "instruments/visa.h"
#include "instruments/visa_internal.h"
#include "tests/instruments/visatest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/scopedhooks.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// The layer started with the project's library loaded, the simulated board
// as the GPIB door; a session of the socket instrument open.
class VisaLib : public ::testing::Test {
protected:
    void SetUp() override {
        GPIBOffline();
        SimBoardReset();
        GPIBRingReset();
        ASSERT_GT(Instrument().port(), 0);
        ASSERT_EQ(VisaInit(), mgNoErr);
        ASSERT_EQ(LoadVisaLib(), 0);
        rm = gVisa.rmSession.load();
        const std::string name = Instrument().Resource();
        ASSERT_EQ(QB_VISA_FN(viOpen)(rm, name.c_str(), 0, 2000, &vi), 0);
    }
    void TearDown() override {
        EXPECT_EQ(VUnInitVisa(), mgNoErr);
        GPIBOffline();
        SimBoardReset();
    }

    VisaRoot root{QB_VISA_LIBRARY};
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    ViSession rm = 0, vi = 0;
};

}  // namespace

// Completion events are queued only while enabled (a second enable or
// disable says so), waited for with their type, and carry the job, the
// status, the bytes moved and the buffer; handlers are not supported, nor
// service requests on a socket; a job that is over cannot be terminated.
TEST_F(VisaLib, EventsAndTheirQueue) {
    ViEventType type = 0;
    ViEvent context = 0;
    EXPECT_EQ(QB_VISA_FN(viWaitOnEvent)(vi, VI_EVENT_IO_COMPLETION, 0, &type, &context), VI_ERROR_NENABLED);
    EXPECT_EQ(QB_VISA_FN(viEnableEvent)(vi, VI_EVENT_IO_COMPLETION, VI_HNDLR, 0), VI_ERROR_HNDLR_NINSTALLED);
    EXPECT_EQ(QB_VISA_FN(viEnableEvent)(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, 0), VI_ERROR_INV_EVENT);
    EXPECT_EQ(QB_VISA_FN(viEnableEvent)(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, 0), VI_SUCCESS);
    EXPECT_EQ(QB_VISA_FN(viEnableEvent)(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, 0), VI_SUCCESS_EVENT_EN);
    EXPECT_EQ(QB_VISA_FN(viDiscardEvents)(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE), VI_SUCCESS_QUEUE_EMPTY);

    static const ViUInt8 kQuery[] = "*IDN?\n";
    ViJobId job = 0;
    ASSERT_EQ(QB_VISA_FN(viWriteAsync)(vi, kQuery, 6, &job), VI_SUCCESS);
    ASSERT_NE(job, 0u);
    ASSERT_EQ(QB_VISA_FN(viWaitOnEvent)(vi, VI_EVENT_IO_COMPLETION, 5000, &type, &context), VI_SUCCESS);
    EXPECT_EQ(type, VI_EVENT_IO_COMPLETION);
    ViJobId eventJob = 0;
    ViStatus status = -1;
    ViUInt32 count = 0;
    ViBuf buffer = nullptr;
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(context, VI_ATTR_JOB_ID, &eventJob), 0);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(context, VI_ATTR_STATUS, &status), 0);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(context, VI_ATTR_RET_COUNT, &count), 0);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(context, VI_ATTR_BUFFER, &buffer), 0);
    EXPECT_EQ(eventJob, job);
    EXPECT_EQ(status, VI_SUCCESS);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(buffer, kQuery);
    EXPECT_EQ(QB_VISA_FN(viClose)(context), 0);
    EXPECT_EQ(QB_VISA_FN(viTerminate)(vi, 0, job), VI_ERROR_INV_JOB_ID);

    // Disabled, a finished job leaves nothing to wait for.
    EXPECT_EQ(QB_VISA_FN(viDisableEvent)(vi, VI_ALL_ENABLED_EVENTS, VI_QUEUE), VI_SUCCESS);
    EXPECT_EQ(QB_VISA_FN(viDisableEvent)(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE), VI_SUCCESS_EVENT_DIS);
    ViUInt8 answer[64];
    ViUInt32 got = 0;
    EXPECT_EQ(QB_VISA_FN(viRead)(vi, answer, sizeof answer, &got), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(answer), got), "QUARBIT,SOCKET INSTRUMENT,0,1.0\n");
}

// The register space: written and read by offset, in blocks and between
// places; a window mapped over it is read and written directly and by
// peek and poke, which see nothing outside it; one window at a time; the
// space's pieces are allocated apart and freed once.
TEST_F(VisaLib, TheRegisterSpaceAndItsWindow) {
    EXPECT_EQ(QB_VISA_FN(viOut32)(vi, VI_A16_SPACE, 0x104, 0x11223344), 0);
    ViUInt32 word = 0;
    EXPECT_EQ(QB_VISA_FN(viIn32)(vi, VI_A16_SPACE, 0x104, &word), 0);
    EXPECT_EQ(word, 0x11223344u);
    ViUInt8 byte = 0;
    EXPECT_EQ(QB_VISA_FN(viIn8)(vi, VI_A16_SPACE, 0x10000, &byte), VI_ERROR_INV_OFFSET);
    EXPECT_EQ(QB_VISA_FN(viIn8)(vi, 2, 0, &byte), VI_ERROR_INV_SPACE);
    const ViUInt16 block[3] = {1, 2, 3};
    EXPECT_EQ(QB_VISA_FN(viMoveOut16)(vi, VI_A16_SPACE, 0x200, 3, block), 0);
    EXPECT_EQ(QB_VISA_FN(viMove)(vi, VI_A16_SPACE, 0x200, 2, VI_A16_SPACE, 0x300, 2, 3), 0);
    ViUInt16 moved[3] = {};
    EXPECT_EQ(QB_VISA_FN(viMoveIn16)(vi, VI_A16_SPACE, 0x300, 3, moved), 0);
    EXPECT_EQ(std::vector<ViUInt16>(moved, moved + 3), (std::vector<ViUInt16>{1, 2, 3}));
    EXPECT_EQ(QB_VISA_FN(viMove)(vi, VI_A16_SPACE, 0, 2, VI_A16_SPACE, 0x10, 4, 1), VI_ERROR_INV_WIDTH);

    ViUInt16 access = 0;
    ViAddr window = nullptr;
    ASSERT_EQ(QB_VISA_FN(viMapAddress)(vi, VI_A16_SPACE, 0x100, 0x100, 0, nullptr, &window), 0);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(vi, VI_ATTR_WIN_ACCESS, &access), 0);
    EXPECT_EQ(access, VI_DEREF_ADDR);
    uint8_t *base = static_cast<uint8_t *>(window);
    uint32_t direct = 0;
    memcpy(&direct, base + 4, 4);
    EXPECT_EQ(direct, 0x11223344u);
    QB_VISA_FN(viPoke16)(vi, base + 8, 0xBEEF);
    ViUInt16 half = 0;
    EXPECT_EQ(QB_VISA_FN(viIn16)(vi, VI_A16_SPACE, 0x108, &half), 0);
    EXPECT_EQ(half, 0xBEEF);
    QB_VISA_FN(viPeek32)(vi, base + 4, &word);
    EXPECT_EQ(word, 0x11223344u);
    QB_VISA_FN(viPeek32)(vi, base + 0x100, &word);
    EXPECT_EQ(word, 0u) << "outside the window";
    ViAddr second = nullptr;
    EXPECT_EQ(QB_VISA_FN(viMapAddress)(vi, VI_A16_SPACE, 0, 16, 0, nullptr, &second), VI_ERROR_WINDOW_MAPPED);
    EXPECT_EQ(QB_VISA_FN(viUnmapAddress)(vi), 0);
    EXPECT_EQ(QB_VISA_FN(viUnmapAddress)(vi), VI_ERROR_WINDOW_NMAPPED);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(vi, VI_ATTR_WIN_ACCESS, &access), 0);
    EXPECT_EQ(access, VI_NMAPPED);

    ViBusAddress a = 0, b = 0, c = 0;
    EXPECT_EQ(QB_VISA_FN(viMemAlloc)(vi, 10, &a), 0);
    EXPECT_EQ(QB_VISA_FN(viMemAlloc)(vi, 8, &b), 0);
    EXPECT_GE(b, a + 10) << "apart";
    EXPECT_EQ(QB_VISA_FN(viMemFree)(vi, a), 0);
    EXPECT_EQ(QB_VISA_FN(viMemFree)(vi, a), VI_ERROR_INV_OFFSET);
    EXPECT_EQ(QB_VISA_FN(viMemAlloc)(vi, 8, &c), 0);
    EXPECT_EQ(c, a) << "the freed piece serves again";
    EXPECT_EQ(QB_VISA_FN(viMemAlloc)(vi, 0x20000, &c), VI_ERROR_ALLOC);
}

// A find lists the listeners of the simulated board's buses in order, then
// reports the end; an expression that matches nothing reports "not found"
// with a count of 0; one that cannot be read is refused.
TEST_F(VisaLib, FindListsOverTheGPIBBoards) {
    struct Case {
        const char *expression;
        ViStatus status;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GPIB?*INSTR", VI_SUCCESS, {"GPIB0::1::INSTR", "GPIB0::2::INSTR", "GPIB0::3::INSTR", "GPIB0::5::INSTR"}},
        {"gpib0::[35]::instr", VI_SUCCESS, {"GPIB0::3::INSTR", "GPIB0::5::INSTR"}},
        {"GPIB1?*", VI_ERROR_RSRC_NFOUND, {}},
        {"GPIB[", VI_ERROR_INV_EXPR, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        ViFindList list = 0;
        ViUInt32 count = 99;
        ViChar name[256];
        ASSERT_EQ(QB_VISA_FN(viFindRsrc)(rm, c.expression, &list, &count, name), c.status);
        if (c.status == VI_ERROR_INV_EXPR) continue;
        EXPECT_EQ(count, c.names.size());
        if (c.names.empty()) continue;
        std::vector<std::string> found = {name};
        while (QB_VISA_FN(viFindNext)(list, name) == VI_SUCCESS) found.push_back(name);
        EXPECT_EQ(found, c.names);
        EXPECT_EQ(QB_VISA_FN(viClose)(list), 0);
    }
}

// Locks nest; an exclusive lock keeps a shared one out; a shared lock hands
// out the key asked for; an unlock without a lock is refused. Statuses have
// their texts, and one the library does not know says so with a warning.
TEST_F(VisaLib, LocksAndStatusTexts) {
    ViChar key[256] = "untouched";
    EXPECT_EQ(QB_VISA_FN(viLock)(vi, VI_EXCLUSIVE_LOCK, 0, nullptr, key), VI_SUCCESS);
    EXPECT_EQ(QB_VISA_FN(viLock)(vi, VI_EXCLUSIVE_LOCK, 0, nullptr, key), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_STREQ(key, "untouched");
    EXPECT_EQ(QB_VISA_FN(viLock)(vi, VI_SHARED_LOCK, 0, "mine", key), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(QB_VISA_FN(viUnlock)(vi), VI_SUCCESS);
    EXPECT_EQ(QB_VISA_FN(viUnlock)(vi), VI_SUCCESS);
    EXPECT_EQ(QB_VISA_FN(viUnlock)(vi), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(QB_VISA_FN(viLock)(vi, VI_SHARED_LOCK, 0, "mine", key), VI_SUCCESS);
    EXPECT_STREQ(key, "mine");
    EXPECT_EQ(QB_VISA_FN(viLock)(vi, 3, 0, nullptr, key), VI_ERROR_INV_LOCK_TYPE);

    ViChar text[256];
    EXPECT_EQ(QB_VISA_FN(viStatusDesc)(vi, VI_ERROR_TMO, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Timeout expired before operation completed.");
    EXPECT_EQ(QB_VISA_FN(viStatusDesc)(0, 0x12345, text), VI_WARN_UNKNOWN_STATUS);
    EXPECT_STREQ(text, "Unknown status code.");
}
