// The memory manager: relocatable blocks (handles) and fixed blocks
// (pointers) in the application zone (AZ) and the data space zone (DS), the
// memory-full record and the block operations. Every manager allocates here.
#pragma once

#include <atomic>

#include "platform/manager.h"

// Memory statistics, ten int32 words in this order.
struct MemStatRec {
    int32 totFreeSize;
    int32 maxFreeSize;
    int32 nFreeBlocks;
    int32 totAllocSize;
    int32 maxAllocSize;
    int32 nPointers;
    int32 nUnlockedHdls;
    int32 nLockedHdls;
    int32 reserved;      // always -1
    uintptr_t zone;      // the zone record's address (platform/qbmemory_internal.h)
};

// What MMGetMemFullInfo reports of a pending allocation failure.
struct MemFullInfo {
    int32 operation;
    int32 size;
    int32 reserved[2];
};

typedef void (*MemFullProc)(void);

// Bit 0 of a handle's state word: locked.
constexpr int32 kHandleLocked = 1;

extern "C" {
extern int32 gMemoryInited;     // both zones exist
extern int32 gRemoteExecEngine; // the system runs as a remote execution engine

// Every handle routine first checks its handle in its own zone: a value that
// is no handle in use of that zone is reported as the fatal manager error
// mgErrZone (DBMgErr), and the routine returns mgErrZone (or the value named
// below) should the report return. A failed allocation is recorded for the
// memory-full message (MMSetMemFullInfo) and never retried.

// Start and end.
// Reserves the master-pointer region below 4 GiB and gives AZ 5 and DS 2
// master-pointer blocks; sets gMemoryInited and creates the memory-full
// mutex. A later start-up keeps the region and adds the blocks again.
// Returns: mgNoErr; mgErrMemFull when the region or a block cannot be had;
// the mutex creation's error.
MgErr SetUpMemory(void);
// Nothing to release: zones, their locks, blocks and the memory-full record
// stay for managers that still allocate while they shut down.
void MFinish(void);
void MgrAZPermAlloc(void);
// Prints "turning memory checking on/off" and flips gMemoryDebugger.
void ToggleMemoryDebugging(void);

// Application zone.
// A new handle of size bytes (contents undefined; cleared by AZNewHClr).
// Null for a negative size (nothing recorded) and when memory is full.
UHandle AZNewHandle(int32 size);
UHandle AZNewHClr(int32 size);
// A plain block of at least 1 byte (a size of 0 or less gives 1); null when
// memory is full. Freed with AZDisposePtr.
UPtr AZNewPtr(int32 size);
UPtr AZNewPClr(int32 size);
MgErr AZDisposeHandle(UHandle h);
// Returns: mgNoErr; mgErrArg for a null pointer.
MgErr AZDisposePtr(UPtr p);
// Adds one master-pointer block. Returns: mgNoErr; mgErrMemFull.
MgErr AZMoreMasters(void);
// Moves the contents of the AZ handle *hp into a new DS handle of the same
// size, disposes of the AZ handle and stores the DS handle in *hp.
// Returns: mgNoErr; mgErrArg when *hp is no AZ handle (reported);
// mgErrMemFull when the DS handle cannot be made (*hp and its handle kept).
MgErr AZToDSHandle(UHandle *hp);
// The size of the handle's data; -1 for an invalid handle.
int32 AZGetHandleSize(UHandle h);
// Moves h's data to a new block and frees the old one, as a resize that
// moves it would: a debugging aid that makes stale pointers into the data
// read freed memory. Returns: mgNoErr; mgErrZone; mgErrMemFull (h as it was).
MgErr AZMoveHandle(UHandle h);
// Resizes h (its data may move; the handle stays). AZSetHSzClr also clears
// the bytes added at the end. Shrinking and the same size never fail.
// Returns: mgNoErr; mgErrArg for a negative size (not reported); mgErrZone;
// mgErrMemFull, h unchanged.
MgErr AZSetHandleSize(UHandle h, int32 size);
MgErr AZSetHSzClr(UHandle h, int32 size);
// Replaces *hp by a new handle of the same zone holding a copy; the original
// stays valid and is not disposed.
// Returns: mgNoErr; mgErrMemFull, *hp then null; mgErrZone for an invalid
// handle, *hp then null (DSHandToHand leaves *hp as it was).
MgErr AZHandToHand(UHandle *hp);
// Appends src's contents to dst (they may be one handle).
// Returns: mgNoErr; mgErrZone; mgErrMemFull, dst unchanged.
MgErr AZHandAndHand(UHandle src, UHandle dst);
// Appends count bytes at p (which may lie in h's own data) to h.
// Returns: mgNoErr; mgErrArg for a negative count; mgErrZone; mgErrMemFull,
// h unchanged.
MgErr AZPtrAndHand(const void *p, UHandle h, int32 count);
// Stores in *hp a new handle holding a copy of count bytes at p.
// Returns: mgNoErr; mgErrArg for a negative count; mgErrMemFull. *hp is
// null on any failure.
MgErr AZPtrToHand(const void *p, UHandle *hp, int32 count);
// Resizes h to count bytes and copies count bytes at p (which may be a range
// of h's own data) into it.
// Returns: mgNoErr; mgErrArg for a negative count; mgErrZone; mgErrMemFull,
// h unchanged.
MgErr AZPtrToXHand(const void *p, UHandle h, int32 count);
// The handle whose data starts at data, found through the block header;
// null (reported) for a null address or an address that no handle's data
// starts at.
UHandle AZRecoverHandle(const void *data);
// Set or clear the locked bit; mgErrZone, without a report, for an invalid
// handle. Locking is bookkeeping: a locked handle still resizes and moves.
MgErr AZHLock(UHandle h);
MgErr AZHUnlock(UHandle h);
// The state word (0 for an invalid handle); AZHSetState stores it as given.
int32 AZHGetState(UHandle h);
void AZHSetState(UHandle h, int32 state);
// Nothing is ever purged: these only check the handle.
void AZHPurge(UHandle h);
void AZHNoPurge(UHandle h);
// Checks without a report: true / mgNoErr for a handle in use of the zone,
// else false / mgErrZone. AZCheckPtr answers mgErrZone for null only.
bool IsAZHandle(const void *value);
MgErr AZCheckHandle(const void *value);
MgErr AZCheckPtr(const void *value);
// Checks the zone's block list (and, with memory checking on, its free
// chain); with print non-zero also prints the statistics through DBPrintf.
// Returns: mgNoErr; mgErrMemCorrupt (an assertion failure is reported).
MgErr AZHeapCheck(int32 print);
// Checks the zone as AZHeapCheck does and fills *stats: the allocated total
// is the growth of the data segment, every count and maximum 0, the zone
// word the zone record's address. As a remote execution engine AZMemStats
// leaves *stats alone and returns mgNoErr.
MgErr AZMemStats(MemStatRec *stats);
int32 AZMaxMem(void);
UHandle AZGetCurrHandle(void);
// Blocks never move: with memory checking on, checks and prints the zone;
// returns 0.
int32 AZCompact(void);
// Sets gMemCompactNow; callable from any thread.
void AZCompactSoon(void);
// Stores proc in the zone record (never called by the allocators); returns it.
MemFullProc AZSetMemFullProc(MemFullProc proc);

// Data space zone: the same contracts as the AZ routines of the same names.
// Its pointers are application-zone blocks.
UHandle DSNewHandle(int32 size);
UHandle DSNewHClr(int32 size);
UPtr DSNewPtr(int32 size);
UPtr DSNewPClr(int32 size);
MgErr DSDisposeHandle(UHandle h);
MgErr DSDisposePtr(UPtr p);
MgErr DSMoreMasters(void);
int32 DSGetHandleSize(UHandle h);
MgErr DSSetHandleSize(UHandle h, int32 size);
MgErr DSSetHSzClr(UHandle h, int32 size);
MgErr DSHandToHand(UHandle *hp);
MgErr DSHandAndHand(UHandle src, UHandle dst);
MgErr DSPtrAndHand(const void *p, UHandle h, int32 count);
MgErr DSPtrToHand(const void *p, UHandle *hp, int32 count);
MgErr DSPtrToXHand(const void *p, UHandle h, int32 count);
UHandle DSRecoverHandle(const void *data);
MgErr DSCheckHandle(const void *value);
MgErr DSCheckPtr(const void *value);
// As AZHeapCheck, then makes and frees a 2-byte pointer.
MgErr DSHeapCheck(int32 print);
MgErr DSMemStats(MemStatRec *stats);
int32 DSMaxMem(void);
MemFullProc DSSetMemFullProc(MemFullProc proc);

// Block operations.
// Sets count bytes to 0; with memory checking on also checks the AZ zone.
void ClearMem(void *p, int32 count);
// Copies count bytes from src to dst (note the order); the ranges may
// overlap. A negative count is an assertion failure and copies nothing.
void MoveBlock(const void *src, void *dst, int32 count);
// Exchanges two ranges of count bytes.
void SwapBlock(void *a, void *b, int32 count);

// Memory-full recording: the first allocation failure is kept until it is
// shown as one message on the user-interface thread.
// Records a failure of size bytes unless one is pending (a size of 0 records
// nothing). Returns true when one was pending; this one is then dropped.
bool MMSetMemFullInfo(int32 size, int32 operation);
// Whether a failure is pending; fills *info (when given) with it, or zeros.
bool MMGetMemFullInfo(MemFullInfo *info);
void MMClearMemFullInfo(void);
// Installs the messages: a handle holding an int32 count and that many
// Pascal strings; the caller keeps it. Null goes back to the built-in text.
void MMSetMemFullStrings(UHandle messages);
// Shows a pending failure as message index of the installed list (the last
// one for an index past the end): flags bit 1 prints it, bit 0 shows an
// alert. The failure is cleared before it is shown, so that one recorded
// while the alert is up waits for the next call. Flags outside 0..7 or a
// negative index are an assertion failure and show nothing.
void MMShowMemFullInfo(int32 index, int32 flags);

// Dispose watch: a manager that keeps facts about particular handles (the
// data-view registry of the type layer) hears when one of them is freed.
// Only marked handles are reported, so disposing of any other costs nothing.
typedef void (*MMDisposeWatchProc)(UHandle h);
// Installs the one watcher (null removes it) and returns the one installed
// before. It is called on the thread that frees a marked handle, just before
// the block goes; it must not dispose of marked handles itself.
MMDisposeWatchProc MMSetDisposeWatcher(MMDisposeWatchProc proc);
// Marks a handle of either zone so that its disposal is reported; the mark
// stays with the handle while it lives, through resizes.
// Returns: mgNoErr; mgErrZone when h is no handle in use.
MgErr MMWatchDispose(UHandle h);

// Pins: a handle whose data address someone outside its owner's reach keeps
// (a transfer still running into it) must neither move nor go. While a
// handle of either zone is pinned, every routine that would change its size
// or move it (the SetHandleSize and SetHSzClr routines, HandAndHand,
// PtrAndHand and PtrToXHand onto it, AZMoveHandle) returns mgErrArg and
// leaves it as it was; a dispose returns mgNoErr but only marks it, and the
// last unpin frees it (the dispose watcher hears of it then). Pins nest; any
// thread may pin and unpin.
// Returns: mgNoErr; mgErrZone when h is no handle in use; mgErrArg when h
// was already disposed of while pinned.
MgErr MMPinHandle(UHandle h);
// Takes one pin off. *freed (when given) is 1 when this was the last pin of a
// handle disposed of meanwhile, which is now gone, else 0.
// Returns: mgNoErr; mgErrZone when h is no handle in use; mgErrArg when h is
// not pinned.
MgErr MMUnpinHandle(UHandle h, int32 *freed);

// Zone bits for MMInjectAllocFailure, and kMMInjectThisThread to count only
// the allocations of the thread that arms the injector (an operation whose
// work also starts other threads, which allocate meanwhile).
enum : int32 { kMMZoneAZ = 1, kMMZoneDS = 2, kMMInjectThisThread = 4 };
// Test seam: counts the allocations of the zones in zoneMask from this call on
// (new handles and pointers, growing resizes, copies) and makes the nth one fail as
// memory full, recorded like a real failure; the later ones succeed. nth <= 0 disarms.
void MMInjectAllocFailure(int32 zoneMask, int32 nth);
// The same with count failures in a row from the nth on (for callers that
// retry a failed allocation with smaller requests).
void MMInjectAllocFailures(int32 zoneMask, int32 nth, int32 count);
// True once the armed failure has happened (stays true until the next MMInjectAllocFailure).
bool MMInjectedAllocFailureHappened(void);
}

// Memory checking on; read by every thread, flipped by ToggleMemoryDebugging.
extern std::atomic<int32> gMemoryDebugger;
// Set by AZCompactSoon from any thread; the main loop compacts and clears it.
extern std::atomic<int32> gMemCompactNow;
