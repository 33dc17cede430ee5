// Cost of paging through a listbox against bare Xlib, in the same run on the
// 24-bit screen 0: a listbox of 10,000 items, played from a panel script
// into a dialog made by the dialog manager and shown, scrolled 1,000 times
// by one page as its Page Down key does (the first visible item moved to
// the last visible row's item, back to the top after the last page) with
// its rows and scroll bar redrawn, beside XFillRectangle of the list and
// XDrawString of the same visible rows' texts in the same window. Each
// scroll ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchpanel.h"
#include "controls/listbox.h"
#include "controls/paneldraw.h"
#include "objects/init.h"
#include "objects/parts.h"
#include "objects/script.h"
#include "platform/qbmemory.h"
#include "shell/dialog.h"
#include "shell/viwind.h"
#include "types/datamgr.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/fontstash.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kItems = 10000;
constexpr int32 kScrolls = 1000;
// The list part, panel-local; the panel's window shows it whole.
constexpr Rect kList{10, 10, 410, 310};
// Left of an item's text in the list (the listbox's margin).
constexpr int32 kTextLeft = 5;

std::string ItemText(int32 i) { return "Item " + std::to_string(i) + " of the benchmark's list"; }

// ---- A panel script of one listbox (the records as the resource holds
// them: big-endian, padded) ----

using Bytes = std::vector<uint8>;

void P16(Bytes &b, int32 v) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
}
void P32(Bytes &b, int32 v) {
    P16(b, v >> 16);
    P16(b, v);
}
void PRect(Bytes &b, Rect r) {
    for (int32 v : {r.top, r.left, r.bottom, r.right}) P16(b, v);
}
// A Pascal string padded with zeros to a multiple of 4 bytes.
void PPadded(Bytes &b, const std::string &s) {
    b.push_back(uint8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    for (size_t n = s.size() + 1; n % 4; n++) b.push_back(0);
}
// A data block: its length (header included), its type, its data.
Bytes Block(const char *type, const Bytes &data) {
    Bytes b;
    P32(b, int32(data.size()) + 8);
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The listbox: one part (the list, black on white, from the next block),
// default options, its text part (a label over the list in predefined font
// 1, from the next block).
Bytes ListboxScript() {
    Bytes ddod;
    P32(ddod, 0);                      // flags
    P16(ddod, 0);                      // part id, master, attachment
    P16(ddod, 0);
    P16(ddod, 0);
    P16(ddod, 1);                      // one part: a cosmetic of the next block
    P32(ddod, kClassCosmetic);
    P16(ddod, kScriptNextBlock);
    P16(ddod, 0);
    Bytes cosm;
    P32(cosm, 0);                      // flags
    P16(cosm, kPartListboxList);       // part id, master, attachment, 0
    P16(cosm, 0);
    P16(cosm, 0);
    P16(cosm, 0);
    PRect(cosm, kList);
    P32(cosm, 0x000000);               // fore, back, kind, number
    P32(cosm, 0xFFFFFF);
    P32(cosm, 0);
    P32(cosm, 0);
    Bytes slbx;
    P32(slbx, kScriptNextBlock);       // the text part's script
    P32(slbx, 0);                      // options
    Bytes labl;
    P32(labl, 0);                      // flags
    P16(labl, 0);                      // part id, master, attachment, 0
    P16(labl, 0);
    P16(labl, 0);
    P16(labl, 0);
    PRect(labl, kList);
    P32(labl, 0x1000000);              // colours: none, none, black text
    P32(labl, 0x1000000);
    P32(labl, 0x000000);
    P32(labl, 0);                      // no image
    P32(labl, 0);
    for (int32 i = 0; i < 4; i++) P16(labl, 0);  // insets
    P32(labl, 0);                      // text mode
    for (uint8 c : {1, 1, 0, 0}) labl.push_back(c);  // predefined font 1
    P32(labl, 0);                      // no text

    Bytes body;
    PPadded(body, "Listbox");
    P32(body, 0);
    for (const Bytes &b : {Block("DDOD", ddod), Block("Cosm", cosm), Block("SLBX", slbx), Block("Labl", labl)})
        body.insert(body.end(), b.begin(), b.end());
    Bytes object;
    P32(object, int32(body.size()) + 4);
    object.insert(object.end(), body.begin(), body.end());

    Bytes s(8, 0);
    P16(s, 100);                       // the window's top and left
    P16(s, 100);
    s.resize(32, 0);
    PPadded(s, "Listbox");
    P32(s, 1);
    s.insert(s.end(), object.begin(), object.end());
    P32(s, 1);                         // element order: the listbox
    P32(s, 0);
    return s;
}

// The top item after one page down from top: the last visible row's item
// at the top, pinned to the last full page; the first page after the last.
int32 NextPageTop(int32 top, int32 rows) {
    return top == kItems - rows ? 0 : std::min(top + rows - 1, kItems - rows);
}

// The dialog with the listbox of 10,000 items, shown, with a graphics
// context for the bare Xlib reference.
struct Fixture {
    Dlg dlg = nullptr;
    int32 listbox = 0;
    WindHandle window = nullptr;
    Window xWindow = 0;
    Rect rows{};          // the list without its scroll bar, window-local
    int32 rowHeight = 0, numRows = 0;
    GC gc = nullptr;
    unsigned long black = 0, white = 0;
    int ascent = 0;

    Fixture() {
        StartEngine();
        // The panel scripts' predefined fonts, as the program's start-up
        // sets them, and the dialog manager's services.
        gQBFonts[0] = gMGConfigSettings.appFont;
        gQBFonts[1] = gMGConfigSettings.systemFont;
        gQBFonts[2] = gMGConfigSettings.dialogFont;
        gNumQBFonts = 3;
        ShellInstallDialogs();
        ObjInitServices init{};
        init.heapDocRect = HeapDocRect;
        ObjInitSetHooks(init);

        const Rect start{0, 0, 10, 10};
        dlg = DlgCreate(&start, 0, kDlgWindowStyle, nullptr, 0);
        if (!dlg) Fail("no dialog");
        window = DlgWindow(dlg);
        const Bytes script = ListboxScript();
        UHandle h = AZNewHandle(int32(script.size()));
        if (!h) Fail("no memory for the script");
        std::memcpy(*h, script.data(), script.size());
        MgErr played = mgNoErr;
        {
            WPortSave save{};
            WSetup(window, &save);
            played = PlayPanelScript(dlg, h);
            WRestore(&save);
        }
        AZDisposeHandle(h);
        if (played != mgNoErr) Fail("the panel script did not play");
        const FrontPanelObj *root =
            ObjAt<FrontPanelObj>(dlg, PanelHdrExt(reinterpret_cast<UHandle>(dlg))->topObject);
        listbox = ObjAt<FPDCORec>(dlg, ListEntry(dlg, root->elements, 0))->ddo;
        if (ObjDpID(dlg, listbox) != kClassListbox) Fail("the script did not make a listbox");
        if (ListboxSetNumItems(dlg, listbox, kItems) != mgNoErr) Fail("no room for the items");
        for (int32 i = 0; i < kItems; i++) {
            const std::string t = ItemText(i);
            LBItem &item = ListboxItems(ListboxLBD(dlg, listbox))[i];
            if (LStrResize(&item.text, int32(t.size())) != mgNoErr) Fail("no room for an item's text");
            std::memcpy(*item.text.get() + 4, t.data(), t.size());
        }
        rowHeight = ObjField<be16>(dlg, listbox, kListboxRowHeightAt);
        numRows = ObjField<be16>(dlg, listbox, kListboxNumRowsAt);
        if (rowHeight <= 4 || numRows < 10) Fail("the list shows too few rows");
        ListboxListRects(dlg, listbox, &rows, nullptr);
        // The window holds the list with a margin, its top-left the panel's.
        WSetOrigin(window, Point{0, 0});
        const Rect bounds{100, 100, int16(100 + kList.bottom + kList.top), int16(100 + kList.right + kList.left)};
        WSize(window, &bounds);

        DlgShow(dlg, 1);
        xWindow = (*window)->xWindow;
        Settle(xWindow);
        gc = NewReferenceGC(xWindow);
        XFontStruct *font = XQueryFont(gDisplay, XGContextFromGC(gc));
        ascent = font ? font->ascent : 10;
        if (font) XFreeFontInfo(nullptr, font, 1);
        black = DColorToXColor(0x000000);
        white = DColorToXColor(0xFFFFFF);
        XSync(gDisplay, False);
        CheckDrawn();
    }

    // One page down and the rows redrawn, as the Page Down key does.
    void PageDown() {
        LBD *lbd = ListboxLBD(dlg, listbox);
        const int32 target = NextPageTop(lbd->topItem, numRows);
        const int32 d = ListboxScrollToItemOffset(dlg, listbox, target, 5, lbd);
        lbd->topItem = uint16(lbd->topItem + d);
        ListboxImmDraw(dlg, listbox, kDrawNormal, 1);
    }

    // A page down from the first page must show the new rows' texts (black
    // on white in each row's left part) and white past them: else the
    // benchmark would time nothing.
    void CheckDrawn() {
        WPortSave save{};
        WSetup(window, &save);
        ListboxLBD(dlg, listbox)->topItem = 0;
        PageDown();
        WRestore(&save);
        XSync(gDisplay, False);
        if (ListboxLBD(dlg, listbox)->topItem != numRows - 1) Fail("the listbox did not scroll by a page");
        const int w = rows.right - rows.left, h = numRows * rowHeight;
        XImage *image = XGetImage(gDisplay, xWindow, rows.left, rows.top, w, h, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        int32 inkedRows = 0;
        bool whiteEnds = true;
        for (int32 r = 0; r < numRows; r++) {
            int32 ink = 0;
            for (int v = r * rowHeight; v < (r + 1) * rowHeight; v++)
                for (int x = 0; x < w / 2; x++) ink += XGetPixel(image, x, v) == black;
            inkedRows += ink > 3;
            whiteEnds = whiteEnds && XGetPixel(image, w - 3, r * rowHeight + rowHeight / 2) == white;
        }
        XDestroyImage(image);
        if (inkedRows != numRows || !whiteEnds) Fail("the listbox did not draw its rows");
        ListboxLBD(dlg, listbox)->topItem = 0;
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void PageProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    ListboxLBD(f.dlg, f.listbox)->topItem = 0;
    for (auto _ : state) StepsInWindow(f.window, kScrolls, [&] { f.PageDown(); });
}

void PageReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    std::vector<std::string> texts(kItems);
    for (int32 i = 0; i < kItems; i++) texts[size_t(i)] = ItemText(i);
    const int width = f.rows.right - f.rows.left, height = f.rows.bottom - f.rows.top;
    int32 top = 0;
    for (auto _ : state) {
        for (int32 i = 0; i < kScrolls; i++) {
            top = NextPageTop(top, f.numRows);
            XSetForeground(gDisplay, f.gc, f.white);
            XFillRectangle(gDisplay, f.xWindow, f.gc, f.rows.left, f.rows.top, width, height);
            XSetForeground(gDisplay, f.gc, f.black);
            for (int32 r = 0; r < f.numRows; r++) {
                const std::string &t = texts[size_t(top + r)];
                XDrawString(gDisplay, f.xWindow, f.gc, f.rows.left + kTextLeft, f.rows.top + r * f.rowHeight + f.ascent,
                            t.data(), int(t.size()));
            }
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(PageProject)->Name("listbox_page/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageReference)->Name("listbox_page/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
