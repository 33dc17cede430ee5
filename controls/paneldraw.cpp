// The Draw methods of the panel root, data controllers, groupers, data
// display objects, clusters and arrays, with the services the drawing asks of
// other subsystems. Window updates, printing and the clipboard picture reach
// them through oDraw on the panel root; the controls' own Draw methods end in
// DDOODrawMethod. Cosmetics and labels are in paneldrawcosm.cpp.
#include "controls/paneldraw.h"

#include "controls/arraycells.h"
#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/ownership.h"
#include "controls/rangecheck.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "panldraw";

}  // namespace

// ---- Services' defaults ----

namespace paneldrawdefaults {

void blinkColors(uint32 *fg, uint32 *bg) {
    *fg = 0xFFFF00;
    *bg = 0xFF0000;
}
void heapDocRect(ObjHeap heap, Rect *r) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    *r = ext ? FromStoredRect(ext->visRect) : Rect{0, 0, 0, 0};
}
int32 getSetCurrentTrack(ObjHeap, int32) { return 0; }
int32 getSetCurrentTrackState(ObjHeap, int32) { return 0; }
int32 moveWithoutBackup(ObjHeap heap, int32 object, const Point *delta) { return oMove(heap, object, delta); }
intptr_t inArrSelection(ObjHeap, int32, UHandle) { return 0; }
void drawArraySel(intptr_t, const Rect *) {}

}  // namespace paneldrawdefaults

QB_HOOK_DEFINE(PanelDrawServices, PanelDraw, QB_PANEL_DRAW_SERVICES, paneldrawdefaults)

namespace {

// The drawing's view of the panel objects' current track: the object of
// heap the mouse tracks (0 when it tracks nothing there), replaced by a
// non-negative object only while the track is in heap, so that drawing one
// panel never touches the track of another.
int32 TrackedObject(ObjHeap heap, int32 object) {
    ObjHeap tracked = nullptr;
    int32 before = 0;
    GetSetCurrentTrack(nullptr, 0, &tracked, &before, 0);
    if (!heap || tracked != heap) return 0;
    if (object >= 0) GetSetCurrentTrack(heap, object, nullptr, nullptr, 1);
    return before;
}

int32 TrackedState(ObjHeap heap, int32 state) {
    ObjHeap tracked = nullptr;
    GetSetCurrentTrack(nullptr, 0, &tracked, nullptr, 0);
    if (!heap || tracked != heap) return 0;
    int32 before = 0;
    GetSetCurrentTrackState(state, &before, state != -1 ? 1 : 0);
    return before;
}

}  // namespace

void PanelDrawInstallCurrentTrack(void) {
    PanelDrawServices draw{};
    draw.getSetCurrentTrack = TrackedObject;
    draw.getSetCurrentTrackState = TrackedState;
    PanelDrawSetHooks(draw);
}

namespace {

// Draws an entry of an object list (the panel's or a cluster's); in
// show-hidden mode the object that carries the hidden bit is drawn with the
// bit cleared and gets back its flags word as it was.
void DrawListEntry(ObjHeap heap, int32 entry, const void *value, int32 word, int32 mode, bool showHidden,
                   bool wholeFlags) {
    int32 carrier = entry;
    if (ObjDpID(heap, entry) == kClassFPDCO) carrier = ObjAt<FPDCORec>(heap, entry)->ddo;
    const uint32 before = ObjAt(heap, carrier)->flags;
    if (!(before & kFPObjHidden)) {
        oDraw(heap, entry, value, word, mode);
        return;
    }
    if (!showHidden) return;
    ObjAt(heap, carrier)->flags = before & ~kFPObjHidden;
    oDraw(heap, entry, value, word, mode);
    if (wholeFlags)
        ObjAt(heap, carrier)->flags = before;
    else
        ObjAt(heap, carrier)->flags = ObjAt(heap, carrier)->flags | kFPObjHidden;
}

// ---- Arrays ----

// The array's default element value in its private data, or null.
const void *DefaultElement(ObjHeap heap, int32 array) {
    const int32 offset = ObjAt<ArrayRec>(heap, array)->privateData;
    if (!offset) return nullptr;
    if (!PrivateDataPtr(reinterpret_cast<UHandle>(heap), offset)) {
        DBAssert(kDBSource, __LINE__, "array with private data but no data space");
        return nullptr;
    }
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, array)->typeID);
    if (!td) return nullptr;
    td = SkipTypeDefPtr(td);
    // The default lies behind the private data's head, aligned as the
    // element: the alignment is taken relative to the data space, whose
    // offsets the rule is written for. Null when it runs past the data space.
    const ConstTDPtr elt = ArrayElement(td);
    const int32 at = AlignDatum(elt, offset + kArrayEntryHeadBytes);
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), at, DataSize(elt));
}

// The first-shown index of dimension d from the array's index record, or
// null when there is none to show.
const void *IndexRecordEntry(ObjHeap heap, int32 array, int32 d) {
    const int32 offset = ObjAt<ArrayRec>(heap, array)->privateData;
    if (!offset) return nullptr;
    UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), offset, 4);
    if (!priv) return nullptr;
    uint32 slot;
    memcpy(&slot, priv, sizeof slot);
    UHandle index = HandleSlot::SlotValueToHandle(slot);
    if (!index || DSCheckHandle(index) != mgNoErr) {
        DBAssert(kDBSource, __LINE__, "array without an index record");
        return nullptr;
    }
    const int32 dims = DSGetHandleSize(index) / 4 - 1;
    if (d < 0 || d >= dims) return nullptr;
    return *index + 4 * (d + 1);
}

Rect CellRect(ObjHeap heap, int32 element, bool framed) {
    Rect r = ObjBounds(heap, element);
    if (framed) DInsetRect(&r, -1, -1);
    return r;
}

// The array draw's cells: the element drawn with the cell's element value
// (the default past the array's end, greyed), then the selection mark.
void DrawArrayCells(ObjHeap heap, int32 array, const void *value) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    UHandle dataSpace = HeapToDS(reinterpret_cast<UHandle>(heap));
    UHandle arrayData = nullptr;
    if (value) {
        uint32 slot;
        memcpy(&slot, value, sizeof slot);
        arrayData = HandleSlot::SlotValueToHandle(slot);
    }
    ArrayWalkCells(heap, array, false, [&](const Rect &cell) {
        const void *cellValue = value && arrayData ? EltDataPtr(heap, array, value, 0) : nullptr;
        const bool hasElement = cellValue != nullptr;
        if (!hasElement) cellValue = ArrayDefaultElement(heap, array);
        oDraw(heap, element, cellValue, 0, kDrawNormal);
        if (!hasElement) {
            const DColor bg = ArrayCellBackground(heap, array);
            DGrayOutRect(&cell, bg == kDColorNone ? DColor(0xB3B3B3) : bg);
        }
        if (ObjAt(heap, array)->flags & kArrayShowsSelection) {
            if (intptr_t sel = gPanelDrawServices.inArrSelection(heap, array, dataSpace)) {
                DSelectNormPen(0xFF, gBlackHint);
                gPanelDrawServices.drawArraySel(sel, &cell);
            }
        }
    });
}

}  // namespace

// ---- The cells of an array ----

const void *ArrayDefaultElement(ObjHeap heap, int32 array) { return DefaultElement(heap, array); }

DColor ArrayCellBackground(ObjHeap heap, int32 array) {
    const int32 content = FindPart(heap, array, kPartContent, 0);
    return content ? DColor(ObjAt<CosmeticRec>(heap, content)->back) : kDColorNone;
}

void ArrayWalkCells(ObjHeap heap, int32 array, bool display, const std::function<void(const Rect &cell)> &visit) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) return;
    const bool framed = (ObjAt(heap, array)->flags & kArrayCellsFramed) != 0;
    const Rect start = CellRect(heap, element, framed);
    const int32 width = RectWidth(&start), height = RectHeight(&start);
    const int32 lastRow = ObjAt<ArrayRec>(heap, array)->lastRow;
    const int32 lastColumn = ObjAt<ArrayRec>(heap, array)->lastColumn;
    const int32 n = (lastColumn + 1) * (lastRow + 1);
    if (n <= 0) return;

    // Only the element's own cell, drawn last, may show the focus frame or
    // the pressed look.
    const int32 savedTabSel = gDrawTabSel;
    gDrawTabSel = 0;
    const int32 savedTrack = gPanelDrawServices.getSetCurrentTrack(heap, 0);
    const int32 savedState = gPanelDrawServices.getSetCurrentTrackState(heap, 0);

    bool remembered = false;
    int32 rememberedRow = 0, rememberedColumn = 0;
    Rect cell = start;
    for (int32 i = 1; i <= n; i++) {
        ArrayRec *a = ObjAt<ArrayRec>(heap, array);
        int32 row = a->row, column = a->column + 1;
        Point delta{0, int16(width)};
        if (column > lastColumn) {
            column = 0;
            delta.h = int16(-lastColumn * width);
            row++;
            delta.v = int16(height);
            if (row > lastRow) {
                row = 0;
                delta.v = int16(-lastRow * height);
            }
        }
        a->row = int16(row);
        a->column = int16(column);
        gPanelDrawServices.moveWithoutBackup(heap, element, &delta);
        cell = CellRect(heap, element, framed);
        if (i == n) {
            gPanelDrawServices.getSetCurrentTrack(heap, savedTrack);
            gPanelDrawServices.getSetCurrentTrackState(heap, savedState);
            gDrawTabSel = savedTabSel;
        }
        visit(cell);
        const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        if (!remembered && ext && ext->stashedText.get()) {
            remembered = true;
            rememberedRow = ObjAt<ArrayRec>(heap, array)->row;
            rememberedColumn = ObjAt<ArrayRec>(heap, array)->column;
        }
    }

    // Keep the text being edited over the cell it belongs to.
    ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    TH stashed = ext ? reinterpret_cast<TH>(ext->stashedText.get()) : nullptr;
    if (!stashed || !remembered) return;
    if (!display) {
        const int32 installed = ext->installedTextObj;
        const bool inside = installed && (installed == element || installed == array ||
                                          IsObjectOwner(heap, element, installed) ||
                                          IsObjectOwner(heap, array, installed));
        if (!inside) return;
    }
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    const Point shift{int16((a->row - rememberedRow) * height), int16((a->column - rememberedColumn) * width)};
    Rect view;
    TGetRect(stashed, &view, nullptr);
    DOffsetRect(&view, shift.h, shift.v);
    if (!DSectRect(&view, &cell, nullptr)) return;
    TOffsetRect(stashed, shift);
    // A display puts the text edit back at once: no panel draw follows.
    if (display) RestoreHeapText(heap, element);
}


// ---- The panel root and the structural classes ----

extern "C" int32 SupCODrawMethod(ObjHeap heap, int32 root, const void *, int32, int32) {
    // The overlap is recomputed when the root asks for it, and also when it
    // was never computed for this panel (no idle region yet): the overlapped
    // bits a freshly loaded panel holds are whatever its file stored, and a
    // text without a background of its own would otherwise be redrawn in
    // place, on top of the value it replaces.
    (void)GetSupCIdleRgn(heap, root);
    DSelectNormPen(PanelColour(heap), gWhiteHint);
    if (gDrawingPICT != 1) {
        Rect r{0, 0, 0, 0};
        if (gDrawingPICT == 2) {
            gPanelDrawServices.heapDocRect(heap, &r);
        } else if (const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap))) {
            r = FromStoredRect(ext->visRect);
        }
        DPaintRect(&r);
    }
    UHandle ds = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
    if (!ds) {
        DBAssert(kDBSource, __LINE__, "panel root without a data space");
        return 0;
    }
    const bool showHidden = OwnerShowsHidden(heap, root) != 0;
    const int32 objects = ObjAt<FrontPanelObj>(heap, root)->objects;
    for (int32 i = ListCount(heap, objects) - 1; i >= 0; i--) {
        const int32 list = ObjAt<FrontPanelObj>(heap, root)->objects;
        if (i >= ListCount(heap, list)) continue;
        const int32 entry = ListEntry(heap, list, i);
        // Drawing may move the data space: its address is taken per entry.
        UHandle dsNow = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
        DrawListEntry(heap, entry, dsNow ? *dsNow : nullptr, list, kDrawNormal, showHidden, false);
    }
    return 0;
}

extern "C" int32 FPDCOODrawMethod(ObjHeap heap, int32 dco, const void *base, int32 word, int32) {
    const FPDCORec *d = ObjAt<FPDCORec>(heap, dco);
    const int32 ddo = d->ddo;
    if (!ddo || ObjHidden(heap, ddo)) return 0;
    // A display outside what is being drawn in a window draws nothing: its
    // value is neither fetched nor copied (an update that uncovers a strip
    // would otherwise read every controller's value). A display that shows
    // its hidden parts decides for itself.
    if (gCurWind && !OwnerShowsHidden(heap, ddo) && !ObjNeedsDraw(heap, ddo)) return 0;
    // The root hands down the data space's base: the controller's value is
    // its operand there.
    const void *value = base ? DCOOperandPtr(heap, dco, nullptr) : nullptr;
    // Execution threads may be writing the value: draw a copy read under
    // the controller's transfer lock.
    DCOValueSnapshot snapshot(heap, dco, value);
    if (value && !snapshot.Data()) {
        oInvalidate(heap, ddo, 0);
        return 0;
    }
    oDraw(heap, ddo, snapshot.Data(), word, kDrawNormal);
    return 0;
}

namespace {

// The data controller above object (its nearest owner of that class); 0 for
// none.
int32 EnclosingDCO(ObjHeap heap, int32 object) {
    for (int32 o = ObjAt(heap, object)->owner, depth = 0; o && depth < kObjMaxOwnerDepth; o = ObjAt(heap, o)->owner, depth++)
        if (ObjDpID(heap, o) == kClassFPDCO) return o;
    return 0;
}

}  // namespace

extern "C" int32 GrouperODrawMethod(ObjHeap heap, int32 grouper, const void *value, int32, int32 mode) {
    if (ObjHidden(heap, grouper)) return 0;
    ForVisiblePartsBackToFront(heap, grouper, [&](int32 part) {
        const DpID id = ObjDpID(heap, part);
        const uint32 group = DPDescriptor(id)->group;
        if (id == kClassFPDCO || id == kClassGrouper || group == kDPGroupCosmetic) {
            oDraw(heap, part, value, 0, mode);
        } else if (group == kDPGroupDDO) {
            // The value lies in the data space execution threads write: the
            // part draws a copy read under its controller's transfer lock.
            const void *live = oDataPtr(heap, ObjAt(heap, grouper)->owner, part, 0, nullptr);
            DCOValueSnapshot snapshot(heap, EnclosingDCO(heap, grouper), live,
                                      PanelTypeTD(heap, ObjAt<DDORec>(heap, part)->typeID));
            if (live && !snapshot.Data())
                oInvalidate(heap, part, 0);
            else
                oDraw(heap, part, snapshot.Data(), 0, mode);
        } else {
            DBAssert(kDBSource, __LINE__, "a grouper's part of a class it cannot hold");
            oDraw(heap, part, nullptr, 0, mode);
        }
    });
    return 0;
}

extern "C" int32 DDOODrawMethod(ObjHeap heap, int32 ddo, const void *, int32, int32 mode) {
    if (ObjHidden(heap, ddo) || !gDrawTabSel) return 0;
    if (ObjDpID(heap, ddo) == kClassDDO)
        ForVisiblePartsBackToFront(heap, ddo, [&](int32 part) { oDraw(heap, part, nullptr, 0, mode); });
    const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    if (ext && ext->installedTextObj == ddo) {
        bool frame = (ObjAt(heap, ddo)->flags & kFPObjFocusShown) != 0;
        if (!frame && ext->dialogID) {
            UHandle vi = ext->vi.get();
            frame = !vi || !(VIGetExecFlags(vi) & kVIExecEditMode);
        }
        if (frame) {
            DSelectNormPen(0, gBlackHint);
            const Point origin{0, 0};
            oDrawSelection(heap, ddo, &origin, 16);
        }
    }
    if (ObjAt(heap, ddo)->flags & kFPObjGreyed) {
        DColor veil = PanelColour(heap);
        if (veil == kDColorNone) veil = 0xFFFFFF;
        const Rect r = ObjBounds(heap, ddo);
        DGrayOutRect(&r, veil);
    }
    return 0;
}

extern "C" int32 StdClustODrawMethod(ObjHeap heap, int32 cluster, const void *value, int32 word, int32 mode) {
    const bool showHidden = OwnerShowsHidden(heap, cluster) != 0;
    if (!showHidden && !ObjNeedsDraw(heap, cluster)) return 0;
    ForVisiblePartsBackToFront(heap, cluster, [&](int32 part) {
        const int32 partID = ObjAt(heap, part)->partID;
        if (partID > 8000) {
            oDraw(heap, part, value, 0, mode);
        } else if (partID == kPartRangeIndicator) {
            const int16 state = int16(DDORngCheck(heap, cluster, value));
            oDraw(heap, part, &state, 0, kDrawNormal);
        } else {
            oDraw(heap, part, nullptr, 0, kDrawNormal);
        }
        if (partID != kPartContent) return;
        WClipSave saved{};
        if (!showHidden) {
            const Rect content = ObjBounds(heap, part);
            WLimitClip(&content, &saved);
        }
        const int32 objects = ObjAt<ClusterRec>(heap, cluster)->objects;
        for (int32 i = ListCount(heap, objects) - 1; i >= 0; i--) {
            const int32 list = ObjAt<ClusterRec>(heap, cluster)->objects;
            if (i >= ListCount(heap, list)) continue;
            const int32 element = ListEntry(heap, list, i);
            const void *data =
                value ? ClustEltDataPtr(heap, cluster, element, static_cast<UPtr>(const_cast<void *>(value)), nullptr)
                      : nullptr;
            DrawListEntry(heap, element, data, list, mode, showHidden, true);
        }
        if (!showHidden) WRestoreClip(&saved);
    });
    return DDOODrawMethod(heap, cluster, value, word, mode);
}

extern "C" int32 IndArrODrawMethod(ObjHeap heap, int32 array, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, array)) return 0;
    UHandle dataSpace = HeapToDS(reinterpret_cast<UHandle>(heap));
    ForVisiblePartsBackToFront(heap, array, [&](int32 part) {
        const FPObject *p = ObjAt(heap, part);
        const int32 partID = p->partID;
        if (partID == kPartRangeIndicator) {
            const int16 state = int16(DDORngCheck(heap, array, value));
            oDraw(heap, part, &state, 0, kDrawNormal);
        } else if (partID == kPartIndexDisplay) {
            const void *index = dataSpace ? IndexRecordEntry(heap, array, p->partOrd) : nullptr;
            oDraw(heap, part, index, 0, kDrawNormal);
        } else {
            oDraw(heap, part, nullptr, 0, kDrawNormal);
        }
        if (partID != kPartContent) return;
        const int32 element = ObjAt<ArrayRec>(heap, array)->element;
        if (element && !ObjHidden(heap, element)) DrawArrayCells(heap, array, value);
    });
    return DDOODrawMethod(heap, array, value, word, mode);
}

extern "C" void CheckDrawMode(ObjHeap heap, int32 *mode) {
    if ((*heap)->kind == kPanelHeapKind || *mode == kDrawPlain) {
        if (*mode != kDrawBlinkPhase && *mode != kDrawBlinkNormal && *mode != kDrawNormal && *mode != kDrawPlain)
            DBAssert(kDBSource, __LINE__, "invalid draw mode");
        return;
    }
    *mode = kDrawNormal;
}

extern "C" void DrawBlinkColors(uint32 *fg, uint32 *bg) { gPanelDrawServices.blinkColors(fg, bg); }

CtlMethodTable PanelDrawMethods(void) {
    static const DPMethodEntry kEntries[] = {
        DPEntry<kSlotDraw>(kClassFrontPanel, SupCODrawMethod),
        DPEntry<kSlotDraw>(kClassFPDCO, FPDCOODrawMethod),
        DPEntry<kSlotDraw>(kClassGrouper, GrouperODrawMethod),
        DPEntry<kSlotDraw>(kClassDDO, DDOODrawMethod),
        DPEntry<kSlotDraw>(kClassCluster, StdClustODrawMethod),
        DPEntry<kSlotDraw>(kClassArray, IndArrODrawMethod),
        DPEntry<kSlotDraw>(kClassCosmetic, CosmODrawMethod),
        DPEntry<kSlotDraw>(kClassMultiCosmetic, MultiCosmODrawMethod),
        DPEntry<kSlotDraw>(kClassBigMultiCosmetic, BigMultiCosmODrawMethod),
        DPEntry<kSlotDraw>(kClassLabel, LabelODrawMethod),
        DPEntry<kSlotDraw>(kClassSelLabel, LabelODrawMethod),
        DPEntry<kSlotDraw>(kClassMultiLabel, MultiLabelODrawMethod),
        DPEntry<kSlotDraw>(kClassBigMultiLabel, MultiLabelODrawMethod),
    };
    return CtlMethodTable{kEntries, int32(sizeof kEntries / sizeof kEntries[0])};
}
