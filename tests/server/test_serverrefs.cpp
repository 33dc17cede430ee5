// The VI server's posted procedures as the run-time library reaches them
// once the server has registered them: each request kind reaches its own
// procedure, which may keep the request pending.
#include <gtest/gtest.h>

#include "platform/qbmemory.h"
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
