// Inside the VI window: the layout arithmetic over plain numbers, the heap's
// words it reads, and the calls into other pieces that the window's event
// procedure makes, in one table so that tests can see them. Used by
// shell/viwind*.cpp and their tests.
#pragma once

#include "exec/panelrecords.h"
#include "platform/hooktable.h"
#include "shell/viwind.h"
#include "windows/eventq.h"

// Event codes the VI window serves beside the window layer's named ones.
enum : int32 {
    kVIEvAboutBox = 27,        // the about box is asked for
    kVIEvStyleChange = 47,     // the window's style is to be applied again
    kVIEvMenuInitBar = -130,   // menu updating, then the window's bar installed
    kVIEvMenuBarNone = -131,   // no bar installed
};
// Window timers of the VI window: the state panel's tip strip shown, hidden.
constexpr int32 kVITimerShowTip = 8, kVITimerHideTip = 9;
// The VI's execution flag of single-control editing.
constexpr uint32 kVIExecSingleControl = 0x400000;
// The most an arrow click scrolls.
constexpr int32 kVIArrowStep = 32;

// Everything the layout depends on, read once.
struct VILayoutParams {
    int32 style;       // the layout style (VIWindowStyle)
    int32 windStyle;   // the window style
    Rect32 panel;      // the panel rectangle
    int32 bannerLen;   // the type banner's width; 0 without a banner
    int32 menuOn;      // menu bars drawn and tracked inside the window
    int32 menuHeight;  // the menu line's height with menu bars on
    int32 hb, vb;      // the horizontal bar's height, the vertical bar's width
};

extern "C" {
// The parameters of the heap's window: its layout and window style, its
// panel rectangle, the banner and the system sizes in force.
VILayoutParams VILayoutOf(ObjHeap heap);
// One area (VIWindowArea, objects/overlap.h) for the parameters: 1 and its
// rectangle pinned to the int16 range, or 0 and an all-zero rectangle.
// kVIAreaIcon gives the icon area; *image (may be null) gets the icon.
int32 VIAreaBounds(const VILayoutParams &p, int32 area, Rect *r, Rect *image);
// The window rectangle for a panel rectangle, and the inverse, in 32 bits.
Rect32 VIWindFromPanel(const VILayoutParams &p, const Rect32 &panel);
Rect32 VIPanelFromWind(const VILayoutParams &p, const Rect32 &wind);
// A 32-bit rectangle pinned into the int16 range.
Rect VIPinRect(const Rect32 &r);
// The heap's panel rectangle, and its document rectangle united with it
// (HeapDocRect: a stale document rectangle is computed afresh).
Rect VIPanelRect(ObjHeap heap);
Rect VIDocUnitedWithPanel(ObjHeap heap);
void VISetPanelRect(ObjHeap heap, const Rect &panel);
// A strip of the window in the palette's background colour with a separator
// line along its bottom row: the state panel and an in-window menu line
// while menu bars are not drawn there. Nothing for an empty area.
void VIDrawPaletteStrip(const Rect &area);
}

// The calls the VI window makes into other pieces; tests record them.
#define QB_VIWIND_CALLS(X)                                                    \
    X(WEvent *, doMouse, (WEvent * event, ObjHeap heap))                      \
    X(void, getTrackEvent, (WEvent * event, int32 timeout))                   \
    X(int32, closeInstrument, (UHandle vi, int32 closeData))                  \
    X(void, purgeTestSet, (void))                                             \
    X(void, checkEmptyTestSet, (void))                                        \
    X(void, updateWindowStyle, (UHandle panelHeap))                           \
    X(int32, menuCommand, (int32 menu, int32 item, int32 command))            \
    X(int32, sendInitMenu, (WindHandle window))                               \
    X(int32, emptyText, (ObjHeap heap))                                       \
    X(void, trackScrollBar, (ObjHeap heap, Point where, int32 vertical))      \
    X(int32, hideTipStrip, (void))                                            \
    X(void, beep, (void))                                                     \
    X(void, drawStatePanel, (ObjHeap heap, const Rect *area))                 \
    X(int32, trackStatePanel, (ObjHeap heap, const WEvent *event))            \
    X(void, statePanelIdle, (ObjHeap heap, const WEvent *event))              \
    X(void, showStateTipStrip, (ObjHeap heap))                                \
    X(void, hideStateTipStrip, (ObjHeap heap))                                \
    X(int32, getTool, (void))                                                 \
    X(void, showAboutBox, (void))                                             \
    X(int32, dlgFilterVIEvents, (WEvent * event, ObjHeap heap))               \
    X(int32, dlgGetHotKey, (ObjHeap heap, int32 slot))                        \
    X(void, dlgInvalHotCtl, (ObjHeap heap, int32 control))

QB_HOOK_STRUCT(VIWindCalls, QB_VIWIND_CALLS);
QB_HOOK_DECLARE(VIWindCalls, VIWindCalls);
