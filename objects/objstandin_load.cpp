// The panel-object stand-ins' class registry and the load and unload
// methods of the panel classes, which the heap loader calls for each object
// of a panel it reads. Images and text records are not built: their loads
// leave no piece behind.
#include "objects/objstandin.h"

#include <algorithm>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "loader/heapload.h"
#include "platform/qberrors.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "types/storedrecords.h"

namespace {

// The methods a class has in its load and unload slots.
enum class Method : uint8 {
    // In a load slot this makes oLoad answer with ErrorMethod before it reads or clears a word of
    // the object; in an unload slot RunUnload calls ErrorMethod.
    kError,   // the error filler
    kNoOp,    // the no-op filler
    kCosm,
    kLabel,
    kMultiCosm,
    kBigMultiCosm,
    kMultiLabel,
    kFPDCO,
    kSupC,
    kDDO,
    kStdNum,
    kRing,
    kSlide,
    kArray,
    kTable,
    kListbox,
    kGraph,
    kPict,
    kScale,
};

// Load and unload are chosen separately. Numeric loads through kStdNum but unloads through kDDO,
// because the extra work of its load fixes an offset and leaves nothing to free.
struct ClassEntry {
    DpID id;
    const char *name;
    int32 size;
    Method load, unload;
};

using M = Method;
// Taken from the struct, so the Front Panel entry follows any change to its layout.
constexpr int32 kFPSize = int32(sizeof(FrontPanelObj));

// The registry's classes; every other index of 0..178 holds no class.
constexpr ClassEntry kRegistry[] = {
    {1, "LInfo", 4, M::kError, M::kError},
    {2, "LName", 4, M::kError, M::kError},
    {5, "PrVIPartList", 64, M::kError, M::kError},
    {6, "GenericObject", 2, M::kNoOp, M::kNoOp},
    {7, "List", 8, M::kNoOp, M::kNoOp},
    {8, "DataObject", 2, M::kNoOp, M::kNoOp},
    {9, "Cosmetic", 36, M::kCosm, M::kCosm},
    {10, "Label", 40, M::kLabel, M::kLabel},
    {11, "MultiCosmetic", 44, M::kMultiCosm, M::kMultiCosm},
    {12, "BigMultiCosmetic", 60, M::kBigMultiCosm, M::kBigMultiCosm},
    {13, "MultiLabel", 48, M::kMultiLabel, M::kMultiLabel},
    {14, "BigMultiLabel", 68, M::kMultiLabel, M::kMultiLabel},
    {17, "DataController", 20, M::kNoOp, M::kNoOp},
    {18, "FrontPanelDataController", 36, M::kFPDCO, M::kNoOp},
    {76, "Front Panel", kFPSize, M::kSupC, M::kSupC},
    {77, "DataDisplayObject", 40, M::kDDO, M::kDDO},
    {79, "Boolean", 40, M::kDDO, M::kDDO},
    {80, "Numeric", 52, M::kStdNum, M::kDDO},
    {81, "String", 40, M::kDDO, M::kDDO},
    {82, "Array", 60, M::kArray, M::kDDO},
    {83, "Cluster", 48, M::kDDO, M::kDDO},
    {85, "RefNum", 44, M::kDDO, M::kDDO},
    {86, "Color Box", 56, M::kStdNum, M::kDDO},
    {87, "Ring", 68, M::kRing, M::kDDO},
    {88, "Slide", 60, M::kSlide, M::kSlide},
    {89, "Knob", 68, M::kSlide, M::kSlide},
    {91, "Path", 40, M::kDDO, M::kDDO},
    {92, "Table", 76, M::kTable, M::kTable},
    {94, "Graph/Chart", 100, M::kGraph, M::kGraph},
    {95, "Picture", 44, M::kPict, M::kPict},
    {97, "UserItem", 40, M::kDDO, M::kDDO},
    {100, "Type Definition", 52, M::kDDO, M::kDDO},
    {101, "Color Ramp", 68, M::kStdNum, M::kDDO},
    {104, "Annex", 36, M::kNoOp, M::kNoOp},
    {105, "Listbox", 60, M::kListbox, M::kDDO},
    {124, "CrossList", 8, M::kNoOp, M::kNoOp},
    {126, "ObjHeapHdrExtension", kObjHeapHdrExtSize, M::kNoOp, M::kNoOp},
    {127, "Connector Pane", 32, M::kNoOp, M::kNoOp},
    {130, "InstrumentTypeRecord", 12, M::kError, M::kNoOp},
    {131, "TypeDescriptor", 2, M::kNoOp, M::kNoOp},
    {132, "EditSelRec", 4, M::kError, M::kError},
    {133, "Backup Heap Extension", 4, M::kError, M::kError},
    {134, "Transaction Table", 4, M::kError, M::kError},
    {135, "TextSelRec", 4, M::kError, M::kError},
    {136, "Object Info Table", 4, M::kError, M::kError},
    {137, "Recipe Backup", 4, M::kError, M::kError},
    {138, "Recipe", 4, M::kError, M::kError},
    {139, "Data Backup", 4, M::kError, M::kError},
    {143, "Scale", 52, M::kScale, M::kNoOp},
    {148, "Tag", 52, M::kDDO, M::kDDO},
    {149, "SelLabel", 48, M::kLabel, M::kLabel},
    {152, "ILRoot", 24, M::kError, M::kError},
    {153, "ILChunk", 52, M::kError, M::kError},
    {154, "ILVar", 32, M::kError, M::kError},
    {155, "ILLocalVar", 32, M::kError, M::kError},
    {156, "ILDSVar", 32, M::kError, M::kError},
    {157, "ILSpecialVar", 36, M::kError, M::kError},
    {158, "ILConstInt", 36, M::kError, M::kError},
    {159, "ILConstFloat", 48, M::kError, M::kError},
    {160, "ILConstComplex", 64, M::kError, M::kError},
    {161, "ILDataSize", 36, M::kError, M::kError},
    {162, "ILComponentOffset", 40, M::kError, M::kError},
    {163, "ILArrayOffset", 36, M::kError, M::kError},
    {164, "ILLabel", 24, M::kError, M::kError},
    {165, "ILProc", 28, M::kError, M::kError},
    {166, "WizardData", 44, M::kNoOp, M::kNoOp},
    {171, "OleVariant", 40, M::kDDO, M::kDDO},
    {172, "GrouperObject", 28, M::kNoOp, M::kNoOp},
    {175, "Container", 56, M::kDDO, M::kDDO},
    {177, "SubVIFromSel Backup", 4, M::kError, M::kError},
    {178, "SelList Backup", 4, M::kError, M::kError},
};

// Binary search, so kRegistry must stay sorted by ascending id. The search stops at the first
// entry not below id, and the equality test rejects the gaps: id 3 stops at the entry for 5 and
// gives null.
const ClassEntry *Entry(DpID id) {
    auto it = std::lower_bound(std::begin(kRegistry), std::end(kRegistry), id,
                               [](const ClassEntry &e, DpID v) { return e.id < v; });
    return it != std::end(kRegistry) && it->id == id ? it : nullptr;
}

// An object is named by the offset of its body from the start of the heap's block, and its header
// lies kObjHeaderSize bytes before that offset.
DpID ClassOf(ObjHeap heap, int32 object) {
    return reinterpret_cast<const ObjHeader *>(*reinterpret_cast<UHandle>(heap) + object - kObjHeaderSize)->dpID;
}

// What a stored object's piece words say before its load method runs:
// whether it has a description and a string list. The words are cleared
// first, so that a load method that fails leaves each word 0 or a piece it
// loaded, and the unload of the object frees nothing else.
struct StoredPieces {
    // Set only for classes whose load method HasDescription accepts; for other classes the word at
    // that offset is not looked at.
    bool description = false;
    bool list = false;
};

// ---- Words of an object ----

uint8 *Obj(ObjHeap heap, int32 object) { return *reinterpret_cast<UHandle>(heap) + object; }
// The reference points into the block the heap handle names at this moment. Take it afresh for
// each access and do not keep it across a call that could move the block.
be32 &Word(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<be32 *>(Obj(heap, object) + at); }
ube32 &UWord(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<ube32 *>(Obj(heap, object) + at); }
be16 &Half(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<be16 *>(Obj(heap, object) + at); }
beHandleSlot &Slot(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<beHandleSlot *>(Obj(heap, object) + at);
}

ObjHeapHdrExtension *Root(ObjHeap heap) { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }
RsrcFileRefnum RootFile(ObjHeap heap) { return RsrcFileRefnum(uint32(Root(heap)->rsrcFile)); }
UHandle RootVI(ObjHeap heap) { return Root(heap)->vi.get(); }

// The slot is cleared before the handle is disposed of, so it does not name a freed handle and a
// second call finds null and does nothing.
void DisposeSlot(beHandleSlot &slot) {
    UHandle h = slot.get();
    slot = nullptr;
    if (h) AZDisposeHandle(h);
}

// Releases the image whose id a word holds, and clears the word.
void ReleaseImage(ObjHeap heap, int32 object, int32 at) {
    // The id is copied out before the word is cleared. A repeated unload then reads 0 and does not
    // release the image twice.
    const int32 image = Word(heap, object, at);
    Word(heap, object, at) = 0;
    if (image) gEngineHooks.iRelease(image);
}

// ---- Data offsets ----

// Fixes the value offset at valueAt from the type offset at typeAt.
MgErr FixValue(ObjHeap heap, int32 object, int32 valueAt, int32 typeAt) {
    // The checked offset arrives in a local and replaces the stored one only on success, so a
    // failed check leaves the object's word as it was.
    int32 offset = 0;
    MgErr err = DCOCheckedDataOffset(RootVI(heap), Word(heap, object, typeAt), Word(heap, object, valueAt), &offset);
    if (err) return err;
    Word(heap, object, valueAt) = offset;
    return mgNoErr;
}

// ---- Cosmetics and labels ----

// The image manager is not built: an image reference loads no image.
MgErr LoadImage(ObjHeap heap, int32 object, int32 at) {
    // With the word at 0, the later ReleaseImage for this object skips the release hook.
    Word(heap, object, at) = 0;
    return mgNoErr;
}

// The text manager is not built: a text record takes its resource id and
// loads nothing.
MgErr LoadText(ObjHeap heap, int32 object) {
    (void)GetRsrcCounter();
    Word(heap, object, kLabelTextAt) = 0;
    return mgNoErr;
}

MgErr CosmLoad(ObjHeap heap, int32 object) { return LoadImage(heap, object, kCosmImageAt); }
void CosmUnload(ObjHeap heap, int32 object) { ReleaseImage(heap, object, kCosmImageAt); }

// The cosmetic result can be dropped because LoadImage has no failing path.
MgErr LabelLoad(ObjHeap heap, int32 object) {
    (void)CosmLoad(heap, object);
    // Tested before LoadText, so a label without an owner does not reach the resource counter.
    if (Word(heap, object, 4) == 0) return mgErrArg;  // a label belongs to an owner
    return LoadText(heap, object);
}

void LabelUnload(ObjHeap heap, int32 object) {
    CosmUnload(heap, object);
    ObjHeapHdrExtension *root = Root(heap);
    // The root must not go on naming this label as the installed text object once the label is
    // unloaded. Another object's entry is left alone.
    if (root && root->installedTextObj == object) root->installedTextObj = 0;
    Word(heap, object, kLabelTextAt) = 0;
}

// The image entries of a multi-cosmetic: count at kMultiCosmCountAt, then
// entries of entrySize bytes whose last word is the image. False when they
// run past the object.
bool ImageEntries(ObjHeap heap, int32 object, int32 entrySize, int32 *count) {
    // The count is a signed 16-bit value from the object, so a negative one is refused along with
    // one that is too large. Zero entries are accepted. With 20-byte entries, a count of 3 needs
    // 60 bytes after kMultiCosmImagesAt.
    const int32 n = Half(heap, object, kMultiCosmCountAt);
    if (n < 0 || int64(kMultiCosmImagesAt) + int64(n) * entrySize > GetObjSize(heap, object)) return false;
    *count = n;
    // Written only on success; callers start from 0 and so see no entries after a refusal.
    return true;
}

// RunLoad passes an entry size of 4 or 20. In a 20-byte entry the image word is at byte 16, so
// entry 2 has it at 2 * 20 + 16 = 56 bytes past kMultiCosmImagesAt; a 4-byte entry is the image
// word itself.
MgErr MultiCosmLoad(ObjHeap heap, int32 object, int32 entrySize) {
    int32 n = 0;
    // When called through oLoad, ObjForgetPieces has already turned a count that does not fit into
    // 0, so this fails only if the object ends before kMultiCosmImagesAt.
    if (!ImageEntries(heap, object, entrySize, &n)) return mgErrArg;
    for (int32 i = 0; i < n; i++)
        if (MgErr err = LoadImage(heap, object, kMultiCosmImagesAt + i * entrySize + entrySize - 4)) return err;
    return mgNoErr;
}

// Entries that do not fit in the object are not walked, so nothing is released for them.
void MultiCosmUnload(ObjHeap heap, int32 object, int32 entrySize) {
    int32 n = 0;
    if (!ImageEntries(heap, object, entrySize, &n)) return;
    for (int32 i = 0; i < n; i++) ReleaseImage(heap, object, kMultiCosmImagesAt + i * entrySize + entrySize - 4);
}

// Serves both MultiLabel and BigMultiLabel. Unlike LabelLoad it does not ask for an owner. The
// list is read before the image error is acted on, and the first error met is the one returned.
MgErr MultiLabelLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    MgErr err = CosmLoad(heap, object);
    if (p.list) {
        UHandle list = nullptr;
        MgErr listErr = LoadHandle(RootFile(heap), kRsrcKindCPST, &list);
        // After a failed image the list is not kept.
        if (err && list) {
            AZDisposeHandle(list);
            list = nullptr;
        }
        // Stored even when the read failed, so the slot holds either the loaded handle, which
        // MultiLabelUnload frees, or null.
        Slot(heap, object, kMultiLabelListAt) = list;
        if (!err) err = listErr;
    }
    // Skipped after an error; the text word then keeps the 0 that ObjForgetPieces gave it.
    if (!err) err = LoadText(heap, object);
    return err;
}

void MultiLabelUnload(ObjHeap heap, int32 object) {
    LabelUnload(heap, object);
    DisposeSlot(Slot(heap, object, kMultiLabelListAt));
}

// ---- Data display objects ----

MgErr DDOLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    // Done ahead of the return below, so the bit is cleared for objects without a description too.
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) & ~uint32(0x8000);
    // The description slot is already 0 here, because oLoad calls ObjForgetPieces before the load
    // method.
    if (!p.description) return mgNoErr;
    UHandle h = nullptr;
    MgErr err = LoadHandle(RootFile(heap), kRsrcKindSTRG, &h);
    if (h) {
        // A description is a long string: a short one, or one whose length
        // runs past its bytes, becomes the empty string.
        const int32 size = AZGetHandleSize(h);
        // Fewer than 4 bytes cannot hold the length word, so the handle is grown to fit one. If
        // that fails, the handle is given up and the object keeps no description.
        if (size < 4 && AZSetHandleSize(h, 4) != mgNoErr) {
            AZDisposeHandle(h);
            h = nullptr;
            err = mgErrMemFull;
        } else {
            // The size tested is the one before growing, so a grown handle gets length 0 whatever
            // its new bytes hold. For a 10-byte handle the longest valid length is 6; a stored 7
            // becomes 0, and the handle keeps its 10 bytes.
            const int32 length = *reinterpret_cast<const be32 *>(*h);
            if (size < 4 || length < 0 || length > size - 4) *reinterpret_cast<be32 *>(*h) = 0;
        }
    }
    // A handle that came back along with an error is stored as well, so DDOUnload can free it.
    Slot(heap, object, kDDODescriptionAt) = h;
    return err;
}

void DDOUnload(ObjHeap heap, int32 object) { DisposeSlot(Slot(heap, object, kDDODescriptionAt)); }

// A numeric-like value: a type offset fixes the value offset; a value
// offset without one is cleared.
MgErr NumValueLoad(ObjHeap heap, int32 object, int32 valueAt, int32 typeAt, const char *routine) {
    // A type offset of 0 stands for no type, and there is then nothing to check the value offset
    // against.
    if (Word(heap, object, typeAt) != 0) {
        if (MgErr err = FixValue(heap, object, valueAt, typeAt)) return err;
    } else if (const int32 stored = Word(heap, object, valueAt)) {
        // Logged before the word is cleared, while the old offset is still known. A value offset
        // that is already 0 passes without a message.
        DBPrintf("%s: clear dsOffset: h=0x%lx, c=0x%lx, dsOffset=%ld, partID=%ld", routine,
                 uint32(uintptr_t(heap)), object, stored, int32(Half(heap, object, kObjPartIDAt)));
        Word(heap, object, valueAt) = 0;
    }
    return mgNoErr;
}

// The offset is fixed first, so when that fails no description has been read and the description
// slot is still 0.
MgErr StdNumLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = NumValueLoad(heap, object, kNumValueAt, kNumTypeAt, "StdNumOLoadMethod")) return err;
    return DDOLoad(heap, object, p);
}

// A ring has two value and type pairs: its number, where a type of 0 is allowed, and its items,
// which are checked whatever their type offset is.
MgErr RingLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = StdNumLoad(heap, object, p)) return err;
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) & ~uint32(0x80000);
    // A failure here comes after the description was loaded. It stays in its slot, where the
    // unload finds it.
    return FixValue(heap, object, kRingItemsValueAt, kRingItemsTypeAt);
}

MgErr SlideLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = StdNumLoad(heap, object, p)) return err;
    // No image is loaded for a slide, so kSlide in RunUnload releases one only if the word was
    // filled after this load.
    Word(heap, object, kSlideImageAt) = 0;
    UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) | uint32(0x400000);
    return mgNoErr;
}

// The same steps as StdNumLoad on the array's own pair of words; the routine name is used only in
// the log message.
MgErr ArrayLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = NumValueLoad(heap, object, kArrayValueAt, kArrayTypeAt, "IndArrOLoadMethod")) return err;
    return DDOLoad(heap, object, p);
}

// The table's font list: int32 count (1 or more), then count font words.
// The text manager is not built: the words stay as stored.
MgErr TableLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    // Returning here leaves both the description and the font slot at 0.
    if (MgErr err = FixValue(heap, object, kTableValueAt, kTableTypeAt)) return err;
    (void)DDOLoad(heap, object, p);
    // The description's result was dropped just above: a table whose description fails still reads
    // its font list and can still load.
    UHandle fonts = nullptr;
    MgErr err = LoadHandle(RootFile(heap), kRsrcKindHOBJ, &fonts);
    if (fonts) {
        const int32 size = AZGetHandleSize(fonts);
        // A handle too short for the count word gives count 0, which the next test refuses.
        const int32 count = size >= 4 ? int32(*reinterpret_cast<const be32 *>(*fonts)) : 0;
        // A count of 3 needs 12 bytes after the count word, so a handle of at least 16. The
        // product is taken in 64 bits because a large stored count times 4 would overflow 32.
        if (count < 1 || int64(count) * 4 > size - 4) {
            AZDisposeHandle(fonts);
            fonts = nullptr;
            err = mgErrArg;
        }
    }
    // A refused list leaves null here, so TableUnload has nothing to free twice.
    Slot(heap, object, kTableFontsAt) = fonts;
    return err;
}

void TableUnload(ObjHeap heap, int32 object) {
    DDOUnload(heap, object);
    DisposeSlot(Slot(heap, object, kTableFontsAt));
}

// Here the description comes before the offset. If the offset fails, the description is already in
// its slot and is freed by the unload.
MgErr ListboxLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    if (MgErr err = DDOLoad(heap, object, p)) return err;
    return FixValue(heap, object, kListboxValueAt, kListboxTypeAt);
}

// Kinds 3, 4 and 104 to 106 have a second value and type pair; GraphLoad clears that pair for the
// other kinds.
bool GraphHasSecondEntry(int32 kind) { return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106); }

// The description is read last, so a failed offset returns before a description handle exists.
MgErr GraphLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    Word(heap, object, kGraphImageAt) = 0;
    if (MgErr err = FixValue(heap, object, kGraphValueAt, kGraphTypeAt)) return err;
    const int32 kind = Half(heap, object, kGraphKindAt);
    if (GraphHasSecondEntry(kind)) {
        if (MgErr err = FixValue(heap, object, kGraphSecondValueAt, kGraphSecondTypeAt)) return err;
    } else {
        // Both words are cleared together, so no stored offset stays behind unchecked in a graph
        // that does not use the pair.
        Word(heap, object, kGraphSecondValueAt) = 0;
        Word(heap, object, kGraphSecondTypeAt) = 0;
    }
    // The third pair is optional for graphs of any kind: a type offset of 0 leaves its value word
    // as stored.
    if (Word(heap, object, kGraphThirdTypeAt) != 0) {
        if (MgErr err = FixValue(heap, object, kGraphThirdValueAt, kGraphThirdTypeAt)) return err;
    }
    // This range overlaps the second-pair kinds but differs from them. Kind 104 gets the pair and
    // this bit, kind 3 only the pair, and kind 101 only the bit.
    if (kind >= 101 && kind <= 199)
        UWord(heap, object, kObjFlagsAt) = UWord(heap, object, kObjFlagsAt) | uint32(0x1000000);
    return DDOLoad(heap, object, p);
}

MgErr PictLoad(ObjHeap heap, int32 object, const StoredPieces &p) {
    MgErr err = DDOLoad(heap, object, p);
    // Cleared even when the description failed, so the unload finds no image id.
    Word(heap, object, kPictImageAt) = 0;
    return err;
}

// ---- The panel's structural objects ----

MgErr FPDCOLoad(ObjHeap heap, int32 object) {
    // The 16-bit word is widened for the mask and narrowed again, which clears bit 2 and keeps the
    // others. This happens before the offset check and so holds after a failed one.
    Half(heap, object, kFPDCOFlagsAt) = int16(Half(heap, object, kFPDCOFlagsAt) & ~0x4);
    return FixValue(heap, object, kFPDCOValueAt, kFPDCOTypeAt);
}

// The object's piece words must have been cleared first, as oLoad does, since several methods
// leave a word untouched when they have nothing to load. oLoad answers for kError itself and does
// not bring it here.
MgErr RunLoad(Method m, ObjHeap heap, int32 object, const StoredPieces &p) {
    switch (m) {
        case M::kError: return MgErr(ErrorMethod(heap, object));
        case M::kNoOp: return mgNoErr;
        case M::kCosm: return CosmLoad(heap, object);
        case M::kLabel: return LabelLoad(heap, object);
        // The entry sizes 4 and 20 appear again in RunUnload and ObjForgetPieces, and the three
        // places must agree.
        case M::kMultiCosm: return MultiCosmLoad(heap, object, 4);
        case M::kBigMultiCosm: return MultiCosmLoad(heap, object, 20);
        case M::kMultiLabel: return MultiLabelLoad(heap, object, p);
        case M::kFPDCO: return FPDCOLoad(heap, object);
        case M::kSupC: return FPRootLoad(heap, object);
        case M::kDDO: return DDOLoad(heap, object, p);
        case M::kStdNum: return StdNumLoad(heap, object, p);
        case M::kRing: return RingLoad(heap, object, p);
        case M::kSlide: return SlideLoad(heap, object, p);
        case M::kArray: return ArrayLoad(heap, object, p);
        case M::kTable: return TableLoad(heap, object, p);
        case M::kListbox: return ListboxLoad(heap, object, p);
        case M::kGraph: return GraphLoad(heap, object, p);
        case M::kPict: return PictLoad(heap, object, p);
        case M::kScale: return FixValue(heap, object, kScaleValueAt, kScaleTypeAt);
    }
    return mgNoErr;
}

void RunUnload(Method m, ObjHeap heap, int32 object) {
    switch (m) {
        case M::kError: (void)ErrorMethod(heap, object); return;
        case M::kCosm: CosmUnload(heap, object); return;
        case M::kLabel: LabelUnload(heap, object); return;
        case M::kMultiCosm: MultiCosmUnload(heap, object, 4); return;
        case M::kBigMultiCosm: MultiCosmUnload(heap, object, 20); return;
        case M::kMultiLabel: MultiLabelUnload(heap, object); return;
        case M::kSupC: FPRootUnload(heap, object); return;
        case M::kDDO: DDOUnload(heap, object); return;
        case M::kSlide:
            DDOUnload(heap, object);
            ReleaseImage(heap, object, kSlideImageAt);
            return;
        case M::kTable: TableUnload(heap, object); return;
        case M::kGraph:
            DDOUnload(heap, object);
            ReleaseImage(heap, object, kGraphImageAt);
            return;
        case M::kPict:
            DDOUnload(heap, object);
            ReleaseImage(heap, object, kPictImageAt);
            return;
        // Covers kNoOp and the methods that the registry uses only in load slots, such as kStdNum,
        // kRing and kScale, whose classes unload through kDDO or kNoOp.
        default: return;
    }
}

// Lists the methods whose load goes through DDOLoad. A new load method of that sort must be added
// here, or p.description stays false and its stored description is not read.
bool HasDescription(Method m) {
    switch (m) {
        case M::kDDO:
        case M::kStdNum:
        case M::kRing:
        case M::kSlide:
        case M::kArray:
        case M::kTable:
        case M::kListbox:
        case M::kGraph:
        case M::kPict: return true;
        default: return false;
    }
}

}  // namespace

const char *ObjClassName(DpID id) {
    const ClassEntry *e = Entry(id);
    return e ? e->name : nullptr;
}

// Both slots must be usable. InstrumentTypeRecord has a no-op unload but the error filler as its
// load, so it is not loadable.
bool ObjClassLoadable(DpID id) {
    const ClassEntry *e = Entry(id);
    return e && e->load != M::kError && e->unload != M::kError;
}

// 0 means no minimum, for an unknown class and for one whose load and unload both do nothing. One
// working method is enough for the size to count: FrontPanelDataController, with a no-op unload,
// gives 36.
int32 ObjClassMinSize(DpID id) {
    const ClassEntry *e = Entry(id);
    if (!e || (e->load == M::kNoOp && e->unload == M::kNoOp)) return 0;
    return e->size;
}

MgErr oLoad(ObjHeap heap, int32 object) {
    const ClassEntry *e = Entry(ClassOf(heap, object));
    if (!e || e->load == M::kError) return MgErr(ErrorMethod(heap, object));
    StoredPieces p;
    // Both flags must be taken before ObjForgetPieces, which sets these same words to 0. The load
    // method's class is tested first, so the offset is read only where it holds a description.
    p.description = HasDescription(e->load) && Word(heap, object, kDDODescriptionAt) != 0;
    p.list = e->load == M::kMultiLabel && Word(heap, object, kMultiLabelListAt) != 0;
    ObjForgetPieces(heap, object);
    return RunLoad(e->load, heap, object, p);
}

// The reply is 0 in every case. An unknown class is treated as kError, and what ErrorMethod
// returns is dropped.
int32 oUnload(ObjHeap heap, int32 object) {
    const ClassEntry *e = Entry(ClassOf(heap, object));
    RunUnload(e ? e->unload : M::kError, heap, object);
    return 0;
}

// Clears the words without freeing anything, because in a stored object they are values from the
// file and not pieces this program owns. Calling it on a loaded object would lose its handles and
// images.
void ObjForgetPieces(ObjHeap heap, int32 object) {
    const ClassEntry *e = Entry(ClassOf(heap, object));
    if (!e) return;
    // Chosen by the load method, which tells more than the unload: a ring and a string both unload
    // through kDDO.
    switch (e->load) {
        case M::kCosm: Word(heap, object, kCosmImageAt) = 0; return;
        case M::kLabel:
            Word(heap, object, kCosmImageAt) = 0;
            Word(heap, object, kLabelTextAt) = 0;
            return;
        case M::kMultiLabel:
            Word(heap, object, kCosmImageAt) = 0;
            Word(heap, object, kLabelTextAt) = 0;
            Word(heap, object, kMultiLabelListAt) = 0;
            return;
        case M::kMultiCosm:
        case M::kBigMultiCosm: {
            const int32 entrySize = e->load == M::kMultiCosm ? 4 : 20;
            int32 n = 0;
            // A count that does not fit is set to 0, so later loads and unloads find no entries. n
            // is still 0 then, and the loop below does not run.
            if (!ImageEntries(heap, object, entrySize, &n)) Half(heap, object, kMultiCosmCountAt) = 0;
            for (int32 i = 0; i < n; i++) Word(heap, object, kMultiCosmImagesAt + i * entrySize + entrySize - 4) = 0;
            return;
        }
        case M::kSupC: FPRootForget(heap, object); return;
        case M::kDDO:
        case M::kStdNum:
        case M::kRing:
        case M::kArray:
        case M::kListbox: Word(heap, object, kDDODescriptionAt) = 0; return;
        case M::kSlide:
            Word(heap, object, kDDODescriptionAt) = 0;
            Word(heap, object, kSlideImageAt) = 0;
            return;
        case M::kTable:
            Word(heap, object, kDDODescriptionAt) = 0;
            Word(heap, object, kTableFontsAt) = 0;
            return;
        case M::kGraph:
            Word(heap, object, kDDODescriptionAt) = 0;
            Word(heap, object, kGraphImageAt) = 0;
            return;
        case M::kPict:
            Word(heap, object, kDDODescriptionAt) = 0;
            Word(heap, object, kPictImageAt) = 0;
            return;
        // kFPDCO and kScale fix offsets but own no piece, so they have nothing to clear.
        default: return;
    }
}
