// The GPIB run-time routines' boards (instruments/gpibrt.h): the table of
// units, the time-out codes, the board and device descriptors each unit
// caches, closing devices and units, the shut-down, the status arrays and
// the unit-access lock that compiled code holds a board with.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "instruments/enetlink.h"
#include "instruments/gpib.h"
#include "instruments/gpibrt_internal.h"
#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "shell/appmanagers.h"

std::atomic<int32> gGPIBDefaultTimeoutCode{13};  // 10 s

namespace {

constexpr int32 kLongestCode = kGPIBLongestTimeoutCode;
constexpr int32 kLongestTimeoutMs = kGPIBTimeoutMs[kLongestCode];
constexpr uint16 kNoAddress = 0xFFFF;
constexpr int32 kStartReaddressing = 16;

// The lock of the table of units (gGPIBUnits): slots are read without it;
// it orders making and disposing of units, and is taken after gGPIBMutex
// when both are held.
std::mutex gUnitTableLock;

// The preferences read once per process: -1 until read.
std::atomic<int32> gCloseBoard{-1};
std::atomic<int32> gSyncVisa{-1};

int32 ReadBoolPreference(std::atomic<int32> &cached, ConstPStr key) {
    int32 v = cached.load(std::memory_order_acquire);
    if (v >= 0) return v;
    int32 on = 0;
    if (CfgGetDefault(cfgTypeBool, key, &on) != mgNoErr) on = 0;
    v = on ? 1 : 0;
    cached.store(v, std::memory_order_release);
    return v;
}

int32 CloseBoardSetting() { return ReadBoolPreference(gCloseBoard, "GPIBCloseBoard"_ps); }

bool ValidBoard(int32 board) { return board >= 0 && board < kGPIBMaxBoards; }

void FreeEntry(GPIBDevEntry &e) { e = GPIBDevEntry{-1, kNoAddress, 0, 0, 0, 0, 0}; }

// A new unit for the board, as at its first use; null without memory.
GPIBUnit *MakeUnit(int32 board) {
    const int32 own = int32(sizeof(GPIBUnit) - sizeof(UnitAccessRec));
    UnitAccessRec *rec = AllocUnitAccessRec(kUnitAccessRecBaseSize + own, 5, -1, 1);
    if (!rec) return nullptr;
    GPIBUnit *u = reinterpret_cast<GPIBUnit *>(rec);
    u->board = board;
    u->boardUd = -1;
    u->boardAddress = kNoAddress;
    u->readdressing = kStartReaddressing;
    u->assertREN = 1;
    for (GPIBDevEntry &e : u->devices) FreeEntry(e);
    u->lastDevice = -1;
    u->lruCounter = 1;
    u->pendingUd = -1;
    u->asyncAllowed = !ReadBoolPreference(gSyncVisa, "syncVisa"_ps);
    return u;
}

// The board's unit, made when asked and missing (table lock held).
GPIBUnit *UnitLocked(int32 board, bool make) {
    if (!ValidBoard(board)) return nullptr;
    GPIBUnit *u = gGPIBUnits[board].load(std::memory_order_acquire);
    if (u || !make) return u;
    u = MakeUnit(board);
    if (u) gGPIBUnits[board].store(u, std::memory_order_release);
    return u;
}

// Sets a setting of ud with call and returns the value in force: when keep,
// the previous value, which a configuration call leaves in iberr, is put
// back if it differs.
int32 SetKeeping(int32 (*call)(int32, int32), int32 ud, int32 value, bool keep) {
    if (call(ud, value) & kGPIBStaErr) return value;
    const int32 previous = iberr;
    if (keep && previous != value) {
        call(ud, previous);
        return previous;
    }
    return value;
}

// Opens the board's descriptor and brings the board into the state the
// unit describes. Returns the descriptor or -1.
int32 OpenBoard(int32 board, uint16 address, int32 code, int32 eot, int32 eos, GPIBUnit *u, bool takeControl) {
    char name[16];
    snprintf(name, sizeof name, "gpib%d", int(board));
    const int32 bd = ibfind(name);
    u->boardUd = bd < 0 ? -1 : bd;
    if (bd < 0) return -1;

    const int32 rscStatus = ibrsc(bd, 1);
    if (iberr != 0) {
        u->wasSystemController = 1;
        if (rscStatus & kGPIBStaCic) {
            u->controllerInit = 1;
        } else if (takeControl) {
            ibsic(bd);
            u->controllerInit = 1;
            if (u->assertREN) ibsre(bd, 1);
        }
    } else if (!takeControl) {
        ibrsc(bd, 0);
        u->wasSystemController = 0;
        u->controllerInit = 1;
    }
    // Otherwise the board stays system controller and the first routine
    // that needs it sends interface clear.

    u->boardTimeoutCode = int16(SetKeeping(ibtmo, bd, code, code == 0));
    u->boardEos = int16(SetKeeping(ibeos, bd, eos < 0 ? 0 : eos, eos < 0));
    u->boardEot = int16(SetKeeping(ibeot, bd, eot < 0 ? 1 : eot, eot < 0));
    const bool noAddress = address == kNoAddress;
    const int32 pad = SetKeeping(ibpad, bd, noAddress ? 0 : address & 0xFF, noAddress);
    const int32 sad = SetKeeping(ibsad, bd, noAddress ? 0 : (address >> 8) & 0x7F, noAddress);
    u->boardAddress = uint16((pad & 0xFF) | (sad & 0xFF) << 8);
    ibconfig(bd, kGPIBOptReaddressing, 1);
    u->readdressing = kStartReaddressing;
    return bd;
}

// Gives the entry the next least-recently-used stamp.
void Touch(GPIBUnit *u, GPIBDevEntry &e) { e.stamp = u->lruCounter++; }

// Brings the device of the entry to the unit's readdressing and to the
// settings asked for (eot and eos -1: kept).
void BringUpToDate(GPIBUnit *u, GPIBDevEntry &e, int32 code, int32 eot, int32 eos) {
    if (e.readdressing != u->readdressing) {
        ibconfig(e.ud, kGPIBOptReaddressing, u->readdressing ? 1 : 0);
        e.readdressing = u->readdressing;
    }
    if (e.timeoutCode != code) {
        ibtmo(e.ud, code);
        e.timeoutCode = int16(code);
    }
    if (eos >= 0 && e.eos != eos) {
        ibeos(e.ud, eos);
        e.eos = int16(eos);
    }
    if (eot >= 0 && e.eot != eot) {
        ibeot(e.ud, eot);
        e.eot = int16(eot);
    }
}

// A new device descriptor for the entry; false when none can be had.
bool OpenDevice(int32 board, GPIBDevEntry &e, uint16 address, int32 code, int32 eot, int32 eos) {
    const int32 e1 = eot < 0 ? 1 : eot, e2 = eos < 0 ? 0 : eos;
    const int32 ud = ibdev(board, address & 0xFF, (address >> 8) & 0xFF, code, e1, e2);
    if (ud < 0) return false;
    e = GPIBDevEntry{ud, address, int16(e2), int16(e1), int16(code), 0, 0};
    return true;
}

}  // namespace

std::atomic<GPIBUnit *> gGPIBUnits[kGPIBMaxBoards];

GPIBUnit *GPIBUnitAt(int32 board) {
    return ValidBoard(board) ? gGPIBUnits[board].load(std::memory_order_acquire) : nullptr;
}

int32 GPIBTimeoutCode(int32 ms) {
    if (ms == -1) return gGPIBDefaultTimeoutCode.load(std::memory_order_relaxed);
    if (ms <= 0 || ms > kLongestTimeoutMs) return 0;
    for (int32 code = 0; code <= kLongestCode; code++)
        if (uint32(kGPIBTimeoutMs[code]) >= uint32(ms)) return code;
    return 0;
}

void GPIBForgetSettings(void) {
    gCloseBoard.store(-1, std::memory_order_release);
    gSyncVisa.store(-1, std::memory_order_release);
}

int32 GPIBDefaultTimeoutMs(void) { return kGPIBTimeoutMs[gGPIBDefaultTimeoutCode.load(std::memory_order_relaxed)]; }

extern "C" {

int32 SetGPIBTimeout(int32 ms) {
    const int32 before = GPIBDefaultTimeoutMs();
    if (ms == -1) return before;
    int32 code = kLongestCode;
    if (ms == 0) {
        code = 0;
    } else if (uint32(ms) <= uint32(kLongestTimeoutMs)) {
        for (code = 0; code < kLongestCode; code++)
            if (uint32(kGPIBTimeoutMs[code]) >= uint32(ms)) break;
    }
    gGPIBDefaultTimeoutCode.store(code, std::memory_order_relaxed);
    return before;
}

GPIBUnit *GetGPIBUnit(int32 board) {
    if (!ValidBoard(board)) return nullptr;
    if (GPIBUnit *u = gGPIBUnits[board].load(std::memory_order_acquire)) return u;
    std::lock_guard<std::mutex> hold(gUnitTableLock);
    return UnitLocked(board, true);
}

int32 GetGPIBBoardDescriptor(int32 board, int16 address, int32 timeout, int32 eot, int32 eos, GPIBUnit *u,
                             int32 takeControl) {
    if (!u) return -1;
    CloseBoardSetting();
    const int32 code = GPIBTimeoutCode(timeout);
    const uint16 addr = uint16(address);
    if (u->boardUd < 0) return OpenBoard(board, addr, code, eot, eos, u, takeControl != 0);
    const int32 bd = u->boardUd;
    if (code != 0 && code != u->boardTimeoutCode) {
        ibtmo(bd, code);
        u->boardTimeoutCode = int16(code);
    }
    if (eos >= 0 && eos != u->boardEos) {
        ibeos(bd, eos);
        u->boardEos = int16(eos);
    }
    if (eot >= 0 && eot != u->boardEot) {
        ibeot(bd, eot);
        u->boardEot = int16(eot);
    }
    if (addr != kNoAddress && addr != u->boardAddress) {
        if ((addr >> 8) != (u->boardAddress >> 8)) ibsad(bd, (addr >> 8) & 0x7F);
        if ((addr & 0xFF) != (u->boardAddress & 0xFF)) ibpad(bd, addr & 0xFF);
        u->boardAddress = addr;
    }
    return bd;
}

int32 GetGPIBDevDescriptor(int32 board, int16 address, int32 timeout, int32 eot, int32 eos, GPIBUnit *u) {
    if (!u) return -1;
    if (u->boardUd < 0) GetGPIBBoardDescriptor(board, kGPIBBoardAddr, 0, -1, -1, u, 1);
    const int32 code = GPIBTimeoutCode(timeout);
    const uint16 addr = uint16(address);
    for (int32 i = 0; i < u->devicesInUse; i++) {
        GPIBDevEntry &e = u->devices[i];
        if (e.ud < 0 || e.address != addr) continue;
        Touch(u, e);
        BringUpToDate(u, e, code, eot, eos);
        u->lastDevice = i;
        return e.ud;
    }
    if (u->devicesInUse < kGPIBDevEntries) {
        GPIBDevEntry &e = u->devices[u->devicesInUse];
        if (!OpenDevice(board, e, addr, code, eot, eos)) return -1;
        u->lastDevice = u->devicesInUse++;
        Touch(u, e);
        BringUpToDate(u, e, code, eot, eos);
        return e.ud;
    }
    // Every entry is taken: the least recently used one (a freed one first)
    // serves the new address.
    GPIBDevEntry *oldest = &u->devices[0];
    for (GPIBDevEntry &e : u->devices)
        if (e.stamp < oldest->stamp) oldest = &e;
    GPIBDevEntry &e = *oldest;
    if (e.ud >= 0) {
        ibpad(e.ud, addr & 0xFF);
        ibsad(e.ud, (addr >> 8) & 0xFF);
        e.address = addr;
    } else if (!OpenDevice(board, e, addr, code, eot, eos)) {
        return -1;
    }
    Touch(u, e);
    BringUpToDate(u, e, code, eot, eos);
    u->lastDevice = int32(&e - u->devices);
    return e.ud;
}

MgErr CloseGPIBDevice(int32 board, GPIBUnit *u, int16 address) {
    const MgErr result = u && GPIBUnitAt(board) == u ? mgNoErr : mgErrDevParam;
    if (!u) return result;
    ThMutexGuard hold(gGPIBMutex);
    for (int32 i = 0; i < u->devicesInUse; i++) {
        GPIBDevEntry &e = u->devices[i];
        if (e.ud < 0 || e.address != uint16(address)) continue;
        ibonl(e.ud, 0);
        FreeEntry(e);
        break;
    }
    return result;
}

MgErr CloseUnit(int32 board, GPIBUnit *u, int32 offline) {
    if (!u) return mgErrDevParam;
    ThMutexGuard hold(gGPIBMutex);
    const MgErr result = GPIBUnitAt(board) == u ? mgNoErr : mgErrDevParam;
    GPIBStopPending(u);
    for (GPIBDevEntry &e : u->devices) {
        if (e.ud >= 0) ibonl(e.ud, 0);
        FreeEntry(e);
    }
    if (offline && u->boardUd >= 0) ibonl(u->boardUd, 0);
    u->boardUd = -1;
    std::lock_guard<std::mutex> table(gUnitTableLock);
    EmptyUnitWaitQ(&u->access);
    // The slot that holds the record is emptied, whichever board it is:
    // a record closed under another board's index must not stay behind in
    // its own board's slot once it is gone.
    for (int32 b : {board, u->board}) {
        if (!ValidBoard(b)) continue;
        GPIBUnit *expected = u;
        gGPIBUnits[b].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    DisposeUnitAccessRec(&u->access);
    return result;
}

MgErr GPIBOffline(void) {
    ThMutexGuard hold(gGPIBMutex);
    const int32 offline = CloseBoardSetting();
    MgErr result = mgNoErr;
    for (int32 board = 0; board < kGPIBMaxBoards; board++)
        if (GPIBUnit *u = GPIBUnitAt(board)) result |= CloseUnit(board, u, offline);
    // The Ethernet controllers' connections go with the units.
    EnetLinkReset();
    return result;
}

MgErr GPIBCloseDevOrUnit(int32 board, int16 address) {
    ThMutexGuard hold(gGPIBMutex);
    GPIBUnit *u = GPIBUnitAt(board);
    if (!u) return mgErrDevUnit;
    if (address == kGPIBBoardAddr) return CloseUnit(board, u, CloseBoardSetting());
    return CloseGPIBDevice(board, u, address);
}

MgErr GPIBUnitAccess(int32 board, int32 *access, QE *qe, int32 op) {
    if (op == kUnitRelease) {
        // An owner that lets go of the board with its transfer still
        // running (an abort that skipped the stop) has it stopped here, so
        // that the transfer's string is free again.
        ThMutexGuard hold(gGPIBMutex);
        GPIBUnit *u = GPIBUnitAt(board);
        if (u && u->pendingUd >= 0) {
            QE *owner = nullptr;
            {
                ThMutexGuard rights(u->access.unitRights);
                owner = u->access.owner;
            }
            if (owner == qe) GPIBStopPending(u);
        }
    }
    std::lock_guard<std::mutex> table(gUnitTableLock);
    GPIBUnit *u = UnitLocked(board, true);
    if (!u) {
        if (access) *access = kUnitGoOn;
        return mgErrMemFull;
    }
    const int32 result = UnitAccess(&u->access, qe, op);
    if (access) *access = result;
    return mgNoErr;
}

MgErr SetGPIBStatusArray(UHandle array, int32 status) {
    if (!array) return mgNoErr;
    constexpr int32 kBytes = int32(sizeof(int32)) + 16;
    if (DSGetHandleSize(array) != kBytes)
        if (MgErr err = DSSetHandleSize(array, kBytes)) return err;
    const int32 count = 16;
    memcpy(*array, &count, sizeof count);
    for (int32 i = 0; i < 16; i++) (*array)[sizeof(int32) + size_t(i)] = uint8((status >> i) & 1);
    return mgNoErr;
}

int32 GPIBStatusArrayToMask(UHandle array) {
    if (!array) return 0;
    const int32 size = DSGetHandleSize(array);
    if (size < int32(sizeof(int32))) return 0;
    int32 count;
    memcpy(&count, *array, sizeof count);
    int32 n = count < 16 ? count : 16;
    if (n > size - int32(sizeof(int32))) n = size - int32(sizeof(int32));
    int32 mask = 0;
    for (int32 i = 0; i < n; i++)
        if ((*array)[sizeof(int32) + size_t(i)]) mask |= 1 << i;
    return mask;
}

}  // extern "C"

void InstrInstallGPIB() {
    AppManagers managers{};
    managers.gpibOffline = [] { GPIBOffline(); };
    AppManagersSetHooks(managers);
    // A clump aborted while it waits for an Ethernet controller stops
    // waiting: the quit and the Abort button would wait for it otherwise.
    EngineHooks engine{};
    engine.wakeAbortedWaits = EnetWakeAbortedWaits;
    EngineSetHooks(engine);
}
