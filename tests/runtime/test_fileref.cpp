// File refnums: the validity test of every refnum kind, with the services of
// the layers above scripted; refnums that died, and whose slot a new refnum
// took; the path and file behind a refnum; failures that must leave nothing
// made.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <set>
#include <string>

#include "platform/qberrors.h"
#include "platform/qbnet.h"
#include "platform/qbpath.h"
#include "runtime/fileref.h"
#include "runtime/fileref_internal.h"
#include "runtime/rtservices.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(network);

namespace {

// The file-refnum jar for one test.
struct FileRefTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(InitFPMgr(), mgNoErr); }
    void TearDown() override { UnInitFPMgr(); }
};

// A file handle value the refnum keeps; the routines here never use it.
File FakeFile(uintptr_t n) { return reinterpret_cast<File>(n); }

// The live values of the scripted services of the layers above.
std::set<uint32> gLive[5];
enum { kMenu, kApp, kVI, kAuto, kVisa };
bool MenuLive(uint32 v) { return gLive[kMenu].count(v) > 0; }
bool AppLive(uint32 v) { return gLive[kApp].count(v) > 0; }
bool VILive(uint32 v) { return gLive[kVI].count(v) > 0; }
bool AutoLive(uint32 v) { return gLive[kAuto].count(v) > 0; }
bool VisaLive(uint32 v) { return gLive[kVisa].count(v) > 0; }

struct ScriptedUpperServices {
    RTUpperServices saved;
    ScriptedUpperServices() {
        RTUpperServices s{};
        s.menuRefIsARefNum = MenuLive;
        s.qbAppRefIsARefNum = AppLive;
        s.viRefIsARefNum = VILive;
        s.autoRefIsARefNum = AutoLive;
        s.visaIsARefnum = VisaLive;
        saved = RTUpperSetHooks(s);
        gLive[kMenu] = {0x90001};
        gLive[kApp] = {0x80001};
        gLive[kVI] = {0x80002};
        gLive[kAuto] = {0x70001};
        gLive[kVisa] = {0x60001};
    }
    ~ScriptedUpperServices() { RTUpperRestoreHooks(saved); }
};

// Every kind decides by its own registry: a value live in one registry is
// no refnum of another kind.
TEST_F(FileRefTest, EachKindAsksItsOwnRegistry) {
    ScriptedUpperServices upper;
    PathGuard path(std::string("/tmp/data.bin"));
    FRefNum file = 0;
    ASSERT_EQ(FNewRefNum(path, FakeFile(1), &file), mgNoErr);
    NCAddress loop{0, int32(inet_addr("127.0.0.1")), 0, 0};
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&loop, &listener), mgNoErr);

    struct Case {
        uint32 value;
        int32 kind, subKind;
        bool valid;
    } cases[] = {
        {file, 0, 0, false},       {1, 0, 0, false},
        {file, 1, 0, true},        {file, 2, 0, true},       {file + 1, 2, 0, false},
        {0x70001, 1, 0, false},    {0, 2, 0, false},
        {1, 3, 0, true},           {0xFFFFFFFF, 4, 0, true}, {0, 3, 0, false}, {0, 4, 0, false},
        {listener, 5, 0, true},
        {0x60001, 6, 0, true},     {0x60001, 10, 0, true},   {0x60002, 6, 0, false},
        {0x70001, 7, 0, true},     {0x60001, 7, 0, false},
        {0x80001, 8, 1, true},     {0x80002, 8, 2, true},    {0x80002, 8, 1, false}, {0x80001, 8, 2, false},
        {0x90001, 9, 0, true},     {0x80001, 9, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "value 0x" << std::hex << c.value << std::dec << " kind " << c.kind
                                        << "." << c.subKind);
        EXPECT_EQ(FPIsARefnum(c.value, c.kind, c.subKind), c.valid);
    }
    EXPECT_TRUE(FIsARefNum(file));
    EXPECT_EQ(NCAbortListener2(listener), mgNoErr);
    EXPECT_FALSE(FPIsARefnum(listener, 5, 0));
    EXPECT_EQ(FDisposeRefNum(file), mgNoErr);
}

// An unknown kind, or a VI-server sub-kind other than application and VI,
// is a broken invariant: reported, then no refnum.
TEST_F(FileRefTest, UnknownKindsAreReportedAndInvalid) {
    ScriptedUpperServices upper;
    struct Case {
        int32 kind, subKind;
    } cases[] = {{11, 0}, {-1, 0}, {8, 0}, {8, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << "." << c.subKind);
        bool valid = true;
        EXPECT_TRUE(AssertsIn("fileio", [&] { valid = FPIsARefnum(0x80001, c.kind, c.subKind); }));
        EXPECT_FALSE(valid);
    }
}

// A closed refnum stays dead when a new refnum takes its slot with a new
// serial: every routine refuses it, and the run-time path routine answers
// not-a-path without an error.
TEST_F(FileRefTest, AClosedRefnumStaysDeadWhenItsSlotIsReused) {
    PathGuard first(std::string("/tmp/first.log")), second(std::string("/tmp/second.log"));
    FRefNum dead = 0, reused = 0;
    ASSERT_EQ(FNewRefNum(first, FakeFile(1), &dead), mgNoErr);
    ASSERT_EQ(FDisposeRefNum(dead), mgNoErr);
    ASSERT_EQ(FNewRefNum(second, FakeFile(2), &reused), mgNoErr);
    ASSERT_EQ(reused & 0xFFFF, dead & 0xFFFF) << "the slot is reused";
    ASSERT_NE(reused, dead);

    for (int32 kind : {1, 2}) EXPECT_FALSE(FPIsARefnum(dead, kind, 0)) << kind;
    EXPECT_TRUE(FPIsARefnum(reused, 1, 0));
    EXPECT_EQ(FDisposeRefNum(dead), mgErrArg);
    File fd = FakeFile(9);
    EXPECT_EQ(FRefNumToFD(dead, &fd), mgErrArg);
    EXPECT_EQ(fd, nullptr);
    FileRefHandle rec = nullptr;
    EXPECT_EQ(FRefNumRecord(dead, &rec), mgErrArg);
    EXPECT_EQ(FRefNumSetFile(dead, FakeFile(3)), mgErrArg);

    // The path routines: the plain one fails with not-a-path; the run-time
    // one gives not-a-path and no error, in a handle it makes when given
    // none.
    PathGuard out(std::string("/tmp/untouched"));
    EXPECT_EQ(FRefNumToPath(dead, out), mgErrArg);
    EXPECT_EQ(PathText(out), kNotAPathText);
    FPath var = nullptr;
    EXPECT_EQ(FPRefnumToPath(dead, &var), mgNoErr);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(PathText(var), kNotAPathText);
    // The live refnum names its own path and file.
    EXPECT_EQ(FPRefnumToPath(reused, &var), mgNoErr);
    EXPECT_EQ(PathText(var), "/tmp/second.log");
    EXPECT_EQ(FRefNumToFD(reused, &fd), mgNoErr);
    EXPECT_EQ(fd, FakeFile(2));
    FDisposePath(var);
    EXPECT_EQ(FDisposeRefNum(reused), mgNoErr);
}

// The refnum keeps its own copy of the path; a new file put into it starts
// at record 0.
TEST_F(FileRefTest, TheRefnumOwnsItsPathAndFile) {
    FPath path = nullptr;
    ASSERT_EQ(FTextToPath("/tmp/own.log", 12, &path), mgNoErr);
    FRefNum ref = 0;
    ASSERT_EQ(FNewRefNum(path, FakeFile(5), &ref), mgNoErr);
    FDisposePath(path);
    FileRefHandle rec = nullptr;
    ASSERT_EQ(FRefNumRecord(ref, &rec), mgNoErr);
    EXPECT_EQ(PathText((*rec)->path), "/tmp/own.log");
    EXPECT_EQ((*rec)->recordIndex, 0);
    (*rec)->recordIndex = 41;
    EXPECT_EQ(FRefNumSetFile(ref, FakeFile(6)), mgNoErr);
    EXPECT_EQ((*rec)->file, FakeFile(6));
    EXPECT_EQ((*rec)->recordIndex, 0);
    EXPECT_EQ(FDisposeRefNum(ref), mgNoErr);
}

// What is no path makes no refnum; without the jar nothing can be made.
TEST_F(FileRefTest, NoRefnumForWhatIsNoPathOrWithoutTheJar) {
    LiveHandleCounts before = CountLiveHandles();
    FPath notAPath = FNotAPath(nullptr);
    ASSERT_NE(notAPath, nullptr);
    FRefNum ref = 77;
    EXPECT_EQ(FNewRefNum(notAPath, FakeFile(1), &ref), mgErrArg);
    EXPECT_EQ(ref, 0u);
    ref = 77;
    EXPECT_EQ(FNewRefNum(nullptr, FakeFile(1), &ref), mgErrArg);
    EXPECT_EQ(ref, 0u);
    FDisposePath(notAPath);
    EXPECT_EQ(CountLiveHandles(), before);

    PathGuard path(std::string("/tmp/x"));
    UnInitFPMgr();
    ref = 77;
    EXPECT_EQ(FNewRefNum(path, FakeFile(1), &ref), mgErrMemFull);
    EXPECT_EQ(ref, 0u);
    EXPECT_FALSE(FPIsARefnum(1, 2, 0));
    EXPECT_EQ(FDisposeRefNum(0x10000), mgErrArg);
    ASSERT_EQ(InitFPMgr(), mgNoErr);
}

// Memory running out at any allocation of making a refnum leaves no record,
// no path copy and no cookie; the jar stays usable.
TEST_F(FileRefTest, MemoryFailureLeavesNothingMade) {
    PathGuard path(std::string("/tmp/deep/folder/file.log"));
    ExpectAllocFailuresHandled("FNewRefNum", [&](AllocFailureRun &run) {
        FRefNum ref = 77;
        run.Arm();
        MgErr err = FNewRefNum(path, FakeFile(1), &ref);
        run.Disarm();
        if (err) {
            EXPECT_EQ(ref, 0u);
        } else {
            EXPECT_TRUE(FIsARefNum(ref));
            EXPECT_EQ(FDisposeRefNum(ref), mgNoErr);
        }
        return err;
    });
    // A refnum variable's new not-a-path handle.
    ExpectAllocFailuresHandled("FPRefnumToPath", [&](AllocFailureRun &run) {
        FPath var = nullptr;
        run.Arm();
        MgErr err = FPRefnumToPath(0x10001, &var);
        run.Disarm();
        if (var) FDisposePath(var);
        return err;
    });
    FRefNum ref = 0;
    ASSERT_EQ(FNewRefNum(path, FakeFile(1), &ref), mgNoErr);
    EXPECT_EQ(FDisposeRefNum(ref), mgNoErr);
}

// Shutting the manager down with refnums still live frees their records
// (the sanitizers' leak check sees any that stay).
TEST_F(FileRefTest, ShutDownFreesLiveRecords) {
    PathGuard path(std::string("/tmp/left/open.bin"));
    LiveHandleCounts before = CountLiveHandles();
    UnInitFPMgr();
    LiveHandleCounts empty = CountLiveHandles();
    ASSERT_EQ(InitFPMgr(), mgNoErr);
    FRefNum refs[3];
    for (FRefNum &r : refs) ASSERT_EQ(FNewRefNum(path, FakeFile(1), &r), mgNoErr);
    UnInitFPMgr();
    EXPECT_EQ(CountLiveHandles(), empty);
    for (FRefNum r : refs) EXPECT_FALSE(FIsARefNum(r));
    ASSERT_EQ(InitFPMgr(), mgNoErr);
    EXPECT_EQ(CountLiveHandles(), before);
}

}  // namespace
