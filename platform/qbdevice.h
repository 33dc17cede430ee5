// The device manager: the tick thread, which wakes at a fixed period, counts
// down the countdown words of gAA that compiled code and the engine poll to
// decide when to yield, and calls the engine's tick procedure; devices, whose
// drivers take read, write, control and status requests; the table of
// procedures attached to signals; and the process's millisecond sleep.
#pragma once

#include "platform/manager.h"
#include "platform/qbthread.h"

typedef void (*CDTickProc)(void);

extern "C" {
// The tick period in milliseconds: 55 until CDMgrInit reads "CDIntervalTicks".
extern int32 gCDRIntervalTicks;

// Reads "HardWaitTimeCritical", "CDIntervalTicks" (1 ms for the remote
// execution engine; negative gives 55) and "useAsyncDeviceCalls" and starts
// the tick thread. A second call without CDMgrFinish is an assertion.
// Returns: mgNoErr; the thread creation's error (nothing then runs).
MgErr CDMgrInit(void);
// Stops the tick thread and waits until it has left; nothing when not
// started. Returns mgNoErr.
MgErr CDMgrFinish(void);
// Sets the procedure the tick thread calls after each count-down (null for
// none). Returns mgNoErr.
MgErr CDMgrSetProc(CDTickProc proc);
MgErr CDMgrStart(void);
MgErr CDMgrStop(void);
// Stores in *addr the address of gAA's second countdown word when flag is
// set, else callersWord; sets *word to 0.
void SetUpBOCPtr(int32 **addr, int32 *word, int32 *callersWord, int32 flag);
// Sleeps microseconds rounded down to milliseconds, waiting in poll on no
// descriptors. Returns 0.
int32 QBUSleep(uint32 microseconds);
}

// ---- Devices ----
//
// A device is a driver opened for one unit. Drivers are code resources of
// type 'QBSB' in a resource file of type 'QBSB' named like the driver, in
// the library folder (gPlatformHooks.libDir). A device handle is a cleared
// AZ handle holding a DeviceRec; requests are the caller's records.

struct DeviceRec;
typedef DeviceRec **DevHandle;

// The request kinds.
enum : int32 {
    kDevReqAbort = 0,
    kDevReqRead = 2,
    kDevReqWrite = 3,
    kDevReqControl = 4,
    kDevReqStatus = 5,
};
// A request whose status is kDevReqInProgress has not finished; every other
// status is its final result.
constexpr int16 kDevReqInProgress = 1;

// The head of a request record. The manager sets these fields; a driver's
// own request record begins with them and adds what the driver reads. The
// status is read and written by several threads: the manager and drivers
// store and load it through std::atomic_ref.
struct DevRequest {
    int32 reserved;         // cleared by the manager
    int16 unit;
    DevRequest *link;       // the next request in progress on the device
    uint32 occurrence;      // fired when the request completes (0: none)
    int32 kind;             // kDevReqAbort .. kDevReqStatus
    int16 status;           // kDevReqInProgress, or the final result
    DevRequest *target;     // for an abort request, the request it aborts
};

// The driver's four procedures, in the order its main entry returns them.
// open answers 0 when the unit opened; prime starts a request and sets its
// status; prod answers non-zero when some request may have completed; close
// answers 0 when the unit closed.
struct DevDriverProcs {
    int32 (*open)(DevHandle device, int16 unit);
    void (*prime)(DevRequest *request);
    int32 (*prod)(int16 unit);
    int32 (*close)(int16 unit);
};

// A driver's main entry: called with the selector 'DRVR', it returns the
// driver's procedure table, or null when it refuses to run.
typedef DevDriverProcs *(*DevDriverMain)(uint32 selector);

// The prepared driver code that every device of one driver shares: the
// loaded module (null for a driver registered in-process by a test), the
// kind word of its header, its main entry, and the driver's procedure table
// and use count (the devices open on it).
struct DevDriverCode {
    struct ExtCodeRec *module;
    uint32 kind;
    DevDriverMain main;
    DevDriverProcs *procs;
    int32 useCount;
};

// An open device. Every field but the request list and the caller count is
// fixed while the device is open; those two are guarded by the device-list
// mutex, calls into the driver by the device's own mutex.
struct DeviceRec {
    uint8 name[256];           // Pascal string
    int16 unit;
    DevDriverCode *code;
    int32 (*open)(DevHandle device, int16 unit);
    int32 (*close)(int16 unit);
    int32 (*prod)(int16 unit);
    void (*prime)(DevRequest *request);
    DevRequest *requests;      // in progress, the most recent first
    ThEvent event;             // signalled whenever a caller leaves
    ThMutex mutex;             // held around every call into the driver
    int32 callers;             // callers inside the device
};

// A procedure attached to a signal; called in signal context with the
// signal number, so it may only do what a signal handler may.
typedef void (*SignalProc)(int32 sig);

extern "C" {
// Creates the empty device list and its mutex (a platform start-up step).
// Returns: mgNoErr; mgErrMemFull, nothing then left made.
MgErr InitDevices(void);
// Closes every device and frees the list and its mutex.
void CloseAllDevices(void);

// The open device of that name and unit, opened (its driver loaded, or
// shared with another unit of the same driver) when it is not open yet.
// Opening an open device again gives the same handle. err may be null.
// Returns: the device; null with *err mgErrMemFull when the list is missing
// or memory is full, mgErrDevNotFound when the driver cannot be loaded or
// refuses to open.
DevHandle DevOpen(ConstPStr name, int16 unit, MgErr *err);
// Runs a write (flag set) or read request; with async set and the
// preference "useAsyncDeviceCalls" on, returns at once and fires the
// request's occurrence when a later prod completes it, else prods the
// driver until the request has finished.
// Returns: the request's status; mgErrDevParam for a null request;
// mgErrDevRefnum when the device is not open (the status is then set to it).
MgErr DevWrtRd(DevHandle device, DevRequest *request, int32 flag, int32 async, uint32 occurrence);
// The same for a control (flag set) or status request.
MgErr DevCtrlStat(DevHandle device, DevRequest *request, int32 flag, int32 async,
                  uint32 occurrence);
// Aborts a request in progress through the driver and takes it off the
// device's list. Returns: the abort's status; mgErrDevParam for a null
// request; mgErrDevRefnum when the device is not open.
MgErr DevAbort(DevHandle device, DevRequest *request);
// Aborts the device's requests, waits for its other callers to leave,
// closes the unit and frees the device (and the driver code when no other
// device uses it).
// Returns: mgNoErr; mgErrDevRefnum when the device is not open;
// mgErrDevNotFound when the driver's close failed (the device is freed).
MgErr DevClose(DevHandle device);
// Calls the driver's prod once and completes the requests that finished;
// nothing when the device is not open.
void ProdDriver(DevHandle device);

// ---- Signal procedures ----

// Adds (add non-zero) or removes proc for sig. The first procedure installs
// the dispatcher as the signal's handler and keeps the handler before it;
// removing the last puts that one back. The dispatcher calls the procedures
// from the last added to the first. Up to six procedures per signal.
// Returns: 0; 1 for a signal outside 1 .. NSIG - 1, SIGALRM, a null
// procedure, a seventh procedure, a procedure not registered, or a handler
// the system refuses to change.
int32 SetSignalHandler(int32 sig, SignalProc proc, int32 add);
// Whether the action in force for sig is to ignore it, as a program started
// under nohup finds SIGHUP, or one started in the background of a shell
// without job control SIGINT. False for a signal outside 1 .. NSIG - 1.
bool SignalIgnored(int32 sig);
}
