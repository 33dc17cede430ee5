// Tests of link information: resources made by the resource compiler
// (tests/exec/data/linkinfo.r) published for owners of each kind, references
// listed twice, without a type and with a path; every malformed resource
// refused with nothing published or leaked; call sites at the edges of their
// owners; generic resources read from the VI file being loaded; the load
// answers that stop a resource or suppress further loads; a VI that calls
// itself; the renaming of an owner block; and the reading the loader keeps
// from its check for the add, against reading the renamed bytes afresh.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exec/linker_internal.h"
#include "loader/linkmethods.h"
#include "loader/linkinfo.h"
#include "loader/linkinfo_internal.h"
#include "loader/loadprogress.h"
#include "loader/loaderstartup.h"
#include "loader/loader_internal.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "tests/exec/exectest.h"
#include "types/objlist.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The tests' data space: call sites 0x1000 up to 0x103C hold a word.
constexpr int32 kDSSize = 4160;
constexpr int32 kSlot0 = 0x1000;
constexpr uint32 kWhole = 0xFFFFFFFFu;

ConstPStr P(const char *counted) { return reinterpret_cast<ConstPStr>(counted); }
std::string Text(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p) + 1, p[0]); }

const LinkTableHdr *Table() { return reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0)); }
int32 RowsInUse() { return Table()->capacity - Table()->freeCount; }

int32 PublicRow(ConstPStr name, uint32 cls) {
    int32 row = 0;
    PublicPresent(name, cls, &row);
    return row;
}

// ---- The scripted load method of the VI and code classes ----

struct LoadCall {
    std::string name;
    int32 pathDepth;  // -1 without a path
    int32 typeSize;   // 0 without a type
    int32 ownerClass;
};
std::vector<LoadCall> gLoads;
std::map<std::string, int32> gAnswers;    // by name; 0 when absent
std::map<std::string, UHandle> gToPublish;  // VIs a load publishes

int32 ScriptedLoad(ConstPStr name, FPath, FPath linkPath, int32 ownerClass, const uint8 *type, int32) {
    gLoads.push_back({Text(name), linkPath ? FDepth(linkPath) : -1, type ? TDSize(type) : 0, ownerClass});
    auto vi = gToPublish.find(Text(name));
    if (vi != gToPublish.end()) AddPublic(uintptr_t(vi->second), name, nullptr, kRsrcKindQBIN, nullptr);
    auto answer = gAnswers.find(Text(name));
    return answer == gAnswers.end() ? kLoadNotFound : answer->second;
}

std::vector<std::string> gAlerts;
ConstPStr RecordAlert(ConstPStr message, int32) {
    gAlerts.push_back(Text(message));
    return message;
}

// What one extern of an owner holds.
struct ExternSeen {
    int16 cls;
    std::string name;
    std::vector<uint32> sites;
    int32 typeSize;
    int32 pathDepth;
    bool unbound;
    bool operator==(const ExternSeen &) const = default;
};

std::vector<ExternSeen> ExternsOf(int32 ownerRow) {
    std::vector<ExternSeen> out;
    for (int32 e = LinkRowAt(ownerRow)->own; e; e = LinkRowAt(e)->own) {
        const LinkRow *r = LinkRowAt(e);
        ExternSeen x{LinkRowClass(r), Text(LinkNameStr(r->name)), {}, 0, -1, (r->flags & kLinkRowUnbound) != 0};
        for (int32 i = 0; i < LinkListCount(r->list); i++) x.sites.push_back(uint32(LinkListAt(r->list, i)));
        if (r->type) x.typeSize = TDSize(reinterpret_cast<uint8 *>(*gNameHeap) + r->type);
        if (r->path) x.pathDepth = FDepth(r->path);
        out.push_back(x);
    }
    return out;
}

class LinkInfoTest : public ::testing::Test {
protected:
    RsrcFileRefnum file = kNoRsrcFile;
    LinkClass savedPatches[kLinkClassCount];
    PlatformHooks savedHooks;
    int32 rowsAtStart = 0;
    UHandle dsh = nullptr;
    std::vector<UHandle> vis;

    void SetUp() override {
        LoaderRegisterWithEngine();
        InitLinker(0);
        ASSERT_NE(gPubExtHeap, nullptr);
        ASSERT_LT(kLinkMinDSCallSite, kSlot0);
        PathGuard path{std::string(QB_LINKINFO_RSRC)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &file, nullptr, nullptr), mgNoErr);
        memcpy(savedPatches, gPatches, sizeof savedPatches);
        for (int16 cls : {kLinkQBIN, kLinkQBSB, kLinkQBCC, kLinkXFun, kLinkQBPR}) gPatches[cls].load = ScriptedLoad;
        gLoads.clear();
        gAnswers.clear();
        gToPublish.clear();
        gAlerts.clear();
        PlatformHooks hooks{};
        hooks.alert = RecordAlert;
        savedHooks = PlatformSetHooks(hooks);
        gCurrentVIRf = kNoRsrcFile;
        rowsAtStart = RowsInUse();
        dsh = DSNewHClr(kDSSize);
        ASSERT_NE(dsh, nullptr);
    }
    void TearDown() override {
        gCurrentVIRf = kNoRsrcFile;
        memcpy(gPatches, savedPatches, sizeof savedPatches);
        PlatformRestoreHooks(savedHooks);
        for (UHandle vi : vis) TestDisposeVIRecord(vi);
        DSDisposeHandle(dsh);
        RCloseFile(file);
        // Every test gives back the rows it took.
        EXPECT_EQ(RowsInUse(), rowsAtStart);
    }

    // A detached copy of a resource of the test file (the caller disposes).
    UHandle Resource(uint32 type, int32 id) {
        UHandle h = nullptr;
        EXPECT_EQ(RGet(file, type, id, &h), mgNoErr) << id;
        if (h) {
            EXPECT_EQ(RDetach(h), mgNoErr);
        }
        return h;
    }
    UHandle NewVI(ConstPStr name) {
        UHandle vi = TestNewVIRecord(kVIKindStandard, name);
        vis.push_back(vi);
        return vi;
    }
    // The owner's object for a resource: the data space, or a new VI.
    uintptr_t OwnerFor(uint32 type) { return type == kRsrcKindLIds ? uintptr_t(dsh) : uintptr_t(NewVI(P("\011Caller.vi"))); }
    uint32 Slot(int32 offset) const {
        uint32 v;
        memcpy(&v, *dsh + offset, 4);
        return v;
    }
    // Adds the resource for owner; removes the owner public again at once
    // and gives back what it held.
    int32 Publish(uint32 type, int32 id, uintptr_t owner, ConstPStr ownerName, uint32 ownerClass,
                  std::vector<ExternSeen> *externs = nullptr) {
        UHandle h = Resource(type, id);
        const int32 result = AddLinkInfo(owner, h, nullptr);
        AZDisposeHandle(h);
        const int32 row = PublicRow(ownerName, ownerClass);
        EXPECT_NE(row, 0) << id;
        if (externs && row) *externs = ExternsOf(row);
        return result;
    }
};

// ---- Well-formed resources ----

TEST_F(LinkInfoTest, ResourcesArePublishedWithTheirReferences) {
    struct Case {
        uint32 type;
        int32 id;
        std::vector<ExternSeen> externs;
        std::vector<LoadCall> loads;
        int32 alerts;
    };
    const Case cases[] = {
        // A generic resource outside a load and a code resource with its path.
        {kRsrcKindLIds, 1,
         {{kLinkGENH, "blob.dat", {0x1000}, 10, -1, true}, {kLinkQBSB, "node.lsb", {0x1004}, 0, 2, true}},
         {{"node.lsb", 2, 0, kLinkVIDS}}, 0},
        // Listed twice: one extern with the union of the call sites.
        {kRsrcKindLIds, 2, {{kLinkGENH, "blob.dat", {0x1000, 0x1008}, 10, -1, true}}, {}, 1},
        // No expected type.
        {kRsrcKindLIvi, 3, {{kLinkQBIN, "Sub.vi", {kWhole}, 0, -1, true}}, {{"Sub.vi", -1, 0, kLinkQBIN}}, 0},
        // A connector-pane type and a path: the load gets both, the extern a copy.
        {kRsrcKindLIvi, 4, {{kLinkQBIN, "Sub.vi", {kWhole}, 14, 2, true}}, {{"Sub.vi", 2, 14, kLinkQBIN}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        gLoads.clear();
        gAlerts.clear();
        const int32 before = Allocated();
        const bool vds = c.type == kRsrcKindLIds;
        const uintptr_t owner = OwnerFor(c.type);
        ConstPStr ownerName = vds ? P("\007Main.vi") : P("\011Caller.vi");
        std::vector<ExternSeen> externs;
        EXPECT_EQ(Publish(c.type, c.id, owner, ownerName, vds ? kRsrcKindVIDS : kRsrcKindQBIN, &externs), kLoadNotFound);
        EXPECT_EQ(externs, c.externs);
        ASSERT_EQ(gLoads.size(), c.loads.size());
        for (size_t i = 0; i < c.loads.size(); i++) {
            EXPECT_EQ(gLoads[i].name, c.loads[i].name);
            EXPECT_EQ(gLoads[i].pathDepth, c.loads[i].pathDepth);
            EXPECT_EQ(gLoads[i].typeSize, c.loads[i].typeSize);
            EXPECT_EQ(gLoads[i].ownerClass, c.loads[i].ownerClass);
        }
        EXPECT_EQ(gAlerts, std::vector<std::string>(size_t(c.alerts), "Purging redundant reference"));
        // What cannot be had leaves its owner missing something.
        EXPECT_TRUE(CheckLinkErrs(PublicRow(ownerName, vds ? kRsrcKindVIDS : kRsrcKindQBIN)));
        if (!vds) {
            EXPECT_TRUE(VIGetFlags(reinterpret_cast<UHandle>(owner)) & kVIFlagBadSubVIRef);
        }
        RemPublic(ownerName, vds ? kRsrcKindVIDS : kRsrcKindQBIN);
        if (!vds) {
            TestDisposeVIRecord(reinterpret_cast<UHandle>(owner));
            vis.pop_back();
        }
        EXPECT_EQ(Allocated(), before);
    }
}

TEST_F(LinkInfoTest, AnOwnerThatIsPublicAlreadyGives0AndPublishesNothing) {
    ASSERT_EQ(AddPublic(uintptr_t(dsh), P("\007Main.vi"), nullptr, kRsrcKindVIDS, nullptr), 0);
    const int32 rows = RowsInUse();
    UHandle h = Resource(kRsrcKindLIds, 1);
    EXPECT_EQ(AddLinkInfo(uintptr_t(dsh), h, nullptr), 0);
    AZDisposeHandle(h);
    EXPECT_EQ(RowsInUse(), rows);
    EXPECT_TRUE(gLoads.empty());
    RemPublic(P("\007Main.vi"), kRsrcKindVIDS);
}

// ---- Malformed resources ----

TEST_F(LinkInfoTest, MalformedResourcesAreRefusedWithNothingPublishedOrLeaked) {
    struct Case {
        uint32 type;
        int32 id;
        const char *what;
    };
    const Case cases[] = {
        {kRsrcKindLIds, 100, "version 2"},
        {kRsrcKindLIds, 101, "record marker 4"},
        {kRsrcKindLIds, 102, "count 2, one record"},
        {kRsrcKindLIds, 103, "call sites past the end"},
        {kRsrcKindLIds, 104, "no end marker"},
        {kRsrcKindLIds, 105, "owner type data on a data space"},
        {kRsrcKindLIds, 106, "unknown owner class"},
        {kRsrcKindLIds, 107, "unknown reference class"},
        {kRsrcKindLIds, 108, "call site in the header"},
        {kRsrcKindLIds, 109, "call site past the data space"},
        {kRsrcKindLIds, 110, "expected type not a descriptor"},
        {kRsrcKindLIds, 111, "path past the end"},
        {kRsrcKindLIvi, 112, "library function held by a VI"},
        {kRsrcKindLIds, 113, "count 2^32 - 1"},
        {kRsrcKindLIds, 114, "call-site count overflowing 32 bits"},
        {kRsrcKindLIds, 115, "name past the end"},
        {kRsrcKindLIds, 116, "negative type size"},
        {kRsrcKindLIds, 117, "pad byte missing"},
        {kRsrcKindLIvi, 118, "data-space reference held by a VI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uintptr_t owner = OwnerFor(c.type);
        UHandle h = Resource(c.type, c.id);
        ASSERT_NE(h, nullptr);
        const int32 before = Allocated();
        EXPECT_EQ(CheckLinkInfo(h, owner), mgErrArg);
        EXPECT_EQ(AddLinkInfo(owner, h, nullptr), 1);
        EXPECT_EQ(RowsInUse(), rowsAtStart);
        EXPECT_EQ(Allocated(), before);
        AZDisposeHandle(h);
    }
    EXPECT_FALSE(PublicPresent(P("\007Main.vi"), kRsrcKindVIDS, nullptr));
    EXPECT_FALSE(PublicPresent(P("\011Caller.vi"), kRsrcKindQBIN, nullptr));
    EXPECT_TRUE(gLoads.empty());
    EXPECT_EQ(CheckLinkInfo(nullptr, uintptr_t(dsh)), mgErrArg);
    EXPECT_EQ(AddLinkInfo(uintptr_t(dsh), nullptr, nullptr), 1);
}

// Link information built here, for the edges of each owner's object.
struct Bytes {
    std::vector<uint8> b;
    Bytes &I16(int16 v) {
        b.push_back(uint8(v >> 8));
        b.push_back(uint8(v));
        return *this;
    }
    Bytes &U32(uint32 v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8(v >> s));
        return *this;
    }
    Bytes &Name(const char *text) {
        const size_t n = strlen(text);
        b.push_back(uint8(n));
        b.insert(b.end(), text, text + n);
        if ((n + 1) & 1) b.push_back(0);
        return *this;
    }
};

// One reference of class cls at one call site, owned by ownerClass.
std::vector<uint8> OneReference(uint32 ownerClass, uint32 cls, uint32 site) {
    Bytes x;
    x.I16(1).U32(ownerClass).Name("owner").I16(0).U32(1);
    x.I16(2).U32(cls).Name("target").U32(1).U32(site).I16(0);
    x.U32(FourCC("PTH0")).U32(0).U32(0);
    x.I16(3);
    return x.b;
}

TEST_F(LinkInfoTest, CallSitesMustLieInsideTheirOwnersObject) {
    constexpr int64 kSize = 4096;
    const uint32 header = uint32(kLinkMinDSCallSite), delegate = uint32(kLinkDSDelegateSite);
    struct Case {
        const char owner[5], cls[5];
        uint32 site;
        int64 ownerSize;
        bool accepted;
    };
    const Case cases[] = {
        {"VIDS", "GENH", header - 1, kSize, false},
        {"VIDS", "GENH", header, kSize, true},
        {"VIDS", "GENH", kSize - 4, kSize, true},
        {"VIDS", "GENH", kSize - 3, kSize, false},
        {"VIDS", "GENH", kWhole, kSize, false},
        {"VIDS", "GENH", header, -1, false},
        {"VIDS", "XFun", kSize - 8, kSize, true},
        {"VIDS", "XFun", kSize - 7, kSize, false},
        // The delegate word is a data-space reference's only site in the header.
        {"VIDS", "VIDS", delegate, kSize, true},
        {"VIDS", "QBSB", delegate, kSize, false},
        {"VIDS", "VIDS", delegate, -1, false},
        // Code's sites name 8-byte words of its link area, which ends at
        // the owner size counted from site 56.
        {"QBSB", "QBSB", 0, kSize, true},
        {"QBSB", "QBSB", 55, kSize, false},
        {"QBSB", "GENH", 56, kSize, true},
        {"QBSB", "GENH", 60, kSize, false},
        {"QBSB", "GENH", kSize - 8, kSize, true},
        {"QBSB", "GENH", kSize - 4, kSize, false},
        {"QBSB", "GENH", kSize, kSize, false},
        {"QBSB", "GENH", kWhole, kSize, false},
        {"QBSB", "GENH", 56, 56, false},
        {"FPHP", "QBCC", kWhole, kSize, true},
        {"FPHP", "QBCC", uint32(kObjHeapHdrSize) - 1, kSize, false},
        {"FPHP", "QBCC", uint32(kObjHeapHdrSize), kSize, true},
        {"FPHP", "QBCC", kSize - 3, kSize, false},
        // A VI's call sites only count its uses.
        {"QBIN", "QBIN", 0, -1, true},
        {"QBCC", "QBCC", 12345, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " " + c.cls + " " + std::to_string(c.site));
        const std::vector<uint8> bytes = OneReference(FourCC(c.owner), FourCC(c.cls), c.site);
        LinkInfoContent info;
        EXPECT_EQ(ReadLinkInfo(bytes.data(), int64(bytes.size()), c.ownerSize, &info), c.accepted);
    }
}

// A count far beyond the records of a large resource is refused without
// setting aside room for what it promises: the list grows only as records are
// read.
TEST_F(LinkInfoTest, AFalseCountInALargeResourceReservesNoRoomForIt) {
    Bytes x;
    x.I16(1).U32(FourCC("VIDS")).Name("owner").I16(0).U32(0xFFFFFFFFu);
    std::vector<uint8> bytes = x.b;
    bytes.resize(bytes.size() + (1 << 20), 0);  // no record marker follows
    LinkInfoContent info;
    EXPECT_FALSE(ReadLinkInfo(bytes.data(), int64(bytes.size()), 4096, &info));
    EXPECT_LE(info.refs.capacity(), 256u);
}

TEST_F(LinkInfoTest, OnlyOwnersTheLinkersMethodsHandleMayHoldEachClass) {
    const char classes[8][5] = {"QBIN", "VIDS", "FPHP", "QBSB", "GENH", "QBCC", "XFun", "QBPR"};
    // Rows: the reference's class; columns: the owner's, in the same order.
    const char *const allowed[] = {"10100100", "01000000", "11110100", "01010000",
                                   "01010000", "10100100", "01000000", "10100100"};
    for (int cls = 0; cls < 8; cls++) {
        for (int owner = 0; owner < 8; owner++) {
            SCOPED_TRACE(std::string(classes[owner]) + " holding " + classes[cls]);
            // A site each owner accepts: its whole for a panel heap, the
            // first code word, the first data word.
            const uint32 site = owner == kLinkFPHP ? kWhole : owner == kLinkQBSB ? 56 : uint32(kSlot0);
            const std::vector<uint8> bytes = OneReference(FourCC(classes[owner]), FourCC(classes[cls]), site);
            LinkInfoContent info;
            EXPECT_EQ(ReadLinkInfo(bytes.data(), int64(bytes.size()), kDSSize, &info), allowed[cls][owner] == '1');
        }
    }
}

TEST_F(LinkInfoTest, ClassesWithoutLinkInformationOwnNone) {
    // A library function or a generic resource is published by its own load
    // and 'QBPR' only refers to a VI: an owner block naming one of them is
    // refused before anything is published. (Published for the VI, an 'XFun'
    // owner would later be released as a library-function record, the VI
    // record disposed of with it.)
    const char classes[][5] = {"XFun", "GENH", "QBPR"};
    for (const auto &name : classes) {
        SCOPED_TRACE(name);
        const uint32 cls = FourCC(name);
        Bytes x;
        x.I16(1).U32(cls).Name("Owner.vi").I16(0).U32(0).I16(3);
        UHandle h = nullptr;
        ASSERT_EQ(AZPtrToHand(x.b.data(), &h, int32(x.b.size())), mgNoErr);
        const uintptr_t vi = uintptr_t(NewVI(P("\010Owner.vi")));
        EXPECT_EQ(CheckLinkInfo(h, vi), mgErrArg);
        EXPECT_EQ(AddLinkInfo(vi, h, nullptr), 1);
        AZDisposeHandle(h);
        EXPECT_FALSE(PublicPresent(P("\010Owner.vi"), cls, nullptr));
        EXPECT_EQ(RowsInUse(), rowsAtStart);
    }
}

// ---- Generic resources ----

TEST_F(LinkInfoTest, GenericResourcesAreReadByIdOrByNameFromTheVIFileBeingLoaded) {
    gCurrentVIRf = file;
    std::vector<ExternSeen> externs;
    EXPECT_EQ(Publish(kRsrcKindLIds, 7, uintptr_t(dsh), P("\007Main.vi"), kRsrcKindVIDS, &externs), kLoadFoundElsewhere);
    gCurrentVIRf = kNoRsrcFile;

    struct Expect {
        const char *name;
        std::vector<uint8> bytes;  // empty: published as a null handle
        int32 id;                  // in the published descriptor
    };
    const Expect expects[] = {
        {"\010any name", {5, 6}, 301}, {"\010blob.dat", {1, 2, 3, 4}, 300}, {"\004gone", {}, 999}};
    std::vector<uint32> slots;
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.name + 1);
        const int32 row = PublicRow(P(e.name), kRsrcKindGENH);
        ASSERT_NE(row, 0);
        UHandle h = reinterpret_cast<UHandle>(LinkRowAt(row)->object);
        const uint8 *desc = reinterpret_cast<uint8 *>(*gNameHeap) + LinkRowAt(row)->type;
        ASSERT_NE(LinkRowAt(row)->type, 0);
        EXPECT_EQ(TDSize(desc), 10);
        EXPECT_EQ(uint32(GetALong(desc + 2)), FourCC("GDAT"));
        EXPECT_EQ(GetALong(desc + 6), e.id);
        if (e.bytes.empty()) {
            EXPECT_EQ(h, nullptr);
        } else {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(std::vector<uint8>(*h, *h + AZGetHandleSize(h)), e.bytes);
        }
        slots.push_back(HandleSlot::HandleToSlotValue(h));
    }
    // Every reference is bound; the site added by the second listing of
    // "blob.dat" has its word too.
    EXPECT_EQ(Slot(0x1000), slots[0]);
    EXPECT_EQ(Slot(0x1004), slots[1]);
    EXPECT_EQ(Slot(0x1008), 0u);
    EXPECT_EQ(Slot(0x100C), slots[1]);
    EXPECT_FALSE(CheckLinkErrs(PublicRow(P("\007Main.vi"), kRsrcKindVIDS)));
    EXPECT_EQ(externs.size(), 3u);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Purging redundant reference"});

    RemPublic(P("\007Main.vi"), kRsrcKindVIDS);
    for (const Expect &e : expects) {
        UHandle h = reinterpret_cast<UHandle>(LinkRowAt(PublicRow(P(e.name), kRsrcKindGENH))->object);
        RemPublic(P(e.name), kRsrcKindGENH);
        if (h) AZDisposeHandle(h);
    }
}

TEST_F(LinkInfoTest, OutsideALoadGenericResourcesStayUnbound) {
    std::vector<ExternSeen> externs;
    EXPECT_EQ(Publish(kRsrcKindLIds, 7, uintptr_t(dsh), P("\007Main.vi"), kRsrcKindVIDS, &externs), kLoadNotFound);
    for (const ExternSeen &x : externs) EXPECT_TRUE(x.unbound) << x.name;
    for (int32 site : {0x1000, 0x1004, 0x1008, 0x100C}) EXPECT_EQ(Slot(site), 0u);
    EXPECT_FALSE(PublicPresent(P("\010blob.dat"), kRsrcKindGENH, nullptr));
    // A descriptor of another size loads nothing either.
    const uint8 shortDesc[] = {0, 8, 'G', 'D', 'A', 'T', 0, 0};
    gCurrentVIRf = file;
    EXPECT_EQ(GenHLoadMethod(P("\010blob.dat"), nullptr, nullptr, kLinkVIDS, shortDesc, 0), kLoadNotFound);
    EXPECT_EQ(GenHLoadMethod(P("\010blob.dat"), nullptr, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
    EXPECT_FALSE(PublicPresent(P("\010blob.dat"), kRsrcKindGENH, nullptr));
    RemPublic(P("\007Main.vi"), kRsrcKindVIDS);
}

// ---- Load answers and recursion ----

TEST_F(LinkInfoTest, StopEndsTheResourceAndTheOwnerStillBindsWhatWaitsForIt) {
    // A VI that waits for "Caller.vi".
    UHandle other = NewVI(P("\010Other.vi"));
    ASSERT_EQ(AddPublic(uintptr_t(other), P("\010Other.vi"), nullptr, kRsrcKindQBIN, nullptr), 0);
    EXPECT_EQ(AddExtern(uintptr_t(other), -1, P("\010Other.vi"), kRsrcKindQBIN, P("\011Caller.vi"), nullptr, kRsrcKindQBIN, nullptr,
                        nullptr),
              0);
    EXPECT_TRUE(CheckLinkErrs(PublicRow(P("\010Other.vi"), kRsrcKindQBIN)));
    gLoads.clear();

    gAnswers["Stop.vi"] = kLoadStop;
    std::vector<ExternSeen> externs;
    UHandle caller = NewVI(P("\011Caller.vi"));
    EXPECT_EQ(Publish(kRsrcKindLIvi, 5, uintptr_t(caller), P("\011Caller.vi"), kRsrcKindQBIN, &externs), kLoadStop);
    ASSERT_EQ(externs.size(), 2u);
    EXPECT_EQ(externs[1].name, "Stop.vi");
    ASSERT_EQ(gLoads.size(), 2u);
    EXPECT_EQ(gLoads[1].name, "Stop.vi");
    // The owner is published even so, and the VI waiting for it is bound.
    EXPECT_FALSE(ExternsOf(PublicRow(P("\010Other.vi"), kRsrcKindQBIN))[0].unbound);
    EXPECT_EQ(VIListIndex(VIRec(caller)->callers, other), 0);

    RemPublic(P("\010Other.vi"), kRsrcKindQBIN);
    RemPublic(P("\011Caller.vi"), kRsrcKindQBIN);
}

TEST_F(LinkInfoTest, OpenWithoutSuppressesTheLoadsThatFollow) {
    gAnswers["Stop.vi"] = kLoadOpenWithout;
    std::vector<ExternSeen> externs;
    EXPECT_EQ(Publish(kRsrcKindLIvi, 5, OwnerFor(kRsrcKindLIvi), P("\011Caller.vi"), kRsrcKindQBIN, &externs), kLoadOpenWithout);
    ASSERT_EQ(externs.size(), 3u);
    EXPECT_TRUE(externs[2].unbound);
    ASSERT_EQ(gLoads.size(), 2u);
    EXPECT_EQ(gLoads[0].name, "First.vi");
    EXPECT_EQ(gLoads[1].name, "Stop.vi");
    RemPublic(P("\011Caller.vi"), kRsrcKindQBIN);
}

TEST_F(LinkInfoTest, ALoadThatPublishesBindsTheReference) {
    UHandle sub = NewVI(P("\006Sub.vi"));
    gToPublish["Sub.vi"] = sub;
    gAnswers["Sub.vi"] = kLoadFoundAsRecorded;
    UHandle caller = NewVI(P("\011Caller.vi"));
    std::vector<ExternSeen> externs;
    EXPECT_EQ(Publish(kRsrcKindLIvi, 4, uintptr_t(caller), P("\011Caller.vi"), kRsrcKindQBIN, &externs), kLoadFoundAsRecorded);
    ASSERT_EQ(externs.size(), 1u);
    EXPECT_FALSE(externs[0].unbound);
    // The patch drops the path it no longer needs.
    EXPECT_EQ(externs[0].pathDepth, -1);
    EXPECT_EQ(VIListIndex(VIRec(caller)->subVIs, sub), 0);

    // A second owner finds the public: its path makes the result 1.
    UHandle second = NewVI(P("\011Caller.vi"));
    RemPublic(P("\011Caller.vi"), kRsrcKindQBIN);
    gLoads.clear();
    EXPECT_EQ(Publish(kRsrcKindLIvi, 4, uintptr_t(second), P("\011Caller.vi"), kRsrcKindQBIN), kLoadFoundElsewhere);
    EXPECT_TRUE(gLoads.empty());
    RemPublic(P("\011Caller.vi"), kRsrcKindQBIN);
    RemPublic(P("\006Sub.vi"), kRsrcKindQBIN);
}

TEST_F(LinkInfoTest, AReferenceBackToTheOwnerFindsIt) {
    UHandle vi = NewVI(P("\006Rec.vi"));
    std::vector<ExternSeen> externs;
    EXPECT_EQ(Publish(kRsrcKindLIvi, 6, uintptr_t(vi), P("\006Rec.vi"), kRsrcKindQBIN, &externs), kLoadFoundElsewhere);
    EXPECT_TRUE(gLoads.empty());
    ASSERT_EQ(externs.size(), 1u);
    EXPECT_FALSE(externs[0].unbound);
    const int32 row = PublicRow(P("\006Rec.vi"), kRsrcKindQBIN);
    EXPECT_EQ(LinkRowAt(LinkRowAt(row)->own)->bucket, row);
    // Calling itself makes the VI bad.
    EXPECT_TRUE(VIGetFlags(vi) & kVIFlagBadSubVIRef);
    RemPublic(P("\006Rec.vi"), kRsrcKindQBIN);
}

// ---- Renaming the owner ----

TEST_F(LinkInfoTest, ChangeLInfoNameKeepsTheRestAndItsEvenPadding) {
    UHandle original = Resource(kRsrcKindLIds, 1);
    const std::vector<uint8> rest(*original + 14, *original + AZGetHandleSize(original));
    const struct {
        const char *name;
        int32 field;
    } names[] = {{"\000", 2}, {"\001A", 2}, {"\016Longer name.vi", 16}, {"\007Main.vi", 8}};
    for (const auto &n : names) {
        SCOPED_TRACE(n.name + 1);
        ASSERT_EQ(ChangeLInfoName(original, P(n.name)), mgNoErr);
        const uint8 *p = *original;
        EXPECT_EQ(AZGetHandleSize(original), 6 + n.field + int32(rest.size()));
        EXPECT_EQ(memcmp(p + 6, n.name, size_t(uint8(n.name[0])) + 1), 0);
        if (n.field > uint8(n.name[0]) + 1) {
            EXPECT_EQ(p[6 + n.field - 1], 0);
        }
        EXPECT_EQ(std::vector<uint8>(p + 6 + n.field, p + AZGetHandleSize(original)), rest);
    }
    // The renamed resource publishes its owner under the new name.
    ASSERT_EQ(ChangeLInfoName(original, P("\016Longer name.vi")), mgNoErr);
    EXPECT_EQ(AddLinkInfo(uintptr_t(dsh), original, nullptr), kLoadNotFound);
    EXPECT_TRUE(PublicPresent(P("\016Longer name.vi"), kRsrcKindVIDS, nullptr));
    RemPublic(P("\016Longer name.vi"), kRsrcKindVIDS);
    AZDisposeHandle(original);

    UHandle wrong = Resource(kRsrcKindLIds, 100);
    EXPECT_EQ(ChangeLInfoName(wrong, P("\001A")), mgErrArg);
    EXPECT_EQ(ChangeLInfoName(wrong, nullptr), mgErrArg);
    AZDisposeHandle(wrong);
    UHandle cut = AZNewHandle(8);
    memcpy(*cut, "\000\001VIDS\011x", 8);
    EXPECT_EQ(ChangeLInfoName(cut, P("\001A")), mgErrArg);
    AZDisposeHandle(cut);
}

// ---- The reading kept from the check ----

// Random link information for an owner of class owner: up to four
// references of the classes the owner may hold, random names, call sites
// mostly inside the tests' data space, a type now and then, a path or none;
// one input in eight has a byte changed at random.
std::vector<uint8> RandomLinkInfo(std::mt19937 &random, uint32 owner) {
    static const char held[][5] = {"QBIN", "QBCC", "QBPR", "FPHP"};
    static const char heldByDS[][5] = {"VIDS", "QBSB", "GENH", "XFun", "FPHP"};
    auto pick = [&](uint32 n) { return uint32(random() % n); };
    auto name = [&](int32 max) {
        std::string n(pick(uint32(max) + 1), 'a');
        for (char &c : n) c = char('A' + pick(26));
        return n;
    };
    const bool ds = owner == kRsrcKindVIDS;
    const uint32 refs = pick(5);
    Bytes x;
    x.I16(1).U32(owner).Name(name(40).c_str()).I16(0).U32(refs);
    for (uint32 r = 0; r < refs; r++) {
        const char(&cls)[5] = ds ? heldByDS[pick(5)] : held[pick(4)];
        x.I16(2).U32(FourCC(cls)).Name(name(30).c_str());
        const uint32 sites = pick(4);
        x.U32(sites);
        for (uint32 i = 0; i < sites; i++) {
            const uint32 site = !ds ? uint32(random()) : strcmp(cls, "FPHP") == 0 ? kWhole
                                : pick(16) == 0 ? pick(uint32(kDSSize) + 8)
                                                : uint32(kSlot0) + 4 * pick(15);
            x.U32(site);
        }
        if (strcmp(cls, "GENH") == 0) {
            x.I16(4).U32(FourCC("STR#")).U32(pick(3));
        } else if (pick(3) == 0) {
            x.I16(1).I16(tdInt32);
        } else {
            x.I16(0);
        }
        FPath path = nullptr;
        const std::string text = "/tmp/" + name(12) + "/" + name(12) + ".vi";
        if (pick(2) && FTextToPath(text.data(), int32(text.size()), &path) != mgNoErr) path = nullptr;
        std::vector<uint8> flat(size_t(FFlattenPath(path, nullptr)));
        FFlattenPath(path, flat.data());
        if (path) FDisposePath(path);
        x.b.insert(x.b.end(), flat.begin(), flat.end());
        if (flat.size() & 1) x.b.push_back(0);
    }
    x.I16(3);
    if (pick(8) == 0) x.b[pick(uint32(x.b.size()))] ^= uint8(1 + pick(255));
    return x.b;
}

void ExpectSameReading(const LinkInfoContent &kept, const LinkInfoContent &fresh) {
    EXPECT_EQ(kept.ownerClass, fresh.ownerClass);
    EXPECT_EQ(kept.ownerCls, fresh.ownerCls);
    EXPECT_EQ(Text(kept.ownerName), Text(fresh.ownerName));
    ASSERT_EQ(kept.refs.size(), fresh.refs.size());
    for (size_t i = 0; i < kept.refs.size(); i++) {
        const LinkInfoRef &a = kept.refs[i], &b = fresh.refs[i];
        EXPECT_EQ(a.classCode, b.classCode);
        EXPECT_EQ(a.cls, b.cls);
        EXPECT_EQ(Text(a.name), Text(b.name));
        EXPECT_EQ(a.sites, b.sites);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(!a.path, !b.path);
        if (a.path && b.path) {
            EXPECT_EQ(FPathCmp(a.path, b.path), 0);
        }
    }
}

TEST_F(LinkInfoTest, TheReadingKeptFromTheCheckIsTheRenamedBytesReadAgain) {
    std::mt19937 random(55);
    UHandle vi = NewVI(P("\011Caller.vi"));
    const ConstPStr names[] = {P("\000"), P("\001A"), P("\007Main.vi"), P("\016Longer name.vi")};
    int32 accepted = 0;
    for (int32 i = 0; i < 4000; i++) {
        const uint32 owner = i % 2 ? kRsrcKindVIDS : kRsrcKindQBIN;
        const uintptr_t object = owner == kRsrcKindVIDS ? uintptr_t(dsh) : uintptr_t(vi);
        const int64 ownerSize = owner == kRsrcKindVIDS ? DSGetHandleSize(dsh) : -1;
        const std::vector<uint8> bytes = RandomLinkInfo(random, owner);
        const ConstPStr name = names[random() % 4];
        SCOPED_TRACE(i);
        UHandle kept = AZNewHandle(int32(bytes.size())), plain = AZNewHandle(int32(bytes.size()));
        ASSERT_TRUE(kept && plain);
        memcpy(*kept, bytes.data(), bytes.size());
        memcpy(*plain, bytes.data(), bytes.size());
        LinkInfoContent read;
        const MgErr err = LoaderCheckLinkInfo(kept, object, owner, name, &read);
        ASSERT_EQ(err, LoaderCheckLinkInfo(plain, object, owner, name));
        ASSERT_EQ(AZGetHandleSize(kept), AZGetHandleSize(plain));
        EXPECT_EQ(memcmp(*kept, *plain, size_t(AZGetHandleSize(plain))), 0);
        if (err == mgNoErr) {
            accepted++;
            LinkInfoContent fresh;
            ASSERT_TRUE(ReadLinkInfo(*plain, AZGetHandleSize(plain), ownerSize, &fresh));
            ExpectSameReading(read, fresh);
        }
        AZDisposeHandle(kept);
        AZDisposeHandle(plain);
    }
    // Both answers are well represented.
    EXPECT_GT(accepted, 1000);
    EXPECT_LT(accepted, 3900);
}

}  // namespace
