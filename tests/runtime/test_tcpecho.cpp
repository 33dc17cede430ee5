// A VI end to end on the engine: Echo.vi, made by qbvi from the text and
// clump source of tests/runtime/tcpvis, writes three records to a new
// datalog and reads them back through the file routines' slots, then echoes
// a message to itself over loopback through the TCP covers' slots.
#include <string>

#include "platform/qbnet.h"
#include "runtime/fileio.h"
#include "runtime/fileref.h"
#include "tests/platform/waitlimit.h"
#include "tests/runtime/datalogtest.h"
#include "tests/runtime/tcpvitest.h"
#include "echo_offsets.h"

namespace {

// The engine with the file refnums' jar and the run-time library's hooks of
// the type layer, as the application's start-up sets them.
class FileEngineEnvironment : public EngineEnvironment {
public:
    void SetUp() override {
        EngineEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        fJar.Start();
    }
    void TearDown() override {
        fJar.Stop();
        EngineEnvironment::TearDown();
    }

private:
    RefnumJarSetup fJar;
};

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new FileEngineEnvironment);

// The steps of the clump's TCP part; kDone when all went through.
constexpr int32 kDone = 8;

TEST(TcpEcho, AVIWritesAndReadsBackADatalogAndEchoesAMessageOverLoopback) {
    TcpVI run("echo", "Echo.vi");
    ASSERT_NE(run.vi, nullptr);
    UHandle dsh = run.dsh();
    const std::string log = run.dir / "run.log";
    SetPath(*dsh + QBVI_logPath, log);
    *reinterpret_cast<int16 *>(*dsh + QBVI_port) = int16(FreePort());

    ASSERT_EQ(Go(dsh), 0);
    ASSERT_TRUE(RunEvents::ServeDone(kHangTime, true));

    EXPECT_EQ(Field<int32>(dsh, QBVI_logErr), mgNoErr) << "at step " << Field<int32>(dsh, QBVI_logStep);
    EXPECT_EQ(Field<int32>(dsh, QBVI_sum), 10 + 20 + 30);
    EXPECT_EQ(Field<int32>(dsh, QBVI_tcpErr), mgNoErr) << "at step " << Field<int32>(dsh, QBVI_step);
    EXPECT_EQ(Field<int32>(dsh, QBVI_step), kDone);
    EXPECT_EQ(GetString(*dsh + QBVI_echo), std::string("\0\0\0\5hello", 9));
    for (int32 at : {QBVI_listener, QBVI_client, QBVI_server}) EXPECT_FALSE(NCIsARefnum(Field<uint32>(dsh, at)));

    // The file holds the three records for any reader of datalogs of i32.
    TDBlock td = TDBlock::Datalog("i32");
    PathGuard path{log};
    FRefNum ref = 0;
    ASSERT_EQ(FPOpen(path, 1, 2, td.h, 0, &ref), mgNoErr);
    int32 records = -1;
    EXPECT_EQ(FPEOF(ref, td.h, 0, 1, 0, &records), mgNoErr);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(FPClose(ref), mgNoErr);
}

}  // namespace
