// The state panel in datalog retrieval: the record-number box with its keys
// and arrows, the buttons that show, mark and leave, and the shown
// record's date and time beside the range of record numbers.
#include <cstdio>
#include <cstring>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/textentry.h"
#include "objects/bounds.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "platform/qbtime.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/datalogmodes.h"
#include "shell/datalog.h"
#include "shell/statepnl_internal.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"
#include "windows/keys.h"
#include "windows/textedit.h"
#include "windows/textkeys.h"
#include "windows/textrec.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

// Runs the record-number box and the buttons beside it while a VI is in datalog retrieval. Clicks
// arrive through RetrievalClick and keys through RetrieveBoxKey; both change the box's text and
// hand the typed number to RetrieveRun when a record is to be shown. The VI's retrieve record
// holds the shared state: the box, the edited flag, the deletion marks and the shown record's
// time. SetupRetrieveText has to make the box before the other functions can work on it, and
// RemoveRetrieveText ends its life. Positions follow from the state panel's rectangle at each use,
// so the box is put in place again before it is drawn or clicked.
static const char kDBSource[] = "statepnl";

namespace {

using namespace statepnl;

// Items of the retrieval texts: the box's first text and the range.
constexpr int32 kBoxTextItem = 8, kRangeItem = 9;
// The box's text mode: one line, selectable, editable.
constexpr int32 kBoxTextMode = 0x410;
// The picture whose cell holds the two arrows (row 24's).
constexpr int32 kArrowsPicture = 25;
constexpr DColor kBlack = 0x000000, kWhite = 0xFFFFFF, kTextBackground = 0xEEEEEE;

// The typed record shown on the panel, and the typed record number when it
// names a record.
void ShowTypedRecord(UHandle vi) { RetrieveRun(vi); }

bool TypedRecord(UHandle vi, int32 *n) { return GetRunNum(vi, n) != 0; }

// RetrieveBoxKey sets the flag for keys that can change the number; Enter and the show button
// clear it just before the typed record is shown. Without a retrieve record nothing happens.
void SetEdited(UHandle vi, bool edited) {
    if (VIRetrieveRecord *r = RetrieveRec(vi)) r->edited = edited ? 1 : 0;
}

// The box's text as bytes.
int32 BoxText(TH t, char *out, int32 room) {
    // The copy is cut at room bytes and gets no terminating zero, so callers must go by the
    // returned length. A missing box or missing text counts as length 0.
    LStrHandle text = t ? TGetText(t) : nullptr;
    if (!text || !*text) return 0;
    const int32 n = std::min((*text)->cnt, room);
    memcpy(out, (*text)->str, size_t(n));
    return n;
}

// The end is simply the largest int32, which spares asking for the text's length.
void SelectAll(TH t) { TSelectText(t, 0, 0x7FFFFFFF); }

// Keeps the box at its place in the state panel sp, which moves with the
// window's origin when the panel scrolls.
void PlaceBox(TH t, const Rect &sp) {
    if (!t) return;
    Rect outer{}, dest{};
    TGetRect(t, &outer, &dest);
    const Rect want = RetrieveBoxRect(sp);
    if (!DEqualRect(&outer, &want)) TSetRect(t, &want);
}

// The range text: " [0..%ld]" with the last record number.
std::string RangeText(UHandle vi) {
    // AppIndString yields a Pascal string: the length is in byte 0 and the text starts at byte 1.
    // With 5 records the default text becomes " [0..4]", as record numbers start at 0.
    uint8 format[256];
    AppIndString(kDatalogRetrieveStringsID, kRangeItem, " [0..%ld]", format);
    std::string text(reinterpret_cast<const char *>(format + 1), format[0]);
    const size_t at = text.find("%ld");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(RecordCount(vi) - 1));
    return text;
}

int32 TextWidth(const std::string &text) {
    int16 size[2] = {0, 0};
    TTextSize(text.data(), int32(text.size()), RetrieveFont(), size);
    return size[1];
}

// The button in the third place depends on the typed number: it restores a record already marked
// and marks one that is not. Call this after each change of the number, or the button shows the
// wrong action.
void RedrawPlace2(ObjHeap heap, UHandle vi) {
    int32 n = 0;
    UpdateVIStateButton(vi, TypedRecordMarked(vi, &n) ? kRowRestoreRecord : kRowDeleteRecord, kStateLookNormal);
    (void)heap;
}

// The cell part and the place of an arrow (relative to the panel's corner).
void ArrowRects(int32 up, const Point &origin, Rect *source, Rect *dest) {
    *dest = RetrieveArrowRect(up);
    const Rect place = StatePositionRect(3);
    // Cells lie 21 apart across and 19 down, ten to a column. Picture 25 is therefore in column 2,
    // row 5, with its corner at left 42, top 95. An arrow starting 8 right of the place's corner
    // has its source at left 50.
    const int16 cellLeft = int16((kArrowsPicture / 10) * 21), cellTop = int16((kArrowsPicture % 10) * 19);
    *source = Rect{int16(cellTop + dest->top - place.top), int16(cellLeft + dest->left - place.left),
                   int16(cellTop + dest->bottom - place.top), int16(cellLeft + dest->right - place.left)};
    // The move to the panel's origin comes last because the source above is worked out from the
    // unmoved dest.
    DOffsetRect(dest, origin.h, origin.v);
}

}  // namespace

// ---- Shared with the button part ----

namespace statepnl {

// The result points into the handle's block, so it is good only until that block moves or is
// resized. Fetch it again after calls that might do so, as StepRetrieveNumber does.
VIRetrieveRecord *RetrieveRec(UHandle vi) {
    UHandle h = vi ? VIRec(vi)->retrieveRec.get() : nullptr;
    return h && *h ? reinterpret_cast<VIRetrieveRecord *>(*h) : nullptr;
}

VIDatalogRecord *DatalogRec(UHandle vi) {
    UHandle h = vi ? VIRec(vi)->datalogRec.get() : nullptr;
    return h && *h ? reinterpret_cast<VIDatalogRecord *>(*h) : nullptr;
}

int32 RecordCount(UHandle vi) {
    const VIDatalogRecord *log = DatalogRec(vi);
    return log ? int32(log->recordCount) : 0;
}

bool TypedRecordMarked(UHandle vi, int32 *n) {
    // Read without GetRunNum, which writes into an empty box: drawing
    // changes nothing.
    if (!RetrieveTextNumber(vi, n) || *n < 0 || *n >= RecordCount(vi)) return false;
    const VIRetrieveRecord *r = RetrieveRec(vi);
    UHandle marks = r ? r->deleteMarks.get() : nullptr;
    // The marks hold one byte per record, nonzero when marked. A missing or shorter block means
    // the record is unmarked, so the size test must come before the byte is read.
    return marks && *n < AZGetHandleSize(marks) && (*marks)[*n] != 0;
}

void DrawRetrieveInfo(ObjHeap heap, const Rect &sp) {
    UHandle vi = VIOf(heap);
    TH t = RetrieveText(vi);
    const Rect box = RetrieveBoxRect(sp);
    // The frame lies one pixel outside the box, so painting the box white below leaves it whole.
    const Rect frame{int16(box.top - 1), int16(box.left - 1), int16(box.bottom + 1), int16(box.right + 1)};
    DSelectNormPen(kBlack, kBlack);
    DFrameRect(&frame);
    PlaceBox(t, sp);
    if (t) {
        PaintRect(box, kWhite);
        TDraw(t);
    }
    Rect area{};
    CalcRetDateTimeBounds(vi, &sp, &area);
    const DColorBlock colours{kBlack, kTextBackground, kBlack, kWhite};
    const std::string range = RangeText(vi);
    const int32 w = TextWidth(range);
    // The range text is set against the left edge of the date and time area, so that it ends where
    // the date begins. The 18 is added to the measured width as room around the text.
    const Rect rangeRect{area.top, int16(area.left - (w + 18)), area.bottom, area.left};
    TBox(&rangeRect, 0, range.data(), int32(range.size()), RetrieveFont(), &colours);
    const VIRetrieveRecord *r = RetrieveRec(vi);
    // Zero seconds means that no record's time is shown; StepRetrieveNumber sets it when the
    // number moves away from the shown record. The box and range are still drawn.
    if (!r || r->shownSeconds == 0u) return;
    char buf[kTimeTextSize + 8];
    // Both texts are made in the same buffer, so the date is copied into its own string before the
    // time overwrites it.
    const std::string date = DateCStringBuf(uint32(r->shownSeconds), 3, buf);
    const LongTimeRec stamp{uint32(r->shownSeconds), uint16(uint32(r->shownMillis))};
    const std::string time = LongTimeCStringBuf(&stamp, buf);
    const int32 dw = TextWidth(date);
    const Rect dateRect{area.top, area.left, area.bottom, int16(area.left + dw)};
    TBox(&dateRect, 0, date.data(), int32(date.size()), RetrieveFont(), &colours);
    const int16 left = int16(area.left + dw + 6);
    const Rect timeRect{area.top, left, area.bottom, int16(left + TextWidth(time))};
    TBox(&timeRect, 0, time.data(), int32(time.size()), RetrieveFont(), &colours);
}

// The box is tried first, then the button places in order; the first place that holds the point
// and has a picture takes the click, and the rest are not looked at. A button acts only when
// TrackStateButton returns nonzero.
void RetrievalClick(ObjHeap heap, UHandle vi, const Rect &sp, Point pt, int32 modifiers) {
    if (!RetrieveRec(vi)) {
        DBAssert(kDBSource, __LINE__, "a retrieve record in retrieval");
        return;
    }
    PlaceBox(RetrieveText(vi), sp);
    if (TH t = RetrieveText(vi); t && TIdle(t, &pt) != kTIdleOutside) {
        // Typing in a panel text object is ended before the box takes the click, since
        // RetrieveBoxKey leaves keys alone while such an object is installed.
        if (InstalledTextObj(heap)) EmptyText(heap);
        Point at = pt;
        TTrack(t, &at, (modifiers & kWModShift) ? kTTrackExtend : 0);
        return;
    }
    const Point origin = Origin(sp);
    for (int32 position = 0; position < kStatePositions; position++) {
        Rect place = StatePositionRect(position);
        DOffsetRect(&place, origin.h, origin.v);
        const int32 row = GetStateButton(heap, position);
        if (!DPtInRect(&pt, &place) || !RowHasPicture(row)) continue;
        switch (position) {
            case 0:
                if (TrackStateButton(origin, kRowShowRecord, true, nullptr, heap)) {
                    WClipSave save{};
                    WSetClipRect(&sp, &save);
                    // The reset comes before the record is shown, so a blank box already holds its
                    // first text when the number is read.
                    ResetRetrieveText(heap);
                    if (TH t = RetrieveText(vi)) TDraw(t);
                    WRestoreClip(&save);
                    SetEdited(vi, false);
                    ShowTypedRecord(vi);
                }
                break;
            case 1:
                if (TrackStateButton(origin, kRowCommitAndExit, true, nullptr, heap)) ClearVIRetrieve(vi);
                break;
            case 2:
                // The row found in this place is tracked rather than a fixed one, because it is
                // either the delete or the restore button. Either way the action is the same: the
                // typed record's mark is flipped.
                if (TrackStateButton(origin, row, true, nullptr, heap)) {
                    int32 n = 0;
                    if (TypedRecord(vi, &n)) {
                        UHandle marks = RetrieveRec(vi)->deleteMarks.get();
                        if (marks && n < AZGetHandleSize(marks)) (*marks)[n] = (*marks)[n] ? 0 : 1;
                        ShowTypedRecord(vi);
                    }
                }
                break;
            case 3:
                TrackRetrieveArrows(&sp, pt, heap);
                ShowTypedRecord(vi);
                break;
            default: break;
        }
        return;
    }
}

}  // namespace statepnl

// ---- Places ----

Rect RetrieveBoxRect(const Rect &sp) {
    // The box is 32 wide and 15 high. In a panel with its corner at 0, 0 it runs from left 96 to
    // 128 and from top 4 to 19.
    const int16 left = int16(sp.left + 96);
    return Rect{int16(sp.top + 4), left, int16(sp.top + 19), int16(left + 32)};
}

Rect RetrieveArrowsRect(void) {
    const Rect place = StatePositionRect(3);
    return Rect{place.top, int16(place.left + 7), place.bottom, int16(place.left + 19)};
}

// Splits the arrows' box in two, less a one-pixel margin. For a box from top 0 to bottom 19 the
// split is 19 - 9 = 10, giving the up arrow rows 1 to 9 and the down arrow rows 10 to 17.
// TrackRetrieveArrows uses the same split to choose the direction, so change both together.
Rect RetrieveArrowRect(int32 up) {
    const Rect box = RetrieveArrowsRect();
    const int16 split = int16(box.bottom - (box.bottom - box.top) / 2);
    return up ? Rect{int16(box.top + 1), int16(box.left + 1), split, int16(box.right - 1)}
              : Rect{split, int16(box.left + 1), int16(box.bottom - 1), int16(box.right - 1)};
}

// The area starts after room for the range text and reaches the panel's right edge. The width
// measured is that of the unfilled format with the last number added behind it, so it is more than
// the filled-in text needs. DrawRetrieveInfo and the invalidations share this result, which keeps
// the redrawn area equal to the drawn one.
extern "C" void CalcRetDateTimeBounds(UHandle vi, const Rect *sp, Rect *out) {
    if (!sp || !out) return;
    const Rect box = RetrieveBoxRect(*sp);
    uint8 stored[256];
    AppIndString(kDatalogRetrieveStringsID, kRangeItem, " [0..%ld]", stored);
    const std::string widest =
        std::string(reinterpret_cast<const char *>(stored + 1), stored[0]) + std::to_string(RecordCount(vi) - 1);
    *out = Rect{box.top, int16(box.right + 5 + TextWidth(widest) + 6), box.bottom, sp->right};
}

// ---- The box ----

extern "C" TH RetrieveText(UHandle vi) {
    const VIRetrieveRecord *r = RetrieveRec(vi);
    return r ? reinterpret_cast<TH>(HandleSlot::SlotValueToHandle(uint32(r->textID))) : nullptr;
}

// Makes the box on the first call and reuses it later, selecting all its text each time. With a
// null window it stops there, leaving the box inactive until SetRunNum or ResetRetrieveText
// activates it.
extern "C" void SetupRetrieveText(WindHandle window, UHandle vi) {
    if (!RetrieveRec(vi)) {
        DBAssert(kDBSource, __LINE__, "a retrieve record for the record-number box");
        return;
    }
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    TH t = RetrieveText(vi);
    if (!t) {
        Rect sp{};
        // Without a state panel a nominal rectangle serves to create the box; PlaceBox moves it to
        // its real place before it is drawn.
        if (!PanelRect(heap, &sp)) sp = Rect{0, 0, 22, 400};
        const Rect box = RetrieveBoxRect(sp);
        uint8 first[256];
        AppIndString(kDatalogRetrieveStringsID, kBoxTextItem, "0", first);
        t = TNew(&box, kBoxTextMode, reinterpret_cast<const char *>(first + 1), first[0], RetrieveFont(), kBlack,
                 kWhite);
        if (!t) return;
        RetrieveRec(vi)->textID = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(t));
    }
    SelectAll(t);
    if (!window) return;
    WPortSave save{};
    WSetup(window, &save);
    TActivate(t, 0);
    WRestore(&save);
}

extern "C" void RemoveRetrieveText(UHandle vi) {
    VIRetrieveRecord *r = RetrieveRec(vi);
    TH t = RetrieveText(vi);
    if (!t) return;
    // The record lets go of the box before it is disposed of, so RetrieveText cannot return it
    // while it is being taken down. The record exists here, since the box was found through it.
    r->textID = 0u;
    TDeactivate(t, 0);
    TDispose(t);
}

// Leaves the box active with its whole text selected, so the next digit typed replaces the number.
// A blank box first gets its first text, "0" by default. Nothing is drawn by an explicit call
// here; callers follow with TDraw.
extern "C" void ResetRetrieveText(ObjHeap heap) {
    UHandle vi = VIOf(heap);
    TH t = RetrieveText(vi);
    if (!t) {
        DBAssert(kDBSource, __LINE__, "a record-number box in retrieval");
        return;
    }
    TDeactivate(t, 0);
    if (TIsBlank(t)) {
        uint8 first[256];
        AppIndString(kDatalogRetrieveStringsID, kBoxTextItem, "0", first);
        TReplaceText(t, reinterpret_cast<const char *>(first + 1), first[0]);
    }
    SelectAll(t);
    TActivate(t, 0);
}

// Accepts an optional minus and then digits only; an empty box, a lone minus or any other
// character gives 0 and leaves *n unset. The number is not compared with the record count, which
// is left to callers.
extern "C" int32 RetrieveTextNumber(UHandle vi, int32 *n) {
    char text[64];
    const int32 len = BoxText(RetrieveText(vi), text, int32(sizeof text));
    int32 i = 0;
    const bool negative = len > 0 && text[0] == '-';
    if (negative) i = 1;
    if (i >= len) return 0;
    int64 value = 0;
    for (; i < len; i++) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // Stopping early keeps the 64-bit value from overflowing on long input. 2147483648 passes
        // here because it is valid after a minus; the test after the loop rejects it when
        // positive.
        if (value > int64(INT32_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    *n = int32(value);
    return 1;
}

extern "C" void SetRunNum(UHandle vi, int32 n) {
    TH t = RetrieveText(vi);
    if (!t) {
        DBAssert(kDBSource, __LINE__, "a record-number box in retrieval");
        return;
    }
    const int32 count = RecordCount(vi);
    // The upper limit is applied first, so an empty log, where count - 1 is -1, still ends at 0.
    if (n > count - 1) n = count - 1;
    if (n < 0) n = 0;
    const std::string text = std::to_string(n);
    TReplaceText(t, text.data(), int32(text.size()));
    SelectAll(t);
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    // Without a window (a panel not shown) the box only holds the text, as
    // SetupRetrieveText leaves it.
    DrawPort port(heap);
    if (!port) return;
    PlaceBox(t, port.panel());
    TActivate(t, 0);
    DSelectNormPen(kBlack, kBlack);
    TDraw(t);
    DrawVIStateButton(Origin(port.panel()), kRowEnterText, kStateLookNormal, heap);
}

extern "C" void StepRetrieveNumber(ObjHeap heap, int32 up) {
    UHandle vi = VIOf(heap);
    VIRetrieveRecord *r = RetrieveRec(vi);
    if (!r) {
        DBAssert(kDBSource, __LINE__, "a retrieve record in retrieval");
        return;
    }
    EmptyText(heap);
    // EmptyText may run other code, so the record is looked up again instead of trusting the
    // earlier pointer.
    r = RetrieveRec(vi);
    // The shown time belongs to the record being left, so it is cleared and its area invalidated.
    // Later steps find zero and skip this until a time is set again.
    if (r->shownSeconds != 0u) {
        r->shownSeconds = 0u;
        r->shownMillis = 0u;
        Rect sp{}, area{};
        if (WindHandle window = PanelWind(heap); window && PanelRect(heap, &sp)) {
            CalcRetDateTimeBounds(vi, &sp, &area);
            WInvalRect(window, &area);
        }
    }
    int32 n = 0;
    if (!RetrieveTextNumber(vi, &n)) return;
    const int32 count = RecordCount(vi);
    // A step past either end changes nothing. A typed number beyond the range is pulled back by
    // SetRunNum: with 5 records, 9 stepped down becomes 8 and is then set to 4.
    if (up && n < count - 1) n++;
    else if (!up && n >= 1) n--;
    else return;
    SetRunNum(vi, n);
}

extern "C" void UpDownRetrieveKey(ObjHeap heap, int32 up) {
    UHandle vi = VIOf(heap);
    StepRetrieveNumber(heap, up);
    // The pause sets the pace of a held key to that of a held arrow button.
    WSleep(kRetrieveRepeatMs);
    RedrawPlace2(heap, vi);
}

// Steps once on the press, then again each time kRetrieveRepeatMs passes with the pointer on the
// arrow. Returns 0 without stepping when pt is outside the arrows' box, and 1 once tracking has
// ended.
extern "C" int32 TrackRetrieveArrows(const Rect *rect, Point pt, ObjHeap heap) {
    UHandle vi = VIOf(heap);
    if (!rect || !vi) return 0;
    const Point origin = Origin(*rect);
    Rect box = RetrieveArrowsRect();
    DOffsetRect(&box, origin.h, origin.v);
    if (!DPtInRect(&pt, &box)) return 0;
    const int32 up = pt.v < box.bottom - (box.bottom - box.top) / 2 ? 1 : 0;
    Rect source{}, arrow{};
    ArrowRects(up, origin, &source, &arrow);
    WindHandle window = PanelWind(heap);
    DrawCell(kArrowsPicture, source, arrow, true);
    StepRetrieveNumber(heap, up);
    DFlush();
    WStartTrack();
    bool inside = true;
    uint32 since = MilliSecs();
    for (;;) {
        WEvent e{};
        gVIWindCalls.getTrackEvent(&e, TrackTimeout());
        if (e.what == weTrackEnd || e.what == weMouseUp) break;
        const Point at = TrackPoint(window, e);
        const bool now = DPtInRect(&at, &arrow) != 0;
        if (now != inside) {
            inside = now;
            // Leaving or returning restarts the interval, so coming back onto the arrow does not
            // step at once.
            since = MilliSecs();
            DrawCell(kArrowsPicture, source, arrow, now);
            DFlush();
        }
        // The unsigned difference stays right when the millisecond counter wraps round to 0.
        if (inside && MilliSecs() - since >= uint32(kRetrieveRepeatMs)) {
            StepRetrieveNumber(heap, up);
            since = MilliSecs();
            DFlush();
        }
    }
    WEndTrack();
    DrawCell(kArrowsPicture, source, arrow, false);
    RedrawPlace2(heap, vi);
    return 1;
}

// ---- What the datalog asks of the box ----

extern "C" int32 GetRetrieveText(UHandle vi, PStr text) {
    TH t = RetrieveText(vi);
    if (!t || !text) return 0;
    // At most 255 bytes are taken, the most that the length byte of a Pascal string can tell.
    char bytes[255];
    const int32 n = BoxText(t, bytes, int32(sizeof bytes));
    text[0] = uint8(n);
    memcpy(text + 1, bytes, size_t(n));
    return 1;
}

extern "C" void InvalRetrieveTime(UHandle vi) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(vi ? VIGetPanelHeap(vi) : nullptr);
    WindHandle window = PanelWind(heap);
    Rect sp{}, area{};
    if (!window || !PanelRect(heap, &sp)) return;
    CalcRetDateTimeBounds(vi, &sp, &area);
    WInvalRect(window, &area);
}

// ---- Keys ----

extern "C" int32 RetrieveBoxKey(WEvent *event, ObjHeap heap) {
    UHandle vi = VIOf(heap);
    if (!event || !Retrieving(vi) || !FrontPanelHeap(heap) || event->ch == 9 || InstalledTextObj(heap)) return 0;
    TH t = RetrieveText(vi);
    if (!t || !RetrieveRec(vi)) {
        DBAssert(kDBSource, __LINE__, "a record-number box in retrieval");
        return 0;
    }
    const int32 vkey = WEventVKey(*event);
    const int32 ch = int32(event->ch);
    switch (vkey) {
        case vkEnter: {
            // The port is set up before the reset so that it is in force while the box is
            // activated and drawn. It stays set until the case returns.
            DrawPort port(heap);
            ResetRetrieveText(heap);
            if (port) TDraw(t);
            SetEdited(vi, false);
            ShowTypedRecord(vi);
            return 1;
        }
        case vkUp:
        case vkDown:
            UpDownRetrieveKey(heap, vkey == vkUp);
            SetEdited(vi, true);
            return 1;
        case vkAscii:
            // Only digits and backspace (8) are taken; a minus or a letter goes on to the beep.
            if (!((ch >= '0' && ch <= '9') || ch == 8)) break;
            [[fallthrough]];
        case vkClear:
        case vkDelete:
        case vkLeft:
        case vkRight:
        case vkHome:
        case vkEnd: {
            {
                // The inner block ends the port, restoring the earlier port and clip, before the
                // button is updated. Without a window the key still goes to the text, with 0 as
                // the last argument.
                DrawPort port(heap);
                TKey(t, vkey, ch, uint32(event->modifiers), port ? 1 : 0);
            }
            UpdateVIStateButton(vi, kRowEnterText, kStateLookNormal);
            // Moving the caret does not change the number, so these four keys leave the edited
            // flag as it was.
            if (vkey != vkLeft && vkey != vkRight && vkey != vkHome && vkey != vkEnd) SetEdited(vi, true);
            return 1;
        }
        default: break;
    }
    WBeep();
    return 1;
}
