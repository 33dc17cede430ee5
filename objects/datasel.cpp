// Cut, copy and paste of the range of elements an array marks, or of the
// cells a table marks, and the drag of a table's row or column divider.
// Called by the arrays' and tables' EditSelection methods (editsel.cpp).
#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/checkreply.h"
#include "objects/editsel.h"
#include "objects/editsel_internal.h"
#include "objects/fpobject.h"
#include "objects/tabledata.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdcompare.h"
#include "types/typeheap.h"
#include "windows/wstartup.h"

namespace {

constexpr const char *kDBSource = "datasel";
// Bits of a CompareTD result that rule a paste out. The same value stands in as the result when
// the pasted type is missing, so that case fails the same mask test.
constexpr int32 kTDNoFit = 0x7fc0;
// The one AdjustArray result that callers turn into kReplyMemFull; other nonzero results are
// ignored or only raise an internal check.
constexpr int32 kAdjustFailed = 2;
// The most negative int32, given as a delta by ArrayCrop to delete from an index to the end
// without working out how many elements are left.
constexpr int32 kAllTheRest = int32(0x80000000u);

// The array's selection start and end records: an int32 count, then one
// int32 per dimension (the end exclusive).
struct Range {
    // Both handles are borrowed from the array's private data and must not be freed here. Either
    // is null when its record is absent.
    UHandle start = nullptr, end = nullptr;
};

// Must pass before Word or SetWord touches a record, as neither checks bounds. Two dimensions need
// 4 + 4 * 2 = 12 bytes.
bool HoldsWords(UHandle h, int32 count) { return h && *h && DSGetHandleSize(h) >= 4 + 4 * count; }
// Skips the leading count, so i = 1 reads bytes 8 to 11. The handle is dereferenced afresh on each
// call.
int32 Word(UHandle h, int32 i) {
    int32 v = 0;
    std::memcpy(&v, *h + 4 + 4 * i, sizeof v);
    return v;
}
void SetWord(UHandle h, int32 i, int32 v) { std::memcpy(*h + 4 + 4 * i, &v, sizeof v); }

// The records sit in the second and third 32-bit slots of the private data, at bytes 4 and 8, as
// slot values that must be converted to handles. One that is null, fails DSCheckHandle or has no
// block comes back as null, which the caller's HoldsWords test then rejects.
Range RangeOf(ObjHeap heap, int32 array) {
    Range r;
    const UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjAt<ArrayRec>(heap, array)->privateData,
                                      kArrayEntryHeadBytes);
    if (!priv) return r;
    UHandle *out[2] = {&r.start, &r.end};
    for (int32 i = 0; i < 2; i++) {
        uint32 slot = 0;
        std::memcpy(&slot, priv + 4 * (i + 1), sizeof slot);
        const UHandle h = HandleSlot::SlotValueToHandle(slot);
        *out[i] = h && DSCheckHandle(h) == mgNoErr && *h ? h : nullptr;
    }
    return r;
}

// The control's value slot as its owner keeps it.
void *ValueSlot(ObjHeap heap, int32 object) {
    // An object without an owner has no slot; the null result stops the data edits before they
    // change anything.
    const int32 owner = ObjAt(heap, object)->owner;
    return owner ? oDataPtr(heap, owner, object, 0, nullptr) : nullptr;
}

UHandle SlotHandle(const void *slot) { return slot ? static_cast<const HandleSlot *>(slot)->get() : nullptr; }

// The size of dimension d of an array handle (0 for none).
int32 DimSize(UHandle h, int32 d) {
    // A null handle is a valid empty array, so it reads as size 0 in every dimension. A negative
    // stored size also counts as 0, which keeps the upper bound of the callers' clamps from
    // falling below the lower one.
    if (!h || !*h) return 0;
    int32 n = 0;
    std::memcpy(&n, *h + 4 * d, sizeof n);
    return std::max(n, 0);
}

// Type definitions are skipped first, so an array wrapped in one is still accepted. Null means
// there is no type or it is not an array, and callers must test for it before using ArrayDims or
// ArrayElement.
ConstTDPtr ArrayTD(ObjHeap heap, int32 object) {
    ConstTDPtr td = TDPtrFromID(heap, TypeID(oGetDataType(heap, object)));
    td = td ? SkipTypeDefPtr(td) : nullptr;
    return td && TDTypeCode(td) == tdArray ? td : nullptr;
}

// Whether the handle holds every element its sizes count (a value pasted
// from another VI is checked before it is read).
bool HoldsElements(ConstTDPtr td, UHandle h) {
    // No handle means an empty array, which holds all of its zero elements.
    if (!h) return true;
    const int32 dims = ArrayDims(td);
    // The block must be large enough for the dimension sizes before NArrayElts reads them in the
    // next step.
    if (DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4 * dims) return false;
    const int32 n = NArrayElts(dims, reinterpret_cast<const int32 *>(*h));
    ConstTDPtr elt = ArrayElement(td);
    // The product is taken in 64 bits so that large sizes cannot wrap round and pass. A 3 by 4
    // array of 8-byte elements has 8 bytes of sizes and needs 8 + 12 * 8 = 104 bytes.
    return n >= 0 && int64_t(AlignDatum(elt, 4 * dims)) + int64_t(n) * DataSize(elt) <= DSGetHandleSize(h);
}

// Element i (row-major) of the array handle.
UPtr ElementAt(ConstTDPtr td, UHandle h, int32 i) {
    // Elements begin after the dimension sizes, rounded up to the element's alignment. The pointer
    // holds only until the handle's block moves, so ReplaceSubset works it out again for each
    // element instead of stepping it.
    ConstTDPtr elt = ArrayElement(td);
    return *h + AlignDatum(elt, 4 * ArrayDims(td)) + i * DataSize(elt);
}

// Copies every element of the array src (type srcTD) into dst (type dstTD,
// the same dimension count) with its first element at the indices at.
// Elements of src that fall outside dst are not copied.
MgErr ReplaceSubset(ConstTDPtr dstTD, UHandle dst, const int32 *at, ConstTDPtr srcTD, UHandle src) {
    const int32 dims = ArrayDims(dstTD);
    std::vector<int32> srcSize(static_cast<size_t>(dims)), dstSize(static_cast<size_t>(dims)), idx(static_cast<size_t>(dims), 0);
    int32 total = 1;
    for (int32 d = 0; d < dims; d++) {
        srcSize[d] = DimSize(src, d);
        dstSize[d] = DimSize(dst, d);
        // One empty dimension makes the whole source empty, and nothing is copied.
        total = srcSize[d] ? total * srcSize[d] : 0;
    }
    if (!src || !dst || total == 0) return mgNoErr;
    // Matching element types are copied directly; others go through a conversion for each element.
    const bool same = CompareTD(ArrayElement(dstTD), ArrayElement(srcTD)) == 0;
    for (int32 n = 0; n < total; n++) {
        int32 si = 0, di = 0;
        bool inside = true;
        for (int32 d = 0; d < dims; d++) {
            // Both row-major positions build up one dimension at a time. With a 2 by 3 source, a 4
            // by 5 destination, at = {1, 2} and idx = {1, 2}, si is 1 * 3 + 2 = 5 and di is 2 * 5
            // + 4 = 14.
            si = si * srcSize[d] + idx[d];
            const int32 t = at[d] + idx[d];
            // Each index is tested by itself, because a bad one can still give a di within the
            // array: row 2, column 5 of a 4 by 5 array gives 15, which is row 3, column 0.
            if (t < 0 || t >= dstSize[d]) inside = false;
            di = di * dstSize[d] + t;
        }
        if (inside) {
            const MgErr err = same ? CopyData(ArrayElement(dstTD), ElementAt(srcTD, src, si), ElementAt(dstTD, dst, di))
                                   : CopyDataConvert(ArrayElement(srcTD), ArrayElement(dstTD),
                                                     ElementAt(srcTD, src, si), ElementAt(dstTD, dst, di));
            // Elements copied before the failing one keep their new values.
            if (err) return err;
        }
        // Steps idx like an odometer with the last dimension fastest: in a 2 by 3 source, {0, 2}
        // is followed by {1, 0}.
        for (int32 d = dims - 1; d >= 0; d--) {
            if (++idx[d] < srcSize[d]) break;
            idx[d] = 0;
        }
    }
    return mgNoErr;
}

// ---- Arrays ----

int32 ArrayCut(ConstTDPtr td, UHandle data, int32 dims, std::vector<int32> &start, std::vector<int32> &end) {
    std::vector<int32> delta(static_cast<size_t>(dims));
    bool someFull = false, someNot = false;
    for (int32 d = 0; d < dims; d++) {
        // Negative deltas delete. Selecting rows 1 and 2 across all of a 5 by 4 matrix gives {-2,
        // -4}, and the full column dimension is then set to 0, leaving {-2, 0}. When every
        // dimension is full, or none is, all the deltas stand.
        delta[d] = start[d] - end[d];
        const bool full = end[d] - start[d] == DimSize(data, d);
        (full ? someFull : someNot) = true;
    }
    // Whole rows (or columns) of a matrix delete only those rows.
    if (someFull && someNot)
        for (int32 d = 0; d < dims; d++)
            if (end[d] - start[d] == DimSize(data, d)) delta[d] = 0;
    // A null handle has nothing to delete. AdjustArray gets a copy of start, so the range written
    // back by the caller stays independent of what the call does to its index argument.
    if (data) {
        std::vector<int32> at = start;
        if (AdjustArray(td, data, at.data(), delta.data(), nullptr) == kAdjustFailed) return kReplyMemFull;
    }
    // The range collapses to an empty one in every dimension, including those whose delta was set
    // to 0; a table's cut keeps its extent there.
    end = start;
    return 0;
}

// Trims data in place, so it must be handed the copied array and not the one the user keeps. The
// front goes first, and the range is then rebased to 0 to give the tail's index. For 10 elements
// and the range 3 to 7, removing 3 leaves 7, the range becomes 0 to 4, and everything from index 4
// on is deleted.
void ArrayCrop(ConstTDPtr td, UHandle data, int32 dims, std::vector<int32> &start, std::vector<int32> &end) {
    std::vector<int32> at(static_cast<size_t>(dims), 0), count(static_cast<size_t>(dims));
    for (int32 d = 0; d < dims; d++) count[d] = -start[d];
    if (data && AdjustArray(td, data, at.data(), count.data(), nullptr))
        DBAssert(kDBSource, __LINE__, "the copied array could not lose the elements before its range");
    for (int32 d = 0; d < dims; d++) {
        end[d] -= start[d];
        start[d] = 0;
        at[d] = end[d];
        count[d] = kAllTheRest;
    }
    if (data && AdjustArray(td, data, at.data(), count.data(), nullptr))
        DBAssert(kDBSource, __LINE__, "the copied array could not lose the elements after its range");
}

int32 ArrayPaste(ObjHeap heap, int32 array, ConstTDPtr td, UHandle data, int32 dims, std::vector<int32> &start,
                 std::vector<int32> &end, ActionRec *rec) {
    // The pasted type is looked up in the heap that came with the action, since a type ID has
    // meaning only within its own heap.
    ConstTDPtr src = rec->edit.typeHeap ? TDPtrFromID(rec->edit.typeHeap, TypeID(rec->edit.typeID)) : nullptr;
    src = src ? SkipTypeDefPtr(src) : nullptr;
    // A value that does not fit the array is refused before the range
    // changes: its sizes are read only once it is known to be an array of
    // the same dimensions.
    const int32 diff = src ? CompareTD(td, src) : kTDNoFit;
    // The order of these tests matters: a missing src has already set the kTDNoFit bits, so
    // TDTypeCode and ArrayDims are never reached with null. A null array handle is refused as
    // well.
    if (!rec->edit.value || !data || (diff & kTDNoFit) || TDTypeCode(src) != tdArray || ArrayDims(src) != dims) {
        WBeep();
        return 0;
    }
    const UHandle source = SlotHandle(rec->edit.value);
    if (!HoldsElements(src, source)) {
        WBeep();
        return 0;
    }
    // The range is fitted to the source by growing first and shrinking second, so that running out
    // of memory returns before anything has been removed. A 2 by 3 range receiving a 4 by 1 value
    // grows by {2, 0} to 4 by 3, then shrinks by {0, -2} to 4 by 1.
    std::vector<int32> len(static_cast<size_t>(dims)), delta(static_cast<size_t>(dims));
    for (int32 d = 0; d < dims; d++) len[d] = end[d] - start[d];
    bool grows = false, shrinks = false;
    for (int32 d = 0; d < dims; d++) {
        delta[d] = std::max(0, DimSize(source, d) - len[d]);
        grows = grows || delta[d];
    }
    if (grows) {
        std::vector<int32> at = start;
        // Elements added here take the array's own default, which matters when the source leaves
        // some of them unwritten.
        if (AdjustArray(td, data, at.data(), delta.data(), ArrayPrivateDefault(heap, array)) == kAdjustFailed)
            return kReplyMemFull;
        // The shrink pass measures against the enlarged range, so len has to follow the growth.
        for (int32 d = 0; d < dims; d++) len[d] += delta[d];
    }
    for (int32 d = 0; d < dims; d++) {
        delta[d] = std::min(0, DimSize(source, d) - len[d]);
        shrinks = shrinks || delta[d];
    }
    if (shrinks) {
        std::vector<int32> at = start;
        if (AdjustArray(td, data, at.data(), delta.data(), nullptr))
            DBAssert(kDBSource, __LINE__, "an array could not shrink its range to the pasted value");
    }
    // The range now covers exactly the pasted elements.
    for (int32 d = 0; d < dims; d++) end[d] = start[d] + DimSize(source, d);
    const MgErr err = ReplaceSubset(td, data, start.data(), src, source);
    // The array has already been resized by now. A failure other than lack of memory only beeps,
    // and the elements copied so far remain.
    if (err == mgErrMemFull) return kReplyMemFull;
    if (err) WBeep();
    return 0;
}

// ---- Tables ----

}  // namespace

// Entry point for an array's cut, copy and paste. It turns the stored records into a clamped local
// range, lets ArrayCut, ArrayCrop or ArrayPaste edit both the data and that range, then writes the
// range back. The edits resize through the handle read from the slot at the start.
int32 ArrayDataEdit(ObjHeap heap, int32 array, int32 op, ActionRec *rec) {
    ConstTDPtr td = ArrayTD(heap, array);
    void *slot = ValueSlot(heap, array);
    const Range r = RangeOf(heap, array);
    const int32 dims = td ? ArrayDims(td) : 0;
    if (!td || !slot || !HoldsWords(r.start, dims) || !HoldsWords(r.end, dims)) {
        DBAssert(kDBSource, __LINE__, "an array without its value or its selection records");
        return 0;
    }
    UHandle data = SlotHandle(slot);
    std::vector<int32> start(static_cast<size_t>(dims)), end(static_cast<size_t>(dims));
    for (int32 d = dims - 1; d >= 0; d--) {
        const int32 size = DimSize(data, d);
        // Stored indices may lie outside the current data, so they are limited to 0 up to size.
        // The end is exclusive, so size itself is allowed; reversed ends are swapped, as the edits
        // rely on start not exceeding end.
        start[d] = std::clamp(Word(r.start, d), 0, size);
        end[d] = std::clamp(Word(r.end, d), 0, size);
        if (end[d] < start[d]) std::swap(start[d], end[d]);
    }
    int32 reply = 0;
    switch (op) {
        case kEditCutData: reply = ArrayCut(td, data, dims, start, end); break;
        case kEditCopyData: ArrayCrop(td, data, dims, start, end); break;
        case kEditPasteData: reply = ArrayPaste(heap, array, td, data, dims, start, end, rec); break;
        default: return 0;
    }
    // The range is written back even when memory ran out, so the records then hold the clamped
    // indices.
    for (int32 d = 0; d < dims; d++) {
        SetWord(r.start, d, start[d]);
        SetWord(r.end, d, end[d]);
    }
    if (reply & kReplyMemFull) return reply;
    // Only cut and paste run the range check, and only after the new range is stored; its reply
    // bits are merged into the result.
    if ((op == kEditCutData || op == kEditPasteData) && RangeCheckOn(ObjAt<DDORec>(heap, array)->status))
        reply |= gEditSelHooks.rngDisplay(heap, array, slot);
    return reply | kReplyValueChanged;
}

// The table counterpart of ArrayDataEdit: dimension 0 is rows and dimension 1 is columns, and the
// selection lives in the table's private record. An early return leaves that selection as it was;
// paths that break out of the switch store the local copy and report a changed value.
int32 TableDataEdit(ObjHeap heap, int32 table, int32 op, ActionRec *rec) {
    ConstTDPtr td = ArrayTD(heap, table);
    void *slot = ValueSlot(heap, table);
    TablePrivate *view = TablePrivateOf(heap, table);
    if (!td || ArrayDims(td) != 2 || !slot || !view) {
        DBAssert(kDBSource, __LINE__, "a table without its value or its selection");
        return 0;
    }
    const UHandle data = SlotHandle(slot);
    const int32 rows = DimSize(data, 0), columns = DimSize(data, 1);
    int32 sr = std::clamp(view->selection.firstRow, 0, rows), sc = std::clamp(view->selection.firstColumn, 0, columns);
    int32 er = std::clamp(view->selection.endRow, 0, rows), ec = std::clamp(view->selection.endColumn, 0, columns);
    switch (op) {
        case kEditCutData: {
            int32 delta[2] = {sr - er, sc - ec};
            // Deleting whole rows must not delete columns too. In a 10 by 4 table with rows 2 to 5
            // selected across all columns, delta goes from {-3, -4} to {-3, 0}. With the whole
            // table selected both deltas stay and it is emptied.
            const bool allRows = er - sr == rows, allColumns = ec - sc == columns;
            if (allRows && !allColumns) delta[0] = 0;
            if (allColumns && !allRows) delta[1] = 0;
            int32 at[2] = {sr, sc};
            if (data) {
                const int32 result = AdjustArray(td, data, at, delta, nullptr);
                if (result == kAdjustFailed) return kReplyMemFull;
                if (result) DBAssert(kDBSource, __LINE__, "a table could not lose its selected cells");
            }
            // Only a dimension that lost cells collapses, so after whole rows are cut the empty
            // selection still spans all columns.
            if (delta[0]) er = sr;
            if (delta[1]) ec = sc;
            break;
        }
        case kEditCopyData: {
            // With no cells selected the copied data is left untrimmed.
            if (er - sr < 1 || ec - sc < 1) break;
            int32 at[2] = {0, 0}, count[2] = {-sr, -sc};
            if (data && AdjustArray(td, data, at, count, nullptr))
                DBAssert(kDBSource, __LINE__, "the copied table could not lose the cells before its range");
            const int32 lr = er - sr, lc = ec - sc;
            // The sizes are read again after the first trim. With 10 rows and rows 2 to 5
            // selected, 8 rows remain and 3 are wanted, so the rest is 3 - 8 = -5.
            int32 after[2] = {lr, lc}, rest[2] = {lr - DimSize(data, 0), lc - DimSize(data, 1)};
            if (data && AdjustArray(td, data, after, rest, nullptr))
                DBAssert(kDBSource, __LINE__, "the copied table could not lose the cells after its range");
            sr = sc = 0;
            er = lr;
            ec = lc;
            break;
        }
        case kEditPasteData: {
            ConstTDPtr src = rec->edit.typeHeap ? TDPtrFromID(rec->edit.typeHeap, TypeID(rec->edit.typeID)) : nullptr;
            src = src ? SkipTypeDefPtr(src) : nullptr;
            const int32 diff = src ? CompareTD(td, src) : kTDNoFit;
            if (!rec->edit.value || !data || (diff & kTDNoFit) || TDTypeCode(src) != tdArray || ArrayDims(src) != 2) {
                WBeep();
                break;
            }
            // Stricter than the array paste: a type that passes the mask but has this bit set is
            // turned down with a debug line and no beep.
            if (diff & 0x10) {
                DBPrintf("table paste of another element type");
                break;
            }
            const UHandle source = SlotHandle(rec->edit.value);
            if (!HoldsElements(src, source)) {
                WBeep();
                break;
            }
            const int32 srcRows = DimSize(source, 0), srcColumns = DimSize(source, 1);
            // Positive counts insert rows or columns at the selection's start and negative ones
            // delete them there.
            const int32 dr = srcRows - (er - sr), dc = srcColumns - (ec - sc);
            auto adjust = [&](int32 rowDelta, int32 columnDelta) {
                int32 at[2] = {sr, sc}, delta[2] = {rowDelta, columnDelta};
                if ((rowDelta || columnDelta) && AdjustArray(td, data, at, delta, nullptr))
                    DBAssert(kDBSource, __LINE__, "a table could not fit its range to the pasted cells");
            };
            // Each AdjustArray call is kept to one direction. Pasting 1 by 2 cells over 3 by 1
            // gives dr = -2 and dc = 1, so the rows are deleted first and the column inserted by a
            // second call.
            if ((dr < 0 && dc > 0) || (dr > 0 && dc < 0)) {
                adjust(dr, 0);
                adjust(0, dc);
            } else {
                adjust(dr, dc);
            }
            er = sr + srcRows;
            ec = sc + srcColumns;
            const int32 at[2] = {sr, sc};
            // Returning here skips the write-back, so the stored selection is still the one from
            // before the paste.
            if (ReplaceSubset(td, data, at, src, source) == mgErrMemFull) return kReplyMemFull;
            break;
        }
        default: return 0;
    }
    // The private record is looked up again, so the pointer taken before the data was resized is
    // not relied on.
    view = TablePrivateOf(heap, table);
    if (view) {
        view->selection.firstRow = sr;
        view->selection.firstColumn = sc;
        view->selection.endRow = er;
        view->selection.endColumn = ec;
    }
    return kReplyValueChanged;
}

// The divider's object offset is kept big-endian in the table's record, hence the be32 read.
int32 TableDivider(ObjHeap heap, int32 table) { return ObjField<be32>(heap, table, kTableDividerAt); }

int32 TableDividerDrag(ObjHeap heap, int32 table, int32 divider, ActionRec *rec) {
    const int32 row = ObjField<be32>(heap, table, kTableDividerRowAt);
    const int32 column = ObjField<be32>(heap, table, kTableDividerColumnAt);
    int32 width = 0, height = 0;
    if (!gEditSelHooks.tableCellSize(heap, table, row, column, &width, &height)) return 0;
    const Point delta = rec->drop.delta;
    // A divider belongs to a row when its stored column is kTableAllCells, and otherwise to a
    // column.
    const bool rowDivider = column == kTableAllCells;
    // A drag along the wrong axis, or one that would make the cell too small, is refused before
    // the divider object is moved.
    if (rowDivider ? (delta.v == 0 || height + delta.v < kTableMinCellSize)
                   : (delta.h == 0 || width + delta.h < kTableMinCellSize))
        return 0;
    // The divider is moved first as an ordinary object. Any reply other than exactly
    // kReplyBoundsChanged ends the drag with the cell sizes untouched.
    int32 reply = oEditSelection(heap, divider, kEditMoveCopy, rec);
    if (reply != kReplyBoundsChanged) return reply;
    height += delta.v;
    width += delta.h;
    int32 setRow = row, setColumn = column;
    if (rec->drop.dropFlags & kDropWholeRange) {
        const TablePrivate *view = TablePrivateOf(heap, table);
        setRow = setColumn = kTableAllCells;
        // Dragging the divider of a selected row gives every selected row the new height, and
        // columns work alike. When the dragged one is outside the selection, a single call passes
        // kTableAllCells for both indices.
        if (view && rowDivider && row >= view->selection.firstRow && row < view->selection.endRow) {
            for (int32 r = view->selection.firstRow; r < view->selection.endRow; r++)
                gEditSelHooks.tableSetCellSize(heap, table, r, kTableAllCells, kTableSetHeight, height);
        } else if (view && !rowDivider && column >= view->selection.firstColumn && column < view->selection.endColumn) {
            for (int32 c = view->selection.firstColumn; c < view->selection.endColumn; c++)
                gEditSelHooks.tableSetCellSize(heap, table, kTableAllCells, c, kTableSetWidth, width);
        } else {
            gEditSelHooks.tableSetCellSize(heap, table, setRow, setColumn, rowDivider ? kTableSetHeight : kTableSetWidth,
                                           rowDivider ? height : width);
        }
        // Resizing several rows can shift the divider further than the mouse moved: if three rows
        // of equal height above the line each grow by 5, it belongs 15 lower. Its place is
        // therefore worked out again from the new sizes.
        Rect line{};
        if (TableDividerLine(heap, table, row, column, &line) && oSize(heap, divider, &line, 0)) return kReplyMemFull;
    } else {
        gEditSelHooks.tableSetCellSize(heap, table, setRow, setColumn, rowDivider ? kTableSetHeight : kTableSetWidth,
                                       rowDivider ? height : width);
    }
    // The divider's bounds change has been dealt with here, so the caller is asked for a redraw
    // instead.
    reply &= ~kReplyBoundsChanged;
    DisplayValWithoutBackup(heap, table, nullptr, ValueSlot(heap, table));
    return reply | kReplyRedrawObject;
}

// Adds up cell sizes from the content area's top or left edge, through the shown header and the
// visible cells, up to and including the given row or column. It returns false when the parts or a
// cell size cannot be obtained, and line is then left unset.
bool TableDividerLine(ObjHeap heap, int32 table, int32 row, int32 column, Rect *line) {
    const int32 cells = FindPart(heap, table, kPartContent, 0);
    const TablePrivate *view = TablePrivateOf(heap, table);
    if (!cells || !view) return false;
    const Rect area = ObjBounds(heap, cells);
    const uint32 flags = ObjAt(heap, table)->flags;
    const bool rowDivider = column == kTableAllCells;
    const int32 last = rowDivider ? row : column;
    const int32 first = rowDivider ? view->topRow : view->leftColumn;
    // Heights add up down the table, so a row divider has to count the band of column headers, and
    // a column divider the band of row headers.
    const bool headers = (flags & (rowDivider ? kTableColumnHeaders : kTableRowHeaders)) != 0;
    // The header (-1) first when shown, then the visible rows or columns.
    std::vector<int32> walk;
    if (headers) walk.push_back(-1);
    // The 64-bit counter lets the loop end even if last is the largest int32. Nothing is added
    // when last lies before the first visible cell.
    for (int64 i = std::max(first, 0); i <= last; i++) walk.push_back(int32(i));
    int32 pos = rowDivider ? area.top : area.left;
    int32 thickness = 1;
    for (int32 i : walk) {
        if (i > last) break;
        int32 w = 0, h = 0;
        if (!gEditSelHooks.tableCellSize(heap, table, rowDivider ? i : kTableAllCells, rowDivider ? kTableAllCells : i,
                                         &w, &h))
            return false;
        // With the area's top at 10, a header of 20 and rows 0 and 1 of 15 each, the divider of
        // row 1 lands at 10 + 20 + 15 + 15 = 60.
        pos += rowDivider ? h : w;
        // The last cell walked decides the thickness, so a line directly after the header is 3
        // thick and others are 1.
        thickness = i == -1 ? 3 : 1;
    }
    *line = area;
    // Only the axis being divided is narrowed; along the other the line keeps the content area's
    // full extent.
    if (rowDivider) {
        line->top = int16(pos);
        line->bottom = int16(pos + thickness);
    } else {
        line->left = int16(pos);
        line->right = int16(pos + thickness);
    }
    return true;
}
