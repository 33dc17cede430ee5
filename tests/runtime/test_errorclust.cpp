// The error cluster's fill routines and the call chain through their slots
// of the run-time routine table, outside the engine (the chain refused and
// left out of the source), with 'STR#' lists of a resource file of the
// test's own, the text kept when memory is short, and the fixed results of
// the stand-in entry points. The chain of running VIs is shown on the engine
// by tests/runtime/test_errchain.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/exechooks.h"
#include "platform/qbmemory.h"
#include "runtime/errorclust_internal.h"
#include "runtime/olevar.h"
#include "runtime/rtstubs.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/rtslot.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(cookies);

namespace {

using SetErrFn = MgErr(ErrorIOClust *, int32, int32, int32, const void *, DataSpace *);
using FromRsrcFn = MgErr(ErrorIOClust *, int32, int32, int32, DataSpace *);
using WithArgFn = MgErr(ErrorIOClust *, int32, int32, int32, int32, DataSpace *);
using OleErrFn = MgErr(ErrorIOClust *, int32, int32, intptr_t, DataSpace *);
using GetChainFn = MgErr(DataSpace *, UHandle, int32 *, int32 *);
using ChainFn = MgErr(UHandle);

// An error cluster as typed data holds it, its source handle freed at the end.
struct Cluster {
    ErrorIOClust c{};
    Cluster() { memset(&c, 0xA5, sizeof c); c.source = nullptr; }
    // A source handle of exactly the text's size.
    explicit Cluster(const std::string &old) : Cluster() {
        auto h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + old.size())));
        (*h)->cnt = int32(old.size());
        memcpy((*h)->str, old.data(), old.size());
        c.source = reinterpret_cast<UHandle>(h);
    }
    ~Cluster() {
        if (c.source.get()) DSDisposeHandle(c.source.get());
    }
    LStrHandle h() const { return reinterpret_cast<LStrHandle>(c.source.get()); }
    std::string text() const {
        LStrHandle s = h();
        if (!s) return "<null>";
        EXPECT_LE(4 + (*s)->cnt, DSGetHandleSize(c.source.get()));
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
};

// A data space that no context runs: the chain cannot be taken for it (it
// is never read).
DataSpace *IdleDS() {
    alignas(16) static uint8 bytes[1024];
    return reinterpret_cast<DataSpace *>(bytes);
}

TEST(SetErrorIOClust, StatusCodeAndEverySourceKind) {
    auto *f = RTSlot<SetErrFn>("SetErrorIOClust");
    ASSERT_NE(f, nullptr);
    const uint8 pascal[] = {4, 'P', 'a', 's', 'c', 'x'};
    auto handle = reinterpret_cast<LStrHandle>(DSNewHandle(4 + 6));
    (*handle)->cnt = 6;
    memcpy((*handle)->str, "Handle", 6);
    struct Case {
        int32 status, kind;
        const void *source;
        uint8 wantStatus;
        const char *want;
    } cases[] = {
        {5, kErrSrcLStrHandle, handle, 1, "Handle"},
        {1, kErrSrcCStr, "C text", 1, "C text"},
        {0, kErrSrcPStr, pascal, 0, "Pasc"},
        {-1, 0x31, "ignored", 1, ""},  // an unknown kind gives no source
        {0, kErrSrcCStr, nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        for (bool fresh : {true, false}) {
            Cluster fresh0, old("an older and longer source text");
            Cluster &cl = fresh ? fresh0 : old;
            // A data space that is not running adds no chain.
            EXPECT_EQ(f(&cl.c, c.status, 7001, c.kind, c.source, fresh ? nullptr : IdleDS()), mgNoErr);
            EXPECT_EQ(cl.c.status, c.wantStatus);
            EXPECT_EQ(cl.c.code, 7001);
            EXPECT_EQ(cl.text(), c.want);
        }
    }
    DSDisposeHandle(reinterpret_cast<UHandle>(handle));
    // The cluster's own text as the source.
    Cluster own("own text");
    EXPECT_EQ(f(&own.c, 1, 8, kErrSrcLStrHandle, own.h(), nullptr), mgNoErr);
    EXPECT_EQ(own.text(), "own text");
}

// The chain follows the source after " in "; short of memory the handle
// keeps its size and the start of the new text that fits, with that length
// (never new bytes over an old tail).
TEST(SetErrorIOClust, ChainAppendedAndWhatFitsWhenMemoryIsShort) {
    Cluster c("0123456789");
    const std::string src = "abc";
    EXPECT_EQ(FillErrorIOClust(&c.c, 1, 42, reinterpret_cast<const uint8 *>(src.data()), 3, "A->B->C"), mgNoErr);
    EXPECT_EQ(c.text(), "abc in A->B->C");

    Cluster shortOf("0123456789");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(FillErrorIOClust(&shortOf.c, 1, 42, reinterpret_cast<const uint8 *>(src.data()), 3, "A->B->C"),
              mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(shortOf.text(), "abc in A->");
    EXPECT_EQ(shortOf.c.status, 1);
    EXPECT_EQ(shortOf.c.code, 42);
    EXPECT_EQ(DSGetHandleSize(shortOf.c.source.get()), 14);

    // The cluster's own text followed by the chain, grown and short.
    Cluster own("open");
    EXPECT_EQ(FillErrorIOClust(&own.c, 1, 1, (*own.h())->str, 4, "A->B"), mgNoErr);
    EXPECT_EQ(own.text(), "open in A->B");
    Cluster ownShort("open");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(FillErrorIOClust(&ownShort.c, 1, 1, (*ownShort.h())->str, 4, "A->B"), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(ownShort.text(), "open");

    // No handle yet and none to be had: the slot stays empty.
    Cluster none;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(FillErrorIOClust(&none.c, 0, 3, reinterpret_cast<const uint8 *>(src.data()), 3, ""), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(none.h(), nullptr);
    EXPECT_EQ(none.c.code, 3);
}

// A resource file of the test's own, answered by the engine's appResFile
// hook, holding 'STR#' 5000 {"Open File", ...}, 5001 with an empty first
// item and 5003 with an item of 250 bytes.
class ErrorClusterLists : public ::testing::Test {
protected:
    static inline RsrcFileRefnum sRef = kNoRsrcFile;
    void SetUp() override {
        PathGuard p(fDir / "lists.rsrc");
        ASSERT_EQ(RCreateFile(p, 0, FourCC("QRBT"), FourCC("QRSC"), 0600), mgNoErr);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        AddList(ref, 5000, {"Open File", "second"});
        AddList(ref, 5001, {"", "x"});
        AddList(ref, 5003, {std::string(250, 'L')});
        ASSERT_EQ(RCloseFile(ref), mgNoErr);
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &sRef, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sRef); };
        fSaved = EngineSetHooks(hooks);
    }
    void TearDown() override {
        EngineRestoreHooks(fSaved);
        EXPECT_EQ(RCloseFile(sRef), mgNoErr);
        sRef = kNoRsrcFile;
    }
    static void AddList(RsrcFileRefnum ref, int32 id, const std::vector<std::string> &items) {
        std::string body;
        body += char(items.size() >> 8);
        body += char(items.size() & 0xFF);
        for (const std::string &s : items) body += char(s.size()) + s;
        UHandle h = nullptr;
        ASSERT_EQ(AZPtrToHand(body.data(), &h, int32(body.size())), mgNoErr);
        ASSERT_EQ(RAdd(h, ref, FourCC("STR#"), id, nullptr), mgNoErr);
    }
    ScratchDir fDir;
    EngineHooks fSaved{};
};

TEST_F(ErrorClusterLists, SourceFromItemOneWithAndWithoutArgument) {
    auto *fromRsrc = RTSlot<FromRsrcFn>("SetErrorIOClustFromRsrc");
    auto *withArg = RTSlot<WithArgFn>("SetErrorIOClustWithArg");
    ASSERT_TRUE(fromRsrc && withArg);
    const std::string longItem(250, 'L');
    struct Case {
        int32 id, arg;
        bool useArg;
        std::string want;
    } cases[] = {
        {5000, 0, false, "Open File"},       {5000, 0, true, "Open File"},  {5000, 3, true, "Open File (arg 3)"},
        {5000, -2, true, "Open File"},       {5001, 7, true, " (arg 7)"},   {5002, 0, false, ""},
        {5002, 4, true, ""},                 // a missing list gives no source at all
        {5000, INT32_MAX, true, "Open File (arg 2147483647)"},
        {5003, 12, true, longItem + " (arg"},  // the text stays within 255 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Cluster cl("old");
        MgErr err = c.useArg ? withArg(&cl.c, 1, 6, c.id, c.arg, nullptr) : fromRsrc(&cl.c, 1, 6, c.id, nullptr);
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(cl.c.status, 1);
        EXPECT_EQ(cl.c.code, 6);
        EXPECT_EQ(cl.text(), c.want);
    }
}

TEST(SetOLEVariantErrorIOClust, EmptySource) {
    auto *f = RTSlot<OleErrFn>("SetOLEVariantErrorIOClust");
    ASSERT_NE(f, nullptr);
    Cluster cl("old text");
    EXPECT_EQ(f(&cl.c, 2, 53, 99, nullptr), mgNoErr);
    EXPECT_EQ(cl.c.status, 1);
    EXPECT_EQ(cl.c.code, 53);
    EXPECT_EQ(cl.text(), "");
}

// Outside the engine the chain cannot be taken.
TEST(CallChain, RefusedOutsideTheEngine) {
    auto *get = RTSlot<GetChainFn>("GetCallChain");
    auto *chain = RTSlot<ChainFn>("CallChain");
    ASSERT_TRUE(get && chain);
    UHandle array = DSNewHClr(4);
    int32 count = 9, total = 9;
    EXPECT_EQ(get(IdleDS(), array, &count, &total), mgErrArg);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);
    count = 9;
    EXPECT_EQ(get(nullptr, array, &count, nullptr), mgErrArg);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(get(IdleDS(), nullptr, nullptr, nullptr), mgErrArg);
    EXPECT_EQ(chain(array), mgErrArg);
    EXPECT_EQ(*reinterpret_cast<int32 *>(*array), 0);
    DSDisposeHandle(array);
}

// The stand-ins of the stub table answer as fixed and write nothing.
TEST(StubTable, FixedResults) {
    for (const char *name :
         {"CINCopyWizardTemplate", "CINGetObjType", "CINGetWizardData", "CINSetWizardData", "CINGetHeapVIPath"}) {
        auto *f = RTSlot<decltype(CINCopyWizardTemplate)>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f(), mgErrNotSupported) << name;
    }
    for (const char *name : {"SetUpOLEVariantCleanUp", "ProcessEmptyOptVariantParam"}) {
        auto *f = RTSlot<decltype(SetUpOLEVariantCleanUp)>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f(0x12345678), 0x12345678) << name;
    }
    uint8 variant[16], data[16];
    memset(variant, 0x5A, sizeof variant);
    memset(data, 0xC3, sizeof data);
    const uint8 td[] = {0, 4, 0, 3};
    for (const char *name : {"ConvertToOLEVariant", "OleVariantCreateForAutoCall"}) {
        auto *f = RTSlot<decltype(ConvertToOLEVariant)>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f(td, data, variant), mgErrArg) << name;
    }
    auto *toData = RTSlot<decltype(ConvertToQBData)>("ConvertToQBData");
    ASSERT_NE(toData, nullptr);
    EXPECT_EQ(toData(variant, td, data), mgErrNotSupported);
    auto *copy = RTSlot<decltype(CopyOleVariant)>("CopyOleVariant");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy(data, variant), mgErrArg);
    for (uint8 b : variant) EXPECT_EQ(b, 0x5A);
    for (uint8 b : data) EXPECT_EQ(b, 0xC3);
    // Probes show nothing; the routine keeps its name for external code.
    EXPECT_EQ(NodeProbeUpdate(0x2468), 0x2468);
}

}  // namespace
