// Clean-up procedures: the table of procedures that compiled code and
// external code register to be called when a VI stops, when it is reset, or
// when the program exits. Run control calls them; gCleanTblMutex guards the
// table.
#pragma once

#include "platform/manager.h"

// A clean-up procedure receives the user data it was registered with.
typedef void (*QBCleanupProc)(intptr_t userData);

// Registration modes: 0 removes; 1 called only at exit; 2 and 4 called when
// the VI stops; 3 and 5 called when the VI is reset. Modes 4 and 5 may not
// be registered by the VI's own clumps.
enum : int32 {
    kCleanupRemove = 0,
    kCleanupOnExit = 1,
    kCleanupOnStop = 2,
    kCleanupOnReset = 3,
    kCleanupOnStopOther = 4,
    kCleanupOnResetOther = 5,
};

// An entry of the table (native); a null procedure marks a free entry.
struct CleanupEntry {
    UHandle vi;
    UHandle dsh;
    QBCleanupProc proc;
    intptr_t userData;
    int32 mode;
};

extern "C" {
// The table: an AZ handle of CleanupEntry, made with 8 free entries on the
// first registration and grown by 8 when full; null until then.
extern UHandle gCleanTbl;

// Registers (or, with mode 0, removes) a procedure for the VI of the calling
// clump's hierarchy: mode 1 for the calling clump's own data space and no
// VI, so that it runs only at exit; other modes for the top-level data space
// of the hierarchy and its VI. Runs inside a clump: a calling thread that
// runs none is a broken invariant (0).
// Returns: 1 done; 0 refused (no top-level run, a duplicate, mode 4 or 5 from
// the VI's own clump, a table that cannot grow, nothing to remove).
int32 RTSetCleanupProc(QBCleanupProc proc, intptr_t userData, int32 mode);
// The same for the VI of that name (a Pascal string) in memory, with no
// data space. Returns 0 when there is none.
int32 ExtRTSetCleanupProc(ConstPStr viName, QBCleanupProc proc, intptr_t userData, int32 mode);
// Mode 0 frees the first entry with that procedure and user data. Other
// modes take the first free entry for {vi, dsh, proc, userData, mode}.
// Returns: 1 done; 0 refused: modes 4 and 5 when the calling clump belongs
// to vi, an entry equal in VI, data space, procedure and user data, a table
// that cannot be made or grow (the memory manager records the failure),
// nothing to remove, a null procedure.
int32 CoreRTSetCleanupProc(UHandle vi, UHandle dsh, QBCleanupProc proc, intptr_t userData,
                           int32 mode);

// Calls, in table order, and frees the entries of dsh's VI whose data space
// is null or dsh and whose mode is 2 or 4; with a null dsh (exit), every
// entry whatever its mode. Procedures run under gCleanTblMutex (recursive)
// and must not register entries; removing one is safe, each entry being
// read afresh before it is called.
void CallCleanupProcs(UHandle dsh);
// The same for modes 3 and 5 when dsh's VI is reset; a null dsh calls none.
void CallResetCleanupProcs(UHandle dsh);
// The program's exit: calls every entry left (CallCleanupProcs(null)) and
// frees the table. The engine's shut-down runs it.
void FinishCleanupProcs(void);
}
