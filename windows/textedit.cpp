// The text-edit engine: start-up and shut-down of the text manager, the focus
// of a text record, the caret blink driven by an occurrence that the main
// loop's occurrence pass serves, the highlight drawn by inversion, selection
// changes, the drag caret, the part test, cutting and inserting.
#include "windows/textedit.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/drawwind.h"
#include "graphics/pens.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/textdraw.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

#include "graphics/xdoor.h"

int32 gScrollPen = 0;

namespace {

// The record installed for blinking, the window that was the port when it
// was installed, the blink's occurrence and handler, whether the handler is
// armed, and the tick it is due at.
struct BlinkRec {
    TH text;
    WindHandle window;
    Occurrence occ;
    OccurHdlr handler;
    int32 flags;
    uint32 due;
};
constexpr int32 kBlinkArmed = 1;
BlinkRec gBlink{};

// The caret shown while something is dragged over a text.
struct DragCaret {
    TH text;
    WindHandle window;
    int32 offset;
    int32 drawn;
};
DragCaret gDrag{nullptr, nullptr, -1, 0};

int32 EditMode(TH t) { return (*t)->mode & kTextEditMask; }
bool BlinkingMode(TH t) { return EditMode(t) == kTextEditBlink || EditMode(t) == kTextEditBlinkToo; }
bool SelectionEmpty(TH t) { return (*t)->selStart >= (*t)->selEnd; }

// Runs draw with the window set up as the port when there is one.
template <typename F>
void InWindow(WindHandle window, F draw) {
    if (!window) return draw();
    WPortSave save;
    WSetup(window, &save);
    draw();
    WRestore(&save);
}

void CancelTimer() {
    gBlink.flags &= ~kBlinkArmed;
    if (gBlink.handler) CancelOnOccur(gBlink.handler);
    if (gBlink.occ) CancelOccurAtTime(gBlink.occ);
}

void ArmTimer(int32 delay) {
    if (!gBlink.handler || !gBlink.occ) return;
    gBlink.flags |= kBlinkArmed;
    gBlink.due = MilliSecs() + uint32(delay);
    if (OnOccurrence(gBlink.handler, 1) != mgNoErr || OccurAtTime(gBlink.occ, gBlink.due) != mgNoErr) {
        DBPrintf("### The caret blink could not be scheduled");
        CancelTimer();
    }
}

void BlinkCallback(void *) {
    if (!gBlink.text || !(gBlink.flags & kBlinkArmed)) return;
    // A firing queued before the blink was restarted is not this period's:
    // the handler waits for the one that is.
    if (MillisecCmp(MilliSecs(), gBlink.due) < 0) {
        OnOccurrence(gBlink.handler, 1);
        return;
    }
    TH t = gBlink.text;
    if (!SelectionEmpty(t)) DBPrintf("### Text flashing with non-empty selection!!");
    InWindow(gBlink.window, [t] { TXToggleHilite(t); });
    ArmTimer(kTextBlinkPeriod);
}

void Uninstall(TH t) {
    if (t != gBlink.text) {
        DBPrintf("### Trying to remove caret from wrong text!");
        return;
    }
    if (gBlink.flags & kBlinkArmed) {
        DBPrintf("### Trying to remove flashing caret!");
        CancelTimer();
    }
    gBlink.text = nullptr;
    gBlink.window = nullptr;
}

void Install(TH t) {
    if (gBlink.text == t) return;
    if (gBlink.text) {
        DBPrintf("Some other text is still flashing in Install caret");
        Uninstall(gBlink.text);
    }
    gBlink.text = t;
    gBlink.window = gCurWind;
}

// Removes the highlight, or leaves it drawn for a record that keeps its
// highlight while inactive; stops the blink and uninstalls the record.
void HideForFocusLoss(TH t) {
    bool drawn = ((*t)->state & kTextStateHilited) != 0;
    bool keep = ((*t)->mode & kTextKeepHilite) != 0;
    if (drawn != keep) TXToggleHilite(t);
    if (gBlink.text == t) {
        TXStopBlink(0);
        Uninstall(t);
    }
}

// The colours the highlight inverts between: the text colour (transparent
// counts as white) and the background (transparent counts as white behind
// dark text, else black), with the black-and-white hints.
DColorBlock HiliteColours(TH t) {
    DColor text = (*t)->style.colour;
    if (text == kDColorNone) text = 0xFFFFFF;
    return DColorBlock{text, TXSolidBackground(text, (*t)->background), gBlackHint, gWhiteHint};
}

// Inverts the rectangle clipped to the view.
void InvertClipped(TH t, const Rect32 &r, const DColorBlock &colours) {
    const Rect &view = (*t)->view;
    Rect32 v32 = {view.top, view.left, view.bottom, view.right};
    Rect32 cut;
    if (!DSectRect32(&r, &v32, &cut)) return;
    Rect r16 = {int16(cut.top), int16(cut.left), int16(cut.bottom), int16(cut.right)};
    DHiliteRect(&r16, &colours, 0);
}

// Top and height of layout line n.
void LineSpan(TH t, int32 n, int32 *top, int32 *height) {
    *top = TXLineTop(t, n);
    TextLinesHandle lines = reinterpret_cast<TextLinesHandle>((*t)->lines.get());
    *height = (lines && n >= 0 && n < (*lines)->h.count) ? (*lines)->line[n].height : 0;
}

void DrawCaret(TH t, int32 offset, int32 atLineStart) {
    int32 line = 0;
    Point32 p = TXGetPoint(t, offset, atLineStart, &line);
    int32 top, height;
    LineSpan(t, line, &top, &height);
    const Rect32 &dest = (*t)->dest;
    int32 x = std::clamp(p.h, dest.left, std::max(dest.left, dest.right));
    InvertClipped(t, Rect32{top, x - 1, top + height, x}, HiliteColours(t));
}

}  // namespace

// ---- The highlight ----

extern "C" void TXHiliteRange(TH t, int32 start, int32 end) {
    if (!t || start >= end || ((*t)->state & kTextStateHidden)) return;
    Recalc(t);
    int32 ls = 0, le = 0;
    Point32 ps = TXGetPoint(t, start, 1, &ls);
    Point32 pe = TXGetPoint(t, end, 0, &le);
    const DColorBlock colours = HiliteColours(t);
    const Rect view = (*t)->view;
    int32 topS, hS, topE, hE;
    LineSpan(t, ls, &topS, &hS);
    LineSpan(t, le, &topE, &hE);
    if (ls == le) {
        InvertClipped(t, Rect32{topS, ps.h, topS + hS, pe.h}, colours);
        return;
    }
    int32 firstLeft = ps.h == (*t)->dest.left ? view.left : ps.h;
    InvertClipped(t, Rect32{topS, firstLeft, topS + hS, view.right}, colours);
    if (topS + hS < topE) InvertClipped(t, Rect32{topS + hS, view.left, topE, view.right}, colours);
    InvertClipped(t, Rect32{topE, view.left, topE + hE, pe.h}, colours);
}

extern "C" void TXToggleHilite(TH t) {
    if (!t) return;
    if (!((*t)->state & kTextStateHidden)) {
        Recalc(t);
        int32 s = (*t)->selStart, e = (*t)->selEnd;
        if (s >= e) DrawCaret(t, s, ((*t)->state & kTextStateCaretNext) != 0);
        else TXHiliteRange(t, s, e);
    }
    (*t)->state ^= kTextStateHilited;
}

namespace {

// The state bits of the soft-break ends for a selection from anchor to
// moving (see TXChangeSelection).
int32 EndBits(int32 state, int32 anchor, int32 moving) {
    if (anchor == moving)
        return (state & ~kTextStateAnchorNext) | ((state & kTextStateCaretNext) ? kTextStateAnchorNext : 0);
    if (moving < anchor) return (state | kTextStateCaretNext) & ~kTextStateAnchorNext;
    return (state | kTextStateAnchorNext) & ~kTextStateCaretNext;
}

void SetAnchorSide(TH t, int32 anchor, int32 moving) {
    if (TextLinesHandle lines = reinterpret_cast<TextLinesHandle>((*t)->lines.get()))
        (*lines)->h.anchorSide = moving < anchor ? 1 : 0;
}

}  // namespace

extern "C" void TXSetSelectionEnds(TH t, int32 anchor, int32 moving) {
    if (!t) return;
    int32 len = TTextLen(t);
    anchor = std::clamp(anchor, 0, len);
    moving = std::clamp(moving, 0, len);
    Recalc(t);
    SetAnchorSide(t, anchor, moving);
    (*t)->state = EndBits((*t)->state, anchor, moving);
    (*t)->selStart = std::min(anchor, moving);
    (*t)->selEnd = std::max(anchor, moving);
}

extern "C" void TXChangeSelection(TH t, int32 anchor, int32 moving) {
    if (!t) return;
    int32 len = TTextLen(t);
    anchor = std::clamp(anchor, 0, len);
    moving = std::clamp(moving, 0, len);
    Recalc(t);
    TextRec *r = *t;
    SetAnchorSide(t, anchor, moving);
    const int32 oldStart = r->selStart, oldEnd = r->selEnd;
    const int32 oldState = r->state;
    const int32 start = std::min(anchor, moving), end = std::max(anchor, moving);
    const int32 state = EndBits(r->state, anchor, moving);
    r->state = state;
    const bool oldEmpty = oldStart >= oldEnd, newEmpty = start == end;
    const bool sameCaret =
        oldEmpty && newEmpty && ((oldState ^ state) & kTextStateCaretNext) == 0;
    if (oldStart == start && oldEnd == end && (sameCaret || !newEmpty)) return;
    const bool drawn = (state & kTextStateHilited) != 0;
    if (drawn && !oldEmpty && !newEmpty && (oldStart == start || oldEnd == end)) {
        r->selStart = start;
        r->selEnd = end;
        if (oldStart == start) TXHiliteRange(t, std::min(oldEnd, end), std::max(oldEnd, end));
        else TXHiliteRange(t, std::min(oldStart, start), std::max(oldStart, start));
        return;
    }
    if (drawn) {
        // The old highlight is inverted away with the state it was drawn in.
        (*t)->state = oldState;
        TXToggleHilite(t);
        (*t)->state = state & ~kTextStateHilited;
    }
    (*t)->selStart = start;
    (*t)->selEnd = end;
    TXToggleHilite(t);
}

// ---- The blink ----

extern "C" TH TXBlinkingText(void) { return gBlink.text; }

extern "C" void TXRestartBlink(int32 delay) {
    TH t = gBlink.text;
    if (!t) return;
    if (!((*t)->state & kTextStateHilited)) InWindow(gBlink.window, [t] { TXToggleHilite(t); });
    if (SelectionEmpty(t) && BlinkingMode(t)) ArmTimer(delay);
    else CancelTimer();
}

extern "C" void TXStopBlink(int32 hide) {
    TH t = gBlink.text;
    if (hide && t && ((*t)->state & kTextStateHilited)) InWindow(gBlink.window, [t] { TXToggleHilite(t); });
    CancelTimer();
}

// ---- Start-up and shut-down ----

extern "C" MgErr TInitText(void) {
    PenState pen{};
    std::copy(std::begin(gDGrayPat), std::end(gDGrayPat), pen.pattern);
    int32 textPen = DNewPen(-1, kPenPattern, &pen);
    if (textPen) {
        std::copy(std::begin(gDBlackPat), std::end(gDBlackPat), pen.pattern);
        DSetPenState(textPen, kPenPattern, &pen);
    }
    Occurrence occ = AllocOccur();
    OccurHdlr handler = occ ? AllocOccurHdlr(occ, BlinkCallback, nullptr) : 0;
    PenState scroll{};
    scroll.fore = 0x666666;
    scroll.back = 0xB3B3B3;
    std::copy(std::begin(gDLtGrayPat), std::end(gDLtGrayPat), scroll.pattern);
    int32 scrollPen = DNewPen(-1, kPenFore | kPenBack | kPenPattern, &scroll);
    MgErr err = (textPen && handler && scrollPen) ? mgNoErr : mgErrMemFull;
    if (!err && gDisplay) err = TXInitFonts();
    if (err) {
        if (handler) DeallocOccurHdlr(handler);
        if (occ) DeallocOccur(occ);
        if (textPen) DDestroyPen(textPen);
        if (scrollPen) DDestroyPen(scrollPen);
        return err;
    }
    gTextPen = textPen;
    gScrollPen = scrollPen;
    gBlink = BlinkRec{nullptr, nullptr, occ, handler, 0, 0};
    gDrag = DragCaret{nullptr, nullptr, -1, 0};
    TXInstallEditServices();
    TXInstallTextDrawing();
    return mgNoErr;
}

extern "C" void TFinishText(void) {
    TXRemoveTextDrawing();
    TXFinishFonts();
    gBlink.text = nullptr;
    gBlink.window = nullptr;
    gBlink.flags = 0;
    gDrag = DragCaret{nullptr, nullptr, -1, 0};
    if (gBlink.handler) DeallocOccurHdlr(gBlink.handler);
    if (gBlink.occ) DeallocOccur(gBlink.occ);
    gBlink.handler = 0;
    gBlink.occ = 0;
}

// ---- Focus ----

extern "C" void TActivate(TH t, int32 redraw) {
    if (!t || ((*t)->state & kTextStateActive)) return;
    (*t)->state |= kTextStateActive;
    if (redraw) TXRedraw(t);
    Recalc(t);
    Install(t);
    TXRestartBlink(kTextBlinkRestart);
}

extern "C" void TDeactivate(TH t, int32 redraw) {
    if (!t || !((*t)->state & kTextStateActive)) return;
    if (redraw) {
        HideForFocusLoss(t);
    } else if (gBlink.text == t) {
        TXStopBlink(0);
        Uninstall(t);
    }
    (*t)->state &= ~kTextStateActive;
    // With no window current (a record left active while no window is the
    // port) nothing of it is on show to invalidate.
    if (redraw && gCurWind && !((*t)->state & kTextStateHidden) &&
        ((*t)->background == kDColorNone || ((*t)->mode & kTextInvalOnDeactivate))) {
        Rect outer;
        TXOuterRect(t, &outer);
        WInvalRect(kWindCurrent, &outer);
    }
}

extern "C" void TSuspend(TH t) {
    if (!t) return;
    (*t)->state |= kTextStateSuspended;
    HideForFocusLoss(t);
}

extern "C" void TResume(TH t) {
    if (!t) return;
    (*t)->state &= ~kTextStateSuspended;
    if (!((*t)->state & kTextStateActive)) return;
    Recalc(t);
    Install(t);
    TXRestartBlink(kTextBlinkRestart);
}

// ---- The part test ----

extern "C" int32 TIdle(TH t, const Point *pt) {
    if (!t || !pt || ((*t)->state & kTextStateHidden)) return kTIdleOutside;
    const Rect view = (*t)->view;
    const int32 mode = (*t)->mode;
    auto inside = [pt](int32 top, int32 left, int32 bottom, int32 right) {
        return pt->v >= top && pt->v < bottom && pt->h >= left && pt->h < right;
    };
    if ((mode & kTextVScroll) && inside(view.top, view.right, view.bottom, view.right + TXVBarWidth(t)))
        return kTIdleVScroll;
    if ((mode & kTextHScroll) && inside(view.bottom, view.left, view.bottom + TXHBarHeight(t), view.right))
        return kTIdleHScroll;
    if (!inside(view.top, view.left, view.bottom, view.right)) return kTIdleOutside;
    int32 edit = EditMode(t);
    return (edit != 0 && edit != kTextEditDimmed) ? kTIdleEditText : kTIdleOtherText;
}

// ---- The drag caret ----

namespace {

// Toggles the drag caret: the record shows a caret at the drag offset for
// the moment; its own selection and highlight state are kept.
void ToggleDragCaret() {
    TH t = gDrag.text;
    if (!t) return;
    const int32 start = (*t)->selStart, end = (*t)->selEnd;
    const int32 hilited = (*t)->state & kTextStateHilited;
    (*t)->selStart = (*t)->selEnd = gDrag.offset;
    InWindow(gDrag.window, [t] { TXToggleHilite(t); });
    (*t)->selStart = start;
    (*t)->selEnd = end;
    (*t)->state = ((*t)->state & ~kTextStateHilited) | hilited;
    gDrag.drawn = !gDrag.drawn;
}

}  // namespace

extern "C" void TInstallDragCaret(TH t, const Point *pt, WindHandle window) {
    if (!t || !pt) return;
    if (gDrag.text) TRemoveDragCaret();
    Recalc(t);
    if (gBlink.text) TXStopBlink(SelectionEmpty(gBlink.text));
    gDrag = DragCaret{t, window, TXGetOffset(t, pt, 0), 0};
    ToggleDragCaret();
}

extern "C" void TRecalcDragCaret(TH t, const Point *pt) {
    if (!t || !pt || t != gDrag.text) return;
    int32 offset = TXGetOffset(t, pt, 0);
    if (offset == gDrag.offset) return;
    if (gDrag.drawn) ToggleDragCaret();
    gDrag.offset = offset;
    ToggleDragCaret();
}

extern "C" void TRemoveDragCaret(void) {
    if (gDrag.drawn) ToggleDragCaret();
    gDrag = DragCaret{nullptr, nullptr, -1, 0};
    TXRestartBlink(kTextBlinkRestart);
}

extern "C" int32 TGetDragCaretOffset(void) { return gDrag.text ? gDrag.offset : -1; }

// ---- Cutting and inserting ----

extern "C" void TCut(TH t, TH clip, int32 redraw) {
    if (!t) return;
    if (clip) TCopy(t, clip);
    TXDeleteSelection(t);
    TXNormalizeRuns(t);
    TXTakeTypingStyle(t);
    TScrollToOffset(t, (*t)->selEnd, 0);
    TXForgetGoal(t);
    (*t)->state &= ~(kTextStateHexPending | kTextStateWordDrag);
    if (redraw && (*t)->lines.get()) TXRedraw(t);
    if ((*t)->state & kTextStateActive) {
        Recalc(t);
        if (gBlink.text == t) TXRestartBlink(kTextBlinkRestart);
    }
}

extern "C" MgErr TInsert(TH t, const char *text, int32 len) {
    if (!t) return mgErrArg;
    MgErr err = TXInsert(t, text, len, 1);
    TXForgetGoal(t);
    (*t)->state &= ~(kTextStateHexPending | kTextStateWordDrag);
    return err;
}

// ---- Services to the record layer ----

namespace {

void SelectionChanged(TH t, int32 wasEmpty) {
    if (!t || t != gBlink.text) return;
    // A selection that became empty shows its caret for a full period; one
    // that became a range stops blinking at once.
    TXRestartBlink(SelectionEmpty(t) ? kTextBlinkRestart : 0);
    (void)wasEmpty;
}

}  // namespace

extern "C" void TXInstallEditServices(void) {
    TextEditServices services{};
    services.deactivate = TDeactivate;
    services.selectionChanged = SelectionChanged;
    services.setTextColour = TXSetSelectionColour;
    TextEditSetHooks(services);
}
