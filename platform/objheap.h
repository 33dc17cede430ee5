// Object heaps: many small objects kept in one relocatable AZ handle and named
// by their byte offset in it, so the heap may grow and move while references
// stay valid. Panel heaps, the type heap and the linker's heaps are object
// heaps; the heap is kept in its stored big-endian form, so loading or saving
// one is a plain copy of the handle.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"

// Class index of an object, stored just before the object's first byte; 0
// after the object is disposed of.
typedef int32 DpID;

// The heap header at offset 0 of the heap handle.
struct ObjHeapHdr {
    ube32 flags;           // kObjHeap... bits; the others belong to the heap's owner
    beFourCC kind;         // 'FPHP', 'DTHP', 'NAME', 'LKHP', ...
    be32 root;             // offset of the root object, 0 when none
    beHandleSlot next;     // next heap in gObjHeapList
    be32 firstBlock;       // offset of the first block (kObjHeapHdrSize)
    be32 createdFirst;     // kObjHeapHdrSize at creation, never read
    be32 firstFree;        // offset of the first listed free block, 0 when none
    be16 scratchOwner;     // user 1..kObjHeapMaxScratchUser, 0 when none
    be16 scratchCount;     // nested scratch reservations
    be32 lastByte;         // offset of the heap's last byte (heap size - 1)
    be32 reserved[5];      // 0 at creation, never read
};
static_assert(sizeof(ObjHeapHdr) == 56 && alignof(ObjHeapHdr) == 1);
static_assert(offsetof(ObjHeapHdr, kind) == 4 && offsetof(ObjHeapHdr, root) == 8);
static_assert(offsetof(ObjHeapHdr, next) == 12 && offsetof(ObjHeapHdr, firstBlock) == 16);
static_assert(offsetof(ObjHeapHdr, createdFirst) == 20 && offsetof(ObjHeapHdr, firstFree) == 24);
static_assert(offsetof(ObjHeapHdr, scratchOwner) == 28 && offsetof(ObjHeapHdr, scratchCount) == 30);
static_assert(offsetof(ObjHeapHdr, lastByte) == 32 && offsetof(ObjHeapHdr, reserved) == 36);

// An object heap: an AZ handle that starts with the header and continues with
// the object area, a sequence of blocks up to the heap's last byte.
typedef ObjHeapHdr **ObjHeap;

// An object named by its heap and its byte offset in it.
struct HeapObjRef {
    ObjHeap heap;
    int32 offset;
};

// The 12 bytes before every live object. The size word holds the block's
// length (header included, a multiple of 4) with kObjBlockFree and
// kObjBlockPadded in its two low bits.
struct ObjHeader {
    be32 size;
    be32 scratch;          // scratch reservations and debug stamps
    be32 dpID;
};
static_assert(sizeof(ObjHeader) == 12 && alignof(ObjHeader) == 1);
static_assert(offsetof(ObjHeader, scratch) == 4 && offsetof(ObjHeader, dpID) == 8);

// A free block of 8 bytes or more, listed in ascending offset order. A free
// 4-byte sliver has only the size word and is not listed.
struct ObjFreeBlock {
    be32 size;             // length | kObjBlockFree
    be32 next;             // offset of the next listed free block, 0 = last
};
static_assert(sizeof(ObjFreeBlock) == 8 && alignof(ObjFreeBlock) == 1);

constexpr int32 kObjHeapHdrSize = int32(sizeof(ObjHeapHdr));
constexpr int32 kObjHeaderSize = int32(sizeof(ObjHeader));

// Heap flag bits.
constexpr uint32 kObjHeapScratchReserved = 0x8;
constexpr uint32 kObjHeapStampOffset = 0x10;       // scratch word = object offset
constexpr uint32 kObjHeapStampComplement = 0x20;   // scratch word = ~offset, bit 0 clear
constexpr uint32 kObjHeapBusy = 0x2000;            // a heap operation is running

// Size word bits.
constexpr int32 kObjBlockFree = 0x1;
constexpr int32 kObjBlockPadded = 0x2;   // requested size padded by 2 (live blocks)
constexpr int32 kObjBlockSizeMask = ~int32(3);

constexpr int32 kObjHeapMaxScratchUser = 17;

// Visits one live object; kObjBroadcastStop ends the walk.
typedef int32 (*ObjHeapMsgProc)(ObjHeap heap, int32 offset);
constexpr int32 kObjBroadcastStop = INT32_MIN;
// Visits one live object with its block's size word.
typedef void (*ObjHeapCallProc)(ObjHeap heap, int32 offset, int32 sizeWord);

extern "C" {
// Every heap in memory, newest first, linked through the header's next slot.
extern ObjHeap gObjHeapList;
// Set to 1 whenever a heap enters or leaves gObjHeapList.
extern int32 gObjHeapListChanged;

// A new heap of the kind whose object area is one free block of areaSize and
// rootSize (each rounded up to a multiple of 4) plus 24 bytes, entered in
// gObjHeapList; with a non-zero rootSize its root object of class rootClass
// is made and recorded. Null when memory is full.
ObjHeap NewObjHeap(int32 areaSize, uint32 kind, int32 rootSize, DpID rootClass);
// Puts a heap (for example one just loaded by copy and checked with
// ValidateObjHeap) at the front of gObjHeapList and rewrites its next slot;
// returns it. Null, the heap not entered, for a null heap or one whose
// header does not agree with its handle (reported).
ObjHeap InsertObjHeap(ObjHeap heap);
// Takes the heap out of gObjHeapList and disposes of its handle; null is
// ignored. A heap that is not in the list is reported and disposed of anyway.
void DisposeObjHeap(ObjHeap heap);

// Checks a heap image read from a file before any other routine uses it:
// header, every block, the free list and the root must be consistent and lie
// within the handle, and every live object must have a class id of 1 or
// more. Returns: mgNoErr; mgErrBadHeap when they do not; mgErrArg for null.
MgErr ValidateObjHeap(ObjHeap heap);

// A cleared object of usable size (size rounded up to even) and class id,
// first fit, growing the heap when nothing fits (by the size and 4000 bytes,
// else 2000, else just what the object needs). Its offset, or 0 when memory
// is full (the heap then as it was) or for misuse: a null heap, a negative
// size or a class id below 1 (reported). The heap may move.
int32 NewObject(ObjHeap heap, int32 size, DpID id);
// Clears the object's class id and frees its block, merged with free neighbours.
void DisposeObject(ObjHeap heap, int32 offset);
// The object's usable size.
int32 GetObjSize(ObjHeap heap, int32 offset);
// Resizes the object in place, by taking a free neighbour, or by moving it
// (then *offset changes and the heap may move); bytes added are cleared.
// Returns: mgNoErr; mgErrMemFull, the heap, the object and *offset then as
// they were; mgErrArg for misuse (reported); mgErrObjIdLow, mgErrObjIdHigh or
// mgErrObjNotInHeap when *offset names no live object, mgErrBadHeap for a
// damaged heap (both reported).
MgErr SetObjSize(ObjHeap heap, int32 *offset, int32 size);
// Stores the object's class id; returns heap.
ObjHeap SetObjDpID(ObjHeap heap, int32 offset, DpID id);
// A copy (class id, size, contents) of the object in dst, which may be src.
// Its offset, or 0 when memory is full (dst then as it was) or offset names
// no live object (reported).
int32 ObjToObj(ObjHeap src, int32 offset, ObjHeap dst);

// Calls proc for every live object in address order until it returns
// kObjBroadcastStop; returns the last value (0 when there was no object).
// proc may add objects to the heap, which may then move.
int32 BroadcastMsg(ObjHeap heap, ObjHeapMsgProc proc);
// Calls proc for every live object. mgErrObjNotInHeap when a block's size
// word does not describe a block inside the heap, else 0.
MgErr BroadcastCall(ObjHeap heap, ObjHeapCallProc proc);

// Reserves the objects' scratch words for user (1..kObjHeapMaxScratchUser);
// the owner may nest. True for the first reservation, which clears every
// live object's scratch word.
bool ReserveScratch(ObjHeap heap, int32 user);
// Releases one reservation; true when none is left.
bool ReleaseScratch(ObjHeap heap);
// Stores value in the scratch word of every live object (reserved first).
void SetScratchFields(ObjHeap heap, int32 value);

// Debugging: while on, every NewObject, ObjToObj and SetObjSize that
// succeeds moves the heap's data to a new block (AZMoveHandle), so that a
// pointer into the heap kept across an allocation reads freed memory, which
// the sanitizers report. Off at start.
void ObjHeapSetMoveOnAlloc(bool on);

// Nothing to check: 0.
int32 CheckOHeaps(void);
int32 CheckHeapBlocks(void);
}
