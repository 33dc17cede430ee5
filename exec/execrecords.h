// The engine's in-memory records that compiled clump code shares with it: the
// data-space header with its procedure slots, queue elements, entry locks,
// priority queues, run queues and execution contexts. Native structs in field
// order; every size and offset is derived with sizeof/offsetof. Plain C, so
// that clump sources can see the same layout.
#pragma once

#ifdef __cplusplus
#include "exec/virecbits.h"
#include "platform/manager.h"
#include "platform/qbthread.h"
#else
#include <stdint.h>
typedef int16_t int16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef uint8_t uint8;
typedef uint8 *UPtr;
typedef UPtr *UHandle;
typedef struct ThThreadRec *ThThread;
typedef struct ThMutexRec *ThMutex;
typedef struct ThEventRec *ThEvent;
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A code address inside compiled code (an entry or a resume address); 0 is
// none. A clump that returns 0 has ended or been handed over.
typedef uintptr_t QBCodeAddr;

// Magic words of the records, checked by assertions.
#define kMagicECTX 0x45435458u /* 'ECTX' */
#define kMagicPREQ 0x50524551u /* 'PREQ' */
#define kMagicEXEQ 0x45584551u /* 'EXEQ' */
#define kMagicQELM 0x51454c4du /* 'QELM' */
#define kMagicDATA 0x44415441u /* 'DATA' */
#define kMagicVENT 0x56454e54u /* 'VENT' */

// Levels of the main run queue and of an entry's wait queue.
#define kExecQMaxLevels 5

typedef struct QE QE;
typedef struct EC EC;
typedef struct PrEQ PrEQ;
typedef struct ExecQ ExecQ;
typedef struct DataSpace DataSpace;

// Queue element: the unit of scheduling, one per clump, plus the own and the
// entry element of every data space.
struct QE {
    QE *link;                // next element of the ExecQ it is in; null in none
    DataSpace *ds;           // the data space it belongs to
    int16 shortCount;        // inputs still missing before the clump may run
    int16 qPriority;         // copied from the data space's effective priority at enqueue
    QBCodeAddr resume;       // where Exec enters the code next
    int32 codeWord16;        // the compiled code's
    int32 startWords[2];     // cleared before every start, retry and resume
    int32 *runFlags;         // the activation's run-flags record
    int16 waitState;         // 0 ready; 2, 3, 4 waiting; 5 inside a subroutine call; 6 sleep first
    int16 abortFlag;         // 1 while the element unwinds an abort
    QE *clumpNext;           // next element of the data space's clump chain
    EC *ec;                  // the context running or last running it
    EC *homeEC;              // the caller's context when it entered a subVI
    uint32 magic;            // kMagicQELM
    int32 clumpNumber;
    int32 runPhase;          // the C routine's phase: 0 start, 2 entry queued, 4 code running
    int32 codeWords[9];      // the compiled code's
};

// Wait states of a queue element.
enum {
    kQEReady = 0,
    kQEWaiting = 2,
    kQEWaitOpenPanel = 3,
    kQEWaitClosePanel = 4,
    kQEWaitInSubroutine = 5,
    kQESleepFirst = 6
};

// Priority queue of 1 to 5 levels: ordered by clamped priority, highest first,
// first in first out within one priority. tail[k] designates the link word of
// the last element whose clamped priority is k or higher, or the head word
// when there is none; since the link is a QE's first word, the head word reads
// as the link of an element in front of the first.
struct ExecQ {
    uint32 magic;   // kMagicEXEQ
    int32 levels;
    QE *head;
    QE **tail[kExecQMaxLevels + 1];
};

// Run queue of a slot that has threads.
struct PrEQ {
    uint32 magic;      // kMagicPREQ, set last by InitPrEQ
    int32 slot;
    ExecQ *mainQ;      // 5 levels
    ThEvent qeAvail;   // null when unthreaded
    ThMutex qRights;   // null when unthreaded
    ExecQ *restingQ;   // 1 level
    int32 resting;     // the resting queue is not empty
    int32 rotation;    // rotation toggle of RotPrEQ
    int32 nContexts;
    EC *firstEC;
};

// Execution context: one per thread that serves a run queue; context 0 is the
// user-interface thread's.
struct EC {
    uint32 magic;          // kMagicECTX
    PrEQ *runQueue;
    int32 slot;            // 0 = the user-interface context
    int32 system;          // 0..5
    QE *current;           // null between clumps
    QE *outerCaller;       // outermost caller of a subroutine-priority call running in place
    int32 yieldWord;       // own yield word
    ThThread thread;
    int32 running;         // set while its Exec runs
    int32 keepRunning;     // cleared by FinishExec
    int32 *yieldWordPtr;   // the yield word compiled code polls
    int32 countdown2;      // second countdown word
    int32 profiling;       // Done calls the profiling hook when set
    int32 threadPriority;  // 0..4
    int32 occGroup;        // occurrence thread group
    intptr_t *infoWordPtr; // the per-context info word of compiled code
    intptr_t infoWords[2]; // where infoWordPtr points until code sets it
};

// Procedure slots through which the engine talks to a data space's code.
typedef struct CProcs {
    void (*go)(DataSpace *ds);
    QE *(*retry)(DataSpace *ds);
    QE *(*resume)(DataSpace *ds);
    QBCodeAddr (*reset)(DataSpace *ds, QE *qe);
    void (*dispose)(DataSpace *ds);
    int32 (*init)(DataSpace *ds);
    int32 (*load)(DataSpace *ds);
    int32 (*save)(DataSpace *ds);
    int32 (*errorStop)(DataSpace *ds, int32 code, int32 source, intptr_t object);
    int32 (*constant)(DataSpace *ds);
    int32 (*rngChk)(DataSpace *ds, intptr_t a, intptr_t b, intptr_t value);
    int32 (*dcoDflt)(DataSpace *ds, int32 dco);
    int32 (*setAllDflt)(DataSpace *ds, int32 mode);
    int32 (*dcoCopy)(DataSpace *ds, int32 dco, void *from, void *to);
    int32 (*dcoCopyToOp)(DataSpace *ds, int32 dco, void *to);
    int32 (*dcoCopyFrOp)(DataSpace *ds, int32 dco, void *from);
    QBCodeAddr codeEntry;  // entered by the C routine through CallCode
    void (*initCodePtrs)(DataSpace *ds);
    QBCodeAddr spare;
    int32 (*reInit)(DataSpace *ds);
    QBCodeAddr (*cRoutine)(DataSpace *ds, QE *qe);  // called by Skidoodle
} CProcs;
#define kCProcsSlots 21

// Entry lock of a non-reentrant VI.
typedef struct VIEntry {
    ThMutex dsRights;       // threaded only
    ThMutex dsMessageLock;  // made only on request
    ExecQ *waitQ;           // callers waiting to enter; null for a subroutine-priority VI
    QE *owner;              // the caller inside the VI; null when free
    int32 *busyFlag;        // subroutine-priority VIs only
    uint32 magic;           // kMagicVENT
    QE entryQE;             // runs the VI's code for the owner away from its caller
} VIEntry;

// The run-flags record's word that holds the caller's flags, as an index of
// int32 words (byte 120); its bits are named in exec/virecbits.h.
#define kRunFlagsCallerWord 30

// Header of a data space: the start of a DS handle's block, followed by the
// VI's data. Words named codeNNN belong to compiled code (NNN is their place
// in the stored layout); the engine only clears them.
struct DataSpace {
    int16 fpUpdate[4];        // panel-update words of a subVI call
    int16 completionFlags;    // 1 log, 2 print the panel at completion
    int16 shrinkState;        // -1 after initialisation; 1 once shrunk after a subVI run
    int16 inUse;              // 1 while a caller owns the VI's entry
    int16 code14;
    UHandle viRecord;         // the owning VI record
    CProcs procs;
    UHandle typeMap;
    UHandle self;             // the data space's own handle
    UHandle panelHeap;        // the panel heap when the panel shows this data space
    const void *rtTable;      // the run-time routine table
    int32 size;
    int16 panelUpdate;        // indicator writes reach the display
    int16 panelHeapStatus;    // 1 when the panel shows this data space
    int16 ownPanelUpdate[2];  // merged into fpUpdate[1], fpUpdate[2] by a subVI call
    int16 shrinkAfterRun;
    int16 headerRepaired;     // the stored header size was wrong: code not initialised
    int32 code136[5];
    int16 hierarchyReset;     // the whole hierarchy is being reset
    int16 retryPending;
    int32 panelWindowOpen;
    uint32 magic;             // kMagicDATA, set last
    int32 *runFlags;          // the activation's run-flags record
    int32 code172;
    UHandle delegate;         // delegate data space whose code the run phase enters
    int32 code180[2];
    ExecQ *restingQ;          // 1 level; not for subroutine-priority VIs
    VIEntry entry;
    QE ownQE;                 // top-level runs
    int16 priority;           // the VI's priority, 0..4
    int16 effPriority;        // the highest of it and the callers' effective priorities
    UHandle path;
    int32 code416[2];
    UHandle nextClone;        // next clone of a reentrant VI
    int32 code428;
    int32 resetProcRan;       // cleared after the reset procedure ran
    int32 code436[5];
    int32 nClumpQEs;
    QE **clumpQEs;            // by clump number
    int32 prefExecSystem;     // 0..5; -1 for none
    int32 resolvedSlot;       // 0..25
    const int32 *byPriority;  // the row of gESysByPriority for the effective priority
    int32 code476[3];
    int32 nDCOs;              // front-panel data items
    int32 dcoTableOffset;     // from the header; 36-byte rows
    int32 serial;             // user events about this data space carry it
    UHandle callerDS;         // the caller's data space, for a clone
    void *updateQueue;
    QBCodeAddr entryResume;   // where the entry element resumes on the VI's own system
    int32 threadedApp;        // gThreadedApp at initialisation
    int32 code516[3];
};

#ifdef __cplusplus
}
#endif
