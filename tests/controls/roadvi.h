// The road VI that qbvi makes from tests/controls/vi/road.qbvi, as its tests
// see it once loaded with its panel: the four controls (level, a numeric
// control; reading, a numeric indicator; on, a Boolean; note, a string) by
// element order, their values in the VI's data space, and the rectangles the
// file gives them. Shared by the drawing and the typing tests of the road
// panel.
#pragma once

#include <gtest/gtest.h>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "objects/fpobject.h"
#include "platform/qbrect.h"

// Rectangles of road.qbvi, panel (and window-local) coordinates.
constexpr Rect kLevelHousing = {20, 20, 44, 120}, kLevelDigits = {22, 22, 42, 118};
constexpr Rect kReadingHousing = {66, 20, 90, 120}, kReadingDigits = {68, 22, 88, 118};
constexpr Rect kButton = {112, 20, 136, 80}, kButtonText = {116, 24, 132, 76};
constexpr Rect kNoteText = {158, 20, 178, 180};

// Element order of the controls.
enum RoadControl : int32 { kRoadLevel = 0, kRoadReading = 1, kRoadOn = 2, kRoadNote = 3 };

struct RoadVI {
    ObjHeap heap = nullptr;
    int32 root = 0;
    int32 dco[4] = {}, ctl[4] = {};

    // Takes the loaded panel of vi; call with ASSERT_NO_FATAL_FAILURE.
    void Take(UHandle vi) {
        heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        ASSERT_NE(heap, nullptr);
        root = Ext()->topObject;
        const int32 elements = ObjAt<FrontPanelObj>(heap, root)->elements;
        ASSERT_EQ(ListCount(heap, elements), 4);
        for (int32 i = 0; i < 4; i++) {
            dco[i] = ListEntry(heap, elements, i);
            ctl[i] = ObjAt<FPDCORec>(heap, dco[i])->ddo;
        }
    }
    ObjHeapHdrExtension *Ext() const { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }

    // The value of control i in the VI's data space, where the panel's draw
    // reads it.
    template <typename T>
    T &Value(int32 i) {
        UHandle ds = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
        return *reinterpret_cast<T *>(*ds + FPDCOOpValueUpdate(heap, dco[i], nullptr));
    }
    // The transfer record of control i (the head of its area).
    DCOTransferRec &Transfer(int32 i) {
        UHandle ds = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
        return *reinterpret_cast<DCOTransferRec *>(*ds + int32(ObjAt<FPDCORec>(heap, dco[i])->dataOffset));
    }
    // Whether a value the user gave control i waits for the diagram
    // (transfer flag 0x2).
    bool Changed(int32 i) { return (Transfer(i).flags & kDCOTransferOperandUnread) != 0; }
};
