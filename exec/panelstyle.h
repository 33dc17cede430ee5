// The window style and layout kind a panel shows by its VI's kind and run
// state, and the run-time window style the loader asks for while it opens a
// panel. Read by the shell when it applies a style to a panel's window
// (HeapUpdateWindowStyle, shell/panelstyle.h). User-interface thread only.
#pragma once

#include "platform/manager.h"

extern "C" {
// The run-time window style the panel that opens next takes: 1 a VI opened
// to run when opened (shown run-time only when it has kVIFlagRunWhenOpened),
// 2 a VI opened to run, 0 none. The loader sets it around opening a panel.
extern int32 gFakeRTWinStyle;

// The layout kind (VIWindowStyle bits) and window style (WindStyle) of the
// panel. A standard VI's panel that is active, reserved or running, or not
// bad while gFakeRTWinStyle asks for it or while its root has the run-style
// flag, takes the VI's run-time window kind and the panel's stored style;
// otherwise kind 31 and style 60. Other VI kinds keep the stored kind and
// take style 14 (probes), the stored style (dialogs) or 60. The kind is
// stored in the panel's root record. kind and style may be null; a null or
// non-panel heap gives kind 31 and style 60 and stores nothing.
void HeapStyleInfo(UHandle panelHeap, int32 *kind, int32 *style);
}
