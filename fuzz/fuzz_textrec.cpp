// Fuzz target for text records: stored records from the input loaded through
// TLoad with a fixed font table, laid out in every kind, justification and
// display on fixed font metrics of the target's own (no server), asked for
// offsets and points at arbitrary places, scrolled and edited, given keys
// (moves with and without Shift, deletion, typing, hexadecimal entry) and
// clicks and drags, with the record's invariants checked after each step,
// every relayout after an edit compared with a full layout and every state
// after a key or a drag drawn into the recording drawable; then disposed.
//
// Input: byte 0 options (bit 0 the conversion check, bit 1 a shared text),
// bytes 1-2 the stored record's length n (big-endian), n bytes of the record
// ('TRec' 100), then the script: groups of five bytes, each a probe, a
// scroll, an edit, a key or a click.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "windows/fontstash.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/keys.h"
#include "windows/textkeys.h"
#include "windows/textrec.h"
#include "windows/textruns.h"

namespace {

using rsrcimage::Bytes;
using rsrcimage::Put16;
using rsrcimage::Put32;

// A resource file image holding the stored record as 'TRec' 100 and the font
// table as 'FTAB' 128.
UHandle Image(const Bytes &record, const Bytes &table) {
    return rsrcimage::BuildRsrcImage({{{kTextRecType, 100}, record}, {{kFontTableType, kFontTableId}, table}});
}

void Fail(const char *what) {
    fprintf(stderr, "text record invariant broken: %s\n", what);
    abort();
}

// The record's runs, selection and line table are consistent.
void Check(TH t) {
    const TextRec &r = **t;
    int32 len = TTextLen(t);
    if (len < 0) Fail("text length");
    if (r.runCount < 0) Fail("run count");
    if (DSGetHandleSize(reinterpret_cast<UHandle>(t)) < kTextRecHead + r.runCount * int32(sizeof(TextRun)))
        Fail("record shorter than its runs");
    for (int32 i = 0; i < r.runCount; ++i) {
        if (i == 0 && r.runs[i].start != 0) Fail("first run not at 0");
        if (i > 0 && r.runs[i].start <= r.runs[i - 1].start) Fail("run starts not increasing");
        if (r.runs[i].start >= len) Fail("run past the text");
        if (!TFontValid(r.runs[i].font)) Fail("run font");
    }
    if (!TFontValid(r.style.font)) Fail("typing font");
    if (r.selStart < 0 || r.selStart > r.selEnd || r.selEnd > len) Fail("selection");
    TextLinesHandle l = TLinesOf(t);
    if (!l || (r.state & kTextStateHidden)) return;
    const TextLinesHeader &h = (*l)->h;
    if (h.flags & kTextLinesStale) return;
    if (h.count < 1) Fail("no lines");
    if (AZGetHandleSize(reinterpret_cast<UHandle>(l)) < int32(sizeof(TextLinesHeader)) + h.count * int32(sizeof(TextLine)))
        Fail("line table shorter than its count");
    for (int32 i = 0; i < h.count; ++i) {
        const TextLine &e = (*l)->line[i];
        if (e.start < 0 || e.start > len) Fail("line start outside the text");
        if (i > 0 && e.start <= (*l)->line[i - 1].start) Fail("line starts not increasing");
        if (e.height < 0 || e.width < 0 || e.trimmedWidth < 0 || e.trimmedWidth > e.width) Fail("line metrics");
    }
}

// After an edit the table equals a full layout of the same record.
void CheckRelayout(TH t) {
    // A scroll may leave the destination where no layout puts it: only a
    // relayout that ran is compared for it.
    TextLinesHandle before = TLinesOf(t);
    bool relaid = !before || ((*before)->h.flags & kTextLinesStale);
    Recalc(t);
    Check(t);
    TextLinesHandle have = TLinesOf(t);
    if (!have || ((**t).state & kTextStateHidden)) return;
    TH full = TDuplicate(t, nullptr);
    if (!full) return;
    Recalc(full);
    TextLinesHandle want = TLinesOf(full);
    if (!want || (*want)->h.count != (*have)->h.count) Fail("relayout line count");
    // With runs a line's height follows the selection (the typing font counts
    // on the line that holds it), which moves without a relayout: only the
    // starts and widths must agree then.
    bool styled = (**t).runCount > 0;
    for (int32 i = 0; i < (*have)->h.count; ++i) {
        const TextLine &a = (*have)->line[i], &b = (*want)->line[i];
        if (a.start != b.start || a.width != b.width || a.trimmedWidth != b.trimmedWidth) Fail("relayout lines");
        if (!styled && (a.ascent != b.ascent || a.height != b.height)) Fail("relayout line heights");
    }
    // The wrapping kinds lay out again only about the edit: their
    // destination must come out as a full layout's.
    int32 kind = TKind((**t).mode);
    if ((kind == kTextKindCharWrap || kind == kTextKindWordWrap) && relaid && !styled &&
        !DEqualRect32(&(**full).dest, &(**t).dest))
        Fail("relayout destination");
    TDispose(full);
}

// After an edit the runs are normal: no two neighbours of one style.
void CheckNormal(TH t) {
    const TextRec &r = **t;
    for (int32 i = 1; i < r.runCount; ++i)
        if (TXSameStyle(r.runs[i - 1], r.runs[i])) Fail("neighbouring runs of one style");
    if (TTextLen(t) == 0 && r.runCount) Fail("runs on an empty text");
}

// Draws the record into the recording drawable and forgets the calls.
void Draw(TH t) {
    TDraw(t);
    RecordDrawClear();
}

// A clip record of text in the application font.
TH Clip(const char *text, int32 len) {
    Rect view{0, 0, 20, 200};
    return TNew(&view, kTextKindLineEnds, text, len, 0, 0, kDColorNone);
}

// The font table: map numbers 0-2 the three fonts, 3 an empty slot.
Bytes FontTable() {
    Bytes table;
    Put32(table, 0);
    Put16(table, 0);
    Put16(table, 4);
    int32 nameAt = 8 + 12 * 4;
    Bytes names;
    for (int32 i = 0; i < 4; ++i) {
        const char *name = i < 3 ? kFuzzFixedFonts[i].name : nullptr;
        Put32(table, name ? nameAt + int32(names.size()) : 0);
        Put16(table, i < 3 ? kFuzzFixedFonts[i].size : 0);
        Put16(table, 0);
        Put16(table, 0);
        Put16(table, 0);
        if (name) {
            names.push_back(uint8(strlen(name)));
            names.insert(names.end(), name, name + strlen(name));
        }
    }
    table.insert(table.end(), names.begin(), names.end());
    return table;
}

struct Script {
    const uint8_t *p;
    size_t n;
    size_t at = 0;
    bool More() const { return at + 5 <= n; }
    const uint8_t *Next() {
        const uint8_t *g = p + at;
        at += 5;
        return g;
    }
};

int16 I16(const uint8_t *b) { return int16(uint16(b[0] << 8 | b[1])); }

// One step of the script on the record.
void Step(TH t, const uint8_t *g) {
    int32 len = TTextLen(t);
    // Pastes of the record's own text double it: past a few thousand bytes
    // (or runs) steps that add are skipped, so that one input stays short.
    bool full = len > 4000 || (**t).runCount > 200;
    const int32 op = g[0] % 10;
    if (full && (op == 3 || op == 5 || op == 6 || op == 8)) return;
    switch (op) {
    case 0: {  // the offset under a point, and the point of that offset
        Point pt{I16(g + 1), I16(g + 3)};
        int32 off = TXGetOffset(t, &pt, g[0] & 0x7);
        if (off < 0 || off > len) Fail("offset outside the text");
        int32 line = -1;
        TXGetPoint(t, off, g[0] & 0x40, &line);
        if (TLinesOf(t) && line >= (*TLinesOf(t))->h.count) Fail("point's line");
        break;
    }
    case 1: {  // the point of an offset anywhere
        int32 line = -1;
        TXGetPoint(t, I16(g + 1), g[3] & 1, &line);
        TXPrevNextChar(t, I16(g + 3), (g[0] & 0x40) ? 1 : -1);
        break;
    }
    case 2: {  // scrolling
        int32 part = 2 + g[1] % 8;
        if (g[2] & 1) part = int32(0x80000000u | ((g[2] & 2) ? 0x40000000u : 0u)) + (I16(g + 3) & 0x7fff);
        DoTScroll(t, part, 0);
        TScrollToOffset(t, I16(g + 3), 0);
        TScrollLineTo(t, g[4], 1 + g[1] % 3, 0);
        int32 top;
        TGetTopLine(t, &top);
        Point pt{I16(g + 1), I16(g + 3)};
        ScrollToPoint(t, &pt);
        break;
    }
    case 3: {  // typing a few bytes at a caret or over a selection
        int32 at = len ? int32(uint16(I16(g + 3))) % (len + 1) : 0;
        TSelectText(t, at, at + (g[0] & 0x40 ? g[1] % 4 : 0));
        TInsert(t, reinterpret_cast<const char *>(g + 1), 1 + g[2] % 3);
        CheckNormal(t);
        CheckRelayout(t);
        break;
    }
    case 4: {  // deleting a selection, now and then into a clip record
        int32 at = len ? int32(uint16(I16(g + 3))) % (len + 1) : 0;
        TSelectText(t, at, at + g[1] % 8);
        TH clip = (g[0] & 0x40) ? Clip("", 0) : nullptr;
        TCut(t, clip, 0);
        if (clip) TDispose(clip);
        CheckNormal(t);
        CheckRelayout(t);
        break;
    }
    case 5: {  // a style or colour change of a selection
        int32 at = len ? int32(uint16(I16(g + 3))) % (len + 1) : 0;
        TSelectText(t, at, at + g[1] % 16);
        if (g[0] & 0x40) {
            DColor colour = g[2] & 3;
            TSetColors(t, &colour, nullptr, 0);
        } else {
            // Whole fonts only: the fixed fonts cannot be derived into others.
            TSetFont(t, g[2] % 3, kFontModAll, 0);
        }
        CheckNormal(t);
        CheckRelayout(t);
        break;
    }
    case 6: {  // pasting text (hexadecimal digits into a hexadecimal display), or a copy of the record's own
        int32 at = len ? int32(uint16(I16(g + 3))) % (len + 1) : 0;
        TH clip = nullptr;
        if (g[0] & 0x40) {
            clip = Clip("", 0);
            TSelectText(t, at / 2, at);
            if (clip) TCopy(t, clip);
        } else {
            static const char *texts[] = {"4 1 a", "0aff", "zz", "12\n34 ", "A"};
            const char *text = texts[g[1] % 5];
            clip = Clip(text, int32(strlen(text)));
        }
        TSelectText(t, at, at + g[2] % 3);
        if (clip) {
            TPaste(clip, t, 0);
            TDispose(clip);
        }
        CheckNormal(t);
        CheckRelayout(t);
        break;
    }
    case 8: {  // a key, with Shift now and then; hexadecimal digits often
        static const int32 vkeys[] = {vkClear, vkUp,     vkDown,      vkLeft,      vkRight,  vkDelete, vkHome,
                                      vkEnd,   vkPageUp, vkPageDown,  vkAscii,     vkAscii,  vkAscii,  vk2ByteChar,
                                      vk4ByteChar, vkEnter};
        static const char digits[] = "0123456789abcdefAFg-";
        int32 vkey = vkeys[g[1] % 16];
        int32 ch = g[2] | g[3] << 8;
        if (g[4] & 1) ch = uint8(digits[(g[4] >> 1) % 20]);
        else if (g[4] & 2) ch = (g[4] & 4) ? 8 : 127;
        if (g[4] & 0x80) TActivate(t, 0);
        TKey(t, vkey, ch, (g[0] & 0x40) ? uint32(kWModShift) : 0u, g[0] & 0x80);
        CheckNormal(t);
        CheckRelayout(t);
        Draw(t);
        break;
    }
    case 9: {  // a click (double, Shift, everything) and a drag to a second point
        // Inside the record mostly, and selectable: the bars track through
        // the display's tracking loop, which is not here.
        if (!((**t).mode & kTextEditMask)) TSetMode(t, (**t).mode | kTextEditBlink, 0);
        Rect outer;
        TGetRect(t, &outer, nullptr);
        int32 height = std::max(1, outer.bottom - outer.top + 4), width = std::max(1, outer.right - outer.left + 4);
        Point press{int16(outer.top - 2 + I16(g + 1) % height), int16(outer.left - 2 + g[3] * 7 % width)};
        if (TIdle(t, &press) == kTIdleVScroll || TIdle(t, &press) == kTIdleHScroll) break;
        static const int32 flags[] = {0, kTTrackExtend, kTTrackWords, kTTrackAll};
        if (TTrackSetup(t, &press, flags[g[4] % 4]) == kTTrackContinue) {
            WEvent ev{};
            ev.what = weMouseMove;
            ev.where = WEventPointWord(int16(press.v + int8_t(g[4])), int16(press.h + int8_t(g[0]) * 4));
            TTrackOneEvent(t, nullptr, &ev);
            ev.what = weMouseUp;
            TTrackOneEvent(t, nullptr, &ev);
        }
        Check(t);
        Draw(t);
        break;
    }
    default: {  // the selection, and a whole new text now and then
        TSelectText(t, I16(g + 1), I16(g + 3));
        if ((g[0] & 0xc0) == 0xc0) TReplaceText(t, reinterpret_cast<const char *>(g + 1), 4);
        Check(t);
        break;
    }
    }
    Check(t);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzMakeFixedFonts();
    TXInstallEditServices();
    RecordDrawBegin(0);
    gMGSystemSizeSettings.vScrollWidth = 16;
    gMGSystemSizeSettings.hScrollHeight = 15;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    uint8_t options = data[0];
    size_t n = size_t(data[1]) << 8 | data[2];
    if (n > size - 3) n = size - 3;
    UHandle image = Image(Bytes(data + 3, data + 3 + n), FontTable());
    if (!image) return 0;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &file, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return 0;
    }
    LStrHandle shared = nullptr;
    if (options & 2) {
        shared = reinterpret_cast<LStrHandle>(AZNewHandle(4 + 8));
        (*shared)->cnt = 8;
        memcpy((*shared)->str, "shared\n!", 8);
    }
    TH t = reinterpret_cast<TH>(1);
    MgErr err = TLoad(file, shared, 100, &t, options & 1);
    if (err) {
        if (t) Fail("a failed load left a record");
    } else {
        Check(t);
        // The edits keep runs normal; stored runs are made so first.
        TXNormalizeRuns(t);
        Check(t);
        CheckNormal(t);
        Script script{data + 3 + n, size - 3 - n};
        static const int32 variants[] = {0, 0x10, 0x20, 0x20000, 0x40000, 0x40020, 0x1014, 0x3000};
        int32 base = (**t).mode & ~int32(0x6303f);
        for (int32 kind = 0; kind <= 4; ++kind)
            for (int32 v : variants) {
                TSetMode(t, base | kind | v, 0);
                Recalc(t);
                Check(t);
                if (script.More()) Step(t, script.Next());
            }
        while (script.More()) Step(t, script.Next());
        TDispose(t);
    }
    if (shared) AZDisposeHandle(reinterpret_cast<UHandle>(shared));
    RCloseFile(file);
    TDisposeFontMap();
    return 0;
}
