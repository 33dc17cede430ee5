// The GPIB run-time routines that compiled VIs call through the run-time
// table: one record per board (GPIBUnit) that serialises the board between
// VIs and caches its board and device descriptors, and the writes, reads,
// waits, status, trigger, clear, serial poll, board commands and board
// initialisation, synchronous or started now and polled later without
// holding a thread. They run on execution threads, each under gGPIBMutex,
// over the board-level interface of instruments/gpib.h.
#pragma once

#include <cstddef>

#include "exec/unitaccess.h"
#include "platform/manager.h"

struct GPIBUnit;

// The record compiled code passes with each call and keeps between the
// calls of one operation: typed data of the running VI, native byte order,
// its handles in 4-byte slots.
struct GPIBCallRec {
    int32 err;               // out: GPIB error code (iberr, or a code named below), 0 without error
    int32 phase;             // in: kGPIBPhase...
    int32 notDone;           // out: 1 = call again
    uint32 deadline;         // MilliSecs at which an asynchronous operation times out; 0 = none
    int32 reserved;
    HandleSlot addressList;  // IEEE 488.2: address list in (int32 count + int16 address words)
    HandleSlot resultList;   // IEEE 488.2: result list (same form)
    HandleSlot dataString;   // IEEE 488.2: data string
    int32 count;             // TradGPIBStatus: byte count out; TradGPIBMisc: length of "cmd" bytes in
    int16 limit;             // IEEE 488.2: listener limit, line sense
    int16 address;           // IEEE 488.2: device address word
    int16 mode;              // IEEE 488.2: end or termination mode, data line
    int16 result;            // IEEE 488.2: result word out
    int16 status;            // out: the status word
    int16 waitMask;          // TradGPIBWait: the mask kept between calls
    union {
        int16 statusError;   // TradGPIBStatus: iberr out
        int32 value;         // TradGPIBMisc: value in (low 16 bits used)
    };
    int32 waitBoard;         // TradGPIBWait: board descriptor kept between calls
    int32 waitDevice;        // TradGPIBWait: device descriptor kept between calls
};
static_assert(offsetof(GPIBCallRec, err) == 0 && offsetof(GPIBCallRec, phase) == 4 &&
              offsetof(GPIBCallRec, notDone) == 8 && offsetof(GPIBCallRec, deadline) == 12 &&
              offsetof(GPIBCallRec, addressList) == 20 && offsetof(GPIBCallRec, resultList) == 24 &&
              offsetof(GPIBCallRec, dataString) == 28 && offsetof(GPIBCallRec, count) == 32 &&
              offsetof(GPIBCallRec, limit) == 36 && offsetof(GPIBCallRec, address) == 38 &&
              offsetof(GPIBCallRec, mode) == 40 && offsetof(GPIBCallRec, result) == 42 &&
              offsetof(GPIBCallRec, status) == 44 && offsetof(GPIBCallRec, waitMask) == 46 &&
              offsetof(GPIBCallRec, value) == 48 && offsetof(GPIBCallRec, statusError) == 48 &&
              offsetof(GPIBCallRec, waitBoard) == 52 && offsetof(GPIBCallRec, waitDevice) == 56 &&
              sizeof(GPIBCallRec) == 60,
              "the call record's layout is compiled code's");

// Phases of a call.
enum : int32 {
    kGPIBPhaseSync = 0,   // first call, synchronous
    kGPIBPhaseAsync = 1,  // first call, asynchronous wanted
    kGPIBPhasePoll = 2,   // a later call: is it done?
    kGPIBPhaseAbort = 3,  // a later call: the VI is stopping
};

// Address word: low byte the primary address 0..30, high byte 0x60 + the
// secondary address or 0; kGPIBBoardAddr (-1) names the board itself.
constexpr int16 kGPIBBoardAddr = -1;

// Number of board indices, and of device descriptors a unit caches.
constexpr int32 kGPIBMaxBoards = 1000;
constexpr int32 kGPIBDevEntries = 16;

// GPIB error codes these routines set of their own.
enum : int32 {
    kGPIBErrCodeNoAddress = 30,  // a trigger without an address
    kGPIBErrCodeBadCommand = 17, // a command index outside 0..15
    kGPIBErrCodeNoHandle = 38,   // "rpp" without a result handle
};

// The board commands of TradGPIBMisc by index, as ParseMiscString
// (instruments/gpibstr.h) reads their names "cac", "cmd", "dma", "gts",
// "ist", "llo", "loc", "off", "pct", "ppc", "ppu", "rpp", "rsc", "rsv", "sic"
// and "sre"; kGPIBMiscNone names none.
enum GPIBMiscCommand : int32 {
    kGPIBMiscCac, kGPIBMiscCmd, kGPIBMiscDma, kGPIBMiscGts, kGPIBMiscIst, kGPIBMiscLlo,
    kGPIBMiscLoc, kGPIBMiscOff, kGPIBMiscPct, kGPIBMiscPpc, kGPIBMiscPpu, kGPIBMiscRpp,
    kGPIBMiscRsc, kGPIBMiscRsv, kGPIBMiscSic, kGPIBMiscSre, kGPIBMiscNone
};

// Initialisation flags of TradGPIBInit.
enum : int32 {
    kGPIBInitSysCtrl = 0x1,
    kGPIBInitAssertREN = 0x2,
    kGPIBInitIST = 0x4,
    kGPIBInitNoDMA = 0x8,
    kGPIBInitReaddressing = 0x10,
};

extern "C" {

// Every routine below that takes a board index and a call record holds
// gGPIBMutex for its whole work, clears the record's not-done flag and (but
// for TradGPIBWait) its error code, and returns mgErrMemFull without
// touching anything else when the board has no unit (an index outside
// 0..999, or no memory for one). Each sets the record's status word and error
// code and, when a status array (a DS handle of {int32 count, 16 booleans})
// is given, the array; a failure to resize the array is the result. When no
// descriptor can be had the status is 0x8000 with error code 0 and the
// result is still mgNoErr. Time-outs are in milliseconds, -1 for the default
// (SetGPIBTimeout).
//
// An asynchronous read or write (phase 1) that does not end at once leaves
// the not-done flag set; the caller yields and calls again with phase 2 to
// poll, or 3 to stop it. Meanwhile the string's handle is pinned (see
// MMPinHandle): it neither moves nor goes until the transfer ends or is
// stopped.

// UnitAccess (exec/unitaccess.h) on the board's unit for qe, with operation
// kUnitWithdraw, kUnitAcquire or kUnitRelease; its result in *access. A
// release by the owner first stops a transfer it left pending.
// Returns: mgNoErr; mgErrMemFull, with *access kUnitGoOn, when the board has
// no unit.
MgErr GPIBUnitAccess(int32 board, int32 *access, QE *qe, int32 op);

// Writes the string data (may be null: nothing to write) to the device at
// address, or through the board for kGPIBBoardAddr. Mode 1 and 4 append CR,
// 2 and 5 LF, 3 and 6 CR LF behind the string's bytes for the write only
// (its count and, once the write ends, its size stay as they were); modes up
// to 3 send EOI with the last byte, higher ones do not.
// Returns: mgNoErr; the memory manager's error when the terminators find no
// room.
MgErr TradGPIBWrite(int32 board, int16 address, LStrHandle data, int32 timeout, int16 mode, UHandle statusArray,
                    GPIBCallRec *rec);
// Reads up to count bytes into the string data: the string first grows to
// count (new bytes cleared) and ends as long as what was read. Mode 0 ends
// the read on EOI only, 1 also on CR, 2 on LF, any other value on the byte
// mode & 0xFF. A count of 0 or less reads nothing and empties the string.
// Returns: mgNoErr; mgErrDevParam for a null handle (nothing reported); the
// memory manager's error when the string cannot grow.
MgErr TradGPIBRead(int32 board, int16 address, LStrHandle data, int32 timeout, int16 mode, int32 count,
                   UHandle statusArray, GPIBCallRec *rec);
// Waits until the status has one of the bits of mask (a status array; null:
// the mask kept in the record), at once for a mask of 0; a device's request
// for service (0x0800) is found by serial poll and its byte handed back in
// *spoll (-1 when none; spoll may be null). 0x4000 in the mask sets a
// deadline from the time-out (none for 0). Trigger and clear bits met are
// acknowledged. A first call is phase 0 or 1; phase 3 ends the wait as it
// stands.
MgErr TradGPIBWait(int32 board, int16 address, int16 *spoll, int32 timeout, UHandle mask, UHandle statusArray,
                   GPIBCallRec *rec);
// The board's status; rec->statusError and rec->count receive iberr and
// ibcnt as the last GPIB call left them.
MgErr TradGPIBStatus(int32 board, UHandle statusArray, GPIBCallRec *rec);
// Triggers the device (error code kGPIBErrCodeNoAddress for the board).
MgErr TradGPIBTrg(int32 board, int16 address, UHandle statusArray, GPIBCallRec *rec);
// Clears the device, or sends the clear through the board.
MgErr TradGPIBClr(int32 board, int16 address, UHandle statusArray, GPIBCallRec *rec);
// Serial-polls the device: *response (may be null) the byte 0..255, -1 on
// error or for the board.
MgErr TradGPIBSPoll(int32 board, int16 address, int16 *response, UHandle statusArray, GPIBCallRec *rec);
// Board command command (kGPIBMiscCac .. kGPIBMiscSre)
// with the value in rec->value; "cmd" sends rec->count bytes of cmd, "rpp"
// puts the poll's byte into the string rpp (error code kGPIBErrCodeNoHandle
// without one). An index outside 0..15 gives error code
// kGPIBErrCodeBadCommand.
// Returns: mgNoErr; the memory manager's error when rpp cannot be resized.
MgErr TradGPIBMisc(int32 board, int32 command, int16 address, const uint8 *cmd, LStrHandle rpp,
                   UHandle statusArray, GPIBCallRec *rec);
// Initialises the board at its own address with the kGPIBInit... flags. The
// status reported is that of taking or giving up system control.
// Returns: mgNoErr (mgErrMemFull without a unit).
MgErr TradGPIBInit(int32 board, int16 boardAddress, int32 flags, GPIBCallRec *rec);
// Sets the default time-out to the shortest time-out code of at least ms
// milliseconds (0: none; above 1000000: the longest); -1 only asks.
// Returns: the default time-out in ms before the call.
int32 SetGPIBTimeout(int32 ms);
// Closes the board's unit (address kGPIBBoardAddr; the board goes offline
// too when the preference "GPIBCloseBoard" is on) or the device's cached
// descriptor.
// Returns: mgNoErr; mgErrDevUnit when the board has no unit; CloseUnit's or
// CloseGPIBDevice's result.
MgErr GPIBCloseDevOrUnit(int32 board, int16 address);

// The board's unit, made on first use; null for an index outside 0..999 or
// without memory.
GPIBUnit *GetGPIBUnit(int32 board);
// Stops a pending transfer, takes every cached device descriptor offline
// (and the board's too when offline is non-zero and it is open), requeues
// the unit's waiters, disposes of unit and empties the board's slot when it
// held unit.
// Returns: mgNoErr; mgErrDevParam when unit is not the one registered for
// the board (it is disposed of all the same).
MgErr CloseUnit(int32 board, GPIBUnit *unit, int32 offline);
// Closes every board's unit, with the board offline when "GPIBCloseBoard" is
// on, then every connection to an Ethernet GPIB controller (the
// configuration file is read again on next use). Run at shut-down.
// Returns: the bitwise OR of the CloseUnit results.
MgErr GPIBOffline(void);

// The board's descriptor, opened on first use and set to the address word
// (0xFFFF: kept), time-out (ms, -1 default), EOT and EOS (-1: kept); a board
// opened with takeControl makes itself controller-in-charge.
// Returns: the descriptor; -1 when the board cannot be found.
int32 GetGPIBBoardDescriptor(int32 board, int16 address, int32 timeout, int32 eot, int32 eos, GPIBUnit *unit,
                             int32 takeControl);
// The device's descriptor from the unit's cache of 16 (the least recently
// used re-addressed once all are taken), brought to the time-out, EOT and
// EOS given (-1: kept).
// Returns: the descriptor; -1 when none can be opened.
int32 GetGPIBDevDescriptor(int32 board, int16 address, int32 timeout, int32 eot, int32 eos, GPIBUnit *unit);
// Takes the first cached descriptor of the address offline and frees its
// entry.
// Returns: mgNoErr; mgErrDevParam when unit is not the board's.
MgErr CloseGPIBDevice(int32 board, GPIBUnit *unit, int16 address);

// Sets the status array to 16 elements, element i 1 when bit i of status is
// set. Returns: mgNoErr; the resize's error.
MgErr SetGPIBStatusArray(UHandle array, int32 status);
// The mask whose bit i is set when element i of the status array (below its
// count and 16) is non-zero; 0 for null.
int32 GPIBStatusArrayToMask(UHandle array);
}

// Registers GPIBOffline as the application's shut-down step for GPIB
// (shell/appmanagers.h) and the Ethernet link's wake-up of aborted waits
// with the engine (exec/exechooks.h); the program calls it before it starts.
void InstrInstallGPIB();
