// Object heaps: the stored layout, first fit, merging of free blocks,
// resizing in place, by sliding and by moving (also when the heap itself
// moves), walks, scratch reservations, misuse reports, and heap images loaded
// by copy, good and malformed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/objheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

QB_PLATFORM_TESTS(memory);

constexpr uint32 kKind = FourCC("DTHP");

// Reads and writes the stored bytes directly, independently of the field
// types, so that the tests pin down the byte layout.
uint32 Get32(ObjHeap h, int32 at) {
    const uint8 *p = reinterpret_cast<const uint8 *>(*h) + at;
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
}
void Put32(ObjHeap h, int32 at, uint32 v) {
    uint8 *p = reinterpret_cast<uint8 *>(*h) + at;
    p[0] = uint8(v >> 24), p[1] = uint8(v >> 16), p[2] = uint8(v >> 8), p[3] = uint8(v);
}
void Put32(std::vector<uint8> &b, size_t at, uint32 v) {
    b[at] = uint8(v >> 24), b[at + 1] = uint8(v >> 16), b[at + 2] = uint8(v >> 8), b[at + 3] = uint8(v);
}
uint32 Get32(const std::vector<uint8> &b, size_t at) {
    return uint32(b[at]) << 24 | uint32(b[at + 1]) << 16 | uint32(b[at + 2]) << 8 | b[at + 3];
}
uint8 *Obj(ObjHeap h, int32 offset) { return reinterpret_cast<uint8 *>(*h) + offset; }
int32 HeapSize(ObjHeap h) { return AZGetHandleSize(reinterpret_cast<UHandle>(h)); }

// (block offset, size word) of every block, walked from the stored words.
typedef std::vector<std::pair<int32, uint32>> BlockList;
BlockList Blocks(ObjHeap h) {
    BlockList out;
    int32 end = int32(Get32(h, 32)) + 1;
    for (int32 b = int32(Get32(h, 16)); b < end;) {
        uint32 w = Get32(h, b);
        out.push_back({b, w});
        if ((w & ~3u) < 4) break;
        b += int32(w & ~3u);
    }
    return out;
}
// (offset, length) of every listed free block.
BlockList FreeList(ObjHeap h) {
    BlockList out;
    for (uint32 f = Get32(h, 24); f && out.size() < 1000; f = Get32(h, int32(f) + 4))
        out.push_back({int32(f), Get32(h, int32(f)) & ~3u});
    return out;
}
std::vector<uint8> Save(ObjHeap h) {
    std::vector<uint8> bytes(size_t(HeapSize(h)));
    memcpy(bytes.data(), *h, bytes.size());
    return bytes;
}
// A heap handle holding a copy of the bytes, not entered in the list.
ObjHeap Load(const std::vector<uint8> &bytes) {
    UHandle h = nullptr;
    EXPECT_EQ(AZPtrToHand(bytes.data(), &h, int32(bytes.size())), mgNoErr);
    return reinterpret_cast<ObjHeap>(h);
}

// Runs f with assertions returning and reports how many it raised.
int Failures(const std::function<void()> &f) {
    int32 saved = gDBContinue;
    gDBContinue = 1;
    testing::internal::CaptureStderr();
    f();
    std::string text = testing::internal::GetCapturedStderr();
    gDBContinue = saved;
    int n = 0;
    for (size_t at = text.find("\"objheap\" line"); at != std::string::npos;
         at = text.find("\"objheap\" line", at + 1))
        n++;
    return n;
}

// Disposes of every heap that is still in the list at the end of a test.
class ObjHeapTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (gObjHeapList) DisposeObjHeap(gObjHeapList);
        gDBContinue = 0;
    }
    static void ExpectValid(ObjHeap h) { EXPECT_EQ(ValidateObjHeap(h), mgNoErr); }
};

TEST_F(ObjHeapTest, NewHeapLayoutIsStoredBigEndian) {
    ObjHeap older = NewObjHeap(0, FourCC("NAME"), 0, 0);
    ASSERT_NE(older, nullptr);
    gObjHeapListChanged = 0;
    ObjHeap h = NewObjHeap(61, FourCC("FPHP"), 10, 42);
    ASSERT_NE(h, nullptr);
    // Area: 64 + 12 + 24 = 100 bytes behind the 56-byte header.
    ASSERT_EQ(HeapSize(h), 156);
    const uint8 *bytes = reinterpret_cast<const uint8 *>(*h);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 4), 4), "FPHP");
    EXPECT_EQ(Get32(h, 0), 0u);
    EXPECT_EQ(Get32(h, 8), 68u);    // the root object
    EXPECT_EQ(Get32(h, 12), HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(older)));
    EXPECT_EQ(Get32(h, 16), 56u);
    EXPECT_EQ(Get32(h, 20), 56u);
    EXPECT_EQ(Get32(h, 24), 80u);   // the free rest behind the root
    EXPECT_EQ(Get32(h, 28), 0u);    // scratch owner and count
    EXPECT_EQ(Get32(h, 32), 155u);
    for (int32 at = 36; at < 56; at += 4) EXPECT_EQ(Get32(h, at), 0u) << at;
    // Root: 10 + 12 bytes padded to a block of 24, scratch 0, class 42.
    EXPECT_EQ(Get32(h, 56), 24u | 2);
    EXPECT_EQ(Get32(h, 64), 42u);
    EXPECT_EQ(GetObjSize(h, 68), 10);
    EXPECT_EQ(FreeList(h), (BlockList{{80, 76}}));
    ExpectValid(h);

    EXPECT_EQ(gObjHeapList, h);
    EXPECT_EQ(gObjHeapListChanged, 1);
    EXPECT_EQ(Get32(older, 12), 0u);
}

TEST_F(ObjHeapTest, HeapListIsNewestFirstAndDisposeUnlinks) {
    ObjHeap a = NewObjHeap(0, kKind, 0, 0), b = NewObjHeap(0, kKind, 0, 0), c = NewObjHeap(0, kKind, 0, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(gObjHeapList, c);
    auto next = [](ObjHeap h) { return reinterpret_cast<ObjHeap>((*h)->next.get()); };
    EXPECT_EQ(next(c), b);
    EXPECT_EQ(next(b), a);
    gObjHeapListChanged = 0;
    DisposeObjHeap(b);
    EXPECT_EQ(gObjHeapListChanged, 1);
    EXPECT_EQ(next(c), a);
    DisposeObjHeap(c);
    EXPECT_EQ(gObjHeapList, a);
    DisposeObjHeap(nullptr);

    // A heap that never entered the list is reported, and still disposed of.
    ObjHeap loose = Load(Save(a));
    EXPECT_EQ(Failures([&] { DisposeObjHeap(loose); }), 1);
    EXPECT_EQ(gObjHeapList, a);
}

// Heaps made new or put in from saved images, and disposed of at random
// places in the list: after every step the list, walked along the heaps'
// next words, is the newest-first list of the heaps still in it.
TEST_F(ObjHeapTest, HeapListStaysNewestFirstUnderRandomDisposal) {
    std::mt19937 random(55);
    std::vector<ObjHeap> model;  // newest first
    const std::vector<uint8> image = [] {
        ObjHeap h = NewObjHeap(16, kKind, 4, 3);
        std::vector<uint8> bytes = Save(h);
        DisposeObjHeap(h);
        return bytes;
    }();
    for (int32 step = 0; step < 3000; step++) {
        gObjHeapListChanged = 0;
        if (model.empty() || random() % 5 < 3) {
            ObjHeap h = random() % 2 ? NewObjHeap(0, kKind, 0, 0) : InsertObjHeap(Load(image));
            ASSERT_NE(h, nullptr);
            model.insert(model.begin(), h);
        } else {
            const size_t at = random() % model.size();
            DisposeObjHeap(model[at]);
            model.erase(model.begin() + std::ptrdiff_t(at));
        }
        EXPECT_EQ(gObjHeapListChanged, 1);
        std::vector<ObjHeap> walked;
        for (ObjHeap h = gObjHeapList; h && walked.size() <= model.size();)
            walked.push_back(h), h = reinterpret_cast<ObjHeap>((*h)->next.get());
        ASSERT_EQ(walked, model) << "step " << step;
    }
}

struct SizeCase {
    int32 request, usable;
    uint32 sizeWord;
};

TEST_F(ObjHeapTest, ObjectSizesAndPadding) {
    const SizeCase cases[] = {
        {0, 0, 12}, {1, 2, 16 | 2}, {5, 6, 20 | 2}, {6, 6, 20 | 2},
        {7, 8, 20}, {8, 8, 20},     {10, 10, 24 | 2}, {12, 12, 24},
    };
    ObjHeap h = NewObjHeap(400, kKind, 0, 0);
    ASSERT_NE(h, nullptr);
    for (const SizeCase &c : cases) {
        int32 o = NewObject(h, c.request, 3);
        ASSERT_NE(o, 0) << c.request;
        EXPECT_EQ(GetObjSize(h, o), c.usable) << c.request;
        EXPECT_EQ(Get32(h, o - 12), c.sizeWord) << c.request;
        EXPECT_EQ(Get32(h, o - 4), 3u);
        ExpectValid(h);
    }
}

TEST_F(ObjHeapTest, ReusedBlocksAreCleared) {
    ObjHeap h = NewObjHeap(100, kKind, 0, 0);
    int32 o = NewObject(h, 20, 9);
    ASSERT_NE(o, 0);
    SetObjDpID(h, o, 11);
    EXPECT_EQ(Get32(h, o - 4), 11u);
    memset(Obj(h, o - 8), 0xEE, 28);
    DisposeObject(h, o);
    EXPECT_EQ(Get32(h, o - 4), 0u);   // the class id is cleared on disposal
    ASSERT_EQ(NewObject(h, 20, 9), o);
    for (int32 i = -8; i < 20; i++) EXPECT_EQ(Obj(h, o)[i], (i == -1 ? 9 : 0)) << i;
}

// A free hole of holeSize at 56, behind it a live object, then the rest of
// the area free; NewObject(request) either fits into the hole or goes behind.
struct FitCase {
    const char *name;
    int32 holeSize, request;
    uint32 sizeWord;          // of the new block
    int32 offset;             // of the new object
    BlockList freeList;       // afterwards
    uint32 wordBehind;        // the size word behind the new block
};

TEST_F(ObjHeapTest, FirstFitTakesExactFitSliverOrSplit) {
    // The hole at 56, the live object behind it, the free tail after it.
    const FitCase cases[] = {
        {"exact", 20, 8, 20, 68, {{96, 160}}, 20},
        {"exact with pad", 20, 5, 22, 68, {{96, 160}}, 20},
        {"four over leaves a sliver", 24, 8, 20, 68, {{100, 156}}, 4 | 1},
        {"larger splits", 32, 8, 20, 68, {{76, 12}, {108, 148}}, 12 | 1},
        {"too small goes behind", 16, 8, 20, 104, {{56, 16}, {112, 144}}, 144 | 1},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Area 176 + 24 = 200 bytes: 56..256.
        ObjHeap h = NewObjHeap(176, kKind, 0, 0);
        ASSERT_NE(h, nullptr);
        int32 hole = NewObject(h, c.holeSize - 12, 1);
        int32 live = NewObject(h, 8, 2);
        ASSERT_EQ(hole, 68);
        ASSERT_EQ(live, 56 + c.holeSize + 12);
        DisposeObject(h, hole);
        ASSERT_EQ(FreeList(h)[0], (std::pair<int32, uint32>{56, uint32(c.holeSize)}));

        int32 o = NewObject(h, c.request, 5);
        EXPECT_EQ(o, c.offset);
        EXPECT_EQ(Get32(h, o - 12), c.sizeWord);
        EXPECT_EQ(Get32(h, o - 12 + int32(c.sizeWord & ~3u)), c.wordBehind);
        EXPECT_EQ(FreeList(h), c.freeList);
        ExpectValid(h);
        DisposeObjHeap(h);
    }
}

TEST_F(ObjHeapTest, FirstFitSkipsSmallBlocksInAddressOrder) {
    ObjHeap h = NewObjHeap(200, kKind, 0, 0);
    int32 a = NewObject(h, 8, 1), b = NewObject(h, 16, 1), c = NewObject(h, 8, 1);
    int32 d = NewObject(h, 32, 1), e = NewObject(h, 8, 1);
    ASSERT_TRUE(a && b && c && d && e);
    DisposeObject(h, b);
    DisposeObject(h, d);
    EXPECT_EQ(FreeList(h), (BlockList{{76, 28}, {124, 44}, {188, 92}}));
    EXPECT_EQ(NewObject(h, 20, 1), d);   // 32 bytes: b's 28 are too few
    EXPECT_EQ(NewObject(h, 16, 1), b);   // 28 bytes: b's block exactly
    EXPECT_EQ(FreeList(h), (BlockList{{156, 12}, {188, 92}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, FreeingMergesNeighbours) {
    // Area 56 + 24 = 80 bytes: exactly four 20-byte objects, nothing free.
    ObjHeap h = NewObjHeap(56, kKind, 0, 0);
    int32 a = NewObject(h, 8, 1), b = NewObject(h, 8, 1), c = NewObject(h, 8, 1), d = NewObject(h, 8, 1);
    ASSERT_EQ(d, 128);
    EXPECT_TRUE(FreeList(h).empty());

    DisposeObject(h, b);
    EXPECT_EQ(FreeList(h), (BlockList{{76, 20}}));
    DisposeObject(h, a);   // in front of a free block: takes its place
    EXPECT_EQ(FreeList(h), (BlockList{{56, 40}}));
    DisposeObject(h, d);   // apart from the others
    EXPECT_EQ(FreeList(h), (BlockList{{56, 40}, {116, 20}}));
    DisposeObject(h, c);   // between two free blocks: all three become one
    EXPECT_EQ(FreeList(h), (BlockList{{56, 80}}));
    EXPECT_EQ(Blocks(h), (BlockList{{56, 80 | 1}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, FreeingAbsorbsSlivers) {
    ObjHeap h = NewObjHeap(176, kKind, 0, 0);
    int32 hole = NewObject(h, 12, 1);   // 24-byte block
    int32 live = NewObject(h, 8, 1);
    DisposeObject(h, hole);
    int32 o = NewObject(h, 8, 1);       // 20 bytes of the 24: sliver at 76
    ASSERT_EQ(o, 68);
    ASSERT_EQ(Get32(h, 76), 5u);
    DisposeObject(h, o);                // takes the sliver back
    EXPECT_EQ(FreeList(h), (BlockList{{56, 24}, {100, 156}}));
    DisposeObject(h, live);             // then everything is one block
    EXPECT_EQ(FreeList(h), (BlockList{{56, 200}}));
    ExpectValid(h);
}

// A stored image built byte by byte: blocks appended behind the header, the
// free list linked through the free blocks of 8 bytes or more.
class Image {
public:
    Image() : bytes_(56, 0) {
        Put32(bytes_, 4, kKind);
        Put32(bytes_, 16, 56);
        Put32(bytes_, 20, 56);
    }
    // A live object of usable size n (even), filled with fill; its offset.
    int32 Live(int32 n, uint32 id, uint8 fill, bool padded = false) {
        size_t b = bytes_.size();
        int32 len = (n + 12 + (padded ? 2 : 0) + 3) & ~3;
        bytes_.resize(b + size_t(len), fill);
        Put32(bytes_, b, uint32(len) | (padded ? 2 : 0));
        Put32(bytes_, b + 4, 0);
        Put32(bytes_, b + 8, id);
        return int32(b) + 12;
    }
    int32 Free(int32 len) {
        size_t b = bytes_.size();
        bytes_.resize(b + size_t(len), 0);
        Put32(bytes_, b, uint32(len) | 1);
        if (len >= 8) free_.push_back(int32(b));
        return int32(b);
    }
    std::vector<uint8> Bytes(int32 root = 0) const {
        std::vector<uint8> out = bytes_;
        Put32(out, 8, uint32(root));
        Put32(out, 32, uint32(out.size() - 1));
        Put32(out, 24, free_.empty() ? 0 : uint32(free_[0]));
        for (size_t i = 0; i < free_.size(); i++)
            Put32(out, size_t(free_[i]) + 4, i + 1 < free_.size() ? uint32(free_[i + 1]) : 0);
        return out;
    }

private:
    std::vector<uint8> bytes_;
    std::vector<int32> free_;
};

// Live objects 68 (6 bytes of 'a', padded, class 7, the root), 120 (8 of
// 'b', class 9) and 140 (empty, class 3); free 76 (28 bytes) followed by a
// sliver at 104, free tail 140 (20 bytes); 160 bytes in all.
std::vector<uint8> SampleImage() {
    Image img;
    int32 root = img.Live(6, 7, 'a', true);
    img.Free(28);
    img.Free(4);
    img.Live(8, 9, 'b');
    img.Live(0, 3, 0);
    img.Free(20);
    return img.Bytes(root);
}

std::vector<int32> gVisited;
int32 gStopAfter;
int32 Visit(ObjHeap, int32 offset) {
    gVisited.push_back(offset);
    return int32(gVisited.size()) == gStopAfter ? kObjBroadcastStop : offset;
}
std::vector<std::pair<int32, int32>> gCalls;
void Call(ObjHeap, int32 offset, int32 sizeWord) { gCalls.push_back({offset, sizeWord}); }

TEST_F(ObjHeapTest, StoredImageLoadsByCopyAndWalks) {
    std::vector<uint8> image = SampleImage();
    ASSERT_EQ(image.size(), 160u);
    ObjHeap h = Load(image);
    ASSERT_EQ(ValidateObjHeap(h), mgNoErr);
    ASSERT_EQ(InsertObjHeap(h), h);
    EXPECT_EQ(gObjHeapList, h);

    gVisited.clear();
    gStopAfter = 0;
    EXPECT_EQ(BroadcastMsg(h, Visit), 140);
    EXPECT_EQ(gVisited, (std::vector<int32>{68, 120, 140}));
    gCalls.clear();
    EXPECT_EQ(BroadcastCall(h, Call), mgNoErr);
    EXPECT_EQ(gCalls, (std::vector<std::pair<int32, int32>>{{68, 20 | 2}, {120, 20}, {140, 12}}));
    EXPECT_EQ(GetObjSize(h, 68), 6);
    EXPECT_EQ(GetObjSize(h, 140), 0);
    EXPECT_EQ(Get32(h, 116), 9u);
    EXPECT_EQ(memcmp(Obj(h, 120), "bbbbbbbb", 8), 0);

    // The image is used in place: a 16-byte object fits the 28-byte hole
    // exactly, and saving is a copy that differs only there.
    EXPECT_EQ(NewObject(h, 16, 5), 88);
    std::vector<uint8> saved = Save(h);
    ASSERT_EQ(saved.size(), image.size());
    for (size_t i = 0; i < saved.size(); i++) {
        if (i == 24) {
            EXPECT_EQ(Get32(saved, 24), 140u);   // the hole left the list
            i += 3;
        } else if (i >= 76 && i < 104) {
            EXPECT_EQ(saved[i], (i == 79 ? 28 : i == 87 ? 5 : 0)) << i;
        } else if (i < 12 || i > 15) {   // the list link was rewritten on entry
            EXPECT_EQ(saved[i], image[i]) << i;
        }
    }
    ExpectValid(h);

    // A free block that ends just before a sliver (which only a stored image
    // holds) absorbs the sliver and the object behind it when that is freed.
    ObjHeap other = InsertObjHeap(Load(image));
    ASSERT_NE(other, nullptr);
    DisposeObject(other, 120);
    EXPECT_EQ(FreeList(other), (BlockList{{76, 52}, {140, 20}}));
    ExpectValid(other);
}

TEST_F(ObjHeapTest, SavedHeapRoundTrips) {
    ObjHeap h = NewObjHeap(100, FourCC("LKHP"), 6, 1);
    int32 a = NewObject(h, 30, 2), b = NewObject(h, 3, 4);
    memcpy(Obj(h, a), "a heap is saved as it lies.....", 30);
    DisposeObject(h, NewObject(h, 8, 1));
    (void)b;
    std::vector<uint8> saved = Save(h);
    ObjHeap copy = Load(saved);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(ValidateObjHeap(copy), mgNoErr);
    InsertObjHeap(copy);
    EXPECT_EQ(Save(copy).size(), saved.size());
    gVisited.clear();
    gStopAfter = 0;
    BroadcastMsg(copy, Visit);
    std::vector<int32> inCopy = gVisited;
    gVisited.clear();
    BroadcastMsg(h, Visit);
    EXPECT_EQ(inCopy, gVisited);
    EXPECT_EQ(memcmp(Obj(copy, a), Obj(h, a), 30), 0);
    EXPECT_EQ(Get32(copy, 8), Get32(h, 8));
}

struct Corruption {
    const char *name;
    std::function<void(std::vector<uint8> &)> apply;
};

// Every malformed image is refused with mgErrBadHeap before use, and the
// routines, handed one anyway, report it without touching a byte outside the
// handle (the address sanitizer watches).
TEST_F(ObjHeapTest, MalformedImagesAreRefused) {
    const Corruption cases[] = {
        {"header truncated", [](auto &b) { b.resize(40); }},
        {"area truncated", [](auto &b) { b.resize(b.size() - 8); }},
        {"last byte short of the handle", [](auto &b) { Put32(b, 32, uint32(b.size() - 5)); }},
        {"last byte misaligned", [](auto &b) { b.resize(b.size() - 2); Put32(b, 32, uint32(b.size() - 1)); }},
        {"first block in the header", [](auto &b) { Put32(b, 16, 52); }},
        {"first block misaligned", [](auto &b) { Put32(b, 16, 58); }},
        {"first block past the end", [](auto &b) { Put32(b, 16, 400); }},
        {"zero size word", [](auto &b) { Put32(b, 56, 0); }},
        {"size past the end", [](auto &b) { Put32(b, 108, 0x10000); }},
        {"negative size word", [](auto &b) { Put32(b, 56, 0x80000002); }},
        {"live block shorter than its header", [](auto &b) { Put32(b, 128, 8); }},
        {"padded block without room for the pad", [](auto &b) { Put32(b, 128, 12 | 2); }},
        // Only a disposed object has class 0, and a disposed object is free.
        {"live object of class 0", [](auto &b) { Put32(b, 116, 0); }},
        {"live object of a negative class", [](auto &b) { Put32(b, 136, 0xFFFFFFFF); }},
        {"object overlapping the next block", [](auto &b) { Put32(b, 56, 40 | 2); }},
        {"free link past the end", [](auto &b) { Put32(b, 80, 400); }},
        {"free link below the first block", [](auto &b) { Put32(b, 24, 20); }},
        {"free link into an object", [](auto &b) { Put32(b, 24, 72); }},
        {"free link to a live block", [](auto &b) { Put32(b, 24, 108); }},
        {"free list out of order", [](auto &b) { Put32(b, 24, 140); Put32(b, 144, 76); Put32(b, 80, 0); }},
        {"free list in a cycle", [](auto &b) { Put32(b, 144, 76); }},
        {"free block not listed", [](auto &b) { Put32(b, 24, 140); }},
        {"sliver listed", [](auto &b) { Put32(b, 80, 104); }},
        {"padded free block", [](auto &b) { Put32(b, 76, 28 | 3); }},
        {"root inside an object", [](auto &b) { Put32(b, 8, 72); }},
        {"root at a free block", [](auto &b) { Put32(b, 8, 88); }},
        {"root past the end", [](auto &b) { Put32(b, 8, 1000); }},
        {"busy flag set", [](auto &b) { Put32(b, 0, kObjHeapBusy); }},
        {"scratch count without owner", [](auto &b) { Put32(b, 0, 8); Put32(b, 28, 1); }},
        {"scratch owner out of range", [](auto &b) { Put32(b, 0, 8); Put32(b, 28, 18 << 16 | 1); }},
        {"scratch reserved without flag", [](auto &b) { Put32(b, 28, 2 << 16 | 1); }},
    };
    for (const Corruption &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> bytes = SampleImage();
        c.apply(bytes);
        ObjHeap h = Load(bytes);
        EXPECT_EQ(ValidateObjHeap(h), mgErrBadHeap);

        Failures([&] {
            gVisited.clear();
            gStopAfter = 0;
            BroadcastMsg(h, Visit);
            BroadcastCall(h, Call);
            GetObjSize(h, 120);
            int32 o = 68;
            SetObjSize(h, &o, 40);
            DisposeObject(h, 120);
            NewObject(h, 24, 1);
            NewObject(h, 8000, 1);
            if (ReserveScratch(h, 1)) ReleaseScratch(h);
        });
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    ObjHeap good = Load(SampleImage());
    EXPECT_EQ(ValidateObjHeap(good), mgNoErr);
    AZDisposeHandle(reinterpret_cast<UHandle>(good));
    EXPECT_EQ(ValidateObjHeap(nullptr), mgErrArg);
}

TEST_F(ObjHeapTest, ShrinkFreesTheTail) {
    ObjHeap h = NewObjHeap(176, kKind, 0, 0);
    int32 o = NewObject(h, 32, 1);   // 44 bytes at 56
    int32 p = NewObject(h, 8, 2);    // 20 bytes at 100
    int32 q = NewObject(h, 8, 2);    // 20 bytes at 120
    ASSERT_EQ(p, 112);
    ASSERT_EQ(q, 132);
    memset(Obj(h, o), 0xAA, 32);
    int32 off = o;
    ASSERT_EQ(SetObjSize(h, &off, 8), mgNoErr);
    EXPECT_EQ(off, o);
    EXPECT_EQ(GetObjSize(h, o), 8);
    EXPECT_EQ(Obj(h, o)[7], 0xAA);
    EXPECT_EQ(FreeList(h), (BlockList{{76, 24}, {140, 116}}));

    // Shrinking by 4 bytes in front of a live block leaves a sliver.
    off = p;
    ASSERT_EQ(SetObjSize(h, &off, 4), mgNoErr);
    EXPECT_EQ(Get32(h, 100), 16u);
    EXPECT_EQ(Get32(h, 116), 5u);
    // Shrinking by 4 bytes in front of a free block joins it.
    off = o;
    ASSERT_EQ(SetObjSize(h, &off, 4), mgNoErr);
    EXPECT_EQ(FreeList(h), (BlockList{{72, 28}, {140, 116}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, ResizeWithinTheBlockUpdatesThePadAndClears) {
    ObjHeap h = NewObjHeap(100, kKind, 0, 0);
    int32 o = NewObject(h, 8, 1);
    memset(Obj(h, o), 0xAA, 8);
    int32 off = o;
    ASSERT_EQ(SetObjSize(h, &off, 5), mgNoErr);
    EXPECT_EQ(off, o);
    EXPECT_EQ(Get32(h, o - 12), 22u);
    EXPECT_EQ(GetObjSize(h, o), 6);
    ASSERT_EQ(SetObjSize(h, &off, 8), mgNoErr);
    EXPECT_EQ(Get32(h, o - 12), 20u);
    // The two bytes that come back are cleared, not what was there before.
    const uint8 expected[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0};
    EXPECT_EQ(memcmp(Obj(h, o), expected, 8), 0);
    ExpectValid(h);
}

TEST_F(ObjHeapTest, GrowTakesTheFreeBlockBehind) {
    ObjHeap h = NewObjHeap(176, kKind, 0, 0);
    int32 o = NewObject(h, 8, 1), q = NewObject(h, 8, 1), r = NewObject(h, 8, 1);
    ASSERT_TRUE(o && q && r);
    memset(Obj(h, o), 0xAA, 8);
    memset(Obj(h, q), 0xBB, 8);
    DisposeObject(h, q);
    int32 off = o;
    ASSERT_EQ(SetObjSize(h, &off, 20), mgNoErr);   // 32 of the 40 bytes 56..96
    EXPECT_EQ(off, o);
    EXPECT_EQ(Get32(h, 56), 32u);
    EXPECT_EQ(Obj(h, o)[7], 0xAA);
    for (int32 i = 8; i < 20; i++) EXPECT_EQ(Obj(h, o)[i], 0) << i;
    EXPECT_EQ(FreeList(h), (BlockList{{88, 8}, {116, 140}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, GrowSlidesIntoTheFreeBlockBefore) {
    ObjHeap h = NewObjHeap(176, kKind, 0, 0);
    int32 p = NewObject(h, 8, 1), o = NewObject(h, 8, 6), r = NewObject(h, 8, 1);
    ASSERT_TRUE(p && o && r);
    memcpy(Obj(h, o), "slide me", 8);
    DisposeObject(h, p);
    int32 off = o;
    ASSERT_EQ(SetObjSize(h, &off, 20), mgNoErr);
    EXPECT_EQ(off, 68);
    EXPECT_EQ(memcmp(Obj(h, off), "slide me", 8), 0);
    for (int32 i = 8; i < 20; i++) EXPECT_EQ(Obj(h, off)[i], 0) << i;
    EXPECT_EQ(Get32(h, 64), 6u);
    EXPECT_EQ(FreeList(h), (BlockList{{88, 8}, {116, 140}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, GrowingTheLastObjectOfAFullHeapMovesIt) {
    ObjHeap h = NewObjHeap(16, kKind, 0, 0);   // 40 bytes: two 20-byte objects
    int32 a = NewObject(h, 8, 1), b = NewObject(h, 8, 4);
    ASSERT_EQ(HeapSize(h), 96);
    memcpy(Obj(h, b), "moved!!!", 8);
    int32 off = b;
    ASSERT_EQ(SetObjSize(h, &off, 100), mgNoErr);
    EXPECT_EQ(off, 96 + 12);
    EXPECT_EQ(HeapSize(h), 96 + 4100);
    EXPECT_EQ(Get32(h, 32), uint32(96 + 4100 - 1));
    EXPECT_EQ(memcmp(Obj(h, off), "moved!!!", 8), 0);
    EXPECT_EQ(Get32(h, off - 4), 4u);
    EXPECT_EQ(GetObjSize(h, a), 8);
    EXPECT_EQ(FreeList(h), (BlockList{{76, 20}, {96 + 112, 4100 - 112}}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, MemoryFullLeavesTheHeapUnchanged) {
    ObjHeap h = NewObjHeap(16, kKind, 0, 0);
    int32 a = NewObject(h, 8, 1);
    memcpy(Obj(h, a), "keep me!", 8);
    std::vector<uint8> before = Save(h);
    EXPECT_EQ(NewObject(h, INT32_MAX - 64, 1), 0);
    int32 off = a;
    EXPECT_EQ(SetObjSize(h, &off, INT32_MAX - 64), mgErrMemFull);
    EXPECT_EQ(off, a);
    EXPECT_EQ(Save(h), before);
}

// Offsets stay valid while the heap handle itself moves to a new address.
TEST_F(ObjHeapTest, OffsetsSurviveTheHeapMoving) {
    ObjHeap h = NewObjHeap(0, kKind, 0, 0);
    std::vector<int32> objects;
    for (int i = 0; i < 8; i++) {
        int32 o = NewObject(h, 4 + i, 10 + i);
        ASSERT_NE(o, 0);
        memset(Obj(h, o), 'A' + i, size_t(4 + i));
        objects.push_back(o);
    }
    UPtr before = reinterpret_cast<UPtr>(*h);
    int32 last = objects.back();
    for (int i = 0; i < 32 && reinterpret_cast<UPtr>(*h) == before; i++)
        ASSERT_EQ(SetObjSize(h, &last, 65536 * (i + 1)), mgNoErr);
    ASSERT_NE(reinterpret_cast<UPtr>(*h), before) << "the heap never moved";
    objects.back() = last;
    for (int i = 0; i < 8; i++) {
        int32 o = objects[size_t(i)];
        EXPECT_EQ(Get32(h, o - 4), uint32(10 + i));
        EXPECT_EQ(Obj(h, o)[0], 'A' + i);
        EXPECT_EQ(Obj(h, o)[3], 'A' + i);
    }
    EXPECT_GE(GetObjSize(h, last), 65536);
    ExpectValid(h);
}

TEST_F(ObjHeapTest, ObjToObjCopiesClassSizeAndContents) {
    ObjHeap src = NewObjHeap(100, kKind, 0, 0), dst = NewObjHeap(0, kKind, 0, 0);
    int32 o = NewObject(src, 11, 77);
    memcpy(Obj(src, o), "hello world", 11);
    for (ObjHeap to : {src, dst}) {
        int32 copy = ObjToObj(src, o, to);
        ASSERT_NE(copy, 0);
        EXPECT_EQ(GetObjSize(to, copy), 12);
        EXPECT_EQ(Get32(to, copy - 4), 77u);
        EXPECT_EQ(memcmp(Obj(to, copy), "hello world", 11), 0);
        ExpectValid(to);
    }
}

TEST_F(ObjHeapTest, BroadcastMsgVisitsInOrderAndStops) {
    ObjHeap h = NewObjHeap(200, kKind, 0, 0);
    gVisited.clear();
    gStopAfter = 0;
    EXPECT_EQ(BroadcastMsg(h, Visit), 0);
    EXPECT_TRUE(gVisited.empty());

    int32 a = NewObject(h, 8, 1), b = NewObject(h, 8, 1), c = NewObject(h, 8, 1), d = NewObject(h, 8, 1);
    DisposeObject(h, b);
    EXPECT_EQ(BroadcastMsg(h, Visit), d);
    EXPECT_EQ(gVisited, (std::vector<int32>{a, c, d}));

    gVisited.clear();
    gStopAfter = 2;
    EXPECT_EQ(BroadcastMsg(h, Visit), kObjBroadcastStop);
    EXPECT_EQ(gVisited, (std::vector<int32>{a, c}));
}

// A procedure may add objects while the walk runs, moving the heap.
std::vector<std::string> gSeen;
int32 GrowWhileVisiting(ObjHeap h, int32 offset) {
    gSeen.push_back(std::string(reinterpret_cast<char *>(*h) + offset, 4));
    if (gSeen.size() == 1) {
        int32 big = NewObject(h, 200000, 8);
        if (big) memcpy(Obj(h, big), "BIG!", 4);
    }
    return 0;
}

TEST_F(ObjHeapTest, BroadcastMsgSurvivesAHeapThatGrowsUnderIt) {
    ObjHeap h = NewObjHeap(0, kKind, 0, 0);
    for (const char *s : {"one.", "two.", "thr."}) memcpy(Obj(h, NewObject(h, 4, 1)), s, 4);
    gSeen.clear();
    EXPECT_EQ(Failures([&] { BroadcastMsg(h, GrowWhileVisiting); }), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"one.", "two.", "thr.", "BIG!"}));
    ExpectValid(h);
}

TEST_F(ObjHeapTest, BroadcastCallReportsABrokenBlock) {
    ObjHeap h = NewObjHeap(100, kKind, 0, 0);
    int32 a = NewObject(h, 8, 1), b = NewObject(h, 5, 1);
    gCalls.clear();
    EXPECT_EQ(BroadcastCall(h, Call), mgNoErr);
    EXPECT_EQ(gCalls, (std::vector<std::pair<int32, int32>>{{a, 20}, {b, 22}}));
    Put32(h, b - 12, 0);
    gCalls.clear();
    EXPECT_EQ(Failures([&] { EXPECT_EQ(BroadcastCall(h, Call), mgErrObjNotInHeap); }), 0);
    EXPECT_EQ(gCalls.size(), 1u);
    Put32(h, b - 12, 22);
}

TEST_F(ObjHeapTest, ScratchReservationsNestAndClear) {
    ObjHeap h = NewObjHeap(200, kKind, 0, 0);
    int32 a = NewObject(h, 8, 1), b = NewObject(h, 8, 1);
    Put32(h, a - 8, 0x1234);
    Put32(h, b - 8, 0x5678);
    EXPECT_TRUE(ReserveScratch(h, 3));
    EXPECT_EQ(Get32(h, a - 8), 0u);
    EXPECT_EQ(Get32(h, b - 8), 0u);
    EXPECT_EQ(Get32(h, 0) & 8, 8u);
    EXPECT_EQ(Get32(h, 28), (3u << 16) | 1);
    ExpectValid(h);

    EXPECT_FALSE(ReserveScratch(h, 3));
    EXPECT_EQ(Get32(h, 28), (3u << 16) | 2);
    bool taken = true;
    EXPECT_EQ(Failures([&] { taken = ReserveScratch(h, 4); }), 1);
    EXPECT_FALSE(taken);
    EXPECT_EQ(Get32(h, 28), (3u << 16) | 2);

    SetScratchFields(h, -7);
    EXPECT_EQ(Get32(h, a - 8), uint32(-7));
    EXPECT_EQ(Get32(h, b - 8), uint32(-7));
    EXPECT_FALSE(ReleaseScratch(h));
    EXPECT_TRUE(ReleaseScratch(h));
    EXPECT_EQ(Get32(h, 0) & 8, 0u);
    EXPECT_EQ(Get32(h, 28), 0u);
    ExpectValid(h);
    EXPECT_EQ(Failures([&] { SetScratchFields(h, 1); }), 1);
    EXPECT_EQ(Failures([&] { ReleaseScratch(h); }), 1);
}

TEST_F(ObjHeapTest, DebugStampsMarkNewAndResizedObjects) {
    ObjHeap h = NewObjHeap(200, kKind, 0, 0);
    Put32(h, 0, kObjHeapStampOffset);
    int32 a = NewObject(h, 8, 1);
    EXPECT_EQ(Get32(h, a - 8), uint32(a));
    Put32(h, 0, kObjHeapStampComplement);
    int32 b = NewObject(h, 8, 1);
    EXPECT_EQ(Get32(h, b - 8), ~uint32(b) & ~1u);
    ASSERT_NE(NewObject(h, 8, 1), 0);   // keeps b's free neighbour behind apart
    DisposeObject(h, a);
    int32 off = b;
    ASSERT_EQ(SetObjSize(h, &off, 20), mgNoErr);   // slides to a's place
    EXPECT_EQ(off, a);
    EXPECT_EQ(Get32(h, off - 8), ~uint32(off) & ~1u);
}

TEST_F(ObjHeapTest, MisuseIsReported) {
    ObjHeap h = NewObjHeap(100, kKind, 0, 0);
    int32 o = NewObject(h, 8, 1);
    int32 freed = NewObject(h, 8, 1);
    DisposeObject(h, freed);
    int32 zero = 0, bad = 0;
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"NewObject null heap", [&] { EXPECT_EQ(NewObject(nullptr, 8, 1), 0); }},
        {"NewObject negative size", [&] { EXPECT_EQ(NewObject(h, -1, 1), 0); }},
        {"NewObject class 0", [&] { EXPECT_EQ(NewObject(h, 8, 0), 0); }},
        {"DisposeObject offset 0", [&] { DisposeObject(h, 0); }},
        {"DisposeObject twice", [&] { DisposeObject(h, freed); }},
        {"GetObjSize null heap", [&] { EXPECT_EQ(GetObjSize(nullptr, o), 0); }},
        {"GetObjSize past the end", [&] { EXPECT_EQ(GetObjSize(h, 4000), 0); }},
        {"GetObjSize inside an object", [&] { EXPECT_EQ(GetObjSize(h, o + 4), 0); }},
        {"SetObjSize offset 0", [&] { EXPECT_EQ(SetObjSize(h, &zero, 8), mgErrArg); }},
        {"SetObjSize negative", [&] { bad = o; EXPECT_EQ(SetObjSize(h, &bad, -2), mgErrArg); }},
        {"SetObjSize below the first object", [&] { bad = 60; EXPECT_EQ(SetObjSize(h, &bad, 8), mgErrObjIdLow); }},
        {"SetObjSize past the end", [&] { bad = 4000; EXPECT_EQ(SetObjSize(h, &bad, 8), mgErrObjIdHigh); }},
        {"SetObjSize of a free block", [&] { bad = freed; EXPECT_EQ(SetObjSize(h, &bad, 8), mgErrObjNotInHeap); }},
        {"ObjToObj offset 0", [&] { EXPECT_EQ(ObjToObj(h, 0, h), 0); }},
        {"ReserveScratch user 0", [&] { EXPECT_FALSE(ReserveScratch(h, 0)); }},
        {"ReserveScratch user 18", [&] { EXPECT_FALSE(ReserveScratch(h, 18)); }},
    };
    std::vector<uint8> before = Save(h);
    for (const auto &[name, run] : cases) EXPECT_GE(Failures(run), 1) << name;
    EXPECT_EQ(Save(h), before);
    ExpectValid(h);
}

// The busy flag catches a heap operation started while another one runs.
TEST_F(ObjHeapTest, ReenteredOperationIsReported) {
    ObjHeap h = NewObjHeap(100, kKind, 0, 0);
    int32 o = NewObject(h, 8, 1);
    Put32(h, 0, kObjHeapBusy);
    int32 off = o;
    EXPECT_EQ(Failures([&] { EXPECT_EQ(NewObject(h, 8, 1), 0); }), 1);
    EXPECT_EQ(Failures([&] { EXPECT_EQ(SetObjSize(h, &off, 40), mgErrArg); }), 1);
    EXPECT_EQ(Failures([&] { DisposeObject(h, o); }), 1);
    EXPECT_EQ(Get32(h, 0), kObjHeapBusy);   // left to the operation that set it
    EXPECT_EQ(GetObjSize(h, o), 8);
    Put32(h, 0, 0);
    ExpectValid(h);
}

TEST_F(ObjHeapTest, NewObjHeapLimits) {
    EXPECT_EQ(NewObjHeap(INT32_MAX, kKind, INT32_MAX, 1), nullptr);
    EXPECT_EQ(Failures([] { EXPECT_EQ(NewObjHeap(-4, kKind, 0, 0), nullptr); }), 1);
    // A root of class 0 cannot be made: reported, and no heap is left behind.
    gObjHeapListChanged = 0;
    EXPECT_GE(Failures([] { EXPECT_EQ(NewObjHeap(0, kKind, 8, 0), nullptr); }), 1);
    EXPECT_EQ(gObjHeapListChanged, 0);
    EXPECT_EQ(CheckOHeaps(), 0);
    EXPECT_EQ(CheckHeapBlocks(), 0);
}

// A heap that cannot be made leaves nothing behind; an object that needs
// the heap to grow, a resize that moves the object and a copy into a full
// heap either succeed (a full heap tries smaller growths before it gives up)
// or fail with the heap exactly as it was.
TEST_F(ObjHeapTest, AllocationFailuresLeaveTheHeapAsItWas) {
    ExpectAllocFailuresHandled("NewObjHeap", [](AllocFailureRun &run) -> MgErr {
        ObjHeap list = gObjHeapList;
        run.Arm();
        ObjHeap h = NewObjHeap(100, kKind, 20, 5);
        run.Disarm();
        if (!h) {
            EXPECT_EQ(gObjHeapList, list);
            return mgErrMemFull;
        }
        ExpectValid(h);
        EXPECT_EQ(Get32(h, Get32(h, 8) - 4), 5u);
        DisposeObjHeap(h);
        return mgNoErr;
    });

    // A full heap of two objects: 'keep me!' at a, 'moved!!!' at b.
    struct Full {
        ObjHeap h = NewObjHeap(16, kKind, 0, 0);
        int32 a = NewObject(h, 8, 1);
        int32 b = NewObject(h, 8, 4);
        Full() {
            memcpy(Obj(h, a), "keep me!", 8);
            memcpy(Obj(h, b), "moved!!!", 8);
        }
        ~Full() { DisposeObjHeap(h); }
    };
    struct Case {
        const char *what;
        // Runs the routine on the full heap; returns its error and the object
        // it made or moved (0 on failure).
        MgErr (*op)(Full &f, int32 *made);
        const char *contents;  // of the object made or moved
    };
    const Case cases[] = {
        {"NewObject growing the heap",
         [](Full &f, int32 *made) -> MgErr {
             *made = NewObject(f.h, 100, 6);
             return *made ? mgNoErr : mgErrMemFull;
         },
         ""},
        {"SetObjSize moving the object",
         [](Full &f, int32 *made) {
             int32 off = f.b;
             MgErr err = SetObjSize(f.h, &off, 100);
             *made = err ? 0 : off;
             if (err) {
                 EXPECT_EQ(off, f.b);
             }
             return err;
         },
         "moved!!!"},
        {"ObjToObj into the full heap",
         [](Full &f, int32 *made) -> MgErr {
             *made = ObjToObj(f.h, f.a, f.h);
             return *made ? mgNoErr : mgErrMemFull;
         },
         "keep me!"},
    };
    for (const Case &c : cases) {
        ExpectAllocFailuresHandled(
            c.what,
            [&c](AllocFailureRun &run) {
                Full f;
                std::vector<uint8> before = Save(f.h);
                int32 made = 0;
                run.Arm();
                MgErr err = c.op(f, &made);
                run.Disarm();
                if (err) {
                    EXPECT_EQ(Save(f.h), before);
                } else {
                    ExpectValid(f.h);
                    EXPECT_EQ(memcmp(Obj(f.h, made), c.contents, strlen(c.contents)), 0);
                    EXPECT_EQ(memcmp(Obj(f.h, f.a), "keep me!", 8), 0);
                }
                return err;
            },
            mgErrMemFull, OnAllocFailure::mayRecover);
    }
}

}  // namespace
