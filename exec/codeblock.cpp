// Code blocks: the platform check, the executable copy of a block with its
// patch list applied, and the report of a bad block.
#include "exec/codeblock.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "exec/execrecords.h"
#include "exec/execsys.h"
#include "exec/viaccess.h"
#include "platform/occur.h"
#include "platform/qbcodemem.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbsupport.h"

// Turns a stored, big-endian code block into a copy the processor can run, and keeps one such copy
// per code handle in a map shared under a lock. InitCode drives the work: it validates the header
// offsets, copies the block to fresh pages, has PatchQBRTRefs fill in target addresses, seals the
// pages, records the copy and points the data space at its init routine. Patching must come before
// sealing, since it writes to the pages. CodeBlockRelease ends a copy's life, and bad blocks are
// reported through GenCodeErr.
static const char kDBSource[] = "codeblock";

const QBRTProc *gAppRTTable = nullptr;
uint32 gCodeErrWord = 0;

namespace {

constexpr char kPatchRangeMsg[] = "qbrt patch out of range: ofst=0x%lx";
constexpr char kIndexRangeMsg[] = "qbrt index out of range: idx=%ld";
constexpr char kInitRangeMsg[] = "code init offset out of range: ofst=0x%lx";

// The executable copy of one code handle.
struct CodeCopy {
    uint8 *pages;
    // The length CodeMemAlloc reported, not the block's own size; sealing and freeing both need
    // this one.
    size_t mapped;
    uint32 initCodeOffset;
};

// Guards the map and must be held around each use of Copies(). It is held only for the map
// operation itself, not while pages are allocated, patched or freed.
std::mutex gCopiesLock;
std::unordered_map<UHandle, CodeCopy> &Copies() {
    static std::unordered_map<UHandle, CodeCopy> copies;
    return copies;
}

// Hands out a copy of the record rather than a reference, because the entry may be erased once the
// lock is dropped.
bool FindCopy(UHandle code, CodeCopy *out) {
    std::lock_guard<std::mutex> guard(gCopiesLock);
    auto it = Copies().find(code);
    if (it == Copies().end()) return false;
    *out = it->second;
    return true;
}

void MarkVI(UHandle vi, uint32 bits) { VISetFlags(vi, VIGetFlags(vi) | bits); }

// Reads through memcpy because p need not be aligned; the swap turns the stored big-endian word
// into the order of a little-endian host.
uint32 ReadWord(const uint8 *p) {
    uint32 v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// The address a patch entry's index names; false for an unknown index.
bool TargetAddress(int32 index, uintptr_t *target) {
    if (index >= 0 && index < kQBRTSlots) {
        // The slot's content is taken at patch time, so replacing the table later does not reach
        // blocks already patched.
        if (!gAppRTTable) {
            DBAssert(kDBSource, __LINE__, "run-time routine table installed before code is patched");
            return false;
        }
        *target = reinterpret_cast<uintptr_t>(gAppRTTable[index]);
        return true;
    }
    switch (index) {
    case kQBRTUISliceWord:
        if (AsyncActionBlock *aa = gAA.load(std::memory_order_acquire)) {
            *target = reinterpret_cast<uintptr_t>(&aa->uiCountdown);
            return true;
        }
        DBAssert(kDBSource, __LINE__, "gAA set up before code is patched");
        return false;
    case kQBRTTableAddress:
        if (!gAppRTTable) {
            DBAssert(kDBSource, __LINE__, "run-time routine table installed before code is patched");
            return false;
        }
        *target = reinterpret_cast<uintptr_t>(gAppRTTable);
        return true;
    case kQBRTInternals:
        *target = reinterpret_cast<uintptr_t>(gQBInternals);
        return true;
    default:
        // Reached by indices such as -1, -3 or 1707. The cases above that lack their table or gAA
        // assert instead and show no code error.
        GenCodeErr(kIndexRangeMsg, index);
        return false;
    }
}

}  // namespace

int32 CodeBlockCheckPlatform(UHandle code) {
    // The size test comes before the header is read, since the layout word lies in its last four
    // bytes.
    if (!code || !*code || AZGetHandleSize(code) < int32(sizeof(CodeBlockHeader)))
        return kLoadErrOtherPlatform;
    const CodeBlockHeader *h = reinterpret_cast<const CodeBlockHeader *>(*code);
    uint32 tag = h->layout == kCodeLayoutTag ? h->platform : h->oldPlatform;
    return tag == kCodePlatformTag ? 0 : kLoadErrOtherPlatform;
}

int32 PatchQBRTRefs(const uint8 *list, uint8 *block, int32 size) {
    if (!block || size <= 0 || !list || list < block || list >= block + size) {
        GenCodeErr(kPatchRangeMsg, block && list ? int32(list - block) : 0);
        return 1;
    }
    const size_t blockSize = size_t(size);
    const size_t listStart = size_t(list - block);

    // The list's extent first: up to its terminator, or to the last whole
    // entry inside the block. Slots may not overlap it, so that no patch
    // rewrites an entry still to be read.
    size_t listEnd = listStart;
    bool terminated = false;
    while (listEnd + 4 <= blockSize) {
        if (ReadWord(block + listEnd) == 0) {
            terminated = true;
            listEnd += 4;
            break;
        }
        if (listEnd + sizeof(QBRTRef) > blockSize) break;
        listEnd += sizeof(QBRTRef);
    }

    int32 failed = 0;
    // The bound leaves out the terminator: with a list at 64 holding two entries, listEnd is 84,
    // so entries are read at 64 and 72, and 80 stops the loop.
    for (size_t at = listStart; at + sizeof(QBRTRef) <= listEnd; at += sizeof(QBRTRef)) {
        const QBRTRef *ref = reinterpret_cast<const QBRTRef *>(block + at);
        uint32 offset = uint32(int32(ref->offset));
        int32 index = ref->index;
        // The test for 8 bytes keeps the subtraction from wrapping in a tiny block. A negative
        // offset such as -8 has become 0xFFFFFFF8 and fails the upper bound.
        bool inside = blockSize >= 8 && offset <= blockSize - 8 && offset % 8 == 0;
        // For a list spanning 64 to 84, a slot at 56 ends exactly where the list starts and is
        // accepted, one at 80 is refused, and one at 88 is clear again.
        bool overlapsList = offset < listEnd && offset + 8 > listStart;
        if (!inside || overlapsList) {
            GenCodeErr(kPatchRangeMsg, int32(offset));
            failed = 1;
            continue;
        }
        uintptr_t target;
        if (!TargetAddress(index, &target)) {
            failed = 1;
            continue;
        }
        // Only the list is big-endian; the slot gets the address in the host's own byte order.
        uint64 value = target;
        memcpy(block + offset, &value, sizeof value);
    }
    if (!terminated) {
        // The list runs off the block's end.
        GenCodeErr(kPatchRangeMsg, int32(listEnd));
        failed = 1;
    }
    // Runs for a failed list too, because its good entries have already been written.
    FlushCaches(block, size);
    return failed;
}

MgErr InitCode(UHandle code, UHandle dsh) {
    if (!code || !*code || !dsh || !*dsh) {
        DBAssert(kDBSource, __LINE__, "code block and data space");
        return mgErrArg;
    }
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    UHandle vi = ds->viRecord;
    if (!vi) {
        DBAssert(kDBSource, __LINE__, "data space with its VI");
        return mgErrArg;
    }

    CodeCopy copy;
    // Failures that return from inside this branch record nothing, so a later call for the same
    // handle starts over.
    if (!FindCopy(code, &copy)) {
        const int32 size = AZGetHandleSize(code);
        if (size < int32(sizeof(CodeBlockHeader))) {
            GenCodeErr(kPatchRangeMsg, int32(sizeof(CodeBlockHeader)));
            MarkVI(vi, kVIFlagNotExecutable | kVIFlagPatchFailed);
            return mgNoErr;
        }
        const CodeBlockHeader *h = reinterpret_cast<const CodeBlockHeader *>(*code);
        const uint32 initOffset = uint32(int32(h->initCodeOffset));
        const uint32 listOffset = uint32(int32(h->patchListOffset));
        // Negative offsets fail here as well, being huge once unsigned. A list offset of 0 passes
        // and means there is nothing to patch.
        if (initOffset >= uint32(size) || listOffset >= uint32(size)) {
            if (initOffset >= uint32(size))
                GenCodeErr(kInitRangeMsg, int32(initOffset));
            else
                GenCodeErr(kPatchRangeMsg, int32(listOffset));
            MarkVI(vi, kVIFlagNotExecutable | kVIFlagPatchFailed);
            return mgNoErr;
        }

        size_t mapped;
        uint8 *pages = CodeMemAlloc(size_t(size), &mapped);
        if (!pages) {
            MarkVI(vi, kVIFlagNotExecutable);
            return mgErrMemFull;
        }
        memcpy(pages, *code, size_t(size));
        int32 failed = 0;
        if (listOffset != 0 && !(VIGetFlags(vi) & kVIFlagNotExecutable))
            failed = PatchQBRTRefs(pages + listOffset, pages, size);
        // The copy is not in the map yet, so freeing the pages here leaves no entry pointing at
        // them.
        if (CodeMemSeal(pages, mapped) != mgNoErr) {
            CodeMemFree(pages, mapped);
            MarkVI(vi, kVIFlagNotExecutable);
            return mgErrMemFull;
        }
        copy = CodeCopy{pages, mapped, initOffset};
        {
            // Recorded even when patching failed, so that CodeBlockRelease can find and free the
            // pages.
            std::lock_guard<std::mutex> guard(gCopiesLock);
            Copies().emplace(code, copy);
        }
        if (failed) MarkVI(vi, kVIFlagNotExecutable | kVIFlagPatchFailed);
    }

    // With pages at 0x10000 and an init offset of 0x40, the slot receives 0x10040.
    ds->procs.initCodePtrs =
        reinterpret_cast<void (*)(DataSpace *)>(copy.pages + copy.initCodeOffset);
    return mgNoErr;
}

void GenCodeErr(const char *format, int32 value) {
    uint8 detail[256];
    uint8 message[256];
    PPrintf(detail, format, value);
    PPrintf(message, "Compiler error.  Report this problem to Kovrasta Tech Support.\n\n%p", detail);
    gPlatformHooks.alert(message, 0);
    // An atomic OR keeps the word's other bits when several threads report at once; relaxed order
    // is enough because the bit publishes no other data.
    std::atomic_ref<uint32>(gCodeErrWord).fetch_or(kCodeErrBit, std::memory_order_relaxed);
}

const uint8 *CodeBlockCopy(UHandle code) {
    // The pointer returned stays valid only until CodeBlockRelease for this handle; the lookup
    // does not hold on to the pages.
    CodeCopy copy;
    return FindCopy(code, &copy) ? copy.pages : nullptr;
}

void CodeBlockRelease(UHandle code) {
    CodeCopy copy;
    {
        std::lock_guard<std::mutex> guard(gCopiesLock);
        auto it = Copies().find(code);
        if (it == Copies().end()) return;
        copy = it->second;
        // Erasing under the lock lets just one caller take the pages; they are freed afterwards,
        // when no lookup can find them any more.
        Copies().erase(it);
    }
    CodeMemFree(copy.pages, copy.mapped);
}
