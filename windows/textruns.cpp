// Font runs and clip records: insertion and deletion that keep the runs
// right, normalisation, splitting, style and colour changes of the selection,
// the run queries, copying and pasting styled text through clip records, and
// plain text to and from the system's clipboard.
#include "windows/textruns.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/qbmemory.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/selection.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/wstartup.h"

namespace {

UHandle TextHandle(TH t) { return (*t)->text.get(); }
uint8 *Bytes(TH t) { return (*TTextOf(t))->str; }

int32 StyleOf(FontId f) {
    int16 style = 0;
    TGetFontInfo(f, nullptr, nullptr, &style, nullptr);
    return style & kFontStyleTextMask;
}

// Makes room in the record's handle for n runs; the run count is the
// caller's.
bool Reserve(TH t, int32 n) {
    return DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead + n * int32(sizeof(TextRun))) == mgNoErr;
}

// Inserts a run at index i; the handle must have room for it.
void InsertRunAt(TH t, int32 i, TextRun run) {
    TextRec *r = *t;
    std::memmove(&r->runs[i + 1], &r->runs[i], size_t(r->runCount - i) * sizeof(TextRun));
    r->runs[i] = run;
    r->runCount++;
}

// Removes run i and releases its font.
void RemoveRunAt(TH t, int32 i) {
    TextRec *r = *t;
    TDisposeFont(r->runs[i].font);
    std::memmove(&r->runs[i], &r->runs[i + 1], size_t(r->runCount - i - 1) * sizeof(TextRun));
    r->runCount--;
}

void ReleaseRuns(TH t) {
    TextRec *r = *t;
    for (int32 i = 0; i < r->runCount; i++) TDisposeFont(r->runs[i].font);
    r->runCount = 0;
    Reserve(t, 0);
}

// The index of the last run whose start is <= offset; -1 when none.
int32 RunHolding(TH t, int32 offset) {
    TextRec *r = *t;
    for (int32 i = r->runCount - 1; i >= 0; i--)
        if (r->runs[i].start <= offset) return i;
    return -1;
}

// The selection pinned to the text.
void PinnedSelection(TH t, int32 *start, int32 *end) {
    int32 len = TTextLen(t);
    *start = std::clamp((*t)->selStart, 0, len);
    *end = std::clamp((*t)->selEnd, 0, len);
}

// The three runs of a single-style text whose stretch start ... end takes
// the middle style: {0, outer}, {start, middle}, {end, outer}. Takes over
// the references of the three fonts given.
bool ThreeRuns(TH t, int32 start, int32 end, TextRun outer, FontId outer2, TextRun middle) {
    if (!Reserve(t, 3)) return false;
    TextRec *r = *t;
    r->runs[0] = TextRun{0, outer.font, outer.colour};
    r->runs[1] = TextRun{start, middle.font, middle.colour};
    r->runs[2] = TextRun{end, outer2, outer.colour};
    r->runCount = 3;
    return true;
}

// The font of the selection changes by flags taken from font (and the
// typing font with it); no redraw.
void SetSelectionFont(TH t, FontId font, int32 flags) {
    FontId typing = (*t)->style.font;
    int32 common = 0;
    if (flags & kFontModStyle) common = -1;
    else if ((flags & kFontModStyleAdd) && (flags & kFontModToggle)) common = StyleOf(typing) & StyleOf(font);
    FontId oldTyping = TFontAddRef(typing);
    FontId newTyping = MergeFont(typing, font, flags, common);
    (*t)->style.font = newTyping;
    int32 b, e;
    PinnedSelection(t, &b, &e);
    e = std::max(b, e);
    TXMarkChange(t, b, e - b, e - b);
    const int32 len = TTextLen(t);
    if ((*t)->runCount == 0 && e > b && !(b == 0 && e == len)) {
        DColor colour = (*t)->style.colour;
        FontId middle = TFontAddRef(newTyping), after = TFontAddRef(oldTyping);
        if (ThreeRuns(t, b, e, TextRun{0, oldTyping, colour}, after, TextRun{b, middle, colour})) {
            oldTyping = 0;
        } else {
            TDisposeFont(middle);
            TDisposeFont(after);
        }
    } else if ((*t)->runCount > 0 && e > b) {
        int32 first, last;
        if (TXSplitRuns(t, b, e, 0, &first, &last) == mgNoErr) {
            int32 runCommon = 0;
            if (flags & kFontModStyleAdd) {
                runCommon = (flags & kFontModToggle) ? StyleOf(font) : 0;
                for (int32 i = first; i <= last; i++) runCommon &= StyleOf((*t)->runs[i].font);
            }
            for (int32 i = first; i <= last; i++)
                (*t)->runs[i].font = MergeFont((*t)->runs[i].font, font, flags, runCommon);
        }
    }
    if (oldTyping) TDisposeFont(oldTyping);
    TXNormalizeRuns(t);
    // Without runs the typing font is the whole text's: all of it is laid out again.
    if ((*t)->runCount == 0 && (*t)->style.font != typing) TXMarkChange(t, -1, 0, 0);
}

// The clip's text becomes its hexadecimal display form, run by run.
void ClipToHex(TH clip) {
    const int32 len = TTextLen(clip);
    if (len == 0) return;
    std::string bytes(reinterpret_cast<const char *>(Bytes(clip)), size_t(len));
    std::string out;
    auto append = [&out, clip](const char *p, int32 n) {
        int32 formLen = n;
        UPtr form = TXSpecialString(kTextHex, p, &formLen, (*clip)->style.font);
        if (form) {
            out.append(reinterpret_cast<const char *>(form), size_t(formLen));
            AZDisposePtr(form);
        } else {
            out += '*';
        }
    };
    const int32 n = (*clip)->runCount;
    if (n == 0) {
        append(bytes.data(), len);
    } else {
        for (int32 i = 0; i < n; i++) {
            int32 s = (*clip)->runs[i].start;
            int32 e = i + 1 < n ? (*clip)->runs[i + 1].start : len;
            (*clip)->runs[i].start = int32(out.size());
            append(bytes.data() + s, e - s);
        }
    }
    if (TReplaceTextOnly(clip, out.data(), int32(out.size())) != mgNoErr) {
        // The display form does not fit: the clip keeps a stand-in.
        TReplaceTextOnly(clip, "*", 1);
        ReleaseRuns(clip);
    }
    const int32 newLen = TTextLen(clip);
    (*clip)->selStart = (*clip)->selEnd = newLen;
    TXMarkChange(clip, -1, 0, 0);
    TXNormalizeRuns(clip);
}

int32 HexDigit(uint8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Styles ----

extern "C" bool TXSameStyle(const TextRun &a, const TextRun &b) {
    return a.colour == b.colour && TFontCompare(a.font, b.font, kFontModAll) == 0;
}

// ---- Runs through edits ----

extern "C" void TXNormalizeRuns(TH t) {
    // A text with runs counts the typing font in the height of the
    // selection's line; one left without runs is measured in its one font,
    // so every line is laid out again.
    struct Unstyled {
        TH t;
        bool had;
        ~Unstyled() {
            if (had && (*t)->runCount == 0) TXMarkChange(t, -1, 0, 0);
        }
    } unstyled{t, (*t)->runCount > 0};
    const int32 len = TTextLen(t);
    if (len == 0) {
        ReleaseRuns(t);
        return;
    }
    if ((*t)->runCount >= 2) {
        // Runs left before the text's start by a copy are superseded.
        while ((*t)->runCount >= 2 && (*t)->runs[1].start <= 0) RemoveRunAt(t, 0);
        (*t)->runs[0].start = 0;
        int32 i = 1;
        while (i < (*t)->runCount) {
            TextRec *r = *t;
            if (i + 1 < r->runCount && r->runs[i].start >= r->runs[i + 1].start) {
                RemoveRunAt(t, i);  // empty
                if (i > 1) i--;
                continue;
            }
            if (TXSameStyle(r->runs[i - 1], r->runs[i])) {
                RemoveRunAt(t, i);  // merged into the run before
                continue;
            }
            i++;
        }
        while ((*t)->runCount > 1 && (*t)->runs[(*t)->runCount - 1].start >= len)
            RemoveRunAt(t, (*t)->runCount - 1);
    }
    if ((*t)->runCount == 1) {
        if (TXSameStyle((*t)->runs[0], (*t)->style)) RemoveRunAt(t, 0);
        else (*t)->runs[0].start = 0;
    }
    Reserve(t, (*t)->runCount);
}

extern "C" MgErr TXSplitRuns(TH t, int32 start, int32 end, int32 k, int32 *first, int32 *last) {
    const int32 len = TTextLen(t);
    const int32 n = (*t)->runCount;
    if (!Reserve(t, n + (n == 0 ? 1 : 0) + 2 + k)) {
        Reserve(t, n);
        return mgErrMemFull;
    }
    if (n == 0) {
        TextRun typing = (*t)->style;
        InsertRunAt(t, 0, TextRun{0, TFontAddRef(typing.font), typing.colour});
    }
    int32 holder = RunHolding(t, start);
    int32 f;
    if (holder < 0) {
        // Bytes inserted before the first run: they get the typing style.
        TextRun typing = (*t)->style;
        InsertRunAt(t, 0, TextRun{start, TFontAddRef(typing.font), typing.colour});
        f = 0;
    } else if ((*t)->runs[holder].start < start) {
        TextRun dup = (*t)->runs[holder];
        InsertRunAt(t, holder + 1, TextRun{start, TFontAddRef(dup.font), dup.colour});
        f = holder + 1;
    } else {
        f = holder;
    }
    int32 j = (*t)->runCount;
    if (end < len) {
        int32 h2 = RunHolding(t, end);
        if ((*t)->runs[h2].start < end) {
            TextRun dup = (*t)->runs[h2];
            InsertRunAt(t, h2 + 1, TextRun{end, TFontAddRef(dup.font), dup.colour});
            j = h2 + 1;
        } else {
            j = h2;
        }
    }
    for (int32 i = 0; i < k; i++) InsertRunAt(t, j, TextRun{end, -1, 0});
    if (first) *first = std::min(f, j);
    if (last) *last = j + k - 1;
    return mgNoErr;
}

namespace {

// Deletes the selection; keepRoom leaves the text handle its size, for a
// paste that made room for its bytes before and inserts them next.
void RemoveSelection(TH t, bool keepRoom) {
    int32 b, e;
    PinnedSelection(t, &b, &e);
    e = std::max(b, e);
    if (e > b) {
        const int32 len = TTextLen(t), gone = e - b;
        uint8 *bytes = Bytes(t);
        std::memmove(bytes + b, bytes + e, size_t(len - e));
        reinterpret_cast<LStr *>(*TextHandle(t))->cnt = len - gone;
        if (!keepRoom) AZSetHandleSize(TextHandle(t), int32(sizeof(int32)) + len - gone);
        TXMarkChange(t, b, gone, 0);
        TextRec *r = *t;
        for (int32 i = 0; i < r->runCount; i++) {
            int32 &s = r->runs[i].start;
            if (s > b) s = s >= e ? s - gone : b;
        }
    }
    (*t)->selStart = (*t)->selEnd = b;
}

// The bytes that the hexadecimal digits of text make (first digit high), an
// odd last digit a byte of its own (*pending true); blanks between digits
// are skipped. Returns: false for any other character.
bool PackHexDigits(const std::string &text, std::string *packed, bool *pending) {
    int32 high = -1;
    for (char ch : text) {
        const uint8 c = uint8(ch);
        const int32 d = HexDigit(c);
        if (d < 0) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            return false;
        }
        if (high < 0) {
            high = d;
        } else {
            *packed += char(high << 4 | d);
            high = -1;
        }
    }
    if (high >= 0) *packed += char(high);
    *pending = high >= 0;
    return true;
}

}  // namespace

extern "C" void TXDeleteSelection(TH t) { RemoveSelection(t, false); }

extern "C" MgErr TXInsert(TH t, const char *bytes, int32 n, int32 applyStyle) {
    if (n < 0 || (n > 0 && !bytes)) return mgErrArg;
    std::string copy(bytes ? bytes : "", size_t(n));  // bytes may lie in the record's own text
    if ((*t)->selStart < (*t)->selEnd) {
        TXDeleteSelection(t);
        // Runs that began inside the deleted stretch now share its start.
        TXNormalizeRuns(t);
    }
    const int32 len = TTextLen(t);
    const int32 at = std::clamp((*t)->selStart, 0, len);
    (*t)->selStart = (*t)->selEnd = at;
    if (n == 0) return mgNoErr;
    if (int64(len) + n > kTextMaxBytes || AZSetHandleSize(TextHandle(t), int32(sizeof(int32)) + len + n) != mgNoErr)
        return mgErrMemFull;
    uint8 *p = Bytes(t);
    std::memmove(p + at + n, p + at, size_t(len - at));
    std::memcpy(p + at, copy.data(), size_t(n));
    reinterpret_cast<LStr *>(*TextHandle(t))->cnt = len + n;
    TXMarkChange(t, at, 0, n);
    {
        TextRec *r = *t;
        for (int32 i = 0; i < r->runCount; i++) {
            TextRun &run = r->runs[i];
            // Text typed at a run's start joins the run before unless the
            // run has the typing style.
            if (run.start > at || (run.start == at && !TXSameStyle(run, r->style))) run.start += n;
        }
    }
    if (applyStyle && (*t)->runCount > 0) {
        int32 holder = RunHolding(t, at);
        if (holder < 0 || !TXSameStyle((*t)->runs[holder], (*t)->style)) {
            (*t)->selStart = at;
            (*t)->selEnd = at + n;
            TextRun typing = (*t)->style;
            SetSelectionFont(t, typing.font, kFontModAll);
            TXSetSelectionColour(t, typing.colour);
        }
    }
    (*t)->selStart = (*t)->selEnd = at + n;
    return mgNoErr;
}

extern "C" void TXSetSelectionColour(TH t, DColor colour) {
    const DColor old = (*t)->style.colour;
    (*t)->style.colour = colour;
    int32 b, e;
    PinnedSelection(t, &b, &e);
    const int32 len = TTextLen(t);
    if (e < b) return;
    if ((*t)->runCount > 0 && b == e) return;
    if ((*t)->runCount == 0 && b == 0 && e == len) return;
    if ((*t)->runCount == 0) {
        FontId f = (*t)->style.font;
        FontId f0 = TFontAddRef(f), f1 = TFontAddRef(f), f2 = TFontAddRef(f);
        if (!ThreeRuns(t, b, e, TextRun{0, f0, old}, f2, TextRun{b, f1, colour})) {
            TDisposeFont(f0);
            TDisposeFont(f1);
            TDisposeFont(f2);
            return;
        }
    } else {
        int32 first, last;
        if (TXSplitRuns(t, b, e, 0, &first, &last) != mgNoErr) return;
        for (int32 i = first; i <= last; i++) (*t)->runs[i].colour = colour;
    }
    TXNormalizeRuns(t);
}

// ---- Public routines ----

extern "C" void TSetFont(TH t, FontId font, int32 flags, int32 redraw) {
    if (!t) return;
    gTextStatus = 0;
    SetSelectionFont(t, font, flags);
    TXForgetGoal(t);
    if (redraw && (*t)->lines.get()) TXRedraw(t);
}

extern "C" FontId TGetFont(TH t) {
    if (!t) return 0;
    FontId f = (*t)->style.font;
    return TFontValid(f) ? TFontAddRef(f) : f;
}

extern "C" int32 TGetNumFonts(TH t) { return t ? (*t)->runCount : 0; }

extern "C" void TGetIthFontRun(TH t, int32 n, FontId *font, DColor *colour, int32 *start, int32 *end) {
    if (!t) return;
    const TextRec *r = *t;
    const int32 len = TTextLen(t);
    TextRun run = r->style;
    int32 s = 0, e = len;
    if (r->runCount > 0) {
        n = std::clamp(n, 0, r->runCount - 1);
        run = r->runs[n];
        s = run.start;
        e = n + 1 < r->runCount ? r->runs[n + 1].start : len;
    }
    if (font) *font = run.font;
    if (colour) *colour = run.colour;
    if (start) *start = s;
    if (end) *end = e;
}

extern "C" void TCopy(TH src, TH clip) {
    if (!src || !clip) return;
    ReleaseRuns(clip);
    TReplaceTextOnly(clip, "", 0);
    (*clip)->selStart = (*clip)->selEnd = 0;
    (*clip)->style.font = MergeFont((*clip)->style.font, (*src)->style.font, kFontModAll, 0);
    (*clip)->style.colour = (*src)->style.colour;
    TXMarkChange(clip, -1, 0, 0);
    if ((*src)->mode & kTextPassword) return;
    int32 b, e;
    PinnedSelection(src, &b, &e);
    e = std::max(b, e);
    if (TReplaceTextOnly(clip, reinterpret_cast<const char *>(Bytes(src)) + b, e - b) != mgNoErr) return;
    const int32 n = (*src)->runCount;
    if (n > 0 && Reserve(clip, n)) {
        for (int32 i = 0; i < n; i++) {
            TextRun run = (*src)->runs[i];
            (*clip)->runs[i] = TextRun{std::max(run.start - b, 0), TFontAddRef(run.font), run.colour};
        }
        (*clip)->runCount = n;
    }
    (*clip)->selStart = (*clip)->selEnd = e - b;
    TXMarkChange(clip, -1, 0, 0);
    TXNormalizeRuns(clip);
    TXTakeTypingStyle(clip);
    if ((*src)->mode & kTextHex) ClipToHex(clip);
}

extern "C" MgErr TPaste(TH clip, TH dest, int32 redraw) {
    if (!dest) return mgErrArg;
    std::string bytes;
    bool hexPending = false;
    if (clip) {
        bytes.assign(reinterpret_cast<const char *>(Bytes(clip)), size_t(TTextLen(clip)));
        if ((*dest)->mode & kTextHex) {
            std::string packed;
            if (!PackHexDigits(bytes, &packed, &hexPending)) {
                WBeep();
                return mgErrArg;
            }
            bytes = std::move(packed);
        }
    }
    // Room for the text after the paste is made while the selection is still
    // there, so that a paste that cannot fit leaves dest as it was.
    const int32 n = int32(bytes.size());
    {
        int32 b, e;
        PinnedSelection(dest, &b, &e);
        const int32 len = TTextLen(dest);
        const int64 after = int64(len) - (std::max(b, e) - b) + n;
        if (after > kTextMaxBytes) return mgErrMemFull;
        if (after > len && AZSetHandleSize(TextHandle(dest), int32(sizeof(int32) + after)) != mgNoErr)
            return mgErrMemFull;
    }
    RemoveSelection(dest, n > 0);
    TXForgetGoal(dest);
    (*dest)->state &= ~kTextStateWordDrag;
    MgErr err = mgNoErr;
    if (clip && ((*dest)->mode & kTextHex)) {
        if ((err = TXInsert(dest, bytes.data(), n, 0)) == mgNoErr && hexPending)
            (*dest)->state |= kTextStateHexPending;
        else
            (*dest)->state &= ~kTextStateHexPending;
    } else if (clip && n > 0) {
        const int32 a = (*dest)->selStart;
        if ((err = TXInsert(dest, bytes.data(), n, 0)) == mgNoErr) {
            const int32 clipRuns = (*clip)->runCount;
            const TextRun clipStyle = clipRuns == 1 ? (*clip)->runs[0] : (*clip)->style;
            if (clipRuns > 1 || !TXSameStyle(clipStyle, (*dest)->style)) {
                TXNormalizeRuns(dest);
                const int32 k = std::max(clipRuns, 1);
                int32 first, last;
                if (TXSplitRuns(dest, a, a + n, k, &first, &last) == mgNoErr) {
                    for (int32 i = 0; i < k; i++) {
                        TextRun run = clipRuns > 0 ? (*clip)->runs[i] : (*clip)->style;
                        if (clipRuns == 0) run.start = 0;
                        (*dest)->runs[last - k + 1 + i] = TextRun{a + run.start, TFontAddRef(run.font), run.colour};
                    }
                }
            }
        }
    }
    TXNormalizeRuns(dest);
    TXTakeTypingStyle(dest);
    TScrollToOffset(dest, (*dest)->selStart, 0);
    if (redraw && (*dest)->lines.get()) TXRedraw(dest);
    if ((*dest)->state & kTextStateActive) {
        Recalc(dest);
        if (TXBlinkingText() == dest) TXRestartBlink(kTextBlinkRestart);
    }
    return err;
}

// ---- The system's clipboard ----

extern "C" MgErr TXClipToSystem(TH clip) {
    if (!clip) return mgErrArg;
    return TSetClipboard(TGetText(clip));
}

extern "C" MgErr TXClipFromSystem(TH clip) {
    if (!clip) return mgErrArg;
    UHandle h = AZNewHandle(int32(sizeof(int32)));
    if (!h) return mgErrMemFull;
    reinterpret_cast<LStr *>(*h)->cnt = 0;
    MgErr err = TGetClipboard(h);
    if (!err) {
        const LStr *s = reinterpret_cast<const LStr *>(*h);
        err = TReplaceText(clip, reinterpret_cast<const char *>(s->str), s->cnt);
        if (!err) TSelectText(clip, s->cnt, s->cnt);
    }
    AZDisposeHandle(h);
    return err;
}
