// The state panel of a VI window: the button table and the rules that pick
// a row for each place, the drawing of the panel and of single buttons from
// the button pictures, the tracking of clicks and the tip strips. The
// record-number box of retrieval lives in statepnlret.cpp.
#include "shell/statepnl.h"

#include <cstring>

#include "exec/callchain.h"
#include "exec/panelhooks.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "objects/bounds.h"
#include "objects/textentry.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "platform/qberrors.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/runonly.h"
#include "shell/statepnl_internal.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"
#include "windows/tipstrip.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wtimers.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"
// X last: its macros must not reach the project's headers.
#include "windows/keys_x.h"

// Chooses, draws and tracks the buttons of a VI window's state panel. GetStateButton turns a
// place, the VI's state and its flags into a row of kStateButtonTable; a row whose picture is -1
// erases the place. The choice is not stored: drawing, hit testing, clicks and tips each ask for
// it again, so they follow the VI's present state. DrawVIStateButton paints a row from pixmaps
// kept per depth, and TrackStatePanel passes a press to the retrieval part or to ExecutionClick,
// which tracks it and then runs the command. The tip strip functions share gTipButton, and
// ShellInstallStatePanel registers the entry points used by other layers.
static const char kDBSource[] = "statepnl";

// ---- The table ----

const StateButtonRow kStateButtonTable[kStateButtonRows] = {
    {0, 1, kStateFrameRaised, "Run"},
    {1, 1, kStateFrameFlat, "Running"},
    {2, 1, kStateFrameFlat, "SubVI Waiting to Run"},
    {3, 1, kStateFrameFlat, "SubVI Running"},
    {4, 1, kStateFrameRaised, "List Errors"},
    {5, 1, kStateFrameFlat, "Data Range Error"},
    {6, 2, kStateFrameRaised, "Run Continuously"},
    {7, 2, kStateFrameRaised, "Running Continuously"},
    {8, 0, kStateFrameRaised, "List Warnings"},
    {9, 2, kStateFrameRaised, "Cancel"},
    {10, 1, kStateFrameRaised, "Confirm"},
    {12, 6, kStateFrameRaised, "Step Into"},
    {13, 7, kStateFrameRaised, "Step Over"},
    {14, 8, kStateFrameRaised, "Step Out"},
    {15, 1, kStateFrameRaised, "Compiling"},
    {16, 4, kStateFrameRaised, "Pause"},
    {17, 4, kStateFrameSunk, "Do not Pause"},
    {18, 2, kStateFrameRaised, "Cancel"},
    {19, 1, kStateFrameRaised, "Run"},
    {20, 1, kStateFrameRaised, "Run without Pausing"},
    {21, 2, kStateFrameRaised, "Delete Data Record"},
    {22, 2, kStateFrameRaised, "Restore Data Record"},
    {23, 2, kStateFrameRaised, "Edit Mode"},
    {24, 2, kStateFrameSunk, "Customize Mode"},
    {25, 3, kStateFrameRaised, ""},
    {26, 3, kStateFrameRaised, "Vertical Layout"},
    {11, 3, kStateFrameSunk, "Vertical Layout"},
    {27, 4, kStateFrameRaised, "Horizontal Layout"},
    {40, 4, kStateFrameSunk, "Horizontal Layout"},
    {28, 6, kStateFrameRaised, "Include VI Lib"},
    {41, 6, kStateFrameSunk, "Include VI Lib"},
    {29, 7, kStateFrameRaised, "Include Globals"},
    {42, 7, kStateFrameSunk, "Include Globals"},
    {30, 5, kStateFrameRaised, "Highlight Execution"},
    {31, 5, kStateFrameRaised, "Do not Highlight Execution"},
    {32, 5, kStateFrameFlat, "Highlighting is Off"},
    {33, 5, kStateFrameFlat, "Highlighting is On"},
    {34, 3, kStateFrameRaised, "Abort Execution"},
    {35, 0, kStateFrameRaised, "Display Retrieval Record"},
    {35, 0, kStateFrameRaised, "Enter Text"},
    {36, 1, kStateFrameRaised, "Redo Layout"},
    {39, 8, kStateFrameRaised, "Include Type Def."},
    {38, 8, kStateFrameSunk, "Include Type Def."},
    {-1, 1, kStateFrameFlat, ""},
    {37, 1, kStateFrameFlat, "Invalid Control"},
    {10, 1, kStateFrameRaised, "Commit & Exit Retrieval"},
    {43, 4, kStateFrameRaised, "Pause"},
    {44, 4, kStateFrameSunk, "Continue"},
    {45, 2, kStateFrameRaised, "Skip to Beginning"},
    {46, 2, kStateFrameRaised, "Return to Caller"},
    {47, 1, kStateFrameRaised, "Run without Pausing"},
    {-1, 1, kStateFrameFlat, "eraseRun"},
    {-1, 2, kStateFrameFlat, "eraseFRun"},
    {-1, 5, kStateFrameFlat, "eraseHilite"},
    {-1, 3, kStateFrameFlat, "eraseReset"},
    {-1, 4, kStateFrameFlat, "erasePause"},
    {-1, 6, kStateFrameFlat, "eraseStepInto"},
    {-1, 7, kStateFrameFlat, "eraseStepOver"},
    {-1, 8, kStateFrameFlat, "eraseStepOutOf"},
    {-1, 0, kStateFrameFlat, "eraseEnterText"},
    {-1, 0, kStateFrameFlat, "eraseWarningButton"},
};

namespace {

// The places, relative to the panel's top-left; neighbours overlap by one
// pixel column.
constexpr Rect kPlaces[kStatePositions] = {
    {1, 4, 20, 24},    {1, 28, 20, 48},   {1, 47, 20, 67},   {1, 71, 20, 91},   {1, 90, 20, 110},
    {1, 114, 20, 134}, {1, 138, 20, 158}, {1, 157, 20, 177}, {1, 176, 20, 196},
};
// Indexed by place, giving the place that shares a pixel column on that side, or -1. Place 1 ends
// at 48 and place 2 starts at 47, so the left neighbour of 2 is 1 and the right neighbour of 1 is
// 2. Both tables must be kept in step with kPlaces.
constexpr int8 kLeftNeighbour[kStatePositions] = {-1, -1, 1, -1, 3, -1, -1, 6, 7};
constexpr int8 kRightNeighbour[kStatePositions] = {-1, 2, -1, 4, -1, -1, 7, 8, -1};
// The row that erases each place.
constexpr int32 kEraseRow[kStatePositions] = {kRowEraseEnterText, kRowEraseRun,       kRowEraseContinuous,
                                              kRowEraseAbort,     kRowErasePause,     kRowEraseHighlight,
                                              kRowEraseStepInto,  kRowEraseStepOver,  kRowEraseStepOut};

// The grid of the button pictures: picture n in column n / 10, row n % 10.
constexpr int32 kCellWidth = 21, kCellHeight = 19, kPictureWidth = 20;
// A click held this long on a button with a long-press out ends its track.
constexpr uint32 kLongPressMs = 500;
constexpr DColor kPressedDark = 0x666666, kWhite = 0xFFFFFF, kBlack = 0x000000;

// Run-time option bits (the VI record's hidden-buttons word) that take a
// button away: run (unless broken or suspended), continuous run, abort,
// pause.
constexpr uint32 kOptionNoRun = 0x1;
// Contains the bit of kOptionNoRun as well as 0x20, and the tests ask whether either bit is set.
// An options word of 0x1 therefore takes away continuous run together with run.
constexpr uint32 kOptionNoContinuous = 0x21;
constexpr uint32 kOptionNoAbort = 0x80;
constexpr uint32 kOptionNoPause = 0x8;
// Execution flags the rules read: pause mode, stopped at a pause, single
// control editing, customize mode of a control.
constexpr uint32 kExecPauseMode = kVIExecPaused;
constexpr uint32 kExecPausedNow = kVIExecStepping;
constexpr uint32 kExecSingleControl = 0x400000;
constexpr uint32 kExecCustomizeMode = 0x4000000;

// The button pictures drawn into pixmaps, one per drawable depth, made on
// first use and kept for the run.
struct ButtonPixmap {
    // The key of the cache: 1 for the black-and-white pictures, otherwise the depth of the
    // drawable they were made for.
    int32 depth;
    ImageID image;
};
// A slot with image 0 is free. When the four slots hold other depths, ButtonPixmapFor returns 0
// and DrawCell paints plain background.
ButtonPixmap gPixmaps[4];
// The application font when the pictures were first drawn: the texts of
// retrieval.
FontId gRetrieveFont = 0;
// Once set, RetrieveFont keeps answering the font taken with the first pictures, even if the
// setting changes later. Before that it reads the setting.
bool gFontTaken = false;
// The button under the mouse for tip strips (row + 1), -1 for none.
int32 gTipButton = -1;

}  // namespace

// ---- Helpers shared with the retrieval part ----

namespace statepnl {

UHandle VIOf(ObjHeap heap) { return heap ? HeapVI(heap) : nullptr; }

bool Retrieving(UHandle vi) { return vi && (VIGetExecFlags(vi) & kVIExecRetrieveMode) != 0; }

bool FrontPanelHeap(ObjHeap heap) { return IsPanelHeap(heap); }

FontId RetrieveFont() { return gFontTaken ? gRetrieveFont : FontId(gMGConfigSettings.appFont); }

// Null for a null heap, so callers test the window alone.
WindHandle PanelWind(ObjHeap heap) { return heap ? ListedPanelWindow(heap) : nullptr; }

bool PanelRect(ObjHeap heap, Rect *sp) { return heap && CalcVIStateBounds(heap, sp) != 0; }

// A Point holds the vertical value first, hence top before left. DOffsetRect takes the horizontal
// value first, so its callers pass origin.h and then origin.v.
Point Origin(const Rect &sp) { return Point{sp.top, sp.left}; }

DColor Background() { return DColor(gQBConfigSettings.execPaletteBackground); }

// Leaves the pen in the fill colour. Code that draws with the pen afterwards must select it again,
// as DrawVIStateButton does at its end.
void PaintRect(const Rect &r, DColor colour) {
    DSelectNormPen(colour, colour);
    DPaintRect(&r);
}

// The local point of a tracking event.
Point TrackPoint(WindHandle window, const WEvent &e) {
    // Without a window the point stays in global coordinates.
    Point pt{WEventPointV(e.global), WEventPointH(e.global)};
    if (window) WGlobalToLocal(window, &pt);
    return pt;
}

// Sets up the panel's window clipped to the panel. If the window or the rectangle cannot be had,
// window_ is null and nothing has been changed, which the destructor relies on; callers must test
// the port before drawing.
DrawPort::DrawPort(ObjHeap heap) : window_(PanelWind(heap)) {
    if (!window_ || !PanelRect(heap, &sp_)) {
        window_ = nullptr;
        return;
    }
    WSetup(window_, &save_);
    WSetClipRect(&sp_, &clip_);
}

DrawPort::~DrawPort() {
    if (!window_) return;
    // Undone in the reverse order of the constructor: the clip goes back while this window's port
    // is still the current one, and the previous port returns last.
    WRestoreClip(&clip_);
    DFlush();
    WRestore(&save_);
}

// Tells real buttons from the rows that only erase. It also checks the range, so any number may be
// passed.
bool RowHasPicture(int32 row) { return row >= 0 && row < kStateButtonRows && kStateButtonTable[row].picture >= 0; }

// Follows a press on a button: drawn pressed (when pressedLook) while the
// pointer is inside, until the button goes up or tracking ends; with
// longPress, holding it inside for more than kLongPressMs sets *longPress
// and ends the track. Returns: 1 when released inside and not cancelled.
int32 TrackStateButton(Point origin, int32 row, bool pressedLook, int32 *longPress, ObjHeap heap) {
    WindHandle window = PanelWind(heap);
    Rect dest = StatePositionRect(kStateButtonTable[row].position);
    DOffsetRect(&dest, origin.h, origin.v);
    if (pressedLook) DrawVIStateButton(origin, row, kStateLookPressed, heap);
    DFlush();
    WStartTrack();
    bool inside = true;
    // The start of the present stay inside or outside. Crossing the edge restarts it, so a long
    // press must be one unbroken hold: 300 ms inside, a slip out and 300 ms more do not add up.
    uint32 since = MilliSecs();
    int32 result = 0;
    for (;;) {
        WEvent e{};
        gVIWindCalls.getTrackEvent(&e, TrackTimeout());
        // Leaves result at 0, so an ended track counts as a cancelled press and the caller runs no
        // command.
        if (e.what == weTrackEnd) break;
        const Point pt = TrackPoint(window, e);
        const bool now = DPtInRect(&pt, &dest) != 0;
        if (e.what == weMouseUp) {
            result = now ? 1 : 0;
            break;
        }
        if (now != inside) {
            inside = now;
            since = MilliSecs();
            if (pressedLook) DrawVIStateButton(origin, row, now ? kStateLookPressed : kStateLookNormal, heap);
            DFlush();
        }
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x100 it gives
        // 0x200, or 512 ms, which is over the limit of 500. A long press also returns 0, so the
        // caller must look at *longPress to tell it from a cancelled press.
        if (longPress && inside && MilliSecs() - since > kLongPressMs) {
            *longPress = 1;
            break;
        }
    }
    WEndTrack();
    // Reached on every way out of the loop, so the button is not left looking pressed after a
    // release, a cancel or a long press.
    DrawVIStateButton(origin, row, kStateLookNormal, heap);
    return result;
}

}  // namespace statepnl

using namespace statepnl;

// ---- Places ----

Rect StatePositionRect(int32 position) {
    // A place out of range gives an empty rectangle instead of reading past the table.
    if (position < 0 || position >= kStatePositions) return Rect{0, 0, 0, 0};
    return kPlaces[position];
}

extern "C" int32 GetTool(void) { return 0; }

// No VI or no panel heap counts as no error. The run place shows the range error row on this
// answer, and ExecutionClick uses it to hold back a run.
extern "C" int32 HasCtrlErr(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    return panel ? FPHasCtrlRangeErr(panel) : 0;
}

extern "C" int32 HasIndErr(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    return panel ? FPHasIndRangeErr(panel) : 0;
}

// ---- Choosing a row ----

namespace {

// Whether the panel shows the VI's own data space, not another one. RunRowByState uses it to
// decide if a reserved but idle VI can be run from this window. A heap that is not a panel gives
// false.
bool ShowsOwnDS(ObjHeap heap, UHandle vi) {
    UHandle panel = reinterpret_cast<UHandle>(heap);
    return IsPanelHeap(heap) && HeapToDS(panel) == VIGetOwnDS(vi);
}

// Whether the data space the panel shows is owned by a caller: the entry
// word that the run states keep.
bool ShownDSBusy(ObjHeap heap) {
    UHandle dsh = IsPanelHeap(heap) ? HeapToDS(reinterpret_cast<UHandle>(heap)) : nullptr;
    return dsh && reinterpret_cast<DataSpace *>(*dsh)->inUse != 0;
}

// Goes through uint16 so that a set top bit is not spread by sign extension: a stored 0x8001
// becomes 0x00008001, not 0xFFFF8001, and no option bits above the word appear.
uint32 Options(UHandle vi) { return uint32(uint16(int16(VIRec(vi)->hiddenButtons))); }

// Maps the execution state to the row of the run place. A stop at a pause turns the running rows
// into the ones that run on without pausing, and a state not listed erases the place.
int32 RunRowByState(ObjHeap heap, UHandle vi, int32 state) {
    const bool paused = (VIGetExecFlags(vi) & kExecPausedNow) != 0;
    switch (state) {
        case kVIStateBad: return kRowBroken;
        // A control out of range takes the place of the run button while the VI is idle or
        // suspended.
        case kVIStateIdle: return HasCtrlErr(vi) ? kRowRangeError : kRowRun;
        case kVIStateActive:
        case kVIStateRetrying: return paused ? kRowRunWithoutPausingSubVI : kRowRunning;
        case kVIStateReserved: return kRowSubVIWaiting;
        case kVIStateIdleReserved: return ShowsOwnDS(heap, vi) ? kRowRunReserved : kRowSubVIWaiting;
        case kVIStateActiveReserved:
        case kVIStateActiveReservedSub: return kRowRunWithoutPausing;
        case kVIStateSuspended: return HasCtrlErr(vi) ? kRowRangeError : kRowRunReserved;
        case 8:
        case kVIStateResuming: return paused ? kRowRunWithoutPausing : kRowSubVIRunning;
        case kVIStateIdleReservedSub:
            // Three outcomes for an idle VI reserved as a subVI: its own data space can be run;
            // another one that a caller has entered shows as running; one not entered shows as
            // waiting.
            if (ShowsOwnDS(heap, vi)) return kRowRunReserved;
            return ShownDSBusy(heap) ? kRowSubVIRunning : kRowSubVIWaiting;
        default: return kRowEraseRun;
    }
}

int32 Place0(ObjHeap heap, UHandle vi) {
    // Text entry comes first: while a text is being edited the place confirms it, even when
    // retrieval has an edited record to show.
    if (uint32((*heap)->flags) & kHeapFlagTextEditing) return kRowEnterText;
    if (Retrieving(vi) && FrontPanelHeap(heap)) {
        const VIRetrieveRecord *r = RetrieveRec(vi);
        // Needs both a record on show and an edited number; otherwise there is nothing new to
        // fetch and the place is erased.
        if (r && r->shownSeconds != 0u && r->edited != 0) return kRowShowRecord;
    }
    return kRowEraseEnterText;
}

// The order of the tests matters: single control editing, then retrieval, then the kind of VI, and
// only then the run options and the execution state. An earlier case hides all the later ones, so
// retrieval on a front panel offers commit whatever the VI's state is.
int32 Place1(ObjHeap heap, UHandle vi) {
    const uint32 exec = VIGetExecFlags(vi);
    const int32 state = VIExecState(vi);
    const int32 kind = VIGetKind(vi);
    // No control is ever edited alone in this program: the place stays empty.
    if (exec & kExecSingleControl) return kRowEraseRun;
    if (Retrieving(vi)) return FrontPanelHeap(heap) ? kRowCommitAndExit : kRowEraseRun;
    if (kind == kVIKindCustomControl || kind == kVIKindGlobal) {
        if (state == kVIStateBad) return kRowInvalidControl;
        if (state == kVIStateReserved) return kRowSubVIWaiting;
        return kRowControlIdle;
    }
    if (kind == kVIKindHierarchy) return kRowRedoLayout;
    UHandle panel = VIGetPanelHeap(vi);
    // The option that hides run does not apply to a broken or a suspended VI, so the broken row
    // still shows and a suspended VI can still be resumed. ExecutionClick makes the same exception
    // and must stay in step. A panel without a window has no run button.
    if (((Options(vi) & kOptionNoRun) && state != kVIStateBad && state != kVIStateSuspended) || !panel ||
        !PanelWindow(panel))
        return kRowEraseRun;
    return RunRowByState(heap, vi, state);
}

int32 Place2(ObjHeap heap, UHandle vi) {
    const uint32 exec = VIGetExecFlags(vi);
    const int32 state = VIExecState(vi);
    if (exec & kExecSingleControl) return kRowEraseContinuous;
    if (VIGetKind(vi) == kVIKindCustomControl) return (exec & kExecCustomizeMode) ? kRowCustomizeMode : kRowEditMode;
    if (Retrieving(vi)) {
        if (!FrontPanelHeap(heap)) return kRowEraseContinuous;
        int32 n = 0;
        // The record whose number is typed in the box decides: one already marked offers restore,
        // any other offers delete. The number written to n is not used here.
        return TypedRecordMarked(vi, &n) ? kRowRestoreRecord : kRowDeleteRecord;
    }
    // Suspended and retrying VIs use this place for their own commands, and are tested before the
    // options word and the reserved bit can blank it.
    if (state == kVIStateSuspended) return kRowReturnToCaller;
    if (state == kVIStateRetrying) return kRowSkipToBeginning;
    if (Options(vi) & kOptionNoContinuous) return kRowEraseContinuous;
    if (state & kVIStateBitReserved) return kRowEraseContinuous;
    if (HasCtrlErr(vi)) return kRowEraseContinuous;
    return (exec & kVIExecRunContinuously) ? kRowRunningContinuously : kRowRunContinuously;
}

// Abort is offered without regard to whether the VI runs. DrawStatePanel asks for its look
// separately, and ExecutionClick asks CanReset before it tracks a press.
int32 Place3(ObjHeap heap, UHandle vi) {
    if (Retrieving(vi)) return FrontPanelHeap(heap) ? kRowRetrieveArrows : kRowEraseAbort;
    if (Options(vi) & kOptionNoAbort) return kRowEraseAbort;
    return kRowAbort;
}

// Pause mode and being stopped are separate bits. Mode off gives Pause; mode on but not yet
// stopped gives the sunk button that takes the request back; mode on and stopped gives Continue.
// Retrieval, the option, a VI without the created flag and a reentrant VI leave the place empty.
int32 Place4(UHandle vi) {
    const uint32 exec = VIGetExecFlags(vi);
    if (Retrieving(vi) || (Options(vi) & kOptionNoPause) || !(exec & kVIExecCreated) ||
        (VIGetFlags(vi) & kVIFlagReentrant))
        return kRowErasePause;
    if (exec & kExecPauseMode) return (exec & kExecPausedNow) ? kRowContinue : kRowDoNotPause;
    return kRowPause;
}

}  // namespace

// Only places 0 to 4 have rules; 5 to 8 get their erase rows, so no button is drawn or hit there.
// The heap must have a VI, otherwise an assertion is reported and the place is erased.
extern "C" int32 GetStateButton(ObjHeap heap, int32 position) {
    if (position < 0 || position >= kStatePositions) {
        DBPrintf("slot #%lx", long(position));
        DBAssert(kDBSource, __LINE__, "a state panel place 0..8");
        return kRowEraseRun;
    }
    UHandle vi = VIOf(heap);
    if (!vi) {
        DBAssert(kDBSource, __LINE__, "a state panel's heap with its VI");
        return kEraseRow[position];
    }
    switch (position) {
        case 0: return Place0(heap, vi);
        case 1: return Place1(heap, vi);
        case 2: return Place2(heap, vi);
        case 3: return Place3(heap, vi);
        case 4: return Place4(vi);
        default: return kEraseRow[position];
    }
}

// ---- Drawing ----

namespace {

// The pixmap of the button pictures for the current drawable, drawn from
// its picture resource on first use; 0 when it cannot be had.
ImageID ButtonPixmapFor(bool bw) {
    // Black and white is filed under depth 1. DrawCell also asks for it when it inverts on a
    // colour drawable, so one run may need both kinds.
    const int32 depth = bw ? 1 : DGetDepth();
    // The image manager frees every image when the program shuts down: a
    // kept id that no longer names a pixmap of its depth is forgotten.
    for (ButtonPixmap &p : gPixmaps)
        if (p.image && (!IIsImage(p.image) || IGetType(p.image) != kImagePixmap || IGetDepth(p.image) != p.depth))
            p = ButtonPixmap{0, 0};
    for (const ButtonPixmap &p : gPixmaps)
        if (p.image && p.depth == depth) return p.image;
    ButtonPixmap *slot = nullptr;
    for (ButtonPixmap &p : gPixmaps)
        if (!p.image) {
            // The sweep above has emptied the slots of freed images, so those are used again here.
            slot = &p;
            break;
        }
    WindHandle window = gCurWind;
    // The pixmap is created for the current window, so without one nothing can be made; the next
    // draw tries again.
    if (!slot || !window) return 0;
    if (!gFontTaken) {
        gRetrieveFont = FontId(gMGConfigSettings.appFont);
        gFontTaken = true;
    }
    const int32 id = bw ? kStatePictureBW : kStatePictureColor;
    ImageID picture = 0;
    if (const MgErr err = IGet(AppResFile(), kImagePicture, id, &picture, 0); err || !picture) {
        // Reported, not fatal: without its pictures the panel erases its
        // places and the program goes on.
        DBPrintf("error %ld loading the state panel's button pictures %ld", long(err ? err : mgErrRsrcNotFound),
                 long(id));
        // The slot stays empty, so the next draw tries to load the pictures again and reports
        // again.
        return 0;
    }
    Rect frame{};
    IGetRect(picture, &frame);
    ImageID pixmap = 0;
    if (ICreatePixmap(window, &frame, bw ? 1 : 0, &pixmap) != mgNoErr || !pixmap) {
        IRelease(picture);
        return 0;
    }
    IPortSave save{};
    IOpen(pixmap, &save);
    // Painted white first, so pixels that the picture does not cover have a known colour in the
    // pixmap.
    PaintRect(frame, kWhite);
    const DColorBlock blackOnWhite{kBlack, kWhite, kBlack, kWhite};
    IDraw(picture, nullptr, &frame, &blackOnWhite);
    IClose(pixmap, &save);
    // Only the pixmap is kept; the picture is released as soon as it has been drawn, and also when
    // the pixmap cannot be made.
    IRelease(picture);
    *slot = ButtonPixmap{depth, pixmap};
    return pixmap;
}

// Picture 34 is in column 3, row 4: left 63, top 76, right 83, bottom 95. Cells are 21 apart but
// 20 wide, so the column between two pictures is left out and the result has the size of a place.
Rect PictureCell(int32 picture) {
    const int16 left = int16((picture / 10) * kCellWidth), top = int16((picture % 10) * kCellHeight);
    return Rect{top, left, int16(top + kCellHeight), int16(left + kPictureWidth)};
}

// A line is a filled rectangle whose bottom and right are exclusive, so a line one pixel high
// passes top + 1 as its bottom.
void Line(int16 top, int16 left, int16 bottom, int16 right, DColor colour) {
    PaintRect(Rect{top, left, bottom, right}, colour);
}

}  // namespace

namespace statepnl {

void DrawCell(int32 picture, const Rect &source, const Rect &dest, bool inverted) {
    const bool bw = DIsBW() != 0;
    // Inverting swaps black and white, which needs the two-colour pictures whatever the depth of
    // the drawable.
    const ImageID pixmap = ButtonPixmapFor(bw || inverted);
    // This is how an erase row erases: picture -1 has no cell, so the place is filled with
    // background. Missing pictures end here too.
    if (!pixmap || picture < 0) {
        PaintRect(dest, Background());
        return;
    }
    if (bw) PaintRect(dest, Background());
    const DColorBlock colours =
        inverted ? DColorBlock{kWhite, kBlack, kWhite, kBlack} : DColorBlock{kBlack, kWhite, kBlack, kWhite};
    IDraw(pixmap, &source, &dest, &colours);
}

}  // namespace statepnl

extern "C" void DrawVIStateButton(Point origin, int32 row, int32 look, ObjHeap heap) {
    if (row < 0 || row >= kStateButtonRows) {
        DBAssert(kDBSource, __LINE__, "a state button row 0..60");
        return;
    }
    const StateButtonRow &b = kStateButtonTable[row];
    Rect dest = kPlaces[b.position];
    DOffsetRect(&dest, origin.h, origin.v);
    Rect source = b.picture >= 0 ? PictureCell(b.picture) : Rect{0, 0, 0, 0};
    // A flat row gives up the column it shares with a neighbouring button, so that it does not
    // paint over the neighbour's edge. Erase rows are flat as well: erasing place 2 beside a Run
    // button starts at column 48 instead of 47. Without a heap the neighbours cannot be asked and
    // the full place is painted.
    if (b.frame == kStateFrameFlat && heap && VIOf(heap)) {
        const int8 left = kLeftNeighbour[b.position], right = kRightNeighbour[b.position];
        if (left >= 0 && RowHasPicture(GetStateButton(heap, left))) {
            dest.left++;
            // Source and destination shrink by the same column, so the picture is drawn at its own
            // size and not squeezed.
            source.left++;
        }
        if (right >= 0 && RowHasPicture(GetStateButton(heap, right))) {
            dest.right--;
            source.right--;
        }
    }
    DrawCell(b.picture, source, dest, false);
    if (look == kStateLookPressed) {
        DColor topLeft = kPressedDark, bottomRight = kWhite;
        if (b.frame == kStateFrameFlat) DBPrintf("Shouldn't be tracking a flat button %ld", long(row));
        // A raised button gets a dark top and left edge and a white bottom and right, so it looks
        // pushed in. A sunk one gets the reverse and looks as if it comes up.
        if (b.frame != kStateFrameRaised) std::swap(topLeft, bottomRight);
        const Rect f{int16(dest.top + 1), int16(dest.left + 1), int16(dest.bottom - 1), int16(dest.right - 1)};
        Line(f.top, f.left, int16(f.top + 1), f.right, topLeft);
        Line(f.top, f.left, f.bottom, int16(f.left + 1), topLeft);
        Line(int16(f.bottom - 1), f.left, f.bottom, f.right, bottomRight);
        Line(f.top, int16(f.right - 1), f.bottom, f.right, bottomRight);
    } else if (look == kStateLookDimmed) {
        const Rect g{int16(dest.top + 1), int16(dest.left + 1), int16(dest.bottom - 1), int16(dest.right - 1)};
        DGrayOutRect(&g, Background());
    }
    // The painting above has changed the pen, so callers get it back in the palette's foreground
    // colour.
    DSelectNormPen(DColor(gQBConfigSettings.execPaletteForeground), kBlack);
}

extern "C" void DrawStatePanel(const Rect *rect, ObjHeap heap) {
    // Skipped when the window system says the rectangle needs no drawing, before the clip is
    // touched.
    if (!rect || !heap || !WNeedsDraw(rect)) return;
    UHandle vi = VIOf(heap);
    WClipSave save{};
    WSetClipRect(rect, &save);
    // The last pixel row is a black dividing line and not part of the button area. InvalStatePanel
    // and TrackStatePanel take one off the bottom for the same reason.
    Line(int16(rect->bottom - 1), rect->left, rect->bottom, rect->right, kBlack);
    PaintRect(Rect{rect->top, rect->left, int16(rect->bottom - 1), rect->right}, Background());
    DSelectNormPen(DColor(gQBConfigSettings.execPaletteForeground), kBlack);
    if (vi) {
        const Point origin = Origin(*rect);
        if (Retrieving(vi) && FrontPanelHeap(heap)) {
            // Retrieval uses places 0 to 3 only, and DrawRetrieveInfo adds the rest on top of the
            // drawn buttons.
            for (int32 position : {1, 2, 0, 3}) DrawVIStateButton(origin, GetStateButton(heap, position), 0, heap);
            DrawRetrieveInfo(heap, *rect);
        } else {
            for (int32 position = 0; position <= 4; position++) {
                // Only places 2 and 3 can have a special look here, such as dimmed; the others are
                // drawn with look 0.
                const int32 look = position == 2 || position == 3 ? GetDebugStateButtonStyle(vi, position) : 0;
                DrawVIStateButton(origin, GetStateButton(heap, position), look, heap);
            }
        }
    }
    WRestoreClip(&save);
}

// Marks the panel for redrawing instead of drawing at once, and does nothing for a VI without a
// panel or a window.
extern "C" void InvalStatePanel(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    WindHandle window = panel ? PanelWind(heap) : nullptr;
    Rect sp{};
    if (!window || !PanelRect(heap, &sp)) return;
    sp.bottom = int16(sp.bottom - 1);
    WInvalRect(window, &sp);
}

extern "C" void SetTextObjMode(ObjHeap heap, int32 on) {
    if (!heap) return;
    // Holds the flags from before the change. The mode is written even if nothing can be drawn,
    // because Place0 and ExecutionClick read it from the heap later.
    const uint32 flags = uint32((*heap)->flags);
    (*heap)->flags = on ? flags | kHeapFlagTextEditing : flags & ~kHeapFlagTextEditing;
    // A heap on its way out (a focused label unloading with it) draws nothing.
    if (!VIOf(heap) || (flags & kHeapFlagDisposing)) return;
    DrawPort port(heap);
    // Only place 0 depends on this mode, so it alone is redrawn; GetStateButton already sees the
    // new flag.
    if (port) DrawVIStateButton(Origin(port.panel()), GetStateButton(heap, 0), kStateLookNormal, heap);
}

// ---- Clicks ----

extern "C" int32 FindStateButton(const Rect *rect, Point pt, ObjHeap heap) {
    if (!rect || !VIOf(heap)) return -1;
    const Point origin = Origin(*rect);
    for (int32 position = 0; position < kStatePositions; position++) {
        Rect r = kPlaces[position];
        DOffsetRect(&r, origin.h, origin.v);
        // Neighbours share a column: offset 47 lies in places 1 and 2. The lower place wins if it
        // shows a button; if not, the search goes on, so the second button can still be hit at its
        // edge.
        if (!DPtInRect(&pt, &r)) continue;
        const int32 row = GetStateButton(heap, position);
        // Counted from 1: Run, which is row 0, is returned as 1. Callers treat a result above 0 as
        // a button and subtract one to get the row.
        if (RowHasPicture(row)) return row + 1;
    }
    return -1;
}

namespace {

bool StateIs(int32 state, std::initializer_list<int32> states) {
    for (int32 s : states)
        if (s == state) return true;
    return false;
}

void ExecutionClick(ObjHeap heap, UHandle vi, int32 position, Point origin) {
    const int32 state = VIExecState(vi);
    const uint32 exec = VIGetExecFlags(vi);
    const uint32 options = Options(vi);
    const int32 row = GetStateButton(heap, position);
    switch (position) {
        case 0:
            // The command runs only after a release inside the button; a press dragged off it
            // changes nothing.
            if ((uint32((*heap)->flags) & kHeapFlagTextEditing) &&
                TrackStateButton(origin, kRowEnterText, true, nullptr, heap))
                EnterText(heap);
            break;
        case 1:
            if ((options & kOptionNoRun) && state != kVIStateBad && state != kVIStateSuspended) break;
            // A control out of range stops the click here, before any tracking, so the VI is not
            // started.
            if ((state == kVIStateIdle || state == kVIStateSuspended) && HasCtrlErr(vi)) {
                ShowVIRunOnlyErrs(vi);
            } else if (StateIs(state, {kVIStateBad, kVIStateIdle, kVIStateIdleReserved, kVIStateSuspended,
                                       kVIStateIdleReservedSub})) {
                // A custom control's button is followed without the pressed look, but a release
                // inside still counts.
                if (TrackStateButton(origin, row, VIGetKind(vi) != kVIKindCustomControl, nullptr, heap))
                    DoRunCommand(vi, 1);
            } else if (StateIs(state, {kVIStateActive, kVIStateRetrying, kVIStateResuming}) &&
                       (exec & kExecPausedNow)) {
                // The VI is stopped at a pause: the click ends stepping and then takes the VI out
                // of pause mode, so it runs on instead of stopping at the next step.
                if (TrackStateButton(origin, row, VIGetKind(vi) != kVIKindCustomControl, nullptr, heap)) {
                    StopStep();
                    SetVIOn(vi);
                }
            }
            break;
        case 2:
            if (options & kOptionNoContinuous) break;
            if (state == kVIStateReserved || state == kVIStateBad) break;
            // A suspended VI hands its results to its caller through this button, so an indicator
            // out of range blocks the return.
            if (state == kVIStateSuspended && HasIndErr(vi)) break;
            // A range error stops continuous running from being started, but not from being
            // switched off: with the flag already set the click goes through.
            if (HasCtrlErr(vi) && state != kVIStateSuspended && !(exec & kVIExecRunContinuously)) break;
            if (TrackStateButton(origin, row, true, nullptr, heap)) DoFreeRunCommand(vi);
            break;
        case 3:
            if (options & kOptionNoAbort) break;
            // An erased place is not tracked, and neither is a VI that CanReset turns down, so the
            // button does not react to the press.
            if (row != kRowEraseAbort && CanReset(vi) && TrackStateButton(origin, kRowAbort, true, nullptr, heap))
                DoResetCommand(vi);
            break;
        case 4:
            if (options & kOptionNoPause) break;
            if (row == kRowErasePause || state == kVIStateBad || !(exec & kVIExecCreated)) break;
            if (!TrackStateButton(origin, row, true, nullptr, heap)) break;
            // Read afresh, not taken from exec: the mode may have changed while the button was
            // held, and the click must reverse the present one.
            if (VIGetExecFlags(vi) & kExecPauseMode) SetVIOn(vi);
            else SetVIPaused(vi);
            break;
        default: break;
    }
}

}  // namespace

// Returns 1 for any press inside the panel, even between buttons, and 0 when the press lies
// outside or cannot be handled. The bottom line counts as outside.
extern "C" int32 TrackStatePanel(const Rect *rect, const WEvent *event, ObjHeap heap) {
    if (!rect || !event) return 0;
    UHandle vi = VIOf(heap);
    Rect r = *rect;
    r.bottom = int16(r.bottom - 1);
    const Point pt{WEventPointV(event->where), WEventPointH(event->where)};
    if (!DPtInRect(&pt, &r) || !vi) return 0;
    // A press ends any tip, shown or waiting, so that none appears while a button is tracked.
    if (WindHandle window = PanelWind(heap)) WKillTimer(window, kStateTipShowTimer);
    HideTipStrip();
    gTipButton = -1;
    const Point origin = Origin(r);
    if (Retrieving(vi) && FrontPanelHeap(heap)) {
        // In retrieval the whole panel goes to the other part, including presses that hit no
        // button, because the record number and the arrows are not plain places.
        RetrievalClick(heap, vi, r, pt, int32(event->modifiers));
        return 1;
    }
    for (int32 position = 0; position < kStatePositions; position++) {
        Rect place = kPlaces[position];
        DOffsetRect(&place, origin.h, origin.v);
        if (!DPtInRect(&pt, &place) || !RowHasPicture(GetStateButton(heap, position))) continue;
        ExecutionClick(heap, vi, position, origin);
        // One place at most handles the press, even in a column that two places share.
        break;
    }
    return 1;
}

// ---- Tip strips ----

namespace {

// The button under the mouse's last place, row + 1 or -1.
int32 ButtonUnderMouse(ObjHeap heap) {
    WindHandle window = PanelWind(heap);
    Rect sp{};
    const WEvent *last = WLastMouseEvent();
    // An event whose kind is 0 means that no mouse event is known yet, so no button is reported.
    if (!window || !last || !last->what || !PanelRect(heap, &sp)) return -1;
    const Point pt = TrackPoint(window, *last);
    sp.bottom = int16(sp.bottom - 1);
    if (!DPtInRect(&pt, &sp)) return -1;
    return FindStateButton(&sp, pt, heap);
}

void ForgetTip() {
    HideTipStrip();
    gTipButton = -1;
}

}  // namespace

extern "C" void StatePanelIdle(const Rect *rect, const WEvent *event, ObjHeap heap) {
    // With tips switched off nothing is started here.
    if (!gQBConfigSettings.showTipStrings || !rect || !event) return;
    const Point pt{WEventPointV(event->where), WEventPointH(event->where)};
    const int32 button = FindStateButton(rect, pt, heap);
    // Leaves the running timer alone while the mouse stays on one button. Restarting it on each
    // call would put the tip off for as long as idle calls keep coming.
    if (button == gTipButton) return;
    WindHandle window = PanelWind(heap);
    if (window) WKillTimer(window, kStateTipShowTimer);
    HideTipStrip();
    // The wait starts only over a button; moving to an empty part just hides the old tip and
    // records -1.
    if (button > 0 && window) WStartTimer(window, kStateTipShowMs, kStateTipShowTimer);
    gTipButton = button;
}

extern "C" void ShowStateTipStrip(ObjHeap heap) {
    const int32 button = ButtonUnderMouse(heap);
    // The tip is shown only if the mouse is still over the button that StatePanelIdle noted. If it
    // has moved on, the note is dropped, so coming back starts a new wait.
    if (button <= 0 || button != gTipButton) {
        ForgetTip();
        return;
    }
    const int32 row = button - 1;
    uint8 text[256] = {0};
    // A debugging text comes first. Otherwise the string list is asked for item row + 1, so row 0
    // reads item 1, and the table's own text is passed along.
    if (!GetDebugButtonTipStrip(reinterpret_cast<UHandle>(heap), row, text))
        AppIndString(kStateTipsID, row + 1, kStateButtonTable[row].tip, text);
    // A row with an empty text, such as the retrieval arrows, shows no strip and starts no timer
    // to hide one.
    if (text[0] == 0) return;
    WindHandle window = PanelWind(heap);
    Rect sp{};
    if (!window || !PanelRect(heap, &sp)) return;
    Rect r = kPlaces[kStateButtonTable[row].position];
    DOffsetRect(&r, sp.left, sp.top);
    WLocalToGlobalRect(window, &r);
    ShowTipStrip(text, &r);
    // The old hide timer is stopped first, so the new strip gets its full time.
    WKillTimer(window, kStateTipHideTimer);
    WStartTimer(window, kStateTipHideMs, kStateTipHideTimer);
}

extern "C" void HideStateTipStrip(ObjHeap heap) {
    WindHandle window = PanelWind(heap);
    // While the mouse rests on the same button the strip stays and the timer is set again. It goes
    // at the first check that finds the mouse elsewhere.
    if (gTipButton > 0 && window && ButtonUnderMouse(heap) == gTipButton) {
        WStartTimer(window, kStateTipHideMs, kStateTipHideTimer);
        return;
    }
    ForgetTip();
}

// ---- A text ring's box ----

extern "C" void DrawTextRing(int32 offset, const Rect *rect, const char *text, int32 len, ImageID picture, Point pt,
                             int32 dim) {
    if (!rect) return;
    Rect r = *rect;
    // A non-zero offset moves the box by pt and one pixel further down; it also selects the
    // application font below instead of the system font.
    if (offset) DOffsetRect(&r, pt.h, int16(pt.v + 1));
    DSelectNormPen(DColor(0xB3B3B3), kBlack);
    DFrameRect(&r);
    // The 24 pixels on the right are kept for the pop-up mark, so a long text does not run into
    // it. A box of 20 by 100 at 0, 0 leaves 2 to 17 down and 3 to 76 across.
    const Rect inner{int16(r.top + 2), int16(r.left + 3), int16(r.bottom - 3), int16(r.right - 24)};
    // The ring's pop-up mark: a small triangle in the part right of the text.
    const int16 h = int16(r.right - 14), v = int16((r.top + r.bottom) / 2 - 2);
    // Four rows, each one pixel shorter at both ends: 8, 6, 4 and 2 pixels wide, a triangle
    // pointing down.
    for (int16 i = 0; i < 4; i++) Line(int16(v + i), int16(h + i), int16(v + i + 1), int16(h + 8 - i), kBlack);
    // Text wins over a picture; the picture is drawn only when there is no text, in a square of 32
    // pixels.
    if (text && len > 0) {
        const FontId font = offset ? FontId(gMGConfigSettings.appFont) : FontId(gMGConfigSettings.systemFont);
        const DColorBlock colours{kBlack, kDColorNone, kBlack, kDColorNone};
        TBox(&inner, 0, text, len, font, &colours);
    } else if (picture) {
        const Rect dest{inner.top, inner.left, int16(inner.top + 32), int16(inner.left + 32)};
        const DColorBlock colours{kBlack, kWhite, kBlack, kWhite};
        IDraw(picture, nullptr, &dest, &colours);
    }
    // Greyed last, so that the frame, the mark and the contents are all dimmed together.
    if (dim) DGrayOutRect(&r, Background());
}

// ---- Registration ----

namespace {

// Draws nothing itself: it marks the whole panel for redrawing, and the buttons are chosen again
// when that drawing comes. The port is opened for its window and rectangle.
void DrawButtonsOf(UHandle panel) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    DrawPort port(heap);
    if (!port) return;
    Rect sp = port.panel();
    WInvalRect(port.window(), &sp);
}

// Draws the row that the caller names, without asking GetStateButton, so the caller answers for
// its fitting the VI's state. A row out of range or a heap without a VI is ignored.
void DrawRowOf(UHandle panel, int32 row, int32 look) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (row < 0 || row >= kStateButtonRows || !VIOf(heap)) return;
    DrawPort port(heap);
    if (port) DrawVIStateButton(Origin(port.panel()), row, look, heap);
}

}  // namespace

extern "C" void ShellInstallStatePanel(void) {
    // Each service record starts zeroed, so the members not set here are registered as null.
    PanelServices panel{};
    panel.drawStateButtons = DrawButtonsOf;
    panel.updateStateButton = DrawRowOf;
    PanelSetHooks(panel);
    TextEntryServices text{};
    text.setTextObjMode = SetTextObjMode;
    TextEntrySetHooks(text);
}
