// The GPIB run-time routines that talk to instruments (instruments/gpibrt.h):
// writes and reads, synchronous or started and polled, waits, status,
// trigger, clear, serial poll, the board commands and board
// initialisation, each reporting its status word in the call record and a
// status array.
#include <cstring>

#include "exec/execsys.h"
#include "instruments/gpib.h"
#include "instruments/gpibrt_internal.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

namespace {

constexpr int16 kBoard = kGPIBBoardAddr;

// What a transfer ended with: its status and error code, the bytes moved,
// and whether it was stopped.
struct Outcome {
    int32 status;
    int32 err;
    int32 count;
    bool stopped;
};

// The argument is evaluated before the body runs, so Now(ibwrt(...)) makes the driver call first
// and then reads the iberr and ibcnt it left. Use it directly on the call, since the next driver
// call replaces both globals.
Outcome Now(int32 status) { return Outcome{status, iberr, ibcnt, false}; }

// A later call of a pending transfer: polls it and, in phase 2 past the
// deadline or in phase 3, stops it. Returns false, with the not-done flag
// set, while it runs on.
bool Settle(GPIBCallRec *rec, int32 phase, int32 ud, Outcome *o) {
    *o = Now(ibwait(ud, 0));
    // Completion is tested before the deadline and the abort, so a transfer that has already
    // finished keeps its real result and is neither stopped nor marked as timed out.
    if (o->status & kGPIBStaCmpl) return true;
    const bool timedOut = phase == kGPIBPhasePoll && GPIBDeadlinePassed(rec);
    if (timedOut || phase == kGPIBPhaseAbort) {
        *o = Now(ibstop(ud) | (timedOut ? kGPIBStaTimo : 0));
        o->stopped = true;
    }
    // A stop that does not yet report completion leaves the transfer pending, with its string
    // still pinned, and the caller has to call again.
    if (o->status & kGPIBStaCmpl) return true;
    rec->notDone = 1;
    return false;
}

// The status an asynchronous transfer ends with: that of a last wait for
// its completion when the unit does them, with the transfer's own error,
// time-out and end bits, which the wait alone would not repeat.
int32 FinalStatus(GPIBUnit *u, int32 ud, const Outcome &o) {
    // The wait below replaces iberr, so callers report the error kept in o and not the global.
    if (!u->asyncAllowed) return o.status;
    return ibwait(ud, kGPIBStaCmpl) | (o.status & (kGPIBStaErr | kGPIBStaTimo | kGPIBStaEnd));
}

// Lets go of the pending transfer's string. Returns whether it is gone: it
// was disposed of while pinned and this was its end.
bool ForgetPending(GPIBUnit *u) {
    int32 freed = 0;
    if (u->pendingData) MMUnpinHandle(u->pendingData, &freed);
    // A pendingUd of -1 is what marks the unit as idle; GPIBStopPending and the later phases of a
    // write or read test it.
    u->pendingUd = -1;
    u->pendingData = nullptr;
    return freed != 0;
}

// Makes the transfer just started on ud pending: its string pinned, its
// descriptor and lengths kept, the deadline set. False when the string
// cannot be pinned: the transfer is stopped then.
bool MakePending(GPIBUnit *u, GPIBCallRec *rec, int32 ud, UHandle data, int32 own, int32 length, int32 timeout) {
    // The driver goes on using the string's bytes after the routine returns, so the handle must
    // stay pinned until ForgetPending. Nothing has been recorded yet at this point, so a failed
    // pin leaves the unit idle.
    if (data && MMPinHandle(data) != mgNoErr) {
        ibstop(ud);
        return false;
    }
    u->pendingUd = ud;
    u->pendingData = data;
    // For a write, own is the string's length without terminators and length is what was sent,
    // such as 5 and 7 with "\r\n" appended. A read passes -1 and the bytes asked for.
    u->pendingOwnLength = own;
    u->pendingLength = length;
    rec->deadline = GPIBDeadlineFrom(timeout);
    rec->notDone = 1;
    return true;
}

// How a write ends: the terminators it appended leave the string's handle.
void EndWrite(UHandle data, int32 own, int32 length, bool gone) {
    // The string's length word never counted the terminators, so shrinking the handle is enough: 5
    // characters plus "\r\n" go from 11 bytes back to 9, the 4-byte length word included. A string
    // that was disposed of must not be touched.
    if (data && !gone && length > own) DSSetHandleSize(data, int32(sizeof(int32)) + own);
}

// How a read ends: the string keeps the bytes read, as many as the driver
// reports but never more than were asked for or the string holds (have: its
// length, -1 when not known).
void EndRead(UHandle data, int32 asked, const Outcome &o, bool gone, int32 have = -1) {
    if (!data || gone) return;
    // After a system error ibcnt holds the error number and not a byte count, so it must not
    // become the string's length.
    int32 bytes = (o.status & kGPIBStaErr) && o.err == kGPIBErrSystem ? 0 : o.count;
    if (have < 0) have = GPIBStringLength(data);
    if (bytes > asked) bytes = asked;
    if (bytes > have) bytes = have;
    if (bytes < 0) bytes = 0;
    // The string is only ever shortened here. With 100 bytes asked for and 12 received, the handle
    // becomes 16 bytes and the length 12. A string that was longer than the request is cut to the
    // received bytes too.
    if (bytes < reinterpret_cast<LStr *>(*data)->cnt) {
        DSSetHandleSize(data, int32(sizeof(int32)) + bytes);
        GPIBSetStringLength(data, bytes);
    }
}

// A later call that finds no transfer pending (an abort stopped it meanwhile).
MgErr ReportNothingPending(GPIBCallRec *rec, UHandle statusArray) {
    return GPIBReport(rec, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrAborted, statusArray);
}

// The terminators a write mode appends, and how many.
const char *Terminators(int32 mode, int32 *n) {
    // Modes 4 to 6 append the same characters as 1 to 3; the two groups differ in EOI, which
    // TradGPIBWrite derives from the mode. The other modes append nothing.
    switch (mode) {
        case 1: case 4: *n = 1; return "\r";
        case 2: case 5: *n = 1; return "\n";
        case 3: case 6: *n = 2; return "\r\n";
        default: *n = 0; return "";
    }
}

// The EOS setting of a read mode.
int32 ReadEos(int32 mode) {
    // The low byte is the character that ends the read, and modes 1 and 2 are short forms for CR
    // and LF. Any other non-zero mode is the character itself: 44, a comma, gives 0x142C. The mask
    // keeps a large or negative mode out of the upper bits.
    switch (mode) {
        case 0: return 0;
        case 1: return 0x140D;
        case 2: return 0x140A;
        default: return 0x1400 | (mode & 0xFF);
    }
}

// The board descriptor for a routine of this file (no address, no EOT or
// EOS).
int32 Board(int32 board, GPIBUnit *u, int32 timeout, int32 takeControl = 1) {
    return GetGPIBBoardDescriptor(board, kBoard, timeout, -1, -1, u, takeControl);
}

// Sends interface clear when the board is controller and has not done so
// yet.
void InitController(GPIBUnit *u, int32 bd) {
    // The caller tests controllerInit, not this function. The calls here replace iberr and ibcnt,
    // so this has to run before the command whose result is reported.
    ibsic(bd);
    u->controllerInit = 1;
    if (u->assertREN) ibsre(bd, 1);
}

}  // namespace

// Turns a time-out into a tick value: -1 takes the default time-out, and a result of zero or less
// means no deadline, stored as 0. Because 0 has that meaning, a sum that wraps to exactly 0 is
// moved to 1, as when 256 ms are added to 0xFFFFFF00.
uint32 GPIBDeadlineFrom(int32 timeout) {
    const int32 ms = timeout == -1 ? GPIBDefaultTimeoutMs() : timeout;
    if (ms <= 0) return 0;
    const uint32 deadline = MilliSecs() + uint32(ms);
    return deadline ? deadline : 1;
}

// A deadline of 0 never passes. The ticks are compared through MillisecCmp because the deadline
// may have wrapped round; a plain >= would take such a small value for one already reached.
bool GPIBDeadlinePassed(const GPIBCallRec *rec) {
    return rec->deadline != 0 && MillisecCmp(MilliSecs(), rec->deadline) >= 0;
}

// Ends whatever transfer the unit has pending and puts its string in order, without reporting to a
// call record. If the routine that started it polls later, it finds nothing pending and reports
// kGPIBErrAborted. A null or idle unit is left alone.
void GPIBStopPending(GPIBUnit *u) {
    if (!u || u->pendingUd < 0) return;
    ThMutexGuard hold(gGPIBMutex);
    const int32 ud = u->pendingUd;
    // Braced initialisers are evaluated left to right, so ibstop runs before iberr and ibcnt are
    // read.
    const Outcome o{ibstop(ud), iberr, ibcnt, true};
    // The driver is waited for while the string is still pinned; unpinning comes afterwards in
    // ForgetPending.
    if (u->asyncAllowed) ibwait(ud, kGPIBStaCmpl);
    // Copied now because ForgetPending clears the unit's pointer, and the string still has to be
    // trimmed after it is unpinned.
    UHandle data = u->pendingData;
    const int32 own = u->pendingOwnLength, length = u->pendingLength;
    const bool read = own < 0;
    const bool gone = ForgetPending(u);
    if (read)
        EndRead(data, length, o, gone);
    else
        EndWrite(data, own, length, gone);
}

extern "C" {

// The synchronous and asynchronous phases start a write; the other phases poll or abort the one
// pending. Those later calls take the string, lengths and descriptor from the unit and the
// deadline from the record, so their str, address, mode and timeout arguments have no effect.
MgErr TradGPIBWrite(int32 board, int16 address, LStrHandle str, int32 timeout, int16 mode, UHandle statusArray,
                    GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    UHandle data = reinterpret_cast<UHandle>(str);
    int32 phase = rec->phase;
    int32 ud = -1, own = 0, length = 0;
    bool async = phase != kGPIBPhaseSync;
    Outcome o{};
    if (phase == kGPIBPhaseSync || phase == kGPIBPhaseAsync) {
        if (u->pendingUd >= 0) GPIBStopPending(u);  // left behind by a run that stopped without its last call
        // A unit that has once refused asynchronous transfers writes synchronously even when asked
        // to start one, and the write is then reported as done in this same call.
        if (!u->asyncAllowed) phase = kGPIBPhaseSync;
        async = phase == kGPIBPhaseAsync;
        int32 n = 0;
        const char *terms = Terminators(mode, &n);
        if (data) {
            own = GPIBStringLength(data);
            if (n) {
                // Only the handle grows; the length word keeps its value, so the terminators lie
                // behind the string's official end until EndWrite drops them.
                if (MgErr err = DSSetHandleSize(data, int32(sizeof(int32)) + own + n)) return err;
                memcpy(GPIBStringBytes(data) + own, terms, size_t(n));
            }
            length = own + n;
        }
        // EOI accompanies the last byte in modes up to 3. Mode 3 thus sends "\r\n" with EOI, and
        // mode 6 sends "\r\n" without it.
        const int32 eot = mode <= 3 ? 1 : 0;
        ud = address == kBoard ? GetGPIBBoardDescriptor(board, kBoard, timeout, eot, -1, u, 1)
                               : GPIBDevFast(board, address, timeout, eot, -1, u);
        if (ud < 0) {
            EndWrite(data, own, length, false);
            return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
        }
        // With nothing to send, no write is issued; a wait with an empty mask just fetches the
        // descriptor's present status to report.
        if (!data || length == 0) {
            o = Now(ibwait(ud, 0));
        } else if (phase == kGPIBPhaseSync) {
            o = Now(ibwrt(ud, GPIBStringBytes(data), length));
        } else {
            o = Now(ibwrta(ud, GPIBStringBytes(data), length));
            if ((o.status & kGPIBStaErr) && (o.err == kGPIBErrArg || o.err == kGPIBErrNotSupported)) {
                // The interface cannot write without waiting: this unit
                // writes and waits from now on.
                u->asyncAllowed = 0;
                async = false;
                o = Now(ibwrt(ud, GPIBStringBytes(data), length));
            } else if (!(o.status & kGPIBStaCmpl)) {
                // The terminators stay in the handle while the write is pending, because the
                // driver still has to send them. EndWrite removes them in the call that finds the
                // write finished.
                if (MakePending(u, rec, ud, data, own, length, timeout)) return mgNoErr;
                o = Outcome{kGPIBStaErr | kGPIBStaCmpl, kGPIBErrAborted, 0, true};
            }
        }
    } else {
        ud = u->pendingUd;
        if (ud < 0) return ReportNothingPending(rec, statusArray);
        data = u->pendingData;
        own = u->pendingOwnLength;
        length = u->pendingLength;
        if (!Settle(rec, phase, ud, &o)) return mgNoErr;
    }
    // This may wait on the driver, so it comes before ForgetPending lets go of the string.
    const int32 status = async ? FinalStatus(u, ud, o) : o.status;
    // A pin exists only when an earlier call made the transfer pending; a write that started and
    // ended in this call has none to drop.
    const bool gone = phase != kGPIBPhaseSync && phase != kGPIBPhaseAsync ? ForgetPending(u) : false;
    EndWrite(data, own, length, gone);
    return GPIBReport(rec, status, o.err, statusArray);
}

// Follows the same phases as TradGPIBWrite. The string is first made large enough for count bytes
// and is cut to what arrived when the read ends.
MgErr TradGPIBRead(int32 board, int16 address, LStrHandle str, int32 timeout, int16 mode, int32 count,
                   UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    UHandle data = reinterpret_cast<UHandle>(str);
    int32 phase = rec->phase;
    int32 ud = -1, asked = count, have = -1;
    bool async = phase != kGPIBPhaseSync;
    Outcome o{};
    if (phase == kGPIBPhaseSync || phase == kGPIBPhaseAsync) {
        // Checked before a pending transfer is stopped or a descriptor obtained, so a call without
        // a string changes neither.
        if (!data) return mgErrDevParam;
        if (u->pendingUd >= 0) GPIBStopPending(u);
        if (!u->asyncAllowed) phase = kGPIBPhaseSync;
        async = phase == kGPIBPhaseAsync;
        const int32 eos = ReadEos(mode);
        ud = address == kBoard ? GetGPIBBoardDescriptor(board, kBoard, timeout, -1, eos, u, 1)
                               : GPIBDevFast(board, address, timeout, -1, eos, u);
        if (ud < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
        have = GPIBStringLength(data);
        // Grows a short string to the full request and clears the new part. With 20 bytes held and
        // 100 asked for, the handle becomes 104 bytes, bytes 20 to 99 are zeroed and the length is
        // 100. A longer string is left alone until EndRead.
        if (have < count) {
            if (MgErr err = DSSetHandleSize(data, int32(sizeof(int32)) + count)) return err;
            memset(GPIBStringBytes(data) + have, 0, size_t(count - have));
            GPIBSetStringLength(data, count);
            have = count;
        }
        // No read is issued for a count of zero or less, and with asked at 0 EndRead leaves the
        // string empty.
        if (count <= 0) {
            asked = 0;
            o = Now(ibwait(ud, 0));
        } else if (phase == kGPIBPhaseSync) {
            o = Now(ibrd(ud, GPIBStringBytes(data), count));
        } else {
            o = Now(ibrda(ud, GPIBStringBytes(data), count));
            if ((o.status & kGPIBStaErr) && (o.err == kGPIBErrArg || o.err == kGPIBErrNotSupported)) {
                u->asyncAllowed = 0;
                async = false;
                o = Now(ibrd(ud, GPIBStringBytes(data), count));
            } else if (!(o.status & kGPIBStaCmpl)) {
                // A read's own length is marked negative: GPIBStopPending
                // tells a read from a write by it.
                if (MakePending(u, rec, ud, data, -1, count, timeout)) return mgNoErr;
                // The count of 0 makes EndRead empty the string, so the zeroed buffer is not
                // handed back as data.
                o = Outcome{kGPIBStaErr | kGPIBStaCmpl, kGPIBErrAborted, 0, true};
            }
        }
    } else {
        ud = u->pendingUd;
        if (ud < 0) return ReportNothingPending(rec, statusArray);
        data = u->pendingData;
        // The limit is the one the read was started with; the count argument of a later call is
        // not used.
        asked = u->pendingLength;
        if (!Settle(rec, phase, ud, &o)) return mgNoErr;
    }
    const int32 status = async ? FinalStatus(u, ud, o) : o.status;
    const bool gone = phase != kGPIBPhaseSync && phase != kGPIBPhaseAsync ? ForgetPending(u) : false;
    // The starting call knows the string's length. A later call passes -1, so that EndRead
    // measures the string as it is now.
    EndRead(data, asked, o, gone, phase == kGPIBPhaseSync || phase == kGPIBPhaseAsync ? have : -1);
    return GPIBReport(rec, status, o.err, statusArray);
}

// Samples the state once per call and does not block for an event. If no bit of the mask is set,
// it sets the not-done flag and returns, even in the synchronous phase, so the caller has to keep
// polling.
MgErr TradGPIBWait(int32 board, int16 address, int16 *spoll, int32 timeout, UHandle maskArray,
                   UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec, false);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const int32 phase = rec->phase;
    const bool first = phase == kGPIBPhaseSync || phase == kGPIBPhaseAsync;
    int32 mask, bd, dev = -1;
    if (first) {
        // The mask array takes precedence over the record's mask. The cast to uint16 stops sign
        // extension: a stored -32768 becomes 0x8000 and not 0xFFFF8000.
        mask = maskArray ? GPIBStatusArrayToMask(maskArray) : uint16(rec->waitMask);
        // A device is needed only to find out who requests service. Otherwise dev stays -1 and the
        // board alone is watched.
        if ((mask & kGPIBStaRqs) && address != kBoard) dev = GetGPIBDevDescriptor(board, address, 0, -1, -1, u);
        bd = Board(board, u, 0);
    } else {
        mask = uint16(rec->waitMask);
        bd = rec->waitBoard;
        dev = rec->waitDevice;
    }
    if (bd < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);

    int32 status = ibwait(bd, 0);
    int32 err = iberr;
    int16 polled = -1;
    if (dev >= 0) {
        status |= ibwait(dev, 0);
        // The device is polled only when its status or the board's shows a service request. Bit
        // 0x40 of the answer says that this device is the one asking: 0x50 is returned as 80,
        // while 0x10 leaves -1.
        if (status & (kGPIBStaRqs | kGPIBStaSrqi)) {
            uint8 byte = 0;
            status |= ibrsp(dev, &byte);
            if (byte & 0x40) {
                status |= kGPIBStaRqs;
                polled = byte;
            }
        }
        if (status & kGPIBStaErr) err = iberr;
    }
    if (spoll) *spoll = polled;

    // An empty mask is satisfied at once, which makes the call a plain status query.
    if (mask != 0 && !(status & mask)) {
        if (first) {
            rec->waitBoard = bd;
            rec->waitDevice = dev;
            rec->waitMask = int16(mask);
            // The time-out counts only if the mask asks for TIMO; without that bit the wait has no
            // deadline and goes on until an event or an abort.
            rec->deadline = (mask & kGPIBStaTimo) ? GPIBDeadlineFrom(timeout) : 0;
        }
        // Past the deadline, TIMO is added and the wait is reported as done. An abort passes both
        // branches and reports the status as sampled.
        if (phase == kGPIBPhasePoll && GPIBDeadlinePassed(rec)) {
            status |= kGPIBStaTimo;
        } else if (phase != kGPIBPhaseAbort) {
            rec->notDone = 1;
            return mgNoErr;
        }
    }
    // DTAS and DCAS stay set in the driver until a wait names them, so the ones being reported are
    // waited for once more; otherwise the next wait would see the same event again. The status and
    // error to report were saved beforehand.
    const int32 acknowledge = status & mask & (kGPIBStaDtas | kGPIBStaDcas);
    if (acknowledge) ibwait(bd, acknowledge);
    return GPIBReport(rec, status, err, statusArray);
}

MgErr TradGPIBStatus(int32 board, UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const int32 bd = Board(board, u, 0);
    if (bd < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    // Taken before ibwait, which would replace both globals. They go into statusError and count
    // while err is set to 0, which is why this routine fills the record itself and does not use
    // GPIBReport.
    rec->statusError = int16(iberr);
    rec->count = ibcnt;
    const int32 status = ibwait(bd, 0);
    rec->status = int16(status);
    rec->err = 0;
    return SetGPIBStatusArray(statusArray, status);
}

MgErr TradGPIBTrg(int32 board, int16 address, UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    if (address == kBoard) return GPIBReport(rec, kGPIBStaErr, kGPIBErrCodeNoAddress, statusArray);
    const int32 dev = GetGPIBDevDescriptor(board, address, -1, -1, -1, u);
    if (dev < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    const int32 status = ibtrg(dev);
    return GPIBReport(rec, status, iberr, statusArray);
}

MgErr TradGPIBClr(int32 board, int16 address, UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const int32 ud = address == kBoard ? Board(board, u, -1) : GetGPIBDevDescriptor(board, address, -1, -1, -1, u);
    if (ud < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    const int32 status = ibclr(ud);
    return GPIBReport(rec, status, iberr, statusArray);
}

MgErr TradGPIBSPoll(int32 board, int16 address, int16 *response, UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    // Set first, so that -1 remains on each later way out without a response from the device.
    if (response) *response = -1;
    if (address == kBoard) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    const int32 dev = GetGPIBDevDescriptor(board, address, -1, -1, -1, u);
    if (dev < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    uint8 byte = 0;
    int32 status = ibrsp(dev, &byte);
    const int32 err = iberr;
    // Bit 0x40 of the response is the device's request for service and is repeated as RQS in the
    // status: a byte of 0x41 gives a response of 65 with RQS added.
    if (!(status & kGPIBStaErr)) {
        if (response) *response = byte;
        if (byte & 0x40) status |= kGPIBStaRqs;
    }
    return GPIBReport(rec, status, err, statusArray);
}

MgErr TradGPIBMisc(int32 board, int32 command, int16 address, const uint8 *cmd, LStrHandle rpp,
                   UHandle statusArray, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const bool sic = command == kGPIBMiscSic;
    // Interface clear is what makes the board controller-in-charge, so for that command the board
    // is opened without taking control first, and the automatic clear below is skipped.
    const int32 bd = Board(board, u, 0, !sic);
    if (bd >= 0 && !sic && !u->controllerInit) InitController(u, bd);
    if (bd < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
    // Read as unsigned, so a stored -1 reaches the driver as 65535.
    const int32 value = uint16(rec->value);
    // A device descriptor with no time limit, for the commands that take
    // one; -1 when none can be had.
    auto device = [&] { return GetGPIBDevDescriptor(board, address, 0, -1, -1, u); };
    static const uint8 kLocalLockout = 0x11, kUnconfigure = 0x15;
    int32 status;
    switch (command) {
        case kGPIBMiscCac: status = ibcac(bd, value); break;
        case kGPIBMiscCmd: status = ibcmd(bd, cmd, rec->count); break;
        case kGPIBMiscDma: status = ibdma(bd, value); break;
        case kGPIBMiscGts: status = ibgts(bd, value); break;
        case kGPIBMiscIst: status = ibist(bd, value); break;
        case kGPIBMiscLlo: status = ibcmd(bd, &kLocalLockout, 1); break;
        case kGPIBMiscLoc:
        case kGPIBMiscPct:
        case kGPIBMiscPpc: {
            int32 ud = bd;
            // Local and parallel poll configure act on the board itself when given its address.
            // Pass control goes through a device descriptor whatever the address, as control is
            // handed to another device.
            if (address != kBoard || command == kGPIBMiscPct) {
                ud = device();
                if (ud < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
            }
            status = command == kGPIBMiscLoc ? ibloc(ud) : command == kGPIBMiscPct ? ibpct(ud) : ibppc(ud, value);
            break;
        }
        case kGPIBMiscOff:
            if (address == kBoard) {
                status = ibonl(bd, 0);
                // The descriptor is no longer usable once the board is offline; clearing it keeps
                // a later call from picking it up again.
                u->boardUd = -1;
            } else {
                if (device() < 0) return GPIBReport(rec, kGPIBStaErr, 0, statusArray);
                CloseGPIBDevice(board, u, address);
                status = ibsta;
            }
            break;
        case kGPIBMiscPpu: status = ibcmd(bd, &kUnconfigure, 1); break;
        case kGPIBMiscRpp: {
            if (!rpp) return GPIBReport(rec, kGPIBStaErr, kGPIBErrCodeNoHandle, statusArray);
            UHandle h = reinterpret_cast<UHandle>(rpp);
            // The string is sized to its one byte before the poll, so running out of memory is
            // found before anything happens on the bus.
            if (MgErr err = DSSetHandleSize(h, int32(sizeof(int32)) + 1)) return err;
            GPIBSetStringLength(h, 1);
            uint8 byte = 0;
            status = ibrpp(bd, &byte);
            GPIBStringBytes(h)[0] = byte;
            break;
        }
        case kGPIBMiscRsc:
            status = ibrsc(bd, value);
            u->wasSystemController = value != 0;
            // Taking the system controller role (non-zero value) clears the flag, so the next
            // command sends interface clear first. Giving the role up sets it, so none is sent.
            u->controllerInit = value == 0;
            break;
        case kGPIBMiscRsv: status = ibrsv(bd, value); break;
        case kGPIBMiscSic: {
            status = ibsic(bd);
            // ibsre below would replace iberr, so the error of the clear is saved and reported
            // from here, not at the common exit.
            const int32 err = iberr;
            u->controllerInit = 1;
            if (u->assertREN) ibsre(bd, 1);
            return GPIBReport(rec, status, err, statusArray);
        }
        case kGPIBMiscSre: status = ibsre(bd, value); break;
        default: return GPIBReport(rec, kGPIBStaErr, kGPIBErrCodeBadCommand, statusArray);
    }
    return GPIBReport(rec, status, iberr, statusArray);
}

// Failures show only in the call record: the routine returns mgNoErr even when no board descriptor
// can be had, and it has no status array to fill.
MgErr TradGPIBInit(int32 board, int16 boardAddress, int32 flags, GPIBCallRec *rec) {
    GPIBRoutineCall call(board, rec);
    GPIBUnit *u = call.unit;
    if (!u) return mgErrMemFull;
    const bool sysCtrl = (flags & kGPIBInitSysCtrl) != 0;
    const int32 bd = GetGPIBBoardDescriptor(board, boardAddress, -1, -1, -1, u, sysCtrl);
    if (bd < 0) {
        GPIBReport(rec, kGPIBStaErr, 0, nullptr);
        return mgNoErr;
    }
    u->readdressing = flags & kGPIBInitReaddressing;
    ibconfig(bd, kGPIBOptReaddressing, u->readdressing ? 1 : 0);
    int32 status, err;
    if (sysCtrl) {
        status = ibrsc(bd, 1);
        // Saved here because the calls that follow replace iberr; the routine reports the result
        // of ibrsc and not that of the later set-up calls.
        err = iberr;
        if (!u->controllerInit) {
            ibsic(bd);
            u->controllerInit = 1;
        }
        // Kept in the unit because InitController and the interface clear command consult it later
        // to enable remote again.
        u->assertREN = (flags & kGPIBInitAssertREN) != 0;
        if (u->assertREN) ibsre(bd, 1);
    } else {
        status = ibrsc(bd, 0);
        err = iberr;
        // Marking the clear as done keeps a board that is not system controller from sending it
        // ahead of a later command.
        u->controllerInit = 1;
    }
    ibist(bd, (flags & kGPIBInitIST) ? 1 : 0);
    // The flag is inverted: DMA is on unless kGPIBInitNoDMA is given.
    ibdma(bd, (flags & kGPIBInitNoDMA) ? 0 : 1);
    GPIBReport(rec, status, err, nullptr);
    return mgNoErr;
}

}  // extern "C"
