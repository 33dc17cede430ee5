// The IEEE 488.2 run-time routines (instruments/gpib4882.h): the selector
// entry with the sizing of its address lists, result lists and strings
// around each call, and the SRQ wait polled through its phases.
#include "instruments/gpib4882.h"

#include <climits>

#include "instruments/gpib.h"
#include "instruments/gpibrt_internal.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kHeader = int32(sizeof(int32));
constexpr int32 kWord = int32(sizeof(int16));

// A list that names no device: the end alone.
const int16 kNoDevices[1] = {kGPIBNoAddr};

// ---- Lists of int16 words: {int32 count, int16 words} ----

int16 *Words(UHandle h) { return reinterpret_cast<int16 *>(*h + kHeader); }
void SetCount(UHandle h, int32 n) { *reinterpret_cast<int32 *>(*h) = n; }

// The list's count, kept within its handle.
int32 ListCount(UHandle h) {
    const int32 size = DSGetHandleSize(h);
    if (size < kHeader) return 0;
    const int32 count = *reinterpret_cast<int32 *>(*h);
    const int32 room = (size - kHeader) / kWord;
    return count < 0 ? 0 : count < room ? count : room;
}

// Sizes the list for n words with the count n, clearing the words added.
// Returns: mgNoErr; mgErrMemFull when n words do not fit a handle or
// memory is full (h unchanged).
MgErr SizeList(UHandle h, int64 n) {
    const int64 bytes = kHeader + n * kWord;
    if (n < 0 || bytes > INT32_MAX) return mgErrMemFull;
    if (MgErr err = DSSetHSzClr(h, int32(bytes))) return err;
    SetCount(h, int32(n));
    return mgNoErr;
}

// The record's address list made ready for one call: one word longer, that
// word the list's end behind its n addresses; put back to its n addresses
// when the guard goes, whatever became of the call.
class EndedList {
public:
    EndedList() = default;
    EndedList(const EndedList &) = delete;
    EndedList &operator=(const EndedList &) = delete;
    ~EndedList() {
        if (fList) SizeList(fList, fCount);  // shrinking never fails
    }
    MgErr Open(UHandle list) {
        const int32 n = ListCount(list);
        const int64 bytes = kHeader + (int64(n) + 1) * kWord;
        if (bytes > INT32_MAX) return mgErrMemFull;
        if (MgErr err = DSSetHandleSize(list, int32(bytes))) return err;
        fList = list;
        fCount = n;
        Words(list)[n] = kGPIBNoAddr;
        return mgNoErr;
    }
    // Valid until the list's handle is resized.
    const int16 *words() const { return Words(fList); }
    int32 count() const { return fCount; }

private:
    UHandle fList = nullptr;
    int32 fCount = 0;
};

// What a transfer or search moved: ibcnt within 0..limit, or 0 when a
// system call failed (ibcnt then holds its error number).
int32 Moved(int32 status, int32 limit) {
    if ((status & kGPIBStaErr) && iberr == kGPIBErrSystem) return 0;
    return ibcnt < 0 ? 0 : ibcnt < limit ? ibcnt : limit;
}

// The list calls that take nothing else.
typedef int32 (*ListCall)(int32 board, const int16 *list);
ListCall PlainListCall(int32 selector) {
    switch (selector) {
    case kGPIB4882DevClearList: return DevClearList;
    case kGPIB4882EnableLocal: return EnableLocal;
    case kGPIB4882EnableRemote: return EnableRemote;
    case kGPIB4882PPollUnconfig: return PPollUnconfig;
    case kGPIB4882ResetSys: return ResetSys;
    case kGPIB4882SendSetup: return SendSetup;
    case kGPIB4882SetRWLS: return SetRWLS;
    case kGPIB4882TriggerList: return TriggerList;
    default: return nullptr;
    }
}

// Interface clear with remote enabled, once per unit.
void InitController(int32 board, GPIBUnit *u) {
    SendIFC(board);
    EnableRemote(board, kNoDevices);
    u->controllerInit = 1;
}

}  // namespace

extern "C" {

MgErr GPIB4882(int32 board, UHandle statusArray, int32 selector, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const bool sendIFC = selector == kGPIB4882SendIFC;
    // The board runs every call with the default time-out.
    if (u->boardUd < 0 || u->boardTimeoutCode != gGPIBDefaultTimeoutCode.load(std::memory_order_relaxed))
        GetGPIBBoardDescriptor(board, kGPIBBoardAddr, -1, -1, -1, u, !sendIFC);
    if (!sendIFC && !u->controllerInit) InitController(board, u);

    const UHandle list = rec->addressList.get();
    const UHandle results = rec->resultList.get();
    const UHandle data = rec->dataString.get();
    const int16 address = rec->address;
    const int16 mode = rec->mode;
    EndedList ended;
    int32 status = 0;
    int16 result = 0;
    if (ListCall plain = PlainListCall(selector)) {
        if (!list && selector == kGPIB4882EnableRemote) {
            status = EnableRemote(board, kNoDevices);
        } else {
            if (!list) return mgErrDevParam;
            if (MgErr err = ended.Open(list)) return err;
            status = plain(board, ended.words());
        }
        return GPIBReport(rec, status, iberr, statusArray);
    }
    switch (selector) {
    case kGPIB4882AllSpoll:
    case kGPIB4882TestSys: {
        if (!list || !results) return mgErrDevParam;
        if (MgErr err = ended.Open(list)) return err;
        const int32 n = ended.count();
        if (MgErr err = SizeList(results, int64(n) + 1)) return err;
        status = selector == kGPIB4882AllSpoll ? AllSpoll(board, ended.words(), Words(results))
                                               : TestSys(board, ended.words(), Words(results));
        const int32 err = iberr;
        rec->count = ibcnt;
        SizeList(results, n);
        return GPIBReport(rec, status, err, statusArray);
    }
    case kGPIB4882FindLstn: {
        if (!list || !results) return mgErrDevParam;
        if (MgErr err = ended.Open(list)) return err;
        const int64 room = int64(ended.count()) * kGPIBListenersPerPad;
        if (MgErr err = SizeList(results, room)) return err;
        // The back ends write as many listeners as the limit lets them:
        // never more than the result list holds.
        const int32 limit = int32(uint16(rec->limit)) < room ? int32(uint16(rec->limit)) : int32(room);
        status = FindLstn(board, ended.words(), Words(results), int16(limit));
        const int32 err = iberr;
        const int32 found = Moved(status, limit);
        if (found < room) SizeList(results, found);
        rec->count = found;
        return GPIBReport(rec, status, err, statusArray);
    }
    case kGPIB4882FindRQS:
        if (!list) return mgErrDevParam;
        if (MgErr err = ended.Open(list)) return err;
        status = FindRQS(board, ended.words(), &result);
        rec->count = ibcnt;
        rec->result = result;
        break;
    case kGPIB4882RcvRespMsg:
    case kGPIB4882Receive: {
        if (!data) return mgErrDevParam;
        const int32 want = rec->count < 0 ? 0 : rec->count;
        if (want > INT32_MAX - kHeader) return mgErrMemFull;
        if (MgErr err = DSSetHSzClr(data, kHeader + want)) return err;
        GPIBSetStringLength(data, want);
        status = selector == kGPIB4882Receive ? Receive(board, address, GPIBStringBytes(data), want, mode)
                                              : RcvRespMsg(board, GPIBStringBytes(data), want, mode);
        const int32 err = iberr;
        const int32 got = Moved(status, want);
        if (got < want) {
            DSSetHandleSize(data, kHeader + got);
            GPIBSetStringLength(data, got);
        }
        rec->count = got;
        return GPIBReport(rec, status, err, statusArray);
    }
    case kGPIB4882Send:
    case kGPIB4882SendCmds:
    case kGPIB4882SendDataBytes:
    case kGPIB4882SendList: {
        const bool toList = selector == kGPIB4882SendList;
        if (toList && !list) return mgErrDevParam;
        if (!data) return kGPIB4882ErrNoSendData;
        if (toList)
            if (MgErr err = ended.Open(list)) return err;
        const uint8 *bytes = GPIBStringBytes(data);
        const int32 n = GPIBStringLength(data);
        switch (selector) {
        case kGPIB4882Send: status = Send(board, address, bytes, n, mode); break;
        case kGPIB4882SendCmds: status = SendCmds(board, bytes, n); break;
        case kGPIB4882SendDataBytes: status = SendDataBytes(board, bytes, n, mode); break;
        default: status = SendList(board, ended.words(), bytes, n, mode); break;
        }
        rec->count = ibcnt;
        break;
    }
    case kGPIB4882DevClear: status = DevClear(board, address); break;
    case kGPIB4882PassControl: status = PassControl(board, address); break;
    case kGPIB4882ReceiveSetup: status = ReceiveSetup(board, address); break;
    case kGPIB4882Trigger: status = Trigger(board, address); break;
    case kGPIB4882PPollConfig: status = PPollConfig(board, address, mode, rec->limit); break;
    case kGPIB4882SendLLO: status = SendLLO(board); break;
    case kGPIB4882SendIFC:
        InitController(board, u);
        status = ibsta;
        break;
    case kGPIB4882PPoll:
    case kGPIB4882ReadStatusByte:
    case kGPIB4882TestSRQ:
    case kGPIB4882WaitSRQ:
        switch (selector) {
        case kGPIB4882PPoll: status = PPoll(board, &result); break;
        case kGPIB4882ReadStatusByte: status = ReadStatusByte(board, address, &result); break;
        case kGPIB4882TestSRQ: status = TestSRQ(board, &result); break;
        default: status = WaitSRQ(board, &result); break;
        }
        rec->result = result;
        break;
    default:  // 17, 35 and numbers that name no call
        return GPIBReport(rec, 0, 0, statusArray);
    }
    return GPIBReport(rec, status, iberr, statusArray);
}

MgErr GPIB4882WaitSRQ(int32 board, UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    if (!call.unit) return mgErrMemFull;
    int16 srq = 0;
    int32 status = TestSRQ(board, &srq);
    int32 err = iberr;
    rec->result = srq;
    bool done = (status & kGPIBStaErr) || srq != 0;
    if (!done) {
        switch (rec->phase) {
        case kGPIBPhaseAsync: rec->deadline = GPIBDeadlineFrom(-1); break;
        case kGPIBPhasePoll:
            if (GPIBDeadlinePassed(rec)) {
                status |= kGPIBStaErr | kGPIBStaTimo;
                err = kGPIBErrAborted;
                done = true;
            }
            break;
        case kGPIBPhaseAbort: done = true; break;
        case kGPIBPhaseSync:
            // A first call: a deadline left in the record by an earlier wait
            // is not this one's.
            rec->deadline = 0;
            break;
        default: break;
        }
    }
    if (!done) {
        rec->notDone = 1;
        return mgNoErr;
    }
    return GPIBReport(rec, status, err, statusArray);
}

}  // extern "C"
