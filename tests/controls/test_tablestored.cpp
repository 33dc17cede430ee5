// Tables stored with views out of the ranges the table keeps them in,
// loaded with their panels through the program's loader and operated
// through the panel's key entry without a display (tests/controls/loadedpanel.h):
// the VI files of vi/table_variants.txt, the table of 3 x 4 cells of the
// VI-window tests with its cell editor, under column headers. A load brings
// the view into the table's ranges, and the keys that move the edit cell
// keep it on a cell or a header: none names a cell below -1 or past the
// last index, where the cell routines failed their assertion or the
// arithmetic overflowed.
#include <climits>
#include <string>
#include <utility>

#include "controls/table.h"
#include "objects/tabledata.h"
#include "windows/keys.h"
#include "windows/windupdate.h"
#include "tests/controls/loadedpanel.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gTableStoredEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

// The fields of a view that index cells.
struct View {
    int32 top, left, rows, columns;
    TableSelection selection;
    int32 activeRow, activeColumn;
    bool operator==(const View &o) const {
        return top == o.top && left == o.left && rows == o.rows && columns == o.columns &&
               selection.firstRow == o.selection.firstRow && selection.firstColumn == o.selection.firstColumn &&
               selection.endRow == o.selection.endRow && selection.endColumn == o.selection.endColumn &&
               activeRow == o.activeRow && activeColumn == o.activeColumn;
    }
    static View Of(const TablePrivate &pd) {
        return View{pd.topRow,    pd.leftColumn, pd.visibleRows, pd.visibleColumns,
                    pd.selection, pd.activeRow,  pd.activeColumn};
    }
};
void PrintTo(const View &v, std::ostream *os) {
    *os << "{" << v.top << ", " << v.left << ", " << v.rows << ", " << v.columns << ", {" << v.selection.firstRow
        << ", " << v.selection.firstColumn << ", " << v.selection.endRow << ", " << v.selection.endColumn << "}, "
        << v.activeRow << ", " << v.activeColumn << "}";
}

class StoredTable : public PanelOperated {
protected:
    // The table: the control of the panel's second element (after the
    // numeric, which comes first in the key order too).
    int32 Table() {
        const int32 root = PanelHdrExt(reinterpret_cast<UHandle>(panel_))->topObject;
        const int32 elements = ObjAt<FrontPanelObj>(panel_, root)->elements;
        return ObjAt<FPDCORec>(panel_, ListEntry(panel_, elements, 1))->ddo;
    }
    std::pair<int32, int32> EditCell() {
        return {ObjField<be32>(panel_, Table(), kTableEditRowAt), ObjField<be32>(panel_, Table(), kTableEditColumnAt)};
    }
    // The cell editor is the panel's installed text and the table its focus.
    bool Editing() {
        const int32 editor = ObjField<be32>(panel_, Table(), kTableEditorAt);
        const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(panel_));
        return editor && ext->installedTextObj == Table() &&
               ext->installedText.get() == ObjAt<LabelRec>(panel_, editor)->text.get();
    }
    // Sends the keys through the panel's key entry in the window's port: T Tab, S Shift-Tab, M
    // Down with Mk, R Return, E Enter, u d l r Up, Down, Left and Right
    // with Shift. The edit cell is a cell or a header's after each.
    void Send(const std::string &keys) {
        for (char k : keys) {
            WEvent e{};
            switch (k) {
                case 'T': e = Key(vkAscii, '\t'); break;
                case 'S': e = Key(vkAscii, '\t', kWModShift); break;
                case 'M': e = Key(vkDown, 0, kWModMk); break;
                case 'R': e = Key(vkAscii, '\n'); break;
                case 'E': e = Key(vkEnter); break;
                case 'u': e = Key(vkUp, 0, kWModShift); break;
                case 'd': e = Key(vkDown, 0, kWModShift); break;
                case 'l': e = Key(vkLeft, 0, kWModShift); break;
                case 'r': e = Key(vkRight, 0, kWModShift); break;
                default: FAIL() << "no key " << k;
            }
            {
                // The window's port is set up around the key, as the
                // window's event delivery does: a key that scrolls the
                // table draws it.
                NoDisplay quiet;
                WPortSave save{};
                WSetup(window_, &save);
                DoKey(&e, panel_);
                WRestore(&save);
            }
            const auto [row, column] = EditCell();
            EXPECT_GE(row, -1) << "after " << k;
            EXPECT_GE(column, -1) << "after " << k;
        }
    }
};

// Each stored view loads into the ranges the table keeps (first row and
// column 0 or more, visible counts 0 or more ending at the last index, the
// selection's first row and column 0 or more and its ends -1 or more, the
// active cell -2 or more). Tab twice gives the table the focus and Down
// with Mk edits the first shown cell; the case's keys then move the edit
// cell to where it is expected (no move at all where the last visible cell
// cannot be located), and every key once more leaves it on a cell or a
// header's.
TEST_F(StoredTable, KeysKeepTheEditCellOnTheCellsOfAStoredView) {
    constexpr int32 kLast = INT32_MAX;
    const struct Case {
        const char *variant;
        View view;  // as loaded
        const char *keys;
        std::pair<int32, int32> edit;
        bool editing;
    } cases[] = {
        // Shift-Tab from the first cell goes to the last visible column of
        // the last visible row, here the header row: the last line is
        // clipped, but there is none above it.
        {"header_only", {0, 0, 0, 4, {2, 0, 3, 2}, 0, 0}, "MS", {-1, 3}, true},
        // No data row is visible below row 3, and row 2 is not shown: the
        // last visible cell cannot be located, and the keys move nothing.
        {"header_only_by_negative_count", {3, 0, 0, 4, {2, 0, 3, 2}, 0, 0}, "MS", {0, 0}, false},
        {"header_column_only", {0, 0, 3, 0, {2, 0, 3, 2}, 0, 0}, "MS", {2, -1}, true},
        // Return steps down the selection's rows, then to its next column.
        {"selection_above_the_cells", {0, 0, 3, 3, {0, 0, 3, 2}, -2, -2}, "MRRR", {0, 1}, true},
        {"selection_ending_above_the_cells", {0, 0, 3, 3, {2, 0, -1, 2}, 0, 0}, "MRR", {-1, 1}, true},
        {"selection_left_of_the_cells", {0, 0, 3, 3, {0, 0, 2, 1}, 0, 0}, "MRR", {0, 0}, true},
        // The visible rows end at the last index, far below the content.
        {"counts_past_the_last_index", {2147483000, 0, 648, 4, {2, 0, 3, 2}, 0, 0}, "M", {0, 0}, false},
        // No cell lies past the last: the edit stays on it, and Tab wraps to
        // the first visible cell, the same.
        {"view_at_the_last_index", {kLast, kLast, 1, 1, {2, 0, 3, 2}, 0, 0}, "MdrTR", {kLast, kLast}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string file = std::string(QB_TABLE_VI_DIR) + "/" + c.variant + ".vi";
        ASSERT_NO_FATAL_FAILURE(OpenPanel(file.c_str(), "Table.vi"));
        const TablePrivate *pd = TablePrivateOf(panel_, Table());
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(View::Of(*pd), c.view);
        Send(std::string("TT") + c.keys);
        EXPECT_EQ(EditCell(), c.edit);
        EXPECT_EQ(Editing(), c.editing);
        Send("MSSTuuddllrrRRETTSM");
        ClosePanel();
    }
}

}  // namespace
