// What the procedures of the menu kinds share (list menus in listmenu*.cpp,
// palette menus in palmenu*.cpp): the message's window lent to the menu
// record, drawing into an open menu's window, and the pointer's rest before
// a submenu opens. User-interface thread only.
#pragma once

#include <cstring>

#include "windows/menu.h"
#include "windows/windupdate.h"

// How long the pointer rests on an item with a submenu before the submenu
// opens, in milliseconds.
constexpr uint32 kMSubMenuDelay = 400;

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

// For the length of a procedure's answer to a message: the menu record's
// window is the message's (word 1) when the message names one, and the
// menu's own comes back at the end. A procedure that closed the window it
// ran with, when that was the menu's own, leaves the record without one.
class MMsgWindowScope {
public:
    MMsgWindowScope(MenuHandle menu, const MenuMsg *msg) : menu_(menu), own_((*menu)->window) {
        if (msg->w[1]) (*menu)->window = WindHandle(msg->w[1]);
        lent_ = (*menu)->window;
    }
    ~MMsgWindowScope() {
        if ((*menu_)->window == lent_ || own_ != lent_) (*menu_)->window = own_;
    }
    MMsgWindowScope(const MMsgWindowScope &) = delete;
    MMsgWindowScope &operator=(const MMsgWindowScope &) = delete;

private:
    MenuHandle menu_;
    WindHandle own_;
    WindHandle lent_ = nullptr;
};

// The strings of an item query (-111) that every kind answers alike: the
// name into the buffer of word 3, and into the buffer of word 5 at most
// word 4 bytes of the data (word 4 then the bytes copied; without a buffer,
// varSize). Returns the information record of word 7, or null, for the
// kind to fill.
inline MenuItemInfo *MAnswerItemQuery(MenuMsg *msg, const uint8 *name, const uint8 *data, int32 dataSize,
                                      int32 varSize) {
    if (msg->w[3]) std::memcpy(reinterpret_cast<uint8 *>(msg->w[3]), name, size_t(name[0]) + 1);
    if (msg->w[5]) {
        int32 n = dataSize < int32(msg->w[4]) ? dataSize : int32(msg->w[4]);
        if (n < 0) n = 0;
        std::memcpy(reinterpret_cast<void *>(msg->w[5]), data, size_t(n));
        msg->w[4] = n;
    } else {
        msg->w[4] = varSize;
    }
    return reinterpret_cast<MenuItemInfo *>(msg->w[7]);
}
