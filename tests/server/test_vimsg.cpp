// The VI server's message codec against an independent encoder: the golden
// messages of tests/server/wire are made by tests/server/vimsg.py, which
// this test runs again and compares with the stored files; every message
// the codec makes must equal its golden file byte for byte, every golden
// file must decode, and every message the codec makes must decode in the
// Python module and encode there to the same bytes. Then the decision on a
// header, the refusals of messages that do not fit (every truncation of
// every golden message, lengths past the data, mismatched replies, a block
// without its pad byte), that a refused reply stores nothing and that a
// refused message leaves no handle behind.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"
#include "platform/qbpath.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "server/vimsg.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);

namespace {

namespace fs = std::filesystem;

std::vector<uint8> ReadFile(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A scratch folder removed at the end of the scope.
struct Scratch {
    fs::path dir;
    Scratch() {
        char templ[] = "/tmp/qbvimsgXXXXXX";
        dir = mkdtemp(templ);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

int RunPython(const std::string &command, const fs::path &dir) {
    const std::string line = "python3 '" QB_VIMSG_PY "' " + command + " '" + dir.string() + "'";
    return system(line.c_str());
}

// The golden messages as the Python module writes them now; each must also
// equal the stored file of the same name.
const std::map<std::string, std::vector<uint8>> &Golden() {
    static std::map<std::string, std::vector<uint8>> golden = [] {
        std::map<std::string, std::vector<uint8>> g;
        Scratch s;
        EXPECT_EQ(RunPython("write", s.dir), 0);
        for (const auto &e : fs::directory_iterator(s.dir)) g[e.path().stem().string()] = ReadFile(e.path());
        return g;
    }();
    return golden;
}
std::vector<uint8> G(const std::string &name) {
    auto it = Golden().find(name);
    EXPECT_NE(it, Golden().end()) << name;
    return it == Golden().end() ? std::vector<uint8>() : it->second;
}

// The data of a message (behind its header) in a handle, freed at the end
// of the scope.
struct Data {
    UHandle h = nullptr;
    int32 len = 0;
    explicit Data(const std::vector<uint8> &msg, size_t cut = SIZE_MAX) {
        const size_t n = std::min(msg.size() - kTSHeaderSize, cut);
        len = int32(n);
        h = DSNewHandle(len);
        if (n) memcpy(*h, msg.data() + kTSHeaderSize, n);
    }
    ~Data() { DSDisposeHandle(h); }
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
    const uint8 *p() const { return *h; }
};

// Storage of the class table's types: a string, a u32, a bool.
struct StrSlot {
    UHandle h = nullptr;
    StrSlot() = default;
    explicit StrSlot(const std::string &s) { Set(s); }
    ~StrSlot() {
        if (h) DSDisposeHandle(h);
    }
    StrSlot(const StrSlot &) = delete;
    StrSlot &operator=(const StrSlot &) = delete;
    void Set(const std::string &s) {
        if (h) DSDisposeHandle(h);
        h = DSNewHClr(int32(4 + s.size()));
        StoreI32(*h, int32(s.size()));
        memcpy(*h + 4, s.data(), s.size());
    }
    std::string Text() const { return h ? std::string(reinterpret_cast<char *>(*h + 4), size_t(LoadI32(*h))) : ""; }
};

std::string SlotText(const void *storage) {
    UHandle h = LoadHandleSlot(storage);
    return h ? std::string(reinterpret_cast<char *>(*h + 4), size_t(LoadI32(*h))) : "";
}

}  // namespace

TEST(VIMsg, GoldenFilesAreTheModulesAndDecodeInIt) {
    ASSERT_FALSE(Golden().empty());
    for (const auto &[name, bytes] : Golden())
        EXPECT_EQ(ReadFile(fs::path(QB_WIRE_DIR) / (name + ".bin")), bytes) << name << " is stale: rerun vimsg.py write";
    size_t stored = 0;
    for (const auto &e : fs::directory_iterator(QB_WIRE_DIR)) stored += e.path().extension() == ".bin";
    EXPECT_EQ(stored, Golden().size());
}

TEST(VIMsg, TypesNamesAndFlags) {
    const struct {
        int32 type;
        const char *name;
        int32 flags;
    } cases[] = {
        {0, "Client Says Hello", 0x08},  {1, "App Property Request", 0x1A}, {2, "VI Property Request", 0x1E},
        {3, "Get VI Ref Request", 0x18}, {4, "Call VI Request", 0x18},      {5, "App Method Request", 0x18},
        {6, "VI Method Request", 0x1C},  {7, "Release VI Ref", 0x08},       {8, "Client Says Bye", 0x08},
        {9, "Reset Down Request", 0x08}, {10, "Server Says Hello", 0x00},   {11, "App Property Reply", 0x13},
        {12, "VI Property Reply", 0x17}, {13, "Get VI Ref Reply", 0x10},    {14, "Call VI Reply", 0x10},
        {15, "App Method Reply", 0x11},  {16, "VI Method Reply", 0x15},     {17, "Server Says Bye", 0x00},
        {18, "Error Stop Notify", 0x00}, {19, "Reset Down Reply", 0x00},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(TSMsgTypeName(c.type), c.name);
        EXPECT_EQ(msgFlags[c.type], c.flags) << c.type;
    }
    EXPECT_STREQ(TSMsgTypeName(20), "unknown");
    EXPECT_STREQ(TSMsgTypeName(-1), "unknown");
    const std::vector<uint8> hello = G("hello_client");
    const TSMsgHeader h = TSReadHeader(hello.data());
    EXPECT_EQ(int32(h.err), 0);
    EXPECT_EQ(int32(h.type), 0);
    EXPECT_EQ(int32(h.uID), 5);
    EXPECT_EQ(int32(h.len), 0);
}

TEST(VIMsg, HeaderDecision) {
    const int32 kMax = 1000;
    const struct {
        bool server, greeted;
        int32 err, type, len;
        TSHeaderAction action;
    } cases[] = {
        // Before the hello only the hello passes, on either side.
        {true, false, 0, 0, 0, kTSActHeaderOnly},
        {true, false, 0, 1, 10, kTSActClose},
        {true, false, 0, 10, 0, kTSActClose},
        {false, false, 0, 10, 0, kTSActHeaderOnly},
        {false, false, 1037, 10, 19, kTSActReadData},
        {false, false, 0, 0, 0, kTSActClose},
        // Unknown types and the wrong direction are discarded.
        {true, true, 0, 20, 8, kTSActDiscard},
        {true, true, 0, -3, 8, kTSActDiscard},
        {true, true, 0, 17, 0, kTSActDiscard},
        {false, true, 0, 8, 0, kTSActDiscard},
        // Data is read for the types that need it and for errors.
        {true, true, 0, 2, 40, kTSActReadData},
        {true, true, 0, 4, 40, kTSActReadData},
        {false, true, 0, 13, 8, kTSActReadData},
        {false, true, 1026, 19, 0, kTSActReadData},
        {false, true, 0, 19, 0, kTSActHeaderOnly},
        {true, true, 0, 7, 0, kTSActHeaderOnly},
        {true, true, 0, 8, 0, kTSActHeaderOnly},
        // A negative length closes; one above the limit is not kept.
        {true, true, 0, 2, -1, kTSActClose},
        {true, false, 0, 0, -1, kTSActClose},
        {true, true, 0, 2, kMax, kTSActReadData},
        {true, true, 0, 2, kMax + 1, kTSActTooLong},
        {false, true, 5, 11, kMax + 1, kTSActTooLong},
    };
    for (const auto &c : cases) {
        const TSMsgHeader h{c.err, c.type, 0, c.len};
        EXPECT_EQ(TSHandleHeaderRead(h, c.server, c.greeted, kMax), c.action)
            << "server " << c.server << " greeted " << c.greeted << " err " << c.err << " type " << c.type
            << " len " << c.len;
    }
}

TEST(VIMsg, HelloByeAndErrorMessages) {
    bool ok = false;
    EXPECT_EQ(TSServerHelloFor(5, &ok), G("hello_server"));
    EXPECT_TRUE(ok);
    const TSMsg bad = TSServerHelloFor(4, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bad, G("hello_bad_level"));
    EXPECT_EQ(bad.size(), 16u + 19u);
    EXPECT_EQ(TSClientHello(), G("hello_client"));
    EXPECT_EQ(TSMakeMsg(0, kTSClientBye, 0, nullptr, 0), G("bye_client"));
    EXPECT_EQ(TSMakeMsg(0, kTSServerBye, 0, nullptr, 0), G("bye_server"));
    EXPECT_EQ(TSMakeMsg(0, kTSReleaseRef, 0x123456, nullptr, 0), G("release_ref"));
    EXPECT_EQ(TSMakeMsg(0, kTSResetDownRequest, 0x123456, nullptr, 0), G("reset_down_request"));
    EXPECT_EQ(TSMakeMsg(1039, kTSResetDownReply, 0x654321, nullptr, 0), G("reset_down_reply"));
    EXPECT_EQ(TSErrorMsg(kTSVIPropReply, 77, 1026, "Error"), G("error_reply"));
    EXPECT_EQ(TSErrorMsg(kTSErrorStopSend, 0x654321, 1003, "stopped"), G("error_stop"));
    TSMsg reply;
    EXPECT_TRUE(TSReadingDataReply(TSMsgHeader{0, kTSAppPropRequest, 78, 1 << 30}, &reply));
    EXPECT_EQ(reply, G("reading_data"));
    EXPECT_FALSE(TSReadingDataReply(TSMsgHeader{0, kTSReleaseRef, 78, 0}, &reply));
    EXPECT_FALSE(TSReadingDataReply(TSMsgHeader{0, kTSAppPropReply, 78, 0}, &reply));

    // Error texts: the length byte is cut to the bytes present.
    uint8 text[256];
    const std::vector<uint8> m = G("hello_bad_level");
    TSReadErrorText(m.data() + 16, int32(m.size() - 16), text);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), "Bad protocol level");
    TSReadErrorText(m.data() + 16, 5, text);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), "Bad ");
    TSReadErrorText(nullptr, 0, text);
    EXPECT_EQ(text[0], 0);
}

TEST(VIMsg, OpenRequestsAndReply) {
    const Bytes pane = CheckedTD("connpane(0, 0, 0, 0x100){i32, dbl, i32}");
    const uint8 pw[] = {'p', 'w'};
    TSMsg m;
    ASSERT_EQ(SendGetVIRefRequest(9, 1, reinterpret_cast<ConstPStr>("\2ab"), nullptr, 0, nullptr, pw, 2, &m), mgNoErr);
    EXPECT_EQ(m, G("open_name_pad"));
    ASSERT_EQ(SendGetVIRefRequest(10, 0, reinterpret_cast<ConstPStr>("\3abc"), nullptr, 0, nullptr, nullptr, 0, &m),
              mgNoErr);
    EXPECT_EQ(m, G("open_name_nopad"));
    ASSERT_EQ(SendGetVIRefRequest(12, 2, reinterpret_cast<ConstPStr>("\6Std.vi"), nullptr, 0, pane.data(), nullptr, 0,
                                  &m),
              mgNoErr);
    EXPECT_EQ(m, G("open_typed"));
    EXPECT_EQ(SendGetVIRefRequest(1, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, &m), mgErrArg);

    const struct {
        const char *file;
        int32 options;
        std::string name, password;
        bool typed;
    } cases[] = {
        {"open_name_pad", 1, "ab", "pw", false},
        {"open_name_nopad", 0, "abc", "", false},
        {"open_no_password", 0, "abc", "", false},
        {"open_typed", 2, "Std.vi", "", true},
    };
    for (const auto &c : cases) {
        const std::vector<uint8> msg = G(c.file);
        TSOpenRequest req;
        ASSERT_EQ(SrvrRcvGetVIRefRequest(msg.data() + 16, int32(msg.size() - 16), &req), mgNoErr) << c.file;
        EXPECT_EQ(req.options, c.options);
        EXPECT_EQ(std::string(req.name.begin() + 1, req.name.end()), c.name);
        EXPECT_EQ(std::string(req.password.begin(), req.password.end()), c.password);
        EXPECT_TRUE(req.path.empty());
        if (c.typed)
            EXPECT_EQ(req.connTD, pane);
        else
            EXPECT_TRUE(req.connTD.empty());
    }

    // A path: flattened, its length P, read back.
    FPath path = nullptr;
    ASSERT_EQ(FTextToPath("/a/b.vi", 7, &path), mgNoErr);
    std::vector<uint8> flat(size_t(FFlattenPath(path, nullptr)));
    FFlattenPath(path, flat.data());
    FDisposePath(path);
    ASSERT_EQ(SendGetVIRefRequest(13, 0, nullptr, flat.data(), int32(flat.size()), nullptr, pw, 2, &m), mgNoErr);
    {
        TSOpenRequest req;
        ASSERT_EQ(SrvrRcvGetVIRefRequest(m.data() + 16, int32(m.size() - 16), &req), mgNoErr);
        EXPECT_EQ(req.path, flat);
        EXPECT_TRUE(req.name.empty());
    }

    // Lengths past the data: the name's length byte, P, the connector
    // pane's size, the password's length; and a connector pane that is no
    // descriptor.
    auto Refused = [](std::vector<uint8> data) {
        TSOpenRequest req;
        return SrvrRcvGetVIRefRequest(data.data(), int32(data.size()), &req) == mgErrArg && req.name.empty();
    };
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 9, 'a'}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 40, 1, 2, 3}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0x20, 0, 3, 0, 0}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 4, 0, 0xFE, 0, 0, 0, 0}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 9, 'x'}));
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The pad byte must be there.
    EXPECT_TRUE(Refused({0, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b'}));

    EXPECT_EQ(SendGetVIRefReply(12, 0x00200001, true), G("open_reply"));
    uint32 ref = 0;
    bool reentrant = false;
    const std::vector<uint8> reply = G("open_reply");
    EXPECT_EQ(RcvGetVIRefReply(reply.data() + 16, 8, &ref, &reentrant), mgNoErr);
    EXPECT_EQ(ref, 0x00200001u);
    EXPECT_TRUE(reentrant);
    EXPECT_EQ(RcvGetVIRefReply(reply.data() + 16, 7, &ref, &reentrant), mgErrArg);
}

namespace {

// The client's vectors of the golden messages: application properties 0
// (get a string), 9 (set a u32), 12 (set a bool), 1 (get, no storage); VI
// properties 500 (get) and 502 (set "hello").
struct AppVector {
    StrSlot name;
    uint32 wrap = 80;
    uint8 custom = 1;
    AttrVectorEntry e[4] = {{1, 0, &name.h}, {0, 9, &wrap}, {0, 12, &custom}, {1, 1, nullptr}};
};
struct VIVector {
    StrSlot name, description{"hello"};
    AttrVectorEntry e[2] = {{1, 500, &name.h}, {0, 502, &description.h}};
};

}  // namespace

TEST(VIMsg, PropertyVectorsBothWays) {
    // Requests: the client's vector makes the golden bytes; the server reads
    // them into a vector of its own.
    AppVector app;
    TSMsg m;
    ASSERT_EQ(SendParamVector(kTSAppPropRequest, 20, TSVectorHead{}, 0, 4, app.e, &m), mgNoErr);
    EXPECT_EQ(m, G("app_prop_request"));
    VIVector vi;
    TSVectorHead head;
    head.viRef = 0x00100002;
    ASSERT_EQ(SendParamVector(kTSVIPropRequest, 21, head, 0, 2, vi.e, &m), mgNoErr);
    EXPECT_EQ(m, G("vi_prop_request"));
    {
        Data d(G("app_prop_request"));
        TSParamVector v;
        ASSERT_EQ(RcvParamVector(kTSAppPropRequest, d.h, d.len, &v), mgNoErr);
        ASSERT_EQ(v.count, 4);
        EXPECT_EQ(v.entries[0].mode, 1);
        EXPECT_EQ(v.entries[0].id, 0);
        ASSERT_NE(v.entries[0].storage, nullptr);  // a get gets storage for its result
        EXPECT_EQ(SlotText(v.entries[0].storage), "");
        EXPECT_EQ(*static_cast<uint32 *>(v.entries[1].storage), 80u);
        EXPECT_EQ(*static_cast<uint8 *>(v.entries[2].storage), 1);
        EXPECT_EQ(v.entries[3].storage, nullptr);  // L = 0: no storage

        // The server's reply from that vector, its results filled in.
        StrSlot result("quarbit");
        StoreHandleSlot(v.entries[0].storage, result.h);
        result.h = nullptr;  // the vector owns it now
        TSVectorHead rh;
        ASSERT_EQ(SendParamVector(kTSAppPropReply, 20, rh, 0, v.count, v.entries, &m), mgNoErr);
        EXPECT_EQ(m, G("app_prop_reply"));
    }
    {
        Data d(G("vi_prop_request"));
        TSParamVector v;
        ASSERT_EQ(RcvParamVector(kTSVIPropRequest, d.h, d.len, &v), mgNoErr);
        EXPECT_EQ(v.head.viRef, 0x00100002u);
        ASSERT_EQ(v.count, 2);
        EXPECT_EQ(v.entries[1].id, 502);
        EXPECT_EQ(SlotText(v.entries[1].storage), "hello");
    }

    // Replies are read into the vector that was sent.
    {
        Data d(G("app_prop_reply"));
        int32 position = -1, entryErr = -1;
        ASSERT_EQ(RcvParamVectorReply(kTSAppPropReply, d.h, d.len, 0, 4, app.e, &position, &entryErr), mgNoErr);
        EXPECT_EQ(app.name.Text(), "quarbit");
        EXPECT_EQ(position, 0);
        EXPECT_EQ(entryErr, 0);
    }
    {
        Data d(G("vi_prop_reply"));
        int32 position = -1, entryErr = -1;
        ASSERT_EQ(RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 2, vi.e, &position, &entryErr), mgNoErr);
        EXPECT_EQ(vi.name.Text(), "Std.vi");
        EXPECT_EQ(position, 3);
    }
}

namespace {

// An int16 array in a DS handle: its count and elements.
UHandle I16s(std::initializer_list<int16> values) {
    UHandle h = DSNewHClr(int32(4 + 2 * values.size()));
    StoreI32(*h, int32(values.size()));
    memcpy(*h + 4, values.begin(), 2 * values.size());
    return h;
}
std::vector<int16> I16sOf(const void *slot) {
    UHandle h = LoadHandleSlot(slot);
    if (!h) return {};
    std::vector<int16> v(size_t(LoadI32(*h)));
    memcpy(v.data(), *h + 4, 2 * v.size());
    return v;
}

}  // namespace

TEST(VIMsg, MethodVectorsBothWays) {
    // "Run VI": no return value, so no storage and L = 0; one boolean in.
    uint8 wait = 1;
    AttrVectorEntry run[2] = {{1, 0, nullptr}, {0, 0, &wait}};
    TSVectorHead head;
    head.viRef = 0x00100002;
    head.selector = kVIMethodRunVI;
    TSMsg m;
    ASSERT_EQ(SendParamVector(kTSVIMethodRequest, 22, head, kVIMethodRunVI, 2, run, &m), mgNoErr);
    EXPECT_EQ(m, G("vi_method_request"));
    {
        Data d(G("vi_method_request"));
        TSParamVector v;
        ASSERT_EQ(RcvParamVector(kTSVIMethodRequest, d.h, d.len, &v), mgNoErr);
        EXPECT_EQ(v.head.selector, kVIMethodRunVI);
        EXPECT_EQ(v.head.viRef, 0x00100002u);
        ASSERT_EQ(v.count, 2);
        EXPECT_EQ(v.entries[0].storage, nullptr);
        EXPECT_EQ(*static_cast<uint8 *>(v.entries[1].storage), 1);
        ASSERT_EQ(SendParamVector(kTSVIMethodReply, 22, TSVectorHead{}, kVIMethodRunVI, v.count, v.entries, &m), mgNoErr);
        EXPECT_EQ(m, G("vi_method_reply"));
    }
    {
        Data d(G("vi_method_reply"));
        EXPECT_EQ(RcvParamVectorReply(kTSVIMethodReply, d.h, d.len, kVIMethodRunVI, 2, run, nullptr, nullptr), mgNoErr);
    }

    // "Convert Type and Data": a boolean, an array and a string in, an
    // array and a string out.
    constexpr int32 kConvert = 2018;
    uint8 flag = 0;
    UHandle inArray = I16s({4, 3, -1}), outArray = nullptr;
    StrSlot inText("abc"), outText;
    AttrVectorEntry conv[6] = {{1, 0, nullptr},   {0, 0, &flag},   {0, 0, &inArray},
                               {0, 0, &inText.h}, {1, 0, &outArray}, {1, 0, &outText.h}};
    head = TSVectorHead{};
    head.selector = kConvert;
    ASSERT_EQ(SendParamVector(kTSAppMethodRequest, 23, head, kConvert, 6, conv, &m), mgNoErr);
    EXPECT_EQ(m, G("app_method_request"));
    {
        Data d(G("app_method_request"));
        TSParamVector v;
        ASSERT_EQ(RcvParamVector(kTSAppMethodRequest, d.h, d.len, &v), mgNoErr);
        ASSERT_EQ(v.count, 6);
        EXPECT_EQ(I16sOf(v.entries[2].storage), (std::vector<int16>{4, 3, -1}));
        EXPECT_EQ(SlotText(v.entries[3].storage), "abc");
        EXPECT_EQ(I16sOf(v.entries[4].storage), std::vector<int16>{});
        StoreHandleSlot(v.entries[4].storage, I16s({0, 3}));
        StrSlot result(std::string("\0\0\0\x07", 4));
        StoreHandleSlot(v.entries[5].storage, result.h);
        result.h = nullptr;
        ASSERT_EQ(SendParamVector(kTSAppMethodReply, 23, TSVectorHead{}, kConvert, v.count, v.entries, &m), mgNoErr);
        EXPECT_EQ(m, G("app_method_reply"));
    }
    {
        Data d(G("app_method_reply"));
        ASSERT_EQ(RcvParamVectorReply(kTSAppMethodReply, d.h, d.len, kConvert, 6, conv, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(I16sOf(&outArray), (std::vector<int16>{0, 3}));
        EXPECT_EQ(outText.Text(), std::string("\0\0\0\x07", 4));
        EXPECT_EQ(I16sOf(&inArray), (std::vector<int16>{4, 3, -1}));
    }
    DSDisposeHandle(inArray);
    DSDisposeHandle(outArray);
}

TEST(VIMsg, EnumDescriptorsGoOutAsTheClassTableHasThem) {
    // Application property 3 ("Application:Kind") is a named enumeration.
    uint32 kind = 2;
    AttrVectorEntry e[1] = {{0, 3, &kind}};
    TSMsg m;
    ASSERT_EQ(SendParamVector(kTSAppPropRequest, 1, TSVectorHead{}, 0, 1, e, &m), mgNoErr);
    ConstTDPtr td = QBPropTdp(kQBClassApp, 3);
    ASSERT_NE(td, nullptr);
    const size_t at = 16 + 4 + 12;  // N, mode, id, L
    ASSERT_GE(m.size(), at + size_t(TDSize(td)));
    EXPECT_EQ(memcmp(m.data() + at, td, size_t(TDSize(td))), 0);
    Data d(m);
    TSParamVector v;
    ASSERT_EQ(RcvParamVector(kTSAppPropRequest, d.h, d.len, &v), mgNoErr);
    EXPECT_EQ(*static_cast<uint32 *>(v.entries[0].storage), 2u);
}

TEST(VIMsg, MismatchedRepliesStoreNothing) {
    VIVector vi;
    {
        // The second entry's id differs: 42, and the first entry's value,
        // which did match, is not stored either.
        Data d(G("vi_prop_reply_bad_id"));
        EXPECT_EQ(RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 2, vi.e, nullptr, nullptr), kTSErrVectorMismatch);
        EXPECT_EQ(vi.name.Text(), "");
    }
    {
        // A reply of another count, or to a vector of other modes.
        Data d(G("vi_prop_reply"));
        EXPECT_EQ(RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 1, vi.e, nullptr, nullptr), kTSErrVectorMismatch);
        vi.e[0].mode = 0;
        EXPECT_EQ(RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 2, vi.e, nullptr, nullptr), kTSErrVectorMismatch);
        vi.e[0].mode = 1;
        EXPECT_EQ(vi.name.Text(), "");
    }
    {
        // A descriptor that is not the class table's: property 500's string
        // block with its code changed to i32 (it is still a sound descriptor).
        std::vector<uint8> msg = G("vi_prop_reply");
        const size_t td = 16 + 4 + 8 + 8 + 4;  // N, position, entry error, mode, id, L
        ASSERT_EQ(msg[td + 3], 0x30);
        msg[td + 1] = 4;
        msg[td + 3] = 0x03;
        Data d(msg);
        EXPECT_EQ(RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 2, vi.e, nullptr, nullptr), kTSErrVectorMismatch);
        // A descriptor that fails the check: the same with a size of 3.
        msg[td + 1] = 3;
        Data d2(msg);
        EXPECT_EQ(RcvParamVectorReply(kTSVIPropReply, d2.h, d2.len, 0, 2, vi.e, nullptr, nullptr), kTSErrVectorMismatch);
        EXPECT_EQ(vi.name.Text(), "");
    }
}

TEST(VIMsg, TruncatedAndOverlongVectorsAreRefused) {
    // Every cut of every vector message is refused whole (or, for a cut at
    // N, read as an empty vector), never read past its end.
    for (const char *file : {"app_prop_request", "vi_prop_request"}) {
        const std::vector<uint8> msg = G(file);
        const int32 type = TSReadHeader(msg.data()).type;
        for (size_t cut = 0; cut < msg.size() - 16; cut++) {
            Data d(msg, cut);
            TSParamVector v;
            const MgErr err = RcvParamVector(type, d.h, d.len, &v);
            EXPECT_EQ(err, kTSErrVectorMismatch) << file << " cut at " << cut;
            EXPECT_EQ(v.count, 0);
        }
    }
    for (const char *file : {"app_prop_reply", "vi_prop_reply"}) {
        const std::vector<uint8> msg = G(file);
        const int32 type = TSReadHeader(msg.data()).type;
        for (size_t cut = 0; cut < msg.size() - 16; cut++) {
            AppVector app;
            VIVector vi;
            Data d(msg, cut);
            const bool isApp = type == kTSAppPropReply;
            EXPECT_EQ(RcvParamVectorReply(type, d.h, d.len, 0, isApp ? 4 : 2, isApp ? app.e : vi.e, nullptr, nullptr),
                      kTSErrVectorMismatch)
                << file << " cut at " << cut;
            EXPECT_EQ(app.name.Text() + vi.name.Text(), "");
        }
    }
    // N far beyond the data is refused before anything is allocated; an
    // L past the data likewise.
    const uint8 hugeN[] = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint8 hugeL[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0x7F, 0, 0, 0};
    for (const auto &bytes : {std::vector<uint8>(hugeN, hugeN + 12), std::vector<uint8>(hugeL, hugeL + 16)}) {
        std::vector<uint8> msg(16, 0);
        msg.insert(msg.end(), bytes.begin(), bytes.end());
        Data d(msg);
        TSParamVector v;
        EXPECT_EQ(RcvParamVector(kTSAppPropRequest, d.h, d.len, &v), kTSErrVectorMismatch);
    }
    // A method request whose selector is no method of the class: 1, also
    // for a selector so far below the class's first that the distance does
    // not fit in 32 bits; a property id like it has no descriptor, so its
    // entry gets no storage.
    for (const uint8 sel0 : {uint8(0), uint8(0x80)}) {
        const uint8 badSel[] = {sel0, 0, 0, 7, 0, 0, 0, 0};
        std::vector<uint8> msg(16, 0);
        msg.insert(msg.end(), badSel, badSel + 8);
        Data d(msg);
        TSParamVector v;
        EXPECT_EQ(RcvParamVector(kTSAppMethodRequest, d.h, d.len, &v), mgErrArg);
    }
    const uint8 farId[] = {0, 0, 0, 1, 0, 0, 0, 1, 0x80, 0, 0, 7, 0, 0, 0, 8, 0, 4, 0, 3, 0, 0, 0, 1};
    std::vector<uint8> msg(16, 0);
    msg.insert(msg.end(), farId, farId + sizeof farId);
    Data d(msg);
    TSParamVector v;
    ASSERT_EQ(RcvParamVector(kTSAppPropRequest, d.h, d.len, &v), mgNoErr);
    ASSERT_EQ(v.count, 1);
    EXPECT_EQ(v.entries[0].storage, nullptr);
}

namespace {

// The callee's terminals of the golden calls: pane (i32 in, dbl in, i32 out).
struct CallFixture {
    Bytes pane = CheckedTD("connpane(0, 0, 0, 0x100){i32, dbl, i32}");
    int32 in1 = 0;
    float64 in2 = 0;
    int32 out = 0;
    std::vector<TSCallTerm> terms;
    CallFixture() {
        EXPECT_TRUE(TSCallTermsOf(pane.data(), &terms));
        terms[0].storage = &in1;
        terms[1].storage = &in2;
        terms[2].storage = &out;
    }
    static MgErr Table(int32, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count) {
        auto *f = static_cast<CallFixture *>(cookie);
        if (ref != 0x00200001 && ref != 0x00300003) return mgErrArg;
        *terms = f->terms.data();
        *count = int32(f->terms.size());
        return mgNoErr;
    }
};

}  // namespace

TEST(VIMsg, CallParameters) {
    CallFixture caller;
    ASSERT_EQ(caller.terms.size(), 3u);
    EXPECT_EQ(caller.terms[2].flags, kTSTermOutput);
    caller.in1 = -7;
    caller.terms[0].present = true;   // wired input
    caller.terms[2].present = true;   // output wanted back
    TSMsg m;
    ASSERT_EQ(SendCallParams(kTSCallSend, 0x00300003, 0x00200001, caller.terms.data(), 3, &m), mgNoErr);
    EXPECT_EQ(m, G("call_request"));
    for (TSCallTerm &t : caller.terms) t.present = false;
    ASSERT_EQ(SendCallParams(kTSCallSend, 0x00300003, 0x00200001, caller.terms.data(), 3, &m), mgNoErr);
    EXPECT_EQ(m, G("call_request_none"));

    // The server reads the request: the input's value, presence of all.
    CallFixture callee;
    {
        Data d(G("call_request"));
        ASSERT_EQ(RcvCallParams(kTSCallSend, 0x00300003, d.h, d.len, CallFixture::Table, &callee), mgNoErr);
        EXPECT_EQ(callee.in1, -7);
        EXPECT_TRUE(callee.terms[0].present);
        EXPECT_FALSE(callee.terms[1].present);
        EXPECT_TRUE(callee.terms[2].present);
    }
    // Its reply carries the output.
    callee.out = 42;
    ASSERT_EQ(SendCallParams(kTSCallReturn, 0x00300003, 0, callee.terms.data(), 3, &m), mgNoErr);
    EXPECT_EQ(m, G("call_reply"));
    {
        Data d(G("call_reply"));
        caller.terms[2].present = true;
        ASSERT_EQ(RcvCallParams(kTSCallReturn, 0x00300003, d.h, d.len, CallFixture::Table, &caller), mgNoErr);
        EXPECT_EQ(caller.out, 42);
    }
    // An unknown reference is 1; a cut message or an input block whose
    // descriptor is not the terminal's is 42 and changes no terminal.
    {
        Data d(G("call_request"));
        EXPECT_EQ(RcvCallParams(kTSCallReturn, 0x0BAD, d.h, d.len, CallFixture::Table, &callee), mgErrArg);
    }
    const std::vector<uint8> request = G("call_request");
    for (size_t cut = 4; cut < request.size() - 16; cut++) {
        CallFixture fresh;
        Data d(request, cut);
        EXPECT_EQ(RcvCallParams(kTSCallSend, 0, d.h, d.len, CallFixture::Table, &fresh), kTSErrVectorMismatch) << cut;
        EXPECT_EQ(fresh.in1, 0);
        EXPECT_FALSE(fresh.terms[0].present);
    }
    std::vector<uint8> wrong = request;
    wrong[16 + 4 + 4 + 3] = 0x07;  // the input's i32 sent as a u32
    CallFixture fresh;
    Data d(wrong);
    EXPECT_EQ(RcvCallParams(kTSCallSend, 0, d.h, d.len, CallFixture::Table, &fresh), kTSErrVectorMismatch);
    EXPECT_EQ(fresh.in1, 0);
}

namespace {

// A string block of odd length L = 15 (its descriptor and "abc", no
// rounding), as a peer may send it; the message ends with it, so the pad
// byte that must follow is missing.
std::vector<uint8> UnpaddedMessage(std::vector<uint8> before) {
    std::vector<uint8> msg(16, 0);
    msg.insert(msg.end(), before.begin(), before.end());
    const uint8 block[] = {0, 0, 0, 15, 0, 8, 0, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 'a', 'b', 'c'};
    msg.insert(msg.end(), block, block + sizeof block);
    return msg;
}

// A callee with a string input and a string output.
struct StringPane {
    Bytes pane = CheckedTD("connpane(0, 0, 0x100){string, string}");
    UHandle in = nullptr, out = nullptr;
    std::vector<TSCallTerm> terms;
    StringPane() {
        EXPECT_TRUE(TSCallTermsOf(pane.data(), &terms));
        terms[0].storage = &in;
        terms[1].storage = &out;
    }
    static MgErr Table(int32, uint32, void *cookie, TSCallTerm **terms, int32 *count) {
        auto *p = static_cast<StringPane *>(cookie);
        *terms = p->terms.data();
        *count = int32(p->terms.size());
        return mgNoErr;
    }
};

}  // namespace

// A block whose pad byte is missing is refused with 42 by every decoder,
// requests and replies, vectors and calls, and what was read from it
// before the pad byte was found missing (the value and the string handle
// in it) is freed: the handles in use stay as they were.
TEST(VIMsg, BlocksWithoutTheirPadByteLeaveNothingBehind) {
    const std::vector<uint8> appSet = UnpaddedMessage({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
    const std::vector<uint8> viSet = UnpaddedMessage({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x01, 0xF6});
    const std::vector<uint8> appReply = UnpaddedMessage({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    const std::vector<uint8> callSend = UnpaddedMessage({0, 0x20, 0, 1});
    const std::vector<uint8> callReturn = UnpaddedMessage({0, 0, 0, 0});
    const auto request = [](int32 type, const std::vector<uint8> &msg) {
        Data d(msg);
        TSParamVector v;
        return RcvParamVector(type, d.h, d.len, &v);
    };
    // A call's terms decoded into a fresh pane, whose string read before the
    // missing pad byte (in slot) must not stay.
    const auto call = [](int32 type, uint32 uID, const std::vector<uint8> &msg, UHandle StringPane::*slot) {
        StringPane p;
        Data d(msg);
        const MgErr err = RcvCallParams(type, uID, d.h, d.len, StringPane::Table, &p);
        EXPECT_EQ(p.*slot, nullptr);
        return err;
    };
    struct Case {
        const char *what;
        std::function<MgErr()> decode;
    } cases[] = {
        {"application property request", [&] { return request(kTSAppPropRequest, appSet); }},
        {"VI property request", [&] { return request(kTSVIPropRequest, viSet); }},
        {"application property reply", [&] {
             StrSlot name;
             AttrVectorEntry e{1, 0, &name.h};
             Data d(appReply);
             return RcvParamVectorReply(kTSAppPropReply, d.h, d.len, 0, 1, &e, nullptr, nullptr);
         }},
        {"call request", [&] { return call(kTSCallSend, 0, callSend, &StringPane::in); }},
        {"call reply", [&] { return call(kTSCallReturn, 1, callReturn, &StringPane::out); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 before = MemLiveHandlesOfBothZones();
        EXPECT_EQ(c.decode(), kTSErrVectorMismatch);
        EXPECT_EQ(MemLiveHandlesOfBothZones(), before);
    }
}

TEST(VIMsg, EveryCodecMessageDecodesInThePythonModule) {
    Scratch s;
    auto Put = [&](const std::string &name, const TSMsg &m) {
        std::ofstream(s.dir / (name + ".bin"), std::ios::binary).write(reinterpret_cast<const char *>(m.data()),
                                                                     std::streamsize(m.size()));
    };
    bool ok = false;
    Put("hello", TSServerHelloFor(5, &ok));
    Put("hello_bad", TSServerHelloFor(4, &ok));
    Put("error", TSErrorMsg(kTSCallReturn, 3, 1000, "Error sending back outputs."));
    TSMsg m;
    const Bytes pane = CheckedTD("connpane(0, 0, 0, 0x100){i32, dbl, i32}");
    SendGetVIRefRequest(1, 3, reinterpret_cast<ConstPStr>("\7Odd.vi?"), nullptr, 0, pane.data(),
                        reinterpret_cast<const uint8 *>("secret"), 6, &m);
    Put("open", m);
    Put("open_reply", SendGetVIRefReply(1, 0xFFFFFFF0u, false));
    AppVector app;
    app.name.Set("odd");
    SendParamVector(kTSAppPropReply, 2, TSVectorHead{0, 0, 5, 1028}, 0, 4, app.e, &m);
    Put("app_reply", m);
    VIVector vi;
    TSVectorHead head;
    head.viRef = 9;
    SendParamVector(kTSVIPropRequest, 3, head, 0, 2, vi.e, &m);
    Put("vi_request", m);
    CallFixture call;
    call.in2 = 2.5;
    call.terms[1].present = call.terms[2].present = true;
    SendCallParams(kTSCallSend, 4, 5, call.terms.data(), 3, &m);
    Put("call", m);
    EXPECT_EQ(RunPython("check", s.dir), 0);
}

TEST(VIMsg, RepliesNameOutstandingOperationsByCookie) {
    ASSERT_EQ(InitAsyncRefJar(), mgNoErr);
    AsyncRef *a = NewAsyncRef(nullptr, kAsyncAppAttrVectOp, nullptr, nullptr, nullptr, 0);
    AsyncRef *b = NewAsyncRef(nullptr, kAsyncVIAttrVectOp, nullptr, nullptr, nullptr, 0);
    AsyncRef *other = NewAsyncRef(nullptr, kAsyncVIAttrVectOp, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(a && b && other);
    AsyncRef *head = nullptr;
    LinkAsyncRef(&head, a);
    LinkAsyncRef(&head, b);
    EXPECT_EQ(TSOutstandingOp(head, b->cookie), b);
    EXPECT_EQ(TSOutstandingOp(head, a->cookie), a);
    // Live, but outstanding on another list; none; a disposed cookie.
    EXPECT_EQ(TSOutstandingOp(head, other->cookie), nullptr);
    EXPECT_EQ(TSOutstandingOp(head, 0), nullptr);
    const uint32 gone = b->cookie;
    UnlinkAsyncRef(&head, b);
    DisposeAsyncRef(b);
    EXPECT_EQ(TSOutstandingOp(head, gone), nullptr);
    UnlinkAsyncRef(&head, a);
    DisposeAsyncRef(a);
    DisposeAsyncRef(other);
}
