// The drawable tables' selection, the port, the hidden-window table and the
// public drawing entry points, each of which calls its slot of the current
// table.
#include "graphics/drawport.h"

#include <cstddef>

#include "platform/qbdebug.h"

#include "graphics/region.h"

namespace {

static const char kDBSource[] = "drawmgr2";

// Every slot sits at its enum position.
#define QB_CHECK_SLOT(member, slot) \
    static_assert(offsetof(QBDrawableProcs, member) == size_t(slot) * sizeof(void (*)()), #member);
// Offsets are counted in function pointers, the only kind of member the table has. A slot inserted
// or dropped shifts every later member, so the next checkpoint or the total size below stops the
// build.
QB_CHECK_SLOT(getPixelDepth, kQBDGetPixelDepth)
QB_CHECK_SLOT(isBitmap, kQBDIsBitmap)
QB_CHECK_SLOT(polyLine, kQBDPolyLine)
QB_CHECK_SLOT(frameRect, kQBDFrameRect)
QB_CHECK_SLOT(setClipRect, kQBDSetClipRect)
QB_CHECK_SLOT(drawImage, kQBDDrawImage)
QB_CHECK_SLOT(drawTextBox, kQBDDrawTextBox)
QB_CHECK_SLOT(hiliteRect, kQBDHiliteRect)
QB_CHECK_SLOT(flush, kQBDFlush)
QB_CHECK_SLOT(getRect, kQBDGetRect)
#undef QB_CHECK_SLOT
static_assert(sizeof(QBDrawableProcs) == size_t(kQBDrawableSlots) * sizeof(void (*)()));

// ---- The hidden-window table ----

// Drawing through the hidden-window table is only right while its target is
// a window image whose window is not shown.
void CheckHiddenTarget() {
    // QBDrawable_InitDrawable stored this target when the table was selected, but visibility is
    // asked afresh here. A window shown since then without a new DSetQBDrawable call therefore
    // triggers the assertion. A window image that has no window passes as hidden.
    ImageID target = gQBHiddenDrawableFuncTab.image;
    WindHandle window = nullptr;
    if (IIsImage(target) && IWindowImageWindow(target, &window) && !(window && gDWindowHooks.visible(window)))
        return;
    DBAssert(kDBSource, __LINE__, "drawing through the hidden-window table without a hidden window");
}

// The parameter types are deduced from the slot being initialised, so this one body fits each void
// drawing slot whatever its signature.
template <typename... Args>
void HiddenDrawNothing(Args...) {
    CheckHiddenTarget();
}
int32 HiddenAnswerNo() {
    CheckHiddenTarget();
    return 0;
}
// Neither the depth query nor the flush below checks the target, so both can be called through
// this table whatever it holds.
int32 HiddenDepth() { return 0; }
void HiddenFlush() {}

// The initialisers are positional and must follow the slot order. A slot added to QBDrawableProcs
// needs its entry at the same place here; trailing members left out would become null pointers and
// crash when called.
constexpr QBDrawableProcs kHiddenProcs = {
    HiddenDepth,       HiddenAnswerNo,    HiddenAnswerNo,    HiddenDrawNothing, HiddenDrawNothing,
    HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing,
    HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing,
    HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing,
    HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing,
    HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing, HiddenDrawNothing,
    HiddenFlush,       QBDrawable_InitDrawable,             QBDrawable_GetRect,
};

// ---- The port's clip region ----

// The port's clip region follows its clip rectangle. It is made once at
// start-up (DInitRegions); before that the port keeps the rectangle alone.
void SetPortClipRegion(const Rect *r) {
    if (gPort.clipRgn) DSetRectRgn(gPort.clipRgn, r);
}

// The current table; calling an entry point before there is one is a broken
// invariant.
QBDrawable *Current(int32 line) {
    // The caller passes its own line so that the assertion points at the entry point used. The
    // result can still be null, which is why callers test it before using a slot.
    if (!gQBDrawable) DBAssert(kDBSource, line, "drawing before a port is set");
    return gQBDrawable;
}

}  // namespace

QBDrawable gQBHiddenDrawableFuncTab = {kHiddenProcs, 0, {0, 0}, {}};
// Null until the first DSetQBDrawable, which leaves it pointing at one of the global tables;
// nothing here is allocated or to be freed.
QBDrawable *gQBDrawable = nullptr;
GPort gPort = {};
int32 gTextStatus = 0;

// Picks the table by the kind of target and starts from the hidden-window table, which therefore
// stays in force for target 0 and for a window image whose window is missing or not shown. The
// choice is made once per call: showing or hiding the window later does not change the table.
extern "C" void DSetQBDrawable(ImageID target) {
    QBDrawable *table = &gQBHiddenDrawableFuncTab;
    if (target) {
        switch (IGetType(target)) {
            case kImageWindow: {
                WindHandle window = nullptr;
                IWindowImageWindow(target, &window);
                // A window of style kDStyleOutsideList gets the host table even when it is not
                // visible; DDrawsNowhere covers the case where it has no drawable.
                if (window && (gDWindowHooks.style(window) == kDStyleOutsideList ||
                               gDWindowHooks.visible(window)))
                    table = &gQBHostDrawableFuncTab;
                break;
            }
            case PostScriptImage:
                table = &gQBPSDrawableFuncTab;
                break;
            default:
                table = &gQBHostDrawableFuncTab;
                break;
        }
    }
    // The table must be current before its initDrawable runs, because QBDrawable_InitDrawable
    // writes the target into whatever gQBDrawable points at. In the other order the previous table
    // would receive it.
    gQBDrawable = table;
    table->procs.initDrawable(target);
}

extern "C" int32 DDrawsNowhere(void) {
    if (gQBDrawable == &gQBHiddenDrawableFuncTab) return 1;
    // A window outside the list has no X window: the host table's calls
    // find no drawable.
    return gQBDrawable == &gQBHostDrawableFuncTab && gPort.image && gPort.unlisted && !gPort.drawable ? 1 : 0;
}

extern "C" void QBDrawable_InitDrawable(ImageID target) {
    if (gQBDrawable) gQBDrawable->image = target;
}

// Serves only images that are not windows. On failure out is left untouched, so callers must give
// it a value beforehand.
extern "C" void QBDrawable_GetRect(Rect *out) {
    ImageID target = gQBDrawable ? gQBDrawable->image : 0;
    if (!IIsImage(target) || IGetType(target) == kImageWindow) {
        DBAssert(kDBSource, __LINE__, "no rectangle: the drawable has no target or a window image");
        return;
    }
    IGetRect(target, out);
}

// Only the port changes and no slot is called, so this works before a table is selected.
extern "C" void DSetOrigin(const Point *origin) {
    gPort.originH = origin->h;
    gPort.originV = origin->v;
}

extern "C" void DSetClipRect(const Rect *r) {
    if (!gQBDrawable) return;
    // Starts as the empty rectangle because getRect may return without writing it; the clip is
    // then empty rather than undefined.
    Rect clip = {0, 0, 0, 0};
    if (r) clip = *r;
    else gQBDrawable->procs.getRect(&clip);
    // The port's rectangle and region are updated before the slot is called, so a slot that reads
    // the port finds the new clip.
    gPort.clipRect = clip;
    SetPortClipRegion(&clip);
    gQBDrawable->procs.setClipRect(&clip);
}

extern "C" void IDraw(ImageID id, const Rect *source, const Rect *dest, const DColorBlock *colours) {
    if (!gQBDrawable) return;
    if (!IIsImage(id)) {
        DBAssert(kDBSource, __LINE__, "bad image id given to IDraw");
        return;
    }
    // With one colour transparent the image is still drawn; only when both are is there nothing to
    // do. The id is tested first, so a bad one is reported even then.
    if (colours->fore == kDColorNone && colours->back == kDColorNone) return;
    gQBDrawable->procs.drawImage(id, source, dest, *colours);
}

extern "C" void TBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                     const DColorBlock *colours) {
    // Cleared before the box is tested, so a null or empty box leaves 0 and not the status of an
    // earlier call. Such a box also returns before Current, without an assertion when no table is
    // set.
    gTextStatus = 0;
    if (!box || DEmptyRect(box)) return;
    if (QBDrawable *d = Current(__LINE__)) d->procs.drawTextBox(box, flags, text, len, font, *colours);
}

extern "C" void DHiliteRect(const Rect *r, const DColorBlock *colours, int32 word) {
    if (QBDrawable *d = Current(__LINE__)) d->procs.hiliteRect(r, *colours, word);
}

// The entry points that only pass their arguments on.
#define QB_DRAW_CALL(slot, ...)                    \
    do {                                           \
        if (QBDrawable *d = Current(__LINE__))     \
            d->procs.slot(__VA_ARGS__);            \
    } while (0)
// Contains the return itself, so it must be the last statement of its function. Without a table
// the answer is 0. In both macros __LINE__ expands at the place of use, which tells the entry
// points apart in an assertion.
#define QB_DRAW_ANSWER(slot)                       \
    do {                                           \
        QBDrawable *d = Current(__LINE__);         \
        return d ? d->procs.slot() : 0;            \
    } while (0)

extern "C" int32 DGetDepth(void) { QB_DRAW_ANSWER(getPixelDepth); }
extern "C" int32 DIsBW(void) { QB_DRAW_ANSWER(isBW); }
extern "C" int32 DIsBitmap(void) { QB_DRAW_ANSWER(isBitmap); }
// From here on arguments reach the slot as given: the port's origin, the clip and empty or
// transparent cases are left to the table's procedures.
extern "C" void DSelectNormPen(DColor colour, DColor bwColour) {
    QB_DRAW_CALL(selectNormPen, colour, bwColour);
}
extern "C" void DSelectPen(int32 pen, DColor bwFore, DColor bwBack) {
    QB_DRAW_CALL(selectPen, pen, bwFore, bwBack);
}
extern "C" void DSetPixel(int32 h, int32 v) { QB_DRAW_CALL(setPixel, h, v); }
extern "C" void DMove(int32 dh, int32 dv) { QB_DRAW_CALL(move, dh, dv); }
extern "C" void DMoveTo(int32 h, int32 v) { QB_DRAW_CALL(moveTo, h, v); }
extern "C" void DLine(int32 dh, int32 dv) { QB_DRAW_CALL(line, dh, dv); }
extern "C" void DLineTo(int32 h, int32 v) { QB_DRAW_CALL(lineTo, h, v); }
extern "C" void DMHLine(int32 dh, int32 dv, int32 verticalFirst) {
    QB_DRAW_CALL(mhLine, dh, dv, verticalFirst);
}
extern "C" void DMHLineTo(int32 h, int32 v, int32 verticalFirst) {
    QB_DRAW_CALL(mhLineTo, h, v, verticalFirst);
}
extern "C" void DPolyLine(const Point *points, int32 n) { QB_DRAW_CALL(polyLine, points, n); }
extern "C" void DPaintPoly(const Point *points, int32 n, int32 shape) {
    QB_DRAW_CALL(paintPoly, points, n, shape);
}
extern "C" void DFrameRect(const Rect *r) { QB_DRAW_CALL(frameRect, r); }
extern "C" void DPaintRect(const Rect *r) { QB_DRAW_CALL(paintRect, r); }
extern "C" void DFrameRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight) {
    QB_DRAW_CALL(frameRoundRect, r, ovalWidth, ovalHeight);
}
extern "C" void DPaintRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight) {
    QB_DRAW_CALL(paintRoundRect, r, ovalWidth, ovalHeight);
}
extern "C" void DFrameOval(const Rect *r) { QB_DRAW_CALL(frameOval, r); }
extern "C" void DPaintOval(const Rect *r) { QB_DRAW_CALL(paintOval, r); }
extern "C" void DFrameArc(const Rect *r, int32 start, int32 arc) { QB_DRAW_CALL(frameArc, r, start, arc); }
extern "C" void DPaintArc(const Rect *r, int32 start, int32 arc) { QB_DRAW_CALL(paintArc, r, start, arc); }
extern "C" void DGrayOutRect(const Rect *r, DColor colour) { QB_DRAW_CALL(grayOutRect, r, colour); }
// Only the three pointers are handed on; nothing is copied here, so the data must stay valid
// during the call.
extern "C" void DDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels) {
    QB_DRAW_CALL(drawBits, bits, table, pixels);
}
extern "C" void TDraw(TH text) { QB_DRAW_CALL(drawText, text); }
extern "C" void DScrollRect(const Rect *r, int32 dh, int32 dv, int32 invalidate, DColor fill, DColor bwFill) {
    QB_DRAW_CALL(scrollRect, r, dh, dv, invalidate, fill, bwFill);
}
// Does nothing through the hidden-window table, but still asserts when no table has been selected.
extern "C" void DFlush(void) { QB_DRAW_CALL(flush); }
