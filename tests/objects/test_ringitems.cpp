// Tests of ring items: insertion, removal, clearing and copying keep a
// ring's texts, pictures and item values in step; pictures part re-sized
// around its records; the allocation failures of the re-sizing. Rings are
// built with PanelBuild, their item values in a data space of the test's.
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "graphics/image.h"
#include "objects/cosmimage.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "types/dataspace.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A ring with the parts asked for (texts 12, pictures 14) and a content
// area (28) centred on (20, 50), its item values in a data space.
struct Ring {
    PanelBuild b;
    PanelDataSpace space{b};
    int32 ring = 0, texts = 0, picts = 0;
    UHandle values = nullptr;

    Ring(bool withTexts, bool withPicts) {
        ring = b.New(kClassRing);
        if (withTexts) {
            texts = b.Part(ring, kClassMultiLabel, kPartRingTexts);
            *ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt) = AZNewHClr(4);
        }
        if (withPicts) {
            picts = b.Part(ring, kClassBigMultiCosmetic, kPartRingPicts);
            ObjAt<MultiCosmRec>(b.heap, picts)->cosm.fore = 0x112233;
            ObjAt<MultiCosmRec>(b.heap, picts)->cosm.back = 0x445566;
        }
        const int32 content = b.Part(ring, kClassCosmetic, kPartContent);
        b.SetBounds(content, 0, 0, 40, 100);
        values = space.RingItemTable(ring, {});
    }
    ~Ring() {
        if (texts) AZDisposeHandle(ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt)->get());
    }

    int32 Picts() { return FindPart(b.heap, ring, kPartRingPicts, 0); }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(b.heap, texts + kMultiLabelListAt)->get());
        int32 n = 0;
        memcpy(&n, *list, 4);
        for (int32 i = 0; i < n; i++) {
            ConstPStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    }
    std::vector<uint32> Values() {
        int32 n = 0;
        memcpy(&n, *values, 4);
        const uint32 *w = reinterpret_cast<const uint32 *>(*values + 4);
        return std::vector<uint32>(w, w + n);
    }
    MultiCosmRec &P() { return *ObjAt<MultiCosmRec>(b.heap, Picts()); }
    BigMultiFrame &Rec(int32 i) { return reinterpret_cast<BigMultiFrame *>(&P() + 1)[i]; }
    Rect RecBounds(int32 i) {
        const StoredRect &s = Rec(i).bounds;
        return Rect{s.top, s.left, s.bottom, s.right};
    }
    // Items "a", "b", ... with pictures whose bounds' tops are 1, 2, ...
    void Fill(int32 n) {
        for (int32 i = 0; i < n; i++) {
            const uint8 text[2] = {1, uint8('a' + i)};
            BigMultiFrame rec{};
            rec.bounds = StoredRect{int16(i + 1), 0, 10, 10};
            ASSERT_EQ(StdRingInsertItem(b.heap, ring, texts ? text : nullptr, picts ? &rec : nullptr, i, i == 1), 0);
        }
    }
    std::vector<int32> PictTops() {
        std::vector<int32> out;
        for (int32 i = 0; i < P().count; i++) out.push_back(Rec(i).bounds.top);
        return out;
    }
};

using Strings = std::vector<std::string>;
using Words = std::vector<uint32>;
using Ints = std::vector<int32>;

TEST(RingItems, InsertKeepsTextsPicturesAndValuesInStep) {
    Ring r(true, true);
    r.Fill(3);
    EXPECT_EQ(r.Texts(), (Strings{"a", "b", "c"}));
    EXPECT_EQ(r.PictTops(), (Ints{1, 2, 3}));
    EXPECT_EQ(r.Values(), (Words{0, kRingItemDisabled, 0})) << "the second was inserted disabled";
    EXPECT_EQ(GetObjSize(r.b.heap, r.Picts()), DPDescriptor(kClassBigMultiCosmetic)->instanceSize + 60);

    // Index 10 of 3 items appends; a record without image takes the empty
    // rectangle at the content area's centre, is on show and gives the part
    // its bounds.
    const uint8 d[2] = {1, 'd'};
    EXPECT_EQ(StdRingInsertItem(r.b.heap, r.ring, d, nullptr, 10, 0), 0);
    EXPECT_EQ(r.Texts(), (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(r.Values(), (Words{0, kRingItemDisabled, 0, 0}));
    ASSERT_EQ(r.P().count, 4);
    EXPECT_EQ(r.P().current, 3);
    EXPECT_EQ(r.RecBounds(3), (Rect{20, 50, 20, 50}));
    EXPECT_EQ(r.P().cosm.head.bounds.top, 20);
    EXPECT_EQ(r.Rec(3).image, 0);
    EXPECT_EQ(r.Rec(3).fore, r.Rec(2).fore) << "copied from the last record";

    // In the middle, with a negative index counting as 0.
    const uint8 z[2] = {1, 'z'};
    EXPECT_EQ(StdRingInsertItem(r.b.heap, r.ring, z, nullptr, -4, 1), 0);
    EXPECT_EQ(r.Texts(), (Strings{"z", "a", "b", "c", "d"}));
    EXPECT_EQ(r.Values(), (Words{kRingItemDisabled, 0, kRingItemDisabled, 0, 0}));
    EXPECT_EQ(r.P().current, 0);
}

TEST(RingItems, TheFirstPictureTakesThePartsColours) {
    Ring r(false, true);
    EXPECT_EQ(StdRingInsertItem(r.b.heap, r.ring, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(r.Rec(0).fore, 0x112233);
    EXPECT_EQ(r.Rec(0).back, 0x445566);
    EXPECT_EQ(r.Values(), (Words{0}));
}

TEST(RingItems, RemovePinsTheIndexAndKeepsThePictureOnShow) {
    Ring r(true, true);
    r.Fill(3);
    // Removing item 5 of 3 removes the third from each list; the last
    // picture was on show, so the one before it is.
    EXPECT_EQ(r.P().current, 2);
    EXPECT_EQ(StdRingRemoveItem(r.b.heap, r.ring, 5), 0);
    EXPECT_EQ(r.Texts(), (Strings{"a", "b"}));
    EXPECT_EQ(r.PictTops(), (Ints{1, 2}));
    EXPECT_EQ(r.Values(), (Words{0, kRingItemDisabled}));
    EXPECT_EQ(r.P().current, 1);
    // A negative index removes the first; the picture on show stays.
    EXPECT_EQ(StdRingRemoveItem(r.b.heap, r.ring, -1), 0);
    EXPECT_EQ(r.Texts(), (Strings{"b"}));
    EXPECT_EQ(r.PictTops(), (Ints{2}));
    EXPECT_EQ(r.P().current, 0);
    EXPECT_EQ(StdRingClearItems(r.b.heap, r.ring), 0);
    EXPECT_TRUE(r.Texts().empty());
    EXPECT_EQ(r.P().count, 0);
    EXPECT_TRUE(r.Values().empty());
}

// A removed picture gives back its image; a copied one holds its own.
TEST(RingItems, PicturesHoldTheirImages) {
    IInit(16);
    {
        Ring from(false, true), to(false, true);
        ImageID id = 0;
        ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
        int32 word = id;
        ASSERT_EQ(QBAddImage(&word, 9), mgNoErr);
        BigMultiFrame rec{};
        rec.bounds = StoredRect{0, 0, 10, 10};
        rec.image = word;
        ASSERT_EQ(StdRingInsertItem(from.b.heap, from.ring, nullptr, &rec, 0, 0), 0);
        EXPECT_EQ(from.P().cosm.head.parts, 0) << "the part shows its picture once redrawn";

        EXPECT_EQ(StdRingCopyAllItems(from.b.heap, from.ring, to.b.heap, to.ring), 0);
        ASSERT_EQ(to.P().count, 1);
        EXPECT_EQ(to.Rec(0).image, word);
        EXPECT_EQ(reinterpret_cast<CustomPict *>(*gCustomPicts)[0].useCount, 2);
        EXPECT_EQ(StdRingRemoveItem(to.b.heap, to.ring, 0), 0);
        EXPECT_EQ(reinterpret_cast<CustomPict *>(*gCustomPicts)[0].useCount, 1);
        EXPECT_EQ(StdRingClearItems(from.b.heap, from.ring), 0);
        EXPECT_EQ(gNumCustomPicts, 0);
        EXPECT_FALSE(IIsImage(id));
    }
    IFinish();
    AZDisposeHandle(gCustomPicts);
    gCustomPicts = nullptr;
}

TEST(RingItems, CopyCopiesTheListsBothRingsHave) {
    Ring source(true, true), texts(true, false), picts(false, true);
    source.Fill(3);
    EXPECT_EQ(StdRingCopyAllItems(source.b.heap, source.ring, texts.b.heap, texts.ring), 0);
    EXPECT_EQ(texts.Texts(), (Strings{"a", "b", "c"}));
    EXPECT_EQ(texts.Values(), (Words{0, 0, 0})) << "copies are enabled";
    EXPECT_EQ(StdRingCopyAllItems(source.b.heap, source.ring, picts.b.heap, picts.ring), 0);
    EXPECT_EQ(picts.PictTops(), (Ints{1, 2, 3}));

    // A text ring copied into a picture ring copies nothing; the picture
    // ring is cleared.
    EXPECT_EQ(StdRingCopyAllItems(texts.b.heap, texts.ring, picts.b.heap, picts.ring), 0);
    EXPECT_EQ(picts.P().count, 0);
    EXPECT_TRUE(picts.Values().empty());
}

// Takes the heap's free blocks, so that the next new object must grow it.
void FillHeap(ObjHeap heap) {
    for (int32 i = 0; i < 8 && (*heap)->firstFree != 0; i++) {
        const ObjFreeBlock *f = ObjAt<ObjFreeBlock>(heap, (*heap)->firstFree);
        const int32 size = (int32(f->size) & kObjBlockSizeMask) - kObjHeaderSize;
        ASSERT_NE(NewObject(heap, size > 0 ? size : 0, kClassList), 0);
    }
    ASSERT_EQ(int32((*heap)->firstFree), 0);
}

// When the re-sized pictures part cannot be made, the ring keeps its old
// one, the routine answers 2 and the lists stay in step.
TEST(RingItems, AResizeThatFailsLeavesTheRingAsItWas) {
    Ring r(true, true);
    r.Fill(2);
    const int32 before = r.Picts();
    for (int32 remove = 0; remove < 2; remove++) {
        SCOPED_TRACE(remove ? "remove" : "insert");
        // Inserting grows the text list first, then the heap for the new
        // pictures part, which tries three sizes.
        FillHeap(r.b.heap);
        MMInjectAllocFailures(kMMZoneAZ, remove ? 1 : 2, 3);
        const uint8 x[2] = {1, 'x'};
        const int32 result = remove ? StdRingRemoveItem(r.b.heap, r.ring, 0)
                                    : StdRingInsertItem(r.b.heap, r.ring, x, nullptr, 0, 0);
        ASSERT_TRUE(MMInjectedAllocFailureHappened());
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(r.Picts(), before);
        EXPECT_EQ(r.Texts(), (Strings{"a", "b"}));
        EXPECT_EQ(r.PictTops(), (Ints{1, 2}));
        EXPECT_EQ(r.Values(), (Words{0, kRingItemDisabled}));
    }
    int32 part = before;
    FillHeap(r.b.heap);
    MMInjectAllocFailures(kMMZoneAZ, 1, 3);
    EXPECT_EQ(AddPict(r.b.heap, r.ring, &part, 0), 2);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(part, before);
}

}  // namespace
