// The VI server's message codec (see server/vimsg.h).
#include "server/vimsg.h"

#include <cstring>

#include "loader/standardize.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdcheck.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"

// Indexed by TSMsgType and built from the kTSFlag bits; header decisions, vector layout and class
// lookup all read it, so a new type needs its row here and its name in kTypeNames at the same
// index. Example: entry 2 is 0x1E = 0x10 + 0x8 + 0x4 + 0x2, a property message to a VI that
// travels to the server and needs its data read.
const int32 msgFlags[kTSNumMsgTypes] = {
    0x08, 0x1A, 0x1E, 0x18, 0x18, 0x18, 0x1C, 0x08, 0x08, 0x08,
    0x00, 0x13, 0x17, 0x10, 0x10, 0x11, 0x15, 0x00, 0x00, 0x00,
};

namespace {

// Same order as TSMsgType; the array size fixes only the number of names, not which name belongs
// to which type.
const char *const kTypeNames[kTSNumMsgTypes] = {
    "Client Says Hello", "App Property Request", "VI Property Request", "Get VI Ref Request",
    "Call VI Request",   "App Method Request",   "VI Method Request",   "Release VI Ref",
    "Client Says Bye",   "Reset Down Request",   "Server Says Hello",   "App Property Reply",
    "VI Property Reply", "Get VI Ref Reply",     "Call VI Reply",       "App Method Reply",
    "VI Method Reply",   "Server Says Bye",      "Error Stop Notify",   "Reset Down Reply",
};

// The range test that has to come before msgFlags or kTypeNames is indexed with a type a peer
// sent.
bool KnownType(int32 type) { return type >= 0 && type < kTSNumMsgTypes; }
// True for types 1, 2, 5, 6 and their replies 11, 12, 15, 16. The types between them (3, 4, 13,
// 14) have layouts of their own and are left out.
bool IsVectorType(int32 type) {
    return (type >= kTSAppPropRequest && type <= kTSVIPropRequest) ||
           (type >= kTSAppMethodRequest && type <= kTSVIMethodRequest) ||
           (type >= kTSAppPropReply && type <= kTSVIPropReply) ||
           (type >= kTSAppMethodReply && type <= kTSVIMethodReply);
}
// Method entries are identified by their position under a selector and carry no id word; property
// entries carry one.
bool IsMethodType(int32 type) {
    return type == kTSAppMethodRequest || type == kTSVIMethodRequest || type == kTSAppMethodReply ||
           type == kTSVIMethodReply;
}

// Appends big-endian words and bytes to a message.
struct Writer {
    // A reference to the caller's buffer, so the message must outlive the writer. Appending may
    // move the bytes: keep offsets across appends, not pointers.
    TSMsg &m;
    void I32(int32 v) {
        // Shifting the unsigned copy keeps negative values well defined: -2 goes out as FF FF FF
        // FE.
        const uint32 u = uint32(v);
        const size_t at = m.size();
        m.resize(at + 4);
        uint8 *b = m.data() + at;
        b[0] = uint8(u >> 24);
        b[1] = uint8(u >> 16);
        b[2] = uint8(u >> 8);
        b[3] = uint8(u);
    }
    void I16(int16 v) {
        m.push_back(uint8(uint16(v) >> 8));
        m.push_back(uint8(v));
    }
    void Bytes(const uint8 *p, int32 n) { m.insert(m.end(), p, p + n); }
    // One zero byte when the data so far (behind the header) is odd.
    void Pad() {
        // Parity is counted from the end of the header, matching the reader, whose offset 0 is the
        // first data byte. Example: options (4), a zero word (4) and the name "ab" with its length
        // byte (3) make 11, so one zero byte brings the data to 12.
        if ((m.size() - kTSHeaderSize) & 1) m.push_back(0);
    }
    int32 Offset() const { return int32(m.size()) - kTSHeaderSize; }
};

// Starts a message with its header; the length is set by Finish.
Writer Start(TSMsg *msg, int32 err, int32 type, uint32 uID) {
    // Replaces whatever the buffer held, so a message can be built again in the same vector. The
    // length stays 0 until Finish, which has to run after the last append.
    msg->assign(kTSHeaderSize, 0);
    TSMsgHeader h{err, type, int32(uID), 0};
    memcpy(msg->data(), &h, sizeof h);
    return Writer{*msg};
}
void Finish(TSMsg *msg) {
    TSMsgHeader h;
    // The header is copied out, changed and copied back, so the error, type and id that Start
    // wrote stay as they are; only the length is filled in from the buffer's size.
    memcpy(&h, msg->data(), sizeof h);
    h.len = int32(msg->size()) - kTSHeaderSize;
    memcpy(msg->data(), &h, sizeof h);
}

// Reads big-endian words from len received bytes; every read is checked
// against what is left.
struct Reader {
    // Borrowed bytes: the reader neither owns nor frees them. The rule throughout is 0 <= off <=
    // len, so code that advances off directly must have compared the step with Left() first.
    const uint8 *p;
    int32 len;
    int32 off = 0;
    int32 Left() const { return len - off; }
    bool I32(int32 *v) {
        // A failed read leaves both off and the output untouched.
        if (Left() < 4) return false;
        *v = int32(uint32(p[off]) << 24 | uint32(p[off + 1]) << 16 | uint32(p[off + 2]) << 8 | p[off + 3]);
        off += 4;
        return true;
    }
    bool I16(int16 *v) {
        if (Left() < 2) return false;
        *v = int16(uint16(p[off] << 8 | p[off + 1]));
        off += 2;
        return true;
    }
    bool Skip(int32 n) {
        // Comparing n with what is left, instead of adding it to off, cannot overflow for a huge
        // n; the negative test keeps off from moving backwards.
        if (n < 0 || n > Left()) return false;
        off += n;
        return true;
    }
    // Steps over the pad byte that follows an odd offset.
    bool Pad() { return (off & 1) == 0 || Skip(1); }
};

// Appends td in wire form: its bytes, standardized for sending.
void PutTD(Writer &w, ConstTDPtr td) {
    const int32 size = TDSize(td);
    // Kept as an offset because Bytes may reallocate the buffer; the pointer for the conversion is
    // taken afterwards. The caller's descriptor itself is not converted, only the copy.
    const int32 at = int32(w.m.size());
    w.Bytes(td, size);
    TDStandardize(w.m.data() + at, 1);
}

// Reads a descriptor in wire form from the block at data (avail bytes): it
// must pass the descriptor check first; then it is converted to memory
// form into *out.
// Returns: mgNoErr; mgErrArg.
MgErr TakeTD(const uint8 *data, int32 avail, std::vector<uint8> *out) {
    // The check precedes TDSize, so the size used for the copy comes from a descriptor already
    // found to fit in avail.
    if (avail < 4 || TDCheck(data, avail) != mgNoErr) return mgErrArg;
    out->assign(data, data + TDSize(data));
    TDStandardize(out->data(), 0);
    return mgNoErr;
}

// A received descriptor in memory form: small ones stay in the record.
struct TakenTD {
    // td points into this record or into its vector, so a TakenTD must stay where it is: a copy
    // would keep pointing at the source's buffer.
    uint8 local[256];
    std::vector<uint8> big;
    TDPtr td = nullptr;
    // As TakeTD; checked is true for bytes known to be a well-formed
    // descriptor within avail.
    MgErr Take(const uint8 *data, int32 avail, bool checked) {
        // With checked true nothing is verified here; the caller must already have shown that the
        // descriptor is well formed and lies within avail.
        if (!checked && (avail < 4 || TDCheck(data, avail) != mgNoErr)) return mgErrArg;
        const int32 size = TDSize(data);
        if (size <= int32(sizeof local)) {
            td = local;
        } else {
            big.resize(size_t(size));
            td = big.data();
        }
        memcpy(td, data, size_t(size));
        TDStandardize(td, 0);
        return mgNoErr;
    }
};

// Appends the block of an entry or terminal: L, the descriptor, the value
// when withValue, L rounded up to even, then the pad byte.
// Returns: mgNoErr; mgErrMemFull for a value that does not flatten.
MgErr PutBlock(Writer &w, ConstTDPtr td, const void *storage, bool withValue) {
    const int32 tdSize = TDSize(td);
    int32 flat = 0;
    if (withValue) {
        // Without a value flat stays 0 and the block holds the descriptor alone.
        flat = FlatSize2(td, storage, 0);
        // Size 0 is ambiguous: some types simply have no flat bytes. Asking again without storage
        // tells them apart; if the type itself has a size, the 0 meant failure. Nothing has been
        // appended yet at this point.
        if (flat == 0 && FlatSize2(td, nullptr, 0) != 0) return mgErrMemFull;
    }
    // Example: a descriptor of 4 bytes and a value of 5 make 9, so L is 10 and the tenth byte is
    // written as zero below.
    const int32 l = (tdSize + flat + 1) & ~1;
    w.I32(l);
    const size_t at = w.m.size();
    w.m.resize(at + size_t(l));
    uint8 *b = w.m.data() + at;
    memcpy(b, td, size_t(tdSize));
    TDStandardize(b, 1);
    if (withValue) FlattenData2(b + tdSize, td, storage, 0);
    if (l != tdSize + flat) b[l - 1] = 0;
    w.Pad();
    return mgNoErr;
}

// A value read into scratch storage of its type, kept until it is moved
// into its destination or dropped.
struct Scratch {
    // Borrowed from the class table or the connector pane, and needed until Drop or Commit since
    // DeflateData walks the value by it.
    ConstTDPtr td;
    // Owned storage; null once dropped or committed, which makes a second Drop harmless.
    UPtr p;
    void *dest;
    int32 size;
    void Drop() {
        if (p) {
            // What the value refers to is released first, by its type, and then the block itself.
            DeflateData(td, p, p + size);
            AZDisposePtr(p);
        }
        p = nullptr;
    }
    // Frees what dest holds and moves the value there.
    void Commit() {
        UPtr d = static_cast<UPtr>(dest);
        // The old contents of the destination must go before the copy, or whatever they own would
        // leak. After the copy the destination owns what the value refers to, so only the scratch
        // block is freed, without deflating it.
        DeflateData(td, d, d + size);
        memcpy(d, p, size_t(size));
        AZDisposePtr(p);
        p = nullptr;
    }
};
// The values of one message, kept in the record up to kInline of them
// (left uninitialized until added).
struct ScratchList {
    static constexpr size_t kInline = 32;
    Scratch inline_[kInline];
    std::vector<Scratch> more;
    size_t n = 0;
    ~ScratchList() {
        // Whatever was not committed is released here, so a receive routine can return from the
        // middle of a message without cleaning up.
        for (size_t i = 0; i < n; i++) At(i).Drop();
    }
    // Indexes below kInline live in the array, the rest in the vector: entry 32 is more[0].
    Scratch &At(size_t i) { return i < kInline ? inline_[i] : more[i - kInline]; }
    void Add(ConstTDPtr td, UPtr p, void *dest, int32 size) {
        if (n < kInline)
            inline_[n] = Scratch{td, p, dest, size};
        else
            more.push_back(Scratch{td, p, dest, size});
        n++;
    }
    void CommitAll() {
        for (size_t i = 0; i < n; i++) At(i).Commit();
        // Zeroing n keeps the destructor away from values that have been moved out.
        n = 0;
    }
};

// Reads the block of L bytes at the reader's offset and the pad byte after
// it: the descriptor is checked, converted and compared with expect; with a
// value it is read into new storage of expect's type (*value, of *valueSize
// bytes; null without one).
// Returns: mgNoErr; 42 when it does not fit or match (the pad byte missing
// too); mgErrMemFull. On an error nothing is made: *value is null.
MgErr TakeBlock(const char *who, UHandle data, Reader &r, int32 l, ConstTDPtr expect, bool withValue, UPtr *value,
                int32 *valueSize) {
    *value = nullptr;
    *valueSize = 0;
    // The pad byte is looked for before the value is made, so that a block
    // cut short leaves nothing behind.
    Reader after = r;
    if (!after.Skip(l) || !after.Pad()) return kTSErrVectorMismatch;
    // The bytes of the expected descriptor are a well-formed descriptor of
    // the same type; any other bytes are checked as a descriptor before
    // they are compared as a type.
    TakenTD td;
    const uint8 *at = r.p + r.off;
    const int32 expectSize = TDSize(expect);
    // l is tested first so that the size word and the comparison stay inside the block. Identical
    // bytes spare the descriptor check and the type comparison.
    const bool same = l >= expectSize && TDSize(at) == expectSize && memcmp(at, expect, size_t(expectSize)) == 0;
    if (td.Take(at, l, same) != mgNoErr || (!same && CompareTD(td.td, expect) != 0)) return kTSErrVectorMismatch;
    const int32 tdSize = TDSize(td.td);
    if (withValue) {
        const int32 size = *valueSize = DataSize(expect);
        // At least one byte is asked for, so null can only mean that memory ran out. The storage
        // is cleared so that a value read only in part can still be deflated.
        UPtr p = AZNewPClr(size > 0 ? size : 1);
        if (!p) return mgErrMemFull;
        // The bytes the value may use: L less the descriptor, including a possible rounding byte.
        const int32 budget = l - tdSize;
        const int32 used = UnFlatten(data, r.off + tdSize, expect, p, budget, 0);
        if (used < 0 || used > budget) {
            DeflateData(expect, p, p + size);
            AZDisposePtr(p);
            return kTSErrVectorMismatch;
        }
        // L is the descriptor and value rounded up to even.
        if (used != budget && !(used + 1 == budget && ((tdSize + used) & 1)))
            DbgPrintf("%s: UnFlattenData returned %ld; expected %ld; TypeCode=0x%04lx", who, long(used),
                      long(budget), long(TDTypeCode(expect)));
        *value = p;
    }
    // The reader moves past block and pad byte only on success.
    r.off = after.off;
    return mgNoErr;
}

}  // namespace

extern "C" const char *TSMsgTypeName(int32 type) { return KnownType(type) ? kTypeNames[type] : "unknown"; }

TSMsgHeader TSReadHeader(const uint8 *bytes) {
    TSMsgHeader h;
    memcpy(&h, bytes, sizeof h);
    return h;
}

TSMsg TSMakeMsg(int32 err, int32 type, uint32 uID, const uint8 *data, int32 len) {
    TSMsg m;
    Writer w = Start(&m, err, type, uID);
    if (len > 0) w.Bytes(data, len);
    Finish(&m);
    return m;
}

// Works from the header alone and consumes nothing; the caller carries out the action returned.
TSHeaderAction TSHandleHeaderRead(const TSMsgHeader &h, bool server, bool greeted, int32 maxLen) {
    const int32 type = h.type, len = h.len;
    // With a negative length there is no way to tell where the next header starts, so the stream
    // cannot be continued.
    if (len < 0) return kTSActClose;
    if (!greeted) {
        // Passing this test also proves the type is in range, so both branches make the msgFlags
        // lookups below valid.
        if (type != (server ? kTSClientHello : kTSServerHello)) return kTSActClose;
    } else if (!KnownType(type)) {
        return kTSActDiscard;
    }
    const bool toServer = (msgFlags[type] & kTSFlagToServer) != 0;
    if (toServer != server) {
        DbgPrintf(server ? "Server got client message" : "Client got server message");
        return kTSActDiscard;
    }
    // An error brings its text as data, so it is read even for a type that otherwise needs only
    // its header. Example: "Server Says Hello" has flags 0, yet with err 1037 its data is read.
    // The limit applies only to data that would be kept.
    if (int32(h.err) != 0 || (msgFlags[type] & kTSFlagReadData))
        return len > maxLen ? kTSActTooLong : kTSActReadData;
    return kTSActHeaderOnly;
}

TSMsg TSServerHelloFor(int32 uID, bool *ok) {
    *ok = uID == kTSProtocolLevel;
    if (*ok) return TSMakeMsg(0, kTSServerHello, kTSProtocolLevel, nullptr, 0);
    return TSErrorMsg(kTSServerHello, kTSProtocolLevel, kTSErrBadProtocol, "Bad protocol level");
}

TSMsg TSClientHello(void) { return TSMakeMsg(0, kTSClientHello, kTSProtocolLevel, nullptr, 0); }

TSMsg TSErrorMsg(int32 type, uint32 uID, int32 err, const char *text) {
    size_t n = text ? strlen(text) : 0;
    // The length has to fit the single length byte: a text of 300 characters is sent as its first
    // 255.
    if (n > 255) n = 255;
    TSMsg m;
    Writer w = Start(&m, err, type, uID);
    m.push_back(uint8(n));
    w.Bytes(reinterpret_cast<const uint8 *>(text), int32(n));
    Finish(&m);
    return m;
}

bool TSReadingDataReply(const TSMsgHeader &request, TSMsg *reply) {
    const int32 type = request.type;
    // Relies on each request from 1 to 6 having its reply type exactly 10 higher, for example 3
    // and 13; renumbering TSMsgType would break this.
    if (type < kTSAppPropRequest || type > kTSVIMethodRequest) return false;
    *reply = TSErrorMsg(type + 10, uint32(int32(request.uID)), mgErrMemFull, "reading data");
    return true;
}

void TSReadErrorText(const uint8 *data, int32 len, PStr text) {
    text[0] = 0;
    if (!data || len < 1) return;
    int32 n = data[0];
    // Example: a length byte of 20 in 10 received bytes gives 9 characters. As n comes from one
    // byte it is at most 255, which with the length byte fills the 256 bytes of text exactly.
    if (n > len - 1) n = len - 1;
    text[0] = uint8(n);
    memcpy(text + 1, data + 1, size_t(n));
}

TSOpenRequest::~TSOpenRequest() {
    // The volatile pointer keeps the compiler from removing the stores as dead writes to memory
    // about to be freed.
    volatile uint8 *p = password.data();
    for (size_t i = 0; i < password.size(); i++) p[i] = 0;
}

MgErr SendGetVIRefRequest(uint32 uID, int32 options, ConstPStr name, const uint8 *path, int32 pathLen,
                          ConstTDPtr connTD, const uint8 *password, int32 passwordLen, TSMsg *msg) {
    // The arguments are all checked before Start, so a refused call leaves *msg as it was. When
    // both are given, the name wins and the path is ignored.
    if (!name && (!path || pathLen < 1)) return mgErrArg;
    if (connTD && TDCheck(connTD, TDSize(connTD)) != mgNoErr) return mgErrArg;
    if (passwordLen < 0 || (passwordLen > 0 && !password)) return mgErrArg;
    Writer w = Start(msg, 0, kTSGetVIRefRequest, uID);
    w.I32(options);
    if (name) {
        // A path length of 0 tells the receiver that a Pascal string follows instead of a
        // flattened path.
        w.I32(0);
        w.Bytes(name, name[0] + 1);
    } else {
        w.I32(pathLen);
        w.Bytes(path, pathLen);
    }
    w.Pad();
    if (connTD)
        PutTD(w, connTD);
    else
        w.I16(0);
    w.I32(passwordLen);
    if (passwordLen > 0) w.Bytes(password, passwordLen);
    Finish(msg);
    return mgNoErr;
}

MgErr SrvrRcvGetVIRefRequest(const uint8 *data, int32 len, TSOpenRequest *out) {
    // Parsed into a local record so that *out changes only once the whole request has been
    // accepted; on an early return its destructor also wipes a password already copied.
    TSOpenRequest req;
    Reader r{data, len};
    int32 pathLen = 0;
    if (!r.I32(&req.options) || !r.I32(&pathLen) || pathLen < 0) return mgErrArg;
    if (pathLen == 0) {
        // The first test guards the read of the length byte in the second. The name is kept
        // together with that byte.
        if (r.Left() < 1 || r.Left() < 1 + data[r.off]) return mgErrArg;
        req.name.assign(data + r.off, data + r.off + 1 + data[r.off]);
        r.off += 1 + data[r.off];
    } else {
        if (pathLen > r.Left()) return mgErrArg;
        FPath p = nullptr;
        int32 used = 0;
        // The path is unflattened only to prove that it is well formed; the result is disposed of
        // at once and the flat bytes are what is kept.
        if (FUnFlattenPathChecked(data + r.off, &p, pathLen, &used) != mgNoErr) return mgErrArg;
        if (p) FDisposePath(p);
        req.path.assign(data + r.off, data + r.off + pathLen);
        r.off += pathLen;
    }
    if (!r.Pad()) return mgErrArg;
    int16 tdSize = 0;
    if (r.Left() < 2) return mgErrArg;
    // The descriptor begins with its own size, so this word is looked at without moving the
    // offset: 0 means untyped and is stepped over, otherwise TakeTD needs it as part of the
    // descriptor.
    tdSize = int16(uint16(data[r.off] << 8 | data[r.off + 1]));
    if (tdSize == 0) {
        r.off += 2;
    } else {
        if (TakeTD(data + r.off, r.Left(), &req.connTD) != mgNoErr) return mgErrArg;
        r.off += tdSize;
    }
    if (r.Left() < 4) {
        DbgPrintf("SrvrRcvGetVIRefRequest: msgLen < offset+4 ???: msgLen=%ld, offset=%ld", long(len), long(r.off));
    } else {
        int32 pwLen = 0;
        r.I32(&pwLen);
        if (pwLen < 0 || pwLen > r.Left()) return mgErrArg;
        req.password.assign(data + r.off, data + r.off + pwLen);
    }
    std::swap(out->options, req.options);
    out->name.swap(req.name);
    out->path.swap(req.path);
    out->connTD.swap(req.connTD);
    // Swapping hands the password previously in *out to the local record, whose destructor wipes
    // it.
    out->password.swap(req.password);
    return mgNoErr;
}

TSMsg SendGetVIRefReply(uint32 uID, uint32 serverRef, bool reentrant) {
    TSMsg m;
    Writer w = Start(&m, 0, kTSGetVIRefReply, uID);
    w.I32(int32(serverRef));
    w.I32(reentrant ? 1 : 0);
    Finish(&m);
    return m;
}

MgErr RcvGetVIRefReply(const uint8 *data, int32 len, uint32 *serverRef, bool *reentrant) {
    Reader r{data, len};
    int32 ref = 0, re = 0;
    // The length must be exactly 8, so extra bytes are refused as well; both outputs stay unset on
    // an error.
    if (len != 8 || !r.I32(&ref) || !r.I32(&re)) return mgErrArg;
    *serverRef = uint32(ref);
    *reentrant = re != 0;
    return mgNoErr;
}

// Indexes msgFlags without a range test, so callers must have validated the type.
int32 TSVectorClass(int32 type) { return msgFlags[type] & kTSFlagToVI ? kQBClassVI : kQBClassApp; }

ConstTDPtr TSEntryTD(int32 type, int32 selector, int32 i, const AttrVectorEntry &e) {
    const int32 cls = TSVectorClass(type);
    // Method parameters are found by position, so i must be the entry's index in the whole vector,
    // counting entries that have no storage.
    if (IsMethodType(type)) return QBParmTdp(cls, selector, i);
    // QBPropTdp, inline: every entry of every vector asks.
    const QBPropRow *row = QBPropRowOf(cls, e.id);
    // The index is tested against the table before use; an unknown id or an index out of range
    // both give null, which callers treat as an entry without a type.
    return row && row->typeIndex >= 0 && row->typeIndex < kTDTableCount ? gTDTable[row->typeIndex] : nullptr;
}

MgErr SendParamVector(int32 type, uint32 uID, const TSVectorHead &head, int32 selector, int32 count,
                      const AttrVectorEntry *entries, TSMsg *msg) {
    if (!IsVectorType(type) || count < 0) return mgErrArg;
    const int32 flags = msgFlags[type];
    const bool reply = (flags & kTSFlagVectorReply) != 0;
    TSMsg &m = *msg;
    Writer w = Start(&m, 0, type, uID);
    // The order of these leading words must stay in step with TakeHead, which reads them back.
    if (type == kTSVIPropRequest || type == kTSVIMethodRequest) w.I32(int32(head.viRef));
    if (type == kTSAppMethodRequest || type == kTSVIMethodRequest) w.I32(head.selector);
    w.I32(count);
    if (type == kTSAppPropReply || type == kTSVIPropReply) {
        w.I32(head.position);
        w.I32(head.entryErr);
    }
    for (int32 i = 0; i < count; i++) {
        const AttrVectorEntry &e = entries[i];
        w.I32(e.mode);
        if (flags & kTSFlagProperty) w.I32(e.id);
        // An entry without storage or type still sends its mode (and id) with L = 0, so the
        // positions on both sides keep matching.
        ConstTDPtr td = e.storage ? TSEntryTD(type, selector, i, e) : nullptr;
        if (!td) {
            w.I32(0);
            continue;
        }
        if (MgErr err = PutBlock(w, td, e.storage, reply || e.mode == 0)) {
            m.clear();
            return err;
        }
    }
    Finish(&m);
    return mgNoErr;
}

void TSParamVector::Clear() {
    for (int32 i = 0; i < count; i++) {
        AttrVectorEntry &e = entries[i];
        // The type is looked up again from type, head.selector and the entry's id, so these must
        // not change while entries exist, or the values would be released by the wrong descriptor.
        ConstTDPtr td = e.storage ? TSEntryTD(type, head.selector, i, e) : nullptr;
        if (td) DeflateData(td, static_cast<UPtr>(e.storage), static_cast<UPtr>(e.storage) + DataSize(td));
        if (e.storage) AZDisposePtr(static_cast<UPtr>(e.storage));
    }
    // With the pointer and count reset afterwards, clearing again, as the destructor does, finds
    // nothing to free.
    if (entries) AZDisposePtr(reinterpret_cast<UPtr>(entries));
    entries = nullptr;
    count = 0;
}

TSParamVector::~TSParamVector() { Clear(); }

namespace {

// Reads the leading words of a vector message and N.
// Returns: mgNoErr; 42 when they do not fit.
MgErr TakeHead(int32 type, Reader &r, TSVectorHead *head, int32 *n) {
    int32 v = 0;
    if (type == kTSVIPropRequest || type == kTSVIMethodRequest) {
        if (!r.I32(&v)) return kTSErrVectorMismatch;
        head->viRef = uint32(v);
    }
    if (type == kTSAppMethodRequest || type == kTSVIMethodRequest)
        if (!r.I32(&head->selector)) return kTSErrVectorMismatch;
    if (!r.I32(n)) return kTSErrVectorMismatch;
    if (type == kTSAppPropReply || type == kTSVIPropReply)
        if (!r.I32(&head->position) || !r.I32(&head->entryErr)) return kTSErrVectorMismatch;
    return mgNoErr;
}

// Reads L of an entry and checks it against the bytes left.
bool TakeL(Reader &r, int32 *l) { return r.I32(l) && *l >= 0 && *l <= r.Left(); }

}  // namespace

MgErr RcvParamVector(int32 type, UHandle data, int32 len, TSParamVector *out) {
    out->Clear();
    if (type < kTSAppPropRequest || type > kTSVIMethodRequest || type == kTSGetVIRefRequest || type == kTSCallSend)
        return mgErrArg;
    const bool property = (msgFlags[type] & kTSFlagProperty) != 0;
    Reader r{data ? *data : nullptr, data ? len : 0};
    // Holds everything made so far: each early return below frees it through the destructor, while
    // *out stays cleared.
    TSParamVector v;
    // Set before any entry exists because Clear needs the type to find the descriptors.
    v.type = type;
    int32 n = 0;
    if (MgErr err = TakeHead(type, r, &v.head, &n)) return err;
    // An unknown selector is refused even when the vector has no entries.
    if (IsMethodType(type) && !QBMethPtr(TSVectorClass(type), v.head.selector)) return mgErrArg;
    if (n < 1) {
        out->type = type;
        out->head = v.head;
        return mgNoErr;
    }
    // Every entry takes at least its mode and L (and id) words.
    if (n > r.Left() / (property ? 12 : 8)) return kTSErrVectorMismatch;
    v.entries = reinterpret_cast<AttrVectorEntry *>(AZNewPClr(int32(sizeof(AttrVectorEntry)) * n));
    if (!v.entries) return mgErrMemFull;
    for (int32 i = 0; i < n; i++) {
        AttrVectorEntry &e = v.entries[i];
        int32 l = 0;
        if (!r.I32(&e.mode) || (property && !r.I32(&e.id)) || !TakeL(r, &l)) return kTSErrVectorMismatch;
        // Counted before its storage is made, so Clear covers this entry too; the array came
        // cleared, so its storage is null until set below.
        v.count = i + 1;
        if (l == 0) continue;
        ConstTDPtr td = TSEntryTD(type, v.head.selector, i, e);
        if (!td) {
            // A block for an entry the class table has no type for is
            // stepped over; the entry gets no storage.
            r.off += l;
            if (!r.Pad()) return kTSErrVectorMismatch;
            continue;
        }
        UPtr value = nullptr;
        int32 size = 0;
        if (MgErr err = TakeBlock("RcvParamVector", data, r, l, td, e.mode == 0, &value, &size)) return err;
        if (!value) {
            // For a mode other than 0 only the type was sent; the entry gets cleared storage of
            // that type.
            size = DataSize(td);
            value = AZNewPClr(size > 0 ? size : 1);
            if (!value) return mgErrMemFull;
        }
        e.storage = value;
    }
    out->type = type;
    out->head = v.head;
    out->count = v.count;
    out->entries = v.entries;
    // Ownership has passed to *out; without these two lines the local destructor would free the
    // entries just handed over.
    v.count = 0;
    v.entries = nullptr;
    return mgNoErr;
}

MgErr RcvParamVectorReply(int32 type, UHandle data, int32 len, int32 selector, int32 count,
                          AttrVectorEntry *entries, int32 *position, int32 *entryErr) {
    if (!IsVectorType(type) || !(msgFlags[type] & kTSFlagVectorReply)) return mgErrArg;
    const bool property = (msgFlags[type] & kTSFlagProperty) != 0;
    Reader r{data ? *data : nullptr, data ? len : 0};
    TSVectorHead head;
    int32 n = 0;
    if (MgErr err = TakeHead(type, r, &head, &n)) return err;
    // First phase: values are collected here while the caller's entries are only compared.
    // Returning before CommitAll drops them and leaves every storage as it was.
    ScratchList values;
    if (n >= 1) {
        if (n != count) return kTSErrVectorMismatch;
        for (int32 i = 0; i < n; i++) {
            AttrVectorEntry &e = entries[i];
            int32 mode = 0, id = 0, l = 0;
            if (!r.I32(&mode) || (property && !r.I32(&id)) || !TakeL(r, &l)) return kTSErrVectorMismatch;
            if (mode != e.mode || (property && id != e.id)) return kTSErrVectorMismatch;
            // L = 0 leaves the entry's storage with the value it had.
            if (l == 0) continue;
            ConstTDPtr td = e.storage ? TSEntryTD(type, selector, i, e) : nullptr;
            if (!td) {
                r.off += l;
                if (!r.Pad()) return kTSErrVectorMismatch;
                continue;
            }
            UPtr value = nullptr;
            int32 size = 0;
            if (MgErr err = TakeBlock("RcvParamVector", data, r, l, td, true, &value, &size)) return err;
            values.Add(td, value, e.storage, size);
        }
    }
    // Reached only after every entry has matched, so the vector takes its new values together or
    // not at all.
    values.CommitAll();
    if (position) *position = head.position;
    if (entryErr) *entryErr = head.entryErr;
    return mgNoErr;
}

bool TSCallTermsOf(ConstTDPtr connTD, std::vector<TSCallTerm> *terms) {
    terms->clear();
    if (!connTD || TDTypeCode(connTD) != tdConnPane) return false;
    // As read here, the terminal count is at byte 4 and the flag words start at byte 8, two bytes
    // each, so terminal 2 has its flags at byte 12. The descriptors point into connTD, which must
    // outlive the terms.
    const int32 n = TDReadI16(connTD, 4);
    for (int32 i = 0; i < n; i++)
        terms->push_back(TSCallTerm{NthTDPtr(connTD, i), uint16(TDReadI16(connTD, 8 + 2 * i)), nullptr, false});
    return true;
}

MgErr SendCallParams(int32 type, uint32 uID, uint32 serverRef, const TSCallTerm *terms, int32 count,
                     TSMsg *msg) {
    if (type != kTSCallSend && type != kTSCallReturn) return mgErrArg;
    const bool request = type == kTSCallSend;
    // Built locally and swapped in at the end, so *msg keeps its old contents when a value fails
    // to flatten.
    TSMsg m;
    Writer w = Start(&m, 0, type, uID);
    if (request) w.I32(int32(serverRef));
    for (int32 i = 0; i < count; i++) {
        const TSCallTerm &t = terms[i];
        const bool output = (t.flags & kTSTermOutput) != 0;
        // An absent terminal still sends its zero word, because terminals are matched by position
        // alone. In a reply, inputs are sent the same way.
        if (!t.present || (!request && !output)) {
            w.I32(0);
        } else if (request && output) {
            w.I32(1);
        } else if (MgErr err = PutBlock(w, t.td, t.storage, true)) {
            return err;
        }
        w.Pad();
    }
    Finish(&m);
    msg->swap(m);
    return mgNoErr;
}

MgErr RcvCallParams(int32 type, uint32 uID, UHandle data, int32 len, TSCallTableProc proc, void *cookie) {
    if (type != kTSCallSend && type != kTSCallReturn) return mgErrArg;
    const bool request = type == kTSCallSend;
    Reader r{data ? *data : nullptr, data ? len : 0};
    // A reply names the call by the uID of its header; a request carries the server's reference as
    // its first data word.
    uint32 ref = uID;
    if (request) {
        int32 v = 0;
        if (!r.I32(&v)) return mgErrArg;
        ref = uint32(v);
    }
    TSCallTerm *terms = nullptr;
    int32 count = 0;
    // The terminals remain the procedure's: this function never frees the array, only fills its
    // storage and presence. The count comes from there, as the message itself carries none.
    if (MgErr err = proc(type, ref, cookie, &terms, &count)) {
        if (err == mgErrArg)
            DbgPrintf(request ? "RcvCallParams:kTSCallSend: Could not resolve viref 0x%lx"
                              : "RcvCallParams:kTSCallReturn: Could not resolve viref 0x%lx",
                      long(ref));
        return err;
    }
    ScratchList values;
    // Presence is gathered apart from the terminals so that a message refused halfway leaves their
    // flags unchanged.
    std::vector<bool> present(size_t(count), false);
    for (int32 i = 0; i < count; i++) {
        TSCallTerm &t = terms[i];
        int32 l = 0;
        if (!r.I32(&l) || l < 0) return kTSErrVectorMismatch;
        present[size_t(i)] = l != 0;
        const bool output = (t.flags & kTSTermOutput) != 0;
        // The L = 1 marker of a wanted output carries no bytes.
        if (l > r.Left() && !(request && output && l == 1)) return kTSErrVectorMismatch;
        // Equal to "an input in a request or an output in a reply", the two cases in which a value
        // travels.
        if (l != 0 && output != request) {
            UPtr value = nullptr;
            int32 size = 0;
            if (MgErr err = TakeBlock("RcvCallParams", data, r, l, t.td, true, &value, &size)) return err;
            // A value for a terminal without storage is still read and checked in full, then
            // dropped, so a malformed block is refused either way.
            if (t.storage)
                values.Add(t.td, value, t.storage, size);
            else
                Scratch{t.td, value, nullptr, size}.Drop();
        } else {
            // A block of the other direction is stepped over.
            if (l > 1) r.off += l;
            if (!r.Pad()) return kTSErrVectorMismatch;
        }
    }
    values.CommitAll();
    for (int32 i = 0; i < count; i++) terms[i].present = present[size_t(i)];
    return mgNoErr;
}

AsyncRef *TSOutstandingOp(AsyncRef *head, uint32 uID) {
    AsyncRef *op = ResolveAsyncRef(uID);
    // Resolving the id is not enough: the operation must also be on the list given, so an id that
    // belongs to some other list is refused.
    for (AsyncRef *p = head; op && p; p = p->next)
        if (p == op) return op;
    DbgPrintf("Bad uniqueID");
    return nullptr;
}
