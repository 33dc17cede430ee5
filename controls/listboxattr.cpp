// The listbox's own properties: rows, width, selection and key-match
// modes, scroll bar and symbols shown, top item, the item activated last,
// and the items' texts, symbols and disabled states.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/attr_internal.h"
#include "controls/listbox.h"
#include "controls/listbox_internal.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "windows/textrec.h"

namespace {

// Answers one read or write of a listbox property per call. A read takes its value from the option
// flags, the layout or the items. A write first forgets the item activated last, then changes the
// flags, bounds or item data. The helpers that change what the list shows note it in a Redraws,
// and the end of Write turns that into a row drawn, the whole list drawn or an invalidation. Width
// and the two mode properties return before that step.
constexpr const char *kDBSource = "listbox";

// The values are the p->index numbers, counted from 0 by position, so an entry inserted in the
// middle would renumber those after it.
enum : int32 {
    kPropRows,
    kPropWidth,
    kPropSelectionMode,
    kPropKeyMatch,
    kPropScrollBar,
    kPropSymbols,
    kPropTopItem,
    kPropActiveItem,
    kPropTexts,
    kPropSymbolWords,
    kPropDisabled,
};
// With at most 16000 rows, rows times a 16-bit row height stays within int32, so WriteRows can
// multiply before it checks the coordinate limit.
constexpr int32 kCoordLimit = 16000, kMinWidth = 64, kMaxRows = 16000;
constexpr uint32 kKeyMatchCase = 0x10, kKeyMatchCaseless = 0x20;
// The text part's mode bit that follows the scroll bar.
constexpr int32 kTextScrollBarBit = 0x1000;

// What a write leaves to redraw.
struct Redraws {
    // When set, the whole list is redrawn and items is not consulted.
    bool whole = false;
    // Changed rows in ascending order, none twice. Exactly one entry may be drawn as a single row;
    // several are handled like a whole redraw.
    std::vector<int32> items;
};

// Whether the write may redraw at once: the node's last property, not
// hidden, not greyed (then only an invalidation).
bool DrawNow(const AttrParams *p) { return p->last && !p->hidden && !p->greyed; }

// *has separates an item with no text handle from one whose text is empty; both give an empty
// string.
std::string TextOf(const LBItem &item, bool *has) {
    *has = item.text.get() != nullptr;
    int32 n = 0;
    const char *text = ListboxItemText(item, &n);
    return std::string(text, size_t(n));
}

int32 Read(ObjHeap heap, int32 listbox, LBD *lbd, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    const uint32 flags = ListboxFlags(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    switch (p->index) {
        case kPropRows: AttrPutI32(p, v, ListboxNumRows(heap, listbox)); return 0;
        case kPropWidth: {
            Rect r{};
            oGetRect(heap, listbox, &r, 0);
            AttrPutU32(p, v, uint32(r.right - r.left));
            return 0;
        }
        case kPropSelectionMode: AttrPutI32(p, v, int32(flags & kListboxModeMask)); return 0;
        case kPropKeyMatch: {
            const uint32 m = flags & kListboxKeyMatch;
            // Only one of the two bits alone counts as a mode; both set, or neither, reads as 0.
            AttrPutI32(p, v, m == kKeyMatchCase ? 1 : m == kKeyMatchCaseless ? 2 : 0);
            return 0;
        }
        case kPropScrollBar: AttrPutBool(p, v, !(flags & kListboxNoScrollBar)); return 0;
        case kPropSymbols: AttrPutBool(p, v, (flags & kListboxSymbols) != 0); return 0;
        case kPropTopItem: AttrPutI32(p, v, lbd->topItem); return 0;
        case kPropActiveItem:
            AttrPutI32(p, v, lbd->activeItem);
            // Cleared only after the value has been put, so the activation is reported once and
            // then reads as -1.
            ListboxLBD(heap, listbox)->activeItem = -1;
            return 0;
        case kPropTexts: {
            std::vector<std::string> texts;
            for (int32 i = 0; i < n; i++) {
                bool has = false;
                texts.push_back(TextOf(ListboxItems(lbd)[i], &has));
            }
            return AttrPutStrings(p, v, texts);
        }
        case kPropSymbolWords:
        case kPropDisabled: {
            std::vector<int64_t> out;
            for (int32 i = 0; i < n; i++) {
                const LBItem &item = ListboxItems(lbd)[i];
                // Symbols give one number per item, the separator bit included. Disabled items
                // give only their indices: with items 1 and 4 of five disabled, the answer is 1,
                // 4.
                if (p->index == kPropSymbolWords) out.push_back(int32(item.symbol));
                else if (item.flags & kLBItemDisabled) out.push_back(i);
            }
            return AttrPutNums(p, v, tdInt32, out);
        }
        default:
            DBPrintf("bad index in ListboxAttr %ld", long(p->index));
            DBAssert(kDBSource, __LINE__, "a listbox property index outside its cluster");
            return 0;
    }
}

// The row count, the list part's bottom and the listbox around it must change together; a missing
// list part or a row height of 0 leaves all three alone.
int32 WriteRows(ObjHeap heap, int32 listbox, AttrParams *p, Redraws *r) {
    uint32 want = 0;
    if (!AttrGetU32(p, AttrValueOf(p), &want)) return 0;
    int32 rows = int32(std::clamp<uint32>(want, 1, kMaxRows));
    const int32 part = FindPart(heap, listbox, kPartListboxList, 0);
    const int32 h = ListboxRowHeight(heap, listbox);
    if (!part || h <= 0) return 0;
    Rect L = ObjBounds(heap, part);
    // Cuts the count so that the bottom stays within 16000. With top 100 and height 16, 1000 rows
    // would end at 16100, so (16000 - 100) / 16 gives 993 rows, ending at 15988.
    if (rows != ListboxNumRows(heap, listbox) && L.top + rows * h > kCoordLimit - 1) rows = (kCoordLimit - L.top) / h;
    if (rows == ListboxNumRows(heap, listbox)) return 0;
    ObjField<be16>(heap, listbox, kListboxNumRowsAt) = int16(rows);
    // Invalidated before and again after the sizing, so that both the old and the new extent are
    // covered.
    AttrInval(heap, listbox);
    L.bottom = int16(L.top + rows * h);
    oSize(heap, part, &L, 0);
    Rect b = ObjBounds(heap, listbox);
    oSize(heap, listbox, &b, kPartListboxList);
    AttrInval(heap, listbox);
    // Needs the new row count already stored. With 20 items and top item 15, growing from 5 to 10
    // rows would show blank rows, so the top goes back to 10.
    ListboxValidateTopItem(heap, listbox);
    r->whole = true;
    return 0x20080;
}

int32 WriteWidth(ObjHeap heap, int32 listbox, AttrParams *p) {
    uint32 want = 0;
    if (!AttrGetU32(p, AttrValueOf(p), &want)) return 0;
    Rect b{};
    oGetRect(heap, listbox, &b, 0);
    // Compared in 64 bits because the request may exceed int32. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires; with left at 100 the
    // widest is 15900.
    const int32 w = int32(std::clamp<int64_t>(int64_t(want), kMinWidth, std::max(kMinWidth, kCoordLimit - b.left)));
    if (w == b.right - b.left) return 0;
    AttrInval(heap, listbox);
    // The minimum width can still pass the 16-bit range when left is very large: 32750 + 64 is cut
    // to 32767.
    b.right = int16(std::min(b.left + w, 32767));
    oSize(heap, listbox, &b, 0);
    AttrInval(heap, listbox);
    return 0x20080;
}

// The number of strings becomes the number of items; items that remain keep their flags and
// symbols.
int32 WriteTexts(ObjHeap heap, int32 listbox, AttrParams *p, Redraws *r) {
    std::vector<std::string> given;
    if (!AttrGetStrings(p, AttrValueOf(p), &given)) return 0;
    const int32 old = ListboxItemCount(ListboxLBD(heap, listbox));
    const int32 n = int32(given.size());
    if (ListboxSetNumItems(heap, listbox, n) != mgNoErr) return kReplyMemFull;
    bool changed = n != old;
    for (int32 i = 0; i < n; i++) {
        bool has = false;
        const std::string text = TextOf(ListboxItems(ListboxLBD(heap, listbox))[i], &has);
        // An unchanged text keeps its handle. An item without a handle gets one even when the
        // given text is empty.
        if (has && text == given[size_t(i)]) continue;
        const int32 len = int32(given[size_t(i)].size());
        UHandle t = DSNewHandle(4 + len);
        // The old handle is released only after the new one is filled, so the item whose
        // allocation fails still has its old text.
        if (!t) return kReplyMemFull;
        // The text is stored as a native 4-byte length followed by the characters, without a
        // terminator: "ab" takes 6 bytes.
        std::memcpy(*t, &len, 4);
        std::memcpy(*t + 4, given[size_t(i)].data(), size_t(len));
        // Looked up after the allocation, so no reference into the items is held across it.
        LBItem &now = ListboxItems(ListboxLBD(heap, listbox))[i];
        if (UHandle was = now.text.get()) DSDisposeHandle(was);
        now.text = t;
        changed = true;
    }
    if (!changed) return 0;
    ListboxLBD(heap, listbox)->topItem = 0;
    // Added items start unmarked though the value may already name one: with value 7, growing from
    // 5 to 10 items must mark item 7. No redraw is asked for here because the whole list follows.
    if (n > old) ListboxUpdateItemsFromData(heap, listbox, oDataPtr(heap, listbox, 0, 0, nullptr), 0);
    r->whole = true;
    return 0;
}

int32 WriteSymbols(ObjHeap heap, int32 listbox, AttrParams *p, Redraws *r) {
    std::vector<int64_t> given;
    if (!AttrGetNums(p, AttrValueOf(p), tdInt32, &given)) return 0;
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    const bool shown = (ListboxFlags(heap, listbox) & kListboxSymbols) != 0;
    for (int32 i = 0; i < n; i++) {
        // Items beyond the end of the given array get symbol 0, and surplus numbers are ignored.
        const uint32 word = i < int32(given.size()) ? uint32(int32(given[size_t(i)])) : 0;
        LBItem &item = ListboxItems(lbd)[i];
        if (item.symbol == word) continue;
        const uint32 was = item.symbol;
        item.symbol = word;
        const bool separator = ((was ^ word) & kLBSymbolSeparator) != 0;
        if (separator) ListboxSetFlagsFromGlyph(&item);
        // A changed separator bit redraws the row even with symbols hidden; other symbol changes
        // matter only while symbols show. Going from 0x0005 to 0x8005 differs in 0x8000, so flags
        // and row both follow. Changes above the low 16 bits are stored without a redraw.
        if (separator || (shown && ((was ^ word) & 0xFFFF))) r->items.push_back(i);
    }
    return 0;
}

int32 WriteDisabled(ObjHeap heap, int32 listbox, AttrParams *p, Redraws *r) {
    std::vector<int64_t> given;
    if (!AttrGetNums(p, AttrValueOf(p), tdInt32, &given)) return 0;
    LBD *lbd = ListboxLBD(heap, listbox);
    const int32 n = ListboxItemCount(lbd);
    std::vector<int32> listed;
    // Filtered while still 64 bits wide, so a huge number cannot be narrowed into a valid index.
    // Duplicates do no harm to the search below.
    for (int64_t i : given)
        if (i >= 0 && i < n) listed.push_back(int32(i));
    std::sort(listed.begin(), listed.end());
    for (int32 i = 0; i < n; i++) {
        LBItem &item = ListboxItems(lbd)[i];
        const bool want = std::binary_search(listed.begin(), listed.end(), i);
        if (((item.flags & kLBItemDisabled) != 0) == want) continue;
        if (want) {
            // A disabled item must not stay marked as selected, so the mark goes along with
            // selectability.
            item.flags = (item.flags | kLBItemDisabled | kLBItemUnselectable) & ~kLBItemSelected;
        } else {
            item.flags &= ~(kLBItemDisabled | kLBItemUnselectable);
            // Clearing the unselectable flag is right only for ordinary items; this sets it again
            // for one whose symbol word makes it a separator.
            ListboxSetFlagsFromGlyph(&item);
        }
        r->items.push_back(i);
    }
    return 0;
}

int32 Write(ObjHeap heap, int32 listbox, LBD *lbd, AttrParams *p) {
    // Happens before the index and value are looked at, so even a write that is ignored clears it.
    lbd->activeItem = -1;
    const AttrValue v = AttrValueOf(p);
    uint32 flags = ListboxFlags(heap, listbox);
    Redraws r;
    int32 reply = 0;
    switch (p->index) {
        case kPropRows: reply = WriteRows(heap, listbox, p, &r); break;
        case kPropWidth: return WriteWidth(heap, listbox, p);
        case kPropSelectionMode: {
            int32 mode = 0;
            if (AttrGetI32(p, v, &mode) && mode >= 0 && mode <= 3)
                ListboxSetFlags(heap, listbox, (flags & ~kListboxModeMask) | uint32(mode));
            return 0;
        }
        case kPropKeyMatch: {
            int32 mode = 0;
            if (!AttrGetI32(p, v, &mode)) return 0;
            flags &= ~kListboxKeyMatch;
            if (mode == 1) flags |= kKeyMatchCase;
            if (mode == 2) flags |= kKeyMatchCaseless;
            ListboxSetFlags(heap, listbox, flags);
            return 0;
        }
        case kPropScrollBar: {
            bool show = false;
            // Returns when the bar is already in the wanted state, so the toggles below can only
            // move to that state.
            if (!AttrGetBool(p, v, &show) || show == !(flags & kListboxNoScrollBar)) return 0;
            ListboxSetFlags(heap, listbox, flags ^ kListboxNoScrollBar);
            if (TH t = ListboxText(heap, listbox)) TSetMode(t, TGetMode(t) ^ kTextScrollBarBit, 0);
            r.whole = true;
            break;
        }
        case kPropSymbols: {
            bool show = false;
            if (!AttrGetBool(p, v, &show) || show == ((flags & kListboxSymbols) != 0)) return 0;
            ListboxSetFlags(heap, listbox, flags ^ kListboxSymbols);
            // Showing or hiding symbols can change the minimum row height and with it the list
            // part, so the listbox is sized first and the text part laid over the final list
            // afterwards.
            if (ListboxSizeToFont(heap, listbox) & kReplyBoundsChanged) {
                Rect b = ObjBounds(heap, listbox);
                oSize(heap, listbox, &b, kPartListboxList);
            }
            ListboxSizeLabelToList(heap, listbox);
            r.whole = true;
            break;
        }
        case kPropTopItem: {
            int32 top = 0;
            if (!AttrGetI32(p, v, &top)) return 0;
            // The last top item still fills the rows: 30 items in 8 rows allow 0 to 22, while 5
            // items allow only 0.
            top = std::clamp(top, 0, std::max(0, ListboxItemCount(lbd) - ListboxNumRows(heap, listbox)));
            if (top == lbd->topItem) return 0;
            lbd->topItem = uint16(top);
            r.whole = true;
            break;
        }
        case kPropActiveItem: return 0;
        case kPropTexts: reply = WriteTexts(heap, listbox, p, &r); break;
        case kPropSymbolWords: reply = WriteSymbols(heap, listbox, p, &r); break;
        case kPropDisabled: reply = WriteDisabled(heap, listbox, p, &r); break;
        default: DBPrintf("bad index in ListboxAttr %ld", long(p->index)); return 0;
    }
    if (!r.whole && r.items.size() == 1 && DrawNow(p)) {
        ListboxItemChanged(heap, listbox, ListboxLBD(heap, listbox), r.items[0]);
        return reply;
    }
    // A hidden listbox draws nothing, but the helper's reply, such as changed bounds, still goes
    // back.
    if ((!r.whole && r.items.empty()) || p->hidden) return reply;
    if (DrawNow(p)) {
        ListboxContentsChanged(heap, listbox);
        return reply | kReplyRedrawObject;
    }
    oInvalidate(heap, listbox, 1);
    return reply | 0x30000;
}

}  // namespace

// The null check here is what lets Read and Write use lbd without testing it.
extern "C" int32 HandleListboxClassAttr(ObjHeap heap, int32 listbox, AttrParams *p) {
    LBD *lbd = ListboxLBD(heap, listbox);
    if (!lbd) return 0;
    return p->read ? Read(heap, listbox, lbd, p) : Write(heap, listbox, lbd, p);
}
