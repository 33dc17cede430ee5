// The recording drawable: every slot appends a DrawCall to one list; the
// list reads back as records or as text.
#include "graphics/recorddraw.h"

#include <initializer_list>

namespace {

// Indexed by slot number, so the order must match the slot enumeration: entry 0 is GetPixelDepth,
// entry 31 InitDrawable and entry 32 GetRect. A name moved here would mislabel calls in the text
// form without affecting the records.
constexpr const char *kSlotNames[kQBDrawableSlots] = {
    "GetPixelDepth", "IsBW",        "IsBitmap",  "SelectNormPen", "SelectPen",      "SetPixel",
    "Move",          "MoveTo",      "Line",      "LineTo",        "MHLine",         "MHLineTo",
    "PolyLine",      "PaintPoly",   "FrameRect", "PaintRect",     "FrameRoundRect", "PaintRoundRect",
    "FrameOval",     "PaintOval",   "FrameArc",  "PaintArc",      "GrayOutRect",    "SetClipRect",
    "DrawImage",     "DrawBits",    "DrawTextBox", "DrawText",    "HiliteRect",     "ScrollRect",
    "Flush",         "InitDrawable", "GetRect",
};

// Shared by every recording; starting a new one empties it, so a nested recording discards the
// calls of the outer one.
std::vector<DrawCall> gCalls;
// Zero until set. Neither starting a recording nor clearing the list resets them, so answers given
// for one recording carry over to the next.
int32 gDepth, gBW, gBitmap;

// Builds one call's arguments.
struct Args {
    // Filled in step by step and moved into the list by the destructor, so it is not visible there
    // until this object dies.
    DrawCall call;
    explicit Args(QBDrawableSlot op) { call.op = op; }
    // Returns the same object by reference so that calls chain; the order of the chain is the
    // order of the arguments in the record. A copy would have a destructor of its own and append a
    // second record.
    Args &Int(std::initializer_list<int64> values) {
        call.args.insert(call.args.end(), values);
        return *this;
    }
    Args &RectArg(const Rect *r) {
        // Stands in for a null rectangle, so the argument count stays the same, but a null one and
        // an all-zero one give equal records.
        Rect z = {0, 0, 0, 0};
        if (!r) r = &z;
        return Int({r->top, r->left, r->bottom, r->right});
    }
    Args &Points(const Point *points, int32 n) {
        // The bound is inclusive because n counts segments: n = 1 reads two points. A null list or
        // a negative n adds nothing.
        for (int32 i = 0; points && i <= n; i++) Int({points[i].v, points[i].h});
        return *this;
    }
    Args &Colours(const DColorBlock &c) { return Int({c.fore, c.back, c.bwFore, c.bwBack}); }
    // A temporary dies at the end of its statement, so one-line recorders append there; a named
    // object appends when its function exits, early returns included.
    ~Args() { gCalls.push_back(std::move(call)); }
};

int32 RecGetPixelDepth() {
    Args call(kQBDGetPixelDepth);
    return gDepth;
}
int32 RecIsBW() {
    Args call(kQBDIsBW);
    return gBW;
}
int32 RecIsBitmap() {
    Args call(kQBDIsBitmap);
    return gBitmap;
}
void RecSelectNormPen(DColor c, DColor bw) { Args(kQBDSelectNormPen).Int({c, bw}); }
void RecSelectPen(int32 pen, DColor f, DColor b) { Args(kQBDSelectPen).Int({pen, f, b}); }
// Single coordinates are kept as passed, h before v, unlike point lists (v first) and rectangles
// (top first).
void RecSetPixel(int32 h, int32 v) { Args(kQBDSetPixel).Int({h, v}); }
void RecMove(int32 dh, int32 dv) { Args(kQBDMove).Int({dh, dv}); }
void RecMoveTo(int32 h, int32 v) { Args(kQBDMoveTo).Int({h, v}); }
void RecLine(int32 dh, int32 dv) { Args(kQBDLine).Int({dh, dv}); }
void RecLineTo(int32 h, int32 v) { Args(kQBDLineTo).Int({h, v}); }
void RecMHLine(int32 dh, int32 dv, int32 vf) { Args(kQBDMHLine).Int({dh, dv, vf}); }
void RecMHLineTo(int32 h, int32 v, int32 vf) { Args(kQBDMHLineTo).Int({h, v, vf}); }
// The count follows the points. For n = 1 and the points h 1, v 2 and h 3, v 4, the text is
// "PolyLine 2 1 4 3 1".
void RecPolyLine(const Point *p, int32 n) { Args(kQBDPolyLine).Points(p, n).Int({n}); }
void RecPaintPoly(const Point *p, int32 n, int32 shape) {
    Args(kQBDPaintPoly).Points(p, n).Int({n, shape});
}
void RecFrameRect(const Rect *r) { Args(kQBDFrameRect).RectArg(r); }
void RecPaintRect(const Rect *r) { Args(kQBDPaintRect).RectArg(r); }
void RecFrameRoundRect(const Rect *r, int32 w, int32 h) {
    Args(kQBDFrameRoundRect).RectArg(r).Int({w, h});
}
void RecPaintRoundRect(const Rect *r, int32 w, int32 h) {
    Args(kQBDPaintRoundRect).RectArg(r).Int({w, h});
}
void RecFrameOval(const Rect *r) { Args(kQBDFrameOval).RectArg(r); }
void RecPaintOval(const Rect *r) { Args(kQBDPaintOval).RectArg(r); }
void RecFrameArc(const Rect *r, int32 s, int32 a) { Args(kQBDFrameArc).RectArg(r).Int({s, a}); }
void RecPaintArc(const Rect *r, int32 s, int32 a) { Args(kQBDPaintArc).RectArg(r).Int({s, a}); }
void RecGrayOutRect(const Rect *r, DColor c) { Args(kQBDGrayOutRect).RectArg(r).Int({c}); }
void RecSetClipRect(const Rect *r) { Args(kQBDSetClipRect).RectArg(r); }
void RecDrawImage(ImageID id, const Rect *s, const Rect *d, DColorBlock c) {
    Args(kQBDDrawImage).Int({id}).RectArg(s).RectArg(d).Colours(c);
}
// The unnamed last argument is not recorded, so calls that differ only in it give equal records.
void RecDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *) {
    Args a(kQBDDrawBits);
    // The call is still recorded here, without arguments, because a is destroyed on return.
    if (!bits) return;
    a.Int({bits->length}).RectArg(&bits->source).RectArg(&bits->dest);
    a.Int({bits->depth, bits->fore, bits->back, bits->colorCount, bits->tableFlags});
    // The fixed part is 14 numbers, so a table of 2 colours makes 22; without a table, colorCount
    // is still recorded but no entries follow.
    for (int32 i = 0; table && i < bits->colorCount; i++)
        a.Int({table[i].value, table[i].red, table[i].green, table[i].blue});
}
void RecDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock c) {
    Args a(kQBDDrawTextBox);
    a.RectArg(box).Int({flags, len, font}).Colours(c);
    // Takes exactly len bytes, so text needs no terminator. len is among the arguments even when
    // nothing is copied.
    if (text && len > 0) a.call.text.assign(text, size_t(len));
}
void RecDrawText(TH text) { Args(kQBDDrawText).Int({int64(reinterpret_cast<intptr_t>(text))}); }
void RecHiliteRect(const Rect *r, DColorBlock c, int32 word) {
    Args(kQBDHiliteRect).RectArg(r).Colours(c).Int({word});
}
void RecScrollRect(const Rect *r, int32 dh, int32 dv, int32 inval, DColor fill, DColor bwFill) {
    Args(kQBDScrollRect).RectArg(r).Int({dh, dv, inval, fill, bwFill});
}
void RecFlush() { Args call(kQBDFlush); }
void RecInitDrawable(ImageID target) {
    // This temporary is appended before the real initialisation below runs.
    Args(kQBDInitDrawable).Int({target});
    QBDrawable_InitDrawable(target);
}
void RecGetRect(Rect *out) {
    Args call(kQBDGetRect);
    QBDrawable_GetRect(out);
}

constexpr QBDrawableProcs kRecordProcs = {
    .getPixelDepth = RecGetPixelDepth,
    .isBW = RecIsBW,
    .isBitmap = RecIsBitmap,
    .selectNormPen = RecSelectNormPen,
    .selectPen = RecSelectPen,
    .setPixel = RecSetPixel,
    .move = RecMove,
    .moveTo = RecMoveTo,
    .line = RecLine,
    .lineTo = RecLineTo,
    .mhLine = RecMHLine,
    .mhLineTo = RecMHLineTo,
    .polyLine = RecPolyLine,
    .paintPoly = RecPaintPoly,
    .frameRect = RecFrameRect,
    .paintRect = RecPaintRect,
    .frameRoundRect = RecFrameRoundRect,
    .paintRoundRect = RecPaintRoundRect,
    .frameOval = RecFrameOval,
    .paintOval = RecPaintOval,
    .frameArc = RecFrameArc,
    .paintArc = RecPaintArc,
    .grayOutRect = RecGrayOutRect,
    .setClipRect = RecSetClipRect,
    .drawImage = RecDrawImage,
    .drawBits = RecDrawBits,
    .drawTextBox = RecDrawTextBox,
    .drawText = RecDrawText,
    .hiliteRect = RecHiliteRect,
    .scrollRect = RecScrollRect,
    .flush = RecFlush,
    .initDrawable = RecInitDrawable,
    .getRect = RecGetRect,
};

}  // namespace

QBDrawable gQBRecordDrawable = {kRecordProcs, 0, {0, 0}, {}};

QBDrawable *RecordDrawBegin(ImageID target) {
    QBDrawable *previous = gQBDrawable;
    gQBDrawable = &gQBRecordDrawable;
    // Goes through the slot, which also appends an InitDrawable record; clearing the list
    // afterwards removes it, so a recording starts empty.
    gQBRecordDrawable.procs.initDrawable(target);
    gCalls.clear();
    return previous;
}

void RecordDrawEnd(QBDrawable *previous) { gQBDrawable = previous; }

void RecordDrawSetAnswers(int32 depth, int32 bw, int32 bitmap) {
    gDepth = depth;
    gBW = bw;
    gBitmap = bitmap;
}

// A reference to the live list: later drawing, clearing or a new recording changes what the caller
// sees. Copy it to keep a snapshot.
const std::vector<DrawCall> &RecordedDrawCalls() { return gCalls; }

void RecordDrawClear() { gCalls.clear(); }

const char *QBDrawableSlotName(int32 slot) {
    return slot >= 0 && slot < kQBDrawableSlots ? kSlotNames[slot] : "?";
}

std::string RecordedDrawText() {
    std::string out;
    for (const DrawCall &c : gCalls) {
        out += QBDrawableSlotName(c.op);
        for (int64 v : c.args) out += " " + std::to_string(v);
        if (!c.text.empty()) out += " \"" + c.text + "\"";
        out += "\n";
    }
    return out;
}
