// The table under the mouse: its Mouse method (cursor feedback, the start
// of a selection or header-text track, the scroll bars' numbers) and its
// Doit method for its parts (scroll bars with auto-repeat, index displays,
// a colour change of the content) and for its own track events (the cell
// editor's text following a click and drag, selection tracking with Shift
// and automatic scrolling).
#include <algorithm>

#include "controls/aggmouse.h"
#include "controls/structmouse.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "exec/panelrecords.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbtime.h"
#include "windows/scrollbar.h"
#include "windows/wtrack.h"

namespace {

// Cursors of the table: select a column, a row, everything.
constexpr int32 kCursorSelectColumn = 48, kCursorSelectRow = 49, kCursorSelectAll = 50;
// The cosmetic whose colours follow the content's fill colour.
constexpr int32 kPartFillFollower = 44;
// Hit modes of GetTableContentHit.
constexpr int32 kHitAllLines = 0, kHitClick = 1, kHitTracking = 2;
// GetTableContentHit's kinds.
constexpr int32 kHitCell = 0, kHitHeaderColumnLine = 3, kHitHeaderRowLine = 4;

// A snapshot of the table's value taken for one call. TableValue fills it and the mouse code tests
// array before it relies on rows and columns. Code that may change the value calls TableValue
// again instead of keeping an old one.
struct Value {
    void *slot = nullptr;
    UHandle array = nullptr;
    int32 rows = 0, columns = 0;
};

Value TableValue(ObjHeap heap, int32 table) {
    Value v;
    v.slot = DDOODataPtrMethod(heap, table, 0, 0, nullptr);
    v.array = TableArrayOf(v.slot);
    v.rows = TableDim(v.array, 0);
    v.columns = TableDim(v.array, 1);
    return v;
}

// Callers use this to choose between drawing an object directly and only invalidating it. Drawing
// straight to the screen would paint over whatever lies on top of an overlapped object.
bool Overlapped(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjOverlapped) != 0; }

// Track flags for a selection track, with automatic scrolling when the
// table scrolls with its selection.
int32 SelectionTrackFlags(ObjHeap heap, int32 table, int32 flags) {
    return (TableFlags(heap, table) & kTableSelectionScrolling) ? flags | kTableTrackAutoScroll : flags;
}

// The table takes the track events itself from now on.
void TrackTable(int32 table, PathSeg *seg, ActionRec *rec, int32 anchorRow, int32 anchorColumn,
                int32 flags) {
    // Naming the table itself in the segment is what brings the later track events to TrackSelf,
    // because StdTableODoitMethod goes there only for kPathSelf. The anchors and flags stored in
    // rec->table are the state TrackSelf works from, and an anchor of -1 freezes that direction of
    // the selection.
    PutPathSeg(seg, table, kDPGroupDDO, kPathSelf, 0);
    rec->trackObj = table;
    rec->table.anchorRow = anchorRow;
    rec->table.anchorColumn = anchorColumn;
    rec->table.flags = flags;
}

void Select(ObjHeap heap, int32 table, TableSelection s) { SetTableSelection(heap, table, &s, 0, 0); }

// The content area's click and cursor (the table has a value).
int32 ContentMouse(ObjHeap heap, int32 table, PanelEvent *ev, PathSeg *seg, ActionRec *rec, int32 code,
                   const Value &v) {
    const bool cursor = PanelIsCursorQuery(ev->kind);
    const bool showSel = (TableFlags(heap, table) & kTableShowSelection) != 0;
    Rect r{};
    int32 row = 0, column = 0;
    // Cursor queries use the same hit mode as clicks, so the cursor shown matches what a click at
    // that point would do.
    const int32 kind = GetTableContentHit(heap, table, ev->where, &r, &row, &column,
                                          cursor || ev->kind == kPanelClick ? kHitClick : kHitAllLines);
    const bool corner = row == -1 && column == -1;
    if (cursor) {
        // A cursor is chosen only if the common method already answered with one; any other answer
        // passes through unchanged.
        if (code != kTrackCursor) return code;
        int32 content = 0;
        // The cursor's rectangle becomes that of the hit cell or line only when nothing overlaps
        // the content. Otherwise the rectangle already in rec stays.
        if (TableContent(heap, table, &content, nullptr) && !Overlapped(heap, content)) rec->cursor.rect = r;
        // The names cross over here: a line of the header column stands for a row, and a line of
        // the header row for a column. The click code below selects in the same way.
        if (kind == kHitHeaderColumnLine) rec->cursor.cursorID = kCursorSelectRow;
        else if (kind == kHitHeaderRowLine) rec->cursor.cursorID = kCursorSelectColumn;
        else if (kind == kHitCell && corner) rec->cursor.cursorID = showSel ? kCursorSelectAll : kCursorTool;
        else if (kind == kHitCell) rec->cursor.cursorID = kCursorTextArea;
        return kTrackCursor;
    }
    if (ev->kind != kPanelClick) return code;
    switch (kind) {
        case kHitCell:
            // The corner has no cell to edit and nothing to extend, so it selects everything at
            // once, if selections are shown, and answers kTrackHit without starting a track.
            if (corner) {
                if (showSel) Select(heap, table, TableSelection{0, 0, v.rows, v.columns});
                PutPathSeg(seg, table, kDPGroupDDO, kPathSelf, 0);
                return kTrackHit;
            }
            // A header cell tracks only its text. A body cell tracks text and selection together,
            // so one drag can serve both, and only that case can scroll automatically.
            if (row == -1 || column == -1)
                TrackTable(table, seg, rec, row, column, kTableTrackText);
            else
                TrackTable(table, seg, rec, row, column,
                           SelectionTrackFlags(heap, table, kTableTrackText | kTableTrackSelection));
            return kTrackMouse;
        case kHitHeaderRowLine:
        case kHitHeaderColumnLine:
            Select(heap, table,
                   kind == kHitHeaderRowLine ? TableSelection{0, column, v.rows, column}
                                             : TableSelection{row, 0, row, v.columns});
            TrackTable(table, seg, rec, row, column, SelectionTrackFlags(heap, table, kTableTrackSelection));
            return kTrackMouse;
        default: return code;
    }
}

// A click or cursor over the frame's margins above and left of the content
// selects or shows the cursor for whole columns, rows or everything.
int32 FrameMouse(ObjHeap heap, int32 table, PanelEvent *ev, PathSeg *seg, ActionRec *rec, int32 code,
                 const Value &v) {
    const bool cursor = ev->kind == kPanelCursor;
    Rect a{};
    const TablePrivate *pd = TablePrivateOf(heap, table);
    // Without shown selections the margins do nothing, so the common method's answer stands. The
    // same holds for events other than the plain cursor query and the click.
    if (!pd || !(TableFlags(heap, table) & kTableShowSelection) || (!cursor && ev->kind != kPanelClick) ||
        !TableContent(heap, table, nullptr, &a))
        return code;
    const Point pt = ev->where;
    const bool above = pt.v < a.top, leftOf = pt.h < a.left;
    if (!above && !leftOf) return code;
    Rect r{};
    int32 row = 0, column = 0;
    GetTableContentHit(heap, table, pt, &r, &row, &column, kHitAllLines);
    // A point both above and left of the content is the corner. A point on one side only selects
    // along that side, and the hit test supplies the index.
    enum { kColumns, kRows, kCorner } region = above && leftOf ? kCorner : above ? kColumns : kRows;
    if (region == kColumns) {
        // Margin beyond the last visible column belongs to no column. With leftColumn 4 and
        // visibleColumns 3, columns 4 to 6 pass and 7 is refused. The sum is made in 64 bits so
        // that a first column near the int32 limit can't overflow it.
        if (column >= int64(pd->leftColumn) + pd->visibleColumns) return code;
        // Index -1 is the header, so the margin beside it acts like the corner and selects
        // everything.
        if (column == -1) region = kCorner;
    } else if (region == kRows) {
        if (row >= int64(pd->topRow) + pd->visibleRows) return code;
        if (row == -1) region = kCorner;
    }
    if (cursor) {
        // The rectangle covers just the one pixel under the mouse, so this answer holds for no
        // other point, where another column or row may begin.
        rec->cursor.rect = Rect{pt.v, pt.h, int16(pt.v + 1), int16(pt.h + 1)};
        rec->cursor.cursorID = region == kColumns ? kCursorSelectColumn
                               : region == kRows  ? kCursorSelectRow
                                                  : kCursorSelectAll;
        return kTrackCursor;
    }
    // For the corner this is the final selection. For a column or row it is replaced just below.
    Select(heap, table, TableSelection{0, 0, v.rows, v.columns});
    if (region == kCorner) {
        PutPathSeg(seg, table, kDPGroupDDO, kPathSelf, 0);
        return kTrackHit;
    }
    if (region == kColumns) {
        // The column range starts empty. Clicking column 3 of a table with 10 rows stores rows 0
        // to 10 and columns 3 to 3, and the first move or idle event over that column widens it to
        // 3 to 4. The row anchor of -1 keeps all rows selected during the drag.
        Select(heap, table, TableSelection{0, column, v.rows, column});
        TrackTable(table, seg, rec, -1, column, SelectionTrackFlags(heap, table, kTableTrackSelection));
    } else {
        Select(heap, table, TableSelection{row, 0, row, v.columns});
        TrackTable(table, seg, rec, row, -1, SelectionTrackFlags(heap, table, kTableTrackSelection));
    }
    return kTrackMouse;
}

// Shows the table's whole value again: cells, scroll bars, index displays.
void Redisplay(ObjHeap heap, int32 table) {
    StdTableODisplayValMethod(heap, table, nullptr, TableValue(heap, table).slot);
}

// Commits the cell editor when the table holds the panel's text.
void CommitCellEditor(ObjHeap heap, int32 table) {
    // The installed text may belong to the table itself or to its separate cell editor object;
    // text of any other object is left alone.
    const int32 installed = InstalledTextObj(heap);
    if (installed && (installed == table || installed == TableWord(heap, table, kTableEditorAt))) EnterText(heap);
}

// The new first row (vertical) or column after the scroll bar's answer.
int32 ScrollPosition(int32 answer, int32 position, int32 visible) {
    // The arithmetic is done in 64 bits and clamped at the end, so steps from either limit can't
    // wrap. The up arrow at position 0 gives -1, which becomes 0, and TrackBar then sees no change
    // and redraws nothing.
    int64 want = position;
    // A thumb answer carries the new position itself in its low 30 bits next to the flag, so it
    // must be recognised before the switch on the plain part codes.
    if (uint32(answer) & kSBarVThumb) {
        want = answer & 0x3FFFFFFF;
    } else {
        switch (answer) {
            case kSBarUpArrow:
            case kSBarLeftArrow: want = int64(position) - 1; break;
            case kSBarDownArrow:
            case kSBarRightArrow: want = int64(position) + 1; break;
            case kSBarPageUp:
            case kSBarPageLeft: want = int64(position) - visible - 1; break;
            case kSBarPageDown:
            case kSBarPageRight: want = int64(position) + visible - 1; break;
            default: break;
        }
    }
    return int32(std::clamp<int64>(want, 0, INT32_MAX));
}

// One track event on a scroll bar.
int32 TrackBar(ObjHeap heap, int32 table, int32 bar, ActionRec *rec, int32 reply) {
    // Pending cell text is entered before the rows or columns move. The private data is fetched
    // only afterwards, so no pointer is held across that call.
    CommitCellEditor(heap, table);
    const intptr_t what = rec->event.what;
    const uint32 interval = uint32(TrackTimeout());
    // The mouse down hands the current time to the timer and acts at once. Moves and idle events
    // pass 0 and go on only when the interval has elapsed, which sets the pace of the auto-repeat.
    // A mouse up is never held back, so the final drawing below is reached.
    if (what == weMouseDown) {
        EnoughTimeElapsed(MilliSecs(), interval);
    } else if ((what == weMouseMove || what == weMouseIdle) && !EnoughTimeElapsed(0, interval)) {
        return reply;
    }
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return reply;
    const bool vertical = ObjAt(heap, bar)->partID == kPartTableVScroll;
    const int32 position = vertical ? pd->topRow : pd->leftColumn;
    const Rect r = ObjBounds(heap, bar);
    const DColor glyph = DColor(uint32(ObjAt<CosmeticRec>(heap, bar)->fore));
    const DColor back = DColor(uint32(ObjAt<CosmeticRec>(heap, bar)->back));
    // The visible and total numbers are the ones StdTableOMouseMethod stored in rec->table at the
    // click. They aren't worked out again here, while the position is read afresh for each event.
    const int32 answer = TrackSBarEvent(&r, ActionEventPoint(*rec), int32(what), position, rec->table.scrollVisible,
                                        rec->table.scrollTotal, &glyph, &back, vertical ? 1 : 0);
    const int32 want = ScrollPosition(answer, position, rec->table.scrollVisible);
    // The new position is stored before anything is redrawn, since the content is drawn from it.
    // The matching index display (1 for rows, 0 for columns) and the content are then updated,
    // each directly or by invalidation if overlapped.
    if (want != position) {
        (vertical ? pd->topRow : pd->leftColumn) = want;
        if (const int32 display = FindPart(heap, table, kPartTableIndex, vertical ? 1 : 0)) {
            if (Overlapped(heap, display)) oInvalidate(heap, display, 0);
            else oDisplayVal(heap, display, nullptr, &want);
        }
        int32 content = 0;
        if (TableContent(heap, table, &content, nullptr)) {
            if (Overlapped(heap, content)) oInvalidate(heap, content, 0);
            else StdTableImmDraw(heap, table, nullptr, TableValue(heap, table).slot, kTableDrawAll, 0);
        }
    }
    // Only the end of the track changes the reply: it drops kReplyHandled and asks for a redraw.
    // The bar itself is then drawn in its resting state, or invalidated if something overlaps it.
    if (what != weMouseUp) return reply;
    reply = (reply & ~kReplyHandled) | kReplyRedrawObject;
    if (Overlapped(heap, bar)) {
        oInvalidate(heap, bar, 0);
        return reply | kReplyInvalidated;
    }
    DrawTableBar(heap, table, bar, TableValue(heap, table).slot);
    return reply;
}

// An action routed to one of the table's parts, after the common method.
int32 PartDoit(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec, int32 reply,
               bool allCellsFollowedFill) {
    const int32 list = ObjPartsList(heap, table);
    // The index comes from the path, so it is checked against the parts list before it is used to
    // fetch an entry.
    if (seg->index < 0 || seg->index >= ListCount(heap, list)) return reply;
    const int32 part = ListEntry(heap, list, seg->index);
    const int32 id = ObjAt(heap, part)->partID;
    // The display's value is the first row or column itself.
    if (id == kPartTableIndex) return TableKeyReply(heap, table, seg, action, rec, reply);
    if ((id == kPartTableHScroll || id == kPartTableVScroll) && action == kActTrack)
        return TrackBar(heap, table, part, rec, reply);
    // The reply must equal kReplyVIModified exactly; a reply with further bits set skips this
    // step, as does a colour change that leaves the background alone.
    if (id == kPartContent && action == kActColor && reply == kReplyVIModified &&
        (rec->color.flags & kColorBackground)) {
        const DColor fill = TableFillColor(heap, table);
        // The default cell colour is updated only if it matched the fill before the change, so a
        // cell background set to a different colour survives. The address -2, -2 is the one
        // StdTableODoitMethod looked up for that test.
        if (allCellsFollowedFill) {
            const TableCellData cd{-2, -2, 0, 0, 0, uint32(fill), 0, 0, 0, kCellBackColor};
            ModifyTableCellData(heap, table, &cd, kCellBackColor, 0);
        }
        if (const int32 follower = FindPart(heap, table, kPartFillFollower, 0)) {
            ObjAt<CosmeticRec>(heap, follower)->fore = uint32(fill);
            ObjAt<CosmeticRec>(heap, follower)->back = uint32(fill);
            oInvalidate(heap, follower, 0);
        }
        return reply | kReplyInvalidated;
    }
    return reply;
}

// The rows (or columns) of a selection track at index i: anchor -1 keeps
// the stored range; a mouse down starts an empty range, or with Shift
// extends the stored one to the cell (the anchor moving to its far end); a
// move spans the anchor and the cell.
void TrackRange(bool down, bool shift, int32 i, int32 *anchor, int32 *first, int32 *end) {
    // No end lies past the last index there is: a range reaching it ends on it.
    auto after = [](int32 k) { return k < INT32_MAX ? k + 1 : k; };
    // Called once for rows and once for columns. The anchor is updated in place, so a Shift click
    // that moves it also governs the moves that follow.
    if (*anchor == -1) return;
    // With anchor 5, a move to 2 gives 2 to 6 and a move to 8 gives 5 to 9, the end being one past
    // the last index. For a Shift click on a stored range 3 to 6, index 1 gives 1 to 6 with anchor
    // 5, and index 9 gives 3 to 10 with anchor 3.
    if (!down) {
        *first = std::min(i, *anchor);
        *end = after(std::max(i, *anchor));
    } else if (!shift) {
        *first = *end = i;
    } else if (i < *first) {
        *anchor = *end - 1;
        *first = i;
    } else {
        *anchor = *first;
        *end = after(i);
    }
}

// One track event routed to the table itself.
int32 TrackSelf(ObjHeap heap, int32 table, ActionRec *rec, int32 reply) {
    Point pt = ActionEventPoint(*rec);
    const intptr_t what = rec->event.what;
    TablePrivate *pd = TablePrivateOf(heap, table);
    Rect a{};
    if (!pd || !TableContent(heap, table, nullptr, &a)) return reply & ~kReplyHandled;
    ActionTableTrack &track = rec->table;
    // Each event scrolls by at most one row and one column, however far outside the mouse is. The
    // point is then pulled back inside, so the hit test finds the cell at the edge: with bottom at
    // 100, a mouse at 130 raises topRow by one and is treated as 99. At either limit the point is
    // still pulled back, but nothing scrolls.
    if (track.flags & kTableTrackAutoScroll) {
        bool scrolled = false;
        auto follow = [&](int16 *at, int16 low, int16 high, int32 *first) {
            if (*at < low) {
                if (*first > 0) {
                    --*first;
                    scrolled = true;
                }
                *at = low;
            } else if (*at >= high) {
                // No row or column lies past the last index.
                if (*first < INT32_MAX) {
                    ++*first;
                    scrolled = true;
                }
                *at = int16(high - 1);
            }
        };
        follow(&pt.v, a.top, a.bottom, &pd->topRow);
        follow(&pt.h, a.left, a.right, &pd->leftColumn);
        if (scrolled) {
            CommitCellEditor(heap, table);
            Redisplay(heap, table);
            // Entering text and redisplaying may run other code, so the private data is fetched
            // and tested again rather than reused.
            pd = TablePrivateOf(heap, table);
            if (!pd) return reply & ~kReplyHandled;
        }
    }
    Rect r{};
    int32 row = 0, column = 0;
    GetTableContentHit(heap, table, pt, &r, &row, &column, kHitTracking);
    const bool down = what == weMouseDown;
    const bool corner = row == -1 && column == -1;
    // The text half runs before the selection half. Idle events don't reach the text at all, while
    // the selection below also follows them, so it can keep growing as the table scrolls under a
    // still mouse.
    if ((track.flags & kTableTrackText) && !corner) {
        if (down)
            reply |= TableStartCellTextTrack(heap, table, row, column, r, pt, int32(rec->event.modifiers));
        else if (what == weMouseMove)
            TableTrackCellText(heap, table, &rec->event);
        pd = TablePrivateOf(heap, table);
        if (!pd) return reply & ~kReplyHandled;
    }
    if ((down || what == weMouseMove || what == weMouseIdle) && (track.flags & kTableTrackSelection)) {
        const bool shift = (uint32(rec->event.modifiers) & kWModShift) != 0;
        // The ranges are worked out on a copy and handed over whole to SetTableSelection, so the
        // stored selection isn't edited piecemeal here.
        TableSelection s = pd->selection;
        TrackRange(down, shift, row, &track.anchorRow, &s.firstRow, &s.endRow);
        TrackRange(down, shift, column, &track.anchorColumn, &s.firstColumn, &s.endColumn);
        SetTableSelection(heap, table, &s, 0, 0);
    }
    // The table is registered as the current track on the mouse down and cleared at the end. A
    // triple click on the mouse down does both in turn, because the registration comes first.
    if (down) GetSetCurrentTrack(heap, table, nullptr, nullptr, 1);
    // The test compares against the whole mask, so every bit of kWModTripleClick must be set.
    // Either ending drops kReplyHandled from the reply.
    if (what == weMouseUp || (uint32(rec->event.modifiers) & kWModTripleClick) == kWModTripleClick) {
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        return reply & ~kReplyHandled;
    }
    return reply | kReplyHandled;
}

}  // namespace

extern "C" int32 StdTableOMouseMethod(ObjHeap heap, int32 table, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    // The common method runs first and its answer is the default for each branch below. A miss
    // ends the matter before the value is looked up.
    const int32 code = DDOOMouseMethod(heap, table, ev, seg, rec);
    if (code == kTrackMiss) return kTrackMiss;
    // Outside edit mode a disabled table still reports a hit but starts no track and changes no
    // selection.
    if (!PanelEditMode(heap) && (TableFlags(heap, table) & kFPObjDisabledAny)) return kTrackHit;
    const Value v = TableValue(heap, table);
    switch (rec->partID) {
        case kPartContent:
            if (!v.array) return ev->kind == kPanelClick ? kTrackHit : code;
            return ContentMouse(heap, table, ev, seg, rec, code, v);
        case kPartFrame: return v.array ? FrameMouse(heap, table, ev, seg, rec, code, v) : code;
        case kPartTableHScroll:
        case kPartTableVScroll:
            // The bar's numbers are needed only when a track begins, so they are filled in for
            // kTrackMouse alone. TrackBar reads them for the rest of the drag.
            if (code == kTrackMouse && v.array) {
                const TablePrivate *pd = TablePrivateOf(heap, table);
                if (!pd) return code;
                const bool vertical = rec->partID == kPartTableVScroll;
                const int32 position = vertical ? pd->topRow : pd->leftColumn;
                rec->table.scrollVisible = vertical ? pd->visibleRows : pd->visibleColumns;
                rec->table.scrollTotal =
                    TableBarTotal((vertical ? v.rows : v.columns) + 1, position, rec->table.scrollVisible);
            }
            return code;
        default: return code;
    }
}

extern "C" int32 StdTableODoitMethod(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec) {
    bool allCellsFollowedFill = false;
    // This comparison must come before TableCommonDoit, which may change the fill colour;
    // afterwards the old match could no longer be seen. PartDoit uses the result.
    if (action == kActColor) {
        TableCellData all{-2, -2, 0, 0, 0, 0, 0, 0, 0, 0};
        LookupTableCellData(heap, table, &all);
        allCellsFollowedFill = DColor(all.backColor) == TableFillColor(heap, table);
    }
    const int32 reply = TableCommonDoit(heap, table, seg, action, rec);
    // Nothing more is done when memory ran out or when the path segment names something other than
    // this table. Past this point the mode separates actions on a part from those on the table
    // itself.
    if (reply == kReplyMemFull || !SegNamesObject(seg, table, kDPGroupDDO)) return reply;
    if (seg->mode == kPathPart) return PartDoit(heap, table, seg, action, rec, reply, allCellsFollowedFill);
    if (seg->mode != kPathSelf) return reply;
    if (action == kActTrack) return TrackSelf(heap, table, rec, reply);
    // A pop-up that changed the value redraws the entire table before the key handling gets the
    // reply.
    if (action == kActPopUp && (reply & kReplyValueChanged)) Redisplay(heap, table);
    return TableKeyReply(heap, table, seg, action, rec, reply);
}
