// Cookie jars: slots in fixed chunks of 64, a free list through the slots and
// a 16-bit serial per slot that makes cookies of freed slots stale. Used by
// the occurrence, resource, network and every other refnum-issuing manager.
#include "platform/cookie.h"

#include <climits>
#include <cstddef>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "cookie";

// The jar record, the contents of the jar's DS handle. Callers serialize
// their use of one jar themselves; rights exists for them and is never taken
// here.
struct MCJarRec {
    ThMutex rights;     // "JarRights"
    uint16 serial;      // the serial of the next cookie, 1..65535
    int32 nChunks;
    int32 payloadSize;
    int32 slotSize;     // header plus payload, rounded up to a multiple of 4
    int32 firstFree;    // head of the free list; kMCMaxSlots when the jar is full
    int32 used;         // slots in use, so that a count or a list of the cookies
                        // need not look past the last of them
    UPtr *chunks;       // DS pointer: nChunks chunk addresses
};

// The start of every slot; the payload follows it.
struct MCSlotHeader {
    uint16 serial;      // 0 while the slot is free
    int32 next;         // -1 while in use, else the next free slot's index
};

namespace {

constexpr int32 kSlotHeaderSize = int32(sizeof(MCSlotHeader));
// Keeps 64 slots of any payload within an int32 allocation size.
constexpr int32 kMaxPayloadSize = INT32_MAX / kMCSlotsPerChunk - kSlotHeaderSize - 3;

MCSlotHeader *SlotAt(const MCJarRec *rec, int32 index) {
    UPtr chunk = rec->chunks[index / kMCSlotsPerChunk];
    return reinterpret_cast<MCSlotHeader *>(chunk + (index % kMCSlotsPerChunk) * rec->slotSize);
}

UPtr PayloadOf(MCSlotHeader *slot) {
    return reinterpret_cast<UPtr>(slot) + kSlotHeaderSize;
}

// A cleared chunk whose slots are all free and linked in ascending order, the
// last to the first slot of the chunk that would follow it; null when memory
// is full.
UPtr NewChunk(const MCJarRec *rec, int32 chunkNumber) {
    UPtr chunk = DSNewPClr(kMCSlotsPerChunk * rec->slotSize);
    if (!chunk) return nullptr;
    int32 first = chunkNumber * kMCSlotsPerChunk;
    for (int32 i = 0; i < kMCSlotsPerChunk; i++) {
        auto *slot = reinterpret_cast<MCSlotHeader *>(chunk + i * rec->slotSize);
        slot->next = first + i + 1;
    }
    return chunk;
}

// The in-use slot that value names in the jar, or null when value is not a
// live cookie of it.
MCSlotHeader *CookieSlot(MagicCookieJar jar, uint32 value) {
    if (!jar || value <= 0xFFFF) return nullptr;
    const MCJarRec *rec = *jar;
    int32 index = int32(value & 0xFFFF);
    if (index / kMCSlotsPerChunk >= rec->nChunks) return nullptr;
    MCSlotHeader *slot = SlotAt(rec, index);
    if (slot->next >= 0 || slot->serial != uint16(value >> 16)) return nullptr;
    return slot;
}

// Appends one chunk for the slots from rec->firstFree on; false, with the jar
// unchanged, when memory is full.
bool AddChunk(MCJarRec *rec) {
    int32 n = rec->nChunks;
    auto *table = reinterpret_cast<UPtr *>(DSNewPtr(int32(sizeof(UPtr)) * (n + 1)));
    if (!table) return false;
    UPtr chunk = NewChunk(rec, n);
    if (!chunk) {
        DSDisposePtr(reinterpret_cast<UPtr>(table));
        return false;
    }
    MoveBlock(rec->chunks, table, int32(sizeof(UPtr)) * n);
    table[n] = chunk;
    DSDisposePtr(reinterpret_cast<UPtr>(rec->chunks));
    rec->chunks = table;
    rec->nChunks = n + 1;
    return true;
}

}  // namespace

extern "C" void MCInit(void) {}

extern "C" MagicCookieJar MCNewBigJar(int32 payloadSize) {
    if (payloadSize < 0 || payloadSize > kMaxPayloadSize) return nullptr;
    auto jar = reinterpret_cast<MagicCookieJar>(DSNewHClr(int32(sizeof(MCJarRec))));
    if (!jar) return nullptr;
    MCJarRec *rec = *jar;
    rec->payloadSize = payloadSize;
    rec->slotSize = (payloadSize + kSlotHeaderSize + 3) & ~3;
    rec->chunks = reinterpret_cast<UPtr *>(DSNewPtr(int32(sizeof(UPtr))));
    UPtr chunk = rec->chunks ? NewChunk(rec, 0) : nullptr;
    if (!chunk || ThMutexCreate(&rec->rights, "JarRights") != mgNoErr) {
        if (chunk) DSDisposePtr(chunk);
        if (rec->chunks) DSDisposePtr(reinterpret_cast<UPtr>(rec->chunks));
        DSDisposeHandle(reinterpret_cast<UHandle>(jar));
        return nullptr;
    }
    rec->chunks[0] = chunk;
    rec->nChunks = 1;
    rec->firstFree = 0;
    // Start from the clock so that cookies differ from one run to the next.
    rec->serial = uint16(MilliSecs());
    if (rec->serial == 0) rec->serial = 1;
    return jar;
}

extern "C" MagicCookieJar MCNewJar(void) {
    return MCNewBigJar(kMCDefaultPayloadSize);
}

extern "C" void MCDisposeJar(MagicCookieJar jar) {
    if (!jar) return;
    MCJarRec *rec = *jar;
    ThMutexDestroy(rec->rights);
    for (int32 i = 0; i < rec->nChunks; i++) DSDisposePtr(rec->chunks[i]);
    DSDisposePtr(reinterpret_cast<UPtr>(rec->chunks));
    DSDisposeHandle(reinterpret_cast<UHandle>(jar));
}

extern "C" MagicCookie MCNewCookie(MagicCookieJar jar, const void *info) {
    if (!jar) return kNotACookie;
    MCJarRec *rec = *jar;
    if (rec->firstFree >= kMCMaxSlots) return kNotACookie;
    uint16 serial = rec->serial;
    rec->serial = uint16(serial + 1);
    if (rec->serial == 0) rec->serial = 1;

    int32 index = rec->firstFree;
    // The free list reaches past the last chunk only at its end, through the
    // first slot of the chunk that does not exist yet.
    int32 chunkNumber = index / kMCSlotsPerChunk;
    if (chunkNumber > rec->nChunks) {
        DBAssert(kDBSource, __LINE__, "free list beyond the next chunk");
        return kNotACookie;
    }
    if (chunkNumber == rec->nChunks && !AddChunk(rec)) return kNotACookie;
    MCSlotHeader *slot = SlotAt(rec, index);
    rec->firstFree = slot->next;
    rec->used++;
    slot->next = -1;
    slot->serial = serial;
    if (info) MoveBlock(info, PayloadOf(slot), rec->payloadSize);
    return (MagicCookie(serial) << 16) | MagicCookie(index);
}

extern "C" int32 MCDisposeCookie(MagicCookieJar jar, MagicCookie cookie, void *info) {
    MCSlotHeader *slot = CookieSlot(jar, cookie);
    if (!slot) return mgErrArg;
    MCJarRec *rec = *jar;
    if (info) MoveBlock(PayloadOf(slot), info, rec->payloadSize);
    ClearMem(PayloadOf(slot), rec->payloadSize);
    slot->serial = 0;
    slot->next = rec->firstFree;
    rec->firstFree = int32(cookie & 0xFFFF);
    rec->used--;
    return mgNoErr;
}

extern "C" int32 MCSetCookieInfo(MagicCookieJar jar, MagicCookie cookie, const void *info) {
    MCSlotHeader *slot = CookieSlot(jar, cookie);
    if (!slot) return mgErrArg;
    if (info) MoveBlock(info, PayloadOf(slot), (*jar)->payloadSize);
    return mgNoErr;
}

extern "C" int32 MCGetCookieInfo(MagicCookieJar jar, MagicCookie cookie, void *info) {
    MCSlotHeader *slot = CookieSlot(jar, cookie);
    if (!slot) return mgErrArg;
    if (info) MoveBlock(PayloadOf(slot), info, (*jar)->payloadSize);
    return mgNoErr;
}

extern "C" int32 MCGetCookieInfoPtr(MagicCookieJar jar, MagicCookie cookie, UPtr *infoPtr) {
    MCSlotHeader *slot = CookieSlot(jar, cookie);
    if (infoPtr) *infoPtr = slot ? PayloadOf(slot) : nullptr;
    return slot ? mgNoErr : mgErrArg;
}

extern "C" bool MCIsACookie(MagicCookieJar jar, uint32 value) {
    return CookieSlot(jar, value) != nullptr;
}

extern "C" MgErr MCGetCookieList(MagicCookieJar jar, UHandle *listp) {
    if (!listp) return mgErrArg;
    const int32 count = jar ? (*jar)->used : 0;
    int32 size = int32(sizeof(int32)) * (1 + count);
    if (!*listp) {
        *listp = AZNewHandle(size);
        if (!*listp) return mgErrMemFull;
    } else if (MgErr err = AZSetHandleSize(*listp, size)) {
        return err;
    }
    auto *words = reinterpret_cast<uint32 *>(**listp);
    words[0] = uint32(count);
    if (!jar) return mgNoErr;
    const MCJarRec *rec = *jar;
    int32 n = 1;
    for (int32 index = 0; n <= count && index < rec->nChunks * kMCSlotsPerChunk; index++) {
        const MCSlotHeader *slot = SlotAt(rec, index);
        if (slot->next < 0) words[n++] = (uint32(slot->serial) << 16) | uint32(index);
    }
    return mgNoErr;
}

extern "C" int32 MCJarSize(MagicCookieJar jar, int32 *size) {
    int32 count = 0;
    int32 result = mgErrArg;
    if (jar) {
        count = (*jar)->used;
        result = mgNoErr;
    }
    if (size) *size = count;
    return result;
}
