// The cursor properties of graphs (graphs/graphcr2.h): the items of the
// active cursor are gathered into slots (a whole cursor cluster fills all,
// a member item only itself), then read, or written in two stages: the new
// values are checked against the record and their change bits collected,
// then the cursor's old drawing is erased, the record changed and the
// cursor drawn again (or invalidated when it cannot be drawn now).
#include "graphs/graphcr2.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/transfer.h"
#include "graphs/crsrsupp.h"
#include "graphs/grafattr_internal.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/fontmgr.h"

namespace {

// Debug name passed to DBAssert together with the line number.
constexpr const char *kDBSource = "graphcr2";

// The change bits of a cursor write.
enum CursorChange : uint32 {
    kChgAllowDrag = 0x1,
    kChgName = 0x4,
    kChgColour = 0x8,
    kChgHairs = 0x10,
    kChgPointStyle = 0x20,
    kChgShowName = 0x40,
    kChgLock = 0x100,
    kChgPlot = 0x200,
    kChgPoint = 0x400,
    kChgX = 0x1000,
    kChgY = 0x2000,
    kChgPosition = kChgLock | kChgPlot | kChgPoint | kChgX | kChgY,
};

// Vertical and horizontal hair fields together. A hair style write replaces exactly these bits of
// the flags and leaves the rest of the word alone.
constexpr uint32 kCursorHairBits = kCrsVHairMask | kCrsHHairMask;
constexpr uint32 kCursorDrawnParts = 0x1F;  // hairs and name
// One above the 24-bit maximum 0xFFFFFF. A colour write accepts values up to and including this
// one and passes over larger ones.
constexpr uint32 kNoColour = 0x1000000;

// Copies a field out with memcpy, so the record needs no particular alignment in memory. T must
// have the width of the stored field: nothing here checks it, and a wider T would read into the
// next field.
template <typename T>
T Get(const uint8 *rec, int32 field) {
    T v;
    std::memcpy(&v, rec + CursorFieldOffset(field), sizeof v);
    return v;
}
template <typename T>
void Put(uint8 *rec, int32 field, T v) {
    std::memcpy(rec + CursorFieldOffset(field), &v, sizeof v);
}
uint32 FlagsOf(const uint8 *rec) { return Get<uint32>(rec, kCrsFlags); }
void SetFlagsOf(uint8 *rec, uint32 flags) { Put<uint32>(rec, kCrsFlags, flags); }

// The name handle holds an int32 length followed by the characters. The length is checked against
// the handle's size before use, so a missing, short or inconsistent handle reads as an empty name.
// The result is a copy and stays usable after the record or its handle moves.
std::string NameOf(const uint8 *rec) {
    UHandle h = LoadHandleSlot(rec + CursorFieldOffset(kCrsName));
    if (!h || !*h || DSGetHandleSize(h) < 4) return "";
    int32 n;
    std::memcpy(&n, *h, 4);
    if (n < 0 || n > DSGetHandleSize(h) - 4) return "";
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
}

// Replaces the record's name. Returns: 0; kReplyMemFull.
int32 SetName(uint8 *rec, const std::string &name) {
    // The handle is loaded from its slot only after the resize, so the copy goes to the block the
    // slot names at that moment. An empty name needs the resize alone.
    if (LStrResize(rec + CursorFieldOffset(kCrsName), int32(name.size())) != mgNoErr) return kReplyMemFull;
    UHandle h = LoadHandleSlot(rec + CursorFieldOffset(kCrsName));
    if (h && !name.empty()) std::memcpy(*h + 4, name.data(), name.size());
    return 0;
}

int32 PrivateData(ObjHeap heap, int32 graph) { return ObjField<be32>(heap, graph, kGraphValueAt); }

using Cursors = GraphCursors;
// A fresh view of the cursor array. The callers ask for it again by index after steps that may
// allocate or resize, instead of keeping a record pointer across them.
Cursors CursorsOf(ObjHeap heap, int32 graph) { return GraphCursorsOf(heap, graph); }

// ---- Slots: one per leaf item 2..13 ----

struct Slots {
    // Indexed directly by item number. On a read a slot says where the value goes, on a write
    // where it comes from, so both directions share the Collect functions. The composite items
    // (cluster and position) never fill a slot of their own; they are broken up into their leaves.
    AttrValue v[kCursAttrY + 1];
    bool has[kCursAttrY + 1] = {};
    void Set(int32 item, const AttrValue &value) {
        v[item] = value;
        has[item] = true;
    }
};

// Both elements are fetched before either slot is set, so a value of the wrong shape leaves the
// slots untouched.
bool CollectPosition(AttrParams *p, const AttrValue &v, Slots *s) {
    AttrValue m[2];
    if (!AttrElements(p, v, 2, m)) return false;
    s->Set(kCursAttrX, m[0]);
    s->Set(kCursAttrY, m[1]);
    return true;
}

// The ten members of a cursor cluster.
bool CollectInfo(AttrParams *p, const AttrValue &v, Slots *s) {
    AttrValue m[10];
    if (!AttrElements(p, v, 10, m)) return false;
    // The first nine members have consecutive item numbers: member 0 is item 2 (name) and member 8
    // is item 10 (point). Member 9 is the position pair, which ends up in items 12 and 13.
    for (int32 i = 0; i < 9; i++) s->Set(kCursAttrName + i, m[i]);
    return CollectPosition(p, m[9], s);
}

// Items 0, 14 and 15 are handled by the callers' switches before they get here, so a plain item is
// a valid index into the slots.
bool Collect(AttrParams *p, int32 item, const AttrValue &v, Slots *s) {
    if (item == kCursAttrInfo) return CollectInfo(p, v, s);
    if (item == kCursAttrPosition) return CollectPosition(p, v, s);
    s->Set(item, v);
    return true;
}

// ---- Reads ----

int32 HairStyleOf(uint32 flags) {
    // The hair styles 0..8 are numbered without gaps, while the stored bits skip 3 and 7. A stored
    // 5 reads as style 4 and a stored 9 as style 7. Decide holds the inverse, and the two must be
    // changed together.
    const int32 c = int32(flags & kCursorHairBits);
    return (flags & kCrsHHairFull) ? c - 2 : (flags & kCrsHHairShort) ? c - 1 : c;
}

int32 LockStyleOf(uint32 flags) {
    // The locked bit counts only together with the snapped bit: 2 is snapped and locked, 1 is
    // snapped, and a free cursor reads as 0 whatever its locked bit says.
    if ((flags & kCrsSnapped) && (flags & kCrsLocked)) return 2;
    return (flags & kCrsSnapped) ? 1 : 0;
}

// Copies the fields whose slots are set into the caller's value. The name goes first and is the
// one field whose failure ends the read, since it needs a string of the right size in the target;
// the numbers and Booleans go into storage that is already there.
int32 ReadRecord(const uint8 *rec, const Slots &in, AttrParams *p) {
    const uint32 flags = FlagsOf(rec);
    if (in.has[kCursAttrName]) {
        const std::string name = NameOf(rec);
        if (int32 r = AttrPutString(p, in.v[kCursAttrName], reinterpret_cast<const uint8 *>(name.data()),
                                    int32(name.size())))
            return r;
    }
    if (in.has[kCursAttrColour]) AttrPutU32(p, in.v[kCursAttrColour], Get<uint32>(rec, kCrsColour));
    if (in.has[kCursAttrHairStyle]) AttrPutU32(p, in.v[kCursAttrHairStyle], uint32(HairStyleOf(flags)));
    if (in.has[kCursAttrPointStyle]) {
        const uint32 style = Get<uint32>(rec, kCrsPointStyle);
        AttrPutU32(p, in.v[kCursAttrPointStyle], style ? style - 3 : 0);
    }
    if (in.has[kCursAttrShowName]) AttrPutBool(p, in.v[kCursAttrShowName], (flags & kCrsShowName) != 0);
    // The record stores the opposite of the property: the fixed bit means that dragging is not
    // allowed.
    if (in.has[kCursAttrAllowDrag]) AttrPutBool(p, in.v[kCursAttrAllowDrag], !(flags & kCrsFixed));
    if (in.has[kCursAttrLockStyle]) AttrPutU32(p, in.v[kCursAttrLockStyle], uint32(LockStyleOf(flags)));
    if (in.has[kCursAttrPlot]) AttrPutU32(p, in.v[kCursAttrPlot], Get<uint32>(rec, kCrsPlot));
    if (in.has[kCursAttrPoint]) AttrPutU32(p, in.v[kCursAttrPoint], Get<uint32>(rec, kCrsPoint));
    if (in.has[kCursAttrX]) AttrPutF64(p, in.v[kCursAttrX], Get<float64>(rec, kCrsX));
    if (in.has[kCursAttrY]) AttrPutF64(p, in.v[kCursAttrY], Get<float64>(rec, kCrsY));
    return 0;
}

// The cursor list's element: a cluster of ten with a string name.
bool ListElement(AttrParams *p, const AttrValue &v, AttrArray *a) {
    // Accepts an array of clusters only when the cluster has ten members and the first is a
    // string; otherwise the value is refused. CollectInfo relies on this shape when it takes the
    // elements apart.
    if (!AttrArrayOf(p, v, tdCluster, 0, a)) return false;
    ConstTDPtr elt = a->element.TD();
    if (TDReadI16(elt, 4) != 10 || !IsStringLayoutCode(TDTypeCode(SkipTypeDefPtr(NthTDPtr(elt, 0)))))
        return AttrRefuse(p), false;
    return true;
}

int32 ReadCursorList(ObjHeap heap, int32 graph, AttrParams *p, const AttrValue &v) {
    AttrArray a;
    if (!ListElement(p, v, &a)) return 0;
    const int32 n = CursorsOf(heap, graph).count;
    // The caller's array gets its final length before any element is filled, because the element
    // addresses are taken from the resized array.
    if (AttrArrayResize(v, &a, n)) {
        DBPrintf("Couldn't resize in ReadCursors");
        return kReplyMemFull;
    }
    for (int32 i = 0; i < n; i++) {
        Slots in;
        if (!CollectInfo(p, AttrArrayValue(v, a, i), &in)) return 0;
        // The record is looked up by index for each element, so no record pointer is held while
        // strings are written into the caller's array.
        if (int32 r = ReadRecord(CursorsOf(heap, graph).At(i), in, p)) return r;
    }
    return 0;
}

int32 ReadActiveCursorList(ObjHeap heap, int32 graph, AttrParams *p, const AttrValue &v) {
    // The indices are gathered in ascending order; without an active cursor the caller gets an
    // empty array.
    std::vector<int64_t> active;
    const Cursors c = CursorsOf(heap, graph);
    for (int32 i = 0; i < c.count; i++)
        if (Get<uint8>(c.At(i), kCrsActive)) active.push_back(i);
    return AttrPutNums(p, v, tdUInt32, active);
}

// ---- Writes ----

// What a write asks of one cursor, checked against its record.
struct Change {
    // Decide seeds the fields with the record's present values and overwrites those that really
    // change. Apply can therefore store them without asking which were written, while bits alone
    // decides what is erased, placed and drawn.
    uint32 bits = 0;
    std::string name;
    uint32 colour = 0, hairs = 0, pointStyle = 0;
    int32 plot = 0, point = 0;
    float64 x = 0, y = 0;
};

// The first stage: the values that can be taken and their change bits.
// Show name, allow drag and lock style are stored at once, as they decide
// nothing else. Returns false (err set) for a value of another type.
bool Decide(uint8 *rec, const Slots &in, AttrParams *p, Change *c) {
    const uint32 flags = FlagsOf(rec);
    // Seeded first, so that each comparison below is against the stored value and an equal value
    // sets no change bit. A number outside its range is passed over without an error, and the
    // items after it are still handled.
    c->name = NameOf(rec);
    c->colour = Get<uint32>(rec, kCrsColour);
    c->hairs = flags & kCursorHairBits;
    c->pointStyle = Get<uint32>(rec, kCrsPointStyle);
    c->plot = int32(Get<uint32>(rec, kCrsPlot));
    c->point = int32(Get<uint32>(rec, kCrsPoint));
    c->x = Get<float64>(rec, kCrsX);
    c->y = Get<float64>(rec, kCrsY);
    uint32 n = 0;
    if (in.has[kCursAttrName]) {
        std::string name;
        if (!AttrGetString(p, in.v[kCursAttrName], &name)) return false;
        if (name != c->name) c->name = name, c->bits |= kChgName;
    }
    if (in.has[kCursAttrColour]) {
        if (!AttrGetU32(p, in.v[kCursAttrColour], &n)) return false;
        if (n <= kNoColour && n != c->colour) c->colour = n, c->bits |= kChgColour;
    }
    if (in.has[kCursAttrHairStyle]) {
        if (!AttrGetU32(p, in.v[kCursAttrHairStyle], &n)) return false;
        // Inverse of HairStyleOf: 0..2 stay, 3..5 become 4..6 and 6..8 become 8..10. Style 9 would
        // give 11 and is dropped by the limit of 10 in the next line.
        const uint32 hairs = n >= 6 ? n + 2 : n >= 3 ? n + 1 : n;
        if (n <= 10 && hairs <= 10 && hairs != c->hairs) c->hairs = hairs, c->bits |= kChgHairs;
    }
    if (in.has[kCursAttrPointStyle]) {
        if (!AttrGetU32(p, in.v[kCursAttrPointStyle], &n)) return false;
        // Property values from 1 up are stored three higher: 1 becomes 4 and 16 becomes 19. A 17
        // would give 20 and is passed over; 0 stays 0, which is no marker.
        const uint32 style = n ? n + 3 : 0;
        if (n < 20 && style < 20 && style != c->pointStyle) c->pointStyle = style, c->bits |= kChgPointStyle;
    }
    bool on = false;
    if (in.has[kCursAttrShowName]) {
        if (!AttrGetBool(p, in.v[kCursAttrShowName], &on)) return false;
        // The flags are read again here and in the two blocks below rather than taken from the
        // copy at the top. Each block stores its own change at once, and starting from the old
        // copy would undo the one before.
        const uint32 now = FlagsOf(rec);
        const uint32 next = on ? now | kCrsShowName : now & ~kCrsShowName;
        if (next != now) SetFlagsOf(rec, next), c->bits |= kChgShowName;
    }
    if (in.has[kCursAttrAllowDrag]) {
        if (!AttrGetBool(p, in.v[kCursAttrAllowDrag], &on)) return false;
        const uint32 now = FlagsOf(rec);
        const uint32 next = on ? now & ~kCrsFixed : now | kCrsFixed;
        if (next != now) SetFlagsOf(rec, next), c->bits |= kChgAllowDrag;
    }
    if (in.has[kCursAttrLockStyle]) {
        if (!AttrGetU32(p, in.v[kCursAttrLockStyle], &n)) return false;
        if (n <= 2) {
            const uint32 now = FlagsOf(rec);
            uint32 next = now & ~(kCrsSnapped | kCrsLocked);
            if (n >= 1) next |= kCrsSnapped;
            if (n == 2) next |= kCrsLocked;
            SetFlagsOf(rec, next);
            // The lock button's value is a field of its own beside the flags, so it has to follow
            // them: pressed for styles 1 and 2, released for 0.
            Put<uint8>(rec, kCrsLockButton, n ? 1 : 0);
            // Only a change between free and snapped counts as a position change. Going from style
            // 1 to 2 stores the locked bit, but the cursor already sits on a data point and need
            // not be placed again.
            if ((next ^ now) & kCrsSnapped) c->bits |= kChgLock;
        }
    }
    if (in.has[kCursAttrPlot]) {
        if (!AttrGetU32(p, in.v[kCursAttrPlot], &n)) return false;
        if (int32(n) != c->plot) c->plot = int32(n), c->bits |= kChgPlot;
    }
    if (in.has[kCursAttrPoint]) {
        if (!AttrGetU32(p, in.v[kCursAttrPoint], &n)) return false;
        // The index is compared and kept as signed: a written 0xFFFFFFFF is point -1, and a
        // negative point later makes Place look for the nearest one.
        if (int32(n) != c->point) c->point = int32(n), c->bits |= kChgPoint;
    }
    float64 f = 0;
    if (in.has[kCursAttrX]) {
        if (!AttrGetF64(p, in.v[kCursAttrX], &f)) return false;
        if (f != c->x) c->x = f, c->bits |= kChgX;
    }
    if (in.has[kCursAttrY]) {
        if (!AttrGetF64(p, in.v[kCursAttrY], &f)) return false;
        if (f != c->y) c->y = f, c->bits |= kChgY;
    }
    return true;
}

// The parts of the cursor's drawing that the change bits touch, and
// whether its point marker is among them.
uint32 ErasedParts(uint32 bits, uint32 flags, bool *point) {
    uint32 parts = 0;
    // A new colour or position touches just what the cursor shows, hence the mask with flags. The
    // name bit further down is set without looking at flags, because Decide has already stored the
    // new show-name state and the label may have been visible until then.
    if (bits & (kChgColour | kChgPosition)) parts |= flags & kCursorDrawnParts;
    if (bits & kChgHairs) parts |= flags & kCursorHairBits;
    if (bits & (kChgName | kChgShowName)) parts |= kCrsShowName;
    *point = (bits & (kChgColour | kChgPointStyle | kChgPosition)) != 0;
    return parts;
}

// Puts a snapped cursor on its plot and point (a negative point: the one
// nearest to its x and y); a free one gets its pixel point and, on
// intensity graphs, its z.
void Place(ObjHeap heap, int32 graph, uint8 *rec, bool positionChanged) {
    if (FlagsOf(rec) & kCrsSnapped) {
        if (positionChanged) {
            // The search starts from the pixel point, so x and y are turned into pixels first.
            // SnapToPlot then writes the plot, point and values it found, and the remap at the end
            // of the branch brings the pixel point to them.
            if (int32(Get<uint32>(rec, kCrsPoint)) < 0) {
                RemapCursor(heap, graph, rec, 0);
                SnapToPlot(heap, graph, rec, nullptr, nullptr, 0, nullptr);
            } else {
                const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID);
                const void *data = oDataPtr(heap, graph, 0, 0, nullptr);
                float64 x = 0, y = 0, z = 0;
                const int32 got = td ? PlotIndexToPt(heap, graph, td, data, int32(Get<uint32>(rec, kCrsPlot)),
                                                     int32(Get<uint32>(rec, kCrsPoint)), &x, &y, &z)
                                     : kPtNoPlots;
                // When the indices name no data point, x, y and z keep their values and the cursor
                // is just remapped to the scales.
                if (got != kPtNoPlots && got != kPtNoPoints) {
                    Put<float64>(rec, kCrsX, x);
                    Put<float64>(rec, kCrsY, y);
                    Put<float64>(rec, kCrsZ, z);
                }
            }
        }
        RemapCursor(heap, graph, rec, 0);
        return;
    }
    RemapCursor(heap, graph, rec, 0);
    SnapToPlot(heap, graph, rec, nullptr, nullptr, 0, nullptr);
}

// While this is false, a write still changes the record but draws and invalidates nothing.
bool Displayed(ObjHeap heap, int32 graph, const AttrParams *p) {
    return !p->hidden && !(ObjAt(heap, graph)->flags & kFPObjHidden);
}

// The palette shows the change at its next update. Returns: 0x20000 when
// it was invalidated.
int32 InvalPalette(ObjHeap heap, int32 graph) {
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (!palette || (ObjAt(heap, palette)->flags & kFPObjHidden)) return 0;
    oInvalidate(heap, palette, 0);
    return kReplyInvalidated;
}

// The second stage for cursor index i: erase, store, place, draw.
int32 Apply(ObjHeap heap, int32 graph, int32 i, const Change &c, AttrParams *p) {
    // Order matters here. CursorChanged takes the cursor's pixel point and label rectangle from
    // the record, so the old drawing has to be erased before anything is stored; afterwards the
    // place to repair would be lost.
    UPtr rec = CursorsOf(heap, graph).At(i);
    if (!rec || !c.bits) return 0;
    const bool displayed = Displayed(heap, graph, p);
    bool point = false;
    const uint32 parts = ErasedParts(c.bits, FlagsOf(rec), &point);
    const int32 oldPoint = point ? int32(Get<uint32>(rec, kCrsPointStyle)) : 0;
    // A draw mode of 0 erases without drawing; the cursor comes back in the last step, when the
    // record is complete.
    if (displayed && (parts || oldPoint)) CursorChanged(heap, graph, rec, oldPoint, parts, 0, p->greyed);
    if (c.bits & kChgName) {
        if (SetName(CursorsOf(heap, graph).At(i), c.name)) return kReplyMemFull;
        // The record is looked up again after the name's handle was resized. The label is then
        // measured, so that the drawing below uses a rectangle that fits the new text.
        rec = CursorsOf(heap, graph).At(i);
        const FontId font = GCGetFont(heap, graph);
        ResizeCursorText(rec, font);
        TDisposeFont(font);
    }
    Put<uint32>(rec, kCrsColour, c.colour);
    SetFlagsOf(rec, (FlagsOf(rec) & ~kCursorHairBits) | c.hairs);
    Put<uint32>(rec, kCrsPointStyle, c.pointStyle);
    Put<uint32>(rec, kCrsPlot, uint32(c.plot));
    Put<uint32>(rec, kCrsPoint, uint32(c.point));
    // A snapped cursor's written position only chooses the nearest point
    // when its point index is negative.
    if (!(FlagsOf(rec) & kCrsSnapped) || ((c.bits & (kChgLock | kChgPlot | kChgPoint)) && c.point < 0)) {
        Put<float64>(rec, kCrsX, c.x);
        Put<float64>(rec, kCrsY, c.y);
    }
    // The last argument leaves out plain x and y writes: these remap a snapped cursor but do not
    // look up its data point again.
    if (c.bits & kChgPosition) Place(heap, graph, rec, (c.bits & (kChgLock | kChgPlot | kChgPoint)) != 0);
    int32 reply = 0;
    if (displayed) {
        rec = CursorsOf(heap, graph).At(i);
        bool newPoint = false;
        const uint32 newParts = ErasedParts(c.bits, FlagsOf(rec), &newPoint);
        CursorChanged(heap, graph, rec, newPoint ? int32(Get<uint32>(rec, kCrsPointStyle)) : 0, newParts,
                      (c.bits & kChgAllowDrag) ? kCrsDrawRedraw : kCrsDrawMovable, p->greyed);
        reply |= InvalPalette(heap, graph);
    }
    return reply;
}

int32 WriteOne(ObjHeap heap, int32 graph, int32 i, const Slots &in, AttrParams *p) {
    UPtr rec = CursorsOf(heap, graph).At(i);
    if (!rec) return 0;
    Change c;
    if (!Decide(rec, in, p, &c)) return 0;
    return Apply(heap, graph, i, c, p);
}

int32 WriteCursorList(ObjHeap heap, int32 graph, AttrParams *p, const AttrValue &v) {
    AttrArray a;
    if (!ListElement(p, v, &a)) return 0;
    const int32 n = a.count;
    // Every written record is read before the list changes size.
    std::vector<Slots> written{size_t(n)};
    for (int32 i = 0; i < n; i++)
        if (!CollectInfo(p, AttrArrayValue(v, a, i), &written[size_t(i)])) return 0;
    const bool displayed = Displayed(heap, graph, p);
    const int32 old = CursorsOf(heap, graph).count;
    // Cursors past the new end are erased while their records still exist: going from 5 cursors to
    // 2 wipes indices 2, 3 and 4. After the resize their positions would be gone.
    for (int32 i = n; displayed && i < old; i++) {
        UPtr rec = CursorsOf(heap, graph).At(i);
        CursorChanged(heap, graph, rec, int32(Get<uint32>(rec, kCrsPointStyle)), FlagsOf(rec) & kCursorDrawnParts,
                      0, p->greyed);
    }
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(heap, &td, PrivateData(heap, graph));
    if (!slot || !td) return 0;
    if (n != old) {
        // The slot is kept as an offset from the start of the data space, because the resize may
        // move that block; the pointer is rebuilt from the offset afterwards.
        const int32 offset = int32(slot - *HeapToDS(reinterpret_cast<UHandle>(heap)));
        if (SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, n) != mgNoErr) {
            DBPrintf("Couldn't resize in WriteCursors");
            return kReplyMemFull;
        }
        slot = *HeapToDS(reinterpret_cast<UHandle>(heap)) + offset;
        if (UHandle h = LoadHandleSlot(slot)) {
            // The count is written before the loop, since At looks the new records up through it.
            // Each new record is filled with its type's defaults and flagged as new, so that
            // GCInitNewCursor can set up its label later.
            std::memcpy(*h, &n, 4);
            for (int32 i = old; i < n; i++) {
                UPtr rec = CursorsOf(heap, graph).At(i);
                InflateDefData(ArrayElement(td), rec);
                SetFlagsOf(rec, FlagsOf(rec) | kCrsNew);
            }
        }
    }
    int32 reply = 0;
    for (int32 i = 0; i < n; i++) {
        UPtr rec = CursorsOf(heap, graph).At(i);
        if (!rec) break;
        Change c;
        if (!Decide(rec, written[size_t(i)], p, &c)) return reply;
        // A new cursor is placed even when the write left its fields as
        // they started.
        if (i >= old) c.bits |= kChgPosition;
        reply |= Apply(heap, graph, i, c, p);
        if (reply & kReplyMemFull) return kReplyMemFull;
    }
    ResizeCursorTexts(heap, graph, 0, nullptr);
    if (displayed && n != old) reply |= InvalPalette(heap, graph);
    return reply;
}

int32 WriteActiveCursorList(ObjHeap heap, int32 graph, AttrParams *p, const AttrValue &v) {
    std::vector<int64_t> given;
    if (!AttrGetNums(p, v, tdInt32, &given)) return 0;
    const Cursors c = CursorsOf(heap, graph);
    std::vector<int32> keep;
    for (int64_t k : given)
        if (k >= 0 && k < c.count) keep.push_back(int32(k));
    // Sorted for the binary search below. Duplicates do no harm and indices outside the list were
    // dropped: 3, 1, 1, 9 with four cursors activates 1 and 3 and deactivates 0 and 2.
    std::sort(keep.begin(), keep.end());
    bool changed = false;
    for (int32 i = 0; i < c.count; i++) {
        const uint8 want = std::binary_search(keep.begin(), keep.end(), i) ? 1 : 0;
        if (Get<uint8>(c.At(i), kCrsActive) != want) {
            Put<uint8>(c.At(i), kCrsActive, want);
            changed = true;
        }
    }
    return changed && Displayed(heap, graph, p) ? InvalPalette(heap, graph) : 0;
}

// The active-cursor index in the private data; null without it.
int32 *ActiveIndex(ObjHeap heap, int32 graph) {
    return reinterpret_cast<int32 *>(GraphPrivateElement(heap, graph, kGraphPrivActiveCursor));
}

}  // namespace

// The active cursor's own index and the two lists do not depend on a current cursor, so they are
// answered before the record is looked up.
extern "C" int32 ReadCursorStyleStuff(ObjHeap heap, int32 graph, AttrParams *p, int32 item, int32 active) {
    const AttrValue v = AttrValueOf(p);
    switch (item) {
        case kCursAttrActive: return AttrPutI32(p, v, active), 0;
        case kCursAttrList: return ReadCursorList(heap, graph, p, v);
        case kCursAttrActiveList: return ReadActiveCursorList(heap, graph, p, v);
        default: break;
    }
    // Without an active cursor the item is left as it is.
    const UPtr rec = CursorsOf(heap, graph).At(active);
    Slots in;
    if (!rec || !Collect(p, item, v, &in)) return 0;
    return ReadRecord(rec, in, p);
}

extern "C" int32 WriteCursorStyleStuff(ObjHeap heap, int32 graph, AttrParams *p, int32 item, int32 active) {
    const AttrValue v = AttrValueOf(p);
    switch (item) {
        case kCursAttrActive: {
            int32 n = 0;
            int32 *slot = ActiveIndex(heap, graph);
            // The index is stored as given, without comparing it with the number of cursors. While
            // it names none, reads and writes of the single items do nothing.
            if (slot && AttrGetI32(p, v, &n)) std::memcpy(slot, &n, 4);
            return 0;
        }
        case kCursAttrList: return WriteCursorList(heap, graph, p, v);
        case kCursAttrActiveList: return WriteActiveCursorList(heap, graph, p, v);
        default: break;
    }
    Slots in;
    if (!CursorsOf(heap, graph).At(active) || !Collect(p, item, v, &in)) return 0;
    return WriteOne(heap, graph, active, in, p);
}

extern "C" int32 HandleCursorsClassAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    const int32 i = p->index;
    if (i < 0 || i >= kCursAttrCount) {
        DBPrintf("bad index in cursattr %ld", long(i));
        return 0;
    }
    const int32 *slot = ActiveIndex(heap, graph);
    if (!slot) {
        DBAssert(kDBSource, __LINE__, "a graph without its private data");
        return 0;
    }
    int32 active;
    // The active index is copied once here and passed on, so one call works on the same cursor
    // throughout.
    std::memcpy(&active, slot, 4);
    return p->read ? ReadCursorStyleStuff(heap, graph, p, i, active) : WriteCursorStyleStuff(heap, graph, p, i, active);
}
