// The entry of values from outside the editor (UpdateDCODisplay), the
// locked snapshot of a controller's value, the displays of the panel root,
// data controllers, cosmetics and labels, and the backslash-code form of
// label texts. The control classes' displays are in displayctl.cpp.
#include "controls/displayval.h"

#include <cstring>
#include <string>

#include "controls/ctldrawhooks.h"
#include "controls/displayval_internal.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/rangecheck.h"
#include "exec/dcotransfer.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "graphics/drawport.h"
#include "graphics/imagedraw.h"
#include "objects/bounds.h"
#include "objects/dataptr.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

namespace {

// Default display hooks begin here. With this one no owner counts as blinking, so LabelRedrawText
// draws through its ordinary paths.
int32 objectBlinking(ObjHeap, int32) { return 0; }
void invalVIBounds(UHandle) {}
// A nonzero answer makes UpdateDCODisplay call DFlush itself after a display in a window.
int32 flushDrawing(void) { return 1; }
// Shows new picture data by invalidating rather than drawing. If FindPart finds no content part,
// the whole picture is invalidated instead.
int32 pictDrawData(ObjHeap heap, int32 picture, int32) {
    const int32 part = FindPart(heap, picture, kPartContent, 0);
    oInvalidate(heap, part ? part : picture, kInvalData);
    return kReplyInvalidated;
}
int32 pictDrawImage(ObjHeap heap, int32 picture) { return pictDrawData(heap, picture, 1); }
int32 slideMoveThumbs(ObjHeap heap, int32 slide, const void *, const void *, int32) {
    oInvalidate(heap, slide, kInvalData);
    return kReplyInvalidated;
}

}  // namespace

QB_HOOK_DEFINE(DisplayServices, Display, QB_DISPLAY_SERVICES, )

namespace {

constexpr const char *kDBSource = "panldisp";

// The layer's own closed window, until the shell registers its own.
WindHandle gOwnClosedWindow = nullptr;

// The heap's root record.
ObjHeapHdrExtension *RootExt(ObjHeap heap) { return ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root); }

// Counts are compared first, so the bytes are read only for equal lengths. Two strings with the
// same count of zero or less are equal without touching str.
bool SameLStr(const LStr *a, const LStr *b) {
    return a->cnt == b->cnt && (a->cnt <= 0 || std::memcmp(a->str, b->str, size_t(a->cnt)) == 0);
}

}  // namespace

// ---- Shared helpers ----

bool DVOverlapped(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjOverlapped) != 0; }
bool DVGreyed(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjGreyed) != 0; }

uint32 DVStatus(ObjHeap heap, int32 ddo) { return ObjAt<DDORec>(heap, ddo)->status; }
// Changes only the given bits and keeps the rest: status 0x5 with bits 0x4 and on false becomes
// 0x1.
void DVSetStatusBits(ObjHeap heap, int32 ddo, uint32 bits, bool on) {
    DDORec *d = ObjAt<DDORec>(heap, ddo);
    d->status = on ? (uint32(d->status) | bits) : (uint32(d->status) & ~bits);
}

ConstTDPtr DVType(ObjHeap heap, int32 ddo) {
    const TypeID id = ObjAt<DDORec>(heap, ddo)->typeID;
    return PanelTypeTD(heap, id);
}

// True means the caller must return at once, because the display methods dereference the value
// right after this test.
bool DVNoValue(const void *value) {
    if (value) return false;
    DBAssert(kDBSource, __LINE__, "no value to display");
    return true;
}

void DVInvalRect(ObjHeap heap, const Rect *r) { HeapInvalRect(heap, r); }

// ---- The closed window ----

WindHandle DisplayClosedWindow(void) {
    // A registered closed window takes precedence. The layer's own is created at the first call
    // that needs it and then reused until DisplayDisposeClosedWindow.
    if (WindHandle w = gBoundsServices.closedWindow()) return w;
    if (!gOwnClosedWindow) {
        // A Pascal string: the first byte is the length, 6 for the letters of "Closed".
        static const uint8 kTitle[] = {6, 'C', 'l', 'o', 's', 'e', 'd'};
        Rect empty{0, 0, 0, 0};
        // Outside the window list: no X window, never shown or updated.
        gOwnClosedWindow = WCreate(kWStyleOutsideList, kTitle, nullptr, &empty, 0, 0, 0);
    }
    return gOwnClosedWindow;
}

void DisplayDisposeClosedWindow(void) {
    // Clearing the pointer makes a second call harmless and lets DisplayClosedWindow create a new
    // window later.
    if (gOwnClosedWindow) WDestroy(gOwnClosedWindow);
    gOwnClosedWindow = nullptr;
}

// ---- The controller's value ----

void *DCOOperandPtr(ObjHeap heap, int32 dco, DCOTransferRec **rec) {
    // Cleared before any return, so a caller that gets no value also sees a null record and has no
    // lock to take.
    if (rec) *rec = nullptr;
    // Only a front-panel data controller has a value area; any other object
    // a stored element list names has none.
    if (ObjDpID(heap, dco) != kClassFPDCO) return nullptr;
    void *value = FPDCOODataPtrMethod(heap, dco, 0, 0, nullptr);
    // The record lies dataOffset bytes into the data space block. This is a raw pointer into a
    // handle's block, so it holds only while that block stays where it is.
    if (value && rec)
        *rec = reinterpret_cast<DCOTransferRec *>(*HeapToDS(reinterpret_cast<UHandle>(heap)) +
                                                  ObjAt<FPDCORec>(heap, dco)->dataOffset);
    return value;
}

DCOValueSnapshot::DCOValueSnapshot(ObjHeap heap, int32 dco, const void *value)
    : DCOValueSnapshot(heap, dco, value, nullptr) {}

// Ends in one of four states: no value, a borrowed pointer, an owned copy, or an error with no
// data. Callers test Error() before they use Data(). A null td means the type is taken from the
// controller.
DCOValueSnapshot::DCOValueSnapshot(ObjHeap heap, int32 dco, const void *value, ConstTDPtr td) {
    if (!value) return;
    td_ = td ? td : PanelTypeTD(heap, ObjAt<DCORec>(heap, dco)->typeID);
    if (!td_) {
        // Nothing to copy by: the value is shown as it lies.
        data_ = const_cast<uint8 *>(static_cast<const uint8 *>(value));
        // The size of -1 marks data_ as borrowed. Release then only drops the pointer and neither
        // deflates nor frees memory that belongs to the caller.
        size_ = -1;
        return;
    }
    size_ = DataSize(td_);
    // A value up to and including the size of inline_ needs no allocation; a larger one gets its
    // own block, which Release tells apart by comparing data_ with inline_.
    data_ = size_ <= int32(sizeof inline_) ? inline_ : AZNewPClr(size_);
    if (!data_) {
        err_ = mgErrMemFull;
        return;
    }
    // Release deflates the whole value even after a copy that failed halfway, so the places the
    // copy did not reach must hold zeroes and not stray bytes.
    std::memset(data_, 0, size_t(size_));
    // Execution threads write the controller's area under its transfer
    // lock: the copy is made under it (a controller without an area has no
    // lock to take).
    DCOTransferRec *rec = nullptr;
    (void)DCOOperandPtr(heap, dco, &rec);
    MgErr err;
    {
        // The inner block ends the lock right after the copy, so the clean-up below and the later
        // drawing run without holding it.
        DCOTransferGuard lock(rec);
        err = CopyData(td_, value, data_);
    }
    // Any copy error is reported as memory full, the one failure the callers turn into
    // kReplyMemFull. What was copied so far is given back here.
    if (err) {
        err_ = mgErrMemFull;
        Release();
    }
}

// Can be called repeatedly: data_ is null afterwards, so the destructor does nothing after a
// failed constructor has already released.
void DCOValueSnapshot::Release() {
    if (!data_ || size_ < 0) {
        data_ = nullptr;
        return;
    }
    // Deflating reads the value to find what it owns, so it must come before the block itself is
    // freed.
    DeflateData(td_, data_, data_ + size_);
    if (data_ != inline_) AZDisposePtr(data_);
    data_ = nullptr;
}

DCOValueSnapshot::~DCOValueSnapshot() { Release(); }

// ---- UpdateDCODisplay ----

int32 UpdateDCODisplay(ObjHeap heap, int32 dco, const void *oldValue, const void *newValue) {
    // Displays newValue for one controller, in the panel's window or, without one, in the closed
    // window. The value is copied first, then the port is set, the display runs, and the port is
    // restored before the reply bits are acted on. Returns 0 or mgErrMemFull; a display that was
    // skipped also returns 0.
    if (!heap || !dco) return 0;
    WindHandle window = reinterpret_cast<WindHandle>(RootExt(heap)->window.get());
    const int32 root = PanelRoot(heap);
    UHandle vi = RootExt(heap)->vi.get();
    const bool panelHeap = uint32((*heap)->kind) == kPanelHeapKind;
    // A panel without a window is displayed only if its root is flagged to keep up to date or its
    // VI prints at completion. Heaps of other kinds go on regardless.
    if (!window && panelHeap) {
        const bool keep = root && (ObjAt(heap, root)->flags & kFPRootKeepUpToDate) != 0;
        const bool prints = vi && (VIGetExecFlags(vi) & kVIExecPrintAtCompletion) != 0;
        if (!keep && !prints) return 0;
    }
    DCOValueSnapshot snapshot(heap, dco, newValue);
    int32 reply;
    WPortSave port{};
    WClipSave clip{};
    bool widened = false;
    if (window) {
        WSetup(window, &port);
        // While the root's clip is narrowed, the display gets the whole visible rectangle instead.
        // The widened flag makes sure that only a clip saved here is restored.
        if (root && (ObjAt(heap, root)->flags & kFPRootClipNarrowed)) {
            const StoredRect &v = RootExt(heap)->visRect;
            Rect vis{v.top, v.left, v.bottom, v.right};
            WSetClipRect(&vis, &clip);
            widened = true;
        }
    } else {
        // The display methods need a current port even without a panel window. Both branches fill
        // port, so the WRestore below is unconditional.
        WSetup(DisplayClosedWindow(), &port);
    }
    if (snapshot.Error())
        reply = kReplyMemFull;
    else
        reply = DisplayValWithoutBackup(heap, dco, oldValue, snapshot.Data());
    if (window) {
        // The reply is a set of bits, so one display can report an invalidation and a memory
        // failure together; each is tested separately.
        if (reply & kReplyInvalidated)
            if (AsyncActionBlock *aa = gAA.load(std::memory_order_relaxed))
                aa->uiCountdown.store(0, std::memory_order_relaxed);
        // Undone in reverse order of the set-up: first the clip, then the port.
        if (widened) WRestoreClip(&clip);
        if (gDisplayServices.flushDrawing()) DFlush();
    }
    WRestore(&port);
    if (reply & kReplyBoundsChanged) gDisplayServices.invalVIBounds(vi);
    if (reply & kReplyMemFull) {
        DBPrintf("!!! not enough memory for oDisplayVal to complete");
        MMClearMemFullInfo();
        // The control may show part of the old value: repaint it whole at
        // the next update, and let the caller know the value is not shown.
        const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
        // A controller without a display object is invalidated itself.
        oInvalidate(heap, ddo ? ddo : dco, kInvalWhole);
        return mgErrMemFull;
    }
    return 0;
}

// ---- Panel root and data controllers ----

int32 SupCODisplayValMethod(ObjHeap heap, int32 root, const void *, const void *) {
    // Redisplays the operand of every data controller in the root's element list. Each gets its
    // own snapshot, released at the end of its turn.
    UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
    if (!ds) {
        DBAssert(kDBSource, __LINE__, "a panel root without a data space");
        return 0;
    }
    int32 reply = 0;
    const int32 elements = ObjAt<FrontPanelObj>(heap, root)->elements;
    for (int32 i = 0; i < ListCount(heap, elements); i++) {
        const int32 dco = ListEntry(heap, elements, i);
        const void *operand = DCOOperandPtr(heap, dco, nullptr);
        // Elements that are not front-panel data controllers, or that have no value, are passed
        // over.
        if (!operand) continue;
        DCOValueSnapshot snapshot(heap, dco, operand);
        if (snapshot.Error()) {
            // One value that cannot be copied does not stop the others: the bit stays in the
            // combined reply while the loop goes on.
            reply |= kReplyMemFull;
            continue;
        }
        // The old value is passed as null, since only the current operand is known here.
        reply |= oDisplayVal(heap, dco, nullptr, snapshot.Data());
    }
    return reply;
}

// Hands the value on to the controller's display object, after bringing the controller's range
// state up to date. Without a display object there is nothing to show.
int32 FPDCOODisplayValMethod(ObjHeap heap, int32 dco, const void *oldValue, const void *newValue) {
    const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
    if (!ddo) return 0;
    // A display of a class that cannot show a value yet (its value display
    // is built with its class) keeps what it shows.
    if (DPSlotHolds(ObjDpID(heap, ddo), kSlotDisplayVal) != kDPRoleMethod) return 0;
    // kStatusRangeShown is meant for the one oDisplayVal call below: it is cleared here, set only
    // if the range state did not change, and cleared again afterwards.
    DVSetStatusBits(heap, ddo, kStatusRangeShown, false);
    const uint32 status = DCOStatus(heap, dco);
    if (RangeCheckOn(status)) {
        DCOTransferRec *rec = nullptr;
        if (DCOOperandPtr(heap, dco, &rec) && rec) {
            // The third word of the area holds the range state the execution
            // side's check wrote, under the transfer lock.
            uint32 word;
            {
                DCOTransferGuard lock(rec);
                word = rec->execOnlyFlags;
            }
            // Only the range bits come from the execution side; all others stay. Were the mask
            // 0x3, status 0x14 and word 0x82 would give 0x16.
            const uint32 now = (status & ~kRangeStateMask) | (word & kRangeStateMask);
            SetDCOStatus(heap, dco, now);
            // status still holds the word read before SetDCOStatus, which is what makes this a
            // comparison of old and new.
            if (RngStatusChange(status, now) == kRngUnchanged) DVSetStatusBits(heap, ddo, kStatusRangeShown, true);
        }
    }
    const int32 reply = oDisplayVal(heap, ddo, oldValue, newValue);
    DVSetStatusBits(heap, ddo, kStatusRangeShown, false);
    return reply;
}

// ---- Multi-frame cosmetics ----

namespace {

MultiCosmRec *MC(ObjHeap heap, int32 object) { return ObjAt<MultiCosmRec>(heap, object); }
// The frames follow at a fixed byte offset from the record's start. The caller scales the index by
// its own frame size, as the two multi-frame classes differ in it.
uint8 *FramesOf(ObjHeap heap, int32 object) { return reinterpret_cast<uint8 *>(MC(heap, object)) + kMultiCosmFramesAt; }

void DrawCosmImage(ObjHeap heap, int32 object) {
    const CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
    const int32 image = int32(c->head.parts);
    if (!image) return;
    Rect r = ObjBounds(heap, object);
    DColorBlock colours{DColor(uint32(c->fore)), DColor(uint32(c->back)), 0x000000, 0xFFFFFF};
    IDraw(image, nullptr, &r, &colours);
}

}  // namespace

// Shows the frame whose index is the value, by putting that frame's image into the object's parts
// field and drawing it, or invalidating when it cannot be drawn directly.
int32 MultiCosmODisplayValMethod(ObjHeap heap, int32 object, const void *, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, object)) return 0;
    const int32 count = CosmFrameCount(heap, object, kMultiFrameSize);
    // Must precede PinnedIndex: the pinned index addresses the frame table with no further check,
    // and an empty table has no valid index.
    if (count <= 0) return 0;
    const int32 frame = PinnedIndex(newValue, count);
    const int32 image = int32(*reinterpret_cast<const be32 *>(FramesOf(heap, object) + frame * kMultiFrameSize));
    FPObject *h = ObjAt(heap, object);
    // Both shortcuts are off inside an array and while an overlap redo is pending, so the image is
    // then shown even if the index is unchanged.
    if (!gInArray && !(h->flags & kFPObjRedoOverlap)) {
        if (frame == MC(heap, object)->current) return 0;
        // Different frames may share an image. If frames 0 and 1 both name image 7, going from 0
        // to 1 records the new index and draws nothing.
        if (image == int32(h->parts)) {
            MC(heap, object)->current = int16(frame);
            return 0;
        }
    }
    h->flags = h->flags & ~kFPObjRedoOverlap;
    h->parts = image;
    MC(heap, object)->current = int16(frame);
    // Drawing directly would paint over whatever lies on top, so an overlapped object is left to
    // the next update.
    if (DVOverlapped(heap, object) || gDisplayToGrayedDDO) {
        oInvalidate(heap, object, kInvalWhole);
        return kReplyInvalidated;
    }
    DrawCosmImage(heap, object);
    return 0;
}

// Works like MultiCosmODisplayValMethod, but each frame also carries its own colours and bounds,
// so a change of frame can move or resize the object.
int32 BigMultiCosmODisplayValMethod(ObjHeap heap, int32 object, const void *, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, object)) return 0;
    const int32 count = CosmFrameCount(heap, object, kBigFrameSize);
    if (count <= 0) return 0;
    const int32 frame = PinnedIndex(newValue, count);
    BigMultiFrame f;
    std::memcpy(&f, FramesOf(heap, object) + frame * kBigFrameSize, sizeof f);
    CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
    const bool sameBounds = std::memcmp(&f.bounds, &c->head.bounds, sizeof f.bounds) == 0;
    if (!gInArray && !(c->head.flags & kFPObjRedoOverlap)) {
        if (frame == MC(heap, object)->current) return 0;
        // The drawing can be skipped only if image, both colours and bounds all agree with what
        // the object holds now.
        if (int32(f.image) == int32(c->head.parts) && uint32(f.fore) == uint32(c->fore) &&
            uint32(f.back) == uint32(c->back) && sameBounds) {
            MC(heap, object)->current = int16(frame);
            return 0;
        }
    }
    c->head.flags = c->head.flags & ~kFPObjRedoOverlap;
    c->head.parts = int32(f.image);
    c->fore = uint32(f.fore);
    c->back = uint32(f.back);
    MC(heap, object)->current = int16(frame);
    if (!sameBounds) {
        // Invalidated twice on purpose: first with the old bounds, so the area left behind is
        // repainted, then with the new ones. Swapping the steps would leave the old image on
        // screen.
        oInvalidate(heap, object, kInvalWhole);
        ObjAt(heap, object)->bounds = f.bounds;
        oInvalidate(heap, object, kInvalWhole);
        return kReplyInvalidated;
    }
    if (DVOverlapped(heap, object) || gDisplayToGrayedDDO) {
        oInvalidate(heap, object, kInvalWhole);
        return kReplyInvalidated;
    }
    DrawCosmImage(heap, object);
    return 0;
}

// ---- Labels ----

namespace {


// Whether the label's text record is the installed text edit.
bool LabelBeingEdited(ObjHeap heap, int32 label) {
    // All conditions must hold: a text object is installed, the installed record is this label's
    // own, and the label is flagged as being edited.
    ObjHeapHdrExtension *ext = RootExt(heap);
    TH t = LabelText(heap, label);
    return ext->installedTextObj != 0 && t && reinterpret_cast<TH>(ext->installedText.get()) == t &&
           (ObjAt(heap, label)->flags & kLabelBeingEdited) != 0;
}

}  // namespace

// Replaces the label's text with the string value and redraws it. A text under edit is left alone
// unless gSetFromDLG is set.
int32 LabelODisplayValMethod(ObjHeap heap, int32 label, const void *, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    if (ObjHidden(heap, label)) return 0;
    TH t = LabelText(heap, label);
    if (!t) return 0;
    const LStr *text = static_cast<const LStr *>(newValue);
    if (text->cnt < 0) return 0;
    const bool codes = (ObjAt(heap, label)->flags & kLabelShowsCodes) != 0;
    // A label that shows codes holds the expanded text, so comparing it with the raw value would
    // prove nothing; it is always expanded anew.
    if (!gInArray && !codes) {
        LStrHandle now = TGetText(t);
        if (now && SameLStr(*now, text)) return 0;
    }
    const bool edited = LabelBeingEdited(heap, label);
    if (edited && !gSetFromDLG) {
        DBPrintf("can't display val to heapTextObj");
        return 0;
    }
    if (codes) {
        if (ExpandSlashCodes(text, t) != mgNoErr) return kReplyMemFull;
    } else if (TReplaceText(t, reinterpret_cast<const char *>(text->str), text->cnt) != mgNoErr) {
        return kReplyMemFull;
    }
    return LabelRedrawText(heap, label, edited);
}

// The value selects one of the label's stored texts by index; the text itself is put in place by
// MLabelReplaceText.
int32 MultiLabelODisplayValMethod(ObjHeap heap, int32 label, const void *, const void *newValue) {
    if (DVNoValue(newValue)) return 0;
    const bool edited = LabelBeingEdited(heap, label);
    if (edited && !gSetFromDLG) {
        DBPrintf("can't displayVal to HeapTextObj");
        return 0;
    }
    if (ObjHidden(heap, label)) return 0;
    UHandle list = ObjAt<beHandleSlot>(heap, label + kMultiLabelListAt)->get();
    int32 count = 0;
    // The count is read only if the block is large enough to hold it; otherwise it stays 0 and the
    // method leaves below.
    if (list && AZGetHandleSize(list) >= int32(sizeof count)) std::memcpy(&count, *list, sizeof count);
    if (count <= 0) {
        // A list without texts comes from a damaged file: nothing to show.
        return 0;
    }
    const int32 item = PinnedIndex(newValue, count);
    be32 *current = ObjAt<be32>(heap, label + kMultiLabelCurrentAt);
    FPObject *h = ObjAt(heap, label);
    if (!gInArray && item == int32(*current) && !(h->flags & kFPObjRedoOverlap)) return 0;
    h->flags = h->flags & ~kFPObjRedoOverlap;
    *current = item;
    if (MLabelReplaceText(heap, label, item) != mgNoErr) return kReplyMemFull;
    return LabelRedrawText(heap, label, edited);
}

// Brings a changed text to the screen in one of three ways: by invalidating its rectangle, by
// drawing it in the state of a blinking owner, or by drawing it plainly.
int32 LabelRedrawText(ObjHeap heap, int32 label, int32 beingEdited) {
    int32 blinking = 0;
    // Climbs the owners to the nearest blinking display object. It stops at an owner of another
    // group or after one with part ID 0, which is itself still tested for blinking.
    for (int32 owner = ObjAt(heap, label)->owner; owner;) {
        if (DPDescriptor(ObjDpID(heap, owner))->group != kDPGroupDDO) break;
        if (gDisplayServices.objectBlinking(heap, owner)) {
            blinking = owner;
            break;
        }
        if (ObjAt(heap, owner)->partID == 0) break;
        owner = ObjAt(heap, owner)->owner;
    }
    TH t = LabelText(heap, label);
    if (!t) return 0;
    // In a dialog the whole new text is selected; the end 0x7FFFFFFF stands for any length.
    if (beingEdited && RootExt(heap)->dialogID != 0) {
        UHandle vi = RootExt(heap)->vi.get();
        if (!vi || !(VIGetExecFlags(vi) & 0x80000)) TSelectText(t, 0, 0x7FFFFFFF);
    }
    if (DVOverlapped(heap, label) || gDisplayToGrayedDDO) {
        Rect r;
        TGetRect(t, &r, nullptr);
        DVInvalRect(heap, &r);
        return kReplyInvalidated;
    }
    if (blinking) {
        // The drawing mode comes from the blinking owner, not the label, so that the label matches
        // the phase of the control around it.
        oDraw(heap, label, nullptr, 0, gCtlDrawHooks.findHowToDraw(heap, blinking, kDrawNormal));
        return 0;
    }
    TDraw(t);
    return 0;
}

// Writes the backslash form of text into the record and moves the selection along with it. The
// first pass, with a null output, only measures; the second writes. If the middle one of three
// characters expands to two, the length becomes 4 and a selection of 2 to 3 becomes 3 to 4.
MgErr ExpandSlashCodes(const LStr *text, TH record) {
    int32 selStart = 0, selEnd = 0;
    TGetSelection(record, &selStart, &selEnd);
    // The largest value marks an end not met in the loop, such as one behind the last character;
    // it is pinned to the new length further down.
    int32 newStart = 0x7FFFFFFF, newEnd = 0x7FFFFFFF;
    // Summed in 64 bits so that the limit below is tested on the true length; within it, the later
    // int32 casts and the added 4 cannot overflow.
    int64_t total = 0;
    const int32 n = text->cnt > 0 ? text->cnt : 0;
    for (int32 i = 0; i < n; i++) {
        if (i == selEnd) newEnd = int32(total);
        if (i == selStart) newStart = int32(total);
        total += ExpandToBackslash(nullptr, text->str[i]);
    }
    if (total > 0x3FFFFFFF) return mgErrMemFull;
    LStrHandle h = TGetText(record);
    if (!h) return mgErrArg;
    // The source may be the record's own text, which the resize moves:
    // expand from a copy.
    std::string copy(reinterpret_cast<const char *>(text->str), size_t(n));
    // The extra 4 bytes are the count ahead of the characters. On failure the function returns
    // before count or text is changed.
    if (MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(h), int32(total) + 4)) return err;
    (*h)->cnt = int32(total);
    char *out = reinterpret_cast<char *>((*h)->str);
    // The cast matters: a plain char may be negative from 0x80 up, and this pass must see the same
    // codes as the measuring pass to write exactly the measured length.
    for (int32 i = 0; i < n; i++) ExpandToBackslash(&out, uint8(copy[size_t(i)]));
    if (newStart > total) newStart = int32(total);
    if (newEnd > total) newEnd = int32(total);
    TSelectText(record, newStart, newEnd);
    // The text was written straight into the handle, so the record has to work out its layout
    // again.
    TRecalc(record);
    return mgNoErr;
}
