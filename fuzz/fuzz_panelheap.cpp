// Fuzz target of stored panels: VI images whose panel resources ('FPHP' and
// 'LIfp' with the pieces of the panel's objects) come from the input, loaded
// with their panels through the class registry (fuzz/fuzzviload.h). A panel
// that loads passes the check of a stored panel again and is walked: every
// object's class, ancestry, bounds and printable name, its parts found by id
// and index, its ownership, and the path from the panel root down to it,
// written into the path buffer; then the panel's overlap and every
// object's invalidation in each scope, before the VI is closed and purged.
// The panels' images load from the input's 'DSIM' and 'PICC' resources
// against three built-in graphics of the target's own, and each loaded image
// word is copied and given back. Each loaded panel then draws from its root
// into the recording drawable, and every data controller of the panel is
// sent its own value through UpdateDCODisplay (the panel kept up to date
// while closed, so through the closed window); its objects are clicked,
// tracked through a press, two moves and a release (scripted track events)
// and typed into, and run through the panel root's edit walks (re-sizing,
// password blanking, each control selected and its range cut and copied);
// each control (a bounded number, but every graph) is copied into the
// clipboard VI and pasted back, its data laid out and reallocated from its
// source, and each array's selected range is cut through it;
// then every property index of every control is read with
// the type of each property cluster's element at that index (graphs also
// with the types of chart histories), and each read taken is followed by a
// write of a value made from the input's bytes (counted from its end) or of
// the value read. Last, every built-in graphic
// draws into the recording drawable with a style word, a rectangle (one
// pixel wide or high, empty, or 16000 wide) and a depth taken from the
// input's last bytes. Seeds are VI files made by qbvi from the
// panel tests' texts. Built with libFuzzer under clang, replayed over
// the corpus by fuzz_replay.cpp.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/drawglobals.h"
#include "controls/displayval.h"
#include "controls/ownership.h"
#include "controls/picc.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "fuzz/fuzztrack.h"
#include "fuzz/fuzzviload.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphics/region.h"
#include "graphs/graphservices.h"
#include "objects/actionrec.h"
#include "objects/clipboard.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/drag.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"
#include "objects/selection.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/wtrack.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

namespace {

std::vector<int32> gObjects;

void Collect(ObjHeap, int32 offset, int32) { gObjects.push_back(offset); }

void Fail(const char *what, int32 object) {
    fprintf(stderr, "a loaded panel: %s (object %d)\n", what, int(object));
    abort();
}

// The index of part in its owner's parts list; 0 when it is not listed or
// the owner keeps no parts list (a data controller).
int32 PartIndex(ObjHeap heap, int32 owner, int32 part) {
    const uint32 group = DPDescriptor(ObjDpID(heap, owner))->group;
    if (group != kDPGroupDDO && group != kDPGroupPanel) return 0;
    const int32 list = ObjAt(heap, owner)->parts;
    if (!list) return 0;
    const ObjListRec *l = ObjAt<ObjListRec>(heap, list);
    for (int32 i = 0; i < l->count; i++)
        if (l->entries[i] == part) return i;
    return 0;
}

// Writes the path from the panel root down to object: every level the
// check let through must fit.
void WritePath(ObjHeap heap, int32 top, int32 object) {
    int32 chain[kObjMaxOwnerDepth + 1];
    int32 n = 0;
    for (int32 at = object; at != top; at = ObjAt(heap, at)->owner) {
        if (n > kObjMaxOwnerDepth) Fail("owners deeper than a path", object);
        chain[n++] = at;
    }
    PathSeg *saved = GetPathSeg();
    PathSeg *seg = gLastPathSeg;
    int32 owner = top;
    for (int32 k = n - 1; k >= 0 && seg; k--) {
        seg = PutPathSeg(seg, owner, DPDescriptor(ObjDpID(heap, owner))->group, kPathPart,
                         PartIndex(heap, owner, chain[k]));
        owner = chain[k];
    }
    if (seg) seg = PutPathSeg(seg, object, DPDescriptor(ObjDpID(heap, object))->group, kPathSelf, 0);
    gLastPathSeg = saved;
    if (!seg) Fail("a path the buffer cannot hold", object);
}

// Overlap and invalidation: the panel's overlap computed twice (the second
// time over the idle region of the first), then every object that has an
// Invalidate method (Lists through their holders) invalidated in each scope, with a stand-in window (in
// place of the panel's own, if open) whose invalidations go nowhere.
void OverlapAndInvalidate(ObjHeap heap, int32 top) {
    DInitRegions();
    ObjAt(heap, top)->flags = ObjAt(heap, top)->flags | kFPObjRedoOverlap;
    (void)GetSupCIdleRgn(heap, top);
    ObjAt(heap, top)->flags = ObjAt(heap, top)->flags | kFPObjRedoOverlap;
    (void)GetSupCIdleRgn(heap, top);
    UHandle window = AZNewHClr(4);
    if (!window) return;
    UHandle open = PanelHdrExt(reinterpret_cast<UHandle>(heap))->window.get();
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = window;
    OverlapHooks hooks{};
    hooks.invalRect = [](WindHandle, const Rect *) {};
    const OverlapHooks saved = OverlapSetHooks(hooks);
    for (int32 object : gObjects) {
        if (DPSlotHolds(ObjDpID(heap, object), kSlotInvalidate) != kDPRoleMethod) continue;
        // A List is invalidated through the object that holds it, whose
        // lists the load checked; a List no object holds is never reached.
        if (DPDescriptor(ObjDpID(heap, object))->group == kDPGroupList) continue;
        for (int32 scope = 0; scope <= 2; scope++) oInvalidate(heap, object, scope);
    }
    OverlapRestoreHooks(saved);
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = open;
    AZDisposeHandle(window);
}

// ---- Images ----

// The built-in graphics 9, 10 and 11: without data, with data stored in
// every file, with data stored only in files of version 0. Their stored
// data must be what the load let through.
int32 FuzzPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    const int32 kind = int32(storage[0]);
    if (message == kPiccHasData) p->result = kind == 1 || (kind == 2 && p->version == 0);
    if (message == kPiccLoadData && (!p->data || AZGetHandleSize(p->data) != kStoredPiccSize))
        Fail("'PICC' data not of 12 bytes", 0);
    return 0;
}

void SetUpImages() {
    if (!gImageTable) IInit(64);
    gFPPICCTable = AZNewHandle(3 * 4);
    for (int32 i = 0; i < 3; i++) {
        ImageID id = 0;
        FuzzRequire(ICreatePicc(FuzzPicc, i, &id), "a built-in graphic");
        reinterpret_cast<int32 *>(*gFPPICCTable)[i] = id;
    }
}

// A cosmetic's loaded image word is a sound in-memory word: it copies and
// gives the copy back.
void WalkImage(ObjHeap heap, int32 object) {
    int32 word = ObjAt(heap, object)->parts;
    if (!word) return;
    if (ImageRefHigh(word) == 0) Fail("a bare image id", object);
    if (QBCopyImage(&word) == mgNoErr) QBDisposeImage(word);
}

// ---- Drawing and value display ----

// The root of a panel with a data space draws the whole panel into the
// recording drawable; then every data controller shows its own value, read
// from the VI's data space.
void DrawAndDisplay(ObjHeap heap, int32 top) {
    // Only a panel whose VI shows a data space is drawn.
    if (!HeapToDS(reinterpret_cast<UHandle>(heap))) return;
    WindHandle closed = DisplayClosedWindow();
    if (!closed) return;
    UHandle open = PanelHdrExt(reinterpret_cast<UHandle>(heap))->window.get();
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = nullptr;
    const uint32 flags = ObjAt(heap, top)->flags;
    {
        WPortSave port{};
        WSetup(closed, &port);
        {
            DrawRecorder rec;
            oDraw(heap, top, nullptr, 0, 4);
        }
        WRestore(&port);
    }
    ObjAt(heap, top)->flags = flags | kFPRootKeepUpToDate;
    const int32 elements = ObjAt<FrontPanelObj>(heap, top)->elements;
    for (int32 i = 0; elements && i < ObjAt<ObjListRec>(heap, elements)->count; i++) {
        const int32 dco = ObjAt<ObjListRec>(heap, elements)->entries[i];
        if (ObjDpID(heap, dco) != kClassFPDCO) continue;
        const void *value = DCOOperandPtr(heap, dco, nullptr);
        if (!value) continue;
        DrawRecorder rec;
        (void)UpdateDCODisplay(heap, dco, nullptr, value);
    }
    ObjAt(heap, top)->flags = ObjAt(heap, top)->flags & ~kFPRootKeepUpToDate;
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = open;
}

// ---- Operated ----

WEvent MouseAt(int32 what, int32 v, int32 h) { return FuzzMouseAt(what, v, h, kWModButton1); }
int32 KeyTo(ObjHeap heap, int16 vkey, int32 ch, uint32 modifiers = 0) {
    WEvent e{};
    e.what = weKey;
    e.ch = ch;
    e.vkey = WEventVKeyWord(vkey);
    e.modifiers = modifiers;
    return DoKey(&e, heap);
}

// A press on the middle of the object, two moves (to its top-left corner
// and its bottom-right pixel) and a release, as the tracking loop hands them
// to the transaction of a hit that the mouse tracks: the same steps DoTrack
// takes, with the events scripted.
void TrackScripted(ObjHeap heap, int32 object) {
    const StoredRect b = ObjAt(heap, object)->bounds;
    const int32 v = (b.top + b.bottom) / 2, h = (b.left + b.right) / 2;
    const int32 root = PanelRoot(heap);
    if (!root) return;
    PathSeg *saved = GetPathSeg();
    PathSeg *path = gLastPathSeg;
    if (!path || path == saved) {
        gLastPathSeg = saved;
        return;
    }
    PanelEvent ev{kPanelClick, Point{int16(v), int16(h)}, int32(kWModButton1)};
    ActionRec rec;
    rec.where = ev.where;
    if (oMouse(heap, root, &ev, path, &rec) == kTrackMouse && rec.trackObj) {
        const int32 steps[4][3] = {{weMouseDown, v, h},
                                   {weMouseMove, b.top, b.left},
                                   {weMouseMove, b.bottom - 1, b.right - 1},
                                   {weMouseUp, v, h}};
        for (const auto &step : steps) {
            rec.event = MouseAt(step[0], step[1], step[2]);
            const int32 reply = DoTransaction(heap, path, kActTrack, &rec);
            if (!(reply & kReplyHandled)) break;
        }
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        GetSetCurrentTrackState(0, nullptr, 1);
    }
    gLastPathSeg = saved;
}

// The panel root's action down the path that ends at it.
int32 RootAction(ObjHeap heap, int32 top, int32 action, ActionRec *rec) {
    PathSeg *saved = GetPathSeg();
    PathSeg *start = gLastPathSeg;
    PutPathSeg(gLastPathSeg, top, kDPGroupPanel, kPathSelf, 0);
    const int32 reply = DoTransaction(heap, start, action, rec);
    gLastPathSeg = saved;
    return reply;
}

// The edit walks of the panel root: re-sizing after a text change and
// password blanking over the whole panel, then with each control selected
// in turn the re-sizing of the selection and the cut and copy of its
// selected range.
void Edit(ObjHeap heap, int32 top) {
    for (int32 action : {int32(kActEditResize), int32(kActEdit60)}) {
        ActionRec rec{};
        RootAction(heap, top, action, &rec);
    }
    for (int32 object : gObjects) {
        if (DPDescriptor(ObjDpID(heap, object))->group != kDPGroupDDO) continue;
        if (AppendToSelection(heap, object)) continue;
        ActionRec rec{};
        rec.edit.context = 0x40;
        RootAction(heap, top, kActEdit32, &rec);
        for (int32 action : {int32(kActEdit25), int32(kActEdit24)}) {
            ActionRec cut{};
            RootAction(heap, top, action, &cut);
        }
        EmptySelection(heap);
    }
}

// The most controls of one panel that go through the clipboard: each copy
// and paste walks the whole panel, so a panel of many controls is cut short.
constexpr int32 kClipboardControlsMax = 16;

// Each control in turn (up to the limit, every graph past it) copied into
// the clipboard VI and pasted back onto its panel as a drop of the clipboard's selection; an
// array then has its selected range cut through the clipboard. The
// clipboard is emptied afterwards, so that every input starts from the same.
void Clipboard(ObjHeap heap, int32 top) {
    ObjHeap clip = gClipVI ? reinterpret_cast<ObjHeap>(VIGetPanelHeap(gClipVI)) : nullptr;
    if (!clip || clip == heap || !PanelRoot(clip)) return;
    const std::vector<int32> objects = gObjects;
    int32 controls = 0;
    for (int32 object : objects) {
        if (DPDescriptor(ObjDpID(heap, object))->group != kDPGroupDDO) continue;
        // Every graph goes through, past the limit too: its copy and the
        // reallocation of its private data, history and intensity record.
        if (controls >= kClipboardControlsMax && ObjDpID(heap, object) != kClassGraph) continue;
        controls++;
        if (AppendToSelection(heap, object)) continue;
        (void)CopySelection(heap, kClipCopy);
        EmptySelection(heap);
        const int32 copied = PanelExt(clip)->selection;
        if (gClipboardKind != kClipEmpty && ListCount(clip, copied)) {
            ActionRec rec{};
            rec.drop.acceptor = top;
            rec.drop.dropFlags = kDropIntoTarget;
            FDInitInternal(clip, copied, 0, &rec.drop.drag);
            rec.drag = rec.drop.drag;
            RootAction(heap, top, kActDrop, &rec);
            EmptySelection(heap);
        }
        if (ObjDpID(heap, object) == kClassArray && !AppendToSelection(heap, object)) {
            (void)CopySelection(heap, kClipCutData);
            EmptySelection(heap);
        }
    }
    gClipboardKind = kClipText;  // rebuilds the clipboard panel whatever it holds
    EmptyClipVI();
}

// Cursor queries and clicks over every object, then keys to every control
// that takes the focus; the edit left installed is ended. As for the value
// display, only a panel whose VI shows a data space is operated, kept up to
// date through the closed window, into the recording drawable.
void Operate(ObjHeap heap, int32 top) {
    WindHandle closed = DisplayClosedWindow();
    if (!HeapToDS(reinterpret_cast<UHandle>(heap)) || !closed) return;
    // The window's event procedure runs with its window as the port.
    WPortSave port{};
    WSetup(closed, &port);
    UHandle open = PanelHdrExt(reinterpret_cast<UHandle>(heap))->window.get();
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = nullptr;
    const uint32 flags = ObjAt(heap, top)->flags;
    ObjAt(heap, top)->flags = flags | kFPRootKeepUpToDate;
    DrawRecorder rec;
    const FuzzTrackScope tracking;
    for (int32 object : gObjects) {
        const uint32 group = DPDescriptor(ObjDpID(heap, object))->group;
        if (group != kDPGroupCosmetic && group != kDPGroupDDO && group != kDPGroupDCO) continue;
        const StoredRect b = ObjAt(heap, object)->bounds;
        const int32 points[2][2] = {{(b.top + b.bottom) / 2, (b.left + b.right) / 2}, {b.top, b.left}};
        for (const auto &p : points) {
            for (int32 what : {int32(weMouseMove), int32(weMouseDown), int32(wePopupClick)}) {
                WEvent e = MouseAt(what, p[0], p[1]);
                if (DoMouse(&e, heap) != &e) Fail("DoMouse answered another event", object);
            }
        }
    }
    EmptyText(heap);
    for (int32 object : gObjects)
        if (DPDescriptor(ObjDpID(heap, object))->group == kDPGroupDDO) TrackScripted(heap, object);
    EmptyText(heap);
    const int32 controls = ListCount(heap, ObjAt<FrontPanelObj>(heap, top)->elements);
    for (int32 i = 0; i <= controls; i++) {
        KeyTo(heap, vkAscii, '\t');
        if (!PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedTextObj) continue;
        for (int32 ch : {int32('1'), int32('.'), int32('e'), int32('-'), int32('x'), int32(' '), int32(10)}) KeyTo(heap, vkAscii, ch);
        for (int16 vkey : {vkLeft, vkRight, vkUp, vkDown, vkHome, vkEnd, vkDelete}) KeyTo(heap, vkey, 0);
        KeyTo(heap, vkAscii, 8);
        KeyTo(heap, vkAscii, 127);
        for (int16 vkey : {vkCopy, vkCut, vkPaste, vkEnter}) KeyTo(heap, vkey, 0);
    }
    KeyTo(heap, vkAscii, '\t', kWModShift);
    EmptyText(heap);
    if (PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedTextObj) Fail("a text edit left installed", top);
    Edit(heap, top);
    Clipboard(heap, top);
    WRestore(&port);
    ObjAt(heap, top)->flags = ObjAt(heap, top)->flags & ~kFPRootKeepUpToDate;
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = open;
}

// ---- Properties ----

// The property clusters of every class, common first.
constexpr int32 kPropertyClusters[] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 63, 64, 65, 67, 68, 77, 79, 97};

// The element descriptors of a cluster in the order of its indices: each
// element, and for a cluster element its own elements after it.
void PreOrder(ConstTDPtr cluster, std::vector<ConstTDPtr> *out) {
    ConstTDPtr td = SkipTypeDefPtr(cluster);
    if (!td || TDTypeCode(td) != tdCluster) return;
    for (int32 i = 0; i < TDReadI16(td, 4); i++) {
        ConstTDPtr e = NthTDPtr(td, i);
        out->push_back(e);
        if (TDTypeCode(SkipTypeDefPtr(e)) == tdCluster) PreOrder(e, out);
    }
}

// The values the property loop writes come from the input: its bytes before
// the last 9 (the built-ins'), taken from the end backwards so that bytes
// appended to a VI file are met first, and round again when they run out.
struct ValueBytes {
    const uint8_t *data = nullptr;
    size_t size = 0, at = 0;
    void Start(const uint8_t *input, size_t n) {
        data = input;
        size = n > 9 ? n - 9 : 0;
        at = 0;
    }
    // Each walk of a panel takes the same values: a load is repeated to
    // tell a leak from state made once.
    void Rewind() { at = 0; }
    uint8_t Next() {
        if (!size) return 0;
        const uint8_t b = data[size - 1 - at];
        at = (at + 1) % size;
        return b;
    }
};
ValueBytes gValues;

// The most array elements of one value made from the input: enough for
// histories longer than a chart's ring and colour tables past 256 entries.
constexpr int64 kValueElementsMax = 4096;

// An element count from one input byte: mostly 0..15, and from 0xF0 on
// counts of 1..1501 (a table past 256 entries, a history past the ring).
int32 CountFromInput() {
    const uint8_t b = gValues.Next();
    return b < 0xF0 ? b & 15 : (b & 15) * 100 + 1;
}

void PutFlatBE32(std::vector<uint8> *out, int32 v) {
    for (int32 shift : {24, 16, 8, 0}) out->push_back(uint8(uint32(v) >> shift));
}

// Appends the flattened form of a value of td made from the input: numbers
// and Booleans byte by byte, strings and arrays with counts from the input
// (within *budget elements), clusters member by member. Returns: false for a
// type it does not make (paths, refnums, and the like).
bool FlatValueFromInput(ConstTDPtr td, std::vector<uint8> *out, int64 *budget) {
    td = SkipTypeDefPtr(td);
    if (!td) return false;
    const uint8 code = TDTypeCode(td);
    if ((code >= tdInt8 && code <= tdFloat64) || code == tdBoolean) {
        for (int32 i = 0; i < DataSize(td); i++) out->push_back(gValues.Next());
        return true;
    }
    if (code == tdString) {
        const int32 n = CountFromInput();
        PutFlatBE32(out, n);
        for (int32 i = 0; i < n; i++) out->push_back(gValues.Next());
        return true;
    }
    if (code == tdArray) {
        int64 total = 1;
        for (int32 d = 0; d < ArrayDims(td); d++) {
            int32 n = CountFromInput();
            if (total * n > *budget) n = 0;
            total *= n;
            PutFlatBE32(out, n);
        }
        *budget -= total;
        for (int64 i = 0; i < total; i++)
            if (!FlatValueFromInput(ArrayElement(td), out, budget)) return false;
        return true;
    }
    if (code == tdCluster) {
        for (int32 i = 0; i < TDReadI16(td, 4); i++)
            if (!FlatValueFromInput(NthTDPtr(td, i), out, budget)) return false;
        return true;
    }
    return false;
}

// Replaces the value at data (of the descriptor in map) with one made from
// the input. Returns: false when none can be made (the value then is its
// type's default or as it was).
bool ValueFromInput(UHandle map, UPtr data) {
    std::vector<uint8> flat;
    int64 budget = kValueElementsMax;
    if (!FlatValueFromInput(*map, &flat, &budget)) return false;
    UHandle h = nullptr;
    if (flat.empty() || AZPtrToHand(flat.data(), &h, int32(flat.size())) != mgNoErr) return false;
    DeflateData(*map, data, data + DataSize(*map));
    bool made = InflateDefData(*map, data) == mgNoErr;
    if (made) made = UnFlatten(h, 0, *map, data, int32(flat.size()), 0) <= int32(flat.size());
    AZDisposeHandle(h);
    return made;
}

// One property access with a value of the descriptor: read, and when the
// read was taken, a write: of a value made from the input (three times in
// four, when the input makes one), else of the value read.
void ReadAndWrite(ObjHeap heap, int32 object, ConstTDPtr td, int32 index) {
    const int32 size = TDSize(td);
    UHandle map = DSNewHandle(size);
    if (!map) return;
    std::memcpy(*map, td, size_t(size));
    std::vector<uint8> data(size_t(DataSize(td)) + 8, 0);
    if (InflateDefData(*map, data.data()) == mgNoErr) {
        MgErr err = mgNoErr;
        DoDDOAttrCall(heap, object, map, 0, 1, 1, index, data.data(), &err);
        if (err == mgNoErr) {
            if (gValues.Next() & 3) (void)ValueFromInput(map, data.data());
            DoDDOAttrCall(heap, object, map, 0, 0, 1, index, data.data(), &err);
        }
    }
    DeflateData(*map, data.data(), data.data() + DataSize(*map));
    DSDisposeHandle(map);
}

// The value types of chart histories, tried at every index of a graph as
// well: a chart takes its history in its own type only.
constexpr auto kHistoryOfPoints = QB_TD_NOTATION("[]dbl");
constexpr auto kHistoryOfRows = QB_TD_NOTATION("[,]dbl");
constexpr auto kHistoryOfBytes = QB_TD_NOTATION("[]u8");
constexpr ConstTDPtr kHistoryTypes[] = {kHistoryOfPoints.bytes, kHistoryOfRows.bytes, kHistoryOfBytes.bytes};

// Every control's property indices, through the closed window, each with
// the type of every property cluster's element at that index (a control
// refuses the types of other classes' properties) and, on graphs, the
// history types, and an index past every cluster.
void Properties(ObjHeap heap) {
    if (!HeapToDS(reinterpret_cast<UHandle>(heap)) || !DisplayClosedWindow()) return;
    gValues.Rewind();
    std::vector<std::vector<ConstTDPtr>> clusters;
    for (int32 n : kPropertyClusters) {
        clusters.emplace_back();
        PreOrder(gTDTable[n], &clusters.back());
    }
    const int32 common = int32(clusters[0].size());
    size_t most = 0;
    for (const auto &c : clusters) most = std::max(most, c.size());
    UHandle open = PanelHdrExt(reinterpret_cast<UHandle>(heap))->window.get();
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = nullptr;
    DrawRecorder rec;
    for (int32 object : gObjects) {
        if (DPDescriptor(ObjDpID(heap, object))->group != kDPGroupDDO) continue;
        for (size_t c = 0; c < clusters.size(); c++)
            for (size_t k = 0; k < clusters[c].size(); k++)
                ReadAndWrite(heap, object, clusters[c][k], (c ? common : 0) + int32(k));
        if (ObjDpID(heap, object) == kClassGraph)
            for (ConstTDPtr td : kHistoryTypes)
                for (size_t k = 0; k <= most; k++) ReadAndWrite(heap, object, td, common + int32(k));
        ReadAndWrite(heap, object, clusters[0][0], 100000);
    }
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = open;
}

// Walks a loaded panel: what the check let through must be safe to use.
void WalkPanel(UHandle vi) {
    UHandle panel = VIGetPanelHeap(vi);
    if (!panel) return;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (CheckPanelHeap(heap) != mgNoErr) Fail("the check refuses what it let load", 0);
    gObjects.clear();
    BroadcastCall(heap, Collect);
    const int32 top = PanelHdrExt(panel)->topObject;
    for (int32 object : gObjects) {
        const DpID id = ObjDpID(heap, object);
        if (!DPClassName(id) || !ObjClassLoadable(id)) Fail("a class a panel cannot hold", object);
        (void)InheritsFrom(heap, object, kClassDDO);
        const uint32 group = DPDescriptor(id)->group;
        if (group == kDPGroupCosmetic && DPSlotHolds(id, kSlotGetRect) == kDPRoleMethod) {
            Rect r{};
            (void)oGetRect(heap, object, &r, 0);
        }
        // Every object's rectangles of the four kinds.
        if (DPSlotHolds(id, kSlotGetRect) == kDPRoleMethod) {
            for (int32 kind = 0; kind < 4; kind++) {
                Rect r{};
                (void)oGetRect(heap, object, &r, kind);
            }
        }
        if (group == kDPGroupCosmetic) WalkImage(heap, object);
        if (group != kDPGroupCosmetic && group != kDPGroupDDO && group != kDPGroupDCO) continue;
        uint8 name[256];
        PrintableName(heap, object, name);
        WritePath(heap, top, object);
        const int32 owner = ObjAt(heap, object)->owner;
        if (IsObjectOwner(heap, owner, object) != 1 || IsObjectOwner(heap, top, object) != 1)
            Fail("an owner that does not own", object);
        (void)InArray(heap, object);
        (void)InRefNum(heap, object);
        (void)InTypeDef(heap, object);
        (void)InStrictTD(heap, object);
        (void)InAutoUpdatingTypeDef(heap, object);
        if (group == kDPGroupDCO || group == kDPGroupCosmetic) continue;
        const int32 list = ObjAt(heap, object)->parts;
        if (!list) continue;
        for (int32 i = 0; i < ObjAt<ObjListRec>(heap, list)->count; i++) {
            const FPObject *part = ObjAt(heap, ObjAt<ObjListRec>(heap, list)->entries[i]);
            (void)FindPart(heap, object, part->partID, part->partOrd);
        }
    }
    OverlapAndInvalidate(heap, top);
    DrawAndDisplay(heap, top);
    Operate(heap, top);
    Properties(heap);
}

// ---- The built-in graphics ----

// The input's last 9 bytes: a style word, the rectangle's place (top and
// left, big-endian, within +-16000) and size n (1 to 256), and a byte whose
// low two bits choose the depth, the next two the rectangle's form (1 x n,
// n x 1, empty, 16000 x n) and the top bit a missing fill.
void DrawBuiltIns(const uint8_t *data, size_t size) {
    if (size < 9) return;
    const uint8_t *t = data + size - 9;
    const uint32 word = uint32(t[0]) << 24 | uint32(t[1]) << 16 | uint32(t[2]) << 8 | t[3];
    const int32 top = int16(uint16(uint16(t[4]) << 8 | t[5])) % 16000, left = int16(t[6] << 8) % 16000;
    const int32 n = t[7] + 1;
    const uint8_t choice = t[8];
    Rect r;
    switch (choice >> 2 & 3) {
        case 0: r = Rect{int16(top), int16(left), int16(top + n), int16(left + 1)}; break;
        case 1: r = Rect{int16(top), int16(left), int16(top + 1), int16(left + n)}; break;
        case 2: r = Rect{int16(top), int16(left), int16(top), int16(left + n)}; break;
        default: r = Rect{int16(top), int16(left), int16(top + n), int16(left + 16000)}; break;
    }
    static const int32 kDepths[4] = {1, 4, 8, 24};
    const int32 depth = kDepths[choice & 3];
    DrawRecorder rec;
    RecordDrawSetAnswers(depth, depth == 1, 1);
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        uintptr_t words[3] = {};
        PiccRecOf(words)->style = word;
        Rect rect = r;
        PiccParams p{};
        p.rect = &rect;
        p.frameColor = 0xFF0000;
        p.fillColor = (choice & 0x80) ? kDColorNone : 0x0000FF;
        gFPGraphicPiccs[i].proc(kPiccDraw, words, &p);
        RecordDrawClear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzvi::SetUp();
    InitPiccPens();
    SetUpImages();
    CtlInstallServices();
    GraphInstallServices();
    // The program's hidden application window, which its start-up makes and
    // blinking controls time their blinks on.
    if (!gAppWind) gAppWind = WCreate(kWStyleEventHandler, nullptr, nullptr, nullptr, 0, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    gValues.Start(data, size);
    fuzzvi::TestOne(data, size, WalkPanel);
    DrawBuiltIns(data, size);
    return 0;
}
