// The VISA layer: the VISA library, found and loaded at run time on the
// first VISA call, its table of 47 entry points, and the VISA sessions that
// compiled VIs hold as refnums (cookies of the session jar), with opening,
// closing and the exclusive use of a session by one clump at a time, which
// a session on GPIB shares with the GPIB routines of its board. The routines
// run on execution threads; VisaInit and VUnInitVisa are steps of the
// application's start-up and shut-down.
#pragma once

#include "exec/unitaccess.h"
#include "platform/manager.h"
#include "types/typedesc.h"

// Statuses of this layer's own (the rest are the library's, passed on).
enum : int32 {
    kVisaErrInvObject = int32(0xBFFF000E),        // the refnum is not a live session
    kVisaErrLibraryNotFound = int32(0xBFFF009E),  // no VISA library along the search
    kVisaErrSystem = int32(0xBFFF0000),           // the layer is not started
};

extern "C" {

// Reads the preferences "syncVisa" (every read and write synchronous) and
// "cleanupVisa" (GPIB sessions closed when their top-level VI stops), makes
// the VISA mutex and the session jar. The library is not loaded here.
// Returns: mgNoErr; mgErrMemFull when the mutex or the jar cannot be made
// (the layer is then left unstarted).
MgErr VisaInit(void);
// Closes every session (their library sessions too, each pending transfer
// stopped first) and the default resource manager, unloads the library,
// and disposes of the jar and the mutex.
// Returns: mgNoErr; the error of listing the sessions.
MgErr VUnInitVisa(void);
// Loads the library when it is not loaded: "libvisa.so" as the system's
// loader finds it; then in the platform folder's "bin" below $VXIPNPPATH;
// then in each folder of $LD_LIBRARY_PATH; then in "/opt/vxipnp"'s. Every
// entry point is looked up (a missing one stays null), and the default
// resource manager is opened. A library without viReadAsync or viWriteAsync
// makes every later transfer synchronous. The places that fail before one
// loads say nothing; when none loads, one debug line names the places
// tried and the loader's last message.
// Returns: 0 when loaded; kVisaErrLibraryNotFound when no file is found;
// the loader's mgErrNotEnabled or mgErrRsrcFileNotFound when the last one
// found cannot be loaded; mgErrRsrcNotFound without viOpenDefaultRM; the
// resource manager's error status; kVisaErrSystem before VisaInit. A failed
// load leaves nothing loaded, and the next VISA call tries again.
int32 LoadVisaLib(void);

// Opens the resource name (at most 255 characters are used) with the
// access mode and open time-out (ms) and makes a refnum for it, whose class
// is the object-manager id of the refnum descriptor td (null: none). A
// session on a GPIB or GPIB-VXI interface is marked with its board; with
// "cleanupVisa" on, it is closed when the calling clump's top-level VI
// stops.
// Returns: 0; the library's warning of the open (the refnum is made, but
// the session is not looked at further); the error status of the open (no
// refnum); VNewSesn's error (the library session closed again); the status
// of reading the interface type or number (the refnum stays). *refnum is 0
// unless a refnum was made.
int32 VisaOpen(LStrHandle name, uint32 mode, uint32 timeout, ConstTDPtr td, uint32 *refnum);
// Closes the session's library session and disposes of the refnum.
// Returns: viClose's status; kVisaErrInvObject for a refnum that is not live.
int32 VisaClose(uint32 refnum);
// UnitAccess (exec/unitaccess.h) on the session for qe with the operation
// kUnitWithdraw, kUnitAcquire or kUnitRelease, its result in *access: a
// session on GPIB uses its board's unit (GPIBUnitAccess), any other a lock
// of its own, made on first use. A release by the owner stops a transfer it
// left pending.
// Returns: 0; kVisaErrInvObject (*access kUnitGoOn); mgErrMemFull when no
// lock can be made (*access kUnitGoOn); GPIBUnitAccess's result.
int32 VisaAccess(uint32 refnum, int32 *access, QE *qe, int32 op);
// *board: the GPIB board of a session on GPIB or GPIB-VXI, else -1.
// Returns: 0; kVisaErrInvObject; the load error.
int32 VisaIsGPIB(uint32 refnum, int32 *board);

// Makes a refnum for the library session session named name (a Pascal
// string), with a copy of the object-manager id omid (inside a refnum
// descriptor; null: none) as its class.
// Returns: 0; 1 when refnum is null or session 0 (*refnum is set to 0 only
// when both are given); mgErrMemFull.
int32 VNewSesn(ConstPStr name, const uint8 *omid, uint32 session, uint32 *refnum);
// Disposes of the refnum and its record; the library session stays open.
// Returns: 0; 1 for a refnum that is null or not live.
int32 VDisposeSesn(uint32 refnum);
// *session: the library session of the refnum, 0 when it is not live.
// Returns: 0; 1 when an argument is null or the refnum not live.
int32 VCookieToSesn(uint32 refnum, uint32 *session);
// Opens a resource manager of its own (not the default one) and makes a
// refnum "RM" for it.
// Returns: 0; 1 for a null refnum; the load error; mgErrRsrcNotFound
// without viOpenDefaultRM; its error status; VNewSesn's error.
int32 VNewRMSesn(uint32 *refnum);
// Fills array (a DS handle of an int32 array: count, elements) with the
// live refnums.
// Returns: 0; 1 for a null handle; the memory manager's error.
int32 VGetAllOpenSessions(UHandle array);
// 1 when value is a live VISA refnum, else 0.
int32 VIsAVisaRefnum(uint32 value);
}

// Registers the VISA layer: VisaInit and VUnInitVisa as the application's
// VISA steps (shell/appmanagers.h) and VIsAVisaRefnum as the run-time
// library's VISA refnum test (runtime/rtservices.h). The program calls it
// before it starts.
void InstrInstallVisa();
