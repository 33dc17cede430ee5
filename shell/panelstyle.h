// A panel's window follows its VI's state: the window style and layout kind
// applied to the window, the menu bar the panel shows, and the window style
// the next panel the loader opens takes. Registered as the engine's panel
// services heapApplyWindowStyle and setHeapMenu and as the loader's
// setRunTimeWindowStyle; the VI window calls them when it opens.
// User-interface thread only.
#pragma once

#include "platform/manager.h"

extern "C" {
// Applies the panel's style (HeapStyleInfo) to its window, when it has one
// that is not iconic: a maximised window keeps its size; otherwise the window
// is sized from the panel rectangle, kept on the desktop, made to fill the
// desktop (layout bit 0x40) or centred (0x20). Stores the panel position,
// sets the window style, invalidates a window whose size changed, chooses
// the menu bar (SetHeapMenu) and invalidates the idle region.
void HeapUpdateWindowStyle(UHandle panelHeap);
// Chooses the panel's menu bar: the VI's run-time menu bar while a standard
// VI runs and has one, else the program's default bar for the VI's kind.
// When it changed: stores it in the root record, installs it when the
// panel's window is the active document window and invalidates the bar.
void SetHeapMenu(UHandle panelHeap);
// Invalidates the menu-bar area of the panel's window (sending the
// init-menu message first when the window is active).
void InvalidateMenuBar(UHandle panelHeap);
// The window style the next panel the loader opens takes (1 a VI opened to
// run when opened, 2 one opened to run, 0 otherwise): sets it and returns
// the one in force before; RunTimeWindowStyle reads it.
int32 SetRunTimeWindowStyle(int32 style);
int32 RunTimeWindowStyle(void);
// Registers HeapUpdateWindowStyle and SetHeapMenu as the engine's panel
// services heapApplyWindowStyle and setHeapMenu, and SetRunTimeWindowStyle
// as the loader's setRunTimeWindowStyle.
void ShellInstallPanelStyle(void);
}
