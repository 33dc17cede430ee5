// The local-board back end: every GPIB call on a board in this machine
// becomes one request to the GPIB driver through the door of
// instruments/sbdoor.h, whose status, error and count it copies into the
// status globals. The dispatch of instruments/gpib.h calls it; ibwrtkey
// and ibrdkey (instruments/gpib.h) are its own.
#pragma once

#include "instruments/sbdoor.h"

// One request: fills the block's size and descriptor, opens the driver on
// the first request (through the door the preference chooses, see
// SbSetDoor) and passes the block.
// Returns: for kSbFind and kSbDev the descriptor the driver gives, -1 when
// the driver cannot be opened (the status globals untouched) or the request
// fails; for every other request ibsta.
// Side effects: ibsta, iberr, ibcnt and ibcntl from the block; a driver that
// cannot be opened or a failing request gives SbSystemError(errno).
int32 SbIoctl(uint32 code, int32 ud, SbArg *arg);
// Reports a failed system call: ibcnt and ibcntl = errnum, iberr 0, ibsta
// kGPIBStaErr | kGPIBStaCmpl. Returns ibsta.
int32 SbSystemError(int32 errnum);

// The operations, named after their calls (sbrd for ibrd, sbSend for Send),
// with the arguments of instruments/gpib.h; address words, modes and limits
// arrive as unsigned 16-bit values widened. Each returns ibsta (sbfind and
// sbdev the descriptor). Counts the driver reports for a transfer or a list
// are clamped to the caller's count or list before anyone reads them; a list
// without its end is refused with iberr kGPIBErrArg.

// A name that does not start with "/" is taken as a node under "/dev/";
// the path must be a character device. Returns the descriptor, or -1 with
// iberr 0 and ibsta kGPIBStaErr | kGPIBStaCmpl when the node is missing or
// no character device.
int32 sbfind(const char *name);
int32 sbdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos);
// As sbfind's name; a bad node gives iberr kGPIBErrArg.
int32 sbbna(int32 ud, const char *name);

int32 sbrd(int32 ud, void *buffer, int32 count);
int32 sbrda(int32 ud, void *buffer, int32 count);
int32 sbwrt(int32 ud, const void *buffer, int32 count);
int32 sbwrta(int32 ud, const void *buffer, int32 count);
int32 sbcmd(int32 ud, const void *buffer, int32 count);
int32 sbcmda(int32 ud, const void *buffer, int32 count);
int32 sbdiag(int32 ud, void *buffer, int32 count);
int32 sbxtrc(int32 ud, void *buffer, int32 count);
// GPIBReadFile (instruments/gpibfile.h) in reads of 1024 bytes.
int32 sbrdf(int32 ud, const char *path);
// GPIBWriteFile (instruments/gpibfile.h); a file that cannot be opened or
// read gives SbSystemError.
int32 sbwrtf(int32 ud, const char *path);

int32 sbcac(int32 ud, int32 value);
int32 sbdma(int32 ud, int32 value);
int32 sbeos(int32 ud, int32 value);
int32 sbeot(int32 ud, int32 value);
int32 sbgts(int32 ud, int32 value);
int32 sbist(int32 ud, int32 value);
int32 sbonl(int32 ud, int32 value);
int32 sbpad(int32 ud, int32 value);
int32 sbppc(int32 ud, int32 value);
int32 sbrsc(int32 ud, int32 value);
int32 sbrsv(int32 ud, int32 value);
int32 sbsad(int32 ud, int32 value);
int32 sbsre(int32 ud, int32 value);
int32 sbtmo(int32 ud, int32 value);
int32 sbwait(int32 ud, int32 mask);
int32 sbsgnl(int32 ud, int32 signal);
int32 sbclr(int32 ud);
int32 sbloc(int32 ud);
int32 sbllo(int32 ud);
int32 sbpct(int32 ud);
int32 sbsic(int32 ud);
int32 sbtrg(int32 ud);
int32 sbstop(int32 ud);
int32 sbrsp(int32 ud, uint8 *response);
int32 sbrpp(int32 ud, uint8 *response);
int32 sblines(int32 ud, int16 *lines);
int32 sbln(int32 ud, int32 pad, int32 sad, int16 *listen);
int32 sbconfig(int32 ud, int32 option, int32 value);
int32 sbpoke(int32 ud, int32 option, int32 value);
// ask's value is written only when the request reached the driver.
int32 sbask(int32 ud, int32 option, int32 *value);

int32 sbSendIFC(int32 board);
int32 sbSendLLO(int32 board);
int32 sbDevClear(int32 board, int32 address);
int32 sbPassControl(int32 board, int32 address);
int32 sbReceiveSetup(int32 board, int32 address);
int32 sbTrigger(int32 board, int32 address);
int32 sbDevClearList(int32 board, const int16 *list);
int32 sbEnableLocal(int32 board, const int16 *list);
int32 sbEnableRemote(int32 board, const int16 *list);
int32 sbPPollUnconfig(int32 board, const int16 *list);
int32 sbResetSys(int32 board, const int16 *list);
int32 sbSendSetup(int32 board, const int16 *list);
int32 sbSetRWLS(int32 board, const int16 *list);
int32 sbTriggerList(int32 board, const int16 *list);
// The int16 results below are written only when the request reached the
// driver, and only where the pointer is not null.
int32 sbReadStatusByte(int32 board, int32 address, int16 *result);
int32 sbPPoll(int32 board, int16 *result);
int32 sbTestSRQ(int32 board, int16 *result);
int32 sbWaitSRQ(int32 board, int16 *result);
int32 sbFindRQS(int32 board, const int16 *list, int16 *result);
int32 sbAllSpoll(int32 board, const int16 *list, int16 *results);
int32 sbTestSys(int32 board, const int16 *list, int16 *results);
int32 sbFindLstn(int32 board, const int16 *padList, int16 *results, int32 limit);
int32 sbSend(int32 board, int32 address, const void *buffer, int32 count, int32 endMode);
int32 sbSendCmds(int32 board, const void *buffer, int32 count);
int32 sbSendDataBytes(int32 board, const void *buffer, int32 count, int32 endMode);
int32 sbSendList(int32 board, const int16 *list, const void *buffer, int32 count, int32 endMode);
int32 sbRcvRespMsg(int32 board, void *buffer, int32 count, int32 termination);
int32 sbReceive(int32 board, int32 address, void *buffer, int32 count, int32 termination);
int32 sbPPollConfig(int32 board, int32 address, int32 dataLine, int32 lineSense);

// The longest address list a bus can need: every primary address with no
// secondary and with each of the 31 secondaries. A list must end within it.
constexpr int32 kSbMaxListLength = 31 * 32;
