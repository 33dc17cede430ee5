// The one door between the local-board back end and the GPIB driver: the
// driver's requests and their argument block, and a table of the four calls
// that reach the driver (open, ioctl, close, stat). The default table is the
// system's own calls on "/dev/gpib"; the simulated board
// (instruments/simboard.h) is another, and tests make their own.
#pragma once

#include <sys/stat.h>

#include "platform/manager.h"

// The driver's node.
constexpr const char *kSbDriverPath = "/dev/gpib";

// Request codes: 'd' * 256 + a number.
enum SbRequest : uint32 {
    kSbDiag = 0x6405,
    kSbTrg = 0x640A,
    kSbClr = 0x640B,
    kSbCmd = 0x640C,
    kSbXtrc = 0x640E,
    kSbRsp = 0x640F,
    kSbRpp = 0x6410,
    kSbBna = 0x6411,
    kSbWait = 0x6412,
    kSbOnl = 0x6413,
    kSbRsv = 0x6414,
    kSbGts = 0x6415,
    kSbCac = 0x6416,
    kSbPoke = 0x6417,
    kSbSgnl = 0x6418,
    kSbSre = 0x6419,
    kSbRsc = 0x641A,
    kSbRd = 0x641B,
    kSbWrt = 0x641C,
    kSbLoc = 0x641D,
    kSbPct = 0x641E,
    kSbSic = 0x641F,
    kSbIst = 0x6420,
    kSbPpc = 0x6421,
    kSbLines = 0x6422,
    kSbEot = 0x6423,
    kSbPad = 0x6424,
    kSbSad = 0x6425,
    kSbDma = 0x6426,
    kSbEos = 0x6427,
    kSbTmo = 0x6428,
    kSbLlo = 0x642B,
    kSbLn = 0x642D,
    kSbDev = 0x642E,
    kSbAllSpoll = 0x6432,
    kSbDevClearList = 0x6433,
    kSbEnableLocal = 0x6434,
    kSbEnableRemote = 0x6435,
    kSbFindRQS = 0x6436,
    kSbFindLstn = 0x6437,
    kSbPassControl = 0x6438,
    kSbPPollConfig = 0x6439,
    kSbPPollUnconfig = 0x643A,
    kSbPPoll = 0x643B,
    kSbReceive = 0x643C,
    kSbRcvRespMsg = 0x643D,
    kSbReceiveSetup = 0x643E,
    kSbResetSys = 0x643F,
    kSbSendCmds = 0x6440,
    kSbSendDataBytes = 0x6441,
    kSbSendIFC = 0x6442,
    kSbSendList = 0x6443,
    kSbSendLLO = 0x6444,
    kSbSendSetup = 0x6445,
    kSbSetRWLS = 0x6446,
    kSbTestSys = 0x6447,
    kSbTriggerList = 0x6448,
    kSbDevClear = 0x6449,
    kSbReadStatusByte = 0x644A,
    kSbSend = 0x644B,
    kSbTestSRQ = 0x644C,
    kSbTrigger = 0x644D,
    kSbWaitSRQ = 0x644E,
    kSbFind = 0x6483,
    kSbConfig = 0x6484,
    kSbAsk = 0x6485,
    kSbWrta = 0x6496,
    kSbRda = 0x6497,
    kSbCmda = 0x6498,
    kSbStop = 0x6499,
    kSbWrtKey = 0x649A,
    kSbRdKey = 0x649B,
};

// The argument block of every request: a record of this process only, so
// the buffer and list fields are pointers of the machine's size. Which
// fields a request reads and writes is listed beside each back-end call
// (instruments/sboard.h).
struct SbArg {
    int32 size;            // the block's size, always sizeof(SbArg)
    int32 ud;              // in: the descriptor (board index for the IEEE 488.2 requests
                           // and the device request); out: the new descriptor (find, device)
    int32 status;          // out: ibsta
    int32 error;           // out: iberr
    int32 count;           // out: ibcnt
    void *buffer;          // in: the caller's buffer, or where a result goes
    const int16 *list;     // in: an address list ending with -1
    int16 *results;        // in: a result list
    int32 value;           // in: count, value, address word or device number; out: a result
    int32 value2;          // in: option, address, data line or termination; out: a result
    int32 value3;          // in: value, end mode, termination or line sense; out: ibask's value
};

// The calls that reach the driver. Each answers as the system call of its
// name does: -1 with errno set on failure.
struct SbDoorTable {
    int (*open)(const char *path, int flags);
    int (*ioctl)(int fd, unsigned long request, SbArg *arg);
    int (*close)(int fd);
    int (*stat)(const char *path, struct stat *st);
};

// The system's own calls.
extern const SbDoorTable kDefaultSbDoor;

// Makes door (which must outlive its use) the door of every later request,
// closing the driver opened through the door before; null leaves the
// choice to the next request, which takes the simulated board when the
// preference "gpib.simulate" is on and the system's calls otherwise.
// Returns the door registered before (null when none was chosen yet), so
// that a caller (a test) can put it back.
const SbDoorTable *SbSetDoor(const SbDoorTable *door);
