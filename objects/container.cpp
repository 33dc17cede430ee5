// The Container's methods of this layer (load, unload, move, colour change,
// edit operations, reserve), the ambient properties it hands its object,
// and the immediate drawing of a VI window's connector-pane area.
#include "objects/container.h"

#include <cstring>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "loader/heapload.h"
#include "objects/actionrec.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/storedrecords.h"

namespace {

// The caption part of a control.
constexpr int32 kPartCaption = 82;
// The edit operation that sets up embedded objects after a panel loads.
constexpr int32 kEditOpInitEmbedded = 55;
// The edit operations that change a part's font.
constexpr int32 kEditOpFontA = 21, kEditOpFontB = 32;
// A loaded control's flag, cleared once its operate value is set up.
constexpr uint32 kContAwaitsValue = 0x8000;

beHandleSlot &Slot(ObjHeap heap, int32 object, int32 at) { return ObjField<beHandleSlot>(heap, object, at); }
be32 &Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }

// An answer of the embedding manager: "not supported" counts as done.
MgErr EMResult(MgErr err) { return err == kEMErrNotSupported ? mgNoErr : err; }

bool HasObject(ObjHeap heap, int32 container) { return ContToken(heap, container) != nullptr; }

DColor PanelBackground(ObjHeap heap) {
    const int32 root = PanelRoot(heap);
    return root ? DColor(uint32(ObjAt<FrontPanelObj>(heap, root)->panelColor)) : DColor(0xFFFFFF);
}

// The rectangle the object lies in: the content area's, or without one the
// topmost part's inset by 3 (empty without parts).
Rect ObjectRect(ObjHeap heap, int32 container) {
    if (const int32 area = FindPart(heap, container, kPartContent, 0)) return ObjBounds(heap, area);
    Rect r{};
    if (const int32 top = FindPart(heap, container, 0, 0)) {
        r = ObjBounds(heap, top);
        DInsetRect(&r, 3, 3);
    }
    return r;
}

// Tells the object the content area's bounds. Returns the manager's answer
// with "not supported" as done.
MgErr TellBounds(ObjHeap heap, int32 container) {
    const int32 area = FindPart(heap, container, kPartContent, 0);
    if (!area) return mgNoErr;
    const Rect r = ObjBounds(heap, area);
    return EMResult(EMSetObjectBounds(ContToken(heap, container), &r));
}

// The text record of the caption, else of the label; null when neither has
// one.
TH CaptionRec(ObjHeap heap, int32 container, int32 partID, int32 partIndex) {
    const int32 part = FindPart(heap, container, partID, partIndex);
    return part ? reinterpret_cast<TH>(ObjField<beHandleSlot>(heap, part, kLabelTextAt).get()) : nullptr;
}

// Re-sizes the content area to the object's own size from its top-left
// corner and lays the container out around it, when the object answers.
void TakeObjectSize(ObjHeap heap, int32 container) {
    const int32 area = FindPart(heap, container, kPartContent, 0);
    Rect objBounds{};
    if (!area || EMGetObjectBounds(ContToken(heap, container), &objBounds) != mgNoErr) return;
    Rect r = ObjBounds(heap, area);
    r.right = int16(r.left + (objBounds.right - objBounds.left));
    r.bottom = int16(r.top + (objBounds.bottom - objBounds.top));
    oSize(heap, container, &r, kPartContent);
}

// Sends the ambient properties to the object.
void SendAmbProps(ObjHeap heap, int32 container) {
    ContAmbProps amb{};
    SetAmbProps(heap, container, &amb);
    EMToken token = ContToken(heap, container);
    EMChangeAmbFGColor(token, amb.foreground);
    EMChangeAmbBGColor(token, amb.background);
    EMChangeAmbCaption(token, amb.captionText ? reinterpret_cast<ConstPStr>(*amb.captionText) : nullptr);
    EMChangeAmbFont(token, reinterpret_cast<intptr_t>(amb.captionRec));
}

// Sets up the operate value and the ambient properties of a loaded
// container's object.
void InitEmbedded(ObjHeap heap, int32 container) {
    if (HasObject(heap, container)) {
        const int32 refnum = EMInitContAutoRefnum(ContToken(heap, container));
        if (void *value = oDataPtr(heap, container, 0, 0, nullptr)) {
            std::memcpy(value, &refnum, sizeof refnum);
            const int32 owner = ObjAt(heap, container)->owner;
            if (owner) FPDCOOpValueChange(heap, owner);
        }
        ObjAt(heap, container)->flags = ObjAt(heap, container)->flags & ~kContAwaitsValue;
        if (const int32 owner = ObjAt(heap, container)->owner)
            ObjAt(heap, owner)->flags = ObjAt(heap, owner)->flags & ~kContAwaitsValue;
        SendAmbProps(heap, container);
        if (ObjAt(heap, container)->flags & kContSizesItself) TakeObjectSize(heap, container);
    }
    ObjAt(heap, container)->flags = ObjAt(heap, container)->flags & ~kContSizesItself;
}

// Gives a token read from a file the size of a token record, its new bytes
// cleared, so that the embedding manager never reads past a short one.
MgErr FitToken(UHandle token) {
    const int32 size = AZGetHandleSize(token);
    constexpr int32 kTokenSize = int32(sizeof(EMTokenRec));
    if (size >= kTokenSize) return mgNoErr;
    if (MgErr err = AZSetHandleSize(token, kTokenSize)) return err;
    std::memset(*token + size, 0, size_t(kTokenSize - size));
    return mgNoErr;
}

}  // namespace

EMToken ContToken(ObjHeap heap, int32 container) {
    return reinterpret_cast<EMToken>(Slot(heap, container, kContTokenAt).get());
}

extern "C" void SetAmbProps(ObjHeap heap, int32 container, ContAmbProps *block) {
    const DColor panel = PanelBackground(heap);
    block->background = int32(panel);
    block->foreground = int32(panel);
    if (const int32 area = FindPart(heap, container, kPartContent, 0)) {
        const DColor fore = DColor(uint32(ObjAt<CosmeticRec>(heap, area)->fore));
        const DColor back = DColor(uint32(ObjAt<CosmeticRec>(heap, area)->back));
        block->background = int32(back == kDColorNone ? panel : back);
        block->foreground = int32(fore == kDColorNone ? panel : fore);
    }
    TH caption = CaptionRec(heap, container, kPartCaption, 0);
    if (!caption) caption = CaptionRec(heap, container, kPartLabel, 0);
    block->captionRec = caption;
    block->captionText = caption ? (*caption)->text.get() : nullptr;
    block->reserved = 0;
}

int32 ContDrawsItself(ObjHeap heap, int32 container) {
    if (!HasObject(heap, container) || PanelEditMode(heap)) return 1;
    int32 flags = 0;
    EMGetObjectFlags(ContToken(heap, container), &flags);
    return (flags & kEMObjDrawsItself) ? 0 : 1;
}

void ContDrawObject(ObjHeap heap, int32 container) {
    if (ObjHidden(heap, container) || !HasObject(heap, container)) return;
    const Rect r = ObjectRect(heap, container);
    EMDrawObject(ContToken(heap, container), &r);
}

int32 ContSyncObject(ObjHeap heap, int32 container, int32 reply, int32 partID, int32 partIndex) {
    if (!HasObject(heap, container)) return reply;
    if ((reply & kReplyBoundsChanged) && TellBounds(heap, container) != mgNoErr) reply |= kReplyMemFull;
    if ((reply & kReplyTextChanged) && (partID == kPartCaption || partID == kPartLabel)) {
        TH caption = CaptionRec(heap, container, partID, partIndex);
        UHandle text = caption ? (*caption)->text.get() : nullptr;
        EMChangeAmbCaption(ContToken(heap, container), text ? reinterpret_cast<ConstPStr>(*text) : nullptr);
        ContDrawObject(heap, container);
    }
    return reply;
}

// ---- Methods ----

int32 StdContOLoadMethod(ObjHeap heap, int32 container) {
    // The stored words only say which pieces follow in the file; they are
    // cleared first, so that an unload after a failed load frees only what
    // this load took.
    const bool hasToken = Word(heap, container, kContTokenAt) != 0;
    const bool hasData = Word(heap, container, kContDataAt) != 0;
    const int32 picture = Word(heap, container, kContPictureAt);
    Word(heap, container, kContTokenAt) = 0;
    Word(heap, container, kContDataAt) = 0;
    Word(heap, container, kContPictureAt) = 0;

    const RsrcFileRefnum file = RsrcFileRefnum(uint32(PanelExt(heap)->rsrcFile));
    MgErr err = DDOOLoadMethod(heap, container);
    if (!err && hasToken) {
        UHandle token = nullptr;
        err = LoadHandle(file, kRsrcKindSTRG, &token);
        if (token && !err) err = FitToken(token);
        if (token && err) {
            AZDisposeHandle(token);
            token = nullptr;
        }
        Slot(heap, container, kContTokenAt) = token;
        if (token) {
            EMStandardize(reinterpret_cast<EMToken>(token));
            EMClearDrawObjCache(0);
        }
    }
    if (!err && hasData) {
        UHandle data = nullptr;
        err = LoadHandle(file, kRsrcKindSTRG, &data);
        Slot(heap, container, kContDataAt) = err ? nullptr : data;
        if (err && data) AZDisposeHandle(data);
        if (!err && HasObject(heap, container)) {
            EMToken token = ContToken(heap, container);
            // Not supported here: the container keeps its token and data
            // and shows its picture.
            err = EMResult(EMLoadObjectFromMemory(token, data));
            if (!err) {
                int32 flags = 0;
                if (EMGetObjectFlags(token, &flags) == mgNoErr && (flags & kEMObjDrawsItself))
                    SetObjFlag(heap, container, kContSizesItself);
                EMActivateObject(token, 0);
            }
        }
    }
    if (picture) {
        int32 word = picture;
        const UHandle vi = HeapVI(heap);
        const MgErr imageErr = QBLoadImage(file, &word, nullptr, vi ? int32(VIGetVersion(vi)) : 0);
        Word(heap, container, kContPictureAt) = imageErr ? 0 : word;
        if (!err) err = imageErr;
    }
    return EMResult(err);
}

int32 StdContOUnloadMethod(ObjHeap heap, int32 container) {
    if (EMToken token = ContToken(heap, container)) {
        EMDeleteObject(token);
        if (EMDisposeToken(&token) == mgNoErr) Slot(heap, container, kContTokenAt) = nullptr;
    }
    // The stored data and the picture belong to the container whether or
    // not it holds an object.
    if (UHandle data = Slot(heap, container, kContDataAt).get()) {
        Slot(heap, container, kContDataAt) = nullptr;
        AZDisposeHandle(data);
    }
    if (const int32 picture = Word(heap, container, kContPictureAt)) {
        Word(heap, container, kContPictureAt) = 0;
        QBDisposeImage(picture);
    }
    return DDOOUnloadMethod(heap, container);
}

int32 StdContOMoveMethod(ObjHeap heap, int32 container, const Point *delta) {
    if (int32 err = GrouperOMoveMethod(heap, container, delta)) return err;
    if (!HasObject(heap, container)) return 0;
    return TellBounds(heap, container);
}

int32 StdContOColorChgMethod(ObjHeap heap, int32 container, int32 partID, int32, uint32 fg, uint32 bg,
                             int32 flags) {
    if (partID != kPartContent || !HasObject(heap, container) || !FindPart(heap, container, kPartContent, 0))
        return 0;
    const DColor panel = PanelBackground(heap);
    EMToken token = ContToken(heap, container);
    bool sent = false;
    if (flags & kColorForeground) {
        EMChangeAmbFGColor(token, int32(fg == kDColorNone ? panel : fg));
        sent = true;
    }
    if (flags & kColorBackground) {
        EMChangeAmbBGColor(token, int32(bg == kDColorNone ? panel : bg));
        sent = true;
    }
    if (sent) ContDrawObject(heap, container);
    return 0;
}

int32 StdContOEditSelectionMethod(ObjHeap heap, int32 container, int32 op, ActionRec *rec) {
    if (op == kEditOpInitEmbedded) InitEmbedded(heap, container);
    int32 reply = 0;
    // The walk of a data display object's parts, inside the container's own
    // tags when VI strings are read or written.
    {
        reply = ContEditWalk(heap, container, op, rec);
        if (rec && (op == kEditOpFontA || op == kEditOpFontB) &&
            (rec->partID == kPartCaption || rec->partID == kPartLabel) && HasObject(heap, container))
            EMChangeAmbFont(ContToken(heap, container),
                            reinterpret_cast<intptr_t>(CaptionRec(heap, container, rec->partID, rec->partOrd)));
    }
    if (reply & kReplyWalkError) return reply;
    return rec ? ContSyncObject(heap, container, reply, rec->partID, rec->partOrd) : reply;
}

int32 StdContOReserveMethod(ObjHeap heap, int32 container, int32) {
    if (!HasObject(heap, container)) return 0;
    int32 flags = 0;
    EMGetObjectFlags(ContToken(heap, container), &flags);
    if (flags & kEMObjDrawsItself) oInvalidate(heap, container, 0);
    return 0;
}

// ---- The connector-pane area ----

extern "C" void ImmedDrawConPane(ObjHeap heap, int32, const Rect *area, const Rect *image) {
    const Rect a = *area;
    DSelectNormPen(DColor(0), DColor(0));
    DMoveTo(a.left, a.top);
    DLineTo(a.left, a.bottom - 1);
    DLineTo(a.right, a.bottom - 1);
    DSelectNormPen(DColor(0xFFFFFF), DColor(0xFFFFFF));
    Rect inside = a;
    inside.left = int16(inside.left + 1);
    inside.bottom = int16(inside.bottom - 1);
    DPaintRect(&inside);
    const UHandle vi = heap ? HeapVI(heap) : nullptr;
    const ImageID icon = vi ? ImageID(int32(VIRec(vi)->icon)) : 0;
    if (icon && IIsImage(icon)) {
        const DColorBlock colours{0, 0xFFFFFF, 0, 0xFFFFFF};
        IDraw(icon, nullptr, image, &colours);
    }
}
