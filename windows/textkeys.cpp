// Keys and mouse tracking of a text record: TKey's moves, deletions and
// typing (with hexadecimal entry), the vertical moves that keep a goal
// column, and TTrack's selection by dragging, by words after a double click
// and by extension after a Shift click.
#include "windows/textkeys.h"

#include <algorithm>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "platform/qbsupport.h"
#include "windows/keys.h"
#include "windows/scrollbar.h"
#include "windows/textdraw.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

// How long the tracking loop waits for an event before it reports the
// pointer again.
constexpr int32 kTrackTimeout = 100;
constexpr int32 kCaretBits = kTextStateAnchorNext | kTextStateCaretNext;
constexpr int32 kKeepBits = -1;

// What a track remembers between its events: the anchor of the click and,
// after a double click, the word it selected.
struct TrackRec {
    int32 anchor;
    int32 wordStart, wordEnd;
};
TrackRec gTrack{};

bool Installed(TH t) { return TXBlinkingText() == t; }
bool Hilited(TH t) { return ((*t)->state & kTextStateHilited) != 0; }
int32 Len(TH t) { return TTextLen(t); }

int32 AnchorSide(TH t) {
    TextLinesHandle l = TLinesOf(t);
    return l ? (*l)->h.anchorSide : 0;
}
int32 AnchorEnd(TH t) { return AnchorSide(t) ? (*t)->selEnd : (*t)->selStart; }
int32 MovingEnd(TH t) { return AnchorSide(t) ? (*t)->selStart : (*t)->selEnd; }

bool HexDisplay(int32 mode) { return (mode & kTextHex) && !(mode & kTextPassword); }

void StopBlink(TH t, int32 hide) {
    if (Installed(t)) TXStopBlink(hide);
}

// The selection becomes anchor ... moving; bits (unless kKeepBits) are the
// caret's soft-break bits to take. A drawn highlight follows the change.
void Reselect(TH t, int32 anchor, int32 moving, int32 bits) {
    const bool drawn = Hilited(t);
    if (drawn && bits == kKeepBits) {
        TXChangeSelection(t, anchor, moving);
        return;
    }
    // The old highlight goes with the bits it was drawn with.
    if (drawn) TXToggleHilite(t);
    if (bits != kKeepBits) (*t)->state = ((*t)->state & ~kCaretBits) | bits;
    TXSetSelectionEnds(t, anchor, moving);
    if (drawn) TXToggleHilite(t);
}

// The bits for a caret that a horizontal move left at the offset: at a line
// start that is not a line end it shows at the start of its line.
int32 LineStartBits(TH t, int32 offset) {
    const uint8 *p = Len(t) ? TTextBytes(t) : nullptr;
    bool lineStart = offset == 0 || TIsLineEnd(p[offset - 1]);
    bool onLineEnd = offset < Len(t) && TIsLineEnd(p[offset]);
    return lineStart && !onLineEnd ? kCaretBits : 0;
}

void HorizontalMove(TH t, int32 direction, bool shift) {
    TXForgetGoal(t);
    int32 anchor = AnchorEnd(t), moving = MovingEnd(t);
    int32 s = (*t)->selStart, e = (*t)->selEnd;
    int32 target;
    if (shift) {
        target = TXPrevNextChar(t, moving, direction);
    } else {
        target = s < e ? (direction < 0 ? s : e) : TXPrevNextChar(t, s, direction);
        anchor = target;
    }
    Reselect(t, anchor, target, LineStartBits(t, target));
}

void VerticalMove(TH t, bool down, bool shift, int32 redraw) {
    StopBlink(t, redraw);
    int32 anchor = AnchorEnd(t);
    int32 offset = shift ? MovingEnd(t) : down ? (*t)->selEnd : (*t)->selStart;
    if (!shift) anchor = offset;
    Recalc(t);
    TextLinesHandle l = TLinesOf(t);
    if (!l || ((*t)->state & kTextStateHidden)) return;
    int32 line = 0;
    Point32 p = TXGetPoint(t, offset, ((*t)->state & kTextStateCaretNext) != 0, &line);
    l = TLinesOf(t);
    if ((*l)->h.goalColumn == kTextNoGoalColumn) (*l)->h.goalColumn = int16(TPin(p.h, -32767, 32766));
    const int32 count = (*l)->h.count;
    int32 target, bits = kKeepBits;
    if (!down && line <= 0) {
        target = 0;
        TXForgetGoal(t);
        bits = kCaretBits;
    } else if (down && line >= count - 1) {
        target = Len(t);
        TXForgetGoal(t);
        bits = 0;
    } else {
        const TextLine here = (*l)->line[line];
        const int32 to = down ? line + 1 : line - 1;
        const TextLine there = (*l)->line[to];
        int64 v = down ? int64(p.v) + there.ascent + here.height - here.ascent
                       : int64(p.v) - (here.ascent + there.height - there.ascent);
        Point pt{int16(TPin(v, -32768, 32767)), (*l)->h.goalColumn};
        target = TXGetOffset(t, &pt, 0);
        l = TLinesOf(t);
        // A caret at the break between the target line and the next shows on
        // the target line.
        int32 nextStart = to + 1 < count ? (*l)->line[to + 1].start : Len(t);
        if (target == (*l)->line[to].start) bits = kCaretBits;
        else if (target == nextStart) bits = 0;
    }
    if (shift) Reselect(t, anchor, target, bits);
    else Reselect(t, target, target, bits);
}

// Deletes the selection as the backspace and delete characters do.
void DeleteSelection(TH t) {
    TXDeleteSelection(t);
    TXNormalizeRuns(t);
    (*t)->state |= kCaretBits;
    TXTakeTypingStyle(t);
}

// Types len bytes. Returns: whether the text changed.
bool Type(TH t, const uint8 *bytes, int32 len, bool hexPending, int32 redraw) {
    StopBlink(t, redraw);
    TXForgetGoal(t);
    if (len == 1 && (bytes[0] == 8 || bytes[0] == 127)) {
        if ((*t)->selStart >= (*t)->selEnd) {
            int32 at = (*t)->selStart;
            TXSetSelectionEnds(t, TXPrevNextChar(t, at, -1), at);
        }
        if ((*t)->selStart >= (*t)->selEnd) return false;
        DeleteSelection(t);
        return true;
    }
    if (HexDisplay((*t)->mode)) {
        const uint8 *cursor = bytes;
        int32 digit = HexStrToNum(&cursor, len, numInt32);
        if (cursor == bytes) {
            WBeep();
            return false;
        }
        int32 start = (*t)->selStart;
        if (hexPending && start > 0) {
            // The second digit completes the byte the first one made.
            uint8 byte = uint8((TTextBytes(t)[start - 1] << 4) | digit);
            TXSetSelectionEnds(t, start - 1, (*t)->selEnd);
            TXInsert(t, reinterpret_cast<const char *>(&byte), 1, 1);
        } else {
            uint8 byte = uint8(digit);
            if (TXInsert(t, reinterpret_cast<const char *>(&byte), 1, 1) == mgNoErr)
                (*t)->state |= kTextStateHexPending;
        }
        TXNormalizeRuns(t);
        return true;
    }
    bool replacing = (*t)->selStart < (*t)->selEnd;
    if (TXInsert(t, reinterpret_cast<const char *>(bytes), len, 1) != mgNoErr) return replacing;
    if (replacing) TXNormalizeRuns(t);
    return true;
}

// ---- Words ----

bool IsLetter(uint8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8 c) { return c >= '0' && c <= '9'; }
bool IsWordChar(uint8 c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsSign(uint8 c) { return c == '+' || c == '-'; }

// The end of a number that starts at `from`: an optional sign, digits,
// optionally the decimal point and digits, optionally an exponent. from
// itself when no digit is found.
int32 NumberEnd(const uint8 *p, int32 len, int32 from) {
    int32 i = from;
    if (i < len && IsSign(p[i])) ++i;
    int32 digits = 0;
    while (i < len && IsDigit(p[i])) ++i, ++digits;
    if (i < len && p[i] == uint8(gDecimalPt)) {
        int32 j = i + 1, frac = 0;
        while (j < len && IsDigit(p[j])) ++j, ++frac;
        if (digits || frac) {
            i = j;
            digits += frac;
        }
    }
    if (!digits) return from;
    if (i < len && (p[i] == 'e' || p[i] == 'E')) {
        int32 j = i + 1;
        if (j < len && IsSign(p[j])) ++j;
        if (j < len && IsDigit(p[j])) {
            while (j < len && IsDigit(p[j])) ++j;
            i = j;
        }
    }
    return i;
}

// The word around character c (a byte index inside the text) in the display
// of the mode; fallback is the offset whose character an empty word becomes.
void WordAround(TH t, int32 c, int32 fallback, int32 *start, int32 *end) {
    const int32 len = Len(t);
    const uint8 *p = TTextBytes(t);
    const int32 mode = (*t)->mode;
    int32 s = c, e = c;
    if (mode & kTextPassword) {
        while (s > 0 && !TIsLineEnd(p[s - 1])) --s;
        while (e < len && !TIsLineEnd(p[e])) ++e;
    } else if (HexDisplay(mode)) {
        s = c & ~1;
        e = std::min(s + 2, len);
    } else {
        auto inToken = [](uint8 x) { return IsSign(x) || x == uint8(gDecimalPt) || x == '_' || IsWordChar(x); };
        int32 token = c;
        while (token > 0 && inToken(p[token - 1])) --token;
        if (!inToken(p[c])) token = c;
        int32 numberEnd = NumberEnd(p, len, token);
        bool number = token <= c && numberEnd > c && !(numberEnd < len && (IsLetter(p[numberEnd]) || p[numberEnd] == '_'));
        if (number) {
            s = token;
            e = numberEnd;
        } else if (IsWordChar(p[c])) {
            while (s > 0 && IsWordChar(p[s - 1])) --s;
            e = c + 1;
            while (e < len && IsWordChar(p[e])) ++e;
        } else if (fallback < len) {
            s = fallback;
            e = TXPrevNextChar(t, fallback, 1);
        } else {
            s = TXPrevNextChar(t, len, -1);
            e = len;
        }
    }
    *start = s;
    *end = e;
}

// Tracks a click at pt in one of the record's scroll bars until the button
// is released, scrolling the text by each part the bar reports; the bar
// draws its own thumb. Returns: kTTrackVScroll or kTTrackHScroll.
int32 TrackScrollBar(TH t, Point pt, bool vertical) {
    for (;;) {
        Recalc(t);
        Rect bar;
        int32 value, visible, total;
        TXScrollBarOf(t, vertical, vertical ? TXVBarWidth(t) : TXHBarHeight(t), &bar, &value, &visible, &total);
        int32 part = TrackSBar(&bar, pt, value, visible, total, nullptr, nullptr, vertical);
        if (part == kSBarDone) break;
        if (part != kSBarTracking) TXDoScroll(t, part, 1, 0);
    }
    if (((*t)->mode & kTextInvalOnDeactivate) && !((*t)->state & kTextStateActive)) {
        Rect outer;
        TXOuterRect(t, &outer);
        WInvalRect(kWindCurrent, &outer);
    }
    return vertical ? kTTrackVScroll : kTTrackHScroll;
}

}  // namespace

// ---- Keys ----

extern "C" TH TKey(TH t, int32 vkey, int32 character, uint32 modifiers, int32 redraw) {
    if (!t) return t;
    const bool hexPending = ((*t)->state & kTextStateHexPending) != 0;
    (*t)->state &= ~(kTextStateHexPending | kTextStateWordDrag);
    Recalc(t);
    const bool shift = (modifiers & kWModShift) != 0;
    bool edited = false;
    uint8 bytes[2] = {uint8(character), uint8(character >> 8)};
    switch (vkey) {
    case vkClear:
        if ((*t)->selStart < (*t)->selEnd) {
            bytes[0] = 127;
            edited = Type(t, bytes, 1, false, redraw);
        }
        break;
    case vkUp:
    case vkDown:
        VerticalMove(t, vkey == vkDown, shift, redraw);
        break;
    case vkLeft:
    case vkRight:
        HorizontalMove(t, vkey == vkLeft ? -1 : 1, shift);
        break;
    case vkDelete: {
        int32 s = (*t)->selStart, e = (*t)->selEnd;
        if (s >= e) {
            if (s >= Len(t)) break;
            TXSetSelectionEnds(t, s, TXPrevNextChar(t, s, 1));
        }
        bytes[0] = 127;
        edited = Type(t, bytes, 1, false, redraw);
        break;
    }
    case vkHome:
    case vkEnd: {
        // The goal column belongs to the caret's old place.
        TXForgetGoal(t);
        int32 to = vkey == vkHome ? 0 : Len(t);
        Reselect(t, shift ? AnchorEnd(t) : to, to, kKeepBits);
        break;
    }
    case vkPageUp:
    case vkPageDown:
        DoTScroll(t, vkey == vkPageUp ? kSBarPageUp : kSBarPageDown, 1);
        break;
    case vkAscii:
        edited = Type(t, bytes, 1, hexPending, redraw);
        break;
    case vk2ByteChar:
    case vk4ByteChar:
        edited = Type(t, bytes, 2, hexPending, redraw);
        break;
    default:
        break;
    }
    if (vkey != vkPageUp && vkey != vkPageDown) TScrollToOffset(t, MovingEnd(t), !edited && redraw);
    if (edited && redraw) TXRedraw(t);
    if (Installed(t)) TXRestartBlink(kTextBlinkRestart);
    return t;
}

// ---- Words ----

extern "C" int32 TXWordAt(TH t, int32 offset, int32 *start, int32 *end) {
    const int32 len = t ? Len(t) : 0;
    offset = std::clamp(offset, 0, len);
    if (len == 0) {
        *start = *end = 0;
        return 0;
    }
    int32 c = offset >= len                                               ? len - 1
              : (offset == 0 || ((*t)->state & kTextStateCaretNext)) ? offset
                                                                        : offset - 1;
    WordAround(t, c, offset, start, end);
    return *end - offset <= offset - *start ? 1 : 0;
}

// ---- Mouse tracking ----

extern "C" int32 TTrackSetup(TH t, Point *pt, int32 flags) {
    if (!t || !pt || ((*t)->state & kTextStateHidden)) return kTTrackOutside;
    Rect outer;
    TXOuterRect(t, &outer);
    if (!DPtInRect(pt, &outer)) return kTTrackOutside;
    const int32 part = TIdle(t, pt);
    if (part == kTIdleVScroll || part == kTIdleHScroll) return TrackScrollBar(t, *pt, part == kTIdleVScroll);
    const int32 edit = (*t)->mode & kTextEditMask;
    if (edit == 0 || edit == kTextEditDimmed) return kTTrackNotSelectable;
    Recalc(t);
    if (!((*t)->state & kTextStateActive)) {
        flags &= ~kTTrackExtend;
        TActivate(t, (*t)->background == kDColorNone || ((*t)->mode & kTextInvalOnDeactivate));
    }
    if ((*t)->selStart >= (*t)->selEnd) StopBlink(t, 1);
    const Rect &view = (*t)->view;
    Point in{int16(std::clamp<int32>(pt->v, view.top, std::max<int32>(view.top, view.bottom - 1))),
             int16(std::clamp<int32>(pt->h, view.left, std::max<int32>(view.left, view.right - 1)))};
    const int32 offset = TXGetOffset(t, &in, 0x603);
    TScrollToOffset(t, offset, 1);
    int32 anchor = offset, moving = offset;
    gTrack = TrackRec{offset, offset, offset};
    (*t)->state &= ~kTextStateWordDrag;
    if (flags & kTTrackExtend) {
        anchor = AnchorEnd(t);
    } else if (flags & kTTrackAll) {
        anchor = 0;
        moving = Len(t);
    } else if (flags & kTTrackWords) {
        int32 s, e;
        int32 side = TXWordAt(t, offset, &s, &e);
        anchor = side ? e : s;
        moving = side ? s : e;
        gTrack.wordStart = s;
        gTrack.wordEnd = e;
        (*t)->state |= kTextStateWordDrag;
    }
    gTrack.anchor = anchor;
    TXChangeSelection(t, anchor, moving);
    return kTTrackContinue;
}

extern "C" int32 TTrackOneEvent(TH t, Point *, WEvent *ev) {
    if (!t || !ev) return kTTrackContinue;
    StopBlink(t, 0);
    Point where{WEventPointV(ev->where), WEventPointH(ev->where)};
    int32 offset = TXGetOffset(t, &where, 0x403);
    int32 anchor = gTrack.anchor, moving = offset;
    if ((*t)->state & kTextStateWordDrag) {
        // Whole words: the word under the pointer (the character passed last
        // in the drag's direction) joins the word first clicked.
        const int32 first = gTrack.wordStart, last = gTrack.wordEnd;
        const int32 len = Len(t);
        if (len == 0) {
            anchor = moving = 0;
        } else if (offset > last) {
            int32 s, e;
            WordAround(t, offset - 1, offset, &s, &e);
            anchor = first;
            moving = std::max(e, last);
        } else if (offset < first) {
            int32 s, e;
            WordAround(t, std::min(offset, len - 1), offset, &s, &e);
            anchor = last;
            moving = std::min(s, first);
        } else {
            bool startSide = AnchorSide(t) != 0;
            anchor = startSide ? last : first;
            moving = startSide ? first : last;
        }
    }
    TXChangeSelection(t, anchor, moving);
    return kTTrackContinue;
}

extern "C" int32 TTrack(TH t, Point *pt, int32 flags) {
    int32 result = TTrackSetup(t, pt, flags);
    if (result != kTTrackContinue) return result;
    WStartTrack();
    for (;;) {
        WEvent ev{};
        WGetTrackEvent(&ev, kTrackTimeout);
        switch (ev.what) {
        case weMouseDown:
        case weMouseUp:
        case weMouseMove:
        case weMouseIdle:
        case weKey:
        case weKeyRepeat:
            break;
        default:
            ev.what = weMouseUp;  // the track ended: the button counts as released
            break;
        }
        TTrackOneEvent(t, pt, &ev);
        if (ev.what == weMouseUp) break;
    }
    WEndTrack();
    if (!Hilited(t)) TXToggleHilite(t);
    TXTakeTypingStyle(t);
    if (Installed(t)) TXRestartBlink(kTextBlinkRestart);
    return kTTrackSelected;
}
