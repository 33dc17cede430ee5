// Panel print layout: a front panel (after an optional header band) placed
// on a grid of pages the size of the print record's imageable rectangle,
// scaled to fit in PostScript mode when asked, and the list of the pages it
// touches, printed row by row. The print list object (class PrVIPartList,
// the root of the print heap) carries the two parts and builds and draws
// each page. Used by the print commands of VIs (shell/printvi.h).
// User-interface thread only; one printout at a time.
#pragma once

#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/psdraw.h"
#include "objects/dispatch.h"
#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Print option flags (the record's word at offset 36) that the layout uses.
enum : uint32 {
    kPrintFrontPanel = 0x8,        // lay out and print the front panel
    kPrintClearedEachTime = 0x400,
    kPrintScaleToFit = 0x20000,    // PostScript mode only
    kPrintScaleExtra = 0x40000,    // cleared with kPrintScaleToFit without PostScript
    kPrintSecondPageRow = 0x100000,
    kPrintHeaderBand = 0x200000,
    kPrintFramePanel = 0x400000,
};
// The flags of a record made for a VI that had none, and the bits a
// panel-only printout keeps.
constexpr uint32 kPrintDefaultFlags = 0x6E0DCF;
constexpr uint32 kPrintPanelOnlyKept = 0x4E0000;

// The print heap's kind.
constexpr uint32 kPrintHeapKind = 0x50524850;  // 'PRHP'

// One part of the print list as its object stores it: the part's own
// rectangle, its place on the strip of pages (whose origin is the first
// page's imageable top-left), its picture for the page being printed and
// its scale.
struct PrPartRec {
    BERect source;
    be32 top, left, bottom, right;
    be32 image;
    bef32 scale;
};
static_assert(sizeof(PrPartRec) == 32 && alignof(PrPartRec) == 1);
// The print list object: part 0 the header band, part 1 the front panel.
struct PrVIPartListRec {
    PrPartRec parts[2];
};
static_assert(sizeof(PrVIPartListRec) == 64);

// The layout of the printout in progress.
struct PrintLayoutState {
    UHandle record = nullptr;    // the print record
    UHandle vi = nullptr;
    ObjHeap panel = nullptr;     // the VI's front-panel heap
    uint32 modDate = 0;
    bool panelOnly = false;
    bool visibleOnly = false;
    bool postScript = false;     // the layout's pages go into PostScript
    bool printingPage = false;   // a page is being drawn (PostScript scaling applies)
    Rect image{};                // imageable rectangle, points
    int16 pageWidth = 0, pageHeight = 0;
    int32 y = 0, x = 0, maxRight = 0, maxBottom = 0;
    int16 gap = 0;
    float32 scale = 1.0f;
    int16 columns = 0, rows = 0;
    std::vector<Rect32> pages;   // the page cells, sorted by top then left
    bool hasPageList = false;
    // The drawing colours of pictures.
    DColorBlock colours{};
};

extern "C" {
// The layout in force, and its number of pages.
extern PrintLayoutState gPrintLayout;
extern int32 gNPages;

// A print heap whose root object is a print list.
// Returns: mgNoErr and *heap; mgErrMemFull (nothing left allocated).
MgErr AllocPrintHeap(ObjHeap *heap);
// Disposes of it and of any picture its parts still hold (null allowed).
void ReleasePrintHeap(ObjHeap heap);

// The print list's methods (class PrVIPartList). oPrDFLayout lays the parts
// out; oPrBuildPage records the panel for page *(int32 *)params (1-based);
// oPrPage draws page scriptID into the frame rectangle initData (two Rects:
// frame, then draw rectangle).
int32 PrVIPartListOPrDFLayoutMethod(ObjHeap heap, int32 object, PanelEvent *, PathSeg *, ActionRec *);
int32 PrVIPartListOPrBuildPageMethod(ObjHeap heap, int32 object, void *params);
int32 PrVIPartListOPrPageMethod(ObjHeap heap, int32 object, const void *rects, int32 page);
}

// Lays out the print list of heap for the record's flags: the header band
// and the panel rectangle (all objects, or panelRect as given) placed, the
// columns, rows and the page list made. The layout state's image, record
// and flags must be set (PrintLayoutBegin).
void PrintLayoutBuild(ObjHeap heap, const Rect &panelRect, uint32 flags);
// Sets up the state for a record: imageable rectangle, page size, cursor.
void PrintLayoutBegin(UHandle record);
// Frees the page list.
void PrintLayoutEnd(void);
// The header band's rectangle: at least 32 points high, the page width.
Rect PrintHeaderRect(void);

// Registers the print list's methods with the class tables.
void ShellInstallPrintLayout(void);
