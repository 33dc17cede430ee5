// What the engine asks of the front-panel layer above it: the panel work that
// run control, subVI calls, run states, VI records and the loader ask for
// (text editing, selection, window style, value updates, blinking, opening
// and closing the panel's window, menus, the state area, the clipboard VI).
// The panel layer registers its own at start-up; the defaults answer as a
// panel layer with no window and nothing to draw.
#pragma once

#include "exec/execrecords.h"
#include "platform/hooktable.h"
#include "platform/manager.h"

// Members (panel: a panel heap; vi: a VI record):
//   fpEndTextEdit, fpEmptySelection: end text editing, empty the selection
//     before a run changes the panel.
//   heapApplyWindowStyle: applies the window style of the VI's state.
//   fpHeapOpValueUpdate, fpCopyControlValues: show the data space's values;
//     copy the controls' values into the data space the panel shows.
//   fpDCOFixDSDisplayFlags(dsh, panel): marks the data-space display flags
//     of the panel's controls in dsh.
//   panelStartBlink, resetBlinkFp: start the panel's blinking objects; put
//     them back to their normal colours.
//   isVIBlinking(vi): 1 when the VI's panel lists objects that blink.
//   panelUpdateWindow: redraws the panel's window.
//   recoverExtraData(ds): shrinks the data space's transfer buffers.
//   openFrontPanel(vi): opens (or brings to the front) the VI's panel window.
//     Returns 1 when a window is open; 0 when none could be (no panel, a
//     proxy VI). Default: 0.
//   closeFrontPanel(vi, mode): closes the window and the panel heap. Default:
//     closeVIWindow, then CloseVIHeap(panel, mode); nothing without a panel.
//   fixVIModeOnOpen(vi): the VI's mode before its panel opens.
//   processUpdateQueue(dsh, vi, fromEvent): drains the panel's update queue
//     (the engine's user event 12).
//   closeVIWindow(panel, unused): closes the panel's window, if any.
//   setHeapMenu(panel): picks the panel's menu bar.
//   clearVIRetrieve(vi): leaves datalog retrieve mode.
//   drawStateButtons(panel), updateStateButton(panel, button, style): draw
//     the state area of a panel that has a window (the engine checks).
//   enterText(panel): commits the installed text edit; returns 0 when none
//     was installed. emptyText, emptySelection: end text editing, empty the
//     selection of a panel being closed or cleared.
//   emptyClipVI, setClipVIFromExt(flag): the clipboard VI's data.
//   clustRngCondChg(panel): evaluates the range conditions of the panel's
//     clusters again.
//   supCRngCheck(panel): when the panel has range checking on, checks the
//     values of its range-checked controls against their ranges now and
//     shows the result in its state area.
// Defaults, but where said: nothing to do.
#define QB_PANEL_SERVICES(X)                                                  \
    X(void, fpEndTextEdit, (UHandle panel))                                   \
    X(void, fpEmptySelection, (UHandle panel))                                \
    X(void, heapApplyWindowStyle, (UHandle panel))                            \
    X(void, fpHeapOpValueUpdate, (UHandle panel))                             \
    X(void, fpCopyControlValues, (UHandle panel))                             \
    X(void, fpDCOFixDSDisplayFlags, (UHandle dsh, UHandle panel))             \
    X(void, panelStartBlink, (UHandle panel))                                 \
    X(void, resetBlinkFp, (UHandle panel))                                    \
    X(int32, isVIBlinking, (UHandle vi))                                      \
    X(void, panelUpdateWindow, (UHandle panel))                               \
    X(void, recoverExtraData, (DataSpace * ds))                               \
    X(int32, openFrontPanel, (UHandle vi))                                    \
    X(void, closeFrontPanel, (UHandle vi, int32 mode))                        \
    X(void, fixVIModeOnOpen, (UHandle vi))                                    \
    X(void, processUpdateQueue, (UHandle dsh, UHandle vi, int32 fromEvent))   \
    X(void, closeVIWindow, (UHandle panel, int32 unused))                     \
    X(void, setHeapMenu, (UHandle panel))                                     \
    X(void, clearVIRetrieve, (UHandle vi))                                    \
    X(void, drawStateButtons, (UHandle panel))                                \
    X(void, updateStateButton, (UHandle panel, int32 button, int32 style))    \
    X(int32, enterText, (UHandle panel))                                      \
    X(void, emptyText, (UHandle panel))                                       \
    X(void, emptySelection, (UHandle panel))                                  \
    X(void, emptyClipVI, (void))                                              \
    X(void, setClipVIFromExt, (int32 flag))                                   \
    X(void, clustRngCondChg, (UHandle panel))                                 \
    X(void, supCRngCheck, (UHandle panel))

QB_HOOK_STRUCT(PanelServices, QB_PANEL_SERVICES);
QB_HOOK_DECLARE(PanelServices, Panel);
