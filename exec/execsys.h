// Execution systems: the 26 slots with their run queues and execution
// contexts, the priority queues, the start and stop of the engine, the
// thread-count preferences, and the tick procedure that counts down the
// contexts' yield words.
#pragma once

#include "exec/execrecords.h"

constexpr int32 kNumESysSlots = 26;
constexpr int32 kNumESystems = 6;  // the user-interface system and five others
constexpr int32 kNumESysPriorities = 5;

extern "C" {
// Engine state; see InitExec. Words read by other threads without a lock are
// read through std::atomic_ref.
extern PrEQ *gRQ;
extern EC *gEC;
extern int32 gNTotalExecSystems;
extern int32 gNEContexts;
extern int32 gNECsCreated;
extern int32 gThreadedApp;
extern int32 gRealESysIdx[kNumESysSlots];
extern PrEQ *gESysRQs[kNumESysSlots];
extern EC *gESysECs[kNumESysSlots];
extern int32 gESysByPriority[kNumESysPriorities][kNumESystems];
extern const int32 gESysFirstSlot[kNumESystems];
extern int32 gESysStdNParallel;
extern int32 gNProcessors;
extern int32 gExecSlice;
extern int32 gTickerWorking;
extern int32 gResettingDlgDelay;
extern int32 gUseOldData;
extern int32 gUseOldDataOnArrays;
extern ThMutex gExecSystemRights;
extern ThMutex gCleanTblMutex;
extern ThMutex gGPIBMutex;
extern int32 gExecInited;
extern int32 gResetInProgress;
extern int32 gCustomConfigInFile;
extern int32 gFactDefaultsUsed;
extern intptr_t gQBInternals[6];

// The slot's name ("normalPriorityESys"), and its thread-count preference key
// as a Pascal string (null for slot 0).
const char *ESysSlotName(int32 slot);
ConstPStr ESysSlotKey(int32 slot);
// The slot's defaults: thread count, fallback slot, system and priority.
int32 ESysDefaultThreads(int32 slot);
int32 ESysFallback(int32 slot);
int32 ESysSystem(int32 slot);
int32 ESysPriority(int32 slot);

// Reads the preferences, sizes the engine, starts the tick thread and the
// worker threads, and resolves every slot to the one that serves it.
// Returns: mgNoErr; mgErrMemFull; the error of a mutex, event or thread
// creation. On any error FinishExec has already run.
MgErr InitExec(void);
// Stops the worker threads and the tick thread and frees the engine; safe
// after a partial InitExec and when the engine never started.
void FinishExec(void);
// The thread-count record of the preferences dialog in a DS handle (mode 0
// factory values, 1 from the preference file, 2 write it).
// Returns: mgNoErr; mgErrArg for a null handle or another mode; the resize's
// error for an unmarked record in modes 0 and 1.
MgErr ConfigExec(UHandle h, int32 mode);

int32 GetESystemIndex(int32 priority, int32 system);
void EnQRunQ(QE *qe);
void EnqPrRunQ(int32 slot, QE *qe);
void EnQEClassPrRunQ(int32 system, QE *qe);
void RemRunQ(QE *qe);
EC *GetCurrentEC(void);
EC *GetPreferredEC(EC *ec, int32 slot);
uint32 RealWait(EC *ec, uint32 till, uint32 now);
void WaitExecutionCompleted(UHandle dataSpaceHandle);
intptr_t GetSetQBInfo(int32 mode, intptr_t value);

MgErr InitPrEQ(PrEQ *preq, const char *name, int32 threaded, int32 slot);
void DisposePrEQ(PrEQ *preq);
MgErr InitExecQ(ExecQ **out, int32 levels);
void DisposeExecQ(ExecQ *q);
void EnQUnprotected(ExecQ *q, QE *qe);
QE *DeQUnprotected(ExecQ *q);
int32 RemQUnprotected(ExecQ *q, QE *qe);
void EnqPrEQ(PrEQ *preq, QE *qe);
QE *DeqPrEQ(PrEQ *preq, int32 wait, EC *ec);
int32 RemPrEQ(PrEQ *preq, QE *qe);
QE *RotPrEQ(PrEQ *preq, QE *qe);
void Rest(QE *qe);
void WakeUpRest(void);

// The engine's tick procedure, installed with CDMgrSetProc when threaded.
void ExecTickProc(void);
}
