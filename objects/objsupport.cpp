// The support routines the panel classes share: cursors, timing, aggregate
// geometry, printable names, built-in images and referenced VIs.
#include "objects/objsupport.h"

#include <cstring>

#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "graphics/image.h"
#include "loader/loader.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "types/objlist.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "windows/windupdate.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"
#include "platform/qbtime.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "vilib/vilib.h"
#include "windows/textrec.h"

namespace {

constexpr const char kDBSource[] = "objsupport";

constexpr uint32 kClusterWrapWidth = 0x200000;   // shrink-wrapping may change the width
constexpr uint32 kClusterWrapHeight = 0x400000;  // ... and the height

// The image kind of a cursor.

Rect Bounds(ObjHeap heap, int32 object) {
    // Returned by value in native form, so callers can keep it while later calls change the object
    // or move the heap.
    return FromStoredRect(ObjAt(heap, object)->bounds);
}

uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }

// Grows r by the offsets of the content area's top-left from the frame's.
void KeepFrameMargin(const Rect &frame, const Rect &content, Rect *r) {
    // A negative inset grows the rectangle, and the left and top margins are used for the opposite
    // sides as well. With the frame's left at 10 and the content's at 14, r grows by 4 on the left
    // and on the right.
    DInsetRect(r, -(content.left - frame.left), -(content.top - frame.top));
}

// Finds the frame and content parts of an aggregate that sizes its frame
// around what it holds (inner: its element, inner object or object list).
// Returns false when inner, the frame or the content is 0.
bool FrameParts(ObjHeap heap, int32 owner, int32 inner, int32 *frame, int32 *content) {
    *frame = FindPart(heap, owner, kPartFrame, 0);
    *content = FindPart(heap, owner, kPartContent, 0);
    // Both part offsets are set even when the answer is false, so callers must go by the result.
    return inner && *frame && *content;
}

// Gives the frame the bounds r unless it has them, with the owner invalidated
// around the change and laid out again around its frame. 1 when it changed.
int32 ResizeFrame(ObjHeap heap, int32 owner, int32 frame, const Rect &r) {
    const Rect now = Bounds(heap, frame);
    // Without a change nothing is invalidated or laid out, so calling this repeatedly costs no
    // redraw.
    if (DEqualRect(&now, &r)) return 0;
    // Invalidated before and after the change, so that both the area the owner covered and the one
    // it now covers are redrawn.
    oInvalidate(heap, owner, 0);
    oSize(heap, frame, &r, kPartNone);
    oSize(heap, owner, nullptr, kPartFrame);
    oInvalidate(heap, owner, 0);
    return 1;
}

// The application resource file, or kNoRsrcFile while none is open.
RsrcFileRefnum AppRsrcFile() { return RsrcFileRefnum(gEngineHooks.appResFile()); }

// The descriptor of an object's data type (a data display object's type
// ID); null when the ID names none.
ConstTDPtr DataType(ObjHeap heap, int32 object) {
    const TypeID id = ObjAt<DDORec>(heap, object)->typeID;
    // The type object is looked up before TDPtrFromID is called, so an ID taken from the object
    // that names no type gives null.
    if (id <= 0 || !GetTypeObject(heap, id, 0)) return nullptr;
    return TDPtrFromID(heap, id);
}

// Lengths outside 0 to 255 are clamped, as the length byte can hold no more. The buffer needs room
// for that byte and the copied text, 256 bytes at most.
PStr CopyPStr(const uint8 *from, int32 length, PStr out) {
    if (length > 255) length = 255;
    if (length < 0) length = 0;
    out[0] = uint8(length);
    memcpy(out + 1, from, size_t(length));
    return out;
}

// Whether n names an entry of a built-in image table; its image id.
bool BuiltInImageIndex(int32 n, UHandle *table, int32 *index) {
    struct Range {
        int32 first, last;
        UHandle *table;
    };
    const Range ranges[] = {{kFPPiccFirst, kFPPiccLast, &gFPPICCTable},
                            {kFPGlyphFirst, kFPGlyphLast, &gFPGlyphTable},
                            {kFPIconFirst, kFPIconLast, &gFPIconTable}};
    // Both ends of a range are included, and the index counts from its first number. The table
    // itself may still be null when the answer is true; ImageAt deals with that.
    for (const Range &r : ranges) {
        if (n < r.first || n > r.last) continue;
        *table = *r.table;
        *index = n - r.first;
        return true;
    }
    return false;
}

int32 ImageAt(UHandle table, int32 index) {
    // Index 3 needs a table of at least 16 bytes. A missing or shorter table gives 0, meaning no
    // image.
    if (!table || AZGetHandleSize(table) < int32(sizeof(int32)) * (index + 1)) return 0;
    return reinterpret_cast<const int32 *>(*table)[index];
}

// One time shared by every caller of EnoughTimeElapsed.
uint32 gRememberedTime = 0;
// The single buffer DDOName returns. The next call overwrites it, so a caller that needs the name
// longer must copy it.
uint8 gDDOName[256];

}  // namespace

// 0 marks a cursor that has not been loaded yet.
int32 gCursorTable[kQBCursorCount];
UHandle gFPPICCTable = nullptr, gFPGlyphTable = nullptr, gFPIconTable = nullptr;

// ---- Cursors and timing ----

MgErr PreloadQBCursor(int32 n) {
    if (n < 0 || n >= kQBCursorCount) return mgErrArg;
    if (gCursorTable[n]) return mgNoErr;
    int32 image = 0;
    const MgErr err = IGet(gEngineHooks.appResFile(), kImageCursor, n + kQBCursorRsrcBase, &image, 0);
    if (err) return err;
    // Stored only on success, so a cursor that failed to load is tried again at the next request.
    gCursorTable[n] = image;
    return mgNoErr;
}

void SetQBCursor(int32 n, UHandle window) {
    // Numbers inside the table are loaded on demand; any other number is handed to ISetCursor as
    // an image id. If a table cursor cannot be loaded, the current cursor stays.
    if (n >= 0 && n < kQBCursorCount) {
        if (PreloadQBCursor(n) != mgNoErr) return;
        ISetCursor(gCursorTable[n], reinterpret_cast<WindHandle>(window));
        return;
    }
    ISetCursor(n, reinterpret_cast<WindHandle>(window));
}

int32 EnoughTimeElapsed(uint32 start, uint32 interval) {
    // A nonzero start restarts the measurement; 0 goes on from the time remembered before.
    if (start) gRememberedTime = start;
    const uint32 now = MilliSecs();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32. The
    // interval must be exceeded, so from 1000 with interval 500, 1500 is too early and 1501 is
    // enough.
    if (now - gRememberedTime <= interval) return 0;
    gRememberedTime = now;
    return 1;
}

// ---- Aggregate geometry ----

int32 SizeArrayToDDO(ObjHeap heap, int32 array) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    int32 frame = 0, content = 0;
    if (!FrameParts(heap, array, element, &frame, &content)) return 0;
    Rect cell = Bounds(heap, element);
    // Framed cells are one unit larger on each side than the element. MoveArrDDOToPt applies the
    // same growth, and the two must agree on the cell size.
    if (Flags(heap, array) & kArrayCellsFramed) DInsetRect(&cell, -1, -1);
    const int32 height = RectHeight(&cell), width = RectWidth(&cell);
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    Rect grid = cell;
    // The element lies in cell (row, column), so the grid starts that many cells back. With
    // cell.top 50, height 20 and row 1, grid.top is 30; a lastRow of 2 then gives three rows and a
    // bottom of 90.
    DOffsetRect(&grid, -a->column * width, -a->row * height);
    grid.bottom = int16(grid.top + (a->lastRow + 1) * height);
    grid.right = int16(grid.left + (a->lastColumn + 1) * width);
    KeepFrameMargin(Bounds(heap, frame), Bounds(heap, content), &grid);
    return ResizeFrame(heap, array, frame, grid);
}

int32 SizeRefNumToDDO(ObjHeap heap, int32 refnum) {
    const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner;
    int32 frame = 0, content = 0;
    if (!FrameParts(heap, refnum, inner, &frame, &content)) return 0;
    Rect r = Bounds(heap, inner);
    const Rect area = Bounds(heap, content);
    // When the inner object already fills the content area the frame is kept. The refnum is only
    // invalidated, and the answer is 0 for no change.
    if (DEqualRect(&r, &area)) {
        oInvalidate(heap, refnum, 1);
        return 0;
    }
    // Uses a fixed margin of 5 rather than the frame's present margin, unlike the array and the
    // cluster.
    DInsetRect(&r, -5, -5);
    return ResizeFrame(heap, refnum, frame, r);
}

int32 ShrinkWrapCluster(ObjHeap heap, int32 cluster, int32 margin) {
    const int32 list = ObjAt<ClusterRec>(heap, cluster)->objects;
    int32 frame = 0, content = 0;
    if (!FrameParts(heap, cluster, list, &frame, &content)) return 0;
    Rect r = {};
    // The union starts from the first visible element. Starting from the zero rectangle would pull
    // the origin into the bounds.
    bool any = false;
    const int32 n = ListCount(heap, list);
    for (int32 i = 0; i < n; i++) {
        const int32 element = ListEntry(heap, list, i);
        if (Flags(heap, element) & kFPObjHidden) continue;
        const Rect b = Bounds(heap, element);
        if (any) {
            DUnionRect(&b, &r);
        } else {
            r = b;
            any = true;
        }
    }
    // With no visible element there is nothing to wrap, and the frame keeps its size.
    if (!any) return 0;
    DInsetRect(&r, -margin, -margin);
    const Rect now = Bounds(heap, frame);
    KeepFrameMargin(now, Bounds(heap, content), &r);
    const uint32 flags = Flags(heap, cluster);
    // A direction without its flag takes the frame's present edges. With neither flag set, r
    // equals the frame and ResizeFrame changes nothing.
    if (!(flags & kClusterWrapWidth)) {
        r.left = now.left;
        r.right = now.right;
    }
    if (!(flags & kClusterWrapHeight)) {
        r.top = now.top;
        r.bottom = now.bottom;
    }
    return ResizeFrame(heap, cluster, frame, r);
}

// ---- Names ----

void LabelToPStr(ObjHeap heap, int32 label, PStr out) {
    // Set first, so each early return leaves a valid empty string.
    out[0] = 0;
    UHandle record = ObjAt<LabelRec>(heap, label)->text.get();
    UHandle text = record ? reinterpret_cast<UHandle>(TGetText(reinterpret_cast<TH>(record))) : nullptr;
    if (!text || AZGetHandleSize(text) < 4) return;
    // The stored length is limited to the bytes after the length word: a 14-byte handle that
    // claims 20 characters yields 10. CopyPStr then cuts the text to 255.
    const int32 length = *reinterpret_cast<const int32 *>(*text);
    const int32 room = AZGetHandleSize(text) - 4;
    CopyPStr(reinterpret_cast<const uint8 *>(*text) + 4, length < room ? length : room, out);
}

void TrimBlanks(PStr s) {
    auto blank = [](uint8 c) { return c == ' ' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t'; };
    // Positions are 1-based because s[0] is the length. For three blanks, start ends at 4 and end
    // at 3, which gives length 0.
    int32 start = 1, end = s[0];
    while (start <= end && blank(s[start])) start++;
    while (end >= start && blank(s[end])) end--;
    const int32 length = end - start + 1;
    // Source and destination overlap, hence memmove.
    memmove(s + 1, s + start, size_t(length));
    s[0] = uint8(length);
}

ConstPStr DDOName(ObjHeap heap, int32 object) {
    gDDOName[0] = 0;
    // A data controller has no label of its own here; the name is taken from its display object,
    // and is empty when it has none.
    if (ObjDpID(heap, object) == kClassFPDCO) object = ObjAt<FPDCORec>(heap, object)->ddo;
    if (!object) return gDDOName;
    if (DPDescriptor(ObjDpID(heap, object))->group != kDPGroupDDO) {
        DBAssert(kDBSource, __LINE__, "DDOName of an object that is no data display object");
        return gDDOName;
    }
    const int32 label = FindPart(heap, object, kPartLabel, 0);
    // Only a label keeps a text record: a decoration in the label's role
    // names no text.
    if (!label || !ClassInheritsFrom(ObjDpID(heap, label), kClassLabel)) return gDDOName;
    LabelToPStr(heap, label, gDDOName);
    TrimBlanks(gDDOName);
    return gDDOName;
}

// Gives the number of a string list that PrintableName searches, or 0 when the object has no list
// of its own and the class name should serve.
int32 GetObjResID(ObjHeap heap, int32 object) {
    switch (ObjDpID(heap, object)) {
    case kClassRefNum: {
        ConstTDPtr td = DataType(heap, object);
        if (!td || TDTypeCode(td) != tdRefnum) return 0;
        // The refnum's kind is a big-endian 16-bit value at bytes 4 and 5 of the descriptor: bytes
        // 0x00 0x07 make 7, which gives 3410.
        switch (int16((td[4] << 8) | td[5])) {
        case 0:
        case 2: return 3408;
        case 1: return 3402;
        case 3: return 3405;
        case 4: return 3406;
        case 5: return 3407;
        case 6: return 3409;
        case 7: return 3410;
        case 10: return 3411;
        default: return 0;
        }
    }
    case kClassRing: {
        // Only a ring in a panel heap with an enum data type has its own list; other rings fall
        // back to the class name.
        if (uint32((*heap)->kind) != kPanelHeapKind) return 0;
        ConstTDPtr td = DataType(heap, object);
        const uint8 code = td ? TDTypeCode(td) : 0;
        return code >= tdEnumU8 && code <= tdEnumU32 ? 3023 : 0;
    }
    case kClassTable: return 3301;
    case kClassGraph: {
        const int32 kind = *reinterpret_cast<const be16 *>(reinterpret_cast<const uint8 *>(*heap) + object + kGraphKindAt);
        // The tests run upwards and rely on that order: 1 and 2 give 3504, 3 and 4 give 3510, 5 to
        // 103 give 3501, 104 to 106 give 3509, and higher kinds give 3500 again.
        if (kind == 0) return 3500;
        if (kind < 3) return 3504;
        if (kind <= 4) return 3510;
        if (kind <= 103) return 3501;
        if (kind <= 106) return 3509;
        return 3500;
    }
    default: return 0;
    }
}

void PrintableName(ObjHeap heap, int32 object, PStr out) {
    out[0] = 0;
    const RsrcFileRefnum file = AppRsrcFile();
    // The kind's own list first; when it is missing (none of them is among
    // the program's resources) or its name is empty, the class-index list,
    // then the registry's name: every object gets a name.
    if (const int32 list = GetObjResID(heap, object))
        if (RGetIndString(file, out, list, 1) == mgNoErr && out[0]) return;
    const DpID id = ObjDpID(heap, object);
    if (RGetIndString(file, out, kClassNameListID, id) == mgNoErr && out[0]) return;
    const char *name = DPClassName(id);
    // A class without a registry name leaves an empty string rather than reading through null.
    CopyPStr(reinterpret_cast<const uint8 *>(name ? name : ""), name ? int32(strlen(name)) : 0, out);
}

// ---- Data and display ----

int32 UpdateSNum(ObjHeap heap, int32 numeric, const void *newValue, const void *previous) {
    // A numeric without a number text has nothing to show, so the installed text is not disturbed.
    if (!newValue || !FindPart(heap, numeric, kPartNumText, 0)) return 0;
    const int32 root = (*heap)->root;
    const int32 installed = ObjAt<ObjHeapHdrExtension>(heap, root)->installedTextObj;
    // The installed text object is set aside while the value is displayed and put back afterwards.
    // The root is looked up again each time, because oDisplayVal may move the heap. Its arguments
    // take the previous value before the new one.
    ObjAt<ObjHeapHdrExtension>(heap, root)->installedTextObj = 0;
    const int32 reply = oDisplayVal(heap, numeric, previous, newValue);
    ObjAt<ObjHeapHdrExtension>(heap, root)->installedTextObj = installed;
    return reply;
}

// ---- Built-in images ----

int32 IndexFPImagesTable(int32 n) {
    if (n == 0) return 0;
    UHandle table = nullptr;
    int32 index = 0;
    if (!BuiltInImageIndex(n, &table, &index)) {
        DBPrintf("index %ld", n);
        DBAssert(kDBSource, __LINE__, "no built-in image of that number");
        return 0;
    }
    return ImageAt(table, index);
}

int32 GetBuiltInImage(int32 n) {
    if (n == 0) return 0;
    int32 adjusted = n;
    if (n < kFPPiccFirst) {
        // Small numbers count glyphs from 1, so 1 becomes kFPGlyphFirst.
        adjusted = n + kFPGlyphFirst - 1;
    } else if (n >= 1000 && n <= 1999) {
        // Shifts this block by 7000, so 1003 is looked up as 8003.
        adjusted = n + 7000;
    }
    // The number comes from a stored panel: one that names no built-in
    // image is shown as no image.
    UHandle table = nullptr;
    int32 index = 0;
    if (!BuiltInImageIndex(adjusted, &table, &index)) {
        DBPrintf("index %ld", adjusted);
        return 0;
    }
    int32 image = ImageAt(table, index);
    // An image with data is replaced by a copy; if the copy fails, the table's own image is used.
    if (image && InternalImageHasData(image, 0)) {
        int32 copy = 0;
        if (IImageToImage(image, &copy) == mgNoErr && copy) image = copy;
    }
    // The low half holds the image id and the high half the negated number. Number 8003 with image
    // 0x12 gives 0xE0BD0012. A missing image leaves the low half 0, but the result is still not 0.
    return int32(uint32(image & 0xFFFF) | (uint32(-adjusted) << 16));
}

int32 InternalImageHasData(int32 image, int32 word) {
    if (!image) return 0;
    PiccParams params{};
    params.version = uint32(word);
    // Counts as data only if the callback succeeds and also reports a nonzero result.
    return ICallPiccCallback(image, kPiccHasData, &params) == mgNoErr && params.result ? 1 : 0;
}

// ---- Referenced VIs ----

UHandle GetReferencedVI(ObjHeap heap, int32 typeDef) {
    if (ObjDpID(heap, typeDef) != kClassTypeDef) {
        DBAssert(kDBSource, __LINE__, "GetReferencedVI of an object that is no type definition");
        return nullptr;
    }
    const TypeDefRec *t = ObjAt<TypeDefRec>(heap, typeDef);
    // The flag outranks the slot: while it is set, the stored VI is not handed out.
    if (t->ddo.head.flags & kTypeDefUnresolved) return nullptr;
    return t->vi.get();
}

void SetReferencedVI(ObjHeap heap, int32 typeDef, UHandle vi) {
    if (ObjDpID(heap, typeDef) != kClassTypeDef) {
        DBAssert(kDBSource, __LINE__, "SetReferencedVI of an object that is no type definition");
        return;
    }
    TypeDefRec *t = ObjAt<TypeDefRec>(heap, typeDef);
    // The slot and the unresolved flag change together; a null vi marks the reference unresolved,
    // so GetReferencedVI agrees with the slot.
    t->vi = vi;
    if (vi) {
        t->ddo.head.flags = t->ddo.head.flags & ~kTypeDefUnresolved;
    } else {
        t->ddo.head.flags = t->ddo.head.flags | kTypeDefUnresolved;
    }
}

bool TypeDefAtSite(ObjHeap heap, int32 site) {
    // The site comes from the file: it must be the start of a live object.
    static thread_local int32 sSite, sFound;
    if (!heap || site <= 0) return false;
    sSite = site;
    sFound = 0;
    // The callback captures nothing, so the wanted offset and the answer pass through the
    // per-thread statics, which must be set before the broadcast.
    BroadcastCall(heap, [](ObjHeap, int32 offset, int32) {
        if (offset == sSite) sFound = 1;
    });
    // The order matters: the class and size are read only once the offset is known to start an
    // object, since the header of an arbitrary offset would be meaningless. The size test makes
    // sure a whole TypeDefRec fits.
    return sFound && ObjDpID(heap, site) == kClassTypeDef && GetObjSize(heap, site) >= int32(sizeof(TypeDefRec));
}

void SetReferencedVISite(ObjHeap heap, int32 site, UHandle vi) {
    if (!TypeDefAtSite(heap, site)) {
        DBPrintf("setReferencedVI: site %ld is no type definition", site);
        return;
    }
    SetReferencedVI(heap, site, vi);
}

MgErr VerifyVIRsrcModDate(UHandle vi) {
    FPath path = vi ? VIGetPath(vi) : nullptr;
    if (!path) return mgErrArg;
    uint32 date = 0;
    // A VI from a library is dated by the fourth word of its archive entry's information, any
    // other VI by its resource file.
    if (VIGetLoadFlags(vi) & kVILoadFromLibrary) {
        int32 info[4] = {};
        if (MgErr err = ArcGetInfo(path, info)) return err;
        date = uint32(info[3]);
    } else if (MgErr err = RGetModDate(path, RsrcFileRefnum(uint32(VIRec(vi)->rsrcFile)), &date, nullptr)) {
        return err;
    }
    // Any difference counts as modified, including an older date on disk.
    return date != VIRsrcModDate(vi) ? kErrVIModifiedOnDisk : mgNoErr;
}

// ---- Drawing ----

bool ObjNeedsDraw(ObjHeap heap, int32 object) {
    const Rect r = ObjBounds(heap, object);
    return WNeedsDraw(&r) != 0;
}

DColor PanelColour(ObjHeap heap) {
    const FrontPanelObj *root = FPRootObj(reinterpret_cast<UHandle>(heap));
    return root ? DColor(uint32(root->panelColor)) : kDColorNone;
}

TH LabelText(ObjHeap heap, int32 label) {
    // Unlike LabelToPStr, this accepts 0 and objects of other classes, and answers null for them.
    if (!label || !InheritsFrom(heap, label, kClassLabel)) return nullptr;
    return reinterpret_cast<TH>(ObjAt<LabelRec>(heap, label)->text.get());
}

Point MoveArrDDOToPt(ObjHeap heap, int32 array, PanelEvent *event, ActionRec *rec) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) return Point{0, 0};
    Rect cell = ObjBounds(heap, element);
    if (ObjAt(heap, array)->flags & kArrayCellsFramed) DInsetRect(&cell, -1, -1);
    const int32 h = cell.bottom - cell.top, w = cell.right - cell.left;
    // The height and width are divisors below, so an empty cell ends the move here.
    if (h <= 0 || w <= 0) return Point{0, 0};
    // Rounds down where plain division rounds towards zero. With cells 20 high, a point 1 above
    // the cell gives row -1, not 0, and 21 above gives -2.
    auto floorDiv = [](int32 a, int32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int32 rows = floorDiv(event->where.v - cell.top, h), columns = floorDiv(event->where.h - cell.left, w);
    if (!rows && !columns) return Point{0, 0};
    if (event->kind == kPanelDrag && rec->drag.heap == heap && (rec->drag.kinds & kDragKindsInternal)) {
        // Dragging the array itself, or something inside it, over itself.
        const int32 list = rec->drag.selection;
        for (int32 i = 0; i < ListCount(heap, list); i++) {
            // Walks from each dragged object up through its owners, so the array is recognised
            // whether it is dragged itself or contains what is dragged.
            for (int32 o = ListEntry(heap, list, i); o; o = ObjAt(heap, o)->owner) {
                if (o != array) continue;
                // The point is moved back into the cell the element occupies and the array stays
                // put. For a point 45 below the top of a 20-high cell, rows is 2 and the point
                // moves up 40.
                event->where.v = int16(event->where.v - rows * h);
                event->where.h = int16(event->where.h - columns * w);
                return Point{0, 0};
            }
        }
    }
    // The text is emptied before the element leaves its cell. A cursor query skips this, though it
    // still moves the element.
    if (!PanelIsCursorQuery(event->kind)) EmptyText(heap);
    // The record is fetched after EmptyText, so the pointer does not have to survive that call.
    ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    a->row = int16(int16(a->row) + rows);
    a->column = int16(int16(a->column) + columns);
    // The index moves by whole cells and the element by the same number of cells in pixels, which
    // keeps the grid origin that SizeArrayToDDO derives from them unchanged.
    const Point delta{int16(rows * h), int16(columns * w)};
    MoveWithoutBackup(heap, element, &delta);
    return delta;
}
