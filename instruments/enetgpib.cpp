// The Ethernet back end (instruments/enetgpib.h): each call's request with
// its fields, the data, lists and results that follow a reply without the
// error bit, the calls that file transfers (instruments/gpibfile.h) go
// through, and the operations that Ethernet controllers do not support.
#include "instruments/enetgpib.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "instruments/enetlink.h"
#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "instruments/gpibfile.h"
#include "instruments/sboard.h"

namespace {

// The identification block: a zero byte, "r1.2", zero bytes.
constexpr uint8 kIdent[kEnetIdentBytes] = {0, 'r', '1', '.', '2'};

EnetRequestBlock Req(uint8 code) {
    EnetRequestBlock r{};
    r.code = code;
    return r;
}

bool Failed() { return (ibsta & kGPIBStaErr) != 0; }

int32 BadArg() { return EnetError(kGPIBErrArg); }

bool FitsByte(int32 v) { return v >= 0 && v <= 0xFF; }
bool FitsWord(int32 v) { return v >= 0 && v <= 0xFFFF; }

// Keeps a transfer's count within 0..limit, the bytes the caller has and
// the bytes that came; the error number of a system error stays.
void ClampCount(int32 limit) {
    if (Failed() && iberr == kGPIBErrSystem) return;
    if (limit < 0) limit = 0;
    if (ibcnt < 0) ibcnt = 0;
    if (ibcnt > limit) ibcnt = limit;
    ibcntl = ibcnt;
}

// Reads exactly n bytes that a reply announced. Returns whether they came:
// data that ends early is a failure of the exchange (a system error EPROTO).
bool ReadExact(int32 index, void *to, int32 n) {
    const int32 got = EnetReadStream(index, to, n);
    if (got < 0) return false;
    if (got < n) {
        EnetSystemError(EPROTO);
        return false;
    }
    return true;
}

// A request that reads count bytes after its reply: the data (count bytes,
// or fewer ended early), then a second reply. Returns the bytes placed in
// buffer, which ibcnt does not exceed.
int32 ReadData(int32 index, EnetRequestBlock r, void *buffer, int32 count) {
    r.count = uint32(count);
    if (EnetExchange(index, r) < 0) return 0;
    if (Failed()) {
        ClampCount(0);
        return 0;
    }
    const int32 got = EnetReadStream(index, buffer, count);
    if (got < 0 || EnetReadReply(index) < 0) return 0;
    ClampCount(got);
    // A system error's count is its number, not bytes.
    return Failed() && iberr == kGPIBErrSystem ? 0 : ibcnt;
}

// After a reply that announced count bytes of data: unless the reply
// failed the request, the bytes and a second reply.
int32 SendData(int32 index, const void *buffer, int32 count) {
    if (Failed()) {
        ClampCount(0);
        return ibsta;
    }
    if (EnetWriteAll(index, buffer, count) < 0 || EnetReadReply(index) < 0) return ibsta;
    ClampCount(count);
    return ibsta;
}

// A request that writes count bytes after its reply, then reads a second
// reply.
int32 WriteData(int32 index, EnetRequestBlock r, const void *buffer, int32 count) {
    r.count = uint32(count);
    if (EnetExchange(index, r) < 0) return ibsta;
    return SendData(index, buffer, count);
}

bool BadTransfer(const void *buffer, int32 count) { return count < 0 || (count > 0 && !buffer); }

// A transfer that moved nothing: a failed check's count (of a reply to
// something else, such as reopening the board) is not its own.
int32 Untransferred() {
    ClampCount(0);
    return ibsta;
}

// Gives up the descriptor's use of its connection, the status globals as the
// call before left them.
void ReleaseKeepingStatus(int32 ud) {
    const int32 sta = ibsta, err = iberr, cnt = ibcnt;
    EnetRelease(ud);
    ibsta = sta;
    iberr = err;
    ibcnt = ibcntl = cnt;
}

// Whether the entry is a board's.
bool IsBoardEntry(int32 index) {
    const EnetTable *t = EnetCurrentTable();
    return t && index < t->boards;
}

// A read on a checked descriptor, with the code for a board or a device.
int32 Read(int32 ud, void *buffer, int32 count, uint8 boardCode, uint8 deviceCode) {
    const int32 index = EnetCheckDescriptor(ud);
    if (index < 0) return Untransferred();
    if (BadTransfer(buffer, count)) return BadArg();
    ReadData(index, Req(IsBoardEntry(index) ? boardCode : deviceCode), buffer, count);
    return ibsta;
}

int32 Write(int32 ud, const void *buffer, int32 count, uint8 boardCode, uint8 deviceCode) {
    const int32 index = EnetCheckDescriptor(ud);
    if (index < 0) return Untransferred();
    if (BadTransfer(buffer, count)) return BadArg();
    return WriteData(index, Req(IsBoardEntry(index) ? boardCode : deviceCode), buffer, count);
}

int32 Plain(int32 ud, uint8 code) {
    EnetRequest(ud, Req(code));
    return ibsta;
}

// A request with a byte argument: the value as it is, refused when it does
// not fit.
// Returns: the descriptor's entry as EnetRequest gives it, -1 when refused.
int32 ByteRequest(int32 ud, uint8 code, int32 value) {
    if (!FitsByte(value)) {
        BadArg();
        return -1;
    }
    EnetRequestBlock r = Req(code);
    r.arg = uint8(value);
    return EnetRequest(ud, r);
}
int32 Byte(int32 ud, uint8 code, int32 value) {
    ByteRequest(ud, code, value);
    return ibsta;
}

// After a request that set the time-out code: the link's waits follow the
// code the controller took.
void TookTimeout(int32 index, int32 code) {
    if (index >= 0 && !Failed()) EnetSetTimeoutCode(index, code);
}

// A request whose byte argument is on or off.
int32 Flag(int32 ud, uint8 code, int32 value) { return Byte(ud, code, value != 0); }

// A request that brings n result bytes after a reply without the error bit.
// Returns whether they came into to.
bool Results(int32 ud, const EnetRequestBlock &r, void *to, int32 n) {
    const int32 index = EnetRequest(ud, r);
    if (index < 0 || Failed()) return false;
    return ReadExact(index, to, n);
}

// ---- Lists ----

int32 ListLength(const int16 *list) {
    if (!list) return -1;
    for (int32 i = 0; i <= kSbMaxListLength; i++)
        if (list[i] == kGPIBNoAddr) return i;
    return -1;
}

// The list's address words as the wire takes them.
std::vector<ube16> ListWords(const int16 *list, int32 length) {
    std::vector<ube16> words;
    words.resize(size_t(length));
    for (int32 i = 0; i < length; i++) words[size_t(i)] = uint16(list[i]);
    return words;
}

// Lets the entry's calls last as many of its time-outs as timeouts for the
// scope (one for each device of a list, 0 for no limit), one afterwards.
class CallSpan {
public:
    CallSpan(int32 index, int32 timeouts) : index_(index) { EnetSetCallSpan(index_, timeouts); }
    ~CallSpan() { EnetSetCallSpan(index_, 1); }
    CallSpan(const CallSpan &) = delete;
    CallSpan &operator=(const CallSpan &) = delete;

private:
    int32 index_;
};

bool SendList(int32 index, const std::vector<ube16> &words) {
    return words.empty() || EnetWriteAll(index, words.data(), int32(words.size() * sizeof(ube16))) >= 0;
}

// A list operation without results: the request, then for a list that is
// not empty the list and a second reply.
int32 ListOp(int32 board, uint8 code, const int16 *list) {
    const int32 length = ListLength(list);
    if (length < 0) return BadArg();
    EnetRequestBlock r = Req(code);
    r.word2 = uint16(length * 2);
    const int32 index = EnetBoardRequest(board, r);
    if (index < 0 || Failed() || length == 0) return ibsta;
    // The controller deals with the devices one after the other.
    CallSpan span(index, length);
    if (SendList(index, ListWords(list, length))) EnetReadReply(index);
    return ibsta;
}

// A list operation with results: the request, the list and a second reply,
// then an int16 length in bytes and that many bytes of int16 results, of
// which room are stored at most. ibcnt stays within counts.
int32 ResultListOp(int32 board, EnetRequestBlock r, const int16 *list, int16 *results, int32 room, int32 counts) {
    const int32 length = ListLength(list);
    if (length < 0) return BadArg();
    r.word2 = uint16(length * 2);
    const int32 index = EnetBoardRequest(board, r);
    if (index < 0) return Untransferred();
    CallSpan span(index, std::max(length, 1));
    if (!Failed() && SendList(index, ListWords(list, length)) && EnetReadReply(index) >= 0 && !Failed()) {
        const int32 sta = ibsta, err = iberr, cnt = ibcnt;
        ube16 bytes;
        if (!ReadExact(index, &bytes, int32(sizeof bytes))) return ibsta;
        const int32 n = uint16(bytes);
        std::vector<ube16> words;
        words.resize((size_t(n) + 1) / 2);
        if (n > 0 && !ReadExact(index, words.data(), n)) return ibsta;
        if (results)
            for (int32 i = 0; i < n / 2 && i < room; i++) results[i] = int16(uint16(words[size_t(i)]));
        ibsta = sta;
        iberr = err;
        ibcnt = ibcntl = cnt;
    }
    ClampCount(counts);
    return ibsta;
}


}  // namespace

// ---- Naming boards and devices ----

int32 egfind(const char *name) { return EnetFind(name, -1); }

int32 egdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos) {
    if (EnetReadConfig() != 0) {
        EnetSystemError(kEnetErrConfig);
        return -1;
    }
    const EnetTable *t = EnetCurrentTable();
    if (board < 0 || board >= t->boards) {
        EnetSystemError(kEnetErrNoName);
        return -1;
    }
    const int32 index = EnetFreeDevEntry();
    if (index >= t->boards + t->devices) {
        EnetSystemError(kEnetErrNoName);
        return -1;
    }
    if (pad < 0 || pad > 0x7F || !FitsByte(sad) || !FitsByte(tmo) || !FitsWord(eos)) {
        BadArg();
        return -1;
    }
    const GPIBConfRecord &record = t->entries[index].record;
    EnetDevConfig config = record.config;
    config.flags = uint16((record.config.flags & kEnetCfgKeptByDev) | (eot ? kEnetCfgEot : 0) | (eos >> 8));
    config.pad = uint8(pad | (sad ? kEnetCfgSecondary : 0));
    config.sad = uint8(sad);
    config.eos = uint8(eos & 0xFF);
    config.timeout = uint8(tmo);
    const int32 ud = index + kEnetUdBase;
    if (EnetOpenEntry(index, &config, board) == -1) {
        EnetError(kGPIBErrNoBoard);
        return -1;
    }
    // A device its controller did not take is no device: its use of the
    // connection is given up, and the caller gets no descriptor.
    if (Failed()) {
        ReleaseKeepingStatus(ud);
        return -1;
    }
    return ud;
}

int32 egbna(int32 ud, const char *name) {
    if (EnetReadConfig() != 0) return EnetSystemError(kEnetErrConfig);
    EnetTable *t = EnetCurrentTable();
    const int32 index = ud & ~kEnetUdBase;
    const int32 board = EnetFindName(name);
    if (index < t->boards || index >= t->boards + t->devices || board >= t->boards) return BadArg();
    GPIBConfEntry &e = t->entries[index];
    const int32 before = e.record.boardIndex;
    iberr = before;
    if (strcmp(e.host, t->entries[board].host) == 0) {
        e.record.boardIndex = int8(board);
        ibsta = kGPIBStaCmpl;
        return ibsta;
    }
    // The device keeps its configuration on the new board: the controller's
    // copy, else the record's.
    EnetDevConfig config = e.record.config;
    const int32 at = EnetRequest(ud, Req(kEnetReqGetConfig));
    if (at >= 0 && !Failed()) {
        EnetDevConfig got;
        if (!ReadExact(at, &got, int32(sizeof got))) return ibsta;
        config = got;
    }
    if (EnetOpenEntry(index, &config, board) == -1) return EnetError(kGPIBErrNoBoard);
    if (!Failed()) {
        e.record.boardIndex = int8(board);
        iberr = before;
    }
    return ibsta;
}

// ---- Transfers ----

int32 egrd(int32 ud, void *buffer, int32 count) {
    return Read(ud, buffer, count, kEnetReqRdBoard, kEnetReqRdDev);
}
int32 egwrt(int32 ud, const void *buffer, int32 count) {
    return Write(ud, buffer, count, kEnetReqWrtBoard, kEnetReqWrtDev);
}
int32 egrdkey(int32 ud, void *buffer, int32 count) { return Read(ud, buffer, count, kEnetReqRdKey, kEnetReqRdKey); }
int32 egwrtkey(int32 ud, const void *buffer, int32 count) {
    return Write(ud, buffer, count, kEnetReqWrtKey, kEnetReqWrtKey);
}

int32 egcmd(int32 ud, const void *buffer, int32 count) {
    if (BadTransfer(buffer, count)) return BadArg();
    EnetRequestBlock r = Req(kEnetReqCmd);
    r.count = uint32(count);
    const int32 index = EnetRequest(ud, r);
    if (index < 0 || Failed()) return Untransferred();
    if (EnetWriteAll(index, buffer, count) < 0 || EnetReadReply(index) < 0) return ibsta;
    ClampCount(count);
    return ibsta;
}

int32 egdiag(int32 ud, void *buffer, int32 count) {
    if (BadTransfer(buffer, count)) return BadArg();
    uint8 block[kEnetIdentBytes + kEnetDiagBytes] = {};
    memcpy(block, kIdent, sizeof kIdent);
    if (count > kEnetIdentBytes && !Results(ud, Req(kEnetReqDiag), block + kEnetIdentBytes, kEnetDiagBytes))
        return Untransferred();
    const int32 n = std::min(count, int32(sizeof block));
    if (n > 0) memcpy(buffer, block, size_t(n));
    ibcnt = ibcntl = n;
    ibsta = kGPIBStaCmpl;
    return ibsta;
}

namespace {

int32 NotSupported(int32 ud) {
    if (EnetCheckDescriptor(ud) < 0) return ibsta;
    return EnetError(kGPIBErrNotSupported);
}

}  // namespace

int32 egrda(int32 ud, void *, int32) { return NotSupported(ud); }
int32 egwrta(int32 ud, const void *, int32) { return NotSupported(ud); }
int32 egcmda(int32 ud, const void *, int32) { return NotSupported(ud); }
int32 egxtrc(int32 ud, void *, int32) { return NotSupported(ud); }
int32 egpoke(int32 ud, int32, int32) { return NotSupported(ud); }
int32 egstop(int32 ud) { return NotSupported(ud); }

namespace {

// A file is read in blocks of 512 bytes.
const GPIBFileCalls kEnetFileCalls = {egeot, egwrt, egrd, EnetSystemError, 512};

}  // namespace

int32 egwrtf(int32 ud, const char *path) { return GPIBWriteFile(kEnetFileCalls, ud, path); }
int32 egrdf(int32 ud, const char *path) { return GPIBReadFile(kEnetFileCalls, ud, path); }

// ---- Settings and commands ----

int32 egcac(int32 ud, int32 value) { return Flag(ud, kEnetReqCac, value); }
int32 egdma(int32 ud, int32 value) { return Flag(ud, kEnetReqDma, value); }
int32 egeot(int32 ud, int32 value) { return Flag(ud, kEnetReqEot, value); }
int32 eggts(int32 ud, int32 value) { return Flag(ud, kEnetReqGts, value); }
int32 egist(int32 ud, int32 value) { return Flag(ud, kEnetReqIst, value); }
int32 egrsc(int32 ud, int32 value) { return Flag(ud, kEnetReqRsc, value); }
int32 egsre(int32 ud, int32 value) { return Flag(ud, kEnetReqSre, value); }
int32 egpad(int32 ud, int32 value) { return Byte(ud, kEnetReqPad, value); }
int32 egsad(int32 ud, int32 value) { return Byte(ud, kEnetReqSad, value); }
int32 egppc(int32 ud, int32 value) { return Byte(ud, kEnetReqPpc, value); }
int32 egrsv(int32 ud, int32 value) { return Byte(ud, kEnetReqRsv, value); }

int32 egeos(int32 ud, int32 value) {
    if (!FitsWord(value)) return BadArg();
    EnetRequestBlock r = Req(kEnetReqEos);
    r.arg = uint8(value >> 8);
    r.word2 = uint16((value & 0xFF) << 8);  // byte 2: the EOS byte
    EnetRequest(ud, r);
    return ibsta;
}

namespace {

// A request whose second word is value, refused when it does not fit.
// Returns: the descriptor's entry as EnetRequest gives it, -1 when refused.
int32 WordRequest(int32 ud, uint8 code, int32 value) {
    if (!FitsWord(value)) {
        BadArg();
        return -1;
    }
    EnetRequestBlock r = Req(code);
    r.word2 = uint16(value);
    return EnetRequest(ud, r);
}

}  // namespace

int32 egtmo(int32 ud, int32 value) {
    TookTimeout(ByteRequest(ud, kEnetReqTmo, value), value);
    return ibsta;
}

int32 egwait(int32 ud, int32 mask) {
    if (!FitsWord(mask)) return BadArg();
    const int32 index = EnetCheckDescriptor(ud);
    if (index < 0) return ibsta;
    // A wait for events without the time-out bit lasts until one comes.
    CallSpan span(index, mask != 0 && !(mask & kGPIBStaTimo) ? 0 : 1);
    EnetRequestBlock r = Req(kEnetReqWait);
    r.word2 = uint16(mask);
    EnetExchange(index, r);
    return ibsta;
}

int32 egsgnl(int32 ud, int32 signal) {
    const int32 index = WordRequest(ud, kEnetReqSgnl, signal);
    if (index >= 0 && !Failed()) EnetWatch(index, signal);
    return ibsta;
}

int32 egonl(int32 ud, int32 value) {
    if (EnetReadConfig() != 0) return EnetSystemError(kEnetErrConfig);
    EnetTable *t = EnetCurrentTable();
    const int32 index = ud & ~kEnetUdBase;
    if (index < 0 || index >= t->boards + t->devices) return EnetSystemError(kEnetErrRange);
    GPIBConfEntry &e = t->entries[index];
    if (value != 0 && index >= t->boards) {
        const int32 board = e.record.boardIndex;
        if (board < 0 || board >= t->boards) {
            e.bufferSize = kEnetBufferSize;
            return EnetError(kGPIBErrNoBoard);
        }
        if (strcmp(e.host, t->entries[board].host) != 0) {
            // The device has not its board's controller yet: opening it
            // there sends the online request.
            e.bufferSize = kEnetBufferSize;
            if (EnetOpenEntry(index, nullptr, board) == -1) return EnetError(kGPIBErrNoBoard);
            return ibsta;
        }
    }
    EnetRequestBlock r = Req(kEnetReqOnl);
    r.arg = value != 0;
    if (EnetRequest(ud, r) >= 0 && value == 0) ReleaseKeepingStatus(ud);
    return ibsta;
}

int32 egclr(int32 ud) { return Plain(ud, kEnetReqClr); }
int32 egloc(int32 ud) { return Plain(ud, kEnetReqLoc); }
int32 egllo(int32 ud) { return Plain(ud, kEnetReqLlo); }
int32 egpct(int32 ud) { return Plain(ud, kEnetReqPct); }
int32 egsic(int32 ud) { return Plain(ud, kEnetReqSic); }
int32 egtrg(int32 ud) { return Plain(ud, kEnetReqTrg); }
int32 eglock(int32 ud) { return Plain(ud, kEnetReqLock); }
int32 egunlock(int32 ud) { return Plain(ud, kEnetReqUnlock); }

namespace {

// A request whose result is one byte, stored in response when it came.
int32 ByteResult(int32 ud, uint8 code, uint8 *response) {
    uint8 byte = 0;
    if (Results(ud, Req(code), &byte, 1) && response) *response = byte;
    return ibsta;
}

}  // namespace

int32 egrsp(int32 ud, uint8 *response) { return ByteResult(ud, kEnetReqRsp, response); }
int32 egrpp(int32 ud, uint8 *response) { return ByteResult(ud, kEnetReqRpp, response); }

int32 eglines(int32 ud, int16 *lines) {
    be16 result;
    if (Results(ud, Req(kEnetReqLines), &result, int32(sizeof result)) && lines) *lines = result;
    return ibsta;
}

int32 egln(int32 ud, int32 pad, int32 sad, int16 *listen) {
    if (pad < 0 || pad > 0x7F || !FitsByte(sad)) return BadArg();
    EnetRequestBlock r = Req(kEnetReqLn);
    r.arg = uint8(pad | (sad ? kEnetCfgSecondary : 0));
    r.word2 = uint16(sad << 8);
    be16 result;
    if (Results(ud, r, &result, int32(sizeof result)) && listen) *listen = result;
    return ibsta;
}

int32 egconfig(int32 ud, int32 option, int32 value) {
    if (!FitsByte(option) || !FitsByte(value)) return BadArg();
    switch (option) {
    case 4: case 7: case 8: case 9: case 12: case 13: case 14: case 16: case 18: case 27: case 34:
        value = value != 0;
        break;
    default: break;
    }
    EnetRequestBlock r = Req(kEnetReqConfig);
    r.arg = uint8(option);
    r.word2 = uint16(value << 8);  // byte 2: the value
    const int32 index = EnetRequest(ud, r);
    if (option == kGPIBOptTimeout) TookTimeout(index, value);
    return ibsta;
}

int32 egask(int32 ud, int32 option, int32 *value) {
    const bool asked = (option >= 1 && option <= 5) || (option >= 7 && option <= 20) || option == 23 ||
                       option == 25 || option == 28 || option == 32 || option == 33;
    if (!asked) {
        const bool unsupported = option == 21 || option == 31 || (option >= 513 && option <= 526);
        return EnetError(unsupported ? kGPIBErrNotSupported : kGPIBErrArg);
    }
    EnetRequestBlock r = Req(kEnetReqAsk);
    r.arg = uint8(option);
    if (EnetRequest(ud, r) >= 0 && !Failed() && value) *value = iberr;
    return ibsta;
}

// ---- The IEEE 488.2 calls ----

namespace {

int32 BoardPlain(int32 board, uint8 code) {
    EnetBoardRequest(board, Req(code));
    return ibsta;
}

// A request with a 16-bit address at bytes 2..3.
int32 BoardAddress(int32 board, uint8 code, int32 address) {
    EnetRequestBlock r = Req(code);
    r.word2 = uint16(address);
    EnetBoardRequest(board, r);
    return ibsta;
}

// A list of one address, as the single-address calls hand it on.
struct OneAddress {
    int16 list[2];
    explicit OneAddress(int32 address) : list{int16(uint16(address)), kGPIBNoAddr} {}
};

// A data read of count bytes on the board.
int32 BoardRead(int32 board, EnetRequestBlock r, void *buffer, int32 count) {
    if (BadTransfer(buffer, count)) return BadArg();
    const int32 index = EnetCheckBoard(board);
    if (index < 0) return Untransferred();
    ReadData(index, r, buffer, count);
    return ibsta;
}

}  // namespace

int32 egSendIFC(int32 board) {
    if (EnetCheckBoard(board) < 0) return ibsta;
    return egsic(board);
}
int32 egSendLLO(int32 board) { return BoardPlain(board, kEnetReqSendLLO); }
int32 egPassControl(int32 board, int32 address) { return BoardAddress(board, kEnetReqPassControl, address); }
int32 egReceiveSetup(int32 board, int32 address) { return BoardAddress(board, kEnetReqReceiveSetup, address); }

int32 egDevClear(int32 board, int32 address) { return egDevClearList(board, OneAddress(address).list); }
int32 egTrigger(int32 board, int32 address) { return egTriggerList(board, OneAddress(address).list); }

int32 egDevClearList(int32 board, const int16 *list) { return ListOp(board, kEnetReqDevClearList, list); }
int32 egEnableLocal(int32 board, const int16 *list) { return ListOp(board, kEnetReqEnableLocal, list); }
int32 egEnableRemote(int32 board, const int16 *list) { return ListOp(board, kEnetReqEnableRemote, list); }
int32 egPPollUnconfig(int32 board, const int16 *list) { return ListOp(board, kEnetReqPPollUnconfig, list); }
int32 egResetSys(int32 board, const int16 *list) { return ListOp(board, kEnetReqResetSys, list); }
int32 egSendSetup(int32 board, const int16 *list) { return ListOp(board, kEnetReqSendSetup, list); }
int32 egSetRWLS(int32 board, const int16 *list) { return ListOp(board, kEnetReqSetRWLS, list); }
int32 egTriggerList(int32 board, const int16 *list) { return ListOp(board, kEnetReqTriggerList, list); }

int32 egReadStatusByte(int32 board, int32 address, int16 *result) {
    int16 byte = 0;
    egAllSpoll(board, OneAddress(address).list, &byte);
    if (result && !Failed()) *result = byte;
    return ibsta;
}

int32 egPPoll(int32 board, int16 *result) {
    if (EnetCheckBoard(board) < 0) return ibsta;
    uint8 byte = 0;
    egrpp(board, &byte);
    if (result && !Failed()) *result = byte;
    return ibsta;
}

int32 egTestSRQ(int32 board, int16 *result) {
    egwait(board, 0);
    if (result && !Failed()) *result = (ibsta & kGPIBStaSrqi) ? 1 : 0;
    return ibsta;
}

int32 egWaitSRQ(int32 board, int16 *result) {
    if (EnetCheckBoard(board) < 0) return ibsta;
    egwait(board, kGPIBStaSrqi | kGPIBStaTimo);
    if (result && !Failed()) *result = (ibsta & kGPIBStaSrqi) ? 1 : 0;
    return ibsta;
}

// ibcnt: FindRQS the place in the list of the device found, AllSpoll the
// devices polled, FindLstn the listeners found.
int32 egFindRQS(int32 board, const int16 *list, int16 *result) {
    const int32 length = std::max(ListLength(list), 0);
    return ResultListOp(board, Req(kEnetReqFindRQS), list, result, 1, length);
}

int32 egAllSpoll(int32 board, const int16 *list, int16 *results) {
    const int32 length = std::max(ListLength(list), 0);
    return ResultListOp(board, Req(kEnetReqAllSpoll), list, results, length, length);
}

int32 egTestSys(int32 board, const int16 *list, int16 *results) {
    const int32 length = std::max(ListLength(list), 0);
    return ResultListOp(board, Req(kEnetReqTestSys), list, results, length, length);
}

int32 egFindLstn(int32 board, const int16 *padList, int16 *results, int32 limit) {
    EnetRequestBlock r = Req(kEnetReqFindLstn);
    r.count = uint32(uint16(limit)) << 16;  // bytes 4..5: the limit
    return ResultListOp(board, r, padList, results, uint16(limit), uint16(limit));
}

int32 egSend(int32 board, int32 address, const void *buffer, int32 count, int32 endMode) {
    return egSendList(board, OneAddress(address).list, buffer, count, endMode);
}

int32 egSendCmds(int32 board, const void *buffer, int32 count) {
    if (EnetCheckBoard(board) < 0) return Untransferred();
    return egcmd(board, buffer, count);
}

int32 egSendDataBytes(int32 board, const void *buffer, int32 count, int32 endMode) {
    if (BadTransfer(buffer, count)) return BadArg();
    const int32 index = EnetCheckBoard(board);
    if (index < 0) return Untransferred();
    EnetRequestBlock r = Req(kEnetReqSendDataBytes);
    r.word2 = uint16(endMode);
    return WriteData(index, r, buffer, count);
}

int32 egSendList(int32 board, const int16 *list, const void *buffer, int32 count, int32 endMode) {
    const int32 length = ListLength(list);
    if (length < 0 || BadTransfer(buffer, count)) return BadArg();
    EnetRequestBlock r = Req(kEnetReqSendList);
    r.word2 = uint16(endMode);
    r.count = uint32(count);
    r.word10 = uint16(length * 2);
    const int32 index = EnetBoardRequest(board, r);
    if (index < 0 || Failed()) {
        ClampCount(0);
        return ibsta;
    }
    if (!SendList(index, ListWords(list, length)) || EnetReadReply(index) < 0) return ibsta;
    return SendData(index, buffer, count);
}

int32 egRcvRespMsg(int32 board, void *buffer, int32 count, int32 termination) {
    EnetRequestBlock r = Req(kEnetReqRcvRespMsg);
    r.word2 = uint16(termination);
    return BoardRead(board, r, buffer, count);
}

int32 egReceive(int32 board, int32 address, void *buffer, int32 count, int32 termination) {
    EnetRequestBlock r = Req(kEnetReqReceive);
    r.word2 = uint16(termination);
    r.word10 = uint16(address);
    return BoardRead(board, r, buffer, count);
}

int32 egPPollConfig(int32 board, int32 address, int32 dataLine, int32 lineSense) {
    EnetRequestBlock r = Req(kEnetReqPPollConfig);
    r.word2 = uint16(address);
    r.count = uint32(uint16(dataLine)) << 16 | uint16(lineSense);  // bytes 4..5 and 6..7
    EnetBoardRequest(board, r);
    return ibsta;
}
