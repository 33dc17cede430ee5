// Printing VIs and panel images (shell/printvi.h).
#include "shell/printvi.h"

#include <cstring>

#include "controls/drawglobals.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "graphics/image.h"
#include "graphics/imageconv.h"
#include "graphics/pens.h"
#include "loader/heapload.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbrsrc.h"
#include "platform/qbtime.h"
#include "shell/alerts.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/errtext.h"
#include "shell/print.h"
#include "shell/printlayout.h"
#include "types/datamgr.h"
#include "vilib/vilib.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

namespace {

// Print options of parts other than the panel: a printout from a window
// that is not a panel needs one of them.
constexpr uint32 kAnyPrintOption = 0x1C429;
// Only the dialog in PageSetup shows this code; the caller gets POpen's own error back.
constexpr MgErr kPrinterNotResponding = 1015;

// The handle is dereferenced anew at each call, so nobody holds a pointer across a print manager
// call that might move the record's block.
PrintRecord *Rec(UHandle h) { return reinterpret_cast<PrintRecord *>(*h); }


// Writes a length byte and then the text without a terminator. The length has to fit that byte,
// hence the cut at 255, and out needs room for 256 bytes.
void PutPString(const char *text, PStr out) {
    const size_t n = std::min<size_t>(strlen(text), 255);
    out[0] = uint8(n);
    memcpy(out + 1, text, n);
}

// Sets black on white and forgets the record of an earlier printout. It has to run before
// StartPrintout, which puts the new record in.
void SetPictureColours() {
    gPrintLayout.colours = DColorBlock{0, 0xFFFFFF, gBlackHint, gWhiteHint};
    gPrintLayout.record = nullptr;
}

// Takes the VI's print record for a printout (validated, or made with the
// default flags when it has none) and sets the layout up for it.
// Returns: the record; null when none could be had.
UHandle StartPrintout(UHandle vi) {
    VIRecord *r = VIRec(vi);
    UHandle rec = r->printRec;
    if (rec) {
        PValidate(rec);
    } else {
        // The new record is stored in the VI record, so it belongs to the VI and the next printout
        // finds it there. A null handle ends the attempt, while gPError alone is just logged.
        rec = PDefault();
        if (gPError) DBPrintf("PDefault failed!");
        if (!rec) return nullptr;
        Rec(rec)->options = kPrintDefaultFlags;
        // VIRec is asked again instead of using r, since the VI record's block could have moved
        // while PDefault allocated.
        VIRec(vi)->printRec = rec;
    }
    // The trimmed flags go back into the VI's record and stay there. The default 0x6E0DCF becomes
    // 0x6E09CF, and 0x6809CF when PostScript printing is off.
    uint32 flags = Rec(rec)->options;
    flags &= ~kPrintClearedEachTime;
    if (!gMGConfigSettings.postScriptPrinting) flags &= ~(kPrintScaleToFit | kPrintScaleExtra);
    Rec(rec)->options = flags;
    PrintLayoutState &l = gPrintLayout;
    l.record = rec;
    l.vi = vi;
    l.panel = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    l.modDate = LastVIModDate(vi);
    // Reset here for each printout, so VIDataPrint has to set it to true after this call and not
    // before.
    l.panelOnly = false;
    l.postScript = gMGConfigSettings.postScriptPrinting != 0;
    return rec;
}

// The visible area is the rectangle stored in the panel heap's extension; the whole panel is the
// bounds of its root object. Without a panel, extension or root the result is the empty rectangle
// {0, 0, 0, 0}.
Rect PanelRect(ObjHeap panel, bool visibleOnly) {
    Rect r{};
    if (!panel) return r;
    if (visibleOnly) {
        if (const ObjHeapHdrExtension *ext = PanelExt(panel)) r = FromStoredRect(ext->visRect);
    } else if (const int32 root = PanelRoot(panel)) {
        oGetRect(panel, root, &r, kObjRectBounds);
    }
    return r;
}

// Lays the panel out on the print heap.
void BuildLayout(ObjHeap printHeap, UHandle rec, bool visibleOnly) {
    ObjHeap panel = gPrintLayout.panel;
    StillBusy(1);
    if (panel) EnterText(panel);
    // PrintLayoutBuild needs the image rectangle and record this call sets up. The flags are read
    // from the record two lines on, so callers store their reduced options in it before calling
    // BuildLayout.
    PrintLayoutBegin(rec);
    gPrintLayout.visibleOnly = visibleOnly;
    PrintLayoutBuild(printHeap, PanelRect(panel, visibleOnly), uint32(Rec(rec)->options));
}

// The job over the pages of the layout.
void PrintPages(ObjHeap printHeap, UHandle rec) {
    // Clip used while a page's picture is recorded. Its coordinates stay within the 16 bits of a
    // Rect.
    const Rect big{-20000, -20000, 20000, 20000};
    StillBusy(1);
    WPortSave saved{};
    POpenWind(rec, 0, &saved);
    if (!gPError && gPrWind) {
        WSetClipRect(&big, nullptr);
        int32 first = 0, last = 0;
        PrintPageRange(rec, gNPages, &first, &last);
        const int32 root = (*printHeap)->root;
        // An error in any step ends the job after the page in hand is closed. An empty layout
        // gives first 1 and last 0, so the loop does not run.
        for (int32 page = first; page <= last && !gPError; page++) {
            // The round before left the clip at the printable rectangle, which would cut the
            // picture recorded for this page.
            WSetClipRect(&big, nullptr);
            // The page's picture is recorded before the page is opened; oPrPage then draws it onto
            // the open page.
            oPrBuildPage(printHeap, root, &page);
            POpenPage(rec);
            if (!gPError) {
                // Set just around oPrPage, so that PostScript scaling does not touch the recording
                // of the next page.
                gPrintLayout.printingPage = true;
                const Rect pageRect = Rec(rec)->printable.get();
                WSetClipRect(&pageRect, nullptr);
                const Rect rects[2] = {Rec(rec)->paper.get(), pageRect};
                {
                    DrawingPICTGuard drawing(2);
                    oPrPage(printHeap, root, rects, page);
                }
                gPrintLayout.printingPage = false;
            }
            PClosePage(rec);
        }
    }
    // Runs even when POpenWind failed, as PClosePage does after a failed POpenPage, so each open
    // call has its closing one and the saved port is handed back.
    PCloseWind(rec, &saved);
    StillBusy(0);
}

// Records the whole panel once in its window, so that everything it draws
// from its data is up to date before it is printed.
void DrawPanelOnce(ObjHeap panel, WindHandle window) {
    if (!panel || !window) return;
    WPortSave port{};
    WSetup(window, &port);
    const Rect frame{-20000, -20000, 20000, 20000};
    ImageID picture = 0;
    // The picture is released unread, as only the drawing itself matters. If it cannot be made the
    // step is skipped and printing goes on.
    if (ICreatePict(window, &frame, 0, nullptr, 0, &picture) == mgNoErr) {
        IPortSave save{};
        IOpen(picture, &save);
        DrawWithoutBackup(panel, 0, nullptr, 0, 0);
        IClose(picture, &save);
        RestoreHeapText(panel, InstalledTextObj(panel));
        IRelease(picture);
    }
    WRestore(&port);
}

// Drops the layout's references to the VI, its panel and its record so that none outlives the
// printout. The record is not freed, because the VI keeps it.
void EndPrintout(ObjHeap printHeap) {
    PrintLayoutEnd();
    ReleasePrintHeap(printHeap);
    gPrintLayout.record = nullptr;
    gPrintLayout.vi = nullptr;
    gPrintLayout.panel = nullptr;
}

// The hook returns nothing, so a failure can only go to the debug log. It prints the whole panel
// without a dialog.
void DataPrintHook(UHandle vi) {
    if (!vi) return;
    const UHandle panel = VIGetPanelHeap(vi);
    WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    if (MgErr err = VIDataPrint(vi, window, 0, nullptr, 0)) DBPrintf("printing at completion failed: %ld", long(err));
}

MgErr GetPanelImage(UHandle vi, int32 *depth, int32 wholePanel, UHandle *pixels, UHandle *colors, Rect *bounds) {
    return VIGetPanelImage(vi, depth, wholePanel, pixels, colors, bounds);
}

}  // namespace

extern "C" MgErr PageSetup(UHandle vi, WindHandle) {
    if (!vi) return mgNoErr;
    if (MgErr err = POpen(0, AppResFile())) {
        DBPrintf("POpen failed!");
        PClose();
        ErrDialog(kPrinterNotResponding, nullptr);
        return err;
    }
    if (UHandle rec = StartPrintout(vi)) {
        // The dialog works on the VI's own record, so whatever it stores there is what the next
        // printout starts from.
        PStyleDialog(rec);
        if (gPError) DBPrintf("PStyleDialog failed!");
    }
    PClose();
    gPrintLayout.record = nullptr;
    return gPError;
}

extern "C" MgErr PrintWindow(UHandle vi, WindHandle window, int32 mode) {
    if (mode != 0) DBPrintf("PrintWindow: mode %ld", long(mode));
    SetPictureColours();
    POpen(0, AppResFile());
    StillBusy(1);
    UHandle rec = nullptr;
    uint32 saved = 0;
    if (!gPError && vi) rec = StartPrintout(vi);
    if (rec) {
        // The options are replaced for this job and put back after PClose, so printing from a
        // panel window does not change what the VI has stored.
        saved = Rec(rec)->options;
        uint32 flags = saved;
        const intptr_t refCon = window ? WGetRefCon(window) : 0;
        if (refCon && IsPanelHeap(reinterpret_cast<ObjHeap>(refCon)))
            flags = (flags & kPrintPanelOnlyKept) | kPrintFrontPanel;
        Rec(rec)->options = flags;
        // kPrintFrontPanel (0x8) is one of the bits of 0x1C429, so a panel window passes this
        // test. For such a window, options 0x6809CF have become 0x480008, which drops the header
        // band.
        if (flags & kAnyPrintOption) {
            if (PJobDialog(rec)) {
                WUpdate(kWindAllVisible);
                ObjHeap printHeap = nullptr;
                if (MgErr err = AllocPrintHeap(&printHeap)) {
                    gPError = err;
                } else {
                    BuildLayout(printHeap, rec, false);
                    PrintPages(printHeap, rec);
                    EndPrintout(printHeap);
                }
            }
        } else {
            uint8 text[256];
            PutPString("All VI print options are currently turned off.", text);
            gAppManagers.oneButtonAlert(text);
        }
    }
    PClose();
    if (rec) Rec(rec)->options = saved;
    StillBusy(0);
    if (gPError) {
        uint8 text[256];
        PutPString("Unable to print.  Make sure you have installed and selected a default printer.", text);
        ErrDialog(gPError, text);
    }
    return mgNoErr;
}

extern "C" MgErr VIDataPrint(UHandle vi, WindHandle window, int32 visibleOnly, UHandle device, int32 ask) {
    if (!vi) {
        DBPrintf("VIDataPrint: no VI");
        return mgErrArg;
    }
    ObjHeap panel = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    if (panel && window) DrawPanelOnce(panel, window);
    SetPictureColours();
    // With ask set the device is ignored and the print manager is opened as usual, because the
    // user picks the printer in the dialog.
    const bool useDevice = device && !ask;
    MgErr err = useDevice ? SetPrinterDC(device) : POpen(0, AppResFile());
    // SetPrinterDC reports through its result, while the steps below test gPError, so the two are
    // brought together here.
    if (useDevice) gPError = err;
    if (!gPError) {
        if (UHandle rec = StartPrintout(vi)) {
            if (!ask || PJobDialog(rec)) {
                const uint32 saved = Rec(rec)->options;
                gPrintLayout.panelOnly = true;
                // Done after the dialog, so options the dialog may have changed are the ones saved
                // and later restored.
                Rec(rec)->options = (saved & kPrintPanelOnlyKept) | kPrintFrontPanel;
                ObjHeap printHeap = nullptr;
                if (MgErr e = AllocPrintHeap(&printHeap)) {
                    gPError = e;
                } else {
                    BuildLayout(printHeap, rec, visibleOnly != 0);
                    PrintPages(printHeap, rec);
                    EndPrintout(printHeap);
                }
                gPrintLayout.panelOnly = false;
                Rec(rec)->options = saved;
            } else {
                gPError = mgErrCancelled;
            }
        }
    }
    PClose();
    if (useDevice) RestoreOldHDC(device);
    gPrintLayout.record = nullptr;
    return gPError;
}

extern "C" MgErr VIPrintPanel(UHandle vi, int32 entirePanel) {
    if (!vi) return mgErrArg;
    // The panel has to be in memory before its heap and window can be looked up.
    if (MgErr err = LoadFPHeap(vi)) return err;
    const UHandle panel = VIGetPanelHeap(vi);
    WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    return VIDataPrint(vi, window, entirePanel ? 0 : 1, nullptr, 0);
}

extern "C" MgErr VIGetPanelImage(UHandle vi, int32 *depth, int32 wholePanel, UHandle *pixels, UHandle *colors,
                                 Rect *bounds) {
    if (!vi || !depth || !pixels) return mgErrArg;
    if (MgErr err = LoadFPHeap(vi)) return err;
    ObjHeap panel = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    const Rect r = PanelRect(panel, !wholePanel);
    int32 colourCount;
    // Depths 1, 4 and 8 use a colour table of 2 to the power of the depth entries. The deeper ones
    // hold colours directly, so their table is empty.
    switch (*depth) {
        case 1: colourCount = 2; break;
        case 4: colourCount = 16; break;
        case 8: colourCount = 256; break;
        case 16:
        case 24:
        case 32: colourCount = 0; break;
        default:
            *depth = 8;
            colourCount = 256;
            break;
    }
    WPortSave port{};
    WSetup(gClosedWindow, &port);
    ImageID pixmap = 0;
    MgErr err = ICreatePixmap(gClosedWindow, &r, *depth, &pixmap);
    if (!err) {
        IPortSave save{};
        IOpen(pixmap, &save);
        {
            // The visible area is drawn with the current gDrawingPICT value, the whole panel with
            // 2.
            DrawingPICTGuard drawing(wholePanel ? 2 : gDrawingPICT);
            DrawWithoutBackup(panel, 0, nullptr, 0, 0);
        }
        IClose(pixmap, &save);
        RestoreHeapText(panel, InstalledTextObj(panel));
    }
    WRestore(&port);
    // An error at this point means that no pixmap was made, so there is nothing to release.
    if (err) return err;

    const int32 width = r.right - r.left, height = r.bottom - r.top;
    // At depth 24 rows are asked for without padding: a panel 101 pixels wide takes 303 bytes a
    // row.
    int32 d = *depth, rowBytes = d == 24 ? 3 * width : 0, size = 0;
    Rect area = r;
    // The first of two calls passes no buffers and just learns the data size; the second, after
    // the arrays are resized, fetches the pixels and colours.
    if (IGetHostBits(pixmap, 0, &d, &area, &rowBytes, &size, nullptr, nullptr)) err = mgErrImageMemory;
    if (!err && size != 0) {
        HandleSlot pixelSlot(*pixels), colourSlot(colors ? *colors : nullptr);
        // The resize leaves the element count to its caller.
        err = NumericArrayResize(numUInt8, 1, &pixelSlot, size);
        if (!err) {
            *pixels = pixelSlot;
            memcpy(**pixels, &size, 4);
        }
        if (!err && colors) {
            err = NumericArrayResize(numUInt32, 1, &colourSlot, colourCount);
            if (!err) {
                *colors = colourSlot;
                memcpy(**colors, &colourCount, 4);
            }
        }
        if (!err) {
            std::vector<DColor> table(size_t(colourCount ? colourCount : 1));
            // The pixel address is taken here, after both resizes, because resizing a handle can
            // move its block. The data starts behind the array's 4-byte element count.
            if (IGetHostBits(pixmap, 0, &d, &area, &rowBytes, &size, **pixels + 4, colourCount ? table.data() : nullptr))
                err = mgErrImageMemory;
            if (!err && colors && colourCount) memcpy(**colors + 4, table.data(), size_t(colourCount) * 4);
        }
    }
    IRelease(pixmap);
    // The bounds are moved to the origin: a panel of {10, 20, 110, 220} gives {0, 0, 100, 200}.
    if (!err && bounds) *bounds = Rect{0, 0, int16(height), int16(width)};
    return err;
}

extern "C" uint32 LastVIModDate(UHandle vi) {
    FPath path = vi ? VIGetPath(vi) : nullptr;
    if (path) {
        FileInfo info{};
        if (FGetInfo(path, &info) == mgNoErr) return info.mdate;
        // A VI inside a library has no file of its own, so FGetInfo fails on its path and the
        // library is asked for the member's date.
        int32 member[4] = {};
        if (ArcGetInfo(path, member) == mgNoErr) return uint32(member[3]);
    }
    return TimeInSecs();
}

extern "C" MgErr VIPrintPanelToPrinter(UHandle, int32) { return mgErrNotSupported; }
extern "C" intptr_t ProfileGlobalMem(intptr_t arg) { return arg; }
extern "C" intptr_t ProfileStopStartAccum(intptr_t arg) { return arg; }

// A stored range of 3 to 10 on a layout of 5 pages prints 3 to 5, and 8 to 10 prints page 5. With
// no pages first is 1 and last 0, which PrintPages takes as nothing to print.
void PrintPageRange(UHandle record, int32 pages, int32 *first, int32 *last) {
    PrintRecord &r = *Rec(record);
    if (r.allPages) {
        *first = 1;
        *last = pages;
        r.firstPage = 1;
        return;
    }
    *first = std::max(1, std::min(int32(r.firstPage), pages));
    *last = std::min(int32(r.lastPage), pages);
    r.firstPage = *first;
    r.lastPage = *last;
}

void ShellInstallPrintVI() {
    EngineHooks engine{};
    engine.viDataPrint = DataPrintHook;
    EngineSetHooks(engine);
    AppManagers managers{};
    managers.viGetPanelImage = GetPanelImage;
    managers.viPrintPanel = VIPrintPanel;
    AppManagersSetHooks(managers);
}
