// Unit-access locks: one clump at a time gets exclusive use of a resource
// that is not reentrant (an instrument unit, a non-reentrant external
// routine). Clumps never block a thread on a lock: a clump that cannot have
// the unit waits in the lock's queue and returns to Exec. Used by instrument
// I/O, external code nodes and compiled code.
#pragma once

#include "exec/execrecords.h"

extern "C" {

#define kMagicUACC 0x55414343u /* 'UACC' */

// The lock. Callers may allocate the block larger and keep their own data
// behind the record (at sizeof(UnitAccessRec)).
typedef struct UnitAccessRec {
    uint32 magic;      // kMagicUACC
    ThMutex unitRights;  // "UnitRights"; null for a lock made without a mutex
    int32 system;      // the unit's execution system (1..5); -1 for none
    QE *owner;         // null when free
    ExecQ *waitQ;      // waiting clumps, by queue priority
} UnitAccessRec;

// The size a caller names for the bare record; a larger size asks for that
// many bytes of the caller's own behind the record.
#define kUnitAccessRecBaseSize 20

// Operations of UnitAccess.
enum { kUnitWithdraw = 0, kUnitAcquire = 1, kUnitRelease = 2 };

// Results of UnitAccess.
enum {
    kUnitOwned = 0,       // the caller owns the unit and goes on
    kUnitQueued = 1,      // queued as a waiter, or moved to the unit's system: return to Exec
    kUnitSentHome = 2,    // released and sent back to its home system: return to Exec
    kUnitGoOn = 3         // release done, or nothing to do: go on
};

// A zeroed lock block of size bytes (kUnitAccessRecBaseSize for the bare
// record, more for data of the caller's own behind it) with a wait queue of
// levels levels (1 when not positive, at most 5), the given execution system
// and, when withMutex is non-zero, the mutex "UnitRights".
// Returns: the lock; null for a size below kUnitAccessRecBaseSize or when
// memory or the mutex cannot be had (nothing is left made then).
UnitAccessRec *AllocUnitAccessRec(int32 size, int32 levels, int32 system, int32 withMutex);
// AllocUnitAccessRec(kUnitAccessRecBaseSize, 5, system, 1).
UnitAccessRec *AllocStdUnitAccessRec(int32 system);
// Frees the wait queue, the mutex and the block; clears the magic first. A
// null lock is nothing to do.
void DisposeUnitAccessRec(UnitAccessRec *rec);

// Acquires (kUnitAcquire), releases (kUnitRelease) or withdraws a waiter
// (kUnitWithdraw) for the clump qe.
// Acquire: an aborting qe gets kUnitOwned and the lock is untouched; a unit
// owned by another clump queues qe (kUnitQueued); otherwise qe owns it, and
// when the unit has a system whose slot for qe's priority is not the slot of
// the context running qe, qe is put on that slot's run queue (kUnitQueued),
// else kUnitOwned.
// Release: by the owner, the next waiter becomes the owner and is put on a
// run queue (the one it last ran on, or the unit system's slot for its
// priority); an owner running on the unit system's slot whose home is on
// another slot goes home (kUnitSentHome), else kUnitGoOn. By another clump:
// a debug line, and the unit is handed on only when it is free (kUnitGoOn).
// Withdraw: qe leaves the wait queue and goes to its context's run queue
// (kUnitGoOn).
// Returns kUnitGoOn for a null lock and for another operation (after an
// assertion).
int32 UnitAccess(UnitAccessRec *rec, QE *qe, int32 op);
// Puts every waiter on its home context's run queue and empties the queue.
void EmptyUnitWaitQ(UnitAccessRec *rec);
}
