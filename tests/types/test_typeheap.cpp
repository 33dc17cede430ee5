// The type heap: descriptors shared between VIs, pad bytes ignored and never
// written in the caller's copy, the sorted list and the hash index kept in
// step, the order in which type IDs are reused, relabelling, collection, the
// VI records' cached indices, and stored 'DTHP' images read from resource
// files: missing, shared entries, malformed in many ways, and memory failing
// at every allocation.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/objheap.h"
#include "platform/qbstring.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"
#include "types/storedrecords.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"

namespace {

QB_PLATFORM_TESTS(files);

// Builds a length byte followed by the characters, the form SetTDName takes names in. The length
// is cut to eight bits, so a name must have at most 255 characters.
Bytes PStr(const std::string &s) {
    Bytes b(1, uint8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// Copies the descriptor, so the result still holds after its heap has moved or the object is gone.
Bytes BytesOf(ConstTDPtr td) { return Bytes(td, td + TDSize(td)); }

// Turns an offset into a pointer by adding it to the heap's current block address. Anything that
// allocates in the heap may move that block, so the tests keep offsets and call this again instead
// of holding on to the pointer.
template <typename T>
T *At(ObjHeap heap, int32 offset) {
    return reinterpret_cast<T *>(reinterpret_cast<UPtr>(*heap) + offset);
}
ObjHeapHdrExtension *Root(ObjHeap heap) { return At<ObjHeapHdrExtension>(heap, (*heap)->root); }
// The header lies directly before the object, and an object's offset names its first data byte,
// hence the subtraction.
ObjHeader *Header(ObjHeap heap, int32 offset) { return At<ObjHeader>(heap, offset - kObjHeaderSize); }

// A list object is a big-endian count word followed by that many offset words. The entries are
// copied out, so the vector is a snapshot that later insertions don't change.
std::vector<int32> ListOf(ObjHeap heap, int32 list) {
    be32 *w = At<be32>(heap, list);
    return std::vector<int32>(w + 1, w + 1 + int32(w[0]));
}
std::vector<int32> SortedEntries() { return ListOf(gTypeHeap, Root(gTypeHeap)->typeHeapTypes); }

// Offsets of the live objects of a class.
std::vector<int32> *gGathered;
// The callback handed to BroadcastCall captures nothing, so the class and the output vector reach
// it through these two globals. gGathered points at a local of ObjectsOfClass and is valid only
// while that call runs.
int32 gGatherClass;
std::vector<int32> ObjectsOfClass(ObjHeap heap, int32 classID) {
    std::vector<int32> out;
    gGathered = &out;
    gGatherClass = classID;
    EXPECT_EQ(BroadcastCall(heap, [](ObjHeap h, int32 offset, int32) {
                  if (int32(Header(h, offset)->dpID) == gGatherClass) gGathered->push_back(offset);
              }),
              mgNoErr);
    return out;
}

// A VI record and its panel heap, registered with the type heap.
struct TestVI {
    UHandle vi = nullptr;
    ObjHeap panel = nullptr;
};

// Builds a stored type heap: descriptor objects and the type list.
struct ImageBuilder {
    ObjHeap heap = NewObjHeap(2000, kTypeHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);

    // Stores the bytes as they are, without interning or checking them, so an image can hold
    // duplicates or bad descriptors. The address is taken only after NewObject, which may move the
    // heap.
    int32 Add(const Bytes &td) {
        int32 offset = NewObject(heap, int32(td.size()), kClassTypeDescriptor);
        memcpy(At<uint8>(heap, offset), td.data(), td.size());
        return offset;
    }
    // Writes the count and the entries and hangs the list on the root. Three entries need 4 + 4 *
    // 3 = 16 bytes. An entry at position i stands for type ID i + 1, and an entry of 0 is a free
    // ID.
    int32 SetList(const std::vector<int32> &entries) {
        int32 list = NewObject(heap, int32(4 + 4 * entries.size()), kClassList);
        be32 *w = At<be32>(heap, list);
        w[0] = int32(entries.size());
        for (size_t i = 0; i < entries.size(); i++) w[1 + i] = entries[i];
        Root(heap)->typeHeapTypes = list;
        return list;
    }
    // The image's bytes; the heap is disposed of.
    Bytes Take() {
        // The copy covers the whole block from its start, so offsets returned by Add and SetList
        // also index these bytes directly; the malformed images are spoiled that way. The builder
        // has no heap afterwards, so this must be the last call on it.
        Bytes b(size_t(AZGetHandleSize(reinterpret_cast<UHandle>(heap))));
        memcpy(b.data(), *heap, b.size());
        DisposeObjHeap(heap);
        heap = nullptr;
        return b;
    }
};

class TypeHeapTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<TestVI> vis;
    std::vector<RsrcFileRefnum> files;

    void SetUp() override {
        // The type heap is global, so whatever an earlier test left is dropped first. Each test
        // then starts with void as the only descriptor, which the exact counts below depend on.
        DisposeDataTypeMgr();
        ASSERT_EQ(InitDataTypeMgr(), mgNoErr);
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/typeheap.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // The order matters: a VI is unregistered while its handle and the type heap still exist,
    // since its type record refers to the handle. The result of UnregisterVI is ignored because
    // some tests have already unregistered their VIs.
    void TearDown() override {
        for (RsrcFileRefnum f : files) EXPECT_EQ(RCloseFile(f), mgNoErr);
        for (TestVI &v : vis) {
            UnregisterVI(v.vi);
            DisposeObjHeap(v.panel);
            AZDisposeHandle(v.vi);
        }
        DisposeDataTypeMgr();
        // FTW_DEPTH visits a directory's contents before the directory itself, because remove only
        // succeeds on an empty one. FTW_PHYS keeps the walk from following symbolic links out of
        // the directory.
        nftw(dir.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }

    TestVI NewVI() {
        TestVI v;
        v.vi = AZNewHClr(kVIRecordSize);
        EXPECT_EQ(RegisterVI(v.vi), mgNoErr);
        v.panel = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
        // The type calls are given the panel heap, not the VI; this field is how they get from one
        // to the other.
        Root(v.panel)->vi = v.vi;
        // The fixture keeps a second copy of the same two handles and disposes of them in
        // TearDown, so a test must not dispose of them itself.
        vis.push_back(v);
        return v;
    }
    // Makes a new ID in the VI's list at each call, even for a descriptor the VI already names.
    // Returns 0 on failure, for instance when the VI isn't registered.
    TypeID Make(const TestVI &v, const char *text) {
        Bytes td = TD(text);
        return MakeTypeIDFromPtr(v.panel, td.data());
    }
    Bytes Named(const TestVI &v, TypeID id) { return BytesOf(TDPtrFromID(v.panel, id)); }
    // The number of IDs of the VI's current list.
    int32 IDCount(const TestVI &v) {
        int32 record = FindInstrTypeRec(v.vi);
        // Goes from the VI to its record, from the record to its current list, and reads the count
        // word there. Freed IDs still count, since their slots stay in the list. The result is -1
        // for a VI without a record, which sets it apart from an empty list.
        return record ? int32(*At<be32>(gTypeHeap, At<InstrumentTypeRecord>(gTypeHeap, record)->currentList)) : -1;
    }

    // Writes a resource file holding 'DTHP' images under their ids and opens
    // it read-only.
    RsrcFileRefnum StoreImages(const std::vector<std::pair<int32, Bytes>> &images) {
        static int32 serial = 0;
        // The growing number gives each call its own file, so one test can store many images in
        // the same directory.
        PathGuard p(dir + "/vi" + std::to_string(++serial));
        EXPECT_EQ(RCreateFile(p, 0, FourCC("QRBT"), FourCC("QBVI"), 0600), mgNoErr);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        for (auto &[id, bytes] : images) {
            UHandle h = nullptr;
            EXPECT_EQ(AZPtrToHand(bytes.data(), &h, int32(bytes.size())), mgNoErr);
            EXPECT_EQ(RAdd(h, ref, kTypeHeapKind, id, nullptr), mgNoErr);
        }
        // The file is closed and opened again read-only, so the loads under test work from what
        // was written out and not from the handles added above. TearDown closes the second
        // reference.
        EXPECT_EQ(RCloseFile(ref), mgNoErr);
        ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        files.push_back(ref);
        return ref;
    }
};

// The sorted list starts with void and is ordered by (size word, bytes); the
// class-131 objects of the heap are exactly its entries.
void ExpectSortedListSound() {
    std::vector<int32> sorted = SortedEntries();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_FALSE(sorted.empty());
    EXPECT_EQ(BytesOf(At<uint8>(gTypeHeap, sorted[0])), TD("void"));
    for (size_t i = 1; i < sorted.size(); i++) {
        Bytes a = BytesOf(At<uint8>(gTypeHeap, sorted[i - 1])), b = BytesOf(At<uint8>(gTypeHeap, sorted[i]));
        // Size decides first and bytes only break ties, so a 4-byte descriptor comes before a
        // 10-byte one whatever they contain. The comparison is strict, so two equal neighbours
        // fail too, which catches a descriptor interned twice.
        bool ordered = a.size() < b.size() || (a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) < 0);
        EXPECT_TRUE(ordered) << "entries " << i - 1 << " and " << i;
    }
    std::vector<int32> objects = ObjectsOfClass(gTypeHeap, kClassTypeDescriptor);
    // The list is in descriptor order while the broadcast gathers objects in heap order, so the
    // list is put in offset order before comparing. A descriptor object that was never interned,
    // or a list entry without an object, makes the two differ.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(objects, sorted);
}

TEST_F(TypeHeapTest, VIsShareOneDescriptor) {
    TestVI a = NewVI(), b = NewVI();
    TypeID ia = Make(a, "{i32, string \"s\"}");
    // Taken after the first VI has interned the descriptor, so the second VI's call must add
    // nothing.
    size_t after = SortedEntries().size();
    TypeID ib = Make(b, "{i32, string \"s\"}");
    ASSERT_NE(ia, 0);
    ASSERT_NE(ib, 0);
    EXPECT_EQ(SortedEntries().size(), after);
    EXPECT_EQ(GetTypeObject(a.panel, ia, 0), GetTypeObject(b.panel, ib, 0));
    EXPECT_EQ(Named(b, ib), TD("{i32, string \"s\"}"));

    // An ID is a slot in a VI's list, not a name for the type: asking twice for the same built-in
    // gives two IDs that lead to one object.
    TypeID t1 = MakeTypeIDFromTable(a.panel, 16), t2 = MakeTypeIDFromTable(a.panel, 16);
    EXPECT_NE(t1, t2);
    EXPECT_EQ(GetTypeObject(a.panel, t1, 0), GetTypeObject(a.panel, t2, 0));

    // An ID copied from another VI names the same object; 0 names void.
    TypeID copied = NewTypeID(b.panel, a.panel, ia);
    EXPECT_EQ(GetTypeObject(b.panel, copied, 0), GetTypeObject(a.panel, ia, 0));
    EXPECT_EQ(Named(b, NewTypeID(b.panel, nullptr, 0)), TD("void"));
    ExpectSortedListSound();
}

TEST_F(TypeHeapTest, PadBytesAreIgnoredAndNeverWrittenInTheCallersCopy) {
    TestVI v = NewVI();
    Bytes clean = TD("{i32 \"ab\"} \"cd\"");
    Bytes dirty = clean;
    // Each even-length label is followed by its pad byte: the element's at
    // byte 13 (element at 6, its label at 10), the cluster's last.
    ASSERT_EQ(dirty[13], 0);
    ASSERT_EQ(dirty.back(), 0);
    // In the element's label, byte 10 is the length 2, bytes 11 and 12 are the characters, and
    // byte 13 fills it up to an even size. With both pads set, a plain comparison with the clean
    // bytes would fail.
    dirty[13] = 0x55;
    dirty.back() = 0x66;
    const Bytes before = dirty;

    int32 found = -1;
    // The dirty copy is interned first on purpose: the stored object is then made from it, and its
    // equality with the clean bytes shows that the pads were cleared in the heap's copy.
    int32 fromDirty = InternTypeDesc(dirty.data(), &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(dirty, before);
    EXPECT_EQ(BytesOf(At<uint8>(gTypeHeap, fromDirty)), clean);
    EXPECT_EQ(InternTypeDesc(clean.data(), &found), fromDirty);
    EXPECT_EQ(found, 1);

    // Every built-in interns from its read-only bytes and reads back equal.
    for (int32 i = 0; i < kTDTableCount; i++) {
        TypeID id = MakeTypeIDFromTable(v.panel, i);
        ASSERT_NE(id, 0) << "built-in " << i;
        // The table entry is read-only and SetPadBytesToNULL writes in place, so the expected
        // bytes are prepared in a copy.
        Bytes expect = BytesOf(gTDTable[i]);
        SetPadBytesToNULL(expect.data());
        EXPECT_EQ(Named(v, id), expect) << "built-in " << i;
    }
    ExpectSortedListSound();
}

TEST_F(TypeHeapTest, IndexAndSortedListAgreeAsTheHeapGrows) {
    // Enough distinct descriptors to grow the heap and the index many times,
    // interned in an order unrelated to the sorted one.
    std::vector<std::string> texts;
    for (int32 i = 0; i < 1500; i++) {
        // 7919 and 1500 have no common factor, so k takes each value from 0 to 1499 exactly once,
        // in jumps: 0, 419, 838 and so on. The label holds k, which makes all the descriptors
        // distinct.
        int32 k = (i * 7919) % 1500;
        texts.push_back("{i32 \"n" + std::to_string(k) + "\", [fixed " + std::to_string(k % 37) + "]dbl}");
    }
    std::vector<int32> offsets;
    for (const std::string &t : texts) {
        Bytes td = TD(t);
        int32 found = -1;
        offsets.push_back(InternTypeDesc(td.data(), &found));
        ASSERT_NE(offsets.back(), 0) << t;
        EXPECT_EQ(found, 0) << t;
    }
    for (size_t i = 0; i < texts.size(); i++) {
        Bytes td = TD(texts[i]);
        int32 found = -1;
        // The second pass must find each descriptor at its first offset, which shows that growing
        // the heap and inserting into the list leave interned objects where they were.
        EXPECT_EQ(InternTypeDesc(td.data(), &found), offsets[i]) << texts[i];
        EXPECT_EQ(found, 1);
    }
    // The extra entry is void, which is there from the start.
    EXPECT_EQ(SortedEntries().size(), texts.size() + 1);
    ExpectSortedListSound();
}

TEST_F(TypeHeapTest, FreeIDsAreReusedHighestFirst) {
    TestVI v = NewVI();
    for (int32 i = 1; i <= 6; i++) EXPECT_EQ(Make(v, "i32"), i);
    DisposeTypeID(v.panel, 2);
    DisposeTypeID(v.panel, 5);
    EXPECT_EQ(GetTypeObject(v.panel, 5, 0), 0);
    // With 2 and 5 free, 5 is handed out first, then 2. With no free slot left the list grows, and
    // the next ID is 7.
    EXPECT_EQ(Make(v, "dbl"), 5);
    EXPECT_EQ(Make(v, "dbl"), 2);
    EXPECT_EQ(Make(v, "dbl"), 7);
    EXPECT_EQ(Named(v, 2), TD("dbl"));
    EXPECT_EQ(Named(v, 1), TD("i32"));
    // IDs outside the list name nothing.
    EXPECT_EQ(GetTypeObject(v.panel, 0, 0), 0);
    // The list has seven entries by now, so 8 is the first ID past its end.
    EXPECT_EQ(GetTypeObject(v.panel, 8, 0), 0);
    EXPECT_EQ(TypeIDSlot(v.panel, -1, 0), nullptr);
}

TEST_F(TypeHeapTest, ChangingTheDescriptorOfAnID) {
    TestVI v = NewVI();
    TypeID id = Make(v, "i32");
    Bytes td = TD("[]string");
    EXPECT_EQ(ChgToSrcFromPtr(v.panel, id, td.data()), mgNoErr);
    EXPECT_EQ(Named(v, id), td);
    // A descriptor inside the type heap itself, while interning moves it.
    TypeID other = Make(v, "u8");
    for (int32 i = 0; i < 200; i++) {
        // The source pointer leads into the type heap, so the call has to cope with its own source
        // moving when the heap grows.
        EXPECT_EQ(ChgToSrcFromPtr(v.panel, other, TDPtrFromID(v.panel, id)), mgNoErr);
        ASSERT_EQ(SetTDName(v.panel, id, PStr("label" + std::to_string(i)).data()), mgNoErr);
    }
    // In each round the copy is made before the relabelling, so this ID lags one label behind: in
    // the last round, i = 199, it received label198 and only then did the source become label199.
    // It also shows that relabelling one ID leaves another that shared its object alone.
    EXPECT_EQ(Named(v, other), TD("[]string \"label198\""));
    // An object that is already interned stays; a new equal one is disposed.
    int32 fresh = NewTypeObject(int32(td.size()));
    memcpy(At<uint8>(gTypeHeap, fresh), td.data(), td.size());
    EXPECT_EQ(ReplaceTypeObject(v.panel, other, fresh), mgNoErr);
    EXPECT_EQ(Named(v, other), td);
    // A null descriptor frees the ID: the call succeeds and the ID then names no object.
    EXPECT_EQ(ChgToSrcFromPtr(v.panel, other, nullptr), mgNoErr);
    EXPECT_EQ(GetTypeObject(v.panel, other, 0), 0);
    // No ID names label0 to label198 any more, so the collection has a long run of entries to take
    // out before the list is checked.
    GarbageCollectTypeHeap();
    ExpectSortedListSound();
}

TEST_F(TypeHeapTest, Relabelling) {
    TestVI v = NewVI();
    struct {
        const char *before;
        const char *name;  // null for none
        const char *after;
    } cases[] = {
        {"i32 \"old\"", "", "i32"},
        {"i32 \"old\"", nullptr, "i32"},
        {"i32", "abcd", "i32 \"abcd\""},
        {"i32 \"ab\"", "xyz", "i32 \"xyz\""},
        {"i32*", "n", "i32 \"n\""},
        {"i32*", "", "i32"},
        {"{dbl \"x\", enum8(\"a\")} \"c\"", "cluster", "{dbl \"x\", enum8(\"a\")} \"cluster\""},
        {"flag(0x8000) u16", "f", "flag(0x8000) u16 \"f\""},
    };
    for (auto &c : cases) {
        TypeID id = Make(v, c.before);
        Bytes name = c.name ? PStr(c.name) : Bytes();
        // An empty name and a null one both remove the label. The other cases check that a label
        // changes its length properly and that flags and cluster elements stay as they were.
        ASSERT_EQ(SetTDName(v.panel, id, c.name ? name.data() : nullptr), mgNoErr) << c.before;
        EXPECT_EQ(Named(v, id), TD(c.after)) << c.before;
    }
    // A four-character name adds six bytes and the label flag.
    TypeID id = Make(v, "dbl");
    EXPECT_EQ(SetTDName(v.panel, id, PStr("wxyz").data()), mgNoErr);
    ConstTDPtr named = TDPtrFromID(v.panel, id);
    // The plain dbl takes 4 bytes. The label adds a length byte, four characters and a pad byte,
    // because 1 + 4 is odd.
    EXPECT_EQ(TDSize(named), 4 + 6);
    EXPECT_TRUE(TDHasLabel(named));
    // The relabelled copies left nothing behind beside the interned ones.
    ExpectSortedListSound();

    // SetTDObjName keeps the old object and makes an uninterned copy.
    int32 offset = GetTypeObject(v.panel, id, 0), old = offset;
    EXPECT_EQ(SetTDObjName(&offset, PStr("q").data()), mgNoErr);
    EXPECT_NE(offset, old);
    EXPECT_EQ(BytesOf(At<uint8>(gTypeHeap, offset)), TD("dbl \"q\""));
    EXPECT_EQ(BytesOf(At<uint8>(gTypeHeap, old)), TD("dbl \"wxyz\""));
    // The copy is in no list, so the test owns it and has to dispose of it.
    DisposeObject(gTypeHeap, offset);
}

TEST_F(TypeHeapTest, CollectionFreesWhatNoVINames) {
    TestVI a = NewVI();
    TestVI b = NewVI();
    TypeID shared = Make(a, "{i32, dbl}");
    Make(b, "{i32, dbl}");
    Make(b, "string \"only b\"");
    TypeID freed = Make(a, "path");
    DisposeTypeID(a.panel, freed);
    size_t before = SortedEntries().size();
    EXPECT_EQ(UnregisterVI(b.vi), mgNoErr);
    GarbageCollectTypeHeap();
    // Two descriptors go: the string that only the unregistered VI named, and the path whose ID
    // was disposed of earlier. Disposing of an ID only empties its slot; the descriptor stays
    // until a collection. The cluster stays because the first VI still names it.
    EXPECT_EQ(SortedEntries().size(), before - 2);
    ExpectSortedListSound();
    EXPECT_EQ(Named(a, shared), TD("{i32, dbl}"));

    // The index forgot the freed descriptors and still finds the kept ones.
    int32 found = -1;
    Bytes kept = TD("{i32, dbl}"), gone = TD("string \"only b\"");
    EXPECT_EQ(InternTypeDesc(kept.data(), &found), GetTypeObject(a.panel, shared, 0));
    EXPECT_EQ(found, 1);
    EXPECT_NE(InternTypeDesc(gone.data(), &found), 0);
    EXPECT_EQ(found, 0);

    // Unregistering every VI leaves void after a collection.
    EXPECT_EQ(UnregisterVI(a.vi), mgNoErr);
    GarbageCollectTypeHeap();
    ASSERT_EQ(SortedEntries().size(), 1u);
    ExpectSortedListSound();
    EXPECT_TRUE(ObjectsOfClass(gTypeHeap, kClassInstrTypeRecord).empty());
}

TEST_F(TypeHeapTest, CollectionWaitsWhileTheScratchWordsAreHeld) {
    TestVI v = NewVI();
    DisposeTypeID(v.panel, Make(v, "i64"));
    size_t before = SortedEntries().size();
    // While another owner holds the scratch words, the collection must return without freeing
    // anything and without taking over the ownership. Once they are released, the same call drops
    // the i64 descriptor.
    ReserveScratch(gTypeHeap, 3);
    GarbageCollectTypeHeap();
    EXPECT_EQ(SortedEntries().size(), before);
    EXPECT_EQ(int32((*gTypeHeap)->scratchOwner), 3);
    ReleaseScratch(gTypeHeap);
    GarbageCollectTypeHeap();
    EXPECT_EQ(SortedEntries().size(), before - 1);
}

// Registering appends and renumbers only the new VI, unregistering renumbers
// only the VIs behind the one removed: after every step of a random run of
// both, each registered VI's cached index is still its position in the VI
// list, as numbering the whole list would make it.
TEST_F(TypeHeapTest, CachedIndicesMatchTheListThroughRandomRegistrations) {
    // The fixed seed repeats the same run each time, so a failing step number can be reproduced.
    std::mt19937 rng(55);
    std::vector<TestVI> pool;
    for (int32 i = 0; i < 24; i++) pool.push_back(NewVI());
    std::vector<bool> registered(pool.size(), true);
    for (int32 step = 0; step < 3000; step++) {
        const size_t k = rng() % pool.size();
        if (registered[k]) {
            ASSERT_EQ(UnregisterVI(pool[k].vi), mgNoErr) << step;
        } else {
            ASSERT_EQ(RegisterVI(pool[k].vi), mgNoErr) << step;
        }
        registered[k] = !registered[k];
        // Read again after each step, because the step has just changed the list.
        const std::vector<int32> list = ListOf(gTypeHeap, Root(gTypeHeap)->typeHeapVIs);
        ASSERT_EQ(list.size(), size_t(std::count(registered.begin(), registered.end(), true))) << step;
        for (size_t i = 0; i < list.size(); i++) {
            // The check starts from the list: it takes the VI out of the record at position i,
            // then asks whether that VI caches i and whether the lookup through the cache comes
            // back to this record.
            UHandle vi = At<InstrumentTypeRecord>(gTypeHeap, list[i])->vi.get();
            ASSERT_EQ(int32(reinterpret_cast<VIRecord *>(*vi)->typeRecIndex), int32(i)) << step;
            ASSERT_EQ(FindInstrTypeRec(vi), list[i]) << step;
        }
    }
}

TEST_F(TypeHeapTest, VIRecordsKeepTheirCachedIndices) {
    TestVI a = NewVI();
    TypeID ia = Make(a, "u8");
    TestVI b = NewVI();
    TypeID ib = Make(b, "u16");
    TestVI c = NewVI();
    TypeID ic = Make(c, "u32");
    EXPECT_EQ(int32(reinterpret_cast<VIRecord *>(*c.vi)->typeRecIndex), 2);
    EXPECT_EQ(UnregisterVI(a.vi), mgNoErr);
    // The third VI started at index 2 and moved down when the first record was removed. If its
    // cached index weren't updated, its IDs would be looked up in the wrong record.
    EXPECT_EQ(int32(reinterpret_cast<VIRecord *>(*c.vi)->typeRecIndex), 1);
    EXPECT_EQ(Named(b, ib), TD("u16"));
    EXPECT_EQ(Named(c, ic), TD("u32"));

    // A VI without a record: nothing to find, unregister or register into.
    EXPECT_EQ(FindInstrTypeRec(a.vi), 0);
    EXPECT_EQ(UnregisterVI(a.vi), mgErrGeneric);
    // Starts at a value that is neither 0 nor a valid ID, so the check below shows that a failed
    // call sets it to 0.
    TypeID id = -1;
    EXPECT_EQ(RegisterTypeID(a.vi, GetTypeObject(b.panel, ib, 0), &id), mgErrGeneric);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Make(a, "u8"), 0);
    EXPECT_EQ(GetTypeObject(a.panel, ia, 0), 0);
    EXPECT_EQ(RegisterVI(a.vi), mgNoErr);
    // Registering again begins with an empty list, so numbering restarts at 1 and the earlier IDs
    // are not brought back.
    EXPECT_EQ(Make(a, "u8"), 1);
}

TEST_F(TypeHeapTest, StoredTypesWithSharedEntries) {
    TestVI v = NewVI();
    Make(v, "i8");
    ImageBuilder image;
    int32 cluster = image.Add(TD("{i32, string \"s\"}"));
    int32 label = image.Add(TD("dbl \"ab\""));
    // These become IDs 1 to 5: three share the cluster, ID 2 is free and ID 4 is the labelled dbl.
    image.SetList({cluster, 0, cluster, label, cluster});
    RsrcFileRefnum file = StoreImages({{128, image.Take()}});

    size_t interned = SortedEntries().size();
    int32 existed = -1;
    ASSERT_EQ(LoadVIDataTypes(v.vi, 128, file, &existed), mgNoErr);
    EXPECT_EQ(existed, 1);
    // Five entries add only two descriptors, since the cluster is interned once. The VI's former
    // i8 still counts here, as nothing has been collected yet.
    EXPECT_EQ(SortedEntries().size(), interned + 2);
    EXPECT_EQ(IDCount(v), 5);
    EXPECT_EQ(Named(v, 1), TD("{i32, string \"s\"}"));
    EXPECT_EQ(GetTypeObject(v.panel, 3, 0), GetTypeObject(v.panel, 1, 0));
    EXPECT_EQ(GetTypeObject(v.panel, 5, 0), GetTypeObject(v.panel, 1, 0));
    EXPECT_EQ(GetTypeObject(v.panel, 2, 0), 0);
    EXPECT_EQ(Named(v, 4), TD("dbl \"ab\""));
    // The free ID is handed out first; the old list is gone with its type.
    EXPECT_EQ(Make(v, "u64"), 2);
    GarbageCollectTypeHeap();
    // The u64 added one descriptor and the collection took away i8, which no ID names since the
    // load replaced the list, so the total is the same as after the load.
    EXPECT_EQ(SortedEntries().size(), interned + 2);
    ExpectSortedListSound();
    // The heap's two lists and the VI's three: the replaced list is gone.
    EXPECT_EQ(ObjectsOfClass(gTypeHeap, kClassList).size(), 2u + 3u);
    EXPECT_EQ(gObjHeapList, v.panel);  // the loaded image left the list of heaps
}

TEST_F(TypeHeapTest, MissingStoredTypesChangeNothing) {
    TestVI v = NewVI();
    TypeID id = Make(v, "i8");
    // The file holds an image under 130 while the loads ask for 128. That counts as success with
    // nothing stored, and the VI keeps its types.
    RsrcFileRefnum file = StoreImages({{130, ImageBuilder().Take()}});
    int32 existed = -1;
    EXPECT_EQ(LoadVIDataTypes(v.vi, 128, file, &existed), mgNoErr);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(LoadVIDataTypes(v.vi, 128, file, nullptr), mgNoErr);
    EXPECT_EQ(IDCount(v), 1);
    EXPECT_EQ(Named(v, id), TD("i8"));
}

TEST_F(TypeHeapTest, MalformedStoredTypesAreRefused) {
    struct Case {
        const char *what;
        MgErr expected;
        std::function<void(Bytes &, int32 root, int32 list, int32 td)> spoil;
    };
    // Writes a word in the heap's big-endian order: 50 becomes the bytes 0, 0, 0, 50.
    auto put32 = [](Bytes &b, int32 at, uint32 v) {
        for (int32 i = 0; i < 4; i++) b[size_t(at + i)] = uint8(v >> (24 - 8 * i));
    };
    // Damage to the block structure gives mgErrBadHeap; a sound heap with wrong contents gives
    // mgErrArg. The offsets follow the image's layout: a block's size word is 12 bytes before its
    // object and the class word 4 bytes before it, the root keeps the type list's offset at 104,
    // and list + 8 is the second entry. The entry cases therefore put the bad entry behind a good
    // one.
    const Case cases[] = {
        {"a block size word past the heap", mgErrBadHeap,
         [&](Bytes &b, int32, int32, int32 td) { put32(b, td - 12, 0x7FFF0000); }},
        {"the heap cut short", mgErrBadHeap, [](Bytes &b, int32, int32, int32) { b.resize(b.size() - 8); }},
        {"a header of another kind", mgErrArg,
         [&](Bytes &b, int32, int32, int32) { put32(b, 4, kPanelHeapKind); }},
        {"a root of another class", mgErrArg, [&](Bytes &b, int32 root, int32, int32) { put32(b, root - 4, 7); }},
        {"no root", mgErrArg, [&](Bytes &b, int32, int32, int32) { put32(b, 8, 0); }},
        {"a list offset inside an object", mgErrArg,
         [&](Bytes &b, int32 root, int32 list, int32) { put32(b, root + 104, uint32(list + 4)); }},
        {"a list that is a descriptor", mgErrArg,
         [&](Bytes &b, int32 root, int32, int32 td) { put32(b, root + 104, uint32(td)); }},
        {"a count past the list object", mgErrArg, [&](Bytes &b, int32, int32 list, int32) { put32(b, list, 50); }},
        {"a negative count", mgErrArg, [&](Bytes &b, int32, int32 list, int32) { put32(b, list, 0xFFFFFFFF); }},
        {"an entry naming the root", mgErrArg,
         [&](Bytes &b, int32 root, int32 list, int32) { put32(b, list + 8, uint32(root)); }},
        {"an entry inside an object", mgErrArg,
         [&](Bytes &b, int32, int32 list, int32 td) { put32(b, list + 8, uint32(td + 2)); }},
        {"an entry past the heap", mgErrArg,
         [&](Bytes &b, int32, int32 list, int32) { put32(b, list + 8, 0x40000000); }},
        {"a descriptor longer than its object", mgErrArg,
         [&](Bytes &b, int32, int32, int32 td) { b[size_t(td)] = 0x7F; }},
        {"a descriptor of an unknown code", mgErrArg, [&](Bytes &b, int32, int32, int32 td) { b[size_t(td + 3)] = 0x99; }},
        {"a cluster count past its bytes", mgErrArg, [&](Bytes &b, int32, int32, int32 td) { b[size_t(td + 5)] = 9; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestVI v = NewVI();
        TypeID id = Make(v, "i8");
        ImageBuilder image;
        // The root's offset is saved now because Take disposes of the heap; the spoiling functions
        // need it afterwards.
        int32 root = (*image.heap)->root;
        int32 good = image.Add(TD("dbl"));
        int32 td = image.Add(TD("{i32, u8}"));
        int32 list = image.SetList({good, td});
        Bytes bytes = image.Take();
        c.spoil(bytes, root, list, td);
        RsrcFileRefnum file = StoreImages({{128, bytes}});
        size_t interned = SortedEntries().size();
        ObjHeap heaps = gObjHeapList;
        int32 existed = -1;
        EXPECT_EQ(LoadVIDataTypes(v.vi, 128, file, &existed), c.expected);
        // The output says that an image was found, not that it was accepted, so it is 1 for
        // refused images as well.
        EXPECT_EQ(existed, 1);
        EXPECT_EQ(IDCount(v), 1);
        EXPECT_EQ(Named(v, id), TD("i8"));
        // Even the valid dbl in front of the spoiled descriptor must not remain interned after a
        // refusal.
        EXPECT_EQ(SortedEntries().size(), interned);
        // The same first heap as before means that the image's heap was taken off the list on the
        // error path too.
        EXPECT_EQ(gObjHeapList, heaps);
    }
}

TEST_F(TypeHeapTest, StoredTypesUnderFailingAllocations) {
    TestVI v = NewVI();
    TypeID id = Make(v, "i8");
    ImageBuilder image;
    std::vector<int32> entries;
    // Many distinct descriptors make the load allocate repeatedly, so there are many points at
    // which it can fail.
    for (int32 i = 0; i < 120; i++) entries.push_back(image.Add(TD("{u32 \"element " + std::to_string(i) + "\", path}")));
    image.SetList(entries);
    RsrcFileRefnum file = StoreImages({{128, image.Take()}});
    int32 runs = ExpectAllocFailuresHandled("LoadVIDataTypes", [&](AllocFailureRun &run) {
        // Only the load runs with failures armed; the checks after it allocate too and must not be
        // hit.
        run.Arm();
        MgErr err = LoadVIDataTypes(v.vi, 128, file, nullptr);
        run.Disarm();
        // The load is all or nothing: the VI keeps its single old ID or has all 120 new ones,
        // never a part of them.
        if (err) {
            EXPECT_EQ(IDCount(v), 1);
            EXPECT_EQ(Named(v, id), TD("i8"));
        } else {
            EXPECT_EQ(IDCount(v), 120);
            EXPECT_EQ(Named(v, 120), TD("{u32 \"element 119\", path}"));
        }
        // Descriptors from a failed load that no VI names are dropped here, so they can't make the
        // next run's work shorter.
        GarbageCollectTypeHeap();
        return err;
    }, mgErrMemFull, OnAllocFailure::mayRecover);
    EXPECT_GT(runs, 3);
    ExpectSortedListSound();
}

// Fails the nth list insertion from now on (through the type layer's hook),
// as a list object that cannot grow would.
struct FailingListInsert {
    // The hook is a captureless function, so its counter has to be static. Only one of these
    // objects may therefore be in use at a time.
    static inline int32 countdown = 0;
    TypesHooks saved;
    explicit FailingListInsert(int32 nth) {
        countdown = nth;
        TypesHooks hooks{};
        hooks.objListInsert = [](ObjHeap heap, int32 *list, int32 entry, int32 index) -> MgErr {
            // With nth = 2 the first insertion lowers the counter to 1 and goes through, the
            // second lowers it to 0 and fails, and later ones pass because the counter is no
            // longer positive. Exactly one insertion fails, so nth must be at least 1.
            if (countdown > 0 && --countdown == 0) return mgErrMemFull;
            return TypesDefaultHooks().objListInsert(heap, list, entry, index);
        };
        saved = TypesSetHooks(hooks);
    }
    ~FailingListInsert() { TypesRestoreHooks(saved); }
    bool Happened() const { return countdown == 0; }
};

TEST_F(TypeHeapTest, ListsThatCannotGrowLeaveNothingBehind) {
    TestVI v = NewVI();
    TypeID kept = Make(v, "i16");
    // Made without NewVI, so that the test can register it again and again; it must also dispose
    // of it itself.
    UHandle vi = AZNewHClr(kVIRecordSize);
    for (int32 nth = 1;; nth++) {
        SCOPED_TRACE("list insertion " + std::to_string(nth) + " failing");
        size_t records = ObjectsOfClass(gTypeHeap, kClassInstrTypeRecord).size();
        size_t lists = ObjectsOfClass(gTypeHeap, kClassList).size();
        size_t interned = SortedEntries().size();
        FailingListInsert failing(nth);
        MgErr err = RegisterVI(vi);
        TypeID id = err ? 0 : MakeTypeIDFromPtr(v.panel, TD("{i32 \"new\"}").data());
        // Fewer than nth insertions were made, so each of them has had its turn at failing in an
        // earlier round. This round ran undisturbed, both calls must have succeeded, and the loop
        // ends.
        if (!failing.Happened()) {
            EXPECT_EQ(err, mgNoErr);
            EXPECT_NE(id, 0);
            EXPECT_NE(FindInstrTypeRec(vi), 0);
            break;
        }
        if (err) {
            EXPECT_EQ(err, mgErrMemFull);
            EXPECT_EQ(FindInstrTypeRec(vi), 0);
            // A failed registration must dispose of the record and of the lists it had already
            // made for it.
            EXPECT_EQ(ObjectsOfClass(gTypeHeap, kClassInstrTypeRecord).size(), records);
            EXPECT_EQ(ObjectsOfClass(gTypeHeap, kClassList).size(), lists);
        } else {
            // A descriptor interned on the way goes with the next collection.
            EXPECT_EQ(id, 0);
            GarbageCollectTypeHeap();
            EXPECT_EQ(SortedEntries().size(), interned);
            ExpectSortedListSound();
            // The next round has to start with this VI unregistered again. The hook is still
            // installed, but its counter is at 0 and it passes calls on.
            EXPECT_EQ(UnregisterVI(vi), mgNoErr);
        }
        EXPECT_EQ(Named(v, kept), TD("i16"));
        // Stops the loop if the hook keeps reporting failures and the undisturbed round never
        // comes.
        ASSERT_LT(nth, 20);
    }
    EXPECT_EQ(UnregisterVI(vi), mgNoErr);
    AZDisposeHandle(vi);
}

TEST(TypeHeapStartUp, InitAndDisposeUnderFailingAllocations) {
    // This is a plain test without the fixture, whose SetUp would already have started the type
    // layer; what an earlier test left is cleared so that the start-up begins from nothing.
    DisposeDataTypeMgr();
    int32 runs = ExpectAllocFailuresHandled("InitDataTypeMgr", [](AllocFailureRun &run) {
        run.Arm();
        MgErr err = InitDataTypeMgr();
        run.Disarm();
        // A failed start must leave the global null, not pointing at a half-built heap.
        EXPECT_EQ(gTypeHeap != nullptr, err == mgNoErr);
        // Runs after failed starts too, so it has to accept a type layer that never came up, and
        // it gives the next run an empty state.
        DisposeDataTypeMgr();
        return err;
    });
    EXPECT_GT(runs, 2);
    EXPECT_EQ(gTypeHeap, nullptr);
}

}  // namespace
