// Seeded random tables drawn on a port by StdTableImmDraw and cell by cell
// the plain way, the two compared pixel for pixel: what the table tests on
// the X screens' pixmaps and in a program's window share. Include it after
// the project's headers and the X fixtures (it uses Xlib's types).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controls/table.h"
#include "controls/table_internal.h"
#include "graphics/drawport.h"
#include "objects/fpobject.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "tests/controls/tablecells.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"

namespace tabletest {

// TBox's mode for a cell: a box's line (kind 8), its justification kept,
// editable (0x400).
constexpr int32 kCellBoxMode = 0x408, kJustification = 0x30;

// Random tables on a port of the base fixture, which says how the port is
// painted, read and made current.
template <typename Base>
class RandomTables : public Base {
protected:
    static constexpr int16 kPortWidth = 96, kPortHeight = 64;
    // The port's colour before each drawing: green.
    static constexpr DColor kUnder = 0x00FF00;

    // The fonts the tables' font lists name; call once the text manager runs.
    void MakeFonts() {
        fonts_ = {TFontAddRef(gMGConfigSettings.appFont), TFontAddRef(gMonoFont),
                  TModifyFont(gMonoFont, nullptr, 0, kFontStyleItalic, 0, kFontModStyleAdd),
                  TModifyFont(gMonoFont, nullptr, 0, kFontStyleUnderline, 0, kFontModStyleAdd)};
    }
    void ReleaseTables() {
        for (UHandle h : fontLists_) AZDisposeHandle(h);
        fontLists_.clear();
        t.reset();
        p.reset();
        for (FontId f : fonts_) TDisposeFont(f);
        fonts_.clear();
    }

    // The port painted in the colour, around the pens.
    virtual void FillPort(DColor colour) = 0;
    // The port's pixels, row by row, once what was drawn has been drawn.
    virtual std::vector<uint32_t> ReadPort() = 0;
    // Draws with the port current.
    virtual void OnPort(const std::function<void()> &draw) = 0;

    // A table of seeded random make-up, alone on a new panel, whose content
    // lies inside the port.
    void MakeTable(std::mt19937 &random) {
        t.reset();
        p = std::make_unique<PanelBuild>();
        t = std::make_unique<TypedPanel>(*p);
        auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
        // Now and then cells of a pixel or two over most of the port: more
        // of them than a draw gathers at once.
        const bool tiny = pick(0, 4) == 0;
        const int16 top = int16(tiny ? 1 : pick(0, 20)), left = int16(tiny ? 1 : pick(0, 30));
        const Rect content{top, left, int16(tiny ? kPortHeight - 1 : pick(top + 4, kPortHeight - 1)),
                           int16(tiny ? kPortWidth - 1 : pick(left + 4, kPortWidth - 1))};
        uint32 flags = 0;
        if (pick(0, 2) == 0) flags |= kTableShowColumnHeaders;
        if (pick(0, 2) == 0) flags |= kTableShowRowHeaders;
        if (pick(0, 1) == 0) flags |= kTableShowSelection;
        const int32 rows = pick(0, 9), columns = pick(0, 7);
        const Rect outer{int16(content.top - 1), int16(content.left - 1), int16(content.bottom + 1),
                         int16(content.right + 1)};
        const TypedPanel::Control c = t->Add(kClassTable, "[,]string", outer, kTableObjectBytes);
        table_ = c.ddo;
        const int32 part = p->Part(table_, kClassCosmetic, kPartContent);
        p->SetBounds(part, content.top, content.left, content.bottom, content.right);
        const DColor colours[] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xB3B3B3, 0xCCCCCC, 0x123456,
                                  kDColorNone};
        auto colour = [&] { return colours[pick(0, 8)]; };
        ObjAt<CosmeticRec>(p->heap, part)->fore = colour();
        ObjAt<CosmeticRec>(p->heap, part)->back = colour();
        p->SetFlags(table_, flags);
        ObjAt<FrontPanelObj>(p->heap, p->root)->objects = p->List({c.dco});

        const int32 at = t->Private(int32(sizeof(TablePrivate)) + 4, 4);
        ObjField<be32>(p->heap, table_, kTableValueAt) = at;
        TablePrivate *pd = TablePrivateOf(p->heap, table_);
        pd->topRow = pick(0, 3);
        pd->leftColumn = pick(0, 2);
        pd->selection = TableSelection{pick(0, 5), pick(0, 4), pick(0, 6), pick(0, 5)};
        pd->selectionColor = colour();

        // Texts of every kind: none, empty, narrow, wider than any cell,
        // with tabs.
        const char *const words[] = {"", "1", "2,3", "W", "gjy", "12345678901234", "a\tb", "Mixed Text", "x\xC5\xE7_|", "1\x81"};
        std::vector<std::string> texts;
        for (int32 i = 0; i < rows * columns; i++) texts.push_back(words[pick(0, 9)]);
        if (rows && columns) tabletest::SetTableCells(t->Operand(c), rows, columns, texts);
        for (int32 header = 0; header < 2; header++)
            for (int32 i = 0; i < pick(0, 5); i++) {
                SetTableCurrentCell(p->heap, table_, header ? -1 : i, header ? i : -1);
                TypedPanel::SetString(TblEltDataPtr(p->heap, table_, t->Operand(c), 1), words[pick(0, 9)]);
            }

        // The attributes: all cells, then rows, columns and single cells.
        auto entry = [&](int32 row, int32 column) {
            TableCellData e{row, column, pick(0, 3), pick(0, 2) << 4, uint32(colour()), uint32(colour()),
                            pick(1, 40), pick(1, 22), pick(0, 1) ? kTableBlinkOn : 0, pick(1, 0x7F)};
            return e;
        };
        std::vector<TableCellData> list{entry(-2, -2)};
        list[0].setMask = 0x7F;
        if (tiny) list[0].width = pick(1, 2), list[0].height = pick(1, 2);
        for (int32 i = 0; i < pick(0, 6); i++) {
            const int32 kind = pick(0, 2);
            list.push_back(entry(kind == 1 ? -2 : pick(-1, 6), kind == 0 ? -2 : pick(-1, 5)));
        }
        const int32 n = int32(list.size());
        UHandle h = DSNewHClr(4 + n * int32(sizeof(TableCellData)));
        std::memcpy(*h, &n, 4);
        std::memcpy(*h + 4, list.data(), list.size() * sizeof(TableCellData));
        TablePrivateOf(p->heap, table_)->cellData = h;
        t->Keep(h);

        UHandle fonts = AZNewHandle(4 + 4 * int32(fonts_.size()));
        reinterpret_cast<be32 *>(*fonts)[0] = int32(fonts_.size());
        for (size_t i = 0; i < fonts_.size(); i++) reinterpret_cast<be32 *>(*fonts)[i + 1] = fonts_[i];
        ObjField<beHandleSlot>(p->heap, table_, kTableFontsAt) = fonts;
        fontLists_.push_back(fonts);
        value_ = t->Operand(c);
    }

    // The cells drawn the plain way over what drawing mode 1 (grid and
    // marks, no value) left: each shown cell's text in its whole text area
    // through TBox with the cell's colours, clipped to the content alone.
    void DrawCellByCell(int32 blinkPhase) {
        StdTableImmDraw(p->heap, table_, nullptr, nullptr, kTableDrawGrid, blinkPhase);
        const TablePrivate pd = *TablePrivateOf(p->heap, table_);
        const bool colHeaders = ObjAt(p->heap, table_)->flags & kTableShowColumnHeaders;
        const bool rowHeaders = ObjAt(p->heap, table_)->flags & kTableShowRowHeaders;
        std::vector<int32> rows, columns;
        if (colHeaders) rows.push_back(-1);
        for (int32 r = 0; r < pd.visibleRows; r++) rows.push_back(pd.topRow + r);
        if (rowHeaders) columns.push_back(-1);
        for (int32 c = 0; c < pd.visibleColumns; c++) columns.push_back(pd.leftColumn + c);
        int32 content = 0;
        Rect area{};
        ASSERT_TRUE(TableContent(p->heap, table_, &content, &area));
        for (int32 row : rows)
            for (int32 column : columns) {
                Rect cut{};
                if (TableCellRect(p->heap, table_, row, column, &cut) & kCellHidden) continue;
                const Rect whole{cut.top, cut.left, int16(cut.top + TableRowHeight(p->heap, table_, row) - 2),
                                 int16(cut.left + TableColumnWidth(p->heap, table_, column) - 2)};
                SetTableCurrentCell(p->heap, table_, row, column);
                int32 len = 0;
                const char *text = TableSlotText(TblEltDataPtr(p->heap, table_, value_, 0), &len);
                if (!text) continue;
                TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
                GetTableCellData(p->heap, table_, &cd);
                DColorBlock colours{};
                GetTableCellColors(p->heap, table_, &cd, blinkPhase, &colours);
                WClipSave save{};
                WLimitClip(&area, &save);
                TBox(&whole, (cd.style & kJustification) | kCellBoxMode, text, len, FontId(cd.font), &colours);
                WRestoreClip(&save);
            }
    }

    // Draws each table of a seeded random run with both modes that draw
    // the grid, and cell by cell, on the port painted green before each;
    // the first differing pixel fails.
    void CompareRandomTables(uint32_t seed, int32 tables) {
        std::mt19937 random(seed);
        for (int32 i = 0; i < tables; i++) {
            SCOPED_TRACE("table " + std::to_string(i));
            MakeTable(random);
            const int32 blinkPhase = std::uniform_int_distribution<int32>(0, 1)(random) ? kTableBlinkPhase : 0;
            int32 content = 0;
            Rect area{};
            ASSERT_TRUE(TableContent(p->heap, table_, &content, &area));
            for (int32 mode : {kTableDrawAll, kTableDrawGrid}) {
                SCOPED_TRACE(mode == kTableDrawAll ? "full redraw" : "grid");
                FillPort(kUnder);
                OnPort([&] { StdTableImmDraw(p->heap, table_, nullptr, value_, mode, blinkPhase); });
                const std::vector<uint32_t> drawn = ReadPort();
                FillPort(kUnder);
                OnPort([&] {
                    if (mode == kTableDrawAll) {
                        WClipSave save{};
                        WLimitClip(&area, &save);
                        DSelectNormPen(TableFillColor(p->heap, table_), 0xFFFFFF);
                        DPaintRect(&area);
                        WRestoreClip(&save);
                    }
                    DrawCellByCell(blinkPhase);
                });
                const std::vector<uint32_t> plain = ReadPort();
                ASSERT_EQ(drawn.size(), plain.size());
                const auto differ = std::mismatch(drawn.begin(), drawn.end(), plain.begin());
                ASSERT_TRUE(differ.first == drawn.end())
                    << "first differing pixel at h " << (differ.first - drawn.begin()) % kPortWidth << ", v "
                    << (differ.first - drawn.begin()) / kPortWidth;
            }
        }
    }

    std::unique_ptr<PanelBuild> p;
    std::unique_ptr<TypedPanel> t;
    int32 table_ = 0;
    void *value_ = nullptr;

private:
    std::vector<FontId> fonts_;
    std::vector<UHandle> fontLists_;
};

}  // namespace tabletest
