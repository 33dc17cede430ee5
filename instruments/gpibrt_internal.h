// The GPIB run-time routines' records: a board's unit with its cached
// settings and device descriptors, kept behind the engine's unit-access
// lock. Shared by instruments/gpibrt*.cpp and their tests.
#pragma once

#include <atomic>

#include "exec/execsys.h"
#include "instruments/gpib.h"
#include "instruments/gpibrt.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

// A cached device descriptor.
struct GPIBDevEntry {
    int32 ud;              // -1 free
    uint16 address;        // 0xFFFF free
    int16 eos;
    int16 eot;
    int16 timeoutCode;
    int64 stamp;           // least recently used: the smallest
    int32 readdressing;    // the readdressing value last given to the device
};

// A board's record: the unit-access lock (made with a five-level wait
// queue, no execution system and its own mutex), then the board's state.
struct GPIBUnit {
    UnitAccessRec access;
    int32 board;
    int32 boardUd;           // -1 while the board is not open
    uint16 boardAddress;     // as last set
    int16 boardEos;
    int16 boardEot;
    int16 boardTimeoutCode;
    int16 wasSystemController;  // held system control when opened, or after "rsc" 1
    int32 readdressing;      // 16 at creation, then bit 4 of the initialisation flags
    int32 controllerInit;    // interface clear sent (or not needed)
    int32 assertREN;
    int32 devicesInUse;      // entries used so far (at most kGPIBDevEntries)
    int32 lastDevice;        // the entry GetGPIBDevDescriptor gave last, -1 none
    GPIBDevEntry devices[kGPIBDevEntries];
    int64 lruCounter;
    int32 pendingUd;         // the asynchronous transfer's descriptor, -1 none
    int32 pendingOwnLength;  // a write's string length; a read's string length before it
    int32 pendingLength;     // bytes written (terminators included) or asked for
    int32 asyncAllowed;      // cleared for good when the interface cannot do them
    UHandle pendingData;     // the pinned string of the pending transfer, or null
};
static_assert(offsetof(GPIBUnit, board) == sizeof(UnitAccessRec), "the unit's own bytes follow the lock");

// The default time-out code (SetGPIBTimeout).
extern std::atomic<int32> gGPIBDefaultTimeoutCode;

// The units by board index (instruments/gpibrt_units.cpp), read without a
// lock.
extern std::atomic<GPIBUnit *> gGPIBUnits[kGPIBMaxBoards];

// The unit registered for the board, without making one; null when none is
// (or the index is outside 0..999).
GPIBUnit *GPIBUnitAt(int32 board);
// GetGPIBUnit, with the unit that is there already found in place.
inline GPIBUnit *GPIBUnitFast(int32 board) {
    if (board >= 0 && board < kGPIBMaxBoards)
        if (GPIBUnit *u = gGPIBUnits[board].load(std::memory_order_acquire)) return u;
    return GetGPIBUnit(board);
}
// The time-out code for a call's time-out in ms: -1 the default, the
// shortest code of at least ms, 0 (no limit) for 0, for ms above 1000000 and
// for other negative values.
int32 GPIBTimeoutCode(int32 ms);

// GetGPIBDevDescriptor, with the device it gave last found in place when
// nothing about it has to change: a loop of calls on one device costs a few
// compares each.
inline int32 GPIBDevFast(int32 board, int16 address, int32 timeout, int32 eot, int32 eos, GPIBUnit *u) {
    if (u && u->lastDevice >= 0 && u->boardUd >= 0 && timeout == -1) {
        GPIBDevEntry &e = u->devices[u->lastDevice];
        if (e.ud >= 0 && e.address == uint16(address) && e.readdressing == u->readdressing &&
            (eot < 0 || e.eot == eot) && (eos < 0 || e.eos == eos) &&
            e.timeoutCode == gGPIBDefaultTimeoutCode.load(std::memory_order_relaxed)) {
            e.stamp = u->lruCounter++;
            return e.ud;
        }
    }
    return GetGPIBDevDescriptor(board, address, timeout, eot, eos, u);
}
// The default time-out in milliseconds.
int32 GPIBDefaultTimeoutMs(void);
// Stops the unit's pending asynchronous transfer, if any, and lets go of its
// string as a stopped transfer ends (gGPIBMutex held).
void GPIBStopPending(GPIBUnit *unit);
// Makes the next use read the preferences "GPIBCloseBoard" and "syncVisa"
// again (they are read once per process otherwise). For tests.
void GPIBForgetSettings(void);

// ---- What the routines share ----

// A string's length, kept within its handle (never negative).
inline int32 GPIBStringLength(UHandle h) {
    const int32 room = DSGetHandleSize(h) - int32(sizeof(int32));
    const int32 cnt = reinterpret_cast<LStr *>(*h)->cnt;
    if (room <= 0 || cnt <= 0) return 0;
    return cnt < room ? cnt : room;
}
inline uint8 *GPIBStringBytes(UHandle h) { return reinterpret_cast<LStr *>(*h)->str; }
inline void GPIBSetStringLength(UHandle h, int32 n) { reinterpret_cast<LStr *>(*h)->cnt = n; }

// Sets the record's status word and error code (err when the status has
// the error bit, else 0) and the status array (may be null).
// Returns: mgNoErr; the array's resize error.
inline MgErr GPIBReport(GPIBCallRec *rec, int32 status, int32 err, UHandle statusArray) {
    rec->status = int16(status);
    rec->err = (status & kGPIBStaErr) ? err : 0;
    return statusArray ? SetGPIBStatusArray(statusArray, status) : mgNoErr;
}

// The start of a routine: gGPIBMutex held for the routine's scope, the
// not-done flag (and, when clearErr, the error code) cleared, the board's
// unit fetched (null when the board has none).
struct GPIBRoutineCall {
    ThMutexGuard hold{gGPIBMutex};
    GPIBUnit *unit = nullptr;
    GPIBRoutineCall(int32 board, GPIBCallRec *rec, bool clearErr = true) {
        rec->notDone = 0;
        unit = GPIBUnitFast(board);
        if (unit && clearErr) rec->err = 0;
    }
};

// The deadline of an asynchronous operation timeout ms from now (-1: the
// default time-out): 0 for none, never 0 otherwise.
uint32 GPIBDeadlineFrom(int32 timeout);
// Whether the record's deadline is set and has passed.
bool GPIBDeadlinePassed(const GPIBCallRec *rec);
