// The listbox's drawing: its rows (text, symbol, indent, separators, the
// selection and the drop line of a drag), its scroll bar, the redraws after
// its items, one item or its first visible row changed, its Draw and
// DisplayVal methods, and the custom symbols loaded at start-up.
#include <algorithm>
#include <cstring>

#include "controls/ctldraw.h"
#include "controls/drawglobals.h"
#include "controls/listbox.h"
#include "controls/listbox_internal.h"
#include "controls/paneldraw.h"
#include "exec/exechooks.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "objects/actionrec.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"
#include "windows/scrollbar.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

namespace {

// Paints the listbox's rows and scroll bar from the item table and decides, after a change,
// whether to paint at once or to invalidate. The Draw method draws the parts back to front and, on
// reaching the list part, refreshes the items from the data and calls ListboxImmDraw, which draws
// the bar and hands the visible range to ListboxDrawContents. That gathers what the rows share in
// a RowContext, lays out one row, and shifts the same rectangles down for each further row. The
// symbol lookup reads the global table that ListboxInitIcons fills and ListboxDisposeIcons
// empties.
constexpr const char *kDBSource = "listbox";

// The two bits of the text mode that hold the justification. In LayRow a value of 0 gives a left
// margin when there is no symbol column, 0x10 gives a right margin, and other values give neither.
constexpr int32 kJustifyMask = 0x30, kJustifyRight = 0x10;
// The first custom symbol's number and the built-in symbols' last.
constexpr int32 kFirstCustomSymbol = 1000, kLastBuiltInSymbol = 36;
constexpr DColor kDisabledGrey = 0xCCCCCC, kWhite = 0xFFFFFF;
// White on black-and-white ports (black's is gBlackHint).
constexpr DColor kWhiteHint = 0xFFFFFF;
// An object waiting for its update (redrawn only through invalidation).
constexpr uint32 kPendingRedraw = kFPObjOverlapped;

// The custom symbols: the image ids of the icon families loaded at start-up.
UHandle gCustomSymbols = nullptr;
// Bounds the lookup in SymbolImage. It is set and cleared together with the handle, so a count
// above 0 means that gCustomSymbols holds that many image ids.
int32 gCustomSymbolCount = 0;

ImageID *CustomIds() { return reinterpret_cast<ImageID *>(*gCustomSymbols); }

uint32 ObjFlags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }

// The rectangles of one row, as the row at list.top.
struct RowRects {
    Rect row;      // the whole row
    Rect symbol;   // the symbol column or left margin (empty when none)
    Rect text;     // the text box
    Rect above, below, right;  // background strips
};

// Each block holds foreground, background and the two hints for black-and-white ports, in that
// order. DrawRow picks one block per row; disabled goes before selected.
struct RowColours {
    DColorBlock normal, selected, disabled;
};

// What stays the same for the rows of one drawing call. MakeContext looks it up once, so that the
// row loop doesn't search the parts again for each item.
struct RowContext {
    ObjHeap heap;
    int32 listbox;
    uint32 flags;
    FontId font;
    int32 justify;
    RowColours colours;
};

// Cuts the row from the outside in: symbol column or left margin, right margin, then the text box
// centred in height. With a list top of 0, a row height of 20 and a line height of 12, the text
// runs from 4 to 16 and the strips above and below are 0 to 4 and 16 to 20. The pieces tile the
// row without overlap, so DrawRow needs no erase of the whole row first.
RowRects LayRow(const Rect &list, int32 rowHeight, uint32 flags, int32 justify, int32 lineHeight) {
    RowRects r{};
    r.row = list;
    r.row.bottom = int16(list.top + rowHeight);
    Rect rest = r.row;
    if (flags & kListboxSymbols) {
        r.symbol = rest;
        r.symbol.right = int16(rest.left + ((flags & kListboxWideSymbols) ? kWideSymbolWidth : kSymbolWidth));
        rest.left = r.symbol.right;
    } else if (justify == 0) {
        r.symbol = rest;
        r.symbol.right = int16(rest.left + kTextMarginWidth);
        rest.left = r.symbol.right;
    }
    if (justify == kJustifyRight) {
        r.right = rest;
        r.right.left = int16(rest.right - kTextMarginWidth);
        rest.right = r.right.left;
    }
    r.text = rest;
    // A line as high as the row or higher keeps the whole row as its text box, and the strips
    // above and below come out empty.
    if (lineHeight < rowHeight) {
        r.text.top = int16(rest.top + (rowHeight - lineHeight) / 2);
        r.text.bottom = int16(r.text.top + lineHeight);
    }
    r.above = rest;
    r.above.bottom = r.text.top;
    r.below = rest;
    r.below.top = r.text.bottom;
    return r;
}

void Offset(RowRects &r, int32 dv) {
    for (Rect *x : {&r.row, &r.symbol, &r.text, &r.above, &r.below, &r.right})
        if (!DEmptyRect(x)) DOffsetRect(x, 0, dv);
}

// Derives the three colour blocks from the text colour and the list part's background. A missing
// part, or one without a background colour, counts as white. Just the selected block depends on
// the draw mode: normal modes use the highlight colour, the blink phase uses the blink colours
// with the text and background colours as fallbacks.
RowColours RowColoursFor(ObjHeap heap, int32 listbox, TH text, int32 mode) {
    DColor tc = 0, unused = 0;
    if (text) TGetColors(text, &tc, &unused);
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    DColor a = part ? DColor(uint32(ObjAt<CosmeticRec>(heap, part)->back)) : kDColorNone;
    if (a == kDColorNone) a = kWhite;
    RowColours c{};
    c.normal = DColorBlock{tc, a, gBlackHint, kWhiteHint};
    c.disabled = DColorBlock{kDisabledGrey, a, gBlackHint, kWhiteHint};
    if (mode != kDrawBlinkPhase && mode != kDrawBlinkNormal && mode != kDrawNormal)
        DBAssert(kDBSource, __LINE__, "a row drawn in an unknown draw mode");
    if (mode == kDrawBlinkNormal || mode == kDrawNormal) {
        const DColor hilite = DGetHiliteColor(a);
        // A highlight equal to the background would hide the selection, and one equal to the text
        // colour would hide the text. In both cases the two colours are swapped instead: black
        // text on white with a black highlight becomes white on black. The hints are swapped
        // either way, so the selection also shows on black-and-white ports.
        c.selected = (hilite != a && hilite != tc) ? DColorBlock{tc, hilite, kWhiteHint, gBlackHint}
                                                   : DColorBlock{a, tc, kWhiteHint, gBlackHint};
    } else {
        uint32 fg = 0, bg = 0;
        DrawBlinkColors(&fg, &bg);
        c.selected = DColorBlock{fg == kDColorNone ? tc : DColor(fg), bg == kDColorNone ? a : DColor(bg), kWhiteHint,
                                 gBlackHint};
    }
    return c;
}

// The image of a symbol number; 0 for none.
ImageID SymbolImage(uint32 flags, int32 symbol) {
    // Without the wide column, numbers above 36 go to the glyph lookup too. With it, and three
    // custom symbols loaded, 1002 gives entry 2, while 1003 and the numbers from 37 to 999 give no
    // image.
    if (symbol <= kLastBuiltInSymbol || !(flags & kListboxWideSymbols)) return ListboxGlyphToImage(symbol);
    if (symbol >= kFirstCustomSymbol && symbol < kFirstCustomSymbol + gCustomSymbolCount)
        return CustomIds()[symbol - kFirstCustomSymbol];
    return 0;
}

// Whether (heap, listbox) is being dragged over, and where it would drop.
int32 DropPosition(ObjHeap heap, int32 listbox) {
    // The track may be registered on the listbox or on its list part; both count as this listbox.
    const int32 tracked = gPanelDrawServices.getSetCurrentTrack(heap, -1);
    if (!tracked || (tracked != listbox && tracked != FindPart(heap, listbox, kPartListboxList, 0))) return -1;
    const int32 state = gPanelDrawServices.getSetCurrentTrackState(heap, -1);
    // The state holds the mode in its low 16 bits and the drop position in its high 16. Reading
    // the high half as signed turns 0xFFFF into -1, which DrawRow takes as no drop line.
    if ((state & 0xFFFF) != kLBTrackDragging) return -1;
    return int16(state >> 16);
}

void PaintIn(const Rect &r, DColor colour) {
    if (DEmptyRect(&r)) return;
    DSelectNormPen(colour, kWhiteHint);
    DPaintRect(&r);
}

// The length is one less than the width because the starting pixel is drawn too: from 10 to a
// right edge of 20 the line moves 9 and ends on 19, the last column inside the rectangle.
void HLine(const Rect &u, int32 v, DColor colour) {
    DSelectNormPen(colour, gBlackHint);
    DMoveTo(u.left, v);
    DLine(u.right - u.left - 1, 0);
}

// Paints one row piece by piece. The rectangles come in by value because the indent changes them,
// while the caller goes on shifting its own unindented set.
void DrawRow(const RowContext &cx, RowRects r, const LBItem &item, int32 index, int32 drop) {
    Rect u = r.row;
    const bool greyish = (item.flags & (kLBItemDisabled | kLBItemSeparator)) != 0;
    // On a black-and-white port the disabled block has the same hints as the normal one, so colour
    // can't show the state. The finished row is greyed out instead, and the dimmed text mode is
    // then left off to avoid dimming twice.
    const bool dim = greyish && DIsBW();
    const DColorBlock &c = greyish ? cx.colours.disabled
                                   : (item.flags & kLBItemSelected) ? cx.colours.selected : cx.colours.normal;
    if (item.flags & kLBItemSeparator) {
        PaintIn(u, c.back);
        HLine(u, (u.top + u.bottom) / 2, c.fore);
    } else {
        // The indent level is the top byte of the flags, so level 2 moves the text by two steps.
        // Limiting the left edge to the right one makes a very deep indent leave an empty box, not
        // an inverted one.
        const int32 k = kIndentStep * int32(item.flags >> 24);
        Rect symbolArea = r.symbol;
        if (k) {
            for (Rect *x : {&r.text, &r.above, &r.below}) x->left = int16(std::min<int32>(x->left + k, x->right));
            // With neither symbol column nor margin, the indent would leave an unpainted gap at
            // the left. A zero-width area at the row's edge is made here and widened by the indent
            // below.
            if (DEmptyRect(&symbolArea)) symbolArea = Rect{u.top, u.left, u.bottom, u.left};
            symbolArea.right = int16(std::min<int32>(symbolArea.right + k, u.right));
        }
        int32 mode = cx.justify;
        if ((item.flags & kLBItemDisabled) && !dim) mode |= kTextEditDimmed;
        int32 len = 0;
        const char *text = ListboxItemText(item, &len);
        TBox(&r.text, mode, text, len, cx.font, &c);
        PaintIn(symbolArea, c.back);
        if (cx.flags & kListboxSymbols) {
            const int32 symbol = int16(item.symbol & 0xFFFF);
            if (const ImageID image = SymbolImage(cx.flags, symbol)) {
                // Starts from the column before it was widened and shifts it by the indent, so the
                // image is centred in its own column and not across the indent as well. An image
                // larger than the column gets a negative offset and sticks out evenly on both
                // sides.
                Rect at = r.symbol;
                DOffsetRect(&at, k, 0);
                Rect natural{};
                IGetRect(image, &natural);
                const int32 w = natural.right - natural.left, h = natural.bottom - natural.top;
                Rect dest{int16(at.top + (at.bottom - at.top - h) / 2), int16(at.left + (at.right - at.left - w) / 2), 0,
                          0};
                dest.bottom = int16(dest.top + h);
                dest.right = int16(dest.left + w);
                IDraw(image, &natural, &dest, &c);
                if ((item.flags & kLBItemDisabled) && symbol > kLastBuiltInSymbol) DGrayOutRect(&dest, c.back);
            }
        }
        PaintIn(r.right, c.back);
        PaintIn(r.above, c.back);
        PaintIn(r.below, c.back);
        if (item.flags & kLBItemFocus) {
            // The focus frame comes after the background strips, which would otherwise paint over
            // its edges.
            DSelectPen(gHiliteStipplePen, gBlackHint, kWhiteHint);
            DFrameRect(&u);
        }
    }
    // Greying comes before the drop line, so the line stays solid on a disabled row.
    if (dim) DGrayOutRect(&u, c.back);
    if (drop >= 0) {
        // A drop position names the gap before an item. Position 3 draws at the top of row 3 and
        // at the bottom of row 2, so the line has a part in each neighbour and both must be
        // redrawn when it moves. A drop after the last item shows at the bottom of that item
        // alone.
        if (drop == index) HLine(u, u.top, c.fore);
        if (drop == index + 1) HLine(u, u.bottom - 1, c.fore);
    }
}

// A listbox without a text part still draws: it gets justification 0, the application font and
// text colour 0.
RowContext MakeContext(ObjHeap heap, int32 listbox, int32 mode) {
    const TH text = ListboxText(heap, listbox);
    RowContext cx{};
    cx.heap = heap;
    cx.listbox = listbox;
    cx.flags = ListboxFlags(heap, listbox);
    cx.justify = text ? TGetMode(text) & kJustifyMask : 0;
    cx.font = text ? TGetFont(text) : FontId(gMGConfigSettings.appFont);
    cx.colours = RowColoursFor(heap, listbox, text, mode);
    return cx;
}

// Lays the row at the list's top and shifts it by whole rows: with rows of 16, visible index 3
// starts 48 below the top. The text height comes from measuring an "x" in the row font.
RowRects FirstRow(const RowContext &cx, int32 visibleIndex) {
    Rect list{};
    ListboxListRects(cx.heap, cx.listbox, &list, nullptr);
    int16 size[2] = {0, 0};
    TTextSize("x", 1, cx.font, size);
    const int32 h = ListboxRowHeight(cx.heap, cx.listbox);
    RowRects r = LayRow(list, h, cx.flags, cx.justify, size[0]);
    Offset(r, visibleIndex * h);
    return r;
}

}  // namespace

TH ListboxText(ObjHeap heap, int32 listbox) { return LabelText(heap, ListboxTextPart(heap, listbox)); }

int32 ListboxNumFocusItems(ObjHeap heap, int32 listbox, int32 *first) {
    return ListboxNumMarked(heap, listbox, kLBItemFocus, first);
}

void ListboxDrawContents(ObjHeap heap, int32 listbox, LBD *lbd, int32 first, int32 last, int32 mode) {
    if (!lbd) {
        DBPrintf("No LBD in ListboxDrawContents!!!");
        return;
    }
    const int32 top = lbd->topItem, rows = ListboxNumRows(heap, listbox);
    // Callers may pass any range; it is cut to the rows in view and to the items that exist. With
    // a top item of 5 and 4 rows, a request for 0 to 20 draws 5 to 8. An empty list gives a last
    // index of -1 and stops here.
    first = std::max(first, top);
    last = std::min({last, top + rows - 1, ListboxItemCount(lbd) - 1});
    if (first > last) return;
    // Nothing to draw where the port shows none of the list (a closed
    // panel's window).
    Rect list{};
    ListboxListRects(heap, listbox, &list, nullptr);
    if (!WNeedsDraw(&list)) return;
    const RowContext cx = MakeContext(heap, listbox, mode);
    const int32 drop = DropPosition(heap, listbox);
    RowRects r = FirstRow(cx, first - top);
    const int32 h = ListboxRowHeight(heap, listbox);
    for (int32 i = first; i <= last; i++) {
        DrawRow(cx, r, ListboxItems(lbd)[i], i, drop);
        Offset(r, h);
    }
}

// Stricter than ListboxDrawContents, which quietly cuts its range: an item out of view is reported
// as a caller's error. ListboxItemChanged tests for visibility before it calls this.
void ListboxDrawItem(ObjHeap heap, int32 listbox, LBD *lbd, int32 item, int32 mode) {
    const int32 top = lbd ? lbd->topItem : 0;
    if (!lbd || item < 0 || item >= ListboxItemCount(lbd) || item < top ||
        item >= top + ListboxNumRows(heap, listbox)) {
        DBAssert(kDBSource, __LINE__, "ListboxDrawItem: an item that is not shown");
        return;
    }
    ListboxDrawContents(heap, listbox, lbd, item, item, mode);
}

// Draws at once, without going through invalidation. In the state that shows text, the text part
// is drawn in place of the rows and the bar.
extern "C" void ListboxImmDraw(ObjHeap heap, int32 listbox, int32 mode, int32 withBar) {
    if (ObjFlags(heap, listbox) & kListboxShowsText) {
        if (const int32 text = ListboxTextPart(heap, listbox)) oDraw(heap, text, nullptr, 0, kDrawNormal);
        return;
    }
    LBD *lbd = ListboxLBD(heap, listbox);
    if (!lbd) return;
    Rect bar{};
    const int32 rows = ListboxNumRows(heap, listbox), count = ListboxItemCount(lbd);
    if (ListboxListRects(heap, listbox, nullptr, &bar) && withBar && WNeedsDraw(&bar))
        DrawSBar(&bar, lbd->topItem, rows, count, nullptr, nullptr, 1);
    if (rows > 0) ListboxDrawContents(heap, listbox, lbd, lbd->topItem, std::min(lbd->topItem + rows - 1, count - 1), mode);
}

// Expects topItem to hold the new value already, since the drawing reads it from the data; the two
// arguments just tell whether anything moved. The visible rows are drawn anew, not shifted on
// screen.
void ListboxScrollRedraw(ObjHeap heap, int32 listbox, int32 oldTop, int32 newTop, int32 withBar) {
    if (oldTop == newTop) return;
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    if (part && (ObjFlags(heap, part) & kPendingRedraw)) {
        const Rect r = ObjBounds(heap, part);
        HeapInvalRect(heap, &r);
        return;
    }
    ListboxImmDraw(heap, listbox, kDrawNormal, withBar);
}

extern "C" void ListboxContentsChanged(ObjHeap heap, int32 listbox) {
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    if (!part || ObjHidden(heap, listbox) || ObjHidden(heap, part)) return;
    if ((ObjFlags(heap, listbox) & kFPObjGreyed) || (ObjFlags(heap, part) & kPendingRedraw)) {
        oInvalidate(heap, part, 0);
        return;
    }
    // The list part goes first because the bar and the rows are painted on top of it.
    oDraw(heap, part, nullptr, 0, kDrawNormal);
    ListboxImmDraw(heap, listbox, kDrawNormal, 1);
}

extern "C" void ListboxItemChanged(ObjHeap heap, int32 listbox, LBD *lbd, int32 item) {
    if (!lbd) {
        DBAssert(kDBSource, __LINE__, "ListboxItemChanged without listbox data");
        return;
    }
    const int32 top = lbd->topItem, rows = ListboxNumRows(heap, listbox);
    // Changes out of view need no drawing. With top 5, 4 rows and 7 items, just items 5 and 6
    // pass.
    if (item < top || item >= std::min(top + rows, ListboxItemCount(lbd))) return;
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    if (part && (ObjFlags(heap, part) & kPendingRedraw)) {
        const Rect r = ListboxRowRect(heap, listbox, lbd, item);
        HeapInvalRect(heap, &r);
        return;
    }
    ListboxDrawItem(heap, listbox, lbd, item, FindHowToDraw(heap, listbox, kDrawNormal));
}

extern "C" int32 StdListboxODrawMethod(ObjHeap heap, int32 listbox, const void *value, int32 word, int32) {
    // The rest of the code finds the list by kPartListboxList, so a part that still carries the
    // content ID is renamed before anything is drawn.
    for (int32 i = 0, list = ObjPartsList(heap, listbox); i < ListCount(heap, list); i++) {
        const int32 part = ListEntry(heap, list, i);
        if (ObjAt(heap, part)->partID == kPartContent) {
            ObjAt(heap, part)->partID = int16(kPartListboxList);
            DBPrintf("Mutated kContentRectID to kListboxContentID");
        }
    }
    if (!ObjNeedsDraw(heap, listbox)) return 0;
    const int32 d = FindHowToDraw(heap, listbox, kDrawNormal);
    // The rows are drawn as soon as their part is, so that parts lying in front of the list are
    // painted over them afterwards.
    ForVisiblePartsBackToFront(heap, listbox, [&](int32 part) {
        const int32 id = ObjAt(heap, part)->partID;
        // In a blink phase just the parts in the alarm list blink; the others are drawn normally.
        const int32 m = d == kDrawBlinkPhase ? (IfPartInAlarmList(heap, listbox, id) ? kDrawBlinkPhase : kDrawNormal) : d;
        oDraw(heap, part, nullptr, 0, m);
        if (id == kPartListboxList) {
            ListboxUpdateItemsFromData(heap, listbox, value, 0);
            ListboxImmDraw(heap, listbox, d, 1);
        }
    });
    DDOODrawMethod(heap, listbox, value, word, kDrawNormal);
    return 0;
}

// Hidden and greyed listboxes leave the items as they are. Nothing is lost, because the Draw
// method reads the items from the value again before it paints the rows.
extern "C" int32 StdListboxODisplayValMethod(ObjHeap heap, int32 listbox, const void *, const void *value) {
    if (ObjHidden(heap, listbox)) return 0;
    if ((ObjFlags(heap, listbox) & kFPObjGreyed) || gDisplayToGrayedDDO) {
        oInvalidate(heap, listbox, 1);
        return kReplyInvalidated;
    }
    ListboxUpdateItemsFromData(heap, listbox, value, 1);
    return 0;
}

// Loads consecutive ids until the first that gives no image, so a gap in the numbering ends the
// set. The old set is disposed of first, and the globals are assigned after the last step that can
// fail: an error leaves no symbols loaded.
extern "C" MgErr ListboxInitIcons(int32 firstId) {
    constexpr int32 kGrowBy = 32;
    ListboxDisposeIcons();
    UHandle ids = AZNewHClr(kGrowBy * int32(sizeof(ImageID)));
    if (!ids) return mgErrMemFull;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    int32 n = 0;
    // Undoes a partial load. It releases the n stored images; an id fetched but not yet stored
    // must be released by the code that calls this.
    auto release = [&] {
        for (int32 i = 0; i < n; i++) IRelease(reinterpret_cast<ImageID *>(*ids)[i]);
        AZDisposeHandle(ids);
        return mgErrMemFull;
    };
    for (;; n++) {
        ImageID id = 0;
        if (IGet(file, kImageFamily, firstId + n, &id, 1) != mgNoErr || !id) {
            if (id) IRelease(id);
            break;
        }
        // Room is added before the store that needs it: the block starts with 32 entries, and at n
        // = 32 it grows to 64.
        if (n && n % kGrowBy == 0 && AZSetHandleSize(ids, (n + kGrowBy) * int32(sizeof(ImageID))) != mgNoErr) {
            IRelease(id);
            return release();
        }
        reinterpret_cast<ImageID *>(*ids)[n] = id;
    }
    // Trims the spare room but keeps space for one entry, so a load that found nothing asks for no
    // zero-sized block.
    if (AZSetHandleSize(ids, std::max(n, 1) * int32(sizeof(ImageID))) != mgNoErr) return release();
    gCustomSymbols = ids;
    gCustomSymbolCount = n;
    return mgNoErr;
}

// Releases the images while their ids can still be read from the handle. Clearing the handle makes
// a second call do nothing.
extern "C" void ListboxDisposeIcons(void) {
    if (!gCustomSymbols) return;
    for (int32 i = 0; i < gCustomSymbolCount; i++) IRelease(CustomIds()[i]);
    AZDisposeHandle(gCustomSymbols);
    gCustomSymbols = nullptr;
    gCustomSymbolCount = 0;
}

extern "C" int32 ListboxCustomSymbolCount(void) { return gCustomSymbolCount; }

// The table is static because the result carries a pointer to it that must outlive the call.
CtlMethodTable ListboxDrawMethods(void) {
    static const DPMethodEntry kMethods[] = {
        DPEntry<kSlotDraw>(kClassListbox, StdListboxODrawMethod),
        DPEntry<kSlotDisplayVal>(kClassListbox, StdListboxODisplayValMethod),
    };
    return {kMethods, int32(sizeof kMethods / sizeof kMethods[0])};
}
