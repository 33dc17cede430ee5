// Two records that are file images as well as in-memory structures: the VI
// record (the 'QBIN' resource of a VI file) and the root record of a panel
// heap or of the type heap. Declared here, below the engine, because the type
// heap reads both. Fields only; the managers that own them give them meaning.
#pragma once

#include <cstddef>

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/qbrect.h"

// A rectangle as stored: top, left, bottom, right.
struct StoredRect {
    be16 top;
    be16 left;
    be16 bottom;
    be16 right;
};
static_assert(sizeof(StoredRect) == 8 && alignof(StoredRect) == 1);

// A stored rectangle in memory, and back.
inline Rect FromStoredRect(const StoredRect &s) { return Rect{s.top, s.left, s.bottom, s.right}; }
inline StoredRect ToStoredRect(const Rect &r) { return StoredRect{r.top, r.left, r.bottom, r.right}; }

// The VI record, 452 big-endian bytes. Handles are 4-byte slots; the two
// words that hold records which are not handles (the run-time menu record and
// the VI server's call record) hold registry ids, never addresses. Words not
// named are stored and kept unchanged.
struct VIRecord {
    ube32 flags;
    beHandleSlot testSetLink;      // the next VI record of the set of VIs in memory
    beHandleSlot panelHeap;        // the front-panel object heap ('FPHP')
    be32 cleared12;
    beHandleSlot code;             // the compiled code block
    beHandleSlot dataSpace;
    beHandleSlot connTypeMap;
    beHandleSlot dsTypeMap;
    beHandleSlot description;
    beHandleSlot path;
    be32 rsrcID;
    ube32 unnamed44;
    be32 icon;                     // image id, 0 for none
    ube32 execFlags;
    ube32 keepHeap;
    be16 reserveCount;
    be16 cleared62;
    beHandleSlot callers;
    beHandleSlot subVIs;
    be32 cleared72;
    beHandleSlot datalogRec;
    beHandleSlot retrieveRec;
    be16 hiddenButtons;
    be16 windowKind;
    be16 priority;
    be16 kind;
    beHandleSlot printRec;
    ube32 version;
    ube32 unnamed100;
    be32 cleared104;
    ube32 rsrcFile;                // the open resource file's refnum
    be32 cleared112[3];
    uint8 name[256];               // Pascal string
    uint8 unnamed380[8];
    beHandleSlot helpPath;
    beHandleSlot helpTag;
    be32 typeRecIndex;             // index of the VI's record in the type heap's VI-record list
    ube32 loadFlags;
    be32 prefExecSystem;
    ube32 unnamed408;
    ube32 stateWord;
    ube32 curViRef;                // run time: the VI reference whose server operation runs on it
    beHandleSlot viRefs;
    ube32 rtMenuFlags;             // run-time menu kind (bits 0-1), start unlocked (bit 2), run-time state (16-31)
    beHandleSlot rtMenuPath;
    ube32 rtMenuInfoID;            // registry id of the run-time menu record
    beHandleSlot callers2;
    beHandleSlot customTitle;
    beHandleSlot cpct;
    ube32 serverCallID;            // registry id of the VI server's call record
};
static_assert(sizeof(VIRecord) == 452 && alignof(VIRecord) == 1);
static_assert(offsetof(VIRecord, code) == 16 && offsetof(VIRecord, rsrcID) == 40);
static_assert(offsetof(VIRecord, icon) == 48 && offsetof(VIRecord, reserveCount) == 60);
static_assert(offsetof(VIRecord, callers) == 64 && offsetof(VIRecord, datalogRec) == 76);
static_assert(offsetof(VIRecord, hiddenButtons) == 84 && offsetof(VIRecord, kind) == 90);
static_assert(offsetof(VIRecord, printRec) == 92 && offsetof(VIRecord, version) == 96);
static_assert(offsetof(VIRecord, rsrcFile) == 108 && offsetof(VIRecord, name) == 124);
static_assert(offsetof(VIRecord, helpPath) == 388 && offsetof(VIRecord, typeRecIndex) == 396);
static_assert(offsetof(VIRecord, loadFlags) == 400 && offsetof(VIRecord, prefExecSystem) == 404);
static_assert(offsetof(VIRecord, stateWord) == 412 && offsetof(VIRecord, viRefs) == 420);
static_assert(offsetof(VIRecord, rtMenuPath) == 428 && offsetof(VIRecord, rtMenuInfoID) == 432);
static_assert(offsetof(VIRecord, callers2) == 436 && offsetof(VIRecord, customTitle) == 440);
static_assert(offsetof(VIRecord, cpct) == 444 && offsetof(VIRecord, serverCallID) == 448);

constexpr int32 kVIRecordSize = int32(sizeof(VIRecord));

// The root record (class 126) of a panel heap, and of the type heap, whose
// two lists use words of the reserved block. 132 big-endian bytes; the two
// words that hold records which are not handles hold registry ids.
struct ObjHeapHdrExtension {
    be32 topObject;                // offset of the panel root
    beHandleSlot vi;               // the owning VI record
    be32 selection;                // offset of the List of selected objects
    be32 reserved12;
    be32 installedTextObj;
    beHandleSlot installedText;
    beHandleSlot stashedText;
    be32 showHiddenObj;
    beHandleSlot installedTextPath;
    be32 reserved36;
    beHandleSlot window;
    be32 reserved44;
    ube32 rsrcFile;                // the resource file the heap was loaded from
    be32 reserved52;
    StoredRect visRect;
    StoredRect docRect;
    be16 windowPos[2];             // top, left
    be32 dialogData;
    ube32 dialogID;                // registry id of the dialog record, 0 when none
    be16 panelStyle;
    be16 panelFlags;
    ube32 lockedDataID;            // registry id of the locked data, 0 when none
    beHandleSlot menuBar;
    be32 reserved96;
    be32 typeHeapVIs;              // type heap: offset of the List of VI type records
    be32 typeHeapTypes;            // type heap: the sorted descriptor List; a 'DTHP' image: the VI's type list
    be32 reserved108;
    be32 undoState;
    be32 blinkList;
    be32 backupHeap;
    be32 backupTable;
    be32 loadWord;
};
static_assert(sizeof(ObjHeapHdrExtension) == 132 && alignof(ObjHeapHdrExtension) == 1);
static_assert(offsetof(ObjHeapHdrExtension, window) == 40 && offsetof(ObjHeapHdrExtension, rsrcFile) == 48);
static_assert(offsetof(ObjHeapHdrExtension, visRect) == 56 && offsetof(ObjHeapHdrExtension, docRect) == 64);
static_assert(offsetof(ObjHeapHdrExtension, windowPos) == 72 && offsetof(ObjHeapHdrExtension, dialogID) == 80);
static_assert(offsetof(ObjHeapHdrExtension, panelStyle) == 84 && offsetof(ObjHeapHdrExtension, lockedDataID) == 88);
static_assert(offsetof(ObjHeapHdrExtension, menuBar) == 92 && offsetof(ObjHeapHdrExtension, typeHeapVIs) == 100);
static_assert(offsetof(ObjHeapHdrExtension, typeHeapTypes) == 104 && offsetof(ObjHeapHdrExtension, undoState) == 112);
static_assert(offsetof(ObjHeapHdrExtension, blinkList) == 116 && offsetof(ObjHeapHdrExtension, loadWord) == 128);

constexpr int32 kObjHeapHdrExtSize = int32(sizeof(ObjHeapHdrExtension));

// Class ids of heap objects shared between managers.
constexpr int32 kClassList = 7;
constexpr int32 kClassObjHeapHdrExt = 126;
