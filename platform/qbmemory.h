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
    uintptr_t zone;      // the zone record's address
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

// A master-pointer block: a link to the next older block of the same zone and
// 2000 master pointers. A master pointer is free (the address of the next free
// master pointer with bit 0 set; the last one holds 1), in use (the address of
// the handle's data, always even) or taken (0, between being taken from the
// free chain and receiving its data). Blocks lie below 4 GiB, never move and
// are never freed.
constexpr int32 kMastersPerBlock = 2000;
struct MasterPointerBlock {
    MasterPointerBlock *next;
    UPtr masters[kMastersPerBlock];
};

// A zone record, the one MemStatRec.zone points at. The block list and the
// validation cache are read without a lock; the free chain and the counts
// change only under the zone mutex.
struct MemZone {
    uint32 magic;                                  // 'BRUC', never checked
    std::atomic<MasterPointerBlock *> blocks;      // newest first
    UPtr *freeHead;                                // null when the chain is empty
    std::atomic<MemFullProc> memFullProc;          // stored, never called here
    int32 nBlocks;
    int32 nFree;
    std::atomic<MasterPointerBlock *> cache[2];    // blocks most recently found
    std::atomic<uint32> cacheCounter;
};

extern "C" {
extern int32 gMemoryInited;     // both zones exist
extern int32 gRemoteExecEngine; // the system runs as a remote execution engine

// Start and end.
MgErr SetUpMemory(void);
void MFinish(void);
void MgrAZPermAlloc(void);
void ToggleMemoryDebugging(void);

// Application zone.
UHandle AZNewHandle(int32 size);
UHandle AZNewHClr(int32 size);
UPtr AZNewPtr(int32 size);
UPtr AZNewPClr(int32 size);
MgErr AZDisposeHandle(UHandle h);
MgErr AZDisposePtr(UPtr p);
MgErr AZMoreMasters(void);
MgErr AZToDSHandle(UHandle *hp);
int32 AZGetHandleSize(UHandle h);
MgErr AZSetHandleSize(UHandle h, int32 size);
MgErr AZSetHSzClr(UHandle h, int32 size);
MgErr AZHandToHand(UHandle *hp);
MgErr AZHandAndHand(UHandle src, UHandle dst);
MgErr AZPtrAndHand(const void *p, UHandle h, int32 count);
MgErr AZPtrToHand(const void *p, UHandle *hp, int32 count);
MgErr AZPtrToXHand(const void *p, UHandle h, int32 count);
UHandle AZRecoverHandle(const void *data);
MgErr AZHLock(UHandle h);
MgErr AZHUnlock(UHandle h);
int32 AZHGetState(UHandle h);
void AZHSetState(UHandle h, int32 state);
void AZHPurge(UHandle h);
void AZHNoPurge(UHandle h);
bool IsAZHandle(const void *value);
MgErr AZCheckHandle(const void *value);
MgErr AZCheckPtr(const void *value);
MgErr AZHeapCheck(int32 print);
MgErr AZMemStats(MemStatRec *stats);
int32 AZMaxMem(void);
UHandle AZGetCurrHandle(void);
int32 AZCompact(void);
void AZCompactSoon(void);
MemFullProc AZSetMemFullProc(MemFullProc proc);

// Data space zone. Its pointers are application-zone pointers.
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
MgErr DSHeapCheck(int32 print);
MgErr DSMemStats(MemStatRec *stats);
int32 DSMaxMem(void);
MemFullProc DSSetMemFullProc(MemFullProc proc);

// Block operations.
void ClearMem(void *p, int32 count);
void MoveBlock(const void *src, void *dst, int32 count);
void SwapBlock(void *a, void *b, int32 count);

// Memory-full recording: the first allocation failure is kept until it is
// shown as one message on the user-interface thread.
bool MMSetMemFullInfo(int32 size, int32 operation);
bool MMGetMemFullInfo(MemFullInfo *info);
void MMClearMemFullInfo(void);
void MMSetMemFullStrings(UHandle messages);
void MMShowMemFullInfo(int32 index, int32 flags);
}

// Memory checking on; read by every thread, flipped by ToggleMemoryDebugging.
extern std::atomic<int32> gMemoryDebugger;
// Set by AZCompactSoon from any thread; the main loop compacts and clears it.
extern std::atomic<int32> gMemCompactNow;
