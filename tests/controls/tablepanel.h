// The tables' test fixture: a table control of "r,c" cells on an operated
// panel, its private data in the data space, and readers of its attribute
// list, its lookups and the drawn texts. Used by the table tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls/table.h"
#include "objects/tabledata.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "tests/controls/operatedpanel.h"
#include "tests/controls/tablecells.h"
#include "tests/graphics/drawcalls.h"

namespace tabletest {

using operated::DrawScope;
using operated::OperatedPanelTest;

constexpr DColor kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The text of the string whose slot is at slot ("" for none).
inline std::string StringAt(const void *slot) {
    const UHandle h = slot ? static_cast<const HandleSlot *>(slot)->get() : nullptr;
    if (!h) return "";
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
}
// The rows and columns of a two-dimensional array handle.
inline std::pair<int32, int32> TableDimsOf(UHandle array) {
    int32 d[2] = {0, 0};
    if (array) std::memcpy(d, *array, 8);
    return {d[0], d[1]};
}

class TableTest : public OperatedPanelTest {
protected:
    // A table of rows x columns cells "r,c" whose content area lies at
    // content (by default {100, 10, 200, 300}) inside a frame 2 pixels
    // wider, fill colour white and no grid colour; its private data in the
    // data space. Three rows and three columns are visible.
    struct Table {
        TypedPanel::Control c;
        int32 content = 0;
        int32 frame = 0;
    };
    Table Make(int32 rows, int32 columns, uint32 flags = 0, Rect content = Rect{100, 10, 200, 300}) {
        Table tb;
        const Rect outer{int16(content.top - 2), int16(content.left - 2), int16(content.bottom + 2),
                         int16(content.right + 2)};
        tb.c = t->Add(kClassTable, "[,]string", outer, kTableObjectBytes);
        tb.frame = p.Part(tb.c.ddo, kClassCosmetic, kPartFrame);
        p.SetBounds(tb.frame, outer.top, outer.left, outer.bottom, outer.right);
        tb.content = p.Part(tb.c.ddo, kClassCosmetic, kPartContent);
        p.SetBounds(tb.content, content.top, content.left, content.bottom, content.right);
        ObjAt<CosmeticRec>(p.heap, tb.content)->fore = kDColorNone;
        ObjAt<CosmeticRec>(p.heap, tb.content)->back = 0xFFFFFF;
        p.SetFlags(tb.c.ddo, flags);
        // The panel's paths name the table by its place among the shown controls.
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({tb.c.dco});
        const int32 at = t->Private(int32(sizeof(TablePrivate)) + 4, 4);
        ObjField<be32>(p.heap, tb.c.ddo, kTableValueAt) = at;
        Private(tb)->visibleRows = 3;
        Private(tb)->visibleColumns = 3;
        std::vector<std::string> texts;
        for (int32 r = 0; r < rows; r++)
            for (int32 col = 0; col < columns; col++) texts.push_back(std::to_string(r) + "," + std::to_string(col));
        SetCells(t->Operand(tb.c), rows, columns, texts);
        return tb;
    }
    TablePrivate *Private(const Table &tb) { return TablePrivateOf(p.heap, tb.c.ddo); }

    // Gives the table its cell editor: a label of its own over the first
    // cell, its text one pixel inside. Returns the editor.
    int32 AddEditor(const Table &tb) {
        const Rect a = p.Bounds(tb.content);
        const int32 editor = p.New(kClassLabel);
        ObjAt(p.heap, editor)->owner = tb.c.ddo;
        p.SetBounds(editor, a.top, a.left, int16(a.top + 16), int16(a.left + 30));
        const TH text = texttest::TextTest::Make(
            "", 0, Rect{int16(a.top + 1), int16(a.left + 1), int16(a.top + 15), int16(a.left + 29)});
        ObjAt<LabelRec>(p.heap, editor)->text = reinterpret_cast<UHandle>(text);
        ObjField<be32>(p.heap, tb.c.ddo, kTableEditorAt) = editor;
        return editor;
    }
    int32 Editor(const Table &tb) { return ObjField<be32>(p.heap, tb.c.ddo, kTableEditorAt); }
    TH EditorRecord(const Table &tb) { return reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, Editor(tb))->text.get()); }
    std::string EditorText(const Table &tb) { return Text(EditorRecord(tb)); }
    // The cell editor is the panel's installed text and the table its focus.
    bool Editing(const Table &tb) {
        return p.RootExt()->installedTextObj == tb.c.ddo &&
               p.RootExt()->installedText.get() == reinterpret_cast<UHandle>(EditorRecord(tb));
    }
    std::pair<int32, int32> EditCell(const Table &tb) {
        return {ObjField<be32>(p.heap, tb.c.ddo, kTableEditRowAt), ObjField<be32>(p.heap, tb.c.ddo, kTableEditColumnAt)};
    }
    void SetEditCell(const Table &tb, int32 row, int32 column) {
        ObjField<be32>(p.heap, tb.c.ddo, kTableEditRowAt) = row;
        ObjField<be32>(p.heap, tb.c.ddo, kTableEditColumnAt) = column;
    }
    UHandle Array(const Table &tb) { return static_cast<HandleSlot *>(static_cast<void *>(t->Operand(tb.c)))->get(); }
    std::pair<int32, int32> Dims(const Table &tb) { return TableDimsOf(Array(tb)); }
    // The string of data cell (row, column).
    std::string Cell(const Table &tb, int32 row, int32 column) {
        return StringAt(*Array(tb) + 8 + 4 * (row * Dims(tb).second + column));
    }
    // Types s through the panel's key entry.
    void Type(const std::string &s) {
        for (char ch : s) Key(vkAscii, uint8(ch));
    }
    static void SetCells(void *slot, int32 rows, int32 columns, const std::vector<std::string> &texts) {
        SetTableCells(slot, rows, columns, texts);
    }
    // Sets the attribute list directly, in the list's order.
    void SetList(const Table &tb, const std::vector<TableCellData> &entries) {
        const int32 n = int32(entries.size());
        UHandle h = DSNewHClr(4 + n * int32(sizeof(TableCellData)));
        std::memcpy(*h, &n, 4);
        if (n) std::memcpy(*h + 4, entries.data(), entries.size() * sizeof(TableCellData));
        Private(tb)->cellData = h;
    }
    std::vector<TableCellData> List(const Table &tb) {
        int32 n = 0;
        const UHandle h = Private(tb)->cellData.get();
        if (h) std::memcpy(&n, *h, 4);
        std::vector<TableCellData> out(static_cast<size_t>(n));
        if (n) std::memcpy(out.data(), *h + 4, out.size() * sizeof(TableCellData));
        return out;
    }
    TableCellData Lookup(const Table &tb, int32 row, int32 column) {
        TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
        LookupTableCellData(p.heap, tb.c.ddo, &cd);
        return cd;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const DrawCall &c : RecordedDrawCalls())
            if (c.op == kQBDDrawTextBox) out.push_back(c.text);
        return out;
    }
    std::vector<std::vector<int64>> Calls(const char *name) { return CallsNamed(RecordedDrawCalls(), name); }
    static TableCellData Entry(int32 row, int32 column, int32 mask, uint32 back, uint32 text = 0) {
        return TableCellData{row, column, 0, 0, text, back, 0, 0, 0, mask};
    }
};

}  // namespace tabletest
