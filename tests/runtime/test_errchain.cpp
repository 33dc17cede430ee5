// The call chain and the error cluster's source text on the engine: C.vi, a
// top-level run, calls B.vi, which calls A.vi, all three made by qbvi from
// the texts and clump sources of tests/runtime/errchain. A.vi's code takes
// its call chain and fills an error cluster through the routines' slots of
// the run-time routine table, as compiled code does, while the test's thread
// plays the user-interface thread.
#include <filesystem>
#include <string>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/searchpath.h"
#include "runtime/errorclust.h"
#include "types/datamgr.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// A.vi's data behind the header, in the order of its text's fields.
struct AData {
    HandleSlot names;
    int32 count, total, chainErr;
    HandleSlot running;
    int32 runningErr;
    ErrorIOClust error;
    int32 errorErr;
};

std::string Text(UHandle h) {
    auto s = reinterpret_cast<LStrHandle>(h);
    return s ? std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)) : "<null>";
}

// The texts of a 1-D string array.
std::vector<std::string> Texts(UHandle array) {
    std::vector<std::string> out;
    if (!array) return out;
    int32 n = *reinterpret_cast<const int32 *>(*array);
    for (int32 k = 0; k < n; k++) out.push_back(Text(LoadHandleSlot(*array + 4 + 4 * k)));
    return out;
}

UHandle InMemory(const char *name) {
    for (int32 i = 0; i < VIsInMemoryCount(); i++) {
        UHandle vi = VIInMemoryAt(i);
        if (PStrText(VIGetName(vi)) == name) return vi;
    }
    return nullptr;
}

TEST(ErrorChain, InnermostVINamesItsCallersInTheChainAndTheErrorSource) {
    EngineHooks hooks{};
    hooks.postUserEvent = RunEvents::Post;
    EngineHooks saved = EngineSetHooks(hooks);
    RunEvents::Clear();
    ScratchDir dir;
    for (const char *vi : {"a", "b", "c"}) {
        std::string name = std::string(1, char(vi[0] - 'a' + 'A')) + ".vi";
        std::filesystem::copy_file(std::string(QB_ERRCHAIN_DIR) + "/" + vi + ".vi", dir / name);
    }
    PathGuard topvi("/<topvi>/*");
    ASSERT_EQ(SetVISearchPath(&topvi.p, 1), mgNoErr);

    UHandle top = nullptr;
    const std::string topPath = dir / "C.vi";
    FPath path = nullptr;  // the VI keeps it
    ASSERT_EQ(FTextToPath(topPath.data(), int32(topPath.size()), &path), mgNoErr);
    ASSERT_EQ(OpenInstrument(path, &top, 0), 0);
    ASSERT_NE(top, nullptr);
    UHandle a = InMemory("A.vi");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Go(VIGetOwnDS(top)), 0);
    ASSERT_TRUE(RunEvents::ServeDone());

    const auto *data = reinterpret_cast<const AData *>(*VIGetOwnDS(a) + sizeof(DataSpace));
    const std::vector<std::string> chain = {"A.vi", "B.vi", "C.vi"};
    EXPECT_EQ(data->chainErr, mgNoErr);
    EXPECT_EQ(data->count, 3);
    EXPECT_EQ(data->total, 12);
    EXPECT_EQ(Texts(data->names.get()), chain);
    EXPECT_EQ(data->runningErr, mgNoErr);
    EXPECT_EQ(Texts(data->running.get()), chain);
    EXPECT_EQ(data->errorErr, mgNoErr);
    EXPECT_EQ(data->error.status, 1);
    EXPECT_EQ(data->error.code, 7);
    EXPECT_EQ(Text(data->error.source.get()), "Open File in A.vi->B.vi->C.vi");

    CloseInstrument(top, 0, 0, 0);
    PurgeTestSet(0);
    EXPECT_EQ(ResetVISearchPath(), mgNoErr);
    EngineRestoreHooks(saved);
}

}  // namespace
