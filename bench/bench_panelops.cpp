// Cost of two panel operations on a shown window of the 24-bit screen:
// a 10 x 10 array indicator of numerics (one element display moved through
// its cells) shown 1,000 times with new values through UpdateDCODisplay,
// beside drawing its 100 cell texts directly (XFillRectangle and
// XDrawString per cell, a flush per update); and a slide's thumb dragged
// 1,000 steps through the tracking transaction (the slide's Doit, its scale
// mapping the mouse to a value, the thumbs placed and redrawn), beside
// SlideMoveThumbs alone for the same values. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/fpimages.h"
#include "exec/exechooks.h"
#include "objects/objsupport.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "exec/dataspace.h"
#include "exec/dcotransfer.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "graphs/graphservices.h"
#include "objects/actionrec.h"
#include "objects/dataptr.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/thumbs.h"
#include "objects/transact.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"

#include "graphics/xdoor.h"
#include "bench/benchxtext.h"

namespace {

constexpr int32 kUpdates = 1000;
constexpr int32 kSide = 10;
// The 10 x 10 cells cover 600 x 200 pixels from (10, 10), so the array ends at h = 610, clear of
// the slide that begins at 640.
constexpr int16 kCellW = 60, kCellH = 20;
constexpr int16 kTop = 10, kLeft = 10;
constexpr int32 kSteps = 1000;
// The built-in graphic of the thumb and the housing: a framed rectangle.
constexpr int32 kFrameGraphic = 9;

RsrcFileRefnum gAppFile = kNoRsrcFile;

WindHandle gWindow = nullptr;
ObjHeap gHeap = nullptr;
int32 gRoot = 0;
UHandle gDS = nullptr;
int32 gArrayDCO = 0, gArray = 0;
// Two sets of values shown in turn, so that each update differs from the one before it; gTexts
// holds the same numbers as text.
UHandle gValues[2] = {nullptr, nullptr};
std::vector<std::string> gTexts[2];
XTextCells gReference;  // the reference's way to show a text

int32 gSlideDCO = 0, gSlide = 0, gHousing = 0, gThumb = 0;
// An offset, not a pointer: Grow resizes the data space, and its bytes may then lie elsewhere.
int32 gSlideValueAt = 0;

int32 New(DpID id, int32 size = 0) {
    const int32 n = DPDescriptor(id)->instanceSize;
    // A caller may ask for more than the class's instance size, as the array does for its
    // ArrayRec, but never gets less.
    const int32 o = NewObject(gHeap, n > size ? n : size, id);
    if (!o) abort();
    return o;
}
void AddPart(int32 owner, int32 part, int32 partID, int32 partOrd = 0) {
    FPObject *p = ObjAt(gHeap, part);
    p->owner = owner;
    p->partID = int16(partID);
    p->partOrd = int16(partOrd);
    int32 list = ObjAt(gHeap, owner)->parts;
    // The first part creates the list. The insertion takes the list by address and may change it,
    // so the result is stored back in the owner below.
    if (!list) list = NewObject(gHeap, 16, kClassList);
    if (ObjListInsert(gHeap, &list, part, 0x7FFFFFFF) != mgNoErr) abort();
    ObjAt(gHeap, owner)->parts = list;
}
void SetBounds(int32 o, Rect r) { ObjAt(gHeap, o)->bounds = StoredRect{r.top, r.left, r.bottom, r.right}; }
TypeID Type(const char *notation) {
    uint8 td[64];
    // A length of zero or less means that the notation was not understood or did not fit. The type
    // is made in gHeap, so the heap must exist before the first call.
    if (TDBuildFromNotation(notation, td, int32(sizeof td)) <= 0) abort();
    return MakeTypeIDFromPtr(gHeap, td);
}
// Bytes at the end of the data space: their offset.
int32 Grow(int32 bytes, int32 align) {
    const int32 old = DSGetHandleSize(gDS);
    // Rounds the old end up to the alignment: with old = 37 and align = 16, at is 48.
    const int32 at = (old + align - 1) / align * align;
    if (DSSetHandleSize(gDS, at + bytes) != mgNoErr) abort();
    // Clearing starts at the old end, not at the returned offset, so the alignment gap is zeroed
    // too. Callers rely on this for fields they leave unset, such as the slide's first value of 0.
    std::memset(*gDS + old, 0, size_t(at + bytes - old));
    return at;
}
// A controller of the root for ddo, its value's area (a transfer head, then
// the value) at the end of the data space.
int32 Controller(int32 ddo, TypeID type, int32 valueBytes, int32 *valueAt) {
    const int32 dco = New(kClassFPDCO);
    FPDCORec *d = ObjAt<FPDCORec>(gHeap, dco);
    d->dco.typeID = type;
    d->dco.owner = gRoot;
    d->ddo = ddo;
    ObjAt<DDORec>(gHeap, ddo)->typeID = type;
    ObjAt(gHeap, ddo)->owner = dco;
    // The extra 16 bytes make room for what precedes the value. Where the value itself begins
    // depends on its type's alignment, so it is computed below and handed back through valueAt.
    const int32 area = Grow(16 + valueBytes, 16);
    ObjAt<FPDCORec>(gHeap, dco)->dataOffset = area;
    *valueAt = AlignDatum(PanelTypeTD(gHeap, type), area + kDCOTransferHeadSize);
    // Unlike AddPart, this does not create the list: Setup gives the root an empty one before the
    // first controller is made.
    int32 list = ObjAt<FrontPanelObj>(gHeap, gRoot)->elements;
    if (ObjListInsert(gHeap, &list, dco, 0x7FFFFFFF) != mgNoErr) abort();
    ObjAt<FrontPanelObj>(gHeap, gRoot)->elements = list;
    return dco;
}

void Setup() {
    static std::once_flag once;
    // All four benchmarks call Setup, and whichever runs first builds the one shared window, heap
    // and data space. It runs before their loops, so none of it is timed.
    std::call_once(once, [] {
        StartTextWindows(QB_APP_RESOURCE_FILE);
        if (InitDataTypeMgr() != mgNoErr) abort();
        ExecInstallDSHost();
        ObjInstallEngineServices();
        CtlInstallServices();
        GraphInstallServices();
        // The built-in graphics that the thumb and the housing show.
        FPath app = nullptr;
        const std::string appPath = QB_APP_RESOURCE_FILE;
        if (FTextToPath(appPath.data(), int32(appPath.size()), &app) != mgNoErr ||
            ROpenFile(app, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr) != mgNoErr)
            abort();
        FDisposePath(app);
        EngineHooks hooks{};
        // The hook returns the file just opened, so it is installed after ROpenFile has succeeded
        // and before InitFPImages loads the graphics.
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        if (InitFPImages() != mgNoErr) abort();
        // 400 high and 700 wide, enough for the array's right edge at 610 and the slide's at 690.
        const Rect bounds = {40, 40, 40 + 400, 40 + 700};
        gWindow = WCreate(kWStyleDocWindow, "Panel"_ps, nullptr, &bounds, 0, 1, 0);
        if (!gWindow || !(*gWindow)->xWindow) abort();

        UHandle vi = AZNewHClr(kVIRecordSize);
        if (RegisterVI(vi) != mgNoErr) abort();
        gHeap = NewObjHeap(20000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
        if (!gHeap) abort();
        gRoot = New(kClassFrontPanel);
        // The heap was created with a header extension as its root object. The pointer is used
        // only for the plain assignments below, with no allocation in between.
        ObjHeapHdrExtension *ext = ObjAt<ObjHeapHdrExtension>(gHeap, (*gHeap)->root);
        ext->topObject = gRoot;
        ext->vi = vi;
        ext->window = reinterpret_cast<UHandle>(gWindow);
        ext->visRect = StoredRect{-32767, -32767, 32767, 32767};
        // Must exist before the first call of Controller, which only inserts into it.
        ObjAt<FrontPanelObj>(gHeap, gRoot)->elements = NewObject(gHeap, 16, kClassList);
        // The data space begins as its bare header; every value, scale record and private area is
        // then appended by Grow.
        gDS = DSNewHClr(int32(sizeof(DataSpace)));
        ObjAt<FrontPanelObj>(gHeap, gRoot)->dataSpace = gDS;
        VISetPanelHeap(vi, reinterpret_cast<UHandle>(gHeap));

        // The array: its element display a numeric with a text record, its
        // private data (index record, two selection handles, the default).
        gArray = New(kClassArray, int32(sizeof(ArrayRec)));
        int32 arrayValueAt = 0;
        gArrayDCO = Controller(gArray, Type("[]dbl"), 4, &arrayValueAt);
        SetObjFlag(gHeap, gArray, kFPObjIndicator);
        const Rect content{kTop, kLeft, int16(kTop + kSide * kCellH), int16(kLeft + kSide * kCellW)};
        SetBounds(gArray, content);
        const int32 frame = New(kClassCosmetic);
        AddPart(gArray, frame, kPartContent);
        SetBounds(frame, content);
        ObjAt<CosmeticRec>(gHeap, frame)->back = 0xFFFFFF;
        ObjAt<CosmeticRec>(gHeap, frame)->fore = kDColorNone;
        // The single element display belongs to the array directly: it has no controller and is
        // not in the parts list, but is reached through ArrayRec's element field. Its bounds start
        // at the first cell.
        const int32 element = New(kClassNumeric);
        ObjAt<DDORec>(gHeap, element)->typeID = Type("dbl");
        ObjAt(gHeap, element)->owner = gArray;
        const Rect cell{kTop, kLeft, int16(kTop + kCellH), int16(kLeft + kCellW)};
        SetBounds(element, cell);
        const int32 text = New(kClassLabel);
        AddPart(element, text, kPartNumText);
        SetBounds(text, cell);
        TH record = TNew(&cell, 0, "", 0, gMGConfigSettings.appFont, 0x000000, 0xFFFFFF);
        if (!record) abort();
        ObjAt<LabelRec>(gHeap, text)->text = reinterpret_cast<UHandle>(record);
        ArrayRec *a = ObjAt<ArrayRec>(gHeap, gArray);
        a->element = element;
        // The last row and column are counted from zero and inclusive, so 9 stands for 10 rows.
        a->lastRow = kSide - 1;
        a->lastColumn = kSide - 1;
        // Three 4-byte handle slots and an 8-byte default, 20 bytes in all. Only the first slot is
        // filled below; the others stay zero from Grow.
        const int32 priv = Grow(12 + 8, 8);
        ObjAt<ArrayRec>(gHeap, gArray)->privateData = priv;
        UHandle index = DSNewHClr(8);
        const int32 one = 1;
        std::memcpy(*index, &one, 4);
        // The data space stores a handle as a 4-byte slot, so the HandleSlot is copied and not the
        // pointer itself.
        const HandleSlot slot(index);
        std::memcpy(*gDS + priv, &slot, 4);
        for (int32 k = 0; k < 2; k++) {
            // An array block is a 4-byte count, 4 bytes of padding so that the doubles are
            // aligned, then the values: 808 bytes, with element 99 at offset 800.
            gValues[k] = DSNewHClr(8 + 8 * kSide * kSide);
            const int32 n = kSide * kSide;
            std::memcpy(*gValues[k], &n, 4);
            for (int32 i = 0; i < n; i++) {
                // Set 0 runs from 0 to 24.75 and set 1 from 1000.5 to 1025.25. They share no
                // value, so every cell changes on every update.
                const double v = k * 1000.5 + i * 0.25;
                std::memcpy(*gValues[k] + 8 + 8 * i, &v, 8);
                char buf[64];
                // The texts are formatted once here, so the reference's loop times drawing alone
                // and no number formatting.
                const int32 len = NumToText(&v, numFloat64, 0, buf, int32(sizeof buf));
                gTexts[k].emplace_back(buf, size_t(len));
            }
        }

        // The slide: a vertical scale of 0..1000 over pixels 390..50, a
        // housing and one thumb.
        gSlide = New(kClassSlide);
        gSlideDCO = Controller(gSlide, Type("dbl"), 8, &gSlideValueAt);
        SetBounds(gSlide, Rect{40, 640, 400, 690});
        const int32 scale = New(kClassScale);
        AddPart(gSlide, scale, kPartScale);
        SetBounds(scale, Rect{50, 640, 390, 660});
        const int32 rec = Grow(kScaleRecordSize, 8);
        const double lo = 0, hi = 1000;
        // The minimum lies at the lower pixel: start is greater than end, so the value grows as
        // the mouse moves up, by 1000 / 340 per pixel.
        const int16 start = 390, end = 50;
        std::memcpy(*gDS + rec + kScaleMinAt, &lo, 8);
        std::memcpy(*gDS + rec + kScaleMaxAt, &hi, 8);
        std::memcpy(*gDS + rec + kScalePixStartAt, &start, 2);
        std::memcpy(*gDS + rec + kScalePixEndAt, &end, 2);
        // The scale object holds only the offset of its record; the limits and pixels themselves
        // live in the data space.
        ObjField<be32>(gHeap, scale, kScaleValueAt) = rec;
        gThumb = New(kClassCosmetic);
        AddPart(gSlide, gThumb, kPartThumb);
        // Ten pixels high and centred on 390, the pixel of the value 0, which is what the cleared
        // data space holds.
        SetBounds(gThumb, Rect{385, 660, 395, 680});
        ObjAt<CosmeticRec>(gHeap, gThumb)->fore = 0x000000;
        ObjAt<CosmeticRec>(gHeap, gThumb)->back = 0x0000FF;
        // For these cosmetics the parts field takes the built-in graphic and not a list of parts.
        ObjAt(gHeap, gThumb)->parts = GetBuiltInImage(kFrameGraphic);
        gHousing = New(kClassCosmetic);
        AddPart(gSlide, gHousing, kPartHousing);
        SetBounds(gHousing, Rect{40, 660, 400, 680});
        ObjAt<CosmeticRec>(gHeap, gHousing)->fore = 0x000000;
        ObjAt<CosmeticRec>(gHeap, gHousing)->back = 0xCCCCCC;
        ObjAt(gHeap, gHousing)->parts = GetBuiltInImage(kFrameGraphic);
        // Both fields name the same list object. This must come after the last Controller call,
        // since an insertion may change the list's offset.
        ObjAt<FrontPanelObj>(gHeap, gRoot)->objects = ObjAt<FrontPanelObj>(gHeap, gRoot)->elements;

        gReference.Open((*gWindow)->xWindow);
        // The first full drawing is done and waited for here, so that it does not fall into the
        // first timed iteration.
        WUpdate(gWindow);
        XSync(gDisplay, False);
    });
}

void ArrayProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kUpdates; i++) {
            // The display takes the address of a value as the data space stores it, which for an
            // array is a handle slot.
            const HandleSlot slot(gValues[i & 1]);
            if (UpdateDCODisplay(gHeap, gArrayDCO, nullptr, &slot) != 0) {
                state.SkipWithError("a display failed");
                return;
            }
        }
        // One round trip after all 1,000 updates, so the time includes the server's work on
        // whatever is still queued.
        XSync(gDisplay, False);
    }
}

void ArrayReference(benchmark::State &state) {
    Setup();
    const Window w = (*gWindow)->xWindow;
    for (auto _ : state) {
        for (int32 i = 0; i < kUpdates; i++) {
            const std::vector<std::string> &texts = gTexts[i & 1];
            for (int32 c = 0; c < kSide * kSide; c++) {
                // Cells are filled row by row: c = 37 is row 3, column 7, so top = 70 and left =
                // 430.
                const int16 top = int16(kTop + (c / kSide) * kCellH), left = int16(kLeft + (c % kSide) * kCellW);
                const std::string &s = texts[size_t(c)];
                gReference.Draw(w, left, top, kCellW, kCellH, s);
            }
            // Sends the requests of this update without waiting for the server; only the XSync
            // after the loop waits.
            XFlush(gDisplay);
        }
        XSync(gDisplay, False);
    }
}

// The pixel of drag step i, and the value the scale maps it to.
int16 StepPixel(int32 i) { return int16(60 + (i % 320)); }
// Pixels run from 60 to 379 and then start over, so the drag jumps back at steps 320, 640 and 960.
// Step 999 is at pixel 99, whose value is 291 * 1000 / 340, about 855.88.
double StepValue(int32 i) { return (390 - StepPixel(i)) * (1000.0 / 340.0); }

void SlideProject(benchmark::State &state) {
    Setup();
    // The path segments name a child by its position in its parent's list. Neither list changes
    // during the drag, so both positions are looked up once, outside the timing.
    const int32 thumbAt = ObjListSearch(gHeap, ObjPartsList(gHeap, gSlide), gThumb);
    const int32 slideAt = ObjListSearch(gHeap, ObjAt<FrontPanelObj>(gHeap, gRoot)->elements, gSlideDCO);
    WPortSave port{};
    WSetup(gWindow, &port);
    for (auto _ : state) {
        // One record serves the whole drag, so the moves continue the tracking that the mouse-down
        // of step 0 began.
        ActionRec rec;
        rec.partID = kPartThumb;
        rec.trackObj = gSlide;
        for (int32 i = 0; i < kSteps; i++) {
            PathSeg *saved = GetPathSeg();
            PathSeg *start = gLastPathSeg;
            // The path leads from the root through the controller and the slide to the thumb. Each
            // call returns the segment for the next one to fill, so the order of the calls is the
            // order of the path.
            PathSeg *seg = PutPathSeg(start, gRoot, kDPGroupPanel, kPathElement, slideAt);
            seg = PutPathSeg(seg, gSlideDCO, kDPGroupDCO, kPathPart, 0);
            seg = PutPathSeg(seg, gSlide, kDPGroupDDO, kPathPart, thumbAt);
            PutPathSeg(seg, gThumb, kDPGroupCosmetic, kPathSelf, 0);
            rec.event.what = i == 0 ? weMouseDown : weMouseMove;
            // Only the vertical position changes; 670 is the middle of the thumb, which spans 660
            // to 680.
            rec.event.where = WEventPointWord(StepPixel(i), 670);
            const int32 reply = DoTransaction(gHeap, start, kActTrack, &rec);
            if (!(reply & kReplyHandled)) {
                state.SkipWithError("a tracking step was not taken");
                break;
            }
            // Puts the path stack back to where it was, so that every step builds its path from
            // the same place and the segments do not pile up.
            gLastPathSeg = saved;
        }
        XSync(gDisplay, False);
        // The drag moved the value and the thumb with the mouse.
        double v;
        // Read through the handle again, because the data space may have moved during the drag.
        std::memcpy(&v, *gDS + gSlideValueAt, 8);
        const Rect thumb = FromStoredRect(ObjAt(gHeap, gThumb)->bounds);
        // The thumb is centred on the mouse, so its top lies 5 pixels above it: after step 999 at
        // pixel 99, top is 94. The value is a double from a scale computation, hence the small
        // tolerance.
        if (std::abs(v - StepValue(kSteps - 1)) > 1e-6 || thumb.top != StepPixel(kSteps - 1) - 5) {
            state.SkipWithError("the drag did not move the thumb");
            break;
        }
    }
    WRestore(&port);
}

void SlideReference(benchmark::State &state) {
    Setup();
    WPortSave port{};
    WSetup(gWindow, &port);
    for (auto _ : state) {
        double old;
        std::memcpy(&old, *gDS + gSlideValueAt, 8);
        for (int32 i = 0; i < kSteps; i++) {
            // The same values that the tracking derives from the mouse, computed without events,
            // path or scale, so the difference between the two benchmarks is the cost of the
            // transaction.
            const double v = StepValue(i);
            SlideMoveThumbs(gHeap, gSlide, &old, &v, kThumbsRedraw | kThumbsDigDisplays);
            // SlideMoveThumbs is given both the old and the new value, so each step hands its
            // value on to the next.
            old = v;
        }
        XSync(gDisplay, False);
    }
    WRestore(&port);
}

}  // namespace

// The X server draws in a process of its own, whose work does not show in this one's CPU time;
// wall-clock time includes the wait for it.
BENCHMARK(ArrayProject)->Name("arraydisplay/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArrayReference)->Name("arraydisplay/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SlideProject)->Name("slidedrag/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SlideReference)->Name("slidedrag/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
