// The glyph images that the window layer's own controls draw: the four
// scroll-bar arrows and the menu check mark. The application sets them at
// start-up from its built-in panel images and clears them at shut-down;
// scroll bars and menus read them. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/image.h"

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
// The image drawn as a menu item's check mark (0: the check character is
// drawn instead) and its bounds moved to the origin.
extern ImageID gMenuCheckMark;
extern Rect gMenuCheckRect;

// Makes image the menu check mark: gMenuCheckMark = image and
// gMenuCheckRect = its bounds (IGetRect) moved to the origin; image 0 goes
// back to the check character with an empty rectangle.
void MSetMenuCheck(ImageID image);
}
