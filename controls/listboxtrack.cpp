// The listbox operated with the mouse and the keys: its Mouse and Doit
// methods, the tracking steps of a click, a Shift-click and a drag of the
// selected items, the scroll bar, the keys and type-ahead, and the
// activation of an item.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/listbox.h"
#include "controls/listbox_internal.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/scrollbar.h"

namespace {

// Turns mouse and key events into changes of the items' marks, the top item and the active item.
// The Doit method sends keys to ListboxDoKey; a mouse down starts a track, and each later move,
// idle or mouse up runs one more step through ListboxTrackMode or ListboxTrackScrollBar. Between
// steps the track lives in one state word, a mode with an index whose meaning depends on that
// mode. Steps collect reply bits, and WriteValue stores the marks in the value when those bits say
// they changed. The type-ahead buffer and the track's modifiers are shared by all listboxes, so a
// new mouse down or key sequence must reset them.
constexpr const char *kDBSource = "listbox";

// Type-ahead: the characters typed so far and the time of the last one
// (0: none in progress); a pause longer than kTypeAheadPause starts anew.
constexpr int32 kTypeAheadMax = 255;
constexpr uint32 kTypeAheadPause = 1000;
uint8 gTypeAhead[kTypeAheadMax];
// Ending type-ahead sets just the time to 0 and leaves the length stale. Code that reads the
// buffer must therefore test the time first, and the next typed character resets the length.
int32 gTypeAheadLen = 0;
uint32 gTypeAheadTime = 0;
// The modifiers of the mouse down of the current track; kTrackActivated
// once the track activated an item through its symbol.
int16 gTrackModifiers = 0;
// Kept in the same word as the modifiers, so storing those of the next mouse down also replaces
// this mark.
constexpr int16 kTrackActivated = 0x80;
constexpr int32 kCaseless = 0x20;
// Items with either bit are passed over by clicks, arrow keys and type-ahead.
constexpr uint32 kNotSelectable = kLBItemUnselectable | kLBItemDisabled;

int32 State() {
    int32 s = 0;
    GetSetCurrentTrackState(0, &s, 0);
    return s;
}
// Packs the index into the high half and the mode into the low half: index 3 gives 0x00030000 plus
// the mode, and -1 gives 0xFFFF0000 plus the mode. IndexOf reads the half as signed, so -1
// survives the round trip and indexes must stay below 32768.
void SetState(int32 mode, int32 index) { GetSetCurrentTrackState(int32(uint32(uint16(index)) << 16) | mode, nullptr, 1); }
int32 ModeOf(int32 state) { return state & 0xFFFF; }
int32 IndexOf(int32 state) { return int16(uint32(state) >> 16); }

// An indicator can't be changed by the user except in edit mode. It can still be scrolled, so
// callers use this to block selection and not the whole event.
bool Operable(ObjHeap heap, int32 listbox) {
    return !(ObjAt(heap, listbox)->flags & kFPObjIndicator) || PanelEditMode(heap);
}

// Tests the range before it reads the item, so callers can pass -1 or an index past the end.
bool Selectable(LBD *lbd, int32 i) {
    return i >= 0 && i < ListboxItemCount(lbd) && !(ListboxItems(lbd)[i].flags & kNotSelectable);
}

// The text of item i and its length.
const uint8 *ItemText(LBD *lbd, int32 i, int32 *len) {
    return reinterpret_cast<const uint8 *>(ListboxItemText(ListboxItems(lbd)[i], len));
}

// Compares a and b over the shorter length (ignoring case in the caseless
// mode); when those bytes agree the shorter sorts first.
int32 CompareTexts(const uint8 *a, int32 alen, const uint8 *b, int32 blen, int32 matchMode) {
    const int32 n = std::min(alen, blen);
    const int32 c = matchMode == kCaseless ? StrNCaseCmp(reinterpret_cast<ConstCStr>(a), reinterpret_cast<ConstCStr>(b), n)
                                           : StrNCmp(reinterpret_cast<ConstCStr>(a), reinterpret_cast<ConstCStr>(b), n);
    if (c) return c;
    return alen < blen ? -1 : alen > blen ? 1 : 0;
}

// Redraws item i when the step does not scroll.
void Redraw(ObjHeap heap, int32 listbox, int32 i, bool now) {
    // A step that scrolls passes false, because Scroll redraws the visible rows afterwards and
    // drawing single rows first would show them at their old places.
    if (!now) return;
    LBD *lbd = ListboxLBD(heap, listbox);
    if (lbd && i >= 0 && i < ListboxItemCount(lbd)) ListboxItemChanged(heap, listbox, lbd, i);
}

// Clears the first focus mark and redraws its row.
void ClearFocusMark(ObjHeap heap, int32 listbox) {
    int32 first = -1;
    if (!ListboxNumFocusItems(heap, listbox, &first)) return;
    ListboxSetMark(ListboxLBD(heap, listbox), first, kLBItemFocus, false);
    Redraw(heap, listbox, first, true);
}

// Writes the marks into the value after a step that changed them.
int32 WriteValue(ObjHeap heap, int32 listbox, int32 reply) {
    // Replies without a value change pass through untouched. A failure adds the memory bit but
    // keeps the change bit, since the marks in the listbox's own data have changed by then.
    if (!(reply & kReplyValueChanged)) return reply;
    void *value = oDataPtr(heap, listbox, 0, 0, nullptr);
    if (!value) return reply | kReplyMemFull;
    const int32 written = ListboxWriteValue(heap, listbox, value, ListboxLBD(heap, listbox));
    return written == kReplyMemFull ? (reply | kReplyMemFull) : reply;
}

// The new top is stored before the redraw, which reads it. Callers must pass a delta that keeps
// the top at 0 or above, because topItem is unsigned.
void Scroll(ObjHeap heap, int32 listbox, int32 delta, int32 withBar) {
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 old = lbd->topItem;
    lbd->topItem = uint16(old + delta);
    ListboxScrollRedraw(heap, listbox, old, old + delta, withBar);
}

// The click of modes 2 and 7 (step 6 of a tracking step).
int32 Click(ObjHeap heap, int32 listbox, ActionRec *rec, const Rect &L, int32 mode, int32 D, int32 A, int32 P,
            bool redraw, int32 reply) {
    const uint32 flags = ListboxFlags(heap, listbox);
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    const Point pt = ActionEventPoint(*rec);
    const bool down = rec->event.what == weMouseDown || rec->event.what == wePopupClick;
    const bool up = rec->event.what == weMouseUp;
    // Without the at-least-one rule, a pointer outside the items gives -1, which selects nothing.
    // With it, the pointer's item moves back towards the previous one until it is selectable: from
    // 2 to 5 with 4 and 5 disabled it settles on 3. The walk ends at the previous item at the
    // latest.
    if (!(flags & kListboxAtLeastOne)) {
        if (P != A || pt.h < L.left || pt.h >= L.right) P = -1;
    } else if (D >= 0 && P != D) {
        while (P != D && !Selectable(lbd, P)) P += D > P ? 1 : -1;
    }
    SetState(mode, P);
    // Leaving the pressed item turns the click into a drag. P goes back to that item so that this
    // step doesn't select the one now under the pointer.
    if (mode == kLBTrackDragClick && (flags & kListboxDrag) && D >= 0 && P != D) {
        SetState(kLBTrackDragging, D);
        mode = kLBTrackDragging;
        P = D;
    }
    if ((flags & kListboxAtLeastOne) && !Selectable(lbd, P)) return reply;
    // A listbox that allows dragging puts off clearing the other items until the mouse up. With 1
    // and 3 selected, pressing on 3 changes nothing, so both can be dragged; releasing on 3
    // without a drag clears 1.
    const bool othersNow = mode == kLBTrackClick || (mode == kLBTrackDragClick && up);
    std::vector<uint8> toggle;
    // Running out of memory is answered with a reply code, so no exception passes through the
    // extern "C" methods above.
    try {
        toggle.assign(size_t(n), 0);
    } catch (...) {
        return kReplyMemFull | kReplyHandled;
    }
    // A toggling listbox toggles at the mouse down only; otherwise the item
    // under the pointer is selected when it is not yet.
    const bool toggleP = Selectable(lbd, P) && ((flags & kListboxToggle) ? down
                                                                         : !(ListboxItems(lbd)[P].flags & kLBItemSelected));
    if (toggleP) toggle[size_t(P)] = 1;
    if (toggleP || othersNow)
        for (int32 i = 0; i < n; i++)
            if (i != P && (ListboxItems(lbd)[i].flags & kLBItemSelected)) toggle[size_t(i)] = 1;
    // The flips were settled from the marks as they stood before this loop, so each item changes
    // at most once and the order of flipping doesn't matter.
    for (int32 i = 0; i < n; i++) {
        if (!toggle[size_t(i)]) continue;
        LBItem &item = ListboxItems(lbd)[i];
        item.flags ^= kLBItemSelected;
        reply |= kReplyValueChanged;
        Redraw(heap, listbox, i, redraw);
    }
    int32 first = -1;
    if ((flags & kListboxActivate) && down && ListboxNumSelectItems(heap, listbox, &first) == 1 && first == A &&
        ListboxSymbolHit(heap, listbox, lbd, A, pt)) {
        // A press on the symbol of the sole selected item completes the click at once. The event
        // is rewritten as a mouse up and the handled bit removed, as at a real mouse up, and the
        // test below then records the active item. The mark stays for the track, so the real mouse
        // up can record it again.
        rec->event.what = weMouseUp;
        reply &= ~kReplyHandled;
        gTrackModifiers = int16(gTrackModifiers | kTrackActivated);
    }
    if (rec->event.what == weMouseUp && (gTrackModifiers & kTrackActivated) &&
        ListboxNumSelectItems(heap, listbox, &first) == 1 && first == A) {
        ListboxLBD(heap, listbox)->activeItem = int16(A);
        reply |= kReplyRedrawObject;
    }
    return reply;
}

// Keys that move the focus and don't act on items. The Doit method answers them itself and doesn't
// pass them to ListboxDoKey.
bool IsFocusMoveKey(int32 vk) {
    return vk == kVKeyTab || vk == kVKeyShiftTab || vk == kVKeyHotKeyFocus || vk == kVKeyClickFocus;
}

}  // namespace

// A prefix test: the text is cut to the typed length before comparing. Typed "ap" matches "apple";
// "a" is too short and sorts before; "b" doesn't match and sets after to 1. Typing nothing matches
// any text.
extern "C" int32 ListboxMatchText(int32 len, const uint8 *chars, const uint8 *text, int32 textLen, int32 matchMode,
                                  int32 *after) {
    const int32 c = CompareTexts(text, std::min(textLen, len), chars, len, matchMode);
    if (c == 0) {
        if (after) *after = 0;
        return 1;
    }
    if (after) *after = c > 0 ? 1 : 0;
    return 0;
}

// Returns the first selectable item that starts with the typed characters. Failing that, it takes
// the nearest one sorting after them, then the nearest one before, so the items needn't be sorted.
// With "apple", "cherry" and "pear", typing "b" gives "cherry" and "z" gives "pear". Equal texts
// keep the earlier item, and -1 means that nothing is selectable.
extern "C" int32 ListboxTypeAheadFind(int32 matchMode, const uint8 *chars, int32 len, LBD *lbd) {
    int32 after = -1, before = -1;
    for (int32 i = 0; i < ListboxItemCount(lbd); i++) {
        if (!Selectable(lbd, i)) continue;
        int32 tlen = 0, isAfter = 0;
        const uint8 *t = ItemText(lbd, i, &tlen);
        if (ListboxMatchText(len, chars, t, tlen, matchMode, &isAfter)) return i;
        int32 &best = isAfter ? after : before;
        if (best >= 0) {
            int32 blen = 0;
            const uint8 *b = ItemText(lbd, best, &blen);
            const int32 c = CompareTexts(t, tlen, b, blen, matchMode);
            if (isAfter ? c >= 0 : c <= 0) continue;
        }
        best = i;
    }
    return after >= 0 ? after : before;
}

// The limit itself is tried too, and when nothing fits the current index comes back, which callers
// read as no move. A current index of -1 going down starts at item 0.
extern "C" int32 ListboxNextSelectable(LBD *lbd, int32 current, int32 limit, int32 vkey) {
    const int32 step = vkey == vkUp ? -1 : 1;
    for (int32 i = current + step; step < 0 ? i >= limit : i <= limit; i += step)
        if (Selectable(lbd, i)) return i;
    return current;
}

// Tests just the symbol column, shifted right by the item's indent as DrawRow shifts it. A change
// to the indent or column width there must be made here too, or clicks miss the drawn symbol.
extern "C" int32 ListboxSymbolHit(ObjHeap heap, int32 listbox, LBD *lbd, int32 item, Point pt) {
    const uint32 flags = ListboxFlags(heap, listbox);
    if (!(flags & kListboxSymbols) || item < 0 || item >= ListboxItemCount(lbd)) return 0;
    if (!FindPart(heap, listbox, kPartListboxList, 0)) return 0;
    Rect r = ListboxRowRect(heap, listbox, lbd, item);
    r.left = int16(r.left + kIndentStep * int32(ListboxItems(lbd)[item].flags >> 24));
    r.right = int16(r.left + ((flags & kListboxWideSymbols) ? kWideSymbolWidth : kSymbolWidth));
    return DPtInRect(&pt, &r) ? 1 : 0;
}

// Gathers the selected items at the drop gap and keeps the order within each group. For A B C D
// with B and D selected, a drop at 3 gives A C B D and a drop at 0 gives B D A C. The position
// counts in the old order, and the item count n is valid as the gap after the last item.
extern "C" int32 ListboxMoveSelected(ObjHeap heap, int32 listbox, int32 drop) {
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    if (!lbd || drop < 0 || drop > n) return 0;
    std::vector<LBItem> before, selected, after;
    for (int32 i = 0; i < n; i++) {
        const LBItem &item = ListboxItems(lbd)[i];
        (item.flags & kLBItemSelected ? selected : i < drop ? before : after).push_back(item);
    }
    std::vector<LBItem> order = before;
    order.insert(order.end(), selected.begin(), selected.end());
    order.insert(order.end(), after.begin(), after.end());
    // An unchanged order answers 0, so dropping items where they already are reports no value
    // change. The caller then just has the drop line to remove.
    if (std::memcmp(order.data(), ListboxItems(lbd), sizeof(LBItem) * size_t(n)) == 0) return 0;
    // The new order holds each item exactly once, so the table can be overwritten in place with no
    // change of size. From here on each return asks for a redraw, even when the value can't be
    // written.
    std::memcpy(static_cast<void *>(ListboxItems(lbd)), order.data(), sizeof(LBItem) * size_t(n));
    void *value = oDataPtr(heap, listbox, 0, 0, nullptr);
    if (!value) return kReplyRedrawObject;
    if (ListboxWriteValue(heap, listbox, value, ListboxLBD(heap, listbox)) == 16)
        return kReplyRedrawObject | kReplyMemFull;
    return kReplyRedrawObject | kReplyValueChanged;
}

// Turns the bar's answer into a wanted top item and limits it. With 20 items, 6 rows and top 10,
// page down wants 15 but gets 14, the last top that fills the view. Pages move by one row less
// than the view, so one row stays in sight.
extern "C" int32 ListboxTrackScrollBar(ObjHeap heap, int32 listbox, Point pt, const Rect *bar, int32 eventKind,
                                       LBD *lbd) {
    const int32 n = ListboxItemCount(lbd), rows = ListboxNumRows(heap, listbox);
    // Pulls a top item past the end of the list back to the last item before the bar uses it; an
    // empty list gets 0.
    lbd->topItem = uint16(std::clamp<int32>(lbd->topItem, 0, std::max(0, n - 1)));
    const int32 top = lbd->topItem;
    const int32 r = TrackSBarEvent(bar, pt, eventKind, top, rows, n, nullptr, nullptr, 1);
    int32 want = top;
    // A thumb answer is not a part code: it carries the wanted top item in its low 30 bits.
    if (uint32(r) & kSBarVThumb) {
        want = r & 0x3FFFFFFF;
    } else {
        switch (r) {
            case kSBarDone: return kReplyHandled;
            case kSBarTracking: break;
            case kSBarUpArrow: want = top - 1; break;
            case kSBarDownArrow: want = top + 1; break;
            case kSBarPageUp: want = top - (rows - 1); break;
            case kSBarPageDown: want = top + (rows - 1); break;
            default:
                DBPrintf("ListboxTrackScrollBar: scroll bar part %ld", long(r));
                DBAssert(kDBSource, __LINE__, "an unknown scroll bar answer");
                return kReplyHandled;
        }
    }
    // A list shorter than the view has no other top than 0. This case comes first because n - rows
    // would be negative there.
    if (want < 0 || n == 0 || n < rows) want = 0;
    else if (want + rows > n) want = n - rows;
    if (want == top) return kReplyHandled;
    lbd = ListboxLBD(heap, listbox);
    lbd->topItem = uint16(want);
    ListboxScrollRedraw(heap, listbox, top, want, 0);
    return kReplyRedrawObject | kReplyHandled;
}

// One step of a track, run at the mouse down and again for later events. It finds the item under
// the pointer, settles the mode at the first usable item, changes the marks, scrolls towards a
// pointer outside the view and writes the value. lbd must not be null.
extern "C" int32 ListboxTrackMode(ObjHeap heap, int32 listbox, ActionRec *rec, const Rect *listRect, int32 modifiers,
                                  LBD *lbd) {
    int32 reply = kReplyHandled;
    if (rec->event.what == weMouseDown || rec->event.what == wePopupClick) gTrackModifiers = int16(modifiers);
    if (!oDataPtr(heap, listbox, 0, 0, nullptr)) return kReplyMemFull;
    const int32 n = ListboxItemCount(lbd);
    const int32 h = ListboxRowHeight(heap, listbox);
    // No items means nothing to hit, and a row height of 0 would be a division by zero below.
    if (n == 0 || h <= 0) return 0;
    const Rect L = *listRect;
    const Point pt = ActionEventPoint(*rec);
    int32 state = State();
    int32 M = ModeOf(state), D = IndexOf(state);
    const int32 top = lbd->topItem, rows = ListboxNumRows(heap, listbox);
    // Measured from the top of item 0, not of the view. With the list at 100, rows of 16 and top
    // item 10, a pointer at 120 gives 180 and so item 11.
    const int32 y = pt.v - L.top + top * h;
    // Rounds down for negative values too. One pixel above item 0 must give -1; plain integer
    // division would give 0 and count as a hit on the first item.
    auto floorDiv = [](int32 a, int32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Adding half a row turns the item under the pointer into the nearest gap: in the upper half
    // of item 11 this is 11, in the lower half 12. The gap n after the last item is allowed.
    int32 w = std::clamp(floorDiv(y + h / 2, h), 0, n);
    const int32 A = floorDiv(y, h);
    // P is kept within the items while A is not, so P differing from A tells later code that the
    // pointer is above or below them.
    int32 P = std::clamp(A, 0, n - 1);
    gTypeAheadTime = 0;
    ClearFocusMark(heap, listbox);

    // Until the pointer first meets a selectable item, the stored index is negative and the start
    // of the range is open. This block fixes it once and stores it for the steps that follow.
    if (M != kLBTrackNone && M != kLBTrackClick && M != kLBTrackDragClick && P == A && Selectable(lbd, A) && D < 0) {
        switch (M) {
            case kLBTrackShiftUnknown:
                // The first item decides what a Shift-click does: starting on a selected item
                // removes marks, starting on another adds them. Where several may not be selected,
                // adding turns into a plain click.
                M = (ListboxItems(lbd)[A].flags & kLBItemSelected) ? kLBTrackReduce : kLBTrackExtend;
                if (M == kLBTrackExtend && !(ListboxFlags(heap, listbox) & kListboxSeveral)) {
                    M = kLBTrackClick;
                    D = 0;
                } else {
                    D = A;
                }
                break;
            case kLBTrackExtend:
            case kLBTrackReduce: D = A; break;
            case kLBTrackDragging: D = 0; break;
            default:
                DBPrintf("currTrackState 0x%08lx", long(state));
                DBAssert(kDBSource, __LINE__, "a listbox track in an unknown state");
                return reply;
        }
        SetState(M, D);
    }
    const int32 last = top + rows - 1;
    // The rows to scroll so that P just comes into view. With top 5 and 4 rows, item 10 gives 2
    // and item 3 gives -2. As P is a real item, the new top can't fall below 0 or leave room after
    // the last item.
    const int32 S = P < top ? P - top : P > last ? P - last : 0;
    const bool redraw = S == 0;

    switch (M) {
        case kLBTrackClick:
        case kLBTrackDragClick: reply = Click(heap, listbox, rec, L, M, D, A, P, redraw, reply); break;
        // Adds marks from the start item to the pointer and never takes them back: after reaching
        // 5 from 2, returning to 3 leaves 4 and 5 selected.
        case kLBTrackExtend:
            for (int32 i = std::min(D, P); i <= std::max(D, P); i++) {
                if (!Selectable(lbd, i) || (ListboxItems(lbd)[i].flags & kLBItemSelected)) continue;
                ListboxSetMark(lbd, i, kLBItemSelected, true);
                reply |= kReplyValueChanged;
                Redraw(heap, listbox, i, redraw);
            }
            break;
        case kLBTrackReduce:
            if (ListboxFlags(heap, listbox) & kListboxAtLeastOne) {
                int32 left = ListboxNumSelectItems(heap, listbox, nullptr);
                const int32 step = P >= D ? 1 : -1;
                // Walks from the start item to the pointer and stops while one item is still
                // selected. With 2, 3 and 4 selected, going from 2 to 4 clears 2 and 3 and leaves
                // 4. The direction matters, since it decides which item remains.
                for (int32 i = D; left > 1; i += step) {
                    if (i >= 0 && i < n && (ListboxItems(lbd)[i].flags & kLBItemSelected)) {
                        ListboxSetMark(lbd, i, kLBItemSelected, false);
                        left--;
                        reply |= kReplyValueChanged;
                        Redraw(heap, listbox, i, redraw);
                    }
                    if (i == P) break;
                }
                int32 first = -1;
                // When the one item left is under the pointer, nothing more can be removed, and
                // the track goes on as a plain click that moves the selection.
                if (ListboxNumSelectItems(heap, listbox, &first) == 1 && first == P) SetState(kLBTrackClick, 0);
            } else {
                for (int32 i = std::min(D, P); i <= std::max(D, P); i++) {
                    if (i < 0 || !(ListboxItems(lbd)[i].flags & kLBItemSelected)) continue;
                    ListboxSetMark(lbd, i, kLBItemSelected, false);
                    reply |= kReplyValueChanged;
                    Redraw(heap, listbox, i, redraw);
                }
            }
            break;
        case kLBTrackDragging:
            // A gap outside the view or a pointer beside the list means no drop, stored as -1. If
            // the step also scrolls, the gap moves one item in the same direction.
            if (w < top || w > top + rows || pt.h < L.left || pt.h >= L.right) w = -1;
            else if (S < 0) w -= 1;
            else if (S > 0) w += 1;
            // Stored before the redraws below, because drawing a row reads the drop position back
            // from this state.
            SetState(kLBTrackDragging, w);
            // The line lies on the two rows around its gap, so both rows of the old gap and both
            // of the new one are redrawn. The tests on neighbours skip a row that both gaps share:
            // from 3 to 4, row 3 is redrawn once. Redraw ignores -1 and n.
            if (S == 0 && w != D) {
                Redraw(heap, listbox, D, true);
                if (D > 0 && D != w + 1) Redraw(heap, listbox, D - 1, true);
                Redraw(heap, listbox, w, true);
                if (w > 0 && w != D + 1) Redraw(heap, listbox, w - 1, true);
            }
            break;
        case kLBTrackNone:
        case kLBTrackShiftUnknown: break;
        default:
            DBPrintf("trackMode : %d, state 0x%04lx", int(M), long(State()));
            DBAssert(kDBSource, __LINE__, "a listbox track in an unknown mode");
            break;
    }
    // Scrolling comes after the marks are changed, so that its one full redraw shows them.
    if (S != 0) {
        Scroll(heap, listbox, S, 1);
        reply |= kReplyRedrawObject;
    }
    return WriteValue(heap, listbox, reply);
}

// The switch turns the key into a target item, a scroll mode and whether to select; the code after
// it scrolls and moves the mark. An answer of 0 means that neither the value nor the memory state
// has anything to report.
extern "C" int32 ListboxDoKey(ObjHeap heap, int32 listbox, ActionRec *rec, LBD *lbd) {
    const int32 n = ListboxItemCount(lbd);
    if (n == 0) return 0;
    if (!oDataPtr(heap, listbox, 0, 0, nullptr)) return kReplyMemFull;
    lbd->topItem = uint16(std::clamp<int32>(lbd->topItem, 0, n - 1));
    const uint32 flags = ListboxFlags(heap, listbox);
    // With several items allowed in array form, moving keys carry the focus mark and leave the
    // selection alone; space then toggles the focused item. Otherwise the selection itself moves
    // with the keys.
    const bool focusMode = (flags & kListboxSeveral) && (flags & kListboxArray);
    const uint32 mark = focusMode ? kLBItemFocus : kLBItemSelected;
    int32 v = -1;
    const int32 selected = ListboxNumSelectItems(heap, listbox, &v);
    if (focusMode) ListboxNumFocusItems(heap, listbox, &v);
    const bool operable = Operable(heap, listbox);
    const int32 top = lbd->topItem, rows = ListboxNumRows(heap, listbox);
    const int32 vk = ActionVKey(*rec);
    int32 target = v, mode = 0, reply = 0;
    bool select = false;
    // On an indicator the arrow keys scroll by one row and don't select.
    auto notOperableStep = [&](int32 dir) {
        target = top + dir;
        mode = 5;
    };
    switch (vk) {
        case vkUp:
        case vkDown:
            if (!operable) {
                notOperableStep(vk == vkUp ? -1 : 1);
                break;
            }
            target = ListboxNextSelectable(lbd, v, vk == vkUp ? 0 : n - 1, vk);
            gTypeAheadTime = 0;
            select = true;
            break;
        case vkLeft:
        case vkRight: {
            if (!operable) {
                notOperableStep(vk == vkLeft ? -1 : 1);
                break;
            }
            // Left and right step among the items that match the typed characters, so they do
            // nothing unless type-ahead is in progress.
            if (gTypeAheadTime == 0) return 0;
            const int32 step = vk == vkLeft ? -1 : 1;
            int32 i = v;
            for (int32 tries = 0; tries < n; tries++) {
                // Wraps at both ends; the added n keeps the remainder from going negative. With 5
                // items, left from 0 gives 4. Coming back to the start without a match leaves the
                // target unchanged.
                i = ((i + step) % n + n) % n;
                if (i == v) break;
                int32 tlen = 0;
                const uint8 *t = ItemText(lbd, i, &tlen);
                if (Selectable(lbd, i) && ListboxMatchText(gTypeAheadLen, gTypeAhead, t, tlen, flags & kListboxKeyMatch, nullptr)) {
                    target = i;
                    break;
                }
            }
            select = true;
            break;
        }
        case vkHome:
        // Home, End and the page keys move the view and leave the marks alone, as select stays
        // false. Pages keep one row in sight: with top 10 and 6 rows, page up aims at 5.
        case vkEnd:
            target = vk == vkHome ? 0 : n - rows;
            mode = 2;
            break;
        case vkPageUp:
            target = std::max(0, top - rows + 1);
            mode = 5;
            break;
        case vkPageDown:
            target = std::min(top + rows - 1, n - rows);
            mode = 5;
            break;
        case vkAscii: {
            const uint8 c = uint8(rec->event.ch);
            if (!operable) {
                target = 0;
                break;
            }
            // Space toggles the current item, unless that would clear the last selected one where
            // at least one is required. In mode 1 it falls through and counts as a typed
            // character.
            if (c == ' ' && (flags & kListboxModeMask) != 1) {
                if (v < 0) {
                    target = 0;
                } else if ((ListboxItems(lbd)[v].flags & kLBItemSelected) && selected == 1 &&
                           (flags & kListboxAtLeastOne)) {
                    target = v;
                } else {
                    ListboxItems(lbd)[v].flags ^= kLBItemSelected;
                    Redraw(heap, listbox, v, true);
                    reply |= kReplyValueChanged;
                    target = v;
                }
                break;
            }
            // Activates the current item when exactly one is selected, and ends type-ahead so the
            // next character starts a new search.
            if (c == '\n') {
                if (selected == 1) lbd->activeItem = int16(v);
                gTypeAheadTime = 0;
                return 0;
            }
            const uint32 now = MilliSecs();
            // The pause is measured from the last character, not the first. Characters at 100, 700
            // and 1600 ms form one search; one at 2700 ms comes 1100 later and starts anew.
            if (gTypeAheadTime == 0 || MillisecCmp(now, gTypeAheadTime) > int32(kTypeAheadPause)) gTypeAheadLen = 0;
            gTypeAheadTime = now;
            // Once the buffer is full, further characters are dropped and the target stays the
            // current item.
            if (gTypeAheadLen < kTypeAheadMax) {
                gTypeAhead[gTypeAheadLen++] = c;
                target = ListboxTypeAheadFind(flags & kListboxKeyMatch, gTypeAhead, gTypeAheadLen, lbd);
            }
            target = std::clamp(target, 0, n - 1);
            select = true;
            mode = 1;
            break;
        }
        default: gTypeAheadTime = 0; return 0;
    }
    // The offset is found before the marks change because it decides how they are drawn: row by
    // row when it is 0, otherwise by the one redraw of the scroll.
    const int32 d = ListboxScrollToItemOffset(heap, listbox, target, mode, lbd);
    if (select && target != v && target >= 0 && target < n) {
        // Visits all items so that old marks are cleared too, but touches just those whose mark
        // differs from what is wanted, which keeps the redraws few.
        for (int32 i = 0; i < n; i++) {
            const bool on = i == target;
            if (((ListboxItems(lbd)[i].flags & mark) != 0) == on) continue;
            ListboxSetMark(lbd, i, mark, on);
            Redraw(heap, listbox, i, d == 0);
        }
        // Moving the focus mark alone is no change of the value.
        if (!focusMode) reply |= kReplyValueChanged;
    }
    if (d) Scroll(heap, listbox, d, 1);
    return WriteValue(heap, listbox, reply) & (kReplyValueChanged | kReplyMemFull);
}

// Lets the general data display method decide first and refines its answer just for hits on the
// list part.
extern "C" int32 StdListboxOMouseMethod(ObjHeap heap, int32 listbox, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    const int32 code = DDOOMouseMethod(heap, listbox, ev, seg, rec);
    if (!code || rec->partID != kPartListboxList) return code;
    Rect list{}, bar{};
    const bool hasBar = ListboxListRects(heap, listbox, &list, &bar) != 0;
    const Point pt = ev->where;
    if (code == kTrackCursor && ev->kind == kPanelCursor) {
        rec->cursor.rect = list;
        if (hasBar && DPtInRect(&pt, &bar)) {
            rec->cursor.rect = Rect{pt.v, pt.h, int16(pt.v + 1), int16(pt.h + 1)};
            rec->cursor.cursorID = kCursorText;
        }
        return kTrackCursor;
    }
    // On an indicator a press over the rows counts as a hit without tracking, so the selection
    // can't change. Elsewhere on the part tracking is still allowed, which keeps the scroll bar
    // working.
    if (code == kTrackMouse && !Operable(heap, listbox)) return DPtInRect(&pt, &list) ? kTrackHit : kTrackMouse;
    return code;
}

// The general method runs first, and its answer stands when it reports the action done or out of
// memory. After that, text actions go to the key code and track actions to the mouse steps.
extern "C" int32 StdListboxODoitMethod(ObjHeap heap, int32 listbox, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = DDOODoitMethod(heap, listbox, seg, action, rec);
    if ((reply & kReplyBoolDone) || reply == kReplyMemFull) return reply;
    // A listbox has no data until its data-space entry is made: it then
    // answers as any data display object.
    if (!ListboxLBD(heap, listbox) || seg->mode == 4) return reply;
    const bool key = ActionIsKey(*rec);
    const int32 vk = ActionVKey(*rec);
    // These keys finish the typing or take the focus away, so the search ends and the focus mark
    // is removed before the key is answered.
    if (action == kActText && seg->mode == kPathSelf && key && (vk == vkEnter || vk == kVKeyFinish || IsFocusMoveKey(vk))) {
        gTypeAheadTime = 0;
        ClearFocusMark(heap, listbox);
    }
    if (action == kActText && seg->mode == kPathSelf && !(reply & kReplyMoveFocus)) {
        // Cleared for each text action and each mouse down, so an active item found afterwards
        // comes from the present event and not an earlier one.
        ListboxLBD(heap, listbox)->activeItem = -1;
        if (!key) return reply;
        if (IsFocusMoveKey(vk)) return reply | kReplyHandled;
        return reply | ListboxDoKey(heap, listbox, rec, ListboxLBD(heap, listbox));
    }
    if (action != kActTrack || rec->partID != kPartListboxList) return reply;
    Rect list{}, bar{};
    const bool hasBar = ListboxListRects(heap, listbox, &list, &bar) != 0;
    const Point pt = ActionEventPoint(*rec);
    const uint32 timeout = uint32(gMGConfigSettings.trackTimeout);
    switch (rec->event.what) {
        case weMouseDown:
        case wePopupClick: {
            ListboxLBD(heap, listbox)->activeItem = -1;
            GetSetCurrentTrack(heap, listbox, nullptr, nullptr, 1);
            // Resets the state before the kind of track is known, so nothing of an earlier track
            // is taken for this one.
            SetState(kLBTrackNone, 0);
            EnoughTimeElapsed(MilliSecs(), timeout);
            if (hasBar && DPtInRect(&pt, &bar)) {
                SetState(kLBTrackScrollBar, 0);
                return ListboxTrackScrollBar(heap, listbox, pt, &bar, int32(rec->event.what), ListboxLBD(heap, listbox));
            }
            const uint32 flags = ListboxFlags(heap, listbox);
            int32 mode = (flags & kListboxDrag) ? kLBTrackDragClick : kLBTrackClick;
            // Shift has a meaning where several items, or none, may be selected. In a listbox that
            // needs exactly one, a Shift-click is a plain click.
            if ((rec->event.modifiers & kWModShift) && ((flags & kListboxSeveral) || !(flags & kListboxAtLeastOne)))
                mode = kLBTrackShiftUnknown;
            // The index -1 marks a track without a start item; ListboxTrackMode and Click treat a
            // negative index as the first step.
            SetState(mode, -1);
            return ListboxTrackMode(heap, listbox, rec, &list, int32(rec->event.modifiers), ListboxLBD(heap, listbox));
        }
        case weMouseMove:
        case weMouseIdle: {
            // Sets the pace of repeated steps. Without it, holding the pointer outside the list or
            // on a scroll arrow would scroll as fast as idle events arrive.
            if (!EnoughTimeElapsed(0, timeout)) return reply;
            const int32 mode = ModeOf(State());
            if (mode == kLBTrackScrollBar)
                return ListboxTrackScrollBar(heap, listbox, pt, &bar, int32(rec->event.what), ListboxLBD(heap, listbox));
            if (mode != kLBTrackNone)
                return ListboxTrackMode(heap, listbox, rec, &list, int32(rec->event.modifiers), ListboxLBD(heap, listbox));
            return reply;
        }
        case weMouseUp: {
            const int32 before = State();
            if (ModeOf(before) == kLBTrackScrollBar)
                reply = ListboxTrackScrollBar(heap, listbox, pt, &bar, weMouseUp, ListboxLBD(heap, listbox));
            else if (before != 0)
                reply = ListboxTrackMode(heap, listbox, rec, &list, int32(rec->event.modifiers), ListboxLBD(heap, listbox));
            // A state of 0 means that no track was started here, so the mouse up leaves the text
            // focus where it is.
            if (before == 0) return reply;
            // Read again because the last step may have moved the drop gap or turned a click into
            // a drag.
            const int32 now = State();
            if (ModeOf(now) == kLBTrackDragging) {
                const int32 drop = IndexOf(now);
                // The drag ends before anything is redrawn; otherwise the rows would be painted
                // with the drop line still in place.
                SetState(kLBTrackNone, 0);
                const int32 moved = ListboxMoveSelected(heap, listbox, drop);
                if (moved) {
                    ListboxContentsChanged(heap, listbox);
                    reply |= moved;
                } else {
                    const int32 n = ListboxItemCount(ListboxLBD(heap, listbox));
                    // Nothing moved, so it is enough to repaint the two rows that carried the
                    // line. A drop of -1 draws nothing here.
                    if (drop > 0) Redraw(heap, listbox, drop - 1, true);
                    if (drop < n) Redraw(heap, listbox, drop, true);
                }
            }
            PutPathSeg(seg, listbox, kDPGroupDDO, kPathSelf, 0);
            // Compared before InstallTextObj, after which the listbox would be the installed
            // object and the test could no longer see a change.
            if (IsDialogPanel(heap) && !PanelEditMode(heap) && InstalledTextObj(heap) != listbox)
                InvalHiliteForDDO(heap, listbox);
            InstallTextObj(heap, listbox, 0, nullptr);
            // The mouse up ends the track, so the handled bit that the steps set is taken out of
            // the final answer.
            return reply & ~kReplyHandled;
        }
        default: return reply;
    }
}

// Static for the same reason as any table returned by pointer: the entries must stay valid after
// the function returns.
CtlMethodTable ListboxTrackMethods(void) {
    static const DPMethodEntry kMethods[] = {
        DPEntry<kSlotMouse>(kClassListbox, StdListboxOMouseMethod),
        DPEntry<kSlotDoit>(kClassListbox, StdListboxODoitMethod),
    };
    return {kMethods, int32(sizeof kMethods / sizeof kMethods[0])};
}
