// The items of rings: their texts, pictures and values kept in step, the
// re-sizing of the pictures part, and the ring's item-value table.
#include "objects/ringitems.h"

#include <cstring>

#include "objects/bounds.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/dataspace.h"
#include "types/objlist.h"

namespace {

// Edits a ring's items as three parallel lists: strings in a handle, fixed-size picture records
// inside a heap object, and 32-bit values in a data-space handle. The StdRing functions look up
// the parts, then change the strings, the picture records through AddPict or RemovePict, and the
// values through RingItemAddDelete. Picture records lie inline in their part, so changing their
// number means building a new object, naming it in the parts list and disposing of the old one.
// The part's offset changes with that, so callers pass it by pointer or find it again. Copying is
// a clear followed by one insertion per source item.
constexpr const char kDBSource[] = "ringitems";

MultiCosmRec *Picts(ObjHeap heap, int32 part) { return ObjAt<MultiCosmRec>(heap, part); }
// The address is worked out from the heap on each call. Call it again after anything that may move
// the heap instead of keeping the pointer.
BigMultiFrame *Rec(ObjHeap heap, int32 part, int32 i) {
    return reinterpret_cast<BigMultiFrame *>(reinterpret_cast<uint8 *>(Picts(heap, part)) + kMultiCosmFramesAt +
                                             i * kBigFrameSize);
}

CPStrHandle TextList(ObjHeap heap, int32 texts) {
    return reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(heap, texts + kMultiLabelListAt)->get());
}
// The item table's handle and its entry count; false without one (or one
// too short for its count).
bool ItemTable(ObjHeap heap, int32 ring, UHandle *h, int32 *n) {
    UPtr slot = GetRingData(heap, ring);
    if (!slot) return false;
    uint32 value = 0;
    // The slot holds the handle as 4 native bytes, so it is read as a uint32 and then widened to a
    // pointer.
    memcpy(&value, slot, sizeof value);
    *h = reinterpret_cast<UHandle>(uintptr_t(value));
    if (!*h) return false;
    const int32 size = DSGetHandleSize(*h);
    if (size < 4) return false;
    memcpy(n, **h, sizeof *n);
    // The count must fit the bytes after the 4-byte header: a 12-byte handle allows at most 2
    // entries. The product is taken in 64 bits so that a huge count cannot wrap and pass.
    return *n >= 0 && int64(*n) * 4 <= size - 4;
}
// The entries follow the 4-byte count. The pointer comes from *h at the time of the call, so take
// it anew after the handle is resized.
uint32 *ItemWords(UHandle h) { return reinterpret_cast<uint32 *>(*h + 4); }

// Makes a new object of the part's class and size bytes in place of part
// in the ring's parts list, its first `keep` bytes copied from the part.
// Returns the new offset; 0 when it cannot be made (nothing changed).
int32 Remake(ObjHeap heap, int32 ring, int32 part, int32 size) {
    const DpID id = ObjDpID(heap, part);
    // Only the object itself is made here. AddPict and RemovePict fill it from the old part, which
    // must therefore stay alive until they have copied it.
    const int32 made = NewObject(heap, size, id);
    if (!made) return 0;
    RegisterObjectClassUse(heap, made, id);
    const int32 list = ObjPartsList(heap, ring);
    if (!list) DBAssert(kDBSource, __LINE__, "a ring without parts list");
    else ObjListReplace(heap, list, part, made);
    return made;
}

// Called once the contents are copied and the parts list names the replacement. A failure is only
// reported, and the caller carries on with the new part.
void Dispose(ObjHeap heap, int32 part) {
    if (DisposeVIObject(heap, part) != 0) DBAssert(kDBSource, __LINE__, "the old pictures part stays");
}

// The head's word: a copy of the word of the picture on show.
void ShowCurrent(ObjHeap heap, int32 part) {
    MultiCosmRec *p = Picts(heap, part);
    const int32 current = p->current;
    // A current index outside 0..count-1, as in a part left without records, gives the word 0.
    p->cosm.head.parts = current >= 0 && current < p->count ? int32(Rec(heap, part, current)->image) : 0;
}

}  // namespace

int32 RingTextCount(CPStrHandle list) {
    if (!list || !*list) return 0;
    const int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(list));
    if (size < int32(sizeof(int32))) return 0;
    int32 n = 0;
    memcpy(&n, *list, sizeof n);
    const uint8 *bytes = reinterpret_cast<const uint8 *>(*list);
    int32 i = 0;
    // Walks the length-prefixed strings and stops at the first that would cross the end. With a
    // 12-byte handle, a count of 3 and lengths 3 and 5, the first string ends at 8, the second
    // would end at 14, and the result is 1.
    for (int64 at = sizeof(int32); i < n && at < size && at + 1 + bytes[at] <= size; i++) at += 1 + bytes[at];
    return i;
}

// ---- The item-value table ----

UPtr GetRingData(ObjHeap heap, int32 ring) {
    const int32 offset = *reinterpret_cast<const be32 *>(reinterpret_cast<const uint8 *>(*heap) + ring + kRingItemTableAt);
    // The slot must lie inside the data space with its 4 bytes.
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), offset, 4);
}

int32 RingItemAddDelete(ObjHeap heap, int32 ring, int32 index, int32 insert) {
    UHandle h = nullptr;
    int32 n = 0;
    if (!ItemTable(heap, ring, &h, &n)) return -1;
    if (insert) {
        index = index < 0 ? 0 : index > n ? n : index;
        // The handle grows before any entry moves, so a failure leaves the table as it was.
        if (DSSetHandleSize(h, 4 + (n + 1) * 4) != mgNoErr) return -1;
        // Opens a gap at index: with n = 3 and index = 1, entries 1 and 2 move to 2 and 3. memmove
        // is needed because the ranges overlap.
        memmove(ItemWords(h) + index + 1, ItemWords(h) + index, size_t(n - index) * 4);
        ItemWords(h)[index] = 0;
        n++;
    } else {
        if (n == 0) return -1;
        index = index < 0 ? 0 : index > n - 1 ? n - 1 : index;
        // Closes the gap while the handle still has its full size; the shrink comes after, since
        // it would cut off the last entry.
        memmove(ItemWords(h) + index, ItemWords(h) + index + 1, size_t(n - index - 1) * 4);
        n--;
        (void)DSSetHandleSize(h, 4 + n * 4);  // shrinking keeps every entry either way
    }
    memcpy(*h, &n, sizeof n);
    return index;
}

// ---- Pictures ----

void SetPictRect(ObjHeap heap, int32 part, int32 index, const Point *pt) {
    BigMultiFrame *rec = Rec(heap, part, index);
    Rect r = FromStoredRect(rec->bounds);
    if (const int32 image = rec->image) {
        Point centre{};
        RectCentroid(&r, &centre);
        // The shift that brings the centre to pt: from centre (40, 70) to pt (50, 75) it is 10
        // down and 5 right.
        const Point delta{int16(pt->v - centre.v), int16(pt->h - centre.h)};
        OffsetCosm(&r, image, &delta);
    } else {
        r = Rect{pt->v, pt->h, pt->v, pt->h};
    }
    // The record is looked up again instead of written through rec, so the store does not rely on
    // its address outlasting OffsetCosm.
    Rec(heap, part, index)->bounds = ToStoredRect(r);
    if (Picts(heap, part)->current == index) Picts(heap, part)->cosm.head.bounds = ToStoredRect(r);
}

int32 AddPict(ObjHeap heap, int32 ring, int32 *part, int32 index) {
    const int32 old = *part;
    const int32 size = GetObjSize(heap, old);
    const int32 made = Remake(heap, ring, old, size + kBigFrameSize);
    if (!made) return 2;
    memcpy(Picts(heap, made), Picts(heap, old), size_t(size));
    Dispose(heap, old);
    *part = made;

    const int32 c = Picts(heap, made)->count;
    const int32 k = index < 0 ? 0 : index < c ? index : c;
    // Makes room at k: with 3 records and k = 1, records 1 and 2 move to 2 and 3. Record 1 is then
    // filled from record 2; an appended record copies the last one instead.
    memmove(Rec(heap, made, k + 1), Rec(heap, made, k), size_t(c - k) * kBigFrameSize);
    if (k < c) {
        *Rec(heap, made, k) = *Rec(heap, made, k + 1);
    } else if (c > 0) {
        *Rec(heap, made, k) = *Rec(heap, made, c - 1);
    } else {
        // An empty part has no neighbour to copy, so the first record takes its colours from the
        // part's own head.
        BigMultiFrame first{};
        first.fore = Picts(heap, made)->cosm.fore;
        first.back = Picts(heap, made)->cosm.back;
        *Rec(heap, made, k) = first;
    }
    // The copied image word still belongs to the neighbour. Keeping it would make two records own
    // one image, which would then be disposed of twice.
    Rec(heap, made, k)->image = 0;
    Picts(heap, made)->count = int16(c + 1);
    Picts(heap, made)->current = int16(k);
    // The new record is now current and has no image, so the head's copy of the word must be 0
    // too.
    Picts(heap, made)->cosm.head.parts = 0;

    const int32 content = FindPart(heap, ring, kPartContent, 0);
    if (!content) {
        DBAssert(kDBSource, __LINE__, "a ring without content area");
        return 0;
    }
    const Rect area = FromStoredRect(ObjAt(heap, content)->bounds);
    Point centre{};
    RectCentroid(&area, &centre);
    SetPictRect(heap, made, k, &centre);
    return 0;
}

int32 RemovePict(ObjHeap heap, int32 ring, int32 *part, int32 index) {
    const int32 old = *part;
    const int32 c = Picts(heap, old)->count;
    if (index < 0 || index >= c) {
        DBAssert(kDBSource, __LINE__, "RemovePict of a picture the part does not have");
        return 0;
    }
    const int32 size = GetObjSize(heap, old);
    const int32 made = Remake(heap, ring, old, size - kBigFrameSize);
    if (!made) return 2;
    // Byte offsets of the dropped record's start and end. The two copies below take what lies
    // before and after it, including any bytes behind the last record.
    const int32 before = kMultiCosmFramesAt + index * kBigFrameSize, after = before + kBigFrameSize;
    uint8 *from = reinterpret_cast<uint8 *>(Picts(heap, old));
    uint8 *to = reinterpret_cast<uint8 *>(Picts(heap, made));
    memcpy(to, from, size_t(before));
    memcpy(to + before, from + after, size_t(size - after));
    // The word must be read before the old part goes, as the new part no longer holds it.
    const int32 image = Rec(heap, old, index)->image;
    Dispose(heap, old);
    *part = made;

    const int32 n = c - 1;
    MultiCosmRec *p = Picts(heap, made);
    p->count = int16(n);
    // The picture on show stays on show; one past the new end gives way to
    // the last (none: 0).
    if (p->current >= n) p->current = int16(n > 0 ? n - 1 : 0);
    ShowCurrent(heap, made);
    // Released only after ShowCurrent has refreshed the head's word, so that the part does not
    // name a disposed image.
    QBDisposeImage(image);
    return CalcImmDraw(heap, made);
}

// ---- Items ----

int32 StdRingInsertItem(ObjHeap heap, int32 ring, ConstPStr text, const BigMultiFrame *pict, int32 index,
                        int32 disabled) {
    if (index < 0) index = 0;
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    int32 picts = FindPart(heap, ring, kPartRingPicts, 0);
    if (!texts && !picts) {
        DBAssert(kDBSource, __LINE__, "a ring without texts and pictures");
        return mgErrArg;
    }
    int32 at = index;
    if (texts) {
        static const uint8 kEmpty[1] = {0};
        CPStrHandle list = TextList(heap, texts);
        if (MgErr err = CPStrInsert(list, text ? text : kEmpty, index)) return err;
        // Where the string ended up, for the undo below. Index 9 on a list of 3 appends it, the
        // count becomes 4 and at is 3.
        at = index < RingTextCount(list) - 1 ? index : RingTextCount(list) - 1;
    }
    if (picts) {
        if (AddPict(heap, ring, &picts, index) != 0) {
            // Takes the new string out again, so that a failed picture leaves the texts and
            // pictures equal in number.
            if (texts) CPStrRemove(TextList(heap, texts), at);
            return 2;
        }
        // AddPict has made the new record current, so current finds it. The whole record is
        // overwritten, bounds and image word included, and the part then owns that image.
        if (pict) *Rec(heap, picts, Picts(heap, picts)->current) = *pict;
    }
    if (GetRingData(heap, ring)) {
        const int32 entry = RingItemAddDelete(heap, ring, index, 1);
        if (entry < 0) return 2;
        UHandle h = nullptr;
        int32 n = 0;
        // The table is fetched again after its resize. The new entry is 0, so setting the bit
        // leaves the item disabled with no other bits set.
        if (disabled && ItemTable(heap, ring, &h, &n)) ItemWords(h)[entry] |= kRingItemDisabled;
    }
    return 0;
}

int32 StdRingRemoveItem(ObjHeap heap, int32 ring, int32 index) {
    if (index < 0) index = 0;
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    int32 picts = FindPart(heap, ring, kPartRingPicts, 0);
    if (!texts && !picts) {
        DBAssert(kDBSource, __LINE__, "a ring without texts and pictures");
        return 0;
    }
    // The picture first: when it cannot go, nothing goes.
    if (picts) {
        const int32 c = Picts(heap, picts)->count;
        // The index is pinned to the last picture here because RemovePict rejects one beyond the
        // count.
        if (c > 0 && RemovePict(heap, ring, &picts, index < c ? index : c - 1) == 2) return 2;
    }
    if (texts) {
        CPStrHandle list = TextList(heap, texts);
        if (list && RingTextCount(list) > 0) CPStrRemove(list, index);
    }
    if (GetRingData(heap, ring)) (void)RingItemAddDelete(heap, ring, index, 0);
    return 0;
}

int32 StdRingClearItems(ObjHeap heap, int32 ring) {
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    int32 picts = FindPart(heap, ring, kPartRingPicts, 0);
    if (!texts && !picts) {
        DBAssert(kDBSource, __LINE__, "a ring without texts and pictures");
        return 0;
    }
    if (texts) {
        if (CPStrHandle list = TextList(heap, texts)) {
            const int32 zero = 0;
            // The count is zeroed first because CPStrSize then yields the size of an empty list,
            // to which the handle is cut.
            memcpy(*list, &zero, sizeof zero);
            if (MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(list), CPStrSize(*list))) return err;
        }
    }
    // Goes from the last record down, so the remaining indexes stay valid. Each RemovePict updates
    // picts to the re-made part, which the next pass uses.
    if (picts)
        for (int32 i = Picts(heap, picts)->count - 1; i >= 0; i--)
            if (RemovePict(heap, ring, &picts, i) == 2) return 2;
    UHandle h = nullptr;
    int32 n = 0;
    if (ItemTable(heap, ring, &h, &n))
        for (int32 i = n - 1; i >= 0; i--)
            if (RingItemAddDelete(heap, ring, i, 0) < 0) return 2;
    return 0;
}

int32 StdRingCopyAllItems(ObjHeap srcHeap, int32 srcRing, ObjHeap dstHeap, int32 dstRing) {
    if (const int32 err = StdRingClearItems(dstHeap, dstRing)) return err;
    const int32 srcTexts = FindPart(srcHeap, srcRing, kPartRingTexts, 0);
    const int32 srcPicts = FindPart(srcHeap, srcRing, kPartRingPicts, 0);
    const bool texts = srcTexts && FindPart(dstHeap, dstRing, kPartRingTexts, 0);
    const bool picts = srcPicts && FindPart(dstHeap, dstRing, kPartRingPicts, 0);
    if (!texts && !picts) return 0;
    CPStrHandle list = srcTexts ? TextList(srcHeap, srcTexts) : nullptr;
    const int32 nTexts = list ? RingTextCount(list) : 0;
    const int32 nPicts = srcPicts ? int32(Picts(srcHeap, srcPicts)->count) : 0;
    if (srcTexts && srcPicts && nTexts != nPicts)
        DBAssert(kDBSource, __LINE__, "a ring whose texts and pictures differ in number");
    // The pictures decide the number of items when the source has them; an item without a matching
    // string gets an empty text.
    const int32 n = srcPicts ? nPicts : nTexts;
    for (int32 i = 0; i < n; i++) {
        uint8 text[256] = {0};
        // The buffer holds a length byte and up to 255 characters, the longest string a one-byte
        // length allows.
        if (texts && i < nTexts) PStrCpy(text, CPStrIndex(list, i));
        BigMultiFrame rec{};
        int32 dstPicts = 0, had = 0;
        if (picts) {
            // The copy holds the image too.
            rec = *Rec(srcHeap, srcPicts, i);
            int32 image = rec.image;
            if (MgErr err = QBCopyImage(&image)) return err;
            rec.image = image;
            // Looked up on each pass, since every insertion replaces the pictures part by a new
            // object at another offset.
            dstPicts = FindPart(dstHeap, dstRing, kPartRingPicts, 0);
            had = Picts(dstHeap, dstPicts)->count;
        }
        // Value entries start at 0 and enabled; the source's item values are not read.
        const int32 err = StdRingInsertItem(dstHeap, dstRing, texts ? text : nullptr, picts ? &rec : nullptr, i, 0);
        if (err) {
            // The image is the destination's only when its record went in.
            dstPicts = FindPart(dstHeap, dstRing, kPartRingPicts, 0);
            // The error code cannot tell the cases apart, as 2 stands for a failed picture or a
            // failed value entry. An unchanged count means the record never went in, so the image
            // copy is still held here.
            if (picts && Picts(dstHeap, dstPicts)->count == had) QBDisposeImage(rec.image);
            return err;
        }
    }
    return 0;
}
