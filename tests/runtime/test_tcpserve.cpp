// The TCP covers on the engine: Serve.vi, made by qbvi from the text and
// clump source of tests/runtime/tcpvis, calls them through their slots of
// the run-time routine table while the test's thread plays the
// user-interface thread and a plain socket plays the peer. Its pending
// waits must bring the clump back, and the stop of the run must close what
// it left open.
#include <cstddef>
#include <string>

#include "platform/qbnet.h"
#include "runtime/rtrecords.h"
#include "tests/platform/waitlimit.h"
#include "tests/runtime/tcpvitest.h"
#include "serve_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// The wait on the listener is pending until the peer connects, which it does
// only once the clump says so; the open of its own connection is made to
// report pending through the socket door. Both completions put the clump
// back on its run queue. The clump then echoes the peer's four bytes with
// their length and closes the peer's connection; its listener and its own
// connection stay open until the run stops.
TEST(TcpServe, PendingWaitsResumeTheClumpAndTheStopClosesWhatItLeftOpen) {
    NetSysGuard door;
    gNetSys.connect = ConnectReportingPending;
    TcpVI run("serve", "Serve.vi");
    ASSERT_NE(run.vi, nullptr);
    UHandle dsh = run.dsh();
    const int port = FreePort();
    *reinterpret_cast<int16 *>(*dsh + QBVI_port) = int16(port);
    if (!LoadHandleSlot(*dsh + QBVI_peerAddr)) SetString(*dsh + QBVI_peerAddr, "");

    ASSERT_EQ(Go(dsh), 0);
    ASSERT_TRUE(ServeUntil([&] { return Field<int32>(dsh, QBVI_armed) == 1; })) << "the wait never pended";
    const int peer = PlainConnect(port);
    SendAll(peer, "ping");
    ASSERT_TRUE(ServeUntil([&] { return Field<int32>(dsh, QBVI_closeErr) != -1; })) << "the clump did not finish";

    const NCRefnum listener = Field<uint32>(dsh, QBVI_listener), client = Field<uint32>(dsh, QBVI_client),
                   server = Field<uint32>(dsh, QBVI_server);
    EXPECT_TRUE(NCIsARefnum(listener));
    EXPECT_TRUE(NCIsARefnum(client));
    EXPECT_FALSE(NCIsARefnum(server)) << "closed by the clump";
    ASSERT_TRUE(RunEvents::ServeDone(kHangTime, true));
    EXPECT_FALSE(NCIsARefnum(listener)) << "closed by the stop";
    EXPECT_FALSE(NCIsARefnum(client)) << "closed by the stop";

    const struct {
        const char *name;
        int32 offset, value;
    } results[] = {
        {"listenErr", QBVI_listenErr, mgNoErr},    {"waitResult", QBVI_waitResult, mgErrNetInProgress},
        {"waitErr", QBVI_waitErr, mgNoErr},        {"openErr", QBVI_openErr, mgNoErr},
        {"readErr", QBVI_readErr, mgNoErr},        {"writeErr", QBVI_writeErr, mgNoErr},
        {"closeErr", QBVI_closeErr, mgNoErr},      {"count", QBVI_count, 8},
    };
    for (const auto &r : results) EXPECT_EQ(Field<int32>(dsh, r.offset), r.value) << r.name;
    // The open pends, unless this thread's poll of the network manager
    // finished the connection while the cover was still at work: the cover
    // then gives the open's own result at once.
    const int32 openResult = Field<int32>(dsh, QBVI_openResult);
    EXPECT_TRUE(openResult == mgErrNetInProgress || openResult == mgNoErr) << openResult;
    EXPECT_EQ(server, Field<uint32>(dsh, QBVI_acceptWait + int32(offsetof(TCPWaitRec, connection))));
    EXPECT_EQ(int(uint16(Field<int16>(dsh, QBVI_peerPort))), PortOf(peer));
    EXPECT_EQ(GetString(*dsh + QBVI_peerAddr), "127.0.0.1");
    EXPECT_EQ(GetString(*dsh + QBVI_message), "ping");
    EXPECT_EQ(RecvN(peer, 9), std::string("\0\0\0\4ping", 8)) << "the echo, then the close";
    close(peer);
}

}  // namespace
