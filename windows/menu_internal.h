// What the procedures of the menu kinds share (list menus in listmenu*.cpp,
// palette menus in palmenu*.cpp): drawing into an open menu's window.
// User-interface thread only.
#pragma once

#include "windows/menu.h"
#include "windows/windupdate.h"

// The menu has a window on the screen to draw into: shown, with its X
// window (a record that X refused a window has none).
inline bool MMenuWindowShown(MenuHandle menu) {
    const WindHandle window = (*menu)->window;
    return window && (*window)->xWindow && WIsVisible(window);
}

// Runs draw with the menu's window as the current port while the window is
// on the screen; nothing for a menu without one, a window that is not shown
// or a record without its X window.
template <typename F>
void MDrawInMenuWindow(MenuHandle menu, F draw) {
    if (!MMenuWindowShown(menu)) return;
    WPortSave save;
    WSetup((*menu)->window, &save);
    draw();
    WRestore(&save);
}
