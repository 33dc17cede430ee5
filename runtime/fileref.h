// File refnums: the one jar of refnums that name open files, the records
// behind them, and the validity test of every refnum kind of the system.
// Opening, reading and writing through file refnums are runtime/fileio.h.
// Any thread; the jar serialises the refnum operations with its own mutex.
#pragma once

#include "platform/cookie.h"
#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"

// A file refnum: a cookie of the file-refnum jar; 0 is never one.
typedef MagicCookie FRefNum;

// Refnum kinds: the first word of the object-manager id of a refnum
// descriptor (code 0x70).
enum RefnumKind : int32 {
    kRefKindNone = 0,
    kRefKindDatalog = 1,   // a file; a datalog when a defined record type follows
    kRefKindFile = 2,
    kRefKindUntracked3 = 3,  // validity not tracked: any non-zero value
    kRefKindUntracked4 = 4,
    kRefKindNetwork = 5,   // a network connection or listener
    kRefKindVisa = 6,      // a VISA session
    kRefKindAutomation = 7,
    kRefKindVIServer = 8,  // sub-kind 1 application, 2 VI
    kRefKindRTMenu = 9,    // a run-time menu
    kRefKindIVI = 10,      // a VISA session of an IVI class
};
enum : int32 {
    kVIServerSubKindApp = 1,
    kVIServerSubKindVI = 2,
};

extern "C" {
// Creates the file-refnum jar (a start-up step of the application).
// Returns: mgNoErr; mgErrMemFull when the jar cannot be made.
MgErr InitFPMgr(void);
// Disposes of the jar when there is one (the refnums in it die with it).
void UnInitFPMgr(void);

// Makes a refnum for an open file: a record holding a copy of path, fd and
// record index 0.
// Returns: mgNoErr and *refnum; the error of copying the path (mgErrArg for
// not-a-path); mgErrMemFull when memory or the jar is exhausted (also with
// no jar). On any failure *refnum is 0 and nothing is left made.
MgErr FNewRefNum(FPath path, File fd, FRefNum *refnum);
// Frees the refnum and its record and path; the file is not closed.
// Returns: mgNoErr; mgErrArg when the refnum is not live.
MgErr FDisposeRefNum(FRefNum refnum);
// FPIsARefnum(refnum, kRefKindFile, 0).
bool FIsARefNum(FRefNum refnum);
// The open file of a live refnum.
// Returns: mgNoErr and *fd; mgErrArg with *fd null when not live.
MgErr FRefNumToFD(FRefNum refnum, File *fd);
// Copies the refnum's path into the existing handle path.
// Returns: mgNoErr; else the error, path then the not-a-path value.
MgErr FRefNumToPath(FRefNum refnum, FPath path);
// The run-time form: a null *pathVar first receives a new not-a-path handle
// (mgErrMemFull when it cannot be made).
// Returns: mgNoErr, also for a dead refnum (*pathVar then not-a-path).
MgErr FPRefnumToPath(FRefNum refnum, FPath *pathVar);
// Whether value is a live refnum of the kind (and, for kRefKindVIServer,
// the sub-kind): kinds 1 and 2 the file-refnum jar, 3 and 4 any non-zero
// value, 5 the network manager, 6 and 10 VISA, 7 automation, 8 the VI
// server, 9 run-time menus. Kind 0 is never valid; another kind or VI
// server sub-kind is a broken invariant (reported), then false.
bool FPIsARefnum(uint32 value, int32 kind, int32 subKind);
}
