// Object heaps: the block layout, first fit, the sorted free list and its
// merging, resizing of objects and heaps, walks, scratch reservations and the
// check of heap images read from files. Used by the type heap, the linker and
// the panel object model.
#include "platform/objheap.h"

#include <atomic>

#include <cstring>
#include <unordered_map>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

static const char kDBSource[] = "objheap";

extern "C" {
ObjHeap gObjHeapList = nullptr;
int32 gObjHeapListChanged = 0;
}

// Reports a failed precondition and returns result from the calling routine.
#define OBJ_REQUIRE(cond, result)                          \
    do {                                                   \
        if (!(cond)) {                                     \
            DBAssert(kDBSource, __LINE__, #cond);          \
            return result;                                 \
        }                                                  \
    } while (0)

namespace {

// A full heap grows by the request plus this much, then plus the smaller
// amount, then by the request alone.
constexpr int64 kGrowSlack = 4000;
constexpr int64 kGrowSlackSmall = 2000;
// Added to the object area of a new heap.
constexpr int64 kNewHeapSlack = 24;
constexpr int32 kSliverSize = 4;
constexpr int32 kMinListedSize = int32(sizeof(ObjFreeBlock));

ObjHeapHdr *Hdr(ObjHeap heap) { return *heap; }
UPtr Base(ObjHeap heap) { return reinterpret_cast<UPtr>(*heap); }
ObjHeader *BlockAt(ObjHeap heap, int64 b) { return reinterpret_cast<ObjHeader *>(Base(heap) + b); }
ObjFreeBlock *FreeAt(ObjHeap heap, int64 b) { return reinterpret_cast<ObjFreeBlock *>(Base(heap) + b); }
int64 HeapEnd(ObjHeap heap) { return int64(Hdr(heap)->lastByte) + 1; }
int64 FirstBlock(ObjHeap heap) { return Hdr(heap)->firstBlock; }

int64 RoundUp4(int64 n) { return (n + 3) & ~int64(3); }

// The block of an object of requested size n: E bytes of header and even
// size, A rounded up to a multiple of 4, pad = A - E (0 or 2).
struct BlockFit {
    int64 E, A, pad;
};
BlockFit FitFor(int64 n) {
    int64 e = ((n + 1) & ~int64(1)) + kObjHeaderSize;
    int64 a = RoundUp4(e);
    return {e, a, a - e};
}

int32 SizeWord(int64 len, int64 pad) { return int32(len + (pad ? kObjBlockPadded : 0)); }

// The usable size that a live block's size word gives, negative when the
// word cannot belong to a live block.
int64 UsableOf(int32 word) {
    return int64(word & kObjBlockSizeMask) - kObjHeaderSize - ((word & kObjBlockPadded) ? 2 : 0);
}

// The header's block area agrees with the handle: a broken one means the
// heap's own bookkeeping was damaged after it was checked.
bool HeapHeaderOK(ObjHeap heap) {
    int64 handleSize = AZGetHandleSize(reinterpret_cast<UHandle>(heap));
    bool heapHeaderIntact = handleSize >= kObjHeapHdrSize;
    if (heapHeaderIntact) {
        int64 first = FirstBlock(heap), end = HeapEnd(heap);
        heapHeaderIntact = first >= kObjHeapHdrSize && (first & 3) == 0 && end >= first && (end & 3) == 0 &&
                           end == handleSize;
    }
    QB_ASSERT(heapHeaderIntact);
    return heapHeaderIntact;
}

// The length of the block at b, or 0 when its size word does not describe a
// block inside the object area.
int64 BlockLen(ObjHeap heap, int64 b) {
    if (b < FirstBlock(heap) || (b & 3) || b + 4 > HeapEnd(heap)) return 0;
    int64 s = BlockAt(heap, b)->size & kObjBlockSizeMask;
    if (s < kSliverSize || b + s > HeapEnd(heap)) return 0;
    return s;
}

// The block of the live object at offset and its length. mgErrObjIdLow,
// mgErrObjIdHigh or mgErrObjNotInHeap when offset does not name a live object
// of the heap (nothing is reported).
MgErr LiveBlockOf(ObjHeap heap, int64 offset, int64 *block, int64 *len) {
    if (offset < FirstBlock(heap) + kObjHeaderSize) return mgErrObjIdLow;
    if (offset > HeapEnd(heap)) return mgErrObjIdHigh;
    int64 b = offset - kObjHeaderSize;
    int64 s = BlockLen(heap, b);
    if (!s) return mgErrObjNotInHeap;
    int32 word = BlockAt(heap, b)->size;
    if ((word & kObjBlockFree) || UsableOf(word) < 0) return mgErrObjNotInHeap;
    *block = b;
    *len = s;
    return mgNoErr;
}

// LiveBlockOf for an offset that the caller claims is a live object: a
// failure is reported.
MgErr FindLiveBlock(ObjHeap heap, int64 offset, int64 *block, int64 *len) {
    MgErr err = LiveBlockOf(heap, offset, block, len);
    bool offsetNamesLiveObject = err == mgNoErr;
    QB_ASSERT(offsetNamesLiveObject);
    return err;
}

// Sets the busy flag for the life of the guard; finding it already set (an
// operation started from inside another on the same heap) is reported, and
// then the guard leaves the flag alone and ok() is false.
class BusyGuard {
public:
    explicit BusyGuard(ObjHeap heap) : heap_(heap) {
        bool heapNotBusy = !(Hdr(heap)->flags & kObjHeapBusy);
        QB_ASSERT(heapNotBusy);
        owns_ = heapNotBusy;
        if (owns_) Hdr(heap)->flags |= kObjHeapBusy;
    }
    ~BusyGuard() {
        if (owns_) Hdr(heap_)->flags &= ~kObjHeapBusy;
    }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
    bool ok() const { return owns_; }

private:
    ObjHeap heap_;
    bool owns_;
};

// The free-list link stored in holder: the header's head for 0, else the
// next field of the listed free block at holder.
int64 LinkOf(ObjHeap heap, int64 holder) {
    return holder ? int64(FreeAt(heap, holder)->next) : int64(Hdr(heap)->firstFree);
}
void SetLink(ObjHeap heap, int64 holder, int64 value) {
    if (holder)
        FreeAt(heap, holder)->next = int32(value);
    else
        Hdr(heap)->firstFree = int32(value);
}

// Follows the link held by holder (0: the head) into *next. A link must be
// 0 or name a free block of 8 bytes or more beyond holder, inside the object
// area; anything else is reported and gives false.
bool NextFree(ObjHeap heap, int64 holder, int64 *next) {
    int64 f = LinkOf(heap, holder);
    *next = f;
    if (f == 0) return true;
    bool freeLinkIntact = f > holder && f >= FirstBlock(heap);
    if (freeLinkIntact) {
        int64 s = BlockLen(heap, f);
        freeLinkIntact = s >= kMinListedSize && (BlockAt(heap, f)->size & kObjBlockFree);
    }
    QB_ASSERT(freeLinkIntact);
    return freeLinkIntact;
}

// The listed free blocks around the block at b (which is not listed): *prev
// the last one before b (0 when none), *prevHolder the link holder of *prev,
// *next the first one after b (0 when none). False when the list is broken.
bool FindNeighbours(ObjHeap heap, int64 b, int64 *prevHolder, int64 *prev, int64 *next) {
    int64 pp = 0, p = 0, cur;
    if (!NextFree(heap, 0, &cur)) return false;
    while (cur && cur < b) {
        pp = p;
        p = cur;
        if (!NextFree(heap, cur, &cur)) return false;
    }
    bool blockNotListed = cur != b;
    QB_ASSERT(blockNotListed);
    *prevHolder = pp;
    *prev = p;
    *next = cur;
    return blockNotListed;
}

// Enters the block at b, whose size word is already marked free, in the
// free list: a 4-byte sliver behind it is absorbed, and it merges with a
// listed free block that ends at most 4 bytes before it or starts at most 4
// bytes after it (the bytes between can only be a sliver). A 4-byte block
// that touches no free block stays an unlisted sliver. False when the list or
// the blocks are broken (reported).
bool InsertFreeBlock(ObjHeap heap, int64 b) {
    int64 end = HeapEnd(heap);
    int64 s = BlockAt(heap, b)->size & kObjBlockSizeMask;
    if (b + s + kSliverSize <= end && BlockAt(heap, b + s)->size == (kSliverSize | kObjBlockFree)) s += kSliverSize;

    int64 pp, p, n;
    if (!FindNeighbours(heap, b, &pp, &p, &n)) return false;
    int64 pEnd = p ? p + BlockLen(heap, p) : 0;
    int64 nLen = n ? BlockLen(heap, n) : 0;
    bool freeNeighboursApart = pEnd <= b && (!n || n >= b + s);
    QB_ASSERT(freeNeighboursApart);
    if (!freeNeighboursApart) return false;

    bool nAdjacent = n && n <= b + s + kSliverSize;
    if (p && pEnd + kSliverSize >= b) {
        int64 newEnd = b + s;
        if (nAdjacent) {
            newEnd = n + nLen;
            FreeAt(heap, p)->next = FreeAt(heap, n)->next;
        }
        FreeAt(heap, p)->size = int32(newEnd - p) | kObjBlockFree;
    } else if (nAdjacent) {
        int32 after = FreeAt(heap, n)->next;
        FreeAt(heap, b)->size = int32(n + nLen - b) | kObjBlockFree;
        FreeAt(heap, b)->next = after;
        SetLink(heap, p, b);
    } else if (s > kSliverSize) {
        FreeAt(heap, b)->size = int32(s) | kObjBlockFree;
        FreeAt(heap, b)->next = int32(n);
        SetLink(heap, p, b);
    } else {
        BlockAt(heap, b)->size = kSliverSize | kObjBlockFree;
    }
    return true;
}

// Makes the len bytes at b a free block and enters it in the list.
bool FreeTail(ObjHeap heap, int64 b, int64 len) {
    BlockAt(heap, b)->size = int32(len) | kObjBlockFree;
    return InsertFreeBlock(heap, b);
}

// Frees the live block at b.
bool FreeObjBlock(ObjHeap heap, int64 b) {
    int32 word = BlockAt(heap, b)->size;
    bool blockInUse = !(word & kObjBlockFree);
    QB_ASSERT(blockInUse);
    if (!blockInUse) return false;
    return FreeTail(heap, b, word & kObjBlockSizeMask);
}

// Takes the first listed free block that holds an object of size n: the
// block offset, 0 when none fits, -1 when the list is broken. The block is
// cleared after its size word.
int64 ObjHeapFirstFit(ObjHeap heap, int64 n) {
    BlockFit fit = FitFor(n);
    int64 holder = 0, cur;
    if (!NextFree(heap, 0, &cur)) return -1;
    while (cur) {
        int64 s = BlockLen(heap, cur);
        if (s >= fit.A) {
            int32 after = FreeAt(heap, cur)->next;
            if (s == fit.A) {
                SetLink(heap, holder, after);
            } else if (s == fit.A + kSliverSize) {
                SetLink(heap, holder, after);
                BlockAt(heap, cur + fit.A)->size = kSliverSize | kObjBlockFree;
            } else {
                int64 rest = cur + fit.A;
                FreeAt(heap, rest)->size = int32(s - fit.A) | kObjBlockFree;
                FreeAt(heap, rest)->next = after;
                SetLink(heap, holder, rest);
            }
            BlockAt(heap, cur)->size = SizeWord(fit.A, fit.pad);
            memset(Base(heap) + cur + 4, 0, size_t(fit.A - 4));
            return cur;
        }
        holder = cur;
        if (!NextFree(heap, cur, &cur)) return -1;
    }
    return 0;
}

// Adds m bytes (rounded up to a multiple of 4) to the end of the heap as a
// free block, merged with a free block at the old end. The heap may move.
MgErr GrowObjHeap(ObjHeap heap, int64 m) {
    m = RoundUp4(m);
    if (m <= 0) return mgNoErr;
    int64 end = HeapEnd(heap);
    int64 newSize = end + m;
    if (newSize > INT32_MAX) return mgErrMemFull;
    MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(heap), int32(newSize));
    if (err) return err;
    Hdr(heap)->lastByte = int32(newSize - 1);
    return FreeTail(heap, end, m) ? mgNoErr : mgErrBadHeap;
}

// Writes the debug stamp into the scratch word of the block at b when the
// heap asks for one.
void StampScratch(ObjHeap heap, int64 b) {
    uint32 flags = Hdr(heap)->flags;
    int32 offset = int32(b + kObjHeaderSize);
    if (flags & kObjHeapStampOffset)
        BlockAt(heap, b)->scratch = offset;
    else if (flags & kObjHeapStampComplement)
        BlockAt(heap, b)->scratch = ~offset & ~int32(1);
}

// NewObject without the checks and the busy guard.
int32 NewObjectIn(ObjHeap heap, int64 n, DpID id) {
    int64 b = ObjHeapFirstFit(heap, n);
    if (b < 0) return 0;
    if (b == 0) {
        // The last attempt asks for the block the object needs (the request
        // plus its header and padding), so that a successful growth always
        // leaves room for the object.
        const int64 amounts[] = {n + kGrowSlack, n + kGrowSlackSmall, FitFor(n).A};
        MgErr err = mgErrMemFull;
        for (int64 m : amounts) {
            err = GrowObjHeap(heap, m);
            if (err != mgErrMemFull) break;
        }
        if (err) return 0;
        b = ObjHeapFirstFit(heap, n);
        if (b <= 0) return 0;
    }
    BlockAt(heap, b)->dpID = id;
    StampScratch(heap, b);
    return int32(b + kObjHeaderSize);
}

// DisposeObject of the live block at b without the checks and the guard.
bool DisposeBlock(ObjHeap heap, int64 b) {
    BlockAt(heap, b)->dpID = 0;
    return FreeObjBlock(heap, b);
}

// Calls visit(offset of the block, its size word) for every block of the
// heap, reading the heap again after every call. visit returns false to stop.
// False when a size word does not describe a block inside the heap (the
// caller decides how to report it).
template <typename Visit>
bool WalkBlocks(ObjHeap heap, Visit visit) {
    for (int64 b = FirstBlock(heap); b < HeapEnd(heap);) {
        int64 s = BlockLen(heap, b);
        if (!s) return false;
        int32 word = BlockAt(heap, b)->size;
        if (!(word & kObjBlockFree) && UsableOf(word) < 0) return false;
        if (!visit(b, word)) return true;
        if (!HeapHeaderOK(heap)) return false;
        s = BlockLen(heap, b);
        if (!s) return false;
        b += s;
    }
    return true;
}

}  // namespace

extern "C" ObjHeap NewObjHeap(int32 areaSize, uint32 kind, int32 rootSize, DpID rootClass) {
    OBJ_REQUIRE(areaSize >= 0 && rootSize >= 0, nullptr);
    int64 area = RoundUp4(areaSize) + RoundUp4(rootSize) + kNewHeapSlack;
    int64 total = kObjHeapHdrSize + area;
    if (total > INT32_MAX) return nullptr;
    auto heap = reinterpret_cast<ObjHeap>(AZNewHClr(int32(total)));
    if (!heap) return nullptr;
    ObjHeapHdr *hdr = Hdr(heap);
    hdr->kind = kind;
    hdr->firstBlock = kObjHeapHdrSize;
    hdr->createdFirst = kObjHeapHdrSize;
    hdr->firstFree = kObjHeapHdrSize;
    hdr->lastByte = int32(total - 1);
    FreeAt(heap, kObjHeapHdrSize)->size = int32(area) | kObjBlockFree;
    FreeAt(heap, kObjHeapHdrSize)->next = 0;
    if (rootSize) {
        int32 root = NewObject(heap, rootSize, rootClass);
        if (!root) {
            DBAssert(kDBSource, __LINE__, "root object made");
            AZDisposeHandle(reinterpret_cast<UHandle>(heap));
            return nullptr;
        }
        Hdr(heap)->root = root;
    }
    return InsertObjHeap(heap);
}

namespace {

// The heap in front of each heap of gObjHeapList (null for the first), kept
// by the two routines that change the list: taking a heap out then reads no
// other heap, where a walk from the head would read one per heap in memory.
std::unordered_map<ObjHeap, ObjHeap> &HeapBefore() {
    static std::unordered_map<ObjHeap, ObjHeap> before;
    return before;
}

}  // namespace

extern "C" ObjHeap InsertObjHeap(ObjHeap heap) {
    OBJ_REQUIRE(heap, nullptr);
    if (!HeapHeaderOK(heap)) return nullptr;
    Hdr(heap)->next = reinterpret_cast<UHandle>(gObjHeapList);
    if (gObjHeapList) HeapBefore()[gObjHeapList] = heap;
    HeapBefore()[heap] = nullptr;
    gObjHeapList = heap;
    gObjHeapListChanged = 1;
    return heap;
}

extern "C" void DisposeObjHeap(ObjHeap heap) {
    if (!heap) return;
    const auto at = HeapBefore().find(heap);
    bool heapInList = at != HeapBefore().end();
    QB_ASSERT(heapInList);
    if (heapInList) {
        ObjHeap prev = at->second;
        ObjHeap after = reinterpret_cast<ObjHeap>(Hdr(heap)->next.get());
        if (prev)
            Hdr(prev)->next = reinterpret_cast<UHandle>(after);
        else
            gObjHeapList = after;
        if (after) HeapBefore()[after] = prev;
        HeapBefore().erase(at);
        gObjHeapListChanged = 1;
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(heap));
}

extern "C" MgErr ValidateObjHeap(ObjHeap heap) {
    if (!heap) return mgErrArg;
    int64 handleSize = AZGetHandleSize(reinterpret_cast<UHandle>(heap));
    if (handleSize < kObjHeapHdrSize) return mgErrBadHeap;
    const ObjHeapHdr *hdr = Hdr(heap);
    int64 end = HeapEnd(heap), first = FirstBlock(heap);
    if (end != handleSize || (end & 3)) return mgErrBadHeap;
    if (first < kObjHeapHdrSize || (first & 3) || first > end) return mgErrBadHeap;
    if (hdr->flags & kObjHeapBusy) return mgErrBadHeap;

    int32 owner = hdr->scratchOwner, count = hdr->scratchCount;
    bool reserved = (hdr->flags & kObjHeapScratchReserved) != 0;
    if (owner < 0 || owner > kObjHeapMaxScratchUser || count < 0) return mgErrBadHeap;
    if ((count > 0) != reserved || (owner != 0) != reserved) return mgErrBadHeap;

    // The blocks must tile the object area exactly; the free list must name,
    // in ascending order, exactly the free blocks of 8 bytes or more; the
    // root must be a live object.
    int64 root = hdr->root;
    bool rootFound = root == 0;
    int64 nextListed = hdr->firstFree;
    for (int64 b = first, s; b < end; b += s) {
        int32 word = BlockAt(heap, b)->size;
        s = word & kObjBlockSizeMask;
        if (s < kSliverSize || b + s > end) return mgErrBadHeap;
        if (word & kObjBlockFree) {
            if (word & kObjBlockPadded) return mgErrBadHeap;
            if (s >= kMinListedSize) {
                if (nextListed != b) return mgErrBadHeap;
                nextListed = FreeAt(heap, b)->next;
            } else if (nextListed == b) {
                return mgErrBadHeap;
            }
        } else {
            if (UsableOf(word) < 0) return mgErrBadHeap;
            // Class ids start at 1; only a disposed (free) object has 0.
            if (BlockAt(heap, b)->dpID < 1) return mgErrBadHeap;
            if (b + kObjHeaderSize == root) rootFound = true;
        }
    }
    if (nextListed != 0 || !rootFound) return mgErrBadHeap;
    return mgNoErr;
}

namespace {

// The debug switch of ObjHeapSetMoveOnAlloc.
std::atomic<bool> gMoveOnAlloc{false};

// Moves the heap after an allocation in it when the switch is on; a failed
// move leaves it where it is.
void MoveIfAsked(ObjHeap heap) {
    if (gMoveOnAlloc.load(std::memory_order_relaxed)) (void)AZMoveHandle(reinterpret_cast<UHandle>(heap));
}

}  // namespace

extern "C" void ObjHeapSetMoveOnAlloc(bool on) { gMoveOnAlloc.store(on, std::memory_order_relaxed); }

extern "C" int32 NewObject(ObjHeap heap, int32 size, DpID id) {
    OBJ_REQUIRE(heap, 0);
    OBJ_REQUIRE(size >= 0, 0);
    OBJ_REQUIRE(id >= 1, 0);
    if (!HeapHeaderOK(heap)) return 0;
    int32 object = 0;
    {
        BusyGuard guard(heap);
        if (!guard.ok()) return 0;
        object = NewObjectIn(heap, size, id);
    }
    if (object) MoveIfAsked(heap);
    return object;
}

extern "C" void DisposeObject(ObjHeap heap, int32 offset) {
    OBJ_REQUIRE(heap, );
    OBJ_REQUIRE(offset != 0, );
    if (!HeapHeaderOK(heap)) return;
    int64 b, len;
    if (FindLiveBlock(heap, offset, &b, &len)) return;
    BusyGuard guard(heap);
    if (!guard.ok()) return;
    DisposeBlock(heap, b);
}

extern "C" int32 GetObjSize(ObjHeap heap, int32 offset) {
    OBJ_REQUIRE(heap, 0);
    OBJ_REQUIRE(offset != 0, 0);
    if (!HeapHeaderOK(heap)) return 0;
    int64 b, len;
    if (FindLiveBlock(heap, offset, &b, &len)) return 0;
    return int32(UsableOf(BlockAt(heap, b)->size));
}

extern "C" MgErr SetObjSize(ObjHeap heap, int32 *offset, int32 size) {
    OBJ_REQUIRE(heap, mgErrArg);
    OBJ_REQUIRE(offset && *offset != 0, mgErrArg);
    OBJ_REQUIRE(size >= 0, mgErrArg);
    if (!HeapHeaderOK(heap)) return mgErrBadHeap;
    int64 b, len;
    if (MgErr err = FindLiveBlock(heap, *offset, &b, &len)) return err;
    BusyGuard guard(heap);
    if (!guard.ok()) return mgErrArg;

    BlockFit fit = FitFor(size);
    int64 oldUsable = UsableOf(BlockAt(heap, b)->size);
    int64 newUsable = fit.A - kObjHeaderSize - fit.pad;
    if (fit.A < len) {
        BlockAt(heap, b)->size = SizeWord(fit.A, fit.pad);
        if (!FreeTail(heap, b + fit.A, len - fit.A)) return mgErrBadHeap;
    } else if (fit.A == len) {
        BlockAt(heap, b)->size = SizeWord(fit.A, fit.pad);
        if (newUsable > oldUsable)
            memset(Base(heap) + b + kObjHeaderSize + oldUsable, 0, size_t(newUsable - oldUsable));
    } else {
        int64 pp, p, n;
        if (!FindNeighbours(heap, b, &pp, &p, &n)) return mgErrBadHeap;
        int64 nLen = n ? BlockLen(heap, n) : 0;
        int64 pLen = p ? BlockLen(heap, p) : 0;
        bool nAdjacent = n && n <= b + len + kSliverSize;
        bool pAdjacent = p && p + pLen + kSliverSize >= b;
        int64 spanEnd = nAdjacent ? n + nLen : b + len;
        int64 newB;
        if (n && nAdjacent && n + nLen - b >= fit.A) {
            // Take the free block behind the object.
            SetLink(heap, p, FreeAt(heap, n)->next);
            newB = b;
        } else if (n && pAdjacent && spanEnd - p >= fit.A) {
            // Slide the object down into the free block before it, taking the
            // one behind it too when it touches.
            SetLink(heap, pp, nAdjacent ? int64(FreeAt(heap, n)->next) : n);
            memmove(Base(heap) + p, Base(heap) + b, size_t(kObjHeaderSize + oldUsable));
            newB = p;
        } else {
            // Move the object to a new block; the heap may grow and move.
            DpID id = BlockAt(heap, b)->dpID;
            int32 moved = NewObjectIn(heap, size, id);
            if (!moved) return mgErrMemFull;
            memcpy(Base(heap) + moved, Base(heap) + b + kObjHeaderSize, size_t(oldUsable));
            if (!DisposeBlock(heap, b)) return mgErrBadHeap;
            *offset = moved;
            MoveIfAsked(heap);
            return mgNoErr;
        }
        int64 spanStart = newB == b ? b : p;
        BlockAt(heap, newB)->size = SizeWord(fit.A, fit.pad);
        memset(Base(heap) + newB + kObjHeaderSize + oldUsable, 0, size_t(fit.A - kObjHeaderSize - oldUsable));
        *offset = int32(newB + kObjHeaderSize);
        b = newB;
        if (spanEnd - spanStart > fit.A && !FreeTail(heap, newB + fit.A, spanEnd - spanStart - fit.A))
            return mgErrBadHeap;
    }
    StampScratch(heap, b);
    MoveIfAsked(heap);
    return mgNoErr;
}

extern "C" ObjHeap SetObjDpID(ObjHeap heap, int32 offset, DpID id) {
    OBJ_REQUIRE(heap, heap);
    OBJ_REQUIRE(offset != 0, heap);
    if (!HeapHeaderOK(heap)) return heap;
    int64 b, len;
    if (FindLiveBlock(heap, offset, &b, &len)) return heap;
    BlockAt(heap, b)->dpID = id;
    return heap;
}

extern "C" int32 ObjToObj(ObjHeap src, int32 offset, ObjHeap dst) {
    OBJ_REQUIRE(src, 0);
    OBJ_REQUIRE(offset != 0, 0);
    OBJ_REQUIRE(dst, 0);
    if (!HeapHeaderOK(src)) return 0;
    int64 b, len;
    if (FindLiveBlock(src, offset, &b, &len)) return 0;
    int32 size = int32(UsableOf(BlockAt(src, b)->size));
    int32 copy = NewObject(dst, size, BlockAt(src, b)->dpID);
    if (!copy) return 0;
    memcpy(Base(dst) + copy, Base(src) + offset, size_t(size));
    return copy;
}

extern "C" int32 BroadcastMsg(ObjHeap heap, ObjHeapMsgProc proc) {
    OBJ_REQUIRE(heap, 0);
    OBJ_REQUIRE(proc, 0);
    if (!HeapHeaderOK(heap)) return 0;
    int32 result = 0;
    bool blocksIntact = WalkBlocks(heap, [&](int64 b, int32 word) {
        if (word & kObjBlockFree) return true;
        result = proc(heap, int32(b + kObjHeaderSize));
        return result != kObjBroadcastStop;
    });
    QB_ASSERT(blocksIntact);
    return result;
}

extern "C" MgErr BroadcastCall(ObjHeap heap, ObjHeapCallProc proc) {
    OBJ_REQUIRE(heap, mgErrArg);
    OBJ_REQUIRE(proc, mgErrArg);
    if (!HeapHeaderOK(heap)) return mgErrBadHeap;
    bool blocksIntact = WalkBlocks(heap, [&](int64 b, int32 word) {
        if (!(word & kObjBlockFree)) proc(heap, int32(b + kObjHeaderSize), word);
        return true;
    });
    return blocksIntact ? mgNoErr : mgErrObjNotInHeap;
}

extern "C" void SetScratchFields(ObjHeap heap, int32 value) {
    OBJ_REQUIRE(heap, );
    if (!HeapHeaderOK(heap)) return;
    OBJ_REQUIRE(Hdr(heap)->flags & kObjHeapScratchReserved, );
    bool blocksIntact = WalkBlocks(heap, [&](int64 b, int32 word) {
        if (!(word & kObjBlockFree)) BlockAt(heap, b)->scratch = value;
        return true;
    });
    QB_ASSERT(blocksIntact);
}

extern "C" bool ReserveScratch(ObjHeap heap, int32 user) {
    OBJ_REQUIRE(heap, false);
    OBJ_REQUIRE(user >= 1 && user <= kObjHeapMaxScratchUser, false);
    if (!HeapHeaderOK(heap)) return false;
    ObjHeapHdr *hdr = Hdr(heap);
    if (hdr->flags & kObjHeapScratchReserved) {
        OBJ_REQUIRE(hdr->scratchOwner == user, false);
        OBJ_REQUIRE(hdr->scratchCount < INT16_MAX, false);
        hdr->scratchCount++;
        return false;
    }
    hdr->flags |= kObjHeapScratchReserved;
    hdr->scratchOwner = int16(user);
    hdr->scratchCount = 1;
    SetScratchFields(heap, 0);
    return true;
}

extern "C" bool ReleaseScratch(ObjHeap heap) {
    OBJ_REQUIRE(heap, true);
    if (!HeapHeaderOK(heap)) return true;
    ObjHeapHdr *hdr = Hdr(heap);
    OBJ_REQUIRE(hdr->scratchCount >= 1, true);
    if (--hdr->scratchCount > 0) return false;
    hdr->flags &= ~kObjHeapScratchReserved;
    hdr->scratchOwner = 0;
    return true;
}

extern "C" int32 CheckOHeaps(void) { return 0; }

extern "C" int32 CheckHeapBlocks(void) { return 0; }
