// The GPIB run-time routines' records: a board's unit with its cached
// settings and device descriptors, kept behind the engine's unit-access
// lock. Shared by instruments/gpibrt*.cpp and their tests.
#pragma once

#include "instruments/gpibrt.h"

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
    GPIBDevEntry devices[kGPIBDevEntries];
    int64 lruCounter;
    int32 pendingUd;         // the asynchronous transfer's descriptor, -1 none
    int32 pendingOwnLength;  // a write's string length; a read's string length before it
    int32 pendingLength;     // bytes written (terminators included) or asked for
    int32 asyncAllowed;      // cleared for good when the interface cannot do them
    UHandle pendingData;     // the pinned string of the pending transfer, or null
};
static_assert(offsetof(GPIBUnit, board) == sizeof(UnitAccessRec), "the unit's own bytes follow the lock");

// The time limits of the time-out codes in milliseconds.
extern const int32 kGPIBTimeoutMs[18];

// The unit registered for the board, without making one; null when none is
// (or the index is outside 0..999).
GPIBUnit *GPIBUnitAt(int32 board);
// The time-out code for a call's time-out in ms: -1 the default, the
// shortest code of at least ms, 0 (no limit) for 0, for ms above 1000000 and
// for other negative values.
int32 GPIBTimeoutCode(int32 ms);
// The default time-out in milliseconds.
int32 GPIBDefaultTimeoutMs(void);
// Stops the unit's pending asynchronous transfer, if any, and lets go of its
// string as a stopped transfer ends (gGPIBMutex held).
void GPIBStopPending(GPIBUnit *unit);
// Makes the next use read the preferences "GPIBCloseBoard" and "syncVisa"
// again (they are read once per process otherwise). For tests.
void GPIBForgetSettings(void);
