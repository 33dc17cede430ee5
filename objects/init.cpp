// The Init methods: each class builds a new object from its script data
// (the grouper step that makes an aggregate's parts, the images of
// decorations, the text records of labels, the data types and data-space
// entries of controls), the panel root's lists and the front-panel
// controllers; NewFPBDObject; and the disposal of what Init made when it
// fails half-way.
#include "objects/init.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/color.h"
#include "objects/allocdef.h"
#include "objects/bounds.h"
#include "objects/cosmimage.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/script.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/textrec.h"

namespace obj_init_defaults {

// The grey SupCOInitMethod stores as the panel root's colour: 0xB3 in each of the three low bytes.
int32 panelBackground(void) { return 0xB3B3B3; }
// NumericInit clamps the answer to 0 to 2 and uses it as the highest precision a numeric of class
// 2 or above may keep.
int32 defPrecision(void) { return 1; }
// With 0, LabelInit keeps the colours of the label's record; nonzero lets free and control labels
// from resources lose their fill.
int32 transparentLabels(void) { return 0; }
// With 0, StdListboxOInitMethod leaves the list part at the size its script gave it.
int32 listboxSizeToFont(ObjHeap, int32) { return 0; }
// Unites the bounds of the objects in the panel root's list. Without a root, or with no object in
// the list, the answer is the zero rectangle set at the start.
void heapDocRect(ObjHeap heap, Rect *r) {
    *r = Rect{0, 0, 0, 0};
    const int32 root = PanelRoot(heap);
    if (!root) return;
    const int32 list = ObjAt<FrontPanelObj>(heap, root)->objects;
    bool any = false;
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 o = ListEntry(heap, list, i);
        // A list may hold empty entries; they have no bounds to ask for.
        if (!o) continue;
        Rect b{};
        oGetRect(heap, o, &b, kObjRectBounds);
        if (!any)
            *r = b;
        else
            DUnionRect(&b, r);
        // The first rectangle is copied instead of united, so the zero rectangle set at the start
        // never takes part in the union.
        any = true;
    }
}

}  // namespace obj_init_defaults

QB_HOOK_DEFINE(ObjInitServices, ObjInit, QB_OBJ_INIT_SERVICES, obj_init_defaults)

extern "C" {
// A numeric representation asked for from outside the script. NumericInit obeys 1 to 30 and takes
// the script's own code for any other value, so 0 means no request.
uint8 gBuildDDONumTypeCode = 0;
}

// Calls oSetDir only when the class's slot holds a method, so it can be used on an object of a
// class without one. Answers 1 only when the method ran and answered nonzero; a null object gives
// 0.
int32 SetDirIfMethod(ObjHeap heap, int32 object, int32 indicator) {
    if (!object || DPSlotHolds(ObjDpID(heap, object), kSlotSetDir) != kDPRoleMethod) return 0;
    return oSetDir(heap, object, indicator) ? 1 : 0;
}

namespace {

constexpr const char kDBSource[] = "init";

// Init nests one level per part; deeper scripts are refused so that the
// objects they make stay within the depth of an object path.
constexpr int32 kMaxInitDepth = kObjMaxOwnerDepth - 2;
// The number of GrouperStep calls now running, one inside the other. It is shared by all heaps and
// changed only through DepthGuard.
int32 gInitDepth = 0;

// The status word of a new numeric or Boolean: no minimum, maximum or
// increment set.
constexpr uint32 kNewDisplayStatus = 0x00E0;
// Flags of the panel root set by its Init.
constexpr uint32 kRootInitFlags = 0x10000;
// A Boolean's text part that is centred on its image.
constexpr uint32 kBoolTextCentred = 0x10;
constexpr int32 kBoolTextAttachment = 15;
// A ring's pictures part that keeps its pictures where the script put them.
constexpr uint32 kRingPictsPlaced = 0x10000;
// The listbox options a script may set.
constexpr uint32 kListboxScriptFlags = 0xBC0B;
// This bit is also in kListboxScriptFlags (0xBC0B contains 0x2000), so the stored options agree
// with the data type chosen from it.
constexpr uint32 kListboxMultiple = 0x2000;
constexpr int32 kListboxFlagsAt = 52;
// Text modes of labels.
constexpr int32 kTextModeNotPanel = 0x4000;
// Bits LabelInit removes from the record's text mode.
constexpr int32 kTextModeCleared = 0xC0;
// Bits LabelInit takes from the default style, when that style applies, in place of the record's.
constexpr int32 kTextModeStyle = 0x30;
// The script of the dialog's default Boolean.
constexpr int32 kDefaultButtonScript = 3130;
// Built-in types of new controls (gTDTable indices).
constexpr int32 kTDInt32 = 3;
constexpr int32 kTDString = 15;
constexpr int32 kTDBoolean = 16;
constexpr int32 kTDInt32Array = 42;
// Added to representation codes 21 to 23 to get their table index, so 21 gives 86 and 23 gives 88.
constexpr int32 kTDEnumOffset = 65;

// Counts a nesting level for as long as it is in scope, so that the early returns of GrouperStep
// lower the count too.
struct DepthGuard {
    DepthGuard() { gInitDepth++; }
    ~DepthGuard() { gInitDepth--; }
};

// Releases a block of script data when it goes out of scope.
struct HeldData {
    ScriptData d;
    // No failure is reported from here: users test the extent of the block with Has before they
    // rely on its contents.
    HeldData(uint32 type, int32 id) { GetScriptData(type, id, &d); }
    ~HeldData() { ReleaseScriptData(&d); }
    // A copy would release the same block a second time.
    HeldData(const HeldData &) = delete;
    HeldData &operator=(const HeldData &) = delete;
};

// Reads an Init's data as the point the new object is placed from; null means no offset.
// FPDCOOInitMethod must not use this, since its data is an object reference and not a pointer to a
// point.
Point OriginOf(const void *initData) {
    return initData ? *static_cast<const Point *>(initData) : Point{0, 0};
}

Rect Moved(Rect r, const Point &by) {
    DOffsetRect(&r, by.h, by.v);
    return r;
}

// Fails an Init: everything made for the object goes with it.
int32 Fail(ObjHeap heap, int32 object) {
    // The object must not be used after this. The 0 returned below lets an Init end with one
    // return statement, and tells its caller that nothing is left to dispose of.
    DisposeNewObject(heap, object);
    return 0;
}

// Fails an Init whose script data is malformed, which the script being
// played then answers.
int32 Refuse(ObjHeap heap, int32 object) {
    // Used for wrong data only. A failed allocation, or a part's Init that has already failed,
    // goes to Fail directly and adds no report of malformed data.
    ScriptDataMalformed();
    return Fail(heap, object);
}

// Fails an Init whose image could not be loaded: short memory, or an image
// the script names wrongly.
int32 FailImage(ObjHeap heap, int32 object, MgErr err) {
    return err == mgErrMemFull ? Fail(heap, object) : Refuse(heap, object);
}

// The common head of a script record: flags, part id, master part and
// attachment (the words at 0, 4, 6 and 8). False for a part id no panel may
// hold.
bool SetHead(ObjHeap heap, int32 object, const ScriptData &d) {
    const int32 partID = d.I16(4);
    // Tested before the first field is written, so a refused record leaves the object's head as it
    // was.
    if (!PartIDValid(partID)) return false;
    FPObject *o = ObjAt(heap, object);
    o->flags = uint32(d.I32(0));
    o->partID = int16(partID);
    o->partOrd = 0;
    o->masterPart = d.I16(6);
    o->attachment = d.I16(8);
    return true;
}

// An object of the class, registered as a user of it.
int32 MakeObject(ObjHeap heap, DpID id) {
    // The id must have a descriptor, because its instance size is read without a test. Callers
    // pass a class approved by ScriptMakesClass or a fixed one.
    const int32 object = NewObject(heap, DPDescriptor(id)->instanceSize, id);
    if (object) RegisterObjectClassUse(heap, object, id);
    return object;
}

// ---- The grouper step ----

struct PartEntry {
    DpID id;
    int32 script;
};

// Builds an aggregate in three passes: the script record is read into a local table, the parts are
// made and linked one by one, then sizes and direction are set once every part exists. Part Inits
// may come back here through oInit for nested groupers. Returns the object, or 0 with the object
// and its finished parts disposed of.
int32 GrouperStep(ObjHeap heap, int32 object, const Point &origin, int32 scriptID) {
    DepthGuard depth;
    if (gInitDepth > kMaxInitDepth) return Refuse(heap, object);
    std::vector<PartEntry> entries;
    uint32 flags = 0;
    {
        // Held only within this block, so the record is released before any part is made and
        // nested scripts do not keep their owners' records in memory.
        HeldData held(kScriptDDOD, scriptID);
        const ScriptData &d = held.d;
        if (!d.Has(0, 12)) {
            DBPrintf("Grouper doesn't have a partsList");
            return Refuse(heap, object);
        }
        // The count at 10 is followed by 8-byte entries: a class id in four bytes, then a script
        // id in two; the last two are not read. Two parts need 12 + 16 = 28 bytes, with the second
        // entry's class at 20 and its script at 24.
        const int32 n = d.I16(10);
        if (n < 0 || !d.Has(12, 8 * n) || !SetHead(heap, object, d)) return Refuse(heap, object);
        flags = uint32(d.I32(0));
        entries.reserve(size_t(n));
        for (int32 i = 0; i < n; i++) entries.push_back(PartEntry{d.I32(12 + 8 * i), d.I16(16 + 8 * i)});
    }
    const int32 n = int32(entries.size());
    // Cleared before the list is allocated, because a failure there leads to DisposeTree, which
    // reads this word.
    ObjAt(heap, object)->parts = 0;
    // The list's size is rounded up to a multiple of 16, and is at least 16: a header and entries
    // of 20 bytes together give 35 / 16 * 16 = 32.
    int32 list = NewObject(heap, std::max<int32>(16, (kObjListHeaderSize + 4 * n + 15) / 16 * 16), kClassList);
    if (!list) return Fail(heap, object);
    // The count covers the whole list before a part is made. DisposeTree walks that many entries
    // after a failure and passes over those that are 0.
    ObjAt<ObjListRec>(heap, list)->count = n;
    ObjAt(heap, object)->parts = list;
    for (int32 i = 0; i < n; i++) {
        const PartEntry &e = entries[size_t(i)];
        // Class and script id are tested per entry just before use, so a bad entry is refused
        // after the parts before it were made; Refuse then takes those away with the object.
        if (!ScriptMakesClass(e.id) || e.script == 0 || e.script < kScriptNextBlock) return Refuse(heap, object);
        int32 part = MakeObject(heap, e.id);
        if (!part) return Fail(heap, object);
        // Init may move the object when it grows it, so the reference it returns replaces the old
        // one. A part whose Init fails has disposed of itself and is not in the list yet.
        part = oInit(heap, part, &origin, e.script);
        if (!part) return Fail(heap, object);
        list = ObjAt(heap, object)->parts;
        ObjAt<ObjListRec>(heap, list)->entries[i] = part;
        // Set before the role test below: DisposeOwned takes only objects whose owner is the
        // holder, so a part refused there would otherwise be left behind.
        ObjAt(heap, part)->owner = object;
        // A part must take what its owner hands a part of its role.
        if (!ObjPartTakesRole(ObjDpID(heap, object), ObjAt(heap, part)->partID, e.id)) return Refuse(heap, object);
    }
    // Sizing waits until all parts are linked, since the owner is sized with its whole list in
    // place.
    bool anyText = false;
    for (int32 i = 0; i < n; i++) {
        const int32 part = ListEntry(heap, ObjAt(heap, object)->parts, i);
        if (!TextPart(ObjDpID(heap, part))) continue;
        anyText = true;
        // The text part settles its own size first, then the owner is sized with that part's id;
        // the other order would lay the owner out around the old text size.
        oSize(heap, part, nullptr, 0);
        oSize(heap, object, nullptr, ObjAt(heap, part)->partID);
    }
    // With no text part the loop above never sized the owner, so it is sized once here, for no
    // part in particular.
    if (!anyText) oSize(heap, object, nullptr, 0);
    // The direction comes from the flags saved out of the released record. A class without the
    // method is left alone, and the answer is not needed.
    SetDirIfMethod(heap, object, int32(flags & kFPObjIndicator));
    return object;
}

// A control's type: the built-in descriptor labelled with its label's text.
// Returns the type ID; 0 when it could not be made or labelled.
TypeID LabelledType(ObjHeap heap, int32 object, int32 index) {
    // Used after GrouperStep, because the name comes from a label that is made as one of the
    // object's parts.
    const TypeID id = MakeTypeIDFromTable(heap, index);
    if (!id) return 0;
    if (SetTDName(heap, id, DDOName(heap, object)) != mgNoErr) {
        // The object does not refer to the type yet, so its disposal would not free it; it has to
        // go here.
        DisposeTypeID(heap, id);
        return 0;
    }
    return id;
}

}  // namespace

// ---- Decorations ----

namespace {

// Whether an image kind is one scripts may name.
bool ImageKindValid(int32 kind) { return kind >= kConfigImageBuiltIn && kind <= kConfigImageRsrc; }

}  // namespace

int32 CosmOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    const Point origin = OriginOf(initData);
    HeldData held(kScriptCosm, scriptID);
    const ScriptData &d = held.d;
    // The 36-byte record holds the head, the bounds at 12, two colours at 20 and 24, the image
    // kind at 28 and the image at 32. SetHead stands last in the test, so a short record or a bad
    // kind changes nothing in the object.
    if (!d.Has(0, 36) || !ImageKindValid(d.I32(28)) || !SetHead(heap, object, d)) return Refuse(heap, object);
    CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
    c->fore = uint32(d.I32(20));
    c->back = uint32(d.I32(24));
    Rect r = Moved(d.RectAt(12), origin);
    int32 word = 0;
    const int32 kind = d.I32(28);
    if (const MgErr err = QBLoadConfigImage(kind, d.I32(32), &word, &r)) return FailImage(heap, object, err);
    // The loader receives the rectangle by address. For a clip image the rectangle is moved by the
    // origin after the load as well; the other kinds keep it as the loader left it.
    if (kind == kConfigImageClip) r = Moved(r, origin);
    ObjAt(heap, object)->parts = word;
    SetObjBounds(heap, object, r);
    return object;
}

namespace {

// Grows an object to size bytes (never shrinks it). False when memory is
// short; *object may move.
bool GrowTo(ObjHeap heap, int32 *object, int32 size) {
    if (GetObjSize(heap, *object) >= size) return true;
    return SetObjSize(heap, object, size) == mgNoErr;
}

}  // namespace

int32 MultiCosmOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    const Point origin = OriginOf(initData);
    HeldData held(kScriptMCos, scriptID);
    const ScriptData &d = held.d;
    const int32 n = d.I32(28);
    // The limit of 0x7FFF fits the 16-bit count stored below and keeps 8 * n from overflowing.
    // Three frames need 32 + 24 = 56 bytes.
    if (!d.Has(0, 32) || n < 0 || n > 0x7FFF || !d.Has(32, 8 * n) || !SetHead(heap, object, d))
        return Refuse(heap, object);
    // The kinds of all frames are tested before the object grows or an image is loaded, so a bad
    // last entry costs no loading.
    for (int32 i = 0; i < n; i++)
        if (!ImageKindValid(d.I32(32 + 8 * i))) return Refuse(heap, object);
    // Growing may move the object, so pointers into it are taken only after this.
    if (!GrowTo(heap, &object, kMultiCosmFramesAt + kMultiFrameSize * n)) return Fail(heap, object);
    MultiCosmRec *m = ObjAt<MultiCosmRec>(heap, object);
    m->cosm.fore = uint32(d.I32(20));
    m->cosm.back = uint32(d.I32(24));
    m->current = 0;
    m->count = int16(n);
    Rect bounds = Moved(d.RectAt(12), origin);
    for (int32 i = 0; i < n; i++) {
        // Each frame starts from a fresh copy of the script's rectangle, so what one load does to
        // it does not reach the next frame. The last frame's result becomes the object's bounds.
        Rect r = bounds;
        int32 word = 0;
        const MgErr err = QBLoadConfigImage(d.I32(32 + 8 * i), d.I32(36 + 8 * i), &word, &r);
        // Stored before the error is looked at, so that the object already holds the word when a
        // failure disposes of it.
        ObjField<be32>(heap, object, kMultiCosmFramesAt + kMultiFrameSize * i) = word;
        if (err != mgNoErr) return FailImage(heap, object, err);
        if (i == n - 1) bounds = r;
    }
    SetObjBounds(heap, object, bounds);
    // The head's image word repeats the current frame's, which is frame 0 in a new object; it is 0
    // when there are no frames.
    ObjAt(heap, object)->parts = n ? int32(ObjField<be32>(heap, object, kMultiCosmFramesAt)) : 0;
    return object;
}

// Unlike a multi-cosmetic, every frame here has its own rectangle and colours. A script entry is
// 24 bytes: rectangle, fore colour at 8, back colour at 12, image kind at 16 and image at 20. The
// entry of frame 1 thus starts at 16 + 24 = 40 and has its kind at 56.
int32 BigMultiCosmOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    const Point origin = OriginOf(initData);
    HeldData held(kScriptBCos, scriptID);
    const ScriptData &d = held.d;
    constexpr int32 kEntry = 24;
    const int32 n = d.I32(12);
    if (!d.Has(0, 16) || n < 0 || n > 0x7FFF || !d.Has(16, kEntry * n) || !SetHead(heap, object, d))
        return Refuse(heap, object);
    for (int32 i = 0; i < n; i++)
        if (!ImageKindValid(d.I32(16 + kEntry * i + 16))) return Refuse(heap, object);
    if (!GrowTo(heap, &object, kMultiCosmFramesAt + kBigFrameSize * n)) return Fail(heap, object);
    ObjAt<MultiCosmRec>(heap, object)->current = 0;
    ObjAt<MultiCosmRec>(heap, object)->count = int16(n);
    for (int32 i = 0; i < n; i++) {
        const int32 at = 16 + kEntry * i;
        Rect r = Moved(d.RectAt(at), origin);
        int32 word = 0;
        const MgErr err = QBLoadConfigImage(d.I32(at + 16), d.I32(at + 20), &word, &r);
        // Located after the load, so no pointer into the heap is kept across it.
        BigMultiFrame *f = ObjAt<BigMultiFrame>(heap, object + kMultiCosmFramesAt + kBigFrameSize * i);
        f->image = word;
        if (err != mgNoErr) return FailImage(heap, object, err);
        f->bounds = ToStoredRect(r);
        f->fore = uint32(d.I32(at + 8));
        f->back = uint32(d.I32(at + 12));
    }
    // The head takes on frame 0, to agree with current = 0. With no frames there is nothing to
    // copy and the head keeps its earlier bounds and colours.
    if (n > 0) {
        const BigMultiFrame f0 = *ObjAt<BigMultiFrame>(heap, object + kMultiCosmFramesAt);
        CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
        c->head.bounds = f0.bounds;
        c->head.parts = int32(f0.image);
        c->fore = uint32(f0.fore);
        c->back = uint32(f0.back);
    }
    return object;
}

// ---- Labels ----

namespace {

// The font of a label record's font reference at 52; *end gets the offset
// just past it. Returns 0 (no font) when the reference runs past the block.
FontId RecordFont(const ScriptData &d, int32 *end) {
    // The reference is a length byte and its data, padded together to a multiple of four: length 7
    // takes 8 bytes and length 8 takes 12. The caller must have made sure that the block reaches
    // past 52.
    const int32 len = d.U8(52);
    const int32 padded = (len + 4) & ~3;
    if (!d.Has(52, padded)) return 0;
    *end = 52 + padded;
    // A short reference names a predefined font by the index at 53, a longer one is a stashed
    // font. An index outside the fonts in use or outside the table falls back to the application
    // font instead of failing the label.
    if (len <= 7) {
        const int32 index = d.U8(53);
        if (index >= gNumQBFonts || index >= int32(sizeof gQBFonts / sizeof gQBFonts[0])) {
            DBPrintf("The predefined font is not valid, using gAppFont");
            return TFontAddRef(FontId(gMGConfigSettings.appFont));
        }
        return TFontAddRef(gQBFonts[index]);
    }
    return TUnstashFontIn(d.Bytes(52), padded);
}

// Releases a font reference when it goes out of scope.
struct HeldFont {
    // The flag alone decides about the release, so a font value of 0 needs no special meaning
    // here.
    FontId font = 0;
    bool held = false;
    ~HeldFont() {
        if (held) TDisposeFont(font);
    }
};

// The text of a label record: after the font reference (Labl) or the item
// list (MLbl). The label's text record, its image and its head; items, when
// given, receives the item list (the native counted list) of a MultiLabel.
int32 LabelInit(ObjHeap heap, int32 object, const Point &origin, int32 scriptID, bool multi) {
    HeldData held(multi ? kScriptMLbl : kScriptLabl, scriptID);
    const ScriptData &d = held.d;
    // The 56 bytes reach to the end of the shortest font reference, which RecordFont counts on.
    if (!d.Has(0, 56) || !ImageKindValid(d.I32(32)) || !SetHead(heap, object, d)) return Refuse(heap, object);
    const int32 partID = d.I16(4);
    const bool freeOrControlLabel = partID == 0 || partID == kPartLabel;
    const bool panel = IsPanelHeap(heap);
    const bool fromResource = scriptID > 0;
    // The default style applies to free and control labels made from the
    // program's resources; a multi-label always keeps its record's.
    const bool defaultStyle = !multi && fromResource && freeOrControlLabel;
    // Transparency needs the service's consent, a panel heap, a positive script id and a free or
    // control label; with any of these missing the record's colours stand.
    const bool transparent =
        !multi && gObjInitServices.transparentLabels() && panel && fromResource && freeOrControlLabel;

    HeldFont font;
    int32 at = 0;
    font.font = RecordFont(d, &at);
    // RecordFont sets the offset only on success, so an offset still 0 tells a failed reference
    // from a font whose value is 0.
    font.held = at != 0;
    if (!font.held) return Refuse(heap, object);
    // A MultiLabel's items: a big-endian count, then Pascal strings, made
    // into the native counted list.
    UHandle items = nullptr;
    int32 shownLen = 0, shownAt = 0;
    if (multi) {
        const int32 count = d.I32(at);
        if (!d.Has(at, 4) || count < 0) return Refuse(heap, object);
        // The walk runs from the count over the strings, testing each length byte before the
        // characters it announces. Items of 2 and 1 characters give 4 + 3 + 2 = 9 bytes to copy.
        int64 p = at + 4;
        for (int32 i = 0; i < count; i++) {
            if (!d.Has(int32(p), 1) || !d.Has(int32(p) + 1, d.U8(int32(p)))) return Refuse(heap, object);
            p += 1 + d.U8(int32(p));
        }
        const int32 bytes = int32(p - at);
        items = AZNewHandle(bytes);
        if (!items) return Fail(heap, object);
        std::memcpy(*items, d.Bytes(at), size_t(bytes));
        // The copy above brought the count over in the script's byte order; this overwrites it
        // with the decoded one, so it has to come second.
        std::memcpy(*items, &count, 4);
        // The first item is the one shown: its length byte follows the four bytes of the count and
        // its characters start one further on. An empty list shows no text.
        if (count > 0) {
            shownAt = at + 5;
            shownLen = d.U8(at + 4);
        }
    } else {
        // A plain label has one string with a four-byte length, where list items have a single
        // length byte.
        const int32 len = d.I32(at);
        if (!d.Has(at, 4) || len < 0 || !d.Has(at + 4, len)) return Refuse(heap, object);
        shownAt = at + 4;
        shownLen = len;
    }

    LabelRec *l = ObjAt<LabelRec>(heap, object);
    const uint32 fore = transparent ? kDColorNone : uint32(d.I32(20));
    const uint32 back = transparent ? kDColorNone : uint32(d.I32(24));
    l->cosm.fore = fore;
    l->cosm.back = back;
    Rect r = d.RectAt(12);
    int32 word = 0;
    const MgErr imageErr = QBLoadConfigImage(d.I32(32), d.I32(36), &word, &r);
    // Stored before the error test, so a failing Init leaves the word in the object for its
    // disposal.
    ObjAt(heap, object)->parts = word;
    if (imageErr != mgNoErr) {
        // The list is attached to the object only at the very end, so until then disposal of the
        // object does not reach it and each failure has to free it.
        if (items) AZDisposeHandle(items);
        return FailImage(heap, object, imageErr);
    }
    // The record's rectangle went into the load unmoved; the origin is added only now, to the
    // rectangle and the image together.
    OffsetCosm(&r, word, &origin);
    SetObjBounds(heap, object, r);
    // The text box is the label's box drawn in by four margins. A label of 0, 0, 20, 100 with
    // margins of 2, 3, 2 and 3 gets the text box 2, 3, 18, 97, in the order top, left, bottom,
    // right.
    Rect text = r;
    text.top = int16(text.top + d.I16(40));
    text.left = int16(text.left + d.I16(42));
    text.bottom = int16(text.bottom - d.I16(44));
    text.right = int16(text.right - d.I16(46));
    int32 mode = d.I32(48);
    if (!panel) mode |= kTextModeNotPanel;
    // The low four bits are a value, not flags: 3 is turned into 2 and the higher bits stay, so
    // 0x13 becomes 0x12.
    if ((mode & 0xF) == 3) mode = (mode & ~0xF) | 2;
    mode &= ~kTextModeCleared;
    DColor textColour = DColor(d.I32(28));
    HeldFont styleFont;
    FontId useFont = font.font;
    if (defaultStyle) {
        int32 style = 0;
        // The added reference is what styleFont gives back on return. The record's own font stays
        // held and is released as well, though it is not used.
        styleFont.font = TFontAddRef(GetDefaultFont(nullptr, nullptr, &style, 1));
        styleFont.held = true;
        useFont = styleFont.font;
        textColour = 0;
        // Only the style bits change hands: mode 0x12 with a style of 0x20 becomes 0x22.
        mode = (mode & ~kTextModeStyle) | (style & kTextModeStyle);
    }
    if (partID == kPartRingShownText) textColour = DColor(gMGConfigSettings.menubarForeground);
    if (shownAt && !d.Has(shownAt, shownLen)) shownLen = 0;
    TH t = TNew(&text, mode, shownLen ? reinterpret_cast<const char *>(d.Bytes(shownAt)) : "", shownLen, useFont,
                textColour, transparent ? kDColorNone : back);
    if (!t) {
        if (items) AZDisposeHandle(items);
        return Fail(heap, object);
    }
    // The text record now belongs to the object, and its words are stored only after it could be
    // made, so no failure path has to free it by hand.
    ObjField<beHandleSlot>(heap, object, kLabelTextAt) = reinterpret_cast<UHandle>(t);
    if (multi) {
        ObjField<be32>(heap, object, kMultiLabelCurrentAt) = 0;
        ObjField<beHandleSlot>(heap, object, kMultiLabelListAt) = items;
    }
    return object;
}

}  // namespace

int32 LabelOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    return LabelInit(heap, object, OriginOf(initData), scriptID, false);
}

int32 MultiLabelOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    return LabelInit(heap, object, OriginOf(initData), scriptID, true);
}

int32 BigMultiLabelOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    object = LabelInit(heap, object, OriginOf(initData), scriptID, true);
    if (!object) return 0;
    // The object may move here, so the reference is updated through its address and the head is
    // read again below.
    if (!GrowTo(heap, &object, kBigMultiLabelLinesAt + kBigMultiLabelLineSize)) return Fail(heap, object);
    const CosmeticRec c = *ObjAt<CosmeticRec>(heap, object);
    // The line count starts at 0, yet the first line record is filled with the label's own bounds
    // and colours.
    ObjField<be16>(heap, object, kBigMultiLabelCountAt) = 0;
    *ObjAt<StoredRect>(heap, object + kBigMultiLabelLinesAt) = c.head.bounds;
    ObjField<be32>(heap, object, kBigMultiLabelLinesAt + 8) = uint32(c.fore);
    ObjField<be32>(heap, object, kBigMultiLabelLinesAt + 12) = uint32(c.back);
    return object;
}

// ---- Controls ----

int32 GrouperOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    return GrouperStep(heap, object, OriginOf(initData), scriptID);
}

int32 StdBoolOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    object = GrouperStep(heap, object, OriginOf(initData), scriptID);
    if (!object) return 0;
    // The type can be labelled only after the grouper step has made the label. Until it is stored
    // in the object, a failure must not leave it behind, which LabelledType sees to.
    const TypeID type = LabelledType(heap, object, kTDBoolean);
    if (!type) return Fail(heap, object);
    DDORec *ddo = ObjAt<DDORec>(heap, object);
    ddo->status = kNewDisplayStatus;
    ddo->typeID = type;
    const int32 text = FindPart(heap, object, kPartBoolText, 0);
    const int32 image = FindPart(heap, object, kPartBoolImage, 0);
    // The text is centred only when it is attached to the image, with the expected attachment and
    // the centring flag; a text placed in another way keeps the script's position.
    if (text && image) {
        const FPObject *t = ObjAt(heap, text);
        if (t->masterPart == kPartBoolImage && t->attachment == kBoolTextAttachment &&
            (uint32(t->flags) & kBoolTextCentred)) {
            Rect tr{}, ir{};
            oGetRect(heap, text, &tr, kObjRectBounds);
            oGetRect(heap, image, &ir, kObjRectBounds);
            Point tc{}, ic{};
            RectCentroid(&tr, &tc);
            RectCentroid(&ir, &ic);
            // The way from the text's centre to the image's: centres at v 46 and v 50 with equal h
            // give a move of 4 down. Two equal centres need no move, but the owner is sized for
            // the text in either case.
            const Point delta{int16(ic.v - tc.v), int16(ic.h - tc.h)};
            if (delta.v || delta.h) oMove(heap, text, &delta);
            oSize(heap, object, nullptr, kPartBoolText);
        }
    }
    if (scriptID == kDefaultButtonScript && IsPanelHeap(heap) && gOverlapHooks.platformSpecificBool(heap, object)) {
        const int32 root = PanelRoot(heap);
        const int32 hot = root ? int32(ObjAt<FrontPanelObj>(heap, root)->hotKeys) : 0;
        // The first hot key slot goes to the default button only while it is empty, so a second
        // one does not displace the first.
        if (hot && ListCount(heap, hot) > 0 && ListEntry(heap, hot, 0) == 0)
            ObjAt<ObjListRec>(heap, hot)->entries[0] = object;
    }
    return object;
}

namespace {

// The representation a new numeric takes: the script's, or the one external
// code asks for, cut to the configured precision.
int32 NumericInit(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    object = GrouperStep(heap, object, OriginOf(initData), scriptID);
    if (!object) return 0;
    int32 code = 0, fmt = 0;
    {
        HeldData held(kScriptSNUM, scriptID);
        // The numeric's own block has the same script id as the grouper's but another type: the
        // representation code at 0 and the display format at 2.
        if (!held.d.Has(0, 4)) return Refuse(heap, object);
        code = held.d.I16(0);
        fmt = held.d.I16(2);
    }
    if (gBuildDDONumTypeCode >= 1 && gBuildDDONumTypeCode <= 30) {
        code = gBuildDDONumTypeCode;
        const int32 cls = NumClass(code);
        // A requested code brings its own display format, as the script's was meant for the
        // script's code: 64 for class 0, 65 for class 1 and -2 for the rest.
        fmt = cls == 0 ? 64 : cls == 1 ? 65 : -2;
    }
    // Must precede the table lookups below, which are indexed with the code.
    if (code < 1 || code > 30) return Refuse(heap, object);
    ObjAt<DDORec>(heap, object)->status = kNewDisplayStatus;
    const int32 cls = gQBNumClass[code];
    const int32 limit = std::clamp<int32>(gObjInitServices.defPrecision(), 0, 2);
    // Classes 0 and 1 are never cut. In the others a code above the limit is exchanged for the one
    // of the same class at the limit: with the default of 1, precision 2 becomes precision 1.
    if (cls >= 2 && gQBNumPrec[code] > limit) code = gQBNumCode[cls][limit];
    // Codes 21 to 23 have entries of their own, so 22 gives 87. The others drop bit 0x10 and share
    // an entry with the code below: 25 gives 9.
    const int32 index = (code >= 21 && code <= 23) ? code + kTDEnumOffset : (code & ~0x10);
    const TypeID type = MakeTypeIDFromTable(heap, index);
    if (!type) return Fail(heap, object);
    const ConstPStr name = DDOName(heap, object);
    // A numeric without a label is accepted, and a failure to set the name is ignored, unlike in
    // LabelledType.
    if (name && name[0]) (void)SetTDName(heap, type, name);
    ObjAt<DDORec>(heap, object)->typeID = type;
    ObjField<be16>(heap, object, kNumFmtCodeAt) = int16(fmt);
    // Comes after the type and format are stored, so the allocation finds the object complete.
    if (DoAllocDef(heap, object) != 0) return Fail(heap, object);
    return object;
}

}  // namespace

int32 StdNumOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    return NumericInit(heap, object, initData, scriptID);
}

int32 StdRingOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    object = NumericInit(heap, object, initData, scriptID);
    if (!object) return 0;
    const int32 picts = FindPart(heap, object, kPartRingPicts, 0);
    const int32 content = FindPart(heap, object, kPartContent, 0);
    // The class is tested because the loop below reads frames of the big multi-cosmetic's size,
    // which another class of picture part would not have.
    if (picts && content && !(uint32(ObjAt(heap, picts)->flags) & kRingPictsPlaced) &&
        ObjDpID(heap, picts) == kClassBigMultiCosmetic) {
        const Rect r = ObjBounds(heap, content);
        Point centre{};
        RectCentroid(&r, &centre);
        const int32 n = ObjRecordCount(heap, picts, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
        // Every picture is centred on the content part, whatever rectangle its script gave it.
        for (int32 i = 0; i < n; i++) SetPictRect(heap, picts, i, &centre);
    }
    return object;
}

int32 StdStringOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    object = GrouperStep(heap, object, OriginOf(initData), scriptID);
    if (!object) return 0;
    const TypeID type = LabelledType(heap, object, kTDString);
    if (!type) return Fail(heap, object);
    // The status word is not set here, unlike for Booleans and numerics.
    ObjAt<DDORec>(heap, object)->typeID = type;
    return object;
}

int32 StdListboxOInitMethod(ObjHeap heap, int32 object, const void *initData, int32 scriptID) {
    const Point origin = OriginOf(initData);
    object = GrouperStep(heap, object, origin, scriptID);
    if (!object) return 0;
    int32 labelScript = 0;
    uint32 flags = 0;
    {
        HeldData held(kScriptSLBX, scriptID);
        if (!held.d.Has(0, 8)) return Refuse(heap, object);
        labelScript = held.d.I32(0);
        flags = uint32(held.d.I32(4));
    }
    // The same rule for script ids as for a grouper's parts; the label is not in the parts list,
    // so GrouperStep has not tested it.
    if (labelScript == 0 || labelScript < kScriptNextBlock) return Refuse(heap, object);
    int32 label = MakeObject(heap, kClassLabel);
    if (!label) return Fail(heap, object);
    label = oInit(heap, label, &origin, labelScript);
    if (!label) return Fail(heap, object);
    // Owner and reference are both set before the next step that can fail, as DisposeTree finds
    // this label through the listbox's own word and takes it only when the owner matches.
    ObjAt(heap, label)->owner = object;
    ObjField<be32>(heap, object, kListboxTextPartAt) = label;
    ObjField<ube32>(heap, object, kListboxFlagsAt) = flags & kListboxScriptFlags;
    // A listbox with multiple selection has an array of int32 as its value, any other a single
    // int32.
    const TypeID type = LabelledType(heap, object, (flags & kListboxMultiple) ? kTDInt32Array : kTDInt32);
    if (!type) return Fail(heap, object);
    ObjAt<DDORec>(heap, object)->typeID = type;
    if (gObjInitServices.listboxSizeToFont(heap, object)) oSize(heap, object, nullptr, kPartListboxList);
    if (DoAllocDef(heap, object) != 0) return Fail(heap, object);
    return object;
}

int32 SupCOInitMethod(ObjHeap heap, int32 object, const void *, int32) {
    const int32 elements = NewObject(heap, 16, kClassList);
    // Each list is tried only when the one before it was made, so testing the last one covers all
    // three. On failure those already made are disposed of by hand, because the root does not
    // refer to them yet.
    const int32 objects = elements ? NewObject(heap, 16, kClassList) : 0;
    const int32 hot = objects ? NewObject(heap, kObjListHeaderSize + 4 * kHotKeySlots, kClassList) : 0;
    if (!hot) {
        if (elements) DisposeObject(heap, elements);
        if (objects) DisposeObject(heap, objects);
        return Fail(heap, object);
    }
    // The hot key list has a fixed number of slots and is full length from the start; a slot of 0
    // is free, as StdBoolOInitMethod expects.
    ObjAt<ObjListRec>(heap, hot)->count = kHotKeySlots;
    FrontPanelObj *root = ObjAt<FrontPanelObj>(heap, object);
    root->panelColor = uint32(gObjInitServices.panelBackground());
    root->elements = elements;
    root->objects = objects;
    root->hotKeys = hot;
    root->flags = uint32(root->flags) | kRootInitFlags;
    return object;
}

// Objects of this class itself are never made through Init, so it always fails and disposes of
// what it was given.
int32 DCOOInitMethod(ObjHeap heap, int32 object, const void *, int32) { return Fail(heap, object); }

int32 FPDCOOInitMethod(ObjHeap heap, int32 object, const void *initData, int32) {
    // The data is the reference of the display object itself, carried in the pointer's value; it
    // must not be dereferenced.
    const int32 display = int32(reinterpret_cast<intptr_t>(initData));
    if (!display) return Fail(heap, object);
    const UHandle vi = HeapVI(heap);
    int32 cross = 0;
    // Only a standard VI gets the list of cross references; elsewhere the word is left alone.
    if (vi && VIGetKind(vi) == kVIKindStandard) {
        cross = NewObject(heap, 16, kClassCrossList);
        if (!cross) return Fail(heap, object);
        ObjAt<FPDCORec>(heap, object)->dco.crossRefs = cross;
    }
    // The controller gets a type ID of its own for the display's data type, so each of the two
    // disposes of its own.
    const TypeID type = NewTypeID(heap, heap, oGetDataType(heap, display));
    if (!type) return Fail(heap, object);
    FPDCORec *c = ObjAt<FPDCORec>(heap, object);
    c->dco.typeID = type;
    c->initMark = -1;
    c->ddo = display;
    // Remembered so that a failure can hand the display back as it came.
    const int32 oldOwner = ObjAt(heap, display)->owner;
    ObjAt(heap, display)->owner = object;
    if (DoAllocDef(heap, object) != 0) {
        // The display is the caller's: it keeps it, with its owner.
        ObjAt<FPDCORec>(heap, object)->ddo = 0;
        ObjAt(heap, display)->owner = oldOwner;
        return Fail(heap, object);
    }
    // The controller repeats the display's indicator flag and its status bits in 0x03E0, and its
    // other bits stay. A new numeric's status of 0x00E0 thus sets all three of its bits here.
    const DDORec *d = ObjAt<DDORec>(heap, display);
    const uint32 indicator = uint32(d->head.flags) & kFPObjIndicator;
    const uint32 status = uint32(d->status) & 0x03E0;
    c = ObjAt<FPDCORec>(heap, object);
    c->dco.flags = (uint32(c->dco.flags) & ~kFPObjIndicator) | indicator;
    c->status = uint16((uint32(c->status) & ~0x03E0u) | status);
    return object;
}

// Nothing to set up and no script to read, so the object is returned as it was made.
int32 WizardDataOInitMethod(ObjHeap, int32 object, const void *, int32) { return object; }

// The classes that only loaded panels and copies make.
int32 NotByScriptOInitMethod(ObjHeap heap, int32 object, const void *, int32) {
    DBAssert(kDBSource, __LINE__, "oInit of a class that scripts never make");
    return Fail(heap, object);
}

// ---- Which classes scripts make ----

int32 ScriptMakesClass(DpID id) {
    // The list of classes that a parts list or NewFPBDObject may name. A class added here has to
    // have an Init that works from script data, since both callers go on to oInit.
    switch (id) {
        case kClassCosmetic:
        case kClassLabel:
        case kClassMultiCosmetic:
        case kClassBigMultiCosmetic:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassDDO:
        case kClassGrouper:
        case kClassBoolean:
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp:
        case kClassString:
        case kClassRing:
        case kClassListbox: return 1;
        default: return 0;
    }
}

// Decides which parts GrouperStep sizes by themselves before it sizes their owner.
int32 TextPart(DpID id) {
    switch (id) {
        case kClassLabel:
        case kClassMultiLabel:
        case kClassBigMultiLabel:
        case kClassSelLabel:
        case 15:
        case 16: return 1;
        default: return 0;
    }
}

// ---- Disposal ----

namespace {

// The objects an object holds through words of its own, each disposed of
// with it when its owner word names the object.
void DisposeOwned(ObjHeap heap, int32 holder, int32 object, int32 depth);

void DisposeTree(ObjHeap heap, int32 object, int32 depth) {
    // The depth limit ends the recursion on a chain of objects that leads back to itself, and a
    // class id of 0 marks a reference with no object to dispose of.
    if (!object || depth > 4 * kObjPathBufSegs || ObjDpID(heap, object) == 0) return;
    const DpID id = ObjDpID(heap, object);
    const uint32 group = DPDescriptor(id)->group;
    // The class's own release runs first, while the record and the parts are still whole.
    if (DPSlotHolds(id, kSlotUnload) == kDPRoleMethod) oUnload(heap, object);
    if (group == kDPGroupDDO || group == kDPGroupPanel) {
        const int32 list = ObjAt(heap, object)->parts;
        // Detached before the parts are disposed of, so that nothing reached from them finds the
        // list through this object again.
        ObjAt(heap, object)->parts = 0;
        if (list && ObjDpID(heap, list) == kClassList) {
            for (int32 i = 0; i < ListCount(heap, list); i++)
                DisposeOwned(heap, object, ListEntry(heap, list, i), depth);
            DisposeObject(heap, list);
        }
        // The listbox's label hangs on a word of its own and is not reached through the parts
        // list.
        if (id == kClassListbox) {
            DisposeOwned(heap, object, ObjField<be32>(heap, object, kListboxTextPartAt), depth);
            ObjField<be32>(heap, object, kListboxTextPartAt) = 0;
        }
        // Only data display objects keep a type (a grouper's record ends
        // with its head).
        if (ClassInheritsFrom(id, kClassDDO))
            if (const TypeID type = ObjAt<DDORec>(heap, object)->typeID) DisposeTypeID(heap, type);
    } else if (group == kDPGroupDCO) {
        FPDCORec *c = ObjAt<FPDCORec>(heap, object);
        // The references are copied out before the first disposal, so the record is not read again
        // afterwards.
        const int32 cross = c->dco.crossRefs;
        const TypeID type = c->dco.typeID;
        // Only this class has the display word; for another controller the read would go beyond
        // its own fields.
        const int32 display = id == kClassFPDCO ? int32(c->ddo) : 0;
        if (cross && ObjDpID(heap, cross) == kClassCrossList) DisposeObject(heap, cross);
        if (display) DisposeOwned(heap, object, display, depth);
        if (type) DisposeTypeID(heap, type);
    }
    DisposeVIObject(heap, object);
}

void DisposeOwned(ObjHeap heap, int32 holder, int32 object, int32 depth) {
    if (!object || ObjDpID(heap, object) == 0) return;
    // Objects that are merely referred to stay alive. FPDCOOInitMethod relies on this rule when it
    // takes over a display's owner word.
    if (int32(ObjAt(heap, object)->owner) != holder) return;
    DisposeTree(heap, object, depth + 1);
}

}  // namespace

int32 DisposeNewObject(ObjHeap heap, int32 object) {
    if (!heap || !object) return 0;
    // Also works on a half-built object, because words still 0 are passed over on the way.
    DisposeTree(heap, object, 0);
    return 0;
}

// ---- New objects at a point ----

int32 NewFPBDObject(ObjHeap heap, Point where, uint32 kind, ConstPStr className, int32, int32 scriptID) {
    // The selection is emptied even when the request is then refused.
    EmptySelection(heap);
    if (kind != kDPGroupDDO && kind != kDPGroupCosmetic) {
        DBAssert(kDBSource, __LINE__, "NewFPBDObject: neither a control nor a decoration");
        return 0;
    }
    if (!className || !ScriptMakesClass(DPFindID(className))) return 0;
    int32 object = NewVIObject(heap, className, kind == kDPGroupDDO ? kDPKindControl : kDPGroupCosmetic);
    if (!object) return 0;
    object = oInit(heap, object, &where, scriptID);
    // Init has already disposed of the object when it answers 0.
    if (!object) return 0;
    if (kind == kDPGroupDDO) {
        Rect r{};
        // A control is placed by the centre of its main part, not by its origin. With the point at
        // v 100, h 200 and the centre at v 110, h 215, it moves by -10 and -15. A decoration stays
        // where its Init put it.
        oGetRect(heap, object, &r, kObjRectMainPart);
        Point centre{};
        RectCentroid(&r, &centre);
        if (centre.v != where.v || centre.h != where.h) {
            const Point delta{int16(where.v - centre.v), int16(where.h - centre.h)};
            oMove(heap, object, &delta);
        }
    }
    // Reached only on success, so a failed request does not mark the document as changed; controls
    // and decorations report different change codes.
    VIDocMod(nullptr, reinterpret_cast<intptr_t>(heap), int32(kind == kDPGroupDDO ? 0x80000001u : 0x80000020u));
    return object;
}
