// The type heap: interning of descriptors (a sorted list of every interned
// descriptor, as stored, and beside it a hash index from descriptor bytes to
// object offset that answers look-ups), the VIs' type records and type lists,
// type IDs, loading of stored 'DTHP' images, relabelling and collection.
#include "types/typeheap.h"

#include <cstring>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "types/storedrecords.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typeshooks.h"

// Stores a type descriptor once per distinct content in an object heap and lets VIs refer to it by
// type ID. A descriptor is copied, its label padding cleared, hashed and looked up in the index;
// on a miss it becomes a new object that enters the sorted list and the index together. A VI's
// record holds lists of object offsets, and a type ID is a position in the current one, counted
// from 1. Offsets are kept rather than addresses, because the heap may move when it allocates.
// InitDataTypeMgr must have run before anything is interned or registered, and
// GarbageCollectTypeHeap removes the descriptors that no list names.
static const char kDBSource[] = "typeheap";

extern "C" {
ObjHeap gTypeHeap = nullptr;
}

namespace {

constexpr int32 kTypeHeapAreaSize = 2000;
constexpr int32 kListAppend = 0x7FFFFFFF;
constexpr int32 kLoadScratchUser = 7;
constexpr int32 kCollectScratchUser = 9;
// Size word 4, no flags, code tdVoid. Nothing shorter than 4 bytes is interned and no other 4-byte
// descriptor has smaller bytes, so this one stays at entry 0 of the sorted list, where NewTypeID
// and the collector expect it.
constexpr uint8 kVoidTD[4] = {0x00, 0x04, 0x00, 0x00};
// The flag is defined against the 16-bit code word, but TDHeader::flags is only its high byte:
// 0x4000 >> 8 = 0x40.
constexpr uint8 kLabelFlagBit = tdLabelFlag >> 8;

UPtr Base(ObjHeap heap) { return reinterpret_cast<UPtr>(*heap); }
template <typename T>
T *At(ObjHeap heap, int32 offset) {
    // The result is good only until the heap moves. Code that allocates in between has to keep the
    // offset and come back here.
    return reinterpret_cast<T *>(Base(heap) + offset);
}
ObjHeader *HeaderOf(ObjHeap heap, int32 offset) { return At<ObjHeader>(heap, offset - kObjHeaderSize); }
ObjHeapHdrExtension *RootOf(ObjHeap heap) { return At<ObjHeapHdrExtension>(heap, (*heap)->root); }
InstrumentTypeRecord *RecordAt(int32 offset) { return At<InstrumentTypeRecord>(gTypeHeap, offset); }
VIRecord *VIRec(UHandle vi) { return reinterpret_cast<VIRecord *>(*vi); }

// List objects of the type heap, made and kept by this manager.
int32 ListCount(ObjHeap heap, int32 list) { return *At<be32>(heap, list); }
// A list is a big-endian count followed by that many 4-byte entries, which is why an empty list
// takes 4 bytes.
be32 *ListEntries(ObjHeap heap, int32 list) { return At<be32>(heap, list) + 1; }
int32 NewList(ObjHeap heap) { return NewObject(heap, 4, kClassList); }
int32 SortedList() { return RootOf(gTypeHeap)->typeHeapTypes; }
int32 VIList() { return RootOf(gTypeHeap)->typeHeapVIs; }

// ---- The hash index: descriptor bytes to the offset of the interned object ----

struct IndexSlot {
    uint32 hash;
    // Zero can mark an empty slot because object creation gives offset 0 only on failure.
    int32 offset;  // 0: empty
};

// Open addressing with linear probing, at most half full. It describes the
// heap it was built for; a different gTypeHeap makes it rebuild.
struct TypeIndex {
    IndexSlot *slots = nullptr;
    uint32 capacity = 0;
    int32 count = 0;
    ObjHeap heap = nullptr;
};
TypeIndex gIndex;

// Capacities must be powers of two: probing wraps with capacity - 1 as a bit mask. Doubling from
// 64 keeps that true.
constexpr uint32 kMinIndexCapacity = 64;
// The largest table an application-zone pointer can hold.
constexpr uint32 kMaxIndexCapacity = uint32(1) << 27;

// The length goes into the seed, so inputs that differ only in trailing zero bytes start from
// different states. The words are read in host byte order, so a hash has meaning only in memory
// and must not be stored.
uint32 HashBytes(const uint8 *p, int32 n) {
    uint64 h = 0x9E3779B97F4A7C15ull ^ uint64(n);
    int32 i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64 w;
        memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // The last 0 to 7 bytes are widened with zeros to a full word. This step also runs when
    // nothing is left over.
    uint64 w = 0;
    memcpy(&w, p + i, size_t(n - i));
    h = (h ^ w) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return uint32(h ^ (h >> 32));
}

// Neither looks for a duplicate nor checks for room: the caller must have missed in IndexFind, or
// be refilling a cleared table, and must have called IndexReserve. The probe ends because at least
// half the slots stay empty.
void IndexPlace(uint32 hash, int32 offset) {
    uint32 mask = gIndex.capacity - 1;
    uint32 i = hash & mask;
    while (gIndex.slots[i].offset) i = (i + 1) & mask;
    gIndex.slots[i] = {hash, offset};
    gIndex.count++;
}

// Makes room for n entries. False when memory is short (the index then as
// it was).
bool IndexReserve(int64 n) {
    // A table of 64 slots takes 32 entries; asking for 33 gives 66 > 64 and doubles it to 128.
    // With no table yet, even n = 0 goes on to allocate one, so an empty index can still be
    // probed.
    if (gIndex.slots && n * 2 <= int64(gIndex.capacity)) return true;
    uint32 capacity = gIndex.capacity ? gIndex.capacity : kMinIndexCapacity;
    while (n * 2 > int64(capacity)) {
        if (capacity >= kMaxIndexCapacity) return false;
        capacity *= 2;
    }
    // The memory must come cleared, since offset 0 means empty. The old table is untouched until
    // this has succeeded, which keeps the index usable on failure.
    auto *slots = reinterpret_cast<IndexSlot *>(AZNewPClr(int32(capacity * sizeof(IndexSlot))));
    if (!slots) return false;
    IndexSlot *old = gIndex.slots;
    uint32 oldCapacity = gIndex.capacity;
    gIndex.slots = slots;
    gIndex.capacity = capacity;
    gIndex.count = 0;
    // Slots depend on the capacity, so entries are placed anew. The stored hashes spare reading
    // the descriptors again.
    for (uint32 i = 0; i < oldCapacity; i++)
        if (old[i].offset) IndexPlace(old[i].hash, old[i].offset);
    if (old) AZDisposePtr(reinterpret_cast<UPtr>(old));
    return true;
}

void IndexDispose() {
    if (gIndex.slots) AZDisposePtr(reinterpret_cast<UPtr>(gIndex.slots));
    gIndex = TypeIndex();
}

// Fills the index from the sorted list. False when memory is short.
bool IndexRebuild() {
    int32 sorted = SortedList();
    int32 n = ListCount(gTypeHeap, sorted);
    // The index belongs to no heap while it is being filled. If the rebuild fails, EnsureIndex
    // sees the mismatch and tries again on the next interning.
    gIndex.heap = nullptr;
    // Old slots have to be emptied before IndexReserve, which would otherwise carry stale offsets
    // over into a larger table.
    if (gIndex.slots) memset(gIndex.slots, 0, gIndex.capacity * sizeof(IndexSlot));
    gIndex.count = 0;
    if (!IndexReserve(n)) return false;
    for (int32 i = 0; i < n; i++) {
        int32 offset = ListEntries(gTypeHeap, sorted)[i];
        const uint8 *td = Base(gTypeHeap) + offset;
        IndexPlace(HashBytes(td, TDSize(td)), offset);
    }
    gIndex.heap = gTypeHeap;
    return true;
}

bool EnsureIndex() { return (gIndex.heap == gTypeHeap && gIndex.slots) || IndexRebuild(); }

// Comparing the stored hash first avoids most reads of the heap; size and bytes then decide, so
// two descriptors with the same hash are still told apart. Returns 0 when the probe reaches an
// empty slot.
int32 IndexFind(uint32 hash, const uint8 *td, int32 size) {
    uint32 mask = gIndex.capacity - 1;
    for (uint32 i = hash & mask; gIndex.slots[i].offset; i = (i + 1) & mask) {
        if (gIndex.slots[i].hash != hash) continue;
        int32 offset = gIndex.slots[i].offset;
        const uint8 *candidate = Base(gTypeHeap) + offset;
        if (TDSize(candidate) == size && memcmp(candidate, td, size_t(size)) == 0) return offset;
    }
    return 0;
}

// ---- The sorted list: by size word (unsigned), then the bytes ----

struct SortKey {
    const uint8 *td;
    uint16 size;
    // The heap's address when the search starts. List entries are offsets from it, so the heap
    // must not move before the search ends.
    const uint8 *base;
};

// Order for BinSearch: the key on the left, a big-endian offset from the list on the right. Size
// decides first, so the bytes are compared only between descriptors of equal length and neither is
// read past its end.
int32 CompareSortKey(const void *key, const void *element) {
    auto *k = static_cast<const SortKey *>(key);
    const uint8 *td = k->base + int32(*static_cast<const be32 *>(element));
    uint16 size = uint16(TDSize(td));
    if (k->size != size) return k->size < size ? -1 : 1;
    return BlockCmp(k->td, td, k->size);
}

// A private copy of a descriptor with its label pad bytes cleared: the
// caller's bytes may be read-only (built-ins, mapped resource data).
class CleanCopy {
public:
    explicit CleanCopy(ConstTDPtr td) : fSize(TDSize(td)) {
        if (fSize > int32(sizeof fLocal)) {
            fHeap = AZNewPtr(fSize);
            // Bytes() would now give the local buffer, which is too small for this descriptor.
            // Users must test ok() before touching the bytes.
            if (!fHeap) return;
        }
        memcpy(Bytes(), td, size_t(fSize));
        SetPadBytesToNULL(Bytes());
    }
    ~CleanCopy() {
        if (fHeap) AZDisposePtr(fHeap);
    }
    CleanCopy(const CleanCopy &) = delete;
    CleanCopy &operator=(const CleanCopy &) = delete;
    bool ok() const { return fSize <= int32(sizeof fLocal) || fHeap; }
    uint8 *Bytes() { return fHeap ? fHeap : fLocal; }
    int32 size() const { return fSize; }

private:
    int32 fSize;
    UPtr fHeap = nullptr;
    uint8 fLocal[512];
};

// ---- VI records ----

// Stores in every VI record from position from of the VI list on its
// position. Earlier records keep theirs: every change of the list renumbers
// what it moved, so they hold their positions already.
void RenumberVIs(int32 from = 0) {
    int32 list = VIList();
    int32 n = ListCount(gTypeHeap, list);
    for (int32 i = from < 0 ? 0 : from; i < n; i++) {
        UHandle vi = RecordAt(ListEntries(gTypeHeap, list)[i])->vi;
        // This cached position lets FindInstrTypeRec reach the record without a search. It has to
        // be refreshed after any change that shifts list entries.
        VIRec(vi)->typeRecIndex = i;
    }
}

// Renumbers the VIs after record was appended to the VI list: only record
// when it stands at the end, else every VI.
void RenumberAppended(int32 record) {
    int32 list = VIList();
    int32 n = ListCount(gTypeHeap, list);
    RenumberVIs(n > 0 && ListEntries(gTypeHeap, list)[n - 1] == record ? n - 1 : 0);
}

// The VI named by a panel heap's root record.
UHandle PanelHeapVI(ObjHeap heap) {
    bool isPanelHeap = heap && *heap && uint32((*heap)->kind) == kPanelHeapKind && int32((*heap)->root) != 0;
    QB_ASSERT(isPanelHeap);
    if (!isPanelHeap) return nullptr;
    return RootOf(heap)->vi;
}

// ---- Checking a stored 'DTHP' image ----

struct LiveObject {
    int32 offset;
    int32 size;
    int32 classID;
};

// The live objects of an image in address order, gathered by BroadcastCall.
std::vector<LiveObject> *gGathering = nullptr;
// The callback has no context argument, so the results go through gGathering, which must be set
// around the walk. The usable size leaves out the header and two padding bytes when flagged: a
// block of kObjHeaderSize + 8 with kObjBlockPadded holds 6 bytes.
void GatherLiveObject(ObjHeap heap, int32 offset, int32 sizeWord) {
    int32 usable = (sizeWord & kObjBlockSizeMask) - kObjHeaderSize - ((sizeWord & kObjBlockPadded) ? 2 : 0);
    gGathering->push_back({offset, usable, int32(HeaderOf(heap, offset)->dpID)});
}

// Binary search for the exact start of a live object. An offset of 0, one past the end or one into
// the middle of an object gives null, so offsets read from an image can be tested here before they
// are followed. The vector must be in address order.
const LiveObject *FindLive(const std::vector<LiveObject> &live, int32 offset) {
    size_t lo = 0, hi = live.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (live[mid].offset < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < live.size() && live[lo].offset == offset ? &live[lo] : nullptr;
}

// Checks everything LoadVIDataTypes reads of an image: a sound heap of the
// type heap's kind, a root record, a type list inside its object and
// entries that name descriptor objects holding well-formed descriptors.
// Returns the type list's offset in *list.
MgErr CheckStoredTypes(ObjHeap image, int32 *list) {
    // The heap structure is checked before anything walks it. With mgErrArg mapped to mgErrBadHeap
    // here, mgErrArg from this method means a sound heap whose contents are not a type list.
    if (MgErr err = ValidateObjHeap(image)) return err == mgErrArg ? mgErrBadHeap : err;
    if (uint32((*image)->kind) != kTypeHeapKind) return mgErrArg;
    std::vector<LiveObject> live;
    gGathering = &live;
    MgErr err = BroadcastCall(image, GatherLiveObject);
    gGathering = nullptr;
    if (err) return mgErrBadHeap;
    const LiveObject *root = FindLive(live, (*image)->root);
    // The root object must be large enough for the whole extension before RootOf reads the type
    // list's offset from it.
    if (!root || root->classID != kClassObjHeapHdrExt || root->size < kObjHeapHdrExtSize) return mgErrArg;
    const LiveObject *types = FindLive(live, RootOf(image)->typeHeapTypes);
    if (!types || types->classID != kClassList || types->size < 4) return mgErrArg;
    int32 count = ListCount(image, types->offset);
    // Dividing the room avoids the overflow that multiplying a huge count by 4 could cause. An
    // object of 24 usable bytes has room for (24 - 4) / 4 = 5 entries.
    if (count < 0 || count > (types->size - 4) / 4) return mgErrArg;
    for (int32 i = 0; i < count; i++) {
        int32 entry = ListEntries(image, types->offset)[i];
        // A zero entry is an unused type ID. It is accepted and keeps its place, so the IDs after
        // it keep their numbers.
        if (entry == 0) continue;
        const LiveObject *td = FindLive(live, entry);
        if (!td || td->classID != kClassTypeDescriptor) return mgErrArg;
        if (TDCheck(Base(image) + entry, td->size) != mgNoErr) return mgErrArg;
    }
    *list = types->offset;
    return mgNoErr;
}

// Interns every descriptor the image's type list names (each object once,
// its global offset kept in its scratch word) and rewrites the list's
// entries to the global offsets.
MgErr InternStoredTypes(ObjHeap image, int32 list) {
    int32 count = ListCount(image, list);
    for (int32 i = 0; i < count; i++) {
        int32 entry = ListEntries(image, list)[i];
        if (entry == 0) continue;
        // Several entries may name the same object. The first one interns it and the rest take the
        // offset from the scratch word, which must therefore read 0 for objects not yet handled.
        int32 global = HeaderOf(image, entry)->scratch;
        if (global == 0) {
            global = FindOrMakeType(Base(image) + entry);
            if (!global) return mgErrMemFull;
            HeaderOf(image, entry)->scratch = global;
        }
        // An error part way leaves the list with a mix of image and global offsets, so the image
        // can then only be thrown away, as LoadVIDataTypes does.
        ListEntries(image, list)[i] = global;
    }
    return mgNoErr;
}

// ---- Collection ----

std::vector<int32> *gUnmarked = nullptr;
// Only collects offsets, because disposing of objects here would change the heap under the walk.
// It finds unmarked descriptor objects whether or not they are in the sorted list, so one made by
// SetTDObjName and never interned is caught too.
void GatherUnmarked(ObjHeap heap, int32 offset, int32) {
    ObjHeader *h = HeaderOf(heap, offset);
    if (int32(h->dpID) == kClassTypeDescriptor && int32(h->scratch) == 0) gUnmarked->push_back(offset);
}

void Mark(int32 offset) {
    if (offset) HeaderOf(gTypeHeap, offset)->scratch = 1;
}

}  // namespace

// ---- Start and end ----

extern "C" MgErr InitDataTypeMgr(void) {
    // A repeated call leaves the existing heap and its types alone.
    if (gTypeHeap) return mgNoErr;
    ObjHeap heap = NewObjHeap(kTypeHeapAreaSize, kTypeHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    if (!heap) return mgErrMemFull;
    int32 vis = NewList(heap);
    int32 types = vis ? NewList(heap) : 0;
    if (!types) {
        DisposeObjHeap(heap);
        return mgErrMemFull;
    }
    RootOf(heap)->typeHeapVIs = vis;
    RootOf(heap)->typeHeapTypes = types;
    // Set before the first interning, since InternTypeDesc works on gTypeHeap.
    gTypeHeap = heap;
    // EnsureIndex recognises its heap by the handle alone. A new heap could get the handle value
    // of an earlier one, so an old index must not survive to this point.
    IndexDispose();
    int32 found = 0;
    if (!InternTypeDesc(kVoidTD, &found)) {
        // Resets gTypeHeap to null as well, so initialisation can be tried again.
        DisposeDataTypeMgr();
        return mgErrMemFull;
    }
    return mgNoErr;
}

// Offsets, type IDs and pointers from TDPtrFromID mean nothing after this call. It may also be
// called when nothing was set up.
extern "C" void DisposeDataTypeMgr(void) {
    IndexDispose();
    if (gTypeHeap) DisposeObjHeap(gTypeHeap);
    gTypeHeap = nullptr;
}

// Leaves the heap as it is: descriptors and lists are read through big-endian field types and need
// no conversion after loading.
extern "C" MgErr StdToHeap(ObjHeap) { return mgNoErr; }

// ---- Interning ----

extern "C" int32 NewTypeObject(int32 length) {
    bool lengthInRange = length >= 1 && length <= kTDMaxSize;
    QB_ASSERT(lengthInRange);
    if (!lengthInRange) return 0;
    // The caller fills in the bytes. The object is in neither the sorted list nor the index until
    // its contents are interned.
    return NewObject(gTypeHeap, length, kClassTypeDescriptor);
}

// Returns the offset of the single object with these bytes, or 0 on failure; found is 1 only when
// it was there already. The descriptor may lie inside the type heap itself, because everything
// after the copy reads the copy.
extern "C" int32 InternTypeDesc(ConstTDPtr td, int32 *found) {
    *found = 0;
    bool sizeValid = TDSize(td) >= 4 && TDSize(td) <= kTDMaxSize;
    QB_ASSERT(sizeValid);
    if (!sizeValid || !EnsureIndex()) return 0;
    CleanCopy copy(td);
    if (!copy.ok()) return 0;
    int32 size = copy.size();
    uint32 hash = HashBytes(copy.Bytes(), size);
    if (int32 offset = IndexFind(hash, copy.Bytes(), size)) {
        *found = 1;
        return offset;
    }
    // Room in the index is secured before the heap changes. IndexPlace then cannot fail after the
    // list insertion, and the two stay in step.
    if (!IndexReserve(int64(gIndex.count) + 1)) return 0;

    int32 sorted = SortedList();
    SortKey key = {copy.Bytes(), uint16(size), Base(gTypeHeap)};
    int32 at = BinSearch(ListEntries(gTypeHeap, sorted), ListCount(gTypeHeap, sorted), 4, &key, CompareSortKey);
    bool indexAgreesWithList = at < 0;
    QB_ASSERT(indexAgreesWithList);
    if (!indexAgreesWithList) return 0;
    // A miss is coded as -1 - position: -1 means insert at 0, -4 means insert at 3. A result of 0
    // or more would be a descriptor the list has and the index lacks.
    at = -1 - at;

    int32 offset = NewTypeObject(size);
    if (!offset) return 0;
    memcpy(Base(gTypeHeap) + offset, copy.Bytes(), size_t(size));
    MgErr err = gTypesHooks.objListInsert(gTypeHeap, &sorted, offset, at);
    // Insertion may move the list object to a new offset, so the root takes the value back whether
    // or not the insertion succeeded.
    RootOf(gTypeHeap)->typeHeapTypes = sorted;
    if (err) {
        DisposeObject(gTypeHeap, offset);
        return 0;
    }
    IndexPlace(hash, offset);
    return offset;
}

extern "C" int32 FindOrMakeType(ConstTDPtr td) {
    int32 found = 0;
    return InternTypeDesc(td, &found);
}

// ---- VI records and type lists ----

extern "C" int32 FindInstrTypeRec(UHandle vi) {
    if (!gTypeHeap || !vi || !*vi) return 0;
    int32 index = VIRec(vi)->typeRecIndex;
    int32 list = VIList();
    if (index < 0 || index >= ListCount(gTypeHeap, list)) {
        DBPrintf("Error: FindInstrTypeRec: cached idx out of range");
        return 0;
    }
    int32 record = ListEntries(gTypeHeap, list)[index];
    // A position in range can still belong to another VI if it is stale, so the record must name
    // this very handle.
    if (RecordAt(record)->vi.get() != vi) {
        DBPrintf("Error: FindInstrTypeRec: cached idx invalid");
        return 0;
    }
    return record;
}

extern "C" MgErr RegisterVI(UHandle vi) {
    bool viIsRecord = gTypeHeap && vi && *vi && AZGetHandleSize(vi) >= kVIRecordSize;
    QB_ASSERT(viIsRecord);
    if (!viIsRecord) return mgErrArg;
    int32 record = NewObject(gTypeHeap, int32(sizeof(InstrumentTypeRecord)), kClassInstrTypeRecord);
    if (!record) return mgErrMemFull;
    // Must be set before any renumbering, which follows the handle of the records it passes.
    RecordAt(record)->vi = vi;
    int32 vis = VIList();
    MgErr err = gTypesHooks.objListInsert(gTypeHeap, &vis, record, kListAppend);
    RootOf(gTypeHeap)->typeHeapVIs = vis;
    if (err) {
        DisposeObject(gTypeHeap, record);
        return err;
    }

    // The record gets a list of two lists, older and current. Creation is chained, so a non-zero
    // current proves that all three exist.
    int32 lists = NewList(gTypeHeap);
    int32 older = lists ? NewList(gTypeHeap) : 0;
    int32 current = older ? NewList(gTypeHeap) : 0;
    err = current ? mgNoErr : mgErrMemFull;
    if (!err) err = gTypesHooks.objListInsert(gTypeHeap, &lists, older, kListAppend);
    if (!err) err = gTypesHooks.objListInsert(gTypeHeap, &lists, current, kListAppend);
    if (err) {
        // Undoes the work in reverse: the lists, the entry in the VI list, then the record.
        // Insertion updates lists when the object moves, so this disposes of its present offset.
        for (int32 list : {current, older, lists})
            if (list) DisposeObject(gTypeHeap, list);
        gTypesHooks.objListSearchDelete(gTypeHeap, VIList(), record);
        DisposeObject(gTypeHeap, record);
        RenumberVIs();
        return err;
    }
    RecordAt(record)->typeLists = lists;
    RecordAt(record)->currentList = current;
    RenumberAppended(record);
    return mgNoErr;
}

// Frees the VI's lists and record but not the descriptors they named, which other VIs may share;
// those wait for GarbageCollectTypeHeap.
extern "C" MgErr UnregisterVI(UHandle vi) {
    int32 record = FindInstrTypeRec(vi);
    if (!record) return mgErrGeneric;
    // The VIs before this one keep their positions.
    const int32 at = VIRec(vi)->typeRecIndex;
    int32 lists = RecordAt(record)->typeLists;
    int32 n = ListCount(gTypeHeap, lists);
    for (int32 i = 0; i < n; i++) DisposeObject(gTypeHeap, ListEntries(gTypeHeap, lists)[i]);
    DisposeObject(gTypeHeap, lists);
    gTypesHooks.objListSearchDelete(gTypeHeap, VIList(), record);
    DisposeObject(gTypeHeap, record);
    // Only what followed the removed record has shifted: taking position 2 out of five moves
    // records 3 and 4 to 2 and 3.
    RenumberVIs(at);
    return mgNoErr;
}

// Gives the VI an ID for the object at offset, or leaves the ID 0 on failure. Zero is never a
// valid ID because IDs are list positions plus one.
extern "C" MgErr RegisterTypeID(UHandle vi, int32 offset, TypeID *id) {
    *id = 0;
    int32 record = FindInstrTypeRec(vi);
    if (!record) {
        DBPrintf("Error: RegisterTypeID: could not find instrTypeRec");
        return mgErrGeneric;
    }
    int32 current = RecordAt(record)->currentList;
    if (!current) {
        DBPrintf("Error: RegisterTypeID: could not find typeList");
        return mgErrGeneric;
    }
    // The last free entry is reused first.
    int32 reused = gTypesHooks.objListReplace(gTypeHeap, current, 0, offset);
    // A freed entry at position 2 comes back as ID 3, so the number of a disposed ID can return
    // with another type.
    if (reused >= 0) {
        *id = reused + 1;
        return mgNoErr;
    }
    int32 moved = current;
    if (MgErr err = gTypesHooks.objListInsert(gTypeHeap, &moved, offset, kListAppend)) return err;
    // The list object has a new offset, and both places that name it must follow: the record's
    // current list and the entry in its list of lists.
    if (moved != current) {
        RecordAt(record)->currentList = moved;
        int32 where = gTypesHooks.objListReplace(gTypeHeap, RecordAt(record)->typeLists, current, moved);
        QB_ASSERT(where >= 0);
    }
    *id = ListCount(gTypeHeap, moved);
    return mgNoErr;
}

// Returns the address of the ID's entry, or null for an unknown VI or an ID outside 1..count. A
// freed entry is still returned, so callers test for 0 themselves. The address points into the
// heap, so it must be fetched again after anything that may allocate.
extern "C" be32 *TypeIDSlot(ObjHeap heap, TypeID id, int32 version) {
    QB_ASSERT(version == 0);
    UHandle vi = PanelHeapVI(heap);
    int32 record = vi ? FindInstrTypeRec(vi) : 0;
    if (!record) return nullptr;
    int32 current = RecordAt(record)->currentList;
    if (!current || id < 1 || id > ListCount(gTypeHeap, current)) return nullptr;
    return &ListEntries(gTypeHeap, current)[id - 1];
}

// ---- Type IDs ----

extern "C" TypeID NewTypeID(ObjHeap heap, ObjHeap srcHeap, TypeID srcID) {
    int32 offset;
    if (srcID) {
        be32 *slot = TypeIDSlot(srcHeap, srcID, 0);
        bool sourceInUse = slot && *slot != 0;
        QB_ASSERT(sourceInUse);
        if (!sourceInUse) return 0;
        offset = *slot;
    } else {
        // Without a source ID the new one starts as void, the first entry of the sorted list.
        offset = ListEntries(gTypeHeap, SortedList())[0];
    }
    UHandle vi = PanelHeapVI(heap);
    TypeID id = 0;
    if (!vi || RegisterTypeID(vi, offset, &id)) return 0;
    return id;
}

// Interns first, so a failure there uses up no ID. The ID is then registered as void and its entry
// overwritten with the real type.
extern "C" TypeID MakeTypeIDFromPtr(ObjHeap heap, ConstTDPtr td) {
    int32 offset = FindOrMakeType(td);
    if (!offset) return 0;
    TypeID id = NewTypeID(heap, nullptr, 0);
    if (!id) return 0;
    *TypeIDSlot(heap, id, 0) = offset;
    return id;
}

extern "C" TypeID MakeTypeIDFromTable(ObjHeap heap, int32 index) {
    bool indexInTable = index >= 0 && index < kTDTableCount;
    QB_ASSERT(indexInTable);
    if (!indexInTable) return 0;
    return MakeTypeIDFromPtr(heap, gTDTable[index]);
}

// The pointer leads into the shared interned object: do not write through it, and do not keep it
// across calls that may allocate in the type heap.
extern "C" ConstTDPtr TDPtrFromID(ObjHeap heap, TypeID id) {
    be32 *slot = TypeIDSlot(heap, id, 0);
    bool idInUse = slot && *slot != 0;
    QB_ASSERT(idInUse);
    if (!idInUse) return nullptr;
    return Base(gTypeHeap) + int32(*slot);
}

extern "C" int32 GetTypeObject(ObjHeap heap, TypeID id, int32 version) {
    be32 *slot = TypeIDSlot(heap, id, version);
    return slot ? int32(*slot) : 0;
}

// Zeroes the entry instead of removing it, so the VI's other IDs keep their numbers.
// RegisterTypeID can hand the entry out again.
extern "C" void DisposeTypeID(ObjHeap heap, TypeID id) {
    be32 *slot = TypeIDSlot(heap, id, 0);
    bool idInUse = slot && *slot != 0;
    QB_ASSERT(idInUse);
    if (idInUse) *slot = 0;
}

extern "C" MgErr ChgToSrcFromPtr(ObjHeap heap, TypeID id, ConstTDPtr td) {
    int32 offset = 0;
    if (td) {
        offset = FindOrMakeType(td);
        if (!offset) return mgErrMemFull;
    }
    // Fetched only after interning, which may move the heap. A null td stores 0 and so frees the
    // ID.
    be32 *slot = TypeIDSlot(heap, id, 0);
    bool idInUse = slot && *slot != 0;
    QB_ASSERT(idInUse);
    if (!idInUse) return mgErrArg;
    *slot = offset;
    return mgNoErr;
}

// Points the ID at the interned equal of the object at offset and, on success, takes that object
// over. Offset 0 frees the ID.
extern "C" MgErr ReplaceTypeObject(ObjHeap heap, TypeID id, int32 offset) {
    if (!offset) return ChgToSrcFromPtr(heap, id, nullptr);
    int32 interned = FindOrMakeType(Base(gTypeHeap) + offset);
    if (!interned) return mgErrMemFull;
    be32 *slot = TypeIDSlot(heap, id, 0);
    bool idInUse = slot && *slot != 0;
    QB_ASSERT(idInUse);
    if (!idInUse) return mgErrArg;
    *slot = interned;
    // The two are equal only when offset already named the interned object; disposing of it then
    // would take the type from everyone sharing it.
    if (interned != offset) DisposeObject(gTypeHeap, offset);
    return mgNoErr;
}

// ---- Labels ----

extern "C" MgErr SetTDObjName(int32 *offset, ConstPStr name) {
    // Builds a renamed copy and returns its offset through the argument. The old object is left
    // alone because other IDs may share it. A null or empty name removes the label.
    int32 old = *offset;
    ConstTDPtr td = Base(gTypeHeap) + old;
    int32 keep = TDSize(td);
    if (TDHasLabel(td)) {
        // An empty label (length byte and pad byte) is the descriptor's last
        // two bytes; TDName does not give it.
        ConstPStr label = TDName(td);
        // What is kept ends where the label's length byte begins.
        keep = label ? int32(label - td) : keep - 2;
    }
    uint8 newName[256];
    int32 n = name ? name[0] : 0;
    // Copied aside because the name may lie inside the heap, which NewTypeObject can move.
    if (n) memcpy(newName, name, size_t(n) + 1);
    // Length byte plus characters, rounded up to even: a name of 3 takes 4 bytes, a name of 4
    // takes 6. The pad byte is not written here; it is cleared in the copy that interning makes.
    int32 labelBytes = n ? (n + 2) & ~1 : 0;
    if (keep + labelBytes > kTDMaxSize) return mgErrArg;
    int32 made = NewTypeObject(keep + labelBytes);
    if (!made) return mgErrMemFull;
    UPtr to = Base(gTypeHeap) + made;
    memcpy(to, Base(gTypeHeap) + old, size_t(keep));
    auto *header = reinterpret_cast<TDHeader *>(to);
    header->size = int16(keep + labelBytes);
    if (labelBytes) {
        memcpy(to + keep, newName, size_t(n) + 1);
        header->flags = uint8(header->flags | kLabelFlagBit);
    } else {
        header->flags = uint8(header->flags & ~kLabelFlagBit);
    }
    *offset = made;
    return mgNoErr;
}

// Only this ID gets the new name. Other IDs of the same type go on naming the old object.
extern "C" MgErr SetTDName(ObjHeap heap, TypeID id, ConstPStr name) {
    be32 *slot = TypeIDSlot(heap, id, 0);
    bool idInUse = slot && *slot != 0;
    QB_ASSERT(idInUse);
    if (!idInUse) return mgErrArg;
    int32 offset = *slot;
    if (MgErr err = SetTDObjName(&offset, name)) return err;
    return ReplaceTypeObject(heap, id, offset);
}

// ---- Stored types ----

extern "C" MgErr LoadVIDataTypes(UHandle vi, int32 rsrcID, RsrcFileRefnum file, int32 *existed) {
    if (existed) *existed = 0;
    if (!FindInstrTypeRec(vi)) return mgErrGeneric;
    UHandle h = nullptr;
    MgErr err = RGet(file, kTypeHeapKind, rsrcID, &h);
    // A VI without stored types is no error: existed stays 0 and the current list is unchanged.
    if (err == mgErrRsrcNotFound) return mgNoErr;
    if (err) return err;
    if (existed) *existed = 1;
    if ((err = RDetach(h))) return err;

    // The detached handle now belongs to this method, and the exits below dispose of it: as a
    // plain handle until InsertObjHeap succeeds, as an object heap afterwards.
    auto image = reinterpret_cast<ObjHeap>(h);
    int32 list = 0;
    if ((err = CheckStoredTypes(image, &list))) {
        AZDisposeHandle(h);
        return err;
    }
    if (!InsertObjHeap(image)) {
        AZDisposeHandle(h);
        return mgErrBadHeap;
    }
    StdToHeap(image);
    ReserveScratch(image, kLoadScratchUser);

    // Has to precede the copy, so that the list arriving in the type heap already holds global
    // offsets.
    err = InternStoredTypes(image, list);
    int32 copied = 0;
    if (!err) {
        copied = ObjToObj(image, list, gTypeHeap);
        if (!copied) err = mgErrMemFull;
    }
    if (!err) {
        int32 record = FindInstrTypeRec(vi);
        int32 old = RecordAt(record)->currentList;
        // The copied list takes the old one's place in both the record and its list of lists
        // before the old one is disposed of. Type IDs then count into the stored list, and on any
        // earlier error the VI keeps its previous list.
        RecordAt(record)->currentList = copied;
        int32 where = gTypesHooks.objListReplace(gTypeHeap, RecordAt(record)->typeLists, old, copied);
        QB_ASSERT(where >= 0);
        DisposeObject(gTypeHeap, old);
    }
    ReleaseScratch(image);
    DisposeObjHeap(image);
    return err;
}

// ---- Collection ----

extern "C" void GarbageCollectTypeHeap(void) {
    if (!gTypeHeap) return;
    // Marks live in the scratch words, so collection cannot run while another user has them
    // reserved.
    if (uint32((*gTypeHeap)->flags) & kObjHeapScratchReserved) {
        DBPrintf("Not a good time to collect garbage from type heap.");
        return;
    }
    ReserveScratch(gTypeHeap, kCollectScratchUser);
    int32 vis = VIList();
    // Entries of all the lists of all the VIs count as uses. An offset held only by a caller, such
    // as a result of FindOrMakeType not yet stored under an ID, does not protect its descriptor.
    for (int32 v = 0, nv = ListCount(gTypeHeap, vis); v < nv; v++) {
        int32 lists = RecordAt(ListEntries(gTypeHeap, vis)[v])->typeLists;
        for (int32 l = 0, nl = ListCount(gTypeHeap, lists); l < nl; l++) {
            int32 list = ListEntries(gTypeHeap, lists)[l];
            for (int32 i = 0, n = ListCount(gTypeHeap, list); i < n; i++) Mark(ListEntries(gTypeHeap, list)[i]);
        }
    }
    int32 sorted = SortedList();
    // Void is kept even when unused, since NewTypeID takes entry 0 without checking.
    Mark(ListEntries(gTypeHeap, sorted)[0]);
    for (int32 i = 0, n = ListCount(gTypeHeap, sorted); i < n; i++) {
        be32 &entry = ListEntries(gTypeHeap, sorted)[i];
        // Cleared while the objects still exist, because the mark is read from their headers. The
        // list cannot be searched again until it has been compacted.
        if (int32(HeaderOf(gTypeHeap, entry)->scratch) == 0) entry = 0;
    }
    std::vector<int32> unmarked;
    gUnmarked = &unmarked;
    BroadcastCall(gTypeHeap, GatherUnmarked);
    gUnmarked = nullptr;
    for (int32 offset : unmarked) DisposeObject(gTypeHeap, offset);
    ReleaseScratch(gTypeHeap);
    gTypesHooks.compactObjList(gTypeHeap, sorted);
    // The index still holds offsets of disposed objects. Should this fail for lack of memory, the
    // index stays unowned and the next interning rebuilds it.
    IndexRebuild();
}
