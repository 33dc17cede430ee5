// Text records: creation, copying, scaling, disposal, rectangles, modes,
// colours, whole-text replacement, selection access and the stored form
// ('TRec', 'TREC') read from VI resource files through the file's font map.
#include "windows/textrec.h"

#include <cstring>
#include <vector>

#include "platform/bigendian.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "windows/fontstash.h"
#include "windows/textint.h"

namespace {

constexpr char kDBSource[] = "textmgr";

// The stored record, big-endian; its handle words are only flags.
struct StoredRun {
    be32 start;
    be32 font;     // a number of the file's font map
    be32 colour;
};
struct StoredTextRec {
    be32 state;
    be32 mode;
    be32 text;       // 0: the text follows the runs
    be16 view[4];    // top, left, bottom, right
    be32 dest[4];
    be32 lines;      // ignored
    be32 background;
    be32 selStart;
    be32 selEnd;
    be32 reserved;
    be32 runCount;
    StoredRun style;
};
// ReadStored copies these structures straight from the resource's bytes, so their size, packing
// and offsets must match the stored form exactly.
static_assert(alignof(StoredTextRec) == 1 && sizeof(StoredTextRec) == 72 && sizeof(StoredRun) == 12);
static_assert(offsetof(StoredTextRec, view) == 12 && offsetof(StoredTextRec, dest) == 20);
static_assert(offsetof(StoredTextRec, runCount) == 56 && offsetof(StoredTextRec, style) == 60);

// A stored destination coordinate is kept well inside int32 so that the
// layout's sums cannot overflow.
constexpr int32 kDestLimit = 1 << 24;

// One more reference on font; an invalid one becomes the application font
// (kTextStatusBadFont). gTextStatus keeps its other bits.
FontId AddFontRef(FontId font) {
    // Validity is asked before the reference is taken, and the status is rebuilt from the saved
    // value, so the bad-font bit is the only one this can add.
    int32 status = gTextStatus;
    bool valid = TFontValid(font);
    FontId got = TFontAddRef(font);
    gTextStatus = status | (valid ? 0 : kTextStatusBadFont);
    return got;
}

// Gives up one reference and leaves gTextStatus as it was, so cleaning up does not hide what the
// caller has to report.
void ReleaseFont(FontId font) {
    int32 status = gTextStatus;
    TDisposeFont(font);
    gTextStatus = status;
}

// Takes the outer rectangle, scroll bars included, and derives the view and destination from it.
// r.mode must already hold the mode whose bars are wanted. The destination's top goes to the
// view's top, so vertical scrolling is undone, while its height is kept.
void SetRectsFrom(TH t, const Rect &outer) {
    TextRec &r = TRecOf(t);
    int32 vb = (r.mode & kTextVScroll) ? TXVBarWidth(t) : 0;
    int32 hb = (r.mode & kTextHScroll) ? TXHBarHeight(t) : 0;
    int32 width = outer.right - outer.left;
    // A rectangle too narrow for its bars and two pixels of text, or upside down, hides the
    // record. The flag is cleared again as soon as a usable rectangle comes in.
    if (width < 2 + vb + hb || outer.bottom < outer.top) r.state |= kTextStateHidden;
    else r.state &= ~kTextStateHidden;
    int32 oldWidth = r.view.right - r.view.left;
    r.view = outer;
    r.view.right = int16(outer.right - vb);
    r.view.bottom = int16(outer.bottom - hb);
    int32 viewW = r.view.right - r.view.left;
    int64 destW = int64(r.dest.right) - r.dest.left;
    // Only text broken solely at line ends may keep a destination wider than the view; otherwise
    // the destination takes the view's width.
    if (!(TKind(r.mode) == kTextKindLineEnds && destW >= viewW)) destW = viewW;
    int64 destH = int64(r.dest.bottom) - r.dest.top;
    int64 left = r.view.left;
    if ((r.mode & kTextJustMask) == kTextJustRight) left = r.view.right - destW;
    else if ((r.mode & kTextJustMask) == kTextJustCenter) left = r.view.left + (viewW - destW) / 2;
    // The text starts one pixel inside the view. An outer width of 100 from 0 with a bar of 16
    // gives a view of 0 to 84 and a destination of 1 to 85.
    left += 1;
    r.dest.top = r.view.top;
    r.dest.bottom = TPin(r.view.top + destH, -kDestLimit, kDestLimit);
    r.dest.left = TPin(left, -kDestLimit, kDestLimit);
    r.dest.right = TPin(left + destW, -kDestLimit, kDestLimit);
    TXForgetGoal(t);
    // A new view width makes the whole layout stale. A change of height alone leaves the lines
    // valid.
    if (viewW != oldWidth) TXMarkChange(t, -1, 0, 0);
}

// The typing style and each run own a separate reference, even where they name the same font, so
// each is released.
void DisposeFonts(TH t) {
    TextRec &r = TRecOf(t);
    ReleaseFont(r.style.font);
    for (int32 i = 0; i < r.runCount; ++i) ReleaseFont(r.runs[i].font);
}

// The length and bytes of an AZ text handle {length, bytes}.
MgErr SetTextBytes(LStrHandle h, const char *text, int32 len) {
    if ((*h)->cnt != len) {
        // The count is written only after the resize has worked, so a failure leaves the old text
        // and its length intact.
        MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(h), int32(sizeof(int32)) + len);
        if (err) return err;
        (*h)->cnt = len;
    }
    if (len > 0) memmove((*h)->str, text, size_t(len));
    return mgNoErr;
}

// Allocates the four-byte count and the bytes together, so a text of 5 takes 9 bytes. bytes may be
// null when len is 0. Returns null if there is no memory.
LStrHandle NewText(const void *bytes, int32 len) {
    auto h = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32)) + len));
    if (!h) return nullptr;
    (*h)->cnt = len;
    if (len > 0) memcpy((*h)->str, bytes, size_t(len));
    return h;
}

}  // namespace

namespace textedit_defaults {
void deactivate(TH t, int32) { (*t)->state &= ~(kTextStateActive | kTextStateSuspended | kTextStateHilited); }
void selectionChanged(TH, int32) {}
void setTextColour(TH t, DColor colour) {
    TextRec &r = TRecOf(t);
    r.style.colour = colour;
    // The runs are recoloured only when the selection covers the whole text; otherwise only the
    // typing style changes.
    if (r.selStart <= 0 && r.selEnd >= TTextLen(t))
        for (int32 i = 0; i < r.runCount; ++i) r.runs[i].colour = colour;
}
void drawScrollBars(TH) {}
}  // namespace textedit_defaults

QB_HOOK_DEFINE(TextEditServices, TextEdit, QB_TEXT_EDIT_SERVICES, textedit_defaults)

// ---- Shared helpers ----

FontId TXFontAt(TH t, int32 offset) {
    TextRec &r = TRecOf(t);
    // Without runs the typing style applies to the whole text.
    return r.runCount <= 0 ? r.style.font : r.runs[TXRunAt(r, offset)].font;
}

// An unknown font is measured as the application font, and if that has no entry either, both
// results are 0. The height is the sum of ascent, descent and leading: 9, 2 and 1 give 12.
void TXFontMetrics(FontId font, int16 *ascent, int16 *height) {
    const FontEntry *e = TFontEntry(font);
    if (!e) e = TFontEntry(gMGConfigSettings.appFont);
    int32 a = e ? e->ascent : 0, h = e ? e->ascent + e->descent + e->leading : 0;
    if (ascent) *ascent = int16(a);
    if (height) *height = int16(h);
}

void TXRedraw(TH t) {
    if (gQBDrawable) TDraw(t);
}

extern "C" int32 TXVBarWidth(TH t) {
    return ((*t)->mode & kTextNarrowBars) ? kTextNarrowBarSize : gMGSystemSizeSettings.vScrollWidth;
}

extern "C" int32 TXHBarHeight(TH t) {
    return ((*t)->mode & kTextNarrowBars) ? kTextNarrowBarSize : gMGSystemSizeSettings.hScrollHeight;
}

// Undoes what SetRectsFrom took off: the bars that the current mode asks for are added back to the
// view.
extern "C" void TXOuterRect(TH t, Rect *outer) {
    TextRec &r = TRecOf(t);
    *outer = r.view;
    if (r.mode & kTextVScroll) outer->right = int16(outer->right + TXVBarWidth(t));
    if (r.mode & kTextHScroll) outer->bottom = int16(outer->bottom + TXHBarHeight(t));
}

// The goal column lives in the line table's header, so a record that has no table yet has nothing
// to forget.
extern "C" void TXForgetGoal(TH t) {
    TextLinesHandle l = TLinesOf(t);
    if (l) (*l)->h.goalColumn = kTextNoGoalColumn;
}

// Notes for the next layout which stretch of text changed. start is an offset, oldLen bytes there
// were replaced by newLen, and delta sums up the growth over all changes since. A negative start
// makes everything stale. Nothing is laid out here.
extern "C" void TXMarkChange(TH t, int32 start, int32 oldLen, int32 newLen) {
    TextLinesHandle l = TLinesOf(t);
    if (!l) return;
    TextLinesHeader &h = (*l)->h;
    if (start < 0) {
        h.flags |= kTextLinesStale;
        h.changeStart = -1;
        return;
    }
    if (!(h.flags & kTextLinesStale)) {
        h.flags |= kTextLinesStale;
        h.changeStart = start;
        h.changeLength = newLen;
        h.delta = newLen - oldLen;
        return;
    }
    // Once everything is stale, a smaller change must not narrow that down again.
    if (h.changeStart < 0) return;
    // The recorded stretch grows to cover this change as well, wherever it
    // lies, in the coordinates of the text after it.
    int32 end = h.changeStart + h.changeLength;
    // If the recorded stretch reaches past the replaced bytes, its end shifts with them; otherwise
    // the new bytes form the end. After a change at 10 of length 3, replacing 2 bytes at 20 by 5
    // gives an end of 25, a start of 10 and a length of 15.
    int32 newEnd = end >= start + oldLen ? end + newLen - oldLen : start + newLen;
    int32 newStart = start < h.changeStart ? start : h.changeStart;
    h.changeStart = newStart;
    h.changeLength = newEnd - newStart;
    h.delta += newLen - oldLen;
}

// Sets the typing style from the run at the selection's start, so selStart and selEnd must be set
// before the call. A single run is folded into the typing style, which shrinks the record's
// handle.
extern "C" void TXTakeTypingStyle(TH t) {
    TextRec &r = TRecOf(t);
    if (r.runCount <= 0) return;
    if (r.runCount == 1) {
        ReleaseFont(r.style.font);
        // The run's font reference passes to the typing style, so none is added here and none is
        // released with the run.
        r.style = TextRun{0, r.runs[0].font, r.runs[0].colour};
        r.runCount = 0;
        DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead);
        return;
    }
    TextRec &q = TRecOf(t);
    int32 i = q.runCount - 1;
    while (i > 0 && q.runs[i].start > q.selStart) --i;
    // A caret exactly between two runs takes the style of the text before it. With runs at 0, 5
    // and 9, a caret at 5 uses the first run, while a selection from 5 to 8 uses the second.
    if (i > 0 && q.selStart == q.selEnd && q.runs[i].start == q.selStart) --i;
    if (q.runs[i].font != q.style.font) {
        // The run keeps its own reference, so the typing style needs a new one in exchange for the
        // one released.
        ReleaseFont(q.style.font);
        q.style.font = AddFontRef(q.runs[i].font);
    }
    q.style.colour = q.runs[i].colour;
}

// ---- Records ----

extern "C" TH TNew(const Rect *view, int32 mode, const char *text, int32 len, FontId font, DColor textColour,
                   DColor background) {
    // Builds a record with its own copy of the text and its own font reference. Null text or a
    // negative length makes it empty. The line table, the runs and the selection are not set below
    // and rely on the zero fill of DSNewHClr.
    gTextStatus = 0;
    if (!text || len < 0) len = 0;
    UHandle h = DSNewHClr(kTextRecHead);
    if (!h) return nullptr;
    LStrHandle bytes = NewText(text, len);
    if (!bytes) {
        DSDisposeHandle(h);
        return nullptr;
    }
    TH t = reinterpret_cast<TH>(h);
    TextRec &r = TRecOf(t);
    int32 kind = TKind(mode);
    // One-line and sized records have no scroll bars, whatever the caller asks for; TSetMode keeps
    // the same rule.
    if (kind == kTextKindOneLine || kind == kTextKindSized) mode &= ~(kTextVScroll | kTextHScroll);
    r.state = (mode & kTextKeepHilite) ? kTextStateHilited : 0;
    r.mode = mode;
    r.text = reinterpret_cast<UHandle>(bytes);
    r.background = background;
    r.style = TextRun{0, AddFontRef(font), textColour};
    // Without a view the width is 0, so SetRectsFrom leaves the record hidden until TSetRect gives
    // it a usable one.
    Rect outer = view ? *view : Rect{0, 0, 0, 0};
    SetRectsFrom(t, outer);
    return t;
}

// An active record is deactivated first, while all its parts still exist. The fonts are released
// before the record because their ids are stored in it.
extern "C" void TDispose(TH t) {
    QB_ASSERT(t);
    if (!t) return;
    gTextStatus = 0;
    if ((*t)->state & kTextStateActive) {
        DBPrintf("### Disposing Active Text!");
        gTextEditServices.deactivate(t, 1);
    }
    if (UHandle l = (*t)->lines) AZDisposeHandle(l);
    // Shared text belongs to someone else and must outlive this record, so it is left alone.
    if (!((*t)->state & kTextStateSharedText))
        if (UHandle x = (*t)->text) AZDisposeHandle(x);
    DisposeFonts(t);
    DSDisposeHandle(reinterpret_cast<UHandle>(t));
}

// Copies the record byte for byte and then replaces what two records must not own together: the
// line table, the text and the font references. A non-null share only sets the shared flag, and
// the copy goes on using the original's text handle.
extern "C" TH TDuplicate(TH t, void *share) {
    QB_ASSERT(t);
    if (!t) return nullptr;
    gTextStatus = 0;
    UHandle h = reinterpret_cast<UHandle>(t);
    if (DSHandToHand(&h) != mgNoErr || !h) return nullptr;
    TH c = reinterpret_cast<TH>(h);
    TextRec &r = TRecOf(c);
    // The copied handle is still the original's table. Clearing it keeps TDispose of the copy from
    // freeing it.
    r.lines = nullptr;
    if (share) {
        r.state |= kTextStateSharedText;
    } else {
        LStrHandle src = TTextOf(t);
        LStrHandle copy = NewText(src ? (*src)->str : nullptr, src ? (*src)->cnt : 0);
        if (!copy) {
            // At this point the copy owns nothing but its own handle: the text is still the
            // original's and no font references have been added, so TDispose would free too much.
            DSDisposeHandle(h);
            return nullptr;
        }
        TRecOf(c).text = reinterpret_cast<UHandle>(copy);
        TRecOf(c).state &= ~kTextStateSharedText;
    }
    TextRec &q = TRecOf(c);
    q.state &= ~(kTextStateSuspended | kTextStateActive | kTextStateHilited | kTextStateHexPending |
                 kTextStateWordDrag);
    if (q.mode & kTextKeepHilite) q.state |= kTextStateHilited;
    q.style.font = AddFontRef(q.style.font);
    for (int32 i = 0; i < q.runCount; ++i) q.runs[i].font = AddFontRef(q.runs[i].font);
    return c;
}

// Returns a duplicate, with its own text, whose rectangles and fonts are mapped from one rectangle
// to the other; the original is untouched. A hidden record comes back as a plain copy, without the
// scaled flag.
extern "C" TH TScaleText(TH t, const Rect *from, const Rect *to) {
    QB_ASSERT(t);
    TH c = TDuplicate(t, nullptr);
    if (!c) {
        DBPrintf("Failed to TDuplicate text in TScaleText");
        return nullptr;
    }
    TextRec &r = TRecOf(c);
    if (r.state & kTextStateHidden) return c;
    r.state |= kTextStateScaled;
    TXMarkChange(c, -1, 0, 0);
    DMapRect(&r.view, from, to);
    Rect dest;
    // DMapRect works on 16-bit rectangles, so the destination makes a round trip through one.
    Rect32ToRect(&r.dest, &dest);
    DMapRect(&dest, from, to);
    RectToRect32(&dest, &r.dest);
    Rect bars;
    DSetRect(&bars, 0, 0, TXVBarWidth(c), TXHBarHeight(c));
    DMapRect(&bars, from, to);
    // In a scaled record the selection fields hold the mapped bar sizes instead: selStart the
    // width and selEnd the height. Bars of 16 by 16 mapped to half size give 8 and 8. Code that
    // reads a selection must look at kTextStateScaled first.
    r.selStart = bars.right - bars.left;
    r.selEnd = bars.bottom - bars.top;
    int32 status = gTextStatus;
    FontId f = TScaleFont(r.style.font, from, to);
    // The scaled font is obtained before the old one is released, because scaling starts from the
    // old one. The same order holds for each run.
    ReleaseFont(TRecOf(c).style.font);
    TRecOf(c).style.font = f;
    for (int32 i = 0; i < TRecOf(c).runCount; ++i) {
        f = TScaleFont(TRecOf(c).runs[i].font, from, to);
        ReleaseFont(TRecOf(c).runs[i].font);
        TRecOf(c).runs[i].font = f;
    }
    gTextStatus |= status;
    return c;
}

extern "C" void TGetRect32(TH t, Rect *outer, Rect32 *dest) {
    QB_ASSERT(t);
    gTextStatus = 0;
    // The layout is refreshed only where the answer needs it: for the destination, or for the
    // outer rectangle of a sized record.
    if (dest || TKind((*t)->mode) == kTextKindSized) Recalc(t);
    if (outer) TXOuterRect(t, outer);
    if (dest) *dest = (*t)->dest;
}

extern "C" void TGetRect(TH t, Rect *outer, Rect *dest) {
    Rect32 d;
    TGetRect32(t, outer, dest ? &d : nullptr);
    if (dest) Rect32ToRect(&d, dest);
}

// Besides taking the new rectangle, this brings the text back to its top and drops the goal
// column, as SetRectsFrom does.
extern "C" void TSetRect(TH t, const Rect *outer) {
    QB_ASSERT(t && outer);
    gTextStatus = 0;
    SetRectsFrom(t, *outer);
}

// View and destination move by the same amount, so the scroll position and the line breaks stay
// valid. Nothing is redrawn.
extern "C" void TOffsetRect(TH t, Point delta) {
    QB_ASSERT(t);
    gTextStatus = 0;
    TextRec &r = TRecOf(t);
    DOffsetRect(&r.view, delta.h, delta.v);
    DOffsetRect32(&r.dest, delta.h, delta.v);
    TXForgetGoal(t);
}

extern "C" int32 TGetMode(TH t) {
    QB_ASSERT(t);
    gTextStatus = 0;
    return (*t)->mode;
}

// Switching kTextKeepHilite on highlights the selection at once; switching it off removes the
// highlight unless the record is active. Any other mode than the current one makes the whole
// layout stale.
extern "C" void TSetMode(TH t, int32 mode, int32 redraw) {
    QB_ASSERT(t);
    gTextStatus = 0;
    TextRec &r = TRecOf(t);
    if (mode == r.mode) return;
    int32 old = r.mode;
    if ((mode & kTextKeepHilite) && !(old & kTextKeepHilite)) r.state |= kTextStateHilited;
    if (!(mode & kTextKeepHilite) && (old & kTextKeepHilite) && !(r.state & kTextStateActive))
        r.state &= ~kTextStateHilited;
    int32 kind = TKind(mode);
    if (kind == kTextKindOneLine || kind == kTextKindSized) mode &= ~(kTextVScroll | kTextHScroll);
    if ((mode ^ old) & kTextRectBits) {
        Rect outer;
        // The outer rectangle must be read while r.mode still holds the old bars, and the view
        // derived after the new mode is stored. So a bar of 16 switched on in a record 100 wide
        // narrows the view to 84 and leaves the outer size alone.
        TXOuterRect(t, &outer);
        r.mode = mode;
        SetRectsFrom(t, outer);
    }
    TRecOf(t).mode = mode;
    TXMarkChange(t, -1, 0, 0);
    if (redraw) TXRedraw(t);
}

extern "C" void TGetColors(TH t, DColor *text, DColor *background) {
    QB_ASSERT(t);
    gTextStatus = 0;
    if (text) *text = (*t)->style.colour;
    if (background) *background = (*t)->background;
}

extern "C" void TSetColors(TH t, const DColor *text, const DColor *background, int32 redraw) {
    QB_ASSERT(t);
    gTextStatus = 0;
    if (background) (*t)->background = *background;
    if (text) gTextEditServices.setTextColour(t, *text);
    // A record without a line table has not been laid out yet, so there is no drawing to refresh.
    if (redraw && (*t)->lines) TXRedraw(t);
}

// Hands out the record's text handle and not a copy, so the caller must not dispose of it.
extern "C" LStrHandle TGetText(TH t) {
    QB_ASSERT(t);
    gTextStatus = 0;
    return TTextOf(t);
}

extern "C" int32 TIsBlank(TH t) {
    QB_ASSERT(t);
    gTextStatus = 0;
    int32 n = TTextLen(t);
    return TIsBlankText(n ? TTextBytes(t) : nullptr, n);
}

// Returns 1 when every byte is a space or one of the listed control characters. Empty text is
// blank too, and p is not read then, so it may be null.
extern "C" int32 TIsBlankText(const uint8 *p, int32 n) {
    for (int32 i = 0; i < n; ++i) {
        uint8 c = p[i];
        if (c != ' ' && c != '\b' && c != '\f' && c != '\n' && c != '\r' && c != '\t') return 0;
    }
    return 1;
}

// Only marks the layout as stale; the work is done by the next call that needs the lines.
extern "C" void TRecalc(TH t) {
    QB_ASSERT(t);
    gTextStatus = 0;
    TXMarkChange(t, -1, 0, 0);
}

// Changes the bytes and nothing else. Runs, selection and line table still describe the old text,
// so the caller has to bring them in line, as TReplaceText does.
extern "C" MgErr TReplaceTextOnly(TH t, const char *text, int32 len) {
    QB_ASSERT(t);
    gTextStatus = 0;
    if (!text || len < 0) len = 0;
    return SetTextBytes(TTextOf(t), text, len);
}

extern "C" MgErr TReplaceText(TH t, const char *text, int32 len) {
    QB_ASSERT(t);
    gTextStatus = 0;
    if (!text || len < 0) len = 0;
    // Identical text returns early, which keeps the runs, the selection and the layout.
    if (TTextLen(t) == len && (len == 0 || memcmp(TTextBytes(t), text, size_t(len)) == 0)) return mgNoErr;
    if (MgErr err = TReplaceTextOnly(t, text, len)) return err;
    TextRec &r = TRecOf(t);
    if (r.runCount > 0) {
        // The new text gets one style, that of the first run. Its font gains the new reference
        // before the runs give up theirs, so it is never without one in between.
        FontId first = AddFontRef(r.runs[0].font);
        ReleaseFont(r.style.font);
        r.style = TextRun{0, first, r.runs[0].colour};
        for (int32 i = 0; i < r.runCount; ++i) ReleaseFont(r.runs[i].font);
        r.runCount = 0;
        DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead);
    }
    TextRec &q = TRecOf(t);
    TXMarkChange(t, -1, 0, 0);
    // The selection is kept as far as the new text allows: 5 to 9 becomes 5 to 6 when the new
    // length is 6.
    q.selStart = TPin(q.selStart, 0, len);
    q.selEnd = TPin(q.selEnd, 0, len);
    TXForgetGoal(t);
    q.state &= ~(kTextStateHexPending | kTextStateWordDrag);
    return mgNoErr;
}

// Returns 1 for a selection with text in it and 0 for a mere caret. Either pointer may be null.
extern "C" int32 TGetSelection(TH t, int32 *start, int32 *end) {
    QB_ASSERT(t);
    gTextStatus = 0;
    if (start) *start = (*t)->selStart;
    if (end) *end = (*t)->selEnd;
    return (*t)->selStart != (*t)->selEnd;
}

// Pins the selection to the text and takes over the typing style there. It does not redraw.
extern "C" void TSelectText(TH t, int32 start, int32 end) {
    QB_ASSERT(t);
    gTextStatus = 0;
    int32 len = TTextLen(t);
    start = TPin(start, 0, len);
    // Pinning from start upwards turns a reversed pair into a caret: 8 and 3 give 8 and 8.
    end = TPin(end, start, len);
    TextRec &r = TRecOf(t);
    bool wasEmpty = r.selStart == r.selEnd;
    r.selStart = start;
    r.selEnd = end;
    TXTakeTypingStyle(t);
    // The service hears only of a change between caret and selection, and only for an active
    // record, not of each new range.
    if (((*t)->state & kTextStateActive) && wasEmpty != (start == end))
        gTextEditServices.selectionChanged(t, wasEmpty);
}

// Returns -1 if there is still no line table after the layout.
extern "C" int32 TNLines(TH t) {
    QB_ASSERT(t);
    gTextStatus = 0;
    Recalc(t);
    TextLinesHandle l = TLinesOf(t);
    return l ? (*l)->h.count : -1;
}

// Selects line n, its line end included, and redraws. A line that cannot be selected gives -1 for
// both ends, switches the highlight off and leaves the selection as it was.
extern "C" void TSelectLine(TH t, int32 n, int32 *start, int32 *end) {
    QB_ASSERT(t);
    gTextStatus = 0;
    Recalc(t);
    TextLinesHandle l = TLinesOf(t);
    int32 len = TTextLen(t);
    int32 count = l ? (*l)->h.count : 0;
    bool endsWithBreak = len > 0 && TIsLineEnd(TTextBytes(t)[len - 1]);
    // When the text ends with a return or line feed, the last entry of the table is refused.
    bool valid = n >= 0 && n < count && (n < count - 1 || !endsWithBreak);
    int32 s = -1, e = -1;
    if (valid) {
        s = (*l)->line[n].start;
        e = n + 1 < count ? (*l)->line[n + 1].start : len;
        (*t)->state |= kTextStateHilited;
        (*t)->selStart = s;
        (*t)->selEnd = e;
    } else {
        (*t)->state &= ~kTextStateHilited;
    }
    if (start) *start = s;
    if (end) *end = e;
    TXRedraw(t);
}

// ---- Stored records ----

namespace {

// What a stored record holds, checked against the resource before anything
// is made.
struct StoredParts {
    StoredTextRec head;
    std::vector<StoredRun> runs;
    // Points into the resource's own bytes, so it is valid only until the resource is released.
    const uint8 *text = nullptr;
    int32 textLen = 0;
};

// Reads and checks the stored record of size bytes. Returns false when it is
// malformed: too short for its head or runs, a run count below 0, text bytes
// that do not hold their length.
bool ReadStored(const uint8 *p, int32 size, StoredParts *out) {
    if (size < int32(sizeof(StoredTextRec))) return false;
    memcpy(&out->head, p, sizeof(StoredTextRec));
    int32 count = out->head.runCount;
    int32 rest = size - int32(sizeof(StoredTextRec));
    // Dividing the space left, instead of multiplying the count, keeps a huge count from
    // overflowing. A record of 100 bytes leaves 28 after the head, enough for 2 runs.
    if (count < 0 || count > rest / int32(sizeof(StoredRun))) return false;
    out->runs.resize(size_t(count));
    if (count) memcpy(out->runs.data(), p + sizeof(StoredTextRec), size_t(count) * sizeof(StoredRun));
    int32 at = int32(sizeof(StoredTextRec)) + count * int32(sizeof(StoredRun));
    int32 after = size - at;
    // A nonzero word here means that no text follows the runs, and a record that ends with its
    // runs has none either. Both are well formed and leave textLen at 0.
    if (int32(out->head.text) != 0 || after == 0) return true;
    if (after < 4) return false;
    be32 len;
    memcpy(&len, p + at, 4);
    // The length is compared with the bytes behind its own four, so the text cannot reach past the
    // resource.
    if (int32(len) < 0 || int32(len) > after - 4) return false;
    out->text = p + at + 4;
    out->textLen = len;
    return true;
}

// The live font of a stored font number, with a reference added; false for
// a number outside the map.
bool MapFont(int32 number, int32 checkConversion, FontId *out) {
    FontId font = -1;
    int32 flags = 0;
    if (!TFontMapElement(number, &font, &flags)) return false;
    // A number that maps to a font no longer valid is logged and loaded with the application font,
    // so the record is not refused.
    if (!TFontValid(font)) {
        DBPrintf("Error loading text !!!!! %ld", long(number));
        font = gMGConfigSettings.appFont;
    }
    if (checkConversion && (flags & kFontMapConvert)) gTextStatus |= kTextStatusConvert;
    *out = AddFontRef(font);
    return true;
}

}  // namespace

// Looks for the newer resource type, then the older one. Everything is checked before the record
// is allocated, so a refused resource leaves no record to free. *out stays null unless the load
// succeeds. With shared set, the record uses that handle as its text and does not own it.
extern "C" MgErr TLoad(RsrcFileRefnum file, void *shared, int32 id, TH *out, int32 checkConversion) {
    gTextStatus = 0;
    if (!out) return mgErrArg;
    *out = nullptr;
    UHandle res = nullptr;
    MgErr err = RGet(file, kTextRecType, id, &res);
    if (err == mgErrRsrcNotFound) err = RGet(file, kTextRecOldType, id, &res);
    if (err || !res) {
        gTextStatus |= kTextStatusNoResource;
        return err ? err : mgErrRsrcNotFound;
    }
    StoredParts parts;
    bool ok = ReadStored(*res, AZGetHandleSize(res), &parts);
    std::vector<uint8> textCopy;
    // The text must be copied out before RRelease, since parts.text points into the resource.
    if (ok && parts.textLen) textCopy.assign(parts.text, parts.text + parts.textLen);
    RRelease(res);
    if (!ok) return mgErrArg;

    // The runs must start at 0 and increase inside the text the record ends
    // up with.
    auto sharedText = static_cast<LStrHandle>(shared);
    int32 len = sharedText ? (*sharedText)->cnt : int32(textCopy.size());
    int32 prev = -1;
    for (size_t i = 0; i < parts.runs.size(); ++i) {
        int32 s = parts.runs[i].start;
        // Starts of 0, 4 and 4 are refused, and so is any run when the text is empty, as its start
        // of 0 is not below the length.
        if ((i == 0 && s != 0) || s <= prev || s >= len) return mgErrArg;
        prev = s;
    }

    // The file's font map: without a font table no stored number means
    // anything.
    err = TFontMapUse(file);
    int32 status = gTextStatus;
    // Lack of memory is passed on as it is; any other failure to use the font map counts as a
    // malformed argument.
    if (err == mgErrMemFull) return err;
    if (err) return mgErrArg;
    int32 count = int32(parts.runs.size());
    FontId probe;
    int32 probeFlags;
    // All font numbers are looked up before anything is allocated, which is why the results of
    // MapFont can be ignored further down.
    if (!TFontMapElement(parts.head.style.font, &probe, &probeFlags)) return mgErrArg;
    for (const StoredRun &run : parts.runs)
        if (!TFontMapElement(run.font, &probe, &probeFlags)) return mgErrArg;

    UHandle h = DSNewHClr(kTextRecHead + count * int32(sizeof(TextRun)));
    LStrHandle text = sharedText ? nullptr : NewText(textCopy.data(), len);
    // Either allocation may have failed alone, so the other one is given back.
    if (!h || (!sharedText && !text)) {
        if (h) DSDisposeHandle(h);
        if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
        return mgErrMemFull;
    }
    // Drops what the probing and allocating did to the status. MapFont adds its own bits after
    // this.
    gTextStatus = status;
    TH t = reinterpret_cast<TH>(h);
    TextRec &r = TRecOf(t);
    const StoredTextRec &s = parts.head;
    // A loaded record is neither focused nor drawn, and owns its text unless
    // it was given one.
    r.state = int32(s.state) & ~(kTextStateHexPending | kTextStateWordDrag | kTextStateActive |
                                 kTextStateSuspended | kTextStateSharedText);
    if (sharedText) r.state |= kTextStateSharedText;
    r.mode = s.mode;
    r.text = reinterpret_cast<UHandle>(sharedText ? sharedText : text);
    r.view = Rect{s.view[0], s.view[1], s.view[2], s.view[3]};
    r.dest = Rect32{TPin(int32(s.dest[0]), -kDestLimit, kDestLimit), TPin(int32(s.dest[1]), -kDestLimit, kDestLimit),
                    TPin(int32(s.dest[2]), -kDestLimit, kDestLimit), TPin(int32(s.dest[3]), -kDestLimit, kDestLimit)};
    r.lines = nullptr;
    r.background = s.background;
    r.selStart = TPin(int32(s.selStart), 0, len);
    // Pinning the end from selStart upwards keeps the pair in order, even if the stored one is
    // reversed.
    r.selEnd = TPin(int32(s.selEnd), r.selStart, len);
    r.reserved = 0;
    r.runCount = count;
    MapFont(s.style.font, checkConversion, &r.style.font);
    r.style.start = 0;
    r.style.colour = s.style.colour;
    for (int32 i = 0; i < count; ++i) {
        TextRun &run = TRecOf(t).runs[i];
        run.start = parts.runs[size_t(i)].start;
        run.colour = parts.runs[size_t(i)].colour;
        MapFont(parts.runs[size_t(i)].font, checkConversion, &run.font);
    }
    if (TRecOf(t).mode & (kTextVScroll | kTextHScroll)) {
        Rect view = TRecOf(t).view;
        // The stored view is taken as the outer rectangle, and the bars are cut out of it. This
        // also brings the text to its top; a record without bars keeps its stored rectangles.
        SetRectsFrom(t, view);
    }
    *out = t;
    return mgNoErr;
}
