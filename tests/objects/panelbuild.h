// Builds small panel heaps for the tests of parts, paths, support routines
// and ownership: objects of any class with their head fields, parts lists
// and aggregate words, named by offset; a data space on the panel root, and
// the recording of the rectangles a panel invalidates. The heap moves at
// every allocation while one is built, so that a pointer into it kept across
// one shows up under the sanitizers. Shared by tests/objects and
// tests/controls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "tests/platform/recttest.h"

class PanelBuild {
public:
    PanelBuild() {
        ObjHeapSetMoveOnAlloc(true);
        heap = NewObjHeap(2000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
        EXPECT_NE(heap, nullptr);
        root = New(kClassFrontPanel);
        RootExt()->topObject = root;
    }
    ~PanelBuild() {
        if (heap) DisposeObjHeap(heap);
        ObjHeapSetMoveOnAlloc(false);
    }
    PanelBuild(const PanelBuild &) = delete;
    PanelBuild &operator=(const PanelBuild &) = delete;

    ObjHeapHdrExtension *RootExt() { return ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root); }

    // A cleared object of the class's instance size (at least size).
    int32 New(DpID id, int32 size = 0) {
        int32 n = DPDescriptor(id)->instanceSize;
        const int32 object = NewObject(heap, n > size ? n : size, id);
        EXPECT_NE(object, 0);
        return object;
    }
    // A List object of the entries.
    int32 List(std::initializer_list<int32> entries) {
        int32 list = NewObject(heap, 16, kClassList);
        for (int32 e : entries) EXPECT_EQ(ObjListInsert(heap, &list, e, 0x7FFFFFFF), mgNoErr);
        return list;
    }
    // A part of owner with its role, of at least size bytes; appended to the
    // owner's parts list.
    int32 Part(int32 owner, DpID id, int32 partID, int32 partOrd = 0, int32 master = 0, int32 size = 0) {
        const int32 part = New(id, size);
        FPObject *p = ObjAt(heap, part);
        p->owner = owner;
        p->partID = int16(partID);
        p->partOrd = int16(partOrd);
        p->masterPart = int16(master);
        int32 list = ObjAt(heap, owner)->parts;
        if (!list) list = List({});
        EXPECT_EQ(ObjListInsert(heap, &list, part, 0x7FFFFFFF), mgNoErr);
        ObjAt(heap, owner)->parts = list;
        return part;
    }
    void SetBounds(int32 object, int32 top, int32 left, int32 bottom, int32 right) {
        ObjAt(heap, object)->bounds = StoredRect{int16(top), int16(left), int16(bottom), int16(right)};
    }
    Rect Bounds(int32 object) {
        const StoredRect &b = ObjAt(heap, object)->bounds;
        return Rect{b.top, b.left, b.bottom, b.right};
    }
    void SetFlags(int32 object, uint32 flags) { ObjAt(heap, object)->flags = flags; }
    uint32 Flags(int32 object) { return ObjAt(heap, object)->flags; }
    void SetOwner(int32 object, int32 owner) { ObjAt(heap, object)->owner = owner; }
    void SetAttachment(int32 part, int32 flags) { ObjAt(heap, part)->attachment = int16(flags); }

    // Words of an object by byte offset: int32, int16 and stored rectangles.
    void SetWord(int32 object, int32 at, int32 v) { *ObjAt<be32>(heap, object + at) = v; }
    int32 Word(int32 object, int32 at) { return *ObjAt<be32>(heap, object + at); }
    void SetHalf(int32 object, int32 at, int32 v) { *ObjAt<be16>(heap, object + at) = int16(v); }
    int32 Half(int32 object, int32 at) { return *ObjAt<be16>(heap, object + at); }
    void SetRectAt(int32 object, int32 at, Rect r) { *ObjAt<StoredRect>(heap, object + at) = ToStoredRect(r); }
    Rect RectAt(int32 object, int32 at) { return FromStoredRect(*ObjAt<StoredRect>(heap, object + at)); }

    ObjHeap heap = nullptr;
    int32 root = 0;
};

// A data space of the built panel, reached through the panel root as the
// data-space host finds it (HeapToDS is the host while one lives). It grows
// on demand; the handles given to Keep are disposed of with it.
struct PanelDataSpace {
    explicit PanelDataSpace(PanelBuild &built, int32 size = 16) : p(built) {
        ds = DSNewHClr(size);
        EXPECT_NE(ds, nullptr);
        ObjAt<FrontPanelObj>(p.heap, p.root)->dataSpace = ds;
        DSHost host{};
        host.heapToDS = HeapToDS;
        saved = DSSetHost(host);
    }
    ~PanelDataSpace() {
        DSRestoreHost(saved);
        ObjAt<FrontPanelObj>(p.heap, p.root)->dataSpace = nullptr;
        for (UHandle h : kept) DSDisposeHandle(h);
        DSDisposeHandle(ds);
    }
    PanelDataSpace(const PanelDataSpace &) = delete;
    PanelDataSpace &operator=(const PanelDataSpace &) = delete;

    // Appends bytes, cleared, at the alignment; answers where they start.
    int32 Grow(int32 bytes, int32 align) {
        const int32 old = DSGetHandleSize(ds);
        const int32 at = (old + align - 1) / align * align;
        EXPECT_EQ(DSSetHandleSize(ds, at + bytes), mgNoErr);
        std::memset(*ds + old, 0, size_t(at + bytes - old));
        return at;
    }
    UHandle Keep(UHandle h) {
        kept.push_back(h);
        return h;
    }
    // Gives the ring its item table: a handle of the count and then each
    // item's flag word, reached through a handle slot appended to the data
    // space, whose offset goes in the ring's kRingItemTableAt word. Answers
    // the table, kept.
    UHandle RingItemTable(int32 ring, const std::vector<uint32> &flags) {
        const int32 n = int32(flags.size());
        UHandle table = Keep(DSNewHClr(4 + 4 * n));
        std::memcpy(*table, &n, 4);
        if (n) std::memcpy(*table + 4, flags.data(), 4 * flags.size());
        const int32 at = Grow(4, 4);
        const HandleSlot slot(table);
        std::memcpy(*ds + at, &slot, 4);
        p.SetWord(ring, kRingItemTableAt, at);
        return table;
    }

    PanelBuild &p;
    UHandle ds = nullptr;
    DSHost saved{};
    std::vector<UHandle> kept;
};

// The rectangles invalidated in the window layer (gOverlapHooks.invalRect),
// in order, recorded while a RecordInvalRects lives.
inline std::vector<Rect> gInvalidRects;
struct RecordInvalRects {
    RecordInvalRects() {
        gInvalidRects.clear();
        OverlapHooks hooks{};
        hooks.invalRect = [](WindHandle, const Rect *r) { gInvalidRects.push_back(*r); };
        saved = OverlapSetHooks(hooks);
    }
    ~RecordInvalRects() { OverlapRestoreHooks(saved); }
    RecordInvalRects(const RecordInvalRects &) = delete;
    RecordInvalRects &operator=(const RecordInvalRects &) = delete;
    OverlapHooks saved{};
};

// The rectangles invalidated in a built panel's window: while one lives the
// panel has a stand-in window showing visible, and its invalidations are
// recorded.
struct RecordInvalidations : RecordInvalRects {
    explicit RecordInvalidations(PanelBuild &built, Rect visible = Rect{-32767, -32767, 32767, 32767})
        : p(built) {
        window = AZNewHClr(4);
        p.RootExt()->window = window;
        p.RootExt()->visRect = StoredRect{visible.top, visible.left, visible.bottom, visible.right};
    }
    ~RecordInvalidations() {
        p.RootExt()->window = nullptr;
        AZDisposeHandle(window);
    }
    PanelBuild &p;
    UHandle window = nullptr;
};
