// Fuzz target of the VI server's message codec. The input is a flags byte
// (bit 0: read on a server connection, bit 1: greeted), a 16-byte header
// and the data. The header goes through the decision, which must close on a
// negative length and never keep data above the limit; the data then goes
// through every decoder, as server and as client: the open request and its
// reply, the parameter vectors of every type (requests into vectors of their
// own, replies into a fixture client's vectors, which a refused reply must
// leave as they were), call parameters in both directions against a
// fixture connector pane, the error text, and the look-up of the operation
// a reply names among operations outstanding on a list and elsewhere.
// Whatever decodes is encoded again and decoded once more, and must read
// the same; whatever fails to decode leaves nothing behind: the handles in
// use after each input are those before it. Built with libFuzzer under
// clang, and replayed over the corpus by fuzz_replay.cpp.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qbmemory_internal.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "server/vimsg.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;
constexpr int32 kMaxLen = 4096;

void Require(bool ok) {
    if (!ok) abort();
}

// The data in a DS handle of exactly its size.
struct Data {
    UHandle h;
    int32 len;
    Data(const uint8 *p, size_t n) : h(DSNewHandle(int32(n))), len(int32(n)) {
        Require(h != nullptr);
        if (n) memcpy(*h, p, n);
    }
    explicit Data(const TSMsg &m) : Data(m.data() + kTSHeaderSize, m.size() - kTSHeaderSize) {}
    ~Data() { DSDisposeHandle(h); }
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
};

UHandle Str(const char *s) {
    const int32 n = int32(strlen(s));
    UHandle h = DSNewHClr(4 + n);
    Require(h != nullptr);
    StoreI32(*h, n);
    memcpy(*h + 4, s, size_t(n));
    return h;
}
std::string StrOf(UHandle h) { return h ? std::string(reinterpret_cast<char *>(*h + 4), size_t(LoadI32(*h))) : ""; }

void FreeSlot(ConstTDPtr td, void *slot) {
    if (td) DeflateData(td, static_cast<UPtr>(slot), static_cast<UPtr>(slot) + DataSize(td));
}

// A request read into a vector of its own is written again (as request and
// as reply) and must read the same.
void RoundTripRequest(int32 type, const TSParamVector &v) {
    TSMsg m;
    Require(SendParamVector(type, 1, v.head, v.head.selector, v.count, v.entries, &m) == mgNoErr);
    TSParamVector again;
    Data d(m);
    Require(RcvParamVector(type, d.h, d.len, &again) == mgNoErr);
    Require(again.count == v.count);
    for (int32 i = 0; i < v.count; i++) {
        Require(again.entries[i].mode == v.entries[i].mode);
        Require(again.entries[i].id == v.entries[i].id);
        Require((again.entries[i].storage == nullptr) == (v.entries[i].storage == nullptr));
    }
    Require(SendParamVector(type + 10, 1, TSVectorHead{}, v.head.selector, v.count, v.entries, &m) == mgNoErr);
    Data r(m);
    Require(RcvParamVectorReply(type + 10, r.h, r.len, v.head.selector, again.count, again.entries, nullptr,
                                nullptr) == mgNoErr);
}

// The client's vectors that replies are read into: application properties
// 0, 9, 12 and 1; VI properties 500 and 502; "Run VI"; "Convert Type and
// Data".
void Replies(const uint8 *data, size_t size) {
    {
        UHandle name = Str("before");
        uint32 wrap = 80;
        uint8 custom = 1;
        AttrVectorEntry e[4] = {{1, 0, &name}, {0, 9, &wrap}, {0, 12, &custom}, {1, 1, nullptr}};
        Data d(data, size);
        if (RcvParamVectorReply(kTSAppPropReply, d.h, d.len, 0, 4, e, nullptr, nullptr) != mgNoErr)
            Require(StrOf(name) == "before" && wrap == 80 && custom == 1);
        FreeSlot(gTDTable[15], &name);
    }
    {
        UHandle name = Str("before"), description = Str("d");
        AttrVectorEntry e[2] = {{1, 500, &name}, {0, 502, &description}};
        Data d(data, size);
        if (RcvParamVectorReply(kTSVIPropReply, d.h, d.len, 0, 2, e, nullptr, nullptr) != mgNoErr)
            Require(StrOf(name) == "before" && StrOf(description) == "d");
        FreeSlot(gTDTable[15], &name);
        FreeSlot(gTDTable[15], &description);
    }
    {
        uint8 wait = 1;
        AttrVectorEntry e[2] = {{1, 0, nullptr}, {0, 0, &wait}};
        Data d(data, size);
        RcvParamVectorReply(kTSVIMethodReply, d.h, d.len, kVIMethodRunVI, 2, e, nullptr, nullptr);
    }
    {
        uint8 flag = 0;
        UHandle in = nullptr, text = Str("abc"), out = nullptr, outText = nullptr;
        AttrVectorEntry e[6] = {{1, 0, nullptr}, {0, 0, &flag}, {0, 0, &in}, {0, 0, &text}, {1, 0, &out}, {1, 0, &outText}};
        Data d(data, size);
        if (RcvParamVectorReply(kTSAppMethodReply, d.h, d.len, 2018, 6, e, nullptr, nullptr) != mgNoErr)
            Require(out == nullptr && outText == nullptr && StrOf(text) == "abc");
        FreeSlot(gTDTable[44], &in);
        FreeSlot(gTDTable[15], &text);
        FreeSlot(gTDTable[44], &out);
        FreeSlot(gTDTable[15], &outText);
    }
}

// The callee's or caller's terminals: a pane of an int32 in, a string in,
// an int32 out, a string out.
struct Pane {
    uint8 td[64];
    int32 i1 = 0, o1 = 0;
    UHandle s1 = nullptr, s2 = nullptr;
    std::vector<TSCallTerm> terms;
    Pane() {
        Require(TDBuildFromNotation("connpane(0, 0, 0, 0x100, 0x100){i32, string, i32, string}", td, sizeof td) > 0);
        Require(TSCallTermsOf(td, &terms) && terms.size() == 4);
        terms[0].storage = &i1;
        terms[1].storage = &s1;
        terms[2].storage = &o1;
        terms[3].storage = &s2;
    }
    ~Pane() {
        FreeSlot(gTDTable[15], &s1);
        FreeSlot(gTDTable[15], &s2);
    }
    static MgErr Table(int32, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count) {
        if (ref == 0xDEAD) return mgErrArg;
        Pane *p = static_cast<Pane *>(cookie);
        *terms = p->terms.data();
        *count = int32(p->terms.size());
        return mgNoErr;
    }
};

void Calls(uint32 uID, const uint8 *data, size_t size) {
    for (int32 type : {kTSCallSend, kTSCallReturn}) {
        Pane p;
        Data d(data, size);
        if (RcvCallParams(type, uID, d.h, d.len, Pane::Table, &p) != mgNoErr) {
            Require(p.i1 == 0 && p.o1 == 0 && !p.s1 && !p.s2);
            continue;
        }
        TSMsg m;
        Require(SendCallParams(type, uID, 7, p.terms.data(), int32(p.terms.size()), &m) == mgNoErr);
        Pane q;
        Data again(m);
        Require(RcvCallParams(type, uID, again.h, again.len, Pane::Table, &q) == mgNoErr);
        const bool request = type == kTSCallSend;
        for (size_t i = 0; i < p.terms.size(); i++) {
            // What travels keeps its presence; an absent input or an output
            // of a reply that was not there reads absent.
            const bool output = (p.terms[i].flags & kTSTermOutput) != 0;
            if (request || output) Require(q.terms[i].present == p.terms[i].present);
        }
        if (request) Require(q.i1 == p.i1 && StrOf(q.s1) == StrOf(p.s1));
        else Require(q.o1 == p.o1 && StrOf(q.s2) == StrOf(p.s2));
    }
}

void Open(const uint8 *data, size_t size) {
    std::vector<uint8> copy(data, data + size);
    TSOpenRequest req;
    if (SrvrRcvGetVIRefRequest(copy.data(), int32(copy.size()), &req) != mgNoErr) return;
    TSMsg m;
    Require(SendGetVIRefRequest(1, req.options, req.name.empty() ? nullptr : req.name.data(),
                                req.path.empty() ? nullptr : req.path.data(), int32(req.path.size()),
                                req.connTD.empty() ? nullptr : req.connTD.data(), req.password.data(),
                                int32(req.password.size()), &m) == mgNoErr);
    TSOpenRequest again;
    Require(SrvrRcvGetVIRefRequest(m.data() + kTSHeaderSize, int32(m.size()) - kTSHeaderSize, &again) == mgNoErr);
    Require(again.options == req.options && again.name == req.name && again.path == req.path &&
            again.connTD == req.connTD && again.password == req.password);
}

// Two operations outstanding on a connection's list and one on another's,
// made once; a reply's uID must name one of the first two or nothing.
AsyncRef *gOutstanding = nullptr;
AsyncRef *gForeign = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::resources);
    FuzzRequire(InitAsyncRefJar(), "the operations' jar");
    for (int32 kind : {kAsyncAppAttrVectOp, kAsyncGetVIRefOp}) {
        AsyncRef *op = NewAsyncRef(nullptr, kind, nullptr, nullptr, nullptr, 0);
        Require(op != nullptr);
        LinkAsyncRef(&gOutstanding, op);
    }
    gForeign = NewAsyncRef(nullptr, kAsyncVIAttrVectOp, nullptr, nullptr, nullptr, 0);
    Require(gForeign != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    if (size < 1 + kTSHeaderSize || size > kMaxInput) return 0;
    const int32 live = MemLiveHandlesOfBothZones();
    const bool server = input[0] & 1, greeted = input[0] & 2;
    const TSMsgHeader h = TSReadHeader(input + 1);
    const uint8 *data = input + 1 + kTSHeaderSize;
    const size_t n = size - 1 - kTSHeaderSize;

    const TSHeaderAction action = TSHandleHeaderRead(h, server, greeted, kMaxLen);
    Require(action >= kTSActClose && action <= kTSActTooLong);
    if (int32(h.len) < 0) Require(action == kTSActClose);
    if (action == kTSActReadData) Require(int32(h.len) <= kMaxLen);
    TSMsg reply;
    if (TSReadingDataReply(h, &reply)) {
        Require(reply.size() == kTSHeaderSize + 13 && TSReadHeader(reply.data()).type == int32(h.type) + 10);
    }

    uint8 text[256];
    TSReadErrorText(data, int32(n), text);
    Require(text[0] < n || n == 0);

    Open(data, n);
    uint32 ref = 0;
    bool reentrant = false;
    if (RcvGetVIRefReply(data, int32(n), &ref, &reentrant) == mgNoErr) Require(n == 8);

    for (int32 type : {kTSAppPropRequest, kTSVIPropRequest, kTSAppMethodRequest, kTSVIMethodRequest}) {
        TSParamVector v;
        Data d(data, n);
        if (RcvParamVector(type, d.h, d.len, &v) == mgNoErr) RoundTripRequest(type, v);
        else Require(v.count == 0 && v.entries == nullptr);
    }
    // The operation a reply names: one outstanding on this list, or none;
    // the uID, and the cookies near the live ones, as the peer may send.
    for (uint32 uID : {uint32(int32(h.uID)), gOutstanding->cookie ^ uint32(int32(h.uID) & 0xFF), gForeign->cookie}) {
        AsyncRef *op = TSOutstandingOp(gOutstanding, uID);
        Require(!op || ((op == gOutstanding || op == gOutstanding->next) && op->cookie == uID));
    }
    Replies(data, n);
    Calls(uint32(int32(h.uID)), data, n);
    Require(MemLiveHandlesOfBothZones() == live);
    return 0;
}
