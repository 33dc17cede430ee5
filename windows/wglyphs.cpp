// The scroll-bar arrows that the application hands to the window layer's
// scroll bars (the menu check mark is kept by the menu manager).
#include "windows/wglyphs.h"

ImageID gScrollArrows[4];
