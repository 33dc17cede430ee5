// The listbox's data and layout: its data in the data space, its rows and
// rectangles, scrolling to an item, and the selection marks against its
// value.
#include "controls/listbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/listbox_internal.h"
#include "exec/panelrecords.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/textruns.h"

namespace {

// The built-in symbols 1..36: their built-in glyph numbers.
constexpr int16 kSymbolGlyphs[36] = {2019, 2076, 2077, 2020, 2022, 2021, 2023, 2081, 2082, 2078, 2079, 2080,
                                     2017, 2008, 2009, 2012, 2014, 2013, 2015, 2016, 2018, 2069, 2073, 2074,
                                     2075, 2010, 2011, 2066, 2070, 2071, 2086, 2087, 2088, 2089, 2090, 2091};
// Row heights with symbols shown.
constexpr int32 kSymbolRowHeight = 14, kTallSymbolRowHeight = 18;
// How far the text part starts right of the list's left edge.
constexpr int32 kWideSymbolIndent = 21, kSymbolIndent = 15, kTextMargin = 4;
// The text part's justification bits (0: left).
constexpr int32 kTextJustify = 0x30;
// The type code of the array value's elements (int32).
constexpr int32 kInt32Code = 3;

// Sets or clears an item's selection mark; with redraw its row is
// invalidated when visible.
void Mark(ObjHeap heap, int32 listbox, LBD *lbd, int32 i, bool on, bool redraw) {
    ListboxSetMark(lbd, i, kLBItemSelected, on);
    // ListboxRowRect does not clip to the list, so rows scrolled out of view are filtered here;
    // otherwise the area above or below the list would be invalidated.
    if (redraw && i >= lbd->topItem && i < lbd->topItem + ListboxNumRows(heap, listbox)) {
        const Rect r = ListboxRowRect(heap, listbox, lbd, i);
        HeapInvalRect(heap, &r);
    }
}

}  // namespace

// The row is counted from the top item, not from item 0. With the list's top at 20, rows 14 high
// and topItem 3, item 5 spans 20 + 2 * 14 = 48 to 62. An item above topItem gives a rectangle
// above the list.
Rect ListboxRowRect(ObjHeap heap, int32 listbox, const LBD *lbd, int32 i) {
    Rect row{};
    ListboxListRects(heap, listbox, &row, nullptr);
    const int32 h = ListboxRowHeight(heap, listbox);
    row.top = int16(row.top + (i - lbd->topItem) * h);
    row.bottom = int16(row.top + h);
    return row;
}

// The result points into the data space's handle, so it goes stale when that block moves; fetch it
// again after anything that can resize the data space.
LBD *ListboxLBD(ObjHeap heap, int32 listbox) {
    const int32 offset = ObjField<be32>(heap, listbox, kListboxValueAt);
    const UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
    // The whole record must fit inside the data space. The sum is made in 64 bits so that a huge
    // offset cannot wrap round and pass the test.
    if (offset <= 0 || !ds || int64(offset) + int64(sizeof(LBD)) > DSGetHandleSize(ds)) return nullptr;
    return reinterpret_cast<LBD *>(*ds + offset);
}

// A null record or one without an items handle counts as empty, which lets callers loop over the
// count without testing for null first.
int32 ListboxItemCount(const LBD *lbd) {
    const UHandle items = lbd ? lbd->items.get() : nullptr;
    if (!items) return 0;
    int32 n = 0;
    // The items handle starts with its int32 count, and the LBItem records follow directly after
    // it.
    std::memcpy(&n, *items, sizeof n);
    return n;
}

// The pointer is into the items handle and lasts only until that handle is resized. It is null
// when there are no items, so index it only below ListboxItemCount.
LBItem *ListboxItems(LBD *lbd) {
    const UHandle items = lbd ? lbd->items.get() : nullptr;
    return items ? reinterpret_cast<LBItem *>(*items + 4) : nullptr;
}

// Returns the rows to scroll by, negative for upwards, and leaves topItem alone. With 20 items, 5
// rows, topItem 3 and mode 0, item 10 becomes the last visible row: top is 10 - 5 + 1 = 6 and the
// answer 3. Item 1 becomes the first row and gives -2.
int32 ListboxScrollToItemOffset(ObjHeap heap, int32 listbox, int32 item, int32 mode, LBD *lbd) {
    if (!lbd) return 0;
    const int32 n = ListboxItemCount(lbd), r = ListboxNumRows(heap, listbox), t = lbd->topItem;
    const int32 maxTop = std::max(0, n - r);
    // Modes 4 to 6 place the item as 1 to 3 do (middle, first row, last row), but also when it is
    // already in view, where the other modes answer 0.
    const bool always = mode >= 4 && mode <= 6;
    if (!always && item >= t && item <= t + r - 1) return 0;
    const int32 h = std::clamp(item, 0, std::max(0, n - 1));
    int32 top = 0;
    switch (mode) {
        case 0: top = h < t ? h : h - r + 1; break;
        case 1:
        case 4: top = h - r / 2; break;
        case 2:
        case 5: top = h; break;
        case 3:
        case 6: top = h - r + 1; break;
        default: top = 0; break;
    }
    // Keeps the last page full: in the example above top may not exceed 20 - 5 = 15, even when
    // item 19 is asked for as the first row.
    top = std::clamp(top, 0, maxTop);
    return top - t;
}

// Pulls the top item back when rows would stay empty below the last item. With 10 items, 4 rows
// and topItem 8, the top becomes 6 and the answer is -2.
int32 ListboxValidateTopItem(ObjHeap heap, int32 listbox) {
    LBD *lbd = ListboxLBD(heap, listbox);
    if (!lbd) return 0;
    const int32 old = lbd->topItem, count = ListboxItemCount(lbd), rows = ListboxNumRows(heap, listbox);
    int32 top = old;
    if (count < top + rows) top = count - rows;
    // A list with fewer items than rows makes the difference negative, and topItem is stored
    // unsigned, so it is raised to 0 first.
    if (top < 0) top = 0;
    lbd->topItem = uint16(top);
    return top - old;
}

// The scroll bar is taken out of the right side of the list part. A part from 10 to 110 with a bar
// 16 wide leaves the rows 10 to 94 and the bar 94 to 110. Either output may be null.
int32 ListboxListRects(ObjHeap heap, int32 listbox, Rect *list, Rect *scrollBar) {
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    const Rect L = part ? ObjBounds(heap, part) : Rect{0, 0, 0, 0};
    const bool bar = !(ListboxFlags(heap, listbox) & kListboxNoScrollBar);
    Rect l = L, s{0, 0, 0, 0};
    if (bar) {
        s = L;
        s.left = int16(L.right - gMGSystemSizeSettings.vScrollWidth);
        l.right = s.left;
    }
    if (list) *list = l;
    if (scrollBar) *scrollBar = s;
    return bar ? 1 : 0;
}

// Fits the row height to the font, then rounds the list to whole rows. A list 100 high with rows
// of 16 gets (100 + 8) / 16 = 6 rows and shrinks to 96. Returns 0x80 only when the list part was
// resized.
int32 ListboxSizeToFont(ObjHeap heap, int32 listbox) {
    oInvalidate(heap, listbox, 0);
    const TH text = ListboxText(heap, listbox);
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    if (!text || !part) return 0;
    int16 ascent = 0, descent = 0, leading = 0;
    TGetFontSizes(TGetFont(text), &ascent, &descent, &leading);
    int32 h = ascent + descent + leading;
    const uint32 flags = ListboxFlags(heap, listbox);
    // With symbols shown, a small font may not make the rows lower than the symbol needs.
    if (flags & kListboxSymbols) h = std::max(h, (flags & kListboxTallSymbols) ? kTallSymbolRowHeight : kSymbolRowHeight);
    if (h <= 0 || h == ListboxRowHeight(heap, listbox)) return 0;
    ObjField<be16>(heap, listbox, kListboxRowHeightAt) = int16(h);
    Rect L = ObjBounds(heap, part);
    const int32 rows = (L.bottom - L.top + h / 2) / h;
    ObjField<be16>(heap, listbox, kListboxNumRowsAt) = int16(rows);
    const int32 bottom = L.top + rows * h;
    // The height already fits, so oSize is not called, but the row count may have changed and the
    // top item is checked here.
    if (bottom == L.bottom) {
        ListboxValidateTopItem(heap, listbox);
        return 0;
    }
    L.bottom = int16(bottom);
    oSize(heap, part, &L, 0);
    oInvalidate(heap, listbox, 0);
    return 0x80;
}

// Lays the text part over the list, leaving room for symbols, and returns 1 when it had to be
// resized.
int32 ListboxSizeLabelToList(ObjHeap heap, int32 listbox) {
    const int32 label = ListboxTextPart(heap, listbox);
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    if (!label || !part) return 0;
    Rect r = ObjBounds(heap, part);
    const uint32 flags = ListboxFlags(heap, listbox);
    const TH text = LabelText(heap, label);
    if (flags & kListboxSymbols)
        r.left = int16(r.left + ((flags & kListboxWideSymbols) ? kWideSymbolIndent : kSymbolIndent));
    else if (text && (TGetMode(text) & kTextJustify) == 0)
        r.left = int16(r.left + kTextMargin);
    // Negative insets grow the rectangle by one pixel on each side. A list starting at 10 with
    // narrow symbols puts the text part's left edge at 10 + 15 - 1 = 24.
    DInsetRect(&r, -1, -1);
    const Rect now = ObjBounds(heap, label);
    if (DEqualRect(&r, &now)) return 0;
    oSize(heap, label, &r, 0);
    return 1;
}

// Derives the selection flags from the symbol and the disabled flag; call it after either changes.
// A separator is unselectable in any case.
void ListboxSetFlagsFromGlyph(LBItem *item) {
    if (item->symbol & kLBSymbolSeparator) {
        item->flags |= kLBItemUnselectable | kLBItemSeparator;
        return;
    }
    // Both flags are cleared first so that an item that was a separator becomes selectable again,
    // unless it is disabled.
    item->flags &= ~(kLBItemUnselectable | kLBItemSeparator);
    if (item->flags & kLBItemDisabled) item->flags |= kLBItemUnselectable;
}

// Symbols count from 1, so symbol 1 gives glyph 2019. Numbers outside 1 to 36 answer 0, for no
// built-in image.
int32 ListboxGlyphToImage(int32 symbol) {
    if (symbol < 1 || symbol > 36) return 0;
    return IndexFPImagesTable(kSymbolGlyphs[symbol - 1]);
}

// An item counts when it has at least one bit of mark. *first becomes -1 when none does.
int32 ListboxNumMarked(ObjHeap heap, int32 listbox, uint32 mark, int32 *first) {
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    int32 count = 0, at = -1;
    for (int32 i = 0; i < n; i++) {
        if (!(ListboxItems(lbd)[i].flags & mark)) continue;
        if (at < 0) at = i;
        count++;
    }
    if (first) *first = at;
    return count;
}

// Returns a pointer into the text handle, not a copy, so use it with *len and before the text
// changes.
const char *ListboxItemText(const LBItem &item, int32 *len) {
    *len = 0;
    const UHandle t = item.text.get();
    const int32 size = t ? DSGetHandleSize(t) : 0;
    if (size < 4) return "";
    std::memcpy(len, *t, sizeof *len);
    *len = std::clamp(*len, 0, size - 4);
    // The stored length is held to what the handle has room for: a length of 20 in a handle of 10
    // bytes gives 6.
    return reinterpret_cast<const char *>(*t + 4);
}

int32 ListboxNumSelectItems(ObjHeap heap, int32 listbox, int32 *first) {
    return ListboxNumMarked(heap, listbox, kLBItemSelected, first);
}

// Collects the wanted items in marked first and then changes only the items that differ, so
// duplicate indices do no harm and out-of-range ones are dropped. The value is one int32 index, or
// an array of them with kListboxArray. Returns 1 when a mark changed.
int32 ListboxUpdateItemsFromData(ObjHeap heap, int32 listbox, const void *value, int32 redraw) {
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    if (n == 0) return 0;
    const bool array = (ListboxFlags(heap, listbox) & kListboxArray) != 0;
    bool changed = false;
    std::vector<uint8> marked(size_t(n), 0);
    if (!value || !array) {
        // Without a value, a single-selection listbox falls back to item 0 and an array one to no
        // selection.
        int32 wanted = array ? -1 : 0;
        if (value) std::memcpy(&wanted, value, sizeof wanted);
        if (wanted >= 0 && wanted < n) marked[size_t(wanted)] = 1;
    } else if (const UHandle indices = static_cast<const HandleSlot *>(value)->get();
               indices && DSGetHandleSize(indices) >= 4) {
        int32 count = 0;
        std::memcpy(&count, *indices, sizeof count);
        // The count is limited to the indices the handle can hold.
        count = std::clamp<int32>(count, 0, (DSGetHandleSize(indices) - 4) / 4);
        for (int32 k = 0; k < count; k++) {
            int32 i = 0;
            std::memcpy(&i, *indices + 4 + 4 * k, sizeof i);
            if (i >= 0 && i < n) marked[size_t(i)] = 1;
        }
    }
    for (int32 i = 0; i < n; i++) {
        const uint32 f = ListboxItems(lbd)[i].flags;
        // A disabled item is not newly selected, but one already selected keeps its mark while the
        // value names it.
        if (marked[size_t(i)] && !(f & (kLBItemDisabled | kLBItemSelected))) {
            Mark(heap, listbox, lbd, i, true, redraw != 0);
            changed = true;
        } else if (!marked[size_t(i)] && (f & kLBItemSelected)) {
            Mark(heap, listbox, lbd, i, false, redraw != 0);
            changed = true;
        }
    }
    return changed ? 1 : 0;
}

// The reverse of ListboxUpdateItemsFromData: writes the marks into the value. With items 2 and 5
// selected, an array gets the count 2 and then 2, 5; a single value gets 5. Returns 0 when the
// value already matches, 8 when it was written and 16 when the array could not be resized.
int32 ListboxWriteValue(ObjHeap heap, int32 listbox, void *value, LBD *lbd) {
    const int32 n = ListboxItemCount(lbd);
    std::vector<int32> selected;
    for (int32 i = 0; i < n; i++)
        if (ListboxItems(lbd)[i].flags & kLBItemSelected) selected.push_back(i);
    if (!(ListboxFlags(heap, listbox) & kListboxArray)) {
        // No selection is stored as -1, which ListboxUpdateItemsFromData reads back as nothing
        // marked.
        const int32 want = selected.empty() ? -1 : selected.back();
        int32 now = 0;
        std::memcpy(&now, value, sizeof now);
        if (now == want) return 0;
        std::memcpy(value, &want, sizeof want);
        return 8;
    }
    const int32 count = int32(selected.size());
    const UHandle h = static_cast<HandleSlot *>(value)->get();
    if (h) {
        int32 have = 0;
        std::memcpy(&have, *h, sizeof have);
        if (have == count && DSGetHandleSize(h) >= 4 + 4 * count &&
            (count == 0 || std::memcmp(*h + 4, selected.data(), size_t(count) * 4) == 0))
            return 0;
    }
    if (NumericArrayResize(kInt32Code, 1, value, count) != mgNoErr) return 16;
    // The handle is read from the slot again because resizing may have replaced it.
    const UHandle out = static_cast<HandleSlot *>(value)->get();
    std::memcpy(*out, &count, sizeof count);
    if (count) std::memcpy(*out + 4, selected.data(), size_t(count) * 4);
    return 8;
}

// Grows or shrinks the item list, keeping the items below both counts. A negative count or a
// missing record is refused with mgErrArg.
MgErr ListboxSetNumItems(ObjHeap heap, int32 listbox, int32 count) {
    LBD *lbd = ListboxLBD(heap, listbox);
    if (!lbd || count < 0) return mgErrArg;
    UHandle items = lbd->items.get();
    const int32 old = ListboxItemCount(lbd);
    // The items own their texts, so those of the dropped items are disposed of before the shrink
    // cuts off the only references to them. The slots are nulled because the items stay in the
    // list if the resize fails.
    for (int32 i = count; i < old; i++) {
        LBItem &item = ListboxItems(lbd)[i];
        if (UHandle t = item.text.get()) DSDisposeHandle(t);
        item.text = nullptr;
    }
    const int32 bytes = 4 + int32(sizeof(LBItem)) * count;
    if (!items) {
        items = DSNewHClr(bytes);
        if (!items) return mgErrMemFull;
    } else if (const MgErr err = DSSetHandleSize(items, bytes)) {
        return err;
    }
    // New items must start zeroed: their text slots would otherwise hold stray handles that a
    // later shrink disposes of.
    if (count > old) std::memset(*items + 4 + int32(sizeof(LBItem)) * old, 0, sizeof(LBItem) * size_t(count - old));
    std::memcpy(*items, &count, sizeof count);
    // The data space may have moved with nothing else: read the data again.
    lbd = ListboxLBD(heap, listbox);
    lbd->items = items;
    // A shorter list may have left topItem beyond the last full page.
    ListboxValidateTopItem(heap, listbox);
    return mgNoErr;
}

// Connects the listbox functions to the hooks through which the object layer calls them. The two
// geometry hooks return nothing, so small wrappers drop the results.
void CtlInstallListboxServices(void) {
    ObjInitServices init{};
    init.listboxSizeToFont = ListboxSizeToFont;
    ObjInitSetHooks(init);
    GeomServices geom{};
    geom.listboxSizeLabelToList = [](ObjHeap heap, int32 listbox) { (void)ListboxSizeLabelToList(heap, listbox); };
    geom.listboxValidateTopItem = [](ObjHeap heap, int32 listbox) { (void)ListboxValidateTopItem(heap, listbox); };
    GeomSetHooks(geom);
    EditSelHooks edit{};
    edit.visListboxPriv = VISWriteParseStdListboxPrivData;
    EditSelSetHooks(edit);
}
