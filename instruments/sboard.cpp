// The local-board back end (instruments/sboard.h): the driver opened once
// through the door in force, one argument block per request, and the
// driver's answers copied into the status globals.
#include "instruments/sboard.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "instruments/gpib.h"
#include "instruments/gpibfile.h"
#include "instruments/simboard.h"
#include "platform/qbconfig.h"
#include "platform/qberrors.h"

namespace {

// The door of every request (null until the first request chooses it) and
// the driver opened through it (-1 until the first request). The mutex
// orders the choice, the opening and a change of door; requests read both
// without it.
std::mutex gDriverLock;
std::atomic<const SbDoorTable *> gDoor{nullptr};
std::atomic<int> gDriver{-1};

const SbDoorTable &Door() {
    if (const SbDoorTable *door = gDoor.load(std::memory_order_acquire)) return *door;
    std::lock_guard<std::mutex> hold(gDriverLock);
    const SbDoorTable *door = gDoor.load(std::memory_order_relaxed);
    if (!door) {
        int32 simulate = 0;
        door = CfgGetDefault(cfgTypeBool, "gpib.simulate"_ps, &simulate) == mgNoErr && simulate
                   ? &kSimBoardDoor
                   : &kDefaultSbDoor;
        gDoor.store(door, std::memory_order_release);
    }
    return *door;
}

// The driver's descriptor, opened on the first call; -1 with *err the
// system's error number when it cannot be opened.
int Driver(int *err) {
    int fd = gDriver.load(std::memory_order_acquire);
    if (fd >= 0) return fd;
    const SbDoorTable &door = Door();
    std::lock_guard<std::mutex> hold(gDriverLock);
    fd = gDriver.load(std::memory_order_relaxed);
    if (fd < 0) {
        fd = door.open(kSbDriverPath, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return -1;
        }
        gDriver.store(fd, std::memory_order_release);
    }
    return fd;
}

// Passes one request. Returns whether the driver took it: then the status
// globals hold its answer, else SbSystemError's.
bool Request(uint32 code, int32 ud, SbArg *arg, bool *opened = nullptr) {
    int err = 0;
    const int fd = Driver(&err);
    if (opened) *opened = fd >= 0;
    if (fd < 0) {
        SbSystemError(err);
        return false;
    }
    arg->size = int32(sizeof(SbArg));
    arg->ud = ud;
    if (Door().ioctl(fd, code, arg) < 0) {
        SbSystemError(errno);
        return false;
    }
    ibcnt = ibcntl = arg->count;
    iberr = arg->error;
    ibsta = arg->status;
    return true;
}

// Keeps the count the driver reported within 0..limit, the caller's buffer
// or list, so that nobody copies more than the caller has. The error number
// of a failed system call stays as it is.
void ClampCount(int32 limit) {
    if ((ibsta & kGPIBStaErr) && iberr == kGPIBErrSystem) return;
    if (limit < 0) limit = 0;
    if (ibcnt < 0) ibcnt = 0;
    if (ibcnt > limit) ibcnt = limit;
    ibcntl = ibcnt;
}

int32 Plain(uint32 code, int32 ud) {
    SbArg a{};
    return SbIoctl(code, ud, &a);
}

int32 Value(uint32 code, int32 ud, int32 value) {
    SbArg a{};
    a.value = value;
    return SbIoctl(code, ud, &a);
}

// A request that reports a count of at most limit.
int32 Counted(uint32 code, int32 ud, SbArg *a, int32 limit) {
    SbIoctl(code, ud, a);
    ClampCount(limit);
    return ibsta;
}

// A request that moves count bytes of buffer (field 20, count in 32); the
// bus requests also pass an address, an end mode or a termination (fields
// 36 and 40) and an address list (field 24).
int32 Transfer(uint32 code, int32 ud, const void *buffer, int32 count, int32 value2 = 0, int32 value3 = 0,
               const int16 *list = nullptr) {
    SbArg a{};
    a.buffer = const_cast<void *>(buffer);
    a.list = list;
    a.value = count;
    a.value2 = value2;
    a.value3 = value3;
    return Counted(code, ud, &a, count);
}

// A request that fills the one value at buffer (field 20).
int32 Fill(uint32 code, int32 ud, void *buffer) {
    SbArg a{};
    a.buffer = buffer;
    return SbIoctl(code, ud, &a);
}

// The number of addresses before the end of list, or -1 when the list is
// null or has no end within the longest list a bus can need.
int32 ListLength(const int16 *list) {
    if (!list) return -1;
    for (int32 i = 0; i <= kSbMaxListLength; i++)
        if (list[i] == kGPIBNoAddr) return i;
    return -1;
}

int32 RefuseList() {
    iberr = kGPIBErrArg;
    ibcnt = ibcntl = 0;
    ibsta = kGPIBStaErr | kGPIBStaCmpl;
    return ibsta;
}

// A request on an address list (field 24) and, when results is given, a
// result list of one entry per address (field 28).
int32 List(uint32 code, int32 board, const int16 *list, int16 *results = nullptr) {
    const int32 length = ListLength(list);
    if (length < 0) return RefuseList();
    SbArg a{};
    a.list = list;
    a.results = results;
    return Counted(code, board, &a, length);
}

// A request whose result the driver leaves in field 32 (or 36), handed
// back as an int16.
int32 Result16(uint32 code, int32 board, SbArg *a, int32 SbArg::*field, int16 *result) {
    if (Request(code, board, a) && result) *result = int16(a->*field);
    return ibsta;
}

// The device number of the character device that name names: a name that
// does not start with "/" is a node under "/dev/", cut to fit a path of 256
// bytes. Linux's device numbers (12-bit major, 20-bit minor) fit the 32
// bits of the request's field as the C library encodes them.
bool NodeDevice(const char *name, uint32 *device) {
    if (!name) return false;
    char path[256];
    snprintf(path, sizeof path, name[0] == '/' ? "%s" : "/dev/%s", name);
    struct stat st;
    if (Door().stat(path, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    *device = uint32(st.st_rdev);
    return true;
}


}  // namespace

const SbDoorTable *SbSetDoor(const SbDoorTable *door) {
    std::lock_guard<std::mutex> hold(gDriverLock);
    const SbDoorTable *before = gDoor.load(std::memory_order_relaxed);
    const int fd = gDriver.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0 && before) before->close(fd);
    gDoor.store(door, std::memory_order_release);
    return before;
}

int32 SbSystemError(int32 errnum) {
    ibcnt = ibcntl = errnum;
    iberr = kGPIBErrSystem;
    ibsta = kGPIBStaErr | kGPIBStaCmpl;
    return ibsta;
}

int32 SbIoctl(uint32 code, int32 ud, SbArg *arg) {
    const bool opens = code == kSbFind || code == kSbDev;
    if (!opens) {
        Request(code, ud, arg);
        return ibsta;
    }
    // A driver that cannot be opened leaves the status globals as they were.
    const int32 sta = ibsta, err = iberr, cnt = ibcnt, cntl = ibcntl;
    bool opened = false;
    if (Request(code, ud, arg, &opened)) return arg->ud;
    if (!opened) {
        ibsta = sta;
        iberr = err;
        ibcnt = cnt;
        ibcntl = cntl;
    }
    return -1;
}

// ---- Naming boards and devices ----

int32 sbfind(const char *name) {
    uint32 device = 0;
    if (!NodeDevice(name, &device)) {
        iberr = kGPIBErrSystem;
        ibsta = kGPIBStaErr | kGPIBStaCmpl;
        return -1;
    }
    SbArg a{};
    a.value = int32(device);
    return SbIoctl(kSbFind, 0, &a);
}

int32 sbbna(int32 ud, const char *name) {
    uint32 device = 0;
    if (!NodeDevice(name, &device)) {
        iberr = kGPIBErrArg;
        ibsta = kGPIBStaErr | kGPIBStaCmpl;
        return ibsta;
    }
    return Value(kSbBna, ud, int32(device));
}

int32 sbdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos) {
    int32 args[6] = {board, pad, sad, tmo, eot, eos};
    SbArg a{};
    a.buffer = args;
    a.value = int32(sizeof args);
    return SbIoctl(kSbDev, board, &a);
}

// ---- Transfers ----

int32 sbrd(int32 ud, void *buffer, int32 count) { return Transfer(kSbRd, ud, buffer, count); }
int32 sbrda(int32 ud, void *buffer, int32 count) { return Transfer(kSbRda, ud, buffer, count); }
int32 sbwrt(int32 ud, const void *buffer, int32 count) { return Transfer(kSbWrt, ud, buffer, count); }
int32 sbwrta(int32 ud, const void *buffer, int32 count) { return Transfer(kSbWrta, ud, buffer, count); }
int32 sbcmd(int32 ud, const void *buffer, int32 count) { return Transfer(kSbCmd, ud, buffer, count); }
int32 sbcmda(int32 ud, const void *buffer, int32 count) { return Transfer(kSbCmda, ud, buffer, count); }
int32 sbdiag(int32 ud, void *buffer, int32 count) { return Transfer(kSbDiag, ud, buffer, count); }
int32 sbxtrc(int32 ud, void *buffer, int32 count) { return Transfer(kSbXtrc, ud, buffer, count); }

extern "C" int32 ibwrtkey(int32 ud, const void *buffer, int32 count) {
    return Transfer(kSbWrtKey, ud, buffer, count);
}
extern "C" int32 ibrdkey(int32 ud, void *buffer, int32 count) { return Transfer(kSbRdKey, ud, buffer, count); }

namespace {

// A file is read in requests of 1024 bytes.
const GPIBFileCalls kSbFileCalls = {sbeot, sbwrt, sbrd, SbSystemError, 1024};

}  // namespace

int32 sbwrtf(int32 ud, const char *path) { return GPIBWriteFile(kSbFileCalls, ud, path); }
int32 sbrdf(int32 ud, const char *path) { return GPIBReadFile(kSbFileCalls, ud, path); }

// ---- Settings and commands ----

int32 sbcac(int32 ud, int32 value) { return Value(kSbCac, ud, value); }
int32 sbdma(int32 ud, int32 value) { return Value(kSbDma, ud, value); }
int32 sbeos(int32 ud, int32 value) { return Value(kSbEos, ud, value); }
int32 sbeot(int32 ud, int32 value) { return Value(kSbEot, ud, value); }
int32 sbgts(int32 ud, int32 value) { return Value(kSbGts, ud, value); }
int32 sbist(int32 ud, int32 value) { return Value(kSbIst, ud, value); }
int32 sbonl(int32 ud, int32 value) { return Value(kSbOnl, ud, value); }
int32 sbpad(int32 ud, int32 value) { return Value(kSbPad, ud, value); }
int32 sbppc(int32 ud, int32 value) { return Value(kSbPpc, ud, value); }
int32 sbrsc(int32 ud, int32 value) { return Value(kSbRsc, ud, value); }
int32 sbrsv(int32 ud, int32 value) { return Value(kSbRsv, ud, value); }
int32 sbsad(int32 ud, int32 value) { return Value(kSbSad, ud, value); }
int32 sbsre(int32 ud, int32 value) { return Value(kSbSre, ud, value); }
int32 sbtmo(int32 ud, int32 value) { return Value(kSbTmo, ud, value); }
int32 sbwait(int32 ud, int32 mask) { return Value(kSbWait, ud, mask); }
int32 sbsgnl(int32 ud, int32 signal) { return Value(kSbSgnl, ud, signal); }
int32 sbclr(int32 ud) { return Plain(kSbClr, ud); }
int32 sbloc(int32 ud) { return Plain(kSbLoc, ud); }
int32 sbllo(int32 ud) { return Plain(kSbLlo, ud); }
int32 sbpct(int32 ud) { return Plain(kSbPct, ud); }
int32 sbsic(int32 ud) { return Plain(kSbSic, ud); }
int32 sbtrg(int32 ud) { return Plain(kSbTrg, ud); }
int32 sbstop(int32 ud) { return Plain(kSbStop, ud); }

int32 sbrsp(int32 ud, uint8 *response) { return Fill(kSbRsp, ud, response); }
int32 sbrpp(int32 ud, uint8 *response) { return Fill(kSbRpp, ud, response); }
int32 sblines(int32 ud, int16 *lines) { return Fill(kSbLines, ud, lines); }

int32 sbln(int32 ud, int32 pad, int32 sad, int16 *listen) {
    SbArg a{};
    a.buffer = listen;
    a.value = int32(uint32(pad) | uint32(sad) << 8);
    return SbIoctl(kSbLn, ud, &a);
}

int32 sbconfig(int32 ud, int32 option, int32 value) {
    SbArg a{};
    a.value2 = option;
    a.value3 = value;
    return SbIoctl(kSbConfig, ud, &a);
}

int32 sbpoke(int32 ud, int32 option, int32 value) {
    SbArg a{};
    a.value = option;
    a.value2 = value;
    return SbIoctl(kSbPoke, ud, &a);
}

int32 sbask(int32 ud, int32 option, int32 *value) {
    SbArg a{};
    a.value2 = option;
    if (Request(kSbAsk, ud, &a) && value) *value = a.value3;
    return ibsta;
}

// ---- IEEE 488.2 ----

int32 sbSendIFC(int32 board) { return Plain(kSbSendIFC, board); }
int32 sbSendLLO(int32 board) { return Plain(kSbSendLLO, board); }
int32 sbDevClear(int32 board, int32 address) { return Value(kSbDevClear, board, address); }
int32 sbPassControl(int32 board, int32 address) { return Value(kSbPassControl, board, address); }
int32 sbReceiveSetup(int32 board, int32 address) { return Value(kSbReceiveSetup, board, address); }
int32 sbTrigger(int32 board, int32 address) { return Value(kSbTrigger, board, address); }
int32 sbDevClearList(int32 board, const int16 *list) { return List(kSbDevClearList, board, list); }
int32 sbEnableLocal(int32 board, const int16 *list) { return List(kSbEnableLocal, board, list); }
int32 sbEnableRemote(int32 board, const int16 *list) { return List(kSbEnableRemote, board, list); }
int32 sbPPollUnconfig(int32 board, const int16 *list) { return List(kSbPPollUnconfig, board, list); }
int32 sbResetSys(int32 board, const int16 *list) { return List(kSbResetSys, board, list); }
int32 sbSendSetup(int32 board, const int16 *list) { return List(kSbSendSetup, board, list); }
int32 sbSetRWLS(int32 board, const int16 *list) { return List(kSbSetRWLS, board, list); }
int32 sbTriggerList(int32 board, const int16 *list) { return List(kSbTriggerList, board, list); }
int32 sbAllSpoll(int32 board, const int16 *list, int16 *results) {
    return List(kSbAllSpoll, board, list, results);
}
int32 sbTestSys(int32 board, const int16 *list, int16 *results) {
    return List(kSbTestSys, board, list, results);
}

int32 sbReadStatusByte(int32 board, int32 address, int16 *result) {
    SbArg a{};
    a.value = address;
    return Result16(kSbReadStatusByte, board, &a, &SbArg::value2, result);
}

int32 sbPPoll(int32 board, int16 *result) {
    SbArg a{};
    return Result16(kSbPPoll, board, &a, &SbArg::value, result);
}

int32 sbTestSRQ(int32 board, int16 *result) {
    SbArg a{};
    return Result16(kSbTestSRQ, board, &a, &SbArg::value, result);
}

int32 sbWaitSRQ(int32 board, int16 *result) {
    SbArg a{};
    return Result16(kSbWaitSRQ, board, &a, &SbArg::value, result);
}

int32 sbFindRQS(int32 board, const int16 *list, int16 *result) {
    const int32 length = ListLength(list);
    if (length < 0) return RefuseList();
    SbArg a{};
    a.list = list;
    Result16(kSbFindRQS, board, &a, &SbArg::value, result);
    ClampCount(length);
    return ibsta;
}

int32 sbFindLstn(int32 board, const int16 *padList, int16 *results, int32 limit) {
    if (ListLength(padList) < 0) return RefuseList();
    SbArg a{};
    a.list = padList;
    a.results = results;
    a.value = limit;
    return Counted(kSbFindLstn, board, &a, limit);
}

int32 sbSend(int32 board, int32 address, const void *buffer, int32 count, int32 endMode) {
    return Transfer(kSbSend, board, buffer, count, address, endMode);
}

int32 sbSendCmds(int32 board, const void *buffer, int32 count) {
    return Transfer(kSbSendCmds, board, buffer, count);
}

int32 sbSendDataBytes(int32 board, const void *buffer, int32 count, int32 endMode) {
    return Transfer(kSbSendDataBytes, board, buffer, count, 0, endMode);
}

int32 sbSendList(int32 board, const int16 *list, const void *buffer, int32 count, int32 endMode) {
    if (ListLength(list) < 0) return RefuseList();
    return Transfer(kSbSendList, board, buffer, count, 0, endMode, list);
}

int32 sbRcvRespMsg(int32 board, void *buffer, int32 count, int32 termination) {
    return Transfer(kSbRcvRespMsg, board, buffer, count, termination);
}

int32 sbReceive(int32 board, int32 address, void *buffer, int32 count, int32 termination) {
    return Transfer(kSbReceive, board, buffer, count, address, termination);
}

int32 sbPPollConfig(int32 board, int32 address, int32 dataLine, int32 lineSense) {
    SbArg a{};
    a.value = address;
    a.value2 = dataLine;
    a.value3 = lineSense;
    return SbIoctl(kSbPPollConfig, board, &a);
}
