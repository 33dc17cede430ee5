// The spreadsheet strings of compiled code: an array of numbers or strings
// written as delimited lines of text (ArrayToTable) and such text read back
// into an array shaped by it (TableToArray). Each element goes through the
// single-value mode of the formatting and scanning engines.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "runtime/fmtengine.h"
#include "runtime/fmtheld.h"
#include "runtime/fmtvalue.h"
#include "runtime/sheet.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace {

const uint8 kTab = '\t';
const uint8 kStringFormat[] = {'%', 's'};
const uint8 kNumberFormat[] = {'%', 'g'};

bool IsLineEnd(uint8 c) { return c == '\r' || c == '\n'; }

// The element format: the caller's, or "%s" for strings and "%g" for every
// other element type.
struct ElementFormat {
    const uint8 *bytes;
    int32 length;
    ElementFormat(const uint8 *format, int32 formatLength, ConstTDPtr elt) {
        if (format && formatLength > 0) {
            bytes = format;
            length = formatLength;
            return;
        }
        bytes = FmtKindOfTD(elt) == fmtKindString ? kStringFormat : kNumberFormat;
        length = 2;
    }
};

// The array descriptor's dimension count and element descriptor, through
// any type definitions; false when td is no array.
bool ReadArrayType(const uint8 *arrayType, bool subArrayToo, int32 *dims, ConstTDPtr *elt) {
    if (!arrayType) return false;
    ConstTDPtr td = SkipTypeDefPtr(arrayType);
    uint8 code = TDTypeCode(td);
    if (code != tdArray && !(subArrayToo && code == tdSubArray)) return false;
    *dims = TDReadI16(td, 4);
    if (*dims < 1) return false;
    *elt = SkipTypeDefPtr(ArrayElement(td));
    return true;
}

// True when p lies in the array handle of the slot or, for an array of
// strings, in one of its strings: bytes that resizing the array or storing
// its elements would move or rewrite.
bool InsideArray(void *slot, ConstTDPtr elt, int32 dims, const void *p) {
    UHandle h = LoadHandleSlot(slot);
    if (!h || !*h || !p) return false;
    if (OffsetInHandle(h, p) >= 0) return true;
    if (FmtKindOfTD(elt) != fmtKindString) return false;
    int32 header = AlignDatum(elt, 4 * dims);
    int32 size = DSGetHandleSize(h);
    int64 count = 1;
    for (int32 d = 0; d < dims && 4 * d + 4 <= size; d++) count *= std::max(0, LoadI32(*h + 4 * d));
    // Only the elements the block holds.
    count = std::min<int64>(count, size > header ? (size - header) / int32(sizeof(HandleSlot)) : 0);
    for (int64 i = 0; i < count; i++) {
        if (OffsetInHandle(LoadHandleSlot(*h + header + i * int64(sizeof(HandleSlot))), p) >= 0) return true;
    }
    return false;
}

// ---- Writing ----

// The text being written: the handle of the caller's slot (or a new one),
// filled from text byte `used` on by the formatting engine and by Put,
// both of which grow it.
class TableWriter {
public:
    explicit TableWriter(void *slot) : fSlot(slot) {
        fHandle = reinterpret_cast<LStrHandle>(LoadHandleSlot(slot));
        fOut = {&fHandle, 0};
    }

    // Makes room for size text bytes in all (at most kFirstRoom at once:
    // the bound is only a first estimate, and more comes as it is needed).
    MgErr Reserve(int64 size) {
        int64 bytes = sizeof(int32) + std::min<int64>(size, kFirstRoom);
        if (!fHandle) {
            fHandle = reinterpret_cast<LStrHandle>(DSNewHandle(int32(bytes)));
            if (!fHandle) return mgErrMemFull;
            (*fHandle)->cnt = 0;
            StoreHandleSlot(fSlot, reinterpret_cast<UHandle>(fHandle));
            return mgNoErr;
        }
        if (DSGetHandleSize(reinterpret_cast<UHandle>(fHandle)) >= bytes) return mgNoErr;
        return DSSetHandleSize(reinterpret_cast<UHandle>(fHandle), int32(bytes));
    }

    MgErr Put(const uint8 *bytes, int32 n) {
        int64 need = int64(sizeof(int32)) + fOut.used + n;
        int32 size = DSGetHandleSize(reinterpret_cast<UHandle>(fHandle));
        if (need > size) {
            if (need > kArrayByteLimit) return mgErrMemFull;
            int64 grown = std::min<int64>(std::max<int64>(need, 2 * int64(size)), kArrayByteLimit);
            if (MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(fHandle), int32(grown)))
                return err;
        }
        memcpy((*fHandle)->str + fOut.used, bytes, size_t(n));
        fOut.used += n;
        return mgNoErr;
    }

    MgErr Element(const ElementFormat &format, ConstTDPtr elt, void *value) {
        FmtValues values;
        values.td = elt;
        values.value = value;
        return FormatText(format.bytes, format.length, values, &fOut);
    }

    // Sets the length word to the text written and gives back the spare
    // room; after a failure the string is left empty.
    MgErr Finish(MgErr err) {
        if (!fHandle) return err;
        int32 length = err ? 0 : fOut.used;
        (*fHandle)->cnt = length;
        MgErr shrink = DSSetHandleSize(reinterpret_cast<UHandle>(fHandle), int32(sizeof(int32)) + length);
        return err ? err : shrink;
    }

private:
    static constexpr int64 kFirstRoom = 64 << 20;
    void *fSlot;
    LStrHandle fHandle;
    FormatOut fOut;
};

// The walk of a view: the index of each dimension and the element they
// give, stepped in row order.
class ViewWalk {
public:
    ViewWalk(ArrayView *view, int32 dims) : fView(view), fDims(dims), fIndex(size_t(dims), 0) {
        fElement = view->first;
    }
    uint8 *element() const { return fElement; }
    int32 index(int32 d) const { return fIndex[size_t(d)]; }
    // Steps to the next element. Returns the outermost dimension whose index
    // changed (every dimension after it went back to 0); -1 after the last
    // element.
    int32 Step() {
        for (int32 d = fDims - 1; d >= 0; d--) {
            ArrayViewDim *dim = ArrayViewDimAt(fView, d);
            if (++fIndex[size_t(d)] < dim->count) {
                fElement += dim->stride;
                return d;
            }
            fIndex[size_t(d)] = 0;
            fElement -= ptrdiff_t(dim->count - 1) * dim->stride;
        }
        return -1;
    }

private:
    ArrayView *fView;
    int32 fDims;
    std::vector<int32> fIndex;
    uint8 *fElement;
};

// The header line of the page the walk stands at: its indices (the row and
// column written as 0) as "[i, j, 0, 0]".
MgErr PutPageHeader(TableWriter &w, const ViewWalk &walk, int32 dims, const uint8 *eol,
                    int32 eolLength) {
    static const uint8 kOpen = '[', kClose = ']', kSeparator[] = {',', ' '};
    MgErr err = w.Put(&kOpen, 1);
    for (int32 d = 0; d < dims && !err; d++) {
        char digits[16];
        int32 n = NumToDecStr(d < dims - 2 ? walk.index(d) : 0, digits);
        if (d > 0) err = w.Put(kSeparator, 2);
        if (!err) err = w.Put(reinterpret_cast<const uint8 *>(digits), n);
    }
    if (!err) err = w.Put(&kClose, 1);
    if (!err) err = w.Put(eol, eolLength);
    return err;
}

// The text bound of the whole table, from the measuring pass of each
// element plus delimiters, line ends and page headers; -1 when one element
// alone would be longer than any string.
int64 MeasureTable(ArrayView *view, int32 dims, int64 count, ConstTDPtr elt,
                   const ElementFormat &format, int32 delimiterLength, int32 eolLength) {
    int64 columns = ArrayViewDimAt(view, dims - 1)->count;
    int64 rows = count / columns;
    int64 bound = rows * (columns * int64(delimiterLength) + eolLength);
    if (dims >= 3) {
        int64 pages = rows / ArrayViewDimAt(view, dims - 2)->count;
        // "[", ", " between the indices of up to 11 characters, "]", two line ends.
        bound += pages * (2 + 13 * int64(dims) + 2 * eolLength);
    }
    ViewWalk walk(view, dims);
    FmtValues values;
    values.td = elt;
    do {
        values.value = walk.element();
        int32 n = FormatMeasure(format.bytes, format.length, values);
        if (n < 0) return -1;
        bound += n;
    } while (walk.Step() >= 0);
    return bound;
}

// ---- Reading ----

// The text of a table and how it splits into lines and cells.
struct TableText {
    const uint8 *text;
    int32 length;
    const uint8 *delimiter;
    int32 delimiterLength;
    // A one-dimensional table whose delimiter begins with a line end: the
    // whole text is one line, in which line ends separate cells as well.
    bool lineEndsSeparate;

    // The end of the line that starts at pos: its first line end, or the
    // end of the text.
    int32 LineEnd(int32 pos) const {
        if (lineEndsSeparate) return std::max(pos, OneLineEnd());
        while (pos < length && !IsLineEnd(text[pos])) pos++;
        return pos;
    }
    // The start of the next line, given the end of this one.
    int32 NextLine(int32 end) const {
        if (end >= length) return length;
        if (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') return end + 2;
        return end + 1;
    }
    // The end of the one line of a table whose line ends separate cells: the
    // text without the line end that closes it, so that a table written
    // with a line end after its last cell reads back as many cells.
    int32 OneLineEnd() const {
        if (length > 0 && text[length - 1] == '\n')
            return length >= 2 && text[length - 2] == '\r' ? length - 2 : length - 1;
        if (length > 0 && text[length - 1] == '\r') return length - 1;
        return length;
    }

    // The separator at or after pos inside [pos, end): sets *sepEnd behind
    // it and returns where it starts, or end (with *sepEnd = end) when
    // there is none.
    int32 NextSeparator(int32 pos, int32 end, int32 *sepEnd) const {
        *sepEnd = end;
        if (pos >= end) return end;
        if (lineEndsSeparate) {
            // A separator here begins with a line end, and the first line
            // end of the rest is where the first one may start.
            int32 at = pos;
            while (at < end && !IsLineEnd(text[at])) at++;
            if (at == end) return end;
            if (end - at >= delimiterLength && !memcmp(text + at, delimiter, size_t(delimiterLength)))
                *sepEnd = at + delimiterLength;
            else
                *sepEnd = std::min(NextLine(at), end);
            return at;
        }
        const void *found = memmem(text + pos, size_t(end - pos), delimiter, size_t(delimiterLength));
        if (!found) return end;
        int32 at = int32(static_cast<const uint8 *>(found) - text);
        *sepEnd = at + delimiterLength;
        return at;
    }

    // The number of cells of the line [pos, end).
    int64 CellCount(int32 pos, int32 end) const {
        int64 cells = 1;
        for (int32 sepEnd; NextSeparator(pos, end, &sepEnd) < end; pos = sepEnd) cells++;
        return cells;
    }
};

// The shape the counting pass finds.
struct TableShape {
    int64 columns = 0;
    int64 pageHeight = 0;
    int64 pages = 1;
    int64 count() const { return columns * pageHeight * pages; }
};

TableShape CountTable(const TableText &t, int32 dims) {
    TableShape shape;
    int32 pos = 0;
    if (dims >= 3) pos = t.NextLine(t.LineEnd(0));
    int64 rows = 0;
    int64 firstPage = -1;
    bool lineEnd = false;
    while (pos < t.length) {
        int32 end = t.LineEnd(pos);
        if (end < t.length) lineEnd = true;
        if (end == pos && end < t.length && dims >= 3) {
            // A blank line ends the page; the next page's header follows.
            if (firstPage < 0) firstPage = rows;
            pos = t.NextLine(t.LineEnd(t.NextLine(end)));
            continue;
        }
        if (end > pos) shape.columns = std::max(shape.columns, t.CellCount(pos, end));
        rows++;
        pos = t.NextLine(end);
    }
    if (lineEnd) shape.columns = std::max<int64>(shape.columns, 1);
    if (dims == 1) {
        shape.pageHeight = std::min<int64>(rows, 1);
    } else if (dims >= 3 && firstPage >= 0) {
        shape.pageHeight = firstPage;
        shape.pages = firstPage > 0 ? rows / firstPage : 0;
    } else {
        shape.pageHeight = rows;
    }
    return shape;
}

// Widens the outer dimensions by the indices of the page header [pos, end):
// an index at least its dimension's size makes the size the index plus 1.
void ReadPageHeader(const TableText &t, int32 pos, int32 end, int32 outer, int64 *sizes) {
    if (pos < end && t.text[pos] == '[') pos++;
    for (int32 d = 0; d < outer && pos < end; d++) {
        const uint8 *cursor = t.text + pos;
        int64 index = DecStrToNum(&cursor, end - pos, numInt32);
        if (index >= sizes[d]) sizes[d] = index + 1;
        pos = int32(cursor - t.text);
        while (pos < end && t.text[pos] != ',') pos++;
        if (pos < end) pos++;
    }
}

// The dimension sizes to store: those of the page headers when they hold
// exactly the elements read, else the counted shape (and all 0 when even
// that breaks the count rule, which only an empty table can).
void SettleSizes(const TableShape &shape, int32 count, int32 dims, const int64 *read,
                 int32 *sizes) {
    bool fits = true;
    for (int32 d = 0; d < dims; d++) {
        fits = fits && read[d] <= INT32_MAX;
        sizes[d] = fits ? int32(read[d]) : 0;
    }
    if (fits && NArrayElts(dims, sizes) == count) return;
    std::fill(sizes, sizes + dims, 1);
    sizes[dims - 1] = int32(shape.columns);
    if (dims >= 2) sizes[dims - 2] = int32(shape.pageHeight);
    if (dims >= 3) sizes[dims - 3] = int32(shape.pages);
    if (NArrayElts(dims, sizes) != count) std::fill(sizes, sizes + dims, 0);
}

}  // namespace

extern "C" {

MgErr ArrayToTable(ArrayView *view, const uint8 *arrayType, int32 formatLength,
                   const uint8 *format, void *out, int32 delimiterLength, const uint8 *delimiter) {
    int32 dims;
    ConstTDPtr elt;
    if (!view || !out || !ReadArrayType(arrayType, true, &dims, &elt)) return mgErrArg;
    int64 count = 1;
    for (int32 d = 0; d < dims; d++) {
        int32 n = ArrayViewDimAt(view, d)->count;
        if (n < 0) return mgErrMemFull;
        count = std::min<int64>(count * n, int64(INT32_MAX) + 1);
    }
    if (count > INT32_MAX) return mgErrMemFull;
    if (!delimiter || delimiterLength <= 0) {
        delimiter = &kTab;
        delimiterLength = 1;
    }
    static const uint8 kLineFeed = '\n';
    const uint8 *eol = &kLineFeed;
    int32 eolLength = 1;
    if (gEOLChar && *gEOLChar && (*gEOLChar)->cnt > 0) {
        eol = (*gEOLChar)->str;
        eolLength = (*gEOLChar)->cnt;
    }
    // A format or delimiter in the output's own block would move as it grows.
    UHandle written = LoadHandleSlot(out);
    HeldBytes formatBytes(format), delimiterBytes(delimiter);
    if (!formatBytes.CopyIfHeld(OffsetInHandle(written, format) >= 0, formatLength) ||
        !delimiterBytes.CopyIfHeld(OffsetInHandle(written, delimiter) >= 0, delimiterLength))
        return mgErrMemFull;
    delimiter = delimiterBytes.bytes;
    ElementFormat fmt(formatBytes.bytes, formatLength, elt);

    TableWriter w(out);
    if (count == 0) return w.Finish(w.Reserve(0));
    // The measured bound sizes the text at once; text that outgrows it
    // (a unit that scales a value after measuring) grows it further.
    int64 bound = MeasureTable(view, dims, count, elt, fmt, delimiterLength, eolLength);
    MgErr err = bound < 0 ? mgErrMemFull : w.Reserve(bound);
    int32 columns = ArrayViewDimAt(view, dims - 1)->count;
    ViewWalk walk(view, dims);
    // changed: the outermost dimension whose index moved to this element (the
    // first element begins every dimension); a page begins and ends where
    // one of the dimensions outside the rows and columns changes.
    const bool paged = dims >= 3;
    const int32 lastOuter = dims - 3;
    for (int32 changed = 0; !err;) {
        if (paged && changed <= lastOuter) err = PutPageHeader(w, walk, dims, eol, eolLength);
        if (!err) err = w.Element(fmt, elt, walk.element());
        if (!err) {
            bool lastColumn = walk.index(dims - 1) == columns - 1;
            err = lastColumn ? w.Put(eol, eolLength) : w.Put(delimiter, delimiterLength);
        }
        changed = walk.Step();
        if (!err && paged && changed <= lastOuter) err = w.Put(eol, eolLength);
        if (changed < 0) break;
    }
    return w.Finish(err);
}

MgErr TableToArray(int32 length, const uint8 *text, int32 formatLength, const uint8 *format,
                   const uint8 *arrayType, void *out, int32 delimiterLength,
                   const uint8 *delimiter) {
    int32 dims;
    ConstTDPtr elt;
    if (!out || !ReadArrayType(arrayType, false, &dims, &elt)) return mgErrArg;
    static const uint8 kNoText = 0;
    if (!text || length < 0) {
        text = &kNoText;
        length = 0;
    }
    if (!delimiter || delimiterLength <= 0) {
        delimiter = &kTab;
        delimiterLength = 1;
    }
    // The text, the format and the delimiter may lie in the array or in its
    // strings, which sizing the array and storing its cells move or rewrite.
    HeldBytes textBytes(text), formatBytes(format), delimiterBytes(delimiter);
    if (!textBytes.CopyIfHeld(InsideArray(out, elt, dims, text), length) ||
        !formatBytes.CopyIfHeld(InsideArray(out, elt, dims, format), formatLength) ||
        !delimiterBytes.CopyIfHeld(InsideArray(out, elt, dims, delimiter), delimiterLength))
        return mgErrMemFull;
    text = textBytes.bytes;
    format = formatBytes.bytes;
    delimiter = delimiterBytes.bytes;
    TableText t{text, length, delimiter, delimiterLength,
                dims == 1 && IsLineEnd(delimiter[0])};
    TableShape shape = CountTable(t, dims);
    int64 count64 = shape.count();
    if (count64 > INT32_MAX) return mgErrMemFull;
    int32 count = int32(count64);
    if (MgErr err = SetArraySizeFromTDPtr(elt, dims, out, count)) return err;

    std::vector<int64> read(static_cast<size_t>(dims), 1);
    read[size_t(dims - 1)] = shape.columns;
    if (dims >= 2) read[size_t(dims - 2)] = shape.pageHeight;
    const int32 header = AlignDatum(elt, 4 * dims);
    const int32 eltSize = DataSize(elt);
    ElementFormat fmt(format, formatLength, elt);
    FmtValues values;
    values.td = elt;
    bool memFull = false;
    values.memFull = &memFull;
    int32 pos = 0;
    int32 element = 0;
    for (int64 page = 0; page < shape.pages && element < count && !memFull; page++) {
        if (dims >= 3) {
            int32 end = t.LineEnd(pos);
            ReadPageHeader(t, pos, end, dims - 2, read.data());
            pos = t.NextLine(end);
        }
        for (int64 row = 0; row < shape.pageHeight && !memFull; row++) {
            int32 end = t.LineEnd(pos);
            int32 cell = pos;
            for (int64 column = 0; column < shape.columns && !memFull; column++) {
                int32 cellEnd = end, next = end;
                if (column < shape.columns - 1) cellEnd = t.NextSeparator(cell, end, &next);
                values.value = *LoadHandleSlot(out) + header + int64(element) * eltSize;
                ScanText(fmt.bytes, fmt.length, text + cell, cellEnd - cell, values, nullptr);
                element++;
                cell = next;
            }
            pos = t.NextLine(end);
        }
        // The blank line that ends the page.
        if (dims >= 3 && pos < length && IsLineEnd(text[pos])) pos = t.NextLine(pos);
    }

    std::vector<int32> sizes(static_cast<size_t>(dims));
    SettleSizes(shape, count, dims, read.data(), sizes.data());
    UPtr words = *LoadHandleSlot(out);
    for (int32 d = 0; d < dims; d++) StoreI32(words + 4 * d, sizes[size_t(d)]);
    // A cell that memory ran out for is a failure, not an empty cell.
    return memFull ? mgErrMemFull : mgNoErr;
}

}  // extern "C"
