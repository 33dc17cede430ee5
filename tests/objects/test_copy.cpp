// Tests of the Copy methods: trees of objects copied from one panel heap
// into another inside a scratch reservation, an object reached through two
// lists copied once, the unlisted part left behind, images that cannot be
// shared cut a multi-frame copy short without the copy naming the source's
// objects or images, copies recorded for the value carrying, a container's
// stored data owned by its copy; and the pairing of a ring's texts and
// pictures.
#include <cstring>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "objects/copy.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "types/typeshooks.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kScratchUser = 5;

// A source panel and a destination panel with their scratch words reserved
// for one copy operation, as the edit operations bracket it.
struct CopyPanels {
    PanelBuild src, dst;
    CopyPanels() {
        ReserveScratch(src.heap, kScratchUser);
        ReserveScratch(dst.heap, kScratchUser);
    }
    ~CopyPanels() {
        ReleaseScratch(src.heap);
        ReleaseScratch(dst.heap);
    }
    int32 Copy(int32 object, Point delta = {0, 0}, int32 flags = 0) {
        return oCopy(src.heap, object, dst.heap, &delta, flags);
    }
    // The copy the source object's scratch word names.
    int32 CopyOf(int32 object) {
        return reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*src.heap) + object - kObjHeaderSize)->scratch;
    }
    std::vector<int32> Entries(int32 list) {
        std::vector<int32> out;
        for (int32 i = 0; i < ListCount(dst.heap, list); i++) out.push_back(ListEntry(dst.heap, list, i));
        return out;
    }
    // Every live object of dst of the class.
    int32 CountOf(DpID id) {
        gCountClass = id;
        gCounted = 0;
        BroadcastCall(dst.heap, [](ObjHeap h, int32 o, int32) { gCounted += ObjDpID(h, o) == gCountClass; });
        return gCounted;
    }
    static inline DpID gCountClass = 0;
    static inline int32 gCounted = 0;
};

// The copy records made through the type layer's hook while one lives.
struct CopyRecord {
    ObjHeap heap, srcHeap;
    int32 object, srcObject, kind;
};
inline std::vector<CopyRecord> gRecords;
struct RecordCopies {
    RecordCopies() {
        gRecords.clear();
        TypesHooks h{};
        h.transactInfo = [](ObjHeap heap, int32 object, ObjHeap srcHeap, int32 srcObject, int32 kind) -> MgErr {
            gRecords.push_back({heap, srcHeap, object, srcObject, kind});
            return mgNoErr;
        };
        saved = TypesSetHooks(h);
    }
    ~RecordCopies() { TypesRestoreHooks(saved); }
    TypesHooks saved{};
};

// The image manager and the custom image table for one test.
struct Images {
    Images() { IInit(64); }
    ~Images() {
        EXPECT_EQ(gNumCustomPicts, 0) << "every test gives its custom images back";
        if (gCustomPicts) AZDisposeHandle(gCustomPicts);
        gCustomPicts = nullptr;
        gNumCustomPicts = 0;
        IFinish();
    }
};

// A picture-callback image entered in the custom image table (count 1).
int32 IgnoreMessages(int32, uintptr_t *, PiccParams *) { return 0; }
int32 CustomImage() {
    ImageID id = 0;
    EXPECT_EQ(ICreatePicc(IgnoreMessages, 0, &id), mgNoErr);
    int32 word = id;
    EXPECT_EQ(QBAddImage(&word, kCustomPictNoRsrc), mgNoErr);
    return word;
}
CustomPict &EntryOf(int32 word) {
    CustomPict *e = reinterpret_cast<CustomPict *>(*gCustomPicts);
    for (int32 i = 0; i < gNumCustomPicts; i++)
        if (e[i].imageID == ImageRefID(word)) return e[i];
    ADD_FAILURE() << "no entry for " << word;
    return e[0];
}

// ---- Trees ----

// A cluster whose part is also one of its elements: the part is copied once
// and both lists of the copy name that one copy, owned by the cluster's copy;
// the copy is moved by the delta and marked moved, and nothing of the copy
// names a source object.
TEST(Copy, AnObjectInTwoListsIsCopiedOnce) {
    CopyPanels c;
    PanelBuild &s = c.src;
    const int32 cluster = s.New(kClassCluster);
    s.SetOwner(cluster, s.root);
    s.SetBounds(cluster, 10, 20, 110, 220);
    const int32 shared = s.Part(cluster, kClassDDO, 5);
    const int32 frame = s.Part(cluster, kClassCosmetic, 8);
    s.SetBounds(shared, 30, 40, 50, 60);
    ObjAt<ClusterRec>(s.heap, cluster)->elements = s.List({shared});
    ObjAt<ClusterRec>(s.heap, cluster)->objects = s.List({shared});

    RecordCopies records;
    ASSERT_EQ(c.Copy(cluster, Point{5, -7}, 0x100), 0);
    const int32 copy = c.CopyOf(cluster), sharedCopy = c.CopyOf(shared);
    ASSERT_NE(copy, 0);
    ASSERT_NE(sharedCopy, 0);
    EXPECT_EQ(c.CountOf(kClassDDO), 1) << "the shared part is copied once";
    EXPECT_EQ(c.Entries(ObjAt(c.dst.heap, copy)->parts), (std::vector<int32>{sharedCopy, c.CopyOf(frame)}));
    EXPECT_EQ(c.Entries(ObjAt<ClusterRec>(c.dst.heap, copy)->elements), std::vector<int32>{sharedCopy});
    EXPECT_EQ(c.Entries(ObjAt<ClusterRec>(c.dst.heap, copy)->objects), std::vector<int32>{sharedCopy});
    EXPECT_EQ(int32(ObjAt(c.dst.heap, copy)->owner), 0);
    EXPECT_EQ(int32(ObjAt(c.dst.heap, sharedCopy)->owner), copy);
    EXPECT_EQ(int32(ObjAt(c.dst.heap, c.CopyOf(frame))->owner), copy);
    EXPECT_EQ(c.dst.Bounds(copy), (Rect{15, 13, 115, 213})) << "delta (v 5, h -7)";
    EXPECT_EQ(c.dst.Bounds(sharedCopy), (Rect{35, 33, 55, 53}));
    EXPECT_NE(c.dst.Flags(copy) & kFPObjMoved, 0u);
    EXPECT_EQ(s.Bounds(cluster), (Rect{10, 20, 110, 220})) << "the source stays";

    // Each control's copy is recorded once, with the kind of flag 0x100.
    ASSERT_EQ(gRecords.size(), 2u);
    EXPECT_EQ(gRecords[0].object, sharedCopy);
    EXPECT_EQ(gRecords[0].srcObject, shared);
    EXPECT_EQ(gRecords[1].object, copy);
    EXPECT_EQ(gRecords[1].srcObject, cluster);
    EXPECT_EQ(gRecords[1].heap, c.dst.heap);
    EXPECT_EQ(gRecords[1].srcHeap, s.heap);
    EXPECT_EQ(gRecords[1].kind, 20);

    // A second call in the same operation does nothing.
    ASSERT_EQ(c.Copy(cluster), 0);
    EXPECT_EQ(c.CountOf(kClassCluster), 1);
    EXPECT_EQ(gRecords.size(), 2u);
}

// The part of id 66 stays behind; the others are copied.
TEST(Copy, TheUnlistedPartIsNotCopied) {
    CopyPanels c;
    PanelBuild &s = c.src;
    const int32 ddo = s.New(kClassDDO);
    const int32 unlisted = s.Part(ddo, kClassCosmetic, kPartUnlisted);
    const int32 frame = s.Part(ddo, kClassCosmetic, 8);
    ASSERT_EQ(c.Copy(ddo), 0);
    const int32 copy = c.CopyOf(ddo);
    EXPECT_EQ(c.Entries(ObjAt(c.dst.heap, copy)->parts), std::vector<int32>{c.CopyOf(frame)});
    EXPECT_EQ(c.CopyOf(unlisted), 0);
    EXPECT_EQ(c.CountOf(kClassCosmetic), 1);
}

// A grouper holding a front-panel controller copies the controller's
// display in its place.
TEST(Copy, AGrouperCopiesAControllersDisplay) {
    CopyPanels c;
    PanelBuild &s = c.src;
    const int32 grouper = s.New(kClassGrouper);
    const int32 dco = s.Part(grouper, kClassFPDCO, 0);
    const int32 display = s.New(kClassDDO);
    ObjAt<FPDCORec>(s.heap, dco)->ddo = display;
    s.SetOwner(display, dco);
    ASSERT_EQ(c.Copy(grouper), 0);
    const int32 copy = c.CopyOf(grouper);
    EXPECT_EQ(c.Entries(ObjAt(c.dst.heap, copy)->parts), std::vector<int32>{c.CopyOf(display)});
    EXPECT_EQ(int32(ObjAt(c.dst.heap, c.CopyOf(display))->owner), copy);
    EXPECT_EQ(c.CopyOf(dco), 0);
}

// ---- Images ----

// A multi-cosmetic of five images whose third cannot be shared becomes a copy
// of two frames, each holding its image once more; the frame on show falls
// back to the first when it was cut off. Inside a control, the failing part
// stops the parts list after its own copy, and the error goes up.
TEST(Copy, AMultiCosmeticWithAnUncopiableImageIsCutShort) {
    struct Case {
        int32 current, currentAfter;
    };
    for (const Case k : {Case{1, 1}, Case{2, 0}, Case{4, 0}}) {
        SCOPED_TRACE(k.current);
        Images images;
        CopyPanels c;
        PanelBuild &s = c.src;
        const int32 ddo = s.New(kClassDDO);
        const int32 before = s.Part(ddo, kClassCosmetic, 8);
        const int32 multi = s.Part(ddo, kClassMultiCosmetic, 9, 0, 0, 40 + 5 * 4);
        const int32 after = s.Part(ddo, kClassCosmetic, 10);
        std::vector<int32> words;
        for (int32 i = 0; i < 5; i++) {
            words.push_back(CustomImage());
            s.SetWord(multi, kMultiCosmFramesAt + 4 * i, words.back());
        }
        ObjAt<MultiCosmRec>(s.heap, multi)->count = 5;
        ObjAt<MultiCosmRec>(s.heap, multi)->current = int16(k.current);
        ObjAt(s.heap, multi)->parts = words[size_t(k.current)];
        EntryOf(words[2]).useCount = INT16_MAX;

        EXPECT_EQ(c.Copy(ddo), mgErrArg);
        const int32 copy = c.CopyOf(multi);
        ASSERT_NE(copy, 0);
        EXPECT_EQ(int32(ObjAt<MultiCosmRec>(c.dst.heap, copy)->count), 2);
        EXPECT_EQ(int32(ObjAt<MultiCosmRec>(c.dst.heap, copy)->current), k.currentAfter);
        EXPECT_EQ(int32(ObjAt(c.dst.heap, copy)->parts), words[size_t(k.currentAfter)]);
        for (int32 i = 0; i < 5; i++)
            EXPECT_EQ(c.dst.Word(copy, kMultiCosmFramesAt + 4 * i), i < 2 ? words[size_t(i)] : 0) << i;
        EXPECT_EQ(EntryOf(words[0]).useCount, 2);
        EXPECT_EQ(EntryOf(words[1]).useCount, 2);
        EXPECT_EQ(EntryOf(words[3]).useCount, 1) << "nothing taken past the failure";

        // The control's list ends with the failing part's copy; the part
        // after it is not copied and no entry names a source object.
        const int32 ddoCopy = c.CopyOf(ddo);
        EXPECT_EQ(c.Entries(ObjAt(c.dst.heap, ddoCopy)->parts), (std::vector<int32>{c.CopyOf(before), copy}));
        EXPECT_EQ(c.CopyOf(after), 0);

        EntryOf(words[2]).useCount = 1;
        for (int32 i = 0; i < 2; i++) QBDisposeImage(words[size_t(i)]);
        for (int32 w : words) QBDisposeImage(w);
        EXPECT_EQ(gNumCustomPicts, 0);
    }
}

// A cosmetic's copy shares its custom image and is moved with it.
TEST(Copy, ACosmeticSharesItsImage) {
    Images images;
    CopyPanels c;
    const int32 cosm = c.src.New(kClassCosmetic);
    c.src.SetBounds(cosm, 0, 0, 10, 10);
    const int32 word = CustomImage();
    ObjAt(c.src.heap, cosm)->parts = word;
    ASSERT_EQ(c.Copy(cosm, Point{3, 4}), 0);
    const int32 copy = c.CopyOf(cosm);
    EXPECT_EQ(int32(ObjAt(c.dst.heap, copy)->parts), word);
    EXPECT_EQ(EntryOf(word).useCount, 2);
    EXPECT_EQ(c.dst.Bounds(copy), (Rect{3, 4, 13, 14}));
    QBDisposeImage(word);
    QBDisposeImage(word);
}

// ---- Owned handles ----

// A container without an embedded object: its copy gets stored data of its
// own (the same bytes in another handle), so that unloading each releases
// only its own.
TEST(Copy, AContainerCopyOwnsItsStoredData) {
    CopyPanels c;
    constexpr int32 kDataAt = 44;
    const int32 cont = c.src.New(kClassContainer);
    UHandle data = AZNewHandle(6);
    std::memcpy(*data, "stored", 6);
    *ObjAt<beHandleSlot>(c.src.heap, cont + kDataAt) = data;
    ASSERT_EQ(c.Copy(cont), 0);
    const int32 copy = c.CopyOf(cont);
    UHandle copied = ObjAt<beHandleSlot>(c.dst.heap, copy + kDataAt)->get();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, data);
    ASSERT_EQ(AZGetHandleSize(copied), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*copied), 6), "stored");
    EXPECT_EQ(ObjAt<beHandleSlot>(c.src.heap, cont + kDataAt)->get(), data);
    AZDisposeHandle(copied);
    AZDisposeHandle(data);
}

// A control's description is duplicated; the copy never names the source's.
TEST(Copy, ADescriptionIsDuplicated) {
    CopyPanels c;
    const int32 ddo = c.src.New(kClassDDO);
    UHandle text = AZNewHandle(3);
    ObjAt<DDORec>(c.src.heap, ddo)->description = text;
    ASSERT_EQ(c.Copy(ddo), 0);
    UHandle copied = ObjAt<DDORec>(c.dst.heap, c.CopyOf(ddo))->description.get();
    EXPECT_NE(copied, nullptr);
    EXPECT_NE(copied, text);
    AZDisposeHandle(copied);
    AZDisposeHandle(text);
}

// A copied control keeps its status bits but not its control number: the
// range procedure of its VI's code knows only the original.
TEST(Copy, AControlNumberIsNotCopied) {
    CopyPanels c;
    const int32 ddo = c.src.New(kClassDDO);
    ObjAt<DDORec>(c.src.heap, ddo)->status = (7u << 16) | 0x1E4;
    ASSERT_EQ(c.Copy(ddo), 0);
    EXPECT_EQ(uint32(ObjAt<DDORec>(c.dst.heap, c.CopyOf(ddo))->status), 0x1E4u);
    EXPECT_EQ(uint32(ObjAt<DDORec>(c.src.heap, ddo)->status), (7u << 16) | 0x1E4);
}

// ---- Rings ----

// A ring with n texts and m pictures: its texts part holds "a", "b", ...;
// its pictures part frames whose bounds' tops are 1, 2, ...
struct RingItems {
    PanelBuild b;
    int32 ring = 0, texts = 0;
    RingItems(int32 nTexts, int32 nPicts) {
        ring = b.New(kClassRing);
        texts = b.Part(ring, kClassMultiLabel, kPartRingTexts);
        CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
        for (int32 i = 0; i < nTexts; i++) {
            const uint8 t[2] = {1, uint8('a' + i)};
            EXPECT_EQ(CPStrInsert(list, t, i), mgNoErr);
        }
        *ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt) = reinterpret_cast<UHandle>(list);
        const int32 picts = b.Part(ring, kClassBigMultiCosmetic, kPartRingPicts, 0, 0, 40 + 20 * nPicts);
        ObjAt<MultiCosmRec>(b.heap, picts)->count = int16(nPicts);
        for (int32 i = 0; i < nPicts; i++)
            b.SetRectAt(picts, kMultiCosmFramesAt + 20 * i, Rect{int16(i + 1), 0, 10, 10});
        const int32 content = b.Part(ring, kClassCosmetic, kPartContent);
        b.SetBounds(content, 0, 0, 40, 100);
    }
    ~RingItems() { AZDisposeHandle(ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt)->get()); }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt)->get());
        for (int32 i = 0; i < (*list)->cnt; i++) {
            ConstPStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    }
    int32 Picts() { return ObjAt<MultiCosmRec>(b.heap, FindPart(b.heap, ring, kPartRingPicts, 0))->count; }
};

TEST(Copy, RingItemPairsEvensTextsAndPictures) {
    {
        RingItems r(5, 3);
        EXPECT_EQ(RingItemPairs(r.b.heap, r.ring), 1);
        EXPECT_EQ(r.Picts(), 5);
        EXPECT_EQ(r.Texts(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(RingItemPairs(r.b.heap, r.ring), 0) << "paired already";
    }
    {
        RingItems r(2, 4);
        EXPECT_EQ(RingItemPairs(r.b.heap, r.ring), 1);
        EXPECT_EQ(r.Texts(), (std::vector<std::string>{"a", "b", "", ""}));
        EXPECT_EQ(r.Picts(), 4);
    }
    {
        // Without a pictures part there is nothing to pair.
        RingItems r(2, 0);
        const int32 picts = FindPart(r.b.heap, r.ring, kPartRingPicts, 0);
        ObjAt(r.b.heap, picts)->partID = 3;
        EXPECT_EQ(RingItemPairs(r.b.heap, r.ring), 0);
        EXPECT_EQ(r.Texts().size(), 2u);
    }
}

}  // namespace
