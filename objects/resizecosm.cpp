// The Size methods (slot 25) of cosmetics and labels: cosmetics re-size
// their images (picture-callback message 5), multi-frame cosmetics their
// frames; labels take a rectangle, or fit themselves to their text (or to
// the widest of their items) and keep their place by their anchor.
#include "objects/objsupport.h"
#include "objects/resize.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/textruns.h"

namespace {

constexpr const char *kDBSource = "resize";

// The text that measures an empty label: one character of the font.
constexpr char kMeasureText[] = "v";


// Sends message 5 to the image of word: the rectangle changed from old to
// *r, which the image may adjust. Nothing for word 0.
void TellImage(int32 word, Rect *r, const Rect &old) {
    if (!word) return;
    Rect o = old;
    PiccParams params{};
    params.rect = r;
    params.otherRect = &o;
    (void)ICallPiccCallback(word, kPiccBoundsChanged, &params);
}


Rect ViewOf(TH t) {
    Rect v;
    TGetRect(t, &v, nullptr);
    return v;
}

// a minus b, edge by edge.
Rect EdgeDiff(const Rect &a, const Rect &b) {
    return Rect{Pin16(a.top - b.top), Pin16(a.left - b.left), Pin16(a.bottom - b.bottom), Pin16(a.right - b.right)};
}
Rect EdgeSum(const Rect &a, const Rect &b) {
    return Rect{Pin16(a.top + b.top), Pin16(a.left + b.left), Pin16(a.bottom + b.bottom), Pin16(a.right + b.right)};
}

Point Centre(const Rect &r) {
    Point c;
    RectCentroid(&r, &c);
    return c;
}

// The text's bytes.
std::string TextOf(TH t) {
    LStrHandle h = TGetText(t);
    if (!h || !*h) return std::string();
    return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
}

// The view the text takes when sized to it (kind 3), the record's own mode
// put back afterwards.
Rect SizedView(TH t) {
    const int32 mode = TGetMode(t);
    TSetMode(t, (mode & ~kTextKindMask) | kTextKindSized, 0);
    TRecalc(t);
    const Rect s = ViewOf(t);
    TSetMode(t, mode, 0);
    return s;
}

// Puts bytes (the measuring text when empty) into the record and measures
// it. Returns: mgNoErr; mgErrMemFull when the text could not be put in.
MgErr MeasureText(TH t, const std::string &bytes, Rect *out) {
    const std::string &text = bytes.empty() ? std::string(kMeasureText) : bytes;
    if (MgErr err = TReplaceText(t, text.data(), int32(text.size()))) return err;
    *out = SizedView(t);
    return mgNoErr;
}

// The items of a multi-label's list that lie inside its handle.
std::vector<std::string> ListItems(ObjHeap heap, int32 label) {
    std::vector<std::string> items;
    UHandle h = ObjAt<beHandleSlot>(heap, label + kMultiLabelListAt)->get();
    if (!h || !*h) return items;
    const int32 size = AZGetHandleSize(h);
    if (size < 4) return items;
    int32 n = 0;
    memcpy(&n, *h, sizeof n);
    int32 at = 4;
    for (int32 i = 0; i < n && at < size; i++) {
        const int32 len = (*h)[at];
        if (at + 1 + len > size) break;
        items.emplace_back(reinterpret_cast<const char *>(*h + at + 1), size_t(len));
        at += 1 + len;
    }
    return items;
}

// Fits a label to its text (multi: to the widest and tallest of its items
// too) after LabelSetBounds enforced the minimum; see LabelOSizeMethod.
int32 FitLabelToText(ObjHeap heap, int32 label, bool multi, bool keepCentre, Point centre) {
    TH t = LabelText(heap, label);
    const uint32 flags = ObjAt(heap, label)->flags;
    if (!t || !(flags & (kLabelWidthFollowsText | kLabelHeightFollowsText))) return 0;
    Rect V = ViewOf(t);
    const Rect insets = EdgeDiff(V, ObjBounds(heap, label));
    const FPObject *head = ObjAt(heap, label);
    if (!multi && head->masterPart && (head->attachment & kAnchorCentred) == kAnchorCentred) {
        keepCentre = true;
        centre = Centre(V);
    }
    // A label sized to its text breaks the layout: it is reported and
    // keeps kind 2 (broken at line ends).
    if ((TGetMode(t) & kTextKindMask) == kTextKindSized) {
        DBAssert(kDBSource, __LINE__, "a label already sized to its text");
        TSetMode(t, (TGetMode(t) & ~kTextKindMask) | kTextKindLineEnds, 0);
    }
    // The measuring happens in a copy, so that the label's text, styles
    // and selection stay as they are whatever it meets.
    TH m = TDuplicate(t, nullptr);
    if (!m) return mgErrMemFull;
    Rect S;
    MgErr err = MeasureText(m, TextOf(t), &S);
    if (multi && !err) {
        for (const std::string &item : ListItems(heap, label)) {
            Rect one;
            if ((err = MeasureText(m, item, &one)) != mgNoErr) break;
            DUnionRect(&one, &S);
        }
    }
    TDispose(m);
    if (err) return err;
    if (flags & kLabelWidthFollowsText) {
        V.left = S.left;
        V.right = S.right;
    }
    if (flags & kLabelHeightFollowsText) {
        V.top = S.top;
        V.bottom = S.bottom;
    }
    if (keepCentre) {
        const Point now = Centre(multi ? EdgeDiff(V, insets) : V);
        DOffsetRect(&V, centre.h - now.h, centre.v - now.v);
    }
    TSetRect(t, &V);
    SetObjBounds(heap, label, EdgeDiff(V, insets));
    const int32 partID = ObjAt(heap, label)->partID, owner = ObjAt(heap, label)->owner;
    const bool scaleLabel =
        partID == kPartScale || partID == kPartXScale || partID == kPartYScale || partID == kPartColourScale;
    if (partID && owner && (multi || !scaleLabel)) (void)ReattachPart(heap, owner, label);
    return 0;
}

}  // namespace

// ---- Cosmetics ----

int32 CosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32) {
    if (r) {
        const Rect old = ObjBounds(heap, object);
        gOldPartRect = old;
        Rect nr = *r;
        TellImage(ObjAt(heap, object)->parts, &nr, old);
        SetObjBounds(heap, object, nr);
    }
    ObjAt(heap, object)->flags = ObjAt(heap, object)->flags | kFPObjMoved;
    return 0;
}

int32 MultiCosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const Rect old = ObjBounds(heap, object);
    (void)CosmOSizeMethod(heap, object, r, partID);
    if (!r) return 0;
    const int32 n = ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, kMultiFrameSize);
    const int32 current = ObjAt<MultiCosmRec>(heap, object)->current;
    for (int32 i = 0; i < n; i++) {
        const int32 word = int32(ObjField<be32>(heap, object, kMultiCosmFramesAt + i * kMultiFrameSize));
        if (i == current || !word) continue;
        Rect copy = *r;
        TellImage(word, &copy, old);
        Rect bounds = ObjBounds(heap, object);
        DUnionRect(&copy, &bounds);
        SetObjBounds(heap, object, bounds);
    }
    return 0;
}

int32 BigMultiCosmOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    const Rect old = ObjBounds(heap, object);
    (void)CosmOSizeMethod(heap, object, r, partID);
    const int32 n = ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
    const int32 current = ObjAt<MultiCosmRec>(heap, object)->current;
    auto frameAt = [](int32 i) { return kMultiCosmFramesAt + i * kBigFrameSize; };
    if (!r) {
        if (current >= 0 && current < n) ObjField<StoredRect>(heap, object, frameAt(current)) = ObjAt(heap, object)->bounds;
        return 0;
    }
    if (ObjAt(heap, object)->flags & kBigMultiCosmSizeCurrent) {
        if (current >= 0 && current < n) ObjField<StoredRect>(heap, object, frameAt(current)) = ToStoredRect(*r);
        ObjAt(heap, object)->flags = (ObjAt(heap, object)->flags & ~kFPObjSolid) | kFPObjOverlapped;
        return 0;
    }
    for (int32 i = 0; i < n; i++) {
        const Rect was = FromStoredRect(ObjField<StoredRect>(heap, object, frameAt(i)));
        Rect f = was;
        ScaleRect(&old, r, &f);
        if (f.bottom <= f.top) f.bottom = Pin16(f.top + 1);
        if (f.right <= f.left) f.right = Pin16(f.left + 1);
        const int32 word = int32(ObjField<be32>(heap, object, frameAt(i) + kBigFrameImageAt));
        if (i != current) TellImage(word, &f, was);
        ObjField<StoredRect>(heap, object, frameAt(i)) = ToStoredRect(f);
    }
    return 0;
}

// ---- Labels ----

void LabelSetBounds(ObjHeap heap, int32 label, const Rect *r) {
    const Rect bounds = ObjBounds(heap, label);
    gOldPartRect = bounds;
    TH t = LabelText(heap, label);
    if (r) {
        if (t) {
            const Rect view = EdgeSum(*r, EdgeDiff(ViewOf(t), bounds));
            TSetRect(t, &view);
        }
        SetObjBounds(heap, label, *r);
        return;
    }
    if (!t) return;
    const Rect view = ViewOf(t);
    const Rect insets = EdgeDiff(view, bounds);
    int16 size[2] = {0, 0};
    const FontId font = TGetFont(t);
    TTextSize(kMeasureText, 1, font, size);
    TDisposeFont(font);
    const int32 height = size[0], width = size[1];
    Rect v = view;
    if (RectHeight(&v) < height) v.bottom = Pin16(v.top + height);
    if (RectWidth(&v) < width) {
        switch (TGetMode(t) & kTextJustMask) {
            case kTextJustRight: v.left = Pin16(v.right - width); break;
            case kTextJustCenter:
                v.left = Pin16((v.left + v.right - width) >> 1);
                v.right = Pin16(v.left + width);
                break;
            default: v.right = Pin16(v.left + width); break;
        }
    }
    if (DEqualRect(&v, &view)) return;
    SetObjBounds(heap, label, EdgeDiff(v, insets));
    TSetRect(t, &v);
}

int32 LabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32) {
    LabelSetBounds(heap, object, r);
    if (r) return 0;
    return FitLabelToText(heap, object, false, false, Point{0, 0});
}

int32 MultiLabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (uint32((*heap)->kind) != kPanelHeapKind) return LabelOSizeMethod(heap, object, r, partID);
    const bool keepCentre = (ObjAt(heap, object)->attachment & kAnchorCentred) == kAnchorCentred;
    const Point centre = Centre(ObjBounds(heap, object));
    LabelSetBounds(heap, object, r);
    if (r) return 0;
    return FitLabelToText(heap, object, true, keepCentre, centre);
}

int32 BigMultiLabelOSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    if (!r) return MultiLabelOSizeMethod(heap, object, r, partID);
    const Rect old = ObjBounds(heap, object);
    gOldPartRect = old;
    const int32 n =
        ObjRecordCount(heap, object, kBigMultiLabelCountAt, kBigMultiLabelLinesAt, kBigMultiLabelLineSize);
    for (int32 i = 0; i < n; i++) {
        const int32 at = kBigMultiLabelLinesAt + i * kBigMultiLabelLineSize;
        Rect line = FromStoredRect(ObjField<StoredRect>(heap, object, at));
        ScaleRect(&old, r, &line);
        ObjField<StoredRect>(heap, object, at) = ToStoredRect(line);
    }
    SetObjBounds(heap, object, *r);
    if (TH t = LabelText(heap, object)) TSetRect(t, r);
    return 0;
}
