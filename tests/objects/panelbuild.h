// Builds small panel heaps for the tests of parts, paths, support routines
// and ownership: objects of any class with their head fields, parts lists
// and aggregate words, named by offset. The heap moves at every allocation
// while one is built, so that a pointer into it kept across one shows up
// under the sanitizers. Shared by tests/objects and tests/controls.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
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
    // A part of owner with its role; appended to the owner's parts list.
    int32 Part(int32 owner, DpID id, int32 partID, int32 partOrd = 0, int32 master = 0) {
        const int32 part = New(id);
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

    ObjHeap heap = nullptr;
    int32 root = 0;
};

// The calls of methods that are not built yet (re-sizes): their slots hold
// the error filler, whose hook (while a RecordFillerCalls lives) records the
// objects it is called for.
inline std::vector<int32> gFillerCalls;
inline int32 RecordFiller(ObjHeap, int32 object) {
    gFillerCalls.push_back(object);
    return 0;
}
struct RecordFillerCalls {
    RecordFillerCalls() {
        gFillerCalls.clear();
        ReserveErrorMethod(RecordFiller);
    }
    ~RecordFillerCalls() { ReleaseErrorMethod(); }
};

// The rectangles invalidated in a built panel's window, in order: while one
// lives the panel has a stand-in window showing visible, and the window
// layer's invalidation (gOverlapHooks.invalRect) is recorded.
inline std::vector<Rect> gInvalidRects;
struct RecordInvalidations {
    explicit RecordInvalidations(PanelBuild &built, Rect visible = Rect{-32767, -32767, 32767, 32767})
        : p(built) {
        gInvalidRects.clear();
        window = AZNewHClr(4);
        p.RootExt()->window = window;
        p.RootExt()->visRect = StoredRect{visible.top, visible.left, visible.bottom, visible.right};
        OverlapHooks hooks{};
        hooks.invalRect = [](WindHandle, const Rect *r) { gInvalidRects.push_back(*r); };
        saved = OverlapSetHooks(hooks);
    }
    ~RecordInvalidations() {
        OverlapRestoreHooks(saved);
        p.RootExt()->window = nullptr;
        AZDisposeHandle(window);
    }
    RecordInvalidations(const RecordInvalidations &) = delete;
    RecordInvalidations &operator=(const RecordInvalidations &) = delete;
    PanelBuild &p;
    UHandle window = nullptr;
    OverlapHooks saved{};
};
