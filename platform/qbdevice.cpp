// The device manager: the tick thread, which the execution engine starts and
// stops (CDMgrInit, CDMgrFinish) and hands the procedure to call on every
// tick; devices and their requests, which the platform start-up makes ready
// (InitDevices); the procedures attached to signals; the millisecond sleep.
#include "platform/qbdevice.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice_internal.h"
#include "platform/qbextcode.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "qbdevice";

int32 gCDRIntervalTicks = 55;

namespace {

constexpr int32 kDefaultIntervalTicks = 55;
// How long CDMgrFinish waits for the thread beyond one period: the tick
// procedure runs between two sleeps and is expected to be short.
constexpr int32 kFinishGraceMs = 10000;
// The steps in which CDMgrFinish looks for the thread's answer.
constexpr int32 kFinishStepMs = 1;

// The tick thread's state. initialized and running are touched by the
// engine's start and stop only; stop and ack pass between the two threads.
struct TickState {
    bool initialized = false;
    bool running = false;
    std::atomic<int32> stop{0};
    std::atomic<int32> ack{0};
    ThThread thread = nullptr;
    // The thread's sleep between two ticks ends early when the stop is
    // asked for, so that stopping the engine does not wait a whole period.
    std::mutex sleepLock;
    std::condition_variable wake;
};

TickState gTick;
std::atomic<CDTickProc> gTickProc{nullptr};
// The boolean preference "useAsyncDeviceCalls", for the device requests;
// read by any caller of a device.
std::atomic<int32> gUseAsyncDeviceCalls{0};

// Counts the word down by one when it is above 0; never below 0, even when
// another thread stores into it at the same moment.
void CountDown(std::atomic<int32> &word) {
    int32 v = word.load(std::memory_order_relaxed);
    while (v > 0 && !word.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) {
    }
}

// Sleeps the tick thread for period milliseconds, or until the stop is asked
// for. Returns whether the stop was asked for. It waits on its own rather
// than through the window layer's sleep: that one clears the user-interface
// slice word for as long as it sleeps, and this thread sleeps almost all the
// time.
bool SleepOneTick(int32 period) {
    std::unique_lock<std::mutex> lock(gTick.sleepLock);
    return gTick.wake.wait_for(lock, std::chrono::milliseconds(period),
                               [] { return gTick.stop.load(std::memory_order_acquire) != 0; });
}

void TickThread(void *arg) {
    int32 period = static_cast<int32>(reinterpret_cast<intptr_t>(arg));
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGALRM);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    // A level the system refuses is recorded by the thread manager; the
    // thread ticks at the priority it has.
    ThThreadSetPriority(ThThreadGetId(), gHardWaitTimeCritical ? kThPriHigh : kThPriTimeCritical);

    while (!gTick.stop.load(std::memory_order_acquire)) {
        if (SleepOneTick(period)) break;
        if (AsyncActionBlock *aa = gAA.load(std::memory_order_acquire)) {
            CountDown(aa->uiCountdown);
            CountDown(aa->countdown);
        }
        if (CDTickProc proc = gTickProc.load(std::memory_order_acquire)) proc();
    }
    gTick.ack.store(1, std::memory_order_release);
}

// The tick period in milliseconds from the preferences.
int32 ReadIntervalTicks() {
    if (gRemoteExecEngine) return 1;
    int32 ticks = kDefaultIntervalTicks;
    if (CfgGetDefault(cfgTypeInt, "CDIntervalTicks"_ps, &ticks) != mgNoErr)
        ticks = kDefaultIntervalTicks;
    if (ticks < 0) ticks = kDefaultIntervalTicks;
    // A period of 0 would make the thread spin at its raised priority; the
    // shortest sleep there is stands in for it.
    if (ticks == 0) ticks = 1;
    return ticks;
}

}  // namespace

extern "C" MgErr CDMgrInit(void) {
    if (gTick.initialized) {
        DBAssert(kDBSource, __LINE__, "CDMgrInit called twice");
        return mgNoErr;
    }
    int32 hardWait = 0;
    if (CfgGetDefault(cfgTypeBool, "HardWaitTimeCritical"_ps, &hardWait) == mgNoErr)
        gHardWaitTimeCritical = hardWait ? 1 : 0;
    gCDRIntervalTicks = ReadIntervalTicks();

    gTick.stop.store(0, std::memory_order_relaxed);
    gTick.ack.store(0, std::memory_order_relaxed);
    MgErr err = ThThreadCreate(&gTick.thread, TickThread,
                               reinterpret_cast<void *>(intptr_t(gCDRIntervalTicks)));
    if (err) {
        gTick.thread = nullptr;
        return err;
    }
    gTick.initialized = true;
    gTick.running = true;

    int32 async = 0;
    if (CfgGetDefault(cfgTypeBool, "useAsyncDeviceCalls"_ps, &async) != mgNoErr) async = 0;
    gUseAsyncDeviceCalls.store(async ? 1 : 0, std::memory_order_relaxed);
    return mgNoErr;
}

extern "C" MgErr CDMgrFinish(void) {
    if (!gTick.initialized) return mgNoErr;
    gTick.initialized = false;
    if (!gTick.running) return mgNoErr;
    {
        std::lock_guard<std::mutex> lock(gTick.sleepLock);
        gTick.stop.store(1, std::memory_order_release);
    }
    gTick.wake.notify_all();
    // The thread answers at once unless it is inside the tick procedure.
    int32 waited = 0;
    const int32 bound = gCDRIntervalTicks + kFinishGraceMs;
    while (!gTick.ack.load(std::memory_order_acquire) && waited < bound) {
        ThThreadSleep(kFinishStepMs);
        waited += kFinishStepMs;
    }
    if (!gTick.ack.load(std::memory_order_acquire)) {
        // The thread is stuck in the tick procedure: it calls none again once
        // it returns, and its record stays, since it still runs.
        gTickProc.store(nullptr, std::memory_order_release);
        DBPrintf("CDMgrFinish: the tick thread did not stop");
    } else {
        ThThreadDestroy(gTick.thread);
    }
    gTick.thread = nullptr;
    gTick.running = false;
    return mgNoErr;
}

extern "C" MgErr CDMgrSetProc(CDTickProc proc) {
    gTickProc.store(proc, std::memory_order_release);
    return mgNoErr;
}

extern "C" MgErr CDMgrStart(void) { return mgNoErr; }
extern "C" MgErr CDMgrStop(void) { return mgNoErr; }

extern "C" void SetUpBOCPtr(int32 **addr, int32 *word, int32 *callersWord, int32 flag) {
    *addr = callersWord;
    if (flag) {
        // The block's storage is static, so the address stays good after
        // the occurrence manager ends.
        if (AsyncActionBlock *aa = gAA.load(std::memory_order_acquire))
            *addr = reinterpret_cast<int32 *>(&aa->countdown);
        else
            DBAssert(kDBSource, __LINE__, "SetUpBOCPtr before the occurrence manager started");
    }
    *word = 0;
}

extern "C" int32 QBUSleep(uint32 microseconds) {
    int32 ms = int32(microseconds / 1000u);
    if (ms <= 0) return 0;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int32 left = ms;
    while (poll(nullptr, 0, left) < 0 && errno == EINTR) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64 elapsedNs = int64(now.tv_sec - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec);
        // The time slept is rounded down, so that the rest is never short.
        int64 elapsedMs = elapsedNs / 1000000;
        if (elapsedMs >= ms) break;
        left = int32(ms - elapsedMs);
    }
    return 0;
}

// ---- Devices ----

namespace {

constexpr uint32 kDriverFileType = FourCC("QBSB");
constexpr uint32 kDriverKind = FourCC("DRVR");

// The open devices, sorted by name and then unit, and the mutex that guards
// the list, every device's request list and caller count, and the use
// counts of the driver code.
HObjList gDevList = nullptr;
ThMutex gDevListMutex = nullptr;

// The drivers that live in the process, by name; they stand in for code
// prepared from a driver's resource.
struct RegisteredDriver {
    std::string name;
    uint32 kind;
    DevDriverMain main;
};
std::mutex gDriverRegistryMutex;
std::vector<RegisteredDriver> gDriverRegistry;

std::string NameOf(ConstPStr name) {
    return std::string(reinterpret_cast<const char *>(name + 1), name[0]);
}

int16 LoadStatus(DevRequest *req) {
    return std::atomic_ref<int16>(req->status).load(std::memory_order_acquire);
}
void StoreStatus(DevRequest *req, int16 status) {
    std::atomic_ref<int16>(req->status).store(status, std::memory_order_release);
}

// Prepares the driver's code from its resource: a driver a test registered
// in-process under the name, else the module the resource holds, loaded as
// external code. Returns a new record, or null when the code cannot be had.
DevDriverCode *PrepDriverCode(UHandle rsrc, ConstPStr name) {
    auto *code = reinterpret_cast<DevDriverCode *>(AZNewPClr(int32(sizeof(DevDriverCode))));
    if (!code) return nullptr;
    {
        std::lock_guard<std::mutex> lock(gDriverRegistryMutex);
        for (const RegisteredDriver &d : gDriverRegistry) {
            if (d.name != NameOf(name)) continue;
            code->kind = d.kind;
            code->main = d.main;
            return code;
        }
    }
    ExtCodeRec *module = nullptr;
    if (PrepExternalCode(rsrc, &module, name, nullptr, nullptr) != mgNoErr) {
        AZDisposePtr(reinterpret_cast<UPtr>(code));
        return nullptr;
    }
    code->module = module;
    code->kind = uint32(module->kind);
    // Headers of versions 0 to 3 name a word that holds the main routine; a
    // driver has no use for the routine table of version 4, and has no main
    // routine then.
    if (module->version < 4 && module->entry)
        memcpy(&code->main, module->entry, sizeof code->main);
    return code;
}

void ReleaseDriverCode(DevDriverCode *code) {
    ReleaseExternalCode(code->module);
    AZDisposePtr(reinterpret_cast<UPtr>(code));
}

// A driver's name must name a file inside the library folder: no folder
// separator, no "." or "..", no NUL that would cut the file name short.
bool IsPlainFileName(ConstPStr name) {
    if (name[0] == 0) return false;
    if (memchr(name + 1, '/', name[0]) || memchr(name + 1, '\0', name[0])) return false;
    if (name[0] == 1 && name[1] == '.') return false;
    if (name[0] == 2 && name[1] == '.' && name[2] == '.') return false;
    return true;
}

// Opens the driver's resource file in the library folder, checks it, and
// prepares the driver's code from its resource; calls the driver's main
// entry for its procedures. Prints the step that failed.
// Returns: the code with its procedures and a use count of 0; null.
DevDriverCode *LoadDRVR(ConstPStr name) {
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0;
    MgErr err = IsPlainFileName(name) ? mgNoErr : mgErrArg;
    FPath path = err ? nullptr : FEmptyPath(nullptr);
    if (!err && !path) err = mgErrMemFull;
    if (!err) err = gPlatformHooks.libDir(path);
    if (!err) err = FAppendName(path, name);
    if (!err) err = ROpenFile(path, kRsrcOpenReadOnly, &ref, &type, nullptr);
    if (path) FDisposePath(path);
    if (err) {
        DBPrintf("ROpenFile failed in LoadDRVR");
        return nullptr;
    }

    DevDriverCode *code = nullptr;
    UHandle rsrc = nullptr;
    bool detached = true;
    if (type != kDriverFileType) {
        DBPrintf("file type mismatch in LoadDRVR");
    } else if (RGetNamed(ref, kDriverFileType, name, &rsrc) != mgNoErr || !rsrc) {
        rsrc = nullptr;
        DBPrintf("resource not found in LoadDRVR");
    } else {
        // A handle that stays attached is freed when the file closes.
        if (RDetach(rsrc) != mgNoErr) detached = false;
        code = PrepDriverCode(rsrc, name);
        if (!code) {
            DBPrintf("PrepExternalCode error in LoadDRVR");
        } else if (code->kind != kDriverKind) {
            DBPrintf("magic ID mismatch in LoadDRVR");
            ReleaseDriverCode(code);
            code = nullptr;
        } else {
            code->useCount = 0;
            DevDriverProcs *procs = code->main ? code->main(kDriverKind) : nullptr;
            // A table without all four procedures could not be called.
            if (procs && procs->open && procs->prime && procs->prod && procs->close) {
                code->procs = procs;
            } else {
                ReleaseDriverCode(code);
                code = nullptr;
            }
        }
    }
    if (rsrc && detached) AZDisposeHandle(rsrc);
    RCloseFile(ref);
    return code;
}

struct DevKey {
    ConstPStr name;
    int16 unit;
};

DeviceRec *RecOf(const void *item) {
    DevHandle dev;
    memcpy(&dev, item, sizeof dev);
    return *dev;
}

int32 CompareName(const void *key, const void *item) {
    return PStrCmp(static_cast<const DevKey *>(key)->name, RecOf(item)->name);
}

int32 CompareNameAndUnit(const void *key, const void *item) {
    if (int32 c = CompareName(key, item)) return c;
    int16 a = static_cast<const DevKey *>(key)->unit, b = RecOf(item)->unit;
    return (a > b) - (a < b);
}

// Under the list mutex.
int32 SearchDevices(const DevKey &key, CompareProc compare) {
    return BinSearch((*gDevList)->items, (*gDevList)->count, int32(sizeof(void *)), &key, compare);
}
bool IsOpenDevice(DevHandle dev) {
    return gDevList && dev && HObjListSearch(gDevList, dev) >= 0;
}

// Takes the requests whose status is final off the device's list and fires
// their occurrences. Under the list mutex.
void CompleteDeviceRequests(DeviceRec *d) {
    DevRequest **link = &d->requests;
    while (DevRequest *r = *link) {
        if (LoadStatus(r) == kDevReqInProgress) {
            link = &r->link;
            continue;
        }
        *link = r->link;
        r->link = nullptr;
        if (r->occurrence) Occur(r->occurrence);
    }
}

void UnlinkRequest(DeviceRec *d, DevRequest *req) {
    for (DevRequest **link = &d->requests; *link; link = &(*link)->link) {
        if (*link == req) {
            *link = req->link;
            req->link = nullptr;
            return;
        }
    }
}

// Counts the caller in when the device is open. Returns whether it is.
bool EnterDevice(DevHandle dev) {
    ThMutexGuard list(gDevListMutex);
    if (!IsOpenDevice(dev)) return false;
    (*dev)->callers++;
    return true;
}
void LeaveDevice(DeviceRec *d) {
    ThMutexGuard list(gDevListMutex);
    d->callers--;
    ThEventSignal(d->event);
}

// Fills the manager's fields of the request, primes it and, unless the
// caller may go on at once, prods the driver until it has finished.
// Returns: the request's status; mgErrDevParam for a null request;
// mgErrDevRefnum when the device is not open (also stored as the status).
MgErr RunDeviceRequest(DevHandle dev, DevRequest *req, int32 kind, int32 async, uint32 occurrence) {
    if (!req) return mgErrDevParam;
    if (!EnterDevice(dev)) {
        StoreStatus(req, mgErrDevRefnum);
        return mgErrDevRefnum;
    }
    DeviceRec *d = *dev;
    {
        ThMutexGuard own(d->mutex);
        req->reserved = 0;
        req->occurrence = occurrence;
        req->link = nullptr;
        req->unit = d->unit;
        req->kind = kind;
        StoreStatus(req, 0);
        d->prime(req);
        if (LoadStatus(req) == kDevReqInProgress) {
            ThMutexGuard list(gDevListMutex);
            req->link = d->requests;
            d->requests = req;
        }
    }
    if (!(async && gUseAsyncDeviceCalls.load(std::memory_order_relaxed))) {
        while (LoadStatus(req) == kDevReqInProgress) ProdDriver(dev);
    }
    // A synchronous request that finished without a prod saying so is taken
    // off the list here: its record is the caller's again once this returns.
    {
        ThMutexGuard list(gDevListMutex);
        CompleteDeviceRequests(d);
    }
    int16 status = LoadStatus(req);
    LeaveDevice(d);
    return status;
}

// Fills a new device record for the unit with the driver's procedures and
// opens the unit. Under the list mutex.
// Returns: mgNoErr; mgErrMemFull; mgErrDevNotFound when the driver refuses.
// Side effects: on failure the record's event and mutex are gone again.
MgErr OpenDevice(DevHandle dev, ConstPStr name, int16 unit, DevDriverCode *code) {
    DeviceRec *d = *dev;
    PStrCpy(d->name, name);
    d->unit = unit;
    d->code = code;
    d->open = code->procs->open;
    d->close = code->procs->close;
    d->prod = code->procs->prod;
    d->prime = code->procs->prime;
    d->requests = nullptr;
    d->callers = 0;
    MgErr err = ThEventCreate(&d->event, "device", 0);
    if (!err) err = ThMutexCreate(&d->mutex, "device");
    if (!err && d->open(dev, unit) != 0) err = mgErrDevNotFound;
    if (err) {
        ThEventDestroy(d->event);
        ThMutexDestroy(d->mutex);
        d->event = nullptr;
        d->mutex = nullptr;
    }
    return err;
}

}  // namespace

MgErr DevRegisterDriverForTest(ConstPStr name, uint32 kind, DevDriverMain main) {
    if (!name || !name[0]) return mgErrArg;
    std::lock_guard<std::mutex> lock(gDriverRegistryMutex);
    for (auto it = gDriverRegistry.begin(); it != gDriverRegistry.end(); ++it) {
        if (it->name != NameOf(name)) continue;
        if (main) *it = {it->name, kind, main};
        else gDriverRegistry.erase(it);
        return mgNoErr;
    }
    if (main) gDriverRegistry.push_back({NameOf(name), kind, main});
    return mgNoErr;
}

extern "C" MgErr InitDevices(void) {
    if (gDevList) return mgNoErr;
    if (MgErr err = ThMutexCreate(&gDevListMutex, "device list")) return err;
    gDevList = reinterpret_cast<HObjList>(AZNewHClr(int32(offsetof(ObjList, items))));
    if (!gDevList) {
        ThMutexDestroy(gDevListMutex);
        gDevListMutex = nullptr;
        return mgErrMemFull;
    }
    return mgNoErr;
}

extern "C" void CloseAllDevices(void) {
    for (;;) {
        DevHandle first;
        {
            ThMutexGuard list(gDevListMutex);
            if (!gDevList || (*gDevList)->count == 0) break;
            first = static_cast<DevHandle>((*gDevList)->items[0]);
        }
        DevClose(first);
    }
    if (gDevList) AZDisposeHandle(reinterpret_cast<UHandle>(gDevList));
    gDevList = nullptr;
    ThMutexDestroy(gDevListMutex);
    gDevListMutex = nullptr;
}

extern "C" DevHandle DevOpen(ConstPStr name, int16 unit, MgErr *err) {
    MgErr ignored;
    if (!err) err = &ignored;
    *err = mgNoErr;
    if (!name) {
        *err = mgErrDevNotFound;
        return nullptr;
    }
    ThMutexGuard list(gDevListMutex);
    if (!gDevList) {
        *err = mgErrMemFull;
        return nullptr;
    }
    const DevKey key{name, unit};
    int32 at = SearchDevices(key, CompareNameAndUnit);
    if (at >= 0) return static_cast<DevHandle>((*gDevList)->items[at]);

    auto dev = reinterpret_cast<DevHandle>(AZNewHClr(int32(sizeof(DeviceRec))));
    if (!dev) {
        *err = mgErrMemFull;
        return nullptr;
    }
    int32 sameName = SearchDevices(key, CompareName);
    DBPrintf("BinSearch of handle 0x%lx returns %ld", uint32(reinterpret_cast<uintptr_t>(gDevList)),
             sameName);
    DevDriverCode *code = sameName >= 0
                              ? static_cast<DevHandle>((*gDevList)->items[sameName])[0]->code
                              : LoadDRVR(name);
    MgErr openErr = code ? OpenDevice(dev, name, unit, code) : mgErrDevNotFound;
    if (!openErr) {
        code->useCount++;
        if (HObjListInsert(gDevList, dev, -1 - at) != mgNoErr) {
            // The list cannot take the device: the unit is closed again.
            DeviceRec *d = *dev;
            d->close(unit);
            code->useCount--;
            ThEventDestroy(d->event);
            ThMutexDestroy(d->mutex);
            openErr = mgErrMemFull;
        }
    }
    if (openErr) {
        if (code && code->useCount == 0) ReleaseDriverCode(code);
        AZDisposeHandle(reinterpret_cast<UHandle>(dev));
        *err = openErr;
        return nullptr;
    }
    return dev;
}

extern "C" MgErr DevWrtRd(DevHandle device, DevRequest *request, int32 flag, int32 async,
                          uint32 occurrence) {
    return RunDeviceRequest(device, request, flag ? kDevReqWrite : kDevReqRead, async, occurrence);
}

extern "C" MgErr DevCtrlStat(DevHandle device, DevRequest *request, int32 flag, int32 async,
                             uint32 occurrence) {
    return RunDeviceRequest(device, request, flag ? kDevReqControl : kDevReqStatus, async,
                            occurrence);
}

extern "C" MgErr DevAbort(DevHandle device, DevRequest *request) {
    if (!request) return mgErrDevParam;
    DevRequest abort{};
    abort.target = request;
    MgErr err = RunDeviceRequest(device, &abort, kDevReqAbort, 0, 0);
    ThMutexGuard list(gDevListMutex);
    if (IsOpenDevice(device)) UnlinkRequest(*device, request);
    return err;
}

extern "C" void ProdDriver(DevHandle device) {
    if (!EnterDevice(device)) return;
    DeviceRec *d = *device;
    {
        ThMutexGuard own(d->mutex);
        if (d->prod(d->unit)) {
            ThMutexGuard list(gDevListMutex);
            CompleteDeviceRequests(d);
        }
    }
    LeaveDevice(d);
}

extern "C" MgErr DevClose(DevHandle device) {
    ThMutexGuard list(gDevListMutex);
    if (!IsOpenDevice(device)) return mgErrDevRefnum;
    DeviceRec *d = *device;
    do {
        d->callers++;
        while (DevRequest *r = d->requests) {
            ThMutexRelease(gDevListMutex);
            DevAbort(device, r);
            ThMutexAcquire(gDevListMutex);
        }
        d->callers--;
        ThEventSignal(d->event);
        while (d->callers > 0) {
            ThMutexRelease(gDevListMutex);
            ThEventWait(d->event);
            ThMutexAcquire(gDevListMutex);
        }
    } while (d->requests);

    // The list mutex stays held from here on, so that no caller enters the
    // device and no DevOpen finds it while it closes.
    MgErr err = d->close(d->unit) ? mgErrDevNotFound : mgNoErr;
    if (--d->code->useCount == 0) ReleaseDriverCode(d->code);
    ThEventDestroy(d->event);
    ThMutexDestroy(d->mutex);
    HObjListSearchDelete(gDevList, device);
    AZDisposeHandle(reinterpret_cast<UHandle>(device));
    return err;
}

// ---- Signal procedures ----

namespace {

constexpr int32 kMaxSignalProcs = 6;

// The procedures of one signal. The dispatcher reads count and procs in
// signal context, without a lock; the rest is read and written under
// gSignalMutex only.
struct SignalSlot {
    std::atomic<int32> count;
    std::atomic<SignalProc> procs[kMaxSignalProcs];
    struct sigaction previous;
};
static_assert(std::atomic<SignalProc>::is_always_lock_free);

SignalSlot gSignalSlots[NSIG];
std::mutex gSignalMutex;

void DispatchSignal(int sig) {
    if (sig <= 0 || sig >= NSIG) return;
    int savedErrno = errno;
    SignalSlot &slot = gSignalSlots[sig];
    for (int32 i = slot.count.load(std::memory_order_acquire); i-- > 0;)
        if (SignalProc proc = slot.procs[i].load(std::memory_order_acquire)) proc(sig);
    errno = savedErrno;
}

}  // namespace

extern "C" int32 SetSignalHandler(int32 sig, SignalProc proc, int32 add) {
    if (sig <= 0 || sig >= NSIG || sig == SIGALRM || !proc) return 1;
    std::lock_guard<std::mutex> lock(gSignalMutex);
    SignalSlot &slot = gSignalSlots[sig];
    const int32 n = slot.count.load(std::memory_order_relaxed);
    if (add) {
        if (n >= kMaxSignalProcs) {
            DBPrintf("AddProdProc: out of room for signal %d", sig);
            return 1;
        }
        slot.procs[n].store(proc, std::memory_order_release);
        slot.count.store(n + 1, std::memory_order_release);
        if (n > 0) return 0;
        struct sigaction action {};
        action.sa_handler = DispatchSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(sig, &action, &slot.previous) != 0) {
            slot.count.store(0, std::memory_order_release);
            slot.procs[0].store(nullptr, std::memory_order_release);
            return 1;
        }
        return 0;
    }

    int32 at = 0;
    while (at < n && slot.procs[at].load(std::memory_order_relaxed) != proc) at++;
    if (at == n) return 1;
    if (n == 1 && sigaction(sig, &slot.previous, nullptr) != 0) return 1;
    for (int32 i = at; i < n - 1; i++)
        slot.procs[i].store(slot.procs[i + 1].load(std::memory_order_relaxed),
                            std::memory_order_release);
    slot.procs[n - 1].store(nullptr, std::memory_order_release);
    slot.count.store(n - 1, std::memory_order_release);
    return 0;
}

extern "C" bool SignalIgnored(int32 sig) {
    if (sig <= 0 || sig >= NSIG) return false;
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}
