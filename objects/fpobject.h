// The records of a panel heap as they lie in the heap and in the VI file
// ('FPHP'): the common head of every front-panel object (FPObject) with the
// flag bits all classes share, the class records whose words name other
// objects (lists, controllers, data display objects, clusters, the panel
// root), the cosmetic records, the class words that several routines read,
// and the depth of an object path. The heap's root record is
// ObjHeapHdrExtension (types/storedrecords.h) and the panel root's record is
// FrontPanelObj (exec/panelrecords.h), both checked here against the head.
// Every panel-object routine and the layers above name their fields here.
#pragma once

#include <cstddef>

#include "exec/panelrecords.h"
#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/storedrecords.h"

// ---- The object head ----

// The head of every object of the groups 'COSM', 'DDO ' and 'FPSC'.
struct FPObject {
    ube32 flags;               // kFPObj... bits; the others belong to the classes
    be32 owner;                // the object this one is a part of; 0 for the panel root
    be16 partID;               // its role in its owner
    be16 partOrd;              // index among the owner's parts of that role
    be16 masterPart;           // partID of the sibling it follows on layout; 0 when free
    be16 attachment;           // how it follows that sibling
    StoredRect bounds;         // panel coordinates
    be32 parts;                // List of its parts in drawing order, 0 when none; a
                               // cosmetic's image reference instead
};
static_assert(sizeof(FPObject) == 28 && alignof(FPObject) == 1);
static_assert(offsetof(FPObject, owner) == 4 && offsetof(FPObject, partID) == 8);
static_assert(offsetof(FPObject, partOrd) == 10 && offsetof(FPObject, masterPart) == 12);
static_assert(offsetof(FPObject, attachment) == 14 && offsetof(FPObject, bounds) == 16);
static_assert(offsetof(FPObject, parts) == 24);

// Flag bits of the head's flags word that every class shares.
constexpr uint32 kFPObjIndicator = 0x1;        // an indicator (a cosmetic: not trackable)
constexpr uint32 kFPObjSolid = 0x2;            // can be redrawn in place
constexpr uint32 kFPObjOverlapped = 0x4;       // redrawn only through invalidation
constexpr uint32 kFPObjHidden = 0x8;
constexpr uint32 kFPObjSelected = 0x10;
constexpr uint32 kFPObjFocusShown = 0x40;      // keyboard-focus highlight shown
constexpr uint32 kFPObjGreyed = 0x80;          // disabled and greyed
constexpr uint32 kFPObjClipOnly = 0x100;       // may be adopted only into the clipboard VI
constexpr uint32 kFPObjDisabled = 0x200;
constexpr uint32 kFPObjDisabledAny = kFPObjGreyed | kFPObjDisabled;
constexpr uint32 kFPObjNoPopUp = 0x800;
constexpr uint32 kFPObjMoved = 0x1000;         // moved or resized since last invalidated
constexpr uint32 kFPObjNoTab = 0x2000;         // reached by hot key and click only
constexpr uint32 kFPObjAdopted = 0x8000;       // a controller made by adoption
constexpr uint32 kFPObjRedoOverlap = 0x80000;  // panel root: overlap to recompute;
                                               // multi-frame cosmetics, multi-labels:
                                               // reload the current frame or text

// ---- Lists ----

// A List object (class 7, CrossList 124): an int32 count, then count int32
// entries (object offsets), front to back.
struct ObjListRec {
    be32 count;
    be32 entries[1];           // count entries
};
constexpr int32 kObjListHeaderSize = 4;

// ---- Cosmetics ----

// A cosmetic (class 9) and the classes below it: the head, whose parts word
// holds the image reference, then its colours.
struct CosmeticRec {
    FPObject head;
    be32 fore;                 // kDColorNone: none
    be32 back;
};
static_assert(sizeof(CosmeticRec) == 36 && offsetof(CosmeticRec, fore) == 28);

// A label (class 10 and below): a cosmetic with its text record.
struct LabelRec {
    CosmeticRec cosm;
    beHandleSlot text;         // the text record, null when none
};
static_assert(sizeof(LabelRec) == 40 && offsetof(LabelRec, text) == 36);

// Multi-frame cosmetics (classes 11 and 12): the frame count and the frame
// on show, then the frames: one image reference each (MultiCosmetic), or a
// BigMultiFrame each (BigMultiCosmetic, and a ring's pictures part).
struct MultiCosmRec {
    CosmeticRec cosm;
    be16 count;
    be16 current;
};
static_assert(sizeof(MultiCosmRec) == 40);
struct BigMultiFrame {
    StoredRect bounds;
    be32 fore;
    be32 back;
    be32 image;                // an image reference
};
static_assert(sizeof(BigMultiFrame) == 20 && alignof(BigMultiFrame) == 1);

// The same words as byte offsets, for the routines that reach a stored
// object's words by offset (the loader, the bounds, the heap check).
constexpr int32 kCosmImageAt = int32(offsetof(FPObject, parts));
constexpr int32 kCosmForeAt = int32(offsetof(CosmeticRec, fore));
constexpr int32 kCosmBackAt = int32(offsetof(CosmeticRec, back));
constexpr int32 kLabelTextAt = int32(offsetof(LabelRec, text));
constexpr int32 kMultiCosmCountAt = int32(offsetof(MultiCosmRec, count));      // int16
constexpr int32 kMultiCosmCurrentAt = int32(offsetof(MultiCosmRec, current));  // int16
constexpr int32 kMultiCosmFramesAt = int32(sizeof(MultiCosmRec));
constexpr int32 kMultiFrameSize = 4;
constexpr int32 kBigFrameSize = int32(sizeof(BigMultiFrame));
constexpr int32 kBigFrameForeAt = int32(offsetof(BigMultiFrame, fore));
constexpr int32 kBigFrameBackAt = int32(offsetof(BigMultiFrame, back));
constexpr int32 kBigFrameImageAt = int32(offsetof(BigMultiFrame, image));

// A multi-label (class 13 and below): the item on show (int32), then its
// string list (a native handle; in a stored heap non-zero means one is
// stored).
constexpr int32 kMultiLabelCurrentAt = 40;
constexpr int32 kMultiLabelListAt = 44;

// ---- Data controllers ----

// A data controller (class 17): a smaller head of its own.
struct DCORec {
    ube32 flags;
    be32 owner;                // the panel root or a grouper
    be16 partID;
    be16 partOrd;
    be32 typeID;               // the control's data type
    be32 crossRefs;            // a front-panel controller of a standard VI: its
                               // CrossList; 0 when none
};
static_assert(sizeof(DCORec) == 20 && alignof(DCORec) == 1);
static_assert(offsetof(DCORec, owner) == 4 && offsetof(DCORec, typeID) == 12);

// A front-panel data controller (class 18).
struct FPDCORec {
    DCORec dco;
    be32 ddo;                  // the data display object it controls
    be32 dataOffset;           // its DS area in the VI's data space
    be32 tdOffset;             // the area's descriptor in the data-space type
    be16 initMark;             // -1 once its Init has run
    ube16 status;              // the display's status bits 0x03E0 when it was made
};
static_assert(sizeof(FPDCORec) == 36 && alignof(FPDCORec) == 1);
static_assert(offsetof(FPDCORec, ddo) == 20 && offsetof(FPDCORec, dataOffset) == 24);

// ---- Data display objects and aggregates ----

// The words every data display object (class 77 and below) adds to the head.
struct DDORec {
    FPObject head;
    beHandleSlot description;  // a long string; in a stored heap non-zero means one is stored
    ube32 status;
    be32 typeID;               // the control's data type
};
static_assert(sizeof(DDORec) == 40 && alignof(DDORec) == 1);
// The high half of a data display object's status word: its control
// number, which names it to its VI's range procedure (0 none). A copy is
// another control, which its VI's code does not know yet.
constexpr uint32 kDDOControlNumberMask = 0xFFFF0000u;
static_assert(offsetof(DDORec, description) == 28 && offsetof(DDORec, typeID) == 36);

// A Cluster (class 83), also the base of the panel root.
struct ClusterRec {
    DDORec ddo;
    be32 elements;             // List of its elements in cluster order
    be32 objects;              // List of the same elements, front to back
};
static_assert(sizeof(ClusterRec) == 48 && alignof(ClusterRec) == 1);
static_assert(offsetof(ClusterRec, elements) == 40 && offsetof(ClusterRec, objects) == 44);

// An Array (class 82) and a RefNum (class 85): the data display object
// inside them (the element display; the inner display) follows the DDO words.
// An Array then keeps the last visible row and column indexes (rows and
// columns shown minus 1), the row and column of the cell its element display
// stands in, and the data-space offset of its private data (the index record
// handle, then the default element).
struct ArrayRec {
    DDORec ddo;
    be32 element;
    be16 lastRow;
    be16 lastColumn;
    be16 row;
    be16 column;
    be32 privateData;
};
static_assert(offsetof(ArrayRec, element) == 40 && offsetof(ArrayRec, lastRow) == 44);
static_assert(offsetof(ArrayRec, row) == 48 && offsetof(ArrayRec, privateData) == 52);
// An Array's cells are framed: each one pixel larger than the element display.
constexpr uint32 kArrayCellsFramed = 0x40000;
struct RefNumRec {
    DDORec ddo;
    be32 inner;
};
static_assert(offsetof(RefNumRec, inner) == 40);

// A Ring (class 87): the data-space offset of its item-value table.
constexpr int32 kRingItemTableAt = 60;

// A Graph/Chart: its kind word (int16).
constexpr int32 kGraphKindAt = 98;

// ---- Data-space entries ----

// The value and type offsets of the entries the display classes keep in
// their VI's data space: the entry's data-space offset, then the offset of
// its descriptor in the data-space type; 0 while it has none. A numeric's
// limits and increment; a ring's item values (at kRingItemTableAt); an
// array's private data; a table's and a listbox's; a graph's private data,
// its second entry and a chart's history; a scale's record.
constexpr int32 kNumValueAt = 44, kNumTypeAt = 48;
constexpr int32 kRingItemTableTypeAt = kRingItemTableAt + 4;
constexpr int32 kArrayValueAt = int32(offsetof(ArrayRec, privateData)), kArrayTypeAt = kArrayValueAt + 4;
constexpr int32 kTableValueAt = 40, kTableTypeAt = 44;
// A Table: its font list (a handle: count, then that many live fonts), the
// cell its cell routines address (scratch, also the row and the column of
// the divider being dragged: kTableAllCells in one of them when the divider
// spans the table), the cell being edited, its cell editor (a label it
// owns, not in its parts list) and the divider part; its flags for shown
// column headers (a header row -1) and row headers (a header column -1).
constexpr int32 kTableFontsAt = 48;
constexpr int32 kTableCurRowAt = 52, kTableCurColumnAt = 56;
constexpr int32 kTableEditRowAt = 60, kTableEditColumnAt = 64, kTableEditorAt = 68;
constexpr int32 kTableDividerRowAt = kTableCurRowAt, kTableDividerColumnAt = kTableCurColumnAt, kTableDividerAt = 72;
constexpr int32 kTableObjectBytes = 76;
constexpr int32 kTableAllCells = -2;
constexpr uint32 kTableColumnHeaders = 0x40000;
constexpr uint32 kTableRowHeaders = 0x80000;
constexpr int32 kListboxValueAt = 40, kListboxTypeAt = 44;
constexpr int32 kGraphValueAt = 44, kGraphTypeAt = 48;
constexpr int32 kGraphThirdValueAt = 52, kGraphThirdTypeAt = 56;
constexpr int32 kGraphSecondTypeAt = 68, kGraphSecondValueAt = 76;
constexpr int32 kScaleValueAt = 28, kScaleTypeAt = 32;
// The built-in descriptor (gTDTable index) of a ring's item-value entry,
// whose first word is the native handle of the 1-D uint32 table.
constexpr int32 kRingEntryType = 99;
// An array's private data holds its default element after a 12-byte head
// (the index record's handle and two more), aligned as the element.
constexpr int32 kArrayEntryHeadBytes = 12;

// ---- The panel root ----

// The panel root (class 76, "Front Panel") is a Cluster with the panel's
// words after it: FrontPanelObj, whose head and cluster words must lie as
// above.
using SupCRec = FrontPanelObj;
static_assert(sizeof(FrontPanelObj) == 76);
static_assert(offsetof(FrontPanelObj, flags) == offsetof(FPObject, flags));
static_assert(offsetof(FrontPanelObj, owner) == offsetof(FPObject, owner));
static_assert(offsetof(FrontPanelObj, parts) == offsetof(FPObject, parts));
static_assert(offsetof(FrontPanelObj, description) == offsetof(DDORec, description));
static_assert(offsetof(FrontPanelObj, elements) == offsetof(ClusterRec, elements));
static_assert(offsetof(FrontPanelObj, objects) == offsetof(ClusterRec, objects));

// The number of hot-key slots of the panel root's hot-key List.
constexpr int32 kHotKeySlots = 55;

// ---- Object paths ----

// The path buffer holds kObjPathBufSegs segments; a new path must start
// before segment kObjPathStartLimit, so one path has at most kObjPathMaxSegs
// segments, its end-of-path segment included. A path names each owner from
// the panel root down: an object with d owners above it needs d + 2
// segments, so a stored panel whose owners nest deeper than
// kObjMaxOwnerDepth is refused when it loads.
constexpr int32 kObjPathBufSegs = 250;
constexpr int32 kObjPathStartLimit = 240;
constexpr int32 kObjPathMaxSegs = kObjPathBufSegs - kObjPathStartLimit;
constexpr int32 kObjMaxOwnerDepth = kObjPathMaxSegs - 2;

// ---- Access ----

// The object's bytes at its offset, read afresh from the heap handle; never
// kept across a call that may allocate in the heap.
template <typename T = FPObject>
inline T *ObjAt(ObjHeap heap, int32 object) {
    return reinterpret_cast<T *>(reinterpret_cast<uint8 *>(*heap) + object);
}

// The field of type T at byte offset at of the object, read afresh.
template <typename T>
inline T &ObjField(ObjHeap heap, int32 object, int32 at) {
    return *ObjAt<T>(heap, object + at);
}

// The object's bounds, and setting them.
inline Rect ObjBounds(ObjHeap heap, int32 object) { return FromStoredRect(ObjAt(heap, object)->bounds); }
inline void SetObjBounds(ObjHeap heap, int32 object, const Rect &r) { ObjAt(heap, object)->bounds = ToStoredRect(r); }

// Sets flag bits of the object's flags word.
inline void SetObjFlag(ObjHeap heap, int32 object, uint32 flag) {
    ObjAt(heap, object)->flags = ObjAt(heap, object)->flags | flag;
}

// Whether the object is hidden (flag kFPObjHidden).
inline bool ObjHidden(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjHidden) != 0; }

// The count of a List (0 for list 0) and its entry i, read afresh each time
// (the heap may move between reads).
inline int32 ListCount(ObjHeap heap, int32 list) { return list ? int32(ObjAt<ObjListRec>(heap, list)->count) : 0; }
inline int32 ListEntry(ObjHeap heap, int32 list, int32 i) { return ObjAt<ObjListRec>(heap, list)->entries[i]; }

// ---- Words that move, re-size and the drawing code share ----

// Numerics (class 80 and below): the display format code (int16), the
// first word after the data display words.
constexpr int32 kNumFmtCodeAt = int32(sizeof(DDORec));
// Slides and knobs (class 88 and below): the saved background image (an
// image id, 0 none); flag kSlideBackgroundStale (objects/overlap.h) marks it
// out of date; the index of the active thumb (int32). A knob's needle length
// in pixels (int32) follows the slide's words.
constexpr int32 kSlideImageAt = 52;
constexpr int32 kSlideActiveThumbAt = 56;
constexpr int32 kKnobNeedleAt = 60;
// A Graph/Chart: the saved plot image (an image id, 0 none), and the flag
// that marks it out of date.
constexpr int32 kGraphImageAt = 60;
constexpr uint32 kGraphPlotImageStale = 0x100000;
// Fill styles of a slide's fill part (part 31): the bits of its flags word
// that choose the style; the hidden flag (8) means no fill.
constexpr uint32 kFillStyleMask = 0xC00000;
constexpr uint32 kFillStyle2 = 0x400000;
constexpr uint32 kFillStyle3 = 0x800000;
constexpr uint32 kFillStyle4 = 0xC00000;
constexpr int32 kFillStyleNone = 5;
// A slide whose fills are drawn as liquid in a tank.
constexpr uint32 kSlideTankFills = 0x800000;
// A Picture: its cached image (an image id, 0 none).
constexpr int32 kPictImageAt = 40;
// A Scale: the bytes of its private data (the scale record, at the
// data-space offset kScaleValueAt) that the panel layers read: the nine
// float64 fields, then the int16 pixel geometry. The rectangle its ticks and
// labels cover. Flags: a round scale; a horizontal linear scale (else
// vertical).
constexpr int32 kScaleDataReadSize = 82;
constexpr int32 kScaleLabelBoundsAt = 36;
constexpr uint32 kScaleRound = 0x10000;
constexpr uint32 kScaleHorizontal = 0x200000;
// A Listbox: its text part (a Label laid over the list, not in the parts
// list), the row height and the number of visible rows (int16 each).
constexpr int32 kListboxTextPartAt = 48;
constexpr int32 kListboxRowHeightAt = 56;
constexpr int32 kListboxNumRowsAt = 58;
// A BigMultiLabel: the int16 count of its line records, then the records,
// each a StoredRect followed by two colours.
constexpr int32 kBigMultiLabelCountAt = 48;
constexpr int32 kBigMultiLabelLinesAt = 50;
constexpr int32 kBigMultiLabelLineSize = 16;
// Labels: the width, and the height, follow the text.
constexpr uint32 kLabelWidthFollowsText = 0x20000;
constexpr uint32 kLabelHeightFollowsText = 0x40000;
// Big multi-frame cosmetics: a move shifts only the frame on show
// (kBigMultiCosmMoveCurrent); a re-size changes only that frame
// (kBigMultiCosmSizeCurrent).
constexpr uint32 kBigMultiCosmMoveCurrent = 0x10000;
constexpr uint32 kBigMultiCosmSizeCurrent = 0x20000;

// The number of records of entrySize bytes a counted list at countAt (an
// int16 count, the records from firstAt) holds, cut to what lies inside the
// object; 0 for a negative count.
inline int32 ObjRecordCount(ObjHeap heap, int32 object, int32 countAt, int32 firstAt, int32 entrySize) {
    const int32 size = GetObjSize(heap, object);
    if (size < countAt + 2) return 0;
    const int32 n = *reinterpret_cast<const be16 *>(reinterpret_cast<const uint8 *>(*heap) + object + countAt);
    if (n <= 0 || size < firstAt) return 0;
    return n < (size - firstAt) / entrySize ? n : (size - firstAt) / entrySize;
}
