// Cost of paging through a table against bare Xlib, in the same run on the
// 24-bit screen 0: a table of 1,000 x 20 cells, made by the VI-building
// tool's library at start and loaded with its panel into a shown window,
// scrolled 1,000 times by one page as its scroll bar's page step does (the
// first row moved on by the visible rows, back to the top after the last
// page) with its cells and grid redrawn, beside XDrawLine of the same grid
// and XDrawString of the same visible cells' texts in the same window
// (table_page); and beside the same page drawn with plain Xlib as the table
// shows it, checked pixel for pixel at start (table_page_shown): the area in
// the fill colour, the cells' text areas in their background, the grid, and
// each column's texts in the cells' font clipped to the column. Each scroll
// ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchpanel.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "objects/dataptr.h"
#include "objects/tabledata.h"
#include "windows/fontmgr.h"
#include "windows/windgeom.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kRows = 1000, kColumns = 20, kScrolls = 1000;
// The content area, panel-local; the window shows the panel from 0, 0.
constexpr Rect kContent{10, 10, 410, 610};
// The cells' default size and their grid line.
constexpr int32 kCellWidth = 30, kCellHeight = 16;

std::string CellText(int32 r, int32 c) { return std::to_string(r) + "," + std::to_string(c); }

std::string Hex(const std::string &s) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : s) {
        out += kDigits[ch >> 4];
        out += kDigits[ch & 15];
    }
    return out;
}

// The VI: one table of kRows x kColumns cells "r,c" (default cell sizes,
// black grid on white, no headers, no selection shown) with its controller.
std::string TableText() {
    std::string t = "name \"Table.vi\"\nconnector \"connpane(0)\"\n";
    t += "dco cells \"[,]string\" = { int32 " + std::to_string(kRows) + " " + std::to_string(kColumns);
    for (int32 r = 0; r < kRows; r++)
        for (int32 c = 0; c < kColumns; c++) {
            const std::string s = CellText(r, c);
            t += " int32 " + std::to_string(s.size()) + " hex \"" + Hex(s) + "\"";
        }
    t += " }\n";
    t += "field cellspriv \"{{i32x8, u32, []stringx2, i32x2, []{i32x2, u32, i32x7}, string}, string}\" = "
         "{ int32 0 0 0 0 0 0 0 0 uint32 0 int32 0 0 0 0 0 0 0 }\n";
    t += "type \"[,]string\"\npanel\nobject fp 76 rsrc 1 size 76 top\nlist elements dcells\nlist objects dcells\n"
         "objword fp 40 object elements\nobjword fp 44 object objects\nobjword fp 56 0xCCCCCC\n";
    t += "object dcells 18 rsrc 1 size 36\nobjword dcells 4 object fp\nobjword dcells 20 object cells\n"
         "objword dcells 24 field cells\nobjword dcells 28 fieldtype cells\nobjword dcells 12 1\n";
    t += "object cells 92 rsrc 200 size 76\nhead cells owner dcells\nhead cells bounds " + R(kContent) +
         "\nhead cells parts cellsparts\nobjword cells 36 1\nobjword cells 40 field cellspriv\n"
         "objword cells 44 fieldtype cellspriv\n";
    t += "object cellscontent 9 rsrc 210 size 36\nhead cellscontent owner cells\nhead cellscontent partid 28\n"
         "head cellscontent bounds " + R(kContent) +
         "\nobjword cellscontent 24 0xFFF50000\nobjword cellscontent 28 0x000000\n"
         "objword cellscontent 32 0xFFFFFF\nlist cellsparts cellscontent\n";
    t += "resources\nresource 'HOBJ' 201 record {\n    int32 1 0\n}\n";
    return t;
}

// The next page's first row: on by the visible rows, back to the top after
// the last page.
int32 NextTop(int32 top, int32 visible) { return top + visible >= kRows ? 0 : top + visible; }

struct Fixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    int32 table = 0;
    WindHandle window = nullptr;
    Window xWindow = 0;
    GC gc = nullptr;
    unsigned long black = 0;
    int ascent = 0;
    int32 visibleRows = 0, visibleColumns = 0;

    Fixture() {
        StartEngine();
        vi = MakeAndLoadVI("Table.vi"_ps, TableText(), &heap);
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        const int32 objects = ObjAt<FrontPanelObj>(heap, ext->topObject)->objects;
        table = ObjAt<FPDCORec>(heap, ListEntry(heap, objects, 0))->ddo;
        if (ObjDpID(heap, table) != kClassTable || !TablePrivateOf(heap, table)) Fail("no table with its data");

        const int16 width = int16(kContent.right + kContent.left), height = int16(kContent.bottom + kContent.top);
        const Rect where = {100, 100, int16(100 + height), int16(100 + width)};
        window = WCreate(kWStyleDocWindow, "Table"_ps, nullptr, &where, 0, 1, 0);
        if (!window) Fail("no window");
        ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        ext->window = reinterpret_cast<UHandle>(window);
        ext->visRect = ToStoredRect(Rect{0, 0, height, width});
        xWindow = (*window)->xWindow;
        Settle(xWindow);
        gc = NewReferenceGC(xWindow);
        XFontStruct *font = XQueryFont(gDisplay, XGContextFromGC(gc));
        ascent = font ? font->ascent : 10;
        if (font) XFreeFontInfo(nullptr, font, 1);
        black = DColorToXColor(0x000000);
        CheckDrawn();
        CheckPlain();
    }

    const void *Value() { return DDOODataPtrMethod(heap, table, 0, 0, nullptr); }

    // What drawing a page with plain Xlib needs, as the table shows it: its
    // colours' pixels, the cells' font, the grid's segments, the cells' text
    // areas and the columns' bands (window coordinates, inside the content).
    struct Plain {
        unsigned long fill = 0, back = 0, grid = 0, text = 0;
        XFontStruct *font = nullptr;
        std::vector<XSegment> lines;
        std::vector<XRectangle> areas, bands;
        std::vector<int> rowTops, columnLefts;
        std::vector<std::string> texts;
    };
    Plain plain;

    void MakePlain() {
        TableCellData cd{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        GetTableCellData(heap, table, &cd);
        DColorBlock colours{};
        GetTableCellColors(heap, table, &cd, 0, &colours);
        plain.fill = DColorToXColor(TableFillColor(heap, table));
        plain.back = DColorToXColor(colours.back);
        plain.text = DColorToXColor(colours.fore);
        plain.grid = black;
        plain.font = static_cast<XFontStruct *>(TFontEntry(FontId(cd.font))->xfont);
        if (!plain.font) Fail("no font for the cells");
        const int width = kContent.right - kContent.left, height = kContent.bottom - kContent.top;
        for (int y = kContent.top + kCellHeight; y < kContent.bottom; y += kCellHeight + 1)
            plain.lines.push_back(XSegment{short(kContent.left), short(y), short(kContent.left + width - 1), short(y)});
        for (int x = kContent.left + kCellWidth; x < kContent.right; x += kCellWidth + 1)
            plain.lines.push_back(XSegment{short(x), short(kContent.top), short(x), short(kContent.top + height - 1)});
        for (int top = kContent.top + 1; top < kContent.bottom; top += kCellHeight + 1) plain.rowTops.push_back(top);
        for (int left = kContent.left + 1; left < kContent.right; left += kCellWidth + 1) {
            plain.columnLefts.push_back(left);
            const int right = std::min<int>(left + kCellWidth - 2, kContent.right);
            plain.bands.push_back(XRectangle{short(left), short(kContent.top), ushort(right - left), ushort(height)});
        }
        for (int top : plain.rowTops)
            for (int left : plain.columnLefts)
                plain.areas.push_back(XRectangle{short(left), short(top), ushort(kCellWidth - 2), ushort(kCellHeight - 2)});
        for (int32 r = 0; r < kRows; r++)
            for (int32 c = 0; c < kColumns; c++) plain.texts.push_back(CellText(r, c));
    }

    // The page from row top drawn with plain Xlib as the table shows it.
    void DrawPlain(int32 top) {
        XRectangle content{short(kContent.left), short(kContent.top), ushort(kContent.right - kContent.left),
                           ushort(kContent.bottom - kContent.top)};
        XSetClipRectangles(gDisplay, gc, 0, 0, &content, 1, Unsorted);
        XSetForeground(gDisplay, gc, plain.fill);
        XFillRectangles(gDisplay, xWindow, gc, &content, 1);
        XSetForeground(gDisplay, gc, plain.back);
        XFillRectangles(gDisplay, xWindow, gc, plain.areas.data(), int(plain.areas.size()));
        XSetForeground(gDisplay, gc, plain.grid);
        XDrawSegments(gDisplay, xWindow, gc, plain.lines.data(), int(plain.lines.size()));
        XSetForeground(gDisplay, gc, plain.text);
        XSetFont(gDisplay, gc, plain.font->fid);
        for (size_t c = 0; c < plain.columnLefts.size() && c < size_t(kColumns); c++) {
            XRectangle band = plain.bands[c];
            XSetClipRectangles(gDisplay, gc, 0, 0, &band, 1, Unsorted);
            for (size_t r = 0; r < plain.rowTops.size() && top + int32(r) < kRows; r++) {
                const std::string &t = plain.texts[size_t(top + int32(r)) * kColumns + c];
                XDrawString(gDisplay, xWindow, gc, plain.columnLefts[c] + 1, plain.rowTops[r] + plain.font->ascent,
                            t.data(), int(t.size()));
            }
        }
        XSetClipMask(gDisplay, gc, None);
    }

    // The content's pixels as they are now.
    std::vector<unsigned long> ContentPixels() {
        XSync(gDisplay, False);
        XImage *image = XGetImage(gDisplay, xWindow, kContent.left, kContent.top, kContent.right - kContent.left,
                                  kContent.bottom - kContent.top, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        std::vector<unsigned long> out;
        for (int v = 0; v < image->height; v++)
            for (int h = 0; h < image->width; h++) out.push_back(XGetPixel(image, h, v));
        XDestroyImage(image);
        return out;
    }

    // The plain drawing of the second page must show what the table shows:
    // else it would not be the same work.
    void CheckPlain() {
        MakePlain();
        WPortSave save{};
        WSetup(window, &save);
        TablePrivateOf(heap, table)->topRow = visibleRows;
        StdTableImmDraw(heap, table, nullptr, Value(), kTableDrawAll, 0);
        WRestore(&save);
        const std::vector<unsigned long> shown = ContentPixels();
        DrawPlain(visibleRows);
        if (ContentPixels() != shown) Fail("the plain drawing does not show what the table shows");
        TablePrivateOf(heap, table)->topRow = 0;
    }

    // One page on, the cells and grid redrawn, as the scroll bar's page
    // step does.
    void PageDown() {
        TablePrivate *pd = TablePrivateOf(heap, table);
        pd->topRow = NextTop(pd->topRow, pd->visibleRows);
        StdTableImmDraw(heap, table, nullptr, Value(), kTableDrawAll, 0);
    }

    // A page from the first must show the new rows' texts: else the
    // benchmark would time nothing.
    void CheckDrawn() {
        WPortSave save{};
        WSetup(window, &save);
        TablePrivateOf(heap, table)->topRow = 0;
        StdTableImmDraw(heap, table, nullptr, Value(), kTableDrawAll, 0);
        visibleRows = TablePrivateOf(heap, table)->visibleRows;
        visibleColumns = TablePrivateOf(heap, table)->visibleColumns;
        PageDown();
        WRestore(&save);
        XSync(gDisplay, False);
        if (visibleRows < 20 || visibleColumns < 19) Fail("the table shows too few cells");
        if (TablePrivateOf(heap, table)->topRow != visibleRows) Fail("the table did not scroll by a page");
        XImage *image = XGetImage(gDisplay, xWindow, kContent.left, kContent.top, kContent.right - kContent.left,
                                  kContent.bottom - kContent.top, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        // The last visible row may be cut off by the content's bottom: only
        // its lines inside the image are read.
        int32 inked = 0;
        for (int32 r = 0; r < visibleRows; r++) {
            int32 ink = 0;
            const int end = std::min((r + 1) * (kCellHeight + 1) - 2, image->height);
            for (int v = r * (kCellHeight + 1) + 2; v < end; v++)
                for (int x = 2; x < std::min(kCellWidth - 2, image->width); x++) ink += XGetPixel(image, x, v) == black;
            inked += ink > 3;
        }
        XDestroyImage(image);
        if (inked != visibleRows) Fail("the table did not draw its cells");
        TablePrivateOf(heap, table)->topRow = 0;
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void PageProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    TablePrivateOf(f.heap, f.table)->topRow = 0;
    for (auto _ : state) StepsInWindow(f.window, kScrolls, [&] { f.PageDown(); });
}

void PageReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    std::vector<std::string> texts;
    texts.reserve(size_t(kRows * kColumns));
    for (int32 r = 0; r < kRows; r++)
        for (int32 c = 0; c < kColumns; c++) texts.push_back(CellText(r, c));
    const int32 rows = f.visibleRows, columns = f.visibleColumns;
    XSetForeground(gDisplay, f.gc, f.black);
    int32 top = 0;
    for (auto _ : state) {
        for (int32 i = 0; i < kScrolls; i++) {
            top = NextTop(top, rows);
            for (int32 r = 0; r < rows; r++) {
                const int y = kContent.top + (r + 1) * (kCellHeight + 1) - 1;
                XDrawLine(gDisplay, f.xWindow, f.gc, kContent.left, y, kContent.right - 1, y);
            }
            for (int32 c = 0; c < columns; c++) {
                const int x = kContent.left + (c + 1) * (kCellWidth + 1) - 1;
                XDrawLine(gDisplay, f.xWindow, f.gc, x, kContent.top, x, kContent.bottom - 1);
            }
            for (int32 r = 0; r < rows && top + r < kRows; r++)
                for (int32 c = 0; c < columns && c < kColumns; c++) {
                    const std::string &t = texts[size_t((top + r) * kColumns + c)];
                    XDrawString(gDisplay, f.xWindow, f.gc, kContent.left + c * (kCellWidth + 1) + 2,
                                kContent.top + r * (kCellHeight + 1) + 1 + f.ascent, t.data(), int(t.size()));
                }
            XSync(gDisplay, False);
        }
    }
}

void PageShownReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    int32 top = 0;
    for (auto _ : state) {
        for (int32 i = 0; i < kScrolls; i++) {
            top = NextTop(top, f.visibleRows);
            f.DrawPlain(top);
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(PageProject)->Name("table_page_shown/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageShownReference)->Name("table_page_shown/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageProject)->Name("table_page/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageReference)->Name("table_page/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
