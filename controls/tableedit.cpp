// The table's cell editing and keys: the cell editor (a label the table owns)
// set up over the edit cell and committed into the value, scrolling to the
// edit cell, the keys sent to the table and the moves of the edit cell with
// the passage of the key focus through the two index displays.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "controls/aggmouse.h"
#include "controls/operate.h"
#include "controls/structmouse.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/dataptr.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/keys.h"
#include "windows/textkeys.h"
#include "windows/textedit.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

namespace {

constexpr uint32 kWhiteHint = 0xFFFFFF;
// TBox's mode bits for a cell's text besides its justification.
constexpr int32 kCellTextMode = 0x408, kJustifyMask = 0x30;
// The cell style bits the editor's mode takes, and the bit it keeps of its own.
constexpr int32 kEditorStyleMask = 0x4030, kEditorKeptMode = 0x4000, kEditorMode = 0x402;
// The index displays' partOrd: the left column's and the top row's.
constexpr int32 kColumnDisplay = 0, kRowDisplay = 1;

int32 Editor(ObjHeap heap, int32 table) { return TableWord(heap, table, kTableEditorAt); }
TH EditorText(ObjHeap heap, int32 table) {
    const int32 editor = Editor(heap, table);
    return editor ? LabelText(heap, editor) : nullptr;
}

// The cell editor is the panel's installed text (whoever holds the focus).
bool EditorInstalled(ObjHeap heap, int32 table) {
    const TH t = EditorText(heap, table);
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return t && ext && ext->installedText.get() == reinterpret_cast<UHandle>(t);
}
bool HoldsFocus(ObjHeap heap, int32 table) { return InstalledTextObj(heap) == table; }

bool IsFocusCode(int32 vkey) {
    return vkey == kVKeyTab || vkey == kVKeyShiftTab || vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus;
}

void SetVKey(ActionRec *rec, int16 vkey) { rec->event.vkey = WEventVKeyWord(vkey); }

// The table's value slot (its operate value), null without one.
void *TableValue(ObjHeap heap, int32 table) { return DDOODataPtrMethod(heap, table, 0, 0, nullptr); }

TableCellData CellData(ObjHeap heap, int32 table, int32 row, int32 column) {
    TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
    GetTableCellData(heap, table, &cd);
    return cd;
}

// Deactivates the editor's text, redrawn in the panel's window when it has
// one (a click's caret set-up activates it without one).
void DeactivateEditor(ObjHeap heap, int32 table) {
    const TH t = EditorText(heap, table);
    TextWindowPort port(heap);
    if (t) TDeactivate(t, port.open() ? 1 : 0);
}

// Both index displays exist and are shown.
bool IndexDisplaysShown(ObjHeap heap, int32 table) {
    const int32 column = FindPart(heap, table, kPartTableIndex, kColumnDisplay);
    const int32 row = FindPart(heap, table, kPartTableIndex, kRowDisplay);
    return column && row && !ObjHidden(heap, column) && !ObjHidden(heap, row);
}

// The part at a parts-list index; 0 outside the list.
int32 PartAtIndex(ObjHeap heap, int32 object, int32 index) {
    const int32 list = ObjPartsList(heap, object);
    return index >= 0 && index < ListCount(heap, list) ? ListEntry(heap, list, index) : 0;
}
int32 IndexOfPart(ObjHeap heap, int32 object, int32 part) {
    const int32 list = ObjPartsList(heap, object);
    for (int32 i = 0, n = ListCount(heap, list); i < n; i++)
        if (ListEntry(heap, list, i) == part) return i;
    return -1;
}

// The first row (rows) or column to show so that index is fully visible:
// index itself when it lies before first or toTopLeft asks for it (index
// 0 or more); when it lies past the visible ones or is clipped, the lowest
// first from which the sizes up to index fit the content (less the
// header); otherwise first.
int32 FirstShown(ObjHeap heap, int32 table, bool rows, int32 index, int32 first, int32 visible, bool clipped,
                 bool toTopLeft, const Rect &content) {
    if (toTopLeft || index < first) return index >= 0 ? index : first;
    if (int64(index) < int64(first) + visible && !clipped) return first;
    auto size = [&](int32 i) { return rows ? TableRowHeight(heap, table, i) : TableColumnWidth(heap, table, i); };
    int32 room = rows ? content.bottom - content.top : content.right - content.left;
    if (rows ? TableColumnHeaders(heap, table) : TableRowHeaders(heap, table)) room -= size(-1) + 3;
    int32 sum = size(index) - 1;
    first = index;
    while (first > 0) {
        sum += size(first - 1) + 1;
        if (sum >= room) break;
        first--;
    }
    return first;
}

// The last fully visible row and column; false when even the last visible
// cell cannot be located. A clipped last row gives way to the one above it
// unless it is the first shown: the top row, or the header row when no data
// row is counted visible (a content area shorter than the header row shows
// the header alone, and there is no row above it). Columns likewise.
bool LastFullyVisible(ObjHeap heap, int32 table, const TablePrivate &pd, int32 *row, int32 *column) {
    auto last = [](int32 first, int32 visible) {
        return int32(std::clamp<int64>(int64(first) + visible - 1, INT32_MIN, INT32_MAX));
    };
    int32 l = last(pd.topRow, pd.visibleRows), o = last(pd.leftColumn, pd.visibleColumns);
    Rect r{};
    const int32 flags = TableCellRect(heap, table, l, o, &r);
    if (flags & kCellHidden) return false;
    if ((flags & kCellClippedBottom) && l > pd.topRow) l--;
    if ((flags & kCellClippedRight) && o > pd.leftColumn) o--;
    *row = l;
    *column = o;
    return true;
}

// Return inside a selection of more than one cell that holds the cell:
// down its rows, then on to the next selected column, back to the first.
bool StepInSelection(const TableSelection &s, int64 *row, int64 *column) {
    const int32 r0 = std::min(s.firstRow, s.endRow), r1 = std::max(s.firstRow, s.endRow);
    const int32 c0 = std::min(s.firstColumn, s.endColumn), c1 = std::max(s.firstColumn, s.endColumn);
    if ((int64(r1) - r0) * (int64(c1) - c0) <= 1) return false;
    if (*row < r0 || *row >= r1 || *column < c0 || *column >= c1) return false;
    if (++*row < r1) return true;
    *row = r0;
    if (++*column >= c1) *column = c0;
    return true;
}

// The new edit cell for a key moving within the cells. A move past the
// last index there is (2,147,483,647) stays on it; Tab past it wraps as
// past any other last visible cell.
void NextCell(ObjHeap heap, int32 table, const TablePrivate &pd, int32 vkey, int32 ch, int32 l, int32 o, int32 *row,
              int32 *column) {
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    int64 r = *row, c = *column;
    switch (vkey) {
        case kVKeyEnterAggregate:
            r = pd.topRow;
            c = pd.leftColumn;
            break;
        case vkUp:
            if (r > 0) r--;
            else if (r == 0 && c != -1 && colHeaders) r = -1;
            break;
        case vkDown: r = r == -1 ? pd.topRow : r + 1; break;
        case vkLeft:
            if (c > 0) c--;
            else if (c == 0 && r != -1 && rowHeaders) c = -1;
            break;
        case vkRight: c = c == -1 ? pd.leftColumn : c + 1; break;
        case kVKeyTab:
            if (++c > o) {
                c = pd.leftColumn;
                if (++r > l) r = pd.topRow;
            }
            break;
        case kVKeyShiftTab:
            if (--c < pd.leftColumn) {
                c = o;
                if (--r < pd.topRow) r = l;
            }
            break;
        default:
            if (vkey == vkAscii && ch == '\n') {
                if (r == -1) c++;
                else if (!StepInSelection(pd.selection, &r, &c)) r++;
            }
            break;
    }
    *row = int32(std::min<int64>(r, INT32_MAX));
    *column = int32(std::min<int64>(c, INT32_MAX));
}

// The focus moves to index display ord: the key goes on to it as a Tab
// arrival along a path that names it.
int32 FocusToIndexDisplay(ObjHeap heap, int32 table, PathSeg *seg, int32 reply, ActionRec *rec, int32 ord) {
    const int32 display = FindPart(heap, table, kPartTableIndex, ord);
    const int32 index = IndexOfPart(heap, table, display);
    if (!display || index < 0) return reply & ~kReplyMoveFocus;
    PathSeg *next = PutPathSeg(seg, table, kDPGroupDDO, kPathPart, index);
    if (!next || !PutPathSeg(next, display, kDPGroupDDO, kPathSelf, 0)) return reply & ~kReplyMoveFocus;
    SetVKey(rec, kVKeyTab);
    rec->event.modifiers = 0;
    rec->selStart = 0;
    rec->selEnd = kSelAll;
    const int32 r = oDoit(heap, display, next, kActText, rec);
    return (reply | r) & ~kReplyMoveFocus;
}

}  // namespace

// ---- The cell editor ----

extern "C" void SetStdTableLabel(ObjHeap heap, int32 table, int32 row, int32 column, const Rect *rect,
                                 int32 redrawNow) {
    SetTableWord(heap, table, kTableEditRowAt, row);
    SetTableWord(heap, table, kTableEditColumnAt, column);
    SetTableCurrentCell(heap, table, row, column);
    const int32 editor = Editor(heap, table);
    TH t = editor ? LabelText(heap, editor) : nullptr;
    if (!t) return;
    std::optional<TextWindowPort> port;
    if (redrawNow) port.emplace(heap);
    // The cell's string, else the default element.
    void *value = TableValue(heap, table);
    const void *slot = value ? TblEltDataPtr(heap, table, value, 0) : nullptr;
    if (!slot) slot = TableDefaultElement(heap, table);
    int32 len = 0;
    const char *text = TableSlotText(slot, &len);
    const std::string copy(text ? text : "", size_t(text ? len : 0));
    Rect cell{};
    if (rect) cell = *rect;
    else (void)TableCellRect(heap, table, row, column, &cell);
    // The view grown by one pixel is the bounds, so the label keeps its text
    // one pixel inside them.
    Rect view{};
    TGetRect(t, &view, nullptr);
    SetObjBounds(heap, editor, Rect{int16(view.top - 1), int16(view.left - 1), int16(view.bottom + 1),
                                    int16(view.right + 1)});
    const Rect bounds{int16(cell.top - 1), int16(cell.left - 1), int16(cell.bottom + 1), int16(cell.right + 1)};
    (void)SizeWithoutBackup(heap, editor, &bounds, 0);
    t = LabelText(heap, editor);
    (void)TReplaceText(t, copy.data(), int32(copy.size()));
    TSelectText(t, 0, kSelAll);
    oInvalidate(heap, editor, 0);
    const TableCellData cd = CellData(heap, table, row, column);
    DColorBlock colours{};
    GetTableCellColors(heap, table, &cd, 0, &colours);
    TSetColors(t, &colours.fore, &colours.back, 0);
    TSetMode(t, (cd.style & kEditorStyleMask) | (TGetMode(t) & kEditorKeptMode) | kEditorMode, 0);
    TSetFont(t, FontId(cd.font), kFontModAll, 0);
}

extern "C" int32 SetupTableCellText(ObjHeap heap, int32 table, const Rect *rect, const int32 *range) {
    SetStdTableLabel(heap, table, TableWord(heap, table, kTableEditRowAt), TableWord(heap, table, kTableEditColumnAt),
                     rect, 1);
    const TH t = EditorText(heap, table);
    if (!t) return mgErrArg;
    TSelectText(t, range ? range[0] : 0, range ? range[1] : kSelAll);
    {
        TextWindowPort port(heap);
        if (port.open()) TActivate(t, 1);
    }
    return InstallTextObj(heap, table, Trackable(heap, table), t);
}

extern "C" int32 RefreshCell(ObjHeap heap, int32 table, int32 commit) {
    const int32 row = TableWord(heap, table, kTableEditRowAt), column = TableWord(heap, table, kTableEditColumnAt);
    SetTableCurrentCell(heap, table, row, column);
    const int32 editor = Editor(heap, table);
    const TH t = editor ? LabelText(heap, editor) : nullptr;
    if (!t) return 0;
    TextWindowPort port(heap);
    const bool edited = (ObjAt(heap, editor)->flags & kTextPartChanged) != 0;
    if (!commit && !edited) {
        // Nothing to store: the cell shows its displayed value again.
        void *value = TableValue(heap, table);
        int32 len = 0;
        if (TableSlotText(value ? TblEltDataPtr(heap, table, value, 0) : nullptr, &len)) {
            TableImmDrawCell(heap, table, row, column);
        } else {
            Rect r{};
            if (!(TableCellRect(heap, table, row, column, &r) & kCellHidden)) {
                DSelectNormPen(TableFillColor(heap, table), kWhiteHint);
                DPaintRect(&r);
            }
        }
        return 0;
    }
    ObjAt(heap, editor)->flags = ObjAt(heap, editor)->flags & ~kTextPartChanged;
    const LStrHandle h = TGetText(t);
    const int32 n = h && *h ? std::max<int32>(0, (*h)->cnt) : 0;
    std::string text(n ? reinterpret_cast<const char *>((*h)->str) : "", size_t(n));
    void *value = TableValue(heap, table);
    // The corner holds no text; an empty text for a cell outside the data
    // stores nothing.
    if (row == -1 && column == -1) return 0;
    UPtr slot = value || row == -1 || column == -1 ? TblEltDataPtr(heap, table, value, n) : nullptr;
    if (!slot) return n ? kReplyMemFull : 0;
    int32 len = 0;
    const char *old = TableSlotText(slot, &len);
    int32 reply = 0;
    if (!old || len != n || std::memcmp(old, text.data(), size_t(n)) != 0) {
        if (LStrResize(slot, n) != mgNoErr) return kReplyMemFull;
        if (n) std::memcpy(*static_cast<HandleSlot *>(static_cast<void *>(slot))->get() + 4, text.data(), size_t(n));
        reply = row == -1 || column == -1 ? kReplyRedrawObject : kReplyValueChanged;
        const TableCellData cd = CellData(heap, table, row, column);
        DColorBlock colours{};
        GetTableCellColors(heap, table, &cd, 0, &colours);
        Rect view{};
        TGetRect(t, &view, nullptr);
        TBox(&view, (cd.style & kJustifyMask) | kCellTextMode, text.data(), n, FontId(cd.font), &colours);
    }
    if (TableFlags(heap, table) & kTableGrew) {
        ObjAt(heap, table)->flags = TableFlags(heap, table) & ~kTableGrew;
        (void)DisplayValWithoutBackup(heap, table, nullptr, TableValue(heap, table));
    }
    return reply;
}

extern "C" int32 MakeCellVisible(ObjHeap heap, int32 table, int32 toTopLeft) {
    TablePrivate *pd = TablePrivateOf(heap, table);
    Rect content{};
    if (!pd || !TableContent(heap, table, nullptr, &content)) return 0;
    const int32 row = TableWord(heap, table, kTableEditRowAt), column = TableWord(heap, table, kTableEditColumnAt);
    Rect r{};
    const int32 where = TableCellRect(heap, table, row, column, &r);
    if ((row == pd->topRow && column == pd->leftColumn) || where == 0) return 0;
    const int32 top = FirstShown(heap, table, true, row, pd->topRow, pd->visibleRows, where & kCellClippedBottom,
                                 toTopLeft, content);
    const int32 left = FirstShown(heap, table, false, column, pd->leftColumn, pd->visibleColumns,
                                  where & kCellClippedRight, toTopLeft, content);
    if (top == pd->topRow && left == pd->leftColumn) return 0;
    pd->topRow = top;
    pd->leftColumn = left;
    return 1;
}

int32 TableCommitCellEditor(ObjHeap heap, int32 table) {
    if (!HoldsFocus(heap, table) || !EditorInstalled(heap, table)) return 0;
    DeactivateEditor(heap, table);
    return RefreshCell(heap, table, 0);
}

bool TableHoldsFocus(ObjHeap heap, int32 table) { return HoldsFocus(heap, table); }

int32 TableStartCellTextTrack(ObjHeap heap, int32 table, int32 row, int32 column, const Rect &rect, Point pt,
                              int32 modifiers) {
    int32 reply = 0;
    const bool editing = HoldsFocus(heap, table) && EditorInstalled(heap, table);
    if (!editing || row != TableWord(heap, table, kTableEditRowAt) ||
        column != TableWord(heap, table, kTableEditColumnAt)) {
        reply = TableCommitCellEditor(heap, table);
        SetTableWord(heap, table, kTableEditRowAt, row);
        SetTableWord(heap, table, kTableEditColumnAt, column);
        // A table without a cell editor edits no text.
        if (!EditorText(heap, table)) return reply;
        if (SetupTableCellText(heap, table, &rect, nullptr) != mgNoErr) return reply | kReplyMemFull;
    }
    // The click places the caret (Shift extends, a double click takes words)
    // in the editor's text, which the following moves drag out.
    TextWindowPort port(heap);
    (void)TTrackSetup(EditorText(heap, table), &pt, modifiers);
    return reply;
}

void TableTrackCellText(ObjHeap heap, int32 table, WEvent *ev) {
    if (!HoldsFocus(heap, table) || !EditorInstalled(heap, table)) return;
    TextWindowPort port(heap);
    Point pt{WEventPointV(ev->where), WEventPointH(ev->where)};
    (void)TTrackOneEvent(EditorText(heap, table), &pt, ev);
}

void TableDrawCellEditor(ObjHeap heap, int32 table) {
    if (!HoldsFocus(heap, table) || !EditorInstalled(heap, table) || !ListedPanelWindow(heap)) return;
    Rect cell{}, view{};
    const TH t = EditorText(heap, table);
    if (TableCellRect(heap, table, TableWord(heap, table, kTableEditRowAt), TableWord(heap, table, kTableEditColumnAt),
                      &cell) &
        kCellHidden)
        return;
    TGetRect(t, &view, nullptr);
    if (DEqualRect(&cell, &view)) TDraw(t);
}

// ---- Keys and moves of the edit cell ----

extern "C" int32 MoveTableEditCell(ObjHeap heap, int32 table, PathSeg *seg, int32 reply, ActionRec *rec) {
    const TablePrivate *pdp = TablePrivateOf(heap, table);
    if (!pdp) return reply;
    const TablePrivate pd = *pdp;
    int32 l = 0, o = 0;
    if (!LastFullyVisible(heap, table, pd, &l, &o)) return reply;
    const int32 vkey = ActionVKey(*rec);
    const bool focusCode = IsFocusCode(vkey);
    // Where the focus is: the cells, or the index display the path names.
    int32 fromDisplay = -1;
    if (HoldsFocus(heap, table)) {
        if (EditorInstalled(heap, table)) {
            DeactivateEditor(heap, table);
            reply |= RefreshCell(heap, table, 0);
        }
    } else if (seg->mode == kPathPart) {
        const int32 part = PartAtIndex(heap, table, seg->index);
        if (part && ObjAt(heap, part)->partID == kPartTableIndex) fromDisplay = ObjAt(heap, part)->partOrd;
    }
    int32 row = TableWord(heap, table, kTableEditRowAt), column = TableWord(heap, table, kTableEditColumnAt);
    bool placed = false;
    if (IndexDisplaysShown(heap, table) && (focusCode || vkey == kVKeyEnterAggregate)) {
        const bool tab = vkey == kVKeyTab, back = vkey == kVKeyShiftTab;
        if (fromDisplay == kRowDisplay) {
            if (tab) return FocusToIndexDisplay(heap, table, seg, reply, rec, kColumnDisplay);
            if (back) row = l, column = o, placed = true;
        } else if (fromDisplay == kColumnDisplay) {
            if (tab) row = pd.topRow, column = pd.leftColumn, placed = true;
            if (back) return FocusToIndexDisplay(heap, table, seg, reply, rec, kRowDisplay);
        } else if ((tab && row == l && column == o) || vkey == kVKeyEnterAggregate) {
            return FocusToIndexDisplay(heap, table, seg, reply, rec, kRowDisplay);
        } else if (back && row == pd.topRow && column == pd.leftColumn) {
            return FocusToIndexDisplay(heap, table, seg, reply, rec, kColumnDisplay);
        }
    }
    if (!placed && fromDisplay < 0) NextCell(heap, table, pd, vkey, int32(rec->event.ch), l, o, &row, &column);
    SetTableWord(heap, table, kTableEditRowAt, row);
    SetTableWord(heap, table, kTableEditColumnAt, column);
    if (MakeCellVisible(heap, table, 0)) reply |= DisplayValWithoutBackup(heap, table, nullptr, TableValue(heap, table));
    if (focusCode) {
        ObjAt(heap, table)->flags = TableFlags(heap, table) | kFPObjFocusShown;
        if (fromDisplay >= 0) InvalHiliteForDDO(heap, table);
        PutPathSeg(seg, table, kDPGroupDDO, kPathSelf, 0);
        reply |= kReplyHandled;
    }
    if (SetupTableCellText(heap, table, nullptr, nullptr) != mgNoErr) reply |= kReplyMemFull;
    return reply & ~kReplyMoveFocus;
}

namespace {

// A key to the table itself, after the common method answered reply.
int32 TableKey(ObjHeap heap, int32 table, PathSeg *seg, ActionRec *rec, int32 reply) {
    const int32 vkey = ActionVKey(*rec);
    const bool installed = EditorInstalled(heap, table);
    // Ends the edit: the editor deactivated and its text committed.
    auto commit = [&] {
        DeactivateEditor(heap, table);
        return RefreshCell(heap, table, 0);
    };
    if (IsFocusCode(vkey)) {
        if (Trackable(heap, table)) {
            if (HoldsFocus(heap, table) && installed) return MoveTableEditCell(heap, table, seg, reply, rec);
            InvalHiliteForDDO(heap, table);
            return reply;
        }
        if (!installed) return reply;
        return commit() | kReplyMoveFocus;
    }
    if (vkey == kVKeyEnterAggregate && !installed) return MoveTableEditCell(heap, table, seg, reply, rec);
    if (reply & kReplyLeaveAggregate) {
        if (!installed) return reply;
        const int32 committed = commit();
        return Trackable(heap, table) ? LeaveAggWithTab(heap, table, seg, reply | committed) : 0;
    }
    if (!installed) return reply;
    const bool arrow = vkey >= vkUp && vkey <= vkRight;
    if ((arrow && (rec->event.modifiers & kWModShift)) || (vkey == vkAscii && rec->event.ch == '\n'))
        return MoveTableEditCell(heap, table, seg, reply, rec);
    reply = DoLabelTabbing(heap, table, Editor(heap, table), 0, rec, reply);
    if ((reply & kReplyTextChanged) || vkey == vkEnter || vkey == kVKeyFinish)
        reply = (reply | RefreshCell(heap, table, reply & kReplyTextChanged)) & ~kReplyTextChanged;
    return reply;
}

// The reply of an index display: a new top row or left column scrolls the
// table; a focus leaving the display leaves the table or moves on.
int32 IndexDisplayReply(ObjHeap heap, int32 table, PathSeg *seg, ActionRec *rec, int32 reply) {
    if (reply & kReplyValueChanged) {
        (void)DisplayValWithoutBackup(heap, table, nullptr, TableValue(heap, table));
        reply = (reply & ~kReplyValueChanged) | kReplyRedrawObject;
    }
    if (reply & kReplyLeaveAggregate) return LeaveAggWithTab(heap, table, seg, reply);
    if (reply & kReplyMoveFocus) return MoveTableEditCell(heap, table, seg, reply, rec);
    return reply;
}

}  // namespace

extern "C" int32 TableCommonDoit(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec) {
    // A table moving its edit cell with Tab keeps its highlight.
    const int32 savedIgnoreTab = gIgnoreTab;
    if (action == kActText && ActionIsKey(*rec) && IsFocusCode(ActionVKey(*rec)) && HoldsFocus(heap, table))
        gIgnoreTab = 1;
    const int32 reply = DDOODoitMethod(heap, table, seg, action, rec);
    gIgnoreTab = savedIgnoreTab;
    return reply;
}

extern "C" int32 TableKeyReply(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec, int32 reply) {
    if (seg->mode == kPathPart) {
        const int32 part = PartAtIndex(heap, table, seg->index);
        if (part && ObjAt(heap, part)->partID == kPartTableIndex)
            return IndexDisplayReply(heap, table, seg, rec, reply);
        return reply;
    }
    if (seg->mode == kPathSelf && action == kActText && ActionIsKey(*rec))
        return TableKey(heap, table, seg, rec, reply);
    return reply;
}
