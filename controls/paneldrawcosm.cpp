// The Draw methods of cosmetics and labels: plain, multi-frame and
// big multi-frame cosmetics, labels and multi-labels, with the draw-mode
// check, the text loading of multi-labels and the label-frame test. Used
// through the class tables and by the controls that draw their parts.
#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"

namespace {


void SetLabelText(ObjHeap heap, int32 label, TH t) { ObjAt<LabelRec>(heap, label)->text = reinterpret_cast<UHandle>(t); }

ObjHeapHdrExtension *Ext(ObjHeap heap) { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }

// Whether the label's text record is the heap's installed text record.
bool HoldsInstalledText(ObjHeap heap, int32 label) {
    const ObjHeapHdrExtension *ext = Ext(heap);
    TH t = LabelText(heap, label);
    return ext && ext->installedTextObj && t && reinterpret_cast<UHandle>(t) == ext->installedText.get();
}

// Moves the installed text record aside as the stashed one and gives the
// label a duplicate to draw with; the label keeps the installed record when
// no duplicate can be made.
bool StashInstalledText(ObjHeap heap, int32 label) {
    TH installed = LabelText(heap, label);
    TH copy = TDuplicate(installed, nullptr);
    if (!copy) return false;
    Ext(heap)->stashedText = reinterpret_cast<UHandle>(installed);
    SetLabelText(heap, label, copy);
    return true;
}

// Loads a long string into the label's text record, through the
// backslash-code expansion when the label shows codes.
MgErr LoadLabelText(ObjHeap heap, int32 label, TH t, const LStr *text) {
    if (ObjAt(heap, label)->flags & kLabelShowsCodes) return ExpandSlashCodes(text, t);
    return TReplaceText(t, reinterpret_cast<const char *>(text->str), text->cnt < 0 ? 0 : text->cnt);
}

// Draws the text in the blink colours, on a copy, so that the record's own
// colours and selection stay as they are.
void DrawTextBlinking(TH t) {
    uint32 fg, bg;
    DrawBlinkColors(&fg, &bg);
    if (DColor(fg) == kDColorNone || DColor(bg) == kDColorNone) return;
    TH copy = TDuplicate(t, t);
    if (!copy) {
        TDraw(t);
        return;
    }
    DColor textColour, background;
    TGetColors(copy, &textColour, &background);
    const LStrHandle text = TGetText(copy);
    TSelectText(copy, 0, text ? (*text)->cnt : 0);
    const DColor newText = DColor(fg), newBack = DColor(bg);
    TSetColors(copy, &newText, background == kDColorNone ? nullptr : &newBack, 0);
    TDraw(copy);
    TDispose(copy);
}

}  // namespace

extern "C" int32 IsLabelFrameImage(int32 imageRef) {
    if (int16(uint32(imageRef) >> 16) >= 0) return 0;
    const int16 low = int16(imageRef & 0xFFFF);
    return low >= int16(IndexFPImagesTable(9) & 0xFFFF) && low <= int16(IndexFPImagesTable(20) & 0xFFFF);
}

extern "C" int32 CosmODrawMethod(ObjHeap heap, int32 cosm, const void *, int32, int32 mode) {
    CheckDrawMode(heap, &mode);
    if (!ObjNeedsDraw(heap, cosm)) return 0;
    const CosmeticRec *c = ObjAt<CosmeticRec>(heap, cosm);
    const ImageID image = ImageID(uint32(c->head.parts) & 0xFFFF);
    if (!image) return 0;
    DColorBlock colours{c->fore, c->back, gBlackHint, gWhiteHint};
    if (mode == kDrawBlinkPhase) {
        uint32 fg, bg;
        DrawBlinkColors(&fg, &bg);
        colours.fore = DColor(fg);
        colours.back = DColor(bg);
    }
    const Rect bounds = FromStoredRect(c->head.bounds);
    IDraw(image, nullptr, &bounds, &colours);
    return 0;
}

extern "C" int32 MultiCosmODrawMethod(ObjHeap heap, int32 cosm, const void *value, int32 word, int32 mode) {
    CheckDrawMode(heap, &mode);
    if (!ObjNeedsDraw(heap, cosm)) return 0;
    MultiCosmRec *m = ObjAt<MultiCosmRec>(heap, cosm);
    m->cosm.head.flags = m->cosm.head.flags & ~kFPObjRedoOverlap;
    const int32 count = CosmFrameCount(heap, cosm, kMultiFrameSize);
    if (value && count > 0) {
        const int32 frame = PinnedIndex(value, count);
        m->current = int16(frame);
        const be32 *frames = reinterpret_cast<const be32 *>(reinterpret_cast<uint8 *>(m) + kMultiCosmFramesAt);
        m->cosm.head.parts = frames[frame];
    }
    return CosmODrawMethod(heap, cosm, nullptr, word, mode);
}

extern "C" int32 BigMultiCosmODrawMethod(ObjHeap heap, int32 cosm, const void *value, int32 word, int32 mode) {
    CheckDrawMode(heap, &mode);
    MultiCosmRec *m = ObjAt<MultiCosmRec>(heap, cosm);
    const int32 count = CosmFrameCount(heap, cosm, kBigFrameSize);
    if (value && count > 0) {
        const int32 frame = PinnedIndex(value, count);
        m->current = int16(frame);
        const BigMultiFrame *f = reinterpret_cast<const BigMultiFrame *>(reinterpret_cast<uint8 *>(m) + kMultiCosmFramesAt) + frame;
        // The frame's own colours are kept even in a blink phase: the
        // cosmetic draw shows the blink colours itself, and the object must
        // not keep them for the draws that follow.
        m->cosm.head.bounds = f->bounds;
        m->cosm.head.parts = f->image;
        m->cosm.fore = f->fore;
        m->cosm.back = f->back;
    }
    if (!ObjNeedsDraw(heap, cosm)) return 0;
    ObjAt(heap, cosm)->flags = ObjAt(heap, cosm)->flags & ~kFPObjRedoOverlap;
    return CosmODrawMethod(heap, cosm, nullptr, word, mode);
}

extern "C" int32 LabelODrawMethod(ObjHeap heap, int32 label, const void *value, int32 word, int32 mode) {
    CheckDrawMode(heap, &mode);
    if (!ObjNeedsDraw(heap, label)) return 0;
    const bool holdsInstalled = HoldsInstalledText(heap, label);
    int32 effective = mode;
    if (holdsInstalled && (mode == kDrawBlinkPhase || mode == kDrawBlinkNormal)) effective = kDrawNormal;
    const int32 frameImage = ObjAt(heap, label)->parts;
    if (frameImage) CosmODrawMethod(heap, label, nullptr, word, effective);

    if (effective == kDrawNormal && holdsInstalled && !Ext(heap)->stashedText.get()) StashInstalledText(heap, label);
    TH t = LabelText(heap, label);
    if (!t) return 0;
    if (effective == mode && value && ObjAt(heap, label)->partID != 0)
        (void)LoadLabelText(heap, label, t, static_cast<const LStr *>(value));

    // A frame that paints the background draws the label's too on a port
    // without pixels (a picture, a page).
    DColor background = kDColorNone;
    bool clearBackground = false;
    if (!DIsBitmap() && IsLabelFrameImage(frameImage)) {
        TGetColors(t, nullptr, &background);
        if (background != kDColorNone) {
            clearBackground = true;
            const DColor none = kDColorNone;
            TSetColors(t, nullptr, &none, 0);
        }
    }
    if (effective == kDrawBlinkPhase)
        DrawTextBlinking(t);
    else
        TDraw(t);
    if (clearBackground) TSetColors(t, nullptr, &background, 0);
    return 0;
}

extern "C" MgErr MLabelReplaceText(ObjHeap heap, int32 label, int32 item) {
    TH t = LabelText(heap, label);
    if (!t) return mgNoErr;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(heap, label + kMultiLabelListAt)->get());
    static const uint8 kEmpty[1] = {0};
    ConstPStr text = kEmpty;
    if (list && (*list)->cnt > 0) text = CPStrIndex(list, item);
    if (!text) text = kEmpty;
    if (!(ObjAt(heap, label)->flags & kLabelShowsCodes))
        return TReplaceText(t, reinterpret_cast<const char *>(text + 1), text[0]);
    // A Pascal string holds at most 255 bytes.
    alignas(LStr) uint8 buffer[sizeof(int32) + 256];
    LStr *l = reinterpret_cast<LStr *>(buffer);
    PToLStr(text, l);
    return ExpandSlashCodes(l, t);
}

extern "C" int32 MultiLabelODrawMethod(ObjHeap heap, int32 label, const void *value, int32 word, int32 mode) {
    CheckDrawMode(heap, &mode);
    if (!ObjNeedsDraw(heap, label)) return 0;
    if (HoldsInstalledText(heap, label) && !Ext(heap)->stashedText.get() && StashInstalledText(heap, label))
        ObjAt(heap, label)->flags = ObjAt(heap, label)->flags | kFPObjRedoOverlap;
    if (value) {
        CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(heap, label + kMultiLabelListAt)->get());
        const int32 count = list ? (*list)->cnt : 0;
        if (count <= 0) {
            // A stored panel may hold a multi-label without items: it shows
            // the text it has.
            DBPrintf("MultiLabelODrawMethod: no items to show index of");
        } else {
            const int32 item = PinnedIndex(value, count);
            be32 &current = *ObjAt<be32>(heap, label + kMultiLabelCurrentAt);
            if (item != current || (ObjAt(heap, label)->flags & kFPObjRedoOverlap)) {
                ObjAt(heap, label)->flags = ObjAt(heap, label)->flags & ~kFPObjRedoOverlap;
                current = item;
                (void)MLabelReplaceText(heap, label, item);
            }
        }
    }
    return LabelODrawMethod(heap, label, nullptr, word, mode);
}

int32 PinnedIndex(const void *value, int32 count) {
    uint16 raw;
    memcpy(&raw, value, sizeof raw);
    return Pin(int32(raw), 0, count - 1);
}

int32 CosmFrameCount(ObjHeap heap, int32 cosm, int32 frameSize) {
    return ObjRecordCount(heap, cosm, kMultiCosmCountAt, kMultiCosmFramesAt, frameSize);
}
