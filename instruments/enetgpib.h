// The Ethernet back end: every GPIB call on a board or device that an
// Ethernet GPIB controller serves becomes one 12-byte request over the
// link of instruments/enetlink.h, with the data bytes, address lists and
// results that follow it; the controller's status, error and count end in
// the status globals. The dispatch of instruments/gpib.h calls it for the
// boards the configuration file gives a controller host.
#pragma once

#include "platform/manager.h"

// The operations, named after their calls (egrd for ibrd, egSend for Send),
// with the arguments of instruments/gpib.h; address words, modes and limits
// arrive as unsigned 16-bit values widened. Each returns ibsta (egfind and
// egdev a descriptor or -1). Counts a reply gives for a transfer are kept
// within the caller's count and the bytes that arrived; results are stored
// no further than the caller's list holds. A value that does not fit the
// byte or word of its request (a primary address above 255, an ibconfig
// value above 255) is refused with iberr kGPIBErrArg before any request.
// A failure of the link gives iberr 0 with the code of instruments/enetlink.h
// or the system's error number in ibcnt.

// The entry named name: a descriptor (the status globals say whether it
// opened), or -1 when the configuration cannot be read or names no such entry.
int32 egfind(const char *name);
// A device entry of the configuration opened for the device at pad and sad
// of board with the time-out code, EOT and EOS given.
// Returns: its descriptor; -1 when the configuration cannot be read, the
// board is not one of it or it has no device entry (iberr 0, ibcnt
// kEnetErrConfig or kEnetErrNoName), or when the device could not be
// opened (its entry's connection given up again).
int32 egdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos);
// Moves the device to the board named name; iberr then holds its board
// before. A name that is no board of the configuration, or a descriptor
// that is no device, gives iberr kGPIBErrArg.
int32 egbna(int32 ud, const char *name);

int32 egrd(int32 ud, void *buffer, int32 count);
int32 egwrt(int32 ud, const void *buffer, int32 count);
int32 egcmd(int32 ud, const void *buffer, int32 count);
int32 egrdkey(int32 ud, void *buffer, int32 count);
int32 egwrtkey(int32 ud, const void *buffer, int32 count);
// The first count bytes of the identification block (16 bytes) followed by
// the controller's 90 bytes of data, which are asked for only when count
// exceeds 16: ibcnt the bytes given (at most 106), ibsta kGPIBStaCmpl.
int32 egdiag(int32 ud, void *buffer, int32 count);
// Asynchronous transfers, ibpoke, ibxtrc and ibstop are not supported over
// Ethernet: after a usable descriptor, iberr kGPIBErrNotSupported.
int32 egrda(int32 ud, void *buffer, int32 count);
int32 egwrta(int32 ud, const void *buffer, int32 count);
int32 egcmda(int32 ud, const void *buffer, int32 count);
int32 egxtrc(int32 ud, void *buffer, int32 count);
int32 egpoke(int32 ud, int32 option, int32 value);
int32 egstop(int32 ud);
// GPIBReadFile (instruments/gpibfile.h) in reads of 512 bytes.
int32 egrdf(int32 ud, const char *path);
// GPIBWriteFile (instruments/gpibfile.h); a file that cannot be opened or
// read gives EnetSystemError, whose status has no kGPIBStaCmpl.
int32 egwrtf(int32 ud, const char *path);

int32 egcac(int32 ud, int32 value);
int32 egdma(int32 ud, int32 value);
int32 egeos(int32 ud, int32 value);
int32 egeot(int32 ud, int32 value);
int32 eggts(int32 ud, int32 value);
int32 egist(int32 ud, int32 value);
// Online (value non-zero) or offline; offline gives up the descriptor's use
// of its connection.
int32 egonl(int32 ud, int32 value);
int32 egpad(int32 ud, int32 value);
int32 egppc(int32 ud, int32 value);
int32 egrsc(int32 ud, int32 value);
int32 egrsv(int32 ud, int32 value);
int32 egsad(int32 ud, int32 value);
int32 egsre(int32 ud, int32 value);
int32 egtmo(int32 ud, int32 value);
int32 egwait(int32 ud, int32 mask);
// Registers signal (0: none) for the descriptor's connection: an urgent
// byte of its controller equal to it raises it in this process; any other
// is logged and dropped.
int32 egsgnl(int32 ud, int32 signal);
int32 egclr(int32 ud);
int32 egloc(int32 ud);
int32 egllo(int32 ud);
int32 egpct(int32 ud);
int32 egsic(int32 ud);
int32 egtrg(int32 ud);
int32 eglock(int32 ud);
int32 egunlock(int32 ud);
// The results below are written only when the controller sent them, and
// only where the pointer is not null.
int32 egrsp(int32 ud, uint8 *response);
int32 egrpp(int32 ud, uint8 *response);
int32 eglines(int32 ud, int16 *lines);
int32 egln(int32 ud, int32 pad, int32 sad, int16 *listen);
int32 egconfig(int32 ud, int32 option, int32 value);
// Options the controller answers (1..5, 7..20, 23, 25, 28, 32, 33) are
// asked; 21, 31 and 513..526 are not supported; any other is refused with
// kGPIBErrArg.
int32 egask(int32 ud, int32 option, int32 *value);

// A list must end with kGPIBNoAddr within kSbMaxListLength addresses, as for
// the local board; one that does not is refused with iberr kGPIBErrArg.
int32 egSendIFC(int32 board);
int32 egSendLLO(int32 board);
int32 egDevClear(int32 board, int32 address);
int32 egPassControl(int32 board, int32 address);
int32 egReceiveSetup(int32 board, int32 address);
int32 egTrigger(int32 board, int32 address);
int32 egDevClearList(int32 board, const int16 *list);
int32 egEnableLocal(int32 board, const int16 *list);
int32 egEnableRemote(int32 board, const int16 *list);
int32 egPPollUnconfig(int32 board, const int16 *list);
int32 egResetSys(int32 board, const int16 *list);
int32 egSendSetup(int32 board, const int16 *list);
int32 egSetRWLS(int32 board, const int16 *list);
int32 egTriggerList(int32 board, const int16 *list);
int32 egReadStatusByte(int32 board, int32 address, int16 *result);
int32 egPPoll(int32 board, int16 *result);
int32 egTestSRQ(int32 board, int16 *result);
int32 egWaitSRQ(int32 board, int16 *result);
int32 egFindRQS(int32 board, const int16 *list, int16 *result);
int32 egAllSpoll(int32 board, const int16 *list, int16 *results);
int32 egTestSys(int32 board, const int16 *list, int16 *results);
int32 egFindLstn(int32 board, const int16 *padList, int16 *results, int32 limit);
int32 egSend(int32 board, int32 address, const void *buffer, int32 count, int32 endMode);
int32 egSendCmds(int32 board, const void *buffer, int32 count);
int32 egSendDataBytes(int32 board, const void *buffer, int32 count, int32 endMode);
int32 egSendList(int32 board, const int16 *list, const void *buffer, int32 count, int32 endMode);
int32 egRcvRespMsg(int32 board, void *buffer, int32 count, int32 termination);
int32 egReceive(int32 board, int32 address, void *buffer, int32 count, int32 termination);
int32 egPPollConfig(int32 board, int32 address, int32 dataLine, int32 lineSense);
