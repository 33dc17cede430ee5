// The VI server's refnum tests and posted procedures as the run-time library
// reaches them once the server has registered them: each refnum family
// answers for its own values only, and each request kind reaches its own
// procedure, which may keep the request pending.
#include <gtest/gtest.h>

#include "platform/qbmemory.h"
#include "runtime/fileref.h"
#include "runtime/posted.h"
#include "runtime/rtservices.h"
#include "server/serverrefs.h"
#include "server/serverstandin.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

struct ServerRefs : ::testing::Test {
    RTUpperServices saved;
    void SetUp() override {
        saved = RTUpperSetHooks(RTUpperDefaultHooks());
        ServerInstallEngineHooks();
        ServerResetRefStandIns();
    }
    void TearDown() override {
        ServerResetRefStandIns();
        RTUpperRestoreHooks(saved);
    }
};

TEST_F(ServerRefs, EachFamilyAnswersForItsOwnValues) {
    ServerSetLiveRef(kServerAppRef, 0x80001, true);
    ServerSetLiveRef(kServerVIRef, 0x80002, true);
    struct Case {
        uint32 value;
        int32 kind, subKind;
        bool valid;
    } cases[] = {
        {0x80001, kRefKindVIServer, kVIServerSubKindApp, true},
        {0x80001, kRefKindVIServer, kVIServerSubKindVI, false},
        {0x80002, kRefKindVIServer, kVIServerSubKindVI, true},
        {0x80002, kRefKindVIServer, kVIServerSubKindApp, false},
        {0x80001, kRefKindAutomation, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " kind " << c.kind << "." << c.subKind);
        EXPECT_EQ(FPIsARefnum(c.value, c.kind, c.subKind), c.valid);
    }
    ServerSetLiveRef(kServerVIRef, 0x80002, false);
    EXPECT_FALSE(FPIsARefnum(0x80002, kRefKindVIServer, kVIServerSubKindVI));
}

TEST_F(ServerRefs, EachRequestKindReachesItsProcedure) {
    ServerSetEventProcResult(kPostObjAttr, 1);
    int32 params[5] = {};
    for (int32 kind = kPostGetVIRef; kind <= kPostGetAppRef; kind++) {
        SCOPED_TRACE(kind);
        PostedEvtHandle h = NewPostedEvtHandle(&params[kind - kPostGetVIRef], kind, 0, nullptr, 0, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ((*h)->proc((*h)->arg), kind == kPostObjAttr ? 1 : 0);
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    for (int32 kind = kPostGetVIRef; kind <= kPostGetAppRef; kind++) {
        EXPECT_EQ(ServerEventProcCalls(kind), 1) << kind;
        EXPECT_EQ(ServerEventProcLastParams(kind), &params[kind - kPostGetVIRef]) << kind;
    }
}

}  // namespace
