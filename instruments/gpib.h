// The board-level GPIB interface: the traditional calls (ibfind, ibdev, ibrd,
// ibwrt, ibwait, ...) and the IEEE 488.2 calls (Send, Receive, FindLstn, ...),
// each sent to the back end that serves its descriptor or board, and the
// status globals every call sets. The GPIB run-time routines call it under
// gGPIBMutex; external code finds every entry and global by name.
#pragma once

#include "platform/manager.h"

// Bits of the status word ibsta.
enum : int32 {
    kGPIBStaErr = 0x8000,   // the call failed: iberr says why
    kGPIBStaTimo = 0x4000,  // the time limit passed
    kGPIBStaEnd = 0x2000,   // the read ended with EOI or the end-of-string byte
    kGPIBStaSrqi = 0x1000,  // a device asserts SRQ (board status)
    kGPIBStaRqs = 0x0800,   // the device requests service (device status)
    kGPIBStaCmpl = 0x0100,  // the operation is complete
    kGPIBStaLok = 0x0080,   // local lockout
    kGPIBStaRem = 0x0040,   // remote state
    kGPIBStaCic = 0x0020,   // the board is controller-in-charge
    kGPIBStaAtn = 0x0010,   // ATN asserted
    kGPIBStaTacs = 0x0008,  // the board is addressed as talker
    kGPIBStaLacs = 0x0004,  // the board is addressed as listener
    kGPIBStaDtas = 0x0002,  // the board received a device trigger
    kGPIBStaDcas = 0x0001,  // the board received a device clear
};

// Values of iberr when ibsta has kGPIBStaErr. After a successful
// configuration call (ibpad, ibtmo, ibeos, ibrsc, ibconfig, ...) iberr holds
// the setting's previous value instead.
enum : int32 {
    kGPIBErrSystem = 0,       // a system call failed: its errno is in ibcnt and ibcntl
    kGPIBErrNotCic = 1,       // the board is not controller-in-charge
    kGPIBErrNoListener = 2,   // nobody listens on the bus
    kGPIBErrNotAddressed = 3, // the board is not addressed as it must be
    kGPIBErrArg = 4,          // a bad argument
    kGPIBErrNotSysCtrl = 5,   // the board is not system controller
    kGPIBErrAborted = 6,      // the transfer timed out or was stopped
    kGPIBErrNoBoard = 7,      // no such board, or it is offline
    kGPIBErrInProgress = 10,  // an asynchronous transfer is still running
    kGPIBErrNotSupported = 11,
    kGPIBErrFile = 12,        // a file of a file transfer failed
    kGPIBErrNotFound = 20,    // no device of the list answered as asked
};

// Address words of the IEEE 488.2 calls: low byte the primary address 0..30,
// high byte 0x60 + the secondary address or 0. Lists end with kGPIBNoAddr.
constexpr int16 kGPIBNoAddr = -1;
// End modes of Send, SendList and SendDataBytes, and the termination of
// Receive and RcvRespMsg that stops on EOI (any other is the stop byte).
enum : int16 { kGPIBNullEnd = 0, kGPIBNLEnd = 1, kGPIBDabEnd = 2, kGPIBStopEnd = 0x100 };
// Bits of an EOS setting beside its byte: end a read on the byte, send EOI
// with the byte, compare all eight bits.
enum : int32 { kGPIBEosRead = 0x400, kGPIBEosEoi = 0x800, kGPIBEosBinary = 0x1000 };
// The configuration options that set the time-out code and that turn
// readdressing on or off.
constexpr int32 kGPIBOptTimeout = 3;
constexpr int32 kGPIBOptReaddressing = 6;
// The time-out codes: 0 no limit, 1 (10 us) .. 17 (1000 s).
constexpr int32 kGPIBLongestTimeoutCode = 17;

// The time limits of the time-out codes in milliseconds (the codes below 1
// ms count as 0).
inline constexpr int32 kGPIBTimeoutMs[kGPIBLongestTimeoutCode + 1] = {
    0, 0, 0, 0, 0, 1, 3, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};

extern "C" {
// The status globals: set by every call, read by the callers and by external
// code after each call.
extern int32 ibsta;
extern int32 iberr;
extern int32 ibcnt;
extern int32 ibcntl;

// Each call below returns ibsta as its back end left it, but for ibfind and
// ibdev, which return the new descriptor or -1. A descriptor that no ibfind
// or ibdev handed out (and that is not a board index 0..7) is answered
// "not supported": ibsta kGPIBStaErr | kGPIBStaCmpl, iberr
// kGPIBErrNotSupported, ibcnt 0.

// Opens the board or device named name (a node under /dev/, or a path).
int32 ibfind(const char *name);
// Opens the device at primary pad and secondary sad of the board with the
// given time-out code, EOT and EOS settings.
int32 ibdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos);

// Transfers: count bytes of buffer; ibcnt receives the bytes moved, never
// more than count.
int32 ibrd(int32 ud, void *buffer, int32 count);
int32 ibrda(int32 ud, void *buffer, int32 count);
int32 ibwrt(int32 ud, const void *buffer, int32 count);
int32 ibwrta(int32 ud, const void *buffer, int32 count);
int32 ibcmd(int32 ud, const void *buffer, int32 count);
int32 ibcmda(int32 ud, const void *buffer, int32 count);
int32 ibdiag(int32 ud, void *buffer, int32 count);
int32 ibxtrc(int32 ud, void *buffer, int32 count);
// Reads into the file at path until the device ends its message; writes the
// file at path. ibcnt receives the bytes moved.
int32 ibrdf(int32 ud, const char *path);
int32 ibwrtf(int32 ud, const char *path);
// Moves the device to the board named name.
int32 ibbna(int32 ud, const char *name);

// Settings and commands with one value (for ibwait a mask of status bits,
// for ibsgnl a signal number).
int32 ibcac(int32 ud, int32 value);
int32 ibdma(int32 ud, int32 value);
int32 ibeos(int32 ud, int32 value);
int32 ibeot(int32 ud, int32 value);
int32 ibgts(int32 ud, int32 value);
int32 ibist(int32 ud, int32 value);
// value 0 takes ud offline: later calls with ud answer "not supported"
// unless another ibfind or ibdev handed it out again.
int32 ibonl(int32 ud, int32 value);
int32 ibpad(int32 ud, int32 value);
int32 ibppc(int32 ud, int32 value);
int32 ibrsc(int32 ud, int32 value);
int32 ibrsv(int32 ud, int32 value);
int32 ibsad(int32 ud, int32 value);
int32 ibsre(int32 ud, int32 value);
int32 ibtmo(int32 ud, int32 value);
int32 ibwait(int32 ud, int32 mask);
int32 ibsgnl(int32 ud, int32 signal);

int32 ibclr(int32 ud);
int32 ibloc(int32 ud);
int32 ibllo(int32 ud);
int32 ibpct(int32 ud);
int32 ibsic(int32 ud);
int32 ibtrg(int32 ud);
int32 iblock(int32 ud);
int32 ibunlock(int32 ud);
// Stops the asynchronous transfer of ud.
int32 ibstop(int32 ud);

// Polls: one result byte, the bus lines, whether a listener is at an address.
int32 ibrsp(int32 ud, uint8 *response);
int32 ibrpp(int32 ud, uint8 *response);
int32 iblines(int32 ud, int16 *lines);
int32 ibln(int32 ud, int32 pad, int32 sad, int16 *listen);
int32 ibconfig(int32 ud, int32 option, int32 value);
int32 ibpoke(int32 ud, int32 option, int32 value);
int32 ibask(int32 ud, int32 option, int32 *value);
// The board's key: written and read on the local board only.
int32 ibwrtkey(int32 ud, const void *buffer, int32 count);
int32 ibrdkey(int32 ud, void *buffer, int32 count);

// The IEEE 488.2 calls, by board index. A list must end with kGPIBNoAddr
// within the addresses a bus can have; one that does not is refused with
// ibsta kGPIBStaErr | kGPIBStaCmpl and iberr kGPIBErrArg. A result list holds
// one entry per address of its list (FindLstn: limit entries).
int32 SendIFC(int32 board);
int32 SendLLO(int32 board);
int32 DevClear(int32 board, int16 address);
int32 PassControl(int32 board, int16 address);
int32 ReceiveSetup(int32 board, int16 address);
int32 Trigger(int32 board, int16 address);
int32 DevClearList(int32 board, const int16 *list);
int32 EnableLocal(int32 board, const int16 *list);
int32 EnableRemote(int32 board, const int16 *list);
int32 PPollUnconfig(int32 board, const int16 *list);
int32 ResetSys(int32 board, const int16 *list);
int32 SendSetup(int32 board, const int16 *list);
int32 SetRWLS(int32 board, const int16 *list);
int32 TriggerList(int32 board, const int16 *list);
int32 ReadStatusByte(int32 board, int16 address, int16 *result);
int32 PPoll(int32 board, int16 *result);
int32 TestSRQ(int32 board, int16 *result);
int32 WaitSRQ(int32 board, int16 *result);
int32 FindRQS(int32 board, const int16 *list, int16 *result);
int32 AllSpoll(int32 board, const int16 *list, int16 *results);
int32 TestSys(int32 board, const int16 *list, int16 *results);
int32 FindLstn(int32 board, const int16 *padList, int16 *results, int16 limit);
int32 Send(int32 board, int16 address, const void *buffer, int32 count, int16 endMode);
int32 SendCmds(int32 board, const void *buffer, int32 count);
int32 SendDataBytes(int32 board, const void *buffer, int32 count, int16 endMode);
int32 SendList(int32 board, const int16 *list, const void *buffer, int32 count, int16 endMode);
int32 RcvRespMsg(int32 board, void *buffer, int32 count, int16 termination);
int32 Receive(int32 board, int16 address, void *buffer, int32 count, int16 termination);
int32 PPollConfig(int32 board, int16 address, int16 dataLine, int16 lineSense);
}
