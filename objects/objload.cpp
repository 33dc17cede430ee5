// The load and unload methods of the panel classes (slots 12 and 13), which
// the heap loader calls for each object of a panel it reads, and the
// forgetting of the pieces of an object whose load does not run. A label's
// text record comes from the panel's 'TRec' resource of its counter id.
#include "objects/objmethods.h"
#include "objects/objloadhooks.h"

#include <cstddef>
#include <cstring>

#include "exec/dcotransfer.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "graphics/image.h"
#include "loader/heapload.h"
#include "objects/container.h"
#include "objects/cosmimage.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/tabledata.h"
#include "objects/textentry.h"
#include "objects/textentry_internal.h"
#include "platform/qberrors.h"
#include "platform/qbdebug.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/textedit.h"
#include "windows/textrec.h"

namespace obj_load_defaults {

MgErr mLabelReplaceText(ObjHeap, int32, int32) { return mgNoErr; }

int32 isGraphCursorTextLabel(ObjHeap, int32, int32 *graph) {
    if (graph) *graph = 0;
    return 0;
}

}  // namespace obj_load_defaults

QB_HOOK_DEFINE(ObjLoadHooks, ObjLoad, QB_OBJ_LOAD_HOOKS, obj_load_defaults)

namespace {

// Words of stored objects that the load and unload methods touch (byte
// offsets, big-endian).
constexpr int32 kObjFlagsAt = int32(offsetof(FPObject, flags));
constexpr int32 kObjPartIDAt = int32(offsetof(FPObject, partID));
constexpr int32 kObjOwnerAt = int32(offsetof(FPObject, owner));
constexpr int32 kObjBoundsAt = int32(offsetof(FPObject, bounds));
// Cosmetics, labels, multi-labels and multi-cosmetics: their words in
// objects/fpobject.h. A multi-cosmetic's frames hold the image reference in
// their last word (a big multi-cosmetic's frame its bounds first).

// A data display object's description.
constexpr int32 kDDODescriptionAt = int32(offsetof(DDORec, description));
// The controller's value and type offsets (the other classes' are in
// objects/fpobject.h), and the words beside them.
constexpr int32 kFPDCOFlagsAt = 0;    // int16
constexpr int32 kFPDCOValueAt = int32(offsetof(FPDCORec, dataOffset));
constexpr int32 kFPDCOTypeAt = int32(offsetof(FPDCORec, tdOffset));
constexpr int32 kFPDCOTypeIDAt = int32(offsetof(DCORec, typeID));
constexpr int32 kDDOTypeIDAt = int32(offsetof(DDORec, typeID));

// What a stored object's piece words say before its load method runs:
// whether it has a description and a string list, and its image word. The
// words are cleared
// first, so that a load method that fails leaves each word 0 or a piece it
// loaded, and the unload of the object frees nothing else.
struct StoredPieces {
    bool description = false;
    bool list = false;
    bool text = false;
    int32 image = 0;
};

// ---- Words of an object ----

uint8 *Obj(ObjHeap heap, int32 object) { return *reinterpret_cast<UHandle>(heap) + object; }
be32 &Word(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<be32 *>(Obj(heap, object) + at); }
ube32 &UWord(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<ube32 *>(Obj(heap, object) + at); }
be16 &Half(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<be16 *>(Obj(heap, object) + at); }
beHandleSlot &Slot(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<beHandleSlot *>(Obj(heap, object) + at);
}

ObjHeapHdrExtension *Root(ObjHeap heap) { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }
RsrcFileRefnum RootFile(ObjHeap heap) { return RsrcFileRefnum(uint32(Root(heap)->rsrcFile)); }
UHandle RootVI(ObjHeap heap) { return Root(heap)->vi.get(); }

void DisposeSlot(beHandleSlot &slot) {
    UHandle h = slot.get();
    slot = nullptr;
    if (h) AZDisposeHandle(h);
}

// Releases the image whose id a word holds, and clears the word.
void ReleaseImage(ObjHeap heap, int32 object, int32 at) {
    const int32 image = Word(heap, object, at);
    Word(heap, object, at) = 0;
    if (image) IRelease(image);
}

// ---- Data offsets ----

// What the readers of a data-space entry take it to hold: the whole entry
// of type `whole`, or a value of type `value` at AlignDatum(value, entry +
// head) inside it (a cluster). A null type asks nothing.
struct EntryRule {
    ConstTDPtr whole = nullptr;
    ConstTDPtr value = nullptr;
    int32 head = 0;
};

// Fixes the value offset at valueAt from the type offset at typeAt, the
// entry holding what the rule asks (a damaged entry would hand its readers
// words of another type, handles among them, and is refused).
MgErr FixValue(ObjHeap heap, int32 object, int32 valueAt, int32 typeAt, const EntryRule &rule = {}) {
    int32 offset = 0;
    ConstTDPtr entry = nullptr;
    MgErr err = DCOCheckedEntry(RootVI(heap), Word(heap, object, typeAt), Word(heap, object, valueAt), &offset, &entry);
    if (err) return err;
    if (rule.whole && !SameValueLayout(entry, rule.whole)) return mgErrArg;
    if (rule.value && !EntryHoldsValueAt(entry, offset, AlignDatum(rule.value, offset + rule.head), rule.value))
        return mgErrArg;
    Word(heap, object, valueAt) = offset;
    return mgNoErr;
}

// The descriptor that a stored type-ID word names (null for 0: no type).
// False for another ID that the VI does not use: a later ID could take
// that number and give the object a type no load checked.
bool StoredType(ObjHeap heap, int32 id, ConstTDPtr *td) {
    *td = id != 0 ? PanelTypeTD(heap, id) : nullptr;
    return id == 0 || *td != nullptr;
}

// ---- Cosmetics and labels ----

// The version of the VI file being loaded, which says what stored data the
// built-in graphics have.
int32 FileVersion(ObjHeap heap) {
    UHandle vi = RootVI(heap);
    return vi ? int32(VIGetVersion(vi)) : 0;
}

// Loads the stored image word `stored` into the word at `at`, with the
// rectangle at boundsAt (which the image may set). A failure leaves the
// word 0.
MgErr LoadImage(ObjHeap heap, int32 object, int32 at, int32 boundsAt, int32 stored) {
    Word(heap, object, at) = 0;
    StoredRect *b = reinterpret_cast<StoredRect *>(Obj(heap, object) + boundsAt);
    Rect r{b->top, b->left, b->bottom, b->right};
    int32 word = stored;
    const MgErr err = QBLoadImage(RootFile(heap), &word, &r, FileVersion(heap));
    // The heap does not move while images load, but is read afresh anyway.
    Word(heap, object, at) = word;
    *reinterpret_cast<StoredRect *>(Obj(heap, object) + boundsAt) = ToStoredRect(r);
    return err;
}

// Gives back the image of the word at `at` and clears the word.
void DisposeImage(ObjHeap heap, int32 object, int32 at) {
    const int32 word = Word(heap, object, at);
    Word(heap, object, at) = 0;
    QBDisposeImage(word);
}

// Whether a label's stored text keeps its fonts as stored, unchecked for
// conversion: the numerics' text displays (10), the texts of strings and
// the like (11) and the controls' labels (16) are re-laid out with their
// controls when the machine's fonts differ. A graph cursor's name text in
// the cursor palette is the text part of a String too, but is loaded as a
// free label: its conversion is checked.
bool KeepsStoredFonts(ObjHeap heap, int32 label, int32 partID) {
    if (partID != kPartNumText && partID != kPartText && partID != kPartLabel) return false;
    return !gObjLoadHooks.isGraphCursorTextLabel(heap, label, nullptr);
}

// Loads a label's text record, when its stored text word says it has one,
// from the panel's file under the next counter id. A missing or damaged
// text is the load's error and leaves the word 0.
MgErr LoadText(ObjHeap heap, int32 object, bool stored) {
    Slot(heap, object, kLabelTextAt) = nullptr;
    if (!stored) return mgNoErr;
    const int32 partID = Half(heap, object, kObjPartIDAt);
    TH text = nullptr;
    const int32 checkConversion = KeepsStoredFonts(heap, object, partID) ? 0 : 1;
    const MgErr err = TLoad(RootFile(heap), nullptr, GetRsrcCounter(), &text, checkConversion);
    if (err) return err;
    if (partID == kPartRingShownText) {
        // The text a ring shows in its control draws in the menu bar's
        // colour on what lies behind it.
        const DColor fore = DColor(gMGConfigSettings.menubarForeground), back = kDColorNone;
        TSetColors(text, &fore, &back, 0);
    }
    Slot(heap, object, kLabelTextAt) = reinterpret_cast<UHandle>(text);
    return mgNoErr;
}

// Gives back a label's text record and clears its word.
void DisposeText(ObjHeap heap, int32 object) {
    TH text = reinterpret_cast<TH>(Slot(heap, object, kLabelTextAt).get());
    Slot(heap, object, kLabelTextAt) = nullptr;
    if (!text) return;
    TDeactivate(text, 0);
    TDispose(text);
}

MgErr CosmLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    return LoadImage(heap, object, kCosmImageAt, kObjBoundsAt, p.image);
}
void CosmUnload(ObjHeap heap, int32 object) { DisposeImage(heap, object, kCosmImageAt); }

// Whether an image load failed only because the image is not there: its
// resource is missing, or no image kind can be made of it.
bool ImageNotAvailable(MgErr err) { return err == mgErrRsrcNotFound || err == mgErrImageNotFound; }

// A label whose image is not available still shows its text: the image word
// stays 0. A broken image word or a lack of memory fails the load.
MgErr LabelLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (const MgErr err = CosmLoad(heap, object, p); err && !ImageNotAvailable(err)) return err;
    if (Word(heap, object, kObjOwnerAt) == 0) return mgErrArg;  // a label belongs to an owner
    return LoadText(heap, object, p.text);
}

// A label whose text is the one being edited (installed as the label's own
// or under its owning control) ends the panel's text edit before the record
// goes.
void LabelUnload(ObjHeap heap, int32 object) {
    CosmUnload(heap, object);
    const ObjHeapHdrExtension *root = Root(heap);
    const UHandle text = Slot(heap, object, kLabelTextAt).get();
    if (root && (root->installedTextObj == object || (text && root->installedText.get() == text)))
        ClearInstalledText(heap);
    DisposeText(heap, object);
}

// The image entries of a multi-cosmetic: count at kMultiCosmCountAt, then
// entries of entrySize bytes whose last word is the image. False when they
// run past the object.
bool ImageEntries(ObjHeap heap, int32 object, int32 entrySize, int32 *count) {
    const int32 n = Half(heap, object, kMultiCosmCountAt);
    if (n < 0 || int64(kMultiCosmFramesAt) + int64(n) * entrySize > GetObjSize(heap, object)) return false;
    *count = n;
    return true;
}

// The image word of frame i of a multi-frame cosmetic.
int32 FrameImageAt(int32 i, int32 entrySize) { return kMultiCosmFramesAt + i * entrySize + entrySize - 4; }

// Loads the frames' images in order; a big multi-cosmetic's frame gives its
// own bounds, a multi-cosmetic's images share the object's. The head's word
// becomes a copy of the word of the frame on show (it holds no image of its
// own). A failure clears the frames not loaded, so that the unload gives
// back only what was loaded.
MgErr MultiCosmLoad(ObjHeap heap, int32 object, int32 entrySize) {
    Word(heap, object, kCosmImageAt) = 0;
    int32 n = 0;
    if (!ImageEntries(heap, object, entrySize, &n)) {
        Half(heap, object, kMultiCosmCountAt) = 0;
        return mgErrArg;
    }
    for (int32 i = 0; i < n; i++) {
        const int32 at = FrameImageAt(i, entrySize);
        const int32 boundsAt = entrySize == kBigFrameSize ? kMultiCosmFramesAt + i * entrySize : kObjBoundsAt;
        if (MgErr err = LoadImage(heap, object, at, boundsAt, Word(heap, object, at))) {
            for (int32 j = i + 1; j < n; j++) Word(heap, object, FrameImageAt(j, entrySize)) = 0;
            return err;
        }
    }
    const int32 current = Half(heap, object, kMultiCosmCurrentAt);
    if (current >= 0 && current < n) Word(heap, object, kCosmImageAt) = Word(heap, object, FrameImageAt(current, entrySize));
    return mgNoErr;
}

void MultiCosmUnload(ObjHeap heap, int32 object, int32 entrySize) {
    Word(heap, object, kCosmImageAt) = 0;
    int32 n = 0;
    if (!ImageEntries(heap, object, entrySize, &n)) return;
    for (int32 i = 0; i < n; i++) DisposeImage(heap, object, FrameImageAt(i, entrySize));
}

// Turns a multi-label's stored item list (a big-endian int32 count, then
// the Pascal strings) into the native counted list the string routines read.
// Returns false, the list untouched, when the strings do not fill what the
// count says they are.
bool ItemListToNative(UHandle list) {
    const int32 size = AZGetHandleSize(list);
    if (size < 4) return false;
    const int32 count = *reinterpret_cast<const be32 *>(*list);
    if (count < 0) return false;
    int64 at = 4;
    for (int32 i = 0; i < count; i++) {
        if (at >= size) return false;
        at += 1 + int64((*list)[at]);
    }
    if (at > size) return false;
    memcpy(*list, &count, sizeof count);
    return true;
}

MgErr MultiLabelLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    MgErr err = CosmLoad(heap, object, p);
    if (p.list) {
        UHandle list = nullptr;
        MgErr listErr = LoadHandle(RootFile(heap), kRsrcKindCPST, &list);
        if (list && !ItemListToNative(list)) {
            AZDisposeHandle(list);
            list = nullptr;
            listErr = mgErrArg;
        }
        // After a failed image the list is not kept.
        if (err && list) {
            AZDisposeHandle(list);
            list = nullptr;
        }
        Slot(heap, object, kMultiLabelListAt) = list;
        if (!err) err = listErr;
    }
    if (!err) err = LoadText(heap, object, p.text);
    // The text shows the list's current item.
    if (!err && Slot(heap, object, kMultiLabelListAt).get())
        err = gObjLoadHooks.mLabelReplaceText(heap, object, Word(heap, object, kMultiLabelCurrentAt));
    return err;
}

void MultiLabelUnload(ObjHeap heap, int32 object) {
    LabelUnload(heap, object);
    DisposeSlot(Slot(heap, object, kMultiLabelListAt));
}

// ---- Data display objects ----

MgErr DDOLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) & ~uint32(0x8000);
    if (!p.description) return mgNoErr;
    UHandle h = nullptr;
    MgErr err = LoadHandle(RootFile(heap), kRsrcKindSTRG, &h);
    if (h) {
        // A description is a long string: a short one, or one whose length
        // runs past its bytes, becomes the empty string.
        const int32 size = AZGetHandleSize(h);
        if (size < 4 && AZSetHandleSize(h, 4) != mgNoErr) {
            AZDisposeHandle(h);
            h = nullptr;
            err = mgErrMemFull;
        } else {
            const int32 length = *reinterpret_cast<const be32 *>(*h);
            if (size < 4 || length < 0 || length > size - 4) *reinterpret_cast<be32 *>(*h) = 0;
        }
    }
    Slot(heap, object, kDDODescriptionAt) = h;
    return err;
}

void DDOUnload(ObjHeap heap, int32 object) { DisposeSlot(Slot(heap, object, kDDODescriptionAt)); }

// A numeric-like value: a type offset fixes the value offset; a value
// offset without one is cleared.
MgErr NumValueLoad(ObjHeap heap, int32 object, int32 valueAt, int32 typeAt, const char *routine,
                   const EntryRule &rule = {}) {
    if (Word(heap, object, typeAt) != 0) {
        if (MgErr err = FixValue(heap, object, valueAt, typeAt, rule)) return err;
    } else if (const int32 stored = Word(heap, object, valueAt)) {
        DBPrintf("%s: clear dsOffset: h=0x%lx, c=0x%lx, dsOffset=%ld, partID=%ld", routine,
                 uint32(uintptr_t(heap)), object, stored, int32(Half(heap, object, kObjPartIDAt)));
        Word(heap, object, valueAt) = 0;
    }
    return mgNoErr;
}

MgErr StdNumLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = NumValueLoad(heap, object, kNumValueAt, kNumTypeAt, "StdNumOLoadMethod")) return err;
    return DDOLoad(heap, object, p);
}

MgErr RingLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = StdNumLoad(heap, object, p)) return err;
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) & ~uint32(0x80000);
    // The entry's first word is taken for the item table's handle.
    EntryRule rule;
    rule.whole = gTDTable[kRingEntryType];
    return FixValue(heap, object, kRingItemTableAt, kRingItemTableTypeAt, rule);
}

MgErr SlideLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = StdNumLoad(heap, object, p)) return err;
    Word(heap, object, kSlideImageAt) = 0;
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) | uint32(0x400000);
    return mgNoErr;
}

// An array's private entry: its default element, which the array shows
// past its end, must be of the element type of the array's type.
MgErr ArrayLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    EntryRule rule;
    if (Word(heap, object, kArrayTypeAt) != 0) {
        ConstTDPtr td = nullptr;
        if (!StoredType(heap, Word(heap, object, kDDOTypeIDAt), &td)) return mgErrArg;
        if (td) {
            td = SkipTypeDefPtr(td);
            if (TDTypeCode(td) != tdArray) return mgErrArg;
            rule.value = td + 6 + 4 * TDReadI16(td, 4);
            rule.head = kArrayEntryHeadBytes;
        }
    }
    if (MgErr err = NumValueLoad(heap, object, kArrayValueAt, kArrayTypeAt, "IndArrOLoadMethod", rule)) return err;
    return DDOLoad(heap, object, p);
}

// The count of a table's font list (a big-endian int32, then that many
// font words); 0 when the list is too short for its count or the count is
// below 1.
int32 TableFontCount(UHandle fonts) {
    const int32 size = AZGetHandleSize(fonts);
    const int32 count = size >= 4 ? int32(*reinterpret_cast<const be32 *>(*fonts)) : 0;
    return count < 1 || int64(count) * 4 > int64(size) - 4 ? 0 : count;
}

be32 *TableFontWords(UHandle fonts) { return reinterpret_cast<be32 *>(*fonts + 4); }

// A table's view as its routines keep it (FitStoredTableView): its record
// lies in the VI's data space, filled from the file by the VI's load.
void FitStoredView(ObjHeap heap, int32 object) {
    const UHandle vi = RootVI(heap);
    const UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    const int32 at = Word(heap, object, kTableValueAt);
    if (!dsh || !*dsh || at <= 0 || int64(at) + int64(sizeof(TablePrivate)) > DSGetHandleSize(dsh)) return;
    FitStoredTableView(reinterpret_cast<TablePrivate *>(*dsh + at));
}

// A table's value must be a two-dimensional array of strings, its private
// entry the table record followed by an element of that type, and its cell
// indexes (the addressed cell and the edited one) at least -1: the table's
// cell routines index the value, its headers and its list with them. Its
// view is brought into the ranges the table keeps (FitStoredView).
MgErr TableShapeLoad(ObjHeap heap, int32 object) {
    ConstTDPtr td = nullptr;
    if (!StoredType(heap, Word(heap, object, kDDOTypeIDAt), &td)) return mgErrArg;
    ConstTDPtr element = nullptr;
    if (td) {
        td = SkipTypeDefPtr(td);
        if (TDTypeCode(td) != tdArray || TDReadI16(td, 4) != 2) return mgErrArg;
        element = td + 6 + 4 * 2;
        if (!IsStringCode(TDTypeCode(SkipTypeDefPtr(element)))) return mgErrArg;
    }
    for (int32 at : {kTableCurRowAt, kTableCurColumnAt, kTableEditRowAt, kTableEditColumnAt})
        if (Word(heap, object, at) < -1) return mgErrArg;
    if (Word(heap, object, kTableTypeAt) == 0) return FixValue(heap, object, kTableValueAt, kTableTypeAt);
    if (element) {
        int32 offset = 0;
        ConstTDPtr entry = nullptr;
        if (MgErr err = DCOCheckedEntry(RootVI(heap), Word(heap, object, kTableTypeAt),
                                        Word(heap, object, kTableValueAt), &offset, &entry))
            return err;
        const int32 at = AlignDatum(element, offset + int32(sizeof(TablePrivate)));
        if (!EntryHoldsValueAt(entry, offset, at, element)) return mgErrArg;
    }
    EntryRule rule;
    rule.value = gTDTable[kTablePrivateType];
    if (MgErr err = FixValue(heap, object, kTableValueAt, kTableTypeAt, rule)) return err;
    FitStoredView(heap, object);
    return mgNoErr;
}

// The table's font list: each stored font word (an element of the panel's
// font map) becomes a live font with a reference of its own. A list that
// does not hold its count is the load's error and is not kept.
MgErr TableLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = TableShapeLoad(heap, object)) return err;
    (void)DDOLoad(heap, object, p);
    UHandle fonts = nullptr;
    MgErr err = LoadHandle(RootFile(heap), kRsrcKindHOBJ, &fonts);
    if (fonts) {
        const int32 count = TableFontCount(fonts);
        if (count == 0) {
            AZDisposeHandle(fonts);
            fonts = nullptr;
            err = mgErrArg;
        }
        for (int32 i = 0; i < count; i++) {
            const int32 stored = TableFontWords(fonts)[i];
            TableFontWords(fonts)[i] = TLoadFontReference(RootFile(heap), stored);
        }
    }
    Slot(heap, object, kTableFontsAt) = fonts;
    return err;
}

// The font list's fonts are released with it.
void TableUnload(ObjHeap heap, int32 object) {
    DDOUnload(heap, object);
    if (UHandle fonts = Slot(heap, object, kTableFontsAt).get()) {
        const int32 count = TableFontCount(fonts);
        for (int32 i = 0; i < count; i++) TDisposeFont(TableFontWords(fonts)[i]);
    }
    DisposeSlot(Slot(heap, object, kTableFontsAt));
}

MgErr ListboxLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = DDOLoad(heap, object, p)) return err;
    return FixValue(heap, object, kListboxValueAt, kListboxTypeAt);
}

bool GraphHasSecondEntry(int32 kind) { return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106); }

MgErr GraphLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    Word(heap, object, kGraphImageAt) = 0;
    if (MgErr err = FixValue(heap, object, kGraphValueAt, kGraphTypeAt)) return err;
    const int32 kind = Half(heap, object, kGraphKindAt);
    if (GraphHasSecondEntry(kind)) {
        if (MgErr err = FixValue(heap, object, kGraphSecondValueAt, kGraphSecondTypeAt)) return err;
    } else {
        Word(heap, object, kGraphSecondValueAt) = 0;
        Word(heap, object, kGraphSecondTypeAt) = 0;
    }
    if (Word(heap, object, kGraphThirdTypeAt) != 0) {
        if (MgErr err = FixValue(heap, object, kGraphThirdValueAt, kGraphThirdTypeAt)) return err;
    }
    if (kind >= 101 && kind <= 199)
        UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) | uint32(0x1000000);
    return DDOLoad(heap, object, p);
}

MgErr PictLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    MgErr err = DDOLoad(heap, object, p);
    Word(heap, object, kPictImageAt) = 0;
    return err;
}

// ---- The panel's structural objects ----

// A controller's area must hold its control's value as the operand, just
// behind the transfer head (the full area's "opd", the fourth element of an
// area of three words and the value).
MgErr FPDCOLoad(ObjHeap heap, int32 object) {
    Half(heap, object, kFPDCOFlagsAt) = int16(Half(heap, object, kFPDCOFlagsAt) & ~0x4);
    EntryRule rule;
    if (!StoredType(heap, Word(heap, object, kFPDCOTypeIDAt), &rule.value)) return mgErrArg;
    rule.head = kDCOTransferHeadSize;
    return FixValue(heap, object, kFPDCOValueAt, kFPDCOTypeAt, rule);
}

// The stored words a load reads before the object forgets its pieces.
StoredPieces ReadPieces(ObjHeap heap, int32 object, bool description, bool list, bool image, bool text) {
    StoredPieces p;
    p.description = description && Word(heap, object, kDDODescriptionAt) != 0;
    p.list = list && Word(heap, object, kMultiLabelListAt) != 0;
    p.text = text && Word(heap, object, kLabelTextAt) != 0;
    p.image = image ? int32(Word(heap, object, kCosmImageAt)) : 0;
    return p;
}

// A load method: reads the stored words it needs, forgets every piece word
// (so that a failure leaves each word 0 or a piece it loaded, and the
// unload after an aborted load frees nothing else), then loads.
template <MgErr (*Load)(ObjHeap, int32, const StoredPieces &), bool kDescription, bool kList, bool kImage = false,
          bool kText = false>
int32 LoadWith(ObjHeap heap, int32 object) {
    const StoredPieces p = ReadPieces(heap, object, kDescription, kList, kImage, kText);
    ObjForgetPieces(heap, object);
    return Load(heap, object, p);
}

MgErr FPDCOPieces(ObjHeap heap, int32 object, const StoredPieces &) { return FPDCOLoad(heap, object); }
MgErr SupCPieces(ObjHeap heap, int32 object, const StoredPieces &) { return FPRootLoad(heap, object); }
MgErr ScalePieces(ObjHeap heap, int32 object, const StoredPieces &) {
    return FixValue(heap, object, kScaleValueAt, kScaleTypeAt);
}

// A load method of a cosmetic or label: loads as LoadWith does, with its
// stored image word (and a label's stored text word).
template <MgErr (*Load)(ObjHeap, int32, const StoredPieces &), bool kList, bool kText>
int32 LoadWithImage(ObjHeap heap, int32 object) {
    return LoadWith<Load, false, kList, true, kText>(heap, object);
}

// The load and unload of a multi-frame cosmetic whose frames are kEntry
// bytes: its only pieces are its frames' images.
template <int32 kEntry>
int32 LoadMultiCosm(ObjHeap heap, int32 object) {
    return MultiCosmLoad(heap, object, kEntry);
}
template <int32 kEntry>
void UnloadMultiCosm(ObjHeap heap, int32 object) {
    MultiCosmUnload(heap, object, kEntry);
}

// The unload of a data display object that also holds the image at kImageAt.
template <int32 kImageAt>
void UnloadDDOWithImage(ObjHeap heap, int32 object) {
    DDOUnload(heap, object);
    ReleaseImage(heap, object, kImageAt);
}

// An unload method: frees the pieces with Unload, which cannot fail.
template <void (*Unload)(ObjHeap, int32)>
int32 UnloadWith(ObjHeap heap, int32 object) {
    Unload(heap, object);
    return 0;
}

}  // namespace

int32 CosmOLoadMethod(ObjHeap heap, int32 object) { return LoadWithImage<CosmLoad, false, false>(heap, object); }
int32 CosmOUnloadMethod(ObjHeap heap, int32 object) { return UnloadWith<CosmUnload>(heap, object); }
int32 LabelOLoadMethod(ObjHeap heap, int32 object) { return LoadWithImage<LabelLoad, false, true>(heap, object); }
int32 LabelOUnloadMethod(ObjHeap heap, int32 object) { return UnloadWith<LabelUnload>(heap, object); }
int32 MultiCosmOLoadMethod(ObjHeap heap, int32 object) { return LoadMultiCosm<kMultiFrameSize>(heap, object); }
int32 MultiCosmOUnloadMethod(ObjHeap heap, int32 object) {
    return UnloadWith<UnloadMultiCosm<kMultiFrameSize>>(heap, object);
}
int32 BigMultiCosmOLoadMethod(ObjHeap heap, int32 object) { return LoadMultiCosm<kBigFrameSize>(heap, object); }
int32 BigMultiCosmOUnloadMethod(ObjHeap heap, int32 object) {
    return UnloadWith<UnloadMultiCosm<kBigFrameSize>>(heap, object);
}
int32 MultiLabelOLoadMethod(ObjHeap heap, int32 object) { return LoadWithImage<MultiLabelLoad, true, true>(heap, object); }
int32 MultiLabelOUnloadMethod(ObjHeap heap, int32 object) { return UnloadWith<MultiLabelUnload>(heap, object); }
int32 FPDCOOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<FPDCOPieces, false, false>(heap, object); }
int32 SupCOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<SupCPieces, false, false>(heap, object); }
int32 SupCOUnloadMethod(ObjHeap heap, int32 object) {
    // The idle region is a region kept through a handle: destroyed here,
    // where regions are known.
    DisposeSupCIdleRgn(heap, object);
    return FPRootUnload(heap, object);
}
int32 DDOOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<DDOLoad, true, false>(heap, object); }
int32 DDOOUnloadMethod(ObjHeap heap, int32 object) { return UnloadWith<DDOUnload>(heap, object); }
int32 StdNumOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<StdNumLoad, true, false>(heap, object); }
int32 StdRingOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<RingLoad, true, false>(heap, object); }
int32 StdSlideOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<SlideLoad, true, false>(heap, object); }
int32 StdSlideOUnloadMethod(ObjHeap heap, int32 object) {
    return UnloadWith<UnloadDDOWithImage<kSlideImageAt>>(heap, object);
}
int32 IndArrOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<ArrayLoad, true, false>(heap, object); }
int32 StdTableOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<TableLoad, true, false>(heap, object); }
int32 StdTableOUnloadMethod(ObjHeap heap, int32 object) { return UnloadWith<TableUnload>(heap, object); }
int32 StdListboxOLoadMethod(ObjHeap heap, int32 object) {
    return LoadWith<ListboxLoad, true, false>(heap, object);
}
int32 StdGraphOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<GraphLoad, true, false>(heap, object); }
int32 StdGraphOUnloadMethod(ObjHeap heap, int32 object) {
    return UnloadWith<UnloadDDOWithImage<kGraphImageAt>>(heap, object);
}
int32 StdPictOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<PictLoad, true, false>(heap, object); }
int32 StdPictOUnloadMethod(ObjHeap heap, int32 object) {
    return UnloadWith<UnloadDDOWithImage<kPictImageAt>>(heap, object);
}
int32 ScaleOLoadMethod(ObjHeap heap, int32 object) { return LoadWith<ScalePieces, false, false>(heap, object); }
int32 NoPieceOLoadMethod(ObjHeap, int32) { return 0; }

void ObjForgetPieces(ObjHeap heap, int32 object) {
    const DPProc<kSlotLoad> load = ObjLoadMethodOf(ObjDpID(heap, object));
    if (!load) return;
    if (load == CosmOLoadMethod) {
        Word(heap, object, kCosmImageAt) = 0;
    } else if (load == LabelOLoadMethod) {
        Word(heap, object, kCosmImageAt) = 0;
        Word(heap, object, kLabelTextAt) = 0;
    } else if (load == MultiLabelOLoadMethod) {
        Word(heap, object, kCosmImageAt) = 0;
        Word(heap, object, kLabelTextAt) = 0;
        Word(heap, object, kMultiLabelListAt) = 0;
    } else if (load == MultiCosmOLoadMethod || load == BigMultiCosmOLoadMethod) {
        const int32 entrySize = load == MultiCosmOLoadMethod ? kMultiFrameSize : kBigFrameSize;
        int32 n = 0;
        if (!ImageEntries(heap, object, entrySize, &n)) Half(heap, object, kMultiCosmCountAt) = 0;
        for (int32 i = 0; i < n; i++) Word(heap, object, FrameImageAt(i, entrySize)) = 0;
        Word(heap, object, kCosmImageAt) = 0;
    } else if (load == SupCOLoadMethod) {
        FPRootForget(heap, object);
    } else if (load == DDOOLoadMethod || load == StdNumOLoadMethod || load == StdRingOLoadMethod ||
               load == IndArrOLoadMethod || load == StdListboxOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
    } else if (load == StdSlideOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, kSlideImageAt) = 0;
    } else if (load == StdTableOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, kTableFontsAt) = 0;
    } else if (load == StdGraphOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, kGraphImageAt) = 0;
    } else if (load == StdPictOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, kPictImageAt) = 0;
    } else if (load == StdContOLoadMethod) {
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, kContTokenAt) = 0;
        Word(heap, object, kContDataAt) = 0;
        Word(heap, object, kContPictureAt) = 0;
    } else if (load == StdTagOLoadMethod) {
        // The owner record's list and callback words name nothing until the
        // load gives them the tag list.
        Word(heap, object, kDDODescriptionAt) = 0;
        Word(heap, object, int32(offsetof(TagRec, owner.userData))) = 0;
        Word(heap, object, int32(offsetof(TagRec, owner.itemProc))) = 0;
    }
}
