// The table's readers of a VI-strings file: its row and column headers and
// cell fonts ("PRIV") and its default cells ("DEFAULT"). Reached through the
// edit hooks from the table's edit-selection method during an import.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/setdir.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/uicontext.h"
#include "objects/vishandlers.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/fontmgr.h"

namespace {

// The number of strings of a 1-D string array handle and the slot of
// string i.
int32 StringCount(UHandle h) {
    if (!h || !*h || DSGetHandleSize(h) < 4) return 0;
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    // The stored count is capped by the slots that fit behind it: a 12-byte handle has room for
    // (12 - 4) / 4 = 2, so a count of 5 gives 2 and a negative one gives 0.
    return std::clamp(n, 0, (DSGetHandleSize(h) - 4) / 4);
}
// The address comes from the handle's block as it lies now and i is not checked here, so callers
// bound i with StringCount and ask again after anything that may move the block.
UPtr StringSlot(UHandle h, int32 i) { return *h + 4 + 4 * i; }

// The headers of one dimension: row headers (column -1 in the edit cell)
// or column headers (row -1).
int32 ReadHeaders(VISParseState *state, ObjHeap heap, int32 table, bool rows, bool *changed) {
    const int32 token = rows ? kVISTokRowHeader : kVISTokColHeader;
    if (int32 r = VISExpect(state, table, token, true)) return r;
    // Looked up anew on each call, so that no handle or pointer is kept across the reads and
    // stores of the list.
    auto headers = [&] {
        const TablePrivate *pd = TablePrivateOf(heap, table);
        return pd ? (rows ? pd->rowHeaders.get() : pd->columnHeaders.get()) : nullptr;
    };
    const int32 n = StringCount(headers());
    const int32 r = VISReadStringList(state, table, n, [&](int32 i, const std::string &text) {
        const UHandle h = headers();
        // The count was taken before the list was read, so an array that has gone or shrunk since
        // then ends in an error instead of a write past its end.
        if (!h || i >= StringCount(h)) return int32(kVISErrMemory);
        // Equal text leaves the slot, the edit cell and the changed flag alone, so importing
        // identical strings does not mark the document.
        if (VISSameText(LoadHandleSlot(StringSlot(h, i)), text)) return int32(kVISOK);
        if (VISStoreText(StringSlot(h, i), text)) return int32(kVISErrMemory);
        // The edit cell follows the header just stored: row header 3 gives row 3, column -1, and
        // column header 3 gives row -1, column 3.
        ObjField<be32>(heap, table, kTableEditRowAt) = rows ? i : -1;
        ObjField<be32>(heap, table, kTableEditColumnAt) = rows ? -1 : i;
        *changed = true;
        return int32(kVISOK);
    });
    if (r) return r;
    return VISExpect(state, table, token, false);
}

// The entries of the cell-attribute list that set a font, each as its
// cell and an optional "FONT"; the font carries over from entry to entry.
int32 ReadCellFonts(VISParseState *state, ObjHeap heap, int32 table, bool *changed) {
    if (int32 r = VISExpect(state, table, kVISTokCellFonts, true)) return r;
    VISFont font;
    VISFontInitApp(&font);
    int32 n = 0;
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (pd) TableCellList(pd, &n);
    for (int32 i = 0; i < n; i++) {
        // The private data and the list are fetched again for each entry, because reading and
        // storing the one before may have moved them.
        pd = TablePrivateOf(heap, table);
        int32 count = 0;
        TableCellData *list = pd ? TableCellList(pd, &count) : nullptr;
        if (!list || i >= count) break;
        // Skipped without consuming input. This test must stay the same as the one that counts
        // fontEntries in the caller, which decides whether the element is expected at all.
        if (!(list[i].setMask & kCellFont)) continue;
        // A copy, since the list pointer is not relied on once the parser and font calls below
        // have run.
        const TableCellData entry = list[i];
        int32 row = 0, column = 0;
        const int32 cellAt = state->position;
        if (int32 err = VISReadCellEntry(state, &row, &column)) return VISFail(state, err, table, cellAt);
        // The file must name the cells in the order of the list; an entry for another cell fails
        // at the position where that entry began.
        if (row != entry.row || column != entry.column) return VISFail(state, kVISErrCellFont, table, cellAt);
        bool read = false;
        const int32 at = VISElementAt(state);
        if (int32 err = VISReadOptionalFontTag(state, &font, table, &read)) return VISFail(state, err, table, at);
        // From here this function owns the new font: each path either disposes of it or hands it
        // to the font list.
        const FontId wanted = VISNewFont(&font);
        // An entry without a text colour of its own never counts as the same, so it goes on to get
        // its colour set even when the font matches.
        const bool sameColour = (entry.setMask & kCellTextColor) && entry.textColor == uint32(font.color);
        if (wanted == TableFontAt(heap, table, entry.font) && sameColour) {
            VISDisposeFont(wanted);
            continue;
        }
        // The entry's slot of the font list takes the new font.
        const UHandle fonts = ObjField<beHandleSlot>(heap, table, kTableFontsAt).get();
        const int32 size = fonts ? AZGetHandleSize(fonts) : 0;
        const int32 nFonts = size >= 4 ? std::clamp<int32>(*reinterpret_cast<const be32 *>(*fonts), 0, (size - 4) / 4) : 0;
        if (entry.font < 0 || entry.font >= nFonts) {
            VISDisposeFont(wanted);
            return VISFail(state, kVISErrMemory, table, at);
        }
        be32 &slot = reinterpret_cast<be32 *>(*fonts + 4)[entry.font];
        const FontId old = FontId(int32(slot));
        // The slot takes the new font before the old one is disposed of, so the list does not name
        // a disposed font in between.
        slot = wanted;
        VISDisposeFont(old);
        pd = TablePrivateOf(heap, table);
        list = pd ? TableCellList(pd, &count) : nullptr;
        if (list && i < count) {
            list[i].textColor = uint32(font.color);
            list[i].setMask |= kCellTextColor;
        }
        *changed = true;
    }
    return VISExpect(state, table, kVISTokCellFonts, false);
}

}  // namespace

// Walks the element in a fixed order: row headers, column headers, then cell fonts. The first
// error is returned at once, before the closing tag and the redraw.
int32 VISWriteParseStdTablePrivData(VISParseState *state, int32 message, ObjHeap heap, int32 table) {
    if (!VISReads(state, message)) return 0;
    if (int32 r = VISExpect(state, table, kVISTokPriv, true)) return r;
    bool changed = false;
    // The flags decide which header elements are expected: a table that does not show its row
    // headers must have none in the file.
    const uint32 flags = ObjAt(heap, table)->flags;
    if (flags & kTableShowRowHeaders)
        if (int32 r = ReadHeaders(state, heap, table, true, &changed)) return r;
    if (flags & kTableShowColumnHeaders)
        if (int32 r = ReadHeaders(state, heap, table, false, &changed)) return r;
    int32 fontEntries = 0;
    if (TablePrivate *pd = TablePrivateOf(heap, table)) {
        int32 n = 0;
        const TableCellData *list = TableCellList(pd, &n);
        for (int32 i = 0; list && i < n; i++)
            if (list[i].setMask & kCellFont) fontEntries++;
    }
    if (fontEntries)
        if (int32 r = ReadCellFonts(state, heap, table, &changed)) return r;
    if (changed) {
        VISDocMod(heap);
        if (!ObjHidden(heap, table)) oInvalidate(heap, table, 0);
    }
    return VISExpect(state, table, kVISTokPriv, false);
}

int32 VISWriteParseStdTableDefData(VISParseState *state, int32 message, ObjHeap heap, int32 table) {
    if (!VISReads(state, message) || gInRefNum) return 0;
    if (int32 r = VISExpect(state, table, kVISTokDefault, true)) return r;
    if (int32 r = VISExpect(state, table, kVISTokStrings, true)) return r;
    void *def = VISDefaultData(heap, table);
    // Goes through the slot of the default data each time, so the loop works on the array's
    // present address; without default data it gives null, and n stays 0.
    auto cells = [&] { return def ? LoadHandleSlot(def) : nullptr; };
    int32 n = 0;
    if (const UHandle h = cells(); h && DSGetHandleSize(h) >= 8) {
        const int32 *sizes = reinterpret_cast<const int32 *>(*h);
        // Two 4-byte dimension sizes precede the slots, so a 48-byte handle holds at most (48 - 8)
        // / 4 = 10 cells, and a larger product of the sizes is cut to 10.
        n = std::clamp(NArrayElts(2, sizes), 0, (DSGetHandleSize(h) - 8) / 4);
    }
    bool changed = false;
    for (int32 i = 0; i < n; i++) {
        UPtr slot = *cells() + 8 + 4 * i;
        if (VISSameText(LoadHandleSlot(slot), std::string())) continue;  // an empty cell has no element
        const int32 at = VISElementAt(state);
        std::string text;
        if (int32 err = VISReadTextElement(state, kVISTokString, &text)) return VISFail(state, err, table, at);
        // Computed again, because reading the element may have moved the array.
        slot = *cells() + 8 + 4 * i;
        if (VISSameText(LoadHandleSlot(slot), text)) continue;
        if (VISStoreText(slot, text)) return VISFail(state, kVISErrMemory, table, at);
        changed = true;
    }
    if (changed) {
        VISDocMod(heap);
        SetDDODefault(heap, table, 0);
    }
    if (int32 r = VISExpect(state, table, kVISTokStrings, false)) return r;
    return VISExpect(state, table, kVISTokDefault, false);
}
