// The glyph images that the window layer's own controls draw: the four
// scroll-bar arrows, and (through the menu manager) the menu check mark. The
// application sets them at start-up from its built-in panel images and
// clears them at shut-down; scroll bars and menus read them. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/image.h"
// The menu check mark: gMenuCheckMark, gMenuCheckRect and MSetMenuCheck.
#include "windows/menu.h"

// The arrows of gScrollArrows, by glyph index.
enum ScrollArrowGlyph : int32 {
    kScrollArrowLeft = 0,
    kScrollArrowRight = 1,
    kScrollArrowUp = 2,
    kScrollArrowDown = 3,
};

extern "C" {
// The scroll-bar arrow images (left, right, up, down); 0 while not set.
extern ImageID gScrollArrows[4];
}
