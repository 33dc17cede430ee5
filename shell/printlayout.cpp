// Panel print layout and pagination (shell/printlayout.h).
#include "shell/printlayout.h"

#include <algorithm>
#include <cmath>

#include "controls/drawglobals.h"
#include "graphics/image.h"
#include "graphics/psdraw.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/windupdate.h"

// Lays a panel and an optional header band out on a strip cut into page-sized cells, then draws it
// one cell at a time. PrintLayoutBegin takes the page size from the record, and PrintLayoutBuild
// sets the source rectangles, has the layout method place the parts and lists the cells the panel
// touches. For each page the build-page method records the visible piece of the panel as a
// picture, which the page method draws and releases. All of them share gPrintLayout, and the list
// stays until PrintLayoutEnd.
PrintLayoutState gPrintLayout;
// Equals the length of gPrintLayout.pages once a list is built; page numbers run from 1 to this
// count.
int32 gNPages = 0;

namespace {

constexpr int32 kHeaderHeight = 32;
// Space kept after the panel, not before it: the header is placed with a gap of 0, so the panel
// touches it.
constexpr int32 kPanelGap = 5;
constexpr int32 kIndent = 20;
constexpr int32 kFrameMargin = 5;
constexpr int32 kPrintHeapSize = 1000;

PrVIPartListRec *List(ObjHeap heap, int32 object) { return ObjAt<PrVIPartListRec>(heap, object); }

Rect32 Placement(const PrPartRec &p) { return Rect32{p.top, p.left, p.bottom, p.right}; }

void SetPlacement(PrPartRec &p, const Rect32 &r) {
    p.top = r.top;
    p.left = r.left;
    p.bottom = r.bottom;
    p.right = r.right;
}

void SetSource(PrPartRec &p, const Rect &r) {
    p.source.top = r.top;
    p.source.left = r.left;
    p.source.bottom = r.bottom;
    p.source.right = r.right;
}

// Rounds toward minus infinity, where plain division would round toward zero: -1 over 700 gives
// -1, not 0. A divisor of 0 or less gives 0, so an empty page height cannot trap.
int32 FloorDiv(int32 a, int32 b) { return b > 0 ? (a >= 0 ? a / b : -((-a + b - 1) / b)) : 0; }

void Offset(Rect32 &r, int32 dh, int32 dv) {
    r.top += dv;
    r.bottom += dv;
    r.left += dh;
    r.right += dh;
}

// Places r (already of its final size) on the strip at the cursor with the
// page-break rule: a part that does not fit in what is left of the current
// page row starts the next one.
void PlaceRect(Rect32 &r, int32 gap) {
    PrintLayoutState &l = gPrintLayout;
    // With a page height of 700, y at 32 and no gap, 668 is left. A part 690 high moves to 700,
    // while one 1500 high stays, because only its remainder of 100 is compared.
    const int32 pageH = l.pageHeight;
    Offset(r, l.x - r.left, l.y - r.top);
    const int32 h = r.bottom - r.top;
    for (;;) {
        const int32 row = FloorDiv(l.y, pageH);
        l.y += l.gap;
        const int32 room = (row + 1) * pageH - l.y;
        // The height test comes first because the remainder by a page height of 0 is undefined.
        // Using the remainder also ends the loop for parts taller than a page: at the top of a row
        // the room is a full page, which a remainder is always below.
        if (pageH <= 0 || h % pageH < room) {
            Offset(r, 0, l.y - r.top);
            break;
        }
        // Does not fit: the top of the next page row, where it always does.
        l.y = (FloorDiv(l.y, pageH) + 1) * pageH;
        // The pending gap is dropped at a page break, so the part starts exactly at the top of the
        // row.
        l.gap = 0;
    }
    // The gap is only remembered here; the next part placed adds it before its own fit test.
    l.gap = int16(gap);
    l.y += h;
    l.maxRight = std::max(l.maxRight, r.right);
    l.maxBottom = std::max(l.maxBottom, r.bottom);
}

// Places one part and stores its rectangle and scale. Scaling happens only if the source exceeds
// the page in one direction, and both page dimensions must then be positive because they are
// divisors.
void PlacePart(PrPartRec &p, int32 gap, bool scaled, float32 headerHeight) {
    PrintLayoutState &l = gPrintLayout;
    const Rect s = p.source.get();
    const int32 H = s.bottom - s.top, W = s.right - s.left;
    float32 scale = 1.0f;
    Rect32 r{s.top, s.left, s.bottom, s.right};
    if (scaled && (H > l.pageHeight || W > l.pageWidth) && H > 0 && W > 0) {
        const double pageH = l.pageHeight, pageW = l.pageWidth;
        // A panel under four pages high is squeezed into one, and each further four pages allow
        // one more. With pages of 700, a header of 32 and a height of 1400, this gives 668 / 1400,
        // about 0.477; after the 0.99 margin the panel is 661 high.
        const double vf = ((std::floor(H / (4 * pageH)) + 1) * pageH - headerHeight) / H;
        const double hf = (std::floor(W / (4 * pageW)) + 1) * pageW / W;
        scale = float32(std::min(vf, hf) * 0.99);
        // A header as high as the rows allowed makes the factor zero or negative; the part then
        // keeps its full size.
        if (!(scale > 0.0f)) scale = 1.0f;
        r.bottom = r.top + int32(H * double(scale));
        r.right = r.left + int32(W * double(scale));
    }
    PlaceRect(r, gap);
    SetPlacement(p, r);
    p.scale = scale;
}

// Rectangles that only share an edge do not count as overlapping, so a panel ending exactly on a
// page boundary does not claim the next page.
bool Intersect(const Rect32 &a, const Rect32 &b) {
    return std::max(a.top, b.top) < std::min(a.bottom, b.bottom) &&
           std::max(a.left, b.left) < std::min(a.right, b.right);
}

// The part of the panel a page cell shows, in panel coordinates: the cell's
// overlap with the panel's placement taken back through the placement's
// scale, widened by a pixel each way so that edges on the line are kept.
Rect PanelRectOnPage(const Rect &source, const Rect32 &place, float32 scale, const Rect32 &cell) {
    const double s = scale > 0.0f ? double(scale) : 1.0;
    auto back = [s](int32 placed, int32 origin) { return double(placed - origin) / s; };
    const int32 top = std::max(cell.top, place.top), left = std::max(cell.left, place.left);
    const int32 bottom = std::min(cell.bottom, place.bottom), right = std::min(cell.right, place.right);
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined.
    auto pin = [](double v) { return Pin16(int32(std::clamp(v, -30000.0, 30000.0))); };
    // For a placement starting at 32 with scale 0.5 and a cell ending at 700, the bottom is 668 /
    // 0.5 = 1336, plus 1, so 1337 from the source's top.
    return Rect{pin(source.top + std::floor(back(top, place.top)) - 1),
                pin(source.left + std::floor(back(left, place.left)) - 1),
                pin(source.top + std::ceil(back(bottom, place.top)) + 1),
                pin(source.left + std::ceil(back(right, place.left)) + 1)};
}

bool SameRect(const Rect32 &a, const Rect32 &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void BuildPageList(const Rect32 &panel) {
    PrintLayoutState &l = gPrintLayout;
    l.pages.clear();
    for (int32 row = 0; row < l.rows; row++)
        for (int32 col = 0; col < l.columns; col++) {
            const Rect32 cell{row * l.pageHeight, col * l.pageWidth, (row + 1) * l.pageHeight,
                              (col + 1) * l.pageWidth};
            // Cells the panel does not touch get no page number, so blank pages are not printed
            // and gNPages can be less than rows times columns.
            if (!Intersect(cell, panel)) continue;
            if (std::none_of(l.pages.begin(), l.pages.end(), [&](const Rect32 &c) { return SameRect(c, cell); }))
                l.pages.push_back(cell);
        }
    std::sort(l.pages.begin(), l.pages.end(), [](const Rect32 &a, const Rect32 &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    l.hasPageList = true;
    gNPages = int32(l.pages.size());
}

// Without a record no option is set, which makes the layout and build-page methods return at once.
uint32 RecordFlags() {
    const UHandle rec = gPrintLayout.record;
    return rec ? uint32(reinterpret_cast<const PrintRecord *>(*rec)->options) : 0;
}

}  // namespace

// ---- The heap ----

extern "C" MgErr AllocPrintHeap(ObjHeap *heap) {
    *heap = NewObjHeap(kPrintHeapSize, kPrintHeapKind, int32(sizeof(PrVIPartListRec)), kClassPrVIPartList);
    return *heap ? mgNoErr : mgErrMemFull;
}

// Releases the pictures still held by the parts first, because their ids are stored in the heap
// being disposed. A null heap is allowed.
extern "C" void ReleasePrintHeap(ObjHeap heap) {
    if (!heap) return;
    if (const int32 root = (*heap)->root) {
        for (PrPartRec &p : List(heap, root)->parts) {
            if (ImageID image = ImageID(int32(p.image))) IRelease(image);
            p.image = 0;
        }
    }
    DisposeObjHeap(heap);
}

// ---- Layout ----

Rect PrintHeaderRect() { return Rect{0, 0, int16(kHeaderHeight), gPrintLayout.pageWidth}; }

// Keeps the record handle without copying it, so it must stay valid while the layout is used. An
// inverted or missing imageable rectangle gives a page size of 0, which the layout method refuses.
// An existing page list is left alone.
void PrintLayoutBegin(UHandle record) {
    PrintLayoutState &l = gPrintLayout;
    l.record = record;
    l.image = record ? reinterpret_cast<const PrintRecord *>(*record)->imageable.get() : Rect{};
    l.pageWidth = int16(std::max(0, l.image.right - l.image.left));
    l.pageHeight = int16(std::max(0, l.image.bottom - l.image.top));
    l.y = l.x = l.maxRight = l.maxBottom = 0;
    l.gap = 0;
    l.scale = 1.0f;
}

void PrintLayoutEnd() {
    gPrintLayout.pages.clear();
    gPrintLayout.pages.shrink_to_fit();
    gPrintLayout.hasPageList = false;
    gNPages = 0;
}

// Runs from PrintLayoutBuild, which has already set the sources, emptied the placements and reset
// the extents. It reads its options from the record, not from the caller.
extern "C" int32 PrVIPartListOPrDFLayoutMethod(ObjHeap heap, int32 object, PanelEvent *, PathSeg *, ActionRec *) {
    PrintLayoutState &l = gPrintLayout;
    const uint32 flags = RecordFlags();
    l.y = l.x = 0;
    l.gap = 0;
    if (!(flags & kPrintFrontPanel) || l.pageHeight <= 0 || l.pageWidth <= 0) return 0;
    // Starting one page down leaves the first page row empty; its cells then drop out of the page
    // list.
    if (flags & kPrintSecondPageRow) l.y = l.pageHeight;
    PrVIPartListRec &list = *List(heap, object);
    const bool header = !l.panelOnly && (flags & kPrintHeaderBand);
    if (header) PlacePart(list.parts[0], 0, false, 0);
    const float32 headerHeight =
        (flags & kPrintHeaderBand) ? float32(int32(list.parts[0].bottom) - int32(list.parts[0].top)) : 0.0f;
    PlacePart(list.parts[1], kPanelGap, (flags & kPrintScaleToFit) != 0, headerHeight);

    // The header stays with the panel on the panel's page row.
    Rect32 panel = Placement(list.parts[1]);
    if (header) {
        Rect32 band = Placement(list.parts[0]);
        const int32 bandRow = FloorDiv(band.top, l.pageHeight), panelRow = FloorDiv(panel.top, l.pageHeight);
        if (panelRow > bandRow) {
            const int32 height = band.bottom - band.top;
            // With pages of 700, a header at 0 to 32 and a panel 690 high that broke to 700, the
            // header moves to 700 and the panel to 732 through 1422.
            Offset(band, 0, panelRow * l.pageHeight - band.top);
            Offset(panel, 0, height);
            // The cursor still stands at the panel's old bottom, so the header's height is added
            // to the gap to keep a following part clear.
            l.gap = int16(l.gap + height);
            l.maxBottom = std::max(l.maxBottom, panel.bottom);
            SetPlacement(list.parts[0], band);
        }
    }
    // A panel that leaves room on its last page column is moved in a little.
    const int32 w = (panel.right - panel.left) % l.pageWidth;
    // The shift cannot add a page column, so maxRight needs no update: at a page width of 540, a
    // panel 600 wide has a remainder of 60 and ends at 620, still in column two.
    if (w != 0 && w < l.pageWidth - kIndent) Offset(panel, kIndent, 0);
    SetPlacement(list.parts[1], panel);
    return 0;
}

// The flags must match those of the record given to PrintLayoutBegin, since the layout method
// reads the record's own.
void PrintLayoutBuild(ObjHeap heap, const Rect &panelRect, uint32 flags) {
    PrintLayoutState &l = gPrintLayout;
    const int32 root = (*heap)->root;
    PrVIPartListRec *list = List(heap, root);
    l.y = l.x = l.maxRight = l.maxBottom = 0;
    l.scale = 1.0f;
    Rect panel{};
    if (flags & kPrintFrontPanel) {
        panel = panelRect;
        // A negative inset grows the rectangle, so the frame lies 5 units outside the panel.
        if (flags & kPrintFramePanel) DInsetRect(&panel, -kFrameMargin, -kFrameMargin);
    }
    SetSource(list->parts[0], !l.panelOnly && (flags & kPrintHeaderBand) ? PrintHeaderRect() : Rect{});
    SetSource(list->parts[1], panel);
    for (PrPartRec &p : list->parts) {
        SetPlacement(p, Rect32{});
        p.scale = 1.0f;
    }
    PrVIPartListOPrDFLayoutMethod(heap, root, nullptr, nullptr, nullptr);
    list = List(heap, root);
    // Subtracting 1 keeps an exact fit on one page: at a width of 540, a right edge of 540 gives
    // one column and 541 gives two.
    l.columns = int16(l.pageWidth > 0 ? std::max(1, (l.maxRight - 1) / l.pageWidth + 1) : 1);
    l.rows = int16(l.pageHeight > 0 ? std::max(1, (l.maxBottom - 1) / l.pageHeight + 1) : 1);
    l.y = l.x = 0;
    // A list already present is kept, so page numbers stay the same when the layout is rebuilt
    // during a job.
    if (!l.hasPageList) {
        if (flags & kPrintFrontPanel)
            BuildPageList(Placement(list->parts[1]));
        else {
            l.pages.clear();
            l.hasPageList = true;
            gNPages = 0;
        }
    }
}

// ---- Pages ----

extern "C" int32 PrVIPartListOPrBuildPageMethod(ObjHeap heap, int32 object, void *params) {
    PrintLayoutState &l = gPrintLayout;
    const int32 page = params ? *static_cast<const int32 *>(params) : 0;
    if (page < 1 || page > int32(l.pages.size())) return 0;
    const uint32 flags = RecordFlags();
    if (!(flags & kPrintFrontPanel) || !l.panel) return 0;
    PrPartRec &part = List(heap, object)->parts[1];
    if (!Intersect(Placement(part), l.pages[size_t(page - 1)])) return 0;
    // Releases a picture left by an earlier build that was never drawn, before its id is
    // overwritten.
    if (ImageID old = ImageID(int32(part.image))) IRelease(old);
    part.image = 0;
    const Rect source = part.source.get();
    ImageID picture = 0;
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    if (ICreatePict(window, &source, 0, nullptr, 0, &picture) != mgNoErr) return 0;
    IPortSave save{};
    IOpen(picture, &save);
    // Only what the page shows is recorded: objects outside its part of the
    // panel are not drawn at all.
    const Rect shown = PanelRectOnPage(source, Placement(part), part.scale, l.pages[size_t(page - 1)]);
    WClipSave clip{};
    WLimitClip(&shown, &clip);
    {
        DrawingPICTGuard drawing(2);
        DrawWithoutBackup(l.panel, 0, nullptr, 0, 0);
    }
    if (flags & kPrintFramePanel) {
        DSelectNormPen(0x000000, 0x000000);
        DFrameRect(&source);
    }
    // The clip was narrowed while the picture was open, so it is restored before IClose puts the
    // earlier port back.
    WRestoreClip(&clip);
    IClose(picture, &save);
    List(heap, object)->parts[1].image = int32(picture);
    return 0;
}

// Takes two rectangles, page frame and drawing area, and maps from the first to the second. It
// uses up the picture, so each page has to be built again before it is drawn.
extern "C" int32 PrVIPartListOPrPageMethod(ObjHeap heap, int32 object, const void *rects, int32 page) {
    PrintLayoutState &l = gPrintLayout;
    if (!rects || page < 1 || page > int32(l.pages.size())) return 0;
    const Rect frame = static_cast<const Rect *>(rects)[0], draw = static_cast<const Rect *>(rects)[1];
    Rect clip = l.image;
    DMapRect(&clip, &frame, &draw);
    WClipSave clipSave{};
    WLimitClip(&clip, &clipSave);

    PrPartRec &part = List(heap, object)->parts[1];
    const ImageID picture = ImageID(int32(part.image));
    if (picture) {
        part.image = 0;
        const float32 scale = part.scale;
        // Both to a common origin, so that they fit 16-bit rectangles.
        Rect32 cell = l.pages[size_t(page - 1)], place = Placement(part);
        // Subtracting the smaller top and left keeps the offset between cell and placement, which
        // is all the mapping below needs.
        const int32 dv = -std::min(cell.top, place.top), dh = -std::min(cell.left, place.left);
        Offset(cell, dh, dv);
        Offset(place, dh, dv);
        Rect cellRect{Pin16(cell.top), Pin16(cell.left), Pin16(cell.bottom), Pin16(cell.right)};
        Rect target{Pin16(place.top), Pin16(place.left), Pin16(place.bottom), Pin16(place.right)};
        const bool scaled = l.postScript && l.printingPage && scale != 1.0f && scale != 0.0f;
        if (scaled) {
            Rect own{};
            IGetRect(picture, &own);
            // PostScript applies the scale itself here, so the target takes the picture's unscaled
            // size; the placement's size would shrink it twice. In other cases the placement is
            // already scaled and IDraw fits the picture to it.
            target.bottom = Pin16(target.top + (own.bottom - own.top));
            target.right = Pin16(target.left + (own.right - own.left));
        }
        // The cell is the page's imageable rectangle.
        Rect pageRect = l.image;
        DMapRect(&pageRect, &frame, &draw);
        Rect mapped = target;
        // The target may reach far beyond the page; the clip set above cuts it to the imageable
        // rectangle.
        DMapRect(&mapped, &cellRect, &pageRect);
        float32 factor = scale;
        if (scaled) PSScaleSet(&factor, mapped.left, mapped.top);
        IDraw(picture, nullptr, &mapped, &l.colours);
        IRelease(picture);
        if (scaled) PSScaleReset();
    }
    WRestoreClip(&clipSave);
    return 0;
}

void ShellInstallPrintLayout() {
    // Drawing a page sits in the slot named for init and layout in the one named for the mouse, so
    // code dispatching to this class must use those slots.
    const DPMethodEntry entries[] = {
        DPEntry<kSlotPrBuildPage>(kClassPrVIPartList, PrVIPartListOPrBuildPageMethod),
        DPEntry<kSlotInit>(kClassPrVIPartList, PrVIPartListOPrPageMethod),
        DPEntry<kSlotMouse>(kClassPrVIPartList, PrVIPartListOPrDFLayoutMethod),
    };
    if (DPRegisterMethods(entries, int32(sizeof entries / sizeof entries[0])) != mgNoErr)
        DBPrintf("the print list's methods were not taken");
}
